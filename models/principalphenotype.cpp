/*
 * Turns the variance-component dialog into the principal-phenotype model. InitModel relabels and
 * hides controls; Add and Delete then move traits between the chooser and the trait list, and
 * TraitListChanged rebuilds the trait vector, the key rows and the panel after each change.
 * Listing the first trait sets the defaults; while the list is empty, the option lists stay
 * disabled and the panel stays hidden. PrepareCovariates builds the trait matrix and sizes the
 * result buffer, BuildRunInputs hands that buffer to the run, and OnOptimDone copies the library's
 * combined phenotype back into the dialog's trait vector.
 */
#include "models/principalphenotype.h"

#include <algorithm>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/traitmatrix.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

using namespace vc_ids;

namespace {
constexpr float kMissing = kMissingFloat;
// The option lists that mean nothing while no trait is listed.
constexpr int kOptionLists[] = {kSample, kSexEffect, kTotalVariance, kTwins};
}  // namespace

const std::vector<const char*>& CPrincipalPhenotypeModel::ComponentNames() {
    static const std::vector<const char*> names = {"additive", "spouses", "household", "sibling", "residual"};
    return names;
}

CPrincipalPhenotypeModel::CPrincipalPhenotypeModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CVarCompModel(doc, staging, controls) {}

bool CPrincipalPhenotypeModel::InitModel() {
    // A code of -1 means none is set yet; a code already set is kept.
    if (m_settings.Code() == -1) m_settings.SetCode(kCodePrincipal);
    const bool usable = CVarCompModel::InitModel();
    // The covariate list becomes the trait list; the trait combo and everything of the
    // covariates goes.
    C().SetControlText(kCovariatesLabel, "Trait List");
    C().SetControlText(kAddCovariate, "Add Trait");
    C().SetControlText(kDeleteCovariate, "Delete Trait");
    C().SetControlText(1281, "Maximized component");
    for (int id : {kCovariatesLabel, kCovariateList, kAddCovariate, kDeleteCovariate}) C().Show(id, true);
    for (int id : {kTrait, 1270, kCovariateLabel, 1278, 1107, 1108, kMaleDependence, kFemaleDependence,
                   kCovariateMode, 1282})
        C().Show(id, false);
    C().ResetContent(kSexEffect);
    const auto& names = ComponentNames();
    for (size_t i = 0; i < names.size(); ++i) C().AddItem(kSexEffect, names[i], static_cast<intptr_t>(i));
    C().SetCurSel(kSexEffect, 0);
    // The chooser: every integer and real trait.
    C().ResetContent(kCovariate);
    for (const auto& t : Doc().traitList)
        if (CTraitSelection::IsNumeric(Doc(), *t)) C().AddItem(kCovariate, t->m_strName, t->m_nNumber);
    C().SetCurSel(kCovariate, C().ItemCount(kCovariate) > 0 ? 0 : -1);
    C().ResetContent(kCovariateList);
    m_trait.m_strCovariate = "none";
    C().ResetContent(kTwins);
    C().AddItem(kTwins, "None", 0);
    for (const auto& t : Doc().traitList)
        if (t->m_nType == TraitChar::kInteger) C().AddItem(kTwins, t->m_strName, t->m_nNumber);
    C().SetCurSel(kTwins, 0);
    m_settings.Vc().twins = 0;
    ResetModelOptions();
    // A value of 3 is the first component, additive (index 0 plus 3), which matches the selection
    // made in the sex-effect list above.
    m_settings.Vc().covariates = 3;
    m_settings.Vc().traitRows = 0;
    SetParameterNames();
    // The option lists, Save and the panel stay off until a trait is listed; TraitListChanged
    // turns the lists and the panel on.
    EnableOptionLists(false);
    C().Enable(kSave, false);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->m_nRunType = kRunPrincipal;
    }
    ShowPanel(false);
    return usable;
}

void CPrincipalPhenotypeModel::ShowPanel(bool shown) {
    m_bPanelShown = shown;
    if (m_onShowPanel) m_onShowPanel(shown);
}

void CPrincipalPhenotypeModel::EnableOptionLists(bool enable) {
    for (int id : kOptionLists) C().Enable(id, enable);
}

