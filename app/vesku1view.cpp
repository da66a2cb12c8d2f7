/*
 * The spreadsheet view of a sample. It keeps a header control of column items in step with the
 * document, and paints either the raw lines of an import in progress or the sample's individuals
 * with their trait values. The items are the fixed columns No., Pedigree, Individ, Father, Mother,
 * Sex and Proband, then one per trait, then letter-titled spares. OnInitialUpdate measures the
 * font and builds the header once, OnUpdate retitles the items and resets the scroll ranges after
 * each document change, and OnDraw picks the import grid or the sample grid by whether the
 * document holds an import session. The header and the drawing share m_nColWidth, m_nFirstColumn
 * and m_nRowsTop, and a header item of a scrolled-off or hidden column gets width zero so the
 * titles stay over their cells.
 */
#include "app/vesku1view.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "app/celleditdlg.h"
#include "app/enablerules.h"
#include "app/mainfrm.h"
#include "app/sampleheader.h"
#include "framework/ui/services.h"
#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/ui/dcqt.h"
#include "res/resource.h"
#include "sample/import_session.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "traits/ui/columnexprdlg.h"

namespace orv {

namespace {

// Grey fills the row-number buttons, red writes the numbers of marked rows, black is the plain
// text colour and the fill of selected import columns, and white is the pen of the cell frames and
// the text on selected import columns.
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Text of an empty integer, text or marker cell; a missing real shows a single blank instead.
const char* const kNineBlanks = "         ";
// Titles of the fixed columns in grid order; the array's size ties their count to kFixedColumns,
// so a title added or dropped without changing that constant fails to compile.
const char* const kFixedTitles[CVesku1View::kFixedColumns] = {"No.", "Pedigree", "Individ", "Father",
                                                               "Mother", "Sex", "Proband"};

// Formats one int into a 32-byte buffer; the formats used here (" %i", "  %i") produce at most 13
// characters for any int, so nothing is cut.
std::string Printf(const char* format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// The build stops if the document's command id and the menu's id drift apart, since the menu
// command would then reach no handler.
static_assert(CVesku1Doc::kCmdViewSelectedPedigree == res::ID_VIEW_SELECTED_PEDIGREE,
              "the document's map answers the menu's View/Selected Pedigree");

// The view's map, in the order of the sample window's commands; a row joins when its
// handler exists. The class library's print entries come last.
BEGIN_COMMAND_MAP(CVesku1View, CView)
    ON_COMMAND(res::ID_SAMPLE_IMPORT, OnSampleImport)
    ON_UPDATE_COMMAND_UI(res::ID_SAMPLE_IMPORT, OnUpdateImport)
    ON_COMMAND(res::ID_ADD_TRAIT_FORMULA, OnAddTraitFormula)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FORMULA, OnUpdateNeedsPedigrees)
    ON_COMMAND(res::ID_CURVES_NEW, OnCurvesNew)
    ON_UPDATE_COMMAND_UI(res::ID_CURVES_NEW, OnUpdateCurvesNew)
    ON_COMMAND(res::ID_CURVES_LOAD, OnCurvesLoad)
    ON_UPDATE_COMMAND_UI(res::ID_CURVES_LOAD, OnUpdateCurvesLoad)
    ON_UPDATE_COMMAND_UI(res::ID_FILE_SAVE, OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(res::ID_FILE_SAVE_AS, OnUpdateFileSave)
    ON_COMMAND(res::ID_SAVE_AS_METAFILE, OnSaveAsMetafile)
    ON_UPDATE_COMMAND_UI(res::ID_SAVE_AS_METAFILE, OnUpdateSaveAsMetafile)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_COPY_PICTURE, OnUpdateEditCopy)
    ON_COMMAND(res::ID_SAMPLE_PRINT, OnPrint32842)
    ON_COMMAND(res::ID_SAMPLE_PRINT_PREVIEW, OnPrintPreview32843)
    ON_COMMAND(res::ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(res::ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
    ON_COMMAND(res::ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_COMMAND(res::ID_SEGREGATION_CONVENTIONAL, OnSegregationConventional)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateNeedsTrait)
    ON_COMMAND(res::ID_BIVARIATE, OnBivariate)
    ON_UPDATE_COMMAND_UI(res::ID_BIVARIATE, OnUpdateNeedsTwoTraits)
    ON_COMMAND(res::ID_BI_CROSS_SECTIONAL, OnBiCrossSectional)
    ON_UPDATE_COMMAND_UI(res::ID_BI_CROSS_SECTIONAL, OnUpdateBiCross)
    ON_COMMAND(res::ID_COLUMN_DELETE, OnColumnDelete)
    ON_COMMAND(res::ID_ADD_TRAIT_SEX, OnAddTraitSexAsInteger)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_SEX, OnUpdateNeedsTrait)
    ON_COMMAND(res::ID_COLUMN_PRINT, OnColumnPrint)
    ON_COMMAND(res::ID_INTERNAL_PARAMETERS, OnViewInternalParameters)
    ON_UPDATE_COMMAND_UI(res::ID_INTERNAL_PARAMETERS, OnUpdateViewInternalParameters)
    ON_COMMAND(res::ID_ADD_TRAIT_STANDARDIZED, OnAddTraitStandardized)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_STANDARDIZED, OnUpdateNeedsNumericColumn)
    ON_COMMAND(res::ID_COLUMN_STANDARDIZE, OnColumnStandardize)
    ON_COMMAND(res::ID_ADD_TRAIT_MINOR_ALLELES, OnAddTraitMinorAlleles)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_MINOR_ALLELES, OnUpdateNeedsCodedColumn)
    ON_COMMAND(res::ID_PEDIGREE_MEAN, OnColumnPedigreeMean)
    ON_COMMAND(res::ID_PEDIGREE_MIN, OnColumnPedigreeMin)
    ON_COMMAND(res::ID_PEDIGREE_MAX, OnColumnPedigreeMax)
    ON_COMMAND(res::ID_PEDIGREE_DIFF, OnColumnPedigreeDiff)
    ON_COMMAND(res::ID_PEDIGREE_DMAX, OnColumnPedigreeDMax)
    ON_COMMAND(res::ID_ADD_TRAIT_ADJUSTED, OnAddTraitAdjusted)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_ADJUSTED, OnUpdateNeedsCurve)
    ON_COMMAND(res::ID_EDIT_TRAIT_ADJUSTED, OnEditTraitAdjusted)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_TRAIT_ADJUSTED, OnUpdateNeedsAdjustedTrait)
    ON_COMMAND(res::ID_COLUMN_ADJUSTMENT, OnColumnAdjustment)
    ON_UPDATE_COMMAND_UI(res::ID_COLUMN_ADJUSTMENT, OnUpdateColumnAdjustment)
    ON_COMMAND(res::ID_SAVE_AS_TEXT, OnSampleSaveAsText)
    ON_UPDATE_COMMAND_UI(res::ID_SAVE_AS_TEXT, OnUpdateSampleSaveAsText)
    ON_COMMAND(res::ID_ADD_TRAIT_FROM_TEXT, OnAddTraitFromTextFile)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TEXT, OnUpdateNeedsIndividuals)
    ON_COMMAND(res::ID_PEDIGREES_CONSTRUCT, OnConstructPedigrees)
    ON_UPDATE_COMMAND_UI(res::ID_PEDIGREES_CONSTRUCT, OnUpdateConstructPedigrees)
    ON_COMMAND(res::ID_SAMPLE_PEDIGREES, OnSamplePedigrees)
    ON_COMMAND(res::ID_TRAIT_MODEL, OnTraitModel)
    ON_UPDATE_COMMAND_UI(res::ID_TRAIT_MODEL, OnUpdateTraitModel)
    ON_COMMAND(res::ID_GENOTYPING_ERRORS, OnGenotypingErrors)
    ON_UPDATE_COMMAND_UI(res::ID_GENOTYPING_ERRORS, OnUpdateGenotypingErrors)
    ON_COMMAND(res::ID_MARKERS_TO_FILES, OnMarkersToFiles)
    ON_UPDATE_COMMAND_UI(res::ID_MARKERS_TO_FILES, OnUpdateMarkersToFiles)
    ON_COMMAND(res::ID_VIEW_STATISTICS, OnViewStatistics)
    ON_UPDATE_COMMAND_UI(res::ID_VIEW_STATISTICS, OnUpdateNeedsIndividuals)
    ON_COMMAND(res::ID_COLUMN_PROPERTIES, OnColumnProperties)
    ON_COMMAND(res::ID_GENETIC_CORRELATION, OnViewGeneticCorrelation)
    ON_UPDATE_COMMAND_UI(res::ID_GENETIC_CORRELATION, OnUpdateBiCross)
    ON_COMMAND(res::ID_MARKER_SEGREGATION, OnMarkerSegregation)
    ON_UPDATE_COMMAND_UI(res::ID_MARKER_SEGREGATION, OnUpdateNeedsMarkerAndTrait)
    ON_COMMAND(res::ID_LINKAGE_MARKERS, OnLinkageMarkers)
    ON_UPDATE_COMMAND_UI(res::ID_LINKAGE_MARKERS, OnUpdateNeedsTextColumn)
    ON_COMMAND(res::ID_TDT, OnTdt)
    ON_UPDATE_COMMAND_UI(res::ID_TDT, OnUpdateNeedsMarkerAndTrait)
    ON_COMMAND(res::ID_EXTERNAL_FBAT, OnExternalFbat)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_FBAT, OnUpdateExternalFbat)
    ON_COMMAND(res::ID_EXTERNAL_QTDT, OnExternalQtdt)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_QTDT, OnUpdateExternalQtdt)
    ON_COMMAND(res::ID_TEST_ERRORS, OnColumnTestErrors)
    ON_COMMAND(res::ID_ADD_TRAIT_MISSING_MEAN, OnAddTraitMissingMean)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_MISSING_MEAN, OnUpdateNeedsNumericColumn)
    ON_COMMAND(res::ID_ADD_TRAIT_FACTORIZED, OnAddTraitFactorizedMarker)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FACTORIZED, OnUpdateNeedsMarker)
    ON_COMMAND(res::ID_EDIT_TRAIT_LIST_SELECTED, OnEditTraitListOfSelected)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_TRAIT_LIST_SELECTED, OnUpdateListOfSelected)
    ON_COMMAND(res::ID_MARKER_FROM_ALLELES, OnAddTraitMarkerFromAlleles)
    ON_UPDATE_COMMAND_UI(res::ID_MARKER_FROM_ALLELES, OnUpdateMarkerFromAlleles)
    ON_COMMAND(res::ID_HAPLOTYPE_RECOVER, OnAddTraitHaplotypeRecover)
    ON_UPDATE_COMMAND_UI(res::ID_HAPLOTYPE_RECOVER, OnUpdateHaplotypeRecover)
    ON_COMMAND(res::ID_VC_BIVARIATE, OnVCBivariate)
    ON_UPDATE_COMMAND_UI(res::ID_VC_BIVARIATE, OnUpdateNeedsTwoTraits)
    ON_COMMAND(res::ID_QUASI_BIVARIATE, OnQuasiBivariate)
    ON_UPDATE_COMMAND_UI(res::ID_QUASI_BIVARIATE, OnUpdateNeedsTrait)
    ON_COMMAND(res::ID_VC_UNIVARIATE, OnVarCompUnivariate)
    ON_UPDATE_COMMAND_UI(res::ID_VC_UNIVARIATE, OnUpdateNeedsTrait)
    ON_COMMAND(res::ID_QUASI_UNIVARIATE, OnQuasiUnivariate)
    ON_COMMAND(res::ID_EXTERNAL_INTERVAL_LINKAGE, OnExternalIntervalLinkage)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_INTERVAL_LINKAGE, OnUpdateNeedsMarkerAndTrait)
    ON_UPDATE_COMMAND_UI(res::ID_QUASI_UNIVARIATE, OnUpdateNeedsTrait)
    ON_COMMAND(res::ID_PRINCIPAL_PHENOTYPE, OnPrincipalPhenotype)
    ON_UPDATE_COMMAND_UI(res::ID_PRINCIPAL_PHENOTYPE, OnUpdateNeedsTwoTraits)
    ON_COMMAND(res::ID_ADD_TRAIT_FROM_TABLE, OnSampleImport)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_FROM_TABLE, OnUpdateNeedsPedigrees)
    ON_COMMAND(res::ID_TRIANGLE_MATRIX, OnTriangleMatrix)
    ON_UPDATE_COMMAND_UI(res::ID_TRIANGLE_MATRIX, OnUpdateNeedsTrait)
