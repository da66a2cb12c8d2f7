/*
 * The results-table window and the error-correlation window draw, scroll and run commands on grids
 * that CTableGrid and CErrCorelGrid compute. A canvas widget passes its paint, resize and
 * left-click events to its owning window. The window draws the grid row by row, scrolls by whole
 * columns and rows, and registers itself in the document's childWindows between Create and close.
 * Menu ids map to TableCommand values through one table. Each handler checks CommandEnabled
 * against the current state before acting. Reruns and diagrams go through static hooks that may be
 * empty. LayoutTable closes the window once its table or variant has left the document.
 */
#include "results/ui/childtable.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/core/symbolfont.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "res/appres.h"
#include "res/resource.h"
#include "results/tableexport.h"

namespace orv {

namespace {

// Registers the help contexts and topic names of both windows during static initialisation. The
// result is kept only so that the calls run.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CChildTable::kHelpContext, "results-table window") &&
                                          RegisterHelpTopic(CErrCorel::kHelpContext, "error-correlation window");

// Fills only the face, height and width of a LogFont. Every other field keeps its default.
LogFont Font(const char* face, int height, int width) {
    LogFont f;
    f.faceName = face;
    f.height = height;
    f.width = width;
    return f;
}

// Each entry pairs one command with its menu id.
struct CommandPair {
    TableCommand command;
    uint32_t id;
};
// The only place that maps commands to ids. CommandId and CommandOf both search it linearly, so a
// command left out has id 0 and no id maps to it.
constexpr CommandPair kCommands[] = {
    {TableCommand::ExportExcel, res::ID_EXPORT_TO_EXCEL},
    {TableCommand::ErrorFunction, res::ID_ERROR_FUNCTION},
    {TableCommand::DeleteColumn, res::ID_EDIT_DELETE},
    {TableCommand::ErrorsCorelation, res::ID_ERRORS_CORELATION},
    {TableCommand::Diagram, res::ID_TABLE_DIAGRAM},
    {TableCommand::Segregation, res::ID_SEGREGATION_CONVENTIONAL},
    {TableCommand::MarkerSegregation, res::ID_MARKER_SEGREGATION},
    {TableCommand::ModelBased, res::ID_LINKAGE_MODEL_BASED},
    {TableCommand::Jsl, res::ID_LINKAGE_JSL},
    {TableCommand::Jsld, res::ID_LINKAGE_JSLD},
    {TableCommand::Bivariate, res::ID_BIVARIATE},
    {TableCommand::VcUnivariate, res::ID_VC_UNIVARIATE},
    {TableCommand::VcBivariate, res::ID_VC_BIVARIATE},
    {TableCommand::QuasiUnivariate, res::ID_QUASI_UNIVARIATE},
    {TableCommand::QuasiBivariate, res::ID_QUASI_BIVARIATE},
};

// The Tools popup's second item names it.
bool IsToolsPopup(QAction* bar) {
    // A bar action with no menu, or a menu with fewer than two items, is not the popup. Otherwise
    // the second item's command id must be ID_ERROR_FUNCTION, which matches the order in which
    // MergeTools adds the items.
    QMenu* m = bar != nullptr ? bar->menu() : nullptr;
    if (m == nullptr || m->actions().size() < 2) return false;
    const QVariant id = m->actions().at(1)->property(kCommandIdProperty);
    return !id.isNull() && id.toUInt() == res::ID_ERROR_FUNCTION;
}

}  // namespace

// DrawLabel draws Greek row symbols in the first font and the sub- and superscripts in the second.
LogFont TableSymbolFont() { return Font("Times New Roman", 23, 10); }
LogFont TableScriptFont() { return Font("Courier New", 15, 5); }

// s_rerun reruns an analysis and returns true when the window should then close. s_rerunAvailable
// says whether a rerun command can run. s_openDiagram opens a diagram. Any of them may be empty:
// Rerun then does nothing, and OnUpdateCommand disables the commands that need them.
std::function<bool(CChildTable&, TableCommand)> CChildTable::s_rerun;
std::function<bool(TableCommand)> CChildTable::s_rerunAvailable;
std::function<bool(CChildTable&, const DiagramFields&)> CChildTable::s_openDiagram;

// Gives 0 for a command missing from kCommands.
uint32_t CChildTable::CommandId(TableCommand c) {
    for (const CommandPair& p : kCommands)
        if (p.command == c) return p.id;
    return 0;
}

// Leaves c untouched when the id is not in kCommands.
bool CChildTable::CommandOf(uint32_t id, TableCommand& c) {
    for (const CommandPair& p : kCommands)
        if (p.id == id) {
            c = p.command;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------
// Canvas

CTableCanvas::CTableCanvas(CChildTable* owner) : m_owner(owner) {
    // paintEvent fills its whole rect with white itself, so the widget is marked opaque and Qt
    // skips clearing the background first.
    setObjectName("CTableCanvas");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTableCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Drawing goes through a CDC wrapper over the painter, so the owner's Draw works the same in
    // both window types.
    CQtDC dc(this, &painter);
    m_owner->Draw(dc);
}

void CTableCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Passes the new size on so that the owner can decide again whether the scroll bars are
    // needed.
    m_owner->OnSize(width(), height());
}

void CTableCanvas::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects a column. Every press still reaches QWidget.
    if (event->button() == Qt::LeftButton)
        m_owner->OnLButtonDown(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------
// Window

BEGIN_COMMAND_MAP(CChildTable, CMDIChildWnd)
    ON_COMMAND(res::ID_EXPORT_TO_EXCEL, OnExportToExcel)
    ON_COMMAND(res::ID_ERROR_FUNCTION, OnErrorFunction)
    ON_COMMAND(res::ID_EDIT_DELETE, OnDeleteColumn)
    ON_COMMAND(res::ID_ERRORS_CORELATION, OnErrorsCorelation)
    ON_COMMAND(res::ID_TABLE_DIAGRAM, OnDiagram)
    ON_COMMAND_RANGE(res::ID_SEGREGATION_CONVENTIONAL, res::ID_SEGREGATION_CONVENTIONAL, OnRerun)
    ON_COMMAND_RANGE(res::ID_MARKER_SEGREGATION, res::ID_MARKER_SEGREGATION, OnRerun)
    ON_COMMAND_RANGE(res::ID_LINKAGE_MODEL_BASED, res::ID_LINKAGE_MODEL_BASED, OnRerun)
    ON_COMMAND_RANGE(res::ID_LINKAGE_JSL, res::ID_LINKAGE_JSLD, OnRerun)
    ON_COMMAND_RANGE(res::ID_BIVARIATE, res::ID_BIVARIATE, OnRerun)
    ON_COMMAND_RANGE(res::ID_VC_UNIVARIATE, res::ID_VC_UNIVARIATE, OnRerun)
    ON_COMMAND_RANGE(res::ID_VC_BIVARIATE, res::ID_VC_BIVARIATE, OnRerun)
    ON_COMMAND_RANGE(res::ID_QUASI_UNIVARIATE, res::ID_QUASI_BIVARIATE, OnRerun)
    ON_UPDATE_COMMAND_UI(res::ID_EXPORT_TO_EXCEL, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ERROR_FUNCTION, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_DELETE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ERRORS_CORELATION, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_TABLE_DIAGRAM, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_MARKER_SEGREGATION, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_MODEL_BASED, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(res::ID_LINKAGE_JSL, res::ID_LINKAGE_JSLD, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_BIVARIATE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VC_UNIVARIATE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VC_BIVARIATE, OnUpdateCommand)
    ON_UPDATE_COMMAND_UI_RANGE(res::ID_QUASI_UNIVARIATE, res::ID_QUASI_BIVARIATE, OnUpdateCommand)
END_COMMAND_MAP()

CChildTable::CChildTable() {
    setObjectName("CChildTable");
}

CChildTable::~CChildTable() {
    // Takes away the Tools popup and leaves the document's list even when no closeEvent came
    // first. Both calls do nothing when already done, because m_bToolsMerged and m_bInDocument
    // guard them.
    MergeTools(false);
    LeaveDocument();
}

bool CChildTable::OnCreateClient(CCreateContext*) {
    // The client is a two-by-two grid: the canvas at top left, the vertical bar to its right and
    // the horizontal bar below it. Both bars start hidden until UpdateScrollRanges finds that the
    // grid overflows.
    auto* client = new QWidget();
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_canvas = new CTableCanvas(this);
    m_hbar = new QScrollBar(Qt::Horizontal);
    m_vbar = new QScrollBar(Qt::Vertical);
    m_hbar->setObjectName("HorizontalBar");
    m_vbar->setObjectName("VerticalBar");
    grid->addWidget(m_canvas, 0, 0);
    grid->addWidget(m_vbar, 0, 1);
    grid->addWidget(m_hbar, 1, 0);
    m_hbar->hide();
    m_vbar->hide();
    // Whole columns and whole rows, never past the last useful first one.
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) {
        // The bar's range is the count of laid-out columns, which can exceed LastFirstColumn. A
        // value beyond it is pushed back, and that push fires valueChanged again with the clamped
        // value. Only that second call stores firstColumn and repaints. For example, with last 3
        // and a drag to 5, setValue(3) reruns this lambda with v 3.
        const int last = Geometry().LastFirstColumn(m_canvas->width());
        const int first = std::clamp(v, 0, last);
        if (first != v) {
            m_hbar->setValue(first);
            return;
        }
        Geo().firstColumn = first;
        m_canvas->update();
    });
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) {
        // Rows follow the same clamp-and-reenter rule as columns, against LastFirstRow for the
        // canvas height.
        const int last = Geometry().LastFirstRow(m_canvas->height());
        const int first = std::clamp(v, 0, last);
        if (first != v) {
            m_vbar->setValue(first);
            return;
        }
        Geo().firstRow = first;
        m_canvas->update();
    });
    setWidget(client);
    return true;
}

