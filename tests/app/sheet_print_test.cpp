// Printing the spreadsheet (table mode and pedigree-list mode) on scripted A4 pages at
// 600 dots per inch: 4960 x 7016 pixels, 210 x 297 mm. A row is 5 mm = 5 x 7016 / 297 =
// 118 pixels, a picture cell (int)(1.5 x (5 x 4960 / 210)) = 177, the usable width
// 4960 - 2 x 177 = 4606 and a page 297 / 5 - 2 = 57 rows.
#include <gtest/gtest.h>

#include "pictures_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;
using namespace orv_apptest;
using Strings = std::vector<std::string>;

class AppSheetPrint : public PictureTest {
protected:
    const ScriptedPrintJob& Preview(CVesku1View* view) {
        view->OnCmdMsg(res::ID_SAMPLE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
        return printer.Jobs().back();
    }
    ScriptedPrintService printer;
};

TEST_F(AppSheetPrint, PagesDownFitFillSplitAndMove) {
    struct Case {
        const char* what;
        int trios;
        std::vector<int> family;  // children of a family after the trios (none: no family)
        std::vector<int32_t> firstPedigree, firstRow;
    };
    // A family of eight members with six children needs h = 3 + 3 / 2 = 4 rows for its
    // picture (largest generation 1, t = 3).
    const std::vector<int> six(6, 1);
    const Case cases[] = {
        {"ten trios fit", 10, {}, {0}, {0}},
        {"nineteen trios fill the page exactly", 19, {}, {0}, {0}},
        {"the twentieth trio begins page 2", 20, {}, {0, 19}, {0, 0}},
        {"6 rows left for 8: split after its sixth row", 17, six, {0, 17}, {0, 6}},
        {"3 rows left, picture needs 4: moved whole", 18, six, {0, 18}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVesku1View* view = OpenBuilt([&](CVesku1Doc& d) {
            Trios(d, c.trios, 0);
            if (!c.family.empty()) AddNuclear(d, "N", c.family);
        });
        ASSERT_NE(view, nullptr);
        const ScriptedPrintJob& job = Preview(view);
        EXPECT_EQ(view->m_nPrintRowHeight, 118);
        EXPECT_EQ(view->m_nPrintCellWidth, 177);
        EXPECT_EQ(view->m_nPageFirstPedigree, c.firstPedigree);
        EXPECT_EQ(view->m_nPageFirstRow, c.firstRow);
        ASSERT_EQ(job.pages.size(), c.firstPedigree.size());
        EXPECT_EQ(TextsOf(job.pages[0]).front(), "1 ");
        if (!c.family.empty()) {
            // The family's picture (its nodes) only on the page that holds its first row.
            const Strings last = OpsNamed(job.pages.back(), {"Ellipse"});
            const bool split = c.firstRow.back() > 0;
            EXPECT_EQ(last.empty(), split);
            EXPECT_EQ(Count(TextsOf(job.pages.back()), " N"), 1);
        }
    }
}

TEST_F(AppSheetPrint, TrioPageLayout) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { Trios(d, 2, 0); });
    ASSERT_NE(view, nullptr);
    const ScriptedPrintJob& job = Preview(view);
    ASSERT_EQ(job.pages.size(), 1u);
    // Bold text 118 high is 59 per character: " No. " is 295 wide (wider than " 6"),
    // " Pedigree" 531 (wider than 3 cells of 177), " Ind " 295. Columns start at 3 x 118 = 354.
    const Strings texts = OpsNamed(job.pages[0], {"TextOut"});
    for (const std::string t : {"TextOut(354,0,\"1 \")", "TextOut(354,118,\" No.\")", "TextOut(649,118,\" Pedigree\")",
                                "TextOut(1180,118,\" Ind\")",
                                // trio 1 in rows at 236, 354, 472: its code on the third row
                                "TextOut(354,236,\" 1\")", "TextOut(354,472,\" 3\")", "TextOut(1180,354,\" 2\")",
                                "TextOut(649,472,\" T1\")", "TextOut(649,826,\" T2\")"})
        EXPECT_EQ(Count(texts, t), 1) << t;
    // Trio 1's picture from its first row (cell 177, G = 177, symbol 61): father at
    // (649 + 88, 236 + 88).
    EXPECT_EQ(Count(OpsNamed(job.pages[0], {"Rectangle"}), "Rectangle(676,263,798,385)"), 1);
    // Grid: under the titles, under each trio; verticals to the last trio's bottom (944).
    const Strings lines = OpsNamed(job.pages[0], {"MoveTo", "LineTo"});
    for (const std::string l : {"MoveTo(354,118)", "LineTo(1475,118)", "MoveTo(354,236)", "MoveTo(354,590)",
                                "MoveTo(354,944)", "LineTo(354,944)", "MoveTo(1475,118)", "LineTo(1475,944)"})
        EXPECT_GE(Count(lines, l), 1) << l;
}

