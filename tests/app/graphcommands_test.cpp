// The graph window's commands: the Approximation and Empirical items, Edit/Add Curve,
// Edit/Edit Curve, View/Curves/Load from both windows (and its refusal of a curve whose
// trait is gone), Edit/Find and Edit/Mark Pedigree, View/Selected Pedigree, the interval
// header's power dialog, and when each is enabled.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

#include "framework/core/dc.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "graph_fixture.h"
#include "sample/workarrays.h"

namespace {

using orv_apptest::Pump;

// The fixture adds three helpers to the shared graph fixture: a graph built on the trait sample, a
// click that picks a plot point, and a scripted answer for the curve picker. Every test calls
// Start before using them.
class GraphCommands : public orv_graphtest::GraphAppTest {
protected:
    // A graph of Height (key 2) against Age (key 1) on the trait sample, titled "Fit".
    orv::CChildGraph* HeightAgainstAge(orv::CVesku1Doc*& doc) {
        // On failure the document pointer comes back null along with the graph, so callers check
        // the graph before they touch the document.
        doc = OpenTraitSample();
        if (doc == nullptr) return nullptr;
        NewCurve("Height", "Age", 0, -1, "Fit");
        return ActiveGraph();
    }
    // Clicks the point of plot index k and paints, which picks it.
    static void Pick(orv::CChildGraph* graph, int k) {
        // The stored data of point k are mapped to pixels through the plot's current layout, so
        // the click lands on the point only after a layout has been made. The tests pass indices
        // from 1 to nPoints.
        const orv::CPoint p = graph->plot.ScreenPos(graph->plot.xs[static_cast<size_t>(k)],
                                                    graph->plot.ys[static_cast<size_t>(k)]);
        graph->OnLButtonDown(p.x, p.y);
        // The click alone is not what the tests check: plot.picked is asserted to equal k only
        // after this paint.
        orv::CRecordingDC dc;
        graph->DrawInto(dc, false);
    }
    // The picker answered with OK on its first curve.
    static void AnswerPickerWithFirstCurve() {
        // The runner stands in for the modal loop. It builds the dialog without showing it,
        // presses OK on the selection it opened with, and reports OK. The tests install it once
        // and rely on it for every later load.
        orv::SetModalRunner<orv::CCurveSelectDlg>([](orv::CCurveSelectDlg& dlg) {
            dlg.Create(nullptr, false);
            dlg.SendCommand(orv::IDOK);
            return static_cast<int>(orv::IDOK);
        });
    }
};

// Each case runs one menu command on the same graph, so a case's expected type and header follow
// from the cases before it. The failed exponent keeps the polynomial's type 0 and its header. The
// failed normal keeps type 5 from the second Empirical item.
TEST_F(GraphCommands, ApproximationCommandsAndEmpiricalItemsReachTheFit) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    Frame()->MDIGetActive()->showNormal();
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    // On these points the exponent and the normal end further from them than their mean:
    // each reaches its fit, says so and leaves the window's curve (and header) as it was.
    struct Case { uint32_t id; int type; bool header; const char* message; } cases[] = {
        {orv::res::ID_APPROX_POLYNOMIAL, 0, true, nullptr},
        {orv::res::ID_APPROX_EXPONENT, 0, true, "Exponent model not applicable !"},
        {orv::res::ID_EMPIRICAL_FIRST, 4, false, nullptr},
        {orv::res::ID_EMPIRICAL_FIRST + 1, 5, false, nullptr},
        {orv::res::ID_APPROX_NORMAL, 5, false, "Normal model not applicable !"},
        {orv::res::ID_APPROX_POLYNOMIAL, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        // Clearing the boxes first leaves only this command's messages in Texts, which is why an
        // empty vector is expected when the case has no message.
        m_boxes->Clear();
        // The enabled state is checked before the command runs, so it reflects the state the
        // previous case left.
        EXPECT_TRUE(Frame()->QueryCommandUI(c.id).m_bEnabled) << c.id;
        EXPECT_TRUE(Frame()->OnCommand(c.id)) << c.id;
        EXPECT_EQ(graph->plot.type, c.type) << c.id;
        EXPECT_EQ(graph->Header()->isVisibleTo(graph), c.header) << c.id;
        EXPECT_EQ(m_boxes->Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.id;
    }
    // The last case is a polynomial again, so the caption is the polynomial's. Here "(1)" lists
    // the power of the single interval; the header test below shows "(2)" after the power is
    // raised.
    EXPECT_EQ(graph->plot.caption, "Approximation: Polynomial on intervals (1)");
    graph->plot.mode = 2;  // a subgroup graph has no Empirical items
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_EMPIRICAL_FIRST).m_bEnabled);
    // Puts back the mode changed above.
    graph->plot.mode = 0;
}

