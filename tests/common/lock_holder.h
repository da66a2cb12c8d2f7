// Another process that holds a lock (flock) on a file, as a sync tool or a backup program
// may hold the user's document, for as long as the test wants and a minute at most: a save
// that waited for it without a bound goes on only then, and its test fails instead of
// hanging.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace orv_test {

class LockHolder {
public:
    // how: LOCK_EX or LOCK_SH.
    LockHolder(const std::string& path, int how) {
        int ready[2], release[2];
        if (pipe(ready) != 0) return;
        if (pipe(release) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            if (fd < 0 || flock(fd, how) != 0) _exit(1);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            pollfd wait{release[0], POLLIN, 0};
            poll(&wait, 1, 60000);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char c = 0;
        m_holds = m_child > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~LockHolder() {
        if (m_release >= 0) close(m_release);
        if (m_child > 0) waitpid(m_child, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Whether the other process holds the lock now.
    bool Holds() const { return m_holds; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holds = false;
};

}  // namespace orv_test
