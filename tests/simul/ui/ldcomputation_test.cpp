// The "LD Computation" dialog and Serial/Markers/LD Computation, offscreen.
// - LdComputeDialog: the layout (cut below the progress bar until the tables are complete),
//   the resume progress, the depth's range, the close box while its computation runs, and
//   the picture ld_dialog.png.
// - LdEndToEnd: examples/markers.smp, Serial Analysis, its map imported, LD Computation at
//   depth 3: Run, Cancel midway, Run again (it resumes and completes), Display of the
//   P-values, and the set saved and opened again with its tables.
#include <QApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "app/ldgraph.h"
#include "app/markersetview.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "simul/ldcompute.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "simul/ui/ldcomputationdlg.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;
using Dlg = CLDComputationDlg;

// Fixture with a marker set of five markers, M0 to M4, all with second name 1. Its LD computation
// runs each posted call at once on the calling thread, so the dialog can be driven without results
// arriving later from a queue.
class LdComputeDialog : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        for (int k = 0; k < 5; ++k) {
            auto m = std::make_unique<CMarker>();
            m->m_strName = "M" + std::to_string(k);
            m->m_strSecondName = "1";
            doc.markerList.push_back(std::move(m));
        }
    }
    CMarkerSetDoc doc;
    // The poster calls each function immediately instead of queueing it.
    CLdComputation computation{[](std::function<void()> call) { call(); }};
};

// Progress counts pairs as rows times depth: five markers give four rows, so depth 2 has a range
// of 8 and depth 3 a range of 12. The position is rowsDone × depth + next, so row 1 at pair 1 of
// depth 2 gives 1 × 2 + 1 = 3, and four rows at depth 3 reach 12.
TEST_F(LdComputeDialog, CutBelowTheProgressBarUntilTheTablesAreComplete) {
    struct Case {
        const char* name;
        int32_t depth, rowsDone, next;
        std::string depthText;
        bool progress;
        int range, position;
        bool complete;
    };
    const std::vector<Case> cases = {
        {"no tables", 0, 0, 0, "1", false, 0, 0, false},
        {"stopped in row 1 at pair 1", 2, 1, 1, "2", true, 8, 3, false},
        {"complete", 3, 4, 0, "3", true, 12, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tables left by the previous case are discarded, so each case starts from its own depth
        // and counts.
        doc.DiscardLDTables();
        if (c.depth > 0) ASSERT_TRUE(ApplyLdDepth(doc, c.depth, nullptr));
        doc.ldRowsDone = c.rowsDone;
        doc.ldNextRowDone = c.next;
        Dlg dlg(doc, computation);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        orv_apptest::Pump();
        EXPECT_EQ(dlg.windowTitle().toStdString(), "LD Computation");
        // With no tables, the depth field proposes 1.
        EXPECT_EQ(dlg.GetControlText(Dlg::IDC_DEPTH), c.depthText);
        EXPECT_EQ(dlg.IsShown(Dlg::IDC_PROGRESS), c.progress);
        if (c.progress) {
            EXPECT_EQ(dlg.ProgressBar()->maximum(), c.range);
            EXPECT_EQ(dlg.ProgressBar()->value(), c.position);
        }
        // The result choices and Display appear only once the tables are complete.
        for (int id : {Dlg::IDC_D_PRIME, Dlg::IDC_P_VALUE, Dlg::IDC_R_SQUARE, Dlg::IDC_DISPLAY})
            EXPECT_EQ(dlg.IsShown(id), c.complete) << id;
        // Until then the window ends 3 pixels below the progress bar; once the tables are complete
        // it takes its full height.
        const int cut = dlg.ProgressBar()->geometry().bottom() + 1 + 3;
        EXPECT_EQ(dlg.height(), c.complete ? dlg.FullHeight() : cut);
        // D' is the result checked by default.
        EXPECT_EQ(dlg.GetCheck(Dlg::IDC_D_PRIME), 1);
        if (c.complete) SaveShot(&dlg, "ld_dialog.png");
    }
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(LdComputeDialog, TheDepthLiesBetweenOneAndAHundred) {
    ASSERT_TRUE(ApplyLdDepth(doc, 4, nullptr));
    // Zero, 101 and a non-number are each refused with one box. The document keeps depth 4, and
    // neither the computation nor the run token is started.
    for (const char* bad : {"0", "101", "x"}) {
        SCOPED_TRACE(bad);
        Dlg dlg(doc, computation);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        dlg.SetControlText(Dlg::IDC_DEPTH, bad);
        m_boxes->Clear();
        dlg.SendCommand(IDOK);
        EXPECT_EQ(m_boxes->Texts().size(), 1u);
        EXPECT_EQ(doc.ldDepth, 4);
        EXPECT_FALSE(computation.Running());
        EXPECT_EQ(g_bSimulRunning.load(), 0);
    }
}

TEST_F(LdComputeDialog, TheCloseBoxIsRefusedWhileItsComputationRuns) {
    Dlg dlg(doc, computation);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    orv_apptest::Pump();
    // Setting runningMark by hand stands in for a running computation. Close is refused with
    // kMsgLdInProgress while it is 1 and allowed once it is 0.
    dlg.runningMark = 1;
    dlg.close();
    orv_apptest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgLdInProgress});
    dlg.runningMark = 0;
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.kHelpContext, 131654u);
}

