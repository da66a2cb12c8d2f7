/*
 * Drives the univariate variance-component dialog and its quasi variant: it fills the trait,
 * covariate, twins and sample controls, keeps the parameter rows' names, defaults and steps, and
 * hands the chosen data to a maximisation run. Each control handler rebuilds the work arrays'
 * trait vector and mask, recounts the sample, and then resets rows and defaults in a fixed order,
 * because later steps read what earlier ones computed (statistics before defaults). Before a run,
 * CheckRunData fixes components the sample cannot identify and prepares multiple covariates;
 * BuildRunInputs then fills the run's inputs, and OnOptimDone re-enables the controls and keeps
 * the fitted model. LoadModel replays the same handlers to rebuild a stored model, and
 * CQuasiVCModel overrides the names, defaults and total-variance choice.
 */
#include "models/varcompmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "models/segrrun.h"
#include "models/serialadd.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "sample/workarrays.h"
#include "stats/linalg.h"

namespace orv {

using namespace vc_ids;

namespace {

// The Run, Cancel, Save, log-likelihood and iteration controls that the session base enables and
// fills.
constexpr SessionControlIds kSessionIds{kRun, kCancel, kSave, kLnL, kIteration};
// The trait, covariate and sample-count controls through which m_trait reads the selection and
// shows its counts.
constexpr TraitSelectionIds kTraitIds{kTrait, kCovariate, kIncludedPedigrees, kMaskedPedigrees,
                                      kIncludedIndividuals, kMaskedIndividuals};

constexpr float kMissing = kMissingFloat;

// A value counts as measured only when it lies below the integer missing code, so the missing
// marker and anything at or above that code are skipped.
bool Measured(float v) { return v < static_cast<float>(kMissingInt); }

// Fills one parameter row's symbol (text, subscript, superscript, kind) and its long name in a
// single call, leaving the row's values untouched.
void SetLabel(ParamRow& r, int32_t kind, const char* text, const std::string& sub, const char* sup,
              const char* longName) {
    r.symbol.kind = kind;
    r.symbol.text = text;
    r.symbol.subscript = sub;
    r.symbol.superscript = sup;
    r.longName = longName;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The covariates' correlations

std::optional<std::string> CheckCovariateCorrelations(const std::vector<float>& blocks, size_t n,
                                                      const std::vector<std::string>& names) {
    // Nothing is checked with fewer than two covariates or when the blocks hold fewer than k·n
    // values; the blocks lie one per covariate, covariate a's value for individual i at a·n + i.
    const size_t k = names.size();
    if (k < 2 || blocks.size() < k * n) return std::nullopt;
    std::vector<double> mean(k, 0.0), variance(k, 0.0);
    for (size_t a = 0; a < k; ++a) {
        double sum = 0.0, sq = 0.0;
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            const float x = blocks[a * n + i];
            if (!Measured(x)) continue;
            sum += x;
            sq += static_cast<double>(x) * x;
            ++count;
        }
        // Mean and population variance over measured values only: for x = 1, 2, 3 the mean is 2
        // and the variance 14/3 − 4 = 2/3.
        mean[a] = count > 0 ? sum / static_cast<double>(count) : 0.0;
        variance[a] = count > 0 ? sq / static_cast<double>(count) - mean[a] * mean[a] : 0.0;
        // A covariate without variance has no correlation at all: refused by name rather
        // than letting a NaN pass both tests below.
        if (!(variance[a] > 0.0)) return "Zero variance for covariate " + names[a] + "!";
    }
    // A k×k row-major correlation matrix with a unit diagonal, filled symmetrically, whose
    // determinant is tested once all pairs are done.
    std::vector<double> r(k * k, 0.0);
    std::optional<std::string> tooHigh;
    for (size_t a = 0; a < k; ++a) {
        r[a * k + a] = 1.0;
        for (size_t b = a + 1; b < k; ++b) {
            double sum = 0.0;
            size_t count = 0;
            for (size_t i = 0; i < n; ++i) {
                const float x = blocks[a * n + i], y = blocks[b * n + i];
                if (!Measured(x) || !Measured(y)) continue;
                sum += static_cast<double>(x) * y;
                ++count;
            }
            // The covariance subtracts each covariate's own mean; once PrepareCovariates has
            // masked individuals listwise, both covariates are measured on the same set. For x =
            // 1, 2, 3 and y = 2, 4, 6: 28/3 − 8 = 4/3, and r = (4/3)/√(2/3 · 8/3) = 1, so the pair
            // is refused.
            const double cov = count > 0 ? sum / static_cast<double>(count) - mean[a] * mean[b] : 0.0;
            const double rab = cov / std::sqrt(variance[a] * variance[b]);
            r[a * k + b] = rab;
            r[b * k + a] = rab;
            // When several pairs exceed the limit only the last pair's message is kept, and it
            // wins over the determinant test.
            if (std::fabs(rab) > 0.999)
                tooHigh = "Correlation between covariates " + names[a] + " and " + names[b] + " greater then 0.999!";
        }
    }
    if (tooHigh) return tooHigh;
    // Pairwise correlations may all be moderate while three or more covariates are still linearly
    // related; a near-singular matrix is refused then. For k = 2 the determinant is 1 − r².
    if (ComputeDeterminant(r.data(), static_cast<int>(k)) < 1e-6) return std::string(CVarCompModel::kMsgLinearDependence);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Construction and set-up

CVarCompModel::CVarCompModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CModelSession(doc, staging, controls, kSessionIds, 2),
      m_trait(doc, controls, kTraitIds, &CTraitSelection::IsNumeric) {
    // Clear(-1) leaves the code at -1, which InitModel takes as the sign that no model code has
    // been chosen yet.
    m_settings.name = " ";
    m_settings.Clear(-1);
}

CVarCompModel::~CVarCompModel() = default;

// Sets up the dialog once: option combos, hidden multiple-covariate and model-name controls, the
// panel's links to staging and rows, and the first trait's lists and defaults. Returns whether the
// work arrays could be made.
bool CVarCompModel::InitModel() {
    FillCombo(kSexEffect, {"No", "Yes"});
    FillCombo(kMaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    FillCombo(kFemaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    FillCombo(kCovariateMode, {"No", "Yes"});
    FillCombo(kSample, {"Pedigrees", "Nucl.Fam.", "Incl.Singles"});
    FillCombo(kTotalVariance, {"Equal", "Addit. Effects", ""});
    // The multiple-covariate controls appear only when OnCovariateModeChanged selects that mode;
    // the model name only for a serial analysis.
    for (int id : {kCovariatesLabel, kCovariateList, kAddCovariate, kDeleteCovariate, kModelName, kModelNameLabel})
        C().Show(id, false);
    C().Enable(kSave, false);
    C().Enable(kCancel, true);
    // The panel edits these rows through the shared staging, so it needs both pointers before
    // FillTraitLists refreshes it.
    if (m_pPanel != nullptr) {
        m_pPanel->m_pStaging = &Staging();
        m_pPanel->m_pOwnerRows = &m_rows;
    }
    const bool usable = m_trait.MakeWorkArrays();
    // Only an unset code is replaced, so a code set by a derived model before this call survives;
    // the quasi model sets -1 first and is therefore treated here as the plain model.
    if (m_settings.Code() == -1) m_settings.SetCode(kCodeVarComp);
    m_settings.Vc().twins = 0;
    FillTraitLists();
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = kRunVarComp;
    ShowParamTable();
    // True whenever the code was -1 on entry, which includes the quasi model, since its own code
    // is set only after this call returns.
    if (m_settings.Code() == kCodeVarComp)
        if (ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc())) {
            if (serial->MarkerSetModels() != nullptr) ShowMarkerSetModel(*serial);
            ShowSerialModel(*serial);
        }
    Staging().variantLoaded = 0;
    return usable;
}

void CVarCompModel::ShowSerialModel(ISerialAnalysisDoc& serial) {
    // On a Simulation document the dialog edits a model of the serial analysis, which the
    // serial run fits: no Run, Cancel or Save, no read-outs of a run.
    for (int id : {kSave, kRun, kCancel, kLnLLabel, kIterationLabel, kTimeLabel, kLnL, kIteration, kTime})
        C().Show(id, false);
    C().Show(kModelName, true);
    C().Show(kModelNameLabel, true);
    if (m_pComputeModel != nullptr) {
        // An existing serial model is edited under its name; a new one gets the default name
        // numbered by the serial analysis's model count.
        m_strModelName = m_pComputeModel->GetName();
    } else {
        m_strModelName = SerialDefaultModelName(serial, SerialModelCount(serial));
    }
    C().SetControlText(kModelName, m_strModelName);
}

// Adds or replaces this model in the document's serial analysis, describing it through
// BuildModelDescription.
SerialAddResult CVarCompModel::AddToSerial(SerialAddWindow window, int32_t kind) {
    if (!CanAddToSerialAnalysis(&Doc())) return SerialAddResult::NotAvailable;
    // The variance components start from their own defaults.
    const SerialAddRequest request = SerialRequest(window, kind, m_trait, 0);
    const SerialAddResult result = AddToSerialAnalysis(
        Doc(), request, m_pComputeModel,
        [this](const std::string& name, CComputeModel* serial) { return BuildModelDescription(name, serial); });
    // Dropping the optimiser makes the next description build a fresh one from the panel's rows
    // instead of reusing an earlier run's.
    if ((result == SerialAddResult::Added || result == SerialAddResult::Replaced) && m_pPanel != nullptr)
        m_pPanel->m_pOptim.reset();
    return result;
}

// Rebuilds the pedigree mask from the chosen sample: unmeasured pedigrees are masked when
// Incl.Singles is chosen, otherwise pedigrees without pairs.
void CVarCompModel::BuildMask() {
    CWorkArrays* w = m_trait.m_pWork.get();
    if (w == nullptr) return;
    // Built on the loaded trait vector, which the covariates may have masked.
    if (m_bMaskUnmeasured != 0)
        w->MaskUnmeasuredPedigrees(Doc(), -1);
    else
        w->MaskPedigreesWithoutPairs(Doc(), -1);
}

// Shows included and masked pedigree and measured-individual counts; it must follow BuildMask,
// whose mask these counts read.
void CVarCompModel::ShowSampleCounts() {
    CWorkArrays* w = m_trait.m_pWork.get();
    if (w == nullptr) return;
    C().SetControlText(kIncludedPedigrees, FormatCount4(w->CountIncludedPedigrees()));
    C().SetControlText(kMaskedPedigrees, FormatCount4(w->CountMaskedPedigrees()));
    C().SetControlText(kIncludedIndividuals, FormatCount4(w->CountMeasuredIncluded(Doc(), 0)));
    C().SetControlText(kMaskedIndividuals, FormatCount4(w->CountMeasuredMasked(Doc(), 0)));
}

// Returns the six option combos to their first entry, which is No, None, Pedigrees or Equal.
void CVarCompModel::ResetModelOptions() {
    for (int id : {kSexEffect, kMaleDependence, kFemaleDependence, kCovariateMode, kSample, kTotalVariance})
        C().SetCurSel(id, 0);
    VcWords vc = m_settings.Vc();
    for (int32_t* w : {&vc.sexEffect, &vc.maleDependence, &vc.femaleDependence, &vc.severalCovariates, &vc.sampleUnit,
                       &vc.totalVariance})
        *w = 0;
}

// Takes every row out of the model: position -1, link -1 and estimate 0, before new defaults are
// set.
void CVarCompModel::ResetRowsOutOfModel() {
    for (ParamRow& r : m_rows) {
        r.position = -1;
        r.link = -1;
        r.estimate = 0;
        r.aux = 0;
    }
}

// Initial fill for the first trait. The order matters: trait and mask, then covariate and twins
// lists, counts, options, names and rows; statistics must come before SetDefaultParameters, which
// reads the mean, variance, maximum and minimum.
void CVarCompModel::FillTraitLists() {
    m_trait.SelectFirstTrait(kMissing);
    m_settings.Vc().traitKey = m_trait.m_nTraitKey;
    BuildMask();

    m_trait.m_strCovariate = "none";
    m_trait.FillCovariates(&CTraitSelection::IsCovariateCandidate);
    // Twins may be any integer trait, each item carrying its trait key; "None" carries 0, which
    // m_settings.Vc().twins stores as no twins.
    C().ResetContent(kTwins);
    C().AddItem(kTwins, "None", 0);
    for (const auto& t : Doc().traitList)
        if (t->m_nType == TraitChar::kInteger) C().AddItem(kTwins, t->m_strName, t->m_nNumber);
    C().SetCurSel(kCovariate, 0);
    C().SetCurSel(kTwins, 0);
    m_settings.Vc().twins = 0;
    ShowSampleCounts();
    // The dependence combos stay disabled until a single covariate is chosen in
    // OnCovariateChanged.
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    m_settings.Vc().severalCovariates = 0;
    ResetModelOptions();

    SetParameterNames();
    ResetRowsOutOfModel();
    m_trait.LoadCovariate(nullptr);
    ComputeTraitStatistics();
    SetDefaultParameters();
    RefreshPanel(kPanelReset | kPanelLoad);
}

// ---------------------------------------------------------------------------------------
// Names, statistics and defaults

void CVarCompModel::SetParameterNames() {
    // All labels are cleared first, so rows not named below show no symbol and no constraint.
    for (ParamRow& r : m_rows) {
        r.symbol = ParamLabel{};
        r.constraint = EmptyLabel();
    }
    SetLabel(m_rows[50], 1, "m", "", "", "mean");
    SetLabel(m_rows[51], 1, "m", "m", "", "mean for male");
    SetLabel(m_rows[52], 1, "m", "f", "", "mean for female");
    SetLabel(m_rows[53], 1, "s", "AD", "2", "aditive variance");
    SetLabel(m_rows[54], 1, "s", "SP", "2", "spouses specific variance");
    SetLabel(m_rows[55], 1, "s", "HS", "2", "household variance");
    SetLabel(m_rows[56], 1, "s", "SB", "2", "sibling specific variance");
    SetLabel(m_rows[57], 1, "s", "RS", "2", "residual variance");
    SetLabel(m_rows[58], 1, "s", "TW", "2", "twins specific variance");
    SetLabel(m_rows[59], 1, "s", "DO", "2", "dominance variance");
    // The principal model uses rows 60 to 79 for ten trait scores (60–69) and ten trait IDs
    // (70–79); other models use rows 60 to 80 for intercepts and covariate coefficients.
    if (m_settings.Code() == kCodePrincipal) {
        for (int j = 1; j <= 10; ++j) {
            SetLabel(m_rows[59 + j], 1, "k", std::to_string(j), "", "trait score");
            SetLabel(m_rows[69 + j], 0, "ID", std::to_string(j), "", "trait ID");
        }
    } else {
        SetLabel(m_rows[60], 1, "a", "0", "", "intercept");
        SetLabel(m_rows[61], 1, "a", "0m", "", "intercept for male");
        SetLabel(m_rows[62], 1, "a", "0f", "", "intercept for female");
        for (int j = 1; j <= 5; ++j) {
            // Regression coefficients come in triples of overall, male and female: j = 1 gives
            // rows 63, 64, 65 and j = 5 gives rows 75, 76, 77.
            const int r = 63 + 3 * (j - 1);
            SetLabel(m_rows[r], 1, "b", std::to_string(j), "", "regression coefficient");
            SetLabel(m_rows[r + 1], 1, "b", std::to_string(j) + "m", "", "regression coefficient for male");
            SetLabel(m_rows[r + 2], 1, "b", std::to_string(j) + "f", "", "regression coefficient for female");
        }
        SetLabel(m_rows[78], 0, "a", "", "", "linear coefficient");
        SetLabel(m_rows[79], 0, "a", "m", "", "linear coefficient for male");
        SetLabel(m_rows[80], 0, "a", "f", "", "linear coefficient for female");
    }
    SetLabel(m_rows[81], 0, "b", "", "", "quadratic coefficient");
    SetLabel(m_rows[82], 0, "b", "m", "", "quadratic coefficient for male");
    SetLabel(m_rows[83], 0, "b", "f", "", "quadratic coefficient for female");
    SetLabel(m_rows[84], 0, "T", "", "", "break point");
    SetLabel(m_rows[85], 0, "T", "m", "", "break point for male");
    SetLabel(m_rows[86], 0, "T", "f", "", "break point for female");
    SetLabel(m_rows[87], 0, "R", "AD", "", "aditive var.correl.");
    SetLabel(m_rows[88], 0, "R", "SP", "", "spouses specific var.correl.");
    SetLabel(m_rows[89], 0, "R", "HS", "", "household var.correl.");
    SetLabel(m_rows[90], 0, "R", "SB", "", "sibling specific var.correl.");
    SetLabel(m_rows[91], 0, "R", "RS", "", "residual variance");
    SetLabel(m_rows[92], 0, "R", "TW", "", "twins specific var.correl.");
    SetLabel(m_rows[93], 0, "R", "DO", "", "dominance var.correl.");
    // The correlation rows start at 0 within [0, 1].
    for (int r = 87; r <= 93; ++r) {
        m_rows[r].defValue = 0.0;
        m_rows[r].defUpper = 1.0;
        m_rows[r].defLower = 0.0;
    }
}

void CVarCompModel::ComputeTraitStatistics() {
    if (!m_trait.m_pWork) return;
    // Fewer than two values, or none, give zero mean and variance rather than non-finite
    // ones: the defaults stay finite and Run is refused with the reason.
    m_stats = orv::ComputeTraitStatistics(*m_trait.m_pWork, m_trait.m_pWork->luk);
    // Copies the statistics into the fields SetDefaultParameters reads: mean and variance set
    // starting values, maximum and minimum set variance steps.
    m_dMax = m_stats.max;
    m_dMin = m_stats.min;
    m_fMean = m_stats.mean;
    m_fVariance = m_stats.variance;
}

void CVarCompModel::SetDefaultParameters() {
    const int32_t code = m_settings.Code();
    // A quasi model treating the trait as affection status works on a unit scale, whatever the
    // trait's own mean and variance are.
    const bool affection = (code == kCodeQuasiVC || code == kCodeQuasiVCBivariate) && m_settings.Vc().totalVariance == 1;
    const double m = m_fMean, v = m_fVariance;
    // B bounds the means at four standard deviations above the mean: for mean 10 and variance 4,
    // sd = 2, B = 18, means start at 10 within [−18, 18], intercepts within [−36, 36], variance
    // rows within [0, 40], and the residual starts at 0.8 · 4 = 3.2.
    double sd = std::sqrt(std::max(v, 0.0)), B = 4.0 * sd + m, M = m, V = v, S = 0.8 * v;
    if (affection) {
        sd = 1.0;
        B = 4.0;
        M = 0.0;
        V = 1.0;
        S = 0.8;
    }
    auto defaults = [&](int r, double value, double upper, double lower) {
        m_rows[r].defValue = value;
        m_rows[r].defUpper = upper;
        m_rows[r].defLower = lower;
    };
    // 1
    for (int r = 0; r < kParamRows; ++r) defaults(r, 0.0, 1.0, r >= 86 ? -1.0 : 0.0);
    // 2, 3, 4: means, intercepts, variances
    for (int r = 50; r <= 52; ++r) {
        if (code == kCodePrincipal)
            defaults(r, 0.0, 4.0, -4.0);
        else
            defaults(r, M, B, -B);
    }
    for (int r = 60; r <= 62; ++r) defaults(r, M, 2.0 * B, -2.0 * B);
    for (int r = 53; r <= 59; ++r) {
        if (code == kCodePrincipal)
            defaults(r, 0.0, 4.0, 0.0);
        else
            defaults(r, 0.0, 10.0 * V, 0.0);
    }
    // The residual variance starts non-zero so that the model's total variance starts positive: 1
    // for the principal model, otherwise 0.8 of the trait variance.
    m_rows[57].defValue = code == kCodePrincipal ? 1.0 : S;
    // 5: the single covariate
    const bool single = m_settings.Vc().severalCovariates == 0 && m_settings.Vc().covariateKey > 0;
    CovariateStats cs{};
    if (single && m_trait.m_pWork) {
        const CWorkArrays& w = *m_trait.m_pWork;
        const size_t n = static_cast<size_t>(std::max(w.m_nIndividuals, 0));
        // The covariate statistics are computed only when all three arrays cover the individuals;
        // otherwise they stay zero, and the break points below start at 0.
        if (w.dat.size() >= n && w.tdat.size() >= n && w.iProbStat.size() >= n)
            cs = ComputeCovariateStats(std::span<const float>(w.dat.data(), n),
                                       std::span<const float>(w.tdat.data(), n),
                                       std::span<const int32_t>(w.iProbStat.data(), n));
        const double c = cs.mean, d = std::sqrt(std::max(static_cast<double>(cs.variance), 0.0));
        // The cases follow the dependence combo's entries: 2 Quadratic starts the quadratic
        // coefficients at 0; 3 Linear+None puts the break point one standard deviation above the
        // covariate mean, and 4 None+Linear one below.
        switch (m_settings.Vc().maleDependence) {
            case 2: m_rows[81].defValue = m_rows[82].defValue = 0.0; break;
            case 3: m_rows[84].defValue = m_rows[85].defValue = c + d; break;
            case 4: m_rows[84].defValue = m_rows[85].defValue = c - d; break;
            default: break;
        }
        switch (m_settings.Vc().femaleDependence) {
            case 2: m_rows[83].defValue = 0.0; break;
            case 3: m_rows[86].defValue = c + d; break;
            case 4: m_rows[86].defValue = c - d; break;
            default: break;
        }
        for (int r = 78; r <= 83; ++r) {
            m_rows[r].defUpper = 10.0;
            m_rows[r].defLower = -10.0;
        }
        // Break points are bounded to [1, 120] in covariate units.
        for (int r = 84; r <= 86; ++r) {
            m_rows[r].defUpper = 120.0;
            m_rows[r].defLower = 1.0;
        }
    }
    // 6, 7
    for (int r = 63; r <= 80; ++r) defaults(r, 0.0, 100.0, -100.0);
    // For the principal model the trait scores (60–69) start at 0.5 within [−1, 1].
    if (code == kCodePrincipal)
        for (int r = 60; r <= 69; ++r) defaults(r, 0.5, 1.0, -1.0);
    // 8
    for (int r = 50; r <= 100; ++r) {
        m_rows[r].value = m_rows[r].defValue;
        m_rows[r].upper = m_rows[r].defUpper;
        m_rows[r].lower = m_rows[r].defLower;
    }
    // 9
    if (single && m_trait.m_pWork) m_trait.m_pWork->m_covariateStats = cs;
    // 10, 11, 12: steps
    for (int r = 50; r <= 93; ++r)
        m_rows[r].defStep = r >= 60 ? m_rows[r].defUpper - 0.001 : 0.2 * (m_rows[r].defUpper - m_rows[r].defLower);
    if (code != kCodePrincipal) {
        // Outside the principal model, variance rows step by a tenth of the trait's range (values
        // 0 to 20 give 2), and mean and intercept rows by a tenth of its variance (variance 4
        // gives 0.4); on the affection scale the steps are 10 and 0.5.
        const double variance = affection ? 10.0 : 0.1 * (m_dMax - m_dMin);
        const double mean = affection ? 0.5 : 0.1 * v;
        for (int r = 53; r <= 59; ++r) m_rows[r].defStep = variance;
        for (int r : {50, 51, 52, 60, 61, 62}) m_rows[r].defStep = mean;
    }
    for (int r = 50; r <= 100; ++r) m_rows[r].step = m_rows[r].defStep;
}

// ---------------------------------------------------------------------------------------
// Handlers

void CVarCompModel::OnTraitChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;  // the run reads these arrays
    // Reloads everything for the new trait; the covariate, its mode and the Incl.Singles mask go
    // back to their first choices before counts, names, rows, statistics and defaults are rebuilt.
    m_trait.TakeSelectedTrait();
    m_settings.Vc().traitKey = m_trait.m_nTraitKey;
    m_trait.MaskPedigreesWithoutPairs();
    m_trait.m_strCovariate = "none";
    C().SetCurSel(kCovariate, 0);
    C().SetCurSel(kCovariateMode, 0);
    m_settings.Vc().severalCovariates = 0;
    m_bMaskUnmeasured = 0;
    OnCovariateModeChanged();
    m_trait.LoadCovariate(nullptr);
    ShowSampleCounts();
    ResetModelOptions();
    SetParameterNames();
    ResetRowsOutOfModel();
    RepaintDialog();
    ComputeTraitStatistics();
    SetDefaultParameters();
    // The quasi model's lability limit row starts missing, as InitModel leaves it.
    if (m_settings.Code() == kCodeQuasiVC) m_rows[94].value = kMissingDouble;
    RefreshPanel(kPanelReset | kPanelLoad | kPanelShow);
}

void CVarCompModel::OnCovariateModeChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // A combo with no selection (−1) counts as single-covariate mode.
    m_settings.Vc().severalCovariates = std::max(C().GetCurSel(kCovariateMode), 0);
    const bool multiple = m_settings.Vc().severalCovariates == 1;
    for (int id : {kCovariateList, kAddCovariate, kDeleteCovariate, kCovariatesLabel}) C().Show(id, multiple);
    C().Show(kCovariateLabel, !multiple);
    FillCovariateChoices(m_settings.Vc().severalCovariates);
    RepaintDialog();
}

// Refills the covariate choices for the mode: single mode offers "None" and the covariate
// candidates, multiple mode every numeric trait. The trait vector is reloaded first, which drops
// any covariate masking, and the sample is re-masked and recounted.
void CVarCompModel::FillCovariateChoices(int mode) {
    C().ResetContent(kCovariate);
    m_trait.m_strCovariate = "none";
    if (mode == 0) C().AddItem(kCovariate, "None", 0);
    m_trait.LoadTraitVector(m_trait.m_nTraitKey);
    m_trait.ExcludeUninformative(kMissing);
    BuildMask();
    ShowSampleCounts();
    for (const auto& t : Doc().traitList) {
        const bool offered = mode == 0 ? CTraitSelection::IsCovariateCandidate(Doc(), *t)
                                       : CTraitSelection::IsNumeric(Doc(), *t);
        if (offered) C().AddItem(kCovariate, t->m_strName, t->m_nNumber);
    }
    // Selects the first choice, or nothing when no trait qualifies.
    C().SetCurSel(kCovariate, C().ItemCount(kCovariate) > 0 ? 0 : -1);
    C().ResetContent(kCovariateList);
    VcWords vc = m_settings.Vc();
    for (int32_t* w : {&vc.covariates, &vc.covariateKey, &vc.maleDependence, &vc.femaleDependence}) *w = 0;
    C().SetCurSel(kMaleDependence, 0);
    C().SetCurSel(kFemaleDependence, 0);
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    RefreshPanel(kPanelLoad | kPanelShow);
}

// Applies a newly chosen single covariate; ignored in multiple mode and for the principal model,
// whose covariates come from the list.
void CVarCompModel::OnCovariateChanged() {
    if (m_settings.Vc().severalCovariates == 1 || m_settings.Code() == kCodePrincipal) return;
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // The trait is reloaded before the covariate so that masking left by a previous covariate does
    // not carry over.
    m_trait.LoadTraitVector(m_trait.m_nTraitKey);
    m_settings.Vc().covariateKey = static_cast<int32_t>(C().SelectedData(kCovariate, 0));
    ResetModelOptions();
    const TraitChar* cov = m_settings.Vc().covariateKey > 0 ? Doc().GetTrait(m_settings.Vc().covariateKey) : nullptr;
    // "None" (key 0) or a key the document no longer knows both return to no covariate.
    if (cov == nullptr) {
        m_settings.Vc().covariateKey = 0;
        m_trait.m_strCovariate = "none";
        C().Enable(kMaleDependence, false);
        C().Enable(kFemaleDependence, false);
        m_trait.LoadCovariate(nullptr);
    } else {
        // Only the male dependence is enabled here; the female one is also enabled only once
        // OnSexEffectChanged sees a sex effect.
        C().Enable(kMaleDependence, true);
        m_trait.m_strCovariate = cov->m_strName;
        // Pairwise: a missing trait value makes the covariate missing, else a missing
        // covariate makes the trait missing.
        m_trait.LoadCovariate(cov);
    }
    BuildMask();
    ShowSampleCounts();
    ResetRowsOutOfModel();
    SetParameterNames();
    ComputeTraitStatistics();
    SetDefaultParameters();
    RefreshPanel(kPanelLoad | kPanelShow);
}

// The dependence index selects the defaults SetDefaultParameters gives the quadratic coefficients
// and break points.
void CVarCompModel::OnMaleDependenceChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    m_settings.Vc().maleDependence = std::max(C().GetCurSel(kMaleDependence), 0);
    SetDefaultParameters();
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CVarCompModel::OnFemaleDependenceChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    m_settings.Vc().femaleDependence = std::max(C().GetCurSel(kFemaleDependence), 0);
    SetDefaultParameters();
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CVarCompModel::OnSexEffectChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    m_settings.Vc().sexEffect = std::max(C().GetCurSel(kSexEffect), 0);
    // The triangle code keeps its dependence combos as they are. Otherwise dependence needs a
    // single chosen covariate, and the female one also needs a sex effect; a change of sex effect
    // resets both dependences to None.
    if (m_settings.Code() != kCodeTriangle) {
        if (m_settings.Vc().severalCovariates == 1 || m_settings.Vc().covariateKey == 0) {
            C().Enable(kMaleDependence, false);
            C().Enable(kFemaleDependence, false);
        } else if (m_settings.Vc().covariateKey > 0) {
            C().Enable(kMaleDependence, true);
            C().Enable(kFemaleDependence, m_settings.Vc().sexEffect == 1);
            m_settings.Vc().maleDependence = 0;
            m_settings.Vc().femaleDependence = 0;
            C().SetCurSel(kMaleDependence, 0);
            C().SetCurSel(kFemaleDependence, 0);
        }
    }
    RefreshPanel(kPanelLoad | kPanelShow);
}

// Copies the list's keys into the settings: the first goes to covariateKey, at most four more to
// the extra key slots, while covariates holds the full count.
void CVarCompModel::TakeCovariateList() {
    const int n = C().ItemCount(kCovariateList);
    m_settings.Vc().covariates = n;
    if (n > 0) m_settings.Vc().covariateKey = static_cast<int32_t>(C().ItemData(kCovariateList, 0));
    for (int i = 1; i < n && i <= 4; ++i) m_settings.Vc().CovariateKey(i) = static_cast<int32_t>(C().ItemData(kCovariateList, i));
}

// Loads each listed covariate on a freshly loaded trait vector; individuals whose trait is missing
// get a missing covariate. The names are joined by commas, e.g. "age,weight", and an empty list
// shows as "none".
void CVarCompModel::ApplyCovariateList() {
    m_trait.LoadTraitVector(m_trait.m_nTraitKey);
    CWorkArrays* w = m_trait.m_pWork.get();
    std::string names;
    const int n = C().ItemCount(kCovariateList);
    for (int i = 0; i < n; ++i) {
        const TraitChar* t = Doc().GetTrait(static_cast<int32_t>(C().ItemData(kCovariateList, i)));
        if (t == nullptr || w == nullptr) continue;
        w->LoadCovariate(Doc(), t->m_nSlot, t->m_nType);
        for (size_t j = 0; j < w->dat.size() && j < w->tdat.size(); ++j)
            if (w->tdat[j] >= kMissing) w->dat[j] = kMissing;
        if (!names.empty()) names += ",";
        names += t->m_strName;
    }
    BuildMask();
    ShowSampleCounts();
    m_trait.m_strCovariate = names.empty() ? "none" : names;
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CVarCompModel::OnAddCovariate() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // The list is capped at kMaxCovariates; beyond that the user is told and nothing moves.
    if (C().ItemCount(kCovariateList) >= kMaxCovariates) {
        MessageBox(kMsgMaxCovariates, kCaption, MB_OK);
        return;
    }
    const int sel = C().GetCurSel(kCovariate);
    if (sel < 0) return;
    const std::string text = C().ItemText(kCovariate, sel);
    // The item moves from the choices to the list with its trait key, so a covariate can be listed
    // only once.
    const intptr_t key = C().ItemData(kCovariate, sel);
    C().AddItem(kCovariateList, text, key);
    C().DeleteItem(kCovariate, sel);
    C().SetCurSel(kCovariate, C().ItemCount(kCovariate) > 0 ? 0 : -1);
    TakeCovariateList();
    ApplyCovariateList();
}

void CVarCompModel::OnDeleteCovariate() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    if (C().ItemCount(kCovariateList) == 0) return;
    // With no selection the first listed covariate is removed; it is appended to the end of the
    // choices.
    const int sel = std::max(C().GetCurSel(kCovariateList), 0);
    C().AddItem(kCovariate, C().ItemText(kCovariateList, sel), C().ItemData(kCovariateList, sel));
    C().DeleteItem(kCovariateList, sel);
    TakeCovariateList();
    ApplyCovariateList();
}

