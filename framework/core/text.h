// Byte strings as files store them (Windows-1252 in most files of the Windows program) and
// their display: UTF-8 when the bytes are valid UTF-8, else read as Windows-1252.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

bool IsValidUtf8(std::string_view bytes);
// Appends the UTF-8 form of one code point (below 0x110000).
void AppendUtf8(std::string& out, uint32_t cp);
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 form become '?'. Invalid UTF-8 input is copied unchanged.
std::string Utf8ToCp1252(std::string_view utf8);
// What the user interface shows for stored bytes.
std::string DisplayText(std::string_view bytes);
// Equal apart from the case of letters (as the C library's tolower sees them).
bool EqualNoCase(std::string_view a, std::string_view b);
// One double through a printf format ("%.3e ", "%+.3e ", "%.*g" with its digits) with the
// exponent written in at least three digits ("1.500e+003"), as the program has always shown
// numbers; the C library writes two.
std::string FormatWideExponent(const char* format, double value);
std::string FormatWideExponent(const char* format, int digits, double value);
// One double through a fixed-point printf format ("%f", "  %f", "%.4f"). A value that
// rounds to zero in that format is written as zero without a minus sign ("0.000000", never
// "-0.000000"); every other text is the format's own.
std::string FormatFixed(const char* format, double value);

}  // namespace orv
