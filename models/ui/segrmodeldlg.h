// The segregation model dialog (template 130): the controls of the model's traits, options
// and pedigree data, the Run, Cancel and Save buttons and the parameter panel in frame 1112.
// A modeless child of its model window; the logic is CSegrModel's.
#pragma once
#include <QDialog>
#include <functional>

#include "framework/ui/dialog.h"
#include "models/ui/modelpanelslot.h"
#include "models/segrmodel.h"

namespace orv {

class CParamTableDlg;
class CPedigreeSelectDlg;

class CSegrModelDlg : public CDialog, public CSegrModel {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kDesignWidth = 920;
    static constexpr int kDesignHeight = 560;
    static constexpr uint32_t kHelpContext = 11;

    CSegrModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);
    ~CSegrModelDlg() override;

    // CModelSession and CSegrModel
    bool CreateModeless(QWidget* parent) override;
    void CreatePanelWindow() override;
    bool PanelWindowExists() const override;
    void RepaintPanel() override;
    void RepaintDialog() override;
    void RunPedigreeSelection() override;

    CParamTableDlg* Panel() const { return m_panelSlot.Panel(); }
    // The client rectangle the dialog had when it was made (its window is sized from it).
    CRect TemplateRect() const { return m_rcTemplate; }
    // The window that hosts the dialog answers its help (context 11 for the segregation
    // window); set by the window.
    std::function<void()> m_onHelp;

    // Presses a button or picks a combo item as the user would (tests and the window).
    void Choose(int comboId, int index);

    void OnOK() override {}      // Enter does not end a modeless model dialog
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Command-map entries (the handlers are the logic's).
    void OnTraitCmd() { OnTraitChanged(); }
    void OnCovariateCmd() { OnCovariateChanged(); }
    void OnAscertainmentCmd() { OnAscertainmentChanged(); }
    void OnGenotypesCmd() { OnGenotypeDistributionChanged(); }
    void OnAssortativeCmd() { OnAssortativeMatingChanged(); }
    void OnSexEffectCmd() { OnSexEffectChanged(); }
    void OnMaleCmd() { OnMaleDependenceChanged(); }
    void OnFemaleCmd() { OnFemaleDependenceChanged(); }
    void OnTransmissionCmd() { OnTransmissionChanged(); }
    void OnMarkerCmd() { OnMarkerChanged(); }
    void OnStartModelCmd() { OnStartModelChanged(); }
    void OnFactorizeCmd() { OnFactorizeMarker(); }
    void OnPedigreeListCmd() { OnPedigreeList(); }
    void OnDefaultsCmd() { OnDefaultParameters(); }
    void OnRunCmd() { OnRun(); }
    void OnStopCmd() { OnStopRun(); }
    void OnSaveCmd() { OnSave(); }
    void LayOutToSize(int width, int height);

    CModelPanelSlot m_panelSlot{*this};
    CRect m_rcTemplate;
};

}  // namespace orv
