// The model-based linkage dialog (template 352): the staged segregation model's trait and
// options shown read-only, the marker and the three linkage options, the pedigree data, the
// Run, Cancel and Save buttons and the parameter panel in frame 1112. A modeless child of
// the window that hosts it (any CModelHostWindow kind); the logic is CLinkageModel's. A
// window smaller than the dialog scrolls it by lines of 26 (vertical) and 20 (horizontal)
// pixels; a larger one gives the panel the room. The two-marker dialog derives from it and
// shares its session as a virtual base with the two-marker model.
#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>

#include "framework/ui/dialog.h"
#include "models/ui/modelpanelslot.h"
#include "models/linkagemodel.h"

namespace orv {

class CParamTableDlg;
class CMarkerSetLinkageDlg;

class CLinkageModelDlg : public CDialog, public virtual CLinkageModel {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kDesignWidth = 960;
    static constexpr int kDesignHeight = 600;
    static constexpr int kLineStep = 26;        // vertical scroll line
    static constexpr int kColumnStep = 20;      // horizontal scroll line
    static constexpr uint32_t kHelpContext = 15;

    CLinkageModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);
    ~CLinkageModelDlg() override;

    // Creates the dialog as a child of the host's client. False when it cannot be set up
    // (no marker of at most five alleles: said), and the host then opens nothing.
    bool CreateModeless(QWidget* parent);
    bool IsSetUp() const { return m_bSetUp; }

    // CModelSession and CLinkageModel
    void CreatePanelWindow() override;
    bool PanelWindowExists() const override;
    void RepaintPanel() override;
    void RepaintDialog() override;
    void RunPedigreeSelection() override;

    CParamTableDlg* Panel() const { return m_panelSlot.Panel(); }
    // The window that hosts the dialog answers its help; set by the window.
    std::function<void()> m_onHelp;

    // Picks a combo item as the user would (tests and the window).
    void Choose(int comboId, int index);

    void OnOK() override {}      // Enter does not end a modeless model dialog
    bool OnHelpInfo() override;

protected:
    // A dialog that derives from this one on another model of the same session (it builds
    // the session itself).
    CLinkageModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent, const char* objectName);
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void OnMarkerCmd() { OnMarkerChanged(); }
    void OnInitialModelCmd() { OnInitialModelChanged(); }
    void OnSexRecombinationCmd() { OnSexRecombinationChanged(); }
    void OnGeneralCmd() { OnGeneralDistributionChanged(); }
    void OnDisequilibriumCmd() { OnDisequilibriumChanged(); }
    void OnPedigreeListCmd() { OnPedigreeList(); }
    void OnRunCmd() { OnRun(); }
    void OnStopCmd() { OnStopRun(); }
    void OnSaveCmd() { OnSave(); }
    // "Load Set": the marker-set scan's window over this dialog (one at a time).
    void OnLoadSetCmd();
    void LayOutToSize(int width, int height);
    // The scrolled window's line steps.
    void SetScrollSteps();

    CModelPanelSlot m_panelSlot{*this};
    bool m_bSetUp = false;
    QPointer<QObject> m_pScanDlg;  // a CMarkerSetLinkageDlg

public:
    // The marker-set scan's window while it is open (null else).
    CMarkerSetLinkageDlg* ScanDialog() const;
};

}  // namespace orv
