// Quasi-variance-component models and the triangle series on about 1,000
// people: 170 nuclear families of two to four children (every fourth with an
// MZ pair, every fourth with a DZ pair) and 20 three-generation pedigrees.
// One evaluation and one fit of code 15, one latent-factor evaluation (the
// standard errors' likelihood), one evaluation of code 17 (with a counter of
// nanoseconds per phenotype term of the plain grid), one fit of it on about 100
// people and one on the 1,000, and a two-trait triangle series.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/varcomp/latent.h"
#include "library/varcomp/quasi_bivar.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

// Univariate component variances. Components 1 and 6 are zero.
std::array<std::vector<double>, 7> Univariate() {
    const double v[7] = {0.5, 0.0, 0.15, 0.1, 0.5, 0.1, 0.0};
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) G[k] = {v[k]};
    return G;
}

// Row-major 2x2 matrices. Only components 0, 2 and 4 are nonzero, and component 0 carries a
// covariance of 0.2 between the traits.
std::array<std::vector<double>, 7> TwoTraits() {
    std::array<std::vector<double>, 7> G;
    for (auto& g : G) g = {0, 0, 0, 0};
    G[0] = {0.5, 0.2, 0.2, 0.5};
    G[2] = {0.15, 0.0, 0.0, 0.15};
    G[4] = {0.35, 0.05, 0.05, 0.35};
    return G;
}

struct QuasiSample {
    std::vector<std::vector<float>> values;
    kit::VcSample sample;
    // 170 families and 20 pedigrees with seed 404 and one trait.
    QuasiSample() : sample(kit::SimulateVcSample(170, 20, 404, Univariate(), 1, 10.0, &values)) {}
};

const QuasiSample& Quasi() {
    static const QuasiSample s;
    return s;
}

// Sets the trait from the shared sample and estimates five slots. Slot 0 is bounded to [-100, 100]
// and the others to [0, 1], and steps keep their defaults.
void Prepare15(kit::VcRun& r) {
    const QuasiSample& q = Quasi();
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, q.values[0][i]);
    const int slots[5] = {0, 3, 5, 6, 8};
    const double start[5] = {9.9, 0.4, 0.1, 0.1, 0.1};
    for (int k = 0; k < 5; ++k) {
        r.run.values[slots[k]] = start[k];
        r.run.flags[slots[k]] = 1;
        r.run.lower[slots[k]] = slots[k] == 0 ? -100.0 : 0.0;
        r.run.upper[slots[k]] = slots[k] == 0 ? 100.0 : 1.0;
    }
}

void BM_Code15Evaluation(benchmark::State& state) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(Quasi().sample, set);
    Prepare15(r);
    r.Register();
    vesku::VarCompScope scope;
    vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
    vesku::BuildAffectionStatus(scope.run().quasi, false);
    // The first evaluation runs untimed with the restart flag and the evaluation count both at
    // zero. Every timed call then sees an evaluation count of 1.
    rs.errorRestartFlag = 0;
    rs.evaluationCount = 0;
    vesku::QuasiVCLikelihood(0, 0, 0);
    rs.evaluationCount = 1;
    for (auto _ : state) {
        vesku::QuasiVCLikelihood(0, 0, 0);
        benchmark::DoNotOptimize(rs.currentLnL);
    }
    state.counters["people"] = r.N();
}
BENCHMARK(BM_Code15Evaluation)->Unit(benchmark::kMicrosecond);

void BM_Code15Fit(benchmark::State& state) {
    // Building the run, preparing it and registering it are all inside the loop, so they are timed
    // with the fit. The return code is not checked.
    for (auto _ : state) {
        kit::VcSettings set;
        set.modelCode = 15;
        kit::VcRun r(Quasi().sample, set);
        Prepare15(r);
        r.Register();
        const int code = VarianceComponent(45, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                           r.Lists(), r.twins.data(), nullptr);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_Code15Fit)->Unit(benchmark::kMillisecond);

void BM_LatentFactorEvaluation(benchmark::State& state) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(Quasi().sample, set);
    Prepare15(r);
    // Slot 7 is given 0.5 before registration, on top of the code-15 start.
    r.run.values[7] = 0.5;
    r.Register();
    vesku::VarCompScope scope;
    vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
    vesku::BuildAffectionStatus(scope.run().quasi, false);
    for (auto _ : state) {
        vesku::QuasiVCErrorLikelihood(0, 0, 0);
        benchmark::DoNotOptimize(rs.currentLnL);
    }
}
BENCHMARK(BM_LatentFactorEvaluation)->Unit(benchmark::kMillisecond);

struct BivarSample {
    std::vector<std::vector<float>> values;
    kit::VcSample sample;
    BivarSample(int families, int threeGenerations)
        : sample(kit::SimulateVcSample(families, threeGenerations, 505, TwoTraits(), 2, 0.0, &values)) {}
};
const BivarSample& Bivar() {
    static const BivarSample s(170, 20);
    return s;
}
// About 100 people (17 nuclear families, 2 three-generation pedigrees), for a
// quick fit (to convergence); BM_Code17FitWhole fits the 1,019.
const BivarSample& BivarSmall() {
    static const BivarSample s(17, 2);
    return s;
}

