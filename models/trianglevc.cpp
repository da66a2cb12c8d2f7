/*
 * Sets up and runs the triangle model of two or three traits on top of CVarCompModel. InitModel
 * relabels and refills the base template's controls so that the trait, covariate and
 * covariate-mode combos pick the first, second and third trait. OnTraitsChanged then copies the
 * selection into m_settings and the work arrays. Before a run, PrepareCovariates builds and checks
 * the trait matrix, merges the traits into the run's mask and sizes m_result. BuildRunInputs hands
 * m_result to the library as its output buffer, and OnOptimDone, SaveAfterRun and OnSave read that
 * buffer back.
 */
#include "models/trianglevc.h"

#include <algorithm>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "library/interface/vesku_dll.h"
#include "models/traitmatrix.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "results/splits.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

using namespace vc_ids;

namespace {

// Every test in this file treats a work-array value at or above this as missing, so it compares
// with >= and never with ==.
constexpr float kMissing = kMissingFloat;
// The third trait's combo (the covariate-mode combo of the template).
constexpr int kThirdTrait = kCovariateMode;

// One labelled parameter row: its index into m_rows, the symbol with its subscript and
// superscript, and the long name shown beside it.
struct RowName {
    int row;
    const char* symbol;
    const char* index;
    const char* superscript;
    const char* longName;
};
// Rows 60 to 66 hold the two-trait parameters and rows 67 to 74 those that involve the third
// trait.
constexpr RowName kRowNames[] = {
    {60, "a", "11", "2", "additive genetic"},
    {61, "e", "11", "2", "shared environment"},
    {62, "a", "22", "2", "addit.spec. to 2 trait"},
    {63, "e", "22", "2", "shared env.specific to 2 trait"},
    {64, "a", "12", "", "addit.common for 1&2"},
    {65, "e", "12", "", "shared env.common for 1&2"},
    {66, "r", "12", "", "residual.correl 1&2"},
    {67, "a", "33", "2", "addit.spec. to 3 trait"},
    {68, "e", "33", "2", "shared env.specific to 3 trait"},
    {69, "a", "31", "", "addit.common for 1&3"},
    {70, "e", "31", "", "shared env.common for 1&3"},
    {71, "a", "32", "", "addit.common for 2&3"},
    {72, "e", "32", "", "shared env.common for 2&3"},
    {73, "r", "13", "", "residual.correl 1&3"},
    {74, "r", "23", "", "residual.correl 2&3"},
};

// The rows whose symbol carries superscript "2" are variances, so SetParameterNames bounds them
// below by 0; every other named row is a covariance or correlation and may go down to -1.
bool IsVarianceRow(int row) { return row == 60 || row == 61 || row == 62 || row == 63 || row == 67 || row == 68; }

}  // namespace

// Built on the first call and the same vector returned afterwards; InitModel uses each index as
// the item data, so 0 stands for additive genetics.
const std::vector<const char*>& CTriangleVCModel::PriorityNames() {
    static const std::vector<const char*> names = {"additive genetics", "shared environment"};
    return names;
}

CTriangleVCModel::CTriangleVCModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CVarCompModel(doc, staging, controls) {}

// Every row is cleared first so no label of the base model survives, and then only the rows listed
// in kRowNames are named and given bounds.
void CTriangleVCModel::SetParameterNames() {
    for (ParamRow& r : m_rows) {
        r.symbol = ParamLabel{};
        r.constraint = EmptyLabel();
        r.longName = "";
    }
    for (const RowName& n : kRowNames) {
        ParamRow& r = m_rows[static_cast<size_t>(n.row)];
        r.symbol.kind = 0;
        r.symbol.text = n.symbol;
        r.symbol.subscript = n.index;
        r.symbol.superscript = n.superscript;
        r.longName = n.longName;
        // The current and default fields are set together, so a reset to defaults returns to value
        // 0, step 0.5 and upper bound 1.
        r.value = r.defValue = 0.0;
        r.step = r.defStep = 0.5;
        r.upper = r.defUpper = 1.0;
        r.lower = r.defLower = IsVarianceRow(n.row) ? 0.0 : -1.0;
    }
}

