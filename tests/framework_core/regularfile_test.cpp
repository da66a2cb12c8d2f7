// Only regular files are read: a named pipe, a folder or a device is refused at once,
// without waiting for a writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/core/regularfile.h"
#include "tests/common/scratch_dir.h"

namespace {

using RegularFileReading = orv_test::ScratchDirTest;

TEST_F(RegularFileReading, OnlyRegularFilesAreReadAndNothingWaits) {
    const std::string file = (dir / "data.txt").string(), pipe = (dir / "pipe.txt").string(),
                      folder = (dir / "folder").string(), link = (dir / "link.txt").string();
    std::ofstream(file, std::ios::binary) << "P01\t1\t183.5\n";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(file, link);
    // Should a read ever wait on the pipe, a writer opening it after a while sets it free,
    // so the test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<int> freed{0};
    std::thread watchdog([&] {
        for (int tick = 0; !done; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (tick < 30) continue;
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ++freed, ::close(fd);
        }
    });
    struct Case {
        std::string path;
        int err;
        bool regular;
    };
    const Case cases[] = {
        {file, 0, true},
        {link, 0, true},  // a link to a regular file is read through
        {pipe, EISDIR, false},
        {folder, EISDIR, false},
        {"/dev/null", EISDIR, false},
        {(dir / "missing.txt").string(), ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        std::string bytes = "old";
        EXPECT_EQ(orv::ReadRegularFile(c.path, bytes), c.err);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(orv::IsRegularFile(c.path), c.regular);
        if (c.err == 0) {
            EXPECT_EQ(bytes, "P01\t1\t183.5\n");
        }
    }
    done = true;
    watchdog.join();
    EXPECT_EQ(freed.load(), 0);
    std::string bytes;
    EXPECT_EQ(orv::ReadRegularFile(file, bytes, 5), EFBIG);  // larger than the caller takes
}

}  // namespace
