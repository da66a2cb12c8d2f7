#include "framework/ui/dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>
#include <type_traits>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"

namespace orv {

namespace {

// Worker threads write into dialog controls (a progress callback showing the current
// estimates); Qt widgets belong to the UI thread, so such a call is carried over to it and
// waited for, which keeps the worker's order of updates.
template <class F>
auto OnUiThread(const QObject* owner, F f) -> decltype(f()) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        SendToObject(const_cast<QObject*>(owner), f);
    } else {
        R result{};
        SendToObject(const_cast<QObject*>(owner), [&f, &result] { result = f(); });
        return result;
    }
}

// Notes a combo's selection when the user starts to change it (a press, a key, the wheel),
// so that a choice whose command may not run can be taken back.
class ComboChoiceStart : public QObject {
public:
    explicit ComboChoiceStart(QComboBox* combo) : QObject(combo), m_combo(combo) { combo->installEventFilter(this); }
    int Index() const { return m_nIndex; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (watched == m_combo && (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::Wheel))
            m_nIndex = m_combo->currentIndex();
        return false;
    }

private:
    QComboBox* m_combo;
    int m_nIndex = -1;
};

// The commands that end the open edits of their window: a click or a choice; not OK and
// Cancel (Enter and Escape inside an embedded dialog) nor the notifications of edits.
bool EndsOpenEdits(int id, int notification) {
    if (id == IDOK || id == IDCANCEL) return false;
    return notification == BN_CLICKED || notification == CBN_SELCHANGE || notification == LBN_DBLCLK;
}

}  // namespace

namespace {

// The dialogs of the window of within: its MDI child frame, else its top-level window.
QList<CDialog*> DialogsOfWindow(QWidget* within) {
    QWidget* scope = within;
    for (QWidget* w = within; w != nullptr; w = w->parentWidget()) {
        scope = w;
        if (qobject_cast<CMDIChildWnd*>(w) != nullptr || w->isWindow()) break;
    }
    if (scope == nullptr) return {};
    QList<CDialog*> dialogs = scope->findChildren<CDialog*>();
    if (auto* d = qobject_cast<CDialog*>(scope)) dialogs.prepend(d);
    return dialogs;
}

}  // namespace

bool EndOpenEdits(QWidget* within) {
    for (CDialog* d : DialogsOfWindow(within))
        if (!d->EndOpenEdit()) return false;
    return true;
}

void DropOpenEdits(QWidget* within) {
    for (CDialog* d : DialogsOfWindow(within)) d->DropOpenEdit();
}

BEGIN_COMMAND_MAP(CDialog, CCmdTarget)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_COMMAND_MAP()

CDialog::CDialog(uint32_t templateId, QWidget* parent) : QDialog(parent), m_nIDTemplate(templateId) {
    setObjectName(QString::number(templateId));
    setWindowTitle(kAppTitle);
}

CDialog::~CDialog() {
    // Controls that notify while they are taken down (an edit losing the focus) must not
    // reach a dialog that is half gone.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void CDialog::EnsureBuilt() {
    if (m_bBuilt) return;
    m_bBuilt = true;
    BuildDialog();
}

int CDialog::DoModal() {
    m_bModeless = false;
    m_bEnding = false;
    EnsureBuilt();
    OnInitDialog();
    // A dialog may end itself during its initialisation.
    if (m_bEnding) return result();
    return ExecModal(*this);
}

bool CDialog::Create(QWidget* parent, bool visible) {
    m_bModeless = true;
    if (parent != nullptr && parent != parentWidget()) setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    EnsureBuilt();
    OnInitDialog();
    if (visible) show();
    return true;
}

bool CDialog::CreateAsChild(QWidget* parent, bool visible) {
    m_bModeless = true;
    setParent(parent, Qt::Widget);
    // A child window made now lies above the siblings made before it, as a new window does:
    // the panel object may be older than the frame its parent draws around it, and the
    // frame must not take its clicks, wheel and hover.
    raise();
    EnsureBuilt();
    OnInitDialog();
    setVisible(visible);
    return true;
}