bool CChildTable::Create(CMDIFrameWnd* mainFrame, const CRect& rect) {
    // The document, the table and the main frame must be set before Create, or it fails without
    // creating anything.
    if (m_pDoc == nullptr || m_pTable == nullptr || mainFrame == nullptr) return false;
    // Made while the active window is maximised, it opens maximised too.
    const CMDIChildWnd* active = mainFrame->MDIGetActive();
    const bool maximised = active != nullptr && active->isMaximized();
    if (!LoadFrame(mainFrame, nullptr)) return false;
    setWindowIcon(res::LoadIcon(kIconId));
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // Only tables of a type above 0 get allele names, taken from the trait whose key is the
    // table's second key.
    m_grid.alleles = m_pTable->m_nType > 0 ? MarkerAlleles(*m_pDoc, m_pTable->m_nSecondKey) : AlleleNames{};
    // The title is the table's name plus its description. OwnVariant supplies the variant of an
    // error-correlation window, which adds that variant's name.
    m_strTitle = m_pTable->GetName() + TableDescription(*m_pTable, OwnVariant());
    setWindowTitle(QString::fromStdString(m_strTitle + " - " + m_pDoc->GetTitle()));
    // The window is registered before the first layout. If that layout closes the window,
    // closeEvent's LeaveDocument still removes it from the list.
    m_pDoc->childWindows.push_back(this);
    m_bInDocument = true;
    // A failed layout has already called close(). Returning true keeps a caller from treating the
    // window as never created and deleting it too.
    if (!LayoutTable()) return true;  // closing already
    // A table window's own place follows its grid. Among maximised windows it opens
    // maximised like them, that place kept for when it is restored: the workspace maximises
    // a window shown while the active one is, so it is restored to be placed first.
    showNormal();
    // A second showNormal covers a window still maximised after the first, so that Place works on
    // the normal geometry.
    if (isMaximized()) showNormal();
    Place();
    // The place just computed is kept as the geometry the window returns to when restored.
    if (maximised) showMaximized();
    return true;
}

