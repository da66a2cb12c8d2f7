// Which of some files any process opened since the watch began (the kernel's file events):
// what a test of two real programs sees of a file that one of them opened.
#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv_apptest {

class OpenWatch {
public:
    explicit OpenWatch(const std::vector<std::string>& paths) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& p : paths) m_paths[inotify_add_watch(m_fd, p.c_str(), IN_OPEN)] = p;
    }
    ~OpenWatch() { close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool Watching() const {
        if (m_fd < 0) return false;
        for (const auto& [wd, path] : m_paths)
            if (wd < 0) return false;
        return true;
    }
    bool Opened(const std::string& path) {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_OPEN) != 0) m_opened.insert(m_paths[e->wd]);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return m_opened.count(path) != 0;
    }

private:
    int m_fd;
    std::map<int, std::string> m_paths;
    std::set<std::string> m_opened;
};

}  // namespace orv_apptest