void CVarCompModel::OnTwinsChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // Stores the chosen twins trait's key; 0 means no twins trait.
    m_settings.Vc().twins = static_cast<int32_t>(C().SelectedData(kTwins, 0));
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CVarCompModel::OnSampleChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // The entries are Pedigrees (0), Nucl.Fam. (1) and Incl.Singles (2). Incl.Singles is stored as
    // sampleUnit 0 with measuredOnly 0 and masks unmeasured pedigrees instead of pedigrees without
    // pairs; LoadModel reads these two words back the same way.
    const int sel = std::max(C().GetCurSel(kSample), 0);
    m_settings.Vc().sampleUnit = sel;
    if (sel == 2) {
        m_settings.Vc().sampleUnit = 0;
        m_settings.Vc().measuredOnly = 0;
        m_bMaskUnmeasured = 1;
        BuildMask();
        ShowSampleCounts();
    } else {
        m_settings.Vc().measuredOnly = -1;
        // Leaving Incl.Singles rebuilds the pairs mask; switching between the other two needs no
        // new mask.
        if (m_bMaskUnmeasured == 1) {
            m_bMaskUnmeasured = 0;
            BuildMask();
            ShowSampleCounts();
        }
    }
    RefreshPanel(kPanelSettings);
}

void CVarCompModel::OnTotalVarianceChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    m_settings.Vc().totalVariance = std::max(C().GetCurSel(kTotalVariance), 0);
    RefreshPanel(kPanelLoad | kPanelShow);
}

