// Univariate variance-component fit on a fixed-seed simulated sample: the
// export reaches the maximum that a quasi-Newton fit of the kit's Cholesky
// density finds, its standard errors agree with the numerical Hessian of that
// density, and the estimates recover the simulated components.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"
#include "kit/varcomp_harness.h"

namespace {

constexpr float kMiss = kit::kMissing;

// Simulated variances: additive, spouse, household, sibling, residual, twin,
// dominance.
constexpr double kTruth[7] = {1.0, 0.0, 0.3, 0.25, 1.0, 0.3, 0.0};
constexpr double kMean = 10.0;

std::array<std::vector<double>, 7> Univariate(const double (&v)[7]) {
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) G[k] = {v[k]};
    return G;
}

// Estimated slots: mean, additive, household, sibling, residual, twin.
constexpr int kSlots[6] = {0, 3, 5, 6, 7, 8};

TEST(LibVcFit, ReachesTheCholeskyMaximumAndRecoversTheComponents) {
    std::vector<std::vector<float>> values;
    kit::VcSample sample = kit::SimulateVcSample(400, 30, 2024, Univariate(kTruth), 1, kMean, &values);
    kit::VcRun r(sample, kit::VcSettings{});
    const int N = r.N();
    ASSERT_EQ(static_cast<int>(values[0].size()), N);
    for (int i = 0; i < N; ++i) r.SetTrait(i, values[0][i]);
    const double start[6] = {9.5, 0.7, 0.2, 0.2, 1.3, 0.2};
    for (int k = 0; k < 6; ++k) {
        r.run.values[kSlots[k]] = start[k];
        r.run.flags[kSlots[k]] = 1;
        r.run.lower[kSlots[k]] = kSlots[k] == 0 ? -100.0 : 0.0;
    }
    r.run.values[55] = -3.0;  // sharing proportions are written over this
    std::vector<float> residual(N, -7.0f);
    r.Register();
    const int code = VarianceComponent(37, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                       r.Lists(), r.twins.data(), residual.data());
    ASSERT_EQ(code, 0);
    std::vector<double> fitted(6);
    for (int k = 0; k < 6; ++k) fitted[k] = r.run.values[kSlots[k]];

    // The same density, maximised independently.
    const std::vector<float> traits = r.Traits();
    const auto w = kit::SharingProportions(r.vc, traits, true, true);
    const kit::VcOracle oracle(r.vc);
    auto f = [&](const std::vector<double>& x) {
        kit::VcModel m;
        m.c[0] = x[1], m.c[2] = x[2], m.c[3] = x[3], m.c[4] = x[4], m.c[5] = x[5];
        for (int k = 0; k < 7; ++k) m.w[k] = w[k];
        const auto L = oracle.LogLikelihood(m, traits, [&](int) { return x[0]; });
        return L ? *L : -1e18;
    };
    const std::vector<double> best =
        kit::QuasiNewtonMaximize(f, std::vector<double>(std::begin(start), std::end(start)));
    EXPECT_NEAR(r.run.lnL, f(best), 1e-5);
    EXPECT_NEAR(r.run.lnL, f(fitted), 1e-9 * std::fabs(r.run.lnL));

    // Residual output and sharing proportions.
    for (int i = 0; i < N; ++i) {
        if (traits[i] >= kMiss) {
            EXPECT_EQ(residual[i], kMiss);
        } else {
            EXPECT_FLOAT_EQ(residual[i], static_cast<float>(traits[i] - fitted[0]));
        }
    }
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(r.run.values[50 + k], w[k], 1e-15);

    // Standard errors at the estimate, against the Hessian of the density.
    for (int k = 0; k < 6; ++k) r.run.flags[kSlots[k]] = 1;
    r.Register(true);
    const int errCode = VarianceCompErr(37, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                        r.Lists(), r.twins.data());
    ASSERT_EQ(errCode, 0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.run.flags[kSlots[k]], 1);
    const std::vector<double> hessianSe = kit::HessianStandardErrors(f, best);
    const double truth[6] = {kMean, kTruth[0], kTruth[2] * w[2], kTruth[3] * w[3], kTruth[4], kTruth[5] * w[5]};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(kSlots[k]);
        const double se = r.run.se[kSlots[k]];
        ASSERT_GT(hessianSe[k], 0.0);
        EXPECT_NEAR(se, hessianSe[k], 0.1 * hessianSe[k]);
        EXPECT_LT(std::fabs(r.run.values[kSlots[k]] - truth[k]), 3 * se);
    }
}

// Without an output array, or when the fit does not end with 0, neither
// residuals nor sharing proportions are written.
TEST(LibVcFit, OutputOnlyAfterFinishedRunWithArray) {
    kit::VcSample s;
    s.Add(kit::NuclearOf(3), {0, 0, 1, 1, 0});
    s.Add(kit::NuclearOf(2));
    for (int stop : {0, 1}) {
        SCOPED_TRACE(stop);
        kit::VcRun r(s, kit::VcSettings{});
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, 1.0f + 0.37f * i * (i % 3));
        r.run.values[3] = r.run.values[7] = 1.0;
        r.run.flags[3] = r.run.flags[7] = r.run.flags[0] = 1;
        for (int k = 50; k < 57; ++k) r.run.values[k] = -5.0;
        std::vector<float> out(r.N(), -7.0f);
        kit::ProgressRecorder rec;
        if (stop) rec.stopAtReport = 1;
        r.Register();
        const int code = VarianceComponent(37, 400, 1, kit::ProgressRecorder::Callback, &rec, &r.run.status,
                                           &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(),
                                           stop ? out.data() : nullptr);
        EXPECT_EQ(code, stop ? 1 : 0);
        for (int k = 50; k < 57; ++k) EXPECT_EQ(r.run.values[k], -5.0);
        for (float v : out) EXPECT_EQ(v, -7.0f);
    }
}

}  // namespace
