// The graph window on a sample: its size, title, icon and place in the document's window
// list, the refusal of a plot of fewer than two points, and a picture of a fitted curve.
#include <QImage>
#include <QMdiArea>

#include "graph_fixture.h"
#include "res/appres.h"

namespace {

using orv_apptest::Pump;

class GraphWindow : public orv_graphtest::GraphAppTest {};

TEST_F(GraphWindow, WindowTakesTwoThirdsJoinsAndLeavesTheDocumentAndShowsAFit) {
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
    // Icon 492, not another one of the program's.
    EXPECT_EQ(graph->windowIcon().pixmap(16, 16).toImage(), orv::res::LoadIcon(492).pixmap(16, 16).toImage());
    EXPECT_NE(graph->windowIcon().pixmap(16, 16).toImage(), orv::res::LoadIcon(493).pixmap(16, 16).toImage());
    EXPECT_EQ(doc->childWindows.size(), before + 1);
    EXPECT_TRUE(graph->IsGraphWindow());
    EXPECT_GT(graph->plot.nPoints, 2);
    EXPECT_FALSE(graph->Header()->isVisible());  // no curve yet

    // A two-interval polynomial: the first divider dragged to the middle, then refit.
    ASSERT_TRUE(graph->plot.Approximate(0));
    graph->UpdateHeader();
    graph->OnHeaderNotify(orv::HeaderNotify{orv::HDN_ENDTRACK, 0, graph->plot.dataWidth / 2, 0, {}});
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

TEST_F(GraphWindow, FewerThanTwoPointsOpenNoWindow) {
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
