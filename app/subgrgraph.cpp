/*
 * Handles the subgroup graph window and the View/Curves/Subgroup command of a graph window that
 * opens it. OnCurvesSubgroup fills a CNewCurveDlg from the parent's plot, then copies the chosen
 * subgroup trait, excluded codes and code and count lists into a new CSubgrGraph, together with
 * the parent's names, type, nCoef and powers. CreateSubgroups makes the window, puts type and
 * powers back and fits the comparison. GatherPoints supplies the window's points, and SubgroupName
 * with BuildReport turn the fit into the Curves/Info text.
 */
#include "app/subgrgraph.h"

#include <algorithm>
#include <cstdio>

#include "app/newcurvedlg.h"
#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/winapp.h"
#include "graphs/ui/curveformuladlg.h"
#include "res/resource.h"

namespace orv {

namespace {

[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CSubgrGraph::kHelpContext, "subgroup graph");

}  // namespace

// The approximation commands (the whole range between the two ids, plus the stochastic one) stay
// disabled in this window whatever its state.
BEGIN_COMMAND_MAP(CSubgrGraph, CChildGraph)
    ON_UPDATE_COMMAND_UI_RANGE(res::ID_APPROX_POLYNOMIAL, res::ID_APPROX_NORMAL, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(res::ID_APPROX_STOCHASTIC, OnUpdateDisabled)
END_COMMAND_MAP()

void CSubgrGraph::GatherPoints() {
    // The parent's points (its traits and group value), each with its subgroup code; the
    // points of excluded codes are left out. The subgroups are the plot's series.
    const GraphDocumentColumns parent = ReadGraphColumns(*doc, covar, trait, group);
    // The subgroup trait is read in the grouping slot, so sub.group holds each row's subgroup
    // code; parent is read with the real grouping trait only for the group-value filter, and both
    // reads are used index for index.
    GraphDocumentColumns sub = ReadGraphColumns(*doc, covar, trait, subTrait);
    const int groupValue = plot.groupValue;
    for (size_t r = 0; r < sub.x.size(); ++r) {
        bool keep = true;
        // A non-zero group value keeps only rows whose parent group equals it; a row past the
        // parent's group column is dropped too. Example: groupValue 2, parent.group[r] 3, so the
        // row goes. With 0 there is no group filter.
        if (groupValue != 0 && (r >= parent.group.size() || parent.group[r] != groupValue)) keep = false;
        if (r < sub.group.size() && std::find(excluded.begin(), excluded.end(), sub.group[r]) != excluded.end())
            keep = false;
        // A dropped row is not erased; its x becomes the missing value, so every row keeps its
        // index in the other columns.
        if (!keep) sub.x[r] = kMissingDouble;
    }
    plot.mode = 2;
    plot.Gather(sub.Columns(), 0);
}

std::string CSubgrGraph::SubgroupName(int j) const {
    // j indexes subgroupCode unchecked, so it must be below that list's size.
    const int code = subgroupCode[static_cast<size_t>(j)];
    // Names come only from a trait of text type or above that has a phenotype table. A null
    // subTrait or a numeric one shows the code itself, for example code 3 as "3".
    if (subTrait != nullptr && subTrait->m_nType >= TraitChar::kText && subTrait->Phenotypes != nullptr)
        return subTrait->Phenotypes->GetName(code);
    return std::to_string(code);
}

bool CSubgrGraph::CreateSubgroups(CMDIFrameWnd* mainFrame) {
    // Type and powers are saved before Create and written back after it, so the fit uses the
    // parent's settings whatever Create leaves in plot.
    const int type = plot.type;
    int powers[kMaxCurveIntervals];
    std::copy(std::begin(plot.powers), std::end(plot.powers), powers);
    if (!Create(mainFrame)) return false;
    setObjectName("CSubgrGraph");
    plot.type = type;
    std::copy(std::begin(powers), std::end(powers), plot.powers);
    std::vector<int> codes(plot.codes.begin(), plot.codes.end());
    const std::vector<int> sc(subgroupCode.begin(), subgroupCode.end()), counts(subgroupCount.begin(), subgroupCount.end());
    // A failed fit still opens the window, but with m_bFitted false, Subgroups() returns null and
    // Curves/Info does nothing.
    m_bFitted = comparison.Fit(plot, codes, sc, counts);
    UpdateHeader();
    Repaint();
    return true;
}

std::string CSubgrGraph::BuildReport() const {
    std::vector<std::string> names;
    // One name per fitted subgroup, taken by index from subgroupCode in the comparison's order.
    for (int j = 0; j < comparison.nSubgroups(); ++j) names.push_back(SubgroupName(j));
    return BuildSubgroupReport(plot.title, comparison, names, FormatNumber);
}

void CSubgrGraph::OnCurvesInfo() {
    if (!m_bFitted) return;
    ShowReportText(plot.title, BuildReport(), this, true);
}

bool CSubgrGraph::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

// ---- View/Curves/Subgroup of a graph window

void CChildGraph::OnUpdateCurvesSubgroup(CCmdUI* pCmdUI) {
    // A subgroup split is offered only for a single-interval plot of type 0 or 9; OnCurvesSubgroup
    // repeats the test before acting.
    pCmdUI->Enable(plot.nIntervals == 1 && (plot.type == 0 || plot.type == 9));
}

void CChildGraph::OnCurvesSubgroup() {
    if (doc == nullptr || plot.nIntervals != 1 || (plot.type != 0 && plot.type != 9)) return;
    CNewCurveDlg dlg(doc, this);
    dlg.trait = trait;
    dlg.covariate = covar;
    dlg.group = group;
    dlg.groupValue = plot.groupValue;
    dlg.traitText = plot.traitName;
    dlg.covariateText = plot.covarName;
    dlg.groupText = plot.groupName;
    dlg.groupValueText = plot.groupValueName;
    // The plot's rows are read from index 1 through nPoints, and each is passed to the dialog plus
    // one.
    for (int k = 1; k <= plot.nPoints; ++k) dlg.rows.push_back(plot.rows[static_cast<size_t>(k)] + 1);
    dlg.minimumCount = plot.nCoef;
    if (RunModal(dlg) != IDOK) return;
    auto* sub = new CSubgrGraph;
    sub->doc = doc;
    sub->trait = trait;
    sub->covar = covar;
    sub->group = group;
    sub->subTrait = dlg.subgroup;
    sub->subTraitName = dlg.subgroupText;
    sub->excluded = dlg.otherCodes;
    sub->subgroupCode = dlg.subgroupCodes;
    sub->subgroupCount = dlg.subgroupCounts;
    CGraphPlot& p = sub->plot;
    p.groupValue = plot.groupValue;
    p.traitName = plot.traitName;
    p.covarName = plot.covarName;
    p.groupName = plot.groupName;
    p.groupValueName = plot.groupValueName;
    char title[1024];
    // The grouping part appears in the title only when a group value is set; snprintf cuts a title
    // longer than the buffer.
    if (plot.groupValue != 0)
        std::snprintf(title, sizeof title, "%s ( %s  vs.  %s , Grouping %s=%s, Subgroup %s)", dlg.title.c_str(),
                      plot.traitName.c_str(), plot.covarName.c_str(), plot.groupName.c_str(),
                      plot.groupValueName.c_str(), dlg.subgroupText.c_str());
    else
        std::snprintf(title, sizeof title, "%s ( %s  vs.  %s, Subgroup %s)", dlg.title.c_str(), plot.traitName.c_str(),
                      plot.covarName.c_str(), dlg.subgroupText.c_str());
    p.title = title;
    p.mode = 2;
    p.type = plot.type;
    p.nCoef = plot.nCoef;
    std::copy(std::begin(plot.powers), std::end(plot.powers), p.powers);
    // When creation fails, the window is released with deleteLater and nothing is shown.
    if (!sub->CreateSubgroups(AfxGetMainWnd())) {
        sub->deleteLater();
        return;
    }
    sub->show();
    sub->MDIActivate();
}

}  // namespace orv
