// Test windows shared by the frame and view tests: a document with a command map, a view,
// a split child frame, an application and a main frame with a small menu, toolbar and
// status bar, on Qt's offscreen platform.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/mdi.h"
#include "framework/ui/winapp.h"
#include "tests/common/qt_app.h"

namespace fwmdi {

// The command and resource ids the test windows use (the program's values).
inline constexpr uint32_t AFX_IDM_FIRST_MDICHILD = 0xFF00;  // first entry of the window list
inline constexpr uint32_t AFX_IDS_MDICHILD = 61215;         // prompt of the window list
inline constexpr uint32_t IDR_SAMPLE_TYPE = 129;
inline constexpr uint32_t ID_APP_ABOUT = 57664;
inline constexpr uint32_t ID_EDIT_COPY = 57634;
// The menu item with this id is a placeholder: the recent-file list takes its place when the
// Sample menu opens, and it stays disabled while the list is empty.
inline constexpr uint32_t ID_FILE_MRU_FILE1 = 57616;
inline constexpr uint32_t ID_FILE_NEW = 57600;
inline constexpr uint32_t ID_FILE_OPEN = 57601;
inline constexpr uint32_t ID_FILE_PRINT = 57607;
inline constexpr uint32_t ID_FILE_PRINT_DIRECT = 57608;
inline constexpr uint32_t ID_FILE_SAVE = 57603;
inline constexpr uint32_t ID_HELP_TOPICS = 32973;
inline constexpr uint32_t ID_INDICATOR_CAPS = 59137;
inline constexpr uint32_t ID_INDICATOR_NUM = 59138;
inline constexpr uint32_t ID_INDICATOR_SCRL = 59139;
// Carried out and check-marked by TestView; the check follows TestView::internal.
inline constexpr uint32_t ID_INTERNAL_PARAMETERS = 32897;
inline constexpr uint32_t ID_MODEL_PARAMETERS = 32812;
// Bound only to an accelerator (F6), with no menu item.
inline constexpr uint32_t ID_NEXT_PANE = 57680;
inline constexpr uint32_t ID_SAMPLE_IMPORT = 32781;
// Sits in the View menu but no map here handles it, so it stays disabled. It is not the first item
// of its popup.
inline constexpr uint32_t ID_TDT = 32817;
inline constexpr uint32_t ID_VIEW_STATISTICS = 32830;
inline constexpr uint32_t ID_WINDOW_CASCADE = 57650;
// Has no menu item; tests send it straight through OnCommand.
inline constexpr uint32_t ID_WINDOW_NEW = 57648;

using orv::CCmdUI;

// What the commands of the test windows did, in order.
extern std::vector<std::string> g_log;

// A document with a command map of its own: Import is greyed while it is "busy".
class TestDoc : public orv::CDocument {
    DECLARE_COMMAND_MAP()
public:
    // Read by OnUpdateImport and by TestFrame::OnClose. While true, Import is disabled and the
    // child frame refuses to close.
    bool busy = false;
    // Counts calls of the DeleteContents override, which replaces the base behaviour, so tests can
    // see when the framework clears the document.
    int contentsDeleted = 0;
    void DeleteContents() override { ++contentsDeleted; }
    void OnUpdateImport(CCmdUI* ui) { ui->Enable(!busy); }
    void OnStatistics() { g_log.push_back("doc:statistics"); }
};

// A view that counts its initial and later updates, draws a fixed red square and blue line, and
// handles Import, Print, direct print and the Internal Parameters toggle.
class TestView : public orv::CView {
    DECLARE_COMMAND_MAP()
public:
    int initialUpdates = 0, updates = 0;
    bool internal = true;
    // Counts first and then chains to the base, so the base's own handling still runs.
    void OnInitialUpdate() override { ++initialUpdates; orv::CView::OnInitialUpdate(); }
    void OnUpdate(orv::CViewBase* s, intptr_t h, orv::CObject* o) override { ++updates; orv::CView::OnUpdate(s, h, o); }
    // Fills the 10x10 square at the origin red and draws a one-pixel blue line along y=20 from x=0
    // to x=30; tests sample pixels inside and outside these shapes.
    void OnDraw(orv::CDC* pDC) override {
        pDC->FillSolidRect({0, 0, 10, 10}, orv::RGB(255, 0, 0));
        pDC->SelectPen({orv::PS_SOLID, 1, orv::RGB(0, 0, 255)});
        pDC->MoveTo(0, 20);
        pDC->LineTo(30, 20);
    }
    void OnImport() { g_log.push_back("view:import"); }
    void OnPrint() { g_log.push_back("view:print"); }
    // Logs the printer name from the command-line info the application holds while it runs a shell
    // command, or "-" when the application holds none.
    void OnPrintDirect() {
        orv::CCommandLineInfo* info = orv::AfxGetApp()->m_pCmdInfo;
        g_log.push_back("view:print-direct " + (info != nullptr ? info->m_strPrinterName : std::string("-")));
    }
    // internal starts true, so the item shows checked until the first toggle.
    void OnInternal() { internal = !internal; }
    void OnUpdateInternal(CCmdUI* ui) { ui->SetCheck(internal ? 1 : 0); }
};

// A frame split in a tree-like left pane and the main view on the right; refuses to
// close while its document is busy.
class TestFrame : public orv::CMDIChildWnd {
public:
    // Becomes the frame's client widget through setWidget; tests read the panes through this
    // pointer.
    orv::CSplitterWnd* splitter = nullptr;
    // Builds a one-row, two-column static splitter: the template's view class goes right at width
    // 200 and a plain TestView goes left at width 100, so the right pane is twice the left. A
    // failure to create either view fails the whole client. The right pane is made active so
    // commands route through it first.
    bool OnCreateClient(orv::CCreateContext* ctx) override {
        splitter = new orv::CSplitterWnd;
        splitter->CreateStatic(this, 1, 2);
        if (!splitter->CreateView(0, 1, ctx->m_pNewViewClass, {200, 100}, ctx)) return false;
        if (!splitter->CreateView(0, 0, [] { return new TestView; }, {100, 100}, ctx)) return false;
        setWidget(splitter);
        SetActiveView(static_cast<orv::CView*>(splitter->GetPane(0, 1)));
        return true;
    }
    // When the document is busy, this shows the message box and returns without calling the base,
    // so the close is dropped. Otherwise the base's close path runs, and that path can ask to
    // save.
    void OnClose() override {
        auto* doc = dynamic_cast<TestDoc*>(GetActiveDocument());
        if (doc != nullptr && doc->busy) {
            orv::MessageBox("Maximization is in progress !!", "ORV", orv::MB_OK);
            return;
        }
        orv::CMDIChildWnd::OnClose();
    }
};

// The application's map handles New, Open and About; New always uses the first registered
// template.
class TestApp : public orv::CWinApp {
    DECLARE_COMMAND_MAP()
public:
    // Creates a document from template 0, titles it Untitled, creates its frame and runs the
    // frame's initial update, which is what reaches each view's OnInitialUpdate.
    void OnNewSample() {
        auto* t = GetDocTemplate(0);
        orv::CDocument* doc = t->NewDocument();
        doc->SetTitle("Untitled");
        orv::CMDIChildWnd* f = t->CreateNewFrame(doc, nullptr);
        t->InitialUpdateFrame(f, doc, true);
    }
    void OnAbout() { g_log.push_back("app:about"); }
};

// The main frame's map handles Help Topics by asking the application for help at a fixed context,
// and its string table supplies status prompts.
class TestMainFrame : public orv::CMDIFrameWnd {
    DECLARE_COMMAND_MAP()
public:
    void OnHelpTopics() { orv::AfxGetApp()->WinHelp(45); }

protected:
    // A small string table: prompts with a tool-tip field, and the window list's prompt.
    std::string LoadResourceString(uint32_t id) const override {
        // The text before the newline is the status-bar prompt and the text after it is the
        // tool-tip. Any other id gets an empty string, so its command shows no prompt.
        switch (id) {
            case ID_FILE_NEW: return "Create a new document\nNew";
            case ID_WINDOW_CASCADE: return "Arrange windows so they overlap\nCascade Windows";
            case AFX_IDS_MDICHILD: return "Activate this window";
            default: return std::string();
        }
    }
};

// Builds a fresh application and main frame for every test and destroys them afterwards.
class FwMdi : public ::testing::Test {
protected:
    // Order matters: the app exists before the frame is stored in m_pMainWnd, and the frame is
    // loaded before the toolbar and status bar are added. The help window is turned off so help
    // calls are only recorded.
    void SetUp() override {
        orv_test::EnsureQtApp();
        g_log.clear();
        orv::ClearHelpRequests();
        orv::SetHelpWindowEnabled(false);
        app = std::make_unique<TestApp>();
        app->LoadStdProfileSettings(4);
        // The template makes a TestDoc, a TestFrame and a TestView; the view factory is what
        // TestFrame::OnCreateClient puts in the right pane.
        app->AddDocTemplate(std::make_unique<orv::CMultiDocTemplate>(
            IDR_SAMPLE_TYPE, "ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document",
            [] { return std::make_unique<TestDoc>(); }, [] { return new TestFrame; }, [] { return new TestView; }));
        main = new TestMainFrame;
        app->m_pMainWnd = main;
        using orv::MenuCommand;
        using orv::MenuPopup;
        using orv::MenuSeparator;
        // The accelerator table may name ids that have no menu item (next pane, copy) and may name
        // one id twice; both copy keys end up on one action.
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
        // An entry with id 0 is a separator between buttons.
        main->CreateToolBar({{ID_FILE_NEW, {}, "New"}, {ID_FILE_SAVE, {}, "Save"}, {0, {}, ""}, {ID_APP_ABOUT, {}, "About"}});
        main->CreateStatusBar({ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL});
        main->resize(800, 600);
        main->show();
    }
    void TearDown() override {
        // Clears every open document's modified flag before the frame is deleted, so teardown does
        // not stop at save prompts.
        for (orv::CDocument* d : app->GetDocManager().GetOpenDocuments()) d->SetModifiedFlag(false);
        // The main frame goes before the application it is registered with.
        delete main;
        app.reset();
        orv::SetHelpWindowEnabled(true);
    }
    // Sends File New through the main frame's routing and returns the document that became active,
    // or null if that document is not a TestDoc.
    TestDoc* NewSample() {
        main->OnCommand(ID_FILE_NEW);
        return dynamic_cast<TestDoc*>(main->GetActiveDocument());
    }
    // Emitting aboutToShow on the action's parent menu runs the update handlers, so isEnabled and
    // isChecked reflect the current route. An unknown id returns null without emitting.
    QAction* MenuAction(uint32_t id) {
        QAction* a = main->FindCommandAction(id);
        // Update handlers run as the menu opens.
        if (a != nullptr) emit qobject_cast<QMenu*>(a->parent())->aboutToShow();
        return a;
    }
    // Deletes objects queued with deleteLater, which closed frames are, and then handles the
    // remaining pending events.
    static void Flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TestApp> app;
    TestMainFrame* main = nullptr;
};

}  // namespace fwmdi
