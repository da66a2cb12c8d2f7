// A marker set runs a segregation model with a held parameter as held. On a copy of the
// bundled marker example (examples/markers.smp), driven as a user drives it: Analysis/Serial
// Analysis makes the set; Analysis/Segregation/Conventional of the set with p typed as 0 and
// fixed (the model without a major gene), named "Null", Serial/Add, Serial/Run. The set's
// row holds p 0 and the log-likelihood that the sample's own segregation window gives for
// the same model (p 0 fixed, Run) on the same trait.
#include <QTemporaryDir>
#include <cstdio>

#include "app/markersetview.h"
#include "framework/core/runflags.h"
#include "framework/ui/services.h"
#include "models/ui/childbutton.h"
#include "models/ui/marsegchild.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/markersetdoc.h"
#include "tests/common/qt_app.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

class AMarkerSetRunsTheHeldModel : public SimWindowModelRunTest {
protected:
    // Analysis/Segregation/Conventional of the document's window, with p typed as 0 and
    // fixed by a click on its symbol (a row whose menu has one item is fixed at once).
    CChildButton* OpenNullModel(CVesku1Doc* doc, CView* pane) {
        const size_t windows = doc->childWindows.size();
        EXPECT_TRUE(Menu(pane, res::ID_SEGREGATION_CONVENTIONAL));
        if (doc->childWindows.size() != windows + 1) return nullptr;
        auto* w = dynamic_cast<CChildButton*>(doc->childWindows.back());
        EXPECT_NE(w, nullptr);
        if (w == nullptr || w->Dialog() == nullptr || w->Dialog()->Panel() == nullptr) return nullptr;
        CParamTableDlg& panel = *w->Dialog()->Panel();
        EXPECT_GE(panel.m_rows[0].position, 0);
        EXPECT_EQ(panel.m_rows[0].estimate, 1);
        const CParamTable::EditState edit = panel.BeginEdit(panel.m_rows[0].position, 1);
        EXPECT_TRUE(edit.shown);
        panel.TypeEdit("0");
        EXPECT_TRUE(panel.FinishEdit("0"));
        panel.EndEdit();
        EXPECT_TRUE(panel.OnSymbolClick(0).empty());
        EXPECT_EQ(panel.m_rows[0].value, 0.0);
        EXPECT_EQ(panel.m_rows[0].estimate, 0);
        EXPECT_EQ(panel.m_rows[0].constraint.text, "Fix");
        return w;
    }
};

TEST_F(AMarkerSetRunsTheHeldModel, TheNullModelKeepsPAtZeroAndTheSamplesLikelihood) {
    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app, &sample);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(set->traitEntries.size(), 1u);

    // The "Null" model of the set, added to its per-trait list.
    CChildButton* setWindow = OpenNullModel(set, view);
    ASSERT_NE(setWindow, nullptr);
    setWindow->Dialog()->SetDlgItemText(segr_ids::kModelName, "Null");
    ASSERT_TRUE(ExecuteCommand(setWindow, res::ID_SERIAL_ADD_ANALYSIS));
    orv_apptest::Pump();
    ASSERT_EQ(set->traitModelList.size(), 1u);
    const CComputeModel& null = *set->traitModelList[0];
    EXPECT_EQ(null.GetName(), "Null");
    EXPECT_EQ(null.variant.m_rows[0].estimate, 0);
    EXPECT_EQ(null.variant.m_rows[0].value, 0.0);
    int32_t pEntry = -1;
    for (int32_t k = 0; k < null.nMap; ++k)
        if (null.paramMap[k] == 0) pEntry = k;
    ASSERT_GE(pEntry, 0);

    // Serial/Run needs a model of the set's own list: a variance-component model with the
    // marker as covariate (Analysis/Variance Components/Univariate, Serial/Add).
    {
        const size_t windows = set->childWindows.size();
        ASSERT_TRUE(Menu(view, res::ID_VC_UNIVARIATE));
        ASSERT_EQ(set->childWindows.size(), windows + 1);
        auto* vcWindow = dynamic_cast<CMarSegChild*>(set->childWindows.back());
        ASSERT_NE(vcWindow, nullptr);
        ASSERT_TRUE(ExecuteCommand(vcWindow, res::ID_SERIAL_ADD_ANALYSIS));
        orv_apptest::Pump();
        ASSERT_EQ(set->computeModels.size(), 1u);
    }

    // Serial/Run (the run saves the set as it goes).
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("markers.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);
    m_boxes->Clear();
    ASSERT_TRUE(Menu(view, res::ID_SERIAL_RUN));
    ASSERT_TRUE(WaitForSerialRunEnd(*m_boxes));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    ASSERT_EQ(set->traitSeance.nIterations, 1);
    const CResult* fitted = set->traitSeance.iterations.at(0)->FindResult(null.modelId);
    ASSERT_NE(fitted, nullptr);

    // The same model on the sample, through the sample's own window: p 0 fixed, Run.
    auto* sampleView = dynamic_cast<CView*>(sample->m_pView);
    ASSERT_NE(sampleView, nullptr);
    CChildButton* sampleWindow = OpenNullModel(sample, sampleView);
    ASSERT_NE(sampleWindow, nullptr);
    CSegrModelDlg& dlg = *sampleWindow->Dialog();
    CParamTableDlg& panel = *dlg.Panel();
    m_boxes->Clear();
    dlg.SendCommand(segr_ids::kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !panel.IsRunning() && g_bOptimBusy.load() == 0; }, 120000));
    orv_apptest::Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{CModelSession::kMsgFinished});
    ASSERT_NE(panel.m_pOptim, nullptr);
    const double sampleLnL = panel.m_pOptim->m_lnL;
    EXPECT_EQ(panel.m_pOptim->m_values[0], 0.0);

    std::printf("set: p %.6f LH %.6f | sample: p %.6f LH %.6f\n", fitted->values.at(static_cast<size_t>(pEntry)),
                fitted->lnL, panel.m_pOptim->m_values[0], sampleLnL);
    EXPECT_EQ(fitted->values.at(static_cast<size_t>(pEntry)), 0.0);
    ASSERT_LT(sampleLnL, 0.0);
    // Equal within the maximiser's convergence (the two fits start from different points),
    // and the sample window's value for this model on the example.
    EXPECT_NEAR(fitted->lnL, sampleLnL, 2e-3);
    EXPECT_NEAR(sampleLnL, -434.701, 1e-3);
}

}  // namespace
