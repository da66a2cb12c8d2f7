// The drawing interface that every picture of the program draws through (a device
// context of the class library): pens, brushes, fonts, lines, rectangles, ellipses,
// polygons, text and its extent, text colour and background mode, and the device's
// capabilities (resolution, size in millimetres). Coordinates are device units.
// Backends: the Qt painter (screen, printer, image files; framework/ui) and the
// recording context below, which logs every operation for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct CPoint {
    int x = 0, y = 0;
    bool operator==(const CPoint&) const = default;
};
struct CSize {
    int cx = 0, cy = 0;
    bool operator==(const CSize&) const = default;
};
struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void DeflateRect(int dx, int dy) { left += dx; right -= dx; top += dy; bottom -= dy; }
    void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    bool operator==(const CRect&) const = default;
};

// Pen styles.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
// Brush styles and hatches.
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Text alignment (SetTextAlign).
enum : unsigned {
    TA_LEFT = 0, TA_TOP = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24
};
// DrawText formats.
enum : unsigned {
    DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
    DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400
};
// Font weights.
enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
// Device capabilities (GetDeviceCaps).
enum : int { HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };
// Frame controls (DrawFrameControl): push buttons of the grids.
enum : unsigned { DFC_BUTTON = 4, DFCS_BUTTONPUSH = 0x10, DFCS_PUSHED = 0x200 };
// Stock objects (SelectStockObject).
enum : int {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
    WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8
};

struct LogPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = RGB(0, 0, 0);
    bool operator==(const LogPen&) const = default;
};
struct LogBrush {
    int style = BS_SOLID;
    COLORREF color = RGB(255, 255, 255);
    int hatch = 0;
    bool operator==(const LogBrush&) const = default;
};
// A font as the class library created it. height < 0: character height in device units;
// height > 0: cell height; 0: the device's default size. width 0: the face's own.
struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;  // tenths of a degree
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName = "MS Sans Serif";
    bool operator==(const LogFont&) const = default;
};

struct TextMetrics {
    int tmHeight = 0, tmAscent = 0, tmDescent = 0, tmAveCharWidth = 0, tmExternalLeading = 0;
};

class CDC {
public:
    virtual ~CDC() = default;

    // Selection returns what was selected before, so callers can restore it.
    virtual LogPen SelectPen(const LogPen& pen) = 0;
    virtual LogBrush SelectBrush(const LogBrush& brush) = 0;
    virtual LogFont SelectFont(const LogFont& font) = 0;
    void SelectStockObject(int object);
    virtual LogPen GetCurrentPen() const = 0;
    virtual LogBrush GetCurrentBrush() const = 0;
    virtual LogFont GetCurrentFont() const = 0;

    virtual COLORREF SetTextColor(COLORREF c) = 0;
    virtual COLORREF SetBkColor(COLORREF c) = 0;
    virtual int SetBkMode(int mode) = 0;
    virtual unsigned SetTextAlign(unsigned align) = 0;

