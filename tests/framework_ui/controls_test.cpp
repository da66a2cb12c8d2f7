// The small owner-drawn controls that dialogs subclass their controls with: the colour
// swatch combo, the coloured edit that records what is typed, the plain list control.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/ui/colorcombo.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
const COLORREF kTable[] = {kRed, kGreen, kBlue};

std::string Fill(const CRect& r, COLORREF c) {
    return "FillSolidRect(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + "," + std::to_string(c) + ")";
}
std::string Focus(const CRect& r) {
    return "DrawFocusRect(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + ")";
}

TEST(AppControls, ColorComboDrawsPlainSwatchesAndFocusOnlyWhenSelectedAndFocused) {
    orv_test::EnsureQtApp();
    CColorCombo combo;
    for (int i = 0; i < 3; ++i) combo.AddString("  ");
    combo.SetColorTable(kTable);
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
    for (const Case& c : cases) {
        CRecordingDC dc;
        DrawItemStruct dis;
        dis.itemID = c.item;
        dis.itemState = c.state;
        dis.pDC = &dc;
        dis.rcItem = r;
        combo.DrawItem(dis);
        EXPECT_EQ(dc.OpStrings(), c.ops) << "item " << c.item << " state " << c.state;
    }
    // No text anywhere, and no order among swatches.
    EXPECT_EQ(combo.CompareItem({0, 2}), 0);
    MeasureItemStruct mis{1, 80, 13};
    combo.MeasureItem(mis);
    EXPECT_EQ(mis.itemHeight, 13);
}

TEST(AppControls, ColorComboWithoutTableDrawsNothing) {
    orv_test::EnsureQtApp();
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

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

TEST(AppControls, ColorComboOnScreenShowsTheSelectedSwatchAndListItems) {
    orv_test::EnsureQtApp();
    CColorCombo combo;
    for (int i = 0; i < 3; ++i) combo.AddString("  ");
    combo.SetColorTable(kTable);
    combo.resize(90, 24);
    combo.SetCurSel(1);
    // The closed combo: its selection field is the green swatch, without text.
    QImage shot = combo.grab().toImage();
    EXPECT_EQ(Pixel(shot, shot.width() / 3, shot.height() / 2), 0x00FF00u);

    // An item of the dropped-down list, selected in the focused list: the blue swatch with
    // the dotted frame inverting the blue at its corner.
    QImage item(40, 16, QImage::Format_RGB32);
    item.fill(Qt::white);
    {
        QPainter painter(&item);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 40, 16);
        option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus;
        combo.view()->itemDelegate()->paint(&painter, option, combo.model()->index(2, 0));
    }
    EXPECT_EQ(Pixel(item, 20, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(item, 0, 0), 0xFFFF00u);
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
    EXPECT_EQ(Pixel(item, 0, 0), 0x0000FFu);
}

}  // namespace
