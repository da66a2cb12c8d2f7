// Workbooks the program hands to the desktop's spreadsheet program and reads back: a model
// of sheets, cells, character runs, fonts, alignment, merges, borders, fills, gridlines and
// column widths, driven through the verbs the exports use (a new workbook, a tab-separated
// text opened as a sheet, ranges by address, borders by edge number, the simple
// auto-format), written as an .xlsx file and shown by the spreadsheet program ("Visible").
//
// Cells are addressed by 1-based row and column numbers; ColumnName and CellName give the
// spreadsheet's letters. Every text of the model is UTF-8: stored bytes go in through
// DisplayText, so a Windows-1252 byte such as 0xB1 arrives as U+00B1.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv {

inline constexpr int32_t kSheetColumns = 16384;   // columns A to XFD
inline constexpr int32_t kSheetRows = 1048576;
inline constexpr size_t kSheetNameLength = 31;    // the longest name a sheet may have

// Border edges, numbered as the spreadsheet's automation numbers them.
enum : int32_t {
    kEdgeLeft = 7,
    kEdgeTop = 8,
    kEdgeBottom = 9,
    kEdgeRight = 10,
    kInsideVertical = 11,
    kInsideHorizontal = 12,
};
// Line styles: 0 none, 1 continuous (thin).
inline constexpr int32_t kLineNone = 0;
inline constexpr int32_t kLineContinuous = 1;

// Alignments, interior patterns and colour indexes, with the automation's numbers.
inline constexpr int32_t kAlignGeneral = 1;
inline constexpr int32_t kAlignLeft = -4131;
inline constexpr int32_t kAlignCenter = -4108;
inline constexpr int32_t kAlignRight = -4152;
inline constexpr int32_t kAlignTop = -4160;
inline constexpr int32_t kAlignBottom = -4107;
inline constexpr int32_t kReadingContext = -5002;
inline constexpr int32_t kPatternNone = -4142;
inline constexpr int32_t kPatternSolid = 1;
inline constexpr int32_t kPatternLightDown = 13;
inline constexpr int32_t kPatternGray25 = -4124;
inline constexpr int32_t kColorAutomatic = -4105;

// The RGB colour (0xRRGGBB) of a colour index of the default palette (1 to 56); -1 for
// any other index.
int32_t PaletteColor(int32_t colorIndex);

// The shortest text that reads back as the same double ("1", "0.1", "1e+20").
std::string ShortestNumberText(double value);

// "A" for 1, "Z" for 26, "AA" for 27, ... "XFD" for 16384; empty outside 1 to 16384.
std::string ColumnName(int32_t column);
// "B3" for row 3, column 2.
std::string CellName(int32_t row, int32_t column);
// Reads an A1 address ("AA3"); false when it is not one.
bool ParseCellName(const std::string& name, int32_t& row, int32_t& column);

// A run of characters of a cell's text (1-based first character, in characters, not
// bytes) with its own font marks.
struct CellRun {
    int32_t start = 1;
    int32_t length = 0;
    bool bold = false;
    bool subscript = false;
    bool superscript = false;
    bool operator==(const CellRun&) const = default;
};

// A cell's format.
struct CellStyle {
    bool bold = false;
    int32_t orientation = 0;          // degrees, -90 to 90
    int32_t horizontal = kAlignGeneral;
    int32_t vertical = kAlignBottom;
    bool wrap = false;
    bool shrink = false;
    int32_t readingOrder = kReadingContext;
    int32_t colorIndex = 0;           // interior colour; 0 none
    int32_t pattern = 0;              // interior pattern; 0 none set
    int32_t border[4] = {0, 0, 0, 0}; // left, top, bottom, right line styles
    bool operator==(const CellStyle&) const = default;
    bool operator<(const CellStyle& o) const;
};

struct CCell {
    enum Kind : uint8_t { kEmpty, kText, kNumber };
    Kind kind = kEmpty;
    std::string text;     // UTF-8 (kText)
    double number = 0.0;  // kNumber
    std::vector<CellRun> runs;
    CellStyle style;
};

class CWorksheet;

// A block of cells (or whole rows) of one sheet: the target of the range verbs.
class CRange {
public:
    CRange(CWorksheet& sheet, int32_t row1, int32_t column1, int32_t row2, int32_t column2, bool wholeRows = false);

    int32_t Row1() const { return m_r1; }
    int32_t Column1() const { return m_c1; }
    int32_t Row2() const { return m_r2; }
    int32_t Column2() const { return m_c2; }

