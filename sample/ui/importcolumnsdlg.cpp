/*
 * Runs the column-assignment panel of an import as a child widget of its pane. It reads and writes
 * the document's import session, and reaches the spreadsheet through IImportSheet, found by
 * casting the document's view. Control changes arrive through the command map, and every change
 * handler first returns while m_bPushing is set, so PushControls' writes to the controls never
 * loop back into the session. ShowColumn is the hub: it reads the controls, chooses between one
 * column and a spreadsheet range, loads that column's values and pushes them out again. OK runs
 * the assignment and Cancel abandons it, both through CImportAssignment.
 */
#include "sample/ui/importcolumnsdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHideEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "framework/ui/waitcursor.h"
#include "sample/import_assignment.h"
#include "sample/import_panel.h"
#include "sample/import_session.h"
#include "sample/ui/dialogfit.h"
#include "sample/ui/helpfile.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CImportColumnsDlg::kHelpContext, "import column panel");
}  // namespace

// Spin boxes send no edit notification of their own; AddSpin turns each value change into
// EN_CHANGE, so IDC_COLUMN, IDC_FIRST_ROW and IDC_NAMES_LINE reach their handlers through the same
// entries as the edits.
BEGIN_COMMAND_MAP(CImportColumnsDlg, CDialog)
    ON_EN_CHANGE(IDC_COLUMN, OnColumnChanged)
    ON_EN_CHANGE(IDC_MISSING, OnMissingChanged)
    ON_EN_CHANGE(IDC_NAME, OnNameChanged)
    ON_CBN_SELCHANGE(IDC_ROLE, OnRoleChosen)
    ON_CBN_SELCHANGE(IDC_TYPE, OnTypeChosen)
    ON_BN_CLICKED(IDC_SKIP, OnSkipClicked)
    ON_EN_CHANGE(IDC_NAMES_LINE, OnNamesLineChanged)
    ON_EN_CHANGE(IDC_FIRST_ROW, OnFirstRowChanged)
END_COMMAND_MAP()

CImportColumnsDlg::CImportColumnsDlg(CVesku1Doc& doc, QWidget* parent) : CDialog(IDD, parent), m_pDoc(&doc) {
    // Qt::Widget makes the dialog an ordinary child of its parent pane instead of a separate
    // top-level window.
    setWindowFlags(Qt::Widget);
    // The panel covers the tree of its pane.
    setAutoFillBackground(true);
    // The face of the original panel is small; the fields need the room.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

CImportColumnsDlg::~CImportColumnsDlg() {
    // Clears the document's panel pointer only while it still names this panel, so a panel the
    // pane made later stays registered.
    if (m_pDoc != nullptr && m_pDoc->m_pImportPanel == this) m_pDoc->m_pImportPanel = nullptr;
}

CImportSession* CImportColumnsDlg::Session() const { return m_pDoc != nullptr ? m_pDoc->m_pImport : nullptr; }

IImportSheet* CImportColumnsDlg::Sheet() const {
    // Null when there is no view or the view does not implement IImportSheet; callers then use -1
    // for both range ends.
    return m_pDoc != nullptr ? dynamic_cast<IImportSheet*>(m_pDoc->m_pView) : nullptr;
}

int32_t CImportColumnsDlg::KeyMode() const {
    const CImportSession* s = Session();
    return s != nullptr ? s->keyMode : 0;
}

QComboBox* CImportColumnsDlg::RoleList() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_ROLE)); }
QComboBox* CImportColumnsDlg::TypeList() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE)); }
QSpinBox* CImportColumnsDlg::Spin(int id) const { return qobject_cast<QSpinBox*>(GetDlgItem(id)); }

QSpinBox* CImportColumnsDlg::AddSpin(int id, const CRect& r) {
    auto* spin = new QSpinBox;
    AddControl(id, spin, r);
    // The value is not passed on: the handler reads it back from the spin box through
    // ReadControls.
    connect(spin, &QSpinBox::valueChanged, this, [this, id] { SendCommand(id, EN_CHANGE); });
    return spin;
}

