// Start-up, the main frame and the sample frame of the program, offscreen.
#include <QAction>
#include <QPainter>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <ctime>

#include "app_fixture.h"
#include "framework/core/crand.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CVesku1Doc;

// Each call asks the frame for its list afresh, so a count taken after a close or a new window
// shows the frame as it is then.
std::vector<orv::CMDIChildWnd*> Children(orv::CMainFrame* frame) { return frame->ChildFrames(); }

// Null when there is no active document or it is not a CVesku1Doc, because dynamic_cast of a null
// or foreign pointer yields null; every caller asserts on the result before use.
CVesku1Doc* ActiveSample(orv::CMainFrame* frame) { return dynamic_cast<CVesku1Doc*>(frame->GetActiveDocument()); }

class AppStartup : public AppTest {};

// Start() with no arguments must give one maximised CChildFrame1 on an empty untitled sample. Its
// spreadsheet view must be both the document's m_pView and the frame's active view.
TEST_F(AppStartup, NoArgumentGivesOneUntitledMaximisedSampleWindow) {
    ASSERT_TRUE(Start());
    orv::CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    ASSERT_EQ(Children(frame).size(), 1u);
    orv::CMDIChildWnd* child = Children(frame)[0];
    EXPECT_TRUE(child->isMaximized());
    EXPECT_NE(dynamic_cast<orv::CChildFrame1*>(child), nullptr);
    CVesku1Doc* doc = ActiveSample(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Untitled");
    EXPECT_EQ(doc->m_nIndividuals, 0);
    EXPECT_EQ(dynamic_cast<orv::CMDIChildWnd*>(doc->m_pFrame), child);
    ASSERT_NE(doc->m_pView, nullptr);
    EXPECT_EQ(child->GetActiveView(), dynamic_cast<orv::CView*>(doc->m_pView));  // the spreadsheet is the active view
    // The document's title appears once: in brackets while its window is maximised, after
    // " - " when the window is restored.
    EXPECT_EQ(frame->windowTitle().toStdString(), "ORV - [Untitled]");
    // Restoring and then re-maximising the child switches between the two title forms. Pump lets
    // the frame handle the state change before the title is read.
    child->showNormal();
    Pump();
    EXPECT_EQ(frame->windowTitle().toStdString(), "ORV - Untitled");
    child->showMaximized();
    Pump();
    EXPECT_EQ(frame->windowTitle().toStdString(), "ORV - [Untitled]");
    // A second window on the sample: the windows are numbered.
    ASSERT_TRUE(frame->OnCommand(orv::res::ID_WINDOW_NEW));
    Pump();
    // ID_WINDOW_NEW opens a second window on the same document, so the title gains the window
    // number while the child stays maximised.
    EXPECT_EQ(frame->windowTitle().toStdString(), "ORV - [Untitled:2]");
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(AppStartup, SampleFileOnTheCommandLineOpens) {
    // A saved sample in a folder whose name has a blank: the shell passes the unquoted
    // path as two words, and the line without switches is taken as one path.
    const std::string folder = m_dir.filePath("my samples").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string path = folder + "/trio.smp";
    {
        CVesku1Doc saved;
        orv::smptest::MakeTraitSample(saved);
        ASSERT_TRUE(saved.OnSaveDocument(path));
    }
    // With a folder such as "/tmp/t/my samples", find returns the index of the "m" of "my", and
    // adding 2 lands on the blank. So substr(0, blank) is "/tmp/t/my" and substr(blank + 1) is
    // "samples/trio.smp", which are the two words the shell would pass.
    const size_t blank = path.find("my samples") + 2;
    ASSERT_TRUE(Start({path.substr(0, blank), path.substr(blank + 1)}));
    ASSERT_EQ(Children(Frame()).size(), 1u);
    CVesku1Doc* doc = ActiveSample(Frame());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetTitle(), "trio.smp");
    // Thirteen individuals and five traits are what MakeTraitSample writes, so these counts prove
    // the whole file was read through the joined path.
    EXPECT_EQ(doc->m_nIndividuals, 13);
    EXPECT_EQ(doc->traitList.size(), 5u);
    EXPECT_TRUE(Children(Frame())[0]->isMaximized());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// A path that does not exist makes Start fail, and the failure is reported in a message box rather
// than silently.
TEST_F(AppStartup, AFileThatCannotBeOpenedEndsStartUp) {
    const std::string path = m_dir.filePath("missing.smp").toStdString();
    EXPECT_FALSE(Start({path}));
    EXPECT_FALSE(m_boxes->Texts().empty());
}

TEST(AppCommandLine, RawLineIsOnePathOnlyWithoutSwitches) {
    struct Case {
        std::vector<std::string> args;
        std::string parsed;  // what the parser took as the file name
        bool raw;
    };
    // Only the unquoted two-word path expects the raw line. The empty list, a single path, a print
    // switch, "/dde", a "-style" option and a trailing "/pt" all expect the parser's result to
    // stand.
    const Case cases[] = {
        {{}, "", false},
        {{"/data/a.smp"}, "/data/a.smp", false},          // a path that starts with "/" is a path
        {{"/data/my", "sample.smp"}, "/data/my", true},    // an unquoted path with a blank
        {{"/p", "/data/a.smp"}, "/data/a.smp", false},     // print switch: the parser's result holds
        {{"/dde"}, "", false},
        {{"-style", "fusion"}, "", false},                 // an option, not a path
        {{"/data/a b.smp", "/pt"}, "/data/a b.smp", false},
    };
    // On failure the message shows the joined raw line built from the arguments, which makes a
    // wrong case easy to spot.
    for (const Case& c : cases)
        EXPECT_EQ(orv::UseRawCommandLine(c.args, c.parsed), c.raw) << orv::RawCommandLine(c.args);
}

TEST_F(AppStartup, ImageListHoldsThirtyIconsTheLastOneTwice) {
    ASSERT_TRUE(Start());
    const orv::CImageList& list = m_app->m_imageList;
    ASSERT_EQ(list.GetImageCount(), 30);
    EXPECT_EQ(list.GetImageSize(), QSize(16, 16));
    std::vector<QImage> images;
    for (int i = 0; i < 30; ++i) {
        QIcon icon = list.GetIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        images.push_back(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Indices 28 and 29 must hold the same picture. The pairwise loop below therefore only runs up
    // to index 28, so that one intended duplicate does not fail it.
    EXPECT_EQ(images[28], images[29]);
    // Every other index has a picture of its own.
    for (int i = 0; i < 29; ++i)
        for (int j = i + 1; j < 29; ++j) EXPECT_NE(images[i], images[j]) << i << " and " << j;
}

// Every run flag is set nonzero and the generator is given a fixed seed before Start. A zero flag
// afterwards, or a draw that matches a clock seed, can then only come from start-up itself.
TEST_F(AppStartup, RunFlagsAreClearedAndTheGeneratorSeeded) {
    orv::g_bOptimBusy = 1;
    orv::g_bSimulRunning = 1;
    orv::g_nSerialRunState = 5;
    orv::CrtSrand(12345u);
    // The clock readings before and after Start bracket every second in which start-up could have
    // seeded the generator; the loop below tries each of them.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_TRUE(Start());
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    // The generator was seeded with the clock during start-up: its next number is the first
    // of the C runtime's sequence (state * 214013 + 2531011, bits 16..30) for one of those
    // seconds.
    const int drawn = orv::CrtRand();
    bool fromClock = false;
    for (uint32_t seed = before; seed <= after; ++seed)
        if (static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFFu) == drawn) fromClock = true;
    EXPECT_TRUE(fromClock) << drawn;
    EXPECT_EQ(m_app->m_bMaximizing.load(), 0);
    EXPECT_EQ(orv::g_bOptimBusy.load(), 0);
    EXPECT_EQ(orv::g_bSimulRunning.load(), 0);
    EXPECT_EQ(orv::g_nSerialRunState.load(), 0);
    EXPECT_EQ(orv::g_szModelWndClass, orv::CMainFrame::kModelWndClass);
    EXPECT_FALSE(orv::g_strProgramDir.empty());
    // The program directory must end in a slash, because other code appends file names straight
    // onto it, such as the help file checked in HelpCommands.
    EXPECT_EQ(orv::g_strProgramDir.back(), '/');
}

// ---------------------------------------------------------------------------------------

class AppMainFrame : public AppTest {};

// A thin alias for the frame's own popup lookup by menu title; callers assert the result is not
// null.
QMenu* Popup(orv::CMainFrame* frame, const QString& name) { return frame->FindPopup(name); }

TEST_F(AppMainFrame, ApproximationMenuEndsWithTheEmpiricalPictures) {
    ASSERT_TRUE(Start());
    QMenu* approximation = Popup(Frame(), "Approximation");
    ASSERT_NE(approximation, nullptr);
    ASSERT_FALSE(approximation->actions().isEmpty());
    QAction* last = approximation->actions().last();
    ASSERT_NE(last->menu(), nullptr);
    EXPECT_EQ(last->text(), "Empirical");
    auto* empirical = dynamic_cast<orv::CPictureMenu*>(last->menu());
    ASSERT_NE(empirical, nullptr);
    ASSERT_EQ(empirical->actions().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QAction* item = empirical->actions()[i];
        // Each picture item carries its command id 1001..1003 as its object name and "Graph" as
        // its data, which is what the asserts here check.
        EXPECT_EQ(item->objectName(), QString::number(1001 + i));
        EXPECT_EQ(item->data().toString(), "Graph");
        // 97 x 36 pictures, drawn 15 pixels narrower.
        EXPECT_EQ(empirical->MeasureItem(1001 + i, QSize()), QSize(82, 36));
        // Only a graph window takes these commands; elsewhere they are greyed.
        EXPECT_FALSE(Frame()->QueryCommandUI(1001 + i).m_bEnabled);
    }
    // The selected picture differs from the normal one.
    QImage normal(82, 36, QImage::Format_ARGB32), selected(82, 36, QImage::Format_ARGB32);
    // Both images start from the same grey, so any difference after drawing comes from the
    // selected flag alone.
    normal.fill(Qt::gray);
    selected.fill(Qt::gray);
    {
        QPainter p(&normal);
        empirical->DrawItem(p, 1002, QRect(0, 0, 82, 36), false);
    }
    {
        QPainter p(&selected);
        empirical->DrawItem(p, 1002, QRect(0, 0, 82, 36), true);
    }
    EXPECT_NE(normal, selected);
}

TEST_F(AppMainFrame, MenuShowsOnlyCommandsThatAreHandled) {
    ASSERT_TRUE(Start());
    // Handled here: new, open, save, about, help topics, window commands.
    for (uint32_t id : {orv::res::ID_FILE_NEW, orv::res::ID_FILE_OPEN, orv::res::ID_FILE_SAVE,
                        orv::res::ID_APP_ABOUT, orv::res::ID_HELP_TOPICS, orv::res::ID_WINDOW_CASCADE})
        EXPECT_NE(Frame()->FindCommandAction(id), nullptr) << id;
    // Not built yet: no dead entries. The Analysis menu holds what is built.
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_SEGREGATION_CONVENTIONAL), nullptr);
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_TDT), nullptr);
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_SERIAL_NEW_SIMULATION), nullptr);
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_SERIAL_ANALYSIS), nullptr);
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_LD_COMPUTATION), nullptr);
    EXPECT_NE(Frame()->FindCommandAction(orv::res::ID_TRAIT_MODEL), nullptr);
    // The same filter reduces a table: separators never lead, trail or double. (An id that
    // no window handles stands for a command not built.)
    constexpr uint32_t kUnhandled = 39999;
    using orv::MenuCommand;
    using orv::MenuPopup;
    using orv::MenuSeparator;
    // Popup P has separators before, between and after New, Unhandled and Open. Popup Q holds only
    // an unhandled command.
    auto menu = orv::HandledMenu({MenuPopup("P", {MenuSeparator(), MenuCommand(orv::res::ID_FILE_NEW, "New"),
                                                  MenuSeparator(), MenuCommand(kUnhandled, "Unhandled"),
                                                  MenuSeparator(), MenuCommand(orv::res::ID_FILE_OPEN, "Open"),
                                                  MenuSeparator()}),
                                  MenuPopup("Q", {MenuCommand(kUnhandled + 1, "Unhandled too")})});
    // P keeps New, one separator (id 0) and Open. The leading and trailing separators are dropped,
    // and the two around the removed command merge into one. Q is left empty and vanishes, so one
    // popup remains.
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].items[0].id, orv::res::ID_FILE_NEW);
    EXPECT_EQ(menu[0].items[1].id, 0u);
    EXPECT_EQ(menu[0].items[2].id, orv::res::ID_FILE_OPEN);
}

