/*
 * Drives the segregation model's dialog: it fills the option combos, picks the trait and covariate
 * through m_trait, turns the trait's statistics into default rows, keeps the parameter panel in
 * step, and builds run inputs, serial-analysis models and Add Trait outputs. m_settings holds the
 * option words, m_rows the owner's copy of the parameters, and Staging().params the staged copy
 * that a loaded variant restores from. Statistics must be recomputed before defaults are written,
 * because SetDefaultParameters reads m_stats. Numbers the user typed are found by comparing the
 * panel with the snapshot OnPanelFilled takes, and StartFromDefaultsOrTyped lays them over the
 * defaults.
 */
#include "models/segrmodel.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/segrnames.h"
#include "models/segrrun.h"
#include "models/serialadd.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"

namespace orv {

using namespace segr_ids;

namespace {

// Combo index to transmission code, in the order of the Transmission combo: Mendelian 0, Equal -1,
// Arbitrary 1, *Arbitrary 2, *Equal 3; index 1 is the one TransmissionEqual tests.
constexpr int32_t kTransmissionCodes[5] = {0, -1, 1, 2, 3};

constexpr SessionControlIds kSessionIds{kRun, kCancel, kSave, kLnL, kIteration};
constexpr TraitSelectionIds kTraitIds{kTrait, kCovariate, kIncludedPedigrees, kMaskedPedigrees,
                                      kIncludedIndividuals, kMaskedIndividuals};

}  // namespace

// An index outside 0..4, such as -1 for no selection, gives code 0 (Mendelian); index 4 gives 3.
int32_t TransmissionCode(int index) { return index >= 0 && index < 5 ? kTransmissionCodes[index] : 0; }

// The inverse search: code -1 gives index 1, and a code not in the table falls back to index 0, so
// an unknown stored transmission shows as Mendelian.
int TransmissionIndex(int32_t code) {
    for (int i = 0; i < 5; ++i)
        if (kTransmissionCodes[i] == code) return i;
    return 0;
}

// The trait selection is given CTraitSelection::IsNumeric, and the settings start with a one-space
// name and are cleared for the segregation code before any combo is read.
CSegrModel::CSegrModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CModelSession(doc, staging, controls, kSessionIds, 0),
      m_trait(doc, controls, kTraitIds, &CTraitSelection::IsNumeric) {
    m_settings.name = " ";
    m_settings.Clear(kCodeSegregation);
}

CSegrModel::~CSegrModel() = default;

// ---------------------------------------------------------------------------------------
// Set-up

void CSegrModel::FillOptionCombos() {
    // A plain sample corrects for ascertainment by none or AMF only; the other five codes
    // belong to the simulated samples.
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc());
    // The ascertainment word stores the combo index (see OnAscertainmentChanged), so indices 0 and
    // 1 mean None and AMF in both lists.
    if (serial != nullptr)
        FillCombo(kAscertainment, {"None", "AMF", "Pi - Model", "AMF_PP", "AMF_PP1", "AMF_Int", "AMF_Net"});
    else
        FillCombo(kAscertainment, {"None", "AMF"});
    FillCombo(kGenotypes, {"Hardy-Weinberg", "Arbitrary"});
    FillCombo(kAssortative, {"No", "Yes"});
    FillCombo(kSexEffect, {"No", "Yes"});
    FillCombo(kMaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    FillCombo(kFemaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    // The order here must match kTransmissionCodes, which maps these indices to the stored codes.
    FillCombo(kTransmission, {"Mendelian", "Equal", "Arbitrary", "*Arbitrary", "*Equal"});
    // The marker controls and the serial analysis's controls serve other dialogs and the
    // simulated samples.
    for (int id : {kModelName, kModelNameLabel, kStartModel, kStartModelLabel}) C().Show(id, serial != nullptr);
    // Save starts disabled; the marker and factorise controls stay disabled in this dialog.
    C().Enable(kMarker, false);
    C().Enable(kFactorize, false);
    C().Enable(kSave, false);
    C().Enable(kCancel, true);
    // Runs last, because it hides the run and save controls this method has just set up.
    if (serial != nullptr) ShowSerialModel(*serial);
}

void CSegrModel::ShowSerialModel(ISerialAnalysisDoc& serial) {
    // On a Simulation document the dialog defines a model of the serial analysis: the run
    // fits it on every replicate, so the window neither runs nor saves it.
    for (int id : {kDefaults, kSave, kRun, kCancel, kLnLLabel, kIterationLabel, kLnL, kIteration}) C().Show(id, false);
    // Without marker-set models the genotype mode word is forced back to 0.
    if (serial.MarkerSetModels() == nullptr) m_settings.Segr().mode = 0;
    const int32_t count = SerialModelCount(serial);
    // A model already in the serial analysis supplies its own name and start model; a new one gets
    // a default name from the current model count and start model 0.
    if (m_pComputeModel != nullptr) {
        m_strModelName = m_pComputeModel->GetName();
        m_nStartModel = m_pComputeModel->initSource;
    } else {
        m_strModelName = SerialDefaultModelName(serial, count);
        m_nStartModel = 0;
    }
    int selected = 0;
    C().ResetContent(kStartModel);
    for (const StartModelItem& item : SerialStartModels(serial, m_nStartModel, selected))
        C().AddItem(kStartModel, item.text, item.id);
    C().SetCurSel(kStartModel, selected);
    C().SetControlText(kModelName, m_strModelName);
}

// Refuses before building any request when the document cannot take a serial model; the lambda
// lets the serial code ask this window for the model description.
SerialAddResult CSegrModel::AddToSerial(SerialAddWindow window, int32_t kind) {
    if (!CanAddToSerialAnalysis(&Doc())) return SerialAddResult::NotAvailable;
    const SerialAddRequest request = SerialRequest(window, kind, m_trait, m_nStartModel);
    const SerialAddResult result = AddToSerialAnalysis(
        Doc(), request, m_pComputeModel,
        [this](const std::string& name, CComputeModel* serial) { return BuildModelDescription(name, serial); });
    // The model is the analysis's now: the optimiser that described it goes.
    if ((result == SerialAddResult::Added || result == SerialAddResult::Replaced) && m_pPanel != nullptr)
        m_pPanel->m_pOptim.reset();
    return result;
}

// Order matters: view names and combos first, then the panel is pointed at the staging and at
// m_rows, then the work arrays, then either a restore or a fresh selection. The result is whether
// the work arrays were usable, whichever branch ran.
bool CSegrModel::InitModel() {
    ResetViewParameterNames();
    FillOptionCombos();
    if (m_pPanel != nullptr) {
        m_pPanel->m_pStaging = &Staging();
        m_pPanel->m_pOwnerRows = &m_rows;
    }
    const bool usable = m_trait.MakeWorkArrays();
    const CWorkArrays* docWork = Doc().Work_Array.get();
    // A stored variant is restored only when the document's work arrays still hold a mask copy;
    // otherwise the dialog starts from a fresh selection.
    if (Staging().variantLoaded != 0 && docWork != nullptr && !docWork->m_maskCopy.empty())
        RestoreSelections(Staging().settings);
    else
        InitSelections();
    ShowParamTable();
    // Cleared so that the next InitModel starts fresh unless another variant is loaded.
    Staging().variantLoaded = 0;
    return usable;
}

// ---------------------------------------------------------------------------------------
// Names, statistics, defaults

void CSegrModel::SetParameterNames() { SetSegrParameterNames(m_rows.data()); }

void CSegrModel::SetViewParameterNames() { SetSegrViewParameterNames(Staging().params.data()); }

// Marker key and allele count are zeroed first, so the view names are set for a model without a
// marker.
void CSegrModel::ResetViewParameterNames() {
    m_settings.Segr().markerKey = 0;
    m_settings.Segr().alleleCount = 0;
    SetViewParameterNames();
}

void CSegrModel::ComputeTraitStatistics() {
    // Without work arrays m_stats keeps its earlier values.
    if (!m_trait.m_pWork) return;
    m_stats = orv::ComputeTraitStatistics(*m_trait.m_pWork, m_trait.m_pWork->luk);
}

// The covariate record is computed only when a covariate is chosen and the data, covariate and sex
// arrays each cover all individuals; otherwise the no-covariate record is used. Both tables are
// written, and the record is stored in the work arrays for later use.
void CSegrModel::SetDefaultParameters(int mode) {
    CWorkArrays* work = m_trait.m_pWork.get();
    DefaultInputs in;
    in.trait = m_stats;
    in.settings = &m_settings;
    in.transmissionEqual = TransmissionEqual();
    CovariateStats cs = NoCovariateStats();
    if (m_settings.Segr().covariate != 0 && work != nullptr) {
        // A negative individual count is clamped, so n = 0 and the spans passed on are empty.
        const size_t n = static_cast<size_t>(std::max(work->m_nIndividuals, 0));
        // If any of the three arrays is shorter than n, the no-covariate record stays in place
        // without a message.
        if (work->dat.size() >= n && work->tdat.size() >= n && work->iProbStat.size() >= n)
            cs = ComputeCovariateStats(std::span<const float>(work->dat.data(), n),
                                       std::span<const float>(work->tdat.data(), n),
                                       std::span<const int32_t>(work->iProbStat.data(), n));
    }
    in.covariate = cs;
    orv::SetDefaultParameters(mode, in, m_rows.data(), Staging().params.data());
    if (work != nullptr) work->m_covariateStats = cs;
}

bool CSegrModel::TransmissionEqual() const { return C().GetCurSel(kTransmission) == 1; }

// Marks rows 0..kSegregationRows-1 as out of the model (position and link -1, no estimate) while
// leaving their numbers as they are.
void CSegrModel::ResetRowsOutOfModel() {
    for (int r = 0; r < kSegregationRows; ++r) {
        m_rows[r].position = -1;
        m_rows[r].aux = 0;
        m_rows[r].link = -1;
        m_rows[r].estimate = 0;
    }
}

// ---------------------------------------------------------------------------------------
// Selections

void CSegrModel::ShowSampleCounts() { m_trait.ShowCounts(); }

// The covariate word is left alone; only the option combos and their words return to 0.
void CSegrModel::ResetModelOptions() {
    for (int id : {kGenotypes, kAscertainment, kAssortative, kSexEffect, kMaleDependence, kFemaleDependence,
                   kTransmission})
        C().SetCurSel(id, 0);
    // SegrWords holds references into m_settings, so assigning through the const w writes the
    // settings.
    const SegrWords w = m_settings.Segr();
    w.genotypes = w.ascertainment = w.assortative = w.sexEffect = 0;
    w.maleDependence = w.femaleDependence = w.transmission = w.mode = 0;
}

// Trait and pedigree mask are chosen before the covariate list is filled and the statistics
// computed, and statistics come before defaults. Only the staged rows are cleared here; mode 0
// then makes the defaults current in both tables. The result is always 1.
int CSegrModel::InitSelections() {
    // A sample without an integer or real trait has nothing to analyse: no trait, every
    // value missing.
    m_trait.SelectFirstTrait(m_fMissing);
    m_trait.MaskPedigreesWithoutPairs();

    m_trait.m_strCovariate = "none";
    m_trait.FillCovariates(&CTraitSelection::IsCovariateCandidate);
    C().SetCurSel(kCovariate, 0);

    ShowSampleCounts();
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    m_settings.Segr().covariate = 0;
    ResetModelOptions();

    SetParameterNames();
    for (int r = 0; r < kSegregationRows; ++r) {
        ParamDef& d = Staging().params[r];
        d.position = -1;
        d.aux = 0;
        d.link = -1;
        d.estimate = 0;
    }
    m_trait.LoadCovariate(nullptr);
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    RefreshPanel(kPanelReset | kPanelLoad);
    return 1;
}

// Names come from the staging and option words from the stored settings; a stored genotype mode of
// 0 or below leaves the current mode as it is.
int CSegrModel::RestoreSelections(const ModelSettings& stored) {
    const std::string traitName = Staging().traitName;
    const std::string covName = Staging().covariateName;
    const ConstSegrWords was = stored.Segr();
    if (was.mode > 0) m_settings.Segr().mode = was.mode;

    m_trait.RestoreTrait(traitName);
    m_trait.RestoreCovariate(covName, &CTraitSelection::IsInteger);

    // A trait name no longer in the list selects the first trait, or nothing when the list is
    // empty; an unknown covariate falls back to entry 0.
    if (!C().SelectExact(kTrait, traitName)) C().SetCurSel(kTrait, C().ItemCount(kTrait) > 0 ? 0 : -1);
    if (!C().SelectExact(kCovariate, covName)) C().SetCurSel(kCovariate, 0);
    // The trait key is reread from the combo's selected item.
    m_trait.m_nTraitKey = static_cast<int32_t>(C().SelectedData(kTrait, m_trait.m_nTraitKey));
    ShowSampleCounts();

    // The stored selection of pedigrees.
    m_trait.TakeStoredMask();

    C().SetCurSel(kGenotypes, was.genotypes);
    C().SetCurSel(kAscertainment, was.ascertainment);
    C().SetCurSel(kAssortative, was.assortative);
    C().SetCurSel(kSexEffect, was.sexEffect);
    C().SetCurSel(kMaleDependence, was.maleDependence);
    C().SetCurSel(kFemaleDependence, was.femaleDependence);
    // The stored transmission is a code, not an index, so it is mapped back to the combo position.
    C().SetCurSel(kTransmission, TransmissionIndex(was.transmission));
    C().Enable(kMaleDependence, was.maleDependence != 0);
    C().Enable(kFemaleDependence, was.femaleDependence != 0);
    C().SetCurSel(kAscertainment, was.ascertainment);
    const SegrWords w = m_settings.Segr();
    w.covariate = was.covariate;
    w.genotypes = was.genotypes;
    w.assortative = was.assortative;
    w.sexEffect = was.sexEffect;
    w.maleDependence = was.maleDependence;
    w.femaleDependence = was.femaleDependence;
    w.ascertainment = was.ascertainment;
    w.transmission = was.transmission;
    w.markerKey = was.markerKey;
    w.alleleCount = was.alleleCount;
    w.mode = was.mode;

    SetParameterNames();
    ComputeTraitStatistics();
    // Mode 1 writes only the defaults; the loop after it then copies every stored row over m_rows,
    // so the variant's positions, links, values, steps and limits win over anything computed here.
    SetDefaultParameters(1);
    for (int r = 0; r < kParamRows; ++r) {
        const ParamDef& d = Staging().params[r];
        ParamRow& p = m_rows[r];
        p.position = d.position;
        p.link = d.link;
        p.estimate = d.estimate;
        p.aux = d.aux;
        p.value = d.value;
        p.step = d.step;
        p.upper = d.upper;
        p.lower = d.lower;
        p.defValue = d.defValue;
        p.defStep = d.defStep;
        p.defUpper = d.defUpper;
        p.defLower = d.defLower;
    }
    RefreshPanel(kPanelReset | kPanelLoad);
    return 1;
}

// Nothing happens when no trait is selected. Typed numbers are dropped because they belonged to
// the old trait, the covariate returns to none, and the rows leave the model before fresh defaults
// are written.
void CSegrModel::OnTraitChanged() {
    if (C().GetCurSel(kTrait) < 0) return;
    ForgetTypedNumbers();
    m_trait.TakeSelectedTrait();
    m_trait.ExcludeUninformative(m_fMissing);
    m_trait.MaskPedigreesWithoutPairs();
    m_trait.m_strCovariate = "none";
    C().SetCurSel(kCovariate, 0);
    m_settings.Segr().covariate = 0;
    m_trait.LoadCovariate(nullptr);
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    ShowSampleCounts();
    ResetModelOptions();
    SetParameterNames();
    ResetRowsOutOfModel();
    RepaintDialog();
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    RefreshPanel(kPanelReset | kPanelLoad | kPanelShow);
}

void CSegrModel::OnCovariateChanged() {
    ForgetTypedNumbers();
    // The trait vector is reloaded before the covariate is loaded.
    m_trait.LoadTraitVector(m_trait.m_nTraitKey);
    int32_t& covariate = m_settings.Segr().covariate;
    covariate = static_cast<int32_t>(C().SelectedData(kCovariate, 0));
    ResetModelOptions();
    // Key 0, or a key the document no longer knows, takes the none branch, which also resets the
    // stored key to 0.
    const TraitChar* cov = covariate != 0 ? Doc().GetTrait(covariate) : nullptr;
    if (cov != nullptr) {
        C().Enable(kMaleDependence, true);
        m_trait.m_strCovariate = cov->m_strName;
        m_trait.LoadCovariate(cov);
    } else {
        covariate = 0;
        m_trait.m_strCovariate = "none";
        C().Enable(kMaleDependence, false);
        C().Enable(kFemaleDependence, false);
    }
    ResetRowsOutOfModel();
    if (cov == nullptr) m_trait.LoadCovariate(nullptr);
    SetParameterNames();
    // New covariate statistics change the defaults, so the rows restart from them.
    RestartFromDefaults();
}

// Statistics first, then mode 0 defaults, then the panel is loaded and shown without a reset.
void CSegrModel::RestartFromDefaults() {
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    RefreshPanel(kPanelLoad | kPanelShow);
}

// ---------------------------------------------------------------------------------------
// Options

void CSegrModel::OnAscertainmentChanged() {
    // No selection (-1) is stored as 0.
    m_settings.Segr().ascertainment = std::max(C().GetCurSel(kAscertainment), 0);
    RefreshPanel(kPanelSettings);
}

// Typed numbers are noted before the panel stores its rows; the rows then restart from the present
// defaults with typed numbers laid over them.
void CSegrModel::OnGenotypeDistributionChanged() {
    NoteTypedNumbers();
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.Segr().genotypes = std::max(C().GetCurSel(kGenotypes), 0);
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelResetAfter | kPanelShow);
}

void CSegrModel::OnAssortativeMatingChanged() {
    NoteTypedNumbers();
    m_settings.Segr().assortative = std::max(C().GetCurSel(kAssortative), 0);
    // The rebuild drops the constraints; the rows that copied another's value would keep
    // that copy, so the rows are loaded afresh.
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelResetAfter | kPanelShow);
}

