#include "models/linkagemodel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "models/linkagenames.h"
#include "models/segrmodel.h"
#include "models/segrrun.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "stats/kernel.h"

namespace orv {

using namespace link_ids;

namespace {

constexpr SessionControlIds kSessionIds{kRun, kCancel, kSave, kLnL, kIteration};
constexpr TraitSelectionIds kTraitIds{kTrait, kCovariate, kIncludedPedigrees, kMaskedPedigrees,
                                      kIncludedIndividuals, kMaskedIndividuals};

// Combo 1062 shows transmission words 0, -1 and 1 as items 0, 1 and 2.
int TransmissionItem(int32_t word) { return word == -1 ? 1 : (word == 1 ? 2 : 0); }

bool IsGeneInteraction(int32_t genotypes) { return genotypes == 3 || genotypes == 4; }

// Combo 1057 shows the trait's genotypic distribution: "Arbitrary" for word 3 = 1; the
// joint re-runs (JSL 2, JSLD and the gene-interaction models 3 and 4) draw the trait's
// genotypes from its allele frequency as word 0 does: "Hardy-Weinberg".
int TraitGenotypesItem(int32_t word) { return word == 1 ? 1 : 0; }

}  // namespace

CLinkageModel::CLinkageModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CModelSession(doc, staging, controls, kSessionIds, 1),
      m_trait(doc, controls, kTraitIds, &CTraitSelection::IsNumeric) {
    m_settings.name = " ";
    m_settings.Clear(kCodeLinkage);
}

CLinkageModel::~CLinkageModel() = default;

CWorkArrays* CLinkageModel::Work() const { return m_pLentWork != nullptr ? m_pLentWork : m_trait.m_pWork.get(); }

bool CLinkageModel::IsLinkableMarker(const TraitChar& t) {
    if (t.m_nType != TraitChar::kMarker || !t.Loci || t.Loci->m_codes.empty()) return false;
    const auto* locus = t.Loci->GetLocus(0);
    return locus != nullptr && static_cast<int>(locus->m_alleles.m_codes.size()) <= kMaxAlleles;
}

const TraitChar* CLinkageModel::SelectedMarker() const {
    const auto key = static_cast<int32_t>(C().SelectedData(kMarker, 0));
    const TraitChar* t = key > 0 ? Doc().GetTrait(key) : nullptr;
    return t != nullptr && IsLinkableMarker(*t) ? t : nullptr;
}

// ---------------------------------------------------------------------------------------
// Set-up

void CLinkageModel::SetParameterNames() { SetLinkageParameterNames(m_rows.data(), m_settings.Linkage().genotypes); }

void CLinkageModel::FillOptionCombos() {
    FillCombo(kSexRecombination, {"No", "Yes"});
    FillCombo(kDisequilibrium, {"No", "Yes"});
    FillCombo(kGeneralDistribution, {"Arbitrary", "Hardy-Weinberg"});
    FillCombo(kAscertainment, {"None", "AAS", "Single"});
    FillCombo(kGenotypes, {"Hardy-Weinberg", "Arbitrary"});
    FillCombo(kAssortative, {"No", "Yes"});
    FillCombo(kSexEffect, {"No", "Yes"});
    // In the order of the dependence codes, as the segregation dialog that staged them shows them.
    FillCombo(kMaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    FillCombo(kFemaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    FillCombo(kTransmission, {"Mendelian", "Equal", "Arbitrary"});
    // Serial mode (a serial analysis's linkage model) comes with the simulation documents;
    // "Load Set" opens the marker-set scan.
    for (int id : {kModelName, kModelNameLabel, kStartModel, kStartModelLabel}) C().Show(id, false);
    C().Enable(kSave, false);
    // Serial mode: on a Simulation document the dialog defines a model of the serial
    // analysis, which the serial run fits; it is not run or saved here.
    if (ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc())) {
        for (int id : {kSave, kRun, kCancel, kLnLLabel, kIterationLabel, kLnL, kIteration}) C().Show(id, false);
        // The marker-set scan runs the dialog, which a serial model never does here.
        C().Show(kLoadSet, false);
        C().Show(kModelName, true);
        C().Show(kModelNameLabel, true);
        m_strModelName = SerialDefaultModelName(*serial, static_cast<int32_t>(serial->SerialModels().size()));
        C().SetControlText(kModelName, m_strModelName);
    }
}

SerialAddResult CLinkageModel::AddToSerial(SerialAddWindow window, int32_t kind) {
    if (!CanAddToSerialAnalysis(&Doc())) return SerialAddResult::NotAvailable;
    const SerialAddRequest request = SerialRequest(window, kind, m_trait, m_nInitialModel);
    CComputeModel* none = nullptr;  // the linkage window never edits a model of the analysis
    const SerialAddResult result = AddToSerialAnalysis(
        Doc(), request, none,
        [this](const std::string& name, CComputeModel* serial) { return BuildModelDescription(name, serial); });
    if ((result == SerialAddResult::Added || result == SerialAddResult::Replaced) && m_pPanel != nullptr)
        m_pPanel->m_pOptim.reset();
    return result;
}

bool CLinkageModel::InitCommon() {
    FillOptionCombos();
    if (m_pPanel != nullptr) {
        m_pPanel->m_pStaging = &Staging();
        m_pPanel->m_pOwnerRows = &m_rows;
    }
    m_trait.MakeWorkArrays();
    const bool twoMarkers = m_settings.Code() == kCodeTwoMarkers;
    // In a study the segregation part comes from one of the study's segregation models.
    bool serialStart = false;
    if (!twoMarkers)
        if (ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc())) serialStart = ShowSerialStart(*serial);
    if (!twoMarkers) {
        // The segregation part comes from the staged model and is held.
        const int32_t stagedGenotypes = Staging().settings.Linkage().genotypes;
        if (!serialStart) TakeStagedSegregationRows(Staging().params.data(), m_rows.data(), stagedGenotypes);
        m_settings.Linkage().genotypes = stagedGenotypes;
    }
    SetParameterNames();

    C().ResetContent(kMarker);
    if (twoMarkers) C().ResetContent(kTrait);
    // A marker set's "Marker2" holds the next marker of its scan (the two working markers
    // swap names at every marker): a model on it would analyse marker m + 1 on row m, so
    // the one-marker model is offered "Marker1", the row's own marker, only.
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc());
    const bool markerSet = serial != nullptr && serial->MarkerSetModels() != nullptr;
    for (const auto& t : Doc().traitList)
        if (IsLinkableMarker(*t) && !(markerSet && !twoMarkers && t->m_strName == kMarkerSetMarker2)) {
            C().AddItem(kMarker, t->m_strName, t->m_nNumber);
            if (twoMarkers) C().AddItem(kTrait, t->m_strName, t->m_nNumber);
        }
    if (C().ItemCount(kMarker) == 0) {
        MessageBox(kMsgNoMarker, kCaption, MB_OK);
        return false;
    }
    C().SetCurSel(kMarker, 0);
    if (twoMarkers) C().SetCurSel(kTrait, 0);
    const TraitChar* marker = SelectedMarker();
    m_nMarkerKey = marker->m_nNumber;

