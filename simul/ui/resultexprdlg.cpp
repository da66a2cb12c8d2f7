/*
 * Adapts the shared expression dialog to result expressions of a Simulation document. OnInitDialog
 * rearranges the template: it replaces the two plain lists with owner-drawn CParamListBox controls
 * and widens the column when their symbols need room. It also adds a formula preview strip under
 * the edit, widens Test, and fills the model combo and the likelihood-ratio test list. Choosing a
 * model rebuilds the labels, channels and both symbol lists from that model. Double clicks and
 * Enter insert bracketed references into the expression, and Test compiles the text against the
 * document before typesetting it in the preview.
 */
#include "simul/ui/resultexprdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/winapp.h"
#include "simul/paramlabeldraw.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/ui/paramcontrols.h"
#include "traits/columnexpr.h"
#include "traits/mathform.h"
#include "traits/ui/formulaviewdlg.h"

namespace orv {

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CResultExprDlg::kHelpContext, "result expression dialog");

// Converts a widget's geometry to a CRect whose right and bottom edges are exclusive; Place does
// the reverse.
CRect RectOf(const QWidget* w) {
    const QRect g = w->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Place(QWidget* w, const CRect& r) { w->setGeometry(r.left, r.top, r.Width(), r.Height()); }
}  // namespace

BEGIN_COMMAND_MAP(CResultExprDlg, CExpressionDlg)
    ON_CBN_SELCHANGE(CExpressionDlg::IDC_RESULT_COMBO, OnSelchangeModel)
    ON_LBN_DBLCLK(CExpressionDlg::IDC_RESULT_LIST1, OnDblclkValues)
    ON_LBN_DBLCLK(CExpressionDlg::IDC_RESULT_LIST2, OnDblclkAnalogues)
    ON_LBN_DBLCLK(CExpressionDlg::IDC_VARIABLES, OnDblclkTests)
    ON_BN_CLICKED(CExpressionDlg::IDC_RESULT_BUTTON, OnInsert)
    ON_BN_CLICKED(CExpressionDlg::IDC_RESULT_TEST, OnTest)
END_COMMAND_MAP()

CResultExprDlg::CResultExprDlg(CSimulDoc& doc, QWidget* parent) : CExpressionDlg(parent), document(doc) {
    // The base dialog reaches the document through m_pDoc; m_bIterationRows makes OnTest compile
    // against iteration rows.
    m_pDoc = &doc;
    m_bIterationRows = true;
    // Every channel stays -1 until a model's labels are built.
    std::fill(channels.begin(), channels.end(), -1);
}

CResultExprDlg::~CResultExprDlg() = default;

void CResultExprDlg::LabelsOf(const CComputeModel& model, std::array<ParamLabel, kSerialLabels>& l,
                              std::array<int32_t, kSerialLabels>& c) const {
    BuildParameterLabels(model, l, c);
}

