#include "models/ui/bivarframe.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/splitter.h"
#include "models/modelsession.h"
#include "models/serialadd.h"
#include "models/ui/bivarpanedlgs.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "serial/models.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CBivarFrame::kHelpContext, "bivariate segregation window") &&
    RegisterHelpTopic(VCBivarFrame::kHelpContext, "bivariate variance-component window");
}  // namespace

// ---------------------------------------------------------------------------------------
// The pane view

CBivarView::CBivarView() {
    setObjectName("CBivarView");
    // The pane dialog scrolls its own content by the view's bars, which show while the pane
    // is smaller than its content (FitPane); the frame sets the rows' heights.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMinimumSize(1, 1);
}

CBivarView::~CBivarView() { DeletePaneDialog(); }

void CBivarView::OnInitialUpdate() { CView::OnInitialUpdate(); }

void CBivarView::OnUpdate(CViewBase*, intptr_t, CObject*) { CreatePaneDialog(); }

void CBivarView::OnDraw(CDC*) {}

void CBivarView::CreatePaneDialog() {
    if (m_pDlg != nullptr) return;
    m_nKind = g_BivarPanes.nNextKind;
    m_pContextView = g_BivarPanes.pNextView;
    m_pDlg = CreateBivarPane(
        BivarPaneArgs{m_nKind, m_pContextView, g_BivarPanes.pNextStaging, g_BivarPanes.pNextDoc}, viewport());
    if (m_pDlg == nullptr) return;
    FitPane();
    m_pDlg->Widget()->show();
    FitPane();
    viewport()->update();
}

void CBivarView::DeletePaneDialog() {
    if (m_pDlg == nullptr) return;
    QWidget* w = m_pDlg->Widget();
    m_pDlg = nullptr;
    delete w;
}

