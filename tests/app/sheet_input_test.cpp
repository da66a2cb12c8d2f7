// The spreadsheet's header, scrolling by whole columns and rows, the double click's
// pedigree mark and the scroll to a pedigree.
#include <QAbstractSlider>
#include <QApplication>
#include <QWheelEvent>
#include <algorithm>

#include "framework/ui/dcqt.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CVesku1View;
using orv::HeaderNotify;

class AppSheetInput : public SheetTest {};

HeaderNotify Note(int code, int item, int width = 0, unsigned flags = 0) {
    HeaderNotify n;
    n.code = code;
    n.item = item;
    n.width = width;
    n.flags = flags;
    return n;
}

TEST_F(AppSheetInput, DraggedWidthsSnapToWholeCharactersAndHiddenColumnsBackToZero) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    view->m_nCharWidth = 7;
    struct Case {
        int dragged, kept;
    };
    // 74 = 10 x 7 + 4 (more than half a character: up); 73 = 10 x 7 + 3 (exactly the
    // integer half: down); 77 stays.
    for (const Case& c : {Case{74, 77}, Case{73, 70}, Case{77, 77}, Case{3, 0}, Case{4, 7}}) {
        view->OnNotify(Note(orv::HDN_ENDTRACK, 8, c.dragged));
        EXPECT_EQ(view->m_nColWidth[8], c.kept) << c.dragged;
        EXPECT_EQ(view->HeaderItemWidth(8), c.kept) << c.dragged;
    }
    // Scrolled off (column 2 before the first visible column 3), and Father while the
    // internal columns are hidden: back to zero, the stored widths untouched.
    view->m_nFirstColumn = 3;
    view->OnNotify(Note(orv::HDN_ENDTRACK, 2, 91));
    EXPECT_EQ(view->HeaderItemWidth(2), 0);
    EXPECT_EQ(view->m_nColWidth[2], 50);
    view->m_nFirstColumn = 1;
    view->m_bShowInternal = 0;
    view->OnUpdate(nullptr, 0, nullptr);
    view->OnNotify(Note(orv::HDN_ENDTRACK, 3, 91));
    EXPECT_EQ(view->HeaderItemWidth(3), 0);
    EXPECT_EQ(view->m_nColWidth[3], 50);
}

TEST_F(AppSheetInput, ScrollLimits) {
    // Header 20, client bottom 500, rows of 18, 100 rows: (20 - 500 + 20) / 18 = -25
    // (truncated towards zero), + 100 = 75.
    EXPECT_EQ(CVesku1View::LargestPosition(20, 500, 18, 100), 75);
    EXPECT_EQ(CVesku1View::LargestPosition(20, 38, 18, 10), 10);  // 2 / 18 = 0
    // Column 0 of 30 and columns of 100 in a client 400 wide: columns 10 to 12 fit beside
    // column 0 (330), 9 to 12 do not (430).
    std::vector<int32_t> widths(20, 100);
    widths[0] = 30;
    EXPECT_EQ(CVesku1View::LastFirstColumnOf(widths, 12, 400), 10);
    EXPECT_EQ(CVesku1View::LastFirstColumnOf(widths, 12, 430), 9);
    EXPECT_EQ(CVesku1View::LastFirstColumnOf(widths, 3, 2000), 2);  // all fit: range - 1

    // The view stops scrolling right at its last first column.
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    const int last = view->LastFirstColumn();
    ASSERT_GE(last, 1);
    for (int i = 0; i < 30; ++i) view->OnHScroll(orv::SB_LINERIGHT, 0);
    EXPECT_EQ(view->m_nFirstColumn, last);
    EXPECT_EQ(view->horizontalScrollBar()->value(), last);
    for (int i = 0; i < 30; ++i) view->OnHScroll(orv::SB_LINELEFT, 0);
    EXPECT_EQ(view->m_nFirstColumn, 1);
}

