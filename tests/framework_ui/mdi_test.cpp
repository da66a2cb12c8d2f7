// Frames, views, menus and documents on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QListWidget>
#include <QStatusBar>
#include <QTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>

#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/mdi.h"
#include "framework/ui/winapp.h"
#include "tests/common/qt_app.h"
#include "res/resource.h"

namespace {

using namespace orv::res;
using orv::CCmdUI;

// Record of handler calls in call order; SetUp empties it before each test.
std::vector<std::string> g_log;

// A document with a command map of its own: Import is greyed while it is "busy".
class TestDoc : public orv::CDocument {
    DECLARE_COMMAND_MAP()
public:
    // Read both by the Import update handler and by the frame's close; while true, both say no.
    bool busy = false;
    int contentsDeleted = 0;
    void DeleteContents() override { ++contentsDeleted; }
    void OnUpdateImport(CCmdUI* ui) { ui->Enable(!busy); }
    void OnStatistics() { g_log.push_back("doc:statistics"); }
};
BEGIN_COMMAND_MAP(TestDoc, orv::CDocument)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_IMPORT, OnUpdateImport)
    ON_COMMAND(ID_VIEW_STATISTICS, OnStatistics)
END_COMMAND_MAP()

class TestView : public orv::CView {
    DECLARE_COMMAND_MAP()
public:
    int initialUpdates = 0, updates = 0;
    bool internal = true;
    void OnInitialUpdate() override { ++initialUpdates; orv::CView::OnInitialUpdate(); }
    void OnUpdate(orv::CViewBase* s, intptr_t h, orv::CObject* o) override { ++updates; orv::CView::OnUpdate(s, h, o); }
    // Red 10x10 square at the origin, then a blue line at y=20 from x=0 to x=30;
    // ViewDrawsThroughThePainter checks exactly these pixels.
    void OnDraw(orv::CDC* pDC) override {
        pDC->FillSolidRect({0, 0, 10, 10}, orv::RGB(255, 0, 0));
        pDC->SelectPen({orv::PS_SOLID, 1, orv::RGB(0, 0, 255)});
        pDC->MoveTo(0, 20);
        pDC->LineTo(30, 20);
    }
    void OnImport() { g_log.push_back("view:import"); }
    void OnPrint() { g_log.push_back("view:print"); }
    // Shows the printer of the shell command being run, or "-" outside one.
    void OnPrintDirect() {
        orv::CCommandLineInfo* info = orv::AfxGetApp()->m_pCmdInfo;
        g_log.push_back("view:print-direct " + (info != nullptr ? info->m_strPrinterName : std::string("-")));
    }
    void OnInternal() { internal = !internal; }
    void OnUpdateInternal(CCmdUI* ui) { ui->SetCheck(internal ? 1 : 0); }
};
BEGIN_COMMAND_MAP(TestView, orv::CView)
    ON_COMMAND(ID_SAMPLE_IMPORT, OnImport)
    ON_COMMAND(ID_FILE_PRINT, OnPrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
    ON_COMMAND(ID_INTERNAL_PARAMETERS, OnInternal)
    ON_UPDATE_COMMAND_UI(ID_INTERNAL_PARAMETERS, OnUpdateInternal)
END_COMMAND_MAP()

// A frame split in a tree-like left pane and the main view on the right; refuses to
// close while its document is busy.
class TestFrame : public orv::CMDIChildWnd {
public:
    orv::CSplitterWnd* splitter = nullptr;
    // Right pane: the template's view at width 200; left pane: a TestView at width 100. Either
    // failure aborts creation. The right pane is made active.
    bool OnCreateClient(orv::CCreateContext* ctx) override {
        splitter = new orv::CSplitterWnd;
        splitter->CreateStatic(this, 1, 2);
        if (!splitter->CreateView(0, 1, ctx->m_pNewViewClass, {200, 100}, ctx)) return false;
        if (!splitter->CreateView(0, 0, [] { return new TestView; }, {100, 100}, ctx)) return false;
        setWidget(splitter);
        SetActiveView(static_cast<orv::CView*>(splitter->GetPane(0, 1)));
        return true;
    }
    // Refusing means returning before the base's close, which is where the save prompt would come
    // from.
    void OnClose() override {
        auto* doc = dynamic_cast<TestDoc*>(GetActiveDocument());
        if (doc != nullptr && doc->busy) {
            orv::MessageBox("Maximization is in progress !!", "ORV", orv::MB_OK);
            return;
        }
        orv::CMDIChildWnd::OnClose();
    }
};

class TestApp : public orv::CWinApp {
    DECLARE_COMMAND_MAP()
public:
    // Always takes template 0 and fixes the title to Untitled, which later tests match in window
    // titles and save prompts.
    void OnNewSample() {
        auto* t = GetDocTemplate(0);
        orv::CDocument* doc = t->NewDocument();
        doc->SetTitle("Untitled");
        orv::CMDIChildWnd* f = t->CreateNewFrame(doc, nullptr);
        t->InitialUpdateFrame(f, doc, true);
    }
    void OnAbout() { g_log.push_back("app:about"); }
};
BEGIN_COMMAND_MAP(TestApp, orv::CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnNewSample)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_COMMAND_MAP()

class TestMainFrame : public orv::CMDIFrameWnd {
    DECLARE_COMMAND_MAP()
public:
    void OnHelpTopics() { orv::AfxGetApp()->WinHelp(45); }

protected:
    // A small string table: prompts with a tool-tip field, and the window list's prompt.
    std::string LoadResourceString(uint32_t id) const override {
        // Prompt and tool-tip are separated by a newline; ids without an entry get an empty
        // prompt.
        switch (id) {
            case ID_FILE_NEW: return "Create a new document\nNew";
            case ID_WINDOW_CASCADE: return "Arrange windows so they overlap\nCascade Windows";
            case AFX_IDS_MDICHILD: return "Activate this window";
            default: return std::string();
        }
    }
};
BEGIN_COMMAND_MAP(TestMainFrame, orv::CMDIFrameWnd)
    ON_COMMAND(ID_HELP_TOPICS, OnHelpTopics)
END_COMMAND_MAP()

class FwMdi : public ::testing::Test {
protected:
    // App before frame, frame before toolbar and status bar; help windows disabled so help
    // requests are only recorded.
    void SetUp() override {
        orv_test::EnsureQtApp();
        g_log.clear();
        orv::ClearHelpRequests();
        orv::SetHelpWindowEnabled(false);
        app = std::make_unique<TestApp>();
        app->LoadStdProfileSettings(4);
        app->AddDocTemplate(std::make_unique<orv::CMultiDocTemplate>(
            IDR_SAMPLE_TYPE, "ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document",
            [] { return std::make_unique<TestDoc>(); }, [] { return new TestFrame; }, [] { return new TestView; }));
        main = new TestMainFrame;
        app->m_pMainWnd = main;
        using orv::MenuCommand;
        using orv::MenuPopup;
        using orv::MenuSeparator;
        ASSERT_TRUE(main->LoadFrame(
            "ORV",
            {MenuPopup("&Sample", {MenuCommand(ID_FILE_NEW, "&New\tCtrl+N"), MenuCommand(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                                   MenuCommand(ID_FILE_SAVE, "&Save\tCtrl+S"), MenuCommand(ID_SAMPLE_IMPORT, "&Import\tCtrl+I"),
                                   MenuSeparator(), MenuCommand(ID_FILE_MRU_FILE1, "Recent File")}),
             MenuPopup("&View", {MenuCommand(ID_INTERNAL_PARAMETERS, "&Internal Parameters"),
                                 MenuCommand(ID_VIEW_STATISTICS, "&Statistics"), MenuCommand(ID_TDT, "&TDT")}),
             MenuPopup("&Window", {MenuCommand(ID_WINDOW_CASCADE, "&Cascade")}),
             MenuPopup("&Help", {MenuCommand(ID_HELP_TOPICS, "&Topics"), MenuCommand(ID_APP_ABOUT, "&About ORV...")})},
            {{ID_FILE_NEW, QKeySequence("Ctrl+N")}, {ID_NEXT_PANE, QKeySequence("F6")},
             {ID_EDIT_COPY, QKeySequence("Ctrl+C")}, {ID_EDIT_COPY, QKeySequence("Ctrl+Insert")}}));
        main->CreateToolBar({{ID_FILE_NEW, {}, "New"}, {ID_FILE_SAVE, {}, "Save"}, {0, {}, ""}, {ID_APP_ABOUT, {}, "About"}});
        main->CreateStatusBar({ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL});
        main->resize(800, 600);
        main->show();
    }
    void TearDown() override {
        // Unmodified documents close without prompts when the frame is deleted.
        for (orv::CDocument* d : app->GetDocManager().GetOpenDocuments()) d->SetModifiedFlag(false);
        delete main;
        app.reset();
        orv::SetHelpWindowEnabled(true);
    }
    TestDoc* NewSample() {
        main->OnCommand(ID_FILE_NEW);
        return dynamic_cast<TestDoc*>(main->GetActiveDocument());
    }
    // Emits aboutToShow on the containing menu so update handlers run before the state is read.
    QAction* MenuAction(uint32_t id) {
        QAction* a = main->FindCommandAction(id);
        // Update handlers run as the menu opens.
        if (a != nullptr) emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
        return a;
    }
    // Closed frames are removed by deferred deletion, so counts of child frames are only right
    // after this.
    static void Flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TestApp> app;
    TestMainFrame* main = nullptr;
};

// With no child window only the application's and the frame's commands are enabled. Once a sample
// is open the view and document join the route, and a document's update handler can disable a
// command whose handler lives in the view.
TEST_F(FwMdi, MenusShowTheRouteState) {
    // No document window: only the application's and the frame's commands are enabled.
    struct Case { uint32_t id; bool enabled; };
    for (const Case& c : {Case{ID_FILE_NEW, true}, Case{ID_FILE_SAVE, false}, Case{ID_SAMPLE_IMPORT, false},
                          Case{ID_TDT, false}, Case{ID_HELP_TOPICS, true}, Case{ID_WINDOW_CASCADE, true}})
        EXPECT_EQ(MenuAction(c.id)->isEnabled(), c.enabled) << c.id;
    EXPECT_FALSE(MenuAction(ID_FILE_MRU_FILE1)->isEnabled());  // empty recent-file list

    TestDoc* doc = NewSample();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : {Case{ID_FILE_SAVE, true}, Case{ID_SAMPLE_IMPORT, true}, Case{ID_TDT, false},
                          Case{ID_VIEW_STATISTICS, true}})
        EXPECT_EQ(MenuAction(c.id)->isEnabled(), c.enabled) << c.id;
    QAction* internal = MenuAction(ID_INTERNAL_PARAMETERS);
    EXPECT_TRUE(internal->isChecked());
    // Toggles TestView::internal through the routing, so the next opening of the menu unchecks the
    // item.
    main->OnCommand(ID_INTERNAL_PARAMETERS);
    EXPECT_FALSE(MenuAction(ID_INTERNAL_PARAMETERS)->isChecked());

    doc->busy = true;  // the document's update handler now greys what the view handles
    EXPECT_FALSE(MenuAction(ID_SAMPLE_IMPORT)->isEnabled());
    // A disabled command is not carried out: OnCommand returns false, and the log below holds no
    // import from this call.
    EXPECT_FALSE(main->OnCommand(ID_SAMPLE_IMPORT));
    doc->busy = false;
    EXPECT_TRUE(main->OnCommand(ID_SAMPLE_IMPORT));
    EXPECT_TRUE(main->OnCommand(ID_VIEW_STATISTICS));
    EXPECT_EQ(g_log, (std::vector<std::string>{"view:import", "doc:statistics"}));

    // Opening a menu does not refresh toolbar buttons; UpdateCommandUI does.
    main->UpdateCommandUI();
    EXPECT_TRUE(main->FindToolBarAction(ID_FILE_SAVE)->isEnabled());
}

// The accelerator table gives menu actions their shortcuts, the tab part is cut from menu texts,
// and ids without a menu item get an action of their own.
TEST_F(FwMdi, AcceleratorsFromTheTable) {
    QAction* newItem = main->FindCommandAction(ID_FILE_NEW);
    EXPECT_EQ(newItem->shortcut(), QKeySequence("Ctrl+N"));
    // The "\tCtrl+N" of the item text is dropped; the key comes from the table instead.
    EXPECT_EQ(newItem->text(), "&New");
    QAction* copy = main->FindCommandAction(ID_EDIT_COPY);  // no menu item: a hidden action
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Insert")}));
    EXPECT_EQ(main->FindToolBarAction(ID_APP_ABOUT)->toolTip(), "About");
    // Only a popup's first item counts: Internal Parameters is first in View and TDT is third, so
    // TDT finds nothing.
    EXPECT_EQ(main->FindPopupByFirstCommand(ID_INTERNAL_PARAMETERS), main->FindPopup("View"));
    EXPECT_EQ(main->FindPopupByFirstCommand(ID_TDT), nullptr);
    // Triggering the action takes the same route as OnCommand, so one child frame appears.
    newItem->trigger();
    EXPECT_EQ(main->ChildFrames().size(), 1u);
}

// The split frame holds two views of one document, each initially updated once, with the right one
// active.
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
    // Panes were requested at widths 200 and 100, so the right one is twice the left.
    EXPECT_EQ(frame->splitter->sizes()[0] * 2, frame->splitter->sizes()[1]);
    EXPECT_EQ(right->objectName(), "59649");
    int before = right->updates;
    doc->UpdateAllViews(nullptr);
    EXPECT_EQ(right->updates, before + 1);
    // Next pane moves activation from the right pane to the left one.
    main->OnCommand(ID_NEXT_PANE);
    EXPECT_EQ(frame->GetActiveView(), left);
    EXPECT_EQ(frame->windowTitle(), "Untitled");
    // The main frame title is its own title, " - ", then the active document's title.
    EXPECT_EQ(main->windowTitle(), "ORV - Untitled");
}

