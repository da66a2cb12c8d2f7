// A simulation study as a user carries it out: the example sample opened, Serial/New/Simulation
// importing its pedigrees, a trait model of one strong gene, a segregation model added from its
// window with the simulated sample's analogues as start values, 20 iterations run from the
// menu; the reopened study holds them, its backup lies beside it, and the fitted genotype means
// centre on the gene's effects.
#include <QAction>
#include <QFile>
#include <cmath>
#include <filesystem>

#include "framework/core/crand.h"
#include "res/resource.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/serialrun.h"
#include "simul/traitmodel.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/simulrundlg.h"
#include "simwindow_fixture.h"
#include "tests/app/segr_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
using orv_simtest::WaitForSerialRunEnd;
namespace ids = segr_ids;

class SerialEndToEnd : public orv_apptest::SegrTest {
protected:
    void TearDown() override {
        ClearModalRunners();
        SegrTest::TearDown();
    }
};

TEST_F(SerialEndToEnd, StrongGeneSegregationModelTwentyIterations) {
    CVesku1Doc* sample = OpenExample();
    ASSERT_NE(sample, nullptr);
    const int32_t individuals = sample->m_nIndividuals;
    ASSERT_GT(individuals, 0);

    // Serial/New/Simulation: the open sample's pedigrees imported.
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.OnImportMode();
        EXPECT_EQ(dlg.m_nMode, 0);
        EXPECT_NE(dlg.m_pSource, nullptr);
        dlg.OnOK();
        return dlg.result();
    });
    ASSERT_TRUE(Frame()->OnCommand(res::ID_SERIAL_NEW_SIMULATION));
    Pump();
    auto* doc = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_nIndividuals, individuals);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    CMDIChildWnd* simFrame = view->GetParentFrame();
    ASSERT_NE(simFrame, nullptr);

    // Serial/Trait Model: one gene on locus 0, heritability 0.9, allele frequency 0.3.
    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& dlg) {
        dlg.m_settings.geneLocus[0] = 0;
        dlg.m_settings.herit[0] = 0.9;
        dlg.m_settings.dominance[0] = 0.0;
        dlg.m_settings.freqIndex[0] = FrequencyIndex(0.3);
        return int(IDOK);
    });
    CrtSrand(20261213);
    view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_NE(doc->GetTrait(doc->FindTraitKey(kSimTraitName)), nullptr);
    // The effects by hand: raw -1, 0, 1 over genotype classes of frequencies 0.09, 0.42,
    // 0.49 have mean 0.4 and variance 0.42, scaled to explain 0.9 of a unit variance.
    const double a = std::sqrt(0.9 / 0.42);
    const double effects[3] = {-1.4 * a, -0.4 * a, 0.6 * a};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(doc->simulModel.genotypeEffect[0][c], effects[c], 1e-9) << c;

    // The segregation window on the simulated trait, added with "Simul Analogues".
    CChildButton* w = Launch(*view, doc);
    ASSERT_NE(w, nullptr);
    CSegrModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    const int traitItem = dlg->FindExact(ids::kTrait, kSimTraitName);
    ASSERT_GE(traitItem, 0);
    dlg->Choose(ids::kTrait, traitItem);
    ASSERT_EQ(dlg->ItemText(ids::kStartModel, 0), "Simul Analogues ");
    dlg->Choose(ids::kStartModel, 0);
    w->OnCmdMsg(res::ID_SERIAL_ADD_ANALYSIS, CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_EQ(doc->computeModels.size(), 1u);
    const CComputeModel& model = *doc->computeModels[0];
    EXPECT_EQ(model.traitName, kSimTraitName);
    EXPECT_EQ(model.initSource, 0);
    // Where the three genotype means sit among the stored values.
    int meanAt[3] = {-1, -1, -1};
    for (int32_t i = 0; i < model.nMap; ++i)
        for (int c = 0; c < 3; ++c)
            if (model.paramMap[i] == 2 + c) meanAt[c] = i;
    for (int c = 0; c < 3; ++c) ASSERT_GE(meanAt[c], 0) << c;

    // Saved under a path (a run needs one), 20 iterations, Serial/Run from the menu.
    const std::string path = m_dir.filePath("study.sim").toStdString();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    doc->SetPathName(path);
    simFrame->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    ASSERT_NE(view->runPanel, nullptr);
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "20");
    m_boxes->Clear();
    QAction* run = Frame()->FindCommandAction(res::ID_SERIAL_RUN);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    run->trigger();
    ASSERT_TRUE(WaitForSerialRunEnd(*m_boxes));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_EQ(doc->seance.nIterations, 20);

    // The study read back: 20 iterations of the model, and the backup beside the file.
    EXPECT_TRUE(std::filesystem::exists(CSerialRun::BackupPath(path)));
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    ASSERT_EQ(again.seance.nIterations, 20);
    ASSERT_EQ(again.seance.iterations.size(), 20u);

    // Each genotype mean's estimate, averaged over the iterations, within 3 standard errors
    // (their spread across iterations) of the gene's effect.
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0, sum2 = 0.0;
        int n = 0;
        for (const auto& it : again.seance.iterations) {
            ASSERT_EQ(it->results.size(), 1u);
            const CResult& r = *it->results[0];
            ASSERT_GT(static_cast<int>(r.values.size()), meanAt[c]);
            const double v = r.values[static_cast<size_t>(meanAt[c])];
            ASSERT_TRUE(std::isfinite(v));
            sum += v;
            sum2 += v * v;
            ++n;
        }
        const double mean = sum / n;
        const double sd = std::sqrt(std::max(sum2 / n - mean * mean, 0.0) * n / (n - 1));
        const double se = sd / std::sqrt(static_cast<double>(n));
        RecordProperty("mean" + std::to_string(c), std::to_string(mean) + " se " + std::to_string(se));
        EXPECT_LE(std::fabs(mean - effects[c]), 3.0 * se) << "genotype " << c << " mean " << mean << " se " << se;
    }
}

}  // namespace