void CVarCompModel::OnDestroy() {
    // The panel is detached before the work arrays are freed.
    DetachPanel();
    m_trait.m_pWork.reset();
}

// ---------------------------------------------------------------------------------------
// Checks before a run

void CVarCompModel::FixAtZero(int row) {
    if (m_pPanel == nullptr) return;
    ParamRow& r = m_pPanel->m_rows[static_cast<size_t>(row)];
    r.value = 0.0;
    r.step = 0.0;
    r.link = -2;
    r.constraintCode = -2;
}

// Counts measured parents over every nuclear family and, as a side result, spouse pairs with both
// parents measured. Family structure comes from the document's work arrays, trait values from this
// model's.
int32_t CVarCompModel::CountMeasuredParents() {
    m_nSpousePairs = 0;
    const CWorkArrays* d = Doc().Work_Array.get();
    const CWorkArrays* w = m_trait.m_pWork.get();
    if (d == nullptr || w == nullptr) return 0;
    int32_t parents = 0;
    for (int32_t k = 0; k < d->m_nPedigrees; ++k) {
        // ins gives the index of the pedigree's first individual and the records hold 1-based
        // numbers within the pedigree, hence the −1; icvl bounds each pedigree's records in ncv.
        const int32_t first = d->ins[static_cast<size_t>(k) + 1];
        for (int32_t pos = d->icvl[static_cast<size_t>(k) + 1]; pos < d->icvl[static_cast<size_t>(k) + 2];) {
            const vesku::NuclearFamilyRecord rec{&d->ncv[static_cast<size_t>(pos)]};
            const bool father = Measured(w->dat[static_cast<size_t>(first + rec.firstParent() - 1)]);
            const bool mother = Measured(w->dat[static_cast<size_t>(first + rec.secondParent() - 1)]);
            // A family with a measured father and an unmeasured mother adds one parent and no
            // spouse pair.
            parents += (father ? 1 : 0) + (mother ? 1 : 0);
            if (father && mother) ++m_nSpousePairs;
            pos += rec.length();
        }
    }
    return parents;
}

