// A results table and an error-correlation matrix as workbooks, read back by hand (unzip
// plus XML): cells worked out from the export's rules (labels with their runs, marks before
// values, the plus-minus part, LH), column letters past Z, the sheet's name, borders and
// gridlines.
#include <gtest/gtest.h>

#include <string>

#include "grid_fixture.h"
#include "results/tableexport.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv;
using orv::gridtest::FixedMeasure;
using orv::gridtest::GridTest;
using orv_test::XlsxParts;

constexpr const char* kPm = "\xC2\xB1";  // the plus-minus sign in the file (UTF-8)

// The run (<r>...</r>) of a rich string that holds the text.
std::string RunOf(const std::string& si, const std::string& text) {
    const size_t at = si.find(text);
    if (at == std::string::npos) return std::string();
    const size_t b = si.rfind("<r>", at);
    return si.substr(b, si.find("</r>", at) - b);
}

class ExportTable : public GridTest {
protected:
    XlsxParts Export(Arch_tables& t, const std::string& docTitle = "Doc") {
        CTableGrid g;
        g.Layout(t, FixedMeasure);
        auto book = CWorkbook::New();
        EXPECT_TRUE(BuildTableSheet(*book, docTitle, "T1 title", t, g));
        const std::string path = orv_test::TmpPath("table.xlsx");
        EXPECT_TRUE(book->Save(path));
        return XlsxParts(path);
    }
};

TEST_F(ExportTable, SegregationVariantWithLabelsMarksErrorsAndFormat) {
    Arch_tables& t = AddTable(0);
    // Parameter rows 0 and 12 are slots 0 (p) and 8 (sigma 1 squared).
    Arch_column& v = AddVariant(t, "V1", 0, {0, 12});
    v.m_values[0] = 0.25;
    v.m_values[8] = 1.5;
    SetErrors(v, 30, 0.05);
    v.m_stdErrors[8] = 0.0;     // no plus-minus part without a positive error
    v.m_estimate[8] = 0;        // fixed: an additive slot's mark
    XlsxParts x = Export(t, "A twenty char title!");
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{"A twenty char t"}));
    EXPECT_EQ(x.Text(1, "A1"), "T1 title");
    EXPECT_TRUE(x.Bold(1, "A1"));
    EXPECT_EQ(x.Text(1, "A2"), "Parameter");
    EXPECT_EQ(x.Text(1, "A3"), "    p");
    // Sigma with "1" as subscript and "2" as superscript.
    const std::string a4 = XlsxParts::Cell(x.Sheet(1), "A4");
    const std::string si = x.SharedString(std::atoi(XlsxParts::Value(a4).c_str()));
    EXPECT_EQ(XlsxParts::StringText(si), "    \xCF\x83" "21");  // as the window reads it: sigma squared 1
    EXPECT_EQ(RunOf(si, "<t>1</t>").find("<vertAlign val=\"subscript\"/>") != std::string::npos, true) << si;
    EXPECT_EQ(RunOf(si, "<t>2</t>").find("<vertAlign val=\"superscript\"/>") != std::string::npos, true) << si;
    EXPECT_EQ(RunOf(si, "\xCF\x83</t>").find("vertAlign"), std::string::npos) << si;
    EXPECT_EQ(x.Text(1, "A5"), "LH");
    EXPECT_EQ(x.Text(1, "B2"), "V1");
    EXPECT_EQ(x.Text(1, "B3"), std::string(" 0.25 ") + kPm + " 0.05 ");
    EXPECT_EQ(x.Text(1, "B4"), " (A)  1.5 ");
    // The log-likelihood's text reads as a number: a number cell, as the spreadsheet makes it.
    EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(1), "B5"), "t"), "");
    EXPECT_EQ(x.Text(1, "B5"), "-12.5");
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "C2"), "");
    // Thin borders on every cell from A2 to B5, bold, no gridlines; A1 has none.
    for (const char* ref : {"A2", "B2", "A3", "B3", "A4", "B4", "A5", "B5"}) {
        const std::string b = x.Border(1, ref);
        for (const char* side : {"<left style=\"thin\">", "<right style=\"thin\">", "<top style=\"thin\">",
                                 "<bottom style=\"thin\">"})
            EXPECT_NE(b.find(side), std::string::npos) << ref << " " << side;
        EXPECT_TRUE(x.Bold(1, ref)) << ref;
    }
    EXPECT_EQ(x.Border(1, "A1").find("thin"), std::string::npos);
    EXPECT_NE(x.Sheet(1).find("showGridLines=\"0\""), std::string::npos);
    EXPECT_NE(x.Sheet(1).find("<col "), std::string::npos);  // widths fitted
}

