// The marker-set window offscreen: the frame's marker-set tree and help, the view's enable
// tables before and after the first iteration, the results table's trait order, Define
// Zygosity, a new filter applied from its dialog; the tree's sections, the marker moves and
// their refusals, deleting the set's traits and markers, the forwarded commands; and the
// two pictures a person looks at: the window and the trait statistics.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTest>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>
#include <map>

#include "app/markersetview.h"
#include "app/marsettree.h"
#include "app/serialgraph.h"
#include "app/strviev.h"
#include "archive/formatnumber.h"
#include "archive/opentextfiles.h"
#include "framework/core/msgbox.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "models/tdtbridges.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "sample/ui/importcolumnsdlg.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/markersettable.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/statvaluedlg.h"
#include "tests/simul/markerset_fixture.h"
#include "tests/simul/ui/simwindow_fixture.h"
#include "tests/app/pane_command_states.h"
#include "tests/common/xlsx_parts.h"
#include "traits/ui/zygositydlg.h"

namespace {

using namespace orv;
using namespace orv_simtest;
namespace ms = orv::markersettest;
namespace r = orv::res;

std::unique_ptr<CResult> Result(int32_t id, double lnL, std::vector<double> values, const std::string& label = "A",
                                double aux = 0.4) {
    auto res = std::make_unique<CResult>();
    res->modelId = id;
    res->lnL = lnL;
    res->SetValues(values);
    res->label = label;
    res->auxValue = aux;
    return res;
}

class MarkerSetWindowBase : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        ms::MakeSource(source);
        int32_t key = 8;
        for (const char* n : {"rs1003", "rs1007", "rs1011"})
            ms::AddMarker(source, key++, n, {"A", "G"}, {"A/A", "A/G", "G/G", "A/G", "A/A", "", "A/A", "A/G", "G/G"});
        source.SetPathName("/data/trios.smp");
        host.open = {&source};
    }
    // A marker set of the trio source: traits S1, S2; markers M1, M2 and three more; a
    // per-trait model "Seg" (kind 0) and the marker models "Cov" (kind 9) and "Hap" (kind 9,
    // 4 replicates); with iterations, every marker and trait run.
    CMarkerSetView* OpenSet(bool iterations, int width = 1000, int height = 480) {
        CMultiDocTemplate* tmpl = m_app->GetDocTemplate(2);
        auto* doc = dynamic_cast<CMarkerSetDoc*>(tmpl->NewDocument());
        if (doc == nullptr) return nullptr;
        doc->SetTitle("Markers.set");
        ms::MakeSet(*doc, source, source.GetPathName());
        smptest::AddTrait<float>(*doc, 1, TraitChar::kReal, "Trait", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, kMissingFloat);
        doc->sourceHost = &host;
        auto seg = std::make_unique<CComputeModel>();
        seg->variant.SetName("Seg");
        seg->modelId = 1;
        seg->kind = 0;
        seg->nMap = 2;
        seg->paramMap[0] = 8, seg->paramMap[1] = 9;
        doc->traitModelList.push_back(std::move(seg));
        AddModel(*doc, "Cov", 2, 9, {2, 8})->nReplicates = 1;
        AddModel(*doc, "Hap", 3, 9, {2, 8})->nReplicates = 4;
        if (iterations) {
            for (int t = 0; t < 2; ++t) {
                auto it = std::make_unique<CIteration>();
                it->AddResult(Result(1, -120.5 - t, {0.1 * t, 1.0}));
                doc->traitSeance.AddIteration(std::move(it));
            }
            const int n = static_cast<int>(doc->markerList.size() * doc->traitEntries.size());
            for (int i = 0; i < n; ++i) {
                auto it = std::make_unique<CIteration>();
                it->AddResult(Result(2, -100.0 - i * 0.25, {0.01 * i, 0.9 + 0.01 * i}, i % 3 == 0 ? "A" : "C",
                                     0.3 + 0.01 * i));
                for (int k = 0; k < 4; ++k) it->AddResult(Result(3, -99.0 - k, {0.02 * k, 1.1}, "AC", 0.25));
                doc->seance.AddIteration(std::move(it));
            }
        }
        CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
        if (frame == nullptr) return nullptr;
        frame->resize(width, height);
        tmpl->InitialUpdateFrame(frame, doc, true);
        orv_apptest::Pump();
        return dynamic_cast<CMarkerSetView*>(doc->m_pView);
    }
    static CMarkerSetDoc* SetOf(CMarkerSetView* v) { return v != nullptr ? v->GetMarkerSetDoc() : nullptr; }
    static CMarSetTree* MarTreeOf(CMarkerSetView* v) { return dynamic_cast<CMarSetTree*>(TreeOf(v)); }
    static void Key(CMarSetTree* tree, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->Tree(), &press);
    }
    static std::vector<std::string> Markers(const CMarkerSetDoc* doc) {
        std::vector<std::string> out;
        for (const auto& m : doc->markerList) out.push_back(m->m_strName);
        return out;
    }
    CVesku1Doc source;
    ms::FakeSourceHost host;
};

// The view's and the frame's cases, and the tree's.
class MarkerSetView : public MarkerSetWindowBase {};
class MarSetTree : public MarkerSetWindowBase {
protected:
    // Serial/Markers/Import positions of a map file that holds bytes, through the window's
    // routing and its enable rule: the column panel the tree shows (nullptr when none).
    CImportColumnsDlg* ImportPositions(CMarkerSetView* view, const QByteArray& bytes) {
        const QString map = m_dir.filePath("map.txt");
        QFile f(map);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return nullptr;
        f.close();
        EXPECT_TRUE(Enabled(view, r::ID_IMPORT_POSITIONS));
        if (!Enabled(view, r::ID_IMPORT_POSITIONS)) return nullptr;
        // The scripted file dialog stays for the rest of the case (the set's closing asks too).
        m_files.reset();
        m_files = std::make_unique<ScriptedFileDialogs>();
        m_files->Answer(map.toStdString());
        Run(view, r::ID_IMPORT_POSITIONS);
        orv_apptest::Pump();
        return dynamic_cast<CImportColumnsDlg*>(HostedImportPanel(*MarTreeOf(view), SetOf(view)));
    }
    void TearDown() override {
        m_files.reset();
        MarkerSetWindowBase::TearDown();
    }
    std::unique_ptr<ScriptedFileDialogs> m_files;
};

