// The partial-correlation matrix as a sheet, read back by hand (unzip plus XML): texts,
// bold, the diagonal's and the relations' fills on both triangles, the legend and the range.
#include <gtest/gtest.h>

#include <string>

#include "archive/partialcorrel.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace orv {
namespace {

using orv_test::XlsxParts;

TEST(ExportPartialCorrel, ThreePositionsColouredByRelation) {
    PartialCorrelation m;
    m.n = 3;
    m.summary = [](int32_t i, int32_t j) { return i * 10 + j + 0.5; };
    // Positions 1 and 0 are spouses, 2 and 0 parent and offspring, 2 and 1 nothing coded.
    m.relation = [](int32_t a, int32_t b) { return a == 1 && b == 0 ? 1 : a == 2 && b == 0 ? 2 : 7; };
    auto book = CWorkbook::New();
    BuildPartialCorrelationSheet(*book, "ABCDEFGHIJKLMNOPQR", m);
    const std::string path = orv_test::TmpPath("partial.xlsx");
    ASSERT_TRUE(book->Save(path));
    XlsxParts x(path);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{"ABCDEFGHIJKLMN"}));
    EXPECT_EQ(x.Text(1, "B1"), "Partial Correlations");
    EXPECT_TRUE(x.Bold(1, "B1"));
    // "No." stands in A3 until the first position's number takes the cell.
    EXPECT_EQ(x.Text(1, "A3"), "1");
    EXPECT_EQ(x.Text(1, "A5"), "3");
    EXPECT_EQ(x.Text(1, "B2"), "1");
    EXPECT_EQ(x.Text(1, "D2"), "3");
    // Both triangles: the mean above, the variance below, each written "  %f" and so, as
    // the spreadsheet's entry takes it, a number.
    for (const char* ref : {"C3", "B4", "D3", "C5", "A3", "B2"})
        EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(1), ref), "t"), "") << ref;
    EXPECT_EQ(x.Text(1, "C3"), "1.5");
    EXPECT_EQ(x.Text(1, "B4"), "10.5");
    EXPECT_EQ(x.Text(1, "D3"), "2.5");
    EXPECT_EQ(x.Text(1, "C5"), "21.5");
    EXPECT_TRUE(x.Bold(1, "C5"));
    // The diagonal: no text, regular, solid colour 56.
    for (const char* ref : {"B3", "C4", "D5"}) {
        EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), ref)), "") << ref;
        EXPECT_FALSE(x.Bold(1, ref)) << ref;
        EXPECT_NE(x.Fill(1, ref).find("<fgColor rgb=\"FF333333\"/>"), std::string::npos) << ref;
    }
    // Spouses (light downward stripes over 38), parent and offspring (solid 35), on both sides.
    for (const char* ref : {"C3", "B4"}) {
        EXPECT_NE(x.Fill(1, ref).find("patternType=\"lightDown\""), std::string::npos) << ref;
        EXPECT_NE(x.Fill(1, ref).find("<bgColor rgb=\"FFFF99CC\"/>"), std::string::npos) << ref;
    }
    for (const char* ref : {"D3", "B5"})
        EXPECT_NE(x.Fill(1, ref).find("<fgColor rgb=\"FFCCFFCC\"/>"), std::string::npos) << ref;
    // A pair without a coded relation keeps the default interior.
    for (const char* ref : {"D4", "C5"}) EXPECT_NE(x.Fill(1, ref).find("patternType=\"none\""), std::string::npos) << ref;
    // The legend in row 7: rho, beta, epsilon, coloured like codes 1, 2 and 3.
    EXPECT_EQ(x.Text(1, "B7"), "\xCF\x81");
    EXPECT_EQ(x.Text(1, "C7"), "\xCE\xB2");
    EXPECT_EQ(x.Text(1, "D7"), "\xCE\xB5");
    EXPECT_TRUE(x.Bold(1, "D7"));
    EXPECT_NE(x.Fill(1, "B7").find("lightDown"), std::string::npos);
    EXPECT_NE(x.Fill(1, "C7").find("FFCCFFCC"), std::string::npos);
    EXPECT_NE(x.Fill(1, "D7").find("patternType=\"lightGray\""), std::string::npos);
    EXPECT_NE(x.Fill(1, "D7").find("<bgColor rgb=\"FF99CCFF\"/>"), std::string::npos);
    // The range A2:D5: bordered, nothing outside it.
    EXPECT_NE(x.Border(1, "D5").find("<right style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "D5").find("<bottom style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "A2").find("<top style=\"thin\">"), std::string::npos);
    EXPECT_EQ(x.Border(1, "B7").find("thin"), std::string::npos);
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "E5"), "");
}

TEST(ExportPartialCorrel, NoPositionsWriteNothing) {
    auto book = CWorkbook::New();
    BuildPartialCorrelationSheet(*book, "Doc", PartialCorrelation{});
    EXPECT_TRUE(book->ActiveSheet()->Cells().empty());
    EXPECT_EQ(book->ActiveSheet()->Name(), "Sheet1");
}

}  // namespace
}  // namespace orv
