// "Joint Distribution" offscreen: the level texts, the refusals of both modes, the files'
// list (a duplicate, a 21st), a build that adds one distribution and closes, Cancel during a
// build, an unopenable file, the type I error fractions worked by hand on two small .sim
// files, the commands' enabling while the run token is held, and the type I picture.
#include <QDir>
#include <QLineEdit>
#include <fstream>

#include "framework/core/crand.h"
#include "framework/core/runflags.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "joint_fixture.h"
#include "res/resource.h"
#include "simul/jointdistribform.h"
#include "simul/ui/jointdistribdlg.h"

namespace {

using namespace orv_jointtest;

class JointDistribDlg : public SimWindowTest {
protected:
    // Goes through the test field and the Add command as a user would, so the dialog's own checks
    // run and any refusal lands in the recorded boxes.
    void AddTest(CJointDistribDlg& dlg, const std::string& text) {
        dlg.SetControlText(CJointDistribDlg::IDC_TEST, text);
        dlg.SendCommand(CJointDistribDlg::IDC_ADD);
    }
    // Each row of the table becomes one iteration's P-values, one column per test, as the worked
    // example before TypeIFractionsWorkedByHandOnTwoFiles reads them. A failed save counts as a
    // test failure, but the path is still returned, so the caller then meets a file that cannot be
    // opened.
    std::string SaveSim(const std::string& name, const std::vector<std::vector<double>>& table) {
        CSimulDoc doc;
        MakeSimulation(doc, 0);
        AddPValueIterations(doc, 3, table);
        const std::string path = QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
    size_t OpenDocuments() const { return m_app->GetDocManager().GetOpenDocuments().size(); }
};

// ParseLevels splits on commas, trims blanks, drops items that are not numbers or not above 1e-7,
// and keeps the remaining levels in input order.
TEST_F(JointDistribDlg, LevelTexts) {
    struct Case {
        std::string text;
        std::vector<float> levels;
    } cases[] = {
        {"0.05,0.01,0.001", {0.05f, 0.01f, 0.001f}},
        {"0.05, 0.01 , 0.001", {0.05f, 0.01f, 0.001f}},
        {"0, 0.05", {0.05f}},          // 0 is not above 1e-7
        {"abc,0.1,", {0.1f}},
        {"", {}},
    };
    // The streamed text names the failing case.
    for (const Case& c : cases) EXPECT_EQ(ParseLevels(c.text), c.levels) << c.text;
    std::string many;
    // Twenty-five levels from 0.010000 to 0.250000. Only the first twenty are kept, so the last
    // kept is 0.20: the cut is made by position, not by value.
    for (int i = 1; i <= 25; ++i) many += (i > 1 ? "," : "") + std::to_string(i / 100.0);
    const std::vector<float> kept = ParseLevels(many);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_FLOAT_EQ(kept.back(), 0.20f);
}

TEST_F(JointDistribDlg, JointModeRefusalsAndABuildThatAddsOneDistribution) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(3, 40, 2));
    // false selects the joint distribution mode; the commands test below shows
    // ID_NEW_JOINT_DISTRIBUTION opening it with typeIMode false.
    CJointDistribDlg dlg(doc, false);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Joint Distribution");
    // Narrowed to the tests' half: the files' list lies beyond the right edge.
    EXPECT_EQ(dlg.width(), dlg.GetDlgItem(CJointDistribDlg::IDC_TESTS)->geometry().right() + 1 + 13);
    // In joint mode the files' list lies wholly outside the narrowed window.
    EXPECT_GT(dlg.GetDlgItem(CJointDistribDlg::IDC_FILES)->geometry().left(), dlg.width());

    // Three entries: blanks only, an expression the parser refuses, and a valid one padded with
    // spaces. Only the last is kept, trimmed, and each refusal gives exactly one box with the ORV
    // caption.
    AddTest(dlg, "   ");
    AddTest(dlg, "[T.1]+");
    AddTest(dlg, " [T.1] ");
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Empty test string !!", "Error in the expression !!"}));
    for (const RecordedBox& b : m_boxes->Boxes()) EXPECT_EQ(b.caption, "ORV");
    EXPECT_EQ(dlg.form.tests, std::vector<std::string>{"[T.1]"});
    // The test field is emptied after an accepted Add, ready for the next formula.
    EXPECT_EQ(dlg.GetControlText(CJointDistribDlg::IDC_TEST), "");
    m_boxes->Clear();

