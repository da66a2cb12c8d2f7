/*
 * Implements CDC on QPainter. CQtDC keeps its own DcState (pen, brush, font, colours, modes and
 * current position). Selecting a pen, brush or font pushes it to the painter at once; text colour,
 * background colour, background mode and alignment stay in the state and are read at each text
 * call. Drawing calls do nothing without a painter, while measuring calls use the device and the
 * selected font, which is how CClientDC measures outside a paint. SaveDC and RestoreDC keep the
 * state stack and the painter's save stack in step.
 */
#include "framework/ui/dcqt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>

#include "framework/ui/services.h"

namespace orv {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QFont ToQFont(const LogFont& lf, const QPaintDevice* device) {
    QFont f(QString::fromStdString(lf.faceName));
    // A face that is not installed falls back by its kind: "Courier New" to a monospace
    // font, "Times New Roman" to a serif one, the rest ("Arial", "MS Sans Serif") to sans.
    const bool typewriter = lf.faceName.find("Courier") != std::string::npos;
    const bool serif = lf.faceName.find("Times") != std::string::npos;
    f.setStyleHint(typewriter ? QFont::TypeWriter : serif ? QFont::Serif : QFont::SansSerif);
    // A weight of 0 means FW_NORMAL; the value is clamped to Qt's 1..1000 range before the cast.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? FW_NORMAL : lf.weight, 1, 1000)));
    f.setItalic(lf.italic);
    f.setUnderline(lf.underline);
    f.setStrikeOut(lf.strikeOut);
    if (lf.height < 0) {
        f.setPixelSize(-lf.height);  // character height
    } else if (lf.height > 0) {
        // Cell height: scale the pixel size so that the line height matches.
        f.setPixelSize(lf.height);
        // Example: for a 20-pixel cell, if the face's line height at pixel size 20 is 25, the size
        // becomes round(20 * 20 / 25) = 16, which assumes line height grows in proportion to pixel
        // size.
        QFontMetrics fm(f, device);
        if (fm.height() > 0 && fm.height() != lf.height)
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(lf.height) * lf.height / fm.height()))));
    } else {
        // A height of 0 takes a default of 13 pixels.
        f.setPixelSize(13);
    }
    if (lf.width > 0) {
        // The average character width asked for: the face stretched (or narrowed) to it, as
        // the 15 by 5 scripts of the parameter labels and formulas are drawn.
        const QFontMetricsF fm(f, device);
        // Stretch is a percentage of the face's normal width: asking for 5 where the face averages
        // 7 gives round(500 / 7) = 71, clamped to Qt's 1..4000.
        if (fm.averageCharWidth() > 0)
            f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * lf.width / fm.averageCharWidth())), 1, 4000));
    }
    return f;
}

CQtDC::CQtDC(QPaintDevice* device, QPainter* painter) : m_device(device), m_painter(painter) {
    // The painter takes the default pen, brush and font at once, so anything drawn before the
    // first Select uses the DC's state and not whatever the painter held.
    if (m_painter != nullptr) {
        ApplyPen();
        ApplyBrush();
        m_painter->setFont(CurrentQFont());
    }
}

CQtDC::~CQtDC() = default;

QFont CQtDC::CurrentQFont() const { return ToQFont(m_state.font, m_device); }

QFontMetrics CQtDC::FontMetrics() const {
    // While painting, the painter already holds the selected font; without a painter, the font is
    // built from the state for the device.
    return QFontMetrics(m_painter != nullptr ? m_painter->font() : CurrentQFont(), m_device);
}

void CQtDC::ApplyPen() {
    if (m_painter == nullptr) return;
    const LogPen& p = m_state.pen;
    // With a null pen, outlines are not drawn; LineTo, Arc and Polyline skip drawing altogether.
    if (p.style == PS_NULL) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(p.color));
    // A width of 0 or less is drawn 1 pixel wide; any style not listed below, solid included,
    // becomes a solid line.
    pen.setWidth(std::max(1, p.width));
    switch (p.style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
    m_painter->setPen(pen);
}

namespace {
QBrush ToQBrush(const LogBrush& b) {
    if (b.style == BS_NULL) return Qt::NoBrush;
    if (b.style == BS_HATCHED) {
        Qt::BrushStyle s = Qt::HorPattern;
        switch (b.hatch) {
            case HS_VERTICAL: s = Qt::VerPattern; break;
            case HS_FDIAGONAL: s = Qt::FDiagPattern; break;
            case HS_BDIAGONAL: s = Qt::BDiagPattern; break;
            case HS_CROSS: s = Qt::CrossPattern; break;
            case HS_DIAGCROSS: s = Qt::DiagCrossPattern; break;
            // Any other hatch value draws horizontal lines, and any style other than null or
            // hatched gives a solid brush.
            default: break;
        }
        return QBrush(ToQColor(b.color), s);
    }
    return QBrush(ToQColor(b.color));
}
}  // namespace