// (5,5) lies inside the red square, (15,20) lies on the blue line, and (15,5) lies outside both,
// so it keeps the white background.
TEST_F(FwMdi, ViewDrawsThroughThePainter) {
    NewSample();
    orv::CView* view = main->GetActiveView();
    ASSERT_NE(view, nullptr);
    QImage image = view->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(15, 5), QColor(255, 255, 255));

    // The recording DC keeps each drawing call as text; OpStrings filters by name, so the fill and
    // the pen selection are left out.
    orv::CRecordingDC rec;
    view->DrawInto(&rec);
    EXPECT_EQ(rec.OpStrings({"MoveTo", "LineTo"}), (std::vector<std::string>{"MoveTo(0,20)", "LineTo(30,20)"}));
}

TEST_F(FwMdi, CloseAsksToSaveAndCanBeRefused) {
    orv::MessageBoxRecorder boxes;
    TestDoc* doc = NewSample();
    orv::CMDIChildWnd* frame = main->MDIGetActive();

    doc->busy = true;  // the frame refuses
    // close goes through TestFrame::OnClose, which shows the box and keeps the frame.
    frame->close();
    Flush();
    EXPECT_EQ(main->ChildFrames().size(), 1u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Maximization is in progress !!"});

    doc->busy = false;
    doc->SetModifiedFlag(true);
    boxes.Clear();
    // Cancel at the save prompt keeps the frame as well.
    boxes.Answer(orv::IDCANCEL);
    frame->close();
    Flush();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save changes to Untitled?");
    EXPECT_EQ(boxes.Boxes()[0].flags & orv::MB_TYPEMASK, orv::MB_YESNOCANCEL);
    EXPECT_EQ(main->ChildFrames().size(), 1u);

    // No discards the changes, so the frame closes and the document closes with its last view.
    boxes.Answer(orv::IDNO);
    frame->close();
    Flush();
    EXPECT_TRUE(main->ChildFrames().empty());
    EXPECT_TRUE(app->GetDocManager().GetOpenDocuments().empty());  // the document went with its last view
}

TEST_F(FwMdi, SaveAsOpenAndRecentFiles) {
    orv::MessageBoxRecorder boxes;
    orv::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    std::string path = dir.filePath("first").toStdString();
    TestDoc* doc = NewSample();
    doc->SetModifiedFlag(true);

    dialogs.Answer(path);  // typed without an extension
    main->OnCommand(ID_FILE_SAVE);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_FALSE(dialogs.Requests()[0].open);
    EXPECT_EQ(dialogs.Requests()[0].filters.size(), 2u);  // the Sample filter and All Files
    // A name typed without an extension gets the template's .smp appended.
    EXPECT_EQ(doc->GetPathName(), path + ".smp");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ((*app->GetRecentFileList())[0], path + ".smp");
    // The frame title shows only the file name, not its folder.
    EXPECT_EQ(main->MDIGetActive()->windowTitle(), "first.smp");

    // Opening the same file again gives the open document; a missing file fails.
    EXPECT_EQ(app->OpenDocumentFile(path + ".smp"), doc);
    EXPECT_EQ(app->OpenDocumentFile(dir.filePath("missing.smp").toStdString()), nullptr);
    EXPECT_EQ(main->ChildFrames().size(), 1u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"missing.smp contains an invalid path."});

    // The recent-file list takes the place of its menu item; a file of the current folder
    // is listed by its name.
    QAction* placeholder = main->FindCommandAction(ID_FILE_MRU_FILE1);
    QMenu* sampleMenu = main->FindPopup("&Sample");
    const QString oldCwd = QDir::currentPath();
    // The current folder is changed only while the menu is rebuilt, since names of files in it are
    // listed short; it is restored before any check.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    emit sampleMenu->aboutToShow();
    QDir::setCurrent(oldCwd);
    EXPECT_FALSE(placeholder->isVisible());
    QStringList texts;
    for (QAction* a : sampleMenu->actions()) texts << a->text();
    // Only entries starting with & and a digit are recent files.
    EXPECT_EQ(texts.filter(QRegularExpression("^&\\d ")), QStringList{"&1 first.smp"}) << texts.join('|').toStdString();

    // A recent file that no longer opens leaves the list.
    app->AddToRecentFileList(dir.filePath("gone.smp").toStdString());
    boxes.Clear();
    // Opening the gone file shows one message and removes it from the list, so the saved file is
    // first again.
    main->OnCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ((*app->GetRecentFileList())[0], path + ".smp");

    // File/Open through the dialog, with the filters of every template.
    main->MDIGetActive()->close();
    Flush();
    dialogs.Answer(path + ".smp");
    main->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(dialogs.Requests().back().filters.front().name, "ORV Files(*.smp)");
    ASSERT_NE(main->GetActiveDocument(), nullptr);
    EXPECT_EQ(main->GetActiveDocument()->GetPathName(), path + ".smp");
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
    // With two windows on one document, each title gets ":n" in creation order; when it is back to
    // one window, the suffix goes.
    EXPECT_EQ(first->windowTitle(), "Untitled:1");
    EXPECT_EQ(second->windowTitle(), "Untitled:2");
    second->close();  // not the last window: closes without asking
    Flush();
    EXPECT_EQ(first->windowTitle(), "Untitled");
    EXPECT_TRUE(boxes.Boxes().empty());
    main->OnCommand(ID_WINDOW_NEW);  // deleting the main frame with two windows of one document
}

