// View/Statistics and Serial/Run Set of a Simulation window, offscreen: the report dialog
// (its text, Compute with a typed level, the statistics-only lock, the marker-set seam, its
// help), the command's rule while a run works (on: the report reads under the lock), the "Simulation Set" dialog's list, its
// refusals and what it hands to the set, the Run Set command's rule and refusals; and
// pictures of both dialogs.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <filesystem>

#include "framework/ui/help.h"
#include "res/resource.h"
#include "serial/lhratio.h"
#include "simul/iterationreport.h"
#include "simul/runset.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/serialruncommands.h"
#include "simul/ui/simulrundlg.h"
#include "simul/ui/simulsetdlg.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

// Three iterations of models A and B (LR = 2 (A - B) = -20 each), a plain test and a
// statistic of A's first value (0.5, 1.5, 2.5).
void FillStudy(CSimulDoc& doc) {
    MakeSimulation(doc, 3);
    auto t = std::make_unique<CLHRatio>();
    t->name = "A/B";
    t->id = doc.nextTestId++;
    t->freeModelId = 1;
    t->limitedModelId = 2;
    doc.lhRatioTests.push_back(std::move(t));
    auto s = std::make_unique<CValueDistrib>();
    s->name = "Mean A";
    s->id = doc.nextTestId++;
    s->SetValueFormula(std::make_unique<CMathForm>("[A.1]"), 0);
    doc.statValues.push_back(std::move(s));
}

std::string BoxText(CIterationStatDlg& dlg) {
    auto* box = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(CIterationStatDlg::IDC_REPORT));
    return box != nullptr ? box->toPlainText().toStdString() : std::string();
}

using IterationStatDlgTest = SimWindowTest;

TEST_F(IterationStatDlgTest, ReportComputeAndPicture) {
    CSimulDoc doc;
    FillStudy(doc);
    doc.SetTitle("Study");
    // A transmission-test model whose T-test is significant in the first iteration, and a
    // simulated test, for the picture.
    AddModel(doc, "TDT", 3, 3, {12, 13, 19});
    for (size_t i = 0; i < doc.seance.iterations.size(); ++i) {
        auto r = std::make_unique<CResult>();
        r->modelId = 3;
        r->SetValues({i == 0 ? 0.01 : 0.5, 0.3, 0.7});
        doc.seance.iterations[i]->AddResult(std::move(r));
    }
    auto sim = std::make_unique<CSimulLHRatio>();
    sim->name = "A/B(S)";
    sim->freeModelId = 1;
    sim->limitedModelId = 2;
    doc.lhRatioTests.push_back(std::move(sim));
    CIterationStatDlg dlg(doc);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Iteration Statistics");
    EXPECT_EQ(dlg.GetControlText(CIterationStatDlg::IDC_LEVEL), "0.05");
    EXPECT_EQ(dlg.text, BuildIterationReport(doc, 0.05f));
    std::string shown = BoxText(dlg);
    EXPECT_EQ(shown.rfind("Simulation\t Study\nIterations Total\t 3\nModel\t TDT\nP-value\t 0.050\n"
                          "T-test\t 33.33\t 1\n2*2-test\t 0.00\t 0\nF-test\t 0.00\t 0\n"
                          "LH Ratio\t A/B Segregation\nP-value\t 0.050\n", 0),
              0u);
    EXPECT_NE(shown.find("LH Ratio\t A/B(S) Segregation\nP-value\nInternal Simulation\n"), std::string::npos);
    EXPECT_NE(shown.find("Mean\tVariance\n 1.5 \t 1 \n"), std::string::npos);
    auto* box = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(CIterationStatDlg::IDC_REPORT));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    SaveShot(&dlg, "iteration_report.png");

    // Compute with a typed level counts again at it.
    dlg.SetControlText(CIterationStatDlg::IDC_LEVEL, "0.2");
    ASSERT_TRUE(dlg.SendCommand(CIterationStatDlg::IDC_COMPUTE));
    EXPECT_FLOAT_EQ(dlg.level, 0.2f);
    EXPECT_NE(BoxText(dlg).find("P-value\t 0.200\n"), std::string::npos);
    // A level that is not a number is refused with the framework's message; the text stays.
    m_boxes->Clear();
    dlg.SetControlText(CIterationStatDlg::IDC_LEVEL, "abc");
    dlg.SendCommand(CIterationStatDlg::IDC_COMPUTE);
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_NE(BoxText(dlg).find("P-value\t 0.200\n"), std::string::npos);

    // F1: the report's own page.
    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    EXPECT_EQ(HelpRequests().back().context, 131541u);
}

