#include "traits/formulastrip.h"

#include <algorithm>
#include <string>

#include "framework/core/symbolfont.h"

namespace orv {

namespace {
LogFont Font(const char* face, int height, int width) {
    LogFont f;
    f.faceName = face;
    f.height = height;
    f.width = width;
    return f;
}

// The index's top lies this far above the symbol's bottom, the tag's this far above the
// symbol's top.
constexpr int kIndexRaise = 13 - 4;
constexpr int kTagRaise = 3;
// The frame stands this far inside the client, at the sides and at top and bottom.
constexpr int kFrameInsetX = 3;
constexpr int kFrameInsetY = 15;

bool IsGreek(const ParamLabel& term) { return term.kind != 0; }

// The symbol as drawn: a letter of the symbol font becomes its Greek letter.
std::string SymbolText(const ParamLabel& term) {
    return IsGreek(term) ? SymbolFontText(term.text) : term.text;
}
}  // namespace

LogFont FormulaPlainFont() { return Font("Arial", 17, 0); }
// A face named "Symbol" may be a font of its own encoding without the Greek code points
// (and draws nothing on some devices), so the Greek letters are drawn in a serif face
// that has them, at the symbol font's size.
LogFont FormulaGreekFont() { return Font("Times New Roman", 19, 0); }
LogFont FormulaSmallFont() { return Font("Courier New", 15, 5); }

int CFormulaStrip::TermWidth(CDC& dc, const ParamLabel& term) {
    const LogFont previous = dc.SelectFont(IsGreek(term) ? FormulaGreekFont() : FormulaPlainFont());
    const int symbol = dc.GetTextExtent(SymbolText(term)).cx;
    dc.SelectFont(FormulaSmallFont());
    const int small = std::max(dc.GetTextExtent(term.subscript).cx, dc.GetTextExtent(term.superscript).cx);
    dc.SelectFont(previous);
    return symbol + small;
}

void CFormulaStrip::MeasureOn(CDC& dc, int windowWidth) {
    scrollStep = kScrollStep;
    int x = kLeftMargin;
    for (const ParamLabel& term : terms) x += TermWidth(dc, term);
    totalWidth = x + kRightMargin;
    ResetScroll(windowWidth);
}

void CFormulaStrip::ResetScroll(int windowWidth) {
    m_nScrollMax = windowWidth < totalWidth ? totalWidth : 0;
    m_nScrollPos = 0;
    scrollOffset = 0;
}

int CFormulaStrip::OnHScroll(HScroll request, int clientWidth) {
    switch (request) {
        case HScroll::LineLeft:
            if (m_nScrollPos - scrollStep < 0) return 0;
            m_nScrollPos -= scrollStep;
            scrollOffset += scrollStep;
            return scrollStep;
        case HScroll::LineRight:
            // Only while a whole step still shows more of the line.
            if (totalWidth - clientWidth < m_nScrollPos + scrollStep) return 0;
            m_nScrollPos += scrollStep;
            scrollOffset -= scrollStep;
            return -scrollStep;
        case HScroll::PageLeft:
        case HScroll::PageRight:
        case HScroll::Thumb:
            return 0;
    }
    return 0;
}

void CFormulaStrip::Paint(CDC& dc, const CRect& client) const {
    const LogFont previous = dc.SelectFont(FormulaPlainFont());
    const int h = dc.GetTextExtent("00").cy;
    int top = (client.Height() - h) / 2;
    if (top < 0) top = 1;
    top += client.top;
    const int indexTop = top + h - kIndexRaise;
    const int tagTop = top - kTagRaise;

    CRect frame = client;
    frame.left += kFrameInsetX;
    frame.right -= kFrameInsetX;
    frame.top += kFrameInsetY;
    frame.bottom -= kFrameInsetY;
    dc.Rectangle(frame);
    dc.SetBkMode(TRANSPARENT);

    int x = client.left + scrollOffset + kLeftMargin;
    for (const ParamLabel& term : terms) {
        dc.SelectFont(IsGreek(term) ? FormulaGreekFont() : FormulaPlainFont());
        const std::string symbol = SymbolText(term);
        dc.TextOut(x, top, symbol);
        x += dc.GetTextExtent(symbol).cx;
        dc.SelectFont(FormulaSmallFont());
        if (!term.subscript.empty()) dc.TextOut(x, indexTop, term.subscript);
        if (!term.superscript.empty()) dc.TextOut(x, tagTop, term.superscript);
        x += std::max(dc.GetTextExtent(term.subscript).cx, dc.GetTextExtent(term.superscript).cx);
    }
    dc.SelectFont(previous);
}

}  // namespace orv
