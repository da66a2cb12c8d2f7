// One full segregation likelihood evaluation (parameter mapping plus one
// pedigree convolution per pedigree) of 200 nuclear families with 2 to 6
// children: Mendelian, with residual correlations, and under arbitrary
// transmission (0.9, 0.5, 0.1); and the floor of any evaluation of that
// sample, the normal densities of every member under every genotype and
// nothing else.
//
// Without residual coefficients the sum over a family's children's genotype
// assignments is a product of per-child sums, so an evaluation visits 3 x m
// child terms per mating type instead of up to 3^m assignments; the Mendelian
// and arbitrary tables then cost about the same. With residual correlations
// every assignment is still visited.
#include <benchmark/benchmark.h>

#include <cmath>

#include "kit/run.h"
#include "kit/simulate.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace {

std::vector<kit::Pedigree> Sample() {
    return kit::SimulateNuclearFamilies(200, kit::MajorGeneModel::Of(0.3, 0.0, 1.0, 2.0, 1.0), 20261212, 2, 6);
}

// The sample registered with the model: A1 frequency 0.3, means 0, 1, 2, unit
// variances, the residual coefficients and the transmission code given.
void Configure(kit::Run& h, double sibCorr, int transmissionCode) {
    h.values[vesku::kSlotP] = 0.3;
    h.values[vesku::kSlotSib] = sibCorr;
    h.values[vesku::kSlotParentOffspring] = sibCorr / 2;
    vesku::rs.transmissionCode = transmissionCode;
    h.values[vesku::kSlotTransmission1] = 0.9;
    h.values[vesku::kSlotTransmission2] = 0.5;
    h.values[vesku::kSlotTransmission3] = 0.1;
}

void Run(benchmark::State& state, double sibCorr, int transmissionCode) {
    kit::Run h(Sample(), kit::kPrepared);
    Configure(h, sibCorr, transmissionCode);
    if (vesku::SetSegrParameters(h.ctx, 0) != 0) state.SkipWithError("parameters rejected");
    for (auto _ : state) {
        vesku::SegrLikelihood(h.ctx);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    if (!(vesku::rs.currentLnL > -1e17)) state.SkipWithError("likelihood not computable");
}

void BM_SegrLikelihood200Families(benchmark::State& state) { Run(state, 0.0, 0); }
void BM_SegrLikelihood200FamiliesCorrelated(benchmark::State& state) { Run(state, 0.1, 0); }
void BM_SegrLikelihood200FamiliesArbitraryTransmission(benchmark::State& state) { Run(state, 0.0, 1); }

// The floor: each member's normal density under each of the three genotypes
// (its genotype mean at its covariate and sex, the genotype's variance).
void BM_SegrDensityFloor200Families(benchmark::State& state) {
    kit::Run h(Sample(), kit::kPrepared);
    Configure(h, 0.0, 0);
    if (vesku::SetSegrParameters(h.ctx, 0) != 0) state.SkipWithError("parameters rejected");
    const vesku::SegrModelState& model = h.ctx.model;
    const int N = h.w.N;
    for (auto _ : state) {
        double sum = 0.0;
        for (int i = 0; i < N; ++i) {
            const double y = vesku::rs.dat[i];
            for (int g = 0; g < 3; ++g) {
                const double z = (y - vesku::GenotypeMean(model, g + 1, vesku::rs.tdat[i], vesku::rs.iProbStat[i])) *
                                 model.invSd[g];
                sum += model.densityFactor[g] * std::exp(-0.5 * z * z);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_SegrDensityFloor200Families);
BENCHMARK(BM_SegrLikelihood200Families);
BENCHMARK(BM_SegrLikelihood200FamiliesCorrelated);
BENCHMARK(BM_SegrLikelihood200FamiliesArbitraryTransmission);

}  // namespace
