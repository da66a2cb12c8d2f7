// The small owner-drawn controls that dialogs subclass their controls with: the colour
// swatch combo, the coloured edit that records what is typed, the plain list control.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/ui/colorcombo.h"
#include "framework/ui/coloredit.h"
#include "framework/ui/dialog.h"
#include "framework/ui/tablelistctrl.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;

// The swatch colours; an item's index picks the entry at that index in kTable, so item 0 is red,
// item 1 green and item 2 blue.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
const COLORREF kTable[] = {kRed, kGreen, kBlue};

// Every test here builds Qt widgets, and they need the application object that SetUp makes sure
// exists before any control is constructed.
class AppControls : public ::testing::Test {
protected:
    void SetUp() override { orv_test::EnsureQtApp(); }
};

// Builds the text the recording DC gives for a solid fill, so that an expected operation list can
// be compared with dc.OpStrings() as strings.
std::string Fill(const CRect& r, COLORREF c) {
    return "FillSolidRect(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + "," + std::to_string(c) + ")";
}
// The same for the dotted focus frame, which carries no colour.
std::string Focus(const CRect& r) {
    return "DrawFocusRect(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

// Each case draws one item into a fresh recording DC. A swatch is filled only for an index inside
// the three-entry table. The focus frame follows it only when the state holds both ODS_SELECTED
// and ODS_FOCUS. ODS_COMBOBOXEDIT, the combo's own field, draws the same as a list item.
TEST_F(AppControls, ColorComboDrawsPlainSwatchesAndFocusOnlyWhenSelectedAndFocused) {
    CColorCombo combo;
    for (int i = 0; i < 3; ++i) combo.AddString("  ");
    combo.SetColorTable(kTable);
    // One item rectangle for every case, so each expected string can be built from it.
    const CRect r{2, 20, 82, 36};
    struct Case {
        int item;
        unsigned state;
        std::vector<std::string> ops;
    };
    const Case cases[] = {
        {-1, ODS_SELECTED | ODS_FOCUS, {}},                  // an empty combo's field
        {0, 0, {Fill(r, kRed)}},
        {1, ODS_SELECTED, {Fill(r, kGreen)}},                // selected, combo without the focus
        {1, ODS_FOCUS, {Fill(r, kGreen)}},                   // focused but another item is selected
        {2, ODS_SELECTED | ODS_FOCUS, {Fill(r, kBlue), Focus(r)}},
        {2, ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT, {Fill(r, kBlue), Focus(r)}},
        {3, ODS_SELECTED | ODS_FOCUS, {}},                   // past the owner's table
    };
    // A new DC for each case keeps the operations of one case out of the next.
    for (const Case& c : cases) {
        CRecordingDC dc;
        DrawItemStruct dis;
        dis.itemID = c.item;
        dis.itemState = c.state;
        dis.pDC = &dc;
        dis.rcItem = r;
        combo.DrawItem(dis);
        // The streamed item and state name the failing case.
        EXPECT_EQ(dc.OpStrings(), c.ops) << "item " << c.item << " state " << c.state;
    }
    // No text anywhere, and no order among swatches.
    EXPECT_EQ(combo.CompareItem({0, 2}), 0);
    // The combo keeps the height it is given: 13 goes in and 13 comes out.
    MeasureItemStruct mis{1, 80, 13};
    combo.MeasureItem(mis);
    EXPECT_EQ(mis.itemHeight, 13);
}

// Without SetColorTable there is nothing to fill. Even a selected, focused item draws no focus
// frame: the DC records no operation at all.
TEST_F(AppControls, ColorComboWithoutTableDrawsNothing) {
    CColorCombo combo;
    combo.AddString("  ");
    CRecordingDC dc;
    DrawItemStruct dis;
    dis.itemID = 0;
    dis.itemState = ODS_SELECTED | ODS_FOCUS;
    dis.pDC = &dc;
    dis.rcItem = {0, 0, 10, 10};
    combo.DrawItem(dis);
    EXPECT_TRUE(dc.Ops().empty());
}

// Masking off the top byte drops alpha and leaves 0xRRGGBB, so grabbed pixels compare with plain
// hex colours.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

TEST_F(AppControls, ColorComboOnScreenShowsTheSelectedSwatchAndListItems) {
    CColorCombo combo;
    for (int i = 0; i < 3; ++i) combo.AddString("  ");
    combo.SetColorTable(kTable);
    combo.resize(90, 24);
    // Selecting item 1 shows green in the closed field. The sample point, a third across and
    // halfway down, lies inside the swatch.
    combo.SetCurSel(1);
    // The closed combo: its selection field is the green swatch, without text.
    QImage shot = combo.grab().toImage();
    EXPECT_EQ(Pixel(shot, shot.width() / 3, shot.height() / 2), 0x00FF00u);

    // An item of the dropped-down list, selected in the focused list: the blue swatch with
    // the dotted frame inverting the blue at its corner.
    QImage item(40, 16, QImage::Format_RGB32);
    // A white background means any pixel the delegate leaves unpainted reads 0xFFFFFF and fails
    // the colour checks.
    item.fill(Qt::white);
    {
        QPainter painter(&item);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 16);
        option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus;
        // Item 2 is painted through the list view's delegate directly, without dropping the list
        // down.
        combo.view()->itemDelegate()->paint(&painter, option, combo.model()->index(2, 0));
    }
    EXPECT_EQ(Pixel(item, 20, 8), 0x0000FFu);
    // The frame inverts the swatch: white XOR blue, 0xFFFFFF ^ 0x0000FF, gives 0xFFFF00 at the
    // corner.
    EXPECT_EQ(Pixel(item, 0, 0), 0xFFFF00u);
    // The pixel beside the corner is a gap in the dots, so it stays blue.
    EXPECT_EQ(Pixel(item, 1, 0), 0x0000FFu) << "dotted, not solid";
    // Without the focus the same item is a plain swatch.
    item.fill(Qt::white);
    {
        QPainter painter(&item);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 16);
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        combo.view()->itemDelegate()->paint(&painter, option, combo.model()->index(2, 0));
    }
    // With no focus frame, the corner keeps the swatch colour.
    EXPECT_EQ(Pixel(item, 0, 0), 0x0000FFu);
}

