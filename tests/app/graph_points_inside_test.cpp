// The scatter plot's points at the data's extremes lie inside the plot frame, not on it, as
// the serial graph's do: the plot opened through View/Curves/New on the bundled example,
// drawn into a recording device, large and small.
#include <QImage>
#include <algorithm>

#include "framework/core/dc.h"
#include "graph_fixture.h"

namespace {

using orv_apptest::Pump;

class GraphPointsInsideFrame : public orv_graphtest::GraphAppTest {};

TEST_F(GraphPointsInsideFrame, ExtremePointsAndTheirSymbolsLieInsideTheFrame) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    Frame()->resize(1000, 800);
    Frame()->MDIGetActive()->showNormal();
    Pump();
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    const auto& p = graph->plot;
    ASSERT_GT(p.nPoints, 2);
    for (const QSize size : {QSize(900, 650), QSize(420, 340)}) {
        SCOPED_TRACE(size.width());
        graph->resize(size);
        Pump();
        const int left = p.plotLeft, top = p.plotTop, right = p.plotLeft + p.plotWidth,
                  bottom = p.plotTop + p.plotHeight;
        orv::CRecordingDC dc;
        graph->DrawInto(dc, false);
        // The point symbols: circles of radius 3 (6 x 6 boxes); each strictly inside the frame.
        int points = 0;
        int minX = right, maxX = left, minY = bottom, maxY = top;
        for (const orv::DcOp& op : dc.Ops()) {
            if (op.name != "Ellipse" || op.args.size() != 4 || op.args[2] - op.args[0] != 6 ||
                op.args[3] - op.args[1] != 6)
                continue;
            ++points;
            EXPECT_GT(op.args[0], left) << op.args[0];
            EXPECT_LT(op.args[2], right) << op.args[2];
            EXPECT_GT(op.args[1], top) << op.args[1];
            EXPECT_LT(op.args[3], bottom) << op.args[3];
            minX = std::min(minX, op.args[0]), maxX = std::max(maxX, op.args[2]);
            minY = std::min(minY, op.args[1]), maxY = std::max(maxY, op.args[3]);
        }
        EXPECT_EQ(points, p.nPoints);
        // The extremes stay near the frame: the margin is small.
        EXPECT_LT(minX - left, p.plotWidth / 10);
        EXPECT_LT(right - maxX, p.plotWidth / 10);
        EXPECT_LT(minY - top, p.plotHeight / 10);
        EXPECT_LT(bottom - maxY, p.plotHeight / 10);
        if (size.width() == 420)
            EXPECT_TRUE(graph->Canvas()->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) +
                                                                "/graph_points_inside.png"));
    }
    graph->close();
    Pump();
}

}  // namespace
