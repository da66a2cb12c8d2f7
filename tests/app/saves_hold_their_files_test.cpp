// A document is written only to a file that no other program and no other window of this
// program has open, and the file it wrote is its own from then on. Save As onto the file of
// another program is refused as File/Open refuses it (that program is asked to come
// forward), onto the file of another window with a message of its own; nothing is written
// and the document keeps its name and its changes. After every save (File/Save, Save As,
// "Save changes?" Yes, a serial run's save, a run set's new file) a second program's open of
// the saved file and a second start of it are refused, and Save As lets the old file go.
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "framework/core/archive.h"
#include "framework/core/atomicfile.h"
#include "framework/core/docfilelock.h"
#include "framework/core/doctemplate.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/mdi.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "program_pair_fixture.h"
#include "res/resource.h"
#include "serial/ui/pedigreestructdlg.h"
#include "tests/app/file_dialog_questions.h"
#include "tests/common/modal_steps.h"
#include "tests/sample/smp_fixture.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv_apptest;
namespace r = orv::res;

// What the document would write now.
std::string Serialised(orv::CDocument& doc) {
    std::vector<uint8_t> bytes;
    orv::CArchive ar(bytes);
    doc.Serialize(ar);
    return std::string(bytes.begin(), bytes.end());
}

class SavedFilesTest : public ProgramPairTest {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        ProgramPairTest::TearDown();
        // The programs have ended: the requests still waiting on them end too.
        for (std::thread& t : m_requests) t.join();
        m_requests.clear();
    }
    // This program, started as part of the desktop: it holds the files of its documents.
    void StartHere() {
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        // A study opened from its file may ask for its pedigree structure: Cancel.
        orv::SetModalRunner<orv::CPedigreeStructDlg>([](orv::CPedigreeStructDlg&) { return static_cast<int>(orv::IDCANCEL); });
    }
    orv::CDocument* Open(const std::string& path) {
        orv::CDocument* doc = m_app->OpenDocumentFile(path);
        Pump();
        EXPECT_NE(doc, nullptr) << path;
        return doc;
    }
    // A new sample of 13 individuals, never saved.
    orv::CDocument* NewSample() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& d) { orv::smptest::MakeTraitSample(d); });
        EXPECT_NE(view, nullptr);
        orv::CDocument* doc = view != nullptr ? view->GetDocument() : nullptr;
        if (doc != nullptr) doc->SetModifiedFlag(true);
        return doc;
    }
    void Activate(orv::CDocument* doc) {
        const std::vector<orv::CMDIChildWnd*> frames = orv::FramesOfDocument(doc);
        ASSERT_FALSE(frames.empty());
        Frame()->MdiArea()->setActiveSubWindow(frames.front());
        Pump();
        ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    }
    std::string ActivePath() const {
        orv::CDocument* doc = Frame() != nullptr ? Frame()->GetActiveDocument() : nullptr;
        return doc != nullptr ? doc->GetPathName() : std::string();
    }
    bool IsOpen(orv::CDocument* doc) const {
        const std::vector<orv::CDocument*> open = m_app->GetDocManager().GetOpenDocuments();
        return std::find(open.begin(), open.end(), doc) != open.end();
    }
    // A real program of the test's runtime folder, started without a file, that takes open
    // requests on its own socket (another program is the one that listens for later starts).
    QProcess* StartAnotherProgram(const std::string& name) {
        QProcess* p = StartProgram(name, m_runtime, {});
        const std::string own = orv::OwnOpenRequestSocketPath(orv::OpenRequestFolder(), p->processId());
        EXPECT_TRUE(orv_test::PumpUntil([&] { return Answers(own); }, 30000)) << name << " does not listen";
        return p;
    }
    // Whether another program opened file (watched from before it started) and holds it now:
    // it takes the hold before it opens the file.
    ::testing::AssertionResult OpenedAndHeldElsewhere(OpenWatch& watch, const std::string& file) const {
        if (!orv_test::PumpUntil([&] { return watch.Opened(file); }, 30000))
            return ::testing::AssertionFailure() << "no program opened " << file;
        const int32_t holder = HolderOf(file);
        if (holder == 0 || holder == static_cast<int32_t>(getpid()))
            return ::testing::AssertionFailure() << file << " is not held by another program";
        return ::testing::AssertionSuccess();
    }
    // The other program opens path the way its File/Open does once the dialog has the name.
    // Sent from a thread of its own: that program asks this one to come forward before its
    // box, and this one answers only while its events run; the request is done only once that
    // program has handled it, which its unanswered box never lets it finish.
    void OpenIn(QProcess* program, const std::string& path) {
        const std::string socket = orv::OwnOpenRequestSocketPath(orv::OpenRequestFolder(), program->processId());
        m_requests.emplace_back([socket, path] { orv::SendOpenRequest(socket, path, 10000); });
    }
    std::vector<std::thread> m_requests;
};

