/*
 * Draws and handles the right pane of the Simulation window, which shows one of four displays
 * chosen by displayMode: the sample grid inherited from CVesku1View, the active model's iterations
 * table, the correlation matrix, or the serial run panel. OnDraw, the mouse handlers and OnUpdate
 * branch on that mode. Other windows ask for a display through the document's
 * requestedDisplayMode, which OnUpdate applies once and then resets. OnInitialUpdate creates the
 * parameter header, the run panel and the serialRun object, which the run commands need. Every
 * read of the run's records takes LockRecords, and the destructor stops the run's worker before
 * the view goes.
 */
#include "app/simulview.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/sampleheader.h"
#include "app/simrules.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/modalrunner.h"
#include "res/resource.h"
#include "serial/analysismodels.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "serial/ui/lhratiodlg.h"
#include "archive/partialcorrel.h"
#include "simul/markersetdoc.h"
#include "simul/serialexport.h"
#include "simul/simcommands.h"
#include "simul/pvaluereport.h"
#include "simul/runset.h"
#include "simul/simuldoc.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/jointdistribdlg.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/pvaluedlg.h"
#include "simul/ui/serialruncommands.h"
#include "simul/ui/simulrundlg.h"
#include "simul/ui/simulsetdlg.h"
#include "simul/ui/statvaluedlg.h"

namespace orv {

namespace {
// Each table cell's outline pen.
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The shadow lines on the right and bottom of a row-number button.
constexpr COLORREF kDarkGrey = RGB(100, 100, 100);
}  // namespace

// The Simulation window's commands; the serial run's, the run set's, the reports' and the
// pedigree-set commands join with their windows. The rule rows are those of the view's own
// rules (app/simrules.h).
BEGIN_COMMAND_MAP(CSimulView, CVesku1View)
    ON_COMMAND(res::ID_MODEL_PARAMETERS, OnModelParameters)
    ON_COMMAND(res::ID_SIMUL_ANALOG, OnSimulAnalog)
    ON_COMMAND(res::ID_CORRELATIONS, OnCorrelations)
    ON_COMMAND(res::ID_NEW_LH_RATIO, OnNewLHRatio)
    ON_COMMAND(res::ID_CLEAR_ITERATIONS, OnClearIterations)
    ON_COMMAND(res::ID_NEW_STAT_VALUE, OnNewStatValue)
    ON_COMMAND(res::ID_NEW_JOINT_DISTRIBUTION, OnNewJointDistribution)
    ON_COMMAND(res::ID_NEW_JOINT_TYPE1, OnNewJointType1)
    ON_COMMAND(res::ID_SERIAL_RUN, OnSerialRun)
    ON_COMMAND(res::ID_SERIAL_CANCEL, OnSerialCancel)
    ON_COMMAND(res::ID_VIEW_STATISTICS, OnIterationStatistics)
    ON_UPDATE_COMMAND_UI(res::ID_VIEW_STATISTICS, OnUpdateSimCommand)
    ON_COMMAND(res::ID_SERIAL_RUN_SET, OnSerialRunSet)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_RUN_SET, OnUpdateSerialRunSet)
    ON_COMMAND(res::ID_SERIAL_EXPORT_EXCEL, OnSerialExportExcel)
    ON_COMMAND(res::ID_LINKAGE_MODEL_BASED, OnLinkageModelBased)
    ON_COMMAND(res::ID_LINKAGE_JSL, OnLinkageJsl)
    ON_COMMAND(res::ID_LINKAGE_JSLD, OnLinkageJsld)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_RUN, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_CANCEL, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_MODEL_PARAMETERS, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SIMUL_ANALOG, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_CORRELATIONS, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_EXPORT_EXCEL, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_LH_RATIO, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_CLEAR_ITERATIONS, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_STAT_VALUE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_JOINT_DISTRIBUTION, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_JOINT_TYPE1, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_PEDIGREES_EDIT, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_BIVARIATE_SIM, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FORMULA, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_STANDARDIZED, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_SEX, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_MODEL_BASED, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_JSL, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_JSLD, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_MARKER_SEGREGATION, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_TDT, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_INTERVAL_LINKAGE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_BIVARIATE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_TRIANGLE_MATRIX, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_MARKERS, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_MISSING_MEAN, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FACTORIZED, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TEXT, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TABLE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_HAPLOTYPE_RECOVER, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VC_UNIVARIATE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VC_BIVARIATE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_PRINCIPAL_PHENOTYPE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_QUASI_UNIVARIATE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_QUASI_BIVARIATE, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_ANALYSIS, OnUpdateSimCommand)
    ON_UPDATE_COMMAND_UI(res::ID_BI_CROSS_SECTIONAL, OnUpdateSimCommand)
    ON_COMMAND(res::ID_PEDIGREES_EDIT, OnPedigreesEdit)
    ON_COMMAND(res::ID_PEDIGREES_ASCERTAINMENT, OnPedigreesAscertainment)
    ON_UPDATE_COMMAND_UI(res::ID_PEDIGREES_ASCERTAINMENT, OnUpdateSimCommand)
    ON_COMMAND(res::ID_ADD_TRAIT_BIVARIATE_SIM, OnAddTraitBivariateSim)