void CQtDC::ApplyBrush() {
    if (m_painter != nullptr) m_painter->setBrush(ToQBrush(m_state.brush));
}

LogPen CQtDC::SelectPen(const LogPen& pen) {
    // Each Select swaps in the new value and returns the old one, so the caller can select it back
    // afterwards.
    LogPen old = std::exchange(m_state.pen, pen);
    ApplyPen();
    return old;
}

LogBrush CQtDC::SelectBrush(const LogBrush& brush) {
    LogBrush old = std::exchange(m_state.brush, brush);
    ApplyBrush();
    return old;
}

LogFont CQtDC::SelectFont(const LogFont& font) {
    LogFont old = std::exchange(m_state.font, font);
    if (m_painter != nullptr) m_painter->setFont(CurrentQFont());
    return old;
}

// These setters only record the value; TextOut and DrawText read it at each call.
COLORREF CQtDC::SetTextColor(COLORREF c) { return std::exchange(m_state.textColor, c); }
COLORREF CQtDC::SetBkColor(COLORREF c) { return std::exchange(m_state.bkColor, c); }
int CQtDC::SetBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }
unsigned CQtDC::SetTextAlign(unsigned align) { return std::exchange(m_state.textAlign, align); }

CPoint CQtDC::MoveTo(int x, int y) { return std::exchange(m_state.pos, CPoint{x, y}); }

void CQtDC::LineTo(int x, int y) {
    // The position moves even when nothing is drawn, so the next LineTo continues from here.
    if (m_painter != nullptr && m_state.pen.style != PS_NULL) m_painter->drawLine(m_state.pos.x, m_state.pos.y, x, y);
    m_state.pos = {x, y};
}

void CQtDC::Rectangle(int l, int t, int r, int b) {
    // The outline lies inside the rectangle, right and bottom edges excluded.
    if (m_painter != nullptr) m_painter->drawRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1));
}

// This uses the same box as Rectangle: (10, 10, 20, 20) gives Qt a 9 by 9 rectangle, so the shape
// stops short of the right and bottom edges.
void CQtDC::Ellipse(int l, int t, int r, int b) {
    if (m_painter != nullptr) m_painter->drawEllipse(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1));
}

void CQtDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    if (m_painter == nullptr || m_state.pen.style == PS_NULL) return;
    // Angles of the two rays on the screen (y grows downwards), counter-clockwise from three
    // o'clock as Qt counts them, in sixteenths of a degree.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double pi = 3.14159265358979323846;
    auto angle = [&](int x, int y) { return std::atan2(cy - y, x - cx) * 180.0 / pi; };
    const double a1 = angle(x1, y1), a2 = angle(x2, y2);
    // The arc runs counter-clockwise from the first ray to the second. A span of 0 or less wraps
    // by 360, so equal rays draw the whole ellipse. Example: rays at 90 and 0 degrees give -90,
    // which becomes 270.
    double span = a2 - a1;
    while (span <= 0.0) span += 360.0;
    m_painter->drawArc(QRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)),
                       static_cast<int>(std::lround(a1 * 16.0)), static_cast<int>(std::lround(span * 16.0)));
}

void CQtDC::Polygon(const std::vector<CPoint>& points) {
    // An empty point list draws nothing; Polyline needs at least two points.
    if (m_painter == nullptr || points.empty()) return;
    QPolygon poly;
    for (auto p : points) poly << QPoint(p.x, p.y);
    m_painter->drawPolygon(poly);
}

void CQtDC::Polyline(const std::vector<CPoint>& points) {
    if (m_painter == nullptr || points.size() < 2 || m_state.pen.style == PS_NULL) return;
    QPolygon poly;
    for (auto p : points) poly << QPoint(p.x, p.y);
    m_painter->drawPolyline(poly);
}

void CQtDC::FillSolidRect(const CRect& r, COLORREF c) {
    if (m_painter != nullptr) m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(c));
    m_state.bkColor = c;  // as the class library's FillSolidRect leaves it
}

void CQtDC::FillRect(const CRect& r, const LogBrush& brush) {
    if (m_painter != nullptr) m_painter->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQBrush(brush));
}

