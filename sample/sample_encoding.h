// The encoding a sample's texts are held in, and a file's texts brought into it. A sample
// keeps its texts as bytes (UTF-8, or single-byte text of a code page, which the program
// reads as Windows-1252); a file in the other encoding would bring bytes that look like the
// sample's on the screen and differ from them: its codes would not find the sample's, its
// allele names would make a second code for the same name, and Save As Text would write
// one file in two encodings. So the texts an import takes from a file are converted into
// the sample's encoding first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/text.h"

namespace orv {

class CVesku1Doc;

// The encoding of a sample's texts: the codes of its individuals and pedigrees, the names
// and missing-value texts of its traits, the names of their codes, loci and alleles
// (formulas, descriptions and the paths of imported files are not looked at). kAscii while
// none of them holds a character beyond ASCII: such a sample takes a file's texts as the
// file has them, and from then on is in that file's encoding. Otherwise the encoding of
// most of its texts beyond ASCII (UTF-8 when there are as many of each: a sample that holds
// both kinds was made before imports converted their texts).
TextEncoding SampleTextEncoding(const CVesku1Doc& doc);

// Whether text of the encoding `file` is converted for a sample of the encoding `sample`:
// one of them is UTF-8 and the other single-byte text.
bool NeedsConversion(TextEncoding file, TextEncoding sample);

// Converts text from one encoding into the other (single-byte text read as Windows-1252
// becomes UTF-8; UTF-8 becomes Windows-1252); unchanged when NeedsConversion(from, to) is
// false. Returns false, and leaves text unchanged, when a character of UTF-8 text has no
// Windows-1252 form; unheld (when given) then gets that character's UTF-8 bytes.
bool ConvertTextEncoding(std::string& text, TextEncoding from, TextEncoding to, std::string* unheld = nullptr);

// The character as the user reads it in a message: in quotes, with its code point
// ("\"ő\" (U+0151)").
std::string DescribeCharacter(std::string_view utf8Character);

// "<where> of the file <path> holds the character "ő" (U+0151), which the sample's texts
// cannot hold: they are Windows-1252 text. Nothing was imported." where is "Line 3",
// "Record 2", ...
std::string UnheldCharacterMessage(const std::string& path, const std::string& where, std::string_view character);

}  // namespace orv
