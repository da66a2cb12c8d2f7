// The marker example's set (examples/markers.smp, Analysis/Serial Analysis, its map) as a user
// meets its commands, offscreen, every command sent as the main menu sends it (the pane
// active, the update handlers asked first):
// - LinkageAddedRunSavedAndReopened: Analysis/Linkage is offered once the set has a per-trait
//   segregation model; a linkage model added from the tree starts from that model's result in
//   the per-trait iteration (the values the test put there, as the library receives them),
//   is maximised on every marker of the set's scan (its estimates leave their start), and
//   comes back from the .set file with its start and results. The default names of the
//   linkage windows skip the names the set's two lists hold.
// - PerTraitModelsDeletedByEditDeleteAndTheDeleteKey: a per-trait model goes by Edit/Delete
//   and by the Delete key, not while iterations exist.
// - ClearIterationsClosesTheLdGraphs: the LD graph windows close with their tables.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <mutex>
#include <set>

#include "app/ldgraph.h"
#include "app/markersetview.h"
#include "app/marsettree.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/modalrunner.h"
#include "models/ui/childbutton.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/linkchild.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/exports.h"
#include "res/resource.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "simul/simcommands.h"
#include "simul/ui/ldcomputationdlg.h"
#include "tests/common/qt_app.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

// What the library was handed at each run's start: the 30 segregation slots.
struct RunStart {
    std::array<double, 30> values{}, upper{}, lower{};
    std::array<char, 30> marks{};
};
std::mutex g_startsMutex;
std::vector<RunStart> g_starts;

int32_t RecordingOptpar(double* values, double* steps, double* upper, double* lower, int32_t* flags, char* marks,
                        int32_t* links, float tolerance, float contraction, float third) {
    {
        RunStart s;
        std::copy_n(values, 30, s.values.begin());
        std::copy_n(upper, 30, s.upper.begin());
        std::copy_n(lower, 30, s.lower.begin());
        std::copy_n(marks, 30, s.marks.begin());
        std::lock_guard<std::mutex> lock(g_startsMutex);
        g_starts.push_back(s);
    }
    return LinkedExports().getOptpar(values, steps, upper, lower, flags, marks, links, tolerance, contraction, third);
}

