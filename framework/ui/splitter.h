// A static splitter: a fixed grid of panes (one row or one column), each a view.
#pragma once
#include <QSplitter>
#include <vector>

#include "framework/ui/view.h"

namespace orv {

class CSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    explicit CSplitterWnd(QWidget* parent = nullptr);
    // rows x cols with one of them 1.
    bool CreateStatic(QWidget* parent, int rows, int cols);
    // Creates the pane's view (attached to the context's document) with its initial size
    // (width for a row of panes, height for a column).
    bool CreateView(int row, int col, const ViewFactory& viewClass, CSize initialSize, CCreateContext* context);
    QWidget* GetPane(int row, int col) const;
    // The ideal size of a row (the height of a column of panes, the width of a row of
    // panes) and its minimum; a pane starts with its size at creation. RecalcLayout gives
    // every pane but the last its ideal size (at least its minimum) and the last the rest.
    void SetRowInfo(int row, int ideal, int minimum);
    void GetRowInfo(int row, int& ideal, int& minimum) const;
    void RecalcLayout();
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }
    // The class library's id of a pane.
    static int IdFromRowCol(int row, int col) { return 59648 + row * 16 + col; }

private:
    int Index(int row, int col) const { return m_rows == 1 ? col : row; }
    int m_rows = 0, m_cols = 0;
    std::vector<QWidget*> m_panes;
    std::vector<int> m_sizes;
    std::vector<int> m_minimums;
};

}  // namespace orv
