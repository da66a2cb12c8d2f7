// The principal-phenotype and triangle-matrix dialogs' logic over a control map (their
// trait lists, the standardised trait matrix against sums worked here, the refusals before
// a run, the result buffers), and the principal-phenotype diagram's layout and drawing on a
// recording context against coordinates computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/metafile.h"
#include "framework/core/msgbox.h"
#include "library/interface/vesku_dll.h"
#include "models/principalphenotype.h"
#include "models/tabdiagram.h"
#include "models/traitmatrix.h"
#include "models/trianglevc.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "results/tablecommands.h"
#include "sample/workarrays.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::vc_ids;

// Shorthands for the missing real and integer values of a trait. The checks below count a real at
// or above R as missing, as Standardised does with its 99999999 cut-off.
constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;
using Strings = std::vector<std::string>;

// The captions shown ("vesku1" where the caller gave none).
Strings Captions(const MessageBoxRecorder& boxes) {
    Strings c;
    // One caption per recorded box, in the order the boxes were shown, so a test can match texts
    // and captions index by index.
    for (const RecordedBox& b : boxes.Boxes()) c.push_back(b.caption);
    return c;
}

// The shared families (rows 0-1 singles, 2-9 pedigree "A", 10-12 the trio "B") with traits
// A (real, all measured), B (real, missing at row 7), C (integer, missing at row 2), Z (an
// integer without variance), One (a single value) and six more reals F1..F6.
void MakeSample(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "B", {2, 1, 4, 3, 6, 5, 8, R, 10, 9, 12, 11, 14}, R);
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "C", {5, 3, M, 8, 1, 9, 2, 7, 4, 6, 0, 3, 5}, M);
    smptest::AddTrait<int32_t>(doc, 4, TraitChar::kInteger, "Z", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, M);
    smptest::AddTrait<float>(doc, 5, TraitChar::kReal, "One", {R, R, 5, R, R, R, R, R, R, R, R, R, R}, R);
    // Each Fk is (i (k + 2)) mod 7 + k - 1 over the rows i. For example F1 gives 0, 3, 6, 2, 5, 1,
    // 4, 0, 3, 6, 2, 5, 1. Every row is measured and no column is constant, so the six are
    // ordinary traits that fill the combos up to the eleven-trait limit.
    for (int k = 0; k < 6; ++k) {
        std::vector<float> v;
        for (int i = 0; i < 13; ++i) v.push_back(static_cast<float>((i * (k + 3)) % 7 + k));
        smptest::AddTrait<float>(doc, 6 + k, TraitChar::kReal, "F" + std::to_string(k + 1), v, R);
    }
}

// A dialog with no window: its own document, staging, control map, panel and model. The model is
// built in the initialiser list from doc, staging and controls, which are declared before it and
// so already exist. The families and traits are added in the body, after the model exists, so
// InitModel (called by PP and Tri) is the first step that sees them.
template <class Model>
struct Dialog {
    explicit Dialog(int32_t preset) : model(doc, staging, controls) {
        MakeSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
        // The preset goes into word 9 before InitModel reads it.
        model.m_settings.W(9) = preset;
    }
    // Not copyable: the model was constructed over this object's own members, and a copy would not
    // share them.
    Dialog(const Dialog&) = delete;
    Strings Items(int id) const {
        Strings v;
        // Reads every item of a list or combo in display order.
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    // An ASSERT in this helper returns only from the helper. The caller goes on, but the test is
    // already marked failed.
    void Choose(int id, const std::string& text) { ASSERT_TRUE(controls.SelectExact(id, text)) << text; }
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    Model model;
    MessageBoxRecorder boxes;
};

struct PP : Dialog<CPrincipalPhenotypeModel> {
    // EXPECT rather than ASSERT, because a constructor cannot return early. A failed InitModel is
    // reported and the test body still runs.
    PP() : Dialog(kCodePrincipal) { EXPECT_TRUE(model.InitModel()); }
    void Add(const std::string& name) {
        // Selects the trait in the covariate combo, then calls the Add Trait handler as the button
        // would.
        Choose(kCovariate, name);
        model.OnAddCovariate();
    }
};

struct Tri : Dialog<CTriangleVCModel> {
    Tri() : Dialog(17) { EXPECT_TRUE(model.InitModel()); }
};

// (x - mean) / sd of a column with the sample mean and the n - 1 variance of its measured
// values, 1e8 where missing: worked here, independently of the kernel.
std::vector<float> Standardised(const std::vector<double>& x) {
    // One pass sums the measured values and their squares, and the variance is (ss - s²/n) / (n -
    // 1). For kA: n = 13, s = 91, ss = 819, so the mean is 7 and the variance is (819 - 637) / 12
    // = 15.17, giving sd ≈ 3.894. The column needs at least two measured values.
    double s = 0, ss = 0;
    int n = 0;
    for (double v : x)
        if (v < 99999999.0) s += v, ss += v * v, ++n;
    const double mean = s / n, sd = std::sqrt((ss - s * s / n) / (n - 1));
    std::vector<float> out;
    // Missing entries come out as R, so they compare equal to the kernel's missing value.
    for (double v : x) out.push_back(v < 99999999.0 ? static_cast<float>((v - mean) / sd) : R);
    return out;
}

// The same columns as traits A, B and C, as doubles, with 99999999 at B's row 7 and C's row 2
// where the traits hold R.
const std::vector<double> kA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const std::vector<double> kB{2, 1, 4, 3, 6, 5, 8, 99999999, 10, 9, 12, 11, 14};
const std::vector<double> kC{5, 3, 99999999, 8, 1, 9, 2, 7, 4, 6, 0, 3, 5};

// ---------------------------------------------------------------------------------------
// Principal phenotype

TEST(PrincipalPhenotypeDlg, OpeningState) {
    PP d;
    // Before any trait is listed, the controls that need a trait are off.
    for (int id : {kSample, kSexEffect, kTotalVariance, kTwins}) EXPECT_FALSE(d.controls.IsEnabled(id)) << id;
    EXPECT_FALSE(d.model.PanelShown());
    EXPECT_FALSE(d.controls.IsEnabled(kSave));
    EXPECT_EQ(d.model.m_settings.Code(), kCodePrincipal);
    // Word 14 starts at 3, the word of "additive", the first component.
    EXPECT_EQ(d.model.m_settings.W(14), 3);
    EXPECT_EQ(d.model.m_settings.W(13), 0);
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "none");
    EXPECT_EQ(d.Items(kSexEffect), (Strings{"additive", "spouses", "household", "sibling", "residual"}));
    // The combo offers all eleven traits in the order of their keys, 1 to 11.
    EXPECT_EQ(d.Items(kCovariate), (Strings{"A", "B", "C", "Z", "One", "F1", "F2", "F3", "F4", "F5", "F6"}));
    EXPECT_EQ(d.controls.GetCurSel(kCovariate), 0);
    // Only the integer traits C and Z are offered for twins. Z is listed even though it has no
    // variance.
    EXPECT_EQ(d.Items(kTwins), (Strings{"None", "C", "Z"}));
    EXPECT_TRUE(d.Items(kCovariateList).empty());
    EXPECT_EQ(d.controls.GetControlText(kCovariatesLabel), "Trait List");
    EXPECT_EQ(d.controls.GetControlText(kAddCovariate), "Add Trait");
    EXPECT_EQ(d.controls.GetControlText(kDeleteCovariate), "Delete Trait");
    // Control 1281 is relabelled by each dialog: "Maximized component" here, "MP Priority" in the
    // triangle dialog.
    EXPECT_EQ(d.controls.GetControlText(1281), "Maximized component");
    for (int id : {kCovariateList, kAddCovariate, kDeleteCovariate, kCovariatesLabel}) EXPECT_TRUE(d.controls.IsShown(id));
    for (int id : {kTrait, kCovariateMode, kMaleDependence, kFemaleDependence}) EXPECT_FALSE(d.controls.IsShown(id));
}

