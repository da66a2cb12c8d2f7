// The graph window's dialogs give the keys back when they close: the curve dialog of
// Edit/Edit Curve to the graph window, and the font dialog its Font button opens to the
// curve dialog, whether it is closed with Esc or OK. A dialog that closes before the window
// system has reported that it took the keys (the user is quick, the machine is busy) still
// gives them back: without a window manager the keys would otherwise go to no window while
// Qt goes on naming the main frame active until that report comes.
//
// Keys are sent to the window that has the keys (QApplication::activeWindow()), as the
// window system sends them.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "graph_fixture.h"
#include "main_frame_keys.h"
#include "tests/common/modal_steps.h"

namespace {

using orv::CGraphPropertiesDlg;
using orv_apptest::Pump;

// Name of a window for the failure messages.
std::string NameOf(const QWidget* w) {
    if (w == nullptr) return "no window";
    return std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\"";
}

// The window has the keys: Qt names it active and the window system has given it the focus.
// (QTest::qWaitForWindowActive will not do for a dialog: Qt counts a window active while
// the window it belongs to has the focus.)
bool HasTheKeys(const QWidget* window) {
    return orv_test::PumpUntil(
        [window] {
            return QApplication::activeWindow() == window && QGuiApplication::focusWindow() == window->windowHandle();
        },
        5000);
}

// A key pressed in a dialog as the user presses it there (it has the keys while it is open).
void PressIn(QWidget* dlg, Qt::Key key) {
    if (!HasTheKeys(dlg)) ADD_FAILURE() << NameOf(dlg) << " does not get the keys";
    QTest::keyClick(dlg->windowHandle(), key);
}

class EveryDialogGivesTheKeysBack : public orv_graphtest::GraphAppTest {
protected:
    // A graph of Height against Age in front, the keys in it: the field that has them.
    QWidget* GraphWithTheKeys() {
        if (!Start() || OpenTraitSample() == nullptr) return nullptr;
        NewCurve("Height", "Age", 0, -1, "Fit");
        orv::ClearModalRunners();
        if (ActiveGraph() == nullptr) return nullptr;
        Frame()->activateWindow();
        if (!orv_apptest::FrameHasTheKeys(Frame())) return nullptr;
        return QApplication::focusWidget();
    }
};

// Font in the curve dialog, the font dialog closed with Esc and then with OK: each time the
// curve dialog has the keys again, on its Font button, and its own Esc then closes it.
TEST_F(EveryDialogGivesTheKeysBack, TheGraphsFontDialogClosedWithEscOrOk) {
    QPointer<QWidget> field = GraphWithTheKeys();
    ASSERT_FALSE(field.isNull());
    const int fontSize = ActiveGraph()->plot.fontHeight;
    bool curveDialog = false;
    int fontDialogs = 0;
    {
        orv_test::ModalSteps steps({{std::to_string(CGraphPropertiesDlg::IDD), [&](QWidget* dlg) {
            curveDialog = true;
            if (!HasTheKeys(dlg)) ADD_FAILURE() << "the curve dialog does not get the keys";
            auto* font = qobject_cast<QAbstractButton*>(
                static_cast<CGraphPropertiesDlg*>(dlg)->GetDlgItem(CGraphPropertiesDlg::IDC_SELECT_FONT));
            ASSERT_NE(font, nullptr);
            for (const bool ok : {false, true}) {
                SCOPED_TRACE(ok ? "the font dialog closed with OK" : "the font dialog closed with Esc");
                {
                    orv_test::ModalSteps chooser({{"", [&](QWidget* fonts) {
                        if (qobject_cast<QFontDialog*>(fonts) == nullptr) {
                            ADD_FAILURE() << "Font opened " << NameOf(fonts);
                            static_cast<QDialog*>(fonts)->reject();
                            return;
                        }
                        ++fontDialogs;
                        PressIn(fonts, ok ? Qt::Key_Return : Qt::Key_Escape);
                        if (ok && fonts->isVisible()) {
                            // No default button had the keys: OK is clicked.
                            auto* buttons = fonts->findChild<QDialogButtonBox*>();
                            QAbstractButton* okButton = buttons != nullptr ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                            if (okButton != nullptr) QTest::mouseClick(okButton, Qt::LeftButton);
                        }
                        if (fonts->isVisible()) {
                            ADD_FAILURE() << "the font dialog stays open";
                            static_cast<QDialog*>(fonts)->reject();
                        }
                    }}});
                    QTest::mouseClick(font, Qt::LeftButton);
                    orv_test::PumpUntil([&] { return chooser.Done() == 1; }, 3000);
                }
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_TRUE(HasTheKeys(dlg)) << NameOf(QApplication::activeWindow()) << " has the keys";
                EXPECT_EQ(QApplication::focusWidget(), font) << NameOf(QApplication::focusWidget());
            }
            // The keys work there: Esc is the curve dialog's.
            QWidget* active = QApplication::activeWindow();
            if (active != nullptr && active->windowHandle() != nullptr) QTest::keyClick(active->windowHandle(), Qt::Key_Escape);
            if (dlg->isVisible()) {
                ADD_FAILURE() << "Esc did not close the curve dialog";
                static_cast<QDialog*>(dlg)->reject();
            }
        }}});
        ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_TRUE(curveDialog);
    EXPECT_EQ(fontDialogs, 2);
    // The curve dialog was cancelled: the graph is as it was, and the keys are back where they were.
    EXPECT_EQ(ActiveGraph()->plot.fontHeight, fontSize);
    EXPECT_TRUE(orv_apptest::FrameHasTheKeys(Frame())) << NameOf(QApplication::activeWindow()) << " has the keys";
    EXPECT_EQ(QApplication::focusWidget(), field.data()) << NameOf(QApplication::focusWidget());
}

// The curve dialog closed while Qt still names the main frame active: the window system has
// given the dialog the keys, but its report of that has not come in yet (a quick user, a
// busy machine). The main frame is asked for the keys all the same when the dialog goes;
// left alone, it would stay named active while no window has the keys.
TEST_F(EveryDialogGivesTheKeysBack, ADialogClosedBeforeItWasNamedActive) {
    QPointer<QWidget> field = GraphWithTheKeys();
    ASSERT_FALSE(field.isNull());
    bool shown = false;
    {
        orv_test::ModalSteps steps({{std::to_string(CGraphPropertiesDlg::IDD), [&](QWidget* dlg) {
            shown = true;
            if (!HasTheKeys(dlg)) ADD_FAILURE() << "the curve dialog does not get the keys";
            // The keys go to the main frame for a moment, and the window system then gives
            // them to the dialog again; no event is handled before the user's Esc closes the
            // dialog, so the report of that last move is still on its way and Qt names the
            // main frame active.
            Frame()->activateWindow();
            if (!orv_apptest::FrameHasTheKeys(Frame())) ADD_FAILURE() << "the main frame does not get the keys";
            dlg->activateWindow();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dlg, &esc);
            EXPECT_EQ(QApplication::activeWindow(), Frame()) << "the case needs the report of the move still on its way";
            if (dlg->isVisible()) {
                ADD_FAILURE() << "Esc did not close the curve dialog";
                static_cast<QDialog*>(dlg)->reject();
            }
        }}});
        ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_EDIT_GRAPH));
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(orv_apptest::FrameHasTheKeys(Frame()))
        << NameOf(QApplication::activeWindow()) << " named active, the window system's keys in "
        << (QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow()->objectName().toStdString()
                                                     : std::string("no window"));
    EXPECT_EQ(QApplication::focusWidget(), field.data()) << NameOf(QApplication::focusWidget());
}

}  // namespace