CRect CDialog::MapDialogRect(const CRect& r) const {
    QFontMetrics fm(font());
    int bx = std::max(1, fm.averageCharWidth());
    int by = std::max(1, fm.height());
    return {r.left * bx / 4, r.top * by / 8, r.right * bx / 4, r.bottom * by / 8};
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

void CDialog::EndDialog(int result) {
    m_bEnding = true;
    setResult(result);
    if (m_bModeless)
        hide();
    else
        done(result);
}

void CDialog::OnOK() {
    if (!UpdateData(true)) return;  // the dialog stays open at the bad field
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnHelpInfo() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0x20000 + m_nIDTemplate, HELP_CONTEXT);
    return true;
}

void CDialog::reject() { SendCommand(IDCANCEL); }
void CDialog::accept() { SendCommand(IDOK); }

bool CDialog::TakesEscape() const {
    if (isWindow()) return true;
    // A pane inside a window: Esc is its Cancel only when it has a Cancel button of its own
    // that could be pressed now, as the button would be.
    const auto* cancel = findChild<QAbstractButton*>(QString::number(IDCANCEL), Qt::FindDirectChildrenOnly);
    return cancel != nullptr && !cancel->isHidden() && cancel->isEnabled();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && OnHelpInfo()) return;
    // Cancel hides a modeless dialog; a pane of a window (a panel, a model pane, a run
    // panel) would vanish from its window with nothing to bring it back. The key goes on to
    // the window around it instead: a dialog holding the pane takes it as its own Cancel.
    if (event->matches(QKeySequence::Cancel) && !TakesEscape()) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CDialog::CommandMayRun(int id, int notification) {
    return !EndsOpenEdits(id, notification) || EndOpenEdits(this);
}

bool CDialog::SendCommand(int id, int notification) {
    // Taken, but not run: an edit of the window refused its text.
    if (!CommandMayRun(id, notification)) return true;
    return OnCmdMsg(static_cast<uint32_t>(id), notification, nullptr, nullptr);
}

QWidget* CDialog::AddControl(int id, QWidget* control, const CRect& r) {
    control->setParent(this);
    if (id != IDC_STATIC) control->setObjectName(QString::number(id));
    control->setGeometry(r.left, r.top, r.Width(), r.Height());
    return control;
}

namespace {

// A vertical bar as an up-down control: up raises, as the control's up arrow does.
QScrollBar* NewUpDown(int lo, int hi) {
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    bar->setRange(lo, hi);
    bar->setPageStep(1);
    return bar;
}

}  // namespace

QScrollBar* CDialog::AddStepSpin(int id, const CRect& r, std::function<void(int)> step) {
    QScrollBar* bar = NewUpDown(0, 2);
    bar->setValue(1);
    AddControl(id, bar, r);
    connect(bar, &QScrollBar::valueChanged, this, [bar, step = std::move(step)](int v) {
        const QSignalBlocker block(bar);
        bar->setValue(1);
        step(v - 1);
    });
    return bar;
}

QScrollBar* CDialog::AddBuddySpin(int id, const CRect& r, int buddyId, int lo, int hi) {
    QScrollBar* bar = NewUpDown(lo, hi);
    AddControl(id, bar, r);
    connect(bar, &QScrollBar::valueChanged, this, [this, buddyId](int v) {
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(buddyId))) e->setText(QString::number(v));
    });
    return bar;
}

QLineEdit* CDialog::AddEdit(int id, const CRect& r, QLineEdit* control) {
    auto* e = control != nullptr ? control : new QLineEdit;
    AddControl(id, e, r);
    connect(e, &QLineEdit::textChanged, this, [this, id] { SendCommand(id, EN_CHANGE); });
    connect(e, &QLineEdit::editingFinished, this, [this, id] { SendCommand(id, EN_KILLFOCUS); });
    return e;
}

namespace {

// Places a button of any kind as control id; a click sends BN_CLICKED.
template <class Button>
Button* AddClickable(CDialog* dialog, int id, Button* b, const CRect& r) {
    dialog->AddControl(id, b, r);
    QObject::connect(b, &QAbstractButton::clicked, dialog, [dialog, id, b] {
        if (!dialog->CommandMayRun(id, BN_CLICKED)) {
            // The click does not count: a check box shows its state from before.
            if (b->isCheckable() && !b->autoExclusive()) {
                const QSignalBlocker block(b);
                b->setChecked(!b->isChecked());
            }
            return;
        }
        dialog->SendCommand(id, BN_CLICKED);
    });
    return b;
}

}  // namespace

