// The statistics report of View/Statistics on the trio fixture: the layout of every piece,
// the numbers worked by hand (values whose texts are the same whether a number is cut or
// rounded to its digits), and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "report_fixture.h"
#include "stats/distributions.h"
#include "stats/kernel.h"
#include "traits/traitstatistics.h"

namespace {

using namespace orv;
using namespace orv::reporttest;

std::string P(int n, double r) { return FormatNumber(CorrelationPValue(n, r)); }

// The trait block of A (0, 2, 4 in each role): all 9, males 6 (fathers and sons), females 3;
// every familial correlation 1, no sib pair.
std::string BlockA() {
    return "Min=  0 \tMax=  4 \r\n\r\n"
           "\tNo.\tAverage\tVariance\r\n"
           "   All\t9\t 2 \t 3 \r\n"
           "  Male\t6\t 2 \t 3.2 \r\n"
           "Female\t3\t 2 \t 4 \r\n"
           "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n"
           "      Spouses\t 1 \t3\t" + P(3, 1) + "\r\n"
           "Parent-Qffspring\t 1 \t6\t" + P(6, 1) + "\r\n"
           "      Sib Pairs\t 0 \t0\t\r\n\r\n";
}

// B = 2A.
std::string BlockB() {
    return "Min=  0 \tMax=  8 \r\n\r\n"
           "\tNo.\tAverage\tVariance\r\n"
           "   All\t9\t 4 \t 12 \r\n"
           "  Male\t6\t 4 \t 12.8 \r\n"
           "Female\t3\t 4 \t 16 \r\n"
           "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n"
           "      Spouses\t 1 \t3\t" + P(3, 1) + "\r\n"
           "Parent-Qffspring\t 1 \t6\t" + P(6, 1) + "\r\n"
           "      Sib Pairs\t 0 \t0\t\r\n\r\n";
}

class StatisticsReport : public ::testing::Test {
protected:
    void SetUp() override { MakeTrios(doc); }
    void TearDown() override { ReleaseKernel(); }
    // One Compute; the piece, or "<refused>".
    std::string Compute(const std::string& filter, const std::string& t1, const std::string& t2,
                        const std::string& report = "") {
        StatisticsFormulas f{filter, t1, t2};
        std::string piece;
        if (!ComputeStatisticsPiece(doc, f, report, piece)) return "<refused>";
        formulas = f;
        return piece;
    }
    CVesku1Doc doc;
    StatisticsFormulas formulas;
    MessageBoxRecorder boxes;
};

TEST_F(StatisticsReport, OneValueOnAnEmptyReportHasNoSeparator) {
    EXPECT_EQ(Compute("", "A", ""), "Value\tA\r\n" + BlockA());
    // Every later piece starts with the forty hyphens.
    EXPECT_EQ(Compute("", "A", "", "earlier text"), std::string(40, '-') + "\r\n" + "Value\tA\r\n" + BlockA());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(StatisticsReport, OnlyTheSecondValueIsReportedAsValue) {
    // The texts are trimmed at both ends, and the trimmed text is what the report names.
    EXPECT_EQ(Compute("  ", "", "  A "), "Value\tA\r\n" + BlockA());
    EXPECT_EQ(formulas.trait2, "A");
    EXPECT_EQ(formulas.filter, "");
}

TEST_F(StatisticsReport, FilterAloneCountsTheRowsAboveZero) {
    EXPECT_EQ(Compute("[Sex]=1", "", ""), "Filter\t[Sex]=1\r\nCount\t6\r\n");
    // An integer column as filter: rows where it is present and above 0 (B is 0 in F1).
    EXPECT_EQ(Compute("B", "", ""), "Filter\tB\r\nCount\t6\r\n");
}

TEST_F(StatisticsReport, TwoValuesWithTheCrossBlock) {
    const std::string cross =
        "Cross Correlations\r\n"
        "\r\n          \tCorrel\tPairs\tPi-Value\r\n"
        "   All\t 1 \t9\t" + P(9, 1) + "\r\n"
        "  Male\t 1 \t6\t" + P(6, 1) + "\r\n"
        "Female\t 1 \t3\t" + P(3, 1) + "\r\n"
        // Both directions of every pair counted; each P-value at half the count.
        "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n"
        "      Spouses\t 1 \t6\t" + P(3, 1) + "\r\n"
        "Parent-Qffspring\t 1 \t12\t" + P(6, 1) + "\r\n"
        "      Sib Pairs\t 0 \t0\t\r\n\r\n";
    EXPECT_EQ(Compute("", "A", "B"), "Value1\tA\r\nValue2\tB\r\n" + BlockA() + BlockB() + cross);
}

TEST_F(StatisticsReport, AFilterNarrowsTheRowsOfTheBlocks) {
    // Males only: the fathers and sons, 0, 2, 4 twice; no female, no spouse pair.
    const std::string piece = Compute("[Sex]=1", "A", "");
    const std::string expected =
        "Filter\t[Sex]=1\r\nValue\tA\r\n"
        "Min=  0 \tMax=  4 \r\n\r\n"
        "\tNo.\tAverage\tVariance\r\n"
        "   All\t6\t 2 \t 3.2 \r\n"
        "  Male\t6\t 2 \t 3.2 \r\n"
        "Female\t0\t\t\r\n"
        "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n"
        "      Spouses\t 0 \t0\t\r\n"
        "Parent-Qffspring\t 1 \t3\t" + P(3, 1) + "\r\n"
        "      Sib Pairs\t 0 \t0\t\r\n\r\n";
    EXPECT_EQ(piece, expected);
}

TEST_F(StatisticsReport, AConstantValueGivesTheCountOfPairs) {
    for (const char* filter : {"", "[Sex]=1"}) {
        const std::string piece = Compute(filter, "A", "K");
        const std::string n = std::string(filter).empty() ? "9" : "6";
        EXPECT_EQ(piece.substr(piece.size() - 20), "\r\nCount of pairs\t" + n + "\r\n") << filter;
        EXPECT_EQ(piece.find("Cross Correlations"), std::string::npos) << filter;
    }
}

TEST_F(StatisticsReport, NoRowWithBothValuesGivesZeroPairs) {
    const std::string piece = Compute("", "if([Sex]=1, A, [MissVal])", "if([Sex]=1, [MissVal], A)");
    EXPECT_EQ(piece.substr(piece.size() - 18), "Count of pairs\t0\r\n");
}

TEST_F(StatisticsReport, SexCodesOtherThanOneCountAsFemale) {
    const std::string before = Compute("", "A", "");
    // The mother of F2 gets code 0, the mother of F3 code 7: still the "Female" row.
    doc.Work_Array->iProbStat[4] = 0;
    doc.Work_Array->iProbStat[7] = 7;
    EXPECT_EQ(Compute("", "A", ""), before);
}

TEST_F(StatisticsReport, RefusalsNameTheField) {
    struct Case {
        const char *filter, *t1, *t2;
        const char* last;  // the last box shown
    } cases[] = {
        {"A/2", "A", "", "Wrong type of Filter expression !"},
        {"A=", "", "", "Error in Filter expression !"},
        {"", "Nothing", "", "Error in Trait 1 expression !"},
        {"", "A", "B+", "Error in Trait 2 expression !"},
        {" ", "", "  ", "Empty expressions !"},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        EXPECT_EQ(Compute(c.filter, c.t1, c.t2), "<refused>") << c.last;
        ASSERT_FALSE(boxes.Boxes().empty()) << c.last;
        EXPECT_EQ(boxes.Boxes().back().text, c.last);
        EXPECT_EQ(boxes.Boxes().back().caption, kAppTitle);
    }
    // A comparison is an integer filter.
    boxes.Clear();
    EXPECT_NE(Compute("A>1", "", ""), "<refused>");
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
