// The formula parser: precedence and associativity, numbers, every message with its exact
// text, the silent failures, and hostile texts.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "formula_fixture.h"
#include "formula_test_util.h"

namespace {

using namespace orv::traittest;
using orv::CMathForm;
using orv::kMathInt;
using orv::kMathReal;
using orv::kMathString;
using Texts = std::vector<std::string>;

class FormulaParser : public ::testing::Test {
protected:
    // Each test gets the fixture sample, so trait names such as Age and Height resolve.
    void SetUp() override { MakeFormulaSample(doc); }
    orv::CVesku1Doc doc;
};

TEST_F(FormulaParser, PrecedenceAndAssociativity) {
    // Binary minus is left-associative, and a leading minus covers the whole product that follows
    // it, yet a sum ends its reach.
    const std::vector<FormulaCase> cases = {
        {"10-4-3", kMathInt, {N(3)}},     // (10-4)-3, not 10-(4-3)
        {"8/4*2", kMathReal, {N(4)}},     // (8/4)*2, not 8/(4*2)
        {"10-4+3", kMathInt, {N(9)}},     // (10-4)+3
        {"1|0&0", kMathInt, {N(0)}},      // & and | of equal rank: (1|0)&0
        {"0&0|1", kMathInt, {N(1)}},      // (0&0)|1
        {"2<3=1", kMathInt, {N(1)}},      // (2<3)=1, not 2<(3=1)
        {"-2*3", kMathInt, {N(-6)}},      // -(2*3)
        {"-2+5", kMathInt, {N(3)}},       // (-2)+5, not -(2+5)
        {"2+3*4", kMathInt, {N(14)}},
        {"(2+3)*4", kMathInt, {N(20)}},
        {"1+2=3&4>3", kMathInt, {N(1)}},
        {"  7  ", kMathInt, {N(7)}},
        {"AGE+0", kMathInt, {N(30), N(60), N(58), N(35), M, N(33), N(31), N(5), N(45), N(44), N(20), N(-7)}},  // any case
        // A quoted text holding operators and commas is one constant; two quoted texts run
        // from the first quotation mark to the last.
        {"\"a+b,c\"", kMathString, {T("a+b,c")}},
        {"\"a\"\"b\"", kMathString, {T("a\"\"b")}},
        {"if(Age>0, 1, if(Height>170, 2, 3))", kMathInt, {N(1), N(1), N(1), N(1), M, N(1), N(1), N(1), N(1), N(1), N(1), N(2)}},
    };
    for (const FormulaCase& c : cases) ExpectFormula(doc, c, kRows);
}

TEST_F(FormulaParser, NumbersAndExponents) {
    // Exponent forms and a leading dot give reals, while plain digit runs, leading zeros included,
    // give integers.
    const std::vector<FormulaCase> cases = {
        {"1e-5", kMathReal, {N(0.00001)}},
        {"2.5E-3", kMathReal, {N(0.0025)}},
        {"5E+3", kMathReal, {N(5000)}},
        {"1e3", kMathReal, {N(1000)}},
        {"1.5e+3-1e-3*1000", kMathReal, {N(1499)}},
        {".5", kMathReal, {N(0.5)}},
        {"12", kMathInt, {N(12)}},
        {"007", kMathInt, {N(7)}},
        {"e", kMathReal, {N(0)}},  // a trait named e cannot be named: it reads as a number
    };
    for (const FormulaCase& c : cases) ExpectFormula(doc, c, kRows);
}

TEST_F(FormulaParser, NumbersIgnoreTheUserLocale) {
    const char* const germanLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    // The text is copied because the pointer setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    for (const char* name : germanLocales)
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    // Without a locale that uses a decimal comma, the test would prove nothing, so it is skipped
    // rather than passed.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ExpectFormula(doc, {"2.5*2", kMathReal, {N(5)}}, kRows);
    // The locale is restored even when the expectation fails, since EXPECT does not leave the test
    // early.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(FormulaParser, MessagesOfASample) {
    const struct {
        const char* formula;
        Texts messages;
    } cases[] = {
        {"\"abc", {"Quotation mark or brackets are not closed <\"abc> !"}},
        {"(Age+1", {"Quotation mark or brackets are not closed <(Age+1> !"}},
        {"Age+1)", {"Quotation mark or brackets are not closed <Age+1)> !"}},
        {"[Sex", {"Quotation mark or brackets are not closed <[Sex> !"}},
        {"a\"b\"", {"Quotation mark is not closed <a\"b\"> !"}},
        {"a[b]", {"Wrong substring <a[b]> !"}},
        {"[sex]", {"Special parameter name is wrong <[sex]> !"}},
        {"[Height]", {"Special parameter name is wrong <[Height]> !"}},
        {"if(1)", {"Function if(,,) does not accept 1 parameter ! <1>"}},
        {"if(1, 2)", {"Function if(,,) does not accept 2 parameters ! <1, 2>"}},
        {"if(Height,1,2)", {"Wrong expression type of first parameter in <if>!"}},
        {"if(Foo>1,1,2)", {"Trait <Foo> is not found !", "Wrong expression type of first parameter in <if>!"}},
        {"if(Age>1,\"a\",2)", {"Incompatible types of parameters in <if>!"}},
        {"PV(1,2,3)", {"Function PV() does not accept odd number of parameters ! <1,2,3>"}},
        {"PV()", {"Function PV() does not accept odd number of parameters ! <>"}},
        {"PV(1,\"a\")", {"Wrong expression type of 2 parameter in <PV>!"}},
        {"PV(1,2,Foo,4)", {"Trait <Foo> is not found !", "Wrong expression type of 3 parameter in <PV>!"}},
        {"NOT(Height)", {"Wrong type for logical NOT <Height> !"}},
        {"1.2.3", {"Sign <.> is not on correct place ! <1.2.3>"}},
        {"1e-5e-3", {"Sign <-> is not on correct place ! <1e-5e-3>"}},
        {"1.5e+3.2", {"Sign <+> is not on correct place ! <1.5e+3.2>"}},
        {"Foo", {"Trait <Foo> is not found !"}},
        {"SQRT(Age)", {"Trait <SQRT(Age)> is not found !"}},
        {"*Age", {"Left sign must be only <-> ! <*Age>"}},
        {"&Age", {"Left sign must be only <-> ! <&Age>"}},
        {"\"a\"-1", {"Incompatible types in <\"a\"-1>"}},
        {"Colour*2", {"Incompatible types in <Colour*2>"}},
        {"1|\"a\"", {"Incompatible types in <1|\"a\">"}},
        {"Age!Age", {"Wrong substring <Age!Age>"}},
        {"Age==1", {"Double <=> ! <Age==1>"}},
        // Only the part being parsed at its level is quoted.
        {"1 + (2 * Foo)", {"Trait <Foo> is not found !"}},
        {"Age + ( 1.2.3 )", {"Sign <.> is not on correct place ! <1.2.3>"}},
        // The rightmost error wins.
        {"Foo+Bar", {"Trait <Bar> is not found !"}},
        {"Foo*2+[bad]", {"Special parameter name is wrong <[bad]> !"}},
        // A nested if( works in the else branch only: the then-branch ends at the second comma.
        {"if(Age>0, if(Height>0, 1, 2), 3)", {"Quotation mark or brackets are not closed <if(Height>0> !"}},
    };
    // Each case must produce exactly these messages in this order, and no tree may be built.
    for (const auto& c : cases) {
        bool built = true;
        EXPECT_EQ(CompileMessages(&doc, c.formula, &built), c.messages) << c.formula;
        EXPECT_FALSE(built) << c.formula;
    }
    // The then-branch may be a string when the else-branch is [MissVal] or 99999999.
    for (const char* ok : {"if(Age>1,\"a\",[MissVal])", "if(Age>1,99999999,\"a\")"}) {
        bool built = false;
        EXPECT_TRUE(CompileMessages(&doc, ok, &built).empty()) << ok;
        EXPECT_TRUE(built) << ok;
    }
}

TEST_F(FormulaParser, SilentFailures) {
    // Each text fails to build yet raises no message, so a caller sees only the false result.
    for (const char* text : {"", "   ", "Age*-Height", "Age+", "Age*  ", "sqrt(\"x\")", "exp(Colour)", "ln(\"1\")",
                             "!Height", "!Colour", "=1", "<=1", ">Age", "!=2", "()", "if(1,,2)"}) {
        bool built = true;
        EXPECT_TRUE(CompileMessages(&doc, text, &built).empty()) << text;
        EXPECT_FALSE(built) << text;
    }
}

TEST_F(FormulaParser, HostileTexts) {
    // 200001 characters and about a million characters both exceed the length limit, so nesting is
    // never examined.
    const std::string deepParentheses = std::string(100000, '(') + "1" + std::string(100000, ')');
    std::string chained = "Age";
    while (chained.size() < 1000000) chained += "+Age";
    // At 2*(kMaxDepth+10)+1 characters, the text stays within the length limit, so the depth check
    // is what refuses it.
    std::string nestedWithinLength = std::string(CMathForm::kMaxDepth + 10, '(') + "1" +
                                     std::string(CMathForm::kMaxDepth + 10, ')');
    std::string chainWithinLength = "1";
    // A long flat chain of "+" counts toward depth just as parentheses do.
    for (int i = 0; i < CMathForm::kMaxDepth + 10; ++i) chainWithinLength += "+1";
    const struct {
        std::string text;
        Texts messages;
    } cases[] = {
        {deepParentheses, {CMathForm::TooLongMessage()}},
        {chained, {CMathForm::TooLongMessage()}},
        {nestedWithinLength, {CMathForm::TooDeepMessage()}},
        {chainWithinLength, {CMathForm::TooDeepMessage()}},
        {"\"a\" + \"b", {"Quotation mark or brackets are not closed <\"a\" + \"b> !"}},
        {"\xff\xfe\x80", {"Trait <\xff\xfe\x80> is not found !"}},
        {"if(\xe9\xff,1,2)", {"Trait <\xe9\xff> is not found !", "Wrong expression type of first parameter in <if>!"}},
    };
    for (const auto& c : cases) {
        bool built = true;
        EXPECT_EQ(CompileMessages(&doc, c.text, &built), c.messages) << c.text.substr(0, 40);
        EXPECT_FALSE(built);
    }
    EXPECT_EQ(CMathForm::TooLongMessage(), "Expression is longer than 10000 characters !");
    EXPECT_EQ(CMathForm::TooDeepMessage(), "Expression is nested deeper than 500 levels !");

    // The deepest accepted formula compiles on a worker thread's stack too.
    std::string deepest = std::string(CMathForm::kMaxDepth - 1, '(') + "2" + std::string(CMathForm::kMaxDepth - 1, ')');
    bool built = false;
    std::thread worker([&] { built = CompileMessages(&doc, deepest).empty(); });
    worker.join();
    EXPECT_TRUE(built);
}

TEST_F(FormulaParser, CompileReplacesTheTree) {
    CMathForm form("Age+1");
    form.SetDocument(&doc);
    ASSERT_TRUE(form.Compile());
    EXPECT_EQ(form.GetRoot()->GetInt(0), 31);
    form.SetText("Age+");
    EXPECT_FALSE(form.Compile());
    // A failed recompile drops the previous tree instead of keeping it, and resets the repetition
    // count to 0.
    EXPECT_EQ(form.GetRoot(), nullptr);
    EXPECT_EQ(form.GetRepetitionCount(), 0);
}

}  // namespace
