// Cost of the record writer and reader on the listing and deck layouts that
// dominate a run.
#include <benchmark/benchmark.h>

#include "fortio/units.h"

using namespace zef::fortio;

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
