// "Add LH Ratio Test" (dialog 470): the free and the limited model of a new likelihood-
// ratio test, its degrees of freedom, or whether its critical values are to be simulated
// and to which relative error. The caller lists the document's analysis models in
// m_models (serial/lhratio.h, LHModelChoice) before the dialog is shown; a MarkerSet
// document's dialog hides the simulation controls.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/ui/dialog.h"
#include "serial/lhratio.h"

class QScrollBar;

namespace orv {

class CLHRatioTestDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 470;
    enum : int {
        IDC_DF = 1080,
        IDC_REL_ERROR = 1081,
        IDC_DF_SPIN = 1144,
        IDC_FREE_MODEL = 1186,
        IDC_LIMITED_MODEL = 1187,
        IDC_SIMULATE = 1301,
        // Shown while the chosen free model does not start from the chosen limited model.
        IDC_NEGATIVE_NOTE = 1302,
    };

    explicit CLHRatioTestDlg(QWidget* parent = nullptr);

    // Set by the caller.
    std::vector<LHModelChoice> m_models;
    bool m_bMarkerSet = false;

    // The choices.
    int32_t freeModelId = -1;
    int32_t limitedModelId = -1;
    int32_t df = 1;
    int simulate = 0;
    double relError = CSimulLHRatio::kDefaultRelError;

    void OnSelchangeFreeModel();
    void OnSelchangeLimitedModel();
    void OnSimulate();
    // Refuses the settings with the first failing check's message (the dialog stays open).
    void OnOK() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Shows the note when the free model chosen does not start from the limited one.
    void UpdateStartNote();
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
