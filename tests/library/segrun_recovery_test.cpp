// A segregation analysis end to end on a simulated sample: the fit finds at
// least the likelihood of the true model, and the true values lie within three
// standard errors of the estimates.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/library/segrun_harness.h"
#include "tests/library/segrun_oracle.h"

namespace {

using segrun::SegRun;

TEST(LibSegrRun, RecoversASimulatedMajorGene) {
    const segsim::MajorGeneModel truth = segsim::MajorGeneModel::Of(0.35, 1.0, 2.5, 4.0, 0.6);
    SegRun r(segsim::SimulateNuclearFamilies(200, truth, 20261212));

    const int slots[5] = {segrun::kP, segrun::kMean1, segrun::kMean2, segrun::kMean3, segrun::kVar1};
    const double trueValue[5] = {truth.p, truth.mean[0], truth.mean[1], truth.mean[2], truth.var[0]};

    auto logLik = [&](const double* v) {
        const auto m = segrunref::Model::HardyWeinberg(v[segrun::kP], v[segrun::kMean1], v[segrun::kMean2],
                                                       v[segrun::kMean3], v[segrun::kVar1]);
        double s = 0;
        for (const auto& p : r.peds) s += segrunref::LogLik(p, m);
        return s;
    };
    double truePoint[30] = {};
    for (int i = 0; i < 5; ++i) truePoint[slots[i]] = trueValue[i];

    r.SetModel(0.5, 0.5, 2.0, 3.5, 1.0);
    r.Estimate({segrun::kP, segrun::kMean1, segrun::kMean2, segrun::kMean3, segrun::kVar1});
    ASSERT_EQ(r.Tamsel(), 0);
    const double atEstimate = logLik(r.values);
    EXPECT_NEAR(r.lnL, atEstimate, 1e-4);
    EXPECT_GE(atEstimate, logLik(truePoint));

    r.Estimate({segrun::kP, segrun::kMean1, segrun::kMean2, segrun::kMean3, segrun::kVar1});
    const int code = r.TamselErr();
    ASSERT_EQ(code, 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(slots[i]);
        const double se = r.se[slots[i]];
        ASSERT_GT(se, 0.0);
        EXPECT_LT(se, 1.0);
        EXPECT_LE(std::abs(r.values[slots[i]] - trueValue[i]), 3.0 * se);
    }
    // Slots not estimated have no error and no correlation.
    EXPECT_EQ(r.se[segrun::kAssort], -1.0);
    EXPECT_EQ(r.corr[1], -9999.0);  // (1, 0): slot 1 is not estimated
}

}  // namespace
