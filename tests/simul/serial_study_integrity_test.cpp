// A simulation study's replicates as the report and the run count them. On a copy of the
// example pedigrees, with a trait model of one gene of modest effect, models are added as
// the segregation window adds them: a Mendelian model, and a sex-effect and a
// free-transmission model, each added after a run (so that the window took its limits from
// a simulated replicate, not from the sample the Mendelian model saw).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "models/modelcontrolids.h"
#include "models/segrmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/analysismodels.h"
#include "serial/lhratio.h"
#include "simul/iterationreport.h"
#include "simul/simcommands.h"
#include "tests/common/test_files.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv;
using serial_test::RecordingHost;
namespace fs = std::filesystem;

// The variance row of the segregation panel (slot 8).
constexpr int kVarianceRow = 12;
// A seed under which free models started from the analogues end below the Mendelian fit
// early in the study.
constexpr uint32_t kBelowSeed = 7;

// A real run that counts the samples it simulates and can make one model fail in chosen
// replicates (its maximisation reports a likelihood it could not compute).
class CountingRun : public CSerialRun {
public:
    using CSerialRun::CSerialRun;
    ~CountingRun() override { Shutdown(); }
    void PrepareSample(int kind) override {
        if (kind == 0) ++samples;
        CSerialRun::PrepareSample(kind);
    }
    int32_t RunOptimiser(COptim& o) override {
        if (!failingModel.empty() && staging.settings.name == failingModel && samples % failEvery == 0) {
            ++failed;
            return 2;
        }
        return CSerialRun::RunOptimiser(o);
    }
    int samples = 0;
    std::string failingModel;
    int failEvery = 1;
    int failed = 0;
};

class SerialStudyIntegrity : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        g_nLastAutosave = 0;
        g_bFileCorrupted = 0;
        // The generator as a fresh program has it (the C runtime starts as if seeded with 1).
        CrtSrand(1);
        char templ[] = "/tmp/orv-study-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        // The bundled example is read from a copy of our own.
        CVesku1Doc smp;
        ASSERT_TRUE(smp.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
        doc.AdoptSample(smp);
        doc.SetPathName((dir / "study.sim").string());
    }
    void TearDown() override {
        fs::remove_all(dir);
        g_bSimulRunning = 0;
    }

    // The trait model: one gene of heritability h and allele frequency q.
    void SimulateGene(double h, double q) {
        TraitModelSettings t;
        t.geneLocus[0] = 0;
        t.herit[0] = h;
        t.dominance[0] = 0.0;
        t.freqIndex[0] = FrequencyIndex(q);
        ASSERT_EQ(RunTraitModel(doc, t), 1);
    }
    // One model as the segregation window adds it on the sample the document shows: the
    // simulated trait, the sex effect and transmission choices, started from the model named
    // start ("" the simulated analogues).
    int32_t AddModel(const std::string& name, int sexEffect, int transmission, const std::string& start) {
        using namespace segr_ids;
        CModelStaging staging;
        staging.doc = &doc;
        CControlMap controls;
        CParamTable panel;
        CSegrModel model(doc, staging, controls);
        model.AttachPanel(&panel);
        EXPECT_TRUE(model.InitModel());
        int trait = -1;
        for (int i = 0; i < controls.ItemCount(kTrait); ++i)
            if (controls.ItemText(kTrait, i) == kSimTraitName) trait = i;
        EXPECT_GE(trait, 0);
        controls.SetCurSel(kTrait, trait);
        model.OnTraitChanged();
        controls.SetCurSel(kSexEffect, sexEffect);
        model.OnSexEffectChanged();
        controls.SetCurSel(kTransmission, transmission);
        model.OnTransmissionChanged();
        int from = 0;
        for (int i = 0; i < controls.ItemCount(kStartModel); ++i)
            if (!start.empty() && controls.ItemText(kStartModel, i) == start) from = i;
        controls.SetCurSel(kStartModel, from);
        model.OnStartModelChanged();
        controls.SetControlText(kModelName, name);
        EXPECT_EQ(model.AddToSerial(SerialAddWindow::Segregation, kSerialSegregation), SerialAddResult::Added);
        return doc.computeModels.empty() ? 0 : doc.computeModels.back()->modelId;
    }
    void AddTest(int32_t freeId, int32_t limitedId, int32_t df) {
        LHRatioChoice c;
        c.freeModelId = freeId;
        c.limitedModelId = limitedId;
        c.df = df;
        ASSERT_NE(AddLHRatio(doc, c), nullptr);
    }
    // The token and marks as Serial/Run leaves them, the worker's body on this thread, the end.
    int32_t RunHere(CSerialRun& run, int32_t iterations) {
        run.iterationsLeft = iterations;
        g_bSimulRunning = 1;
        doc.runningMark = 1;
        const int32_t r = run.Execute();
        run.OnSimulationDone(run.EndReason());
        return r;
    }
    // The study's three models: the Mendelian one added first; after a run of `warmup`
    // replicates, cleared again, the sex-effect and free-transmission models, started from
    // start; the tests of both against the Mendelian model.
    struct Study {
        int32_t mendel = 0, sex = 0, free = 0;
    };
    Study AddStudy(const std::string& start, int warmup) {
        Study s;
        s.mendel = AddModel("Mendel", 0, 0, "");
        if (warmup > 0) {
            CSerialRun run(doc, host);
            EXPECT_EQ(RunHere(run, warmup), 0);
            ClearIterations(doc);
        }
        s.sex = AddModel("Sex", 1, 0, start);
        s.free = AddModel("Free", 0, 2, start);  // "Arbitrary": the three probabilities free
        AddTest(s.sex, s.mendel, 3);
        AddTest(s.free, s.mendel, 3);
        return s;
    }
    static const CResult* Result(const CIteration& it, int32_t id) { return it.FindResult(id); }
    static double LnL(const CIteration& it, int32_t id) {
        const CResult* r = it.FindResult(id);
        return r != nullptr ? r->lnL : kMissingDouble;
    }
    // The value the model recorded for slot s.
    double Value(const CIteration& it, int32_t id, int32_t s) const {
        const CComputeModel* m = doc.FindModel(id);
        const CResult* r = it.FindResult(id);
        if (m == nullptr || r == nullptr) return kMissingDouble;
        for (int32_t i = 0; i < m->nMap && static_cast<size_t>(i) < r->values.size(); ++i)
            if (m->paramMap[i] == s) return r->values[static_cast<size_t>(i)];
        return kMissingDouble;
    }

    fs::path dir;
    CSimulDoc doc;
    RecordingHost host;
};

