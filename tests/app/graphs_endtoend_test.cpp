// End to end on the bundled example: a polynomial of Height against Cholesterol, its
// subgroup graph by a trait of codes, with the comparison's report in the equation window, the curve
// stored and listed in the navigator, and Ctrl+C on the subgroup graph.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/strviev.h"
#include "app/subgrgraph.h"
#include "framework/ui/clipboard.h"
#include "graph_fixture.h"
#include "graphs/ui/curveformuladlg.h"

namespace {

using orv_apptest::Pump;

class GraphsEndToEnd : public orv_graphtest::GraphAppTest {
protected:
    // View/Curves/Subgroup answered with the subgroup list's item (with the sex as the group,
    // the list holds the traits that are not real: item 0 is the first of them).
    static void AnswerSubgroup(int item) {
        orv::SetModalRunner<orv::CNewCurveDlg>([=](orv::CNewCurveDlg& dlg) {
            dlg.setModal(false);
            dlg.Create(nullptr, false);
            EXPECT_TRUE(dlg.IsSubgroupMode());
            auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(orv::CNewCurveDlg::IDC_SUBGROUP));
            list->setCurrentIndex(item);
            dlg.SendCommand(orv::CNewCurveDlg::IDC_SUBGROUP, orv::CBN_SELCHANGE);
            dlg.SendCommand(orv::IDOK);
            return static_cast<int>(orv::IDOK);
        });
    }
};

TEST_F(GraphsEndToEnd, PolynomialSubgroupsBySexReportTreeAndCopy) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    NewCurve("Height", "Cholesterol", 0, -1, "Height");  // grouped by sex
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    ASSERT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_SUBGROUP).m_bEnabled);

    AnswerSubgroup(0);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_SUBGROUP));
    Pump();
    auto* sub = dynamic_cast<orv::CSubgrGraph*>(Frame()->MDIGetActive());
    ASSERT_NE(sub, nullptr);
    const orv::SubgroupComparison& c = sub->comparison;
    ASSERT_GE(c.nSubgroups(), 2);  // the example's sex codes with enough points
    EXPECT_EQ(c.overall.nCoef, graph->plot.nCoef);
    EXPECT_EQ(c.df, graph->plot.nCoef * (c.nSubgroups() - 1));
    int counted = 0;
    for (const auto& d : c.subDat) counted += d.Count();
    EXPECT_EQ(counted, sub->plot.nPoints);
    // The parent's points less those of codes that make no subgroup.
    EXPECT_EQ(c.overall.n, sub->plot.nPoints);
    EXPECT_LE(sub->plot.nPoints, graph->plot.nPoints);
    EXPECT_NE(sub->plot.title.find(", Subgroup "), std::string::npos) << sub->plot.title;
    // Six Approximation items are off; Growth stays.
    for (uint32_t id : {orv::res::ID_APPROX_POLYNOMIAL, orv::res::ID_APPROX_EXPONENT, orv::res::ID_APPROX_LOGARITHM,
                        orv::res::ID_APPROX_LOGISTIC, orv::res::ID_APPROX_NORMAL, orv::res::ID_APPROX_STOCHASTIC})
        EXPECT_FALSE(Frame()->QueryCommandUI(id).m_bEnabled) << id;
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_APPROX_GROWTH).m_bEnabled);
    // The statistics line and the polylines, recorded.
    orv::CRecordingDC dc;
    sub->DrawInto(dc, false);
    EXPECT_TRUE(sub->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/subgroup_graph.png"));

    // View/Curves/Info: the report in the equation window's report mode.
    std::string report;
    uint32_t help = 0;
    orv::SetModalRunner<orv::CCurveFormulaDlg>([&](orv::CCurveFormulaDlg& dlg) {
        report = dlg.Text();
        help = dlg.HelpContext();
        return static_cast<int>(orv::IDOK);
    });
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_INFO));
    EXPECT_EQ(help, 39u);
    EXPECT_EQ(report.rfind(sub->plot.title + "\r\nPolynomial power ", 0), 0u) << report;
    EXPECT_NE(report.find("DF=" + std::to_string(c.df) + ", LH="), std::string::npos) << report;

    // Ctrl+C on the subgroup graph copies its picture.
    QGuiApplication::clipboard()->setText("before");
    Frame()->UpdateCommandUI();
    QAction* copy = Frame()->FindCommandAction(orv::res::ID_EDIT_COPY);
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(orv::kMimeEmf));

    // Edit/Add Curve from the polynomial graph; the tree lists it and a double click opens it.
    graph->MDIActivate();
    Pump();
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    ASSERT_EQ(doc->m_curves.list.size(), 1u);
    orv::CSTrViev* tree = nullptr;
    for (auto* v : doc->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
    ASSERT_NE(tree, nullptr);
    tree->BuildTree();
    const orv::NavNode* node =
        tree->m_model.root.Find([](const orv::NavNode& n) { return n.kind == orv::NavKind::Curve; });
    ASSERT_NE(node, nullptr);
    tree->OpenNode(node);
    Pump();
    orv::CChildGraph* opened = ActiveGraph();
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, graph);
    EXPECT_EQ(opened->plot.coef[1], graph->plot.coef[1]);
}

}  // namespace
