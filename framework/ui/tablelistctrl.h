// The list of results tables and their variants in the save-in-table dialog: a list
// control of its own class that adds nothing to it.
#pragma once
#include "framework/ui/listctrl.h"

namespace orv {

class CTableListCtrl : public CListCtrl {
public:
    using CListCtrl::CListCtrl;
};

}  // namespace orv
