#include "optim/ui/paramtabledlg.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "archive/formatnumber.h"
#include "framework/core/dataexchange.h"
#include "framework/core/typednumber.h"
#include "framework/ui/dcqt.h"
#include "optim/paramdraw.h"

namespace orv {

namespace {
constexpr int kScrollBarWidth = 16;

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Hands the presses of the mouse buttons that the application delivers to a widget to the
// panel whose editor shows.
class PressWatch : public QObject {
public:
    PressWatch(CParamTableDlg* panel, std::function<bool(QWidget*)> onPress)
        : QObject(panel), m_onPress(std::move(onPress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
        // The window receives the press first and hands it to its widget; the widget's turn
        // is the one that counts.
        auto* target = qobject_cast<QWidget*>(watched);
        return target != nullptr && m_onPress(target);
    }

private:
    std::function<bool(QWidget*)> m_onPress;
};

// The window a widget belongs to: its MDI window, else its top-level window.
QWidget* WindowOf(QWidget* w) {
    for (QWidget* p = w; p != nullptr; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(p) != nullptr || p->isWindow()) return p;
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// The constraint menu

CParamMenu::CParamMenu(CParamTableDlg* owner, std::vector<ParamLabel> items)
    : QWidget(owner, Qt::Popup), m_owner(owner), m_items(std::move(items)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    // Room for the widest label and a margin for the italic letters' overhang, inside the
    // item's frame and button edge.
    CQtDC measure(this, nullptr);
    for (const ParamLabel& l : m_items) m_nItemWidth = std::max(m_nItemWidth, ParamLabelWidth(measure, l) + 8);
    setFixedSize(m_nItemWidth, kItemHeight * ItemCount());
    for (int i = 0; i < ItemCount(); ++i) {
        auto* action = new QAction(QString::fromStdString(ParamLabelText(m_items[static_cast<size_t>(i)])), this);
        action->setObjectName(QString::number(kMenuFirstCommand + i));
        connect(action, &QAction::triggered, this, [this, i] { Choose(i); });
        addAction(action);
    }
}

CRect CParamMenu::LabelCell(int i) const {
    CRect button = ItemRect(i);
    button.DeflateRect(1, 1);
    return button;
}

void CParamMenu::Choose(int i) {
    if (i < 0 || i >= ItemCount()) return;
    CParamTableDlg* owner = m_owner;
    close();
    owner->OnMenuCommand(kMenuFirstCommand + i);
    owner->Repaint();
}

void CParamMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDC dc(this, &painter);
    for (int i = 0; i < ItemCount(); ++i) {
        const CRect r = ItemRect(i);
        dc.FillSolidRect(r, kPanelWhite);
        const CRect button = LabelCell(i);
        dc.DrawFrameControl(button, DFC_BUTTON, DFCS_BUTTONPUSH);
        DrawParamLabel(dc, m_items[static_cast<size_t>(i)], button);
        LogBrush frame;
        frame.color = i == m_nSelected ? RGB(0, 0, 255) : RGB(255, 255, 255);
        dc.FrameRect(r, frame);
    }
}

void CParamMenu::mouseMoveEvent(QMouseEvent* e) {
    const int i = static_cast<int>(e->position().y()) / kItemHeight;
    if (i != m_nSelected) {
        m_nSelected = i;
        update();
    }
}

void CParamMenu::mouseReleaseEvent(QMouseEvent* e) {
    // The release of the click that opened the menu lands outside it: the menu stays open
    // until an item is chosen or a click lands elsewhere (which closes the popup).
    if (!rect().contains(e->position().toPoint())) return;
    Choose(static_cast<int>(e->position().y()) / kItemHeight);
}

// ---------------------------------------------------------------------------
// The panel

BEGIN_COMMAND_MAP(CParamTableDlg, CDialog)
    ON_EN_CHANGE(CParamTableDlg::kEditId, OnEditChange)
END_COMMAND_MAP()

CParamTableDlg::CParamTableDlg(QWidget* parent) : CDialog(kTemplateId, parent) {}

CParamTableDlg::~CParamTableDlg() {
    if (m_pressWatch != nullptr) qApp->removeEventFilter(m_pressWatch);
}

bool CParamTableDlg::CreatePanel(QWidget* parent) { return CreateAsChild(parent, true); }

void CParamTableDlg::BuildDialog() {
    const CRect size = MapDialogRect(CRect{0, 0, 186, 90});
    SetClientSize(size.Width(), size.Height());
    m_edit = AddEdit(kEditId, CRect{0, 0, 80, CParamTable::kRowHeight});
    m_edit->setFont(ToQFont(PanelNumberFont(), this));
    m_edit->hide();
    m_edit->installEventFilter(this);
    m_headerModel = new QStandardItemModel(0, kColumns, this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QString::number(kHeaderId));
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setMinimumSectionSize(1);
    m_header->setStretchLastSection(false);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The header is a click elsewhere: a step being typed is taken before the reset.
        if (section == 2 && CloseEdit()) OnStepHeader();
    });
    connect(m_header, &QHeaderView::sectionResized, this, &CParamTableDlg::OnHeaderResized);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub) {
            OnLineUp();
        } else if (action == QAbstractSlider::SliderSingleStepAdd) {
            OnLineDown();
        }
    });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != ScrollPosition()) OnThumb(v);
    });
}