// From a graph window the command sets the document's mode from 0 to 1, and the menu item's check
// mark follows that mode.
TEST_F(GraphCommands, SelectedPedigreeTogglesTheModeFromAGraph) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    NewCurve("Height", "Cholesterol");
    ASSERT_NE(ActiveGraph(), nullptr);
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 0);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_VIEW_SELECTED_PEDIGREE));
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 1);
    EXPECT_EQ(Frame()->QueryCommandUI(orv::res::ID_VIEW_SELECTED_PEDIGREE).m_nCheck, 1);
}

TEST_F(GraphCommands, AddCurveStoresTheWindowsFitUnderItsTitleWithTheNextId) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    // With the flag cleared, IsModified afterwards can only come from storing the curve.
    doc->SetModifiedFlag(false);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_ADD_CURVE).m_bEnabled);

    // Without a fit: a record of type -1, named by the title, not " Curve1".
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    // The record's name joins the title "Fit" to " ( Height  vs.  Age )", with two spaces on each
    // side of "vs.". The keys are the trait sample's 2 and 1, and groupKey is the -1 passed to
    // NewCurve.
    ASSERT_EQ(doc->m_curves.list.size(), 1u);
    const orv::CGraphDat& first = *doc->m_curves.list[0];
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "Fit ( Height  vs.  Age )");
    EXPECT_EQ(first.type, -1);
    EXPECT_EQ(first.nIntervals, 0);
    EXPECT_EQ(first.traitKey, 2);
    EXPECT_EQ(first.covarKey, 1);
    EXPECT_EQ(first.groupKey, -1);
    EXPECT_EQ(first.traitName, "Height");
    EXPECT_EQ(first.covarName, "Age");
    EXPECT_TRUE(doc->IsModified());

    // With a two-interval polynomial: every field of the fit, and id 2.
    ASSERT_TRUE(graph->plot.Approximate(0));
    graph->UpdateHeader();
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ENDTRACK, 0, graph->plot.dataWidth / 2, 0, {}});
    // Two intervals of power 1 give caption "(1-1)" and nCoef 3, against nCoef 2 for the single
    // power-1 interval in the header test below.
    ASSERT_EQ(graph->plot.nIntervals, 2);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    ASSERT_EQ(doc->m_curves.list.size(), 2u);
    const orv::CGraphDat& c = *doc->m_curves.list[1];
    const orv::CGraphPlot& p = graph->plot;
    EXPECT_EQ(c.id, 2);
    // lastId moves on to the id just given, so the next record would get 3.
    EXPECT_EQ(doc->m_curves.lastId, 2);
    EXPECT_EQ(c.type, 0);
    EXPECT_EQ(c.caption, "Approximation: Polynomial on intervals (1-1)");
    EXPECT_EQ(c.nIntervals, 2);
    EXPECT_EQ(c.nCoef, 3);
    EXPECT_EQ(c.xMin, p.xMin);
    EXPECT_EQ(c.xMax, p.xMax);
    EXPECT_EQ(c.yMin, p.yMin);
    EXPECT_EQ(c.yMax, p.yMax);
    for (int i = 0; i < orv::kCurveBreaks; ++i) EXPECT_EQ(c.breaks[i], p.breaks[i]) << i;
    for (int i = 0; i < orv::kMaxCurveIntervals; ++i) EXPECT_EQ(c.powers[i], p.powers[i]) << i;
    for (int i = 0; i < orv::kCurveCoefficients; ++i) {
        EXPECT_EQ(c.coef[i], p.coef[i]) << i;
        EXPECT_EQ(c.coefErr[i], p.coefErr[i]) << i;
    }
    // The record keeps R, R0 and lh in stats[2] to stats[4].
    EXPECT_EQ(c.stats[2], p.R);
    EXPECT_EQ(c.stats[3], p.R0);
    EXPECT_EQ(c.stats[4], p.lh);
    EXPECT_GT(c.stats[4], -9e9);
}

