// The owner-drawn combo boxes of the graph properties dialog: CSymbolComboBox shows the
// graph's eight point symbols, CLineComboBox its five curve pens. The item index is the
// value shown; every item's text is two blanks and the picture is drawn by the box itself,
// in the closed box and in its list alike.
#pragma once
#include <QComboBox>

#include "framework/core/dc.h"

namespace orv {

class COwnerDrawCombo : public QComboBox {
    Q_OBJECT
public:
    explicit COwnerDrawCombo(QWidget* parent = nullptr);

    // Draws the picture of item index (0 or more) into r.
    virtual void DrawItem(CDC& dc, int index, const CRect& r) const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CSymbolComboBox : public COwnerDrawCombo {
    Q_OBJECT
public:
    using COwnerDrawCombo::COwnerDrawCombo;
    // Point symbol number index, centred in r, in the current pen.
    void DrawItem(CDC& dc, int index, const CRect& r) const override;
};

class CLineComboBox : public COwnerDrawCombo {
    Q_OBJECT
public:
    using COwnerDrawCombo::COwnerDrawCombo;
    // A black horizontal line across r at its middle: item 0 dotted 1 pixel wide, item n
    // solid n pixels wide.
    void DrawItem(CDC& dc, int index, const CRect& r) const override;
};

}  // namespace orv
