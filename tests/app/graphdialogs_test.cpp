// The graph window's dialogs without a screen: the curve picker in its three modes, the
// polynomial-power dialog, and the graph properties dialog with its drawn combo boxes.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include "framework/core/dc.h"
#include "framework/ui/colorcombo.h"
#include "framework/ui/help.h"
#include "graph_fixture.h"
#include "graphs/graphplot.h"
#include "graphs/ui/graphcombos.h"

namespace {

using orv_apptest::Pump;
using orv::CCurveSelectDlg;
using orv::CGraphPropertiesDlg;
using orv::CPolyPowerDlg;

class GraphDialogs : public orv_graphtest::GraphAppTest {
protected:
    // Two stored curves: one with a likelihood, one without.
    static void AddTwoCurves(orv::CVesku1Doc& doc) {
        // Curve A carries stats[2] = 0.5 and stats[4] = -12.5, which the picker shows as R =
        // 0.5000 and LH= -12.5000; curve B's stats[4] of -1.1e10 is expected to show no LH part at
        // all, which is what makes B the curve without a likelihood.
        orv::CGraphDat* a = doc.m_curves.Add("A");
        a->caption = "Approximation: Polynomial on intervals (1)";
        a->stats[2] = 0.5;
        a->stats[4] = -12.5;
        orv::CGraphDat* b = doc.m_curves.Add("B");
        b->caption = "cap";
        b->stats[2] = 0.25;
        b->stats[4] = -1.1e10;
    }
    // Reads a control's entries by finding the child whose object name is the decimal control id;
    // a list widget and a combo box of that name both contribute, list first, and an id with
    // neither gives an empty vector, which the empty-list check below relies on.
    static std::vector<std::string> Items(QWidget* dlg, int id) {
        std::vector<std::string> out;
        if (auto* l = dlg->findChild<QListWidget*>(QString::number(id)))
            for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
        if (auto* c = dlg->findChild<QComboBox*>(QString::number(id)))
            for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    }
};

TEST_F(GraphDialogs, PickerListsTheCurvesAndDescribesTheSelectedOne) {
    // Start brings up the application with a main window, which the picker needs because it reads
    // curves and traits from an open document.
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenTraitSample();
    ASSERT_NE(doc, nullptr);
    AddTwoCurves(*doc);
    CCurveSelectDlg dlg(doc);
    dlg.Create(nullptr, false);
    // Each entry is the 1-based index, the stored name, the caption and R to four decimals; only A
    // gets the LH part, and it ends in a blank.
    EXPECT_EQ(Items(&dlg, CCurveSelectDlg::IDC_CURVES),
              (std::vector<std::string>{"1. A Approximation: Polynomial on intervals (1)  R = 0.5000 LH= -12.5000 ",
                                        "2. B cap  R = 0.2500"}));
    // With no choice made yet, the first stored curve is selected and described.
    EXPECT_EQ(dlg.selectedCurve, doc->m_curves.list[0].get());
    // The description is the name, CRLF, then the caption and R; A's likelihood, shown in the
    // list, is left out here.
    EXPECT_EQ(dlg.description, "A\r\n Approximation: Polynomial on intervals (1)  R = 0.5000");
    // The plain picker has an empty title and, of the four mode-specific controls, shows only the
    // load label; the adjusted modes below swap these.
    EXPECT_EQ(dlg.windowTitle().toStdString(), "");
    EXPECT_TRUE(dlg.GetDlgItem(CCurveSelectDlg::IDC_LOAD_LABEL)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.GetDlgItem(CCurveSelectDlg::IDC_NAME_LABEL)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.GetDlgItem(CCurveSelectDlg::IDC_TRAIT_NAME)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.GetDlgItem(CCurveSelectDlg::IDC_TRAITS)->isVisibleTo(&dlg));
    // Another item, chosen with the keyboard or the mouse.
    dlg.SetCurSel(CCurveSelectDlg::IDC_CURVES, 1);
    // No CBN_SELCHANGE is sent here: SetCurSel on the curve list alone moves selectedCurve and
    // rewrites the description.
    EXPECT_EQ(dlg.selectedCurve, doc->m_curves.list[1].get());
    EXPECT_EQ(dlg.description, "B\r\n cap  R = 0.2500");
    // Help requests are recorded rather than shown; clearing first makes back() the request made
    // by OnHelpInfo, context 22 for the plain picker.
    orv::ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 22u);
}