// The first pass blocks with the application's m_bMaximizing and the second with g_bSimulRunning.
// Both show the same maximization message, keep the child and release nothing. Each flag is
// cleared at the end of its pass so the next pass tests the other one alone.
TEST_F(AppMainFrame, ClosingIsRefusedWhileAComputationRuns) {
    ASSERT_TRUE(Start());
    WatchedMainFrame* frame = Watched();
    ASSERT_NE(frame, nullptr);
    for (int which = 0; which < 2; ++which) {
        m_boxes->Clear();
        if (which == 0) m_app->m_bMaximizing = 1; else orv::g_bSimulRunning = 1;
        frame->OnClose();
        Pump();
        ASSERT_EQ(m_boxes->Boxes().size(), 1u);
        EXPECT_EQ(m_boxes->Boxes()[0].text, "Maximization is in progress !!");
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
        EXPECT_EQ(Children(frame).size(), 1u);
        EXPECT_EQ(frame->releases, 0);
        m_app->m_bMaximizing = 0;
        orv::g_bSimulRunning = 0;
    }
}

// Cancel at the save prompt must leave the kernel arrays and the window alone. Answering No lets
// the close go on, and only then are they released, exactly once.
TEST_F(AppMainFrame, KernelArraysAreFreedOnlyOnceClosingIsCertain) {
    ASSERT_TRUE(Start());
    WatchedMainFrame* frame = Watched();
    CVesku1Doc* doc = ActiveSample(frame);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    m_boxes->Answer(orv::IDCANCEL);  // "Save changes to Untitled?"
    frame->OnClose();
    Pump();
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "Save changes to Untitled?");
    EXPECT_EQ(frame->releases, 0);
    EXPECT_EQ(Children(frame).size(), 1u);

    m_boxes->Clear();
    m_boxes->Answer(orv::IDNO);
    frame->OnClose();
    Pump();
    // Only the second close's prompt is recorded, since the box list was cleared before it; the
    // save question is not asked again during the release.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Save changes to Untitled?"});  // asked once
    EXPECT_EQ(frame->releases, 1);
}