TEST_F(MarkerSetView, FramePanesAndHelp) {
    CMarkerSetView* view = OpenSet(false, 900, 480);
    ASSERT_NE(view, nullptr);
    CSimulFrame* frame = FrameOf(view);
    ASSERT_NE(MarTreeOf(view), nullptr);
    ClearHelpRequests();
    frame->OnHelpInfo();
    CImportSession import;
    SetOf(view)->m_pImport = &import;
    frame->OnHelpInfo();
    SetOf(view)->m_pImport = nullptr;
    const auto& help = HelpRequests();
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].context, 26u);
    EXPECT_EQ(help[1].context, 43u);
}

TEST_F(MarkerSetView, EnableTablesBeforeAndAfterTheFirstIteration) {
    const uint32_t changing[] = {r::ID_IMPORT_POSITIONS, r::ID_ADD_TRAIT_FORMULA, r::ID_ADD_TRAIT_STANDARDIZED,
                                 r::ID_VC_UNIVARIATE, r::ID_DEFINE_ZYGOSITY, r::ID_SAMPLE_IMPORT};
    const uint32_t off[] = {r::ID_ADD_TRAIT_BIVARIATE_SIM, r::ID_SIMUL_ANALOG, r::ID_CORRELATIONS, r::ID_SERIAL_ANALYSIS,
                            r::ID_NEW_JOINT_DISTRIBUTION, r::ID_NEW_JOINT_TYPE1, r::ID_TRAIT_MODEL,
                            r::ID_ADD_TRAIT_ADJUSTED, r::ID_ADD_TRAIT_MISSING_MEAN, r::ID_ADD_TRAIT_FACTORIZED,
                            r::ID_MARKER_FROM_ALLELES, r::ID_HAPLOTYPE_RECOVER, r::ID_ADD_TRAIT_FROM_TEXT,
                            r::ID_ADD_TRAIT_FROM_TABLE, r::ID_ADD_TRAIT_SEX, r::ID_SAVE_AS_TEXT,
                            r::ID_EDIT_TRAIT_LIST_SELECTED, r::ID_PEDIGREES_ASCERTAINMENT};
    CMarkerSetView* fresh = OpenSet(false);
    ASSERT_NE(fresh, nullptr);
    CMarSetTree* tree = MarTreeOf(fresh);
    for (uint32_t id : changing) {
        EXPECT_TRUE(Enabled(fresh, id)) << id;
        EXPECT_TRUE(Enabled(tree, id)) << id;
    }
    for (uint32_t id : off) EXPECT_FALSE(Enabled(fresh, id)) << id;
    for (uint32_t id : {r::ID_SIMUL_ANALOG, r::ID_CORRELATIONS, r::ID_SERIAL_ANALYSIS, r::ID_NEW_JOINT_DISTRIBUTION,
                        r::ID_TRAIT_MODEL})
        EXPECT_FALSE(Enabled(tree, id)) << id;
    // Serial/Run runs the set's cases once it has an analysis model.
    {
        CMarkerSetDoc* set = SetOf(fresh);
        ASSERT_FALSE(set->computeModels.empty());
        EXPECT_TRUE(Enabled(fresh, r::ID_SERIAL_RUN));
        EXPECT_TRUE(Enabled(tree, r::ID_SERIAL_RUN));
        auto models = std::move(set->computeModels);
        set->computeModels.clear();
        EXPECT_FALSE(Enabled(fresh, r::ID_SERIAL_RUN));
        EXPECT_FALSE(Enabled(tree, r::ID_SERIAL_RUN));
        set->computeModels = std::move(models);
    }
    // LD tables: positions, formula and standardized wait for them; Sample/Import for rows done.
    CMarkerSetDoc* doc = SetOf(fresh);
    doc->ldDepth = 2;
    EXPECT_FALSE(Enabled(fresh, r::ID_IMPORT_POSITIONS));
    EXPECT_TRUE(Enabled(fresh, r::ID_SAMPLE_IMPORT));
    doc->ldRowsDone = 1;
    EXPECT_FALSE(Enabled(fresh, r::ID_SAMPLE_IMPORT));
    EXPECT_FALSE(Enabled(tree, r::ID_SAMPLE_IMPORT));
    EXPECT_TRUE(Enabled(fresh, r::ID_DEFINE_ZYGOSITY));

    CMarkerSetView* run = OpenSet(true);
    ASSERT_NE(run, nullptr);
    for (uint32_t id : changing) {
        EXPECT_FALSE(Enabled(run, id)) << id;
        EXPECT_FALSE(Enabled(MarTreeOf(run), id)) << id;
    }
}

TEST_F(MarkerSetView, TraitOrderFromTheHeaderAndTheTable) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    doc->activeModel = doc->computeModels[0].get();
    Run(view, r::ID_MODEL_PARAMETERS);
    EXPECT_EQ(view->displayMode, kSimShowIterations);
    EXPECT_EQ(view->ColumnCount(), 5 + 1 + 2);
    EXPECT_EQ(view->columns.titles[1].text, "Trait");
    EXPECT_EQ(view->columns.titles[5].text, "LH");
    view->OnHeaderClick(1);
    EXPECT_EQ(view->groupByTrait, 1);
    view->OnHeaderClick(3);
    EXPECT_EQ(view->groupByTrait, 0);
}

TEST_F(MarkerSetView, DefineZygosityTakesTheSourcesTrait) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    int offered = 0;
    SetModalRunner<CZygosityDlg>([&](CZygosityDlg& dlg) {
        offered = dlg.document == &source ? 1 : 0;
        dlg.key = ms::kZ;
        return IDOK;
    });
    Run(view, r::ID_DEFINE_ZYGOSITY);
    CMarkerSetDoc* doc = SetOf(view);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(doc->zygosityKey, ms::kZ);
    EXPECT_EQ(doc->zygosityName, "Z");
    EXPECT_EQ(doc->zygosityValues, (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MarkerSetView, NewFilterProposesItsNameAndApplyFilterAppliesIt) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    for (const char* n : {"a", "b", "c"}) {
        auto s = std::make_unique<CStatValue>();
        s->name = n;
        doc->statValues.push_back(std::move(s));
    }
    std::string proposed, title;
    uint32_t help = 0;
    SetModalRunner<CStatValueDlg>([&](CStatValueDlg& dlg) {
        proposed = dlg.form.name;
        title = dlg.form.title;
        help = dlg.form.HelpContext();
        EXPECT_TRUE(dlg.Create(nullptr, true));
        EXPECT_TRUE(dlg.IsShown(CStatValueDlg::IDC_APPLY_FILTER));
        EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_VALUE1));
        dlg.SetControlText(CStatValueDlg::IDC_FILTER, "[Cov.1]>0.055");
        dlg.SendCommand(CStatValueDlg::IDC_APPLY_FILTER);
        return doc->statValues.size() == 4 ? IDOK : IDCANCEL;
    });
    Run(view, r::ID_NEW_FILTER);
    EXPECT_EQ(proposed, "Filter 3");
    EXPECT_EQ(title, "New Filter");
    EXPECT_EQ(help, 24u);
    ASSERT_EQ(doc->statValues.size(), 4u);
    EXPECT_EQ(doc->markerFilter, doc->statValues[3].get());
    // Values 0.01 i: iterations 6 to 9 pass.
    EXPECT_EQ(doc->filterPassed, 4);
    const SimNode* node = MarTreeOf(view)->model.Find(doc->markerFilter);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->image, kActiveFilterImage);
    // View/Remove Filter chosen in the tree has the view's effect.
    Run(MarTreeOf(view), r::ID_REMOVE_FILTER);
    EXPECT_EQ(doc->markerFilter, nullptr);
}

