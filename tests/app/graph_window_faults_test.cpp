// The graph window through its commands: the caption of a polynomial and of a growth curve
// is drawn whole above the interval header, not behind it; a logistic on data without a trend
// draws no error bar across the window and its equation shows no "±" before nothing; Edit
// Curve's new title is the window's caption and its entry in the Window menu. The recorded
// drawing gives the geometry; the window's picture is saved for a person to look at.
#include <QDir>
#include <QImage>
#include <QMenu>

#include "framework/core/dc.h"
#include "framework/ui/mdiframe.h"
#include "graph_fixture.h"
#include "graphs/ui/curveformuladlg.h"
#include "graphs/ui/graphpropertiesdlg.h"

namespace {

using orv_apptest::Pump;

class GraphWindowFaults : public orv_graphtest::GraphAppTest {
protected:
    // The drawing of the graph's canvas as the window paints it.
    static orv::CRecordingDC Drawing(orv::CChildGraph* graph) {
        orv::CRecordingDC dc;
        graph->DrawInto(dc, true);
        return dc;
    }
    static const orv::DcOp* TextOp(const orv::CRecordingDC& dc, const std::string& text) {
        for (const orv::DcOp& op : dc.Ops())
            if (op.name == "TextOut" && op.text == text) return &op;
        return nullptr;
    }
};

TEST_F(GraphWindowFaults, PolynomialAndGrowthCaptionsStandAboveTheIntervalHeader) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    NewCurve("Height", "Cholesterol", 0, -1, "Height");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    graph->resize(900, 600);
    Pump();
    struct Case { uint32_t id; const char* caption; const char* png; } cases[] = {
        {orv::res::ID_APPROX_POLYNOMIAL, "Approximation: Polynomial on intervals (1)", "graph_polynomial_caption.png"},
        {orv::res::ID_APPROX_GROWTH, "Approximation: Growth Y=A+Bt+C*Ln(1+t)", "graph_growth_caption.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        m_boxes->Clear();
        ASSERT_TRUE(Frame()->OnCommand(c.id));
        ASSERT_TRUE(m_boxes->Texts().empty());
        ASSERT_EQ(graph->plot.caption, c.caption);
        QWidget* header = graph->Header();
        ASSERT_TRUE(header->isVisibleTo(graph));
        const orv::CRecordingDC dc = Drawing(graph);
        const orv::DcOp* caption = TextOp(dc, c.caption);
        ASSERT_NE(caption, nullptr);
        // The caption's line ends above the header's top: no part of it lies behind it.
        EXPECT_LE(caption->args[1] + graph->plot.fontHeight, header->y());
        const orv::CRect right = graph->plot.HeaderRect();
        EXPECT_EQ(header->geometry(), QRect(right.left, right.top, right.Width(), right.Height()));
        // The real window's picture: the caption whole above the header.
        const QImage shot = graph->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(c.png)));
    }
}

// Height made flat (every value the same but for a tiny ripple): the logistic's break points
// have no curvature to give an error. No bar spans the plot's bottom edge, and no "±" in the
// equation window stands before an empty cell.
TEST_F(GraphWindowFaults, ALogisticOnFlatDataDrawsNoBarAcrossTheWindowAndNoLoneSign) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    float* values = doc->pxmas[static_cast<size_t>(height->m_nSlot)].get();
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i)
        if (!orv::IsMissing(values[i])) values[i] = 170.0f;
    NewCurve("Height", "Cholesterol", 0, -1, "Flat");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    graph->resize(900, 600);
    Pump();
    m_boxes->Clear();
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_LOGISTIC));
    ASSERT_EQ(graph->plot.type, 3);
    EXPECT_TRUE(m_boxes->Texts().empty());
    // The searched points' errors are not known, nor what comes from them.
    EXPECT_TRUE(orv::IsMissing(graph->plot.optBreakErr[0]));
    EXPECT_TRUE(orv::IsMissing(graph->plot.coefErr[1]));
    EXPECT_TRUE(orv::IsMissing(graph->plot.coefErr[2]));
    EXPECT_FALSE(orv::IsMissing(graph->plot.coefErr[3]));

    // No red stroke along the bottom edge of the plot.
    const orv::CRecordingDC dc = Drawing(graph);
    const int bottom = graph->plot.plotTop + graph->plot.plotHeight;
    const std::vector<orv::DcOp> ops(dc.Ops().begin(), dc.Ops().end());
    for (size_t i = 0; i + 1 < ops.size(); ++i)
        if (ops[i].name == "MoveTo" && ops[i + 1].name == "LineTo" && ops[i].args[1] == bottom &&
            ops[i + 1].args[1] == bottom)
            EXPECT_LE(ops[i + 1].args[0], ops[i].args[0]) << "a stroke along the bottom edge";
    EXPECT_TRUE(graph->grab().toImage().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("graph_flat_logistic.png")));

    // View/Curves/Info: every "±" is followed by a number.
    std::string text;
    orv::SetModalRunner<orv::CCurveFormulaDlg>([&](orv::CCurveFormulaDlg& dlg) {
        dlg.Create(nullptr, false);
        text = dlg.Text();
        return static_cast<int>(orv::IDOK);
    });
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_CURVES_INFO));
    ASSERT_FALSE(text.empty());
    const std::string sign = "\u00B1";
    int signs = 0;
    for (size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at + 1)) {
        ++signs;
        const size_t cell = at + sign.size() + 1;  // past the sign and its tab
        ASSERT_LT(cell, text.size());
        EXPECT_NE(text[cell], '\t') << text;
        EXPECT_NE(text[cell], '\r') << text;
    }
    // a2 (the level) keeps its error; a0 and a1 have none to show.
    const auto line = [&](const std::string& head) {
        const size_t at = text.find(head);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
    };
    EXPECT_NE(line("a[2]=\t").find(sign), std::string::npos) << text;
    EXPECT_EQ(line("a[0]=\t").find(sign), std::string::npos) << text;
    EXPECT_EQ(line("a[1]=\t").find(sign), std::string::npos) << text;
    EXPECT_GE(signs, 1);
}

TEST_F(GraphWindowFaults, EditCurveRenamesTheWindowAndItsWindowMenuEntry) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    NewCurve("Height", "Cholesterol", 0, -1, "Old name");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    QMenu* window = Frame()->FindPopup("Window");
    ASSERT_NE(window, nullptr);
    auto entries = [&] {
        emit window->aboutToShow();
        std::vector<std::string> out;
        for (QAction* a : window->actions())
            if (!a->isSeparator() && a->text().startsWith("&") && a->text().at(1).isDigit())
                out.push_back(a->text().toStdString());
        return out;
    };
    const std::vector<std::string> before = entries();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), "&" + std::to_string(before.size()) + " " + graph->plot.title);
    EXPECT_EQ(graph->plot.title.rfind("Old name", 0), 0u);

    orv::SetModalRunner<orv::CGraphPropertiesDlg>([](orv::CGraphPropertiesDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.SetDlgItemText(orv::CGraphPropertiesDlg::IDC_GRAPH_TITLE, "Height by cholesterol");
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
    EXPECT_EQ(graph->plot.title, "Height by cholesterol");
    EXPECT_EQ(graph->windowTitle().toStdString(), "Height by cholesterol");
    const std::vector<std::string> after = entries();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back(), "&" + std::to_string(after.size()) + " Height by cholesterol");
    // The drawing's title line says the same.
    EXPECT_NE(TextOp(Drawing(graph), "Height by cholesterol"), nullptr);
}

}  // namespace
