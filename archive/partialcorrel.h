// The partial-correlation matrix of a serial analysis as a sheet: for every pair of member
// positions of the simulated pedigree structure, the mean (above the diagonal) and the
// variance (below it) of their partial correlation, each cell coloured by the relation of
// the two positions as the serial view draws it, with a legend of the relations. The
// serial view hands over its summary and the document's relation codes; nothing here knows
// the view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "archive/workbook.h"

namespace orv {

inline constexpr size_t kPartialCorrelSheetName = 14;

struct PartialCorrelation {
    int32_t n = 0;                                 // member positions
    std::function<double(int32_t i, int32_t j)> summary;  // the view's summary at row i, column j
    // The relation code of positions a > b (0-based): 1 spouses, 2 parent and offspring, 3 sibs;
    // anything else no relation.
    std::function<int32_t(int32_t a, int32_t b)> relation;
};

// The interior of a pair's cell by its relation code: colour index and pattern; false for
// no relation (the cell keeps the default interior).
bool RelationFill(int32_t code, int32_t& colorIndex, int32_t& pattern);
// The diagonal's interior.
inline constexpr int32_t kDiagonalColor = 56;

// Fills the active sheet: named after docTitle (at most 14 characters); "Partial
// Correlations" in B1, "No." in A3, the positions 1..n along row 2 and down column A, the
// n x n cells as "  %f" texts in bold (the diagonal empty), the legend (rho, beta, epsilon in
// the symbol font) in row n + 4, and the table A2 to the bottom-right cell bordered and
// fitted. Nothing happens for n below 1.
void BuildPartialCorrelationSheet(CWorkbook& book, const std::string& docTitle, const PartialCorrelation& m);

}  // namespace orv
