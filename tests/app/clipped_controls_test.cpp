// The serial graph's points at the data's extremes lie inside the plot frame, not on it,
// whether the window is large or small and by marker or by distance.
#include <QImage>

#include "framework/core/dc.h"
#include "serialgraph_fixture.h"

namespace {

using orv_apptest::Pump;

class ClippedControls : public orv_serialgraphtest::SerialGraphAppTest {};

TEST_F(ClippedControls, SerialGraphPointsLieInsideTheFrame) {
    ASSERT_TRUE(Start());
    Frame()->resize(1000, 800);
    MakeSet(12);
    struct Case {
        const char* name;
        int byDistance;
        int width, height;
    };
    const std::vector<Case> cases = {{"by marker, large", 0, 900, 650}, {"by marker, small", 0, 420, 360},
                                     {"by distance", 1, 700, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(set.OpenSerialGraphs(Stat("Wave", "", "[A.1]", "[A.1]*2"), "S1", c.byDistance), 1);
        Pump();
        orv::CSerialGraph* g = SerialGraphs().at(0);
        g->resize(c.width, c.height);
        Pump();
        const auto& p = g->plot;
        const int left = p.plotLeft, top = p.plotTop, right = p.plotLeft + p.plotWidth,
                  bottom = p.plotTop + p.plotHeight;
        orv::CRecordingDC dc;
        g->DrawInto(dc, false);
        // The points: the flat 6 x 2 rectangles in a series' pen; each strictly inside the frame.
        int points = 0;
        int minX = right, maxX = left, minY = bottom, maxY = top;
        bool seriesPen = false;
        for (const orv::DcOp& op : dc.Ops()) {
            if (op.name == "SelectPen" && op.args.size() >= 3) {
                const auto colour = static_cast<orv::COLORREF>(op.args[2]);
                seriesPen = colour == orv::kSerialRedColour || colour == orv::kSerialGreenColour;
            }
            if (op.name != "Rectangle" || !seriesPen || op.args.size() != 4 || op.args[2] - op.args[0] != 6 ||
                op.args[3] - op.args[1] != 2)
                continue;
            ++points;
            EXPECT_GT(op.args[0], left) << op.args[0];
            EXPECT_LT(op.args[2], right) << op.args[2];
            EXPECT_GT(op.args[1], top) << op.args[1];
            EXPECT_LT(op.args[3], bottom) << op.args[3];
            minX = std::min(minX, op.args[0]), maxX = std::max(maxX, op.args[2]);
            minY = std::min(minY, op.args[1]), maxY = std::max(maxY, op.args[3]);
        }
        EXPECT_EQ(points, 2 * 12 * (c.byDistance != 0 ? 1 : 2));
        // The extremes stay near the frame: the margin is small.
        EXPECT_LT(minX - left, p.plotWidth / 10);
        EXPECT_LT(right - maxX, p.plotWidth / 10);
        EXPECT_LT(minY - top, p.plotHeight / 10);
        EXPECT_LT(bottom - maxY, p.plotHeight / 10);
        if (c.width == 420)
            EXPECT_TRUE(g->Canvas()->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/clipped_serial_graph.png"));
        CloseGraphs();
    }
}

}  // namespace