bool CParamTableDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setMouseTracking(true);
    LayOut(width(), height(), false);
    UpdateHeader(false);
    InitRows();
    SyncScrollBar();
    m_bInitialised = true;
    return false;  // no default button, no focus of its own
}

void CParamTableDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, kEditId, m_dEditValue); }

void CParamTableDlg::UpdateHeader(bool resized) {
    if (m_header == nullptr) return;
    m_bAdjustingHeader = true;
    const auto texts = HeaderTexts(resized);
    QStringList labels;
    for (const std::string& t : texts) labels << QString::fromStdString(t);
    m_headerModel->setHorizontalHeaderLabels(labels);
    m_header->setGeometry(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    for (int c = 0; c < kColumns; ++c) m_header->resizeSection(c, m_colWidths[c]);
    m_header->setSectionResizeMode(0, QHeaderView::Fixed);
    m_header->setSectionResizeMode(kColumns - 1, QHeaderView::Fixed);
    for (int c = 1; c < kColumns - 1; ++c) m_header->setSectionResizeMode(c, QHeaderView::Interactive);
    m_bAdjustingHeader = false;
    if (m_scroll != nullptr) {
        const int top = m_rcHeader.bottom;
        m_scroll->setGeometry(width() - kScrollBarWidth, top, kScrollBarWidth, std::max(0, height() - top));
    }
}

void CParamTableDlg::OnHeaderResized(int section, int oldSize, int newSize) {
    if (m_bAdjustingHeader) return;
    // A middle column takes its change from the last one.
    if (section <= 0 || section >= kColumns - 1) return;
    m_colWidths[static_cast<size_t>(section)] = newSize;
    m_colWidths[kColumns - 1] -= newSize - oldSize;
    m_bAdjustingHeader = true;
    m_header->resizeSection(kColumns - 1, m_colWidths[kColumns - 1]);
    m_bAdjustingHeader = false;
    MoveEditToCell();
    update();
}

std::string CParamTableDlg::HeaderText(int column) const {
    return m_headerModel->headerData(column, Qt::Horizontal).toString().toStdString();
}

int CParamTableDlg::HeaderWidth(int column) const { return m_header->sectionSize(column); }

void CParamTableDlg::resizeEvent(QResizeEvent* e) {
    CDialog::resizeEvent(e);
    if (!m_bInitialised || (width() == m_nClientWidth && height() == m_nClientHeight)) return;
    LayOut(width(), height(), true);
    UpdateHeader(true);
    SyncScrollBar();
    MoveEditToCell();
}

void CParamTableDlg::SyncScrollBar() {
    if (m_scroll == nullptr) return;
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, ShownCount());
    m_scroll->setPageStep(1);
    m_scroll->setValue(ScrollPosition());
}

void CParamTableDlg::Repaint() { update(); }

void CParamTableDlg::HideEdit() {
    if (m_edit != nullptr) {
        // A focused editor that is hidden hands the keyboard to whatever control follows it
        // in the window (a button, an option); it stays with the panel instead.
        if (m_edit->hasFocus()) setFocus(Qt::OtherFocusReason);
        m_edit->hide();
    }
    if (m_pressWatch != nullptr) qApp->removeEventFilter(m_pressWatch);
    EndEdit();
}

bool CParamTableDlg::OnPressInWindow(QWidget* target) {
    if (m_edit == nullptr || !m_edit->isVisible() || m_nActivePos < 0) return false;
    if (target == m_edit || m_edit->isAncestorOf(target)) return false;
    // Another window (a box, a popup, another document's window) is no click beside the
    // editor; nor is the frame of the panel's own window (its title bar and close box: a
    // close drops what cannot be taken, without a word).
    QWidget* window = WindowOf(this);
    if (window == nullptr || (window != target && !window->isAncestorOf(target))) return false;
    if (window == target && qobject_cast<QMdiSubWindow*>(window) != nullptr) return false;
    // The scroll bars that move the panel's rows, or the pane that holds it, move the editor
    // with its cell and leave it the keys.
    if (auto* bar = qobject_cast<QScrollBar*>(target)) {
        if (bar == m_scroll) return false;
        for (QWidget* p = bar->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                if (area->isAncestorOf(this)) return false;
                break;
            }
        }
    }
    return !EndOpenEdit();
}

void CParamTableDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDC dc(this, &painter);
    dc.FillSolidRect(CRect{0, 0, width(), height()}, kPanelWhite);
    DrawPanelRows(dc, *this, CRect{0, 0, width(), height()});
}

void CParamTableDlg::OnLineUp() {
    ScrollLines(-1);
    SyncScrollBar();
    MoveEditToCell();
    update();
}

void CParamTableDlg::OnLineDown() {
    ScrollLines(1);
    SyncScrollBar();
    MoveEditToCell();
    update();
}

