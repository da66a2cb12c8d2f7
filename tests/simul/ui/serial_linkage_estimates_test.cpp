// The linkage models of a marker set are maximised, on a copy of the bundled marker example
// (examples/markers.smp) driven as a user drives it, every command sent as the menu sends it:
// Analysis/Serial Analysis makes the set; a per-trait segregation model and a
// variance-component model with the marker as covariate; Serial/Run, LD Computation and
// Clear Iterations (the working markers "Marker1" and "Marker2" have swapped names at every
// marker of that run); then Model based and JSL linkage models, offered the row's own marker
// only, run after the variance-component model by Serial/Run. For three markers the set's
// stored recombination fraction, first marker allele frequency and log-likelihood equal
// those of a single Model based (and JSL) run of the sample window on the same marker, with
// the trait model the set's per-trait model fitted and the same start values.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "app/markersetview.h"
#include "app/marsettree.h"
#include "app/strviev.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/services.h"
#include "models/ui/childbutton.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/linkchild.h"
#include "models/ui/marsegchild.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "simul/ui/ldcomputationdlg.h"
#include "tests/common/qt_app.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

// What one fit gave: the recombination fraction, the first marker allele frequency and the
// log-likelihood.
struct Fit {
    double theta = 0.0, q1 = 0.0, lnL = 0.0;
};

class SerialLinkageEstimates : public SimWindowModelRunTest {
protected:
    // A copy of the example sample opened and its marker set made by Analysis/Serial Analysis.
    CMarkerSetDoc* OpenCopiedMarkerSet(CVesku1Doc*& sample) {
        const std::string copy = orv_test::ExampleCopy("markers.smp");
        EXPECT_FALSE(copy.empty());
        sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(copy));
        EXPECT_NE(sample, nullptr);
        if (sample == nullptr) return nullptr;
        orv_apptest::Pump();
        m_app->OnCmdMsg(res::ID_SERIAL_ANALYSIS, CN_COMMAND, nullptr, nullptr);
        orv_apptest::Pump();
        const auto& sets = m_app->GetDocTemplate(2)->GetDocuments();
        EXPECT_EQ(sets.size(), 1u);
        return sets.size() == 1 ? dynamic_cast<CMarkerSetDoc*>(sets[0]) : nullptr;
    }
    template <class W>
    static W* NewWindow(CVesku1Doc* doc, size_t before) {
        if (doc->childWindows.size() != before + 1) return nullptr;
        return dynamic_cast<W*>(doc->childWindows.back());
    }
    static void AddToSet(CCmdTarget* window) {
        ASSERT_TRUE(ExecuteCommand(window, res::ID_SERIAL_ADD_ANALYSIS));
        orv_apptest::Pump();
    }
    bool RunTheSet(CMarkerSetView* view) {
        m_boxes->Clear();
        if (!Menu(view, res::ID_SERIAL_RUN)) return false;
        const bool idle = WaitForSerialRunEnd(*m_boxes);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
        return idle && m_boxes->Texts() == std::vector<std::string>{kMsgSimulationFinished};
    }
    static std::vector<std::string> Items(CDialog* dlg, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < dlg->ItemCount(id); ++i) items.push_back(dlg->ItemText(id, i));
        return items;
    }
    // A linkage model added from the set's table by command (Model based or JSL): the marker
    // the dialog offers and analyses.
    CComputeModel* AddLinkage(CMarkerSetDoc* set, CMarkerSetView* view, uint32_t command, const std::string& name) {
        const size_t windows = set->childWindows.size();
        EXPECT_TRUE(Menu(view, command));
        auto* w = NewWindow<CLinkChild>(set, windows);
        EXPECT_NE(w, nullptr);
        if (w == nullptr || w->Dialog() == nullptr) return nullptr;
        CLinkageModelDlg* dlg = w->Dialog();
        // The row's own marker only: "Marker2" holds the next marker of the scan.
        const std::vector<std::string> markers = Items(dlg, link_ids::kMarker);
        EXPECT_EQ(std::count(markers.begin(), markers.end(), "Marker2"), 0) << name;
        EXPECT_EQ(dlg->ItemText(link_ids::kMarker, dlg->GetCurSel(link_ids::kMarker)), "Marker1") << name;
        dlg->SetDlgItemText(link_ids::kModelName, name);
        const size_t models = set->computeModels.size();
        AddToSet(w);
        EXPECT_EQ(set->computeModels.size(), models + 1);
        if (set->computeModels.size() != models + 1) return nullptr;
        CComputeModel* m = set->computeModels.back().get();
        EXPECT_EQ(m->variant.m_settings[9], set->FindTraitKey("Marker1")) << name;  // word 10
        return m;
    }
    // The navigator's open path for the sample's first results table.
    CChildTable* OpenTable(CVesku1Doc* doc) {
        CSTrViev* tree = nullptr;
        for (CView* v : dynamic_cast<CVesku1View*>(doc->m_pView)->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<CSTrViev*>(v)) tree = t;
        if (tree == nullptr) return nullptr;
        tree->BuildTree();
        const NavNode* node = tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; });
        if (node == nullptr) return nullptr;
        tree->OpenNode(node);
        orv_apptest::Pump();
        for (CSampleChildWindow* c : doc->childWindows)
            if (auto* w = dynamic_cast<CChildTable*>(c); w != nullptr && dynamic_cast<CErrCorel*>(c) == nullptr) return w;
        return nullptr;
    }
    // A single run of the sample window: the results table's Model based (or JSL) on its
    // one variant, the marker chosen, the set model's start of the first allele frequency
    // written into the panel as the marker-set scan writes its rows, Run, and the fit.
    Fit SingleRun(CVesku1Doc* sample, uint32_t command, const std::string& marker, double q1Start) {
        Fit fit;
        CChildTable* table = OpenTable(sample);
        EXPECT_NE(table, nullptr);
        if (table == nullptr) return fit;
        table->SelectColumn(0);
        CCmdUI ui(command);
        table->OnCmdMsg(command, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_TRUE(ui.m_bEnabled);
        const size_t windows = sample->childWindows.size();
        table->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr);
        orv_apptest::Pump();
        CLinkChild* w = nullptr;
        for (CSampleChildWindow* c : sample->childWindows)
            if (auto* l = dynamic_cast<CLinkChild*>(c)) w = l;
        EXPECT_NE(w, nullptr) << windows;
        if (w == nullptr || w->Dialog() == nullptr) return fit;
        CLinkageModelDlg& dlg = *w->Dialog();
        const int item = dlg.FindExact(link_ids::kMarker, marker);
        EXPECT_GE(item, 0) << marker;
        dlg.Choose(link_ids::kMarker, item);
        orv_apptest::Pump();
        CParamTableDlg& panel = *dlg.Panel();
        EXPECT_EQ(panel.m_rows[50].value, 0.5);
        EXPECT_GE(panel.m_rows[53].position, 0);
        panel.m_rows[53].value = q1Start;
        m_boxes->Clear();
        dlg.SendCommand(link_ids::kRun);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !panel.IsRunning() && g_bOptimBusy.load() == 0; }, 300000));
        orv_apptest::Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Process of Optimisation is finished"}) << marker;
        if (panel.m_pOptim) {
            fit.theta = panel.m_pOptim->m_values60[0];
            fit.q1 = panel.m_pOptim->m_values60[3];
            fit.lnL = panel.m_pOptim->m_lnL;
        }
        w->close();
        orv_apptest::Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fit;
    }
    static int32_t Entry(const CComputeModel& m, int32_t slot) {
        for (int32_t i = 0; i < m.nMap; ++i)
            if (m.paramMap[i] == slot) return i;
        return -1;
    }
};

