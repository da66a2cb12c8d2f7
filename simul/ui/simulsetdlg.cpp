/*
 * Runs the "Simulation Set" dialog: the user picks a run-set parameter and types initial, final
 * and step values. The parameter index follows the combo selection, while the three values come
 * through data exchange. OnOK collects both into RunSetSettings and closes only when
 * CheckRunSetSettings returns no text.
 */
#include "simul/ui/simulsetdlg.h"

#include <QComboBox>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"

namespace orv {

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CSimulSetDlg::kHelpContext, "run set dialog");
}  // namespace

BEGIN_COMMAND_MAP(CSimulSetDlg, CDialog)
    ON_CBN_SELCHANGE(CSimulSetDlg::IDC_PARAMETER, OnSelchangeParameter)
END_COMMAND_MAP()

CSimulSetDlg::CSimulSetDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CSimulSetDlg::BuildDialog() {
    SetWindowText("Simulation Set");
    AddStatic("Parameter", MapDialogRect({7, 9, 60, 17}));
    AddCombo(IDC_PARAMETER, MapDialogRect({62, 7, 160, 19}));
    AddStatic("Initial value", MapDialogRect({7, 28, 60, 36}));
    AddEdit(IDC_INITIAL, MapDialogRect({62, 26, 110, 38}));
    AddStatic("Final value", MapDialogRect({7, 45, 60, 53}));
    AddEdit(IDC_FINAL, MapDialogRect({62, 43, 110, 55}));
    AddStatic("Step", MapDialogRect({7, 62, 60, 70}));
    AddEdit(IDC_STEP, MapDialogRect({62, 60, 110, 72}));
    AddButton(IDOK, "OK", MapDialogRect({120, 26, 170, 40}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({120, 44, 170, 58}));
    const CRect size = MapDialogRect({0, 0, 177, 80});
    SetClientSize(size.right, size.bottom);
}

bool CSimulSetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The list is rebuilt from RunSetParameterNames each time the dialog opens. paramIndex is
    // reset to 0 to match the first item, and it stays 0 even when no names exist.
    ResetContent(IDC_PARAMETER);
    for (const std::string& name : RunSetParameterNames()) AddItem(IDC_PARAMETER, name, 0);
    SetCurSel(IDC_PARAMETER, 0);
    paramIndex = 0;
    // This writes the caller's initial, final and step values into the edits.
    UpdateData(false);
    return true;
}

void CSimulSetDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_INITIAL, initialValue);
    DDX_Text(pDX, IDC_FINAL, finalValue);
    DDX_Text(pDX, IDC_STEP, stepValue);
}

void CSimulSetDlg::OnSelchangeParameter() {
    const int sel = GetCurSel(IDC_PARAMETER);
    // A selection of -1 (none) keeps the previous index.
    if (sel >= 0) paramIndex = sel;
}

RunSetSettings CSimulSetDlg::Settings() const {
    RunSetSettings s;
    // The parameter is not part of DoDataExchange, so the index tracked from the selection is what
    // gets used.
    s.param = paramIndex;
    s.initial = initialValue;
    s.final = finalValue;
    s.step = stepValue;
    return s;
}

void CSimulSetDlg::OnOK() {
    // When reading fails, nothing further happens here and the dialog stays open. A refusal is
    // shown with an empty caption, and the user can then correct the entries.
    if (!UpdateData(true)) return;
    const std::string refusal = CheckRunSetSettings(Settings());
    if (!refusal.empty()) {
        MessageBox(refusal, std::string(), MB_OK);
        return;
    }
    EndDialog(IDOK);
}

}  // namespace orv