// With neither sex effect nor covariate, both dependence combos are disabled; with a covariate,
// male dependence is enabled, female only with a sex effect, and both reset to none. A sex effect
// without a covariate leaves the dependence controls unchanged.
void CSegrModel::OnSexEffectChanged() {
    NoteTypedNumbers();
    const SegrWords w = m_settings.Segr();
    w.sexEffect = std::max(C().GetCurSel(kSexEffect), 0);
    if (w.sexEffect == 0 && w.covariate == 0) {
        C().Enable(kMaleDependence, false);
        C().Enable(kFemaleDependence, false);
    } else if (w.covariate != 0) {
        C().Enable(kMaleDependence, true);
        C().Enable(kFemaleDependence, w.sexEffect != 0);
        w.maleDependence = 0;
        w.femaleDependence = 0;
        C().SetCurSel(kMaleDependence, 0);
        C().SetCurSel(kFemaleDependence, 0);
    }
    ResetRowsOutOfModel();
    ComputeTraitStatistics();
    // Defaults are rewritten before StartFromDefaultsOrTyped, so untyped cells take the new
    // defaults.
    SetDefaultParameters(0);
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelResetAfter | kPanelShow);
}

void CSegrModel::OnMaleDependenceChanged() {
    NoteTypedNumbers();
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.Segr().maleDependence = std::max(C().GetCurSel(kMaleDependence), 0);
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CSegrModel::OnFemaleDependenceChanged() {
    NoteTypedNumbers();
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.Segr().femaleDependence = std::max(C().GetCurSel(kFemaleDependence), 0);
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelResetAfter | kPanelShow);
}

