// The hold of a program on a document file: one holder at a time, whatever name the file is
// reached by; the holder's process id for the others to name; the hold moved to the new file
// a save puts in the old one's place before the old hold goes; nothing left behind; a
// program that dies lets go of what it held; and a hold names only the file it took, even
// after another tool replaced or deleted that file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "framework/core/docfilelock.h"
#include "tests/common/scratch_dir.h"

namespace {

class OneProgramPerDocumentFile : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        orv_test::ScratchDirTest::SetUp();
        locks = (dir / "locks").string();
        ASSERT_TRUE(orv::SetDocumentLockFolder(locks));
    }
    void TearDown() override {
        orv::SetDocumentLockFolder(std::string());
        orv_test::ScratchDirTest::TearDown();
    }
    size_t LockFiles() const {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(locks)) n += entry.path().extension() == ".lock";
        return n;
    }
    std::string locks;
};

using Result = orv::CDocumentFileLock::Result;

TEST_F(OneProgramPerDocumentFile, OneHolderUnderEveryNameAndTheHolderNamed) {
    const std::string file = (dir / "x.smp").string();
    std::ofstream(file) << "x";
    std::filesystem::create_hard_link(file, dir / "hard.smp");
    std::filesystem::create_symlink(file, dir / "soft.smp");
    EXPECT_EQ(std::filesystem::status(locks).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    orv::CDocumentFileLock first;
    ASSERT_EQ(first.Take(file), Result::Taken);
    EXPECT_TRUE(first.IsHeld());
    for (const std::string name : {(dir / "hard.smp").string(), (dir / "soft.smp").string(), (dir / "." / "x.smp").string()}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(orv::IdentityOfFile(name) == first.Identity());
        orv::CDocumentFileLock second;
        int32_t holder = 0;
        EXPECT_EQ(second.Take(name, &holder), Result::HeldElsewhere);
        EXPECT_EQ(holder, static_cast<int32_t>(getpid()));
        EXPECT_FALSE(second.IsHeld());
    }
    first.Release();
    EXPECT_EQ(LockFiles(), 0u);
    orv::CDocumentFileLock again;
    EXPECT_EQ(again.Take((dir / "hard.smp").string()), Result::Taken);
}

TEST_F(OneProgramPerDocumentFile, ASaveMovesTheHoldToTheNewFileBeforeTheOldOneGoes) {
    const std::string file = (dir / "x.smp").string();
    std::ofstream(file) << "old";
    orv::CDocumentFileLock hold;
    ASSERT_EQ(hold.Take(file), Result::Taken);
    const orv::FileIdentity before = hold.Identity();
    // A save writes a new file beside the old one and renames it over.
    std::ofstream(file + ".new") << "new";
    std::filesystem::rename(file + ".new", file);
    const orv::FileIdentity after = orv::IdentityOfFile(file);
    ASSERT_FALSE(after == before);
    {
        orv::CDocumentFileLock other;
        EXPECT_EQ(other.Take(file), Result::Taken) << "the new file is nobody's until the document takes it";
    }
    EXPECT_EQ(hold.Take(file), Result::Taken);
    orv::CDocumentFileLock other;
    int32_t holder = 0;
    EXPECT_EQ(other.Take(file, &holder), Result::HeldElsewhere);
    EXPECT_EQ(holder, static_cast<int32_t>(getpid()));
    EXPECT_EQ(LockFiles(), 1u);
}

// Whether a new file made in folder got the inode number within bound files, and how many
// were made. ext4 gives a new file the lowest free number of its folder's group: a freed
// number comes back within a few files on a quiet disk, within the group's free numbers at
// most on a busy one. The files are empty, so many cost little.
struct Reuse {
    bool found = false;
    std::string first, last;  // the first and the last file made
};

Reuse NewFilesUntilInode(const std::filesystem::path& folder, const std::string& prefix, ino_t inode, int bound) {
    Reuse r;
    for (int n = 1; n <= bound && !r.found; ++n) {
        r.last = (folder / (prefix + std::to_string(n) + ".smp")).string();
        if (n == 1) r.first = r.last;
        std::ofstream{r.last};
        struct stat st {};
        r.found = stat(r.last.c_str(), &st) == 0 && st.st_ino == inode;
    }
    return r;
}

// Another tool replaces the held file by a rename, or deletes it; new files made in the
// folder then never get the held file's inode number (the hold keeps that file), so none of
// them counts as held. A file system that hands out freed numbers at once shows the fault
// most directly; on one that does not, the check is only that the new files are free.
TEST_F(OneProgramPerDocumentFile, AHoldNamesOnlyItsOwnFileAfterTheFileWasReplacedOrDeleted) {
    constexpr int kBound = 20000;
    // Does this file system give a freed number to a new file within the bound?
    const std::filesystem::path probeDir = dir / "probe";
    std::filesystem::create_directory(probeDir);
    const std::string probe = (probeDir / "probe").string();
    std::ofstream(probe) << "probe";
    struct stat pst {};
    ASSERT_EQ(stat(probe.c_str(), &pst), 0);
    ASSERT_EQ(unlink(probe.c_str()), 0);
    const bool reuses = NewFilesUntilInode(probeDir, "p", pst.st_ino, kBound).found;
    if (!reuses) std::cout << "[ note ] this file system did not reuse a freed inode number within " << kBound
                           << " files; the new files are only seen to be free\n";

    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the held file deleted" : "the held file replaced by a rename");
        const std::filesystem::path folder = dir / (deleted ? "deleted" : "replaced");
        std::filesystem::create_directory(folder);
        const std::string file = (folder / "x.smp").string();
        std::ofstream(file) << "x";
        orv::CDocumentFileLock hold;
        ASSERT_EQ(hold.Take(file), Result::Taken);
        const orv::FileIdentity held = hold.Identity();
        if (deleted) {
            ASSERT_EQ(unlink(file.c_str()), 0);
        } else {
            std::ofstream(file + ".new") << "other";
            std::filesystem::rename(file + ".new", file);
            EXPECT_FALSE(orv::IdentityOfFile(file) == held);
            orv::CDocumentFileLock other;
            EXPECT_EQ(other.Take(file), Result::Taken) << "the file now at the name is nobody's";
        }
        EXPECT_TRUE(hold.IsHeld());
        EXPECT_TRUE(hold.Identity() == held);
        const Reuse r = NewFilesUntilInode(folder, "z", static_cast<ino_t>(held.inode), kBound);
        EXPECT_FALSE(r.found) << "a new file got the held file's inode number";
        for (const std::string& name : {r.first, r.last}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(orv::IdentityOfFile(name) == hold.Identity());
            orv::CDocumentFileLock other;
            int32_t holder = 0;
            EXPECT_EQ(other.Take(name, &holder), Result::Taken) << "held by " << holder;
        }
    }
}

