/*
 * Implements the report-style list control on a Qt tree widget that holds only top-level rows.
 * Each cell keeps its text twice: as a Qt string for display, and as the original bytes under
 * kBytesRole, which GetItemText returns so texts come back exactly as set. Columns are inserted
 * and removed by copying cell contents across, because the widget itself only grows or shrinks at
 * the end. Selection changes from the selection model, and left clicks and double clicks, become
 * ListNotify records passed to m_onNotify when it is set.
 */
#include "framework/ui/listctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <algorithm>
#include <set>

#include "framework/ui/services.h"

namespace orv {

namespace {

// Every cell stores its text here as a QByteArray; GetItemText reads this role, not the display
// text, so the bytes round-trip unchanged.
constexpr int kBytesRole = Qt::UserRole;      // the stored bytes of a text
// Kept on column 0 only; SetImageList reads it back to re-apply icons, and the InsertItem default
// of -1 is stored as is.
constexpr int kImageRole = Qt::UserRole + 1;  // the image index of an item

// Only the low two bits of format choose the alignment; e.g. LVCFMT_RIGHT (1) aligns right, while
// 3 matches no case and falls to the left default.
Qt::Alignment Alignment(int format) {
    switch (format & 3) {
        case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A row selection reports one index per column, so the set collapses them to one entry per row.
std::set<int> Rows(const QItemSelection& selection) {
    std::set<int> rows;
    for (const QModelIndex& i : selection.indexes())
        if (!i.parent().isValid()) rows.insert(i.row());
    return rows;
}

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTreeWidget(parent) {
    // There are no columns until InsertColumn adds one, or InsertItem adds one for the first item.
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // Whole rows are selected, several at a time, which is the state GetItemState reports as
    // LVIS_SELECTED.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths stay as InsertColumn or SetColumnWidth set them, instead of the last column
    // filling the rest.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Every item that gains or loses the selection is told, the losers first.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // A row leaving the selection is sent with oldState LVIS_SELECTED and newState 0;
                // a row joining it is sent the other way round.
                for (int row : Rows(deselected)) {
                    ListNotify n;
                    n.code = LVN_ITEMCHANGED;
                    n.item = row;
                    n.oldState = LVIS_SELECTED;
                    Notify(n);
                }
                for (int row : Rows(selected)) {
                    ListNotify n;
                    n.code = LVN_ITEMCHANGED;
                    n.item = row;
                    n.newState = LVIS_SELECTED;
                    Notify(n);
                }
            });
}

void CListCtrl::SetNoColumnHeader(bool noHeader) { setHeaderHidden(noHeader); }

// col is clamped into 0..count, so a too-large index appends; e.g. with 2 columns, InsertColumn(5,
// ...) becomes column 2 and the shifting loop does nothing.
int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width) {
    const int n = columnCount();
    col = std::clamp(col, 0, n);
    QTreeWidgetItem* head = headerItem();
    // Move the later headings one column on.
    setColumnCount(n + 1);
    // Works from the end backwards so each cell is copied before it is overwritten; e.g. inserting
    // at 0 among 2 columns copies 1 to 2, then 0 to 1.
    for (int c = n; c > col; --c) {
        head->setText(c, head->text(c - 1));
        head->setData(c, kBytesRole, head->data(c - 1, kBytesRole));
        head->setTextAlignment(c, head->textAlignment(c - 1));
        setColumnWidth(c, columnWidth(c - 1));
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = topLevelItem(i);
            item->setText(c, item->text(c - 1));
            item->setData(c, kBytesRole, item->data(c - 1, kBytesRole));
            item->setTextAlignment(c, item->textAlignment(c - 1));
            // Empties the vacated cell; at the last step this is the new column's cell.
            item->setText(c - 1, QString());
            item->setData(c - 1, kBytesRole, QVariant());
        }
    }
    head->setText(col, ToQt(heading));
    head->setData(col, kBytesRole, QByteArray::fromStdString(heading));
    head->setTextAlignment(col, Alignment(format));
    // Existing items take the new column's alignment; items inserted later copy it from the header
    // in InsertItem.
    for (int i = 0; i < topLevelItemCount(); ++i) topLevelItem(i)->setTextAlignment(col, Alignment(format));
    // The default width of -1 sizes the column to its contents.
    if (width < 0)
        resizeColumnToContents(col);
    else
        setColumnWidth(col, width);
    return col;
}

// Moves each later column's heading, width and cells one to the left, then drops the duplicated
// last column; an out-of-range col returns false and changes nothing.
bool CListCtrl::DeleteColumn(int col) {
    const int n = columnCount();
    if (col < 0 || col >= n) return false;
    QTreeWidgetItem* head = headerItem();
    for (int c = col; c + 1 < n; ++c) {
        head->setText(c, head->text(c + 1));
        head->setData(c, kBytesRole, head->data(c + 1, kBytesRole));
        head->setTextAlignment(c, head->textAlignment(c + 1));
        setColumnWidth(c, columnWidth(c + 1));
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = topLevelItem(i);
            item->setText(c, item->text(c + 1));
            item->setData(c, kBytesRole, item->data(c + 1, kBytesRole));
            item->setTextAlignment(c, item->textAlignment(c + 1));
        }
    }
    setColumnCount(n - 1);
    return true;
}