std::vector<int32_t> CPrincipalPhenotypeModel::ListedKeys() const {
    std::vector<int32_t> keys;
    for (int i = 0; i < C().ItemCount(kCovariateList); ++i)
        keys.push_back(static_cast<int32_t>(C().ItemData(kCovariateList, i)));
    return keys;
}

void CPrincipalPhenotypeModel::OnSexEffectChanged() {
    // Ignored while the panel runs, so the settings that a run reads stay fixed.
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // The component index plus 3 becomes the settings value: household, index 2, gives 5; no
    // selection (-1) counts as index 0.
    m_settings.Vc().covariates = 3 + std::max(C().GetCurSel(kSexEffect), 0);
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CPrincipalPhenotypeModel::OnSampleChanged() {
    // The sample handler keeps its "Incl.Singles" mark in word 10, which here is the number
    // of traits the library reads: the count is put back.
    CVarCompModel::OnSampleChanged();
    m_settings.Vc().traitRows = C().ItemCount(kCovariateList);
    if (m_pPanel != nullptr && !m_pPanel->IsRunning()) m_pPanel->SetSettings(m_settings);
}

void CPrincipalPhenotypeModel::OnAddCovariate() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;  // the run reads these arrays
    // At most kMaxTraits (10) traits can be listed; an eleventh Add is refused with a message.
    if (C().ItemCount(kCovariateList) >= kMaxTraits) {
        MessageBox(kMsgMaxTraits, kCaption, MB_OK);
        return;
    }
    const int sel = C().GetCurSel(kCovariate);
    if (sel < 0) return;
    C().AddItem(kCovariateList, C().ItemText(kCovariate, sel), C().ItemData(kCovariate, sel));
    // The trait leaves the chooser, so it cannot be listed twice; Delete puts it back.
    C().DeleteItem(kCovariate, sel);
    if (C().ItemCount(kCovariate) > 0) C().SetCurSel(kCovariate, 0);
    m_settings.Vc().traitRows = C().ItemCount(kCovariateList);
    // Defaults are computed only when this Add has listed the first trait.
    TraitListChanged(C().ItemCount(kCovariateList) == 1);
}

void CPrincipalPhenotypeModel::OnDeleteCovariate() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    const int n = C().ItemCount(kCovariateList);
    if (n == 0) return;
    // With no selection (-1), the first listed trait is deleted.
    const int sel = std::clamp(C().GetCurSel(kCovariateList), 0, n - 1);
    const int back = C().AddItem(kCovariate, C().ItemText(kCovariateList, sel), C().ItemData(kCovariateList, sel));
    C().SetCurSel(kCovariate, back);
    C().DeleteItem(kCovariateList, sel);
    m_settings.Vc().traitRows = C().ItemCount(kCovariateList);
    // An empty list skips TraitListChanged, which reads the first key; instead the panel hides and
    // the trait key goes to 0.
    if (C().ItemCount(kCovariateList) == 0) {
        ShowPanel(false);
        m_settings.Vc().traitKey = 0;
        EnableOptionLists(false);
        return;
    }
    TraitListChanged(C().ItemCount(kCovariateList) == 1);
}