// ---------------------------------------------------------------------------------------

using LdEndToEnd = SimWindowTest;

TEST_F(LdEndToEnd, RunCancelResumeDisplayAndReopen) {
    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app, &sample);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_EQ(ImportExampleMap(*set), 0);
    ASSERT_EQ(set->markerList.size(), 20u);
    size_t firstOfTwo = 0;
    while (firstOfTwo < 20 && set->markerList[firstOfTwo]->m_strSecondName == "1") ++firstOfTwo;
    ASSERT_GT(firstOfTwo, 3u);
    ASSERT_LT(firstOfTwo, 20u);
    m_boxes->Clear();

    // Run at depth 3, Cancel after two rows.
    int stoppedAt = -1;
    // First run: the proposed depth of 1 is raised to 3, and OK marks the dialog, the set and the
    // sample as running. Cancel is sent once two rows are done.
    SetModalRunner<Dlg>([&](Dlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        EXPECT_EQ(dlg.GetControlText(Dlg::IDC_DEPTH), "1");
        dlg.SetControlText(Dlg::IDC_DEPTH, "3");
        dlg.SendCommand(IDOK);
        EXPECT_EQ(dlg.runningMark, 1);
        EXPECT_EQ(set->runningMark.load(), 1);
        EXPECT_EQ(sample->m_bSerialRunning.load(), 1);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return set->ldRowsDone >= 2; }, 60000));
        dlg.SendCommand(IDCANCEL);
        return IDCANCEL;
    });
    Run(view, res::ID_LD_COMPUTATION);
    ASSERT_NE(view->LdComputation(), nullptr);
    // After the cancel the computation stops and reports kMsgSimulationStopped. The depth stays 3,
    // the tables stay incomplete, and all three running marks are cleared.
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !view->LdComputation()->Running(); }, 60000));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationStopped});
    EXPECT_EQ(set->ldDepth, 3);
    // The resume point in progress units, rows times depth plus the next pair; the second dialog's
    // bar must start there.
    stoppedAt = set->ldRowsDone * 3 + set->ldNextRowDone;
    EXPECT_FALSE(LdTablesComplete(*set));
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(set->runningMark.load(), 0);
    EXPECT_EQ(sample->m_bSerialRunning.load(), 0);
    // The first two rows are kept so the resumed run can be shown to leave finished rows
    // untouched.
    const std::vector<std::vector<float>> firstRows(set->ldDPrime.begin(), set->ldDPrime.begin() + 2);

    // Run again: it resumes where it stopped and completes; Display of the P-values.
    m_boxes->Clear();
    int progressAtStart = -1;
    // Second run: the bar starts where the first run stopped and the run completes. The dialog
    // then grows to full height, and Display is asked for the P-values alone.
    SetModalRunner<Dlg>([&](Dlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        EXPECT_EQ(dlg.GetControlText(Dlg::IDC_DEPTH), "3");
        progressAtStart = dlg.ProgressBar()->value();
        dlg.SendCommand(IDOK);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !view->LdComputation()->Running(); }, 60000));
        EXPECT_EQ(dlg.runningMark, 0);
        EXPECT_TRUE(dlg.IsShown(Dlg::IDC_DISPLAY));
        EXPECT_EQ(dlg.height(), dlg.FullHeight());
        dlg.SetCheck(Dlg::IDC_D_PRIME, 0);
        dlg.SetCheck(Dlg::IDC_P_VALUE, 1);
        dlg.SendCommand(Dlg::IDC_DISPLAY);
        return IDOK;
    });
    Run(view, res::ID_LD_COMPUTATION);
    EXPECT_EQ(progressAtStart, stoppedAt);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    // One graph of the P-values per chromosome, in map order.
    std::vector<std::string> titles;
    CLDGraph* first = nullptr;
    // Only the LD graphs among the set's child windows are collected; the titles show one per
    // chromosome, in map order.
    for (CSampleChildWindow* w : set->childWindows)
        if (auto* g = dynamic_cast<CLDGraph*>(w)) {
            titles.push_back(g->windowTitle().toStdString());
            if (first == nullptr) first = g;
        }
    EXPECT_EQ(titles, (std::vector<std::string>{"Set 1 (P-Value)", "Set 2 (P-Value)"}));
    // The first chromosome's P-values of the example, for a person to look at.
    if (first != nullptr) {
        first->resize(900, 600);
        orv_apptest::Pump();
        EXPECT_TRUE(first->Canvas()->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/ld_graph_example.png"));
    }
    ASSERT_TRUE(LdTablesComplete(*set));
    // Twenty markers give 19 rows, and completion leaves no pending pair.
    EXPECT_EQ(set->ldRowsDone, 19);
    EXPECT_EQ(set->ldNextRowDone, 0);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(set->ldDPrime[i], firstRows[i]) << i;
    // The example's blocks (tests/sample/markers_example_data.h): rs101 and rs102 share a
    // block of three founder haplotypes, rs105 and rs106 lie in two blocks 12 cM apart.
    EXPECT_LT(set->ldPValue[0][0], 0.05f);
    EXPECT_GT(set->ldPValue[4][0], 0.05f);
    // Every pair: across the chromosomes 0, 1, 0; within one, values in their ranges.
    for (size_t i = 0; i < 19; ++i)
        for (size_t k = 0; k < 3 && i + 1 + k < 20; ++k) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(k));
            const float d = set->ldDPrime[i][k], p = set->ldPValue[i][k], r = set->ldRSquare[i][k];
            // A pair whose markers lie on different chromosomes gets D' 0, P 1 and r² 0.
            if (i < firstOfTwo && i + 1 + k >= firstOfTwo) {
                EXPECT_EQ(d, 0.0f);
                EXPECT_EQ(p, 1.0f);
                EXPECT_EQ(r, 0.0f);
                continue;
            }
            // Within a chromosome, D' and r² lie in [0, 1] with 1e-6 allowed for float rounding,
            // and P lies between kLdPValueFloor and 1.
            EXPECT_GE(d, 0.0f);
            EXPECT_LE(d, 1.0f + 1e-6f);
            EXPECT_GE(p, kLdPValueFloor);
            EXPECT_LE(p, 1.0f);
            EXPECT_GE(r, 0.0f);
            EXPECT_LE(r, 1.0f + 1e-6f);
        }

    // Display needs complete tables only: the same depth asks nothing and Run just closes.
    m_boxes->Clear();
    // With complete tables at the unchanged depth, OK starts nothing and shows no box.
    SetModalRunner<Dlg>([&](Dlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        dlg.SendCommand(IDOK);
        EXPECT_FALSE(view->LdComputation()->Running());
        return IDOK;
    });
    Run(view, res::ID_LD_COMPUTATION);
    EXPECT_TRUE(m_boxes->Texts().empty());

    // Saved, closed and opened again: the tables come back.
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("ld.set").toStdString();
    // The tables are copied before closing, so the reopened set can be compared value by value.
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    const auto dPrime = set->ldDPrime;
    const auto pValue = set->ldPValue;
    const auto rSquare = set->ldRSquare;
    CloseDocument(set);
    orv_apptest::Pump();
    auto* again = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(setPath));
    ASSERT_NE(again, nullptr);
    orv_apptest::Pump();
    // The depth and row count are read back along with the tables.
    EXPECT_EQ(again->ldDepth, 3);
    EXPECT_EQ(again->ldRowsDone, 19);
    for (size_t i = 0; i < 19; ++i)
        for (size_t k = 0; k < 3 && i + 1 + k < 20; ++k) {
            EXPECT_EQ(again->ldDPrime[i][k], dPrime[i][k]);
            EXPECT_EQ(again->ldPValue[i][k], pValue[i][k]);
            EXPECT_EQ(again->ldRSquare[i][k], rSquare[i][k]);
        }
}

}  // namespace
