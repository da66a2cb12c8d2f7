// The letters of the symbol (Greek) font: a label drawn in that font stores Latin letters
// ("s" for sigma, "m" for mu, "Q" for Theta); on screen and in pictures they become the
// Greek letters the font's code page gives them. One pure table for every window that
// draws such a label.
#pragma once
#include <string>

namespace orv {

// The UTF-8 text of one byte of the symbol font: the Greek letter for a Latin letter,
// the byte itself (as it stands) for anything else.
std::string SymbolFontChar(char c);
// A whole text of the symbol font in UTF-8.
std::string SymbolFontText(const std::string& text);

}  // namespace orv