    const LinkageWords w = m_settings.Linkage();
    w.markerKey = m_nMarkerKey;
    w.alleleCount = static_cast<int32_t>(marker->Loci->GetLocus(0)->m_alleles.m_codes.size());
    ResetOptions();
    std::array<double, kMaxAlleles> equal{};
    equal.fill(w.alleleCount > 0 ? 1.0 / w.alleleCount : 0.0);
    ResetLinkageRows(m_rows.data(), equal.data());
    return true;
}

bool CLinkageModel::InitModel() {
    if (!InitCommon()) return false;
    if (Staging().variantLoaded != 0) {
        RestoreSelections(Staging().settings);
    } else {
        // Nothing staged: the traits are offered, none is analysed.
        m_trait.FillTraits();
        m_trait.FillCovariates(&CTraitSelection::IsNumeric);
        C().SetCurSel(kCovariate, 0);
    }
    MaskUntypedPedigrees();
    ShowParamTable();
    Staging().variantLoaded = 0;
    if (IsGeneInteraction(m_settings.Linkage().genotypes)) {
        C().SetControlText(kGeneralDistributionLabel, "Gene interaction");
        C().ResetContent(kGeneralDistribution);
        intptr_t i = 0;
        for (const char* s : {"General", "Additive", "Multiplicative"}) C().AddItem(kGeneralDistribution, s, i++);
    }
    for (int id : {kGenotypes, kAscertainment, kCovariate, kTrait, kAssortative, kSexEffect, kMaleDependence,
                   kFemaleDependence, kTransmission})
        C().Enable(id, false);
    OnMarkerChanged();
    return true;
}

