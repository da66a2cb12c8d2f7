/*
 * Collects a trait, an optional grouping trait, two options and a new name, in one of two modes
 * that change both the lists and the labels. OnInitDialog fills the two combos from TraitItems and
 * GroupItems into m_traits and m_groups, whose indexes match the combo rows. TakeControls reads
 * the controls back into the public members through those indexes. OnOK ends with trait and group
 * set, or cancels when no trait is listed. In minor-allele mode the name follows the chosen marker
 * as "NMA_" plus its name.
 */
#include "traits/ui/standardizationdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"
#include "traits/minor_alleles.h"
#include "traits/standardize.h"

namespace orv {

namespace {
// The program's help file in the program's folder, at a context of its own.
void ShowDialogHelp(uint32_t context) {
    // With an application object its help is used; otherwise the help file is opened directly.
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(context, HELP_CONTEXT);
    else
        ShowHelp(kHelpFile, context);
}
}  // namespace

BEGIN_COMMAND_MAP(CStandardizationDlg, CDialog)
    ON_CBN_SELCHANGE(CStandardizationDlg::IDC_TRAIT, OnSelchangeTrait)
    ON_CBN_SELCHANGE(CStandardizationDlg::IDC_GROUP, OnSelchangeGroup)
END_COMMAND_MAP()

namespace {
QComboBox* Combo(const CDialog* dlg, int id) { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }
}  // namespace

CStandardizationDlg::CStandardizationDlg(CVesku1Doc* doc, TraitChar* selected, int mode_, QWidget* parent)
    : CDialog(IDD, parent), document(doc), selectedTrait(selected), mode(mode_) {}

std::vector<TraitChar*> CStandardizationDlg::TraitItems() const {
    std::vector<TraitChar*> out;
    if (document == nullptr) return out;
    for (const auto& t : document->traitList) {
        // Minor-allele mode lists the markers IsMinorAlleleMarker accepts; the other mode lists
        // integer and real traits.
        const bool fits = mode == kMinorAlleles ? IsMinorAlleleMarker(*t)
                                                : t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal;
        if (fits) out.push_back(t.get());
    }
    return out;
}

std::vector<TraitChar*> CStandardizationDlg::GroupItems() const {
    // The leading null is the "none" row, so combo row 0 never names a trait.
    std::vector<TraitChar*> out{nullptr};
    if (document == nullptr) return out;
    for (const auto& t : document->traitList) {
        // Integer traits are offered as groups in both modes; text traits are offered only outside
        // minor-allele mode.
        const bool fits = t->m_nType == TraitChar::kInteger || (mode != kMinorAlleles && t->m_nType == TraitChar::kText);
        if (fits) out.push_back(t.get());
    }
    return out;
}

void CStandardizationDlg::BuildDialog() {
    SetWindowText("Standardization");
    const CRect size = MapDialogRect({0, 0, 133, 108});
    SetClientSize(size.right, size.bottom);
    AddStatic("New Name ", MapDialogRect({7, 8, 56, 18}), IDC_NAME_LABEL);
    AddEdit(IDC_NAME, MapDialogRect({58, 6, 126, 18}));
    AddStatic("Trait", MapDialogRect({7, 26, 56, 36}), IDC_TRAIT_LABEL);
    AddCombo(IDC_TRAIT, MapDialogRect({58, 24, 126, 36}));
    AddStatic("Group", MapDialogRect({7, 44, 56, 54}), IDC_GROUP_LABEL);
    AddCombo(IDC_GROUP, MapDialogRect({58, 42, 126, 54}));
    AddCheck(IDC_SEX_SENSITIVE, "Sex sensitive", MapDialogRect({7, 60, 126, 70}));
    AddCheck(IDC_SAVE_GROUP_MEAN, "Save group mean", MapDialogRect({7, 73, 126, 83}));
    AddButton(IDOK, "OK", MapDialogRect({14, 88, 64, 102}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({70, 88, 120, 102}));
}

bool CStandardizationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (mode == kMinorAlleles) {
        SetWindowText("N of Minor Alleles");
        GetDlgItem(IDC_SEX_SENSITIVE)->hide();
        GetDlgItem(IDC_SAVE_GROUP_MEAN)->hide();
        SetDlgItemText(IDC_NAME_LABEL, "Trait Name");
        SetDlgItemText(IDC_TRAIT_LABEL, "Marker");
        SetDlgItemText(IDC_GROUP_LABEL, "Zygosity");
    }
    const size_t traits = document != nullptr ? document->traitList.size() : 0;
    // The default name numbers past the last trait: with 5 traits it is "Trait6".
    newName = "Trait" + std::to_string(traits + 1);

    m_traits = TraitItems();
    m_groups = GroupItems();
    QComboBox* traitList = Combo(this, IDC_TRAIT);
    QComboBox* groupList = Combo(this, IDC_GROUP);
    // Signals stay blocked while the lists are cleared and refilled, so the selection handlers do
    // not run on partly filled combos.
    QSignalBlocker b1(traitList), b2(groupList);
    traitList->clear();
    groupList->clear();
    for (TraitChar* t : m_traits) traitList->addItem(QString::fromStdString(t->m_strName));
    for (TraitChar* t : m_groups) groupList->addItem(t == nullptr ? kNoneItem : QString::fromStdString(t->m_strName));
    groupList->setCurrentIndex(0);
    group = nullptr;

    // The selected column when it is listed (its name matched whole), else the first item.
    int index = m_traits.empty() ? -1 : 0;
    if (selectedTrait != nullptr)
        for (size_t i = 0; i < m_traits.size(); ++i)
            if (m_traits[i]->m_strName == selectedTrait->m_strName) {
                index = static_cast<int>(i);
                break;
            }
    traitList->setCurrentIndex(index);
    trait = index >= 0 ? m_traits[static_cast<size_t>(index)] : nullptr;
    // When the name matches, the selected trait's own pointer is kept as the choice.
    if (index >= 0 && selectedTrait != nullptr && m_traits[static_cast<size_t>(index)]->m_strName == selectedTrait->m_strName)
        trait = selectedTrait;
    // With no marker to offer the name stays empty.
    if (mode == kMinorAlleles) newName = trait != nullptr ? "NMA_" + trait->m_strName : std::string();
    ShowMembers();
    return true;
}

void CStandardizationDlg::ShowMembers() {
    SetDlgItemText(IDC_NAME, newName);
    CheckDlgButton(IDC_SEX_SENSITIVE, sexSensitive ? 1 : 0);
    CheckDlgButton(IDC_SAVE_GROUP_MEAN, saveGroupMean ? 1 : 0);
}

void CStandardizationDlg::TakeControls() {
    newName = GetDlgItemText(IDC_NAME);
    sexSensitive = IsDlgButtonChecked(IDC_SEX_SENSITIVE) != 0;
    saveGroupMean = IsDlgButtonChecked(IDC_SAVE_GROUP_MEAN) != 0;
    const int t = Combo(this, IDC_TRAIT)->currentIndex();
    // An index of -1, as in an empty combo, gives a null trait.
    trait = t >= 0 && t < static_cast<int>(m_traits.size()) ? m_traits[static_cast<size_t>(t)] : nullptr;
    const int g = Combo(this, IDC_GROUP)->currentIndex();
    // Row 0 ("none") and -1 both give a null group.
    group = g > 0 && g < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(g)] : nullptr;
}

void CStandardizationDlg::OnSelchangeTrait() {
    TakeControls();
    if (mode == kMinorAlleles && trait != nullptr) {
        // In minor-allele mode a new marker replaces whatever name was typed with "NMA_" and the
        // marker's name.
        newName = "NMA_" + trait->m_strName;
        ShowMembers();
    }
}

void CStandardizationDlg::OnSelchangeGroup() { TakeControls(); }

void CStandardizationDlg::OnOK() {
    TakeControls();
    // Nothing to work on (no trait or marker listed): OK ends as Cancel does.
    if (trait == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    // The group codes are counted only in standardize mode with a group chosen; otherwise
    // groupCodes keeps its value, 0 unless set earlier.
    if (mode == kStandardize && group != nullptr && document != nullptr) groupCodes = CountGroupCodes(*document, *group);
    CDialog::OnOK();
}

bool CStandardizationDlg::OnHelpInfo() {
    // Each mode has its own help context.
    ShowDialogHelp(mode == kMinorAlleles ? kHelpMinorAlleles : kHelpStandardize);
    return true;
}

}  // namespace orv
