// How the import reads one field of a table: trimming and the number conversions, which
// never depend on the locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// White space: space, tab, carriage return, line feed, vertical tab, form feed.
bool IsImportSpace(char c);
std::string TrimImportField(std::string_view text);

// Optional leading white space and sign, then the decimal digits up to the first other
// character; no digits read 0. Values beyond the 32-bit range saturate.
int32_t ReadImportInt(std::string_view text);

// Optional leading white space, sign, digits, decimal point and exponent; no number reads 0.
double ReadImportReal(std::string_view text);

}  // namespace orv
