/*
 * Holds workbooks in memory and writes them out as .xlsx files. A CWorkbook owns its CWorksheets
 * in tab order; each worksheet keeps its cells in a map keyed by (row, column), and a CRange
 * applies values and styles either to a block of cells or to whole rows. ParseTabText fills a
 * sheet from tab-separated text and turns number-like fields into numbers. Save writes the
 * workbook with libxlsxwriter into a private temporary file, rewrites number texts inside the zip
 * so that each reads back as the same double, and then puts the bytes at the user's path whole.
 * ShowWorkbook saves to a fresh temporary name, records it for LastShownWorkbook and opens it in
 * the spreadsheet program.
 */
#include "archive/workbook.h"

#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include "archive/opentextfiles.h"
#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/symbolfont.h"
#include "framework/core/tempdir.h"
#include "framework/core/text.h"

namespace orv {

namespace {

// The default palette of colour indexes 1 to 56.
constexpr int32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Byte offsets of the characters of a UTF-8 text, with the text's length at the end.
std::vector<size_t> CharOffsets(const std::string& s) {
    std::vector<size_t> at;
    // A byte starts a character unless it is a continuation byte (10xxxxxx); "aé" (61 C3 A9) gives
    // the offsets 0 and 1, followed by the end offset 3.
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) at.push_back(i);
    // The end offset lets at[i + 1] - at[i] give the byte length of every character and lets at[n]
    // cut after n characters.
    at.push_back(s.size());
    return at;
}

// The end offset is not a character, so an empty text counts 0.
size_t CharCount(const std::string& s) { return CharOffsets(s).size() - 1; }

std::string CutChars(const std::string& s, size_t n) {
    const std::vector<size_t> at = CharOffsets(s);
    // A text of n characters or fewer comes back whole; a longer one is cut at the byte offset of
    // character n, so a multibyte character is never split.
    if (at.size() - 1 <= n) return s;
    return s.substr(0, at[n]);
}

bool EqualFolded(const std::string& a, const std::string& b) { return EqualNoCase(a, b); }

// Guards s_lastShown, which ShowWorkbook writes and LastShownWorkbook reads.
std::mutex s_lastMutex;
std::string s_lastShown;

}  // namespace

// ---------------------------------------------------------------------------------------
// Names and numbers

int32_t PaletteColor(int32_t colorIndex) {
    // An index outside 1..56 gives -1, which CFormats::Of takes as no fill colour.
    if (colorIndex < 1 || colorIndex > 56) return -1;
    return kPalette[colorIndex - 1];
}

std::string ShortestNumberText(double value) {
    // The words cover the values that have no number text; to_chars without a precision gives the
    // shortest text that reads back as the same double, so 88.97061 comes out as "88.97061".
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // -0.0 compares equal to 0.0, so it also comes out as "0" and not as "-0".
    if (value == 0.0) return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Bijective base 26 with no zero digit: column 28 gives d = 27 % 26 = 1 ('B') and column = 27 / 26
// = 1, then d = 0 ('A'), so "AB". A column outside the sheet gives an empty name.
std::string ColumnName(int32_t column) {
    if (column < 1 || column > kSheetColumns) return std::string();
    std::string name;
    while (column > 0) {
        const int32_t d = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + d));
        column = (column - 1) / 26;
    }
    return name;
}

// CellName(2, 2) is "B2"; a column outside the sheet leaves only the row's digits.
std::string CellName(int32_t row, int32_t column) { return ColumnName(column) + std::to_string(row); }

bool ParseCellName(const std::string& name, int32_t& row, int32_t& column) {
    // Letters first (any case), then digits only: "ab12" gives column 28 and row 12. Both are
    // checked against the sheet's limits on every digit, so a long name fails early and the 64-bit
    // sums never overflow.
    size_t i = 0;
    int64_t c = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
        if (c > kSheetColumns) return false;
        ++i;
    }
    // i == 0 means no letters at all, and i == name.size() means no digits after them; both fail.
    if (i == 0 || i == name.size()) return false;
    int64_t r = 0;
    for (size_t j = i; j < name.size(); ++j) {
        if (!std::isdigit(static_cast<unsigned char>(name[j]))) return false;
        r = r * 10 + (name[j] - '0');
        if (r > kSheetRows) return false;
    }
    // Row 0 ("A0") is no cell.
    if (r < 1) return false;
    row = static_cast<int32_t>(r);
    column = static_cast<int32_t>(c);
    return true;
}

bool CellStyle::operator<(const CellStyle& o) const {
    // std::tie compares the listed fields in order, which gives the strict ordering that lets
    // CellStyle key the format cache of CFormats; two styles that tie on every field share one
    // format.
    auto key = [](const CellStyle& s) {
        return std::tie(s.bold, s.orientation, s.horizontal, s.vertical, s.wrap, s.shrink, s.readingOrder,
                        s.colorIndex, s.pattern, s.border[0], s.border[1], s.border[2], s.border[3]);
    };
    return key(*this) < key(o);
}

// ---------------------------------------------------------------------------------------
// Ranges

CRange::CRange(CWorksheet& sheet, int32_t row1, int32_t column1, int32_t row2, int32_t column2, bool wholeRows)
    : m_sheet(sheet),
      m_r1(std::min(row1, row2)),
      m_c1(std::min(column1, column2)),
      m_r2(std::max(row1, row2)),
      m_c2(std::max(column1, column2)),
      m_wholeRows(wholeRows) {
    // The corners are sorted first, so "B3:A1" is the same block as "A1:B3". A corner outside the
    // sheet makes the whole range empty, marked by m_r1 == 0, which the methods treat as no cell
    // at all.
    if (m_r1 < 1 || m_c1 < 1 || m_r2 > kSheetRows || m_c2 > kSheetColumns) m_r1 = m_c1 = m_r2 = m_c2 = 0;
}