// Serial/Export to Excel on a set with iterations: the marker set's leading columns (trait,
// marker, the single-result model's allele and frequency) and the four-result model's extra
// lines, read back from the workbook handed to the opener.
TEST_F(MarkerSetView, SerialExportWritesTraitAndMarkerColumns) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    ASSERT_GE(doc->markerList.size(), 2u);
    ASSERT_EQ(doc->traitEntries.size(), 2u);
    // Cov: its LH and first parameter; Hap: its LH (four results per iteration).
    CComputeModel* cov = doc->computeModels[0].get();
    CComputeModel* hap = doc->computeModels[1].get();
    cov->exportEstimate[0] = cov->exportEstimate[1] = 1;
    hap->exportEstimate[0] = 1;
    MessageBoxRecorder boxes;
    const std::vector<std::string> opened = ExportToExcel(view);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(opened.size(), 1u);
    orv_test::XlsxParts x(opened[0]);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.SheetNames()[0], "Markers.set");
    EXPECT_EQ(x.Text(1, "A1"), "Serial Analysis Results");
    EXPECT_EQ(x.Text(1, "F2"), "Cov");
    EXPECT_EQ(x.Text(1, "H2"), "Hap");
    const char* const headers[][2] = {{"A3", "No."},   {"B3", "Trait"}, {"C3", "Marker"}, {"D3", "Allele"},
                                      {"E3", "Freq."}, {"F3", "LH"},    {"H3", "LH"}};
    for (const auto& h : headers) EXPECT_EQ(x.Text(1, h[0]), h[1]) << h[0];
    EXPECT_FALSE(x.Text(1, "G3").empty());  // Cov's first parameter
    // Iteration i runs trait i mod 2 on marker i div 2; Cov's result gives the allele.
    const std::string m1 = doc->markerList[0]->m_strName, m2 = doc->markerList[1]->m_strName;
    EXPECT_EQ(m1, "M1");
    const char* const row4[][2] = {{"A4", "1"}, {"B4", "S1"}, {"D4", "A"}, {"E4", "0.3"}, {"F4", "-100"}, {"G4", "0"}, {"H4", ""}};
    for (const auto& c : row4) EXPECT_EQ(x.Text(1, c[0]), c[1]) << c[0];
    EXPECT_EQ(x.Text(1, "C4"), m1);
    // Four extra lines for Hap's results, each under Hap's LH.
    for (int k = 0; k < 4; ++k) {
        const std::string row = std::to_string(5 + k);
        EXPECT_EQ(x.Text(1, "A" + row), "") << row;
        EXPECT_EQ(x.Text(1, "B" + row), "S1") << row;
        EXPECT_EQ(x.Text(1, "C" + row), m1 + " & " + m2) << row;
        EXPECT_EQ(x.Text(1, "D" + row), "AC") << row;
        EXPECT_EQ(x.Text(1, "F" + row), "") << row;
        EXPECT_EQ(x.Text(1, "H" + row), std::to_string(-99 - k)) << row;
    }
    EXPECT_EQ(x.Text(1, "A9"), "2");
    EXPECT_EQ(x.Text(1, "B9"), "S2");
    EXPECT_EQ(x.Text(1, "C9"), m1);
    EXPECT_EQ(x.Text(1, "A14"), "3");
    EXPECT_EQ(x.Text(1, "B14"), "S1");
    EXPECT_EQ(x.Text(1, "C14"), m2);
}

// ---- The tree

TEST_F(MarSetTree, TreeSections) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarSetTree* tree = MarTreeOf(view);
    ASSERT_FALSE(tree->model.roots.empty());
    EXPECT_EQ(tree->model.roots[0]->text, "MULTY MARKER SET");
    const SimNode* traits = tree->model.FindText("TRAITS");
    const SimNode* markers = tree->model.FindText("MARKERS");
    ASSERT_NE(traits, nullptr);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(traits->image, 2);
    ASSERT_EQ(traits->children.size(), 2u);
    EXPECT_EQ(traits->children[0]->text, "S1");
    EXPECT_EQ(traits->children[0]->image, 16);
    ASSERT_EQ(markers->children.size(), 5u);
    EXPECT_EQ(markers->children[4]->text, "rs1011");
    EXPECT_EQ(markers->children[4]->image, 7);
    const SimNode* analysis = tree->model.FindText(kSimAnalysis);
    ASSERT_EQ(analysis->children.size(), 3u);
    EXPECT_EQ(analysis->children[0]->text, "Seg");  // the per-trait models come first
}

TEST_F(MarSetTree, UpAndDownMoveMarkersAndMarkTheDocument) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    CMarSetTree* tree = MarTreeOf(view);
    doc->SetModifiedFlag(false);
    tree->SelectNode(tree->model.FindText("M2"));
    MessageBoxRecorder boxes;
    Key(tree, Qt::Key_Up);
    EXPECT_EQ(Markers(doc), (std::vector<std::string>{"M2", "M1", "rs1003", "rs1007", "rs1011"}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(CSimulTree::NodeOf(tree->Tree()->currentItem())->text, "M2");
    Key(tree, Qt::Key_Up);  // the first marker: nothing
    EXPECT_EQ(Markers(doc)[0], "M2");
    tree->SelectNode(tree->model.FindText("rs1011"));
    Key(tree, Qt::Key_Down);  // the last marker: nothing
    EXPECT_EQ(Markers(doc)[4], "rs1011");
    Key(tree, Qt::Key_Up);
    EXPECT_EQ(Markers(doc)[3], "rs1011");
    EXPECT_TRUE(boxes.Texts().empty());
    // A marker with a position stays where the map put it.
    doc->markerList[3]->m_dPosition = 5.0;
    tree->SelectNode(tree->model.FindText("rs1011"));
    Key(tree, Qt::Key_Down);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CMarSetTree::kMsgPositionsOrder});
    EXPECT_EQ(Markers(doc)[3], "rs1011");
}

