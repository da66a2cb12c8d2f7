// User statistics over the iterations: modes, messages, sums against hand values, the
// 500-point distribution, the stored layout and the mended faults (missing values, an
// unknown trait, impossible weights).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "framework/core/msgbox.h"
#include "serial/statvalue.h"
#include "serial_fixture.h"
#include "stats/familystats.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::serialtest;

// Iterations of model "Seg" (id 1, three values): value 1 is x, value 2 is y.
class StatValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.models.push_back({"Seg", 1, 0, 3, 1, {}});
        const double xs[] = {1, 2, 3, 4};
        const double ys[] = {2, 1, 4, 5};
        for (int i = 0; i < 4; ++i) doc.AddIteration({{1, -10.0 - i, {xs[i], ys[i], i % 2 == 0 ? 1.0 : 0.0}}});
    }
    std::unique_ptr<CStatValue> Make(const std::string& filter, const std::string& v1, const std::string& v2,
                                     CStatValue* into = nullptr) {
        std::unique_ptr<CStatValue> s(into != nullptr ? into : new CStatValue);
        s->name = "S";
        s->formulas[0]->SetText(filter);
        s->formulas[1]->SetText(v1);
        s->formulas[2]->SetText(v2);
        return s;
    }
    // What the run does with every row: count it, and accumulate what passes the filter.
    static void Feed(CStatValue& s, int32_t rows) {
        for (int32_t r = 0; r < rows; ++r) {
            ++s.nSeen;
            if (s.mode < 0) continue;
            if (s.mode % 2 == 0 && s.EvalFilter(r) == 0) continue;
            s.Accumulate(r);
        }
    }
    SerialDoc doc;
    MessageBoxRecorder boxes;
};