TEST_F(GraphDialogs, PickerModesForAdjustedTraits) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenTraitSample();
    ASSERT_NE(doc, nullptr);
    AddTwoCurves(*doc);
    // Mode 1: the name of the new trait.
    CCurveSelectDlg create(doc, CCurveSelectDlg::kCreateAdjusted);
    // traitName set before Create is what the name edit shows, and on OK the edit's text is read
    // back into it.
    create.traitName = "Trait 6";
    create.Create(nullptr, false);
    EXPECT_EQ(create.windowTitle().toStdString(), "Create adjusted trait");
    EXPECT_FALSE(create.GetDlgItem(CCurveSelectDlg::IDC_LOAD_LABEL)->isVisibleTo(&create));
    EXPECT_TRUE(create.GetDlgItem(CCurveSelectDlg::IDC_NAME_LABEL)->isVisibleTo(&create));
    EXPECT_TRUE(create.GetDlgItem(CCurveSelectDlg::IDC_TRAIT_NAME)->isVisibleTo(&create));
    EXPECT_FALSE(create.GetDlgItem(CCurveSelectDlg::IDC_TRAITS)->isVisibleTo(&create));
    EXPECT_EQ(create.GetDlgItemText(CCurveSelectDlg::IDC_TRAIT_NAME), "Trait 6");
    create.SetDlgItemText(CCurveSelectDlg::IDC_TRAIT_NAME, "Adjusted height");
    create.SendCommand(orv::IDOK);
    EXPECT_EQ(create.result(), orv::IDOK);
    EXPECT_EQ(create.traitName, "Adjusted height");
    orv::ClearHelpRequests();
    create.OnHelpInfo();
    // Both adjusted modes ask for help context 131561, unlike the plain mode's 22.
    EXPECT_EQ(orv::HelpRequests().back().context, 131561u);

    // Mode 2: only the adjusted traits; choosing one leaves the curve as it was.
    doc->GetTrait(1)->m_nOriginKind = 2;  // Age
    doc->GetTrait(5)->m_nOriginKind = 2;  // Plain
    // Only traits whose m_nOriginKind was set to 2 above are listed, in trait order, and the first
    // listed becomes selectedTrait.
    CCurveSelectDlg edit(doc, CCurveSelectDlg::kEditAdjusted);
    edit.Create(nullptr, false);
    EXPECT_EQ(edit.windowTitle().toStdString(), "Edit adjusted trait");
    EXPECT_TRUE(edit.GetDlgItem(CCurveSelectDlg::IDC_TRAITS)->isVisibleTo(&edit));
    EXPECT_FALSE(edit.GetDlgItem(CCurveSelectDlg::IDC_TRAIT_NAME)->isVisibleTo(&edit));
    EXPECT_EQ(Items(&edit, CCurveSelectDlg::IDC_TRAITS), (std::vector<std::string>{"Age", "Plain"}));
    EXPECT_EQ(edit.selectedTrait, doc->GetTrait(1));
    // The curve is moved first, so the last check shows that changing the trait does not reset the
    // curve selection.
    edit.SetCurSel(CCurveSelectDlg::IDC_CURVES, 1);
    edit.SetCurSel(CCurveSelectDlg::IDC_TRAITS, 1);
    // The trait change is followed by an explicit CBN_SELCHANGE; list index 1 maps to trait 5, the
    // second marked trait.
    edit.SendCommand(CCurveSelectDlg::IDC_TRAITS, orv::CBN_SELCHANGE);
    EXPECT_EQ(edit.selectedTrait, doc->GetTrait(5));
    EXPECT_EQ(edit.selectedCurve, doc->m_curves.list[1].get());
    orv::ClearHelpRequests();
    edit.OnHelpInfo();
    EXPECT_EQ(orv::HelpRequests().back().context, 131561u);

    // An empty curve list: nothing selected, nothing described.
    doc->m_curves.list.clear();
    doc->m_curves.count = 0;
    CCurveSelectDlg empty(doc, CCurveSelectDlg::kEditAdjusted);
    empty.Create(nullptr, false);
    EXPECT_TRUE(Items(&empty, CCurveSelectDlg::IDC_CURVES).empty());
    EXPECT_EQ(empty.selectedCurve, nullptr);
    EXPECT_EQ(empty.description, "");
}

