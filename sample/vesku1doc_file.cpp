// The Sample document's contents handling, its .smp file and its sample statistics.
//
// File layout (little-endian, archive encodings for texts, objects and lists):
//   version (int, 8 when written), two texts, N, integer / real / text-code column counts,
//   next trait key, the columns (N + 1 values each, integer store, real store, text-code
//   store), the work arrays object, the trait list, the individuals, the results tables,
//   the pedigrees, then the curve list (count, highest id, modified flag, its object list).
// Older versions have the same layout; only the element readers differ (they consult the
// version the loading archive carries).
//
// Loading trusts nothing in the file: every count and length is checked before anything is
// allocated, the whole file is read into a fresh document, and the structure is checked as
// a whole (N and P against the lists, the pedigree row ranges, the nuclear-family records,
// every trait's column slot) before this document takes the contents over. Nuclear-family
// records stored in an order the computations cannot peel are built anew from the
// individuals (the document is then left modified).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/statistics.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

constexpr int32_t kCurrentFileVersion = 8;
constexpr int32_t kOldestFileVersion = 0;

[[noreturn]] void Corrupt(const char* what) { throw CArchiveException(CArchiveException::badCount, what); }

// ---- Columns

template <class T>
void StoreColumn(CArchive& ar, const T* column, int32_t n, T missing) {
    // Entry N belongs to no individual; it is written as the missing value.
    for (int32_t i = 0; i < n; ++i) ar << (column != nullptr ? column[i] : missing);
    ar << missing;
}

template <class T>
std::unique_ptr<T[]> LoadColumn(CArchive& ar, int32_t n) {
    auto column = std::make_unique<T[]>(static_cast<size_t>(n) + 1);
    for (int32_t i = 0; i <= n; ++i) ar >> column[i];
    return column;
}

// ---- Lists of classes that a higher layer provides (results tables)

void StoreForeignList(CArchive& ar, const std::vector<std::unique_ptr<CObject>>& list) { StoreObList(ar, list); }

// Elements must be new objects of the named class (another class is refused). When that
// class is not registered, a list with elements cannot be read: refused as a file of an
// unknown class.
void LoadForeignList(CArchive& ar, std::vector<std::unique_ptr<CObject>>& list, const char* className) {
    const uint32_t n = ar.ReadCount(2);
    std::vector<std::unique_ptr<CObject>> loaded;
    if (n > 0) {
        const CRuntimeClass* cls = FindRuntimeClass(className);
        if (cls == nullptr)
            throw CArchiveException(CArchiveException::badClass, std::string("no class ") + className);
        loaded.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            CObject* obj = ar.ReadObject(cls);
            if (obj == nullptr || ar.LastWasBackReference())
                throw CArchiveException(CArchiveException::badIndex, "list entry is not a new object");
            loaded.emplace_back(obj);
        }
    }
    list = std::move(loaded);
}

// ---- Checks of a loaded sample

bool NonDecreasing(const int32_t* a, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (a[i + 1] < a[i]) return false;
    return true;
}

