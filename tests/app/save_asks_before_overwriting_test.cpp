// A document never writes over a file that another program saved after the document read
// it (or last wrote it) without asking. The same sample open in two programs: an edit saved
// in one was lost, without a word, when the other saved. Now Save, Ctrl+S and the save of a
// closing window or of the program's exit ask, naming the file, with No (write nothing) the
// default; No leaves the other program's file and keeps the document modified (and the
// window open), Yes writes. A file rewritten in place with its size and time kept asks too. A
// file the document wrote itself (saved twice, the second save finds the first one's file),
// or one deleted meanwhile, is written without a question. The same holds for the save a serial run makes when it ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/core/archive.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "results/ui/savetabledlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"
#include "tests/app/main_frame_keys.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"
#include "tests/results/owner_fixture.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
namespace fs = std::filesystem;

// How the user saves.
enum class Route { SaveCommand, CtrlS, CloseWindow };

const char* Name(Route r) {
    switch (r) {
        case Route::SaveCommand: return "File/Save";
        case Route::CtrlS: return "Ctrl+S";
        case Route::CloseWindow: return "closing the window";
    }
    return "";
}

std::string Question(const std::string& path) {
    return "The file " + path +
           " was changed on disk after it was opened here.\nDo you want to overwrite it with this document?";
}

// What the document would write now.
std::string Serialised(CDocument& doc) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    doc.Serialize(ar);
    return std::string(bytes.begin(), bytes.end());
}

// Another program's save: a new file written beside it and renamed over it.
void ReplaceOnDisk(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".other";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(::rename(temp.c_str(), path.c_str()), 0);
}

class SaveAsksBeforeOverwritingANewerFile : public orv_simtest::RunSetWindowTest {
protected:
    void SetUp() override {
        RunSetWindowTest::SetUp();
        // A study opened from its file may ask for its pedigree structure: Cancel.
        SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg&) { return static_cast<int>(IDCANCEL); });
        Frame()->show();
        Frame()->activateWindow();
        Pump();
    }
    std::string Tmp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    // A document of the kind of ext, written by the program and opened through File/Open's
    // way in; its window in front.
    CDocument* OpenKind(const std::string& ext) {
        std::string path;
        if (ext == ".smp") {
            path = orv_test::ExampleCopy("example.smp");
        } else if (ext == ".sim") {
            path = Tmp("study.sim");
            CSimulDoc doc;
            orv_simtest::MakeSimulation(doc, 3);
            EXPECT_TRUE(doc.OnSaveDocument(path));
        } else {
            path = Tmp("screen.set");
            CVesku1Doc* source = nullptr;
            CMarkerSetDoc* set = orv_simtest::OpenExampleMarkerSet(*m_app, &source);
            if (set == nullptr) return nullptr;
            EXPECT_TRUE(set->OnSaveDocument(path));
            CloseDocument(set);
            CloseDocument(source);
            Pump();
        }
        CDocument* doc = m_app->OpenDocumentFile(path);
        Pump();
        EXPECT_NE(doc, nullptr) << path;
        if (doc == nullptr) return nullptr;
        Activate(doc);
        m_boxes->Clear();
        return doc;
    }

    void Activate(CDocument* doc) {
        std::vector<CMDIChildWnd*> frames = FramesOfDocument(doc);
        ASSERT_FALSE(frames.empty());
        Frame()->MdiArea()->setActiveSubWindow(frames.front());
        Pump();
        ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    }

    bool FrameHasTheKeys() const { return orv_apptest::FrameHasTheKeys(Frame()); }
    QAction* MenuItem(uint32_t id) const { return orv_apptest::MenuItem(Frame(), id); }

    // The user saves doc (its window in front) the given way. Closing answers the "Save
    // changes" question Yes; answer is queued for the question that may follow.
    void SaveBy(Route route, CDocument* doc) {
        Activate(doc);
        switch (route) {
            case Route::SaveCommand: {
                QAction* save = MenuItem(res::ID_FILE_SAVE);
                ASSERT_NE(save, nullptr);
                ASSERT_TRUE(save->isEnabled());
                save->trigger();
                break;
            }
            case Route::CtrlS:
                ASSERT_TRUE(FrameHasTheKeys());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                break;
            case Route::CloseWindow:
                FramesOfDocument(doc).front()->close();
                break;
        }
        Pump();
    }

    bool IsOpen(CDocument* doc) const {
        const std::vector<CDocument*> open = m_app->GetDocManager().GetOpenDocuments();
        return std::find(open.begin(), open.end(), doc) != open.end();
    }

    // After a save the given way that wrote mine: the file holds it, and the document is
    // unmodified, or gone with the window that was closed to save it.
    void ExpectSaved(Route route, CDocument* doc, const std::string& path, const std::string& mine) {
        EXPECT_EQ(orv_test::ReadFile(path), mine);
        if (route == Route::CloseWindow) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Pump();
            EXPECT_FALSE(IsOpen(doc));
        } else {
            EXPECT_FALSE(doc->IsModified());
        }
    }

    // Every document closed without saving, for the next case.
    void CloseAll() {
        for (CDocument* d : m_app->GetDocManager().GetOpenDocuments()) {
            d->SetModifiedFlag(false);
            CloseDocument(d);
        }
        Pump();
    }
};

