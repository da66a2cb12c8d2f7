// The hold of a program on a document file: one holder at a time, whatever name the file is
// reached by; the holder's process id for the others to name; the hold moved to the new file
// a save puts in the old one's place before the old hold goes; nothing left behind; and a
// program that dies lets go of what it held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    ASSERT_EQ(first.Take(orv::IdentityOfFile(file)), Result::Taken);
    EXPECT_TRUE(first.IsHeld());
    for (const std::string name : {(dir / "hard.smp").string(), (dir / "soft.smp").string(), (dir / "." / "x.smp").string()}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(orv::IdentityOfFile(name) == first.Identity());
        orv::CDocumentFileLock second;
        int32_t holder = 0;
        EXPECT_EQ(second.Take(orv::IdentityOfFile(name), &holder), Result::HeldElsewhere);
        EXPECT_EQ(holder, static_cast<int32_t>(getpid()));
        EXPECT_FALSE(second.IsHeld());
    }
    first.Release();
    EXPECT_EQ(LockFiles(), 0u);
    orv::CDocumentFileLock again;
    EXPECT_EQ(again.Take(orv::IdentityOfFile((dir / "hard.smp").string())), Result::Taken);
}

TEST_F(OneProgramPerDocumentFile, ASaveMovesTheHoldToTheNewFileBeforeTheOldOneGoes) {
    const std::string file = (dir / "x.smp").string();
    std::ofstream(file) << "old";
    orv::CDocumentFileLock hold;
    ASSERT_EQ(hold.Take(orv::IdentityOfFile(file)), Result::Taken);
    const orv::FileIdentity before = hold.Identity();
    // A save writes a new file beside the old one and renames it over.
    std::ofstream(file + ".new") << "new";
    std::filesystem::rename(file + ".new", file);
    const orv::FileIdentity after = orv::IdentityOfFile(file);
    ASSERT_FALSE(after == before);
    {
        orv::CDocumentFileLock other;
        EXPECT_EQ(other.Take(after), Result::Taken) << "the new file is nobody's until the document takes it";
    }
    EXPECT_EQ(hold.Take(after), Result::Taken);
    orv::CDocumentFileLock other;
    int32_t holder = 0;
    EXPECT_EQ(other.Take(orv::IdentityOfFile(file), &holder), Result::HeldElsewhere);
    EXPECT_EQ(holder, static_cast<int32_t>(getpid()));
    EXPECT_EQ(LockFiles(), 1u);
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
        const char ok = held.Take(orv::IdentityOfFile(file)) == Result::Taken ? 'y' : 'n';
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
    EXPECT_EQ(mine.Take(orv::IdentityOfFile(file), &holder), Result::HeldElsewhere);
    EXPECT_EQ(holder, static_cast<int32_t>(child));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    killed.pid = 0;
    EXPECT_EQ(mine.Take(orv::IdentityOfFile(file)), Result::Taken);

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
