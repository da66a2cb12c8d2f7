// The results-table windows offscreen: opened from the navigator, the Tools popup following
// activation, help, Delete, the error-correlation window and its identity, pictures for a
// person to look at; and the re-runs of a variant into model windows of the test's own.
#include <QMdiArea>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include "app/launchers.h"
#include "app/strviev.h"
#include "app/tablereruns.h"
#include "models/ui/marsegchild.h"
#include "res/resource.h"
#include "results/tablecommands.h"
#include "results/ui/childtable.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

// A model window of the test's own that records what the re-runs ask of it.
class RerunWindow : public orv::CMDIChildWnd, public orv::IModelWindow {
public:
    // Keeps a copy of the launch arguments, so a test can check the dialog kind the re-run asked
    // for (args.kind against each case's kind in ErrorFunctionRunsWithStandardErrors).
    explicit RerunWindow(const orv::ModelWindowArgs& a) : args(a) {}
    orv::CMDIChildWnd* Frame() override { return this; }
    // Returns true without building a client, so the window is created with nothing inside it.
    bool OnCreateClient(orv::CCreateContext*) override { return true; }
    // Records only the variant's address, not a copy. ErrorFunctionRunsWithStandardErrors compares
    // it with table->m_variants[1].get(), so the table must still hold that variant when the check
    // runs.
    void LoadVariant(const orv::Arch_column& v) override { loaded = &v; }
    // Records the run request instead of running anything. ranType keeps its -1 when no run was
    // asked for, which is what SegregationStagesTheVariantAndClosesTheTable expects.
    void RunWithErrors(int32_t runType, bool hideRun) override {
        ranType = runType;
        hidRun = hideRun;
    }
    // Records the pane that was asked for: 1 for the upper trait, 0 for the lower. It returns
    // true, so the caller sees the load as done. pane stays -1 when nothing was loaded, which the
    // Cancel case of the bivariate test relies on.
    bool LoadTraitPane(bool upper, const orv::Arch_column* v) override {
        pane = upper ? 1 : 0;
        paneVariant = v;
        return true;
    }
    orv::ModelWindowArgs args;
    const orv::Arch_column* loaded = nullptr;
    // The -1 and null values mean "not asked for". The bivariate test puts pane back to -1 before
    // each case.
    int32_t ranType = -1;
    bool hidRun = false;
    int pane = -1;
    const orv::Arch_column* paneVariant = nullptr;
};

// The five window classes the fixture registers fakes for. TearDown walks this same list to put
// null back, so no factory that captures a finished fixture stays registered.
constexpr orv::ModelWindowClass kClasses[] = {orv::ModelWindowClass::ChildButton, orv::ModelWindowClass::MarSegChild,
                                              orv::ModelWindowClass::LinkChild, orv::ModelWindowClass::BivarFrame,
                                              orv::ModelWindowClass::VCBivarFrame};

