// "Compute P-Value" offscreen: the header and the enabling of a built and of a loaded
// distribution, the list rules and refusals, the four-iteration example through Compute,
// the FDR count against a Benjamini-Hochberg decision made here on the scaled P-values, the
// rows built on the worker, a distribution without rows, the list import's hand-over and
// the reopening with the kept report, and its picture.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <algorithm>
#include <fstream>

#include "archive/formatnumber.h"
#include "framework/core/runflags.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "joint_fixture.h"
#include "sample/import_assignment.h"
#include "simul/pvaluereport.h"
#include "simul/ui/pvaluedlg.h"

namespace {

using namespace orv_jointtest;

const std::vector<std::vector<double>> kFourIterations = {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}, {1.0, 0.5}};

class PValueDlg : public SimWindowTest {
protected:
    void Type(CPValueDlg& dlg, const std::string& text) {
        dlg.SetControlText(CPValueDlg::IDC_PVALUE, text);
    }
    void Add(CPValueDlg& dlg, const std::string& text) {
        Type(dlg, text);
        dlg.SendCommand(CPValueDlg::IDC_ADD);
    }
    std::vector<std::string> Listed(CPValueDlg& dlg) {
        std::vector<std::string> items;
        for (int i = 0; i < dlg.ItemCount(CPValueDlg::IDC_PVALUE_LIST); ++i) items.push_back(dlg.ItemText(CPValueDlg::IDC_PVALUE_LIST, i));
        return items;
    }
};

TEST_F(PValueDlg, HeaderListAndTheFourIterationExample) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, kFourIterations);
    CJointDistrib* joint = AddJoint(doc, 2, true);
    CPValueContext context(doc);
    CPValueDlg dlg(doc, *joint, context);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Compute P-Value");
    const std::string header = "Joint distribution of 2 tests\r\n[T.1]; [T.2]; \r\nDistribution size 4";
    EXPECT_EQ(dlg.form.headerText, header);
    // Built: only Initialise is off.
    EXPECT_FALSE(dlg.IsEnabled(CPValueDlg::IDC_INITIALISE));
    for (int id : {CPValueDlg::IDC_ADD, CPValueDlg::IDC_CLEAR_LIST, CPValueDlg::IDC_COMPUTE, CPValueDlg::IDC_LIST_FROM_FILE})
        EXPECT_TRUE(dlg.IsEnabled(id)) << id;

    // Above 1 is refused; Compute on an empty list too.
    Add(dlg, "1.5");
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{
                                    "Test P-Values should be less than 1 !",
                                    "P-list is empty!\r\nUse the <Add> button to include one dimentional P-values."}));
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(m_boxes->Boxes()[1].caption, "ORV");
    m_boxes->Clear();

    // Two tests: Add is off after the second value; Clear list turns it on again.
    Add(dlg, "0.01");
    Add(dlg, "0.2");
    EXPECT_FALSE(dlg.IsEnabled(CPValueDlg::IDC_ADD));
    EXPECT_EQ(Listed(dlg), (std::vector<std::string>{" 0.01 ", " 0.2 "}));
    EXPECT_EQ(MarginalPText(dlg.form.pValues), "Marginal P:  0.01 ;  0.2 ");
    dlg.SendCommand(CPValueDlg::IDC_CLEAR_LIST);
    EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_ADD));
    EXPECT_TRUE(Listed(dlg).empty());

    // The worked example: (0.5, 0.25) scales to (2, 1): symmetric score 2 (the rows (1, 2)
    // and (2, 1), both (1, 2) sorted), scores 2, 2, 3, 3 so 2 rows at or below; asymmetric
    // score 1 (only (2, 1)), scores 1, 1, 3, 3 so again 2 rows at or below.
    Add(dlg, "0.5");
    Add(dlg, "0.25");
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    const std::string block = header + "\r\n" +
                              "Marginal P:  0.5 ;  0.25 \r\nSymmetric region\r\n\tScore\tBelow score\r\n"
                              "N\t2\t2\r\nFraction\t 0.5 \t 0.5 \r\nAsymmetric region\r\n"
                              "\tScore\tBelow score\r\nN\t1\t2\r\nFraction\t 0.25 \t 0.5 ";
    EXPECT_EQ(dlg.form.reportText, block);
    // A second Compute is separated from the first.
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    EXPECT_EQ(dlg.form.reportText, block + "\r\n-------------------------------------\r\n" + block);
    auto* report = dlg.findChild<QPlainTextEdit*>(QString::number(CPValueDlg::IDC_REPORT));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->toPlainText().startsWith("Joint distribution of 2 tests\n[T.1]; [T.2]; \nDistribution size 4\n"));
    EXPECT_TRUE(m_boxes->Texts().empty());

    // FDR empties the list and turns the list's buttons off; its level above 1 is refused.
    dlg.CheckDlgButton(CPValueDlg::IDC_FDR, 1);
    dlg.SendCommand(CPValueDlg::IDC_FDR);
    EXPECT_TRUE(Listed(dlg).empty());
    for (int id : {CPValueDlg::IDC_ADD, CPValueDlg::IDC_CLEAR_LIST, CPValueDlg::IDC_LIST_FROM_FILE})
        EXPECT_FALSE(dlg.IsEnabled(id)) << id;
    Type(dlg, "2");
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"P-value greater then 1!"});
    // Level 0.5: bounds (1, 2) for the sorted rows (1,2), (1,2), (2,4), (3,3): two rows.
    Type(dlg, "0.5");
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    const std::string tail = "\r\n-------------------------------------\r\n" + header +
                             "\r\nHart&Weis region\r\nP:\t 0.5 \r\nN:\t2\r\nPr:\t 0.5 \r\n";
    ASSERT_GE(dlg.form.reportText.size(), tail.size());
    EXPECT_EQ(dlg.form.reportText.substr(dlg.form.reportText.size() - tail.size()), tail);
    dlg.SendCommand(IDCANCEL);
}

