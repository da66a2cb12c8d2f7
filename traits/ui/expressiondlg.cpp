/*
 * Builds the formula builder. The variables list gets the special pedigree names and the
 * document's trait names in case-blind order, and the operator list gets the fixed entries in
 * their given order. Each item shows DisplayText of a name but keeps the name's raw bytes under
 * kBytesRole, and DoDataExchange copies those bytes into m_strOperator and m_strVariable.
 * Double-clicking either list inserts the selected entry into the expression edit. OK compiles the
 * text with CMathForm against the document and closes only when it compiles. The results-formula
 * controls are created but hidden.
 */
#include "traits/ui/expressiondlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cctype>

#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "framework/ui/help.h"
#include "sample/vesku1doc.h"
#include "traits/columnexpr.h"
#include "traits/mathform.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(0x20000 + CExpressionDlg::IDD, "expression dialog");
}  // namespace

namespace {

// Item data that keeps the stored bytes of a name beside the text the list shows.
constexpr int kBytesRole = Qt::UserRole;

// Returns an empty string when there is no list, no current item, or the current item is not
// selected, so a double-click that leaves nothing selected inserts nothing.
std::string SelectedBytes(const QListWidget* list) {
    const QListWidgetItem* item = list != nullptr ? list->currentItem() : nullptr;
    if (item == nullptr || !item->isSelected()) return std::string();
    return item->data(kBytesRole).toByteArray().toStdString();
}

// Case-blind order of the sorted list box, the earlier entry first among equals.
bool SortsBefore(const std::string& a, const std::string& b) {
    // Compares byte by byte after tolower, and on a common prefix the shorter name sorts first.
    // For example, "Sex" sorts before "sexes", while "abc" and "ABC" are equal, so neither sorts
    // before the other.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

void AddListItem(QListWidget* list, const std::string& bytes, bool sorted) {
    auto* item = new QListWidgetItem(QString::fromStdString(DisplayText(bytes)));
    item->setData(kBytesRole, QByteArray::fromStdString(bytes));
    // Starts at the end and walks up while the new name sorts before the item above, so among
    // equal names the new item lands after those already there. Unsorted lists simply append.
    int row = list->count();
    if (sorted)
        while (row > 0 && SortsBefore(bytes, list->item(row - 1)->data(kBytesRole).toByteArray().toStdString())) --row;
    list->insertItem(row, item);
}

}  // namespace

BEGIN_COMMAND_MAP(CExpressionDlg, CDialog)
    ON_BN_CLICKED(CExpressionDlg::IDC_CHECK, OnOK)
    ON_LBN_DBLCLK(CExpressionDlg::IDC_VARIABLES, OnDblclkVariables)
    ON_LBN_DBLCLK(CExpressionDlg::IDC_OPERATORS, OnDblclkOperators)
END_COMMAND_MAP()

CExpressionDlg::CExpressionDlg(QWidget* parent, uint32_t templateId) : CDialog(templateId, parent) {}

const std::vector<std::string>& CExpressionDlg::OperatorEntries() {
    static const std::vector<std::string> entries = {"*",      "/",     "+",       "-",      "=",      "<",
                                                     "<=",     ">",     ">=",      "&",      "|",      "if(,,)",
                                                     "NOT()",  "IsMis()", "int()", "abs()",  "sqrt()", "exp()",
                                                     "ln()",   "F()",   "M()",     "S()"};
    return entries;
}

const std::vector<std::string>& CExpressionDlg::SpecialNames() {
    static const std::vector<std::string> names = {"[Pedigree]", "[Individual]", "[Father]", "[Mother]",
                                                   "[Sex]",      "[Proband]",    "[MissVal]"};
    return names;
}

void CExpressionDlg::BuildDialog() {
    SetWindowText("Expression");
    AddEdit(IDC_EXPRESSION, MapDialogRect({7, 7, 163, 21}));
    AddList(IDC_VARIABLES, MapDialogRect({7, 26, 84, 150}));
    AddList(IDC_OPERATORS, MapDialogRect({88, 26, 163, 150}));
    AddButton(IDC_CHECK, "OK", MapDialogRect({30, 158, 80, 172}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({90, 158, 140, 172}));
    // The controls of the results-formula editor, hidden in the plain builder.
    AddCombo(IDC_RESULT_COMBO, MapDialogRect({7, 26, 84, 38}))->hide();
    AddList(IDC_RESULT_LIST1, MapDialogRect({7, 40, 84, 150}))->hide();
    AddList(IDC_RESULT_LIST2, MapDialogRect({88, 40, 163, 150}))->hide();
    AddButton(IDC_RESULT_BUTTON, "Button1", MapDialogRect({7, 158, 27, 172}))->hide();
    AddButton(IDC_RESULT_TEST, "Test", MapDialogRect({143, 158, 163, 172}))->hide();
    AddStatic("Static", MapDialogRect({7, 150, 163, 157}), IDC_RESULT_STATIC)->hide();
    const CRect size = MapDialogRect({0, 0, 170, 180});
    SetClientSize(size.right, size.bottom);
}

bool CExpressionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* variables = qobject_cast<QListWidget*>(GetDlgItem(IDC_VARIABLES));
    auto* operators = qobject_cast<QListWidget*>(GetDlgItem(IDC_OPERATORS));
    variables->clear();
    operators->clear();
    // The special names and the trait names go through the same sorted insert, so they end up
    // interleaved in one case-blind order.
    for (const std::string& name : SpecialNames()) AddListItem(variables, name, true);
    if (m_pDoc != nullptr)
        for (const auto& trait : m_pDoc->traitList) AddListItem(variables, trait->m_strName, true);
    for (const std::string& entry : OperatorEntries()) AddListItem(operators, entry, false);
    return true;
}

void CExpressionDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_EXPRESSION, m_strExpression);
    // The selections are captured only when reading from the controls; writing back leaves the
    // lists untouched.
    if (pDX->m_bSaveAndValidate) {
        m_strOperator = SelectedBytes(qobject_cast<QListWidget*>(GetDlgItem(IDC_OPERATORS)));
        m_strVariable = SelectedBytes(qobject_cast<QListWidget*>(GetDlgItem(IDC_VARIABLES)));
    }
}

