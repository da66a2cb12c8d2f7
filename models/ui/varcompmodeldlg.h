// The variance-component model dialog (template 565) and the quasi-variance-component
// dialog on the same template: the trait, covariate and twins lists, the model options, the
// pedigree counts, Run, Cancel and Save, the read-outs of the run and the parameter panel
// in frame 1112. A modeless child of its model window (kinds 3 and 6); the logic is
// CVarCompModel's or CQuasiVCModel's, bound to this dialog's controls.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <utility>

#include "framework/ui/dialog.h"
#include "models/ui/modelpanelslot.h"
#include "models/varcompmodel.h"

namespace orv {

class CParamTableDlg;

class CVarCompModelDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kDesignWidth = 880;
    static constexpr int kDesignHeight = 600;

    // quasi: the dialog of the quasi model (analysis code 15) instead of code 9; presetCode
    // the analysis code the host window writes into the settings before creation.
    CVarCompModelDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, int32_t presetCode,
                     QWidget* parent = nullptr);
    ~CVarCompModelDlg() override;

    // The logic of a dialog on this template, made over the dialog (see Bound).
    using ModelMaker = std::function<std::unique_ptr<CVarCompModel>(CVarCompModelDlg& dlg)>;

    bool CreateModeless(QWidget* parent) { return CreateAsChild(parent, true); }
    CVarCompModel& Model() const { return *m_pModel; }
    CParamTableDlg* Panel() const { return m_panelSlot.Panel(); }
    // The client rectangle the dialog had when it was made (its window is sized from it).
    CRect TemplateRect() const { return m_rcTemplate; }

    // Presses a button or picks a list item as the user would (tests and the window).
    void Choose(int comboId, int index);
    // Edit/Add Trait/Adjusted, forwarded by the window.
    void OnAddAdjustedTrait() { m_pModel->OnAddAdjustedTrait(); }
    // A stored variant, once the dialog is initialised.
    void LoadModel(const ModelSettings* stored, const ParamDef* rows) { m_pModel->LoadModel(stored, rows); }

    // What the bound logic asks of the window.
    void MakePanelWindow();
    bool PanelWindowMade() const { return m_panelSlot.WindowExists(); }
    void RepaintPanelNow();

    void OnOK() override {}      // Enter does not end a modeless model dialog
    std::function<void()> m_onHelp;
    bool OnHelpInfo() override;

    // A model's logic bound to a dialog: the panel's window and the repaints are the
    // dialog's. args: the model's own constructor arguments.
    template <class Model>
    class Bound : public Model {
    public:
        template <class... Args>
        explicit Bound(CVarCompModelDlg& dlg, Args&&... args) : Model(std::forward<Args>(args)...), m_dlg(dlg) {}
        void CreatePanelWindow() override {
            m_dlg.MakePanelWindow();
            this->m_bPanelMade = true;
        }
        bool PanelWindowExists() const override { return m_dlg.PanelWindowMade(); }
        void RepaintPanel() override { m_dlg.RepaintPanelNow(); }
        void RepaintDialog() override { m_dlg.update(); }

    private:
        CVarCompModelDlg& m_dlg;
    };

protected:
    // A dialog on the same template over another variance-component model: make builds
    // the bound model. The bivariate windows' panes keep the quasi flag and its help; the
    // multi-trait dialogs give their own help context of F1.
    CVarCompModelDlg(const ModelMaker& make, bool quasi, const char* objectName, QWidget* parent);
    CVarCompModelDlg(const char* objectName, const ModelMaker& make, int32_t presetCode, uint32_t helpContext,
                     QWidget* parent);
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnTraitCmd() { m_pModel->OnTraitChanged(); }
    void OnCovariateCmd() { m_pModel->OnCovariateChanged(); }
    void OnMaleCmd() { m_pModel->OnMaleDependenceChanged(); }
    void OnFemaleCmd() { m_pModel->OnFemaleDependenceChanged(); }
    void OnSexEffectCmd() { m_pModel->OnSexEffectChanged(); }
    void OnCovariateModeCmd() { m_pModel->OnCovariateModeChanged(); }
    void OnTwinsCmd() { m_pModel->OnTwinsChanged(); }
    void OnSampleCmd() { m_pModel->OnSampleChanged(); }
    void OnTotalVarianceCmd() { m_pModel->OnTotalVarianceChanged(); }
    void OnRunCmd() { m_pModel->OnRun(); }
    void OnStopCmd() { m_pModel->OnStopRun(); }
    void OnSaveCmd() { m_pModel->OnSave(); }
    void OnAddCovariateCmd() { m_pModel->OnAddCovariate(); }
    void OnDeleteCovariateCmd() { m_pModel->OnDeleteCovariate(); }
    void LayOutToSize(int width, int height);

    std::unique_ptr<CVarCompModel> m_pModel;
    CModelPanelSlot m_panelSlot{*this};
    bool m_bQuasi = false;
    uint32_t m_nHelpContext = 31;
    CRect m_rcTemplate;
};

}  // namespace orv
