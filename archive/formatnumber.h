// The one number formatter of every table cell, report line and dialog field.
#pragma once
#include <string>

namespace orv {

// Cell text of a value:
//   at or above the missing threshold (99999999, +inf included)  -> ""
//   0.0001 < |x| < 100000  -> " %f " cut to 9 characters, trailing zeros and a bare
//                             point removed, one trailing blank: " 12345.67 ", " 2 "
//   |x| < 1e-10            -> " 0 "
//   anything else          -> sign position, one-decimal mantissa, plain exponent:
//                             " 1.2e+5", "-3.4e-7" (never a padded exponent)
// Locale-independent; never fails. NaN gives "" (nothing to show), -inf "-inf".
std::string FormatNumber(double value);

}  // namespace orv
