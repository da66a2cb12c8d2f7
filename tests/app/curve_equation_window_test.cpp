// View/Curves/Info of a graph window: the curve equation window over the current fit, its
// text, help page and place; report mode keeps its size.
#include <QImage>
#include <QPlainTextEdit>

#include <cmath>

#include "graph_fixture.h"
#include "graphs/ui/curveformuladlg.h"

namespace {

class CurveEquationWindow : public orv_graphtest::GraphAppTest {};

// Info stays disabled until a polynomial fit exists. The modal runner then stands in for the
// dialog and compares its title, help page, point count and coefficient with the graph's fit. It
// also checks that the dialog is placed at the origin with read-only text and returns IDOK.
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
        // rfind with start 0 matches only at the front, so the text must begin with this label.
        EXPECT_EQ(text.rfind("L[k]:\t", 0), 0u) << text;
        EXPECT_NE(text.find("\r\nN=\t" + std::to_string(graph->plot.nPoints) + "\tLH=\t"), std::string::npos);
        EXPECT_TRUE(dlg.Box()->isReadOnly());
        return static_cast<int>(orv::IDOK);
    });
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_INFO));
    EXPECT_TRUE(shown);
}

// A polynomial on two intervals with its middle break point optimised: the formula is
// painted above the text box, which starts 60 pixels below the last formula line, and the
// window is as wide as the formula and 10 more.
TEST_F(CurveEquationWindow, FormulaPaintedAboveTheBox) {
    ASSERT_TRUE(Start());
    // The curve is filled in by hand before Create so the layout is built from these values. Each
    // coefficient error is a tenth of the coefficient's size.
    orv::CCurveFormulaDlg dlg;
    orv::CurveFormulaData& c = dlg.curve;
    c.type = 0;
    c.name = "Height / Cholesterol";
    c.nPoints = 48;
    c.nIntervals = 2;
    c.powers[0] = 2;
    c.powers[1] = 1;
    c.breaks[0] = 150;
    c.breaks[1] = 172.5;
    c.breaks[2] = 195;
    c.nOptBreaks = 1;
    c.optBreak[0] = 1;
    c.optBreakErr[0] = 2.25;
    const double coef[] = {0, 4.12, 0.031, -0.0004, 0.018};
    for (int i = 1; i <= 4; ++i) {
        c.coef[i] = coef[i];
        c.coefErr[i] = std::abs(coef[i]) / 10;
    }
    c.R = 0.42;
    c.lh = -61.5;
    c.lh0 = -66.25f;
    c.sigma2 = 0.31;
    c.sigma2Err = 0.06;
    dlg.Create(nullptr, false);
    const orv::FormulaLayout layout = dlg.Layout();
    ASSERT_FALSE(layout.pieces.empty());
    const QRect box = dlg.Box()->geometry();
    // The text box starts 60 below the last formula line. The window is 10 wider than the formula
    // and 40 taller than the box's bottom edge.
    EXPECT_EQ(box.top(), layout.lastY + 60);
    EXPECT_EQ(dlg.width(), layout.maxX + 10);
    EXPECT_EQ(dlg.height(), box.top() + box.height() + 40);
    for (const orv::FormulaPiece& p : layout.pieces) EXPECT_LT(p.top, box.top()) << p.text;
    const QImage shot = dlg.grab().toImage();
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/curve_equation.png"));
    // Something is painted above the box.
    bool ink = false;
    // The pixel at (2, 2) is taken as background, and any other colour above the box counts as
    // painted formula.
    const QRgb ground = shot.pixel(2, 2);
    for (int y = 5; y < box.top() && !ink; ++y)
        for (int x = 5; x < shot.width() && !ink; ++x) ink = shot.pixel(x, y) != ground;
    EXPECT_TRUE(ink);
}

TEST_F(CurveEquationWindow, ReportModeKeepsItsSizeAndHelp) {
    ASSERT_TRUE(Start());
    // Report mode (type -1) uses help page 37, or 39 for a subgroup report.
    struct Case { bool subgroup; uint32_t help; } cases[] = {{false, 37}, {true, 39}};
    for (const Case& c : cases) {
        orv::CCurveFormulaDlg dlg;
        dlg.curve.type = -1;
        dlg.curve.name = "Marker errors";
        dlg.reportText = "a\tb\r\nc\td\r\n";
        dlg.subgroupReport = c.subgroup;
        // A dialog with its defaults gives the reference size that report mode has to keep.
        const QSize before = [&] { orv::CCurveFormulaDlg probe; probe.Create(nullptr, false); return probe.size(); }();
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.size(), before);
        EXPECT_EQ(dlg.HelpContext(), c.help);
        // The box shows the report's CRLF line ends as plain newlines.
        EXPECT_EQ(dlg.Box()->toPlainText(), "a\tb\nc\td\n");
        EXPECT_EQ(dlg.windowTitle(), "Marker errors");
    }
}

}  // namespace