void CChildTable::Place() {
    // Without an MDI area there is nothing to place against, so the window keeps its geometry.
    QMdiArea* area = GetMDIFrame() != nullptr ? GetMDIFrame()->MdiArea() : nullptr;
    if (area == nullptr) return;
    const QSize client = area->viewport()->size();
    int left = 0;
    if (m_pSampleView != nullptr && m_pSampleView->isVisible())
        left = m_pSampleView->mapTo(area->viewport(), QPoint(0, 0)).x() - 20;
    left = std::clamp(left, 0, std::max(0, client.width() - 100));
    // The frame's decoration around the grid's area.
    const int dw = std::max(0, width() - m_canvas->width() - (m_vbar->isVisible() ? m_vbar->width() : 0));
    const int dh = std::max(0, height() - m_canvas->height() - (m_hbar->isVisible() ? m_hbar->height() : 0));
    int w = client.width() - left, h = client.height() - 30;
    const GridGeometry& g = Geometry();
    const int barW = m_vbar->sizeHint().width(), barH = m_hbar->sizeHint().height();
    // A grid narrower than the room gets its own width. Otherwise the grid will scroll sideways,
    // and the height grows by the horizontal bar, never past the viewport. For example, with room
    // 800 and fullWidth plus dw 600, w becomes 600.
    if (g.fullWidth + dw < w) w = g.fullWidth + dw;
    else h = std::min(h + barH, client.height());
    // A shorter grid gets its own height, plus the horizontal bar's height when the width does not
    // hold the whole grid. Otherwise the width grows by the vertical bar's width, never past the
    // room right of left. The window's top is always 0.
    if (g.fullHeight + dh < h) h = g.fullHeight + dh + (g.fullWidth + dw >= w ? barH : 0);
    else w = std::min(w + barW, client.width() - left);
    setGeometry(left, 0, w, h);
    UpdateScrollRanges();
    m_canvas->update();
}

