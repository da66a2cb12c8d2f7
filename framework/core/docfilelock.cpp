#include "framework/core/docfilelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "framework/core/regularfile.h"

namespace orv {

namespace {

std::string& LockFolder() {
    static std::string folder;
    return folder;
}

FileHeldElsewhereHandler& HeldElsewhereHandler() {
    static FileHeldElsewhereHandler handler;
    return handler;
}

bool IsPrivateFolderOfUser(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

std::string LockFileName(const FileIdentity& id) {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx.lock", static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.inode));
    return name;
}

// The process id the holder wrote into its lock file. A holder writes it right after it
// took the lock, so an empty file is read again for a moment.
int32_t HolderPid(int fd) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            const long pid = std::strtol(text, nullptr, 10);
            if (pid > 0 && pid <= INT32_MAX) return static_cast<int32_t>(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}


FileIdentity IdentityOfStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.known = true;
    return id;
}

}  // namespace

FileIdentity IdentityOfFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileIdentity();
    return IdentityOfStat(st);
}

namespace {

// The file open at fd opened again, read-only, on a descriptor of its own (a file just
// written is open for writing); a copy of fd when /proc cannot be used. -1 when neither.
int OwnReadOnlyDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int own = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat ost {};
    if (own >= 0 && (::fstat(own, &ost) != 0 || ost.st_dev != st.st_dev || ost.st_ino != st.st_ino)) {
        ::close(own);
        own = -1;
    }
    if (own < 0) own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return own;
}

}  // namespace

bool SetDocumentLockFolder(const std::string& folderIn) {
    LockFolder().clear();
    if (folderIn.empty()) return true;
    std::string folder = folderIn;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder[0] != '/') return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 && (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0)) return false;
    if (!IsPrivateFolderOfUser(folder)) return false;
    LockFolder() = folder + "/";
    return true;
}

const std::string& DocumentLockFolder() { return LockFolder(); }

CDocumentFileLock::CDocumentFileLock(CDocumentFileLock&& other) noexcept
    : m_fd(other.m_fd), m_file(other.m_file), m_lockPath(std::move(other.m_lockPath)), m_identity(other.m_identity) {
    other.m_fd = -1;
    other.m_file = -1;
    other.m_identity = FileIdentity();
}

CDocumentFileLock& CDocumentFileLock::operator=(CDocumentFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_file = other.m_file;
        m_lockPath = std::move(other.m_lockPath);
        m_identity = other.m_identity;
        other.m_fd = -1;
        other.m_file = -1;
        other.m_identity = FileIdentity();
    }
    return *this;
}

namespace {

// The lock on the lock file of identity, or who holds it.
struct Lock {
    CDocumentFileLock::Result result = CDocumentFileLock::Result::Failed;
    int fd = -1;
    std::string path;
    int32_t holder = 0;
};

Lock LockIdentity(const FileIdentity& identity) {
    Lock lock;
    if (LockFolder().empty()) {
        lock.result = CDocumentFileLock::Result::Taken;
        return lock;
    }
    const std::string path = LockFolder() + LockFileName(identity);
    // The last holder removes the lock file as it lets go; a file opened just before that
    // is no longer the one of that name, and is opened again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) break;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            const int32_t pid = err == EWOULDBLOCK || err == EAGAIN ? HolderPid(fd) : 0;
            ::close(fd);
            if (err != EWOULDBLOCK && err != EAGAIN) break;
            lock.result = CDocumentFileLock::Result::HeldElsewhere;
            lock.holder = pid;
            return lock;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            ::unlink(path.c_str());
            ::close(fd);
            break;
        }
        lock.result = CDocumentFileLock::Result::Taken;
        lock.fd = fd;
        lock.path = path;
        return lock;
    }
    return lock;
}

void DropLock(const Lock& lock) {
    if (lock.fd < 0) return;
    // Removed while still held, so no program takes a lock on a file about to go.
    ::unlink(lock.path.c_str());
    ::close(lock.fd);
}

// The document file opened to be kept: read-only where the user may read it, else only as a
// place in the file system (which keeps the inode all the same); never waiting on a pipe.
int OpenToKeep(const std::string& path) {
    int fd = OpenRegularFileForReading(path);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    return fd;
}

}  // namespace

CDocumentFileLock::Result CDocumentFileLock::Take(const std::string& path, int32_t* holderPid) {
    if (holderPid != nullptr) *holderPid = 0;
    // The lock is asked for before the file is opened, so a file that another program holds
    // is not opened here at all. The file opened next must be the one locked: the name may
    // have been given to another file in between, which is then locked in its turn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
        const FileIdentity identity = IdentityOfStat(st);
        if (m_fd >= 0 && identity == m_identity) return Result::Taken;
        const Lock lock = LockIdentity(identity);
        // A document of this program itself holding the file does not keep another one
        // from reading it: that one keeps the file open too.
        const bool ownProgram = lock.result == Result::HeldElsewhere && lock.holder == static_cast<int32_t>(::getpid());
        if (lock.result == Result::HeldElsewhere && !ownProgram) {
            Adopt(-1, std::string(), -1, identity);
            if (holderPid != nullptr) *holderPid = lock.holder;
            return Result::HeldElsewhere;
        }
        const int file = OpenToKeep(path);
        struct stat opened {};
        if (file >= 0 && ::fstat(file, &opened) == 0 && IdentityOfStat(opened) == identity) {
            Adopt(lock.fd, lock.path, file, identity);
            if (ownProgram && holderPid != nullptr) *holderPid = lock.holder;
            return lock.result;
        }
        if (file >= 0) ::close(file);
        DropLock(lock);
    }
    // No regular file at the name: nothing to hold.
    Adopt(-1, std::string(), -1, FileIdentity());
    return Result::Taken;
}

CDocumentFileLock::Result CDocumentFileLock::Take(int fd, int32_t* holderPid) {
    if (holderPid != nullptr) *holderPid = 0;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Adopt(-1, std::string(), -1, FileIdentity());
        return Result::Taken;
    }
    const FileIdentity identity = IdentityOfStat(st);
    if (m_fd >= 0 && identity == m_identity) return Result::Taken;
    const Lock lock = LockIdentity(identity);
    if (lock.result == Result::HeldElsewhere) {
        Adopt(-1, std::string(), -1, identity);
        if (holderPid != nullptr) *holderPid = lock.holder;
        return Result::HeldElsewhere;
    }
    Adopt(lock.fd, lock.path, OwnReadOnlyDescriptor(fd), identity);
    return lock.result;
}

void CDocumentFileLock::Adopt(int lockFd, std::string lockPath, int file, const FileIdentity& identity) {
    // The new file is held before the old one is let go: a save replaces the file by a new
    // one under the same name, and no other program may slip in between.
    Release();
    m_fd = lockFd;
    m_lockPath = std::move(lockPath);
    m_file = file;
    m_identity = identity;
}

void CDocumentFileLock::Release() {
    DropLock(Lock{Result::Taken, m_fd, m_lockPath, 0});
    // The document file last: its inode number stays its own until the lock file is gone.
    if (m_file >= 0) ::close(m_file);
    m_fd = -1;
    m_file = -1;
    m_lockPath.clear();
    m_identity = FileIdentity();
}

void SetFileHeldElsewhereHandler(FileHeldElsewhereHandler handler) { HeldElsewhereHandler() = std::move(handler); }

void NotifyFileHeldElsewhere(int32_t holderPid, const std::string& path, HeldElsewhereNotice when) {
    if (HeldElsewhereHandler()) HeldElsewhereHandler()(holderPid, path, when);
}

}  // namespace orv
