// The Simulation window offscreen: its frame's panes, close refusals and help; the view's
// display modes, column fit, scrolling back to the top and the parameter header's widths;
// the tree's selection, keys and double click; and a picture of the window.
#include <QKeyEvent>
#include <QScrollBar>

#include "framework/core/dc.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "simul/serialrun.h"
#include "simul/simcommands.h"
#include "app/strviev.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/serialruncommands.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/simulrundlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "models/tdtbridges.h"
#include "simwindow_fixture.h"
#include "tests/app/pane_command_states.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

TEST_F(SimWindowTest, FramePanesTakeAThirdAndTwoThirds) {
    CMultiDocTemplate* tmpl = m_app->GetDocTemplate(1);
    auto* doc = dynamic_cast<CSimulDoc*>(tmpl->NewDocument());
    ASSERT_NE(doc, nullptr);
    auto* frame = new CSimulFrame();
    frame->resize(900, 500);
    CCreateContext ctx;
    ctx.m_pNewViewClass = [] { return static_cast<CView*>(new CSimulView()); };
    ctx.m_pCurrentDoc = doc;
    ctx.m_pNewDocTemplate = tmpl;
    ASSERT_TRUE(frame->OnCreateClient(&ctx));
    int ideal = 0, minimum = 0;
    frame->splitter->GetRowInfo(0, ideal, minimum);
    EXPECT_EQ(ideal, 300);
    frame->splitter->GetRowInfo(1, ideal, minimum);
    EXPECT_EQ(ideal, 600);
    EXPECT_NE(dynamic_cast<CSimulTree*>(frame->splitter->GetPane(0, 0)), nullptr);
    EXPECT_NE(dynamic_cast<CSimulView*>(frame->splitter->GetPane(0, 1)), nullptr);
    EXPECT_EQ(dynamic_cast<CSimulTree*>(frame->splitter->GetPane(0, 0))->document, doc);
    EXPECT_EQ(doc->m_pFrame, frame);
    EXPECT_EQ(frame->GetActiveView(), frame->splitter->GetPane(0, 1));
    delete frame;
    tmpl->CloseDocument(doc);
}

TEST_F(SimWindowTest, CloseRefusalsImportAndHelp) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 2); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulFrame* frame = FrameOf(view);
    ASSERT_NE(frame, nullptr);

    doc->runningMark = 1;
    frame->OnClose();
    doc->runningMark = 0;
    doc->m_bSerialRunning = 1;
    frame->OnClose();
    doc->m_bSerialRunning = 0;
    const auto boxes = m_boxes->Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Simulation in progress !");
    EXPECT_EQ(boxes[0].caption, "vesku1");
    EXPECT_EQ(boxes[1].text, "Serial analysis is in progress !!");
    EXPECT_EQ(boxes[1].caption, "ORV");
    EXPECT_EQ(doc->m_pFrame, frame);

    // Help: 27 with traits, 42 during an import, 16 without traits.
    ClearHelpRequests();
    frame->OnHelpInfo();
    CImportSession import;
    import.lines = {"1\t2", ""};
    import.columnCount = 2;
    doc->m_pImport = &import;
    frame->OnHelpInfo();
    // The navigator pane hosts the import's column panel.
    doc->UpdateAllViews(nullptr);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(HostedImportPanel(*tree, doc), nullptr);
    // A close during the import ends the import; the next one closes the window.
    frame->OnClose();
    EXPECT_EQ(doc->m_pImport, nullptr);
    orv_apptest::Pump();
    EXPECT_EQ(HostedImportPanel(*tree, doc), nullptr);
    EXPECT_EQ(doc->m_pFrame, frame);
    auto traits = std::move(doc->traitList);
    frame->OnHelpInfo();
    doc->traitList = std::move(traits);
    const auto& help = HelpRequests();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].context, 27u);
    EXPECT_EQ(help[1].context, 42u);
    EXPECT_EQ(help[2].context, 16u);
    EXPECT_EQ(help[0].file.substr(help[0].file.size() - 10), "vesku1.chm");

    doc->SetModifiedFlag(false);
    frame->OnClose();
    orv_apptest::Pump();
    EXPECT_EQ(Frame()->MDIGetActive() == frame, false);
}

