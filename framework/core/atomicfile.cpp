#include "framework/core/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

namespace orv {

namespace {

std::atomic<BeforeRenameHook> g_beforeRename{nullptr};

// The process's file-creation mask, read without changing it (umask() would change it for
// every thread for a moment).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// "dir/name" -> "dir/" and "name"; a bare name has an empty folder part.
void SplitPath(const std::string& path, std::string& folderPart, std::string& name) {
    const size_t slash = path.find_last_of('/');
    folderPart = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name the folder's file system takes.
long NameMax(const std::string& folderPart) {
    const long n = ::pathconf(folderPart.empty() ? "." : folderPart.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : NAME_MAX;
}

// FNV-1a: the same name gives the same hash in every program and every run, so the short
// temporary names of one file are known to the next save.
uint64_t NameHash(const std::string& name) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The characters mkstemp puts in place of its XXXXXX.
bool IsRandomPart(const std::string& s) {
    if (s.size() != 6) return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A read-only descriptor of the file open at fd, of its own (a copy of fd where /proc cannot
// be used). -1 when neither.
int ReadOnlyTwin(int fd) {
    int twin = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (twin < 0) twin = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return twin;
}

// Takes a lock (LOCK_EX or LOCK_SH) on the file open at fd. Another program may hold a
// lock on a user's file for as long as it likes (a sync tool, a backup program): a save
// waits kBusyFileWait for it at most and then fails with EBUSY, the file named as busy.
int LockWithin(int fd, int how) {
    const auto until = std::chrono::steady_clock::now() + kBusyFileWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return EBUSY;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, until - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// A new temporary file of the stem, open for writing (fd) and read-only (kept), locked
// through kept so that no sweep of leftovers removes it while it is written. 0 or an errno:
// EAGAIN when no temporary file could be had (never EEXIST, which a caller reads as a file
// that appeared at the name it writes).
int CreateTemporary(const std::string& stem, int& fd, int& kept, std::string& temp) {
    fd = kept = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = stem + "XXXXXX";
        const int f = ::mkostemp(name.data(), O_CLOEXEC);
        if (f < 0) {
            // EEXIST: every name of the stem was taken.
            if (errno == EEXIST) continue;
            return errno;
        }
        const int k = ReadOnlyTwin(f);
        if (k < 0) {
            const int err = errno;
            ::unlink(name.c_str());
            ::close(f);
            return err;
        }
        // A sweep that found the file between its creation and the lock has removed it,
        // one that holds its lock is about to: another name.
        const bool locked = LockWithin(k, LOCK_EX) == 0;
        struct stat opened {}, named {};
        const bool stillNamed = ::fstat(k, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
        if (locked && stillNamed) {
            fd = f;
            kept = k;
            temp = name;
            return 0;
        }
        // Still there but kept locked by someone else: not used, and not left behind.
        if (stillNamed) ::unlink(name.c_str());
        ::close(k);
        ::close(f);
    }
    return EAGAIN;
}

// Makes a rename into the folder of path lasting: a save reported done is to be there after
// a power loss, and the file's own fsync does not store the name it was given. file is open
// on the file renamed; where the folder cannot be opened (a folder its user may write in but
// not read) or its file system does not sync folders, its whole file system is synced
// through file instead. 0 or an errno.
int SyncFolderOf(const std::string& path, int file) {
    std::string folderPart, name;
    SplitPath(path, folderPart, name);
    const int folder = ::open(folderPart.empty() ? "." : folderPart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const int err = ::fsync(folder) == 0 ? 0 : errno;
        ::close(folder);
        if (err != EINVAL && err != ENOTSUP && err != EOPNOTSUPP) return err;
    }
    return ::syncfs(file) == 0 ? 0 : errno;
}

int WriteAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The file a write is about to replace, held with a shared lock until it is replaced: a
// program that keeps it locked for itself (a sync tool writing it, a backup program) is
// waited for kBusyFileWait at most, and then the write fails with EBUSY, the file left as it
// was; one that only reads it (a shared lock) keeps nothing waiting. held gets the
// descriptor to close once the file is replaced, -1 when there is none (no file at target
// any more, or one that cannot be opened or locked: the write goes on as it would without
// the lock). 0 or EBUSY.
int HoldFileToReplace(const std::string& target, int& held) {
    held = -1;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    const int err = LockWithin(fd, LOCK_SH);
    if (err != 0) {
        ::close(fd);
        return err == EBUSY ? EBUSY : 0;
    }
    held = fd;
    return 0;
}

// Renames temp to target; with noReplace only while no file is at target (EEXIST else).
int PutInPlace(const std::string& temp, const std::string& target, bool noReplace) {
    if (!noReplace) return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP) return err;
    // A file system whose rename cannot refuse to replace: a second name, which is never
    // made over an existing one, then the temporary name goes.
    if (::link(temp.c_str(), target.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    err = errno;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK) return err;
    // Nor links (a file system of another kind): looked at just before the rename.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

void SetBeforeRenameHook(BeforeRenameHook hook) { g_beforeRename.store(hook); }

int FollowNameLinks(const std::string& path, std::string& target) {
    std::string current = path;
    // As many links as the system itself follows on one lookup.
    for (int links = 0; links <= 40; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return 0;
        }
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) >= text.size()) return ENAMETOOLONG;
        std::string next(text.data(), static_cast<size_t>(n));
        if (next.empty()) return ENOENT;
        if (next[0] != '/') {
            std::string folderPart, name;
            SplitPath(current, folderPart, name);
            next = folderPart + next;
        }
        current = next;
    }
    return ELOOP;
}

std::string TemporaryStem(const std::string& target) {
    std::string folderPart, name;
    SplitPath(target, folderPart, name);
    // Hidden, and with the program's mark: a name no person gives a file, so that the sweep
    // of leftovers (which removes any file of the user's with such a name) takes nothing else.
    if (1 + name.size() + std::strlen(kTemporaryMark) + 6 <= static_cast<size_t>(NameMax(folderPart)))
        return folderPart + "." + name + kTemporaryMark;
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(name)));
    return folderPart + "." + hash + kTemporaryMark;
}

int RemoveLeftoverTemporaries(const std::string& target) {
    std::string folderPart, stemName;
    SplitPath(TemporaryStem(target), folderPart, stemName);
    DIR* folder = ::opendir(folderPart.empty() ? "." : folderPart.c_str());
    if (folder == nullptr) return 0;
    int removed = 0;
    const uid_t me = ::getuid();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() != stemName.size() + 6 || name.compare(0, stemName.size(), stemName) != 0 ||
            !IsRandomPart(name.substr(stemName.size())))
            continue;
        const std::string path = folderPart + name;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != me) continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, again {};
        // Locked: a save is writing it now.
        if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &again) == 0 && SameFile(again, opened) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

namespace {

AtomicWriteResult WriteBytesAtomically(const std::string& path, const uint8_t* data, size_t size,
                                       const AtomicWriteOptions& options) {
    AtomicWriteResult r;
    r.err = FollowNameLinks(path, r.target);
    if (r.err != 0) return r;
    const std::string& target = r.target;
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            r.err = EISDIR;
            return r;
        }
        // A FIFO would be written to (or waited on), a device likewise: no document goes there.
        if (!S_ISREG(st.st_mode)) {
            r.err = ENODEV;
            return r;
        }
        if (options.nameMustBeFree) {
            r.err = EEXIST;
            return r;
        }
        mode = st.st_mode & 07777;
    }

