// Hands files to the desktop's spreadsheet program, and shows the sample's error reports
// (tab-separated text files) as the sheets of one workbook. The program's opener starts
// the desktop's default program for each file; tests install a recorder in its place.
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

// Hands the files to the installed opener (or the desktop's); false when nothing opened them.
bool OpenInSpreadsheet(const std::vector<std::string>& paths);

// The message shown when the workbook could not be written or no program opened it.
inline constexpr const char* kMsgUnableToStartExcel = "Unable to start Excel";

// Every non-empty path, in the order first, second, then paths[0 .. count-1], becomes a
// sheet of one new workbook, named after the text of its cell A1 (at most 15 characters,
// kept apart from the names before it); the second row of the first two files is a heading
// row (turned to read downwards, left-aligned, bold, but for A2), rows 3 and 4 set the
// column widths. The workbook is shown (ShowWorkbook); nothing happens when every path is
// empty. A file that cannot be read is left out; "Unable to start Excel" (application
// title) when the workbook cannot be written or no program opens it.
void OpenTextFilesInExcel(const std::string& first, const std::string& second, int32_t count,
                          const std::string* paths);

}  // namespace orv