QPushButton* CDialog::AddButton(int id, const QString& text, const CRect& r, bool isDefault) {
    auto* b = AddClickable(this, id, new QPushButton(text), r);
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

QLabel* CDialog::AddStatic(const QString& text, const CRect& r, int id) {
    auto* l = new QLabel(text);
    AddControl(id, l, r);
    return l;
}

QCheckBox* CDialog::AddCheck(int id, const QString& text, const CRect& r) {
    return AddClickable(this, id, new QCheckBox(text), r);
}

QRadioButton* CDialog::AddRadio(int id, const QString& text, const CRect& r) {
    return AddClickable(this, id, new QRadioButton(text), r);
}

QComboBox* CDialog::AddCombo(int id, const CRect& r, bool editable, QComboBox* control) {
    auto* c = control != nullptr ? control : new QComboBox;
    c->setEditable(editable);
    AddControl(id, c, r);
    auto* start = new ComboChoiceStart(c);
    connect(c, &QComboBox::activated, this, [this, id, c, start] {
        // While an open edit ends the combo shows its choice from before: a refused text
        // leaves it there, and the choice does not count.
        const int chosen = c->currentIndex();
        const int before = start->Index();
        const bool known = before >= 0 && before < c->count() && before != chosen;
        if (known) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(before);
        }
        if (!CommandMayRun(id, CBN_SELCHANGE)) return;
        if (known) {
            const QSignalBlocker block(c);
            c->setCurrentIndex(chosen);
        }
        SendCommand(id, CBN_SELCHANGE);
    });
    return c;
}

QListWidget* CDialog::AddList(int id, const CRect& r) {
    auto* l = new QListWidget;
    AddControl(id, l, r);
    connect(l, &QListWidget::itemClicked, this, [this, id] { SendCommand(id, LBN_SELCHANGE); });
    connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { SendCommand(id, LBN_DBLCLK); });
    return l;
}

QGroupBox* CDialog::AddGroup(const QString& text, const CRect& r) {
    auto* g = new QGroupBox(text);
    AddControl(IDC_STATIC, g, r);
    g->lower();
    return g;
}

void CDialog::SetClientSize(int cx, int cy) { resize(cx, cy); }

QWidget* CDialog::GetDlgItem(int id) const {
    if (id == IDC_STATIC) return nullptr;
    return findChild<QWidget*>(QString::number(id));
}

bool CDialog::HasControl(int id) const {
    return OnUiThread(this, [&]() { return GetDlgItem(id) != nullptr; });
}

std::string CDialog::GetControlText(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        QString t;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            t = e->text();
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            t = te->toPlainText();
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            t = pe->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            t = c->currentText();
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            t = s->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            t = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            t = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            t = g->title();
        else if (w != nullptr)
            t = w->windowTitle();
        return FromQt(t);
    });
}

void CDialog::SetControlText(int id, const std::string& utf8) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        QString t = QString::fromStdString(utf8);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(t);
        else if (auto* te = qobject_cast<QTextEdit*>(w))
            te->setPlainText(t);
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            pe->setPlainText(t);
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable())
                c->setEditText(t);
            else
                c->setCurrentIndex(c->findText(t));
        } else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(t);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(t);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(t);
        else if (w != nullptr)
            w->setWindowTitle(t);
    });
}

int CDialog::GetCheck(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QCheckBox*>(w)) return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? 1 : 0;
        return 0;
    });
}

void CDialog::SetCheck(int id, int state) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            if (state == 2) c->setTristate(true);
            c->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setCheckable(true);
            b->setChecked(state != 0);
        }
    });
}

int CDialog::GetCurSel(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
        if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
        return -1;
    });
}

void CDialog::SetCurSel(int id, int index) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const bool blocked = c->blockSignals(true);
            c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
            c->blockSignals(blocked);
        }
        if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(index);
    });
}

void CDialog::ResetContent(int id) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const bool blocked = c->blockSignals(true);
            c->clear();
            c->blockSignals(blocked);
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            l->clear();
        }
    });
}

