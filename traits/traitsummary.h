// The summary of one trait that the trait properties dialog shows in its Default view:
// its origin, then for an integer or real trait the distribution by sex with the familial
// correlations, for a text-coded trait the phenotype frequencies, and for a marker in
// addition the parental heterozygosity, the allele frequencies and a Hardy-Weinberg test
// whose small classes are pooled. Plain text, lines ending in "\r\n"; every number through
// FormatNumber. Publish the sample's work arrays to the statistics kernel first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

// Hardy-Weinberg equilibrium over the genotype classes (i, j), 1 <= j <= i <= A - 1, of a
// locus whose largest allele code is A - 1. alleleCounts: A entries (entry a = copies of
// allele a); classCounts: A(A - 1)/2 entries, class (i, j) at i(i - 1)/2 + j - 1; typed: the
// number T of genotyped individuals. A class expected more than 10 times counts alone;
// smaller ones are pooled in class order until a pool's expectation exceeds 10; the rest at
// the end joins the last completed pool. Without genotyped individuals every expectation is
// 0. The P-value is missing (an empty cell) unless 1 <= df <= 100.
struct HardyWeinbergResult {
    int32_t excluded = 0;     // classes lost by pooling
    double chiSquare = 0.0;
    int32_t df = 0;
    double pValue = 0.0;      // missing when df is outside 1..100
};
HardyWeinbergResult HardyWeinbergTest(int32_t A, const int32_t* alleleCounts, const int32_t* classCounts,
                                      int32_t typed);

struct TraitSummary {
    std::string text;
    int32_t type = 0;                 // the trait's type: 1 integer, 2 real, 3 text code, 4 marker
    // Text-coded and marker traits: the phenotype names by code (entry 0 and codes without a
    // name empty; one entry per code up to the largest) for the chart's categories, and the
    // number of histogram intervals, the largest code. -1 for other traits.
    std::vector<std::string> labels;
    int32_t intervals = -1;
};

// sexes: the sex codes of the document's N individuals (1 male, anything else female).
TraitSummary BuildTraitSummary(const CVesku1Doc& doc, const TraitChar& trait, const int32_t* sexes);

}  // namespace orv