int CListCtrl::GetColumnWidth(int col) const {
    if (col < 0 || col >= columnCount()) return 0;
    return columnWidth(col);
}

bool CListCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= columnCount()) return false;
    // Negative widths become 0.
    setColumnWidth(col, std::max(0, width));
    return true;
}

void CListCtrl::SetImageList(const CImageList& images) {
    m_images = images;
    setIconSize(images.GetImageSize());
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        // Icons are rebuilt from each item's stored image index, so items inserted before the list
        // was set get their icons too.
        item->setIcon(0, m_images.GetIcon(item->data(0, kImageRole).toInt()));
    }
}

int CListCtrl::InsertItem(int index, const std::string& text, int image) {
    // An item needs a column to show its text, so a control without columns gets one with no
    // heading.
    if (columnCount() == 0) setColumnCount(1);
    // Negative indexes go first and too large ones go last; the clamped value is what is returned.
    index = std::clamp(index, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQt(text));
    item->setData(0, kBytesRole, QByteArray::fromStdString(text));
    item->setData(0, kImageRole, image);
    item->setIcon(0, m_images.GetIcon(image));
    // Each cell takes its column's alignment from the header item, where InsertColumn put it.
    for (int c = 0; c < columnCount(); ++c) item->setTextAlignment(c, headerItem()->textAlignment(c));
    insertTopLevelItem(index, item);
    return index;
}

bool CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
    QTreeWidgetItem* it = topLevelItem(item);
    // topLevelItem gives null for an out-of-range row, so an invalid row or column returns false.
    if (it == nullptr || subItem < 0 || subItem >= columnCount()) return false;
    it->setText(subItem, ToQt(text));
    it->setData(subItem, kBytesRole, QByteArray::fromStdString(text));
    return true;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    QTreeWidgetItem* it = topLevelItem(item);
    if (it == nullptr || subItem < 0 || subItem >= columnCount()) return std::string();
    // A cell that was never set gives an empty string.
    return it->data(subItem, kBytesRole).toByteArray().toStdString();
}

int CListCtrl::GetItemImage(int item) const {
    QTreeWidgetItem* it = topLevelItem(item);
    // -1 for a row that does not exist.
    return it == nullptr ? -1 : it->data(0, kImageRole).toInt();
}

bool CListCtrl::DeleteItem(int item) {
    QTreeWidgetItem* it = topLevelItem(item);
    if (it == nullptr) return false;
    // Deleting the Qt item removes it from the tree, and later rows move up one index.
    delete it;
    return true;
}

bool CListCtrl::DeleteAllItems() {
    // Removes every item but keeps the columns and headings.
    clear();
    return true;
}

// The state is read from the live widget and then masked; e.g. mask LVIS_SELECTED on a focused,
// unselected row gives 0.
unsigned CListCtrl::GetItemState(int item, unsigned mask) const {
    QTreeWidgetItem* it = topLevelItem(item);
    if (it == nullptr) return 0;
    unsigned state = 0;
    if (it->isSelected()) state |= LVIS_SELECTED;
    if (currentItem() == it) state |= LVIS_FOCUSED;
    return state & mask;
}

bool CListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
    QTreeWidgetItem* it = topLevelItem(item);
    if (it == nullptr) return false;
    // Focus moves with NoUpdate, so the selection stays as it is; focus is cleared only when this
    // item holds it.
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED)
            selectionModel()->setCurrentIndex(indexFromItem(it), QItemSelectionModel::NoUpdate);
        else if (currentItem() == it)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // The change goes through the selection model, so it also sends LVN_ITEMCHANGED.
    if (mask & LVIS_SELECTED) it->setSelected((state & LVIS_SELECTED) != 0);
    return true;
}

int CListCtrl::GetNextItem(int start, unsigned flags) const {
    // Starts one past start, with any start below -1 treated as -1. A row matches only if it has
    // every bit of flags, so LVNI_ALL (0) matches the next row. E.g. start 2 with LVNI_SELECTED
    // finds the first selected row from 3 on.
    for (int i = std::max(-1, start) + 1; i < topLevelItemCount(); ++i)
        if ((GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) & flags) == flags) return i;
    return -1;
}

bool CListCtrl::EnsureVisible(int item) {
    QTreeWidgetItem* it = topLevelItem(item);
    if (it == nullptr) return false;
    scrollToItem(it);
    return true;
}

// Points off the items give -1.
int CListCtrl::ItemAt(const QPoint& viewportPoint) const {
    QTreeWidgetItem* it = itemAt(viewportPoint);
    return it == nullptr ? -1 : indexOfTopLevelItem(it);
}

void CListCtrl::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so any selection change has already been notified when NM_CLICK
    // is sent.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    ListNotify n;
    n.code = NM_CLICK;
    n.item = ItemAt(event->position().toPoint());
    n.point = {event->position().toPoint().x(), event->position().toPoint().y()};
    Notify(n);
}

void CListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    ListNotify n;
    n.code = NM_DBLCLK;
    n.item = ItemAt(event->position().toPoint());
    n.point = {event->position().toPoint().x(), event->position().toPoint().y()};
    Notify(n);
}

// Every notification passes through here, and nothing is sent while m_onNotify is empty.
void CListCtrl::Notify(const ListNotify& n) {
    if (m_onNotify) m_onNotify(n);
}

}  // namespace orv