TEST_F(MarSetTree, OrderRefusedOnceIterationsExist) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarSetTree* tree = MarTreeOf(view);
    tree->SelectNode(tree->model.FindText("M2"));
    MessageBoxRecorder boxes;
    Key(tree, Qt::Key_Up);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CMarSetTree::kMsgIterationsOrder});
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(Markers(SetOf(view))[1], "M2");
    boxes.Clear();
    tree->OnMarkerSetDelete();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CMarSetTree::kMsgAnalysesDone});
}

TEST_F(MarSetTree, DeletingTraitsAndMarkers) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    CMarSetTree* tree = MarTreeOf(view);
    doc->sourceSample = nullptr;
    MessageBoxRecorder boxes;
    tree->SelectNode(tree->model.FindText("S1"));
    Run(tree, r::ID_EDIT_DELETE);
    ASSERT_EQ(doc->traitEntries.size(), 1u);
    EXPECT_EQ(doc->traitEntries[0]->m_strName, "S2");
    EXPECT_EQ(doc->sourceSample, &source);  // the first trait went: the source was found again
    tree->FillTree();
    tree->SelectNode(tree->model.FindText("S2"));
    Run(tree, r::ID_EDIT_DELETE);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CMarSetTree::kMsgLastTrait});
    while (doc->markerList.size() > 1) {
        tree->FillTree();
        tree->SelectNode(tree->model.FindText(doc->markerList.back()->m_strName));
        Run(tree, r::ID_EDIT_DELETE);
    }
    tree->FillTree();
    tree->SelectNode(tree->model.FindText("M1"));
    Run(tree, r::ID_EDIT_DELETE);
    EXPECT_EQ(boxes.Texts().back(), CMarSetTree::kMsgLastMarker);
    EXPECT_EQ(doc->markerList.size(), 1u);
}

TEST_F(MarSetTree, TheTreeForwardsTheTenCommands) {
    // Every one the view handles reaches the view from the tree (LD Computation joins with
    // its dialog).
    const std::vector<uint32_t>& ids = MarkerSetTreeForwarded();
    EXPECT_EQ(ids.size(), 10u);
    auto handles = [](const CommandMap* map, uint32_t id) {
        for (const CommandMap* m = map; m != nullptr; m = m->base)
            for (const CommandMapEntry& e : m->entries)
                if (e.code == CN_COMMAND && id >= e.firstId && id <= e.lastId) return true;
        return false;
    };
    int forwarded = 0;
    for (uint32_t id : ids) {
        const bool viewHandles = handles(CMarkerSetView::GetThisCommandMap(), id);
        EXPECT_EQ(handles(CMarSetTree::GetThisCommandMap(), id), viewHandles) << id;
        forwarded += viewHandles ? 1 : 0;
    }
    EXPECT_EQ(forwarded, static_cast<int>(std::size(ids)));  // every forwarded command has its handler
}

TEST_F(MarSetTree, TheImportPanelFollowsAResize) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    CMarSetTree* tree = MarTreeOf(view);
    CImportSession import;
    import.lines = {"1\trs1\t2.5", ""};
    import.columnCount = 3;
    doc->m_pImport = &import;
    doc->UpdateAllViews(nullptr);
    orv_apptest::Pump();
    QWidget* panel = HostedImportPanel(*tree, doc);
    ASSERT_NE(panel, nullptr);
    tree->resize(tree->width() + 40, tree->height() - 30);
    orv_apptest::Pump();
    EXPECT_EQ(panel->geometry(), tree->rect());
    FrameOf(view)->OnClose();  // ends the import
    EXPECT_EQ(doc->m_pImport, nullptr);
}

// The column panel of a marker set's import: "Marker" is no trait type of a table that
// comes into a sample without traits; with traits it is.
TEST_F(MarSetTree, TheImportPanelOffersNoMarkerTypeToASetWithoutTraits) {
    for (bool withTraits : {false, true}) {
        SCOPED_TRACE(withTraits);
        CMarkerSetView* view = OpenSet(false);
        ASSERT_NE(view, nullptr);
        CMarkerSetDoc* doc = SetOf(view);
        CMarSetTree* tree = MarTreeOf(view);
        if (!withTraits) doc->traitList.clear();
        CImportSession import;
        import.lines = {"1\trs1\t2.5", ""};
        import.columnCount = 3;
        doc->m_pImport = &import;
        doc->UpdateAllViews(nullptr);
        orv_apptest::Pump();
        auto* panel = dynamic_cast<CImportColumnsDlg*>(HostedImportPanel(*tree, doc));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->m_bMarkerSet);
        std::vector<std::string> types;
        for (int i = 0; i < panel->TypeList()->count(); ++i) types.push_back(panel->TypeList()->itemText(i).toStdString());
        if (withTraits)
            EXPECT_EQ(types, (std::vector<std::string>{"Integer", "Real", "Text", "Marker"}));
        else
            EXPECT_EQ(types, (std::vector<std::string>{"Integer", "Real", "Text"}));
        FrameOf(view)->OnClose();  // ends the import
        EXPECT_EQ(doc->m_pImport, nullptr);
        orv_apptest::Pump();
    }
}

// Clicks on the parameter header: a column after the leading ones is marked (pressed) for
// the export and the export writes it; a leading column only orders the rows.
TEST_F(MarkerSetView, HeaderClicksMarkExportColumns) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    CComputeModel* cov = doc->computeModels[0].get();
    doc->activeModel = cov;
    Run(view, r::ID_MODEL_PARAMETERS);
    ASSERT_NE(view->paramHeader, nullptr);
    auto click = [&](int column) {
        HeaderNotify n;
        n.code = HDN_ITEMCLICK;
        n.item = column;
        view->paramHeader->m_onNotify(n);
    };
    click(1);  // "Trait"
    EXPECT_EQ(view->groupByTrait, 1);
    click(4);  // "Freq.": ordered by iteration again, nothing marked
    EXPECT_EQ(view->groupByTrait, 0);
    click(5);  // "LH"
    click(6);  // the first parameter
    click(7);  // the second, twice
    click(7);
    EXPECT_EQ(view->groupByTrait, 0);
    EXPECT_EQ((std::vector<int32_t>(cov->exportEstimate, cov->exportEstimate + 4)), (std::vector<int32_t>{1, 1, 0, 0}));
    for (int c = 0; c < 9; ++c) EXPECT_EQ(view->columns.titles[c].pressed, c == 5 || c == 6 ? 1 : 0) << c;
    // The marks stay with the model: shown again after the columns are rebuilt.
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(view->columns.titles[6].pressed, 1);

    const std::vector<std::string> opened = ExportToExcel(view);
    ASSERT_EQ(opened.size(), 1u);
    orv_test::XlsxParts x(opened[0]);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.Text(1, "F2"), "Cov");
    EXPECT_EQ(x.Text(1, "F3"), "LH");
    EXPECT_FALSE(x.Text(1, "G3").empty());
    EXPECT_EQ(x.Text(1, "H3"), "");  // the second parameter is not marked, Hap has nothing
    EXPECT_EQ(x.Text(1, "G4"), "0");  // iteration 1: Cov's first value 0.01 x 0
}

