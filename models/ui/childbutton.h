// The segregation model window (Analysis/Segregation/Conventional): the model host that
// holds one segregation model dialog, and the model's window commands: a further window on
// the same sample, the model's pedigree likelihoods and predictions as new traits of the
// sample, and the fixed-column export for an outside segregation program.
#pragma once
#include <cstdint>
#include <functional>

#include "models/segrmodel.h"
#include "models/ui/modelhostwindow.h"

namespace orv {

class CSegrModelDlg;

class CChildButton : public CModelHostWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 11;
    static constexpr const char* kTitleFormat = " - Model %i";
    static constexpr const char* kExportFilterData = "Data Files (*.txt)";
    static constexpr const char* kExportFilterParameters = "Initial Parameters (*.par)";

    CChildButton();
    ~CChildButton() override;

    // Opens a further segregation window on the same sample (the launch sequence's).
    std::function<void()> m_launchFurther;

    CSegrModelDlg* Dialog() const { return m_pSegrDlg; }

    // Commands.
    void OnSegregationConventional();
    void OnUpdateSegregationConventional(CCmdUI* pCmdUI);
    void OnExportFixedColumns();
    void OnAddPedigreeLH() { AddTrait(AddTraitKind::PedigreeLH); }
    void OnAddPrediction() { AddTrait(AddTraitKind::Prediction); }
    void OnAddPredictionGT() { AddTrait(AddTraitKind::PredictionGT); }

protected:
    CDialog* CreateHostedDialog(QWidget* parent) override;
    std::string TitleFormat() const override { return kTitleFormat; }
    uint32_t HelpContext() const override { return kHelpContext; }
    CParamTable* Panel() const override;
    // Copy takes rows 0-48 into the shared buffer only; Paste is offered whenever
    // something was copied.
    int CopiedRows() const override { return 49; }
    bool CopiesAsText() const override { return false; }
    bool CanPaste() const override { return true; }
    // Serial/Add analysis: a segregation model (kind 0); in a MarkerSet document it goes to
    // the marker set's own list.
    bool CanAddToSerial() const override { return m_pSegrDlg != nullptr; }
    SerialAddResult AddToSerial() override;

private:
    void AddTrait(AddTraitKind kind);
    CSegrModelDlg* m_pSegrDlg = nullptr;  // the hosted dialog
};

}  // namespace orv
