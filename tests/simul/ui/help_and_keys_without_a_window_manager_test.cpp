// Where the keys go when the help window, a modal dialog or a file dialog comes and goes.
// Without a window manager nobody hands the keys on when a window closes: the program must
// give them back itself to the window (and field) that had them, or Alt+menus, Ctrl+shortcuts
// and Esc do nothing until the user clicks somewhere. The help window must come up on the
// screen near the window it was asked for from, and take the keys, so that the Esc meant for
// it does not cancel the dialog underneath.
//
// Keys are sent to the window that has the keys (QApplication::activeWindow()), as the window
// system sends them. The cases pass offscreen and on an X display without a window manager
// (QT_QPA_PLATFORM=xcb), where the activation really goes through the X server.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "framework/ui/help.h"
#include "res/resource.h"
#include "simul/ui/simulpropdlg.h"
#include "help_window_fixture.h"
#include "keys_where_they_are.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_simtest;
using orv_apptest::Pump;
namespace r = orv::res;

class HelpAndKeysWithoutAWindowManager : public HelpWindowTest {
protected:
    // The help window lies on the screen, inside its available area, and touches or covers
    // the window it was asked for from; beside that window when the screen has room for it
    // there, so that the window stays in view.
    static void ExpectOnScreenNear(QWidget* help, QWidget* from, bool beside) {
        const QRect frame = help->frameGeometry();
        QScreen* screen = from->screen();
        ASSERT_NE(screen, nullptr);
        const QRect area = screen->availableGeometry();
        const QRect owner = from->frameGeometry();
        const std::string where = "help at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                  std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                                  ", its window at " + std::to_string(owner.x()) + "," + std::to_string(owner.y()) +
                                  " " + std::to_string(owner.width()) + "x" + std::to_string(owner.height()) +
                                  ", screen " + std::to_string(area.width()) + "x" + std::to_string(area.height());
        EXPECT_TRUE(area.contains(frame)) << where;
        EXPECT_TRUE(owner.adjusted(-1, -1, 1, 1).intersects(frame)) << where;
        if (beside) EXPECT_FALSE(owner.intersects(frame)) << where;
        // Big enough to read: at least half of the page size the screen has room for.
        EXPECT_GE(help->width(), std::min(320, area.width() / 2)) << where;
        EXPECT_GE(help->height(), std::min(240, area.height() / 2)) << where;
    }

