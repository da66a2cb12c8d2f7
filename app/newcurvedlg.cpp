/*
 * Runs a dialog with two modes that share one set of controls. When the caller supplies no
 * covariate, it lists the axis traits, the group traits and each group's values, and copies every
 * combo change into the public fields through TakeControls. When a covariate is already set, the
 * trait, covariate, group and value combos are frozen to the caller's texts, and the title edit
 * gives way to a subgroup combo. Each subgroup choice is counted with CountSubgroups, and OK is
 * refused while fewer than two subgroups result. Help opens a page chosen by the mode.
 */
#include "app/newcurvedlg.h"

#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <set>

#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "sample/vesku1doc.h"
#include "traits/adjusted.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CNewCurveDlg::kHelpNewCurve, "new-curve dialog");
}  // namespace

// Each selection change in the five combo boxes runs its handler; the title edit has none, so only
// TakeControls reads it.
BEGIN_COMMAND_MAP(CNewCurveDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_TRAIT, OnSelchangeTrait)
    ON_CBN_SELCHANGE(IDC_COVARIATE, OnSelchangeCovariate)
    ON_CBN_SELCHANGE(IDC_GROUP, OnSelchangeGroup)
    ON_CBN_SELCHANGE(IDC_GROUP_VALUE, OnSelchangeGroupValue)
    ON_CBN_SELCHANGE(IDC_SUBGROUP, OnSelchangeSubgroup)
END_COMMAND_MAP()

CNewCurveDlg::CNewCurveDlg(CVesku1Doc* doc, QWidget* parent) : CDialog(IDD, parent), document(doc) {}

// Only integer, real and text traits can be an axis. The same list fills both the trait and
// covariate combos, so combo index i maps to m_axis[i].
std::vector<TraitChar*> CNewCurveDlg::AxisTraits() const {
    std::vector<TraitChar*> out;
    if (document == nullptr) return out;
    for (const auto& t : document->traitList)
        if (t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal || t->m_nType == TraitChar::kText)
            out.push_back(t.get());
    return out;
}

// Index 0 is null, which stands for the sex item in the group combo; real traits are left out.
std::vector<TraitChar*> CNewCurveDlg::GroupTraits() const {
    std::vector<TraitChar*> out{nullptr};
    if (document == nullptr) return out;
    for (const auto& t : document->traitList)
        if (t->m_nType != TraitChar::kReal) out.push_back(t.get());
    return out;
}

// A null group yields the two fixed values 1 and 2. Otherwise values come from the document's
// column for the trait's slot: the coded column for coded traits, the numeric column for integer
// traits, and none for other types.
std::vector<CNewCurveDlg::GroupValue> CNewCurveDlg::GroupValues(const TraitChar* g) const {
    if (g == nullptr) return {{1, "1"}, {2, "2"}};
    std::vector<GroupValue> out;
    if (document == nullptr || g->m_nSlot < 0 || g->m_nSlot >= kMaxTraitColumns) return out;
    const bool coded = g->IsCoded();
    if (!coded && g->m_nType != TraitChar::kInteger) return out;
    const int32_t* col = (coded ? document->ptextmas : document->pmas)[static_cast<size_t>(g->m_nSlot)].get();
    if (col == nullptr) return out;
    // The set both removes duplicates and sorts. The scan stops once kMaxGroupValues distinct
    // values are held, so rows after that point are never read.
    std::set<int32_t> values;
    for (int32_t r = 0; r < document->m_nIndividuals && static_cast<int>(values.size()) < kMaxGroupValues; ++r)
        values.insert(col[r]);
    for (int32_t v : values) {
        std::string text;
        if (coded) {
            // A coded trait without phenotype names gives empty texts.
            text = g->Phenotypes ? g->Phenotypes->GetName(v) : std::string();
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%i", v);
            text = buf;
        }
        out.push_back({v, text});
    }
    return out;
}

// A group value of 0 means no grouping, and the grouping part is left out: title A, trait X and
// covariate Y give "A ( X  vs.  Y )".
std::string CNewCurveDlg::WindowTitle() const {
    const std::string s = groupValue == 0
                              ? title + " ( " + traitText + "  vs.  " + covariateText + " )"
                              : title + " ( " + traitText + "  vs.  " + covariateText + " , Grouping " + groupText + "=" +
                                    groupValueText + ")";
    return s;
}