TEST_F(SimWindowTest, ModelParametersShowTheActiveModelsTable) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_TRUE(Enabled(view, r::ID_MODEL_PARAMETERS));
    ASSERT_NE(view->paramHeader, nullptr);
    EXPECT_FALSE(view->paramHeader->isVisible());

    Run(view, r::ID_MODEL_PARAMETERS);
    EXPECT_EQ(view->displayMode, kSimShowIterations);
    EXPECT_EQ(view->analogue, 0);
    EXPECT_EQ(doc->activeModel, doc->computeModels[0].get());  // the first model when none is active
    EXPECT_TRUE(view->paramHeader->isVisible());
    EXPECT_FALSE(view->m_wndHeader->isVisible());
    EXPECT_EQ(view->ColumnCount(), 7);
    EXPECT_EQ(view->columns.titles[0].text, "No.");
    EXPECT_EQ(view->columns.titles[1].text, "LH");

    // The cells drawn: row 2's number, log-likelihood and first estimate.
    CRecordingDC dc;
    view->DrawTables(&dc);
    const auto texts = dc.OpStrings({"TextOut"});
    auto has = [&](const std::string& t) {
        for (const auto& s : texts)
            if (s.find("\"" + t + "\"") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("  3"));
    EXPECT_TRUE(has("  -102.000000"));
    EXPECT_TRUE(has("  2.500000"));
    EXPECT_TRUE(has("  5.000000"));

    // Simul Analog: the second log-likelihood.
    Run(view, r::ID_SIMUL_ANALOG);
    EXPECT_EQ(view->analogue, 1);
    dc.Clear();
    view->DrawTables(&dc);
    const auto analogues = dc.OpStrings({"TextOut"});
    bool second = false;
    for (const auto& s : analogues) second |= s.find("\"  -101.000000\"") != std::string::npos;
    EXPECT_TRUE(second);

    // Correlations title their columns 1..n.
    doc->nPositions = 4;
    Run(view, r::ID_CORRELATIONS);
    EXPECT_EQ(view->displayMode, kSimShowCorrelations);
    EXPECT_EQ(view->columns.titles[0].text, "No.");
    EXPECT_EQ(view->columns.titles[1].text, "1");
    EXPECT_EQ(view->columns.titles[4].text, "4");
    EXPECT_EQ(view->columns.titles[5].text, "");
}

TEST_F(SimWindowTest, HorizontalFitAndNarrowedColumns) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    Run(view, r::ID_MODEL_PARAMETERS);
    std::fill(view->m_nColWidth.begin(), view->m_nColWidth.end(), 100);
    // Seven columns of 100 fit from column 1 in a client wider than 700: the first visible
    // column comes back to the last one that still fits.
    view->m_nFirstColumn = 6;
    view->OnUpdate(nullptr, 0, nullptr);
    const int expected = CVesku1View::LastFirstColumnOf(view->m_nColWidth, 7, view->GetClientRect().Width());
    EXPECT_EQ(view->m_nFirstColumn, std::max(1, expected));

    // A column dragged while it is scrolled away stores width 0.
    view->m_nFirstColumn = 5;
    HeaderNotify n;
    n.code = HDN_ENDTRACK;
    n.item = 3;
    n.width = 80;
    view->OnHeaderNotify(n, true);
    EXPECT_EQ(view->m_nColWidth[3], 0);
    EXPECT_EQ(view->paramHeader->GetItemWidth(3), 0);
    n.item = 6;
    view->OnHeaderNotify(n, false);
    EXPECT_EQ(view->m_nColWidth[6], 80);
    EXPECT_EQ(view->paramHeader->GetItemWidth(6), 80);
    EXPECT_EQ(view->m_wndHeader->GetItemWidth(6), 80);
}

