// The variance-component dialog's logic over a control map: which traits each list offers,
// the covariate choices and their masking, the sample unit, the defaults against sums
// worked here, the checks before a run (zero fixes, twin pairs, collinear covariates), the
// reload of a stored variant, Add Trait/Adjusted's refusals, and the quasi model's trait
// kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/msgbox.h"
#include "models/varcompmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::vc_ids;

// Drives CVarCompModel and CQuasiVCModel through a control map, a parameter panel and staging,
// over the shared families. Their traits are picked to reach each edge: integers outside 0 to 99,
// a single measurement, children-only measurements, and a name that begins another. Dialog<Model>
// builds the document with a chosen maker and attaches the panel. Each test then calls InitModel
// and makes every change by selecting an item and calling the matching handler itself. Results are
// read back from the settings words W(n), the panel rows and the count controls and compared with
// sums worked in the comments. The covariate correlation check is also driven directly with
// Hadamard combinations.
constexpr float R = kMissingFloat;
// M marks a missing value in the integer traits.
constexpr int32_t M = kMissingInt;

// The shared families (rows 0-1 singles, 2-9 pedigree "A", 10-12 the trio "B") with:
// Len (real; one value in "B"), Length (its name begins with Len), Age (integer 0-99,
// missing at row 6 where Len is measured), Neg (an integer -1), Hundred (an integer 100),
// One (a single value), Kids (measured in two parents' children only) and Cousins.
void MakeSample(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    // Len is measured at rows 2 to 6, 8 and 9 of pedigree A and at row 10 of B.
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, R, R}, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Length", {R, R, 1, 2, 3, 4, 5, 6, 7, 8, R, R, R}, R);
    // Age lies within 0 to 99 everywhere but is missing at row 6, where Len is 10.
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Age", {30, 31, 70, 68, 41, 40, M, 39, 12, 10, 45, 44, 15},
                               M);
    // Neg's -1 and Hundred's 100 keep these traits out of the single-covariate list, which offers
    // only integer traits within 0 to 99.
    smptest::AddTrait<int32_t>(doc, 4, TraitChar::kInteger, "Neg", {M, M, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, M);
    smptest::AddTrait<int32_t>(doc, 5, TraitChar::kInteger, "Hundred", {M, M, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, M);
    smptest::AddTrait<float>(doc, 6, TraitChar::kReal, "One", {R, R, 5, R, R, R, R, R, R, R, R, R, R}, R);
    smptest::AddTrait<float>(doc, 7, TraitChar::kReal, "Kids", {R, R, R, R, 3, 4, R, R, 5, 6, R, R, R}, R);
    smptest::AddTrait<float>(doc, 8, TraitChar::kReal, "Cousins", {R, R, R, R, R, R, R, R, 5, 6, R, R, R}, R);
    // Key 12 is later used in the adjusted trait's name, Adjustment12.
    doc.m_nNextTraitKey = 12;
}

// Two sibships: pedigree "T" (parents rows 0-1, children rows 2-4) and "U" (parents rows
// 5-6, children rows 7-8); a trait Q measured everywhere and twin codes chosen per test.
void MakeSibships(CVesku1Doc& doc, const std::vector<int32_t>& twins) {
    smptest::AddPerson(doc, "T", "1", "", "", 1, 1, 1, 1, 0, 0);
    smptest::AddPerson(doc, "T", "2", "", "", 2, 1, 1, 2, 0, 0);
    smptest::AddPerson(doc, "T", "3", "1", "2", 1, 1, 1, 3, 1, 2);
    smptest::AddPerson(doc, "T", "4", "1", "2", 2, 1, 1, 4, 1, 2);
    smptest::AddPerson(doc, "T", "5", "1", "2", 2, 1, 1, 5, 1, 2);
    smptest::AddPerson(doc, "U", "1", "", "", 1, 1, 2, 1, 0, 0);
    smptest::AddPerson(doc, "U", "2", "", "", 2, 1, 2, 2, 0, 0);
    smptest::AddPerson(doc, "U", "3", "1", "2", 1, 1, 2, 3, 1, 2);
    smptest::AddPerson(doc, "U", "4", "1", "2", 1, 1, 2, 4, 1, 2);
    smptest::AddPedigree(doc, "T", 5);
    smptest::AddPedigree(doc, "U", 4);
    smptest::BuildStructure(doc);
    // Q is measured at all nine rows, so every sib pair counts as measured.
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Q", {1, 2, 3, 4, 5, 6, 7, 8, 9}, R);
    smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Tw", twins, M);
}

template <class Model = CVarCompModel>
struct Dialog {
    // Builds the document with the given maker, points the staging at it and attaches the panel,
    // leaving InitModel to each test. Copying is deleted because model is built from this object's
    // own doc, staging and controls.
    explicit Dialog(void (*make)(CVesku1Doc&) = &MakeSample) : model(doc, staging, controls) {
        make(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    Dialog(const Dialog&) = delete;
    // Returns a list control's item texts in order.
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    // Selects the item whose text matches exactly; ASSERT_TRUE ends the calling test when no item
    // does.
    void Choose(int id, const std::string& text) { ASSERT_TRUE(controls.SelectExact(id, text)) << text; }
    // Returns four control texts in order: included pedigrees, masked pedigrees, included
    // individuals and masked individuals, each right-aligned to four characters.
    std::vector<std::string> Counts() const {
        return {controls.GetControlText(kIncludedPedigrees), controls.GetControlText(kMaskedPedigrees),
                controls.GetControlText(kIncludedIndividuals), controls.GetControlText(kMaskedIndividuals)};
    }

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    Model model;
    MessageBoxRecorder boxes;
};

using Strings = std::vector<std::string>;

TEST(VarCompModel, ListsOfferTheirTraits) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    EXPECT_EQ(d.model.m_settings.Code(), kCodeVarComp);
    EXPECT_EQ(d.Items(kTrait), (Strings{"Len", "Length", "Age", "Neg", "Hundred", "One", "Kids", "Cousins"}));
    // Single mode: integer traits within 0 to 99 only; the twins list: every integer trait.
    EXPECT_EQ(d.Items(kCovariate), (Strings{"None", "Age"}));
    EXPECT_EQ(d.Items(kTwins), (Strings{"None", "Age", "Neg", "Hundred"}));
    // The total-variance list has an empty third item.
    EXPECT_EQ(d.Items(kTotalVariance), (Strings{"Equal", "Addit. Effects", ""}));
    EXPECT_EQ(d.Items(kSample), (Strings{"Pedigrees", "Nucl.Fam.", "Incl.Singles"}));
    // In single mode the covariate list and its add button are hidden, and the male dependence
    // stays disabled until a covariate is chosen.
    EXPECT_FALSE(d.controls.IsShown(kCovariateList));
    EXPECT_FALSE(d.controls.IsShown(kAddCovariate));
    EXPECT_FALSE(d.controls.IsEnabled(kMaleDependence));
    // Multiple mode: every integer or real trait, with no check of its values.
    d.Choose(kCovariateMode, "Yes");
    d.model.OnCovariateModeChanged();
    EXPECT_EQ(d.Items(kCovariate), (Strings{"Len", "Length", "Age", "Neg", "Hundred", "One", "Kids", "Cousins"}));
    EXPECT_TRUE(d.controls.IsShown(kCovariateList));
    EXPECT_TRUE(d.controls.IsShown(kCovariatesLabel));
    EXPECT_FALSE(d.controls.IsShown(kCovariateLabel));
    // A name that begins another selects its own entry.
    d.Choose(kTrait, "Length");
    d.model.OnTraitChanged();
    EXPECT_EQ(d.model.m_trait.m_strTrait, "Length");
    // W(15) holds the key of the chosen trait, 2 for Length.
    EXPECT_EQ(d.model.m_settings.W(15), 2);
    EXPECT_EQ(d.model.m_settings.W(1), 0);  // the trait change resets the covariate mode
}

TEST(VarCompModel, SingleCovariateMasksTheTraitAndNoneRestoresIt) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    // Len: 7 measured in "A"; "B" has one and is left out.
    EXPECT_EQ(d.Counts(), (Strings{"   1", "   1", "   7", "   1"}));
    d.Choose(kCovariate, "Age");
    d.model.OnCovariateChanged();
    // W(16) holds the first covariate's key, 3 for Age. The male dependence list opens, while the
    // female one waits for the sex effect.
    EXPECT_EQ(d.model.m_settings.W(16), 3);
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "Age");
    EXPECT_TRUE(d.controls.IsEnabled(kMaleDependence));
    EXPECT_FALSE(d.controls.IsEnabled(kFemaleDependence));
    EXPECT_EQ(d.model.m_trait.m_pWork->dat[6], R);  // Age missing at row 6
    // Masking Len where Age is missing drops the included individuals from 7 to 6.
    EXPECT_EQ(d.Counts(), (Strings{"   1", "   1", "   6", "   1"}));
    // The sex effect enables the female list.
    d.Choose(kSexEffect, "Yes");
    d.model.OnSexEffectChanged();
    EXPECT_TRUE(d.controls.IsEnabled(kFemaleDependence));
    d.Choose(kCovariate, "None");
    d.model.OnCovariateChanged();
    EXPECT_EQ(d.model.m_settings.W(16), 0);
    // No covariate is stored as the lowercase string "none", and row 6 of the working copy gets
    // Len's 10 back.
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "none");
    EXPECT_EQ(d.model.m_trait.m_pWork->dat[6], 10.0f);
    EXPECT_EQ(d.Counts(), (Strings{"   1", "   1", "   7", "   1"}));
    EXPECT_FALSE(d.controls.IsEnabled(kMaleDependence));
}