// ---- CColorEdit

TEST_F(AppControls, ColorEditRecordsLettersAndDigitsOnlyAndNeverShrinks) {
    CColorEdit edit;
    edit.show();
    // The recorded text keeps letters and digits only: from "a1-b" the '-' is dropped, giving
    // "a1b", while the field shows all four characters.
    QTest::keyClicks(&edit, "a1-b");
    EXPECT_EQ(edit.GetTypedText(), "a1b");
    EXPECT_EQ(edit.text().toStdString(), "a1-b") << "the field itself takes every character";
    // Two backspaces shorten the field to "a1", but the recorded text keeps what was typed.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text().toStdString(), "a1");
    EXPECT_EQ(edit.GetTypedText(), "a1b");
    // Blanks, punctuation and letters outside ASCII are not kept; Z and 9 are.
    QTest::keyClicks(&edit, " .Z9");
    // A key press that carries only the text é, with no key code. The field shows it, but the
    // recorded text does not keep it.
    QKeyEvent eAcute(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xE9)));
    QApplication::sendEvent(&edit, &eAcute);
    EXPECT_EQ(edit.GetTypedText(), "a1bZ9");
    EXPECT_EQ(edit.text(), QString("a1 .Z9") + QChar(0xE9));
}

// With no colours set, the edit takes its text and background colours from the application
// palette's active Text and Base roles. Its brush is a solid one in the background colour.
TEST_F(AppControls, ColorEditColoursAndTheirRequest) {
    CColorEdit edit;
    const QPalette app = QApplication::palette();
    const QColor text = app.color(QPalette::Active, QPalette::Text), base = app.color(QPalette::Active, QPalette::Base);
    EXPECT_EQ(edit.GetTextColor(), RGB(text.red(), text.green(), text.blue()));
    EXPECT_EQ(edit.GetBkColor(), RGB(base.red(), base.green(), base.blue()));
    EXPECT_EQ(edit.GetBackgroundBrush(), (LogBrush{BS_SOLID, edit.GetBkColor(), 0}));

    const COLORREF yellow = RGB(255, 255, 0), navy = RGB(0, 0, 128);
    edit.SetBkColor(yellow);
    edit.SetTextColor(navy);
    CRecordingDC dc;
    // CtlColor puts the edit's colours into the DC and returns a solid brush built from the
    // current background colour.
    const LogBrush brush = edit.CtlColor(dc);
    EXPECT_EQ(brush, (LogBrush{BS_SOLID, yellow, 0})) << "the brush is made anew with the colour";
    EXPECT_EQ(dc.TextColor(), navy);
    EXPECT_EQ(dc.BkColor(), yellow);
}

// Custom colours survive disabling. The centre pixel of the 80×24 field stays yellow in both
// grabs, and the palette's Disabled Text role holds the navy.
TEST_F(AppControls, ColorEditKeepsItsColoursWhenDisabled) {
    CColorEdit edit;
    edit.resize(80, 24);
    edit.SetBkColor(RGB(255, 255, 0));
    edit.SetTextColor(RGB(0, 0, 128));
    const QImage enabled = edit.grab().toImage();
    edit.setEnabled(false);
    EXPECT_FALSE(edit.isEnabled());
    const QImage disabled = edit.grab().toImage();
    EXPECT_EQ(Pixel(enabled, 40, 12), 0xFFFF00u);
    EXPECT_EQ(Pixel(disabled, 40, 12), 0xFFFF00u);
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Text), QColor(0, 0, 128));
    // A disabled field takes no keys.
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(edit.GetTypedText(), "");
}

// ---- CListCtrl, CTableListCtrl

