/*
 * Builds and runs the sheet chooser of a workbook import. BuildDialog lays out the two buttons,
 * the word-wrapped text and the unsorted list in dialog units. OnInitDialog fills the list from
 * m_names and selects m_nSelected. Each change of the list's current row is copied into
 * m_nSelected, which the caller reads back after OK. ImportExcelSheet hands ImportWorkbookSheet a
 * chooser that runs this dialog modally and returns the chosen index.
 */
#include "archive/ui/excelsheetdlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "archive/sheetimport.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/waitcursor.h"

namespace orv {

namespace {
// Runs once when the program starts, so that the dialog's help context leads to its topic; the
// flag itself is never read.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CExcelSheetDlg::kHelpContext, "select excel sheet dialog");
}  // namespace

CExcelSheetDlg::CExcelSheetDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CExcelSheetDlg::BuildDialog() {
    SetWindowText("Select Excel Sheet");
    const CRect size = MapDialogRect({0, 0, 246, 161});
    SetClientSize(size.Width(), size.Height());
    auto at = [this](int x, int y, int cx, int cy) { return MapDialogRect({x, y, x + cx, y + cy}); };
    AddButton(IDOK, "OK", at(189, 7, 50, 14), true);
    AddButton(IDCANCEL, "Cancel", at(189, 24, 50, 14));
    QLabel* text = AddStatic(kText, at(7, 7, 174, 42), IDC_SHEET_TEXT);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setWordWrap(true);
    m_list = AddList(IDC_SHEET_LIST, at(7, 63, 226, 85));
    // With sorting off, list row i stays sheet i of the workbook, so the row index can be returned
    // as the sheet index.
    m_list->setSortingEnabled(false);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int) { OnSelChangeSheetList(); });
}

bool CExcelSheetDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // No default button: Enter in the list does not end the choice by itself.
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDOK))) {
        ok->setDefault(false);
        ok->setAutoDefault(false);
    }
    // Kept aside and put back because clearing and filling the list may move its current row, and
    // OnSelChangeSheetList copies every such move into m_nSelected.
    const int32_t selected = m_nSelected;
    m_list->clear();
    for (const std::string& name : m_names) m_list->addItem(QString::fromStdString(name));
    m_nSelected = selected;
    // A preselection outside the list leaves no row current; m_nSelected keeps the value it was
    // given.
    if (selected >= 0 && selected < m_list->count()) m_list->setCurrentRow(selected);
    m_list->setFocus();
    return false;
}

void CExcelSheetDlg::OnSelChangeSheetList() {
    const int row = m_list->currentRow();
    // Row -1 (no current item, as while the list is cleared) leaves the last choice in place.
    if (row >= 0) m_nSelected = row;
}

std::string ImportExcelSheet(const std::string& path) {
    return ImportWorkbookSheet(path, [](const std::vector<std::string>& names, int32_t& selected) {
        CNormalCursorWhileAsking pointer;  // the workbook is read under the wait cursor
        CExcelSheetDlg dlg;
        dlg.m_names = names;
        dlg.m_nSelected = selected;
        // Any result other than OK counts as a cancel, and `selected` is left as the caller gave
        // it.
        if (RunModal(dlg) != IDOK) return false;
        selected = dlg.m_nSelected;
        return true;
    });
}

}  // namespace orv
