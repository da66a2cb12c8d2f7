// A recorded drawing as the pictures other programs read: PNG and SVG by playback, and
// the clipboard carrying image, PNG, SVG and the ".emf" bytes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "framework/ui/clipboard.h"
#include "framework/ui/metafileimage.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;

// The reference screen of every copied picture: 768 pixels over 162 mm of height, and a
// picture of 100 x 80 of its pixels (21 hundredths of a millimetre each, truncated as
// the program computes it: 100 x 162 / 768 = 21.09).
CEnhMetaFile Sample(CRect frame = {0, 0, 100 * 21, 80 * 21}) {
    CRecordingDC screen;
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    screen.SetDeviceCaps(HORZRES, 1024);
    screen.SetDeviceCaps(HORZSIZE, 216);
    CMetaFileDC dc(&screen, frame, "Structure");
    LogFont font;
    font.height = 16;
    font.faceName = "Times New Roman";
    dc.SelectFont(font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 10, "Pedigree 7");
    dc.SelectPen({PS_SOLID, 2, RGB(0, 0, 0)});
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Rectangle(10, 40, 30, 60);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.Ellipse(50, 40, 70, 60);
    return dc.Close();
}

bool IsBlack(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }
bool IsWhite(QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; }

int DarkPixels(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += IsBlack(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

TEST(FwClipboard, ImageHasTheFrameSizeInReferencePixels) {
    orv_test::EnsureQtApp();
    const CEnhMetaFile mf = Sample();
    EXPECT_EQ(MetaFilePixelRect(mf), QRect(0, 0, 100, 80));  // 2100 x 768 / 16200 = 99.6 -> 100
    const QImage image = MetaFileToImage(mf);
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_TRUE(IsBlack(image.pixelColor(20, 50)));  // inside the black square
    EXPECT_TRUE(IsWhite(image.pixelColor(60, 50)));  // inside the white circle
    EXPECT_TRUE(IsBlack(image.pixelColor(50, 50)));  // the circle's outline, left
    EXPECT_TRUE(IsWhite(image.pixelColor(90, 75)));  // background
    EXPECT_GT(DarkPixels(image, QRect(0, 10, 90, 16)), 20);  // the text

    const QImage twice = MetaFileToImage(mf, 2.0);
    ASSERT_EQ(twice.size(), QSize(200, 160));
    EXPECT_TRUE(IsBlack(twice.pixelColor(40, 100)));
    EXPECT_TRUE(IsWhite(twice.pixelColor(120, 100)));
}

TEST(FwClipboard, EmptyFrameTakesTheDrawingsBounds) {
    orv_test::EnsureQtApp();
    CMetaFileDC dc(nullptr, CRect{}, "");
    dc.Rectangle(5, 6, 40, 30);
    dc.MoveTo(0, 0);
    dc.LineTo(50, 20);
    const CEnhMetaFile mf = dc.Close();
    EXPECT_EQ(MetaFilePixelRect(mf), QRect(0, 0, 51, 31));
    EXPECT_EQ(MetaFileToImage(mf).size(), QSize(51, 31));
}

TEST(FwClipboard, SvgHoldsTitleTextAndShapes) {
    orv_test::EnsureQtApp();
    const QByteArray svg = MetaFileToSvg(Sample());
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(svg.contains("<title>Structure</title>")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("Pedigree 7"));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 100 80\""));
    EXPECT_TRUE(svg.contains("<rect") || svg.contains("<path") || svg.contains("<polygon"));

    CEnhMetaFile untitled = Sample();
    untitled.description.clear();
    EXPECT_TRUE(MetaFileToSvg(untitled).contains("<title>Structure</title>"));
}

TEST(FwClipboard, ClipboardOffersImagePngSvgAndEmf) {
    orv_test::EnsureQtApp();
    const CEnhMetaFile mf = Sample();
    QGuiApplication::clipboard()->setText("something else");
    ASSERT_TRUE(SetClipboardMetaFile(mf));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());  // emptied first
    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(100, 80));

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(kMimePng), "PNG"));
    EXPECT_EQ(png.size(), QSize(100, 80));
    EXPECT_TRUE(IsBlack(png.pixelColor(20, 50)));

    EXPECT_TRUE(data->data(kMimeSvg).contains("Pedigree 7"));

    const QByteArray emf = data->data(kMimeEmf);
    const std::vector<uint8_t> expected = WriteEnhMetaFile(mf);
    ASSERT_EQ(static_cast<size_t>(emf.size()), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(emf.constData())));
    // The record type of the header and the signature " EMF" at byte 40.
    EXPECT_EQ(static_cast<uint8_t>(emf[0]), 1);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
}

}  // namespace