void CChildTable::UpdateScrollRanges() {
    if (m_canvas == nullptr) return;
    GridGeometry& g = Geo();
    const int cw = m_canvas->width(), ch = m_canvas->height();
    // The bars have hysteresis. A hidden bar appears only once the grid is at least 40 pixels
    // larger than the canvas, and a shown bar stays while the grid is at least the canvas's size.
    // For a 500-pixel canvas, a hidden bar shows at 540 and a shown bar hides at 499. Hiding also
    // scrolls back to the first column.
    if (g.fullWidth < cw + 40 && !(m_hbar->isVisible() && g.fullWidth >= cw)) {
        g.firstColumn = 0;
        m_hbar->setRange(0, 0);
        m_hbar->hide();
    } else {
        // After a resize the first column is pulled back so that no useful column is left off the
        // right. The range still spans every laid-out column, and the valueChanged lambda clamps
        // whatever is dragged.
        g.firstColumn = std::min(g.firstColumn, g.LastFirstColumn(cw));
        m_hbar->setRange(0, g.columnsLaidOut);
        m_hbar->setValue(g.firstColumn);
        m_hbar->show();
    }
    // Rows use the same hysteresis as columns, against the canvas height.
    if (g.fullHeight < ch + 40 && !(m_vbar->isVisible() && g.fullHeight >= ch)) {
        g.firstRow = 0;
        m_vbar->setRange(0, 0);
        m_vbar->hide();
    } else {
        g.firstRow = std::min(g.firstRow, g.LastFirstRow(ch));
        m_vbar->setRange(0, g.rowsLaidOut);
        m_vbar->setValue(g.firstRow);
        m_vbar->show();
    }
}

void CChildTable::OnSize(int, int) {
    UpdateScrollRanges();
    if (m_canvas != nullptr) m_canvas->update();
}

// Each call clears the selected position and variant. The window is closed, only once thanks to
// m_bClosing, when the document is gone, the table is no longer in it, or Layout finds no
// variants. After that, every call returns false at once.
bool CChildTable::LayoutTable() {
    m_nSelected = -1;
    m_pSelectedVariant = nullptr;
    if (m_bClosing) return false;
    CQtDC measure(m_canvas, nullptr);
    // Text is measured in the canvas's font through a DC with no painter. The lambda captures
    // measure by reference, so tm must not outlive this call.
    const TextMeasure tm = [&](const std::string& s) { return measure.GetTextExtent(s); };
    if (m_pDoc == nullptr || !HasTable(*m_pDoc, m_pTable) || !m_grid.Layout(*m_pTable, tm)) {
        m_bClosing = true;
        close();
        return false;
    }
    return true;
}

void CChildTable::SelectColumn(int column) {
    m_nSelected = -1;
    m_pSelectedVariant = nullptr;
    m_bSelectedHasErrors = false;
    // A column outside the table's variants, including the -1 that HitColumn returns outside every
    // column, clears the selection. A valid column keeps the variant object itself, so that
    // SelectedVariant can later check that it is still in the table.
    if (m_pTable != nullptr && column >= 0 && column < static_cast<int>(m_pTable->m_variants.size())) {
        m_nSelected = column;
        m_pSelectedVariant = m_pTable->m_variants[static_cast<size_t>(column)].get();
        m_bSelectedHasErrors = HasStandardErrors(*m_pSelectedVariant);
    }
    if (m_canvas != nullptr) m_canvas->update();
}

const Arch_column* CChildTable::SelectedVariant() const {
    // The error-correlation window's own variant always wins. Otherwise the selected variant
    // counts only while VariantPosition still finds it, so deleting it meanwhile leaves nothing
    // selected.
    if (const Arch_column* own = OwnVariant()) return own;
    if (m_pTable == nullptr || VariantPosition(*m_pTable, m_pSelectedVariant) < 0) return nullptr;
    return m_pSelectedVariant;
}

void CChildTable::OnLButtonDown(int x, int y) { SelectColumn(Geometry().HitColumn(x, y)); }