TEST_F(ExportTable, MarksBeforeValuesByTheLinkRule) {
    // Slots 0, 1, 8 are window rows numbered 1, 2, 3.
    struct Case {
        int32_t link, flag;
        std::string text;
    } cases[] = {
        {1, 1, " (=P 2)  1.5 "},  // linked to the row the window numbers 2
        {0, 0, " (A)  1.5 "},     // a link of 0 is no link here: the fixed mark
        {-2, 0, " (F)  1.5 "},
        {-1, 1, "1.5"},  // no mark: a number
    };
    for (const Case& c : cases) {
        doc.m_tables.clear();
        Arch_tables& t = AddTable(0);
        Arch_column& v = AddVariant(t, "V1", 0, {0, 2, 12});
        v.m_values[8] = 1.5;
        v.m_links[8] = c.link;
        v.m_estimate[8] = c.flag;
        XlsxParts x = Export(t);
        EXPECT_EQ(x.Text(1, "B5"), c.text) << c.link << " " << c.flag;
    }
}

TEST_F(ExportTable, ColumnsPastZMissingValuesAndAnEmptyTable) {
    Arch_tables& t = AddTable(0);
    for (int i = 1; i <= 52; ++i) {
        Arch_column& v = AddVariant(t, "V" + std::to_string(i), 0, {0});
        v.m_values[0] = i == 2 ? 99999999.0 : 0.5;
    }
    XlsxParts x = Export(t);
    EXPECT_EQ(x.Text(1, "AA2"), "V26");
    EXPECT_EQ(x.Text(1, "BA2"), "V52");
    EXPECT_EQ(x.Text(1, "BA3"), "0.5");
    EXPECT_EQ(x.Text(1, "C3"), "");  // a missing value: an empty cell
    EXPECT_NE(x.Border(1, "BA4").find("<right style=\"thin\">"), std::string::npos);

    // Without variants: the title, "Parameter" and "LH" in column A only.
    doc.m_tables.clear();
    Arch_tables& empty = AddTable(0);
    XlsxParts e = Export(empty);
    EXPECT_EQ(e.Text(1, "A2"), "Parameter");
    EXPECT_EQ(e.Text(1, "A3"), "LH");
    EXPECT_EQ(XlsxParts::Cell(e.Sheet(1), "B2"), "");
    EXPECT_NE(e.Border(1, "A3").find("<bottom style=\"thin\">"), std::string::npos);
}

TEST_F(ExportTable, TdtHasNoLogLikelihoodAndItsSamplingText) {
    Arch_tables& t = AddTable(3, "Age", 0);
    Arch_column& v = AddVariant(t, "V1", 3, {});
    v.m_flags60[0] = 1;
    v.m_values60[0] = 2.5;
    v.m_settings[2] = 1;
    v.m_pairs[0] = {1, 2};
    XlsxParts x = Export(t);
    EXPECT_EQ(x.Text(1, "A3"), "    A1");
    EXPECT_EQ(x.Text(1, "A5"), "    Samp");
    EXPECT_EQ(x.Text(1, "A6"), "    ZU");
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "A7"), "");  // no "LH"
    EXPECT_EQ(x.Text(1, "B3"), "1");  // allele lists of one code read as numbers
    EXPECT_EQ(x.Text(1, "B4"), "2");
    EXPECT_EQ(x.Text(1, "B5"), "Extreem");
    // A test's result, not a parameter: no fixed mark, a number.
    EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(1), "B6"), "t"), "");
    EXPECT_EQ(x.Text(1, "B6"), "2.5");
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "B7"), "");
}