TEST_F(SimWindowTest, ParameterHeaderClickMarksAColumnForExport) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    Run(view, r::ID_MODEL_PARAMETERS);
    HeaderNotify n;
    n.code = HDN_ITEMCLICK;
    n.item = 3;
    view->OnHeaderNotify(n, true);
    EXPECT_EQ(view->columns.titles[3].pressed, 1);
    EXPECT_EQ(doc->activeModel->exportEstimate[2], 1);
    view->OnHeaderNotify(n, true);
    EXPECT_EQ(view->columns.titles[3].pressed, 0);
    EXPECT_EQ(doc->activeModel->exportEstimate[2], 0);
    // Column 0 is no parameter.
    n.item = 0;
    view->OnHeaderNotify(n, true);
    EXPECT_EQ(view->columns.titles[0].pressed, 0);
}

TEST_F(SimWindowTest, ClearIterationsReturnsToTheTopAndTheSheet) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 60); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    Run(view, r::ID_MODEL_PARAMETERS);
    const int top = view->m_nRowsTop;
    for (int i = 0; i < 30; ++i) view->OnVScroll(SB_LINEDOWN, 0);
    ASSERT_GT(view->GetScrollPos(SB_VERT), 0);
    EXPECT_LT(view->m_nRowsTop, top);

    // Cancel: nothing changes.
    m_boxes->Answer(IDCANCEL);
    Run(view, r::ID_CLEAR_ITERATIONS);
    EXPECT_EQ(doc->seance.iterations.size(), 60u);
    EXPECT_EQ(view->displayMode, kSimShowIterations);
    // OK: the sheet at its top, Model Parameters greyed.
    m_boxes->Answer(IDOK);
    Run(view, r::ID_CLEAR_ITERATIONS);
    EXPECT_EQ(m_boxes->Texts().back(), "Are you sure ?");
    EXPECT_TRUE(doc->seance.iterations.empty());
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_EQ(view->GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(view->m_nRowsTop, view->m_rcHeader.bottom);
    EXPECT_EQ(view->m_nFirstColumn, 1);
    EXPECT_EQ(view->ColumnCount(), static_cast<int>(doc->traitList.size()) + 7);
    EXPECT_TRUE(view->m_wndHeader->isVisible());
    EXPECT_FALSE(view->paramHeader->isVisible());
    EXPECT_FALSE(Enabled(view, r::ID_MODEL_PARAMETERS));
    EXPECT_EQ(doc->computeModels.size(), 2u);

    // A run set clears without asking and without updating the views.
    AddIterations(*doc, 2);
    const size_t boxes = m_boxes->Boxes().size();
    view->ClearIterationsOf(true);
    EXPECT_EQ(m_boxes->Boxes().size(), boxes);
    EXPECT_TRUE(doc->seance.iterations.empty());
}

TEST_F(SimWindowTest, ClearIterationsResetsTheRunPanel) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 4); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulRunDlg* panel = view->runPanel;
    ASSERT_NE(panel, nullptr);
    auto shows = [&](int id) {
        bool ok = false;
        const int v = panel->GetDlgItemInt(id, &ok);
        return ok ? v : -1;
    };
    doc->seance.nIterations = 4;
    view->SerialRun()->Run().ShowCounters(0);
    orv_apptest::Pump();
    EXPECT_EQ(shows(CSimulRunDlg::IDC_ITERS_TOTAL), 4);

    // Cancel: only "Iterations added" goes back to 0.
    panel->SetDlgItemInt(CSimulRunDlg::IDC_ITERS_ADDED, 25);
    panel->UpdateData(true);
    ASSERT_EQ(panel->itersAdded, 25);
    m_boxes->Answer(IDCANCEL);
    Run(view, r::ID_CLEAR_ITERATIONS);
    orv_apptest::Pump();
    EXPECT_EQ(doc->seance.iterations.size(), 4u);
    EXPECT_EQ(panel->itersAdded, 0);
    EXPECT_EQ(shows(CSimulRunDlg::IDC_ITERS_ADDED), 0);
    EXPECT_EQ(shows(CSimulRunDlg::IDC_ITERS_TOTAL), 4);

    // OK: the counters show the emptied analysis too.
    panel->SetDlgItemInt(CSimulRunDlg::IDC_ITERS_ADDED, 7);
    panel->UpdateData(true);
    m_boxes->Answer(IDOK);
    Run(view, r::ID_CLEAR_ITERATIONS);
    orv_apptest::Pump();
    EXPECT_TRUE(doc->seance.iterations.empty());
    EXPECT_EQ(panel->itersAdded, 0);
    EXPECT_EQ(shows(CSimulRunDlg::IDC_ITERS_ADDED), 0);
    EXPECT_EQ(shows(CSimulRunDlg::IDC_ITERS_TOTAL), 0);
}