// Draws a label inside a column that starts at x and has the given width. errorWindow switches to
// the vertical offsets of the matrix.
void CChildTable::DrawLabel(CDC& dc, const RowLabel& l, int x, int y, int width, bool errorWindow) {
    const LogFont normal = dc.GetCurrentFont();
    const int sx = x + width / 3;
    std::string symbol = l.symbol;
    CSize sym;
    if (l.greek != 0) {
        // A Greek symbol is converted by SymbolFontText and measured in the symbol font, so that
        // the scripts start where the drawn glyph ends.
        symbol = SymbolFontText(l.symbol);
        dc.SelectFont(TableSymbolFont());
        sym = dc.GetTextExtent(symbol);
        // The Greek letters of the symbol font sit higher in the grid than in the matrix.
        dc.TextOut(sx, errorWindow ? y : y - 4, symbol);
    } else {
        sym = dc.GetTextExtent(symbol);
        dc.TextOut(sx, y, symbol);
    }
    // The superscript close to the symbol and raised, the subscript after it and lowered, as
    // the workbook writes the label: the two never share a column of pixels, whatever the
    // fonts' heights, and sigma squared AD reads so rather than as one blot of digits.
    dc.SelectFont(TableScriptFont());
    // The superscript starts at the end of the symbol and the subscript after the superscript. For
    // example, with a symbol 12 wide and a superscript 8 wide, they start at sx plus 12 and sx
    // plus 20. The grid raises the superscript 3 pixels and lowers the subscript 8; the matrix
    // uses 1 and 10.
    int scriptX = sx + sym.cx;
    if (!l.superscript.empty()) {
        dc.TextOut(scriptX, errorWindow ? y - 1 : y - 3, l.superscript);
        scriptX += dc.GetTextExtent(l.superscript).cx;
    }
    if (!l.subscript.empty()) dc.TextOut(scriptX, errorWindow ? y + 10 : y + 8, l.subscript);
    // Restores the caller's font. The callers reselect it after each call as well.
    dc.SelectFont(normal);
}

void CChildTable::Draw(CDC& dc) {
    const GridGeometry& g = m_grid.geo;
    // Draws nothing before the first layout has set rowHeight, or when there are no columns.
    if (g.rowHeight == 0 || m_grid.columns.empty()) return;
    dc.SetBkMode(TRANSPARENT);
    const LogFont normal = dc.GetCurrentFont();
    const int rh = g.rowHeight, lw = g.labelWidth;
    const std::vector<int> rows = m_grid.ShownRowList();
    // The label column.
    int x = kGridMargin, y = kGridMargin;
    dc.Rectangle(x, y, x + lw, y + rh);
    dc.TextOut(x, y, " Parameter ");
    y += rh;
    // Rows before firstRow are skipped without moving y, so the first visible row sits right under
    // the header, which never scrolls. Rectangles start one pixel higher so that the borders of
    // neighbouring rows overlap.
    for (size_t k = 0; k < rows.size(); ++k) {
        if (static_cast<int>(k) < g.firstRow) continue;
        dc.Rectangle(x, y - 1, x + lw, y + rh);
        DrawLabel(dc, m_grid.labels[static_cast<size_t>(rows[k])], x, y, lw, false);
        dc.SelectFont(normal);
        y += rh;
    }
    // The LH label row is drawn for every type but 3. A column draws its value there only when
    // hasLogLikelihood is set.
    if (m_grid.type != 3) {
        dc.Rectangle(x, y - 1, x + lw, y + rh);
        dc.TextOut(x + lw / 3, y, "LH ");
    }
    // The variant columns.
    x = kGridMargin + lw;
    // Columns before firstColumn are skipped, and the first visible column starts right after the
    // label column.
    for (size_t c = static_cast<size_t>(std::max(g.firstColumn, 0)); c < m_grid.columns.size(); ++c) {
        const GridColumn& col = m_grid.columns[c];
        const int w = col.width;
        const bool selected = static_cast<int>(c) == m_nSelected;
        // SaveDC and RestoreDC wrap each column, so the selected column's white text, white
        // two-pixel pen and black brush do not carry over to the next one.
        const int saved = dc.SaveDC();
        if (selected) {
            dc.SetTextColor(RGB(255, 255, 255));
            LogPen pen;
            pen.style = PS_SOLID;
            pen.width = 2;
            pen.color = RGB(255, 255, 255);
            dc.SelectPen(pen);
            LogBrush brush;
            brush.color = RGB(0, 0, 0);
            dc.SelectBrush(brush);
        } else {
            dc.SetTextColor(RGB(0, 0, 0));
        }
        // Each cell's rectangle starts one pixel left and above, to share borders with its
        // neighbours. The mark is right-aligned so that it ends at x plus w.
        auto cellAt = [&](int top, const std::string& text, const std::string& mark) {
            dc.Rectangle(x - 1, top - 1, x + w, top + rh);
            dc.TextOut(x, top, text);
            if (!mark.empty()) dc.TextOut(x + w - dc.GetTextExtent(mark).cx, top, mark);
        };
        y = kGridMargin;
        cellAt(y, col.header, std::string());
        y += rh;
        for (size_t k = 0; k < col.cells.size(); ++k) {
            if (static_cast<int>(k) < g.firstRow) continue;
            const GridCell& cell = col.cells[k];
            // A cell that is not drawn still takes up its row, which keeps the cells level with
            // their labels.
            if (cell.drawn) cellAt(y, cell.text, cell.mark);
            y += rh;
        }
        if (col.hasLogLikelihood) cellAt(y, col.logLikelihood, std::string());
        dc.RestoreDC(saved);
        x += w;
    }
}

