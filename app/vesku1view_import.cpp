// The sample view's part of an import: the Sample/Import command with its options, file
// and layout dialogs, and the spreadsheet's side of the column panel.
#include <algorithm>
#include <string>

#include "app/sampleheader.h"
#include "app/vesku1view.h"
#include "archive/ui/excelsheetdlg.h"
#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/waitcursor.h"
#include "sample/import_options.h"
#include "sample/import_reader.h"
#include "sample/ui/columnadjustdlg.h"
#include "sample/ui/traitimportdlg.h"

namespace orv {

namespace {

std::string UpperExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

}  // namespace

void CVesku1View::OnSampleImport() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || doc->m_pImport != nullptr) return;

    // A new import starts from a clean session; the key mode and the hand-overs that the
    // starters of P-value and marker-position imports set first stay.
    CImportSession fresh;
    fresh.keyMode = m_import.keyMode;
    fresh.pValueContext = m_import.pValueContext;
    fresh.markerMap = m_import.markerMap;
    fresh.overflowDialog = m_import.overflowDialog;
    if (!fresh.overflowDialog) {
        // A marker import at the trait limit asks for the file that takes the rows of the
        // markers it cannot make.
        fresh.overflowDialog = [this] {
            CNormalCursorWhileAsking pointer;
            FileDialogRequest save;
            save.open = false;
            save.filters = {{"Text Files (*.txt)", "*.txt"}};
            return GetFileDialogs().GetFileName(save, this);
        };
    }
    if (m_import.keyMode < 0) {
        fresh.keyNames = m_import.keyNames;
        fresh.keyRows = m_import.keyRows;
    }

    if (fresh.keyMode >= 0) {
        CTraitImportDlg options(*doc, this);
        options.m_pView = this;
        if (options.DoModal() != IDOK) return;
        if (!ApplyImportOptions(*doc, fresh, options.m_options)) {
            const TraitChar* key = options.m_options.keyTrait;
            MessageBox("Trait <" + (key != nullptr ? key->m_strName : std::string()) +
                           "> does not name each individual once; it cannot relate the rows.",
                       kProgramCaption, MB_OK);
            return;
        }
        if (fresh.keyTrait != nullptr) m_pLabelTrait = const_cast<TraitChar*>(fresh.keyTrait);
    }

    FileDialogRequest request;
    request.open = true;
    request.filters = {{"All Files (*.*)", "*.*"},
                       {"Text files (*.txt)", "*.txt"},
                       {"DBASE Files (*.dbf)", "*.dbf"},
                       {"EXCEL Files (*.xls;*.xlsx)", "*.xls;*.xlsx"}};
    std::string path = GetFileDialogs().GetFileName(request, this);
    if (path.empty()) return;
    const std::string ext = UpperExtension(path);
    if (ext == "XLS" || ext == "XLSX") {
        // A workbook comes in as the tab-separated text of one of its sheets.
        CWaitCursor wait;
        path = ImportExcelSheet(path);
        if (path.empty()) return;
    }

    m_import = std::move(fresh);
    m_nFirstColumn = m_import.firstVisibleColumn;
    m_nImportColFirst = m_nImportColLast = -1;
    // Reading a table of many megabytes takes seconds; the layout dialog of a fixed-width
    // file, asked in the middle, has the normal pointer.
    CWaitCursor wait;
    BeginImport(*doc, m_import, path, [this](FixedWidthLayout& layout) {
        CNormalCursorWhileAsking pointer;
        CColumnAdjustDlg dlg(this);
        dlg.Fill(layout);
        if (dlg.DoModal() != IDOK) return false;
        layout.widths = dlg.Widths();
        return true;
    });
}

void CVesku1View::ClearImportRange() {
    const int32_t previous = m_nImportColFirst;
    m_nImportColFirst = m_nImportColLast = -1;
    if (previous >= m_nFirstColumn) Invalidate();
}

void CVesku1View::ShowImportTitle(int32_t item) {
    const CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || doc->m_pImport == nullptr || item < 1 || item >= CImportSession::kMaxTitles ||
        item >= kMaxGridColumns)
        return;
    SetHeaderItem(item, doc->m_pImport->titles[static_cast<size_t>(item)], item < m_nFirstColumn ? 0 : m_nColWidth[item]);
    if (m_wndHeader != nullptr) m_wndHeader->viewport()->update();
}

void CVesku1View::OnImportColumnChosen(int column, bool reload) {
    CVesku1Doc* doc = GetDocument();
    if (doc != nullptr && doc->m_pImportPanel != nullptr) doc->m_pImportPanel->ChooseColumn(column, reload);
}

void CVesku1View::OnImportMissingValue(int column, const std::string& text) {
    CVesku1Doc* doc = GetDocument();
    if (doc != nullptr && doc->m_pImportPanel != nullptr) doc->m_pImportPanel->OfferMissingValue(column, text);
}

}  // namespace orv
