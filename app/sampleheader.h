// The header above the spreadsheet's rows: one item per grid column with its title and
// pixel width (a width of 0 hides the item). It remembers the key flags and the screen
// point of the last press, which the view reads when the header's notifications arrive.
#pragma once
#include "framework/core/dc.h"
#include "framework/ui/headerctrl.h"

namespace orv {

// Screen point of the last left or right press on a spreadsheet header.
extern CPoint g_ptHeaderClick;

class CSampleHeaderCtrl : public CHeaderCtrl {
    Q_OBJECT
public:
    explicit CSampleHeaderCtrl(QWidget* parent = nullptr);

    int m_nLastFlags = 0;  // mouse-key flags of the last press on the header

protected:
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;

private:
    void Remember(unsigned flags, CPoint point);
};

}  // namespace orv
