// Command targets, their command maps and the class library's routing and update rules.
//
// A class that handles commands derives from CCmdTarget and declares its map as a table:
//
//     class CMyView : public CView {
//         DECLARE_COMMAND_MAP()
//         void OnImport();
//         void OnUpdateImport(orv::CCmdUI* pCmdUI);
//     };
//     BEGIN_COMMAND_MAP(CMyView, CView)
//         ON_COMMAND(32781, OnImport)
//         ON_UPDATE_COMMAND_UI(32781, OnUpdateImport)
//     END_COMMAND_MAP()
//
// Within one map the first entry for an id wins; a derived class's map is searched before
// its base's. A command travels along a route of targets (view, its document, the child
// frame, the application, the main frame); the first target with a handler takes it.
// Update rule: the first update handler on the route decides the enable state; when none
// decides, a command is enabled exactly when some target on the route handles it.
// Nothing here needs a screen: windows build their routes from these pieces.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class CCmdTarget;

// Kinds of command message: a command (also a button's click), an update request, and
// the notifications of dialog controls (their codes are the class library's).
enum : int { CN_COMMAND = 0, CN_UPDATE_COMMAND_UI = -1 };
enum : int { BN_CLICKED = 0, EN_CHANGE = 0x300, EN_KILLFOCUS = 0x200, CBN_SELCHANGE = 1, LBN_SELCHANGE = 1,
             LBN_DBLCLK = 2 };

// State of one menu item or toolbar button while its update handlers run.
class CCmdUI {
public:
    explicit CCmdUI(uint32_t id = 0) : m_nID(id) {}

    void Enable(bool on = true) { m_bEnabled = on; m_bEnableChanged = true; }
    void SetCheck(int check = 1) { m_nCheck = check; m_bCheckChanged = true; }  // 0, 1, 2 indeterminate
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    void SetText(const std::string& text) { m_strText = text; m_bTextChanged = true; }
    // An update handler that calls this lets the route go on to the next target.
    void ContinueRouting() { m_bContinueRouting = true; }

    // Runs the update rule along the route that starts at target. With disableIfNoHandler
    // (menus and toolbars), a command that no update handler enabled or disabled is
    // enabled when some target handles it and disabled otherwise. Returns whether an
    // update handler was found.
    bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler = true);
    // Takes the state (enabled, ticked) that the route starting at target gives the command,
    // as a menu would show it: a pane that passes a command on reads as its target shows it.
    void UpdateAs(CCmdTarget* target);

    uint32_t m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
    std::string m_strText;
    bool m_bTextChanged = false;
    bool m_bContinueRouting = false;
};

// Filled by a handler query: which target would take the command.
struct CmdHandlerInfo {
    CCmdTarget* pTarget = nullptr;
};

// One row of a command map.
struct CommandMapEntry {
    uint32_t firstId = 0;
    uint32_t lastId = 0;
    int code = CN_COMMAND;  // CN_COMMAND or CN_UPDATE_COMMAND_UI
    std::function<void(CCmdTarget&, uint32_t id, CCmdUI* ui)> call;

    template <class T>
    static CommandMapEntry Command(uint32_t id, void (T::*fn)()) {
        return {id, id, CN_COMMAND, [fn](CCmdTarget& t, uint32_t, CCmdUI*) { (static_cast<T&>(t).*fn)(); }};
    }
    // A control's notification (code: the notification, as EN_CHANGE) from control id.
    template <class T>
    static CommandMapEntry Control(int code, uint32_t id, void (T::*fn)()) {
        return {id, id, code, [fn](CCmdTarget& t, uint32_t, CCmdUI*) { (static_cast<T&>(t).*fn)(); }};
    }
    template <class T>
    static CommandMapEntry CommandRange(uint32_t first, uint32_t last, void (T::*fn)(uint32_t)) {
        return {first, last, CN_COMMAND, [fn](CCmdTarget& t, uint32_t id, CCmdUI*) { (static_cast<T&>(t).*fn)(id); }};
    }
    template <class T>
    static CommandMapEntry Update(uint32_t id, void (T::*fn)(CCmdUI*)) {
        return {id, id, CN_UPDATE_COMMAND_UI,
                [fn](CCmdTarget& t, uint32_t, CCmdUI* ui) { (static_cast<T&>(t).*fn)(ui); }};
    }
    // Handlers that only read their object may be const.
    template <class T>
    static CommandMapEntry Command(uint32_t id, void (T::*fn)() const) {
        return {id, id, CN_COMMAND, [fn](CCmdTarget& t, uint32_t, CCmdUI*) { (static_cast<T&>(t).*fn)(); }};
    }
    template <class T>
    static CommandMapEntry Update(uint32_t id, void (T::*fn)(CCmdUI*) const) {
        return {id, id, CN_UPDATE_COMMAND_UI,
                [fn](CCmdTarget& t, uint32_t, CCmdUI* ui) { (static_cast<T&>(t).*fn)(ui); }};
    }
    template <class T>
    static CommandMapEntry UpdateRange(uint32_t first, uint32_t last, void (T::*fn)(CCmdUI*) const) {
        return {first, last, CN_UPDATE_COMMAND_UI,
                [fn](CCmdTarget& t, uint32_t, CCmdUI* ui) { (static_cast<T&>(t).*fn)(ui); }};
    }
    template <class T>
    static CommandMapEntry UpdateRange(uint32_t first, uint32_t last, void (T::*fn)(CCmdUI*)) {
        return {first, last, CN_UPDATE_COMMAND_UI,
                [fn](CCmdTarget& t, uint32_t, CCmdUI* ui) { (static_cast<T&>(t).*fn)(ui); }};
    }
};

