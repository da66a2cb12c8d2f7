// Serial/Run Set without a screen: the dialog's refusals in order, the values and their file
// names (products, not sums, of the step; the extension cut from the file name only), and
// whole sets over scripted model runs on the example pedigrees: each value's file holds its
// own analysis under its own model, the run token and the running mark are held from the
// first value to the end, a file that cannot be written stops the set, and a cancel ends
// it. The RunSetTsan cases race a cancel and a close against the set's worker; they are
// deterministic and meant to stay clean under the thread sanitizer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "framework/core/msgbox.h"
#include "serialrun_fixture.h"
#include "tests/common/as_another_user.h"
#include "tests/common/test_files.h"
#include "simul/runset.h"

namespace {

using namespace orv;
using namespace serial_test;

// The example pedigrees with a trait model and a segregation model; no autosave is due.

class RunSetFixture : public SerialFixture {
protected:
    void SetUp() override {
        SerialFixture::SetUp();
        AddSegregationModel(doc, "Segr");
        g_nLastAutosave = host.clock.load();  // no autosave during the short runs
    }
    SerialRunPanel Panel(int32_t iterations) const {
        SerialRunPanel p;
        p.itersAdded = iterations;
        return p;
    }
    static RunSetSettings Settings(int32_t param, double initial, double final, double step) {
        RunSetSettings s;
        s.param = param;
        s.initial = initial;
        s.final = final;
        s.step = step;
        return s;
    }
    // Plays the user-interface thread until the set has ended; while the set works the token
    // and the running mark are held, also between two values.
    void Drive(CRunSet& set, CSerialRun& run) {
        for (int spins = 0; spins < 600000 && (set.IsActive() || run.IsActive()); ++spins) {
            if (set.IsActive()) {
                EXPECT_EQ(g_bSimulRunning.load(), 1);
                EXPECT_EQ(doc.runningMark.load(), 1);
            }
            if (!host.ProcessPending()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_FALSE(set.IsActive());
    }
    std::string FileOf(int32_t param, double value) const { return RunSetFileName(path, param, value); }
};



using RunSet = RunSetFixture;

TEST_F(RunSet, DialogRefusalsInOrder) {
    struct Case {
        double initial, final, step;
        const char* message;
    } cases[] = {
        {0.1, 0.5, 0.0000005, kMsgNullStep},
        {2.0, 1.5, 0.0, kMsgNullStep},  // the step is checked first
        {2.0, 1.5, 0.1, kMsgFinalOutOfRange},
        {0.5, -0.1, -0.1, kMsgFinalOutOfRange},
        {-0.1, 0.5, 0.1, kMsgInitialOutOfRange},
        {1.1, 0.5, -0.1, kMsgInitialOutOfRange},
        {0.2, 0.6, -0.1, kMsgStepSign},
        {0.6, 0.2, 0.1, kMsgStepSign},
        {0.1, 0.5, 0.1, ""},
        {0.75, 0.25, -0.25, ""},
        {0.3, 0.3, 0.1, ""},  // initial = final passes and runs nothing
        {0.0, 1.0, 0.000001, ""},
    };
    for (const Case& c : cases) {
        RunSetSettings s;
        s.initial = c.initial;
        s.final = c.final;
        s.step = c.step;
        EXPECT_EQ(CheckRunSetSettings(s), c.message) << c.initial << " " << c.final << " " << c.step;
    }
    EXPECT_EQ(RunSetParameterNames()[0], "Spouses Corr");
    EXPECT_EQ(RunSetParameterNames()[1], "Parent-Offspring Cor");
    EXPECT_EQ(RunSetParameterNames()[7], "Disequilibrium");
}

TEST_F(RunSet, ValuesAndFileNumbers) {
    struct Case {
        double initial, final, step;
        std::vector<int64_t> files;
    } cases[] = {
        {0.1, 0.5, 0.1, {100, 200, 300, 400}},
        // Repeated additions would reach 0.7999999999999999 and run 0.9999999999999999.
        {0.0, 1.0, 0.1, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
        {0.75, 0.25, -0.25, {750, 500}},
        {0.3, 0.3, 0.1, {}},
        {0.2, 0.25, 0.1, {200}},
        {0.0, 0.003, 0.001, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        RunSetSettings s;
        s.initial = c.initial;
        s.final = c.final;
        s.step = c.step;
        std::vector<int64_t> files;
        for (double v : RunSetValues(s)) files.push_back(RunSetFileNumber(v));
        EXPECT_EQ(files, c.files) << c.initial << " " << c.final << " " << c.step;
    }
    RunSetSettings tenth{0, 0.0, 1.0, 0.1};
    const std::vector<double> v = RunSetValues(tenth);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[3], 0.0 + 3 * 0.1);  // a product of the step, not a sum
}

TEST_F(RunSet, FileNamesKeepTheFolder) {
    struct Case {
        const char* base;
        int32_t param;
        double value;
        const char* file;
    } cases[] = {
        {"/data/a.sim", 3, 0.25, "/data/a_P3_250.sim"},
        {"/data/v1.2/study.sim", 0, 0.1, "/data/v1.2/study_P0_100.sim"},
        {"/data/v1.2/study", 7, 0.5, "/data/v1.2/study_P7_500.sim"},
        {"/data/a.b.sim", 5, 0.0, "/data/a.b_P5_0.sim"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunSetFileName(c.base, c.param, c.value), c.file) << c.base;
}

TEST_F(RunSet, EachValueRunsIntoItsOwnFile) {
    MessageBoxRecorder boxes;
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    ASSERT_TRUE(set.CanStart(Panel(2)));
    ASSERT_EQ(set.Start(Panel(2), Settings(3, 0.1, 0.3, 0.1)), CRunSet::kStarted);
    EXPECT_EQ(g_bSimulRunning.load(), 1);
    Drive(set, run);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(set.Files(), (std::vector<std::string>{FileOf(3, 0.1), FileOf(3, 0.2)}));
    EXPECT_EQ(run.optimiserCalls, 4);
    // Each file holds its value's two iterations under its value's heritability.
    const double values[2] = {0.1, 0.2};
    for (int k = 0; k < 2; ++k) {
        CSimulDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(set.Files()[static_cast<size_t>(k)]));
        EXPECT_EQ(reopened.seance.nIterations, 2) << k;
        EXPECT_NEAR(reopened.simulModel.geneHerit[0], values[k], 1e-12) << k;
    }
    // The document goes on as the last value's file.
    EXPECT_EQ(doc.GetPathName(), FileOf(3, 0.2));
    EXPECT_EQ(doc.seance.nIterations, 2);
}

TEST_F(RunSet, BeforeTheDialogAndAnEmptyRange) {
    MessageBoxRecorder boxes;
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    // No iterations to add: nothing shown, the panel shows zeros.
    EXPECT_FALSE(set.CanStart(Panel(0)));
    EXPECT_TRUE(host.messages.empty());
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().itersAdded, 0);
    // Another run holds the token.
    g_bSimulRunning = 1;
    EXPECT_EQ(set.Start(Panel(2), Settings(0, 0.1, 0.2, 0.1)), CRunSet::kBusy);
    g_bSimulRunning = 0;
    // Initial = final: no value, one finished message, nothing saved.
    EXPECT_EQ(set.Start(Panel(2), Settings(0, 0.4, 0.4, 0.1)), CRunSet::kFinishedAtOnce);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_TRUE(set.Files().empty());
    EXPECT_FALSE(std::filesystem::exists(FileOf(0, 0.4)));
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_EQ(run.optimiserCalls, 0);
    // Without a path.
    host.messages.clear();
    doc.SetPathName(std::string());
    CSimulDoc unsaved;
    ScriptedRun run2(unsaved, host);
    CRunSet set2(unsaved, run2);
    EXPECT_FALSE(set2.CanStart(Panel(2)));
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgDocumentNotSaved});
}

TEST_F(RunSet, ExtensionlessNameInADottedFolder) {
    MessageBoxRecorder boxes;
    const std::filesystem::path folder = dir / "v1.2";
    std::filesystem::create_directories(folder);
    doc.SetPathName((folder / "study").string());
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    ASSERT_EQ(set.Start(Panel(1), Settings(0, 0.25, 0.3, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    const std::string expected = (folder / "study_P0_250.sim").string();
    EXPECT_EQ(set.Files(), std::vector<std::string>{expected});
    EXPECT_TRUE(std::filesystem::exists(expected));
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
}

TEST_F(RunSet, ASaveFailureStopsTheSet) {
    MessageBoxRecorder boxes;
    // The second value's file cannot be written: a folder stands in its place.
    std::filesystem::create_directories(FileOf(1, 0.2));
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    ASSERT_EQ(set.Start(Panel(2), Settings(1, 0.1, 0.4, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    // The first value ran; the second was neither saved nor run; nothing claims success.
    EXPECT_EQ(set.Files(), std::vector<std::string>{FileOf(1, 0.1)});
    EXPECT_EQ(run.optimiserCalls, 2);
    EXPECT_EQ(boxes.Texts().size(), 1u);  // the save's own message
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    // The document names the file it could not write, so a later save cannot put the
    // emptied analysis over the first value's file.
    EXPECT_EQ(doc.GetPathName(), FileOf(1, 0.2));
    CSimulDoc first;
    ASSERT_TRUE(first.OnOpenDocument(FileOf(1, 0.1)));
    EXPECT_EQ(first.seance.nIterations, 2);
}

TEST_F(RunSet, CancelInTheSecondValueReleasesTheToken) {
    MessageBoxRecorder boxes;
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    std::atomic<int> calls{0};
    run.optimiser = [&](COptim& o) {
        // Serial/Cancel during the second value's first model.
        if (++calls == 3) set.Cancel();
        o.m_lnL = -100.0;
        return run.cancelWord.load() != 0 ? 1 : 0;
    };
    ASSERT_EQ(set.Start(Panel(2), Settings(2, 0.1, 0.5, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationStopped});
    EXPECT_EQ(set.Files().size(), 2u);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    // A new set may start at once.
    host.messages.clear();
    run.optimiser = nullptr;
    // (Sib correlations the example's pedigrees can carry: 0.5 and above leave some of them
    // without a residual correlation matrix, and the trait model is then refused.)
    ASSERT_EQ(set.Start(Panel(1), Settings(2, 0.0, 0.1, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
}

// Statistics-only is the panel's choice for every value, although clearing the iterations
// resets the mode.
TEST_F(RunSet, StatisticsOnlyHoldsForEveryValue) {
    MessageBoxRecorder boxes;
    ScriptedRun run(doc, host);
    CRunSet set(doc, run);
    SerialRunPanel panel = Panel(2);
    panel.saveStatsOnly = 1;
    panel.pValueThreshold = 0.01f;
    ASSERT_EQ(set.Start(panel, Settings(0, 0.1, 0.3, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    ASSERT_EQ(set.Files().size(), 2u);
    for (const auto& f : set.Files()) {
        CSimulDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(f));
        EXPECT_EQ(reopened.statisticsOnly, 1) << f;
        EXPECT_NEAR(reopened.seance.level, 0.01, 1e-9) << f;
        EXPECT_EQ(reopened.seance.nIterations, 2) << f;
        EXPECT_TRUE(reopened.seance.iterations.empty()) << f;
    }
}

// ---- Races: a cancel between two values, a close while a value runs

// A run whose end-of-run save can cancel: the cancel arrives after the value's iterations
// are done and before its end handler starts the next value.
class CancelAfterFirstSave : public ScriptedRun {
public:
    using ScriptedRun::ScriptedRun;
    ~CancelAfterFirstSave() override { Shutdown(); }
    std::atomic<int> saves{0};
    int SaveWithBackup() override {
        const int r = ScriptedRun::SaveWithBackup();
        if (++saves == 1) Cancel();
        return r;
    }
};

using RunSetTsan = RunSetFixture;

TEST_F(RunSetTsan, CancelBetweenValuesEndsTheSet) {
    MessageBoxRecorder boxes;
    CancelAfterFirstSave run(doc, host);
    CRunSet set(doc, run);
    ASSERT_EQ(set.Start(Panel(2), Settings(0, 0.1, 0.4, 0.1)), CRunSet::kStarted);
    Drive(set, run);
    EXPECT_EQ(set.Files(), std::vector<std::string>{FileOf(0, 0.1)});
    EXPECT_EQ(run.optimiserCalls, 2);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationStopped});
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    CSimulDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(FileOf(0, 0.1)));
    EXPECT_EQ(reopened.seance.nIterations, 2);
}

TEST_F(RunSetTsan, CloseWhileAValueRuns) {
    MessageBoxRecorder boxes;
    std::atomic<bool> inside{false};
    auto run = std::make_unique<ScriptedRun>(doc, host);
    ScriptedRun* r = run.get();
    // A maximisation that goes on until the status word stops it.
    r->optimiser = [r, &inside](COptim& o) {
        inside = true;
        while (r->cancelWord.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        o.m_lnL = -100.0;
        return 1;
    };
    auto set = std::make_unique<CRunSet>(doc, *run);
    ASSERT_EQ(set->Start(Panel(3), Settings(4, 0.1, 0.9, 0.2)), CRunSet::kStarted);
    for (int spins = 0; spins < 600000 && !inside.load(); ++spins)
        if (!host.ProcessPending()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(inside.load());
    // The window goes: its set first, then its run, each cancelling and waiting.
    set->Cancel();
    set.reset();
    run.reset();
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationStopped});
}

}  // namespace

// A run set outside the program's windows (the run's own host) writes each value's file as
// the program does: a value's file that its user may not write stops the set before the value
// changes anything, naming the file, and the file keeps its bytes. Root writes any file, so
// the set runs as an ordinary user where the test runs as root.
using AReadOnlyFileIsNeverReplaced = RunSetFixture;

TEST_F(AReadOnlyFileIsNeverReplaced, ARunSetStopsAtAReadOnlyValueFile) {
    // The first value's file from an earlier set.
    const std::string file = FileOf(1, 0.1);
    std::ofstream(file, std::ios::binary) << "an earlier set's value";
    // The user's folder, and the first value's file in it the user's and read-only.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    if (getuid() == 0) {
        ASSERT_EQ(chown(dir.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
        ASSERT_EQ(chown(file.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
    }
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // The user reaches the folder, or nothing below says anything about read-only files.
    const std::string cannot = orv_test::AsAnotherUser([this] { return orv_test::WhatThisUserCannotDoIn(dir.string()); });
    ASSERT_TRUE(cannot.empty()) << cannot;
    const std::string before = orv_test::ReadFile(file);
    // The study as it was: its name and its modified mark.
    const std::string study = path + (doc.IsModified() ? " modified" : "");
    const std::string said = orv_test::AsAnotherUser([this] {
        ScriptedRun run(doc, host);
        CRunSet set(doc, run);
        set.Start(Panel(1), Settings(1, 0.1, 0.3, 0.1));
        Drive(set, run);
        std::string out;
        for (const std::string& m : host.messages) out += m + "\n";
        return out + doc.GetPathName() + (doc.IsModified() ? " modified" : "") + ", optimiser runs " +
               std::to_string(run.optimiserCalls);
    });
    std::string refusal(CDocument::kMsgReadOnly);
    refusal.replace(refusal.find("%1"), 2, file);
    EXPECT_EQ(said, refusal + "\n" + study + ", optimiser runs 0");
    EXPECT_TRUE(orv_test::ReadFile(file) == before) << "the value's file was written";
}