TEST_F(AppSheetPrint, ColumnTitlesDoNotRunTogether) {
    // Every title starts with a blank; each must end before the next one begins, whatever
    // the width of the numbers under it: one digit (6 members), two, and four (1002).
    for (int trios : {2, 20, 334}) {
        SCOPED_TRACE(trios);
        CVesku1View* view = OpenBuilt([&](CVesku1Doc& d) {
            Trios(d, trios, 0);
            orv::smptest::AddTrait<int32_t>(d, 1, TraitChar::kInteger, "H", std::vector<int32_t>(3 * trios, 5),
                                            kMissingInt);
        });
        ASSERT_NE(view, nullptr);
        const ScriptedPrintJob& job = Preview(view);
        ASSERT_FALSE(job.pages.empty());
        std::vector<std::pair<int, std::string>> titles;  // x and text of the titles' row
        for (const orv::DcOp& op : job.pages[0])
            if (op.name == "TextOut" && op.args.size() >= 2 && op.args[1] == 118) titles.emplace_back(op.args[0], op.text);
        ASSERT_EQ(titles.size(), 4u);
        EXPECT_EQ(titles[0].second, " No.");
        EXPECT_EQ(titles[1].second, " Pedigree");
        EXPECT_EQ(titles[2].second, " Ind");
        EXPECT_EQ(titles[3].second, " H");
        for (size_t i = 0; i + 1 < titles.size(); ++i)
            EXPECT_GE(titles[i + 1].first, titles[i].first + 59 * static_cast<int>(titles[i].second.size()))
                << titles[i].second << " runs into" << titles[i + 1].second;
    }
}

TEST_F(AppSheetPrint, PageNumbersAcross) {
    // Three traits with 25-letter names: 27 characters of 59 = 1593 each; the first page
    // takes the three fixed columns (295 + 531 + 295) and two traits, the next one the third.
    for (int trios : {10, 20}) {
        SCOPED_TRACE(trios);
        CVesku1View* view = OpenBuilt([&](CVesku1Doc& d) {
            Trios(d, trios, 0);
            for (int k = 1; k <= 3; ++k)
                orv::smptest::AddTrait<int32_t>(d, k, TraitChar::kInteger, "Trait with a long name " + std::to_string(k) + "0",
                                                {5, 6, 7}, kMissingInt);
        });
        ASSERT_NE(view, nullptr);
        const ScriptedPrintJob& job = Preview(view);
        EXPECT_EQ(view->m_nPageFirstColumn, (std::vector<int32_t>{0, 5}));
        Strings numbers;
        for (const auto& page : job.pages) numbers.push_back(TextsOf(page).front());
        if (trios == 10)
            EXPECT_EQ(numbers, (Strings{"1 - 1", "1 - 2"}));
        else
            EXPECT_EQ(numbers, (Strings{"1 - 1", "1 - 2", "2 - 1", "2 - 2"}));
        // The second page across holds the third trait's title and values only.
        const Strings second = TextsOf(job.pages[1]);
        EXPECT_EQ(Count(second, " Trait with a long name 30"), 1);
        EXPECT_EQ(Count(second, " No."), 0);
        EXPECT_EQ(Count(second, " 5"), 1);
    }
}

TEST_F(AppSheetPrint, OverAThousandPagesDown) {
    // A page 20 mm high holds 2 rows: every trio starts a page of its own.
    printer.SetPage({4960, 472, 210, 20});
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { Trios(d, 1100, 0); });
    ASSERT_NE(view, nullptr);
    const ScriptedPrintJob& job = Preview(view);
    EXPECT_EQ(job.maxPage, 1100u);
    EXPECT_EQ(view->m_nPageFirstPedigree.size(), 1100u);
    EXPECT_EQ(view->m_nPageFirstPedigree[1099], 1099);
    EXPECT_EQ(Count(TextsOf(job.pages[1099]), " T1100"), 1);
}

