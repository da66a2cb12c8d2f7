// The flat pedigree and trait vectors that every computation reads: where each pedigree's
// individuals lie, its nuclear families as records in peeling order, founder numbers,
// the pedigree mask, one trait and one covariate vector, and the sex and proband codes.
// The layouts are shared with the computing library and must not change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "framework/core/msgbox.h"
#include "library/interface/family_record.h"
#include "library/interface/vesku_dll.h"
#include "sample/pedigree_checker.h"

namespace orv {

class CVesku1Doc;

// Two relatives of one pedigree beyond parent-offspring and full sibs: the library's
// 16-byte record. member1 (0-based within the pedigree) is the one farther from the
// common ancestors; coefficient = shared * 2^-(distance1 + distance2). Its kind word packs
// the generation counts, one byte each in this order in memory: distance1, distance2,
// shared, then a zero byte.
using RelativePair = ::RelativePair;

struct RelativeGenerations {
    int32_t distance1 = 0;  // generations from member1 up to the common ancestors (>= 1)
    int32_t distance2 = 0;  // generations from member2 up to them (0: member2 is the ancestor)
    int32_t shared = 0;     // common ancestors: 1 or 2
};

// Each count is kept as a signed byte.
inline int32_t PackGenerations(const RelativeGenerations& g) {
    const int8_t bytes[4] = {static_cast<int8_t>(g.distance1), static_cast<int8_t>(g.distance2),
                             static_cast<int8_t>(g.shared), 0};
    int32_t kind;
    std::memcpy(&kind, bytes, sizeof kind);
    return kind;
}

inline RelativeGenerations UnpackGenerations(int32_t kind) {
    int8_t bytes[4];
    std::memcpy(bytes, &kind, sizeof kind);
    return {bytes[0], bytes[1], bytes[2]};
}

inline RelativeGenerations Generations(const RelativePair& p) { return UnpackGenerations(p.kind); }

// Covariate centring values and frequencies of a model run: the record the library reads.
using CovariateStats = ::CovariateStats;

class CWorkArrays : public CObject {
    DECLARE_SERIAL(CWorkArrays)
public:
    static constexpr int kMaxFamilies = CPedigreeChecker::kMaxFamilies;  // nuclear families of one pedigree
    static constexpr int kMaxChildren = CPedigreeChecker::kMaxChildren;  // children of one nuclear family
    static constexpr int kMaxPasses = 20;     // peeling passes of one pedigree
    // Caption of the message that shows a rejection of the build.
    static constexpr const char* kCaption = kProgramCaption;

    CWorkArrays() = default;
    ~CWorkArrays() override = default;
    CWorkArrays(const CWorkArrays&) = delete;
    CWorkArrays& operator=(const CWorkArrays&) = delete;

    // The arrays are built from the sample they are given and keep no reference to it.
    // Builds P, N, ins, ips, ncv, icvl and mmm from the sample's individuals. Returns ""
    // or the text of the rejection of a pedigree the computations cannot handle, which the
    // caller shows (caption kCaption); the error flag is then set and the arrays must not
    // be used.
    std::string BuildPedigreeStructure(const CVesku1Doc& sample);
    // The mask and its copy from the pedigrees' excluded flags.
    void InitPedigreeMask(const CVesku1Doc& sample);
    // Sexes, then proband codes, of the individuals.
    void LoadProbStat(const CVesku1Doc& sample);
    void LoadTrait(const CVesku1Doc& sample, int32_t slot, int32_t type, int32_t standardise);
    void LoadCovariate(const CVesku1Doc& sample, int32_t slot, int32_t type);
    void MaskPedigreesWithoutPairs(const CVesku1Doc& sample, int32_t key);
    void MaskUnmeasuredPedigrees(const CVesku1Doc& sample, int32_t key);
    // Counts over the pedigrees a mask includes (0) or leaves out (1): the mask given (one
    // entry a pedigree, such as a model window's own), or these arrays' mask when it is empty.
    int32_t CountIncludedPedigrees(std::span<const int32_t> mask = {}) const;
    int32_t CountMaskedPedigrees(std::span<const int32_t> mask = {}) const;
    int32_t CountMeasuredIncluded(const CVesku1Doc& sample, int32_t key, std::span<const int32_t> mask = {}) const;
    int32_t CountMeasuredMasked(const CVesku1Doc& sample, int32_t key, std::span<const int32_t> mask = {}) const;
    int32_t CountMeasuredInPedigree(int32_t pedigree) const;
    // Sets the excluded flag of every pedigree of the sample: on with fewer than two
    // measured members or with the two measured members a mated pair. Returns the pairs.
    int32_t ExcludeUninformative(CVesku1Doc& sample, float limit, int32_t key);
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
    // The proband codes (second half of iProbStat) once loaded, else null.
    const int32_t* Proband() const { return m_bProbandsLoaded ? iProbStat.data() + m_nIndividuals : nullptr; }

    int32_t m_nPedigrees = 0;       // P
    int32_t m_nIndividuals = 0;     // N
    std::vector<int32_t> ins;       // P + 2: ins[0] = P, pedigree k is ins[k+1] .. ins[k+2]-1
    std::vector<int32_t> ips;       // P + 2: cumulative nuclear-family counts
    std::vector<int32_t> ncv;       // N/2 + 2N: the nuclear-family records (vesku::NuclearFamilyRecord)
    std::vector<int32_t> icvl;      // P + 2: pedigree k's records are ncv[icvl[k+1]] .. ncv[icvl[k+2]-1]
    std::vector<int32_t> mmm;       // N: founder numbers within each pedigree
    std::vector<int32_t> luk;       // P: pedigree mask, 1 = left out
    std::vector<float> dat;         // 2N: analysed trait; second half without probands
    std::vector<int32_t> iProbStat; // 2N: sexes, then proband codes
    std::vector<float> tdat;        // 2N: covariate, laid out like dat
    std::vector<int32_t> m_maskCopy;  // P: second copy of the mask
    // Filled by the model dialogs and copied by the optimiser; not stored in the file.
    CovariateStats m_covariateStats{};
    int32_t m_nError = 0;           // 1 after the build rejected the sample

private:
    bool m_bProbandsLoaded = false;  // iProbStat holds the proband codes of the N individuals
    bool PeelPedigree(const CVesku1Doc& sample, int32_t k, std::vector<CPedigreeChecker::Family>& families,
                      int32_t& pos, std::string& rejection);
    void LoadVector(const CVesku1Doc& sample, std::vector<float>& vec, int32_t slot, int32_t type, bool standardise);
    void SetMask(int32_t pedigree, int32_t value);
    bool IsValidStructure() const;
};

}  // namespace orv