TEST_F(SimWindowTest, CommandsThatChangeWhatARunUsesAreGreyedDuringIt) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    for (uint32_t id : {r::ID_CLEAR_ITERATIONS, r::ID_NEW_LH_RATIO, r::ID_NEW_STAT_VALUE}) EXPECT_TRUE(Enabled(view, id));
    EXPECT_TRUE(Enabled(tree, r::ID_EDIT_DELETE));
    doc->runningMark = 1;
    for (uint32_t id : {r::ID_CLEAR_ITERATIONS, r::ID_NEW_LH_RATIO, r::ID_NEW_STAT_VALUE}) {
        EXPECT_FALSE(Enabled(view, id)) << id;
        EXPECT_FALSE(Enabled(tree, id)) << id;
    }
    EXPECT_FALSE(Enabled(tree, r::ID_EDIT_DELETE));
    EXPECT_TRUE(Enabled(view, r::ID_MODEL_PARAMETERS));
    // Reached anyway (a key, a late menu): refused, nothing changes.
    Run(view, r::ID_CLEAR_ITERATIONS);
    EXPECT_EQ(doc->seance.iterations.size(), 3u);
    EXPECT_EQ(m_boxes->Texts().back(), "Simulation in progress !");
    doc->runningMark = 0;
}

TEST_F(SimWindowTest, SerialRunAndCancelShowTheRunPanel) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(view->runPanel, nullptr);
    ASSERT_NE(view->SerialRun(), nullptr);
    EXPECT_FALSE(view->runPanel->isVisible());
    // Run needs analysis models; Cancel is always there, in the view and through the tree.
    for (CCmdTarget* t : {static_cast<CCmdTarget*>(view), static_cast<CCmdTarget*>(tree)}) {
        EXPECT_TRUE(Enabled(t, r::ID_SERIAL_RUN));
        EXPECT_TRUE(Enabled(t, r::ID_SERIAL_CANCEL));
    }
    auto models = std::move(doc->computeModels);
    doc->computeModels.clear();
    EXPECT_FALSE(Enabled(view, r::ID_SERIAL_RUN));
    EXPECT_FALSE(Enabled(tree, r::ID_SERIAL_RUN));
    EXPECT_TRUE(Enabled(tree, r::ID_SERIAL_CANCEL));
    doc->computeModels = std::move(models);

    // Run from the tree: the panel replaces the sheet; an unsaved document is refused and
    // nothing is started.
    doc->SetPathName("");
    Run(tree, r::ID_SERIAL_RUN);
    orv_apptest::Pump();
    EXPECT_EQ(view->displayMode, kSimShowRunPanel);
    EXPECT_TRUE(view->runPanel->isVisible());
    EXPECT_FALSE(view->paramHeader->isVisible());
    EXPECT_FALSE(view->m_wndHeader->isVisible());
    EXPECT_FALSE(view->SerialRun()->IsRunning());
    EXPECT_EQ(doc->runningMark.load(), 0);
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(m_boxes->Texts().back(), "Document not saved !");
    SaveShot(FrameOf(view), "simulation_run_panel.png");
    Run(view, r::ID_SERIAL_CANCEL);  // nothing runs: harmless
    EXPECT_EQ(doc->seance.iterations.size(), 3u);

    // Another display hides the panel.
    Run(view, r::ID_MODEL_PARAMETERS);
    EXPECT_FALSE(view->runPanel->isVisible());
    EXPECT_TRUE(view->paramHeader->isVisible());
}

