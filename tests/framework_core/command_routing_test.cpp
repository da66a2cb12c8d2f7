// Command routing and the update rule, on plain command targets (no windows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/cmdtarget.h"

namespace {

using orv::CCmdUI;

std::vector<std::string> g_ran;  // "<target>:<id>" of every handler that ran

// One target class per role, each with a small map. Ids:
//   1 handled by view, doc, frame, app (view wins)   2 handled by doc and app
//   3 handled by frame only   4 app only   5 nobody   6 view handler, doc update disables
//   7 frame handler, view update enables+checks   8 update in view continues routing to doc
//   9 main frame only   10..12 range in app
class Doc : public orv::CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    bool disable6 = true;
    void On1() { g_ran.push_back("doc:1"); }
    void On2() { g_ran.push_back("doc:2"); }
    void OnUpdate6(CCmdUI* ui) { ui->Enable(!disable6); }
    void OnUpdate8(CCmdUI* ui) const { ui->Enable(false); }  // const handlers bind too
};
BEGIN_COMMAND_MAP(Doc, orv::CCmdTarget)
    ON_COMMAND(1, On1)
    ON_COMMAND(2, On2)
    ON_UPDATE_COMMAND_UI(6, OnUpdate6)
    ON_UPDATE_COMMAND_UI(8, OnUpdate8)
END_COMMAND_MAP()

class View : public orv::CViewCmdRoute {
    DECLARE_COMMAND_MAP()
public:
    Doc* doc = nullptr;
    CCmdTarget* GetDocumentCmdTarget() const override { return doc; }
    void On1() { g_ran.push_back("view:1"); }
    void On6() { g_ran.push_back("view:6"); }
    void On8() { g_ran.push_back("view:8"); }
    void OnUpdate7(CCmdUI* ui) { ui->Enable(true); ui->SetCheck(1); }
    void OnUpdate8(CCmdUI* ui) { ui->ContinueRouting(); }
};
BEGIN_COMMAND_MAP(View, orv::CViewCmdRoute)
    ON_COMMAND(1, On1)
    ON_COMMAND(6, On6)
    ON_COMMAND(8, On8)
    ON_UPDATE_COMMAND_UI(7, OnUpdate7)
    ON_UPDATE_COMMAND_UI(8, OnUpdate8)
END_COMMAND_MAP()

class ChildFrame : public orv::CFrameCmdRoute {
    DECLARE_COMMAND_MAP()
public:
    View* view = nullptr;
    CCmdTarget* GetActiveViewCmdTarget() const override { return view; }
    void On1() { g_ran.push_back("frame:1"); }
    void On3() { g_ran.push_back("frame:3"); }
    void On7() { g_ran.push_back("frame:7"); }
};
BEGIN_COMMAND_MAP(ChildFrame, orv::CFrameCmdRoute)
    ON_COMMAND(1, On1)
    ON_COMMAND(3, On3)
    ON_COMMAND(7, On7)
END_COMMAND_MAP()

class MainFrame : public orv::CFrameCmdRoute {
    DECLARE_COMMAND_MAP()
public:
    ChildFrame* child = nullptr;
    CCmdTarget* GetActiveChildCmdTarget() const override { return child; }
    void On9() { g_ran.push_back("main:9"); }
};
BEGIN_COMMAND_MAP(MainFrame, orv::CFrameCmdRoute)
    ON_COMMAND(9, On9)
END_COMMAND_MAP()

class App : public orv::CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    void On1() { g_ran.push_back("app:1"); }
    void On2() { g_ran.push_back("app:2"); }
    void On4() { g_ran.push_back("app:4"); }
    void OnRange(uint32_t id) { g_ran.push_back("app:" + std::to_string(id)); }
};
BEGIN_COMMAND_MAP(App, orv::CCmdTarget)
    ON_COMMAND(1, On1)
    ON_COMMAND(2, On2)
    ON_COMMAND(4, On4)
    ON_COMMAND_RANGE(10, 12, OnRange)
END_COMMAND_MAP()

// A derived view: its own entry comes before the base's, the base's still apply.
class DerivedView : public View {
    DECLARE_COMMAND_MAP()
public:
    void On1Derived() { g_ran.push_back("derived:1"); }
};
BEGIN_COMMAND_MAP(DerivedView, View)
    ON_COMMAND(1, On1Derived)
