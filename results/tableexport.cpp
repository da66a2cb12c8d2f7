/*
 * Writes a results table, or one variant's error-correlation matrix, into the active sheet of a
 * new workbook, following a grid that has already been laid out for it. The grid decides
 * everything about rows: which are shown, their labels, their display numbers and the block
 * offsets. StartSheet puts the title in A1 and "Parameter" in A2. The labels then go down column A
 * from row 3. Each variant gets a column from B onward, filled by CVariantColumn, whose counter
 * puts each new cell on the next row. CloseSheet frames and formats the finished block. The grid
 * must be laid out for the same table first, or values and labels fall out of step.
 */
#include "results/tableexport.h"

#include <algorithm>
#include <initializer_list>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"

namespace orv {

namespace {

constexpr const char* kPlusMinus = "\xB1";  // the plus-minus sign of the stored code page

std::string V(double x) { return FormatNumber(x); }

bool OneOf(int32_t v, std::initializer_list<int32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Counts characters, not bytes, of the displayed text by skipping UTF-8 continuation bytes
// (10xxxxxx), so bold and script runs cover whole characters; a two-byte letter followed by "1" is
// 3 bytes and counts 2.
int32_t Chars(const std::string& stored) {
    const std::string u = DisplayText(stored);
    int32_t n = 0;
    for (unsigned char ch : u)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

// The sheet's name, A1's title in bold and "Parameter" in A2.
CWorksheet& StartSheet(CWorkbook& book, const std::string& docTitle, const std::string& title) {
    // Works on whatever sheet is active, so a fresh workbook is expected.
    CWorksheet& sheet = *book.ActiveSheet();
    book.Rename(sheet, docTitle, kTableSheetName);
    // The bold run spans the whole title, measured in characters.
    sheet.Range("A1").SetText(title).SetCharactersBold(0, Chars(title));
    sheet.Range("A2").SetText("Parameter");
    return sheet;
}

// A label cell: four spaces and the label as the window reads it (the symbol, its
// superscript, its subscript), bold, with the symbol in the symbol font and the two scripts
// as runs.
void WriteLabel(CRange cell, const RowLabel& l) {
    cell.SetText("    " + LabelCellText(l.symbol, l.subscript, l.superscript)).SetBold(true);
    // The runs begin at character 5, the first one after the four leading spaces when counted from
    // 1; each script run's length comes from Chars so multibyte symbols stay aligned.
    ApplyLabelRuns(cell, 5, l.greek != 0, Chars(l.symbol), Chars(l.subscript), Chars(l.superscript));
}

// Borders all round and inside, no gridlines, bold, widths fitted.
void CloseSheet(CWorksheet& sheet, CRange range) {
    for (int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeBottom, kEdgeRight, kInsideVertical, kInsideHorizontal})
        range.SetBorder(edge, kLineContinuous);
    sheet.SetDisplayGridlines(false);
    range.SetBold(true);
    range.AutoFormat();
}

// Rows outside 0..kGridRows-1 count as hidden, so a negative offset plus slot never indexes
// outside the array.
bool Shown(const ShownRows& shown, int row) { return row >= 0 && row < kGridRows && shown[static_cast<size_t>(row)] != 0; }

// Gives 0 for a row outside the grid, which LinkMark then prints as the number 0.
int32_t RowNumber(const CTableGrid& g, int row) {
    return row >= 0 && row < kGridRows ? g.rowNumber[static_cast<size_t>(row)] : 0;
}

// One variant's column.
class CVariantColumn {
public:
    // Holds references only: the sheet, grid and variant must outlive the writer. m_k counts the
    // cells written so far.
    CVariantColumn(CWorksheet& sheet, const CTableGrid& grid, const Arch_column& v, int32_t column)
        : m_sheet(sheet), m_g(grid), m_v(v), m_column(column) {}

    // Cell k lands on sheet row 3 + k under the name on row 2, so after 5 cells this is 7; before
    // Write it is 2, the name row.
    int32_t LastRow() const { return 2 + m_k; }

    // The blocks run in the same ascending row order as the label column. Type 2 has alleles on
    // rows 0 and 1, then the 30-slot block from row 2. Type 3 has rows 0 to 2, then the 60-slot
    // block from row 3. Type 1 has the 60-slot block from row 0, then the 30-slot block from row
    // 60.
    void Write() {
        const int32_t type = m_g.type;
        m_sheet.Cell(2, m_column).SetText(m_v.GetName());
        if (type == 2 || type == 3) {
            Cell(AlleleListText(m_v, 0, m_g.alleles));
            Cell(AlleleListText(m_v, 1, m_g.alleles));
        }
        if (type == 3) {
            const int32_t sampling = m_v.Settings().Tdt().sampling;
            Cell(sampling == 1 ? "Extreem" : sampling == 2 ? "Mean" : "Random");
        }
        if (OneOf(type, {1, 3, 4})) Block60();
        // A TDT table has no LH label row, so it gets no log-likelihood cell either.
        if (type == 3) return;
        if (type == 5 || type == 8) BivariateBlock();
        else if (!OneOf(type, {4, 9, 11, 14, 15, 17, 18})) SegregationBlock();
        if (OneOf(type, {9, 11, 14, 15, 17, 18})) VarianceComponentBlock();
        Cell(V(m_v.GetLogLikelihood()));
    }

private:
    // Every shown row must call this exactly once, with an empty text when the variant lacks the
    // parameter, or every later value shifts onto the wrong label.
    void Cell(const std::string& text) {
        m_sheet.Cell(3 + m_k, m_column).SetText(text);
        ++m_k;
    }

    // The mark before a value: the link's, the fixed parameter's, or none.
    std::string Mark(bool linked, int linkRow, int32_t estimateFlag, const std::string& fixed) const {
        if (linked) return CTableGrid::LinkMark(RowNumber(m_g, linkRow));
        if (estimateFlag <= 0) return fixed;
        return std::string();
    }

    std::string WithError(std::string text, int32_t p) const {
        const double se = m_v.GetEstimate(p);
        // Only a positive error whose formatted text is not empty adds the plus-minus part.
        if (se > 0.0 && !V(se).empty()) text += kPlusMinus + V(se);
        return text;
    }

    // Row by row as the window lists them; a TDT table's rows are its tests in the order of
    // the TDT window.
    void Block60() {
        for (int r = 0; r < kSlots60; ++r) {
            if (!Shown(m_g.shown, m_g.offset60 + r)) continue;
            // r is the row inside the 60-slot block; SlotOfRow60 maps it to the variant's slot,
            // which differs from r only for TDT.
            const int j = SlotOfRow60(m_g.type, r);
            const bool inModel = m_g.type == 3 ? m_v.m_flags60[static_cast<size_t>(j)] == 1 : m_v.InLinkageModel(j);
            if (!inModel) {
                Cell("");
                continue;
            }
            // As the window: the transmission tests' results carry no fixed mark.
            const bool fixed =
                m_g.type != 3 && j + 50 < kParamRows && m_v.m_rows[static_cast<size_t>(j + 50)].link == -1;
            Cell((fixed ? std::string(" (F) ") + " " : std::string()) + V(m_v.m_values60[static_cast<size_t>(j)]));
        }
    }

    // Slots 0 to 29 belong to the first trait (m_shown1), and 30 to 59 to the second (m_shown2). A
    // link of 0 counts as linked for the first trait, but the second trait needs a link above 0.
    // The fixed mark is chosen by the slot's index within its own trait.
    void BivariateBlock() {
        for (int j = 0; j < kSlots60; ++j) {
            if (!Shown(m_g.shown, m_g.offset30 + j)) continue;
            const bool first = j < 30;
            const bool inUse = first ? m_v.m_shown1[static_cast<size_t>(j)] == 1
                                     : m_v.m_shown2[static_cast<size_t>(j - 30)] == 1;
            if (!inUse) {
                Cell("");
                continue;
            }
            const int32_t L = m_v.GetLink(j), E = m_v.GetEstimateFlag(j);
            const bool linked = first ? L >= 0 : L > 0;
            const std::string mark = Mark(linked, m_g.offset60 + L, E, FixedMarkSegregation(L, first ? j : j - 30));
            Cell(mark + V(m_v.m_values60[static_cast<size_t>(j)]));
        }
    }

    void SegregationBlock() {
        for (int j = 0; j < kSlots30; ++j) {
            if (!Shown(m_g.shown, m_g.offset30 + j)) continue;
            if (m_v.m_shown1[static_cast<size_t>(j)] != 1) {
                Cell("");
                continue;
            }
            const int32_t L = m_v.GetLink(j), E = m_v.GetEstimateFlag(j);
            // Here a link of 0 is not a link; the link row is found inside the 30-slot block.
            const std::string mark = Mark(L > 0, m_g.offset30 + L, E, FixedMarkSegregation(L, j));
            Cell(WithError(mark + V(m_v.GetValue(j)), j));
        }
    }

    // The analysis code picks the grid rows [lo, hi). s is subtracted from the row to get the
    // parameter index, and r shifts the row read in m_rows. For example, with code 11 and j = 40,
    // the row read is m_rows[90] and the value is GetValue(3); with code 18 and j = 0, the row
    // read is m_rows[60].
    void VarianceComponentBlock() {
        int lo = 0, hi = 37, s = 0, r = 0;
        switch (m_v.GetAnalysisCode()) {
            case 11: case 17: lo = 37; hi = 57; s = 37; break;
            case 15: hi = 45; break;
            case 18: hi = 15; r = 10; break;
            default: break;
        }
        for (int j = 0; j < kSlots60; ++j) {
            // Variance-component tables have offset30 0, so the grid row is j itself.
            if (!Shown(m_g.shown, j)) continue;
            const int row = j + r + 50;
            const bool inUse = j >= lo && j < hi && row < kParamRows && m_v.m_rows[static_cast<size_t>(row)].position > -1;
            if (!inUse) {
                Cell("");
                continue;
            }
            const int p = j - s;
            const double value = s == 0 ? m_v.m_values60[static_cast<size_t>(j)] : m_v.GetValue(p);
            const int32_t L = m_v.GetLink(p), E = m_v.GetEstimateFlag(p);
            // Any link of 0 or above counts, and the link is used directly as the grid row of the
            // linked parameter.
            Cell(WithError(Mark(L >= 0, L, E, FixedMarkVc(L)) + V(value), p));
        }
    }

    CWorksheet& m_sheet;
    const CTableGrid& m_g;
    const Arch_column& m_v;
    int32_t m_column;
    int32_t m_k = 0;
};

}  // namespace

bool BuildTableSheet(CWorkbook& book, const std::string& docTitle, const std::string& title, Arch_tables& table,
                     const CTableGrid& grid) {
    // The size check comes before anything is written: N variants need N + 1 columns, counting the
    // label column.
    if (table.m_variants.size() + 1 > static_cast<size_t>(kSheetColumns)) return false;
    CWorksheet& sheet = StartSheet(book, docTitle, title);
    int32_t n = 0;
    for (int row = 0; row < kGridRows; ++row) {
        if (!Shown(grid.shown, row)) continue;
        WriteLabel(sheet.Cell(n + 3, 1), grid.labels[static_cast<size_t>(row)]);
        ++n;
    }
    // The LH label row is added for every type but TDT, matching the log-likelihood cell each
    // column writes last.
    if (grid.type != 3) {
        sheet.Cell(n + 3, 1).SetText("LH");
        ++n;
    }
    // Row 2 is the minimum so the border block is valid even with no shown rows. Each writer then
    // overwrites lastRow, so the block ends at the last column's last row.
    int32_t lastRow = std::max(2, n + 2), lastColumn = 1;
    int32_t column = 2;
    for (const auto& v : table.m_variants) {
        CVariantColumn writer(sheet, grid, *v, column);
        writer.Write();
        lastRow = writer.LastRow();
        lastColumn = column++;
    }
    CloseSheet(sheet, sheet.Block(2, 1, lastRow, lastColumn));
    return true;
}

void BuildErrCorelSheet(CWorkbook& book, const std::string& docTitle, const std::string& title, const Arch_column& v,
                        const CErrCorelGrid& grid) {
    CWorksheet& sheet = StartSheet(book, docTitle, title);
    int32_t n = 0;
    for (int row = 0; row < kGridRows; ++row) {
        if (!Shown(grid.shown, row)) continue;
        const RowLabel& l = grid.labels[static_cast<size_t>(row)];
        WriteLabel(sheet.Cell(n + 3, 1), l);
        // The same label heads the shown slot's row in column A and its column in row 2, giving a
        // square indexed by shown slots.
        WriteLabel(sheet.Cell(2, n + 2), l);
        ++n;
    }
    // Codes 11 and 17 start the matrix at slot 37, and their packed correlations count from there.
    const int s = (v.GetAnalysisCode() == 11 || v.GetAnalysisCode() == 17) ? 37 : 0;
    int32_t lastRow = 2, lastColumn = 1;
    int t = 0, r = 0;
    // t is the packed start of slot i's row. It grows by i - s + 1 after every slot, shown or not,
    // so it equals (i - s)(i - s + 1)/2. With s = 0, slot 0 starts at 0, slot 1 at 1 and slot 2 at
    // 3.
    for (int i = s; i < kGridRows - grid.offset30; ++i) {
        if (Shown(grid.shown, grid.offset30 + i)) {
            int32_t column = 2;
            for (int j = s; j <= i; ++j) {
                if (!Shown(grid.shown, grid.offset30 + j)) continue;
                const double c = v.GetErrorCorrelation(t + (j - s));
                // A value of -1.5 or below leaves the cell empty, as in the window's matrix.
                sheet.Cell(r + 3, column).SetText(c > -1.5 ? V(c) : std::string());
                lastRow = r + 3;
                lastColumn = column++;
            }
            // r advances only on shown slots, so hidden slots leave no blank sheet rows.
            ++r;
        }
        t += i - s + 1;
    }
    CloseSheet(sheet, sheet.Block(2, 1, lastRow, lastColumn));
}

void ExportTableToExcel(const std::string& docTitle, const std::string& title, Arch_tables& table,
                        const CTableGrid& grid) {
    std::unique_ptr<CWorkbook> book = CWorkbook::New();
    // When the table is too wide the message is shown and the workbook is never displayed; the
    // unique_ptr frees it on either path.
    if (!BuildTableSheet(*book, docTitle, title, table, grid)) {
        MessageBox(kMsgTableTooWide, kProgramCaption, MB_OK);
        return;
    }
    ShowWorkbook(*book);
}

void ExportErrCorelToExcel(const std::string& docTitle, const std::string& title, const Arch_column& v,
                           const CErrCorelGrid& grid) {
    std::unique_ptr<CWorkbook> book = CWorkbook::New();
    BuildErrCorelSheet(*book, docTitle, title, v, grid);
    ShowWorkbook(*book);
}

}  // namespace orv