TEST_F(SimWindowTest, IterationsTableTitlesAreTheModelsParameterLabels) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    Run(view, r::ID_MODEL_PARAMETERS);
    const CComputeModel& model = *doc->computeModels[0];
    std::array<ParamLabel, 300> labels;
    std::array<int32_t, 300> channels;
    BuildParameterLabels(model, labels, channels);
    EXPECT_EQ(view->columns.titles[0].text, "No.");
    EXPECT_EQ(view->columns.titles[1].text, "LH");
    for (int32_t i = 0; i < model.nMap; ++i) {
        const int32_t slot = model.paramMap[i];
        ASSERT_GE(slot, 0);
        EXPECT_EQ(view->columns.titles[i + 2].text, labels[static_cast<size_t>(slot)].text) << i;
        EXPECT_FALSE(view->columns.titles[i + 2].text.empty()) << i;
    }
    // The analogue presentation marks its columns as simulation analogues.
    Run(view, r::ID_SIMUL_ANALOG);
    EXPECT_EQ(view->columns.titles[1].subscript, "SA");
    EXPECT_NE(view->columns.titles[2].subscript.find("SA"), std::string::npos);
}

TEST_F(SimWindowTest, TreeSelectionKeysAndDoubleClick) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) {
        MakeSimulation(doc, 3);
        auto stat = std::make_unique<CStatValue>();
        stat->name = "S1";
        stat->mode = CStatValue::kOneValue;
        doc.statValues.push_back(std::move(stat));
    });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->model.roots.size(), 3u);

    // Selecting model B makes it active.
    const SimNode* b = tree->model.Find(doc->computeModels[1].get());
    ASSERT_NE(b, nullptr);
    tree->SelectNode(b);
    EXPECT_EQ(doc->activeModel, doc->computeModels[1].get());
    // In the iterations table, PEDIGREE SAMPLE goes back to the sheet.
    Run(view, r::ID_MODEL_PARAMETERS);
    ASSERT_EQ(view->displayMode, kSimShowIterations);
    tree->SelectNode(tree->model.FindText(kSimPedigrees));
    orv_apptest::Pump();
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_EQ(view->ColumnCount(), static_cast<int>(doc->traitList.size()) + 7);
    EXPECT_EQ(view->m_nFirstColumn, 1);

    // Double click on the second pedigree scrolls to it (its index, 1).
    const SimNode* peds = tree->model.FindText(kSimPedigrees);
    ASSERT_EQ(peds->children.size(), 2u);
    tree->OnDoubleClick(peds->children[1].get());
    EXPECT_EQ(view->m_nMarkedPedigree, 2);

    // The keypad's Delete does nothing; the Delete key deletes the selected statistic.
    tree->SelectNode(tree->model.Find(doc->statValues[0].get()));
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Delete, Qt::KeypadModifier);
    QCoreApplication::sendEvent(tree->Tree(), &keypad);
    EXPECT_EQ(doc->statValues.size(), 1u);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->Tree(), &del);
    EXPECT_TRUE(doc->statValues.empty());

    // A model cannot go while iterations exist.
    tree->SelectNode(tree->model.Find(doc->computeModels[0].get()));
    Run(tree, r::ID_EDIT_DELETE);
    EXPECT_EQ(m_boxes->Texts().back(), "Count of Iterations is not zero !");
    EXPECT_EQ(doc->computeModels.size(), 2u);
}

