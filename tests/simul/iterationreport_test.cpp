// View/Statistics without a screen: the whole report of a study with a free and a limited
// model, three transmission-test models, a plain, a reversed and a simulated likelihood-
// ratio test, statistics of every mode and two value distributions, at 0.05 and again at
// 0.01; the statistics-only report from the counters; the critical values of a weighted
// distribution. Every expected text and number below was worked out by hand from the
// fixture's values.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "serial/jointdistrib.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "serial/serialclasses.h"
#include "serial/statvalue.h"
#include "simul/iterationreport.h"
#include "simul/simuldoc.h"

namespace {

using namespace orv;

CComputeModel& AddModel(CSimulDoc& doc, const char* name, int32_t id, int32_t kind, int32_t initSource,
                        std::vector<int32_t> map) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = kind;
    m->initSource = initSource;
    m->nMap = static_cast<int32_t>(map.size());
    for (size_t i = 0; i < map.size(); ++i) m->paramMap[i] = map[i];
    doc.computeModels.push_back(std::move(m));
    return *doc.computeModels.back();
}

std::unique_ptr<CResult> Result(int32_t id, double lnL, std::vector<double> values) {
    auto r = std::make_unique<CResult>();
    r->modelId = id;
    r->lnL = lnL;
    r->SetValues(values);
    return r;
}

template <class S>
S& AddStat(CSimulDoc& doc, const char* name, const char* filter, const char* v1, const char* v2) {
    auto s = std::make_unique<S>();
    s->name = name;
    s->id = doc.nextTestId++;
    if (*filter) s->SetFilter(std::make_unique<CMathForm>(filter));
    if (*v1) s->SetValueFormula(std::make_unique<CMathForm>(v1), 0);
    if (*v2) s->SetValueFormula(std::make_unique<CMathForm>(v2), 1);
    doc.statValues.push_back(std::move(s));
    return static_cast<S&>(*doc.statValues.back());
}

constexpr double kMiss = kMissingDouble;

// Twelve iterations. Model A (free) and B (limited): LR 10, 5, 1, 0, -2, then 0.5, and in
// the last B failed (A/B: one below its limited model, -2, and one failed fit; B/A, the
// signs turned: -10, -5, -1, -0.5 six times below, 0 not). A's values: x = i + 1 and y = 3 1 4 1 5 9 2 6 5 3 5 8.
// Gap model G: T-test 0.001 at gap j <= i, 2*2-test 0.03 at even gaps, F-test missing but
// 0 at gap 14 and -1 at gap 13 of the first iteration. Models P (map 12, 13, 19) and Q (map
// 13, 12: no F-test) with T = 0.001 0.02 0.3, 2*2 = 0.05 0.051 0 0.01, F = 0.5 0.009 0.011
// -0.5 in the first four iterations, missing after.
struct Study {
    CSimulDoc doc;
    Study() {
        RegisterSerialClasses();
        doc.SetTitle("Study");
        AddModel(doc, "A", 1, 0, 0, {2, 3, 4});
        AddModel(doc, "B", 2, 0, 0, {2});
        AddModel(doc, "G", 3, 3, -1, {});
        AddModel(doc, "P", 4, 3, 1, {12, 13, 19});
        AddModel(doc, "Q", 5, 3, 1, {13, 12});
        const double lr[12] = {10, 5, 1, 0, -2, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0};
        const double y[12] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8};
        const double t[4] = {0.001, 0.02, 0.3, kMiss}, tt[4] = {0.05, 0.051, 0.0, 0.01}, f[4] = {0.5, 0.009, 0.011, -0.5};
        for (int i = 0; i < 12; ++i) {
            auto it = std::make_unique<CIteration>();
            it->AddResult(Result(1, -100.0 + lr[i] / 2, {i + 1.0, y[i], 0.0}));
            it->AddResult(Result(2, i == 11 ? kMiss : -100.0, {0.0}));
            std::vector<double> gap(60, kMiss);
            for (int j = 0; j < 15; ++j) {
                gap[4 * j] = j <= i ? 0.001 : 0.5;
                gap[4 * j + 1] = j % 2 == 0 ? 0.03 : 0.2;
            }
            if (i == 0) {
                gap[4 * 14 + 2] = 0.0;
                gap[4 * 13 + 2] = -1.0;
            }
            it->AddResult(Result(3, 0.0, gap));
            it->AddResult(Result(4, 0.0, {i < 4 ? t[i] : kMiss, i < 4 ? tt[i] : kMiss, i < 4 ? f[i] : kMiss}));
            it->AddResult(Result(5, 0.0, {i < 4 ? tt[i] : kMiss, i < 4 ? t[i] : kMiss}));
            doc.seance.AddIteration(std::move(it));
        }
        auto plain = std::make_unique<CLHRatio>();
        plain->name = "A/B";
        plain->id = doc.nextTestId++;
        plain->freeModelId = 1;
        plain->limitedModelId = 2;
        plain->df = 1;
        plain->kind = 0;
        doc.lhRatioTests.push_back(std::move(plain));
        auto reversed = std::make_unique<CLHRatio>();
        reversed->name = "B/A";
        reversed->id = doc.nextTestId++;
        reversed->freeModelId = 2;
        reversed->limitedModelId = 1;
        reversed->df = 1;
        reversed->kind = 1;
        doc.lhRatioTests.push_back(std::move(reversed));
        auto sim = std::make_unique<CSimulLHRatio>();
        sim->name = "A/B(S)";
        sim->id = doc.nextTestId++;
        sim->freeModelId = 1;
        sim->limitedModelId = 2;
        sim->kind = 2;
        sim->df = 2;
        sim->nAll = 7;
        sim->nDf = 1;  // fewer than two of its class: error level -1
        sim->runMean[0] = 1.5, sim->runMeanSq[0] = 3.25;
        sim->runMean[1] = 2.0, sim->runMeanSq[1] = 5.0;
        sim->runsByDf[0] = 2, sim->runsByDf[2] = 1;
        sim->doneByDf[0] = 1, sim->doneByDf[2] = 1;
        sim->avgNAll[0] = 10, sim->avgNAllSq[0] = 104, sim->avgNDf[0] = 5;
        sim->avgNAll[2] = 4, sim->avgNAllSq[2] = 16, sim->avgNDf[2] = 2;
        sim->avgMean[0][0] = 3, sim->avgMeanSq[0][0] = 10, sim->avgVar[0][0] = 0.5;
        sim->avgMean[0][1] = 2, sim->avgMeanSq[0][1] = 4.25, sim->avgVar[0][1] = 0.25;
        sim->exceed05[0][0] = 1, sim->exceed05[2][0] = 1, sim->exceed05[2][1] = 1;
        sim->exceed01[2][0] = 1;
        doc.lhRatioTests.push_back(std::move(sim));