// ---------------------------------------------------------------------------------------

class SaveAsNeverTakesAHeldFile : public SavedFilesTest {
protected:
    // A real program holds file (started first, so it also takes the files of later starts),
    // and this one is started as part of the desktop.
    void StartBesideAHolderOf(const std::string& file, QProcess*& holder) {
        OpenWatch watch({file});
        ASSERT_TRUE(watch.Watching());
        holder = StartProgram("holder", m_runtime, {QString::fromStdString(file)});
        ASSERT_TRUE(SomeoneListens());
        ASSERT_NO_FATAL_FAILURE(StartHere());
        ASSERT_TRUE(OpenedAndHeldElsewhere(watch, file));
    }
    // How the user names the file the document is written to.
    enum class Route { SaveAs, SaveOfANewSample, SaveChangesYesOfANewSample };
    static const char* Name(Route route) {
        switch (route) {
            case Route::SaveAs: return "Save As";
            case Route::SaveOfANewSample: return "File/Save of a new sample";
            case Route::SaveChangesYesOfANewSample: return "\"Save changes?\" Yes of a new sample";
        }
        return "";
    }
    // The document the route saves, in front: an opened copy for Save As, else a new sample;
    // modified either way.
    orv::CDocument* DocumentFor(Route route, const std::string& tag) {
        orv::CDocument* doc = route == Route::SaveAs ? Open(SampleCopy("mine-" + tag + ".smp")) : NewSample();
        if (doc == nullptr) return nullptr;
        doc->SetModifiedFlag(true);
        Activate(doc);
        return doc;
    }
    // The user saves doc the route's way and names target in the file dialog.
    void SaveBy(Route route, orv::CDocument* doc, const std::string& target) {
        orv::ScriptedFileDialogs files;
        files.Answer(target);
        switch (route) {
            case Route::SaveAs: Frame()->OnCommand(r::ID_FILE_SAVE_AS); break;
            case Route::SaveOfANewSample: Frame()->OnCommand(r::ID_FILE_SAVE); break;
            case Route::SaveChangesYesOfANewSample:
                m_boxes->Answer(orv::IDYES);
                orv::FramesOfDocument(doc).front()->close();
                break;
        }
        Pump();
        EXPECT_EQ(files.Requests().size(), 1u) << "the file dialog did not come";
    }
    std::vector<std::string> ExpectedBoxes(Route route, orv::CDocument* doc, const std::string& refusal) const {
        std::vector<std::string> texts;
        if (route == Route::SaveChangesYesOfANewSample) texts.push_back("Save changes to " + doc->GetTitle() + "?");
        if (!refusal.empty()) texts.push_back(refusal);
        return texts;
    }
    static constexpr Route kRoutes[] = {Route::SaveAs, Route::SaveOfANewSample, Route::SaveChangesYesOfANewSample};
};

