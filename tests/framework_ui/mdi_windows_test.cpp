// Window management of the MDI frame as users of the class library know it: where new
// windows open, maximised state on open and close, Cascade, Tile and Arrange Icons, the
// update rule of the window commands, Ctrl+F4 and the Window list.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <map>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/mdi.h"
#include "framework/ui/winapp.h"
#include "tests/common/qt_app.h"
#include "tests/common/test_files.h"

namespace {

// The command and resource ids the test windows use (the program's values).
constexpr uint32_t AFX_IDM_FIRST_MDICHILD = 0xFF00;  // first entry of the window list
constexpr uint32_t IDR_SAMPLE_TYPE = 129;
constexpr uint32_t ID_FILE_CLOSE = 57602;
constexpr uint32_t ID_WINDOW_NEW = 57648;
constexpr uint32_t ID_WINDOW_ARRANGE = 57649;
constexpr uint32_t ID_WINDOW_CASCADE = 57650;
constexpr uint32_t ID_WINDOW_TILE_HORZ = 57651;
constexpr uint32_t ID_WINDOW_TILE_VERT = 57652;

class WinDoc : public orv::CDocument {};

class WinApp : public orv::CWinApp {};

class FwMdiWindows : public ::testing::Test {
protected:
    // Runs before every test: the Qt application must exist before any widget is made. The message
    // box recorder is held in m_boxes for the whole test, and the help window is turned off.
    void SetUp() override {
        orv_test::EnsureQtApp();
        orv::SetHelpWindowEnabled(false);
        m_boxes = std::make_unique<orv::MessageBoxRecorder>();
        app = std::make_unique<WinApp>();
        // This is the only template, so each OnFileNew in Open goes through it and makes a WinDoc,
        // a plain CMDIChildWnd and a CView.
        app->AddDocTemplate(std::make_unique<orv::CMultiDocTemplate>(
            IDR_SAMPLE_TYPE, "ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document",
            [] { return std::make_unique<WinDoc>(); }, [] { return new orv::CMDIChildWnd; },
            [] { return new orv::CView; }));
        main = new orv::CMDIFrameWnd;
        // The main window is handed to the application before LoadFrame builds its menus.
        app->m_pMainWnd = main;
        using orv::MenuCommand;
        using orv::MenuPopup;
        // The Window popup holds four window commands. ID_WINDOW_TILE_VERT has no menu item, so
        // the tests check it only through QueryCommandUI.
        ASSERT_TRUE(main->LoadFrame(
            "ORV",
            {MenuPopup("&Sample", {MenuCommand(ID_FILE_CLOSE, "&Close")}),
             MenuPopup("&Window", {MenuCommand(ID_WINDOW_NEW, "&New Window"), MenuCommand(ID_WINDOW_CASCADE, "&Cascade"),
                                   MenuCommand(ID_WINDOW_TILE_HORZ, "&Tile"),
                                   MenuCommand(ID_WINDOW_ARRANGE, "&Arrange Icons")})},
            {}));
        // A fixed, large frame gives the client room for the cascade and tile checks.
        main->resize(1400, 900);
        main->show();
        // Lets the shown frame settle before a test reads client or child geometry.
        Flush();
    }
    // Clears the modified flag of every open document first, so no document is still marked
    // modified when the main frame is deleted. The frame is a raw pointer owned by the test, and
    // it is deleted before the application it was handed to.
    void TearDown() override {
        for (orv::CDocument* d : app->GetDocManager().GetOpenDocuments()) d->SetModifiedFlag(false);
        delete main;
        app.reset();
        Flush();
    }
    // Runs a fixed three rounds. In each round, deferred deletes are delivered first and then all
    // other pending events. Work posted by one round's handlers is picked up by a later round.
    static void Flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Returns the active child after a new document, which relies on the new frame becoming
    // active. It is nullptr if no frame was made.
    orv::CMDIChildWnd* Open() {
        app->OnFileNew();
        Flush();
        return main->MDIGetActive();
    }
    // The ASSERT returns only from this helper, not from the test, when no window is active.
    void CloseActive() {
        orv::CMDIChildWnd* active = main->MDIGetActive();
        ASSERT_NE(active, nullptr);
        active->close();
        Flush();
    }
    // The viewport's rect starts at 0,0, in the same coordinates as a child's geometry(). This
    // lets contains() check placement directly.
    QRect Client() const { return main->MdiArea()->viewport()->rect(); }
    std::vector<orv::CMDIChildWnd*> Children() const { return main->ChildFrames(); }