// Counts measured sibling pairs that share a non-zero, non-missing twin code and records each
// twin's code by individual. m_bAllTwins ends at 1 only when every measured sibling pair is such a
// pair.
int32_t CVarCompModel::CountTwinPairs() {
    const CWorkArrays* d = Doc().Work_Array.get();
    const CWorkArrays* w = m_trait.m_pWork.get();
    const TraitChar* twins = Doc().GetTrait(m_settings.Vc().twins);
    const size_t N = static_cast<size_t>(std::max(Doc().m_nIndividuals, 0));
    m_twinCodes.assign(N, 0);
    m_bAllTwins = 1;
    // Without a usable integer twins column no pair is found, and CheckRunData refuses the run.
    if (d == nullptr || w == nullptr || twins == nullptr || twins->m_nType != TraitChar::kInteger ||
        twins->m_nSlot < 0 || twins->m_nSlot >= kMaxTraitColumns || !Doc().pmas[twins->m_nSlot])
        return 0;
    const int32_t* codes = Doc().pmas[twins->m_nSlot].get();
    int32_t pairs = 0;
    for (int32_t k = 0; k < d->m_nPedigrees; ++k) {
        const int32_t first = d->ins[static_cast<size_t>(k) + 1];
        for (int32_t pos = d->icvl[static_cast<size_t>(k) + 1]; pos < d->icvl[static_cast<size_t>(k) + 2];) {
            const vesku::NuclearFamilyRecord rec{&d->ncv[static_cast<size_t>(pos)]};
            for (int a = 0; a < rec.childCount(); ++a) {
                const size_t i = static_cast<size_t>(first + rec.child(a) - 1);
                if (!Measured(w->dat[i])) continue;
                for (int b = a + 1; b < rec.childCount(); ++b) {
                    const size_t j = static_cast<size_t>(first + rec.child(b) - 1);
                    if (!Measured(w->dat[j])) continue;
                    const int32_t t1 = codes[i], t2 = codes[j];
                    // With three measured siblings coded 5, 5 and 0, one pair is counted and
                    // m_bAllTwins becomes 0 because the other two pairs are not twins.
                    if (t1 < kMissingInt && t1 == t2 && t1 != 0) {
                        m_twinCodes[i] = t1;
                        m_twinCodes[j] = t1;
                        ++pairs;
                    } else {
                        m_bAllTwins = 0;
                    }
                }
            }
            pos += rec.length();
        }
    }
    return pairs;
}