void CSegrModel::OnTransmissionChanged() {
    NoteTypedNumbers();
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    // The transmission word stores the code from kTransmissionCodes, not the combo index.
    m_settings.Segr().transmission = TransmissionCode(C().GetCurSel(kTransmission));
    StartFromDefaultsOrTyped();
    RefreshPanel(kPanelLoad | kPanelTransmission | kPanelShow);
}

// ---------------------------------------------------------------------------------------
// Start values over a change of option

namespace {
// Returns a reference, so one loop can both read and write a cell: column 0 value, 1 step, 2
// upper, any other lower.
double& Number(ParamRow& row, int column) {
    switch (column) {
        case 0: return row.value;
        case 1: return row.step;
        case 2: return row.upper;
        default: return row.lower;
    }
}
// Rows 37 to 39 are skipped by typed-number tracking and by the restart, so they keep their own
// numbers over a change of option.
bool IsTransmissionRow(int r) { return r >= 37 && r <= 39; }
}  // namespace

// The snapshot of what the panel was filled with is the baseline that NoteTypedNumbers compares
// against.
void CSegrModel::OnPanelFilled() {
    if (m_pPanel == nullptr) return;
    for (int r = 0; r < kSegregationRows; ++r)
        for (int c = 0; c < 4; ++c) m_filled[r][c] = Number(m_pPanel->m_rows[r], c);
}

