// One analysis model of an iteration: staged as its model window would stage it, started
// from its initial values, run through the iteration's optimiser, and its values stored as
// the model's result in the iteration.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "framework/core/missing.h"
#include "optim/optim.h"
#include "sample/vesku1doc.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"

namespace orv {

namespace {

// The optimiser's parameter set a model's initial values go into: the 60-slot set for a
// bivariate model, the 30-slot set otherwise.
struct SlotSet {
    double* values;
    double* upper;
    double* lower;
    const char* marks;
    const int32_t* links;
    int size;
};

SlotSet SlotsOf(COptim& o, bool sixty) {
    if (sixty) return {o.m_values60.data(), o.m_upper60.data(), o.m_lower60.data(), o.m_marks.data(), o.m_links.data(), kSlots60};
    return {o.m_values.data(), o.m_upper.data(), o.m_lower.data(), o.m_marks.data(), o.m_links.data(), kSlots30};
}

// An analogue of slot s, taken when the slot is estimated and the value lies strictly within
// its limits (otherwise the slot keeps the model's own start).
void TakeAnalogue(const SlotSet& set, int32_t s, double v) {
    if (s < 0 || s >= set.size || set.marks[s] == '*') return;
    if (set.lower[s] < v && v < set.upper[s]) set.values[s] = v;
}

// A value of the model this one starts from, for slot s, is taken whole: a model started
// from the result of the model nested in it must begin at that model's maximum, or it may
// end below it and its likelihood ratio turn negative. So the slot's limits are widened to
// take in the limits the source ran with (sourceLower, sourceUpper; a window takes its limits
// from the sample it shows when the model is added, and two models added at different
// times differ), and a value still outside them is brought to the nearest limit. A fixed
// slot is taken when its link is -2 (fixed, yet started from the source), and only when
// fixedToo. A failed source's values are missing, never a start.
void TakeSourceValue(const SlotSet& set, int32_t s, double v, bool fixedToo, double sourceLower, double sourceUpper) {
    if (s < 0 || s >= set.size) return;
    if (set.marks[s] == '*' && !(fixedToo && set.links[s] == -2)) return;
    if (!(v < kMissingDouble) || !std::isfinite(v)) return;
    if (sourceLower <= sourceUpper) {
        set.lower[s] = std::min(set.lower[s], sourceLower);
        set.upper[s] = std::max(set.upper[s], sourceUpper);
    }
    if (!(set.lower[s] <= set.upper[s])) return;
    set.values[s] = std::clamp(v, set.lower[s], set.upper[s]);
}

// The females' slot of a segregation slot that a model without a sex effect shares between
// the sexes: the genotype means (2-4 give 5-7), the linear coefficients (15-17 give 18-20),
// the break points or second-power coefficients (21-23 give 24-26); -1 for any other slot.
int32_t FemaleSlotOf(int32_t s) {
    if ((s >= 2 && s <= 4) || (s >= 15 && s <= 17) || (s >= 21 && s <= 23)) return s + 3;
    return -1;
}

// Whether both are segregation models of the 30-slot set and the source has no sex effect
// where the model has one.
bool SexSpecificOverShared(const CComputeModel& source, const CComputeModel& model) {
    const auto segregation = [](int32_t kind) { return kind == kSerialSegregation || kind == kSerialMarkerSegregation; };
    if (!segregation(source.kind) || !segregation(model.kind)) return false;
    ModelSettings from, to;
    source.variant.GetSettings(from);
    model.variant.GetSettings(to);
    return from.Segr().sexEffect == 0 && to.Segr().sexEffect != 0;
}

void StageStoredRows(const CComputeModel& model, CModelStaging& staging) {
    // Every row is staged whole from the stored model, its constraint word too: the
    // optimiser reads a linkage model's maximise flags from the constraint words, and a
    // model run earlier in the iteration leaves its own there (a marker set's
    // variance-component model writes its run-time links and fixed marks into them), so a
    // word not staged here would decide what this model estimates.
    const Arch_column& v = model.variant;
    const bool linkage = IsLinkageCode(staging.settings.Code());
    for (int r = 0; r < kParamRows; ++r) {
        const ParamDef& from = v.m_rows[static_cast<size_t>(r)];
        ParamDef& to = staging.params[static_cast<size_t>(r)];
        CopyRowPlaceAndNumbers(from, to);
        to.slot = from.slot;
        // A linkage row's maximise flag is kept with the model's linkage parameters, the
        // set its window described (the stored rows carry no constraint word).
        const int f = r - kSegregationRows;
        to.constraintCode = linkage && f >= 0 && f < kSlots60 ? v.m_flags60[static_cast<size_t>(f)] : from.constraintCode;
    }
}

}  // namespace

int32_t CSerialRun::RunOptimiser(COptim& optim) { return optim.Run(); }

int32_t CSerialRun::RunModel(CComputeModel& model, CIteration* iteration, int32_t replicate) {
    ShowCounters(0);
    resultText.clear();
    storeFailedResult = false;
    markerReplicate = replicate;
    if (modelIndex.load() == 0 && (replicate == 0 || replicate == 1)) host.Pause(kIterationPauseMs);
    // The sample is prepared on this thread before the models run; one that is not ready
    // (the preparation had nothing to work on) cannot be analysed.
    if (sampleReady == 0 || iteration == nullptr) return kModelFailed;

    staging.doc = &doc;
    staging.traitName = model.traitName;
    staging.covariateName = model.secondName;
    model.variant.GetSettings(staging.settings);
    staging.settings.name = model.GetName();
    ModelSettings& settings = staging.settings;
    const int32_t kind = model.kind;

    if (kind == kSerialLinkage && replicate > 1) return kModelFailed;
    if (kind == kSerialIntervalLinkage) return RunIntervalLinkage(model);

    StageStoredRows(model, staging);
    // A variance-component model is run by a marker set only (elsewhere the hook keeps the
    // values it was added with).
    if (kind == kSerialVarianceComponents) return RunMarkerCovariateModel(model);

    CWorkArrays* work = doc.Work_Array.get();
    if (work == nullptr || !iterationOptim) return kModelFailed;
    COptim& optim = *iterationOptim;

    // The second trait of a bivariate model, loaded through the document's arrays into the
    // run's own.
    int32_t secondColumn = 1;
    if (kind == kSerialBivariate) {
        if (!ownWorkArrays) ownWorkArrays = std::make_unique<CWorkArrays>();
        CWorkArrays& own = *ownWorkArrays;
        own.m_nIndividuals = work->m_nIndividuals;
        own.m_nPedigrees = work->m_nPedigrees;
        own.ins = work->ins;
        own.luk = work->luk;
        own.iProbStat = work->iProbStat;
        const TraitChar* second = doc.GetTrait(settings.Segr().secondTrait);
        if (second != nullptr) secondColumn = second->m_nSlot;
        work->LoadTrait(doc, second != nullptr ? second->m_nSlot : -1, second != nullptr ? second->m_nType : 0, 0);
        own.dat = work->dat;
        const TraitChar* cov2 = settings.Segr().secondCovariate > 0 ? doc.GetTrait(settings.Segr().secondCovariate) : nullptr;
        work->LoadCovariate(doc, cov2 != nullptr ? cov2->m_nSlot : 0, cov2 != nullptr ? cov2->m_nType : 0);
        own.tdat = work->tdat;
        if (cov2 != nullptr) SetDefaultParameters(true, &own);
    }

    const int32_t key = doc.FindTraitKey(model.traitName);
    const TraitChar* trait = key < 0 ? nullptr : doc.GetTrait(key);
    if (trait == nullptr) {
        // Start refuses a run whose models' traits are gone; one deleted meanwhile fails.
        MessageOnce(kMsgTraitAbsent + model.traitName + "!");
        return kModelFailed;
    }
    const int32_t column = trait->m_nSlot;
    work->LoadTrait(doc, column, trait->m_nType == TraitChar::kInteger ? TraitChar::kInteger : TraitChar::kReal, 0);
    ComputeTraitStatistics();
    // A trait with fewer than two measured values has no variance to start from.
    if (traitCount < 2) return kModelFailed;
    SetDefaultParameters(false);
    // A marker set starts the segregation fit of each case from the defaults of its trait,
    // but only in the rows the fit estimates: a held row keeps the value the model was saved
    // with (p 0 is the model without a major gene), and a row equal to another or additive
    // follows its constraint, never a default of its own.
    if (MarkerSetRun() && (kind == kSerialSegregation || kind == kSerialMarkerSegregation))
        for (int r = 0; r <= 18; ++r) {
            ParamDef& d = staging.params[static_cast<size_t>(r)];
            if (d.estimate != 1) continue;
            d.value = d.defValue;
            d.upper = d.defUpper;
            d.lower = d.defLower;
        }

    work->ExcludeUninformative(doc, kMissingFloat, -1);
    work->InitPedigreeMask(doc);
    if (doc.pedigreeMode != CSimulDoc::kFixedStructure)
        for (int32_t p : model.variant.m_excluded)
            if (p >= 0 && p < work->m_nPedigrees && static_cast<size_t>(p) < work->luk.size()) work->luk[static_cast<size_t>(p)] = 1;
    // A marker set's marker segregation leaves out the pedigrees without a measured member.
    if (MarkerSetRun() && kind == kSerialMarkerSegregation)
        for (int32_t p = 0; p < work->m_nPedigrees && static_cast<size_t>(p) < work->luk.size(); ++p)
            if (work->CountMeasuredInPedigree(p) < 1) work->luk[static_cast<size_t>(p)] = 1;

    const int32_t covariateKey = settings.Segr().covariate;
    const TraitChar* covariate = covariateKey > 0 ? doc.GetTrait(covariateKey) : nullptr;
    if (covariate != nullptr) {
        work->LoadCovariate(doc, covariate->m_nSlot, covariate->m_nType);
        SetDefaultParameters(true);
    } else {
        work->LoadCovariate(doc, 0, 0);
    }

    // The run reads its own copy of what was just loaded.
    RunInputs inputs;
    inputs.trait = work->dat;
    inputs.covariate = work->tdat;
    inputs.probands = work->iProbStat;
    inputs.mask = work->luk;
    // A marker set's marker segregation with its twins setting (word 13) reads twin codes.
    if (kind == kSerialMarkerSegregation && settings.Segr().mode > 0) inputs.twinCodes = MarkerSetTwinCodes();
    inputs.covariateStats = work->m_covariateStats;
    optim.SetInputs(std::move(inputs));
    if (kind == kSerialBivariate && ownWorkArrays) optim.SetSecondTrait(*ownWorkArrays);
    optim.SetParameters(settings);

    if (TakeInitialValues(model, iteration, column, secondColumn) == 1) return kModelStopped;

    const bool markerKind = kind == kSerialLinkage || kind == kSerialMarkerSegregation || kind == kSerialTdt;
    if (markerKind) {
        const int32_t prepared = PrepareMarkerModel(model);
        if (prepared != kModelDone) {
            FinishMarkerModel(model);
            return prepared;
        }
        // Inconsistent genotypes: nothing is run, a failed result is stored.
        if (storeFailedResult) {
            FinishMarkerModel(model);
            return kModelDone;
        }
    }
    if (withoutMaximization != 0) std::fill(optim.m_steps.begin(), optim.m_steps.end(), 0.0);

    startLnL = kMissingDouble;
    // The library reads the cancel word as a plain int through the status pointer.
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);
    optim.SetModel(settings, &CSerialRun::SimulationProgress, this, kRunTamsel,
                   reinterpret_cast<int32_t*>(&cancelWord));

