/*
 * CSplitterWnd lays out panes along one axis only, a single row or a single column, on top of
 * QSplitter. CreateStatic must run first: it sizes the pane, size and minimum lists to one entry
 * per pane and fills each slot with a placeholder widget. CreateView then swaps a placeholder for
 * a view, and SetRowInfo with RecalcLayout resize the panes from those stored sizes.
 */
#include "framework/ui/splitter.h"

#include <algorithm>

namespace orv {

CSplitterWnd::CSplitterWnd(QWidget* parent) : QSplitter(parent) {
    setChildrenCollapsible(false);
    // The bars between the panes are drawn on the splitter's own background: without it,
    // they (and any strip no pane covers) show whatever window lies behind.
    setAutoFillBackground(true);
}

bool CSplitterWnd::CreateStatic(QWidget* parent, int rows, int cols) {
    // A grid (both counts above 1) is refused, as are empty counts.
    if (rows < 1 || cols < 1 || (rows > 1 && cols > 1)) return false;
    if (parent != nullptr && parent != parentWidget()) setParent(parent);
    m_rows = rows;
    m_cols = cols;
    setOrientation(rows == 1 ? Qt::Horizontal : Qt::Vertical);
    m_panes.assign(static_cast<size_t>(rows * cols), nullptr);
    m_sizes.assign(static_cast<size_t>(rows * cols), 0);
    m_minimums.assign(static_cast<size_t>(rows * cols), 0);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        auto* placeholder = new QWidget;
        m_panes[i] = placeholder;
        addWidget(placeholder);
    }
    return true;
}

bool CSplitterWnd::CreateView(int row, int col, const ViewFactory& viewClass, CSize initialSize,
                              CCreateContext* context) {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols || !viewClass) return false;
    CView* view = viewClass();
    if (view == nullptr) return false;
    int i = Index(row, col);
    view->setObjectName(QString::number(IdFromRowCol(row, col)));
    // The replaced widget, at first the placeholder, is removed from the splitter and deleted
    // later.
    QWidget* old = replaceWidget(i, view);
    m_panes[static_cast<size_t>(i)] = view;
    if (old != nullptr) old->deleteLater();
    if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
    // The size is kept along the splitter's axis: the width in one row, the height in one column.
    m_sizes[static_cast<size_t>(i)] = m_rows == 1 ? initialSize.cx : initialSize.cy;
    QList<int> sizes;
    for (int s : m_sizes) sizes << std::max(1, s);
    setSizes(sizes);
    return true;
}

QWidget* CSplitterWnd::GetPane(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) return nullptr;
    return m_panes[static_cast<size_t>(Index(row, col))];
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
    // The index counts panes along the axis, so it serves columns of a single row too; out of
    // range is ignored.
    if (row < 0 || row >= static_cast<int>(m_sizes.size())) return;
    m_sizes[static_cast<size_t>(row)] = ideal;
    m_minimums[static_cast<size_t>(row)] = minimum;
}

void CSplitterWnd::GetRowInfo(int row, int& ideal, int& minimum) const {
    ideal = minimum = 0;
    if (row < 0 || row >= static_cast<int>(m_sizes.size())) return;
    ideal = m_sizes[static_cast<size_t>(row)];
    minimum = m_minimums[static_cast<size_t>(row)];
}

void CSplitterWnd::RecalcLayout() {
    const int n = static_cast<int>(m_sizes.size());
    if (n == 0) return;
    // Example: height 400, handle 5 and three panes give 390; with sizes 100 and 50 at minimum 80,
    // the last pane gets 390-100-80=210.
    const int total = (orientation() == Qt::Vertical ? height() : width()) - handleWidth() * (n - 1);
    QList<int> sizes;
    int used = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int s = std::max({m_sizes[static_cast<size_t>(i)], m_minimums[static_cast<size_t>(i)], 0});
        sizes << s;
        used += s;
    }
    sizes << std::max(total - used, 0);
    setSizes(sizes);
}

}  // namespace orv