// The rising-bound count of the FDR report against a Benjamini-Hochberg decision made here
// for every iteration from its raw P-values: scaled s = trunc(N p) (p above 1 or negative
// as 1), sorted ascending; the iteration is rejected when some k has s(k) <= k * trunc(N a) / n
// (integer division; the largest bound trunc(N a) itself).
int32_t HandBenjaminiHochberg(const std::vector<std::vector<double>>& table, double alpha) {
    const int32_t N = static_cast<int32_t>(table.size());
    int32_t count = 0;
    for (const auto& row : table) {
        const int32_t n = static_cast<int32_t>(row.size());
        std::vector<int32_t> s;
        for (double p : row) s.push_back(static_cast<int32_t>(N * (p < 0.0 || p > 1.0 ? 1.0 : p)));
        std::sort(s.begin(), s.end());
        const int32_t top = static_cast<int32_t>(N * alpha);
        bool rejected = false;
        for (int32_t k = 1; k <= n && !rejected; ++k) rejected = s[static_cast<size_t>(k - 1)] <= (k == n ? top : k * top / n);
        if (rejected) ++count;
    }
    return count;
}

int32_t ReportedCount(const std::string& report) {
    const size_t at = report.rfind("N:\t");
    return at == std::string::npos ? -1 : std::stoi(report.substr(at + 3));
}

TEST_F(PValueDlg, FdrCountsEqualABenjaminiHochbergDecisionByHand) {
    for (int tests : {2, 3, 4}) {
        const auto table = RandomTable(1000u + static_cast<uint32_t>(tests), 200, tests);
        CSimulDoc doc;
        AddPValueIterations(doc, 1, table);
        // Loaded from a file: N but no rows; Initialise builds them on the worker.
        CJointDistrib* joint = AddJoint(doc, tests, false);
        CPValueContext context(doc);
        CPValueDlg dlg(doc, *joint, context);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_INITIALISE));
        for (int id : {CPValueDlg::IDC_ADD, CPValueDlg::IDC_CLEAR_LIST, CPValueDlg::IDC_COMPUTE, CPValueDlg::IDC_LIST_FROM_FILE})
            EXPECT_FALSE(dlg.IsEnabled(id)) << id;
        dlg.SendCommand(CPValueDlg::IDC_INITIALISE);
        ASSERT_NE(dlg.Build(), nullptr);
        EXPECT_EQ(g_bSimulRunning.load(), 1);  // the build holds the run token
        EXPECT_FALSE(dlg.IsEnabled(CPValueDlg::IDC_COMPUTE));
        ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        EXPECT_EQ(joint->initialised, 1);
        EXPECT_EQ(joint->rows.size(), 200u);
        EXPECT_TRUE(dlg.form.headerText.ends_with("\r\nDistribution size 200"));
        EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_COMPUTE));
        EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_ADD));
        EXPECT_FALSE(dlg.progress->isVisible());

        dlg.CheckDlgButton(CPValueDlg::IDC_FDR, 1);
        dlg.SendCommand(CPValueDlg::IDC_FDR);
        for (double alpha : {0.01, 0.05, 0.1, 0.25, 0.5}) {
            dlg.SetControlText(CPValueDlg::IDC_PVALUE, std::to_string(alpha));
            dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
            const int32_t expected = HandBenjaminiHochberg(table, alpha);
            EXPECT_EQ(ReportedCount(dlg.form.reportText), expected) << tests << " tests, level " << alpha;
            EXPECT_TRUE(dlg.form.reportText.ends_with("Pr:\t" + FormatNumber(expected / 200.0) + "\r\n"));
        }
        EXPECT_TRUE(m_boxes->Texts().empty());
        dlg.SendCommand(IDCANCEL);
    }
}

