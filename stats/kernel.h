// The pedigree statistics kernel: process-wide arrays that split every pedigree of one
// sample into its nuclear families, list for every individual the genotypes of one marker
// (or of two markers taken jointly) that are still possible, prune those lists family by
// family and record the families that break Mendel's rules.
//
// One caller at a time (the kernel is not reentrant and takes no locks):
//   1. PublishPedigreeStructure(owner, ins, icvl, ncv, ncvLength, N)
//   2. PublishMarker(owner, lists, codes, nAlleles, table)          one marker
//      or PublishTwoLocusMarkers(owner, inputs)                     two markers jointly
//   3. BuildNuclearFamilies(); on false read g_nErrorCount and the error lists
//   4. read Members, Spouses, MembAsOffspring (or hand them to the optimiser)
//   5. FreeNuclearFamilies() before the next marker or sample.
// The kernel owns the published marker inputs (tagged with the publishing document) and
// everything it allocates; ReleaseMarkerInputs(owner) drops what a document published,
// ReleaseKernel() drops everything.
//
// NUMBERING AND LAYOUTS (a contract with the error reports, the marker tools, the pedigree
// printing and, through the optimiser, the library's marker and linkage exports):
// - Individual number = row of the work arrays + 1. Per-individual arrays have N + 1
//   entries indexed by individual number; entry 0 belongs to no one (Members[0] is the
//   list of code 0, MembAsOffspring[0] is null).
// - Pedigree p (0-based) covers rows ins[p+1] .. ins[p+2]-1; rows before ins[1] belong to
//   no pedigree and no family. Its records lie in ncv from icvl[p+1] to icvl[p+2]; each is
//   (m, pivot, father, mother, m-2 children), members 1-based within the pedigree.
// - Genotypes of a marker with n alleles: G = n(n+1)/2 indices over the unordered pairs
//   (i, j), 0 <= i <= j < n, i in the outer loop: (0,0), (0,1) .. (0,n-1), (1,1) ..
// - Two-locus mode: haplotype h of first-marker allele a (1..K1) and second-marker allele b
//   (1..K2) is h = (a-1)*K2 + (b-1); genotypes are the pairs (h1, h2), h1 <= h2, h1 in the
//   outer loop, over H = K1*K2 haplotypes (g_pHaplotypePairs holds them).
// - A count-first list is int32_t[]: [0] = c, [1..c] = genotype indices. Rows may be
//   longer than c + 1 after pruning.
// - NuclearsCount[p]     families of pedigree p (P entries)
//   NuclearGlobNumber[p] global index (0-based, whole sample) of p's first family; the
//                        families of p follow consecutively in ncv order (P entries)
//   NuclearInNcv[k]      ncv position of global family k (2N/3 entries)
//   Spouses[k]           null until the family's first pruning visit, then [0] = n pairs,
//                        pair k (1..n) = (father genotype, mother genotype) at [2k-1], [2k]
//                        (2N/3 row pointers; rows stay null in pedigrees with no typed member)
//   Members[i]           count-first list of genotypes still possible (N + 1 rows)
//   MembAsOffspring[i]   null, or 4n bytes for the n pairs of the family in which i is a
//                        child: bytes 4k..4k+3 = the genotypes of i's list (in list order)
//                        that pair k (0-based) can transmit, 254 in empty slots. Written on
//                        the revisit of a family. Rows stay null when G > 254 (an index
//                        would not fit a byte); the marker is checked in full all the same.
//   ExternAllele[p], ExternAllele1[p]  two-locus mode: the first allele of the first
//                        (second) marker that no typed member of p carries, 0 = none
//   g_pGenotypeAllele1/2 one-marker mode without a table: alleles (i, j) of every genotype
//   g_pErrorFathers[e], g_pErrorMothers[e], e < g_nErrorCount: individual numbers of the
//                        father and mother of every inconsistent family, in the order found;
//                        the lists grow as needed (two-locus mode may record a family twice)
// - Transmission table T (G^3 floats, or null): T[(g1*G + g2)*G + c] = probability that a
//   father of genotype g1 and a mother of genotype g2 have a child of genotype c.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/progress.h"