void CImportColumnsDlg::BuildDialog() {
    const CRect size = MapDialogRect({0, 0, 139, 190});
    SetClientSize(size.Width(), size.Height());
    // Takes the template's x, y, width and height; for example, at(67, 13, 57, 12) maps the
    // dialog-unit rectangle 67,13 to 124,25.
    auto at = [this](int x, int y, int cx, int cy) { return MapDialogRect({x, y, x + cx, y + cy}); };
    // The template's places, a little lower inside the group so that its title stays clear,
    // and the labels of the two lines below it wider.
    AddGroup("COLUMNS", at(8, 0, 119, 98));
    // No default button: Enter in an edit must not import.
    AddButton(IDOK, "OK", at(31, 131, 30, 14), false);
    AddButton(IDCANCEL, "Cancel", at(67, 131, 33, 14), false);
    // FitControlsToText widens a right-aligned label to the left, so it keeps its edge against the
    // field on its right.
    auto right = [](QLabel* l) { l->setAlignment(Qt::AlignRight | Qt::AlignVCenter); };
    right(AddStatic("Column number ", at(10, 15, 55, 10)));
    AddSpin(IDC_COLUMN, at(67, 13, 57, 12));
    right(AddStatic("Assigned for ", at(10, 29, 55, 10)));
    AddCombo(IDC_ROLE, at(67, 27, 57, 12));
    right(AddStatic("Column name", at(10, 42, 55, 10)));
    AddEdit(IDC_NAME, at(67, 40, 57, 13));
    right(AddStatic("Missing Value", at(10, 56, 55, 10)));
    AddEdit(IDC_MISSING, at(67, 54, 57, 13));
    right(AddStatic("Trait Type", at(10, 70, 55, 10)));
    AddCombo(IDC_TYPE, at(67, 69, 57, 12));
    right(AddStatic("Miss Column", at(10, 86, 55, 10)));
    AddCheck(IDC_SKIP, QString(), at(67, 86, 31, 10));
    right(AddStatic("First String for Import", at(0, 102, 104, 10)));
    AddSpin(IDC_FIRST_ROW, at(106, 101, 30, 12));
    right(AddStatic("Take Names from the String", at(0, 116, 104, 10)));
    AddSpin(IDC_NAMES_LINE, at(106, 115, 30, 12));
    QLabel* hint = AddStatic("Correct properties for each column and press OK for import", at(8, 150, 119, 22));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    // Runs once every control exists, so the texts are measured in the 11-pixel font set in the
    // constructor.
    FitControlsToText(this);
}

bool CImportColumnsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nColumn = 1;
    m_strMissing.clear();
    m_strName.clear();
    m_bSkip = 0;
    CImportSession* s = Session();
    const bool hasTraits = m_pDoc != nullptr && !m_pDoc->traitList.empty();
    {
        // Signals are blocked while the lists fill; otherwise each addItem that moves the current
        // index would run OnRoleChosen or OnTypeChosen, with m_bPushing false, and write into the
        // session before Init.
        const QSignalBlocker roles(RoleList()), types(TypeList());
        RoleList()->clear();
        for (const std::string& e : CImportPanelLogic::RoleEntries(KeyMode(), hasTraits)) RoleList()->addItem(ToQt(e));
        TypeList()->clear();
        for (const std::string& e : CImportPanelLogic::TypeEntries(m_bMarkerSet, hasTraits)) TypeList()->addItem(ToQt(e));
    }
    // Init runs before the first push, so the spin ranges and list selections come from the
    // initialised session.
    if (s != nullptr && m_pDoc != nullptr) CImportAssignment::Init(*m_pDoc, *s);
    PushControls();
    ShowColumn();
    return true;
}

void CImportColumnsDlg::ReadControls() {
    // Copies the controls into the members, and the two line numbers straight into the session;
    // most handlers call it before using m_nColumn or the texts.
    m_nColumn = Spin(IDC_COLUMN)->value();
    m_strMissing = GetControlText(IDC_MISSING);
    m_strName = GetControlText(IDC_NAME);
    m_bSkip = GetCheck(IDC_SKIP);
    if (CImportSession* s = Session()) {
        s->firstRow = Spin(IDC_FIRST_ROW)->value();
        s->namesLine = Spin(IDC_NAMES_LINE)->value();
    }
}