bool CResultExprDlg::OnInitDialog() {
    CExpressionDlg::OnInitDialog();
    // 1. Enter inserts (the hidden button is the default one).
    auto* insert = qobject_cast<QPushButton*>(GetDlgItem(IDC_RESULT_BUTTON));
    // The OK button (IDC_CHECK) loses default status, so Enter presses the hidden insert button
    // and reaches OnInsert.
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDC_CHECK))) ok->setDefault(false), ok->setAutoDefault(false);
    if (insert != nullptr) insert->setDefault(true);
    // 2. The template's two lists make room for the owner-drawn ones.
    QWidget* tests = GetDlgItem(IDC_VARIABLES);
    CRect V = RectOf(tests);
    // The deleted lists are replaced by owner-drawn ones under the same ids in steps 7 and 8.
    delete GetDlgItem(IDC_RESULT_LIST1);
    delete GetDlgItem(IDC_RESULT_LIST2);
    // The two symbol lists share the column: when their widest item and scroll bar do not
    // fit, the column, the edit above it and the dialog grow, and what lies right moves.
    const int extra = std::max(0, 2 * (SymbolListWidth() - 4) + 2 - V.Width());
    if (extra > 0) {
        // Only direct children at or right of the column's right edge move.
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->x() >= V.right) w->move(w->x() + extra, w->y());
        for (int id : {int(IDC_EXPRESSION), int(IDC_RESULT_STATIC)})
            if (QWidget* w = GetDlgItem(id)) w->resize(w->width() + extra, w->height());
        V.right += extra;
        Place(tests, V);
        SetClientSize(width() + extra, height());
    }
    // 3. The operators move down by one and a half edit heights, and at least below the strip.
    const CRect E = RectOf(GetDlgItem(IDC_EXPRESSION));
    const int hE = E.Height();
    CRect F = E;
    F.top = E.bottom + 5;
    // The strip starts 5 pixels below the edit and is 1.9 edit heights tall; e.g. a 20-pixel edit
    // gives a 38-pixel strip.
    F.bottom = F.top + static_cast<int>(hE * 1.9);
    QWidget* operators = GetDlgItem(IDC_OPERATORS);
    CRect ops = RectOf(operators);
    // E.g. a 20-pixel edit, operators at 100 and strip bottom 150 give max(130, 154) = 154.
    ops.top = std::max(ops.top + static_cast<int>(hE * 1.5), F.bottom + 1 + 3);
    Place(operators, ops);
    // The column's top follows the operators, so the combo and lists start level with them.
    V.top = ops.top;
    // 4. The strip under the edit, framed by the static.
    if (auto* frame = qobject_cast<QLabel*>(GetDlgItem(IDC_RESULT_STATIC))) {
        // Only a frame: the template's placeholder text would show beside the strip's line.
        frame->clear();
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Place(frame, F);
        frame->show();
        // lower() stacks the frame beneath its siblings, the preview panel among them.
        frame->lower();
    }
    // The preview panel takes the frame's rectangle grown by one pixel on each side.
    F = {F.left - 1, F.top - 1, F.right + 1, F.bottom + 1};
    formulaView = new CFormulaViewDlg();
    formulaView->CreatePanel(this, true);
    Place(formulaView, F);
    // 5. Test, as wide as its caption needs (the template's cell is narrower than the
    // button's margins): it grows to the left, its right edge kept, and Cancel and OK move
    // left with it when it would reach them.
    Show(IDC_RESULT_TEST, true);
    if (QWidget* test = GetDlgItem(IDC_RESULT_TEST)) {
        const int margin = test->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                           test->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // The caption's width plus the button margin and frame width on both sides.
        const int needed = test->fontMetrics().horizontalAdvance(test->property("text").toString()) + 2 * margin;
        CRect r = RectOf(test);
        if (r.Width() < needed) {
            r.left = r.right - needed;
            Place(test, r);
            // Cancel, then OK, are each moved left only as far as needed to keep a 3-pixel gap
            // from the button on their right.
            int right = r.left - 3;
            for (int id : {int(IDCANCEL), int(IDC_CHECK)}) {
                QWidget* b = GetDlgItem(id);
                if (b == nullptr) continue;
                CRect br = RectOf(b);
                const int shift = std::max(0, br.right - right);
                br.left -= shift;
                br.right -= shift;
                Place(b, br);
                right = br.left - 3;
            }
        }
    }
    // 6. The models.
    QWidget* combo = GetDlgItem(IDC_RESULT_COMBO);
    // The combo sits at the column top, one edit height plus 4 pixels tall.
    Place(combo, {V.left, V.top, V.right, V.top + hE + 4});
    combo->show();
    // 7, 8. The value lists.
    V.top += hE + 4 + 2;
    // Below the combo, the value lists take two thirds of the column height less 4 (e.g. 302 gives
    // 200) and the tests get the rest; each list reaches 2 pixels past its half on both sides.
    const int listH = (2 * V.Height() - 4) / 3;
    const int halfW = (V.Width() - 2) / 2;
    CRect L1{V.left - 2, V.top - 2, V.left + halfW + 2, V.top + listH + 2};
    CRect L2{V.right - halfW - 2, V.top - 2, V.right + 2, V.top + listH + 2};
    values = new CParamListBox();
    analogues = new CParamListBox();
    AddControl(IDC_RESULT_LIST1, values, L1);
    AddControl(IDC_RESULT_LIST2, analogues, L2);
    // Double clicks are sent as LBN_DBLCLK commands, so the command map's handlers run as they
    // would for the template's lists.
    connect(values, &QListWidget::itemDoubleClicked, this, [this] { SendCommand(IDC_RESULT_LIST1, LBN_DBLCLK); });
    connect(analogues, &QListWidget::itemDoubleClicked, this, [this] { SendCommand(IDC_RESULT_LIST2, LBN_DBLCLK); });
    values->show();
    analogues->show();
    // 9. The tests below them.
    V.top = L1.bottom + 2;
    Place(tests, V);
    auto* testList = qobject_cast<QListWidget*>(tests);
    // The template's test items are dropped; step 10 refills the list with the document's tests.
    testList->clear();
    // 10. Models and tests in document order.
    ResetContent(IDC_RESULT_COMBO);
    for (const auto& m : document.computeModels) AddItem(IDC_RESULT_COMBO, m->GetName(), reinterpret_cast<intptr_t>(m.get()));
    for (const auto& t : document.lhRatioTests) {
        auto* item = new QListWidgetItem(QString::fromStdString(DisplayText(t->name)));
        // Each item shows DisplayText of the name and keeps the raw name as its data.
        item->setData(Qt::UserRole, QByteArray::fromStdString(t->name));
        testList->addItem(item);
    }
    if (ItemCount(IDC_RESULT_COMBO) > 0) {
        SetCurSel(IDC_RESULT_COMBO, 0);
        // Selecting the first model fills the symbol lists; with no models the lists stay empty.
        OnSelchangeModel();
    }
    // 11. An opening text is typeset at once.
    if (!m_strExpression.empty()) {
        // An opening expression is written to the edit and typeset by Test; if it fails to
        // compile, the error message shows instead.
        UpdateData(false);
        OnTest();
    }
    return true;
}

