// Frames and views of the class-library stand-in on Qt Widgets: the MDI main frame
// (QMainWindow + QMdiArea) with menus, accelerators, toolbar and status bar built from
// tables; MDI child frames whose close can be refused; a static splitter; views that
// draw through the device-context interface; and the multiple-document template that
// makes a document's frame and views.
//
// Commands travel the class library's route (see framework/core/cmdtarget.h): the active
// child frame's active view, its document, the child frame, the application, the main
// frame. Menus run the update handlers when they are about to show; toolbar buttons are
// brought up to date a few times a second and by UpdateCommandUI(). The popup that holds
// the window commands lists the open windows each time it opens; the status bar shows the
// prompt of the menu item or toolbar button under the mouse, and the idle message after.
#pragma once
#include <QAbstractScrollArea>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/cmdtarget.h"
#include "framework/core/dc.h"
#include "framework/core/doctemplate.h"
#include "framework/core/document.h"

class QAction;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace orv {

class CView;
class CMDIChildWnd;
class CMDIFrameWnd;
class CMultiDocTemplate;

using ViewFactory = std::function<CView*()>;
using FrameFactory = std::function<CMDIChildWnd*()>;

// What a frame needs to make its views: the view class, the document, the template.
struct CCreateContext {
    ViewFactory m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
    CMultiDocTemplate* m_pNewDocTemplate = nullptr;
};

// Scroll bars and their codes; mouse flags; size types (the class library's values).
enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : unsigned {
    SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
    SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};
enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };
enum : unsigned { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// Help commands of WinHelp.
enum : unsigned { HELP_CONTEXT = 1, HELP_CONTENTS = 3, HELP_FINDER = 0x000B };

// ---------------------------------------------------------------------------------------
// A view: a scrolling window that draws itself through OnDraw and is a command target
// before its document. Scroll bars behave as the class library's: they move only when
// OnHScroll/OnVScroll set a position (the defaults do the usual line/page/thumb moves).
class CView : public QAbstractScrollArea, public CViewCmdRoute, public CViewBase {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CMDIChildWnd* GetParentFrame() const;
    CMultiDocTemplate* GetDocTemplate() const;

    // First display: the default sends OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // Update notice of the document: the default repaints the view.
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    virtual void OnDraw(CDC* pDC);
    virtual void OnActivateView(bool activate, CView* activateView, CView* deactiveView);

    // Draws the view into any context (an image, a recording context) as a paint would.
    void DrawInto(CDC* pDC) { OnDraw(pDC); }

    // Client area (the part the view draws on), in view coordinates.
    CRect GetClientRect() const;
    void Invalidate();  // from any thread (a worker's repaint is queued)

    void SetScrollRange(int bar, int minPos, int maxPos, bool redraw = true);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    int SetScrollPos(int bar, int pos, bool redraw = true);
    int GetScrollPos(int bar) const;

    // Makes a widget fill the view (a view that hosts a control, such as a tree).
    void SetContentWidget(QWidget* content);
    QWidget* ContentWidget() const { return m_content; }

    CCmdTarget* GetDocumentCmdTarget() const override;
    bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) override;

protected:
    virtual void OnHScroll(unsigned code, int pos);
    virtual void OnVScroll(unsigned code, int pos);
    virtual void OnSize(unsigned type, int cx, int cy);
    virtual void OnLButtonDown(unsigned flags, CPoint point);
    virtual void OnLButtonUp(unsigned flags, CPoint point);
    virtual void OnLButtonDblClk(unsigned flags, CPoint point);
    virtual void OnRButtonDown(unsigned flags, CPoint point);
    virtual void OnMouseMove(unsigned flags, CPoint point);
    // Virtual key codes are Qt's keys; returns whether the key was used.
    virtual bool OnKeyDown(int key, unsigned flags);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnScrollAction(int bar, int action);
    void OnScrollCode(int bar, unsigned code, int pos);
    void DefaultScroll(int bar, unsigned code, int pos);
    QWidget* m_content = nullptr;
};

// ---------------------------------------------------------------------------------------
// A static splitter: a fixed grid of panes (one row or one column), each a view.
class CSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    explicit CSplitterWnd(QWidget* parent = nullptr);
    // rows x cols with one of them 1.
    bool CreateStatic(QWidget* parent, int rows, int cols);
    // Creates the pane's view (attached to the context's document) with its initial size
    // (width for a row of panes, height for a column).
    bool CreateView(int row, int col, const ViewFactory& viewClass, CSize initialSize, CCreateContext* context);
    QWidget* GetPane(int row, int col) const;
    int GetRowCount() const { return m_rows; }
    int GetColumnCount() const { return m_cols; }
    // The class library's id of a pane.
    static int IdFromRowCol(int row, int col) { return 59648 + row * 16 + col; }

private:
    int Index(int row, int col) const { return m_rows == 1 ? col : row; }
    int m_rows = 0, m_cols = 0;
    std::vector<QWidget*> m_panes;
    std::vector<int> m_sizes;
};

