// The drawing interface over QPainter: the screen (a view's paint), and printers and image
// files later. Without a painter the context only measures (a client DC outside a paint).
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <vector>

#include "framework/core/dc.h"

class QPaintDevice;
class QWidget;

namespace orv {

QColor ToQColor(COLORREF c);
QFont ToQFont(const LogFont& font, const QPaintDevice* device);

class CQtDC : public CDC {
public:
    // painter may be null: then drawing calls do nothing and only measures work.
    CQtDC(QPaintDevice* device, QPainter* painter);
    ~CQtDC() override;

    QPainter* Painter() const { return m_painter; }

    using CDC::Ellipse;
    using CDC::LineTo;
    using CDC::MoveTo;
    using CDC::Rectangle;
    using CDC::TextOut;
    LogPen SelectPen(const LogPen& pen) override;
    LogBrush SelectBrush(const LogBrush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    LogPen GetCurrentPen() const override { return m_state.pen; }
    LogBrush GetCurrentBrush() const override { return m_state.brush; }
    LogFont GetCurrentFont() const override { return m_state.font; }
    COLORREF SetTextColor(COLORREF c) override;
    COLORREF SetBkColor(COLORREF c) override;
    int SetBkMode(int mode) override;
    unsigned SetTextAlign(unsigned align) override;
    CPoint MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int l, int t, int r, int b) override;
    void Ellipse(int l, int t, int r, int b) override;
    void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override;
    void Polygon(const std::vector<CPoint>& points) override;
    void Polyline(const std::vector<CPoint>& points) override;
    void FillSolidRect(const CRect& r, COLORREF c) override;
    void FillRect(const CRect& r, const LogBrush& brush) override;
    void FrameRect(const CRect& r, const LogBrush& brush) override;
    void SetPixel(int x, int y, COLORREF c) override;
    void DrawFrameControl(const CRect& r, unsigned type, unsigned state) override;
    void DrawFocusRect(const CRect& r) override;
    void TextOut(int x, int y, const std::string& text) override;
    int DrawText(const std::string& text, CRect& r, unsigned format) override;
    CSize GetTextExtent(const std::string& text) const override;
    TextMetrics GetTextMetrics() const override;
    int GetDeviceCaps(int index) const override;
    bool IsPrinting() const override { return m_printing; }
    void SetPrinting(bool printing) { m_printing = printing; }
    int SaveDC() override;
    bool RestoreDC(int saved) override;

private:
    void ApplyPen();
    void ApplyBrush();
    QFont CurrentQFont() const;
    // Metrics of the font in use: the painter's while painting, else the selected one.
    QFontMetrics FontMetrics() const;
    QPaintDevice* m_device;
    QPainter* m_painter;
    DcState m_state;
    std::vector<DcState> m_saved;
    bool m_printing = false;
};

// A context for measuring text in a window's font outside its paint (the class library's
// client DC); drawing through it does nothing.
class CClientDC : public CQtDC {
public:
    explicit CClientDC(QWidget* window);
};

}  // namespace orv
