// The serial graph's windows: one per chromosome by distance (titles, axes, rectangles, the
// document's window list), none for fewer than 2 points (and the user told why), the drawing (red
// and green points, none when every point has one X, X labels in millions, the caption band,
// the marker axis), the disabled commands, help 28, Copy "Structure", and a picture.
#include <QImage>
#include <QMdiArea>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/core/symbolfont.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/help.h"
#include "res/appres.h"
#include "serialgraph_fixture.h"

namespace {

using orv_apptest::Pump;

class SerialGraph : public orv_serialgraphtest::SerialGraphAppTest {
protected:
    // Points drawn: the flat 6 x 2 rectangles in the given colour.
    static int PointsDrawn(const orv::CRecordingDC& dc, orv::COLORREF colour) {
        int n = 0;
        orv::COLORREF pen = 0;
        for (const orv::DcOp& op : dc.Ops()) {
            if (op.name == "SelectPen" && op.args.size() >= 3) pen = static_cast<orv::COLORREF>(op.args[2]);
            if (op.name == "Rectangle" && op.args.size() == 4 && op.args[2] - op.args[0] == 6 &&
                op.args[3] - op.args[1] == 2 && pen == colour)
                ++n;
        }
        return n;
    }
    static std::vector<std::string> Texts(const orv::CRecordingDC& dc) {
        std::vector<std::string> t;
        for (const orv::DcOp& op : dc.Ops())
            if (op.name == "TextOut") t.push_back(op.text);
        return t;
    }
};

TEST_F(SerialGraph, ByDistanceOpensAWindowPerChromosome) {
    ASSERT_TRUE(Start());
    Frame()->resize(1000, 800);
    Frame()->show();  // a window of a hidden frame is placed again when the frame shows
    // A window opened over a maximised one (the start's new document) opens maximised.
    if (orv::CMDIChildWnd* active = Frame()->MDIGetActive()) active->showNormal();
    Pump();
    MakeSet(6);
    orv::CStatValue* st = Stat("Wave", "[A.1]>0", "[A.1]", "[B.1]");
    EXPECT_EQ(set.OpenSerialGraphs(st, "S2", 1), 2);
    Pump();
    const auto graphs = SerialGraphs();
    ASSERT_EQ(graphs.size(), 2u);
    int32_t client[4] = {0, 0, 0, 0};
    const QSize area = Frame()->MdiArea()->viewport()->size();
    client[2] = area.width();
    client[3] = area.height();
    const auto groups = set.SerialGraphGroups(1, client);
    for (size_t g = 0; g < 2; ++g) {
        orv::CSerialGraph* w = graphs[g];
        const std::string chromosome = std::to_string(g + 1);
        SCOPED_TRACE(chromosome);
        // The window's caption lacks the set that the plot's title names.
        EXPECT_EQ(w->windowTitle().toStdString(), "Wave for trait S2");
        EXPECT_EQ(w->plot.title, "Wave for trait S2 (Set " + chromosome + ")");
        EXPECT_EQ(w->plot.xTitle, "Distance");
        EXPECT_EQ(w->plot.yTitle, "Wave");
        EXPECT_EQ(w->plot.groupName, st->GetFilterTitle());
        EXPECT_EQ(w->chromosome, chromosome);
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(w->geometry(), QRect(groups[g].left, groups[g].top, groups[g].right - groups[g].left,
                                       groups[g].bottom - groups[g].top));
        EXPECT_EQ(w->windowIcon().pixmap(16, 16).toImage(), orv::res::LoadIcon(492).pixmap(16, 16).toImage());
        // Six markers: six red values and five sets of four green replicates (none after the last).
        EXPECT_EQ(w->plot.nPoints, 6 + 5 * 4);
        EXPECT_EQ(w->redReplicates, 0);
        EXPECT_EQ(w->greenReplicates, 4);
        EXPECT_EQ(w->markersShown, 6);
        EXPECT_EQ(w->markerCount, 12);
        EXPECT_EQ(w->captionCopy, "Filter: [A.1]>0 Red: [A.1] Green: [B.1]");
        EXPECT_GT(w->labelBand, 0);
        EXPECT_EQ(w->plot.marginBottom, 50 + w->labelBand + 20);
        // The data's extents; the axes reach a small share of the range beyond them.
        EXPECT_DOUBLE_EQ(w->plot.xMin, 1e7);
        EXPECT_DOUBLE_EQ(w->plot.xMax, 1e7 + 7.5e5 * 5);
        const double pad = orv::CSerialGraph::kInnerMargin * 7.5e5 * 5;
        EXPECT_DOUBLE_EQ(w->plot.axXMin, 1e7 - pad);
        EXPECT_DOUBLE_EQ(w->plot.axXMax, 1e7 + 7.5e5 * 5 + pad);
    }
    // The copy of a window is its plot, described "Structure".
    EXPECT_EQ(graphs[0]->RecordPlot().description, "Structure");
    CloseGraphs();
    EXPECT_TRUE(SerialGraphs().empty());
}

TEST_F(SerialGraph, FewerThanTwoPointsOpenNoWindowAndSayWhy) {
    ASSERT_TRUE(Start());
    MakeSet(3);
    orv::MessageBoxRecorder boxes;
    // No iteration passes the filter; then a trait that has none.
    EXPECT_EQ(set.OpenSerialGraphs(Stat("None", "[A.1]>100", "[A.1]", ""), "S1", 0), 0);
    EXPECT_EQ(set.OpenSerialGraphs(Stat("Other", "", "[A.1]", ""), "S9", 0), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "<None> has fewer than two values for trait S1: there is nothing to draw.",
                                 "<Other> has fewer than two values for trait S9: there is nothing to draw."}));
    EXPECT_TRUE(SerialGraphs().empty());
    // A value that does not compile is reported and the graphs are tried all the same; the
    // reason no window opened is then that one, not the number of points.
    boxes.Clear();
    EXPECT_EQ(set.OpenSerialGraphs(Stat("Bad", "", "[Q.1]", ""), "S1", 0), 0);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), orv::CMarkerSetDoc::kMsgDisplayNotValid);
}