TEST_F(StatValueTest, ModesFromTheFormulasPresent) {
    const struct {
        const char *f, *a, *b;
        int32_t mode;
    } cases[] = {
        {"", "[Seg.1]", "", 1},         {"", "", "[Seg.2]", 1},          {"", "[Seg.1]", "[Seg.2]", 3},
        {"[Seg.3]=1", "", "", 0},       {"[Seg.3]=1", "[Seg.1]", "", 2}, {"[Seg.3]=1", "", "[Seg.2]", 2},
        {"[Seg.3]=1", "[Seg.1]", "[Seg.2]", 4},
    };
    for (const auto& c : cases) {
        auto s = Make(c.f, c.a, c.b);
        EXPECT_EQ(s->Compile(&doc), 1) << c.f << c.a << c.b;
        EXPECT_EQ(s->mode, c.mode) << c.f << c.a << c.b;
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(StatValueTest, CompileMessagesExact) {
    const struct {
        const char *f, *a, *b;
        std::vector<std::string> texts;
    } cases[] = {
        {"", "[Seg.9]", "",
         {"Parameter number is greater then count of parameters for model <Seg> !",
          "Error in StatValue <S> Value1 formula !"}},
        {"", "", "[Nope.1]", {"Trait <[Nope.1]> is not found !", "Error in StatValue <S> Value2 formula !"}},
        {"[Seg.1]>", "[Seg.1]", "", {"Error in StatValue <S> Filtr formula !"}},
        {"[Seg.1]", "[Seg.2]", "", {"Error wrong expression type of filter !"}},
        {"", "", "", {"Error in StatValue <S>  empty formulas !"}},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        auto s = Make(c.f, c.a, c.b);
        EXPECT_EQ(s->Compile(&doc), 0);
        EXPECT_EQ(s->mode, -1);
        EXPECT_EQ(boxes.Texts(), c.texts);
    }
}

TEST_F(StatValueTest, SumsMeansVariancesAndCorrelation) {
    auto s = Make("", "[Seg.1]", "[Seg.2]");
    ASSERT_EQ(s->Compile(&doc), 1);
    Feed(*s, 4);
    EXPECT_EQ(s->count, 4);
    EXPECT_EQ(s->nSeen, 4);
    EXPECT_DOUBLE_EQ(s->sum1, 10.0);
    EXPECT_DOUBLE_EQ(s->sum2, 12.0);
    EXPECT_DOUBLE_EQ(s->sumSq1, 30.0);
    EXPECT_DOUBLE_EQ(s->sumSq2, 46.0);
    EXPECT_DOUBLE_EQ(s->sumProd, 2 + 2 + 12 + 20);
    EXPECT_DOUBLE_EQ(s->GetMean(0), 2.5);
    EXPECT_DOUBLE_EQ(s->GetMean(1), 3.0);
    EXPECT_DOUBLE_EQ(s->GetVariance(0), 5.0 / 3);
    EXPECT_DOUBLE_EQ(s->GetVariance(1), 10.0 / 3);
    // Sxy = 36 - 30 = 6; r = 6 / sqrt(5 * 10).
    EXPECT_NEAR(s->GetCorrelation(), 6.0 / std::sqrt(50.0), 1e-12);
    EXPECT_DOUBLE_EQ(s->GetProportion(), 1.0);

    // A filter: only the rows whose third value is 1 (rows 0 and 2).
    auto f = Make("[Seg.3]=1", "[Seg.1]", "");
    ASSERT_EQ(f->Compile(&doc), 1);
    Feed(*f, 4);
    EXPECT_EQ(f->count, 2);
    EXPECT_EQ(f->nSeen, 4);
    EXPECT_DOUBLE_EQ(f->GetProportion(), 0.5);
    EXPECT_DOUBLE_EQ(f->GetMean(0), 2.0);
    EXPECT_EQ(f->GetCorrelation(), kMissingDouble);  // one value only

    // A filter alone gives the proportion only.
    auto p = Make("[Seg.3]=0", "", "");
    ASSERT_EQ(p->Compile(&doc), 1);
    Feed(*p, 4);
    EXPECT_DOUBLE_EQ(p->GetProportion(), 0.5);
    EXPECT_EQ(p->GetMean(0), kMissingDouble);
}

TEST_F(StatValueTest, ValueTwoAloneGoesIntoTheFirstSums) {
    auto s = Make("", "", "[Seg.2]");
    ASSERT_EQ(s->Compile(&doc), 1);
    Feed(*s, 4);
    EXPECT_DOUBLE_EQ(s->sum1, 12.0);
    EXPECT_DOUBLE_EQ(s->sumSq1, 46.0);
    EXPECT_EQ(s->sum2, 0.0);
    EXPECT_DOUBLE_EQ(s->GetMean(0), 3.0);
    EXPECT_EQ(s->GetMean(1), 0.0);
    EXPECT_EQ(s->GetValueTitle(0), "");
    EXPECT_EQ(s->GetValueTitle(1), "Value : [Seg.2]");
    EXPECT_EQ(s->GetFilterTitle(), "");
}

TEST_F(StatValueTest, CorrelationOfOneRowIsMissing) {
    auto s = Make("", "[Seg.1]", "[Seg.2]");
    ASSERT_EQ(s->Compile(&doc), 1);
    Feed(*s, 1);
    EXPECT_EQ(s->count, 1);
    EXPECT_EQ(s->GetCorrelation(), kMissingDouble);
    EXPECT_EQ(s->GetVariance(0), kMissingDouble);
    EXPECT_DOUBLE_EQ(s->GetMean(0), 1.0);
}

TEST_F(StatValueTest, MissingResultsAreNotAccumulated) {
    // Row 4: value 1 missing (a failed run); row 5: no result of the model at all.
    doc.AddIteration({{1, kMissingDouble, {kMissingDouble, 7.0, 1.0}}});
    doc.AddIteration({});
    auto s = Make("", "[Seg.1]", "[Seg.2]");
    ASSERT_EQ(s->Compile(&doc), 1);
    Feed(*s, 6);
    EXPECT_EQ(s->nSeen, 6);
    EXPECT_EQ(s->count, 4);
    EXPECT_DOUBLE_EQ(s->sum2, 12.0);  // not 12 + 7
    EXPECT_DOUBLE_EQ(s->GetMean(0), 2.5);
    // A filter that cannot be decided for a row does not pass it.
    auto f = Make("[Seg.1]>0", "[Seg.2]", "");
    ASSERT_EQ(f->Compile(&doc), 1);
    EXPECT_EQ(f->EvalFilter(4), 0);
    EXPECT_EQ(f->EvalFilter(0), 1);
    Feed(*f, 6);
    EXPECT_EQ(f->count, 4);
}

TEST_F(StatValueTest, StoredLayoutAndReplacedFormulas) {
    RegisterSerialClasses();
    auto s = Make("", "[Seg.1]", "");
    s->id = 1002;
    s->mode = 1;
    s->count = 2;
    s->nSeen = 3;
    s->sum1 = 1.5;
    s->sumProd = -2.0;
    Bytes b;
    b.i32(1002).str("S").ints({1, 2, 3}).f64(1.5).f64(0).f64(0).f64(0).f64(-2.0);
    b.u16(3).newClass("CMathForm").str("").u16(0x8001).str("[Seg.1]").u16(0x8001).str("");
    EXPECT_EQ(Stored(*s), b.b);
    CStatValue back;
    ASSERT_TRUE(LoadAll(back, b.b));
    ASSERT_EQ(back.formulas.size(), 3u);
    EXPECT_EQ(back.formulas[1]->GetText(), "[Seg.1]");
    EXPECT_EQ(back.formulas[1]->GetRoot(), nullptr);  // compiled by the run
    EXPECT_EQ(Stored(back), b.b);

    back.SetFilter(std::make_unique<CMathForm>("[Seg.3]=1"));
    EXPECT_EQ(back.GetFilterTitle(), "Filter : [Seg.3]=1");
    EXPECT_EQ(back.SetValueFormula(nullptr, 0), 0);
    EXPECT_EQ(back.SetValueFormula(std::make_unique<CMathForm>("[Seg.2]"), 2), 0);
    EXPECT_EQ(back.SetValueFormula(std::make_unique<CMathForm>("[Seg.2]"), 1), 1);
    EXPECT_EQ(back.GetValueTitle(1), "Value : [Seg.2]");
}

TEST_F(StatValueTest, FamilCorrelChecksItsTraitOnce) {
    CFamilCorrel c;
    c.name = "Height";
    EXPECT_EQ(c.Compile(&doc), 0);
    EXPECT_EQ(c.mode, -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Wrong trait name <Height> !"});
    // With the trait unknown nothing is accumulated, and nothing is shown per row.
    c.document = &doc;
    c.Accumulate(0);
    EXPECT_EQ(c.count, 0);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(c.GetValueTitle(0), "Parent-Offspring Correl");
    EXPECT_EQ(c.GetValueTitle(1), "Sibs Correl");
    EXPECT_EQ(c.GetValueTitle(2), "");
}

TEST_F(StatValueTest, FamilCorrelTakesTheKernelsCorrelations) {
    // Parents 1 and 2 with children 3, 4 and 5: six parent-offspring pairs, three sib pairs.
    using orv::smptest::AddPerson;
    AddPerson(doc, "A", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "A", "2", "", "", 2, 1, 1, 2, 0, 0);
    for (int c = 3; c <= 5; ++c) AddPerson(doc, "A", std::to_string(c), "1", "2", c % 2 + 1, 1, 1, c, 1, 2);
    orv::smptest::AddPedigree(doc, "A", 5);
    orv::smptest::BuildStructure(doc);
    std::vector<float> height = {180, 160, 175, 168, 171};
    orv::smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Height", height, kMissingFloat);
    CWorkArrays& wa = *doc.Work_Array;
    PublishPedigreeStructure(&doc, wa.ins.data(), wa.icvl.data(), wa.ncv.data(), static_cast<int32_t>(wa.ncv.size()),
                             doc.m_nIndividuals);
    int32_t counts[6];
    double moments[6], spread[7];
    TraitFamilyStatistics(height.data(), wa.iProbStat.data(), counts, moments, spread);
    ASSERT_EQ(counts[4], 6);
    ASSERT_EQ(counts[5], 3);

    CFamilCorrel c;
    c.name = "Height";
    ASSERT_EQ(c.Compile(&doc), 1);
    EXPECT_EQ(c.mode, 3);
    c.document = &doc;
    c.Accumulate(0);
    EXPECT_EQ(c.count, 1);
    EXPECT_DOUBLE_EQ(c.sum1, moments[4]);
    EXPECT_DOUBLE_EQ(c.sum2, moments[5]);
    EXPECT_DOUBLE_EQ(c.sumProd, moments[4] * moments[5]);

    // One sib pair left: no sib correlation, so the sample adds no row (a lone
    // parent-offspring value would otherwise enter the sums of the sib correlation).
    doc.pxmas[doc.GetTrait(1)->m_nSlot][4] = kMissingFloat;
    c.Accumulate(1);
    EXPECT_EQ(c.count, 1);
    EXPECT_TRUE(boxes.Texts().empty());
    ReleaseKernel();
}

// 500 points 0, 0.1, 2, 3, ..., 249, 249.5, 251, ..., 498, 498.1: the closest pairs are the
// two end pairs (0.1 apart), then 249 and 249.5.
class ValueDistribTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 500; ++i) {
            double v = i;
            if (i == 1) v = 0.1;
            if (i == 250) v = 249.5;
            if (i == 499) v = 498.1;
            d.AddToDistribution(v);
        }
        ASSERT_EQ(d.distribution.size(), 500u);
    }
    int32_t TotalWeight() const {
        int32_t w = 0;
        for (const auto& p : d.distribution) w += p.weight;
        return w;
    }
    const CValueDistrib::Point* Find(double v, double tolerance = 1e-4) const {
        for (const auto& p : d.distribution)
            if (std::fabs(p.value - v) <= tolerance) return &p;
        return nullptr;
    }
    bool Ascending() const {
        for (size_t i = 1; i < d.distribution.size(); ++i)
            if (d.distribution[i].value < d.distribution[i - 1].value) return false;
        return true;
    }
    CValueDistrib d;
};

