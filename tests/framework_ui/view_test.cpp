// Views: drawing through the painter, scroll bars that follow the view.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

// A view whose vertical scroll handler ignores the bar, and one that keeps the default.
class StubbornView : public TestView {
protected:
    void OnVScroll(unsigned code, int pos) override { codes.push_back(code), positions.push_back(pos); }

public:
    std::vector<unsigned> codes;
    std::vector<int> positions;
};

TEST_F(FwMdi, ViewDrawsThroughThePainter) {
    NewSample();
    orv::CView* view = main->GetActiveView();
    ASSERT_NE(view, nullptr);
    QImage image = view->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(15, 5), QColor(255, 255, 255));

    orv::CRecordingDC rec;
    view->DrawInto(&rec);
    EXPECT_EQ(rec.OpStrings({"MoveTo", "LineTo"}), (std::vector<std::string>{"MoveTo(0,20)", "LineTo(30,20)"}));
}

TEST_F(FwMdi, ScrollBarsMoveOnlyWhenTheViewSaysSo) {
    TestView plain;
    plain.resize(200, 200);
    plain.SetScrollRange(orv::SB_VERT, 0, 50);
    plain.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 1);
    plain.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 50);

    StubbornView stubborn;
    stubborn.SetScrollRange(orv::SB_VERT, 0, 50);
    stubborn.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    stubborn.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 0);
    EXPECT_EQ(stubborn.codes, (std::vector<unsigned>{orv::SB_LINEDOWN, orv::SB_PAGEDOWN}));
    EXPECT_EQ(stubborn.positions.front(), 1);  // where the bar would have gone
    stubborn.SetScrollPos(orv::SB_VERT, 7);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 7);

    // Dragging the thumb to 30 and letting go: tracking, then the thumb position and the
    // end of the scroll (a view that only takes the thumb position moves on release).
    auto drag = [](orv::CView& v, int to) {
        QScrollBar* bar = v.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(to);
        bar->setSliderDown(false);
    };
    stubborn.codes.clear();
    stubborn.positions.clear();
    drag(stubborn, 30);
    EXPECT_EQ(stubborn.codes, (std::vector<unsigned>{orv::SB_THUMBTRACK, orv::SB_THUMBPOSITION, orv::SB_ENDSCROLL}));
    EXPECT_EQ(stubborn.positions[0], 30);
    EXPECT_EQ(stubborn.positions[1], 30);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 7);  // it set nothing
    EXPECT_EQ(stubborn.verticalScrollBar()->sliderPosition(), 7);
    drag(plain, 20);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 20);
}

}  // namespace
