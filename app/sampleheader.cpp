/*
 * Records each left or right press on a spreadsheet header: the point converted to screen
 * coordinates goes into g_ptHeaderClick and the key flags into m_nLastFlags.
 */
#include "app/sampleheader.h"

namespace orv {

CPoint g_ptHeaderClick;

CSampleHeaderCtrl::CSampleHeaderCtrl(QWidget* parent) : CHeaderCtrl(parent) {}

void CSampleHeaderCtrl::Remember(unsigned flags, CPoint point) {
    const QPoint g = mapToGlobal(QPoint(point.x, point.y));
    g_ptHeaderClick = {g.x(), g.y()};
    m_nLastFlags = static_cast<int>(flags);
}

void CSampleHeaderCtrl::OnLButtonDown(unsigned flags, CPoint point) { Remember(flags, point); }
void CSampleHeaderCtrl::OnRButtonDown(unsigned flags, CPoint point) { Remember(flags, point); }

}  // namespace orv