TEST(PrincipalPhenotypeDlg, AddTraitMovesTheTraitIntoTheListWithItsKey) {
    PP d;
    d.Add("A");
    // The first trait: the defaults, the lists and the panel.
    EXPECT_TRUE(d.model.PanelShown());
    for (int id : {kSample, kSexEffect, kTotalVariance, kTwins}) EXPECT_TRUE(d.controls.IsEnabled(id)) << id;
    d.Add("B");
    d.Add("C");
    EXPECT_EQ(d.Items(kCovariateList), (Strings{"A", "B", "C"}));
    EXPECT_EQ(d.Items(kCovariate), (Strings{"Z", "One", "F1", "F2", "F3", "F4", "F5", "F6"}));
    EXPECT_EQ(d.controls.GetCurSel(kCovariate), 0);
    // Word 10 is the number of listed traits. Word 15 is the key of the first one, here A's key 1.
    EXPECT_EQ(d.model.m_settings.W(10), 3);
    EXPECT_EQ(d.model.m_settings.W(15), 1);
    for (int i = 0; i < 3; ++i) {
        // Rows 70, 71 and 72 hold the keys of the listed traits in list order (A = 1, B = 2, C =
        // 3), in both the model and the panel.
        EXPECT_EQ(d.model.m_rows[static_cast<size_t>(70 + i)].value, i + 1.0) << i;
        EXPECT_EQ(d.panel.m_rows[static_cast<size_t>(70 + i)].value, i + 1.0) << i;
    }
    EXPECT_EQ(d.model.m_trait.m_strTrait, "A");
    // The first listed trait is the trait; the rest are joined with commas as the covariate text.
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "B,C");
    // Measured only where every listed trait is: B is missing at row 7, C at row 2.
    const std::vector<float>& dat = d.model.m_trait.m_pWork->dat;
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(dat[i] >= R, i == 2 || i == 7) << i;
    // The counts: pedigree "A" (rows 2-9) keeps six measured members; the trio "B" three.
    const int32_t shown = std::stoi(d.controls.GetControlText(kIncludedIndividuals)) +
                          std::stoi(d.controls.GetControlText(kMaskedIndividuals));
    EXPECT_EQ(shown, 9);
    // The panel shows the scores of the three traits.
    EXPECT_EQ(d.panel.m_settings.W(10), 3);
}