END_COMMAND_MAP()

CSimulView::CSimulView() { setObjectName("CSimulView"); }

CSimulView::~CSimulView() {
    // A run's worker reaches this view through the host: stop it and wait for its end while
    // the view and its panel still exist.
    if (serialRun) {
        // The hooks are cleared first, so the worker no longer calls into this view. runSet is
        // released before serialRun because it was built on serialRun->Run().
        serialRun->Host().onRepaint = nullptr;
        serialRun->Host().onClose = nullptr;
        runSet.reset();
        serialRun->CancelAndWait();
        serialRun.reset();
    }
}

// Returns null when the view's document is not a CSimulDoc.
CSimulDoc* CSimulView::GetSimulDoc() const { return dynamic_cast<CSimulDoc*>(GetDocument()); }

// ---------------------------------------------------------------------------------------
// Child windows by display mode

void CSimulView::ShowParamHeader(bool show) {
    // The header does not exist until OnInitialUpdate, so before then these calls do nothing.
    if (paramHeader == nullptr) return;
    paramHeader->setVisible(show);
    paramHeader->setEnabled(show);
}

void CSimulView::ShowSampleHeader(bool show) {
    if (m_wndHeader == nullptr) return;
    m_wndHeader->setVisible(show);
    m_wndHeader->setEnabled(show);
}

void CSimulView::OnSerialRun() {
    // Does nothing until OnInitialUpdate has created serialRun.
    if (!serialRun) return;
    displayMode = kSimShowRunPanel;
    // Any open cell editor is closed because the sample grid is hidden for the run panel.
    CloseCellEditor();
    ShowSampleHeader(false);
    ShowParamHeader(false);
    ShowRunPanel(true);
    Invalidate();
    serialRun->OnSerialRun();
}

void CSimulView::OnSerialCancel() {
    if (serialRun) serialRun->OnSerialCancel();
}

void CSimulView::ShowRunPanel(bool show) {
    if (runPanel == nullptr) return;
    runPanel->setVisible(show);
    runPanel->setEnabled(show);
}

void CSimulView::ResetHorizontal() {
    // The scroll range runs from 0 to columnCount, and the first shown data column is 1. Column 0,
    // the row number, is always drawn.
    SetScrollRange(SB_HORZ, 0, columnCount);
    m_nHScrollRange = columnCount;
    m_nFirstColumn = 1;
    SetScrollPos(SB_HORZ, 1);
}

void CSimulView::FitLHColumn() {
    const int column = LHColumn();
    if (column < 0 || static_cast<size_t>(column) >= m_nColWidth.size()) return;
    CClientDC dc(viewport());
    dc.SelectFont(m_font);
    // The cell's face ends four pixels short of its right edge.
    const int needed = dc.GetTextExtent(SimValueText(-12345.678)).cx + 6;
    m_nColWidth[static_cast<size_t>(column)] = std::max(m_nColWidth[static_cast<size_t>(column)], needed);
}

void CSimulView::SyncParamHeaderItems() {
    if (paramHeader == nullptr) return;
    for (int i = 0; i < kSimColumns; ++i) {
        // Columns scrolled off to the left get width 0; with m_nFirstColumn 3, columns 1 and 2 are
        // zero wide while columns 0 and 3 onward keep their widths. Only items whose width differs
        // are set again.
        const int width = i >= 1 && i < m_nFirstColumn ? 0 : m_nColWidth[static_cast<size_t>(i)];
        if (paramHeader->GetItemWidth(i) != width) paramHeader->SetItem(i, std::string(), width);
    }
    paramHeader->viewport()->update();
}

// ---------------------------------------------------------------------------------------
// First display and updates

