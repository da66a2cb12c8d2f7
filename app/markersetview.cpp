/*
 * Implements the marker-set window on top of the Simulation view: it decides which commands a
 * marker set enables, hosts its source sample through the Sample template, draws the iterations
 * display as a table of marker-set rows, and handles the filter, position import, zygosity and
 * statistics commands. Enable rules read a MarkerSetFacts snapshot of the document; SharedRule
 * answers first, then the view- or tree-specific rules, and an empty answer leaves the id to the
 * Simulation view's own update handler. OnInitialUpdate builds a new set from its source before
 * the base update runs, installs the source host if the document has none, and routes header
 * clicks to OnHeaderClick.
 */
#include "app/markersetview.h"

#include <algorithm>

#include "app/sampleheader.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "sample/traitchar.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/markersetmarks.h"
#include "simul/markersetreport.h"
#include "simul/markersetsample.h"
#include "simul/markersettable.h"
#include "simul/serialrun.h"
#include "simul/simcommands.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/statvaluedlg.h"
#include "traits/mathform.h"
#include "traits/ui/zygositydlg.h"

namespace orv {

namespace {

// Ids the view's rule disables whatever the facts are; ids that SharedRule or the view's own
// switch answer never reach this list.
const uint32_t kAlwaysOff[] = {
    res::ID_ADD_TRAIT_BIVARIATE_SIM, res::ID_SIMUL_ANALOG,         res::ID_CORRELATIONS,
    res::ID_SERIAL_ANALYSIS,         res::ID_NEW_JOINT_DISTRIBUTION, res::ID_NEW_JOINT_TYPE1,
    res::ID_TRAIT_MODEL,             res::ID_ADD_TRAIT_ADJUSTED,    res::ID_ADD_TRAIT_MISSING_MEAN,
    res::ID_ADD_TRAIT_FACTORIZED,    res::ID_MARKER_FROM_ALLELES,   res::ID_HAPLOTYPE_RECOVER,
    res::ID_ADD_TRAIT_FROM_TEXT,     res::ID_ADD_TRAIT_FROM_TABLE,  res::ID_ADD_TRAIT_SEX,
    res::ID_SAVE_AS_TEXT,            res::ID_EDIT_TRAIT_LIST_SELECTED, res::ID_PEDIGREES_ASCERTAINMENT,
    res::ID_EXPORT_FIXED_COLUMNS,
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Enable rules

MarkerSetFacts ReadMarkerSetFacts(const CMarkerSetDoc& doc) {
    MarkerSetFacts f;
    f.hasIndividuals = doc.m_nIndividuals > 0;
    f.hasIterations = !doc.seance.iterations.empty();
    f.ldRowsDone = doc.ldRowsDone;
    f.ldDepth = doc.ldDepth;
    // Integer and real trait columns together; the tree's zygosity and univariate rules need at
    // least one.
    f.numericColumns = doc.m_nIntColumns + doc.m_nRealColumns;
    return f;
}

namespace {

// Rules common to the view and the tree. The import needs individuals, no LD rows done and no
// iterations: with 10 individuals, ldRowsDone 0 and no iterations it is on; with ldRowsDone 3 it
// is off.
std::optional<bool> SharedRule(uint32_t id, const MarkerSetFacts& f) {
    switch (id) {
        // The set's report relinks its source sample, which a run holds: off while a run
        // works (the update handlers add that), unlike a Simulation window's.
        case res::ID_VIEW_STATISTICS: return f.hasIndividuals;
        case res::ID_SAMPLE_IMPORT: return f.hasIndividuals && f.ldRowsDone <= 0 && !f.hasIterations;
        case res::ID_IMPORT_POSITIONS:
        case res::ID_ADD_TRAIT_FORMULA:
        // Positions, formula traits and standardised traits go off once iterations exist or an LD
        // depth is set.
        case res::ID_ADD_TRAIT_STANDARDIZED: return !f.hasIterations && f.ldDepth <= 0;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<bool> MarkerSetViewRule(uint32_t id, const MarkerSetFacts& f) {
    // The if tests has_value, so a shared false is returned too, not only a true.
    if (std::optional<bool> shared = SharedRule(id, f)) return shared;
    switch (id) {
        case res::ID_VC_UNIVARIATE:
        // The view enables these only without iterations; the tree also needs a numeric column.
        case res::ID_DEFINE_ZYGOSITY: return !f.hasIterations;
        default: break;
    }
    // Any id not in the list gets no answer, leaving it to the Simulation view's handler.
    if (std::find(std::begin(kAlwaysOff), std::end(kAlwaysOff), id) != std::end(kAlwaysOff)) return false;
    return std::nullopt;
}

std::optional<bool> MarkerSetTreeRule(uint32_t id, const MarkerSetFacts& f) {
    if (std::optional<bool> shared = SharedRule(id, f)) return shared;
    switch (id) {
        case res::ID_SIMUL_ANALOG:
        case res::ID_CORRELATIONS:
        case res::ID_SERIAL_ANALYSIS:
        case res::ID_NEW_JOINT_DISTRIBUTION:
        // The tree turns these five off outright, whatever the facts.
        case res::ID_TRAIT_MODEL: return false;
        case res::ID_VC_UNIVARIATE:
        case res::ID_DEFINE_ZYGOSITY: return f.numericColumns > 0 && !f.hasIterations;
        default: return std::nullopt;
    }
}

const std::vector<uint32_t>& MarkerSetTreeForwarded() {
    // A function-local static built on the first call; the reference returned stays valid for the
    // rest of the run.
    static const std::vector<uint32_t> ids = {
        res::ID_SAMPLE_IMPORT,       res::ID_REMOVE_FILTER,        res::ID_NEW_FILTER,
        res::ID_IMPORT_POSITIONS,    res::ID_LD_COMPUTATION,       res::ID_SERIAL_EXPORT_EXCEL,
        res::ID_ADD_TRAIT_STANDARDIZED, res::ID_ADD_TRAIT_FORMULA, res::ID_DEFINE_ZYGOSITY,
        res::ID_VC_UNIVARIATE,
    };
    return ids;
}

// ---------------------------------------------------------------------------------------
// The source sample through the Sample template

std::vector<CVesku1Doc*> CTemplateSourceHost::OpenSamples() const {
    std::vector<CVesku1Doc*> out;
    if (m_samples == nullptr) return out;
    // Only Sample-template documents that are samples and not simulation documents are listed;
    // without a template the list is empty.
    for (CDocument* d : m_samples->GetDocuments())
        if (auto* s = dynamic_cast<CVesku1Doc*>(d); s != nullptr && dynamic_cast<CSimulDoc*>(d) == nullptr)
            out.push_back(s);
    return out;
}

CVesku1Doc* CTemplateSourceHost::OpenSample(const std::string& path, bool show) {
    if (m_samples == nullptr) return nullptr;
    // Null when there is no template or the opened document is not a sample.
    return dynamic_cast<CVesku1Doc*>(m_samples->OpenDocumentFile(path, show));
}

std::string CTemplateSourceHost::ChooseSampleFile() {
    FileDialogRequest request;
    request.open = true;
    // An open dialog showing only .smp files, parented to the host's window.
    request.filters = {{"ORV Files(*.smp)", "*.smp"}};
    return GetFileDialogs().GetFileName(request, m_parent);
}

// ---------------------------------------------------------------------------------------
// The view

BEGIN_COMMAND_MAP(CMarkerSetView, CSimulView)
    ON_COMMAND(res::ID_IMPORT_POSITIONS, OnImportPositions)
    ON_COMMAND(res::ID_NEW_FILTER, OnNewFilter)
    ON_COMMAND(res::ID_REMOVE_FILTER, OnRemoveFilter)
    ON_COMMAND(res::ID_DEFINE_ZYGOSITY, OnDefineZygosity)
    ON_COMMAND(res::ID_VIEW_STATISTICS, OnMarkerSetStatistics)
    ON_COMMAND(res::ID_LD_COMPUTATION, OnLdComputation)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_RUN, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VIEW_STATISTICS, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SAMPLE_IMPORT, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_IMPORT_POSITIONS, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FORMULA, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_STANDARDIZED, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_VC_UNIVARIATE, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_DEFINE_ZYGOSITY, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_BIVARIATE_SIM, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SIMUL_ANALOG, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_CORRELATIONS, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_ANALYSIS, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_JOINT_DISTRIBUTION, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_NEW_JOINT_TYPE1, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_TRAIT_MODEL, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_ADJUSTED, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_MISSING_MEAN, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FACTORIZED, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_MARKER_FROM_ALLELES, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_HAPLOTYPE_RECOVER, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TEXT, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TABLE, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_SEX, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_SAVE_AS_TEXT, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_TRAIT_LIST_SELECTED, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_PEDIGREES_ASCERTAINMENT, OnUpdateMarkerSetCommand)
    ON_UPDATE_COMMAND_UI(res::ID_EXPORT_FIXED_COLUMNS, OnUpdateMarkerSetCommand)
END_COMMAND_MAP()

CMarkerSetView::CMarkerSetView() { setObjectName("CMarkerSetView"); }

CMarkerSetView::~CMarkerSetView() {
    // The document's pointer is cleared only when it is this view's host, which the unique_ptr
    // frees next; a host another view installed is left alone.
    if (CMarkerSetDoc* doc = GetMarkerSetDoc(); doc != nullptr && doc->sourceHost == m_sourceHost.get())
        doc->sourceHost = nullptr;
}

CMarkerSetDoc* CMarkerSetView::GetMarkerSetDoc() const { return dynamic_cast<CMarkerSetDoc*>(GetDocument()); }

void CMarkerSetView::OnInitialUpdate() {
    // A new set takes its sample part from its source before the Simulation view's first
    // update, which would otherwise ask for a pedigree structure.
    std::string fault;
    CMarkerSetDoc* set = GetMarkerSetDoc();
    // Only a set with a source sample and neither an individual list nor individuals is built
    // here; a set already holding individuals is not rebuilt.
    const bool built = set != nullptr && set->sourceSample != nullptr && set->indList.empty() && set->m_nIndividuals == 0;
    if (built) fault = BuildMarkerSetFromSource(*set);
    // The build's fault is kept and shown only after the base update, so the view is set up before
    // the message box appears.
    CSimulView::OnInitialUpdate();
    // The tree lists the new traits and markers.
    if (built) set->UpdateAllViews(this);
    if (!fault.empty()) MessageBox(fault, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    // A host is made only when the document has none, so a second view on the same set reuses the
    // first view's host.
    if (doc != nullptr && doc->sourceHost == nullptr) {
        auto* app = dynamic_cast<CVesku1App*>(AfxGetApp());
        m_sourceHost = std::make_unique<CTemplateSourceHost>(app != nullptr ? app->GetDocTemplate(0) : nullptr, this);
        doc->sourceHost = m_sourceHost.get();
    }
    if (paramHeader != nullptr) {
        auto base = paramHeader->m_onNotify;
        // Item clicks go to OnHeaderClick and stop there; every other notification reaches the
        // handler that was installed before.
        paramHeader->m_onNotify = [this, base](const HeaderNotify& n) {
            if (n.code == HDN_ITEMCLICK) {
                OnHeaderClick(n.item);
                return;
            }
            if (base) base(n);
        };
    }
}

void CMarkerSetView::OnHeaderClick(int c) {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    CComputeModel* model = doc != nullptr ? doc->activeModel : nullptr;
    // A column after the leading ones is marked for the export, as in a Simulation window.
    if (model != nullptr && ToggleMarkerSetExportColumn(*model, c)) {
        if (c >= 0 && c < kSimColumns) columns.titles[c].pressed = static_cast<char>(columns.titles[c].pressed == 1 ? 0 : 1);
        if (paramHeader != nullptr) paramHeader->viewport()->update();
        return;
    }
    // The leading columns order the rows: by trait from "Trait", by iteration otherwise.
    const int32_t was = groupByTrait;
    // Column 1 groups by trait, any other leading column by iteration; clicking 1 twice repaints
    // only the first time, since nothing changed the second.
    groupByTrait = c == 1 ? 1 : 0;
    if (groupByTrait != was) Invalidate();
}

int32_t CMarkerSetView::SetModelColumns(const CComputeModel* model) {
    if (model == nullptr) return 0;
    // A 300-entry scratch array: the first kSimColumns titles go in, are retitled and marked for
    // export, and come back.
    std::array<ParamLabel, 300> titles;
    for (int i = 0; i < kSimColumns; ++i) titles[static_cast<size_t>(i)] = columns.titles[i];
    MarkerSetColumnTitles(model, titles);
    MarkMarkerSetTitles(*model, titles);
    for (int i = 0; i < kSimColumns; ++i) {
        columns.titles[i] = titles[static_cast<size_t>(i)];
        // No column carries a statistic channel in this table; the function always returns 0.
        columns.channels[i] = -1;
    }
    return 0;
}

void CMarkerSetView::CompleteSerialExport(SerialExportSource& source) {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr) return;
    // The part lives in the view because source keeps only a pointer to it; it is reset on every
    // export.
    SerialMarkerSetPart& part = m_exportPart;
    part = SerialMarkerSetPart{};
    // Null entries still add an empty name, so names stay aligned with the document's traits and
    // markers.
    for (const auto& t : doc->traitEntries) part.traitNames.push_back(t ? t->m_strName : std::string());
    for (const auto& m : doc->markerList) part.markerNames.push_back(m ? m->m_strName : std::string());
    // Filter fields are filled only when a filter exists; its text is the first formula's.
    if (doc->markerFilter != nullptr) {
        part.filtered = true;
        const auto& formulas = doc->markerFilter->formulas;
        if (!formulas.empty() && formulas[0] != nullptr) part.filterText = formulas[0]->GetText();
        part.passMask = doc->filterMask;
        part.rankMasks = doc->replicateMasks;
    }
    source.markerSet = &part;
    // Estimates are labelled as this table heads them (after its leading columns); the
    // simulated analogues keep the serial run's labels and statistic channels.
    source.labels = [](const CComputeModel& model, bool analogues, SerialColumns& columns) {
        if (analogues) {
            ::orv::SetModelColumns(&model, true, columns);
            return;
        }
        MarkerSetColumnTitles(&model, columns.labels);
        columns.channels.fill(-1);
    };
    // At least one result per iteration: nReplicates 0 gives 1, 5 gives 5.
    source.resultsPerIteration = [](const CComputeModel& model) { return std::max(1, model.nReplicates); };
}

int32_t CMarkerSetView::TableRowCount() const {
    const CMarkerSetDoc* doc = GetMarkerSetDoc();
    // In the iterations display with a model the row count is the marker-set grid's line count;
    // otherwise the Simulation view decides.
    if (doc != nullptr && displayMode == kSimShowIterations && doc->activeModel != nullptr)
        return MarkerSetGridLines(*doc, *doc->activeModel);
    return CSimulView::TableRowCount();
}

int CMarkerSetView::LHColumn() const {
    const CMarkerSetDoc* doc = GetMarkerSetDoc();
    // No likelihood column without a document or model, or for a TDT model; otherwise it follows
    // the kind's leading columns.
    if (doc == nullptr || doc->activeModel == nullptr || doc->activeModel->kind == kSerialKindTdt) return -1;
    return MarkerSetLeadingColumns(doc->activeModel->kind);
}

void CMarkerSetView::OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) {
    CSimulView::OnUpdate(sender, hint, hintObject);
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr || displayMode != kSimShowIterations || doc->activeModel == nullptr) return;
    // The table's columns: the leading ones, the log-likelihood and the parameters.
    columnCount = MarkerSetColumnCount(*doc->activeModel);
    // Columns and horizontal scroll range are reset after the base update, only in the iterations
    // display with a model.
    m_nHScrollRange = columnCount;
    SetScrollRange(SB_HORZ, 0, columnCount);
}

void CMarkerSetView::OnDraw(CDC* pDC) {
    if (displayMode == kSimShowIterations) {
        DrawMarkerSetTable(pDC);
        return;
    }
    CSimulView::OnDraw(pDC);
}

void CMarkerSetView::DrawMarkerSetTable(CDC* pDC) {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr || pDC == nullptr || doc->activeModel == nullptr) return;
    const CComputeModel& model = *doc->activeModel;
    // Font, pen, brush and background mode are saved here and restored at the end.
    const LogFont oldFont = pDC->SelectFont(m_font);
    const LogPen ownPen = pDC->GetCurrentPen();
    const LogBrush ownBrush = pDC->GetCurrentBrush();
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    // A row height of at least 1 keeps the band positive; 40 drawn rows of 16 pixels give a bottom
    // of 640.
    const int rowHeight = std::max(1, m_nRowHeight);
    const int bottom = kSimMaxDrawnRows * rowHeight;
    const int left = m_rcHeader.left - 1;
    const int drawn = MarkerSetColumnCount(model);
    // Column 0 is always drawn; the others only from the first scrolled-to column on.
    auto visible = [&](int column) { return column == 0 || column >= m_nFirstColumn; };

    // The records stay locked while rows are built and drawn.
    auto lock = LockRecords(*doc);
    const std::vector<MarkerSetRow> rows = MarkerSetRows(*doc, model, groupByTrait != 0);
    std::vector<int> rowBottoms;
    int y = m_nRowsTop;
    for (const MarkerSetRow& row : rows) {
        const int top = y;
        // y advances before the skip, so rows outside the band keep their place: with m_nRowsTop
        // at -32 and rows of 16, the first two are skipped and the third draws at 0.
        y += rowHeight;
        if (top < 0 || top >= bottom) continue;
        int x = left;
        // Capped at kSimColumns, the size of the width and title tables.
        for (int j = 0; j < drawn && j < kSimColumns; ++j) {
            if (!visible(j)) continue;
            const int width = m_nColWidth[static_cast<size_t>(j)];
            DrawTableCell(pDC, x, top, width, j, ownBrush, MarkerSetCellText(*doc, model, row, j));
            x += width;
        }
    }
    // Horizontal lines under the counted rows in the painted band, vertical lines at the
    // columns' right edges.
    const int32_t lines = MarkerSetGridLines(*doc, model);
    for (int32_t k = 0; k < lines; ++k) {
        const int yb = m_nRowsTop + (k + 1) * rowHeight;
        // A line under row k is kept only when that row starts inside the painted band.
        if (yb - rowHeight >= 0 && yb - rowHeight < bottom) rowBottoms.push_back(yb);
    }
    // The saved pen goes back before the grid, and everything saved is restored after it.
    pDC->SelectPen(ownPen);
    DrawTableGrid(pDC, left, bottom, rowBottoms);
    pDC->SelectBrush(ownBrush);
    pDC->SelectPen(ownPen);
    pDC->SetBkMode(oldMode);
    pDC->SelectFont(oldFont);
}

// ---------------------------------------------------------------------------------------
// Commands

void CMarkerSetView::OnImportPositions() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr) return;
    // The import reads a map: its rows go to the document, which orders the markers.
    m_import.keyMode = -1;
    m_import.markerMap = doc;
    OnSampleImport();
    // Without an import started, the mode and map are cleared so the next plain import is not a
    // map import.
    if (doc->m_pImport == nullptr) {
        // Nothing was started (the file dialog was cancelled): the mode goes with it.
        m_import.keyMode = 0;
        m_import.markerMap = nullptr;
    }
}

