// The variance-component windows on the bundled example with the computing library: a run
// on Height (univariate and quasi model) against the library's own VarianceComponent called
// here on arrays built from the document, with the relative pairs of the test kit's pair
// classifier; Add Trait/Adjusted with Cholesterol as a multiple covariate against the
// adjusted values of that call; Cancel at the first progress read-out; and a run saved in
// a results table and reopened from it.
#include <QDir>
#include <QFile>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "app/launchers.h"
#include "app/strviev.h"
#include "direct_sample.h"
#include "vc_direct.h"
#include "framework/ui/modalrunner.h"
#include "kit/varcomp_kit.h"
#include "library/interface/vesku_dll.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "results/archtables.h"
#include "results/ui/savetabledlg.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;

class VarCompEndToEnd : public SegrTest {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        SegrTest::TearDown();
    }
    orv::CMarSegChild* OpenFromTree(orv::CVesku1Doc* doc, uint32_t command) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr) return nullptr;
        orv::CSTrViev* tree = nullptr;
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
        if (tree == nullptr) return nullptr;
        tree->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return Newest(doc);
    }
    orv::CMarSegChild* OpenFromMenu(orv::CVesku1Doc* doc, uint32_t command) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr) return nullptr;
        view->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return Newest(doc);
    }
    static orv::CMarSegChild* Newest(orv::CVesku1Doc* doc) {
        return doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    bool RunToEnd(orv::CVarCompModelDlg* d) {
        m_boxes->Clear();
        d->SendCommand(kRun);
        return orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 120000);
    }
};

TEST_F(VarCompEndToEnd, HeightAgreesWithTheLibrarysOwnCall) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    struct Case {
        uint32_t command;
        bool fromTree;
        int32_t code;
        const char* picture;
    };
    for (const Case& c : {Case{orv::res::ID_VC_UNIVARIATE, false, 9, "vc_window_run.png"},
                          Case{orv::res::ID_QUASI_UNIVARIATE, true, 15, "quasi_vc_window_run.png"}}) {
        SCOPED_TRACE(c.code);
        orv::CMarSegChild* w = c.fromTree ? OpenFromTree(doc, c.command) : OpenFromMenu(doc, c.command);
        ASSERT_NE(w, nullptr);
        auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
        ASSERT_NE(d, nullptr);
        d->Choose(kTrait, d->FindExact(kTrait, "Height"));
        ASSERT_EQ(d->Model().m_trait.m_strTrait, "Height");
        ASSERT_EQ(d->Model().m_settings.Code(), c.code);
        const orv::CParamTableDlg* panel = d->Panel();
        // The checks a Run makes first may fix components the sample cannot tell apart.
        ASSERT_EQ(d->Model().CheckRunData(), 0);
        const VcParameters start = FromPanel(*panel, c.code);
        const orv::ModelSettings words = d->Model().m_settings;
        const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
        ASSERT_NE(height, nullptr);
        DirectSample sample = BuildSample(*doc, *height);
        kit::RelativePairTables pairs = KitPairs(*doc, sample);

        ASSERT_TRUE(RunToEnd(d));
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
        ASSERT_TRUE(panel->m_pOptim);
        // What the window handed over: the test's own mask.
        EXPECT_EQ(panel->m_pOptim->m_inputs.mask, sample.luk);

        const DirectRun direct = CallVarianceComponent(sample, start, words, pairs, nullptr, nullptr);
        ASSERT_EQ(direct.result, 0);
        ASSERT_TRUE(std::isfinite(direct.lnL));
        EXPECT_NEAR(panel->m_pOptim->m_lnL, direct.lnL, 1e-10);
        ASSERT_EQ(direct.reported.size(), 60u);
        int estimated = 0;
        for (int s = 0; s <= 56; ++s) {
            if (start.estimate[s] == 0) continue;
            ++estimated;
            EXPECT_NEAR(panel->m_rows[static_cast<size_t>(50 + s)].value, direct.reported[static_cast<size_t>(s)], 1e-10)
                << "row " << 50 + s;
        }
        EXPECT_GT(estimated, 0);
        EXPECT_TRUE(d->IsEnabled(kSave));

        // The window after the run, for a person to look at.
        w->showNormal();
        w->resize(1000, 720);
        Pump();
        EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(c.picture)));
        w->close();
        Pump();
    }
}