void CChildTable::OnMDIActivate(bool active) {
    // On activation the table is laid out again, so changes made while the window was inactive
    // appear. A window that closes at that point merges no tools. Deactivation only takes the
    // popup away.
    if (active && !LayoutTable()) return;
    if (active) {
        UpdateScrollRanges();
        m_canvas->update();
    }
    MergeTools(active);
}

void CChildTable::MergeTools(bool active) {
    CMDIFrameWnd* main = GetMDIFrame();
    if (main == nullptr) return;
    QMenuBar* bar = main->menuBar();
    const QList<QAction*> actions = bar->actions();
    // Gives null past the last action of the bar.
    auto at = [&](int i) { return i < actions.size() ? actions.at(i) : nullptr; };
    if (active) {
        m_bToolsMerged = true;
        // The flag is set before the check, so a window that finds a popup already at place 1 or 2
        // still counts as holding it.
        if (IsToolsPopup(at(1)) || IsToolsPopup(at(2))) return;
        // The popup is owned by the bar. Its items follow the order that IsToolsPopup checks, and
        // their states are refreshed each time it is about to show.
        auto* tools = new QMenu(QString::fromLatin1(kToolsText), bar);
        tools->setObjectName("ToolsPopup");
        main->AddCommandAction(tools, res::ID_EXPORT_TO_EXCEL, "Export to Excel");
        main->AddCommandAction(tools, res::ID_ERROR_FUNCTION, "Error Function");
        main->AddCommandAction(tools, res::ID_EDIT_DELETE, "Delete Column");
        main->AddCommandAction(tools, res::ID_ERRORS_CORELATION, "Errors Corelation");
        main->AddCommandAction(tools, res::ID_TABLE_DIAGRAM, "Diagram");
        connect(tools, &QMenu::aboutToShow, main, [main, tools] { main->UpdateMenuCommandUI(tools); });
        // Inserted before the bar's third action, so it becomes the third menu. It is appended
        // when the bar has fewer actions.
        if (QAction* before = at(2)) bar->insertMenu(before, tools);
        else bar->addMenu(tools);
    } else {
        // Only the window whose popup it is takes it away: a table window that closes or
        // goes after another table window became active leaves that one its popup.
        if (!m_bToolsMerged) return;
        m_bToolsMerged = false;
        // Removes the first of places 1 and 2 that holds the popup. The menu is deleted later,
        // after it has left the bar.
        for (int i : {1, 2})
            if (IsToolsPopup(at(i))) {
                QMenu* m = at(i)->menu();
                bar->removeAction(at(i));
                m->deleteLater();
                break;
            }
    }
    bar->update();
}

void CChildTable::Repaint() {
    if (m_canvas != nullptr) m_canvas->update();
}

// Forgets the document. LeaveDocument then does nothing, and the next LayoutTable closes the
// window.
void CChildTable::OnDocumentGone() {
    m_pDoc = nullptr;
    m_bInDocument = false;
}

bool CChildTable::OnHelpInfo() {
    ShowHelp(kHelpFile, HelpContext());
    return true;
}

void CChildTable::LeaveDocument() {
    // Does nothing when the window is not registered or has no document, so the destructor and
    // closeEvent can both call it.
    if (!m_bInDocument || m_pDoc == nullptr) return;
    auto& list = m_pDoc->childWindows;
    // The list holds pointers to the base type, so the search needs the cast.
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
    m_bInDocument = false;
}

void CChildTable::closeEvent(QCloseEvent* event) {
    MergeTools(false);
    LeaveDocument();
    CMDIChildWnd::closeEvent(event);
}