namespace orv {

// ---- Published inputs (set only through the Publish calls below)
extern int32_t* g_pPedigreeStart;        // ins: [0] = P, [p+1], [p+2] first and end row of pedigree p
extern int32_t* g_pNuclearStart;         // icvl: [p+1], [p+2] first and end ncv position of p's records
extern int32_t* g_pNuclearRecords;       // ncv
extern int32_t g_nNuclearRecordsLength;  // ints in ncv
extern int32_t g_nMembers;               // N
extern int32_t* g_pProbStat;             // 2N: sexes (1 male, 2 female), then proband codes; null when unpublished
extern int32_t* g_pMarkerGenotypes;      // N + 1 codes of the (first) marker; [0] = 0; 0 untyped
extern int32_t** g_ppPhenotypeGenotypes; // codes + 1 count-first lists; [0] = all G genotypes; null = none fits
extern int32_t g_nPhenotypeCodes;        // largest code covered by g_ppPhenotypeGenotypes
extern int32_t g_nGenotypes;             // G of the current marker (one- or two-locus)
extern float* g_pGenotypeTransmission;   // G^3 table, or null above the size bound
extern int32_t g_nLocusMode;             // 2 = two-locus mode, otherwise one marker
extern CProgressCtrl* g_pProgressCtrl;   // advanced per pedigree while pruning; null = none
extern FILE* g_pReportFile;              // the callers' genotype-error report; the kernel writes nothing
// Two-locus inputs
extern int32_t g_nAlleles;               // K1 (one-marker mode: set by the build without a table)
extern int32_t g_nAlleles2;              // K2
extern int32_t* g_pMarkerGenotypes2;     // N + 1 codes of the second marker
extern int32_t*** g_pppTwoLocusGenotypes;  // [code2][code1] count-first two-locus lists
extern int32_t* g_pCodeAlleles;          // 1-based alleles of first-marker code c at [2c], [2c+1]
extern int32_t* g_pCodeAlleles2;         // the same for the second marker
extern int32_t* g_pHaplotypePairs;       // haplotypes of two-locus genotype g at [2g], [2g+1]
extern int32_t g_bResolveHaplotypes;     // 1 = resolve ambiguous members after pruning

// ---- Arrays owned by the kernel (allocated by BuildNuclearFamilies; see the layouts above)
extern int32_t* NuclearsCount;
extern int32_t* NuclearGlobNumber;
extern int32_t* NuclearInNcv;
extern int32_t** Spouses;
extern int32_t** Members;
extern char** MembAsOffspring;
extern int32_t* ExternAllele;
extern int32_t* ExternAllele1;
extern int32_t* g_pGenotypeAllele1;
extern int32_t* g_pGenotypeAllele2;
extern int32_t* g_pErrorFathers;
extern int32_t* g_pErrorMothers;
extern int32_t g_nErrorCount;
// First-marker lists that a linkage run keeps while it builds the second marker.
extern int32_t** g_pSavedSpouses;
extern char** g_pSavedMembAsOffspring;
extern int32_t g_nSavedMembers;
// A transmission is possible when its probability is strictly above this value.
extern float g_fTransmissionThreshold;

inline constexpr uint8_t kEmptyOffspringSlot = 254;
inline constexpr int64_t kMaxTransmissionEntries = 1000000;  // bound on G^3

// ---- Transmission tables
struct TransmissionTable {
    std::unique_ptr<float[]> data;  // G^3 floats, null when over the bound
    int32_t genotypes = 0;          // G the table was built for
};
// The one way to build a table: one marker of nAlleles alleles, or two loci (K2 alleles of
// the second marker first, as the library orders them) with recombination fraction theta.
// An empty table (null data) when G^3 exceeds kMaxTransmissionEntries, the counts are not
// positive or memory is short; the pruning then computes each probability on demand.
TransmissionTable BuildTransmissionTable(int32_t nAlleles);
TransmissionTable BuildTransmissionTable(int32_t K2, int32_t K1, float theta);
// One marker, from the allele-pair tables of the build.
float OneLocusTransmissionProbability(int32_t g1, int32_t g2, int32_t c);
// Two-locus probability (g_pHaplotypePairs, g_nAlleles2) in two-locus mode, otherwise
// OneLocusTransmissionProbability.
float TransmissionProbability(int32_t g1, int32_t g2, int32_t c, float theta);

// ---- Publishing and releasing
// Publishes the work arrays' pedigree structure (not copied: the owner keeps them alive
// until it publishes again or calls ReleaseMarkerInputs).
void PublishPedigreeStructure(const void* owner, int32_t* ins, int32_t* icvl, int32_t* ncv,
                              int32_t ncvLength, int32_t N);
// Publishes the sex and proband codes (2N ints) of the structure owner published last; a
// call by anyone else changes nothing. Publishing a structure unpublishes the codes.
void PublishSexProband(const void* owner, int32_t* probStat);
// Who published the current pedigree structure; null when none is published.
const void* PublishedStructureOwner();
// Takes over one marker's inputs: lists[k] = genotype indices compatible with code k
// (without the count; lists[0] = every genotype), codes[i] for individual numbers 0..N
// ([0] = 0), the allele count and a table from BuildTransmissionTable (or an empty one).
// A code outside 0..lists.size()-1 is taken as 0 (untyped). Replaces earlier marker
// inputs and leaves one-marker mode on. False (nothing changed) when an index is outside
// 0..G-1 or the table was built for another G.
bool PublishMarker(const void* owner, const std::vector<std::vector<int32_t>>& lists,
                   std::vector<int32_t> codes, int32_t nAlleles, TransmissionTable table);

struct TwoLocusInputs {
    int32_t alleles1 = 0;   // K1, alleles of the first marker
    int32_t alleles2 = 0;   // K2, alleles of the second marker
    std::vector<int32_t> codes1;  // N + 1 codes of the first marker ([0] = 0)
    std::vector<int32_t> codes2;  // N + 1 codes of the second marker
    std::vector<int32_t> codeAlleles1;  // 1-based alleles of first-marker code c at [2c], [2c+1]
    std::vector<int32_t> codeAlleles2;
    // lists[code2][code1]: two-locus genotype indices compatible with both codes (no count)
    std::vector<std::vector<std::vector<int32_t>>> lists;
    bool resolveHaplotypes = false;
    TransmissionTable table;  // BuildTransmissionTable(K2, K1, theta), or empty
};
// Number of codes of the (first) marker published now (N + 1 when it fits the structure),
// 0 when none; what a reader of g_pMarkerGenotypes may index.
int32_t PublishedMarkerCodeCount();

// Takes over two markers' inputs and turns two-locus mode on; the haplotype pairs are
// numbered by the kernel. Codes outside the lists become 0. False (nothing changed) on
// inconsistent inputs.
bool PublishTwoLocusMarkers(const void* owner, TwoLocusInputs inputs);

// Releases the marker inputs and unpublishes the pedigree structure when owner published
// them; what another owner published stays. Back to one-marker mode when released.
void ReleaseMarkerInputs(const void* owner);
// Moves the current Spouses and MembAsOffspring (and N) into the saved first-marker slots,
// releasing what they held, and clears the kernel's own pointers.
void SaveFirstMarkerLists();
void FreeSavedFirstMarkerLists();
// Everything: nuclear families, saved lists, error lists (count reset), marker inputs and
// the published structure; the kernel is empty afterwards.
void ReleaseKernel();
// Frees the error lists of the last build and sets g_nErrorCount to 0 (read it first).
void ReleaseErrorLists();
// Replaces the error lists with the given (father, mother) individual numbers, as the
// pedigree-list printing reads them. False, with the lists empty, when memory is short.
bool ReplaceErrorLists(const std::vector<std::pair<int32_t, int32_t>>& entries);
// True when the kernel holds nothing (no owned array, input or error list).
bool KernelIsEmpty();

// ---- Decomposition and pruning
// Zero-filled block of count elements, or null after the message "Error of memory
// allocation" (with the count when it is negative) followed by name. Free with std::free.
void* AllocArray(int32_t count, int32_t elementSize, const std::string& name);
// Splits the published pedigrees into nuclear families, lists every individual's possible
// genotypes and prunes them. True when everything was allocated and no family was
// inconsistent. Refused with a message, before anything changes, when the structure
// holds more than 2N/3 families, a record outside ncv or a pedigree without a record.
bool BuildNuclearFamilies();
// Releases every owned array but the error lists and the saved slots; harmless when
// nothing is allocated. The sizes are those of the build, whatever is published now.
void FreeNuclearFamilies();
int32_t IndexNuclearFamilies();
bool InitMemberGenotypes();
bool InitTwoLocusMemberGenotypes();
bool PruneGenotypes();
bool VisitNuclearFamily(int32_t pedigree, int32_t family);
bool CheckNuclearFamily(int32_t globalFamily, int32_t father, int32_t mother, int32_t offspringCount,
                        const int32_t* offspring);
bool CollectParentGenotypes(int32_t* pairList, int32_t which, int32_t individual);
// Copy of a count-first list (pairs: 2*count + 1 ints), or null after the message.
int32_t* CopyGenotypeList(const int32_t* list, bool pairs);
bool ListContains(int32_t value, const int32_t* list);

// Insertion sort of values[0..n-1], ascending; equal values keep their order.
void SortFloats(int32_t n, float* values);

}  // namespace orv