TEST_F(ValueDistribTest, The501stValueKeeps500Points) {
    // Inside, half-way between 100 and 101: as far from both as the closest pair that may
    // merge (249, 249.5), so that pair merges; the end pairs stay.
    d.AddToDistribution(100.5);
    EXPECT_EQ(d.distribution.size(), 500u);
    EXPECT_EQ(TotalWeight(), 501);
    ASSERT_NE(Find(100.5), nullptr);
    const auto* merged = Find(249.25);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->weight, 2);
    EXPECT_NE(Find(0.1), nullptr);
    EXPECT_NE(Find(498.1), nullptr);

    // Below the first point: the first pair may merge now, and is the closest.
    d.AddToDistribution(-5.0);
    EXPECT_EQ(d.distribution.front().value, -5.0f);
    ASSERT_NE(Find(0.05), nullptr);
    EXPECT_EQ(Find(0.05)->weight, 2);

    // Above the last point: the last pair merges.
    d.AddToDistribution(1000.0);
    EXPECT_EQ(d.distribution.back().value, 1000.0f);
    EXPECT_EQ(d.distribution.back().weight, 1);
    ASSERT_NE(Find(498.05), nullptr);
    EXPECT_EQ(Find(498.05)->weight, 2);

    // Close to a point (0.05 below the closest gap, 1): it joins that point.
    d.AddToDistribution(300.05);
    const auto* joined = Find(300.025);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->weight, 2);

    EXPECT_EQ(d.distribution.size(), 500u);
    EXPECT_EQ(TotalWeight(), 504);
    EXPECT_TRUE(Ascending());
}