TEST_F(SaveAsNeverTakesAHeldFile, AFileOpenInAnotherProgramOrWindowIsRefusedAndAFreeOneWritten) {
    // Another program has other.smp open; this one has a.smp open in a window.
    const std::string elsewhere = SampleCopy("other.smp");
    QProcess* holder = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBesideAHolderOf(elsewhere, holder));
    const std::string pid = std::to_string(holder->processId());
    const std::string here = SampleCopy("a.smp");
    ASSERT_EQ(link(here.c_str(), Tmp("a-link.smp").c_str()), 0);
    orv::CDocument* window = Open(here);
    ASSERT_NE(window, nullptr);
    std::vector<std::pair<int32_t, std::string>> broughtForward;
    orv::SetFileHeldElsewhereHandler(
        [&broughtForward](int32_t p, const std::string& path, orv::HeldElsewhereNotice) {
            broughtForward.emplace_back(p, path);
        });

    struct Target {
        const char* what;
        std::string path;
        std::string refusal;  // empty: the file is free and written
    };
    const Target targets[] = {
        {"another program's file", elsewhere, Replaced(orv::CDocument::kMsgSaveOpenElsewhere, elsewhere, pid)},
        {"another window's file", here, Replaced(orv::CDocument::kMsgOpenInAnotherWindow, here)},
        {"another name of another window's file", Tmp("a-link.smp"),
         Replaced(orv::CDocument::kMsgOpenInAnotherWindow, Tmp("a-link.smp"))},
        {"a file nobody has open", std::string(), std::string()},
    };
    int n = 0;
    for (const Target& t : targets) {
        for (const Route route : kRoutes) {
            SCOPED_TRACE(std::string(Name(route)) + " onto " + t.what);
            const std::string tag = std::to_string(++n);
            const std::string target = t.path.empty() ? SampleCopy("free-" + tag + ".smp") : t.path;
            const std::string before = orv_test::ReadFile(target);
            orv::CDocument* doc = DocumentFor(route, tag);
            ASSERT_NE(doc, nullptr);
            const std::string name = doc->GetPathName(), title = doc->GetTitle(), mine = Serialised(*doc);
            const std::vector<std::string> expected = ExpectedBoxes(route, doc, t.refusal);
            m_boxes->Clear();
            broughtForward.clear();
            SaveBy(route, doc, target);
            EXPECT_EQ(m_boxes->Texts(), expected);
            if (!t.refusal.empty()) {
                // Nothing written; the document as it was, its window still open.
                EXPECT_TRUE(orv_test::ReadFile(target) == before) << "the file was written";
                if (!IsOpen(doc)) {
                    ADD_FAILURE() << "the document was closed";
                    continue;
                }
                EXPECT_EQ(doc->GetPathName(), name);
                EXPECT_EQ(doc->GetTitle(), title);
                EXPECT_TRUE(doc->IsModified());
                EXPECT_FALSE(orv::FramesOfDocument(doc).empty());
                // Only the other program is asked to come forward, as File/Open asks it.
                if (t.path == elsewhere) {
                    EXPECT_FALSE(broughtForward.empty());
                    for (const auto& [p, path] : broughtForward) {
                        EXPECT_EQ(p, holder->processId());
                        EXPECT_EQ(path, elsewhere);
                    }
                } else {
                    EXPECT_TRUE(broughtForward.empty());
                }
                doc->SetModifiedFlag(false);
                orv::CloseDocument(doc);
            } else {
                EXPECT_TRUE(orv_test::ReadFile(target) == mine) << "the document was not written";
                if (route != Route::SaveChangesYesOfANewSample) {
                    EXPECT_EQ(doc->GetPathName(), target);
                    EXPECT_FALSE(doc->IsModified());
                    orv::CloseDocument(doc);
                }
                EXPECT_TRUE(broughtForward.empty());
            }
            Pump();
        }
    }
    // One window per file: a.smp is still the one window's.
    int windows = 0;
    for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments()) windows += orv::SamePath(d->GetPathName(), here) ? 1 : 0;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(holder->state(), QProcess::Running);
}

