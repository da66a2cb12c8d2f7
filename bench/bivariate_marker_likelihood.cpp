// One likelihood evaluation of the bivariate and marker segregation models on
// 200 simulated nuclear families with 2 to 6 children (compare with the
// one-trait evaluation of the same sample in segregation_likelihood), one
// two-locus evaluation of a single nuclear family of 2, 3 and 4 children, and
// one fit of Bivariate (one locus) and of MarkerSegr on 200 simulated nuclear
// families of 2 to 4 children (compare with segregation_fit).
// The second trait is the first plus noise; the marker is the simulated major
// gene, typed in every member.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// Bivariate from the same start every time: p, trait 2's means and variance
// and the cross-trait coefficient free.
void BM_BivariateFit200Families(benchmark::State& state) {
    kit::TwoTraitSimulation truth;
    truth.first = kit::MajorGeneModel::Of(0.4, 0.0, 1.5, 3.0, 1.0);
    truth.second = kit::MajorGeneModel::Of(0.4, 2.0, 1.0, 0.0, 0.8);
    truth.cross = 0.3;
    kit::Run r(kit::SimulateTwoTraitFamilies(200, truth, 20261214, 2, 4));
    const int o = vesku::kSlotTrait2;
    const int slots[6] = {vesku::kSlotP,        o + vesku::kSlotMean1, o + vesku::kSlotMean2, o + vesku::kSlotMean3,
                          o + vesku::kSlotVar1, vesku::kSlotSelfCorrelation};
    for (auto _ : state) {
        r.SetModel(0.5, 0.0, 1.5, 3.0, 1.0);
        r.SetBivariate(1.6, 1.2, 0.3, 1.1);
        r.values[vesku::kSlotSelfCorrelation] = 0.1;
        std::fill(std::begin(r.flags), std::end(r.flags), 0);
        for (int s : slots) r.flags[s] = 1;
        for (int k = 0; k < 60; ++k) r.steps[k] = 0.1;
        r.lower[vesku::kSlotP] = 0.01;
        r.upper[vesku::kSlotP] = 0.99;
        r.fixed[o + vesku::kSlotVar2] = r.fixed[o + vesku::kSlotVar3] = '*';
        r.links[o + vesku::kSlotVar2] = r.links[o + vesku::kSlotVar3] = o + vesku::kSlotVar1;
        r.lower[o + vesku::kSlotVar1] = 0.01;
        r.lower[vesku::kSlotSelfCorrelation] = -0.9;
        r.upper[vesku::kSlotSelfCorrelation] = 0.9;
        if (r.Bivariate() != 0) state.SkipWithError("Bivariate did not finish");
    }
    state.counters["lnL"] = r.lnL;
}

// MarkerSegr (twins off) from the same start every time: p, the means, one
// variance and the sib coefficient free.
void BM_MarkerSegrFit200Families(benchmark::State& state) {
    std::vector<int> codes;
    kit::Run r(kit::SimulateTwinFamilies(200, kit::MajorGeneModel::Of(0.4, 0.0, 1.5, 3.0, 1.0), 0.2, 0.5, 0.2,
                                         20261213, codes, 2, 4));
    kit::MarkerArrays a = kit::BuildMarkerArrays(r.peds);
    for (auto _ : state) {
        r.SetModel(0.5, 0.3, 1.2, 2.7, 1.3);
        r.model.modelCode = 7;
        r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1,
                    vesku::kSlotSib});
        for (int k = 0; k < 30; ++k) r.steps[k] = 0.1;
        r.lower[vesku::kSlotSib] = -0.9;
        r.upper[vesku::kSlotSib] = 0.9;
        r.Register(nullptr);
        if (MarkerSegr(a.firstFamily.data(), a.pairs.data(), a.offspring.data(), a.alleles, r.w.P, r.w.N, 30, 400, 0,
                       nullptr, nullptr, &r.status, &r.lnL) != 0)
            state.SkipWithError("MarkerSegr did not finish");
    }
    state.counters["lnL"] = r.lnL;
}

BENCHMARK(BM_BivariateLikelihood200Families);
BENCHMARK(BM_BivariateLikelihood200FamiliesCorrelated);
BENCHMARK(BM_MarkerSegrLikelihood200Families);
BENCHMARK(BM_TwoLocusFamily)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BivariateFit200Families)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkerSegrFit200Families)->Unit(benchmark::kMillisecond);

}  // namespace

