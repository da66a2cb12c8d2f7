// Approximation fits on 2,000 points: the Linear-Constant-Linear curve (two break points
// by the pair search: every trial of the upper break point searches the lower one again)
// and the stochastic curve (three nested parameter searches); and one trial fit of each,
// the unit the searches repeat. Counters: time per point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphs/graphfit.h"
#include "stats/curvefit.h"
#include "stats/linalg.h"

namespace {

constexpr int kPoints = 2000;

// Points on [0, 20] with a small deterministic scatter (an LCG), y = f(x) + noise.
template <class F>
orv::CGraphFit Points(F f) {
    std::vector<double> xs(kPoints), ys(kPoints);
    std::vector<int> codes(kPoints, 1);
    uint32_t state = 20261212u;
    auto uniform = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int i = 0; i < kPoints; ++i) {
        xs[i] = 20.0 * uniform();
        ys[i] = f(xs[i]) + 0.2 * (uniform() - 0.5);
    }
    orv::CGraphFit fit;
    fit.dataWidth = 800;
    fit.SetPoints(kPoints, xs.data(), ys.data(), codes.data(), nullptr);
    fit.unitsPerPixel = (fit.xMax - fit.xMin) / fit.dataWidth;
    return fit;
}

double LinearConstantLinear(double x) { return x <= 6 ? 1 + 0.5 * x : x <= 13 ? 4.0 : 4 - 0.75 * (x - 13); }
double Stochastic(double x) {
    const double t0 = 4, tm = 9, slope = 0.5, r = 1 / (tm - t0);
    return x <= t0 ? 0.0 : slope * (x - tm) + std::pow(1 - r, x - t0) * slope / r;
}

void SetPerPoint(benchmark::State& state) {
    state.counters["per_point"] =
        benchmark::Counter(kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FitLinearConstantLinear(benchmark::State& state) {
    const orv::CGraphFit base = Points(LinearConstantLinear);
    for (auto _ : state) {
        orv::CGraphFit fit = base;
        if (!fit.Approximate(6)) state.SkipWithError("fit failed");
        benchmark::DoNotOptimize(fit.coef[1]);
    }
    SetPerPoint(state);
}
BENCHMARK(BM_FitLinearConstantLinear)->Unit(benchmark::kMillisecond);

void BM_FitStochastic(benchmark::State& state) {
    const orv::CGraphFit base = Points(Stochastic);
    for (auto _ : state) {
        orv::CGraphFit fit = base;
        if (!fit.Approximate(8) || fit.type != 8) state.SkipWithError("fit failed");
        benchmark::DoNotOptimize(fit.coef[1]);
    }
    SetPerPoint(state);
}
BENCHMARK(BM_FitStochastic)->Unit(benchmark::kMillisecond);

// One trial of the Linear-Constant-Linear search: normal equations, solve, residual sum.
void BM_TrialIntervalFit(benchmark::State& state) {
    const orv::CGraphFit fit = Points(LinearConstantLinear);
    double breaks[11] = {fit.xMin, 6, 13, fit.xMax, fit.xMax, fit.xMax, fit.xMax, fit.xMax, fit.xMax, fit.xMax, fit.xMax};
    int powers[10] = {1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    double a[10] = {}, b[4] = {}, c[4] = {};
    for (auto _ : state) {
        orv::BuildIntervalNormalEquations(3, a, b, 3, kPoints, fit.xs.data(), fit.ys.data(), fit.codes.data(), breaks,
                                          powers, 0);
        orv::SolveLinearSystem(3, a, b, c);
        benchmark::DoNotOptimize(orv::IntervalResidualSum(c, 3, kPoints, fit.xs.data(), fit.ys.data(),
                                                          fit.codes.data(), breaks, powers, 0, nullptr));
    }
    SetPerPoint(state);
}
BENCHMARK(BM_TrialIntervalFit)->Unit(benchmark::kMicrosecond);

// One trial of the stochastic searches: the residual sum of one parameter set.
void BM_TrialStochastic(benchmark::State& state) {
    const orv::CGraphFit fit = Points(Stochastic);
    const double p[3] = {4, 9, 0.5};
    for (auto _ : state)
        benchmark::DoNotOptimize(orv::StochasticResidualSum(p, kPoints, fit.xs.data(), fit.ys.data(),
                                                            fit.codes.data(), fit.breaks, 0, nullptr));
    SetPerPoint(state);
}
BENCHMARK(BM_TrialStochastic)->Unit(benchmark::kMicrosecond);

}  // namespace
