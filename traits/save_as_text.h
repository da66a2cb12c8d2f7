// Sample/Save As Text: the sample's individuals and traits as tab-separated text, one line
// of column titles, then one line per individual; lines end in CR LF.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

// The traits written: the document's selected traits in selection order when it has any
// (keys naming no trait are passed over), else every trait in list order.
std::vector<const TraitChar*> TraitsToSave(const CVesku1Doc& doc);

// The value text of row's value: empty for a missing value; an integer in full; a real as
// the shortest text that reads back to the same float; a code's name, trimmed of blanks.
std::string SavedValueText(const CVesku1Doc& doc, const TraitChar& trait, int32_t row);

// The whole file's text: titles (the view's titles of its columns 1 to 6), then the
// individuals.
std::string FormatSampleText(const CVesku1Doc& doc, const std::array<std::string, 6>& titles,
                             const std::vector<const TraitChar*>& traits);

// The proposed file name: the title cut before its first "." unless that dot leads.
std::string ProposedTextFileName(const std::string& title);
// The chosen path with its file name cut before its first "." (unless that dot leads the
// name) and ".txt" appended; dots in folder names stay.
std::string TextFilePath(const std::string& chosen);

inline constexpr const char* kTextFileFilter = "Text Files (*.txt)|*.txt||";
std::string CannotWriteText(const std::string& path);
std::string ReplaceQuestionText(const std::string& path);

// Writes the file, replacing it whole (the old file stays as it was when the write fails; a
// read-only file, a folder or a special file at the name is not written). False after the
// message "Cannot write the file <path> !", with the cause on a line of its own where it is
// known, when it cannot be written.
bool WriteSampleText(const std::string& path, const std::string& text);

}  // namespace orv