class MarkerSetCommandsEndToEnd : public SimWindowTest {
protected:
    void TearDown() override {
        SetExports(nullptr);
        SimWindowTest::TearDown();
    }
    // The pane made active as a click in it makes it, then the command's state as the menu
    // asks for it through the main frame's routing.
    bool MenuEnabled(CView* pane, uint32_t id) {
        Activate(pane);
        CCmdUI ui(id);
        ui.DoUpdate(Frame(), true);
        return ui.m_bEnabled;
    }
    // The command as the menu sends it (refused when its update handler disables it).
    bool Menu(CView* pane, uint32_t id) {
        Activate(pane);
        const bool ran = ExecuteCommand(Frame(), id);
        orv_apptest::Pump();
        return ran;
    }
    static void Activate(CView* pane) {
        CMDIChildWnd* frame = pane->GetParentFrame();
        frame->MDIActivate();
        frame->SetActiveView(pane);
    }
    template <class W>
    W* NewWindow(CMarkerSetDoc* set, size_t before) {
        if (set->childWindows.size() != before + 1) return nullptr;
        return dynamic_cast<W*>(set->childWindows.back());
    }
    // Serial/Add analysis of the window, as its menu sends it.
    static void AddToSet(CCmdTarget* window) {
        ASSERT_TRUE(ExecuteCommand(window, res::ID_SERIAL_ADD_ANALYSIS));
        orv_apptest::Pump();
    }
    // A per-trait segregation model added from Analysis/Segregation/Conventional of the set.
    CComputeModel* AddPerTraitModel(CMarkerSetDoc* set, CMarkerSetView* view) {
        const size_t models = set->traitModelList.size();
        const size_t windows = set->childWindows.size();
        EXPECT_TRUE(Menu(view, res::ID_SEGREGATION_CONVENTIONAL));
        auto* w = NewWindow<CChildButton>(set, windows);
        EXPECT_NE(w, nullptr);
        if (w == nullptr) return nullptr;
        AddToSet(w);
        EXPECT_EQ(set->traitModelList.size(), models + 1);
        return set->traitModelList.size() == models + 1 ? set->traitModelList.back().get() : nullptr;
    }
    static std::vector<std::string> Items(CDialog* dlg, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < dlg->ItemCount(id); ++i) items.push_back(dlg->ItemText(id, i));
        return items;
    }
    static std::vector<std::string> AnalysisLabels(CSimulTree* tree) {
        std::vector<std::string> labels;
        if (const SimNode* analysis = tree->model.FindText("ANALYSIS"))
            for (const auto& c : analysis->children) labels.push_back(c->text);
        return labels;
    }
    // The example marker set, opened with its source sample, and its map imported.
    struct OpenedSet {
        CVesku1Doc* sample = nullptr;
        CMarkerSetDoc* set = nullptr;
        CMarkerSetView* view = nullptr;
        CSimulTree* tree = nullptr;
    };
    void OpenWithMap(OpenedSet& o) {
        o.set = OpenExampleMarkerSet(*m_app, &o.sample);
        ASSERT_NE(o.set, nullptr);
        o.view = dynamic_cast<CMarkerSetView*>(o.set->m_pView);
        o.tree = TreeOf(o.view);
        ASSERT_NE(o.tree, nullptr);
        ASSERT_EQ(ImportExampleMap(*o.set), 0);
    }
    // Stores one per-trait iteration holding the per-trait model's result with these values.
    static void AddPerTraitResult(CMarkerSetDoc& set, const CComputeModel& perTrait, const std::vector<double>& values) {
        auto lock = LockRecords(set);
        auto it = std::make_unique<CIteration>();
        auto r = std::make_unique<CResult>();
        r->modelId = perTrait.modelId;
        r->lnL = -40.0;
        r->SetValues(values);
        it->AddResult(std::move(r));
        set.traitSeance.AddIteration(std::move(it));
    }
    static bool WaitForTheRun(MessageBoxRecorder& boxes) {
        return WaitForSerialRunEnd(boxes);
    }
};