// Nuclear families, saved first-marker lists, error lists and marker inputs: all gone.
TEST_F(AppMainFrame, ClosingLeavesTheKernelEmpty) {
    ASSERT_TRUE(Start());
    WatchedMainFrame* frame = Watched();
    orv::CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const orv::TraitChar* marker = doc->GetTrait(4);
    ASSERT_NE(marker, nullptr);
    view->PrepareMarkerTables(*marker);
    // The first build may succeed or report errors. The assert accepts either, as long as the
    // tables are filled so that SaveFirstMarkerLists has something to keep.
    ASSERT_TRUE(orv::BuildNuclearFamilies() || orv::g_nErrorCount > 0);
    orv::SaveFirstMarkerLists();
    view->PrepareMarkerTables(*marker);
    // Preparing the marker tables again and rebuilding now fails on a parent–child conflict,
    // leaving the error list and the saved spouses allocated for the close to free.
    EXPECT_FALSE(orv::BuildNuclearFamilies());  // A1 b/b cannot be the father of A4 a/a
    ASSERT_GT(orv::g_nErrorCount, 0);
    ASSERT_NE(orv::g_pSavedSpouses, nullptr);
    // Every open document is marked unmodified, so the close asks nothing and goes straight to
    // releasing the kernel.
    for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments()) d->SetModifiedFlag(false);
    m_boxes->Clear();
    frame->OnClose();
    Pump();
    EXPECT_EQ(frame->releases, 1);
    EXPECT_TRUE(orv::KernelIsEmpty());
}

