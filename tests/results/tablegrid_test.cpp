// The results-table grids without a window: row labels by type and offsets, the rows a
// table shows and their numbers, cell texts and marks, titles, allele lists, clicks and
// scrolling limits, and the error-correlation matrix. Expected texts are worked out by hand
// from the labelling and cell rules.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "results/tablecommands.h"

namespace {

using namespace orv;
using orv::gridtest::FixedMeasure;
using orv::gridtest::GridTest;

// Builds a RowLabel whose first field is 1, with the given text, subscript and superscript; the
// cases use it for the Greek-letter parameters their descriptions name (mu, sigma, tau, phi,
// kappa).
RowLabel G(const std::string& s, const std::string& sub = "", const std::string& sup = "") { return {1, s, sub, sup}; }
// Same as G but with a first field of 0, which the cases use for plain-letter labels such as p, A,
// T|b and R.
RowLabel Lt(const std::string& s, const std::string& sub = "", const std::string& sup = "") { return {0, s, sub, sup}; }

// Sets a 1 at each listed index and leaves the rest value-initialized to zero, so ShownOf({})
// shows nothing. Every index must lie inside ShownRows.
ShownRows ShownOf(std::initializer_list<int> rows) {
    ShownRows s{};
    for (int r : rows) s[static_cast<size_t>(r)] = 1;
    return s;
}

// Each case builds the whole label array from a table type, two offsets and the shown flags, then
// checks one row. RowLabel{} is the expected value for a row that gets no label.
TEST(RowLabels, ByTypeOffsetsAndShownRows) {
    struct Case {
        const char* what;
        int32_t type, o30, o60;
        ShownRows shown;
        int row;
        RowLabel expected;
    };
    // Shown flag 5 switches the means to by-sex labels: rows 2 to 7 become m1, m2, m3, f1, f2, f3.
    // Flag 2 alone gives only three means, so row 4 is m3 and row 7 is empty. In the linkage type,
    // row 54 is w 25/23, row 55 is empty and row 56 is w 25/24. An o30 of 60 moves the segregation
    // p label to row 60.
    const Case cases[] = {
        {"one frequency", 0, 0, 0, ShownOf({0}), 0, Lt("p")},
        {"two frequencies", 0, 0, 0, ShownOf({0, 1}), 0, Lt("p", "1")},
        {"two frequencies, second", 0, 0, 0, ShownOf({0, 1}), 1, Lt("p", "2")},
        {"means without sex", 0, 0, 0, ShownOf({2}), 4, G("m", "3")},
        {"no sixth mean without sex", 0, 0, 0, ShownOf({2}), 7, RowLabel{}},
        {"means by sex", 0, 0, 0, ShownOf({5}), 2, G("m", "m1")},
        {"means by sex, last", 0, 0, 0, ShownOf({5}), 7, G("m", "f3")},
        {"variance", 0, 0, 0, ShownOf({}), 9, G("s", "2", "2")},
        {"phi when shown", 0, 0, 0, ShownOf({11}), 11, G("f")},
        {"phi not shown", 0, 0, 0, ShownOf({}), 11, RowLabel{}},
        {"transmission without sex", 0, 0, 0, ShownOf({}), 22, Lt("T|b", "2")},
        {"transmission by sex", 0, 0, 0, ShownOf({24}), 22, Lt("T|b", "m2")},
        {"tau", 0, 0, 0, ShownOf({}), 29, G("t", "3")},
        {"marker segr allele", 2, 2, 0, ShownOf({}), 1, Lt("A", "2")},
        {"marker segr eps MZ", 2, 2, 0, ShownOf({}), 29, G("e", "MZ")},
        {"marker segr eps DZ", 2, 2, 0, ShownOf({}), 30, G("e", "DZ")},
        {"marker segr tau 3", 2, 2, 0, ShownOf({}), 31, G("t", "3")},
        {"linkage first pair", 1, 60, 0, ShownOf({}), 11, G("w", "12", "11")},
        {"linkage last pair of 23", 1, 60, 0, ShownOf({}), 54, G("w", "25", "23")},
        {"linkage row 55 empty", 1, 60, 0, ShownOf({}), 55, RowLabel{}},
        {"linkage last pair on 56", 1, 60, 0, ShownOf({}), 56, G("w", "25", "24")},
        {"linkage theta f", 1, 60, 0, ShownOf({}), 2, G("Q", "f")},
        {"linkage segregation from 60", 1, 60, 0, ShownOf({}), 60, Lt("p")},
        {"linkage sigma at 68", 1, 60, 0, ShownOf({}), 68, G("s", "1", "2")},
        {"tdt sampling", 3, 0, 3, ShownOf({}), 2, Lt("Samp")},
        {"tdt first", 3, 0, 3, ShownOf({}), 3, Lt("Z", "U")},
        // The tests in the TDT window's order: t-Test Q1 after the variances, chi-square Q2
        // before t-Test Q3, the QTDT P-values last.
        {"tdt Q1", 3, 0, 3, ShownOf({}), 9, Lt("t-Test", "Q1")},
        {"tdt chi", 3, 0, 3, ShownOf({}), 14, G("c", "Q2", "2")},
        {"tdt Q3", 3, 0, 3, ShownOf({}), 15, Lt("t-Test", "Q3")},
        {"tdt N", 3, 0, 3, ShownOf({}), 17, Lt("N")},
        {"tdt last", 3, 0, 3, ShownOf({}), 23, Lt("OT")},
        {"tdt has no segregation", 3, 0, 3, ShownOf({}), 24, RowLabel{}},
        {"marker link delta 44", 4, 0, 0, ShownOf({}), 26, G("d", "44")},
        {"marker link p4", 4, 0, 0, ShownOf({}), 6, Lt("p", "4")},
        {"var comp mu", 9, 0, 0, ShownOf({}), 0, G("m")},
        {"bivar var comp mu", 11, 0, 0, ShownOf({}), 0, G("m")},
        {"bivar var comp a", 11, 0, 0, ShownOf({}), 28, Lt("a")},
        {"var comp sigma DO", 9, 0, 0, ShownOf({}), 9, G("s", "DO", "2")},
        {"var comp beta 3m", 9, 0, 0, ShownOf({}), 20, G("b", "3m")},
        {"var comp R DO", 9, 0, 0, ShownOf({}), 43, Lt("R", "DO")},
        {"principal kappa 1", 14, 0, 0, ShownOf({}), 10, G("k", "1")},
        {"principal kappa 10", 14, 0, 0, ShownOf({}), 19, G("k", "10")},
        {"principal beta 3f after kappas", 14, 0, 0, ShownOf({}), 21, G("b", "3f")},
        {"quasi L AF", 15, 0, 0, ShownOf({}), 9, Lt("L", "AF")},
        {"quasi L Lab", 15, 0, 0, ShownOf({}), 44, Lt("L", "Lab")},
        {"bivar qvc nu AD", 17, 0, 0, ShownOf({}), 45, G("n", "AD")},
        {"bivar qvc nu TW", 17, 0, 0, ShownOf({}), 50, G("n", "TW")},
        {"var comp has no nu", 9, 0, 0, ShownOf({}), 45, RowLabel{}},
        {"triangle first", 18, 0, 0, ShownOf({}), 0, Lt("a", "11", "2")},
        {"triangle r12", 18, 0, 0, ShownOf({}), 6, Lt("r", "12")},
        {"triangle r23", 18, 0, 0, ShownOf({}), 14, Lt("r", "23")},
        {"var comp at offset 50", 9, 50, 0, ShownOf({}), 87, Lt("R", "AD")},
        {"bivar seg omega", 5, 0, 0, ShownOf({}), 30, G("w")},
        {"bivar seg second means", 5, 0, 0, ShownOf({}), 33, G("m", "2 T2")},
        {"bivar seg delta", 8, 0, 0, ShownOf({}), 57, G("d")},
        {"interval link is segregation", 12, 0, 0, ShownOf({}), 8, G("s", "1", "2")},
    };
    // The case description is printed on failure because a single loop covers every case.
    for (const Case& c : cases) {
        const RowLabels l = BuildRowLabels(c.type, c.o30, c.o60, c.shown);
        EXPECT_EQ(l[static_cast<size_t>(c.row)], c.expected) << c.what;
    }
}

// GridTest is used as it stands: its doc, AddTable and AddVariant supply each table.
class ResultsTableLayout : public GridTest {};

// Rows laid out equal the shown rows plus two for every type except 3 (TDT), where they are the
// shown rows plus one. For example, type 9 shows rows 0 and 3 and lays out 4, while type 3 shows
// five rows and lays out 6.
TEST_F(ResultsTableLayout, ShownRowsAndRowNumbersPerType) {
    struct Case {
        int32_t type;
        int32_t code;
        std::vector<std::vector<int>> variantsRows;  // parameter rows in the model, per variant
        std::vector<int> flags60;                    // 60-slot flags of the first variant
        std::vector<std::pair<int, int>> numbered;   // grid row, number
        std::vector<int> unnumbered;                 // shown rows without a number
        int rows;                                    // rows laid out
    };
    // Type 9 maps parameter rows 50 and 53 to grid rows 0 and 3, and type 18 maps 60 and 62 to 0
    // and 2. In type 3, 60-slot flags 0 and 4 show grid rows 3 and 7.
    const Case cases[] = {
        // Rows 0, 2, 9 are slots 0, 1, 5; row 10 is slot 6.
        {0, 0, {{0, 2, 9}, {0, 10}}, {}, {{0, 1}, {1, 2}, {5, 3}, {6, 4}}, {}, 6},
        {2, 2, {{0, 9}}, {}, {{2, 3}, {7, 4}}, {0, 1}, 6},
        {3, 3, {{}}, {0, 4}, {{3, 3}, {7, 4}}, {0, 1, 2}, 6},
        {9, 9, {{50, 53}, {50}}, {}, {{0, 1}, {3, 2}}, {}, 4},
        {18, 18, {{60, 62}}, {}, {{0, 1}, {2, 2}}, {}, 4},
        {1, 1, {{0}}, {1}, {{1, 1}, {60, 2}}, {}, 4},
        {4, 4, {{}}, {26}, {{26, 1}}, {}, 3},
    };
    // The doc is cleared for each case so that AddTable starts from an empty table list.
    for (const Case& c : cases) {
        doc.m_tables.clear();
        Arch_tables& t = AddTable(c.type);
        int n = 0;
        for (const auto& rows : c.variantsRows) {
            Arch_column& v = AddVariant(t, "V" + std::to_string(++n), c.code, {});
            // Setting position to 0 is how these cases put a parameter row into a variant's model.
            for (int r : rows) v.m_rows[static_cast<size_t>(r)].position = 0;
        }
        // The 60-slot flags are set on the first variant only; m_variants holds pointers, hence
        // the arrow.
        for (int i : c.flags60) t.m_variants[0]->m_flags60[static_cast<size_t>(i)] = 1;
        CTableGrid g;
        ASSERT_TRUE(g.Layout(t, FixedMeasure)) << c.type;
        // Numbered and unnumbered rows are merged and sorted, because ShownRowList is compared as
        // an ascending list.
        std::vector<int> expectedShown = c.unnumbered;
        for (auto [row, number] : c.numbered) {
            expectedShown.push_back(row);
            EXPECT_EQ(g.rowNumber[static_cast<size_t>(row)], number) << "type " << c.type << " row " << row;
        }
        std::sort(expectedShown.begin(), expectedShown.end());
        EXPECT_EQ(g.ShownRowList(), expectedShown) << c.type;
        EXPECT_EQ(g.geo.rowsLaidOut, c.rows) << c.type;
        // There is one laid-out column per variant, even when a variant adds no rows of its own.
        EXPECT_EQ(g.geo.columnsLaidOut, static_cast<int>(c.variantsRows.size()));
        // Every variant column has one cell for every shown row.
        for (const GridColumn& col : g.columns) EXPECT_EQ(col.cells.size(), expectedShown.size()) << c.type;
    }
}

// The grid row index equals the slot here, so CellAt is given the slot directly.
TEST_F(ResultsTableLayout, SegregationMarksByPositionAndLink) {
    // Slots 0, 1, 2, 4, 11, 15, 27, 29 (rows 0, 2, 3, 5, 15, 19, 37, 39): numbers 1 to 8.
    struct Case {
        int slot;
        int32_t link, flag;
        const char* mark;
    };
    // A non-negative link gives =P whatever the flag, so link 2 prints =P 3 for both flags. With
    // link -1 and flag 0, slots 0, 1, 11 and 27 get F while 2, 4 and 15 get A. Link -2 gives F,
    // and flag 1 with link -1 gives no mark. The slot written as 10 - 6 is slot 4.
    const Case cases[] = {
        {4, 2, 0, " (=P 3) "}, {4, 2, 1, " (=P 3) "}, {0, -1, 0, " (F) "},  {1, -1, 0, " (F) "},
        {2, -1, 0, " (A) "},   {2, -2, 0, " (F) "},   {11, -1, 0, " (F) "}, {15, -1, 0, " (A) "},
        {27, -1, 0, " (F) "},  {29, -1, 1, ""},       {10 - 6, -1, 0, " (A) "},
    };
    Arch_tables& t = AddTable(0);
    Arch_column& v = AddVariant(t, "V1", 0, {0, 2, 3, 5, 15, 19, 37, 39});
    for (const Case& c : cases) {
        // All links and flags are reset before each case, so only the case's own slot carries a
        // mark; otherwise earlier cases would leave theirs behind.
        v.m_links.fill(-1);
        v.m_estimate.fill(1);
        v.m_links[static_cast<size_t>(c.slot)] = c.link;
        v.m_estimate[static_cast<size_t>(c.slot)] = c.flag;
        // A fresh grid per case, since the marks are worked out when Layout runs.
        CTableGrid g;
        ASSERT_TRUE(g.Layout(t, FixedMeasure));
        const GridCell* cell = CellAt(g.columns[0], c.slot);
        ASSERT_NE(cell, nullptr) << c.slot;
        EXPECT_EQ(cell->mark, c.mark) << "slot " << c.slot << " link " << c.link;
    }
}

// In a type-9 table, link -3 gives C, -2 gives F, -1 gives A and 0 gives =P 1, while flag 1 with
// link -1 gives no mark. Parameter rows 50 to 53 become grid rows 0 to 3, so p is also the grid
// row.
TEST_F(ResultsTableLayout, VarianceComponentMarksAndBounds) {
    struct Mark {
        int p;
        int32_t link, flag;
        const char* mark;
    };
    const Mark marks[] = {{1, -3, 0, " (C) "}, {2, -2, 0, " (F) "}, {3, -1, 0, " (A) "}, {3, 0, 0, " (=P 1) "},
                          {3, -1, 1, ""}};
    Arch_tables& t = AddTable(9);
    Arch_column& v = AddVariant(t, "V1", 9, {50, 51, 52, 53});
    for (const Mark& m : marks) {
        v.m_links.fill(-1);
        v.m_estimate.fill(1);
        v.m_links[static_cast<size_t>(m.p)] = m.link;
        v.m_estimate[static_cast<size_t>(m.p)] = m.flag;
        CTableGrid g;
        ASSERT_TRUE(g.Layout(t, FixedMeasure));
        EXPECT_EQ(CellAt(g.columns[0], m.p)->mark, m.mark) << m.p << " " << m.link;
    }

    // lo and hi by the variant's code: which shown rows draw anything.
    struct Bound {
        int32_t type, code;
        std::vector<int> rows;  // parameter rows in the model
        int gridRow;
        bool drawn;
        const char* text;
    };
    const Bound bounds[] = {
        {9, 11, {50, 87}, 0, false, ""},        // below lo 37
        {9, 11, {50, 87}, 37, true, " 2.5 "},   // the 30-slot value 0
        {9, 9, {50, 87}, 37, false, ""},        // at hi 37
        {9, 9, {50, 87}, 0, true, " 7 "},       // the 60-slot value 0
        {15, 15, {94}, 44, true, " 0.25 "},     // a quasi table reaches row 44
        {15, 9, {94}, 44, true, " 0.25 "},      // every code but 11, 17, 18 in a type-15 table
        {18, 18, {74}, 14, true, " 0.125 "},    // the triangle's rows from parameter row 60
        {18, 18, {75}, 15, false, ""},
        {11, 17, {87, 101}, 51, false, ""},     // the bivariate quasi rows end at 50
    };
    // Each bound builds its own single-variant table of the given type and code.
    for (const Bound& b : bounds) {
        doc.m_tables.clear();
        Arch_tables& tb = AddTable(b.type);
        Arch_column& vb = AddVariant(tb, "V", b.code, {});
        for (int r : b.rows) vb.m_rows[static_cast<size_t>(r)].position = 0;
        // Distinct values reveal which array and index a row reads: 2.5 is 30-slot 0 and 7 is
        // 60-slot 0, while 0.25 and 0.125 are 60-slots 44 and 14. So code 11 at row 37 shows 2.5,
        // and code 9 at row 0 shows 7.
        vb.m_values[0] = 2.5;
        vb.m_values60[0] = 7.0;
        vb.m_values60[44] = 0.25;
        vb.m_values60[14] = 0.125;
        CTableGrid g;
        ASSERT_TRUE(g.Layout(tb, FixedMeasure));
        // A row outside the bounds still has a cell; it is simply not drawn and its text is empty.
        const GridCell* cell = CellAt(g.columns[0], b.gridRow);
        ASSERT_NE(cell, nullptr) << b.type << "/" << b.code << " row " << b.gridRow;
        EXPECT_EQ(cell->drawn, b.drawn) << b.type << "/" << b.code << " row " << b.gridRow;
        EXPECT_EQ(cell->text, b.text) << b.type << "/" << b.code << " row " << b.gridRow;
    }
}

// A value gets a plus-minus part only when its standard error is above zero. A log-likelihood of 0
// yields an empty string, whereas V1 keeps the -12.5 it has from the fixture.
TEST_F(ResultsTableLayout, ErrorsOnlyAboveZeroAndTheLogLikelihood) {
    Arch_tables& t = AddTable(0);
    Arch_column& v = AddVariant(t, "V1", 0, {0, 2});
    v.m_values[0] = 1.5;
    v.m_values[1] = 0.75;
    SetErrors(v, 30, 0.25);
    v.m_stdErrors[1] = 0.0;
    Arch_column& w = AddVariant(t, "V2", 0, {0});
    w.m_values[0] = 1.5;
    w.m_fLogLikelihood = 0.0f;
    CTableGrid g;
    ASSERT_TRUE(g.Layout(t, FixedMeasure));
    // The grid text holds the sign as a single byte, so " 1.5 \xB1 0.25 " counts as 12 characters
    // when the widths are measured.
    EXPECT_EQ(CellAt(g.columns[0], 0)->text, " 1.5 \xB1 0.25 ");
    EXPECT_EQ(CellAt(g.columns[0], 1)->text, " 0.75 ");
    EXPECT_EQ(CellAt(g.columns[1], 0)->text, " 1.5 ");  // no errors kept
    EXPECT_EQ(CellAt(g.columns[1], 1)->text, " ");      // not in this variant's model
    EXPECT_EQ(g.columns[0].logLikelihood, " -12.5 ");
    EXPECT_EQ(g.columns[1].logLikelihood, "");           // " 0 " is not shown
    EXPECT_EQ(g.columns[0].header, " V1");
    // Each column is as wide as its widest text: " 1.5 ± 0.25 " is 12 characters.
    EXPECT_EQ(g.geo.widths[0], 12 * 7);
    // FixedMeasure gives 7 per character: 12 × 7 = 84 and 5 × 7 = 35.
    EXPECT_EQ(g.geo.widths[1], 5 * 7);  // " 1.5 "
    // Geometry: " Parameters " is 12 characters, 14 high.
    EXPECT_EQ(g.geo.rowHeight, 20);
    EXPECT_EQ(g.geo.labelWidth, 84);
    // Full width is the label width plus 40 plus the column widths. Full height is rows laid out
    // (2 shown + 2 = 4) times 20, plus 65.
    EXPECT_EQ(g.geo.fullWidth, 84 + 40 + 84 + 35);
    EXPECT_EQ(g.geo.fullHeight, 4 * 20 + 40 + 25);
}

// Row 0 lists the first codes of the pairs (1 and 2), and row 1 the second codes. The 0 in pair 1
// is left out, so row 1 shows only 3. Setting 2 selects the sampling text in grid row 2.
TEST_F(ResultsTableLayout, SamplingTextsAndAlleleLists) {
    Arch_tables& t = AddTable(3, "Age", 0);
    const char* expected[] = {" Random", " Extreem", " Mean"};
    for (int w3 = 0; w3 < 3; ++w3) {
        Arch_column& v = AddVariant(t, "V", 3, {});
        v.m_settings[2] = w3;
        v.m_pairs[0] = {1, 3};
        v.m_pairs[1] = {2, 0};
    }
    CTableGrid g;
    ASSERT_TRUE(g.Layout(t, FixedMeasure));
    for (int w3 = 0; w3 < 3; ++w3) EXPECT_EQ(CellAt(g.columns[static_cast<size_t>(w3)], 2)->text, expected[w3]);
    // Without allele names the codes.
    EXPECT_EQ(CellAt(g.columns[0], 0)->text, "  1  2 ");
    EXPECT_EQ(CellAt(g.columns[0], 1)->text, "  3 ");
    // A TDT column has no log-likelihood, which matches the missing LH row in the export.
    EXPECT_FALSE(g.columns[0].hasLogLikelihood);

    // With the marker's names: D1S1 has a (code 1) and b (code 2).
    const AlleleNames names = MarkerAlleles(doc, 4);
    ASSERT_EQ(names.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names.codes, (std::vector<std::string>{"\x01", "\x02"}));
    // A code with no name leaves its gap, so list 1 (codes 3 and 0) yields two spaces.
    EXPECT_EQ(AlleleListText(*t.m_variants[0], 0, names), " a b ");
    EXPECT_EQ(AlleleListText(*t.m_variants[0], 1, names), "  ");  // code 3 has no name
    EXPECT_TRUE(MarkerAlleles(doc, 1).names.empty());           // Age is no marker
    // 51 alleles: the 51st is found like any other.
    AlleleNames many;
    for (int i = 1; i <= 51; ++i) {
        many.names.push_back("x" + std::to_string(i));
        many.codes.push_back(std::string(1, static_cast<char>(i)));
    }
    Arch_column v;
    v.m_pairs[0] = {51, 0};
    EXPECT_EQ(AlleleListText(v, 0, many), " x51 ");
    EXPECT_EQ(AlleleListText(v, 1, many), " ");
}

// Word 14 (m_settings[13]) chooses the principal-phenotype model text: -1 gives additive and 5
// gives household. Passing a variant appends its name and the ErrCorelation suffix.
TEST_F(ResultsTableLayout, Titles) {
    struct Case {
        int32_t type;
        std::string covariate;
        int32_t secondKey;
        int32_t word14;
        bool errVariant;
        std::string expected;
    };
    const Case cases[] = {
        {0, "Age", 0, 0, false, " SEGREGATION \\ Height \\ Age"},
        {3, "Age", 4, 0, false, " TDT \\ Height \\ D1S1"},
        {2, "Age", 4, 0, false, " MARKER SEGR \\ Height \\ Age \\ D1S1"},
        {9, "Age", 0, 0, false, " VARIANCE COMP \\ Height(Age)"},
        {11, "Age", 1, 0, false, " BIVAR VAR COMP \\ Height(Age)&Age(none)"},
        {14, "Age", 0, -1, false, " VC PRINCIPAL PHENOTYPE \\ HeightAge(MVC additive)"},
        {14, "Age", 0, 5, false, " VC PRINCIPAL PHENOTYPE \\ HeightAge(MVC household)"},
        {18, "Age", 0, 0, false, " TRIANGLE MATRIX \\ Height"},
        {0, "none", 0, 0, true, " SEGREGATION \\ Height \\ none \\ V1\\ErrCorelation"},
    };
    for (const Case& c : cases) {
        doc.m_tables.clear();
        Arch_tables& t = AddTable(c.type, c.covariate, c.secondKey);
        Arch_column& v = AddVariant(t, "V1", c.type, {0});
        v.m_settings[13] = c.word14;
        EXPECT_EQ(TableDescription(t, c.errVariant ? &v : nullptr), c.expected);
    }
    doc.m_tables.clear();
    Arch_tables& t = AddTable(0, "Age");
    // The table's name comes first, and the description supplies its own leading space.
    EXPECT_EQ(t.GetName() + TableDescription(t, nullptr), "T1 SEGREGATION \\ Height \\ Age");
}

// Columns start at labelWidth + 20 = 104, so x 104 misses and x 105 is column 0. Column 0 spans
// 105–154, column 1 155–214 and column 2 215–284. Scrolling one column makes x 165 fall in column
// 2. With y at 20 or less there is no hit.
TEST_F(ResultsTableLayout, ClicksAndScrollingLimits) {
    GridGeometry g;
    g.labelWidth = 84;
    g.rowHeight = 20;
    g.widths = {50, 60, 70};
    g.rowsLaidOut = 10;
    g.Totals();
    ASSERT_EQ(g.fullWidth, 304);
    ASSERT_EQ(g.fullHeight, 265);
    struct Click {
        int x, y, first, column;
    };
    const Click clicks[] = {
        {104, 30, 0, -1},  // the label column's edge
        {105, 30, 0, 0},   {154, 30, 0, 0}, {155, 30, 0, 1}, {284, 30, 0, 2},
        {285, 30, 0, -1},  // right of the last column
        {30, 30, 0, -1},   // the label column
        {120, 20, 0, -1},  // on the top margin's line
        {120, 21, 0, 0},   // a header cell
        {105, 30, 1, 1},   // scrolled: the first visible column is 1
        {165, 30, 1, 2},
    };
    for (const Click& c : clicks) {
        g.firstColumn = c.first;
        EXPECT_EQ(g.HitColumn(c.x, c.y), c.column) << c.x << "," << c.y << " from " << c.first;
    }
    // At 260 the last two columns (60 + 70 = 130) fit but all three (180) do not, giving 1. A
    // width of 100 fits none, so the last column is returned. A height of 300 holds the full 265,
    // so no row needs scrolling.
    EXPECT_EQ(g.LastFirstColumn(200), 2);
    EXPECT_EQ(g.LastFirstColumn(260), 1);
    EXPECT_EQ(g.LastFirstColumn(400), 0);
    EXPECT_EQ(g.LastFirstColumn(100), 2);  // never fits: the last column
    EXPECT_EQ(g.LastFirstRow(200), 3);
    EXPECT_EQ(g.LastFirstRow(300), 0);
}

// A table without variants makes Layout return false; the same grid then lays out once the
// variants exist.
TEST_F(ResultsTableLayout, ThirtyOneVariantsAndAnEmptyTable) {
    Arch_tables& t = AddTable(0);
    CTableGrid g;
    EXPECT_FALSE(g.Layout(t, FixedMeasure));
    for (int i = 0; i < 31; ++i) AddVariant(t, "Variant" + std::to_string(i + 1), 0, {0});
    ASSERT_TRUE(g.Layout(t, FixedMeasure));
    ASSERT_EQ(g.columns.size(), 31u);
    ASSERT_EQ(g.geo.widths.size(), 31u);
    EXPECT_EQ(g.columns[30].header, " Variant31");
    EXPECT_EQ(g.geo.widths[30], 11 * 7);
}

class ErrCorelLayout : public GridTest {};

// V0 comes first so that Layout must use the variant it is given, not the table's first one. Slots
// 0, 2 and 5 read packed indexes 0; 3 and 5; 15, 17 and 20, which give 0.001; 0.004 and 0.006;
// 0.016, 0.018 and 0.021. Cells above the diagonal stay empty strings.
TEST_F(ErrCorelLayout, SegregationMatrixReadsThePackedTriangle) {
    Arch_tables& t = AddTable(0);
    AddVariant(t, "V0", 0, {0});
    Arch_column& v = AddVariant(t, "V1", 0, {0, 3, 9});  // slots 0, 2, 5
    SetErrors(v, 30, 0.1);
    CErrCorelGrid g;
    g.Layout(t, v, FixedMeasure);
    EXPECT_EQ(g.ShownRowList(), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(g.columnRows, (std::vector<int>{0, 2, 5}));
    ASSERT_EQ(g.matrix.size(), 3u);
    // Entry (i, j) at i(i+1)/2 + j holds (index + 1) / 1000.
    EXPECT_EQ(g.matrix[0].cells, (std::vector<std::string>{" 0.001 ", "", ""}));
    EXPECT_EQ(g.matrix[1].cells, (std::vector<std::string>{" 0.004 ", " 0.006 ", ""}));
    EXPECT_EQ(g.matrix[2].cells, (std::vector<std::string>{" 0.016 ", " 0.018 ", " 0.021 "}));
    EXPECT_EQ(g.labels[5], (RowLabel{1, "m", "f1", ""}));  // slot 5 shown: the means by sex
    EXPECT_EQ(g.geo.columnsLaidOut, 3);
    EXPECT_EQ(g.geo.rowsLaidOut, 5);
}

// Grid rows 87 to 93 read the 60-slot correlations from packed index 0. So (1, 1) is index 2,
// giving 0.003, and (6, 6) is 6 × 7 / 2 + 6 = 27, giving 0.028.
TEST_F(ErrCorelLayout, BivariateVarianceComponentsFromIndexZero) {
    Arch_tables& t = AddTable(11, "Age", 1);
    Arch_column& v = AddVariant(t, "V1", 11, {87, 88, 89, 90, 91, 92, 93});
    SetErrors(v, 60, 0.1);
    CErrCorelGrid g;
    g.Layout(t, v, FixedMeasure);
    EXPECT_EQ(g.ShownRowList(), (std::vector<int>{87, 88, 89, 90, 91, 92, 93}));
    EXPECT_EQ(g.labels[87], (RowLabel{0, "R", "AD", ""}));
    ASSERT_EQ(g.matrix.size(), 7u);
    EXPECT_EQ(g.matrix[0].cells[0], " 0.001 ");
    EXPECT_EQ(g.matrix[1].cells[1], " 0.003 ");
    EXPECT_EQ(g.matrix[6].cells[6], " 0.028 ");
}

// TDT rows are labelled but get no matrix rows and no column widths. The same grid is laid out
// again further down, and the fresh two-row matrix shows that Layout replaces earlier results.
TEST_F(ErrCorelLayout, TdtLabelsWithoutCellsAndAbsentCorrelations) {
    Arch_tables& t = AddTable(3, "Age", 4);
    Arch_column& v = AddVariant(t, "V1", 3, {});
    v.m_flags60[0] = v.m_flags60[1] = 1;
    CErrCorelGrid g;
    g.Layout(t, v, FixedMeasure);
    EXPECT_EQ(g.ShownRowList(), (std::vector<int>{3, 4}));
    EXPECT_EQ(g.labels[3], (RowLabel{0, "Z", "U", ""}));
    EXPECT_TRUE(g.matrix.empty());
    EXPECT_TRUE(g.geo.widths.empty());

    // A variant without correlations: every cell empty.
    doc.m_tables.clear();
    Arch_tables& s = AddTable(0);
    Arch_column& w = AddVariant(s, "V1", 0, {0, 2});
    g.Layout(s, w, FixedMeasure);
    ASSERT_EQ(g.matrix.size(), 2u);
    for (const auto& row : g.matrix)
        for (const std::string& cell : row.cells) EXPECT_EQ(cell, "");
    // The suffix backslash plus ErrCorelation is 14 characters long.
    EXPECT_EQ(TableDescription(s, &w).substr(TableDescription(s, &w).size() - 14), "\\ErrCorelation");
}

// Rows 50 to 80 give 31 parameters. The (30, 0) cell is index 30 × 31 / 2 = 465, giving 0.466.
TEST_F(ErrCorelLayout, ThirtyOneParametersAndVariantIdentity) {
    Arch_tables& t = AddTable(9);
    Arch_column& first = AddVariant(t, "V1", 9, {50});
    Arch_column& v = AddVariant(t, "V2", 9, {});
    for (int r = 50; r <= 80; ++r) v.m_rows[static_cast<size_t>(r)].position = 0;
    SetErrors(v, 60, 0.1);
    CErrCorelGrid g;
    g.Layout(t, v, FixedMeasure);
    ASSERT_EQ(g.columnRows.size(), 31u);
    ASSERT_EQ(g.matrix.size(), 31u);
    EXPECT_EQ(g.matrix[30].cells[30], " 0.496 ");  // index 30 x 31 / 2 + 30 = 495
    EXPECT_EQ(g.matrix[30].cells[0], " 0.466 ");

    // The window keeps its variant: deleting an earlier one leaves it found, deleting it
    // leaves nothing to show.
    const Arch_column* kept = &v;
    // m_variants holds pointers, so deleting V1 leaves V2's address unchanged and moves it to
    // position 0.
    EXPECT_EQ(VariantPosition(t, kept), 1);
    EXPECT_FALSE(DeleteVariant(doc, t, &first));
    EXPECT_EQ(VariantPosition(t, kept), 0);
    AddVariant(t, "V3", 9, {50});
    EXPECT_FALSE(DeleteVariant(doc, t, kept));
    EXPECT_EQ(VariantPosition(t, kept), -1);
}

}  // namespace