// The save-in-table dialog's list: one column without a header, tables and a variant.
struct TableList {
    // The callback is installed after the items go in, so seen holds only the notices that each
    // test causes itself.
    TableList() {
        list.resize(200, 150);
        list.SetNoColumnHeader(true);
        list.InsertColumn(0, "TABLES NAME", LVCFMT_LEFT, 133);
        CImageList images;
        images.Create(16, 16);
        // Two images make indices 0 and 1 valid: "Variant1" uses image 1 and the tables use image
        // 0.
        images.Add(QIcon());
        images.Add(QIcon());
        list.SetImageList(images);
        const char* names[] = {"Table.1", "Variant1", "Table.2"};
        for (int i = 0; i < 3; ++i) list.InsertItem(i, names[i], i == 1 ? 1 : 0);
        list.m_onNotify = [this](const ListNotify& n) { seen.push_back(n); };
        list.show();
    }
    // The centre of an item's row, in viewport coordinates, where the mouse tests click.
    QPoint Centre(int item) { return list.visualItemRect(list.topLevelItem(item)).center(); }
    CTableListCtrl list;
    // Every notice the list sends, in the order it arrives.
    std::vector<ListNotify> seen;
};

TEST_F(AppControls, ListItemsColumnsAndImages) {
    TableList t;
    CTableListCtrl& list = t.list;
    EXPECT_TRUE(list.isHeaderHidden());
    EXPECT_EQ(list.GetColumnWidth(0), 133);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 0), "Variant1");
    EXPECT_EQ(list.GetItemImage(1), 1);
    // An index past the end appends the item, so 99 gives 3.
    EXPECT_EQ(list.InsertItem(99, "Table.3", 0), 3) << "past the end goes at the end";
    EXPECT_EQ(list.GetItemText(3, 0), "Table.3");
    // Stored bytes come back unchanged, also when they are not UTF-8.
    list.SetItemText(0, 0, "Tabl\xE9");
    EXPECT_EQ(list.GetItemText(0, 0), "Tabl\xE9");
    // A row that does not exist reads as empty text.
    EXPECT_EQ(list.GetItemText(7, 0), "");
    // A column inserted at 0 moves the existing texts to column 1, and the new column 0 is empty.
    // Deleting it brings back the texts and the width of 133.
    list.InsertColumn(0, "Before", LVCFMT_LEFT, 50);
    EXPECT_EQ(list.GetItemText(2, 1), "Table.2") << "an inserted column moves the texts on";
    EXPECT_EQ(list.GetItemText(2, 0), "");
    list.DeleteColumn(0);
    EXPECT_EQ(list.GetItemText(2, 0), "Table.2");
    EXPECT_EQ(list.GetColumnWidth(0), 133);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(AppControls, ListSelectionChangesAreToldPerItem) {
    TableList t;
    CTableListCtrl& list = t.list;
    std::vector<ListNotify>& seen = t.seen;
    // Selecting by code sends one LVN_ITEMCHANGED for item 0, with LVIS_SELECTED as its new state.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, LVN_ITEMCHANGED);
    EXPECT_EQ(seen[0].item, 0);
    EXPECT_EQ(seen[0].newState, LVIS_SELECTED);
    // A start of -1 searches from the first item, so this finds the first selected item.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
    seen.clear();
    // A click on item 2 takes the selection from item 0.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, t.Centre(2));
    std::vector<std::tuple<int, int, unsigned, unsigned>> got;
    for (const ListNotify& n : seen) got.emplace_back(n.code, n.item, n.oldState, n.newState);
    const std::vector<std::tuple<int, int, unsigned, unsigned>> want = {
        {LVN_ITEMCHANGED, 0, LVIS_SELECTED, 0u}, {LVN_ITEMCHANGED, 2, 0u, LVIS_SELECTED}, {NM_CLICK, 2, 0u, 0u}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
    // Searching after item 2 finds no other selected item and gives -1.
    EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
}

TEST_F(AppControls, ListDoubleClickNamesTheItemOrNone) {
    TableList t;
    CTableListCtrl& list = t.list;
    std::vector<ListNotify>& seen = t.seen;
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, t.Centre(1));
    // This point, near the bottom of the 150-pixel list, lies below all three rows, so its
    // double-click notice names item -1.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 140));
    std::vector<int> items;
    for (const ListNotify& n : seen)
        if (n.code == NM_DBLCLK) items.push_back(n.item);
    EXPECT_EQ(items, (std::vector<int>{1, -1}));
}

// AddEdit and AddCombo return the control they are given. GetDlgItem then finds each subclassed
// control by its id, and SetDlgItemText reaches the edit's text.
TEST_F(AppControls, DialogPlacesSubclassedControlsUnderTheirIds) {
    CDialog dlg(142);
    auto* edit = new CColorEdit;
    auto* combo = new CColorCombo;
    auto* list = new CTableListCtrl;
    EXPECT_EQ(dlg.AddEdit(1088, {10, 10, 100, 30}, edit), edit);
    EXPECT_EQ(dlg.AddCombo(1264, {10, 40, 100, 60}, false, combo), combo);
    dlg.AddControl(1085, list, {10, 70, 100, 150});
    EXPECT_EQ(dlg.GetDlgItem(1088), edit);
    EXPECT_EQ(dlg.GetDlgItem(1264), combo);
    EXPECT_EQ(dlg.GetDlgItem(1085), list);
    dlg.SetDlgItemText(1088, "Variant1");
    EXPECT_EQ(edit->text().toStdString(), "Variant1");
}

}  // namespace
