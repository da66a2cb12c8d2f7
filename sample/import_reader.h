// First half of an import: a tab-delimited, fixed-width or dBASE file becomes the import
// session's lines, the parser's layout and kinds, and the column titles; the document then
// shows the session (CVesku1Doc::m_pImport) until the column assignment ends it.
// No windows here: the layout dialog of a fixed-width file is a callback.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sample/import_session.h"

namespace orv {

class CVesku1Doc;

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
    const CImportSession* session = nullptr;
    PreviewWindow window;
    int32_t sampleLength = 0;  // in characters (the parser's)
    std::array<int32_t, kMaxLayoutFields> widths{};
};
// Returns false when the user cancels the dialog.
using LayoutDialog = std::function<bool(FixedWidthLayout& layout)>;

// How a text file the user chose for an import was read.
enum class ImportFileRead { kRead, kCannotOpen, kUtf16, kNotText };
// Every route that imports a user's text file reads it here, whole (a regular file only):
// text gets its bytes after a UTF-8 byte-order mark, which is no part of the first field.
// A file that holds two bytes for every character (UTF-16, the "Unicode Text" of spreadsheet
// programs: it begins with the byte-order mark FF FE or FE FF, or, written without one, has
// a NUL byte in every other place) would have every field wrong when read as bytes; a file
// with other NUL bytes is no text at all. Both are refused here, before any panel or dialog,
// with a message under the caller's caption that names the file (kUtf16, kNotText). A file
// that cannot be read is left for the caller to name in its own words (kCannotOpen);
// nothing is shown then. So no line that an import reads holds a NUL byte.
ImportFileRead ReadImportFile(const std::string& path, std::string& text, const std::string& caption);
std::string Utf16FileMessage(const std::string& path);
std::string NotTextFileMessage(const std::string& path);

// Reads the non-blank lines of a text file into the session's lines and chooses
// the sample line: the first line with the most tabs when some line has two or more, else
// the first longest line (in characters). The file's encoding is noted in the session, and
// the parser counts fixed-width positions in characters of a UTF-8 file. Returns the number of fields of the sample line, or -1 after a
// message (the file cannot be opened or is UTF-16 text, has no non-blank line, or its sample
// line has more fields than the parser holds); a file that cannot be opened or is UTF-16
// text changes nothing, the other refusals leave the import lines empty.
int32_t ReadImportTextFile(CImportSession& session, const std::string& path);

// Converts the lines read from a text file into the sample's encoding when the file's is
// the other one (sample/sample_encoding.h), and notes that encoding as the file's. False
// after "Line <n> of the file <path> holds the character ... Nothing was imported." (n
// counts the non-blank lines), with the import lines emptied, when a character has no
// form in the sample's encoding.
bool ConvertImportLines(CImportSession& session, TextEncoding sampleEncoding, const std::string& path);

// Reads a dBASE file: one import line per record that is not deleted (a zero byte in it
// read as a blank), the parser set to fixed width from the field lengths, the titles from
// the field names, kinds raised over the first ten lines, and the document shows the
// session. A last record that the end of the file cuts short is not read and is named
// (DbfCutRecordMessage, no caption of its own). The texts are converted into the sample's
// encoding (sample/sample_encoding.h). False after a message, with nothing changed: the
// file cannot be read or is no dBASE file, it holds no record to import, or a character
// of it has no form in the sample's encoding.
bool ReadDbfFile(CVesku1Doc& doc, CImportSession& session, const std::string& path);
// "The file <path> ends inside its record <n>: it holds <b> of the record's <R> bytes.
// That record is not imported." (n counts the file's records from 1, deleted ones too).
std::string DbfCutRecordMessage(const std::string& path, int32_t record, size_t bytes, size_t recordLength);

// Raises the parser's kinds of fields 0 .. fieldCount - 1 over the first ten import lines.
void RaiseImportKinds(CImportSession& session, int32_t fieldCount);

// Column titles after reading a text file: the six role titles, then "Trait 1", ... (or,
// on a sample with traits, from column 3 on; "Key" and from column 2 for a key-trait
// import; "Colomn 1", ... from column 1 for marker positions and P-value lists).
void SetImportTitles(const CVesku1Doc& doc, CImportSession& session, int32_t fieldCount);

// The file half of the import command without its dialogs: reads the path (".dbf": the
// dBASE reader; anything else as text, its lines converted into the sample's encoding by
// ConvertImportLines), runs the layout dialog for a fixed-width file (its sample line holds
// no tab; a null dialog accepts the parser's widths), raises the kinds, sets the titles,
// makes the document show the session and updates the views. Once the user accepts a layout
// (as proposed or changed) that cuts a value on any line, the preview's included, leaves
// text past the last column, or meets a line holding a tab, those lines are named: Yes runs
// the dialog again with the layout as accepted, No takes it, Cancel ends the import. False when the command ended
// without an import (after a message, or a cancel). An Excel workbook is turned into a
// tab-delimited text file by the caller first.
bool BeginImport(CVesku1Doc& doc, CImportSession& session, const std::string& path,
                 const LayoutDialog& layoutDialog = nullptr);

}  // namespace orv
