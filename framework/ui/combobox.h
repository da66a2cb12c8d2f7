// The class library's combo box over QComboBox, with its owner-drawn form: a combo made
// owner-drawn (fixed item height) draws its items only through DrawItem, both in the
// dropped-down list and in its selection field, and paints no text of its own. Classes
// that draw their items (colour swatches, symbols, line widths) derive from it.
#pragma once
#include <QComboBox>
#include <string>

#include "framework/ui/ownerdraw.h"

namespace orv {

class CComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBox(QWidget* parent = nullptr);

    // Owner-drawn with a fixed item height (the owner-draw-fixed style); off by default.
    void SetOwnerDrawFixed(bool ownerDraw);
    bool IsOwnerDrawFixed() const { return m_bOwnerDraw; }

    // Items as stored bytes; AddString returns the new item's index.
    int AddString(const std::string& text);
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);  // -1 clears the selection; returns the index or -1
    void ResetContent() { clear(); }
    std::string GetLBText(int index) const;

    // Owner drawing: draws one item as the record says. The default draws nothing.
    virtual void DrawItem(const DrawItemStruct& dis);
    // The item height: comes in as the control's own; the default leaves it.
    virtual void MeasureItem(MeasureItemStruct& mis);
    // Order of two items in a sorted owner-drawn combo: <0, 0, >0. The default: 0.
    virtual int CompareItem(const CompareItemStruct& cis);

    // The state the selection field is drawn with: selected and focused while the combo
    // has the keyboard focus, plain otherwise.
    unsigned SelectionFieldState() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bOwnerDraw = false;
};

}  // namespace orv
