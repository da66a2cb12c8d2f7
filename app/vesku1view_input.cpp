// The sample spreadsheet's header notifications, scrolling by whole rows and columns,
// mouse clicks, the cell editor's opening and the column menu.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

#include "app/celleditdlg.h"
#include "app/mainfrm.h"
#include "app/sampleheader.h"
#include "app/vesku1view.h"
#include "framework/core/missing.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Rows of pedigree picture drawn again above and below a row whose selection changes.
constexpr int kBandRowsUp = 29;
// RowBand uses these two counts only while the pedigree column is the first shown column
// (m_nFirstColumn == 1).
constexpr int kBandRowsDown = 12;

// The array's order is the menu's order. ShowColumnMenu looks up an item's text by its id.
struct ColumnMenuItem {
    uint32_t id;
    const char* text;
};
// Menu 480, popup "ColMenu".
constexpr ColumnMenuItem kColumnMenu[] = {
    {res::ID_COLUMN_DELETE, "Delete"},          {res::ID_COLUMN_PROPERTIES, "Properties"},
    {res::ID_TEST_ERRORS, "Test Errors"},       {res::ID_COLUMN_ADJUSTMENT, "Adjustment"},
    {res::ID_COLUMN_STANDARDIZE, "Standardize"}, {res::ID_ADD_TRAIT_FACTORIZED, "Factorize"},
    {res::ID_ADD_TRAIT_MINOR_ALLELES, "N of MinAllele"}, {res::ID_PEDIGREE_MEAN, "Pedigree Mean"},
    {res::ID_PEDIGREE_MIN, "Pedigree Min"},     {res::ID_PEDIGREE_MAX, "Pedigree Max"},
    {res::ID_PEDIGREE_DIFF, "Pedigree Diff"},   {res::ID_PEDIGREE_DMAX, "Pedigree DMax"},
    {res::ID_COLUMN_PRINT, "Print"},
};

}  // namespace

// When set, ShowColumnMenu calls this with the menu and the global point instead of running
// menu.exec itself.
std::function<void(QMenu*, CPoint)> CVesku1View::s_trackPopupMenu;

// A CRect with right below left or bottom below top becomes an empty QRect, so it repaints
// nothing.
void CVesku1View::InvalidateRect(const CRect& r) {
    viewport()->update(QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height())));
}

// ---------------------------------------------------------------------------------------
// Geometry

int CVesku1View::LargestPosition(int headerBottom, int clientBottom, int rowHeight, int32_t rowCount) {
    // Scroll limit: the row count plus the negative number of rows between the header bottom and
    // the client bottom, with 20 pixels of slack. Example: header bottom 20, client bottom 420,
    // row height 20, 100 rows gives (20-420+20)/20 = -19, so 81.
    return (headerBottom - clientBottom + 20) / std::max(1, rowHeight) + rowCount;
}

// Walks leftwards from column range, subtracting widths from the space left after column 0. The
// first column that no longer fits ends the walk, and the column to its right is returned.
// Example: widths {50,100,100,100}, range 3, client 250: rest 200, then 100, 0, -100 at c=1, so 2.
// If every column fits, the result is range - 1.
int CVesku1View::LastFirstColumnOf(const std::vector<int32_t>& widths, int range, int clientWidth) {
    range = std::clamp(range, 0, static_cast<int>(widths.size()) - 1);
    int rest = clientWidth - widths[0];
    for (int c = range; c >= 1; --c) {
        rest -= widths[static_cast<size_t>(c)];
        if (rest < 0) return c + 1;
    }
    return range - 1;
}

// The visible height runs from the header's bottom to the client area's bottom.
int CVesku1View::LargestVPosition(int32_t rowCount) const {
    return LargestPosition(m_rcHeader.bottom, GetClientRect().bottom, m_nRowHeight, rowCount);
}

// m_nHScrollRange is the highest column this limit considers.
int CVesku1View::LastFirstColumn() const {
    return LastFirstColumnOf(m_nColWidth, m_nHScrollRange, GetClientRect().Width());
}

// Adds up the widths of shown columns from the left and returns the first column whose right edge
// passes x, or -1 past the last. Column 0 is always shown. Columns before m_nFirstColumn are
// skipped, and so are columns 3 to 6 while m_bShowInternal is 0. Example: widths 40 and 100, first
// column 1, x = 120 gives column 1.
int CVesku1View::HitTestColumn(int x) const {
    int right = 0;
    for (int c = 0; c < kMaxGridColumns; ++c) {
        if (c != 0 && (c < m_nFirstColumn || (m_bShowInternal == 0 && c >= 3 && c <= 6))) continue;
        right += m_nColWidth[c];
        if (right > x) return c;
    }
    return -1;
}

