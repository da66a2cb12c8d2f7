#include "graphs/ui/graphcombos.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "framework/ui/dcqt.h"
#include "graphs/graphplot.h"

namespace orv {

namespace {

CRect ToCRect(const QRect& r) { return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The list's items: the selection's highlight, the owner's picture, and the focus frame
// around the current item.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(const COwnerDrawCombo* combo) : QStyledItemDelegate(const_cast<COwnerDrawCombo*>(combo)), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() < 0) return;
        painter->save();
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        CQtDC dc(painter->device(), painter);
        m_combo->DrawItem(dc, index.row(), ToCRect(option.rect.adjusted(2, 1, -2, -1)));
        if (selected && (option.state & QStyle::State_HasFocus) != 0) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.state = option.state;
            m_combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_combo);
        }
        painter->restore();
    }

private:
    const COwnerDrawCombo* m_combo;
};

}  // namespace

COwnerDrawCombo::COwnerDrawCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new OwnerDrawDelegate(this));
}

void COwnerDrawCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0) return;
    painter.save();
    CQtDC dc(this, &painter);
    DrawItem(dc, currentIndex(), ToCRect(field.adjusted(1, 1, -1, -1)));
    painter.restore();
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = field;
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void CSymbolComboBox::DrawItem(CDC& dc, int index, const CRect& r) const {
    if (index < 0) return;
    const LogPen old = dc.SelectPen(LogPen{PS_SOLID, 1, RGB(0, 0, 0)});
    CGraphPlot::DrawSymbol(dc, index, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    dc.SelectPen(old);
}

void CLineComboBox::DrawItem(CDC& dc, int index, const CRect& r) const {
    if (index < 0) return;
    const LogPen old = dc.SelectPen(GraphLinePen(index));
    const int y = (r.top + r.bottom) / 2;
    dc.MoveTo(r.left, y);
    dc.LineTo(r.right, y);
    dc.SelectPen(old);
}

}  // namespace orv