TEST_F(SimWindowTest, NewSimulationAndTheTraitModelNodes) {
    // A document without individuals asks for its pedigrees first; without them it shows
    // the run panel (a file of such a document opens so; Serial/New/Simulation makes none).
    int asked = 0;
    SetModalRunner<CPedigreeStructDlg>([&asked](CPedigreeStructDlg&) {
        ++asked;
        return IDCANCEL;
    });
    CSimulView* view = OpenSimulation([](CSimulDoc&) {});
    EXPECT_EQ(asked, 1);
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(view->displayMode, kSimShowRunPanel);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->model.roots.size(), 3u);
    EXPECT_TRUE(tree->model.roots[0]->children[0]->children.empty());  // no pedigrees yet
    EXPECT_FALSE(Enabled(tree, r::ID_EDIT_DELETE));
    EXPECT_FALSE(Enabled(view, r::ID_MODEL_PARAMETERS));

    // On a sample, double-clicking TRAIT MODEL or MARKER MODEL is Serial/Trait Model.
    CSimulView* sim = OpenSimulation([](CSimulDoc& d) { MakeSimulation(d, 0); });
    ASSERT_NE(sim, nullptr);
    int opened = 0;
    SetModalRunner<CSimulPropDlg>([&opened](CSimulPropDlg&) {
        ++opened;
        return IDCANCEL;
    });
    CSimulTree* simTree = TreeOf(sim);
    simTree->OnDoubleClick(simTree->model.FindText(kSimTraitModel));
    simTree->OnDoubleClick(simTree->model.FindText(kSimMarkerModel));
    EXPECT_EQ(opened, 2);
}

TEST_F(SimWindowTest, Screenshot) {
    CSimulView* view = OpenSimulation(
        [](CSimulDoc& doc) {
            MakeSimulation(doc, 12);
            auto stat = std::make_unique<CStatValue>();
            stat->name = "Mean of A.1";
            stat->mode = CStatValue::kOneValue;
            doc.statValues.push_back(std::move(stat));
        },
        1000, 450);
    ASSERT_NE(view, nullptr);
    CSimulTree* tree = TreeOf(view);
    tree->SelectNode(tree->model.Find(DocOf(view)->computeModels[0].get()));
    Run(view, r::ID_MODEL_PARAMETERS);
    orv_apptest::Pump();
    SaveShot(FrameOf(view), "simulation_window.png");
}

// Every Serial and View command, and Analysis/External, reads the same whichever pane of
// the window has the focus: Serial/Export to Excel enabled once iterations exist (not only
// while the table has the focus), FBAT and QTDT ticked as they are on. The menus are brought
// up to date through the main frame, as before they show.
TEST_F(SimWindowTest, SerialViewAndExternalItemsReadTheSameInEitherPane) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
    ASSERT_NE(view, nullptr);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    const int32_t fbat = g_bFbatEnabled.load(), qtdt = g_bQtdtEnabled.load();
    const std::vector<QString> menus = {"Serial", "View", "Analysis"};
    for (const int32_t on : {1, 0}) {
        SCOPED_TRACE(on);
        g_bFbatEnabled = on;
        g_bQtdtEnabled = on;
        const orv_apptest::MenuItemStates table = orv_apptest::ReadWithFocus(Frame(), view, menus);
        EXPECT_EQ(Frame()->GetActiveView(), view);
        const orv_apptest::MenuItemStates navigator = orv_apptest::ReadWithFocus(Frame(), tree->Tree(), menus);
        EXPECT_EQ(Frame()->GetActiveView(), tree);
        ASSERT_EQ(table.states.count(r::ID_SERIAL_EXPORT_EXCEL), 1u);
        EXPECT_TRUE(table.states.at(r::ID_SERIAL_EXPORT_EXCEL).enabled);
        EXPECT_EQ(orv_apptest::StateDifferences(table, navigator), "");
    }
    g_bFbatEnabled = fbat;
    g_bQtdtEnabled = qtdt;
}

}  // namespace
