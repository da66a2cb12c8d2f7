// "Add Value for Statistics" (dialog 477) of a Simulation document: a statistic's name,
// filter and two value formulas, optionally kept as a distribution, or the familial
// correlations of a trait. The logic is CStatValueForm (simul/statvalueform.h); this window
// shows its fields, its look and the result-expression editor for the formula edit that
// last had the focus.
#pragma once
#include "framework/ui/dialog.h"
#include "simul/statvalueform.h"

namespace orv {

class CSimulDoc;
class CStatValue;

class CStatValueDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 477;
    enum : int {
        IDC_COMBO_TRAIT = 1004,
        IDC_NAME = 1034,
        IDC_APPLY_FILTER = 1122,
        IDC_VALUE1 = 1212,
        IDC_VALUE2 = 1213,
        IDC_EXPRESSION = 1215,
        IDC_FILTER = 1216,
        IDC_TRAIT_LABEL = 1270,
        IDC_DISTRIBUTION = 1285,
        IDC_FAMILIAL = 1302,
        IDC_VALUE1_LABEL = 1380,
        IDC_VALUE2_LABEL = 1381,
        IDC_DISPLAY = 1382,
    };

    // Creating (edited null) or editing a statistic of the document.
    CStatValueDlg(CSimulDoc& doc, CStatValue* edited, QWidget* parent = nullptr);

    CStatValueForm form;
    // The formula edit that last had the focus (the filter's at first).
    int lastFormulaEdit = IDC_FILTER;

    void OnDistribution();
    void OnFamilial();
    void OnExpression();
    // "A P P L Y   F I L T E R": OK with the request to apply the new statistic as filter.
    void OnApplyFilter();
    // "DISPLAY" (a marker set): OK with the request to open the new statistic's serial graphs.
    void OnDisplay();
    void OnOK() override;
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls' look from the form.
    void ApplyLook();
};

}  // namespace orv
