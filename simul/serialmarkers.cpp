// The steps of the marker models of a serial run: model-based linkage (kind 1), marker
// segregation (kind 2), the transmission tests (kind 3) and interval linkage through the
// outside program (kind 12). The steps that need no run are in simul/markermodels.cpp.
//
// The kernel's tables are process-wide; the run holds the run token, so no window's
// maximisation or other run reads them while a model here rebuilds them. They are freed
// again after every marker model.
#include <algorithm>
#include <array>

#include "framework/core/missing.h"
#include "models/markercheck.h"
#include "models/tdtbridges.h"
#include "optim/optim.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"

namespace orv {

namespace {

int32_t* TextColumn(CVesku1Doc& doc, int32_t slot) {
    return slot >= 0 && slot < kMaxTraitColumns ? doc.ptextmas[static_cast<size_t>(slot)].get() : nullptr;
}

}  // namespace

int32_t CSerialRun::PrepareMarkerModel(CComputeModel& model) {
    const int32_t kind = model.kind;
    const ModelSettings& settings = staging.settings;
    CWorkArrays* work = doc.Work_Array.get();
    if (work == nullptr || !iterationOptim) return kModelFailed;
    COptim& optim = *iterationOptim;
    const int32_t N = std::min(doc.m_nIndividuals, work->m_nIndividuals);

    // The model's marker: a marker trait of the document, by the key of settings word 10.
    TraitChar* marker = doc.GetTrait(settings.Segr().markerKey);
    if (marker == nullptr || marker->m_nType != TraitChar::kMarker || !marker->Loci || marker->Loci->m_codes.empty())
        return kModelFailed;
    const int32_t* markerCodes = TextColumn(doc, marker->m_nSlot);
    if (markerCodes == nullptr) return kModelFailed;

    const TraitChar* analysed = marker;
    const auto maskUntyped = [&](const int32_t* codes) {
        const int32_t open = MaskUntypedPedigrees(work->ins, codes, N, optim.m_luk);
        if (!optim.m_inputs.mask.empty() && optim.m_inputs.mask.size() >= optim.m_luk.size())
            std::copy(optim.m_luk.begin(), optim.m_luk.end(), optim.m_inputs.mask.begin());
        return open;
    };
    if (kind == kSerialMarkerSegregation || kind == kSerialTdt) {
        // The marker recoded as the iteration's diallelic temporary trait.
        int32_t* temp = TextColumn(doc, tempTraitColumn);
        if (tempTrait == nullptr || temp == nullptr) return kModelFailed;
        RecodingMap map{};
        std::copy_n(model.variant.m_words.begin(), map.size(), map.begin());
        std::array<int32_t, 100> other{};
        if (MarkerSetRun()) {
            alleleProportion = 0.0f;
            AlleleSelection selection{};
            for (size_t k = 0; k < model.variant.m_pairs.size(); ++k) {
                selection[2 * k] = model.variant.m_pairs[k][0];
                selection[2 * k + 1] = model.variant.m_pairs[k][1];
            }
            if (!RebuildRecodingMap(*marker, markerReplicate, selection, map, other, resultText)) return kModelFailed;
        }
        RecodeMarker(map, markerCodes, temp, N);
        if (maskUntyped(temp) == 0) return kModelFailed;
        if (MarkerSetRun()) {
            int64_t sum = 0, typed = 0;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t c = markerCodes[i];
                if (c <= 0 || c >= static_cast<int32_t>(other.size()) || temp[i] <= 0) continue;
                sum += other[static_cast<size_t>(c)];
                ++typed;
            }
            alleleProportion = typed > 0 ? static_cast<float>(static_cast<double>(sum) / (2.0 * typed)) : 0.0f;
        }
        analysed = tempTrait;
    } else if (MarkerSetRun()) {
        if (maskUntyped(markerCodes) == 0) return kModelFailed;
    }