class ExportErrCorel : public GridTest {
protected:
    XlsxParts Export(Arch_tables& t, const Arch_column& v, const std::string& docTitle = "Doc") {
        CErrCorelGrid g;
        g.Layout(t, v, FixedMeasure);
        auto book = CWorkbook::New();
        BuildErrCorelSheet(*book, docTitle, "T1 err", v, g);
        const std::string path = orv_test::TmpPath("errcorel.xlsx");
        EXPECT_TRUE(book->Save(path));
        return XlsxParts(path);
    }
};

TEST_F(ExportErrCorel, ThreeParametersReadThePackedTriangle) {
    Arch_tables& t = AddTable(0);
    Arch_column& v = AddVariant(t, "V1", 0, {0, 2, 3});  // slots 0, 1, 2
    SetErrors(v, 30, 0.1);                                // correlation k is (k + 1) / 1000
    XlsxParts x = Export(t, v);
    EXPECT_EQ(x.Text(1, "A1"), "T1 err");
    EXPECT_EQ(x.Text(1, "A2"), "Parameter");
    EXPECT_EQ(x.Text(1, "A3"), "    p1");
    EXPECT_EQ(x.Text(1, "B2"), "    p1");
    EXPECT_EQ(x.Text(1, "D2"), "    \xCE\xBC" "1");  // mu 1
    EXPECT_TRUE(x.Bold(1, "C2"));
    // The correlations are numbers.
    const std::pair<const char*, const char*> cells[] = {{"B3", "0.001"}, {"B4", "0.002"}, {"C4", "0.003"},
                                                         {"B5", "0.004"}, {"C5", "0.005"}, {"D5", "0.006"}};
    for (const auto& [ref, text] : cells) EXPECT_EQ(x.Text(1, ref), text) << ref;
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "C3")), "");  // above the diagonal: nothing written
    // The closing range is A2:D5.
    EXPECT_NE(x.Border(1, "D5").find("<right style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "D2").find("<top style=\"thin\">"), std::string::npos);
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "E5"), "");
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "A6"), "");
}

TEST_F(ExportErrCorel, BivariateCodesStartAt37AndHiddenRowsAdvanceTheIndex) {
    for (int32_t code : {11}) {
        doc.m_tables.clear();
        Arch_tables& t = AddTable(11, "Age", 1);
        Arch_column& v = AddVariant(t, "V1", code, {87, 88});
        SetErrors(v, 60, 0.1);
        XlsxParts x = Export(t, v);
        EXPECT_EQ(x.Text(1, "B3"), "0.001") << code;
        EXPECT_EQ(x.Text(1, "B4"), "0.002") << code;
        EXPECT_EQ(x.Text(1, "C4"), "0.003") << code;
    }
    // Slot 1 hidden between slots 0 and 2: slot 2's row starts at packed index 3.
    doc.m_tables.clear();
    Arch_tables& t = AddTable(0);
    Arch_column& v = AddVariant(t, "V1", 0, {0, 3});
    SetErrors(v, 30, 0.1);
    XlsxParts x = Export(t, v);
    EXPECT_EQ(x.Text(1, "B3"), "0.001");
    EXPECT_EQ(x.Text(1, "B4"), "0.004");
    EXPECT_EQ(x.Text(1, "C4"), "0.006");
    // Absent correlations: empty cells.
    Arch_column& w = AddVariant(t, "V2", 0, {0, 3});
    XlsxParts y = Export(t, w);
    EXPECT_EQ(y.Text(1, "B3"), "");
    EXPECT_EQ(y.Text(1, "C4"), "");
}

}  // namespace