// A cell counts as typed when it is not missing and differs from the snapshot. Example: snapshot
// value 0.5, panel 0.7 records 0.7; if the panel later shows 0.5 again, the earlier 0.7 stays
// recorded. Rows out of the model keep what was recorded before.
void CSegrModel::NoteTypedNumbers() {
    if (m_pPanel == nullptr) return;
    for (int r = 0; r < kSegregationRows; ++r) {
        ParamRow& p = m_pPanel->m_rows[r];
        if (p.position < 0 || IsTransmissionRow(r)) continue;
        // Link -3 is the additive rule; any link of 0 or more is an equality.
        if (p.link >= 0 || p.link == -3) {
            // An equality or the additive rule: the row shows another row's numbers.
            for (auto& typed : m_typed[r]) typed.reset();
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            const double v = Number(p, c);
            if (!IsMissing(v) && v != m_filled[r][c]) m_typed[r][c] = v;
        }
    }
}

// Each non-transmission row takes, cell by cell, the typed number if one is recorded, else its
// default; links and constraint codes are cleared, so equalities must be set again.
void CSegrModel::StartFromDefaultsOrTyped() {
    for (int r = 0; r < kSegregationRows; ++r) {
        if (IsTransmissionRow(r)) continue;
        ParamRow& o = m_rows[r];
        const double defaults[4] = {o.defValue, o.defStep, o.defUpper, o.defLower};
        for (int c = 0; c < 4; ++c) Number(o, c) = m_typed[r][c].value_or(defaults[c]);
        o.link = -1;
        o.constraintCode = 0;
    }
}