void CLinkageModel::ResetOptions() {
    const LinkageWords w = m_settings.Linkage();
    w.sexRecombination = 0;
    w.disequilibrium = 0;
    // A gene-interaction model starts from its general form.
    w.haplotypes = IsGeneInteraction(w.genotypes) ? 0 : 1;
    C().SetCurSel(kSexRecombination, 0);
    C().SetCurSel(kGeneralDistribution, w.haplotypes);
    C().SetCurSel(kDisequilibrium, 0);
}

int CLinkageModel::RestoreSelections(const ModelSettings& staged) {
    const std::string traitName = Staging().traitName;
    const std::string covName = Staging().covariateName;

    m_trait.RestoreTrait(traitName);
    if (!C().SelectExact(kTrait, traitName)) C().SetCurSel(kTrait, -1);

    const TraitChar* cov = m_trait.RestoreCovariate(covName, &CTraitSelection::IsNumeric);
    if (cov == nullptr || !C().SelectExact(kCovariate, covName)) {
        const int item = staged.Segr().covariate;
        C().SetCurSel(kCovariate, item >= 0 && item < C().ItemCount(kCovariate) ? item : 0);
    }
    ShowCounts();

    const ConstSegrWords was = staged.Segr();
    C().SetCurSel(kGenotypes, TraitGenotypesItem(was.genotypes));
    C().SetCurSel(kAscertainment, was.ascertainment);
    C().SetCurSel(kAssortative, was.assortative);
    C().SetCurSel(kSexEffect, was.sexEffect);
    C().SetCurSel(kMaleDependence, was.maleDependence);
    C().SetCurSel(kFemaleDependence, was.femaleDependence);
    C().SetCurSel(kTransmission, TransmissionItem(was.transmission));
    // The segregation words 1-8 carry over as the staged model has them.
    std::copy_n(staged.words.begin(), 8, m_settings.words.begin());

    // The covariate record of the segregation model the sample's work arrays hold.
    if (m_trait.m_pWork && Doc().Work_Array) m_trait.m_pWork->m_covariateStats = Doc().Work_Array->m_covariateStats;
    RefreshPanel(kPanelReset | kPanelLoad);
    return 1;
}

void CLinkageModel::MaskUntypedPedigrees() {
    CWorkArrays* w = m_trait.m_pWork.get();
    if (w == nullptr) return;
    const size_t P = static_cast<size_t>(std::max(w->m_nPedigrees, 0));
    w->luk.resize(P, 0);
    w->m_maskCopy.resize(P, 0);
    for (size_t k = 0; k < P; ++k) {
        const bool typed = m_nMarkerKey > 0 && Doc().CountMeasured(static_cast<int32_t>(k), m_nMarkerKey) > 0;
        w->luk[k] = typed ? w->m_maskCopy[k] : 1;
    }
}

// ---------------------------------------------------------------------------------------
// Handlers

void CLinkageModel::RestartLinkageRows(unsigned panelSteps) {
    ResetLinkageRows(m_rows.data(), m_markerFreq.data());
    if (m_settings.Code() == kCodeTwoMarkers) {
        for (int k = 0; k < 4; ++k) {
            m_rows[53 + k].value = m_firstMarkerFreq[static_cast<size_t>(k)];
            m_rows[57 + k].value = m_markerFreq[static_cast<size_t>(k)];
        }
    }
    SetParameterNames();
    RefreshPanel(panelSteps | kPanelShow);
}