void CDialog::DeleteItem(int id, int index) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (index < 0 || index >= c->count()) return;
            const bool blocked = c->blockSignals(true);
            const int sel = c->currentIndex();
            c->removeItem(index);
            // As a list control: the selected item removed leaves nothing selected.
            c->setCurrentIndex(sel == index ? -1 : (sel > index ? sel - 1 : sel));
            c->blockSignals(blocked);
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            if (index < 0 || index >= l->count()) return;
            delete l->takeItem(index);
        }
    });
}

int CDialog::AddItem(int id, const std::string& text, intptr_t data) {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        const QVariant value = QVariant::fromValue<qlonglong>(data);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const bool blocked = c->blockSignals(true);
            c->addItem(QString::fromStdString(text), value);
            // Qt selects the first item added; an added item selects nothing here.
            c->setCurrentIndex(c->count() == 1 ? -1 : c->currentIndex());
            c->blockSignals(blocked);
            return c->count() - 1;
        }
        if (auto* l = qobject_cast<QListWidget*>(w)) {
            auto* item = new QListWidgetItem(QString::fromStdString(text));
            item->setData(Qt::UserRole, value);
            l->addItem(item);
            return l->count() - 1;
        }
        return -1;
    });
}

int CDialog::ItemCount(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
        if (auto* l = qobject_cast<QListWidget*>(w)) return l->count();
        return 0;
    });
}

std::string CDialog::ItemText(int id, int index) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && index >= 0 && index < c->count())
            return c->itemText(index).toStdString();
        if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && index >= 0 && index < l->count())
            return l->item(index)->text().toStdString();
        return std::string();
    });
}

intptr_t CDialog::ItemData(int id, int index) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && index >= 0 && index < c->count())
            return static_cast<intptr_t>(c->itemData(index).toLongLong());
        if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && index >= 0 && index < l->count())
            return static_cast<intptr_t>(l->item(index)->data(Qt::UserRole).toLongLong());
        return intptr_t{0};
    });
}

void CDialog::Enable(int id, bool enable) { EnableDlgItem(id, enable); }

bool CDialog::IsEnabled(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        return w == nullptr || w->isEnabled();
    });
}

void CDialog::Show(int id, bool show) {
    OnUiThread(this, [&]() {
        if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
    });
}

bool CDialog::IsShown(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        return w == nullptr || !w->isHidden();
    });
}

void CDialog::FocusControl(int id) {
    // A check that failed on a worker thread focuses the field too.
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (w == nullptr) return;
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    });
}

void CDialog::SetReadOnly(int id, bool readOnly) {
    OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
        else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setReadOnly(readOnly);
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setReadOnly(readOnly);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->setReadOnly(readOnly);
    });
}

bool CDialog::IsReadOnly(int id) const {
    return OnUiThread(this, [&]() {
        QWidget* w = GetDlgItem(id);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isReadOnly();
        if (auto* t = qobject_cast<QTextEdit*>(w)) return t->isReadOnly();
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->isReadOnly();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->isReadOnly();
        return false;
    });
}

std::string CDialog::GetDlgItemText(int id) const { return GetControlText(id); }
void CDialog::SetDlgItemText(int id, const std::string& text) { SetControlText(id, FromQt(ToQt(text))); }

int CDialog::GetDlgItemInt(int id, bool* translated) const {
    int32_t v = 0;
    bool ok = ParseDdxInt(GetControlText(id), v);
    if (translated != nullptr) *translated = ok;
    return ok ? v : 0;
}

void CDialog::SetDlgItemInt(int id, int value) { SetControlText(id, std::to_string(value)); }
void CDialog::CheckDlgButton(int id, int check) { SetCheck(id, check); }
int CDialog::IsDlgButtonChecked(int id) const { return GetCheck(id); }

void CDialog::EnableDlgItem(int id, bool enable) {
    OnUiThread(this, [&]() {
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
    });
}

void CDialog::KeepWhiteWhenDisabled(int id) {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) return;
    QPalette p = w->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button, QPalette::Window})
        p.setColor(QPalette::Disabled, role, Qt::white);
    w->setPalette(p);
}

void CDialog::SetWindowText(const std::string& text) {
    OnUiThread(this, [&]() { setWindowTitle(ToQt(text)); });
}

}  // namespace orv