// ---------------------------------------------------------------------------------------
// Commands

TableCommandState CChildTable::CommandState() const {
    TableCommandState s;
    s.doc = m_pDoc;
    s.table = m_pTable;
    // selected is the variant's current position found by identity. It is -1 when nothing is
    // selected or the variant has been deleted.
    s.errorCorrelation = IsErrorCorrelation();
    s.selected = -1;
    if (m_pTable != nullptr) {
        s.selected = VariantPosition(*m_pTable, SelectedVariant());
    }
    // Comes from the last SelectColumn.
    s.selectedHasErrors = m_bSelectedHasErrors;
    return s;
}

void CChildTable::OnUpdateCommand(CCmdUI* pCmdUI) {
    TableCommand c;
    if (!CommandOf(pCmdUI->m_nID, c)) return;
    bool enabled = CommandEnabled(c, CommandState());
    // Beyond CommandEnabled, a rerun needs s_rerunAvailable to accept it. Error Function needs a
    // rerun command for the table's type that is itself available. Diagram needs s_openDiagram to
    // be set.
    if (enabled && IsRerun(c)) enabled = s_rerunAvailable && s_rerunAvailable(c);
    if (enabled && c == TableCommand::ErrorFunction) {
        TableCommand rerun;
        enabled = ErrorFunctionRerun(m_pTable->m_nType, rerun) && s_rerunAvailable && s_rerunAvailable(rerun);
    }
    if (enabled && c == TableCommand::Diagram) enabled = static_cast<bool>(s_openDiagram);
    pCmdUI->Enable(enabled);
}

void CChildTable::OnExportToExcel() {
    // The grid as the window shows it; a table gone from the document exports nothing.
    if (!CommandEnabled(TableCommand::ExportExcel, CommandState())) return;
    ExportToExcel();
}

// Checks nothing itself, so the document and the table must be set, as OnExportToExcel ensures
// first.
void CChildTable::ExportToExcel() { ExportTableToExcel(m_pDoc->GetTitle(), m_strTitle, *m_pTable, m_grid); }

// Exports nothing when the window has no variant.
void CErrCorel::ExportToExcel() {
    if (m_pVariant != nullptr) ExportErrCorelToExcel(m_pDoc->GetTitle(), m_strTitle, *m_pVariant, m_matrix);
}

void CChildTable::OnRerun(uint32_t id) {
    TableCommand c;
    if (!CommandOf(id, c) || !CommandEnabled(c, CommandState())) return;
    Rerun(c);
}

// Does nothing without the hook. When the hook reports that the window should close, the window is
// marked as closing first, so that LayoutTable no longer lays it out or closes it again.
void CChildTable::Rerun(TableCommand c) {
    if (!s_rerun) return;
    if (s_rerun(*this, c)) {
        m_bClosing = true;
        close();
    }
}

void CChildTable::OnErrorFunction() {
    TableCommand rerun;
    if (m_pTable == nullptr || !CommandEnabled(TableCommand::ErrorFunction, CommandState()) ||
        !ErrorFunctionRerun(m_pTable->m_nType, rerun))
        return;
    // The rerun is marked as an Error Function request only for the length of this call.
    m_bErrorRequest = true;
    Rerun(rerun);
    m_bErrorRequest = false;
}

void CChildTable::OnDeleteColumn() {
    if (m_pDoc == nullptr || !CommandEnabled(TableCommand::DeleteColumn, CommandState())) return;
    // The variant is taken before the confirmation box appears.
    const Arch_column* v = SelectedVariant();
    if (MessageBox(kMsgAreYouSure, "ORV", MB_OKCANCEL) != IDOK) return;
    // When DeleteVariant returns true, the window drops its table, refreshes every view and
    // closes. Otherwise the grid is laid out again and scrolled back to the first row.
    if (DeleteVariant(*m_pDoc, *m_pTable, v)) {
        m_pTable = nullptr;
        m_pDoc->UpdateAllViews(nullptr);
        m_bClosing = true;
        close();
        return;
    }
    LayoutTable();
    GridGeometry& g = Geo();
    g.firstRow = 0;
    UpdateScrollRanges();
    m_vbar->setValue(0);
    m_canvas->update();
}