TEST_F(PValueDlg, ADistributionWithoutRowsIsNeverRead) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(7, 10, 2));
    CJointDistrib* joint = AddJoint(doc, 2, false);
    CPValueContext context(doc);
    CPValueDlg dlg(doc, *joint, context);
    int imports = 0;
    dlg.startImport = [&](int32_t) { return ++imports > 0; };
    ASSERT_TRUE(dlg.Create(nullptr, true));
    // Ten iterations: Initialise builds nothing, yet offers Compute and the list import.
    dlg.SendCommand(CPValueDlg::IDC_INITIALISE);
    EXPECT_EQ(dlg.Build(), nullptr);
    EXPECT_TRUE(joint->rows.empty());
    EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_COMPUTE));
    EXPECT_TRUE(dlg.IsEnabled(CPValueDlg::IDC_LIST_FROM_FILE));
    EXPECT_EQ(dlg.form.headerText, "Joint distribution of 2 tests\r\n[T.1]; [T.2]; ");
    dlg.CheckDlgButton(CPValueDlg::IDC_FDR, 1);
    dlg.SendCommand(CPValueDlg::IDC_FDR);
    dlg.SetControlText(CPValueDlg::IDC_PVALUE, "0.05");
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    dlg.SendCommand(CPValueDlg::IDC_LIST_FROM_FILE);
    const std::string noRows = "The distribution has no rows: it needs more than 10 iterations !";
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{noRows, noRows}));
    for (const RecordedBox& b : m_boxes->Boxes()) EXPECT_EQ(b.caption, "ORV");
    EXPECT_EQ(imports, 0);
    EXPECT_TRUE(dlg.form.reportText.empty());
    EXPECT_TRUE(dlg.isVisible());

    // While a serial run holds the token, Initialise is refused.
    m_boxes->Clear();
    g_bSimulRunning = 1;
    dlg.SendCommand(CPValueDlg::IDC_INITIALISE);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Simulation in progress !"});
    g_bSimulRunning = 0;
    dlg.SendCommand(IDCANCEL);
}

