// The Qt services: profile on an INI file, message boxes from worker threads, the
// queued call onto the UI thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "framework/core/recentfiles.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"
#include "tests/common/qt_app.h"

namespace {

// The first profile lives in its own scope and is gone before the second one opens the same file,
// so the values below must come back from the file and not from the object that wrote them.
TEST(FwProfile, IniFileKeepsSectionsAndKeys) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    QString ini = dir.filePath("vesku1.ini");
    {
        orv::QSettingsProfile p(ini);
        EXPECT_TRUE(p.WriteProfileString("Additional", "FBAT path", "/opt/fbat/fbat1.4"));
        EXPECT_TRUE(p.WriteProfileInt("Settings", "PreviewPages", 2));
        p.Sync();
    }
    orv::QSettingsProfile again(ini);
    EXPECT_EQ(again.GetProfileString("Additional", "FBAT path", ""), "/opt/fbat/fbat1.4");
    EXPECT_EQ(again.GetProfileInt("Settings", "PreviewPages", 1), 2);
    // A key that is missing from a section that exists gives back the default passed in.
    EXPECT_EQ(again.GetProfileString("Additional", "QTDT path", "none"), "none");
    EXPECT_EQ(again.GetProfileInt("Additional", "FBAT path", 7), 7);  // not a number: the default

    // The raw file is checked too: the section header is written as it is, and the space in the
    // key is stored percent-encoded, the way the INI format of QSettings escapes keys.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[Additional]")) << text.toStdString();
    EXPECT_TRUE(text.contains("FBAT%20path=/opt/fbat/fbat1.4")) << text.toStdString();
}

TEST(FwProfile, UserProfileIsNamedAfterTheOriginalKey) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    // User-scope INI files are sent into the temporary folder, so a profile built without a file
    // name lands there and the real user settings are never touched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    orv::QSettingsProfile p;
    EXPECT_EQ(p.FileName(), dir.filePath("Local AppWizard-Generated Applications/vesku1.ini"));
}

// The list holds 4 and five paths are added, so it keeps the newest four, newest first: after the
// reload /s/5.smp is at index 0, /s/2.smp is at index 3, and /s/1.smp, the oldest, is gone.
TEST(FwProfile, RecentFilesThroughTheApplication) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    QString ini = dir.filePath("p.ini");
    {
        // This application is destroyed at the end of the scope, so the second one below sees only
        // what reached the INI file.
        orv::CWinApp app;
        app.SetRegistryKey(orv::kProfileOrganisation, ini);
        app.LoadStdProfileSettings(4);
        for (const char* p : {"/s/1.smp", "/s/2.smp", "/s/3.smp", "/s/4.smp", "/s/5.smp"}) app.AddToRecentFileList(p);
        app.ExitInstance();
    }
    orv::CWinApp app;
    app.SetRegistryKey(orv::kProfileOrganisation, ini);
    app.LoadStdProfileSettings(4);
    orv::CRecentFileList* list = app.GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 4);
    EXPECT_EQ((*list)[0], "/s/5.smp");
    EXPECT_EQ((*list)[3], "/s/2.smp");
    // The profile is set back to none before the temporary folder holding its file is removed.
    orv::SetProfile(nullptr);
}

// A path that is not valid UTF-8 opens from the list in its own session, but the profile
// holds text and would give it back as the name of another file (or of none): it is not
// written there, and the other entries keep their order.
TEST(FwProfile, ARecentFileNotInUtf8StaysOutOfTheProfile) {
    // Added in the order 1, bad, 2, the live list reads 2, bad, 1. After the reload it reads 2, 1
    // and then empty strings, because the list still has four places.
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    const QString ini = dir.filePath("p.ini");
    // The byte 0xFF never occurs in UTF-8, so this path cannot be stored as text.
    const std::string bad = "/s/bad\xff.smp";
    {
        orv::CWinApp app;
        app.SetRegistryKey(orv::kProfileOrganisation, ini);
        app.LoadStdProfileSettings(4);
        for (const std::string& p : {std::string("/s/1.smp"), bad, std::string("/s/2.smp")}) app.AddToRecentFileList(p);
        orv::CRecentFileList* list = app.GetRecentFileList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ((*list)[1], bad);
        app.ExitInstance();
    }
    orv::CWinApp app;
    app.SetRegistryKey(orv::kProfileOrganisation, ini);
    app.LoadStdProfileSettings(4);
    orv::CRecentFileList* list = app.GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 4);
    EXPECT_EQ((*list)[0], "/s/2.smp");
    EXPECT_EQ((*list)[1], "/s/1.smp");
    EXPECT_EQ((*list)[2], "");
    orv::SetProfile(nullptr);
}

