// The segregation dialog's logic over a control map: the selections and their masking, the
// option handlers' enable rules and resets, Default Parameters, the re-opening of a staged
// model and the refused runs.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/msgbox.h"
#include "models/segrmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::segr_ids;

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

// Pedigree "A" (rows 2-9) and the trio "B" (rows 10-12) of the shared families, with the
// traits Len, Length (whose name begins with Len), Age (0-99), Big (150 and more) and One
// (a single value).
void MakeSample(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Length", {R, R, 1, 2, 3, 4, 5, 6, 7, 8, R, R, R}, R);
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Age", {M, M, 70, 68, M, 41, 39, 40, 12, 10, 45, 44, 15}, M);
    smptest::AddTrait<int32_t>(doc, 4, TraitChar::kInteger, "Big", {M, M, 150, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, M);
    smptest::AddTrait<float>(doc, 5, TraitChar::kReal, "One", {R, R, 5, R, R, R, R, R, R, R, R, R, R}, R);
}

// The dialog's logic on the sample, with a panel and a control map.
struct Dialog {
    Dialog() : model(doc, staging, controls) {
        MakeSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    Dialog(const Dialog&) = delete;
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    void Choose(int id, int index) { controls.SetCurSel(id, index); }

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CSegrModel model;
    MessageBoxRecorder boxes;
};

TEST(SegrModel, InitialSelectionsOnAPlainSample) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    EXPECT_EQ(d.Items(kTrait), (std::vector<std::string>{"Len", "Length", "Age", "Big", "One"}));
    // Only integer traits whose values all lie in 0 to 99 are offered as covariates.
    EXPECT_EQ(d.Items(kCovariate), (std::vector<std::string>{"None", "Age"}));
    EXPECT_EQ(d.Items(kAscertainment), (std::vector<std::string>{"None", "AMF"}));
    EXPECT_EQ(d.Items(kTransmission),
              (std::vector<std::string>{"Mendelian", "Equal", "Arbitrary", "*Arbitrary", "*Equal"}));
    EXPECT_EQ(model.m_trait.m_strTrait, "Len");
    EXPECT_EQ(model.m_trait.m_strCovariate, "none");
    EXPECT_FALSE(controls.IsEnabled(kMaleDependence));
    EXPECT_FALSE(controls.IsEnabled(kFemaleDependence));
    EXPECT_FALSE(controls.IsEnabled(kSave));
    EXPECT_FALSE(controls.IsShown(kModelName));
    EXPECT_FALSE(controls.IsShown(kStartModel));
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13}) EXPECT_EQ(model.m_settings.W(w), 0) << w;
    EXPECT_EQ(model.m_settings.Code(), kCodeSegregation);
    // Both pedigrees have two or more measured members of Len.
    EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), "   2");
    EXPECT_EQ(controls.GetControlText(kMaskedPedigrees), "   0");
    EXPECT_EQ(controls.GetControlText(kIncludedIndividuals), "  10");
    EXPECT_EQ(controls.GetControlText(kMaskedIndividuals), "   0");
    // The names table, in the rows and in the staged rows where they differ.
    EXPECT_STREQ(model.m_rows[7].longName, "Mean of A1A2 for males");
    EXPECT_STREQ(staging.params[7].longName, "Mean of A1A2 for  males");
    EXPECT_EQ(model.m_rows[12].symbol.superscript, "2");
    EXPECT_EQ(model.m_rows[33].symbol.subscript, "m3");
    EXPECT_EQ(model.m_rows[33].slot, 23);
    EXPECT_EQ(model.m_rows[49].symbol.text, "w");
}

TEST(SegrModel, TraitNamesThatBeginAnotherSelectTheirOwnItem) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    staging.traitName = "Len";
    EXPECT_EQ(controls.FindExact(kTrait, "Len"), 0);
    EXPECT_EQ(controls.FindExact(kTrait, "Length"), 1);
    staging.traitName = "Length";
    staging.covariateName = "Age";
    orv::ModelSettings stored = model.m_settings;
    stored.W(1) = 3;
    model.RestoreSelections(stored);
    EXPECT_EQ(controls.GetCurSel(kTrait), 1);
    EXPECT_EQ(model.m_trait.m_nTraitKey, 2);
    EXPECT_EQ(controls.ItemText(kCovariate, controls.GetCurSel(kCovariate)), "Age");
    // The re-opened covariate list holds every integer trait.
    EXPECT_EQ(d.Items(kCovariate), (std::vector<std::string>{"None", "Age", "Big"}));
}