TEST_F(AppSheetInput, OnlyLineAndThumbPositionCodesScroll) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    // A short window, so that the 13 rows need scrolling.
    view->GetParentFrame()->resize(900, 160);
    Pump();
    const int rh = view->m_nRowHeight;
    const int largest = view->LargestVPosition(13);
    ASSERT_GE(largest, 4);
    QScrollBar* vbar = view->verticalScrollBar();
    QScrollBar* hbar = view->horizontalScrollBar();
    // Page codes and thumb tracking leave rows, columns and bars where they are.
    for (unsigned code : {orv::SB_PAGEDOWN, orv::SB_THUMBTRACK, orv::SB_BOTTOM}) {
        view->OnVScroll(code, 3);
        view->OnHScroll(code, 3);
    }
    vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    hbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(vbar->value(), 0);
    EXPECT_EQ(view->m_nRowsTop, 20);
    EXPECT_EQ(view->m_nFirstColumn, 1);
    EXPECT_EQ(hbar->value(), 0);
    // A line from the bar's arrow moves the rows and the bar by one.
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(vbar->value(), 1);
    EXPECT_EQ(view->m_nRowsTop, 20 - rh);
    // The thumb where it was let go, at most the largest position.
    view->OnVScroll(orv::SB_THUMBPOSITION, 3);
    EXPECT_EQ(vbar->value(), 3);
    EXPECT_EQ(view->m_nRowsTop, 20 - 3 * rh);
    view->OnVScroll(orv::SB_THUMBPOSITION, 500);
    EXPECT_EQ(vbar->value(), largest);
    view->OnVScroll(orv::SB_LINEDOWN, 0);
    EXPECT_EQ(vbar->value(), largest);
    view->OnHScroll(orv::SB_THUMBPOSITION, 2);
    EXPECT_EQ(view->m_nFirstColumn, 2);
    EXPECT_EQ(view->HeaderItemWidth(1), 0);
    view->OnHScroll(orv::SB_THUMBPOSITION, 0);  // 0 counts as 1
    EXPECT_EQ(view->m_nFirstColumn, 1);
    // A wheel step is one line.
    view->OnVScroll(orv::SB_THUMBPOSITION, 0);
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(vbar->value(), 1);
    EXPECT_EQ(view->m_nRowsTop, 20 - rh);
}

// Row numbers (column 0 texts) drawn in red.
std::vector<std::string> RedNumbers(CVesku1View* view) {
    orv::CRecordingDC dc;
    view->DrawInto(&dc);
    std::vector<std::string> red;
    int colour = -1;
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name == "SetTextColor") colour = op.args.at(0);
        if (op.name == "TextOut" && op.text.rfind("  ", 0) == 0 && colour == static_cast<int>(orv::RGB(255, 0, 0)))
            red.push_back(op.text);
    }
    return red;
}

TEST_F(AppSheetInput, DoubleClickMarksAndUnmarksAPedigree) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    const int rh = view->m_nRowHeight;
    auto dbl = [&](int row) { view->OnLButtonDblClk(0, {10, view->m_nRowsTop + row * rh + rh / 2}); };
    struct Case {
        int row, first, last, pedigree;
    };
    const Case cases[] = {
        {4, 2, 9, 1},      // inside A: A marked
        {9, -1, -1, -1},   // A again: the mark goes
        {11, 10, 12, 2},   // B
        {3, 2, 9, 1},      // another pedigree moves the mark
        {0, 2, 9, 1},      // a single individual marks nothing
        {40, 2, 9, 1},     // below the last row: nothing
    };
    for (const Case& c : cases) {
        dbl(c.row);
        EXPECT_EQ(view->m_nMarkedFirstRow, c.first) << c.row;
        EXPECT_EQ(view->m_nMarkedLastRow, c.last) << c.row;
        EXPECT_EQ(view->m_nMarkedPedigree, c.pedigree) << c.row;
    }
    const std::vector<std::string> expected = {"  3", "  4", "  5", "  6", "  7", "  8", "  9", "  10"};
    EXPECT_EQ(RedNumbers(view), expected);
}

