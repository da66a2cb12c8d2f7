// A segregation analysis end to end on a simulated sample: the fit finds at
// least the likelihood of the true model, and the true values lie within three
// standard errors of the estimates.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/run.h"
#include "kit/simulate.h"
#include "kit/oracle.h"

namespace {


TEST(LibSegrRun, RecoversASimulatedMajorGene) {
    const kit::MajorGeneModel truth = kit::MajorGeneModel::Of(0.35, 1.0, 2.5, 4.0, 0.6);
    kit::Run r(kit::SimulateNuclearFamilies(200, truth, 20261212));

    const int slots[5] = {vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1};
    const double trueValue[5] = {truth.p, truth.mean[0], truth.mean[1], truth.mean[2], truth.var[0]};

    auto logLik = [&](const double* v) {
        const auto m = kit::Model::HardyWeinberg(v[vesku::kSlotP], v[vesku::kSlotMean1], v[vesku::kSlotMean2],
                                                       v[vesku::kSlotMean3], v[vesku::kSlotVar1]);
        double s = 0;
        for (const auto& p : r.peds) s += kit::LogLikelihood(p, m);
        return s;
    };
    double truePoint[30] = {};
    for (int i = 0; i < 5; ++i) truePoint[slots[i]] = trueValue[i];

    r.SetModel(0.5, 0.5, 2.0, 3.5, 1.0);
    r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1});
    ASSERT_EQ(r.Tamsel(), 0);
    const double atEstimate = logLik(r.values);
    EXPECT_NEAR(r.lnL, atEstimate, 1e-4);
    EXPECT_GE(atEstimate, logLik(truePoint));

    r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1});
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
    EXPECT_EQ(r.se[vesku::kSlotAssort], -1.0);
    EXPECT_EQ(r.corr[1], -9999.0);  // (1, 0): slot 1 is not estimated
}

}  // namespace
