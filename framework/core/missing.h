// Missing-value codes shared by every subsystem. Nothing else spells these numbers.
#pragma once
#include <cmath>
#include <cstdint>

namespace orv {

// Integer columns and integer results.
inline constexpr int32_t kMissingInt = 99999999;
// Real (float) columns; the library receives the bits of this float as its missing code.
inline constexpr float kMissingFloat = 1e8f;
// Double results.
inline constexpr double kMissingDouble = 99999999.0;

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