void CChildTable::OnErrorsCorelation() {
    const Arch_column* v = SelectedVariant();
    if (v == nullptr || !CommandEnabled(TableCommand::ErrorsCorelation, CommandState())) return;
    // The new window shares this window's document, sample view and table, and keeps the variant
    // by identity. It is sized to the workspace viewport. If creation fails it is deleted later;
    // if it succeeds, the document's m_nModelWindows grows by one.
    auto* w = new CErrCorel();
    w->m_pDoc = m_pDoc;
    w->m_pSampleView = m_pSampleView;
    w->m_pTable = m_pTable;
    w->m_pVariant = v;
    CMDIFrameWnd* main = GetMDIFrame();
    QMdiArea* area = main != nullptr ? main->MdiArea() : nullptr;
    const QSize client = area != nullptr ? area->viewport()->size() : QSize();
    if (!w->Create(main, CRect{0, 0, client.width(), client.height()})) {
        w->deleteLater();
        return;
    }
    ++m_pDoc->m_nModelWindows;
}

void CChildTable::OnDiagram() {
    // Works only for tables of type 14 and only when the hook is set. If BuildDiagramFields fails,
    // the insufficient-columns message is shown instead.
    if (m_pTable == nullptr || m_pTable->m_nType != 14 || !s_openDiagram) return;
    DiagramFields f;
    if (!BuildDiagramFields(*m_pTable, m_strTitle, f)) {
        MessageBox(kMsgInsufficientColumns, std::string(), MB_OK);
        return;
    }
    s_openDiagram(*this, f);
}

// ---------------------------------------------------------------------------------------
// The error-correlation window

bool CErrCorel::LayoutTable() {
    // Closes the window, once, when its table has left the document or its variant has left the
    // table. Otherwise the matrix is rebuilt from the variant.
    m_nSelected = -1;
    if (m_bClosing) return false;
    const int at = (m_pDoc != nullptr && HasTable(*m_pDoc, m_pTable)) ? VariantPosition(*m_pTable, m_pVariant) : -1;
    if (at < 0) {
        m_bClosing = true;
        close();
        return false;
    }
    CQtDC measure(m_canvas, nullptr);
    m_matrix.Layout(*m_pTable, *m_pVariant, [&](const std::string& s) { return measure.GetTextExtent(s); });
    return true;
}

void CErrCorel::Draw(CDC& dc) {
    const GridGeometry& g = m_matrix.geo;
    if (g.rowHeight == 0) return;
    dc.SetBkMode(TRANSPARENT);
    const LogFont normal = dc.GetCurrentFont();
    const int rh = g.rowHeight, lw = g.labelWidth;
    dc.Rectangle(kGridMargin, kGridMargin, kGridMargin + lw, kGridMargin + rh);
    dc.TextOut(kGridMargin, kGridMargin, " Parameter ");
    const std::vector<int> rows = m_matrix.ShownRowList();
    // Labels down the left and along the top.
    int y = kGridMargin + rh, hx = kGridMargin + lw;
    // Each shown row k gives a label on the left once k reaches firstRow. It also gives the top
    // label of matrix column k, when that column has a width and k reaches firstColumn. So the top
    // labels repeat the row labels but scroll with the columns.
    for (size_t k = 0; k < rows.size(); ++k) {
        const RowLabel& l = m_matrix.labels[static_cast<size_t>(rows[k])];
        if (static_cast<int>(k) >= g.firstRow) {
            dc.Rectangle(kGridMargin, y - 1, kGridMargin + lw, y + rh);
            DrawLabel(dc, l, kGridMargin, y, lw, true);
            dc.SelectFont(normal);
            y += rh;
        }
        if (k < g.widths.size() && static_cast<int>(k) >= g.firstColumn) {
            const int w = g.widths[k];
            dc.Rectangle(hx, kGridMargin - 1, hx + w, kGridMargin + rh);
            DrawLabel(dc, l, hx, kGridMargin, w, true);
            dc.SelectFont(normal);
            hx += w;
        }
    }
    // The lower triangle.
    y = kGridMargin + rh;
    // Matrix rows before firstRow are skipped without moving y. Within a row, cells start at
    // firstColumn and each takes the width of its matrix column.
    for (size_t r = 0; r < m_matrix.matrix.size(); ++r) {
        if (static_cast<int>(r) < g.firstRow) continue;
        int x = kGridMargin + lw;
        const auto& cells = m_matrix.matrix[r].cells;
        for (size_t h = static_cast<size_t>(std::max(g.firstColumn, 0)); h < cells.size(); ++h) {
            const int w = g.widths[h];
            dc.Rectangle(x, y - 1, x + w, y + rh);
            dc.TextOut(x, y, cells[h]);
            x += w;
        }
        y += rh;
    }
}

// Gives null once OnDocumentGone has run.
CDocument* CChildTable::GetFrameDocument() const { return m_pDoc; }

}  // namespace orv
