/*
 * Derives the trait thresholds of the four sampling levels and labels the TDT result rows.
 * TdtThresholds reads positions from an already sorted array. SetTdtParameterNames blanks every
 * row's labels and then names rows 50 to 70, entry k naming row 50 + k, where UpdateResults puts
 * result k.
 */
#include "models/tdtmodel.h"

namespace orv {

bool TdtThresholds(int32_t n, const float* sorted, float lower[kTdtLevels], float upper[kTdtLevels]) {
    if (n <= 0 || sorted == nullptr) return false;
    // Positions count from 1; for a handful of values a product below 1 names no position,
    // and the nearest end of the values stands in for it.
    const auto at = [&](int32_t position) { return sorted[std::clamp(position, 1, n) - 1]; };
    // Level 0 has one threshold for both sides, at the median position: n 10 gives the 5th
    // smallest value.
    const int32_t k0 = static_cast<int32_t>(n * 0.5);
    lower[0] = upper[0] = at(k0);
    const double fractions[kTdtLevels] = {0.5, 0.3, 0.2, 0.1};
    for (int j = 1; j < kTdtLevels; ++j) {
        // Level j takes position trunc(n x f) and its mirror n - k: n 10, f 0.3 gives positions 3
        // and 7; n 4, f 0.1 gives 0, clamped to 1, and 4.
        const int32_t k = static_cast<int32_t>(n * fractions[j]);
        lower[j] = at(k);
        upper[j] = at(n - k);
    }
    return true;
}

void SetTdtParameterNames(ParamRow* rows) {
    for (int r = 0; r < kParamRows; ++r) {
        rows[r].symbol = ParamLabel{};
        rows[r].symbol.pressed = 1;
        rows[r].constraint = ParamLabel{};
        rows[r].constraint.pressed = 1;
    }
    // Only rows 50 to 59 get zero defaults; rows 60 to 70 keep theirs.
    for (int r = 50; r <= 59; ++r) rows[r].defValue = rows[r].defStep = rows[r].defUpper = rows[r].defLower = 0.0;
    struct Name {
        const char* symbol;
        const char* subscript;
        const char* superscript;
        int32_t kind;
        const char* longName;
    };
    static const Name kNames[21] = {
        {"Z", "U", "", 0, "Upper threshold"},
        {"Z", "L", "", 0, "Lower threshold"},
        {"m", "T0", "", 1, "Mean"},
        {"m", "T1", "", 1, "Mean"},
        {"s", "0", "2", 1, "Variance"},
        {"s", "1", "2", 1, "Variance"},
        {"N", "U0", "", 0, "Number of trios"},
        {"N", "U1", "", 0, "Number of trios"},
        {"N", "L0", "", 0, "Number of trios"},
        {"N", "L1", "", 0, "Number of trios"},
        {"OT", "P", "", 0, "P-value"},
        {"OT", "", "", 0, "P-value"},
        {"t", "Q3", "", 0, "P-value"},
        {"c", "Q2", "2", 1, "P-value"},
        {"Z", "Q4", "", 0, "Z-Test"},
        {"Fbat", "", "", 0, "P-value"},
        {"N", "", "", 0, "Number of trios for F"},
        {"R", "1", "2", 0, "regression for parent type"},
        {"R", "2", "2", 0, "full regression"},
        {"F", "Q5", "", 0, "P-value"},
        {"t", "Q1", "", 0, "P-value"},
    };
    for (int k = 0; k < 21; ++k) {
        ParamRow& row = rows[50 + k];
        row.symbol.text = kNames[k].symbol;
        row.symbol.subscript = kNames[k].subscript;
        row.symbol.superscript = kNames[k].superscript;
        row.symbol.kind = kNames[k].kind;
        row.longName = kNames[k].longName;
    }
    // Rows 50 and 51, which UpdateResults reads back as typed upper and lower thresholds, are set
    // unheld; other rows keep their held flags.
    rows[50].held = 0;
    rows[51].held = 0;
}

}  // namespace orv