constexpr const char* kKinds[] = {".smp", ".sim", ".set"};
constexpr Route kRoutes[] = {Route::SaveCommand, Route::CtrlS, Route::CloseWindow};

// Every kind of document, every way of saving: the question, No keeps the other program's
// file and the document's changes, Yes writes the document.
TEST_F(SaveAsksBeforeOverwritingANewerFile, AFileSavedElsewhereIsOverwrittenOnlyOnYes) {
    for (const char* ext : kKinds) {
        for (Route route : kRoutes) {
            SCOPED_TRACE(std::string(ext) + ", " + Name(route));
            CDocument* doc = OpenKind(ext);
            ASSERT_NE(doc, nullptr);
            const std::string path = doc->GetPathName();
            doc->SetModifiedFlag(true);
            const std::string other = orv_test::ReadFile(path) + "another program's save";
            ASSERT_NO_FATAL_FAILURE(ReplaceOnDisk(path, other));
            const std::string saveChanges = "Save changes to " + fs::path(path).filename().string() + "?";
            std::vector<std::string> expected;
            if (route == Route::CloseWindow) {
                m_boxes->Answer(IDYES);
                expected.push_back(saveChanges);
            }
            expected.push_back(Question(path));

            // No (the default: nothing queued for it).
            SaveBy(route, doc);
            EXPECT_EQ(m_boxes->Texts(), expected);
            const std::vector<RecordedBox> boxes = m_boxes->Boxes();
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().flags, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
            EXPECT_EQ(boxes.back().caption, "vesku1");
            EXPECT_EQ(boxes.back().answer, IDNO);
            EXPECT_EQ(orv_test::ReadFile(path), other);
            ASSERT_TRUE(IsOpen(doc));
            EXPECT_TRUE(doc->IsModified());
            EXPECT_FALSE(FramesOfDocument(doc).empty());

            // Asked again, Yes: the document is written.
            m_boxes->Clear();
            if (route == Route::CloseWindow) m_boxes->Answer(IDYES);
            m_boxes->Answer(IDYES);
            const std::string mine = Serialised(*doc);
            SaveBy(route, doc);
            EXPECT_EQ(m_boxes->Texts(), expected);
            ExpectSaved(route, doc, path, mine);
            if (route != Route::CloseWindow) {
                // The file it wrote is its own: the next save asks nothing.
                m_boxes->Clear();
                doc->SetModifiedFlag(true);
                SaveBy(route, doc);
                EXPECT_TRUE(m_boxes->Texts().empty());
                EXPECT_FALSE(doc->IsModified());
            }
            CloseAll();
        }
    }
}

