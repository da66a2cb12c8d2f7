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
    int32_t minorCode = 0;        // the minor allele's code in the locus (0: none)
    int64_t minorCopies = 0;      // copies of the minor allele among the typed rows
    int64_t pairCopies = 0;       // copies of the locus's first two alleles together
    std::string frequencyText;    // FormatNumber of the frequency; empty with no genotype
    bool ok = false;              // false: the locus has fewer than two alleles
    // The minor allele's copies over the first two alleles' (0 with no genotype).
    double Frequency() const {
        return pairCopies > 0 ? static_cast<double>(minorCopies) / static_cast<double>(pairCopies) : 0.0;
    }
};

// The one count of minor alleles, which the trait tool and the marker-set run share: of the
// first two alleles of the marker's first locus, in the locus's list order (whatever their
// codes), the second is minor when the first has more copies among the typed rows, else
// the first (a tie makes the first minor). Each row with a genotype code above 0 whose name
// gives two alleles of the locus gets the number of them that are the minor allele (0, 1 or
// 2); any other row stays 99999999, and adds no copies. A locus of one allele has no minor
// allele: its typed rows get 0 and ok stays false. column holds n genotype codes.
MinorAlleleCounts CountMinorAlleles(const TraitChar& marker, const int32_t* column, int32_t n);

// The same over the document's column of the marker, with the frequency as FormatNumber
// writes it (before any sharing between twins).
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