void CLinkageModel::OnMarkerChanged() {
    const TraitChar* marker = SelectedMarker();
    if (marker == nullptr) return;
    m_nMarkerKey = marker->m_nNumber;
    MaskUntypedPedigrees();
    const LinkageWords w = m_settings.Linkage();
    w.markerKey = m_nMarkerKey;
    m_markerFreq.fill(0.0);
    w.alleleCount = ComputeAlleleFrequencies(Doc(), *marker, m_markerFreq.data(), kMaxAlleles);
    ResetOptions();
    ShowCounts();
    ResetLinkageRows(m_rows.data(), m_markerFreq.data());
    SetParameterNames();
    RefreshPanel(kPanelReset | kPanelLoad | kPanelShow);
}

void CLinkageModel::OnSexRecombinationChanged() {
    m_settings.Linkage().sexRecombination = std::max(C().GetCurSel(kSexRecombination), 0);
    RestartLinkageRows(kPanelReset | kPanelLoad);
}

void CLinkageModel::OnDisequilibriumChanged() {
    m_settings.Linkage().disequilibrium = std::max(C().GetCurSel(kDisequilibrium), 0);
    RestartLinkageRows(kPanelReset | kPanelLoad);
}

void CLinkageModel::OnGeneralDistributionChanged() {
    m_settings.Linkage().haplotypes = std::max(C().GetCurSel(kGeneralDistribution), 0);
    // The rows of this option hold the one marker's frequencies in either analysis.
    ResetLinkageRows(m_rows.data(), m_markerFreq.data());
    SetParameterNames();
    RefreshPanel(kPanelLoad | kPanelResetAfter | kPanelShow);
}

void CLinkageModel::OnPedigreeList() {
    Staging().traitKey = m_trait.m_nTraitKey;
    RunPedigreeSelection();
    ShowCounts();
}

void CLinkageModel::OnDestroy() {
    DetachPanel();
    m_trait.m_pWork.reset();
}

// ---------------------------------------------------------------------------------------
// The run

bool CLinkageModel::CanRun() const {
    return Doc().Work_Array != nullptr && m_trait.m_pWork != nullptr && m_trait.m_nTraitKey > 0;
}

bool CLinkageModel::BuildRunInputs(RunInputs& in) {
    const TraitChar* marker = SelectedMarker();
    if (marker == nullptr) return false;
    std::vector<int32_t> pairs;
    if (CheckMarker(Doc(), *marker, pairs, m_errorPreview) < 0) return false;
    if (m_settings.Code() == kCodeTwoMarkers) {
        // The second marker's lists go aside (the earlier ones are freed); then the first
        // marker, chosen in combo 1067, is checked. When it fails the second stays saved.
        SaveFirstMarkerLists();
        m_savedPairs = std::move(pairs);
        const auto key = static_cast<int32_t>(C().SelectedData(kTrait, 0));
        const TraitChar* first = key > 0 ? Doc().GetTrait(key) : nullptr;
        if (first == nullptr || CheckMarker(Doc(), *first, pairs, m_errorPreview) < 0) return false;
        in.savedGenotypePairs = m_savedPairs;
    }
    m_bKernelHeld = true;
    in.genotypePairs = std::move(pairs);
    in.kernel = KernelArrays{NuclearGlobNumber, NuclearInNcv, Spouses, Members, MembAsOffspring,
                             m_settings.Code() == kCodeTwoMarkers ? g_pSavedSpouses : nullptr,
                             m_settings.Code() == kCodeTwoMarkers ? g_pSavedMembAsOffspring : nullptr};

    const CWorkArrays& w = *m_trait.m_pWork;
    TakeWorkArrays(w, false, in);
    KeepMaskWithSample(w);
    StoreSelection();
    return true;
}

void CLinkageModel::OnRunNotStarted() {
    if (m_bKernelHeld) {
        std::vector<int32_t> none;
        ReleaseMarkerCheck(Doc(), none);
        m_bKernelHeld = false;
    }
    // A scan that sent this Run would wait for an end that never comes.
    int32_t scanning = 1;
    if (g_nMarkerScanState.compare_exchange_strong(scanning, -1)) g_evLinkageRunDone.Set();
}