template <class F>
void CRange::ForEachCell(F&& f) {
    // A block goes through At, which makes every missing cell of it. Whole rows visit only the
    // cells that already exist in rows r1..r2, in any column; lower_bound({m_r1, 0}) lands on the
    // first of them because columns start at 1.
    if (m_r1 == 0) return;
    if (m_wholeRows) {
        // Whole rows touch the cells they hold; the rows' own format covers the rest.
        auto& cells = m_sheet.m_cells;
        for (auto it = cells.lower_bound({m_r1, 0}); it != cells.end() && it->first.first <= m_r2; ++it)
            f(it->first.first, it->first.second, it->second);
        return;
    }
    for (int32_t r = m_r1; r <= m_r2; ++r)
        for (int32_t c = m_c1; c <= m_c2; ++c) f(r, c, m_sheet.At(r, c));
}

namespace {
// Declared ahead because SetText uses the text reader's number rule, which is defined further
// down.
bool ReadNumber(const std::string& field, double& value);
}  // namespace

CRange& CRange::SetUtf8(const std::string& utf8) {
    // Whole rows take styles only, never a value.
    if (m_wholeRows) return *this;
    ForEachCell([&](int32_t, int32_t, CCell& cell) {
        cell.runs.clear();
        // An empty text leaves the cell existing and styled, but kEmpty, so it is written as a
        // blank or not written at all.
        cell.kind = utf8.empty() ? CCell::kEmpty : CCell::kText;
        cell.text = utf8;
    });
    return *this;
}

CRange& CRange::SetText(const std::string& stored) {
    // As the spreadsheet's formula entry takes a text: one that reads as a number is stored
    // as that number, so that the sheet can compute with it; the missing value (99999999 and
    // above) is no value at all.
    double value = 0.0;
    // "12.5" becomes the number 12.5, while "abc" stays text after DisplayText; the same number
    // rule applies as in ParseTabText.
    if (ReadNumber(stored, value)) return IsMissing(value) ? SetUtf8(std::string()) : SetNumber(value);
    return SetUtf8(DisplayText(stored));
}

CRange& CRange::SetNumber(double value) {
    if (m_wholeRows) return *this;
    ForEachCell([&](int32_t, int32_t, CCell& cell) {
        cell.runs.clear();
        cell.kind = CCell::kNumber;
        // The text is cleared so that no old text stays behind the number.
        cell.text.clear();
        cell.number = value;
    });
    return *this;
}

std::string CRange::Text() const {
    // Reads only the range's first cell, and goes through Find, so reading never makes a cell; a
    // missing or empty range gives an empty text.
    if (m_r1 == 0) return std::string();
    const CCell* cell = m_sheet.Find(m_r1, m_c1);
    if (cell == nullptr) return std::string();
    if (cell->kind == CCell::kNumber) return ShortestNumberText(cell->number);
    return cell->text;
}

CRange& CRange::SetBold(bool bold) {
    ForEachCell([&](int32_t, int32_t, CCell& cell) { cell.style.bold = bold; });
    // Whole rows also keep the value in their row style, which Save writes as the row's format for
    // the cells that do not exist.
    if (m_wholeRows)
        for (int32_t r = m_r1; r <= m_r2 && m_r1 != 0; ++r) m_sheet.m_rowStyles[r].bold = bold;
    return *this;
}

void CRange::AddRun(int32_t start, int32_t length, int which) {
    // Runs apply to text cells only. start is a 1-based character position clipped to the text: on
    // "abcde", AddRun(3, 10, …) gives a run of 3 to 5, and a start of 0 counts as 1. which is 0
    // for bold, 1 for subscript and 2 for superscript. Runs stay until SetUtf8 or SetNumber clears
    // them, and WriteCell combines them.
    ForEachCell([&](int32_t, int32_t, CCell& cell) {
        if (cell.kind != CCell::kText) return;
        const int32_t n = static_cast<int32_t>(CharCount(cell.text));
        const int32_t first = std::max(start, 1);
        const int32_t last = std::min(n, first + length - 1);
        if (last < first) return;
        CellRun run;
        run.start = first;
        run.length = last - first + 1;
        run.bold = which == 0;
        run.subscript = which == 1;
        run.superscript = which == 2;
        cell.runs.push_back(run);
    });
}

CRange& CRange::SetSymbolFont(int32_t start, int32_t length) {
    // Changes the characters themselves rather than their font: each one-byte character in the
    // clipped span goes through SymbolFontChar, and multibyte characters are copied unchanged.
    ForEachCell([&](int32_t, int32_t, CCell& cell) {
        if (cell.kind != CCell::kText) return;
        const std::vector<size_t> at = CharOffsets(cell.text);
        const int32_t n = static_cast<int32_t>(at.size()) - 1;
        const int32_t first = std::max(start, 1);
        const int32_t last = std::min(n, first + length - 1);
        std::string out = cell.text.substr(0, at[static_cast<size_t>(first - 1)]);
        for (int32_t i = first; i <= last; ++i) {
            const size_t b = at[static_cast<size_t>(i - 1)], e = at[static_cast<size_t>(i)];
            // Only the font's Latin letters change; a character of another script stays.
            out += e - b == 1 ? SymbolFontChar(cell.text[b]) : cell.text.substr(b, e - b);
        }
        // The rest of the text after the last changed character is appended; with no character in
        // the span, the text stays as it was.
        if (last >= first) out += cell.text.substr(at[static_cast<size_t>(last)]);
        else out = cell.text;
        cell.text = out;
    });
    return *this;
}

CRange& CRange::SetSubscript(int32_t start, int32_t length) {
    AddRun(start, length, 1);
    return *this;
}
CRange& CRange::SetSuperscript(int32_t start, int32_t length) {
    AddRun(start, length, 2);
    return *this;
}
CRange& CRange::SetCharactersBold(int32_t start, int32_t length) {
    AddRun(start, length, 0);
    return *this;
}

