#include "archive/formatnumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "framework/core/missing.h"

namespace orv {

namespace {

// Widest fixed-point text between the two blanks: sign, digits and point.
constexpr size_t kFixedWidth = 8;

std::string Fixed(double value, int decimals) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

// Sign position, the mantissa rounded to the given decimals, "e", the exponent's sign and
// its digits without padding; the locale has no say.
std::string Exponent(double value, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, decimals);
    const std::string printed(buf, res.ptr);  // e.g. "1.2e+05"
    const auto e = printed.find('e');
    const int exponent = std::atoi(printed.c_str() + e + 1);
    std::string text = std::signbit(value) && value != 0.0 ? "-" : " ";
    text += printed.substr(0, e);
    text += 'e';
    text += exponent < 0 ? '-' : '+';
    text += std::to_string(std::abs(exponent));
    return text;
}

}  // namespace

std::string FormatNumber(double value) {
    if (std::isnan(value)) return {};
    if (IsMissing(value)) return {};

    const double magnitude = std::fabs(value);
    if (magnitude > 0.0001 && magnitude < 100000.0) {
        // Rounded once, at the most decimals that fit: a cut would show a stored float
        // 165.2 as 165.1999.
        std::string text;
        for (int decimals = 6; decimals >= 0; --decimals) {
            text = Fixed(value, decimals);
            if (text.size() <= kFixedWidth) break;
        }
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.pop_back();
        }
        return " " + text + " ";
    }
    if (value > -1e-10 && value < 1e-10) return " 0 ";
    if (std::isinf(value)) return "-inf";  // +inf was taken as missing above
    return Exponent(value, 1);
}

std::string FormatScientific(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? " inf" : "-inf";
    return Exponent(value, 4);
}

}  // namespace orv
