// How the import reads one field of a table: trimming and the number conversions, which
// never depend on the locale.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/text.h"

namespace orv {

// White space: space, tab, carriage return, line feed, vertical tab, form feed.
bool IsImportSpace(char c);
std::string TrimImportField(std::string_view text);

// A genotype text is two allele names joined by "/": the texts before and after its first
// "/", each trimmed. It is well formed when neither name is empty and neither holds a "/"
// (1//2, 1/2/3, /A, A/ and A// are no genotypes: an allele "/" or "" would count in every
// statistic as an allele of its own). first and second get the two names in every case
// (the second is empty when the text holds no "/"); the result says whether they are real.
bool SplitGenotypeText(std::string_view text, std::string& first, std::string& second);
bool IsWellFormedGenotype(std::string_view text);
// The rule of each of the two names: an allele name, trimmed, is not empty and holds no "/".
bool IsAlleleName(std::string_view name);

// A trait name as it may be kept: a line break, a tab or another control character (all
// of which a file's names line, a dBASE field name or a marker name can hold) would break
// every list, report and file that shows names one a line, so each becomes a space.
std::string CleanTraitName(std::string_view text);

// Cut to at most maxBytes bytes without splitting a UTF-8 character of a UTF-8 text.
std::string CutText(std::string_view text, size_t maxBytes);

// The encoding of a set of codes taken together (framework/core/text.h).
template <class Range, class Text>
TextEncoding EncodingOfTexts(const Range& range, Text text) {
    TextEncoding e = TextEncoding::kAscii;
    for (const auto& item : range) e = CombineEncodings(e, DetectTextEncoding(text(item)));
    return e;
}

// The sentence added to a message of codes of a file that the sample does not find, when
// the file's text and the sample's codes are in encodings that look alike on the screen but
// differ in their bytes, and some code not found holds a character beyond ASCII (the codes
// the encoding can have changed): it says so and how to save the file. "" otherwise.
std::string EncodingMismatchNote(TextEncoding file, TextEncoding sample, TextEncoding notFound);

// A file that begins with the UTF-8 byte-order mark: the bytes after it (the mark is no part
// of the first line's first field); any other file whole.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// Optional leading white space and sign, then the decimal digits up to the first other
// character; no digits read 0. Values beyond the 32-bit range saturate.
int32_t ReadImportInt(std::string_view text);

// Optional leading white space, sign, digits, decimal point and exponent; no number reads 0.
double ReadImportReal(std::string_view text);

// A field of an integer or real trait column, trimmed, read whole: a sign, digits, a decimal
// point and an exponent, and nothing else. A text that is no number, or a number the column
// cannot hold as it is, must never enter the column changed: the value is then missing, and
// the caller names the field to the user. A number a column cannot hold is one at or above
// the missing-value mark (99999999: it would read as missing), one beyond the column's type,
// and in an integer column one that is not whole (2.5 would read 2; whether it is whole is
// read from its digits, not from its nearest double). The mark itself, written as 99999999 or
// as 1e8 (the missing value of integer and of real columns), is how a file says "missing": it
// reads as the column's missing value and is no fault.
enum class FieldNumber { kNumber, kNoNumber, kOutOfRange, kNotWhole };
// Whatever the field holds, value is what the column stores: the number, else missing.
// Out of range: at or above the mark, or below the 32-bit range; 1e3 reads 1000.
FieldNumber ReadIntegerField(std::string_view field, int32_t& value);
// The number in single precision (the text rounded once, to the nearest float); out of range
// where single precision has no finite value or the value is at or above the mark, which is
// so for every number from kRealMissingFrom on (framework/core/missing.h).
FieldNumber ReadRealField(std::string_view field, float& value);
// The two by the column's type.
inline FieldNumber ReadNumberField(std::string_view field, int32_t& value) { return ReadIntegerField(field, value); }
inline FieldNumber ReadNumberField(std::string_view field, float& value) { return ReadRealField(field, value); }

}  // namespace orv