void CQtDC::FrameRect(const CRect& r, const LogBrush& brush) {
    // An empty rectangle draws nothing. Otherwise four 1-pixel strips are filled along the inside
    // of the edges, with the right and bottom strips at right - 1 and bottom - 1.
    if (m_painter == nullptr || r.IsRectEmpty()) return;
    QBrush b = ToQBrush(brush);
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), 1), b);
    m_painter->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), b);
    m_painter->fillRect(QRect(r.left, r.top, 1, r.Height()), b);
    m_painter->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), b);
}

void CQtDC::SetPixel(int x, int y, COLORREF c) {
    if (m_painter == nullptr) return;
    // Saved and restored so that the pen set for the pixel does not replace the selected pen on
    // the painter.
    m_painter->save();
    m_painter->setPen(ToQColor(c));
    m_painter->drawPoint(x, y);
    m_painter->restore();
}

void CQtDC::DrawFrameControl(const CRect& r, unsigned type, unsigned state) {
    // Only DFC_BUTTON is drawn; any other type does nothing.
    if (m_painter == nullptr || type != DFC_BUTTON || r.IsRectEmpty()) return;
    // A push button's 3-D edge, sunken when pushed, over the button face.
    QRect q(r.left, r.top, r.Width(), r.Height());
    m_painter->fillRect(q, QColor(192, 192, 192));
    // When pushed, the light and dark colours swap, so the top and left edges turn dark and the
    // button looks sunken.
    bool pushed = (state & DFCS_PUSHED) != 0;
    QColor light = pushed ? QColor(64, 64, 64) : QColor(255, 255, 255);
    QColor dark = pushed ? QColor(255, 255, 255) : QColor(64, 64, 64);
    m_painter->save();
    m_painter->setPen(light);
    m_painter->drawLine(q.left(), q.top(), q.right(), q.top());
    m_painter->drawLine(q.left(), q.top(), q.left(), q.bottom());
    m_painter->setPen(dark);
    m_painter->drawLine(q.left(), q.bottom(), q.right(), q.bottom());
    m_painter->drawLine(q.right(), q.top(), q.right(), q.bottom());
    m_painter->restore();
}

void CQtDC::DrawFocusRect(const CRect& r) {
    if (m_painter == nullptr || r.IsRectEmpty()) return;
    // Every other pixel of the frame inverted, as the platform draws it.
    m_painter->save();
    // XOR with white inverts each pixel, so drawing the same focus rectangle twice restores what
    // was there before.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter->setPen(QColor(255, 255, 255));
    // The exclusive right and bottom become the last pixel column and row. The checks against t
    // and l keep a frame one pixel high or wide from drawing a line twice, which under XOR would
    // cancel it out.
    const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    for (int x = l; x <= rr; x += 2) {
        m_painter->drawPoint(x, t);
        if (b != t) m_painter->drawPoint(x, b);
    }
    // The side runs start below the top row and stop above the bottom row, because the horizontal
    // runs already drew the corners.
    for (int y = t + 1; y < b; y += 2) {
        m_painter->drawPoint(l, y);
        if (rr != l) m_painter->drawPoint(rr, y);
    }
    m_painter->restore();
}