void CImportColumnsDlg::PushControls() {
    const CImportSession* s = Session();
    // While this is set, every change handler returns at once, so the setValue, SetControlText and
    // SetCheck calls below store nothing.
    m_bPushing = true;
    const int32_t columns = s != nullptr ? std::max(1, s->columnCount) : 1;
    const int32_t lines = s != nullptr ? std::max<int32_t>(1, s->LineCount()) : 1;
    // Ranges are set before values because QSpinBox clamps a value to its range; with no session
    // every upper end is 1.
    Spin(IDC_COLUMN)->setRange(1, columns);
    Spin(IDC_COLUMN)->setValue(m_nColumn);
    Spin(IDC_FIRST_ROW)->setRange(1, lines);
    // The names line may be 0, a value OnNamesLineChanged ignores; the first row starts at 1.
    Spin(IDC_NAMES_LINE)->setRange(0, lines);
    if (s != nullptr) {
        Spin(IDC_FIRST_ROW)->setValue(s->firstRow);
        Spin(IDC_NAMES_LINE)->setValue(s->namesLine);
    }
    SetControlText(IDC_MISSING, m_strMissing);
    SetControlText(IDC_NAME, m_strName);
    SetCheck(IDC_SKIP, m_bSkip);
    if (s != nullptr && !m_bShowingRange && m_nColumn >= 1 && m_nColumn <= static_cast<int32_t>(s->roles.size())) {
        const size_t c = static_cast<size_t>(m_nColumn - 1);
        RoleList()->setCurrentIndex(CImportPanelLogic::EntryOfRole(KeyMode(), s->roles[c], RoleList()->count()));
        // Types count from 1 and entries from 0: type 3 selects entry 2, and type 0 gives -1,
        // which is no selection.
        TypeList()->setCurrentIndex(s->types[c] - 1);
    } else if (m_bShowingRange) {
        // A range has no single type, so the list shows no selection.
        TypeList()->setCurrentIndex(-1);
    }
    m_bPushing = false;
}

void CImportColumnsDlg::ApplyColumnState() {
    const CImportSession* s = Session();
    if (s == nullptr) return;
    const CImportPanelLogic::ControlState st = CImportPanelLogic::ControlsFor(*s, m_nColumn);
    qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME))->setReadOnly(!st.editsWritable);
    qobject_cast<QLineEdit*>(GetDlgItem(IDC_MISSING))->setReadOnly(!st.editsWritable);
    EnableDlgItem(IDC_ROLE, st.roleEnabled);
    EnableDlgItem(IDC_TYPE, st.typeEnabled);
}

void CImportColumnsDlg::ShowColumn() {
    // The lists exist only after BuildDialog; a call before it, or one without a session, does
    // nothing.
    if (RoleList() == nullptr || TypeList() == nullptr) return;
    CImportSession* s = Session();
    if (s == nullptr) return;
    // The column comes from the spin box here, so a caller that sets m_nColumn must push it to the
    // spin box first, as ChooseColumn does.
    ReadControls();
    // Clamped to 1..columnCount, or to 1 when there are no columns, before it indexes the
    // session's arrays.
    m_nColumn = std::clamp<int32_t>(m_nColumn, 1, std::max(1, s->columnCount));
    IImportSheet* sheet = Sheet();
    const int32_t first = sheet != nullptr ? sheet->ImportRangeFirst() : -1;
    const int32_t last = sheet != nullptr ? sheet->ImportRangeLast() : -1;
    // A range needs a last end above 0 that differs from the first; a single selected column
    // (first == last) takes the path for one column.
    if (last > 0 && last != first) {
        // A range: only a type and the skip box apply to all of its columns.
        for (int id : {int(IDC_COLUMN), int(IDC_NAME), int(IDC_MISSING), int(IDC_ROLE)}) EnableDlgItem(id, false);
        EnableDlgItem(IDC_TYPE, true);
        // The skip box shows whether RangeSkipped reports the range as skipped; the name, missing
        // text and role keep their old values, disabled.
        m_bSkip = CImportPanelLogic::RangeSkipped(*s, first, last) ? 1 : 0;
        m_bShowingRange = true;
        PushControls();
        return;
    }
    m_bShowingRange = false;
    for (int id : {int(IDC_COLUMN), int(IDC_NAME), int(IDC_MISSING), int(IDC_ROLE), int(IDC_TYPE)}) EnableDlgItem(id, true);
    // A selection other than the panel's column is cleared from the spreadsheet; an empty one,
    // with both ends -1, is left alone, which avoids a needless repaint.
    if (sheet != nullptr && first != m_nColumn && (first != -1 || last != -1)) sheet->ClearImportRange();
    const size_t c = static_cast<size_t>(m_nColumn - 1);
    // Without a session entry for the column, the previous missing text and skip flag stay.
    if (c < s->missing.size()) {
        m_strMissing = s->missing[c];
        m_bSkip = s->skip[c];
    }
    // Titles are indexed by the 1-based column number itself, not by c.
    m_strName = s->titles[static_cast<size_t>(m_nColumn)];
    // Comes after the enable loop, so ApplyColumnState can disable the role, the type or the edits
    // again for this column.
    ApplyColumnState();
    PushControls();
}

