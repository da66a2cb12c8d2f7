// The segregation window opened by the launch sequence on a sample of the shell's tests:
// helpers to find the window and its dialog, press its buttons and wait for a run's end.
#pragma once
#include <QFileInfo>
#include <cstdlib>
#include <string>

#include "app/launchers.h"
#include "app/strviev.h"
#include "app_fixture.h"
#include "framework/ui/services.h"
#include "models/ui/childbutton.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/runprotocol.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "results/ui/childtable.h"
#include "tests/common/test_files.h"

namespace orv_apptest {

class SegrTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The worker's reports reach the windows on this thread, as in the program.
        static orv::QtUiDispatcher* dispatcher = new orv::QtUiDispatcher();
        orv::SetUiDispatcher(dispatcher);
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        // A run still going ends before the windows do.
        orv_test::PumpUntil([] { return orv::g_bOptimBusy.load() == 0; }, 20000);
        Pump();
        AppTest::TearDown();
        orv::SetUiDispatcher(nullptr);
    }
    // Double-clicks the sample's first results table in the navigator (its open path) and
    // returns the table window that opened (not an error-correlation window).
    orv::CChildTable* OpenTable(orv::CVesku1Doc* doc) {
        orv::CSTrViev* tree = nullptr;
        for (orv::CView* v : ViewOf(doc)->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
        if (tree == nullptr) return nullptr;
        tree->BuildTree();
        const orv::NavNode* node =
            tree->m_model.root.Find([](const orv::NavNode& n) { return n.kind == orv::NavKind::Table; });
        if (node == nullptr) return nullptr;
        tree->OpenNode(node);
        Pump();
        for (orv::CSampleChildWindow* c : doc->childWindows)
            if (auto* w = dynamic_cast<orv::CChildTable*>(c); w != nullptr && dynamic_cast<orv::CErrCorel*>(c) == nullptr)
                return w;
        return nullptr;
    }
    // A fresh copy of the bundled example (Save in Table writes its backup beside it).
    static std::string ExamplePath() { return orv_test::ExampleCopy("example.smp"); }
    orv::CVesku1Doc* OpenExample() { return dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(ExamplePath())); }
    static orv::CVesku1View* ViewOf(orv::CVesku1Doc* doc) {
        return doc != nullptr ? dynamic_cast<orv::CVesku1View*>(doc->m_pView) : nullptr;
    }
    // Command 32782 sent as the menu does to a target; the newest segregation window.
    orv::CChildButton* Launch(orv::CCmdTarget& target, orv::CVesku1Doc* doc) {
        target.OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return Newest(doc);
    }
    static orv::CChildButton* Newest(orv::CVesku1Doc* doc) {
        if (doc == nullptr || doc->childWindows.empty()) return nullptr;
        return dynamic_cast<orv::CChildButton*>(doc->childWindows.back());
    }
    // Waits for the end of the run (its message).
    bool WaitForEnd(int timeoutMs = 60000) {
        return orv_test::PumpUntil(
            [this] {
                for (const std::string& t : m_boxes->Texts())
                    if (t == orv::CSegrModel::kMsgFinished || t == orv::CSegrModel::kMsgFailed) return true;
                return false;
            },
            timeoutMs);
    }
    int CountBox(const std::string& text) const {
        int n = 0;
        for (const std::string& t : m_boxes->Texts()) n += t == text ? 1 : 0;
        return n;
    }
};

// The suites whose cases are spread over several files share their fixture classes.
class SegrEndToEnd : public SegrTest {};
class SegrWindow : public SegrTest {};

}  // namespace orv_apptest
