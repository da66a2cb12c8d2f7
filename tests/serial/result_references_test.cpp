// Bracketed result references of formulas over the iterations of a serial analysis:
// estimates, log-likelihoods, simulated analogues and likelihood-ratio tests, the
// repetition of multi-result models, every message of the parser, and the rows a formula
// reads (individuals for trait formulas, iterations for statistics).
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "serial_fixture.h"
#include "stats/distributions.h"
#include "traits/mathform.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::serialtest;

class ResultReferences : public ::testing::Test {
protected:
    void SetUp() override {
        // Free model "Seg" (id 1), limited "Seg0" (id 2), a TDT model (id 3) and a
        // marker-set style model with four results per iteration (id 4).
        doc.models = {{"Seg", 1, 0, 3, 1, {-1, -1, 57}},
                      {"Seg0", 2, 0, 3, 1, {}},
                      {"Tdt", 3, 3, 2, 1, {}},
                      {"Hap", 4, 0, 1, 4, {}}};
        doc.AddTest("Seg/Seg0", 1, 2, 1);
        doc.AddTest("Seg0/Seg", 2, 1, 1);
        CIteration& it0 = doc.AddIteration({{1, -100.0, {0.5, 1.25, 0.1}, -99.5},
                                            {2, -102.5, {0.5, 1.0, 0.0}},
                                            {3, kMissingDouble, {0.04, 0.5}},
                                            {4, -1.0, {10}},
                                            {4, -2.0, {20}},
                                            {4, -3.0, {30}},
                                            {4, -4.0, {40}}});
        it0.stat.alleleFreq = 0.375;
        doc.AddIteration({{1, kMissingDouble, {kMissingDouble, 2.0, 0.2}}, {2, -50.0, {0.5, 1.0, 0.0}}});
        doc.AddIteration({{1, -60.0, {0.5, 1.0, 0.0}}, {2, -50.0, {0.5, 1.0, 0.0}}});
    }
    // Compiles text over the iterations; null after the parser's messages.
    std::unique_ptr<CMathForm> Form(const std::string& text) {
        auto f = std::make_unique<CMathForm>(text);
        f->SetDocument(&doc);
        f->SetRowKind(CMathForm::kIterationRows);
        if (!f->Compile()) return nullptr;
        return f;
    }
    double Value(const std::string& text, int32_t row) {
        auto f = Form(text);
        EXPECT_NE(f, nullptr) << text;
        if (!f) return -1;
        EXPECT_EQ(f->GetRoot()->GetType(), kMathReal);
        return f->GetRoot()->IsMissing(row) ? kMissingDouble : f->GetRoot()->GetDouble(row);
    }
    SerialDoc doc;
    MessageBoxRecorder boxes;
};

TEST_F(ResultReferences, EstimatesLogLikelihoodsAndAnalogues) {
    EXPECT_EQ(Value("[Seg.0]", 0), -100.0);
    EXPECT_EQ(Value("[seg.3]", 0), static_cast<double>(0.1f));  // names ignore case; single precision
    EXPECT_EQ(Value("[Seg.2]", 0), 1.25);
    EXPECT_EQ(Value("[Seg.s0]", 0), -99.5);
    EXPECT_EQ(Value("[Seg.S3]", 0), 0.375);  // channel 57 of the iteration's sample
    // A failed run's log-likelihood and a missing estimate are missing.
    EXPECT_EQ(Value("[Seg.0]", 1), kMissingDouble);
    EXPECT_EQ(Value("[Seg.1]", 1), kMissingDouble);
    EXPECT_EQ(Value("[Seg.2]", 1), 2.0);
    // The analogue the run did not give (no second value) is missing too.
    EXPECT_EQ(Value("[Seg0.s0]", 0), kMissingDouble);
    // No such iteration, no result of the model.
    EXPECT_EQ(Value("[Seg.0]", 3), kMissingDouble);
    EXPECT_EQ(Value("[Hap.1]", 1), kMissingDouble);
    EXPECT_EQ(Value("[Tdt.1]", 0), static_cast<double>(0.04f));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ResultReferences, LikelihoodRatioTests) {
    // LR = 2 (-100 + 102.5) = 5 with 1 df: P about 0.0253.
    const double p = Value("[Seg/Seg0]", 0);
    EXPECT_NEAR(p, 0.0253, 1e-3);
    EXPECT_EQ(p, static_cast<double>(ChiSquarePValue(1, 5.0f)));
    // The free model's run failed: missing, not a P of about 0.
    EXPECT_EQ(Value("[Seg/Seg0]", 1), kMissingDouble);
    // A statistic at or below 0 gives 1.
    EXPECT_EQ(Value("[Seg/Seg0]", 2), 1.0);
    EXPECT_EQ(Value("[SEG0/SEG]", 0), 1.0);
}

