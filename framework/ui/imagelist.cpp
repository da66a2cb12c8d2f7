/*
 * Icons of one nominal size set by Create, kept in the order they were added; an icon's index is
 * its position in that order.
 */
#include "framework/ui/imagelist.h"

namespace orv {

bool CImageList::Create(int cx, int cy, unsigned, int initial, int) {
    // A non-positive size is refused. A successful Create drops every icon already added.
    if (cx <= 0 || cy <= 0) return false;
    m_size = QSize(cx, cy);
    m_icons.clear();
    m_icons.reserve(initial > 0 ? initial : 0);
    return true;
}

int CImageList::Add(const QIcon& icon) {
    m_icons.push_back(icon);
    return static_cast<int>(m_icons.size()) - 1;
}

QIcon CImageList::GetIcon(int index) const {
    if (index < 0 || index >= m_icons.size()) return QIcon();
    return m_icons[index];
}

}  // namespace orv