TEST(VarCompModel, MultipleCovariatesUpToFive) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    d.Choose(kCovariateMode, "Yes");
    d.model.OnCovariateModeChanged();
    // Each covariate added leaves the chooser, so the eight traits minus five leave three.
    for (const char* name : {"Age", "Neg", "Hundred", "Length", "One"}) {
        d.Choose(kCovariate, name);
        d.model.OnAddCovariate();
    }
    EXPECT_EQ(d.Items(kCovariateList), (Strings{"Age", "Neg", "Hundred", "Length", "One"}));
    EXPECT_EQ(d.Items(kCovariate), (Strings{"Len", "Kids", "Cousins"}));
    // W(14) counts the covariates and W(16) holds Age's key 3. W(2) to W(5) hold the keys of Neg,
    // Hundred, Length and One in the order they were added.
    EXPECT_EQ(d.model.m_settings.W(14), 5);
    EXPECT_EQ(d.model.m_settings.W(16), 3);
    EXPECT_EQ((std::vector<int32_t>{d.model.m_settings.W(2), d.model.m_settings.W(3), d.model.m_settings.W(4),
                                    d.model.m_settings.W(5)}),
              (std::vector<int32_t>{4, 5, 2, 6}));
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "Age,Neg,Hundred,Length,One");
    // Every covariate masks the trait: One leaves a single individual.
    EXPECT_EQ(d.Counts(), (Strings{"   0", "   2", "   0", "   1"}));
    d.Choose(kCovariate, "Kids");
    d.model.OnAddCovariate();
    // A sixth covariate is refused with a message under the caption ORV, and the count stays 5.
    EXPECT_EQ(d.boxes.Texts(), (Strings{"The maximal number of covariates is 5 !"}));
    EXPECT_EQ(d.boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(d.model.m_settings.W(14), 5);
    // Deleting takes the selected entry (the first when none is), back into the chooser.
    for (int left = 4; left >= 0; --left) {
        d.model.OnDeleteCovariate();
        EXPECT_EQ(d.model.m_settings.W(14), left);
    }
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "none");
    EXPECT_EQ(d.controls.ItemCount(kCovariate), 8);
    d.model.OnDeleteCovariate();  // nothing left: nothing happens
    EXPECT_EQ(d.model.m_settings.W(14), 0);
}

