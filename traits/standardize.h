// Standardised traits: a trait's values as z-scores over the whole sample (divisor n), then
// optionally standardised again within the groups of a grouping trait, within the sexes, or
// both, with each group's mean added back on request.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

struct StandardizeOptions {
    const TraitChar* group = nullptr;  // integer or text-coded grouping trait; null: none
    bool sexSensitive = false;
    bool saveGroupMean = false;
};

enum class StandardizeStatus { kOk, kTooFew, kZeroVariance };

// The arithmetic on plain vectors. values: one float per row, missing at or above
// 99999999, replaced by the results (missing rows stay missing). groups: one code per row
// (any int, the missing code included) or empty for no grouping. sexes: one sex code per
// row, read only when sexSensitive. Nothing changes unless the result is kOk.
StandardizeStatus StandardizeValues(std::vector<float>& values, const std::vector<int32_t>& groups,
                                    const std::vector<int32_t>& sexes, bool sexSensitive, bool saveGroupMean);

// "Standardized <T>", then "\r\nGrouping <G>", " sex sensitive" and "\r\nGroup Mean Saved"
// as the options ask.
std::string StandardizedOriginText(const TraitChar& trait, const StandardizeOptions& options);

// The number of group codes of a grouping trait: a text-coded trait's code count plus 1, an
// integer trait's number of distinct values (the missing value included).
int32_t CountGroupCodes(const CVesku1Doc& doc, const TraitChar& group);

// Makes the real trait (origin kind 3) of the standardised values of an integer or real
// trait and refreshes the views. Returns its column slot, or -1 after the message that
// says why nothing was made (fewer than two measured values, no variance, a full store).
int32_t AddStandardizedTrait(CVesku1Doc& doc, const TraitChar& trait, const StandardizeOptions& options,
                             const std::string& name);

inline constexpr int32_t kOriginStandardized = 3;

}  // namespace orv
