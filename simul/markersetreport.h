// The statistics of a marker set's material (View/Statistics of a MarkerSet document,
// "Trait Statistics"): for every standardised trait its distribution by sex and its
// familial correlations, for every diallelic marker its allele frequency, a Hardy-Weinberg
// test with small classes pooled, pedigree and parent counts, the parents' heterozygosity
// and the informative families. Tab-separated lines ending "\r\n".
#pragma once
#include <cstdint>
#include <string>

namespace orv {

class CMarkerSetDoc;

// Hardy-Weinberg test of a marker with K alleles: alleleCounts[1..K] the allele counts,
// genotypeCounts the K(K+1)/2 observed counts (genotype (a, j), j <= a, at a(a-1)/2 + j - 1),
// n the typed individuals. Expected counts of 10 or less are pooled in order; a pool is
// closed once its expected sum exceeds 10, and a trailing pool joins the last closed one.
// Writes the statistic and the degrees of freedom; false (no test) without typed
// individuals or with fewer than one degree of freedom left.
bool HardyWeinbergTest(int32_t K, const int32_t* alleleCounts, const int32_t* genotypeCounts, int32_t n,
                       double& statistic, int32_t& df);

// Builds the report of the document (its work arrays are published to the statistics
// kernel); the source sample is relinked first. False, with no text, when the user gave up
// finding the source.
bool BuildTraitReport(CMarkerSetDoc& doc, std::string& text);

}  // namespace orv
