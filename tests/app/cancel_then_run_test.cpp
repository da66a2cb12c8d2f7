// A run that the user cancels, then a Run again: the next run is a real one, in a new window
// and in the same one, for the bivariate segregation window, the plain segregation window and
// the bivariate variance-component window. Every run goes through the windows' Run and Cancel
// buttons on a copy of the bundled example. The Cancel comes at a controlled point: at once
// after Run (the library sees it at its first check), or from the handler of the run's first
// progress report on the user-interface thread. The reference is a run of a fresh window from
// the same start: a cancelled run may leave nothing behind that changes the next one.
//
// And a bivariate run that the library cannot compute at its start says so, as the other
// model windows do: under Pi - Model the first trait's spouse row holds the ascertainment
// probability, 0 by default, with which no likelihood exists.
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "bivar_panes.h"
#include "models/bivarmodel.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanedlgs.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using Strings = std::vector<std::string>;

// Where the Cancel comes.
enum class CancelAt { Immediately, FirstReport };

class CancelThenRun : public SegrTest {
protected:
    // ---- The bivariate segregation window
    orv::CBivarFrame* LaunchBivariate(orv::CVesku1Doc* doc, int ascertainment = 0) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        auto* w = dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
        if (w == nullptr) return nullptr;
        ChooseTrait(TraitPane(0), "Height");
        ChooseTrait(TraitPane(1), "Cholesterol");
        if (ascertainment != 0) LDPane()->Choose(orv::segr_ids::kAscertainment, ascertainment);
        Pump();
        return w;
    }

    // The correlation of a member's two values (row 16 of the two-locus pane) held at 0, with
    // which members of proband code 1 without the first trait do not refuse the run.
    static void HoldCorrelationAtZero() {
        orv::ParamRow& r = LDPane()->Panel()->m_rows[16];
        r.estimate = 0;
        r.value = 0.0;
    }

    // Run in the bivariate window, then its end (the first message box, or none when the
    // run ended quietly). With a cancel point the Cancel button is pressed there.
    Strings BivariateRun(std::optional<CancelAt> cancel = std::nullopt) {
        m_boxes->Clear();
        QMetaObject::Connection hook;
        bool cancelled = false;
        if (cancel == CancelAt::FirstReport) {
            auto* lnL = qobject_cast<QLineEdit*>(RunPane()->GetDlgItem(orv::segr_ids::kLnL));
            EXPECT_NE(lnL, nullptr);
            if (lnL != nullptr)
                hook = QObject::connect(lnL, &QLineEdit::textChanged, [&cancelled] {
                    if (cancelled || !RunPane()->IsRunning()) return;
                    cancelled = true;
                    RunPane()->SendCommand(orv::segr_ids::kCancel);
                });
        }
        RunPane()->SendCommand(orv::segr_ids::kRun);
        // The run has started: what ends it reaches this thread only through its queue.
        EXPECT_TRUE(RunPane()->IsRunning());
        EXPECT_TRUE(m_boxes->Texts().empty());
        if (cancel == CancelAt::Immediately) {
            RunPane()->SendCommand(orv::segr_ids::kCancel);
            cancelled = true;
        }
        EXPECT_TRUE(orv_test::PumpUntil([] { return !RunPane()->IsRunning(); }, 120000));
        Pump();
        QObject::disconnect(hook);
        EXPECT_EQ(cancelled, cancel.has_value());
        return m_boxes->Texts();
    }
    static double RunLnL() {
        const orv::COptim* o = RunPane()->Optimiser();
        return o != nullptr ? o->m_lnL : std::nan("");
    }

    // ---- The segregation window: Run, then its end message.
    Strings SegregationRun(orv::CSegrModelDlg* dlg, std::optional<CancelAt> cancel = std::nullopt) {
        m_boxes->Clear();
        orv::CParamTableDlg* panel = dlg->Panel();
        bool cancelled = false;
        auto shown = panel->m_onProgress;
        if (cancel == CancelAt::FirstReport)
            panel->m_onProgress = [&cancelled, shown, dlg](double lnL, int32_t iteration) {
                shown(lnL, iteration);
                if (cancelled) return;
                cancelled = true;
                dlg->SendCommand(orv::segr_ids::kCancel);
            };
        dlg->SendCommand(orv::segr_ids::kRun);
        EXPECT_TRUE(panel->IsRunning());
        if (cancel == CancelAt::Immediately) {
            dlg->SendCommand(orv::segr_ids::kCancel);
            cancelled = true;
        }
        EXPECT_TRUE(WaitForEnd(120000));
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !panel->IsRunning() && orv::g_bOptimBusy.load() == 0; }));
        Pump();
        panel->m_onProgress = shown;
        EXPECT_EQ(cancelled, cancel.has_value());
        return m_boxes->Texts();
    }

    // ---- The bivariate variance-component window
    orv::VCBivarFrame* LaunchVCBivariate(orv::CVesku1Doc* doc) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        auto* w = dynamic_cast<orv::VCBivarFrame*>(doc->childWindows.back());
        if (w == nullptr || !ChooseVCTraits("Height", "Cholesterol")) return nullptr;
        Pump();
        return w;
    }
    // Run in the bivariate variance-component window (its stages one after another), then
    // the messages of its end. With a cancel point the Cancel button is pressed there: at
    // the first progress report of the first stage.
    Strings VCBivariateRun(std::optional<CancelAt> cancel = std::nullopt) {
        m_boxes->Clear();
        orv::CVCBivarModelDlg* model = VCModel();
        orv::CParamTableDlg* panel = VCTrait()->Panel();
        bool cancelled = false;
        auto shown = panel->m_onProgress;
        if (cancel == CancelAt::FirstReport)
            panel->m_onProgress = [&cancelled, shown, model](double lnL, int32_t iteration) {
                if (shown) shown(lnL, iteration);
                if (cancelled) return;
                cancelled = true;
                model->SendCommand(orv::vc_ids::kCancel, orv::BN_CLICKED);
            };
        model->SendCommand(orv::vc_ids::kRun, orv::BN_CLICKED);
        EXPECT_TRUE(model->IsRunning());
        if (cancel == CancelAt::Immediately) {
            model->SendCommand(orv::vc_ids::kCancel, orv::BN_CLICKED);
            cancelled = true;
        }
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !model->IsRunning() && orv::g_bOptimBusy.load() == 0; }, 120000));
        Pump();
        panel->m_onProgress = shown;
        EXPECT_EQ(cancelled, cancel.has_value());
        return m_boxes->Texts();
    }

    void Close(QWidget* w) {
        w->close();
        Pump();
    }
};

