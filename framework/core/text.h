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

// What the bytes of a whole file (or of a set of texts) say of their encoding: plain ASCII,
// which every reading shows alike; UTF-8, valid UTF-8 holding at least one multi-byte
// character; or single-byte text of a code page (not valid UTF-8, shown as Windows-1252).
enum class TextEncoding { kAscii, kUtf8, kSingleByte };
TextEncoding DetectTextEncoding(std::string_view bytes);
// The encoding of texts taken together: single-byte when one of them is, else UTF-8 when one
// of them is, else ASCII.
TextEncoding CombineEncodings(TextEncoding a, TextEncoding b);
// Texts of these two encodings can look alike on the screen and still differ in their bytes:
// one is UTF-8 with multi-byte characters, the other single-byte text.
bool EncodingsDiffer(TextEncoding a, TextEncoding b);

// Characters of text whose encoding is known for the whole file: code points of UTF-8 text
// (utf8), else bytes, one character each.
size_t CharacterCount(std::string_view bytes, bool utf8);
// The byte offset `chars` characters on from the byte offset `from` (a character start),
// at most the size of the text.
size_t AdvanceCharacters(std::string_view bytes, size_t from, size_t chars, bool utf8);
// What the user interface shows for bytes of such a text: UTF-8 text as it is, other text
// read as Windows-1252. One line of a file is shown by the file's encoding, not its own, so
// that every line shows the characters that the file's columns count.
std::string DisplayTextAs(std::string_view bytes, bool utf8);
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