void CNewCurveDlg::BuildDialog() {
    setWindowTitle("New curve");
    // Sizes are in dialog units, which MapDialogRect converts to pixels.
    SetClientSize(MapDialogRect({0, 0, 133, 114}).Width(), MapDialogRect({0, 0, 133, 114}).Height());
    AddStatic("Title", MapDialogRect({7, 7, 56, 17}), IDC_TITLE_LABEL);
    AddEdit(IDC_TITLE, MapDialogRect({58, 5, 126, 17}));
    // The subgroup combo shares the title edit's rectangle and stays hidden until subgroup mode
    // swaps the two.
    AddCombo(IDC_SUBGROUP, MapDialogRect({58, 5, 126, 17}))->hide();
    AddStatic("Trait", MapDialogRect({7, 23, 56, 33}));
    AddCombo(IDC_TRAIT, MapDialogRect({58, 21, 126, 33}));
    AddStatic("Covariate", MapDialogRect({7, 39, 56, 49}));
    AddCombo(IDC_COVARIATE, MapDialogRect({58, 37, 126, 49}));
    AddStatic("Group", MapDialogRect({7, 55, 56, 65}));
    AddCombo(IDC_GROUP, MapDialogRect({58, 53, 126, 65}));
    AddStatic("Group value", MapDialogRect({7, 71, 56, 81}));
    AddCombo(IDC_GROUP_VALUE, MapDialogRect({58, 69, 126, 81}));
    AddButton(IDOK, "OK", MapDialogRect({14, 92, 64, 106}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({70, 92, 120, 106}));
}

namespace {
// qobject_cast yields null when the control is missing or is not a combo box.
QComboBox* Combo(const CDialog* dlg, int id) { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }
}  // namespace

std::vector<TraitChar*> CNewCurveDlg::SubgroupTraits() const {
    std::vector<TraitChar*> out;
    // The sex entry is offered only when the graph is not already grouped by sex. The grouping
    // trait itself is excluded by comparing names.
    if (groupText != kSexItem) out.push_back(nullptr);
    if (document == nullptr) return out;
    for (const auto& t : document->traitList)
        if (t->m_nType != TraitChar::kReal && t->m_strName != groupText) out.push_back(t.get());
    return out;
}

bool CNewCurveDlg::InitSubgroupMode() {
    // Set first, so that TakeControls, whichever handler reaches it, leaves the caller's traits
    // alone.
    m_bSubgroupMode = true;
    SetWindowText("Select Subgroup");
    SetDlgItemText(IDC_TITLE_LABEL, "Subgroup");
    GetDlgItem(IDC_TITLE)->hide();
    QComboBox* subgroupList = Combo(this, IDC_SUBGROUP);
    subgroupList->show();
    // The graph's own choices, shown and fixed.
    const std::pair<int, const std::string*> fixed[] = {
        {IDC_TRAIT, &traitText}, {IDC_COVARIATE, &covariateText}, {IDC_GROUP, &groupText}, {IDC_GROUP_VALUE, &groupValueText}};
    for (const auto& [id, text] : fixed) {
        QComboBox* list = Combo(this, id);
        // Signals are blocked so that refilling the fixed combos runs no handler, which would
        // otherwise refill the group value list.
        QSignalBlocker block(list);
        list->clear();
        list->addItem(QString::fromStdString(*text));
        list->setCurrentIndex(0);
        list->setEnabled(false);
    }
    m_subgroups = SubgroupTraits();
    {
        QSignalBlocker block(subgroupList);
        subgroupList->clear();
        for (TraitChar* t : m_subgroups) subgroupList->addItem(t == nullptr ? kSexItem : QString::fromStdString(t->m_strName));
        subgroupList->setCurrentIndex(m_subgroups.empty() ? -1 : 0);
    }
    // Signals were blocked while the first subgroup was selected, so its counts are computed by a
    // direct call.
    OnSelchangeSubgroup();
    return true;
}

void CNewCurveDlg::OnSelchangeSubgroup() {
    const int i = Combo(this, IDC_SUBGROUP)->currentIndex();
    if (i < 0 || i >= static_cast<int>(m_subgroups.size())) return;
    subgroup = m_subgroups[static_cast<size_t>(i)];
    subgroupText = subgroup != nullptr ? subgroup->m_strName : std::string(kSexItem);
    if (document == nullptr) return;
    // The two counts follow every choice, and OnOK tests nSubgroups. The code lists below change
    // only when the choice yields at least two subgroups.
    SubgroupCount count = CountSubgroups(*document, subgroup, rows, minimumCount);
    nSubgroups = static_cast<int32_t>(count.codes.size());
    nOtherCodes = static_cast<int32_t>(count.otherCodes.size());
    // Fewer than two subgroups split nothing: the codes of the last good choice stay.
    if (nSubgroups < 2) return;
    subgroupCodes = std::move(count.codes);
    subgroupCounts = std::move(count.counts);
    otherCodes = std::move(count.otherCodes);
}

bool CNewCurveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A covariate set by the caller before the dialog opens selects subgroup mode.
    if (covariate != nullptr) return InitSubgroupMode();
    m_axis = AxisTraits();
    m_groups = GroupTraits();
    QComboBox* traitList = Combo(this, IDC_TRAIT);
    QComboBox* covarList = Combo(this, IDC_COVARIATE);
    QComboBox* groupList = Combo(this, IDC_GROUP);
    traitList->clear();
    covarList->clear();
    groupList->clear();
    for (TraitChar* t : m_axis) {
        traitList->addItem(QString::fromStdString(t->m_strName));
        covarList->addItem(QString::fromStdString(t->m_strName));
    }
    for (TraitChar* t : m_groups) groupList->addItem(t == nullptr ? kSexItem : QString::fromStdString(t->m_strName));
    int traitIndex = 0;
    // A preset trait is preselected when it is an axis trait; otherwise the first axis trait is.
    if (trait != nullptr) {
        auto it = std::find(m_axis.begin(), m_axis.end(), trait);
        if (it != m_axis.end()) traitIndex = static_cast<int>(it - m_axis.begin());
    }
    // The blockers last until the function returns, so the selections made here run no handler;
    // TakeControls and OnSelchangeGroup are called directly instead.
    QSignalBlocker b1(traitList), b2(covarList), b3(groupList);
    traitList->setCurrentIndex(m_axis.empty() ? -1 : traitIndex);
    covarList->setCurrentIndex(m_axis.empty() ? -1 : 0);
    groupList->setCurrentIndex(0);
    TakeControls();
    OnSelchangeGroup();
    return true;
}