// Closing the main frame asks about modified documents only.
TEST_F(FwMdi, MainFrameCloseAsksForEveryDocument) {
    orv::MessageBoxRecorder boxes;
    NewSample()->SetModifiedFlag(true);
    NewSample();
    boxes.Answer(orv::IDCANCEL);
    // Cancel on the prompt aborts the whole close, leaving both frames; the unmodified second
    // document was never asked about.
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->ChildFrames().size(), 2u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Save changes to Untitled?"});
    boxes.Answer(orv::IDNO);
    main->close();
    Flush();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(app->GetDocManager().GetOpenDocuments().empty());
}

// A view whose vertical scroll handler ignores the bar, and one that keeps the default.
class StubbornView : public TestView {
protected:
    // Records each code and proposed position but never calls SetScrollPos, so the bar does not
    // move.
    void OnVScroll(unsigned code, int pos) override { codes.push_back(code), positions.push_back(pos); }

public:
    std::vector<unsigned> codes;
    std::vector<int> positions;
};

TEST_F(FwMdi, ScrollBarsMoveOnlyWhenTheViewSaysSo) {
    TestView plain;
    plain.resize(200, 200);
    plain.SetScrollRange(orv::SB_VERT, 0, 50);
    // The default handler moves one line per single step: 0 to 1.
    plain.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 1);
    plain.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 50);

    StubbornView stubborn;
    stubborn.SetScrollRange(orv::SB_VERT, 0, 50);
    stubborn.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    stubborn.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 0);
    EXPECT_EQ(stubborn.codes, (std::vector<unsigned>{orv::SB_LINEDOWN, orv::SB_PAGEDOWN}));
    EXPECT_EQ(stubborn.positions.front(), 1);  // where the bar would have gone
    // Calling SetScrollPos directly still moves the bar.
    stubborn.SetScrollPos(orv::SB_VERT, 7);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 7);

    // Dragging the thumb to 30 and letting go: tracking, then the thumb position and the
    // end of the scroll (a view that only takes the thumb position moves on release).
    auto drag = [](orv::CView& v, int to) {
        // Pressing and positioning gives tracking; releasing gives the thumb position and then the
        // end of the scroll.
        QScrollBar* bar = v.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(to);
        bar->setSliderDown(false);
    };
    stubborn.codes.clear();
    stubborn.positions.clear();
    drag(stubborn, 30);
    EXPECT_EQ(stubborn.codes, (std::vector<unsigned>{orv::SB_THUMBTRACK, orv::SB_THUMBPOSITION, orv::SB_ENDSCROLL}));
    EXPECT_EQ(stubborn.positions[0], 30);
    EXPECT_EQ(stubborn.positions[1], 30);
    EXPECT_EQ(stubborn.GetScrollPos(orv::SB_VERT), 7);  // it set nothing
    // The slider itself goes back to 7 after the release and does not stay where it was let go.
    EXPECT_EQ(stubborn.verticalScrollBar()->sliderPosition(), 7);
    // The plain view takes the thumb position on release, so it lands at 20.
    drag(plain, 20);
    EXPECT_EQ(plain.GetScrollPos(orv::SB_VERT), 20);
}

