// Exponent, normal and logistic fits chosen from the Approximation menu on points whose fit
// ends further from them than their mean: each says so and the graph window keeps the curve
// it had; pictures of the window after each for a person to look at.
#include <QImage>

#include "graph_fixture.h"

namespace {

using namespace orv_graphtest;

class GraphFitWorseThanMean : public GraphAppTest {
protected:
    // The trait sample (13 members) with two pairs of traits: X and a spike of Y at one
    // point; and points whose constant-linear-constant fit is hardly better than their mean.
    orv::CVesku1Doc* OpenPoints() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) {
            orv::smptest::MakeTraitSample(doc);
            const float R = orv::kMissingFloat;
            orv::smptest::AddTrait<float>(doc, 6, orv::TraitChar::kReal, "Place",
                                          {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, R, R, R}, R);
            orv::smptest::AddTrait<float>(doc, 7, orv::TraitChar::kReal, "Spike",
                                          {0, 0, 0, 0, 100, 0, 0, 0, 0, 0, R, R, R}, R);
            orv::smptest::AddTrait<float>(doc, 8, orv::TraitChar::kReal, "Dose",
                                          {2.176f, 9.262f, 9.132f, 8.045f, 5.705f, 2.467f, 1.108f, 5.346f, 9.734f,
                                           7.518f, 0.806f, R, R},
                                          R);
            orv::smptest::AddTrait<float>(doc, 9, orv::TraitChar::kReal, "Response",
                                          {0.384f, 0.224f, 0.533f, 0.513f, 0.088f, 0.794f, 0.704f, 0.987f, 0.958f,
                                           0.896f, 0.579f, R, R},
                                          R);
        });
        return view != nullptr ? view->GetDocument() : nullptr;
    }
};

TEST_F(GraphFitWorseThanMean, MenuFitsWorseThanTheMeanSayTheyCannotFitAndKeepTheCurve) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenPoints(), nullptr);
    struct Case {
        const char* y;
        const char* x;
        uint32_t command;
        const char* message;
        const char* picture;
    };
    const Case cases[] = {
        {"Spike", "Place", orv::res::ID_APPROX_EXPONENT, "Exponent model not applicable !", "graph_worse_exponent.png"},
        {"Spike", "Place", orv::res::ID_APPROX_NORMAL, "Normal model not applicable !", "graph_worse_normal.png"},
        {"Response", "Dose", orv::res::ID_APPROX_LOGISTIC, "Logistic model not applicable !",
         "graph_worse_logistic.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        NewCurve(c.y, c.x);
        orv::CChildGraph* graph = ActiveGraph();
        ASSERT_NE(graph, nullptr);
        graph->showNormal();
        ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
        const std::string caption = graph->plot.caption;
        const double R = graph->plot.R;
        const int nCoef = graph->plot.nCoef;
        const std::vector<double> coef(std::begin(graph->plot.coef), std::end(graph->plot.coef));
        m_boxes->Clear();
        EXPECT_TRUE(Frame()->QueryCommandUI(c.command).m_bEnabled);
        Frame()->OnCommand(c.command);
        Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(graph->plot.type, 0);
        EXPECT_EQ(graph->plot.caption, caption);
        EXPECT_EQ(graph->plot.R, R);
        EXPECT_EQ(graph->plot.nCoef, nCoef);
        EXPECT_EQ(std::vector<double>(std::begin(graph->plot.coef), std::end(graph->plot.coef)), coef);
        const QImage image = graph->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + c.picture));
    }
}

}  // namespace