    RemoveLeftoverTemporaries(target);
    int fd = -1, kept = -1;
    std::string temp;
    r.err = CreateTemporary(TemporaryStem(target), fd, kept, temp);
    if (r.err != 0) return r;

    int err = WriteAll(fd, data, size);
    if (err == 0 && ::fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // Held before it takes the name: from the moment it is there, no other program opens it.
    // kept is the very file written, whatever the name holds by then.
    if (err == 0 && options.holdNew != nullptr) options.holdNew->Take(kept);
    if (err == 0 && options.beforeRename) err = options.beforeRename(target);
    // Taken after the backup (which locks the file itself while it makes its second name,
    // and sweeps the backup's leftovers, which may be names of this very file).
    int replaced = -1;
    if (err == 0 && !options.nameMustBeFree) err = HoldFileToReplace(target, replaced);
    if (err == 0) {
        if (const BeforeRenameHook hook = g_beforeRename.load()) hook(target, temp);
    }
    if (err == 0) err = PutInPlace(temp, target, options.nameMustBeFree);
    if (replaced >= 0) ::close(replaced);
    // Not reported done before the new name is stored: the rename lasts only once its folder
    // is on disk. (A folder that cannot be synced leaves the new file at the name all the
    // same; the save is reported failed, and the document stays modified.)
    const bool renamed = err == 0;
    if (renamed) err = SyncFolderOf(target, kept);
    if (err != 0) {
        if (!renamed) ::unlink(temp.c_str());
        ::close(kept);
        if (options.holdNew != nullptr) options.holdNew->Release();
        r.err = err;
        return r;
    }
    ::flock(kept, LOCK_UN);
    r.stamp = StampOfDescriptor(kept);
    r.written = kept;
    return r;
}

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                      const AtomicWriteOptions& options) {
    return WriteBytesAtomically(path, bytes.data(), bytes.size(), options);
}

