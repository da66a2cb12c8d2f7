/*
 * Maps single bytes to UTF-8 through two 26-entry tables, indexed by a letter's offset from 'A' or
 * 'a'; SymbolFontText joins the result for each byte in turn.
 */
#include "framework/core/symbolfont.h"

namespace orv {

namespace {

// The symbol font's letters A-Z and a-z, as UTF-8.
const char* const kUpper[26] = {"Α", "Β", "Χ", "Δ", "Ε", "Φ", "Γ", "Η", "Ι", "ϑ", "Κ", "Λ", "Μ",
                                "Ν", "Ο", "Π", "Θ", "Ρ", "Σ", "Τ", "Υ", "ς", "Ω", "Ξ", "Ψ", "Ζ"};
const char* const kLower[26] = {"α", "β", "χ", "δ", "ε", "φ", "γ", "η", "ι", "ϕ", "κ", "λ", "μ",
                                "ν", "ο", "π", "θ", "ρ", "σ", "τ", "υ", "ϖ", "ω", "ξ", "ψ", "ζ"};

}  // namespace

std::string SymbolFontChar(char c) {
    if (c >= 'A' && c <= 'Z') return kUpper[c - 'A'];
    if (c >= 'a' && c <= 'z') return kLower[c - 'a'];
    // Every other byte, 0x80 and above included, passes through as one unchanged byte.
    return std::string(1, c);
}

std::string SymbolFontText(const std::string& text) {
    std::string out;
    for (char c : text) out += SymbolFontChar(c);
    return out;
}

}  // namespace orv