void CBivarView::FitPane() {
    if (m_pDlg == nullptr) return;
    // Showing or hiding a bar resizes the viewport, which comes back here: the outer call
    // fits again with the new size until the bars agree with the pane's ranges.
    if (m_bFitting) {
        m_bRefit = true;
        return;
    }
    m_bFitting = true;
    for (int round = 0; round < 4; ++round) {
        m_bRefit = false;
        const QSize s = viewport()->size();
        // The dialog lays itself out for the new size and scrolls back to its origin.
        m_pDlg->Widget()->setGeometry(0, 0, s.width(), s.height());
        const CSize range = m_pDlg->ScrollRanges();
        SetScrollRange(SB_HORZ, 0, std::max(0, static_cast<int>(range.cx)));
        SetScrollRange(SB_VERT, 0, std::max(0, static_cast<int>(range.cy)));
        // Bars and content at the origin together (a size that did not change leaves the
        // dialog where it was scrolled).
        SetScrollPos(SB_HORZ, 0);
        SetScrollPos(SB_VERT, 0);
        m_pDlg->ScrollTo(0, 0);
        horizontalScrollBar()->setPageStep(std::max(1, s.width()));
        verticalScrollBar()->setPageStep(std::max(1, s.height()));
        horizontalScrollBar()->setSingleStep(kLineX);
        verticalScrollBar()->setSingleStep(kLineY);
        setHorizontalScrollBarPolicy(range.cx > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(range.cy > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (!m_bRefit && viewport()->size() == s) break;
    }
    m_bFitting = false;
}

void CBivarView::OnSize(unsigned, int, int) { FitPane(); }

// A pane made while its window was hidden learns its size when it shows (before this view's
// show notice): its scroll ranges are known only from then on.
void CBivarView::showEvent(QShowEvent* event) {
    CView::showEvent(event);
    FitPane();
}

// The pane's content follows the view's bars: a line is 20 pixels across and 26 down, a
// page the visible part of the pane.
void CBivarView::OnHScroll(unsigned code, int pos) { ScrollPane(SB_HORZ, code, pos); }
void CBivarView::OnVScroll(unsigned code, int pos) { ScrollPane(SB_VERT, code, pos); }

void CBivarView::ScrollPane(int bar, unsigned code, int pos) {
    if (m_pDlg == nullptr) return;
    const int line = bar == SB_VERT ? kLineY : kLineX;
    const int page = std::max(line, bar == SB_VERT ? viewport()->height() : viewport()->width());
    const std::optional<int> cur = ScrollTarget(bar, code, pos, line, page);
    if (!cur) return;
    SetScrollPos(bar, *cur);
    m_pDlg->ScrollTo(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

// ---------------------------------------------------------------------------------------
// The frames

CBivarFrameBase::~CBivarFrameBase() { LeaveTable(); }

CBivarView* CBivarFrameBase::PaneView(int row) const {
    return m_wndSplitter != nullptr ? dynamic_cast<CBivarView*>(m_wndSplitter->GetPane(row, 0)) : nullptr;
}

bool CBivarFrameBase::OnCreateClient(CCreateContext*) {
    const std::vector<int> kinds = Kinds();
    const int rows = static_cast<int>(kinds.size());
    m_wndSplitter = new CSplitterWnd(this);
    if (!m_wndSplitter->CreateStatic(this, rows, 1)) return false;
    // The splitter is made visible by the launch once the frame is shown.
    m_wndSplitter->hide();
    setWidget(m_wndSplitter);
    const QSize size = this->size();
    const std::vector<int> heights = CreationHeights(size.height());
    g_BivarPanes.pNextView = m_pView;
    g_BivarPanes.pNextStaging = m_pStaging;
    g_BivarPanes.pNextDoc = m_pDoc;
    for (int row = 0; row < rows; ++row) {
        g_BivarPanes.nNextKind = kinds[static_cast<size_t>(row)];
        if (!m_wndSplitter->CreateView(row, 0, [] { return static_cast<CView*>(new CBivarView); },
                                       CSize{size.width(), heights[static_cast<size_t>(row)]}, nullptr))
            return false;
        CBivarView* view = PaneView(row);
        if (view == nullptr) return false;
        // A view made without a creation context has its first update at once.
        view->OnInitialUpdate();
    }
    m_entries = Entries();
    m_pOpenFlag = &OpenFlag();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_panes.push_back(PaneView(static_cast<int>(i))->Pane());
        *m_entries[i] = m_panes.back();
    }
    CBivarView* active = PaneView(ActiveRow());
    SetActiveView(active);
    if (IBivarPane* pane = active->Pane()) pane->OnFrameCreated();
    *m_pOpenFlag = 1;
    m_wndSplitter->installEventFilter(this);
    return true;
}

void CBivarFrameBase::OnCreated(const CRect&) {
    // The launch counts the window after it is made: the first carries number 1.
    char number[128];
    std::snprintf(number, sizeof number, TitleFormat().c_str(),
                  (m_pDoc != nullptr ? m_pDoc->m_nModelWindows : 0) + 1);
    setWindowTitle(QString::fromStdString((m_pDoc != nullptr ? m_pDoc->GetTitle() : std::string()) + number));
}

void CBivarFrameBase::ShowSplitter() {
    if (m_wndSplitter == nullptr) return;
    m_wndSplitter->show();
    // The lowest pane is the active one, also once the window is shown.
    if (CBivarView* active = PaneView(ActiveRow())) {
        SetActiveView(active);
        active->setFocus(Qt::OtherFocusReason);
    }
}

bool CBivarFrameBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_wndSplitter && event->type() == QEvent::Resize)
        OnSize(m_wndSplitter->width(), m_wndSplitter->height());
    return CMDIChildWnd::eventFilter(watched, event);
}

void CBivarFrameBase::OnSize(int cx, int cy) {
    if (cx == 0 && cy == 0) return;
    if (m_wndSplitter == nullptr || PaneView(m_wndSplitter->GetRowCount() - 1) == nullptr) return;
    const int h = (cy - 100) / 19;
    const std::vector<int> ideal = IdealHeights(h);
    for (size_t row = 0; row < ideal.size(); ++row) m_wndSplitter->SetRowInfo(static_cast<int>(row), ideal[row], 0);
    m_wndSplitter->RecalcLayout();
}

void CBivarFrameBase::LeaveTable() {
    // Only this window's entries: a closed window leaves nothing behind in the table.
    for (IBivarPane** entry : m_entries)
        if (*entry != nullptr && std::find(m_panes.begin(), m_panes.end(), *entry) != m_panes.end()) *entry = nullptr;
    m_entries.clear();
    m_panes.clear();
    if (m_pOpenFlag != nullptr) *m_pOpenFlag = 0;
    m_pOpenFlag = nullptr;
    if (m_pDoc != nullptr) {
        auto& list = m_pDoc->childWindows;
        auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
        if (it != list.end()) list.erase(it);
    }
}

void CBivarFrameBase::OnClose() {
    if (IBivarPane* pane = RunningPane(); pane != nullptr && pane->IsRunning()) {
        MessageBox(CVesku1Doc::kMsgMaximizing, CModelSession::kCaption, MB_OK);
        return;
    }
    LeaveTable();
    CMDIChildWnd::OnClose();
}

bool CBivarFrameBase::OnHelpInfo() {
    ShowHelp("vesku1.chm", HelpContext());
    return true;
}

BEGIN_COMMAND_MAP(CBivarFrame, CMDIChildWnd)
    ON_COMMAND(res::ID_SERIAL_ADD_ANALYSIS, OnSerialAdd)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_ADD_ANALYSIS, OnUpdateSerialAdd)
END_COMMAND_MAP()

CBivarFrame::CBivarFrame() { setObjectName("CBivarFrame"); }

void CBivarFrame::OnUpdateSerialAdd(CCmdUI* ui) {
    ui->Enable(CanAddToSerialAnalysis(m_pDoc) && dynamic_cast<CBivarRunDlg*>(RunningPane()) != nullptr);
}

void CBivarFrame::OnSerialAdd() {
    auto* run = dynamic_cast<CBivarRunDlg*>(RunningPane());
    if (run == nullptr || !CanAddToSerialAnalysis(m_pDoc)) return;
    const SerialAddResult result = run->AddToSerial(SerialAddWindow::Bivariate, kSerialBivariate);
    if (result == SerialAddResult::Added || result == SerialAddResult::Replaced) OnClose();
}

std::vector<IBivarPane**> CBivarFrame::Entries() const {
    auto& p = g_BivarPanes.pSegrPanes;
    return {&p[0], &p[1], &p[2], &p[3]};
}

VCBivarFrame::VCBivarFrame() { setObjectName("VCBivarFrame"); }

std::vector<IBivarPane**> VCBivarFrame::Entries() const {
    auto& p = m_bQuasi != 0 ? g_BivarPanes.pQVCPanes : g_BivarPanes.pVCPanes;
    return {&p[0], &p[1]};
}

CDocument* CBivarFrameBase::GetFrameDocument() const { return m_pDoc; }

}  // namespace orv