    // No name; one test.
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    // The name is checked before the count of tests. The first OK stops at the empty name; the
    // second, now with a name, stops because one test is too few. The padding is trimmed when the
    // distribution is stored, as the name Pair shows below.
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, " Pair ");
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Empty distribution name !!", "Insufficient number of items !!"}));
    // Neither refusal started a worker.
    EXPECT_EQ(dlg.Build(), nullptr);
    m_boxes->Clear();

    AddTest(dlg, "[T.2]");
    AddTest(dlg, "[T.1]*[T.2]");
    // Index 2 is the third entry, [T.1]*[T.2], so deleting it leaves the first two in order.
    dlg.SetCurSel(CJointDistribDlg::IDC_TESTS, 2);
    dlg.SendCommand(CJointDistribDlg::IDC_DELETE);
    EXPECT_EQ(dlg.form.tests, (std::vector<std::string>{"[T.1]", "[T.2]"}));
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    // Starting the build takes the run token at once, before the worker has done anything.
    ASSERT_NE(dlg.Build(), nullptr);
    EXPECT_EQ(g_bSimulRunning.load(), 1);
    // WaitForBuild is handed the build's running state. Once the worker has ended, the token is
    // free again and the dialog has closed itself with IDOK.
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(dlg.result(), IDOK);
    ASSERT_EQ(doc.statValues.size(), 1u);
    auto* joint = dynamic_cast<CJointDistrib*>(doc.statValues[0].get());
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->name, "Pair");
    EXPECT_EQ(joint->initialised, 1);
    EXPECT_EQ(joint->nTests, 2);
    EXPECT_EQ(joint->rows.size(), 40u);
    // The first statistic added to an empty document takes kFirstTestId.
    EXPECT_EQ(joint->id, CSimulDoc::kFirstTestId);
    EXPECT_TRUE(doc.IsModified());
    // Ownership of the built distribution passed to the document, so the form no longer points at
    // it.
    EXPECT_EQ(dlg.form.jointDistrib, nullptr);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(JointDistribDlg, CancelDuringABuildDeletesItsObjects) {
    CSimulDoc doc;
    // Seven hundred iterations of three tests give the worker enough to do that it is still
    // running when the commands below arrive, which the assertions check.
    AddPValueIterations(doc, 1, RandomTable(5, 700, 3));
    CJointDistribDlg dlg(doc, false);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    for (const std::string& t : TestTexts(3)) AddTest(dlg, t);
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "Slow");
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    ASSERT_NE(dlg.Build(), nullptr);
    EXPECT_TRUE(dlg.Running());
    // A second OK while it works starts nothing; the close box is refused.
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    dlg.close();
    // Exactly one box appears. The second OK while the worker runs is ignored without a message,
    // and only the close attempt is refused, leaving the dialog visible and the build running.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Distribution is initialized!"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Running());
    m_boxes->Clear();
    dlg.SendCommand(IDCANCEL);  // asks the worker to stop; the dialog stays
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
    // A result of 0 means the cancelled build did not close the dialog.
    EXPECT_EQ(dlg.result(), 0);
    // A cancelled build deletes its distribution, adds nothing to the document, leaves it
    // unmodified and gives the token back.
    EXPECT_EQ(dlg.form.jointDistrib, nullptr);
    EXPECT_TRUE(doc.statValues.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    // Idle again: Cancel closes.
    dlg.SendCommand(IDCANCEL);
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(JointDistribDlg, TypeIModeRefusalsAndFiles) {
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(9, 4, 2));
    CJointDistribDlg dlg(doc, true);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Type I Error Testing");
    EXPECT_EQ(dlg.GetControlText(CJointDistribDlg::IDC_OK), "Init");
    EXPECT_EQ(dlg.GetControlText(CJointDistribDlg::IDC_NAME_LABEL), "P Levels");
    // Levels can only be entered after initialisation, so the field and Compute start disabled,
    // with the placeholder saying when the field is used.
    EXPECT_FALSE(dlg.IsEnabled(CJointDistribDlg::IDC_NAME));
    EXPECT_FALSE(dlg.IsEnabled(CJointDistribDlg::IDC_COMPUTE));
    auto* name = dlg.findChild<QLineEdit*>(QString::number(CJointDistribDlg::IDC_NAME));
    EXPECT_EQ(name->placeholderText().toStdString(), "Include after initialisation");

    AddTest(dlg, "[T.1]");
    AddTest(dlg, "[T.2]");
    ScriptedFileDialogs files;
    const std::string a = QDir(m_dir.path()).filePath("a.sim").toStdString();
    // The same path is answered twice: the first Add lists it and the second is refused as a
    // duplicate. Both Adds still ask the file dialog, which offers only the .sim filter.
    files.Answer(a);
    files.Answer(a);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests()[0].filters, (std::vector<FileFilter>{{"ORV SimulFiles(*.sim)", "*.sim"}}));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Distribution was already included in the list !"});
    m_boxes->Clear();
    // Fewer than two files.
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Insufficient number of distributions !!"});
    // Up to 20 files; the 21st is refused.
    for (int i = 2; i <= 21; ++i) files.Answer(QDir(m_dir.path()).filePath(QString("f%1.sim").arg(i)).toStdString());
    for (int i = 2; i <= 21; ++i) dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    EXPECT_EQ(dlg.form.files.size(), 20u);
    EXPECT_EQ(dlg.ItemCount(CJointDistribDlg::IDC_FILES), 20);
    EXPECT_EQ(m_boxes->Texts().back(), "No more than 20 distributions can be included !");
    EXPECT_EQ(m_boxes->Boxes().back().caption, "ORV");
    // Deleting the selected first entry removes a.sim and moves the others up.
    dlg.SetCurSel(CJointDistribDlg::IDC_FILES, 0);
    dlg.SendCommand(CJointDistribDlg::IDC_DELETE_DISTRIBUTION);
    EXPECT_EQ(dlg.form.files.size(), 19u);
    EXPECT_NE(dlg.form.files[0], a);
    dlg.SendCommand(IDCANCEL);
}

