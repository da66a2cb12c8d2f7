/*
 * Tests GetTempFolder, MakePrivateFolder, MakeRunFolder and FinishRunFolder. The fixture makes a
 * fresh parent folder with mkdtemp, saves TMP and TMPDIR and restores them afterwards, and derives
 * the expected private folder: the parent, a fixed prefix, the effective user id and a trailing
 * slash. The tests check that the folder gets mode 0700. They also check that a link, a file or
 * another user's folder at that name, a missing or empty parent, or a parent others can write
 * without the sticky bit each gives "".
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/tempdir.h"

namespace {

// A scratch parent folder and the environment as it was, both restored afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // nullopt tells an unset variable from one set to "", because TearDown must unset the
        // first and restore the second.
        for (const char* name : {"TMP", "TMPDIR"}) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/orv-tempdir-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        parent_ = tmpl;
        // For example, with an effective uid of 1000 the expected path ends in "-1000/".
        expected_ = parent_ + "/vesku1-" + std::to_string(geteuid()) + "/";
    }
    void TearDown() override {
        const char* names[] = {"TMP", "TMPDIR"};
        for (int i = 0; i < 2; ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(parent_, ec);
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st;
        // lstat gives a link's own mode, not its target's. The mask keeps the permission, setuid,
        // setgid and sticky bits, and a failure gives 0, which never equals 0700.
        return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    std::vector<std::optional<std::string>> saved_;
    std::string parent_;
    std::string expected_;
};

TEST_F(TempFolder, MadeInsideTmpWithOwnerOnlyMode) {
    // TMPDIR points nowhere, so a correct folder shows that TMP is used ahead of it.
    setenv("TMP", parent_.c_str(), 1);
    setenv("TMPDIR", "/nonexistent", 1);
    EXPECT_EQ(orv::GetTempFolder(), expected_);
    EXPECT_EQ(ModeOf(expected_), 0700u);
    // A second call finds it again.
    EXPECT_EQ(orv::GetTempFolder(), expected_);
}

TEST_F(TempFolder, FallsBackToTmpdirWhenTmpIsUnsetOrEmpty) {
    unsetenv("TMP");
    setenv("TMPDIR", (parent_ + "/").c_str(), 1);  // a trailing slash is not doubled
    EXPECT_EQ(orv::GetTempFolder(), expected_);
    setenv("TMP", "", 1);
    EXPECT_EQ(orv::GetTempFolder(), expected_);
}

TEST_F(TempFolder, RefusesASymbolicLinkAtTheFixedName) {
    const std::string elsewhere = parent_ + "/elsewhere";
    // chmod follows mkdir because the umask may have cleared bits from 0777.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    ASSERT_EQ(chmod(elsewhere.c_str(), 0777), 0);
    std::string link = expected_;
    // Dropping the trailing slash gives the folder name itself.
    link.pop_back();
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), "");
    // An unchanged 0777 shows that no chmod went through the link.
    EXPECT_EQ(ModeOf(elsewhere), 0777u);  // the link's target is left alone
}

TEST_F(TempFolder, RefusesAFileAtTheFixedNameAndAMissingParent) {
    std::string name = expected_;
    name.pop_back();
    FILE* f = fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), "");
    EXPECT_EQ(orv::MakePrivateFolder(parent_ + "/missing"), "");
    EXPECT_EQ(orv::MakePrivateFolder(""), "");
}

TEST_F(TempFolder, OwnFolderOpenToOthersIsClosed) {
    std::string name = expected_;
    name.pop_back();
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    // The folder belongs to this user, so it is tightened back to 0700 and returned rather than
    // refused.
    ASSERT_EQ(chmod(name.c_str(), 0777), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), expected_);
    EXPECT_EQ(ModeOf(name), 0700u);
}

TEST_F(TempFolder, ParentOthersCanWriteNeedsTheStickyBit) {
    // 0777 is refused, 01777 is accepted, and 0775, which the group can write, is refused as well.
    ASSERT_EQ(chmod(parent_.c_str(), 0777), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), "");
    ASSERT_EQ(chmod(parent_.c_str(), 01777), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), expected_);
    ASSERT_EQ(chmod(parent_.c_str(), 0775), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), "");
}

TEST_F(TempFolder, RefusesAFolderOwnedBySomeoneElse) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    std::string name = expected_;
    name.pop_back();
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
    EXPECT_EQ(orv::MakePrivateFolder(parent_), "");
}

// Run folders: one per run, owner only; a finished run removes the finished folders of its
// prefix, never one still under way nor one of another prefix.
TEST_F(TempFolder, RunFoldersKeepTheLatestFinishedAndEveryRunUnderWay) {
    namespace fs = std::filesystem;
    // Every call makes a new folder, so two calls with the same prefix give different paths.
    const std::string first = orv::MakeRunFolder("run", parent_), second = orv::MakeRunFolder("run", parent_);
    const std::string running = orv::MakeRunFolder("run", parent_), other = orv::MakeRunFolder("other", parent_);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // rfind from position 0 returning 0 means the path starts with that prefix.
    EXPECT_EQ(first.rfind(parent_ + "/run-", 0), 0u);
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(ModeOf(first.substr(0, first.size() - 1)), 0700u);
    // With no earlier finished run of its prefix, finishing first removes nothing; finishing
    // second later removes first but keeps second, running and other.
    orv::FinishRunFolder(first, "run");
    orv::FinishRunFolder(other, "other");
    EXPECT_TRUE(fs::exists(first));
    orv::FinishRunFolder(second, "run");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