// A run set writes each value's file under a name made from the study's: a value's file
// that another program or another window has open stops the set before the value changes
// anything, with the refusal that Save As gives; the file keeps its bytes, the study its
// name and its analysis.
TEST_F(SaveAsNeverTakesAHeldFile, ARunSetStopsAtAValueFileOpenElsewhere) {
    const std::string heldFile = Tmp("held_P2_100.sim"), windowFile = Tmp("window_P2_100.sim");
    ASSERT_TRUE(orv_simtest::WriteStudy(heldFile));
    ASSERT_TRUE(orv_simtest::WriteStudy(windowFile));
    QProcess* holder = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBesideAHolderOf(heldFile, holder));
    orv::SetFileHeldElsewhereHandler([](int32_t, const std::string&, orv::HeldElsewhereNotice) {});
    ASSERT_NE(Open(windowFile), nullptr);
    struct Case {
        const char* study;
        std::string valueFile;
        std::string refusal;
    };
    const Case cases[] = {
        {"held.sim", heldFile,
         Replaced(orv::CDocument::kMsgSaveOpenElsewhere, heldFile, std::to_string(holder->processId()))},
        {"window.sim", windowFile, Replaced(orv::CDocument::kMsgOpenInAnotherWindow, windowFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.study);
        const std::string study = Tmp(c.study);
        ASSERT_TRUE(orv_simtest::WriteStudy(study));
        auto* doc = dynamic_cast<orv::CSimulDoc*>(Open(study));
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<orv::CSimulView*>(doc->m_pView);
        ASSERT_NE(view, nullptr);
        view->runPanel->SetControlText(orv::CSimulRunDlg::IDC_ITERS_ADDED, "1");
        const std::string before = orv_test::ReadFile(c.valueFile);
        orv_simtest::AnswerRunSetDialog("0.1", "0.2", "0.1");
        m_boxes->Clear();
        view->OnCmdMsg(r::ID_SERIAL_RUN_SET, orv::CN_COMMAND, nullptr, nullptr);
        ASSERT_TRUE(orv_test::PumpUntil([] { return orv::g_bSimulRunning.load() == 0; }, 600000));
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.refusal});
        EXPECT_TRUE(orv_test::ReadFile(c.valueFile) == before) << "the value's file was written";
        EXPECT_EQ(doc->GetPathName(), study);
        EXPECT_FALSE(doc->IsModified()) << "the study's analysis changed";
    }
}

// While Save As writes a new name (a large sample takes a while; here the save is stopped
// just before its rename), another program's save puts a file at that name. That file is
// kept: held by the other program, the save is refused as any save onto its file; held by
// none, the user is asked the file dialog's question, and only Yes replaces it. The file
// written is this program's before it has the name.
std::function<void(const std::string& target, const std::string& temporary)> g_duringTheWrite;

