/*
 * Lays out the "Simulation properties" dialog in dialog units, hands every control notification to
 * the form, and closes it only when both the form and the caller accept the values. BuildDialog
 * creates the controls, OnInitDialog lets the form fill them, and OnOK decides whether the dialog
 * ends. All behaviour belongs to m_form, which works over this dialog's controls and m_settings,
 * so this file owns only geometry, routing and the genotyping-errors note.
 */
#include "simul/ui/simulpropdlg.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "simul/genotypingerrors.h"

namespace orv {

namespace {
// The call runs during static initialisation of this file, so the topic is registered before any
// dialog can open its help page; the bool only keeps the call's result.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CSimulPropDlg::kHelpContext, "simulation properties dialog");
}  // namespace

// Each entry sends the notification to a private wrapper that forwards it unchanged to the form
// method of the same name; a control listed in BuildDialog without an entry here raises no
// handler.
BEGIN_COMMAND_MAP(CSimulPropDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_TM_MARKER_LIST, OnSelchangeMarkerList)
    ON_LBN_SELCHANGE(IDC_TM_TRAIT_LIST, OnSelchangeTraitList)
    ON_BN_CLICKED(IDC_TM_TO_TRAIT, OnMoveToTrait)
    ON_BN_CLICKED(IDC_TM_TO_MARKERS, OnMoveToMarkers)
    ON_BN_CLICKED(IDC_TM_ALL_TO_MARKERS, OnMoveAllToMarkers)
    ON_EN_CHANGE(IDC_TM_ALLELES, OnChangeAlleles)
    ON_EN_CHANGE(IDC_TM_HERIT, OnChangeHerit)
    ON_EN_CHANGE(IDC_TM_DOMINANCE, OnChangeDominance)
    ON_CBN_SELCHANGE(IDC_TM_FREQ_MODE, OnSelchangeFreqMode)
    ON_CBN_SELCHANGE(IDC_TM_FREQUENCY, OnSelchangeFrequency)
    ON_CBN_SELCHANGE(IDC_TM_INTERVAL, OnSelchangeInterval)
    ON_EN_CHANGE(IDC_TM_PROBABILITY, OnChangeProbability)
    ON_CBN_SELCHANGE(IDC_TM_TRAIT_GENE, OnSelchangeTraitGene)
    ON_CBN_SELCHANGE(IDC_TM_OTHER_GENE, OnSelchangeOtherGene)
    ON_CBN_SELCHANGE(IDC_TM_HAPLOTYPE, OnSelchangeHaplotype)
    ON_EN_CHANGE(IDC_TM_D_COMPONENT, OnChangeDComponent)
END_COMMAND_MAP()

CSimulPropDlg::CSimulPropDlg(QWidget* parent) : CDialog(IDD, parent) {}

// Rectangles are given as left, top, right and bottom corners in dialog units, and MapDialogRect
// turns them into pixels, so the layout scales with the dialog font.
void CSimulPropDlg::BuildDialog() {
    SetWindowText("Simulation properties");
    // GENES: the two lists with the move buttons between them, the selected locus' values right.
    AddGroup("GENES", MapDialogRect({4, 2, 246, 94}));
    AddStatic("Markers", MapDialogRect({10, 11, 64, 19}));
    AddList(IDC_TM_MARKER_LIST, MapDialogRect({10, 20, 64, 72}));
    AddButton(IDC_TM_TO_TRAIT, ">", MapDialogRect({70, 24, 92, 36}));
    AddButton(IDC_TM_TO_MARKERS, "<", MapDialogRect({70, 40, 92, 52}));
    AddButton(IDC_TM_ALL_TO_MARKERS, "<<", MapDialogRect({70, 56, 92, 68}));
    AddStatic("Trait ", MapDialogRect({98, 11, 152, 19}));
    AddList(IDC_TM_TRAIT_LIST, MapDialogRect({98, 20, 152, 72}));
    AddStatic("Alleles count", MapDialogRect({160, 12, 240, 20}));
    AddEdit(IDC_TM_ALLELES, MapDialogRect({160, 21, 188, 33}));
    // The up-down control only reports a step of +1 or -1; the form applies it to the alleles
    // count, so the edit's limits stay in one place.
    m_spin = AddStepSpin(IDC_TM_ALLELES_SPIN, MapDialogRect({188, 21, 196, 33}), [this](int step) { m_form.OnSpinAlleles(step); });
    AddStatic("Herit.", MapDialogRect({160, 40, 186, 48}));
    AddEdit(IDC_TM_HERIT, MapDialogRect({188, 38, 240, 50}));
    AddStatic("Dom.", MapDialogRect({160, 56, 186, 64}));
    AddEdit(IDC_TM_DOMINANCE, MapDialogRect({188, 54, 240, 66}));
    AddCombo(IDC_TM_FREQ_MODE, MapDialogRect({10, 76, 64, 88}));
    AddStatic("- AF -", MapDialogRect({70, 78, 96, 86}));
    AddCombo(IDC_TM_FREQUENCY, MapDialogRect({98, 76, 152, 88}));

    AddGroup("RECOMBINATION", MapDialogRect({4, 96, 120, 132}));
    AddStatic("Interval", MapDialogRect({10, 107, 60, 115}));
    AddCombo(IDC_TM_INTERVAL, MapDialogRect({62, 105, 114, 117}));
    AddStatic("Probability", MapDialogRect({10, 120, 60, 128}));
    AddEdit(IDC_TM_PROBABILITY, MapDialogRect({62, 118, 114, 129}));

    AddGroup("TRAIT RESIDUAL PARTIAL", MapDialogRect({4, 136, 120, 192}));
    AddStatic("CORRELATIONS", MapDialogRect({10, 145, 114, 153}));
    AddStatic("Spouses", MapDialogRect({10, 156, 66, 164}));
    AddEdit(IDC_TM_SPOUSE, MapDialogRect({78, 154, 114, 165}));
    AddStatic("Parent-Offspring", MapDialogRect({10, 168, 76, 176}));
    AddEdit(IDC_TM_PARENT_OFFSPRING, MapDialogRect({78, 166, 114, 177}));
    AddStatic("Siblings", MapDialogRect({10, 180, 66, 188}));
    AddEdit(IDC_TM_SIBS, MapDialogRect({78, 178, 114, 189}));

    AddGroup("DISEQUILIBRIUM", MapDialogRect({124, 96, 246, 158}));
    AddStatic("Trait gene", MapDialogRect({130, 107, 188, 115}));
    AddCombo(IDC_TM_TRAIT_GENE, MapDialogRect({190, 105, 240, 117}));
    AddStatic("Other gene", MapDialogRect({130, 120, 188, 128}));
    AddCombo(IDC_TM_OTHER_GENE, MapDialogRect({190, 118, 240, 130}));
    AddStatic("Haplotype", MapDialogRect({130, 133, 188, 141}));
    AddCombo(IDC_TM_HAPLOTYPE, MapDialogRect({190, 131, 240, 143}));
    AddStatic("D-Component", MapDialogRect({130, 146, 188, 154}));
    AddEdit(IDC_TM_D_COMPONENT, MapDialogRect({190, 144, 240, 155}));

    AddGroup("NOT MEASURED", MapDialogRect({124, 160, 246, 192}));
    AddStatic("Fraction", MapDialogRect({130, 170, 188, 178}));
    AddEdit(IDC_TM_FRACTION, MapDialogRect({190, 168, 240, 179}));
    AddCheck(IDC_TM_FOUNDERS_ONLY, "Founders only", MapDialogRect({130, 180, 240, 190}));

    // The process-wide switch disturbs the markers this dialog's model simulates.
    AddStatic(kGenotypingErrorsOnNote, MapDialogRect({6, 199, 134, 208}), IDC_TM_ERRORS_NOTE);
    AddButton(IDOK, "OK", MapDialogRect({138, 196, 188, 210}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({192, 196, 242, 210}));
    // Because this rectangle starts at 0,0, its mapped right and bottom are the client width and
    // height: 250 by 214 dialog units, enough for the lowest buttons, which end at 210.
    const CRect size = MapDialogRect({0, 0, 250, 214});
    SetClientSize(size.right, size.bottom);
}

bool CSimulPropDlg::OnInitDialog() {
    // The base class runs first so the controls exist before the form fills them from m_settings.
    CDialog::OnInitDialog();
    m_form.OnInitDialog();
    // The note shows only when the switch's value is exactly 1; any other value hides it.
    Show(IDC_TM_ERRORS_NOTE, GenotypingErrors().on == 1);
    return true;
}

// The form is asked first, and because && short-circuits, m_refusal is not consulted when the form
// refuses. When either refuses, EndDialog is not called, so the dialog stays open with the user's
// entries.
void CSimulPropDlg::OnOK() {
    if (m_form.OnOK() && AcceptedByCaller(m_refusal, m_settings)) EndDialog(IDOK);
}

}  // namespace orv
