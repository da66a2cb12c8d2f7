/*
 * Lays a partial-correlation matrix onto the workbook's active sheet. BuildPartialCorrelationSheet
 * writes the headings and the n x n cells, taking each value from the caller's summary callback
 * and each pair's relation code from the relation callback. RelationFill turns that code into a
 * colour and pattern, which Fill applies. The legend reuses codes 1 to 3, so its cells match the
 * matrix colours.
 */
#include "archive/partialcorrel.h"

#include <algorithm>
#include <initializer_list>

#include "framework/core/text.h"

namespace orv {

// For any code but 1 to 3 both outputs keep their values and false is returned.
bool RelationFill(int32_t code, int32_t& colorIndex, int32_t& pattern) {
    switch (code) {
        case 1: colorIndex = 38; pattern = kPatternLightDown; return true;  // spouses
        case 2: colorIndex = 35; pattern = kPatternSolid; return true;      // parent and offspring
        case 3: colorIndex = 37; pattern = kPatternGray25; return true;     // sibs
        default: return false;
    }
}

namespace {

void Fill(CRange cell, int32_t colorIndex, int32_t pattern) {
    cell.SetInteriorColor(colorIndex).SetInteriorPattern(pattern).SetInteriorPatternColor(kColorAutomatic);
}

void FillByRelation(CRange cell, int32_t code) {
    int32_t color = 0, pattern = 0;
    if (RelationFill(code, color, pattern)) Fill(cell, color, pattern);
}

}  // namespace

void BuildPartialCorrelationSheet(CWorkbook& book, const std::string& docTitle, const PartialCorrelation& m) {
    // Column A holds the labels and each position takes one more column; n = 3 puts the matrix in
    // B3:D5.
    if (m.n < 1 || m.n + 1 > kSheetColumns) return;
    CWorksheet& sheet = *book.ActiveSheet();
    book.Rename(sheet, docTitle, kPartialCorrelSheetName);
    auto text = [&](int32_t row, int32_t column, const std::string& t) { sheet.Cell(row, column).SetText(t).SetBold(true); };
    text(1, 2, "Partial Correlations");
    text(3, 1, "No.");
    for (int32_t j = 0; j < m.n; ++j) text(2, j + 2, std::to_string(j + 1));
    for (int32_t i = 0; i < m.n; ++i) {
        text(i + 3, 1, std::to_string(i + 1));
        for (int32_t j = 0; j < m.n; ++j) {
            CRange cell = sheet.Cell(i + 3, j + 2);
            if (i == j) {
                Fill(cell, kDiagonalColor, kPatternSolid);
                continue;
            }
            // Without a summary callback the cell reads 0.0.
            text(i + 3, j + 2, FormatFixed("  %f", m.summary ? m.summary(i, j) : 0.0));
            // The larger index goes first, as the callback expects a > b, so cells (i, j) and (j,
            // i) get the same fill.
            FillByRelation(cell, m.relation ? m.relation(std::max(i, j), std::min(i, j)) : 0);
        }
    }
    const char* legend[] = {"r", "b", "e"};
    for (int32_t k = 0; k < 3; ++k) {
        // Row n + 4 leaves one empty row below the matrix; cell k takes relation code k + 1.
        CRange cell = sheet.Cell(m.n + 4, k + 2);
        cell.SetText(legend[k]).SetBold(true).SetSymbolFont(1, 1);
        FillByRelation(cell, k + 1);
    }
    // The table: A2 to the bottom-right cell of the matrix.
    CRange table = sheet.Block(2, 1, m.n + 2, m.n + 1);
    for (int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeBottom, kEdgeRight, kInsideVertical, kInsideHorizontal})
        table.SetBorder(edge, kLineContinuous);
    table.AutoFormat();
}

}  // namespace orv