END_COMMAND_MAP()

CVesku1View::CVesku1View() : m_pPedigreeCanvas(std::make_unique<CPedigreeCanvas>()) {
    // The title and width arrays are sized to kMaxGridColumns here so every header index below
    // that bound is valid; the widths stay 0 until OnInitialUpdate measures the font.
    setObjectName("CVesku1View");
    m_strColTitle.resize(kMaxGridColumns);
    m_nColWidth.assign(kMaxGridColumns, 0);
    m_font.height = 16;
    m_font.width = 6;
    m_font.faceName = "MS Sans Serif";
}

CVesku1View::~CVesku1View() {
    CVesku1Doc* doc = GetDocument();
    // A view never attached to a sample document has no windows, tables or contents to release.
    if (doc == nullptr) return;
    // The windows opened on the sample go first, each taken off the list before it closes.
    while (!doc->childWindows.empty()) {
        CSampleChildWindow* child = doc->childWindows.front();
        doc->childWindows.erase(doc->childWindows.begin());
        // The loop runs until the list is empty; an entry that is not a QWidget is only taken off
        // the list.
        if (auto* w = dynamic_cast<QWidget*>(child)) w->close();
    }
    // The contents go with the sample's last spreadsheet only: a second window on the same
    // sample closing must not empty the sample that the other window still shows.
    CVesku1View* other = nullptr;
    // Only other spreadsheet views count, and the last one found is kept; views of other classes
    // on the sample do not keep its contents alive.
    for (CViewBase* v : doc->GetViews())
        if (auto* sheet = dynamic_cast<CVesku1View*>(v); sheet != nullptr && sheet != this) other = sheet;
    // The document's spreadsheet pointer moves to the remaining sheet, or becomes null, so nothing
    // reaches this view through it once it is gone.
    if (doc->m_pView == this) doc->m_pView = other;
    // The statistics kernel's marker inputs of this sample (and only of this one) go.
    ReleaseMarkerTables(*doc);
    if (other == nullptr) doc->DeleteContents();
}

