// The checks of OK for imports into a sample that has individuals, marker positions and
// P-value lists, and the report of a P-value list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_kit.h"

namespace orv {
namespace {

using importtest::MakeKeyedFamilies;
using importtest::WriteFixture;

// Builds a session with the given key mode, reads the text from the fixture file "checks.txt",
// then prepares the assignment and sets the first row to 2. The file's names line is therefore not
// data, and messages count file lines from one: the second data row is "string 3".
std::unique_ptr<CImportSession> Begin(CVesku1Doc& doc, const std::string& text, int32_t keyMode) {
    auto s = std::make_unique<CImportSession>();
    s->keyMode = keyMode;
    EXPECT_TRUE(BeginImport(doc, *s, WriteFixture("checks.txt", text)));
    CImportAssignment::Init(doc, *s);
    CImportAssignment::SetFirstRow(*s, 2);
    return s;
}

// Stands in for the P-value context. It names formulas F1, F2 and so on by index, reports 4
// iterations, and records each row passed to ComputeJointP and each dialog text instead of showing
// anything.
struct FakeDistribution : CPValueImportContext {
    std::string FormulaText(int32_t index) const override { return "F" + std::to_string(index + 1); }
    int32_t Iterations() const override { return 4; }
    // Returns 2 and sets result[2] to 1 for every row. With Iterations() of 4, the report shows
    // these as P_Sym. 0.5 and P_Asym. 0.25 on each row.
    int32_t ComputeJointP(int32_t n, const double* values, int32_t result[3]) override {
        seen.emplace_back(values, values + n);
        result[2] = 1;
        return 2;
    }
    void ShowPValueDialog(const std::string& text) override { shown.push_back(text); }
    std::vector<std::vector<double>> seen;
    std::vector<std::string> shown;
};

// Records the three integer arguments of each ImportMarkerMap call, in order, instead of importing
// a marker map.
struct FakeMarkerSet : CMarkerMapImporter {
    void ImportMarkerMap(const CImportSession&, int32_t c, int32_t m, int32_t d) override { calls.push_back({c, m, d}); }
    std::vector<std::vector<int32_t>> calls;
};

// Each case changes only the second data row, so a refusal names "string 3" and the test of the
// offending column. "1" passes because the upper bound is inclusive. "0", the non-numeric "abc"
// and 1e-11 fall below 1E-10, and 1.5 lies above one.
TEST(ImportChecks, PValuesMustLieAboveTenToTheMinusTenAndAtMostOne) {
    struct Case {
        const char* first;
        const char* second;
        std::string message;
    } cases[] = {
        {"1", "0.5", ""},
        {"0", "0.5", "P less than E-10 for <Test_1> in string 3"},
        {"abc", "0.5", "P less than E-10 for <Test_1> in string 3"},
        {"0.5", "1.5", "P greater than 1 for <Test_2> in string 3"},
        {"0.5", "1e-11", "P less than E-10 for <Test_2> in string 3"},
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        auto s = Begin(doc, "T1\tT2\n0.25\t0.125\n" + std::string(c.first) + "\t" + c.second + "\n", -2);
        FakeDistribution fake;
        s->pValueContext = &fake;
        MessageBoxRecorder boxes;
        // Run returns 0 when the import goes through and 1 when a check refuses it.
        EXPECT_EQ(CImportAssignment::Run(doc, *s), c.message.empty() ? 0 : 1) << c.message;
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Texts().empty());
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
            // A refused import never reaches the P-value report dialog.
            EXPECT_TRUE(fake.shown.empty());
        }
        // A refused Run leaves doc.m_pImport set, so each case clears it before the document is
        // destroyed. A successful Run clears it itself, as the report test checks.
        doc.m_pImport = nullptr;
    }
}

