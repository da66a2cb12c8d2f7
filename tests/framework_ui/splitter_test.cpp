// The static splitter: its panes and the active view.
#include <gtest/gtest.h>


#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

// The new sample's frame has two panes in row 0. The right pane, column 1, starts as the active
// view, and each pane gets one initial update.
TEST_F(FwMdi, SplitterPanesAndActiveView) {
    TestDoc* doc = NewSample();
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<TestFrame*>(main->MDIGetActive());
    ASSERT_NE(frame, nullptr);
    auto* right = dynamic_cast<TestView*>(frame->splitter->GetPane(0, 1));
    auto* left = dynamic_cast<TestView*>(frame->splitter->GetPane(0, 0));
    ASSERT_TRUE(right && left);
    EXPECT_EQ(frame->GetActiveView(), right);
    EXPECT_EQ(doc->GetViews().size(), 2u);
    EXPECT_EQ(right->initialUpdates, 1);
    EXPECT_EQ(left->initialUpdates, 1);
    // Two to one, to the pixel that the frame's width rounds.
    EXPECT_NEAR(frame->splitter->sizes()[1], frame->splitter->sizes()[0] * 2, 2);
    EXPECT_EQ(right->objectName(), "59649");
    int before = right->updates;
    // With no sender given, every view is updated, and the right pane gets one update.
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(right->updates, before + 1);
    // The next-pane command moves activation from the right pane to the left; the titles still
    // read Untitled.
    main->OnCommand(ID_NEXT_PANE);
    EXPECT_EQ(frame->GetActiveView(), left);
    EXPECT_EQ(frame->windowTitle(), "Untitled");
    EXPECT_EQ(main->windowTitle(), "ORV - Untitled");
}

}  // namespace
