// The multi-model runs saved through Save in Table: the principal phenotype (per-trait
// variants, the joint model, the designed phenotype as a trait) and the triangle-matrix
// series (a variant per nested model with its fixed parameters, then the components).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "framework/core/msgbox.h"
#include "owner_fixture.h"
#include "results/splits.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv::archtest::FakeOwner;

std::vector<std::string> Names(const Arch_tables& t) {
    std::vector<std::string> out;
    for (const auto& v : t.m_variants) out.push_back(v->GetName());
    return out;
}

// Saves through the dialog: an empty box proposes the next table, a second Save makes it.
Arch_tables& SaveThroughDialog(CVesku1Doc& doc, FakeOwner& owner) {
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_TRUE(d.m_items.empty());
    d.OnSave();
    d.OnSave();
    EXPECT_TRUE(d.m_bClosed);
    return *TableAt(doc, TableCount(doc) - 1);
}

class PrincipalSplit : public ::testing::Test {
protected:
    void SetUp() override {
        smptest::MakeTraitSample(doc);  // Age 1, Height 2, Colour 3, D1S1 4, Plain 5; 13 people
        doc.GetTrait(1)->SetName("P");
        doc.GetTrait(2)->SetName("Q");
        doc.GetTrait(3)->SetName("R");
        owner.kind = ISaveTableOwner::kVarComp;
        owner.settings.Clear(kCodePrincipal);
        owner.settings.W(1) = 0;
        owner.settings.W(2) = 0;
        owner.settings.W(10) = 3;
        owner.settings.W(14) = 5;  // household
        for (int t = 0; t < 3; ++t) owner.rows[static_cast<size_t>(70 + t)].value = t + 1;
        for (int t = 0; t < 3; ++t)
            for (int j = 0; j < 11; ++j) owner.block.push_back(j == 10 ? -100.0f - t : 10.0f * t + j + 0.25f);
        for (int i = 0; i < 13; ++i) owner.phenotype.push_back(0.5f * i);
        for (int i = 0; i < 60; ++i) owner.values60[static_cast<size_t>(i)] = 7.0;
        owner.lnL = -90.0f;
    }
    CVesku1Doc doc;
    FakeOwner owner;
    MessageBoxRecorder boxes;
};

TEST_F(PrincipalSplit, OneVariantPerTraitThenTheJointModelAndTheDesignedTrait) {
    boxes.Answer(IDYES);
    const int32_t key = doc.m_nNextTraitKey;
    Arch_tables& t = SaveThroughDialog(doc, owner);
    EXPECT_EQ(owner.described, std::vector<std::string>{"Variant1"});
    ASSERT_EQ(Names(t), (std::vector<std::string>{"P", "Q", "R", "Principal"}));
    for (int tr = 0; tr < 3; ++tr) {
        SCOPED_TRACE(tr);
        const Arch_column& v = *t.m_variants[static_cast<size_t>(tr)];
        EXPECT_EQ(v.GetStdErrorCount(), 0);
        EXPECT_EQ(v.GetLogLikelihood(), -100.0f - tr);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(v.m_values60[static_cast<size_t>(j)], 10.0 * tr + j + 0.25) << j;
        for (int j = 10; j < 20; ++j) EXPECT_EQ(v.m_values60[static_cast<size_t>(j)], j == 10 + tr ? 1.0 : 0.0) << j;
        EXPECT_EQ(v.m_values60[20], 7.0);
    }
    const Arch_column& joint = *t.m_variants[3];
    EXPECT_EQ(joint.GetStdErrorCount(), 30);
    EXPECT_EQ(joint.GetLogLikelihood(), -90.0f);
    EXPECT_EQ(joint.m_values60[0], 7.0);
    // The owner's optimiser arrays are not written by the split.
    EXPECT_EQ(owner.values60[10], 7.0);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you wont to save designed phenotype as new trait?");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Principal Phenotype");
    const std::string name = "Principal" + std::to_string(key);
    const int32_t newKey = doc.FindTraitKey(name);
    ASSERT_EQ(newKey, key);
    const TraitChar& trait = *doc.GetTrait(newKey);
    EXPECT_EQ(trait.m_nType, TraitChar::kReal);
    EXPECT_EQ(trait.m_nOriginKind, 7);
    const std::string description = "Phenotype with maximal household VC\r\nTraits P,Q,R";
    EXPECT_EQ(trait.m_strDescription, description);
    EXPECT_EQ(trait.m_strOrigin, description + "\r\nParameters:\r\nh2 = 0.5\r\n");
    const float* column = doc.pxmas[static_cast<size_t>(trait.m_nSlot)].get();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(column[i], 0.5f * i) << i;
}