TEST_F(GraphCommands, EditCurveTakesTheDialogBackInSinglePrecisionAndCancelChangesNothing) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    orv::CGraphPlot& p = graph->plot;
    ASSERT_TRUE(p.Approximate(0));
    // Values a float cannot hold exactly.
    p.axXMax = p.xMax + 0.1;
    p.xMin = p.xMin - 0.1;
    const double axXMax = p.axXMax, xMin = p.xMin;
    // Without this guard the single-precision checks further down could not tell rounding apart
    // from no change at all.
    ASSERT_NE(static_cast<double>(static_cast<float>(axXMax)), axXMax);
    // Laying the canvas out again with the new extents makes dataWidthBefore the baseline for both
    // the Cancel check and the wider axis.
    graph->OnSize(graph->Canvas()->width(), graph->Canvas()->height());
    const int dataWidthBefore = p.dataWidth;
    const std::string title = p.title;

    // Cancel after changing every kind of field.
    orv::SetModalRunner<orv::CGraphPropertiesDlg>([](orv::CGraphPropertiesDlg& dlg) {
        // The controls exist only after Create, so every text or selection is set after it;
        // result() hands back whichever button was sent.
        dlg.Create(nullptr, false);
        dlg.SetDlgItemText(orv::CGraphPropertiesDlg::IDC_NOTES, "changed");
        dlg.SetDlgItemText(orv::CGraphPropertiesDlg::IDC_HORZ_MAX, "1000");
        dlg.SetCurSel(orv::CGraphPropertiesDlg::IDC_COLOR, 7);
        // The selection-change notice makes the dialog react as it would to a user's pick, so
        // Cancel is tested after the dialog has acted on the change.
        dlg.SendCommand(orv::CGraphPropertiesDlg::IDC_COLOR, orv::CBN_SELCHANGE);
        dlg.SendCommand(orv::IDCANCEL);
        return dlg.result();
    });
    // Read before the command so the colour can be compared after Cancel.
    const int colorBefore = p.series[0].color;
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
    EXPECT_EQ(p.axXMax, axXMax);
    EXPECT_EQ(p.xMin, xMin);
    EXPECT_EQ(p.caption, "Approximation: Polynomial on intervals (1)");
    EXPECT_EQ(p.series[0].color, colorBefore);
    EXPECT_EQ(p.dataWidth, dataWidthBefore);

    // OK with the dialog as it opened: ranges and extents rounded to single precision.
    orv::SetModalRunner<orv::CGraphPropertiesDlg>([](orv::CGraphPropertiesDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
    // Even an untouched OK changes the values, because the dialog holds them as floats. For
    // example, xMax + 0.1 comes back as the float nearest to it.
    EXPECT_EQ(p.axXMax, static_cast<double>(static_cast<float>(axXMax)));
    EXPECT_EQ(p.xMin, static_cast<double>(static_cast<float>(xMin)));
    // The title is not among the values that get rounded, and it comes back unchanged.
    EXPECT_EQ(p.title, title);

    // OK with a padded caption, a wider X axis, a grid and another colour: taken back and
    // laid out again (the data take less of the wider axis).
    orv::SetModalRunner<orv::CGraphPropertiesDlg>([](orv::CGraphPropertiesDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.SetDlgItemText(orv::CGraphPropertiesDlg::IDC_NOTES, "  my notes \t");
        dlg.SetDlgItemText(orv::CGraphPropertiesDlg::IDC_HORZ_MAX, "1000");
        dlg.SetCurSel(orv::CGraphPropertiesDlg::IDC_HORZ_GRID, 2);
        dlg.SetCurSel(orv::CGraphPropertiesDlg::IDC_COLOR, 7);
        dlg.SendCommand(orv::CGraphPropertiesDlg::IDC_COLOR, orv::CBN_SELCHANGE);
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
    // The notes are trimmed of leading and trailing spaces and the tab, and become the caption.
    EXPECT_EQ(p.caption, "my notes");
    EXPECT_EQ(p.axXMax, 1000.0);
    // The grid index is the list selection made above, 2.
    EXPECT_EQ(p.gridX, 2);
    EXPECT_EQ(p.series[0].color, 7);
    // The data keep their own range while the axis now runs to 1000, so they take fewer pixels
    // than before.
    EXPECT_LT(p.dataWidth, dataWidthBefore);
    // The header follows the data's new width.
    EXPECT_EQ(graph->Header()->width(), p.dataWidth);
}

// Stores a two-interval fit, changes the data, and then loads the record from the graph window,
// from the sample window, and once with Cancel.
TEST_F(GraphCommands, LoadKeepsTheStoredFitWhileTheExtentsFollowTheData) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    // Load is enabled only when there is a stored curve to pick.
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_CURVES_LOAD).m_bEnabled);  // no curve yet
    ASSERT_TRUE(graph->plot.Approximate(0));
    graph->UpdateHeader();
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ENDTRACK, 0, graph->plot.dataWidth / 2, 0, {}});
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    // Only the fields compared later are copied, and they are taken before the data change, so the
    // loaded graph is measured against the record as it was stored.
    const orv::CGraphDat stored = [&] {
        orv::CGraphDat c;
        const orv::CGraphDat& s = *doc->m_curves.list[0];
        c.name = s.name;
        std::copy(std::begin(s.coef), std::end(s.coef), c.coef);
        std::copy(std::begin(s.breaks), std::end(s.breaks), c.breaks);
        c.yMax = s.yMax;
        return c;
    }();

    // The data change after the curve was stored: one individual grows taller.
    orv::TraitChar* height = doc->GetTrait(2);
    ASSERT_NE(height, nullptr);
    // Row 0's height becomes 2.5. The loaded plot's yMax then equals 2.5, and the stored yMax
    // differs from it, which shows the extents come from the data at load time while the
    // coefficients and breaks come from the record.
    doc->pxmas[static_cast<size_t>(height->m_nSlot)][0] = 2.5f;
    // Each successful load opens one more child window, and this count is the baseline for that.
    const size_t windows = doc->childWindows.size();

    AnswerPickerWithFirstCurve();
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_LOAD).m_bEnabled);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_LOAD));  // from the graph window
    Pump();
    orv::CChildGraph* loaded = ActiveGraph();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, graph);
    EXPECT_EQ(doc->childWindows.size(), windows + 1);
    EXPECT_EQ(loaded->windowTitle().toStdString(), stored.name);
    EXPECT_EQ(loaded->plot.mode, 1);
    EXPECT_EQ(loaded->plot.type, 0);
    EXPECT_EQ(loaded->plot.nIntervals, 2);
    for (int i = 0; i < orv::kCurveCoefficients; ++i) EXPECT_EQ(loaded->plot.coef[i], stored.coef[i]) << i;
    for (int i = 0; i < orv::kCurveBreaks; ++i) EXPECT_EQ(loaded->plot.breaks[i], stored.breaks[i]) << i;
    EXPECT_EQ(loaded->plot.yMax, 2.5);
    EXPECT_NE(stored.yMax, 2.5);
    EXPECT_TRUE(loaded->Header()->isVisibleTo(loaded));
    // The header's two items span the stored intervals in pixels of the new layout.
    const double perPixel = loaded->plot.unitsPerPixel;
    ASSERT_GT(perPixel, 0.0);
    EXPECT_EQ(loaded->plot.itemWidth[0], static_cast<int>((stored.breaks[1] - stored.breaks[0]) / perPixel));

    // From the sample window as well.
    auto* view = dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), view->GetParentFrame());
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_LOAD).m_bEnabled);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_LOAD));
    Pump();
    EXPECT_EQ(doc->childWindows.size(), windows + 2);
    ASSERT_NE(ActiveGraph(), nullptr);
    // One coefficient is enough to tell that the same record was loaded again.
    EXPECT_EQ(ActiveGraph()->plot.coef[2], stored.coef[2]);

    // Cancel opens nothing.
    orv::SetModalRunner<orv::CCurveSelectDlg>([](orv::CCurveSelectDlg&) { return static_cast<int>(orv::IDCANCEL); });
    // The runner returns Cancel without building the dialog, and the command still counts as
    // handled.
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_LOAD));
    EXPECT_EQ(doc->childWindows.size(), windows + 2);
}