    // The kernel's tables of the analysed marker; kinds 1 and 2 build the nuclear families.
    const bool families = kind == kSerialLinkage || kind == kSerialMarkerSegregation;
    const int32_t built = markerTables.Build(doc, *analysed, families);
    if (built == 2) return kModelFailed;
    if (built == 1) {
        // Inconsistent genotypes: this model's result is stored as failed and the iteration
        // goes on with the next model.
        storeFailedResult = true;
        return kModelDone;
    }
    // A marker set's linkage model: the library reads the marker's number of alleles from
    // the settings, which hold those of the marker the model was added on.
    if (MarkerSetRun() && kind == kSerialLinkage && staging.settings.Code() != kCodeTwoMarkers && analysed->Loci)
        staging.settings.Linkage().alleleCount = analysed->Loci->GetLocus(0)->m_alleles.m_nCount;
    if (families) {
        optim.m_inputs.genotypePairs = markerTables.Pairs();
        optim.m_inputs.kernel = KernelArrays{NuclearGlobNumber, NuclearInNcv, Spouses, Members, MembAsOffspring,
                                             nullptr, nullptr};
    }
    if (kind == kSerialTdt) {
        tdtSorted = NonFounderValues(work->dat, work->mmm, N);
        if (!TdtThresholdPairs(tdtSorted, model.initSource, tdtPairs)) {
            markerTables.Release();
            return kModelFailed;
        }
    }
    return kModelDone;
}

void CSerialRun::SetMarkerFrequencies(COptim& optim) const {
    const ModelSettings& settings = staging.settings;
    if (settings.Code() == kCodeTwoMarkers) return;
    const TraitChar* marker = doc.GetTrait(settings.Segr().markerKey);
    if (marker == nullptr) return;
    // The frequencies the linkage window starts the same marker from, rows 53 to 56; an
    // allele the marker does not have keeps 0. A frequency the model holds (fixed in its
    // window) keeps the value it was held at.
    constexpr int kFirstFrequency = 3, kFrequencies = 4;
    std::array<double, kFrequencies> f{};
    if (ComputeAlleleFrequencies(doc, *marker, f.data(), kFrequencies) < 1) return;
    for (int k = 0; k < kFrequencies; ++k) {
        const auto s = static_cast<size_t>(kFirstFrequency + k);
        if (optim.m_linkFlags[s] == 0 && staging.params[50 + s].position >= 0) continue;
        optim.m_values60[s] = f[k];
    }
}

int32_t CSerialRun::RunMarkerModel(CComputeModel& model, COptim& optim) {
    switch (model.kind) {
        case kSerialLinkage: {
            // A marker set's marker changes with every case, and so do its alleles (a
            // haplotype of two markers has two to four): the marker allele frequencies start
            // from the current marker's, not from those of the marker the model was added on,
            // which would give an allele it did not have the frequency 0 and make the case
            // not computable.
            if (MarkerSetRun()) SetMarkerFrequencies(optim);
            std::vector<int32_t>& pairs = optim.m_inputs.genotypePairs;
            const int32_t r = optim.RunLinkage(pairs.empty() ? nullptr : pairs.data(),
                                               static_cast<int32_t>(pairs.size() / 2), 0, nullptr);
            // A failed linkage run writes 2 into the status word, which is the run's stop word
            // here: this model failed, the run goes on (a stop asked for meanwhile stays).
            int32_t failed = 2;
            cancelWord.compare_exchange_strong(failed, 0);
            return r;
        }
        case kSerialMarkerSegregation:
            optim.m_nRunType = kRunMarkerSegrErr;
            return RunOptimiser(optim);
        case kSerialTdt:
            break;
        default:
            return kModelFailed;
    }

    // The transmission tests, on the codes the kernel holds (the tests write the parents'
    // implied codes into them: every pair starts from the recoded ones).
    const ModelSettings& settings = staging.settings;
    const int32_t published = g_pMarkerGenotypes != nullptr ? PublishedMarkerCodeCount() : 0;
    if (published <= 0) return kModelFailed;
    const std::vector<int32_t> codes(g_pMarkerGenotypes, g_pMarkerGenotypes + published);
    const float* trait = optim.m_inputs.trait.data();
    const int32_t pairs = static_cast<int32_t>(tdtPairs.size());

    // The outside programs once, for the single pair whose results carry their P-values.
    double fbatP = kMissingDouble, qtdtPlain = kMissingDouble, qtdtCp = kMissingDouble;
    const bool codesForAll = published >= doc.m_nIndividuals + 1 &&
                             optim.m_inputs.trait.size() >= static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    if (pairs == 1 && programs && codesForAll) {
        if (settings.Tdt().fbat == 1 && !programs->Paths().fbat.empty()) {
            // FBAT's identifiers are pedigree x 100 + member: said once, not each iteration.
            if (!FbatIdentifiersUnique(doc)) {
                MessageOnce(kMsgFbatMembers);
            } else {
                double p = kMissingDouble;
                if (programs->Fbat(doc, codes.data(), trait, p)) fbatP = p;
            }
        }
        if (settings.Tdt().qtdt == 1 && !programs->Paths().qtdt.empty()) {
            double plain = kMissingDouble, cp = kMissingDouble;
            if (programs->Qtdt(doc, codes.data(), trait, plain, cp)) {
                qtdtPlain = plain;
                qtdtCp = cp;
            }
        }
    }
    const int32_t sampling = std::clamp(settings.Tdt().sampling, 0, 2);
    for (int32_t j = 0; j < pairs; ++j) {
        std::copy(codes.begin(), codes.end(), g_pMarkerGenotypes);
        std::array<float, 30> results;
        results.fill(kMissingFloat);
        results[0] = tdtPairs[static_cast<size_t>(j)].upper;
        results[1] = tdtPairs[static_cast<size_t>(j)].lower;
        AssociationTests(trait, results.data(), sampling, optim.m_luk.data(), static_cast<int32_t>(tdtSorted.size()),
                         tdtSorted.data(), nullptr);
        PlaceTdtResults(results, j, pairs, fbatP, qtdtCp, qtdtPlain, optim.m_values60.data());
    }
    std::copy(codes.begin(), codes.end(), g_pMarkerGenotypes);
    return cancelWord.load() == 1 ? kModelStopped : kModelDone;
}

