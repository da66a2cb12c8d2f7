/*
 * Estimates one marker pair for the LD tables with the two-marker linkage engine. Estimate copies
 * both markers from the source document into the working marker traits, reloading the first only
 * when it changes, so a row's pairs share one load. RunPairModel then runs the optimiser twice,
 * with and without disequilibrium. Each run builds the kernel's family tables for the pair, and
 * PairKernelScope frees them on every exit. MakeLdPairTraits must have made the working traits
 * first; without them every pair comes back code 2.
 */
#include "simul/ldpairmodel.h"

#include <algorithm>
#include <chrono>

#include "framework/core/dialogcontrols.h"
#include "framework/core/missing.h"
#include "models/markerslinkage.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/marker_tables.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "simul/markermodels.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"
#include "stats/kernel.h"

namespace orv {

namespace {

// Slots of the optimiser's 60 linkage values.
constexpr int kSlotFirstFrequency = 3;
constexpr int kSlotSecondFrequency = 7;
constexpr int kSlotDPrime = 11;

// Returns the first marker-type trait with that name, or null when the working trait has not been
// made.
TraitChar* WorkingMarker(CVesku1Doc& doc, const char* name) {
    for (const auto& t : doc.traitList)
        if (t && t->m_strName == name && t->m_nType == TraitChar::kMarker) return t.get();
    return nullptr;
}

// Does nothing; the optimiser gets it so a pair run reports no progress.
void NoProgress(void*, double*, double*, double, int32_t, int32_t*) {}

}  // namespace

// Each working trait is made only when absent, so repeated calls add none. The result is false
// when a creation fails.
bool MakeLdPairTraits(CMarkerSetDoc& doc) {
    for (const char* name : {CMarkersLinkageModel::kMarker1, CMarkersLinkageModel::kMarker2})
        if (WorkingMarker(doc, name) == nullptr && doc.MakeMarkerTrait(2, name) == nullptr) return false;
    return true;
}

bool LoadLdPairMarker(CMarkerSetDoc& doc, const CVesku1Doc& source, size_t marker, bool first,
                      std::string* chromosome) {
    if (marker >= doc.markerList.size() || !doc.markerList[marker]) return false;
    const CMarker& entry = *doc.markerList[marker];
    // The chromosome is reported before any check below, even when the load then fails.
    if (chromosome != nullptr) *chromosome = entry.m_strSecondName;
    const TraitChar* from = source.GetTrait(entry.m_nCode);
    TraitChar* to = WorkingMarker(doc, first ? CMarkersLinkageModel::kMarker1 : CMarkersLinkageModel::kMarker2);
    // Both slots are range-checked before they index ptextmas.
    if (from == nullptr || to == nullptr || from->m_nType != TraitChar::kMarker || from->m_nSlot < 0 ||
        from->m_nSlot >= kMaxTraitColumns || to->m_nSlot < 0 || to->m_nSlot >= kMaxTraitColumns)
        return false;
    const int32_t* codes = source.ptextmas[static_cast<size_t>(from->m_nSlot)].get();
    int32_t* column = doc.ptextmas[static_cast<size_t>(to->m_nSlot)].get();
    if (codes == nullptr || column == nullptr) return false;
    // The spreadsheet may be drawing the working traits meanwhile.
    auto lock = LockRecords(doc);
    to->CopyFrom(*from);
    // Copies the individuals both documents have and zeroes the rest of the column: 100 here and
    // 80 in the source copy 80 and zero 20.
    const int32_t n = std::max(0, std::min(doc.m_nIndividuals, source.m_nIndividuals));
    std::copy(codes, codes + n, column);
    std::fill(column + n, column + std::max(n, doc.m_nIndividuals), 0);
    return true;
}

CLdPairModel::CLdPairModel(CMarkerSetDoc& doc, const CVesku1Doc& source, std::atomic<int32_t>& stop)
    : m_doc(doc),
      m_source(source),
      m_stop(stop),
      m_staging(std::make_unique<CModelStaging>()),
      m_controls(std::make_unique<CControlMap>()) {
    // The staging names the document before the engine is built over it.
    m_staging->doc = &doc;
    m_engine = std::make_unique<CMarkersLinkageModel>(doc, *m_staging, *m_controls);
}

CLdPairModel::~CLdPairModel() = default;

LdPairResult CLdPairModel::Estimate(size_t first, size_t second) {
    LdPairResult r;
    if (m_loadedFirst != first) {
        // The cache is cleared before loading, so a failed load is retried on the next call.
        m_loadedFirst = static_cast<size_t>(-1);
        if (!LoadLdPairMarker(m_doc, m_source, first, true)) {
            r.code = 2;
            return r;
        }
        m_loadedFirst = first;
    }
    if (!LoadLdPairMarker(m_doc, m_source, second, false)) {
        r.code = 2;
        return r;
    }
    double values[kSlots60] = {};
    double lnL = 0.0;
    // The disequilibrium model runs first. Only when it finishes (0 or 3) does the model without
    // it run, reusing values after D' and both frequencies are taken.
    int32_t code = RunPairModel(1, values, lnL);
    if (code == 0 || code == 3) {
        r.dPrime = values[kSlotDPrime];
        r.p = values[kSlotFirstFrequency];
        r.q = values[kSlotSecondFrequency];
        r.lnL1 = lnL;
        code = RunPairModel(0, values, lnL);
        r.lnL0 = lnL;
    }
    // The second run's code decides the pair's code: 3 counts as finished, and a 2 or 1 from it
    // marks the pair unknown or stopped.
    r.code = code == 3 ? 0 : code;
    return r;
}

namespace {

// What a pair model leaves in the kernel goes with it: the families, the first marker's
// lists, the error lists of the builds, and what the pair published of the document unless
// the document had published it before.
class PairKernelScope {
public:
    explicit PairKernelScope(CVesku1Doc& doc) : m_doc(doc), m_hadPublished(PublishedStructureOwner() == &doc) {}
    // Runs on every return of RunPairModel, the early ones included.
    ~PairKernelScope() {
        FreeNuclearFamilies();
        FreeSavedFirstMarkerLists();
        ReleaseErrorLists();
        if (!m_hadPublished) ReleaseMarkerTables(m_doc);
    }

private:
    CVesku1Doc& m_doc;
    bool m_hadPublished;
};

}  // namespace

int32_t CLdPairModel::RunPairModel(int32_t disequilibrium, double* values60, double& lnL) {
    PairKernelScope kernelScope(m_doc);
    CMarkersLinkageModel& engine = *m_engine;
    if (!engine.PrepareMarkerPair(disequilibrium) || engine.m_pPanel == nullptr) return 2;
    CParamTable& panel = *engine.m_pPanel;
    CWorkArrays* work = m_doc.Work_Array.get();
    const TraitChar* marker1 = m_doc.GetTrait(m_doc.FindTraitKey(CMarkersLinkageModel::kMarker1));
    const TraitChar* marker2 = m_doc.GetTrait(m_doc.FindTraitKey(CMarkersLinkageModel::kMarker2));
    if (work == nullptr || marker1 == nullptr || marker2 == nullptr) return 2;

    // The optimiser as the engine's panel would start it.
    panel.StoreParameters();
    COptim optim;
    if (!optim.InitFromView(m_staging.get())) return 2;
    // The stop word goes to the optimiser as a plain int32_t pointer; this checks that the atomic
    // has that size and needs no lock.
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && std::atomic<int32_t>::is_always_lock_free);
    optim.SetParameters(panel.m_settings);
    optim.SetModel(panel.m_settings, &NoProgress, nullptr, kRunTamsel, reinterpret_cast<int32_t*>(&m_stop));
    // There are two entries per individual: 50 individuals give 100, and each array is made at
    // least that long.
    const size_t twoN = 2 * static_cast<size_t>(std::max(work->m_nIndividuals, 0));
    RunInputs inputs;
    // No trait is analysed: missing values, no covariate.
    inputs.trait.assign(std::max(twoN, work->dat.size()), kMissingFloat);
    inputs.covariate.assign(std::max(twoN, work->tdat.size()), kMissingFloat);
    inputs.probands = work->iProbStat;
    if (inputs.probands.size() < twoN) inputs.probands.resize(twoN, 0);
    inputs.mask = work->luk;