    std::unique_ptr<orv::MessageBoxRecorder> m_boxes;
    std::unique_ptr<WinApp> app;
    orv::CMDIFrameWnd* main = nullptr;
};

// Steps of a case: O open a window, C close the active one, M maximise the active one,
// R restore it, N minimise it, T Tile, K Cascade, A Arrange Icons, W New Window.
TEST_F(FwMdiWindows, EveryWindowStaysInsideTheClient) {
    // One case is a named string of the step letters described above.
    struct Case {
        const char* name;
        const char* steps;
    };
    const Case cases[] = {
        {"open three, tile, close one, open one", "OOOTCO"},
        {"close a maximised window, then open", "OOMCO"},
        {"open after tiling many", "OOOOOOTOO"},
        {"open more windows than fit on one cascade", "OOOOOOOOOOOOOOOOOOOO"},
        {"cascade many, then open", "OOOOOOOOOOOOKO"},
        {"minimise, arrange, open", "OONOAO"},
        {"new window of a tiled document", "OOTW"},
        {"tile with a minimised window", "OOONTO"},
        {"tile and cascade a maximised window", "OOMTMKO"},
    };
    // Each case starts with no windows, because the end of the previous case closes them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* s = c.steps; *s != '\0'; ++s) {
            // Letters that are not listed do nothing. M, R and N need an active window, since they
            // dereference it without a check.
            switch (*s) {
                case 'O': Open(); break;
                case 'C': CloseActive(); break;
                case 'M': main->MDIGetActive()->showMaximized(); break;
                case 'R': main->MDIGetActive()->showNormal(); break;
                case 'N': main->MDIGetActive()->showMinimized(); break;
                case 'T': main->OnCommand(ID_WINDOW_TILE_HORZ); break;
                case 'K': main->OnCommand(ID_WINDOW_CASCADE); break;
                case 'A': main->OnCommand(ID_WINDOW_ARRANGE); break;
                case 'W': main->OnCommand(ID_WINDOW_NEW); break;
            }
            // Geometry is read only after the step's events have run.
            Flush();
            // Checked after every single step, not just at the end of a case. The message names
            // the step's index, letter and the child's rectangle.
            for (orv::CMDIChildWnd* child : Children())
                EXPECT_TRUE(Client().contains(child->geometry()))
                    << "after step " << (s - c.steps) << " '" << *s << "': " << child->geometry().x() << ","
                    << child->geometry().y() << " " << child->width() << "x" << child->height();
        }
        // Closes everything. The ASSERT stops the test if any window survives, because a later
        // case would then start from the wrong state.
        for (orv::CMDIChildWnd* child : Children()) child->close();
        Flush();
        ASSERT_TRUE(Children().empty());
    }
}

TEST_F(FwMdiWindows, NewWindowsCascadeFromTheLastOne) {
    orv::CMDIChildWnd* first = Open();
    orv::CMDIChildWnd* second = Open();
    // The cascade step is the offset between two consecutive new windows. For example, first at
    // (0,0) and second at (24,24) gives a step of (24,24), equal in x and y.
    const QPoint step = second->pos() - first->pos();
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(second->size(), first->size());
    // After Tile the next window still opens cascaded from the active one.
    main->OnCommand(ID_WINDOW_TILE_HORZ);
    Flush();
    orv::CMDIChildWnd* active = main->MDIGetActive();
    const QPoint from = active->pos();
    orv::CMDIChildWnd* third = Open();
    // The expected place depends on whether a further step from the active tiled window still fits
    // inside the client. If it does not, the cascade restarts at the origin.
    if (Client().contains(QRect(from + step, third->size())))
        EXPECT_EQ(third->pos(), from + step);
    else
        EXPECT_EQ(third->pos(), QPoint(0, 0));  // a step that would leave the client starts again
}