TEST_F(SerialLinkageEstimates, MarkerSetScanEqualsSingleRunsOfTheSampleWindow) {
    QTemporaryDir dir;
    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = OpenCopiedMarkerSet(sample);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(set->traitEntries.size(), 1u);
    const size_t markers = set->markerList.size();
    ASSERT_GE(markers, 16u);

    // The per-trait segregation model, from Analysis/Segregation/Conventional of the set.
    size_t windows = set->childWindows.size();
    ASSERT_TRUE(Menu(view, res::ID_SEGREGATION_CONVENTIONAL));
    auto* segWindow = NewWindow<CChildButton>(set, windows);
    ASSERT_NE(segWindow, nullptr);
    AddToSet(segWindow);
    ASSERT_EQ(set->traitModelList.size(), 1u);
    CComputeModel& perTrait = *set->traitModelList[0];

    // A variance-component model with the marker as covariate (Analysis/Variance
    // Components/Univariate), which writes its run-time links into the staged rows; it runs
    // before the linkage models at every marker.
    windows = set->childWindows.size();
    ASSERT_TRUE(Menu(view, res::ID_VC_UNIVARIATE));
    auto* vcWindow = NewWindow<CMarSegChild>(set, windows);
    ASSERT_NE(vcWindow, nullptr);
    AddToSet(vcWindow);
    ASSERT_EQ(set->computeModels.size(), 1u);
    EXPECT_EQ(set->computeModels[0]->kind, kSerialVarianceComponents);

    // A first scan, LD Computation and Clear Iterations: the working markers' names have
    // been swapped at every marker. (The run saves the set as it goes.)
    const std::string setPath = dir.filePath("markers.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);
    ASSERT_TRUE(RunTheSet(view));
    SetModalRunner<CLDComputationDlg>([&](CLDComputationDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        dlg.SetControlText(CLDComputationDlg::IDC_DEPTH, "1");
        dlg.SendCommand(IDOK);
        EXPECT_TRUE(orv_test::PumpUntil([&] { return !view->LdComputation()->Running(); }, 60000));
        return IDOK;
    });
    ASSERT_TRUE(Menu(view, res::ID_LD_COMPUTATION));
    ASSERT_TRUE(Menu(view, res::ID_CLEAR_ITERATIONS));
    ASSERT_EQ(set->seance.nIterations, 0);
    ASSERT_EQ(set->traitSeance.nIterations, 0);
    const TraitChar* first = nullptr;
    for (const auto& t : set->traitList)
        if (t->m_strName == "Marker1" || t->m_strName == "Marker2") {
            first = t.get();
            break;
        }
    ASSERT_NE(first, nullptr);
    // The trait list now names "Marker2" first: the dialogs would have preselected it.
    EXPECT_EQ(first->m_strName, "Marker2");

    CComputeModel* modelBased = AddLinkage(set, view, res::ID_LINKAGE_MODEL_BASED, "Linked");
    CComputeModel* jsl = AddLinkage(set, view, res::ID_LINKAGE_JSL, "Joint");
    ASSERT_TRUE(modelBased != nullptr && jsl != nullptr);
    EXPECT_EQ(jsl->variant.m_settings[2], 2);  // word 3: joint segregation and linkage
    for (const CComputeModel* m : {modelBased, jsl}) {
        EXPECT_EQ(m->initSource, perTrait.modelId);
        EXPECT_EQ(m->variant.m_rows[50].value, 0.5);
        ASSERT_GE(Entry(*m, 0), 0);
        ASSERT_GE(Entry(*m, 3), 0);
    }
    ASSERT_TRUE(RunTheSet(view));
    ASSERT_EQ(set->traitSeance.nIterations, 1);
    ASSERT_EQ(set->seance.nIterations, static_cast<int32_t>(markers));

    // The trait model the set fitted, saved in the sample as a segregation variant of the
    // trait (its results table), for the sample window's runs to build on.
    const CResult* fitted = set->traitSeance.iterations.at(0)->FindResult(perTrait.modelId);
    ASSERT_NE(fitted, nullptr);
    ASSERT_LT(fitted->lnL, 0.0);
    auto variant = std::make_unique<Arch_column>(perTrait.variant);
    variant->SetName("Fitted");
    for (int32_t k = 0; k < perTrait.nMap; ++k) {
        const int32_t s = perTrait.paramMap[k];
        const double v = fitted->values.at(static_cast<size_t>(k));
        variant->m_values[static_cast<size_t>(s)] = v;
        for (int r = 0; r < kSegregationRows - 1; ++r)
            if (kSlotTable[static_cast<size_t>(r)] == s) variant->m_rows[static_cast<size_t>(r)].value = v;
    }
    const std::string traitName = sample->GetTraitName(set->traitEntries[0]->m_nCode);
    ASSERT_FALSE(traitName.empty());
    {
        auto table = std::make_unique<Arch_tables>();
        table->SetDocument(sample);
        table->SetName("Per trait");
        table->SetTraitName(traitName);
        table->SetCovariateText("none");
        table->m_nType = kCodeSegregation;
        table->m_variants.push_back(std::move(variant));
        AppendTable(*sample, std::move(table));
    }

    struct Row {
        size_t marker;
        std::string name;
        Fit set, single;
    };
    std::vector<Row> rows;
    for (const CComputeModel* m : {modelBased, jsl}) {
        const uint32_t command = m == modelBased ? res::ID_LINKAGE_MODEL_BASED : res::ID_LINKAGE_JSL;
        const double q1Start = m->variant.m_rows[53].value;
        for (size_t k : {size_t{0}, markers / 2, markers - 3}) {
            Row row;
            row.marker = k;
            row.name = sample->GetTraitName(set->markerList[k]->m_nCode);
            const CResult* r = set->seance.iterations.at(k)->FindResult(m->modelId);
            ASSERT_NE(r, nullptr);
            row.set = {r->values.at(static_cast<size_t>(Entry(*m, 0))), r->values.at(static_cast<size_t>(Entry(*m, 3))),
                       r->lnL};
            row.single = SingleRun(sample, command, row.name, q1Start);
            std::printf("%s marker %zu (%s): set theta %.6f q1 %.6f LH %.6f | single theta %.6f q1 %.6f LH %.6f\n",
                        m == modelBased ? "Model based" : "JSL", k, row.name.c_str(), row.set.theta, row.set.q1,
                        row.set.lnL, row.single.theta, row.single.q1, row.single.lnL);
            // Equal within the maximiser's tolerance.
            EXPECT_NEAR(row.set.lnL, row.single.lnL, 1e-3) << row.name;
            EXPECT_NEAR(row.set.theta, row.single.theta, 2e-3) << row.name;
            EXPECT_NEAR(row.set.q1, row.single.q1, 2e-3) << row.name;
            // Estimated: the start values moved.
            EXPECT_NE(row.set.q1, q1Start) << row.name;
            rows.push_back(row);
        }
    }
    // Not every marker fits the same values.
    EXPECT_NE(rows[0].set.q1, rows[1].set.q1);
}

}  // namespace
