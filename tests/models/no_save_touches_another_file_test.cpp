// The segregation window's fixed-column export writes at the name the user chose the way a
// document is saved: through a temporary file and a rename. An existing file is replaced whole
// (a second name of the old file keeps the old bytes), a read-only file is kept and the message
// names it, a FIFO is refused with its name at once, and a write that fails partway leaves the
// old file as it was. The other files the models write (the FBAT, QTDT and interval-linkage
// programs' inputs, the factorised marker's report) go to private folders of the program's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "models/fixedcolumn.h"
#include "tests/common/as_another_user.h"
#include "tests/common/user_file_cases.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using orv_test::OnDisk;
using orv_test::OnDiskAt;

class NoSaveTouchesAnotherFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-fixedcolumn-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        // The ordinary user of the read-only case owns the folder and its files.
        Own(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static void Own(const std::string& path) {
        if (getuid() == 0) EXPECT_EQ(chown(path.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0) << path;
    }
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        Own(path);
    }
    std::string dir;
};

TEST_F(NoSaveTouchesAnotherFile, TheFixedColumnExport) {
    enum class State { Replaced, ReadOnly, Fifo, WriteFails };
    struct Case {
        const char* name;
        State state;
    };
    const Case cases[] = {
        {"replaced.par", State::Replaced},
        {"read-only.par", State::ReadOnly},
        {"fifo.par", State::Fifo},
        {"fails.txt", State::WriteFails},
    };
    const std::string old = "an older file of the user's: " + std::string(300, 'o') + "\r\n";
    const std::string text = "com.DAT\r\n GENERAL CONTROL:\r\n" + std::string(100, '-') + "\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        switch (c.state) {
            case State::Replaced: {
                Put(path, old);
                // A second name of the old file: a file written in place would change it too.
                ASSERT_EQ(link(path.c_str(), (dir + "/second name").c_str()), 0);
                EXPECT_EQ(WriteFixedColumnFile(path, text), "");
                EXPECT_EQ(orv_test::ReadFile(path), text);
                EXPECT_EQ(orv_test::ReadFile(dir + "/second name"), old);
                break;
            }
            case State::ReadOnly: {
                Put(path, old);
                ASSERT_EQ(chmod(path.c_str(), 0444), 0);
                const OnDisk before = OnDiskAt(path);
                EXPECT_EQ(orv_test::AsAnotherUser([&] { return WriteFixedColumnFile(path, text); }),
                          path + " is read-only, so it is not saved over.");
                EXPECT_EQ(OnDiskAt(path), before);
                break;
            }
            case State::Fifo: {
                orv_test::HeldFifo fifo(path);
                ASSERT_TRUE(fifo.Ready());
                EXPECT_EQ(WriteFixedColumnFile(path, text), path + " cannot be saved: it is not a regular file.");
                EXPECT_TRUE(OnDiskAt(path).fifo);
                EXPECT_EQ(fifo.Received(), "");
                EXPECT_FALSE(fifo.Opened());
                break;
            }
            case State::WriteFails: {
                Put(path, old);
                const OnDisk before = OnDiskAt(path);
                // The new text (130 bytes) may not grow past 64 bytes: it fails partway.
                EXPECT_EQ(orv_test::WithFilesLimitedTo(64, [&] { return WriteFixedColumnFile(path, text); }),
                          "Cannot write the file " + path + ".");
                EXPECT_EQ(OnDiskAt(path), before);
                break;
            }
        }
    }
    // Nothing but the files named is left in the folder.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string file = e.path().filename().string();
        EXPECT_TRUE(file == "second name" || file == "replaced.par" || file == "read-only.par" || file == "fifo.par" ||
                    file == "fails.txt")
            << file;
    }
}

}  // namespace
