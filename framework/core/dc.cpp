/*
 * Implements the base context's stock-object selection, the fixed text measure and the recording
 * context used by tests. Every drawing or selection call on CRecordingDC appends one DcOp to m_ops
 * through Log. Selections and settings also swap the new value into m_state and return the old
 * one. Text measurement always uses the font currently in m_state, so its results depend on the
 * order of SelectFont calls. SaveDC and RestoreDC copy m_state to and from m_saved through the
 * header's helpers and leave the operation log untouched.
 */
#include "framework/core/dc.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orv {

// Goes through the virtual Select calls, so a recording context logs a stock object like any other
// selection. An unknown value does nothing, and the previous selection is never returned.
void CDC::SelectStockObject(int object) {
    switch (object) {
        case WHITE_BRUSH: SelectBrush({BS_SOLID, RGB(255, 255, 255), 0}); break;
        case LTGRAY_BRUSH: SelectBrush({BS_SOLID, RGB(192, 192, 192), 0}); break;
        case GRAY_BRUSH: SelectBrush({BS_SOLID, RGB(128, 128, 128), 0}); break;
        case DKGRAY_BRUSH: SelectBrush({BS_SOLID, RGB(64, 64, 64), 0}); break;
        case BLACK_BRUSH: SelectBrush({BS_SOLID, RGB(0, 0, 0), 0}); break;
        case NULL_BRUSH: SelectBrush({BS_NULL, RGB(0, 0, 0), 0}); break;
        case WHITE_PEN: SelectPen({PS_SOLID, 1, RGB(255, 255, 255)}); break;
        case BLACK_PEN: SelectPen({PS_SOLID, 1, RGB(0, 0, 0)}); break;
        case NULL_PEN: SelectPen({PS_NULL, 1, RGB(0, 0, 0)}); break;
        default: break;
    }
}

// Example: height -12 and width 0 give h = 12 and w = 6, so "abc" measures {18, 12}. Height 0
// gives 16 by 8 per character. The size counts bytes, not displayed characters.
CSize RecordingTextExtent(const LogFont& font, const std::string& text) {
    int h = font.height == 0 ? 16 : std::abs(font.height);
    int w = font.width != 0 ? std::abs(font.width) : std::max(1, h / 2);
    return {w * static_cast<int>(text.size()), h};
}

// Arguments come first, then the quoted text. TextOut and DrawText always show the quotes, even
// with empty text, as in "TextOut(1,2,\"\")". Other operations drop an empty text, as in
// "SelectPen(0,1,0)".
std::string DcOp::ToString() const {
    std::string s = name + "(";
    bool first = true;
    for (int a : args) {
        if (!first) s += ',';
        s += std::to_string(a);
        first = false;
    }
    if (!text.empty() || name == "TextOut" || name == "DrawText") {
        if (!first) s += ',';
        s += '"' + text + '"';
    }
    return s + ")";
}

CRecordingDC::CRecordingDC() = default;

// Indices other than the six listed are ignored here, and GetDeviceCaps returns 0 for them.
void CRecordingDC::SetDeviceCaps(int index, int value) {
    switch (index) {
        case HORZSIZE: m_horzSize = value; break;
        case VERTSIZE: m_vertSize = value; break;
        case HORZRES: m_horzRes = value; break;
        case VERTRES: m_vertRes = value; break;
        case LOGPIXELSX: m_dpiX = value; break;
        case LOGPIXELSY: m_dpiY = value; break;
        default: break;
    }
}

int CRecordingDC::GetDeviceCaps(int index) const {
    switch (index) {
        case HORZSIZE: return m_horzSize;
        case VERTSIZE: return m_vertSize;
        case HORZRES: return m_horzRes;
        case VERTRES: return m_vertRes;
        case LOGPIXELSX: return m_dpiX;
        case LOGPIXELSY: return m_dpiY;
        default: return 0;
    }
}

void CRecordingDC::Log(std::string name, std::vector<int> args, std::string text) {
    m_ops.push_back(DcOp{std::move(name), std::move(args), std::move(text)});
}

std::vector<std::string> CRecordingDC::OpStrings() const {
    std::vector<std::string> out;
    out.reserve(m_ops.size());
    for (const auto& op : m_ops) out.push_back(op.ToString());
    return out;
}

// Keeps the recorded order. Each operation appears at most once, however often its name is
// repeated in names.
std::vector<std::string> CRecordingDC::OpStrings(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& op : m_ops)
        if (std::find(names.begin(), names.end(), op.name) != names.end()) out.push_back(op.ToString());
    return out;
}

LogPen CRecordingDC::SelectPen(const LogPen& pen) {
    Log("SelectPen", {pen.style, pen.width, static_cast<int>(pen.color)});
    // The operation is logged before the state changes. std::exchange hands back the old pen,
    // which the CDC contract requires so that callers can restore it.
    return std::exchange(m_state.pen, pen);
}

LogBrush CRecordingDC::SelectBrush(const LogBrush& brush) {
    Log("SelectBrush", {brush.style, static_cast<int>(brush.color), brush.hatch});
    return std::exchange(m_state.brush, brush);
}

