// The marker-set run: its loop, the preparation of each (marker, trait) case on the set's own
// sample, the variance-component model with the marker as covariate, and the end of a run.
#include "simul/markersetloop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "framework/core/doctemplate.h"
#include "framework/core/missing.h"
#include "optim/optim.h"
#include "sample/error_reports.h"
#include "sample/kernel_inputs.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/markersetdoc.h"
#include "simul/markersetrun.h"
#include "simul/simcommands.h"
#include "stats/family_walk.h"
#include "traits/haplotypes.h"

namespace orv {

namespace {

constexpr const char* kTraitName = "Trait";
constexpr const char* kMarker1 = "Marker1";
constexpr const char* kMarker2 = "Marker2";
constexpr const char* kHaplotype = "Haplotype";

TraitChar* Named(CVesku1Doc& doc, const char* name) {
    const int32_t key = doc.FindTraitKey(name);
    return key < 0 ? nullptr : doc.GetTrait(key);
}

int32_t* TextColumn(CVesku1Doc& doc, const TraitChar* t) {
    if (t == nullptr || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return nullptr;
    return doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
}

// "Trait": the working trait of that name, else the document's first real trait.
TraitChar* WorkingTrait(CVesku1Doc& doc) {
    if (TraitChar* t = Named(doc, kTraitName); t != nullptr && t->m_nType == TraitChar::kReal) return t;
    for (const auto& t : doc.traitList)
        if (t->m_nType == TraitChar::kReal && t->m_nSlot >= 0) return t.get();
    return nullptr;
}

// The source's marker of the set's entry m copied into target: its code lists and genotypes.
void CopyMarkerInto(CMarkerSetDoc& set, size_t m, TraitChar& target) {
    CVesku1Doc* source = set.sourceSample;
    if (source == nullptr || m >= set.markerList.size()) return;
    const TraitChar* from = source->GetTrait(set.markerList[m]->m_nCode);
    if (from == nullptr || from->m_nType != TraitChar::kMarker) return;
    target.CopyFrom(*from);
    const int32_t* codes = TextColumn(*source, from);
    int32_t* to = TextColumn(set, &target);
    if (to == nullptr) return;
    const int32_t n = std::max(set.m_nIndividuals, 0);
    const int32_t rows = std::min(n, std::max(source->m_nIndividuals, 0));
    for (int32_t i = 0; i < n; ++i) to[i] = codes != nullptr && i < rows ? codes[i] : 0;
}

// Whether a staged parameter row takes part in the model (the run-time link not -2).
bool InModel(const ParamDef& d) { return d.position >= 0 && d.constraintCode != -2 && d.link != -2; }

// A variance row the sample cannot inform: fixed at 0.
void FixAtZero(ParamDef& d) {
    d.link = -2;
    d.constraintCode = -2;
    d.value = 0.0;
    d.step = 0.0;
}

}  // namespace

CMarkerSetRun::CMarkerSetRun(CMarkerSetDoc& s, RunHost& h) : CSerialRun(s, h), set(s) {}

CMarkerSetRun::~CMarkerSetRun() { Shutdown(); }

// ---- Serial/Run

int32_t CMarkerSetRun::IterationsDone(const CMarkerSetDoc& s) { return s.seance.nIterations + s.traitSeance.nIterations; }

int32_t CMarkerSetRun::RemainingIterations(const CMarkerSetDoc& s) {
    const auto markers = static_cast<int32_t>(s.markerList.size());
    const auto traits = static_cast<int32_t>(s.traitEntries.size());
    const int32_t all = (markers + (s.traitModelList.empty() ? 0 : 1)) * traits;
    return std::max(all - IterationsDone(s), 0);
}

CSerialRun::StartResult CMarkerSetRun::StartMarkerSet() {
    if (g_bSimulRunning.load() != 0) return kBusy;
    cancelWord.store(0);
    // The hidden controls of the panel take no part: every iteration is maximised and kept.
    SerialRunPanel panel;
    panel.itersAdded = RemainingIterations(set);
    const StartResult prepared = PrepareStart(panel);
    if (prepared != kStarted) return prepared;
    if (set.RelinkSample() != 0 || set.sourceSample == nullptr) {
        iterationsLeft = 0;
        ShowCounters(0);
        return kRefused;
    }
    int32_t expected = 0;
    if (!g_bSimulRunning.compare_exchange_strong(expected, 1)) {
        host.Message(kMsgSimulationInProgress);
        return kBusy;
    }
    set.runningMark.store(1);
    set.sourceSample->m_bSerialRunning.store(1);
    StartHeld();
    return kStarted;
}

// ---- The loop

const CResult* CMarkerSetRun::SourceResult(int32_t sourceId, const CIteration* iteration, const CComputeModel*& model) {
    if (const CResult* r = CSerialRun::SourceResult(sourceId, iteration, model); model != nullptr) return r;
    for (const auto& m : set.traitModelList)
        if (m->modelId == sourceId) model = m.get();
    if (model == nullptr) return nullptr;
    if (InPerTraitStage()) return iteration != nullptr ? iteration->FindResult(model->modelId) : nullptr;
    // The trait of main iteration i is i mod T; its per-trait iteration has that number.
    const auto traits = static_cast<int32_t>(set.traitEntries.size());
    if (traits <= 0) return nullptr;
    auto lock = LockRecords(doc);
    const int32_t t = set.seance.nIterations % traits;
    if (t < 0 || static_cast<size_t>(t) >= set.traitSeance.iterations.size()) return nullptr;
    return set.traitSeance.iterations[static_cast<size_t>(t)]->FindResult(model->modelId);
}

bool CMarkerSetRun::InPerTraitStage() const {
    return !set.traitModelList.empty() && set.traitSeance.nIterations < static_cast<int32_t>(set.traitEntries.size());
}

int32_t CMarkerSetRun::EndRun(int reason) {
    currentIteration.reset();
    FreeRunObjects();
    // A finished run is saved; a stopped one leaves the document modified for the user to
    // save or not (its autosaves have kept the file no more than ten minutes behind).
    if (reason == kFinished) SaveWithBackup();
    m_endReason = static_cast<Reason>(reason);
    return reason == kFinished ? 0 : 1;
}

void CMarkerSetRun::Autosave() {
    const int64_t now = host.Now();
    if (now - g_nLastAutosave.load() <= kAutosaveSeconds) return;
    SaveWithBackup();
    g_nLastAutosave = now;
}

int32_t CMarkerSetRun::Execute() {
    badIterations = 0;
    m_shownMessages.clear();
    loadedMarker = -1;
    if (set.traitEntries.empty() || set.sourceSample == nullptr) return EndRun(kFinished);
    PrepareRun();

    while (iterationsLeft.load() > 0) {
        if (cancelWord.load() != 0) return EndRun(kStopped);
        // Every case has been run (the document changed under the panel's count).
        if (!InPerTraitStage() &&
            set.seance.nIterations >= static_cast<int32_t>(set.markerList.size() * set.traitEntries.size()))
            break;
        sampleReady = 0;
        const bool perTrait = InPerTraitStage();
        PrepareSample(0);
        if (!currentIteration) return EndRun(kStopped);
        host.Pause(kModelPauseMs);

        auto& models = perTrait ? set.traitModelList : set.computeModels;
        for (size_t k = 0; k < models.size(); ++k) {
            CComputeModel& model = *models[k];
            model.variant.GetSettings(staging.settings);
            const TraitChar* marker = doc.GetTrait(staging.settings.Segr().markerKey);
            const bool haplotype = marker != nullptr && marker->m_strName == kHaplotype && model.kind != kSerialLinkage;
            {
                auto lock = LockRecords(doc);
                model.nReplicates = haplotype ? 4 : 1;
            }
            const int32_t first = haplotype ? 1 : 0, last = haplotype ? 4 : 0;
            for (int32_t r = first; r <= last; ++r) {
                const int32_t result = RunModel(model, currentIteration.get(), r);
                if (result == kModelDone || result == 3) {
                    // Code 3: the standard errors did not settle; the estimates stand.
                    StoreResult(model, false);
                } else if (result == kModelFailed) {
                    StoreResult(model, true);
                } else if (result == kModelStopped) {
                    return EndRun(kStopped);
                } else {
                    // A model this run cannot analyse (a marker pair) stores nothing.
                    continue;
                }
                ++modelIndex;
            }
        }

        host.Send([this, perTrait] {
            auto lock = LockRecords(doc);
            if (perTrait)
                set.traitSeance.AddIteration(std::move(currentIteration));
            else
                set.seance.AddIteration(std::move(currentIteration));
        });
        badIterations = 0;
        --iterationsLeft;
        FreeRunObjects();
        MarkModified();
        Autosave();
        host.Repaint();
        modelIndex = 0;
        ShowCounters(0);
    }
    return EndRun(kFinished);
}

void CMarkerSetRun::OnSimulationDone(int reason) {
    // The genotype buffer of the model runs and the run's objects go with the base's end;
    // the source sample may be edited again.
    CSerialRun::OnSimulationDone(reason);
    if (set.sourceSample != nullptr) set.sourceSample->m_bSerialRunning.store(0);
}

// ---- One case

void CMarkerSetRun::PrepareSample(int) {
    currentIteration = std::make_unique<CIteration>();
    CWorkArrays* work = doc.Work_Array.get();
    const bool perTrait = InPerTraitStage();
    const auto traits = static_cast<int32_t>(set.traitEntries.size());
    if (traits <= 0 || work == nullptr) {
        currentIteration.reset();
        return;
    }
    PublishWorkArrays(doc, false);
    // The document's traits and columns change where the windows draw them.
    host.Send([this, perTrait, traits] {
        if (perTrait) {
            CopyTrait(set.traitSeance.nIterations);
            return;
        }
        const int32_t i = set.seance.nIterations;
        const int32_t m = i / traits, t = i % traits;
        // A run that starts within a marker loads it first.
        if (t == 0 || loadedMarker != m)
            LoadMarker(m);
        else
            CountMinorAlleles();
        CopyTrait(t);
    });

    // The haplotype recovery and the Mendelian check leave the kernel with their own state:
    // the set's structure is published again for the models' family walks.
    PublishWorkArrays(doc, false);
    const TraitChar* trait = WorkingTrait(doc);
    work->LoadTrait(doc, trait != nullptr ? trait->m_nSlot : 0, TraitChar::kReal, 0);
    work->LoadCovariate(doc, 0, 0);
    ComputeTraitStatistics();
    SetDefaultParameters(false);
    host.Send([this] { RederiveTraits(); });

    FinishSample();
}

void CMarkerSetRun::LoadMarker(int32_t m) {
    TraitChar* m1 = Named(set, kMarker1);
    TraitChar* m2 = Named(set, kMarker2);
    const size_t markers = set.markerList.size();
    if (m1 != nullptr && m >= 0 && static_cast<size_t>(m) < markers) {
        if (m2 != nullptr && m > 0 && loadedMarker == m - 1) {
            // The trait that held marker m as "Marker2" becomes "Marker1", keeping the keys
            // of the two names, so the models find their markers where they were.
            std::swap(m1->m_strName, m2->m_strName);
            std::swap(m1->m_nNumber, m2->m_nNumber);
            std::swap(m1, m2);
        } else {
            CopyMarkerInto(set, static_cast<size_t>(m), *m1);
        }
        if (m2 != nullptr && static_cast<size_t>(m) + 1 < markers) CopyMarkerInto(set, static_cast<size_t>(m) + 1, *m2);
        loadedMarker = m;
    }
    CountMinorAlleles();

    if (m2 == nullptr || m1 == nullptr) return;
    TraitChar* haplotype = Named(set, kHaplotype);
    if (m >= 0 && MarkersOnOneChromosome(set, static_cast<size_t>(m))) {
        if (RecoverHaplotypes(set, kHaplotype, 0, m1, m2, haplotype, nullptr)) {
            haplotype = Named(set, kHaplotype);
            if (haplotype != nullptr) {
                // Genotypes in conflict with Mendel's rules become missing, without reports.
                CImportReportOptions options;
                options.errorLog = 0;
                options.markerErrors = 2;
                set.WriteErrorReports({haplotype}, nullptr, options);
            }
            return;
        }
    }
    if (int32_t* column = TextColumn(set, haplotype)) std::fill(column, column + std::max(set.m_nIndividuals, 0), 0);
}

void CMarkerSetRun::CopyTrait(int32_t t) {
    TraitChar* target = WorkingTrait(set);
    CVesku1Doc* source = set.sourceSample;
    if (target == nullptr || source == nullptr || t < 0 || static_cast<size_t>(t) >= set.traitEntries.size()) return;
    float* to = set.pxmas[static_cast<size_t>(target->m_nSlot)].get();
    const TraitChar* from = source->GetTrait(set.traitEntries[static_cast<size_t>(t)]->m_nCode);
    const float* values = from != nullptr && from->m_nType == TraitChar::kReal && from->m_nSlot >= 0
                              ? source->pxmas[static_cast<size_t>(from->m_nSlot)].get()
                              : nullptr;
    if (to == nullptr) return;
    const int32_t n = std::max(set.m_nIndividuals, 0);
    const int32_t rows = std::min(n, std::max(source->m_nIndividuals, 0));
    for (int32_t i = 0; i < n; ++i) to[i] = values != nullptr && i < rows ? values[i] : kMissingFloat;
}

void CMarkerSetRun::CountMinorAlleles() {
    const TraitChar* m1 = Named(set, kMarker1);
    const int32_t n = std::max(set.m_nIndividuals, 0);
    if (m1 == nullptr) {
        set.minorAlleleCounts.assign(static_cast<size_t>(n), kMissingFloat);
        markerValue = 0.0f;
        minorAllele.clear();
        return;
    }
    const MinorAllele minor = orv::CountMinorAlleles(*m1, TextColumn(set, m1), n, set.minorAlleleCounts);
    markerValue = minor.frequency;
    minorAllele = minor.name;
    if (set.zygosityKey != 0 && !set.zygosityValues.empty()) ShareTwinCounts(set.zygosityValues, set.minorAlleleCounts);
}

// ---- Results

void CMarkerSetRun::StoreResult(const CComputeModel& model, bool failed) {
    CSerialRun::StoreResult(model, failed);
    // A marker-covariate result names the minor allele and carries its frequency.
    if (model.kind != kSerialVarianceComponents || failed || !currentIteration || currentIteration->results.empty())
        return;
    CResult& r = *currentIteration->results.back();
    r.label = minorAllele;
    r.auxValue = markerValue;
}

int CMarkerSetRun::SaveWithBackup() {
    // A set file the user marked read-only is kept as it is, and so is a backup name that
    // may not be replaced; a save that fails names the file and the cause. Each is said once
    // a run, and the run goes on (with the document modified when it was not saved).
    bool saved = false;
    host.Send([this, &saved] {
        saved = orv::SaveWithBackup(set, [this](const std::string& message) { MessageOnce(message); });
    });
    return saved ? 0 : 1;
}

// ---- The variance-component model with the marker as covariate

int32_t CMarkerSetRun::BuildTwinCodes() {
    CWorkArrays* work = doc.Work_Array.get();
    if (work == nullptr || set.zygosityValues.empty()) return 0;
    return orv::BuildTwinCodes(set.zygosityValues, work->dat.data(), std::max(set.m_nIndividuals, 0), set.twinCodes,
                               allSiblingsTwins);
}

std::vector<int32_t> CMarkerSetRun::MarkerSetTwinCodes() {
    if (set.zygosityKey == 0 || set.zygosityValues.empty()) return {};
    PublishWorkArrays(doc, false);
    BuildTwinCodes();
    return set.twinCodes;
}

void CMarkerSetRun::FixUninformativeVariances(const ModelSettings& settings) {
    CWorkArrays* work = doc.Work_Array.get();
    auto& rows = staging.params;
    int32_t measuredParents = 0, couples = 0;
    if (work != nullptr && family_walk::StructurePublished()) {
        const auto measured = [&](int32_t row) {
            return row >= 0 && static_cast<size_t>(row) < work->dat.size() && !IsMissing(work->dat[static_cast<size_t>(row)]);
        };
        for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
            family_walk::ForEachFamily(p, [&](const family_walk::FamilyRows& f) {
                const bool father = measured(f.father), mother = measured(f.mother);
                measuredParents += (father ? 1 : 0) + (mother ? 1 : 0);
                if (father && mother) ++couples;
            });
    }
    coupleCount = couples;
    if (couples == 0) FixAtZero(rows[54]);
    if (InModel(rows[56]) && measuredParents == 0) FixAtZero(rows[55]);
    allSiblingsTwins = 0;
    if (settings.Vc().twins > 0) {
        BuildTwinCodes();
        if (InModel(rows[56]) && allSiblingsTwins == 1) FixAtZero(rows[58]);
    } else {
        set.twinCodes.clear();
    }
}

int32_t CMarkerSetRun::RunMarkerCovariateModel(CComputeModel& model) {
    CWorkArrays* work = doc.Work_Array.get();
    if (work == nullptr || !iterationOptim) return kModelFailed;
    COptim& optim = *iterationOptim;
    const int32_t key = doc.FindTraitKey(model.traitName);
    const TraitChar* trait = key < 0 ? nullptr : doc.GetTrait(key);
    if (trait == nullptr) {
        MessageOnce(kMsgTraitAbsent + model.traitName + "!");
        return kModelFailed;
    }
    const int32_t n = std::max(std::min(doc.m_nIndividuals, work->m_nIndividuals), 0);
    const auto N = static_cast<size_t>(n);
    // A per-trait baseline has no marker: its covariate is 0 for every member.
    const bool baseline = InPerTraitStage();
    std::vector<float>& counts = set.minorAlleleCounts;
    if (baseline) counts.assign(N, 0.0f);
    if (counts.size() < N) counts.resize(N, kMissingFloat);

    // Only the typed members are analysed.
    work->LoadTrait(doc, trait->m_nSlot, TraitChar::kReal, 0);
    work->LoadCovariate(doc, 0, 0);
    for (size_t i = 0; i < N; ++i)
        if (IsMissing(counts[i])) {
            work->dat[i] = kMissingFloat;
            if (work->dat.size() >= 2 * N) work->dat[N + i] = kMissingFloat;
        }
    work->MaskUnmeasuredPedigrees(doc, -1);
    // No typed and measured member anywhere: nothing to fit (the library would report a
    // likelihood of an empty sample).
    if (work->CountIncludedPedigrees() == 0) return kModelFailed;

    // The family walks below read the set's structure (a marker model may have left the
    // kernel with other tables).
    PublishWorkArrays(doc, false);
    // The rows held at their values follow their stored links.
    for (int r = 50; r < kParamRows; ++r) {
        ParamDef& d = staging.params[static_cast<size_t>(r)];
        if (d.position >= 0 && d.estimate == 0) d.constraintCode = d.link;
    }
    const ModelSettings& settings = staging.settings;
    FixUninformativeVariances(settings);

    RunInputs inputs;
    inputs.trait = work->dat;
    // The model is a multiple-covariate model of one covariate, the count of minor alleles:
    // the library reads it from the run's per-individual float array (one block of N
    // values), as it reads a model window's covariate matrix. The single-covariate vector
    // carries the same counts in the work arrays' layout.
    inputs.output.assign(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(N));
    inputs.covariate.assign(2 * N, kMissingFloat);
    const int32_t* proband = work->Proband();
    for (size_t i = 0; i < N; ++i) {
        inputs.covariate[i] = counts[i];
        inputs.covariate[N + i] = proband == nullptr || proband[i] < 2 ? counts[i] : kMissingFloat;
    }
    inputs.probands = work->iProbStat;
    inputs.mask = work->luk;
    inputs.covariateStats = work->m_covariateStats;
    inputs.twinCodes = settings.Vc().twins > 0 ? set.twinCodes : std::vector<int32_t>();
    inputs.relativePairCounts = doc.relativePairs.Counts();
    inputs.relativePairLists = doc.relativePairs.Lists();
    optim.SetInputs(std::move(inputs));
    optim.m_pStaging = &staging;
    optim.SetVCParameters(settings);
    startLnL = kMissingDouble;
    optim.SetModel(settings, &CSerialRun::SimulationProgress, this, kRunVarComp, reinterpret_cast<int32_t*>(&cancelWord));
    if (cancelWord.load() == 1) return kModelStopped;
    return RunOptimiser(optim);
}

}  // namespace orv