void CSegrModel::ForgetTypedNumbers() {
    for (auto& row : m_typed)
        for (auto& typed : row) typed.reset();
}

void CSegrModel::OnStartModelChanged() {
    m_nStartModel = static_cast<int32_t>(C().SelectedData(kStartModel, 0));
}

// Estimated rows, their constraint codes and the held rows' values come from the panel, and
// estimated rows lose their typed numbers. Mode 2 then writes limits for every row but value and
// step only for estimated rows, so held values survive; constraints are applied, and the panel
// reloads and is snapshotted.
void CSegrModel::OnDefaultParameters() {
    NoteTypedNumbers();
    if (m_pPanel != nullptr) {
        m_pPanel->StoreParameters();
        // The panel holds the model as the user left it: which rows are estimated and the
        // values of the held ones, which the defaults keep.
        for (int r = 0; r < kSegregationRows; ++r) {
            const ParamRow& p = m_pPanel->m_rows[r];
            ParamRow& o = m_rows[r];
            o.estimate = p.estimate;
            o.value = p.value;
            o.constraintCode = p.constraintCode;
            // The estimated rows take their defaults back, whatever was typed there.
            if (p.estimate == 1)
                for (auto& typed : m_typed[r]) typed.reset();
        }
    }
    ComputeTraitStatistics();
    SetDefaultParameters(2);
    RefreshPanel(kPanelSettings);
    // Applied after the defaults, so an equal row copies its partner's new value and an additive
    // row averages its neighbours' new values.
    ApplyConstraintValues(m_rows.data());
    if (m_pPanel != nullptr) {
        m_pPanel->ReloadValues();
        // A held row keeps its held mark (the panel's empty step cell).
        for (int r = 0; r < kSegregationRows; ++r)
            if (m_pPanel->m_rows[r].held != 0) m_pPanel->m_rows[r].step = kHeldStep;
        m_pPanel->Repaint();
        // Taken after the reload, so the defaults just shown are not later mistaken for typed
        // numbers.
        OnPanelFilled();
    }
}

