// Evaluation of formula trees over the fixture sample (formula_fixture.h): every value in
// these tables was worked out by hand from the fixture's table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "formula_fixture.h"
#include "formula_test_util.h"
#include "framework/core/archive.h"

namespace {

using namespace orv::traittest;
using orv::CMathForm;
using orv::kMathInt;
using orv::kMathReal;
using orv::kMathString;

// Each test gets the fixture sample. Check runs every case over the kRows rows through
// ExpectFormula.
class FormulaNodes : public ::testing::Test {
protected:
    void SetUp() override { MakeFormulaSample(doc); }
    void Check(const std::vector<FormulaCase>& cases) {
        for (const FormulaCase& c : cases) ExpectFormula(doc, c, kRows);
    }
    // The root of a compiled formula, kept alive by the form.
    orv::CMathNode* Root(CMathForm& form) {
        form.SetDocument(&doc);
        EXPECT_TRUE(form.Compile()) << form.GetText();
        // The form owns the tree, so the returned pointer is good only while the form lives. A
        // failed compile leaves GetRoot null, which is why MissingPropagation asserts on the root.
        return form.GetRoot();
    }
    orv::CVesku1Doc doc;
};

TEST_F(FormulaNodes, Arithmetic) {
    // Integer operands keep an integer result, while Height or any division gives a real: "7/2*2"
    // is 3.5*2 = 7. For the wrap, 100000*100000 = 10^10, less twice 2^32, which is 1410065408.
    Check({
        {"Age+1", kMathInt, {N(31), N(61), N(59), N(36), M, N(34), N(32), N(6), N(46), N(45), N(21), N(-6)}},
        {"Height-Age", kMathReal, {N(130), N(120), M, N(130), M, N(137.5), N(127), N(145), N(140), N(118), N(170), N(179.25)}},
        {"Age*2", kMathInt, {N(60), N(120), N(116), N(70), M, N(66), N(62), N(10), N(90), N(88), N(40), N(-14)}},
        {"Age/4", kMathReal, {N(7.5), N(15), N(14.5), N(8.75), M, N(8.25), N(7.75), N(1.25), N(11.25), N(11), N(5), N(-1.75)}},
        {"-Age", kMathInt, {N(-30), N(-60), N(-58), N(-35), M, N(-33), N(-31), N(-5), N(-45), N(-44), N(-20), N(7)}},
        {"Height*2-Age", kMathReal, {N(290), N(300), M, N(295), M, N(308), N(285), N(295), N(325), N(280), N(360), N(351.5)}},
        {"Age+Height", kMathReal, {N(190), N(240), M, N(200), M, N(203.5), N(189), N(155), N(230), N(206), N(210), N(165.25)}},
        {"if([Sex]=1, Height-178, Height-165)", kMathReal,
         {N(-5), N(2), M, N(-13), M, N(-7.5), N(-7), N(-15), N(7), N(-3), N(12), N(7.25)}},
        {"7/2*2", kMathReal, {N(7)}},
        // 32-bit integers wrap; a longer integer text saturates.
        {"2147483647+1", kMathInt, {N(-2147483648.0)}},
        {"-2147483647-1-1", kMathInt, {N(2147483647)}},
        {"100000*100000", kMathInt, {N(1410065408)}},
        {"99999999999", kMathInt, {N(2147483647)}},
    });
}

TEST_F(FormulaNodes, ComparisonsAndLogic) {
    // "Age=Height-130" is true in row 0 (30 = 160-130) and row 3 (35 = 165-130). "|" is present in
    // row 2 because Age>=33 is true there, though Height is missing. "!(Age-30)" is 1 only where
    // Age is 30.
    Check({
        {"Age>40", kMathInt, {N(0), N(1), N(1), N(0), M, N(0), N(0), N(0), N(1), N(1), N(0), N(0)}},
        {"Age!=33", kMathInt, {N(1), N(1), N(1), N(1), M, N(0), N(1), N(1), N(1), N(1), N(1), N(1)}},
        {"Age<=33", kMathInt, {N(1), N(0), N(0), N(0), M, N(1), N(1), N(1), N(0), N(0), N(1), N(1)}},
        {"Age<33", kMathInt, {N(1), N(0), N(0), N(0), M, N(0), N(1), N(1), N(0), N(0), N(1), N(1)}},
        {"Age>=33", kMathInt, {N(0), N(1), N(1), N(1), M, N(1), N(0), N(0), N(1), N(1), N(0), N(0)}},
        // An integer against a real compares by the integer's exact value.
        {"Age=Height-130", kMathInt, {N(1), N(0), M, N(1), M, N(0), N(0), N(0), N(0), N(0), N(0), N(0)}},
        {"Age>=33 & Height<170", kMathInt, {N(0), N(0), M, N(1), M, N(0), N(0), N(0), N(0), N(1), N(0), N(0)}},
        {"Age>=33 | Height<170", kMathInt, {N(1), N(1), N(1), N(1), M, N(1), N(1), N(1), N(1), N(1), N(0), N(0)}},
        {"NOT(Age>40)", kMathInt, {N(1), N(0), N(0), N(1), M, N(1), N(1), N(1), N(0), N(0), N(1), N(1)}},
        {"!(Age-30)", kMathInt, {N(1), N(0), N(0), N(0), M, N(0), N(0), N(0), N(0), N(0), N(0), N(0)}},
        // Truth is the integer value: a real 0.5 is false.
        {"0.5&1", kMathInt, {N(0)}},
        {"0.5|0", kMathInt, {N(0)}},
        {"2&3", kMathInt, {N(1)}},
        {"1.5|0", kMathInt, {N(1)}},
    });
}

TEST_F(FormulaNodes, TextsAndCodes) {
    // Colour code 0 is missing, while the nameless code -1 in row 3 is a present empty text. That
    // is why "Colour+[Individual]" gives "3" in row 3 but missing in rows 2 and 9.
    Check({
        {"Colour", kMathString, {T("red"), T("blue"), M, T(""), T("red"), T("blue"), T("red"), T("blue"), T("red"), M, T("blue"), T("red")}},
        {"D1", kMathString, {T("a/a"), T("a/b"), T("b/b"), T("a/b"), M, T("a/a"), T("a/b"), T("b/b"), T("a/b"), T("a/a"), T("a/a"), T("a/b")}},
        {"Colour+[Individual]", kMathString,
         {T("redS"), T("blue1"), M, T("3"), T("red4"), T("blue5"), T("red6"), T("blue7"), T("red1"), M, T("blue3"), T("red4")}},
        {"Colour+Age", kMathString,
         {T("red30"), T("blue60"), M, T("35"), M, T("blue33"), T("red31"), T("blue5"), T("red45"), M, T("blue20"), T("red-7")}},
        {"Colour=\"red\"", kMathInt, {N(1), N(0), M, N(0), N(1), N(0), N(1), N(0), N(1), M, N(0), N(1)}},
        {"Colour<\"c\"", kMathInt, {N(0), N(1), M, N(1), N(0), N(1), N(0), N(1), N(0), M, N(1), N(0)}},
        {"\"ab\"+2.7", kMathString, {T("ab2")}},
        {"2+\"ab\"", kMathString, {T("2ab")}},
        {"\"b\">\"a\"", kMathInt, {N(1)}},
        {"\"a\"=\"A\"", kMathInt, {N(0)}},
        {"\"ab\"<\"abc\"", kMathInt, {N(1)}},
        {"\"\xe9\">\"z\"", kMathInt, {N(1)}},  // bytes compare unsigned
        // A string against a number: 0 for every relation, "!=" included.
        {"\"a\"=1", kMathInt, {N(0)}},
        {"\"a\"!=1", kMathInt, {N(0)}},
        {"Colour!=Age", kMathInt, {N(0), N(0), M, N(0), M, N(0), N(0), N(0), N(0), M, N(0), N(0)}},
        {"int(\"ab12x\")", kMathInt, {N(12)}},
        {"int(\"-5\")", kMathInt, {N(5)}},
        {"int(\"\")", kMathInt, {N(0)}},
        {"int(\"abc\")", kMathInt, {N(0)}},
        {"int(\"x99999999999\")", kMathInt, {N(2147483647)}},
        {"int(2.9)", kMathInt, {N(2)}},
        {"int(-2.9)", kMathInt, {N(-2)}},
        {"int(7)", kMathInt, {N(7)}},
        {"-\"ab\"", kMathString, {T("")}},
        {"abs(\"ab\")", kMathString, {T("")}},
        {"if(Age>40, \"old\", [MissVal])", kMathString,
         {T(""), T("old"), T("old"), T(""), M, T(""), T(""), T(""), T("old"), T("old"), T(""), T("")}},
    });
}

TEST_F(FormulaNodes, PedigreeVariables) {
    Check({
        {"[Sex]", kMathInt, {N(2), N(1), N(2), N(1), N(2), N(1), N(2), N(2), N(1), N(2), N(1), N(2)}},
        {"[Proband]", kMathInt, {N(1), N(1), N(1), N(1), N(1), N(1), N(1), N(2), N(1), N(1), N(1), N(1)}},
        {"[Pedigree]", kMathString, {T(""), T("P1"), T("P1"), T("P1"), T("P1"), T("P1"), T("P1"), T("P1"), T("P2"), T("P2"), T("P2"), T("P2")}},
        {"[Individual]", kMathString, {T("S"), T("1"), T("2"), T("3"), T("4"), T("5"), T("6"), T("7"), T("1"), T("2"), T("3"), T("4")}},
        {"[Father]", kMathString, {T(""), T(""), T(""), T("1"), T("1"), T("1"), T(""), T("3"), T(""), T(""), T("1"), T("1")}},
        {"[Mother]", kMathString, {T(""), T(""), T(""), T("2"), T("2"), T("2"), T(""), T("6"), T(""), T(""), T("2"), T("2")}},
        {"[MissVal]", kMathReal, {N(99999999.0)}},
    });
}

TEST_F(FormulaNodes, Relatives) {
    Check({
        {"F(Height)", kMathReal, {M, M, M, N(180), N(180), N(180), M, N(165), M, M, N(185), N(185)}},
        {"M(Height)", kMathReal, {M, M, M, M, M, M, M, N(158), M, M, N(162), N(162)}},
        {"F(F(Age))", kMathInt, {M, M, M, M, M, M, M, N(60), M, M, M, M}},
        {"F(Colour)", kMathString, {M, M, M, T("blue"), T("blue"), T("blue"), M, T(""), M, M, T("red"), T("red")}},
        // A later sib first, then the one just before, then the earlier ones from the
        // first; missing for founders, only children and a missing own value.
        {"S(Height)", kMathReal, {M, M, M, N(170.5), M, N(165), M, M, M, M, N(172.25), N(190)}},
        {"S(Age)", kMathInt, {M, M, M, N(33), M, N(35), M, M, M, M, N(-7), N(20)}},
        {"S([Individual])", kMathString, {M, M, M, T("4"), T("5"), T("4"), M, M, M, M, T("4"), T("3")}},
    });
}

TEST_F(FormulaNodes, Functions) {
    const double s = std::sqrt(1e-20);
    Check({
        {"sqrt(Age-30)", kMathReal,
         {M, N(std::sqrt(30.0)), N(std::sqrt(28.0)), N(std::sqrt(5.0)), M, N(std::sqrt(3.0)), N(1), M, N(std::sqrt(15.0)),
          N(std::sqrt(14.0)), M, M}},
        {"sqrt(0)", kMathReal, {M}},
        {"IsMis(sqrt(0))", kMathInt, {N(1)}},
        {"sqrt(1e-20)", kMathReal, {N(s)}},
        {"ln(0.5e-20)", kMathReal, {M}},
        {"ln(1)", kMathReal, {N(0)}},
        {"ln(exp(2))", kMathReal, {N(2)}},
        {"exp(0)", kMathReal, {N(1)}},
        {"IsMis(Height)", kMathInt, {N(0), N(0), N(1), N(0), N(1), N(0), N(0), N(0), N(0), N(0), N(0), N(0)}},
        {"abs(Age)", kMathInt, {N(30), N(60), N(58), N(35), M, N(33), N(31), N(5), N(45), N(44), N(20), N(7)}},
        {"abs(-2.5)", kMathReal, {N(2.5)}},
        {"PV(0.1,0.3,0.2,0.25)", kMathInt, {N(0)}},
        {"PV(0.3,0.1,0.25,0.2)", kMathInt, {N(0)}},
        {"PV(0.1,0.2,0.3,0.25)", kMathInt, {N(1)}},
        {"PV(1,2)", kMathInt, {N(1)}},
        {"PV(2,2)", kMathInt, {N(1)}},
        {"PV(2,1)", kMathInt, {N(0)}},
        {"PV(Age,40)", kMathInt, {N(1), N(0), N(0), N(1), M, N(1), N(1), N(1), N(0), N(0), N(1), N(1)}},
        // The integer of a real is truncated and saturated, and 0 for NaN.
        {"int(1e10)", kMathInt, {N(2147483647)}},
        {"int(-1e10)", kMathInt, {N(-2147483648.0)}},
        {"int(0/0)", kMathInt, {N(0)}},
        {"int(1/0)", kMathInt, {N(2147483647)}},
    });
}

TEST_F(FormulaNodes, NonFiniteValuesAreNotMissing) {
    const double inf = std::numeric_limits<double>::infinity();
    // Inside a tree, infinities and NaN stay present values. Only the stored trait column turns
    // them into the missing real.
    Check({
        {"1/0", kMathReal, {N(inf)}},
        {"-1/0", kMathReal, {N(-inf)}},
        {"exp(1000)", kMathReal, {N(inf)}},
        {"1/0>0", kMathInt, {N(1)}},
        // Every comparison with NaN is false.
        {"0/0=0/0", kMathInt, {N(0)}},
        {"0/0!=1", kMathInt, {N(0)}},
        {"0/0<1", kMathInt, {N(0)}},
        {"0/0>=1", kMathInt, {N(0)}},
    });
    CMathForm nan("0/0");
    orv::CMathNode* root = Root(nan);
    EXPECT_EQ(root->IsMissing(0), 0);
    EXPECT_TRUE(std::isnan(root->GetDouble(0)));
    // NaN is present, and its integer reading is 0.
    EXPECT_EQ(root->GetInt(0), 0);
}

// Row 4 has no Age; row 3 has one and a father and a sib with one. Every operator and function with a missing input on
// the left, the right or both sides.
TEST_F(FormulaNodes, MissingPropagation) {
    // Each case expects row 4 to be missing or present, with the value it should give when
    // present.
    struct Row4 {
        std::string formula;
        bool missing;
        double value;  // when present
    };
    std::vector<Row4> cases;
    // Each of the 10 operators goes into the 3 patterns, missing on the left, the right or both,
    // for 30 cases that must all be missing.
    for (const char* op : {"+", "-", "*", "/", "=", "!=", "<", "<=", ">", ">="})
        for (const char* pattern : {"Age%s1", "1%sAge", "Age%sAge"}) {
            char text[32];
            // The longest result, such as "Age>=Age", fits easily in 32 bytes.
            std::snprintf(text, sizeof text, pattern, op);
            cases.push_back({text, true, 0});
        }
    // A present 0 settles "&", and a present 1 settles "|", despite a missing side. IsMis is
    // present itself. An if branch that is never taken does not matter. F(Age) is present because
    // row 4's father P1/1 has Age 60.
    const std::vector<Row4> more = {
        {"Age&0", false, 0}, {"0&Age", false, 0}, {"Age&1", true, 0}, {"1&Age", true, 0}, {"Age&Age", true, 0},
        {"Age|1", false, 1}, {"1|Age", false, 1}, {"Age|0", true, 0}, {"0|Age", true, 0}, {"Age|Age", true, 0},
        {"-Age", true, 0}, {"!Age", true, 0}, {"NOT(Age)", true, 0}, {"int(Age)", true, 0}, {"abs(Age)", true, 0},
        {"sqrt(Age)", true, 0}, {"exp(Age)", true, 0}, {"ln(Age)", true, 0}, {"IsMis(Age)", false, 1},
        {"IsMis(IsMis(Age))", false, 0}, {"S(Age)", true, 0}, {"F(Age)", false, 60}, {"PV(Age,1)", true, 0},
        {"PV(1,Age)", true, 0}, {"if(Age>1,1,2)", true, 0}, {"if(1,Age,2)", true, 0}, {"if(0,Age,2)", false, 2},
        {"if(1,2,Age)", false, 2}, {"Colour+Age", true, 0},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    for (const Row4& c : cases) {
        SCOPED_TRACE(c.formula);
        CMathForm form(c.formula);
        orv::CMathNode* root = Root(form);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->IsMissing(4), c.missing ? 1 : 0);
        if (c.missing) {
            // The standard missing outputs, or 0 values where the node gives those.
            EXPECT_TRUE(root->GetString(4).empty());
        } else {
            EXPECT_EQ(root->GetDouble(4), c.value);
        }
        // Row 3 has Age 35, a father with Age 60, a sib with Age 33, and Colour's present empty
        // text, so no case may be missing there.
        EXPECT_EQ(root->IsMissing(3), 0);  // all inputs present
    }
    // Standard missing outputs of an operator.
    CMathForm sum("Age+1");
    orv::CMathNode* root = Root(sum);
    // The standard missing output equals the [MissVal] constant in both readings.
    EXPECT_EQ(root->GetInt(4), 99999999);
    EXPECT_EQ(root->GetDouble(4), 99999999.0);
    // A relative that is not in the data gives missing with zero values.
    CMathForm father("F(Age)");
    root = Root(father);
    // Row 1 is a founder with no father in the data. Its integer reading is 0 rather than the
    // missing value.
    EXPECT_EQ(root->IsMissing(1), 1);
    EXPECT_EQ(root->GetInt(1), 0);
}

TEST_F(FormulaNodes, RowsOutsideTheSampleAreMissing) {
    for (const char* text : {"Age", "Height", "Colour", "[Sex]", "F(Age)", "S(Age)"}) {
        CMathForm form(text);
        orv::CMathNode* root = Root(form);
        // Rows outside 0 to kRows-1 are missing for stored traits, pedigree variables and
        // relatives alike.
        EXPECT_EQ(root->IsMissing(-1), 1) << text;
        EXPECT_EQ(root->IsMissing(kRows), 1) << text;
    }
}

TEST_F(FormulaNodes, ConstantStoresItsFieldsAndFormStoresItsText) {
    std::vector<uint8_t> bytes;
    {
        // The inner block ends the writing archive before the bytes are compared or read back.
        orv::CArchive ar(bytes);
        orv::CConstNode node(std::string("ab"));
        node.Serialize(ar);
        orv::CConstNode real(2.5);
        real.Serialize(ar);
    }
    // Type, integer, double, string (length-prefixed).
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b',
                                           1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0x40, 0};
    EXPECT_EQ(bytes, expected);
    orv::CArchive in(bytes.data(), bytes.size());
    orv::CConstNode a, b;
    a.Serialize(in);
    b.Serialize(in);
    EXPECT_EQ(a.GetType(), kMathString);
    EXPECT_EQ(a.GetString(0), "ab");
    EXPECT_EQ(b.GetType(), kMathReal);
    EXPECT_EQ(b.GetDouble(0), 2.5);
    // The real node stores and reads back its truncated integer 2 alongside the double.
    EXPECT_EQ(b.GetInt(0), 2);

    std::vector<uint8_t> formBytes;
    {
        orv::CArchive ar(formBytes);
        CMathForm form("Age+1");
        form.SetDocument(&doc);
        ASSERT_TRUE(form.Compile());
        form.Serialize(ar);
    }
    // A form stores only its text, after a length byte, and not its compiled tree.
    EXPECT_EQ(formBytes, (std::vector<uint8_t>{5, 'A', 'g', 'e', '+', '1'}));
    orv::CArchive formIn(formBytes.data(), formBytes.size());
    CMathForm loaded;
    loaded.Serialize(formIn);
    EXPECT_EQ(loaded.GetText(), "Age+1");
    // A loaded form has no tree until it is compiled again.
    EXPECT_EQ(loaded.GetRoot(), nullptr);
}

}  // namespace