TEST_F(GraphDialogs, PowerOfTheGrowthCurveIsHeldToItsRange) {
    // No Start here: the power dialog needs a Qt application but no document or main window.
    orv_test::EnsureQtApp();
    struct Case {
        int type, interval;
        const char* typed;
        const char* shown;
    } cases[] = {
        {9, 1, "5", "2"}, {9, 1, "0", "1"}, {9, 1, "-3", "1"}, {9, 1, "2", "2"},
        {0, 1, "5", "5"}, {0, 0, "7", "7"}, {9, 2, "5", "5"},
    };
    // Each case types into a fresh dialog whose power starts at 1. Only type 9 at interval 1 is
    // held to 1..2: 5 shows as 2, 0 and -3 as 1; type 0 at either interval and type 9 at interval
    // 2 keep what was typed.
    for (const Case& c : cases) {
        CPolyPowerDlg dlg;
        dlg.curveType = c.type;
        dlg.interval = c.interval;
        dlg.power = 1;
        dlg.Create(nullptr, false);
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CPolyPowerDlg::IDC_POWER));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        edit->insert(c.typed);  // as typed: the edit counts as modified
        // The hold acts while typing, so the edit already shows the held value before OK is sent.
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.type << " " << c.interval << " " << c.typed;
        dlg.SendCommand(orv::IDOK);
        // OK stores the shown value, so power is the held number, e.g. 2 for a typed 5.
        EXPECT_EQ(dlg.power, std::stoi(c.shown));
    }
    // The first interval of a growth curve has no power to edit; its second is 1 or 2.
    CPolyPowerDlg first;
    first.curveType = 9;
    first.interval = 0;
    first.Create(nullptr, false);
    // At interval 0 of type 9 the power edit is disabled instead of held to a range.
    EXPECT_FALSE(first.GetDlgItem(CPolyPowerDlg::IDC_POWER)->isEnabled());
    CPolyPowerDlg second;
    second.curveType = 9;
    second.interval = 1;
    second.power = 1;
    second.Create(nullptr, false);
    // The spin box carries the same 1..2 range as the typed hold.
    EXPECT_EQ(second.Spin()->minimum(), 1);
    EXPECT_EQ(second.Spin()->maximum(), 2);
    second.Spin()->setValue(2);  // the up arrow
    // A spin change is written into the edit's text, so the two controls stay in step.
    EXPECT_EQ(second.GetDlgItemText(CPolyPowerDlg::IDC_POWER), "2");
}

TEST_F(GraphDialogs, PowerDialogTakesCaptionOptimizeAndRefusesANonInteger) {
    orv_test::EnsureQtApp();
    // The recorder captures message boxes instead of showing them, so a refusal can be checked by
    // its text.
    orv::MessageBoxRecorder boxes;
    CPolyPowerDlg dlg;
    dlg.caption = "Interval 2";
    dlg.power = 3;
    dlg.Create(nullptr, false);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Interval 2");
    EXPECT_EQ(dlg.GetDlgItemText(CPolyPowerDlg::IDC_POWER), "3");
    dlg.SetDlgItemText(CPolyPowerDlg::IDC_POWER, "x");
    // A non-integer keeps the dialog open: the result is not IDOK and exactly one box with the
    // framework's integer message appears.
    dlg.SendCommand(orv::IDOK);
    EXPECT_NE(dlg.result(), orv::IDOK);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], orv::kDdxIntMessage);
    // With a valid number and the optimize box checked, OK succeeds and both are read back, the
    // check as 1.
    dlg.SetDlgItemText(CPolyPowerDlg::IDC_POWER, "4");
    dlg.CheckDlgButton(CPolyPowerDlg::IDC_OPTIMIZE, 1);
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(dlg.result(), orv::IDOK);
    EXPECT_EQ(dlg.power, 4);
    EXPECT_EQ(dlg.optimize, 1);
}

// A plot with three series for the properties dialog.
orv::CGraphPlot ThreeSeriesPlot() {
    orv::CGraphPlot p;
    p.title = "T";
    p.caption = "C";
    p.axXMin = 0;
    p.axXMax = 10;
    p.axYMin = -1;
    p.axYMax = 1;
    p.series = {{"1", 1, 2, 1, 2}, {"2", 2, 20, 3, 1}, {"3", 3, 28, 5, 4}};
    // fontHeight 16 appears in the dialog as fontSize 32 and is offered to the font chooser as 16.
    p.fontHeight = 16;
    return p;
}

