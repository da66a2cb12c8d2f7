// The linkage runs on about 1,600 simulated people: 200 nuclear families of 2
// to 6 children and 50 three-generation pedigrees, a trait gene linked to a
// 4-allele marker at theta 0.1, 10% of the members untyped (a variant with
// every founder untyped as well):
// - InitLinkage with every flag 0 (one point, the whole export);
// - a batch of 20 points whose recombination fractions all differ, evaluated
//   in one pass (compare with 20 single points);
// - InitLinkage estimating theta from 0.5 (one search);
// - MarkerLinkage with every flag 0 and estimating theta, on two 3-allele
//   markers at theta 0.1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "kit/linkage_kit.h"
#include "kit/run.h"
#include "library/interface/runstate.h"
#include "library/linkage/linkage.h"

namespace {

// Every call draws from the same seed, so two calls with the same flags give the same people and
// genotypes. With secondMarker set, the 4-allele marker is replaced by two 3-allele markers, with
// frequencies 0.4, 0.35, 0.25 and 0.3, 0.3, 0.4, and theta becomes 0.5 instead of 0.1.
kit::LinkedSample Sample(bool foundersUntyped, bool secondMarker) {
    kit::LinkageSimulation sim;
    sim.trait = kit::MajorGeneModel::Of(0.4, 0.0, 1.0, 2.5, 0.6);
    sim.q = secondMarker ? std::vector<double>{0.4, 0.35, 0.25} : std::vector<double>{0.3, 0.3, 0.2, 0.2};
    if (secondMarker) sim.q2 = {0.3, 0.3, 0.4};
    sim.theta = secondMarker ? 0.5 : 0.1;
    sim.theta2 = 0.1;
    sim.untyped = 0.1;
    sim.foundersUntyped = foundersUntyped;
    sim.nuclearFamilies = 200;
    sim.threeGenerations = 50;
    sim.minChildren = 2;
    sim.maxChildren = 6;
    return kit::SimulateLinked(sim, 20261213);
}

// Members are initialised in declaration order, and the initialisers of run and arrays read sample
// and locus. So sample must stay above run and arrays, and locus above arrays. The five 60-slot
// arrays start zeroed.
struct Linkage {
    kit::LinkedSample sample;
    std::unique_ptr<kit::Run> run;
    kit::MarkerLocus locus;
    kit::KernelArrays arrays;
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};

    explicit Linkage(bool foundersUntyped)
        : sample(Sample(foundersUntyped, false)),
          run(std::make_unique<kit::Run>(sample.peds)),
          locus(4),
          arrays(kit::BuildKernelArrays(sample.peds, sample.types, locus)) {
        // The run uses the same five numbers the sample was simulated under: 0.4, 0.0, 1.0, 2.5
        // and 0.6.
        run->SetModel(0.4, 0.0, 1.0, 2.5, 0.6);
        run->model.modelOption1 = 4;
        run->model.modelOption3 = 1;
        for (int k = 0; k < 60; ++k) {
            ls[k] = 0.05;
            lo[k] = 0.0;
            hi[k] = 1.0;
        }
        // Slot 0 starts at 0.5, and its hi is also 0.5 rather than 1.0. Slots 3 to 5 get 0.3, 0.3
        // and 0.2, the first three simulated marker frequencies.
        hi[0] = 0.5;
        lv[0] = 0.5;
        lv[3] = lv[4] = 0.3;
        lv[5] = 0.2;
    }
    // The run is registered again before every call, and InitLinkage's code is returned; the
    // benchmarks treat a non-zero code as failure.
    int Call() {
        run->Register(nullptr);
        return InitLinkage(arrays.firstFamily.data(), nullptr, arrays.pairs.data(), nullptr, arrays.offspring.data(),
                           locus.table.data(), lv, ls, lo, hi, lf, 7, locus.Genotypes(), run->w.P, run->w.N, 30, 400,
                           1, nullptr, nullptr, &run->status, &run->lnL);
    }
};

