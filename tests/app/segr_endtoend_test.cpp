// A segregation analysis run from the program on the bundled example: the window's
// estimates against the library's own maximisation on arrays built here from the document,
// Cancel, the one-run-at-a-time refusal and the Pedigree LH column against a direct ranking.
#include <QDir>
#include <array>
#include <cmath>
#include <vector>

#include "archive/formatnumber.h"
#include "library/interface/vesku_dll.h"
#include "optim/optim.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "direct_sample.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kCancel;
using orv::segr_ids::kRun;
using orv::segr_ids::kSave;


// The library's parameter set of the panel's rows as they stand: each shown segregation row
// fills its slot; a held row is marked fixed.
struct DirectParameters {
    // Indexed by each row's slot and zero-initialised, so any slot that no shown row fills stays
    // zero.
    std::array<double, 30> values{}, steps{}, upper{}, lower{};
    std::array<int32_t, 60> estimate{}, links{};
    std::array<char, 60> marks{};
};

DirectParameters FromRows(const orv::CParamTable& panel) {
    DirectParameters d;
    // Every link starts at -1 and every mark at '*', so a slot with no row is passed to the
    // library as fixed.
    d.links.fill(-1);
    d.marks.fill('*');
    for (int r : panel.m_shown) {
        // Rows numbered 50 and above are skipped, as in ShownRows; only the lower rows carry
        // segregation parameters.
        if (r >= 50) continue;
        const orv::ParamRow& p = panel.m_rows[r];
        // The slot indexes std::array with operator[], which has no bounds check, so it must lie
        // in 0..29.
        const size_t s = static_cast<size_t>(p.slot);
        d.values[s] = p.value;
        d.steps[s] = p.step;
        d.upper[s] = p.upper;
        d.lower[s] = p.lower;
        d.estimate[s] = p.estimate;
        // A blank mark means estimated and '*' means held, matching the row's estimate flag.
        d.marks[s] = p.estimate != 0 ? ' ' : '*';
    }
    return d;
}

::ModelSettings PlainSettings() {
    ::ModelSettings m{};
    // Every field is set explicitly even though the struct is value-initialised; four of them take
    // -1 rather than 0.
    m.covariateMatrix = 0;
    m.ascertainment = 0;
    m.genotypeDistribution = 0;
    m.assortativeMating = 0;
    m.sexEffect = 0;
    m.covariateTypeMale = 0;
    m.covariateTypeFemale = 0;
    m.transmissionCode = 0;
    m.modelCode = 0;
    m.modelRows = 0;
    m.modelOption1 = 0;
    m.modelOption2 = -1;
    m.modelOption3 = 0;
    m.modelOption4 = -1;
    m.word15 = -1;
    m.word16 = -1;
    return m;
}

// Hands the library the sample arrays, the parameter set, the model settings and the covariate
// settings in that order, before tamsel or SegRank is called. The output pointer is null for a
// maximisation and points to a per-individual column for a ranking; 1e8 is passed as the same
// sentinel the tests use for unscored individuals.
void Register(DirectSample& s, DirectParameters& d, float* output) {
    getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
             s.probStat.data(), s.luk.data(), 1e8f, output, nullptr);
    getOptpar(d.values.data(), d.steps.data(), d.upper.data(), d.lower.data(), d.estimate.data(), d.marks.data(),
              d.links.data(), 1e-6f, 0.5f, 1e-21f);
    const ::ModelSettings m = PlainSettings();
    getModel(&m);
    float centring[6] = {};
    // Only the first frequency is 1; the remaining 99 stay zero.
    float freq[100] = {1.0f};
    getCovpar(0, 0, 0, 0, centring, freq);
}