TEST(VarCompModel, SampleUnitChangesTheMaskOnlyWithSingles) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    const Strings pedigrees{"   1", "   1", "   7", "   1"};
    // Incl.Singles sets m_bMaskUnmeasured and sets W(8) and W(10) to 0. B's single measured member
    // now counts, giving 2 pedigrees and 8 individuals with nothing masked.
    d.Choose(kSample, "Incl.Singles");
    d.model.OnSampleChanged();
    EXPECT_EQ(d.model.m_bMaskUnmeasured, 1);
    EXPECT_EQ(d.model.m_settings.W(8), 0);
    EXPECT_EQ(d.model.m_settings.W(10), 0);
    EXPECT_EQ(d.Counts(), (Strings{"   2", "   0", "   8", "   0"}));
    d.Choose(kSample, "Pedigrees");
    d.model.OnSampleChanged();
    EXPECT_EQ(d.model.m_bMaskUnmeasured, 0);
    // Pedigrees sets W(10) to -1 and restores the earlier counts; Nucl.Fam. then sets W(8) to 1
    // and leaves the counts as they are.
    EXPECT_EQ(d.model.m_settings.W(10), -1);
    EXPECT_EQ(d.Counts(), pedigrees);
    d.Choose(kSample, "Nucl.Fam.");
    d.model.OnSampleChanged();
    EXPECT_EQ(d.model.m_settings.W(8), 1);
    EXPECT_EQ(d.Counts(), pedigrees);
}