TEST_F(GraphCommands, LoadOfACurveWhoseTraitIsGoneIsRefusedNamingIt) {
    ASSERT_TRUE(Start());
    // Each case stores a single record with exactly one key that is not in the trait sample (99,
    // 98 or 97), and gives that key the name the message must show.
    orv::CVesku1Doc* doc = OpenTraitSample();
    ASSERT_NE(doc, nullptr);
    struct Case {
        int32_t y, x, group;
        const char* gone;
    } cases[] = {
        {99, 1, -1, "Weight"},  // the Y trait
        {2, 98, -1, "Length"},  // the covariate
        {2, 1, 97, "Region"},   // the grouping trait
    };
    AnswerPickerWithFirstCurve();
    for (const Case& k : cases) {
        // Emptying the list and its count makes the new record the picker's first curve, which the
        // runner installed below then loads.
        doc->m_curves.list.clear();
        doc->m_curves.count = 0;
        orv::CGraphDat* c = doc->m_curves.Add("stored");
        c->traitKey = k.y;
        c->covarKey = k.x;
        c->groupKey = k.group;
        c->traitName = k.y == 99 ? "Weight" : "Height";
        c->covarName = k.x == 98 ? "Length" : "Age";
        c->groupName = k.group == 97 ? "Region" : "";
        c->type = -1;
        const size_t windows = doc->childWindows.size();
        m_boxes->Clear();
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_LOAD)) << k.gone;
        Pump();
        // A refused load opens no window.
        EXPECT_EQ(doc->childWindows.size(), windows) << k.gone;
        ASSERT_EQ(m_boxes->Texts().size(), 1u) << k.gone;
        EXPECT_EQ(m_boxes->Texts()[0], orv::CurveTraitGoneMessage(k.gone));
        // The literal text pins the helper's wording as well as its use.
        EXPECT_EQ(m_boxes->Texts()[0],
                  std::string("The curve cannot be loaded: its trait \"") + k.gone + "\" is no longer in the sample !");
    }
}

