// Help beside a modal dialog: F1 in the Simulation properties dialog (Serial/Trait Model,
// run modally) opens the help window, which takes real input while the dialog stays open:
// a click on its scroll bar and the space bar scroll the page, Esc closes it, and the
// dialog is still the open modal dialog and still takes its own keys. Help opened so stays
// usable after the dialog has closed. The keys and clicks go through the window system's
// path, where Qt drops the input of windows that a modal dialog blocks.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "framework/ui/help.h"
#include "res/resource.h"
#include "simul/ui/simulpropdlg.h"
#include "help_window_fixture.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

class HelpBesideAModalDialog : public HelpWindowTest {
protected:
    // Serial/Trait Model on view; script runs once inside the dialog's own modal loop, with
    // the dialog shown; the dialog is ended afterwards if the script left it open.
    void InTheDialog(CSimulView* view, const std::function<void(CSimulPropDlg*)>& script) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = dynamic_cast<CSimulPropDlg*>(QApplication::activeModalWidget());
            if (ran || dlg == nullptr || !dlg->isVisible()) return;
            ran = true;
            poll.stop();
            if (!QTest::qWaitForWindowExposed(dlg)) ADD_FAILURE() << "the dialog is not shown";
            script(dlg);
            if (QApplication::activeModalWidget() == dlg) dlg->done(IDCANCEL);
        });
        poll.start();
        Run(view, r::ID_TRAIT_MODEL);
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    // A real key on the window of w.
    static void Key(QWidget* w, Qt::Key key) {
        QTest::keyClick(w->windowHandle(), key);
        QCoreApplication::processEvents();
    }
    // F1 in the dialog: the help window it opened, shown.
    static QPointer<CHelpWindow> PressF1(CSimulPropDlg* dlg) {
        ClearHelpRequests();
        Key(dlg, Qt::Key_F1);
        EXPECT_EQ(HelpRequests().size(), 1u);
        if (!HelpRequests().empty()) {
            EXPECT_EQ(HelpRequests().back().context, CSimulPropDlg::kHelpContext);
        }
        QPointer<CHelpWindow> help = GetHelpWindow();
        if (help.isNull()) return help;
        EXPECT_TRUE(help->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        EXPECT_GT(help->verticalScrollBar()->maximum(), 0);
        return help;
    }
    // The space bar scrolls the page down.
    static bool SpaceScrolls(CHelpWindow* help) {
        const int before = help->verticalScrollBar()->value();
        Key(help, Qt::Key_Space);
        return help->verticalScrollBar()->value() > before;
    }
};

TEST_F(HelpBesideAModalDialog, ScrolledAndClosedWhileTheDialogStaysOpen) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 0); });
    ASSERT_NE(view, nullptr);
    InTheDialog(view, [&](CSimulPropDlg* dlg) {
        QPointer<CHelpWindow> help = PressF1(dlg);
        ASSERT_FALSE(help.isNull());

        // A click low on the scroll bar's groove pages down.
        QScrollBar* bar = help->verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        const QPoint onGroove = bar->mapTo(help.data(), QPoint(bar->width() / 2, bar->height() - bar->width() - 4));
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, onGroove);
        QCoreApplication::processEvents();
        EXPECT_GT(bar->value(), 0);
        // The space bar pages further.
        EXPECT_TRUE(SpaceScrolls(help));

        // The dialog is still the open modal dialog: the help did not take its place.
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        EXPECT_TRUE(dlg->isVisible());

        // Esc closes the help; the dialog stays.
        Key(help, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(help.isNull() || !help->isVisible());
        EXPECT_EQ(GetHelpWindow(), nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);

        // The dialog still takes its keys: Esc there ends it.
        Key(dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg->isVisible());
    });
}

TEST_F(HelpBesideAModalDialog, StaysUsableAfterTheDialogCloses) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 0); });
    ASSERT_NE(view, nullptr);
    QPointer<CHelpWindow> help;
    InTheDialog(view, [&](CSimulPropDlg* dlg) {
        help = PressF1(dlg);
        ASSERT_FALSE(help.isNull());
        EXPECT_TRUE(SpaceScrolls(help));
    });
    // The dialog is gone; the help is still open and still scrolls.
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(SpaceScrolls(help));
    // F1 in the dialog opened a second time brings the same window back under it.
    InTheDialog(view, [&](CSimulPropDlg* dlg) {
        EXPECT_EQ(PressF1(dlg).data(), help.data());
        ASSERT_FALSE(help.isNull());
        help->verticalScrollBar()->setValue(0);
        EXPECT_TRUE(SpaceScrolls(help));
    });
}

}  // namespace