TEST_F(PrincipalSplit, NoAFullStoreAndManyTraitsSaveTheVariantsOnly) {
    {  // No
        boxes.Answer(IDNO);
        const size_t traits = doc.traitList.size();
        SaveThroughDialog(doc, owner);
        EXPECT_EQ(doc.traitList.size(), traits);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
    {  // a component not set names the additive one; a full real store refuses the trait
        boxes.Clear();
        owner.settings.W(14) = -1;
        for (auto& column : doc.pxmas)
            if (!column) column = std::make_unique<float[]>(14);
        doc.m_nRealColumns = kMaxTraitColumns;
        const size_t traits = doc.traitList.size();
        boxes.Answer(IDYES);
        Arch_tables& t = SaveThroughDialog(doc, owner);
        EXPECT_EQ(Names(t).size(), 4u);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Do you wont to save designed phenotype as new trait?",
                                                           CVesku1Doc::kMsgNoRealColumn}));
        EXPECT_EQ(doc.traitList.size(), traits);
    }
    {  // 293 traits: no question
        boxes.Clear();
        while (doc.traitList.size() < 293) doc.traitList.push_back(std::make_unique<TraitChar>(doc.m_nNextTraitKey++));
        Arch_tables& t = SaveThroughDialog(doc, owner);
        EXPECT_EQ(Names(t), (std::vector<std::string>{"P", "Q", "R", "Principal"}));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// A triangle run of three traits P, Q and R: twelve single-trait models, then the pair of
// traits 1 and 2 (models 12-15, a = 16), of traits 1 and 3 (16-18, c = 19) and all three
// (19-21, M = 22).
class TriangleSplit : public ::testing::Test {
protected:
    static constexpr int a = 16, c = 19, M = 22;
    float& At(int m, int k) { return owner.block[static_cast<size_t>(16 * m + k)]; }
    void SetUp() override {
        smptest::MakeTraitSample(doc);
        doc.GetTrait(1)->SetName("P");
        doc.GetTrait(2)->SetName("Q");
        doc.GetTrait(3)->SetName("R");
        owner.kind = ISaveTableOwner::kVarComp;
        owner.settings.Clear(kCodeTriangle);
        owner.settings.W(1) = 0;
        owner.settings.W(10) = 3;
        owner.settings.W(15) = 1;
        owner.settings.W(16) = 2;
        owner.settings.W(2) = 3;
        owner.block.assign(16 * (M + 1), 0.0f);
        for (int m = 0; m < M; ++m)
            for (int k = 0; k < 15; ++k) At(m, k) = 0.125f * k + m;
        At(0, 2) = a;
        At(0, 3) = M + 1;
        At(0, 5) = c;
        // Likelihoods of the single-trait stages: P's first parameter significant, its second
        // exactly at the bound (no mark); Q both; R only the second.
        const float half = kChiSquare1 / 2;
        const float lnL[12] = {0, -2.5f, -half, -3, -100, -103, -102.5f, -104, -50, -50.5f, -53, -54};
        for (int m = 0; m < 12; ++m) At(m, 15) = lnL[m];
        At(15, 5) = 0.5f;   // not beyond 0.9999: no mark after the first pair
        At(18, 10) = 1.5f;  // beyond it: the mark that keeps slot 12 fixed at the end
        // The final model keeps 0-4, 7, 8, 9 and 11.
        for (int k : {0, 1, 2, 3, 4, 7, 8, 9, 11}) At(M, k) = 1;
        const float last[15] = {0.1f, 0.2f, 2, 3, 0.5f, 0.5f, 0.3f, 4, 6, 0.5f, 0, 0.5f, 0.5f, 0.2f, 0.1f};
        for (int k = 0; k < 15; ++k) At(M - 1, k) = last[k];
    }
    static std::set<int> Fixed(const Arch_column& v) {
        std::set<int> out;
        for (int k = 0; k < 30; ++k)
            if (v.GetLink(k) == -2) {
                EXPECT_EQ(v.GetEstimateFlag(k), 0) << k;
                out.insert(k);
            }
        return out;
    }
    CVesku1Doc doc;
    FakeOwner owner;
    MessageBoxRecorder boxes;
};

TEST_F(TriangleSplit, VariantsInOrderWithTheirFixedParameters) {
    Arch_tables& t = SaveThroughDialog(doc, owner);
    EXPECT_TRUE(boxes.Texts().empty());
    const std::vector<std::string> names = {
        "P", "P 1", "P 2", "P 3", "Q", "Q 1", "Q 2", "Q 3", "R", "R 1", "R 2", "R 3",
        "Traits 1/2", "Traits 1/2 1", "Traits 1/2 2", "Traits 1/2 3", "Traits 1/3", "Traits 1/3 1", "Traits 1/3 2",
        "Tree Traits", "Tree Traits 1", "Tree Traits 2", "Components"};
    ASSERT_EQ(Names(t), names);
    EXPECT_EQ(t.GetName(), "Table.1, P, Q, R");
    // Marks: A = (1, 1, 0), B = (0, 1, 1); the first pair keeps slot 4 only while the last
    // models, fixes 5 throughout (B of P is 0) and 6 at a - 2; the pair of traits 1 and 3
    // fixes 9 and 10 (A of R and B of P are 0), 13 at c - 2, and at c - 1 every dropped
    // slot (10, 12, 13), setting H by slot 10's value; the last stage fixes the dropped
    // slots 5, 6, 10, 13, then 11 and 12 (A of R is 0; H is 1), 14 from M - 2 on.
    const std::vector<std::set<int>> fixed = {
        {}, {0}, {1}, {0, 1}, {}, {2}, {3}, {2, 3}, {}, {7}, {8}, {7, 8},
        {5}, {4, 5}, {5, 6}, {5, 6},
        {9, 10}, {9, 10, 13}, {9, 10, 12, 13},
        {5, 6, 10, 11, 12, 13}, {5, 6, 10, 11, 12, 13, 14}, {5, 6, 10, 11, 12, 13, 14},
        {}};
    for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(Fixed(*t.m_variants[i]), fixed[i]) << names[i];

    // Values, likelihoods and the variance rows in the model.
    for (int m = 0; m < M; ++m) {
        SCOPED_TRACE(m);
        const Arch_column& v = *t.m_variants[static_cast<size_t>(m)];
        EXPECT_EQ(v.GetStdErrorCount(), 0);
        EXPECT_EQ(v.GetLogLikelihood(), At(m, 15));
        for (int k = 0; k < 15; ++k) EXPECT_EQ(v.m_values60[static_cast<size_t>(k)], At(m, k));
        EXPECT_EQ(v.m_values60[15], 0.0);
    }
    auto inModel = [](const Arch_column& v) {
        std::vector<int> rows;
        for (int r = 50; r <= 74; ++r)
            if (v.m_rows[static_cast<size_t>(r)].position > -1) rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(inModel(*t.m_variants[1]), (std::vector<int>{60, 61}));
    EXPECT_EQ(inModel(*t.m_variants[5]), (std::vector<int>{62, 63}));
    EXPECT_EQ(inModel(*t.m_variants[10]), (std::vector<int>{67, 68}));
    EXPECT_EQ(t.m_variants[10]->m_rows[67].position, 7);
    EXPECT_EQ(inModel(*t.m_variants[12]), (std::vector<int>{60, 61, 62, 63, 64, 65, 66}));
    EXPECT_EQ(inModel(*t.m_variants[16]), (std::vector<int>{60, 61, 67, 68, 69, 70, 73}));
    std::vector<int> all;
    for (int r = 60; r <= 74; ++r) all.push_back(r);
    EXPECT_EQ(inModel(*t.m_variants[19]), all);
}

TEST_F(TriangleSplit, ComponentsOfTheLastModel) {
    Arch_tables& t = SaveThroughDialog(doc, owner);
    const Arch_column& comp = *t.m_variants.back();
    ASSERT_EQ(comp.GetName(), "Components");
    // By hand from the last model's values: x4 = 2 * 0.5^2 = 0.5, x2 = 2 - 0.5; x5 = 3 * 0.5^2,
    // x3 = 3 - 0.75; x9 = 4 * 0.5^2 = 1; x10 = 6 * 0^2 = 0; x11 = (4 - 1) * 0.25 = 0.75;
    // x12 = (6 - 0) * 0.25 = 1.5; x7 = 4 - 1 - 0.75; x8 = 6 - 0 - 1.5.
    const double expected[15] = {double(0.1f), double(0.2f), 1.5, 2.25, 0.5, 0.75, double(0.3f), 2.25, 4.5,
                                 1.0, 0.0, 0.75, 1.5, double(0.2f), double(0.1f)};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(comp.m_values60[static_cast<size_t>(k)], expected[k]) << k;
    EXPECT_EQ(comp.GetLogLikelihood(), 0.0f);
    // In the model: every slot but 6, 13 and 14 that is kept or positive; slot 10 (dropped,
    // 0) stays out.
    const int numbers[15] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, -1, -1};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(comp.m_rows[static_cast<size_t>(60 + k)].position, numbers[k]) << k;
    EXPECT_EQ(comp.m_rows[50].position, -1);
}

}  // namespace

namespace orv::archtest {
namespace {

// A block is a whole series only when its header names M >= 1 models and it holds their rows
// and the flag row; what the library leaves after ending early (no familial component,
// stop, failure: the header row never written) is none.
TEST(TriangleNothingFitted, OnlyAWholeSeriesIsOneToSplit) {
    auto block = [](int rows, float header3) {
        std::vector<float> b(static_cast<size_t>(16 * rows), 0.25f);
        if (!b.empty()) b[3] = header3;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<float> block;
        bool complete;
    };
    const Case cases[] = {
        {"two models and the flag row", block(3, 3.0f), true},
        {"the two-trait buffer, seven models", block(17, 8.0f), true},
        {"no header: nothing fitted", block(17, 0.0f), false},
        {"one model row only (M = 0)", block(17, 1.0f), false},
        {"more models than rows", block(3, 4.0f), false},
        {"a header beyond the buffer", block(17, 1e9f), false},
        {"not a number", block(17, std::nanf("")), false},
        {"empty", {}, false},
        {"shorter than one row", std::vector<float>(15, 3.0f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(TriangleSeriesComplete(c.block), c.complete) << c.what;
}

}  // namespace
}  // namespace orv::archtest
