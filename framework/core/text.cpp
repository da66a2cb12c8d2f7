/*
 * Converts between UTF-8 and Windows-1252 and classifies text by encoding, all built on
 * DecodeUtf8, which checks one character at a time. IsValidUtf8 and DetectTextEncoding walk a text
 * through it; Utf8ToCp1252 uses it to read code points and searches kCp1252High to turn them back
 * into bytes. Cp1252ToUtf8 reads that table the other way, and AppendUtf8 writes each code point
 * out. Counting and advancing trust an encoding flag instead of checking the bytes. The number
 * formatters rework printf output: one pads the exponent to three digits, the other drops the sign
 * of a zero.
 */
#include "framework/core/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orv {
namespace {

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined map to the
// control characters of the same value, as the platform's own conversion does, so they
// survive a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};


// Decodes one well-formed UTF-8 sequence at bytes[i]; returns its length (0 when the
// bytes there are not well-formed: stray continuation, overlong form, surrogate, beyond
// U+10FFFF or cut short).
size_t DecodeUtf8(std::string_view bytes, size_t i, uint32_t& cp) {
    // Bytes are read as unsigned, so comparisons with 0x80 and above hold whatever the sign of
    // char.
    const auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t b0 = at(i);
    size_t len;
    uint32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // The length is checked before any later byte is read, so a sequence cut off at the end gives
    // 0 instead of reading past the view.
    if (bytes.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = at(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms show up as a value under the length's minimum: E0 80 80 decodes to 0, below
    // 0x800, and is refused; F4 90 80 80 exceeds U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return len;
}

}  // namespace

// For example U+00E9 becomes C3 A9: 0xC0 | 0x03, then 0x80 | 0x29.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    uint32_t cp;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Bytes 0xA0-0xFF are the same code points in Windows-1252 as in Latin-1, so only
        // 0x80-0x9F need the table.
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else if (b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    // With the whole text valid, each DecodeUtf8 call below returns at least 1, so the loop always
    // moves on.
    if (!IsValidUtf8(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    uint32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        i += DecodeUtf8(utf8, i, cp);
        char byte = '?';
        // Code points 0x80-0x9F are not copied straight; they must be found in the table: 0x81 is
        // at index 1 and becomes byte 0x81, but 0x80 is absent and becomes '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<char>(cp);
        } else {
            // A linear search of the 32 entries; U+20AC sits at index 0 and gives byte 0x80.
            for (int k = 0; k < 32; ++k) {
                if (kCp1252High[k] == cp) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

std::string DisplayText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

TextEncoding DetectTextEncoding(std::string_view bytes) {
    uint32_t cp;
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = DecodeUtf8(bytes, i, cp);
        // One bad sequence anywhere makes the whole text single-byte, however many valid
        // multi-byte characters came before it.
        if (n == 0) return TextEncoding::kSingleByte;
        multiByte = multiByte || n > 1;
        i += n;
    }
    return multiByte ? TextEncoding::kUtf8 : TextEncoding::kAscii;
}

TextEncoding CombineEncodings(TextEncoding a, TextEncoding b) {
    if (a == TextEncoding::kSingleByte || b == TextEncoding::kSingleByte) return TextEncoding::kSingleByte;
    if (a == TextEncoding::kUtf8 || b == TextEncoding::kUtf8) return TextEncoding::kUtf8;
    return TextEncoding::kAscii;
}

bool EncodingsDiffer(TextEncoding a, TextEncoding b) {
    // ASCII differs from neither, since its bytes read alike in both.
    return (a == TextEncoding::kUtf8 && b == TextEncoding::kSingleByte) ||
           (a == TextEncoding::kSingleByte && b == TextEncoding::kUtf8);
}

namespace {
// A byte that continues a UTF-8 character and starts none.
bool IsContinuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }
}  // namespace

size_t CharacterCount(std::string_view bytes, bool utf8) {
    if (!utf8) return bytes.size();
    size_t n = 0;
    for (char c : bytes)
        if (!IsContinuationByte(c)) ++n;
    return n;
}

size_t AdvanceCharacters(std::string_view bytes, size_t from, size_t chars, bool utf8) {
    if (from >= bytes.size()) return bytes.size();
    // Single-byte text moves byte for byte, clamped at the end: from 4 by 10 in 6 bytes gives 6.
    if (!utf8) return from + std::min(chars, bytes.size() - from);
    size_t at = from;
    for (; chars > 0 && at < bytes.size(); --chars) {
        // One character is one byte plus the continuation bytes that follow it.
        ++at;
        while (at < bytes.size() && IsContinuationByte(bytes[at])) ++at;
    }
    return at;
}

std::string DisplayTextAs(std::string_view bytes, bool utf8) {
    return utf8 ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {

// Pads the exponent digits with zeros on their left up to three: "1.5e+03" becomes "1.5e+003".
// Three or more digits, no 'e' or 'E', or an 'e' at the very end leave the text as it is.
std::string WidenExponent(std::string s) {
    const size_t e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size()) return s;
    size_t d = e + 1;
    if (s[d] == '+' || s[d] == '-') ++d;
    size_t end = d;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    if (end - d < 3) s.insert(d, 3 - (end - d), '0');
    return s;
}

}  // namespace

std::string FormatWideExponent(const char* format, double value) {
    char buf[128];
    // format must take exactly one double; the overload below also passes an int for a '*'
    // precision.
    std::snprintf(buf, sizeof buf, format, value);
    return WidenExponent(buf);
}

std::string FormatWideExponent(const char* format, int digits, double value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, digits, value);
    return WidenExponent(buf);
}

namespace {
std::string PrintFixed(const char* format, double value) {
    // The first call only measures; the string gets one more byte for the terminating null, which
    // resize then cuts off. A negative or zero length gives an empty string.
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(static_cast<size_t>(n));
    return out;
}
}  // namespace

std::string FormatFixed(const char* format, double value) {
    std::string text = PrintFixed(format, value);
    // A negative value that rounds to zero prints as negative zero does ("-0.000000"): a
    // zero carries no sign.
    if (std::signbit(value) && !std::isnan(value) && text == PrintFixed(format, -0.0))
        return PrintFixed(format, 0.0);
    return text;
}

}  // namespace orv
