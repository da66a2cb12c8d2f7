#include "archive/formatnumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "framework/core/missing.h"

namespace orv {

namespace {

// Six decimals, as "%f" prints them, without the locale's say in the decimal point.
std::string FixedSixDecimals(double value) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

}  // namespace

std::string FormatNumber(double value) {
    if (std::isnan(value)) return {};
    if (IsMissing(value)) return {};

    const double magnitude = std::fabs(value);
    if (magnitude > 0.0001 && magnitude < 100000.0) {
        std::string text = " " + FixedSixDecimals(value) + " ";
        // Cut, never round: the digits past the ninth character are dropped.
        if (text.size() > 9) text.resize(9);
        while (!text.empty() && (text.back() == '0' || text.back() == ' ')) text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
        text += ' ';
        return text;
    }
    if (value > -1e-10 && value < 1e-10) return " 0 ";
    if (std::isinf(value)) return "-inf";  // +inf was taken as missing above

    // One digit before and one after the point, rounded; the exponent written plainly.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 1);
    std::string mantissaAndExp(buf, res.ptr);  // e.g. "1.2e+05"
    const auto e = mantissaAndExp.find('e');
    const std::string mantissa = mantissaAndExp.substr(0, e);
    const int exponent = std::atoi(mantissaAndExp.c_str() + e + 1);
    std::string text = value < 0 ? "-" : " ";
    text += mantissa;
    text += 'e';
    text += exponent < 0 ? '-' : '+';
    text += std::to_string(std::abs(exponent));
    return text;
}

}  // namespace orv