// The pedigree structure of the work arrays against the document's lists: everything a
// computation indexes with must lie inside the arrays and the pedigrees.
void CheckStructure(const CVesku1Doc& d) {
    const CWorkArrays& wa = *d.Work_Array;
    const int32_t n = d.m_nIndividuals;
    if (wa.m_nIndividuals != n) Corrupt("work arrays and sample disagree on N");
    if (static_cast<size_t>(n) != d.indList.size()) Corrupt("individual list length differs from N");
    const int32_t P = wa.m_nPedigrees;
    if (P < 0 || static_cast<size_t>(P) != d.sampleList.size()) Corrupt("pedigree list length differs from P");
    const size_t headers = static_cast<size_t>(P) + 2;
    if (wa.ins.size() < headers || wa.ips.size() < headers || wa.icvl.size() < headers)
        Corrupt("work arrays incomplete");
    if (n > 0 && (wa.mmm.empty() || wa.ncv.empty() || wa.iProbStat.empty())) Corrupt("work arrays incomplete");
    if (P > 0 && wa.luk.empty()) Corrupt("work arrays incomplete");

    const int32_t* ins = wa.ins.data();
    const int32_t* ips = wa.ips.data();
    const int32_t* icvl = wa.icvl.data();
    if (ins[0] != P || ips[0] != P || icvl[0] != P) Corrupt("pedigree count of the work arrays");
    if (ins[1] < 0 || !NonDecreasing(ins, 1, P + 1) || ins[P + 1] > n) Corrupt("pedigree row ranges");
    if (ips[1] < 0 || !NonDecreasing(ips, 1, P + 1)) Corrupt("nuclear-family counts");
    const int32_t ncvLength = wa.NcvLength();
    if (icvl[1] < 0 || !NonDecreasing(icvl, 1, P + 1) || icvl[P + 1] > ncvLength) Corrupt("nuclear-family offsets");

    for (int32_t k = 0; k < P; ++k) {
        const int32_t size = ins[k + 2] - ins[k + 1];
        if (d.sampleList[static_cast<size_t>(k)]->GetMemberCount() != size) Corrupt("pedigree member count");
        int32_t records = 0;
        for (int32_t pos = icvl[k + 1]; pos < icvl[k + 2];) {
            if (pos > icvl[k + 2] - 4) Corrupt("nuclear-family record cut off");
            const int64_t children = int64_t{wa.ncv[pos]} - 2;
            if (children < 1 || children > icvl[k + 2] - pos - 4) Corrupt("nuclear-family record length");
            const int32_t pivot = wa.ncv[pos + 1];
            if (pivot == 0 || pivot < -size || pivot > size) Corrupt("nuclear-family pivot");
            for (int64_t f = 2; f < 4 + children; ++f)
                if (wa.ncv[pos + f] < 1 || wa.ncv[pos + f] > size) Corrupt("member number of a nuclear family");
            pos += 4 + static_cast<int32_t>(children);
            ++records;
        }
        if (ips[k + 2] - ips[k + 1] != records || records > CWorkArrays::kMaxFamilies)
            Corrupt("nuclear-family count of a pedigree");
    }

    // Parent numbers of the individuals index their pedigree's members (the individuals
    // before the first pedigree count as one group).
    std::vector<int32_t> groupSize(static_cast<size_t>(n), ins[1]);
    for (int32_t k = 0; k < P; ++k)
        for (int32_t row = ins[k + 1]; row < ins[k + 2]; ++row) groupSize[static_cast<size_t>(row)] = ins[k + 2] - ins[k + 1];
    for (int32_t row = 0; row < n; ++row) {
        const CObInd& ind = *d.indList[static_cast<size_t>(row)];
        const int32_t g = groupSize[static_cast<size_t>(row)];
        if (ind.GetPedigreeNumber() < 0 || ind.GetPedigreeNumber() > P) Corrupt("pedigree number of an individual");
        if (ind.GetFatherNumber() < 0 || ind.GetFatherNumber() > g || ind.GetMotherNumber() < 0 || ind.GetMotherNumber() > g)
            Corrupt("parent number of an individual");
    }
}

// Every descriptor has a known type and a column slot inside the store of that type.
void CheckTraits(const CVesku1Doc& d) {
    for (const auto& t : d.traitList) {
        int32_t columns = 0;
        switch (t->m_nType) {
            case TraitChar::kInteger: columns = d.m_nIntColumns; break;
            case TraitChar::kReal: columns = d.m_nRealColumns; break;
            case TraitChar::kText:
            case TraitChar::kMarker:
                columns = d.m_nTextColumns;
                if (!t->Phenotypes || !t->Loci) Corrupt("coded trait without code lists");
                break;
            default: Corrupt("unknown trait type");
        }
        if (t->m_nSlot != -1 && (t->m_nSlot < 0 || t->m_nSlot >= columns)) Corrupt("trait column slot outside its store");
    }
}