void CSimulView::OnInitialUpdate() {
    // The view starts in the sample display.
    displayMode = kSimShowSample;
    CVesku1View::OnInitialUpdate();
    m_nFirstColumn = 1;
    if (m_wndHeader != nullptr) m_wndHeader->m_onNotify = [this](const HeaderNotify& n) { OnHeaderNotify(n, false); };
    // The header is created only once, even if OnInitialUpdate runs again.
    if (paramHeader == nullptr) {
        paramHeader = new CParamHeaderCtrl(viewport());
        paramHeader->setObjectName(QString::number(kParamHeaderId));
        paramHeader->setGeometry(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
        paramHeader->SetItemCount(kSimColumns);
        for (int i = 0; i < kSimColumns; ++i) paramHeader->SetItem(i, std::string(), m_nColWidth[static_cast<size_t>(i)]);
        columns.Reset();
        paramHeader->labels = columns.titles;
        paramHeader->labelCount = kSimColumns;
        paramHeader->m_onNotify = [this](const HeaderNotify& n) { OnHeaderNotify(n, true); };
    }
    ShowParamHeader(false);
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    // The tree's View() and the document's other windows reach this view through m_pView.
    doc->m_pView = this;
    missingBound = 1e8f;
    // A document with neither individuals nor an individual list is set up as a new one.
    if (doc->m_nIndividuals == 0 && doc->indList.empty()) OnNewDocumentSet();
    if (runPanel == nullptr) {
        runPanel = new CSimulRunDlg(this);
        runPanel->CreateAsChild(viewport(), false);
        runPanel->move(0, 0);
        // The run commands get the document, this view and the panel, and are created together
        // with the panel, only once.
        serialRun = std::make_unique<CSerialRunCommands>(*doc, this, runPanel);
        serialRun->Host().onRepaint = [this] {
            // A repaint request refreshes every view of the document as well as this one.
            if (CSimulDoc* d = GetSimulDoc()) d->UpdateAllViews(nullptr);
            Invalidate();
        };
        // After a stop on a corrupted file; queued, so the run's end handler returns before
        // the frame (and this view with its run) goes.
        serialRun->Host().onClose = [this] {
            // The QPointer drops the close if the frame is gone before the timer fires. With
            // `this` as the timer's context, Qt also drops the call when the view is destroyed
            // first.
            QPointer<CMDIChildWnd> frame(GetParentFrame());
            QTimer::singleShot(0, this, [frame] {
                if (frame) frame->OnClose();
            });
        };
        // The panel starts from the document's mode: its P-value threshold and "Save
        // Statistics Only", and the iterations it holds.
        serialRun->Run().ShowCounters(0);
    }
    ShowRunPanel(false);
    {
        // The analogue channels of every model's recorded values, which the analogue
        // presentation and the result formulas read.
        auto lock = LockRecords(*doc);
        // The lock is held only for the loop over the models, which builds each one's parameter
        // map.
        for (const auto& m : doc->computeModels) BuildSerialParamMap(*m);
    }
    if (displayMode == kSimShowRunPanel) {
        ShowRunPanel(true);
        ShowSampleHeader(false);
    }
    // The correlation statistics are computed up front, so the correlation display has data before
    // the first command.
    ComputeCorrelationStatistics(*doc, correlation);
}

int32_t CSimulView::SetModelColumns(const CComputeModel* model) {
    if (model == nullptr) return 0;
    // The serial run's labels (Greek symbols with their marks and analogue channels);
    // column 0 keeps "No.".
    SerialColumns serial;
    // The module's function is called by its qualified name, because the member of the same name
    // would otherwise hide it.
    orv::SetModelColumns(model, analogue != 0, serial);
    columns.Reset();
    // The loop stops at the table width or the label count, whichever is smaller; with 5 labels,
    // columns 1 to 4 are set. Column 1 is replaced only by a non-empty label. A column is marked
    // only when its mark is exactly 1, and channels are taken from column 2 onward.
    for (int32_t c = 1; c < kSimColumns && c < static_cast<int32_t>(serial.labels.size()); ++c) {
        const size_t i = static_cast<size_t>(c);
        if (c > 1 || !serial.labels[i].text.empty()) columns.titles[c] = serial.labels[i];
        columns.titles[c].pressed = static_cast<char>(serial.marked[i] == 1 ? 1 : 0);
        if (c >= 2) columns.channels[c] = serial.channels[i];
    }
    // Always returns 0.
    return 0;
}

void CSimulView::OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) {
    // The panel's notes follow the process-wide switches.
    if (runPanel != nullptr) runPanel->UpdateControls();
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || m_wndHeader == nullptr) {
        CVesku1View::OnUpdate(sender, hint, hintObject);
        return;
    }
    // 1. The iterations table of the active model.
    if (displayMode == kSimShowIterations && doc->activeModel != nullptr) {
        ShowRunPanel(false);
        ShowSampleHeader(false);
        ShowParamHeader(true);
        SetModelColumns(doc->activeModel);
        columnCount = IterationColumnCount(*doc->activeModel);
        SetScrollRange(SB_HORZ, 0, columnCount);
        m_nHScrollRange = columnCount;
        Invalidate();
    }
    // 2. A display another window asked for.
    if (doc->requestedDisplayMode >= 0) {
        const int32_t requested = doc->requestedDisplayMode;
        // A request for the mode already shown changes nothing, yet it is still cleared below.
        if (requested != displayMode) {
            displayMode = requested;
            if (requested == kSimShowSample) {
                ShowRunPanel(false);
                ShowSampleHeader(true);
                ShowParamHeader(false);
                // The sample display has one column per trait plus the fixed columns.
                columnCount = static_cast<int32_t>(doc->traitList.size()) + kFixedColumns;
                ResetHorizontal();
            } else if (requested == kSimShowRunPanel) {
                ShowSampleHeader(false);
                ShowParamHeader(false);
                ShowRunPanel(true);
            } else if (requested == kSimShowIterations) {
                ShowRunPanel(false);
                ShowSampleHeader(false);
                ShowParamHeader(true);
                if (doc->activeModel != nullptr) {
                    SetModelColumns(doc->activeModel);
                    columnCount = IterationColumnCount(*doc->activeModel);
                }
                ResetHorizontal();
            }
            Invalidate();
        }
        doc->requestedDisplayMode = -1;
    }
    // The correlation display recomputes its statistics on every update.
    if (displayMode == kSimShowCorrelations) ComputeCorrelationStatistics(*doc, correlation);
    // 3. Horizontal fit.
    const int lastFirst = LastFirstColumnOf(m_nColWidth, columnCount, GetClientRect().Width());
    if (displayMode != kSimShowSample && m_nFirstColumn > std::max(1, lastFirst)) {
        m_nFirstColumn = std::max(1, lastFirst);
        SetScrollPos(SB_HORZ, m_nFirstColumn);
        Invalidate();
    }
    // 4. Vertical fit.
    int32_t rows = 0;
    {
        auto lock = LockRecords(*doc);
        rows = TableRowCount();
    }
    const int last = std::max(0, LargestVPosition(rows));
    // A vertical position past the last row puts the table back at the top.
    if (GetScrollPos(SB_VERT) > last) {
        m_nRowsTop = m_rcHeader.bottom;
        SetScrollPos(SB_VERT, 0);
        Invalidate();
    }
    // 5. The sample view's update (it lays out the sample's columns); the tables keep their
    // own column count and position.
    const int32_t keepCount = columnCount, keepRange = m_nHScrollRange, keepTop = m_nRowsTop;
    const int keepPos = GetScrollPos(SB_VERT);
    CVesku1View::OnUpdate(sender, hint, hintObject);
    if (displayMode != kSimShowSample) {
        columnCount = keepCount;
        m_nHScrollRange = keepRange;
        SetScrollRange(SB_HORZ, 0, keepRange);
        SetScrollRange(SB_VERT, 0, std::max(last, 0));
        m_nRowsTop = keepTop;
        SetScrollPos(SB_VERT, keepPos);
        ShowSampleHeader(false);
    } else {
        columnCount = m_nHScrollRange;
    }
    // 6. The parameter header's items follow the widths.
    if (displayMode == kSimShowIterations) FitLHColumn();
    SyncParamHeaderItems();
    // An editor left from the sample display would store into a sample nobody sees.
    if (displayMode != kSimShowSample) CloseCellEditor();
}