CRange& CRange::SetBorder(int32_t edge, int32_t lineStyle) {
    // Any line style other than continuous clears the edge. Per cell, border[0] is the left edge,
    // [1] the top, [2] the bottom and [3] the right.
    const int32_t style = lineStyle == kLineContinuous ? kLineContinuous : kLineNone;
    ForEachCell([&](int32_t r, int32_t c, CCell& cell) {
        int32_t* b = cell.style.border;
        switch (edge) {
            case kEdgeLeft: if (c == m_c1) b[0] = style; break;
            case kEdgeTop: if (r == m_r1) b[1] = style; break;
            case kEdgeBottom: if (r == m_r2) b[2] = style; break;
            case kEdgeRight: if (c == m_c2) b[3] = style; break;
            // Inside lines go on both neighbouring sides: on columns A:C, the right edge of A,
            // both edges of B and the left edge of C.
            case kInsideVertical:
                if (c > m_c1) b[0] = style;
                if (c < m_c2) b[3] = style;
                break;
            case kInsideHorizontal:
                if (r > m_r1) b[1] = style;
                if (r < m_r2) b[2] = style;
                break;
            default: break;
        }
    });
    return *this;
}

// Each generated setter writes the style field on the range's cells and, for whole rows, also on
// each row's own style.
#define ORV_RANGE_STYLE(Method, Type, field)                                                   \
    CRange& CRange::Method(Type value) {                                                       \
        ForEachCell([&](int32_t, int32_t, CCell& cell) { cell.style.field = value; });         \
        if (m_wholeRows)                                                                       \
            for (int32_t r = m_r1; r <= m_r2 && m_r1 != 0; ++r) m_sheet.m_rowStyles[r].field = value; \
        return *this;                                                                          \
    }
ORV_RANGE_STYLE(SetOrientation, int32_t, orientation)
ORV_RANGE_STYLE(SetHorizontalAlignment, int32_t, horizontal)
ORV_RANGE_STYLE(SetVerticalAlignment, int32_t, vertical)
ORV_RANGE_STYLE(SetWrapText, bool, wrap)
ORV_RANGE_STYLE(SetShrinkToFit, bool, shrink)
ORV_RANGE_STYLE(SetReadingOrder, int32_t, readingOrder)
#undef ORV_RANGE_STYLE

CRange& CRange::SetMergeCells(bool merged) {
    // true merges the range; false removes every merge that overlaps it even by one cell, not just
    // the merges lying inside it.
    if (merged) return Merge();
    if (m_r1 == 0) return *this;
    auto& merges = m_sheet.m_merges;
    merges.erase(std::remove_if(merges.begin(), merges.end(),
                                [&](const CWorksheet::Merged& m) {
                                    // Two blocks overlap unless one lies wholly above, below, left
                                    // or right of the other.
                                    return !(m.r2 < m_r1 || m.r1 > m_r2 || m.c2 < m_c1 || m.c1 > m_c2);
                                }),
                 merges.end());
    return *this;
}

CRange& CRange::Merge() {
    // An empty range, whole rows or a single cell are never merged.
    if (m_r1 == 0 || m_wholeRows || (m_r1 == m_r2 && m_c1 == m_c2)) return *this;
    SetMergeCells(false);  // a merge replaces the merges it overlaps
    m_sheet.m_merges.push_back({m_r1, m_c1, m_r2, m_c2});
    ForEachCell([](int32_t, int32_t, CCell&) {});  // every cell of the block exists
    return *this;
}

CRange& CRange::SetInteriorColor(int32_t colorIndex) {
    ForEachCell([&](int32_t, int32_t, CCell& cell) {
        cell.style.colorIndex = colorIndex;
        // A colour on an unpatterned cell gets a solid fill so that it shows; a pattern already
        // set, such as a hatch, is kept.
        if (cell.style.pattern == 0) cell.style.pattern = kPatternSolid;
    });
    return *this;
}

CRange& CRange::SetInteriorPattern(int32_t pattern) {
    ForEachCell([&](int32_t, int32_t, CCell& cell) { cell.style.pattern = pattern; });
    return *this;
}

CRange& CRange::SetInteriorPatternColor(int32_t colorIndex) {
    (void)colorIndex;  // the pattern's colour is always the automatic one
    return *this;
}

CRange& CRange::AutoFormat() {
    // Sets each column's width to its longest cell text in characters plus 2, with at least 1
    // character: a longest text of "12.5" gives 6, and a column holding only rotated or empty
    // cells gives 3. Only existing cells in rows r1..r2 and columns c1..c2 are measured, and
    // columns without any cell keep their width.
    if (m_r1 == 0) return *this;
    std::map<int32_t, size_t> longest;
    auto measure = [&](int32_t r, int32_t c, const CCell& cell) {
        if (c < m_c1 || c > m_c2) return;
        int32_t orientation = cell.style.orientation;
        auto row = m_sheet.m_rowStyles.find(r);
        if (orientation == 0 && row != m_sheet.m_rowStyles.end() && cell.kind == CCell::kEmpty)
            orientation = row->second.orientation;
        size_t n = 0;
        if (orientation == 0) {
            if (cell.kind == CCell::kText) n = CharCount(cell.text);
            if (cell.kind == CCell::kNumber) n = ShortestNumberText(cell.number).size();
        }
        size_t& l = longest[c];
        l = std::max(l, n);
    };
    auto& cells = m_sheet.m_cells;
    for (auto it = cells.lower_bound({m_r1, 0}); it != cells.end() && it->first.first <= m_r2; ++it)
        measure(it->first.first, it->first.second, it->second);
    // Numbers are measured by their shortest text, as CRange::Text shows them.
    for (const auto& [c, n] : longest) m_sheet.m_widths[c] = static_cast<double>(std::max<size_t>(n, 1)) + 2.0;
    return *this;
}

std::string LabelCellText(const std::string& symbol, const std::string& subscript, const std::string& superscript) {
    // The order is symbol, superscript, then subscript: ("σ", "x", "2") gives "σ2x".
    // ApplyLabelRuns relies on this order.
    return symbol + superscript + subscript;
}

