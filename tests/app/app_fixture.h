// The program started offscreen for the shell's tests: one application object with its
// main frame, a private profile file, message boxes recorded and help only recorded.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "sample/vesku1doc.h"
#include "tests/common/qt_app.h"

namespace orv_apptest {

inline void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The application with a main frame whose kernel release can be watched.
class WatchedMainFrame : public orv::CMainFrame {
public:
    int releases = 0;

protected:
    void ReleaseKernelArrays() override {
        ++releases;
        orv::CMainFrame::ReleaseKernelArrays();
    }
};

class TestApp : public orv::CVesku1App {
protected:
    orv::CMainFrame* CreateMainFrame() override { return new WatchedMainFrame(); }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        ASSERT_TRUE(m_dir.isValid());
        orv::SetHelpWindowEnabled(false);
        orv::ClearHelpRequests();
        m_boxes = std::make_unique<orv::MessageBoxRecorder>();
        m_app = std::make_unique<TestApp>();
        m_app->SetProfileFile(m_dir.filePath("vesku1.ini"));
    }
    void TearDown() override {
        // Windows the test closed go now, while their documents still exist (a later test's
        // flush would otherwise delete them after their documents).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_app && m_app->m_pMainWnd != nullptr) {
            // Nothing may hold the window open at the end of a test.
            m_app->m_bMaximizing = 0;
            orv::g_bSimulRunning = 0;
            delete m_app->m_pMainWnd;
        }
        m_app.reset();
        Pump();
    }

    bool Start(std::vector<std::string> args = {}) {
        m_app->SetArguments(std::move(args));
        const bool ok = m_app->InitInstance();
        Pump();
        return ok;
    }
    orv::CMainFrame* Frame() const { return m_app->GetMainFrame(); }
    orv::CVesku1View* ActiveView() const {
        auto* doc = Frame() != nullptr ? dynamic_cast<orv::CVesku1Doc*>(Frame()->GetActiveDocument()) : nullptr;
        return doc != nullptr ? dynamic_cast<orv::CVesku1View*>(doc->m_pView) : nullptr;
    }
    WatchedMainFrame* Watched() const { return dynamic_cast<WatchedMainFrame*>(m_app->m_pMainWnd); }

    // A new sample window whose document fill() prepares before the window's first display.
    orv::CVesku1View* OpenSample(const std::function<void(orv::CVesku1Doc&)>& fill) {
        orv::CMultiDocTemplate* tmpl = m_app->GetDocTemplate(0);
        auto* doc = dynamic_cast<orv::CVesku1Doc*>(tmpl->NewDocument());
        if (doc == nullptr) return nullptr;
        doc->SetTitle("Fixture");
        fill(*doc);
        orv::CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
        if (frame == nullptr) return nullptr;
        frame->resize(900, 500);
        tmpl->InitialUpdateFrame(frame, doc, true);
        Pump();
        return dynamic_cast<orv::CVesku1View*>(doc->m_pView);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<orv::MessageBoxRecorder> m_boxes;
    std::unique_ptr<TestApp> m_app;
};

// The program started before each test; the dialogs' runners a test installed go with it.
class StartedAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        orv::ClearModalRunners();
        AppTest::TearDown();
    }
};

}  // namespace orv_apptest