LogFont CRecordingDC::SelectFont(const LogFont& font) {
    // Italic, underline and strike-out are kept in the state but not logged, so two fonts that
    // differ only in them record the same operation.
    Log("SelectFont", {font.height, font.width, font.weight, font.escapement}, font.faceName);
    return std::exchange(m_state.font, font);
}

COLORREF CRecordingDC::SetTextColor(COLORREF c) {
    Log("SetTextColor", {static_cast<int>(c)});
    return std::exchange(m_state.textColor, c);
}

COLORREF CRecordingDC::SetBkColor(COLORREF c) {
    Log("SetBkColor", {static_cast<int>(c)});
    return std::exchange(m_state.bkColor, c);
}

int CRecordingDC::SetBkMode(int mode) {
    Log("SetBkMode", {mode});
    return std::exchange(m_state.bkMode, mode);
}

unsigned CRecordingDC::SetTextAlign(unsigned align) {
    Log("SetTextAlign", {static_cast<int>(align)});
    return std::exchange(m_state.textAlign, align);
}

CPoint CRecordingDC::MoveTo(int x, int y) {
    Log("MoveTo", {x, y});
    // Only MoveTo returns the previous position; LineTo also moves the current position but
    // returns nothing.
    return std::exchange(m_state.pos, CPoint{x, y});
}

void CRecordingDC::LineTo(int x, int y) {
    Log("LineTo", {x, y});
    m_state.pos = {x, y};
}

void CRecordingDC::Rectangle(int l, int t, int r, int b) { Log("Rectangle", {l, t, r, b}); }
void CRecordingDC::Ellipse(int l, int t, int r, int b) { Log("Ellipse", {l, t, r, b}); }
void CRecordingDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    Log("Arc", {l, t, r, b, x1, y1, x2, y2});
}

void CRecordingDC::Polygon(const std::vector<CPoint>& points) {
    std::vector<int> a;
    // Points are flattened into x,y pairs, so an empty list records "Polygon()".
    for (auto p : points) a.insert(a.end(), {p.x, p.y});
    Log("Polygon", std::move(a));
}

void CRecordingDC::Polyline(const std::vector<CPoint>& points) {
    std::vector<int> a;
    for (auto p : points) a.insert(a.end(), {p.x, p.y});
    Log("Polyline", std::move(a));
}

void CRecordingDC::FillSolidRect(const CRect& r, COLORREF c) {
    Log("FillSolidRect", {r.left, r.top, r.right, r.bottom, static_cast<int>(c)});
}

void CRecordingDC::FillRect(const CRect& r, const LogBrush& brush) {
    // Only the brush colour is logged; its style and hatch do not appear in the record.
    Log("FillRect", {r.left, r.top, r.right, r.bottom, static_cast<int>(brush.color)});
}

void CRecordingDC::FrameRect(const CRect& r, const LogBrush& brush) {
    Log("FrameRect", {r.left, r.top, r.right, r.bottom, static_cast<int>(brush.color)});
}

void CRecordingDC::SetPixel(int x, int y, COLORREF c) { Log("SetPixel", {x, y, static_cast<int>(c)}); }

void CRecordingDC::DrawFrameControl(const CRect& r, unsigned type, unsigned state) {
    Log("DrawFrameControl", {r.left, r.top, r.right, r.bottom, static_cast<int>(type), static_cast<int>(state)});
}

void CRecordingDC::DrawFocusRect(const CRect& r) { Log("DrawFocusRect", {r.left, r.top, r.right, r.bottom}); }

void CRecordingDC::TextOut(int x, int y, const std::string& text) { Log("TextOut", {x, y}, text); }

// With DT_CALCRECT the rectangle is resized from its left and top, and nothing is logged. Example:
// a default font and "hi" set right to left + 16 and bottom to top + 16. Either way the result is
// one line's height, whatever the wrapping flags.
int CRecordingDC::DrawText(const std::string& text, CRect& r, unsigned format) {
    CSize ext = GetTextExtent(text);
    if (format & DT_CALCRECT) {
        r.right = r.left + ext.cx;
        r.bottom = r.top + ext.cy;
        return ext.cy;
    }
    Log("DrawText", {r.left, r.top, r.right, r.bottom, static_cast<int>(format)}, text);
    return ext.cy;
}

CSize CRecordingDC::GetTextExtent(const std::string& text) const { return RecordingTextExtent(m_state.font, text); }

// All metrics are derived from the size of "x". With the default height of 16, descent is 3,
// ascent 13 and the average width 8.
TextMetrics CRecordingDC::GetTextMetrics() const {
    CSize one = RecordingTextExtent(m_state.font, "x");
    TextMetrics tm;
    tm.tmHeight = one.cy;
    tm.tmDescent = one.cy / 5;
    tm.tmAscent = one.cy - tm.tmDescent;
    tm.tmAveCharWidth = one.cx;
    return tm;
}

int CRecordingDC::SaveDC() { return SaveDcState(m_saved, m_state); }

// Succeeds only when some save is dropped. After two saves, -1 restores the second and leaves one
// save; 0 or 3 fail and change nothing.
bool CRecordingDC::RestoreDC(int saved) { return RestoreDcState(m_saved, saved, m_state) > 0; }

}  // namespace orv
