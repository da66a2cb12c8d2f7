// The class library's header control: a row of items, each a title and a pixel width (0
// hides an item). It tells its owner what the user did, as the platform's notifications:
// the end of a drag of an item's edge (only once the button is released, with the final
// width), a click on an item (with the key flags of the press) and a right click (with
// the screen point of the press).
#pragma once
#include <QHeaderView>
#include <functional>
#include <string>

#include "framework/core/dc.h"

class QStandardItemModel;

namespace orv {

// Notification codes (the platform's values).
enum : int { NM_RCLICK = -5, HDN_ITEMCLICK = -302, HDN_ENDTRACK = -307 };

struct HeaderNotify {
    int code = 0;
    int item = -1;         // HDN_ITEMCLICK, HDN_ENDTRACK
    int width = 0;         // HDN_ENDTRACK: the width where the drag ended
    unsigned flags = 0;    // key and button flags of the press (MK_SHIFT, ...)
    CPoint screenPoint;    // NM_RCLICK: where the right button went down, in screen coordinates
};

class CHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CHeaderCtrl(QWidget* parent = nullptr);

    int GetItemCount() const;
    void SetItemCount(int count);
    // Title (stored bytes) and width of item i; items past the count are added.
    void SetItem(int i, const std::string& title, int width);
    std::string GetItemText(int i) const;
    int GetItemWidth(int i) const;

    // The owner's notification entry (its OnNotify); nothing is sent while it is unset.
    std::function<void(const HeaderNotify&)> m_onNotify;

protected:
    // The presses, before the control handles them (point in the header's coordinates).
    virtual void OnLButtonDown(unsigned flags, CPoint point);
    virtual void OnRButtonDown(unsigned flags, CPoint point);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Notify(const HeaderNotify& n);
    QStandardItemModel* m_model;
    bool m_bTracking = false;   // a left button is down on the header
    int m_nTrackItem = -1;      // the item whose edge is being dragged
    int m_nTrackWidth = 0;
    unsigned m_nPressFlags = 0;
    CPoint m_ptRightPress;
};

}  // namespace orv
