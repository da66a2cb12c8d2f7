// Ctrl+C and Ctrl+Insert (the accelerator's Copy, 57634) in a graph window (a scatter plot,
// a serial graph) copy the plot as Edit/Copy does; in the sample window they keep doing what
// they did.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "framework/ui/clipboard.h"
#include "graph_fixture.h"
#include "serialgraph_fixture.h"

namespace {

using orv_apptest::Pump;

class GraphCopyShortcut : public orv_serialgraphtest::SerialGraphAppTest {
protected:
    // What the clipboard holds as the metafile after the command (empty when no picture).
    QByteArray CopyBy(uint32_t id) {
        QGuiApplication::clipboard()->setText("before");
        Frame()->UpdateCommandUI();
        if (QAction* a = Frame()->FindCommandAction(id); a != nullptr && a->isEnabled()) a->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr && data->hasFormat(orv::kMimeEmf) ? data->data(orv::kMimeEmf) : QByteArray();
    }
};

TEST_F(GraphCopyShortcut, BothKeysCopyTheGraphAsEditCopyDoes) {
    ASSERT_TRUE(Start());
    ASSERT_NE(OpenExample(), nullptr);
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    // The shortcut's action carries both keys.
    QAction* copy = Frame()->FindCommandAction(orv::res::ID_EDIT_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Insert")}));
    EXPECT_EQ(Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY).m_bEnabled,
              Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY_PICTURE).m_bEnabled);

    const QByteArray byMenu = CopyBy(orv::res::ID_EDIT_COPY_PICTURE);
    const QByteArray byKey = CopyBy(orv::res::ID_EDIT_COPY);
    ASSERT_FALSE(byMenu.isEmpty());
    EXPECT_EQ(byKey, byMenu);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_EQ(graph->RecordPlot().description, "Structure");

    // Back in the sample window the key copies no graph.
    graph->close();
    Pump();
    ASSERT_EQ(ActiveGraph(), nullptr);
    EXPECT_TRUE(CopyBy(orv::res::ID_EDIT_COPY).isEmpty());
}

TEST_F(GraphCopyShortcut, BothKeysCopyASerialGraphAsEditCopyDoes) {
    ASSERT_TRUE(Start());
    MakeSet(5);
    ASSERT_EQ(set.OpenSerialGraphs(Stat("Wave", "", "[A.1]", "[B.1]"), "S1", 0), 1);
    Pump();
    orv::CSerialGraph* graph = SerialGraphs().at(0);
    graph->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), graph);
    EXPECT_EQ(Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY).m_bEnabled,
              Frame()->QueryCommandUI(orv::res::ID_EDIT_COPY_PICTURE).m_bEnabled);
    const QByteArray byMenu = CopyBy(orv::res::ID_EDIT_COPY_PICTURE);
    const QByteArray byKey = CopyBy(orv::res::ID_EDIT_COPY);
    ASSERT_FALSE(byMenu.isEmpty());
    EXPECT_EQ(byKey, byMenu);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    EXPECT_EQ(graph->RecordPlot().description, "Structure");
    CloseGraphs();
}

}  // namespace