END_COMMAND_MAP()

class FwCommandRouting : public ::testing::Test {
protected:
    void SetUp() override {
        g_ran.clear();
        view.doc = &doc;
        child.view = &view;
        main.child = &child;
        orv::SetAppCmdTarget(&app);
    }
    void TearDown() override { orv::SetAppCmdTarget(nullptr); }
    Doc doc;
    View view;
    ChildFrame child;
    MainFrame main;
    App app;
};

TEST_F(FwCommandRouting, CommandGoesToFirstHandlerOnRoute) {
    struct Case { uint32_t id; bool handled; const char* ranBy; };
    const Case cases[] = {
        {1, true, "view:1"},  {2, true, "doc:2"},  {3, true, "frame:3"}, {4, true, "app:4"},
        {5, false, ""},       {9, true, "main:9"}, {11, true, "app:11"},
    };
    for (const Case& c : cases) {
        g_ran.clear();
        EXPECT_EQ(orv::ExecuteCommand(&main, c.id), c.handled) << c.id;
        std::vector<std::string> expected;
        if (*c.ranBy) expected.push_back(c.ranBy);
        EXPECT_EQ(g_ran, expected) << c.id;
    }
}

TEST_F(FwCommandRouting, UpdateRuleDecidesEnableAndCheck) {
    struct Case { uint32_t id; bool enabled; int check; };
    const Case cases[] = {
        {1, true, 0},   // handlers, no update handler: enabled
        {3, true, 0},   // handler in the frame only
        {5, false, 0},  // nobody handles it: disabled
        {6, false, 0},  // the document's update handler disables what the view handles
        {7, true, 1},   // the view's update handler enables and checks
        {8, false, 0},  // the view's update handler passes on; the document's decides
        {9, true, 0},   // main frame's own command while a child is active
        {12, true, 0},  // range handler
    };
    for (const Case& c : cases) {
        CCmdUI ui(c.id);
        ui.DoUpdate(&main, true);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
    }
    doc.disable6 = false;
    CCmdUI ui(6);
    ui.DoUpdate(&main, true);
    EXPECT_TRUE(ui.m_bEnabled);
}

TEST_F(FwCommandRouting, DisabledCommandIsNotRun) {
    EXPECT_FALSE(orv::ExecuteCommand(&main, 6));
    EXPECT_FALSE(orv::ExecuteCommand(&main, 8));
    EXPECT_TRUE(g_ran.empty());
    doc.disable6 = false;
    EXPECT_TRUE(orv::ExecuteCommand(&main, 6));
    EXPECT_EQ(g_ran, std::vector<std::string>{"view:6"});
}

TEST_F(FwCommandRouting, RouteWithoutChildOrDocument) {
    main.child = nullptr;  // no document window open
    CCmdUI one(1), three(3);
    one.DoUpdate(&main, true);
    three.DoUpdate(&main, true);
    EXPECT_TRUE(one.m_bEnabled);  // the application handles it
    EXPECT_FALSE(three.m_bEnabled);
    EXPECT_TRUE(orv::ExecuteCommand(&main, 1));
    EXPECT_EQ(g_ran, std::vector<std::string>{"app:1"});

    main.child = &child;
    view.doc = nullptr;  // a view without a document
    g_ran.clear();
    EXPECT_TRUE(orv::ExecuteCommand(&main, 2));
    EXPECT_EQ(g_ran, std::vector<std::string>{"app:2"});
}

TEST_F(FwCommandRouting, DerivedMapComesFirst) {
    DerivedView derived;
    derived.doc = &doc;
    child.view = &derived;
    EXPECT_TRUE(orv::ExecuteCommand(&main, 1));
    EXPECT_TRUE(orv::ExecuteCommand(&main, 6) == false);  // base's entry, doc disables
    CCmdUI seven(7);
    seven.DoUpdate(&main, true);
    EXPECT_EQ(seven.m_nCheck, 1);  // base's update handler still applies
    EXPECT_EQ(g_ran, std::vector<std::string>{"derived:1"});
}

}  // namespace
