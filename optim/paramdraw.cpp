/*
 * Measures, lays out and draws the parameter panel through a device context. A label is a main
 * text, in the symbol font when its kind is 1 and the serif font otherwise, with an optional
 * subscript and superscript in the small font placed in one column to its right. LayOutParamLabel
 * places the parts using the same measurements that ParamLabelWidth reports, and DrawParamLabel
 * draws at the rectangles it returns. DrawPanelRows walks the table's shown rows from its
 * first-row offset and draws the symbol and constraint cells as push buttons with their labels,
 * then the four framed number cells. Each drawing function saves and restores the DC around its
 * font and colour changes.
 */
#include "optim/paramdraw.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/symbolfont.h"
#include "optim/paramtable.h"

namespace orv {

namespace {
// Fills only the four fields the panel's fonts differ in; every other field keeps whatever a
// default LogFont holds.
LogFont Font(const char* face, int height, int width, bool italic) {
    LogFont f;
    f.faceName = face;
    f.height = height;
    f.width = width;
    f.italic = italic;
    return f;
}
}  // namespace

LogFont PanelSerifFont() { return Font("Times New Roman", 19, 0, true); }
// The symbol font's letters are drawn as the Unicode Greek letters they stand for, so a
// serif face that has Greek draws them; a face named "Symbol" may be a font of its own
// encoding without those code points.
LogFont PanelSymbolFont() { return Font("Times New Roman", 21, 0, true); }
LogFont PanelSmallFont() { return Font("Arial", 13, 5, false); }
LogFont PanelNumberFont() { return Font("MS Sans Serif", 19, 7, false); }

namespace {
// Kind 1 maps the text through SymbolFontText and pairs it with the symbol font; any other kind
// draws the text unchanged in the serif font.
std::string LabelMainText(const ParamLabel& label) {
    return label.kind == 1 ? SymbolFontText(label.text) : label.text;
}
LogFont LabelMainFont(const ParamLabel& label) { return label.kind == 1 ? PanelSymbolFont() : PanelSerifFont(); }

struct LabelExtents {
    CSize main, sub, sup;
    // The subscript and superscript share one column, so only the wider of them counts, after a
    // 2-pixel gap. For example, main 30, sub 8 and sup 12 give 30 + 2 + 12 = 44. With no small
    // part, the width is the main text alone.
    int Width() const {
        const int small = std::max(sub.cx, sup.cx);
        return main.cx + (small > 0 ? 2 + small : 0);
    }
};

// Each part is measured in the font it is drawn in. An absent small part is not measured and keeps
// its initial size, which is what Width and the layout test against.
LabelExtents MeasureLabel(CDC& dc, const ParamLabel& label) {
    LabelExtents e;
    const int saved = dc.SaveDC();
    dc.SelectFont(LabelMainFont(label));
    e.main = dc.GetTextExtent(LabelMainText(label));
    dc.SelectFont(PanelSmallFont());
    if (!label.subscript.empty()) e.sub = dc.GetTextExtent(label.subscript);
    if (!label.superscript.empty()) e.sup = dc.GetTextExtent(label.superscript);
    dc.RestoreDC(saved);
    return e;
}

// Digits in their Unicode subscript or superscript forms, or nothing when another
// character is among them.
std::string ScriptDigits(const std::string& s, bool sub) {
    // Index c - '0' selects the glyph for each digit. The first non-digit returns an empty string,
    // which ParamLabelText takes as the sign to fall back to a "_" or "^" prefix.
    static const char* const kSub[10] = {"\u2080", "\u2081", "\u2082", "\u2083", "\u2084",
                                         "\u2085", "\u2086", "\u2087", "\u2088", "\u2089"};
    static const char* const kSup[10] = {"\u2070", "\u00b9", "\u00b2", "\u00b3", "\u2074",
                                         "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    std::string out;
    for (char c : s) {
        if (c < '0' || c > '9') return std::string();
        out += (sub ? kSub : kSup)[c - '0'];
    }
    return out;
}
}  // namespace

int ParamLabelWidth(CDC& dc, const ParamLabel& label) {
    // An empty main text counts as no label at all, even when it has small parts; the layout and
    // drawing skip such a label the same way.
    return label.text.empty() ? 0 : MeasureLabel(dc, label).Width();
}

ParamLabelLayout LayOutParamLabel(CDC& dc, const ParamLabel& label, const CRect& cell) {
    ParamLabelLayout l;
    if (label.text.empty()) return l;
    const LabelExtents e = MeasureLabel(dc, label);
    // The max keeps a label wider than its cell at the cell's left edge. For example, a cell at 0
    // with width 40 and a label of 44 gives (40 - 44) / 2 = -2, so x becomes 0.
    const int x = std::max(cell.left, cell.left + (cell.Width() - e.Width()) / 2);
    const int y = cell.top + (cell.Height() - e.main.cy) / 2 - 3;
    l.text = CRect{x, y, x + e.main.cx, y + e.main.cy};
    const int smallX = x + e.main.cx + 2;
    if (!label.subscript.empty()) {
        // The subscript hangs with two thirds of its height above the main text's bottom, but
        // never lower than 1 pixel inside the cell's bottom. For example, y 5, main height 22, sub
        // height 15 and a cell bottom of 40 give min(5 + 22 - 10, 40 - 15 - 1) = 17.
        const int top = std::min(y + e.main.cy - 2 * e.sub.cy / 3, cell.bottom - e.sub.cy - 1);
        l.subscript = CRect{smallX, top, smallX + e.sub.cx, top + e.sub.cy};
    }
    if (!label.superscript.empty()) {
        // The superscript is centred on the main text's top edge and is pulled down to the cell
        // top if that would rise above it.
        const int top = std::max(y - e.sup.cy / 2, cell.top);
        l.superscript = CRect{smallX, top, smallX + e.sup.cx, top + e.sup.cy};
    }
    return l;
}

void DrawParamLabel(CDC& dc, const ParamLabel& label, const CRect& cell) {
    if (label.text.empty()) return;
    // The layout is computed before SaveDC; MeasureLabel saves and restores its own state, so the
    // DC is unchanged here.
    const ParamLabelLayout l = LayOutParamLabel(dc, label, cell);
    const int saved = dc.SaveDC();
    // A transparent background lets the button face or the row fill already drawn show behind the
    // text.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SelectFont(LabelMainFont(label));
    dc.TextOut(l.text.left, l.text.top, LabelMainText(label));
    dc.SelectFont(PanelSmallFont());
    if (!label.subscript.empty()) dc.TextOut(l.subscript.left, l.subscript.top, label.subscript);
    if (!label.superscript.empty()) dc.TextOut(l.superscript.left, l.superscript.top, label.superscript);
    dc.RestoreDC(saved);
}

std::string ParamLabelText(const ParamLabel& label) {
    std::string t = LabelMainText(label);
    if (!label.subscript.empty()) {
        const std::string digits = ScriptDigits(label.subscript, true);
        // A subscript "2" becomes the subscript digit, while a subscript "f1" becomes "_f1"
        // because ScriptDigits rejects the 'f'.
        t += digits.empty() ? "_" + label.subscript : digits;
    }
    if (!label.superscript.empty()) {
        const std::string digits = ScriptDigits(label.superscript, false);
        t += digits.empty() ? "^" + label.superscript : digits;
    }
    return t;
}

void DrawPanelRows(CDC& dc, const CParamTable& panel, const CRect& client) {
    const int saved = dc.SaveDC();
    // The first column is split in two: the symbol button takes the left half and the constraint
    // button the right half.
    const int half = CParamTable::kFirstColumnWidth / 2;
    // The left of column kColumns is the sum of all column widths, so the row fill spans the whole
    // table.
    const int right = panel.ColumnLeft(CParamTable::kColumns);
    LogBrush frame;
    frame.color = RGB(128, 128, 128);
    for (int i = 0; i < panel.ShownCount(); ++i) {
        // The top is floored the same way as in CellRect, so the row fill and the number cells
        // line up. A row whose top is above the client is skipped whole. The first row starting at
        // or past the client bottom ends the loop, because later rows lie lower.
        const int top = static_cast<int>(std::floor(panel.m_dFirstRowTop)) + CParamTable::kRowHeight * i;
        if (top < 0) continue;
        if (top >= client.bottom) break;
        const ParamRow& row = panel.m_rows[panel.m_shown[static_cast<size_t>(i)]];
        // Rows with held 1 (or any value other than 0 and 2) are drawn in the button face colour.
        // Rows with held 0, and the held-2 rows whose value stays editable, are drawn white.
        const bool held = row.held != 0 && row.held != 2;
        const int bottom = top + CParamTable::kRowHeight;
        dc.FillSolidRect(CRect{0, top, right, bottom}, held ? kPanelButtonFace : kPanelWhite);
        const CRect symbol{0, top, half, bottom};
        const CRect constraint{half, top, CParamTable::kFirstColumnWidth, bottom};
        dc.DrawFrameControl(symbol, DFC_BUTTON, DFCS_BUTTONPUSH | (row.symbol.pressed ? DFCS_PUSHED : 0u));
        DrawParamLabel(dc, row.symbol, symbol);
        dc.DrawFrameControl(constraint, DFC_BUTTON, DFCS_BUTTONPUSH | (row.constraint.pressed ? DFCS_PUSHED : 0u));
        DrawParamLabel(dc, row.constraint, constraint);
        // The number font and text colour are set after the labels are drawn. Each DrawParamLabel
        // restores the DC to its state on entry, and the final RestoreDC undoes these settings.
        dc.SelectFont(PanelNumberFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        for (int c = 1; c <= 4; ++c) {
            const CRect cell = panel.CellRect(i, c);
            // Every number cell gets its frame, even when its value is missing and no text
            // follows.
            dc.FrameRect(cell, frame);
            const double v = CParamTable::CellValue(row, c);
            if (v >= kMissingDouble) continue;  // missing, or the empty step of a held row
            dc.TextOut(cell.left + 4, cell.top + 3, FormatNumber(v));
        }
    }
    dc.RestoreDC(saved);
}

}  // namespace orv