// Finds the open message box, checks it and presses the button; runs on the UI thread.
struct BoxAnswerer {
    // These are filled on the UI thread by the timer callback and read by the test after
    // MessageBox has returned.
    std::string seenText, seenTitle;
    bool onUiThread = false;
    // Every 10 ms the timer looks for a message box as the active modal widget, and each tick
    // returns at once until one shows. The timer has no parent and ticks in the event loop of the
    // thread that created it.
    void Arm(int press) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        // The callback keeps this pointer, so the answerer must outlive the box; in the tests it
        // is a local that lasts until after MessageBox returns.
        QObject::connect(timer, &QTimer::timeout, [this, timer, press] {
            auto* box = qobject_cast<orv::CMessageBoxDialog*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            seenText = box->text().toStdString();
            seenTitle = box->windowTitle().toStdString();
            onUiThread = QThread::currentThread() == qApp->thread();
            // The timer is stopped before the click so that no later tick goes looking for another
            // box. It is removed with deleteLater because it is still running this callback.
            timer->stop();
            timer->deleteLater();
            box->Button(press)->click();
        });
        timer->start();
    }
};

// The worker blocks in MessageBox while the box runs on this test's thread. That thread keeps
// handling events until done is set, so the answerer can find the box and press No, and only then
// does it join the worker.
TEST(FwWorkerMessageBox, AnsweredOnTheUiThread) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    BoxAnswerer answerer;
    answerer.Arm(orv::IDNO);
    // These are atomic because the worker writes them and the test thread reads them.
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = orv::MessageBox("Process of Optimisation is finished", "ORV", orv::MB_YESNO | orv::MB_ICONQUESTION);
        done = true;
    });
    EXPECT_TRUE(orv_test::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), orv::IDNO);
    EXPECT_EQ(answerer.seenText, "Process of Optimisation is finished");
    EXPECT_EQ(answerer.seenTitle, "ORV");
    EXPECT_TRUE(answerer.onUiThread);
    orv::SetMessageBoxHandler(nullptr);
}

// Here MessageBox is called on the UI thread itself, so the answerer's timer ticks inside the
// box's own modal loop. The empty caption shows as the title vesku1.
TEST(FwWorkerMessageBox, EmptyCaptionAndUiThreadCall) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    BoxAnswerer answerer;
    answerer.Arm(orv::IDCANCEL);
    int answer = orv::MessageBox("Save changes to Untitled?", "", orv::MB_YESNOCANCEL);
    EXPECT_EQ(answer, orv::IDCANCEL);
    EXPECT_EQ(answerer.seenTitle, "vesku1");
    orv::SetMessageBoxHandler(nullptr);
}

// A question whose second button is the default: that button has the focus and Enter
// answers it, so a hasty Enter never says Yes to overwriting a file.
TEST(FwWorkerMessageBox, EnterAnswersTheSecondButtonWhenItIsTheDefault) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    // The starting values are the opposite of the expected ones, so the checks below pass only if
    // the callback really ran and read both buttons.
    bool noIsDefault = false, yesIsDefault = true;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<orv::CMessageBoxDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        timer->stop();
        timer->deleteLater();
        // isDefault belongs to QPushButton, which is why the button is cast.
        noIsDefault = qobject_cast<QPushButton*>(box->Button(orv::IDNO))->isDefault();
        yesIsDefault = qobject_cast<QPushButton*>(box->Button(orv::IDYES))->isDefault();
        // Return is sent straight to the box as if it were typed; the answer shows which button
        // the box takes as its default.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
    });
    timer->start();
    const int answer = orv::MessageBox("Overwrite?", "", orv::MB_YESNO | orv::MB_ICONEXCLAMATION | orv::MB_DEFBUTTON2);
    EXPECT_EQ(answer, orv::IDNO);
    EXPECT_TRUE(noIsDefault);
    EXPECT_FALSE(yesIsDefault);
    orv::SetMessageBoxHandler(nullptr);
}

// Two calls posted from another thread both run at the next event pass after the join. A third
// call, posted for a QObject that is deleted before events are handled, does not run, so ran stays
// at 2.
TEST(FwWorkerMessageBox, PostToADestroyedWindowIsDropped) {
    orv_test::EnsureQtApp();
    auto* window = new QObject;
    std::atomic<int> ran{0};
    std::thread worker([&] {
        orv::PostToObject(window, [&] { ++ran; });
        orv::PostToObject(window, [&] { ++ran; });
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 2);
    orv::PostToObject(window, [&] { ++ran; });
    delete window;  // gone before the queue reached the call
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.load(), 2);
}

// Post returns at once, while Send waits until the call has run on the UI thread. The test thread
// keeps handling events so that both calls can run there, and it also waits for postedOnUi,
// because nothing ties the posted call to the moment done is set.
TEST(FwWorkerMessageBox, DispatcherRunsCallsOnTheUiThread) {
    orv_test::EnsureQtApp();
    orv::InstallQtServices();
    std::atomic<bool> postedOnUi{false}, sentOnUi{false}, done{false};
    std::thread worker([&] {
        orv::GetUiDispatcher().Post([&] { postedOnUi = QThread::currentThread() == qApp->thread(); });
        // Send returns only after the call has run.
        orv::GetUiDispatcher().Send([&] { sentOnUi = QThread::currentThread() == qApp->thread(); });
        EXPECT_TRUE(sentOnUi.load());
        done = true;
    });
    EXPECT_TRUE(orv_test::PumpUntil([&] { return done.load() && postedOnUi.load(); }));
    worker.join();
    EXPECT_TRUE(postedOnUi.load());
    // The dispatcher is set back to none for later tests.
    orv::SetUiDispatcher(nullptr);
}

}  // namespace
