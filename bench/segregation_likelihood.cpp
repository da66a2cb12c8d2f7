// One full segregation likelihood evaluation (parameter mapping plus one
// pedigree convolution per pedigree) of 200 nuclear families with 2 to 6
// children, with and without residual correlations.
#include <benchmark/benchmark.h>

#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"
#include "kit/run.h"
#include "kit/simulate.h"

namespace {

std::vector<kit::Pedigree> Sample() {
    return kit::SimulateNuclearFamilies(200, kit::MajorGeneModel::Of(0.3, 0.0, 1.0, 2.0, 1.0), 20261212, 2, 6);
}

// One evaluation of the library's likelihood, as the maximiser makes it.
double Evaluate(vesku::SegrRun& run) {
    vesku::SegrLikelihood(run);
    return vesku::rs.currentLnL;
}

void Run(benchmark::State& state, double sibCorr, int transmissionCode) {
    kit::Run h(Sample(), kit::kPrepared);
    h.values[0] = 0.3;
    h.values[14] = sibCorr;
    h.values[13] = sibCorr / 2;
    vesku::rs.transmissionCode = transmissionCode;
    h.values[27] = 0.9, h.values[28] = 0.5, h.values[29] = 0.1;
    if (vesku::SetSegrParameters(h.ctx, 0) != 0) state.SkipWithError("parameters rejected");
    for (auto _ : state) benchmark::DoNotOptimize(Evaluate(h.ctx));
}

void BM_SegrLikelihood200Families(benchmark::State& state) { Run(state, 0.0, 0); }
void BM_SegrLikelihood200FamiliesCorrelated(benchmark::State& state) { Run(state, 0.1, 0); }
void BM_SegrLikelihood200FamiliesArbitraryTransmission(benchmark::State& state) { Run(state, 0.0, 1); }

BENCHMARK(BM_SegrLikelihood200Families);
BENCHMARK(BM_SegrLikelihood200FamiliesCorrelated);
BENCHMARK(BM_SegrLikelihood200FamiliesArbitraryTransmission);

}  // namespace