class TableWindowTest : public SheetTest {
protected:
    // Puts null back for every factory RegisterFakes installed and zeroes the three global
    // bivariate-window flags before the base teardown. Tests set these flags by hand
    // (BivariateQuestionAndAnotherSamplesWindow sets g_bBivarWindowOpen), and being globals they
    // would otherwise carry into the next test.
    void TearDown() override {
        for (auto cls : kClasses) orv::RegisterModelWindow(cls, nullptr);
        for (int kind : {0, 3, 6}) orv::RegisterMarSegDialog(kind, nullptr);
        orv::g_bBivarWindowOpen = orv::g_bVCBivarWindowOpen = orv::g_bQVCBivarWindowOpen = 0;
        SheetTest::TearDown();
    }
    // Installs, for each class in kClasses, a factory that builds a RerunWindow, keeps its pointer
    // in made and returns it. Dialog kinds 0, 3 and 6 get a factory that returns null. Rerun::Open
    // calls this only after the sample is open and the table added.
    void RegisterFakes() {
        for (auto cls : kClasses)
            orv::RegisterModelWindow(cls, [this](const orv::ModelWindowArgs& a) {
                // made holds these pointers only for the checks; the fixture itself never deletes
                // them.
                auto* w = new RerunWindow(a);
                made.push_back(w);
                return w;
            });
        for (int kind : {0, 3, 6})
            orv::RegisterMarSegDialog(kind, [](const orv::MarSegDialogArgs&, QWidget*) -> orv::CDialog* { return nullptr; });
    }
    // A table of the trait sample with three segregation variants: values, errors, a link.
    orv::Arch_tables& AddTable(orv::CVesku1Doc& doc, int32_t type = 0, const std::string& name = "T1") {
        // The table is built on its own, then handed to AppendTable; the variants are added
        // through the reference it returns.
        auto t = std::make_unique<orv::Arch_tables>();
        t->SetDocument(&doc);
        t->SetName(name);
        t->SetTraitName("Height");
        t->SetCovariateText("Age");
        // type goes both into m_nType and into each variant's m_settings[8]. The tests pass 0, 2,
        // 9 and 15 to choose the re-run path, as the cases in ErrorFunctionRunsWithStandardErrors
        // show.
        t->m_nType = type;
        orv::Arch_tables& table = *orv::AppendTable(doc, std::move(t));
        // Column k of the grid shows names[k]. After Delete removes column 0, the first variant is
        // therefore "No transmission".
        const char* names[] = {"Mendelian", "No transmission", "Sporadic"};
        for (int k = 0; k < 3; ++k) {
            table.m_variants.push_back(std::make_unique<orv::Arch_column>());
            orv::Arch_column& v = *table.m_variants.back();
            v.SetName(names[k]);
            v.m_settings[8] = type;
            // Every link starts at -1. Only the second variant's slot 3 is pointed at slot 2
            // below, and the grid marks that cell " (=P 3) ".
            v.m_links.fill(-1);
            v.m_estimate.fill(1);
            // Rows 0, 2, 3, 4, 8, 9, 10 and 37 to 39: slots 0 to 6 and 27 to 29.
            for (int r : {0, 2, 3, 4, 8, 9, 10, 37, 38, 39}) v.m_rows[static_cast<size_t>(r)].position = 0;
            if (type == 9) v.m_rows[50].position = v.m_rows[53].position = 0;
            // Slot i of variant k holds 0.1*(i+1)+k; for example, slot 5 of variant 2 is 2.6. Slot
            // 0 is overwritten on the next line.
            for (int i = 0; i < 30; ++i) v.m_values[static_cast<size_t>(i)] = 0.1 * (i + 1) + k;
            // Slot 0 becomes 0.25, 0.30 and 0.35 for k = 0, 1, 2. The third column's first cell is
            // expected to show 0.35 together with the first standard error, 0.01, set below.
            v.m_values[0] = 0.25 + 0.05 * k;
            // The log-likelihoods are -1234.5, -1224.5 and -1214.5 for the three variants.
            v.m_fLogLikelihood = -1234.5f + 10.0f * static_cast<float>(k);
            v.m_settings[9] = 2;
            v.m_excluded = {1};
            // For k = 1 this is 1.25, the value the segregation re-run stages as params[0].value
            // in SegregationStagesTheVariantAndClosesTheTable.
            v.m_rows[0].value = 0.25 + k;
            v.m_rows[0].step = 0.5;
            v.m_rows[0].upper = 1.0;
            v.m_rows[0].lower = 0.0;
        }
        // The second variant holds the third mean at the second, the third has no transmission
        // and errors with their correlations.
        table.m_variants[1]->m_links[3] = 2;
        // The linked slot is marked as not estimated, since its value follows slot 2.
        table.m_variants[1]->m_estimate[3] = 0;
        for (int i : {27, 28, 29}) table.m_variants[2]->m_estimate[static_cast<size_t>(i)] = 0;
        orv::Arch_column& e = *table.m_variants[2];
        // Only the third variant carries errors: 30 slots, of which the first six are 0.01 to 0.06
        // and the rest zero.
        e.m_nStdErrors = 30;
        e.m_stdErrors.assign(30, 0.0);
        for (int i = 0; i < 6; ++i) e.m_stdErrors[static_cast<size_t>(i)] = 0.01 * (i + 1);
        // 465 = 30*31/2, the lower triangle of a 30 by 30 matrix with its diagonal, stored row by
        // row. The -9999 left in unset entries is shown as an empty cell, as expected for slot
        // 28's diagonal at matrix[8].cells[8].
        e.m_correlations.assign(465, -9999.0);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j <= i; ++j) e.m_correlations[static_cast<size_t>(i * (i + 1) / 2 + j)] = i == j ? 1.0 : 0.1 * (i - j);
        return table;
    }
    // Returns the first navigator view among the sample frame's views, or null if there is none.
    orv::CSTrViev* TreeOf(orv::CVesku1View* view) {
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) return t;
        return nullptr;
    }
    // Filters doc->childWindows by dynamic type and keeps list order. OpenFromTree takes the last
    // match as the window it has just opened.
    template <class W>
    static std::vector<W*> Windows(orv::CVesku1Doc* doc) {
        std::vector<W*> out;
        for (orv::CSampleChildWindow* c : doc->childWindows)
            if (auto* w = dynamic_cast<W*>(c)) out.push_back(w);
        return out;
    }
    // Opens the table through a double click on its node in the navigator.
    orv::CChildTable* OpenFromTree(orv::CVesku1View* view, const std::string& name) {
        orv::CSTrViev* tree = TreeOf(view);
        // The tree is rebuilt before searching, because the tables were appended to the document
        // after the sample view opened.
        tree->BuildTree();
        const orv::NavNode* node = tree->m_model.root.Find(
            [&](const orv::NavNode& n) {  // a VARIANCE COMP table's node adds its covariates
                // rfind(name + "-", 0) == 0 is a starts-with test: "T1" matches "T1" and "T1-Age"
                // but not "T10".
                return n.kind == orv::NavKind::Table && (n.text == name || n.text.rfind(name + "-", 0) == 0);
            });
        if (node == nullptr) return nullptr;
        // Opens the node directly rather than through mouse events. Pump lets the new window be
        // created and activated before it is looked up.
        tree->OpenNode(node);
        Pump();
        auto tables = Windows<orv::CChildTable>(view->GetDocument());
        // If the node opened nothing new, this can return a table window that was opened earlier.
        return tables.empty() ? nullptr : tables.back();
    }
    // Counts top-level menus titled "Tools". The tests expect exactly one while a table is active
    // and none otherwise, so a merged popup left behind shows up as 2.
    int ToolsPopups() const {
        int n = 0;
        for (QAction* a : Frame()->menuBar()->actions())
            if (a->menu() != nullptr && a->menu()->title() == "Tools") ++n;
        return n;
    }
    // Routes the command straight into the window, without asking whether it is enabled. Tests
    // call Enabled first where that matters.
    void Command(orv::CChildTable* w, uint32_t id) { w->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr); }
    // Has the window fill a fresh CCmdUI for id and reports m_bEnabled, as a menu would before
    // showing the item.
    bool Enabled(orv::CChildTable* w, uint32_t id) {
        orv::CCmdUI ui(id);
        w->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    // Every RerunWindow the factories built, in order of creation.
    // ErrorFunctionRunsWithStandardErrors clears it by hand between cases.
    std::vector<RerunWindow*> made;
};