// Count of the lines "<title>\t <n>" of a report; -1 when the line is absent.
int ReportCount(const std::string& report, const std::string& title, size_t from = 0) {
    const size_t at = report.find(title + "\t", from);
    if (at == std::string::npos) return -1;
    return std::atoi(report.c_str() + at + title.size() + 1);
}

// The Mendelian variance ends on its lower limit in some replicates; the free models were
// added after a run, and their window gave them a higher lower limit. Started from the
// Mendelian result, each begins at the Mendelian maximum (its likelihood at its start is that
// maximum) and ends at or above it, in every replicate.
TEST_F(SerialStudyIntegrity, FreeModelsAddedAfterARunStartAtTheWholeNestedResult) {
    SimulateGene(0.3, 0.2);
    const Study s = AddStudy("Mendel", 1);
    const double mendelLower = doc.FindModel(s.mendel)->variant.m_rows[kVarianceRow].lower;
    for (int32_t free : {s.sex, s.free}) {
        EXPECT_EQ(doc.FindModel(free)->initSource, s.mendel);
        // What made the start fall apart: limits that exclude the Mendelian variance's end.
        ASSERT_GT(doc.FindModel(free)->variant.m_rows[kVarianceRow].lower, mendelLower + 1e-4);
    }
    CrtSrand(7);
    CountingRun run(doc, host);
    ASSERT_EQ(RunHere(run, 10), 0);
    ASSERT_EQ(doc.seance.iterations.size(), 10u);
    int onLimit = 0;
    for (size_t k = 0; k < doc.seance.iterations.size(); ++k) {
        SCOPED_TRACE("replicate " + std::to_string(k));
        const CIteration& it = *doc.seance.iterations[k];
        const double nested = LnL(it, s.mendel);
        ASSERT_LT(nested, 0.0);
        if (std::abs(Value(it, s.mendel, 8) - mendelLower) < 1e-9) ++onLimit;
        const double tolerance = 1e-9 * std::abs(nested);
        for (int32_t free : {s.sex, s.free}) {
            SCOPED_TRACE(doc.FindModel(free)->GetName());
            const CResult* r = Result(it, free);
            ASSERT_NE(r, nullptr);
            EXPECT_NEAR(r->auxValue, nested, tolerance);
            EXPECT_GE(r->lnL, nested - tolerance);
        }
    }
    // The replicates that showed the fault.
    EXPECT_GE(onLimit, 1);
}