void CImportColumnsDlg::StoreMissingValue() {
    ReadControls();
    CImportSession* s = Session();
    // Stores the text as typed, an empty one included, and only for a column within the
    // missing-value list.
    if (s == nullptr || m_nColumn < 1 || m_nColumn > static_cast<int32_t>(s->missing.size())) return;
    s->missing[static_cast<size_t>(m_nColumn - 1)] = m_strMissing;
}

void CImportColumnsDlg::ChooseColumn(int32_t column, bool reload) {
    // With reload, the column is pushed into the spin box first, because ShowColumn starts by
    // reading the column back from it; without reload, ShowColumn keeps the spin box's column and
    // only picks up the spreadsheet's range.
    if (reload) {
        m_nColumn = column;
        m_bShowingRange = false;
        PushControls();
    }
    ShowColumn();
}

void CImportColumnsDlg::OfferMissingValue(int32_t column, const std::string& text) {
    ChooseColumn(column, true);
    // The text is pushed while the handlers are blocked, so OnMissingChanged does not store it;
    // StoreMissingValue then reads it back and stores it for the column.
    m_strMissing = text;
    PushControls();
    StoreMissingValue();
}

void CImportColumnsDlg::HidePanel() { hide(); }

void CImportColumnsDlg::TakeTheKeys() {
    QWidget* field = GetDlgItem(IDC_COLUMN);
    // In range mode the column field is disabled, and the panel itself takes the focus instead.
    if (field == nullptr || field->isHidden() || !field->isEnabled()) field = this;
    field->setFocus(Qt::OtherFocusReason);
}

void CImportColumnsDlg::hideEvent(QHideEvent* event) {
    // The panel goes while it holds the focus, or while the main window, not active yet,
    // keeps one of its fields as the one to focus. The focus goes to the pane that hosted it.
    // Left to itself, the main window would give the focus to the first field of its first
    // window - on activation even later - and bring that window's sample to the front,
    // which after an import in a second window looks like an import of nothing.
    QWidget* pane = parentWidget();
    // Only a hide the program makes while the hosting pane is visible moves the focus; spontaneous
    // hides from the window system are passed on unchanged.
    if (pane != nullptr && pane->isVisible() && !event->spontaneous()) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* remembered = window()->focusWidget();
        if (isAncestorOf(focus) || focus == this || isAncestorOf(remembered) || remembered == this)
            pane->setFocus(Qt::OtherFocusReason);
    }
    CDialog::hideEvent(event);
}

void CImportColumnsDlg::OnColumnChanged() {
    if (m_bPushing) return;
    ShowColumn();
}

void CImportColumnsDlg::OnMissingChanged() {
    if (m_bPushing) return;
    StoreMissingValue();
}

void CImportColumnsDlg::OnNameChanged() {
    if (m_bPushing) return;
    ReadControls();
    CImportSession* s = Session();
    if (s == nullptr) return;
    CImportPanelLogic::SetName(*s, m_nColumn, m_strName);
    // The header of the column is refreshed to show the name just stored.
    if (IImportSheet* sheet = Sheet()) sheet->ShowImportTitle(m_nColumn);
}

void CImportColumnsDlg::OnRoleChosen() {
    if (m_bPushing) return;
    ReadControls();
    CImportSession* s = Session();
    if (s == nullptr || m_nColumn < 1 || m_nColumn > static_cast<int32_t>(s->roles.size())) return;
    std::vector<std::string> entries;
    // The entry texts go to RoleChoiceTitle, which may give a name to go with the chosen entry.
    for (int i = 0; i < RoleList()->count(); ++i) entries.push_back(FromQt(RoleList()->itemText(i)));
    const int32_t entry = RoleList()->currentIndex();
    s->roles[static_cast<size_t>(m_nColumn - 1)] =
        CImportPanelLogic::RoleOfEntry(KeyMode(), entry, static_cast<int32_t>(entries.size()));
    if (const std::optional<std::string> title = CImportPanelLogic::RoleChoiceTitle(KeyMode(), entry, entries))
        CImportPanelLogic::SetName(*s, m_nColumn, *title);
    // The name is read back from the session whether or not a title was set, and pushed so the
    // name edit shows it.
    m_strName = s->titles[static_cast<size_t>(m_nColumn)];
    PushControls();
    if (IImportSheet* sheet = Sheet()) sheet->ShowImportTitle(m_nColumn);
    // The new role can change which fields apply to the column.
    ApplyColumnState();
}