// Files written by an earlier build of the program can hold, for a parent with three or
// more nuclear families, records in an order the likelihood library cannot peel (it then
// computes a wrong likelihood without a word). When any pedigree's stored records are so,
// the structure of the whole sample is built anew from the individuals, as for a new
// sample; the mask, sexes and proband codes stay as loaded. True when it was rebuilt. A
// sample the build refuses (a loop and the like) is refused as a corrupt file.
bool RepairPeelingOrder(CVesku1Doc& d) {
    CWorkArrays& wa = *d.Work_Array;
    bool usable = true;
    for (int32_t k = 0; k < wa.m_nPedigrees && usable; ++k) usable = wa.SatisfiesPeelingInvariants(k);
    if (usable) return false;
    // A rejection is reported as a corrupt file.
    if (!wa.BuildPedigreeStructure(d).empty()) Corrupt("pedigree structure cannot be built");
    CheckStructure(d);
    return true;
}

// Reads a whole sample into d (a fresh document). True when the pedigree structure had to
// be built anew (see RepairPeelingOrder).
bool LoadSample(CArchive& ar, CVesku1Doc& d) {
    int32_t version = 0;
    ar >> version;
    if (version < kOldestFileVersion || version > kCurrentFileVersion)
        throw CArchiveException(CArchiveException::badSchema, "unknown sample file version");
    d.m_nFileVersion = version;
    ar.SetFileVersion(version);
    ar >> d.m_strStored1 >> d.m_strStored2;

    int32_t n = 0, nI = 0, nR = 0, nT = 0, nextKey = 0;
    ar >> n >> nI >> nR >> nT >> nextKey;
    if (n < 0 || n == std::numeric_limits<int32_t>::max()) Corrupt("number of individuals");
    for (int32_t count : {nI, nR, nT})
        if (count < 0 || count > kMaxTraitColumns) Corrupt("column count");
    // The columns must be in the file before any of them is allocated.
    const uint64_t columnBytes = static_cast<uint64_t>(nI + nR + nT) * (static_cast<uint64_t>(n) + 1) * 4u;
    if (columnBytes > ar.Remaining()) throw CArchiveException(CArchiveException::endOfFile, "columns cut off");
    d.m_nIndividuals = n;
    d.m_nIntColumns = nI;
    d.m_nRealColumns = nR;
    d.m_nTextColumns = nT;
    d.m_nNextTraitKey = nextKey;
    for (int32_t s = 0; s < nI; ++s) d.pmas[static_cast<size_t>(s)] = LoadColumn<int32_t>(ar, n);
    for (int32_t s = 0; s < nR; ++s) d.pxmas[static_cast<size_t>(s)] = LoadColumn<float>(ar, n);
    for (int32_t s = 0; s < nT; ++s) d.ptextmas[static_cast<size_t>(s)] = LoadColumn<int32_t>(ar, n);

    CObject* wa = ar.ReadObject(RUNTIME_CLASS(CWorkArrays));
    if (wa != nullptr && ar.LastWasBackReference()) Corrupt("work arrays refer to another object");
    d.Work_Array.reset(static_cast<CWorkArrays*>(wa));

    LoadObList(ar, d.traitList);
    LoadObList(ar, d.indList);
    LoadForeignList(ar, d.m_tables, "Arch_tables");
    LoadObList(ar, d.sampleList);
    d.m_curves.Serialize(ar);

    if (!d.Work_Array) {
        // A document that never held a sample (a new Simulation document saved at once)
        // stores no work arrays; then it holds no individuals and no pedigrees either.
        if (n != 0 || !d.indList.empty() || !d.sampleList.empty()) Corrupt("work arrays missing");
        CheckTraits(d);
        return false;
    }
    CheckStructure(d);
    CheckTraits(d);
    // A next key at or below a key in use would give two traits one key.
    for (const auto& t : d.traitList)
        if (t->m_nNumber >= d.m_nNextTraitKey && t->m_nNumber < std::numeric_limits<int32_t>::max())
            d.m_nNextTraitKey = t->m_nNumber + 1;
    return RepairPeelingOrder(d);
}

