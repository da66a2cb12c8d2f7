/*
 * Formats the Simulation window's tables: the iteration records of an analysis model and the
 * correlation matrix of the fixed-structure positions. SimColumns holds the column titles and the
 * statistic channel of each column, which IterationCellText reads in analogue display.
 * ComputeCorrelationStatistics turns the document's running sums into means and variances in a
 * CorrelationMatrix. CorrelationCellText prints that matrix, and CorrelationCellFill colours it by
 * the document's relation codes.
 */
#include "simul/simviewtable.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/text.h"
#include "serial/records.h"
#include "simul/simuldoc.h"

namespace orv {

SimColumns::SimColumns() { Reset(); }

// Every channel is set to -1, which IterationCellText shows as an empty cell; only the first two
// columns get titles.
void SimColumns::Reset() {
    for (ParamLabel& t : titles) t = ParamLabel{};
    std::fill(std::begin(channels), std::end(channels), -1);
    titles[0].text = "No.";
    titles[1].text = "LH";
}

// Keeps the first title and numbers columns 1..n, cut at kSimColumns - 1: n = 3 gives "1", "2",
// "3" and blank titles after.
void SimColumns::SetCorrelationTitles(int32_t n) {
    for (int i = 1; i < kSimColumns; ++i) titles[i] = ParamLabel{};
    for (int32_t i = 1; i <= n && i < kSimColumns; ++i) titles[i].text = std::to_string(i);
}

std::string SimRowNumberText(int32_t oneBased) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "  %i", oneBased);
    return buf;
}

std::string SimValueText(double value) { return FormatFixed("  %f", value); }

std::string IterationCellText(int32_t row, int column, const CIteration& iteration, const CResult* result,
                              bool analogue, const int32_t* channels) {
    if (column == 0) return SimRowNumberText(row + 1);
    if (result == nullptr || column < 0) return std::string();
    // Column 1 is blank when lnL exceeds kSimLnLShown; otherwise it shows auxValue in analogue
    // display, else lnL.
    if (column == 1) {
        if (result->lnL > kSimLnLShown) return std::string();
        return SimValueText(analogue ? result->auxValue : result->lnL);
    }
    if (!analogue) {
        // Value columns start at 2, so column 2 shows values[0]; columns past the values are
        // blank.
        const size_t k = static_cast<size_t>(column - 2);
        if (k >= result->values.size()) return std::string();
        return SimValueText(result->values[k]);
    }
    if (channels == nullptr || column >= kSimColumns) return std::string();
    const int32_t c = channels[column];
    if (c < 0) return std::string();
    // Channels at or above kSecondSampleChannel are shifted down by it and read with last argument
    // 1 instead of 0.
    if (c >= kSecondSampleChannel) return SimValueText(GetIterationStatistic(c - kSecondSampleChannel, &iteration, 1));
    return SimValueText(GetIterationStatistic(c, &iteration, 0));
}

int IterationDrawnColumns(const CResult* result) {
    // Without a result only the number column is drawn; otherwise the two leading columns plus the
    // values, capped at kSimColumns.
    if (result == nullptr) return 1;
    return std::min(kSimColumns, static_cast<int>(result->values.size()) + 2);
}

int IterationColumnCount(const CComputeModel& model) { return std::min(kSimColumns, model.nMap + 2); }

void CorrelationMatrix::Make(int32_t positions) {
    // A negative position count gives an empty matrix; otherwise the cells are n by n zeros.
    n = std::max(0, positions);
    cells.assign(static_cast<size_t>(n) * n, 0.0f);
}

void ComputeCorrelationStatistics(const CSimulDoc& doc, CorrelationMatrix& matrix) {
    const int32_t n = doc.nPositions;
    // The matrix is filled only in mode 1 with no trait-missing pattern and no statisticsOnly;
    // otherwise it is left untouched.
    if (doc.pedigreeMode != CSimulDoc::kFixedStructure || doc.traitMissingCount > 0 || doc.statisticsOnly > 0 || n <= 0)
        return;
    if (matrix.n != n) matrix.Make(n);
    const int32_t a = doc.seance.nIterations;
    // At least two iterations are needed because the variance divides by a - 1; until then a
    // freshly made matrix stays zero.
    if (a <= 1) return;
    const auto& S = doc.corrSums;
    if (static_cast<int32_t>(S.size()) < n) return;
    const float fa = static_cast<float>(a);
    for (int32_t j = 0; j < n; ++j) {
        // A short row stops the pass, leaving cells already written and the rest as they were.
        if (static_cast<int32_t>(S[j].size()) < n) return;
        for (int32_t k = j + 1; k < n; ++k) {
            if (static_cast<int32_t>(S[k].size()) < n) return;
            const float sum = S[j][k];
            // Above the diagonal goes the mean sum/a, below it the sample variance from the sum of
            // squares: a = 4, sum 2 and squares 1.6 give 0.5 and (1.6 - 1)/3 = 0.2. The diagonal
            // is never written.
            matrix.At(j, k) = sum / fa;
            matrix.At(k, j) = (S[k][j] - sum * sum / fa) / (fa - 1.0f);
        }
    }
}

std::string CorrelationCellText(const CorrelationMatrix& matrix, int32_t row, int column) {
    if (column == 0) return SimRowNumberText(row + 1);
    // Columns are shifted by the number column, so column row + 1 is the diagonal and stays blank.
    if (column == row + 1 || row < 0 || row >= matrix.n || column < 0 || column > matrix.n) return std::string();
    return SimValueText(matrix.At(row, column - 1));
}

bool CorrelationCellFill(const CSimulDoc& doc, int32_t row, int column, COLORREF& fill) {
    if (column == 0 || column == row + 1) {
        fill = kSimGrey;
        return true;
    }
    // The codes triangle is read at the larger position minus one and the smaller position: row 0,
    // column 3 compares positions 0 and 2 and reads relationCodes[1][0]. Codes 1 to 3 pick a fill;
    // any other code leaves the cell unfilled.
    const int32_t a = std::max(row, column - 1);
    const int32_t b = std::min(row, column - 1);
    if (a < 1 || b < 0 || static_cast<size_t>(a - 1) >= doc.relationCodes.size()) return false;
    const auto& line = doc.relationCodes[static_cast<size_t>(a - 1)];
    if (static_cast<size_t>(b) >= line.size()) return false;
    switch (line[static_cast<size_t>(b)]) {
        case 1: fill = kSimSpouses; return true;
        case 2: fill = kSimParentOffspring; return true;
        case 3: fill = kSimSibs; return true;
        default: return false;
    }
}

int32_t SimRowCount(const CSimulDoc& doc, int32_t displayMode) {
    // The run panel has no rows, the iteration display has one per record, and every other mode
    // has one per individual.
    if (displayMode == kSimShowRunPanel) return 0;
    if (displayMode == kSimShowIterations) return static_cast<int32_t>(doc.seance.iterations.size());
    return doc.m_nIndividuals;
}

}  // namespace orv