    // The kernel's tables: "Marker1" (the engine's second marker) first, its lists kept
    // aside, then "Marker2" (its first). A marker whose nuclear families cannot be built
    // leaves the pair unestimated.
    CMarkerKernelTables tables;
    if (tables.Build(m_doc, *marker1, true) != 0) return 2;
    inputs.savedGenotypePairs = tables.Pairs();
    // The first marker's lists are set aside before the second Build; the kernel arrays then reach
    // them through g_pSavedSpouses and g_pSavedMembAsOffspring.
    SaveFirstMarkerLists();
    const int32_t built = tables.Build(m_doc, *marker2, true);
    if (built != 0) {
        FreeSavedFirstMarkerLists();
        return 2;
    }
    inputs.genotypePairs = tables.Pairs();
    inputs.kernel = KernelArrays{NuclearGlobNumber, NuclearInNcv, Spouses, Members, MembAsOffspring,
                                 g_pSavedSpouses, g_pSavedMembAsOffspring};
    optim.SetInputs(std::move(inputs));
    std::vector<int32_t>& pairs = optim.m_inputs.genotypePairs;
    std::vector<int32_t>& saved = optim.m_inputs.savedGenotypePairs;
    const auto searchStart = std::chrono::steady_clock::now();
    // The genotype lists hold pairs of values, hence the counts of size / 2.
    int32_t result = optim.RunLinkage(pairs.data(), static_cast<int32_t>(pairs.size() / 2),
                                      static_cast<int32_t>(saved.size() / 2), saved.data());
    // searchSeconds accumulates over every run of this model.
    searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - searchStart).count();
    tables.Release();
    FreeSavedFirstMarkerLists();
    // A failed run leaves 2 in the status word; the stop word must not keep it.
    int32_t failed = 2;
    // Only a 2 is reset to 0; a 1, the stop request, stays for the loop to see.
    m_stop.compare_exchange_strong(failed, 0);
    // An optimiser stop with no 1 in the stop word is reported as not computable, so only a stop
    // asked through the word stops the loop.
    if (result == 1 && m_stop.load() != 1) result = 2;
    // The values are copied whatever the result; Estimate reads them only for 0 or 3.
    std::copy(optim.m_values60.begin(), optim.m_values60.end(), values60);
    lnL = optim.m_lnL;
    return result;
}

}  // namespace orv