void CLinkageModel::OnRunProgress(double lnL, int32_t iteration) {
    C().SetControlText(kLnL, FormatNumber(lnL));
    // A negative iteration reports the segregation set; the count belongs to the linkage set.
    if (iteration >= 0) C().SetControlText(kIteration, FormatCount4(iteration));
    RepaintPanel();
}

void CLinkageModel::OnOptimDone(int wParam, int32_t status) {
    if (m_pPanel == nullptr) return;
    const bool scanning = g_nMarkerScanState.load() == 1;
    // A worker that found the library busy ran nothing: a failure without a message.
    const bool ranNothing = wParam != 0;
    C().Enable(kRun, true);
    C().Enable(kSave, !ranNothing && status == 0);
    if (ranNothing) {
        m_pPanel->DeleteOptim();
    } else if (status == 0) {
        KeepFittedModel();
        if (!scanning) MessageBox(kMsgFinished, kCaption, MB_OK);
    } else {
        if (status == 2 && !scanning) MessageBox(kMsgFinishedWithError, kCaption, MB_OK);
        if (status == 1 && scanning) g_nMarkerScanState.store(-1);
    }
    C().Enable(kCancel, true);
    if (m_pPanel->m_channel) std::atomic_ref<int32_t>(m_pPanel->m_channel->status).store(0);
    // Every run of a scan wakes it once, a stopped one too (the state then ends the scan).
    if (scanning) g_evLinkageRunDone.Set();
    // The marker's kernel tables were lent to this run only.
    if (m_pPanel->m_pOptim) m_pPanel->m_pOptim->m_inputs.kernel = KernelArrays{};
    if (m_bKernelHeld) {
        std::vector<int32_t> none;
        ReleaseMarkerCheck(Doc(), none);
        m_bKernelHeld = false;
    }
}

void CLinkageModel::StoreSelection() { m_trait.StoreIn(Staging()); }

// ---------------------------------------------------------------------------------------
// The description

void CLinkageModel::KeepFittedSelection(FittedModel& f) const { KeepTraitSelection(m_trait, Work(), f); }

std::unique_ptr<ModelDescription> CLinkageModel::BuildModelDescription(const std::string& name,
                                                                       CComputeModel* serial) {
    if (m_pPanel == nullptr) return nullptr;
    bool fromRun = true;
    // After a run the variant is the model that run fitted, whatever the window shows now.
    const DescribedModel m = ModelToDescribe(m_pPanel->m_settings, m_pPanel->m_rows.data(), Work());
    ParamRow* const rows = m.rows;
    ModelSettings& settings = *m.settings;
    // The serial model reports the linkage rows in the model and, with a genotype
    // distribution past the first two, the segregation rows as -(slot + 1); after a run as
    // before one.
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        for (int f = 0; f <= 56; ++f)
            if (rows[50 + f].position >= 0) serialSlots.push_back(f);
        if (settings.Linkage().genotypes > 1)
            for (int r = 0; r < kSegregationRows - 1; ++r)
                if (rows[r].position >= 0) serialSlots.push_back(-(SlotOfRow(r) + 1));
        SetSerialSlots(*serial, serialSlots);
    }
    if (!m_pPanel->m_pOptim) {
        fromRun = false;
        auto o = std::make_shared<COptim>();
        FillDefaultOptim(*o, rows, settings.Segr().transmission);
        for (int f = 0; f <= 56; ++f) {
            const ParamRow& r = rows[50 + f];
            o->m_values60[static_cast<size_t>(f)] = r.value;
            o->m_steps60[static_cast<size_t>(f)] = r.step;
            o->m_upper60[static_cast<size_t>(f)] = r.upper;
            o->m_lower60[static_cast<size_t>(f)] = r.lower;
            o->m_linkFlags[static_cast<size_t>(f)] = LinkageMaximiseFlag(r);
        }
        m_pPanel->m_pOptim = o;
    }
    auto d = DescribeSegrModel(name, *m_pPanel->m_pOptim, fromRun, &settings, m.covariates, rows, m.mask, m.pedigrees);
    const ConstLinkageWords w = std::as_const(settings).Linkage();
    d->nParams60 = w.haplotypes == 0 ? 57 : (w.disequilibrium == 1 ? 11 : 7);
    return d;
}

}  // namespace orv
