// A file that another program keeps locked for itself (a sync tool writing it, a backup
// program) is not replaced by any save of a document, whatever its kind. The saves that keep
// a backup (a run's, a marker set's) waited for it and then said it was busy; the plain
// saves (File/Save, "Save changes?" Yes, Save As over it) replaced it at once. Now every one
// waits a short while, then says the file is busy, naming it; the file stays as it was,
// nothing is left in the folder, and the document keeps its name and its changes.
#include <sys/file.h>
#include <sys/stat.h>

#include <QMdiArea>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "framework/ui/filedialogs.h"
#include "framework/ui/mdi.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/markersetdoc.h"
#include "tests/common/lock_holder.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
namespace r = orv::res;

std::string Busy(const std::string& path) {
    std::string text(CDocument::kMsgFileBusy);
    return text.replace(text.find("%1"), 2, path);
}

// The file as it is on disk: its bytes and which file it is.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {orv_test::ReadFile(path), st.st_ino};
}

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class ABusyFileIsNotSavedOver : public orv_simtest::RunSetWindowTest {
protected:
    void SetUp() override {
        RunSetWindowTest::SetUp();
        // A study opened from its file may ask for its pedigree structure: Cancel.
        SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg&) { return static_cast<int>(IDCANCEL); });
        m_folder = m_dir.filePath("documents").toStdString();
        ASSERT_TRUE(std::filesystem::create_directory(m_folder));
    }
    std::string InFolder(const std::string& name) const { return m_folder + "/" + name; }
    std::string SampleAt(const std::string& name) const {
        const std::string path = InFolder(name);
        std::filesystem::copy_file(orv_test::ExampleCopy("example.smp"), path);
        return path;
    }
    // The example's marker set saved as name and opened from there.
    CDocument* MarkerSetAt(const std::string& name) {
        CMarkerSetDoc* set = orv_simtest::OpenExampleMarkerSet(*m_app);
        if (set == nullptr) return nullptr;
        const std::string path = InFolder(name);
        EXPECT_TRUE(set->OnSaveDocument(path));
        CloseDocument(set);
        Pump();
        return OpenInFront(path);
    }
    std::string Outcome(const std::vector<std::string>& boxes, const CDocument* doc) const {
        std::string out;
        for (const std::string& b : boxes) out += "box: " + b + "\n";
        const std::vector<CDocument*> open = m_app->GetDocManager().GetOpenDocuments();
        if (std::find(open.begin(), open.end(), doc) == open.end()) return out + "the document was closed\n";
        return out + "name: " + doc->GetPathName() + "\nmodified: " + (doc->IsModified() ? "yes" : "no") + "\n";
    }

    std::string m_folder;
};

TEST_F(ABusyFileIsNotSavedOver, NoSaveOfADocumentReplacesIt) {
    struct Case {
        const char* route;
        std::string file;                // the file another program keeps locked
        CDocument* doc;                  // the document the route saves
        std::function<void()> save;      // the user's save
        std::vector<std::string> boxes;  // what the user is told
    };
    std::vector<Case> cases;
    const auto fileSave = [this] { Frame()->OnCommand(r::ID_FILE_SAVE); };
    {
        const std::string file = SampleAt("sample.smp");
        cases.push_back({"File/Save of a sample", file, OpenInFront(file), fileSave, {Busy(file)}});
    }
    {
        const std::string file = InFolder("study.sim");
        ASSERT_TRUE(orv_simtest::WriteStudy(file));
        cases.push_back({"File/Save of a study", file, OpenInFront(file), fileSave, {Busy(file)}});
    }
    {
        CDocument* set = MarkerSetAt("screen.set");
        ASSERT_NE(set, nullptr);
        const std::string file = set->GetPathName();
        cases.push_back({"File/Save of a marker set", file, set, fileSave, {Busy(file)}});
        cases.push_back({"\"Save changes?\" Yes of a marker set", file, set,
                         [this, set] {
                             m_boxes->Answer(IDYES);
                             FramesOfDocument(set).front()->close();
                             Pump();
                         },
                         {"Save changes to screen.set?", Busy(file)}});
    }
    {
        const std::string file = SampleAt("target.smp");
        cases.push_back({"Save As over another file", file, OpenInFront(SampleAt("mine.smp")),
                         [this, file] {
                             ScriptedFileDialogs files;
                             files.Answer(file);
                             Frame()->OnCommand(r::ID_FILE_SAVE_AS);
                             Pump();
                         },
                         {Busy(file)}});
    }

    for (Case& c : cases) {
        SCOPED_TRACE(c.route);
        ASSERT_NE(c.doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(Activate(c.doc));
        c.doc->SetModifiedFlag(true);
        const FileState before = StateOf(c.file);
        const std::set<std::string> names = NamesIn(m_folder);
        std::string want;
        for (const std::string& b : c.boxes) want += "box: " + b + "\n";
        want += "name: " + c.doc->GetPathName() + "\nmodified: yes\n";
        std::string said;
        {
            orv_test::LockHolder syncTool(c.file, LOCK_EX);
            ASSERT_TRUE(syncTool.Holds());
            m_boxes->Clear();
            c.save();
            said = Outcome(m_boxes->Texts(), c.doc);
        }
        EXPECT_EQ(said, want);
        EXPECT_TRUE(StateOf(c.file) == before) << "the file was replaced";
        EXPECT_EQ(NamesIn(m_folder), names) << "a file was left in the folder";
    }
}

}  // namespace
