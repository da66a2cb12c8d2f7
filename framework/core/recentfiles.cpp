/*
 * Holds a fixed number of paths, most recent first, with empty strings as free slots packed after
 * the last entry; Add, Remove and ReadList each keep that packing and the list's size. ReadList
 * and WriteList map slot i to the profile key made from the entry format with i+1. GetMenuText
 * turns a slot into a menu label, shortening it with AbbreviatePath.
 */
#include "framework/core/recentfiles.h"

#include <cstdio>

#include "framework/core/document.h"

namespace orv {

CRecentFileList::CRecentFileList(int size, std::string section, std::string entryFormat)
    : m_names(static_cast<size_t>(size > 0 ? size : 0)), m_section(std::move(section)),
      m_entryFormat(std::move(entryFormat)) {}

int CRecentFileList::GetCount() const {
    int n = 0;
    while (n < GetSize() && !m_names[static_cast<size_t>(n)].empty()) ++n;
    return n;
}

void CRecentFileList::Add(const std::string& pathIn) {
    if (pathIn.empty() || m_names.empty()) return;
    // Kept absolute: the list is read again by sessions started in other folders.
    const std::string path = FullPath(pathIn);
    // A path not yet listed takes the last slot, so the shift drops the oldest entry: [a,b,c,d]
    // plus e gives [e,a,b,c], while adding c gives [c,a,b,d].
    size_t at = m_names.size() - 1;
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == path) {
            at = i;
            break;
        }
    for (size_t i = at; i > 0; --i) m_names[i] = m_names[i - 1];
    m_names[0] = path;
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize()) return;
    // Erasing and then appending an empty slot keeps both the size and the packing.
    m_names.erase(m_names.begin() + index);
    m_names.emplace_back();
}

std::string CRecentFileList::EntryName(int index) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, m_entryFormat.c_str(), index + 1);
    return buf;
}

void CRecentFileList::ReadList(const IProfile& profile) {
    for (int i = 0; i < GetSize(); ++i) m_names[static_cast<size_t>(i)] = profile.GetProfileString(m_section, EntryName(i), "");
    // Keep the entries packed at the head, as Add and Remove do.
    std::vector<std::string> packed;
    for (auto& n : m_names)
        if (!n.empty()) packed.push_back(n);
    packed.resize(m_names.size());
    m_names = std::move(packed);
}

void CRecentFileList::WriteList(IProfile& profile) const {
    // Empty entries are written empty so that a removed file does not come back.
    for (int i = 0; i < GetSize(); ++i) profile.WriteProfileString(m_section, EntryName(i), m_names[static_cast<size_t>(i)]);
}

std::string AbbreviatePath(const std::string& path, int maxLength) {
    if (static_cast<int>(path.size()) <= maxLength) return path;
    size_t lastSlash = path.find_last_of('/');
    if (lastSlash == std::string::npos) return path;
    std::string fileName = path.substr(lastSlash + 1);
    // Root part: "/" plus the first component ("/home").
    size_t rootEnd = path.find('/', 1);
    // A path whose only directory is the root part, or whose root, "/..." and file name together
    // exceed maxLength (4 being the length of "/..."), shows just the file name, however long it
    // is.
    if (rootEnd == std::string::npos || rootEnd >= lastSlash) return fileName;
    std::string root = path.substr(0, rootEnd);
    std::string tail = path.substr(lastSlash);  // "/name"
    if (static_cast<int>(root.size() + 4 + tail.size()) > maxLength) return fileName;
    // Add further trailing components while they fit.
    size_t cut = lastSlash;
    // Example with maxLength 30: "/home/user/docs/projects/name.smp" (33 characters) keeps
    // "/projects/name.smp" (5+4+18=27) but not "/docs/projects/name.smp" (32), giving
    // "/home/.../projects/name.smp".
    while (cut > rootEnd) {
        size_t prev = path.find_last_of('/', cut - 1);
        if (prev == std::string::npos || prev <= rootEnd) break;
        std::string longer = path.substr(prev);
        if (static_cast<int>(root.size() + 4 + longer.size()) > maxLength) break;
        tail = longer;
        cut = prev;
    }
    return root + "/..." + tail;
}

std::string CRecentFileList::GetMenuText(int index, const std::string& currentDir, int maxLength) const {
    const std::string& path = m_names[static_cast<size_t>(index)];
    std::string dir = currentDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string name;
    // Only a file directly in currentDir loses its folder: with "/home/u", "/home/u/a.smp" shows
    // "a.smp" but "/home/u/sub/a.smp" is abbreviated.
    if (!dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
        path.find('/', dir.size()) == std::string::npos)
        name = path.substr(dir.size());
    else
        name = AbbreviatePath(path, maxLength);
    // '&' in a name would become a mnemonic.
    std::string escaped;
    for (char c : name) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}

}  // namespace orv
