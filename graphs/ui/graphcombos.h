// The owner-drawn combo boxes of the graph properties dialog: CSymbolComboBox shows the
// graph's eight point symbols, CLineComboBox its five curve pens. The item index is the
// value shown; every item's text is two blanks and the picture is drawn by the box itself,
// in the closed box and in its list alike.
#pragma once
#include "framework/ui/combobox.h"

namespace orv {

class CSymbolComboBox : public CComboBox {
    Q_OBJECT
public:
    explicit CSymbolComboBox(QWidget* parent = nullptr);
    // Point symbol number (item index), centred in the item, in a black pen.
    void DrawItem(const DrawItemStruct& dis) override;
};

class CLineComboBox : public CComboBox {
    Q_OBJECT
public:
    explicit CLineComboBox(QWidget* parent = nullptr);
    // A black horizontal line across the item at its middle: item 0 dotted 1 pixel wide,
    // item n solid n pixels wide.
    void DrawItem(const DrawItemStruct& dis) override;
};

}  // namespace orv
