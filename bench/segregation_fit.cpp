// One segregation fit (tamsel) of a simulated sample of 200 nuclear families
// under a major gene, from the same start point every time; and one evaluation
// of its likelihood.
#include <benchmark/benchmark.h>

#include "kit/run.h"
#include "kit/simulate.h"

namespace {

kit::MajorGeneModel Truth() { return kit::MajorGeneModel::Of(0.35, 1.0, 2.5, 4.0, 0.6); }

void BM_SegregationFit(benchmark::State& state) {
    kit::Run r(kit::SimulateNuclearFamilies(200, Truth(), 20261212));
    for (auto _ : state) {
        r.SetModel(0.5, 0.5, 2.0, 3.5, 1.0);
        r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1});
        for (int k = 0; k < 30; ++k) r.steps[k] = 0.1;
        const int code = r.Tamsel();
        if (code != 0) state.SkipWithError("tamsel did not finish");
    }
    state.counters["lnL"] = r.lnL;
}
BENCHMARK(BM_SegregationFit)->Unit(benchmark::kMillisecond);

void BM_SegregationLikelihood(benchmark::State& state) {
    kit::Run r(kit::SimulateNuclearFamilies(200, Truth(), 20261212));
    r.SetModel(0.35, 1.0, 2.5, 4.0, 0.6);
    double lnL = 0.0;
    for (auto _ : state) lnL = r.Evaluate();
    state.counters["lnL"] = lnL;
}
BENCHMARK(BM_SegregationLikelihood)->Unit(benchmark::kMicrosecond);

}  // namespace