// Forwards to the free function for this view's sample; without a document nothing is prepared.
void CVesku1View::PrepareMarkerTables(const TraitChar& marker) {
    if (CVesku1Doc* doc = GetDocument()) orv::PrepareMarkerTables(*doc, marker);
}

// Null when the view has no document or its document is not a sample.
CVesku1Doc* CVesku1View::GetDocument() const { return dynamic_cast<CVesku1Doc*>(CViewBase::GetDocument()); }

// Title from the character code 65 + i, so column 0 is "A", 2 is "C" and 25 is "Z".
std::string CVesku1View::LetterTitle(int i) { return std::string(1, static_cast<char>(65 + i)); }

// Before the header exists the accessors answer 0 or an empty string, so callers need not test for
// it.
int CVesku1View::HeaderItemCount() const { return m_wndHeader != nullptr ? m_wndHeader->GetItemCount() : 0; }
std::string CVesku1View::HeaderItemText(int i) const {
    return m_wndHeader != nullptr ? m_wndHeader->GetItemText(i) : std::string();
}
int CVesku1View::HeaderItemWidth(int i) const { return m_wndHeader != nullptr ? m_wndHeader->GetItemWidth(i) : 0; }

// Calls before the header exists and indices outside 0..kMaxGridColumns-1 are ignored, which lets
// callers loop to any item count without their own checks.
void CVesku1View::SetHeaderItem(int i, const std::string& title, int width) {
    if (m_wndHeader != nullptr && i >= 0 && i < kMaxGridColumns) m_wndHeader->SetItem(i, title, width);
}

// Only adds items, from the present count up to count capped at kMaxGridColumns, titled with
// letters; for example a header of 10 items asked for 13 gains "K", "L" and "M". Existing items
// are never removed or retitled here.
void CVesku1View::EnsureHeaderItems(int count) {
    if (m_wndHeader == nullptr) return;
    count = std::min(count, static_cast<int>(kMaxGridColumns));
    for (int i = m_wndHeader->GetItemCount(); i < count; ++i) SetHeaderItem(i, LetterTitle(i), m_nColWidth[i]);
}

