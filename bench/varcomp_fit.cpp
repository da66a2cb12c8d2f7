// Variance-component models on about 1,200 people: 200 nuclear families of two
// to four children (every fourth with an MZ pair, every fourth with a DZ pair)
// and 30 three-generation pedigrees. One evaluation and one fit of the
// univariate model (8 estimated slots) and of the bivariate model, and a
// three-trait principal phenotype. The "allocations" counter is the number of
// heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"

namespace {
// Counts every call of the replacement global operator new. Relaxed ordering is enough because
// only the total is read.
std::atomic<long> g_allocations{0};
}  // namespace

// The counting replacement of the global allocation functions pairs malloc
// with free, which GCC's mismatch check cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte, so a successful call never returns null, and a
    // failed malloc throws bad_alloc.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// Both delete forms release with free, matching the malloc inside operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Seven component variances of the first trait, also used alone for the univariate sample.
constexpr double kComponents[7] = {1.0, 0.2, 0.3, 0.25, 1.0, 0.3, 0.1};

// For each of the seven components, builds a row-major 2x2 matrix {v1, c, c, v2} with covariance c
// = r * sqrt(v1 * v2). Example: for k = 0, c = 0.6 * sqrt(1.0 * 0.8), which is about 0.537.
std::array<std::vector<double>, 7> Bivariate() {
    const double v2[7] = {0.8, 0.1, 0.4, 0.2, 1.2, 0.2, 0.1};
    const double r[7] = {0.6, 0.2, 0.5, 0.1, 0.2, 0.3, 0.0};
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) {
        const double c = r[k] * std::sqrt(kComponents[k] * v2[k]);
        G[k] = {kComponents[k], c, c, v2[k]};
    }
    return G;
}

// Row-major 3x3 matrices indexed s * 3 + t. Component 0 is the rank-one 1.5 * load[s] * load[t],
// so G[0][1] = 1.5 * 1.0 * 0.5 = 0.75. Component 4 has 1 on the diagonal and 0.2 off it, and the
// other five components stay zero.
std::array<std::vector<double>, 7> ThreeTraits() {
    const double load[3] = {1.0, 0.5, -0.6};
    std::array<std::vector<double>, 7> G;
    for (auto& g : G) g.assign(9, 0.0);
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t) {
            G[0][s * 3 + t] = 1.5 * load[s] * load[t];
            G[4][s * 3 + t] = s == t ? 1.0 : 0.2;
        }
    return G;
}

struct Sample {
    std::vector<std::vector<float>> y;
    kit::VcSample s;
    // Simulates 200 families and 30 pedigrees with seed 4242 and T traits, and fills y with one
    // value vector per trait.
    Sample(const std::array<std::vector<double>, 7>& G, int T)
        : s(kit::SimulateVcSample(200, 30, 4242, G, T, 10.0, &y)) {}
};

const Sample& Univariate() {
    // A function-local static, so the univariate sample is simulated once and shared by both
    // univariate benchmarks.
    static const Sample s([] {
        std::array<std::vector<double>, 7> G;
        for (int k = 0; k < 7; ++k) G[k] = {kComponents[k]};
        return G;
    }(), 1);
    return s;
}

// The eight estimated parameter slots. Slot 0 has lower bound -100, and the others are bounded
// below by 0.
constexpr int kUniSlots[8] = {0, 3, 4, 5, 6, 7, 8, 9};

// Resets values, steps, flags and lower bounds on the slots in kUniSlots, so each fit starts from
// the same point.
void StartUnivariate(kit::VcRun& r) {
    const double start[8] = {9.5, 0.7, 0.1, 0.2, 0.2, 1.3, 0.2, 0.05};
    for (int k = 0; k < 8; ++k) {
        r.run.values[kUniSlots[k]] = start[k];
        r.run.steps[kUniSlots[k]] = 0.1;
        r.run.flags[kUniSlots[k]] = 1;
        r.run.lower[kUniSlots[k]] = kUniSlots[k] == 0 ? -100.0 : 0.0;
    }
}

void BM_VarCompLikelihood(benchmark::State& state) {
    const Sample& smp = Univariate();
    kit::VcRun r(smp.s, kit::VcSettings{});
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, smp.y[0][i]);
    StartUnivariate(r);
    r.Register();
    vesku::VarCompScope scope;
    // Runs the setup steps once, outside the loop, so each timed iteration is a single likelihood
    // evaluation.
    vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
    // The count is read after all setup, so only allocations made inside the timed loop are
    // averaged per iteration.
    const long before = g_allocations.load();
    for (auto _ : state) {
        vesku::VarCompLikelihood(0, 0, 0);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["people"] = r.N();
}

void BM_VarianceComponentFit8Slots(benchmark::State& state) {
    const Sample& smp = Univariate();
    kit::VcRun r(smp.s, kit::VcSettings{});
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, smp.y[0][i]);
    int evaluations = 0;
    for (auto _ : state) {
        // The start values are restored before every fit, because a fit leaves its estimates in
        // r.run.
        StartUnivariate(r);
        r.Register();
        const int code = VarianceComponent(37, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                           r.Lists(), r.twins.data(), nullptr);
        // evaluations keeps the count from the last iteration only.
        if (code != 0) state.SkipWithError("fit failed");
        evaluations = vesku::rs.evaluationCount;
    }
    state.counters["evaluations"] = evaluations;
}

