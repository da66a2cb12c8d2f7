/*
 * Fills and reads the pedigree list of the selection dialog. BuildDialog makes the multi-select
 * list and the OK and Cancel buttons. OnInitDialog asks a CPedigreeSelection, assembled by Model
 * from the fields the caller set, for the title, the column labels, one common column width and
 * the rows, and selects the rows it marks. OK gives the list's selection to a newly assembled
 * CPedigreeSelection through Apply and then ends the dialog. Model is rebuilt on every call, so
 * the caller's fields must be set before the dialog runs.
 */
#include "models/ui/pedigreeselectdlg.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "framework/ui/help.h"
#include "models/traitselection.h"
#include "sample/workarrays.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CPedigreeSelectDlg::kHelpContext, "pedigree selection dialog");
}  // namespace

// OK goes through OnOkButton to OnOK; the Cancel button (id 2) has no entry here.
BEGIN_COMMAND_MAP(CPedigreeSelectDlg, CDialog)
    ON_BN_CLICKED(kOkId, OnOkButton)
END_COMMAND_MAP()

CPedigreeSelectDlg::CPedigreeSelectDlg(QWidget* parent) : CDialog(kTemplateId, parent) {
    setObjectName("CPedigreeSelectDlg");
}

void CPedigreeSelectDlg::BuildDialog() {
    SetClientSize(460, 360);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    // MultiSelection lets each click toggle one row without clearing the others, so any set of
    // pedigrees can be marked.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);
    // Grid lines between the cells.
    m_list->setStyleSheet(
        "QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeWidget::item:selected { background: #3070c0; color: white; }");
    // Without stretching, every column keeps the equal width OnInitDialog gives it, and the last
    // one does not take up the rest of the list.
    m_list->header()->setStretchLastSection(false);
    AddControl(kListId, m_list, CRect{10, 10, 450, 310});
    AddButton(kOkId, "OK", CRect{250, 322, 340, 348}, true);
    AddButton(2, "Cancel", CRect{350, 322, 440, 348});
}

// The owner supplies the work arrays, the first trait and its key; m_pWork, when set, replaces the
// owner's work arrays, and the second trait is copied in every mode.
CPedigreeSelection CPedigreeSelectDlg::Model() const {
    CPedigreeSelection s;
    s.mode = m_nMode;
    s.doc = m_pDoc;
    if (m_pOwner != nullptr) {
        s.work = m_pOwner->m_pWork.get();
        s.trait1 = m_pOwner->m_strTrait;
        s.key1 = m_pOwner->m_nTraitKey;
    }
    if (m_pWork != nullptr) s.work = m_pWork;
    s.trait2 = m_strSecondTrait;
    s.key2 = m_nSecondKey;
    return s;
}

bool CPedigreeSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CPedigreeSelection s = Model();
    SetWindowText(s.Title());
    const std::vector<std::string> columns = s.Columns();
    m_list->setColumnCount(static_cast<int>(columns.size()));
    QStringList labels;
    for (const std::string& c : columns) labels << QString::fromStdString(c);
    m_list->setHeaderLabels(labels);
    // The list's client width (its frame off), as the list has it before it is first shown.
    const int w = s.ColumnWidth(m_list->width() - 2 * m_list->frameWidth());
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        m_list->setColumnWidth(c, w);
        m_list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    const std::vector<CPedigreeSelection::Row> rows = s.Rows();
    // The cells are the pedigree, its individuals and its members measured for the first trait,
    // then the second-trait and both-traits counts only when TwoTraits holds, and the probands
    // last. A one-trait row has four cells and a two-trait row has six.
    for (const CPedigreeSelection::Row& r : rows) {
        QStringList cells{QString::fromStdString(r.pedigree), QString::fromStdString(r.individuals),
                          QString::fromStdString(r.measured1)};
        if (s.TwoTraits())
            cells << QString::fromStdString(r.measured2) << QString::fromStdString(r.measuredBoth);
        cells << QString::fromStdString(r.probands);
        auto* item = new QTreeWidgetItem(m_list, cells);
        for (int c = 0; c < cells.size(); ++c) item->setTextAlignment(c, Qt::AlignCenter);
        item->setSelected(r.selected);
    }
    // RowCount reports this count of rows the model gave.
    m_nRows = static_cast<int>(rows.size());
    return true;
}

// One flag per top-level row, in the order the rows were added.
std::vector<bool> CPedigreeSelectDlg::Selection() const {
    std::vector<bool> sel;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) sel.push_back(m_list->topLevelItem(i)->isSelected());
    return sel;
}

// topLevelItem gives null for a row out of range, so such a call changes nothing.
void CPedigreeSelectDlg::SelectRow(int row, bool selected) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) item->setSelected(selected);
}

// The selection is applied before the dialog ends; Cancel never comes here, so the mask stays as
// it was.
void CPedigreeSelectDlg::OnOK() {
    Model().Apply(Selection());
    EndDialog(IDOK);
}

// Returning true marks the help request as answered.
bool CPedigreeSelectDlg::OnHelpInfo() {
    ShowHelp("vesku1.chm", kHelpContext);
    return true;
}

}  // namespace orv