class ResultsTableWindow : public TableWindowTest {};

TEST_F(ResultsTableWindow, OpensFromTheNavigatorWithItsGrid) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    AddTable(*doc);
    // Counted before opening, so the check below shows that opening a table window raises
    // m_nModelWindows by one.
    const int counted = doc->m_nModelWindows;
    orv::CChildTable* w = OpenFromTree(view, "T1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(doc->m_nModelWindows, counted + 1);
    EXPECT_EQ(w->windowTitle().toStdString(), "T1 SEGREGATION \\ Height \\ Age - " + doc->GetTitle());
    EXPECT_EQ(w->Grid().columns.size(), 3u);
    EXPECT_EQ(w->Grid().ShownRowList(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 27, 28, 29}));
    // The second variant's third mean follows the second (row number 3).
    EXPECT_EQ(w->Grid().columns[1].cells[3].mark, " (=P 3) ");
    EXPECT_EQ(w->Grid().columns[2].cells[0].text, " 0.35 \xB1 0.01 ");
    // The window lies inside the client, as wide as its grid.
    const QRect client = Frame()->MdiArea()->viewport()->rect();
    EXPECT_TRUE(client.contains(w->geometry())) << w->geometry().width() << "x" << w->geometry().height();
    // The canvas is at least as wide as the laid-out grid, with one pixel of slack.
    EXPECT_GE(w->Canvas()->width(), w->Geometry().fullWidth - 1);
    // A click on the third column selects it; Errors Corelation is then offered.
    const orv::GridGeometry& g = w->Geometry();
    // Five pixels into the third column: margin, then the row-label width, then the widths of the
    // first two columns.
    const int x = orv::kGridMargin + g.labelWidth + g.widths[0] + g.widths[1] + 5;
    w->OnLButtonDown(x, 30);
    EXPECT_EQ(w->SelectedColumn(), 2);
    EXPECT_TRUE(Enabled(w, res::ID_ERRORS_CORELATION));
    EXPECT_TRUE(Enabled(w, res::ID_EDIT_DELETE));
    EXPECT_TRUE(Enabled(w, res::ID_EXPORT_TO_EXCEL));
    w->Canvas()->repaint();
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/results_table.png"));
    // Activation lays the table out again and clears the selection.
    w->OnMDIActivate(true);
    EXPECT_EQ(w->SelectedColumn(), -1);
    EXPECT_FALSE(Enabled(w, res::ID_ERRORS_CORELATION));
}

