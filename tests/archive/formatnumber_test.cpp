// Cell texts of the number formatters; every expected text worked out by hand from the
// rules (rounded once at the most decimals that fit in eight characters, trailing zeros
// off, one-decimal rounded mantissa).
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "archive/formatnumber.h"

namespace {

struct Case {
    double value;
    const char* text;
};

void ExpectAll(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(orv::FormatNumber(cases[i].value), cases[i].text) << "value " << cases[i].value;
}

TEST(FormatNumber, MissingValuesGiveAnEmptyCell) {
    const Case cases[] = {
        {99999999.0, ""},
        {1e9, ""},
        {std::numeric_limits<double>::infinity(), ""},
        // only the upper side is missing; just below the threshold is a number
        {-1e9, "-1.0e+9"},
        {99999998.9, " 1.0e+8"},
    };
    ExpectAll(cases, std::size(cases));
}

TEST(FormatNumber, FixedFormIsRoundedOnceAtTheWidthAndTrimmed) {
    const Case cases[] = {
        {2.0, " 2 "},
        {1.5, " 1.5 "},
        {0.5, " 0.5 "},
        {-0.5, " -0.5 "},
        // Stored floats: 165.199997 and 180.399994 at six decimals; four fit, "165.2000".
        {double(165.2f), " 165.2 "},
        {double(180.4f), " 180.4 "},
        {12345.678, " 12345.68 "},   // two decimals fit: rounded, not cut to 12345.67
        {-12345.678, " -12345.7 "},  // the sign leaves room for one
        {0.00012345, " 0.000123 "},
        {10000.5, " 10000.5 "},
        {10000.0, " 10000 "},        // zeros of the integer part stay
        {-7.0, " -7 "},
        {0.123456789, " 0.123457 "},
        {99999.9999999, " 100000 "},  // one decimal fits: 100000.0
        {-99999.99, " -100000 "},     // no decimal fits: -100000
        {99999.94, " 99999.94 "},
        {-1.0000004, " -1 "},         // five decimals: -1.00000
    };
    ExpectAll(cases, std::size(cases));
}

TEST(FormatNumber, BandLimitsAndExponentForm) {
    const Case cases[] = {
        {0.0001, " 1.0e-4"},
        {-0.0001, "-1.0e-4"},
        {100000.0, " 1.0e+5"},
        {-100000.0, "-1.0e+5"},
        {123456.0, " 1.2e+5"},
        {0.0, " 0 "},
        {-0.0, " 0 "},
        {5e-11, " 0 "},
        {-5e-11, " 0 "},
        {1e-10, " 1.0e-10"},
        {-3.4e-7, "-3.4e-7"},
        {0.0000996, " 1.0e-4"},   // mantissa rounds, exponent follows
        {2.5e7, " 2.5e+7"},
        {-2.5e15, "-2.5e+15"},
    };
    ExpectAll(cases, std::size(cases));
}

TEST(FormatScientific, FourDecimalsAndAPlainExponentWithoutOtherRules) {
    const Case cases[] = {
        {123456.0, " 1.2346e+5"},
        {-0.005, "-5.0000e-3"},
        {0.0, " 0.0000e+0"},
        {99999999.0, " 1.0000e+8"},  // no missing rule
        {1.5e-12, " 1.5000e-12"},
        {-2.0e100, "-2.0000e+100"},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::FormatScientific(c.value), c.text) << "value " << c.value;
}

// The program's numbers do not follow the user's locale.
TEST(FormatNumber, AGermanLocaleChangesNothing) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(orv::FormatNumber(12345.678), " 12345.68 ");
    EXPECT_EQ(orv::FormatNumber(-3.4e-7), "-3.4e-7");
    EXPECT_EQ(orv::FormatScientific(123456.0), " 1.2346e+5");
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