TEST(ImportChecks, PValueReportAgainstTheJointDistribution) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    auto s = Begin(doc, "T1\tT2\tNote\n0.5\t1\tx\n0.25\t0.125\ty\n", -2);
    // The titles T1, T2 and Note take roles 0, 1 and 2 from Begin, with no assignment by the test.
    EXPECT_EQ(s->roles, (std::vector<int32_t>{0, 1, 2}));  // the third column starts as NotUsed
    FakeDistribution fake;
    // Gives the report text earlier content, to show that the new report is appended after a
    // separator rather than replacing it.
    fake.reportText = "old";
    s->pValueContext = &fake;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    // Each data row reaches ComputeJointP once, in file order, holding only the values of the two
    // test columns; the Note column is not passed.
    EXPECT_EQ(fake.seen, (std::vector<std::vector<double>>{{0.5, 1.0}, {0.25, 0.125}}));
    const std::string separator = "\r\n-------------------------------------\r\n";
    ASSERT_EQ(fake.shown.size(), 1u);
    // Joint P: 2 / 4 symmetric, 1 / 4 asymmetric.
    EXPECT_EQ(fake.shown[0], "old" + separator +
                                 "Joint distribution of 2 tests\r\nF1\tF2\t\r\nTest_1\tTest_2\tP_Sym.\tP_Asym.\r\n"
                                 "0.5\t1\t 0.5 \t 0.25 \r\n"
                                 "0.25\t0.125\t 0.5 \t 0.25 \r\n");
    // After the dialog, reportText keeps the old text and the separator, but not the table that
    // was shown.
    EXPECT_EQ(fake.reportText, "old" + separator);
    EXPECT_EQ(doc.m_pImport, nullptr);
    // A P-value import leaves the key mode as it was, unlike the marker import below, which sets
    // it to 0.
    EXPECT_EQ(s->keyMode, -2);
}

// Each case overrides roles and skip flags for the three columns and expects Run to refuse with
// exactly one message. traitList still holds one trait afterwards.
TEST(ImportChecks, AssignmentMessagesOfTheseImports) {
    struct Case {
        int32_t keyMode;
        std::vector<int32_t> roles;
        std::vector<int32_t> skip;
        std::string message;
    } cases[] = {
        {-2, {0, 2, 2}, {0, 0, 0}, "For <Test_2> column is not determined !"},
        {-2, {0, 0, 1}, {0, 0, 0}, "For <Test_1> more than one column is determined !"},
        {-2, {0, 1, 2}, {0, 1, 0}, "For <Test_2> column is not determined !"},
        {-10, {0, 1, 2}, {0, 0, 0}, "No more than 9 tests can be imported !"},
        {-1, {7, 8, 6}, {0, 0, 0}, "Column for <Distance> is not assigned !"},
        {-1, {7, 7, 9}, {0, 0, 0}, "More then one column are assigned for <Chromosome> !"},
        {13, {7, 8, 6}, {0, 0, 0}, "Trait array is not empty, but column is assigned for <Marker_ID> !"},
        {13, {6, 6, 6}, {0, 0, 0}, "Column for <Key> is not assigned !"},
        {13, {7, 8, 6}, {0, 0, 1}, "Column for <Genotype> is not assigned !"},
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        auto s = Begin(doc, "a\tb\tc\n1\t2\t3\n", c.keyMode);
        s->roles = c.roles;
        s->skip = c.skip;
        // Every column is given type 1, so the refusals come from the roles and skip flags alone.
        s->types = {1, 1, 1};
        MessageBoxRecorder boxes;
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1) << c.message;
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(doc.traitList.size(), 1u);
        doc.m_pImport = nullptr;
    }
}

TEST(ImportChecks, MarkerPositionsNeedAPositiveDistance) {
    for (const char* distance : {"0", "x", "2.5"}) {
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        auto s = Begin(doc, std::string("Chr\tId\tDist\n1\tD1\t1.5\n1\tD2\t") + distance + "\n", -1);
        // Begin assigns roles 0, 6 and 6 under key mode -1. The test sets 7, 8 and 9, which by the
        // messages above include 7 for Chromosome and 9 for Distance.
        EXPECT_EQ(s->roles, (std::vector<int32_t>{0, 6, 6}));
        s->roles = {7, 8, 9};
        FakeMarkerSet markers;
        s->markerMap = &markers;
        MessageBoxRecorder boxes;
        // Only 2.5 is accepted. "0" is not a positive distance and "x" is not a number, and both
        // are reported for the second data row, "string 3".
        const bool valid = std::string(distance) == "2.5";
        EXPECT_EQ(CImportAssignment::Run(doc, *s), valid ? 0 : 1);
        if (valid) {
            EXPECT_TRUE(boxes.Texts().empty());
            // A valid run calls ImportMarkerMap once with the column indexes 0, 1 and 2, resets
            // the key mode to 0 and clears m_pImport.
            EXPECT_EQ(markers.calls, (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
            EXPECT_EQ(s->keyMode, 0);
            EXPECT_EQ(doc.m_pImport, nullptr);
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Not valid distance value in string 3"});
            EXPECT_TRUE(markers.calls.empty());
            doc.m_pImport = nullptr;
        }
    }
}

}  // namespace
}  // namespace orv