TEST(SegrModel, CovariateMasksPairwiseAndTheDependenceCombosFollowTheSexEffect) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    const int32_t N = doc.m_nIndividuals;
    d.Choose(kCovariate, 1);  // Age
    model.OnCovariateChanged();
    EXPECT_EQ(model.m_settings.W(1), 3);
    EXPECT_EQ(model.m_trait.m_strCovariate, "Age");
    const std::vector<float>& dat = model.m_trait.m_pWork->dat;
    const std::vector<float>& tdat = model.m_trait.m_pWork->tdat;
    // Row 4: Len 9 but Age missing -> both missing, in both halves; row 9: both measured.
    EXPECT_GE(dat[4], R);
    EXPECT_GE(tdat[4], R);
    EXPECT_GE(dat[N + 4], R);
    EXPECT_EQ(dat[9], 13.0f);
    EXPECT_EQ(tdat[9], 10.0f);
    // Row 7: Len missing -> Age missing too.
    EXPECT_GE(tdat[7], R);
    // The statistics over the pairs: Len of rows 2, 3, 5, 6, 8, 9, 10, 11, 12.
    const double values[] = {8, 12, 11, 10, 7, 13, 10, 14, 6};
    double sum = 0, squares = 0;
    for (double v : values) {
        sum += v;
        squares += v * v;
    }
    EXPECT_NEAR(model.m_stats.mean, sum / 9, 1e-5);
    EXPECT_NEAR(model.m_stats.variance, (squares - sum * sum / 9) / 8, 1e-4);
    EXPECT_EQ(model.m_stats.max, 14.0);
    EXPECT_EQ(model.m_stats.min, 6.0);
    // With a covariate the male (common) dependence combo opens; sex effect opens the other.
    EXPECT_TRUE(controls.IsEnabled(kMaleDependence));
    EXPECT_FALSE(controls.IsEnabled(kFemaleDependence));
    d.Choose(kMaleDependence, 1);
    model.OnMaleDependenceChanged();
    EXPECT_EQ(model.m_settings.W(6), 1);
    struct Case {
        int sexEffect;
        bool male, female;
    } cases[] = {{1, true, true}, {0, true, false}};
    for (const Case& c : cases) {
        d.Choose(kSexEffect, c.sexEffect);
        model.OnSexEffectChanged();
        EXPECT_EQ(controls.IsEnabled(kMaleDependence), c.male) << c.sexEffect;
        EXPECT_EQ(controls.IsEnabled(kFemaleDependence), c.female) << c.sexEffect;
        EXPECT_EQ(model.m_settings.W(6), 0);  // reset to "None"
        EXPECT_EQ(controls.GetCurSel(kMaleDependence), 0);
    }
    // Without a covariate neither opens, whatever the sex effect.
    d.Choose(kCovariate, 0);
    model.OnCovariateChanged();
    d.Choose(kSexEffect, 1);
    model.OnSexEffectChanged();
    EXPECT_FALSE(controls.IsEnabled(kMaleDependence));
    EXPECT_FALSE(controls.IsEnabled(kFemaleDependence));
}

TEST(SegrModel, ATraitChangeResetsCovariateOptionsAndRows) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    d.Choose(kCovariate, 1);
    model.OnCovariateChanged();
    d.Choose(kSexEffect, 1);
    model.OnSexEffectChanged();
    d.Choose(kTransmission, 2);
    model.OnTransmissionChanged();
    EXPECT_EQ(model.m_settings.W(8), 1);
    for (int r : {3, 12, 40}) {
        model.m_rows[r].position = 2;
        model.m_rows[r].estimate = 1;
        model.m_rows[r].link = 5;
    }
    d.Choose(kTrait, 1);  // Length
    model.OnTraitChanged();
    EXPECT_EQ(model.m_trait.m_strTrait, "Length");
    EXPECT_EQ(model.m_trait.m_nTraitKey, 2);
    EXPECT_EQ(model.m_trait.m_strCovariate, "none");
    EXPECT_EQ(controls.GetCurSel(kCovariate), 0);
    for (int id : {kAscertainment, kGenotypes, kAssortative, kSexEffect, kMaleDependence, kFemaleDependence,
                   kTransmission})
        EXPECT_EQ(controls.GetCurSel(id), 0) << id;
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 13}) EXPECT_EQ(model.m_settings.W(w), 0) << w;
    for (int r = 0; r < 50; ++r) {
        EXPECT_EQ(model.m_rows[r].position, -1) << r;
        EXPECT_EQ(model.m_rows[r].estimate, 0) << r;
        EXPECT_EQ(model.m_rows[r].link, -1) << r;
    }
    // Length is measured in pedigree A only: B is left out.
    EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), "   1");
    EXPECT_EQ(controls.GetControlText(kMaskedPedigrees), "   1");
    EXPECT_EQ(model.m_trait.m_pWork->luk[1], 1);
    // Defaults from Length's values 1..6 (rows 2-7) and 7, 8: mean 4.5.
    EXPECT_NEAR(model.m_rows[4].value, 4.5, 1e-6);
}