TEST_F(AppSheetInput, ShiftClickExtendsTheImportColumnRange) {
    CVesku1View* view = OpenImport({"a\tb\tc\td\te\tf", "g\th\ti\tj\tk\tl", "g\th\ti\tj\tk\tl"}, 6);
    ASSERT_NE(view, nullptr);
    struct Step {
        int item;
        unsigned flags;
        int first, last;
    };
    const Step steps[] = {
        {3, orv::MK_SHIFT, 3, 3}, {5, orv::MK_SHIFT, 3, 5}, {0, 0, -1, -1},  // "No." clears
        {4, 0, 4, 4},             {2, orv::MK_SHIFT, 4, 2}, {9, 0, -1, -1},  // beyond the columns
    };
    for (const Step& s : steps) {
        view->OnNotify(Note(orv::HDN_ITEMCLICK, s.item, 0, s.flags));
        EXPECT_EQ(view->m_nImportColFirst, s.first) << s.item;
        EXPECT_EQ(view->m_nImportColLast, s.last) << s.item;
    }
    // 3 to 5 is drawn white on black.
    view->OnNotify(Note(orv::HDN_ITEMCLICK, 3, 0, orv::MK_SHIFT));
    view->OnNotify(Note(orv::HDN_ITEMCLICK, 5, 0, orv::MK_SHIFT));
    orv::CRecordingDC dc;
    view->DrawInto(&dc);
    int black = -1;
    std::vector<std::string> whiteOnBlack;
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name == "SelectBrush") black = op.args.at(1) == 0 ? 1 : 0;
        if (op.name == "TextOut" && black == 1) whiteOnBlack.push_back(op.text);
    }
    EXPECT_EQ(whiteOnBlack, (std::vector<std::string>{" c", " d", " e", " i", " j", " k"}));
}

TEST_F(AppSheetInput, HeaderClickChoosesTheLabelTrait) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    const auto& traits = view->GetDocument()->traitList;
    struct Case {
        int item;
        const orv::TraitChar* label;
        const char* title;
    };
    const Case cases[] = {{8, traits[1].get(), "Pedigree - Height"}, {0, nullptr, "Pedigree"},
                          {10, traits[3].get(), "Pedigree - D1S1"},  {1, nullptr, "Pedigree"},
                          {12, nullptr, "Pedigree"}};  // the empty column after the last trait
    for (const Case& c : cases) {
        view->OnNotify(Note(orv::HDN_ITEMCLICK, c.item));
        EXPECT_EQ(view->m_pLabelTrait, c.label) << c.item;
        EXPECT_EQ(view->HeaderItemText(1), c.title) << c.item;
    }
}

TEST_F(AppSheetInput, ScrollToPedigreeMovesToItsFirstRowAndMarksIt) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->resize(900, 100);
    Pump();
    const int rh = view->m_nRowHeight;
    const int largest = view->LargestVPosition(13);
    ASSERT_GE(largest, 10);  // room to bring row 10 to the top
    view->ScrollToPedigree(1);
    EXPECT_EQ(view->verticalScrollBar()->value(), 10);
    EXPECT_EQ(view->m_nRowsTop, 20 - 10 * rh);
    EXPECT_EQ(view->m_nMarkedPedigree, 2);
    view->ScrollToPedigree(0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
    EXPECT_EQ(view->m_nMarkedPedigree, 1);
    // An index past the pedigrees changes nothing.
    view->ScrollToPedigree(2);
    EXPECT_EQ(view->verticalScrollBar()->value(), 2);
    EXPECT_EQ(view->m_nMarkedPedigree, 1);
    // A negative index goes to the selected row.
    view->m_nSelectedRow = 11;
    view->ScrollToPedigree(-1);
    EXPECT_EQ(view->verticalScrollBar()->value(), std::min(11, largest));
    EXPECT_EQ(view->m_nMarkedPedigree, 2);
}

}  // namespace