TEST_F(ResultsTableWindow, OneToolsPopupWhileATableIsActiveAndHelp) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    AddTable(*doc, 0, "T1");
    AddTable(*doc, 9, "T2");
    orv::CChildTable* a = OpenFromTree(view, "T1");
    orv::CChildTable* b = OpenFromTree(view, "T2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    QMdiArea* area = Frame()->MdiArea();
    // Switching back and forth twice checks that activation swaps the Tools popup rather than
    // adding one each time, and that it always sits third on the bar.
    for (orv::CChildTable* w : {a, b, a, b}) {
        area->setActiveSubWindow(w);
        Pump();
        EXPECT_EQ(ToolsPopups(), 1);
        EXPECT_EQ(Frame()->menuBar()->actions().at(2)->menu()->title(), "Tools");
    }
    area->setActiveSubWindow(view->GetParentFrame());
    Pump();
    EXPECT_EQ(ToolsPopups(), 0);
    orv::ClearHelpRequests();
    // Help from a table window asks for context 12; the error-correlation window below asks for
    // 36.
    EXPECT_TRUE(a->OnHelpInfo());
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 12u);
}

// Delete in the window: asked with OK and Cancel.
class TableCommands : public TableWindowTest {};

TEST_F(TableCommands, DeleteAsksAndTheLastVariantTakesTheTable) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::Arch_tables& t = AddTable(*doc);
    orv::CChildTable* w = OpenFromTree(view, "T1");
    ASSERT_NE(w, nullptr);
    w->SelectColumn(0);
    // The first Delete is answered Cancel, which leaves all three variants but records the
    // question. The second is answered OK and removes column 0.
    m_boxes->Answer(orv::IDCANCEL);
    Command(w, res::ID_EDIT_DELETE);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Are you sure ?"});
    EXPECT_EQ(t.m_variants.size(), 3u);
    m_boxes->Answer(orv::IDOK);
    Command(w, res::ID_EDIT_DELETE);
    EXPECT_EQ(t.m_variants.size(), 2u);
    EXPECT_EQ(t.m_variants[0]->GetName(), "No transmission");
    // After a deletion the selection is cleared and the grid is back at its first row, so Delete
    // stays disabled until a column is chosen again.
    EXPECT_EQ(w->SelectedColumn(), -1);
    EXPECT_EQ(w->Geometry().firstRow, 0);
    EXPECT_FALSE(Enabled(w, res::ID_EDIT_DELETE));
    // Deletes the two remaining variants. Once the last one goes, the table leaves the document
    // and its window is gone after events are pumped.
    for (int i = 0; i < 2; ++i) {
        w->SelectColumn(0);
        m_boxes->Answer(orv::IDOK);
        Command(w, res::ID_EDIT_DELETE);
    }
    Pump();
    EXPECT_EQ(orv::TableCount(*doc), 0u);
    EXPECT_TRUE(Windows<orv::CChildTable>(doc).empty());
}

TEST_F(ResultsTableWindow, ErrorCorrelationWindowKeepsItsVariant) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::Arch_tables& t = AddTable(*doc);
    orv::CChildTable* w = OpenFromTree(view, "T1");
    ASSERT_NE(w, nullptr);
    // Column 2 is the only variant with standard errors and correlations, so it is the one the
    // error-correlation command can show.
    w->SelectColumn(2);
    Command(w, res::ID_ERRORS_CORELATION);
    Pump();
    auto errs = Windows<orv::CErrCorel>(doc);
    ASSERT_EQ(errs.size(), 1u);
    orv::CErrCorel* e = errs[0];
    EXPECT_TRUE(e->windowTitle().toStdString().find("\\ Sporadic\\ErrCorelation - ") != std::string::npos)
        << e->windowTitle().toStdString();
    ASSERT_EQ(e->Matrix().matrix.size(), 10u);  // slots 0 to 6 and 27 to 29
    EXPECT_EQ(e->Matrix().matrix[2].cells[0], " 0.2 ");
    EXPECT_EQ(e->Matrix().matrix[2].cells[2], " 1 ");
    EXPECT_EQ(e->Matrix().matrix[8].cells[8], "");  // no correlation kept
    EXPECT_FALSE(Enabled(e, res::ID_ERROR_FUNCTION));
    EXPECT_FALSE(Enabled(e, res::ID_EDIT_DELETE));
    EXPECT_FALSE(Enabled(e, res::ID_ERRORS_CORELATION));
    orv::ClearHelpRequests();
    e->OnHelpInfo();
    EXPECT_EQ(orv::HelpRequests().back().context, 36u);
    e->Canvas()->repaint();
    const QImage shot = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/error_correlation.png"));

    // Deleting an earlier variant leaves it on its own variant; deleting its own closes it.
    w->SelectColumn(0);
    m_boxes->Answer(orv::IDOK);
    Command(w, res::ID_EDIT_DELETE);
    // Deleting column 0 moves the watched variant from index 2 to 1, and LayoutTable still finds
    // it. Deleting column 1 then removes it; LayoutTable returns false, and the window is gone
    // after the pump.
    EXPECT_TRUE(e->LayoutTable());
    EXPECT_TRUE(e->windowTitle().toStdString().find("Sporadic") != std::string::npos);
    w->SelectColumn(1);
    m_boxes->Answer(orv::IDOK);
    Command(w, res::ID_EDIT_DELETE);
    ASSERT_EQ(t.m_variants.size(), 1u);
    EXPECT_FALSE(e->LayoutTable());
    Pump();
    EXPECT_TRUE(Windows<orv::CErrCorel>(doc).empty());
}

