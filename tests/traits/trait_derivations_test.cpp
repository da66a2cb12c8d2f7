// The derived traits, against values worked by hand: standardised traits, numbers of minor
// alleles with the twin rule, pedigree summaries, adjusted traits and the subgroup count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "graphs/graphdat.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"
#include "traits/adjusted.h"
#include "traits/minor_alleles.h"
#include "traits/pedigree_summary.h"
#include "traits/standardize.h"

namespace orv {
namespace {

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

std::vector<float> RealColumn(const CVesku1Doc& doc, int32_t slot) {
    return std::vector<float>(doc.pxmas[static_cast<size_t>(slot)].get(),
                              doc.pxmas[static_cast<size_t>(slot)].get() + doc.m_nIndividuals);
}
std::vector<int32_t> IntColumn(const CVesku1Doc& doc, int32_t slot) {
    return std::vector<int32_t>(doc.pmas[static_cast<size_t>(slot)].get(),
                                doc.pmas[static_cast<size_t>(slot)].get() + doc.m_nIndividuals);
}

void ExpectValues(const std::vector<float>& got, const std::vector<double>& want, double tol = 1e-5) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] >= kMissingDouble)
            EXPECT_EQ(got[i], kMissingFloat) << "row " << i;
        else
            EXPECT_NEAR(got[i], want[i], tol) << "row " << i;
    }
}

// ---------------------------------------------------------------------------------------
// Standardised traits