TEST_F(SaveAsNeverTakesAHeldFile, AFileMadeAtTheNameWhileTheSaveWritesIsKept) {
    QProcess* other = StartProgram("other", m_runtime, {});
    ASSERT_TRUE(SomeoneListens());
    ASSERT_NO_FATAL_FAILURE(StartHere());
    const std::string otherSocket = orv::OwnOpenRequestSocketPath(orv::OpenRequestFolder(), other->processId());
    ASSERT_TRUE(orv_test::PumpUntil([&] { return Answers(otherSocket); }, 30000));
    orv::SetFileHeldElsewhereHandler([](int32_t, const std::string&, orv::HeldElsewhereNotice) {});
    orv::SetBeforeRenameHook([](const std::string& target, const std::string& temporary) {
        if (g_duringTheWrite) g_duringTheWrite(target, temporary);
    });
    const std::string theirs = orv_test::ReadFile(orv_test::ExampleCopy("example.smp"));

    struct Case {
        const char* what;
        bool heldByTheOther;
        int answer;  // to the replace question
    };
    const Case cases[] = {
        {"the other program opens it", true, 0},
        {"nobody opens it, No", false, orv::IDNO},
        {"nobody opens it, Yes", false, orv::IDYES},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        const std::string target = Tmp("new-" + tag + ".smp");
        orv::CDocument* doc = DocumentFor(Route::SaveAs, tag);
        ASSERT_NE(doc, nullptr);
        const std::string name = doc->GetPathName(), mine = Serialised(*doc);
        bool stopped = false, heldBeforeItsName = false, heldThere = false;
        g_duringTheWrite = [&](const std::string& written, const std::string& temporary) {
            if (written != target || stopped) return;
            stopped = true;
            // The file about to take the name is this program's already.
            orv::CDocumentFileLock probe;
            int32_t holder = 0;
            heldBeforeItsName = probe.Take(temporary, &holder) == orv::CDocumentFileLock::Result::HeldElsewhere &&
                                holder == static_cast<int32_t>(getpid());
            probe.Release();
            // The other program's save: a whole file at the name, which that program opens.
            std::ofstream(target, std::ios::binary) << theirs;
            if (!c.heldByTheOther) return;
            OpenWatch watch({target});
            std::thread request([&] { orv::SendOpenRequest(otherSocket, target, 10000); });
            for (int waited = 0; waited < 3000 && !watch.Opened(target); ++waited) QThread::msleep(10);
            heldThere = HolderOf(target) == static_cast<int32_t>(other->processId());
            request.join();
        };
        m_boxes->Clear();
        if (c.answer != 0) m_boxes->Answer(c.answer);
        SaveBy(Route::SaveAs, doc, target);
        g_duringTheWrite = nullptr;
        ASSERT_TRUE(stopped) << "the save did not write";
        EXPECT_TRUE(heldBeforeItsName) << "the new file was not held before it had the name";
        if (c.heldByTheOther) {
            EXPECT_TRUE(heldThere) << "the other program did not take the file";
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Replaced(orv::CDocument::kMsgSaveOpenElsewhere, target,
                                                                          std::to_string(other->processId()))});
        } else {
            EXPECT_EQ(m_boxes->Texts(),
                      std::vector<std::string>{"new-" + tag + ".smp already exists.\nDo you want to replace it?"});
        }
        if (c.answer == orv::IDYES) {
            EXPECT_TRUE(orv_test::ReadFile(target) == mine) << "the document was not written";
            EXPECT_EQ(doc->GetPathName(), target);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_TRUE(doc->FileLock().Identity() == orv::IdentityOfFile(target)) << "the file written is not held";
        } else {
            // The other program's file as it made it; the document as it was.
            EXPECT_TRUE(orv_test::ReadFile(target) == theirs) << "the other program's file was replaced";
            EXPECT_EQ(doc->GetPathName(), name);
            EXPECT_TRUE(doc->IsModified());
        }
        // No temporary file is left beside it.
        for (const auto& e : std::filesystem::directory_iterator(m_dir.path().toStdString()))
            EXPECT_EQ(e.path().filename().string().find(orv::kTemporaryMark), std::string::npos) << e.path();
        doc->SetModifiedFlag(false);
        orv::CloseDocument(doc);
        Pump();
    }
    orv::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(other->state(), QProcess::Running);
}

using orv_apptest::FileDialogQuestions;