TEST_F(ResultsTableWindow, ScrollsByWholeColumnsAndRows) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::Arch_tables& t = AddTable(*doc);
    // 3 variants plus these 28 give 31 columns. The extra ones carry only shown rows and a
    // log-likelihood.
    for (int i = 0; i < 28; ++i) {  // 31 variants
        t.m_variants.push_back(std::make_unique<orv::Arch_column>());
        orv::Arch_column& v = *t.m_variants.back();
        v.SetName("Variant " + std::to_string(i + 4));
        for (int r : {0, 2, 3, 4, 8, 9, 10, 37, 38, 39}) v.m_rows[static_cast<size_t>(r)].position = 0;
        v.m_fLogLikelihood = -1.0f;
    }
    orv::CChildTable* w = OpenFromTree(view, "T1");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Grid().columns.size(), 31u);
    // Shrinking the window makes both scroll bars necessary.
    w->resize(400, 200);
    Pump();
    QScrollBar* h = w->HorizontalBar();
    QScrollBar* v = w->VerticalBar();
    ASSERT_TRUE(h->isVisibleTo(w));
    ASSERT_TRUE(v->isVisibleTo(w));
    // One horizontal step per column (31 in all) and one vertical step per laid-out row, so each
    // step moves by a whole column or row.
    EXPECT_EQ(h->maximum(), 31);
    EXPECT_EQ(v->maximum(), w->Geometry().rowsLaidOut);
    // The highest first column and first row that still fill the canvas. Setting the bars to 31
    // and 100 below stops at these values.
    const int lastColumn = w->Geometry().LastFirstColumn(w->Canvas()->width());
    const int lastRow = w->Geometry().LastFirstRow(w->Canvas()->height());
    ASSERT_GT(lastColumn, 0);
    ASSERT_GT(lastRow, 0);
    h->setValue(1);
    EXPECT_EQ(w->Geometry().firstColumn, 1);
    h->setValue(31);  // no further than the last useful first column
    EXPECT_EQ(w->Geometry().firstColumn, lastColumn);
    v->setValue(100);
    EXPECT_EQ(w->Geometry().firstRow, lastRow);
    // A click counts the scrolled-off columns.
    w->OnLButtonDown(orv::kGridMargin + w->Geometry().labelWidth + 2, 30);
    EXPECT_EQ(w->SelectedColumn(), lastColumn);
}

// ---------------------------------------------------------------------------------------
// Re-runs into the test's windows

class Rerun : public TableWindowTest {
protected:
    // Opens the trait sample, adds T1 of the given type, registers the fakes, opens the table and
    // selects column 1 ("No transmission"). Returns null if the sample or the table window fails
    // to open.
    orv::CChildTable* Open(int32_t type = 0) {
        view = OpenTraitSample();
        if (view == nullptr) return nullptr;
        doc = view->GetDocument();
        table = &AddTable(*doc, type);
        RegisterFakes();
        orv::CChildTable* w = OpenFromTree(view, "T1");
        if (w != nullptr) w->SelectColumn(1);
        return w;
    }
    // Set by Open and shared by each Rerun test.
    orv::CVesku1View* view = nullptr;
    orv::CVesku1Doc* doc = nullptr;
    orv::Arch_tables* table = nullptr;
};

