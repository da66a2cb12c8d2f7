// One message, one caption: a refusal shows the same text under the same caption whichever
// way the user reaches it. While a run works on a Simulation study, Sample/Close, the
// window's close box, the Delete key and a double click on a statistic in the tree, and
// Serial/Clear Iterations all refuse with "Simulation in progress !", which has no caption
// of its own and so shows the program's title.
#include <QTest>

#include "framework/ui/mdichild.h"
#include "res/resource.h"
#include "serial/statvalue.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

class OneCaptionPerMessage : public SimWindowTest {};

TEST_F(OneCaptionPerMessage, SimulationInProgressOnEveryPath) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) {
        MakeSimulation(doc, 3);
        auto stat = std::make_unique<CStatValue>();
        stat->name = "S1";
        stat->mode = CStatValue::kOneValue;
        doc.statValues.push_back(std::move(stat));
    });
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = DocOf(view);
    CSimulFrame* frame = FrameOf(view);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(tree, nullptr);
    const SimNode* statNode = tree->model.Find(doc->statValues[0].get());
    ASSERT_NE(statNode, nullptr);

    // What a serial run marks on the document while it works.
    doc->runningMark = 1;
    struct Path {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Path> paths = {
        {"Sample/Close", [&] { Frame()->OnCommand(r::ID_FILE_CLOSE); }},
        {"the window's close box", [&] { frame->close(); }},
        {"the Delete key on a statistic",
         [&] {
             tree->SelectNode(statNode);
             QTest::keyClick(tree->Tree(), Qt::Key_Delete);
         }},
        {"a double click on a statistic",
         [&] {
             QTreeWidgetItem* item = tree->ItemOf(statNode);
             ASSERT_NE(item, nullptr);
             tree->Tree()->scrollToItem(item);
             const QPoint at = tree->Tree()->visualItemRect(item).center();
             // A double click: a click, then the second press that the system reports as double.
             QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseDClick(tree->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
         }},
        {"Serial/Clear Iterations", [&] { Run(view, r::ID_CLEAR_ITERATIONS); }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        frame->MDIActivate();
        orv_apptest::Pump();
        m_boxes->Clear();
        p.act();
        orv_apptest::Pump();
        const auto boxes = m_boxes->Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Simulation in progress !");
        EXPECT_EQ(boxes[0].caption, "vesku1");  // no caption of its own: the program's title
    }
    // Nothing was closed, deleted or cleared.
    EXPECT_EQ(doc->m_pFrame, frame);
    EXPECT_EQ(doc->statValues.size(), 1u);
    EXPECT_EQ(doc->seance.iterations.size(), 3u);
    doc->runningMark = 0;
}

}  // namespace
