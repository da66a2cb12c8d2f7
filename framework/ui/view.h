// A view: a scrolling window that draws through the device-context interface and is a
// command target before its document; and what a frame needs to make its views.
#pragma once
#include <QAbstractScrollArea>
#include <functional>
#include <optional>

#include "framework/core/cmdtarget.h"
#include "framework/core/dc.h"
#include "framework/core/document.h"

namespace orv {

class CView;
class CMDIChildWnd;
struct CPrintInfo;
class CMultiDocTemplate;

using ViewFactory = std::function<CView*()>;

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

    // ---- Printing: the four operations the page loop calls, and the class library's
    // print (57607), print-direct (57608) and print-preview (57609) commands, which views
    // put in their maps.
    // Default: DoPreparePrinting, the print service's preparation (the print dialog).
    virtual bool OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    // Before each page; the default ends a job that set no last page after page 1.
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo);
    // One page; the default draws the view.
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    bool DoPreparePrinting(CPrintInfo* pInfo);
    // A shell print (/p, /pt: the application's m_pCmdInfo set) prints directly.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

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
    // Where a scroll bar's code (SB_LINEUP ... SB_THUMBPOSITION) moves the bar: a line and a
    // page as the view steps them, the thumb to pos, held within the bar's range; nothing
    // for a code that does not move it.
    std::optional<int> ScrollTarget(int bar, unsigned code, int pos, int line, int page) const;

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
    void OnFocusWithin(QWidget* now);
    void OnScrollAction(int bar, int action);
    void OnScrollCode(int bar, unsigned code, int pos);
    void DefaultScroll(int bar, unsigned code, int pos);
    void RunPrintJob(CPrintInfo& info);
    QWidget* m_content = nullptr;
    QMetaObject::Connection m_focusWatch;
};

}  // namespace orv