TEST_F(Rerun, SegregationStagesTheVariantAndClosesTheTable) {
    orv::CChildTable* w = Open();
    ASSERT_NE(w, nullptr);
    const orv::Arch_column& v = *table->m_variants[1];
    ASSERT_TRUE(Enabled(w, res::ID_SEGREGATION_CONVENTIONAL));
    // A type 0 table offers the conventional segregation re-run but not the univariate
    // variance-component one.
    EXPECT_FALSE(Enabled(w, res::ID_VC_UNIVARIATE));
    Command(w, res::ID_SEGREGATION_CONVENTIONAL);
    Pump();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->launchedClass, static_cast<int>(orv::ModelWindowClass::ChildButton));
    const orv::CModelStaging& s = view->m_staging;
    EXPECT_EQ(s.variantLoaded, 1);
    EXPECT_EQ(s.traitName, "Height");
    EXPECT_EQ(s.covariateName, "Age");
    EXPECT_EQ(s.settings.words, v.m_settings);
    // 1.25 is the variant's rows[0].value (0.25 + 1). Row 0's position 0 is staged, while
    // params[1] holds -1 because row 1 was never placed.
    EXPECT_EQ(s.params[0].value, 1.25);
    EXPECT_EQ(s.params[0].position, 0);
    EXPECT_EQ(s.params[1].position, -1);
    EXPECT_EQ(doc->Work_Array->luk[1], 1);
    // The segregation re-run stages the variant and closes the table without asking the window to
    // run.
    EXPECT_EQ(made[0]->ranType, -1);  // no run asked for
    EXPECT_TRUE(Windows<orv::CChildTable>(doc).empty());
}

TEST_F(Rerun, ErrorFunctionRunsWithStandardErrors) {
    struct Case {
        int32_t type;
        int32_t runType;
        bool hidden;
        orv::ModelWindowClass cls;
        int kind;
    };
    // For example, a type 2 table runs type 16 visibly in a MarSegChild of kind 0. Types 9 and 15
    // run type 10 hidden, in kinds 3 and 6.
    const Case cases[] = {{0, 4, false, orv::ModelWindowClass::ChildButton, 0},
                          {2, 16, false, orv::ModelWindowClass::MarSegChild, 0},
                          {9, 10, true, orv::ModelWindowClass::MarSegChild, 3},
                          {15, 10, true, orv::ModelWindowClass::MarSegChild, 6}};
    for (const Case& c : cases) {
        // Each case opens a new sample and table; clearing made keeps index 0 for this case's
        // window.
        made.clear();
        orv::CChildTable* w = Open(c.type);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(Enabled(w, res::ID_ERROR_FUNCTION)) << c.type;
        Command(w, res::ID_ERROR_FUNCTION);
        Pump();
        ASSERT_EQ(made.size(), 1u) << c.type;
        EXPECT_EQ(made[0]->launchedClass, static_cast<int>(c.cls)) << c.type;
        EXPECT_EQ(made[0]->args.kind, c.kind) << c.type;
        EXPECT_EQ(made[0]->ranType, c.runType) << c.type;
        EXPECT_EQ(made[0]->hidRun, c.hidden) << c.type;
        // Only the hidden-run types load the variant into the window; the others are checked by
        // their run request alone.
        if (c.type == 9 || c.type == 15) EXPECT_EQ(made[0]->loaded, table->m_variants[1].get());
        EXPECT_TRUE(Windows<orv::CChildTable>(doc).empty()) << c.type;
    }
}

TEST_F(Rerun, LinkageVariantsAndTheMendelianRefusal) {
    orv::CChildTable* w = Open();
    ASSERT_NE(w, nullptr);
    // The model-based command is expected to stage this word as word 3 (7). JSL and JSLD stage 2
    // and 3. The first parameter's default step is 0.5 only when word 3 is 7.
    table->m_variants[1]->m_settings[2] = 7;
    struct Case {
        uint32_t id;
        int32_t word3;
    };
    for (const Case& c : {Case{res::ID_LINKAGE_MODEL_BASED, 7}, Case{res::ID_LINKAGE_JSL, 2}, Case{res::ID_LINKAGE_JSLD, 3}}) {
        // Each accepted command closes the table, so it is reopened before the next case.
        if (Windows<orv::CChildTable>(doc).empty()) w = OpenFromTree(view, "T1");
        ASSERT_NE(w, nullptr);
        w->SelectColumn(1);
        ASSERT_TRUE(Enabled(w, c.id)) << c.id;
        Command(w, c.id);
        Pump();
        EXPECT_EQ(made.back()->launchedClass, static_cast<int>(orv::ModelWindowClass::LinkChild));
        EXPECT_EQ(view->m_staging.settings.W(3), c.word3) << c.id;
        EXPECT_DOUBLE_EQ(view->m_staging.params[0].defStep, c.word3 == 7 ? 0.5 : 0.1) << c.id;
        EXPECT_TRUE(Windows<orv::CChildTable>(doc).empty());
    }
    // A variant of a transmission other than Mendelian: refused, nothing staged, the table stays.
    w = OpenFromTree(view, "T1");
    ASSERT_NE(w, nullptr);
    w->SelectColumn(0);
    // Word 7 at 2 makes the first variant non-Mendelian. The staging fields are primed so that an
    // untouched staging can be recognised afterwards.
    table->m_variants[0]->m_settings[7] = 2;
    view->m_staging.variantLoaded = 0;
    view->m_staging.traitName = "before";
    const size_t windows = made.size();
    Command(w, res::ID_LINKAGE_JSL);
    Pump();
    EXPECT_EQ(m_boxes->Texts().back(), "Selected model is not Mendelian !");
    EXPECT_EQ(view->m_staging.variantLoaded, 0);
    EXPECT_EQ(view->m_staging.traitName, "before");
    EXPECT_EQ(made.size(), windows);
    EXPECT_EQ(Windows<orv::CChildTable>(doc).size(), 1u);
}