struct CommandMap {
    const CommandMap* base = nullptr;
    std::vector<CommandMapEntry> entries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Offers a command (CN_COMMAND) or an update request (CN_UPDATE_COMMAND_UI, with ui)
    // to this target and whatever it routes to. With info given, a command is only
    // looked up (info names the target that would take it), not run. Returns whether a
    // target took it. Derived targets override this to extend the route.
    virtual bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info);

    // The target's own map chain only (no routing).
    bool DispatchOwnMap(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info);

    static const CommandMap* GetThisCommandMap();
    virtual const CommandMap* GetCommandMap() const;
};

// Runs a command along the route that starts at target, as a menu or an accelerator does:
// the update handlers are asked first and a disabled command is not run. Returns whether
// a handler ran.
bool ExecuteCommand(CCmdTarget* target, uint32_t id);

// True when some target on the route handles the command.
bool HasCommandHandler(CCmdTarget* target, uint32_t id);

// Route of a view: the view's own map, then its document's (when it is a command target).
class CViewCmdRoute : public CCmdTarget {
public:
    bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) override;
    virtual CCmdTarget* GetDocumentCmdTarget() const = 0;
};

// Route of a frame: its active view (which passes on to its document), the frame's main
// view when another pane (a navigator beside it) is the active one, the frame itself, then
// the application. An MDI main frame offers the command to its active child frame before
// all of these.
//
// The main view comes second so that a command reads and works the same whichever pane of
// the window has the focus: a pane answers for the commands it has a handler or an update
// rule of its own for, and every other command of the window is the main view's.
class CFrameCmdRoute : public CCmdTarget {
public:
    bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) override;
    virtual CCmdTarget* GetActiveViewCmdTarget() const { return nullptr; }
    virtual CCmdTarget* GetMainViewCmdTarget() const { return nullptr; }      // frames of panes
    virtual CCmdTarget* GetActiveChildCmdTarget() const { return nullptr; }  // MDI main frame only
};

// The application object, the last target of every route (not owned).
CCmdTarget* GetAppCmdTarget();
void SetAppCmdTarget(CCmdTarget* app);

}  // namespace orv

// Declares the command map of a class (leaves the declaration's access at public).
#define DECLARE_COMMAND_MAP()                                  \
public:                                                        \
    static const ::orv::CommandMap* GetThisCommandMap();       \
    const ::orv::CommandMap* GetCommandMap() const override;

#define BEGIN_COMMAND_MAP(theClass, baseClass)                                                      \
    const ::orv::CommandMap* theClass::GetCommandMap() const { return theClass::GetThisCommandMap(); } \
    const ::orv::CommandMap* theClass::GetThisCommandMap() {                                        \
        using ThisClass = theClass;                                                                 \
        static const ::orv::CommandMap s_map{baseClass::GetThisCommandMap(), std::vector<::orv::CommandMapEntry>{

#define ON_COMMAND(id, memberFn) ::orv::CommandMapEntry::Command<ThisClass>((id), &ThisClass::memberFn),
#define ON_COMMAND_RANGE(first, last, memberFn) \
    ::orv::CommandMapEntry::CommandRange<ThisClass>((first), (last), &ThisClass::memberFn),
#define ON_UPDATE_COMMAND_UI(id, memberFn) ::orv::CommandMapEntry::Update<ThisClass>((id), &ThisClass::memberFn),
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, memberFn) \
    ::orv::CommandMapEntry::UpdateRange<ThisClass>((first), (last), &ThisClass::memberFn),

// Notifications of dialog controls (the class library's codes).
#define ON_CONTROL(code, id, memberFn) ::orv::CommandMapEntry::Control<ThisClass>((code), (id), &ThisClass::memberFn),
#define ON_BN_CLICKED(id, memberFn) ON_CONTROL(::orv::BN_CLICKED, id, memberFn)
#define ON_EN_CHANGE(id, memberFn) ON_CONTROL(::orv::EN_CHANGE, id, memberFn)
#define ON_EN_KILLFOCUS(id, memberFn) ON_CONTROL(::orv::EN_KILLFOCUS, id, memberFn)
#define ON_CBN_SELCHANGE(id, memberFn) ON_CONTROL(::orv::CBN_SELCHANGE, id, memberFn)
#define ON_LBN_SELCHANGE(id, memberFn) ON_CONTROL(::orv::LBN_SELCHANGE, id, memberFn)
#define ON_LBN_DBLCLK(id, memberFn) ON_CONTROL(::orv::LBN_DBLCLK, id, memberFn)

#define END_COMMAND_MAP() \
    }                     \
    }                     \
    ;                     \
    return &s_map;        \
    }
