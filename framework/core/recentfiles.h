// The recent-file list of the class library: a fixed number of paths, most recent first,
// kept in the profile section "Recent File List" under the keys "File1", "File2", ...
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/profile.h"

namespace orv {

// Command ids of the list's menu entries (the class library's numbers).
inline constexpr uint32_t ID_FILE_MRU_FILE1 = 0xE110;   // 57616
inline constexpr uint32_t ID_FILE_MRU_FILE16 = 0xE11F;  // 57631

class CRecentFileList {
public:
    CRecentFileList(int size = 4, std::string section = "Recent File List", std::string entryFormat = "File%d");

    int GetSize() const { return static_cast<int>(m_names.size()); }
    const std::string& operator[](int index) const { return m_names[static_cast<size_t>(index)]; }
    // Number of leading non-empty entries.
    int GetCount() const;

    // Puts path (made absolute) at the head; an entry for the same path moves up instead of repeating;
    // the oldest entry falls off when the list is full. An empty path is ignored.
    void Add(const std::string& path);
    void Remove(int index);

    void ReadList(const IProfile& profile);
    void WriteList(IProfile& profile) const;

    // The text of a menu entry: "&1 " + the display name. A file in currentDir shows its
    // file name only; a long path is shortened to at most maxLength characters
    // ("/home/.../name.smp"), never below its file name.
    std::string GetMenuText(int index, const std::string& currentDir, int maxLength = 30) const;

private:
    std::string EntryName(int index) const;
    std::vector<std::string> m_names;
    std::string m_section;
    std::string m_entryFormat;
};

// Shortens a '/'-separated path the way the class library's menus did: the root part,
// "...", and as many trailing components as fit in maxLength (the file name at least).
std::string AbbreviatePath(const std::string& path, int maxLength);

}  // namespace orv