// The default start (the simulated analogues) and the sex-effect model made to fail in every
// third replicate: the report counts the replicates dropped and, for each test, those whose
// free model ended below the Mendelian one (LR below -1e-6), as found here from the stored
// results; the run panel's counters show the dropped replicates.
TEST_F(SerialStudyIntegrity, ReportCountsDroppedReplicatesAndFreeModelsBelowTheNestedOne) {
    SimulateGene(0.3, 0.2);
    const Study s = AddStudy("", 0);
    CrtSrand(kBelowSeed);
    CountingRun run(doc, host);
    run.failingModel = "Sex";
    run.failEvery = 3;
    const int32_t replicates = 10;
    ASSERT_EQ(RunHere(run, replicates), 0);
    ASSERT_EQ(doc.seance.iterations.size(), static_cast<size_t>(replicates));
    // Every replicate the sex-effect model failed in went whole; the others are all there.
    ASSERT_GT(run.failed, 0);
    EXPECT_EQ(run.samples, replicates + run.failed);
    for (const auto& it : doc.seance.iterations)
        for (int32_t id : {s.mendel, s.sex, s.free}) EXPECT_LT(LnL(*it, id), 0.0);

    const std::string report = BuildIterationReport(doc, 0.05f);
    EXPECT_EQ(ReportCount(report, "Replicates dropped"), run.failed) << report;
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().dropped, run.failed);
    int anyBelow = 0;
    for (int32_t free : {s.sex, s.free}) {
        int below = 0;
        for (const auto& it : doc.seance.iterations)
            if (2.0 * (LnL(*it, free) - LnL(*it, s.mendel)) < -1e-6) ++below;
        anyBelow += below;
        const size_t at = report.find("LH Ratio\t " + doc.FindModel(free)->GetName() + "/Mendel");
        ASSERT_NE(at, std::string::npos) << report;
        const size_t next = report.find("LH Ratio\t", at + 1);
        const int shown = ReportCount(report.substr(0, next), "Free below limited", at);
        EXPECT_EQ(shown < 0 ? 0 : shown, below) << report;
    }
    // The seed gives the report something to count.
    EXPECT_GT(anyBelow, 0);

    // The study as the run saved it keeps the count of its dropped replicates.
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(doc.GetPathName()));
    EXPECT_EQ(again.seance.DroppedReplicates(), run.failed);
    EXPECT_EQ(ReportCount(BuildIterationReport(again, 0.05f), "Replicates dropped"), run.failed);
}

// The study by hand (not in CI): ORV_STUDY_REPLICATES replicates (default 300) on seed
// ORV_STUDY_SEED (default 7), a gene of heritability 0.3 and allele frequency 0.2, the free
// models started from ORV_STUDY_START ("Mendel", or empty for the simulated analogues) and
// added after a run of one replicate. Prints, for each free model, the replicates in which it
// ended below the Mendelian fit, where it started, and the replicates the run dropped.
TEST_F(SerialStudyIntegrity, DISABLED_NegativeRatiosStudy) {
    SimulateGene(0.3, 0.2);
    const char* startEnv = std::getenv("ORV_STUDY_START");
    const std::string start = startEnv != nullptr ? startEnv : "Mendel";
    const Study s = AddStudy(start, 1);
    const char* n = std::getenv("ORV_STUDY_REPLICATES");
    const char* seed = std::getenv("ORV_STUDY_SEED");
    const int32_t replicates = n != nullptr ? std::atoi(n) : 300;
    CrtSrand(seed != nullptr ? static_cast<uint32_t>(std::atoi(seed)) : 7u);
    CountingRun run(doc, host);
    ASSERT_EQ(RunHere(run, replicates), 0);
    const CComputeModel& mendel = *doc.FindModel(s.mendel);
    std::printf("start %s; variance lower limit: Mendel %.5f, Sex %.5f, Free %.5f\n",
                start.empty() ? "Simul Analogues" : start.c_str(), mendel.variant.m_rows[kVarianceRow].lower,
                doc.FindModel(s.sex)->variant.m_rows[kVarianceRow].lower,
                doc.FindModel(s.free)->variant.m_rows[kVarianceRow].lower);
    int onLimit = 0;
    for (const auto& it : doc.seance.iterations)
        if (std::abs(Value(*it, s.mendel, 8) - mendel.variant.m_rows[kVarianceRow].lower) < 1e-9) ++onLimit;
    std::printf("%d replicates simulated, %zu stored (%d dropped); Mendelian variance on its lower limit in %d\n",
                run.samples, doc.seance.iterations.size(), run.samples - static_cast<int>(doc.seance.iterations.size()),
                onLimit);
    for (int32_t free : {s.sex, s.free}) {
        int used = 0, negative = 0, negativeStrict = 0, startsBelow = 0;
        double lowest = 0.0;
        for (const auto& it : doc.seance.iterations) {
            const double a = LnL(*it, free), b = LnL(*it, s.mendel);
            if (a >= 99999999.0 || b >= 99999999.0) continue;
            ++used;
            const double lr = 2.0 * (a - b);
            lowest = std::min(lowest, lr);
            if (lr < -1e-6) ++negative;
            if (lr < 0.0) ++negativeStrict;
            if (Result(*it, free)->auxValue < b - 1e-6) ++startsBelow;
        }
        std::printf("%s/Mendel: %d replicates, LR below -1e-6 in %d (below 0 in %d), lowest %.3f; started below the "
                    "Mendelian maximum in %d\n",
                    doc.FindModel(free)->GetName().c_str(), used, negative, negativeStrict, lowest, startsBelow);
    }
    std::printf("%s", BuildIterationReport(doc, 0.05f).c_str());
}

}  // namespace
