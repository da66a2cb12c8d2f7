#include "framework/core/tempdir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace orv {

std::string MakePrivateFolder(const std::string& parent) {
    if (parent.empty()) return std::string();
    std::string base = parent;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const uid_t uid = geteuid();
    std::string path = (base == "/" ? std::string() : base) + "/vesku1-" + std::to_string(uid);

    // In a parent that others may write and that lacks the sticky bit, they could rename
    // our folder away and put their own under its name after the checks below.
    struct stat st;
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) return std::string();

    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::string();

    // Check the folder itself, not whatever the name points to: a symbolic link planted
    // at the name is refused (O_NOFOLLOW), and the owner and mode are read from the
    // opened folder, so every check is of one and the same folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string();
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    // Ours but open to others, or closed to us (made by an older run or by hand): 0700.
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == 0700;
    ::close(fd);
    return ok ? path + "/" : std::string();
}

std::string GetTempFolder() {
    for (const char* name : {"TMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return MakePrivateFolder(value);
    }
    return MakePrivateFolder("/tmp");
}

namespace {

// The mark of a run folder whose run has ended.
constexpr const char* kFinishedMark = ".finished";

}  // namespace

std::string MakeRunFolder(const std::string& prefix, const std::string& parent) {
    std::string base = parent.empty() ? GetTempFolder() : parent;
    if (base.empty()) return std::string();
    if (base.back() != '/') base += '/';
    std::string pattern = base + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::string();
    return pattern + "/";
}

void FinishRunFolder(const std::string& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    static std::mutex s_mutex;
    std::lock_guard lock(s_mutex);
    std::error_code ec;
    const fs::path own = fs::path(folder).parent_path();
    if (own.empty()) return;
    std::ofstream(own / kFinishedMark).close();
    const std::string start = prefix + "-";
    for (fs::directory_iterator it(own.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p == own || p.filename().string().rfind(start, 0) != 0) continue;
        if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
        if (!fs::exists(p / kFinishedMark, ec)) continue;
        fs::remove_all(p, ec);
    }
}

}  // namespace orv