TEST_F(AppMainFrame, HelpCommands) {
    ASSERT_TRUE(Start());
    Frame()->OnCommand(orv::res::ID_HELP_TOPICS);
    Frame()->OnCommand(orv::res::ID_HELP_GEN);
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_HELP_GEN).m_bEnabled);
    const auto& requests = orv::HelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    // Help/Topics asks for the program's help file in the program directory with context 45. The
    // general help command asks for the contents of a separate file.
    EXPECT_EQ(requests[0].file, orv::g_strProgramDir + "vesku1.chm");
    EXPECT_EQ(requests[0].context, 45u);
    EXPECT_EQ(requests[1].file, "Doz.HLP");
    EXPECT_TRUE(requests[1].contents);
    // The application's help rule: the sample frame's context shows nothing, the finder's
    // context becomes the general help command's.
    orv::ClearHelpRequests();
    // The sample frame's context must produce no request, while the finder's context is turned
    // into the general help command's context, so one request is recorded.
    m_app->WinHelp(0x20081);
    m_app->WinHelp(0x1E143);
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 0x18084u);
}

TEST_F(AppMainFrame, PromptsComeFromTheStringTable) {
    ASSERT_TRUE(Start());
    struct Case { uint32_t id; const char* prompt; };
    for (const Case& c : {Case{orv::res::ID_FILE_OPEN, "Open an existing document"},
                          Case{orv::res::ID_APP_EXIT, "Quit the application; prompts to save documents"},
                          Case{orv::res::ID_WINDOW_CASCADE, "Arrange windows so they overlap"}}) {
        QAction* item = Frame()->FindCommandAction(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->statusTip(), c.prompt) << c.id;
    }
    EXPECT_EQ(Frame()->FindToolBarAction(orv::res::ID_FILE_NEW)->statusTip(), "Create a new document");
    // Every window-list item, from AFX_IDM_FIRST_MDICHILD upward, shares the same prompt; the
    // fourth is sampled here.
    EXPECT_EQ(Frame()->GetMessageString(orv::res::AFX_IDM_FIRST_MDICHILD + 3), "Activate this window");
    EXPECT_EQ(Frame()->statusBar()->currentMessage(), "Ready");
}

