// The logarithm and stochastic fits chosen from the menu on the bundled example's Height
// against Cholesterol: neither model describes these points, so each says so and the window
// keeps the curve it had; pictures of the window after each for a person to look at.
#include <QImage>

#include "graph_fixture.h"

namespace {

using namespace orv_graphtest;

class GraphExampleFits : public GraphAppTest {};

TEST_F(GraphExampleFits, LogarithmAndStochasticSayTheyCannotFitAndKeepTheCurve) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    Frame()->MDIGetActive()->showNormal();
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    const std::string caption = graph->plot.caption;
    const double R = graph->plot.R;

    struct Case {
        uint32_t command;
        const char* message;
        const char* picture;
    };
    const Case cases[] = {
        {orv::res::ID_APPROX_LOGARITHM, "Logarithm model not applicable !", "graph_example_logarithm.png"},
        {orv::res::ID_APPROX_STOCHASTIC, "Stochastic model not applicable !", "graph_example_stochastic.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_boxes->Clear();
        Frame()->OnCommand(c.command);
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(graph->plot.type, 0);
        EXPECT_EQ(graph->plot.caption, caption);
        EXPECT_EQ(graph->plot.R, R);
        const QImage image = graph->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + c.picture));
    }
}

}  // namespace