TEST_F(OneProgramPerDocumentFile, AProgramThatDiesLetsGoAndAnUnusableFolderIsRefused) {
    const std::string file = (dir / "x.smp").string();
    std::ofstream(file) << "x";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        orv::CDocumentFileLock held;
        const char ok = held.Take(file) == Result::Taken ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    // The child goes with the test's end, whatever ends it.
    struct Killed {
        pid_t pid;
        ~Killed() {
            if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    } killed{child};
    // Its end of the pipe closed here, a child that ends without a word ends the read too.
    close(ready[1]);
    char ok = 0;
    const ssize_t heard = read(ready[0], &ok, 1);
    close(ready[0]);
    ASSERT_EQ(heard, 1);
    ASSERT_EQ(ok, 'y');
    orv::CDocumentFileLock mine;
    int32_t holder = 0;
    EXPECT_EQ(mine.Take(file, &holder), Result::HeldElsewhere);
    EXPECT_EQ(holder, static_cast<int32_t>(child));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    killed.pid = 0;
    EXPECT_EQ(mine.Take(file), Result::Taken);

    // A folder open to others, or a symbolic link (here to the private folder itself), holds
    // no locks.
    const std::filesystem::path open = dir / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    std::filesystem::create_directory_symlink(locks, dir / "link");
    EXPECT_FALSE(orv::SetDocumentLockFolder(open.string()));
    EXPECT_FALSE(orv::SetDocumentLockFolder((dir / "link").string()));
    EXPECT_TRUE(orv::DocumentLockFolder().empty());
}

}  // namespace
