// Cell texts of the number formatter; every expected text worked out by hand from the
// rules (cut at nine characters, trailing zeros off, one-decimal rounded mantissa).
#include <gtest/gtest.h>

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

TEST(FormatNumber, FixedFormIsCutNotRoundedAndTrimmed) {
    const Case cases[] = {
        {2.0, " 2 "},
        {1.5, " 1.5 "},
        {0.5, " 0.5 "},
        {-0.5, " -0.5 "},
        {12345.678, " 12345.67 "},
        {-12345.678, " -12345.6 "},
        {0.00012345, " 0.000123 "},
        {10000.5, " 10000.5 "},
        {10000.0, " 10000 "},   // zeros of the integer part stay: stripping stops at the point
        {-7.0, " -7 "},
        {0.123456789, " 0.123457 "},  // the six-decimal print rounds, the cut is past it
        {99999.9999999, " 100000 "},  // the six-decimal print rounds up before the cut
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

}  // namespace
