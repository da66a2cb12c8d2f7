// A serial analysis's reports end to end, offscreen: a .sim of 30 iterations opened in its
// window; View/Statistics shows the report; New/Joint Distribution with two tests adds a
// distribution that the navigator shows with its image; a double click opens "Compute
// P-Value" on it, built, and its Compute reports the regions. Serial/Run Set over the
// heritability 0.1-0.3 runs the study's segregation model for real, a file per value.
#include <QDir>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "joint_fixture.h"
#include "res/resource.h"
#include "simul/iterationreport.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/jointdistribdlg.h"
#include "simul/ui/pvaluedlg.h"
#include "simul/ui/simulrundlg.h"
#include "simul/ui/simulsetdlg.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv_jointtest;

using SerialReportsEndToEnd = SimWindowTest;

TEST_F(SerialReportsEndToEnd, StatisticsJointDistributionAndPValues) {
    const std::string path = QDir(m_dir.path()).filePath("study.sim").toStdString();
    {
        CSimulDoc doc;
        MakeSimulation(doc, 0);
        AddPValueIterations(doc, 3, RandomTable(77, 30, 2));
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CSimulDoc*>(m_app->GetDocManager().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->seance.nIterations, 30);

    // View/Statistics.
    std::string report;
    SetModalRunner<CIterationStatDlg>([&](CIterationStatDlg& dlg) -> int {
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        report = dlg.text;
        return IDCANCEL;
    });
    ASSERT_TRUE(Enabled(view, res::ID_VIEW_STATISTICS));
    Run(view, res::ID_VIEW_STATISTICS);
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report, BuildIterationReport(*doc, 0.05f));

    // New/Joint Distribution with two tests.
    SetModalRunner<CJointDistribDlg>([&](CJointDistribDlg& dlg) -> int {
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        for (const char* t : {"[U.1]", "[U.2]"}) {
            dlg.SetControlText(CJointDistribDlg::IDC_TEST, t);
            dlg.SendCommand(CJointDistribDlg::IDC_ADD);
        }
        dlg.SetControlText(CJointDistribDlg::IDC_NAME, "Pair");
        dlg.SendCommand(CJointDistribDlg::IDC_OK);
        EXPECT_TRUE(WaitForBuild([&] { return dlg.Running(); }));
        return dlg.result();
    });
    ASSERT_TRUE(Enabled(view, res::ID_NEW_JOINT_DISTRIBUTION));
    Run(view, res::ID_NEW_JOINT_DISTRIBUTION);
    orv_apptest::Pump();
    ASSERT_EQ(doc->statValues.size(), 1u);
    auto* joint = dynamic_cast<CJointDistrib*>(doc->statValues[0].get());
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(doc->IsModified());

    // The navigator shows it with the joint distribution's image.
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    const SimNode* node = tree->model.Find(joint);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->image, 26);
    EXPECT_EQ(node->kind, SimNodeKind::JointDistribution);
    auto* widget = tree->findChild<QTreeWidget*>("SimulationTree");
    ASSERT_NE(widget, nullptr);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it)
        if ((*it)->text(0).toStdString() == node->text) item = *it;
    ASSERT_NE(item, nullptr);

    // A double click: Initialise, two P-values, Compute.
    std::string computed;
    SetModalRunner<CPValueDlg>([&](CPValueDlg& dlg) -> int {
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        // Built by the joint dialog on these 30 iterations: nothing to initialise.
        EXPECT_FALSE(dlg.IsEnabled(CPValueDlg::IDC_INITIALISE));
        EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_COMPUTE));
        for (const char* p : {"0.5", "0.25"}) {
            dlg.SetControlText(CPValueDlg::IDC_PVALUE, p);
            dlg.SendCommand(CPValueDlg::IDC_ADD);
        }
        dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
        computed = dlg.form.reportText;
        dlg.SendCommand(IDCANCEL);
        return dlg.result();
    });
    emit widget->itemDoubleClicked(item, 0);
    orv_apptest::Pump();
    EXPECT_TRUE(computed.starts_with("Joint distribution of 2 tests\r\n[U.1]; [U.2]; \r\nDistribution size 30\r\n"
                                     "Marginal P:  0.5 ;  0.25 \r\nSymmetric region\r\n"))
        << computed;
    EXPECT_TRUE(m_boxes->Texts().empty());
    doc->SetModifiedFlag(false);
}

