// Adjusted traits: the residuals of a trait on a stored approximation curve (the observed
// value minus the curve's value at the individual's covariate) for the individuals of the
// curve's group; and the subgroup count of a graph's points.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CGraphDat;
class CVesku1Doc;
class TraitChar;

inline constexpr int32_t kOriginAdjusted = 2;

// The refusal of a curve whose trait, covariate or grouping trait has gone.
std::string CurveTraitGoneText(const std::string& traitName);

// The sample's traits of a curve, found by their keys.
struct CurveTraits {
    TraitChar* y = nullptr;
    TraitChar* x = nullptr;
    TraitChar* group = nullptr;  // null: the curve groups by sex (or not at all)
};
// False, with the name of the first trait that is gone, when the curve's Y, X or (a key
// other than -1) grouping trait is no longer in the sample.
bool FindCurveTraits(const CVesku1Doc& doc, const CGraphDat& curve, CurveTraits& traits, std::string& goneName);

// Per row: whether the row belongs to the curve's group (group value 0: every row; else the
// group code, the sex without a grouping trait, equals the group value) and, for those rows,
// the residual (99999999 when y or x is missing or x lies outside every interval).
struct AdjustedValues {
    std::vector<char> inGroup;
    std::vector<double> values;
};
AdjustedValues ComputeAdjustedValues(const CVesku1Doc& doc, const CGraphDat& curve, const CurveTraits& traits);

// Edit/Add Trait/Adjusted: a new real trait (origin kind 2, empty description) of the
// residuals, rows outside the group missing; refreshes the views. -1 after a message when a
// trait of the curve is gone or the store is full.
int32_t AddAdjustedTrait(CVesku1Doc& doc, const CGraphDat& curve, const std::string& name,
                         const std::string& curveDescription);
// Edit/Edit Trait/Adjusted: the residuals of the curve overwrite the trait's values of the
// rows of the curve's group (an integer trait gets them truncated toward zero); the curve's
// description joins the origin text. False after a message when a trait of the curve is gone.
bool EditAdjustedTrait(CVesku1Doc& doc, TraitChar& trait, const CGraphDat& curve, const std::string& curveDescription);

// The subgroups of a graph's rows: the code of a row is its sex (subgroup null; missing 0),
// an integer value (missing 99999999) or a text code (missing 0). A code is a subgroup
// when more than minimumCount rows carry it and it is not the missing code.
struct SubgroupCount {
    std::vector<int32_t> codes, counts;  // subgroups, codes ascending, with their rows
    std::vector<int32_t> otherCodes;     // the rest, ascending
};
// rows: 1-based row numbers; rows outside the sample are passed over.
SubgroupCount CountSubgroups(const CVesku1Doc& doc, const TraitChar* subgroup, const std::vector<int32_t>& rows,
                             int32_t minimumCount);

}  // namespace orv
