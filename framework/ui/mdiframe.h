// The MDI main frame (QMainWindow + QMdiArea) with menus, accelerators, toolbar and status
// bar built from tables.
//
// Commands travel the class library's route (see framework/core/cmdtarget.h): the active
// child frame's active view, its document, the child frame, the application, the main
// frame. Menus run the update handlers when they are about to show; toolbar buttons are
// brought up to date a few times a second and by UpdateCommandUI(). The popup that holds
// the window commands lists the open windows each time it opens; the status bar shows the
// prompt of the menu item or toolbar button under the mouse, and the idle message after.
#pragma once
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/cmdtarget.h"
#include "framework/core/document.h"
#include "framework/ui/menutables.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace orv {

class CView;
class CMDIChildWnd;

class CMDIFrameWnd : public QMainWindow, public CFrameCmdRoute {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Builds menu bar, accelerators, toolbar and status bar from their tables and runs
    // OnCreate; false when OnCreate fails (returns -1).
    bool LoadFrame(const std::string& title, const std::vector<MenuItemDef>& menu,
                   const std::vector<AccelDef>& accelerators);
    virtual int OnCreate() { return 0; }
    QToolBar* CreateToolBar(const std::vector<ToolButtonDef>& buttons);
    // The message pane, then one indicator pane per id (Caps, Num, Scroll Lock: "CAP", "NUM", "SCRL").
    QStatusBar* CreateStatusBar(const std::vector<uint32_t>& indicators);
    // The indicator panes show their text while the keyboard's lock is on, and nothing while
    // it is off or the display server tells no state (keyindicators.h); brought up to date
    // while the program idles.
    void UpdateKeyIndicators();
    void SetMessageText(const std::string& text);
    // The status-bar prompt of a command: its string-table entry up to the first line
    // break (the rest is the tool tip); the window-list entries share one prompt.
    virtual std::string GetMessageString(uint32_t id) const;

    QMdiArea* MdiArea() const { return m_mdiArea; }
    CMDIChildWnd* MDIGetActive() const;
    std::vector<CMDIChildWnd*> ChildFrames() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;

    // Runs a command as the menu does (disabled commands are not run).
    bool OnCommand(uint32_t id);
    // Brings menu items (of the given menu, or all) and toolbar buttons up to date.
    void UpdateMenuCommandUI(QMenu* menu);
    void UpdateCommandUI();
    // The enable/check state the route gives a command now.
    CCmdUI QueryCommandUI(uint32_t id);

    QAction* FindCommandAction(uint32_t id) const;      // first menu item of the id
    QAction* FindToolBarAction(uint32_t id) const;
    QMenu* FindPopup(const QString& text) const;        // top-level popup by its text
    // The last top-level popup whose first item is the command id (the Approximation menu
    // is found by its first item, Polynomial).
    QMenu* FindPopupByFirstCommand(uint32_t id) const;
    // Adds a command item to a menu (items appended after the menu was built).
    QAction* AddCommandAction(QMenu* menu, uint32_t id, const QString& text);

    // WM_CLOSE: the default saves or discards modified documents (asking), closes them and
    // the frame. A frame that refuses to close overrides this and does not call the base.
    virtual void OnClose();
    virtual bool OnHelpInfo();
    void DestroyWindow();
    virtual void OnUpdateFrameTitle();
    void SetTitle(const std::string& title) { m_title = title; OnUpdateFrameTitle(); }
    const std::string& GetTitle() const { return m_title; }

    CCmdTarget* GetActiveChildCmdTarget() const override;

    // Handlers of the class library that main frames put in their maps.
    // Cascade: the windows that are not minimised, restored, each one step lower and to
    // the right of the one below it, all of the client's size less the steps taken; the
    // active window stays in front at the last place.
    void OnWindowCascade();
    // Tile: the windows that are not minimised side by side without overlap.
    void OnWindowTile();
    // Arrange Icons: the minimised windows in rows along the bottom of the client, from
    // the left; other windows stay where they are.
    void OnWindowArrange();
    void OnWindowNew();
    // The window commands (New Window, Arrange, Cascade, Tile) are greyed while no
    // window is open.
    void OnUpdateMDIWindowCmd(CCmdUI* ui);

    // The place of a new child window: one cascade step below and right of the active
    // window (or of the last window placed), back at the top left when that would leave
    // the client; the size is the client's less the steps of a full cascade.
    QRect NextChildGeometry();
    // The size of a new child window: the client's less the steps of a full cascade.
    QSize DefaultChildSize() const;
    // The offset between two cascaded windows: a title bar and a frame.
    int CascadeStep() const;
    // The window that becomes active when the active window going closes: the one of its
    // document activated last before it, else (the document has no other window) the one
    // activated last before it.
    CMDIChildWnd* NextActiveChild(const CMDIChildWnd* going) const;
    // The active child window went: next becomes active, maximised when the one that went
    // was.
    void OnChildDestroyed(CMDIChildWnd* next, bool wasMaximized);
    void OnHelpFinder();
    void OnHelp();
    void OnContextHelp();
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnUpdateViewToolBar(CCmdUI* ui);
    void OnUpdateViewStatusBar(CCmdUI* ui);

protected:
    // The frame activated again (a dialog or a box closed, the user came back from another
    // program) gives the keys to its active document window.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Windows opened before the frame was first shown were placed in a client that had no
    // size yet: they take their place once it has one.
    void showEvent(QShowEvent* event) override;
    // The application's string table (prompts, the idle message); the default has none.
    virtual std::string LoadResourceString(uint32_t) const { return std::string(); }

private:
    QMenu* WindowMenu() const;
    QString IdleMessage() const;
    void BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items);
    // An action that carries command id, named by it, with the id's status-bar prompt.
    QAction* MakeIdAction(uint32_t id, const QString& text, QObject* parent) const;
    QAction* MakeCommandAction(uint32_t id, const QString& text, QObject* parent);
    void RebuildRecentFiles(QMenu* menu);
    void RebuildWindowList(QMenu* menu);
    void SelectWindow();  // More Windows...: picks any window from a list
    // Tells the window that leaves and the one that becomes active (OnMDIActivate).
    void FollowActiveChild();
    // Before the frame gives the keys back on its activation: a field that can no longer
    // take them is replaced by one of the active document window.
    void KeepKeysInActiveChild();
    QMdiArea* m_mdiArea;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    std::vector<std::pair<uint32_t, QLabel*>> m_indicators;  // id and pane
    QTimer* m_idleTimer;
    std::string m_title;
    std::vector<QAction*> m_recentActions;
    std::vector<QAction*> m_windowActions;
    bool m_bDestroying = false;
    bool m_bInCloseEvent = false;
    QPoint m_lastChildPos{-1, -1};  // where the last child window was placed (none yet)
    QPointer<CMDIChildWnd> m_activeChild;  // the window told last that it is active
};

}  // namespace orv
