/*
 * Holds the fixed names of the segregation rows and copies them into the panel's parameter rows
 * and the sample view's staged rows. SetSegrParameterNames first blanks the labels of all
 * kParamRows rows. It then fills rows 0 to kSegregationRows-1 from kNames, taking each row's
 * optimiser slot from kSlotTable by row number. The view side reads the table's last column
 * instead, where the final row has a null name, so both view functions stop short of it or return
 * an empty string.
 */
#include "models/segrnames.h"

namespace orv {

namespace {

// One entry of kNames: the first four fields become the drawn symbol, the last two are the row's
// long name in the panel and in the staged view.
struct NameRow {
    const char* symbol;
    // Copied as it stands into the symbol label's kind; the table uses only 0 and 1.
    int32_t kind;            // 0 italic serif, 1 symbol font
    const char* subscript;
    const char* superscript;
    const char* longName;    // the row's own
    // Null only in the table's last row, which the staged rows do not carry; both readers below
    // skip or check it.
    const char* viewName;    // the staged row's
};

// Rows 0-49 in order. The slots come from the shared slot table.
const NameRow kNames[kSegregationRows] = {
    {"p", 0, "", "", "Frequency of A1", "Frequency of A1"},
    {"p", 0, "1", "", "Frequency of A1A1", "Frequency of A1A1 "},
    {"p", 0, "2", "", "Frequency of A1A2", "Frequency of A1A2"},
    {"m", 1, "1", "", "Mean of A1A1", "Mean of A1A1"},
    {"m", 1, "2", "", "Mean of A1A2", "Mean of A1A2"},
    {"m", 1, "3", "", "Mean of A2A2", "Mean of A2A2"},
    {"m", 1, "m1", "", "Mean of A1A1 for males", "Mean of A1A1 for males"},
    {"m", 1, "m2", "", "Mean of A1A2 for males", "Mean of A1A2 for  males"},
    {"m", 1, "m3", "", "Mean of A2A2 for males", "Mean of A2A2 for males"},
    {"m", 1, "f1", "", "Mean of A1A1 for females", "Mean of A1A1 for  females"},
    {"m", 1, "f2", "", "Mean of A1A2 for females", "Mean of A1A2 for females"},
    {"m", 1, "f3", "", "Mean of A2A2 for females", "Mean of A2A2 for females"},
    {"s", 1, "1", "2", "Variance of A1A1", "Variance of A1A1"},
    {"s", 1, "2", "2", "Variance of A1A2", "Variance of A1A2"},
    {"s", 1, "3", "2", "Variance of A2A2", "Variance of A2A2"},
    {"j", 1, "", "", "Assortative mating", "Assortative mating"},
    {"r", 1, "", "", "Spouses", "Spouses"},
    {"b", 1, "", "", "Parent-Offspring", "Parent-Offspring"},
    {"e", 1, "", "", "Sibs", "Sibs"},
    {"a", 0, "1", "", "Linear coefficient", "Linear coefficient"},
    {"a", 0, "2", "", "Linear coefficient", "Linear coefficient"},
    {"a", 0, "3", "", "Linear coefficient", "Linear coefficient"},
    {"a", 0, "m1", "", "Linear coefficient  for males", "Linear coefficient for males"},
    {"a", 0, "m2", "", "Linear coefficient  for males", "Linear coefficient for males"},
    {"a", 0, "m3", "", "Linear coefficient  for males", "Linear coefficient for males"},
    {"a", 0, "f1", "", "Linear coefficient  for females", "Linear coefficient for females"},
    {"a", 0, "f2", "", "Linear coefficient  for females", "Linear coefficient for females"},
    {"a", 0, "f3", "", "Linear coefficient  for females", "Linear coefficient for females"},
    {"T", 0, "1", "", "Break points", "Break point"},
    {"T", 0, "2", "", "Break points", "Break point"},
    {"T", 0, "3", "", "Break points", "Break point"},
    {"T", 0, "m1", "", "Break point for males", "Break point for males"},
    {"T", 0, "m2", "", "Break point for males", "Break point for males"},
    {"T", 0, "m3", "", "Break point for males", "Break point for males"},
    {"T", 0, "f1", "", "Break point for females", "Break point for females"},
    {"T", 0, "f2", "", "Break point for females", "Break point for females"},
    {"T", 0, "f3", "", "Break point for females", "Break point for females"},
    {"t", 1, "1", "", "transmis. probability of Allele 1", "transmis. probability of A1"},
    {"t", 1, "2", "", "transmis. probability of Allele 1", "transmis. probability of A1"},
    {"t", 1, "3", "", "transmis. probability of Allele 1", "transmis. probability of A1"},
    {"b", 0, "1", "", "Second power coefficient", "Second power coefficient"},
    {"b", 0, "2", "", "Second power coefficient", "Second power coefficient"},
    {"b", 0, "3", "", "Second power coefficient", "Second power coefficient"},
    {"b", 0, "m1", "", "Second power coefficient for males", "Second power coefficient for male"},
    {"b", 0, "m2", "", "Second power coefficient for males", "Second power coefficient for male"},
    {"b", 0, "m3", "", "Second power coefficient for males", "Second power coefficient for male"},
    {"b", 0, "f1", "", "Second power coefficient for females", "Second power coefficient for female"},
    {"b", 0, "f2", "", "Second power coefficient for females", "Second power coefficient for female"},
    {"b", 0, "f3", "", "Second power coefficient for females", "Second power coefficient for female"},
    {"w", 1, "", "", "Self correlation for two crossections", nullptr},
};

}  // namespace

// The blanking loop covers every panel row, not just the named ones, so rows past kSegregationRows
// end with empty labels rather than keeping earlier ones.
void SetSegrParameterNames(ParamRow* rows) {
    for (int r = 0; r < kParamRows; ++r) {
        rows[r].symbol = ParamLabel{};
        rows[r].constraint = ParamLabel{};
        rows[r].symbol.pressed = 0;
        rows[r].constraint.pressed = 1;
    }
    for (int r = 0; r < kSegregationRows; ++r) {
        const NameRow& n = kNames[r];
        ParamRow& p = rows[r];
        p.symbol.text = n.symbol;
        p.symbol.kind = n.kind;
        p.symbol.subscript = n.subscript;
        p.symbol.superscript = n.superscript;
        p.longName = n.longName;
        // The slot is looked up by row number, so kNames and kSlotTable must list the rows in the
        // same order.
        p.slot = kSlotTable[static_cast<size_t>(r)];
        // Only named rows get code 0; rows past them keep their constraint code, since the first
        // loop resets just the two labels.
        p.constraintCode = 0;
    }
}

const char* SegrViewLongName(int row) {
    // Guards both the range and the last row's null name, so callers never get null: row 49, row
    // -1 or row 60 all give "".
    if (row < 0 || row >= kSegregationRows || kNames[row].viewName == nullptr) return "";
    return kNames[row].viewName;
}

void SetSegrViewParameterNames(ParamDef* staged) {
    // Stops one row early, so the null name of the last row is never written; staged needs at
    // least kSegregationRows-1 entries.
    for (int r = 0; r < kSegregationRows - 1; ++r) staged[r].longName = kNames[r].viewName;
}

}  // namespace orv