// The tested document's four iterations against two files, worked by hand:
//   file 1 (N = 4): the P pairs (0.25, 0.5), (0.5, 0.25), (0.75, 0.75), (1, 0.5), scaled
//     (1, 2), (2, 1), (3, 3), (4, 2); symmetric scores 2, 2, 3, 3, asymmetric 1, 1, 3, 3.
//   file 2 (N = 2): (0.2, 0.6), (0.6, 0.2), scaled (0, 1), (1, 0); both scores 2, 2 and 1, 1.
//   tested (A = 4): (0.1, 0.2), (0.5, 0.5), (0.9, 0.8), (0.3, 0.05).
// Against file 1 (scaled by 4): (0, 0) -> 0; (2, 2) -> symmetric 2 rows, 2 at or below,
// asymmetric 2 -> 2; (3, 3) -> 4; (1, 0) -> 0. Counts 0, 2, 4, 0 (times A / N = 1).
// Against file 2 (scaled by 2): (0, 0) -> 0; (1, 1) -> 2, times A / N = 2 -> 4; (1, 1) -> 4;
// (0, 0) -> 0. Counts 0, 4, 4, 0.
// Level 0.2: below trunc(0.8) = 0: none. 0.5: below 2: two of four in both files. 0.75:
// below 3: three in file 1, two in file 2.
TEST_F(JointDistribDlg, TypeIFractionsWorkedByHandOnTwoFiles) {
    // The two files and the tested document hold the tables of the worked example above;
    // missing.sim is never written, so opening it fails.
    const std::string f1 = SaveSim("first.sim", {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}, {1.0, 0.5}});
    const std::string f2 = SaveSim("second.sim", {{0.2, 0.6}, {0.6, 0.2}});
    const std::string missing = QDir(m_dir.path()).filePath("missing.sim").toStdString();
    CSimulDoc doc;
    MakeSimulation(doc, 0);
    AddPValueIterations(doc, 3, {{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.8}, {0.3, 0.05}});
    const size_t openBefore = OpenDocuments();

    CJointDistribDlg dlg(doc, true);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    AddTest(dlg, "[U.1]");
    AddTest(dlg, "[U.2]");
    ScriptedFileDialogs files;
    // The missing file sits between the two real ones, so its row at index 1 shows that a failed
    // file keeps its place in the list.
    for (const std::string& f : {f1, missing, f2}) files.Answer(f);
    for (int i = 0; i < 3; ++i) dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    // Seeds the generator before Init. The checks on the random row accept either file's count for
    // each iteration, so they hold whatever the draws.
    CrtSrand(5);
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    // The file that cannot be opened is reported once.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Error opening file " + missing + " !"});
    ASSERT_NE(dlg.Build(), nullptr);
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
    // Still one box after the worker ended: the failed open is not reported a second time.
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    // The documents it opened are closed again.
    EXPECT_EQ(OpenDocuments(), openBefore);
    ASSERT_NE(dlg.form.typeIDistrib, nullptr);
    EXPECT_EQ(dlg.form.jointDistrib, nullptr);
    EXPECT_EQ(dlg.form.typeIDistrib->name, "Test");
    EXPECT_EQ(dlg.form.typeIDistrib->rows[0], (std::vector<int32_t>{0, 2, 4, 0}));
    EXPECT_TRUE(dlg.form.typeIDistrib->rows[1].empty());
    EXPECT_EQ(dlg.form.typeIDistrib->rows[2], (std::vector<int32_t>{0, 4, 4, 0}));
    // Initialisation enables Compute and the level field, which starts empty.
    EXPECT_TRUE(dlg.IsEnabled(CJointDistribDlg::IDC_COMPUTE));
    EXPECT_TRUE(dlg.IsEnabled(CJointDistribDlg::IDC_NAME));
    EXPECT_EQ(dlg.GetControlText(CJointDistribDlg::IDC_NAME), "");

    // Levels.
    m_boxes->Clear();
    // An empty level field gives Levels not defined!, and 0, -1 gives Wrong Levels definition!
    // because neither value is above 1e-7. These boxes carry the vesku1 caption, not ORV.
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "0, -1");
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Levels not defined!", "Wrong Levels definition!"}));
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "vesku1");
    // With A = 4 the thresholds are trunc(4 × level), that is 0, 2 and 3. Each fraction is the
    // share of the four iterations whose count lies below its threshold.
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "0.2, 0.5,0.75");
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    // The random mixture draws file 1 or file 2 for each iteration: iterations 0 and 3 count
    // 0 in both, so its fraction below 2 is 0.5; below 3 it is 0.5 or 0.75 by the draw of
    // iteration 1, as CountBelow on its counts says.
    const std::vector<int32_t>& random = dlg.form.typeIDistrib->rows[3];
    ASSERT_EQ(random.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(random[i] == dlg.form.typeIDistrib->rows[0][i] || random[i] == dlg.form.typeIDistrib->rows[2][i]);
    // Iteration 1 counts 2 in file 1 and 4 in file 2. Only a draw of file 1 puts it below 3, which
    // makes three of four (0.75) instead of two (0.5).
    const std::string randomAt75 = random[1] < 3 ? "0.750000" : "0.500000";
    // Each line is a name followed by one %f fraction per level; every field ends in a tab and the
    // line ends in CRLF. The missing file's line carries its name alone.
    const std::string block = "Name\t0.200000\t0.500000\t0.750000\t\r\n" + f1 + "\t0.000000\t0.500000\t0.750000\t\r\n" +
                              missing + "\t\r\n" + f2 + "\t0.000000\t0.500000\t0.500000\t\r\n" +
                              "Random\t0.000000\t0.500000\t" + randomAt75 + "\t\r\n";
    EXPECT_EQ(dlg.form.reportText, block);
    // A second Compute appends a dashed separator and the same block rather than replacing the
    // report.
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    EXPECT_EQ(dlg.form.reportText, block + "----------------------------\r\n" + block);
    dlg.SendCommand(IDCANCEL);
    EXPECT_EQ(dlg.form.typeIDistrib, nullptr);
}

