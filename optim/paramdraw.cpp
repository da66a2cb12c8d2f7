#include "optim/paramdraw.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/symbolfont.h"
#include "optim/paramtable.h"

namespace orv {

namespace {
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

void DrawParamLabel(CDC& dc, const ParamLabel& label, const CRect& cell) {
    if (label.text.empty()) return;
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    const std::string text = label.kind == 1 ? SymbolFontText(label.text) : label.text;
    dc.SelectFont(label.kind == 1 ? PanelSymbolFont() : PanelSerifFont());
    const CSize main = dc.GetTextExtent(text);
    dc.SelectFont(PanelSmallFont());
    const CSize sub = label.subscript.empty() ? CSize{} : dc.GetTextExtent(label.subscript);
    const CSize sup = label.superscript.empty() ? CSize{} : dc.GetTextExtent(label.superscript);
    const int small = std::max(sub.cx, sup.cx);
    const int width = main.cx + (small > 0 ? 2 + small : 0);
    const int x = std::max(cell.left, cell.left + (cell.Width() - width) / 2);
    const int y = cell.top + (cell.Height() - main.cy) / 2 - 3;

    dc.SelectFont(label.kind == 1 ? PanelSymbolFont() : PanelSerifFont());
    dc.TextOut(x, y, text);
    dc.SelectFont(PanelSmallFont());
    const int smallX = x + main.cx + 2;
    if (!label.subscript.empty()) {
        const int top = std::min(y + main.cy - 2 * sub.cy / 3, cell.bottom - sub.cy - 1);
        dc.TextOut(smallX, top, label.subscript);
    }
    if (!label.superscript.empty()) {
        const int top = std::max(y - sup.cy / 2, cell.top);
        dc.TextOut(smallX, top, label.superscript);
    }
    dc.RestoreDC(saved);
}

void DrawPanelRows(CDC& dc, const CParamTable& panel, const CRect& client) {
    const int saved = dc.SaveDC();
    const int half = CParamTable::kFirstColumnWidth / 2;
    const int right = panel.ColumnLeft(CParamTable::kColumns);
    LogBrush frame;
    frame.color = RGB(128, 128, 128);
    for (int i = 0; i < panel.ShownCount(); ++i) {
        const int top = static_cast<int>(std::floor(panel.m_dFirstRowTop)) + CParamTable::kRowHeight * i;
        if (top < 0) continue;
        if (top >= client.bottom) break;
        const ParamRow& row = panel.m_rows[panel.m_shown[static_cast<size_t>(i)]];
        const bool held = row.held != 0 && row.held != 2;
        const int bottom = top + CParamTable::kRowHeight;
        dc.FillSolidRect(CRect{0, top, right, bottom}, held ? kPanelButtonFace : kPanelWhite);
        const CRect symbol{0, top, half, bottom};
        const CRect constraint{half, top, CParamTable::kFirstColumnWidth, bottom};
        dc.DrawFrameControl(symbol, DFC_BUTTON, DFCS_BUTTONPUSH | (row.symbol.pressed ? DFCS_PUSHED : 0u));
        DrawParamLabel(dc, row.symbol, symbol);
        dc.DrawFrameControl(constraint, DFC_BUTTON, DFCS_BUTTONPUSH | (row.constraint.pressed ? DFCS_PUSHED : 0u));
        DrawParamLabel(dc, row.constraint, constraint);
        dc.SelectFont(PanelNumberFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        for (int c = 1; c <= 4; ++c) {
            const CRect cell = panel.CellRect(i, c);
            dc.FrameRect(cell, frame);
            const double v = CParamTable::CellValue(row, c);
            if (v >= kMissingDouble) continue;  // missing, or the empty step of a held row
            dc.TextOut(cell.left + 4, cell.top + 3, FormatNumber(v));
        }
    }
    dc.RestoreDC(saved);
}

}  // namespace orv
