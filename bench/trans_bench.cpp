// The transient step on generated networks (by default 145 diffusion and
// arithmetic nodes and 1,800 conductors): the cost of one step (heat
// loads, explicit update of the diffusion nodes, balance of the arithmetic
// nodes) side by side with its floor, a packed pass over exactly the list
// entries the step visits: every entry of the diffusion nodes once, and
// every entry of the arithmetic nodes once per no-mass sweep the step made,
// each entry's conductance times its neighbour's temperature.  ZEF_SIMD=
// avx512|avx2|sse4|portable runs the step on that vector target.
#include <benchmark/benchmark.h>

#include <chrono>

#include "loaded.h"
#include "solver/solver.h"

namespace {

constexpr int kSteps = 2000;

zef::bench::NetworkShape long_orbit(int nodes, int arithmetic = 3) {
    zef::bench::NetworkShape shape;
    shape.nodes = nodes;
    shape.arithmetic = arithmetic;
    shape.linear = 6 * nodes;  // 900 and 900 at 150 nodes
    shape.radiation = 6 * nodes;
    shape.stop = 1.0e9;  // the run is cut to kSteps steps below
    shape.output = 1.0e9;
    return shape;
}

// Output times only move on: the steps are the whole cost.
void no_print(zef::Zef& z) {
    z.m.TNXOUT = z.m.TNXOUT + z.m.OUTINT;
}
void no_plot(zef::Zef& z) {
    z.m.TNXPLT = z.m.TNXPLT + z.m.PLTINT;
}

// A loaded transient model whose time step is set; each run() then makes
// kSteps steps of it (one small first step, kSteps - 1 full ones).
struct Stepper {
    zef::bench::Loaded run;
    zef::solver::NodeLists lists;
    zef::solver::TransientOutput out{no_print, no_plot, nullptr, &lists};
    float dtime = 0;

    explicit Stepper(int nodes, int arithmetic = 3) : run(long_orbit(nodes, arithmetic), 2) {
        run.z->m.TSTOP = 1.0e-3f;
        zef::solver::TRANS(*run.z, out);
        dtime = run.z->m.DTIME;
    }
    void reset() {
        run.rewind_files();
        run.z->m = *run.start;
        run.z->m.DTIME = dtime;
        run.z->m.TSTOP = static_cast<float>(kSteps - 1) * dtime;
    }
    bool steps() { return zef::solver::TRANS(*run.z, out); }
};

// The floor of kSteps steps, with sweeps no-mass sweeps in all.
float floor_pass(const zef::model::Model& m, const zef::solver::NodeLists& lists, long sweeps) {
    const float* t = &m.T(1);
    float sum = 0.0f;
    auto pass = [&](int first, int last) {
        const auto* lin = lists.lin.data();
        const auto* rad = lists.rad.data();
        for (int e = lists.lbeg[first]; e < lists.lbeg[last + 1]; ++e)
            sum += lin[e].g * t[lin[e].j];
        for (int e = lists.rbeg[first]; e < lists.rbeg[last + 1]; ++e)
            sum += rad[e].g * t[rad[e].j];
    };
    for (int s = 0; s < kSteps; ++s) pass(1, m.NDIFF);
    for (long s = 0; s < sweeps; ++s) pass(m.NDIFF + 1, m.NACT);
    return sum;
}

void BM_TransientStep(benchmark::State& state) {
    Stepper run(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(run.steps());
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["dtime"] = run.dtime;
    state.counters["sweeps_per_step"] = static_cast<double>(run.lists.sweeps) / kSteps;
}

void BM_FloorOfTheSteps(benchmark::State& state) {
    Stepper run(static_cast<int>(state.range(0)));
    run.reset();
    run.steps();
    const long sweeps = run.lists.sweeps;
    for (auto _ : state) benchmark::DoNotOptimize(floor_pass(run.run.z->m, run.lists, sweeps));
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// The two in turn in every iteration, so that both see the same machine:
// the counters give each one's time per step and their ratio.
void BM_StepAgainstFloor(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    Stepper run(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double step_s = 0, floor_s = 0;
    for (auto _ : state) {
        run.reset();
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(run.steps());
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(floor_pass(run.run.z->m, run.lists, run.lists.sweeps));
        const auto t2 = clock::now();
        step_s += std::chrono::duration<double>(t1 - t0).count();
        floor_s += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations()) * kSteps;
    state.counters["step_us"] = step_s / n * 1e6;
    state.counters["floor_us"] = floor_s / n * 1e6;
    state.counters["step_over_floor"] = step_s / floor_s;
    state.counters["sweeps_per_step"] = static_cast<double>(run.lists.sweeps) / kSteps;
}

}  // namespace

BENCHMARK(BM_TransientStep)->Arg(25)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorOfTheSteps)->Arg(150)->Unit(benchmark::kMillisecond);
// Nodes, and every how many nodes one has no mass (0: none, so the step is
// the explicit update alone).
BENCHMARK(BM_StepAgainstFloor)
    ->Args({25, 3})
    ->Args({50, 3})
    ->Args({100, 3})
    ->Args({150, 3})
    ->Args({150, 0})
    ->Unit(benchmark::kMillisecond);