// The triangle code and zero covariates are set before the base initialisation runs, so it sees
// this model. Its result is kept as the return value while the rest of the setup relabels and
// refills the controls.
bool CTriangleVCModel::InitModel() {
    m_settings.SetCode(kCodeTriangle);
    m_settings.Vc().covariates = 0;
    const bool usable = CVarCompModel::InitModel();
    C().SetControlText(1270, "First Trait");
    C().SetControlText(kCovariateLabel, "Second Trait");
    C().SetControlText(kCovariatesLabel, "Third Trait");
    C().SetControlText(1281, "MP Priority");
    for (int id : {kCovariatesLabel, kCovariateLabel, 1270, kThirdTrait}) C().Show(id, true);
    for (int id : {1283, kTotalVarianceLabel, kSample, kTotalVariance, 1278, 1107, 1108, kMaleDependence, 1282,
                   kFemaleDependence, kCovariateList, kAddCovariate, kDeleteCovariate})
        C().Show(id, false);
    // The sex-effect list is reused for the MP priority, with each item's index as its data.
    C().ResetContent(kSexEffect);
    const auto& priorities = PriorityNames();
    for (size_t i = 0; i < priorities.size(); ++i) C().AddItem(kSexEffect, priorities[i], static_cast<intptr_t>(i));
    C().SetCurSel(kSexEffect, 0);
    // All three trait combos get the same integer and real traits; only the third gets "none" with
    // data 0 first, which TraitKeys and OnTraitsChanged read as a two-trait series.
    for (int id : {kTrait, kCovariate, kThirdTrait}) C().ResetContent(id);
    C().AddItem(kThirdTrait, "none", 0);
    for (const auto& t : Doc().traitList)
        if (t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal)
            for (int id : {kTrait, kCovariate, kThirdTrait}) C().AddItem(id, t->m_strName, t->m_nNumber);
    // The first trait defaults to the first item and the second to the second item, so the two
    // differ when at least two traits exist. With fewer items, -1 leaves no selection, and
    // OnTraitsChanged then returns without touching the settings.
    C().SetCurSel(kTrait, C().ItemCount(kTrait) > 0 ? 0 : -1);
    C().SetCurSel(kCovariate, C().ItemCount(kCovariate) > 1 ? 1 : -1);
    C().ResetContent(kTwins);
    C().AddItem(kTwins, "None", 0);
    for (const auto& t : Doc().traitList)
        if (t->m_nType == TraitChar::kInteger) C().AddItem(kTwins, t->m_strName, t->m_nNumber);
    C().SetCurSel(kTwins, 0);
    m_settings.Vc().twins = 0;
    ResetModelOptions();
    // The third combo ends on "none", so a new model starts as a two-trait series.
    C().SetCurSel(kThirdTrait, 0);
    C().Enable(kSave, false);
    SetParameterNames();
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunTriangle;
    // Reads the default selections into the settings and the work arrays once.
    OnTraitsChanged();
    return usable;
}

// Always holds the first two keys and adds the third only when it is not 0, the "none" entry. The
// size, 2 or 3, picks the result rows in PrepareCovariates and bounds the status mapping in
// OnOptimDone.
std::vector<int32_t> CTriangleVCModel::TraitKeys() const {
    std::vector<int32_t> keys{m_settings.Vc().traitKey, m_settings.Vc().covariateKey};
    if (m_settings.Vc().covariateKey2 != 0) keys.push_back(m_settings.Vc().covariateKey2);
    return keys;
}

void CTriangleVCModel::OnTraitsChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;  // the run reads these arrays
    // Any combo without a selection leaves the settings as they were.
    for (int id : {kTrait, kCovariate, kThirdTrait})
        if (C().GetCurSel(id) < 0) return;
    CWorkArrays* w = m_trait.m_pWork.get();
    // Loads a further trait into tdat and marks as missing in dat every individual missing from
    // that trait. dat therefore keeps only individuals measured in every trait joined so far: dat
    // 1.2 with tdat missing becomes missing.
    auto join = [&](int32_t key) {
        const TraitChar* t = Doc().GetTrait(key);
        if (w == nullptr || t == nullptr) return;
        w->LoadCovariate(Doc(), t->m_nSlot, t->m_nType);
        for (size_t j = 0; j < w->dat.size() && j < w->tdat.size(); ++j)
            if (w->tdat[j] >= kMissing) w->dat[j] = kMissing;
    };
    m_settings.Vc().traitKey = static_cast<int32_t>(C().SelectedData(kTrait, 0));
    const TraitChar* first = Doc().GetTrait(m_settings.Vc().traitKey);
    if (w != nullptr && first != nullptr) w->LoadTrait(Doc(), first->m_nSlot, first->m_nType, 1);
    m_trait.m_nTraitKey = m_settings.Vc().traitKey;
    m_trait.m_strTrait = Doc().GetTraitName(m_settings.Vc().traitKey);
    m_settings.Vc().covariateKey = static_cast<int32_t>(C().SelectedData(kCovariate, 0));
    join(m_settings.Vc().covariateKey);
    m_settings.Vc().covariateKey2 = static_cast<int32_t>(C().SelectedData(kThirdTrait, 0));
    // The number of trait rows follows the third combo: 3 with a third trait, 2 for "none".
    if (m_settings.Vc().covariateKey2 != 0) {
        m_settings.Vc().traitRows = 3;
        join(m_settings.Vc().covariateKey2);
    } else {
        m_settings.Vc().traitRows = 2;
    }
    // The pedigree mask and the sample counts are taken from the intersection built above.
    if (w != nullptr) w->MaskPedigreesWithoutPairs(Doc(), -1);
    ShowSampleCounts();
    RefreshPanel(kPanelLoad | kPanelShow);
}