// The trait's slot selects a column of the document's per-type arrays: pmas for integers, pxmas
// for reals and ptextmas for the codes of text and marker traits. A slot outside
// 0..kMaxTraitColumns-1 or an unallocated column shows as empty; row itself is not checked, so
// callers pass only rows of existing individuals.
std::string CVesku1View::TraitCellText(const CVesku1Doc& doc, const TraitChar& trait, int32_t row) {
    const int32_t slot = trait.m_nSlot;
    const bool hasSlot = slot >= 0 && slot < kMaxTraitColumns;
    switch (trait.m_nType) {
        case TraitChar::kInteger: {
            if (!hasSlot || doc.pmas[slot] == nullptr) return kNineBlanks;
            const int32_t v = doc.pmas[slot][row];
            // A present integer gets one leading blank, so 42 shows as " 42".
            return IsMissing(v) ? std::string(kNineBlanks) : Printf(" %i", v);
        }
        case TraitChar::kReal: {
            // An empty real cell is a single blank, unlike the nine blanks of the other types.
            if (!hasSlot || doc.pxmas[slot] == nullptr) return " ";
            const float v = doc.pxmas[slot][row];
            return IsMissing(v) ? std::string(" ") : " " + FormatNumber(static_cast<double>(v));
        }
        case TraitChar::kText:
        case TraitChar::kMarker: {
            if (!hasSlot || doc.ptextmas[slot] == nullptr) return kNineBlanks;
            const int32_t code = doc.ptextmas[slot][row];
            // A present code is turned into its name through the trait's phenotype table; without
            // a table the cell shows a lone blank.
            if (IsMissingCode(code)) return kNineBlanks;
            return " " + (trait.Phenotypes ? trait.Phenotypes->GetName(code) : std::string());
        }
        default: return kNineBlanks;
    }
}

// ---------------------------------------------------------------------------------------
// First display

