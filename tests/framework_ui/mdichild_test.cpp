// MDI child frames: closing, numbered second windows, a frame of no document.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

// A window of no document (a model window): its own client, its own commands, then the
// application's; it closes without asking.
class ModelWindow : public orv::CMDIChildWnd {
    DECLARE_COMMAND_MAP()
public:
    bool OnCreateClient(orv::CCreateContext*) override {
        setWidget(new QWidget);
        return true;
    }
    void OnParameters() { g_log.push_back("model:parameters"); }
};
BEGIN_COMMAND_MAP(ModelWindow, orv::CMDIChildWnd)
    ON_COMMAND(ID_MODEL_PARAMETERS, OnParameters)
END_COMMAND_MAP()

TEST_F(FwMdi, CloseAsksToSaveAndCanBeRefused) {
    orv::MessageBoxRecorder boxes;
    TestDoc* doc = NewSample();
    orv::CMDIChildWnd* frame = main->MDIGetActive();

    doc->busy = true;  // the frame refuses
    frame->close();
    Flush();
    EXPECT_EQ(main->ChildFrames().size(), 1u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Maximization is in progress !!"});

    doc->busy = false;
    doc->SetModifiedFlag(true);
    boxes.Clear();
    boxes.Answer(orv::IDCANCEL);
    frame->close();
    Flush();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to Untitled?");
    EXPECT_EQ(boxes.Boxes()[0].flags & orv::MB_TYPEMASK, orv::MB_YESNOCANCEL);
    EXPECT_EQ(main->ChildFrames().size(), 1u);

    boxes.Answer(orv::IDNO);
    frame->close();
    Flush();
    EXPECT_TRUE(main->ChildFrames().empty());
    EXPECT_TRUE(app->GetDocManager().GetOpenDocuments().empty());  // the document went with its last view
}

TEST_F(FwMdi, SecondWindowOfADocumentIsNumbered) {
    orv::MessageBoxRecorder boxes;
    TestDoc* doc = NewSample();
    orv::CMDIChildWnd* first = main->MDIGetActive();
    EXPECT_EQ(first->windowTitle(), "Untitled");
    main->OnCommand(ID_WINDOW_NEW);
    orv::CMDIChildWnd* second = main->MDIGetActive();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetActiveDocument(), doc);
    EXPECT_EQ(first->windowTitle(), "Untitled:1");
    EXPECT_EQ(second->windowTitle(), "Untitled:2");
    second->close();  // not the last window: closes without asking
    Flush();
    EXPECT_EQ(first->windowTitle(), "Untitled");
    EXPECT_TRUE(boxes.Boxes().empty());
    main->OnCommand(ID_WINDOW_NEW);  // deleting the main frame with two windows of one document
}

TEST_F(FwMdi, ChildFrameWithoutDocument) {
    orv::MessageBoxRecorder boxes;
    NewSample();
    auto* model = new ModelWindow;
    ASSERT_TRUE(model->LoadFrame(main, nullptr));
    model->setWindowTitle("I");
    model->show();
    model->MDIActivate();
    EXPECT_EQ(main->MDIGetActive(), model);
    EXPECT_EQ(main->GetActiveDocument(), nullptr);
    EXPECT_TRUE(main->OnCommand(ID_MODEL_PARAMETERS));
    EXPECT_TRUE(main->OnCommand(ID_APP_ABOUT));
    EXPECT_FALSE(main->QueryCommandUI(ID_SAMPLE_IMPORT).m_bEnabled);  // the sample's view is not on this route
    EXPECT_EQ(g_log, (std::vector<std::string>{"model:parameters", "app:about"}));
    model->close();
    Flush();
    EXPECT_EQ(main->ChildFrames().size(), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
