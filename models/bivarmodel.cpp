#include "models/bivarmodel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/segrrun.h"
#include "models/traitselection.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "serial/models.h"

namespace orv {

using namespace bivar_ids;

std::optional<std::string> BivariateAscertainmentRefusal(int32_t ascertainment, int32_t genotypes) {
    // One locus takes every correction; two loci take the passes of None, AMF, AMF_PP
    // and AMF_PP1, and have no Pi-model or integration step.
    const bool twoLoci = genotypes == 2;
    const bool runs = twoLoci ? (ascertainment == 0 || ascertainment == 1 || ascertainment == 3 || ascertainment == 4)
                              : (ascertainment >= 0 && ascertainment <= 6);
    if (runs) return std::nullopt;
    const std::string name = ascertainment >= 0 && ascertainment < static_cast<int32_t>(kAscertainmentNames.size())
                                 ? kAscertainmentNames[static_cast<size_t>(ascertainment)]
                                 : std::to_string(ascertainment);
    return "The ascertainment correction " + name + " is not available for this bivariate model !";
}

std::optional<std::string> CheckTraitPair(std::span<const float> x, std::span<const float> y, const std::string& name1,
                                          const std::string& name2, const TraitPairTexts& texts) {
    double sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
    int64_t n = 0;
    const size_t count = std::min(x.size(), y.size());
    for (size_t i = 0; i < count; ++i) {
        if (!(x[i] < kMissingFloat) || !(y[i] < kMissingFloat)) continue;
        const double a = x[i], b = y[i];
        sx += a;
        sxx += a * a;
        sy += b;
        syy += b * b;
        sxy += a * b;
        ++n;
    }
    if (n < 2) return std::string(texts.fewer);
    const double dn = static_cast<double>(n);
    const double v1 = (sxx - sx * sx / dn) / (dn - 1);
    if (v1 < 1e-10) return "The variance is zero for <" + name1 + "> !";
    const double v2 = (syy - sy * sy / dn) / (dn - 1);
    if (v2 < 1e-10) return "The variance is zero for <" + name2 + "> !";
    const double r = ((sxy - sx * sy / dn) / (dn - 1)) / std::sqrt(v1 * v2);
    if (r > texts.maxR) return texts.dependent + FormatNumber(r) + " !";
    return std::nullopt;
}

std::string FormatTripleCount(int32_t first, int32_t second, int32_t both) {
    char b[64];
    std::snprintf(b, sizeof b, "%i, %i, %i", first, second, both);
    return b;
}

// ---------------------------------------------------------------------------------------
// The run pane

CBivarRunModel::CBivarRunModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : m_doc(doc), m_staging(staging), m_controls(controls) {
    m_runSettings.name = " ";
    m_runSettings.Clear(kCodeBivariate);
}

CBivarRunModel::~CBivarRunModel() {
    if (m_channel) {
        if (m_bRunning != 0) {
            // The pane goes while its run is on: the run is asked to stop and the flags go,
            // since no end handler will clear them.
            std::atomic_ref<int32_t>(m_channel->status).store(1);
            g_bMaximizing.store(0);
            m_doc.m_bMaximizing.store(0);
        }
        m_channel->Detach();
    }
    ReleaseOptimiser();
}

void CBivarRunModel::InitControls() {
    // The serial analysis's controls belong to the simulated samples' models.
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&m_doc);
    for (int id : {kModelName, kModelNameLabel, kStartModel1, kStartModelLabel, kStartModel2})
        C().Show(id, serial != nullptr);
    C().Enable(kCancel, true);
    if (serial == nullptr) return;
    for (int id : {kRun, kCancel, kSave, kLnLLabel, kLnL, kIterationLabel, kIteration}) C().Show(id, false);
    m_strModelName = SerialDefaultModelName(*serial, static_cast<int32_t>(serial->SerialModels().size()));
    C().SetControlText(kModelName, m_strModelName);
    // Either trait may start from the simulated sample or from a segregation-family model.
    for (int id : {kStartModel1, kStartModel2}) {
        C().ResetContent(id);
        C().AddItem(id, "Simul Analogues ", 0);
        for (const auto& m : serial->SerialModels())
            if (m->kind == kSerialSegregation || m->kind == kSerialMarkerSegregation || m->kind == kSerialBivariate)
                C().AddItem(id, m->GetName(), m->modelId);
        C().SetCurSel(id, 0);
    }
    m_nStartModel1 = 0;
    m_nStartModel2 = 0;
}

