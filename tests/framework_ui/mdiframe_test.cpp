// The MDI main frame: menus and their state, accelerators, closing, the window list, the status bar.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEnterEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

// The window-list entries of a popup, as "text" with a '*' for the checked one.
std::vector<QString> WindowEntries(QMenu* popup) {
    emit popup->aboutToShow();
    std::vector<QString> out;
    for (QAction* a : popup->actions()) {
        bool ok = false;
        uint32_t id = a->objectName().toUInt(&ok);
        if (ok && id >= AFX_IDM_FIRST_MDICHILD) out.push_back(a->text() + (a->isChecked() ? "*" : ""));
    }
    return out;
}

QAction* WindowEntry(QMenu* popup, int index) {
    return popup->findChild<QAction*>(QString::number(AFX_IDM_FIRST_MDICHILD + index));
}

TEST_F(FwMdi, MenusShowTheRouteState) {
    // No document window: only the application's and the frame's commands are enabled,
    // but for the window commands, which need a window.
    struct Case { uint32_t id; bool enabled; };
    for (const Case& c : {Case{ID_FILE_NEW, true}, Case{ID_FILE_SAVE, false}, Case{ID_SAMPLE_IMPORT, false},
                          Case{ID_TDT, false}, Case{ID_HELP_TOPICS, true}, Case{ID_WINDOW_CASCADE, false}})
        EXPECT_EQ(MenuAction(c.id)->isEnabled(), c.enabled) << c.id;
    EXPECT_FALSE(MenuAction(ID_FILE_MRU_FILE1)->isEnabled());  // empty recent-file list

    TestDoc* doc = NewSample();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : {Case{ID_FILE_SAVE, true}, Case{ID_SAMPLE_IMPORT, true}, Case{ID_TDT, false},
                          Case{ID_VIEW_STATISTICS, true}, Case{ID_WINDOW_CASCADE, true}})
        EXPECT_EQ(MenuAction(c.id)->isEnabled(), c.enabled) << c.id;
    QAction* internal = MenuAction(ID_INTERNAL_PARAMETERS);
    EXPECT_TRUE(internal->isChecked());
    main->OnCommand(ID_INTERNAL_PARAMETERS);
    EXPECT_FALSE(MenuAction(ID_INTERNAL_PARAMETERS)->isChecked());

    doc->busy = true;  // the document's update handler now greys what the view handles
    EXPECT_FALSE(MenuAction(ID_SAMPLE_IMPORT)->isEnabled());
    EXPECT_FALSE(main->OnCommand(ID_SAMPLE_IMPORT));
    doc->busy = false;
    EXPECT_TRUE(main->OnCommand(ID_SAMPLE_IMPORT));
    EXPECT_TRUE(main->OnCommand(ID_VIEW_STATISTICS));
    EXPECT_EQ(g_log, (std::vector<std::string>{"view:import", "doc:statistics"}));

    main->UpdateCommandUI();
    EXPECT_TRUE(main->FindToolBarAction(ID_FILE_SAVE)->isEnabled());
}

TEST_F(FwMdi, AcceleratorsFromTheTable) {
    QAction* newItem = main->FindCommandAction(ID_FILE_NEW);
    EXPECT_EQ(newItem->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(newItem->text(), "&New");
    QAction* copy = main->FindCommandAction(ID_EDIT_COPY);  // no menu item: a hidden action
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Insert")}));
    EXPECT_EQ(main->FindToolBarAction(ID_APP_ABOUT)->toolTip(), "About");
    EXPECT_EQ(main->FindPopupByFirstCommand(ID_INTERNAL_PARAMETERS), main->FindPopup("View"));
    EXPECT_EQ(main->FindPopupByFirstCommand(ID_TDT), nullptr);
    newItem->trigger();
    EXPECT_EQ(main->ChildFrames().size(), 1u);
}

TEST_F(FwMdi, MainFrameCloseAsksForEveryDocument) {
    orv::MessageBoxRecorder boxes;
    NewSample()->SetModifiedFlag(true);
    NewSample();
    boxes.Answer(orv::IDCANCEL);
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

TEST_F(FwMdi, WindowMenuListsTheWindowsAndActivatesTheChosenOne) {
    QMenu* window = main->FindPopup("Window");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WindowEntries(window).empty());

    NewSample();
    orv::CMDIChildWnd* first = main->MDIGetActive();
    TestDoc* second = NewSample();
    second->SetTitle("Second");
    main->MDIGetActive()->OnUpdateFrameTitle();
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 Untitled", "&2 Second*"}));
    // The list follows the separator after the popup's own items, and is built anew each time.
    ASSERT_EQ(window->actions().size(), 4);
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
    EXPECT_EQ(window->actions().size(), 3);

    // An ampersand in a title is shown, not taken as a mnemonic.
    second->SetTitle("A&B");
    main->MDIGetActive()->OnUpdateFrameTitle();
    EXPECT_EQ(WindowEntries(window), (std::vector<QString>{"&1 A&&B*"}));
}

TEST_F(FwMdi, WindowMenuShowsNineWindowsThenMoreWindows) {
    QMenu* window = main->FindPopup("Window");
    for (int i = 1; i <= 10; ++i) NewSample()->SetTitle("W" + std::to_string(i));
    for (orv::CMDIChildWnd* f : main->ChildFrames()) f->OnUpdateFrameTitle();
    std::vector<QString> entries = WindowEntries(window);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[7], "&8 W8");
    EXPECT_EQ(entries[8], "&9 W10*");  // the active window takes the ninth place
    EXPECT_EQ(entries[9], "&More Windows...");

    main->MdiArea()->setActiveSubWindow(main->ChildFrames().front());
    // The list dialog: every window, the active one selected; OK activates the chosen one.
    QStringList listed;
    int selected = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Select Window");
        auto* list = dialog->findChild<QListWidget*>("WindowList");
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        selected = list->currentRow();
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
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(bar->currentMessage(), "Create a new document");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(bar->currentMessage(), "Ready");

    // A menu item: the prompt while the item is current, Ready once the menu closes.
    NewSample();  // the window commands need a window
    QMenu* window = main->FindPopup("Window");
    window->popup(main->mapToGlobal(QPoint(50, 50)));
    window->setActiveAction(main->FindCommandAction(ID_WINDOW_CASCADE));
    EXPECT_EQ(bar->currentMessage(), "Arrange windows so they overlap");
    window->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->currentMessage(), "Ready");

    // A command without a prompt shows nothing of its own.
    EXPECT_TRUE(main->FindCommandAction(ID_FILE_OPEN)->statusTip().isEmpty());
}

}  // namespace