// With the real file dialog, a file open in another program or another window is refused
// when the user accepts its name, instead of the dialog's "already exists" question, and the
// dialog stays open for another name; a file nobody has open still gets that question (about
// the file that is written when the name is typed without its extension), and Yes saves.
TEST_F(SaveAsNeverTakesAHeldFile, TheFileDialogRefusesAHeldFileInsteadOfAskingToReplaceIt) {
    const std::string elsewhere = SampleCopy("other.smp");
    QProcess* holder = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartBesideAHolderOf(elsewhere, holder));
    const std::string here = SampleCopy("a.smp"), unopened = SampleCopy("free.smp");
    ASSERT_NE(Open(here), nullptr);
    std::vector<int32_t> broughtForward;
    orv::SetFileHeldElsewhereHandler([&broughtForward](int32_t p, const std::string&, orv::HeldElsewhereNotice) {
        broughtForward.push_back(p);
    });
    orv::CDocument* doc = DocumentFor(Route::SaveAs, "dialog");
    ASSERT_NE(doc, nullptr);
    const std::string name = doc->GetPathName(), mine = Serialised(*doc);
    const std::string otherBytes = orv_test::ReadFile(elsewhere), hereBytes = orv_test::ReadFile(here);

    struct Try {
        const char* what;
        std::string typed;
        std::string chosen;   // the file the dialog names
        std::string refusal;  // empty: nobody has it open, and the dialog asks
        QMessageBox::StandardButton answer;
    };
    const Try tries[] = {
        {"another program's file", elsewhere, elsewhere,
         Replaced(orv::CDocument::kMsgSaveOpenElsewhere, elsewhere, std::to_string(holder->processId())), QMessageBox::No},
        {"another program's file typed without its extension", Tmp("other"), elsewhere,
         Replaced(orv::CDocument::kMsgSaveOpenElsewhere, elsewhere, std::to_string(holder->processId())), QMessageBox::No},
        {"another window's file", here, here, Replaced(orv::CDocument::kMsgOpenInAnotherWindow, here), QMessageBox::No},
        {"a file nobody has open, No", unopened, unopened, std::string(), QMessageBox::No},
        {"the same typed without its extension, Yes", Tmp("free"), unopened, std::string(), QMessageBox::Yes},
    };
    FileDialogQuestions questions;
    bool fileDialog = false;
    auto step = [&](QWidget* dlg) {
        auto* files = qobject_cast<QFileDialog*>(dlg);
        if (files == nullptr) return;
        fileDialog = true;
        auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
        if (edit == nullptr) return ADD_FAILURE() << "no name field";
        for (const Try& t : tries) {
            SCOPED_TRACE(t.what);
            // The user types in the name field: it has the keys (given back after Qt's own
            // question, as a window manager gives them).
            dlg->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
            edit->setFocus();
            EXPECT_TRUE(orv_test::PumpUntil([edit] { return edit->hasFocus(); }, 5000));
            edit->setText(QString::fromStdString(t.typed));
            if (files->selectedFiles() != QStringList{QString::fromStdString(t.chosen)})
                return ADD_FAILURE() << "the dialog names " << files->selectedFiles().join(' ').toStdString();
            m_boxes->Clear();
            broughtForward.clear();
            questions.texts.clear();
            questions.answer = t.answer;
            QTest::keyClick(edit, Qt::Key_Return);
            Pump();
            if (!t.refusal.empty()) {
                EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{t.refusal});
                EXPECT_TRUE(questions.texts.empty()) << "the dialog asked: " << questions.texts.front();
                // Only the other program is asked to come forward, as File/Open asks it.
                EXPECT_EQ(broughtForward.empty(), t.chosen != elsewhere);
                for (const int32_t p : broughtForward) EXPECT_EQ(p, holder->processId());
            } else {
                EXPECT_TRUE(m_boxes->Texts().empty());
                EXPECT_EQ(questions.texts.size(), 1u);
                for (const std::string& q : questions.texts)
                    EXPECT_NE(q.find("free.smp already exists"), std::string::npos) << q;
            }
            // Refused or answered No: the dialog stays open for another name.
            EXPECT_EQ(dlg->isVisible(), t.answer == QMessageBox::No);
            if (!dlg->isVisible()) return;
        }
    };
    {
        orv_test::ModalSteps steps({{"", [&](QWidget* dlg) {
                                         step(dlg);
                                         if (dlg->isVisible()) {
                                             ADD_FAILURE() << "the file dialog stays open";
                                             static_cast<QDialog*>(dlg)->reject();
                                         }
                                     }}});
        Frame()->OnCommand(r::ID_FILE_SAVE_AS);
        Pump();
    }
    EXPECT_TRUE(fileDialog) << "the file dialog did not come";
    // Only the free file was written, and the document is its now.
    EXPECT_TRUE(orv_test::ReadFile(elsewhere) == otherBytes) << "another program's file was written";
    EXPECT_TRUE(orv_test::ReadFile(here) == hereBytes) << "another window's file was written";
    EXPECT_TRUE(orv_test::ReadFile(unopened) == mine) << "the free file was not written";
    EXPECT_EQ(doc->GetPathName(), unopened) << "was " << name;
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(holder->state(), QProcess::Running);
}