        AddStat<CStatValue>(doc, "Big", "[A.1]>8", "", "");
        AddStat<CStatValue>(doc, "X", "", "[A.1]", "");
        AddStat<CStatValue>(doc, "YF", "[A.1]<5", "[A.2]", "");
        AddStat<CStatValue>(doc, "XY", "", "[A.1]", "[A.2]");
        AddStat<CStatValue>(doc, "XYF", "[A.1]>6", "[A.1]", "[A.2]");
        AddStat<CValueDistrib>(doc, "D12", "", "[A.1]", "");
        AddStat<CValueDistrib>(doc, "D9", "[A.1]<10", "[A.1]", "");
        // A joint distribution keeps its N (its base's nSeen) and prints nothing.
        auto joint = std::make_unique<CJointDistrib>();
        joint->name = "J";
        joint->nSeen = 7;
        doc.statValues.push_back(std::move(joint));
    }
};

const char* const kGapTitle = "\tGap Val\t50%\t47%\t44%\t41%\t38%\t35%\t32%\t29%\t26%\t23%\t20%\t17%\t14%\t11%\t8%\r\n";

// The parts that do not depend on the level: the simulated test and the statistics.
const std::string kSimulated =
    "LH Ratio\t A/B(S) Marker Segregation\r\nP-value\r\nInternal Simulation\r\n"
    "DF\t2\tIterNumb\t7\tTrueDF\t1\r\nMean\tVar\r\n 1.5 \t 1 \r\n 2 \t 1 \r\n"
    "Error Level\t 0.05 \t -1 \r\n"
    "DF\tNumber\tISimul\tIterN\tRItN\tINVar\tMean\tVar\tMeanV\tLevel\tReject\tFract\r\n"
    "1\t2\t1\t 10 \t 5 \t 4 \t 3 \t 1 \t 0.5 \t0.05\t1\t 0.5 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n"
    " \t \t \t \t \t \t 2 \t 0.25 \t 0.25 \t0.05\t0\t 0 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n"
    "2\t0\t0\t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t0.05\t0\t 0 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n"
    " \t \t \t \t \t \t 0 \t 0 \t 0 \t0.05\t0\t 0 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n"
    "3\t1\t1\t 4 \t 2 \t 0 \t 0 \t 0 \t 0 \t0.05\t1\t 1 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t1\t 1 \r\n"
    " \t \t \t \t \t \t 0 \t 0 \t 0 \t0.05\t1\t 1 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n"
    "All\t3\t2\t \t \t \t \t \t \t0.05\t2\t 0.666667 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t1\t 0.333333 \r\n"
    " \t \t \t \t \t \t \t \t \t0.05\t1\t 0.333333 \r\n"
    " \t \t \t \t \t \t \t \t \t0.01\t0\t 0 \r\n";