// A file nobody else touched, and one deleted meanwhile, is written without a question, and
// so is the file after the document's own save (each save puts a new file in the name's
// place).
TEST_F(SaveAsksBeforeOverwritingANewerFile, AnUnchangedOrDeletedFileSavesWithoutAQuestion) {
    for (const char* ext : kKinds) {
        for (Route route : kRoutes) {
            for (bool deleted : {false, true}) {
                SCOPED_TRACE(std::string(ext) + ", " + Name(route) + (deleted ? ", file deleted" : ", file unchanged"));
                CDocument* doc = OpenKind(ext);
                ASSERT_NE(doc, nullptr);
                const std::string path = doc->GetPathName();
                const std::string name = fs::path(path).filename().string();
                if (route != Route::CloseWindow) {
                    // Saved once already: its own file.
                    doc->SetModifiedFlag(true);
                    SaveBy(route, doc);
                    ASSERT_TRUE(m_boxes->Texts().empty());
                }
                doc->SetModifiedFlag(true);
                if (deleted) ASSERT_EQ(::unlink(path.c_str()), 0);
                const std::string mine = Serialised(*doc);
                if (route == Route::CloseWindow) m_boxes->Answer(IDYES);
                SaveBy(route, doc);
                EXPECT_EQ(m_boxes->Texts(), route == Route::CloseWindow ? std::vector<std::string>{"Save changes to " + name + "?"}
                                                                        : std::vector<std::string>{});
                ExpectSaved(route, doc, path, mine);
                m_boxes->Clear();
                CloseAll();
            }
        }
    }
}

// A file written in place (same file, same size, other bytes) counts as changed too.
TEST_F(SaveAsksBeforeOverwritingANewerFile, AFileWrittenInPlaceAsks) {
    CDocument* doc = OpenKind(".smp");
    ASSERT_NE(doc, nullptr);
    const std::string path = doc->GetPathName();
    doc->SetModifiedFlag(true);
    std::string other = orv_test::ReadFile(path);
    ASSERT_FALSE(other.empty());
    other.back() = static_cast<char>(other.back() ^ 0x5A);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The file system's clock moves on in steps of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(other.data(), static_cast<std::streamsize>(other.size()));
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    SaveBy(Route::SaveCommand, doc);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Question(path)});
    EXPECT_EQ(orv_test::ReadFile(path), other);
    EXPECT_TRUE(doc->IsModified());
}

// A file rewritten in place with its size and modification time kept (dd conv=notrunc of a
// few bytes, then touch -r to the time it had, as cp -p or a tool that keeps times leaves
// it) counts as changed too: its status-change time moved, and nobody can set that back.
TEST_F(SaveAsksBeforeOverwritingANewerFile, AFileRewrittenInPlaceWithItsSizeAndTimeKeptAsks) {
    for (const char* ext : kKinds) {
        SCOPED_TRACE(ext);
        CDocument* doc = OpenKind(ext);
        ASSERT_NE(doc, nullptr);
        const std::string path = doc->GetPathName();
        doc->SetModifiedFlag(true);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        ASSERT_GE(before.st_size, 4);
        // The file system's clock moves on in steps of a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string other = orv_test::ReadFile(path);
        const size_t at = other.size() / 2 - 2;
        for (size_t i = at; i < at + 4; ++i) other[i] = static_cast<char>(other[i] ^ 0x5A);
        {
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, other.data() + at, 4, static_cast<off_t>(at)), 4);
            ::close(fd);
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

        SaveBy(Route::CtrlS, doc);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Question(path)});
        EXPECT_TRUE(orv_test::ReadFile(path) == other) << "the rewritten file was written over";
        EXPECT_TRUE(doc->IsModified());
        CloseAll();
    }
}

