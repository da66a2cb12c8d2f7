// The Simulation window as a user meets it: a .sim with iterations opened from its file,
// a model chosen in the navigator, View/Model Parameters showing its stored estimates, a
// statistic added through Serial/New/Stat Value, Clear Iterations answered OK, and the
// statistic still there after saving and opening the file again. Then the window's
// painting and the navigator's builds while a scripted run appends iterations.
#include <atomic>
#include <thread>

#include "res/resource.h"
#include "simul/simcommands.h"
#include "simul/ui/statvaluedlg.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

class SimWindowEndToEnd : public SimWindowTest {};

bool DrawsText(CSimulView* view, const std::string& text) {
    CRecordingDC dc;
    view->DrawTables(&dc);
    for (const auto& s : dc.OpStrings({"TextOut"}))
        if (s.find("\"" + text + "\"") != std::string::npos) return true;
    return false;
}

TEST_F(SimWindowEndToEnd, OpenChooseAddStatisticClearSaveReopen) {
    const std::string path = m_dir.filePath("study.sim").toStdString();
    {
        CSimulDoc doc;
        MakeSimulation(doc, 4);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CSimulDoc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->seance.iterations.size(), 4u);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);

    // Model B chosen in the navigator, then Model Parameters: its stored estimate 7.
    tree->SelectNode(tree->model.Find(doc->computeModels[1].get()));
    ASSERT_TRUE(Enabled(tree, r::ID_MODEL_PARAMETERS));
    Run(tree, r::ID_MODEL_PARAMETERS);  // passed on to the view
    EXPECT_EQ(view->displayMode, kSimShowIterations);
    EXPECT_EQ(doc->activeModel, doc->computeModels[1].get());
    EXPECT_TRUE(DrawsText(view, "  7.000000"));
    EXPECT_TRUE(DrawsText(view, "  -93.000000"));
    // Model A: its first estimates.
    tree->SelectNode(tree->model.Find(doc->computeModels[0].get()));
    orv_apptest::Pump();
    EXPECT_TRUE(DrawsText(view, "  3.500000"));

    // Serial/New/Stat Value.
    SetModalRunner<CStatValueDlg>([](CStatValueDlg& dlg) {
        dlg.form.name = "Positive";
        dlg.form.value1 = "[A.1]>0";
        return dlg.form.OnOK() ? IDOK : IDCANCEL;
    });
    Run(view, r::ID_NEW_STAT_VALUE);
    ASSERT_EQ(doc->statValues.size(), 1u);
    EXPECT_EQ(doc->statValues[0]->id, 1000);
    const SimNode* stats = tree->model.FindText(kSimStatistics);
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(stats->children.size(), 1u);
    EXPECT_EQ(stats->children[0]->text, "Positive");

    // Clear Iterations, OK.
    m_boxes->Answer(IDOK);
    Run(view, r::ID_CLEAR_ITERATIONS);
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_FALSE(Enabled(view, r::ID_MODEL_PARAMETERS));
    EXPECT_FALSE(Enabled(tree, r::ID_MODEL_PARAMETERS));

    // Saved and opened again: the statistic is kept, the iterations are gone.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    ASSERT_EQ(again.statValues.size(), 1u);
    EXPECT_EQ(again.statValues[0]->name, "Positive");
    EXPECT_EQ(again.statValues[0]->GetValueTitle(0), "Value : [A.1]>0");
    EXPECT_TRUE(again.seance.iterations.empty());
    EXPECT_EQ(again.computeModels.size(), 2u);
}

// The run appends under the records lock while the view paints its table and the
// navigator's content is built. No window is shown, so only the program's own threads run
// (the platform's painting threads are not instrumented for ThreadSanitizer).
TEST(SimViewRunTsan, PaintsAndTreeBuildsWhileARunAppends) {
    orv_test::EnsureQtApp();
    CSimulDoc doc;
    MakeSimulation(doc, 1);
    auto* view = new CSimulView();
    doc.AddView(view);
    view->OnInitialUpdate();
    view->OnModelParameters();
    CSimTreeModel built;
    std::atomic<bool> done{false};
    std::thread run([&doc, &done] {
        for (int i = 0; i < 200; ++i) {
            auto it = std::make_unique<CIteration>();
            auto res = std::make_unique<CResult>();
            res->modelId = 1;
            res->lnL = -50.0 - i;
            res->SetValues({1.0, 2.0, 3.0, 4.0, 5.0});
            it->AddResult(std::move(res));
            auto lock = LockRecords(doc);
            doc.seance.AddIteration(std::move(it));
        }
        done = true;
    });
    int paints = 0;
    while (!done.load() || paints < 20) {
        CRecordingDC dc;
        view->DrawTables(&dc);
        built.Build(doc);
        ReadSimFacts(doc);
        ++paints;
        if (paints > 100000) break;
    }
    run.join();
    EXPECT_EQ(doc.seance.iterations.size(), 201u);
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_TRUE(DrawsText(view, "  -50.000000"));
    delete view;  // the view leaves the document (and empties it: it was its last sheet)
}

}  // namespace