// ---------------------------------------------------------------------------------------
// Scrolling, header notifications, double click

int32_t CSimulView::TableRowCount() const {
    const CSimulDoc* doc = GetSimulDoc();
    // Without a Simulation document there are no rows.
    return doc != nullptr ? SimRowCount(*doc, displayMode) : 0;
}

void CSimulView::OnVScroll(unsigned code, int pos) {
    CSimulDoc* doc = GetSimulDoc();
    // The sample display scrolls as the base view does, and only the tables use this stepping.
    if (doc == nullptr || displayMode == kSimShowSample) {
        CVesku1View::OnVScroll(code, pos);
        return;
    }
    int32_t rows = 0;
    {
        auto lock = LockRecords(*doc);
        rows = TableRowCount();
    }
    const int largest = LargestVPosition(rows);
    const int old = GetScrollPos(SB_VERT);
    int position = old;
    // Only line up, line down and a thumb drop move the table; paging and thumb tracking are
    // ignored. A thumb position is clamped to the range 0 to largest.
    switch (code) {
        case SB_LINEUP:
            if (position > 0) --position;
            break;
        case SB_LINEDOWN:
            if (position + 1 <= largest) ++position;
            break;
        case SB_THUMBPOSITION: position = std::max(0, std::min(pos, largest)); break;
        default: return;
    }
    // The rows move by whole row heights: going from position 3 to 5 with 16-pixel rows lowers
    // m_nRowsTop by 32.
    m_nRowsTop += (old - position) * m_nRowHeight;
    SetScrollPos(SB_VERT, position);
    if (position != old) Invalidate();
}