TEST_F(MarkerSetCommandsEndToEnd, LinkageAddedRunSavedAndReopened) {
    OpenedSet opened;
    ASSERT_NO_FATAL_FAILURE(OpenWithMap(opened));
    auto [sample, set, view, tree] = opened;
    ASSERT_EQ(set->traitEntries.size(), 1u);
    const size_t markers = set->markerList.size();
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("linkage.set").toStdString();

    // No segregation model to build on: no linkage, in the table and in the tree.
    for (uint32_t id : {res::ID_LINKAGE_MODEL_BASED, res::ID_LINKAGE_JSL, res::ID_LINKAGE_JSLD}) {
        EXPECT_FALSE(MenuEnabled(view, id)) << id;
        EXPECT_FALSE(MenuEnabled(tree, id)) << id;
    }
    // A per-trait segregation model of the set's trait ("Model0", the set's own list).
    CComputeModel* perTrait = AddPerTraitModel(set, view);
    ASSERT_NE(perTrait, nullptr);
    EXPECT_EQ(perTrait->kind, kSerialSegregation);
    EXPECT_EQ(perTrait->GetName(), "Model0");
    EXPECT_TRUE(set->computeModels.empty());
    for (uint32_t id : {res::ID_LINKAGE_MODEL_BASED, res::ID_LINKAGE_JSL, res::ID_LINKAGE_JSLD}) {
        EXPECT_TRUE(MenuEnabled(view, id)) << id;
        EXPECT_TRUE(MenuEnabled(tree, id)) << id;
    }

    // Analysis/Linkage/Model based from the tree: the window builds on the per-trait model,
    // and its default name is not the per-trait model's.
    size_t windows = set->childWindows.size();
    ASSERT_TRUE(Menu(tree, res::ID_LINKAGE_MODEL_BASED));
    auto* linkWindow = NewWindow<CLinkChild>(set, windows);
    ASSERT_NE(linkWindow, nullptr);
    CLinkageModelDlg* dlg = linkWindow->Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetControlText(link_ids::kModelName), "Model1");
    EXPECT_EQ(Items(dlg, link_ids::kStartModel), std::vector<std::string>{"Model0"});
    EXPECT_EQ(dlg->ItemData(link_ids::kStartModel, dlg->GetCurSel(link_ids::kStartModel)), perTrait->modelId);
    EXPECT_EQ(dlg->GetControlText(link_ids::kTrait), "Trait");
    linkWindow->resize(1000, 640);
    orv_apptest::Pump();
    SaveShot(linkWindow, "markerset_linkage_window.png");
    AddToSet(linkWindow);
    ASSERT_EQ(set->computeModels.size(), 1u);
    CComputeModel& link = *set->computeModels[0];
    EXPECT_EQ(link.kind, kSerialLinkage);
    EXPECT_EQ(link.GetName(), "Model1");
    EXPECT_EQ(link.initSource, perTrait->modelId);
    EXPECT_EQ(AnalysisLabels(tree), (std::vector<std::string>{"Model0", "Model1"}));

    // Analysis/Linkage/JSL from the table: a joint model, named after both lists' names.
    windows = set->childWindows.size();
    ASSERT_TRUE(Menu(view, res::ID_LINKAGE_JSL));
    auto* jslWindow = NewWindow<CLinkChild>(set, windows);
    ASSERT_NE(jslWindow, nullptr);
    ASSERT_NE(jslWindow->Dialog(), nullptr);
    EXPECT_EQ(jslWindow->Dialog()->GetControlText(link_ids::kModelName), "Model2");
    EXPECT_EQ(jslWindow->Dialog()->m_settings.Linkage().genotypes, 2);
    jslWindow->close();
    orv_apptest::Pump();
    EXPECT_EQ(set->childWindows.size(), windows);

    // The per-trait iteration holds the per-trait model's result for the set's one trait:
    // values near the model's own, so the start the linkage model takes is told apart from
    // the values it carries.
    std::vector<double> perTraitValues;
    for (int32_t k = 0; k < perTrait->nMap; ++k) {
        const int32_t s = perTrait->paramMap[k];
        const double v = perTrait->variant.m_values[static_cast<size_t>(s)];
        const double d = 0.01 * (k + 1);
        perTraitValues.push_back(v + d < perTrait->variant.m_upper[static_cast<size_t>(s)] ? v + d : v - d);
    }
    AddPerTraitResult(*set, *perTrait, perTraitValues);
    ASSERT_EQ(set->traitSeance.nIterations, 1);

    // Serial/Run: one case per marker, the linkage model on each.
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);
    {
        std::lock_guard<std::mutex> lock(g_startsMutex);
        g_starts.clear();
    }
    static LibraryExports recording;
    recording = LinkedExports();
    recording.getOptpar = &RecordingOptpar;
    SetExports(&recording);
    m_boxes->Clear();
    ASSERT_TRUE(MenuEnabled(view, res::ID_SERIAL_RUN));
    ASSERT_TRUE(Menu(view, res::ID_SERIAL_RUN));
    ASSERT_TRUE(WaitForTheRun(*m_boxes));
    SetExports(nullptr);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    ASSERT_EQ(set->seance.nIterations, static_cast<int32_t>(markers));
    EXPECT_EQ(set->traitSeance.nIterations, 1);

    // Every linkage run started from the per-trait result in each slot it estimates.
    std::vector<RunStart> starts;
    {
        std::lock_guard<std::mutex> lock(g_startsMutex);
        starts = g_starts;
    }
    ASSERT_EQ(starts.size(), markers);
    int checked = 0;
    for (const RunStart& start : starts)
        for (int32_t k = 0; k < perTrait->nMap; ++k) {
            const auto s = static_cast<size_t>(perTrait->paramMap[k]);
            const double v = perTraitValues[static_cast<size_t>(k)];
            if (start.marks[s] == '*' || !(start.lower[s] < v && v < start.upper[s])) continue;
            EXPECT_EQ(start.values[s], v) << "slot " << s;
            ++checked;
        }
    EXPECT_GE(checked, 3 * static_cast<int>(markers));

    // Its results: one per case, with the linkage model's values.
    std::vector<double> lnL;
    std::vector<std::vector<double>> values;
    int fitted = 0;
    for (const auto& it : set->seance.iterations) {
        const CResult* r = it->FindResult(link.modelId);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->values.size(), static_cast<size_t>(link.nMap));
        lnL.push_back(r->lnL);
        values.push_back(r->values);
        fitted += r->lnL < 5000.0 ? 1 : 0;
    }
    EXPECT_EQ(fitted, static_cast<int>(markers));
    // Estimated on every marker: the first allele frequency leaves the model's start for the
    // marker's own and the likelihood rises above the start's; the markers' fits differ.
    int32_t q1 = -1;
    for (int32_t i = 0; i < link.nMap; ++i)
        if (link.paramMap[i] == 3) q1 = i;
    ASSERT_GE(q1, 0);
    const double q1Start = link.variant.m_rows[53].value;
    std::set<double> q1s;
    for (const auto& it : set->seance.iterations) {
        const CResult* r = it->FindResult(link.modelId);
        const double q = r->values[static_cast<size_t>(q1)];
        EXPECT_NE(q, q1Start);
        EXPECT_GT(q, 0.0);
        EXPECT_LT(q, 1.0);
        EXPECT_GT(r->lnL, r->auxValue);
        q1s.insert(q);
    }
    EXPECT_GT(q1s.size(), markers / 2);
    set->activeModel = &link;
    ASSERT_TRUE(Menu(view, res::ID_MODEL_PARAMETERS));
    SaveShot(view->GetParentFrame(), "markerset_linkage_run.png");

    // Saved, closed, opened again: the model, its start and its results.
    const int32_t perTraitId = perTrait->modelId;
    const int32_t linkId = link.modelId;
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    CloseDocument(set);
    CloseDocument(sample);
    orv_apptest::Pump();
    auto* again = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(setPath));
    ASSERT_NE(again, nullptr);
    orv_apptest::Pump();
    ASSERT_EQ(again->traitModelList.size(), 1u);
    EXPECT_EQ(again->traitModelList[0]->GetName(), "Model0");
    EXPECT_EQ(again->traitModelList[0]->modelId, perTraitId);
    ASSERT_EQ(again->computeModels.size(), 1u);
    const CComputeModel& reopened = *again->computeModels[0];
    EXPECT_EQ(reopened.kind, kSerialLinkage);
    EXPECT_EQ(reopened.GetName(), "Model1");
    EXPECT_EQ(reopened.modelId, linkId);
    EXPECT_EQ(reopened.initSource, perTraitId);
    ASSERT_EQ(again->seance.nIterations, static_cast<int32_t>(markers));
    for (size_t i = 0; i < markers; ++i) {
        const CResult* r = again->seance.iterations[i]->FindResult(linkId);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->lnL, lnL[i]) << i;
        EXPECT_EQ(r->values, values[i]) << i;
    }
    // The reopened set offers the linkage on its per-trait model again.
    auto* againView = dynamic_cast<CMarkerSetView*>(again->m_pView);
    ASSERT_NE(againView, nullptr);
    EXPECT_TRUE(MenuEnabled(againView, res::ID_LINKAGE_MODEL_BASED));
}