TEST_F(JointDistribDlg, TypeICancelDeletesBothObjectsAndInitStartsAfresh) {
    const std::string f1 = SaveSim("c1.sim", {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}, {1.0, 0.5}});
    const std::string f2 = SaveSim("c2.sim", {{0.2, 0.6}, {0.6, 0.2}});
    CSimulDoc doc;
    MakeSimulation(doc, 0);
    AddPValueIterations(doc, 3, {{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.8}, {0.3, 0.05}});
    const size_t openBefore = OpenDocuments();
    CJointDistribDlg dlg(doc, true);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    AddTest(dlg, "[U.1]");
    AddTest(dlg, "[U.2]");
    ScriptedFileDialogs files;
    files.Answer(f1);
    files.Answer(f2);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    ASSERT_TRUE(dlg.Running());
    dlg.SendCommand(IDCANCEL);
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Running(); }));
    EXPECT_EQ(dlg.form.typeIDistrib, nullptr);
    EXPECT_EQ(dlg.form.jointDistrib, nullptr);
    EXPECT_FALSE(dlg.IsEnabled(CJointDistribDlg::IDC_COMPUTE));
    EXPECT_EQ(OpenDocuments(), openBefore);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    // Init after the cancel builds afresh. With only the two real files listed, their rows are now
    // 0 and 1.
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Running(); }));
    ASSERT_NE(dlg.form.typeIDistrib, nullptr);
    EXPECT_EQ(dlg.form.typeIDistrib->rows[0], (std::vector<int32_t>{0, 2, 4, 0}));
    EXPECT_EQ(dlg.form.typeIDistrib->rows[1], (std::vector<int32_t>{0, 4, 4, 0}));
    EXPECT_TRUE(dlg.IsEnabled(CJointDistribDlg::IDC_COMPUTE));
    // F1: the dialog's help page.
    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    EXPECT_EQ(HelpRequests().back().context, 131632u);
    EXPECT_TRUE(m_boxes->Texts().empty());
    dlg.SendCommand(IDCANCEL);
}