TEST_F(IterationStatDlgTest, StatisticsOnlyLevelAndTheMarkerSetSeam) {
    CSimulDoc doc;
    FillStudy(doc);
    doc.statisticsOnly = 1;
    doc.seance.level = 0.01;
    {
        CIterationStatDlg dlg(doc);
        ASSERT_TRUE(dlg.Create(nullptr, false));
        EXPECT_FLOAT_EQ(dlg.level, 0.01f);
        auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CIterationStatDlg::IDC_LEVEL));
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_NE(dlg.text.find("P-value\t 0.010\r\n"), std::string::npos);
        // A Simulation document's report box is read-only.
        auto* box = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(CIterationStatDlg::IDC_REPORT));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isReadOnly());
    }
    // A marker set's creator hands its own report: no level, no buttons.
    CIterationStatDlg dlg(doc);
    dlg.traitReport = [] { return std::string("Trait\tN\r\nSimTrait\t 13 \r\n"); };
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Trait Statistics");
    EXPECT_EQ(dlg.text, "Trait\tN\r\nSimTrait\t 13 \r\n");
    // The marker set's report box can be edited (and keeps what is typed).
    auto* box = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(CIterationStatDlg::IDC_REPORT));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isReadOnly());
    EXPECT_TRUE(box->isEnabled());
    box->moveCursor(QTextCursor::End);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(box, &press);
    EXPECT_TRUE(box->toPlainText().endsWith("x"));
    for (int id : {int(CIterationStatDlg::IDC_COMPUTE), int(IDCANCEL), int(CIterationStatDlg::IDC_LEVEL),
                   int(CIterationStatDlg::IDC_LEVEL_LABEL)})
        EXPECT_FALSE(dlg.IsShown(id)) << id;
    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    EXPECT_EQ(HelpRequests().back().context, 41u);
}

TEST_F(IterationStatDlgTest, ViewStatisticsOpensTheReportAlsoWhileARunWorks) {
    CSimulView* view = OpenSimulation(FillStudy);
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    int opened = 0;
    std::string text;
    SetModalRunner<CIterationStatDlg>([&](CIterationStatDlg& dlg) {
        ++opened;
        dlg.Create(nullptr, false);
        text = dlg.text;
        return IDCANCEL;
    });
    EXPECT_TRUE(Enabled(view, r::ID_VIEW_STATISTICS));
    EXPECT_TRUE(Enabled(tree, r::ID_VIEW_STATISTICS));
    Run(view, r::ID_VIEW_STATISTICS);
    EXPECT_EQ(opened, 1);
    EXPECT_NE(text.find("Iterations Total\t 3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Distribution size 3\r\n 0.5 \t 1.5 \t 2.5 \t\r\n"), std::string::npos);
    // From the navigator, for the document's view.
    Run(tree, r::ID_VIEW_STATISTICS);
    EXPECT_EQ(opened, 2);

    // While a run works on the document: the report is read under the records' lock, so
    // the navigator offers it always, and the view as the sample view does.
    doc->runningMark = 1;
    EXPECT_TRUE(Enabled(view, r::ID_VIEW_STATISTICS));
    EXPECT_TRUE(Enabled(tree, r::ID_VIEW_STATISTICS));
    Run(tree, r::ID_VIEW_STATISTICS);
    EXPECT_EQ(opened, 3);
    EXPECT_NE(text.find("Iterations Total\t 3\r\n"), std::string::npos);
    doc->runningMark = 0;
}