    virtual CPoint MoveTo(int x, int y) = 0;  // returns the previous position
    virtual void LineTo(int x, int y) = 0;
    virtual void Rectangle(int l, int t, int r, int b) = 0;  // outlined with the pen, filled with the brush
    virtual void Ellipse(int l, int t, int r, int b) = 0;
    // The outline of the ellipse in (l, t, r, b) from where the ray from its centre through
    // (x1, y1) meets it, counter-clockwise as the screen shows it, to the ray through
    // (x2, y2); equal rays draw the whole ellipse. Pen only, no fill.
    virtual void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) = 0;
    virtual void Polygon(const std::vector<CPoint>& points) = 0;
    virtual void Polyline(const std::vector<CPoint>& points) = 0;
    virtual void FillSolidRect(const CRect& r, COLORREF c) = 0;
    virtual void FillRect(const CRect& r, const LogBrush& brush) = 0;
    virtual void FrameRect(const CRect& r, const LogBrush& brush) = 0;
    virtual void SetPixel(int x, int y, COLORREF c) = 0;
    virtual void DrawFrameControl(const CRect& r, unsigned type, unsigned state) = 0;
    // The dotted frame that marks the item with the keyboard focus; it inverts what lies
    // under it, so drawing it twice takes it away.
    virtual void DrawFocusRect(const CRect& r) = 0;

    virtual void TextOut(int x, int y, const std::string& text) = 0;  // text: stored bytes
    // Returns the height of the text drawn; with DT_CALCRECT only measures into r.
    virtual int DrawText(const std::string& text, CRect& r, unsigned format) = 0;
    virtual CSize GetTextExtent(const std::string& text) const = 0;
    virtual TextMetrics GetTextMetrics() const = 0;

    virtual int GetDeviceCaps(int index) const = 0;
    virtual bool IsPrinting() const { return false; }
    // False for a context that only records (a metafile): it has no device of its own to
    // measure text or report capabilities with, so callers estimate from a reference device.
    virtual bool HasAttributeContext() const { return true; }

    // Saves the selected objects, colours and modes; RestoreDC(-1) restores the last save.
    virtual int SaveDC() = 0;
    virtual bool RestoreDC(int saved) = 0;

    void MoveTo(CPoint p) { MoveTo(p.x, p.y); }
    void LineTo(CPoint p) { LineTo(p.x, p.y); }
    void Rectangle(const CRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void Ellipse(const CRect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
    void TextOut(CPoint p, const std::string& text) { TextOut(p.x, p.y, text); }
};

// What a device context keeps between calls: the selected objects, the text and
// background settings and the current position.
struct DcState {
    LogPen pen;
    LogBrush brush;
    LogFont font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
    CPoint pos;
};

// SaveDC: pushes state on saved and returns its number (from 1).
inline int SaveDcState(std::vector<DcState>& saved, const DcState& state) {
    saved.push_back(state);
    return static_cast<int>(saved.size());
}

// RestoreDC: makes save number `which` (negative: counted back, -1 the last save)
// the state again and drops it with every later save. Returns how many saves
// were dropped, 0 when there is no such save.
inline int RestoreDcState(std::vector<DcState>& saved, int which, DcState& state) {
    const int n = static_cast<int>(saved.size());
    const int index = which < 0 ? n + which : which - 1;
    if (index < 0 || index >= n) return 0;
    state = saved[static_cast<size_t>(index)];
    saved.resize(static_cast<size_t>(index));
    return n - index;
}

// Deterministic text measure of the recording context: each character is the font's
// width wide (half the font's height when it has no width, at least 1) and a line is
// the font's height (16 when it has none).
CSize RecordingTextExtent(const LogFont& font, const std::string& text);

// One operation a recording context saw.
struct DcOp {
    std::string name;       // "LineTo", "Rectangle", "TextOut", "SelectPen", ...
    std::vector<int> args;  // coordinates, colours, styles in the order of the call
    std::string text;       // texts and font faces
    std::string ToString() const;  // e.g. "LineTo(10,20)", "TextOut(1,2,\"abc\")"
};

class CRecordingDC : public CDC {
public:
    // A screen-like device: 96 dots per inch, 1024 x 768 dots, 270 x 203 mm.
    CRecordingDC();

    void SetDeviceCaps(int index, int value);
    void SetPrinting(bool printing) { m_printing = printing; }

    const std::vector<DcOp>& Ops() const { return m_ops; }
    std::vector<std::string> OpStrings() const;
    // Operations of the given names only (for example the drawing without selections).
    std::vector<std::string> OpStrings(const std::vector<std::string>& names) const;
    void Clear() { m_ops.clear(); }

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
    int SaveDC() override;
    bool RestoreDC(int saved) override;

    // Current state, for tests.
    COLORREF TextColor() const { return m_state.textColor; }
    COLORREF BkColor() const { return m_state.bkColor; }
    int BkMode() const { return m_state.bkMode; }
    CPoint Position() const { return m_state.pos; }

protected:
    void Log(std::string name, std::vector<int> args, std::string text = std::string());
    std::vector<DcOp> m_ops;

private:
    DcState m_state;
    std::vector<DcState> m_saved;
    int m_horzSize = 270, m_vertSize = 203, m_horzRes = 1024, m_vertRes = 768, m_dpiX = 96, m_dpiY = 96;
    bool m_printing = false;
};

}  // namespace orv
