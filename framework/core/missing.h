// Missing-value codes shared by every subsystem. Nothing else spells these numbers.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

namespace orv {

// Integer columns and integer results.
inline constexpr int32_t kMissingInt = 99999999;
// Real (float) columns; the library receives the bits of this float as its missing code.
inline constexpr float kMissingFloat = 1e8f;
// Double results.
inline constexpr double kMissingDouble = 99999999.0;

// A real column holds single precision, which has no number between the mark and the float
// just below it: every number from halfway between the two on is rounded up to the mark and
// reads as missing (the halfway number too, the mark's significand being the even one). So a
// real column's numbers end lower than an integer column's.
inline constexpr float kFloatBelowMissing = std::bit_cast<float>(std::bit_cast<uint32_t>(kMissingFloat) - 1u);
inline constexpr double kRealMissingFrom =
    (static_cast<double>(kFloatBelowMissing) + static_cast<double>(kMissingFloat)) / 2.0;
static_assert(static_cast<float>(kRealMissingFrom) == kMissingFloat, "the halfway number rounds to the mark");
static_assert(static_cast<float>(std::bit_cast<double>(std::bit_cast<uint64_t>(kRealMissingFrom) - 1u)) ==
                  kFloatBelowMissing,
              "a number below the halfway one rounds to the float below the mark");
static_assert(kRealMissingFrom == static_cast<double>(static_cast<int64_t>(kRealMissingFrom)),
              "the limit is a whole number, named as one");

// A value is missing when it is at or above 99999999.
inline constexpr bool IsMissing(double v) { return v >= kMissingDouble; }
inline constexpr bool IsMissing(float v) { return static_cast<double>(v) >= kMissingDouble; }
inline constexpr bool IsMissing(int32_t v) { return v >= kMissingInt; }
// A result that is known: finite and not missing (an error that could not be computed is
// stored as missing or comes out infinite).
inline bool IsKnown(double v) { return std::isfinite(v) && !IsMissing(v); }
// Text-coded and marker columns: a code below 1 is missing.
inline constexpr bool IsMissingCode(int32_t code) { return code < 1; }

}  // namespace orv