void CPrincipalPhenotypeModel::TraitListChanged(bool defaults) {
    const std::vector<int32_t> keys = ListedKeys();
    const int n = static_cast<int>(keys.size());
    // Needs at least one listed trait: Add has just listed one, and Delete returns before reaching
    // this with an empty list.
    m_settings.Vc().traitKey = keys.front();
    auto writeKeys = [&] {
        // Row 70 + i holds trait i's key as a number: three traits fill rows 70, 71 and 72.
        for (int i = 0; i < n; ++i) m_rows[static_cast<size_t>(70 + i)].value = static_cast<double>(keys[static_cast<size_t>(i)]);
    };
    writeKeys();
    // The trait vector: measured only where every listed trait is.
    CWorkArrays* w = m_trait.m_pWork.get();
    if (w != nullptr) {
        const TraitChar* first = Doc().GetTrait(keys.front());
        if (first != nullptr) w->LoadTrait(Doc(), first->m_nSlot, first->m_nType, 1);
        for (int i = 1; i < n; ++i) {
            const TraitChar* t = Doc().GetTrait(keys[static_cast<size_t>(i)]);
            if (t == nullptr) continue;
            w->LoadCovariate(Doc(), t->m_nSlot, t->m_nType);
            // Each further trait is loaded into tdat, and any individual missing it becomes
            // missing in dat: with traits A and B, someone measured only for A drops out.
            for (size_t j = 0; j < w->dat.size() && j < w->tdat.size(); ++j)
                if (w->tdat[j] >= kMissing) w->dat[j] = kMissing;
        }
        // The exclusions then run over the combined vector, not over the first trait alone.
        w->ExcludeUninformative(Doc(), kMissing, -1);
        w->MaskPedigreesWithoutPairs(Doc(), -1);
    }
    m_trait.m_nTraitKey = keys.front();
    ShowSampleCounts();
    m_trait.m_strTrait = Doc().GetTraitName(keys.front());
    std::string names;
    // The further traits' names are joined with commas: listing A, B, C gives trait A and the
    // covariate text "B,C".
    for (int i = 1; i < n; ++i) names += (names.empty() ? "" : ",") + Doc().GetTraitName(keys[static_cast<size_t>(i)]);
    // With one trait the list of further traits is empty; a table reads "none" as no
    // covariate, where an empty name would be a deleted trait.
    m_trait.m_strCovariate = names.empty() ? "none" : names;
    if (defaults) {
        ComputeTraitStatistics();
        SetDefaultParameters();
        // The defaults reset every row's value: the trait identifiers go back.
        writeKeys();
        EnableOptionLists(true);
    }
    RefreshPanel(kPanelLoad | kPanelShow);
    ShowPanel(true);
}

int CPrincipalPhenotypeModel::PrepareCovariates() {
    const std::vector<int32_t> keys = ListedKeys();
    // Fewer than two listed traits refuse the run; a nonzero return means refused.
    if (keys.size() < 2) {
        MessageBox(kMsgTooFewTraits, "", MB_OK);
        return 1;
    }
    TraitMatrix matrix;
    if (auto refusal = BuildTraitMatrix(Doc(), keys, matrix)) {
        MessageBox(*refusal, kCaption, MB_OK);
        return 1;
    }
    m_covMatrix = std::move(matrix.values);
    // One zeroed block of kResultWidth floats per trait: four traits give 44 floats.
    m_result.assign(keys.size() * kResultWidth, 0.0f);
    return 0;
}

bool CPrincipalPhenotypeModel::BuildRunInputs(RunInputs& in) {
    // The base inputs come first; if they fail, nothing starts.
    if (!CVarCompModel::BuildRunInputs(in)) return false;
    // The trait matrix went to the run as its per-individual array; the results come back
    // into this dialog's buffer, which nothing replaces while the run holds it.
    in.adjustedTraitOutput = m_result.data();
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunPrincipal;
    return true;
}

void CPrincipalPhenotypeModel::OnOptimDone(int wParam, int32_t status) {
    // The combined phenotype the library left in the run's trait vector becomes the
    // dialog's; the run's copy goes with the run.
    if (m_pPanel != nullptr && status == 0 && wParam == 0 && m_pPanel->m_pOptim && m_trait.m_pWork &&
        m_pPanel->m_nOwnerKind == m_nOwnerKind) {
        // Copies only after a run that ran (wParam 0) and ended with status 0, while the panel
        // still holds an optimiser and shows this session's owner kind.
        const std::vector<float>& run = m_pPanel->m_pOptim->m_inputs.trait;
        std::vector<float>& own = m_trait.m_pWork->dat;
        // The copy stops at the shortest of the run's vector, the dialog's vector and the
        // individual count: sizes 500, 480 and 490 copy 480 values.
        const size_t n = std::min({run.size(), own.size(), static_cast<size_t>(std::max(Doc().m_nIndividuals, 0))});
        std::copy_n(run.begin(), n, own.begin());
    }
    // The phenotype is taken before the base end-of-run handling; the run type is set back to
    // principal after it.
    CVarCompModel::OnOptimDone(wParam, status);
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunPrincipal;
}

std::vector<float> CPrincipalPhenotypeModel::CombinedPhenotype() const {
    if (!m_trait.m_pWork) return {};
    const std::vector<float>& dat = m_trait.m_pWork->dat;
    const size_t n = std::min(dat.size(), static_cast<size_t>(std::max(Doc().m_nIndividuals, 0)));
    return std::vector<float>(dat.begin(), dat.begin() + static_cast<long>(n));
}

}  // namespace orv