void CParamTableDlg::OnThumb(int position) {
    ScrollTo(position);
    SyncScrollBar();
    MoveEditToCell();
    update();
}

void CParamTableDlg::wheelEvent(QWheelEvent* e) {
    if (e->angleDelta().y() > 0)
        OnLineUp();
    else if (e->angleDelta().y() < 0)
        OnLineDown();
}

void CParamTableDlg::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Cancel) && m_nActivePos >= 0) {
        CancelEdit();
        e->accept();
        return;
    }
    CDialog::keyPressEvent(e);
}

bool CParamTableDlg::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_edit || e->type() != QEvent::KeyPress || m_nActivePos < 0 || !m_edit->isVisible())
        return CDialog::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        EndOpenEdit();
        return true;
    }
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if (tab && (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        // The focus moves on once the edit has ended; a refused text keeps it here.
        if (!EndOpenEdit()) return true;
        focusNextPrevChild(k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier) == 0);
        return true;
    }
    return CDialog::eventFilter(watched, e);
}

void CParamTableDlg::MoveEditToCell() {
    if (m_edit == nullptr || !m_edit->isVisible() || m_nActivePos < 0) return;
    const CRect r = CellRect(m_nActivePos, m_nActiveCol);
    m_edit->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CParamTableDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    ClickAt(CPoint{p.x(), p.y()});
}

void CParamTableDlg::ClickAt(CPoint p) {
    // A click elsewhere ends the edit; a text that is not a number keeps it open.
    if (!CommitEdit()) return;
    int position = -1, column = 0;
    HitTest(p, position, column);
    if (position >= ShownCount()) {
        HideEdit();
        return;
    }
    if (position < 0) return;
    const int row = RowAt(position);
    if (column == 0 || column == 5) {
        HideEdit();
        if (column == 0) {
            std::vector<ParamLabel> items = OnSymbolClick(row);
            if (!items.empty()) OpenMenu(row, std::move(items));
        } else {
            OnConstraintClick(row);
        }
        update();
        return;
    }
    const EditState state = BeginEdit(position, column);
    if (!state.shown) return;
    m_bSettingEdit = true;
    m_edit->setText(QString::fromStdString(Trim(FormatNumber(state.value))));
    m_bSettingEdit = false;
    m_dEditValue = state.value;
    m_edit->setReadOnly(state.readOnly);
    m_edit->setGeometry(state.rect.left, state.rect.top, state.rect.Width(), state.rect.Height());
    m_edit->show();
    m_edit->setFocus();
    if (m_pressWatch == nullptr)
        m_pressWatch = new PressWatch(this, [this](QWidget* target) { return OnPressInWindow(target); });
    qApp->installEventFilter(m_pressWatch);
}

void CParamTableDlg::OnEditChange() {
    // The text set when the cell opens is the shown number, not an edit.
    if (m_bSettingEdit || m_edit == nullptr || m_edit->isReadOnly() || m_nActivePos < 0) return;
    // Read without a message: "-" or a cleared cell is a number on its way.
    TypeEdit(m_edit->text().toStdString());
    update();
}

bool CParamTableDlg::CommitEdit() {
    if (m_edit == nullptr || !m_edit->isVisible() || m_edit->isReadOnly() || m_nActivePos < 0) return true;
    if (FinishEdit(m_edit->text().toStdString())) return true;
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
    return false;
}

bool CParamTableDlg::EndOpenEdit() {
    if (!IsRunning()) return CloseEdit();
    if (m_nActivePos >= 0) HideEdit();
    return true;
}

void CParamTableDlg::DropOpenEdit() {
    if (m_nActivePos < 0) return;
    double v = 0.0;
    const bool refused = !IsRunning() && m_bEditTyped && m_edit != nullptr && m_edit->isVisible() &&
                         !m_edit->isReadOnly() && !ParseDdxDouble(m_edit->text().toStdString(), v);
    if (!refused) {
        EndOpenEdit();
        return;
    }
    // The beginning of a number typed on the way to the text went into the cell; it goes back.
    CancelEdit();
}

void CParamTableDlg::OpenMenu(int row, std::vector<ParamLabel> items) {
    if (m_menu != nullptr) m_menu->close();
    m_menu = new CParamMenu(this, std::move(items));
    connect(m_menu, &QObject::destroyed, this, [this] { m_menu = nullptr; });
    // At the top right corner of the symbol half of the cell.
    const int position = m_rows[row].position;
    const CRect cell = CellRect(position, 0);
    m_menu->move(mapToGlobal(QPoint(kFirstColumnWidth / 2, cell.top)));
    m_menu->show();
}

std::string CParamTableDlg::ToolTipAt(CPoint p) const {
    int position = -1, column = 0;
    HitTest(p, position, column);
    const int row = RowAt(position);
    if (row < 0 || (column != 0 && column != 5)) return std::string();
    const char* name = m_rows[row].longName;
    return name != nullptr ? name : "";
}

bool CParamTableDlg::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const std::string tip = ToolTipAt(CPoint{help->pos().x(), help->pos().y()});
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
        return true;
    }
    return CDialog::event(e);
}

}  // namespace orv