int CResultExprDlg::SymbolListWidth() const {
    CQtDC measure(nullptr, nullptr);
    // The width is the widest label over both lists of every model, not only the selected one, so
    // the column does not depend on the selection.
    int widest = 0;
    std::array<ParamLabel, kSerialLabels> l{};
    std::array<int32_t, kSerialLabels> c{};
    for (const auto& model : document.computeModels) {
        LabelsOf(*model, l, c);
        std::vector<ResultListEntry> v, a;
        ResultListEntries(*model, l.data(), c.data(), v, a);
        for (const auto* list : {&v, &a})
            for (const ResultListEntry& e : *list) widest = std::max(widest, ParamListItemWidth(measure, e.label));
    }
    // The list's frame on both sides and its scroll bar, always shown.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The frame is counted on both sides; the bar always counts because CParamListBox keeps it on.
    return widest + bar + 2 * frame;
}

const CComputeModel* CResultExprDlg::SelectedModel() const {
    const int sel = GetCurSel(IDC_RESULT_COMBO);
    // With no selection the result is null.
    if (sel < 0) return nullptr;
    return reinterpret_cast<const CComputeModel*>(ItemData(IDC_RESULT_COMBO, sel));
}

void CResultExprDlg::OnSelchangeModel() {
    UpdateData(true);
    const CComputeModel* model = SelectedModel();
    if (model == nullptr || values == nullptr || analogues == nullptr) return;
    // labels and channels are members, kept for the selected model.
    LabelsOf(*model, labels, channels);
    values->ResetContent();
    analogues->ResetContent();
    std::vector<ResultListEntry> v, a;
    ResultListEntries(*model, labels.data(), channels.data(), v, a);
    for (const auto& e : v) values->AddEntry(e.key, e.label);
    for (const auto& e : a) analogues->AddEntry(e.key, e.label);
}

void CResultExprDlg::InsertReference(const std::string& key) {
    if (key.empty()) return;
    // The model name comes from the combo's text; e.g. model Fit and key a give [Fit.a].
    InsertIntoExpression("[" + GetControlText(IDC_RESULT_COMBO) + "." + key + "]", 0);
}

void CResultExprDlg::OnDblclkValues() {
    UpdateData(true);
    if (values != nullptr) InsertReference(values->SelectedKey());
}

void CResultExprDlg::OnDblclkAnalogues() {
    UpdateData(true);
    if (analogues != nullptr) InsertReference(analogues->SelectedKey());
}

void CResultExprDlg::OnDblclkTests() {
    UpdateData(true);
    // A test reference has no model part: it is just [name].
    if (!m_strVariable.empty()) InsertIntoExpression("[" + m_strVariable + "]", 0);
}

void CResultExprDlg::OnInsert() {
    // Enter reaches here through the default button, and the control that has focus decides what
    // is inserted.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    if (focus == GetDlgItem(IDC_VARIABLES))
        OnDblclkTests();
    else if (focus == values)
        OnDblclkValues();
    else if (focus == analogues)
        OnDblclkAnalogues();
    else if (focus == GetDlgItem(IDC_OPERATORS))
        OnDblclkOperators();
    // Anywhere else (the edit included) Enter does nothing.
}

void CResultExprDlg::OnTest() {
    UpdateData(true);
    // The compile only checks the text; the preview terms are built from the text itself, not from
    // this form.
    CMathForm form(m_strExpression);
    form.SetDocument(&document);
    if (m_bIterationRows) form.SetRowKind(CMathForm::kIterationRows);
    if (!form.Compile()) {
        MessageBox(kMsgExpressionErrors, kProgramCaption, MB_OK);
        return;
    }
    std::vector<const CComputeModel*> models;
    for (const auto& m : document.computeModels) models.push_back(m.get());
    std::array<ParamLabel, kSerialLabels> tl{};
    std::array<int32_t, kSerialLabels> tc{};
    // Each model's labels are rebuilt into tl and tc on demand; the returned pointer refers to tl,
    // so it stays valid only until the next model's call.
    formulaView->terms = BuildFormulaTerms(m_strExpression, models, [&](const CComputeModel& m) -> const ParamLabel* {
        LabelsOf(m, tl, tc);
        return tl.data();
    });
    // Measure lays out the terms before update repaints the strip.
    formulaView->Measure();
    formulaView->update();
}

bool CResultExprDlg::OnHelpInfo() {
    // Opens the dialog's help context when an application object exists; the request always counts
    // as handled.
    if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext, HELP_CONTEXT);
    return true;
}

void CResultExprDlg::paintEvent(QPaintEvent* e) {
    CExpressionDlg::paintEvent(e);
    QPainter painter(this);
    CQtDC dc(this, &painter);
    for (QWidget* list : {static_cast<QWidget*>(values), static_cast<QWidget*>(analogues)}) {
        if (list == nullptr) continue;
        CRect r = RectOf(list);
        // A pushed button frame is drawn on the dialog 2 pixels inside each symbol list's
        // rectangle.
        r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        dc.DrawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    }
}

}  // namespace orv
