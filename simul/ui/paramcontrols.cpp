/*
 * Draws parameter symbols in two Qt controls through the shared paramlabeldraw routines. The
 * header paints each section's standard face first, then the label at that position in a table its
 * owner supplies. The list box keeps a key and a label per row in vectors parallel to its items,
 * and a private delegate paints each row from them. Entries are capped at kEntries, and
 * SelectedKey returns a key only for a row that is both current and selected.
 */
#include "simul/ui/paramcontrols.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "framework/ui/dcqt.h"
#include "simul/paramlabeldraw.h"

namespace orv {

CParamHeaderCtrl::CParamHeaderCtrl(QWidget* parent) : CHeaderCtrl(parent) { setObjectName("CParamHeaderCtrl"); }

void CParamHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The button face of the section (its own title is empty), then the label over it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // A null table or an index outside labelCount leaves only the plain face, so sections beyond
    // the owner's table draw empty.
    if (labels == nullptr || logicalIndex < 0 || logicalIndex >= labelCount) return;
    painter->save();
    painter->setClipRect(rect);
    CQtDC dc(painter->device(), painter);
    // QRect's right and bottom are inclusive, so one is added to give the exclusive edges the
    // drawing rectangle uses; the delegate below does the same.
    DrawParamHeaderItem(dc, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, labels[logicalIndex]);
    painter->restore();
}

namespace {

class ParamItemDelegate : public QStyledItemDelegate {
public:
    explicit ParamItemDelegate(CParamListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int i = index.row();
        // A row without a stored label paints nothing, not even the base fill.
        if (i < 0 || i >= static_cast<int>(m_list->labels.size())) return;
        painter->save();
        painter->fillRect(option.rect, m_list->palette().base());
        CQtDC dc(painter->device(), painter);
        const QRect r = option.rect;
        // A row draws pushed only when it is selected and the list has focus, so a selection in an
        // unfocused list looks flat.
        const bool pushed = (option.state & QStyle::State_Selected) && m_list->hasFocus();
        DrawParamListItem(dc, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, m_list->keys[static_cast<size_t>(i)],
                          m_list->labels[static_cast<size_t>(i)], pushed);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 pixels tall, whatever height the font would give.
        s.setHeight(std::max(s.height(), 20));
        return s;
    }

private:
    CParamListBox* m_list;
};

}  // namespace

CParamListBox::CParamListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ParamItemDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The bar is always on; SymbolListWidth in the result-expression dialog counts it when sizing
    // the lists.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CParamListBox::ResetContent() {
    clear();
    labels.clear();
    keys.clear();
}

int CParamListBox::AddEntry(const std::string& key, const ParamLabel& label) {
    // At kEntries items nothing is added and -1 is returned; otherwise the new row's index is
    // returned.
    if (count() >= kEntries) return -1;
    labels.push_back(label);
    keys.push_back(key);
    addItem(QString::fromStdString(key));
    return count() - 1;
}

std::string CParamListBox::SelectedKey() const {
    const int row = currentRow();
    // The current row counts only when it is also selected; an empty key means no selection.
    if (row < 0 || row >= static_cast<int>(keys.size()) || !item(row)->isSelected()) return std::string();
    return keys[static_cast<size_t>(row)];
}

}  // namespace orv