TEST(VarCompModel, DefaultsFromTheTraitAndCovariateStatistics) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    // Len in "A": 8 12 9 11 10 7 13: n 7, sum 70, squares 728.
    const double m = 10.0, v = (728.0 - 70.0 * 70.0 / 7.0) / 6.0, B = 4.0 * std::sqrt(v) + m;
    const auto& rows = d.model.m_rows;
    struct Expect {
        int row;
        double value, upper, lower, step;
    };
    // Each entry holds a row's expected value, limits and step. Row 57 starts at 0.8 v = 3.73, and
    // row 60's limits are twice B.
    const Expect expected[] = {
        {50, m, B, -B, 0.1 * v},
        {52, m, B, -B, 0.1 * v},
        {60, m, 2 * B, -2 * B, 0.1 * v},
        {53, 0, 10 * v, 0, 0.1 * (13 - 7)},
        {57, 0.8 * v, 10 * v, 0, 0.1 * (13 - 7)},
        {59, 0, 10 * v, 0, 0.1 * (13 - 7)},
        {63, 0, 100, -100, 99.999},
        {80, 0, 100, -100, 99.999},
        {81, 0, 1, 0, 0.999},
        {87, 0, 1, -1, 0.999},
        {100, 0, 1, -1, 0.0},  // beyond row 93 no default step is computed
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_NEAR(rows[e.row].value, e.value, 1e-5);
        EXPECT_NEAR(rows[e.row].upper, e.upper, 1e-5);
        EXPECT_NEAR(rows[e.row].lower, e.lower, 1e-5);
        EXPECT_NEAR(rows[e.row].step, e.step, 1e-5);
    }
    EXPECT_EQ(rows[53].symbol.subscript, "AD");
    EXPECT_EQ(rows[53].symbol.superscript, "2");
    EXPECT_EQ(rows[67].symbol.subscript, "2m");
    EXPECT_EQ(rows[68].symbol.subscript, "2f");
    EXPECT_STREQ(rows[91].longName, "residual variance");

    // Age as covariate: over every individual whose (masked) Len is measured, in all
    // pedigrees: rows 2 3 4 5 8 9 10 with Age 70 68 41 40 12 10 45.
    d.Choose(kCovariate, "Age");
    d.model.OnCovariateChanged();
    // Worked: the seven ages sum to 286 (mean 40.86) with squares summing to 15074. So w = (15074
    // - 81796 / 7) / 6 = 564.8 and dev = 23.77.
    const double ages[] = {70, 68, 41, 40, 12, 10, 45};
    double sum = 0, sq = 0;
    for (double a : ages) {
        sum += a;
        sq += a * a;
    }
    const double c = sum / 7, w = (sq - sum * sum / 7) / 6, dev = std::sqrt(w);
    const CovariateStats& cs = d.model.m_trait.m_pWork->m_covariateStats;
    EXPECT_NEAR(cs.mean, c, 1e-4);
    EXPECT_NEAR(cs.variance, w, 1e-2);
    // Each age seen once has frequency 1/7; age 0 never occurs.
    EXPECT_FLOAT_EQ(cs.freq[70], 1.0f / 7);
    EXPECT_FLOAT_EQ(cs.freq[41], 1.0f / 7);
    EXPECT_FLOAT_EQ(cs.freq[0], 0.0f);
    EXPECT_NEAR(cs.centring[2][1], c, 1e-4);
    // Linear+None puts rows 84 and 85 at c + dev, about 64.62, and None+Linear puts row 84 at c -
    // dev, about 17.09. Row 84's limits are 1 and 120.
    d.Choose(kMaleDependence, "Linear+None");
    d.model.OnMaleDependenceChanged();
    EXPECT_NEAR(rows[84].value, c + dev, 1e-3);
    EXPECT_NEAR(rows[85].value, c + dev, 1e-3);
    EXPECT_EQ(rows[84].upper, 120.0);
    EXPECT_EQ(rows[84].lower, 1.0);
    EXPECT_EQ(rows[81].upper, 10.0);
    EXPECT_EQ(rows[78].upper, 100.0);  // the linear coefficients keep their own limits
    d.Choose(kMaleDependence, "None+Linear");
    d.model.OnMaleDependenceChanged();
    EXPECT_NEAR(rows[84].value, c - dev, 1e-3);
}

TEST(VarCompModel, TooFewValuesOrNoVarianceRefuseTheRunWithFiniteDefaults) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    // One has a single measured value, so no variance can be taken, yet every default in rows 50
    // to 100 must still be a finite number.
    d.Choose(kTrait, "One");
    d.model.OnTraitChanged();
    for (int r = 50; r <= 100; ++r) {
        EXPECT_TRUE(std::isfinite(d.model.m_rows[r].value)) << r;
        EXPECT_TRUE(std::isfinite(d.model.m_rows[r].step)) << r;
    }
    // The run is refused with a message naming the trait; the panel never starts and g_bMaximizing
    // stays 0.
    d.model.OnRun();
    EXPECT_EQ(d.boxes.Texts(), (Strings{"Insufficient measured individuals for trait One!"}));
    EXPECT_FALSE(d.panel.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 0);
}

TEST(VarCompModel, CheckRunDataFixesWhatTheSampleCannotIdentify) {
    struct Case {
        const char* trait;
        bool spouseFixed, householdFixed;
    };
    // Len: a measured couple; Kids: measured parents without a measured couple; Cousins:
    // no measured parent.
    const Case cases[] = {{"Len", false, false}, {"Kids", true, false}, {"Cousins", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trait);
        Dialog d;
        ASSERT_TRUE(d.model.InitModel());
        d.Choose(kTrait, c.trait);
        d.model.OnTraitChanged();
        // CheckRunData returns 0 for all three traits. Where the sample cannot identify row 54 or
        // 55, it sets link and constraint code to -2 and step and value to 0, without any message.
        EXPECT_EQ(d.model.CheckRunData(), 0);
        for (auto [row, fixed] : {std::pair{54, c.spouseFixed}, std::pair{55, c.householdFixed}}) {
            const ParamRow& p = d.panel.m_rows[row];
            EXPECT_EQ(p.link == -2 && p.constraintCode == -2 && p.step == 0.0 && p.value == 0.0, fixed) << row;
        }
        EXPECT_TRUE(d.boxes.Texts().empty());
    }
}

