// Hands report files to the spreadsheet program. The files are tab-separated text; the
// program's opener starts the desktop's default program for each, and tests install a
// recorder in its place.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// Opens the files (in order); false when no program could be started for them.
using TextFilesOpener = std::function<bool(const std::vector<std::string>& paths)>;

// Installs the opener (nullptr restores the program's own). Returns the previous one.
TextFilesOpener SetTextFilesOpener(TextFilesOpener opener);

// The message shown when the opener could not start a program.
inline constexpr const char* kMsgUnableToStartExcel = "Unable to start Excel";

// Every non-empty path, in the order first, second, then paths[0 .. count-1], goes to the
// opener in one call; nothing is called when every path is empty. When the opener fails,
// "Unable to start Excel" is shown (application title).
void OpenTextFilesInExcel(const std::string& first, const std::string& second, int32_t count,
                          const std::string* paths);

}  // namespace orv