void CMarkerSetView::OnNewFilter() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr) return;
    CStatValueDlg dlg(*doc, nullptr);
    dlg.form.SetFilterMode();
    // The views refresh only when the filter dialog ends with OK.
    if (RunModal(dlg) == IDOK) doc->UpdateAllViews(nullptr);
}

void CMarkerSetView::OnRemoveFilter() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr) return;
    // A null filter removes the current one.
    doc->ApplyFilter(nullptr);
    doc->UpdateAllViews(nullptr);
}

void CMarkerSetView::OnDefineZygosity() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    // Relinking must succeed (return 0) and leave a source sample, since the twin codes are read
    // from it.
    if (doc == nullptr || doc->RelinkSample() != 0 || doc->sourceSample == nullptr) return;
    // The twin codes are a trait of the source sample: its integer traits are offered.
    CVesku1Doc& source = *doc->sourceSample;
    CZygosityDlg dlg(&source, doc->zygosityKey, this);
    if (RunModal(dlg) != IDOK) return;
    const TraitChar* t = source.GetTrait(dlg.key);
    // The chosen trait must be an integer trait whose slot is in range and holds a column.
    if (t == nullptr || t->m_nType != TraitChar::kInteger || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns ||
        source.pmas[static_cast<size_t>(t->m_nSlot)] == nullptr)
        return;
    doc->zygosityKey = dlg.key;
    doc->zygosityName = t->m_strName;
    const int32_t* column = source.pmas[static_cast<size_t>(t->m_nSlot)].get();
    // Copies as many values as both documents have, then pads with kMissingInt to the set's count:
    // a set of 100 over a source of 80 gets 80 codes and 20 missing; a set of 50 gets 50 codes.
    doc->zygosityValues.assign(column, column + std::max<int32_t>(0, std::min(doc->m_nIndividuals, source.m_nIndividuals)));
    doc->zygosityValues.resize(static_cast<size_t>(std::max<int32_t>(0, doc->m_nIndividuals)), kMissingInt);
    doc->SetModifiedFlag(true);
}

void CMarkerSetView::OnMarkerSetStatistics() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    // The report reads the source sample: without it nothing opens.
    if (doc == nullptr || SimDocumentBusy(*doc) || doc->RelinkSample() != 0) return;
    CIterationStatDlg dlg(*doc, this);
    // The lambda captures dlg by reference and is used while RunModal runs in this scope.
    dlg.traitReport = [doc, &dlg] {
        std::string text;
        // The source may be gone again by the time the report is built: the dialog closes.
        if (!BuildTraitReport(*doc, text)) dlg.EndDialog(IDCANCEL);
        return text;
    };
    RunModal(dlg);
}

void CMarkerSetView::OnUpdateMarkerSetCommand(CCmdUI* pCmdUI) {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr || pCmdUI == nullptr) return;
    std::optional<bool> rule = MarkerSetViewRule(pCmdUI->m_nID, ReadMarkerSetFacts(*doc));
    // Ids the marker-set rules leave open go to the Simulation view's update handler.
    if (!rule.has_value()) {
        OnUpdateSimCommand(pCmdUI);
        return;
    }
    // A run in progress keeps what the run uses, as in a Simulation window.
    pCmdUI->Enable(*rule && !SimDocumentBusy(*doc));
}

}  // namespace orv