// View/Statistics chosen in the tree opens the statistics dialog with the set's report; a
// source the user gives up finding opens nothing.
TEST_F(MarkerSetView, StatisticsFromTheTreeAndWithoutTheSource) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    int shown = 0;
    std::string title, report;
    SetModalRunner<CIterationStatDlg>([&](CIterationStatDlg& dlg) {
        ++shown;
        EXPECT_TRUE(dlg.Create(nullptr, false));
        title = dlg.windowTitle().toStdString();
        report = dlg.text;
        ClearHelpRequests();
        dlg.OnHelpInfo();
        return IDCANCEL;
    });
    Run(MarTreeOf(view), r::ID_VIEW_STATISTICS);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, "Trait Statistics");
    ASSERT_EQ(HelpRequests().size(), 1u);
    EXPECT_EQ(HelpRequests()[0].context, 41u);
    // The trio fixture's first trait line (tests/simul/traitreport_test.cpp works it out).
    EXPECT_NE(report.find("\r\nS1\tAll\t9\t"), std::string::npos);
    EXPECT_NE(report.find("\r\nM2\t8\tC\tD\t"), std::string::npos);

    // The source closed and not found again: the user says No, nothing opens.
    host.open.clear();
    SetOf(view)->sourceSample = nullptr;
    m_boxes->Clear();
    m_boxes->Answer(IDNO);
    Run(view, r::ID_VIEW_STATISTICS);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"File /data/trios.smp not found!\r\nCan you find it manually?"});
}

// The vertical scrolling reaches the table's last row: a four-replicate model has four rows
// per iteration, a filter leaves only the passing ones.
TEST_F(MarkerSetView, ScrollingReachesEveryRowOfTheTable) {
    CMarkerSetView* view = OpenSet(true, 1000, 200);
    ASSERT_NE(view, nullptr);
    // A window a few rows high.
    FrameOf(view)->showNormal();
    FrameOf(view)->resize(1000, 200);
    orv_apptest::Pump();
    CMarkerSetDoc* doc = SetOf(view);
    const int iterations = static_cast<int>(doc->seance.iterations.size());
    ASSERT_EQ(iterations, 10);
    auto lastPosition = [&](CComputeModel* model) {
        doc->activeModel = model;
        Run(view, r::ID_MODEL_PARAMETERS);
        view->OnVScroll(SB_THUMBPOSITION, 100000);
        const int last = view->GetScrollPos(SB_VERT);
        view->OnVScroll(SB_THUMBPOSITION, 0);
        return last;
    };
    const int cov = lastPosition(doc->computeModels[0].get());
    EXPECT_EQ(view->TableRowCount(), iterations);
    ASSERT_GT(cov, 0) << "the window shows fewer rows than one model has";
    const int hap = lastPosition(doc->computeModels[1].get());
    EXPECT_EQ(view->TableRowCount(), 4 * iterations);
    EXPECT_EQ(hap - cov, 3 * iterations);
    // A filter passing iterations 6 to 9 of Cov (its values 0.01 i): four rows.
    auto filter = std::make_unique<CStatValue>();
    filter->name = "F";
    filter->SetFilter(std::make_unique<CMathForm>("[Cov.1]>0.055"));
    CStatValue* f = filter.get();
    doc->statValues.push_back(std::move(filter));
    doc->ApplyFilter(f);
    ASSERT_EQ(doc->filterPassed, 4);
    const int filtered = lastPosition(doc->computeModels[0].get());
    EXPECT_EQ(view->TableRowCount(), 4);
    EXPECT_EQ(cov - filtered, std::min(cov, iterations - 4));
}

// Serial/New/Stat Value in a set: the set's traits beside "Trait", "DISPLAY" instead of the
// distribution box, "Distance" once every marker is placed; DISPLAY opens the statistic's
// serial graph window for the chosen trait.
TEST_F(MarkerSetView, DisplayOpensTheSerialGraphOfTheChosenTrait) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    double position = 1.0;
    for (auto& m : doc->markerList) m->m_strSecondName = "1", m->m_dPosition = position++;
    std::vector<std::string> combo;
    std::string distanceText;
    bool displayShown = false, distributionShown = true, distanceShown = false;
    uint32_t help = 0;
    SetModalRunner<CStatValueDlg>([&](CStatValueDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        for (int i = 0; i < 2; ++i) combo.push_back(dlg.ItemText(CStatValueDlg::IDC_COMBO_TRAIT, i));
        displayShown = dlg.IsShown(CStatValueDlg::IDC_DISPLAY);
        distributionShown = dlg.IsShown(CStatValueDlg::IDC_DISTRIBUTION);
        distanceShown = dlg.IsShown(CStatValueDlg::IDC_FAMILIAL);
        distanceText = dlg.GetControlText(CStatValueDlg::IDC_FAMILIAL);
        help = dlg.form.HelpContext();
        dlg.SetControlText(CStatValueDlg::IDC_NAME, "Cov value");
        dlg.SetControlText(CStatValueDlg::IDC_VALUE1, "[Cov.1]");
        dlg.SetCurSel(CStatValueDlg::IDC_COMBO_TRAIT, 1);
        orv_apptest::Pump();
        SaveShot(&dlg, "marker_set_stat_value.png");
        dlg.SendCommand(CStatValueDlg::IDC_DISPLAY);
        return doc->statValues.size() == 1 ? IDOK : IDCANCEL;
    });
    Run(view, r::ID_NEW_STAT_VALUE);
    EXPECT_EQ(combo, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_TRUE(displayShown);
    EXPECT_FALSE(distributionShown);
    EXPECT_TRUE(distanceShown);
    EXPECT_EQ(distanceText, "Distance");
    EXPECT_EQ(help, 25u);
    ASSERT_EQ(doc->statValues.size(), 1u);
    orv_apptest::Pump();
    std::vector<std::string> titles;
    for (CSampleChildWindow* w : doc->childWindows)
        if (auto* g = dynamic_cast<CSerialGraph*>(w)) titles.push_back(g->windowTitle().toStdString());
    EXPECT_EQ(titles, std::vector<std::string>{"Cov value for trait S2"});
    for (CSampleChildWindow* w : doc->childWindows)
        if (auto* g = dynamic_cast<CSerialGraph*>(w)) g->close();
    orv_apptest::Pump();
}