TEST_F(ResultReferences, RepetitionChoosesTheResult) {
    auto f = Form("[Hap.1]");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetRepetitionCount(), 4);
    EXPECT_EQ(Form("[Seg.1]")->GetRepetitionCount(), 0);
    const double expected[] = {10, 10, 20, 30, 40, kMissingDouble};
    for (int r = 0; r <= 5; ++r) {
        g_nCurrentRepetition = r;
        CMathNode* root = f->GetRoot();
        EXPECT_EQ(root->IsMissing(0) ? kMissingDouble : root->GetDouble(0), expected[r]) << r;
    }
    // A model with one result per iteration ignores the repetition.
    g_nCurrentRepetition = 3;
    EXPECT_EQ(Value("[Seg.2]", 0), 1.25);
    g_nCurrentRepetition = 1;
}

TEST_F(ResultReferences, EveryParserMessage) {
    doc.AddTest("Orphan", 0, 2, 1);
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Nothing]", "LH Ratio <Nothing> is not found !"},
        {"[Orphan]", "LH Ratio <Orphan> is not found !"},
        {"[Seg.]", "Parameter number  <Seg.> is not present !"},
        {"[Seg.s]", "Parameter number  <Seg.s> is not present !"},
        {"[Seg.x1]", "Wrong parameter number  <Seg.x1>  !"},
        {"[Seg.s1a]", "Wrong parameter number  <Seg.s1a>  !"},
        {"[Tdt.0]", "For TDT model <Tdt> LH is not computed !"},
        {"[Seg.4]", "Parameter number is greater then count of parameters for model <Seg> !"},
        {"[Seg.s2]", "Simulated Analog for parameter <Seg.s2> is not initialized !"},
        {"[Other.1]", "Trait <[Other.1]> is not found !"},
        {"[Sex]", "LH Ratio <Sex> is not found !"},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        EXPECT_EQ(Form(c.text), nullptr) << c.text;
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message}) << c.text;
    }
}

TEST_F(ResultReferences, TraitFormulasReadIndividuals) {
    orv::smptest::MakeTrio(doc);
    // A trait formula in a document with serial results: the pedigree variables.
    for (const char* text : {"[Sex]", "[Pedigree]", "if([Sex]=1, 1, [MissVal])"}) {
        CMathForm f(text);
        f.SetDocument(&doc);
        ASSERT_TRUE(f.Compile()) << text;
    }
    CMathForm sex("[Sex]*10");
    sex.SetDocument(&doc);
    ASSERT_TRUE(sex.Compile());
    EXPECT_EQ(sex.GetRoot()->GetInt(1), 20);
    EXPECT_TRUE(boxes.Texts().empty());
    // A document without serial results reads pedigree variables whatever the rows.
    CVesku1Doc sample;
    orv::smptest::MakeTrio(sample);
    CMathForm f("[Sex]");
    f.SetDocument(&sample);
    f.SetRowKind(CMathForm::kIterationRows);
    ASSERT_TRUE(f.Compile());
    EXPECT_EQ(f.GetRoot()->GetInt(0), 1);
}

}  // namespace
