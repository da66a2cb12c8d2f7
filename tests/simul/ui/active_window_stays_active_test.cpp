// The window the user works in stays the active one after a message box or a modal dialog
// closes: a Simulation window above a sample's window, its navigator with the keys. The
// boxes are the program's real boxes, closed with their OK button; while a box is up the
// field that had the keys is disabled (as a serial run disables its panel), so the main
// frame cannot simply give the keys back to it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/childfrm.h"
#include "app/strviev.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/services.h"
#include "res/resource.h"
#include "simul/serialrun.h"
#include "simul/ui/simulpropdlg.h"
#include "simwindow_fixture.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;
using namespace orv_simtest;
using orv_apptest::Pump;

// The real boxes: each one that opens runs during() and is closed with OK.
class RealBoxes {
public:
    explicit RealBoxes(std::function<void()> during)
        : m_previous(SetMessageBoxHandler(&ShowQtMessageBox)), m_during(std::move(during)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<CMessageBoxDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || box == m_last) return;
            m_last = box;
            texts.push_back(box->text().toStdString());
            if (m_during) m_during();
            box->Button(IDOK)->click();
        });
        m_timer.start();
    }
    ~RealBoxes() { SetMessageBoxHandler(m_previous); }
    std::vector<std::string> texts;

private:
    MessageBoxHandler m_previous;
    std::function<void()> m_during;
    QTimer m_timer;
    QPointer<CMessageBoxDialog> m_last;
};

class ActiveWindowStaysActive : public SimWindowTest {
protected:
    // The sample's window first, then the Simulation window above it with the keys in its
    // navigator.
    void OpenBoth() {
        CVesku1View* sample = OpenSample([](CVesku1Doc& doc) { smptest::MakeTraitSample(doc); });
        ASSERT_NE(sample, nullptr);
        sampleFrame = sample->GetParentFrame();
        view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 2); });
        ASSERT_NE(view, nullptr);
        simFrame = FrameOf(view);
        ASSERT_NE(simFrame, nullptr);
        Frame()->show();
        Frame()->activateWindow();
        simFrame->MDIActivate();
        Pump();
        QWidget* tree = TreeOf(view);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->isVisible());
        tree->setFocus(Qt::MouseFocusReason);
        Pump();
        ASSERT_EQ(Frame()->MDIGetActive(), simFrame);
        // The tree or the part of it that takes its keys.
        field = Frame()->focusWidget();
        ASSERT_TRUE(field != nullptr && (field == tree || tree->isAncestorOf(field)));
    }
    // The Simulation window is active and takes the next menu command (View/Model
    // Parameters shows its iterations).
    void ExpectSimulationActive() {
        EXPECT_EQ(Frame()->MDIGetActive(), simFrame);
        // The main frame has the keys again, in the Simulation window.
        EXPECT_EQ(QApplication::activeWindow(), Frame());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus != nullptr && simFrame->isAncestorOf(focus))
            << (focus != nullptr ? focus->metaObject()->className() : "no field") << " "
            << (Frame()->focusWidget() != nullptr ? Frame()->focusWidget()->metaObject()->className() : "none");
        view->displayMode = -1;
        QAction* parameters = Frame()->FindCommandAction(res::ID_MODEL_PARAMETERS);
        ASSERT_NE(parameters, nullptr);
        Frame()->UpdateMenuCommandUI(qobject_cast<QMenu*>(parameters->parent()));
        parameters->trigger();
        Pump();
        EXPECT_EQ(view->displayMode, kSimShowIterations);
        EXPECT_EQ(Frame()->MDIGetActive(), simFrame);
    }
    CMDIChildWnd* sampleFrame = nullptr;
    CSimulView* view = nullptr;
    CSimulFrame* simFrame = nullptr;
    QPointer<QWidget> field;
};

TEST_F(ActiveWindowStaysActive, AfterABoxFromTheUiThreadOrAWorker) {
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "worker" : "user-interface thread");
        OpenBoth();
        RealBoxes boxes([this] { field->setEnabled(false); });
        if (fromWorker) {
            // Handed over to the user-interface thread the way a run's end reports it.
            std::atomic<bool> done{false};
            std::thread worker([&] {
                MessageBox(kMsgSimulationFinished, "", MB_OK);
                done = true;
            });
            EXPECT_TRUE(orv_test::PumpUntil([&] { return done.load(); }, 20000));
            worker.join();
        } else {
            MessageBox(kMsgSimulationFinished, "", MB_OK);
        }
        Pump();
        ASSERT_EQ(boxes.texts, std::vector<std::string>{kMsgSimulationFinished});
        ExpectSimulationActive();
        field->setEnabled(true);
    }
}

TEST_F(ActiveWindowStaysActive, AfterAModalDialog) {
    OpenBoth();
    // Serial/Trait Model's dialog, closed with Cancel.
    bool shown = false;
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr) return;
        shown = true;
        dlg->close();
    });
    Run(view, res::ID_TRAIT_MODEL);
    Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Frame()->MDIGetActive(), simFrame);
    EXPECT_EQ(QApplication::activeWindow(), Frame());
    EXPECT_EQ(QApplication::focusWidget(), field.data());
    EXPECT_EQ(Frame()->focusWidget(), field.data());
}

// The sample window's spreadsheet, its active view, has the keys and is hidden while the box
// is up; nothing else of the window has had the keys. They go to the window's first field that
// takes keys (its navigator tree), not to the window's frame, which does nothing with them.
TEST_F(ActiveWindowStaysActive, AfterABoxWhileTheActiveViewIsHidden) {
    CVesku1View* sheet = OpenSample([](CVesku1Doc& doc) { smptest::MakeTraitSample(doc); });
    ASSERT_NE(sheet, nullptr);
    auto* frame = dynamic_cast<CChildFrame1*>(sheet->GetParentFrame());
    ASSERT_TRUE(frame != nullptr && frame->m_wndSplitter != nullptr);
    auto* navigator = dynamic_cast<CSTrViev*>(frame->m_wndSplitter->GetPane(0, 0));
    ASSERT_NE(navigator, nullptr);
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    frame->MDIActivate();
    sheet->setFocus(Qt::MouseFocusReason);
    Pump();
    ASSERT_EQ(frame->GetActiveView(), sheet);
    ASSERT_EQ(QApplication::focusWidget(), sheet);

    RealBoxes boxes([&] { sheet->hide(); });
    MessageBox(kMsgSimulationFinished, "", MB_OK);
    Pump();
    ASSERT_EQ(boxes.texts, std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_EQ(Frame()->MDIGetActive(), frame);
    EXPECT_EQ(QApplication::activeWindow(), Frame());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, navigator->Tree()) << (focus != nullptr ? focus->metaObject()->className() : "no field");
    sheet->show();
}

}  // namespace