TEST_F(MarkerSetCommandsEndToEnd, PerTraitModelsDeletedByEditDeleteAndTheDeleteKey) {
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    auto* tree = dynamic_cast<CMarSetTree*>(TreeOf(view));
    ASSERT_NE(tree, nullptr);
    CComputeModel* first = AddPerTraitModel(set, view);
    CComputeModel* second = AddPerTraitModel(set, view);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Model1");
    // A linkage model of the set (so the analysis list is not empty).
    const size_t windows = set->childWindows.size();
    ASSERT_TRUE(Menu(view, res::ID_LINKAGE_MODEL_BASED));
    auto* linkWindow = NewWindow<CLinkChild>(set, windows);
    ASSERT_NE(linkWindow, nullptr);
    EXPECT_EQ(linkWindow->Dialog()->GetControlText(link_ids::kModelName), "Model2");
    AddToSet(linkWindow);
    ASSERT_EQ(set->computeModels.size(), 1u);
    QTemporaryDir dir;
    ASSERT_TRUE(set->OnSaveDocument(dir.filePath("delete.set").toStdString()));
    set->SetModifiedFlag(false);
    EXPECT_EQ(AnalysisLabels(tree), (std::vector<std::string>{"Model0", "Model1", "Model2"}));

    // Edit/Delete on the first per-trait model, the model active in the tree.
    tree->SelectNode(tree->model.Find(first));
    EXPECT_EQ(set->activeModel, first);
    m_boxes->Clear();
    ASSERT_TRUE(MenuEnabled(tree, res::ID_EDIT_DELETE));
    ASSERT_TRUE(Menu(tree, res::ID_EDIT_DELETE));
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(set->traitModelList.size(), 1u);
    EXPECT_EQ(set->traitModelList[0].get(), second);
    EXPECT_EQ(set->activeModel, nullptr);
    EXPECT_TRUE(set->IsModified());
    EXPECT_EQ(AnalysisLabels(tree), (std::vector<std::string>{"Model1", "Model2"}));
    SaveShot(view->GetParentFrame(), "markerset_per_trait_deleted.png");

    // While the set holds iterations the Delete key refuses, and nothing goes.
    {
        auto lock = LockRecords(*set);
        set->seance.AddIteration(std::make_unique<CIteration>());
    }
    set->SetModifiedFlag(false);
    tree->SelectNode(tree->model.Find(second));
    tree->Tree()->setFocus();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree->Tree(), &del);
    orv_apptest::Pump();
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, kMsgIterationsNotZero);
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(set->traitModelList.size(), 1u);
    EXPECT_FALSE(set->IsModified());

    // Serial/Clear Iterations ("Are you sure ?", OK), then the Delete key deletes it.
    m_boxes->Clear();
    ASSERT_TRUE(Menu(view, res::ID_CLEAR_ITERATIONS));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgAreYouSure});
    EXPECT_EQ(set->seance.nIterations, 0);
    m_boxes->Clear();
    tree->SelectNode(tree->model.Find(second));
    tree->Tree()->setFocus();
    QApplication::sendEvent(tree->Tree(), &del);
    orv_apptest::Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_TRUE(set->traitModelList.empty());
    EXPECT_TRUE(set->IsModified());
    EXPECT_EQ(AnalysisLabels(tree), std::vector<std::string>{"Model2"});
    // Nothing left to build a linkage model on.
    EXPECT_FALSE(MenuEnabled(view, res::ID_LINKAGE_MODEL_BASED));
    EXPECT_FALSE(MenuEnabled(tree, res::ID_LINKAGE_MODEL_BASED));
}

