// What the tests of a file written at a user's name need: the file's state on disk (its bytes,
// which file it is, its mode), a FIFO whose reading end the test holds, and a write that fails
// partway. A FIFO without a reader makes a plain open for writing wait for ever; the test holds
// the reading end open itself, so such an open returns at once and what it wrote is found in
// the pipe: the test fails instead of hanging. A write fails partway in a child process whose
// files may not grow past a limit (RLIMIT_FSIZE: a write past it fails with EFBIG, as on a
// full disk).
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/as_another_user.h"
#include "tests/common/test_files.h"

namespace orv_test {

// A file or folder of the user's: the ordinary user's where the test runs as root (root
// ignores file modes, so a read-only case runs as that user and must reach its files).
inline void OwnByTheUser(const std::string& path) {
    if (::getuid() == 0) EXPECT_EQ(::chown(path.c_str(), AnotherUserId(), AnotherUserId()), 0) << path;
}
inline void PutUsersFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    OwnByTheUser(path);
}
inline std::string MakeUsersFolder(const std::string& path) {
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    OwnByTheUser(path);
    return path;
}

// The file at path as it is on disk; exists false when there is none.
struct OnDisk {
    bool exists = false;
    bool fifo = false;
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const OnDisk&) const = default;
};

inline OnDisk OnDiskAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    OnDisk d;
    d.exists = true;
    d.fifo = S_ISFIFO(st.st_mode);
    if (S_ISREG(st.st_mode)) d.bytes = ReadFile(path);
    d.inode = st.st_ino;
    d.mode = st.st_mode & 07777;
    return d;
}

// A FIFO at path whose reading end this object holds open (without waiting) while it lives,
// and which tells whether anything opened it since.
class HeldFifo {
public:
    explicit HeldFifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0666) != 0) return;
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_watch >= 0 && ::inotify_add_watch(m_watch, path.c_str(), IN_OPEN) < 0) {
            ::close(m_watch);
            m_watch = -1;
        }
    }
    ~HeldFifo() {
        if (m_fd >= 0) ::close(m_fd);
        if (m_watch >= 0) ::close(m_watch);
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;
    bool Ready() const { return m_fd >= 0 && m_watch >= 0; }
    // What has been written into the pipe so far.
    std::string Received() {
        std::string got;
        char buffer[4096];
        for (ssize_t n; m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        return got;
    }
    // Whether anything opened the FIFO since it was made (looking at it opens nothing).
    bool Opened() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; m_watch >= 0 && (n = ::read(m_watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if ((event->mask & IN_OPEN) != 0) m_opened = true;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_opened;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    bool m_opened = false;
};

// What body returns when it runs in a child process whose files may not grow past limit
// bytes ("exited <n>" when the child did not end by itself). As with AsAnotherUser, the child
// shares nothing with the test but what it returns.
inline std::string WithFilesLimitedTo(rlim_t limit, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The write past the limit fails with EFBIG instead of ending the process.
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit lim = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(2);
        const std::string text = body();
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(3);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return said;
}

// Texts joined one a line, as a child hands them back.
inline std::string Lines(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += t + "\n";
    return out;
}

}  // namespace orv_test