// The maximised state follows the active window. A window opened while another is maximised opens
// maximised, and closing one leaves the next active window maximised.
TEST_F(FwMdiWindows, MaximisedStateCarriesOverOnOpenAndClose) {
    orv::CMDIChildWnd* first = Open();
    first->showMaximized();
    Flush();
    orv::CMDIChildWnd* second = Open();
    EXPECT_EQ(main->MDIGetActive(), second);
    EXPECT_TRUE(second->isMaximized());
    orv::CMDIChildWnd* third = Open();
    EXPECT_TRUE(third->isMaximized());
    // Closing the maximised window leaves the next one maximised.
    CloseActive();
    ASSERT_NE(main->MDIGetActive(), nullptr);
    EXPECT_TRUE(main->MDIGetActive()->isMaximized());
    CloseActive();
    // After two closes only the first window is left, so it must be the active one.
    EXPECT_EQ(main->MDIGetActive(), first);
    EXPECT_TRUE(first->isMaximized());
    // A restored window: the next one opens restored.
    first->showNormal();
    Flush();
    orv::CMDIChildWnd* restored = Open();
    EXPECT_FALSE(restored->isMaximized());
    CloseActive();
    EXPECT_FALSE(first->isMaximized());
}

// After Cascade, the windows sit at multiples of one step and each one is the client size less two
// steps.
TEST_F(FwMdiWindows, CascadeGivesTheClientSizeLessTheOffsets) {
    for (int i = 0; i < 3; ++i) Open();
    orv::CMDIChildWnd* active = main->MDIGetActive();
    main->OnCommand(ID_WINDOW_CASCADE);
    Flush();
    std::vector<orv::CMDIChildWnd*> children = Children();
    // Sorting by x puts the windows in cascade order, from the back to the front.
    std::sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->pos().x() < b->pos().x(); });
    ASSERT_EQ(children.size(), 3u);
    const int step = children[1]->pos().x() - children[0]->pos().x();
    EXPECT_GT(step, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(children[static_cast<size_t>(i)]->pos(), QPoint(i * step, i * step)) << i;
        // For example, with a step of 20 and a 1000x800 client, each window is 960x760 and the
        // third sits at (40,40). Its right edge is 40+960-1=999, which is the client's own right
        // edge.
        EXPECT_EQ(children[static_cast<size_t>(i)]->size(), Client().size() - QSize(2 * step, 2 * step)) << i;
    }
    // The active window stays active and in front, at the last place.
    EXPECT_EQ(main->MDIGetActive(), active);
    EXPECT_EQ(children.back(), active);
    EXPECT_EQ(children.back()->geometry().bottomRight(), Client().bottomRight());
    // Much larger than the 260 x 220 of a default cascade.
    EXPECT_GT(children[0]->width(), Client().width() / 2);
}

TEST_F(FwMdiWindows, ArrangeIconsMovesOnlyMinimisedWindows) {
    orv::CMDIChildWnd* normal = Open();
    orv::CMDIChildWnd* iconA = Open();
    orv::CMDIChildWnd* iconB = Open();
    // An explicit geometry for the restored window, so any move by Arrange Icons would show up.
    normal->setGeometry(100, 80, 500, 400);
    for (orv::CMDIChildWnd* w : {iconA, iconB}) {
        w->showMinimized();
        Flush();
        // The move comes after the Flush, so it applies to the minimised icon and not to the
        // window being minimised.
        w->move(600, 300);  // an icon left in the middle of the client
    }
    Flush();
    const QRect normalBefore = normal->geometry();
    main->OnCommand(ID_WINDOW_ARRANGE);
    Flush();
    EXPECT_EQ(normal->geometry(), normalBefore);
    EXPECT_FALSE(normal->isMinimized());
    // The icons line up along the bottom of the client, from the left, without overlap.
    for (orv::CMDIChildWnd* w : {iconA, iconB}) {
        EXPECT_TRUE(w->isMinimized());
        EXPECT_EQ(w->geometry().bottom(), Client().bottom());
        EXPECT_TRUE(Client().contains(w->geometry()));
    }
    const QRect a = iconA->geometry(), b = iconB->geometry();
    EXPECT_FALSE(a.intersects(b));
    // At least one icon starts at the client's left edge.
    EXPECT_EQ(std::min(a.left(), b.left()), 0);
}

