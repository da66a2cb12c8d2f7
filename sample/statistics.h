// Sample statistics and the relative pairs of a pedigree sample.
//
// From the pedigree structure of the work arrays (row ranges of the pedigrees and their
// nuclear-family records) this finds every pair of relatives of each pedigree beyond
// parent-offspring and full sibs, with its relationship coefficient, and counts the kinds
// of relatives for the sample's statistics text. The pair records are handed as they are
// to the variance-component computations of the library, so their layout is fixed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sample/workarrays.h"

namespace orv {

// RelativePair (the 16-byte record the library reads) is declared with the work arrays.

// The per-pedigree pair lists of a sample, in pedigree order. Counts() and Lists() give the
// two arrays in the form the variance-component exports take (null before Reset).
class CRelativePairs {
public:
    CRelativePairs() = default;
    // Moves keep the lists valid (they point into the moved storage); copies are not allowed.
    CRelativePairs(CRelativePairs&&) = default;
    CRelativePairs& operator=(CRelativePairs&&) = default;
    CRelativePairs(const CRelativePairs&) = delete;
    CRelativePairs& operator=(const CRelativePairs&) = delete;

    // One empty entry per pedigree: count 0, list null.
    void Reset(size_t nPedigrees);
    // Frees everything; Counts() and Lists() become null.
    void Clear();
    // Stores the records of pedigree k (an empty vector leaves count 0 and a null list).
    void SetPedigree(size_t k, std::vector<RelativePair> pairs);

    size_t PedigreeCount() const { return m_counts.size(); }
    int32_t Count(size_t k) const { return k < m_counts.size() ? m_counts[k] : 0; }
    const RelativePair* List(size_t k) const { return k < m_lists.size() ? m_lists[k] : nullptr; }
    int32_t* Counts() { return !m_counts.empty() ? m_counts.data() : nullptr; }
    RelativePair** Lists() { return !m_lists.empty() ? m_lists.data() : nullptr; }

private:
    std::vector<std::vector<RelativePair>> m_store;
    std::vector<int32_t> m_counts;
    std::vector<RelativePair*> m_lists;  // into m_store; null where a pedigree has no pair
};

// The pedigree structure as the work arrays hold it (lengths given so nothing is read past
// an array's end):
//   ins  [P + 2]: ins[0] = P, rows of pedigree k are ins[k+1] .. ins[k+2] - 1;
//   icvl [P + 2]: the records of pedigree k lie in ncv from icvl[k+1] up to icvl[k+2];
//   ncv: records (children + 2, pivot, father, mother, children...), members 1-based.
struct PedigreeStructure {
    const int32_t* ins = nullptr;
    size_t insLength = 0;
    const int32_t* icvl = nullptr;
    size_t icvlLength = 0;
    const int32_t* ncv = nullptr;
    size_t ncvLength = 0;
};

// What one pass over the sample finds.
struct SampleStatistics {
    CRelativePairs pairs;
    int32_t largestDistance = 0;  // largest distance1 of any record, 0 when none
    int32_t nuclearFamilies = 0;
    int32_t founders = 0;         // members of the pedigrees without parents in their pedigree
    int32_t parentOffspring = 0;  // parent-offspring pairs of the nuclear families
    int32_t siblings = 0;         // sib pairs of the nuclear families
};

// Limits of a member's ancestor table; a table is cut off beyond them. Real pedigrees (at
// most 30 members, 15 nuclear families) stay inside them; the limits bound the work that a
// corrupt structure (a loop of parents, say) can cause.
inline constexpr int kMaxAncestorGenerations = 30;
inline constexpr int kMaxCouplesPerGeneration = 16;

// Finds the relative pairs of the first nPedigrees pedigrees of the structure (the caller's
// pedigree list; pedigrees the structure does not describe get no pairs). Records that name
// members outside their pedigree are passed over.
void ComputeRelativePairs(const PedigreeStructure& structure, size_t nPedigrees, SampleStatistics& out);

// One kind of relative of the texts that list pairs by kind: the table the kind's pairs are
// tallied in (lineal[column] for distance2 = 0; full or half[row][column] otherwise, row
// distance2 - 1 and column distance1 - 1), its label, and whether both members stand at the
// same distance from the common ancestors (half-sibs and cousins of every degree).
struct RelativeKind {
    enum class Group { HalfSibs, Cousins, HalfCousins, Lineal, Uncles };
    enum class Table { Lineal, Full, Half };
    Group group;
    Table table;
    int32_t row;
    int32_t column;
    std::string label;
    bool sameDistance;
};

// The kinds of a sample whose largest relationship distance is I, in the order the texts
// list them: half-sibs; when I > 1 cousins and half-cousins of every degree, grandparents
// and their ancestors, then uncles and removed cousins. Empty when I < 1. Each text keeps its
// own rules for which kinds it writes and how it ends their lines.
std::vector<RelativeKind> EnumerateRelativeKinds(int32_t I);

// Where a pair record is tallied for a sample of largest distance I; false for a record
// outside the tables.
bool RelativeKindCell(const RelativePair& pair, int32_t I, RelativeKind::Table& table, int32_t& row, int32_t& column);

// The statistics text of a sample: the counts and the numbers of pairs of every kind of
// relative. Empty when the sample has no relative pair (largestDistance 0).
// nIndividuals: all individuals; nSingles: those before the first pedigree (ins[1]);
// nPedigrees: P (ins[0]).
std::string FormatSampleStatistics(const SampleStatistics& stats, int32_t nIndividuals, int32_t nSingles,
                                   int32_t nPedigrees);

}  // namespace orv