TEST_F(GraphCommands, FindAndMarkPedigreeShowThePickedIndividualsPedigree) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    auto* view = dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    // ins holds the first row of each pedigree: the first pedigree runs from ins[1] to ins[2]-1,
    // so at least three entries are needed.
    const std::vector<int32_t>& ins = doc->Work_Array->ins;
    ASSERT_GE(ins.size(), 3u);
    // A point of the first pedigree (rows ins[1] .. ins[2]-1).
    int k = 0;
    // rows maps a plot index to its sample row. k stays 0 if no point falls in the first pedigree,
    // and the assertion below stops the test in that case.
    for (int i = 1; i <= graph->plot.nPoints && k == 0; ++i) {
        const int row = graph->plot.rows[static_cast<size_t>(i)];
        if (row >= ins[1] && row < ins[2]) k = i;
    }
    ASSERT_GT(k, 0);
    // Find and Mark Pedigree both need a picked point.
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_EDIT_FIND).m_bEnabled);  // nothing picked yet
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_SHOW_PEDIGREE).m_bEnabled);
    Pick(graph, k);
    ASSERT_EQ(graph->plot.picked, k);
    EXPECT_EQ(graph->PedigreeOfRow(graph->plot.rows[static_cast<size_t>(k)]), 0);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_EDIT_FIND).m_bEnabled);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_SHOW_PEDIGREE).m_bEnabled);

    // Find moves to the sample window, marks the pedigree's rows and selects the picked row.
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_FIND));
    Pump();
    EXPECT_EQ(view->m_nMarkedFirstRow, ins[1]);
    EXPECT_EQ(view->m_nMarkedLastRow, ins[2] - 1);
    EXPECT_EQ(view->m_nSelectedRow, graph->plot.rows[static_cast<size_t>(k)]);
    EXPECT_EQ(Frame()->MDIGetActive(), view->GetParentFrame());
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 0);  // Find leaves the mode alone

    // Mark Pedigree from the graph switches the mode on, and keeps it on when run again.
    graph->MDIActivate();
    Pump();
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(ActiveGraph(), graph);
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_SHOW_PEDIGREE));
        Pump();
        EXPECT_EQ(doc->m_nSelectedPedigreeMode, 1) << run;
        EXPECT_EQ(view->m_nMarkedFirstRow, ins[1]) << run;
        graph->MDIActivate();
        Pump();
    }
    // The picked point's pedigree is now circled: its points are the marked ones.
    orv::CRecordingDC dc;
    graph->DrawInto(dc, false);
    // The member count is taken from rows independently of the paint, and the paint is what sets
    // nMarked.
    int members = 0;
    for (int i = 1; i <= graph->plot.nPoints; ++i) {
        const int row = graph->plot.rows[static_cast<size_t>(i)];
        if (row >= ins[1] && row < ins[2]) ++members;
    }
    EXPECT_EQ(graph->plot.nMarked, members);
}

