// The four dialogs of the bivariate segregation window: the two trait panes and the
// two-locus pane (segregation dialogs of template 130 with most controls hidden, laid out
// for a low pane with the parameter panel to the right) and the run pane (template 537).
// Their logic is models/bivarmodel.h's.
#pragma once
#include "framework/ui/dialog.h"
#include "models/bivarmodel.h"
#include "models/ui/bivarpanes.h"
#include "models/ui/segrmodeldlg.h"

namespace orv {

class CParamTableDlg;

// The scroll range of one direction of a pane: 0 when the client shows the whole content,
// else the difference and 20 pixels more.
int PaneScrollRange(int content, int client);

// The layout of the panes over template 130, shared by the trait and two-locus panes.
template <class Pane>
class CBivarPaneDlgOf : public Pane, public IBivarPane {
public:
    CBivarPaneDlgOf(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr) : Pane(doc, staging, parent) {}

    QWidget* Widget() override { return this; }
    CSize ScrollRanges() const override { return m_scrollRange; }
    void ScrollTo(int x, int y) override;
    // The content's extent recorded at initialisation.
    CSize Extent() const { return m_extent; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    // Places the pane's visible controls; returns the content's height. The panel's
    // placeholder starts at left.
    virtual int LayOutControls(int& panelLeft) = 0;
    void Place(int id, const CRect& r);

private:
    void LayOutPanel(int width, int height);
    CSize m_extent;
    CSize m_scrollRange;
    CPoint m_scroll;
    int m_nPanelLeft = 0;
    bool m_bLaidOut = false;
};

class CBivarTraitDlg : public CBivarPaneDlgOf<CBivarTraitPane<CSegrModelDlg>> {
public:
    CBivarTraitDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);

protected:
    int LayOutControls(int& panelLeft) override;
};

class CBivarLDDlg : public CBivarPaneDlgOf<CBivarLDPane<CSegrModelDlg>> {
public:
    CBivarLDDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);

protected:
    int LayOutControls(int& panelLeft) override;
};

// The run pane (template 537).
class CBivarRunDlg : public CDialog, public CBivarRunModel, public IBivarPane {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kDesignWidth = 920;
    static constexpr int kDesignHeight = 98;

    CBivarRunDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);
    ~CBivarRunDlg() override;

    // IBivarPane
    QWidget* Widget() override { return this; }
    bool IsRunning() const override { return CBivarRunModel::IsRunning(); }
    void OnFrameCreated() override { RefreshTraits(); }
    CSize ScrollRanges() const override { return m_scrollRange; }
    void ScrollTo(int x, int y) override;

    // CBivarRunModel
    void RepaintPanels() override;
    bool RunSaveTable() override;
    void RunPedigreeSelection() override;

    void OnOK() override {}

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnRunCmd() { OnRun(); }
    void OnStopCmd() { OnStopRun(); }
    void OnSaveCmd() { OnSave(); }
    void OnPedigreeCmd() { OnPedigreeList(); }
    void OnStartModel1Cmd();
    void OnStartModel2Cmd();
    CSize m_scrollRange;
    CPoint m_scroll;
};

// The pane table's segregation panes as the run pane reads them.
BivarPaneSet SegrPanesOfTable();

}  // namespace orv
