// A check that needs an ordinary user: root reads and writes every file whatever its
// permissions say, so where the test runs as root the check runs in a child process that has
// become another user (nobody) first.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// What the user this process acts as (its effective user) cannot do in folder, in words, or
// "" when it may pass through every folder above it and read, write and search folder
// itself. A test that works in folder as another user checks this first: a folder that user
// cannot reach (a temporary folder only its owner may enter) fails every step there, and the
// test would report that as the fault it looks for.
inline std::string WhatThisUserCannotDoIn(const std::string& folder) {
    const auto describe = [](const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return path;
        char text[64];
        std::snprintf(text, sizeof text, " (mode %04o, owner %u)", static_cast<unsigned>(st.st_mode & 07777),
                      static_cast<unsigned>(st.st_uid));
        return path + text;
    };
    const std::string who = "the user " + std::to_string(::geteuid());
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        if (::faccessat(AT_FDCWD, above.c_str(), X_OK, AT_EACCESS) != 0)
            return who + " cannot reach " + folder + ": it may not pass through " + describe(above) +
                   "; give the tests a temporary folder every user may pass through (TMPDIR)";
    }
    if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return who + " cannot read, write and search " + describe(folder);
    return std::string();
}

}  // namespace orv_test