TEST_F(GraphDialogs, PropertiesEditEachSeriesAndDisableTheCombosWithoutOne) {
    orv_test::EnsureQtApp();
    const orv::CGraphPlot plot = ThreeSeriesPlot();
    CGraphPropertiesDlg dlg;
    // FillFrom copies the plot into the dialog's fields before Create, so the controls open with
    // those values.
    dlg.FillFrom(plot);
    dlg.Create(nullptr, false);
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_SERIES), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_VERT_GRID), (std::vector<std::string>{"none", "major", "minor"}));
    // Fixed lists: 8 symbols, 30 colours and 5 line styles; line items are drawn, so their text is
    // just two blanks.
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_SYMBOL).size(), 8u);
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_COLOR).size(), 30u);
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_LINE).size(), 5u);
    EXPECT_EQ(Items(&dlg, CGraphPropertiesDlg::IDC_LINE)[0], "  ");
    // The first series shows; a symbol chosen before any series edits the first one.
    EXPECT_EQ(dlg.GetCurSel(CGraphPropertiesDlg::IDC_COLOR), 2);
    EXPECT_EQ(dlg.GetCurSel(CGraphPropertiesDlg::IDC_SYMBOL), 1);
    // The symbol change goes to series 0 because no series change has been made yet.
    dlg.SetCurSel(CGraphPropertiesDlg::IDC_SYMBOL, 6);
    dlg.SendCommand(CGraphPropertiesDlg::IDC_SYMBOL, orv::CBN_SELCHANGE);
    EXPECT_EQ(dlg.symbols[0], 6);
    // The second series: its values show, and a colour and line go to it alone.
    dlg.SetCurSel(CGraphPropertiesDlg::IDC_SERIES, 1);
    // Switching series reloads symbol, colour and line from the per-series vectors: 3, 20 and 1
    // for series 1.
    dlg.SendCommand(CGraphPropertiesDlg::IDC_SERIES, orv::CBN_SELCHANGE);
    EXPECT_EQ(dlg.GetCurSel(CGraphPropertiesDlg::IDC_SYMBOL), 3);
    EXPECT_EQ(dlg.GetCurSel(CGraphPropertiesDlg::IDC_COLOR), 20);
    EXPECT_EQ(dlg.GetCurSel(CGraphPropertiesDlg::IDC_LINE), 1);
    dlg.SetCurSel(CGraphPropertiesDlg::IDC_COLOR, 9);
    dlg.SendCommand(CGraphPropertiesDlg::IDC_COLOR, orv::CBN_SELCHANGE);
    dlg.SetCurSel(CGraphPropertiesDlg::IDC_LINE, 0);
    dlg.SendCommand(CGraphPropertiesDlg::IDC_LINE, orv::CBN_SELCHANGE);
    // The per-series vectors hold five entries, zeros past the three series; only series 1's
    // colour and line changed, and series 0 keeps its symbol 6.
    EXPECT_EQ(dlg.colors, (std::vector<int>{2, 9, 28, 0, 0}));
    EXPECT_EQ(dlg.lines, (std::vector<int>{2, 0, 4, 0, 0}));
    EXPECT_EQ(dlg.symbols, (std::vector<int>{6, 3, 5, 0, 0}));
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(dlg.result(), orv::IDOK);
    // WriteTo copies colour, line and symbol back into a plot, but not names, so a name changed in
    // the copy survives.
    orv::CGraphPlot back = plot;
    back.series[1].name = "renamed";
    dlg.WriteTo(back);
    EXPECT_EQ(back.series[1].color, 9);
    EXPECT_EQ(back.series[1].line, 0);
    EXPECT_EQ(back.series[0].symbol, 6);
    EXPECT_EQ(back.series[1].name, "renamed");  // names are not taken back

    // No series: the four combos are disabled, the rest stays editable.
    orv::CGraphPlot none = plot;
    // With no series, the series, symbol, colour and line combos are disabled while title, notes,
    // axis bounds, grid and font stay enabled.
    none.series.clear();
    CGraphPropertiesDlg empty;
    empty.FillFrom(none);
    empty.Create(nullptr, false);
    for (int id : {CGraphPropertiesDlg::IDC_SERIES, CGraphPropertiesDlg::IDC_SYMBOL, CGraphPropertiesDlg::IDC_COLOR,
                   CGraphPropertiesDlg::IDC_LINE})
        EXPECT_FALSE(empty.GetDlgItem(id)->isEnabled()) << id;
    for (int id : {CGraphPropertiesDlg::IDC_GRAPH_TITLE, CGraphPropertiesDlg::IDC_NOTES, CGraphPropertiesDlg::IDC_HORZ_MAX,
                   CGraphPropertiesDlg::IDC_VERT_GRID, CGraphPropertiesDlg::IDC_SELECT_FONT})
        EXPECT_TRUE(empty.GetDlgItem(id)->isEnabled()) << id;
    // seriesNames keeps at least five entries even with no series, matching the five-long vectors
    // above.
    EXPECT_EQ(empty.seriesNames.size(), 5u);  // at least 5 entries
}

