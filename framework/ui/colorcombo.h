// A combo box whose items are colour swatches: item i is filled with entry i of the
// colour table its owner gives it (the graph dialog's colour choice). No text is drawn;
// the selected swatch shows a focus rectangle while the combo has the keyboard focus.
#pragma once
#include <cstddef>
#include <span>

#include "framework/ui/combobox.h"

namespace orv {

class CColorCombo : public CComboBox {
    Q_OBJECT
public:
    // Made owner-drawn; no colour table yet (items draw nothing until one is set).
    explicit CColorCombo(QWidget* parent = nullptr);

    // The table is the owner's and must outlive the combo's drawing; an item past its end
    // draws nothing.
    void SetColorTable(std::span<const COLORREF> table);
    void SetColorTable(const COLORREF* table, std::size_t count) { SetColorTable({table, count}); }
    std::span<const COLORREF> GetColorTable() const { return m_colorTable; }

    void DrawItem(const DrawItemStruct& dis) override;
    void MeasureItem(MeasureItemStruct& mis) override;
    int CompareItem(const CompareItemStruct& cis) override;

private:
    std::span<const COLORREF> m_colorTable;
};

}  // namespace orv