// DISPLAY of a statistic whose value is the same on every marker: the graph has no Y range
// of its own, so it draws the value's points and a Y scale on a range around the value (a
// tenth of the value each way, 1 about 0). Values by hand: Cov's two values made 0 and 2.5
// everywhere, Hap's second value 1.1 in each of its four replicates; trait S2 has five
// iterations (one Cov point each; Hap's replicates between markers, none after the last).
TEST_F(MarkerSetView, DisplayOfAConstantValueDrawsItsPointsAndAScale) {
    CMarkerSetView* view = OpenSet(true, 1000, 600);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    for (auto& it : doc->seance.iterations) it->results.at(0)->SetValues({0.0, 2.5});
    ASSERT_EQ(doc->markerList.size(), 5u);
    struct Case {
        const char* name;
        const char* value;
        int points;
        double lo, hi;                // the data area's Y range
        std::vector<double> ticks;    // the Y scale's labels
    } cases[] = {
        {"Held", "[Cov.2]", 5, 2.25, 2.75, {2.3, 2.4, 2.5, 2.6, 2.7}},
        {"Zero", "[Cov.1]", 5, -1.0, 1.0, {-1.0, 0.0, 1.0}},
        {"Replicates", "[Hap.2]", 16, 0.99, 1.21, {1.0, 1.1, 1.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetModalRunner<CStatValueDlg>([&](CStatValueDlg& dlg) {
            EXPECT_TRUE(dlg.Create(nullptr, true));
            dlg.SetControlText(CStatValueDlg::IDC_NAME, c.name);
            dlg.SetControlText(CStatValueDlg::IDC_VALUE1, c.value);
            dlg.SetCurSel(CStatValueDlg::IDC_COMBO_TRAIT, 1);
            dlg.SendCommand(CStatValueDlg::IDC_DISPLAY);
            return IDOK;
        });
        m_boxes->Clear();
        Run(view, r::ID_NEW_STAT_VALUE);
        orv_apptest::Pump();
        EXPECT_TRUE(m_boxes->Texts().empty());
        CSerialGraph* g = nullptr;
        for (CSampleChildWindow* w : doc->childWindows)
            if (auto* s = dynamic_cast<CSerialGraph*>(w)) g = s;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->windowTitle().toStdString(), std::string(c.name) + " for trait S2");
        EXPECT_NEAR(g->plot.yMin, c.lo, 1e-6);  // the results keep floats
        EXPECT_NEAR(g->plot.yMax, c.hi, 1e-6);

        CRecordingDC dc;
        g->DrawInto(dc, false);
        const CGraphPlot& p = g->plot;
        // The points: flat 6 x 2 rectangles in red, all on the value, which is the middle
        // of the data area.
        const int middle = p.dataTop + p.dataHeight - static_cast<int>(0.5 * p.dataHeight);
        int points = 0;
        COLORREF pen = 0;
        for (const DcOp& op : dc.Ops()) {
            if (op.name == "SelectPen" && op.args.size() >= 3) pen = static_cast<COLORREF>(op.args[2]);
            if (op.name != "Rectangle" || op.args.size() != 4 || op.args[2] - op.args[0] != 6 ||
                op.args[3] - op.args[1] != 2 || pen != kSerialRedColour)
                continue;
            ++points;
            EXPECT_EQ(op.args[1] + 1, middle);
        }
        EXPECT_EQ(points, c.points);
        // The Y scale: the tick labels left of the plot.
        std::vector<std::string> labels, want;
        for (const DcOp& op : dc.Ops())
            if (op.name == "TextOut" && !op.args.empty() && op.args[0] == p.plotLeft - 6) labels.push_back(op.text);
        for (double t : c.ticks) {
            std::string text = FormatNumber(t);
            text.erase(0, text.find_first_not_of(' '));
            want.push_back(text);
        }
        EXPECT_EQ(labels, want);
        if (std::string(c.name) == "Held") {
            g->showNormal();
            g->resize(900, 560);
            orv_apptest::Pump();
            const QImage image = g->Canvas()->grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/serial_graph_constant.png"));
        }
        g->close();
        orv_apptest::Pump();
    }
}

// DISPLAY of a statistic with fewer than two values for the chosen trait: no window, and
// the user is told why; reopened from the navigator, the statistic's dialog selects the
// trait it was displayed for.
class SerialGraphTooFewPoints : public MarkerSetWindowBase {};

TEST_F(SerialGraphTooFewPoints, DisplaySaysWhyAndTheTraitStaysChosen) {
    CMarkerSetView* view = OpenSet(true);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    SetModalRunner<CStatValueDlg>([&](CStatValueDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        dlg.SetControlText(CStatValueDlg::IDC_NAME, "High");
        dlg.SetControlText(CStatValueDlg::IDC_FILTER, "[Cov.1]>100");  // no iteration passes
        dlg.SetControlText(CStatValueDlg::IDC_VALUE1, "[Cov.1]");
        dlg.SetCurSel(CStatValueDlg::IDC_COMBO_TRAIT, 1);
        dlg.SendCommand(CStatValueDlg::IDC_DISPLAY);
        return doc->statValues.size() == 1 ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(Enabled(view, r::ID_NEW_STAT_VALUE));
    m_boxes->Clear();
    Run(view, r::ID_NEW_STAT_VALUE);
    orv_apptest::Pump();
    ASSERT_EQ(doc->statValues.size(), 1u);
    for (CSampleChildWindow* w : doc->childWindows) EXPECT_EQ(dynamic_cast<CSerialGraph*>(w), nullptr);
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{"<High> has fewer than two values for trait S2: there is nothing to draw."});

    // Reopened by a double click on its navigator item.
    CMarSetTree* tree = MarTreeOf(view);
    const SimNode* node = tree->model.Find(doc->statValues.front().get());
    ASSERT_NE(node, nullptr);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(tree->Tree()); *it != nullptr; ++it)
        if ((*it)->text(0).toStdString() == node->text) item = *it;
    ASSERT_NE(item, nullptr);
    std::string chosen;
    SetModalRunner<CStatValueDlg>([&](CStatValueDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        chosen = dlg.GetControlText(CStatValueDlg::IDC_COMBO_TRAIT);
        return IDCANCEL;
    });
    emit tree->Tree()->itemDoubleClicked(item, 0);
    orv_apptest::Pump();
    EXPECT_EQ(chosen, "S2");
}

// ---- Pictures

TEST_F(MarkerSetView, Screenshots) {
    CMarkerSetView* view = OpenSet(true, 1000, 480);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    doc->markerList[0]->m_strSecondName = "1";
    doc->markerList[0]->m_dPosition = 12.5;
    CMarSetTree* tree = MarTreeOf(view);
    tree->SelectNode(tree->model.Find(doc->computeModels[1].get()));
    Run(view, r::ID_MODEL_PARAMETERS);
    orv_apptest::Pump();
    SaveShot(FrameOf(view), "marker_set_window.png");

    std::string report;
    SetModalRunner<CIterationStatDlg>([&](CIterationStatDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, true));
        report = dlg.text;
        orv_apptest::Pump();
        SaveShot(&dlg, "trait_statistics.png");
        SaveShot(&dlg, "marker_set_statistics.png");
        return IDCANCEL;
    });
    Run(view, r::ID_VIEW_STATISTICS);
    EXPECT_EQ(report.rfind("Real Traits\r\n", 0), 0u);
    EXPECT_NE(report.find("M1\t8\tA\tB\t"), std::string::npos);
}