TEST_F(SegrEndToEnd, RunMatchesTheLibrarysOwnMaximisation) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    orv::CParamTableDlg* panel = dlg->Panel();
    const orv::TraitChar* trait = doc->GetTrait(dlg->m_trait.m_nTraitKey);
    ASSERT_NE(trait, nullptr);
    // The start is copied from the rows before Run changes them; it serves both to check that
    // estimates moved and as the library's own starting point.
    DirectParameters start = FromRows(*panel);
    DirectSample sample = BuildSample(*doc, *trait);

    dlg->SendCommand(kRun);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
    EXPECT_TRUE(dlg->IsEnabled(kSave));
    EXPECT_FALSE(dlg->IsEnabled(kRun));  // Run waits for Save
    ASSERT_NE(panel->m_pOptim, nullptr);  // kept for Save

    // The run went somewhere: a finite log-likelihood and estimates away from the start.
    EXPECT_TRUE(std::isfinite(panel->m_pOptim->m_lnL));
    // Besides being finite, the log-likelihood must not be an enormous negative number.
    EXPECT_GT(panel->m_pOptim->m_lnL, -1e17);
    // This must be counted before tamsel runs, because the later comparisons rely on tamsel
    // leaving its estimates in start.values.
    int moved = 0;
    for (int r : panel->m_shown)
        if (r < 50 && panel->m_rows[r].estimate != 0 &&
            panel->m_rows[r].value != start.values[static_cast<size_t>(panel->m_rows[r].slot)])
            ++moved;
    EXPECT_GT(moved, 0);

    int32_t status = 0;
    double lnL = 0.0;
    Register(sample, start, nullptr);
    // tamsel must return 0, and it reports its status and log-likelihood through the last two
    // pointers.
    ASSERT_EQ(tamsel(sample.P, sample.N, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL), 0);
    // The tolerance is relative: 1e-9 of the library's |lnL|.
    EXPECT_NEAR(panel->m_pOptim->m_lnL, lnL, 1e-9 * std::fabs(lnL));
    for (int r : panel->m_shown) {
        if (r >= 50 || panel->m_rows[r].estimate == 0) continue;
        EXPECT_NEAR(panel->m_rows[r].value, start.values[static_cast<size_t>(panel->m_rows[r].slot)], 1e-9)
            << "row " << r;
    }
    // The displayed log-likelihood must be exactly the formatted panel value.
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kLnL), orv::FormatNumber(panel->m_lnL));

    // The window after the run, for a person to look at.
    w->showNormal();
    w->resize(960, 680);
    Pump();
    // The screenshot is written to the test artifact directory; the test fails if saving it fails.
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("segregation_window.png")));
}

TEST_F(SegrEndToEnd, CancelAtTheFirstProgressEndsWithTheErrorOnce) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    orv::CParamTableDlg* panel = dlg->Panel();
    bool cancelled = false;
    int32_t appFlagAfterCancel = -1, docFlagAfterCancel = -1;
    auto shown = panel->m_onProgress;
    // The original callback is captured by value so that it stays alive and keeps updating the
    // display after m_onProgress is replaced. Only the first progress call sends Cancel and
    // samples both running flags; later calls just forward.
    panel->m_onProgress = [&, shown](double lnL, int32_t iteration) {
        shown(lnL, iteration);
        if (cancelled) return;
        cancelled = true;
        dlg->SendCommand(kCancel);
        appFlagAfterCancel = orv::g_bMaximizing.load();
        docFlagAfterCancel = doc->m_bMaximizing.load();
    };
    dlg->SendCommand(kRun);
    EXPECT_FALSE(dlg->IsEnabled(kRun));
    ASSERT_TRUE(WaitForEnd());
    Pump();
    EXPECT_TRUE(cancelled);
    // The running flags stay set until the run has ended.
    EXPECT_EQ(appFlagAfterCancel, 1);
    EXPECT_EQ(docFlagAfterCancel, 1);
    EXPECT_EQ(orv::g_bMaximizing.load(), 0);
    EXPECT_EQ(doc->m_bMaximizing.load(), 0);
    // Cancellation surfaces as the failure message, shown exactly once, and no optimiser is kept
    // for Save.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFailed});
    EXPECT_FALSE(dlg->IsEnabled(kSave));
    EXPECT_TRUE(dlg->IsEnabled(kRun));
    EXPECT_EQ(panel->m_pOptim, nullptr);
    EXPECT_FALSE(panel->IsRunning());
}

