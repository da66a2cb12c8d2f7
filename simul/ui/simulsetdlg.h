// "Simulation Set" (dialog 557) of Serial/Run Set: the trait-model parameter a run set varies
// and the range of its values (simul/runset.h). OK refuses a null step, values outside 0-1
// and a step that leads away from the final value, each with its message, and stays open.
#pragma once
#include "framework/ui/dialog.h"
#include "simul/runset.h"

namespace orv {

class CSimulSetDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t IDD = 557;
    enum : int {
        IDC_FINAL = 1081,
        IDC_STEP = 1082,
        IDC_PARAMETER = 1309,
        IDC_INITIAL = 1310,
    };
    static constexpr uint32_t kHelpContext = 0x20000 + IDD;

    explicit CSimulSetDlg(QWidget* parent = nullptr);

    int paramIndex = 0;
    double initialValue = 0.0;
    double finalValue = 0.0;
    double stepValue = 0.0;

    // The chosen settings.
    RunSetSettings Settings() const;

    void OnSelchangeParameter();
    void OnOK() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

}  // namespace orv