// The results table's LH column holds a five-digit log-likelihood whole, wherever the
// leading columns put it.
TEST_F(MarkerSetView, LHColumnHoldsAFiveDigitValue) {
    CMarkerSetView* view = OpenSet(true, 700, 400);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    doc->activeModel = doc->computeModels[0].get();  // "Cov"
    doc->seance.iterations.at(0)->FindResult(doc->activeModel->modelId)->lnL = -12345.678;
    Run(view, r::ID_MODEL_PARAMETERS);
    orv_apptest::Pump();
    ASSERT_EQ(view->displayMode, kSimShowIterations);
    const int lh = 5;
    ASSERT_EQ(view->columns.titles[lh].text, "LH");
    const std::vector<MarkerSetRow> rows = MarkerSetRows(*doc, *doc->activeModel, false);
    ASSERT_FALSE(rows.empty());
    const std::string text = MarkerSetCellText(*doc, *doc->activeModel, rows[0], lh);
    ASSERT_EQ(text, "  -12345.678000");
    CClientDC dc(view->viewport());
    dc.SelectFont(view->m_font);
    // The cell's face runs from 3 to 4 pixels short of its edges; the text starts at its left.
    EXPECT_LE(dc.GetTextExtent(text).cx, view->m_nColWidth[lh] - 4);
    EXPECT_EQ(view->paramHeader->GetItemWidth(lh), view->m_nColWidth[lh]);
    SaveShot(FrameOf(view), "marker_set_lh_column.png");
}

// Analysis/External reads the same whichever pane of the set's window has the focus: FBAT
// and QTDT ticked as they are on, Interval Linkage enabled. The menu is brought up to date
// through the main frame, as before it shows.
TEST_F(MarSetTree, ExternalMenuIsTheSameWhicheverPaneHasTheFocus) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarSetTree* tree = MarTreeOf(view);
    ASSERT_NE(tree, nullptr);
    const int32_t fbat = g_bFbatEnabled.exchange(1), qtdt = g_bQtdtEnabled.exchange(1);
    struct State {
        bool fbatOn, fbatTicked, qtdtOn, qtdtTicked, intervalOn;
        bool operator==(const State&) const = default;
    };
    auto read = [&](QWidget* focus) {
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        focus->setFocus(Qt::MouseFocusReason);
        orv_apptest::Pump();
        EXPECT_EQ(QApplication::focusWidget(), focus);
        // The Analysis menu's items as the frame brings them up to date before it shows.
        QAction* item = Frame()->FindCommandAction(r::ID_EXTERNAL_FBAT);
        EXPECT_NE(item, nullptr);
        if (item == nullptr) return State{};
        QMenu* menu = qobject_cast<QMenu*>(item->parent());
        EXPECT_NE(menu, nullptr);
        Frame()->UpdateMenuCommandUI(menu);
        QAction* f = Frame()->FindCommandAction(r::ID_EXTERNAL_FBAT);
        QAction* q = Frame()->FindCommandAction(r::ID_EXTERNAL_QTDT);
        QAction* i = Frame()->FindCommandAction(r::ID_EXTERNAL_INTERVAL_LINKAGE);
        EXPECT_TRUE(q != nullptr && i != nullptr && q->parent() == menu && i->parent() == menu);
        if (q == nullptr || i == nullptr) return State{};
        return State{f->isEnabled(), f->isChecked(), q->isEnabled(), q->isChecked(), i->isEnabled()};
    };
    const State table = read(view);
    EXPECT_EQ(Frame()->GetActiveView(), view);
    const State treeState = read(tree->Tree());
    EXPECT_EQ(Frame()->GetActiveView(), tree);
    EXPECT_TRUE(table == (State{true, true, true, true, true}))
        << table.fbatOn << table.fbatTicked << table.qtdtOn << table.qtdtTicked << table.intervalOn;
    EXPECT_TRUE(treeState == table) << treeState.fbatOn << treeState.fbatTicked << treeState.qtdtOn
                                    << treeState.qtdtTicked << treeState.intervalOn;
    g_bFbatEnabled = 0;
    g_bQtdtEnabled = 0;
    EXPECT_TRUE(read(tree->Tree()) == (State{true, false, true, false, true}));
    EXPECT_TRUE(read(view) == (State{true, false, true, false, true}));
    g_bFbatEnabled = fbat;
    g_bQtdtEnabled = qtdt;
}

// Every Serial and View command and the whole Analysis menu read the same whichever pane of
// the set's window has the focus, before and after the first iteration.
TEST_F(MarSetTree, SerialViewAndAnalysisItemsReadTheSameInEitherPane) {
    const std::vector<QString> menus = {"Serial", "View", "Analysis"};
    for (const bool iterations : {false, true}) {
        SCOPED_TRACE(iterations);
        CMarkerSetView* view = OpenSet(iterations);
        ASSERT_NE(view, nullptr);
        CMarSetTree* tree = MarTreeOf(view);
        ASSERT_NE(tree, nullptr);
        FrameOf(view)->MDIActivate();
        const orv_apptest::MenuItemStates table = orv_apptest::ReadWithFocus(Frame(), view, menus);
        const orv_apptest::MenuItemStates navigator = orv_apptest::ReadWithFocus(Frame(), tree->Tree(), menus);
        EXPECT_EQ(Frame()->GetActiveView(), tree);
        EXPECT_EQ(orv_apptest::StateDifferences(table, navigator), "");
    }
}