// A window of no document (a model window): its own client, its own commands, then the
// application's; it closes without asking.
class ModelWindow : public orv::CMDIChildWnd {
    DECLARE_COMMAND_MAP()
public:
    // Uses a bare widget as client and creates no view, ignoring the context.
    bool OnCreateClient(orv::CCreateContext*) override {
        setWidget(new QWidget);
        return true;
    }
    void OnParameters() { g_log.push_back("model:parameters"); }
};
BEGIN_COMMAND_MAP(ModelWindow, orv::CMDIChildWnd)
    ON_COMMAND(ID_MODEL_PARAMETERS, OnParameters)
END_COMMAND_MAP()

TEST_F(FwMdi, ChildFrameWithoutDocument) {
    orv::MessageBoxRecorder boxes;
    NewSample();
    auto* model = new ModelWindow;
    // A null context: the frame gets no document and no view.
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

TEST_F(FwMdi, ShellCommandsAndHelp) {
    orv::MessageBoxRecorder boxes;
    orv::CCommandLineInfo none;
    app->ParseCommandLine({}, none);
    EXPECT_TRUE(app->ProcessShellCommand(none));  // the application's New handler ran
    EXPECT_EQ(main->ChildFrames().size(), 1u);

    orv::CCommandLineInfo missing;
    app->ParseCommandLine({"/no/such/file.smp"}, missing);
    // A file that does not exist fails the shell command, while m_lpCmdLine keeps the raw
    // argument.
    EXPECT_FALSE(app->ProcessShellCommand(missing));
    EXPECT_EQ(app->m_lpCmdLine, "/no/such/file.smp");

    main->OnCommand(ID_HELP_TOPICS);
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 45u);
    EXPECT_EQ(orv::HelpRequests()[0].file, "vesku1.chm");
    main->MDIGetActive()->OnHelpInfo();  // F1 in a sample window: the template's resource context
    EXPECT_EQ(orv::HelpRequests().back().context, 0x20081u);
}

