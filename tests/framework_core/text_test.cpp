/*
 * Tests the text helpers: UTF-8 validation, conversion between Windows-1252 and UTF-8 in both
 * directions, DisplayText, which keeps valid UTF-8 and converts any other text from the code page,
 * and a case-insensitive comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/text.h"

namespace {

TEST(TextCodec, Utf8Validity) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},          // U+20AC
        {"\xEF\xBF\xBF", true},          // U+FFFF
        {"\xF0\x9F\x98\x80", true},      // U+1F600
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"caf\xE9", false},              // a Windows-1252 byte
        {"\x80", false},                 // stray continuation byte
        {"\xC0\x80", false},             // overlong NUL
        {"\xC1\xBF", false},             // overlong
        {"\xE0\x80\x80", false},         // overlong 3-byte
        {"\xF0\x8F\xBF\xBF", false},     // overlong 4-byte
        {"\xED\xA0\x80", false},         // surrogate U+D800
        {"\xED\xBF\xBF", false},         // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},     // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},             // cut short
        {"\xE2\x28\xAC", false},         // bad continuation
    };
    // Streaming the bytes names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(orv::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Every case is checked in both directions. The bytes the code page leaves undefined map to the
// code point of the same value, so they still round-trip.
TEST(TextCodec, Cp1252ToUtf8Table) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {'A', "A"},
        {0x80, "\xE2\x82\xAC"},  // euro sign
        {0x81, "\xC2\x81"},      // undefined: U+0081
        {0x8A, "\xC5\xA0"},      // U+0160
        {0x8D, "\xC2\x8D"},
        {0x8F, "\xC2\x8F"},
        {0x90, "\xC2\x90"},
        {0x93, "\xE2\x80\x9C"},  // U+201C
        {0x99, "\xE2\x84\xA2"},  // U+2122
        {0x9D, "\xC2\x9D"},
        {0x9F, "\xC5\xB8"},      // U+0178
        {0xA0, "\xC2\xA0"},
        {0xE9, "\xC3\xA9"},
        {0xFF, "\xC3\xBF"},
    };
    for (const auto& c : cases) {
        const std::string in(1, static_cast<char>(c.byte));
        EXPECT_EQ(orv::Cp1252ToUtf8(in), c.utf8) << int(c.byte);
        EXPECT_EQ(orv::Utf8ToCp1252(c.utf8), in) << int(c.byte);
    }
}

// The string holds all 256 byte values, NUL included. The round trip only holds if no two bytes
// convert to the same UTF-8.
TEST(TextCodec, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = orv::Cp1252ToUtf8(all);
    EXPECT_TRUE(orv::IsValidUtf8(utf8));
    EXPECT_EQ(orv::Utf8ToCp1252(utf8), all);
}

// A character with no code-page byte becomes '?', and input that is not valid UTF-8 comes back
// unchanged.
TEST(TextCodec, Utf8WithoutACodePageFormAndInvalidInput) {
    EXPECT_EQ(orv::Utf8ToCp1252("a\xE4\xB8\xAD" "b"), "a?b");       // U+4E2D
    EXPECT_EQ(orv::Utf8ToCp1252("\xC2\x80"), "?");                   // U+0080 has no byte
    EXPECT_EQ(orv::Utf8ToCp1252("\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(orv::Utf8ToCp1252("caf\xE9"), "caf\xE9");              // not UTF-8: unchanged
}

TEST(TextCodec, DisplayText) {
    EXPECT_EQ(orv::DisplayText("caf\xC3\xA9"), "caf\xC3\xA9");
    // Not valid UTF-8, so every byte is converted from the code page, the ASCII ones included.
    EXPECT_EQ(orv::DisplayText("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(orv::DisplayText(""), "");
}

TEST(TextCodec, EqualNoCase) {
    EXPECT_TRUE(orv::EqualNoCase(".SMP", ".smp"));
    EXPECT_TRUE(orv::EqualNoCase("Embedding", "eMBEDDING"));
    EXPECT_TRUE(orv::EqualNoCase("", ""));
    // Strings of different length are unequal whichever one is longer, and two empty strings are
    // equal.
    EXPECT_FALSE(orv::EqualNoCase("p", "pt"));
    EXPECT_FALSE(orv::EqualNoCase("pt", "p"));
    EXPECT_FALSE(orv::EqualNoCase(".smq", ".smp"));
}

}  // namespace