// ---------------------------------------------------------------------------------------

class AppSampleFrame : public AppTest {};

TEST_F(AppSampleFrame, CloseRulesOfABusySample) {
    ASSERT_TRUE(Start());
    CVesku1Doc* doc = ActiveSample(Frame());
    ASSERT_NE(doc, nullptr);
    auto* child = dynamic_cast<orv::CChildFrame1*>(Children(Frame())[0]);
    ASSERT_NE(child, nullptr);

    // Each busy flag gives its own message, and the window stays open. Each flag is cleared right
    // after its close so the next close meets only the next flag.
    doc->m_bMaximizing = 1;
    child->OnClose();
    doc->m_bMaximizing = 0;
    doc->m_bSerialRunning = 1;
    child->OnClose();
    doc->m_bSerialRunning = 0;
    EXPECT_EQ(m_boxes->Texts(),
              (std::vector<std::string>{"Maximization is in progress !!", "Serial analysis is in progress !!"}));
    for (const auto& box : m_boxes->Boxes()) EXPECT_EQ(box.caption, "ORV");

    // During an import a close cancels the import and the window stays.
    orv::CImportSession import;
    import.lines = {"a\tb", "c\td", "c\td"};
    doc->m_pImport = &import;
    child->OnClose();
    Pump();
    // The close during an import detached the session from the document and emptied its lines, but
    // did not close the window.
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_TRUE(import.lines.empty());
    ASSERT_EQ(Children(Frame()).size(), 1u);
    // A second close closes it.
    child->OnClose();
    Pump();
    EXPECT_TRUE(Children(Frame()).empty());
}