TEST(StandardizedTrait, ValuesWorkedByHand) {
    const std::vector<int32_t> none;
    const struct {
        const char* what;
        std::vector<float> x;
        std::vector<int32_t> groups, sexes;
        bool sexSensitive, saveMean;
        std::vector<double> want;
    } cases[] = {
        // Two values: mean 2, sd 1 with divisor n.
        {"two values", {1, R, 3}, none, none, false, false, {-1, 1e8, 1}},
        // Every group of one member is centred on itself; with its mean saved, the global z.
        {"groups of one", {1, 2, 3, 4}, {10, 20, 30, 40}, none, false, false, {0, 0, 0, 0}},
        {"groups of one, mean saved", {1, 2, 3, 4}, {10, 20, 30, 40}, none, false, true,
         {-1.5 / std::sqrt(1.25), -0.5 / std::sqrt(1.25), 0.5 / std::sqrt(1.25), 1.5 / std::sqrt(1.25)}},
        // Group 1 constant: centred only; group 2 scaled to -1, +1.
        {"constant group", {1, 1, 5, 7}, {1, 1, 2, 2}, none, false, false, {0, 0, -1, 1}},
        // z = (x - 4) / sqrt(5); group means -2/sqrt(5) and 2/sqrt(5) added back.
        {"group mean saved", {1, 3, 5, 7}, {1, 1, 2, 2}, none, false, true,
         {-1 - 2 / std::sqrt(5.0), 1 - 2 / std::sqrt(5.0), -1 + 2 / std::sqrt(5.0), 1 + 2 / std::sqrt(5.0)}},
        // The missing code is a group like any other.
        {"missing group code", {1, 3, 5, 7}, {M, M, 2, 2}, none, false, false, {-1, 1, -1, 1}},
        // Sexes 1 and 2 apart; sex 0 keeps its global z: (10 - 5.2) / sqrt(9.76).
        {"sex codes other than 1, 2", {1, 3, 5, 7, 10}, none, {1, 1, 2, 2, 0}, true, false,
         {-1, 1, -1, 1, 4.8 / std::sqrt(9.76)}},
        // Within group and sex: group 1 men (1, 3), group 1 women (5, 7), group 2 a man of one.
        {"group and sex", {1, 3, 5, 7, 9}, {1, 1, 1, 1, 2}, {1, 1, 2, 2, 1}, true, false, {-1, 1, -1, 1, 0}},
        // Without group or sex the saved mean changes nothing.
        {"mean saved alone", {1, R, 3}, none, none, false, true, {-1, 1e8, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x = c.x;
        ASSERT_EQ(StandardizeValues(x, c.groups, c.sexes, c.sexSensitive, c.saveMean), StandardizeStatus::kOk);
        ExpectValues(x, c.want);
    }
}

TEST(StandardizedTrait, RefusalsChangeNothing) {
    std::vector<float> one = {R, 5, R};
    EXPECT_EQ(StandardizeValues(one, {}, {}, false, false), StandardizeStatus::kTooFew);
    EXPECT_EQ(one, (std::vector<float>{R, 5, R}));
    std::vector<float> constant = {2, 2, R, 2};
    EXPECT_EQ(StandardizeValues(constant, {}, {}, false, false), StandardizeStatus::kZeroVariance);

    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    smptest::AddTrait<int32_t>(doc, 5, TraitChar::kInteger, "Once", {M, 4}, M);
    smptest::AddTrait<float>(doc, 6, TraitChar::kReal, "Flat", {3, 3, 3}, R);
    MessageBoxRecorder boxes;
    const size_t traits = doc.traitList.size();
    doc.SetModifiedFlag(false);
    EXPECT_EQ(AddStandardizedTrait(doc, *doc.GetTrait(5), {}, "Z"), -1);
    EXPECT_EQ(AddStandardizedTrait(doc, *doc.GetTrait(6), {}, "Z"), -1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Insufficient measured individuals for trait <Once>!");
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(boxes.Boxes()[1].text, "Zero variance for trait <Flat>!");
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_FALSE(doc.IsModified());

    // A full real store: the message of the store, and nothing made.
    for (auto& slot : doc.pxmas)
        if (!slot) slot = std::make_unique<float[]>(static_cast<size_t>(doc.m_nIndividuals) + 1);
    boxes.Clear();
    EXPECT_EQ(AddStandardizedTrait(doc, *doc.GetTrait(1), {}, "Z"), -1);
    EXPECT_EQ(AddPedigreeSummaryTrait(doc, *doc.GetTrait(1), kPedigreeMean), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{CVesku1Doc::kMsgNoRealColumn, CVesku1Doc::kMsgNoRealColumn}));
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_FALSE(doc.IsModified());
}

TEST(StandardizedTrait, TraitOfTheDocument) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    MessageBoxRecorder boxes;
    // Age of the formula sample: 11 values, an integer's missing value among them.
    const TraitChar& age = *doc.GetTrait(1);
    StandardizeOptions options;
    options.group = doc.GetTrait(3);  // Colour
    options.sexSensitive = true;
    options.saveGroupMean = true;
    const int32_t slot = AddStandardizedTrait(doc, age, options, "ZAge");
    ASSERT_GE(slot, 0);
    const TraitChar& z = *doc.traitList.back();
    EXPECT_EQ(z.m_strName, "ZAge");
    EXPECT_EQ(z.m_nType, TraitChar::kReal);
    EXPECT_EQ(z.m_nOriginKind, 3);
    EXPECT_EQ(z.m_strDescription, "Standardized Age");
    EXPECT_EQ(z.m_strOrigin, "Standardized Age\r\nGrouping Colour sex sensitive\r\nGroup Mean Saved");
    EXPECT_EQ(RealColumn(doc, slot)[4], kMissingFloat);  // Age missing at row 4

    // Plain z-scores over the 11 measured values: mean 0 and variance 1 (divisor n).
    const int32_t plain = AddStandardizedTrait(doc, age, {}, "Z2");
    EXPECT_EQ(doc.traitList.back()->m_strOrigin, "Standardized Age");
    double sum = 0, squares = 0;
    int n = 0;
    for (float v : RealColumn(doc, plain))
        if (!IsMissing(v)) {
            sum += v;
            squares += static_cast<double>(v) * v;
            ++n;
        }
    EXPECT_EQ(n, 11);
    EXPECT_NEAR(sum / n, 0.0, 1e-6);
    EXPECT_NEAR(squares / n, 1.0, 1e-6);

    StandardizeOptions meanOnly;
    meanOnly.saveGroupMean = true;
    AddStandardizedTrait(doc, age, meanOnly, "Z3");
    EXPECT_EQ(doc.traitList.back()->m_strOrigin, "Standardized Age\r\nGroup Mean Saved");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(StandardizedTrait, GroupCodeCounts) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    EXPECT_EQ(CountGroupCodes(doc, *doc.GetTrait(3)), 3);  // red, blue, plus 1
    smptest::AddTrait<int32_t>(doc, 5, TraitChar::kInteger, "G", {1, 2, 2, 7, 1}, M);
    EXPECT_EQ(CountGroupCodes(doc, *doc.GetTrait(5)), 4);  // 1, 2, 7 and the missing value
}

// ---------------------------------------------------------------------------------------
// Numbers of minor alleles

// Pedigree T: founders T1 x T2 with children T3 .. T6; pedigree U: U1 x U2 with U3;
// pedigree V: V1 x V2 with V3. Marker M of alleles A and B (codes A/A 1, A/B 2, B/A 3,
// B/B 4) and an integer trait Z for zygosity codes.
class MinorAlleles : public ::testing::Test {
protected:
    void SetUp() override {
        using smptest::AddPerson;
        for (const char* p : {"T", "U", "V"}) {
            const int32_t ped = static_cast<int32_t>(doc.sampleList.size()) + 1;
            const std::string s = p;
            AddPerson(doc, s, s + "1", "", "", 1, 1, ped, 1, 0, 0);
            AddPerson(doc, s, s + "2", "", "", 2, 1, ped, 2, 0, 0);
            const int children = s == "T" ? 4 : 1;
            for (int c = 0; c < children; ++c)
                AddPerson(doc, s, s + std::to_string(3 + c), s + "1", s + "2", 1 + c % 2, 1, ped, 3 + c, 1, 2);
            smptest::AddPedigree(doc, s, 2 + children);
        }
        smptest::BuildStructure(doc);
        const std::vector<std::string> names = {"A", "B"};
        marker = doc.MakeMarkerTrait(2, "M", &names);
        ASSERT_NE(marker, nullptr);
        zygosity = &smptest::AddTrait<int32_t>(doc, 50, TraitChar::kInteger, "Z", {}, M);
    }
    void TearDown() override { ReleaseKernel(); }
    void SetCodes(const std::vector<int32_t>& codes) {
        for (size_t i = 0; i < codes.size(); ++i) doc.ptextmas[static_cast<size_t>(marker->m_nSlot)][i] = codes[i];
    }
    void SetZygosity(const std::vector<int32_t>& z) {
        for (size_t i = 0; i < z.size(); ++i) doc.pmas[static_cast<size_t>(zygosity->m_nSlot)][i] = z[i];
    }
    CVesku1Doc doc;
    TraitChar* marker = nullptr;
    TraitChar* zygosity = nullptr;
    MessageBoxRecorder boxes;
};

TEST_F(MinorAlleles, CountsTieRuleAndFrequencyLine) {
    // A/A, B/B, A/B, B/A: four copies of each allele, a tie: the first allele is minor.
    SetCodes({1, 4, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    MinorAlleleCounts tie = CountMinorAlleles(doc, *marker);
    ASSERT_TRUE(tie.ok);
    EXPECT_EQ(tie.minorName, "A");
    EXPECT_EQ(tie.otherName, "B");
    EXPECT_EQ(tie.frequencyText, " 0.5 ");
    EXPECT_EQ(tie.counts, (std::vector<int32_t>{2, 0, 1, 1, M, M, M, M, M, M, M, M}));

    // One more A/A: six copies of A against four of B, so B is minor, frequency 0.4.
    SetCodes({1, 4, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0});
    const int32_t slot = AddMinorAlleleTrait(doc, *marker, nullptr, "NMA_M");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(IntColumn(doc, slot), (std::vector<int32_t>{0, 2, 1, 1, 0, M, M, M, M, M, M, M}));
    const TraitChar& t = *doc.traitList.back();
    EXPECT_EQ(t.m_strName, "NMA_M");
    EXPECT_EQ(t.m_nType, TraitChar::kInteger);
    EXPECT_EQ(t.m_nOriginKind, 13);
    EXPECT_EQ(t.m_strDescription, "N of minor alleles");
    EXPECT_EQ(t.m_strOrigin, "Number of minor alleles for M\r\nMinor allele B frequency  0.4 , other allele A");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MinorAlleles, TwinsShareTheirCounts) {
    // Rows: T1 T2 T3 T4 T5 T6 U1 U2 U3 V1 V2 V3. Parents A/B; U and V make A the major
    // allele; the children's codes and zygosity codes vary.
    const struct {
        const char* what;
        std::vector<int32_t> children;  // codes of T3 .. T6
        std::vector<int32_t> z;         // zygosity of T3 .. T6, U3, V3
        std::vector<int32_t> want;      // counts of T3 .. T6, U3, V3
    } cases[] = {
        {"code 0 shares; other families never", {4, 0, 0, 0}, {0, 0, M, M, 9, 9}, {2, 2, M, M, 1, M}},
        {"negative codes never", {4, 0, 0, 0}, {-1, -1, M, M, M, M}, {2, M, M, M, 1, M}},
        {"an untyped sib takes a later twin's count", {0, 0, 4, 0}, {3, 3, 3, M, M, M}, {2, 2, 2, M, 1, M}},
        {"two untyped twins stay missing", {0, 0, 0, 0}, {1, 1, M, M, M, M}, {M, M, M, M, 1, M}},
        {"different codes never", {2, 0, 0, 0}, {1, 2, M, M, M, M}, {1, M, M, M, 1, M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& k = c.children;
        SetCodes({2, 2, k[0], k[1], k[2], k[3], 1, 1, 2, 1, 1, 0});
        SetZygosity({M, M, c.z[0], c.z[1], c.z[2], c.z[3], M, M, c.z[4], M, M, c.z[5]});
        const int32_t slot = AddMinorAlleleTrait(doc, *marker, zygosity, "N");
        ASSERT_GE(slot, 0);
        const std::vector<int32_t> got = IntColumn(doc, slot);
        EXPECT_EQ(std::vector<int32_t>(got.begin() + 2, got.begin() + 6),
                  std::vector<int32_t>(c.want.begin(), c.want.begin() + 4));
        EXPECT_EQ(got[8], c.want[4]);
        EXPECT_EQ(got[11], c.want[5]);
        EXPECT_EQ(got[0], 1);  // T1 A/B, minor allele B
    }
}

TEST_F(MinorAlleles, NoGenotypeAndOneAllele) {
    // Nobody genotyped: an all-missing trait and no frequency.
    const int32_t slot = AddMinorAlleleTrait(doc, *marker, nullptr, "N0");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(IntColumn(doc, slot), std::vector<int32_t>(12, M));
    EXPECT_EQ(doc.traitList.back()->m_strOrigin, "Number of minor alleles for M\r\nMinor allele A frequency , other allele B");

    // A locus of one allele has no second allele to read.
    TraitChar* one = doc.MakeMarkerTrait(1, "One");
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(IsMinorAlleleMarker(*doc.GetTrait(doc.FindTraitKey("Z"))));
    EXPECT_TRUE(IsMinorAlleleMarker(*one));  // listed: fewer than 3 alleles
    const size_t traits = doc.traitList.size();
    EXPECT_EQ(AddMinorAlleleTrait(doc, *one, nullptr, "N1"), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgMinorAllelesOneAllele});
    EXPECT_EQ(doc.traitList.size(), traits);
    TraitChar* three = doc.MakeMarkerTrait(3, "Three");
    EXPECT_FALSE(IsMinorAlleleMarker(*three));
}

// ---------------------------------------------------------------------------------------
// Pedigree summaries

// MakeFamilies: rows S1 S2 (no pedigree), A1 .. A8, b1 b2 b3. A3 and A4 are the sibs of
// A1 x A2; A7 is the child of A3 x A5, A8 of A6 x A4.
class PedigreeSummary : public ::testing::Test {
protected:
    void SetUp() override { smptest::MakeFamilies(doc); }
    void TearDown() override {
        ReleaseKernel();
        g_bMaximizing.store(0);
    }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

TEST_F(PedigreeSummary, MeanMaxMinGivenToEveryMember) {
    TraitChar& x = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "X",
                                              {7, 8, 1, M, 5, 3, M, M, 2, M, M, 6, M}, M);
    const struct {
        int32_t kind;
        const char* name;
        double a, b;  // pedigree A's value, pedigree B's (only b2 measured)
    } cases[] = {
        {kPedigreeMean, "X_PM", 2.75, 6}, {kPedigreeMax, "X_PMax", 5, 6}, {kPedigreeMin, "X_PMin", 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t slot = AddPedigreeSummaryTrait(doc, x, c.kind);
        ASSERT_GE(slot, 0);
        ExpectValues(RealColumn(doc, slot), {1e8, 1e8, c.a, c.a, c.a, c.a, c.a, c.a, c.a, c.a, c.b, c.b, c.b});
        const TraitChar& t = *doc.traitList.back();
        EXPECT_EQ(t.m_strName, c.name);
        EXPECT_EQ(t.m_nOriginKind, c.kind);
        EXPECT_EQ(t.m_strDescription, PedigreeSummaryDescription(c.kind) + std::string("X"));
        EXPECT_EQ(t.m_strOrigin, t.m_strDescription);
    }
    EXPECT_EQ(doc.traitList[1]->m_strDescription, "Pedigree Mean of trait X");
    // Twice makes two columns of one name.
    AddPedigreeSummaryTrait(doc, x, kPedigreeMean);
    EXPECT_EQ(doc.traitList.back()->m_strName, "X_PM");
    EXPECT_EQ(doc.traitList[1]->m_strName, "X_PM");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PedigreeSummary, DifferencesToRelativesInStandardDeviations) {
    // Sibs A3 = 1 and A4 = 3 with unmeasured parents; unpaired values 5 (A5, spouse of A3:
    // spouses are not compared), -1 (A6, spouse of A4) and 2, 2 (the founder couple b1 x b2
    // without a measured child): mean 2, sd 2 (divisor n - 1) over the pedigrees' rows.
    TraitChar& x = smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "X",
                                            {R, R, R, R, 1, 3, 5, -1, R, R, 2, 2, R}, R);
    for (int32_t kind : {kPedigreeDiff, kPedigreeDMax}) {
        SCOPED_TRACE(kind);
        const int32_t slot = AddPedigreeSummaryTrait(doc, x, kind);
        ASSERT_GE(slot, 0);
        ExpectValues(RealColumn(doc, slot), {1e8, 1e8, 1e8, 1e8, 1.0, 1.0, 1e8, 1e8, 1e8, 1e8, 1e8, 1e8, 1e8});
        EXPECT_EQ(doc.traitList.back()->m_strName, kind == kPedigreeDiff ? "X_PD" : "X_PDM");
    }
    // A parent with two measured children: the mean of |4-1| and |4-3|, or the larger, over
    // the sd of {4, 1, 3, 5, -1, 2, 2}. Rows before the first pedigree do not count.
    doc.pxmas[static_cast<size_t>(x.m_nSlot)][0] = 100;
    doc.pxmas[static_cast<size_t>(x.m_nSlot)][2] = 4;  // A1
    const double mean = 16.0 / 7, ss = 16 + 1 + 9 + 25 + 1 + 4 + 4 - 7 * mean * mean;
    const double sd = std::sqrt(ss / 6);
    const int32_t diff = AddPedigreeSummaryTrait(doc, x, kPedigreeDiff);
    const int32_t dmax = AddPedigreeSummaryTrait(doc, x, kPedigreeDMax);
    EXPECT_NEAR(RealColumn(doc, diff)[2], 2.0 / sd, 1e-5);
    EXPECT_NEAR(RealColumn(doc, dmax)[2], 3.0 / sd, 1e-5);
    EXPECT_NEAR(RealColumn(doc, diff)[4], (3.0 + 2.0) / 2 / sd, 1e-5);  // A3: to A1 and to A4
    EXPECT_NEAR(RealColumn(doc, dmax)[4], 3.0 / sd, 1e-5);
    EXPECT_EQ(RealColumn(doc, diff)[6], kMissingFloat);  // A5: only a spouse measured
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PedigreeSummary, Refusals) {
    TraitChar& one = smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "One", {R, R, 1}, R);
    TraitChar& flat = smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Flat", {4, 4, 4, 4}, M);
    const size_t traits = doc.traitList.size();
    EXPECT_EQ(AddPedigreeSummaryTrait(doc, one, kPedigreeDiff), -1);
    EXPECT_EQ(AddPedigreeSummaryTrait(doc, flat, kPedigreeDMax), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgTooFewMeasured, kMsgTooFewMeasured}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(doc.traitList.size(), traits);

    // Another sample's families are in the kernel while a model maximises.
    TraitChar& x = smptest::AddTrait<float>(doc, 3, TraitChar::kReal, "X", {5, -1, R, R, 1, 3}, R);
    CVesku1Doc other;
    smptest::MakeTrio(other);
    ASSERT_TRUE(PublishWorkArrays(other, false));
    g_bMaximizing.store(1);
    boxes.Clear();
    EXPECT_EQ(AddPedigreeSummaryTrait(doc, x, kPedigreeDiff), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Maximization is in progress !!"});
    EXPECT_EQ(doc.traitList.size(), traits + 1);
    // Mean, Max and Min read no family: they go on.
    EXPECT_GE(AddPedigreeSummaryTrait(doc, x, kPedigreeMean), 0);
    g_bMaximizing.store(0);
    EXPECT_GE(AddPedigreeSummaryTrait(doc, x, kPedigreeDiff), 0);
    EXPECT_FALSE(KernelHoldsOtherSample(doc));
}

// ---------------------------------------------------------------------------------------
// Adjusted traits

// y = 10 + 2 x for 0 <= x <= 100.
CGraphDat LinearCurve(int32_t groupKey, int32_t groupValue, double intercept = 10) {
    CGraphDat c;
    c.name = "Line";
    c.traitName = "Height";
    c.traitKey = 2;
    c.covarName = "Age";
    c.covarKey = 1;
    c.groupName = groupKey == -1 ? "[Sex]" : "G";
    c.groupKey = groupKey;
    c.groupValue = groupValue;
    c.type = 0;
    c.nIntervals = 1;
    c.breaks[0] = 0;
    c.breaks[1] = 100;
    c.powers[0] = 1;
    c.coef[1] = intercept;
    c.coef[2] = 2;
    c.nCoef = 2;
    return c;
}

TEST(AdjustedTrait, ResidualsOfALinearCurve) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    MessageBoxRecorder boxes;
    // Height minus 10 + 2 Age; row 2 lacks Height, row 4 both, row 11's Age -7 lies outside.
    const int32_t slot = AddAdjustedTrait(doc, LinearCurve(-1, 0), "Adj", "Line\r\n   R = 0.5000");
    ASSERT_GE(slot, 0);
    ExpectValues(RealColumn(doc, slot), {90, 50, 1e8, 85, 1e8, 94.5, 86, 130, 85, 64, 140, 1e8});
    const TraitChar& t = *doc.traitList.back();
    EXPECT_EQ(t.m_nOriginKind, 2);
    EXPECT_EQ(t.m_nType, TraitChar::kReal);
    EXPECT_EQ(t.m_strDescription, "");
    EXPECT_EQ(t.m_strOrigin, "Line\r\n   R = 0.5000");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(AdjustedTrait, GroupOfTheCurveThenEdit) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    MessageBoxRecorder boxes;
    // "[Sex]" = 2: the women (rows 0, 2, 4, 6, 7, 9, 11) only.
    const int32_t slot = AddAdjustedTrait(doc, LinearCurve(-1, 2), "Adj", "women");
    ASSERT_GE(slot, 0);
    ExpectValues(RealColumn(doc, slot), {90, 1e8, 1e8, 1e8, 1e8, 1e8, 86, 130, 1e8, 64, 1e8, 1e8});
    // "[Sex]" = 1 with another line: the men filled, the women kept.
    TraitChar& adj = *doc.traitList.back();
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(EditAdjustedTrait(doc, adj, LinearCurve(-1, 1, 0), "men"));
    ExpectValues(RealColumn(doc, slot), {90, 60, 1e8, 95, 1e8, 104.5, 86, 130, 95, 64, 150, 1e8});
    EXPECT_EQ(adj.m_strOrigin, "women\r\nmen");
    EXPECT_TRUE(doc.IsModified());

    // An integer trait gets the residuals truncated toward zero.
    TraitChar& whole = smptest::AddTrait<int32_t>(doc, 9, TraitChar::kInteger, "Whole", {5, 5, 5, 5}, M);
    CGraphDat fractional = LinearCurve(-1, 0, 10.75);
    ASSERT_TRUE(EditAdjustedTrait(doc, whole, fractional, "f"));
    EXPECT_EQ(IntColumn(doc, whole.m_nSlot)[0], 89);   // 160 - 70.75 = 89.25
    EXPECT_EQ(IntColumn(doc, whole.m_nSlot)[2], M);
    EXPECT_EQ(IntColumn(doc, whole.m_nSlot)[11], M);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(AdjustedTrait, GroupTraitAndGoneTraits) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    MessageBoxRecorder boxes;
    // Colour = 2 (blue): rows 1, 5, 7, 10.
    const int32_t slot = AddAdjustedTrait(doc, LinearCurve(3, 2), "Blue", "d");
    ASSERT_GE(slot, 0);
    ExpectValues(RealColumn(doc, slot), {1e8, 50, 1e8, 1e8, 1e8, 94.5, 1e8, 130, 1e8, 1e8, 140, 1e8});

    const size_t traits = doc.traitList.size();
    CGraphDat goneY = LinearCurve(-1, 0);
    goneY.traitKey = 77;
    CGraphDat goneGroup = LinearCurve(3, 2);
    goneGroup.groupKey = 78;
    goneGroup.groupName = "Colour2";
    EXPECT_EQ(AddAdjustedTrait(doc, goneY, "A", "d"), -1);
    EXPECT_FALSE(EditAdjustedTrait(doc, *doc.traitList.back(), goneGroup, "d"));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{CurveTraitGoneText("Height"), CurveTraitGoneText("Colour2")}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(doc.traitList.back()->m_strOrigin, "d");
}

TEST(AdjustedTrait, SubgroupCounting) {
    CVesku1Doc doc;
    traittest::MakeFormulaSample(doc);
    std::vector<int32_t> all;
    for (int32_t r = 1; r <= traittest::kRows; ++r) all.push_back(r);
    // Colour codes 1 2 0 -1 1 2 1 2 1 0 2 1: red 5, blue 4, missing 0 twice, -1 once.
    SubgroupCount colour = CountSubgroups(doc, doc.GetTrait(3), all, 3);
    EXPECT_EQ(colour.codes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(colour.counts, (std::vector<int32_t>{5, 4}));
    EXPECT_EQ(colour.otherCodes, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(CountSubgroups(doc, doc.GetTrait(3), all, 4).codes, std::vector<int32_t>{1});
    // Sexes of rows 1 .. 4 (2, 1, 2, 1) and rows past the sample passed over.
    SubgroupCount sexes = CountSubgroups(doc, nullptr, {1, 2, 3, 4, 40}, 1);
    EXPECT_EQ(sexes.codes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(sexes.counts, (std::vector<int32_t>{2, 2}));
    // An integer trait: its missing value is never a subgroup.
    SubgroupCount age = CountSubgroups(doc, doc.GetTrait(1), {5, 5, 5}, 0);
    EXPECT_TRUE(age.codes.empty());
    EXPECT_EQ(age.otherCodes, std::vector<int32_t>{M});
}

}  // namespace
}  // namespace orv