void ApplyLabelRuns(CRange cell, int32_t first, bool greek, int32_t symbolLength, int32_t subscriptLength,
                    int32_t superscriptLength) {
    // first is the 1-based position of the symbol within the cell; with first 1 and one character
    // in each part, the symbol font goes on 1, the superscript on 2 and the subscript on 3.
    if (greek && symbolLength > 0) cell.SetSymbolFont(first, symbolLength);
    if (superscriptLength > 0) cell.SetSuperscript(first + symbolLength, superscriptLength);
    if (subscriptLength > 0) cell.SetSubscript(first + symbolLength + superscriptLength, subscriptLength);
}

// ---------------------------------------------------------------------------------------
// Sheets

CRange CWorksheet::Range(const std::string& address) {
    // Takes "B2", "A1:C3" or whole rows as "3:5"; any other address gives the empty range.
    const size_t colon = address.find(':');
    const std::string a = address.substr(0, colon);
    const std::string b = colon == std::string::npos ? a : address.substr(colon + 1);
    auto allDigits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isdigit(ch) != 0; });
    };
    if (allDigits(a) && allDigits(b)) {
        // strtol saturates on a very long digit string, so an oversized row also fails the limit
        // test below.
        const long r1 = std::strtol(a.c_str(), nullptr, 10), r2 = std::strtol(b.c_str(), nullptr, 10);
        if (r1 >= 1 && r2 >= 1 && r1 <= kSheetRows && r2 <= kSheetRows)
            return Rows(static_cast<int32_t>(r1), static_cast<int32_t>(r2));
        // Zero corners fail the constructor's test, so this range is empty.
        return CRange(*this, 0, 0, 0, 0);
    }
    int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!ParseCellName(a, r1, c1) || !ParseCellName(b, r2, c2)) return CRange(*this, 0, 0, 0, 0);
    return CRange(*this, r1, c1, r2, c2);
}

// Unlike At, Find never makes a cell.
const CCell* CWorksheet::Find(int32_t row, int32_t column) const {
    auto it = m_cells.find({row, column});
    return it == m_cells.end() ? nullptr : &it->second;
}

// The map is ordered by (row, column), so the last key holds the last row; a sheet without cells
// gives 0.
int32_t CWorksheet::LastRow() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first.first; }

int32_t CWorksheet::LastColumn() const {
    int32_t c = 0;
    // Columns are not ordered across rows, so every cell is scanned.
    for (const auto& [at, cell] : m_cells) c = std::max(c, at.second);
    return c;
}

// ---------------------------------------------------------------------------------------
// The text reader