// Returns 0 to allow the run and 1 to refuse it, after the user has been told why. Components the
// sample cannot identify are fixed at zero in the panel's rows first.
int CVarCompModel::CheckRunData() {
    m_bAllTwins = 0;
    m_nSpousePairs = 0;
    const int32_t code = m_settings.Code();
    const int32_t parents = CountMeasuredParents();
    // Without spouse pairs the spouse component (row 54) is fixed, and without measured parents
    // the household component (row 55).
    if (m_nSpousePairs == 0 && code != kCodeTriangle) FixAtZero(54);
    if (parents == 0 && code != kCodeTriangle) FixAtZero(55);
    if (m_settings.Vc().twins != 0) {
        if (CountTwinPairs() == 0) {
            MessageBox(kMsgNoTwinPairs, "", MB_OK);
            return 1;
        }
        // When every measured sibling pair is a twin pair, the twins component (row 58) is fixed
        // at zero.
        if (m_bAllTwins == 1 && code != kCodeTriangle) FixAtZero(58);
    } else {
        m_twinCodes.clear();
    }
    // On the affection scale row 59, the quasi model's affection level, is held at its value but
    // not zeroed.
    if ((code == kCodeQuasiVC || code == kCodeQuasiVCBivariate) && m_settings.Vc().totalVariance == 1 && m_pPanel != nullptr) {
        ParamRow& r = m_pPanel->m_rows[59];
        r.step = 0.0;
        r.link = -2;
        r.constraintCode = -2;
    }
    // Multiple covariates, and the principal and triangle models, need the covariate matrix;
    // otherwise the run gets an empty one.
    if ((m_settings.Vc().severalCovariates == 1 && m_settings.Vc().covariates > 0) || code == kCodePrincipal || code == kCodeTriangle)
        return PrepareCovariates();
    m_covMatrix.clear();
    return 0;
}