// Sample/Exit: "Save changes?" Yes, then the question; No keeps the program and every
// document open, the file as the other program left it.
TEST_F(SaveAsksBeforeOverwritingANewerFile, ExitKeepsTheProgramOnNo) {
    CDocument* doc = OpenKind(".smp");
    ASSERT_NE(doc, nullptr);
    const std::string path = doc->GetPathName();
    doc->SetModifiedFlag(true);
    const std::string other = orv_test::ReadFile(path) + "another program's save";
    ASSERT_NO_FATAL_FAILURE(ReplaceOnDisk(path, other));
    QAction* exit = MenuItem(res::ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    m_boxes->Answer(IDYES);
    exit->trigger();
    Pump();
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Save changes to example.smp?", Question(path)}));
    EXPECT_EQ(orv_test::ReadFile(path), other);
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    EXPECT_TRUE(Frame()->isVisible());
    ASSERT_TRUE(IsOpen(doc));
    EXPECT_TRUE(doc->IsModified());
}

// Save in Table writes the document beside its file (its .tmp copy), never its file: it
// asks nothing and leaves the other program's save alone; and that copy does not make the
// changed file pass for the document's own: the next Save still asks.
TEST_F(SaveAsksBeforeOverwritingANewerFile, SaveInTableWritesItsCopyAndTheNextSaveStillAsks) {
    auto* sample = dynamic_cast<CVesku1Doc*>(OpenKind(".smp"));
    ASSERT_NE(sample, nullptr);
    const std::string path = sample->GetPathName();
    const std::string other = orv_test::ReadFile(path) + "another program's save";
    ASSERT_NO_FATAL_FAILURE(ReplaceOnDisk(path, other));
    archtest::FakeOwner owner;
    CSaveTableDlg dlg(*sample, owner);
    auto steps = orv_test::OnNextModal("142", [](QWidget* w) {
        auto* box = w->findChild<QLineEdit*>(QString::number(savetable_ids::kTableBox));
        auto* save = w->findChild<QPushButton*>(QString::number(savetable_ids::kSave));
        ASSERT_TRUE(box != nullptr && save != nullptr);
        box->setFocus();
        QTest::keyClicks(box, "Sibs");
        QTest::mouseClick(save, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(orv_test::ReadFile(path), other);
    EXPECT_EQ(orv_test::ReadFile(CSaveTable::BackupPath(*sample)), Serialised(*sample));
    EXPECT_TRUE(sample->IsModified());

    SaveBy(Route::SaveCommand, sample);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Question(path)});
    EXPECT_EQ(orv_test::ReadFile(path), other);
    EXPECT_TRUE(sample->IsModified());
}

// Serial/Run saves the study when the run ends: a study file saved elsewhere meanwhile is
// asked about like any save (its autosave too); No leaves it (the run's iterations stay
// unsaved in the document), Yes writes the study.
TEST_F(SaveAsksBeforeOverwritingANewerFile, TheSaveAtTheEndOfASerialRunAsks) {
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        CSimulView* view = OpenStudy();
        ASSERT_NE(view, nullptr);
        CSimulDoc* study = DocOf(view);
        const std::string file = study->GetPathName();
        const std::string other = orv_test::ReadFile(file) + "another program's save";
        ASSERT_NO_FATAL_FAILURE(ReplaceOnDisk(file, other));
        const size_t iterations = study->seance.iterations.size();
        m_boxes->Clear();
        // No is also what every question left unanswered gets (the default button).
        if (answer == IDYES) m_boxes->Answer(IDYES);
        view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "1");
        ASSERT_TRUE(Enabled(view, res::ID_SERIAL_RUN));
        Run(view, res::ID_SERIAL_RUN);
        ASSERT_TRUE(orv_simtest::WaitForSerialRunEnd(*m_boxes));
        Pump();
        // The run's first autosave and its end each save: on No each asks again; on Yes
        // the autosave writes and the end's save finds the file it wrote.
        const std::vector<std::string> texts = m_boxes->Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts.back(), kMsgSimulationFinished);
        for (size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_EQ(texts[i], Question(file));
        if (answer == IDYES) EXPECT_EQ(texts.size(), 2u);
        EXPECT_EQ(study->seance.iterations.size(), iterations + 1);
        if (answer == IDNO) {
            EXPECT_EQ(orv_test::ReadFile(file), other);
            EXPECT_TRUE(study->IsModified());
        } else {
            EXPECT_EQ(orv_test::ReadFile(file), Serialised(*study));
            EXPECT_FALSE(study->IsModified());
            // The file the run wrote is the study's own: a save after the run asks nothing.
            m_boxes->Clear();
            study->SetModifiedFlag(true);
            SaveBy(Route::SaveCommand, study);
            EXPECT_TRUE(m_boxes->Texts().empty());
            EXPECT_FALSE(study->IsModified());
        }
        CloseAll();
    }
}

}  // namespace
