// A file that its user may not write (mode 0444) is never replaced by a save. Every save
// writes a new file and renames it over the name, which the file's own permission does not
// stop: File/Save replaced such a sample without a word, Save As onto it asked only the
// dialog's "replace?" question. Now every way of saving (File/Save, Save As, "Save changes?"
// Yes, Save in Table's copy, a serial run's save, a marker set's run's save, a run set's new
// file, and the file dialog itself) refuses it before anything is written, naming the file;
// the document keeps its name and its changes. Root writes any file, so the saves run as an
// ordinary user where the test runs as root.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "app/markersetview.h"
#include "framework/core/doctemplate.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/mdi.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "models/ui/marsegchild.h"
#include "res/resource.h"
#include "results/ui/savetabledlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/markersetdoc.h"
#include "simul/markersetrun.h"
#include "simul/simuldoc.h"
#include "tests/app/file_dialog_questions.h"
#include "tests/common/as_another_user.h"
#include "tests/common/modal_steps.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_files.h"
#include "tests/results/owner_fixture.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
namespace r = orv::res;

std::string ReadOnly(const std::string& path) {
    std::string text(CDocument::kMsgReadOnly);
    return text.replace(text.find("%1"), 2, path);
}

// The file as it is on disk: its bytes and which file it is.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {orv_test::ReadFile(path), st.st_ino, st.st_mode & 07777};
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

using orv_apptest::FileDialogQuestions;

class AReadOnlyFileIsNeverReplaced : public orv_simtest::RunSetWindowTest {
protected:
    void SetUp() override {
        RunSetWindowTest::SetUp();
        // A study opened from its file may ask for its pedigree structure: Cancel.
        SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg&) { return static_cast<int>(IDCANCEL); });
        // The user's own folders: the documents' folder, which the user may write in (so a save
        // can put a new file in a file's place), and a temporary folder for the user's runs.
        ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
        m_folder = UsersFolder("documents");
        m_userTmp = UsersFolder("tmp");
        // The user reaches both, or every save below fails for that and not for the mark.
        orv_test::AnotherUserHere user;
        ASSERT_TRUE(user.Became());
        for (const std::string& folder : {m_folder, m_userTmp}) {
            const std::string cannot = orv_test::WhatThisUserCannotDoIn(folder);
            ASSERT_TRUE(cannot.empty()) << cannot;
        }
    }
    std::string Tmp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string UsersFolder(const std::string& name) const {
        const std::string path = Tmp(name);
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        MakeUsers(path);
        return path;
    }
    static void MakeUsers(const std::string& path) {
        if (getuid() == 0) EXPECT_EQ(chown(path.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0) << path;
    }
    // A file of the user's that the user may not write.
    static void MarkReadOnly(const std::string& path) {
        MakeUsers(path);
        EXPECT_EQ(chmod(path.c_str(), 0444), 0) << path;
    }
    std::string InFolder(const std::string& name) const { return m_folder + "/" + name; }
    // A copy of the bundled example sample, the user's.
    std::string SampleAt(const std::string& name) const {
        const std::string path = InFolder(name);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(orv_test::ExampleCopy("example.smp")), QString::fromStdString(path)));
        MakeUsers(path);
        return path;
    }
    // The same, read-only from the start (as the user marked it before opening it).
    std::string ReadOnlySampleAt(const std::string& name) const {
        const std::string path = SampleAt(name);
        MarkReadOnly(path);
        return path;
    }
    // A study with one segregation model, the user's.
    std::string StudyAt(const std::string& name) const {
        const std::string path = InFolder(name);
        EXPECT_TRUE(orv_simtest::WriteStudy(path));
        MakeUsers(path);
        return path;
    }
    // A marker set of the bundled example with its map and one variance-component model (its
    // run has a case for every marker), saved as name in the user's folder, marked read-only
    // and opened from there; its source sample stays open.
    CMarkerSetDoc* MarkerSetAt(const std::string& name) {
        CVesku1Doc* sample = nullptr;
        CMarkerSetDoc* set = orv_simtest::OpenExampleMarkerSet(*m_app, &sample);
        if (set == nullptr) return nullptr;
        EXPECT_EQ(orv_simtest::ImportExampleMap(*set), 0);
        auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
        EXPECT_NE(view, nullptr);
        if (view == nullptr) return nullptr;
        Run(view, r::ID_VC_UNIVARIATE);
        Pump();
        auto* host = dynamic_cast<CMarSegChild*>(set->childWindows.empty() ? nullptr : set->childWindows.back());
        EXPECT_NE(host, nullptr);
        if (host == nullptr) return nullptr;
        Run(host, r::ID_SERIAL_ADD_ANALYSIS);
        Pump();
        EXPECT_EQ(set->computeModels.size(), 1u);
        const std::string path = InFolder(name);
        EXPECT_TRUE(set->OnSaveDocument(path));
        CloseDocument(set);
        Pump();
        MarkReadOnly(path);
        return dynamic_cast<CMarkerSetDoc*>(OpenInFront(path));
    }

    // What the user was told, and the document's name and modified mark afterwards (or that
    // it was closed).
    std::string Outcome(const std::vector<std::string>& boxes, const CDocument* doc) const {
        std::string out;
        for (const std::string& b : boxes) out += "box: " + b + "\n";
        const std::vector<CDocument*> open = m_app->GetDocManager().GetOpenDocuments();
        if (std::find(open.begin(), open.end(), doc) == open.end()) return out + "the document was closed\n";
        return out + "name: " + doc->GetPathName() + "\nmodified: " + (doc->IsModified() ? "yes" : "no") + "\n";
    }

    std::string m_folder, m_userTmp;
    std::string m_said;  // what a case tells beside the boxes
};

