// View/Curves/Info of a graph window: the curve equation window over the current fit, its
// text, help page and place; report mode keeps its size.
#include <QPlainTextEdit>

#include "graph_fixture.h"
#include "graphs/ui/curveformuladlg.h"

namespace {

class CurveEquationWindow : public orv_graphtest::GraphAppTest {};

TEST_F(CurveEquationWindow, InfoShowsTheFitOfTheGraph) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    NewCurve("Height", "Cholesterol", 0, -1, "Height fit");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_CURVES_INFO).m_bEnabled);  // no curve yet
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    ASSERT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_INFO).m_bEnabled);
    bool shown = false;
    orv::SetModalRunner<orv::CCurveFormulaDlg>([&](orv::CCurveFormulaDlg& dlg) {
        dlg.Create(nullptr, false);
        shown = true;
        EXPECT_EQ(dlg.windowTitle().toStdString(), graph->plot.title);
        EXPECT_EQ(dlg.HelpContext(), 131563u);
        EXPECT_EQ(dlg.curve.nPoints, graph->plot.nPoints);
        EXPECT_EQ(dlg.curve.coef[1], graph->plot.coef[1]);
        EXPECT_EQ(dlg.geometry().topLeft(), QPoint(0, 0));
        const std::string text = dlg.Text();
        EXPECT_EQ(text.rfind("L[k]:\t", 0), 0u) << text;
        EXPECT_NE(text.find("\r\nN=\t" + std::to_string(graph->plot.nPoints) + "\tLH=\t"), std::string::npos);
        EXPECT_TRUE(dlg.Box()->isReadOnly());
        EXPECT_TRUE(dlg.grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/curve_equation.png"));
        return static_cast<int>(orv::IDOK);
    });
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_INFO));
    EXPECT_TRUE(shown);
}

TEST_F(CurveEquationWindow, ReportModeKeepsItsSizeAndHelp) {
    ASSERT_TRUE(Start());
    struct Case { bool subgroup; uint32_t help; } cases[] = {{false, 37}, {true, 39}};
    for (const Case& c : cases) {
        orv::CCurveFormulaDlg dlg;
        dlg.curve.type = -1;
        dlg.curve.name = "Marker errors";
        dlg.reportText = "a\tb\r\nc\td\r\n";
        dlg.subgroupReport = c.subgroup;
        const QSize before = [&] { orv::CCurveFormulaDlg probe; probe.Create(nullptr, false); return probe.size(); }();
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.size(), before);
        EXPECT_EQ(dlg.HelpContext(), c.help);
        EXPECT_EQ(dlg.Box()->toPlainText(), "a\tb\nc\td\n");
        EXPECT_EQ(dlg.windowTitle(), "Marker errors");
    }
}

}  // namespace
