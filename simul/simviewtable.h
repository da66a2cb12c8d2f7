// What the Simulation view's tables show, without a screen: the cells of the iterations
// table of the active analysis model (its estimates, or their simulation analogues), the
// cells and fills of the matrix of mean partial correlations between pedigree positions,
// and the counts the view lays itself out by. The view (app/simulview.*) only draws them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

class CComputeModel;
class CIteration;
class CResult;
class CSimulDoc;

// The parameter header's items and the tables' columns.
inline constexpr int kSimColumns = 300;
// Rows are drawn only this many row heights from the window's top.
inline constexpr int kSimMaxDrawnRows = 100;
// A log-likelihood above this shows as an empty cell (the missing 99999999 falls here).
inline constexpr double kSimLnLShown = 5000.0;
// An analogue channel of the iteration's second simulated sample is offset by this.
inline constexpr int32_t kSecondSampleChannel = 1000;

// The view's display modes.
enum : int32_t { kSimShowSample = 0, kSimShowRunPanel = 1, kSimShowIterations = 2, kSimShowCorrelations = 3 };

// Column titles and analogue channels of the iterations table (the parameter header reads
// the titles; mark 1 draws a title in red).
struct SimColumns {
    ParamLabel titles[kSimColumns];
    int32_t channels[kSimColumns];
    SimColumns();
    // Every title empty (kind 0), every channel -1; then title 0 "No." and 1 "LH".
    void Reset();
    // Titles 1 to 299 cleared and 1..n "1".."n" (Correlations); title 0 stays.
    void SetCorrelationTitles(int32_t n);
};

// "  %i" of a row number and "  %f" of a value, as the tables print them.
std::string SimRowNumberText(int32_t oneBased);
std::string SimValueText(double value);

// Cell j of row i (0-based) of the iterations table. result is the iteration's result of
// the active model, or null when the iteration has none (its row then shows only its
// number). channels is the channel map (read in the analogue presentation).
std::string IterationCellText(int32_t row, int column, const CIteration& iteration, const CResult* result,
                              bool analogue, const int32_t* channels);
// Columns drawn for a row: 0 to v + 1 for a result of v values, in both presentations (the
// analogue presentation draws as many columns as the header and the channel map cover);
// a row without a result draws column 0 only.
int IterationDrawnColumns(const CResult* result);
// Column count of the iterations table: the model's recorded values + 2 (number and LH).
int IterationColumnCount(const CComputeModel& model);

// The view's matrix of partial correlations between the n pedigree positions: above the
// diagonal the mean over the iterations, below it the sample variance, 0 on the diagonal.
// It keeps the n it was made for; the tables draw it at that size.
struct CorrelationMatrix {
    int32_t n = 0;
    std::vector<float> cells;  // n x n, row-major
    bool Empty() const { return n == 0; }
    float At(int32_t row, int32_t column) const { return cells[static_cast<size_t>(row) * n + column]; }
    float& At(int32_t row, int32_t column) { return cells[static_cast<size_t>(row) * n + column]; }
    // A new matrix of n positions, all 0.
    void Make(int32_t n);
    void Clear() { n = 0, cells.clear(); }
};

// The correlation statistics of the document into the matrix: only in pedigree mode 1,
// without trait-missing patterns, outside statistics-only mode and with positions. A
// matrix of another size than the document's positions is made anew (a pedigree structure
// edited since); with more than one iteration the means and variances of the document's
// sums are filled in (single precision).
void ComputeCorrelationStatistics(const CSimulDoc& doc, CorrelationMatrix& matrix);

// Cell text of row s, column k (0..n) of the matrix table and its fill: column 0 and the
// diagonal grey, otherwise by the relation of the two positions (1 spouses light red,
// 2 parent and offspring light green, 3 sibs light blue); false when the cell keeps the
// context's own brush.
std::string CorrelationCellText(const CorrelationMatrix& matrix, int32_t row, int column);
bool CorrelationCellFill(const CSimulDoc& doc, int32_t row, int column, COLORREF& fill);
inline constexpr COLORREF kSimGrey = RGB(192, 192, 192);
inline constexpr COLORREF kSimSpouses = RGB(255, 192, 192);
inline constexpr COLORREF kSimParentOffspring = RGB(192, 255, 192);
inline constexpr COLORREF kSimSibs = RGB(192, 192, 255);

// Rows of the table in the display mode: iterations in mode 2 (one row each in a
// Simulation document), none in mode 1 (the run panel), else the individuals.
int32_t SimRowCount(const CSimulDoc& doc, int32_t displayMode);

// A column index of the cell editor as the view uses it against the 300-entry tables.
inline int ClampEditorColumn(int column) { return column < 0 || column >= kSimColumns ? 0 : column; }

}  // namespace orv