SerialAddResult CBivarRunModel::AddToSerial(SerialAddWindow window, int32_t kind) {
    if (!CanAddToSerialAnalysis(&m_doc) || IsRunning()) return SerialAddResult::NotAvailable;
    BivarPaneSet p = Panes();
    if (!p.Complete()) return SerialAddResult::NotAvailable;
    // The model is described from an optimiser with the panes' current parameters (one left
    // by an earlier refused Add would hold the rows as they were then).
    ReleaseOptimiser();
    if (!PrepareOptimiser()) return SerialAddResult::Refused;
    // Every replicate would run it with the correlation pinned at 0 and store that as a fit:
    // refused here as the window's Run refuses it.
    if (auto refusal = PiModelRefusal(p)) {
        MessageBox(*refusal, kCaption, MB_OK);
        ReleaseOptimiser();
        return SerialAddResult::Refused;
    }
    if (C().HasControl(kModelName)) m_strModelName = C().GetControlText(kModelName);
    SerialAddRequest request;
    request.window = window;
    request.kind = kind;
    request.name = m_strModelName;
    request.traitName = p.first->m_trait.m_strTrait;
    request.covariateName = p.first->m_trait.m_strCovariate.empty() ? "none" : p.first->m_trait.m_strCovariate;
    request.initSource = m_nStartModel1;
    CComputeModel* none = nullptr;  // the frame never edits a model of the analysis
    const SerialAddResult result = AddToSerialAnalysis(
        m_doc, request, none,
        [this](const std::string& name, CComputeModel* serial) { return BuildModelDescription(name, serial); });
    if (result == SerialAddResult::Added || result == SerialAddResult::Replaced) ReleaseOptimiser();
    return result;
}

int32_t CBivarRunModel::Status() const {
    return m_channel ? std::atomic_ref<int32_t>(m_channel->status).load() : 0;
}

void CBivarRunModel::ReleaseOptimiser() {
    if (!m_pOptim) return;
    COptim* p = m_pOptim.get();
    g_pCurrentOptim.compare_exchange_strong(p, nullptr);
    m_pOptim.reset();
}

bool CBivarRunModel::TakePanes(BivarPaneSet& p) {
    p = Panes();
    if (!p.Complete()) return false;
    m_pJoint = p.twoLocus->m_trait.m_pWork.get();
    m_nFirstKey = p.first->m_trait.m_nTraitKey;
    m_nSecondKey = p.second->m_trait.m_nTraitKey;
    return m_pJoint != nullptr && p.first->m_trait.m_pWork != nullptr && p.second->m_trait.m_pWork != nullptr;
}

void CBivarRunModel::RefreshTraits() {
    BivarPaneSet p;
    if (!TakePanes(p)) return;
    if (m_nFirstKey == m_nSecondKey) {
        IDialogControls& second = p.second->C();
        if (second.GetCurSel(segr_ids::kTrait) == 0 && second.ItemCount(segr_ids::kTrait) > 1) {
            // Both panes start on the first trait: the second moves to the next one, and its
            // change comes back here.
            second.SetCurSel(segr_ids::kTrait, 1);
            p.second->OnTraitChanged();
            return;
        }
        MessageBox(kMsgSameTrait, kCaption, MB_OK);
    }
    m_strFirst = p.first->m_trait.m_strTrait;
    m_strSecond = p.second->m_trait.m_strTrait;
    // A pedigree enters the joint run when it is usable for at least one of the traits.
    const CWorkArrays& a = *p.first->m_trait.m_pWork;
    const CWorkArrays& b = *p.second->m_trait.m_pWork;
    CWorkArrays& joint = *m_pJoint;
    const size_t P = std::min(Doc().sampleList.size(), static_cast<size_t>(std::max(joint.m_nPedigrees, 0)));
    joint.luk.resize(std::max(joint.luk.size(), P), 0);
    joint.m_maskCopy.resize(std::max(joint.m_maskCopy.size(), P), 0);
    CWorkArrays& firstWork = *p.first->m_trait.m_pWork;
    firstWork.luk.resize(std::max(firstWork.luk.size(), P), 0);
    for (size_t i = 0; i < P; ++i) {
        const bool outA = i < a.m_maskCopy.size() && a.m_maskCopy[i] == 1;
        const bool outB = i < b.m_maskCopy.size() && b.m_maskCopy[i] == 1;
        joint.luk[i] = joint.m_maskCopy[i] = (outA && outB) ? 1 : 0;
    }
    for (size_t i = 0; i < P; ++i) firstWork.luk[i] = joint.luk[i];
    ShowSampleCounts();
}