// A linkage model on "Haplotype" run over the set with its map: every marker's case has a
// fit but the last marker of each chromosome (rs110, rs210), whose haplotype has no partner
// on its chromosome. The haplotypes of rs105 with rs106 and of rs205 with rs206 (13.5 cM
// apart) have four alleles where the model was added on three; rs205's also holds a
// recombinant family that the conflict repair has to clear.
TEST_F(MarkerSetCommandsEndToEnd, HaplotypeLinkageFitsEveryMarkerButTheLastOfAChromosome) {
    OpenedSet opened;
    ASSERT_NO_FATAL_FAILURE(OpenWithMap(opened));
    auto [sample, set, view, tree] = opened;
    const size_t markers = set->markerList.size();
    ASSERT_EQ(markers, 20u);
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("haplotype.set").toStdString();
    CComputeModel* perTrait = AddPerTraitModel(set, view);
    ASSERT_NE(perTrait, nullptr);
    const size_t windows = set->childWindows.size();
    ASSERT_TRUE(Menu(tree, res::ID_LINKAGE_MODEL_BASED));
    auto* linkWindow = NewWindow<CLinkChild>(set, windows);
    ASSERT_NE(linkWindow, nullptr);
    CLinkageModelDlg* dlg = linkWindow->Dialog();
    ASSERT_NE(dlg, nullptr);
    const int haplotype = dlg->FindExact(link_ids::kMarker, "Haplotype");
    ASSERT_GE(haplotype, 0);
    dlg->Choose(link_ids::kMarker, haplotype);
    AddToSet(linkWindow);
    ASSERT_EQ(set->computeModels.size(), 1u);
    const CComputeModel& link = *set->computeModels[0];
    EXPECT_EQ(link.kind, kSerialLinkage);
    // The per-trait case: the per-trait model's own values.
    {
        std::vector<double> values;
        for (int32_t k = 0; k < perTrait->nMap; ++k)
            values.push_back(perTrait->variant.m_values[static_cast<size_t>(perTrait->paramMap[k])]);
        AddPerTraitResult(*set, *perTrait, values);
    }
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);
    m_boxes->Clear();
    ASSERT_TRUE(Menu(view, res::ID_SERIAL_RUN));
    ASSERT_TRUE(WaitForTheRun(*m_boxes));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    ASSERT_EQ(set->seance.nIterations, static_cast<int32_t>(markers));
    std::vector<std::string> empty;
    for (size_t i = 0; i < markers; ++i) {
        const CResult* r = set->seance.iterations[i]->FindResult(link.modelId);
        ASSERT_NE(r, nullptr) << i;
        const bool fitted = r->lnL < 5000.0 && !r->values.empty() &&
                            std::none_of(r->values.begin(), r->values.end(), [](double v) { return IsMissing(v); });
        if (!fitted) empty.push_back(set->markerList[i]->m_strName);
    }
    EXPECT_EQ(empty, (std::vector<std::string>{"rs110", "rs210"}));
}