void CVesku1View::OnInitialUpdate() {
    // The base class runs first; the sample document is then told that this view is its
    // spreadsheet, and the staging data gets the same document.
    CView::OnInitialUpdate();
    CVesku1Doc* doc = GetDocument();
    if (doc != nullptr) doc->m_pView = this;
    m_staging.doc = doc;

    // The frame's layout gives the view its size before anything is measured from it.
    for (QWidget* w = this; w != nullptr; w = w->parentWidget())
        if (w->layout() != nullptr) w->layout()->activate();

    // The view's font is selected into the device context so that the text extent measured below
    // matches what OnDraw writes.
    CClientDC dc(viewport());
    dc.SelectFont(m_font);
    setFont(ToQFont(m_font, viewport()));

    // -1 means that no import column is selected; DrawImportGrid highlights only when the first
    // index is 0 or more.
    m_nImportColFirst = -1;
    m_nImportColLast = -1;

    // The cell editor is made once, as a child of the viewport, and kept across later initial
    // updates.
    if (m_pCellEditor == nullptr) {
        m_pCellEditor = new CCellEditDlg();
        m_pCellEditor->m_pOwnerView = this;
        m_pCellEditor->CreateAsChild(viewport(), false);
    }

    // On a repeated initial update the header already exists: its items get their letters and
    // current widths back, and the measurements are not redone.
    if (m_wndHeader != nullptr) {
        for (int i = 0; i < m_wndHeader->GetItemCount(); ++i) SetHeaderItem(i, LetterTitle(i), m_nColWidth[i]);
    } else {
        // Row height is the text height plus 2, and the character width is the mean over the 6
        // letters of "STRING", rounded. For example cx 35 gives (35 + 1) / 6 = 6. A client 600
        // wide then gives a line of (2400 / 6 + 1) * 6 = 2406 pixels, and every column starts at
        // 2406 / 30 = 80.
        const CSize text = dc.GetTextExtent("STRING");
        m_nRowHeight = std::max(1, text.cy + 2);
        m_nRefTextLength = 6;
        m_nCharWidth = std::max(1, (text.cx + 1) / m_nRefTextLength);
        const int clientWidth = GetClientRect().Width();
        m_nLineWidth = ((clientWidth * 4) / m_nCharWidth + 1) * m_nCharWidth;
        std::fill(m_nColWidth.begin(), m_nColWidth.end(), m_nLineWidth / 30);
        m_rcHeader = CRect{0, 0, m_nLineWidth, kHeaderHeight};
        m_nRowsTop = kHeaderHeight;
        // Until the document is read, the vertical range is the header's rows plus 20 empty ones.
        SetScrollRange(SB_VERT, 0, kHeaderHeight / m_nRowHeight + 20);
        SetScrollRange(SB_HORZ, 0, kHeaderItems);
        m_nHScrollRange = kHeaderItems;

        // The header sits at the top of the viewport across the whole line width, and its
        // notifications come back to this view through OnNotify.
        m_wndHeader = new CSampleHeaderCtrl(viewport());
        m_wndHeader->setObjectName(QString::number(kHeaderId));
        m_wndHeader->setGeometry(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
        m_wndHeader->setFont(font());
        m_wndHeader->m_onNotify = [this](const HeaderNotify& n) { OnNotify(n); };
        m_wndHeader->SetItemCount(kHeaderItems);
        for (int i = 0; i < kHeaderItems; ++i) SetHeaderItem(i, LetterTitle(i), m_nColWidth[i]);
        m_wndHeader->show();
    }

    // Without a document the sheet stays the empty, letter-titled grid.
    if (doc == nullptr) return;
    const int traits = static_cast<int>(doc->traitList.size());
    doc->m_nDisplayedColumns = traits;
    // A sample with members but no trait names its fixed columns too, as its update did
    // before it was saved (not with the letters of an empty sheet).
    const bool named = traits >= 1 || doc->m_nIndividuals > 0;
    if (named) {
        // The horizontal range counts the fixed columns as well as the traits.
        SetScrollRange(SB_HORZ, 0, traits + kFixedColumns);
        m_nHScrollRange = traits + kFixedColumns;
        // The pedigree column widens before its title takes its width.
        if (traits >= 1) {
            // The flag is cleared first, so this call always moves half of column 0's width into
            // the pedigree column.
            m_bPedigreeColumnWidened = false;
            WidenPedigreeColumn();
        }
        for (int i = 0; i < kFixedColumns; ++i) {
            m_strColTitle[i] = kFixedTitles[i];
            SetHeaderItem(i, m_strColTitle[i], m_nColWidth[i]);
        }
    }
    if (traits >= 1) {
        // One item beyond the last trait is kept for the empty column that closes the sheet.
        EnsureHeaderItems(traits + kFixedColumns + 1);
        // Trait titles stop one item short of kMaxGridColumns, so a sample with more traits than
        // the grid holds shows only the first ones.
        for (int k = 0; k < traits && k + kFixedColumns < kMaxGridColumns - 1; ++k) {
            m_strColTitle[k + kFixedColumns] = doc->traitList[k]->m_strName;
            SetHeaderItem(k + kFixedColumns, m_strColTitle[k + kFixedColumns], m_nColWidth[k + kFixedColumns]);
        }
    }
    // The vertical range is the individuals plus the header's height in rows, or the header rows
    // plus 20 for a sample without members; the rows then start right under the header.
    const int headerRows = m_rcHeader.bottom / m_nRowHeight;
    if (doc->m_nIndividuals == 0)
        SetScrollRange(SB_VERT, 0, headerRows + 20);
    else
        SetScrollRange(SB_VERT, 0, doc->m_nIndividuals + headerRows);
    SetScrollPos(SB_VERT, 0);
    m_nRowsTop = m_rcHeader.bottom;
}

void CVesku1View::WidenPedigreeColumn() {
    // The flag keeps the widening to once per view until OnInitialUpdate clears it. Column 0 gives
    // half its width to column 1, and the sum is unchanged: 80 and 80 become 40 and 120.
    if (m_bPedigreeColumnWidened) return;
    m_bPedigreeColumnWidened = true;
    m_nColWidth[0] /= 2;
    m_nColWidth[1] += m_nColWidth[0];
}

// ---------------------------------------------------------------------------------------
// Header from the document

void CVesku1View::OnUpdate(CViewBase*, intptr_t, CObject*) {
    // Before OnInitialUpdate has built the header there is nothing to retitle.
    if (m_wndHeader == nullptr) return;
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    const CImportSession* import = doc->m_pImport;
    const bool importMode = import != nullptr;
    // The raw lines of an import replace the sample's cells: no cell is edited meanwhile.
    if (importMode) CloseCellEditor();
    const size_t importLines = import != nullptr ? import->lines.size() : 0;
    const int traits = static_cast<int>(doc->traitList.size());
    const int32_t n = doc->m_nIndividuals;
    // An import that ended leaves the sheet at the column its session says (the first).
    if (m_bImportShown && !importMode) {
        // The first visible column is at least 1: column 0, the row numbers, never scrolls off.
        m_nFirstColumn = std::max(1, m_import.firstVisibleColumn);
        SetScrollPos(SB_HORZ, m_nFirstColumn);
    }
    // A sample that had no trait when first shown gets the wide pedigree column with them.
    if (!importMode && traits >= 1 && n > 0) WidenPedigreeColumn();
    m_bImportShown = importMode;

    doc->m_nDisplayedColumns = traits;
    if (importMode) {
        // With no individuals yet the import has 6 key columns, otherwise 1 when keyMode is
        // positive and 2 when it is not; the rest are shown. For example 10 columns and no members
        // give 4 displayed columns.
        const int keyColumns = n == 0 ? 6 : (m_import.keyMode > 0 ? 1 : 2);
        doc->m_nDisplayedColumns = import->columnCount - keyColumns;
        SetScrollPos(SB_HORZ, m_nFirstColumn);
    }
    // Never more columns than the grid holds.
    const int displayed = std::clamp(doc->m_nDisplayedColumns, 0, kMaxGridColumns - kFixedColumns - 1);
    EnsureHeaderItems(displayed + kFixedColumns + 1);
    const int lastItem = m_wndHeader->GetItemCount() - 1;
    // Columns to the left of the first visible one get width 0 in the header, as they are not
    // drawn.
    auto widthOf = [this](int i) { return i < m_nFirstColumn ? 0 : m_nColWidth[i]; };

    // The sheet is titled once the sample has members or the import holds more than its closing
    // entry; otherwise every item falls back to letters.
    if (n > 0 || importLines > 1) {
        m_strColTitle[0] = "No.";
        if (n > 0) {
            // With a nonzero keyMode columns 1 and 2 keep whatever titles they had.
            if (m_import.keyMode == 0) {
                m_strColTitle[1] = "Pedigree";
                if (m_pLabelTrait != nullptr) m_strColTitle[1] += " - " + m_pLabelTrait->m_strName;
                m_strColTitle[2] = "Individ";
            }
            // During an import into a sample with more than one trait, columns 3 to 6 keep their
            // titles.
            if (!(importMode && traits > 1))
                for (int i = 3; i < kFixedColumns; ++i) m_strColTitle[i] = kFixedTitles[i];
        }
        for (int i = 0; i < kFixedColumns; ++i) {
            // Column 0 is never scrolled off, and columns 3 to 6 (Father to Proband) are hidden
            // while m_bShowInternal is 0, except during an import.
            const bool scrolledOff = i >= 1 && i < m_nFirstColumn;
            const bool hiddenInternal = m_bShowInternal == 0 && i >= 3 && i <= 6 && !importMode;
            SetHeaderItem(i, m_strColTitle[i], scrolledOff || hiddenInternal ? 0 : m_nColWidth[i]);
        }
        if (!importMode) {
            for (int k = 0; k < traits && k + kFixedColumns < kMaxGridColumns - 1; ++k) {
                const int item = k + kFixedColumns;
                m_strColTitle[item] = doc->traitList[k]->m_strName;
                SetHeaderItem(item, m_strColTitle[item], widthOf(item));
            }
            // Items past the last trait, up to the header's last item, show letters again, so
            // titles of deleted traits do not stay.
            for (int i = std::min(traits, kMaxGridColumns) + kFixedColumns; i <= lastItem; ++i)
                SetHeaderItem(i, LetterTitle(i), m_nColWidth[i]);
        } else {
            // The raw columns carry the import's titles (the panel names them there).
            const int columns = std::min({import->columnCount, lastItem, CImportSession::kMaxTitles - 1});
            for (int i = 1; i <= columns; ++i) SetHeaderItem(i, import->titles[static_cast<size_t>(i)], widthOf(i));
            // Header items past the import's columns are marked " - ".
            for (int i = columns + 1; i <= lastItem; ++i) SetHeaderItem(i, " - ", widthOf(i));
        }
        const int headerRows = m_rcHeader.bottom / m_nRowHeight;
        // During an import into an empty sample, the rows are the import's lines, the closing
        // entry excluded.
        if (n == 0)
            SetScrollRange(SB_VERT, 0, static_cast<int>(importLines) + headerRows - 1);
        else
            SetScrollRange(SB_VERT, 0, n + headerRows);
        SetScrollRange(SB_HORZ, 0, displayed + kFixedColumns);
        m_nHScrollRange = displayed + kFixedColumns;
        // While horizontal scrolling is flagged the vertical position and row origin are left
        // alone; otherwise the sheet returns to its first row.
        if (m_bHScrolling == 0) {
            m_nRowsTop = m_rcHeader.bottom;
            SetScrollPos(SB_VERT, 0);
        }
    } else {
        for (int i = 0; i <= lastItem; ++i) SetHeaderItem(i, LetterTitle(i), m_nColWidth[i]);
        // An empty sheet has nothing to scroll in either direction.
        SetScrollRange(SB_VERT, 0, 0);
        SetScrollRange(SB_HORZ, 0, 0);
    }
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Drawing

void CVesku1View::OnDraw(CDC* pDC) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || pDC == nullptr || m_wndHeader == nullptr) return;
    const CRect client = GetClientRect();
    // Font, pen and brush are saved and put back at the end, so the caller's device context is
    // left as it came.
    const LogFont oldFont = pDC->SelectFont(m_font);
    const LogPen oldPen = pDC->GetCurrentPen();
    const LogBrush oldBrush = pDC->GetCurrentBrush();
    pDC->SetBkMode(TRANSPARENT);
    // An open import session shows its raw lines instead of the sample, whatever the sample holds.
    if (doc->m_pImport != nullptr)
        DrawImportGrid(pDC, client);
    else
        DrawSampleGrid(pDC, client);
    pDC->SelectFont(oldFont);
    pDC->SelectPen(oldPen);
    pDC->SelectBrush(oldBrush);
}

