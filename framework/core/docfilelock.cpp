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

}  // namespace

FileIdentity IdentityOfFile(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.known = true;
    return id;
}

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
    : m_fd(other.m_fd), m_lockPath(std::move(other.m_lockPath)), m_identity(other.m_identity) {
    other.m_fd = -1;
    other.m_identity = FileIdentity();
}

CDocumentFileLock& CDocumentFileLock::operator=(CDocumentFileLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_lockPath = std::move(other.m_lockPath);
        m_identity = other.m_identity;
        other.m_fd = -1;
        other.m_identity = FileIdentity();
    }
    return *this;
}

CDocumentFileLock::Result CDocumentFileLock::Take(const FileIdentity& identity, int32_t* holderPid) {
    if (holderPid != nullptr) *holderPid = 0;
    if (m_fd >= 0 && identity == m_identity) return Result::Taken;
    // The new file is held before the old one is let go: a save replaces the file by a new
    // one under the same name, and no other program may slip in between.
    const auto keep = [this, &identity](int fd, std::string path) {
        Release();
        m_fd = fd;
        m_lockPath = std::move(path);
        m_identity = identity;
    };
    if (!identity.known || LockFolder().empty()) {
        keep(-1, std::string());
        return Result::Taken;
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
            keep(-1, std::string());
            if (holderPid != nullptr) *holderPid = pid;
            return Result::HeldElsewhere;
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
        keep(fd, path);
        return Result::Taken;
    }
    keep(-1, std::string());
    return Result::Failed;
}

void CDocumentFileLock::Release() {
    if (m_fd >= 0) {
        // Removed while still held, so no program takes a lock on a file about to go.
        ::unlink(m_lockPath.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_lockPath.clear();
    m_identity = FileIdentity();
}

void SetFileHeldElsewhereHandler(FileHeldElsewhereHandler handler) { HeldElsewhereHandler() = std::move(handler); }

void NotifyFileHeldElsewhere(int32_t holderPid, const std::string& path) {
    if (HeldElsewhereHandler()) HeldElsewhereHandler()(holderPid, path);
}

}  // namespace orv