TEST(VarCompModel, TwinPairs) {
    struct Case {
        const char* what;
        std::vector<int32_t> twins;
        int32_t pairs;
        bool refused, twinsFixed;
    };
    // In the first case T's children carry 7, 7 and 2 and U's carry 3 and 3: two twin pairs among
    // four sib pairs, so row 58 stays free. In the second, T's 7, 7, 7 make three pairs, so with
    // U's pair all four sib pairs are twins and row 58 is linked to -2.
    const Case cases[] = {
        {"two pairs and a non-twin sib pair: the twins variance stays free", {M, M, 7, 7, 2, M, M, 3, 3}, 2, false,
         false},
        {"every sib pair a twin pair: fixed", {M, M, 7, 7, 7, M, M, 3, 3}, 4, false, true},
        {"code 0 never pairs", {M, M, 0, 0, 5, M, M, 0, 0}, 0, true, false},
        {"missing codes never pair", {M, M, M, M, M, M, M, M, M}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVesku1Doc doc;
        CModelStaging staging;
        CControlMap controls;
        CParamTable panel;
        MessageBoxRecorder boxes;
        MakeSibships(doc, c.twins);
        staging.doc = &doc;
        CVarCompModel model(doc, staging, controls);
        model.AttachPanel(&panel);
        ASSERT_TRUE(model.InitModel());
        ASSERT_TRUE(controls.SelectExact(kTwins, "Tw"));
        model.OnTwinsChanged();
        // W(13) holds the key of the twins trait, 2 for Tw.
        EXPECT_EQ(model.m_settings.W(13), 2);
        // CheckRunData returns 1 when no twin pair is measured.
        EXPECT_EQ(model.CheckRunData(), c.refused ? 1 : 0);
        EXPECT_EQ(model.CountTwinPairs(), c.pairs);
        if (c.refused) {
            ASSERT_EQ(boxes.Texts().size(), 1u);
            EXPECT_EQ(boxes.Texts()[0],
                      "The number of measured twins pairs is zero! Check the trait selected as TwinsID.");
            EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");  // no caption of its own
        } else {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(panel.m_rows[58].link == -2, c.twinsFixed);
            // m_twinCodes holds each row's code, with a missing code stored as 0.
            EXPECT_EQ(model.m_twinCodes[2], c.twins[2]);
            EXPECT_EQ(model.m_twinCodes[0], 0);
        }
    }
}

// Five orthogonal vectors of eight +-1 entries, each of mean 0 (rows of a Hadamard matrix).
const int kHadamard[5][8] = {
    {1, -1, 1, -1, 1, -1, 1, -1}, {1, 1, -1, -1, 1, 1, -1, -1}, {1, -1, -1, 1, 1, -1, -1, 1},
    {1, 1, 1, 1, -1, -1, -1, -1}, {1, -1, 1, -1, -1, 1, -1, 1},
};

// Sums the weighted Hadamard rows entry by entry. Since the rows are orthogonal with mean 0, the
// covariance of two combinations is proportional to the dot product of their weights, and each
// variance to its sum of squared weights.
std::vector<float> Combination(const std::vector<double>& weights) {
    std::vector<float> v(8, 0.0f);
    for (int i = 0; i < 8; ++i) {
        double x = 0;
        for (size_t k = 0; k < weights.size(); ++k) x += weights[k] * kHadamard[k][i];
        v[static_cast<size_t>(i)] = static_cast<float>(x);
    }
    return v;
}

TEST(VarCompModel, CovariateCorrelations) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> covariates;  // Hadamard weights of each
        std::string refusal;                           // empty: accepted
    };
    // With weights 0.9991 and s9991 the second covariate has unit weight length, so its
    // correlation with C0 is 0.9991 up to float rounding.
    const double s9991 = std::sqrt(1 - 0.9991 * 0.9991);
    // For {1, 0.01} and {1, 0, 0.01} every pair's r exceeds 0.999 (1 / sqrt(1.0001) with C0, 1 /
    // 1.0001 between them), yet only C1 and C2 are named. {1, 1} is the sum of {1} and {0, 1},
    // while {1, 1, 1} adds a third direction.
    const std::vector<Case> cases = {
        // 999 x + 43 z1 + 11 z2 + 5 z3 + 2 z4 has variance 10^6 and covariance 999 with x:
        // r = 0.999 exactly, in integers a float holds exactly.
        {"r = 0.999 passes", {{1}, {999, 43, 11, 5, 2}}, ""},
        {"r = 0.9991 is refused", {{1}, {0.9991, s9991}}, "Correlation between covariates C0 and C1 greater then 0.999!"},
        {"the last pair above 0.999 is named",
         {{1}, {1, 0.01}, {1, 0, 0.01}},
         "Correlation between covariates C1 and C2 greater then 0.999!"},
        {"the third the sum of the others", {{1}, {0, 1}, {1, 1}}, "Linear dependance between covariates!"},
        {"independent", {{1}, {0, 1}, {1, 1, 1}}, ""},
        {"a covariate without variance", {{1}, {0}}, "Zero variance for covariate C1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> blocks;
        std::vector<std::string> names;
        for (size_t k = 0; k < c.covariates.size(); ++k) {
            const std::vector<float> v = Combination(c.covariates[k]);
            blocks.insert(blocks.end(), v.begin(), v.end());
            names.push_back("C" + std::to_string(k));
        }
        // An empty optional means the covariates are accepted; otherwise it holds the refusal
        // text.
        const auto refusal = CheckCovariateCorrelations(blocks, 8, names);
        EXPECT_EQ(refusal.value_or(""), c.refusal);
    }
    // Missing entries are left out of every sum.
    std::vector<float> blocks = Combination({1});
    const std::vector<float> y = Combination({999, 43, 11, 5, 2});
    blocks.insert(blocks.end(), y.begin(), y.end());
    blocks.push_back(R);
    blocks.insert(blocks.begin() + 8, R);
    EXPECT_FALSE(CheckCovariateCorrelations(blocks, 9, {"a", "b"}).has_value());
}