TEST_F(Rerun, BivariateQuestionAndAnotherSamplesWindow) {
    orv::CChildTable* w = Open();
    ASSERT_NE(w, nullptr);
    // No bivariate window: a new one, nothing asked.
    Command(w, res::ID_BIVARIATE);
    Pump();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(m_boxes->Texts().empty());
    // Set by hand, since the fake window does not set the flag itself.
    orv::g_bBivarWindowOpen = 1;  // the frame's own flag while it exists
    struct Case {
        int answer;
        int pane;
    };
    // Yes loads the upper pane (1), No the lower (0) and Cancel none (-1). The table closes only
    // when a pane was loaded, and no case makes a new window.
    for (const Case& c : {Case{orv::IDYES, 1}, Case{orv::IDNO, 0}, Case{orv::IDCANCEL, -1}}) {
        made[0]->pane = -1;
        if (Windows<orv::CChildTable>(doc).empty()) w = OpenFromTree(view, "T1");
        w->SelectColumn(1);
        m_boxes->Clear();
        m_boxes->Answer(c.answer);
        Command(w, res::ID_BIVARIATE);
        Pump();
        ASSERT_EQ(m_boxes->Boxes().size(), 1u);
        EXPECT_EQ(m_boxes->Boxes()[0].text, orv::kMsgLoadTraitModel);
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "Load trait model");
        EXPECT_EQ(made[0]->pane, c.pane);
        EXPECT_EQ(made.size(), 1u);
        EXPECT_EQ(Windows<orv::CChildTable>(doc).empty(), c.pane >= 0);
    }
    // The bivariate window belongs to another sample: refused, nothing staged.
    auto& list = doc->childWindows;
    // w is still the table the Cancel case left open. Taking the fake out of this document's child
    // list, with the flag still set, leaves a bivariate window that is not this sample's, so the
    // command is expected to refuse.
    list.erase(std::find(list.begin(), list.end(), static_cast<orv::CSampleChildWindow*>(made[0])));
    view->m_staging.variantLoaded = 0;
    m_boxes->Clear();
    Command(w, res::ID_BIVARIATE);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgOneBivariate});
    EXPECT_EQ(view->m_staging.variantLoaded, 0);
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(Rerun, VarianceComponentCovariateListAndBivariatePane) {
    orv::CChildTable* w = Open(9);
    ASSERT_NE(w, nullptr);
    orv::Arch_column& v = *table->m_variants[1];
    v.m_settings[0] = 1;   // several covariates
    v.m_settings[13] = 3;  // three of them: words 2 and 3 name the further two
    v.m_settings[1] = 5;
    // With word 2 at 99, the univariate command refuses with the deleted-covariate message and
    // makes no window. Set to 1 below, the bivariate command goes ahead.
    v.m_settings[2] = 99;
    Command(w, res::ID_VC_UNIVARIATE);
    Pump();
    EXPECT_EQ(m_boxes->Texts().back(), "The Covariate number 3 from yhe list<Age>is deleted !");
    EXPECT_TRUE(made.empty());
    v.m_settings[2] = 1;
    Command(w, res::ID_VC_BIVARIATE);
    Pump();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->launchedClass, static_cast<int>(orv::ModelWindowClass::VCBivarFrame));
    EXPECT_EQ(made[0]->pane, 1);  // a new window: the upper trait
    EXPECT_EQ(made[0]->paneVariant, &v);
    EXPECT_EQ(made[0]->windowTitle(), "Bivariate Variance Component");
}

