// The wait cursor helper on its own: any modal window that opens while work holds it (a
// dialog run with exec, the file dialog, a box) has the normal pointer until it closes,
// whoever opened it; the wait cursor comes back for the rest of the work and goes with the
// outermost helper, also when a dialog closes out of turn or the work ends first; off the
// user-interface thread the helper does nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QTimer>
#include <memory>
#include <thread>

#include "framework/ui/waitcursor.h"
#include "tests/common/qt_app.h"

namespace {

constexpr int kWait = static_cast<int>(Qt::WaitCursor);
constexpr int kArrow = static_cast<int>(Qt::ArrowCursor);

int PointerShape() {
    const QCursor* c = QApplication::overrideCursor();
    return c != nullptr ? static_cast<int>(c->shape()) : -1;
}

// Runs a modal dialog with exec; while it shows, during() runs and the pointer is noted.
int PointerOverModalDialog(const std::function<void()>& during = nullptr) {
    QDialog dlg;
    int seen = -2;
    QTimer::singleShot(0, &dlg, [&] {
        seen = PointerShape();
        if (during) during();
        dlg.accept();
    });
    dlg.exec();
    return seen;
}

class TheWaitCursorShowsOnLongTasks : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        ASSERT_EQ(PointerShape(), -1);
    }
    void TearDown() override { EXPECT_EQ(PointerShape(), -1); }
};

TEST_F(TheWaitCursorShowsOnLongTasks, AModalDialogOpenedByTheWorkHasTheNormalPointer) {
    {
        orv::CWaitCursor wait;
        EXPECT_EQ(PointerShape(), kWait);
        EXPECT_EQ(PointerOverModalDialog(), kArrow);
        EXPECT_EQ(PointerShape(), kWait);
        // A dialog inside a dialog, and work of its own started from the inner one.
        int inner = -2, innerWork = -2;
        EXPECT_EQ(PointerOverModalDialog([&] {
                      inner = PointerOverModalDialog([&] {
                          orv::CWaitCursor more;
                          innerWork = PointerShape();
                      });
                  }),
                  kArrow);
        EXPECT_EQ(inner, kArrow);
        EXPECT_EQ(innerWork, kWait);
        EXPECT_EQ(PointerShape(), kWait);
        // Nested work keeps the wait cursor until the outermost helper goes.
        { orv::CWaitCursor nested; }
        EXPECT_EQ(PointerShape(), kWait);
    }
    EXPECT_EQ(PointerShape(), -1);
    // Outside any work a dialog changes nothing.
    EXPECT_EQ(PointerOverModalDialog(), -1);
    orv::CNormalCursorWhileAsking asking;
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(TheWaitCursorShowsOnLongTasks, OutOfTurnEndsLeaveTheRightPointer) {
    // A window-modal dialog shown (not exec'd) during the work, closed after a box of the
    // work was asked and before that box's helper went.
    auto wait = std::make_unique<orv::CWaitCursor>();
    auto dlg = std::make_unique<QDialog>();
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->show();
    EXPECT_EQ(PointerShape(), kArrow);
    auto asking = std::make_unique<orv::CNormalCursorWhileAsking>();
    auto more = std::make_unique<orv::CWaitCursor>();
    EXPECT_EQ(PointerShape(), kWait);
    dlg->hide();
    EXPECT_EQ(PointerShape(), kWait);
    more.reset();
    EXPECT_EQ(PointerShape(), kArrow);  // the box is still asking
    asking.reset();
    EXPECT_EQ(PointerShape(), kWait);
    // A dialog destroyed while it shows gives the pointer back too.
    dlg->show();
    EXPECT_EQ(PointerShape(), kArrow);
    dlg.reset();
    EXPECT_EQ(PointerShape(), kWait);
    // The work ends while a dialog it opened still shows: nothing is left overriding.
    auto left = std::make_unique<QDialog>();
    left->setWindowModality(Qt::ApplicationModal);
    left->show();
    EXPECT_EQ(PointerShape(), kArrow);
    wait.reset();
    EXPECT_EQ(PointerShape(), -1);
    left->hide();
    EXPECT_EQ(PointerShape(), -1);
    // The next work starts clean.
    orv::CWaitCursor again;
    EXPECT_EQ(PointerShape(), kWait);
    left->show();
    EXPECT_EQ(PointerShape(), kArrow);
    left.reset();
    EXPECT_EQ(PointerShape(), kWait);
}

TEST_F(TheWaitCursorShowsOnLongTasks, OffTheUserInterfaceThreadTheHelperDoesNothing) {
    // The user-interface thread waits meanwhile, so the pointer is read without a race.
    int duringWork = -2, whileAsking = -2;
    std::thread worker([&] {
        orv::CWaitCursor wait;
        duringWork = PointerShape();
        orv::CNormalCursorWhileAsking asking;
        whileAsking = PointerShape();
    });
    worker.join();
    EXPECT_EQ(duringWork, -1);
    EXPECT_EQ(whileAsking, -1);
    EXPECT_EQ(PointerShape(), -1);
}

}  // namespace
