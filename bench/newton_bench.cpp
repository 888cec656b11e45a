// The Newton steady state with KLU on radiating plates of 1,500 to 20,000
// nodes under the large limits: the solution from the deck's temperatures
// to the listing's results, the model read once.
#include <benchmark/benchmark.h>

#include "extended/extended.h"
#include "loaded.h"
#include "support/plate_deck.h"

namespace {

void BM_NewtonPlate(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int width = static_cast<int>(std::lround(std::sqrt(nodes * 0.6)));
    zef::bench::Loaded run(zef_test::radiating_plate_deck(nodes, width), 1,
                           zef::model::kLargeLimits);
    for (auto _ : state) {
        run.restore();
        if (!zef::extended::newton_steady(*run.z)) state.SkipWithError("not solved");
    }
    state.counters["nodes"] = run.z->m.NTOT;
    state.counters["conductors"] = run.z->m.NLIN + run.z->m.NRAD;
    state.counters["iterations"] = run.z->m.ITER;
}

}  // namespace

BENCHMARK(BM_NewtonPlate)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(6000)
    ->Arg(12000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
