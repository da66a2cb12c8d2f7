// A results display edits no sample. The Simulation and MarkerSet views draw their results
// tables (the iterations' estimates, their analogues, the correlations) over the sample
// spreadsheet they derive from; a real mouse click on such a table, on a row or on the empty
// area below the rows, over a column that is a trait's in the sample display, opens no cell
// editor, and typed keys with Enter change no value of the sample. In the sample display
// (display mode 0) the same click opens the editor and Enter stores the typed value.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/celleditdlg.h"
#include "app/markersetview.h"
#include "framework/core/missing.h"
#include "res/resource.h"
#include "simul/markersetdoc.h"
#include "tests/simul/markerset_fixture.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;
namespace ms = orv::markersettest;

class ResultsDisplayEditsNoSample : public SimWindowTest {
protected:
    // The source sample of the marker-set case and the program's side of finding it.
    CVesku1Doc source;
    ms::FakeSourceHost host;

    // The point inside the view's viewport over the cell of a trait column and a row, as the
    // sample display lays them out.
    static QPoint CellPoint(CSimulView* view, const std::string& trait, int32_t row) {
        const CVesku1Doc* doc = view->GetDocument();
        int column = -1;
        for (size_t k = 0; k < doc->traitList.size(); ++k)
            if (doc->traitList[k]->m_strName == trait) column = CVesku1View::kFixedColumns + static_cast<int>(k);
        EXPECT_GE(column, 0) << trait;
        if (column < 0) return QPoint(-1, -1);
        const int x = view->ColumnLeft(column) + view->m_nColWidth[static_cast<size_t>(column)] / 2;
        const int y = view->m_nRowsTop + row * view->m_nRowHeight + view->m_nRowHeight / 2;
        return QPoint(x, y);
    }
    // A left click through the window system at a point of the viewport, which must lie on
    // the viewport (nothing of the view's children above it).
    static void Click(CSimulView* view, QPoint at) {
        QWidget* top = view->window();
        const QPoint inTop = view->viewport()->mapTo(top, at);
        ASSERT_EQ(top->childAt(inTop), view->viewport()) << at.x() << "," << at.y();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, inTop);
        orv_apptest::Pump();
    }
    // What a user types next: all of the focused field selected, the text, Enter.
    static void TypeAndEnter(const char* text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, QString::fromLatin1(text));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        orv_apptest::Pump();
    }
    static float Value(const CVesku1Doc& doc, const std::string& trait, int32_t row) {
        const TraitChar* t = doc.GetTrait(doc.FindTraitKey(trait));
        return t != nullptr ? doc.pxmas[static_cast<size_t>(t->m_nSlot)][static_cast<size_t>(row)] : kMissingFloat;
    }
    static bool EditorOpen(CSimulView* view) { return view->m_pCellEditor != nullptr && view->m_pCellEditor->isVisible(); }

    // In the display chosen by command (Model Parameters, Simul Analog, Correlations), clicks
    // on a trait's column at each row (a results row, and rows below the last one) open no
    // editor and Enter changes nothing; back in the sample display, the click on the last row
    // opens the editor and Enter stores 9.99.
    void ExpectNoEditOutsideTheSample(CSimulView* view, const std::string& trait, std::vector<int32_t> rows) {
        CSimulDoc* doc = view->GetSimulDoc();
        ASSERT_NE(doc, nullptr);
        // View/Internal Parameters hides Father to Proband, so the trait's column lies within
        // the offscreen screen.
        Run(view, res::ID_INTERNAL_PARAMETERS);
        ASSERT_EQ(view->m_bShowInternal, 0);
        std::vector<QPoint> points;
        for (int32_t row : rows) points.push_back(CellPoint(view, trait, row));  // as the sample lays them out
        std::vector<float> before;
        for (int32_t row : rows) before.push_back(Value(*doc, trait, row));
        int displays = 0;
        for (uint32_t command : {res::ID_MODEL_PARAMETERS, res::ID_SIMUL_ANALOG, res::ID_CORRELATIONS}) {
            if (!Enabled(view, command)) continue;  // a marker set shows no analogues or correlations
            ++displays;
            Run(view, command);
            orv_apptest::Pump();
            ASSERT_NE(view->displayMode, kSimShowSample) << command;
            for (size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << "command " << command << " row " << rows[i]);
                Click(view, points[i]);
                EXPECT_FALSE(EditorOpen(view));
                TypeAndEnter("9.99");
                EXPECT_FALSE(EditorOpen(view));
                for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(Value(*doc, trait, rows[k]), before[k]) << rows[k];
            }
        }
        EXPECT_GE(displays, 1);
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_FALSE(doc->IsModified());

        // The sample display (as the tree's "PEDIGREE SAMPLE" asks for it): the edit works.
        doc->requestedDisplayMode = kSimShowSample;
        doc->UpdateAllViews(nullptr);
        orv_apptest::Pump();
        ASSERT_EQ(view->displayMode, kSimShowSample);
        Click(view, points.back());
        ASSERT_TRUE(EditorOpen(view));
        TypeAndEnter("9.99");
        EXPECT_FALSE(EditorOpen(view));
        EXPECT_EQ(Value(*doc, trait, rows.back()), 9.99f);
        EXPECT_TRUE(m_boxes->Texts().empty());
        doc->SetModifiedFlag(false);
    }
};

// A Simulation window of 13 members with 2 iterations: row 0 is a results row, rows 6 and 8
// lie below the results.
TEST_F(ResultsDisplayEditsNoSample, SimulationWindow) {
    CSimulView* view = OpenSimulation([](CSimulDoc& d) { MakeSimulation(d, 2); });
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->displayMode, kSimShowSample);
    ExpectNoEditOutsideTheSample(view, "Height", {0, 6, 8});
}

// A MarkerSet window of 9 members (three trios) with 3 results of its model: rows 1 and 6.
TEST_F(ResultsDisplayEditsNoSample, MarkerSetWindow) {
    ms::MakeSource(source);
    source.SetPathName("/data/trios.smp");
    host.open = {&source};
    CMultiDocTemplate* tmpl = m_app->GetDocTemplate(2);
    auto* doc = dynamic_cast<CMarkerSetDoc*>(tmpl->NewDocument());
    ASSERT_NE(doc, nullptr);
    doc->SetTitle("Markers.set");
    ms::MakeSet(*doc, source, source.GetPathName());
    smptest::AddTrait<float>(*doc, 1, TraitChar::kReal, "Trait", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, kMissingFloat);
    doc->sourceHost = &host;
    AddModel(*doc, "Cov", 1, 9, {2, 8})->nReplicates = 1;
    for (int i = 0; i < 3; ++i) {
        auto it = std::make_unique<CIteration>();
        auto r = std::make_unique<CResult>();
        r->modelId = 1;
        r->lnL = -100.0 - i;
        r->SetValues({0.1 * i, 0.9});
        r->label = "A";
        it->AddResult(std::move(r));
        doc->seance.AddIteration(std::move(it));
    }
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    ASSERT_NE(frame, nullptr);
    frame->resize(900, 500);
    tmpl->InitialUpdateFrame(frame, doc, true);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CMarkerSetView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->displayMode, kSimShowSample);
    ExpectNoEditOutsideTheSample(view, "Trait", {1, 6});
}

}  // namespace