struct BivarSetup {
    kit::VcRun r;
    std::vector<double> e1, e2;
    // The trait comes from y[0] and the covariate from y[1], each shifted down by 10 unless it is
    // missing.
    explicit BivarSetup(const Sample& smp) : r(smp.s, Settings()) {
        for (int i = 0; i < r.N(); ++i) {
            r.SetTrait(i, smp.y[0][i] >= kit::kMissing ? kit::kMissing : smp.y[0][i] - 10.0f);
            r.SetCovariate(i, smp.y[1][i] >= kit::kMissing ? kit::kMissing : smp.y[1][i] - 10.0f);
        }
        const double v2[7] = {0.8, 0.1, 0.4, 0.2, 1.2, 0.2, 0.1};
        // The weights w scale each component. e1 and e2 hold the weighted variances at indices 3
        // to 9 and the bare weights at 50 to 56, and every other index of the 60 stays zero.
        const auto w = kit::SharingProportions(smp.s, r.Traits(), true, true);
        e1.assign(60, 0.0);
        e2.assign(60, 0.0);
        for (int k = 0; k < 7; ++k) {
            e1[3 + k] = kComponents[k] * w[k];
            e2[3 + k] = v2[k] * w[k];
            e1[50 + k] = e2[50 + k] = w[k];
        }
    }
    static kit::VcSettings Settings() {
        kit::VcSettings s;
        s.modelCode = 11;
        return s;
    }
    // All seven slots are estimated from 0 within [-1, 1].
    void Start() {
        for (int k = 0; k < 7; ++k) {
            r.run.values[k] = 0.0;
            r.run.steps[k] = 0.1;
            r.run.flags[k] = 1;
            r.run.lower[k] = -1.0;
            r.run.upper[k] = 1.0;
        }
    }
};

const Sample& Bivar() {
    static const Sample s(Bivariate(), 2);
    return s;
}

void BM_VCBivarLikelihood(benchmark::State& state) {
    BivarSetup b(Bivar());
    b.Start();
    for (int k = 0; k < 7; ++k) b.r.run.values[k] = 0.3;
    b.r.Register();
    vesku::VarCompScope scope;
    // The run-state pointers are set directly here, because VarCompFirstSteps is not called for
    // this likelihood.
    vesku::rs.twinCodes = b.r.twins.data();
    vesku::rs.relativePairCounts = b.r.Counts();
    vesku::rs.relativePairLists = b.r.Lists();
    vesku::VarCompRun& run = scope.run();
    for (int t = 0; t < 2; ++t) {
        const std::vector<double>& e = t == 0 ? b.e1 : b.e2;
        double V = 0.0;
        // V sums the seven weighted variances at indices 3 to 9. 0.3989423 is 1 / sqrt(2 pi), so L
        // is the log of the normal density's peak for variance V, and S is 1 / sqrt(V).
        for (int k = 0; k < 7; ++k) V += e[3 + k];
        run.bivar.V[t] = V;
        run.bivar.L[t] = std::log(0.3989423 / std::sqrt(V));
        run.bivar.S[t] = 1.0 / std::sqrt(V);
    }
    // The ratios are computed once, before the count of allocations starts.
    vesku::ComputeBivariateRatios(run, b.e1.data(), b.e2.data());
    const long before = g_allocations.load();
    for (auto _ : state) {
        vesku::VCBivarLikelihood(0, 0, 0);
        benchmark::DoNotOptimize(vesku::rs.currentLnL);
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_VCBivariateFit(benchmark::State& state) {
    BivarSetup b(Bivar());
    int evaluations = 0;
    for (auto _ : state) {
        // Start and Register run inside every iteration, so each fit begins from zero values.
        b.Start();
        b.r.Register();
        const int code = VCBivariate(7, 400, 1, nullptr, nullptr, &b.r.run.status, &b.r.run.lnL, b.r.Counts(),
                                     b.r.Lists(), b.r.twins.data(), b.e1.data(), b.e2.data());
        if (code != 0) state.SkipWithError("fit failed");
        evaluations = vesku::rs.evaluationCount;
    }
    state.counters["evaluations"] = evaluations;
}

void BM_PrincipalPhenotype3Traits(benchmark::State& state) {
    static const Sample smp(ThreeTraits(), 3);
    kit::VcSettings set;
    set.modelCode = 14;
    set.modelRows = 3;
    set.option4 = 3;
    set.twins = 0;
    kit::VcRun r(smp.s, set);
    const int N = r.N();
    // Trait-major layout: trait t of person i sits at t * N + i.
    r.traitMatrix.assign(3 * static_cast<size_t>(N), 0.0f);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < N; ++i) r.traitMatrix[t * N + i] = smp.y[t][i];
    std::vector<float> out(33);
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) r.SetTrait(i, smp.y[0][i]);
        // Slots 0, 3 and 7 are estimated. Slots 3 and 7 are bounded below by 0, and slots 10 to 19
        // start at 0 with step 0.05.
        r.run.values[0] = 10.0, r.run.values[3] = 0.5, r.run.values[7] = 0.5;
        for (int k : {0, 3, 7}) {
            r.run.flags[k] = 1;
            r.run.steps[k] = 0.1;
        }
        r.run.lower[3] = r.run.lower[7] = 0.0;
        for (int j = 0; j < 10; ++j) {
            r.run.values[10 + j] = 0.0;
            r.run.steps[10 + j] = 0.05;
        }
        r.Register(true);
        const int code = PrincipalPhenotype(10, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                            r.Lists(), r.twins.data(), out.data());
        if (code != 0) state.SkipWithError("run failed");
    }
}

}  // namespace

BENCHMARK(BM_VarCompLikelihood);
BENCHMARK(BM_VarianceComponentFit8Slots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VCBivarLikelihood);
BENCHMARK(BM_VCBivariateFit)->Unit(benchmark::kMillisecond);
// One iteration only, as the whole run sits inside the loop.
BENCHMARK(BM_PrincipalPhenotype3Traits)->Unit(benchmark::kMillisecond)->Iterations(1);
