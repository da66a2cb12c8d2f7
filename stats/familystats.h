// Familial statistics of quantitative traits over the published pedigree structure of the
// statistics kernel (stats/kernel.h): descriptive statistics with spouse, parent-offspring
// and sib correlations of one trait, the same familial correlations between two traits,
// and per-individual standardised differences to the nearest relatives.
//
// Values: one float per row of the published work arrays (row = individual number - 1),
// missing at 99999999 and above. Groups: one int per row, 1 = male, anything else female.
// Rows before the first pedigree enter the per-individual sums but no relative pair. The
// routines keep nothing between calls and allocate nothing.
//
// Pairs of a nuclear-family record: spouses (father, mother); parent-offspring (mother,
// child) and (father, child) for every child; sibs (child i, child j), i before j.
//
// A statistic that cannot be computed is the missing value 99999999.0: the mean of a group
// without values, a variance from fewer than two values, the cross value of a group without
// individuals. A correlation that cannot be computed (its root below 1e-20, or not a number)
// is 0. Without a published structure (or with a null pointer) nothing is read: every count
// is 0.
#pragma once
#include <cstdint>

namespace orv {

// counts:  0 valid values, 1 males, 2 females, 3 spouse pairs, 4 parent-offspring pairs,
//          5 sib pairs (pairs with both values).
// moments: 0 mean of all, 1 of males, 2 of females, 3 spouse correlation, 4 parent-offspring
//          correlation (parent first), 5 sib correlation (intraclass, double entry).
// spread:  0 variance of all, 1 of males, 2 of females, 3 minimum and 4 maximum of males,
//          5 minimum and 6 maximum of females (99999999 and -99999999 for an empty group).
void TraitFamilyStatistics(const float* values, const int32_t* groups, int32_t counts[6], double moments[6],
                           double spread[7]);

// counts: 0..2 individuals with both traits (all, males, females), 3 cross spouse pairs,
//         4 cross parent-offspring pairs, 5 cross sib pairs (both directions pooled).
// cross:  0..2 sqrt(Sxx Syy) / n of all, males, females; 3..5 cross spouse, parent-offspring
//         and sib correlations of the pooled (x, y) pairs.
// within: 0..2 correlation of x and y within individuals; 3 and 4 are 0.
void CrossTraitFamilyStatistics(const float* x, const float* y, const int32_t* groups, int32_t counts[6],
                                double cross[6], double within[5]);

// Per pedigree row: the absolute differences to the measured parents, children and sibs,
// averaged (mode 0) or their maximum (any other mode), divided by the trait's standard
// deviation; 1e8 for a row without a measured relative (counts 0). Rows before the first
// pedigree are left untouched. Returns 0, or -1 when a pointer is null, no structure is
// published, fewer than two values are valid or the trait has no variance.
int32_t RelativeTraitDifferences(const float* values, float* result, int32_t* counts, int32_t mode);

}  // namespace orv
