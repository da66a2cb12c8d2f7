// Data exchange between dialog controls and members, with the class library's messages.
#include <gtest/gtest.h>

#include <map>

#include "framework/core/dataexchange.h"
#include "framework/core/typednumber.h"
#include "framework/core/msgbox.h"

namespace {

// The control map with the texts in a map of their own, so a test reads them directly.
class FakeControls : public orv::CControlMap {
public:
    // Keys are the ids of existing controls; GetControlText uses at(), so reading an id that was
    // never set throws std::out_of_range instead of returning empty text.
    std::map<int, std::string> text;
    bool HasControl(int id) const override { return text.count(id) != 0; }
    std::string GetControlText(int id) const override { return text.at(id); }
    void SetControlText(int id, const std::string& s) override { text[id] = s; }
};

// Integers may carry surrounding blanks, a sign and leading zeros, but not a fraction, trailing
// characters or a value outside int32: 2147483647 passes, one more fails, and "-0" is refused.
TEST(FwDataExchange, ParseInt) {
    struct Case { const char* text; bool ok; int32_t value; };
    const Case cases[] = {
        {"12", true, 12},          {" \t-7 ", true, -7},  {"+5", true, 5},     {"0", true, 0},
        {"007", true, 7},          {"", false, 0},        {"abc", false, 0},   {"12x", false, 0},
        {"1.5", false, 0},         {"-0", false, 0},      {"2147483647", true, 2147483647},
        {"2147483648", false, 0},  {"-2147483649", false, 0},
    };
    for (const Case& c : cases) {
        // The value is checked only on success; the test makes no claim about what a refused parse
        // leaves in v.
        int32_t v = -99;
        EXPECT_EQ(orv::ParseDdxInt(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A leading point needs a nonzero digit after it here (".25" passes, ".0" does not); a decimal
// comma, infinities, NaN, hex and a value overflowing a double are refused.
TEST(FwDataExchange, ParseNumber) {
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"1.5", true, 1.5},   {" -2e3 ", true, -2000.0}, {"0.0", true, 0.0},  {".25", true, 0.25},
        {"3.", true, 3.0},    {"1,5", false, 0},         {".0", false, 0},    {"inf", false, 0},
        {"nan", false, 0},    {"0x10", false, 0},        {"1e999", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(orv::ParseDdxDouble(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    float f = 0;
    // 1e39 fits a double but exceeds the largest float (about 3.4e38), so the float parser refuses
    // it.
    EXPECT_FALSE(orv::ParseDdxFloat("1e39", f));  // beyond a float
    EXPECT_TRUE(orv::ParseDdxFloat("0.1", f));
    // Exact equality holds because the parsed text rounds to the same float as the literal.
    EXPECT_EQ(f, 0.1f);
}

// What an edit that reads on every change makes of the text so far: a number, one on its way
// (a sign, a point, a cleared field, a zero the parser refuses, an exponent not finished),
// or neither.
TEST(FwDataExchange, TypedNumberTellsANumberOnItsWayFromOtherText) {
    using orv::TypedNumber;
    struct Case { const char* text; TypedNumber kind; double value; };
    const Case cases[] = {
        {"-0.3", TypedNumber::Complete, -0.3}, {" 2e-3", TypedNumber::Complete, 0.002},
        {"0.", TypedNumber::Complete, 0.0},    {"", TypedNumber::Partial, 0},
        {"-", TypedNumber::Partial, 0},        {"+", TypedNumber::Partial, 0},
        {".", TypedNumber::Partial, 0},        {"-.", TypedNumber::Partial, 0},
        {"-0", TypedNumber::Partial, 0},       {"-0.", TypedNumber::Partial, 0},
        {"1e", TypedNumber::Partial, 0},       {"1e-", TypedNumber::Partial, 0},
        {"-2.5E+", TypedNumber::Partial, 0},   {"  ", TypedNumber::Partial, 0},
        {"abc", TypedNumber::Invalid, 0},      {"1.2.3", TypedNumber::Invalid, 0},
        {"--1", TypedNumber::Invalid, 0},      {"0x1", TypedNumber::Invalid, 0},
        {"1,5", TypedNumber::Invalid, 0},      {"1e5x", TypedNumber::Invalid, 0},
    };
    for (const Case& c : cases) {
        double v = 99.0;
        EXPECT_EQ(orv::ReadTypedDouble(c.text, v), c.kind) << '"' << c.text << '"';
        // Only Complete writes the value; Partial and Invalid leave the 99.0 sentinel, so a caller
        // keeps the last good number while the text is still being typed.
        EXPECT_EQ(v, c.kind == TypedNumber::Complete ? c.value : 99.0) << '"' << c.text << '"';
    }
}

// Floats print with a three-digit exponent once large or small enough, doubles with up to 15
// significant digits and no trailing point: 1/3 gives fifteen threes.
TEST(FwDataExchange, Formats) {
    EXPECT_EQ(orv::FormatDdxFloat(0.1f), "0.1");
    EXPECT_EQ(orv::FormatDdxFloat(1e8f), "1e+008");
    EXPECT_EQ(orv::FormatDdxFloat(-2.5e-5f), "-2.5e-005");
    EXPECT_EQ(orv::FormatDdxDouble(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(orv::FormatDdxDouble(123456.0), "123456");
}

TEST(FwDataExchange, BadInputShowsMessageAndStopsThePass) {
    orv::MessageBoxRecorder boxes;
    FakeControls dlg;
    dlg.text = {{1001, "12"}, {1002, "x1"}, {1003, "nope"}, {1004, "name"}};
    int32_t a = 0, b = 5;
    double c = 7.0;
    std::string d = "old";

    orv::CDataExchange dx(&dlg, true);
    orv::DDX_Text(&dx, 1001, a);
    orv::DDX_Text(&dx, 1002, b);
    orv::DDX_Text(&dx, 1003, c);  // skipped: the pass already failed
    orv::DDX_Text(&dx, 1004, d);
    EXPECT_TRUE(dx.Failed());
    // The pass remembers the first control that failed and puts focus on it; a, read before the
    // failure, already holds 12, while b keeps 5.
    EXPECT_EQ(dx.FailedControl(), 1002);
    EXPECT_EQ(dlg.focused, 1002);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(c, 7.0);
    EXPECT_EQ(d, "old");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter an integer.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");

    boxes.Clear();
    // A failed exchange stays failed, so each further check needs a new CDataExchange.
    orv::CDataExchange dx2(&dlg, true);
    orv::DDX_Text(&dx2, 1003, c);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter a number."});
    float f = 1.0f;
    orv::CDataExchange dx3(&dlg, true);
    // The same "x1" read into a float gives the number message, not the integer one: the message
    // follows the member's type.
    orv::DDX_Text(&dx3, 1002, f);
    EXPECT_EQ(boxes.Texts().back(), "Please enter a number.");
}

TEST(FwDataExchange, RangeChecksAndRoundTrip) {
    orv::MessageBoxRecorder boxes;
    FakeControls dlg;
    int32_t n = 150;
    float x = 0.5f;
    std::string name = "Ped\xE9";  // Windows-1252 bytes
    dlg.text = {{10, ""}, {11, ""}, {12, ""}};
    // false shows members in the controls; the Windows-1252 bytes of name are written to the
    // control as UTF-8.
    orv::CDataExchange show(&dlg, false);
    orv::DDX_Text(&show, 10, n);
    orv::DDX_Text(&show, 11, x);
    orv::DDX_Text(&show, 12, name);
    EXPECT_EQ(dlg.text[10], "150");
    EXPECT_EQ(dlg.text[11], "0.5");
    EXPECT_EQ(dlg.text[12], "Ped\xC3\xA9");  // shown as UTF-8

    orv::CDataExchange save(&dlg, true);
    orv::DDX_Text(&save, 12, name);
    EXPECT_EQ(name, "Ped\xE9");  // untouched text keeps its stored bytes
    orv::DDX_Text(&save, 10, n);
    // 150 passed parsing, so only the range check fails; it reports against control 10, the last
    // one exchanged, and names both bounds.
    orv::DDV_MinMaxInt(&save, n, 1, 100);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter an integer between 1 and 100."});
    EXPECT_EQ(save.FailedControl(), 10);

    dlg.text[12] = "New";
    orv::CDataExchange save2(&dlg, true);
    orv::DDX_Text(&save2, 12, name);
    EXPECT_EQ(name, "New");
}

}  // namespace