    // The text of every cell (as the automation's formula property takes a text): a text
    // that reads as a number (spaces around it allowed, see ParseTabText) becomes that
    // number, and the missing value (99999999 or more) an empty cell; other stored bytes
    // become UTF-8 through DisplayText; an empty text empties the cell. Runs go.
    CRange& SetText(const std::string& stored);
    // Text already in UTF-8.
    CRange& SetUtf8(const std::string& utf8);
    CRange& SetNumber(double value);
    // The first cell's text as the formula property reads it (a number as its shortest text).
    std::string Text() const;

    CRange& SetBold(bool bold = true);
    // Characters(start, length) of every cell: the symbol font (its Latin letters become
    // the Greek letters it draws, in the cell's own font), subscript, superscript, bold.
    // A start below 1 counts as 1.
    CRange& SetSymbolFont(int32_t start, int32_t length);
    CRange& SetSubscript(int32_t start, int32_t length);
    CRange& SetSuperscript(int32_t start, int32_t length);
    CRange& SetCharactersBold(int32_t start, int32_t length);

    // Borders.Item(edge).LineStyle: the outer edges of the block, or the lines between its
    // columns (inside vertical) or rows (inside horizontal).
    CRange& SetBorder(int32_t edge, int32_t lineStyle);
    CRange& SetOrientation(int32_t degrees);
    CRange& SetHorizontalAlignment(int32_t alignment);
    CRange& SetVerticalAlignment(int32_t alignment);
    CRange& SetWrapText(bool wrap);
    CRange& SetShrinkToFit(bool shrink);
    CRange& SetReadingOrder(int32_t order);
    // MergeCells = false undoes the merges the block touches; Merge joins the block.
    CRange& SetMergeCells(bool merged);
    CRange& Merge();
    // Interior.ColorIndex, Pattern and PatternColorIndex (only automatic is kept).
    CRange& SetInteriorColor(int32_t colorIndex);
    CRange& SetInteriorPattern(int32_t pattern);
    CRange& SetInteriorPatternColor(int32_t colorIndex);
    // The simple auto-format: every column of the block as wide as its longest text
    // (texts turned by an orientation do not count); alignment and the rest are left alone.
    CRange& AutoFormat();

private:
    template <class F>
    void ForEachCell(F&& f);
    void AddRun(int32_t start, int32_t length, int which);

    CWorksheet& m_sheet;
    int32_t m_r1, m_c1, m_r2, m_c2;
    bool m_wholeRows;
};

// A parameter label as a cell reads it, the way the windows show it: the symbol, then its
// superscript close to it, then its subscript (sigma squared AD, R squared 1, chi squared
// Q2), so that the digit of a square is never read as part of the index.
std::string LabelCellText(const std::string& symbol, const std::string& subscript, const std::string& superscript);
// The runs of such a label written at character `first` of a cell's text: the symbol (in the
// symbol font when greek), then the superscript run, then the subscript run, each given by
// its length in characters.
void ApplyLabelRuns(CRange cell, int32_t first, bool greek, int32_t symbolLength, int32_t subscriptLength,
                    int32_t superscriptLength);

class CWorksheet {
public:
    const std::string& Name() const { return m_name; }

    // A range by A1 address: "B3", "A2:D5", whole rows "3:4". An address that is not one
    // gives a range that changes nothing.
    CRange Range(const std::string& address);
    CRange Cell(int32_t row, int32_t column) { return CRange(*this, row, column, row, column); }
    CRange Block(int32_t row1, int32_t column1, int32_t row2, int32_t column2) {
        return CRange(*this, row1, column1, row2, column2);
    }
    CRange Rows(int32_t row1, int32_t row2) { return CRange(*this, row1, 1, row2, kSheetColumns, true); }

    // ActiveWindow.DisplayGridlines of this sheet.
    void SetDisplayGridlines(bool shown) { m_gridlines = shown; }
    bool DisplayGridlines() const { return m_gridlines; }

    // The cells set so far, by (row, column).
    const std::map<std::pair<int32_t, int32_t>, CCell>& Cells() const { return m_cells; }
    const CCell* Find(int32_t row, int32_t column) const;
    CCell& At(int32_t row, int32_t column) { return m_cells[{row, column}]; }
    // The format given to whole rows.
    const std::map<int32_t, CellStyle>& RowStyles() const { return m_rowStyles; }
    std::map<int32_t, CellStyle>& RowStyles() { return m_rowStyles; }
    // Widths in characters of the columns the auto-format set.
    const std::map<int32_t, double>& Widths() const { return m_widths; }
    std::map<int32_t, double>& Widths() { return m_widths; }
    struct Merged {
        int32_t r1, c1, r2, c2;
    };
    const std::vector<Merged>& Merges() const { return m_merges; }
    std::vector<Merged>& Merges() { return m_merges; }
    // The last row and column holding a cell (0 when none).
    int32_t LastRow() const;
    int32_t LastColumn() const;

private:
    friend class CWorkbook;
    friend class CRange;
    std::string m_name;
    bool m_gridlines = true;
    std::map<std::pair<int32_t, int32_t>, CCell> m_cells;
    std::map<int32_t, CellStyle> m_rowStyles;
    std::map<int32_t, double> m_widths;
    std::vector<Merged> m_merges;
};

