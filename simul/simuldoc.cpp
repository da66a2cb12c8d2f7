#include "simul/simuldoc.h"

#include <utility>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "serial/jointdistrib.h"
#include "serial/serialclasses.h"

namespace orv {

CSimulDoc::CSimulDoc() {
    RegisterSerialClasses();
    // The sample part of a new document: no individuals. Empty work arrays stand in for
    // the null ones of a sample that was never made, so the windows can read them; the
    // file stores the null object all the same (see the sample document's store).
    Work_Array = std::make_unique<CWorkArrays>();
}

CSimulDoc::~CSimulDoc() = default;

bool CSimulDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return false;
    // The contents were cleared: an empty sample part again.
    if (!Work_Array && m_nIndividuals == 0) Work_Array = std::make_unique<CWorkArrays>();
    sourceSample = nullptr;
    return true;
}

bool CSimulDoc::CanClose() {
    if (runningMark.load() == 1) {
        MessageBox(kMsgSimulationRunning, std::string(), MB_OK);
        return false;
    }
    return CVesku1Doc::CanClose();
}

CComputeModel* CSimulDoc::FindModel(int32_t modelId) const {
    for (const auto& m : computeModels)
        if (m->modelId == modelId) return m.get();
    return nullptr;
}

// ---- The .sim file

namespace {

[[noreturn]] void Corrupt(const char* what) { throw CArchiveException(CArchiveException::badCount, what); }

void StoreFlags(CArchive& ar, const std::vector<int32_t>& flags, int32_t count) {
    for (int32_t i = 0; i < count; ++i) ar << (static_cast<size_t>(i) < flags.size() ? flags[static_cast<size_t>(i)] : 0);
}

// count flags (0/1) and the number of those equal to 1.
std::vector<int32_t> LoadFlags(CArchive& ar, int32_t count, int32_t& set) {
    if (static_cast<uint64_t>(count) * 4 > ar.Remaining()) Corrupt("missing-value pattern longer than the file");
    std::vector<int32_t> flags(static_cast<size_t>(count));
    set = 0;
    for (int32_t& f : flags) {
        ar >> f;
        if (f == 1) ++set;
    }
    return flags;
}

}  // namespace

void CSimulDoc::Store(CArchive& ar) {
    // A document whose contents were cleared (a new marker set) has no sample part either:
    // the empty stand-in, which stores as the null work arrays.
    if (!Work_Array && m_nIndividuals == 0) Work_Array = std::make_unique<CWorkArrays>();
    const int32_t n = nPositions;
    ar << lastModelId << pedigreeMode << n << traitMissingCount << nextTestId << statisticsOnly;
    if (KeepsStructureArrays() && n > 0) {
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i) {
                const size_t r = static_cast<size_t>(j), c = static_cast<size_t>(i);
                ar << (r < corrSums.size() && c < corrSums[r].size() ? corrSums[r][c] : 0.0f);
            }
        for (int32_t i = 0; i + 1 < n; ++i)
            for (int32_t j = 0; j <= i; ++j) {
                const size_t r = static_cast<size_t>(i), c = static_cast<size_t>(j);
                ar << (r < relationCodes.size() && c < relationCodes[r].size() ? relationCodes[r][c] : 0);
            }
    }
    if (traitMissingCount > 0) StoreFlags(ar, traitMissing, traitMissingCount);
    CVesku1Doc::Serialize(ar);
    ar << markerMissingCount;
    if (markerMissingCount > 0) StoreFlags(ar, markerMissing, markerMissingCount);
    StoreObList(ar, computeModels);
    simulModel.Serialize(ar);
    StoreObList(ar, lhRatioTests);
    seance.Serialize(ar);
    StoreObList(ar, statValues);
    if (pedigreeMode == kAscertainment) ascertModel.Serialize(ar);
}

void CSimulDoc::Load(CArchive& ar) {
    int32_t n = 0, c = 0;
    ar >> lastModelId >> pedigreeMode >> n >> c >> nextTestId >> statisticsOnly;
    nPositions = n;
    traitMissingCount = c;
    if (KeepsStructureArrays() && n > 0) {
        const uint64_t cells = static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
        const uint64_t codes = static_cast<uint64_t>(n) * static_cast<uint64_t>(n - 1) / 2;
        if ((cells + codes) * 4 > ar.Remaining()) Corrupt("pedigree-structure arrays longer than the file");
        corrSums.assign(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(n)));
        for (auto& row : corrSums)
            for (float& v : row) ar >> v;
        relationCodes.clear();
        for (int32_t i = 0; i + 1 < n; ++i) {
            relationCodes.emplace_back(static_cast<size_t>(i) + 1);
            for (int32_t& v : relationCodes.back()) ar >> v;
        }
    }
    if (c > 0) traitMissing = LoadFlags(ar, c, traitMissingSet);

    CVesku1Doc::Serialize(ar);  // sets the archive's file version

    if (ar.GetFileVersion() >= 6) {
        int32_t m = 0;
        ar >> m;
        markerMissingCount = m;
        if (m > 0) markerMissing = LoadFlags(ar, m, markerMissingSet);
    }
    LoadObList(ar, computeModels);
    // The channel maps are not stored: every model gets its map back from its kind, settings
    // and slot list, whoever opens the file.
    for (const auto& m : computeModels) BuildSerialParamMap(*m);
    simulModel.Serialize(ar);
    ar.SetLoadedSimulatedTest(nullptr);
    LoadObList(ar, lhRatioTests);
    if (CObject* loaded = ar.GetLoadedSimulatedTest()) {
        simulatedTestLoaded = 1;
        simulatedTest = static_cast<CSimulLHRatio*>(loaded);
    }
    seance.Serialize(ar);
    LoadObList(ar, statValues);
    if (pedigreeMode == kAscertainment) ascertModel.Serialize(ar);
}

