// Kernel state, its publication and release, and the nuclear-family decomposition.
#include "stats/kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "framework/core/msgbox.h"
#include "stats/kernel_internal.h"

namespace orv {

// g_pPedigreeStart holds the pedigree count P at index 0, followed by row starts, so rows of
// pedigree p are [entry p+1, entry p+2). The array is published, not owned here.
int32_t* g_pPedigreeStart = nullptr;
// Entries p+1 and p+2 bound the records of pedigree p inside g_pNuclearRecords.
int32_t* g_pNuclearStart = nullptr;
// Each record is m at its offset, then the m members starting two entries later (father, mother,
// children), for a total length of m + 2. Members are numbered 1-based within their pedigree.
int32_t* g_pNuclearRecords = nullptr;
int32_t g_nNuclearRecordsLength = 0;
// Marker code arrays have N + 1 entries: slot 0 plus one for each individual number from 1 to N.
int32_t g_nMembers = 0;
int32_t* g_pProbStat = nullptr;
int32_t* g_pMarkerGenotypes = nullptr;
int32_t** g_ppPhenotypeGenotypes = nullptr;
int32_t g_nPhenotypeCodes = 0;
int32_t g_nGenotypes = 0;
float* g_pGenotypeTransmission = nullptr;
int32_t g_nLocusMode = 0;
CProgressCtrl* g_pProgressCtrl = nullptr;
FILE* g_pReportFile = nullptr;
int32_t g_nAlleles = 0;
int32_t g_nAlleles2 = 0;
int32_t* g_pMarkerGenotypes2 = nullptr;
int32_t*** g_pppTwoLocusGenotypes = nullptr;
int32_t* g_pCodeAlleles = nullptr;
int32_t* g_pCodeAlleles2 = nullptr;
int32_t* g_pHaplotypePairs = nullptr;
int32_t g_bResolveHaplotypes = 0;

// The arrays from here through the error lists are built with AllocArray and released with free;
// their row counts are recorded in s_builtRows and s_builtFamilies.
int32_t* NuclearsCount = nullptr;
int32_t* NuclearGlobNumber = nullptr;
int32_t* NuclearInNcv = nullptr;
int32_t** Spouses = nullptr;
int32_t** Members = nullptr;
char** MembAsOffspring = nullptr;
int32_t* ExternAllele = nullptr;
int32_t* ExternAllele1 = nullptr;
int32_t* g_pGenotypeAllele1 = nullptr;
int32_t* g_pGenotypeAllele2 = nullptr;
int32_t* g_pErrorFathers = nullptr;
int32_t* g_pErrorMothers = nullptr;
int32_t g_nErrorCount = 0;
int32_t** g_pSavedSpouses = nullptr;
char** g_pSavedMembAsOffspring = nullptr;
int32_t g_nSavedMembers = 0;
float g_fTransmissionThreshold = 1e-10f;

namespace {

constexpr const char* kMsgTooManyFamilies = "Too many nuclear families in the sample !";
constexpr const char* kMsgRecordsOutside = "Nuclear-family records lie outside the sample !";
constexpr const char* kMsgPedigreeWithoutFamily = "A pedigree has no nuclear family !";
constexpr const char* kMsgNoMarker = "No marker codes for this sample !";

// Sizes of what the last build allocated: the release never trusts what is published now.
int32_t s_builtRows = 0;       // rows of Members and MembAsOffspring
int32_t s_builtFamilies = 0;   // rows of Spouses
int32_t s_savedFamilies = 0;   // rows of g_pSavedSpouses
int32_t s_savedRows = 0;       // rows of g_pSavedMembAsOffspring
// Allocated length of both error arrays; g_nErrorCount never exceeds it.
int32_t s_errorCapacity = 0;

// Owned marker inputs; the globals point into them.
const void* s_structureOwner = nullptr;
// The owner tokens let ReleaseMarkerInputs clear only what the same caller published.
const void* s_markerOwner = nullptr;
// Each list is stored count-first: a list {3, 5} is kept as {2, 3, 5}.
std::vector<std::vector<int32_t>> s_lists;   // count-first
// s_listRows is filled only after s_lists is complete, so its pointers refer to the final inner
// buffers that g_ppPhenotypeGenotypes exposes.
std::vector<int32_t*> s_listRows;
std::vector<int32_t> s_codes;
std::vector<int32_t> s_codes2;
std::unique_ptr<float[]> s_table;
std::vector<std::vector<std::vector<int32_t>>> s_twoLists;  // [code2][code1], count-first
std::vector<std::vector<int32_t*>> s_twoRows;
std::vector<int32_t**> s_twoTop;
std::vector<int32_t> s_codeAlleles1, s_codeAlleles2, s_haplotypePairs;

// Nulling the pointer after free makes a repeated release harmless, because free on a null pointer
// does nothing.
template <class T>
void FreeBlock(T*& p) {
    std::free(p);
    p = nullptr;
}

// count must be the number of rows that were allocated, which is why callers pass the s_built or
// s_saved counts rather than the published sizes.
template <class T>
void FreeRows(T**& rows, int32_t count) {
    if (rows != nullptr)
        for (int32_t i = 0; i < count; ++i) FreeBlock(rows[i]);
    FreeBlock(rows);
}

// Every global that points into the owned storage is nulled together with that storage, so none of
// them is left dangling. The pedigree structure globals are left as they are.
void ClearMarkerInputs() {
    s_lists.clear();
    s_listRows.clear();
    s_codes.clear();
    s_codes2.clear();
    s_table.reset();
    s_twoLists.clear();
    s_twoRows.clear();
    s_twoTop.clear();
    s_codeAlleles1.clear();
    s_codeAlleles2.clear();
    s_haplotypePairs.clear();
    g_pMarkerGenotypes = nullptr;
    g_ppPhenotypeGenotypes = nullptr;
    g_nPhenotypeCodes = 0;
    g_nGenotypes = 0;
    g_pGenotypeTransmission = nullptr;
    g_pMarkerGenotypes2 = nullptr;
    g_pppTwoLocusGenotypes = nullptr;
    g_pCodeAlleles = nullptr;
    g_pCodeAlleles2 = nullptr;
    g_pHaplotypePairs = nullptr;
    g_bResolveHaplotypes = 0;
    g_nLocusMode = 0;
    s_markerOwner = nullptr;
}

std::vector<int32_t> CountFirst(const std::vector<int32_t>& list) {
    std::vector<int32_t> out;
    out.reserve(list.size() + 1);
    out.push_back(static_cast<int32_t>(list.size()));
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// An empty list passes.
bool IndicesBelow(const std::vector<int32_t>& list, int32_t G) {
    return std::all_of(list.begin(), list.end(), [G](int32_t g) { return g >= 0 && g < G; });
}

// The published structure is checked before anything is released or written: the family
// arrays are sized from it and the pruning indexes rows through it.
const char* CheckStructure(int32_t& families) {
    families = 0;
    const int32_t* ins = g_pPedigreeStart;
    const int32_t* icvl = g_pNuclearStart;
    const int32_t* ncv = g_pNuclearRecords;
    const int32_t N = g_nMembers;
    // nullptr means the structure is accepted; any other result is the message to show.
    if (ins == nullptr || icvl == nullptr || ncv == nullptr || N < 0 || ins[0] < 0) return kMsgRecordsOutside;
    const int32_t P = ins[0];
    const int32_t length = g_nNuclearRecordsLength;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t first = ins[p + 1], end = ins[p + 2];
        if (first < 0 || end < first || end > N) return kMsgRecordsOutside;
        // Pedigree row ranges must not start before the previous pedigree's start.
        if (p > 0 && first < ins[p]) return kMsgRecordsOutside;
        const int32_t size = end - first;
        int32_t pos = icvl[p + 1];
        const int32_t stop = icvl[p + 2];
        if (pos < 0 || stop > length) return kMsgRecordsOutside;
        // A pedigree without records is refused because IndexNuclearFamilies always counts at
        // least one record per pedigree.
        if (stop <= pos) return kMsgPedigreeWithoutFamily;
        while (pos < stop) {
            const int32_t m = ncv[pos];
            // The sum is taken in 64 bits so that a huge m cannot wrap past stop.
            if (m < 2 || static_cast<int64_t>(pos) + m + 2 > stop) return kMsgRecordsOutside;
            for (int32_t j = 2; j < m + 2; ++j)
                if (ncv[pos + j] < 1 || ncv[pos + j] > size) return kMsgRecordsOutside;
            pos += m + 2;
            ++families;
        }
    }
    // 2N/3 is the size of NuclearInNcv and Spouses in BuildNuclearFamilies; for example, N = 9
    // allows 6 families.
    if (families > 2 * N / 3) return kMsgTooManyFamilies;
    return nullptr;
}

// Code arrays must cover the N + 1 slots of the current structure; two-locus mode also needs the
// second locus.
bool MarkerFitsStructure() {
    const size_t rows = static_cast<size_t>(g_nMembers) + 1;
    if (g_pMarkerGenotypes == nullptr || s_codes.size() != rows) return false;
    if (g_nLocusMode == 2) return g_pMarkerGenotypes2 != nullptr && s_codes2.size() == rows && g_pppTwoLocusGenotypes != nullptr;
    return g_ppPhenotypeGenotypes != nullptr;
}

}  // namespace

namespace kernel_detail {

// Capacity doubles, starting at 4. The capacity is updated only after both reallocations succeed,
// and on failure nothing is appended.
bool RecordInconsistentFamily(int32_t father, int32_t mother) {
    if (g_nErrorCount >= s_errorCapacity) {
        const int32_t capacity = std::max(4, 2 * s_errorCapacity);
        auto* fathers = static_cast<int32_t*>(std::realloc(g_pErrorFathers, sizeof(int32_t) * capacity));
        if (fathers == nullptr) return false;
        g_pErrorFathers = fathers;
        auto* mothers = static_cast<int32_t*>(std::realloc(g_pErrorMothers, sizeof(int32_t) * capacity));
        if (mothers == nullptr) return false;
        g_pErrorMothers = mothers;
        s_errorCapacity = capacity;
    }
    g_pErrorFathers[g_nErrorCount] = father;
    g_pErrorMothers[g_nErrorCount] = mother;
    ++g_nErrorCount;
    return true;
}

// Genotypes are numbered over unordered allele pairs i <= j, with alleles counted from 0. For 3
// alleles: 0=(0,0), 1=(0,1), 2=(0,2), 3=(1,1), 4=(1,2), 5=(2,2).
bool BuildGenotypeAlleleTables(int32_t G) {
    FreeBlock(g_pGenotypeAllele1);
    FreeBlock(g_pGenotypeAllele2);
    g_pGenotypeAllele1 = static_cast<int32_t*>(AllocArray(G, 4, "for GenotypeAllele1"));
    g_pGenotypeAllele2 = static_cast<int32_t*>(AllocArray(G, 4, "for GenotypeAllele2"));
    if (g_pGenotypeAllele1 == nullptr || g_pGenotypeAllele2 == nullptr) return false;
    int32_t g = 0;
    for (int32_t i = 0; i < g_nAlleles && g < G; ++i)
        for (int32_t j = i; j < g_nAlleles && g < G; ++j, ++g) {
            g_pGenotypeAllele1[g] = i;
            g_pGenotypeAllele2[g] = j;
        }
    return true;
}

}  // namespace kernel_detail

// The block is zero-filled, and both the count and the element size are raised to at least 1, so a
// zero count still yields a non-null block. A negative count shows a message and returns null.
void* AllocArray(int32_t count, int32_t elementSize, const std::string& name) {
    if (count < 0) {
        MessageBox("Error of memory allocation " + std::to_string(count) + name, std::string(), MB_OK);
        return nullptr;
    }
    void* block = std::calloc(static_cast<size_t>(std::max(count, 1)), static_cast<size_t>(std::max(elementSize, 1)));
    if (block == nullptr) MessageBox("Error of memory allocation" + name, std::string(), MB_OK);
    return block;
}

// Only the pointers are stored. The proband codes are cleared because they index rows of the
// earlier structure.
void PublishPedigreeStructure(const void* owner, int32_t* ins, int32_t* icvl, int32_t* ncv, int32_t ncvLength,
                              int32_t N) {
    s_structureOwner = owner;
    g_pProbStat = nullptr;  // the codes of the earlier structure describe other rows
    g_pPedigreeStart = ins;
    g_pNuclearStart = icvl;
    g_pNuclearRecords = ncv;
    g_nNuclearRecordsLength = ncvLength;
    g_nMembers = N;
}

// Everything is validated before ClearMarkerInputs, so a refused call leaves the previous marker
// published. G = K(K+1)/2; for example, K = 4 gives G = 10. lists[k] is the genotype list for code
// k.
bool PublishMarker(const void* owner, const std::vector<std::vector<int32_t>>& lists, std::vector<int32_t> codes,
                   int32_t nAlleles, TransmissionTable table) {
    if (nAlleles < 0 || lists.empty()) return false;
    const int64_t G = static_cast<int64_t>(nAlleles) * (nAlleles + 1) / 2;
    if (G > INT32_MAX) return false;
    for (const auto& list : lists)
        if (!IndicesBelow(list, static_cast<int32_t>(G))) return false;
    if (table.data && table.genotypes != G) return false;
    ClearMarkerInputs();
    s_markerOwner = owner;
    for (const auto& list : lists) s_lists.push_back(CountFirst(list));
    // A code that no genotype fits has no list (null), as the error reports and the
    // linkage dialog's check expect; entry 0 always lists every genotype.
    for (size_t k = 0; k < s_lists.size(); ++k)
        s_listRows.push_back(k > 0 && s_lists[k][0] == 0 ? nullptr : s_lists[k].data());
    const int32_t maxCode = static_cast<int32_t>(lists.size()) - 1;
    s_codes = std::move(codes);
    // Slot 0 always exists and is forced to code 0.
    if (s_codes.empty()) s_codes.push_back(0);
    s_codes[0] = 0;
    for (int32_t& c : s_codes)
        if (c < 0 || c > maxCode) c = 0;  // a code without a list is untyped, never an index
    s_table = std::move(table.data);
    g_pMarkerGenotypes = s_codes.data();
    g_ppPhenotypeGenotypes = s_listRows.data();
    // This is the highest code, not the number of codes.
    g_nPhenotypeCodes = maxCode;
    g_nGenotypes = static_cast<int32_t>(G);
    g_pGenotypeTransmission = s_table.get();
    g_nLocusMode = 0;
    return true;
}

// Only the owner of the currently published structure can set the codes.
void PublishSexProband(const void* owner, int32_t* probStat) {
    if (owner != nullptr && owner == s_structureOwner) g_pProbStat = probStat;
}

const void* PublishedStructureOwner() { return s_structureOwner; }

// The count includes slot 0.
int32_t PublishedMarkerCodeCount() {
    return g_pMarkerGenotypes != nullptr ? static_cast<int32_t>(s_codes.size()) : 0;
}

bool PublishTwoLocusMarkers(const void* owner, TwoLocusInputs in) {
    const int32_t K1 = in.alleles1, K2 = in.alleles2;
    // The bound keeps G = H(H+1)/2 within int32: 46340 * 46341 / 2 is about 1.07e9. Lists are
    // indexed [code2][code1], with H haplotypes and G unordered haplotype pairs.
    if (K1 < 1 || K2 < 1 || static_cast<int64_t>(K1) * K2 > 46340) return false;
    const int32_t H = K1 * K2;
    const int32_t G = H * (H + 1) / 2;
    if (in.lists.empty() || in.codes1.size() != in.codes2.size()) return false;
    const size_t codes2 = in.lists.size();
    const size_t codes1 = in.lists[0].size();
    if (codes1 == 0) return false;
    for (const auto& row : in.lists) {
        if (row.size() != codes1) return false;
        for (const auto& list : row)
            if (!IndicesBelow(list, G)) return false;
    }
    // Each code c above 0 has its two alleles at 2c and 2c+1, numbered from 1.
    if (in.codeAlleles1.size() < 2 * codes1 || in.codeAlleles2.size() < 2 * codes2) return false;
    for (size_t c = 1; c < codes1; ++c)
        for (int k = 0; k < 2; ++k)
            if (in.codeAlleles1[2 * c + k] < 1 || in.codeAlleles1[2 * c + k] > K1) return false;
    for (size_t c = 1; c < codes2; ++c)
        for (int k = 0; k < 2; ++k)
            if (in.codeAlleles2[2 * c + k] < 1 || in.codeAlleles2[2 * c + k] > K2) return false;
    if (in.table.data && in.table.genotypes != G) return false;

    ClearMarkerInputs();
    s_markerOwner = owner;
    s_codes = std::move(in.codes1);
    s_codes2 = std::move(in.codes2);
    if (s_codes.empty()) {
        s_codes.push_back(0);
        s_codes2.push_back(0);
    }
    s_codes[0] = s_codes2[0] = 0;
    // Both code arrays have the same length (checked above); out-of-range codes become the untyped
    // code 0.
    for (size_t i = 0; i < s_codes.size(); ++i) {
        if (s_codes[i] < 0 || static_cast<size_t>(s_codes[i]) >= codes1) s_codes[i] = 0;
        if (s_codes2[i] < 0 || static_cast<size_t>(s_codes2[i]) >= codes2) s_codes2[i] = 0;
    }
    // The outer vectors are sized up front, so the row pointers taken below are not moved by later
    // growth.
    s_twoLists.resize(codes2);
    s_twoRows.resize(codes2);
    for (size_t c2 = 0; c2 < codes2; ++c2) {
        for (const auto& list : in.lists[c2]) s_twoLists[c2].push_back(CountFirst(list));
        for (auto& list : s_twoLists[c2]) s_twoRows[c2].push_back(list.data());
        s_twoTop.push_back(s_twoRows[c2].data());
    }
    s_codeAlleles1 = std::move(in.codeAlleles1);
    s_codeAlleles2 = std::move(in.codeAlleles2);
    // Haplotype pairs h1 <= h2 are listed in the order of genotype numbers, so genotype g is the
    // pair at 2g and 2g+1. For H = 2: 0=(0,0), 1=(0,1), 2=(1,1).
    for (int32_t h1 = 0; h1 < H; ++h1)
        for (int32_t h2 = h1; h2 < H; ++h2) {
            s_haplotypePairs.push_back(h1);
            s_haplotypePairs.push_back(h2);
        }
    s_table = std::move(in.table.data);
    g_nAlleles = K1;
    g_nAlleles2 = K2;
    g_pMarkerGenotypes = s_codes.data();
    g_pMarkerGenotypes2 = s_codes2.data();
    g_pppTwoLocusGenotypes = s_twoTop.data();
    g_pCodeAlleles = s_codeAlleles1.data();
    g_pCodeAlleles2 = s_codeAlleles2.data();
    g_pHaplotypePairs = s_haplotypePairs.data();
    g_nGenotypes = G;
    g_pGenotypeTransmission = s_table.get();
    g_bResolveHaplotypes = in.resolveHaplotypes ? 1 : 0;
    g_nLocusMode = 2;
    return true;
}

// A caller that owns both the marker and the structure releases both.
void ReleaseMarkerInputs(const void* owner) {
    if (owner == nullptr) return;
    if (s_markerOwner == owner) ClearMarkerInputs();
    if (s_structureOwner == owner) PublishPedigreeStructure(nullptr, nullptr, nullptr, nullptr, 0, 0);
}

void FreeNuclearFamilies() {
    FreeBlock(g_pGenotypeAllele1);
    FreeBlock(g_pGenotypeAllele2);
    FreeBlock(NuclearsCount);
    FreeBlock(NuclearGlobNumber);
    FreeBlock(NuclearInNcv);
    FreeRows(Members, s_builtRows);
    FreeRows(Spouses, s_builtFamilies);
    FreeRows(MembAsOffspring, s_builtRows);
    FreeBlock(ExternAllele);
    FreeBlock(ExternAllele1);
    s_builtRows = 0;
    s_builtFamilies = 0;
}

void FreeSavedFirstMarkerLists() {
    FreeRows(g_pSavedSpouses, s_savedFamilies);
    FreeRows(g_pSavedMembAsOffspring, s_savedRows);
    s_savedFamilies = 0;
    s_savedRows = 0;
    g_nSavedMembers = 0;
}

// Ownership of Spouses and MembAsOffspring moves to the saved pointers, so the next
// FreeNuclearFamilies cannot free them. g_nSavedMembers is the row count minus slot 0, which is N.
void SaveFirstMarkerLists() {
    FreeSavedFirstMarkerLists();
    g_pSavedSpouses = Spouses;
    g_pSavedMembAsOffspring = MembAsOffspring;
    s_savedFamilies = Spouses != nullptr ? s_builtFamilies : 0;
    s_savedRows = MembAsOffspring != nullptr ? s_builtRows : 0;
    g_nSavedMembers = s_builtRows > 0 ? s_builtRows - 1 : 0;
    Spouses = nullptr;
    MembAsOffspring = nullptr;
    // Members and the counts stay with the build; the moved arrays are no longer its own.
    s_builtFamilies = 0;
    if (Members == nullptr) s_builtRows = 0;
}

// Every owned array is released and every published pointer is cleared.
void ReleaseKernel() {
    FreeNuclearFamilies();
    FreeSavedFirstMarkerLists();
    FreeBlock(g_pErrorFathers);
    FreeBlock(g_pErrorMothers);
    g_nErrorCount = 0;
    s_errorCapacity = 0;
    ClearMarkerInputs();
    PublishPedigreeStructure(nullptr, nullptr, nullptr, nullptr, 0, 0);
    s_structureOwner = nullptr;
    g_pProgressCtrl = nullptr;
}

void ReleaseErrorLists() {
    FreeBlock(g_pErrorFathers);
    FreeBlock(g_pErrorMothers);
    g_nErrorCount = 0;
    s_errorCapacity = 0;
}

// The entries are truncated to INT32_MAX / 4, and capacity is at least 1.
bool ReplaceErrorLists(const std::vector<std::pair<int32_t, int32_t>>& entries) {
    ReleaseErrorLists();
    const auto n = static_cast<int32_t>(std::min<size_t>(entries.size(), INT32_MAX / 4));
    g_pErrorFathers = static_cast<int32_t*>(AllocArray(std::max(n, 1), 4, "for ErrorFathers"));
    g_pErrorMothers = static_cast<int32_t*>(AllocArray(std::max(n, 1), 4, "for ErrorMothers"));
    if (g_pErrorFathers == nullptr || g_pErrorMothers == nullptr) {
        ReleaseErrorLists();
        return false;
    }
    s_errorCapacity = std::max(n, 1);
    for (int32_t e = 0; e < n; ++e) {
        g_pErrorFathers[e] = entries[static_cast<size_t>(e)].first;
        g_pErrorMothers[e] = entries[static_cast<size_t>(e)].second;
    }
    g_nErrorCount = n;
    return true;
}

bool KernelIsEmpty() {
    return NuclearsCount == nullptr && NuclearGlobNumber == nullptr && NuclearInNcv == nullptr && Spouses == nullptr &&
           Members == nullptr && MembAsOffspring == nullptr && ExternAllele == nullptr && ExternAllele1 == nullptr &&
           g_pGenotypeAllele1 == nullptr && g_pGenotypeAllele2 == nullptr && g_pErrorFathers == nullptr &&
           g_pErrorMothers == nullptr && g_nErrorCount == 0 && g_pSavedSpouses == nullptr &&
           g_pSavedMembAsOffspring == nullptr && g_pMarkerGenotypes == nullptr &&
           g_ppPhenotypeGenotypes == nullptr && g_pGenotypeTransmission == nullptr && g_pPedigreeStart == nullptr &&
           g_pMarkerGenotypes2 == nullptr && g_pppTwoLocusGenotypes == nullptr && g_nLocusMode == 0;
}

// NuclearGlobNumber[p] is the number of the first family of pedigree p, and NuclearInNcv[k] is the
// offset of record k. Example: records of lengths 5 and 4 from offset 0, ending at 9, give offsets
// {0, 5} and a count of 2. The do-while relies on CheckStructure having refused empty pedigrees.
int32_t IndexNuclearFamilies() {
    const int32_t P = g_pPedigreeStart[0];
    int32_t k = 0;
    int32_t position = P > 0 ? g_pNuclearStart[1] : 0;
    for (int32_t p = 0; p < P; ++p) {
        NuclearGlobNumber[p] = k;
        const int32_t end = g_pNuclearStart[p + 2];
        int32_t count = 0;
        do {
            NuclearInNcv[k] = position;
            ++k;
            ++count;
            position += g_pNuclearRecords[position] + 2;
        } while (position < end);
        NuclearsCount[p] = count;
        position = end;
    }
    return k;
}

// Each individual's row in Members is a separate copy of its code's count-first list, which later
// steps can change in place.
bool InitMemberGenotypes() {
    const int32_t N = g_nMembers;
    for (int32_t i = 0; i <= N; ++i) {
        static const int32_t kNoGenotype[1] = {0};
        const int32_t* list = g_ppPhenotypeGenotypes[g_pMarkerGenotypes[i]];
        if (list == nullptr) list = kNoGenotype;  // a code no genotype fits: an empty list
        auto* row = static_cast<int32_t*>(AllocArray(list[0] + 1, 4, "for Members !"));
        if (row == nullptr) return false;
        std::copy(list, list + list[0] + 1, row);
        Members[i] = row;
        MembAsOffspring[i] = nullptr;
    }
    if (g_pGenotypeTransmission == nullptr) {
        const int32_t G0 = g_ppPhenotypeGenotypes[0][0];
        // The genotype list of code 0 holds every genotype, so G0 = K(K+1)/2 and sqrt(2 * G0) lies
        // between K and K+1. For example, G0 = 10 gives sqrt(20) = 4.47, so K = 4.
        g_nAlleles = static_cast<int32_t>(std::sqrt(2.0 * G0));
        if (!kernel_detail::BuildGenotypeAlleleTables(G0)) return false;
    }
    return true;
}

bool InitTwoLocusMemberGenotypes() {
    const int32_t N = g_nMembers;
    const int32_t K1 = g_nAlleles, K2 = g_nAlleles2;
    for (int32_t i = 0; i <= N; ++i) {
        const int32_t* list = g_pppTwoLocusGenotypes[g_pMarkerGenotypes2[i]][g_pMarkerGenotypes[i]];
        int32_t* row = CopyGenotypeList(list, false);
        if (row == nullptr) return false;
        Members[i] = row;
        MembAsOffspring[i] = nullptr;
    }
    const int32_t P = g_pPedigreeStart[0];
    std::vector<int32_t> untyped;
    std::vector<char> seen1, seen2, removed1, removed2;
    for (int32_t p = 0; p < P; ++p) {
        untyped.clear();
        seen1.assign(static_cast<size_t>(K1) + 1, 0);
        seen2.assign(static_cast<size_t>(K2) + 1, 0);
        for (int32_t row = g_pPedigreeStart[p + 1]; row < g_pPedigreeStart[p + 2]; ++row) {
            // Members is indexed by individual number, which is the row plus 1.
            const int32_t i = row + 1;
            const int32_t c1 = g_pMarkerGenotypes[i], c2 = g_pMarkerGenotypes2[i];
            if (c1 == 0 || c2 == 0) untyped.push_back(i);
            if (c1 > 0) seen1[g_pCodeAlleles[2 * c1]] = seen1[g_pCodeAlleles[2 * c1 + 1]] = 1;
            if (c2 > 0) seen2[g_pCodeAlleles2[2 * c2]] = seen2[g_pCodeAlleles2[2 * c2 + 1]] = 1;
        }
        // One unseen allele per marker stands for all of them; the others go.
        removed1.assign(static_cast<size_t>(K1) + 1, 0);
        // The first allele of each locus not seen in the pedigree is kept in ExternAllele or
        // ExternAllele1; untyped members lose every genotype that carries any other unseen allele.
        removed2.assign(static_cast<size_t>(K2) + 1, 0);
        bool removing = false;
        ExternAllele[p] = 0;
        for (int32_t a = 1; a <= K1; ++a)
            if (!seen1[a]) {
                if (ExternAllele[p] == 0) ExternAllele[p] = a;
                else removed1[a] = 1, removing = true;
            }
        ExternAllele1[p] = 0;
        for (int32_t b = 1; b <= K2; ++b)
            if (!seen2[b]) {
                if (ExternAllele1[p] == 0) ExternAllele1[p] = b;
                else removed2[b] = 1, removing = true;
            }
        if (!removing) continue;
        // Haplotype h splits into the locus-1 allele h / K2 and the locus-2 allele h % K2, each
        // shifted to count from 1. For example, with K2 = 3, h = 5 gives alleles 2 and 3.
        auto carriesRemoved = [&](int32_t h) { return removed1[h / K2 + 1] || removed2[h % K2 + 1]; };
        for (int32_t i : untyped) {
            int32_t* list = Members[i];
            int32_t kept = 0;
            // Kept genotypes are compacted to the front of the list in place.
            for (int32_t t = 1; t <= list[0]; ++t) {
                const int32_t g = list[t];
                if (!carriesRemoved(g_pHaplotypePairs[2 * g]) && !carriesRemoved(g_pHaplotypePairs[2 * g + 1]))
                    list[++kept] = g;
            }
            list[0] = kept;
        }
    }
    return true;
}

// The structure and marker are checked before anything is freed, so a refused call keeps the
// earlier build. The error arrays are presized to one entry per pedigree.
bool BuildNuclearFamilies() {
    int32_t families = 0;
    if (const char* refusal = CheckStructure(families)) {
        MessageBox(refusal, std::string(), MB_OK);
        return false;
    }
    if (!MarkerFitsStructure()) {
        MessageBox(kMsgNoMarker, std::string(), MB_OK);
        return false;
    }
    const int32_t P = g_pPedigreeStart[0];
    const int32_t N = g_nMembers;
    const int32_t S = 2 * N / 3;
    FreeNuclearFamilies();

    FreeBlock(g_pErrorFathers);
    FreeBlock(g_pErrorMothers);
    g_nErrorCount = 0;
    s_errorCapacity = 0;
    g_pErrorFathers = static_cast<int32_t*>(AllocArray(std::max(P, 1), 4, "for ErrorFathers"));
    g_pErrorMothers = static_cast<int32_t*>(AllocArray(std::max(P, 1), 4, "for ErrorMothers"));
    if (g_pErrorFathers == nullptr || g_pErrorMothers == nullptr) return false;
    s_errorCapacity = std::max(P, 1);

    NuclearsCount = static_cast<int32_t*>(AllocArray(P, 4, "for NuclearsCount"));
    if (NuclearsCount == nullptr) return false;
    NuclearGlobNumber = static_cast<int32_t*>(AllocArray(P, 4, "for NuclearGlobNumber"));
    if (NuclearGlobNumber == nullptr) return false;
    NuclearInNcv = static_cast<int32_t*>(AllocArray(S, 4, "for NuclearInNcv"));
    if (NuclearInNcv == nullptr) return false;
    Spouses = static_cast<int32_t**>(AllocArray(S, sizeof(int32_t*), "for Spouses"));
    if (Spouses == nullptr) return false;
    // Each recorded size is set right after its allocation, so a later failure still lets
    // FreeNuclearFamilies release exactly what exists.
    s_builtFamilies = S;
    Members = static_cast<int32_t**>(AllocArray(N + 1, sizeof(int32_t*), "for Members"));
    if (Members == nullptr) return false;
    s_builtRows = N + 1;
    MembAsOffspring = static_cast<char**>(AllocArray(N + 1, sizeof(char*), "for MembAsOffspring"));
    if (MembAsOffspring == nullptr) return false;

    IndexNuclearFamilies();
    if (g_nLocusMode == 2) {
        ExternAllele = static_cast<int32_t*>(AllocArray(P, 4, "for ExternAllele"));
        if (ExternAllele == nullptr) return false;
        ExternAllele1 = static_cast<int32_t*>(AllocArray(P, 4, "for ExternAllele1"));
        if (ExternAllele1 == nullptr) return false;
        if (!InitTwoLocusMemberGenotypes()) return false;
    } else if (!InitMemberGenotypes()) {
        return false;
    }
    return PruneGenotypes();
}

// A list of pairs holds count pairs after its count, which is 2 * count + 1 entries.
int32_t* CopyGenotypeList(const int32_t* list, bool pairs) {
    const int32_t n = pairs ? 2 * list[0] + 1 : list[0] + 1;
    auto* copy = static_cast<int32_t*>(AllocArray(n, 4, ""));
    if (copy != nullptr) std::copy(list, list + n, copy);
    return copy;
}

bool ListContains(int32_t value, const int32_t* list) {
    if (list == nullptr || list[0] == 0) return false;
    return std::find(list + 1, list + 1 + list[0], value) != list + 1 + list[0];
}

// pairList is count-first with pair k at 2k+1 and 2k+2; which = 1 takes the first value of each
// pair. Distinct values overwrite the individual's row in their order of first appearance.
// Example: pairs (1,2) and (1,3) give {1, 1} for which = 1 and {2, 2, 3} otherwise.
bool CollectParentGenotypes(int32_t* pairList, int32_t which, int32_t individual) {
    int32_t* row = Members[individual];
    int32_t count = 0;
    const int32_t offset = which == 1 ? 1 : 2;
    for (int32_t k = 0; k < pairList[0]; ++k) {
        const int32_t g = pairList[2 * k + offset];
        if (std::find(row + 1, row + 1 + count, g) == row + 1 + count) row[++count] = g;
    }
    row[0] = count;
    return true;
}

// This is an insertion sort in ascending order that keeps equal values in their original order.
void SortFloats(int32_t n, float* values) {
    for (int32_t i = 1; i < n; ++i) {
        const float v = values[i];
        int32_t j = i;
        while (j > 0 && v < values[j - 1]) {
            values[j] = values[j - 1];
            --j;
        }
        values[j] = v;
    }
}

}  // namespace orv