TEST_F(MarkerSetCommandsEndToEnd, ClearIterationsClosesTheLdGraphs) {
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_EQ(ImportExampleMap(*set), 0);
    // LD Computation at depth 1, run to the end, Display of D'.
    SetModalRunner<CLDComputationDlg>([&](CLDComputationDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        dlg.SetControlText(CLDComputationDlg::IDC_DEPTH, "1");
        dlg.SendCommand(IDOK);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !view->LdComputation()->Running(); }, 60000));
        dlg.SetCheck(CLDComputationDlg::IDC_D_PRIME, 1);
        dlg.SendCommand(CLDComputationDlg::IDC_DISPLAY);
        return IDOK;
    });
    ASSERT_TRUE(Menu(view, res::ID_LD_COMPUTATION));
    std::vector<QPointer<CLDGraph>> graphs;
    for (CSampleChildWindow* w : set->childWindows)
        if (auto* g = dynamic_cast<CLDGraph*>(w)) graphs.emplace_back(g);
    ASSERT_EQ(graphs.size(), 2u);
    ASSERT_EQ(set->ldDepth, 1);

    m_boxes->Clear();
    ASSERT_TRUE(MenuEnabled(view, res::ID_CLEAR_ITERATIONS));
    ASSERT_TRUE(Menu(view, res::ID_CLEAR_ITERATIONS));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgAreYouSure});
    EXPECT_EQ(set->ldDepth, 0);
    EXPECT_TRUE(set->ldDPrime.empty());
    for (CSampleChildWindow* w : set->childWindows) EXPECT_EQ(dynamic_cast<CLDGraph*>(w), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orv_apptest::Pump();
    for (const auto& g : graphs) EXPECT_TRUE(g.isNull() || !g->isVisible());
    SaveShot(Frame(), "markerset_cleared_ld_graphs.png");
}

}  // namespace