// Returns 1 after showing the refusal message when the traits can't be used, and 0 once the
// matrix, mask and result buffer are ready.
int CTriangleVCModel::PrepareCovariates() {
    const std::vector<int32_t> keys = TraitKeys();
    TraitMatrix matrix;
    if (auto refusal = BuildTraitMatrix(Doc(), keys, matrix)) {
        MessageBox(*refusal, kCaption, MB_OK);
        return 1;
    }
    m_trait.m_strTrait = matrix.names[0];
    m_trait.m_strCovariate = matrix.names[1];
    // A negative individual count is clamped to 0 before it goes into the correlation check.
    const size_t n = static_cast<size_t>(std::max(Doc().m_nIndividuals, 0));
    if (auto refusal = CheckTraitCorrelations(matrix, n)) {
        MessageBox(*refusal, kCaption, MB_OK);
        return 1;
    }
    m_covMatrix = std::move(matrix.values);
    // The run's mask keeps every pedigree with a member measured in any of the traits.
    if (CWorkArrays* w = m_trait.m_pWork.get()) {
        // Unlike OnTraitsChanged, this takes the union: where dat is still missing it takes the
        // other trait's value. A missing first trait with 3.4 in the second gives 3.4, so the
        // pedigree counts as measured.
        const TraitChar* first = Doc().GetTrait(keys[0]);
        if (first != nullptr) w->LoadTrait(Doc(), first->m_nSlot, first->m_nType, 0);
        for (size_t k = 1; k < keys.size(); ++k) {
            const TraitChar* t = Doc().GetTrait(keys[k]);
            if (t == nullptr) continue;
            w->LoadCovariate(Doc(), t->m_nSlot, t->m_nType);
            for (size_t j = 0; j < w->dat.size() && j < w->tdat.size(); ++j)
                if (w->dat[j] >= kMissing && w->tdat[j] < kMissing) w->dat[j] = w->tdat[j];
        }
        w->MaskUnmeasuredPedigrees(Doc(), -1);
    }
    // As many rows as the library says the series writes, the flag row included.
    const size_t rows = keys.size() == 3 ? VESKU_TRIANGLE_ROWS_THREE_TRAITS : VESKU_TRIANGLE_ROWS_TWO_TRAITS;
    // The buffer is zero-filled on each preparation, so no values from an earlier run remain.
    m_result.assign(rows * kResultWidth, 0.0f);
    return 0;
}

// The base fills the inputs first; if it fails, false is returned and no buffer is attached. The
// pointer given out stays valid only until m_result is reassigned by the next PrepareCovariates.
bool CTriangleVCModel::BuildRunInputs(RunInputs& in) {
    if (!CVarCompModel::BuildRunInputs(in)) return false;
    in.adjustedTraitOutput = m_result.data();
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunTriangle;
    return true;
}

// The base handles the end of the run first, then the run type is set back to the triangle. Status
// 3, 4 or 5 maps to trait index 0, 1 or 2, and the size check skips status 5 for two traits. For
// example, status 4 names keys[1], the second trait.
void CTriangleVCModel::OnOptimDone(int wParam, int32_t status) {
    CVarCompModel::OnOptimDone(wParam, status);
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunTriangle;
    // The library ends the series at the first trait without a familial component; the
    // user is told which, since the rows show nothing fitted.
    const std::vector<int32_t> keys = TraitKeys();
    if (wParam == 0 && status >= 3 && status <= 5 && static_cast<size_t>(status - 3) < keys.size())
        MessageBox(NoFamilialComponentMessage(Doc().GetTraitName(keys[static_cast<size_t>(status - 3)])), kCaption,
                   MB_OK);
}

// A save follows only a run that ended with wParam 0 and status 0 and whose result buffer holds a
// complete series.
bool CTriangleVCModel::SaveAfterRun(int wParam, int32_t status) const {
    return wParam == 0 && status == 0 && TriangleSeriesComplete(m_result);
}

void CTriangleVCModel::OnSave() {
    if (!TriangleSeriesComplete(m_result)) {
        MessageBox(kMsgNothingFitted, kCaption, MB_OK);
        return;
    }
    CVarCompModel::OnSave();
}

}  // namespace orv