TEST_F(GraphCommands, SelectedPedigreeRepaintsEveryGraph) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* first = HeightAgainstAge(doc);
    ASSERT_NE(first, nullptr);
    NewCurve("Age", "Height");
    orv::CChildGraph* second = ActiveGraph();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    // Both graphs in sight, side by side with the sample window.
    for (QMdiSubWindow* w : Frame()->MdiArea()->subWindowList()) w->showNormal();
    Frame()->MdiArea()->tileSubWindows();
    auto* view = dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    view->ScrollToPedigree(0);
    Pump();
    // Painting counts the selected pedigree's points; -1 shows a graph not painted since.
    first->plot.nMarked = second->plot.nMarked = -1;
    // This Pump shows that no paint is pending that would overwrite the -1 before the command
    // runs.
    Pump();
    ASSERT_EQ(first->plot.nMarked, -1);
    ASSERT_EQ(second->plot.nMarked, -1);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_VIEW_SELECTED_PEDIGREE));
    Pump();
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 1);
    EXPECT_GT(first->plot.nMarked, 0);
    EXPECT_GT(second->plot.nMarked, 0);
}

TEST_F(GraphCommands, HeaderItemClickSetsThePowerThroughTheDialog) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    // On the trait sample the polynomial starts as one interval of power 1, so there are 2
    // coefficients.
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    ASSERT_EQ(graph->plot.nCoef, 2);
    std::string caption;
    int shownPower = -1;
    orv::SetModalRunner<orv::CPolyPowerDlg>([&](orv::CPolyPowerDlg& dlg) {
        // The caption and power are read before Create, so they are the values the graph put into
        // the dialog before running it.
        caption = dlg.caption;
        shownPower = dlg.power;
        dlg.Create(nullptr, false);
        dlg.SetDlgItemText(orv::CPolyPowerDlg::IDC_POWER, "2");
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    // A click on item 0 opens the dialog for the first interval.
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ITEMCLICK, 0, 0, 0, {}});
    EXPECT_EQ(caption, "Interval 1");
    EXPECT_EQ(shownPower, 1);
    EXPECT_EQ(graph->plot.powers[0], 2);
    EXPECT_EQ(graph->plot.nCoef, 3);
    EXPECT_EQ(graph->plot.caption, "Approximation: Polynomial on intervals (2)");
    // The item's text is the new power with a leading space.
    EXPECT_EQ(graph->Header()->GetItemText(0), " 2");
    // Cancel keeps the power.
    orv::SetModalRunner<orv::CPolyPowerDlg>([](orv::CPolyPowerDlg&) { return static_cast<int>(orv::IDCANCEL); });
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ITEMCLICK, 0, 0, 0, {}});
    EXPECT_EQ(graph->plot.powers[0], 2);
    EXPECT_EQ(graph->plot.nCoef, 3);
}