TEST_F(GraphDialogs, PropertiesRefuseNonNumbersAndMaximaNotAboveMinima) {
    orv_test::EnsureQtApp();
    orv::MessageBoxRecorder boxes;
    // Each case spoils one field of a valid plot. An empty field counts as not a number. HORZ_MAX
    // 0 equals HORZ_MIN 0 and -5 lies below it; VERT_MIN 1 equals VERT_MAX 1; all three get
    // kMsgMaxNotAboveMin.
    struct Case {
        int id;
        const char* text;
        std::string message;
    } cases[] = {
        {CGraphPropertiesDlg::IDC_HORZ_MIN, "abc", orv::kDdxNumberMessage},
        {CGraphPropertiesDlg::IDC_VERT_MAX, "", orv::kDdxNumberMessage},
        {CGraphPropertiesDlg::IDC_HORZ_MAX, "0", CGraphPropertiesDlg::kMsgMaxNotAboveMin},   // max = min
        {CGraphPropertiesDlg::IDC_HORZ_MAX, "-5", CGraphPropertiesDlg::kMsgMaxNotAboveMin},  // max < min
        {CGraphPropertiesDlg::IDC_VERT_MIN, "1", CGraphPropertiesDlg::kMsgMaxNotAboveMin},
    };
    for (const Case& c : cases) {
        // Cleared per case, so exactly one box can be asserted for each.
        boxes.Clear();
        CGraphPropertiesDlg dlg;
        dlg.FillFrom(ThreeSeriesPlot());
        dlg.Create(nullptr, false);
        dlg.SetDlgItemText(c.id, c.text);
        dlg.SendCommand(orv::IDOK);
        EXPECT_NE(dlg.result(), orv::IDOK) << c.id << " " << c.text;
        ASSERT_EQ(boxes.Texts().size(), 1u) << c.id << " " << c.text;
        EXPECT_EQ(boxes.Texts()[0], c.message);
        // Mended, the dialog closes with OK.
        dlg.FillFrom(ThreeSeriesPlot());
        dlg.UpdateData(false);
        dlg.SendCommand(orv::IDOK);
        EXPECT_EQ(dlg.result(), orv::IDOK) << c.id;
    }
    // OnHelpInfo works on a dialog never created; the properties dialog asks for context 131573.
    CGraphPropertiesDlg dlg;
    orv::ClearHelpRequests();
    dlg.OnHelpInfo();
    EXPECT_EQ(orv::HelpRequests().back().context, 131573u);
}

