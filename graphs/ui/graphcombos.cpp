/*
 * Draws the pictures in the two owner-drawn graph combo boxes. Each constructor switches its box
 * to fixed-height owner drawing. Each DrawItem swaps a pen into the item's device context, draws
 * the symbol or line chosen by the item index, puts the old pen back and adds the focus frame.
 */
#include "graphs/ui/graphcombos.h"

#include "graphs/graphplot.h"

namespace orv {

namespace {

// The focus frame of the selected item while its combo has the keyboard focus.
void DrawFocus(const DrawItemStruct& dis) {
    if ((dis.itemState & ODS_SELECTED) && (dis.itemState & ODS_FOCUS)) dis.pDC->DrawFocusRect(dis.rcItem);
}

}  // namespace

CSymbolComboBox::CSymbolComboBox(QWidget* parent) : CComboBox(parent) { SetOwnerDrawFixed(true); }

void CSymbolComboBox::DrawItem(const DrawItemStruct& dis) {
    // A negative item index or a missing device context leaves the item undrawn.
    if (dis.itemID < 0 || dis.pDC == nullptr) return;
    CDC& dc = *dis.pDC;
    const CRect& r = dis.rcItem;
    const LogPen old = dc.SelectPen(LogPen{PS_SOLID, 1, RGB(0, 0, 0)});
    CGraphPlot::DrawSymbol(dc, dis.itemID, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The saved pen is restored before the focus frame, so the context keeps its own pen after
    // every item.
    dc.SelectPen(old);
    DrawFocus(dis);
}

CLineComboBox::CLineComboBox(QWidget* parent) : CComboBox(parent) { SetOwnerDrawFixed(true); }

void CLineComboBox::DrawItem(const DrawItemStruct& dis) {
    if (dis.itemID < 0 || dis.pDC == nullptr) return;
    CDC& dc = *dis.pDC;
    const CRect& r = dis.rcItem;
    const LogPen old = dc.SelectPen(GraphLinePen(dis.itemID));
    const int y = (r.top + r.bottom) / 2;
    dc.MoveTo(r.left, y);
    dc.LineTo(r.right, y);
    dc.SelectPen(old);
    DrawFocus(dis);
}

}  // namespace orv