void CSegrModel::OnPedigreeList() {
    // The staging learns the current trait key before the pedigree selection runs.
    Staging().traitKey = m_trait.m_nTraitKey;
    RunPedigreeSelection();
    ShowSampleCounts();
}

void CSegrModel::OnDestroy() {
    // The panel is detached before the work arrays are released.
    DetachPanel();
    m_trait.m_pWork.reset();
}

// ---------------------------------------------------------------------------------------
// The run

bool CSegrModel::CanRun() const { return Doc().Work_Array != nullptr && m_trait.m_pWork != nullptr; }

std::optional<std::string> CSegrModel::RunRefusal() {
    // A trait without two measured values or without variance has no finite
    // standardisation and no finite defaults: the run is refused with the reason.
    ComputeTraitStatistics();
    // Statistics are recomputed first, so the refusal reflects the trait selected now.
    return orv::RunRefusal(m_trait.m_strTrait, m_stats);
}

// Dereferences the work arrays and the panel without checks, so it relies on CanRun and on an
// attached panel. A covariate named "none" tells TakeWorkArrays there is no covariate. The result
// is always true.
bool CSegrModel::BuildRunInputs(RunInputs& in) {
    // The start values typed for this run stay the user's after it.
    NoteTypedNumbers();
    const CWorkArrays& w = *m_trait.m_pWork;
    TakeWorkArrays(w, m_trait.m_strCovariate == "none", in);
    KeepMaskWithSample(w);
    StoreSelection();
    // The genotype mode an Add Trait run chose on the panel goes with the run.
    m_settings.Segr().mode = m_pPanel->m_settings.Segr().mode;
    return true;
}