    if (model.initSource == -1 && kind != kSerialTdt) {
        // A marker segregation's slopes are those of its own likelihood (a linkage model's
        // of the linkage likelihood, RunDerivatives).
        if (kind == kSerialMarkerSegregation) optim.m_nRunType = kRunMarkerSegrErr;
        const int32_t r = RunDerivatives(model);
        if (markerKind) markerTables.Release();
        return r;
    }

    int32_t result = kModelFailed;
    switch (kind) {
        case kSerialSegregation:
            optim.m_nRunType = kRunTamsel;
            result = RunOptimiser(optim);
            break;
        case kSerialBivariate:
            optim.m_nRunType = kRunBivariate;
            result = RunOptimiser(optim);
            break;
        case kSerialLinkage:
        case kSerialMarkerSegregation:
        case kSerialTdt:
            result = RunMarkerModel(model, optim);
            break;
        default:
            // Kind 4 (a marker pair) belongs to a marker set: nothing is stored here.
            return 4;
    }
    if (markerKind) FinishMarkerModel(model);
    if (kind == kSerialTdt) return cancelWord.load() == 1 ? kModelStopped : kModelDone;
    return result;
}

int32_t CSerialRun::TakeInitialValues(CComputeModel& model, CIteration* iteration, int32_t column, int32_t secondColumn) {
    COptim& optim = *iterationOptim;
    const int32_t kind = model.kind;
    const SlotSet set = SlotsOf(optim, kind == kSerialBivariate);
    const int32_t source = model.initSource;
    const int32_t secondSource = kind == kSerialBivariate ? staging.settings.Bivar().secondSource : -1;

    // Simulated analogues: the statistics of the simulated samples themselves.
    const int32_t col1 = doc.FindTraitKey(kSimTraitName) >= 0 ? doc.GetTrait(doc.FindTraitKey(kSimTraitName))->m_nSlot : 0;
    const int32_t col2 = doc.FindTraitKey(kSimTrait2Name) >= 0 ? doc.GetTrait(doc.FindTraitKey(kSimTrait2Name))->m_nSlot : 1;
    const bool simulated = column == col1 || column == col2;
    if (kind != kSerialMarkerSegregation && kind != kSerialIntervalLinkage &&
        (source == 0 || (kind == kSerialBivariate && secondSource == 0)) && simulated && !MarkerSetRun()) {
        for (int32_t i = 0; i < model.nMap && i < CComputeModel::kMaxValues; ++i) {
            const int32_t c = model.analogChannel[i];
            if (c < 0) continue;
            const int32_t s = model.paramMap[i];
            const int32_t sampleColumn = s > 30 ? secondColumn : column;
            TakeAnalogue(set, s, GetIterationStatistic(c, iteration, sampleColumn == col2 ? 1 : 0));
        }
    }
    if (kind == kSerialTdt) return 0;
    if (cancelWord.load() == 1) return 1;

    // The limits a source model ran with in this iteration, for its slot s (an empty range
    // when they are not known: a marker set's per-trait model from another iteration).
    auto sourceLimits = [this, iteration](int32_t id, int32_t s) -> std::pair<double, double> {
        for (const RunLimits& l : m_runLimits)
            if (l.modelId == id && l.iteration == iteration && s >= 0 && static_cast<size_t>(s) < l.lower.size())
                return {l.lower[static_cast<size_t>(s)], l.upper[static_cast<size_t>(s)]};
        return {1.0, -1.0};
    };
    if (source > 0) {
        const CComputeModel* m = nullptr;
        if (const CResult* r = SourceResult(source, iteration, m); r != nullptr && m != nullptr) {
            // A source without a sex effect estimated one value for both sexes where this
            // model has one for each: the females' slots start from it too, so that a
            // sex-effect model begins where the model nested in it ended.
            const bool sharedBySexes = SexSpecificOverShared(*m, model);
            for (int32_t k = 0; k < m->nMap && static_cast<size_t>(k) < r->values.size(); ++k) {
                const int32_t s = m->paramMap[k];
                const double v = r->values[static_cast<size_t>(k)];
                const auto [lo, hi] = sourceLimits(m->modelId, s);
                TakeSourceValue(set, s, v, true, lo, hi);
                if (sharedBySexes && FemaleSlotOf(s) >= 0) TakeSourceValue(set, FemaleSlotOf(s), v, true, lo, hi);
            }
        }
    }
    if (secondSource > 0)
        if (const CComputeModel* m = doc.FindModel(secondSource))
            if (const CResult* r = iteration->FindResult(m->modelId))
                for (int32_t k = 0; k + 3 < m->nMap && static_cast<size_t>(k) < r->values.size(); ++k) {
                    const int32_t s = m->paramMap[k];
                    const double v = r->values[static_cast<size_t>(k)];
                    const auto [lo, hi] = sourceLimits(m->modelId, s);
                    if (s > 1) TakeSourceValue(set, s + 30, v, false, lo, hi);
                    else if (s == 0) TakeSourceValue(set, 1, v, false, lo, hi);
                }
    // The limits this model runs with, for the models that start from its result.
    RunLimits* own = nullptr;
    for (RunLimits& l : m_runLimits)
        if (l.modelId == model.modelId) own = &l;
    if (own == nullptr) own = &m_runLimits.emplace_back();
    own->modelId = model.modelId;
    own->iteration = iteration;
    own->lower.assign(set.lower, set.lower + set.size);
    own->upper.assign(set.upper, set.upper + set.size);
    return 0;
}

