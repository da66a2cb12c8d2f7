// The symbol font's Latin letters as the Greek letters they show.
#include <gtest/gtest.h>

#include "framework/core/symbolfont.h"

namespace {

TEST(SymbolFont, LatinLettersShowAsGreek) {
    const std::vector<std::pair<char, const char*>> cases = {
        {'s', "\xCF\x83"},  // sigma
        {'m', "\xCE\xBC"},  // mu
        {'r', "\xCF\x81"},  // rho
        {'Q', "\xCE\x98"},  // Theta
        {'q', "\xCE\xB8"},  // theta
        {'w', "\xCF\x89"},  // omega
        {'d', "\xCE\xB4"},  // delta
        {'a', "\xCE\xB1"},  // alpha
        {'p', "\xCF\x80"},  // pi
        {'S', "\xCE\xA3"},  // Sigma
        {'D', "\xCE\x94"},  // Delta
        {'W', "\xCE\xA9"},  // Omega
    };
    for (const auto& [c, greek] : cases) EXPECT_EQ(orv::SymbolFontChar(c), greek) << c;
}

TEST(SymbolFont, OtherBytesStayAndTextsMapLetterByLetter) {
    for (char c : {'=', '1', ' ', '*', '2'}) EXPECT_EQ(orv::SymbolFontChar(c), std::string(1, c));
    EXPECT_EQ(orv::SymbolFontText("=s"), "=\xCF\x83");
    EXPECT_EQ(orv::SymbolFontText(""), "");
}

}  // namespace
