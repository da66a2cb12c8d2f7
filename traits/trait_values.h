// A trait's column as the derivations read it: one value per individual in row order.
#pragma once
#include <cstdint>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

// An integer or real trait's values as floats (an integer 99999999 becomes 1e8; a row the
// column does not hold is missing). Empty for another type or a trait without a column.
std::vector<float> NumericValues(const CVesku1Doc& doc, const TraitChar& trait);
// The value a row carries as a group code: an integer trait's value from the integer store,
// a coded trait's code from the text-code store; missing (99999999, code 0) where there is
// none.
std::vector<int32_t> GroupCodes(const CVesku1Doc& doc, const TraitChar& trait);

}  // namespace orv