const CResult* CSerialRun::SourceResult(int32_t sourceId, const CIteration* iteration, const CComputeModel*& model) {
    model = doc.FindModel(sourceId);
    return model != nullptr && iteration != nullptr ? iteration->FindResult(model->modelId) : nullptr;
}

int32_t CSerialRun::RunDerivatives(CComputeModel& model) {
    COptim& o = *iterationOptim;
    const bool linkage = model.kind == kSerialLinkage;
    const double h = o.m_steps[0];
    // Every step 0: each run only evaluates the likelihood at the values. The linkage
    // likelihood searches its 60-slot parameters too.
    std::fill(o.m_steps.begin(), o.m_steps.end(), 0.0);
    if (linkage) std::fill(o.m_steps60.begin(), o.m_steps60.end(), 0.0);
    // The segregation slots at the trait model's true values. A marker set has no trait
    // model: its linkage model is differentiated where it starts, at the values of the
    // segregation model it carries.
    if (!(linkage && MarkerSetRun()))
        for (int s = 0; s < kSlots30; ++s) o.m_values[static_cast<size_t>(s)] = doc.analogues[s];
    // A linkage model's likelihood is the linkage one, on the marker's tables.
    const auto evaluate = [&] { return linkage ? RunMarkerModel(model, o) : RunOptimiser(o); };
    const bool startFailed = evaluate() == kModelFailed;
    const double l0 = o.m_lnL;
    // The slopes are kept apart until every value is done, so that each likelihood is
    // evaluated at the start of all other values.
    struct Slope {
        double* value;
        double slope;
    };
    std::vector<Slope> slopes;
    for (int32_t i = 0; i < model.nMap && i < CComputeModel::kMaxValues; ++i) {
        const int32_t s = model.paramMap[i];
        // The value's place: a 30-slot slot; a linkage model's entry s >= 0 is its linkage
        // parameter s (60-slot set), an entry s < 0 its segregation slot -s - 1.
        double* value = nullptr;
        double lower = 0.0, upper = 0.0;
        if (linkage && s >= 0) {
            if (s >= kSlots60) continue;
            const auto u = static_cast<size_t>(s);
            value = &o.m_values60[u], lower = o.m_lower60[u], upper = o.m_upper60[u];
        } else {
            const int32_t slot = linkage ? -s - 1 : s;
            if (slot < 0 || slot >= kSlots30) continue;
            const auto u = static_cast<size_t>(slot);
            value = &o.m_values[u], lower = o.m_lower[u], upper = o.m_upper[u];
        }
        const double base = *value;
        double sum = 0.0;
        int count = 0;
        for (const double d : {h, -h}) {
            // A step of 0 gives no difference quotient, nor does a start without a likelihood.
            if (d == 0.0 || startFailed) continue;
            const double v = base + d;
            if (!(lower < v && v < upper)) continue;
            *value = v;
            if (evaluate() != kModelFailed) {
                sum += (o.m_lnL - l0) / d;
                ++count;
            }
            *value = base;
        }
        slopes.push_back({value, count > 0 ? sum / count : kMissingDouble});
    }
    for (const Slope& s : slopes) *s.value = s.slope;
    o.m_lnL = startFailed ? kMissingDouble : l0;
    return cancelWord.load() == 1 ? kModelStopped : kModelDone;
}

