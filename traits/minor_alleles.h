// Numbers of minor alleles: a marker of at most two alleles turned into an integer trait,
// the count (0, 1, 2) of the less frequent allele of every genotyped individual; an
// optional zygosity trait lets a sib without genotype take the count of a sib of the same
// nuclear family with the same zygosity code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

inline constexpr int32_t kOriginMinorAlleles = 13;
inline constexpr const char* kMsgMinorAllelesOneAllele =
    "The marker's locus has fewer than two alleles: there is no minor allele to count !";

// Whether the dialog offers a marker: type 4 with a locus of fewer than 3 alleles.
bool IsMinorAlleleMarker(const TraitChar& trait);

struct MinorAlleleCounts {
    std::vector<int32_t> counts;  // one per row; 99999999 without genotype
    std::string minorName, otherName;
    std::string frequencyText;    // FormatNumber of the frequency; empty with no genotype
    bool ok = false;              // false: the locus has fewer than two alleles
};

// The counts of the marker's minor allele (before any sharing between twins). The minor
// allele is the second of the locus's first two alleles when the first is seen more often,
// else the first (a tie makes the first minor).
MinorAlleleCounts CountMinorAlleles(const CVesku1Doc& doc, const TraitChar& marker);

// A sib without a count takes the count of a sib of the same nuclear family with the same
// zygosity code (0 .. 99999998); the kernel's published structure gives the families.
void ShareTwinCounts(std::vector<int32_t>& counts, const std::vector<int32_t>& zygosity);

// "Number of minor alleles for <M>\r\nMinor allele <a> frequency <f>, other allele <b>".
std::string MinorAlleleOriginText(const TraitChar& marker, const MinorAlleleCounts& counts);

// Makes the integer trait (origin kind 13) and refreshes the views. Returns its slot, or
// -1 after a message (a locus of fewer than two alleles, a full store).
int32_t AddMinorAlleleTrait(CVesku1Doc& doc, const TraitChar& marker, const TraitChar* zygosity,
                            const std::string& name);

}  // namespace orv