// Serial/Run Set from the Simulation view: heritability 0.1 to 0.3 by 0.1 with 2 iterations a
// value, the study's segregation model run on the example pedigrees by the window's own run.
// Two values (0.3 is the final value, not run), each saved beside the study with its own
// two iterations under its own trait model.
TEST_F(SerialReportsEndToEnd, RunSetTwoValuesTwoFiles) {
    const std::string path = QDir(m_dir.path()).filePath("study.sim").toStdString();
    {
        CSimulDoc doc;
        CVesku1Doc smp;
        ASSERT_TRUE(smp.OnOpenDocument(serial_test::ExamplePath()));
        doc.AdoptSample(smp);
        TraitModelSettings s;
        s.geneLocus[0] = 0;
        s.herit[0] = 0.9;
        s.dominance[0] = 0.0;
        s.freqIndex[0] = 2;  // 0.3
        CrtSrand(4242);
        ASSERT_EQ(RunTraitModel(doc, s), 1);
        serial_test::AddSegregationModel(doc, "Segr");
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CSimulDoc*>(m_app->GetDocManager().OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->computeModels.size(), 1u);
    ASSERT_EQ(doc->seance.nIterations, 0);
    ASSERT_NE(view->runPanel, nullptr);

    // Nothing to add: Run Set is disabled until the panel holds a count.
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "0");
    EXPECT_FALSE(Enabled(view, res::ID_SERIAL_RUN_SET));
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "2");
    ASSERT_TRUE(Enabled(view, res::ID_SERIAL_RUN_SET));

    constexpr int kHeritability = 3;
    SetModalRunner<CSimulSetDlg>([&](CSimulSetDlg& dlg) -> int {
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        dlg.SetCurSel(CSimulSetDlg::IDC_PARAMETER, kHeritability);
        dlg.SendCommand(CSimulSetDlg::IDC_PARAMETER, CBN_SELCHANGE);
        dlg.SetControlText(CSimulSetDlg::IDC_INITIAL, "0.1");
        dlg.SetControlText(CSimulSetDlg::IDC_FINAL, "0.3");
        dlg.SetControlText(CSimulSetDlg::IDC_STEP, "0.1");
        dlg.OnOK();
        return dlg.result();
    });
    m_boxes->Clear();
    Run(view, res::ID_SERIAL_RUN_SET);
    // The token is held while the set works: no other run, no second set.
    EXPECT_EQ(g_bSimulRunning.load(), 1);
    EXPECT_FALSE(Enabled(view, res::ID_SERIAL_RUN_SET));
    ASSERT_TRUE(WaitForSerialRunEnd(*m_boxes));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_EQ(doc->runningMark.load(), 0);

    // study_P3_100.sim and study_P3_200.sim beside the study; no file for the final value.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const std::string files[2] = {(folder / "study_P3_100.sim").string(), (folder / "study_P3_200.sim").string()};
    EXPECT_FALSE(std::filesystem::exists(folder / "study_P3_300.sim"));
    const double values[2] = {0.1, 0.2};
    for (int k = 0; k < 2; ++k) {
        CSimulDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(files[k])) << files[k];
        EXPECT_EQ(reopened.seance.nIterations, 2) << files[k];
        ASSERT_EQ(reopened.seance.iterations.size(), 2u) << files[k];
        EXPECT_NEAR(reopened.simulModel.geneHerit[0], values[k], 1e-12) << files[k];
        // Each iteration holds the model's fit to its own simulated sample: finite and
        // different from the other iteration's.
        double lnL[2] = {};
        for (size_t i = 0; i < 2; ++i) {
            const auto& it = reopened.seance.iterations[i];
            ASSERT_EQ(it->results.size(), 1u) << files[k];
            lnL[i] = it->results[0]->lnL;
            EXPECT_TRUE(std::isfinite(lnL[i])) << files[k];
            EXPECT_LT(lnL[i], 0.0) << files[k];
            for (double v : it->results[0]->values) EXPECT_TRUE(std::isfinite(v)) << files[k];
        }
        EXPECT_NE(lnL[0], lnL[1]) << files[k];
    }
    // The window goes on as the last value's file.
    EXPECT_EQ(doc->GetPathName(), files[1]);
    EXPECT_EQ(doc->seance.nIterations, 2);
    doc->SetModifiedFlag(false);
}

}  // namespace
