// The linkage dialogs' preparation of one marker: the check that hands it to the pedigree
// statistics kernel (genotype lists per code, transmission table, every individual's code,
// the nuclear families) and builds its genotype-pair table, and the count of its allele
// frequencies over the typed individuals.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

// Shows the genotype-error report of the marker (the sample view's error preview).
// Returns true when the view took the kernel's error lists for its report, which then stay.
using MarkerErrorPreview = std::function<bool(const TraitChar& marker)>;

// What a caller may change of the check's failure: the question, and a report of the
// inconsistent families written while the kernel's error lists exist (before the question).
struct MarkerCheckOptions {
    std::string question = "Do you wont to view errors ?";
    std::function<void()> onInconsistent;
};

// Prepares the marker for a run. 0: the kernel holds the marker's tables and nuclear
// families, and pairs holds G pairs of alleles (genotype i at [2i], [2i+1], in the kernel's
// genotype order), each allele as its index from 0 among the locus's alleles in code order
// (the library's numbering, and the order of the allele frequencies). -1: refused; pairs is
// left alone.
// - A locus list without exactly one locus: "This isn't a marker !" ("ORV"); the kernel is
//   not touched.
// - Inconsistent data: when inconsistent families were found, the question "Do you wont to
//   view errors ?" ("Marker errors", Yes/No); Yes calls preview. The error lists are freed
//   unless the preview took them; the marker's kernel tables are released.
int32_t CheckMarker(CVesku1Doc& doc, const TraitChar& marker, std::vector<int32_t>& pairs,
                    const MarkerErrorPreview& preview = {}, const MarkerCheckOptions& options = {});

// Releases what a successful check left in the kernel (nuclear families, the marker's
// tables) and the pair table: the end of a linkage run.
void ReleaseMarkerCheck(CVesku1Doc& doc, std::vector<int32_t>& pairs);

// The allele frequencies of the marker over its typed individuals, in allele-code order:
// returns the number of alleles A and writes the first min(A, capacity) frequencies to out.
// With nobody typed every frequency is 1/A. Returns 0, writing nothing, when the trait is
// not a marker. Publishes only the document's pedigree structure to the kernel: the nuclear
// families that another window's run reads stay as they are.
int32_t ComputeAlleleFrequencies(CVesku1Doc& doc, const TraitChar& marker, double* out, int32_t capacity = 5);

}  // namespace orv