void CSerialRun::StoreResult(const CComputeModel& model, bool failed) {
    if (!currentIteration) return;
    auto r = std::make_unique<CResult>();
    r->label = resultText;
    r->modelId = model.modelId;
    const int32_t n = std::clamp(model.nMap, 0, CComputeModel::kMaxValues);
    std::vector<double> values(static_cast<size_t>(n), kMissingDouble);
    const COptim* o = iterationOptim.get();
    if (failed || storeFailedResult || o == nullptr) {
        r->lnL = r->auxValue = kMissingDouble;
    } else {
        const int32_t kind = model.kind;
        const bool thirty = kind == kSerialSegregation || kind == kSerialMarkerSegregation;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t s = model.paramMap[i];
            if (thirty) {
                if (s >= 0 && s < kSlots30) values[static_cast<size_t>(i)] = o->m_values[static_cast<size_t>(s)];
            } else if (s >= 0) {
                if (s < kSlots60) values[static_cast<size_t>(i)] = o->m_values60[static_cast<size_t>(s)];
            } else {
                // A negative entry names a 30-slot value: -(s + 1) for slot s, but the
                // interval-linkage entries -1 ... -4 name slots 1 ... 4.
                const int32_t slot = kind == kSerialIntervalLinkage ? -s : -s - 1;
                if (slot >= 0 && slot < kSlots30) values[static_cast<size_t>(i)] = o->m_values[static_cast<size_t>(slot)];
            }
        }
        r->lnL = o->m_lnL;
        r->auxValue = startLnL;
        if (kind == kSerialTdt) r->lnL = r->auxValue = kMissingDouble;
        if (kind == kSerialVarianceComponents) r->auxValue = markerValue;
        if (!resultText.empty()) r->auxValue = alleleProportion;
        if (kind == kSerialIntervalLinkage) r->auxValue = kMissingDouble;
    }
    r->SetValues(values);
    currentIteration->AddResult(std::move(r));
}

}  // namespace orv