const std::string kStatistics =
    "\r\nBig\r\nFilter : [A.1]>8\t\t \r\nCount\tFraction\t\r\n 4 \t 0.3333\r\n"
    "\r\nX\r\n\tValue : [A.1]\t \r\nMean\tVariance\r\n 6.5 \t 13 \r\n"
    "\r\nYF\r\nFilter : [A.1]<5\tValue : [A.2]\t \r\nCount\tFraction\tMean\tVariance\r\n 4 \t 0.3333\t 2.25 \t 2.25 \r\n"
    "\r\nXY\r\n\tValue : [A.1]\t Value : [A.2]\r\nMean V1\tMean V2\tVarian1\tVarian2\tCorrel.\r\n"
    " 6.5 \t 4.3333\t 13 \t 6.4242\t 0.4973\r\n"
    "\r\nXYF\r\nFilter : [A.1]>6\tValue : [A.1]\t Value : [A.2]\r\nCount\tFraction\tMean V1\tMean V2\tVarian1\tVarian2\tCorrel.\r\n"
    "        6 \t      0.5 \t 9.5 \t 4.8333\t 3.5 \t 4.5666\t 0.6253\r\n"
    "\r\nD12\r\n\tValue : [A.1]\t \r\nMean\tVariance\r\n 6.5 \t 13 \r\n"
    "Distribution size 12\r\nPercent\t 0.01 \t 0.025 \t 0.05 \t 0.25 \t 0.5 \t 0.75 \t 0.95 \t 0.975 \t 0.99 \t"
    "\r\nCritV\t 12.38 \t 12.2 \t 11.9 \t 9.5 \t 6.5 \t 3.5 \t 1.1 \t 0.8 \t 0.62 \t\r\n"
    "\r\nD9\r\nFilter : [A.1]<10\tValue : [A.1]\t \r\nCount\tFraction\tMean\tVariance\r\n 9 \t 0.75 \t 5 \t 7.5 \r\n"
    "Distribution size 9\r\n 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7 \t 8 \t 9 \t\r\n";