void CSimulView::OnHeaderNotify(const HeaderNotify& n, bool fromParamHeader) {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    // A drag that ends on either header sets the same width in both headers and in m_nColWidth. A
    // column scrolled off to the left is kept at width 0.
    if (n.code == HDN_ENDTRACK) {
        const int b = n.item;
        if (b < 0 || b >= kSimColumns) return;
        const int width = b >= 1 && b < m_nFirstColumn ? 0 : std::max(0, n.width);
        m_nColWidth[static_cast<size_t>(b)] = width;
        if (m_wndHeader != nullptr) m_wndHeader->SetItem(b, m_wndHeader->GetItemText(b), width);
        if (paramHeader != nullptr) paramHeader->SetItem(b, std::string(), width);
        if (m_nSelectedRow != -1) {
            // The editor's column indexes the 300-entry tables.
            m_nEditColumn = ClampEditorColumn(m_nEditColumn);
            MoveEditorOverCell();
        }
        Invalidate();
        return;
    }
    if (!fromParamHeader) {
        // Every other notice from the sample header goes to the base view.
        OnNotify(n);
        return;
    }
    if (n.code != HDN_ITEMCLICK) return;
    CComputeModel* model = doc->activeModel;
    if (model == nullptr) return;
    const int c = n.item;
    // Column 0 is the number; a TDT model has no log-likelihood to mark in column 1. Column
    // c is flag c - 1 in both presentations (flag 0 the log-likelihood or its analogue),
    // the flag the header's marks and the export read.
    const int t = model->kind == 3 ? 1 : 0;
    if (c <= t || c >= kSimColumns) return;
    ParamLabel& title = columns.titles[c];
    title.pressed = static_cast<char>(title.pressed == 1 ? 0 : 1);
    // The header mark still toggles when the flag index is beyond kMaxValues, but no flag is
    // stored.
    if (c - 1 < CComputeModel::kMaxValues) {
        if (analogue != 0)
            model->exportAnalog[c - 1] = title.pressed;
        else
            model->exportEstimate[c - 1] = title.pressed;
    }
    paramHeader->viewport()->update();
}

void CSimulView::OnLButtonDblClk(unsigned flags, CPoint point) {
    // Outside the sample display, double clicks and right clicks are ignored.
    if (displayMode == kSimShowSample) CVesku1View::OnLButtonDblClk(flags, point);
}

void CSimulView::OnLButtonDown(unsigned flags, CPoint point) {
    if (displayMode == kSimShowSample) {
        CVesku1View::OnLButtonDown(flags, point);
        return;
    }
    // In the table displays a left click only closes any open cell editor.
    CloseCellEditor();
}

void CSimulView::OnRButtonDown(unsigned flags, CPoint point) {
    if (displayMode == kSimShowSample) CVesku1View::OnRButtonDown(flags, point);
}

// ---------------------------------------------------------------------------------------
// Drawing

void CSimulView::OnDraw(CDC* pDC) {
    if (displayMode == kSimShowSample) {
        CVesku1View::OnDraw(pDC);
        return;
    }
    // The run panel display draws nothing here, because the panel is a child widget.
    if (displayMode == kSimShowIterations || displayMode == kSimShowCorrelations) DrawTables(pDC);
}

