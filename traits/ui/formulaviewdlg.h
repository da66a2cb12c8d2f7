// The formula strip's window (template 478): a borderless child panel that shows its
// terms typeset on one line and, when the line is wider than the panel, a horizontal
// scroll bar whose arrows move the line in steps. The owner creates it as its child,
// places it, writes `terms`, calls Measure and repaints it. The logic is CFormulaStrip.
#pragma once

#include "framework/ui/dialog.h"
#include "traits/formulastrip.h"

class QScrollBar;

namespace orv {

class CFormulaViewDlg : public CDialog, public CFormulaStrip {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 478;

    explicit CFormulaViewDlg(QWidget* parent = nullptr);
    ~CFormulaViewDlg() override;

    // Creates the panel as a child of its owner (the owner sizes and places it).
    bool CreatePanel(QWidget* parent, bool visible = true);

    // Measures the terms on the panel, sets the scroll bar and returns the line to its start.
    virtual void Measure();

    // The scroll bar's requests (what its arrows, its track and its thumb send; the tests
    // call it directly).
    void OnHScroll(HScroll request);

    // The client area: the panel without its scroll bar while the bar shows.
    CRect ClientRect() const;
    QScrollBar* ScrollBar() const { return m_scroll; }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Shows the scroll bar's range and position as the strip has them.
    void SyncScrollBar();

    QScrollBar* m_scroll = nullptr;
    bool m_bSyncing = false;
};

}  // namespace orv