TEST(IterationReport, WholeTextAtFiveThenOnePercent) {
    MessageBoxRecorder boxes;
    Study s;
    const std::string at05 = BuildIterationReport(s.doc, 0.05f);
    const std::string expected05 =
        std::string("Simulation\t Study\r\nIterations Total\t 12\r\n") +
        "Model\t G\r\nP-value\t 0.050\r\n" + kGapTitle +
        "T-test\tNumber\t12\t11\t10\t9\t8\t7\t6\t5\t4\t3\t2\t1\t0\t0\t0"
        "\r\n\tPercent\t100.00\t91.67\t83.33\t75.00\t66.67\t58.33\t50.00\t41.67\t33.33\t25.00\t16.67\t8.33\t0.00\t0.00\t0.00"
        "\r\n2*2-test\tNumber\t12\t0\t12\t0\t12\t0\t12\t0\t12\t0\t12\t0\t12\t0\t12"
        "\r\n\tPercent\t100.00\t0.00\t100.00\t0.00\t100.00\t0.00\t100.00\t0.00\t100.00\t0.00\t100.00\t0.00\t100.00\t0.00\t100.00"
        "\r\nF-test\tNumber\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1"
        "\r\n\tPercent\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t8.33\r\n"
        "Model\t P\r\nP-value\t 0.050\r\nT-test\t 16.67\t 2\r\n2*2-test\t 25.00\t 3\r\nF-test\t 16.67\t 2\r\n"
        "Model\t Q\r\nP-value\t 0.050\r\nT-test\t 16.67\t 2\r\n2*2-test\t 25.00\t 3\r\nF-test\t 0.00\t 0\r\n"
        "LH Ratio\t A/B Segregation\r\nP-value\t 0.050\r\nSignificant\t 0.17\t 2 \r\n"
        "Free below limited\t 1\r\nFailed fits\t 1\r\n"
        "LH Ratio\t B/A Linkage\r\nP-value\t 0.050\r\nSignificant\t 0.00\t 0 \r\n"
        "Free below limited\t 9\r\nFailed fits\t 1\r\n" +
        kSimulated + kStatistics;
    EXPECT_EQ(at05, expected05);
    EXPECT_TRUE(boxes.Texts().empty());

    // Compute at 0.01: every count is taken again; the statistics are recomputed, not added
    // to what the first report left.
    const std::string at01 = BuildIterationReport(s.doc, 0.01f);
    const std::string expected01 =
        std::string("Simulation\t Study\r\nIterations Total\t 12\r\n") +
        "Model\t G\r\nP-value\t 0.010\r\n" + kGapTitle +
        "T-test\tNumber\t12\t11\t10\t9\t8\t7\t6\t5\t4\t3\t2\t1\t0\t0\t0"
        "\r\n\tPercent\t100.00\t91.67\t83.33\t75.00\t66.67\t58.33\t50.00\t41.67\t33.33\t25.00\t16.67\t8.33\t0.00\t0.00\t0.00"
        "\r\n2*2-test\tNumber\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0"
        "\r\n\tPercent\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00"
        "\r\nF-test\tNumber\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1"
        "\r\n\tPercent\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t8.33\r\n"
        // 0.01 as a double lies above the float level 0.01f: only 0 counts in 2*2.
        "Model\t P\r\nP-value\t 0.010\r\nT-test\t 8.33\t 1\r\n2*2-test\t 8.33\t 1\r\nF-test\t 8.33\t 1\r\n"
        "Model\t Q\r\nP-value\t 0.010\r\nT-test\t 8.33\t 1\r\n2*2-test\t 8.33\t 1\r\nF-test\t 0.00\t 0\r\n"
        "LH Ratio\t A/B Segregation\r\nP-value\t 0.010\r\nSignificant\t 0.08\t 1 \r\n"
        "Free below limited\t 1\r\nFailed fits\t 1\r\n"
        "LH Ratio\t B/A Linkage\r\nP-value\t 0.010\r\nSignificant\t 0.00\t 0 \r\n"
        "Free below limited\t 9\r\nFailed fits\t 1\r\n" +
        kSimulated + kStatistics;
    EXPECT_EQ(at01, expected01);
    const auto& x = *s.doc.statValues[1];
    EXPECT_EQ(x.count, 12);
    EXPECT_EQ(x.nSeen, 12);
    EXPECT_DOUBLE_EQ(x.sum1, 78.0);
    EXPECT_EQ(dynamic_cast<const CValueDistrib&>(*s.doc.statValues[5]).distribution.size(), 12u);
    // The joint distribution's N is its own.
    EXPECT_EQ(s.doc.statValues[7]->nSeen, 7);
}

// A failed model's log-likelihood would make an LR of about 2e8: never significant; neither
// is an LR of 0 or less, whatever the level.
TEST(IterationReport, FailedAndNonPositiveRatiosNeverCount) {
    Study s;
    s.doc.statValues.clear();
    const std::string text = BuildIterationReport(s.doc, 0.99f);
    // A/B: LR 10, 5, 1 and six of 0.5 (p about 0.48); not LR 0, -2 or the failed one.
    EXPECT_NE(text.find("LH Ratio\t A/B Segregation\r\nP-value\t 0.990\r\nSignificant\t 0.75\t 9 \r\n"), std::string::npos);
    // B/A: only LR 2 of the fifth iteration.
    EXPECT_NE(text.find("LH Ratio\t B/A Linkage\r\nP-value\t 0.990\r\nSignificant\t 0.08\t 1 \r\n"), std::string::npos);
    EXPECT_FALSE(PValueCounted(kMissingDouble, 0.99f));
    EXPECT_FALSE(PValueCounted(-0.001, 0.05f));
    EXPECT_TRUE(PValueCounted(0.0, 0.05f));
    EXPECT_TRUE(PValueCounted(0.05, 0.05f));
    EXPECT_FALSE(PValueCounted(0.01, 0.01f));
}

