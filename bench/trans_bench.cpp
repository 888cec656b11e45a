// The transient step on a generated network of 145 diffusion and arithmetic
// nodes and 1,800 conductors: the cost of one step (heat loads, explicit
// update of the diffusion nodes, balance of the arithmetic nodes), against
// the floor of a step, a bare pass over the per-node conductor lists.
#include <benchmark/benchmark.h>

#include "loaded.h"
#include "solver/solver.h"

namespace {

constexpr int kSteps = 2000;

zef::bench::NetworkShape long_orbit() {
    zef::bench::NetworkShape shape;
    shape.stop = 1.0e9;  // the run is cut to kSteps steps below
    shape.output = 1.0e9;
    return shape;
}

// Output times only move on: the steps are the whole cost.
void no_print(zef::Zef& z) { z.m.TNXOUT = z.m.TNXOUT + z.m.OUTINT; }
void no_plot(zef::Zef& z) { z.m.TNXPLT = z.m.TNXPLT + z.m.PLTINT; }

void BM_TransientStep(benchmark::State& state) {
    zef::bench::Loaded run(long_orbit(), 2);
    zef::solver::TransientOutput out{no_print, no_plot};
    // A short run sets the time step from CSGMIN; each timed run then makes
    // kSteps steps of it (one small first step, kSteps - 1 full ones).
    run.z->m.TSTOP = 1.0e-3f;
    zef::solver::TRANS(*run.z, out);
    const float dtime = run.z->m.DTIME;
    for (auto _ : state) {
        state.PauseTiming();
        run.z->m = *run.start;
        run.z->m.DTIME = dtime;
        run.z->m.TSTOP = static_cast<float>(kSteps - 1) * dtime;
        state.ResumeTiming();
        benchmark::DoNotOptimize(zef::solver::TRANS(*run.z, out));
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["dtime"] = dtime;
}

// The floor: one pass over the per-node lists with the arithmetic of the
// conductances and nothing else.
void BM_BarePassOverLists(benchmark::State& state) {
    zef::bench::Loaded run(long_orbit(), 2);
    zef::model::Model& m = run.z->m;
    zef::solver::TransientOutput out{no_print, no_plot};
    m.TSTOP = 1.0e-3f;  // one short orbit builds the lists
    zef::solver::TRANS(*run.z, out);
    for (auto _ : state) {
        float sum = 0.0f;
        int nl = 1, nr = 1;
        for (int i = 1; i <= m.NACT; ++i) {
            for (int e = nl; e < nl + m.LCNT(i); ++e) sum += m.GLIN(m.LLIST(e)) * m.T(i);
            nl += m.LCNT(i);
            for (int e = nr; e < nr + m.RCNT(i); ++e) sum += m.GRAD(m.RLIST(e)) * m.T(i);
            nr += m.RCNT(i);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_TransientStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePassOverLists)->Unit(benchmark::kMicrosecond);