TEST_F(SerialGraph, DrawingPointsAxesCaptionAndMarkerNames) {
    ASSERT_TRUE(Start());
    Frame()->resize(1000, 800);
    MakeSet(5);
    EXPECT_EQ(set.OpenSerialGraphs(Stat("Wave", "", "[A.1]", "[A.1]*2"), "S1", 0), 1);
    Pump();
    orv::CSerialGraph* g = SerialGraphs().at(0);
    EXPECT_EQ(g->windowTitle().toStdString(), "Wave for trait S1");
    EXPECT_EQ(g->plot.title, "Wave for trait S1");
    EXPECT_EQ(g->plot.xTitle, "Markers");
    orv::CRecordingDC dc;
    g->DrawInto(dc, false);
    EXPECT_EQ(PointsDrawn(dc, orv::kSerialRedColour), 10);
    EXPECT_EQ(PointsDrawn(dc, orv::kSerialGreenColour), 10);
    const auto texts = Texts(dc);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    // Every marker's name (ten markers, room enough), the caption's terms, no fit statistics.
    for (const auto& m : set.markerList) EXPECT_TRUE(has(m->m_strName)) << m->m_strName;
    EXPECT_TRUE(has(" Red: [A."));
    EXPECT_TRUE(has(orv::SymbolFontText("Q")));  // the recombination fraction's symbol
    EXPECT_TRUE(has("]"));
    EXPECT_TRUE(has(" Green: [A."));
    for (const std::string& t : texts) EXPECT_EQ(t.find("LH ="), std::string::npos) << t;
    // Marker numbers on the X axis as FormatNumber gives them.
    EXPECT_TRUE(has(orv::FormatNumber(2)));
    CloseGraphs();

    // By distance the X ticks (10 to 13 million) read in millions.
    EXPECT_EQ(set.OpenSerialGraphs(Stat("Dist", "", "[A.1]", ""), "S1", 1), 2);
    Pump();
    orv::CRecordingDC byDistance;
    SerialGraphs().at(0)->DrawInto(byDistance, false);
    const auto dt = Texts(byDistance);
    EXPECT_NE(std::find(dt.begin(), dt.end(), orv::FormatNumber(11)), dt.end());
    EXPECT_EQ(std::find(dt.begin(), dt.end(), orv::FormatNumber(11000000)), dt.end());
    CloseGraphs();
}

TEST_F(SerialGraph, EqualXDrawsTheAxesButNoPoint) {
    ASSERT_TRUE(Start());
    MakeSet(1, false);  // one marker per chromosome: marker numbers 1 and 2
    // The value only on the first marker: red and green on X = 1.
    EXPECT_EQ(set.OpenSerialGraphs(Stat("One", "[A.1]<2.1", "[A.1]", "[A.1]+1"), "S1", 0), 1);
    Pump();
    orv::CSerialGraph* g = SerialGraphs().at(0);
    EXPECT_EQ(g->plot.nPoints, 2);
    orv::CRecordingDC dc;
    g->DrawInto(dc, false);
    EXPECT_EQ(PointsDrawn(dc, orv::kSerialRedColour) + PointsDrawn(dc, orv::kSerialGreenColour), 0);
    // The frame is drawn.
    const auto rects = dc.OpStrings({"Rectangle"});
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0], "Rectangle(" + std::to_string(g->plot.plotLeft) + "," + std::to_string(g->plot.plotTop) +
                            "," + std::to_string(g->plot.plotLeft + g->plot.plotWidth) + "," +
                            std::to_string(g->plot.plotTop + g->plot.plotHeight) + ")");
    CloseGraphs();
}

TEST_F(SerialGraph, AddCurveFindAndMarkAreDisabledAndHelpIs28) {
    ASSERT_TRUE(Start());
    MakeSet(4);
    ASSERT_EQ(set.OpenSerialGraphs(Stat("Wave", "", "[A.1]", ""), "S1", 0), 1);
    Pump();
    orv::CSerialGraph* g = SerialGraphs().at(0);
    g->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), g);
    // A picked point would enable Find and Mark in a scatter plot.
    g->plot.picked = 1;
    for (uint32_t id : {orv::res::ID_ADD_CURVE, orv::res::ID_EDIT_FIND, orv::res::ID_SHOW_PEDIGREE})
        EXPECT_FALSE(Frame()->QueryCommandUI(id).m_bEnabled) << id;
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY_PICTURE).m_bEnabled);
    orv::ClearHelpRequests();
    EXPECT_TRUE(g->OnHelpInfo());
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 28u);
    CloseGraphs();
}

TEST_F(SerialGraph, Screenshot) {
    ASSERT_TRUE(Start());
    Frame()->resize(1200, 900);
    Pump();
    MakeSet(40);
    ASSERT_EQ(set.OpenSerialGraphs(Stat("Wave", "[A.1]>1.2", "[A.1]", "[B.1]"), "S1", 1), 2);
    Pump();
    orv::CSerialGraph* g = SerialGraphs().at(0);
    g->resize(1000, 650);
    Pump();
    QImage image = g->Canvas()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/serial_graph.png"));
    int red = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(200, 0, 0)) ++red;
            if (p == qRgb(0, 200, 0)) ++green;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    CloseGraphs();
}

}  // namespace
