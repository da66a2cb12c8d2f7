#include "framework/ui/colorcombo.h"

namespace orv {

CColorCombo::CColorCombo(QWidget* parent) : CComboBox(parent) { SetOwnerDrawFixed(true); }

void CColorCombo::SetColorTable(std::span<const COLORREF> table) {
    m_colorTable = table;
    update();
}

void CColorCombo::DrawItem(const DrawItemStruct& dis) {
    if (dis.itemID < 0 || dis.pDC == nullptr) return;
    // Without a table entry for the item there is no colour to show (the platform would
    // have read past the owner's array).
    if (static_cast<std::size_t>(dis.itemID) >= m_colorTable.size()) return;
    dis.pDC->FillSolidRect(dis.rcItem, m_colorTable[static_cast<std::size_t>(dis.itemID)]);
    if ((dis.itemState & ODS_SELECTED) && (dis.itemState & ODS_FOCUS)) dis.pDC->DrawFocusRect(dis.rcItem);
}

// The owner's item height stands.
void CColorCombo::MeasureItem(MeasureItemStruct& mis) { (void)mis; }

// Swatches have no order.
int CColorCombo::CompareItem(const CompareItemStruct& cis) {
    (void)cis;
    return 0;
}

}  // namespace orv
