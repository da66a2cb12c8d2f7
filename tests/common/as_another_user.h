// A check that needs an ordinary user: root reads and writes every file whatever its
// permissions say, so where the test runs as root the check runs in a child process that has
// become another user (nobody) first.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace orv_test {

// The user AsAnotherUser runs as: nobody where the test runs as root, else the test's own.
inline uid_t AnotherUserId() { return ::getuid() == 0 ? 65534 : ::getuid(); }

// What body returns when it runs in a child process as another user (AnotherUserId). "exited
// <n>" when the child could not become that user or did not end by itself. The child shares
// nothing with the test but what it returns: it ends without running any destructor, and a
// failed expectation inside body is not seen by the test.
inline std::string AsAnotherUser(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Root's own groups go too: nobody belongs to none of them.
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        const std::string text = body();
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(3);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exited " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return said;
}

// The same inside this process, for checks that run through the program's windows: a forked
// child of a running Qt program hangs as soon as it draws (Qt's drawing hands work to threads
// that the child does not have). While an AnotherUserHere lives, the effective user and
// group of the whole process (every thread) are those of AnotherUserId, so the file system
// grants what that user may do; the real user stays root, so the destructor becomes root
// again. Nothing changes where the test does not run as root.
class AnotherUserHere {
public:
    AnotherUserHere() {
        if (::getuid() != 0) return;
        m_switched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AnotherUserHere() {
        if (::getuid() != 0) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) ::abort();  // the test cannot go on as nobody
    }
    AnotherUserHere(const AnotherUserHere&) = delete;
    AnotherUserHere& operator=(const AnotherUserHere&) = delete;
    // Whether the process is that user now.
    bool Became() const { return ::getuid() != 0 || (m_switched && ::geteuid() == AnotherUserId()); }

private:
    bool m_switched = false;
};

}  // namespace orv_test
