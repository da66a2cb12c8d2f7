// Likelihood-ratio tests: the statistic and its P-value, the boundary classes, the
// stopping rules and averages of the simulated critical values worked by hand, the stored
// layouts and the checks of the "Add LH Ratio Test" dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "serial_fixture.h"
#include "stats/distributions.h"

namespace {

using namespace orv;
using namespace orv::serialtest;

TEST(LHRatio, StatisticIsMissingWhenARunFailed) {
    SerialDoc doc;
    CLHRatio t;
    t.freeModelId = 1;
    t.limitedModelId = 2;
    t.df = 1;
    CIteration& ok = doc.AddIteration({{1, -100.0, {}}, {2, -102.5, {}}});
    CIteration& failed = doc.AddIteration({{1, -100.0, {}}, {2, kMissingDouble, {}}});
    CIteration& freeFailed = doc.AddIteration({{1, kMissingDouble, {}}, {2, -102.5, {}}});
    CIteration& absent = doc.AddIteration({{1, -100.0, {}}});
    // 2 × (-100 - (-102.5)) = 5.
    EXPECT_DOUBLE_EQ(t.Statistic(ok), 5.0);
    // A failed run would otherwise make LR about 2e8 and P about 0: a "significant" test.
    EXPECT_EQ(t.Statistic(failed), kMissingDouble);
    // A missing likelihood in either model, or no run of the limited model, gives the missing
    // marker.
    EXPECT_EQ(t.Statistic(freeFailed), kMissingDouble);
    EXPECT_EQ(t.Statistic(absent), kMissingDouble);
    EXPECT_EQ(t.PValue(kMissingDouble), kMissingDouble);
    // A statistic of 0 or below has P-value 1.
    EXPECT_EQ(t.PValue(0.0), 1.0);
    EXPECT_EQ(t.PValue(-3.0), 1.0);
    // 3.841459 is the chi-square 5% point for 1 degree of freedom.
    EXPECT_NEAR(t.PValue(3.841459), 0.05, 1e-3);
    // Statistic 5.0 passes through the float chi-square function with df = 1.
    EXPECT_EQ(t.PValue(5.0), ChiSquarePValue(1, 5.0f));
}

TEST(LHRatio, BoundaryClasses) {
    const struct {
        double t1, t3;
        int32_t observed, replicate;
    } cases[] = {
        {1.0, 0.0, 1, 1},          {0.8, 0.1, 3, 3},       {0.9999999999, 0.0, 1, 1},
        {0.5, 0.5, 3, 3},          {1.0, 0.5, 2, 2},       {0.5, 0.0, 2, 2},
        // At the bounds themselves the two rules differ.
        {0.999999999, 0.5, 3, 2},  {0.999999999, 0.0, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSimulLHRatio::ObservedDf(c.t1, c.t3), c.observed) << c.t1 << " " << c.t3;
        EXPECT_EQ(CSimulLHRatio::ReplicateDf(c.t1, c.t3), c.replicate) << c.t1 << " " << c.t3;
    }
}

TEST(LHRatio, EleventhMatchingReplicateCanStop) {
    CSimulLHRatio t;
    t.df = 2;
    t.relError = 0.99;  // any run with a spread meets it as soon as it may
    t.lrObserved = 1.0;
    const double xs[] = {1.0, 2.0, 3.0};
    // Replicates of another class count in nAll only.
    for (int i = 0; i < 5; ++i) {
        // effDf 1 differs from df 2, so these replicates count in nAll and runMean[1] only.
        t.effDf = 1;
        t.lrSimulated = 9.0;
        t.AddValue();
    }
    for (int i = 0; i < 10; ++i) {
        t.effDf = 2;
        t.lrSimulated = xs[i % 3];
        t.AddValue();
        // Ten matching replicates never stop a run, whatever their spread.
        EXPECT_EQ(t.done, 0) << i;
    }
    EXPECT_EQ(t.nDf, 10);
    EXPECT_EQ(t.nAll, 15);
    t.lrSimulated = 2.0;
    t.AddValue();
    EXPECT_EQ(t.done, 1);
    // Running means against direct sums.
    const double sum0 = 3 * (1 + 2 + 3) + 1 + 2;  // 1,2,3,1,2,3,1,2,3,1 then 2
    EXPECT_NEAR(t.runMean[0], sum0 / 11, 1e-12);
    // runMean[1] averages every replicate: the eleven matching ones plus five of 9, a sum of 45.
    EXPECT_NEAR(t.runMean[1], (sum0 + 45) / 16, 1e-12);
}

TEST(LHRatio, RunMeanOfOneNeverStopsByTheOnePercentRule) {
    for (double x : {1.0, 2.0}) {
        CSimulLHRatio t;
        t.df = 1;
        t.relError = 0.0;  // the relative error rule never holds
        t.lrObserved = 1e6;
        t.effDf = 1;
        t.lrSimulated = x;
        // With every replicate equal to x the running mean is exactly x.
        for (int i = 0; i < 30; ++i) t.AddValue();
        EXPECT_EQ(t.runMean[0], x);
        // Thirty replicates of 2 end the run; thirty of 1 do not.
        EXPECT_EQ(t.done, x > 1.0 ? 1 : 0) << x;
    }
}

TEST(LHRatio, RecordEstimateAgainstHandSums) {
    CSimulLHRatio t;
    t.df = 1;
    // A run without replicates counts only as a run.
    t.RecordEstimate();
    EXPECT_EQ(t.nRuns, 1);
    EXPECT_EQ(t.runsByDf[0], 1);
    EXPECT_EQ(t.doneByDf[0], 0);
    EXPECT_EQ(t.avgMean[0][0], 0.0);
    EXPECT_EQ(t.exceed05[0][0], 0);

    auto run = [&](double m0, double m1, double q0, double q1, int32_t all, int32_t df, double observed) {
        t.ResetRun();
        t.runMean[0] = m0;
        t.runMean[1] = m1;
        t.runMeanSq[0] = q0;
        t.runMeanSq[1] = q1;
        t.nAll = all;
        t.nDf = df;
        // done = 1 is what lets the run enter the averages.
        t.done = 1;
        t.lrObserved = observed;
        t.RecordEstimate();
    };
    // Scaled values are lrObserved / runMean: 10/2 = 5 and 10/3 = 3.33.
    run(2, 3, 5, 10, 20, 12, 10);  // scaled 5 and 3.33
    run(4, 1, 20, 2, 30, 14, 30);  // scaled 7.5 and 30
    EXPECT_EQ(t.nRuns, 3);
    EXPECT_EQ(t.runsByDf[0], 3);
    EXPECT_EQ(t.doneByDf[0], 2);
    // Averages divide by the two finished runs, not by nRuns = 3: (2 + 4) / 2 = 3.
    EXPECT_DOUBLE_EQ(t.avgMean[0][0], 3.0);
    EXPECT_DOUBLE_EQ(t.avgMean[0][1], 2.0);
    // A run's variance is runMeanSq - runMean²: 5 - 4 = 1 and 20 - 16 = 4.
    EXPECT_DOUBLE_EQ(t.avgVar[0][0], (1.0 + 4.0) / 2);
    EXPECT_DOUBLE_EQ(t.avgVar[0][1], 1.0);
    EXPECT_DOUBLE_EQ(t.avgMeanSq[0][0], (4.0 + 16.0) / 2);
    EXPECT_DOUBLE_EQ(t.avgMeanSq[0][1], (9.0 + 1.0) / 2);
    EXPECT_DOUBLE_EQ(t.avgNAll[0], 25.0);
    EXPECT_DOUBLE_EQ(t.avgNDf[0], 13.0);
    // (20² + 30²) / 2 = 650, and for nDf (12² + 14²) / 2 = 170.
    EXPECT_DOUBLE_EQ(t.avgNAllSq[0], 650.0);
    EXPECT_DOUBLE_EQ(t.avgNDfSq[0], 170.0);
    // In column 0, scaled 5 and 7.5 both count toward exceed05 and only 7.5 toward exceed01. In
    // column 1, 3.33 counts in neither and 30 in both.
    EXPECT_EQ(t.exceed05[0][0], 2);
    EXPECT_EQ(t.exceed01[0][0], 1);
    EXPECT_EQ(t.exceed05[0][1], 1);
    EXPECT_EQ(t.exceed01[0][1], 1);
    // Other classes untouched.
    EXPECT_EQ(t.runsByDf[1] + t.runsByDf[2] + t.doneByDf[1] + t.doneByDf[2], 0);
}

TEST(LHRatio, RelativeError) {
    CSimulLHRatio t;
    t.df = 1;
    t.effDf = 1;
    t.relError = 0.0;
    // The relative error is -1.0 until two replicates exist.
    EXPECT_EQ(t.RelativeError(), -1.0);
    t.lrSimulated = 1.0;
    t.AddValue();
    EXPECT_EQ(t.RelativeError(), -1.0);
    t.lrSimulated = 3.0;
    t.AddValue();
    // Mean 2, mean square 5: sqrt((5 - 4) / 2) / 2.
    EXPECT_NEAR(t.RelativeError(), std::sqrt(0.5) / 2, 1e-12);
}

TEST(LHRatio, StoredLayouts) {
    RegisterSerialClasses();
    CLHRatio plain;
    plain.id = 1000;
    plain.name = "A/B";
    plain.freeModelId = 1;
    plain.limitedModelId = 2;
    plain.df = 2;
    plain.kind = 9;
    Bytes b;
    // Id, name, then free model, limited model, df and kind.
    b.i32(1000).str("A/B").ints({1, 2, 2, 9});
    EXPECT_EQ(Stored(plain), b.b);

    CSimulLHRatio sim;
    sim.id = 1001;
    sim.name = "A/B(S)";
    sim.freeModelId = 1;
    sim.limitedModelId = 2;
    sim.lrObserved = 7.5;
    sim.nAll = 3;
    sim.nDf = 2;
    sim.nRuns = 4;
    sim.nullCorrel[1] = 0.2;
    sim.nullAlleleFreq = 0.3;
    sim.runMean[1] = 1.25;
    sim.exceed05[2][1] = 6;
    sim.avgVar[1][0] = 0.5;
    sim.runsByDf[2] = 8;
    sim.nullEffect[2] = -1.0;
    Bytes s;
    // Fields this test never assigns are stored at their defaults, so the 0.05 and the zeros are
    // part of the layout.
    s.i32(1001).str("A/B(S)").ints({1, 2, 1, 0});
    s.f64(7.5).f64(0.05).ints({3, 2, 4, 0}).f64(0.0);
    s.f64(0).f64(0.2).f64(0).f64(0).f64(0.3);
    s.f64(0).f64(0).f64(1.25).f64(0);
    // One block per class d: for each column, two counts and three doubles, then two class counts
    // and five doubles. The nonzero entries fall where d and i select the fields set above.
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 2; ++i)
            s.i32(d == 2 && i == 1 ? 6 : 0).i32(0).f64(0).f64(d == 1 && i == 0 ? 0.5 : 0).f64(0);
        s.i32(d == 2 ? 8 : 0).i32(0).f64(0).f64(0).f64(0).f64(0).f64(d == 2 ? -1.0 : 0);
    }
    EXPECT_EQ(Stored(sim), s.b);

    CSimulLHRatio back;
    CArchive ar(s.b.data(), s.b.size());
    // Nothing is recorded before loading.
    EXPECT_EQ(ar.GetLoadedSimulatedTest(), nullptr);
    back.Serialize(ar);
    // Loading consumes every stored byte.
    EXPECT_EQ(ar.Remaining(), 0u);
    // Loading tells the archive, not a process-wide word.
    EXPECT_EQ(ar.GetLoadedSimulatedTest(), &back);
    // A loaded object stores back the same bytes.
    EXPECT_EQ(Stored(back), s.b);
}

