// The graph window on a sample: View/Curves/New with its dialog, the window's size, title
// and place in the document's window list, and a picture of a fitted curve.
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <cstdlib>

#include "app/childgraph.h"
#include "app/newcurvedlg.h"
#include "app_fixture.h"
#include "framework/ui/mdiframe.h"
#include "res/resource.h"
#include "tests/sample/smp_fixture.h"

namespace {

using orv_apptest::AppTest;
using orv_apptest::Pump;

class GraphApp : public AppTest {
protected:
    void TearDown() override {
        orv::CVesku1View::s_runNewCurveDlg = [](orv::CNewCurveDlg& dlg) { return dlg.DoModal(); };
        AppTest::TearDown();
    }
    // Opens the bundled example and returns its document.
    orv::CVesku1Doc* OpenExample() {
        // The tests run in tests/app of the source tree; by hand, usually at its top.
        const char* src = std::getenv("ORV_SOURCE_DIR");
        std::string path = std::string(src != nullptr ? src : "../..") + "/examples/example.smp";
        if (!QFileInfo::exists(QString::fromStdString(path))) path = "examples/example.smp";
        return dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    }
    orv::CChildGraph* ActiveGraph() const { return dynamic_cast<orv::CChildGraph*>(Frame()->MDIGetActive()); }
    // Runs View/Curves/New choosing Y and X by name and a group value index (-1 none).
    void NewCurve(const std::string& y, const std::string& x, int groupItem = 0, int valueItem = -1) {
        orv::CVesku1View::s_runNewCurveDlg = [=](orv::CNewCurveDlg& dlg) {
            dlg.setModal(false);
            dlg.Create(nullptr, false);
            auto* yl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_TRAIT));
            auto* xl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_COVARIATE));
            auto* gl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_GROUP));
            auto* vl = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_GROUP_VALUE));
            yl->setCurrentIndex(yl->findText(QString::fromStdString(y)));
            xl->setCurrentIndex(xl->findText(QString::fromStdString(x)));
            gl->setCurrentIndex(groupItem);
            if (valueItem >= 0) vl->setCurrentIndex(valueItem);
            dlg.SendCommand(orv::IDOK);
            return static_cast<int>(orv::IDOK);
        };
        Frame()->OnCommand(orv::res::ID_CURVES_NEW);
        Pump();
    }
};

TEST_F(GraphApp, NewCurveDlgListsTitlesAndGroupValues) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CNewCurveDlg dlg(doc);
    const auto axis = dlg.AxisTraits();
    const auto groups = dlg.GroupTraits();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0], nullptr);  // "[Sex]"
    for (orv::TraitChar* t : axis) EXPECT_NE(t->m_nType, orv::TraitChar::kMarker);
    for (size_t i = 1; i < groups.size(); ++i) EXPECT_NE(groups[i]->m_nType, orv::TraitChar::kReal);
    const auto sexes = dlg.GroupValues(nullptr);
    ASSERT_EQ(sexes.size(), 2u);
    EXPECT_EQ(sexes[1].text, "2");

    dlg.title = "Fit";
    dlg.traitText = "Height";
    dlg.covariateText = "Cholesterol";
    EXPECT_EQ(dlg.WindowTitle(), "Fit ( Height  vs.  Cholesterol )");
    dlg.groupValue = 2;
    dlg.groupText = "[Sex]";
    dlg.groupValueText = "2";
    EXPECT_EQ(dlg.WindowTitle(), "Fit ( Height  vs.  Cholesterol , Grouping [Sex]=2)");
}

TEST_F(GraphApp, NewCurveDlgListsIntegerGroupValuesAscendingWithTheMissingOne) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::TraitChar* integer = nullptr;
    for (const auto& t : doc->traitList)
        if (t->m_nType == orv::TraitChar::kInteger) integer = t.get();
    ASSERT_NE(integer, nullptr);
    orv::CNewCurveDlg dlg(doc);
    const auto values = dlg.GroupValues(integer);
    ASSERT_FALSE(values.empty());
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1].value, values[i].value);
    const int32_t* col = doc->pmas[static_cast<size_t>(integer->m_nSlot)].get();
    bool missing = false;
    for (int r = 0; r < doc->m_nIndividuals; ++r) missing = missing || col[r] == orv::kMissingInt;
    if (missing) EXPECT_EQ(values.back().text, "99999999");
}