TEST(SegrModel, DefaultParametersKeepHeldValuesAndAverageAdditiveRows) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    const double mean = model.m_stats.mean;
    const double sd = std::sqrt(static_cast<double>(model.m_stats.variance));
    // In the panel: the homozygote means estimated (moved away), the heterozygote additive,
    // a variance held at a value of the user's.
    panel.m_rows[3].estimate = 1;
    panel.m_rows[3].value = 100;
    panel.m_rows[5].estimate = 1;
    panel.m_rows[5].value = -100;
    panel.m_rows[4].estimate = 0;
    panel.m_rows[4].constraintCode = -1;
    panel.m_rows[4].value = 55;
    panel.m_rows[13].estimate = 0;
    panel.m_rows[13].constraintCode = -2;
    panel.m_rows[13].value = 7.5;
    panel.m_rows[13].upper = 1;
    model.OnDefaultParameters();
    EXPECT_NEAR(panel.m_rows[3].value, mean - sd, 1e-5);
    EXPECT_NEAR(panel.m_rows[5].value, mean + sd, 1e-5);
    EXPECT_NEAR(panel.m_rows[4].value, mean, 1e-5);  // the mean of its neighbours
    EXPECT_EQ(panel.m_rows[13].value, 7.5);           // held: kept
    EXPECT_NEAR(panel.m_rows[13].upper, 10 * model.m_stats.variance, 1e-4);  // its limits reset
}

TEST(SegrModel, ReopeningAStagedModelKeepsValuesAndReplacesSteps) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    staging.variantLoaded = 1;
    staging.traitName = "Len";
    staging.covariateName = "none";
    staging.settings.Clear(kCodeSegregation);
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13}) staging.settings.W(w) = 0;
    staging.settings.W(8) = -1;  // Equal
    staging.settings.W(2) = 1;   // AMF
    for (int r = 0; r < 50; ++r) {
        staging.params[r].value = 1000 + r;
        staging.params[r].step = 77;
        staging.params[r].upper = 2000;
        staging.params[r].lower = -2000;
    }
    doc.Work_Array->luk = {0, 1};
    doc.Work_Array->m_maskCopy = {0, 1};
    ASSERT_TRUE(model.InitModel());
    EXPECT_EQ(staging.variantLoaded, 0);
    EXPECT_EQ(controls.GetCurSel(kTransmission), 1);
    EXPECT_EQ(controls.GetCurSel(kAscertainment), 1);
    EXPECT_EQ(model.m_settings.W(8), -1);
    EXPECT_EQ(model.m_trait.m_pWork->luk, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(model.m_rows[4].value, 1004);
    EXPECT_EQ(model.m_rows[4].upper, 2000);
    // Steps: 0.1 x (largest - smallest) of Len in pedigree A (13 - 7) for the means, 0.05 of
    // the width of the transmission rows.
    EXPECT_NEAR(model.m_rows[4].step, 0.6, 1e-6);
    EXPECT_NEAR(model.m_rows[38].step, 0.05, 1e-9);
}

TEST(SegrModel, RunsThatCannotStartChangeNothing) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    ASSERT_TRUE(model.InitModel());
    d.Choose(kTrait, 4);  // One: a single value
    model.OnTraitChanged();
    model.OnRun();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Insufficient measured individuals for trait One!"});
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_TRUE(std::isfinite(panel.m_rows[4].value));
    // Another maximisation running: the refusal, and an Add Trait run is not left pending.
    boxes.Clear();
    d.Choose(kTrait, 0);
    model.OnTraitChanged();
    panel.m_nRunType = kRunRank;
    model.m_nOutputKind = 1;
    g_bMaximizing.store(1);
    model.OnRun();
    g_bMaximizing.store(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgMaximizationRunning});
    EXPECT_EQ(panel.m_nRunType, 0);
    EXPECT_EQ(model.m_nOutputKind, 0);
    EXPECT_EQ(doc.Work_Array->dat.size(), 0u);  // nothing handed to the document
}

}  // namespace