TEST_F(IterationStatDlgTest, SimulationSetDialog) {
    CSimulSetDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Simulation Set");
    ASSERT_EQ(dlg.ItemCount(CSimulSetDlg::IDC_PARAMETER), 8);
    const char* names[8] = {"Spouses Corr",        "Parent-Offspring Cor",  "Sibling Cor",           "First Gene Input",
                            "Second Gene Input",   "First Gene Frequency",  "Second Gene Frequency", "Disequilibrium"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dlg.ItemText(CSimulSetDlg::IDC_PARAMETER, i), names[i]) << i;
    EXPECT_EQ(dlg.GetCurSel(CSimulSetDlg::IDC_PARAMETER), 0);
    dlg.SetControlText(CSimulSetDlg::IDC_INITIAL, "0.1");
    dlg.SetControlText(CSimulSetDlg::IDC_FINAL, "0.5");
    dlg.SetControlText(CSimulSetDlg::IDC_STEP, "0.1");
    dlg.SetCurSel(CSimulSetDlg::IDC_PARAMETER, 3);
    dlg.SendCommand(CSimulSetDlg::IDC_PARAMETER, CBN_SELCHANGE);
    EXPECT_EQ(dlg.paramIndex, 3);
    SaveShot(&dlg, "run_set_dlg.png");

    // The refusals keep the dialog open, in their order.
    struct Case {
        const char *initial, *final, *step, *message;
    } cases[] = {
        {"0.1", "0.5", "0.0000005", kMsgNullStep},
        {"0.1", "1.5", "0.1", kMsgFinalOutOfRange},
        {"-0.2", "0.5", "0.1", kMsgInitialOutOfRange},
        {"0.2", "0.6", "-0.1", kMsgStepSign},
    };
    for (const Case& c : cases) {
        m_boxes->Clear();
        dlg.SetControlText(CSimulSetDlg::IDC_INITIAL, c.initial);
        dlg.SetControlText(CSimulSetDlg::IDC_FINAL, c.final);
        dlg.SetControlText(CSimulSetDlg::IDC_STEP, c.step);
        dlg.SendCommand(IDOK);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.message}) << c.message;
        EXPECT_TRUE(dlg.isVisible()) << c.message;
    }
    m_boxes->Clear();
    dlg.SetControlText(CSimulSetDlg::IDC_INITIAL, "0.75");
    dlg.SetControlText(CSimulSetDlg::IDC_FINAL, "0.25");
    dlg.SetControlText(CSimulSetDlg::IDC_STEP, "-0.25");
    dlg.SendCommand(IDOK);
    EXPECT_TRUE(m_boxes->Texts().empty());
    const RunSetSettings s = dlg.Settings();
    EXPECT_EQ(s.param, 3);
    EXPECT_DOUBLE_EQ(s.initial, 0.75);
    EXPECT_DOUBLE_EQ(s.final, 0.25);
    EXPECT_DOUBLE_EQ(s.step, -0.25);
    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    EXPECT_EQ(HelpRequests().back().context, 131629u);
}

TEST_F(IterationStatDlgTest, RunSetCommandRuleAndRefusals) {
    CSimulView* view = OpenSimulation(FillStudy);
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    ASSERT_NE(view->runPanel, nullptr);
    int opened = 0;
    SetModalRunner<CSimulSetDlg>([&](CSimulSetDlg&) {
        ++opened;
        return IDCANCEL;
    });
    // Nothing to add: disabled.
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "0");
    EXPECT_FALSE(Enabled(view, r::ID_SERIAL_RUN_SET));
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "5");
    EXPECT_TRUE(Enabled(view, r::ID_SERIAL_RUN_SET));
    // Any run holds the token: disabled.
    g_bSimulRunning = 1;
    EXPECT_FALSE(Enabled(view, r::ID_SERIAL_RUN_SET));
    g_bSimulRunning = 0;

    // An unsaved document is refused before the dialog.
    doc->SetPathName("");
    m_boxes->Clear();
    Run(view, r::ID_SERIAL_RUN_SET);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Document not saved !"});
    // The command keeps the display: the sheet stays.
    EXPECT_EQ(view->displayMode, kSimShowSample);

    // The refusal showed the emptied counters: the panel adds nothing now.
    EXPECT_EQ(view->runPanel->GetControlText(CSimulRunDlg::IDC_ITERS_ADDED), "0");
    EXPECT_FALSE(Enabled(view, r::ID_SERIAL_RUN_SET));
    // Saved: the dialog opens; Cancel changes nothing.
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "5");
    doc->SetPathName("/tmp/orv-runset-never-written.sim");
    m_boxes->Clear();
    Run(view, r::ID_SERIAL_RUN_SET);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->seance.iterations.size(), 3u);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    ASSERT_NE(view->RunSet(), nullptr);
    EXPECT_FALSE(view->RunSet()->IsActive());
    EXPECT_FALSE(std::filesystem::exists("/tmp/orv-runset-never-written.sim"));
}

}  // namespace
