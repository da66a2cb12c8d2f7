// View/Selected Pedigree in a sample window: the document's map takes the command that the
// sheet (or the navigator) does not handle, so the main frame's menu enables it there, shows
// its check mark while the mode is on, and the graphs of the sample mark the pedigree.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "app/strviev.h"
#include "graph_fixture.h"

namespace {

using namespace orv_apptest;

class SelectedPedigreeCommand : public orv_graphtest::GraphAppTest {
protected:
    void Focus(QWidget* w) {
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        w->setFocus(Qt::MouseFocusReason);
        Pump();
    }
    static orv::CSTrViev* TreeOf(orv::CVesku1View* view) {
        auto* frame = dynamic_cast<orv::CChildFrame1*>(view->GetParentFrame());
        if (frame == nullptr || frame->m_wndSplitter == nullptr) return nullptr;
        return dynamic_cast<orv::CSTrViev*>(frame->m_wndSplitter->GetPane(0, 0));
    }
};

TEST_F(SelectedPedigreeCommand, EnabledAndTogglingInTheSampleWindow) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    // A graph of the sample, then the sample window active again with a pedigree marked.
    NewCurve("Height", "Cholesterol");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    for (QMdiSubWindow* w : Frame()->MdiArea()->subWindowList()) w->showNormal();
    Frame()->MdiArea()->tileSubWindows();
    view->GetParentFrame()->MDIActivate();
    Focus(view);
    ASSERT_EQ(Frame()->GetActiveView(), view);
    ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    view->ScrollToPedigree(0);
    Pump();

    // The command reaches the document from the sheet's window: enabled, no check mark yet.
    orv::CCmdUI before = Frame()->QueryCommandUI(orv::res::ID_VIEW_SELECTED_PEDIGREE);
    EXPECT_TRUE(before.m_bEnabled);
    EXPECT_EQ(before.m_nCheck, 0);
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 0);
    graph->plot.nMarked = -1;  // painting counts the marked points; -1: not painted since

    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_VIEW_SELECTED_PEDIGREE));
    Pump();
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 1);
    EXPECT_EQ(Frame()->QueryCommandUI(orv::res::ID_VIEW_SELECTED_PEDIGREE).m_nCheck, 1);
    EXPECT_GT(graph->plot.nMarked, 0);  // the graph was repainted with the pedigree marked

    // From the navigator tree too (it passes the command on to its document).
    orv::CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    Focus(tree->Tree());
    ASSERT_EQ(Frame()->GetActiveView(), tree);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_VIEW_SELECTED_PEDIGREE).m_bEnabled);
    EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_VIEW_SELECTED_PEDIGREE));
    EXPECT_EQ(doc->m_nSelectedPedigreeMode, 0);
    EXPECT_EQ(Frame()->QueryCommandUI(orv::res::ID_VIEW_SELECTED_PEDIGREE).m_nCheck, 0);
}

}  // namespace