// Uses the same visibility rule as HitTestColumn, so the two agree. A hidden column gets the left
// edge of the next shown column.
int CVesku1View::ColumnLeft(int column) const {
    int left = 0;
    for (int c = 0; c < column && c < kMaxGridColumns; ++c) {
        if (c != 0 && (c < m_nFirstColumn || (m_bShowInternal == 0 && c >= 3 && c <= 6))) continue;
        left += m_nColWidth[c];
    }
    return left;
}

// The band spans the whole client width. With the pedigree column first, it grows by kBandRowsUp
// rows upward, never above the header, and by kBandRowsDown rows downward.
CRect CVesku1View::RowBand(int32_t row) const {
    const int width = GetClientRect().Width();
    CRect band{0, m_nRowsTop + row * m_nRowHeight, width, m_nRowsTop + (row + 1) * m_nRowHeight};
    if (m_nFirstColumn == 1) {
        band.top = std::max(m_rcHeader.bottom, band.top - kBandRowsUp * m_nRowHeight);
        band.bottom += kBandRowsDown * m_nRowHeight;
    }
    return band;
}

// Nothing happens without an editor or a selected row, or when the edit column is 0 or out of
// range.
void CVesku1View::MoveEditorOverCell(bool editedColumnShown) {
    if (m_pCellEditor == nullptr || m_nSelectedRow < 0 || m_nEditColumn <= 0 ||
        m_nEditColumn >= kMaxGridColumns)
        return;
    const int x = ColumnLeft(m_nEditColumn);
    // A column that is not shown gets zero width: the editor shrinks rather than being hidden.
    const int width = editedColumnShown ? m_nColWidth[m_nEditColumn] : 0;
    const int top = m_nRowsTop + m_nSelectedRow * m_nRowHeight;
    // This is the same geometry OpenCellEditor gives: one pixel narrower than the column and one
    // row high.
    m_pCellEditor->setGeometry(x, top, std::max(0, width - 1), m_nRowHeight);
}

// ---------------------------------------------------------------------------------------
// Header

void CVesku1View::OnNotify(const HeaderNotify& n) {
    // Only three header notifications are handled. Without a document or a header, nothing
    // happens.
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || m_wndHeader == nullptr) return;
    switch (n.code) {
        case NM_RCLICK: {
            // The global point in g_ptHeaderClick is mapped into viewport coordinates.
            // OnRButtonDown then opens the column menu as for a right click on the sheet.
            const QPoint p = viewport()->mapFromGlobal(QPoint(g_ptHeaderClick.x, g_ptHeaderClick.y));
            OnRButtonDown(static_cast<unsigned>(m_wndHeader->m_nLastFlags), {p.x(), p.y()});
            break;
        }
        case HDN_ENDTRACK: {
            const int b = n.item;
            if (b < 0 || b >= kMaxGridColumns) break;
            // A column the sheet does not show keeps width 0 even after a drag. This covers
            // columns scrolled off to the left and internal columns 3 to 6 while hidden. Column 0
            // is always shown.
            const bool hidden = b < m_nFirstColumn || (m_bShowInternal == 0 && b >= 3 && b <= 6);
            if (b != 0 && hidden) {
                SetHeaderItem(b, m_wndHeader->GetItemText(b), 0);
                break;
            }
            // Whole characters: a remainder above half a character rounds up.
            const int cw = std::max(1, m_nCharWidth);
            // Example: character width 8 and a drag to 29 pixels gives 3 characters with remainder
            // 5, which is above 4, so 32 pixels. A drag to 28 gives remainder 4 and stays at 24.
            // The max(1, …) avoids a division by zero.
            int chars = n.width / cw;
            if (n.width % cw > cw / 2) ++chars;
            m_nColWidth[b] = chars * cw;
            SetHeaderItem(b, m_wndHeader->GetItemText(b), m_nColWidth[b]);
            // The open editor follows its resized column.
            if (m_nSelectedRow >= 0 && m_nEditColumn > 0) MoveEditorOverCell();
            Invalidate();
            break;
        }
        case HDN_ITEMCLICK: {
            const int b = n.item;
            // Clicks on columns scrolled off to the left are ignored. Column 0 is always taken.
            if (!(b == 0 || b >= m_nFirstColumn)) break;
            if (const CImportSession* import = doc->m_pImport) {
                // During an import a click picks the import's column range. Shift extends the
                // range from the first picked column and passes reload false. A plain click makes
                // a one-column range and asks the panel to reload. Column 0 or a column past the
                // file's columns clears the range.
                if (b > 0 && b <= import->columnCount) {
                    if ((n.flags & MK_SHIFT) != 0) {
                        if (m_nImportColFirst < 0) m_nImportColFirst = b;
                        m_nImportColLast = b;
                        OnImportColumnChosen(b, false);
                    } else {
                        m_nImportColFirst = b;
                        m_nImportColLast = b;
                        OnImportColumnChosen(b, true);
                    }
                } else {
                    m_nImportColFirst = -1;
                    m_nImportColLast = -1;
                }
                Invalidate();
                break;
            }
            // Outside an import, a click on a trait column makes that trait the label shown in the
            // pedigree column's title. Any other column clears the label.
            const int k = b - kFixedColumns;
            m_pLabelTrait = k >= 0 && k < static_cast<int>(doc->traitList.size()) ? doc->traitList[k].get() : nullptr;
            UpdatePedigreeColumnTitle();
            break;
        }
        default: break;
    }
}