TEST(LHRatio, DialogLists) {
    const std::vector<LHModelChoice> models = {
        {"Seg1", 1, 0}, {"Tdt", 2, 3}, {"Seg2", 3, 0}, {"Vc1", 4, 9}, {"Tdt2", 5, 3}, {"Seg3", 6, 0}};
    auto names = [](const std::vector<LHModelChoice>& list) {
        std::vector<std::string> n;
        for (const auto& m : list) n.push_back(m.name);
        return n;
    };
    // Free choices leave out the two models whose third field is 3.
    EXPECT_EQ(names(LHFreeModelChoices(models)), (std::vector<std::string>{"Seg1", "Seg2", "Vc1", "Seg3"}));
    // For free model 3 only the other models sharing its third field 0 remain. Free model 4 (field
    // 9) and the unknown id 99 give none.
    EXPECT_EQ(names(LHLimitedModelChoices(models, 3)), (std::vector<std::string>{"Seg1", "Seg3"}));
    EXPECT_TRUE(LHLimitedModelChoices(models, 4).empty());
    EXPECT_TRUE(LHLimitedModelChoices(models, 99).empty());
}

TEST(LHRatio, DialogRefusalsInOrder) {
    const struct {
        int32_t free, limited, simulate;
        double relError;
        int32_t df;
        std::string message;
    } cases[] = {
        {-1, -1, 1, 2.0, 0, kMsgNoFreeModel},  {1, -1, 1, 2.0, 0, kMsgNoLimitedModel},
        {1, 2, 1, 1.0, 0, kMsgBadErrorLevel},  {1, 2, 1, 0.0, 1, kMsgBadErrorLevel},
        {1, 2, 0, 2.0, 0, kMsgBadDegrees},     {1, 2, 0, 2.0, -1, kMsgBadDegrees},
        {1, 2, 1, 0.05, 0, ""},                {1, 2, 0, 2.0, 1, ""},
    };
    // The first failing check wins: free model, then limited model. Next comes the error level
    // when simulating (1.0 and 0.0 refused, 0.05 accepted) or the degrees of freedom otherwise (0
    // and -1 refused, 1 accepted). An empty string means accepted.
    for (const auto& c : cases)
        EXPECT_EQ(CheckLHRatioSettings(c.free, c.limited, c.simulate, c.relError, c.df), c.message) << c.message;
    // The texts the user sees are pinned here as well.
    EXPECT_EQ(std::string(kMsgNoFreeModel), "Free Model is not selected !");
    EXPECT_EQ(std::string(kMsgNoLimitedModel), "Limited Model is not selected !");
    EXPECT_EQ(std::string(kMsgBadErrorLevel), "Error level is not valid !");
    EXPECT_EQ(std::string(kMsgBadDegrees), "Degrees of Freedom number is not valid !");
}

}  // namespace