TEST(VarCompModel, DependentCovariatesRefuseTheRun) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    d.Choose(kCovariateMode, "Yes");
    d.model.OnCovariateModeChanged();
    d.Choose(kCovariate, "Age");
    d.model.OnAddCovariate();
    // An added covariate leaves the chooser.
    EXPECT_EQ(d.controls.FindExact(kCovariate, "Age"), -1);
    d.Choose(kCovariate, "One");
    d.model.OnAddCovariate();
    // One and Age measured together at one individual only: neither varies there, and the
    // first is named.
    EXPECT_EQ(d.model.CheckRunData(), 1);
    EXPECT_EQ(d.boxes.Texts(), (Strings{"Zero variance for covariate Age!"}));
    EXPECT_EQ(d.boxes.Boxes()[0].caption, "ORV");
    // The covariate matrix holds m_nIndividuals values for each of the two covariates.
    EXPECT_EQ(d.model.m_covMatrix.size(), 2u * static_cast<size_t>(d.doc.m_nIndividuals));
}

TEST(VarCompModel, LoadModelRestoresSelectionsAndConstraints) {
    Dialog first;
    ASSERT_TRUE(first.model.InitModel());
    first.Choose(kCovariateMode, "Yes");
    first.model.OnCovariateModeChanged();
    for (const char* name : {"Neg", "Age"}) {
        first.Choose(kCovariate, name);
        first.model.OnAddCovariate();
    }
    first.Choose(kSample, "Nucl.Fam.");
    first.model.OnSampleChanged();
    first.Choose(kTotalVariance, "Addit. Effects");
    first.model.OnTotalVarianceChanged();
    // The first dialog's settings and panel rows are copied into the stored form that LoadModel
    // takes.
    orv::ModelSettings stored = first.model.m_settings;
    std::array<ParamDef, kParamRows> rows{};
    for (int r = 0; r < kParamRows; ++r) {
        const ParamRow& p = first.panel.m_rows[r];
        rows[r].position = p.position;
        rows[r].link = p.link;
        rows[r].estimate = p.estimate;
        rows[r].value = p.value;
        rows[r].step = p.step;
        rows[r].upper = p.upper;
        rows[r].lower = p.lower;
    }
    ASSERT_FALSE(first.panel.m_shown.empty());
    // top is the first shown row, at position 0. It is stored as held at 3.25, and row 56 is
    // stored as linked to row 53.
    const int top = first.panel.m_shown[0];
    ASSERT_EQ(rows[top].position, 0);
    rows[top].estimate = 0;  // the first shown row held
    rows[top].link = -1;
    rows[top].value = 3.25;
    rows[56].estimate = 0;  // equal to the additive variance
    rows[56].link = 53;
    rows[53].value = 1.5;

    Dialog second;
    ASSERT_TRUE(second.model.InitModel());
    // Loading into a fresh dialog restores the covariate list and the keys (W(16) = 4 for Neg,
    // W(2) = 3 for Age). It also restores the sample unit and the total-variance choice in W(11).
    second.model.LoadModel(&stored, rows.data());
    EXPECT_EQ(second.Items(kCovariateList), (Strings{"Neg", "Age"}));
    EXPECT_EQ(second.model.m_settings.W(16), 4);
    EXPECT_EQ(second.model.m_settings.W(2), 3);
    EXPECT_EQ(second.model.m_settings.W(8), 1);
    EXPECT_EQ(second.model.m_settings.W(11), 1);
    EXPECT_EQ(second.controls.GetCurSel(kSample), 1);
    // A held row shows "Fix" and gets kHeldStep. A linked row shows "=" with row 53's symbol and
    // code 53, and row 53 is marked referenced while keeping its value and its free step.
    const ParamRow& held = second.panel.m_rows[top];
    EXPECT_EQ(held.value, 3.25);
    EXPECT_EQ(held.held, 1);
    EXPECT_EQ(held.constraint.text, "Fix");
    EXPECT_EQ(held.step, kHeldStep);
    const ParamRow& equal = second.panel.m_rows[56];
    EXPECT_EQ(equal.constraint.text, "=" + second.panel.m_rows[53].symbol.text);
    EXPECT_EQ(equal.constraint.subscript, "AD");
    EXPECT_EQ(equal.constraintCode, 53);
    EXPECT_EQ(equal.step, kHeldStep);
    EXPECT_EQ(second.panel.m_rows[53].referenced, 1);
    EXPECT_EQ(second.panel.m_rows[53].value, 1.5);
    EXPECT_NE(second.panel.m_rows[53].step, kHeldStep);  // a free row keeps its step
    // No variant, or a trait the sample does not have: nothing happens.
    orv::ModelSettings other = stored;
    // Key 99 names no trait of the sample, so LoadModel leaves the dialog as it was.
    other.W(15) = 99;
    second.model.LoadModel(&other, rows.data());
    EXPECT_EQ(second.Items(kCovariateList), (Strings{"Neg", "Age"}));
}

