// The header control's notifications: the end of a column drag is told once, at the
// release, with the final width; a click carries the key flags of its press; a right
// click the screen point where it went down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <memory>
#include <vector>

#include "framework/ui/headerctrl.h"
#include "framework/ui/view.h"
#include "tests/common/qt_app.h"

namespace {

using orv::CHeaderCtrl;
using orv::HeaderNotify;

// Four 50-wide columns A to D in a 400-wide header put the item edges at x = 50, 100, 150 and 200.
// Every notice is kept in seen.
class FwHeaderCtrl : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        header = std::make_unique<CHeaderCtrl>();
        header->setGeometry(0, 0, 400, 20);
        for (int i = 0; i < 4; ++i) header->SetItem(i, std::string(1, char('A' + i)), 50);
        header->m_onNotify = [this](const HeaderNotify& n) { seen.push_back(n); };
        header->show();
    }
    // Sends a mouse event straight to the viewport, with its local point and that point mapped to
    // the screen, so the header handles it at once.
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* vp = header->viewport();
        QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(vp, &e);
    }
    std::unique_ptr<CHeaderCtrl> header;
    std::vector<HeaderNotify> seen;
};

TEST_F(FwHeaderCtrl, EndOfTrackingOnlyOnReleaseWithFinalWidth) {
    // The edge between items 0 and 1 lies at x = 50.
    Send(QEvent::MouseButtonPress, {49, 10}, Qt::LeftButton, Qt::LeftButton);
    // Dragging the edge from x = 49 to x = 83 widens item 0 by 34, from 50 to 84, while the button
    // is still down.
    Send(QEvent::MouseMove, {70, 10}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {83, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(seen.empty()) << "nothing while the button is down";
    EXPECT_EQ(header->GetItemWidth(0), 84);
    // The release gives the single HDN_ENDTRACK, which carries the width the drag reached.
    Send(QEvent::MouseButtonRelease, {83, 10}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, orv::HDN_ENDTRACK);
    EXPECT_EQ(seen[0].item, 0);
    EXPECT_EQ(seen[0].width, 84);
    // The owner's own widths are no drag.
    header->SetItem(2, "C", 10);
    EXPECT_EQ(seen.size(), 1u);
}

// x = 125 lies inside item 2 (100–150). MK_SHIFT is set in the click's flags only when the press
// carried Shift.
TEST_F(FwHeaderCtrl, ClickCarriesTheShiftFlagOfItsPress) {
    struct Case {
        Qt::KeyboardModifiers mods;
        bool shift;
    };
    for (const Case& c : {Case{Qt::NoModifier, false}, Case{Qt::ShiftModifier, true}}) {
        seen.clear();
        Send(QEvent::MouseButtonPress, {125, 10}, Qt::LeftButton, Qt::LeftButton, c.mods);
        Send(QEvent::MouseButtonRelease, {125, 10}, Qt::LeftButton, Qt::NoButton, c.mods);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].code, orv::HDN_ITEMCLICK);
        EXPECT_EQ(seen[0].item, 2);
        EXPECT_EQ((seen[0].flags & orv::MK_SHIFT) != 0, c.shift);
    }
}

// The press at (130, 7) sends nothing. The release at (140, 9) sends NM_RCLICK with the press
// point mapped to the screen, not the release point.
TEST_F(FwHeaderCtrl, RightClickGivesTheScreenPointOfThePress) {
    const QPoint at(130, 7);
    Send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(seen.empty());
    Send(QEvent::MouseButtonRelease, {140, 9}, Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, orv::NM_RCLICK);
    const QPoint screen = header->viewport()->mapToGlobal(at);
    EXPECT_EQ(seen[0].screenPoint, (orv::CPoint{screen.x(), screen.y()}));
}

}  // namespace