void StoreSample(CArchive& ar, CVesku1Doc& d) {
    // Saving needs work arrays (a Sample document is saved only while it holds a sample);
    // the columns are made for N rows, so the work arrays must count the same individuals.
    // Empty work arrays (no individuals, no pedigrees) only stand in for the null ones of a
    // document that never had a sample, a Simulation document whose structure was never
    // made: the file gets the null object, as the document was constructed.
    if (!d.Work_Array) throw CArchiveException(CArchiveException::generic, "no sample to store");
    const bool noSample = d.m_nIndividuals == 0 && d.indList.empty() && d.sampleList.empty() &&
                          d.Work_Array->m_nIndividuals == 0 && d.Work_Array->m_nPedigrees == 0;
    const int32_t n = d.Work_Array->m_nIndividuals;
    if (n != d.m_nIndividuals || n < 0) throw CArchiveException(CArchiveException::generic, "N of the work arrays");
    for (int32_t count : {d.m_nIntColumns, d.m_nRealColumns, d.m_nTextColumns})
        if (count < 0 || count > kMaxTraitColumns) throw CArchiveException(CArchiveException::generic, "column count");

    d.m_nFileVersion = kCurrentFileVersion;
    ar.SetFileVersion(kCurrentFileVersion);
    ar << d.m_nFileVersion << d.m_strStored1 << d.m_strStored2 << n << d.m_nIntColumns << d.m_nRealColumns
       << d.m_nTextColumns << d.m_nNextTraitKey;
    for (int32_t s = 0; s < d.m_nIntColumns; ++s) StoreColumn(ar, d.pmas[static_cast<size_t>(s)].get(), n, kMissingInt);
    for (int32_t s = 0; s < d.m_nRealColumns; ++s)
        StoreColumn(ar, d.pxmas[static_cast<size_t>(s)].get(), n, kMissingFloat);
    for (int32_t s = 0; s < d.m_nTextColumns; ++s)
        StoreColumn(ar, d.ptextmas[static_cast<size_t>(s)].get(), n, int32_t{0});
    ar.WriteObject(noSample ? nullptr : d.Work_Array.get());
    StoreObList(ar, d.traitList);
    StoreObList(ar, d.indList);
    StoreForeignList(ar, d.m_tables);
    StoreObList(ar, d.sampleList);
    d.m_curves.Serialize(ar);
}

}  // namespace

// ---- Contents

void CVesku1Doc::DeleteContents() {
    indList.clear();
    // The relative pairs describe the pedigrees: they go with them, and so do the flag,
    // the text and the largest distance, so the next sample gets statistics of its own.
    ResetStatistics();
    sampleList.clear();
    traitList.clear();
    Work_Array.reset();
    for (auto& column : pmas) column.reset();
    for (auto& column : pxmas) column.reset();
    for (auto& column : ptextmas) column.reset();
    // The counts describe the stores just emptied.
    m_nIntColumns = m_nRealColumns = m_nTextColumns = 0;
    m_nIndividuals = 0;
    CDocument::DeleteContents();
}

bool CVesku1Doc::OnNewDocument() { return CDocument::OnNewDocument(); }

void CVesku1Doc::AdoptSample(CVesku1Doc& fresh) {
    std::swap(m_nIndividuals, fresh.m_nIndividuals);
    std::swap(m_nIntColumns, fresh.m_nIntColumns);
    std::swap(m_nRealColumns, fresh.m_nRealColumns);
    std::swap(m_nTextColumns, fresh.m_nTextColumns);
    std::swap(m_nNextTraitKey, fresh.m_nNextTraitKey);
    std::swap(pmas, fresh.pmas);
    std::swap(pxmas, fresh.pxmas);
    std::swap(ptextmas, fresh.ptextmas);
    std::swap(Work_Array, fresh.Work_Array);
    std::swap(traitList, fresh.traitList);
    std::swap(indList, fresh.indList);
    std::swap(sampleList, fresh.sampleList);
}

