// A program's hold on a document file names that file only. Another tool replaces the file
// (a new file renamed over its name) or deletes it while a program has it open; a file made
// in the folder afterwards may then get the freed inode number (ext4 hands it to one of the
// next few files). Such a file is nobody's: it opens by File/Open in another program, from a
// later start's command line and when it is handed over to the program that held the old
// file, which opens it rather than bringing its old document forward.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "framework/ui/multidoctemplate.h"
#include "program_pair_fixture.h"

namespace {

using namespace orv_apptest;

class AHoldNeverOutlivesItsFile : public ProgramPairTest {
protected:
    static ino_t Inode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // A copy of the example sample, made the way cp makes it.
    static void CopySample(const std::string& to) {
        std::filesystem::copy_file(orv_test::ExampleCopy("example.smp"), to);
    }
};

TEST_F(AHoldNeverOutlivesItsFile, AFileMadeAfterTheHeldFileWasReplacedOrDeletedOpensEveryWay) {
    // Files made until one has the held file's old inode number. ext4 gives a new file the
    // lowest free number of its folder's group, so the freed one comes within a few files
    // on a quiet disk, within the group's free numbers at most on a busy one: the files are
    // made empty, and only the one opened is then given a sample's bytes. While the holder
    // keeps its file, none can get its number; the routes below are then tried on the
    // first new file (as on a file system that never hands a freed number out soon).
    constexpr int kBound = 20000;
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the held file deleted" : "the held file replaced by a rename");
        const std::string folder = PrivateFolder(deleted ? "deleted" : "replaced");
        const std::string file = folder + "/x.smp";
        CopySample(file);
        QProcess* holder = StartProgram(deleted ? "dL" : "rL", m_runtime, {QString::fromStdString(file)});
        const auto holderPid = static_cast<int32_t>(holder->processId());
        ASSERT_TRUE(SomeoneListens());
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(orv_test::PumpUntil([&] { return HolderOf(file) == holderPid; }, 30000));
        // It takes the file before it reads it: the file is replaced or deleted only once it
        // has read it too, which it has when it handles a request of its own socket (it
        // handles none before its start is done).
        ASSERT_TRUE(orv::SendOpenRequest(orv::OwnOpenRequestSocketPath(orv::OpenRequestFolder(), holderPid), file, 30000));

        const ino_t old = Inode(file);
        if (deleted) {
            ASSERT_EQ(unlink(file.c_str()), 0);
        } else {
            // cp other x.new; mv x.new x.smp
            CopySample(folder + "/x.new");
            ASSERT_EQ(rename((folder + "/x.new").c_str(), file.c_str()), 0);
        }
        std::string target;
        for (int n = 1; n <= kBound; ++n) {
            const std::string name = folder + "/z" + std::to_string(n) + ".smp";
            std::ofstream{name};
            if (n == 1) target = name;
            if (Inode(name) == old) {
                target = name;
                break;
            }
        }
        EXPECT_NE(Inode(target), old) << "a new file got the inode number the holder's file still has";
        {
            // Its bytes written into it: the same file, the same number.
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out << std::ifstream(orv_test::ExampleCopy("example.smp"), std::ios::binary).rdbuf();
        }

        // File/Open in another program (this one) opens it.
        m_boxes->Clear();
        OpenBy(OpenRoute::FileOpen, target);
        EXPECT_EQ(OpenCount(target), 1);
        EXPECT_TRUE(m_boxes->Texts().empty()) << m_boxes->Texts().front();
        m_boxes->Clear();
        for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments())
            if (d->GetPathName() == target) orv::FindDocTemplate(d)->CloseDocument(d);
        Pump();
        ASSERT_EQ(OpenCount(target), 0);

        // `vesku1 z.smp` past the holder (stopped, so the start opens the file itself): it
        // takes the file before it opens it, so once it opened it, it holds it.
        {
            OpenWatch watch({target});
            ASSERT_TRUE(watch.Watching());
            ASSERT_TRUE(Stop(holder));
            QProcess* start = StartProgram(deleted ? "dcmd" : "rcmd", m_runtime, {QString::fromStdString(target)});
            EXPECT_TRUE(orv_test::PumpUntil([&] { return watch.Opened(target); }, 30000))
                << "the command line's program did not open the file";
            EXPECT_EQ(HolderOf(target), static_cast<int32_t>(start->processId()));
            End(start);
            ASSERT_TRUE(Continue(holder));
        }

        // Handed over to the holder of the old file: it opens the file (nobody else does
        // here), and holds it then.
        {
            OpenWatch watch({target});
            ASSERT_TRUE(watch.Watching());
            EXPECT_TRUE(HandsOver(deleted ? "dlater" : "rlater", target));
            EXPECT_TRUE(orv_test::PumpUntil([&] { return watch.Opened(target); }, 30000))
                << "the file handed over opened nowhere";
            EXPECT_EQ(HolderOf(target), holderPid);
        }
        EXPECT_EQ(holder->state(), QProcess::Running);
        End(holder);
        NewProgram();
    }
}

}  // namespace