void CSimulView::DrawTables(CDC* pDC) {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || pDC == nullptr) return;
    // The font, pen, brush and background mode are saved here and restored at the end.
    const LogFont oldFont = pDC->SelectFont(m_font);
    const LogPen ownPen = pDC->GetCurrentPen();
    const LogBrush ownBrush = pDC->GetCurrentBrush();
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int rowHeight = std::max(1, m_nRowHeight);
    // Rows are drawn only while their top edge lies between 0 and kSimMaxDrawnRows row heights.
    const int bottom = kSimMaxDrawnRows * rowHeight;
    const int left = m_rcHeader.left - 1;
    std::vector<int> rowBottoms;

    auto cell = [&](int x, int y, int width, int column, bool filled, COLORREF fill, const std::string& text) {
        DrawTableCell(pDC, x, y, width, column, filled ? LogBrush{BS_SOLID, fill, 0} : ownBrush, text);
    };
    // Column 0 is always shown; the other columns are shown only from m_nFirstColumn on.
    auto visible = [&](int column) { return column == 0 || column >= m_nFirstColumn; };

    // The lock is held for the whole drawing, grid included, because it is released only when the
    // function returns.
    auto lock = LockRecords(*doc);
    if (displayMode == kSimShowIterations && doc->activeModel != nullptr) {
        const int32_t id = doc->activeModel->modelId;
        const auto& iterations = doc->seance.iterations;
        for (size_t i = 0; i < iterations.size(); ++i) {
            const int y = m_nRowsTop + static_cast<int>(i) * rowHeight;
            if (y < 0 || y >= bottom) continue;
            const CIteration& it = *iterations[i];
            const CResult* result = it.FindResult(id);
            // An iteration without a result for this model still gets a row, with as many columns
            // as IterationDrawnColumns gives for a null result.
            const int drawn = IterationDrawnColumns(result);
            int x = left;
            for (int j = 0; j < drawn && j < kSimColumns; ++j) {
                if (!visible(j)) continue;
                const int width = m_nColWidth[static_cast<size_t>(j)];
                cell(x, y, width, j, false, 0,
                     IterationCellText(static_cast<int32_t>(i), j, it, result, analogue != 0, columns.channels));
                x += width;
            }
            // Only drawn rows add a bottom edge, so the grid's horizontal lines match the visible
            // rows.
            rowBottoms.push_back(y + rowHeight);
        }
    } else if (displayMode == kSimShowCorrelations) {
        const int32_t n = correlation.n;
        for (int32_t s = 0; s < n; ++s) {
            const int y = m_nRowsTop + s * rowHeight;
            if (y < 0 || y >= bottom) continue;
            int x = left;
            // The matrix has column 0 plus n columns; with n = 3 it draws 4 columns, limited to
            // kSimColumns.
            for (int k = 0; k <= n && k < kSimColumns; ++k) {
                if (!visible(k)) continue;
                const int width = m_nColWidth[static_cast<size_t>(k)];
                COLORREF fill = 0;
                // A cell is filled only when CorrelationCellFill says so; otherwise it keeps the
                // context's own brush.
                const bool filled = CorrelationCellFill(*doc, s, k, fill);
                cell(x, y, width, k, filled, fill, CorrelationCellText(correlation, s, k));
                x += width;
            }
            rowBottoms.push_back(y + rowHeight);
        }
    }
    // The grid, with the context's own pen.
    pDC->SelectPen(ownPen);
    DrawTableGrid(pDC, left, bottom, rowBottoms);
    pDC->SelectBrush(ownBrush);
    pDC->SelectPen(ownPen);
    pDC->SetBkMode(oldMode);
    pDC->SelectFont(oldFont);
}

void CSimulView::DrawTableCell(CDC* pDC, int x, int y, int width, int column, const LogBrush& fill,
                               const std::string& text) const {
    const int rowHeight = std::max(1, m_nRowHeight);
    pDC->SelectPen(LogPen{PS_SOLID, 1, kWhite});
    if (column == 0) {
        // The row's number on a push-button face.
        const CRect r{x + 2, y - 1, x + width - 5, y + rowHeight};
        pDC->SelectBrush(LogBrush{BS_SOLID, kSimGrey, 0});
        pDC->Rectangle(r);
        pDC->SelectPen(LogPen{PS_SOLID, 1, kDarkGrey});
        // The dark right and bottom edges drawn over the white outline give the number cell its
        // button look.
        pDC->MoveTo(r.right - 2, r.top);
        pDC->LineTo(r.right - 2, r.bottom - 1);
        pDC->LineTo(r.left, r.bottom - 1);
    } else {
        pDC->SelectBrush(fill);
        // A data cell's box is inset 3 pixels on the left and 4 on the right.
        pDC->Rectangle(CRect{x + 3, y, x + width - 4, y + rowHeight});
    }
    if (!text.empty()) pDC->TextOut(x, y, text);
}

void CSimulView::DrawTableGrid(CDC* pDC, int left, int bottom, const std::vector<int>& rowBottoms) const {
    // Right edges follow the same rule as the cells: with widths 40, 60 and 60 and first column 2,
    // the edges fall at left+40 and left+100.
    int total = left;
    std::vector<int> rightEdges;
    for (int c = 0; c < kSimColumns; ++c) {
        if (c != 0 && c < m_nFirstColumn) continue;
        total += m_nColWidth[static_cast<size_t>(c)];
        rightEdges.push_back(total);
    }
    for (int y : rowBottoms) {
        // Each row's line sits one pixel above its bottom and runs from x 0 to the last right
        // edge.
        pDC->MoveTo(0, y - 1);
        pDC->LineTo(total, y - 1);
    }
    for (int x : rightEdges) {
        pDC->MoveTo(x, m_rcHeader.bottom);
        pDC->LineTo(x, m_rcHeader.bottom + bottom);
    }
}

// ---------------------------------------------------------------------------------------
// Commands

void CSimulView::OnModelParameters() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    // Without an active model, the first model becomes active.
    if (doc->activeModel == nullptr && !doc->computeModels.empty()) doc->activeModel = doc->computeModels.front().get();
    const bool changed = displayMode != kSimShowIterations;
    displayMode = kSimShowIterations;
    analogue = 0;
    // The horizontal position is reset only when switching into this display; repeating the
    // command keeps the scroll. OnUpdate then sets the columns through its iterations step.
    if (changed) ResetHorizontal();
    OnUpdate(nullptr, 0, nullptr);
    Invalidate();
}

