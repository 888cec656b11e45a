// The steady-state solver on generated networks of 150 nodes: one
// iteration (assembly, inversion, update) on a banded network and on a
// scattered one, and a whole solution to convergence.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "input/inputt.h"
#include "netdeck.h"
#include "solver/solver.h"

namespace {

namespace fs = std::filesystem;

// A model read from a generated deck, its result files on /dev/null.
struct Loaded {
    std::istringstream in;
    std::ostringstream screen, err;
    std::unique_ptr<zef::Zef> z;
    std::unique_ptr<zef::model::Model> start;

    explicit Loaded(const zef::bench::NetworkShape& shape) {
        char tmpl[] = "/tmp/zef-bench-XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        std::ofstream(dir / "NET.INP") << zef::bench::network_deck(shape);
        in.str((dir / "NET").string() + "\n\n");
        z = std::make_unique<zef::Zef>(in, screen, err);
        auto& m = z->m;
        m.ITYPE = 1;
        m.LUCON = 0;
        m.LUIN = 6;
        m.LUOUT = 2;
        m.LUFIN = 8;
        m.LUPLT = 3;
        m.LUINIT = 7;
        zef::input::INPUTT(*z, 1.4f);
        if (m.IERR != 0) std::abort();
        fs::remove_all(dir);
        z->units.open(m.LUOUT, "/dev/null", zef::fortio::Status::Replace);
        z->units.open(m.LUFIN, "/dev/null", zef::fortio::Status::Replace);
        start = std::make_unique<zef::model::Model>(z->m);
    }
    void restore() {
        z->m = *start;
        screen.str("");
    }
};

void solve(benchmark::State& state, zef::bench::NetworkShape shape, int iterations) {
    Loaded run(shape);
    for (auto _ : state) {
        run.restore();
        run.z->m.MAXIT = iterations;
        benchmark::DoNotOptimize(zef::solver::SSCALC(*run.z));
    }
    state.counters["iterations"] = static_cast<double>(run.z->m.ITER);
}

zef::bench::NetworkShape shape(bool banded, int linear, int radiation) {
    zef::bench::NetworkShape s;
    s.banded = banded;
    s.linear = linear;
    s.radiation = radiation;
    return s;
}

// 900 and 900 conductors, near neighbours or scattered; and a sparse band of
// 200 linear conductors, where most entries the inversion meets are zero.
void BM_OneIterationBanded(benchmark::State& s) { solve(s, shape(true, 900, 900), 1); }
void BM_OneIterationScattered(benchmark::State& s) { solve(s, shape(false, 900, 900), 1); }
void BM_OneIterationSparseBand(benchmark::State& s) { solve(s, shape(true, 200, 0), 1); }
void BM_ConvergedBanded(benchmark::State& s) { solve(s, shape(true, 900, 900), 200); }

}  // namespace

BENCHMARK(BM_OneIterationBanded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneIterationScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneIterationSparseBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergedBanded)->Unit(benchmark::kMillisecond);
