/*
 * Turns a recorded metafile into a raster image, PNG bytes or SVG bytes. MetaFilePixelRect finds
 * the drawing's rectangle in pixels. It takes the frame in hundredths of a millimetre and scales
 * it by the reference device's pixels per millimetre, or uses the bounds of the recorded
 * operations when the frame or the device sizes are missing. Each output shifts its painter so
 * that rectangle's top left lands at the origin, then replays the operations through a CQtDC.
 */
#include "framework/ui/metafileimage.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/ui/dcqt.h"
#include "framework/ui/services.h"

namespace orv {

namespace {

// Bounds of what the operations draw (text by the recording context's estimate).
QRect DrawingBounds(const std::vector<DcOp>& ops) {
    // The sentinels let the first point set every side; if no point is added, l stays above r.
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    auto add = [&](int x, int y) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    };
    LogFont font;
    for (const DcOp& op : ops) {
        const auto& a = op.args;
        // Only the height and width are kept, for the text extent estimate below.
        if (op.name == "SelectFont" && a.size() >= 4) {
            font.height = a[0];
            font.width = a[1];
        } else if ((op.name == "MoveTo" || op.name == "LineTo" || op.name == "SetPixel") && a.size() >= 2) {
            // MoveTo only moves the pen, so it draws nothing to bound.
            if (op.name != "MoveTo") add(a[0], a[1]);
        } else if ((op.name == "Rectangle" || op.name == "Ellipse" || op.name == "Arc" || op.name == "FillSolidRect" ||
                    op.name == "FillRect" || op.name == "FrameRect" || op.name == "DrawText" ||
                    op.name == "DrawFrameControl") &&
                   a.size() >= 4) {
            add(a[0], a[1]);
            add(a[2], a[3]);
        } else if (op.name == "Polygon" || op.name == "Polyline") {
            // Coordinates come in x,y pairs; an odd trailing value is ignored.
            for (size_t i = 0; i + 1 < a.size(); i += 2) add(a[i], a[i + 1]);
        } else if (op.name == "TextOut" && a.size() >= 2) {
            const CSize e = RecordingTextExtent(font, op.text);
            add(a[0], a[1]);
            add(a[0] + e.cx, a[1] + e.cy);
        }
    }
    if (l > r) return QRect(0, 0, 1, 1);
    // The two corners are inclusive.
    return QRect(QPoint(l, t), QPoint(r, b));
}

}  // namespace

QRect MetaFilePixelRect(const CEnhMetaFile& mf) {
    const CSize px = mf.devicePixels, mm = mf.deviceMillimetres;
    const CRect& f = mf.frame;
    if (f.IsRectEmpty() || px.cx <= 0 || px.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) {
        QRect r = DrawingBounds(mf.ops);
        // The fallback always includes the origin: bounds (10,20)-(99,49) give (0,0) sized 100x50.
        return QRect(std::min(0, r.left()), std::min(0, r.top()), std::max(1, r.right() + 1 - std::min(0, r.left())),
                     std::max(1, r.bottom() + 1 - std::min(0, r.top())));
    }
    auto toPx = [](int v, int pixels, int millimetres) {
        return static_cast<int>(std::lround(static_cast<double>(v) * pixels / (millimetres * 100.0)));
    };
    // Example: a right edge of 2540 on a device of 1920 px over 508 mm gives 2540*1920/50800 = 96
    // px.
    const int left = toPx(f.left, px.cx, mm.cx), top = toPx(f.top, px.cy, mm.cy);
    const int right = toPx(f.right, px.cx, mm.cx), bottom = toPx(f.bottom, px.cy, mm.cy);
    return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

QImage MetaFileToImage(const CEnhMetaFile& mf, double scale) {
    // A zero, negative or NaN scale draws at scale 1.
    if (!(scale > 0)) scale = 1.0;
    const QRect r = MetaFilePixelRect(mf);
    const QSize size(std::max(1, static_cast<int>(std::lround(r.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(r.height() * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Gives an opaque white background where nothing is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    // The translation comes after the scale, so it is in drawing units.
    painter.translate(-r.left(), -r.top());
    CQtDC dc(&image, &painter);
    PlayMetaFile(dc, mf);
    painter.end();
    return image;
}

QByteArray MetaFileToPng(const CEnhMetaFile& mf, double scale) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MetaFileToImage(mf, scale).save(&buffer, "PNG");
    return bytes;
}

QByteArray MetaFileToSvg(const CEnhMetaFile& mf) {
    const QRect r = MetaFilePixelRect(mf);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(r.size());
    svg.setViewBox(QRect(QPoint(0, 0), r.size()));
    svg.setTitle(mf.description.empty() ? QStringLiteral("Structure") : ToQt(mf.description));
    // The drawing's units are the reference device's pixels.
    if (mf.deviceMillimetres.cy > 0 && mf.devicePixels.cy > 0)
        svg.setResolution(std::max(1, static_cast<int>(std::lround(mf.devicePixels.cy * 25.4 / mf.deviceMillimetres.cy))));
    QPainter painter;
    // A generator that cannot start painting yields an empty array.
    if (!painter.begin(&svg)) return {};
    painter.translate(-r.left(), -r.top());
    CQtDC dc(&svg, &painter);
    PlayMetaFile(dc, mf);
    painter.end();
    return bytes;
}

}  // namespace orv
