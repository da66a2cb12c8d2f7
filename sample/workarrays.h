// The flat pedigree and trait vectors that every computation reads: where each pedigree's
// individuals lie, its nuclear families as records in peeling order, founder numbers,
// the pedigree mask, one trait and one covariate vector, and the sex and proband codes.
// The layouts are shared with the computing library and must not change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "library/interface/vesku_dll.h"

namespace orv {

class CVesku1Doc;

// Head of one nuclear-family record in ncv: consecutive 32-bit integers, the children's
// member numbers (count - 2 of them, in individual-list order) following the head. Member
// numbers are 1-based within the pedigree. The pivot is the member through which the
// family joins the part of its pedigree peeled after it; on the pedigree's root family
// (its last record) it is minus the father's member number.
struct NuclearFamilyRecord {
    int32_t count;   // number of children + 2
    int32_t pivot;
    int32_t father;
    int32_t mother;
    // int32_t children[count - 2] follow

    static constexpr int kCount = 0;
    static constexpr int kPivot = 1;
    static constexpr int kFather = 2;
    static constexpr int kMother = 3;
    static constexpr int kFirstChild = 4;
    static constexpr int kMaxChildren = 15;
};
static_assert(sizeof(NuclearFamilyRecord) == 4 * sizeof(int32_t));
static_assert(offsetof(NuclearFamilyRecord, pivot) == NuclearFamilyRecord::kPivot * sizeof(int32_t));
static_assert(offsetof(NuclearFamilyRecord, mother) == NuclearFamilyRecord::kMother * sizeof(int32_t));

// Two relatives of one pedigree beyond parent-offspring and full sibs (16 bytes).
struct RelativePair {
    int32_t member1;     // 0-based within the pedigree; the one farther from the common ancestors
    int32_t member2;     // 0-based within the pedigree
    int8_t distance1;    // generations from member1 up to the common ancestors (>= 1)
    int8_t distance2;    // generations from member2 up to them (0: member2 is the ancestor)
    int8_t shared;       // common ancestors: 1 or 2
    uint8_t reserved;
    float coefficient;   // shared * 2^-(distance1 + distance2)
};
static_assert(sizeof(RelativePair) == 16);
static_assert(offsetof(RelativePair, distance1) == 8);
static_assert(offsetof(RelativePair, shared) == 10);
static_assert(offsetof(RelativePair, coefficient) == 12);

// Covariate centring values and frequencies of a model run: the record the library reads.
// The model dialogs fill it and the optimiser copies it; the work arrays do not store it.
using CovariateStats = ::CovariateStats;

class CWorkArrays : public CObject {
    DECLARE_SERIAL(CWorkArrays)
public:
    static constexpr int kMaxFamilies = 15;   // nuclear families of one pedigree
    static constexpr int kMaxChildren = 15;   // children of one nuclear family
    static constexpr int kMaxPasses = 20;     // peeling passes of one pedigree

    CWorkArrays() = default;
    ~CWorkArrays() override;
    CWorkArrays(const CWorkArrays&) = delete;
    CWorkArrays& operator=(const CWorkArrays&) = delete;

    // Builds P, N, ins, ips, ncv, icvl and mmm from the document's lists. A pedigree the
    // computations cannot handle is reported in a message box and sets the error flag;
    // the arrays must then not be used.
    void BuildPedigreeStructure();
    // Checks pedigree m_nCheckPedigree (its individuals start at m_nCursor) and fills the
    // checker's family table with its links. False (and a message) on rejection.
    bool CheckPedigree();
    void InitPedigreeMask();
    void LoadProbStat();
    void LoadTrait(int32_t slot, int32_t type, int32_t standardise);
    void LoadCovariate(int32_t slot, int32_t type);
    void MaskPedigreesWithoutPairs(int32_t key);
    void MaskUnmeasuredPedigrees(int32_t key);
    int32_t CountIncludedPedigrees() const;
    int32_t CountMaskedPedigrees() const;
    int32_t CountMeasuredIncluded(int32_t key) const;
    int32_t CountMeasuredMasked(int32_t key) const;
    int32_t CountMeasuredInPedigree(int32_t pedigree) const;
    int32_t ExcludeUninformative(float limit, int32_t key);
    void Serialize(CArchive& ar) override;

    // Whether the records of pedigree k (0-based) are in an order the likelihood library
    // can peel: the pivot is negative on the last record and only there, and is a member of
    // its own record; every member of the pedigree is a non-pivot member of exactly one
    // record, except the last record's pivot, which is a non-pivot member of none; the pivot
    // of every other record is a member of a later record. False also for records that do
    // not lie inside the arrays or name no member of the pedigree.
    bool SatisfiesPeelingInvariants(int32_t pedigree) const;

    // Lengths of the arrays for the current N and P.
    int32_t NcvLength() const { return m_nIndividuals / 2 + 2 * m_nIndividuals; }

    CVesku1Doc* m_pDoc = nullptr;   // not owned
    int32_t m_nPedigrees = 0;       // P
    int32_t m_nIndividuals = 0;     // N
    int32_t* ins = nullptr;         // P + 2: ins[0] = P, pedigree k is ins[k+1] .. ins[k+2]-1
    int32_t* ips = nullptr;         // P + 2: cumulative nuclear-family counts
    int32_t* ncv = nullptr;         // N/2 + 2N: the nuclear-family records
    int32_t* icvl = nullptr;        // P + 2: pedigree k's records are ncv[icvl[k+1]] .. ncv[icvl[k+2]-1]
    int32_t* mmm = nullptr;         // N: founder numbers within each pedigree
    int32_t* luk = nullptr;         // P: pedigree mask, 1 = left out
    float* dat = nullptr;           // 2N: analysed trait; second half without probands
    int32_t* iProbStat = nullptr;   // 2N: sexes, then proband codes
    int32_t* m_pProband = nullptr;  // second half of iProbStat once loaded, else null
    float* tdat = nullptr;          // 2N: covariate, laid out like dat
    CovariateStats m_covariateStats{};
    int32_t* m_pMaskCopy = nullptr;  // P: second copy of the mask
    int32_t m_nError = 0;           // 1 after the build rejected the sample
    std::string m_strRejection;     // why, after a rejection
    static constexpr const char* kCaption = "ORV";  // caption of the rejection's message
    // Set by a caller that reports a rejection of the build in its own way: the build then
    // shows no message box of its own (the error flag is set all the same).
    bool m_bSilentRejection = false;

    // Checker state: the family table of one pedigree; links are 1-based family indexes
    // within the pedigree, 0 for none.
    struct Family {
        int32_t father = 0;
        int32_t mother = 0;
        int32_t nChildren = 0;
        int32_t children[kMaxChildren] = {};
        int32_t childLink[kMaxChildren] = {};  // the family in which the child is a parent
        int32_t fatherLink = 0;  // the father's parental family
        int32_t motherLink = 0;
        int32_t fatherRing = 0;  // next family with the same father
        int32_t motherRing = 0;
    };
    Family m_families[kMaxFamilies];
    int32_t m_nFamilies = 0;
    int32_t m_nCheckPedigree = 0;  // pedigree index being checked
    int32_t m_nCursor = 0;         // first individual of that pedigree

private:
    void FreeArrays();
    void Reject(const std::string& text);
    bool PeelPedigree(int32_t k, std::vector<Family>& families, int32_t& pos);
    void LoadVector(float*& vec, int32_t slot, int32_t type, bool standardise);
    void SetMask(int32_t pedigree, int32_t value);
    bool IsValidStructure() const;
};

}  // namespace orv