TEST_F(FwMdi, ShellPrintPrintsWithoutAskingAndEnds) {
    // /p and /pt open the file, print it without the print dialog (/pt on the printer it
    // names) and end the program.
    orv::MessageBoxRecorder boxes;
    QTemporaryDir dir;
    std::string path = dir.filePath("print.smp").toStdString();
    QFile file(QString::fromStdString(path));
    // An empty file is enough to be opened as a sample.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case { std::vector<std::string> args; const char* logged; };
    // /p names no printer, so the logged text ends with the space; /pt passes Laser.
    const Case cases[] = {
        {{"/p", path}, "view:print-direct "},
        {{"/pt", path, "Laser", "drv", "port"}, "view:print-direct Laser"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        orv::CCommandLineInfo info;
        app->ParseCommandLine(c.args, info);
        // False means the program should end after printing; m_pCmdInfo is cleared again once the
        // command is done.
        EXPECT_FALSE(app->ProcessShellCommand(info));
        EXPECT_EQ(g_log, std::vector<std::string>{c.logged}) << c.args[0];
        EXPECT_EQ(app->m_pCmdInfo, nullptr);
        // Deletes the frames the print left behind before the next case.
        Flush();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(FwHelp, WindowShowsTheContextPage) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    QFile page(dir.filePath("45.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Contents of ORV</h1></body></html>");
    page.close();
    // Pages are read from this folder by context number, so context 45 shows 45.html.
    orv::SetHelpFolder(dir.path());
    orv::SetHelpWindowEnabled(true);
    orv::ShowHelp("vesku1.chm", 45);
    ASSERT_NE(orv::GetHelpWindow(), nullptr);
    EXPECT_TRUE(orv::GetHelpWindow()->toPlainText().contains("Contents of ORV"));
    EXPECT_EQ(orv::HelpPagePath(999, false), dir.filePath("index.html"));  // unknown context: the contents
    orv::GetHelpWindow()->close();
    // Resets the folder so later tests do not see the temporary one.
    orv::SetHelpFolder(QString());
}

}  // namespace

namespace {

// The window-list entries of a popup, as "text" with a '*' for the checked one.
std::vector<QString> WindowEntries(QMenu* popup) {
    // Rebuilds the list by emitting aboutToShow. Entries are the actions whose object name parses
    // as an id at or above AFX_IDM_FIRST_MDICHILD; the popup's own items are skipped.
    emit popup->aboutToShow();
    std::vector<QString> out;
    for (QAction* a : popup->actions()) {
        bool ok = false;
        uint32_t id = a->objectName().toUInt(&ok);
        if (ok && id >= AFX_IDM_FIRST_MDICHILD) out.push_back(a->text() + (a->isChecked() ? "*" : ""));
    }
    return out;
}

// Looks the entry up by object name, the first id plus the zero-based index; null when there is no
// such entry.
QAction* WindowEntry(QMenu* popup, int index) {
    return popup->findChild<QAction*>(QString::number(AFX_IDM_FIRST_MDICHILD + index));
}

}  // namespace

// Titles, the check on the active window, the separator and the prompt of the window list, as two
// windows are opened, switched and closed.
TEST_F(FwMdi, WindowMenuListsTheWindowsAndActivatesTheChosenOne) {
    QMenu* window = main->FindPopup("Window");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WindowEntries(window).empty());

    NewSample();
    orv::CMDIChildWnd* first = main->MDIGetActive();
    TestDoc* second = NewSample();
    second->SetTitle("Second");
    // SetTitle alone does not change the frame title; OnUpdateFrameTitle pushes it so the list
    // shows it.
    main->MDIGetActive()->OnUpdateFrameTitle();
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 Untitled", "&2 Second*"}));
    // The list follows the separator after the popup's own items, and is built anew each time.
    ASSERT_EQ(window->actions().size(), 4);
    // Cascade, the separator, then two entries make four actions.
    EXPECT_TRUE(window->actions()[1]->isSeparator());
    EXPECT_EQ(WindowEntry(window, 0)->statusTip(), "Activate this window");
    // Only the popup with the window commands gets the list.
    EXPECT_TRUE(WindowEntries(main->FindPopup("View")).empty());

    WindowEntry(window, 0)->trigger();
    EXPECT_EQ(main->MDIGetActive(), first);
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 Untitled*", "&2 Second"}));

    first->close();
    Flush();
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 Second*"}));
    // With one window left: Cascade, the separator, one entry.
    EXPECT_EQ(window->actions().size(), 3);

    // An ampersand in a title is shown, not taken as a mnemonic.
    second->SetTitle("A&B");
    main->MDIGetActive()->OnUpdateFrameTitle();
    // The & is doubled in the entry text so the menu shows it literally.
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 A&&B*"}));
}

// Ten windows give nine numbered entries plus one entry that opens a dialog listing every window.
TEST_F(FwMdi, WindowMenuShowsNineWindowsThenMoreWindows) {
    QMenu* window = main->FindPopup("Window");
    for (int i = 1; i <= 10; ++i) NewSample()->SetTitle("W" + std::to_string(i));
    for (orv::CMDIChildWnd* f : main->ChildFrames()) f->OnUpdateFrameTitle();
    std::vector<QString> entries = WindowEntries(window);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[8], "&9 W9");
    EXPECT_EQ(entries[9], "&More Windows...");

    main->MdiArea()->setActiveSubWindow(main->ChildFrames().front());
    // The list dialog: every window, the active one selected; OK activates the chosen one.
    QStringList listed;
    int selected = -1;
    // The dialog runs modally inside trigger, so its checks are queued to run from the dialog's
    // own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select Window");
        auto* list = dialog->findChild<QListWidget*>("WindowList");
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        selected = list->currentRow();
        // Row 9 is the tenth window, the last child frame.
        list->setCurrentRow(9);
        dialog->accept();
    });
    WindowEntry(window, 9)->trigger();
    EXPECT_EQ(listed.size(), 10);
    EXPECT_EQ(listed.value(9), "W10");
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(main->MDIGetActive(), main->ChildFrames().back());
}

TEST_F(FwMdi, HoverShowsTheCommandPromptThenReady) {
    QStatusBar* bar = main->statusBar();
    EXPECT_EQ(bar->currentMessage(), "Ready");

    // A toolbar button: entering shows the prompt (not the tool-tip field), leaving restores Ready.
    QWidget* button = main->findChild<QToolBar*>()->widgetForAction(main->FindToolBarAction(ID_FILE_NEW));
    ASSERT_NE(button, nullptr);
    // A synthetic enter event with the same local, scene and global point.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(bar->currentMessage(), "Create a new document");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(bar->currentMessage(), "Ready");

    // A menu item: the prompt while the item is current, Ready once the menu closes.
    QMenu* window = main->FindPopup("Window");
    window->popup(main->mapToGlobal(QPoint(50, 50)));
    window->setActiveAction(main->FindCommandAction(ID_WINDOW_CASCADE));
    EXPECT_EQ(bar->currentMessage(), "Arrange windows so they overlap");
    window->hide();
    // Ready comes back only after pending events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentMessage(), "Ready");

    // A command without a prompt shows nothing of its own.
    EXPECT_TRUE(main->FindCommandAction(ID_FILE_OPEN)->statusTip().isEmpty());
}
