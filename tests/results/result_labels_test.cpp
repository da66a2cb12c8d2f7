// The labels of a results table as the model windows show them: a TDT table lists its tests
// in the TDT window's order, with each value beside its own label, in the grid and in the
// workbook; the workbook writes a label as the symbol, its superscript and its subscript,
// the two scripts as rich-text runs (vertAlign) of the cell's shared string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/formatnumber.h"
#include "grid_fixture.h"
#include "results/tableexport.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv;
using orv::gridtest::FixedMeasure;
using orv::gridtest::GridTest;
using orv_test::XlsxParts;

// The TDT window's result rows in the order its panel lists them (rows 50 to 70 with the
// FBAT and QTDT P-values on): label as symbol/subscript/superscript, and the row's slot.
struct TdtRow {
    const char* label;
    int slot;
};
const TdtRow kWindowOrder[] = {
    {"Z/U/", 0},      {"Z/L/", 1},       {"m/T0/", 2},       {"m/T1/", 3},        {"s/0/2", 4},      {"s/1/2", 5},
    {"t-Test/Q1/", 20}, {"N/U0/", 6},    {"N/U1/", 7},       {"N/L0/", 8},        {"N/L1/", 9},      {"c/Q2/2", 13},
    {"t-Test/Q3/", 12}, {"Z-Test/Q4/", 14}, {"N//", 16},      {"R/1/2", 17},       {"R/2/2", 18},     {"F-Test/Q5/", 19},
    {"Fbat//", 15},   {"OT/Parent/", 10}, {"OT//", 11},
};

std::string Spelled(const RowLabel& l) { return l.symbol + "/" + l.subscript + "/" + l.superscript; }

// A cell's shared string (<si>).
std::string SharedOf(const XlsxParts& x, const std::string& ref) {
    return x.SharedString(std::atoi(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), ref)).c_str()));
}

// The runs of a shared string in order: each run's text and its vertical alignment ("" none).
std::vector<std::pair<std::string, std::string>> Runs(const std::string& si) {
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t at = si.find("<r>"); at != std::string::npos; at = si.find("<r>", at + 1)) {
        const std::string r = si.substr(at, si.find("</r>", at) - at);
        std::string align;
        const size_t v = r.find("<vertAlign val=\"");
        if (v != std::string::npos) align = r.substr(v + 16, r.find('"', v + 16) - v - 16);
        out.emplace_back(XlsxParts::StringText(r), align);
    }
    return out;
}
using RunList = std::vector<std::pair<std::string, std::string>>;

class ResultLabels : public GridTest {
protected:
    // A TDT table of one variant whose 21 results are all listed, slot k holding 0.5 + k.
    Arch_tables& TdtTable() {
        Arch_tables& t = AddTable(3, "Age", 4);
        Arch_column& v = AddVariant(t, "V1", 3, {});
        for (int k = 0; k < 21; ++k) {
            v.m_flags60[static_cast<size_t>(k)] = 1;
            v.m_values60[static_cast<size_t>(k)] = 0.5 + k;
        }
        return t;
    }
    XlsxParts Export(Arch_tables& t, const CTableGrid& g) {
        auto book = CWorkbook::New();
        EXPECT_TRUE(BuildTableSheet(*book, "Doc", "T1 title", t, g));
        const std::string path = orv_test::TmpPath("result_labels.xlsx");
        EXPECT_TRUE(book->Save(path));
        return XlsxParts(path);
    }
};

TEST_F(ResultLabels, TdtTableListsTheTestsInTheWindowsOrderWithTheirOwnValues) {
    Arch_tables& t = TdtTable();
    CTableGrid g;
    ASSERT_TRUE(g.Layout(t, FixedMeasure));
    const std::vector<int> rows = g.ShownRowList();
    ASSERT_EQ(rows.size(), 3u + 21u);  // A1, A2, Samp, then the tests
    const std::vector<GridCell>& cells = g.columns.at(0).cells;
    for (size_t k = 0; k < 21; ++k) {
        SCOPED_TRACE(kWindowOrder[k].label);
        const int row = rows[3 + k];
        EXPECT_EQ(Spelled(g.labels[static_cast<size_t>(row)]), kWindowOrder[k].label);
        EXPECT_EQ(g.rowNumber[static_cast<size_t>(row)], static_cast<int>(3 + k));  // numbered down the rows
        EXPECT_EQ(cells[3 + k].row, row);
        EXPECT_EQ(cells[3 + k].text, FormatNumber(0.5 + kWindowOrder[k].slot));
    }
    // The workbook: the same labels and values down columns A and B from row 6.
    XlsxParts x = Export(t, g);
    ASSERT_TRUE(x.ok);
    for (size_t k = 0; k < 21; ++k) {
        const std::string at = std::to_string(6 + k);
        const std::string spelled = kWindowOrder[k].label;
        const size_t a = spelled.find('/'), b = spelled.find('/', a + 1);
        const std::string symbol = spelled.substr(0, a);
        const std::string reads = (symbol == "m" ? "\xCE\xBC" : symbol == "s" ? "\xCF\x83" : symbol == "c" ? "\xCF\x87" : symbol) +
                                  spelled.substr(b + 1) + spelled.substr(a + 1, b - a - 1);
        EXPECT_EQ(x.Text(1, "A" + at), "    " + reads) << at;
        EXPECT_EQ(std::strtod(x.Text(1, "B" + at).c_str(), nullptr), 0.5 + kWindowOrder[k].slot) << at;
    }
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "A27"), "");  // no LH row
}

TEST_F(ResultLabels, WorkbookLabelsCarryTheSuperscriptThenTheSubscriptAsRuns) {
    // chi squared Q2 and R squared 1 of a TDT table, sigma squared AD of a variance-component
    // table, theta m of a linkage table: each label's runs in reading order.
    struct Case {
        int32_t type;
        int slot;       // a 60-slot result, or -1 for the parameter row below
        int row;        // parameter row of a variance-component or linkage variant
        RunList runs;
    };
    const Case cases[] = {
        {3, 13, -1, {{"    \xCF\x87", ""}, {"2", "superscript"}, {"Q2", "subscript"}}},
        {3, 17, -1, {{"    R", ""}, {"2", "superscript"}, {"1", "subscript"}}},
        {3, 4, -1, {{"    \xCF\x83", ""}, {"2", "superscript"}, {"0", "subscript"}}},
        {9, -1, 53, {{"    \xCF\x83", ""}, {"2", "superscript"}, {"AD", "subscript"}}},
        {1, 1, -1, {{"    \xCE\x98", ""}, {"m", "subscript"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs[0].first + " of type " + std::to_string(c.type));
        doc.m_tables.clear();
        Arch_tables& t = AddTable(c.type, "Age", c.type == 3 ? 4 : 0);
        Arch_column& v = AddVariant(t, "V1", c.type, {});
        if (c.slot >= 0) {
            v.m_flags60[static_cast<size_t>(c.slot)] = 1;
            v.m_values60[static_cast<size_t>(c.slot)] = 0.25;
        } else {
            v.m_rows[static_cast<size_t>(c.row)].position = 0;
        }
        CTableGrid g;
        ASSERT_TRUE(g.Layout(t, FixedMeasure));
        XlsxParts x = Export(t, g);
        ASSERT_TRUE(x.ok);
        // The label is the last one above LH (TDT: the last one), after A1/A2/Samp for TDT.
        const std::string ref = c.type == 3 ? "A6" : "A3";
        EXPECT_EQ(Runs(SharedOf(x, ref)), c.runs) << SharedOf(x, ref);
    }
}

}  // namespace