TEST(VarCompModel, DescriptionWithoutARun) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    d.panel.m_rows[56].estimate = 0;
    d.panel.m_rows[56].link = 53;
    auto desc = d.model.BuildModelDescription("V", nullptr);
    ASSERT_NE(desc, nullptr);
    // Without a run the description carries no likelihood and no standard errors, but all 60
    // parameters.
    EXPECT_EQ(desc->fromRun, 0);
    EXPECT_EQ(desc->lnL, 0.0f);
    EXPECT_EQ(desc->nStdErrors, 0);
    EXPECT_EQ(desc->nParams60, 60);
    ASSERT_TRUE(d.panel.m_pOptim);
    const COptim& o = *d.panel.m_pOptim;
    // COptim indexes rows from 50, so row 56 is index 6 and its link to row 53 becomes slot 3,
    // marked '*'; index 7 holds row 57's value.
    EXPECT_EQ(o.m_links[6], 3);  // row 53 becomes slot 3
    EXPECT_EQ(o.m_marks[6], '*');
    EXPECT_EQ(o.m_values60[7], d.panel.m_rows[57].value);
    EXPECT_EQ(desc->settings->Code(), kCodeVarComp);
}

TEST(AdjustedTrait, RefusalsLeaveNothingOrAMissingColumn) {
    Dialog d;
    ASSERT_TRUE(d.model.InitModel());
    // Single mode without a dependence, and multiple mode with an empty list.
    EXPECT_FALSE(d.model.OnAddAdjustedTrait());
    d.Choose(kCovariateMode, "Yes");
    d.model.OnCovariateModeChanged();
    EXPECT_FALSE(d.model.OnAddAdjustedTrait());
    EXPECT_EQ(d.boxes.Texts(), (Strings{"The model does not contain covariate dependence !",
                                        "The model does not contain covariate dependence !"}));
    EXPECT_EQ(d.boxes.Boxes()[0].caption, "vesku1");  // no caption of its own
    EXPECT_EQ(d.doc.FindTraitKey("Adjustment12"), -1);
    d.boxes.Clear();

    // A run refused by the checks: the trait is there with every value missing, and the
    // next run writes nowhere.
    d.Choose(kCovariate, "Age");
    d.model.OnAddCovariate();
    d.Choose(kCovariate, "One");
    d.model.OnAddCovariate();
    // The rows are copied so that each shown row's step can be compared after the refused run.
    const auto rowsBefore = d.panel.m_rows;
    // With Age and One in the list the adjusted trait is added and true is returned, even though
    // the run itself is refused.
    EXPECT_TRUE(d.model.OnAddAdjustedTrait());
    // One leaves Len a single measured value.
    EXPECT_EQ(d.boxes.Texts(), (Strings{"Insufficient measured individuals for trait Len!"}));
    const int32_t key = d.doc.FindTraitKey("Adjustment12");
    ASSERT_GT(key, 0);
    const TraitChar* t = d.doc.GetTrait(key);
    ASSERT_NE(t, nullptr);
    // The trait has origin kind 7 and a CRLF-separated description, and its origin text starts
    // with that description followed by the parameters.
    EXPECT_EQ(t->m_nOriginKind, 7);
    EXPECT_EQ(t->m_strDescription, "Trait Adjusted using Variance Component Model\r\nTrait Len\r\nCovariate Age,One");
    EXPECT_EQ(t->m_strOrigin.rfind(t->m_strDescription + "\r\nParameters:", 0), 0u);
    // Every value of the new trait is missing, and the model keeps no adjusted-trait state.
    for (int32_t i = 0; i < d.doc.m_nIndividuals; ++i) EXPECT_EQ(d.doc.pxmas[t->m_nSlot][i], R);
    EXPECT_EQ(d.model.m_nAdjustedTrait, 0);
    EXPECT_TRUE(d.model.m_adjusted.empty());
    // The parameter text emptied the listed rows' steps for a run that did not happen: they
    // are back, or the next Run would stop where it starts.
    for (int r : d.panel.m_shown) EXPECT_EQ(d.panel.m_rows[r].step, rowsBefore[r].step) << r;
}