void CBivarRunModel::ShowSampleCounts() {
    if (m_pJoint == nullptr) return;
    const CWorkArrays& j = *m_pJoint;
    const std::span<const int32_t> mask = j.luk;
    C().SetControlText(kIncludedPedigrees, FormatCount4(j.CountIncludedPedigrees(mask)));
    C().SetControlText(kMaskedPedigrees, FormatCount4(j.CountMaskedPedigrees(mask)));
    C().SetControlText(kIncludedFirst, FormatCount4(j.CountMeasuredIncluded(Doc(), m_nFirstKey, mask)));
    C().SetControlText(kMaskedFirst, FormatCount4(j.CountMeasuredMasked(Doc(), m_nFirstKey, mask)));
    C().SetControlText(kIncludedSecond, FormatCount4(j.CountMeasuredIncluded(Doc(), m_nSecondKey, mask)));
    C().SetControlText(kMaskedSecond, FormatCount4(j.CountMeasuredMasked(Doc(), m_nSecondKey, mask)));
    int32_t bothIn = 0, bothOut = 0;
    for (int32_t k = 0; k < j.m_nPedigrees; ++k) {
        const int32_t n = Doc().CountMeasured(k, m_nFirstKey, m_nSecondKey);
        if (n <= 0) continue;
        if (static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] != 0)
            bothOut += n;
        else
            bothIn += n;
    }
    C().SetControlText(kIncludedBoth, FormatCount4(bothIn));
    C().SetControlText(kMaskedBoth, FormatCount4(bothOut));
}

void CBivarRunModel::StoreParameters() {
    BivarPaneSet p = Panes();
    if (!p.Complete()) return;
    auto& staged = Staging().params;
    // The first trait's rows, then the second trait's in rows 50-98.
    p.first->m_pPanel->StoreParameters();
    const auto& second = p.second->m_pPanel->m_rows;
    for (int r = 1; r <= 48; ++r) {
        const ParamRow& s = second[r];
        ParamDef& d = staged[static_cast<size_t>(50 + r)];
        d.position = s.position;
        d.link = s.link;
        d.estimate = s.estimate;
        d.value = s.value;
        d.step = s.step;
        d.upper = s.upper;
        d.lower = s.lower;
        d.slot = s.slot;
    }
    // The shared quantities of the two-locus pane, in the places of the first trait's
    // frequencies and transmission rows and of the second trait's rows 0, 2 and 37.
    const auto& ld = p.twoLocus->m_pPanel->m_rows;
    const bool twoLoci = p.twoLocus->m_settings.Segr().genotypes == 2;
    const std::pair<int, int> shared[] = {{0, 0},  {1, 1},  {2, twoLoci ? 17 : 2}, {37, 37}, {38, 38},
                                          {39, 39}, {50, 16}, {52, 15},             {87, 18}};
    for (const auto& [to, from] : shared) {
        const ParamRow& s = ld[from];
        ParamDef& d = staged[static_cast<size_t>(to)];
        d.position = s.position;
        d.link = s.link;
        d.estimate = s.estimate;
        d.value = s.value;
        d.step = s.step;
        d.upper = s.upper;
        d.lower = s.lower;
    }
}

ModelSettings CBivarRunModel::RunSettings() const {
    BivarPaneSet p = Panes();
    if (!p.Complete()) return m_runSettings;
    ModelSettings s = p.first->m_settings;
    const ConstSegrWords ld = std::as_const(p.twoLocus->m_settings).Segr();
    const ConstSegrWords second = std::as_const(p.second->m_settings).Segr();
    s.SetCode(kCodeBivariate);
    s.Segr().ascertainment = ld.ascertainment;
    s.Segr().genotypes = ld.genotypes;
    // The two-locus model has no transmission rows: its transmission is Mendelian whatever
    // the (disabled) combo was left at.
    s.Segr().transmission = ld.genotypes == 2 ? 0 : ld.transmission;
    s.Bivar().assortative2 = second.assortative;
    s.Bivar().sexEffect2 = second.sexEffect;
    s.Bivar().maleDependence2 = second.maleDependence;
    s.Bivar().femaleDependence2 = second.femaleDependence;
    s.Bivar().secondTrait = p.second->m_trait.m_nTraitKey;
    s.Bivar().secondCovariate = second.covariate;
    return s;
}