namespace {

// A field that reads as a number: spaces around it, a sign, digits with at most one point
// and an exponent; no words ("inf", "nan"), no hexadecimal.
bool ReadNumber(const std::string& field, double& value) {
    // Only spaces are trimmed; a tab or another blank makes the field text.
    size_t b = field.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const size_t e = field.find_last_not_of(' ') + 1;
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading '+'.
    if (field[b] == '+' || field[b] == '-') {
        negative = field[b] == '-';
        ++b;
    }
    if (b >= e) return false;
    const char first = field[b];
    const bool digitAfterPoint = first == '.' && b + 1 < e && std::isdigit(static_cast<unsigned char>(field[b + 1]));
    // The field must start with a digit, or with a point followed by a digit, which rules out
    // "inf", "nan", "." and a lone sign.
    if (!std::isdigit(static_cast<unsigned char>(first)) && !digitAfterPoint) return false;
    double v = 0.0;
    const auto r = std::from_chars(field.data() + b, field.data() + e, v, std::chars_format::general);
    // The whole field must be consumed: "0x1A" stops at the x and "1 2" at the blank, so both stay
    // text. A value out of the double's range ("1e400") also fails.
    if (r.ec != std::errc() || r.ptr != field.data() + e) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace

bool ParseTabText(const std::string& bytes, CWorksheet& sheet) {
    // Bytes that are not valid UTF-8 are read as Windows-1252.
    const std::string s = IsValidUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
    const size_t n = s.size();
    int32_t row = 1, column = 1;
    size_t i = 0;
    while (i < n) {
        std::string field;
        bool quoted = false;
        // A quoted field may hold tabs and line breaks, and "" inside it is one quote; any text
        // after the closing quote, up to the next tab, is appended. A quoted number stays text, so
        // "007" keeps its zeros.
        if (s[i] == '"') {
            quoted = true;
            ++i;
            while (i < n) {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += s[i++];
            }
        }
        while (i < n && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') field += s[i++];
        // An empty field makes no cell but still takes its column.
        if (!field.empty()) {
            // A field beyond the sheet's limits fails the whole read, and the cells before it stay
            // in the sheet.
            if (row > kSheetRows || column > kSheetColumns) return false;
            double value = 0.0;
            if (!quoted && ReadNumber(field, value)) {
                // The program's missing value is no value in a sheet: the cell stays empty.
                if (!IsMissing(value)) sheet.Cell(row, column).SetNumber(value);
            } else
                sheet.Cell(row, column).SetUtf8(field);
        }
        // A last line without a line break ends here.
        if (i >= n) break;
        if (s[i] == '\t') {
            ++column;
            ++i;
            continue;
        }
        // CR LF counts as a single line break, while a lone CR or a lone LF counts as one each.
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
        ++i;
        ++row;
        column = 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Workbooks

std::unique_ptr<CWorkbook> CWorkbook::New() {
    // A new workbook always starts with one sheet, which is the active one.
    auto book = std::make_unique<CWorkbook>();
    book->AddSheet();
    return book;
}

CWorksheet* CWorkbook::Item(int32_t position) {
    // Positions are 1-based; 0 or a position past the last sheet gives null.
    if (position < 1 || position > Count()) return nullptr;
    return m_sheets[static_cast<size_t>(position - 1)].get();
}

const CWorksheet* CWorkbook::Item(int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return m_sheets[static_cast<size_t>(position - 1)].get();
}

int32_t CWorkbook::Position(const CWorksheet* sheet) const {
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].get() == sheet) return static_cast<int32_t>(i + 1);
    // 0 means the sheet does not belong to this workbook.
    return 0;
}

CWorksheet* CWorkbook::ActiveSheet() { return Item(m_active); }

void CWorkbook::Activate(CWorksheet* sheet) {
    const int32_t p = Position(sheet);
    // A sheet of another workbook leaves the active one unchanged.
    if (p > 0) m_active = p;
}

CWorksheet& CWorkbook::AddSheet() {
    auto sheet = std::make_unique<CWorksheet>();
    std::string name;
    // m_nextBlank only grows, and any name already taken (in any case) is skipped: with "Sheet2"
    // present, the next sheet is "Sheet3". The new sheet goes last and becomes the active one.
    do {
        name = "Sheet" + std::to_string(m_nextBlank++);
    } while (std::any_of(m_sheets.begin(), m_sheets.end(),
                         [&](const auto& s) { return EqualFolded(s->m_name, name); }));
    sheet->m_name = name;
    m_sheets.push_back(std::move(sheet));
    m_active = Count();
    return *m_sheets.back();
}

CWorksheet* CWorkbook::OpenText(const std::string& path, CWorksheet* before) {
    // Only a regular file is read: a named pipe would wait for a writer for ever.
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return nullptr;
    auto sheet = std::make_unique<CWorksheet>();
    // On failure the new sheet is dropped and the workbook stays unchanged.
    if (!ParseTabText(bytes, *sheet)) return nullptr;
    // A text opened by itself is named after its file, without the extension.
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    CWorksheet* raw = sheet.get();
    // The sheet goes just before `before`, or last when `before` is null or belongs elsewhere.
    const int32_t at = before != nullptr && Position(before) > 0 ? Position(before) - 1 : Count();
    m_sheets.insert(m_sheets.begin() + at, std::move(sheet));
    // Named after the insert with itself as self, so its own empty name does not count as taken.
    raw->m_name = SheetName(base, kSheetNameLength, raw);
    Activate(raw);
    return raw;
}

bool CWorkbook::Delete(CWorksheet* sheet) {
    const int32_t p = Position(sheet);
    // An unknown sheet or the workbook's only sheet is not deleted.
    if (p == 0 || Count() == 1) return false;
    m_sheets.erase(m_sheets.begin() + (p - 1));
    // The active position follows the sheets: with sheet 3 active, deleting sheet 2 makes it 2;
    // deleting the active first sheet leaves position 1.
    if (m_active >= p) m_active = std::max(1, m_active - 1);
    return true;
}

std::string CWorkbook::SheetName(const std::string& wanted, size_t limit, const CWorksheet* self) const {
    // A limit of 0, or one past the maximum, means the maximum.
    if (limit == 0 || limit > kSheetNameLength) limit = kSheetNameLength;
    auto tidy = [](std::string s) {
        // Characters that a sheet name cannot hold become '_', and apostrophes at either end are
        // dropped.
        for (char& ch : s)
            if (ch == ':' || ch == '\\' || ch == '/' || ch == '?' || ch == '*' || ch == '[' || ch == ']') ch = '_';
        const size_t b = s.find_first_not_of('\'');
        if (b == std::string::npos) return std::string();
        const size_t e = s.find_last_not_of('\'');
        return s.substr(b, e - b + 1);
    };
    std::string name = tidy(DisplayText(wanted));
    if (name.empty()) name = "Sheet1";
    // Tidied again because the cut can leave an apostrophe at the new end.
    name = tidy(CutChars(name, limit));
    if (name.empty()) name = "Sheet1";
    auto taken = [&](const std::string& candidate) {
        return std::any_of(m_sheets.begin(), m_sheets.end(), [&](const auto& s) {
            return s.get() != self && EqualFolded(s->m_name, candidate);
        });
    };
    if (!taken(name)) return name;
    // A taken name gets " 2", " 3", … with the base shortened to fit the limit: a 31-character
    // name under a limit of 31 becomes its first 29 characters plus " 2". The loop ends because
    // there are only finitely many sheets.
    for (int k = 2;; ++k) {
        const std::string suffix = " " + std::to_string(k);
        const size_t room = limit > suffix.size() ? limit - suffix.size() : 0;
        const std::string candidate = tidy(CutChars(name, room)) + suffix;
        if (!taken(candidate)) return candidate;
    }
}

std::string CWorkbook::Rename(CWorksheet& sheet, const std::string& wanted, size_t limit) {
    // Returns the name actually given, which may differ from the one wanted.
    sheet.m_name = SheetName(wanted, limit, &sheet);
    return sheet.m_name;
}

// ---------------------------------------------------------------------------------------
// Writing the .xlsx file

namespace {

// Longer cell texts are cut to this many characters, the most a cell of an .xlsx holds.
constexpr size_t kMaxCellChars = 32767;

// Caches one lxw_format per distinct cell style and per run font, since each workbook_add_format
// adds a new format to the workbook. The default style maps to null, that is, to no format.
class CFormats {
public:
    explicit CFormats(lxw_workbook* wb) : m_wb(wb) {}

    lxw_format* Of(const CellStyle& s) {
        if (s == CellStyle()) return nullptr;
        auto it = m_cell.find(s);
        if (it != m_cell.end()) return it->second;
        lxw_format* f = workbook_add_format(m_wb);
        if (s.bold) format_set_bold(f);
        // The rotation is clamped to -90..90 degrees.
        if (s.orientation != 0) format_set_rotation(f, static_cast<int16_t>(std::clamp(s.orientation, -90, 90)));
        switch (s.horizontal) {
            case kAlignLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
            case kAlignCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
            case kAlignRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
            default: break;
        }
        switch (s.vertical) {
            case kAlignTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
            case kAlignCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
            default: break;  // bottom, the default
        }
        if (s.wrap) format_set_text_wrap(f);
        if (s.shrink) format_set_shrink(f);
        if (s.readingOrder == 1 || s.readingOrder == 2) format_set_reading_order(f, static_cast<uint8_t>(s.readingOrder));
        const int32_t rgb = PaletteColor(s.colorIndex);
        if (rgb >= 0) {
            // A hatch keeps the automatic pattern colour with the colour behind it; any other
            // pattern except none is written as a solid fill of the colour; pattern none writes no
            // fill.
            if (s.pattern == kPatternLightDown || s.pattern == kPatternGray25) {
                // A hatch: the interior colour behind an automatic (black) pattern.
                format_set_pattern(f, s.pattern == kPatternLightDown ? LXW_PATTERN_LIGHT_DOWN : LXW_PATTERN_LIGHT_GRAY);
                format_set_bg_color(f, static_cast<lxw_color_t>(rgb));
            } else if (s.pattern != kPatternNone) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_fg_color(f, static_cast<lxw_color_t>(rgb));
            }
        }
        if (s.border[0]) format_set_left(f, LXW_BORDER_THIN);
        if (s.border[1]) format_set_top(f, LXW_BORDER_THIN);
        if (s.border[2]) format_set_bottom(f, LXW_BORDER_THIN);
        if (s.border[3]) format_set_right(f, LXW_BORDER_THIN);
        m_cell.emplace(s, f);
        return f;
    }

    // The font of a run: the cell's boldness or the run's, and its script.
    lxw_format* Run(bool bold, int script) {
        // Bit 4 marks bold and the low bits hold the script (0 normal, 1 subscript, 2
        // superscript), so at most six run fonts are made.
        const int key = (bold ? 4 : 0) | script;
        auto it = m_run.find(key);
        if (it != m_run.end()) return it->second;
        lxw_format* f = workbook_add_format(m_wb);
        if (bold) format_set_bold(f);
        if (script == 1) format_set_font_script(f, LXW_FONT_SUBSCRIPT);
        if (script == 2) format_set_font_script(f, LXW_FONT_SUPERSCRIPT);
        m_run.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    std::map<CellStyle, lxw_format*> m_cell;
    std::map<int, lxw_format*> m_run;
};

lxw_error WriteCell(lxw_worksheet* ws, CFormats& formats, int32_t r, int32_t c, const CCell& cell) {
    // The sheet's rows and columns are 1-based, while libxlsxwriter's are 0-based.
    const lxw_row_t row = static_cast<lxw_row_t>(r - 1);
    const lxw_col_t col = static_cast<lxw_col_t>(c - 1);
    lxw_format* format = formats.Of(cell.style);
    if (cell.kind == CCell::kNumber) {
        if (std::isfinite(cell.number)) return worksheet_write_number(ws, row, col, cell.number, format);
        // Infinities and NaN have no number cell, so they are written as their text ("inf",
        // "nan").
        return worksheet_write_string(ws, row, col, ShortestNumberText(cell.number).c_str(), format);
    }
    // An empty cell is written only when it has a style to show.
    if (cell.kind == CCell::kEmpty) return format != nullptr ? worksheet_write_blank(ws, row, col, format) : LXW_NO_ERROR;
    const std::string text = CutChars(cell.text, kMaxCellChars);
    if (cell.runs.empty()) return worksheet_write_string(ws, row, col, text.c_str(), format);

    // The marks of every character, then fragments of equal marks.
    const std::vector<size_t> at = CharOffsets(text);
    // Per character, bit 4 is bold and bits 0..1 the script; a later run's script replaces an
    // earlier one, while bold adds up.
    const size_t n = at.size() - 1;
    std::vector<int> marks(n, 0);
    for (const CellRun& run : cell.runs)
        for (int32_t i = run.start; i < run.start + run.length && i <= static_cast<int32_t>(n); ++i) {
            int& m = marks[static_cast<size_t>(i - 1)];
            if (run.bold) m |= 4;
            if (run.subscript) m = (m & ~3) | 1;
            if (run.superscript) m = (m & ~3) | 2;
        }
    // Bold characters over the whole text are the cell's boldness.
    CellStyle style = cell.style;
    // When every character is bold, the whole cell is made bold instead of writing bold runs.
    if (n > 0 && std::all_of(marks.begin(), marks.end(), [](int m) { return (m & 4) != 0; })) style.bold = true;
    format = formats.Of(style);
    // A rich string is needed only when some character differs from the cell in script or
    // boldness; otherwise the plain text is written with the cell's format.
    const bool any = std::any_of(marks.begin(), marks.end(), [&](int m) { return (m & 3) != 0 || ((m & 4) && !style.bold); });
    if (!any) return worksheet_write_string(ws, row, col, text.c_str(), format);
    std::vector<std::string> pieces;
    std::vector<lxw_rich_string_tuple> tuples;
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        while (j < n && marks[j] == marks[i]) ++j;
        pieces.push_back(text.substr(at[i], at[j] - at[i]));
        const bool bold = style.bold || (marks[i] & 4) != 0;
        tuples.push_back({formats.Run(bold, marks[i] & 3), nullptr});
        i = j;
    }
    std::vector<lxw_rich_string_tuple*> list;
    for (size_t k = 0; k < tuples.size(); ++k) {
        // The pointers are taken only once pieces has stopped growing, since a reallocation can
        // move a string's characters. The list ends with null, as worksheet_write_rich_string
        // expects.
        tuples[k].string = pieces[k].data();
        list.push_back(&tuples[k]);
    }
    list.push_back(nullptr);
    return worksheet_write_rich_string(ws, row, col, list.data(), format);
}

// The text the workbook writer gives a number cell: 16 significant digits, which is not
// always the shortest text that reads back as the number (88.97061 becomes
// 88.97060999999999, read back as another number).
std::string WriterNumberText(double value) {
    char buf[64];
    // Save compares this text with ShortestNumberText to find the cells whose stored text must be
    // replaced.
    std::snprintf(buf, sizeof buf, "%.16G", value);
    return buf;
}

// The number cells of one sheet whose written text must be replaced: reference -> text.
using NumberTexts = std::map<std::string, std::string>;

// Replaces the value of every listed number cell (a cell without a type attribute) in a
// worksheet's XML. Other cells are left as they are.
std::string ReplaceNumberTexts(const std::string& xml, const NumberTexts& texts) {
    std::string out;
    out.reserve(xml.size() + 16 * texts.size());
    size_t at = 0;
    for (;;) {
        // A cell counts as a number when its tag has no t= attribute, is not self-closed and is
        // followed at once by <v>. With texts["B2"] = "88.97061", <c r="B2"
        // s="1"><v>88.97060999999999</v></c> becomes <c r="B2" s="1"><v>88.97061</v></c>.
        const size_t c = xml.find("<c r=\"", at);
        if (c == std::string::npos) break;
        const size_t refStart = c + 6;
        const size_t refEnd = xml.find('"', refStart);
        // A reference without a closing quote also stops the scan, and the rest is copied as it
        // is.
        const size_t tagEnd = refEnd == std::string::npos ? std::string::npos : xml.find('>', refEnd);
        if (tagEnd == std::string::npos) break;
        const std::string tag = xml.substr(c, tagEnd - c);
        const auto it = texts.find(xml.substr(refStart, refEnd - refStart));
        const bool number = tag.back() != '/' && tag.find(" t=\"") == std::string::npos &&
                            xml.compare(tagEnd + 1, 3, "<v>") == 0;
        // Skips the '>' of the tag and the three characters of "<v>".
        const size_t valueStart = tagEnd + 4;
        const size_t valueEnd = number ? xml.find("</v>", valueStart) : std::string::npos;
        if (it == texts.end() || valueEnd == std::string::npos) {
            out.append(xml, at, tagEnd + 1 - at);
            at = tagEnd + 1;
            continue;
        }
        out.append(xml, at, valueStart - at);
        out += it->second;
        // Resumes at "</v>", so the closing tag is copied with the next stretch.
        at = valueEnd;
    }
    out.append(xml, at, std::string::npos);
    return out;
}

// Writes the workbook file `from` again as `to` with the sheets' number texts replaced
// (sheet s is the entry xl/worksheets/sheet<s>.xml); every other entry is copied as it is,
// in its order.
bool RewriteNumberTexts(const std::string& from, const std::string& to, const std::map<std::string, NumberTexts>& sheets) {
    // Each entry is read whole, changed only when it is a listed sheet, and deflated again under
    // its name, date and attributes. Any failure gives false; a partly written `to` is left for
    // its owner to remove.
    unzFile in = unzOpen64(from.c_str());
    if (in == nullptr) return false;
    zipFile out = zipOpen64(to.c_str(), APPEND_STATUS_CREATE);
    bool ok = out != nullptr;
    for (int r = ok ? unzGoToFirstFile(in) : UNZ_END_OF_LIST_OF_FILE; ok && r == UNZ_OK; r = unzGoToNextFile(in)) {
        unz_file_info64 info{};
        char name[512];
        ok = unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(in) == UNZ_OK;
        if (!ok) break;
        std::string bytes;
        char buf[65536];
        for (int got; (got = unzReadCurrentFile(in, buf, sizeof buf)) != 0;) {
            if (got < 0) {
                ok = false;
                break;
            }
            bytes.append(buf, static_cast<size_t>(got));
        }
        // The entry is closed even after a failed read, before that failure is reported.
        ok = unzCloseCurrentFile(in) == UNZ_OK && ok;
        if (!ok) break;
        const auto sheet = sheets.find(name);
        if (sheet != sheets.end()) bytes = ReplaceNumberTexts(bytes, sheet->second);
        zip_fileinfo zi{};
        zi.tmz_date.tm_sec = info.tmu_date.tm_sec;
        zi.tmz_date.tm_min = info.tmu_date.tm_min;
        zi.tmz_date.tm_hour = info.tmu_date.tm_hour;
        zi.tmz_date.tm_mday = info.tmu_date.tm_mday;
        zi.tmz_date.tm_mon = info.tmu_date.tm_mon;
        zi.tmz_date.tm_year = info.tmu_date.tm_year;
        zi.dosDate = info.dosDate;
        zi.internal_fa = info.internal_fa;
        zi.external_fa = info.external_fa;
        // The entry is written in zip64 form only when it reaches 4 GiB.
        ok = zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                   bytes.size() >= 0xFFFFFFFFu ? 1 : 0) == ZIP_OK &&
             zipWriteInFileInZip(out, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(out) == ZIP_OK;
    }
    unzClose(in);
    if (out != nullptr && zipClose(out, nullptr) != ZIP_OK) ok = false;
    return ok;
}

// A new empty file of the private temporary folder, "<stem>XXXXXX.xlsx", made exclusively
// and removed with the object. The writers below need a file name and write in place, so
// they write here, never at a name of the user's.
class PrivateWorkFile {
public:
    explicit PrivateWorkFile(const char* stem) {
        const std::string folder = GetTempFolder();
        if (folder.empty()) return;
        std::string name = folder + stem + "XXXXXX.xlsx";
        // mkstemps replaces the XXXXXX, keeps the 5-character ".xlsx" suffix and makes the file
        // exclusively, so no existing file is taken over.
        const int fd = mkstemps(name.data(), 5);
        if (fd < 0) return;
        // Closed at once because the writers open the file by its name; on any failure the path
        // stays empty.
        close(fd);
        m_path = name;
    }
    ~PrivateWorkFile() {
        // Removing the file with the object means neither work file of Save outlives it.
        if (!m_path.empty()) unlink(m_path.c_str());
    }
    PrivateWorkFile(const PrivateWorkFile&) = delete;
    PrivateWorkFile& operator=(const PrivateWorkFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

bool CWorkbook::Save(const std::string& path, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (m_sheets.empty()) return fail("a workbook needs a sheet");
    // Made in the private temporary folder and put at path whole, as every file at a name
    // of the user's is: a write that fails leaves the file at path as it was, and a pipe, a
    // folder or a read-only file there is refused.
    const PrivateWorkFile made("book-");
    if (made.Path().empty()) return fail("no private temporary folder for the workbook");
    lxw_workbook* wb = workbook_new(made.Path().c_str());
    if (wb == nullptr) return fail("cannot create " + made.Path());
    CFormats formats(wb);
    lxw_error status = LXW_NO_ERROR;
    for (size_t s = 0; s < m_sheets.size() && status == LXW_NO_ERROR; ++s) {
        const CWorksheet& sheet = *m_sheets[s];
        // A name the writer refuses gives null, reported as a name already used.
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.m_name.c_str());
        if (ws == nullptr) {
            status = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        // m_active is 1-based.
        if (static_cast<int32_t>(s + 1) == m_active) worksheet_activate(ws);
        if (!sheet.m_gridlines) worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
        for (const auto& [c, w] : sheet.m_widths)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1), w, nullptr);
        for (const auto& [r, style] : sheet.m_rowStyles)
            worksheet_set_row(ws, static_cast<lxw_row_t>(r - 1), LXW_DEF_ROW_HEIGHT, formats.Of(style));
        for (const CWorksheet::Merged& m : sheet.m_merges) {
            const CCell* first = sheet.Find(m.r1, m.c1);
            // The merge is written with an empty text and the first cell's style; the cells
            // written after it put the first cell's value back.
            status = worksheet_merge_range(ws, static_cast<lxw_row_t>(m.r1 - 1), static_cast<lxw_col_t>(m.c1 - 1),
                                           static_cast<lxw_row_t>(m.r2 - 1), static_cast<lxw_col_t>(m.c2 - 1), "",
                                           formats.Of(first != nullptr ? first->style : CellStyle()));
            if (status != LXW_NO_ERROR) break;
        }
        for (const auto& [at, cell] : sheet.m_cells) {
            if (status != LXW_NO_ERROR) break;
            status = WriteCell(ws, formats, at.first, at.second, cell);
        }
    }
    // Called even after an error so that the writer's workbook is always closed; its own result
    // counts only when no earlier error came first.
    const lxw_error closed = workbook_close(wb);
    if (status != LXW_NO_ERROR) return fail(lxw_strerror(status));
    if (closed != LXW_NO_ERROR) return fail(lxw_strerror(closed));
    // Each number is stored as the shortest text that reads back as it (what the cell
    // shows), where the writer's own text would read back as another number.
    std::map<std::string, NumberTexts> replaced;
    // Sheet s + 1 is the entry xl/worksheets/sheet<s + 1>.xml. Only numbers whose shortest text
    // differs from the writer's text are listed; with none, the first file is used as it is.
    for (size_t s = 0; s < m_sheets.size(); ++s)
        for (const auto& [at, cell] : m_sheets[s]->m_cells) {
            if (cell.kind != CCell::kNumber || !std::isfinite(cell.number)) continue;
            std::string shortest = ShortestNumberText(cell.number);
            if (shortest != WriterNumberText(cell.number))
                replaced["xl/worksheets/sheet" + std::to_string(s + 1) + ".xml"][CellName(at.first, at.second)] =
                    std::move(shortest);
        }
    const PrivateWorkFile rewritten("texts-");
    if (!replaced.empty() && (rewritten.Path().empty() || !RewriteNumberTexts(made.Path(), rewritten.Path(), replaced)))
        return fail("cannot write " + (rewritten.Path().empty() ? made.Path() : rewritten.Path()));
    std::string bytes;
    // The finished bytes are read from the private file and handed to WriteUserFile, and both
    // failures are reported against the user's path.
    if (const int err = ReadRegularFile(replaced.empty() ? made.Path() : rewritten.Path(), bytes); err != 0)
        return fail(FileSaveErrorMessage(err, path));
    if (const int err = WriteUserFile(path, bytes); err != 0) return fail(FileSaveErrorMessage(err, path));
    return true;
}

// ---------------------------------------------------------------------------------------
// Showing

bool ShowWorkbook(const CWorkbook& book) {
    const std::string folder = GetTempFolder();
    if (folder.empty()) {
        MessageBox(kMsgUnableToStartExcel, std::string(), MB_OK);
        return false;
    }
    // A unique name in the private temporary folder; Save then replaces the empty file made here
    // with the workbook, and a failed save removes it.
    std::string name = folder + "ORV-XXXXXX.xlsx";
    const int fd = mkstemps(name.data(), 5);
    if (fd < 0) {
        MessageBox(kMsgUnableToStartExcel, std::string(), MB_OK);
        return false;
    }
    close(fd);
    std::string error;
    if (!book.Save(name, &error)) {
        unlink(name.c_str());
        MessageBox(std::string(kMsgUnableToStartExcel) + "\n" + kMsgWorkbookNotWritten + error, std::string(), MB_OK);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(s_lastMutex);
        // Recorded before the file is opened, so LastShownWorkbook gives it even when opening
        // fails.
        s_lastShown = name;
    }
    // True only when the spreadsheet program opens it; otherwise the file is kept and its path is
    // shown.
    if (OpenInSpreadsheet({name})) return true;
    // Nothing shows it, but the workbook is written: the user is told where, so that the
    // export is not lost.
    MessageBox(WorkbookKeptMessage(name), std::string(), MB_OK);
    return false;
}

std::string WorkbookKeptMessage(const std::string& path) {
    // Three lines: the failure to start the spreadsheet program, the note that the workbook was
    // kept, and its path.
    return std::string(kMsgUnableToStartExcel) + "\n" + kMsgWorkbookKeptAs + "\n" + path;
}

std::string LastShownWorkbook() {
    // Empty until a workbook has been saved for showing.
    std::lock_guard<std::mutex> lock(s_lastMutex);
    return s_lastShown;
}

}  // namespace orv