// How a text file is read as a sheet: tab-delimited, from its first row, double quotes
// as the text qualifier, consecutive tabs kept apart (empty cells between them), the bytes
// as UTF-8 when the whole file is valid UTF-8, else as Windows-1252. A field that reads as
// a number (spaces around it allowed) becomes a number, the missing value (99999999 or
// more) an empty cell; a quoted field stays text, its "" a quote, its tabs and line breaks
// part of it.
bool ParseTabText(const std::string& bytes, CWorksheet& sheet);

class CWorkbook {
public:
    CWorkbook() = default;
    CWorkbook(const CWorkbook&) = delete;
    CWorkbook& operator=(const CWorkbook&) = delete;

    // Workbooks.Add: a new workbook of one blank sheet "Sheet1", active.
    static std::unique_ptr<CWorkbook> New();

    int32_t Count() const { return static_cast<int32_t>(m_sheets.size()); }
    // Sheets.Item, 1-based; null outside 1 to Count.
    CWorksheet* Item(int32_t position);
    const CWorksheet* Item(int32_t position) const;
    int32_t Position(const CWorksheet* sheet) const;  // 1-based; 0 when not one of these
    // The active sheet (ActiveSheet): the one last added, opened, moved or activated.
    CWorksheet* ActiveSheet();
    int32_t ActivePosition() const { return m_active; }
    void Activate(CWorksheet* sheet);

    // A new blank sheet at the end (named "Sheet<n>"), active.
    CWorksheet& AddSheet();
    // Workbooks.OpenText and Move(Before): the tab-separated file as a new sheet placed
    // before sheet `before` (at the end for a null one), named after the file as a
    // spreadsheet program names it and active. Null when the file cannot be read or is
    // larger than a sheet.
    CWorksheet* OpenText(const std::string& path, CWorksheet* before);
    // Sheet.Delete; the last sheet of a workbook stays.
    bool Delete(CWorksheet* sheet);

    // Worksheet.Name = wanted: the name as a sheet may carry it (see SheetName), cut to
    // `limit` characters, kept apart from the other sheets' names. Returns the name given.
    std::string Rename(CWorksheet& sheet, const std::string& wanted, size_t limit = kSheetNameLength);
    // The name `wanted` (stored bytes) becomes for a sheet of this workbook other than
    // `self`: the characters : \ / ? * [ ] become "_", outer apostrophes go, an empty name
    // becomes "Sheet1", then the cut to `limit` characters (at most 31); a name another
    // sheet has (in any case) ends in " 2", " 3", ... within the same length.
    std::string SheetName(const std::string& wanted, size_t limit, const CWorksheet* self) const;

    // Writes the workbook as an .xlsx file, made in the private temporary folder and put at
    // path whole through WriteUserFile (the file at path stays as it was when the write
    // fails; a read-only file, a folder or a special file there is refused); false (with the
    // reason in error: for path itself, FileSaveErrorMessage's text) when it cannot be
    // written.
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    std::vector<std::unique_ptr<CWorksheet>> m_sheets;
    int32_t m_active = 0;  // 1-based
    int32_t m_nextBlank = 1;
};

// Application.Visible: the workbook is written into the private temporary folder under a
// fresh name (created exclusively) and handed to the spreadsheet opener (the one that
// OpenTextFilesInExcel uses). When nothing opens it, "Unable to start Excel" is shown
// (application title) with the path where the workbook was written (WorkbookKeptMessage);
// when it cannot be written, with the reason. The result is false in both cases.
bool ShowWorkbook(const CWorkbook& book);
inline constexpr const char* kMsgWorkbookKeptAs = "The workbook was saved as";
inline constexpr const char* kMsgWorkbookNotWritten = "The workbook could not be written: ";
// The message of a workbook written to path that no program opened.
std::string WorkbookKeptMessage(const std::string& path);
// The path of the workbook ShowWorkbook wrote last (for the tests).
std::string LastShownWorkbook();

}  // namespace orv
