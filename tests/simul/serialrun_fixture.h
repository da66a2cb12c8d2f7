// What the serial-run tests share: a recording host with a clock of its own, a run whose
// optimiser is a script, and a Simulation document on the example pedigrees with a trait
// model of one strong gene and a segregation model.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "optim/records.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "serial/serialclasses.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "tests/common/test_files.h"

namespace serial_test {

using namespace orv;

// Records what the run shows; answers the program-path question from a script.
class RecordingHost : public RunHost {
public:
    std::vector<std::string> messages;
    std::vector<SerialCounters> counters;
    int repaints = 0;
    int closes = 0;
    int pauses = 0;
    int pathQuestions = 0;
    std::string pathAnswer;  // empty: the question is cancelled
    std::atomic<int64_t> clock{1000};

    int64_t Now() override { return clock.load(); }
    void Pause(int) override { ++pauses; }
    void CloseWindow() override { ++closes; }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& m : messages) n += m == text ? 1 : 0;
        return n;
    }

protected:
    int DoMessage(const std::string& text, unsigned) override {
        messages.push_back(text);
        return IDOK;
    }
    bool DoAskProgramPath(std::string& path) override {
        ++pathQuestions;
        if (pathAnswer.empty()) return false;
        path = pathAnswer;
        return true;
    }
    void DoShowCounters(const SerialCounters& c) override { counters.push_back(c); }
    void DoRepaint() override { ++repaints; }
};

// A run whose optimiser calls are answered by a script (default: lnL -100 at the start
// values, which stay).
class ScriptedRun : public CSerialRun {
public:
    using CSerialRun::CSerialRun;
    ~ScriptedRun() override { Shutdown(); }
    std::function<int32_t(COptim&)> optimiser;
    int optimiserCalls = 0;
    int32_t RunOptimiser(COptim& o) override {
        ++optimiserCalls;
        if (optimiser) return optimiser(o);
        o.m_lnL = -100.0;
        return 0;
    }
};

inline std::string ExamplePath() { return orv_test::ExampleCopy("example.smp"); }

// The rows of a segregation model with Hardy-Weinberg genotypes, no sex effect and
// Mendelian transmission: allele frequency, three means, three variances (linked to the
// first), the three correlations held.
inline void StageSegregationRows(Arch_column& v) {
    for (auto& d : v.m_rows) d = ParamDef{};
    auto row = [&v](int r, int estimate, double value, double step, double lower, double upper, int32_t link = -1) {
        ParamDef& d = v.m_rows[static_cast<size_t>(r)];
        d.position = r;
        d.estimate = estimate;
        d.value = value;
        d.step = step;
        d.lower = lower;
        d.upper = upper;
        d.link = link;
        d.slot = kSlotTable[static_cast<size_t>(r)];
    };
    row(0, 1, 0.4, 0.05, 0.0, 1.0);
    row(3, 1, -1.0, 0.1, -20.0, 20.0);
    row(4, 1, 0.0, 0.1, -20.0, 20.0);
    row(5, 1, 1.0, 0.1, -20.0, 20.0);
    row(12, 1, 1.0, 0.1, 0.01, 50.0);
    row(13, 0, 1.0, 0.1, 0.01, 50.0, 12);
    row(14, 0, 1.0, 0.1, 0.01, 50.0, 12);
    for (int r : {16, 17, 18}) row(r, 0, 0.0, 0.05, -1.0, 1.0);
    for (int r : {37, 38, 39}) row(r, 0, r == 37 ? 1.0 : r == 38 ? 0.5 : 0.0, 0.05, 0.0, 1.0);
    v.m_settings.fill(0);
    v.m_settings[8] = kCodeSegregation;  // word 9
}

// A segregation model of the document's simulated trait recording the allele frequency,
// the three means and the variance.
inline CComputeModel& AddSegregationModel(CSimulDoc& doc, const std::string& name, int32_t initSource = 0) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    StageSegregationRows(m->variant);
    m->modelId = ++doc.lastModelId;
    m->initSource = initSource;
    m->traitName = kSimTraitName;
    m->secondName = "none";
    m->kind = kSerialSegregation;
    const int32_t mapped[5] = {0, 2, 3, 4, 8};
    m->nMap = 5;
    for (int i = 0; i < 5; ++i) m->paramMap[i] = mapped[i];
    BuildSerialParamMap(*m);
    doc.computeModels.push_back(std::move(m));
    return *doc.computeModels.back();
}

// The example pedigrees in a Simulation document with a trait model of one strong gene
// (heritability 0.9, allele frequency 0.3) simulated once, saved under a path of its own.
class SerialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        startDir = std::filesystem::current_path();
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        g_nLastAutosave = 0;
        g_bFileCorrupted = 0;
        CrtSrand(12345);
        char templ[] = "/tmp/orv-serial-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        CVesku1Doc smp;
        ASSERT_TRUE(smp.OnOpenDocument(ExamplePath()));
        doc.AdoptSample(smp);
        TraitModelSettings s;
        s.geneLocus[0] = 0;
        s.herit[0] = 0.9;
        s.dominance[0] = 0.0;
        s.freqIndex[0] = 2;  // 0.3
        ASSERT_EQ(RunTraitModel(doc, s), 1);
        path = (dir / "run.sim").string();
        doc.SetPathName(path);
    }
    void TearDown() override {
        std::filesystem::current_path(startDir);  // a test may have worked in dir
        std::filesystem::remove_all(dir);
        g_bSimulRunning = 0;
    }
    SerialRunPanel Panel(int32_t iterations) const {
        SerialRunPanel p;
        p.itersAdded = iterations;
        return p;
    }
    // Starts nothing: the token and marks as Start leaves them, then the worker's body on
    // this thread and the end handler.
    int32_t RunHere(CSerialRun& run, int32_t iterations) {
        run.iterationsLeft = iterations;
        g_bSimulRunning = 1;
        doc.runningMark = 1;
        const int32_t r = run.Execute();
        run.OnSimulationDone(run.EndReason());
        return r;
    }

    std::filesystem::path dir;
    std::filesystem::path startDir;
    std::string path;
    CSimulDoc doc;
    RecordingHost host;
};

}  // namespace serial_test
