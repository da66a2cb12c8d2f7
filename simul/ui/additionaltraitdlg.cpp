/*
 * Builds the "Additional trait" dialog's controls and hands its behaviour to CAdditionalTraitForm,
 * which works on m_settings. The command map forwards list selection, the three move buttons and
 * the heritability and dominance edits to the form's handlers. OnInitDialog lets the form fill its
 * fields once the base class has initialised. OnOK closes the dialog only after the form has read
 * the fields and the caller's refusal check has accepted them.
 */
#include "simul/ui/additionaltraitdlg.h"

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"

namespace orv {

namespace {
// Only the side effect counts: at static initialisation the dialog's help context is registered
// with its topic name.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CAdditionalTraitDlg::kHelpContext, "additional trait dialog");
}  // namespace

BEGIN_COMMAND_MAP(CAdditionalTraitDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_TM_TRAIT_LIST, OnSelchangeTraitList)
    ON_BN_CLICKED(IDC_TM_TO_TRAIT, OnMoveToTrait)
    ON_BN_CLICKED(IDC_TM_TO_MARKERS, OnMoveToMarkers)
    ON_BN_CLICKED(IDC_TM_ALL_TO_MARKERS, OnMoveAllToMarkers)
    ON_EN_CHANGE(IDC_TM_HERIT, OnChangeHerit)
    ON_EN_CHANGE(IDC_TM_DOMINANCE, OnChangeDominance)
END_COMMAND_MAP()

CAdditionalTraitDlg::CAdditionalTraitDlg(QWidget* parent) : CDialog(IDD, parent) {}

// Positions are in dialog units, and MapDialogRect maps them to pixels so the layout scales with
// the dialog font. The first group holds the marker and trait lists with the move buttons between
// them, and the second holds the four correlation edits.
void CAdditionalTraitDlg::BuildDialog() {
    SetWindowText("Additional trait");
    AddGroup("GENES", MapDialogRect({4, 2, 227, 84}));
    AddStatic("Markers", MapDialogRect({10, 11, 60, 19}));
    AddList(IDC_TM_MARKER_LIST, MapDialogRect({10, 20, 60, 78}));
    AddButton(IDC_TM_TO_TRAIT, ">", MapDialogRect({65, 24, 87, 36}));
    AddButton(IDC_TM_TO_MARKERS, "<", MapDialogRect({65, 40, 87, 52}));
    AddButton(IDC_TM_ALL_TO_MARKERS, "<<", MapDialogRect({65, 56, 87, 68}));
    AddStatic("Trait ", MapDialogRect({92, 11, 142, 19}));
    AddList(IDC_TM_TRAIT_LIST, MapDialogRect({92, 20, 142, 78}));
    AddStatic("Herit.", MapDialogRect({148, 26, 170, 34}));
    AddEdit(IDC_TM_HERIT, MapDialogRect({172, 24, 222, 36}));
    AddStatic("Dom.", MapDialogRect({148, 42, 170, 50}));
    AddEdit(IDC_TM_DOMINANCE, MapDialogRect({172, 40, 222, 52}));

    AddGroup("TRAIT RESIDUAL PARTIAL CORRELATIONS", MapDialogRect({4, 88, 227, 132}));
    AddStatic("Parents", MapDialogRect({10, 100, 76, 108}));
    AddEdit(IDC_TM_SPOUSE, MapDialogRect({78, 98, 114, 109}));
    AddStatic("Parent-Offspring", MapDialogRect({10, 115, 76, 123}));
    AddEdit(IDC_TM_PARENT_OFFSPRING, MapDialogRect({78, 113, 114, 124}));
    AddStatic("Siblings", MapDialogRect({120, 100, 172, 108}));
    AddEdit(IDC_TM_SIBS, MapDialogRect({176, 98, 220, 109}));
    AddStatic("Trait to trait", MapDialogRect({120, 115, 174, 123}));
    AddEdit(IDC_TM_TRAIT_TO_TRAIT, MapDialogRect({176, 113, 220, 124}));

    // The trailing true marks OK as the default button, so Enter goes through OnOK.
    AddButton(IDOK, "OK", MapDialogRect({120, 137, 170, 151}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({174, 137, 224, 151}));
    // The mapped rectangle starts at the origin, so its right and bottom are the client width and
    // height.
    const CRect size = MapDialogRect({0, 0, 231, 155});
    SetClientSize(size.right, size.bottom);
}

bool CAdditionalTraitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The form initialises its fields only after the base class's own initialisation.
    m_form.OnInitDialog();
    return true;
}

void CAdditionalTraitDlg::OnOK() {
    // Short-circuit order: the caller's refusal is asked only once the form has read and accepted
    // the fields, and any failure leaves the dialog open.
    if (m_form.OnOK() && AcceptedByCaller(m_refusal, m_settings)) EndDialog(IDOK);
}

}  // namespace orv