// Every way of saving, onto a file of the user's with mode 0444 in a folder the user may
// write in, as that user: the refusal naming the file, nothing written in the folder (no new
// file, no temporary or backup file), the document under its name and still modified.
TEST_F(AReadOnlyFileIsNeverReplaced, EverySaveRefusesItBeforeWritingAnything) {
    struct Case {
        const char* route;
        std::string file;                 // the read-only file
        CDocument* doc;                   // the document the route saves
        std::function<void()> save;       // the user's save, as the user
        std::vector<std::string> boxes;   // what the user is told
        bool modifiedAfter = true;
    };
    std::vector<Case> cases;

    {
        const std::string file = ReadOnlySampleAt("save.smp");
        CDocument* doc = OpenInFront(file);
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        cases.push_back({"File/Save", file, doc, [this] { Frame()->OnCommand(r::ID_FILE_SAVE); }, {ReadOnly(file)}});
    }
    {
        const std::string file = ReadOnlySampleAt("target.smp");
        CDocument* doc = OpenInFront(SampleAt("mine.smp"));
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        cases.push_back({"Save As", file, doc,
                         [this, file] {
                             ScriptedFileDialogs files;
                             files.Answer(file);
                             Frame()->OnCommand(r::ID_FILE_SAVE_AS);
                             Pump();
                         },
                         {ReadOnly(file)}});
    }
    {
        const std::string file = ReadOnlySampleAt("closed.smp");
        CDocument* doc = OpenInFront(file);
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        cases.push_back({"\"Save changes?\" Yes", file, doc,
                         [this, doc] {
                             m_boxes->Answer(IDYES);
                             FramesOfDocument(doc).front()->close();
                             Pump();
                         },
                         {"Save changes to closed.smp?", ReadOnly(file)}});
    }
    {
        // The sample's copy beside it, table.tmp, is the read-only file.
        auto* sample = dynamic_cast<CVesku1Doc*>(OpenInFront(SampleAt("table.smp")));
        ASSERT_NE(sample, nullptr);
        const std::string file = CSaveTable::BackupPath(*sample);
        ASSERT_EQ(file, InFolder("table.tmp"));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(sample->GetPathName()), QString::fromStdString(file)));
        MarkReadOnly(file);
        cases.push_back({"Save in Table's copy", file, sample,
                         [sample] {
                             archtest::FakeOwner owner;
                             CSaveTableDlg dlg(*sample, owner);
                             auto steps = orv_test::OnNextModal("142", [](QWidget* w) {
                                 auto* box = w->findChild<QLineEdit*>(QString::number(savetable_ids::kTableBox));
                                 auto* save = w->findChild<QPushButton*>(QString::number(savetable_ids::kSave));
                                 if (box == nullptr || save == nullptr) return;
                                 box->setFocus();
                                 QTest::keyClicks(box, "Sibs");
                                 QTest::mouseClick(save, Qt::LeftButton);
                             });
                             dlg.DoModal();
                             Pump();
                         },
                         {ReadOnly(file)}});
    }
    {
        const std::string file = StudyAt("run.sim");
        MarkReadOnly(file);
        auto* study = dynamic_cast<CSimulDoc*>(OpenInFront(file));
        ASSERT_NE(study, nullptr);
        auto* view = dynamic_cast<CSimulView*>(study->m_pView);
        ASSERT_NE(view, nullptr);
        view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "1");
        // Its autosave after the first iteration and its save at the end are refused; the user
        // is told once, and the run ends as it does.
        cases.push_back({"the serial run's save", file, study,
                         [this, view] {
                             Run(view, r::ID_SERIAL_RUN);
                             orv_simtest::WaitForSerialRunEnd(*m_boxes);
                             Pump();
                         },
                         {ReadOnly(file), kMsgSimulationFinished}});
    }
    {
        CMarkerSetDoc* set = MarkerSetAt("screen.set");
        ASSERT_NE(set, nullptr);
        const std::string file = set->GetPathName();
        auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
        ASSERT_NE(view, nullptr);
        cases.push_back({"the marker set's run's save", file, set,
                         [this, view] {
                             Run(view, r::ID_SERIAL_RUN);
                             orv_simtest::WaitForSerialRunEnd(*m_boxes);
                             Pump();
                         },
                         {ReadOnly(file), kMsgSimulationFinished}});
        // The save that the set's LD computation makes when it ends and every ten minutes.
        set->SetModifiedFlag(true);
        cases.push_back({"the marker set's LD computation's save", file, set, [set] { SaveWithBackup(*set); },
                         {ReadOnly(file)}});
    }
    {
        // The set's file of its first value exists already, read-only; the study is not
        // changed by a save, so it stays as it was.
        const std::string file = StudyAt("set_P2_100.sim");
        MarkReadOnly(file);
        auto* study = dynamic_cast<CSimulDoc*>(OpenInFront(StudyAt("set.sim")));
        ASSERT_NE(study, nullptr);
        auto* view = dynamic_cast<CSimulView*>(study->m_pView);
        ASSERT_NE(view, nullptr);
        view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "1");
        cases.push_back({"a run set's new file", file, study,
                         [this, view] {
                             orv_simtest::AnswerRunSetDialog("0.1", "0.2", "0.1");
                             Run(view, r::ID_SERIAL_RUN_SET);
                             orv_test::PumpUntil([] { return g_bSimulRunning.load() == 0; }, 600000);
                             Pump();
                         },
                         {ReadOnly(file)}, false});
    }
    {
        // The real dialog: the name is refused when the user accepts it, before the dialog's
        // own "replace?" question (whose Yes would let the file be written), and the dialog
        // stays open for another name.
        const std::string file = ReadOnlySampleAt("typed.smp");
        CDocument* doc = OpenInFront(SampleAt("mine-too.smp"));
        ASSERT_NE(doc, nullptr);
        doc->SetModifiedFlag(true);
        cases.push_back({"the Save As dialog", file, doc,
                         [this, file] {
                             FileDialogQuestions questions(QMessageBox::Yes);
                             bool stillOpen = false;
                             orv_test::ModalSteps steps({{"", [&](QWidget* dlg) {
                                                              auto* files = qobject_cast<QFileDialog*>(dlg);
                                                              auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
                                                              if (files == nullptr || edit == nullptr) return;
                                                              // The user types the name in its field.
                                                              dlg->activateWindow();
                                                              QTest::qWaitForWindowActive(dlg);
                                                              edit->setFocus();
                                                              orv_test::PumpUntil([edit] { return edit->hasFocus(); }, 5000);
                                                              edit->setText(QString::fromStdString(file));
                                                              if (files->selectedFiles() != QStringList{QString::fromStdString(file)})
                                                                  m_said += "the dialog names " + files->selectedFiles().join(' ').toStdString() + "\n";
                                                              QTest::keyClick(edit, Qt::Key_Return);
                                                              Pump();
                                                              stillOpen = dlg->isVisible();
                                                              if (dlg->isVisible()) static_cast<QDialog*>(dlg)->reject();
                                                          }}});
                             Frame()->OnCommand(r::ID_FILE_SAVE_AS);
                             Pump();
                             // Told with the boxes: the dialog's own questions, and whether it
                             // closed on the name.
                             for (const std::string& q : questions.texts) m_said += "the dialog asked: " + q + "\n";
                             if (!stillOpen) m_said += "the dialog closed\n";
                         },
                         {ReadOnly(file)}});
    }

    for (Case& c : cases) {
        SCOPED_TRACE(c.route);
        ASSERT_NO_FATAL_FAILURE(Activate(c.doc));
        const FileState before = StateOf(c.file);
        const std::set<std::string> names = NamesIn(m_folder);
        // The document as the user left it: under its name, and modified (a run set's study
        // as it was).
        std::string want;
        for (const std::string& b : c.boxes) want += "box: " + b + "\n";
        want += "name: " + c.doc->GetPathName() + "\nmodified: " + (c.modifiedAfter ? "yes" : "no") + "\n";
        std::string said;
        {
            orv_test::ScopedEnv tmp("TMP", QByteArray::fromStdString(m_userTmp));
            orv_test::AnotherUserHere user;
            ASSERT_TRUE(user.Became());
            m_boxes->Clear();
            m_said.clear();
            c.save();
            said = m_said + Outcome(m_boxes->Texts(), c.doc);
        }
        EXPECT_EQ(said, want);
        EXPECT_TRUE(StateOf(c.file) == before) << "the file was replaced";
        EXPECT_EQ(NamesIn(m_folder), names) << "a file was written in the folder";
    }
}

}  // namespace