TEST_F(VarCompEndToEnd, AdjustedTraitWithCholesterolIsTheLibrarysOutput) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromTree(doc, orv::res::ID_VC_UNIVARIATE);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    d->Choose(kCovariateMode, 1);
    const int chol = d->FindExact(kCovariate, "Cholesterol");
    ASSERT_GE(chol, 0);
    d->SetCurSel(kCovariate, chol);
    d->SendCommand(kAddCovariate);
    ASSERT_EQ(d->Model().m_settings.W(14), 1);

    // The test's arrays: Height missing wherever Cholesterol is, the pedigrees counted again
    // on that, and Cholesterol as the one block of covariates.
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* cholesterol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(cholesterol, nullptr);
    DirectSample sample = BuildSample(*doc, *height);
    DirectSample covariate = BuildSample(*doc, *cholesterol);
    std::vector<float> block(covariate.dat.begin(), covariate.dat.begin() + sample.N);
    std::vector<float> column(doc->pxmas[height->m_nSlot].get(), doc->pxmas[height->m_nSlot].get() + sample.N);
    for (int32_t i = 0; i < sample.N; ++i)
        if (!(block[static_cast<size_t>(i)] < 1e8f)) doc->pxmas[height->m_nSlot][i] = 1e8f;
    sample = BuildSample(*doc, *height);
    std::copy(column.begin(), column.end(), doc->pxmas[height->m_nSlot].get());
    kit::RelativePairTables pairs = KitPairs(*doc, sample);
    ASSERT_EQ(d->Model().CheckRunData(), 0);
    const VcParameters start = FromPanel(*d->Panel(), 9);
    const orv::ModelSettings words = d->Model().m_settings;

    const int32_t next = doc->m_nNextTraitKey;
    m_boxes->Clear();
    // The window's mask is the test's, counted on the trait that Cholesterol leaves.
    EXPECT_EQ(d->Model().m_trait.m_pWork->luk, sample.luk);
    w->OnCmdMsg(orv::res::ID_ADD_TRAIT_ADJUSTED, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !d->Panel()->IsRunning(); }, 120000));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
    const int32_t key = doc->FindTraitKey("Adjustment" + std::to_string(next));
    ASSERT_GT(key, 0);
    const orv::TraitChar* t = doc->GetTrait(key);
    ASSERT_NE(t, nullptr);

    // Add Trait/Adjusted starts from its listed rows held at step 0: the direct call too.
    VcParameters held = start;
    for (int r : d->Panel()->m_shown)
        if (r >= 50) held.steps[static_cast<size_t>(r - 50)] = 0.0;
    std::vector<float> adjusted(static_cast<size_t>(sample.N), 1e8f);
    const DirectRun direct = CallVarianceComponent(sample, held, words, pairs, &block, adjusted.data());
    ASSERT_EQ(direct.result, 0);
    ASSERT_TRUE(d->Panel()->m_pOptim);
    EXPECT_NEAR(d->Panel()->m_pOptim->m_lnL, direct.lnL, 1e-10);
    int written = 0;
    for (int32_t i = 0; i < sample.N; ++i) {
        EXPECT_EQ(doc->pxmas[t->m_nSlot][i], adjusted[static_cast<size_t>(i)]) << i;
        if (adjusted[static_cast<size_t>(i)] < 1e8f) ++written;
    }
    EXPECT_GT(written, 0);
}