void CSegrModel::OnOutputColumnWritten(const COptim* optim, int32_t runType) {
    // Variance components are formatted only after a prediction run outside genotype mode 2, and
    // only when an optimiser is given.
    if (runType == kRunPredict && m_pPanel->m_settings.Segr().mode != 2 && optim != nullptr)
        Doc().FormatVarianceComponents(optim->m_decomposition.v);
}

void CSegrModel::StoreSelection() { m_trait.StoreIn(Staging()); }

void CSegrModel::KeepFittedSelection(FittedModel& f) const { KeepTraitSelection(m_trait, m_trait.m_pWork.get(), f); }

// Returns null without a panel. Without an optimiser a new one is filled from the described rows
// and the transmission code and kept on the panel, and the description is marked as not from a
// run.
std::unique_ptr<ModelDescription> CSegrModel::BuildModelDescription(const std::string& name,
                                                                    CComputeModel* serial) {
    if (m_pPanel == nullptr) return nullptr;
    // After a run the variant is the model that run fitted, whatever the window shows now;
    // before one it is the panel's model with its start values.
    const DescribedModel m = ModelToDescribe(m_pPanel->m_settings, m_pPanel->m_rows.data(), m_trait.m_pWork.get());
    // The serial model records the parameters in the panel's rows, after a run as before one.
    if (serial != nullptr) SetSerialSlots(*serial, SegrSerialSlots(m.rows));
    bool fromRun = true;
    if (!m_pPanel->m_pOptim) {
        fromRun = false;
        m_pPanel->m_pOptim = std::make_shared<COptim>();
        FillDefaultOptim(*m_pPanel->m_pOptim, m.rows, m.settings->Segr().transmission);
    }
    return DescribeSegrModel(name, *m_pPanel->m_pOptim, fromRun, m.settings, m.covariates, m.rows, m.mask,
                             m.pedigrees);
}

