/*
 * Gives CComboBox its owner-drawn mode. SetOwnerDrawFixed swaps the list's item delegate for one
 * that sends each row's painting to the combo's virtual DrawItem and its size to MeasureItem.
 * paintEvent does the same for the selection field, after the style has drawn the frame and button
 * with an empty label. Both paths build a DrawItemStruct whose pDC is a CQtDC over the painter in
 * use, so a derived class draws through one interface in either place. The base DrawItem,
 * MeasureItem and CompareItem do nothing, so an owner-drawn combo without overrides shows empty
 * items.
 */
#include "framework/ui/combobox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "framework/ui/dcqt.h"
#include "framework/ui/services.h"

namespace orv {

namespace {

// Paints the items of an owner-drawn combo's list through the combo's DrawItem and asks
// its MeasureItem for their height.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // Parented to the combo, so Qt deletes it with the combo; m_combo serves every paint and size
    // request.
    explicit OwnerDrawDelegate(CComboBox* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        CQtDC dc(painter->device(), painter);
        DrawItemStruct dis;
        dis.itemID = index.row();
        dis.itemAction = ODA_DRAWENTIRE;
        // The three state flags are set independently, so a selected row that has focus carries
        // both ODS_SELECTED and ODS_FOCUS.
        if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) dis.itemState |= ODS_FOCUS;
        if (!(option.state & QStyle::State_Enabled)) dis.itemState |= ODS_DISABLED;
        const QRect& r = option.rect;
        dis.pDC = &dc;
        // The record's rectangle excludes its right and bottom edges: a 40 by 16 row at (0, 32)
        // becomes {0, 32, 40, 48}.
        dis.rcItem = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        // Saved and restored around the owner's drawing, so pen, brush or clip changes made in
        // DrawItem do not carry over to the view's later rows.
        painter->save();
        m_combo->DrawItem(dis);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style's own size goes in, so a MeasureItem that leaves the record alone (the
        // default) keeps it.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        MeasureItemStruct mis;
        mis.itemID = index.row();
        mis.itemWidth = s.width();
        mis.itemHeight = s.height();
        m_combo->MeasureItem(mis);
        return {mis.itemWidth, mis.itemHeight};
    }

private:
    CComboBox* m_combo;
};

}  // namespace

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent) {}

void CComboBox::SetOwnerDrawFixed(bool ownerDraw) {
    // Asking for the current state again does nothing, so the delegate is not replaced needlessly.
    if (ownerDraw == m_bOwnerDraw) return;
    m_bOwnerDraw = ownerDraw;
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(ownerDraw ? static_cast<QAbstractItemDelegate*>(new OwnerDrawDelegate(this))
                              : new QStyledItemDelegate(this));
    // The old delegate is deleted only if this combo owns it, and only later, through the event
    // loop; a delegate owned elsewhere is left to its owner.
    if (old != nullptr && old->parent() == this) old->deleteLater();
    update();
}

int CComboBox::AddString(const std::string& text) {
    addItem(ToQt(text));
    // addItem appends, so the new item is the last one.
    return count() - 1;
}

int CComboBox::SetCurSel(int index) {
    // Any index below -1 or past the end clears the selection and returns -1: with 3 items,
    // SetCurSel(3) selects nothing. -1 itself reaches the second branch and has the same effect.
    if (index < -1 || index >= count()) {
        setCurrentIndex(-1);
        return -1;
    }
    setCurrentIndex(index);
    return index;
}

// For an index out of range, Qt gives an empty item text.
std::string CComboBox::GetLBText(int index) const { return FromQt(itemText(index)); }

void CComboBox::DrawItem(const DrawItemStruct& dis) { (void)dis; }

void CComboBox::MeasureItem(MeasureItemStruct& mis) { (void)mis; }

int CComboBox::CompareItem(const CompareItemStruct& cis) {
    (void)cis;
    return 0;
}

unsigned CComboBox::SelectionFieldState() const {
    // ODS_COMBOBOXEDIT is always set, which tells DrawItem that it is drawing the field and not a
    // list row.
    return hasFocus() ? (ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT) : ODS_COMBOBOXEDIT;
}

void CComboBox::paintEvent(QPaintEvent* event) {
    if (!m_bOwnerDraw) {
        QComboBox::paintEvent(event);
        return;
    }
    // The frame and the drop-down button as usual, then the current item drawn by the
    // owner into the selection field instead of the label.
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Without text and icon, the style draws only the frame and the arrow; the owner then draws
    // into the edit-field rectangle.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    CQtDC dc(this, &painter);
    DrawItemStruct dis;
    // This is -1 when nothing is selected, and DrawItem must handle that case (CColorCombo returns
    // without drawing).
    dis.itemID = currentIndex();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = SelectionFieldState() | (isEnabled() ? 0u : ODS_DISABLED);
    dis.pDC = &dc;
    dis.rcItem = {field.left(), field.top(), field.left() + field.width(), field.top() + field.height()};
    DrawItem(dis);
}

}  // namespace orv