TEST_F(GraphDialogs, FontDialogOpensAtHalfTheSizeAndKeepsItEvenAndPositive) {
    orv_test::EnsureQtApp();
    // s_chooseFont is a static hook shared by every dialog, so the one in place is saved and put
    // back at the end.
    const auto restore = CGraphPropertiesDlg::s_chooseFont;
    struct Case {
        int chosenHeight;
        int size;
    } cases[] = {{-13, 26}, {12, 24}, {0, 2}};
    // The size is twice the magnitude of the chosen height: -13 gives 26, 12 gives 24, and 0 is
    // raised to 2, so the stored size stays even and positive.
    for (const Case& c : cases) {
        orv::LogFont offered;
        // This hook replaces the font dialog: it records the font offered, answers with a height
        // and bold italic Arial, and reports that the choice was accepted.
        CGraphPropertiesDlg::s_chooseFont = [&](orv::LogFont& f, QWidget*) {
            offered = f;
            f.height = c.chosenHeight;
            f.weight = 700;
            f.italic = true;
            f.faceName = "Arial";
            return true;
        };
        CGraphPropertiesDlg dlg;
        dlg.FillFrom(ThreeSeriesPlot());
        EXPECT_EQ(dlg.fontSize, 32);
        dlg.Create(nullptr, false);
        dlg.SendCommand(CGraphPropertiesDlg::IDC_SELECT_FONT);
        // The offered height is fontSize 32 halved, and the face offered is Courier New.
        EXPECT_EQ(offered.height, 16);
        EXPECT_EQ(offered.faceName, "Courier New");
        EXPECT_EQ(dlg.fontSize, c.size) << c.chosenHeight;
        EXPECT_EQ(dlg.fontWeight, 700);
        EXPECT_EQ(dlg.fontItalic, 1);
        EXPECT_EQ(dlg.fontFace, "Arial");
        orv::CGraphPlot back = ThreeSeriesPlot();
        dlg.WriteTo(back);
        // WriteTo halves the size again, so a chosen height of -13 ends as fontHeight 13.
        EXPECT_EQ(back.fontHeight, c.size / 2);
    }
    // The font dialog cancelled: nothing changes.
    CGraphPropertiesDlg::s_chooseFont = [](orv::LogFont& f, QWidget*) {
        f.height = 40;
        return false;
    };
    CGraphPropertiesDlg dlg;
    dlg.FillFrom(ThreeSeriesPlot());
    dlg.Create(nullptr, false);
    dlg.SendCommand(CGraphPropertiesDlg::IDC_SELECT_FONT);
    EXPECT_EQ(dlg.fontSize, 32);
    CGraphPropertiesDlg::s_chooseFont = restore;
}

TEST_F(GraphDialogs, DrawnCombosDrawSymbolsAndLines) {
    orv_test::EnsureQtApp();
    // Builds a draw request for one 40 by 10 item; index -1 means no item, and state carries the
    // selected and focus flags.
    auto item = [](orv::CDC& dc, int index, unsigned state = 0) {
        orv::DrawItemStruct dis;
        dis.itemID = index;
        dis.itemState = state;
        dis.pDC = &dc;
        dis.rcItem = orv::CRect{0, 0, 40, 10};
        return dis;
    };
    orv::CLineComboBox lines;
    // The line combo draws its items itself at a fixed height, which is why its item text is
    // blank.
    EXPECT_TRUE(lines.IsOwnerDrawFixed());
    struct Case {
        int item;
        std::string pen;
    } cases[] = {
        {0, "SelectPen(2,1,0)"}, {1, "SelectPen(0,1,0)"}, {2, "SelectPen(0,2,0)"},
        {3, "SelectPen(0,3,0)"}, {4, "SelectPen(0,4,0)"},
    };
    // Item 0's pen differs from the others in its first value, while items 1 to 4 pass their index
    // as the second; every line runs at mid-height, y = 5, across the full width 0..40.
    for (const Case& c : cases) {
        orv::CRecordingDC dc;
        lines.DrawItem(item(dc, c.item));
        // Only pen, move and line operations are kept, so any other drawing the item does cannot
        // shift the indexes checked.
        const auto ops = dc.OpStrings({"SelectPen", "MoveTo", "LineTo"});
        ASSERT_GE(ops.size(), 3u) << c.item;
        EXPECT_EQ(ops[0], c.pen) << c.item;
        EXPECT_EQ(ops[1], "MoveTo(0,5)");
        EXPECT_EQ(ops[2], "LineTo(40,5)");
    }
    // A symbol centred in its item: the square of item 2 around (20, 5).
    orv::CSymbolComboBox symbols;
    orv::CRecordingDC dc;
    symbols.DrawItem(item(dc, 2));
    // Symbol 2 is a 6 by 6 square, 17 to 23 across and 2 to 8 down, centred on (20, 5), the middle
    // of the 40 by 10 item.
    EXPECT_EQ(dc.OpStrings({"Rectangle"}), std::vector<std::string>{"Rectangle(17,2,23,8)"});
    // The focus frame only on the selected item of a focused combo.
    for (unsigned state : {0u, unsigned(orv::ODS_SELECTED), unsigned(orv::ODS_SELECTED | orv::ODS_FOCUS)}) {
        orv::CRecordingDC s, l;
        symbols.DrawItem(item(s, 1, state));
        lines.DrawItem(item(l, 1, state));
        // Selected alone is not enough: the focus frame needs both ODS_SELECTED and ODS_FOCUS.
        const bool focus = state == unsigned(orv::ODS_SELECTED | orv::ODS_FOCUS);
        EXPECT_EQ(s.OpStrings({"DrawFocusRect"}).size(), focus ? 1u : 0u) << state;
        EXPECT_EQ(l.OpStrings({"DrawFocusRect"}).size(), focus ? 1u : 0u) << state;
    }
    // Nothing for no item.
    orv::CRecordingDC none;
    symbols.DrawItem(item(none, -1));
    lines.DrawItem(item(none, -1));
    // Both combos drew into one recorder, so its empty log shows that neither drew anything for
    // index -1.
    EXPECT_TRUE(none.Ops().empty());
    // The colour combo of the dialog shows the graph palette.
    CGraphPropertiesDlg dlg;
    dlg.FillFrom(ThreeSeriesPlot());
    dlg.Create(nullptr, false);
    auto* colors = qobject_cast<orv::CColorCombo*>(dlg.GetDlgItem(CGraphPropertiesDlg::IDC_COLOR));
    ASSERT_NE(colors, nullptr);
    // The colour combo carries the 30-entry graph palette; entry 20, the colour series 1 opens
    // with, is pure green.
    ASSERT_EQ(colors->GetColorTable().size(), 30u);
    EXPECT_EQ(colors->GetColorTable()[20], orv::RGB(0, 255, 0));
    // The symbol and line controls are the drawn combo classes checked above.
    EXPECT_NE(qobject_cast<orv::CSymbolComboBox*>(dlg.GetDlgItem(CGraphPropertiesDlg::IDC_SYMBOL)), nullptr);
    EXPECT_NE(qobject_cast<orv::CLineComboBox*>(dlg.GetDlgItem(CGraphPropertiesDlg::IDC_LINE)), nullptr);
}

