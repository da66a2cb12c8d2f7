// The critical-value stage of a simulated likelihood-ratio test on a scripted optimiser: a
// replicate whose fit failed (the library's log-likelihood -1e18) stays out of every sum and
// mean and is counted apart, an observed iteration whose fit failed runs no replicates, and
// the run panel counts the stage's replicates while it works.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/missing.h"
#include "serial/lhratio.h"
#include "serialrun_fixture.h"
#include "simul/iterationreport.h"

namespace {

using namespace orv;
using namespace serial_test;

constexpr double kFailed = -1e18;

class SimulatedCriticalValueStage : public SerialFixture {
protected:
    // A simulated test of Free against Limited, of class 2 (the models record no
    // transmission estimates), whose observed statistic is 10.
    CSimulLHRatio& AddTest() {
        free = &AddSegregationModel(doc, "Free");
        limited = &AddSegregationModel(doc, "Limited");
        auto test = std::make_unique<CSimulLHRatio>();
        test->id = doc.nextTestId++;
        test->name = "Free/Limited(S)";
        test->freeModelId = free->modelId;
        test->limitedModelId = limited->modelId;
        test->df = 2;
        test->lrObserved = 10.0;
        doc.simulatedTest = test.get();
        doc.simulatedTestLoaded = 1;
        doc.lhRatioTests.push_back(std::move(test));
        return *doc.simulatedTest;
    }
    CComputeModel* free = nullptr;
    CComputeModel* limited = nullptr;
};

TEST_F(SimulatedCriticalValueStage, FailedReplicateFitsAreCountedApartNotAveraged) {
    CSimulLHRatio& t = AddTest();
    ScriptedRun run(doc, host);
    // The free model's fits in order: the observed iteration's, then one a replicate. Every
    // third replicate's fit fails; the others give LR 2, which class 2 halves to 1.
    int freeFits = 0;
    run.optimiser = [&](COptim& o) {
        if (run.staging.settings.name == "Free") {
            const int replicate = freeFits++;
            o.m_lnL = replicate > 0 && replicate % 3 == 0 ? kFailed : -99.0;
        } else {
            o.m_lnL = -100.0;
        }
        return 0;
    };
    g_nLastAutosave = host.clock.load();
    EXPECT_EQ(RunHere(run, 1), 0);

    // Eleven good replicates settle the run (constant statistic: relative error 0); five
    // failed among the sixteen run (replicates 3, 6, 9, 12 and 15).
    EXPECT_EQ(freeFits, 1 + 16);
    EXPECT_EQ(t.nFailed, 5);
    EXPECT_EQ(t.doneByDf[1], 1);
    EXPECT_DOUBLE_EQ(t.avgNAll[1], 11.0);  // failed fits are no replicates of the run
    EXPECT_DOUBLE_EQ(t.avgNDf[1], 11.0);
    // Both means are those of the good replicates: a failed fit's -1e18 would make the
    // all-runs mean about -1.5e17.
    EXPECT_DOUBLE_EQ(t.avgMean[1][0], 1.0);
    EXPECT_DOUBLE_EQ(t.avgMean[1][1], 1.0);
    EXPECT_EQ(t.exceed05[1][0], 1);  // 10 / 1 > 5.99
    EXPECT_EQ(t.exceed01[1][1], 1);  // 10 / 1 > 9.21

    // The statistics report says how many fits failed.
    const std::string report = BuildIterationReport(doc, 0.05f);
    EXPECT_NE(report.find("Error Level\t"), std::string::npos);
    EXPECT_NE(report.find("\r\nFailed fits\t5\r\n"), std::string::npos) << report;

    // The panel counted the replicates while the stage ran (shown before each, from 1 on),
    // and dropped the count when the stage ended.
    int highest = -1;
    for (const SerialCounters& c : host.counters) highest = std::max(highest, c.stageReplicates);
    EXPECT_EQ(highest, 15);
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().stageReplicates, -1);
}

TEST_F(SimulatedCriticalValueStage, AStageWhoseFitsAllFailEndsAtItsCap) {
    CSimulLHRatio& t = AddTest();
    ScriptedRun run(doc, host);
    run.stageReplicateLimit = 20;
    int freeFits = 0;
    run.optimiser = [&](COptim& o) {
        o.m_lnL = run.staging.settings.name == "Free" && freeFits++ > 0 ? kFailed : -100.0;
        return 0;
    };
    g_nLastAutosave = host.clock.load();
    EXPECT_EQ(RunHere(run, 1), 0);
    EXPECT_EQ(t.nFailed, 20);
    EXPECT_EQ(t.nRuns, 1);
    EXPECT_EQ(t.doneByDf[1], 0);
    EXPECT_EQ(host.messages.back(), kMsgSimulationFinished);
}

TEST_F(SimulatedCriticalValueStage, FailedObservedFitRunsNoReplicates) {
    // In statistics-only mode each observed iteration sets the test's statistic. Its
    // limited fit failing would make LR +2e18, far above any critical value.
    CSimulLHRatio& t = AddTest();
    doc.statisticsOnly = 1;
    ScriptedRun run(doc, host);
    run.optimiser = [&](COptim& o) {
        o.m_lnL = run.staging.settings.name == "Limited" ? kFailed : -99.0;
        return 0;
    };
    g_nLastAutosave = host.clock.load();
    EXPECT_EQ(RunHere(run, 1), 0);
    EXPECT_EQ(run.optimiserCalls, 2);  // the observed iteration's two fits, nothing more
    EXPECT_EQ(t.lrObserved, 0.0);
    EXPECT_EQ(t.nRuns, 1);
    EXPECT_EQ(t.doneByDf[1], 0);
    EXPECT_EQ(doc.seance.nIterations, 1);
}

TEST(SimulatedCriticalValueStageStatistic, FailedFitsGiveNoStatistic) {
    // The plain test's statistic reads the same rule, so a failed free or limited fit is
    // never counted as a rejection.
    CIteration it;
    auto add = [&it](int32_t id, double lnL) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->lnL = lnL;
        it.results.push_back(std::move(r));
    };
    add(1, -99.0);
    add(2, kFailed);
    add(3, -101.0);
    it.nResults = 3;
    CLHRatio t;
    struct Case {
        int32_t free, limited;
        bool missing;
        double lr;
    } cases[] = {{1, 3, false, 4.0}, {1, 2, true, 0}, {2, 3, true, 0}, {3, 1, false, -4.0}};
    for (const Case& c : cases) {
        t.freeModelId = c.free;
        t.limitedModelId = c.limited;
        const double lr = t.Statistic(it);
        if (c.missing) EXPECT_TRUE(IsMissing(lr)) << c.free << "/" << c.limited;
        else EXPECT_DOUBLE_EQ(lr, c.lr);
    }
    EXPECT_TRUE(CLHRatio::FailedLnL(-1e17));
    EXPECT_FALSE(CLHRatio::FailedLnL(-9.9e16));
    EXPECT_TRUE(CLHRatio::FailedLnL(99999999.0));
}

}  // namespace