TEST_F(AppSampleFrame, ClosingASecondWindowKeepsTheSample) {
    ASSERT_TRUE(Start());
    CVesku1Doc* doc = ActiveSample(Frame());
    ASSERT_NE(doc, nullptr);
    orv::smptest::MakeTraitSample(*doc);
    orv::CSampleChildWindow* first = doc->m_pView;
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_WINDOW_NEW));
    Pump();
    ASSERT_EQ(Children(Frame()).size(), 2u);
    orv::CMDIChildWnd* second = Frame()->MDIGetActive();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(dynamic_cast<orv::CSampleChildWindow*>(second->GetActiveView()), first);
    second->OnClose();
    Pump();
    ASSERT_EQ(Children(Frame()).size(), 1u);
    EXPECT_EQ(doc->m_nIndividuals, 13);
    EXPECT_EQ(doc->indList.size(), 13u);
    EXPECT_EQ(doc->m_pView, first);
}

// The import is set while m_nIndividuals is still 3, so the third context shows that an import
// takes precedence over the individual count.
TEST_F(AppSampleFrame, HelpFollowsTheSampleState) {
    ASSERT_TRUE(Start());
    CVesku1Doc* doc = ActiveSample(Frame());
    auto* child = dynamic_cast<orv::CChildFrame1*>(Children(Frame())[0]);
    ASSERT_TRUE(doc != nullptr && child != nullptr);
    child->OnHelpInfo();
    doc->m_nIndividuals = 3;
    child->OnHelpInfo();
    orv::CImportSession import;
    doc->m_pImport = &import;
    child->OnHelpInfo();
    doc->m_pImport = nullptr;
    doc->m_nIndividuals = 0;
    std::vector<uint32_t> contexts;
    for (const auto& r : orv::HelpRequests()) contexts.push_back(r.context);
    // The empty sample asks for context 2 and a sample with individuals for 1. An import in
    // progress gets its own context.
    EXPECT_EQ(contexts, (std::vector<uint32_t>{2, 1, 0x201D7}));
}

}  // namespace

namespace {

using namespace orv_apptest;

class AppCommands : public AppTest {};

// New adds a second untitled sample window. Saving it then covers the Sample/Save path when the
// document already has a file name.
TEST_F(AppCommands, SampleNewMakesAnotherUntitledSampleAndSaveWritesTheFile) {
    ASSERT_TRUE(Start());
    orv::CMainFrame* frame = Frame();
    EXPECT_TRUE(frame->OnCommand(orv::res::ID_FILE_NEW));
    Pump();
    ASSERT_EQ(frame->ChildFrames().size(), 2u);
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Untitled");

    // A sample with a path is saved in place by Sample/Save and reads back whole.
    orv::smptest::MakeTraitSample(*doc);
    const std::string path = m_dir.filePath("saved.smp").toStdString();
    // Giving the document a path and marking it modified leaves Save a place to write in place,
    // and something to write.
    doc->SetPathName(path);
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(frame->OnCommand(orv::res::ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsModified());
    // A separate document reads the file back, so the counts come from disk and not from the saved
    // document's memory.
    orv::CVesku1Doc reread;
    ASSERT_TRUE(reread.OnOpenDocument(path));
    EXPECT_EQ(reread.m_nIndividuals, 13);
    EXPECT_EQ(reread.traitList.size(), 5u);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(AppCommands, SerialAnalysisNeedsADiallelicMarker) {
    ASSERT_TRUE(Start());
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    // On an empty sample the update handler must grey Serial analysis. Running the command anyway
    // must show its message and open no new window.
    orv::CCmdUI ui(orv::res::ID_SERIAL_ANALYSIS);
    m_app->OnUpdateSerialAnalysis(&ui);
    EXPECT_FALSE(ui.m_bEnabled);  // no real and no text-coded column
    m_app->OnSerialAnalysis();
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "There are no dialelic markers in the sample !");
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(Frame()->ChildFrames().size(), 1u);
}

TEST_F(AppCommands, AboutBoxAndModelWindowClass) {
    ASSERT_TRUE(Start());
    orv::CAboutDlg about(Frame());
    about.Create(Frame(), false);
    EXPECT_EQ(about.windowTitle(), "About ORV");
    // The about box keeps template id 100 and an OK button, which the help code uses to find its
    // page.
    EXPECT_EQ(about.GetTemplateId(), 100u);
    EXPECT_NE(about.GetDlgItem(orv::IDOK), nullptr);

    QWidget window;
    // A plain QWidget given the model window class gains a window icon; nothing else about it is
    // checked.
    orv::ApplyModelWindowClass(&window);
    EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