void CSimulView::OnSimulAnalog() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    if (doc->activeModel == nullptr && !doc->computeModels.empty()) doc->activeModel = doc->computeModels.front().get();
    const bool changed = displayMode != kSimShowIterations;
    displayMode = kSimShowIterations;
    // The same table as the parameters command, but drawn from the analogue channels.
    analogue = 1;
    if (changed) ResetHorizontal();
    OnUpdate(nullptr, 0, nullptr);
    Invalidate();
}

void CSimulView::OnCorrelations() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    displayMode = kSimShowCorrelations;
    CloseCellEditor();
    ShowRunPanel(false);
    ShowParamHeader(true);
    ShowSampleHeader(false);
    ComputeCorrelationStatistics(*doc, correlation);
    columns.SetCorrelationTitles(doc->nPositions);
    // There is one column per position plus the number column, limited to the table width.
    columnCount = std::min(kSimColumns, correlation.n + 1);
    SyncParamHeaderItems();
    Invalidate();
}

void CSimulView::OnNewLHRatio() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    CLHRatioTestDlg dlg;
    // The dialog lists every model of the document with its name, id, kind and initial source.
    for (const auto& m : doc->computeModels) dlg.m_models.push_back({m->GetName(), m->modelId, m->kind, m->initSource});
    // A marker set analyses its real sample once per marker: it simulates no critical values.
    dlg.m_bMarkerSet = dynamic_cast<CMarkerSetDoc*>(doc) != nullptr;
    if (RunModal(dlg) != IDOK) return;
    LHRatioChoice choice;
    choice.freeModelId = dlg.freeModelId;
    choice.limitedModelId = dlg.limitedModelId;
    choice.df = dlg.df;
    choice.simulate = dlg.simulate;
    choice.relError = dlg.relError;
    // When AddLHRatio returns null, the document is neither marked modified nor updated.
    if (AddLHRatio(*doc, choice) == nullptr) return;
    doc->SetModifiedFlag(true);
    doc->UpdateAllViews(nullptr);
}

void CSimulView::OnClearIterations() { ClearIterationsOf(false); }

void CSimulView::ClearIterationsOf(bool runSet) {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    if (SimDocumentBusy(*doc)) {
        MessageBox(kMsgRunInProgress, std::string(), MB_OK);
        return;
    }
    // A run set's clear skips the confirmation, and the short circuit means no message box is
    // shown for it.
    if (runSet || MessageBox(kMsgAreYouSure, std::string(), MB_OKCANCEL) == IDOK) {
        BeforeClearIterations();
        ClearIterations(*doc);
        // The panel's counters show the emptied analysis (through the run's host, so a run
        // set's thread reaches the panel on the user-interface thread).
        if (serialRun) serialRun->Run().ShowCounters(0);
        if (!runSet) doc->UpdateAllViews(nullptr);
    }
    // Whatever the answer, the next Run adds nothing until the user types a number. A run
    // set (its own thread) sets its own count.
    if (!runSet && runPanel != nullptr) {
        runPanel->itersAdded = 0;
        runPanel->UpdateData(false);
    }
}

void CSimulView::OnNewStatValue() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    // A null statistic makes the dialog create a new one.
    CStatValueDlg dlg(*doc, nullptr);
    if (RunModal(dlg) == IDOK) doc->UpdateAllViews(nullptr);
}

void CSimulView::OnNewJointDistribution() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    // The Joint Type 1 command opens the same dialog, with true as its second argument.
    CJointDistribDlg dlg(*doc, false);
    RunModal(dlg);
}

void CSimulView::OnNewJointType1() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    CJointDistribDlg dlg(*doc, true);
    RunModal(dlg);
}

void CSimulView::OpenPValueDialog(CJointDistrib* joint, const std::string& report) {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || joint == nullptr) return;
    // Only a distribution the document still has (one deleted during a list import is gone).
    if (std::none_of(doc->statValues.begin(), doc->statValues.end(), [joint](const auto& s) { return s.get() == joint; }))
        return;
    // The context is created once per view and reused for later dialogs on this document.
    if (!pValueContext) pValueContext = std::make_unique<CPValueContext>(*doc);
    CPValueContext* context = pValueContext.get();
    // The import's end (or its cancel) shows the dialog again, once the import's own
    // handlers have returned; the next import of the sheet is an ordinary one.
    QPointer<CSimulView> self(this);
    // The reopen hook takes the QPointer and the context, not `this`, and queues the call, so it
    // does nothing once the view is gone. The import fields are cleared before the dialog opens
    // again.
    context->reopen = [self, context](const std::string& text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, context, text] {
                if (!self) return;
                self->m_import.keyMode = 0;
                self->m_import.pValueContext = nullptr;
                self->OpenPValueDialog(context->jointDistrib, text);
            },
            Qt::QueuedConnection);
    };
    CPValueDlg dlg(*doc, *joint, *context);
    dlg.form.reportText = report;
    dlg.startImport = [this, doc, context](int32_t nTests) {
        // The import carries the test count as a negative keyMode; 3 tests give -3. If
        // OnSampleImport starts no import, both fields are reset and false is returned.
        m_import.keyMode = -nTests;
        m_import.pValueContext = context;
        OnSampleImport();
        if (doc->m_pImport != nullptr) return true;
        m_import.keyMode = 0;
        m_import.pValueContext = nullptr;
        return false;
    };
    RunModal(dlg);
}