// The model of a fresh window run to its end, then a run cancelled at each point, then Run
// again: in a new window the run is the fresh window's run, to the last digit; in the
// cancelled window it starts from where the run stopped and ends at a maximum as well.
TEST_F(CancelThenRun, BivariateSegregationWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(BivariateRun(), Strings{orv::CBivarRunModel::kMsgFinished});
    const double fresh = RunLnL();
    ASSERT_TRUE(std::isfinite(fresh));
    ASSERT_GT(fresh, -1e15);
    Close(w);

    for (CancelAt at : {CancelAt::Immediately, CancelAt::FirstReport}) {
        SCOPED_TRACE(at == CancelAt::Immediately ? "cancelled at once" : "cancelled at the first report");
        w = LaunchBivariate(doc);
        ASSERT_NE(w, nullptr);
        // A stopped run ends quietly.
        EXPECT_EQ(BivariateRun(at), Strings{});
        EXPECT_EQ(orv::g_bMaximizing.load(), 0);
        EXPECT_EQ(doc->m_bMaximizing.load(), 0);
        // The same window runs again, from the values the run stopped at.
        EXPECT_EQ(BivariateRun(), Strings{orv::CBivarRunModel::kMsgFinished});
        EXPECT_GT(RunLnL(), -1e15);
        EXPECT_GE(RunLnL(), fresh - 1.0);
        Close(w);
        // A new window after the cancel runs as the fresh one did.
        w = LaunchBivariate(doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(BivariateRun(at), Strings{});
        Close(w);
        w = LaunchBivariate(doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(BivariateRun(), Strings{orv::CBivarRunModel::kMsgFinished});
        EXPECT_EQ(RunLnL(), fresh);
        Close(w);
    }
}

// The order of the Pi - Model refusal's test: a run with members of proband code 1 without
// Height (correlation held at 0), cancelled; then, with those members made non-probands, a
// new window's run with the correlation estimated. From Pi - Model's own start values both
// are real runs, and the second reaches its maximum.
TEST_F(CancelThenRun, BivariatePiModelAfterACancelledPiModelRun) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc, 2);
    ASSERT_NE(w, nullptr);
    PiModelStart();
    HoldCorrelationAtZero();
    EXPECT_EQ(BivariateRun(CancelAt::FirstReport), Strings{});
    Close(w);

    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    const float* h = doc->pxmas[static_cast<size_t>(height->m_nSlot)].get();
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i)
        if (doc->indList[static_cast<size_t>(i)]->GetProband() == 1 && !(h[i] < 1e8f))
            doc->indList[static_cast<size_t>(i)]->SetProband(0);
    w = LaunchBivariate(doc, 2);
    ASSERT_NE(w, nullptr);
    PiModelStart();
    ASSERT_NE(LDPane()->Panel()->m_rows[16].estimate, 0);
    EXPECT_EQ(BivariateRun(), Strings{orv::CBivarRunModel::kMsgFinished});
    EXPECT_GT(RunLnL(), -1e15);
    Close(w);
}