void CImportColumnsDlg::OnTypeChosen() {
    if (m_bPushing) return;
    CImportSession* s = Session();
    IImportSheet* sheet = Sheet();
    if (s == nullptr) return;
    // ChooseType gets the spreadsheet's range, so one choice can type a whole range; the controls
    // are not read first, so m_nColumn is the column last shown.
    CImportPanelLogic::ChooseType(*s, m_nColumn, sheet != nullptr ? sheet->ImportRangeFirst() : -1,
                                  sheet != nullptr ? sheet->ImportRangeLast() : -1, TypeList()->currentIndex());
}

void CImportColumnsDlg::OnSkipClicked() {
    if (m_bPushing) return;
    ReadControls();
    CImportSession* s = Session();
    IImportSheet* sheet = Sheet();
    if (s == nullptr) return;
    const int32_t first = sheet != nullptr ? sheet->ImportRangeFirst() : -1;
    const int32_t last = sheet != nullptr ? sheet->ImportRangeLast() : -1;
    // ReadControls put the clicked state into m_bSkip; ChooseSkip applies it to the range or to
    // the column.
    CImportPanelLogic::ChooseSkip(*s, m_nColumn, first, last, m_bSkip != 0);
    // Enablement is reapplied only for a single column; in range mode the settings made by
    // ShowColumn stay.
    if (!CImportPanelLogic::IsRange(first, last)) ApplyColumnState();
}

void CImportColumnsDlg::OnNamesLineChanged() {
    if (m_bPushing) return;
    ReadControls();
    CImportSession* s = Session();
    // A names line of 0 changes nothing, and the titles keep their text.
    if (s == nullptr || s->namesLine == 0) return;
    CImportAssignment::SetNamesLine(*s, s->namesLine);
    if (IImportSheet* sheet = Sheet())
        for (int32_t c = 1; c <= s->columnCount; ++c) sheet->ShowImportTitle(c);
    // The column is clamped to 1..kMaxTitles - 1 before it indexes titles.
    m_strName = s->titles[static_cast<size_t>(std::clamp(m_nColumn, 1, CImportSession::kMaxTitles - 1))];
    PushControls();
}

void CImportColumnsDlg::OnFirstRowChanged() {
    // The TypeList test keeps a change that comes before BuildDialog from running.
    if (m_bPushing || TypeList() == nullptr) return;
    ReadControls();
    CImportSession* s = Session();
    if (s == nullptr) return;
    CImportAssignment::SetFirstRow(*s, s->firstRow);
    PushControls();
}

void CImportColumnsDlg::OnOK() {
    CImportSession* s = Session();
    if (s == nullptr || m_pDoc == nullptr) return;
    // The last values of the two line spin boxes reach the session before Run.
    ReadControls();
    int32_t result = 0;
    {
        // The rows become a sample or new traits: seconds for a big table.
        CWaitCursor wait;
        result = CImportAssignment::Run(*m_pDoc, *s);
    }
    // The wait cursor has ended by here. A result of 0 closes the panel with IDOK; any result
    // other than 0 or kCancelled leaves it open with the assignment unchanged.
    if (result == 0) EndDialog(IDOK);
    // The import was ended at a question of OK (Cancel has run).
    if (result == CImportAssignment::kCancelled) EndDialog(IDCANCEL);
}

void CImportColumnsDlg::OnCancel() {
    // Cancel is called only while an import session exists, but the panel closes in every case.
    if (m_pDoc != nullptr && Session() != nullptr) CImportAssignment::Cancel(*m_pDoc);
    EndDialog(IDCANCEL);
}

bool CImportColumnsDlg::OnHelpInfo() {
    ShowHelp(ImportHelpFile(), kHelpContext);
    return true;
}

}  // namespace orv