void CQtDC::TextOut(int x, int y, const std::string& text) {
    if (m_painter == nullptr) return;
    QString s = ToQt(text);
    const QFontMetrics fm = FontMetrics();
    int w = fm.horizontalAdvance(s);
    unsigned a = m_state.textAlign;
    int left = x;
    // Example: text 60 pixels wide at x = 100 starts at 70 when centred, at 40 when right-aligned
    // and at 100 otherwise.
    if ((a & TA_CENTER) == TA_CENTER)
        left = x - w / 2;
    else if (a & TA_RIGHT)
        left = x - w;
    // By default y is the top of the text, so the baseline sits one ascent lower. TA_BASELINE puts
    // the baseline at y, and TA_BOTTOM puts the bottom of the descent at y.
    int baseline = y + fm.ascent();
    if ((a & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (a & TA_BOTTOM)
        baseline = y - fm.descent();
    m_painter->save();
    // Escapement is in tenths of a degree, counter-clockwise; Qt rotates clockwise on a y-down
    // screen, hence the minus sign. Rotating about (x, y) turns the text around its reference
    // point: 900 turns it 90 degrees upwards.
    if (m_state.font.escapement != 0) {
        m_painter->translate(x, y);
        m_painter->rotate(-m_state.font.escapement / 10.0);
        m_painter->translate(-x, -y);
    }
    // The opaque box spans the text's width and one line height, from the top of the ascent.
    if (m_state.bkMode == OPAQUE)
        m_painter->fillRect(QRect(left, baseline - fm.ascent(), w, fm.height()), ToQColor(m_state.bkColor));
    m_painter->setPen(ToQColor(m_state.textColor));
    m_painter->drawText(left, baseline, s);
    m_painter->restore();
}

int CQtDC::DrawText(const std::string& text, CRect& r, unsigned format) {
    QString s = ToQt(text);
    int flags = 0;
    // Horizontal alignment always applies; vertical alignment is used only for single-line text,
    // and other text starts at the top.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    const QFontMetrics fm = FontMetrics();
    QRect q(r.left, r.top, r.Width(), r.Height());
    // This only measures. Wrapping text is measured within r's width, other text in a box too
    // large to constrain it; r's right and bottom are set from the result, and nothing is drawn.
    if (format & DT_CALCRECT) {
        QRect b = fm.boundingRect(QRect(r.left, r.top, (format & DT_WORDBREAK) ? r.Width() : 100000, 100000),
                                  flags, s);
        r.right = r.left + b.width();
        r.bottom = r.top + b.height();
        return b.height();
    }
    // Without a painter nothing is drawn, and one line height is returned.
    if (m_painter == nullptr) return fm.height();
    m_painter->save();
    if (m_state.bkMode == OPAQUE) m_painter->fillRect(q, ToQColor(m_state.bkColor));
    m_painter->setPen(ToQColor(m_state.textColor));
    QRect used;
    if (format & DT_NOCLIP)
        m_painter->drawText(q, flags | Qt::TextDontClip, s, &used);
    else {
        // The clip is intersected with any clip already set, and the restore below undoes it.
        m_painter->setClipRect(q, Qt::IntersectClip);
        m_painter->drawText(q, flags, s, &used);
    }
    m_painter->restore();
    return used.height();
}

CSize CQtDC::GetTextExtent(const std::string& text) const {
    const QFontMetrics fm = FontMetrics();
    return {fm.horizontalAdvance(ToQt(text)), fm.height()};
}

TextMetrics CQtDC::GetTextMetrics() const {
    const QFontMetrics fm = FontMetrics();
    TextMetrics tm;
    tm.tmHeight = fm.height();
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmExternalLeading = fm.leading();
    return tm;
}

int CQtDC::GetDeviceCaps(int index) const {
    if (m_device == nullptr) return 0;
    // A window draws on the screen: the screen's size is the device's.
    const QScreen* screen = nullptr;
    // Only a widget has a screen; for other devices the size comes from the device itself.
    if (m_device->devType() == QInternal::Widget) {
        const QWidget* w = static_cast<const QWidget*>(m_device);
        screen = w->screen();
    }
    switch (index) {
        case LOGPIXELSX: return m_device->logicalDpiX();
        case LOGPIXELSY: return m_device->logicalDpiY();
        case HORZRES: return screen ? screen->geometry().width() : m_device->width();
        case VERTRES: return screen ? screen->geometry().height() : m_device->height();
        case HORZSIZE:
            // The screen's physical size in millimetres is used when it reports one; otherwise it
            // is derived from pixels and logical DPI, so 1920 pixels at 96 dpi gives 1920 * 25.4 /
            // 96 = 508 mm.
            if (screen && screen->physicalSize().width() > 0) return qRound(screen->physicalSize().width());
            if (screen) return qRound(screen->geometry().width() * 25.4 / m_device->logicalDpiX());
            return m_device->widthMM();
        case VERTSIZE:
            if (screen && screen->physicalSize().height() > 0) return qRound(screen->physicalSize().height());
            if (screen) return qRound(screen->geometry().height() * 25.4 / m_device->logicalDpiY());
            return m_device->heightMM();
        default: return 0;
    }
}

int CQtDC::SaveDC() {
    // The DC state and the painter's save stack are pushed together, so RestoreDC can restore the
    // painter once for each state it drops.
    const int number = SaveDcState(m_saved, m_state);
    if (m_painter != nullptr) m_painter->save();
    return number;
}

bool CQtDC::RestoreDC(int saved) {
    const int dropped = RestoreDcState(m_saved, saved, m_state);
    if (m_painter != nullptr)
        for (int i = 0; i < dropped; ++i) m_painter->restore();
    // Returns false when RestoreDcState dropped no state.
    return dropped > 0;
}

// With no painter, only measuring works, with the window as the device.
CClientDC::CClientDC(QWidget* window) : CQtDC(window, nullptr) {}

}  // namespace orv