    // The help window, open with the keys.
    static QPointer<CHelpWindow> HelpWithTheKeys() {
        QPointer<CHelpWindow> help = GetHelpWindow();
        if (help.isNull()) {
            ADD_FAILURE() << "no help window";
            return help;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        EXPECT_EQ(ActiveOnceSettled(help), help.data()) << NameOf(QApplication::activeWindow());
        EXPECT_EQ(QApplication::focusWidget(), help.data()) << NameOf(QApplication::focusWidget());
        return help;
    }

    // Esc where the keys are closes the help.
    static void EscClosesTheHelp(QPointer<CHelpWindow>& help) {
        ASSERT_TRUE(PressWhereTheKeysAre(Qt::Key_Escape));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(help.isNull() || !help->isVisible());
        EXPECT_EQ(GetHelpWindow(), nullptr);
    }

    // The keys are back in window, in field.
    static void ExpectKeysBack(QWidget* window, QWidget* field) {
        EXPECT_EQ(ActiveOnceSettled(window), window) << NameOf(QApplication::activeWindow());
        EXPECT_EQ(QApplication::focusWidget(), field) << NameOf(QApplication::focusWidget());
    }
};

TEST_F(HelpAndKeysWithoutAWindowManager, HelpFromTheMainFrameOpensNearItWithTheKeysAndGivesThemBack) {
    struct Case {
        const char* how;
        std::function<void()> ask;
    };
    const std::vector<Case> cases = {
        {"F1", [] { EXPECT_TRUE(PressWhereTheKeysAre(Qt::Key_F1)); }},
        {"Help/Topics",
         [this] {
             QAction* topics = Frame()->FindCommandAction(r::ID_HELP_TOPICS);
             ASSERT_NE(topics, nullptr);
             topics->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QPointer<QWidget> field = WithTheKeys(Frame());
        ASSERT_FALSE(field.isNull());
        ClearHelpRequests();
        c.ask();
        ASSERT_EQ(HelpRequests().size(), 1u);
        QPointer<CHelpWindow> help = HelpWithTheKeys();
        ASSERT_FALSE(help.isNull());
        ExpectOnScreenNear(help, Frame(), false);
        EscClosesTheHelp(help);
        ExpectKeysBack(Frame(), field);
    }
}

TEST_F(HelpAndKeysWithoutAWindowManager, HelpFromAModalDialogTakesTheKeysAndTheDialogStays) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 0); });
    ASSERT_NE(view, nullptr);
    WithTheKeys(Frame());
    bool ran = false;
    auto steps = orv_test::OnNextModal(std::to_string(CSimulPropDlg::IDD), [&](QWidget* dlg) {
        ran = true;
        if (!QTest::qWaitForWindowActive(dlg)) ADD_FAILURE() << "the dialog is not active";
        QPointer<QWidget> field = QApplication::focusWidget();
        ASSERT_TRUE(field != nullptr && field->window() == dlg) << NameOf(field);
        // The dialog moved to the screen's left edge: there is room beside it.
        dlg->move(dlg->screen()->availableGeometry().topLeft());
        Pump();

        ClearHelpRequests();
        ASSERT_TRUE(PressWhereTheKeysAre(Qt::Key_F1));
        ASSERT_EQ(HelpRequests().size(), 1u);
        EXPECT_EQ(HelpRequests().back().context, CSimulPropDlg::kHelpContext);
        QPointer<CHelpWindow> help = HelpWithTheKeys();
        ASSERT_FALSE(help.isNull());
        ExpectOnScreenNear(help, dlg, true);

        // The Esc meant for the help closes the help, not the dialog.
        EscClosesTheHelp(help);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        ExpectKeysBack(dlg, field);

        // The next Esc is the dialog's own: it cancels it.
        EXPECT_TRUE(PressWhereTheKeysAre(Qt::Key_Escape));
        EXPECT_FALSE(dlg->isVisible());
        if (dlg->isVisible()) static_cast<QDialog*>(dlg)->reject();
    });
    Run(view, r::ID_TRAIT_MODEL);
    Pump();
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The program's own file dialog, a modal dialog before it or not, closed as the user closes
// them: the main frame has the keys afterwards, in the field that had them (or, after an
// import has begun, in its panel), and Ctrl+O there opens the file dialog again.
TEST_F(HelpAndKeysWithoutAWindowManager, AModalDialogThenTheFileDialogGiveTheKeysBack) {
    const QString table = m_dir.filePath("table.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\t1\t0\t0\t1\t1.5\n1\t2\t0\t0\t2\t1.7\n1\t3\t1\t2\t1\t1.6\n");
    }
    struct Case {
        const char* how;
        Qt::Key key;  // with Ctrl, in the main frame: the command
        bool options;  // the import's options dialog comes first
        bool choose;   // a file is chosen, else Esc
    };
    const Case cases[] = {
        {"Sample/Open, Esc in the file dialog", Qt::Key_O, false, false},
        {"Sample/Import, Import, Esc in the file dialog", Qt::Key_I, true, false},
        {"Sample/Import, Import, a file chosen", Qt::Key_I, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new empty sample each time, in front (only an empty sample imports).
        Frame()->OnCommand(r::ID_FILE_NEW);
        Pump();
        QPointer<QWidget> field = WithTheKeys(Frame());
        ASSERT_FALSE(field.isNull());
        std::vector<orv_test::ModalStep> steps;
        if (c.options) {
            // The import's options: Enter presses Import.
            steps.push_back({"575", [](QWidget* dlg) {
                                 EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
                                 QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
                             }});
        }
        bool fileDialog = false;
        steps.push_back({"", [&](QWidget* dlg) {
                             auto* files = qobject_cast<QFileDialog*>(dlg);
                             if (files == nullptr) return;
                             fileDialog = true;
                             // The user works in it: it has the keys when it closes.
                             EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
                             if (c.choose) {
                                 auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                                 ASSERT_NE(name, nullptr);
                                 name->setText(table);
                                 QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
                             } else {
                                 QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
                             }
                             if (dlg->isVisible()) {
                                 ADD_FAILURE() << "the file dialog stays open";
                                 files->reject();
                             }
                         }});
        {
            orv_test::ModalSteps run(steps);
            ASSERT_TRUE(PressWhereTheKeysAre(c.key, Qt::ControlModifier));
            Pump();
            EXPECT_EQ(run.Done(), steps.size());
        }
        EXPECT_TRUE(fileDialog);
        EXPECT_EQ(ActiveOnceSettled(Frame()), Frame()) << NameOf(QApplication::activeWindow());
        QWidget* focus = QApplication::focusWidget();
        if (c.choose) {
            // The import's panel took the keys in the sample window.
            EXPECT_TRUE(focus != nullptr && focus->window() == Frame()) << NameOf(focus);
        } else {
            EXPECT_EQ(focus, field.data()) << NameOf(focus);
        }
        // The keys work: Ctrl+O there opens the file dialog (closed again with Esc).
        bool again = false;
        {
            orv_test::ModalSteps open({{"", [&](QWidget* dlg) {
                                            again = qobject_cast<QFileDialog*>(dlg) != nullptr;
                                            EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
                                            QTest::keyClick(dlg->windowHandle(), Qt::Key_Escape);
                                        }}});
            if (!PressWhereTheKeysAre(Qt::Key_O, Qt::ControlModifier)) ADD_FAILURE() << "no window has the keys";
            Pump();
        }
        EXPECT_TRUE(again);
    }
}

}  // namespace
