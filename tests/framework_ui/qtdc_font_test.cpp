// A font's width on the Qt device context: the 15 by 5 script font of the parameter labels
// and formulas is measured and drawn five pixels a character (an average width of 0 keeps
// the face's own), so its sub- and superscripts fit where the drawing code puts them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "framework/ui/dcqt.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;

LogFont Courier(int height, int width) {
    LogFont f;
    f.height = height;
    f.width = width;
    f.faceName = "Courier New";
    return f;
}

// The columns from the first to the last one with ink, drawing text at x = 10; 0 when
// nothing was drawn.
int InkWidth(const LogFont& font, const std::string& text) {
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtDC dc(&image, &painter);
        dc.SelectFont(font);
        dc.TextOut(10, 5, text);
    }
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

int Extent(const LogFont& font, const std::string& text) {
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    CQtDC dc(&image, &painter);
    dc.SelectFont(font);
    return dc.GetTextExtent(text).cx;
}

TEST(FwQtDcFont, TheAverageWidthOfTheFontIsTheOneDrawnAndMeasured) {
    orv_test::EnsureQtApp();
    const std::string text = "MMMMMMMMMMMMMMMMMMMM";  // 20 characters of a typewriter face
    struct Case {
        int width;
        int low, high;  // the extent of the 20 characters
    };
    // Width 5: 100 pixels, give or take the rounding of the stretch; width 10: twice that.
    for (const Case& c : {Case{5, 90, 110}, Case{10, 185, 215}}) {
        SCOPED_TRACE(c.width);
        const LogFont font = Courier(15, c.width);
        const int extent = Extent(font, text);
        EXPECT_GE(extent, c.low);
        EXPECT_LE(extent, c.high);
        // The ink ends within the extent: the text is drawn at the width it is measured at.
        const int ink = InkWidth(font, text);
        EXPECT_GT(ink, c.low - 10);
        EXPECT_LE(ink, extent + 2);
    }
    // Width 0: the face's own width, wider than 5 a character at this height.
    EXPECT_GT(Extent(Courier(15, 0), text), 110);
    // The height stays the one asked for.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    CQtDC dc(&image, &painter);
    dc.SelectFont(Courier(15, 5));
    EXPECT_NEAR(dc.GetTextMetrics().tmHeight, 15, 1);
}

}  // namespace
