// The panes of the bivariate variance-component windows (kinds 4 and 5) and of their quasi
// variant (kinds 6 and 7): variance-component dialogs of template 565 over the pane logic
// of models/vcbivarmodel.h. The trait pane (upper) shows the first trait's lists and model
// options with its parameter panel to their right; the model pane (lower) is the whole
// dialog with the second trait, the bivariate parameters, Run, Cancel and Save.
#pragma once
#include <QPointer>

#include "models/ui/bivarpanes.h"
#include "models/ui/varcompmodeldlg.h"
#include "models/vcbivarmodel.h"

namespace orv {

// What both panes add to the dialog: a pane of a bivariate window.
class CVCBivarPaneDlg : public CVarCompModelDlg, public IBivarPane {
    Q_OBJECT
public:
    QWidget* Widget() override { return this; }
    CSize ScrollRanges() const override { return m_scrollRange; }
    void ScrollTo(int x, int y) override;
    IVCBivarPane& Pane() const { return *m_pPane; }

protected:
    CVCBivarPaneDlg(const ModelMaker& make, bool quasi, const char* objectName, QWidget* parent);
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    // The content's size, which the pane scrolls against.
    virtual CSize Extent() const { return {kDesignWidth, kDesignHeight}; }

    IVCBivarPane* m_pPane = nullptr;
    CSize m_scrollRange;
    CPoint m_scroll;
};

class CVCBivarTraitDlg : public CVCBivarPaneDlg {
    Q_OBJECT
public:
    // The trait pane's controls end here; its panel starts at kPanelLeft.
    static constexpr int kContentHeight = 292;
    static constexpr int kPanelLeft = 880;
    static constexpr int kPanelMinWidth = 420;

    CVCBivarTraitDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    CSize Extent() const override { return {kPanelLeft + kPanelMinWidth, kContentHeight}; }

private:
    void PlacePanelFrame(int width, int height);
    bool m_bQuasiTrait = false;
};

class CVCBivarModelDlg : public CVCBivarPaneDlg {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    // trait: the window's trait pane, made before this one.
    CVCBivarModelDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, CVCBivarTraitDlg& trait,
                     QWidget* parent = nullptr);
    ~CVCBivarModelDlg() override;

    bool IsRunning() const override { return m_pWindowModel->StagesRunning(); }
    IVCBivarWindowModel& WindowModel() const { return *m_pWindowModel; }

protected:
    bool OnInitDialog() override;

private:
    void OnRunCmd() { m_pWindowModel->RunStages(); }
    void OnStopCmd() { m_pWindowModel->StopStages(); }
    void OnTwinsCmd() { m_pWindowModel->TwinsChanged(); }
    void OnSampleCmd() { m_pWindowModel->SampleChanged(); }

    IVCBivarWindowModel* m_pWindowModel = nullptr;
    QPointer<CVCBivarTraitDlg> m_trait;
};

// Registers the panes of kinds 4 to 7 with the bivariate frames.
void RegisterVCBivarPanes();

}  // namespace orv