void CSimulView::OnIterationStatistics() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    CIterationStatDlg dlg(*doc);
    RunModal(dlg);
}

void CSimulView::OnSerialRunSet() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || !serialRun || runPanel == nullptr) return;
    Invalidate();
    const SerialRunPanel panel = runPanel->RunValues();
    // The run set is created on the first use and then reused. It is bound to serialRun->Run(),
    // which is why the destructor releases it first.
    if (!runSet) runSet = std::make_unique<CRunSet>(*doc, serialRun->Run());
    if (!runSet->CanStart(panel)) return;
    CSimulSetDlg dlg;
    if (RunModal(dlg) != IDOK) return;
    // A busy result only repaints the view.
    if (runSet->Start(panel, dlg.Settings()) == CRunSet::kBusy) Invalidate();
}

void CSimulView::OnUpdateSerialRunSet(CCmdUI* pCmdUI) {
    if (pCmdUI == nullptr) return;
    // The command is disabled while any simulation runs or before the panel exists.
    if (g_bSimulRunning.load() != 0 || runPanel == nullptr) {
        pCmdUI->Enable(false);
        return;
    }
    // The count as typed, read quietly: a menu's update shows no message.
    const std::string typed = runPanel->GetControlText(CSimulRunDlg::IDC_ITERS_ADDED);
    // atoi gives 0 for an empty or non-numeric entry, which disables the command; an entry of
    // "12abc" reads as 12 and enables it.
    pCmdUI->Enable(std::atoi(typed.c_str()) != 0);
}

void CSimulView::OnSerialExportExcel() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    if (displayMode != kSimShowCorrelations) {
        // Every display except the correlation matrix exports the serial results, with
        // CompleteSerialExport filling the source.
        ExportSerialResults(*doc, doc->GetTitle(), [this](SerialExportSource& source) { CompleteSerialExport(source); });
        return;
    }
    // The correlation display: its matrix, when it has positions and at least two
    // iterations stand behind it (outside pedigree mode 1 it has none).
    if (SimDocumentBusy(*doc) || doc->m_bSerialRunning.load() != 0) {
        MessageBox(CVesku1Doc::kMsgSerialRunning, kProgramCaption, MB_OK);
        return;
    }
    // A matrix of its own, made now: it stays empty where the document keeps no correlation
    // sums, whatever the display last showed.
    CorrelationMatrix matrix;
    size_t iterations = 0;
    {
        auto lock = LockRecords(*doc);
        iterations = doc->seance.iterations.size();
        ComputeCorrelationStatistics(*doc, matrix);
    }
    // An export needs at least one position, and at least two iterations both in the list and in
    // the seance's count; otherwise nothing happens.
    if (matrix.n < 1 || iterations < 2 || doc->seance.nIterations < 2) return;
    PartialCorrelation m;
    m.n = matrix.n;
    // The lambda takes the local matrix by reference and is used only within this function, while
    // the matrix exists.
    m.summary = [&matrix](int32_t i, int32_t j) { return static_cast<double>(matrix.At(i, j)); };
    m.relation = [doc](int32_t a, int32_t b) {
        // `a` is 1-based, so row a-1, and `b` is 0-based. Any index out of range gives 0, so a=1
        // reads row 0.
        if (a < 1 || b < 0 || static_cast<size_t>(a - 1) >= doc->relationCodes.size()) return 0;
        const auto& row = doc->relationCodes[static_cast<size_t>(a - 1)];
        return static_cast<size_t>(b) < row.size() ? row[static_cast<size_t>(b)] : 0;
    };
    std::unique_ptr<CWorkbook> book = CWorkbook::New();
    BuildPartialCorrelationSheet(*book, doc->GetTitle(), m);
    ShowWorkbook(*book);
}

void CSimulView::OnUpdateSimCommand(CCmdUI* pCmdUI) {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || pCmdUI == nullptr) return;
    const std::optional<bool> rule =
        SimViewRule(pCmdUI->m_nID, ReadSimFacts(*doc), SimRuleContext{g_bSimulRunning.load() != 0});
    // A command with no rule stays enabled here, while the tree's OnUpdateTreeCommand leaves such
    // a command as it was.
    pCmdUI->Enable(rule.value_or(true));
}

}  // namespace orv