TEST_F(GraphApp, CurvesNewIsEnabledOnlyWithANumericTrait) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* empty = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_CURVES_NEW).m_bEnabled);
    ASSERT_NE(OpenExample(), nullptr);
    Pump();
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_NEW).m_bEnabled);
}

TEST_F(GraphApp, WindowTakesTwoThirdsJoinsAndLeavesTheDocumentAndShowsAFit) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    Frame()->resize(1000, 800);
    Frame()->MDIGetActive()->showNormal();  // a window opened over a maximised one opens maximised
    Pump();
    const size_t before = doc->childWindows.size();
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle().toStdString(), " ( Height  vs.  Cholesterol )");
    const QSize client = Frame()->MdiArea()->viewport()->size();
    EXPECT_EQ(graph->width(), static_cast<int>(client.width() * 0.66));
    EXPECT_EQ(graph->height(), static_cast<int>(client.height() * 0.66));
    EXPECT_FALSE(graph->windowIcon().isNull());
    EXPECT_EQ(doc->childWindows.size(), before + 1);
    EXPECT_TRUE(graph->IsGraphWindow());
    EXPECT_GT(graph->plot.nPoints, 2);
    EXPECT_FALSE(graph->Header()->isVisible());  // no curve yet

    // A two-interval polynomial: the first divider dragged to the middle, then refit.
    ASSERT_TRUE(graph->plot.Approximate(0));
    graph->UpdateHeader();
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ENDTRACK, 0, graph->plot.dataWidth / 2});
    EXPECT_EQ(graph->plot.nIntervals, 2);
    EXPECT_TRUE(graph->Header()->isVisible());
    Pump();
    QImage image = graph->Canvas()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/graph_window.png"));
    // The points of the two sexes are red and green; some of both are on the picture.
    int red = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 0, 0)) ++red;
            if (p == qRgb(0, 255, 0)) ++green;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);

    graph->close();
    Pump();
    EXPECT_EQ(doc->childWindows.size(), before);
}

TEST_F(GraphApp, FewerThanTwoPointsOpenNoWindow) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    auto* graph = new orv::CChildGraph;
    graph->doc = doc;  // no traits chosen: no point
    const size_t before = doc->childWindows.size();
    EXPECT_FALSE(graph->Create(Frame()));
    delete graph;
    EXPECT_EQ(doc->childWindows.size(), before);
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(m_boxes->Texts().back(), orv::CChildGraph::kMsgTooFewPoints);
}

}  // namespace

namespace {

using orv_apptest::Pump;

TEST_F(GraphApp, ApproximationCommandsAndEmpiricalItemsReachTheFit) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    Frame()->MDIGetActive()->showNormal();
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    struct Case { uint32_t id; int type; bool header; } cases[] = {
        {orv::res::ID_APPROX_POLYNOMIAL, 0, true}, {orv::res::ID_APPROX_EXPONENT, 1, false},
        {orv::res::ID_EMPIRICAL_FIRST, 4, false},  {orv::res::ID_EMPIRICAL_FIRST + 1, 5, false},
        {orv::res::ID_APPROX_NORMAL, 7, false},    {orv::res::ID_APPROX_POLYNOMIAL, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Frame()->QueryCommandUI(c.id).m_bEnabled) << c.id;
        EXPECT_TRUE(Frame()->OnCommand(c.id)) << c.id;
        EXPECT_EQ(graph->plot.type, c.type) << c.id;
        EXPECT_EQ(graph->Header()->isVisibleTo(graph), c.header) << c.id;
    }
    EXPECT_EQ(graph->plot.caption, "Approximation: Polynomial on intervals (1)");
    graph->plot.mode = 2;  // a subgroup graph has no Empirical items
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_EMPIRICAL_FIRST).m_bEnabled);
    graph->plot.mode = 0;
}

TEST_F(GraphApp, SelectedPedigreeTogglesTheModeFromAGraph) {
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

}  // namespace