TEST_F(GraphDialogs, PicturesOfTheDialogs) {
    // Written next to the test program for a person to look at.
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenTraitSample();
    ASSERT_NE(doc, nullptr);
    AddTwoCurves(*doc);
    // The images go to the folder named by ORV_TEST_ARTIFACT_DIR; each grab renders a dialog into
    // a pixmap that is then saved.
    const QString dir(ORV_TEST_ARTIFACT_DIR);
    CCurveSelectDlg picker(doc);
    picker.Create(nullptr, true);
    // Pump lets pending layout and paint events run before the grab, so the image shows the
    // laid-out dialog.
    Pump();
    EXPECT_TRUE(picker.grab().save(dir + "/curve_select_dlg.png"));
    doc->GetTrait(1)->m_nOriginKind = 2;
    CCurveSelectDlg adjusted(doc, CCurveSelectDlg::kEditAdjusted);
    adjusted.Create(nullptr, true);
    Pump();
    EXPECT_TRUE(adjusted.grab().save(dir + "/curve_select_dlg_edit.png"));
    CPolyPowerDlg power;
    power.caption = "Interval 2";
    power.curveType = 9;
    power.interval = 1;
    power.power = 2;
    power.Create(nullptr, true);
    Pump();
    EXPECT_TRUE(power.grab().save(dir + "/poly_power_dlg.png"));
    CGraphPropertiesDlg properties;
    properties.FillFrom(ThreeSeriesPlot());
    properties.Create(nullptr, true);
    // Series 1 is selected before the picture, so the combos show its values, among them colour
    // 20.
    properties.SetCurSel(CGraphPropertiesDlg::IDC_SERIES, 1);
    properties.SendCommand(CGraphPropertiesDlg::IDC_SERIES, orv::CBN_SELCHANGE);
    Pump();
    EXPECT_TRUE(properties.grab().save(dir + "/graph_properties_dlg.png"));
    // The colour list dropped down, as the user picks from it.
    auto* colors = qobject_cast<QComboBox*>(properties.GetDlgItem(CGraphPropertiesDlg::IDC_COLOR));
    colors->showPopup();
    Pump();
    // The popup is saved only if its window exists and became visible, so the test does not fail
    // where the popup does not open.
    if (QWidget* popup = colors->view()->window(); popup != nullptr && popup->isVisible()) {
        EXPECT_TRUE(popup->grab().save(dir + "/graph_properties_colors.png"));
    }
    // Closed again, so the popup does not outlive the dialog.
    colors->hidePopup();
}

}  // namespace