// Builds the covariate matrix, one block of N floats per listed covariate; an unknown trait leaves
// a block of zeros. Returns 1 after showing the refusal when the covariates are too correlated or
// linearly dependent.
int CVarCompModel::PrepareCovariates() {
    const size_t N = static_cast<size_t>(std::max(Doc().m_nIndividuals, 0));
    TakeCovariateList();
    const size_t k = static_cast<size_t>(std::max(m_settings.Vc().covariates, 0));
    m_covMatrix.assign(k * N, 0.0f);
    std::vector<std::string> names;
    for (size_t c = 0; c < k; ++c) {
        const TraitChar* t = Doc().GetTrait(static_cast<int32_t>(C().ItemData(kCovariateList, static_cast<int>(c))));
        names.push_back(t != nullptr ? t->m_strName : std::string());
        if (t == nullptr || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) continue;
        float* block = m_covMatrix.data() + c * N;
        if (t->m_nType == TraitChar::kInteger && Doc().pmas[t->m_nSlot]) {
            const int32_t* col = Doc().pmas[t->m_nSlot].get();
            // Integer codes at or above the missing code become the float missing value; other
            // codes are converted as they are.
            for (size_t i = 0; i < N; ++i) block[i] = col[i] >= kMissingInt ? kMissing : static_cast<float>(col[i]);
        } else if (t->m_nType == TraitChar::kReal && Doc().pxmas[t->m_nSlot]) {
            std::copy(Doc().pxmas[t->m_nSlot].get(), Doc().pxmas[t->m_nSlot].get() + N, block);
        }
    }
    if (k < 2) return 0;
    // Listwise masking: an individual missing any covariate is made missing in all of them, so
    // every correlation uses the same individuals.
    for (size_t i = 0; i < N; ++i) {
        bool missing = false;
        for (size_t c = 0; c < k; ++c) missing = missing || !Measured(m_covMatrix[c * N + i]);
        if (missing)
            for (size_t c = 0; c < k; ++c) m_covMatrix[c * N + i] = kMissing;
    }
    if (auto refusal = CheckCovariateCorrelations(m_covMatrix, N, names)) {
        MessageBox(*refusal, kCaption, MB_OK);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// The run

bool CVarCompModel::CanRun() const { return Doc().Work_Array != nullptr && m_trait.m_pWork != nullptr; }

std::optional<std::string> CVarCompModel::RunRefusal() {
    // The statistics are recomputed so that the refusal judges the data as loaded now.
    ComputeTraitStatistics();
    return orv::RunRefusal(m_trait.m_strTrait, m_stats);
}

// Fills the run's inputs from the work arrays, covariates, twin codes and relative pairs; returns
// false, with nothing staged, when CheckRunData refuses.
bool CVarCompModel::BuildRunInputs(RunInputs& in) {
    // The checks run only once no other maximisation runs (the session tested that), so a
    // refused run changes nothing that a running model reads.
    if (CheckRunData() != 0) return false;
    CWorkArrays& w = *m_trait.m_pWork;
    // The work arrays are expected to hold two entries per individual; shorter ones are loaded
    // from the document first.
    if (w.iProbStat.size() < 2 * static_cast<size_t>(std::max(w.m_nIndividuals, 0))) w.LoadProbStat(Doc());
    Staging().activePanel = m_pPanel;
    // The principal model is passed as having no single covariate, like "none".
    TakeWorkArrays(w, m_trait.m_strCovariate == "none" || m_settings.Code() == kCodePrincipal, in);
    // The multiple covariates reach the library as the run's per-individual float array.
    in.output = m_covMatrix;
    in.twinCodes = m_twinCodes;
    in.relativePairCounts = Doc().relativePairs.Counts();
    in.relativePairLists = Doc().relativePairs.Lists();
    KeepMaskWithSample(w);
    StoreSelection();
    // The adjusted values go to this run's own buffer only; an earlier refused Add Trait
    // left nothing behind.
    if (m_nAdjustedTrait != 0) {
        // One missing value per individual, filled by the run and copied into the new column only
        // when the run succeeds.
        m_adjusted.assign(static_cast<size_t>(std::max(Doc().m_nIndividuals, 0)), kMissing);
        in.adjustedTraitOutput = m_adjusted.data();
    } else {
        m_adjusted.clear();
    }
    // A run asked for with standard errors (Error Function of a results table) keeps its run
    // type; any other starts the plain maximisation of the model.
    if (m_pPanel != nullptr && m_pPanel->m_nRunType != kRunVarCompErr)
        m_pPanel->m_nRunType = m_settings.Code() == kCodeQuasiVC ? kRunQuasiVC : kRunVarComp;
    m_tStart = static_cast<int32_t>(std::time(nullptr));
    // Far in the past, so the first progress call repaints the panel.
    m_nLastRepaint = -1000;
    C().SetControlText(kTime, FormatCount4(0));
    return true;
}

// Shows the log-likelihood and iteration, unless the iteration is −1, and the elapsed seconds on
// every call.
void CVarCompModel::OnRunProgress(double lnL, int32_t iteration) {
    if (iteration != -1) {
        C().SetControlText(kLnL, FormatNumber(lnL));
        // The passes of the standard errors report negative codes, which count no iteration.
        if (iteration >= 0) C().SetControlText(kIteration, FormatCount4(iteration));
    }
    const int32_t e = static_cast<int32_t>(std::time(nullptr)) - m_tStart;
    C().SetControlText(kTime, FormatCount4(e));
    // The panel is repainted about every two seconds, and at the library's last call.
    if (e - m_nLastRepaint >= 2 || e < m_nLastRepaint || iteration == -100) {
        m_nLastRepaint = e;
        RepaintPanel();
    }
}

// Only a plain or quasi maximisation writes the adjusted trait; runs for standard errors do not.
bool CVarCompModel::FillsOutputColumn(int32_t runType) const {
    return m_nAdjustedTrait != 0 && (runType == kRunVarComp || runType == kRunQuasiVC);
}

void CVarCompModel::OnOutputColumnWritten(const COptim*, int32_t) {
    // The buffer is copied only if the pending trait is still a real column in range; either way
    // nothing stays pending afterwards.
    TraitChar* t = Doc().GetTrait(m_nAdjustedTrait);
    if (t != nullptr && t->m_nType == TraitChar::kReal && t->m_nSlot >= 0 && t->m_nSlot < kMaxTraitColumns &&
        Doc().pxmas[t->m_nSlot]) {
        const size_t n = std::min(m_adjusted.size(), static_cast<size_t>(std::max(Doc().m_nIndividuals, 0)));
        std::copy(m_adjusted.begin(), m_adjusted.begin() + static_cast<long>(n), Doc().pxmas[t->m_nSlot].get());
        Doc().SetModifiedFlag(true);
    }
    m_nAdjustedTrait = 0;
    m_adjusted.clear();
}

// Runs when the worker finishes: wParam non-zero means it ran nothing, and status 0 is success, 1
// cancelled and 2 error. Re-enables Run and Cancel, sets Save, and keeps the fitted model when
// this model owns the panel.
void CVarCompModel::OnOptimDone(int wParam, int32_t status) {
    if (m_pPanel == nullptr) return;
    COptim* optim = m_pPanel->m_pOptim.get();
    // The optimiser's own run type tells which kind of run ended; the panel's is used only when
    // there is none.
    const int32_t runType = optim != nullptr ? optim->m_nRunType : m_pPanel->m_nRunType;
    // The panel may have been run for another owner kind, in which case neither the output column
    // nor the fitted model is taken.
    const bool ours = m_pPanel->m_nOwnerKind == m_nOwnerKind;
    RepaintPanel();
    C().Enable(kSave, SaveAfterRun(wParam, status));
    C().Enable(kRun, true);
    if (m_settings.Code() == kCodePrincipal && status > 0) {
        C().Enable(kSave, false);
        if (status == 1) MessageBox(kMsgCancelled, kCaption, MB_OK);
    }
    if (status == 0 && wParam == 0) {
        MessageBox(kMsgFinished, kCaption, MB_OK);
        if (ours && FillsOutputColumn(runType)) {
            OnOutputColumnWritten(optim, runType);
            UpdateDocumentViews();
        }
    }
    if (status == 2) MessageBox(kMsgFinishedWithError, kCaption, MB_OK);
    // A column that this run did not fill stays missing, and no later run writes into it.
    m_nAdjustedTrait = 0;
    m_adjusted.clear();
    if (wParam != 0) {
        // The worker ran nothing: Save describes the model as without a run.
        m_pPanel->DeleteOptim();
    } else if (ours) {
        // The optimiser stays for Save, stopped or not: so does the model it fitted.
        KeepFittedModel();
        KeepRowsHeldByStep();
    }
    // The channel status is reset through an atomic store, since the worker side reads it too.
    if (m_pPanel->m_channel) std::atomic_ref<int32_t>(m_pPanel->m_channel->status).store(0);
    // The next run is a plain one again, whichever kind just ended.
    m_pPanel->m_nRunType = m_settings.Code() == kCodeQuasiVC ? kRunQuasiVC : kRunVarComp;
    C().Enable(kCancel, true);
}

// Applies only to the plain and quasi models, and changes both the fitted rows and the optimiser's
// arrays so that the description and the table agree.
void CVarCompModel::KeepRowsHeldByStep() {
    FittedModel* f = Fitted();
    const int32_t code = m_settings.Code();
    if (f == nullptr || (code != kCodeVarComp && code != kCodeQuasiVC)) return;
    COptim& o = *m_pPanel->m_pOptim;
    // A free row whose step was too small to move it (a step of 0, or one the checks gave a
    // component the sample cannot identify) was held at its value: the variant says so, as
    // a fixed row, so that its table marks it and a re-run from there holds it again.
    for (int s = 0; s < kSlots60 && 50 + s < kParamRows; ++s) {
        // Slot s is parameter row 50 + s; only rows in the model and free (estimate non-zero) are
        // tested.
        ParamRow& row = f->rows[static_cast<size_t>(50 + s)];
        if (row.position < 0 || row.estimate == 0 || !m_pPanel->HeldByStepAtRunStart(50 + s, o.m_tolerance)) continue;
        row.estimate = 0;
        row.link = -2;
        row.constraintCode = -2;
        const size_t slot = static_cast<size_t>(s);
        o.m_estimate[slot] = 0;
        o.m_estimateCopy[slot] = 0;
        o.m_links[slot] = -2;
        o.m_marks[slot] = '*';
    }
}

void CVarCompModel::StoreSelection() { m_trait.StoreIn(Staging()); }

void CVarCompModel::KeepFittedSelection(FittedModel& f) const { KeepTraitSelection(m_trait, m_trait.m_pWork.get(), f); }

// ---------------------------------------------------------------------------------------
// Description and reload

std::unique_ptr<ModelDescription> CVarCompModel::BuildModelDescription(const std::string& name,
                                                                       CComputeModel* serial) {
    // Returns null without a panel. Otherwise the description is built from the panel's optimiser;
    // one is made from the rows when no run has left one.
    if (m_pPanel == nullptr) return nullptr;
    // The serial model records the 60-slot parameters in the panel's rows, after a run as
    // before one.
    // After a run the variant is the model that run fitted (its rows, selection and mask),
    // whatever the window shows now: Run and Save stay enabled, the options stay live.
    const DescribedModel m = ModelToDescribe(m_settings, m_pPanel->m_rows.data(), m_trait.m_pWork.get());
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        // The serial model records the slot numbers c of the rows in the model, e.g. slot 3 for
        // row 53.
        for (int c = 0; c < kSlots60 && 50 + c < kParamRows; ++c)
            if (m.rows[static_cast<size_t>(50 + c)].position >= 0) serialSlots.push_back(c);
        SetSerialSlots(*serial, serialSlots);
    }
    bool fromRun = true;
    if (!m_pPanel->m_pOptim) {
        fromRun = false;
        // A no-run optimiser: log-likelihood 0, all slots fixed with link −1, then each row in the
        // model copies its bounds, value, step, estimate and link.
        auto o = std::make_shared<COptim>();
        o->m_lnL = 0.0;
        o->m_settings = m_settings;
        for (int s = 0; s < kSlots60; ++s) {
            o->m_estimate[static_cast<size_t>(s)] = 0;
            o->m_links[static_cast<size_t>(s)] = -1;
        }
        for (int c = 0; c < kSlots60 && 50 + c < kParamRows; ++c) {
            const ParamRow& r = m_pPanel->m_rows[static_cast<size_t>(50 + c)];
            if (r.position < 0) continue;
            const size_t s = static_cast<size_t>(c);
            o->m_upper60[s] = r.upper;
            o->m_lower60[s] = r.lower;
            o->m_values60[s] = r.value;
            o->m_steps60[s] = r.step;
            o->m_estimate[s] = r.estimate;
            // Links point at row numbers and slots at row − 50, so a link to row 55 becomes slot
            // 5; −1 and −2 are kept.
            o->m_links[s] = r.link > 0 ? r.link - 50 : r.link;
        }
        for (size_t s = 0; s < kSlots60; ++s) {
            // Fixed slots (estimate 0) are marked '*', as the run marks rows held by step.
            o->m_marks[s] = o->m_estimate[s] == 0 ? '*' : ' ';
            o->m_estimateCopy[s] = o->m_estimate[s];
        }
        // Stored on the panel so that later descriptions and Save use the same optimiser.
        m_pPanel->m_pOptim = o;
    }
    COptim& o = *m_pPanel->m_pOptim;
    auto d = DescribeSegrModel(name, o, fromRun, &o.m_settings, m.covariates, m.rows, m.mask, m.pedigrees);
    // The components are the 60-slot set; their errors come with the error runs only.
    d->nParams60 = kSlots60;
    // Errors are only attached after an error or principal run that produced all 60 of them.
    const bool withErrors = fromRun && (o.m_nRunType == kRunVarCompErr || o.m_nRunType == kRunVCBivarError ||
                                        o.m_nRunType == kRunPrincipal) &&
                            o.m_stdErrors60.size() >= 60;
    d->nStdErrors = withErrors ? kSlots60 : 0;
    d->stdErrors = withErrors ? o.m_stdErrors60.data() : nullptr;
    d->correlations = withErrors ? o.m_correlations60.data() : nullptr;
    return d;
}

// Rebuilds a stored model by selecting its choices and replaying the handlers in the order a user
// would, since each handler resets what follows it. It returns quietly when the stored trait is
// unknown, not offered or not in the list.
void CVarCompModel::LoadModel(const ModelSettings* stored, const ParamDef* rows) {
    if (stored == nullptr || rows == nullptr) return;
    // A marker set's model has its one covariate, which the set's run computes per marker:
    // it is not a trait of the sample to add again.
    const bool markerSet = IsMarkerSetDocument(&Doc());
    const int32_t key = stored->Vc().traitKey;
    const TraitChar* trait = Doc().GetTrait(key);
    if (trait == nullptr || !m_trait.Offers(*trait)) return;
    if (!C().SelectExact(kTrait, trait->m_strName)) return;
    OnTraitChanged();
    C().SetCurSel(kCovariateMode, stored->Vc().severalCovariates == 1 ? 1 : 0);
    OnCovariateModeChanged();
    // Selects the item carrying the given trait key; false when the key is not offered, in which
    // case that choice is skipped.
    auto selectKey = [&](int id, int32_t k) {
        for (int i = 0; i < C().ItemCount(id); ++i)
            if (C().ItemData(id, i) == k) {
                C().SetCurSel(id, i);
                return true;
            }
        return false;
    };
    if (stored->Vc().severalCovariates != 1) {
        if (stored->Vc().covariateKey > 0 && selectKey(kCovariate, stored->Vc().covariateKey)) {
            OnCovariateChanged();
            // The sex effect is replayed after the covariate and before the dependences, because
            // OnSexEffectChanged resets both dependences to None. The values are clamped to the
            // combos' ranges, 0–1 and 0–4.
            C().SetCurSel(kSexEffect, std::clamp(stored->Vc().sexEffect, 0, 1));
            OnSexEffectChanged();
            C().SetCurSel(kMaleDependence, std::clamp(stored->Vc().maleDependence, 0, 4));
            OnMaleDependenceChanged();
            C().SetCurSel(kFemaleDependence, std::clamp(stored->Vc().femaleDependence, 0, 4));
            OnFemaleDependenceChanged();
        } else {
            C().SetCurSel(kSexEffect, std::clamp(stored->Vc().sexEffect, 0, 1));
            OnSexEffectChanged();
        }
    } else if (!markerSet) {
        const int32_t keys[5] = {stored->Vc().covariateKey, stored->Vc().covariateKey2, stored->Vc().covariateKey3, stored->Vc().covariateKey4, stored->Vc().covariateKey5};
        // At most five stored keys, each added through OnAddCovariate so that the list, the
        // settings and the loaded arrays agree; keys no longer offered are skipped.
        for (int i = 0; i < std::min(stored->Vc().covariates, 5); ++i)
            if (selectKey(kCovariate, keys[i])) OnAddCovariate();
        C().SetCurSel(kSexEffect, std::clamp(stored->Vc().sexEffect, 0, 1));
        OnSexEffectChanged();
    } else {
        // The sex effect as stored; "N_Min_All" the one covariate again.
        m_settings.Vc().sexEffect = stored->Vc().sexEffect;
        C().SetCurSel(kSexEffect, std::clamp(stored->Vc().sexEffect, 0, 1));
        if (stored->Vc().twins == 0) {
            C().SetCurSel(kTwins, 0);
            m_settings.Vc().twins = 0;
        }
        C().ResetContent(kCovariateList);
        C().AddItem(kCovariateList, kMarkerSetCovariate, kMarkerSetCovariateKey);
        m_trait.m_strCovariate = kMarkerSetCovariate;
        m_settings.Vc().covariateKey = kMarkerSetCovariateKey;
        m_settings.Vc().covariates = 1;
        RefreshPanel(kPanelLoad | kPanelShow);
    }
    if (stored->Vc().twins > 0 && selectKey(kTwins, stored->Vc().twins)) OnTwinsChanged();
    // A stored sampleUnit of 1 selects Nucl.Fam., and measuredOnly 0 selects Incl.Singles; if both
    // are stored, Incl.Singles is applied last.
    if (stored->Vc().sampleUnit == 1) {
        C().SetCurSel(kSample, 1);
        OnSampleChanged();
    }
    if (stored->Vc().measuredOnly == 0) {
        C().SetCurSel(kSample, 2);
        OnSampleChanged();
    }
    if (stored->Vc().totalVariance == 1) {
        C().SetCurSel(kTotalVariance, 1);
        OnTotalVarianceChanged();
    }
    if (markerSet) {
        C().Show(kAddCovariate, false);
        C().Show(kDeleteCovariate, false);
    }
    if (m_pPanel == nullptr) return;
    // Bivariate codes restore rows 50 to 86, the others rows 50 to 106.
    const int last = (m_settings.Code() == kCodeVCBivariate || m_settings.Code() == kCodeQuasiVCBivariate) ? 86 : 106;
    for (int r = 50; r <= last; ++r) {
        ParamRow& p = m_pPanel->m_rows[static_cast<size_t>(r)];
        const ParamDef& s = rows[r];
        p.value = s.value;
        p.upper = s.upper;
        p.lower = s.lower;
        p.position = s.position;
        p.estimate = s.estimate;
        p.link = s.link;
        p.constraintCode = 0;
        // A held row in the model is shown constrained wherever it stands, the first
        // shown row included.
        if (s.position >= 0 && s.estimate == 0) {
            p.held = 1;
            p.referenced = 1;
            p.free = 0;
            if (s.link == -1 || s.link == -2) {
                p.constraint = FixLabel();
            } else if (s.link > 0 && s.link < kParamRows) {
                p.constraint = EqualsLabel(m_pPanel->m_rows[static_cast<size_t>(s.link)].symbol);
                m_pPanel->m_rows[static_cast<size_t>(s.link)].referenced = 1;
            }
            p.symbol.pressed = 1;
            p.constraint.pressed = 0;
            p.constraintCode = s.link;
            p.step = kHeldStep;
        }
    }
    RepaintPanel();
}

// ---------------------------------------------------------------------------------------
// Add Trait/Adjusted

bool CVarCompModel::OnAddAdjustedTrait() {
    // Adjustment needs a dependence: a single covariate with a male or female dependence other
    // than None, or a non-empty covariate list.
    const bool dependence = (m_settings.Vc().severalCovariates == 0 && (m_settings.Vc().maleDependence != 0 || m_settings.Vc().femaleDependence != 0)) ||
                            (m_settings.Vc().severalCovariates == 1 && m_settings.Vc().covariates > 0);
    if (!dependence) {
        MessageBox(kMsgNoDependence, "", MB_OK);
        return false;
    }
    if (m_pPanel == nullptr) return false;
    // A run in progress keeps its inputs: nothing is made, and the refusal is the usual one.
    if (m_pPanel->IsRunning() || g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        return false;
    }
    char key[32];
    // The new column is named after the document's next trait key, e.g. key 12 gives
    // "Adjustment12".
    std::snprintf(key, sizeof key, "%i", Doc().m_nNextTraitKey);
    const std::string name = "Adjustment" + std::string(key);
    // The parameter text empties the steps of the rows it lists, so that this run only
    // evaluates the model at the rows' values. The rows show those empty steps afterwards,
    // but the next Run maximises again from the steps they had.
    std::array<double, kParamRows> steps{};
    // Steps are saved before FormatParameters empties them, so they can be restored whether or not
    // the run starts.
    for (int r = 0; r < kParamRows; ++r) steps[static_cast<size_t>(r)] = m_pPanel->m_rows[r].step;
    auto restoreSteps = [&] {
        for (int r = 0; r < kParamRows; ++r) m_pPanel->m_rows[r].step = steps[static_cast<size_t>(r)];
    };
    const std::string parameters = m_pPanel->FormatParameters();
    const std::string description = "Trait Adjusted using Variance Component Model\r\nTrait " + m_trait.m_strTrait +
                                    "\r\nCovariate " + m_trait.m_strCovariate;
    const std::string origin = description + "\r\n" + parameters + "\r\n";
    // The description and the parameter text are stored with the column as its origin.
    const int32_t slot = Doc().AddRealTrait(name, 7, description, origin);
    if (slot < 0) {  // every real column in use: nothing runs
        restoreSteps();
        return false;
    }
    int32_t traitKey = 0;
    // The new trait's key is found by its real column slot, so that OnOutputColumnWritten can find
    // the column again after the run.
    for (const auto& t : Doc().traitList)
        if (t->m_nType == TraitChar::kReal && t->m_nSlot == slot) traitKey = t->m_nNumber;
    m_nAdjustedTrait = traitKey;
    UpdateDocumentViews();
    OnRun();
    // A run that did not start leaves the column missing, and no later run fills it.
    if (!m_pPanel->IsRunning()) {
        m_nAdjustedTrait = 0;
        m_adjusted.clear();
        restoreSteps();
    } else {
        // A run that did start keeps its emptied steps; the panel restores the saved ones for the
        // next Run.
        m_pPanel->RestartNextRunFrom(steps);
    }
    // True once the column is made, whether or not the run started.
    return true;
}

// ---------------------------------------------------------------------------------------
// The quasi-variance-component model

CQuasiVCModel::CQuasiVCModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CVarCompModel(doc, staging, controls) {}

// Initialises as the base does, then turns the total-variance combo into the
// quantitative/affection choice (data 0 and 1), disables the sample choice and pushes the quasi
// code and run type to the panel.
bool CQuasiVCModel::InitModel() {
    // The base initialises as for code 9; the quasi code follows.
    m_settings.SetCode(-1);
    const bool usable = CVarCompModel::InitModel();
    C().SetControlText(kTotalVarianceLabel, "Consider trait as");
    C().ResetContent(kTotalVariance);
    C().AddItem(kTotalVariance, "Quantitative", 0);
    C().AddItem(kTotalVariance, "Affect.Stat.", 1);
    C().SetCurSel(kTotalVariance, 0);
    C().Enable(kSample, false);
    m_settings.SetCode(kCodeQuasiVC);
    m_rows[94].value = kMissingDouble;
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->m_nRunType = kRunQuasiVC;
    }
    return usable;
}