// A code-17 run: both traits quantitative, additive, household and residual
// components in both (the household density).
struct Code17 {
    kit::VcRun r;
    // Both vectors have 60 entries, and only the indices set in the constructor are nonzero.
    std::vector<double> e1 = std::vector<double>(60, 0.0), e2 = std::vector<double>(60, 0.0);
    explicit Code17(const BivarSample& b = Bivar()) : r(b.sample, Settings()) {
        const int N = r.N();
        // Trait-major layout: trait t of person i sits at t * N + i.
        r.traitMatrix.assign(2 * N, 0.0f);
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < N; ++i) r.traitMatrix[t * N + i] = b.values[t][i];
        // Weights 1 at indices 50 to 56. The variances at 3 + k repeat the diagonal of components
        // 0, 2 and 4 of TwoTraits (0.5, 0.15 and 0.35).
        for (int k = 50; k < 57; ++k) e1[k] = e2[k] = 1.0;
        e1[3] = e2[3] = 0.5;
        e1[5] = e2[5] = 0.15;
        e1[7] = e2[7] = 0.35;
        // Four slots are estimated within [-1, 1], and steps keep their defaults.
        const int slots[4] = {0, 8, 4, 12};
        const double start[4] = {0.3, 0.5, 0.1, 0.3};
        for (int k = 0; k < 4; ++k) {
            r.run.values[slots[k]] = start[k];
            r.run.flags[slots[k]] = 1;
            r.run.lower[slots[k]] = -1.0;
            r.run.upper[slots[k]] = 1.0;
        }
    }
    static kit::VcSettings Settings() {
        kit::VcSettings set;
        set.modelCode = 17;
        return set;
    }
    // Registers the run and fits it with at most the given number of iterations, returning the
    // fit's code.
    int Fit(int iterations) {
        r.Register();
        return VCBivariate(14, iterations, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(), r.Lists(),
                           r.twins.data(), e1.data(), e2.data());
    }
};

void BM_Code17Evaluation(benchmark::State& state) {
    // Iteration limit 0 with nothing estimated: the start and the final
    // evaluation; reported per evaluation.
    long terms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Building the run is paused out of the timing, and clearing all 14 flags leaves nothing
        // to estimate.
        Code17 c;
        for (int k = 0; k < 14; ++k) c.r.run.flags[k] = 0;
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.Fit(0));
    }
    // Phenotype terms of one evaluation: per pair 7^F x 14, F = 3 + household
    // (+ sibling for sibs) factors; counted from the sample's pairs.
    {
        Code17 c;
        const kit::VcSample& s = Bivar().sample;
        for (size_t p = 0; p < s.peds.size(); ++p) {
            const kit::PedigreeRelations rel(s.peds[p], s.twins[p]);
            for (int i = 0; i < rel.Size(); ++i)
                for (int j = 0; j < i; ++j) {
                    const kit::Relation x = rel.Of(i, j);
                    // F is 3 by default, 4 for spouses and parent-child pairs, and 5 for sibs and
                    // twins. Example: a full-sib pair adds 7^5 * 14 * 2 = 470,596.
                    int F = 3;
                    if (x == kit::Relation::Spouse || x == kit::Relation::ParentChild) F = 4;
                    if (x == kit::Relation::FullSib || x == kit::Relation::DzTwin || x == kit::Relation::MzTwin) F = 5;
                    terms += static_cast<long>(std::pow(7, F)) * 14 * 2;
                }
        }
    }
    // An inverted rate divides elapsed seconds by terms * 2 * iterations * 1e-9, which gives
    // nanoseconds per term over two evaluations for each Fit(0).
    state.counters["ns_per_term"] =
        benchmark::Counter(static_cast<double>(terms) * 2 * state.iterations() * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Code17Evaluation)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Code17Fit(benchmark::State& state) {
    int evaluations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Only the fit is timed, on the roughly 100-person sample.
        Code17 c(BivarSmall());
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.Fit(400));
        evaluations = rs.evaluationCount;
    }
    state.counters["people"] = BivarSmall().sample.Size();
    state.counters["evaluations"] = evaluations;
    // An inverted rate of evaluations * 1e-3 gives milliseconds per evaluation of the last fit.
    state.counters["ms_per_evaluation"] =
        benchmark::Counter(evaluations * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Code17Fit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fit of the 1,019 people to convergence: its evaluations and its time (a user's
// bivariate quasi stage on a sample of that size).
void BM_Code17FitWhole(benchmark::State& state) {
    int evaluations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Only the fit is timed, on the full sample.
        Code17 c;
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.Fit(400));
        evaluations = rs.evaluationCount;
    }
    state.counters["people"] = Bivar().sample.Size();
    state.counters["evaluations"] = evaluations;
    state.counters["ms_per_evaluation"] =
        benchmark::Counter(evaluations * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Code17FitWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TriangleTwoTraits(benchmark::State& state) {
    const BivarSample& b = Bivar();
    for (auto _ : state) {
        kit::VcSettings set;
        // Model code 18 with two trait rows. The whole setup is inside the loop and is timed.
        set.modelCode = 18;
        set.modelRows = 2;
        kit::VcRun r(b.sample, set);
        const int N = r.N();
        r.traitMatrix.assign(2 * N, 0.0f);
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < N; ++i) r.traitMatrix[t * N + i] = b.values[t][i] / std::sqrt(1.0f);
        // Fifteen slots with step 0.05. Slots 0 to 3 lie in [0, 1] and the rest in [-1, 1].
        for (int j = 0; j < 15; ++j) {
            r.run.steps[j] = 0.05;
            r.run.lower[j] = j < 4 ? 0.0 : -1.0;
            r.run.upper[j] = 1.0;
        }
        // Output buffer of 17 * 16 floats.
        std::vector<float> rows(17 * 16);
        r.Register();
        benchmark::DoNotOptimize(TriangleModels(15, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                                r.Lists(), r.twins.data(), rows.data()));
    }
}
BENCHMARK(BM_TriangleTwoTraits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
