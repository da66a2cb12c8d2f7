// A marker reduced to two allele groups for the marker segregation model: group "A" and
// group "a" of its alleles, the factor code of each of its genotypes (1 A/A, 2 A/a, 3 a/A,
// 4 a/a; 0 untyped or unknown), the check that hands the factorised marker to the pedigree
// statistics kernel for a run, and the twin pairs of a twins trait.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "optim/runinputs.h"

namespace orv {

class CVesku1Doc;
class TraitChar;
class CWorkArrays;
class CCharCodeList;

// The allele groups: 50 entries per group, entry k of group c (0 "A", 1 "a") at [2k + c],
// each group filled from its start, 0 = empty. The layout of the variant's marker block.
using FactorGroups = std::array<int32_t, 100>;
inline constexpr int32_t kFactorGroupSize = 50;
// The stored tables' sizes: allele codes below 50 (the allele-group dialog names them by
// code), genotype codes below 100 (the variant's genotype-factor map).
inline constexpr int32_t kMaxFactorAlleleCode = 49;
inline constexpr int32_t kMaxFactorGenotypeCode = 99;

inline int32_t& GroupEntry(FactorGroups& g, int k, int group) { return g[static_cast<size_t>(2 * k + group)]; }
inline int32_t GroupEntry(const FactorGroups& g, int k, int group) { return g[static_cast<size_t>(2 * k + group)]; }
// A dialog that keeps a marker and its allele groups: a re-opened variant's marker block
// goes to it, and it lets go of a trait of the sample that is about to be deleted.
class IFactorGroupsOwner {
public:
    virtual ~IFactorGroupsOwner() = default;
    virtual void SetFactorGroups(const FactorGroups& groups) = 0;
    virtual void OnSampleTraitDeleted(const TraitChar& trait) = 0;
};

// Whether allele code a is listed in the group.
bool InGroup(const FactorGroups& g, int group, int32_t a);

// The default groups: the first allele of the marker's first locus alone in "A", every
// other allele in list order in "a". All empty for a trait without a locus.
FactorGroups DefaultFactorGroups(const TraitChar& marker);

// The alleles of the marker's first locus; null for a trait without a locus.
const CCharCodeList* MarkerAlleles(const TraitChar& marker);
// The two allele codes of a genotype code of the marker: its name "x/y" split at the first
// "/", both names trimmed and looked up among the alleles of the first locus (0 for a name
// that is not an allele); {0, 0} for the missing code, a code the genotype list does not
// hold and a name without "/".
std::pair<int32_t, int32_t> GenotypeAlleleCodes(const TraitChar& marker, int32_t genotypeCode);

// The factor code of a genotype code of the marker: its name "x/y" split at the first "/",
// both names trimmed and looked up among the alleles of the first locus; 1 + 2 [x in "a"] +
// [y in "a"] (an allele in neither group counts as "A"); 0 for the missing code 0 and for
// a code the genotype list does not hold.
int32_t FactorCode(const TraitChar& marker, const FactorGroups& groups, int32_t genotypeCode);
// The factor code of every genotype code 0 .. size-1 (entry 0 is 0).
std::vector<int32_t> FactorCodes(const TraitChar& marker, const FactorGroups& groups, int32_t size);

// Why the marker cannot be reduced to groups here (the message shown), or empty: allele
// codes from 50 or genotype codes from 100 do not fit the stored tables.
std::string MarkerLimitRefusal(const TraitChar& marker);

// The twin codes of every individual (N entries, 0 outside a pair): for every pair of
// children of one nuclear-family record of the work arrays, both measured in trait (the
// first half of a 2N trait vector, below the missing value), whose codes in the twins
// trait's integer column are equal, not 0 and not missing, both children take the code.
// Returns the number of such pairs.
int32_t BuildTwinCodes(const CVesku1Doc& doc, const TraitChar& twins, const std::vector<float>& trait,
                       std::vector<int32_t>& codes);

// The factorised marker's check and the kernel tables it leaves for a run. One object per
// model window; the tables are the window's from a successful check until Release.
class CFactorisedMarkerCheck {
public:
    // Writes the genotype-error report of the inconsistent families of the factorised marker
    // (the temporary trait) found by the last build; called while the error lists exist.
    using ReportWriter = std::function<void(const TraitChar& factorised)>;
    // Shows the error report of the factorised marker (the sample view's preview, which the
    // call ends); true when the view took the kernel's error lists.
    using Preview = std::function<bool(const TraitChar& factorised)>;

    ~CFactorisedMarkerCheck();

    // Makes the temporary factorised trait "Temp%i", hands it to the kernel, builds the
    // nuclear families and removes the trait again (the document's traits, columns, next
    // key and modified flag are as before). 0: the kernel holds the factorised marker's
    // tables and Pairs() its three genotypes; -1: refused (the question "Errors in <name>
    // \nDo you wont to view errors ?" when families were inconsistent), tables released.
    int32_t Run(CVesku1Doc& doc, const TraitChar& marker, const FactorGroups& groups, const Preview& preview);

    // The Genres.txt report of the next checks (empty: the private temporary folder).
    std::string m_strReportFolder;

    // Whether the kernel still holds the tables of this object's last successful check.
    bool OwnsKernel() const;
    // Releases the tables of the last successful check while the kernel still holds them
    // (another window's tables are never touched).
    void Release();
    const std::vector<int32_t>& Pairs() const { return m_pairs; }
    // The kernel's nuclear-family arrays for a run.
    KernelArrays Arrays() const;
    // The path of the last report written (empty when none could be).
    const std::string& ReportPath() const { return m_strReportPath; }

private:
    void WriteReport(CVesku1Doc& doc, const TraitChar& marker, const TraitChar& factorised);
    std::vector<int32_t> m_pairs;
    const CVesku1Doc* m_pDoc = nullptr;
    const void* m_kernelMark[3] = {nullptr, nullptr, nullptr};
    std::string m_strReportPath;
};

}  // namespace orv
