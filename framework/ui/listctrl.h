// The class library's list control in its report form: rows of items, each a text with
// an icon from the control's small image list and texts in further columns. Texts are
// stored bytes, given back exactly as set. It tells its owner what the user did, as the
// platform's notifications: a change of an item's selection state (one for every item
// that gains or loses it) and a click or double click with the item under the pointer
// (-1 off the items).
#pragma once
#include <QTreeWidget>
#include <functional>
#include <string>

#include "framework/core/dc.h"
#include "framework/ui/imagelist.h"

namespace orv {

// Notification codes (the platform's values).
enum : int { NM_CLICK = -2, NM_DBLCLK = -3, LVN_ITEMCHANGED = -101 };
// Item states and the searches of GetNextItem.
enum : unsigned { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };
enum : unsigned { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2 };
// Column formats.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

struct ListNotify {
    int code = 0;
    int item = -1;
    unsigned newState = 0;  // LVN_ITEMCHANGED
    unsigned oldState = 0;
    CPoint point;           // NM_CLICK, NM_DBLCLK: in the control's coordinates
};

class CListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    // The no-column-header style.
    void SetNoColumnHeader(bool noHeader);

    // Columns: width -1 fits the heading. InsertColumn returns the new column's index.
    int InsertColumn(int col, const std::string& heading, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int col);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int col) const;
    bool SetColumnWidth(int col, int width);

    // The icons of the items (a copy is kept).
    void SetImageList(const CImageList& images);
    const CImageList& GetImageList() const { return m_images; }

    // Items: InsertItem puts the item at index (clamped to the end) and returns it.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool SetItemText(int item, int subItem, const std::string& text);
    std::string GetItemText(int item, int subItem) const;
    int GetItemImage(int item) const;
    bool DeleteItem(int item);
    bool DeleteAllItems();
    int GetItemCount() const { return topLevelItemCount(); }

    // The next item after start (-1: from the first) with every state of flags; -1 if none.
    int GetNextItem(int start, unsigned flags) const;
    unsigned GetItemState(int item, unsigned mask) const;
    bool SetItemState(int item, unsigned state, unsigned mask);
    bool EnsureVisible(int item);

    // The owner's notification entry (its OnNotify); nothing is sent while it is unset.
    std::function<void(const ListNotify&)> m_onNotify;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Notify(const ListNotify& n);
    int ItemAt(const QPoint& viewportPoint) const;
    CImageList m_images;
};

}  // namespace orv