// The title becomes "Pedigree - " plus the trait's name, or just "Pedigree" without a label trait.
// Its width is 0 once column 1 is scrolled off. Columns 0 and 1 are repainted only while column 1
// is the first shown column.
void CVesku1View::UpdatePedigreeColumnTitle() {
    m_strColTitle[1] = "Pedigree";
    if (m_pLabelTrait != nullptr) m_strColTitle[1] += " - " + m_pLabelTrait->m_strName;
    SetHeaderItem(1, m_strColTitle[1], m_nFirstColumn < 2 ? m_nColWidth[1] : 0);
    if (m_nFirstColumn == 1) InvalidateRect({0, 0, m_nColWidth[0] + m_nColWidth[1], GetClientRect().bottom});
}

// ---------------------------------------------------------------------------------------
// Scrolling

void CVesku1View::OnHScroll(unsigned code, int pos) {
    // Column 0 stays fixed, so the first scrolled column moves only between 1 and LastFirstColumn.
    m_nFirstColumn = std::max(1, m_nFirstColumn);
    const int last = LastFirstColumn();
    const int before = m_nFirstColumn;
    // The flag stays 1 for the whole handler, including the OnUpdate call below.
    m_bHScrolling = 1;
    switch (code) {
        case SB_LINELEFT:
            if (m_nFirstColumn > 1) --m_nFirstColumn;
            break;
        case SB_LINERIGHT:
            if (m_nFirstColumn < last) ++m_nFirstColumn;
            break;
        case SB_THUMBPOSITION:
            // A thumb position of 0 counts as 1. The result is held to at most last, but never
            // below 1, even when last is 0.
            m_nFirstColumn = std::max(1, std::min(pos == 0 ? 1 : pos, last));
            break;
        default: break;  // page codes and thumb tracking leave the sheet where it is
    }
    if (m_nFirstColumn != before) {
        SetScrollPos(SB_HORZ, m_nFirstColumn);
        // Only a real change moves the scroll bar and rebuilds the sheet through OnUpdate.
        OnUpdate(nullptr, 0, nullptr);
    }
    if (m_wndHeader != nullptr) {
        const QRect g = m_wndHeader->geometry();
        // m_rcHeader is read again from the header widget after any update, because
        // LargestVPosition uses its bottom.
        m_rcHeader = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
    m_bHScrolling = 0;
    // The editor shrinks to zero width while its column is scrolled off to the left and regains
    // its width when the column returns.
    if (m_nSelectedRow >= 0 && m_nEditColumn > 0) MoveEditorOverCell(m_nEditColumn >= m_nFirstColumn);
}

void CVesku1View::OnVScroll(unsigned code, int pos) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    // During an import the rows are the import's lines except the last, as in OnLButtonDblClk.
    // Otherwise they are the individuals.
    const int32_t rowCount =
        doc->m_pImport != nullptr ? static_cast<int32_t>(doc->m_pImport->lines.size()) - 1 : doc->m_nIndividuals;
    const int largest = LargestVPosition(rowCount);
    const int old = GetScrollPos(SB_VERT);
    int position = old;
    switch (code) {
        case SB_LINEUP:
            if (position >= 1) --position;
            break;
        case SB_LINEDOWN:
            // A line down never passes LargestVPosition.
            if (position + 1 <= largest) ++position;
            break;
        case SB_THUMBPOSITION:
            // Never above the first row, even when every row fits.
            position = std::max(0, std::min(pos, largest));
            break;
        default: return;  // page codes and thumb tracking: nothing moves
    }
    // m_nRowsTop is the pixel top of row 0, used by every hit test. Example: scrolling from
    // position 5 to 6 with row height 20 gives dy = -20, moving all rows 20 pixels up.
    const int dy = (old - position) * m_nRowHeight;
    m_nRowsTop += dy;
    // The open editor moves with its row, as the rows' window content does.
    if (dy != 0 && m_pCellEditor != nullptr && m_pCellEditor->isVisible()) m_pCellEditor->move(m_pCellEditor->pos() + QPoint(0, dy));
    SetScrollPos(SB_VERT, position);
    // The sheet is repainted only when something moved.
    if (dy != 0) Invalidate();
}