// ---------------------------------------------------------------------------------------

class TheHoldMovesWithEverySave : public SavedFilesTest {
protected:
    void SetUp() override {
        SavedFilesTest::SetUp();
        // The program that listens for later starts is stopped: a second start gives up on
        // it and opens its file itself, so what it meets is the hold alone.
        // It is stopped only once it has made its sockets: stopped while it makes one, it
        // would keep the folder's listen claim, which every other program waits on.
        m_listener = StartProgram("listener", m_runtime, {});
        ASSERT_TRUE(SomeoneListens());
        ASSERT_TRUE(SettledWithoutAFile(m_listener));
        ASSERT_TRUE(Stop(m_listener));
        ASSERT_NO_FATAL_FAILURE(StartHere());
        m_front = Open(SampleCopy("front.smp"));
        ASSERT_NE(m_front, nullptr);
    }
    // Another program's open of file and a second start with it are refused: each asks this
    // program to bring the file forward, and neither reads it.
    void ExpectRefusedElsewhere(const std::string& file, const std::string& tag) {
        OpenWatch watch({file});
        ASSERT_TRUE(watch.Watching());
        ASSERT_NO_FATAL_FAILURE(Activate(m_front));
        QProcess* other = StartAnotherProgram(tag + " open");
        OpenIn(other, file);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return ActivePath() == file; }, 30000))
            << "another program's open was not refused";
        ASSERT_NO_FATAL_FAILURE(Activate(m_front));
        StartProgram(tag + " start", m_runtime, {QString::fromStdString(file)});
        EXPECT_TRUE(orv_test::PumpUntil([&] { return ActivePath() == file; }, 30000))
            << "a second start with the file was not refused";
        EXPECT_TRUE(orv_test::PumpUntil([&] { return WentOn(tag + " start"); }, 30000))
            << "the second start did not go on past the stopped program";
        Pump();
        EXPECT_FALSE(watch.Opened(file)) << "another program read the file";
    }
    // The file is free: another program opens it, and once that one has ended, so does a
    // second start.
    void ExpectFree(const std::string& file, const std::string& tag) {
        {
            OpenWatch watch({file});
            ASSERT_TRUE(watch.Watching());
            QProcess* other = StartAnotherProgram(tag + " open old");
            OpenIn(other, file);
            EXPECT_TRUE(OpenedAndHeldElsewhere(watch, file)) << "another program's open was refused";
            End(other);
        }
        ASSERT_EQ(HolderOf(file), 0);
        OpenWatch watch({file});
        ASSERT_TRUE(watch.Watching());
        StartProgram(tag + " start old", m_runtime, {QString::fromStdString(file)});
        EXPECT_TRUE(OpenedAndHeldElsewhere(watch, file)) << "a second start was refused";
    }

    // A study saved as name and opened here; its window in front with one iteration to add.
    orv::CSimulView* OpenStudy(const std::string& name) {
        const std::string path = Tmp(name);
        if (!orv_simtest::WriteStudy(path)) return nullptr;
        auto* doc = dynamic_cast<orv::CSimulDoc*>(Open(path));
        auto* view = doc != nullptr ? dynamic_cast<orv::CSimulView*>(doc->m_pView) : nullptr;
        if (view != nullptr) view->runPanel->SetControlText(orv::CSimulRunDlg::IDC_ITERS_ADDED, "1");
        return view;
    }
    static void Run(orv::CCmdTarget* target, uint32_t id) { target->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr); }

    QProcess* m_listener = nullptr;
    orv::CDocument* m_front = nullptr;
};

