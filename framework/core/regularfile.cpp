#include "framework/core/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

// The modification time can be set back (touch -r, cp -p, tools that keep times), so a file
// rewritten in place with its size and time kept would pass for unchanged by those alone;
// the status-change time cannot be set by anyone and moves with every write, so it is part
// of the stamp. It also moves with a change of mode, owner or links and with a rename: such
// a file then counts as changed too, which errs on the side of asking. A writer therefore
// takes the stamp of a file it wrote after it renamed it into place.
FileStamp StampOfStat(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

}  // namespace

FileStamp StampOfFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return FileStamp{};
    return StampOfStat(st);
}

FileStamp StampOfDescriptor(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return FileStamp{};
    return StampOfStat(st);
}

int WriteAccessDenied(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    if (errno == EROFS) return EROFS;
    return errno == EACCES || errno == EPERM ? EACCES : 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularFileForReading(const std::string& path) {
    // The kind is looked at before the open, so that nothing but a regular file is opened at
    // all; the open itself does not wait (a pipe put in the file's place meanwhile), and the
    // descriptor is checked again.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int err = known ? EISDIR : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {

// Both byte containers the callers keep take a chunk at their end the same way.
template <class Bytes>
int ReadRegularFileInto(const std::string& path, Bytes& bytes, uint64_t maxSize, FileStamp* stamp = nullptr) {
    if (stamp != nullptr) *stamp = FileStamp{};
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) return errno != 0 ? errno : EIO;
    int err = 0;
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > maxSize) {
        ::close(fd);
        return EFBIG;
    }
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > maxSize) {
            err = EFBIG;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (stamp != nullptr) *stamp = err == 0 ? StampOfDescriptor(fd) : FileStamp{};
    ::close(fd);
    return err;
}

}  // namespace

int ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxSize) {
    return ReadRegularFileInto(path, bytes, maxSize);
}

int ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxSize) {
    return ReadRegularFileInto(path, bytes, maxSize);
}

int ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxSize, FileStamp* stamp) {
    return ReadRegularFileInto(path, bytes, maxSize, stamp);
}

}  // namespace orv