bool CBivarRunModel::PrepareOptimiser() {
    BivarPaneSet p = Panes();
    if (!p.Complete() || !p.first->m_trait.m_pWork || !p.second->m_trait.m_pWork) return false;
    StoreParameters();
    if (m_pOptim) return true;
    auto optim = std::make_shared<COptim>();
    if (!optim->InitFromView(&Staging())) {
        MessageBox(CParamTable::kMsgNoWorkArrays, kCaption, MB_OK);
        return false;
    }
    // What the run reads is its own: the first trait with the joint mask, and the second.
    const CWorkArrays& a = *p.first->m_trait.m_pWork;
    const CWorkArrays& b = *p.second->m_trait.m_pWork;
    RunInputs in;
    in.trait = a.dat;
    in.covariate = a.tdat;
    in.probands = a.iProbStat;
    in.mask = a.luk;
    in.covariateStats = a.m_covariateStats;
    in.trait2 = b.dat;
    in.covariate2 = b.tdat;
    in.covariateStats2 = b.m_covariateStats;
    optim->SetInputs(std::move(in));
    m_runSettings = RunSettings();
    optim->SetParameters(m_runSettings);
    optim->SetModel(m_runSettings, nullptr, nullptr, kRunBivariate, nullptr);
    m_pOptim = std::move(optim);
    return true;
}

std::optional<std::string> CBivarRunModel::CheckRun(const BivarPaneSet& p) {
    if (LibraryBusy()) return std::string(kMsgMaximizationRunning);
    if (m_nFirstKey == m_nSecondKey) return std::string(kMsgSameTrait);
    const CWorkArrays& a = *p.first->m_trait.m_pWork;
    const CWorkArrays& b = *p.second->m_trait.m_pWork;
    const size_t n = static_cast<size_t>(std::max(a.m_nIndividuals, 0));
    const std::span<const float> x(a.dat.data(), std::min(n, a.dat.size()));
    const std::span<const float> y(b.dat.data(), std::min(n, b.dat.size()));
    if (auto failed = CheckTraitPair(x, y, p.first->m_trait.m_strTrait, p.second->m_trait.m_strTrait,
                                     kBivariateChecks))
        return failed;
    const ConstSegrWords ld = std::as_const(p.twoLocus->m_settings).Segr();
    return BivariateAscertainmentRefusal(ld.ascertainment, ld.genotypes);
}

std::optional<std::string> CBivarRunModel::PiModelRefusal(const BivarPaneSet& p) const {
    if (!m_pOptim || p.twoLocus == nullptr) return std::nullopt;
    // The correlation of a member's two values is slot 30 of the run.
    const COptim& o = *m_pOptim;
    const ConstSegrWords ld = std::as_const(p.twoLocus->m_settings).Segr();
    const bool free = o.m_estimate[30] != 0 || std::fabs(o.m_values60[30]) > 1e-15;
    return PiModelCorrelationRefusal(ld.ascertainment, ld.genotypes, free, o.m_inputs.trait, o.m_inputs.probands,
                                     o.m_ins, o.m_luk);
}

void CBivarRunModel::OnRun() {
    if (LibraryBusy()) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        return;
    }
    BivarPaneSet p;
    if (!TakePanes(p)) return;
    if (auto refusal = CheckRun(p)) {
        MessageBox(*refusal, kCaption, MB_OK);
        return;
    }
    ReleaseOptimiser();
    if (!PrepareOptimiser()) return;
    if (auto refusal = PiModelRefusal(p)) {
        MessageBox(*refusal, kCaption, MB_OK);
        ReleaseOptimiser();
        return;
    }
    auto channel = std::make_shared<RunChannel>();
    channel->reportSlots = kSlots60;
    channel->status = 0;
    m_pOptim->SetModel(m_runSettings, &RunChannel::Progress, channel.get(), kRunBivariate, &channel->status);
    if (m_channel) m_channel->Detach();
    channel->Attach(this);
    m_channel = channel;

    C().Enable(kSave, false);
    C().Enable(kRun, false);
    C().Enable(kCancel, true);
    m_bRunning = 1;
    m_bStopAsked = false;
    g_bMaximizing.store(1);
    Doc().m_bMaximizing.store(1);
    g_pCurrentOptim.store(m_pOptim.get());
    g_evOptimCancel.Reset();
    std::thread(SegrOptimThreadProc, m_pOptim, channel).detach();
    g_evOptimStart.Set();
}