void CExpressionDlg::InsertIntoExpression(const std::string& bytes, int caretBack) {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_EXPRESSION));
    if (edit == nullptr) return;
    const QString text = QString::fromStdString(DisplayText(bytes));
    edit->insert(text);  // replaces the selection, else inserts at the caret
    // The max with zero keeps the position valid if caretBack exceeds the caret position.
    if (caretBack > 0) edit->setCursorPosition(std::max(0, edit->cursorPosition() - caretBack));
    edit->setFocus();
}

void CExpressionDlg::OnDblclkVariables() {
    UpdateData(true);
    if (!m_strVariable.empty()) InsertIntoExpression(m_strVariable, 0);
}

void CExpressionDlg::OnDblclkOperators() {
    UpdateData(true);
    if (m_strOperator.empty()) return;
    // Inside a function's parentheses; for if(,,) just behind "if(".
    int back = 0;
    // With the caret just after an inserted "if(,,)", stepping back 3 leaves it right after "if(".
    // For "abs()", stepping back 1 puts it between the parentheses. Entries such as "*" or "<="
    // leave the caret after them.
    if (m_strOperator == "if(,,)") back = 3;
    else if (m_strOperator.back() == ')') back = 1;
    InsertIntoExpression(m_strOperator, back);
}

void CExpressionDlg::OnOK() {
    UpdateData(true);
    // The document and, for results formulas, the iteration-row kind are set before Compile so
    // that it compiles against them.
    CMathForm form(m_strExpression);
    form.SetDocument(m_pDoc);
    if (m_bIterationRows) form.SetRowKind(CMathForm::kIterationRows);
    if (form.Compile()) {
        EndDialog(IDOK);
        return;
    }
    // A formula that fails to compile leaves the dialog open with its text for further editing.
    MessageBox(kMsgExpressionErrors, kProgramCaption, MB_OK);
}

}  // namespace orv
