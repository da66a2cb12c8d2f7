#include "app/newcurvedlg.h"

#include <QComboBox>
#include <algorithm>
#include <cstdio>
#include <set>

#include "framework/ui/help.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CNewCurveDlg::kHelpNewCurve, "new-curve dialog");
}  // namespace

BEGIN_COMMAND_MAP(CNewCurveDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_TRAIT, OnSelchangeTrait)
    ON_CBN_SELCHANGE(IDC_COVARIATE, OnSelchangeCovariate)
    ON_CBN_SELCHANGE(IDC_GROUP, OnSelchangeGroup)
    ON_CBN_SELCHANGE(IDC_GROUP_VALUE, OnSelchangeGroupValue)
END_COMMAND_MAP()

CNewCurveDlg::CNewCurveDlg(CVesku1Doc* doc, QWidget* parent) : CDialog(IDD, parent), document(doc) {}

std::vector<TraitChar*> CNewCurveDlg::AxisTraits() const {
    std::vector<TraitChar*> out;
    if (document == nullptr) return out;
    for (const auto& t : document->traitList)
        if (t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal || t->m_nType == TraitChar::kText)
            out.push_back(t.get());
    return out;
}

std::vector<TraitChar*> CNewCurveDlg::GroupTraits() const {
    std::vector<TraitChar*> out{nullptr};
    if (document == nullptr) return out;
    for (const auto& t : document->traitList)
        if (t->m_nType != TraitChar::kReal) out.push_back(t.get());
    return out;
}

std::vector<CNewCurveDlg::GroupValue> CNewCurveDlg::GroupValues(const TraitChar* g) const {
    if (g == nullptr) return {{1, "1"}, {2, "2"}};
    std::vector<GroupValue> out;
    if (document == nullptr || g->m_nSlot < 0 || g->m_nSlot >= kMaxTraitColumns) return out;
    const bool coded = g->IsCoded();
    if (!coded && g->m_nType != TraitChar::kInteger) return out;
    const int32_t* col = (coded ? document->ptextmas : document->pmas)[static_cast<size_t>(g->m_nSlot)].get();
    if (col == nullptr) return out;
    std::set<int32_t> values;
    for (int32_t r = 0; r < document->m_nIndividuals && static_cast<int>(values.size()) < kMaxGroupValues; ++r)
        values.insert(col[r]);
    for (int32_t v : values) {
        std::string text;
        if (coded) {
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

std::string CNewCurveDlg::WindowTitle() const {
    const std::string s = groupValue == 0
                              ? title + " ( " + traitText + "  vs.  " + covariateText + " )"
                              : title + " ( " + traitText + "  vs.  " + covariateText + " , Grouping " + groupText + "=" +
                                    groupValueText + ")";
    return s;
}

void CNewCurveDlg::BuildDialog() {
    setWindowTitle("New curve");
    SetClientSize(MapDialogRect({0, 0, 133, 114}).Width(), MapDialogRect({0, 0, 133, 114}).Height());
    AddStatic("Title", MapDialogRect({7, 7, 50, 17}), IDC_TITLE_LABEL);
    AddEdit(IDC_TITLE, MapDialogRect({52, 5, 126, 17}));
    AddCombo(IDC_SUBGROUP, MapDialogRect({52, 5, 126, 17}))->hide();
    AddStatic("Trait", MapDialogRect({7, 23, 50, 33}));
    AddCombo(IDC_TRAIT, MapDialogRect({52, 21, 126, 33}));
    AddStatic("Covariate", MapDialogRect({7, 39, 50, 49}));
    AddCombo(IDC_COVARIATE, MapDialogRect({52, 37, 126, 49}));
    AddStatic("Group", MapDialogRect({7, 55, 50, 65}));
    AddCombo(IDC_GROUP, MapDialogRect({52, 53, 126, 65}));
    AddStatic("Group value", MapDialogRect({7, 71, 50, 81}));
    AddCombo(IDC_GROUP_VALUE, MapDialogRect({52, 69, 126, 81}));
    AddButton(IDOK, "OK", MapDialogRect({14, 92, 64, 106}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({70, 92, 120, 106}));
}

namespace {
QComboBox* Combo(const CDialog* dlg, int id) { return qobject_cast<QComboBox*>(dlg->GetDlgItem(id)); }
}  // namespace

bool CNewCurveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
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
    if (trait != nullptr) {
        auto it = std::find(m_axis.begin(), m_axis.end(), trait);
        if (it != m_axis.end()) traitIndex = static_cast<int>(it - m_axis.begin());
    }
    QSignalBlocker b1(traitList), b2(covarList), b3(groupList);
    traitList->setCurrentIndex(m_axis.empty() ? -1 : traitIndex);
    covarList->setCurrentIndex(m_axis.empty() ? -1 : 0);
    groupList->setCurrentIndex(0);
    TakeControls();
    OnSelchangeGroup();
    return true;
}

void CNewCurveDlg::TakeControls() {
    title = GetDlgItemText(IDC_TITLE);
    const int t = Combo(this, IDC_TRAIT)->currentIndex();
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
    list->setCurrentIndex(-1);
}

void CNewCurveDlg::OnSelchangeGroupValue() {
    TakeControls();
    const int i = Combo(this, IDC_GROUP_VALUE)->currentIndex();
    if (i >= 0 && i < static_cast<int>(m_values.size())) {
        groupValue = m_values[static_cast<size_t>(i)].value;
        groupValueText = m_values[static_cast<size_t>(i)].text;
    }
}

void CNewCurveDlg::OnOK() {
    TakeControls();
    CDialog::OnOK();
}

bool CNewCurveDlg::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpNewCurve);
    return true;
}

}  // namespace orv