// The menu bar follows the active window whatever made it active: a results-table window
// under another window gets its Tools popup (with Error Function) once the window above it
// closes, and loses it again to a click on the sample window.
class MenuBarFollowsTheActiveWindow : public TableWindowTest {
protected:
    // True only when the frame has an action for Error Function and exactly one Tools popup is on
    // the bar.
    bool ErrorFunctionInMenu() const {
        QAction* a = Frame()->FindCommandAction(res::ID_ERROR_FUNCTION);
        return a != nullptr && ToolsPopups() == 1;
    }
    // A real press on the window's title bar, as the user chooses a window with the mouse.
    void ClickTitleBar(QWidget* window) {
        // Half the width across and 6 pixels down lands inside the subwindow's title bar.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 6));
        Pump();
    }
    // The window's entry in the Window menu, chosen as the user chooses it.
    bool ChooseInWindowMenu(QWidget* window) {
        // Emitting aboutToShow lets the menu fill in its window entries as if it opened. An entry
        // starts with '&', and its text after the first space must equal the window title; the
        // last match is kept. The menu is hidden again before the entry is triggered.
        QMenu* menu = Frame()->FindPopup("&Window");
        if (menu == nullptr) return false;
        emit menu->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().startsWith('&') && a->text().section(' ', 1) == window->windowTitle()) entry = a;
        emit menu->aboutToHide();
        if (entry == nullptr) return false;
        entry->trigger();
        Pump();
        return true;
    }
};

TEST_F(MenuBarFollowsTheActiveWindow, TheTableGetsItsToolsWhenTheWindowAboveCloses) {
    // The window above the table: another table window, the window of another sample.
    for (const char* above : {"table", "sample window"}) {
        SCOPED_TRACE(above);
        orv::CVesku1View* view = OpenTraitSample();
        ASSERT_NE(view, nullptr);
        orv::CVesku1Doc* doc = view->GetDocument();
        AddTable(*doc, 0, "T1");
        AddTable(*doc, 9, "T2");
        orv::CChildTable* table = OpenFromTree(view, "T1");
        ASSERT_NE(table, nullptr);
        // The window opened last, over the table, in this round.
        orv::CMDIChildWnd* top = nullptr;
        if (std::string(above) == "table") {
            top = OpenFromTree(view, "T2");
        } else {
            orv::CVesku1View* other = OpenTraitSample();
            ASSERT_NE(other, nullptr);
            top = other->GetParentFrame();
        }
        ASSERT_NE(top, nullptr);
        ASSERT_NE(top, table);
        // Whatever opened last is active, so closing it must hand activation to the table
        // underneath.
        ASSERT_EQ(Frame()->MDIGetActive(), top);
        // The window above closes as its close box closes it.
        top->close();
        Pump();
        ASSERT_EQ(Frame()->MDIGetActive(), table);
        EXPECT_TRUE(ErrorFunctionInMenu());
        EXPECT_EQ(Frame()->menuBar()->actions().at(2)->menu()->title(), "Tools");
        // A click on the sample's window takes the table's menu away; back to the table, it
        // is there again.
        ClickTitleBar(view->GetParentFrame());
        ASSERT_EQ(Frame()->MDIGetActive(), view->GetParentFrame());
        EXPECT_EQ(ToolsPopups(), 0);
        ClickTitleBar(table);
        ASSERT_EQ(Frame()->MDIGetActive(), table);
        EXPECT_TRUE(ErrorFunctionInMenu());
        // The table closes last: nothing of its menu stays behind.
        table->close();
        Pump();
        EXPECT_EQ(ToolsPopups(), 0);
        // Flushes deferred deletions, so this round's closed windows are destroyed before the next
        // round opens another sample.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The Window menu activates a window through the workspace alone: the table window chosen
// there merges its Tools popup (and lays out and repaints its table), the sample window
// chosen after it takes the popup away.
TEST_F(MenuBarFollowsTheActiveWindow, TheWindowMenuBringsAndTakesTheTablesTools) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    AddTable(*view->GetDocument(), 0, "T1");
    orv::CChildTable* table = OpenFromTree(view, "T1");
    ASSERT_NE(table, nullptr);
    orv::CMDIChildWnd* sample = view->GetParentFrame();
    // Choosing the sample first gives a start with no Tools popup.
    ASSERT_TRUE(ChooseInWindowMenu(sample));
    ASSERT_EQ(Frame()->MDIGetActive(), sample);
    EXPECT_EQ(ToolsPopups(), 0);
    // Two rounds check that repeated switching through the Window menu neither leaves the popup
    // behind nor adds a second one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ChooseInWindowMenu(table));
        ASSERT_EQ(Frame()->MDIGetActive(), table);
        EXPECT_TRUE(ErrorFunctionInMenu());
        EXPECT_EQ(Frame()->menuBar()->actions().at(2)->menu()->title(), "Tools");
        ASSERT_TRUE(ChooseInWindowMenu(sample));
        ASSERT_EQ(Frame()->MDIGetActive(), sample);
        EXPECT_EQ(ToolsPopups(), 0);
    }
}

}  // namespace