void CBivarRunModel::OnStopRun() {
    if (m_bRunning == 0 || !m_channel) return;
    // Only a run still going is asked to stop: a result the worker has just written (a
    // failure) is not overwritten by the request.
    int32_t going = 0;
    if (!std::atomic_ref<int32_t>(m_channel->status).compare_exchange_strong(going, 1)) return;
    m_bStopAsked = true;
    g_evOptimCancel.Set();
}

void CBivarRunModel::ApplyProgress(const std::vector<double>& values, const std::vector<double>& steps, double lnL,
                                   int32_t iteration) {
    BivarPaneSet p = Panes();
    if (p.Complete()) {
        auto put = [&](CParamTable& panel, int row, int slot) {
            if (slot < 0) return;
            const size_t s = static_cast<size_t>(slot);
            if (s < values.size()) panel.m_rows[row].value = values[s];
            if (s < steps.size()) panel.m_rows[row].step = steps[s];
        };
        CParamTable& first = *p.first->m_pPanel;
        CParamTable& second = *p.second->m_pPanel;
        CParamTable& ld = *p.twoLocus->m_pPanel;
        for (int r = 0; r < kSegregationRows; ++r) {
            if (first.m_rows[r].position != -1) put(first, r, first.m_rows[r].slot);
            if (second.m_rows[r].position != -1) put(second, r, second.m_rows[r].slot + 30);
        }
        for (int r = 0; r <= 2; ++r)
            if (ld.m_rows[r].position != -1) put(ld, r, ld.m_rows[r].slot);
        const std::pair<int, int> shared[] = {{16, 30}, {37, 27}, {38, 28}, {39, 29}, {15, 31}, {18, 57}, {17, 1}};
        for (const auto& [row, slot] : shared) put(ld, row, slot);
        for (CParamTable* panel : {&first, &second, &ld}) {
            panel->m_lnL = lnL;
            panel->m_nIteration = iteration;
            panel->Repaint();
        }
    }
    C().SetControlText(kLnL, FormatNumber(lnL));
    C().SetControlText(kIteration, FormatNumber(static_cast<double>(iteration)));
}

void CBivarRunModel::OnRunEnd(RunChannel* channel, int wParam) {
    if (channel != m_channel.get() || m_bRunning == 0) return;
    RepaintPanels();
    C().Enable(kSave, true);
    C().Enable(kRun, true);
    // The panels hold the run's last values: they are the model Save keeps.
    StoreParameters();
    if (m_pOptim) m_pOptim->SetParameters(m_runSettings);
    m_fitted.reset();
    const BivarPaneSet p = Panes();
    if (Status() == 0 && wParam == 0 && m_pOptim && p.Complete()) {
        FittedRun& f = m_fitted.emplace();
        f.model.optim = m_pOptim;
        f.model.settings = m_runSettings;
        CModelSession::KeepTraitSelection(p.first->m_trait, p.first->m_trait.m_pWork.get(), f.model);
        f.staged = Staging().params;
    }
    m_bRunning = 0;
    g_bMaximizing.store(0);
    Doc().m_bMaximizing.store(0);
    const int32_t status = Status();
    if (status == 0 && wParam == 0) {
        MessageBox(kMsgFinished, kCaption, MB_OK);
        return;
    }
    // A stop the user asked for ends quietly; any other end is a failure (the library
    // could not compute the model at its start values, or the worker ran nothing), said as
    // the other model windows say it. Its optimiser holds no fit, so Save afterwards
    // describes the panes' model, not the failed run.
    if (status == 1 && m_bStopAsked) return;
    ReleaseOptimiser();
    // A run that failed has no likelihood: the library's last report (its -1e18 for a model
    // it could not compute, iteration 0) is no result, so the read-outs are left empty, as
    // before any run.
    C().SetControlText(kLnL, "");
    C().SetControlText(kIteration, "");
    MessageBox(kMsgFailed, kCaption, MB_OK);
}