void CVesku1View::OnSize(unsigned type, int cx, int cy) {
    // A wider window lowers LastFirstColumn. If the current first column is now past it, the sheet
    // scrolls back left to the largest allowed first column.
    CView::OnSize(type, cx, cy);
    if (m_wndHeader == nullptr) return;
    const int largest = LastFirstColumn();
    if (m_nFirstColumn > largest && largest >= 1) {
        m_nFirstColumn = largest;
        SetScrollPos(SB_HORZ, m_nFirstColumn);
        OnUpdate(nullptr, 0, nullptr);
    }
}

void CVesku1View::wheelEvent(QWheelEvent* event) {
    // One line code a wheel step, whatever the platform's lines per step.
    m_nWheelDelta += event->angleDelta().y();
    // Wheel deltas add up until a full step of 120 is reached. Example: a device sending 40 per
    // event scrolls one line every third event. Positive deltas scroll up.
    while (m_nWheelDelta >= 120) {
        m_nWheelDelta -= 120;
        OnVScroll(SB_LINEUP, 0);
    }
    while (m_nWheelDelta <= -120) {
        m_nWheelDelta += 120;
        OnVScroll(SB_LINEDOWN, 0);
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Double click and the pedigree mark

void CVesku1View::OnLButtonDblClk(unsigned, CPoint point) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    // The row index is the pixel distance below m_nRowsTop divided by the row height.
    const int32_t row = (point.y - m_nRowsTop) / std::max(1, m_nRowHeight);
    const CWorkArrays* wa = doc->Work_Array.get();
    if (wa != nullptr && !wa->ins.empty() && row >= 0 && row < doc->m_nIndividuals) {
        // ins[0] holds the pedigree count, and ins[k+1] is the first row of pedigree k. Walking
        // down from the last pedigree, the first start at or above the row finds the pedigree that
        // holds it.
        const int32_t pedigrees = std::min(wa->ins[0], wa->m_nPedigrees);
        for (int32_t k = pedigrees - 1; k >= 0; --k) {
            const int32_t first = wa->ins[k + 1];
            if (first > row) continue;
            // A double click on the marked pedigree clears the mark, and on any other pedigree it
            // marks that one, with m_nMarkedPedigree counted from 1. Example: ins = {3,0,4,9,12}
            // and row 6: k = 2 starts at 9 and is skipped, so k = 1 marks rows 4 to 8 as pedigree
            // 2.
            if (m_nMarkedFirstRow == first) {
                m_nMarkedFirstRow = m_nMarkedLastRow = m_nMarkedPedigree = -1;
            } else {
                m_nMarkedFirstRow = first;
                m_nMarkedLastRow = wa->ins[k + 2] - 1;
                m_nMarkedPedigree = k + 1;
            }
            Invalidate();
            break;
        }
    }
    // With a selected-pedigree mode set, every graph child window is repainted after the click.
    if (doc->m_nSelectedPedigreeMode != 0)
        for (CSampleChildWindow* w : doc->childWindows)
            if (w != nullptr && w->IsGraphWindow()) w->Repaint();
    // During an import a double click on a field offers its text as its column's mark of
    // a missing value; only the file's lines count, not the closing copy or what is below.
    if (const CImportSession* import = doc->m_pImport) {
        const int column = HitTestColumn(point.x);
        const int32_t lines = static_cast<int32_t>(import->lines.size()) - 1;
        // The sheet's columns count from 1 and the parser's fields from 0, hence column - 1.
        if (column <= 0 || column > import->columnCount || row < 0 || row >= lines) return;
        OnImportColumnChosen(column, true);
        OnImportMissingValue(column, import->parser.GetField(import->lines[static_cast<size_t>(row)], column - 1));
    }
}

// A negative pedigree means the selected row. The target row is scrolled to the top where
// LargestVPosition allows. A pedigree past the count, or a target outside the individuals, does
// nothing.
void CVesku1View::ScrollToPedigree(int32_t pedigree) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    const CWorkArrays* wa = doc->Work_Array.get();
    int32_t target = m_nSelectedRow;
    if (pedigree >= 0) {
        const int32_t pedigrees = wa != nullptr && !wa->ins.empty() ? std::min(wa->ins[0], wa->m_nPedigrees) : 0;
        if (pedigree >= pedigrees) return;
        target = wa->ins[pedigree + 1];
    }
    if (target < 0 || target >= doc->m_nIndividuals) return;
    const int old = GetScrollPos(SB_VERT);
    const int position = std::max(0, std::min(target, LargestVPosition(doc->m_nIndividuals)));
    // Example: moving from position 0 to 10 with row height 20 shifts m_nRowsTop 200 pixels up.
    m_nRowsTop -= (position - old) * m_nRowHeight;
    SetScrollPos(SB_VERT, position);
    m_nMarkedFirstRow = m_nMarkedLastRow = m_nMarkedPedigree = -1;
    // The mark was just cleared, so this double click in the middle of the target row always marks
    // its pedigree. At x = 0 it hits column 0, so the import branch of OnLButtonDblClk returns at
    // once.
    OnLButtonDblClk(0, {0, static_cast<int>(m_nRowsTop + (target + 0.5) * m_nRowHeight)});
    Invalidate();
}

