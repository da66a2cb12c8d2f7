// The number formatters of every table cell, report line and dialog field.
#pragma once
#include <string>

namespace orv {

// Cell text of a value:
//   at or above the missing threshold (99999999, +inf included)  -> ""
//   0.0001 < |x| < 100000  -> printed once, rounded, with the most decimals (at most six)
//                             that keep sign, digits and point within eight characters;
//                             trailing zeros and a bare point removed; one blank on each
//                             side: " 12345.68 ", " 165.2 ", " 2 ", " 100000 "
//   |x| < 1e-10            -> " 0 "
//   anything else          -> sign position, one-decimal mantissa, plain exponent:
//                             " 1.2e+5", "-3.4e-7" (never a padded exponent)
// Locale-independent; never fails. NaN gives "" (nothing to show), -inf "-inf".
std::string FormatNumber(double value);

// Exponent text with four decimals and no missing, fixed or zero rule: sign position,
// mantissa, "e", the exponent's sign and its plain digits: " 1.2346e+5", "-5.0000e-3",
// " 0.0000e+0". NaN gives "nan", infinities " inf" and "-inf".
std::string FormatScientific(double value);

}  // namespace orv
