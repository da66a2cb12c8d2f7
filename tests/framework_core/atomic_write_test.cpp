// The writer that puts a document's new file in place: a name free when the caller looked is
// not taken from a file that appeared meanwhile, temporary names stay within the file
// system's limit, what a killed save left is removed by the next save of that file (and
// nothing else is), and a backup is made without taking the name from the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "tests/common/scratch_dir.h"
#include "tests/framework_core/save_test_kit.h"

namespace {

namespace fs = std::filesystem;
using orv_test::Bytes;
using orv_test::Entries;
using orv::AtomicWriteOptions;
using orv::WriteFileAtomically;

// What the hook does while a write is stopped just before its rename.
std::function<void(const std::string& target, const std::string& temporary)> g_whileStopped;

void StopHere(const std::string& target, const std::string& temporary) {
    if (g_whileStopped) g_whileStopped(target, temporary);
}

class AtomicWrite : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        orv::SetBeforeRenameHook(&StopHere);
    }
    void TearDown() override {
        orv::SetBeforeRenameHook(nullptr);
        g_whileStopped = nullptr;
        ScratchDirTest::TearDown();
    }
    static std::string Slurp(const fs::path& p) {
        const std::vector<uint8_t> b = ReadFile(p);
        return std::string(b.begin(), b.end());
    }
};

// Another program's save puts a file at the name while this write is stopped before its
// rename. A write told the name was free keeps that file and says EEXIST; one told to
// replace (the file was there when it looked, and the user agreed) replaces it.
TEST_F(AtomicWrite, AFileThatAppearsAtAFreeNameIsKept) {
    struct Case {
        const char* what;
        bool nameMustBeFree;
        int err;
        std::string left;
    };
    const Case cases[] = {
        {"the name was free", true, EEXIST, "the other program's"},
        {"the name was taken and may be replaced", false, 0, "mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string(c.nameMustBeFree ? "free" : "taken") + ".smp");
        g_whileStopped = [&file](const std::string&, const std::string&) {
            WriteFile(file, Bytes("the other program's"));
        };
        AtomicWriteOptions how;
        how.nameMustBeFree = c.nameMustBeFree;
        const orv::AtomicWriteResult r = WriteFileAtomically(file.string(), Bytes("mine"), how);
        EXPECT_EQ(r.err, c.err);
        if (r.written >= 0) close(r.written);
        EXPECT_EQ(Slurp(file), c.left);
        EXPECT_EQ(Entries(dir).count(file.filename().string()), 1u);
    }
    // No temporary file stays behind either way.
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"free.smp", "taken.smp"}));
    // A file already there when the write starts is not replaced either, and nothing is written.
    g_whileStopped = [](const std::string&, const std::string&) { ADD_FAILURE() << "written"; };
    AtomicWriteOptions how;
    how.nameMustBeFree = true;
    EXPECT_EQ(WriteFileAtomically((dir / "free.smp").string(), Bytes("mine"), how).err, EEXIST);
    EXPECT_EQ(Slurp(dir / "free.smp"), "the other program's");
}

// Valid names up to the file system's limit save: the temporary name of a long name is a
// short one in the same folder (a rename across folders would not be atomic).
TEST_F(AtomicWrite, NamesUpToTheLimitSaveThroughATemporaryNameWithinIt) {
    const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GE(limit, 255);
    for (const size_t length : {size_t(10), size_t(245), size_t(246), size_t(250), size_t(255)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".smp";
        const fs::path file = dir / name;
        std::string seen;
        g_whileStopped = [&seen](const std::string&, const std::string& temporary) { seen = temporary; };
        orv::MessageBoxRecorder boxes;
        struct OneNumber : orv::CDocument {
            void Serialize(orv::CArchive& ar) override {
                int32_t v = 7;
                ar << v;
            }
        } doc;
        EXPECT_TRUE(doc.OnSaveDocument(file.string()));
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{7, 0, 0, 0}));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(fs::path(seen).parent_path(), dir);
        EXPECT_LE(fs::path(seen).filename().string().size(), 255u);
        fs::remove(file);
        EXPECT_TRUE(Entries(dir).empty());
    }
}

