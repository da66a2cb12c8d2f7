// The fixed-column export: the number format, the data and parameter files byte for byte
// (expected texts written out by hand), the link rules, names and line ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/common/scratch_dir.h"
#include "framework/core/missing.h"
#include "models/fixedcolumn.h"
#include "sample/vesku1doc.h"

namespace {

using namespace orv;

class FixedColumnExport : public orv_test::ScratchDirTest {};

// Every number comes out 15 characters wide: a six-digit mantissa after the point with no leading
// zero, then E and a signed two-digit exponent. The cases show the value is taken at single
// precision first, so 0.01 becomes 0.0099999998 and its rounding carry gives .100000E-01. Zero is
// written with exponent +01, not +00.
TEST_F(FixedColumnExport, NumberFormat) {
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.0, "    .000000E+01"},
        {123.456, "    .123456E+03"},
        {-0.5, "   -.500000E+00"},
        {1.2345678, "    .123456E+01"},     // seventh digit (8) dropped, not rounded up
        {5.9999995, "    .600000E+01"},     // single 5.99999952: rounds up to 6.000000
        {0.01, "    .100000E-01"},          // single 0.0099999998: the carry raises the exponent
        {-9999.9999, "   -.100000E+05"},    // single precision 10000 exactly
        {1.5e-11, "    .150000E-10"},
        {250.0, "    .250000E+03"},
        {0.3, "    .300000E+00"},
    };
    // The width is checked on its own, so a negative value, with its sign, also keeps the
    // 15-column field.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFixedNumber(c.value), c.text) << c.value;
        EXPECT_EQ(FormatFixedNumber(c.value).size(), 15u);
    }
}

// The expected header holds the individual count (3) and trait count (1), the two Fortran formats,
// the labels and a line of 42 blanks. Then each individual gets seven i4 fields, the seventh
// always 50 here, and an f8.4 value. A missing value leaves the eight value columns blank.
TEST_F(FixedColumnExport, DataFile) {
    std::vector<FixedColumnIndividual> people{
        {1, 1, 0, 0, 1, 1, 12.5f},
        {1, 2, 0, 0, 0, 2, kMissingFloat},
        {2, 3, 1, 2, 0, 1, -3.25f},
    };
    const std::string expected =
        "    3    1\r\n"
        "(7i4)\r\n"
        "(28x,f8.4)\r\n"
        "R\r\n"
        "PEDIGREE'S NUMBER\r\n"
        "INDIVIDUAL'S NUMBER\r\n"
        "FATHER'S NUMBER\r\n"
        "MOTHER'S NUMBER\r\n"
        "PROBAND STATUS\r\n"
        "SEX\r\n"
        "AGE\r\n"
        "Height\r\n"
        "                                          \r\n"
        "   1   1   0   0   1   1  50 12.5000\r\n"
        "   1   2   0   0   0   2  50        \r\n"
        "   2   3   1   2   0   1  50 -3.2500\r\n";
    EXPECT_EQ(FormatDataFile("Height", people), expected);

    // The same lines from a sample: the n-th individual with the n-th value.
    CVesku1Doc doc;
    // Going by the expected lines, the numbers after the four names are sex, proband status,
    // pedigree number, member number, and the father's and mother's numbers. They are written in a
    // different order: pedigree, individual, father, mother, proband, sex.
    doc.indList.push_back(std::make_unique<CObInd>("A", "a1", "", "", 1, 1, 1, 1, 0, 0));
    doc.indList.push_back(std::make_unique<CObInd>("A", "a2", "", "", 2, 0, 1, 2, 0, 0));
    doc.indList.push_back(std::make_unique<CObInd>("B", "b3", "a1", "a2", 1, 0, 2, 3, 1, 2));
    EXPECT_EQ(FormatDataFile("Height", FixedColumnPeople(doc, {12.5f, kMissingFloat, -3.25f})), expected);
    // With fewer values than individuals, the ones without a value get kMissingFloat. So a single
    // value for three people leaves the last one missing.
    EXPECT_EQ(FixedColumnPeople(doc, {1.0f}).back().value, kMissingFloat);
}

