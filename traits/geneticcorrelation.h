// The genetic-correlation report of View/Genetic correlation: for every chosen integer or
// real trait its parent-offspring correlation and P-value, and for the traits whose own
// correlation is significant (P below 0.05) the genetic correlations (the cross-trait
// parent-offspring correlation over the geometric mean of the two traits' own) and the
// P-values of the cross-trait correlations. Tab-separated text for a spreadsheet. Publish the
// sample's work arrays to the statistics kernel first.
#pragma once
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

inline constexpr const char* kMsgEmptyTraitsList = "Empty Traits List !";

// Whether the report lists a trait (integer and real traits only).
bool IsGeneticCorrelationTrait(const TraitChar& trait);

// The piece one Compute appends, for the chosen traits in list order. A genetic
// correlation whose traits' correlations have a product of 0 or below has no value: its
// cell is empty. Empty for no trait.
std::string FormatGeneticCorrelation(const CVesku1Doc& doc, const std::vector<const TraitChar*>& traits);

}  // namespace orv
