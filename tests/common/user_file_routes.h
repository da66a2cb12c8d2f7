// The checks every way of writing a file at a name the user chose goes through (an export,
// a report, Save As Text, a picture): the file it replaces is replaced whole; a read-only
// file is kept and the user told; a named pipe is refused at once, nothing written into it;
// a write that fails midway leaves the old file as it was. A route that writes in place
// (truncate, then write) fails the last three.
//
// Root writes any file, so the read-only case runs as another user (nobody) where the test
// runs as root. A write is made to fail by a limit on the size of the files the process
// writes (the write past it fails with EFBIG; the signal it would raise is ignored), which
// holds for root as well. The pipe has a reader, opened without waiting, and room for every
// route's bytes: a route that writes into it returns, and the test fails instead of hanging.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "tests/common/as_another_user.h"
#include "tests/common/test_files.h"

namespace orv_test {

enum class UserFileCase { kReplacesTheFile, kReadOnlyFileKept, kPipeRefused, kFailedWriteKeepsTheFile };

inline const char* CaseName(UserFileCase c) {
    switch (c) {
        case UserFileCase::kReplacesTheFile: return "an existing file is replaced whole";
        case UserFileCase::kReadOnlyFileKept: return "a read-only file is kept and the user told";
        case UserFileCase::kPipeRefused: return "a named pipe is refused at once";
        case UserFileCase::kFailedWriteKeepsTheFile: return "a write that fails keeps the old file";
    }
    return "";
}

// One way of writing a file at a name of the user's.
struct UserFileRoute {
    std::string name;
    std::string fileName;  // the name written in the test's folder
    // Made ready before each case, as the test's own user and without the size limit
    // (may be empty).
    std::function<void()> prepare;
    // Writes at path; boxes records (and answers) the message boxes it shows.
    std::function<void(const std::string& path, orv::MessageBoxRecorder& boxes)> write;
    // Whether bytes are what the route writes, whole.
    std::function<bool(const std::string& bytes)> isWhole;
    // The texts of the boxes shown in each case (none when it replaces the file).
    std::function<std::vector<std::string>(UserFileCase, const std::string& path)> told;
    // A size of files at which the route's write fails (it writes more than this).
    rlim_t failingSize = 256;
};

// Files of the process are limited to `bytes` while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    sighandler_t m_handler = SIG_DFL;
    bool m_set = false;
};

// An environment variable put while the object lives, then set back.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (m_had) ::setenv(m_name, m_old.c_str(), 1);
        else ::unsetenv(m_name);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

namespace user_file_detail {

inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

inline void Put(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace user_file_detail

// The route on every case, each in a fresh folder that every user may write (so that the
// folder never stops a write the file itself should stop).
inline void CheckUserFileRoute(const UserFileRoute& route) {
    using namespace user_file_detail;
    const std::string old = "the user's own file, which only a whole new one may replace\n";
    for (const UserFileCase c : {UserFileCase::kReplacesTheFile, UserFileCase::kReadOnlyFileKept,
                                 UserFileCase::kPipeRefused, UserFileCase::kFailedWriteKeepsTheFile}) {
        SCOPED_TRACE(route.name + ": " + CaseName(c));
        // Below /tmp itself: the test's own temporary folder is closed to the other user.
        std::string folder = "/tmp/orv-user-file-XXXXXX";
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        const std::string path = folder + "/" + route.fileName;
        orv::MessageBoxRecorder boxes;
        if (route.prepare) route.prepare();
        switch (c) {
            case UserFileCase::kReplacesTheFile: {
                Put(path, old);
                route.write(path, boxes);
                EXPECT_TRUE(route.isWhole(ReadFile(path)));
                break;
            }
            case UserFileCase::kReadOnlyFileKept: {
                Put(path, old);
                ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
                // The private temporary folder of the other user: one it may make.
                const std::string tmp = folder + "/tmp";
                ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
                ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
                {
                    EnvVar env("TMP", tmp);
                    AnotherUserHere other;
                    ASSERT_TRUE(other.Became());
                    route.write(path, boxes);
                }
                std::filesystem::remove_all(tmp);
                EXPECT_EQ(ReadFile(path), old);
                EXPECT_EQ(ModeOf(path) & 07777, 0444u);
                break;
            }
            case UserFileCase::kPipeRefused: {
                ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
                const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
                ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
                route.write(path, boxes);
                char byte = 0;
                const ssize_t got = ::read(reader, &byte, 1);
                EXPECT_TRUE(got == 0 || (got < 0 && errno == EAGAIN)) << "the route wrote into the pipe";
                ::close(reader);
                EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
                break;
            }
            case UserFileCase::kFailedWriteKeepsTheFile: {
                Put(path, old);
                {
                    FileSizeLimit limit(route.failingSize);
                    ASSERT_TRUE(limit.Set());
                    route.write(path, boxes);
                }
                EXPECT_EQ(ReadFile(path), old);
                break;
            }
        }
        EXPECT_EQ(boxes.Texts(), route.told(c, path));
        // Nothing else is left beside the file: no temporary, no ".part".
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{route.fileName});
        std::filesystem::remove_all(folder);
    }
}

// FileSaveErrorMessage's words for path, as the tests expect them.
inline std::string ReadOnlyWords(const std::string& path) { return path + " is read-only, so it is not saved over."; }
inline std::string NotRegularWords(const std::string& path) {
    return path + " cannot be saved: it is not a regular file.";
}

// What a command that keeps its own words "Cannot write the file <path> !" says in each case:
// those words, and the cause where the user can act on it.
inline std::vector<std::string> CannotWriteTheFileTold(UserFileCase c, const std::string& path) {
    const std::string cannot = "Cannot write the file " + path + " !";
    switch (c) {
        case UserFileCase::kReplacesTheFile: return {};
        case UserFileCase::kReadOnlyFileKept: return {cannot + "\n" + ReadOnlyWords(path)};
        case UserFileCase::kPipeRefused: return {cannot + "\n" + NotRegularWords(path)};
        case UserFileCase::kFailedWriteKeepsTheFile: return {cannot};
    }
    return {};
}

}  // namespace orv_test