TEST_F(SegrEndToEnd, ASecondWindowsRunDuringARunIsRefused) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* first = Launch(*ViewOf(doc), doc);
    orv::CChildButton* second = Launch(*ViewOf(doc), doc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    first->Dialog()->SendCommand(kRun);
    // The second Run arrives while the first is still going, so it is refused with the running
    // message and leaves the second window's state untouched.
    second->Dialog()->SendCommand(kRun);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgMaximizationRunning});
    EXPECT_FALSE(second->Dialog()->Panel()->IsRunning());
    EXPECT_TRUE(second->Dialog()->IsEnabled(kRun));
    EXPECT_EQ(second->Dialog()->Panel()->m_pOptim, nullptr);
    ASSERT_TRUE(WaitForEnd());
    // Only the first window's run finishes, so the finished message appears once.
    EXPECT_EQ(CountBox(orv::CSegrModel::kMsgFinished), 1);
    // Closing is refused only while the window's own run goes on.
    second->close();
    Pump();
    EXPECT_EQ(Newest(doc), first);
}

TEST_F(SegrEndToEnd, PedigreeLikelihoodColumnEqualsADirectRanking) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    orv::CParamTableDlg* panel = dlg->Panel();
    const orv::TraitChar* trait = doc->GetTrait(dlg->m_trait.m_nTraitKey);
    ASSERT_NE(trait, nullptr);
    DirectParameters at = FromRows(*panel);
    DirectSample sample = BuildSample(*doc, *trait);
    // The key and the trait count are read before the command, because the added trait takes this
    // key in its "SLH" name and lengthens the list by exactly one.
    const int32_t key = doc->m_nNextTraitKey;
    const size_t traits = doc->traitList.size();

    w->OnCmdMsg(orv::res::ID_ADD_TRAIT_PEDIGREE_LH, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    const orv::TraitChar& added = *doc->traitList.back();
    EXPECT_EQ(added.m_strName, "SLH" + std::to_string(key));
    EXPECT_EQ(added.m_nType, orv::TraitChar::kReal);
    EXPECT_EQ(added.m_nOriginKind, 6);
    EXPECT_EQ(added.m_strDescription, "SpecLH of Segregation Model\r\nTrait " + trait->m_strName + "\r\nCovariate none");
    EXPECT_EQ(added.m_strOrigin.rfind("SpecLH of Segregation Model\r\nTrait " + trait->m_strName +
                                          "\r\nCovariate none\r\nParameters:",
                                      0),
              0u);
    // The optimiser went at once; Run and Save both end enabled; the next Run is plain.
    EXPECT_EQ(panel->m_pOptim, nullptr);
    EXPECT_TRUE(dlg->IsEnabled(kRun));
    EXPECT_EQ(panel->m_nRunType, 0);

    // Prefilled with the 1e8 sentinel, so individuals the ranking leaves unscored compare equal to
    // the column's unscored entries.
    std::vector<float> direct(static_cast<size_t>(sample.N), 1e8f);
    Register(sample, at, direct.data());
    // SegRank writes into the direct buffer that Register passed as output.
    ASSERT_EQ(SegRank(sample.P, sample.N), 0);
    const float* column = doc->pxmas[added.m_nSlot].get();
    int scored = 0;
    for (int32_t i = 0; i < sample.N; ++i) {
        // EXPECT_FLOAT_EQ allows a difference of up to four units in the last place.
        EXPECT_FLOAT_EQ(column[i], direct[static_cast<size_t>(i)]) << "individual " << i;
        scored += column[i] < 1e8f ? 1 : 0;
    }
    EXPECT_GT(scored, 0);
}

}  // namespace