// Runs Sample/Import by its command id through ExecuteCommand rather than calling OnSampleImport
// directly.
void CVesku1View::DoImport() { ExecuteCommand(this, res::ID_SAMPLE_IMPORT); }

// ---------------------------------------------------------------------------------------
// Clicks

void CVesku1View::CloseCellEditor() {
    if (m_pCellEditor != nullptr) m_pCellEditor->Close();
}

// Returns true when no editor is open. Otherwise OnOK commits the edit, and the result is whether
// the editor closed; false means it stayed open.
bool CVesku1View::EndCellEdit() {
    CCellEditDlg* ed = m_pCellEditor;
    if (ed == nullptr || !ed->isVisible()) return true;
    ed->OnOK();
    return !ed->isVisible();
}

bool CVesku1View::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    // Only a command that is run (not an update request or a look-up) and that the sheet or
    // its document takes: those are the ones that open their dialogs and panels over it.
    if (code == CN_COMMAND && info == nullptr && m_pCellEditor != nullptr && m_pCellEditor->isVisible()) {
        // The probe only asks whether a handler exists. If one does, the edit is committed first.
        // While the editor stays open, the command is swallowed and reported as handled.
        CmdHandlerInfo probe;
        if (CView::OnCmdMsg(id, code, nullptr, &probe) && !EndCellEdit()) return true;
    }
    return CView::OnCmdMsg(id, code, ui, info);
}

void CVesku1View::OnLButtonDown(unsigned, CPoint point) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    const int32_t previous = m_nSelectedRow;
    const int32_t row = (point.y - m_nRowsTop) / std::max(1, m_nRowHeight);
    // A click counts as on a row only at or below row 0's top and above the last individual.
    // During an import no row is selectable.
    const bool onRow = point.y >= m_nRowsTop && row < doc->m_nIndividuals && doc->m_pImport == nullptr;
    const int column = HitTestColumn(point.x);
    const int traits = static_cast<int>(doc->traitList.size());
    if (!onRow) {
        // Below the last row (or over the raw lines of an import) nothing is selected.
        CloseCellEditor();
        // A click below the rows clears the selection, except over column 1, which keeps it.
        if (doc->m_pImport == nullptr && column != 1) {
            m_nSelectedRow = -1;
            if (previous >= 0) InvalidateRect(RowBand(previous));
        }
        return;
    }
    m_nSelectedRow = row;
    // The editor's row follows the selection.
    if (m_pCellEditor != nullptr) m_pCellEditor->m_nEditRow = row;
    // A click on column 1 keeps the previous selection. Other fixed columns, and points right of
    // every column (-1), toggle: clicking the selected row again clears it.
    if (column < kFixedColumns) {
        CloseCellEditor();
        if (column == 1) {
            m_nSelectedRow = previous;
            return;
        }
        if (row == previous) m_nSelectedRow = -1;
    } else if (column - kFixedColumns >= traits) {
        CloseCellEditor();
    } else {
        OpenCellEditor(column, row);
    }
    // Both the new and the previous row bands are repainted. They are wider while the pedigree
    // column is shown first.
    InvalidateRect(RowBand(row));
    if (previous >= 0) InvalidateRect(RowBand(previous));
}

