// A linkage variant keeps the recombination fraction it was held at in its table: the row is
// shown, numbered and marked fixed, whether the variant holds it as this version stores a
// held row (its maximise flag 0) or as files of earlier versions stored it (flag still 1),
// in the window's grid and in the exported workbook alike.
#include <gtest/gtest.h>

#include <string>

#include "grid_fixture.h"
#include "results/tableexport.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv;
using orv::gridtest::FixedMeasure;

class AHeldLinkageRowStaysHeld : public orv::gridtest::GridTest {
protected:
    // A two-marker variant: the recombination fraction (row 50, slot 0) and the first marker's
    // first allele frequency (row 53, slot 3) in the model.
    static Arch_column& Variant(Arch_tables& t, const std::string& name, int32_t thetaLink, int32_t thetaFlag,
                                double theta) {
        Arch_column& v = AddVariant(t, name, kCodeTwoMarkers, {50, 53});
        v.m_rows[50].link = thetaLink;
        v.m_rows[53].link = 0;
        v.m_flags60[0] = thetaFlag;
        v.m_flags60[3] = 1;
        v.m_values60[0] = theta;
        v.m_values60[3] = 0.625;
        return v;
    }
};

TEST_F(AHeldLinkageRowStaysHeld, ATableShowsTheHeldRecombinationFractionMarkedFixed) {
    Arch_tables& t = AddTable(kCodeTwoMarkers, "none");
    Variant(t, "Held", -1, 0, 0.5);       // held, as this version stores it
    Variant(t, "Earlier", -1, 1, 0.5);    // held, as an earlier version stored it
    Variant(t, "Free", 0, 1, 0.125);      // maximised
    CTableGrid g;
    ASSERT_TRUE(g.Layout(t, FixedMeasure));
    const int thetaRow = g.offset60 + 0, freqRow = g.offset60 + 3;
    EXPECT_EQ(g.ShownRowList(), (std::vector<int>{thetaRow, freqRow}));
    EXPECT_EQ(g.rowNumber[static_cast<size_t>(thetaRow)], 1);
    ASSERT_EQ(g.columns.size(), 3u);
    struct Expected {
        const char* text;
        const char* mark;
    };
    const Expected theta[3] = {{" 0.5 ", " (F) "}, {" 0.5 ", " (F) "}, {" 0.125 ", ""}};
    for (size_t c = 0; c < 3; ++c) {
        const GridCell* cell = CellAt(g.columns[c], thetaRow);
        ASSERT_NE(cell, nullptr) << c;
        EXPECT_EQ(cell->text, theta[c].text) << c;
        EXPECT_EQ(cell->mark, theta[c].mark) << c;
    }

    // The workbook writes the same marks before the values: the held fraction of either
    // record, the maximised one without a mark.
    {
        auto book = CWorkbook::New();
        ASSERT_TRUE(BuildTableSheet(*book, "Doc", "T1 title", t, g));
        const std::string path = orv_test::TmpPath("held_linkage.xlsx");
        ASSERT_TRUE(book->Save(path));
        orv_test::XlsxParts x(path);
        ASSERT_TRUE(x.ok);
        std::string sheet;
        for (const char* ref : {"B3", "C3", "D3"}) sheet += "[" + x.Text(1, ref) + "]";
        EXPECT_EQ(sheet, "[ (F)   0.5 ][ (F)   0.5 ][0.125]");
    }

    // Alone in its table, the held variant still shows its fraction (no other variant's
    // flag brings the row in).
    doc.m_tables.clear();
    Arch_tables& alone = AddTable(kCodeTwoMarkers, "none");
    Variant(alone, "Held", -1, 0, 0.5);
    CTableGrid one;
    ASSERT_TRUE(one.Layout(alone, FixedMeasure));
    EXPECT_EQ(one.ShownRowList(), (std::vector<int>{thetaRow, freqRow}));
    const GridCell* cell = CellAt(one.columns[0], thetaRow);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->mark, " (F) ");

    // A row out of the model is not shown, whatever its link.
    alone.m_variants[0]->m_rows[50].position = -1;
    CTableGrid none;
    ASSERT_TRUE(none.Layout(alone, FixedMeasure));
    EXPECT_EQ(none.ShownRowList(), (std::vector<int>{freqRow}));
}

}  // namespace
