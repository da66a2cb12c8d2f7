// An MDI child frame: a window of the main frame's MDI area that holds a document's views
// (or a window of no document) and whose close can be refused.
#pragma once
#include <QMdiSubWindow>
#include <vector>

#include "framework/core/cmdtarget.h"
#include "framework/core/document.h"
#include "framework/ui/view.h"

namespace orv {

class CMDIFrameWnd;

class CMDIChildWnd : public QMdiSubWindow, public CFrameCmdRoute {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Makes the frame a child of the main frame (inside its client, cascaded from the last
    // window, maximised when the active window is; the frame's size is known in OnCreate
    // and OnCreateClient), then OnCreate and its client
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
    // The document the window belongs to: its views' document. A window of no view (a model
    // window, a table, a graph) names the document it was opened on.
    virtual CDocument* GetFrameDocument() const { return GetActiveDocument(); }
    CMDIFrameWnd* GetMDIFrame() const { return m_pMainFrame; }
    std::vector<CView*> GetViews() const;

    // Sends OnInitialUpdate to every view, updates the title and shows the frame.
    virtual void InitialUpdateFrame(CDocument* doc, bool makeVisible);
    virtual void OnUpdateFrameTitle();
    void MDIActivate();
    void MDIMaximize();
    // The main frame tells the window that it became the active one, or stopped being it,
    // whatever made it so (a close, a click, the Window menu, a new window); the window that
    // leaves hears it first. A window with menus of its own puts them into the menu bar here.
    virtual void OnMDIActivate(bool) {}

    // WM_CLOSE: the default asks the document (save changes?) and then destroys the frame.
    // A frame that refuses to close overrides this and does not call the base.
    virtual void OnClose();
    // F1 inside the frame; the default asks the application for the frame's help context.
    virtual bool OnHelpInfo();
    void DestroyWindow();
    bool IsDestroying() const { return m_bDestroying; }

    CCmdTarget* GetActiveViewCmdTarget() const override;
    // A command of the window's own (IsOwnCommand) that reaches the frame (a menu, a key)
    // first ends the open edits of its window (EndOpenEdits); when one is refused the
    // command is taken and does not run. Other commands pass to the rest of the route
    // whatever is being typed; the window's close drops it (DestroyWindow).
    bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) override;
    // Whether a target of the window's own route takes the command: its views, their
    // documents or the frame, not the application at the route's end (nor the main frame,
    // which is not on it).
    bool IsOwnCommand(uint32_t id);
    // The frame's main view: the one view of a plain frame, the document's own view of a
    // frame that sets a pane beside it (a navigator). The commands that the active pane does
    // not take go to it.
    CView* GetMainView() const { return m_pMainView; }
    void SetMainView(CView* view) { m_pMainView = view; }
    CCmdTarget* GetMainViewCmdTarget() const override { return m_pMainView; }

    void OnNextPane();
    void OnPrevPane();
    // A view that goes away is no longer the active one.
    void ForgetView(CView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CMDIFrameWnd;
    void AddCloseKeys();
    // A window placed before the main frame had its size takes its real place when it is
    // first shown restored in a client that has a size.
    void PlaceIfProvisional();
    bool m_bOpenMaximized = false;
    bool m_bProvisionalPlace = false;
    CMDIFrameWnd* m_pMainFrame = nullptr;
    CView* m_pActiveView = nullptr;
    CView* m_pMainView = nullptr;
    bool m_bDestroying = false;
    uint32_t m_nHelpId = 0;  // resource id of the template (help context base)
};

}  // namespace orv