// Called only for a trait column and a row of an individual, so column - kFixedColumns indexes
// traitList. All three inputs are hidden first. The cell is loaded, and then only the input for
// the trait's type is shown.
void CVesku1View::OpenCellEditor(int column, int32_t row) {
    CVesku1Doc* doc = GetDocument();
    CCellEditDlg* ed = m_pCellEditor;
    if (ed == nullptr) return;
    m_nEditColumn = column;
    const TraitChar& trait = *doc->traitList[static_cast<size_t>(column - kFixedColumns)];
    ed->m_nEditRow = row;
    ed->m_nEditType = trait.m_nType;
    ed->m_nEditSlot = trait.m_nSlot;
    const int left = ColumnLeft(column);
    const int top = m_nRowsTop + row * m_nRowHeight;
    ed->setGeometry(left, top, std::max(0, m_nColWidth[column] - 1), m_nRowHeight);
    ed->show();
    ed->raise();
    QLineEdit* intEdit = ed->IntEdit();
    QLineEdit* realEdit = ed->RealEdit();
    QComboBox* list = ed->CodeList();
    for (QWidget* w : {static_cast<QWidget*>(intEdit), static_cast<QWidget*>(realEdit), static_cast<QWidget*>(list)})
        w->hide();
    ed->m_nEditChanged = 0;
    const int32_t slot = trait.m_nSlot;
    // A slot outside 0 to kMaxTraitColumns is never used as an index; such a cell reads as
    // missing.
    const bool hasSlot = slot >= 0 && slot < kMaxTraitColumns;
    QWidget* shown = nullptr;
    {
        // Loading the cell is not the user's change.
        const QSignalBlocker b1(intEdit), b2(realEdit), b3(list);
        switch (trait.m_nType) {
            case TraitChar::kInteger: {
                // A missing value leaves the field empty instead of showing the missing code.
                const int32_t v = hasSlot && doc->pmas[slot] != nullptr ? doc->pmas[slot][row] : kMissingInt;
                if (!IsMissing(v)) {
                    ed->m_nEditInt = v;
                    ed->UpdateData(false);
                } else {
                    ed->SetDlgItemText(CCellEditDlg::IDC_EDIT_INT, "");
                }
                shown = intEdit;
                break;
            }
            case TraitChar::kReal: {
                const float v = hasSlot && doc->pxmas[slot] != nullptr ? doc->pxmas[slot][row] : kMissingFloat;
                if (!IsMissing(v)) {
                    ed->m_fEditReal = v;
                    ed->UpdateData(false);
                } else {
                    ed->SetDlgItemText(CCellEditDlg::IDC_EDIT_REAL, "");
                }
                shown = realEdit;
                break;
            }
            case TraitChar::kText:
            case TraitChar::kMarker: {
                // Text and marker cells hold codes, where 0 means no value.
                const int32_t code = hasSlot && doc->ptextmas[slot] != nullptr ? doc->ptextmas[slot][row] : 0;
                list->clear();
                // A sorted list: the empty entry (code 0) first, then the names in order.
                std::vector<std::pair<std::string, int32_t>> items{{std::string(), 0}};
                if (trait.Phenotypes)
                    for (const auto& c : trait.Phenotypes->m_codes) items.emplace_back(c->m_strName, c->m_nCode);
                std::stable_sort(items.begin(), items.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (const auto& [name, c] : items) list->addItem(ToQt(name), c);
                int current = 0;
                // The current entry is found by name, not code, skipping the empty entry. If
                // several entries match, the last one wins, and no match selects the empty entry.
                if (code >= 1) {
                    const std::string name = trait.Phenotypes ? trait.Phenotypes->GetName(code) : std::string();
                    for (int i = 0; i < list->count(); ++i)
                        if (list->itemData(i).toInt() != 0 && FromQt(list->itemText(i)) == name) current = i;
                }
                list->setCurrentIndex(current);
                shown = list;
                break;
            }
            default: break;
        }
    }
    // The flag is cleared again after loading, so only changes made after this point count.
    ed->m_nEditChanged = 0;
    if (shown != nullptr) {
        // The shown input fills the whole editor and takes the focus. A type that is not handled
        // leaves every input hidden.
        shown->setGeometry(ed->rect());
        shown->show();
        shown->setFocus(Qt::MouseFocusReason);
    }
    ed->update();
}

void CVesku1View::OnRButtonDown(unsigned, CPoint point) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    const int column = HitTestColumn(point.x);
    const int k = column - kFixedColumns;
    // Only trait columns get the menu. The clicked trait also becomes the label trait.
    if (column < kFixedColumns || k >= static_cast<int>(doc->traitList.size())) return;
    m_pLabelTrait = doc->traitList[static_cast<size_t>(k)].get();
    const QPoint g = viewport()->mapToGlobal(QPoint(point.x, point.y));
    ShowColumnMenu(m_pLabelTrait, g.x(), g.y(), false);
}