TEST(PrincipalPhenotypeDlg, TheEleventhTraitIsRefused) {
    PP d;
    // Ten traits fill the list to its limit.
    for (const char* t : {"A", "B", "C", "Z", "One", "F1", "F2", "F3", "F4", "F5"}) d.Add(t);
    ASSERT_EQ(d.controls.ItemCount(kCovariateList), 10);
    d.boxes.Clear();
    d.Choose(kCovariate, "F6");
    d.model.OnAddCovariate();
    EXPECT_EQ(d.boxes.Texts(), Strings{CPrincipalPhenotypeModel::kMsgMaxTraits});
    EXPECT_EQ(Captions(d.boxes), Strings{"ORV"});
    EXPECT_EQ(d.controls.ItemCount(kCovariateList), 10);
    // The refused trait stays behind in the combo and stays selected.
    EXPECT_EQ(d.Items(kCovariate), Strings{"F6"});
    EXPECT_EQ(d.controls.GetCurSel(kCovariate), 0);
}

TEST(PrincipalPhenotypeDlg, DeleteTakesTheSelectedOrTheFirstAndTheLastHidesThePanel) {
    PP d;
    d.Add("A");
    d.Add("B");
    d.Add("C");
    // With nothing selected in the list, Delete takes the first listed trait, A.
    d.controls.SetCurSel(kCovariateList, -1);
    d.model.OnDeleteCovariate();
    EXPECT_EQ(d.Items(kCovariateList), (Strings{"B", "C"}));
    // The deleted trait goes back to the combo and becomes its selection.
    EXPECT_EQ(d.controls.ItemText(kCovariate, d.controls.GetCurSel(kCovariate)), "A");
    // Word 15 follows the new first trait, B (key 2), and the key rows shift up one place.
    EXPECT_EQ(d.model.m_settings.W(15), 2);
    EXPECT_EQ(d.model.m_rows[70].value, 2.0);
    EXPECT_EQ(d.model.m_rows[71].value, 3.0);
    // Index 1 of {"B", "C"} is C.
    d.controls.SetCurSel(kCovariateList, 1);
    d.model.OnDeleteCovariate();
    EXPECT_EQ(d.Items(kCovariateList), Strings{"B"});
    // With B alone in the list there is no second trait, so the covariate text is "none".
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "none");
    // Row 57 is spoiled here to show that listing a first trait again loads the defaults anew.
    d.model.m_rows[57].value = 42.0;  // the defaults come back with the next first trait
    d.model.OnDeleteCovariate();
    EXPECT_TRUE(d.Items(kCovariateList).empty());
    EXPECT_FALSE(d.model.PanelShown());
    EXPECT_EQ(d.model.m_settings.W(15), 0);
    EXPECT_EQ(d.model.m_settings.W(10), 0);
    for (int id : {kSample, kSexEffect, kTotalVariance, kTwins}) EXPECT_FALSE(d.controls.IsEnabled(id)) << id;
    // Delete on an empty list changes nothing and does not fail.
    d.model.OnDeleteCovariate();  // nothing left to delete
    EXPECT_TRUE(d.Items(kCovariateList).empty());
    d.Add("C");
    EXPECT_TRUE(d.model.PanelShown());
    // The default of row 57 is back, and row 70 now holds C's key 3.
    EXPECT_EQ(d.model.m_rows[57].value, 1.0);
    EXPECT_EQ(d.model.m_rows[70].value, 3.0);
    for (int id : {kSample, kSexEffect, kTotalVariance, kTwins}) EXPECT_TRUE(d.controls.IsEnabled(id)) << id;
}

TEST(PrincipalPhenotypeDlg, ComponentAndSampleWords) {
    PP d;
    d.Add("A");
    d.Add("B");
    const struct {
        const char* name;
        int32_t word;
    } cases[] = {{"additive", 3}, {"spouses", 4}, {"household", 5}, {"sibling", 6}, {"residual", 7}};
    for (const auto& c : cases) {
        d.Choose(kSexEffect, c.name);
        d.model.OnSexEffectChanged();
        EXPECT_EQ(d.model.m_settings.W(14), c.word) << c.name;
        EXPECT_EQ(d.panel.m_settings.W(14), c.word) << c.name;
    }
    // The sample unit keeps the number of traits the library reads in word 10.
    for (const char* unit : {"Pedigrees", "Nucl.Fam.", "Incl.Singles"}) {
        d.Choose(kSample, unit);
        d.model.OnSampleChanged();
        // Changing the sample unit must not touch the trait count in word 10.
        EXPECT_EQ(d.model.m_settings.W(10), 2) << unit;
        EXPECT_EQ(d.panel.m_settings.W(10), 2) << unit;
    }
}

TEST(PrincipalPhenotypeDlg, TheMatrixIsEachTraitStandardised) {
    PP d;
    d.Add("A");
    d.Add("B");
    d.Add("C");
    // 0 means the covariates were prepared, and no box was shown.
    ASSERT_EQ(d.model.PrepareCovariates(), 0);
    EXPECT_TRUE(d.boxes.Texts().empty());
    const size_t n = 13;
    // The matrix is trait-major: trait t, individual i sits at t·13 + i.
    ASSERT_EQ(d.model.m_covMatrix.size(), 3 * n);
    const std::vector<std::vector<double>> columns{kA, kB, kC};
    for (size_t t = 0; t < 3; ++t) {
        const std::vector<float> want = Standardised(columns[t]);
        for (size_t i = 0; i < n; ++i) {
            const float got = d.model.m_covMatrix[t * n + i];
            // Missing entries must stay exactly R; measured ones must match within float rounding.
            if (want[i] >= R)
                EXPECT_EQ(got, R) << t << " " << i;
            else
                EXPECT_NEAR(got, want[i], 1e-6) << t << " " << i;
        }
    }
    EXPECT_EQ(d.model.ResultBlock().size(), 3u * 11u);
}