// Keeps the base names, then relabels row 59 as the affection level and adds the lability limit
// (row 94) and the six shared proportions (rows 95–100) for the components AD to TW.
void CQuasiVCModel::SetParameterNames() {
    CVarCompModel::SetParameterNames();
    ParamRow& r59 = m_rows[59];
    r59.symbol.kind = 0;
    r59.symbol.text = "L";
    r59.symbol.subscript = "AF";
    r59.symbol.superscript.clear();
    r59.longName = "affection level";
    ParamRow& r94 = m_rows[94];
    r94.symbol = ParamLabel{0, "L", "Lab", "", 0};
    r94.longName = "lability limit";
    r94.defValue = 0.0;
    r94.defLower = -99.0;
    r94.defUpper = 99.0;
    static const char* const kSubs[6] = {"AD", "SP", "HS", "SB", "RS", "TW"};
    static const char* const kNames[6] = {"aditive shared var.propor.",           "spouses specific shared var.propor.",
                                          "household shared var.propor.",         "sibling specific shared var.propor.",
                                          "residual shared var.propor.",          "twins specific shared var.propor."};
    for (int i = 0; i < 6; ++i) {
        ParamRow& r = m_rows[static_cast<size_t>(95 + i)];
        r.symbol = ParamLabel{1, "n", kSubs[i], "", 0};
        r.longName = kNames[i];
        r.defValue = 0.0;
        r.defStep = 0.999;
        r.defLower = 0.0;
        r.defUpper = 1.0;
    }
}

