// The segregation model window (Analysis/Segregation/Conventional): an MDI child that holds
// one segregation model dialog filling its client area, and the model's window commands:
// a further window on the same sample, Copy and Paste of the parameter values between the
// segregation-family windows, the model's pedigree likelihoods and predictions as new
// traits of the sample, and the fixed-column export for an outside segregation program.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "framework/ui/mdichild.h"
#include "models/segrmodel.h"
#include "models/ui/modelwindow.h"

class QScrollArea;

namespace orv {

class CSegrModelDlg;

// The copy buffer of parameter values that every segregation-family window shares: values by
// row 0-49, valid once something was copied (never cleared).
struct ParamClipboard {
    std::array<double, kSegregationRows> values{};
    int32_t valid = 0;
};
extern ParamClipboard g_ParamClipboard;

class CChildButton : public CMDIChildWnd, public IModelWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kIconId = 128;
    static constexpr uint32_t kHelpContext = 11;
    static constexpr const char* kTitleFormat = " - Model %i";
    static constexpr const char* kExportFilterData = "Data Files (*.txt)";
    static constexpr const char* kExportFilterParameters = "Initial Parameters (*.par)";

    CChildButton();
    ~CChildButton() override;

    // Set by the creator before the window is made.
    CVesku1View* m_pView = nullptr;           // the launching sample view (not owned)
    CModelStaging* m_pStaging = nullptr;      // its staged model
    CVesku1Doc* m_pDoc = nullptr;             // not owned
    CComputeModel* m_pComputeModel = nullptr; // not owned
    // Opens a further segregation window on the same sample (the launch sequence's).
    std::function<void()> m_launchFurther;

    CSegrModelDlg* Dialog() const { return m_pDlg; }

    // IModelWindow
    CMDIChildWnd* Frame() override { return this; }
    void OnCreated(const CRect& rect) override;
    void Repaint() override;

    // CMDIChildWnd
    bool OnCreateClient(CCreateContext* context) override;
    void OnClose() override;
    bool OnHelpInfo() override;

    // Commands.
    void OnSegregationConventional();
    void OnUpdateSegregationConventional(CCmdUI* pCmdUI);
    void OnExportFixedColumns();
    void OnEditCopy();
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnAddPedigreeLH() { AddTrait(AddTraitKind::PedigreeLH); }
    void OnAddPrediction() { AddTrait(AddTraitKind::Prediction); }
    void OnAddPredictionGT() { AddTrait(AddTraitKind::PredictionGT); }

private:
    void AddTrait(AddTraitKind kind);
    void LeaveDocument();
    QScrollArea* m_pScroll = nullptr;
    CSegrModelDlg* m_pDlg = nullptr;  // child window; deleted with the frame
};

}  // namespace orv
