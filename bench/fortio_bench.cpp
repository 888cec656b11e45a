// Cost of the record writer and reader on the listing and deck layouts that
// dominate a run: internal records, and records through a file unit (the
// heat balance line to a listing, conductor records from a deck).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fortio/units.h"

using namespace zef::fortio;

namespace {

class NoTerminal : public Terminal {
public:
    void put(std::string_view) override {}
    std::optional<std::string> get_line() override { return std::nullopt; }
};

}  // namespace

static void BM_WriteNodeEcho(benchmark::State& state) {
    float t = 21.5f;
    for (auto _ : state) {
        auto recs = write_string("(1X,I5,1X,F10.3,2X,E10.3,2X,12A4)", 101, t, 1.25e-3f,
                                 pieces("BOARD NODE 1", 12, 4));
        benchmark::DoNotOptimize(recs);
        t += 0.001f;
    }
}
BENCHMARK(BM_WriteNodeEcho);

static void BM_WriteFinalTemperatures(benchmark::State& state) {
    OutList pairs;
    for (int i = 1; i <= 150; ++i) pairs.add(i).add(static_cast<float>(i) * 1.37f);
    for (auto _ : state) {
        auto recs = write_records(compile("(5(I5,F10.3))"), pairs);
        benchmark::DoNotOptimize(recs);
    }
}
BENCHMARK(BM_WriteFinalTemperatures);

// One conductor line of the heat balance to a unit (the system's null
// device, so the file does not grow).
static void BM_UnitWriteHeatBalanceLine(benchmark::State& state) {
    NoTerminal term;
    Units units(term);
    if (units.open(6, "/dev/null", Status::Unknown, Writing::InPlace) != 0) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    float t = 21.5f, g = 3.75e-2f;
    int k = 1;
    for (auto _ : state) {
        units.write(6, "(10X,A4,1X,I5,2X,F7.2,1X,E10.3,2X,I4,3X,A4,1X,E11.4)",
                    std::string_view("DIFF"), 100 + k % 50, t, g, k % 900, std::string_view("LIN "),
                    (t - 20.0f) * g);
        t += 0.013f;
        g *= 1.0001f;
        ++k;
    }
    units.close(6);
}
BENCHMARK(BM_UnitWriteHeatBalanceLine);

static void BM_ReadConductorRecord(benchmark::State& state) {
    const std::string rec =
        "    1    2 1.000E+00    2    3 2.500E-01    3   -4  .5E+01    4    5     1.0  ";
    std::int32_t a[4], b[4];
    float v[4];
    for (auto _ : state) {
        auto st = read_string(rec, "(4(2I5,E10.3))", a[0], b[0], v[0], a[1], b[1], v[1], a[2], b[2],
                              v[2], a[3], b[3], v[3]);
        benchmark::DoNotOptimize(st);
    }
}
BENCHMARK(BM_ReadConductorRecord);

// Conductor records of a deck read through a unit, the file opened again
// when it ends.
static void BM_UnitReadConductorRecords(benchmark::State& state) {
    char name[] = "/tmp/fortio_bench_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::string deck;
    for (int r = 0; r < 2000; ++r)
        deck += "    1    2 1.000E+00    2    3 2.500E-01    3   -4  .5E+01    4    5     1.0  \n";
    if (::write(fd, deck.data(), deck.size()) != static_cast<ssize_t>(deck.size())) {
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    ::close(fd);
    NoTerminal term;
    Units units(term);
    units.open(6, name, Status::Old);
    std::int32_t a[4], b[4];
    float v[4];
    for (auto _ : state) {
        ReadStatus st = units.read(6, "(4(2I5,E10.3))", a[0], b[0], v[0], a[1], b[1], v[1], a[2],
                                   b[2], v[2], a[3], b[3], v[3]);
        if (st.end()) {
            units.open(6, name, Status::Old);
            st = units.read(6, "(4(2I5,E10.3))", a[0], b[0], v[0], a[1], b[1], v[1], a[2], b[2],
                            v[2], a[3], b[3], v[3]);
        }
        benchmark::DoNotOptimize(st);
    }
    units.close(6);
    std::remove(name);
}
BENCHMARK(BM_UnitReadConductorRecords);