// Statistics-only: counts from the counter records, N the analysis's own count, and the
// statistics as the run left them.
TEST(IterationReport, StatisticsOnlyReadsTheCounters) {
    Study s;
    s.doc.seance.iterations.clear();
    s.doc.seance.nIterations = 40;
    s.doc.statisticsOnly = 1;
    auto gap = std::make_unique<CObligStat>(3, 60);
    for (int k = 0; k < 45; ++k) gap->counts[static_cast<size_t>(k)] = k;
    s.doc.seance.obligStats.push_back(std::move(gap));
    auto p = std::make_unique<CObligStat>(4, 3);
    p->counts = {4, 10, 40};
    s.doc.seance.obligStats.push_back(std::move(p));
    auto lr = std::make_unique<CObligStat>(s.doc.lhRatioTests[0]->id, 1);
    lr->counts = {10};
    s.doc.seance.obligStats.push_back(std::move(lr));
    // Q and B/A have no record: 0.
    CStatValue& x = *s.doc.statValues[1];
    x.mode = CStatValue::kOneValue;
    x.count = 2;
    x.nSeen = 40;
    x.sum1 = 3.0;
    x.sumSq1 = 5.0;

    const std::string text = BuildIterationReport(s.doc, 0.02f);
    EXPECT_EQ(text.rfind("Simulation\t Study\r\nIterations Total\t 40\r\n", 0), 0u);
    EXPECT_NE(text.find("T-test\tNumber\t0\t3\t6\t9\t12\t15\t18\t21\t24\t27\t30\t33\t36\t39\t42"
                        "\r\n\tPercent\t0.00\t7.50\t15.00\t22.50\t30.00\t37.50\t45.00\t52.50\t60.00\t67.50\t75.00\t82.50"
                        "\t90.00\t97.50\t105.00\r\n2*2-test\tNumber\t1\t4\t7"),
              std::string::npos);
    EXPECT_NE(text.find("Model\t P\r\nP-value\t 0.020\r\nT-test\t 10.00\t 4\r\n2*2-test\t 25.00\t 10\r\nF-test\t 100.00\t 40\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Model\t Q\r\nP-value\t 0.020\r\nT-test\t 0.00\t 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Significant\t 0.25\t 10 \r\n"), std::string::npos);
    EXPECT_NE(text.find("LH Ratio\t B/A Linkage\r\nP-value\t 0.020\r\nSignificant\t 0.00\t 0 \r\n"), std::string::npos);
    // X kept its sums: mean 1.5, variance (5 - 4.5) / 1.
    EXPECT_NE(text.find("\r\nX\r\n\tValue : [A.1]\t \r\nMean\tVariance\r\n 1.5 \t 0.5 \r\n"), std::string::npos);
    EXPECT_EQ(x.count, 2);
}

// Without iterations every percentage and fraction is 0.
TEST(IterationReport, NoIterationsPrintZeros) {
    MessageBoxRecorder boxes;
    Study s;
    s.doc.seance.ClearIterations();
    s.doc.statValues.resize(1);
    const std::string text = BuildIterationReport(s.doc, 0.05f);
    EXPECT_NE(text.find("Model\t P\r\nP-value\t 0.050\r\nT-test\t 0.00\t 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\tPercent\t0.00\t0.00"), std::string::npos);
    EXPECT_NE(text.find("Significant\t 0.00\t 0 \r\n"), std::string::npos);
    EXPECT_NE(text.find("Count\tFraction\t\r\n 0 \t 0 \r\n"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
}

// A statistic whose formula does not compile keeps mode -1 and prints only its distribution.
TEST(IterationReport, BrokenFormulaPrintsOnlyTheDistribution) {
    MessageBoxRecorder boxes;
    Study s;
    s.doc.statValues.clear();
    AddStat<CValueDistrib>(s.doc, "Bad", "", "[Nope.1]", "");
    const std::string text = BuildIterationReport(s.doc, 0.05f);
    EXPECT_NE(text.find("Distribution size 0\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBad\r\n"), std::string::npos);
    EXPECT_EQ(s.doc.statValues[0]->mode, CStatValue::kInvalid);
    EXPECT_FALSE(boxes.Texts().empty());  // the compile's own message
}

// Ten points 0 .. 9 with weights 2, 1 x 8, 3: u = 0.5 / 13 = 1/26. Worked by hand: above u
// the slope is 1 / (2u) = 13 (9.5 - 13p); the segment 9-8 spans 4u from u to 5u with slope
// 6.5; 8-7 spans 2u (5u to 7u, slope 13); 0.5 falls on 13u, between 5 and 4 (value 4);
// the segment 1-0 spans 3u from 19u to 22u with slope 26/3, which goes on below 0.
TEST(IterationReport, CriticalValuesOfAWeightedDistribution) {
    CValueDistrib d;
    for (int k = 0; k < 10; ++k) d.distribution.push_back({k == 0 ? 2 : k == 9 ? 3 : 1, static_cast<float>(k)});
    const auto crit = ValueDistribCriticalValues(d);
    const double expected[9] = {9.37,        9.175,        8.925,          7.25,          4.0,
                                5.0 / 6.0,   -0.9,         -3.35 / 3.0,    -3.74 / 3.0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(crit[static_cast<size_t>(i)], expected[i], 1e-9) << i;
}

}  // namespace