TEST(PrincipalPhenotypeDlg, RefusalsBeforeARun) {
    struct Case {
        Strings traits;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {{"A"}, CPrincipalPhenotypeModel::kMsgTooFewTraits, "vesku1"},
        {{"A", "Z"}, "Zero variance for trait Z!", "ORV"},
        {{"One", "A"}, "Insufficient measured individuals for trait One!", "ORV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PP d;
        for (const auto& t : c.traits) d.Add(t);
        d.boxes.Clear();
        d.model.OnRun();
        EXPECT_EQ(d.boxes.Texts(), Strings{c.text});
        EXPECT_EQ(Captions(d.boxes), Strings{c.caption});
        EXPECT_FALSE(d.panel.IsRunning());
        // A refused run must leave the busy flag down.
        EXPECT_EQ(g_bMaximizing.load(), 0);
    }
}

TEST(PrincipalPhenotypeDlg, ACancelledRunSaysSoAndKeepsSaveOff) {
    PP d;
    d.Add("A");
    d.Add("B");
    d.boxes.Clear();
    // Calls the end handler directly, with no run, using the arguments the test treats as a
    // cancel. The cancel message shows, Save stays off and Run comes back.
    d.model.OnOptimDone(0, 1);
    EXPECT_EQ(d.boxes.Texts(), Strings{CVarCompModel::kMsgCancelled});
    EXPECT_FALSE(d.controls.IsEnabled(kSave));
    EXPECT_TRUE(d.controls.IsEnabled(kRun));
}

// ---------------------------------------------------------------------------------------
// Triangle matrix

TEST(TriangleVcDlg, OpeningStateProposesTheFirstTwoTraits) {
    Tri d;
    EXPECT_EQ(d.model.m_settings.Code(), kCodeTriangle);
    EXPECT_EQ(d.model.m_settings.W(14), 0);
    // The triangle dialog offers every numeric trait in all three trait combos.
    const Strings numeric{"A", "B", "C", "Z", "One", "F1", "F2", "F3", "F4", "F5", "F6"};
    EXPECT_EQ(d.Items(kTrait), numeric);
    EXPECT_EQ(d.Items(kCovariate), numeric);
    Strings third{"none"};
    third.insert(third.end(), numeric.begin(), numeric.end());
    EXPECT_EQ(d.Items(kCovariateMode), third);
    // The first two traits are proposed: A (index 0) and B (index 1). Their keys go into words 15
    // and 16, and the third combo starts at "none".
    EXPECT_EQ(d.controls.GetCurSel(kTrait), 0);
    EXPECT_EQ(d.controls.GetCurSel(kCovariate), 1);
    EXPECT_EQ(d.controls.GetCurSel(kCovariateMode), 0);
    EXPECT_EQ(d.model.m_settings.W(15), 1);
    EXPECT_EQ(d.model.m_settings.W(16), 2);
    // With no third trait, word 2 is 0 and the trait count in word 10 is 2.
    EXPECT_EQ(d.model.m_settings.W(2), 0);
    EXPECT_EQ(d.model.m_settings.W(10), 2);
    EXPECT_EQ(d.Items(kSexEffect), (Strings{"additive genetics", "shared environment"}));
    EXPECT_EQ(d.Items(kTwins), (Strings{"None", "C", "Z"}));
    EXPECT_EQ(d.controls.GetControlText(1270), "First Trait");
    EXPECT_EQ(d.controls.GetControlText(kCovariateLabel), "Second Trait");
    EXPECT_EQ(d.controls.GetControlText(kCovariatesLabel), "Third Trait");
    EXPECT_EQ(d.controls.GetControlText(1281), "MP Priority");
    EXPECT_FALSE(d.controls.IsEnabled(kSave));
    // The controls of the principal-phenotype dialog that this dialog does not use are hidden.
    for (int id : {kSample, kTotalVariance, kMaleDependence, kFemaleDependence, kCovariateList})
        EXPECT_FALSE(d.controls.IsShown(id)) << id;
    EXPECT_EQ(d.panel.m_settings.W(9), kCodeTriangle);
}

TEST(TriangleVcDlg, TheFifteenRowsOfTheSeries) {
    Tri d;
    const struct {
        int row;
        const char* symbol;
        const char* index;
        const char* name;
    } rows[] = {{60, "a", "11", "additive genetic"},       {61, "e", "11", "shared environment"},
                {62, "a", "22", "addit.spec. to 2 trait"}, {63, "e", "22", "shared env.specific to 2 trait"},
                {64, "a", "12", "addit.common for 1&2"},   {65, "e", "12", "shared env.common for 1&2"},
                {66, "r", "12", "residual.correl 1&2"},    {67, "a", "33", "addit.spec. to 3 trait"},
                {68, "e", "33", "shared env.specific to 3 trait"}, {69, "a", "31", "addit.common for 1&3"},
                {70, "e", "31", "shared env.common for 1&3"}, {71, "a", "32", "addit.common for 2&3"},
                {72, "e", "32", "shared env.common for 2&3"}, {73, "r", "13", "residual.correl 1&3"},
                {74, "r", "23", "residual.correl 2&3"}};
    for (const auto& c : rows) {
        SCOPED_TRACE(c.row);
        const ParamRow& r = d.model.m_rows[static_cast<size_t>(c.row)];
        // The variances are rows 60-63, 67 and 68. These are the a and e rows with equal indices
        // (11, 22, 33), which carry the superscript "2" and the lower bound 0. The common and
        // residual-correlation rows have lower bound -1.
        const bool variance = c.row <= 63 ? c.row <= 63 && (c.row == 60 || c.row == 61 || c.row == 62 || c.row == 63)
                                          : (c.row == 67 || c.row == 68);
        EXPECT_EQ(r.symbol.text, c.symbol);
        EXPECT_EQ(r.symbol.subscript, c.index);
        EXPECT_EQ(r.symbol.superscript, variance ? "2" : "");
        EXPECT_STREQ(r.longName, c.name);
        EXPECT_EQ(r.value, 0.0);
        EXPECT_EQ(r.step, 0.5);
        EXPECT_EQ(r.defStep, 0.5);
        EXPECT_EQ(r.upper, 1.0);
        EXPECT_EQ(r.lower, variance ? 0.0 : -1.0);
        EXPECT_EQ(r.defLower, variance ? 0.0 : -1.0);
    }
    // Nothing is named just after the fifteen rows (row 75) or below them (row 53).
    EXPECT_STREQ(d.model.m_rows[75].longName, "");
    EXPECT_STREQ(d.model.m_rows[53].longName, "");
}

TEST(TriangleVcDlg, CountsNeedEveryTraitTheRunsMaskAny) {
    Tri d;
    d.Choose(kCovariateMode, "C");
    d.model.OnCovariateModeChanged();
    // Choosing C as the third trait puts C's key 3 in word 2 and raises the trait count to 3.
    EXPECT_EQ(d.model.m_settings.W(2), 3);
    EXPECT_EQ(d.model.m_settings.W(10), 3);
    const std::vector<float>& dat = d.model.m_trait.m_pWork->dat;
    // For the counts, a row is missing when any of A, B and C is missing there: rows 2 and 7.
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(dat[i] >= R, i == 2 || i == 7) << i;
    // On failure, the first box's text is shown with the assertion.
    ASSERT_EQ(d.model.PrepareCovariates(), 0) << (d.boxes.Texts().empty() ? "" : d.boxes.Texts()[0]);
    // For the run: A's own values wherever any trait is measured (A is measured everywhere).
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(dat[i], static_cast<float>(kA[i])) << i;
    for (int32_t m : d.model.m_trait.m_pWork->luk) EXPECT_EQ(m, 0);
    EXPECT_EQ(d.model.m_trait.m_strTrait, "A");
    EXPECT_EQ(d.model.m_trait.m_strCovariate, "B");
}

TEST(TriangleVcDlg, ResultBuffersAsTheLibrarySizesThem) {
    Tri d;
    ASSERT_EQ(d.model.PrepareCovariates(), 0);
    // The result block is the library's row count for two traits times 16, and the matrix holds
    // two columns of 13.
    EXPECT_EQ(d.model.ResultBlock().size(), static_cast<size_t>(VESKU_TRIANGLE_ROWS_TWO_TRAITS) * 16u);
    EXPECT_EQ(d.model.m_covMatrix.size(), 2u * 13u);
    d.Choose(kCovariateMode, "C");
    // OnTraitsChanged takes up the third trait just as OnCovariateModeChanged does in the previous
    // test.
    d.model.OnTraitsChanged();
    ASSERT_EQ(d.model.PrepareCovariates(), 0);
    EXPECT_EQ(d.model.ResultBlock().size(), static_cast<size_t>(VESKU_TRIANGLE_ROWS_THREE_TRAITS) * 16u);
    const std::vector<float> c = Standardised(kC);
    for (size_t i = 0; i < 13; ++i) {
        if (c[i] >= R)
            EXPECT_EQ(d.model.m_covMatrix[26 + i], R);
        else
            EXPECT_NEAR(d.model.m_covMatrix[26 + i], c[i], 1e-6);
    }
}

TEST(TriangleVcDlg, TwinsKeyFromItsList) {
    Tri d;
    d.Choose(kTwins, "Z");
    d.model.OnTwinsChanged();
    // The twins word holds the chosen trait's key: Z was added with key 4; "None" gives 0.
    EXPECT_EQ(d.model.m_settings.W(13), 4);
    d.Choose(kTwins, "None");
    d.model.OnTwinsChanged();
    EXPECT_EQ(d.model.m_settings.W(13), 0);
}

TEST(TriangleVcDlg, RefusalsOfTheTraits) {
    Tri d;
    // The same trait as the first and second gives r = 1, which is refused as a correlation above
    // 0.999.
    d.Choose(kCovariate, "A");  // the first trait twice
    d.model.OnCovariateChanged();
    d.boxes.Clear();
    d.model.OnRun();
    EXPECT_EQ(d.boxes.Texts(), Strings{"Correlation between covariates A and A greater then 0.999!"});
    EXPECT_EQ(Captions(d.boxes), Strings{"ORV"});
    d.Choose(kCovariate, "Z");
    d.model.OnCovariateChanged();
    d.boxes.Clear();
    d.model.OnRun();
    // A trait without variance is refused before any run starts.
    EXPECT_EQ(d.boxes.Texts(), Strings{"Zero variance for trait Z!"});
    EXPECT_FALSE(d.panel.IsRunning());
}

// Pairs of blocks of known correlation: x = (1, 1, -1, -1, ...) and y = x + c z with z =
// (1, -1, 1, -1, ...), orthogonal to x, so that r = 1 / sqrt(1 + c^2).
TEST(TriangleVcDlg, CorrelationLimitAndLinearDependence) {
    auto pair = [](double r) {
        // c = sqrt(1/r² - 1); for r = 0.99899, c ≈ 0.0450. Since r enters only squared,
        // pair(-0.99899) builds the same matrix as pair(0.99899).
        const double c = std::sqrt(1.0 / (r * r) - 1.0);
        TraitMatrix m;
        m.names = {"X", "Y"};
        const size_t n = 400;
        m.values.resize(2 * n);
        // 400 is a multiple of 4, so x and z each sum to 0 and their product sums to 0 over the
        // whole column.
        for (size_t i = 0; i < n; ++i) {
            const double x = (i % 4) < 2 ? 1.0 : -1.0, z = (i % 2) == 0 ? 1.0 : -1.0;
            m.values[i] = static_cast<float>(x);
            m.values[n + i] = static_cast<float>(x + c * z);
        }
        return m;
    };
    // Just under the limit passes (no message); 0.9991 is refused.
    EXPECT_FALSE(CheckTraitCorrelations(pair(0.99899), 400));
    EXPECT_FALSE(CheckTraitCorrelations(pair(-0.99899), 400));
    EXPECT_EQ(CheckTraitCorrelations(pair(0.9991), 400).value_or(""),
              "Correlation between covariates X and Y greater then 0.999!");
    // Two pairs beyond the limit: the last one in the order (1,2), (1,3), (2,3) is named.
    TraitMatrix three;
    three.names = {"P", "Q", "S"};
    // Q = 2P is refused. S against P is about -0.45 and against Q the same, so only P and Q are
    // beyond the limit.
    three.values = {1, 2, 3, 4, /**/ 2, 4, 6, 8, /**/ 1, -1, 1, -1};
    EXPECT_EQ(CheckTraitCorrelations(three, 4).value_or(""), "Correlation between covariates P and Q greater then 0.999!");
    // Q and S are exactly opposite (r = -1) and are refused, so the limit holds for either sign.
    three.values = {1, -1, 1, -1, /**/ 1, 2, 3, 4, /**/ 4, 3, 2, 1};
    EXPECT_EQ(CheckTraitCorrelations(three, 4).value_or(""), "Correlation between covariates Q and S greater then 0.999!");
    three.values = {1, 2, 3, 4, /**/ 1, 2, 3, 4, /**/ 1, 2, 3, 4};
    EXPECT_EQ(CheckTraitCorrelations(three, 4).value_or(""), "Correlation between covariates Q and S greater then 0.999!");
    // x, y uncorrelated and z = (x + y) / sqrt 2: pairwise 0, 0.71, 0.71, determinant 0.
    const float h = static_cast<float>(std::sqrt(2.0));
    // z = (√2, 0, 0, -√2) is (x + y)/√2. Each pair stays below the limit (r ≈ 0.71 at most), but
    // the three are dependent, which brings the second message.
    three.values = {1, -1, 1, -1, /**/ 1, 1, -1, -1, /**/ h, 0, 0, -h};
    EXPECT_EQ(CheckTraitCorrelations(three, 4).value_or(""), "Linear dependance between covariates!");
    // Only the individuals measured in both count: without the last one the two agree.
    TraitMatrix gap;
    gap.names = {"X", "Y"};
    // X and Y agree on the first three rows. Y is missing on the fourth, where X's 9 would have
    // broken the agreement.
    gap.values = {1, 2, 3, 9, /**/ 1, 2, 3, R};
    EXPECT_EQ(CheckTraitCorrelations(gap, 4).value_or(""), "Correlation between covariates X and Y greater then 0.999!");
}

// ---------------------------------------------------------------------------------------
// The diagram

CTabDiagramLayout Diagram(int traits) {
    DiagramFields f;
    f.title = "T1";
    // Component 5 is "household", which appears in the drawn title.
    f.component = 5;
    f.traits = traits;
    for (int i = 0; i < traits; ++i) {
        f.names.push_back("Trait" + std::to_string(i + 1));
        f.shares.push_back(0.1 * (i + 1));
        f.shareLabels.push_back(std::to_string(10 * (i + 1)) + ".0%");
        f.coefficients.push_back(0.5 - 0.1 * i);
        char buf[32];
        // " %6.3f " makes 8 characters, such as "  0.500 ", which Measure and the drawing test
        // rely on.
        std::snprintf(buf, sizeof buf, " %6.3f ", 0.5 - 0.1 * i);
        f.coefficientTexts.push_back(buf);
    }
    f.total = 0.75;
    f.totalLabel = "75.0%";
    CTabDiagramLayout d;
    d.SetFields(f);
    return d;
}

TEST(TabDiagram, Layout) {
    struct Case {
        int traits, width, height;
        int r, drawingWidth, drawingHeight;
    };
    // W = 100, H = 25 until measured: r = (h - 8H - 2W) / 4, never below W / 2.
    const Case cases[] = {
        {2, 800, 600, 50, 800, 600},     // r exactly W / 2
        {2, 800, 700, 75, 800, 700},     // (700 - 400) / 4
        {2, 800, 703, 75, 800, 703},     // truncated
        {2, 800, 300, 50, 800, 600},     // too low: r = W / 2, height 8H + 4W
        {10, 400, 600, 50, 1275, 600},   // ten circles widen the drawing: 10 (2r + g) - g + 2g
        {10, 2000, 1000, 150, 10 * 375 - 75 + 150, 1000},
        {2, 2000, 1000, 150, 2000, 1000},
        {3, 200, 1000, 150, 3 * 375 - 75 + 150, 1000},
    };
    for (const Case& c : cases) {
        // Each case gives the trait count and the window size in its trace.
        SCOPED_TRACE(::testing::Message() << c.traits << " " << c.width << "x" << c.height);
        CTabDiagramLayout d = Diagram(c.traits);
        d.Layout(c.width, c.height);
        EXPECT_EQ(d.m_nRadius, c.r);
        EXPECT_EQ(d.m_nMainRadius, c.r);
        // Gap and margin are both half the radius (truncated); drop and spread stay at W = 100.
        EXPECT_EQ(d.m_nGap, c.r / 2);
        EXPECT_EQ(d.m_nMargin, c.r / 2);
        EXPECT_EQ(d.m_nDrop, 100);
        EXPECT_EQ(d.m_nSpread, 100);
        // The drawing width is the larger of the window's width and the row of circles, n(2r + g)
        // - g + 2g. For two traits at r = 50 that is 275, so 800 stays.
        EXPECT_EQ(d.m_nWidth, c.drawingWidth);
        EXPECT_EQ(d.m_nHeight, c.drawingHeight);
    }
}

TEST(TabDiagram, MeasureTakesTheTurnedCoefficientLabel) {
    CTabDiagramLayout d = Diagram(2);
    CRecordingDC dc;
    d.Measure(dc);
    // The recording context: 7 pixels a character of the 16-pixel font; "  0.500 " is 8.
    EXPECT_EQ(d.m_nTextWidth, 56);
    EXPECT_EQ(d.m_nTextHeight, 16);
    const auto ops = dc.OpStrings({"SelectFont"});
    ASSERT_EQ(ops.size(), 2u);
    // The first font selected is the one turned by 900 tenths of a degree.
    EXPECT_NE(ops[0].find("900"), std::string::npos) << ops[0];
}

TEST(TabDiagram, SectorPoints) {
    const int xc = 100, yc = 140, yt = 100, r = 40;
    auto expected = [&](double s, int steps) {
        // The expected points: centre, top, one point every 0.0628 rad, then the exact end at
        // 6.28·s. Each coordinate is truncated toward zero.
        std::vector<CPoint> p{{xc, yc}, {xc, yt}};
        for (int k = 1; k <= steps; ++k)
            p.push_back({static_cast<int>(xc + r * std::sin(0.0628 * k)), static_cast<int>(yt + r * (1 - std::cos(0.0628 * k)))});
        p.push_back({static_cast<int>(xc + r * std::sin(6.28 * s)), static_cast<int>(yt + r * (1 - std::cos(6.28 * s)))});
        return p;
    };
    // A zero share gives the centre, then the top twice.
    EXPECT_EQ(CTabDiagramLayout::SectorPoints(xc, yc, yt, r, 0.0), (std::vector<CPoint>{{100, 140}, {100, 100}, {100, 100}}));
    // Half a turn: 50 steps, ending at six o'clock a hair to the right.
    const auto half = CTabDiagramLayout::SectorPoints(xc, yc, yt, r, 0.5);
    EXPECT_EQ(half, expected(0.5, 50));
    // 2 + 50 + 1 points.
    EXPECT_EQ(half.size(), 53u);
    // Step 25 is about 1.57 rad: 100 + 40·sin ≈ 139.99 and 100 + 40·(1 - cos) ≈ 139.97 both
    // truncate to 139.
    EXPECT_EQ(half[26], (CPoint{139, 139}));  // three o'clock after 25 steps
    EXPECT_EQ(half.back(), (CPoint{100, 179}));
    const auto whole = CTabDiagramLayout::SectorPoints(xc, yc, yt, r, 1.0);
    EXPECT_EQ(whole, expected(1.0, 100));
    // sin(6.28) is slightly negative, so x = 99.87 truncates to 99.
    EXPECT_EQ(whole.back(), (CPoint{99, 100}));  // a little before twelve o'clock
    // A missing or non-finite share shades nothing; one past the ends is clamped.
    for (double s : {99999999.0, std::nan(""), -0.3})
        EXPECT_EQ(CTabDiagramLayout::SectorPoints(xc, yc, yt, r, s), expected(0.0, 0)) << s;
    EXPECT_EQ(CTabDiagramLayout::SectorPoints(xc, yc, yt, r, 1.7), expected(1.0, 100));
}

TEST(TabDiagram, RecordedDrawing) {
    CTabDiagramLayout d = Diagram(2);
    // r = (700 - 400)/4 = 75 and g = 75/2 = 37.
    d.Layout(800, 700);  // W 100, H 25, r 75, g 37
    ASSERT_EQ(d.m_nRadius, 75);
    CRecordingDC dc;
    d.DrawDiagram(dc);
    const std::vector<std::string> ops = dc.OpStrings({"TextOut", "Ellipse", "Polygon", "MoveTo", "LineTo", "Arc"});
    auto has = [&](const std::string& op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); };
    // The geometry expected from Layout(800, 700): the main circle is centred at x 400 with its
    // top at y0 = 75, which also puts its bounding box at 325-475.
    const int cx = 400, y0 = 75, r = 75, H = 25, W = 100;
    const std::string title = "Principal phenotype (maximized VC household)";
    // The title is centred at 7 pixels a character, at y = H = 25.
    EXPECT_TRUE(has("TextOut(" + std::to_string(cx - 7 * static_cast<int>(title.size()) / 2) + ",25,\"" + title + "\")"));
    EXPECT_TRUE(has("Ellipse(325,75,475,225)"));
    // The principal phenotype's label, a quarter of its width right of the centre.
    EXPECT_TRUE(has("TextOut(" + std::to_string(cx + 35 / 4) + "," + std::to_string(y0 + r / 2) + ",\"75.0%\")"));
    // The arrowhead and the stem.
    EXPECT_TRUE(has("Polygon(400,237,394,250,406,250)"));
    // The stem starts at y0 + 2r + H = 250, just below the arrowhead.
    EXPECT_TRUE(has("MoveTo(400,250)"));
    // y1 = 275, y2 = 375, y3 = 475: two H below the main circle, then two steps of W.
    const int y1 = y0 + 2 * r + 2 * H, y2 = y1 + W, y3 = y2 + W;
    EXPECT_TRUE(has("LineTo(400," + std::to_string(y1) + ")"));
    // Two circles 2r + g apart around the centre.
    const int x0 = cx - (2 * (2 * r + 37) - 37) / 2 + r, x1 = x0 + 2 * r + 37;
    for (int xi : {x0, x1}) {
        EXPECT_TRUE(has("LineTo(" + std::to_string(xi) + "," + std::to_string(y2) + ")")) << xi;
        EXPECT_TRUE(has("LineTo(" + std::to_string(xi) + "," + std::to_string(y3) + ")")) << xi;
        EXPECT_TRUE(has("Ellipse(" + std::to_string(xi - r) + "," + std::to_string(y3) + "," + std::to_string(xi + r) +
                        "," + std::to_string(y3 + 2 * r) + ")"))
            << xi;
    }
    // The turned coefficient label left of its line: h = 16.
    EXPECT_TRUE(has("TextOut(" + std::to_string(x0 - 16 - 4) + "," + std::to_string(y3) + ",\"  0.500 \")"));
    EXPECT_TRUE(has("TextOut(" + std::to_string(x1 - 16 - 4) + "," + std::to_string(y3) + ",\"  0.400 \")"));
    // Caption centred under its circle.
    EXPECT_TRUE(has("TextOut(" + std::to_string(x1 - 42 / 2) + "," + std::to_string(y3 + 2 * r + H) + ",\"Trait2\")"));
    // The sectors: each from the top point to its end, filled light grey.
    const auto main = CTabDiagramLayout::SectorPoints(cx, y0 + r, y0, r, 0.75);
    EXPECT_TRUE(has("Arc(325,75,475,225,400,75," + std::to_string(main.back().x) + "," + std::to_string(main.back().y) + ")"));
    int arcs = 0, polygons = 0;
    for (const auto& op : ops) arcs += op.rfind("Arc(", 0) == 0, polygons += op.rfind("Polygon(", 0) == 0;
    // The three arcs are the main circle's and the two trait circles'. The four polygons are the
    // arrowhead and the three sectors.
    EXPECT_EQ(arcs, 3);
    EXPECT_EQ(polygons, 4);
    // The font of a coefficient label is turned by 90 degrees; the rest upright.
    std::vector<int> escapements;
    for (const DcOp& op : dc.Ops())
        if (op.name == "SelectFont" && op.args.size() >= 4) escapements.push_back(op.args[3]);
    // Each of the two coefficient labels selects the turned font and then goes back to upright.
    EXPECT_EQ(escapements, (std::vector<int>{0, 900, 0, 900, 0, 0}));
    EXPECT_EQ(dc.BkMode(), TRANSPARENT);
}

