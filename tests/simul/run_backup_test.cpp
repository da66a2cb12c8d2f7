// A run's save and the file at its backup name. The Simulation run, the marker set's run and
// the LD computation each save with a backup ("<name>b.sim", "<name>b.set"), which the save
// put by rename over whatever was at that name: a read-only file there, or one open in
// another program or in another window of this program, was replaced without a word. Now
// the backup name follows the rules of every other save: such a file stays as it was, the
// run says so once (naming it), and the document itself is saved all the same; a writable
// backup that nobody has open is replaced. A run's save that fails names the file and the
// cause, as File/Save does, once a run. Root writes any file, so the cases of a file's
// permission run as an ordinary user where the test runs as root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/docfilelock.h"
#include "framework/core/doctemplate.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/runflags.h"
#include "simul/ldcompute.h"
#include "simul/ldrun.h"
#include "simul/markersetrun.h"
#include "tests/common/as_another_user.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/common/test_files.h"
#include "tests/common/user_file_cases.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

std::string Named(const char* message, const std::string& path) {
    std::string text(message);
    return text.replace(text.find("%1"), 2, path);
}

// The file as it is on disk: its bytes, which file it is and its mode.
using FileState = orv_test::OnDisk;
FileState StateOf(const std::string& path) { return orv_test::OnDiskAt(path); }

// Every pair of an LD computation estimated at once.
struct QuickPairs : ILdPairEstimator {
    LdPairResult Estimate(size_t, size_t) override { return LdPairResult{0, 0.5, 0.3, 0.4, -5, -6}; }
};

enum class Kind { Simulation, MarkerSet, Ld };

const char* NameOf(Kind k) {
    switch (k) {
        case Kind::Simulation: return "the Simulation run";
        case Kind::MarkerSet: return "the marker set's run";
        default: return "the LD computation";
    }
}