// ---- The .smp file

void CVesku1Doc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreSample(ar, *this);
        return;
    }
    auto fresh = std::make_unique<CVesku1Doc>();
    fresh->m_bStructureRebuiltOnLoad = LoadSample(ar, *fresh);
    TakeLoadedFile(*fresh);
}

void CVesku1Doc::TakeLoadedFile(CVesku1Doc& fresh) {
    // Take the loaded contents over: the sample, then what only the file holds.
    AdoptSample(fresh);
    std::swap(m_nFileVersion, fresh.m_nFileVersion);
    std::swap(m_strStored1, fresh.m_strStored1);
    std::swap(m_strStored2, fresh.m_strStored2);
    std::swap(m_tables, fresh.m_tables);
    for (auto& table : m_tables)
        if (auto* element = dynamic_cast<IDocumentElement*>(table.get())) element->SetDocument(this);
    std::swap(m_curves, fresh.m_curves);
    m_nDisplayedColumns = static_cast<int32_t>(traitList.size());

    // Neither the proband codes nor the statistics are in the file.
    if (Work_Array) Work_Array->LoadProbStat(*this);
    RebuildStatistics();
    // A rebuilt structure differs from the file: a save writes the usable order.
    m_bStructureRebuiltOnLoad = fresh.m_bStructureRebuiltOnLoad;
    if (m_bStructureRebuiltOnLoad) SetModifiedFlag(true);
}

bool CVesku1Doc::CanClose() {
    if (m_bMaximizing.load() == 1) {
        MessageBox(kMsgMaximizing, kProgramCaption, MB_OK);
        return false;
    }
    if (m_bSerialRunning.load() == 1) {
        MessageBox(kMsgSerialRunning, kProgramCaption, MB_OK);
        return false;
    }
    return true;
}

bool CVesku1Doc::OnOpenDocument(const std::string& path) {
    m_bStructureRebuiltOnLoad = false;
    if (!CDocument::OnOpenDocument(path)) return false;
    // The framework clears the modified flag after a load; a rebuilt structure keeps it set.
    if (m_bStructureRebuiltOnLoad) SetModifiedFlag(true);
    return true;
}

// ---- Sample statistics

void CVesku1Doc::ResetStatistics() {
    relativePairs.Clear();
    m_bStatisticsComputed = 0;
    m_nMaxRelationDistance = 0;
    m_strStatistics.clear();
}

void CVesku1Doc::RebuildStatistics() {
    ResetStatistics();
    ComputeStatistics();
}

void CVesku1Doc::ComputeStatistics() {
    if (m_bStatisticsComputed) return;
    const CWorkArrays* wa = Work_Array.get();
    if (wa == nullptr || wa->m_nPedigrees < 0) return;
    const size_t headerLength = static_cast<size_t>(wa->m_nPedigrees) + 2;
    if (wa->ins.size() < headerLength || wa->icvl.size() < headerLength) return;
    PedigreeStructure structure{wa->ins.data(), headerLength, wa->icvl.data(), headerLength, wa->ncv.data(),
                                std::min(wa->ncv.size(), static_cast<size_t>(std::max(0, wa->NcvLength())))};
    SampleStatistics stats;
    ComputeRelativePairs(structure, sampleList.size(), stats);
    m_strStatistics += FormatSampleStatistics(stats, static_cast<int32_t>(indList.size()), wa->ins[1], wa->ins[0]);
    relativePairs = std::move(stats.pairs);
    m_nMaxRelationDistance = stats.largestDistance;
    m_bStatisticsComputed = 1;
}

int32_t CVesku1Doc::CountFounders() const {
    const CWorkArrays* wa = Work_Array.get();
    if (wa == nullptr) return 0;
    int32_t founders = 0;
    for (int32_t i = 0; i < wa->m_nIndividuals && static_cast<size_t>(i) < wa->mmm.size(); ++i)
        if (wa->mmm[i] > 0) ++founders;
    return founders;
}

}  // namespace orv