// Fills the seven fields a model row needs. Rows left default-constructed stand for parameters
// that no row fills.
ParamRow InModel(int position, int estimate, int link, double value, double step, double upper, double lower) {
    ParamRow r;
    r.position = position;
    r.estimate = estimate;
    r.link = link;
    r.value = value;
    r.step = step;
    r.upper = upper;
    r.lower = lower;
    return r;
}

// The four number columns of a slot that nothing fills: value, step, min and max all zero, written
// as .000000E+01.
const std::string kZeros = "    .000000E+01    .000000E+01    .000000E+01    .000000E+01";

// Rows are indexed by their place in the parameter table and mapped onto 30 output slots. The
// expected lines show row 3 to slot 2, row 4 to slot 3, row 5 to slot 4, row 12 to slot 8, row 13
// to slot 9 and row 37 to slot 27. Fixed slots carry '*', estimated ones a blank and link 0.
// Written links are 1-based slot numbers.
TEST_F(FixedColumnExport, ParameterFileMendelianWithoutSexEffect) {
    ParamRow rows[kParamRows];
    rows[0] = InModel(0, 1, -1, 0.3, 0.2, 1, 0);
    rows[3] = InModel(1, 0, -2, 8, 0.4, 18, -18);     // fixed: slot 2
    rows[4] = InModel(2, 1, -1, 10, 0.4, 18, -18);    // slot 3
    rows[5] = InModel(3, 0, 3, 8, 0.4, 18, -18);      // equals row 3: slot 2 -> written 3
    rows[12] = InModel(4, 1, -1, 3.2, 0.4, 40, 0.3);  // slot 8
    rows[13] = InModel(5, 0, -3, 3.2, 0.4, 40, 0.3);  // additive -> -1
    rows[37] = InModel(6, 1, -1, 1, 0.05, 1, 0);      // Mendelian overrides
    // By the test's name, the last argument 0 means no sex effect. That is why the female slots
    // GAF1 and GAF3 link to the male slots 3 and 5.
    const auto slots = BuildFixedColumnSlots(rows, 0, 0);
    const std::string text = FormatParameterFile(slots);

    const std::string rule(72, '-');
    const std::string head =
        "com.DAT\r\n"
        " GENERAL CONTROL:\r\n"
        " DEFO PDSL STND LGTR IASC PRGN IPRN ISTR GASM GASF     EPS    PAR   RED      \r\n"
        "    1    0    0    0    0    0    1    1    4    4  .1E-25  .1E-07   .50\r\n"
        " EXCLUDED:   1\r\n"
        "   0              \r\n"
        " MODEL:\r\n" +
        rule + "\r\n" + "No  PAR *Ni      PAR.VALUE     PAR.STEP           MIN            MAX\r\n" + rule + "\r\n";
    ASSERT_EQ(text.substr(0, head.size()), head);

    // After the header, every slot line must end in CR LF. getline keeps the CR, so it is checked
    // and then cut off, and exactly 30 lines must follow.
    std::vector<std::string> lines;
    std::istringstream in(text.substr(head.size()));
    for (std::string l; std::getline(in, l);) {
        ASSERT_FALSE(l.empty());
        ASSERT_EQ(l.back(), '\r');
        l.pop_back();
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 30u);
    struct Case { int slot; std::string line; };
    const Case cases[] = {
        {0, " 1 P1(P)  0    .300000E+00    .200000E+00    .000000E+01    .100000E+01"},
        {1, " 2 P2   *-1" + kZeros},  // no row fills it
        {2, " 3 GAM1 *-2    .800000E+01    .400000E+00   -.180000E+02    .180000E+02"},
        {3, " 4 GAM2   0    .100000E+02    .400000E+00   -.180000E+02    .180000E+02"},
        {4, " 5 GAM3 * 3    .800000E+01    .400000E+00   -.180000E+02    .180000E+02"},
        // No sex effect: the female slots follow the male ones.
        {5, " 6 GAF1 * 3" + kZeros},
        {7, " 8 GAF3 * 5" + kZeros},
        {8, " 9 VAR1   0    .320000E+01    .400000E+00    .300000E+00    .400000E+02"},
        {9, "10 VAR2 *-1    .320000E+01    .400000E+00    .300000E+00    .400000E+02"},
        {18, "19  A1F *16" + kZeros},
        {20, "21  A3F *18" + kZeros},
        {24, "25  B1F *22" + kZeros},
        {26, "27  B3F *24" + kZeros},
        {27, "28 TAU1 *-3    .100000E+01    .500000E-01    .000000E+01    .100000E+01"},
        {29, "30 TAU3 *-3" + kZeros},
    };
    // Streams the slot number, so a failure names the line that differs.
    for (const Case& c : cases) EXPECT_EQ(lines[static_cast<size_t>(c.slot)], c.line) << c.slot;
}