// The three runs on documents of their own in one folder: a Simulation document x.sim (the
// example pedigrees, one strong gene, one segregation model) run for two iterations, and the
// marker set screen.set of the fixture, run through its six cases or through its LD table.
// Each saves at least twice: after its first iteration or row (the autosave, since the last
// autosave was long ago) and at its end.
class RunBackupTest : public MarkerSetRunFixture {
protected:
    void SetUp() override {
        MarkerSetRunFixture::SetUp();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override {
        study.reset();
        SetDocumentLockFolder(std::string());
        chmod(dir.c_str(), 0755);
        MarkerSetRunFixture::TearDown();
    }

    // A fresh document of the run, saved once at its file (the file and the backup name).
    void Prepare(Kind k) {
        Fresh();
        boxes.Clear();
        if (k == Kind::Simulation) {
            study = std::make_unique<CSimulDoc>();
            CrtSrand(12345);
            CVesku1Doc smp;
            ASSERT_TRUE(smp.OnOpenDocument(serial_test::ExamplePath()));
            study->AdoptSample(smp);
            TraitModelSettings s;
            s.geneLocus[0] = 0;
            s.herit[0] = 0.9;
            s.dominance[0] = 0.0;
            s.freqIndex[0] = 2;
            ASSERT_EQ(RunTraitModel(*study, s), 1);
            serial_test::AddSegregationModel(*study, "M1");
            file = (dir / "x.sim").string();
            backup = (dir / "xb.sim").string();
            study->SetPathName(file);
            ASSERT_TRUE(study->OnSaveDocument(file));
        } else {
            AddModel(*doc, doc->computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
            if (k == Kind::Ld) {
                ASSERT_TRUE(ApplyLdDepth(*doc, 2, nullptr));
            }
            file = doc->GetPathName();
            backup = (dir / "screenb.set").string();
            ASSERT_TRUE(doc->OnSaveDocument(file));
        }
        host.messages.clear();
    }
    CDocument& Document(Kind k) { return k == Kind::Simulation ? static_cast<CDocument&>(*study) : *doc; }

    // Runs to the end on this thread (the LD computation on its worker, this thread pumping
    // its reports). What the run said, the host's messages and then the boxes.
    std::vector<std::string> Run(Kind k) {
        g_nLastAutosave = 0;
        if (k == Kind::Simulation) {
            serial_test::ScriptedRun run(*study, host);
            run.iterationsLeft = 2;
            g_bSimulRunning = 1;
            study->runningMark = 1;
            run.Execute();
            run.OnSimulationDone(run.EndReason());
        } else if (k == Kind::MarkerSet) {
            ScriptedSetRun run(*doc, host);
            RunHere(run);
        } else {
            orvtest::QueueDispatcher queue;
            CLdComputation ld([&queue](std::function<void()> c) { queue.Post(std::move(c)); });
            ld.autosaveSeconds = -1;  // every row saves
            const bool started =
                ld.Start(*doc, [](std::atomic<int32_t>&) { return std::make_unique<QuickPairs>(); }, nullptr);
            if (!started) return {"not started"};
            while (ld.Running()) {
                queue.RunPending();
                std::this_thread::yield();
            }
            queue.RunPending();
        }
        std::vector<std::string> said = host.messages;
        for (const std::string& t : boxes.Texts()) said.push_back(t);
        return said;
    }

    // The same as a line: what was said, then whether the document is still modified.
    std::string RunToText(Kind k) {
        std::string out;
        for (const std::string& m : Run(k)) out += m + "\n";
        return out + (Document(k).IsModified() ? "modified" : "saved");
    }

    // The folder, the document's file and the backup belong to the user the run runs as (the
    // document knows its file as it is then), and so does a temporary folder for the run's
    // reports.
    void GiveToAnotherUser(Kind k) {
        std::filesystem::create_directories(dir / "tmp");
        if (getuid() != 0) return;
        const uid_t u = orv_test::AnotherUserId();
        for (const std::string& p : {dir.string(), file, backup, (dir / "tmp").string()})
            ASSERT_EQ(chown(p.c_str(), u, u), 0) << p;
        Document(k).RememberFileStamp(file, StampOfFile(file));
    }
    // Runs as that user (in a child process where the test runs as root), the run's reports
    // in that folder.
    std::string RunAsAnotherUser(Kind k) {
        return orv_test::AsAnotherUser([this, k] {
            setenv("TMP", (dir / "tmp").c_str(), 1);
            return RunToText(k);
        });
    }

    std::unique_ptr<CSimulDoc> study;
    std::string file, backup;
    MessageBoxRecorder boxes;
};

// ---------------------------------------------------------------------------------------
// The backup name

// A process that holds a file as another vesku1 program does while it has it open.
class AnotherProgramHolding {
public:
    explicit AnotherProgramHolding(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            CDocumentFileLock held;
            const char ok = held.Take(path) == CDocumentFileLock::Result::Taken ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char ok = 0;
        m_ready = m_pid > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~AnotherProgramHolding() {
        if (m_pid > 0 && kill(m_pid, SIGKILL) == 0) waitpid(m_pid, nullptr, 0);
    }
    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

enum class AtBackup { ReadOnly, HeldByAnotherProgram, OpenInAnotherWindow, Free };

const char* NameOf(AtBackup b) {
    switch (b) {
        case AtBackup::ReadOnly: return "a read-only backup";
        case AtBackup::HeldByAnotherProgram: return "a backup open in another program";
        case AtBackup::OpenInAnotherWindow: return "a backup open in another window";
        default: return "a writable backup nobody has open";
    }
}

using NoSaveTouchesAnotherFileInARunsBackup = RunBackupTest;

TEST_F(NoSaveTouchesAnotherFileInARunsBackup, ARunsBackupFollowsTheRulesOfEverySave) {
    const std::string earlier = "an earlier backup";
    for (const Kind kind : {Kind::Simulation, Kind::MarkerSet, Kind::Ld}) {
        for (const AtBackup at :
             {AtBackup::ReadOnly, AtBackup::HeldByAnotherProgram, AtBackup::OpenInAnotherWindow, AtBackup::Free}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + " with " + NameOf(at));
            ASSERT_NO_FATAL_FAILURE(Prepare(kind));
            std::ofstream(backup, std::ios::binary) << earlier;
            const FileState backupBefore = StateOf(backup);
            const FileState fileBefore = StateOf(file);
            std::string said;
            std::vector<std::string> expected;
            if (at == AtBackup::ReadOnly) {
                ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(kind));
                ASSERT_EQ(chmod(backup.c_str(), 0444), 0);
                const FileState readOnly = StateOf(backup);
                said = RunAsAnotherUser(kind);
                expected = {Named(CDocument::kMsgReadOnly, backup), kMsgSimulationFinished};
                EXPECT_TRUE(StateOf(backup) == readOnly) << "the read-only backup was replaced";
            } else if (at == AtBackup::HeldByAnotherProgram) {
                ASSERT_TRUE(SetDocumentLockFolder((dir / "locks").string()));
                AnotherProgramHolding holder(backup);
                ASSERT_TRUE(holder.Ready());
                said = RunToText(kind);
                std::string text(CDocument::kMsgSaveOpenElsewhere);
                text.replace(text.find("%1"), 2, backup);
                text.replace(text.find("%2"), 2, std::to_string(holder.Pid()));
                expected = {text, kMsgSimulationFinished};
                EXPECT_TRUE(StateOf(backup) == backupBefore) << "the other program's file was replaced";
                SetDocumentLockFolder(std::string());
            } else if (at == AtBackup::OpenInAnotherWindow) {
                // The backup open as a document of this program, in another window.
                CDocManager program;
                auto made = std::make_unique<CDocTemplate>(2, "\n\nSimulation\n\n.sim\n\n", nullptr);
                CDocTemplate& sims = *made;
                program.AddDocTemplate(std::move(made));
                CSimulDoc other;
                other.SetPathName(backup);
                sims.AddDocument(&other);
                said = RunToText(kind);
                sims.RemoveDocument(&other);
                expected = {Named(CDocument::kMsgOpenInAnotherWindow, backup), kMsgSimulationFinished};
                EXPECT_TRUE(StateOf(backup) == backupBefore) << "the other window's file was replaced";
            } else {
                said = RunToText(kind);
                expected = {kMsgSimulationFinished};
                // Replaced: the backup is a whole document now, the file as it was before the
                // run's last save.
                EXPECT_NE(orv_test::ReadFile(backup), earlier);
                std::unique_ptr<CDocument> reread;
                if (kind == Kind::Simulation)
                    reread = std::make_unique<CSimulDoc>();
                else
                    reread = std::make_unique<CMarkerSetDoc>();
                MessageBoxRecorder quiet;
                EXPECT_TRUE(reread->OnOpenDocument(backup)) << "the backup is no document";
            }
            std::string expectedText;
            for (const std::string& m : expected) expectedText += m + "\n";
            // Said once, though the run saved more than once; the document saved all the same.
            EXPECT_EQ(said, expectedText + "saved");
            EXPECT_FALSE(StateOf(file).bytes == fileBefore.bytes) << "the document was not saved";
            chmod(backup.c_str(), 0644);
        }
    }
}

// ---------------------------------------------------------------------------------------
// A save that fails

// A run's save refused by the folder (the user may write the file but not its folder, where
// the new file is made) says what File/Save says, naming the file and the folder, once a
// run; the run ends as it does and the document stays modified.
using ARunsFailedSaveSaysWhy = RunBackupTest;

TEST_F(ARunsFailedSaveSaysWhy, TheFileAndTheCauseOnceARun) {
    for (const Kind kind : {Kind::Simulation, Kind::MarkerSet, Kind::Ld}) {
        SCOPED_TRACE(NameOf(kind));
        ASSERT_NO_FATAL_FAILURE(Prepare(kind));
        std::ofstream(backup, std::ios::binary) << "an earlier backup";
        ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(kind));
        const FileState fileBefore = StateOf(file);
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        const std::string said = RunAsAnotherUser(kind);
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        std::string refused(CDocument::kMsgFolderNotWritable);
        refused.replace(refused.find("%1"), 2, FileTitle(file));
        refused.replace(refused.find("%2"), 2, dir.string());
        EXPECT_EQ(said, refused + "\n" + kMsgSimulationFinished + "\nmodified");
        EXPECT_TRUE(StateOf(file) == fileBefore);
    }
}

// ---------------------------------------------------------------------------------------
// A second LD computation in the same window

// The pairs of an LD computation, the user cancelling as the pair of row stopRow is
// computed (the stop word set, the pair ending as a model that saw it does); stopRow -1
// never.
struct PairsCancelledAtRow : ILdPairEstimator {
    PairsCancelledAtRow(std::atomic<int32_t>& s, int row) : stop(s), stopRow(row) {}
    LdPairResult Estimate(size_t first, size_t) override {
        if (stopRow >= 0 && first >= static_cast<size_t>(stopRow)) {
            stop.store(1);
            return LdPairResult{1, 0, 0, 0, 0, 0};
        }
        return LdPairResult{0, 0.5, 0.3, 0.4, -5, -6};
    }
    std::atomic<int32_t>& stop;
    int stopRow;
};

// A window's LD computation is one object for all its runs: what one run said is no reason
// for the next to keep quiet, since the user may have answered the first box long ago and
// the backup or the folder may be as it was. Two runs in a row: the first cancelled after
// its first row (its autosave meets the refusal), the second resuming to the end; each says
// the refusal once. The second run is seen as the user sees it, by its boxes.
using TheLdComputationSaysItAgainOnANewRun = RunBackupTest;

TEST_F(TheLdComputationSaysItAgainOnANewRun, ARefusalOfTheFirstRunIsSaidInTheSecond) {
    enum class Refusal { ReadOnlyBackup, BackupHeldByAnotherProgram, FolderNotWritable };
    struct Case {
        const char* what;
        Refusal refusal;
    };
    const Case cases[] = {
        {"a read-only backup", Refusal::ReadOnlyBackup},
        {"a backup open in another program", Refusal::BackupHeldByAnotherProgram},
        {"a save that fails (the folder is not writable)", Refusal::FolderNotWritable},
    };
    // Both runs on one computation: what each said, then whether the document is saved.
    const auto twoRuns = [this] {
        orvtest::QueueDispatcher queue;
        CLdComputation ld([&queue](std::function<void()> c) { queue.Post(std::move(c)); });
        ld.autosaveSeconds = -1;  // every row saves
        std::string out;
        for (const int stopRow : {1, -1}) {
            boxes.Clear();
            const bool started = ld.Start(
                *doc, [stopRow](std::atomic<int32_t>& stop) { return std::make_unique<PairsCancelledAtRow>(stop, stopRow); },
                nullptr);
            if (!started) return out + "not started\n";
            while (ld.Running()) {
                queue.RunPending();
                std::this_thread::yield();
            }
            queue.RunPending();
            out += stopRow >= 0 ? "cancelled run:\n" : "next run:\n";
            for (const std::string& t : boxes.Texts()) out += t + "\n";
        }
        return out + (doc->IsModified() ? "modified" : "saved");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Prepare(Kind::Ld));
        std::ofstream(backup, std::ios::binary) << "an earlier backup";
        std::string said, refusal, end = "saved";
        if (c.refusal == Refusal::BackupHeldByAnotherProgram) {
            ASSERT_TRUE(SetDocumentLockFolder((dir / "locks").string()));
            AnotherProgramHolding holder(backup);
            ASSERT_TRUE(holder.Ready());
            said = twoRuns();
            refusal = CDocument::kMsgSaveOpenElsewhere;
            refusal.replace(refusal.find("%1"), 2, backup);
            refusal.replace(refusal.find("%2"), 2, std::to_string(holder.Pid()));
            SetDocumentLockFolder(std::string());
        } else {
            ASSERT_NO_FATAL_FAILURE(GiveToAnotherUser(Kind::Ld));
            if (c.refusal == Refusal::ReadOnlyBackup) {
                ASSERT_EQ(chmod(backup.c_str(), 0444), 0);
                refusal = Named(CDocument::kMsgReadOnly, backup);
            } else {
                ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
                refusal = CDocument::kMsgFolderNotWritable;
                refusal.replace(refusal.find("%1"), 2, FileTitle(file));
                refusal.replace(refusal.find("%2"), 2, dir.string());
                end = "modified";
            }
            said = orv_test::AsAnotherUser([&] {
                setenv("TMP", (dir / "tmp").c_str(), 1);
                return twoRuns();
            });
            ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        }
        EXPECT_EQ(said, "cancelled run:\n" + refusal + "\n" + kMsgSimulationStopped + "\nnext run:\n" + refusal + "\n" +
                            kMsgSimulationFinished + "\n" + end);
        chmod(backup.c_str(), 0644);
    }
}

}  // namespace