TEST_F(JointDistribDlg, NoFileWithPValuesGivesNoRandomMixture) {
    const std::string missing1 = QDir(m_dir.path()).filePath("none1.sim").toStdString();
    const std::string missing2 = QDir(m_dir.path()).filePath("none2.sim").toStdString();
    CSimulDoc doc;
    MakeSimulation(doc, 0);
    AddPValueIterations(doc, 3, {{0.1, 0.2}, {0.5, 0.5}});
    CJointDistribDlg dlg(doc, true);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    AddTest(dlg, "[U.1]");
    AddTest(dlg, "[U.2]");
    ScriptedFileDialogs files;
    files.Answer(missing1);
    files.Answer(missing2);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    // Both files fail to open, so no file contributes P-values.
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "0.5");
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    // No file line and not the Random line hold any fractions: with no counts there is nothing for
    // the mixture to draw from.
    EXPECT_EQ(dlg.form.reportText, "Name\t0.500000\t\r\n" + missing1 + "\t\r\n" + missing2 + "\t\r\nRandom\t\r\n");
    dlg.SendCommand(IDCANCEL);
}

TEST_F(JointDistribDlg, CommandsOpenTheDialogAndWaitForTheRunToken) {
    CSimulView* view = OpenSimulation([](CSimulDoc& d) {
        MakeSimulation(d, 0);
        AddPValueIterations(d, 3, RandomTable(1, 12, 2));
    });
    ASSERT_NE(view, nullptr);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    // The view's two commands and the tree's joint command are enabled only while the run token is
    // free.
    for (uint32_t id : {res::ID_NEW_JOINT_DISTRIBUTION, res::ID_NEW_JOINT_TYPE1}) EXPECT_TRUE(Enabled(view, id)) << id;
    EXPECT_TRUE(Enabled(tree, res::ID_NEW_JOINT_DISTRIBUTION));
    g_bSimulRunning = 1;
    for (uint32_t id : {res::ID_NEW_JOINT_DISTRIBUTION, res::ID_NEW_JOINT_TYPE1}) EXPECT_FALSE(Enabled(view, id)) << id;
    EXPECT_FALSE(Enabled(tree, res::ID_NEW_JOINT_DISTRIBUTION));
    // The token is reset by hand because no build took it.
    g_bSimulRunning = 0;

    std::vector<bool> modes;
    // The modal runner stands in for showing the dialog. It records the mode each command chose
    // and cancels, so nothing is added to the document.
    SetModalRunner<CJointDistribDlg>([&](CJointDistribDlg& dlg) {
        modes.push_back(dlg.form.typeIMode);
        return IDCANCEL;
    });
    Run(view, res::ID_NEW_JOINT_DISTRIBUTION);
    Run(view, res::ID_NEW_JOINT_TYPE1);
    Run(tree, res::ID_NEW_JOINT_DISTRIBUTION);
    // The view's two commands open the two modes, and the tree's command opens the joint mode.
    EXPECT_EQ(modes, (std::vector<bool>{false, true, false}));
}

TEST_F(JointDistribDlg, TypeIScreenshot) {
    const std::string f1 = SaveSim("shot1.sim", {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}, {1.0, 0.5}});
    const std::string f2 = SaveSim("shot2.sim", {{0.2, 0.6}, {0.6, 0.2}});
    CSimulDoc doc;
    MakeSimulation(doc, 0);
    AddPValueIterations(doc, 3, {{0.1, 0.2}, {0.5, 0.5}, {0.9, 0.8}, {0.3, 0.05}});
    CJointDistribDlg dlg(doc, true);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    AddTest(dlg, "[U.1]");
    AddTest(dlg, "[U.2]");
    ScriptedFileDialogs files;
    files.Answer(f1);
    files.Answer(f2);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_ADD_DISTRIBUTION);
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    ASSERT_TRUE(WaitForBuild([&] { return dlg.Build()->Running(); }));
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "0.05, 0.5, 0.75");
    dlg.SendCommand(CJointDistribDlg::IDC_COMPUTE);
    // Events are pumped so the report is laid out and painted before the picture is taken.
    orv_apptest::Pump();
    SaveShot(&dlg, "joint_type1_dlg.png");
    dlg.SendCommand(IDCANCEL);
}

}  // namespace
