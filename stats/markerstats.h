// Statistics of a marker over the published pedigree structure of the statistics kernel
// (stats/kernel.h): allele and genotype counts, the transmission-disequilibrium tests of a
// quantitative trait with a diallelic marker, and the normalised linkage disequilibrium D'
// of two diallelic markers. Nothing is kept between calls.
//
// Diallelic codes: 0 untyped, 1 = 1/1, 2 and 3 the two phases of 1/2, 4 = 2/2; code - 1
// read as two bits gives the allele on the first haplotype (high bit) and on the second
// (low bit), 0 for allele 1. Any other code counts as untyped. The genotype class of a
// typed code is its number of allele-2 copies: 0, 1, 1, 2.
//
// Missing values: 1e8 in the float result block, for every statistic that cannot be
// computed (no entry is ever infinite or not a number).
#pragma once
#include <cstdint>

namespace orv {

// Counts over the typed rows (codes[row] > 0): alleleCounts[a] += 1 for each allele a
// (allele1[code], allele2[code], 1-based; equal at code 0) and, when given,
// genotypeCounts[hi (hi - 1) / 2 + lo - 1] += 1 (1/1, 1/2, 2/2, 1/3, 2/3, 3/3, ...); both
// are added to. alleleCounts[0] = number of typed rows. familyCounts (cleared when given):
// 0 nuclear families, 1 typed parents, 2 heterozygous parents, 3 pedigrees. Returns the
// number of nuclear families with a heterozygous parent. Without a published structure (or
// with a null input) nothing is read: the counts and the result are 0.
int32_t MarkerStatistics(const int32_t* codes, const int32_t* allele1, const int32_t* allele2, int32_t* alleleCounts,
                         int32_t* familyCounts, int32_t* genotypeCounts);

// Sampling of offspring for AssociationTests.
inline constexpr int32_t kSamplingRandom = 0;
inline constexpr int32_t kSamplingExtreme = 1;
inline constexpr int32_t kSamplingMean = 2;

// Transmission-disequilibrium tests of trait (one float per row) with the diallelic codes
// published as g_pMarkerGenotypes (one per individual number). result holds 30 floats:
//   in:  0 upper threshold U, 1 lower threshold L (set to U when above it)
//   out: 2, 3 mean of offspring with transmitted allele 1, 2;  4, 5 their variances;
//        6, 7 upper-group counts U0, U1;  8, 9 lower-group counts L0, L1;  10, 11 totals;
//        12 p of Q3 (t test of the means);  13 p of Q2 (2 x 2 chi-square);  14 Q4 (Z);
//        16 regression observations (families for "Mean");  17 R squared on parental type;
//        18 R squared of the full regression;  19 p of Q5 (F test of the change);
//        20 p of Q1 (t over all offspring, only when U and L agree within 1e-6)
//   15 and 21..29 are not touched; every other output starts as 1e8.
// sampling: kSamplingRandom, kSamplingExtreme or kSamplingMean. pedigreeMask: one int per
// pedigree, 1 = left out (null: none). sortedValues: the valid values of the sample in
// ascending order (SortFloats), for ranks. transmitted (may be null): per row, 2 - t for
// every chosen offspring. Parent codes that the offspring imply are written into
// g_pMarkerGenotypes (publish fresh codes before every call). Returns 1, or 0 when
// "Random" or "Extreme" chose no offspring for one allele (or nothing is published).
int32_t AssociationTests(const float* trait, float* result, int32_t sampling, const int32_t* pedigreeMask,
                         int32_t sortedCount, const float* sortedValues, int32_t* transmitted);

// D' of two diallelic markers from the phased codes of individuals 0..n-1 that are typed
// at both; signed. 1e8 when no individual is typed at both or D' is 0/0.
float LinkageDisequilibriumDPrime(int32_t n, const int32_t* codesA, const int32_t* codesB);

// Residual sum of squares of y (row and column 4 of the moment matrix M) on the first k
// predictors: y'y - 2 b'X'y + b'X'X b at the least-squares b. 0 when the normal equations
// cannot be solved.
double ResidualSumOfSquares(int32_t k, const double M[5][5]);

}  // namespace orv