void CVesku1View::DrawImportGrid(CDC* pDC, const CRect& client) {
    // Called from OnDraw only when the document's import session is set.
    const CImportSession& import = *GetDocument()->m_pImport;
    const LogPen ownPen = pDC->GetCurrentPen();
    const LogBrush ownBrush = pDC->GetCurrentBrush();
    const LogPen whitePen{PS_SOLID, 1, kWhite};
    const LogBrush greyBrush{BS_SOLID, kGrey, 0};
    const LogBrush blackBrush{BS_SOLID, kBlack, 0};
    const int rowHeight = m_nRowHeight;
    const int lines = static_cast<int>(import.lines.size()) - 1;  // the last entry closes the list
    // The import's columns are capped one below the grid size, like the traits of the sample grid.
    const int columns = std::min(import.columnCount, kMaxGridColumns - 1);
    std::vector<int> rightEdges;
    std::vector<int> rowBottoms;
    bool edgesDone = false;

    // m_nRowsTop moves with vertical scrolling: rows above the window are skipped, and drawing
    // stops past kMaxVisibleRows rows.
    for (int line = 0; line < lines; ++line) {
        const int top = m_nRowsTop + line * rowHeight;
        if (top > kMaxVisibleRows * rowHeight) break;
        if (top < 0) continue;
        int x = m_rcHeader.left - 1;
        // Column 0 is always drawn, then the walk jumps to the first visible column: with
        // m_nFirstColumn 4 it visits 0, 4, 5, and so on, stopping past the client's right edge.
        for (int c = 0; c <= columns; c = (c == 0 ? std::max(1, m_nFirstColumn) : c + 1)) {
            if (x > client.right) break;
            const int width = m_nColWidth[c];
            std::string text;
            CRect r;
            if (c == 0) {
                r = CRect{x + 2, top + 1, x + width + 1, top + rowHeight};
                // Line numbers are 1-based.
                text = Printf("  %i", line + 1);
                pDC->SelectBrush(greyBrush);
                pDC->SetTextColor(kBlack);
            } else {
                r = CRect{x + 1, top, x + width, top + rowHeight};
                // Field c - 1 because column 0 holds the line number; the selected range
                // m_nImportColFirst..m_nImportColLast is inclusive and is drawn white on black.
                text = " " + import.parser.GetField(import.lines[line], c - 1);
                const bool selected = m_nImportColFirst >= 0 && c >= m_nImportColFirst && c <= m_nImportColLast;
                pDC->SelectBrush(selected ? blackBrush : ownBrush);
                pDC->SetTextColor(selected ? kWhite : kBlack);
            }
            pDC->SelectPen(whitePen);
            pDC->Rectangle(r);
            if (c == 0) {
                CRect button = r;
                button.right -= 1;
                pDC->DrawFrameControl(button, DFC_BUTTON, DFCS_BUTTONPUSH);
            }
            pDC->TextOut(x, top, text);
            x += width;
            // The right edges are taken from the first drawn row only, since every row draws the
            // same columns.
            if (!edgesDone) rightEdges.push_back(x);
        }
        edgesDone = true;
        rowBottoms.push_back(top + rowHeight);
    }
    // The grid lines go over the cells' frames, so that the next row's frames leave them whole.
    pDC->SelectPen(ownPen);
    for (int y : rowBottoms) {
        pDC->MoveTo(0, y);
        pDC->LineTo(m_nLineWidth, y);
    }
    for (int edge : rightEdges) {
        pDC->MoveTo(edge, m_rcHeader.bottom);
        pDC->LineTo(edge, m_rcHeader.bottom + kMaxVisibleRows * rowHeight);
    }
    pDC->SelectBrush(ownBrush);
}

