// The bi-cross-sectional segregation dialog's logic over a control map: the two
// cross-sections at open, their masks and counts, the pooled statistics against sums
// written here, the covariates paired with their traits, the checks of Run, the re-opening
// of a stored model and the model's description with and without a run.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/formatnumber.h"
#include "fake_library.h"
#include "framework/core/msgbox.h"
#include "models/segrbicross.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::segr_ids;

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

const std::vector<float> kLen = {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6};
const std::vector<float> kWid = {R, R, 3, 5, R, 4, 6, 2, R, 7, R, R, R};

void MakeSample(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", kLen, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Wid", kWid, R);
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Age", {M, M, 70, 68, M, 41, 39, 40, 12, 10, 45, 44, 15},
                               M);
}

// The dialog over a control map; its pedigree list leaves out the pedigree it is told to.
class Dialog : public CSegrBiCrossModel {
public:
    using CSegrBiCrossModel::CSegrBiCrossModel;
    int32_t leaveOut = -1;
    void RunPedigreeSelection() override {
        if (leaveOut >= 0) m_trait.m_pWork->luk[static_cast<size_t>(leaveOut)] = 1;
    }
};

struct Fixture {
    Fixture() {
        MakeSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    Fixture(const Fixture&) = delete;
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    Dialog model{doc, staging, controls};
    MessageBoxRecorder boxes;
};

TEST(BiCross, OpensOnTheFirstTwoTraitsWithBothMasksAndCounts) {
    Fixture f;
    EXPECT_EQ(f.model.m_settings.W(16), -1);  // the constructor's word, until the lists are used
    ASSERT_TRUE(f.model.InitModel());
    EXPECT_EQ(f.model.m_settings.Code(), kCodeBiCross);
    EXPECT_EQ(f.model.m_settings.W(16), 0);
    EXPECT_EQ(f.Items(kTrait), (std::vector<std::string>{"Len", "Wid", "Age"}));
    EXPECT_EQ(f.Items(bivar_ids::kSecondTrait), (std::vector<std::string>{"Len", "Wid", "Age"}));
    EXPECT_EQ(f.Items(bivar_ids::kSecondCovariate), (std::vector<std::string>{"None", "Age"}));
    EXPECT_TRUE(f.controls.IsShown(bivar_ids::kSecondTrait));
    EXPECT_TRUE(f.controls.IsShown(bivar_ids::kSecondCovariate));
    EXPECT_EQ(f.model.m_trait.m_strTrait, "Len");
    EXPECT_EQ(f.model.m_second.m_strTrait, "Wid");
    EXPECT_EQ(f.model.m_second.m_nTraitKey, 2);
    // Len is usable in A and B, Wid in A only: a pedigree usable for one stays in both.
    EXPECT_EQ(f.model.m_trait.m_pWork->luk, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(f.model.m_second.m_pWork->luk, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(f.controls.GetControlText(kIncludedPedigrees), "   2");
    EXPECT_EQ(f.controls.GetControlText(kMaskedPedigrees), "   0");
    EXPECT_EQ(f.controls.GetControlText(kIncludedIndividuals), "10, 6, 5");
    EXPECT_EQ(f.controls.GetControlText(kMaskedIndividuals), "0, 0, 0");
    EXPECT_EQ(FormatTripleCount(120, 118, 115), "120, 118, 115");
    // The panel has the self correlation w.
    EXPECT_NE(f.panel.m_rows[49].position, -1);
    EXPECT_EQ(f.panel.m_rows[49].lower, -1.0);

    // The pedigree list's exclusion holds for both cross-sections.
    f.model.leaveOut = 1;
    f.model.OnPedigreeList();
    EXPECT_EQ(f.model.m_second.m_pWork->luk, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(f.controls.GetControlText(kIncludedIndividuals), "7, 6, 5");
    EXPECT_EQ(f.controls.GetControlText(kMaskedIndividuals), "3, 0, 0");
}

TEST(BiCross, PooledStatisticsAgainstDirectSums) {
    Fixture f;
    ASSERT_TRUE(f.model.InitModel());
    double n = 0, sum = 0, squares = 0, hi = -1e16, lo = 1e16;
    for (size_t i = 2; i < kLen.size(); ++i)
        for (float v : {kLen[i], kWid[i]})
            if (v < R) ++n, sum += v, squares += double(v) * v, hi = std::max<double>(hi, v), lo = std::min<double>(lo, v);
    ASSERT_EQ(n, 16);
    EXPECT_EQ(f.model.m_stats.n, 16);
    EXPECT_NEAR(f.model.m_stats.mean, sum / n, 1e-5);
    EXPECT_NEAR(f.model.m_stats.variance, (squares - sum * sum / n) / (n - 1), 1e-3);
    EXPECT_EQ(f.model.m_stats.max, hi);
    EXPECT_EQ(f.model.m_stats.min, lo);
}

TEST(BiCross, CovariatesArePairedWithTheirOwnCrossSection) {
    Fixture f;
    ASSERT_TRUE(f.model.InitModel());
    const size_t N = static_cast<size_t>(f.doc.m_nIndividuals);
    f.controls.SetCurSel(bivar_ids::kSecondCovariate, 1);  // Age for the second
    f.model.OnSecondCovariateChanged();
    EXPECT_EQ(f.model.m_settings.W(16), 3);
    EXPECT_EQ(f.model.m_second.m_strCovariate, "Age");
    const auto& dat2 = f.model.m_second.m_pWork->dat;
    const auto& tdat2 = f.model.m_second.m_pWork->tdat;
    // Row 4: Wid missing -> Age missing; row 8: Age 12 but Wid missing; row 2 both measured.
    EXPECT_GE(tdat2[4], R);
    EXPECT_GE(tdat2[N + 4], R);
    EXPECT_EQ(dat2[2], 3.0f);
    EXPECT_EQ(tdat2[2], 70.0f);
    // The first cross-section keeps no covariate, and without both no covariate statistics.
    EXPECT_EQ(f.model.m_settings.W(1), 0);
    EXPECT_EQ(f.model.m_trait.m_pWork->m_covariateStats.freq[0], 1.0f);
    f.controls.SetCurSel(kCovariate, 1);
    f.model.OnCovariateChanged();
    EXPECT_GE(f.model.m_trait.m_pWork->dat[4], R);  // Age missing at row 4 takes Len with it
    // Both covariates: one record pooled over the individuals measured in either.
    const CovariateStats& cs = f.model.m_trait.m_pWork->m_covariateStats;
    double count = 0, sum = 0;
    const std::vector<double> age = {M, M, 70, 68, M, 41, 39, 40, 12, 10, 45, 44, 15};
    for (size_t i = 2; i < kLen.size(); ++i) {
        if (kLen[i] < R && age[i] < M) ++count, sum += age[i];
        if (kWid[i] < R && age[i] < M) ++count, sum += age[i];
    }
    EXPECT_NEAR(cs.mean, sum / count, 1e-4);
    EXPECT_EQ(std::memcmp(&cs, &f.model.m_second.m_pWork->m_covariateStats, sizeof cs), 0);
    // A new second trait drops the second covariate only.
    f.controls.SetCurSel(bivar_ids::kSecondTrait, 2);
    f.model.OnSecondTraitChanged();
    EXPECT_EQ(f.model.m_settings.W(16), 0);
    EXPECT_EQ(f.model.m_settings.W(1), 3);
    EXPECT_EQ(f.model.m_second.m_strTrait, "Age");
}

TEST(BiCross, RunChecks) {
    const std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // R = 0.98 exactly: centred integers, squares 50, cross products 49, divisor 8.
    const std::vector<float> x98 = {4, -4, 3, -3, 0, 0, 0, 0, 0}, y98 = {3, -4, 4, -3, 0, 0, 0, 0, 0};
    const std::vector<float> y981 = {0, 2, 2, 3, 5, 7, 6, 9, 11, 11};  // R = 0.98039...
    EXPECT_FALSE(CheckTraitPair(x98, y98, "a", "b", kBiCrossChecks).has_value());
    const auto refused = CheckTraitPair(ten, y981, "a", "b", kBiCrossChecks);
    ASSERT_TRUE(refused.has_value());
    // R of these values by hand: 0.98039069...
    EXPECT_EQ(*refused, "Two trait cross-sections are linearly dependent , R = " + FormatNumber(0.9803906932) + " !");
    const std::vector<float> one = {1, R}, other = {2, 3};
    EXPECT_EQ(*CheckTraitPair(one, other, "a", "b", kBiCrossChecks),
              "Number of individuals measured on two cross-sections less then 2 !");

    // Through Run: the same trait twice, and an ascertainment the library refuses.
    fakelib::FakeLibrary fake;
    Fixture f;
    ASSERT_TRUE(f.model.InitModel());
    f.controls.SetCurSel(bivar_ids::kSecondTrait, 0);
    f.model.OnSecondTraitChanged();
    f.model.OnRun();
    EXPECT_EQ(f.boxes.Texts(), std::vector<std::string>{kMsgSameCrossSection});
    EXPECT_EQ(f.boxes.Boxes()[0].caption, "vesku1");
    f.boxes.Clear();
    f.model.OnSave();
    EXPECT_EQ(f.boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgSameTrait});
    f.boxes.Clear();
    f.controls.SetCurSel(bivar_ids::kSecondTrait, 1);
    f.model.OnSecondTraitChanged();
    f.model.m_settings.Segr().ascertainment = 5;  // a stored model of a simulated sample
    f.model.m_settings.Segr().genotypes = 2;
    f.model.OnRun();
    EXPECT_EQ(f.boxes.Texts(),
              std::vector<std::string>{"The ascertainment correction AMF_Int is not available for this bivariate model !"});
    EXPECT_EQ(f.boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(fake.Count("Bivariate"), 0);
    EXPECT_FALSE(f.panel.IsRunning());
}

TEST(BiCross, ReopeningRestoresBothCrossSections) {
    Fixture f;
    f.staging.variantLoaded = 1;
    f.staging.traitName = "Len";
    f.staging.covariateName = "none";
    orv::ModelSettings stored;
    stored.Clear(kCodeBiCross);
    for (int w = 1; w <= 8; ++w) stored.W(w) = 0;
    stored.W(15) = 3;  // Age as the second cross-section
    stored.W(16) = 3;  // with Age as its covariate
    f.staging.settings = stored;
    for (int r = 0; r < kParamRows; ++r) f.staging.params[static_cast<size_t>(r)].position = -1;
    ASSERT_TRUE(f.model.InitModel());
    EXPECT_EQ(f.model.m_trait.m_strTrait, "Len");
    EXPECT_EQ(f.controls.ItemText(bivar_ids::kSecondTrait, f.controls.GetCurSel(bivar_ids::kSecondTrait)), "Age");
    EXPECT_EQ(f.controls.ItemText(bivar_ids::kSecondCovariate, f.controls.GetCurSel(bivar_ids::kSecondCovariate)),
              "Age");
    EXPECT_EQ(f.model.m_second.m_nTraitKey, 3);
    EXPECT_EQ(f.model.m_settings.W(15), 3);
    EXPECT_EQ(f.model.m_settings.W(16), 3);
    EXPECT_EQ(f.model.m_settings.Code(), kCodeBiCross);
    EXPECT_EQ(f.staging.variantLoaded, 0);
}

class BiCrossRun : public ::testing::Test {
protected:
    fakelib::FakeLibrary fake;
    // One for the program's life: a worker that has posted its end may still be leaving
    // the dispatcher's Post when a test ends.
    static orvtest::QueueDispatcher& Dispatcher() {
        static orvtest::QueueDispatcher d;
        return d;
    }
    orvtest::QueueDispatcher& ui = Dispatcher();
    void SetUp() override { SetUiDispatcher(&ui); }
    void TearDown() override {
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        SetUiDispatcher(nullptr);
        g_bMaximizing.store(0);
    }
};

TEST_F(BiCrossRun, DescriptionWithAndWithoutAnOptimiser) {
    Fixture f;
    ASSERT_TRUE(f.model.InitModel());
    f.panel.m_rows[49].value = 0.375;
    // No run: an optimiser is prepared from the rows, as Save does.
    auto d = f.model.BuildModelDescription("plain", nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(f.panel.m_pOptim, nullptr);
    EXPECT_EQ(d->fromRun, 0);
    EXPECT_EQ(d->nParams60, 60);
    EXPECT_EQ(d->values60[30], 0.375);  // w
    EXPECT_EQ(d->settings->Code(), kCodeBiCross);
    EXPECT_EQ(d->settings->W(10), 0);
    EXPECT_EQ(d->rows, f.panel.m_rows.data());
    EXPECT_EQ(d->staged, nullptr);
    // Both cross-sections share the parameters: slot 32 is linked to slot 2.
    EXPECT_EQ(f.panel.m_pOptim->m_links[32], 2);
    f.panel.DeleteOptim();

    // A run: Bivariate with the second cross-section, and the description from its optimiser.
    fake.SetBody([](const fakelib::ExportContext& c) {
        *c.lnL = -5.0;
        return 0;
    });
    f.model.OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return !f.panel.IsRunning(); }));
    EXPECT_EQ(fake.Count("Bivariate"), 1);
    EXPECT_EQ(f.boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFinished});
    ASSERT_NE(f.panel.m_pOptim, nullptr);
    EXPECT_EQ(f.panel.m_pOptim->m_settings.W(15), 2);
    EXPECT_EQ(f.panel.m_pOptim->m_inputs.trait2, f.model.m_second.m_pWork->dat);
    d = f.model.BuildModelDescription("fitted", nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fromRun, 1);
    EXPECT_EQ(d->lnL, -5.0f);
}

}  // namespace
