// The statistics report of the sample window's View/Statistics: counts, means and
// variances by sex with the familial correlations of one value, the correlations of two
// values within individuals and across relatives, and the piece that one Compute appends,
// from formulas over the sample under an optional filter. Plain text, tab-separated, lines
// ending in "\r\n"; every number through FormatNumber (an empty cell for a missing value).
//
// The familial statistics walk the pedigree structure published to the statistics kernel
// (stats/kernel.h): publish the sample's work arrays before calling them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;

// What the report prints for the statistics of one value.
struct TraitBlockStatistics {
    int32_t counts[6] = {};   // all, male, female, spouse pairs, parent-offspring pairs, sib pairs
    double moments[6] = {};   // means of all, male, female; spouse, parent-offspring, sib correlations
    double spread[7] = {};    // variances of all, male, female; min and max of males, of females
    double Minimum() const;   // the smaller of the two groups' minima (missing without values)
    double Maximum() const;   // the larger of their maxima (missing without values)
};
TraitBlockStatistics ComputeTraitBlockStatistics(const float* values, const int32_t* sexes);

// The table "      Relatives\tCorrel\tPairs\tPi-Value" with the spouse, parent-offspring and
// sib lines and a closing empty line. pairsForP: the pair count each P-value is taken at.
std::string FormatRelativesLines(const double correlations[3], const int32_t pairs[3], const int32_t pairsForP[3]);

// One value's block: "Min= ..\tMax= ..", the counts, means and variances of all, males
// (sex code 1) and females (every other code), then the relatives table.
std::string FormatTraitBlock(const float* values, const int32_t* sexes);
// Two values: their correlations within all individuals and within each sex, then the
// cross-trait familial correlations (pairs counted in both directions; each P-value is
// taken at half the count).
std::string FormatCrossBlock(const float* x, const float* y, const int32_t* sexes);

// The sex codes of the N individuals: the work arrays' sex/proband array when it holds
// them, else read from the individuals into fallback.
const int32_t* SampleSexCodes(const CVesku1Doc& doc, std::vector<int32_t>& fallback);

// The texts of the three formula fields, trimmed in place by the computation.
struct StatisticsFormulas {
    std::string filter;
    std::string trait1;
    std::string trait2;
};

inline constexpr const char* kMsgEmptyExpressions = "Empty expressions !";
inline constexpr const char* kStatisticsSeparator = "----------------------------------------\r\n";

// One Compute: trims the three texts, compiles those given (filter first) and builds the
// piece to append to report (which only decides whether the piece opens with the
// separator). False, after the parser's message and "Error in" + label + "expression !",
// "Wrong type of" + label + "expression !" (a filter that is not of integer type) or
// "Empty expressions !", with nothing built.
bool ComputeStatisticsPiece(CVesku1Doc& doc, StatisticsFormulas& formulas, const std::string& report,
                            std::string& piece);

}  // namespace orv