int32_t CSerialRun::RunIntervalLinkage(CComputeModel& model) {
    (void)model;
    if (!iterationOptim || !programs) return kModelFailed;
    COptim& o = *iterationOptim;
    const ModelSettings& s = staging.settings;
    IntervalLinkageRequest request;
    request.marker1 = doc.GetTrait(s.Interval().marker1);
    request.marker2 = doc.GetTrait(s.Interval().marker2);
    request.trait1 = doc.GetTrait(s.Interval().trait1);
    const bool twoTraits = s.Interval().traits == 2;
    request.trait2 = twoTraits ? doc.GetTrait(s.Interval().trait2) : nullptr;
    request.fraction = static_cast<float>(s.Interval().fraction / 1e8);
    request.equalVariances = s.Interval().equalVariances;
    const auto isMarker = [](const TraitChar* t) { return t != nullptr && t->m_nType == TraitChar::kMarker; };
    if (!isMarker(request.marker1) || !isMarker(request.marker2) || request.trait1 == nullptr ||
        (twoTraits && request.trait2 == nullptr))
        return kModelFailed;

    // The program is waited for here; Serial/Cancel stops it at its next second.
    std::atomic<bool> cancel{cancelWord.load() == 1};
    const auto progress = [this, &cancel](int32_t seconds) {
        if (cancelWord.load() == 1) cancel = true;
        ShowCounters(seconds);
    };
    const IntervalRunOutcome outcome = programs->IntervalLinkage(doc, request, &cancel, progress);
    if (outcome.end == IntervalRunEnd::kCancelled) return kModelStopped;
    if (outcome.end == IntervalRunEnd::kNotStarted) {
        if (!outcome.error.empty()) MessageOnce(outcome.error);
        return kModelFailed;
    }
    for (int i = 0; i < kSlots60; ++i) o.m_values60[static_cast<size_t>(i)] = outcome.results.estimates[static_cast<size_t>(i)];
    for (int i = 0; i < 5; ++i) o.m_values[static_cast<size_t>(i)] = outcome.results.results[static_cast<size_t>(i)];
    o.m_lnL = o.m_values[4];
    startLnL = kMissingDouble;
    if (IsMissing(o.m_lnL)) return kModelFailed;
    return cancelWord.load() == 1 ? kModelStopped : kModelDone;
}

void CSerialRun::FinishMarkerModel(CComputeModel& model) {
    if (model.kind == kSerialMarkerSegregation && iterationOptim && !storeFailedResult) {
        COptim& o = *iterationOptim;
        MarkerSegregationDerived(o.m_values.data(), o.m_stdErrors.data(), o.m_correlations[12]);
    }
    markerTables.Release();
    tdtPairs.clear();
    tdtSorted.clear();
}

}  // namespace orv