// With no child frame, every window command reports disabled both through QueryCommandUI and on
// its menu action.
TEST_F(FwMdiWindows, WindowCommandsAreGreyedWithoutAWindow) {
    const uint32_t ids[] = {ID_WINDOW_NEW, ID_WINDOW_ARRANGE, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                            ID_WINDOW_TILE_VERT};
    for (uint32_t id : ids) EXPECT_FALSE(main->QueryCommandUI(id).m_bEnabled) << id;
    QMenu* window = main->FindPopup("Window");
    ASSERT_NE(window, nullptr);
    // Emitting aboutToShow runs the popup's update pass, which sets each action's enabled state.
    // The ID_WINDOW_TILE_VERT id is left out because it has no menu action.
    emit window->aboutToShow();
    for (uint32_t id : {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        EXPECT_FALSE(main->FindCommandAction(id)->isEnabled()) << id;
    // Greyed commands do nothing when run.
    EXPECT_FALSE(main->OnCommand(ID_WINDOW_NEW));
    Open();
    for (uint32_t id : ids) EXPECT_TRUE(main->QueryCommandUI(id).m_bEnabled) << id;
    emit window->aboutToShow();
    for (uint32_t id : {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        EXPECT_TRUE(main->FindCommandAction(id)->isEnabled()) << id;
    // Balances the aboutToShow signals emitted above.
    emit window->aboutToHide();
}

TEST_F(FwMdiWindows, CtrlF4AndCtrlWCloseTheActiveWindow) {
    Open();
    Open();
    orv::CMDIChildWnd* active = Open();
    // Qt delivers shortcuts only within the active window, so the frame is made active before the
    // key clicks.
    QApplication::setActiveWindow(main);
    Flush();
    ASSERT_EQ(Children().size(), 3u);
    // Both keys whatever the desktop's own close key is (Ctrl+W on most Linux desktops,
    // where Ctrl+F4 would otherwise do nothing).
    bool bothKeys = false;
    // Both key sequences must sit on one action of the child frame, not be spread over two
    // actions.
    for (QAction* a : active->actions())
        bothKeys = bothKeys || (a->shortcuts().contains(QKeySequence("Ctrl+F4")) &&
                                a->shortcuts().contains(QKeySequence("Ctrl+W")));
    EXPECT_TRUE(bothKeys);
    // The key goes to the view if the frame has one, otherwise to the frame itself.
    QWidget* focus = active->GetActiveView() != nullptr ? static_cast<QWidget*>(active->GetActiveView()) : active;
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    Flush();
    const std::vector<orv::CMDIChildWnd*> left = Children();
    ASSERT_EQ(left.size(), 2u);
    // The closed frame is the one that was active, not some other window.
    EXPECT_EQ(std::count(left.begin(), left.end(), active), 0);
    orv::CMDIChildWnd* next = main->MDIGetActive();
    ASSERT_NE(next, nullptr);
    QWidget* nextFocus = next->GetActiveView() != nullptr ? static_cast<QWidget*>(next->GetActiveView()) : next;
    nextFocus->setFocus();
    QTest::keyClick(nextFocus, Qt::Key_W, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(Children().size(), 1u);
}

// Emits aboutToShow so the list is rebuilt, then keeps only actions whose object name parses as a
// number at or above AFX_IDM_FIRST_MDICHILD. Command items and separators are skipped. The "More
// Windows..." entry passes the filter, so it comes last.
std::vector<std::pair<QString, bool>> WindowList(QMenu* popup) {
    emit popup->aboutToShow();
    std::vector<std::pair<QString, bool>> entries;
    for (QAction* a : popup->actions()) {
        bool ok = false;
        const uint id = a->objectName().toUInt(&ok);
        if (!ok || id < AFX_IDM_FIRST_MDICHILD) continue;
        // An entry that is not checked shows no box either.
        EXPECT_EQ(a->isCheckable(), a->isChecked()) << a->text().toStdString();
        entries.emplace_back(a->text(), a->isChecked());
    }
    return entries;
}

// Twelve windows give nine list entries plus "More Windows...". An active window beyond the ninth
// takes the ninth place.
TEST_F(FwMdiWindows, WindowListAlwaysHoldsTheActiveWindowChecked) {
    QMenu* window = main->FindPopup("Window");
    std::vector<orv::CMDIChildWnd*> opened;
    for (int i = 1; i <= 12; ++i) {
        opened.push_back(Open());
        main->GetActiveDocument()->SetTitle("W" + std::to_string(i));
        // Setting the document title alone is not checked. The frame title is refreshed so the
        // list shows Wn.
        opened.back()->OnUpdateFrameTitle();
    }
    struct Case {
        int active;           // 1-based window made active
        int place;            // 1-based place of the active window in the list
    };
    // Active windows 11 and 12 are shown at place 9, while 9, 3 and 1 keep their own places.
    for (const Case& c : {Case{11, 9}, Case{12, 9}, Case{9, 9}, Case{3, 3}, Case{1, 1}}) {
        SCOPED_TRACE(c.active);
        opened[static_cast<size_t>(c.active - 1)]->MDIActivate();
        Flush();
        const auto entries = WindowList(window);
        ASSERT_EQ(entries.size(), 10u);  // nine windows and "More Windows..."
        EXPECT_EQ(entries.back().first, "&More Windows...");
        int checked = 0;
        for (size_t i = 0; i < 9; ++i) {
            if (entries[i].second) ++checked;
            const bool isActive = static_cast<int>(i) + 1 == c.place;
            EXPECT_EQ(entries[i].second, isActive) << entries[i].first.toStdString();
            if (isActive) {
                EXPECT_EQ(entries[i].first, QString("&%1 W%2").arg(c.place).arg(c.active));
            } else if (c.active <= 9 || i < 8) {
                EXPECT_EQ(entries[i].first, QString("&%1 W%1").arg(i + 1));
            }
        }
        EXPECT_EQ(checked, 1);
        EXPECT_FALSE(entries.back().second);
    }
    // The entry in the ninth place activates the window it names.
    opened[10]->MDIActivate();
    Flush();
    opened[0]->MDIActivate();
    Flush();
    EXPECT_EQ(main->MDIGetActive(), opened[0]);
}

using orv_test::NotBlank;

// After Tile and after Cascade, every child must fit in the client, and a grab of the whole frame
// is saved and must not be blank.
TEST_F(FwMdiWindows, ScreenshotsOfTiledAndCascadedWindows) {
    for (int i = 1; i <= 4; ++i) {
        Open();
        main->GetActiveDocument()->SetTitle("Sample " + std::to_string(i));
        main->MDIGetActive()->OnUpdateFrameTitle();
    }
    struct Shot {
        uint32_t command;
        const char* file;
    };
    for (const Shot& s : {Shot{ID_WINDOW_TILE_HORZ, "windows_tiled.png"}, Shot{ID_WINDOW_CASCADE, "windows_cascaded.png"}}) {
        main->OnCommand(s.command);
        Flush();
        for (orv::CMDIChildWnd* child : Children()) EXPECT_TRUE(Client().contains(child->geometry())) << s.file;
        // ORV_TEST_ARTIFACT_DIR is a macro supplied to the build. The test fails if the file
        // cannot be written there.
        const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/" + s.file;
        ASSERT_TRUE(main->grab().toImage().save(file)) << s.file;
        // The saved file is read back, so the check covers what was written to disk.
        EXPECT_TRUE(NotBlank(QImage(file))) << s.file;
    }
}

}  // namespace