// Rows 37 to 39 are the transmission rows, in slots 27 to 29. With the first argument -1, the
// fixed ones (27 and 29) link to the estimated slot 28, written 1-based as 29.
TEST_F(FixedColumnExport, EqualTransmissionAndSexEffect) {
    ParamRow rows[kParamRows];
    rows[9] = InModel(0, 1, -1, 9, 0.4, 18, -18);   // female mean estimated: slot 5
    rows[37] = InModel(1, 0, -1, 0.5, 0.05, 1, 0);
    rows[38] = InModel(2, 1, -1, 0.5, 0.05, 1, 0);
    rows[39] = InModel(3, 0, -1, 0.5, 0.05, 1, 0);
    const auto eq = BuildFixedColumnSlots(rows, -1, 1);
    EXPECT_EQ(eq[27].mark, '*');
    EXPECT_EQ(eq[27].link, 29);
    EXPECT_EQ(eq[28].link, 0);  // estimated
    EXPECT_EQ(eq[29].link, 29);
    // With the sex effect on, the estimated female mean in slot 5 stays unlinked. The unfilled
    // slot 6 gets -1.
    EXPECT_EQ(eq[5].link, 0);   // sex effect kept: estimated female mean, no link
    EXPECT_EQ(eq[6].link, -1);
    const auto noSex = BuildFixedColumnSlots(rows, -1, 0);
    // Without the sex effect, slot 6 links to GAM2, written as 4. Slot 5 would link likewise, but
    // being estimated it still writes 0.
    EXPECT_EQ(noSex[5].link, 0);  // estimated slots write 0 even when linked
    EXPECT_EQ(noSex[6].link, 4);
}

// The default name cuts the title at its first dot, so "a.b.c" gives "a". A leading dot is kept,
// so ".hidden" stays whole.
TEST_F(FixedColumnExport, NamesAndFiles) {
    struct NameCase { const char* title; const char* name; };
    for (const NameCase& c : {NameCase{"family.smp", "family"}, NameCase{".hidden", ".hidden"},
                              NameCase{"a.b.c", "a"}, NameCase{"plain", "plain"}})
        EXPECT_EQ(FixedColumnDefaultName(c.title), c.name);
    struct PathCase { const char* path; int filter; const char* result; };
    // Filter 0 adds .txt and filter 1 adds .par, but only when the file name has no extension of
    // its own. A dot in a folder name does not count.
    for (const PathCase& c : {PathCase{"/t/out", 0, "/t/out.txt"}, PathCase{"/t/out", 1, "/t/out.par"},
                              PathCase{"/t/out.dat", 1, "/t/out.dat"}, PathCase{"/t.d/out", 0, "/t.d/out"}})
        EXPECT_EQ(FixedColumnPath(c.path, c.filter), c.result);

    const std::string path = (dir / "x.txt").string();
    // A long text followed by a short one checks that the file is truncated, not overwritten in
    // place. An empty return means success, and a file in a missing folder gives a non-empty
    // message.
    EXPECT_EQ(WriteFixedColumnFile(path, "long old contents\r\n"), "");
    EXPECT_EQ(WriteFixedColumnFile(path, "a\r\nb\r\n"), "");
    // Read in binary mode so the CR LF pairs arrive as they were written.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "a\r\nb\r\n");  // truncated, CR LF kept
    EXPECT_NE(WriteFixedColumnFile((dir / "missing" / "x.par").string(), "a"), "");
}

}  // namespace