TEST_F(TheHoldMovesWithEverySave, ASecondProgramNeverOpensTheSavedFile) {
    struct Saved {
        std::string file;     // the file the save wrote
        std::string oldFile;  // the file the document left (Save As), else empty
    };
    struct Case {
        const char* name;
        std::function<Saved()> save;
    };
    const Case cases[] = {
        {"File/Save",
         [&] {
             orv::CDocument* doc = Open(SampleCopy("saved.smp"));
             doc->SetModifiedFlag(true);
             Activate(doc);
             Frame()->OnCommand(r::ID_FILE_SAVE);
             Pump();
             EXPECT_FALSE(doc->IsModified());
             return Saved{doc->GetPathName(), std::string()};
         }},
        {"Save As to a new name",
         [&] {
             const std::string old = SampleCopy("before.smp");
             orv::CDocument* doc = Open(old);
             Activate(doc);
             orv::ScriptedFileDialogs files;
             files.Answer(Tmp("after.smp"));
             Frame()->OnCommand(r::ID_FILE_SAVE_AS);
             Pump();
             EXPECT_EQ(doc->GetPathName(), Tmp("after.smp"));
             return Saved{Tmp("after.smp"), old};
         }},
        {"\"Save changes?\" Yes",
         [&] {
             // Sample/Exit: Yes for the first sample, Cancel for the second keeps the program.
             orv::CDocument* doc = Open(SampleCopy("changes.smp"));
             orv::CDocument* kept = Open(SampleCopy("kept.smp"));
             doc->SetModifiedFlag(true);
             kept->SetModifiedFlag(true);
             m_boxes->Clear();
             m_boxes->Answer(orv::IDYES);
             m_boxes->Answer(orv::IDCANCEL);
             Frame()->OnCommand(r::ID_APP_EXIT);
             Pump();
             EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Save changes to changes.smp?", "Save changes to kept.smp?"}));
             EXPECT_TRUE(Frame()->isVisible());
             EXPECT_FALSE(doc->IsModified());
             kept->SetModifiedFlag(false);
             return Saved{doc->GetPathName(), std::string()};
         }},
        {"the serial run's save",
         [&] {
             orv::CSimulView* view = OpenStudy("run.sim");
             EXPECT_NE(view, nullptr);
             if (view == nullptr) return Saved{};
             m_boxes->Clear();
             Run(view, r::ID_SERIAL_RUN);
             EXPECT_TRUE(orv_simtest::WaitForSerialRunEnd(*m_boxes));
             Pump();
             EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgSimulationFinished});
             // The file it read is the backup now.
             EXPECT_EQ(view->GetSimulDoc()->GetPathName(), Tmp("run.sim"));
             return Saved{Tmp("run.sim"), std::string()};
         }},
        {"a run set's new file",
         [&] {
             orv::CSimulView* view = OpenStudy("set.sim");
             EXPECT_NE(view, nullptr);
             if (view == nullptr) return Saved{};
             orv_simtest::AnswerRunSetDialog("0.1", "0.2", "0.1");
             m_boxes->Clear();
             Run(view, r::ID_SERIAL_RUN_SET);
             EXPECT_TRUE(orv_test::PumpUntil([] { return orv::g_bSimulRunning.load() == 0; }, 600000));
             Pump();
             EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgSimulationFinished});
             const std::string file = Tmp("set_P2_100.sim");
             EXPECT_EQ(view->GetSimulDoc()->GetPathName(), file);
             return Saved{file, Tmp("set.sim")};
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++n);
        const Saved saved = c.save();
        ASSERT_FALSE(saved.file.empty());
        m_boxes->Clear();
        ExpectRefusedElsewhere(saved.file, tag);
        if (!saved.oldFile.empty()) ExpectFree(saved.oldFile, tag);
        // Only the refusals' requests to come forward reached this program: no box here.
        EXPECT_TRUE(m_boxes->Texts().empty());
    }
}

}  // namespace
