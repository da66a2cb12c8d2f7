#include "app/sampleheader.h"

#include <QStandardItemModel>

#include "framework/ui/services.h"

namespace orv {

CSampleHeaderCtrl::CSampleHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(new QStandardItemModel(0, 0, this)) {
    setModel(m_model);
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setSectionsClickable(true);
    // Widths follow the view's column widths; dragging them joins with the header's
    // tracking notifications.
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    setSortIndicatorShown(false);
}

int CSampleHeaderCtrl::GetItemCount() const { return m_model->columnCount(); }

void CSampleHeaderCtrl::SetItemCount(int count) { m_model->setColumnCount(count); }

void CSampleHeaderCtrl::SetItem(int i, const std::string& title, int width) {
    if (i < 0) return;
    if (i >= m_model->columnCount()) m_model->setColumnCount(i + 1);
    m_model->setHeaderData(i, Qt::Horizontal, ToQt(title), Qt::DisplayRole);
    m_model->setHeaderData(i, Qt::Horizontal, QByteArray::fromStdString(title), Qt::UserRole);
    m_model->setHeaderData(i, Qt::Horizontal, QVariant::fromValue(int(Qt::AlignCenter)), Qt::TextAlignmentRole);
    resizeSection(i, width < 0 ? 0 : width);
}

std::string CSampleHeaderCtrl::GetItemText(int i) const {
    if (i < 0 || i >= m_model->columnCount()) return std::string();
    return m_model->headerData(i, Qt::Horizontal, Qt::UserRole).toByteArray().toStdString();
}

int CSampleHeaderCtrl::GetItemWidth(int i) const {
    if (i < 0 || i >= m_model->columnCount()) return 0;
    return sectionSize(i);
}

}  // namespace orv
