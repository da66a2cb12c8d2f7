// Workbooks read as text: the sheets of an .xlsx workbook (a zip of XML parts) or of an
// .xls workbook (BIFF records in a compound file), one sheet turned into tab-separated text
// for the sample import, and the exchange text files ex.txt, ex1.txt, ... of the private
// temporary folder. Nothing here starts a program.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

inline constexpr const char* kMsgNoTemporaryTextFile = "No temporary text file can be written !";
inline constexpr int32_t kExchangeNames = 100;  // ex.txt, ex1.txt ... ex99.txt

// "Cannot read the workbook <path> !"
std::string CannotReadWorkbookText(const std::string& path);

// The question before a sheet whose formulas were saved without their values is imported:
// "The sheet <sheet> of the workbook <path> holds <n> formulas whose values were not saved
// with it, so these cells come in empty: B2, B3 and 5 more.\r\n..." (the first 20 cells).
inline constexpr size_t kListedFormulaCells = 20;
std::string FormulasWithoutValueText(const std::string& path, const std::string& sheet,
                                     const std::vector<std::string>& cells);

class CWorkbookReader {
public:
    CWorkbookReader();
    ~CWorkbookReader();
    CWorkbookReader(const CWorkbookReader&) = delete;
    CWorkbookReader& operator=(const CWorkbookReader&) = delete;

    // Reads the workbook's sheet list; false when the file is no workbook this reader can
    // read (by its bytes, whatever its extension).
    bool Open(const std::string& path);
    const std::vector<std::string>& SheetNames() const;
    // The sheet to offer first (0-based): the active tab of an .xlsx, the first of an .xls
    // (its reader does not tell the active one).
    int32_t PreferredSheet() const;
    bool IsXls() const;

    // Sheet `index` as text: a line per row of its used rows, a field per column of its
    // used columns, tabs between fields, CR LF after each line; texts as stored (UTF-8),
    // numbers as the shortest text that reads back the same double, formulas by their
    // cached values; a tab or line break inside a cell becomes a blank. A number whose
    // cell format is a date or time comes in as its text, as the .xls reader writes it:
    // "2023-03-12", "2023-03-12 18:30:00", "18:30:00" (an elapsed time as its hours,
    // "36:00:00"); other number formats are ignored. A formula saved without its value
    // comes in empty and is listed in FormulasWithoutValue. False when the sheet cannot be
    // read.
    bool SheetText(int32_t index, std::string& text);
    // The cells ("B2") of the sheet read last whose formula has no value saved (.xlsx; an
    // .xls keeps every formula's value).
    const std::vector<std::string>& FormulasWithoutValue() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Writes the bytes as the first of ex.txt, ex1.txt, ... ex99.txt of the private temporary
// folder that takes them, through the one writer (WriteUserFile): the file is put at its
// name whole, replacing an earlier one, and nothing is opened at the name itself. A name
// held by something else (a folder, a FIFO, a socket or a device, a file the user made
// read-only) is passed over at once; a write that fails for any other cause (a full disk)
// ends the search, since every other name would fail alike, and leaves no file behind.
// True with path set; else false with message set to what the user is told
// (NoTemporaryTextFileText).
bool WriteExchangeText(const std::string& bytes, std::string& path, std::string& message);
// The same with the folder given (for the tests).
bool WriteExchangeTextIn(const std::string& folder, const std::string& bytes, std::string& path,
                         std::string& message);

// "No temporary text file can be written !" and, where the failure err of the file at path
// has a cause, the cause on a second line, naming the file by its whole path (the private
// temporary folder is not one the user chose, so its name alone would not find it).
std::string NoTemporaryTextFileText(int err, const std::string& path);

// Picks one sheet: the names in workbook order, `selected` preselected and read back; false
// when the user cancels.
using SheetChooser = std::function<bool(const std::vector<std::string>& names, int32_t& selected)>;

// Reads the workbook at `path` and turns one of its sheets into an exchange text file; the
// chooser is asked only when there are two sheets or more. A sheet with formulas saved
// without their values asks FormulasWithoutValueText ("ORV", Yes and No) first. Returns the
// text file's path, or empty: after "Cannot read the workbook <path> !" ("ORV"), after
// NoTemporaryTextFileText ("ORV"), or when the user cancels or answers No.
std::string ImportWorkbookSheet(const std::string& path, const SheetChooser& choose);

}  // namespace orv