// Row 59 starts at the trait mean with step 0, so a run does not move it; the lability limit
// starts at 0 within ±99, and each shared proportion at 0 within [0, 1].
void CQuasiVCModel::SetDefaultParameters() {
    CVarCompModel::SetDefaultParameters();
    ParamRow& r59 = m_rows[59];
    r59.defUpper = r59.upper = 99.0;
    r59.defLower = r59.lower = -99.0;
    r59.defValue = r59.value = m_fMean;
    r59.defStep = r59.step = 0.0;
    ParamRow& r94 = m_rows[94];
    r94.defValue = 0.0;
    r94.defStep = 0.1;
    r94.upper = 99.0;
    r94.lower = -99.0;
    r94.value = 0.0;
    r94.step = 0.1;
    for (int r = 95; r <= 100; ++r) {
        ParamRow& p = m_rows[static_cast<size_t>(r)];
        p.defValue = p.value = 0.0;
        p.defStep = p.step = 0.999;
        p.defLower = p.lower = 0.0;
        p.defUpper = p.upper = 1.0;
    }
}

void CQuasiVCModel::OnTotalVarianceChanged() {
    if (m_pPanel != nullptr && m_pPanel->IsRunning()) return;
    // The quasi choice applies only to the quasi codes; for any other code the base handler runs.
    if (m_settings.Code() != kCodeQuasiVC && m_settings.Code() != kCodeQuasiVCBivariate) {
        CVarCompModel::OnTotalVarianceChanged();
        return;
    }
    m_settings.Vc().totalVariance = std::max(C().GetCurSel(kTotalVariance), 0);
    // The defaults are recomputed with the new choice, which gives the unit scale for affection
    // status, before the values below are set.
    SetDefaultParameters();
    // Affection status: means and intercepts start at 0, components 53 to 58 lie within [0, 1]
    // with step 0.5 and start at 0 except the residual at 1, and the lability limit starts at 0.
    if (m_settings.Vc().totalVariance == 1) {
        for (int r : {50, 51, 52, 60, 61, 62}) m_rows[static_cast<size_t>(r)].value = 0.0;
        for (int r = 53; r <= 58; ++r) {
            ParamRow& p = m_rows[static_cast<size_t>(r)];
            p.upper = 1.0;
            p.lower = 0.0;
            p.value = 0.0;
            p.step = 0.5;
        }
        m_rows[57].value = 1.0;
        m_rows[94].value = 0.0;
    } else {
        // Quantitative: the values, upper bounds and steps return to their defaults, and the
        // lability limit goes back to missing.
        for (int r : {50, 51, 52, 60, 61, 62}) m_rows[static_cast<size_t>(r)].value = m_rows[static_cast<size_t>(r)].defValue;
        for (int r = 53; r <= 58; ++r) {
            ParamRow& p = m_rows[static_cast<size_t>(r)];
            p.upper = p.defUpper;
            p.value = p.defValue;
            p.step = p.defStep;
        }
        m_rows[94].value = kMissingDouble;
    }
    RefreshPanel(kPanelLoad | kPanelShow);
}

}  // namespace orv