void OnePoint(benchmark::State& state) {
    Linkage l(state.range(0) != 0);
    for (auto _ : state) {
        // ls[0] is restored on each pass, so every timed call starts from the same inputs.
        l.ls[0] = 0.05;
        if (l.Call() != 0) state.SkipWithError("point failed");
        benchmark::DoNotOptimize(l.run->lnL);
    }
    state.counters["people"] = l.run->w.N;
    // The point's log-likelihood in full, so that two builds can be compared.
    std::fprintf(stderr, "OnePoint/%d lnL %.17g\n", static_cast<int>(state.range(0)), l.run->lnL);
}
// Arg 0 is the sample with 10 % of members untyped; Arg 1 also leaves every founder untyped.
BENCHMARK(OnePoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void TwentyPointBatch(benchmark::State& state) {
    Linkage l(state.range(0) != 0);
    // The rs pointers point into l's arrays, and l is declared first, so those arrays outlive
    // every use of run.
    l.run->Register(nullptr);
    vesku::rs.markerFirstFamily = l.arrays.firstFamily.data();
    vesku::rs.markerParentPairs = l.arrays.pairs.data();
    vesku::rs.markerOffspringGenotypes = l.arrays.offspring.data();
    vesku::rs.markerGenotypeAlleles = l.locus.table.data();
    auto run = std::make_unique<vesku::LinkageRun>();
    if (!vesku::OpenLinkageRun(*run, 0, l.locus.Genotypes(), 7, l.lv, l.ls, l.lo, l.hi, l.lf, l.run->w.P, l.run->w.N) ||
        vesku::SetSegrParameters(run->segr, 0) != 0) {
        state.SkipWithError("set-up failed");
        return;
    }
    // 0.4 is the allele frequency the sample's trait gene was simulated with.
    run->linkedAlleleFreq = 0.4;
    // Point s gets the offset -0.02 × s, so with 20 points the offsets run 0, -0.02, …, -0.38 and
    // no two are equal. All points are built before the timed loop, which only evaluates the
    // batch.
    for (int s = 0; s < vesku::kGridPoints; ++s) {
        run->grid.pointOffset[0][s] = -0.02 * s;
        vesku::BuildLinkagePoint(*run, s);
    }
    run->grid.pointCount = vesku::kGridPoints;
    run->grid.thetaPoints = vesku::kGridPoints;
    for (auto _ : state) {
        vesku::LinkagePointLikelihoods(*run);
        benchmark::DoNotOptimize(run->grid.pointLnL[0]);
    }
    std::fprintf(stderr, "TwentyPointBatch/%d lnL %.17g %.17g\n", static_cast<int>(state.range(0)),
                 run->grid.pointLnL[0], run->grid.pointLnL[vesku::kGridPoints - 1]);
}
BENCHMARK(TwentyPointBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ThetaSearch(benchmark::State& state) {
    Linkage l(state.range(0) != 0);
    for (auto _ : state) {
        // The counter after the loop reads its result from lv[0]. Resetting lv[0], ls[0] and lf[0]
        // on each pass makes every search start from 0.5 with slot 0 flagged.
        l.lv[0] = 0.5;
        l.ls[0] = 0.05;
        l.lf[0] = 1;
        if (l.Call() != 0) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(l.run->lnL);
    }
    state.counters["theta"] = l.lv[0];
}
BENCHMARK(ThetaSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Laid out like Linkage, but with two 3-allele loci: arrays1 is built from types and arrays2 from
// types2. SetModel is never called.
struct MarkerPair {
    kit::LinkedSample sample;
    std::unique_ptr<kit::Run> run;
    kit::MarkerLocus locus1, locus2;
    kit::KernelArrays arrays1, arrays2;
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};

    MarkerPair()
        : sample(Sample(false, true)),
          run(std::make_unique<kit::Run>(sample.peds)),
          locus1(3),
          locus2(3),
          arrays1(kit::BuildKernelArrays(sample.peds, sample.types, locus1)),
          arrays2(kit::BuildKernelArrays(sample.peds, sample.types2, locus2)) {
        run->model.modelOption1 = 3;
        run->model.modelOption3 = 3;
        for (int k = 0; k < 60; ++k) {
            ls[k] = 0.05;
            lo[k] = 0.0;
            hi[k] = 1.0;
        }
        hi[0] = 0.5;
        lv[0] = 0.5;
        // These are the first marker's first two frequencies, 0.4 and 0.35, while lv[7] and lv[8]
        // take the second marker's first two, 0.3 and 0.3.
        lv[3] = 0.4;
        lv[4] = 0.35;
        lv[7] = lv[8] = 0.3;
    }
    // Both loci's pair and offspring arrays are passed, but only arrays1 supplies firstFamily.
    int Call() {
        run->Register(nullptr);
        return MarkerLinkage(arrays1.firstFamily.data(), nullptr, arrays1.pairs.data(), arrays1.offspring.data(),
                             locus1.table.data(), arrays2.pairs.data(), arrays2.offspring.data(), locus2.table.data(),
                             lv, ls, lo, hi, lf, 11, locus1.Genotypes(), locus2.Genotypes(), 400, 1, nullptr, nullptr,
                             &run->status, &run->lnL);
    }
};

void MarkerPairPoint(benchmark::State& state) {
    MarkerPair m;
    for (auto _ : state) {
        m.ls[0] = 0.05;
        if (m.Call() != 0) state.SkipWithError("point failed");
        benchmark::DoNotOptimize(m.run->lnL);
    }
}
BENCHMARK(MarkerPairPoint)->Unit(benchmark::kMillisecond);

void MarkerPairSearch(benchmark::State& state) {
    MarkerPair m;
    for (auto _ : state) {
        // Reset on every pass as in ThetaSearch, so each timed search starts from 0.5.
        m.lv[0] = 0.5;
        m.ls[0] = 0.05;
        m.lf[0] = 1;
        if (m.Call() != 0) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(m.run->lnL);
    }
    state.counters["theta"] = m.lv[0];
}
BENCHMARK(MarkerPairSearch)->Unit(benchmark::kMillisecond);

}  // namespace
