// A serial analysis's reports end to end, offscreen: a .sim of 30 iterations opened in its
// window; View/Statistics shows the report; New/Joint Distribution with two tests adds a
// distribution that the navigator shows with its image; a double click opens "Compute
// P-Value" on it, built, and its Compute reports the regions.
#include <QDir>
#include <QTreeWidget>

#include "joint_fixture.h"
#include "res/resource.h"
#include "simul/iterationreport.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/jointdistribdlg.h"
#include "simul/ui/pvaluedlg.h"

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

}  // namespace