// Serial/Markers/Import positions: the column chosen as "Chromosome" in the panel's role list
// is titled "Chromosome" in the sheet's header, as the list spells it.
TEST_F(MarSetTree, APositionsImportTitlesItsChromosomeColumnAsTheListSpellsIt) {
    CMarkerSetView* view = OpenSet(false);
    ASSERT_NE(view, nullptr);
    CMarkerSetDoc* doc = SetOf(view);
    CImportColumnsDlg* panel = ImportPositions(view, "rs1003\t1\t2.5\nrs1007\t1\t7.5\n");
    ASSERT_NE(panel, nullptr);
    QComboBox* roles = panel->RoleList();
    std::vector<std::string> entries;
    for (int i = 0; i < roles->count(); ++i) entries.push_back(roles->itemText(i).toStdString());
    ASSERT_EQ(entries, (std::vector<std::string>{"Trait", "Chromosome", "Marker_ID", "Distance"}));
    panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(2);
    roles->setCurrentIndex(0);
    roles->setFocus();
    // "Chromosome", chosen with the arrow key as a user chooses it.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(roles, &down);
    ASSERT_EQ(roles->currentText().toStdString(), "Chromosome");
    EXPECT_EQ(view->HeaderItemText(2), "Chromosome");
    EXPECT_EQ(view->m_import.titles[2], "Chromosome");
    FrameOf(view)->OnClose();  // ends the import
    EXPECT_EQ(doc->m_pImport, nullptr);
    orv_apptest::Pump();
}

// Serial/Markers/Import positions of a map that begins with a UTF-8 byte-order mark: the mark
// is no part of the first marker's name (without a names line) or of the first title (with
// one); every marker of the map gets its chromosome and position.
using ImportReadsWhatTheFileHolds = MarSetTree;

TEST_F(ImportReadsWhatTheFileHolds, AMarkerMapWithAByteOrderMark) {
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names line" : "without a names line");
        CMarkerSetView* view = OpenSet(false);
        ASSERT_NE(view, nullptr);
        CMarkerSetDoc* doc = SetOf(view);
        CImportColumnsDlg* panel =
            ImportPositions(view, QByteArray("\xEF\xBB\xBF") + (names ? "Marker\tChr\tcM\n" : "") +
                                      "rs1003\t1\t2.5\nrs1007\t1\t7.5\nrs1011\t2\t1.5\n");
        ASSERT_NE(panel, nullptr);
        if (names) {
            panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
            panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
            EXPECT_EQ(view->m_import.titles[1], "Marker");
        }
        // Marker_ID, Chromosome and Distance, as the role list offers them.
        for (const auto& [column, entry] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 3}}) {
            panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(column);
            panel->RoleList()->setCurrentIndex(entry);
            emit panel->RoleList()->activated(entry);
        }
        m_boxes->Clear();
        // OK pressed with the mouse, as a user does: it shows and is enabled.
        auto* ok = panel->findChild<QAbstractButton*>(QString::number(IDOK));
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(ok->isVisible());
        ASSERT_TRUE(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        orv_apptest::Pump();
        EXPECT_EQ(doc->m_pImport, nullptr);
        for (const std::string& text : m_boxes->Texts()) EXPECT_EQ(text.find("not found"), std::string::npos) << text;
        const std::map<std::string, std::pair<std::string, double>> expected = {
            {"rs1003", {"1", 2.5}}, {"rs1007", {"1", 7.5}}, {"rs1011", {"2", 1.5}}};
        int placed = 0;
        for (const auto& m : doc->markerList) {
            const auto it = expected.find(m->m_strName);
            if (it == expected.end()) continue;
            ++placed;
            EXPECT_EQ(m->m_strSecondName, it->second.first) << m->m_strName;
            EXPECT_EQ(m->m_dPosition, it->second.second) << m->m_strName;
        }
        EXPECT_EQ(placed, 3);
        FrameOf(view)->OnClose();
        orv_apptest::Pump();
    }
}

// Serial/Markers/Import positions of a map saved as UTF-16 text: refused before the panel,
// the file named, the markers left where they were.
TEST_F(ImportReadsWhatTheFileHolds, AUtf16MarkerMapIsRefusedBeforeThePanel) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "FE FF" : "FF FE");
        CMarkerSetView* view = OpenSet(false);
        ASSERT_NE(view, nullptr);
        CMarkerSetDoc* doc = SetOf(view);
        const std::vector<std::string> before = Markers(doc);
        std::vector<double> positions;
        for (const auto& m : doc->markerList) positions.push_back(m->m_dPosition);
        QByteArray bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const char c : std::string("rs1003\t1\t2.5\nrs1007\t1\t7.5\n")) {
            bytes.append(big ? '\0' : c);
            bytes.append(big ? c : '\0');
        }
        m_boxes->Clear();
        EXPECT_EQ(ImportPositions(view, bytes), nullptr);
        EXPECT_EQ(doc->m_pImport, nullptr);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"The file " + m_dir.filePath("map.txt").toStdString() +
                                                             " is UTF-16 (Unicode) text and cannot be imported. Save "
                                                             "it as UTF-8 or plain text and import that file."});
        EXPECT_EQ(Markers(doc), before);
        for (size_t k = 0; k < doc->markerList.size(); ++k) EXPECT_EQ(doc->markerList[k]->m_dPosition, positions[k]) << k;
        FrameOf(view)->OnClose();
        orv_apptest::Pump();
    }
}

// The same map written as UTF-16 without a byte-order mark, and a map with a stray NUL byte:
// refused before the panel under the caption of the panel's messages, the markers unmoved.
TEST_F(ImportReadsWhatTheFileHolds, AMarkerMapWithNulBytesIsRefusedBeforeThePanel) {
    const std::string map = "rs1003\t1\t2.5\nrs1007\t1\t7.5\n";
    for (const int form : {0, 1, 2}) {
        SCOPED_TRACE(form);
        CMarkerSetView* view = OpenSet(false);
        ASSERT_NE(view, nullptr);
        CMarkerSetDoc* doc = SetOf(view);
        const std::vector<std::string> before = Markers(doc);
        QByteArray bytes;
        if (form == 2) {
            bytes = QByteArray::fromStdString(map);
            bytes.insert(6, '\0');
        } else {
            for (const char c : map) {
                bytes.append(form == 1 ? '\0' : c);
                bytes.append(form == 1 ? c : '\0');
            }
        }
        m_boxes->Clear();
        EXPECT_EQ(ImportPositions(view, bytes), nullptr);
        EXPECT_EQ(doc->m_pImport, nullptr);
        const std::string path = m_dir.filePath("map.txt").toStdString();
        const std::vector<orv::RecordedBox> boxes = m_boxes->Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, form == 2 ? "The file " + path + " is not a text file and cannot be imported."
                                           : "The file " + path +
                                                 " is UTF-16 (Unicode) text and cannot be imported. Save it as UTF-8 "
                                                 "or plain text and import that file.");
        EXPECT_EQ(boxes[0].caption, "ORV");
        EXPECT_EQ(Markers(doc), before);
        FrameOf(view)->OnClose();
        orv_apptest::Pump();
    }
}

}  // namespace
