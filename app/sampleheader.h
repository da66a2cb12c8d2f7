// The header above the spreadsheet's rows: one item per grid column with its title and
// pixel width (a width of 0 hides the item).
#pragma once
#include <QHeaderView>
#include <string>

class QStandardItemModel;

namespace orv {

class CSampleHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSampleHeaderCtrl(QWidget* parent = nullptr);

    int GetItemCount() const;
    void SetItemCount(int count);
    // Title (stored bytes) and width of item i; items past the count are added.
    void SetItem(int i, const std::string& title, int width);
    std::string GetItemText(int i) const;
    int GetItemWidth(int i) const;

    int m_nLastFlags = 0;  // mouse-key flags of the last press on the header

private:
    QStandardItemModel* m_model;
};

}  // namespace orv