// A save killed midway (here a child process ended in the middle of its write) leaves its
// temporary file; the next save of the same file removes it, and removes nothing else: not
// another file's, not a name that only looks alike, not a link or a folder of that name,
// not a temporary file that a running save still writes.
TEST_F(AtomicWrite, TheNextSaveRemovesWhatAKilledSaveOfItsFileLeft) {
    for (const size_t length : {size_t(9), size_t(255)}) {
        SCOPED_TRACE(length);
        const fs::path work = dir / std::to_string(length);
        fs::create_directory(work);
        const std::string name = std::string(length - 4, 'k') + ".set";
        const fs::path file = work / name;
        WriteFile(file, Bytes("before"));
        for (int killed = 0; killed < 2; ++killed) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                orv::SetBeforeRenameHook([](const std::string&, const std::string&) { _exit(0); });
                WriteFileAtomically(file.string(), Bytes("killed"));
                _exit(1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped";
        }
        const std::string stem = fs::path(orv::TemporaryStem(file.string())).filename().string();
        std::set<std::string> leftovers = Entries(work);
        leftovers.erase(name);
        // The second killed save already removed what the first left.
        ASSERT_EQ(leftovers.size(), 1u);
        for (const std::string& l : leftovers) EXPECT_EQ(l.rfind(stem, 0), 0u) << l;

        // What must stay.
        const std::string lookAlike = stem + "abc12";                 // one character short
        const std::string otherFiles = std::string(".other.set") + orv::kTemporaryMark + "abc123";  // another file's
        const std::string linkNamed = stem + "Link01";                 // a symbolic link
        const std::string folderNamed = stem + "Fold01";               // a folder
        const std::string running = stem + "Run001";                   // locked: being written
        WriteFile(work / lookAlike, Bytes("x"));
        WriteFile(work / otherFiles, Bytes("x"));
        fs::create_symlink(file, work / linkNamed);
        fs::create_directory(work / folderNamed);
        WriteFile(work / running, Bytes("x"));
        const int lock = open((work / running).c_str(), O_RDONLY);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);

        g_whileStopped = nullptr;
        const orv::AtomicWriteResult r = WriteFileAtomically(file.string(), Bytes("after"));
        ASSERT_EQ(r.err, 0);
        close(r.written);
        close(lock);
        EXPECT_EQ(Slurp(file), "after");
        EXPECT_EQ(Entries(work), (std::set<std::string>{name, lookAlike, otherFiles, linkNamed, folderNamed, running}));
    }
}

// The backup is the file itself under a second name (or a copy where the file system has no
// links), made without taking the name from the file, and replacing an older backup.
TEST_F(AtomicWrite, ABackupTakesNothingFromTheFile) {
    const fs::path file = dir / "run.sim", backup = dir / "runb.sim";
    WriteFile(file, Bytes("current"));
    WriteFile(backup, Bytes("older"));
    EXPECT_EQ(orv::MakeBackupOf(file.string(), backup.string()), 0);
    EXPECT_EQ(Slurp(file), "current");
    EXPECT_EQ(Slurp(backup), "current");
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"run.sim", "runb.sim"}));
    EXPECT_EQ(orv::MakeBackupOf((dir / "none.sim").string(), (dir / "noneb.sim").string()), ENOENT);
    EXPECT_FALSE(fs::exists(dir / "noneb.sim"));

    // Across file systems a link cannot be made: a copy, with the file's mode.
    const fs::path shm = "/dev/shm";
    struct stat here {}, there {};
    if (stat(dir.c_str(), &here) != 0 || stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev ||
        access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to copy to";
    char name[] = "/dev/shm/orv-backup-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path elsewhere = fs::path(name) / "runb.sim";
    WriteFile(elsewhere, Bytes("older"));
    chmod(file.c_str(), 0640);
    EXPECT_EQ(orv::MakeBackupOf(file.string(), elsewhere.string()), 0);
    EXPECT_EQ(Slurp(elsewhere), "current");
    struct stat st {};
    ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(name), (std::set<std::string>{"runb.sim"}));
    fs::remove_all(name);
}

// What Save As finds at the name: a named pipe or a socket is named and refused (nothing
// waits on it, nothing is written); a symbolic link is kept and the file it names written,
// also when that file does not exist yet; a link whose file cannot be made is named with
// that file.
class SaveTargets : public orv_test::ScratchDirTest {};

TEST_F(SaveTargets, SpecialFilesAreNamedAndLinksKept) {
    struct SevenDoc : orv::CDocument {
        void Serialize(orv::CArchive& ar) override {
            int32_t v = 7;
            ar << v;
        }
    };
    const std::vector<uint8_t> seven = {7, 0, 0, 0};
    const fs::path fifo = dir / "pipe.smp", folder = dir / "folder.smp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    fs::create_directory(dir / "sub");
    fs::create_symlink("sub/new.smp", dir / "dangling.smp");
    fs::create_symlink(dir / "gone" / "new.smp", dir / "nowhere.smp");
    struct Case {
        const char* what;
        fs::path path;
        std::string message;  // empty: saved
        fs::path written;     // the file written when saved
    };
    const Case cases[] = {
        {"a named pipe", fifo, fifo.string() + " cannot be saved: it is not a regular file.", {}},
        {"a folder", folder, folder.string() + " cannot be saved: it is a folder.", {}},
        {"a link to a file not there yet", dir / "dangling.smp", "", dir / "sub" / "new.smp"},
        {"a link into a folder not there", dir / "nowhere.smp",
         (dir / "nowhere.smp").string() + " cannot be saved: it is a symbolic link to " +
             (dir / "gone" / "new.smp").string() + ", and the folder of that file does not exist.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::MessageBoxRecorder boxes;
        SevenDoc doc;
        doc.SetModifiedFlag(true);
        EXPECT_EQ(doc.OnSaveDocument(c.path.string()), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(ReadFile(c.written), seven);
            EXPECT_TRUE(fs::is_symlink(c.path)) << "the link was replaced";
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
            EXPECT_TRUE(doc.IsModified());
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"pipe.smp", "folder.smp", "sub", "dangling.smp", "nowhere.smp"}));
}

}  // namespace
