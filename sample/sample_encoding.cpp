/*
 * Decides the encoding of a sample's texts by counting its UTF-8 and single-byte texts. It also
 * converts imported text between UTF-8 and Windows-1252 and words the message for a character that
 * has no Windows-1252 form. ConvertTextEncoding checks every character before changing anything,
 * so a refusal leaves the text as it was.
 */
#include "sample/sample_encoding.h"

#include <cstdio>

#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

struct EncodingCount {
    // These count texts, not characters: a name with many accented letters adds one, and
    // ASCII-only texts add nothing.
    int64_t utf8 = 0, singleByte = 0;
    void Add(std::string_view text) {
        switch (DetectTextEncoding(text)) {
            case TextEncoding::kUtf8: ++utf8; break;
            case TextEncoding::kSingleByte: ++singleByte; break;
            case TextEncoding::kAscii: break;
        }
    }
    void Add(const CCharCodeList& list) {
        for (const auto& code : list.m_codes) Add(code->m_strName);
    }
};

// Length of the UTF-8 character that begins with lead (valid UTF-8 assumed).
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // Lead bytes below 0xE0 (and from 0x80) start two-byte sequences: 0xC3, as in "é", gives 2.
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

TextEncoding SampleTextEncoding(const CVesku1Doc& doc) {
    EncodingCount n;
    for (const auto& ind : doc.indList) {
        n.Add(ind->GetPedigreeCode());
        n.Add(ind->GetIndividualCode());
        n.Add(ind->GetFatherCode());
        n.Add(ind->GetMotherCode());
    }
    for (const auto& ped : doc.sampleList) n.Add(ped->GetCode());
    for (const auto& trait : doc.traitList) {
        n.Add(trait->m_strName);
        n.Add(trait->m_strMissing);
        if (trait->Phenotypes) n.Add(*trait->Phenotypes);
        if (trait->Loci) {
            for (size_t i = 0; i < trait->Loci->m_codes.size(); ++i) {
                const CLocus& locus = *trait->Loci->GetLocus(i);
                n.Add(locus.m_strName);
                n.Add(locus.m_strSecondName);
                n.Add(locus.m_alleles);
            }
        }
    }
    if (n.utf8 == 0 && n.singleByte == 0) return TextEncoding::kAscii;
    return n.utf8 >= n.singleByte ? TextEncoding::kUtf8 : TextEncoding::kSingleByte;
}

bool NeedsConversion(TextEncoding file, TextEncoding sample) { return EncodingsDiffer(file, sample); }

bool ConvertTextEncoding(std::string& text, TextEncoding from, TextEncoding to, std::string* unheld) {
    if (!NeedsConversion(from, to)) return true;
    if (from == TextEncoding::kSingleByte) {
        // This direction reports no failure: the text is simply replaced by its conversion.
        text = Cp1252ToUtf8(text);
        return true;
    }
    // UTF-8 into Windows-1252: every character must have its byte there. The conversion
    // writes "?" for one that has none, so each character beyond ASCII is tried alone.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t len = Utf8Length(lead);
        // ASCII characters are never tried, so a literal "?" in the text cannot be mistaken for an
        // unconvertible one.
        if (len > 1 && Utf8ToCp1252(std::string_view(text).substr(i, len)) == "?") {
            if (unheld != nullptr) *unheld = text.substr(i, len);
            return false;
        }
        i += len;
    }
    text = Utf8ToCp1252(text);
    return true;
}

std::string DescribeCharacter(std::string_view c) {
    uint32_t cp = 0;
    // An empty character is reported as U+0000.
    if (!c.empty()) {
        const auto lead = static_cast<unsigned char>(c[0]);
        const size_t len = Utf8Length(lead);
        // The lead byte keeps 7, 5, 4 or 3 bits depending on length, and each continuation byte
        // adds 6. For "é" (C3 A9), 0x03 << 6 | 0x29 gives 0xE9.
        cp = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
        // k < c.size() stops at a truncated character instead of reading past its end.
        for (size_t k = 1; k < len && k < c.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(c[k]) & 0x3F);
    }
    char code[16];
    // %04X pads to at least four hex digits, so "A" shows as U+0041.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    return "\"" + std::string(c) + "\" (" + code + ")";
}

std::string UnheldCharacterMessage(const std::string& path, const std::string& where, std::string_view character) {
    return where + " of the file " + path + " holds the character " + DescribeCharacter(character) +
           ", which the sample's texts cannot hold: they are Windows-1252 text. Nothing was imported.";
}

}  // namespace orv
