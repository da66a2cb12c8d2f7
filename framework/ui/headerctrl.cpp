/*
 * A horizontal QHeaderView that keeps its items as the columns of its own QStandardItemModel,
 * which starts with none. It stores each title twice: once as display text through ToQt, and once
 * as raw bytes in UserRole, which is what GetItemText returns. A left press turns on tracking,
 * sectionResized records the last item and width while it is on, and the release sends a single
 * HDN_ENDTRACK. Clicks and right releases are reported with the flags saved at the press, and
 * every notification goes through m_onNotify.
 */
#include "framework/ui/headerctrl.h"

#include <QMouseEvent>
#include <QStandardItemModel>

#include "framework/ui/services.h"
#include "framework/ui/view.h"

namespace orv {

namespace {

// Builds MK_ flags from every button held during the event plus Shift and Control, so a left press
// with the right button already held gives MK_LBUTTON | MK_RBUTTON.
unsigned KeyFlags(const QMouseEvent* e) {
    unsigned f = 0;
    if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) f |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

}  // namespace

CHeaderCtrl::CHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(new QStandardItemModel(0, 0, this)) {
    setModel(m_model);
    // A minimum of 0 lets a width of 0 hide an item.
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setSectionsClickable(true);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    // A drag of an edge is followed while the button is down; its owner hears of it once,
    // at the release, with the width where it ended.
    connect(this, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Resizes made outside a left-button drag are ignored. During a drag each report
        // overwrites the previous one, so only the final item and width remain.
        if (!m_bTracking) return;
        m_nTrackItem = logical;
        m_nTrackWidth = newSize;
    });
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) {
        HeaderNotify n;
        n.code = HDN_ITEMCLICK;
        n.item = logical;
        // The flags are those saved in mousePressEvent, not the state at the moment of the click.
        n.flags = m_nPressFlags;
        Notify(n);
    });
}

int CHeaderCtrl::GetItemCount() const { return m_model->columnCount(); }

void CHeaderCtrl::SetItemCount(int count) { m_model->setColumnCount(count); }

void CHeaderCtrl::SetItem(int i, const std::string& title, int width) {
    if (i < 0) return;
    // A missing item grows the model: SetItem(4, ...) on 2 items makes 5, and items 2 and 3 have
    // no title.
    if (i >= m_model->columnCount()) m_model->setColumnCount(i + 1);
    m_model->setHeaderData(i, Qt::Horizontal, ToQt(title), Qt::DisplayRole);
    m_model->setHeaderData(i, Qt::Horizontal, QByteArray::fromStdString(title), Qt::UserRole);
    m_model->setHeaderData(i, Qt::Horizontal, QVariant::fromValue(int(Qt::AlignCenter)), Qt::TextAlignmentRole);
    const bool tracking = m_bTracking;
    // Tracking is restored afterwards, because SetItem may run in the middle of a user's drag.
    m_bTracking = false;  // the owner's own widths are no drag
    resizeSection(i, width < 0 ? 0 : width);
    m_bTracking = tracking;
}

std::string CHeaderCtrl::GetItemText(int i) const {
    if (i < 0 || i >= m_model->columnCount()) return std::string();
    return m_model->headerData(i, Qt::Horizontal, Qt::UserRole).toByteArray().toStdString();
}

int CHeaderCtrl::GetItemWidth(int i) const {
    if (i < 0 || i >= m_model->columnCount()) return 0;
    return sectionSize(i);
}

void CHeaderCtrl::OnLButtonDown(unsigned, CPoint) {}
void CHeaderCtrl::OnRButtonDown(unsigned, CPoint) {}

void CHeaderCtrl::Notify(const HeaderNotify& n) {
    if (m_onNotify) m_onNotify(n);
}

void CHeaderCtrl::mousePressEvent(QMouseEvent* e) {
    // The position is truncated to whole pixels.
    const CPoint p{static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
    m_nPressFlags = KeyFlags(e);
    if (e->button() == Qt::LeftButton) {
        OnLButtonDown(m_nPressFlags, p);
        m_bTracking = true;
        // The item is reset to -1, so a press that resizes nothing sends no HDN_ENDTRACK.
        m_nTrackItem = -1;
    } else if (e->button() == Qt::RightButton) {
        const QPoint g = mapToGlobal(QPoint(p.x, p.y));
        // The screen point is kept, because NM_RCLICK is only sent at the release.
        m_ptRightPress = {g.x(), g.y()};
        OnRButtonDown(m_nPressFlags, p);
    }
    QHeaderView::mousePressEvent(e);
}

void CHeaderCtrl::mouseReleaseEvent(QMouseEvent* e) {
    // The base handler runs while tracking is still on, so a resize it reports is still counted.
    QHeaderView::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        const int item = m_nTrackItem;
        m_bTracking = false;
        m_nTrackItem = -1;
        // An item of -1 means nothing was resized since the press, so a plain click produces only
        // HDN_ITEMCLICK.
        if (item >= 0) {
            HeaderNotify n;
            n.code = HDN_ENDTRACK;
            n.item = item;
            n.width = m_nTrackWidth;
            n.flags = m_nPressFlags;
            Notify(n);
        }
    } else if (e->button() == Qt::RightButton) {
        HeaderNotify n;
        n.code = NM_RCLICK;
        n.flags = m_nPressFlags;
        n.screenPoint = m_ptRightPress;
        Notify(n);
    }
}

}  // namespace orv
