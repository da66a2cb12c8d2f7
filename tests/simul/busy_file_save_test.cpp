// The saves that keep a backup of the user's file (a serial run's autosave, a marker set's
// save) lock the file while they make it. Another program that keeps the file locked (a
// sync tool) made them wait for ever: the run's autosave hung and the marker set's window
// froze. Now they wait a short while, then say the file is busy, naming it, and leave the
// file and its backup as they were; the document stays modified, so a later save writes it.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "framework/core/document.h"
#include "serialrun_fixture.h"
#include "simul/markersetdoc.h"
#include "simul/markersetrun.h"
#include "tests/common/lock_holder.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;
using namespace serial_test;

std::string Busy(const std::string& path) {
    std::string text(CDocument::kMsgFileBusy);
    return text.replace(text.find("%1"), 2, path);
}

std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using ABusyFileIsNotWaitedFor = SerialFixture;

// The run's save at its end: the file is busy, said once; the run ends as it does and the
// study keeps its iterations, modified.
TEST_F(ABusyFileIsNotWaitedFor, ASerialRunsSave) {
    AddSegregationModel(doc, "Segr");
    g_nLastAutosave = host.clock.load();  // only the save at the end
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::string before = orv_test::ReadFile(path);
    const ino_t inode = InodeOf(path);
    {
        orv_test::LockHolder syncTool(path, LOCK_EX);
        ASSERT_TRUE(syncTool.Holds());
        ScriptedRun run(doc, host);
        EXPECT_EQ(RunHere(run, 2), 0);
    }
    EXPECT_EQ(host.messages, (std::vector<std::string>{Busy(path), kMsgSimulationFinished}));
    EXPECT_EQ(doc.seance.nIterations, 2);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(orv_test::ReadFile(path) == before) << "the study was written";
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"run.sim"});
}

class ABusyMarkerSetFile : public orv_test::ScratchDirTest {};

// The marker set's save (its run's and its LD computation's): the file is busy, said in a
// box; the set stays modified.
TEST_F(ABusyMarkerSetFile, IsNotWaitedFor) {
    CMarkerSetDoc set;
    set.sourcePath = "/first.smp";
    const std::string path = (dir / "screen.set").string();
    set.SetPathName(path);
    ASSERT_TRUE(SaveWithBackup(set));
    const std::string before = orv_test::ReadFile(path);
    const ino_t inode = InodeOf(path);
    set.sourcePath = "/second.smp";
    set.SetModifiedFlag(true);
    MessageBoxRecorder boxes;
    {
        orv_test::LockHolder syncTool(path, LOCK_EX);
        ASSERT_TRUE(syncTool.Holds());
        EXPECT_FALSE(SaveWithBackup(set));
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Busy(path)});
    EXPECT_TRUE(set.IsModified());
    EXPECT_TRUE(orv_test::ReadFile(path) == before) << "the set was written";
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(Entries(dir), std::set<std::string>{"screen.set"});
}

}  // namespace