// A run whose start the library cannot compute says so, whether or not Cancel came; Save
// afterwards stores no failed run. Pi - Model from the default start (ascertainment
// probability 0) is such a run.
TEST_F(CancelThenRun, AFailedBivariateRunSaysSo) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc, 2);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(TraitPane(0)->Panel()->m_rows[16].value, 0.0);
    // The correlation held at 0: the members of proband code 1 without Height do not
    // refuse the run.
    for (std::optional<CancelAt> at : {std::optional<CancelAt>{}, std::optional<CancelAt>{CancelAt::Immediately}}) {
        SCOPED_TRACE(at ? "with a Cancel" : "without a Cancel");
        HoldCorrelationAtZero();
        EXPECT_EQ(BivariateRun(at), Strings{orv::CBivarRunModel::kMsgFailed});
        EXPECT_EQ(RunPane()->Optimiser(), nullptr);
        EXPECT_EQ(RunPane()->Fitted(), nullptr);
        EXPECT_TRUE(RunPane()->IsEnabled(orv::segr_ids::kRun));
        EXPECT_EQ(orv::g_bMaximizing.load(), 0);
    }
    // With Pi - Model's own start the same window runs.
    PiModelStart();
    EXPECT_EQ(BivariateRun(), Strings{orv::CBivarRunModel::kMsgFinished});
    Close(w);
}

// The plain segregation window: a cancelled run ends with the window's error, and the next
// run, in the same window or a new one, reaches its maximum; a new window's is the fresh one.
TEST_F(CancelThenRun, SegregationWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SegregationRun(w->Dialog()), Strings{orv::CSegrModel::kMsgFinished});
    const double fresh = w->Dialog()->Panel()->m_lnL;
    ASSERT_GT(fresh, -1e15);
    Close(w);
    for (CancelAt at : {CancelAt::Immediately, CancelAt::FirstReport}) {
        SCOPED_TRACE(at == CancelAt::Immediately ? "cancelled at once" : "cancelled at the first report");
        w = Launch(*ViewOf(doc), doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(SegregationRun(w->Dialog(), at), Strings{orv::CSegrModel::kMsgFailed});
        EXPECT_EQ(SegregationRun(w->Dialog()), Strings{orv::CSegrModel::kMsgFinished});
        EXPECT_GE(w->Dialog()->Panel()->m_lnL, fresh - 1.0);
        Close(w);
        w = Launch(*ViewOf(doc), doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(SegregationRun(w->Dialog(), at), Strings{orv::CSegrModel::kMsgFailed});
        Close(w);
        w = Launch(*ViewOf(doc), doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(SegregationRun(w->Dialog()), Strings{orv::CSegrModel::kMsgFinished});
        EXPECT_EQ(w->Dialog()->Panel()->m_lnL, fresh);
        Close(w);
    }
}

// The bivariate variance-component window: after a cancelled run the next run, in the same
// window or a new one, goes through its stages to the end; a new window's is the fresh one.
TEST_F(CancelThenRun, BivariateVarianceComponentWindow) {
    const Strings finished{"Process of Optimisation is finished."};
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::VCBivarFrame* w = LaunchVCBivariate(doc);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(VCBivariateRun(), finished);
    const std::string fresh = VCModel()->GetControlText(orv::vc_ids::kLnL);
    ASSERT_FALSE(fresh.empty());
    Close(w);
    for (CancelAt at : {CancelAt::Immediately, CancelAt::FirstReport}) {
        SCOPED_TRACE(at == CancelAt::Immediately ? "cancelled at once" : "cancelled at the first report");
        w = LaunchVCBivariate(doc);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(VCBivariateRun(at), finished);
        EXPECT_EQ(VCBivariateRun(), finished);
        Close(w);
        w = LaunchVCBivariate(doc);
        ASSERT_NE(w, nullptr);
        EXPECT_NE(VCBivariateRun(at), finished);
        Close(w);
        w = LaunchVCBivariate(doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(VCBivariateRun(), finished);
        EXPECT_EQ(VCModel()->GetControlText(orv::vc_ids::kLnL), fresh);
        Close(w);
    }
}

}  // namespace
