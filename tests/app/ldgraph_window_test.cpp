// The linkage-disequilibrium graph windows: one per chromosome run with its title and
// rectangle, in the document's window list until closed (by the user or because the tables
// go), Edit/Copy and the accelerator's Copy putting the "Diagram" metafile on the clipboard,
// help 34, cells kept at 15 pixels in a narrow window, and a picture for a person to look at.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMimeData>
#include <cmath>

#include "app/ldgraph.h"
#include "framework/core/missing.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "graph_fixture.h"

namespace {

using orv_apptest::Pump;

class LdGraph : public orv_graphtest::GraphAppTest {
protected:
    orv::CMarkerSetDoc set;

    void SetUp() override {
        GraphAppTest::SetUp();
        ASSERT_TRUE(Start());
        Frame()->resize(1000, 800);
        Frame()->show();
        if (orv::CMDIChildWnd* active = Frame()->MDIGetActive()) active->showNormal();
        Pump();
    }
    void TearDown() override {
        orv::CloseLDGraphs(set);
        Pump();
        GraphAppTest::TearDown();
    }
    void AddMarker(const std::string& name, const std::string& chromosome, double position) {
        auto m = std::make_unique<orv::CMarker>();
        m->m_strName = name;
        m->m_strSecondName = chromosome;
        m->m_dPosition = position;
        set.markerList.push_back(std::move(m));
    }
    // Depth d; a pair k + 1 markers apart: D' = 0.95^(k + 1) x (0.7 + 0.3 cos i), r-square
    // D'^2 / 2, P = exp(-20 D'^2) (floored at 1e-7 as the computation stores it).
    void FillTables(int32_t depth) {
        set.ldDepth = depth;
        const size_t rows = set.LDRows();
        set.ldDPrime.assign(rows, std::vector<float>(static_cast<size_t>(depth)));
        set.ldPValue = set.ldRSquare = set.ldDPrime;
        for (size_t i = 0; i < rows; ++i)
            for (int32_t k = 0; k < depth; ++k) {
                const double d = std::pow(0.95, k + 1) * (0.7 + 0.3 * std::cos(static_cast<double>(i)));
                set.ldDPrime[i][static_cast<size_t>(k)] = static_cast<float>(d);
                set.ldRSquare[i][static_cast<size_t>(k)] = static_cast<float>(d * d / 2);
                set.ldPValue[i][static_cast<size_t>(k)] = static_cast<float>(std::max(std::exp(-20 * d * d), 1e-7));
            }
        set.ldRowsDone = static_cast<int32_t>(rows);
    }
    std::vector<orv::CLDGraph*> Graphs() const {
        std::vector<orv::CLDGraph*> graphs;
        for (orv::CSampleChildWindow* w : set.childWindows)
            if (auto* g = dynamic_cast<orv::CLDGraph*>(w)) graphs.push_back(g);
        return graphs;
    }
    QByteArray CopyBy(uint32_t id) {
        QGuiApplication::clipboard()->setText("before");
        Frame()->UpdateCommandUI();
        if (QAction* a = Frame()->FindCommandAction(id); a != nullptr && a->isEnabled()) a->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && data->hasFormat(orv::kMimeEmf) ? data->data(orv::kMimeEmf) : QByteArray();
    }
};

TEST_F(LdGraph, AWindowPerChromosomeInTheWindowListUntilClosed) {
    for (int k = 0; k < 4; ++k) AddMarker("rs" + std::to_string(k), "1", 1e7 + 1e6 * k);
    for (int k = 0; k < 3; ++k) AddMarker("D2S" + std::to_string(k), "2", 10.0 * k);
    AddMarker("X", "3", 5);
    FillTables(3);
    EXPECT_EQ(orv::OpenLDGraphs(set, orv::kLDRSquare), 2);
    Pump();
    const auto graphs = Graphs();
    ASSERT_EQ(graphs.size(), 2u);
    const QSize area = Frame()->MdiArea()->viewport()->size();
    const int32_t client[4] = {0, 0, area.width(), area.height()};
    const auto plans = orv::PlanLDGraphs(set, orv::kLDRSquare, client);
    const char* titles[] = {"Set 1 (R-Square)", "Set 2 (R-Square)"};
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(graphs[g]->windowTitle().toStdString(), titles[g]);
        EXPECT_EQ(graphs[g]->geometry(), QRect(plans[g].rect.left, plans[g].rect.top, plans[g].rect.Width(),
                                               plans[g].rect.Height()));
        EXPECT_FALSE(graphs[g]->isMaximized());
        EXPECT_EQ(graphs[g]->plot.measure, orv::kLDRSquare);
    }
    EXPECT_EQ(graphs[0]->plot.firstMarker, 0);
    EXPECT_EQ(graphs[0]->plot.lastMarker, 3);
    EXPECT_EQ(graphs[1]->plot.firstMarker, 4);
    EXPECT_EQ(graphs[1]->plot.lastMarker, 6);
    EXPECT_EQ(graphs[1]->plot.bandDepth, 2);
    // The canvas lays the plot out at its own size.
    EXPECT_EQ(graphs[0]->plot.clientWidth, graphs[0]->Canvas()->width());
    EXPECT_EQ(graphs[0]->plot.clientHeight, graphs[0]->Canvas()->height());