TEST(QuasiVcModel, TraitKindsAndTheAffectionLevel) {
    Dialog<CQuasiVCModel> d;
    ASSERT_TRUE(d.model.InitModel());
    auto& rows = d.model.m_rows;
    // The quasi model has its own code and run type, relabels the total-variance list as the trait
    // kind and disables the sample unit.
    EXPECT_EQ(d.model.m_settings.Code(), kCodeQuasiVC);
    EXPECT_EQ(d.panel.m_nRunType, kRunQuasiVC);
    EXPECT_EQ(d.controls.GetControlText(kTotalVarianceLabel), "Consider trait as");
    EXPECT_EQ(d.Items(kTotalVariance), (Strings{"Quantitative", "Affect.Stat."}));
    EXPECT_FALSE(d.controls.IsEnabled(kSample));
    // Row 94 starts missing while the trait is taken as quantitative.
    EXPECT_EQ(rows[94].value, kMissingDouble);
    EXPECT_EQ(rows[59].symbol.text, "L");
    EXPECT_EQ(rows[59].symbol.superscript, "");
    EXPECT_STREQ(rows[97].longName, "household shared var.propor.");
    // Rows 95 to 100 start at value 0, step 0.999 and upper limit 1.
    for (int r = 95; r <= 100; ++r) {
        EXPECT_EQ(rows[r].value, 0.0);
        EXPECT_EQ(rows[r].step, 0.999);
        EXPECT_EQ(rows[r].upper, 1.0);
    }
    struct Saved {
        double value, step, upper, lower;
    };
    std::vector<Saved> before;
    // Rows 50 to 62 are saved to check that going back to Quantitative restores them.
    for (int r = 50; r <= 62; ++r) before.push_back({rows[r].value, rows[r].step, rows[r].upper, rows[r].lower});

    d.Choose(kTotalVariance, "Affect.Stat.");
    d.model.OnTotalVarianceChanged();
    // Affection status sets W(11) to 1 and gives rows 53 to 58 limit 1 and step 0.5, with row 57
    // at 1. Rows 50 and 94 go to 0, and row 59 goes to the trait mean 10 with step 0.
    EXPECT_EQ(d.model.m_settings.W(11), 1);
    for (int r = 53; r <= 58; ++r) {
        EXPECT_EQ(rows[r].upper, 1.0) << r;
        EXPECT_EQ(rows[r].step, 0.5) << r;
        EXPECT_EQ(rows[r].value, r == 57 ? 1.0 : 0.0) << r;
    }
    EXPECT_EQ(rows[50].value, 0.0);
    EXPECT_EQ(rows[94].value, 0.0);
    EXPECT_NEAR(rows[59].value, 10.0, 1e-5);  // the trait mean
    EXPECT_EQ(rows[59].step, 0.0);
    // Fixed for the run at its value.
    EXPECT_EQ(d.model.CheckRunData(), 0);
    EXPECT_EQ(d.panel.m_rows[59].link, -2);
    EXPECT_EQ(d.panel.m_rows[59].constraintCode, -2);

    d.Choose(kTotalVariance, "Quantitative");
    d.model.OnTotalVarianceChanged();
    // Quantitative makes row 94 missing again and restores rows 50 to 62 apart from 59.
    EXPECT_EQ(rows[94].value, kMissingDouble);
    for (int r = 50; r <= 62; ++r) {
        if (r == 59) continue;
        const Saved& s = before[static_cast<size_t>(r - 50)];
        EXPECT_NEAR(rows[r].value, s.value, 1e-9) << r;
        EXPECT_NEAR(rows[r].step, s.step, 1e-9) << r;
        EXPECT_NEAR(rows[r].upper, s.upper, 1e-9) << r;
    }
    // A trait change resets the kind and the lability limit.
    d.Choose(kTrait, "Length");
    d.model.OnTraitChanged();
    EXPECT_EQ(rows[94].value, kMissingDouble);
    EXPECT_EQ(d.model.m_settings.W(11), 0);
}

}  // namespace