TEST_F(PValueDlg, ClosingDuringTheBuildStopsItAndKeepsNoRows) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(11, 600, 3));
    CJointDistrib* joint = AddJoint(doc, 3, false);
    CPValueContext context(doc);
    {
        CPValueDlg dlg(doc, *joint, context);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        dlg.SendCommand(CPValueDlg::IDC_INITIALISE);
        ASSERT_NE(dlg.Build(), nullptr);
        EXPECT_TRUE(dlg.Build()->Running());
        dlg.SendCommand(IDCANCEL);
        EXPECT_FALSE(dlg.Build()->Running());
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        orv_apptest::Pump();
    }
    EXPECT_TRUE(joint->rows.empty());
    EXPECT_EQ(joint->initialised, 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// The list import: the dialog hands its distribution and report to the sample import of the
// Simulation window and closes; the import's end opens it again with the grown report, and
// so does a cancelled import, with the report kept.
TEST_F(PValueDlg, ListImportHandOverAndReopening) {
    CJointDistrib* joint = nullptr;
    CSimulView* view = OpenSimulation([&](CSimulDoc& d) {
        MakeSimulation(d, 0);
        AddPValueIterations(d, 3, kFourIterations);
        auto j = std::make_unique<CJointDistrib>();
        j->name = "J";
        j->formulas.push_back(std::make_unique<CMathForm>("[U.1]"));
        j->formulas.push_back(std::make_unique<CMathForm>("[U.2]"));
        ASSERT_EQ(j->Initialize(&d, 4), 1);
        j->initialised = 1;
        d.statValues.push_back(std::move(j));
        joint = static_cast<CJointDistrib*>(d.statValues.back().get());
    });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    const std::string path = QDir(m_dir.path()).filePath("pvalues.txt").toStdString();
    std::ofstream(path) << "P1\tP2\n0.5\t0.25\n";
    ScriptedFileDialogs files;
    files.Answer(path);

    std::vector<std::string> shownReports;
    int opened = 0;
    SetModalRunner<CPValueDlg>([&](CPValueDlg& dlg) -> int {
        ++opened;
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        shownReports.push_back(dlg.form.reportText);
        if (opened == 1) {
            dlg.SetControlText(CPValueDlg::IDC_PVALUE, "0.5");
            dlg.SendCommand(CPValueDlg::IDC_ADD);
            dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
            dlg.SendCommand(CPValueDlg::IDC_LIST_FROM_FILE);
        } else {
            dlg.SendCommand(IDCANCEL);
        }
        return dlg.result();
    });
    view->OpenPValueDialog(joint, "");
    ASSERT_EQ(opened, 1);
    // The import is under way with the dialog's distribution and report.
    ASSERT_NE(doc->m_pImport, nullptr);
    EXPECT_EQ(doc->m_pImport->keyMode, -2);
    CPValueContext* context = view->PValueContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(doc->m_pImport->pValueContext, context);
    EXPECT_EQ(context->jointDistrib, joint);
    const std::string first = context->reportText;
    EXPECT_TRUE(first.starts_with("Joint distribution of 2 tests\r\n[U.1]; [U.2]; \r\nDistribution size 4\r\nMarginal P:  0.5 \r\n"));

    // The panel's OK: every row gets its joint P against the distribution; the dialog opens
    // again once the import's handlers have returned.
    CImportSession& s = *doc->m_pImport;
    CImportAssignment::Init(*doc, s);
    CImportAssignment::SetFirstRow(s, 2);
    EXPECT_EQ(CImportAssignment::Run(*doc, s), 0);
    EXPECT_EQ(opened, 1);
    orv_apptest::Pump();
    ASSERT_EQ(opened, 2);
    const std::string separator = "\r\n-------------------------------------\r\n";
    // (0.5, 0.25) against the four iterations: 2 / 4 symmetric, 2 / 4 asymmetric.
    EXPECT_EQ(shownReports[1], first + separator +
                                   "Joint distribution of 2 tests\r\n[U.1]\t[U.2]\t\r\nTest_1\tTest_2\tP_Sym.\tP_Asym.\r\n"
                                   "0.5\t0.25\t 0.5 \t 0.5 \r\n");
    // The next import of the sheet is an ordinary one.
    EXPECT_EQ(view->m_import.keyMode, 0);
    EXPECT_EQ(view->m_import.pValueContext, nullptr);

    // A cancelled import opens the dialog again with the report it had.
    files.Answer(path);
    SetModalRunner<CPValueDlg>([&](CPValueDlg& dlg) -> int {
        ++opened;
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        shownReports.push_back(dlg.form.reportText);
        if (opened == 3) dlg.SendCommand(CPValueDlg::IDC_LIST_FROM_FILE);
        else dlg.SendCommand(IDCANCEL);
        return dlg.result();
    });
    view->OpenPValueDialog(joint, "kept");
    ASSERT_EQ(opened, 3);
    ASSERT_NE(doc->m_pImport, nullptr);
    FrameOf(view)->close();  // closing the window during an import ends the import instead
    orv_apptest::Pump();
    ASSERT_EQ(opened, 4);
    EXPECT_EQ(shownReports[3], "kept");
    EXPECT_EQ(doc->m_pImport, nullptr);

    // No file chosen: no import, and the dialog stays with its report.
    SetModalRunner<CPValueDlg>([&](CPValueDlg& dlg) -> int {
        ++opened;
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        dlg.SendCommand(CPValueDlg::IDC_LIST_FROM_FILE);
        EXPECT_EQ(dlg.result(), 0);  // not ended
        dlg.SendCommand(IDCANCEL);
        return dlg.result();
    });
    view->OpenPValueDialog(joint, "");
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(doc->m_pImport, nullptr);
}

TEST_F(PValueDlg, Screenshot) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, kFourIterations);
    CJointDistrib* joint = AddJoint(doc, 2, true);
    CPValueContext context(doc);
    CPValueDlg dlg(doc, *joint, context);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    dlg.SetControlText(CPValueDlg::IDC_PVALUE, "0.5");
    dlg.SendCommand(CPValueDlg::IDC_ADD);
    dlg.SetControlText(CPValueDlg::IDC_PVALUE, "0.25");
    dlg.SendCommand(CPValueDlg::IDC_ADD);
    dlg.SendCommand(CPValueDlg::IDC_COMPUTE);
    orv_apptest::Pump();
    SaveShot(&dlg, "pvalue_dlg.png");
    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    EXPECT_EQ(HelpRequests().back().context, 131633u);
    dlg.SendCommand(IDCANCEL);
}

}  // namespace
