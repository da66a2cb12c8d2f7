/*
 * Draws ParamLabel symbols for the serial analysis's parameter list and header on a drawing
 * context. Each call selects its fonts in turn (text, then Greek or text, then small for indices
 * and tags) and restores the previous font and background mode at the end. ParamListItemWidth
 * measures with the same fonts and margins that DrawParamListItem draws with, so the two must
 * change together.
 */
#include "simul/paramlabeldraw.h"

#include <algorithm>

#include "framework/core/symbolfont.h"

namespace orv {

namespace {

LogFont Font(const char* face, int height, int width) {
    LogFont f;
    f.faceName = face;
    f.height = height;
    f.width = width;
    f.weight = 0;
    return f;
}

// A face named "Symbol" may be a font of its own encoding without the Greek code points,
// so the Greek letters are drawn in a serif face that has them.
constexpr const char* kGreekFace = "Times New Roman";

// A non-zero kind maps the label's letters through SymbolFontText; kind 0 text is drawn as it is.
std::string SymbolOf(const ParamLabel& l) { return l.kind != 0 ? SymbolFontText(l.text) : l.text; }

void Frame3d(CDC& dc, const CRect& r, COLORREF c) {
    LogBrush b;
    b.color = c;
    dc.FrameRect(r, b);
}

}  // namespace

LogFont ParamListTextFont() { return Font("Courier New", 18, 0); }
LogFont ParamListGreekFont() { return Font(kGreekFace, 18, 0); }
LogFont ParamHeaderTextFont() { return Font("Courier New", 20, 8); }
LogFont ParamHeaderGreekFont() { return Font(kGreekFace, 18, 8); }
LogFont ParamSmallFont() { return Font("Courier New", 15, 5); }

void DrawParamListItem(CDC& dc, const CRect& item, const std::string& key, const ParamLabel& label, bool selectedWithFocus) {
    const int mode = dc.SetBkMode(TRANSPARENT);
    const LogFont previous = dc.SelectFont(ParamListTextFont());
    // The key box is as wide as three digits in the list text font.
    const int w = dc.GetTextExtent("555").cx;
    CRect keyBox = item;
    keyBox.right = item.left + w;
    CRect symbolArea = item;
    symbolArea.left = item.left + w;
    // A grey frame and a pushed button mark the selected, focused item; otherwise the frame is
    // white and the button raised.
    Frame3d(dc, symbolArea, selectedWithFocus ? RGB(129, 129, 129) : RGB(255, 255, 255));
    dc.DrawFrameControl(keyBox, DFC_BUTTON, DFCS_BUTTONPUSH | (selectedWithFocus ? DFCS_PUSHED : 0u));

    dc.SelectFont(label.kind != 0 ? ParamListGreekFont() : ParamListTextFont());
    const std::string symbol = SymbolOf(label);
    const CSize s = dc.GetTextExtent(symbol);
    int x = symbolArea.left + 4;
    // The symbol sits a third of the spare height down, at least 1 pixel: item height 24 with text
    // 18 gives top + 2.
    const int y = item.top + std::max((item.Height() - s.cy) / 3, 1);
    dc.TextOut(x, y, symbol);
    x += s.cx;

    dc.SelectFont(ParamSmallFont());
    // Subscript and superscript both start right after the symbol, one near the bottom and one
    // above the top, so they stack.
    if (!label.subscript.empty()) dc.TextOut(x, item.bottom - 13, label.subscript);
    if (!label.superscript.empty()) dc.TextOut(x, item.top - 3, label.superscript);

    dc.SelectFont(ParamListTextFont());
    const CSize k = dc.GetTextExtent(key);
    // A key wider than its box starts at the box's left edge instead of left of it.
    const int kx = std::max(keyBox.left, keyBox.left + (keyBox.Width() - k.cx) / 2);
    dc.TextOut(kx, item.top + (item.Height() - k.cy) / 2, key);
    dc.SelectFont(previous);
    dc.SetBkMode(mode);
}

int ParamListItemWidth(CDC& dc, const ParamLabel& label) {
    const LogFont previous = dc.SelectFont(ParamListTextFont());
    const int keyBox = dc.GetTextExtent("555").cx;
    dc.SelectFont(label.kind != 0 ? ParamListGreekFont() : ParamListTextFont());
    const int symbol = dc.GetTextExtent(SymbolOf(label)).cx;
    dc.SelectFont(ParamSmallFont());
    const int marks = std::max(dc.GetTextExtent(label.subscript).cx, dc.GetTextExtent(label.superscript).cx);
    dc.SelectFont(previous);
    // The first 4 matches the symbol's offset from the key box in DrawParamListItem; the second
    // leaves room after the marks.
    return keyBox + 4 + symbol + marks + 4;
}

void DrawParamHeaderItem(CDC& dc, const CRect& item, const ParamLabel& label) {
    const LogFont previous = dc.SelectFont(ParamHeaderTextFont());
    const int mode = dc.SetBkMode(TRANSPARENT);
    COLORREF colour = 0;
    const bool marked = label.pressed == 1;
    // The old text colour is saved and restored only for a marked label.
    if (marked) colour = dc.SetTextColor(kParamMarkColour);
    dc.SelectFont(label.kind != 0 ? ParamHeaderGreekFont() : ParamHeaderTextFont());
    const std::string symbol = SymbolOf(label);
    const CSize s = dc.GetTextExtent(symbol);
    // A symbol as wide as the item or wider draws nothing, though the colour and mode are still
    // restored.
    if (item.Width() > s.cx) {
        int x = item.left + std::max((item.Width() - s.cx) / 2, 0);
        int d = item.Height() - s.cy;
        // The symbol is raised by the spare height, and a text taller than the item is lowered by
        // 1 pixel instead: height 20 with text 18 draws at top - 2.
        if (d < 0) d = -1;
        dc.TextOut(x, item.top - d, symbol);
        x += s.cx;
        // The superscript beside the symbol, the subscript after it: in a header as low as
        // this one the two would overlap one above the other. The label reads as the
        // workbook writes it (sigma squared 1, then " SA" of an analogue).
        dc.SelectFont(ParamSmallFont());
        if (!label.superscript.empty()) {
            dc.TextOut(x, item.top - 3, label.superscript);
            x += dc.GetTextExtent(label.superscript).cx;
        }
        if (!label.subscript.empty()) dc.TextOut(x, item.bottom - 13, label.subscript);
    }
    if (marked) dc.SetTextColor(colour);
    dc.SetBkMode(mode);
    dc.SelectFont(previous);
}

}  // namespace orv
