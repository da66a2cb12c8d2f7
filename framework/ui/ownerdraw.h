// What an owner-drawn control hands its drawing and measuring code (the platform's
// draw-item, measure-item and compare-item records): the item, its state and the
// rectangle to draw it in, on a device context that may be the screen or a recorder.
#pragma once
#include <cstdint>

#include "framework/core/dc.h"

namespace orv {

// Item actions and states (the platform's values).
enum : unsigned { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : unsigned { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10, ODS_COMBOBOXEDIT = 0x1000 };

struct DrawItemStruct {
    int itemID = -1;  // the item's index; -1 for an empty control
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    CDC* pDC = nullptr;
    CRect rcItem;
};

struct MeasureItemStruct {
    int itemID = -1;
    int itemWidth = 0;
    int itemHeight = 0;  // comes in as the control's own height; the owner may change it
};

struct CompareItemStruct {
    int itemID1 = -1;
    int itemID2 = -1;
};

}  // namespace orv