    // F1: help context 34.
    orv::ClearHelpRequests();
    graphs[0]->OnHelpInfo();
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 34u);

    // Closing leaves the list; the other stays.
    graphs[0]->close();
    Pump();
    ASSERT_EQ(Graphs().size(), 1u);
    EXPECT_EQ(Graphs()[0], graphs[1]);
    // The tables go: the rest close and forget the document.
    EXPECT_EQ(orv::CloseLDGraphs(set), 1);
    Pump();
    EXPECT_TRUE(Graphs().empty());
    EXPECT_EQ(orv::CloseLDGraphs(set), 0);

    // No run of two markers: nothing opens.
    orv::CMarkerSetDoc lonely;
    auto m = std::make_unique<orv::CMarker>();
    m->m_strSecondName = "1";
    lonely.markerList.push_back(std::move(m));
    EXPECT_EQ(orv::OpenLDGraphs(lonely, orv::kLDDPrime), 0);
    EXPECT_TRUE(lonely.childWindows.empty());
}

TEST_F(LdGraph, CopyPutsTheDiagramOnTheClipboard) {
    for (int k = 0; k < 5; ++k) AddMarker("rs" + std::to_string(k), "7", 2.0 * k);
    FillTables(4);
    ASSERT_EQ(orv::OpenLDGraphs(set, orv::kLDDPrime), 1);
    Pump();
    orv::CLDGraph* graph = Graphs().at(0);
    graph->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), graph);
    const QByteArray byMenu = CopyBy(orv::res::ID_EDIT_COPY_PICTURE);
    const QByteArray byKey = CopyBy(orv::res::ID_EDIT_COPY);
    ASSERT_FALSE(byMenu.isEmpty());
    EXPECT_EQ(byKey, byMenu);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());  // the clipboard's contents were replaced
    EXPECT_TRUE(data->hasFormat(orv::kMimePng));

    // The metafile: "Diagram", sized to the matrix and bands plus the margins.
    const orv::CLDGraphPlot& p = graph->plot;
    const orv::CEnhMetaFile diagram = graph->RecordDiagram();
    EXPECT_EQ(diagram.description, "Diagram");
    orv::CQtDC reference(graph->Canvas(), nullptr);
    EXPECT_EQ(diagram.frame,
              orv::MetaFileFrame(reference, p.matrixWidth + 50, 3 * 25 + 50 + p.nameBand + p.matrixHeight));
    EXPECT_FALSE(diagram.ops.empty());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(LdGraph, ANarrowWindowKeepsCellsOfFifteenPixels) {
    for (int k = 0; k < 30; ++k) AddMarker("rs" + std::to_string(100 + k), "1", 1e5 * k);
    FillTables(5);
    ASSERT_EQ(orv::OpenLDGraphs(set, orv::kLDPValue), 1);
    Pump();
    orv::CLDGraph* graph = Graphs().at(0);
    graph->resize(200, 300);
    Pump();
    EXPECT_LT(graph->Canvas()->width(), 15 * 30);
    EXPECT_EQ(graph->plot.cellWidth, 15);
    EXPECT_EQ(graph->plot.matrixWidth, 15 * 30);
}

TEST_F(LdGraph, Picture) {
    const char* names[] = {"rs10432", "rs2291", "D1S2130", "rs77", "rs5001", "rs618", "rs9090",
                           "D1S441",  "rs3123", "rs44",    "rs1299", "rs808"};
    double position = 1.02e7;
    for (int k = 0; k < 12; ++k) {
        AddMarker(names[k], "1", position);
        position += 2e5 + 1.3e5 * (k % 3);
    }
    AddMarker("rs1", "2", 5);
    FillTables(5);
    set.ldDPrime[3][1] = orv::kMissingFloat;  // a pair that could not be estimated
    set.ldDPrime[0][0] = 1.0f;
    ASSERT_EQ(orv::OpenLDGraphs(set, orv::kLDDPrime), 1);
    Pump();
    orv::CLDGraph* graph = Graphs().at(0);
    graph->resize(820, 560);
    Pump();
    QImage image = graph->Canvas()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Something red was painted (the darkest class at least).
    bool dark = false;
    for (int y = 0; y < image.height() && !dark; ++y)
        for (int x = 0; x < image.width() && !dark; ++x) dark = image.pixel(x, y) == qRgb(255, 5, 5);
    EXPECT_TRUE(dark);
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/ld_graph.png"));

    // The P-values of the same table, for the look of the exponent labels.
    ASSERT_EQ(orv::OpenLDGraphs(set, orv::kLDPValue), 1);
    Pump();
    orv::CLDGraph* pvalues = Graphs().at(1);
    pvalues->resize(820, 560);
    Pump();
    EXPECT_TRUE(pvalues->Canvas()->grab().toImage().save(QString(ORV_TEST_ARTIFACT_DIR) + "/ld_graph_pvalue.png"));
}

}  // namespace