TEST_F(VarCompEndToEnd, CancelAtTheFirstProgressReadOut) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromMenu(doc, orv::res::ID_VC_UNIVARIATE);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    orv::CParamTableDlg* panel = d->Panel();
    bool cancelled = false;
    int32_t appFlagAfterCancel = -1;
    auto shown = panel->m_onProgress;
    panel->m_onProgress = [&, shown](double lnL, int32_t iteration) {
        shown(lnL, iteration);
        if (cancelled) return;
        cancelled = true;
        d->SendCommand(kCancel);
        appFlagAfterCancel = orv::g_bMaximizing.load();
    };
    ASSERT_TRUE(RunToEnd(d));
    Pump();
    EXPECT_TRUE(cancelled);
    // The running flag stays set until the run has ended; a stopped run says nothing.
    EXPECT_EQ(appFlagAfterCancel, 1);
    EXPECT_EQ(orv::g_bMaximizing.load(), 0);
    EXPECT_EQ(doc->m_bMaximizing.load(), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_TRUE(d->IsEnabled(kRun));
    EXPECT_TRUE(d->IsEnabled(kCancel));
    EXPECT_FALSE(panel->IsRunning());
}

TEST_F(VarCompEndToEnd, ARunSavedInATableReopensFromIt) {
    // The backup Save writes goes beside the copy of the example.
    const QString path = QString::fromStdString(ExamplePath());
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path.toStdString()));
    ASSERT_NE(doc, nullptr);
    orv::CMarSegChild* w = OpenFromMenu(doc, orv::res::ID_VC_UNIVARIATE);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    ASSERT_TRUE(RunToEnd(d));
    Pump();
    const double lnL = d->Panel()->m_pOptim->m_lnL;
    std::array<double, 57> values{};
    for (int s = 0; s <= 56; ++s) values[static_cast<size_t>(s)] = d->Panel()->m_rows[static_cast<size_t>(50 + s)].value;

    // Save in Table: a new table of the proposed name, the variant named by the user.
    int saveDialogs = 0;
    orv::SetModalRunner<orv::CSaveTableDlg>([&](orv::CSaveTableDlg& dlg) {
        ++saveDialogs;
        orv::CSaveTable& logic = dlg.Logic();
        logic.OnInitDialog();
        logic.OnSave();  // the empty box proposes a table name and waits
        EXPECT_EQ(logic.m_strTableBox, "Table.1");
        logic.m_strVariantBox = "Heights";
        logic.OnSave();
        return logic.m_bClosed ? orv::IDOK : orv::IDCANCEL;
    });
    d->SendCommand(kSave);
    Pump();
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables* table = orv::TableAt(*doc, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_nType, 9);
    EXPECT_EQ(table->GetTraitName(), "Height");
    ASSERT_EQ(table->m_variants.size(), 1u);
    const orv::Arch_column& variant = *table->m_variants[0];
    EXPECT_EQ(variant.GetName(), "Heights");
    EXPECT_EQ(variant.GetAnalysisCode(), 9);
    EXPECT_FLOAT_EQ(variant.GetLogLikelihood(), static_cast<float>(lnL));
    EXPECT_FALSE(d->Panel()->m_pOptim);  // Save lets the run go
    EXPECT_TRUE(d->IsEnabled(kRun));

    // The variant reopens in a new kind-3 window with the run's estimates in its rows.
    const size_t before = doc->childWindows.size();
    QWidget* reopened = ViewOf(doc)->OpenArchivedModel(variant, table->GetTraitName(), table->GetCovariateName(),
                                                       table->m_nType, nullptr);
    ASSERT_NE(reopened, nullptr);
    Pump();
    ASSERT_EQ(doc->childWindows.size(), before + 1);
    orv::CMarSegChild* again = Newest(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, w);
    auto* d2 = dynamic_cast<orv::CVarCompModelDlg*>(again->Dialog());
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->Model().m_trait.m_strTrait, "Height");
    int compared = 0;
    for (int r : d2->Panel()->m_shown) {
        if (r < 50) continue;
        ++compared;
        EXPECT_DOUBLE_EQ(d2->Panel()->m_rows[static_cast<size_t>(r)].value, values[static_cast<size_t>(r - 50)]) << r;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
