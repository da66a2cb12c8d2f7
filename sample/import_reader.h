// First half of an import: a tab-delimited, fixed-width or dBASE file becomes the sample
// document's import lines, the parser's layout and kinds, and the column titles; the
// document is then in its import state until the column assignment ends it.
// No windows here: the layout dialog of a fixed-width file is a callback.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

// The import state that belongs to the sample view: how rows relate to individuals, the
// key table, the options of the import dialog and the column titles.
struct CImportViewState {
    static constexpr int kMaxTitles = 300;

    // 0: rows keyed by pedigree and individual codes; above 0: by a text-coded key trait
    // with that many codes; -1: marker positions; below -1: a P-value list of -mode tests.
    int32_t keyMode = 0;
    std::vector<std::string> keyNames;  // sorted ascending by bytes
    std::vector<int32_t> keyRows;       // position in the individual list of each key name
    const TraitChar* keyTrait = nullptr;  // shown as the view's label trait; not owned
    int32_t errorLog = 0;               // "Save Error Log"
    int32_t markerErrors = 0;           // 0 none, 1 delete the whole family, 2 the conflicting individuals
    int32_t firstVisibleColumn = 1;
    // Title 0 belongs to the row-number column, title c + 1 to import column c.
    std::array<std::string, kMaxTitles> titles;
};

// The lines shown by the fixed-width layout dialog: lines first .. first + count - 1 of the
// import lines, with the sample line in row sampleRow.
struct PreviewWindow {
    int32_t first = 0;
    int32_t count = 0;
    int32_t sampleRow = 0;
};

// At most 20 lines around the sample line s of n lines.
PreviewWindow ChoosePreviewWindow(int32_t lineCount, int32_t sampleLine);

// The layout dialog holds this many fixed-width fields, and titles from a file are cut to
// this many characters.
inline constexpr int kMaxLayoutFields = 30;
inline constexpr size_t kMaxTitleLength = 99;

// What the layout dialog is given and returns: on entry the parser's widths of the fields
// counted (the rest 0), on return the 30 widths the user confirmed.
struct FixedWidthLayout {
    const CVesku1Doc* doc = nullptr;
    PreviewWindow window;
    int32_t sampleLength = 0;
    std::array<int32_t, kMaxLayoutFields> widths{};
};
// Returns false when the user cancels the dialog.
using LayoutDialog = std::function<bool(FixedWidthLayout& layout)>;

// Reads the non-blank lines of a text file into the document's import lines and chooses
// the sample line: the first line with the most tabs when some line has two or more, else
// the first longest line. Returns the number of fields of the sample line, or -1 after a
// message (the file cannot be opened, has no non-blank line, or its sample line has more
// fields than the parser holds); a file that cannot be opened changes nothing, the other
// refusals leave the import lines empty.
int32_t ReadImportTextFile(CVesku1Doc& doc, const std::string& path);

// Reads a dBASE file: one import line per record that is not deleted, the parser set to
// fixed width from the field lengths, the titles from the field names, kinds raised over
// the first ten lines, import flag 1. False after a message, with nothing changed.
bool ReadDbfFile(CVesku1Doc& doc, CImportViewState& view, const std::string& path);

// Raises the parser's kinds of fields 0 .. fieldCount - 1 over the first ten import lines.
void RaiseImportKinds(CVesku1Doc& doc, int32_t fieldCount);

// Column titles after reading a text file: the six role titles, then "Trait 1", ... (or,
// on a sample with traits, from column 3 on; "Key" and from column 2 for a key-trait
// import; "Colomn 1", ... from column 1 for marker positions and P-value lists).
void SetImportTitles(const CVesku1Doc& doc, CImportViewState& view, int32_t fieldCount);

// The file half of the import command without its dialogs: reads the path (".dbf": the
// dBASE reader; anything else as text), runs the layout dialog for a fixed-width file
// whose lines hold no tab (a null dialog accepts the parser's widths), raises the kinds,
// sets the import state and the titles and updates the views. False when the command
// ended without an import state (after a message, or the layout dialog's cancel). An
// Excel workbook is turned into a tab-delimited text file by the caller first.
bool BeginImport(CVesku1Doc& doc, CImportViewState& view, const std::string& path,
                 const LayoutDialog& layoutDialog = nullptr);

}  // namespace orv