void CBivarRunModel::OnSave() {
    if (m_bRunning != 0) return;
    BivarPaneSet p;
    if (!TakePanes(p)) return;
    if (m_nFirstKey == m_nSecondKey) {
        MessageBox(kMsgSameTrait, kCaption, MB_OK);
        return;
    }
    // After a run the variant is that run, whatever the panes show now; before one it is
    // the panes' model with its start values.
    const bool fitted = Fitted() != nullptr;
    const bool saved = (fitted || PrepareOptimiser()) && RunSaveTable();
    // A cancelled Save in Table keeps the run for the next Save; an optimiser prepared
    // only to describe the panes goes either way.
    if (fitted && !saved) return;
    ReleaseOptimiser();
    m_fitted.reset();
}

const CBivarRunModel::FittedRun* CBivarRunModel::Fitted() const {
    if (!m_fitted || !m_pOptim) return nullptr;
    // The weak reference outlives its optimiser: a later one at the same address is not it.
    const std::shared_ptr<const COptim> run = m_fitted->model.optim.lock();
    return run != nullptr && run.get() == m_pOptim.get() ? &*m_fitted : nullptr;
}

void CBivarRunModel::OnPedigreeList() {
    BivarPaneSet p;
    if (!TakePanes(p)) return;
    m_strFirst = p.first->m_trait.m_strTrait;
    m_strSecond = p.second->m_trait.m_strTrait;
    RunPedigreeSelection();
    ShowSampleCounts();
    CWorkArrays& first = *p.first->m_trait.m_pWork;
    first.luk.resize(std::max(first.luk.size(), m_pJoint->luk.size()), 0);
    std::copy(m_pJoint->luk.begin(), m_pJoint->luk.end(), first.luk.begin());
}

std::unique_ptr<ModelDescription> CBivarRunModel::BuildModelDescription(const std::string& name,
                                                                        CComputeModel* serial) {
    BivarPaneSet p = Panes();
    if (!p.Complete() || !m_pOptim) return nullptr;
    CWorkArrays* work = p.first->m_trait.m_pWork.get();
    const FittedRun* fitted = serial == nullptr ? Fitted() : nullptr;
    ::CovariateStats* covariates = work != nullptr ? &work->m_covariateStats : nullptr;
    int32_t* mask = work != nullptr ? work->luk.data() : nullptr;
    int32_t pedigrees = static_cast<int32_t>(Doc().sampleList.size());
    ModelSettings* settings = &m_runSettings;
    ParamDef* staged = Staging().params.data();
    if (fitted != nullptr) {
        FittedRun& f = *m_fitted;
        covariates = &f.model.covariateStats;
        mask = f.model.mask.empty() ? nullptr : f.model.mask.data();
        pedigrees = std::min(pedigrees, static_cast<int32_t>(f.model.mask.size()));
        settings = &f.model.settings;
        staged = f.staged.data();
    }
    COptim& o = *m_pOptim;
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        for (int s = 0; s < kSlots60; ++s)
            if (o.m_estimate[static_cast<size_t>(s)] == 1) serialSlots.push_back(s);
        SetSerialSlots(*serial, serialSlots);
        // The second trait's start values: the serial run reads them from word 10.
        p.first->m_settings.Bivar().secondSource = m_nStartModel2;
        m_runSettings.Bivar().secondSource = m_nStartModel2;
    }
    auto d = DescribeSegrModel(name, o, true, settings, covariates, nullptr, mask, pedigrees);
    d->nStdErrors = 0;
    d->stdErrors = nullptr;
    d->nParams60 = kSlots60;
    d->staged = staged;
    d->fromRun = o.m_lnL <= -1e-10 ? 1 : 0;
    return d;
}

std::string CBivarSaveOwner::TraitName() const {
    if (const CBivarRunModel::FittedRun* f = m_run.Fitted()) return f->model.traitName;
    const BivarPaneSet p = m_run.m_panes ? m_run.m_panes() : BivarPaneSet{};
    return p.first != nullptr ? p.first->m_trait.m_strTrait : m_run.m_strFirst;
}

std::string CBivarSaveOwner::CovariateText() const {
    if (const CBivarRunModel::FittedRun* f = m_run.Fitted()) return f->model.covariateName;
    const BivarPaneSet p = m_run.m_panes ? m_run.m_panes() : BivarPaneSet{};
    return p.first != nullptr ? p.first->m_trait.m_strCovariate : std::string("none");
}

}  // namespace orv