// ---------------------------------------------------------------------------------------
// An MDI child frame.
class CMDIChildWnd : public QMdiSubWindow, public CFrameCmdRoute {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Makes the frame a child of the main frame (three quarters of its client area; the
    // frame's size is known in OnCreate and OnCreateClient), then OnCreate and its client
    // from the context. Without a context (a window of no document) the frame makes its
    // client itself in OnCreateClient.
    bool LoadFrame(CMDIFrameWnd* mainFrame, CCreateContext* context);
    // The client: the default makes one view of the context's view class.
    virtual bool OnCreateClient(CCreateContext* context);
    virtual int OnCreate() { return 0; }
    // Creates a view of the context's class (or of viewClass) attached to its document.
    CView* CreateView(CCreateContext* context, const ViewFactory& viewClass = nullptr);

    CView* GetActiveView() const;
    void SetActiveView(CView* view);
    CDocument* GetActiveDocument() const;
    CMDIFrameWnd* GetMDIFrame() const { return m_pMainFrame; }
    std::vector<CView*> GetViews() const;

    // Sends OnInitialUpdate to every view, updates the title and shows the frame.
    virtual void InitialUpdateFrame(CDocument* doc, bool makeVisible);
    virtual void OnUpdateFrameTitle();
    void MDIActivate();
    void MDIMaximize();

    // WM_CLOSE: the default asks the document (save changes?) and then destroys the frame.
    // A frame that refuses to close overrides this and does not call the base.
    virtual void OnClose();
    // F1 inside the frame; the default asks the application for the frame's help context.
    virtual bool OnHelpInfo();
    void DestroyWindow();
    bool IsDestroying() const { return m_bDestroying; }

    CCmdTarget* GetActiveViewCmdTarget() const override;

    void OnNextPane();
    void OnPrevPane();
    // A view that goes away is no longer the active one.
    void ForgetView(CView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CMDIFrameWnd;
    CMDIFrameWnd* m_pMainFrame = nullptr;
    CView* m_pActiveView = nullptr;
    bool m_bDestroying = false;
    uint32_t m_nHelpId = 0;  // resource id of the template (help context base)
};

// ---------------------------------------------------------------------------------------
// Menu, accelerator, toolbar and status-bar tables.
struct MenuItemDef {
    uint32_t id = 0;                  // 0 and no items: a separator
    std::string text;                 // "&Open...\tCtrl+O" (the part after the tab is shown as the key)
    std::vector<MenuItemDef> items;   // a popup's items
    std::string prompt;               // status-bar prompt
};
MenuItemDef MenuCommand(uint32_t id, std::string text, std::string prompt = std::string());
MenuItemDef MenuSeparator();
MenuItemDef MenuPopup(std::string text, std::vector<MenuItemDef> items);

struct AccelDef {
    uint32_t id;
    QKeySequence key;
};

struct ToolButtonDef {
    uint32_t id = 0;   // 0: a separator
    QString icon;      // icon file or resource path (may be empty)
    std::string tip;
};

// ---------------------------------------------------------------------------------------
// The MDI main frame.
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
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnWindowNew();
    void OnHelpFinder();
    void OnHelp();
    void OnContextHelp();
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnUpdateViewToolBar(CCmdUI* ui);
    void OnUpdateViewStatusBar(CCmdUI* ui);

protected:
    void closeEvent(QCloseEvent* event) override;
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
    QMdiArea* m_mdiArea;
    QToolBar* m_toolBar = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QTimer* m_idleTimer;
    std::string m_title;
    std::vector<QAction*> m_recentActions;
    std::vector<QAction*> m_windowActions;
    bool m_bDestroying = false;
    bool m_bInCloseEvent = false;
};

// ---------------------------------------------------------------------------------------
// A template whose documents show in MDI child frames.
class CMultiDocTemplate : public CDocTemplate {
public:
    CMultiDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument,
                      FrameFactory makeFrame, ViewFactory makeView);

    // A new document, owned by the template and listed in it (its contents untouched).
    CDocument* NewDocument();
    // A frame for doc with the template's view class; other is a frame to copy (unused).
    CMDIChildWnd* CreateNewFrame(CDocument* doc, CMDIChildWnd* other);
    void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible = true);
    // New (empty path: default title, OnNewDocument) or open a file, with its frame.
    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true) override;
    // Closes the frames of doc and deletes it.
    void CloseDocument(CDocument* doc);
    bool OwnsDocument(const CDocument* doc) const;

private:
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<CDocument*> m_closing;
};

// A context menu from a table (a column menu, a tree's menu): its items take their state
// from the route that starts at owner before it shows, and the chosen command runs along
// that route. Returns the command chosen (0 when none). Nested popups are allowed.
uint32_t TrackPopupMenu(const std::vector<MenuItemDef>& items, const QPoint& globalPos, CCmdTarget* owner,
                        QWidget* parent = nullptr);
// The menu TrackPopupMenu would show, with its items' states set (for tests and callers
// that show it themselves). The caller owns it.
QMenu* BuildPopupMenu(const std::vector<MenuItemDef>& items, CCmdTarget* owner, QWidget* parent = nullptr);

// ---------------------------------------------------------------------------------------
// The framework's handling of a document's files and frames.
CMultiDocTemplate* FindDocTemplate(const CDocument* doc);
std::vector<CMDIChildWnd*> FramesOfDocument(const CDocument* doc);
// Save (empty path or a path given): asks for a name when there is none (Save As filters
// of the document's template); with replace the document takes the new name and the file
// joins the recent-file list. False when cancelled or failed.
bool DoSave(CDocument* doc, const std::string& path, bool replace = true);
bool DoFileSave(CDocument* doc);
// "Save changes to %1?" before a document closes; an untitled document is saved through
// the Save As dialog.
bool SaveModifiedDocument(CDocument* doc);
// May frame close? true when doc shows in another frame too, else SaveModifiedDocument.
bool CanCloseFrame(CDocument* doc, CMDIChildWnd* frame);
void CloseDocument(CDocument* doc);

}  // namespace orv