TEST_F(ValueDistribTest, StoredLayoutAndImpossibleWeights) {
    RegisterSerialClasses();
    CValueDistrib s;
    s.name = "D";
    s.count = 3;
    s.distribution = {{2, 0.5f}, {1, 1.25f}};
    Bytes b;
    b.i32(0).str("D").ints({-1, 3, 0});
    for (int i = 0; i < 5; ++i) b.f64(0);
    b.i32(2).i32(2).f64(0.5).i32(1).f64(1.25);
    b.u16(3).newClass("CMathForm").str("").u16(0x8001).str("").u16(0x8001).str("");
    g_bFileCorrupted = 0;
    EXPECT_EQ(Stored(s), b.b);
    EXPECT_EQ(g_bFileCorrupted, 0);
    CValueDistrib back;
    ASSERT_TRUE(LoadAll(back, b.b));
    ASSERT_EQ(back.distribution.size(), 2u);
    EXPECT_EQ(back.distribution[1].weight, 1);
    EXPECT_EQ(back.distribution[1].value, 1.25f);

    // Repeated values merged in a long run: a weight above 30000 is sound.
    s.distribution = {{30001, 1.0f}};
    s.count = 30001;
    Stored(s);
    EXPECT_EQ(g_bFileCorrupted, 0);
    s.distribution = {{30002, 1.0f}};
    Stored(s);
    EXPECT_EQ(g_bFileCorrupted, 1);
    g_bFileCorrupted = 0;
    s.distribution = {{-1, 1.0f}, {30002, 2.0f}};
    Stored(s);
    EXPECT_EQ(g_bFileCorrupted, 1);
    g_bFileCorrupted = 0;

    // More than 500 points is not a file of ours.
    Bytes big;
    big.i32(0).str("D").ints({-1, 501, 0});
    for (int i = 0; i < 5; ++i) big.f64(0);
    big.i32(501);
    for (int i = 0; i < 501; ++i) big.i32(1).f64(i);
    big.u16(0);
    CValueDistrib refused;
    EXPECT_THROW(LoadAll(refused, big.b), CArchiveException);
}

TEST_F(ValueDistribTest, AccumulateFeedsTheDistribution) {
    SerialDoc doc;
    doc.models.push_back({"M", 4, 0, 2, 1, {}});
    for (double v : {3.0, 1.0, 2.0}) doc.AddIteration({{4, -1.0, {v, 0.0}}});
    doc.AddIteration({{4, -1.0, {kMissingDouble, 0.0}}});
    CValueDistrib s;
    s.name = "D";
    s.formulas[2]->SetText("[M.1]");
    ASSERT_EQ(s.Compile(&doc), 1);
    for (int r = 0; r < 4; ++r) s.Accumulate(r);
    EXPECT_EQ(s.count, 3);
    ASSERT_EQ(s.distribution.size(), 3u);
    EXPECT_EQ(s.distribution[0].value, 1.0f);
    EXPECT_EQ(s.distribution[2].value, 3.0f);
}

}  // namespace