// A fresh graph has nothing picked and no stored curve, which is why Find, Mark Pedigree and Load
// start disabled; storing a curve enables Load.
TEST_F(GraphCommands, EditCommandsAreEnabledAsTheWindowAllows) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    struct Case {
        uint32_t id;
        bool enabled;
    } cases[] = {
        {orv::res::ID_ADD_CURVE, true},      {orv::res::ID_EDIT_GRAPH, true},
        {orv::res::ID_EDIT_FIND, false},     {orv::res::ID_SHOW_PEDIGREE, false},
        {orv::res::ID_CURVES_LOAD, false},   {orv::res::ID_CURVES_NEW, true},
        {orv::res::ID_VIEW_SELECTED_PEDIGREE, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Frame()->QueryCommandUI(c.id).m_bEnabled, c.enabled) << c.id;
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_LOAD).m_bEnabled);
}

TEST_F(GraphCommands, CopyPutsThePlotOnTheClipboardAsAStructureMetafile) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = nullptr;
    orv::CChildGraph* graph = HeightAgainstAge(doc);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->plot.Approximate(0));
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY_PICTURE).m_bEnabled);
    // Putting text on the clipboard first means that hasText being false afterwards shows the
    // clipboard was replaced rather than added to.
    QGuiApplication::clipboard()->setText("before");
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_COPY_PICTURE));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    for (const char* type : {orv::kMimePng, orv::kMimeSvg, orv::kMimeEmf}) EXPECT_TRUE(data->hasFormat(type)) << type;
    EXPECT_FALSE(data->hasText());
    // What another program pastes, for a person to look at.
    QImage pasted;
    ASSERT_TRUE(pasted.loadFromData(data->data(orv::kMimePng), "PNG"));
    EXPECT_TRUE(pasted.save(QString(ORV_TEST_ARTIFACT_DIR) + "/graph_copy.png"));

    // The recording: its description, its frame in hundredths of a millimetre, and the
    // plot without the window's background.
    const orv::CEnhMetaFile mf = graph->RecordPlot();
    EXPECT_EQ(mf.description, "Structure");
    orv::CQtDC screen(graph->Canvas(), nullptr);
    // Hundredths of a millimetre per pixel come from the screen's height in mm times 100, divided
    // by its height in pixels. The frame is the pixel size times this, rounded up.
    const double perPixel = screen.GetDeviceCaps(orv::VERTSIZE) * 100.0 / screen.GetDeviceCaps(orv::VERTRES);
    ASSERT_GT(perPixel, 0.0);
    EXPECT_EQ(mf.frame.left, 0);
    EXPECT_EQ(mf.frame.top, 0);
    EXPECT_EQ(mf.frame.right, static_cast<int>(std::ceil(graph->Canvas()->width() * perPixel)));
    EXPECT_EQ(mf.frame.bottom, static_cast<int>(std::ceil(graph->Canvas()->height() * perPixel)));
    // A screen of 0.264 mm pixels: 26.4 hundredths each, not 26 (which lost 1.5 % of the picture).
    orv::CRecordingDC reference;
    // 264 mm over 1000 pixels gives 26.4 per pixel, so 500 by 400 pixels give 13200 by 10560.
    reference.SetDeviceCaps(orv::VERTSIZE, 264);
    reference.SetDeviceCaps(orv::VERTRES, 1000);
    const orv::CRect frame = orv::CChildGraph::CopyFrame(reference, 500, 400);
    EXPECT_EQ(frame.right, 13200);
    EXPECT_EQ(frame.bottom, 10560);
    orv::CRecordingDC plain;
    graph->DrawInto(plain, false);
    std::vector<std::string> recorded;
    // Only text, lines and rectangles are compared, since the recording leaves out the window's
    // background. The first rectangle drawn is the plot frame.
    for (const orv::DcOp& op : mf.ops)
        if (op.name == "TextOut" || op.name == "LineTo" || op.name == "Rectangle") recorded.push_back(op.ToString());
    EXPECT_EQ(recorded, plain.OpStrings({"TextOut", "LineTo", "Rectangle"}));
    ASSERT_FALSE(recorded.empty());
    const orv::CGraphPlot& p = graph->plot;
    EXPECT_EQ(plain.OpStrings({"Rectangle"})[0], "Rectangle(" + std::to_string(p.plotLeft) + "," +
                                                    std::to_string(p.plotTop) + "," +
                                                    std::to_string(p.plotLeft + p.plotWidth) + "," +
                                                    std::to_string(p.plotTop + p.plotHeight) + ")");
}

}  // namespace