TEST_F(AppSheetPrint, NoPedigreeNothingPrinted) {
    CVesku1View* view = OpenSample([](CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    const ScriptedPrintJob& job = Preview(view);
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(job.pages[0].empty());
}

TEST_F(AppSheetPrint, ListModeSideBySideStackedAndTwoFamiliesOfOnePedigree) {
    // Trait sample rows (1-based): pedigree A's 3 x 5 is rows 5 and 7, 6 x 4 rows 8 and 6;
    // trio B's parents rows 11 and 12.
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    ListedFamilies list({{11, 12}, {5, 7}, {8, 6}});
    view->m_pLabelTrait = view->GetDocument()->traitList[0].get();  // Age
    view->m_nPrintMode = 1;
    view->OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    const auto& page = printer.Jobs()[0].pages[0];
    const Strings texts = TextsOf(page);
    EXPECT_EQ(texts[0], "1 ");
    EXPECT_EQ(texts[1], "Sample Fixture   Trait Age");
    EXPECT_EQ(Count(texts, "Ped. B"), 1);
    EXPECT_EQ(Count(texts, "Ped. A"), 2);
    EXPECT_EQ(view->m_nPrintMode, 1);
    EXPECT_EQ(view->m_pLabelTrait, view->GetDocument()->traitList[0].get());
    // Trio B side by side (3.4 x 4 x 177 = 2407 fits 4606): codes at (354, 354); values at
    // x = 354 + 4 x 177 with cells (int)(2.4 x 177) = 424, so d = 123.
    const Strings shapes = OpsNamed(page, {"Rectangle"});
    EXPECT_EQ(Count(shapes, "Rectangle(381,381,503,503)"), 1);
    EXPECT_EQ(Count(shapes, "Rectangle(1090,381,1458,503)"), 1);
    // Each listed family's node is black once: two for pedigree A, one for B.
    EXPECT_EQ(Count(OpsNamed(page, {"SelectBrush"}), "SelectBrush(0,0,0)"), 3);
    EXPECT_EQ(Count(texts, "45"), 1);  // b1's age in the second picture of B

    // A family of seven children spans columns 0..6, 8 cells with the margin: 3.4 x 8 x 177
    // > 4606, stacked; its block is two pictures of t + t / 2 = 4 + 2 = 6 rows.
    CVesku1View* wide = OpenBuilt([](CVesku1Doc& d) {
        AddNuclear(d, "W", std::vector<int>(7, 1));
        orv::smptest::AddTrait<int32_t>(d, 1, TraitChar::kInteger, "Age", {40, 38, 9, 8, 7, 6, 5, 4, 3}, kMissingInt);
    });
    ASSERT_NE(wide, nullptr);
    ListedFamilies wideList({{1, 2}});
    wide->m_pLabelTrait = wide->GetDocument()->traitList[0].get();
    wide->m_nPrintMode = 1;
    wide->OnFilePrintPreview();
    const auto& stacked = printer.Jobs().back().pages[0];
    // Second picture at (354, 236 + 6 x 118 + 118 = 1062): father (566 +- 184, 1150 +- 61).
    EXPECT_EQ(Count(OpsNamed(stacked, {"Rectangle"}), "Rectangle(382,1089,750,1211)"), 1);
}

TEST_F(AppSheetPrint, ListModeWithoutListPrintsNothing) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    ReleaseErrorLists();
    view->m_nPrintMode = 1;
    view->OnFilePrintPreview();
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_TRUE(printer.Jobs()[0].pages[0].empty());
}

class AppSheetPrintShell : public AppTest {};

TEST_F(AppSheetPrintShell, PrintSwitchPrintsEveryPageWithoutDialogAndEnds) {
    ScriptedPrintService printer;
    const std::string sample = orv_test::ExampleCopy("example.smp");
    EXPECT_FALSE(Start({"/p", sample}));  // the program ends after printing
    EXPECT_EQ(printer.DialogsShown(), 0);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    const auto& job = printer.Jobs()[0];
    EXPECT_TRUE(job.direct);
    EXPECT_GE(job.maxPage, 1u);
    EXPECT_EQ(job.pages.size(), job.maxPage);
    EXPECT_EQ(TextsOf(job.pages[0]).front().substr(0, 1), "1");
}

}  // namespace