void CSimulDoc::Adopt(CSimulDoc& fresh) {
    TakeLoadedFile(fresh);
    std::swap(seance, fresh.seance);
    std::swap(computeModels, fresh.computeModels);
    std::swap(lastModelId, fresh.lastModelId);
    std::swap(simulModel, fresh.simulModel);
    std::swap(ascertModel, fresh.ascertModel);
    std::swap(pedigreeMode, fresh.pedigreeMode);
    std::swap(nPositions, fresh.nPositions);
    std::swap(corrSums, fresh.corrSums);
    std::swap(relationCodes, fresh.relationCodes);
    std::swap(traitMissing, fresh.traitMissing);
    std::swap(traitMissingCount, fresh.traitMissingCount);
    std::swap(traitMissingSet, fresh.traitMissingSet);
    std::swap(markerMissing, fresh.markerMissing);
    std::swap(markerMissingCount, fresh.markerMissingCount);
    std::swap(markerMissingSet, fresh.markerMissingSet);
    std::swap(lhRatioTests, fresh.lhRatioTests);
    std::swap(statValues, fresh.statValues);
    std::swap(nextTestId, fresh.nextTestId);
    std::swap(statisticsOnly, fresh.statisticsOnly);
    // The simulated test of the file read (the last one loaded); the old list is gone.
    simulatedTestLoaded = fresh.simulatedTestLoaded;
    simulatedTest = fresh.simulatedTest;
    // The view's choice pointed into the old model list.
    activeModel = nullptr;
    // A file without a sample part holds null work arrays: the empty stand-in again.
    if (!Work_Array && m_nIndividuals == 0) Work_Array = std::make_unique<CWorkArrays>();
}

void CSimulDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        Store(ar);
        return;
    }
    auto fresh = std::make_unique<CSimulDoc>();
    fresh->Load(ar);
    Adopt(*fresh);
}

// ---- Results for the formula engine

bool CSimulDoc::FindSerialModel(const std::string& name, SerialModelInfo& info) const {
    for (const auto& m : computeModels)
        if (EqualNoCase(m->GetName(), name)) {
            info = {m->modelId, m->kind, m->nMap, m->nReplicates};
            return true;
        }
    return false;
}

int32_t CSimulDoc::SerialAnalogChannel(int32_t modelId, int32_t valueIndex) const {
    const CComputeModel* m = FindModel(modelId);
    if (m == nullptr || valueIndex < 0 || valueIndex >= CComputeModel::kMaxValues) return -1;
    return m->analogChannel[valueIndex];
}

bool CSimulDoc::FindSerialTest(const std::string& name, SerialTestInfo& info) const {
    bool found = false;
    for (const auto& t : lhRatioTests)
        if (EqualNoCase(t->name, name)) {
            info = {t->freeModelId, t->limitedModelId, t->df};
            found = true;
        }
    return found;
}

int32_t CSimulDoc::SerialReplicates(int32_t modelId) const {
    const CComputeModel* m = FindModel(modelId);
    return m != nullptr ? m->nReplicates : 1;
}

bool CSimulDoc::GetSerialResult(int32_t row, int32_t modelId, int32_t repetition, SerialResultView& out) const {
    if (row < 0 || static_cast<size_t>(row) >= seance.iterations.size()) return false;
    const CResult* r = seance.iterations[static_cast<size_t>(row)]->FindResultAt(modelId, repetition);
    if (r == nullptr) return false;
    out = {r->values.data(), static_cast<int32_t>(r->values.size()), r->lnL, r->auxValue};
    return true;
}

double CSimulDoc::GetSerialStatistic(int32_t row, int32_t channel) const {
    if (row < 0 || static_cast<size_t>(row) >= seance.iterations.size()) return kMissingDouble;
    return GetIterationStatistic(channel, seance.iterations[static_cast<size_t>(row)].get(), 0);
}

}  // namespace orv
