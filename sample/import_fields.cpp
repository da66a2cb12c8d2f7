#include "sample/import_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/core/missing.h"

namespace orv {

bool IsImportSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string TrimImportField(std::string_view text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsImportSpace(text[b])) ++b;
    while (e > b && IsImportSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

bool SplitGenotypeText(std::string_view text, std::string& first, std::string& second) {
    const size_t slash = text.find('/');
    first = TrimImportField(text.substr(0, slash));
    second = slash == std::string_view::npos ? std::string() : TrimImportField(text.substr(slash + 1));
    return slash != std::string_view::npos && IsAlleleName(first) && IsAlleleName(second);
}

bool IsAlleleName(std::string_view name) {
    return !TrimImportField(name).empty() && name.find('/') == std::string_view::npos;
}

bool IsWellFormedGenotype(std::string_view text) {
    std::string first, second;
    return SplitGenotypeText(text, first, second);
}

std::string_view WithoutByteOrderMark(std::string_view bytes) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return bytes.substr(0, kMark.size()) == kMark ? bytes.substr(kMark.size()) : bytes;
}

int32_t ReadImportInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsImportSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{1} << 32) value = int64_t{1} << 32;  // saturated below
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace {

// The longest prefix of text (from pos) that is a decimal number: sign, digits, point,
// exponent. Returns its length; 0 when there is none.
size_t NumberPrefix(std::string_view text, size_t pos) {
    size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i - pos;
}

double ConvertPrefix(std::string_view number) {
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow.
        size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

}  // namespace

double ReadImportReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsImportSpace(text[i])) ++i;
    const size_t n = NumberPrefix(text, i);
    if (n == 0) return 0.0;
    return ConvertPrefix(text.substr(i, n));
}

}  // namespace orv

namespace orv {

namespace {

// The whole field as a double, or false when it is no number.
bool FieldAsNumber(std::string_view field, double& value) {
    const std::string trimmed = TrimImportField(field);
    const size_t n = NumberPrefix(trimmed, 0);
    if (n == 0 || n != trimmed.size()) return false;
    value = ConvertPrefix(trimmed);
    return true;
}

// A field that FieldAsNumber read as d, rounded once to single precision. Where that
// conversion meets no float (a number too small for one), d as single precision.
float FieldAsFloat(std::string_view field, double d) {
    std::string trimmed = TrimImportField(field);
    bool negative = false;
    if (!trimmed.empty() && (trimmed[0] == '+' || trimmed[0] == '-')) {
        negative = trimmed[0] == '-';
        trimmed.erase(0, 1);
    }
    float f = 0.0f;
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), f);
    if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size()) return static_cast<float>(d);
    return negative ? -f : f;
}

// Whether a number's text (as FieldAsNumber takes it) is a whole number, decided on its
// digits: as a double, 2.0000000000000001 would be 2 and 99999998.9999999999999999 the mark.
bool IsWholeNumberText(std::string_view field) {
    const std::string text = TrimImportField(field);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::string digits;
    int64_t whole = 0;  // digits before the point
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++whole) digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits += text[i];
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // Past the number of digits any larger exponent decides the same.
        const int64_t cap = static_cast<int64_t>(digits.size()) + 1;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), cap);
        if (negative) exponent = -exponent;
    }
    // Digit k stands for a fraction from position whole + exponent on.
    for (int64_t k = std::max<int64_t>(whole + exponent, 0); k < static_cast<int64_t>(digits.size()); ++k)
        if (digits[static_cast<size_t>(k)] != '0') return false;
    return true;
}

// The number a file writes for a missing value: the mark of integer columns or of real ones,
// written as a whole number (99999999, 1e8, 99999999.0).
bool IsMissingMark(std::string_view field, double d) {
    return (d == kMissingDouble || d == static_cast<double>(kMissingFloat)) && IsWholeNumberText(field);
}

}  // namespace

FieldNumber ReadIntegerField(std::string_view field, int32_t& value) {
    value = kMissingInt;
    double d = 0.0;
    if (!FieldAsNumber(field, d)) return FieldNumber::kNoNumber;
    if (IsMissingMark(field, d)) return FieldNumber::kNumber;
    // From the mark on a value is missing; below the 32-bit range there is none. A number
    // just below the mark with a fraction may come out as the mark itself: not whole.
    if (!(d <= kMissingDouble && d > -2147483648.0)) return FieldNumber::kOutOfRange;
    if (!IsWholeNumberText(field)) return FieldNumber::kNotWhole;
    value = static_cast<int32_t>(d);
    return FieldNumber::kNumber;
}

FieldNumber ReadRealField(std::string_view field, float& value) {
    value = kMissingFloat;
    double d = 0.0;
    if (!FieldAsNumber(field, d)) return FieldNumber::kNoNumber;
    if (IsMissingMark(field, d)) return FieldNumber::kNumber;
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return FieldNumber::kOutOfRange;
    // The text rounded once, straight to single precision: through a double first, a number
    // just below the real column's limit could be rounded onto it and then up to the mark.
    // Single precision rounds every number from that limit on (99999998 too) up to the mark.
    const float f = FieldAsFloat(field, d);
    if (!std::isfinite(f) || IsMissing(f)) return FieldNumber::kOutOfRange;
    value = f;
    return FieldNumber::kNumber;
}

}  // namespace orv

namespace orv {

std::string CleanTraitName(std::string_view text) {
    std::string name(text);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    return name;
}

std::string CutText(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t end = maxBytes;
    if (DetectTextEncoding(text) == TextEncoding::kUtf8)
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string EncodingMismatchNote(TextEncoding file, TextEncoding sample, TextEncoding notFound) {
    if (notFound == TextEncoding::kAscii) return std::string();
    if (file == TextEncoding::kSingleByte && sample == TextEncoding::kUtf8)
        return "The text encoding of the file differs from the sample's: the sample's codes are UTF-8 text, the file's "
               "text is not, so codes that look alike differ. Save the file as UTF-8 and import it again.";
    if (file == TextEncoding::kUtf8 && sample == TextEncoding::kSingleByte)
        return "The text encoding of the file differs from the sample's: the file is UTF-8 text, the sample's codes "
               "are not, so codes that look alike differ. Save the file in the sample's encoding (Windows-1252) and "
               "import it again.";
    return std::string();
}

}  // namespace orv