TEST(TabDiagram, CopyFrameFromTheReferencePixelsPerMillimetre) {
    CTabDiagramLayout d = Diagram(10);
    // Ten circles at r = 50 widen the drawing to 1275. The height is raised from 300 to 8H + 4W =
    // 600.
    d.Layout(400, 300);  // widened to 1275 x 600
    CRecordingDC screen;
    screen.SetDeviceCaps(HORZRES, 1280);
    screen.SetDeviceCaps(HORZSIZE, 340);
    screen.SetDeviceCaps(VERTRES, 1024);
    screen.SetDeviceCaps(VERTSIZE, 270);
    // 1280/340 ≈ 3.765 pixels a millimetre across and 1024/270 ≈ 3.793 down. This gives a frame of
    // about 33867 × 15820 hundredths of a millimetre.
    const float px = 1280.0f / 340.0f, py = 1024.0f / 270.0f;
    const CRect frame{0, 0, static_cast<int>(1275.0f / px * 100.0f), static_cast<int>(600.0f / py * 100.0f)};
    EXPECT_EQ(d.CopyFrame(screen), frame);
    const CEnhMetaFile mf = d.Record(screen);
    EXPECT_EQ(mf.frame, frame);
    EXPECT_EQ(mf.description, "Diagram");
    int ellipses = 0;
    // The main circle plus one per trait: 11.
    for (const DcOp& op : mf.ops) ellipses += op.name == "Ellipse";
    EXPECT_EQ(ellipses, 11);
}

}  // namespace
