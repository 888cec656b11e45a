// The steady-state solver on generated networks of 150 nodes: one
// iteration (assembly, inversion, update) on a banded network and on a
// scattered one, and a whole solution to convergence; and one iteration on
// banded networks of 25 to 150 nodes with six linear and six radiation
// conductors per node, for the growth of its cost.  ZEF_SIMD=avx512|avx2|
// sse4|portable runs them on that vector target (the context line "simd").
#include <benchmark/benchmark.h>

#include "loaded.h"
#include "solver/solver.h"

namespace {

void solve(benchmark::State& state, zef::bench::NetworkShape shape, int iterations) {
    zef::bench::Loaded run(shape, 1);
    long runs = 0;
    for (auto _ : state) {
        if (++runs % 256 == 0) {
            state.PauseTiming();
            run.rewind_files();
            state.ResumeTiming();
        }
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
void BM_OneIterationBanded(benchmark::State& s) {
    solve(s, shape(true, 900, 900), 1);
}
void BM_OneIterationScattered(benchmark::State& s) {
    solve(s, shape(false, 900, 900), 1);
}
void BM_OneIterationSparseBand(benchmark::State& s) {
    solve(s, shape(true, 200, 0), 1);
}
void BM_ConvergedBanded(benchmark::State& s) {
    solve(s, shape(true, 900, 900), 200);
}
void BM_OneIterationOfNodes(benchmark::State& s) {
    zef::bench::NetworkShape net = shape(true, 0, 0);
    net.nodes = static_cast<int>(s.range(0));
    net.linear = net.radiation = 6 * net.nodes;
    solve(s, net, 1);
}

}  // namespace

BENCHMARK(BM_OneIterationBanded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneIterationScattered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneIterationSparseBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergedBanded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneIterationOfNodes)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(150)
    ->Unit(benchmark::kMicrosecond);
