// One likelihood evaluation of the bivariate and marker segregation models on
// 200 simulated nuclear families with 2 to 6 children (compare with the
// one-trait evaluation of the same sample in segregation_likelihood), and one
// two-locus evaluation of a single nuclear family of 2, 3 and 4 children.
// The second trait is the first plus noise; the marker is the simulated major
// gene, typed in every member.
#include <benchmark/benchmark.h>

#include <memory>

#include "kit/marker.h"
#include "kit/run.h"
#include "kit/simulate.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace {

std::vector<kit::Pedigree> Sample(int families, int minChildren, int maxChildren) {
    auto peds =
        kit::SimulateNuclearFamilies(families, kit::MajorGeneModel::Of(0.3, 0.0, 1.0, 2.0, 1.0), 20261213, minChildren,
                                     maxChildren);
    kit::Rng rng(7);
    for (auto& p : peds)
        for (auto& m : p.members) m.value2 = static_cast<float>(0.5 * m.value + rng.Normal());
    return peds;
}

// A prepared two-trait run: trait 2 means 0, 0.5, 1 and unit variances, the
// given correlations, and two loci when twoLoci.
void ConfigureBivariate(kit::Run& h, bool twoLoci, double corr) {
    vesku::rs.modelCode = 5;
    vesku::rs.dat2 = h.dat2.data();
    vesku::rs.tdat2 = h.tdat2.data();
    const int o = vesku::kSlotTrait2;
    for (int g = 0; g < 3; ++g) {
        h.values[o + vesku::kSlotMean1 + g] = h.values[o + vesku::kSlotFemaleMean1 + g] = 0.5 * g;
        h.values[o + vesku::kSlotVar1 + g] = 1.0;
    }
    h.values[vesku::kSlotSib] = corr;
    h.values[o + vesku::kSlotSib] = corr;
    h.values[vesku::kSlotSelfCorrelation] = corr;
    h.ctx.Open(h.w.P, h.w.N, 2 * h.w.N);
    if (twoLoci) {
        vesku::rs.genotypeDistribution = 2;
        h.values[vesku::kSlotP2] = 0.4;
        h.values[vesku::kSlotRecombination] = 0.1;
        h.values[vesku::kSlotDisequilibrium] = 0.3;
        h.ctx.twoLocus = std::make_unique<vesku::TwoLocusStore>();
    }
}

void Bivariate(benchmark::State& state, double corr) {
    kit::Run h(Sample(200, 2, 6), kit::kPrepared);
    ConfigureBivariate(h, false, corr);
    if (vesku::SetSegrParameters(h.ctx, 0) != 0) state.SkipWithError("parameters rejected");
    for (auto _ : state) {
        vesku::BivariateLikelihood(h.ctx);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    if (!(vesku::rs.currentLnL > -1e17)) state.SkipWithError("likelihood not computable");
}

void BM_BivariateLikelihood200Families(benchmark::State& state) { Bivariate(state, 0.0); }
void BM_BivariateLikelihood200FamiliesCorrelated(benchmark::State& state) { Bivariate(state, 0.1); }

void BM_MarkerSegrLikelihood200Families(benchmark::State& state) {
    kit::Run h(Sample(200, 2, 6), kit::kPrepared);
    kit::MarkerArrays a = kit::BuildMarkerArrays(h.peds);
    vesku::rs.modelCode = 7;
    vesku::rs.markerFirstFamily = a.firstFamily.data();
    vesku::rs.markerParentPairs = a.pairs.data();
    vesku::rs.markerOffspringGenotypes = a.offspring.data();
    vesku::rs.markerGenotypeAlleles = a.alleles;
    h.values[vesku::kSlotSib] = 0.1;
    for (auto _ : state) {
        vesku::MarkerSegrLikelihood(h.ctx);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    if (!(vesku::rs.currentLnL > -1e17)) state.SkipWithError("likelihood not computable");
}

void BM_TwoLocusFamily(benchmark::State& state) {
    const int children = static_cast<int>(state.range(0));
    kit::Run h(Sample(1, children, children), kit::kPrepared);
    ConfigureBivariate(h, true, 0.1);
    if (vesku::SetSegrParameters(h.ctx, 0) != 0) state.SkipWithError("parameters rejected");
    for (auto _ : state) {
        vesku::BivariateLikelihood(h.ctx);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    if (!(vesku::rs.currentLnL > -1e17)) state.SkipWithError("likelihood not computable");
}

BENCHMARK(BM_BivariateLikelihood200Families);
BENCHMARK(BM_BivariateLikelihood200FamiliesCorrelated);
BENCHMARK(BM_MarkerSegrLikelihood200Families);
BENCHMARK(BM_TwoLocusFamily)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