void CNewCurveDlg::TakeControls() {
    if (m_bSubgroupMode) return;  // the graph's traits stay as the caller gave them
    title = GetDlgItemText(IDC_TITLE);
    const int t = Combo(this, IDC_TRAIT)->currentIndex();
    // An index outside the list, such as -1 for an empty combo, gives a null trait with empty
    // text; a null group reads as the sex item.
    trait = t >= 0 && t < static_cast<int>(m_axis.size()) ? m_axis[static_cast<size_t>(t)] : nullptr;
    traitText = trait != nullptr ? trait->m_strName : std::string();
    const int c = Combo(this, IDC_COVARIATE)->currentIndex();
    covariate = c >= 0 && c < static_cast<int>(m_axis.size()) ? m_axis[static_cast<size_t>(c)] : nullptr;
    covariateText = covariate != nullptr ? covariate->m_strName : std::string();
    const int g = Combo(this, IDC_GROUP)->currentIndex();
    group = g >= 0 && g < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(g)] : nullptr;
    groupText = group != nullptr ? group->m_strName : std::string(kSexItem);
}

void CNewCurveDlg::OnSelchangeTrait() { TakeControls(); }
void CNewCurveDlg::OnSelchangeCovariate() { TakeControls(); }

void CNewCurveDlg::OnSelchangeGroup() {
    TakeControls();
    m_values = GroupValues(group);
    QComboBox* list = Combo(this, IDC_GROUP_VALUE);
    QSignalBlocker block(list);
    list->clear();
    for (const GroupValue& v : m_values) list->addItem(QString::fromStdString(v.text));
    // No value is selected after a group change, so the user has to pick one.
    list->setCurrentIndex(-1);
}

void CNewCurveDlg::OnSelchangeGroupValue() {
    TakeControls();
    const int i = Combo(this, IDC_GROUP_VALUE)->currentIndex();
    // An invalid index keeps the previous groupValue and its text.
    if (i >= 0 && i < static_cast<int>(m_values.size())) {
        groupValue = m_values[static_cast<size_t>(i)].value;
        groupValueText = m_values[static_cast<size_t>(i)].text;
    }
}

void CNewCurveDlg::OnOK() {
    if (m_bSubgroupMode) {
        // A subgroup choice that splits into fewer than two keeps the dialog open, with focus on
        // the subgroup list.
        if (nSubgroups < 2) {
            MessageBox(kMsgTooFewSubgroups, kProgramCaption, MB_OK);
            if (QWidget* list = GetDlgItem(IDC_SUBGROUP)) list->setFocus();
            return;
        }
        CDialog::OnOK();
        return;
    }
    // Controls are read once more, so the fields match what the dialog shows as it closes.
    TakeControls();
    CDialog::OnOK();
}

bool CNewCurveDlg::OnHelpInfo() {
    // The help page follows the mode.
    ShowHelp(g_strProgramDir + kHelpFile, m_bSubgroupMode ? kHelpSubgroup : kHelpNewCurve);
    return true;
}

}  // namespace orv