// ---------------------------------------------------------------------------------------
// Add Trait

bool CSegrModel::PrepareAddTrait(AddTraitKind kind) {
    if (m_pPanel == nullptr) return false;
    // Refused with a message while the panel runs or any maximisation is active.
    if (m_pPanel->IsRunning() || g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        return false;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%i", Doc().m_nNextTraitKey);
    // The new trait is named from the document's next trait key: key 12 gives "SLH12" for a
    // pedigree likelihood and "Pred12" for either prediction.
    const std::string name = (kind == AddTraitKind::PedigreeLH ? "SLH" : "Pred") + std::string(key);
    // Building the parameter text empties the steps of the rows it lists. A pedigree
    // likelihood or a prediction estimates nothing, and the next Run maximises from the rows
    // as they stood, so their steps are put back.
    std::array<double, kParamRows> steps;
    // Steps are saved for every row before FormatParameters and written back after it.
    for (int r = 0; r < kParamRows; ++r) steps[static_cast<size_t>(r)] = m_pPanel->m_rows[r].step;
    const std::string parameters = m_pPanel->FormatParameters();
    for (int r = 0; r < kParamRows; ++r) m_pPanel->m_rows[r].step = steps[static_cast<size_t>(r)];
    const std::string tail = m_trait.m_strTrait + "\r\nCovariate " + m_trait.m_strCovariate;
    std::string description, origin;
    int32_t originKind = 0;
    // Origin kinds are 6 for a pedigree likelihood, 7 for a prediction of values and 5 for a
    // genotype prediction; both prediction origins end with an extra line break.
    switch (kind) {
        case AddTraitKind::PedigreeLH:
            description = "SpecLH of Segregation Model\r\nTrait " + tail;
            origin = "SpecLH of Segregation Model\r\nTrait " + tail + "\r\n" + parameters;
            originKind = 6;
            break;
        case AddTraitKind::Prediction:
            description = "Trait Prediction of Segregation Model(expectation)\r\nTrait " + tail;
            origin = "Trait Prediction of Segregation Model\r\nTrait " + tail + "\r\n" + parameters + "\r\n";
            originKind = 7;
            break;
        case AddTraitKind::PredictionGT:
            description = "Trait Prediction of Segregation Model(GT)\r\nTrait " + tail;
            origin = "Trait Prediction of Segregation Model\r\nTrait " + tail + "\r\n" + parameters + "\r\n";
            originKind = 5;
            break;
    }
    // A genotype prediction writes a marker trait (output kind 2) and switches the panel to
    // genotype mode 2; the others write a real trait (output kind 1).
    if (kind == AddTraitKind::PredictionGT) {
        TraitChar* marker = Doc().MakeMarkerTrait(2, name);
        if (marker == nullptr) return false;  // the store is full: said, nothing started
        marker->m_strOrigin = origin;
        marker->m_strDescription = description;
        marker->m_nOriginKind = 5;
        m_nOutputTrait = marker->m_nNumber;
        m_nOutputKind = 2;
        m_pPanel->m_settings.Segr().mode = 2;
    } else {
        const int32_t slot = Doc().AddRealTrait(name, originKind, description, origin);
        if (slot < 0) return false;  // no free real column: said, nothing started
        // The key found by name is replaced by the real trait that occupies the returned slot,
        // when one does.
        m_nOutputTrait = Doc().FindTraitKey(name);
        for (const auto& t : Doc().traitList)
            if (t->m_nType == TraitChar::kReal && t->m_nSlot == slot) m_nOutputTrait = t->m_nNumber;
        m_nOutputKind = 1;
        // A prediction of values after a genotype prediction must not run in genotype mode.
        if (kind == AddTraitKind::Prediction) m_pPanel->m_settings.Segr().mode = 0;
    }
    // A pedigree likelihood runs as kRunRank; both predictions run as kRunPredict.
    m_pPanel->m_nRunType = kind == AddTraitKind::PedigreeLH ? kRunRank : kRunPredict;
    UpdateDocumentViews();
    return true;
}

}  // namespace orv