void CVesku1View::DrawSampleGrid(CDC* pDC, const CRect& client) {
    CVesku1Doc* doc = GetDocument();
    const LogPen ownPen = pDC->GetCurrentPen();
    const LogBrush ownBrush = pDC->GetCurrentBrush();
    const LogPen whitePen{PS_SOLID, 1, kWhite};
    const LogBrush greyBrush{BS_SOLID, kGrey, 0};
    const int rowHeight = m_nRowHeight;
    // The count is capped by the list size so that indList is never read past its end.
    const int32_t n = std::min<int32_t>(doc->m_nIndividuals, static_cast<int32_t>(doc->indList.size()));
    const int traits = std::min(static_cast<int>(doc->traitList.size()), kMaxGridColumns - kFixedColumns - 1);
    const int lastColumn = traits + kFixedColumns;  // the empty column after the last trait
    // ins holds the pedigree count in ins[0], and pedigree k covers rows ins[k + 1] up to, but not
    // including, ins[k + 2]. For example {2, 0, 3, 7} puts rows 0 to 2 in pedigree 0 and rows 3 to
    // 6 in pedigree 1. Without work data no row is in a pedigree.
    const int32_t* ins = doc->Work_Array != nullptr && !doc->Work_Array->ins.empty() ? doc->Work_Array->ins.data() : nullptr;
    const int32_t pedigrees = ins != nullptr ? std::min(ins[0], doc->Work_Array->m_nPedigrees) : 0;

    // A column is drawn when it is the number column, or lies at or right of the first visible
    // column and is not an internal column hidden by m_nShowInternal.
    auto columnShown = [this](int c) {
        if (c == 0) return true;
        if (c < m_nFirstColumn) return false;
        if (c >= 3 && c <= 6 && m_bShowInternal == 0) return false;
        return true;
    };
    // Right edges of the drawn columns (the same in every row).
    std::vector<int> rightEdges;
    // The ends of columns 0 and 1 bound the pedigree cell's bottom line; they stay 0 when a column
    // is not drawn.
    int col0End = 0, col1End = 0;
    {
        int x = m_rcHeader.left - 1;
        for (int c = 0; c <= lastColumn && c < kMaxGridColumns; ++c) {
            if (!columnShown(c)) continue;
            if (x > client.right) break;
            x += m_nColWidth[c];
            rightEdges.push_back(x);
            if (c == 0) col0End = x;
            if (c == 1) col1End = x;
        }
    }

    std::vector<int> rowBottoms;
    int32_t pedigree = 0;            // pedigree of the current row (0-based), if any
    int32_t pictureDoneFor = -1;     // the pedigree whose code and picture are drawn
    auto pedigreeFirst = [&](int32_t k) { return ins[k + 1]; };
    auto pedigreeEnd = [&](int32_t k) { return ins[k + 2]; };

    for (int32_t row = 0; row < n; ++row) {
        while (ins != nullptr && pedigree < pedigrees && row >= pedigreeEnd(pedigree)) ++pedigree;
        const bool inPedigree = ins != nullptr && pedigree < pedigrees && row >= pedigreeFirst(pedigree);
        const int top = m_nRowsTop + row * rowHeight;
        if (top > kMaxVisibleRows * rowHeight) break;
        if (top < 0) continue;
        const CObInd& ind = *doc->indList[row];
        const bool selected = row == m_nSelectedRow;
        int x = m_rcHeader.left - 1;

        for (int c = 0; c <= lastColumn && c < kMaxGridColumns; ++c) {
            if (!columnShown(c)) continue;
            if (x > client.right) break;
            const int width = m_nColWidth[c];
            if (c == 0) {
                CRect r{x + 2, top + 1, x + width + 1, top + rowHeight};
                // The marked range is inclusive, and its row numbers are written in red; the
                // selected row's number button is drawn pressed.
                const bool marked = m_nMarkedFirstRow >= 0 && row >= m_nMarkedFirstRow && row <= m_nMarkedLastRow;
                pDC->SelectPen(whitePen);
                pDC->SelectBrush(greyBrush);
                pDC->Rectangle(r);
                CRect button = r;
                button.right -= 1;
                pDC->DrawFrameControl(button, DFC_BUTTON, DFCS_BUTTONPUSH | (selected ? DFCS_PUSHED : 0u));
                pDC->SetTextColor(marked ? kRed : kBlack);
                pDC->TextOut(x, top, Printf("  %i", row + 1));
                pDC->SelectBrush(ownBrush);
            } else if (c == 1) {
                pDC->SetTextColor(kBlack);
                // An individual without a pedigree code, or outside every pedigree range, is a
                // cell of its own with its own bottom line.
                if (ind.GetPedigreeCode().empty() || !inPedigree) {
                    pDC->SelectPen(ownPen);
                    pDC->MoveTo(x, top + rowHeight);
                    pDC->LineTo(x + width, top + rowHeight);
                    if (selected) {
                        CRect r{x + 1, top, x + width, top + rowHeight};
                        pDC->DrawFrameControl(r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
                    }
                } else if (pictureDoneFor != pedigree) {
                    // The pedigree is one tall cell: its code, a line under its last row,
                    // and (with the pedigree layout engine) its picture over its rows.
                    pictureDoneFor = pedigree;
                    const int32_t first = pedigreeFirst(pedigree);
                    const int32_t last = pedigreeEnd(pedigree) - 1;
                    // A trio has its code on its last row and its picture over all three rows; any
                    // other size has its code on its first row and the picture from the second row
                    // on. Rows 3 to 5 put the code on row 5, and rows 3 to 8 put it on row 3 with
                    // the picture over rows 4 to 8.
                    const bool threeRows = last - first + 1 == 3;
                    // The picture is drawn only when PreparePedigreePicture reports success; the
                    // code and the bottom line are drawn in any case.
                    const bool pictured = PreparePedigreePicture(pedigree);
                    const int32_t codeRow = threeRows ? last : first;
                    pDC->TextOut(x, m_nRowsTop + codeRow * rowHeight, " " + ind.GetPedigreeCode());
                    const int bottom = m_nRowsTop + (last + 1) * rowHeight;
                    pDC->SelectPen(ownPen);
                    // The bottom line runs across the pedigree column only; the lines of the other
                    // columns come after the rows.
                    pDC->MoveTo(col0End, bottom);
                    pDC->LineTo(col1End, bottom);
                    if (pictured) {
                        // The picture over the pedigree's rows below its code (over all
                        // three rows of a trio); the selected individual is grey.
                        const int R = static_cast<int>(rowHeight * 1.5);
                        const CRect area{x + 1, m_nRowsTop + (threeRows ? first : first + 1) * rowHeight, x + width,
                                         bottom};
                        // The selected row must lie inside this pedigree and inside the list
                        // before its individual code is looked up.
                        const bool selectedInside = m_nSelectedRow >= first && m_nSelectedRow <= last &&
                                                    static_cast<size_t>(m_nSelectedRow) < doc->indList.size();
                        const std::string highlight =
                            selectedInside ? doc->indList[static_cast<size_t>(m_nSelectedRow)]->GetIndividualCode()
                                           : std::string();
                        DrawPedigreePicture(area, *m_pPedigreeCanvas, *pDC,
                                            static_cast<int>(R * (m_pLabelTrait != nullptr ? 3.0 : 1.0)), R,
                                            static_cast<int>(R * 0.4), static_cast<int>(R * 0.2),
                                            m_pLabelTrait != nullptr, m_strValueLabels, highlight, std::string());
                    }
                }
            } else {
                std::string text;
                switch (c) {
                    case 2: text = " " + ind.GetIndividualCode(); break;
                    case 3: text = " " + ind.GetFatherCode(); break;
                    case 4: text = " " + ind.GetMotherCode(); break;
                    case 5: text = Printf(" %i", ind.GetSex()); break;
                    case 6: text = Printf(" %i", ind.GetProband()); break;
                    default:
                        // Columns past the last trait, such as the closing empty column, get no
                        // text.
                        if (c - kFixedColumns < traits)
                            text = TraitCellText(*doc, *doc->traitList[c - kFixedColumns], row);
                        break;
                }
                CRect r{x + 1, top, x + width, top + rowHeight};
                pDC->SelectPen(whitePen);
                pDC->SelectBrush(ownBrush);
                pDC->Rectangle(r);
                if (selected) {
                    CRect pressed = r;
                    // A selected row's cell is drawn pressed, widened to the left by 2 pixels in
                    // the fixed columns and by 1 in trait columns; an inner rectangle two pixels
                    // in is then filled with the view's brush.
                    pressed.left -= c < kFixedColumns ? 2 : 1;
                    pDC->DrawFrameControl(pressed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
                    CRect inner = pressed;
                    inner.DeflateRect(2, 2);
                    pDC->Rectangle(inner);
                }
                pDC->SetTextColor(kBlack);
                if (!text.empty()) pDC->TextOut(x, top, text);
            }
            x += width;
        }
        rowBottoms.push_back(top + rowHeight);
    }
    // The grid lines go over the cells' frames, so that the next row's frames leave them
    // whole. Under each row: across column 0, then from there (past the pedigree column
    // when it shows, so that a pedigree stays one cell) to the line width.
    pDC->SelectPen(ownPen);
    for (int y : rowBottoms) {
        pDC->MoveTo(0, y);
        pDC->LineTo(col0End, y);
        // A pedigree cell spans several rows, so when column 1 shows, the row lines skip it and
        // only its own bottom line closes it.
        pDC->MoveTo(col0End + (m_nFirstColumn == 1 ? m_nColWidth[1] : 0), y);
        pDC->LineTo(m_nLineWidth, y);
    }
    for (int edge : rightEdges) {
        pDC->MoveTo(edge, m_rcHeader.bottom);
        pDC->LineTo(edge, m_rcHeader.bottom + kMaxVisibleRows * rowHeight);
    }
    pDC->SelectBrush(ownBrush);
}

// ---------------------------------------------------------------------------------------
// Trait commands

void CVesku1View::OnAddTraitFormula() {
    // The dialog works on this view's document; with a non-sample document it gets null.
    CColumnExprDlg dlg;
    dlg.m_pDoc = GetDocument();
    dlg.DoModal();
}

void CVesku1View::OnUpdateNeedsPedigrees(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    // Commands that need pedigrees are enabled only when the view's sample holds at least one
    // entry in its sample list.
    pCmdUI->Enable(doc != nullptr && !doc->sampleList.empty());
}

}  // namespace orv