int WriteUserFile(const std::string& path, const uint8_t* data, size_t size) {
    std::string target;
    if (const int err = FollowNameLinks(path, target); err != 0) return err;
    // A read-only file is kept as it is: the rename would replace it wherever its folder may
    // be written, which is not what the mark asks. (Anything but a regular file is refused
    // below, as such.)
    if (IsRegularFile(target)) {
        if (const int denied = WriteAccessDenied(target); denied != 0) return denied;
    }
    AtomicWriteResult r = WriteBytesAtomically(path, data, size, AtomicWriteOptions());
    if (r.written >= 0) ::close(r.written);
    return r.err;
}

int MakeBackupOf(const std::string& file, const std::string& backup) {
    const int src = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (src < 0) return errno;
    struct stat st {};
    if (::fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(src);
        return ENODEV;
    }
    RemoveLeftoverTemporaries(backup);
    // Locked while the backup's temporary name exists: a link is the file itself, and a
    // sweep of the backup's leftovers meanwhile finds it locked and leaves that name. A
    // shared lock, so that a program that only reads the file (and locks it for that) does
    // not keep the save waiting; one that holds the file locked for itself does, for
    // kBusyFileWait at most.
    if (const int err = LockWithin(src, LOCK_SH); err != 0) {
        ::close(src);
        return err;
    }
    const std::string stem = TemporaryStem(backup);
    std::string temp;
    int err = EEXIST;
    // A second name of the very file opened (not of whatever the name holds by now).
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string self = "/proc/self/fd/" + std::to_string(src);
    for (int attempt = 0; attempt < 16 && err == EEXIST; ++attempt) {
        temp = stem;
        for (int i = 0; i < 6; ++i) temp += kChars[random() % (sizeof kChars - 1)];
        err = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    int kept = -1;  // the copy, locked until it has its name
    if (err != 0) {
        // No links here (another kind of file system, another device): a copy.
        int fd = -1;
        err = CreateTemporary(stem, fd, kept, temp);
        if (err == 0) {
            std::vector<uint8_t> buffer(1 << 16);
            off_t at = 0;
            for (;;) {
                const ssize_t n = ::pread(src, buffer.data(), buffer.size(), at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n < 0) err = errno;
                    break;
                }
                err = WriteAll(fd, buffer.data(), static_cast<size_t>(n));
                if (err != 0) break;
                at += n;
            }
            if (err == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
            if (err == 0 && ::fsync(fd) != 0) err = errno;
            if (::close(fd) != 0 && err == 0) err = errno;
            if (err != 0) ::unlink(temp.c_str());
        }
    }
    if (err == 0) {
        struct stat made {}, left {};
        const bool known = ::lstat(temp.c_str(), &made) == 0;
        if (::rename(temp.c_str(), backup.c_str()) != 0) {
            err = errno;
            ::unlink(temp.c_str());
        } else if (known && ::lstat(temp.c_str(), &left) == 0 && SameFile(left, made)) {
            // The backup was a name of this very file already (a save that failed after
            // making its backup): a rename between two names of one file does nothing and
            // leaves both, so the temporary name goes by itself.
            ::unlink(temp.c_str());
        }
    }
    // The backup is to outlast a power loss as the save it was made for does.
    if (err == 0) err = SyncFolderOf(backup, kept >= 0 ? kept : src);
    if (kept >= 0) ::close(kept);
    ::close(src);
    return err;
}

}  // namespace orv
