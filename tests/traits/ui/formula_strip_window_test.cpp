// The formula strip's window offscreen, embedded the way its host dialog embeds it: a
// child placed in a given rectangle, terms written, Measure, repaint.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <string>

#include "tests/common/qt_app.h"
#include "traits/ui/formulaviewdlg.h"

namespace {

using orv::CFormulaViewDlg;
using orv::ParamLabel;

ParamLabel Term(int kind, const std::string& text, const std::string& index = "", const std::string& tag = "") {
    ParamLabel l;
    l.kind = kind;
    l.text = text;
    l.subscript = index;
    l.superscript = tag;
    return l;
}

void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// qₐ + σ²ₐ + σ²ₑ + μ₁ * h² - ... : wider than the 180-pixel strip by more than two steps of
// its scroll bar; one step hides the first term, the rest stays in view.
std::vector<ParamLabel> Formula() {
    return {Term(0, "q", "A"), Term(0, "+"), Term(1, "s", "a", "2"), Term(0, "+"), Term(1, "s", "e", "2"),
            Term(0, "+"),      Term(1, "m", "1"), Term(0, "*"),      Term(0, "h", "", "2"), Term(0, "-"),
            Term(1, "b", "12", "M"), Term(0, "/"), Term(1, "r", "", "2"), Term(0, "+"), Term(1, "t", "1", "1"),
            Term(0, "-"), Term(1, "s", "ad", "2"), Term(0, "+"), Term(1, "g", "2", "M")};
}

// The application exists before the fixture's widgets.
struct QtAppFirst {
    QtAppFirst() { orv_test::EnsureQtApp(); }
};

class FormulaStripWindow : public ::testing::Test, private QtAppFirst {
protected:
    void SetUp() override {
        host.resize(220, 100);
        ASSERT_TRUE(strip.CreatePanel(&host));
        strip.setGeometry(20, 10, kWidth, 76);
        strip.terms = Formula();
        strip.Measure();
        strip.update();
        host.show();
        Pump();
    }
    void TriggerArrow(bool right) {
        strip.ScrollBar()->triggerAction(right ? QAbstractSlider::SliderSingleStepAdd
                                               : QAbstractSlider::SliderSingleStepSub);
    }
    static constexpr int kWidth = 180;
    QWidget host;
    CFormulaViewDlg strip;
};

TEST_F(FormulaStripWindow, ABorderlessChildWithABarWhileTheLineIsWider) {
    EXPECT_EQ(strip.objectName(), "478");
    EXPECT_EQ(strip.parentWidget(), &host);
    EXPECT_FALSE(strip.isWindow());
    ASSERT_GT(strip.totalWidth, kWidth);
    QScrollBar* bar = strip.ScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), strip.totalWidth);
    EXPECT_EQ(bar->value(), 0);
    // The bar lies along the bottom, outside the client area that is drawn on.
    EXPECT_EQ(bar->geometry().bottom(), strip.height() - 1);
    EXPECT_EQ(strip.ClientRect().bottom, strip.height() - bar->height());
    EXPECT_EQ(strip.ClientRect().Width(), kWidth);

    // A short formula fits: no bar, the whole panel is client.
    strip.terms = {Term(1, "m", "1"), Term(0, "+"), Term(0, "h", "", "2")};
    strip.Measure();
    Pump();
    EXPECT_LT(strip.totalWidth, kWidth);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(strip.ClientRect().bottom, strip.height());
}

TEST_F(FormulaStripWindow, OnlyTheArrowsMoveTheLine) {
    QScrollBar* bar = strip.ScrollBar();
    TriggerArrow(true);
    EXPECT_EQ(strip.scrollOffset, -18);
    EXPECT_EQ(strip.ScrollPosition(), 18);
    EXPECT_EQ(bar->value(), 18);

    // A page click, a dragged thumb and the ends of the track change nothing.
    for (auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub,
                        QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMaximum}) {
        SCOPED_TRACE(action);
        bar->triggerAction(action);
        EXPECT_EQ(strip.scrollOffset, -18);
        EXPECT_EQ(bar->value(), 18);
    }
    bar->setSliderPosition(100);
    EXPECT_EQ(strip.scrollOffset, -18);
    EXPECT_EQ(bar->value(), 18);
    bar->setValue(150);
    EXPECT_EQ(strip.scrollOffset, -18);
    EXPECT_EQ(bar->value(), 18);

    // The right arrow stops where a whole step would pass the line's end.
    const int room = strip.totalWidth - strip.ClientRect().Width();
    for (int i = 0; i < 100; ++i) TriggerArrow(true);
    EXPECT_EQ(strip.ScrollPosition(), room / 18 * 18);
    EXPECT_EQ(bar->value(), strip.ScrollPosition());
    for (int i = 0; i < 100; ++i) TriggerArrow(false);
    EXPECT_EQ(strip.ScrollPosition(), 0);
    EXPECT_EQ(strip.scrollOffset, 0);
}

TEST_F(FormulaStripWindow, MeasureAndResizeReturnToTheStart) {
    TriggerArrow(true);
    TriggerArrow(true);
    ASSERT_EQ(strip.scrollOffset, -36);
    strip.resize(kWidth - 40, strip.height());
    Pump();
    EXPECT_EQ(strip.scrollOffset, 0);
    EXPECT_EQ(strip.ScrollBar()->value(), 0);
    EXPECT_TRUE(strip.ScrollBar()->isVisible());

    TriggerArrow(true);
    ASSERT_EQ(strip.scrollOffset, -18);
    strip.Measure();
    EXPECT_EQ(strip.scrollOffset, 0);
    EXPECT_EQ(strip.ScrollBar()->value(), 0);

    // Wide enough for the whole line: the bar goes.
    strip.resize(strip.totalWidth + 5, strip.height());
    Pump();
    EXPECT_FALSE(strip.ScrollBar()->isVisible());
    EXPECT_EQ(strip.ScrollBar()->maximum(), 0);
}

// The host with the strip scrolled once, for a person to look at.
TEST_F(FormulaStripWindow, Screenshot) {
    TriggerArrow(true);
    Pump();
    const QImage image = host.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The text is drawn: dark pixels inside the frame, whose lines stand 3 and 15 pixels
    // inside the client.
    const QImage panel = strip.grab().toImage();
    int dark = 0;
    for (int y = 17; y < strip.ClientRect().bottom - 17; ++y)
        for (int x = 5; x < panel.width() - 5; ++x)
            if (QColor(panel.pixel(x, y)).lightness() < 100) ++dark;
    EXPECT_GT(dark, 200);
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/formula_strip.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