// ---------------------------------------------------------------------------------------
// Column menu

std::vector<uint32_t> CVesku1View::ColumnMenuIds(int32_t traitType, int32_t alleles, bool fromSimulationView) {
    // Types below 4 drop Factorize and N of MinAllele. Types above 2 drop Adjustment, Standardize
    // and the five pedigree items. Type 4 with more than 2 alleles drops N of MinAllele, and the
    // simulation view drops Delete. Example: type 3 keeps Delete, Properties, Test Errors and
    // Print.
    std::vector<uint32_t> ids;
    for (const ColumnMenuItem& item : kColumnMenu) {
        const uint32_t id = item.id;
        if (id == res::ID_COLUMN_DELETE && fromSimulationView) continue;
        if (traitType < 4 && (id == res::ID_ADD_TRAIT_FACTORIZED || id == res::ID_ADD_TRAIT_MINOR_ALLELES)) continue;
        if (traitType > 2 && (id == res::ID_COLUMN_ADJUSTMENT || id == res::ID_COLUMN_STANDARDIZE ||
                              id == res::ID_PEDIGREE_MEAN || id == res::ID_PEDIGREE_DIFF ||
                              id == res::ID_PEDIGREE_DMAX || id == res::ID_PEDIGREE_MIN || id == res::ID_PEDIGREE_MAX))
            continue;
        if (traitType == 4 && alleles > 2 && id == res::ID_ADD_TRAIT_MINOR_ALLELES) continue;
        ids.push_back(id);
    }
    return ids;
}

void CVesku1View::ShowColumnMenu(TraitChar* trait, int x, int y, bool fromSimulationView) {
    if (trait == nullptr) return;
    // Allele count of the trait's first locus, or 0 when the trait has no loci.
    int32_t alleles = 0;
    if (trait->Loci && trait->Loci->GetLocusCount() > 0 && !trait->Loci->m_codes.empty())
        alleles = trait->Loci->GetLocus(0)->m_alleles.m_nCount;
    QMenu menu;
    menu.setObjectName("ColMenu");
    for (uint32_t id : ColumnMenuIds(trait->m_nType, alleles, fromSimulationView)) {
        if (!IsHandledCommand(id)) continue;  // no window of the program takes it yet
        const char* text = "";
        for (const ColumnMenuItem& item : kColumnMenu)
            if (item.id == id) text = item.text;
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(static_cast<uint>(id));
        // The commands travel the normal route to the active view.
        QObject::connect(a, &QAction::triggered, &menu, [id] {
            // The id reaches the main frame's OnCommand only when both the application and its
            // main window exist.
            if (CWinApp* app = AfxGetApp())
                if (CMDIFrameWnd* main = app->m_pMainWnd) main->OnCommand(id);
        });
    }
    // A menu left with no items is not shown.
    if (menu.actions().isEmpty()) return;
    if (s_trackPopupMenu)
        s_trackPopupMenu(&menu, {x, y});
    else
        menu.exec(QPoint(x, y));
}

}  // namespace orv
