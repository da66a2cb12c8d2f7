// The sample spreadsheet: one row per individual with the columns "No.", "Pedigree",
// "Individ", "Father", "Mother", "Sex", "Proband" and one column per trait, drawn by hand
// under a header control; during an import the same grid shows the raw import lines split
// into their fields. The view is also the sample's command hub and keeps the staging area
// through which an archived model variant reaches the next model window.
#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "serial/pedigree_picture.h"
#include "framework/core/metafile.h"
#include "framework/ui/headerctrl.h"
#include "framework/ui/mdi.h"
#include "optim/staging.h"
#include "sample/import_session.h"
#include "sample/ui/importcolumnsdlg.h"
#include "sample/vesku1doc.h"

class QMenu;

namespace orv {

class CVesku1Doc;
class CSampleHeaderCtrl;
class CCellEditDlg;        // grid cell editor
class CNewCurveDlg;
class CDialog;
class Arch_column;         // a saved model variant (results/archtables.h)
class TraitChar;

class CVesku1View : public CView, public CSampleChildWindow, public IImportSheet {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    // The grid: 7 fixed columns, then one column per trait (every trait the three stores
    // of 300 columns can hold), then one empty column.
    static constexpr int kFixedColumns = 7;
    static constexpr int kMaxGridColumns = kFixedColumns + 3 * 300 + 1;
    // Header items made at first display (more are added when the traits need them).
    static constexpr int kHeaderItems = 300;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kHeaderId = 1000;
    static constexpr int kValueLabels = 50;
    static constexpr int kMaxVisibleRows = 80;

    CVesku1View();
    ~CVesku1View() override;

    CVesku1Doc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    // A command that the sheet or its document takes ends an open cell edit first, as OK
    // does: the dialog or panel it opens then gets the keys, and what was typed is stored.
    // A text that is no number is refused with the editor's message, the editor stays and
    // the command waits (it counts as taken).
    bool OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) override;
    // Ends an open cell edit as OK does; false when the editor stays open (its text is no
    // number and the user was told).
    bool EndCellEdit();
    void OnDraw(CDC* pDC) override;

    // ---- Header, scrolling and mouse
    // The header's notifications (right click, end of a column drag, click on an item).
    void OnNotify(const HeaderNotify& n);
    void OnHScroll(unsigned code, int pos) override;
    void OnVScroll(unsigned code, int pos) override;
    void OnSize(unsigned type, int cx, int cy) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    // Scrolls the sheet to the first row of a pedigree (0-based; negative: the selected
    // row) and marks that pedigree. An index past the pedigrees changes nothing.
    void ScrollToPedigree(int32_t pedigree);
    // Sample/Import for other windows (the navigator tree).
    void DoImport();
    // Sample/Import: the options dialog (while the key mode is not negative), the file, the
    // layout dialog of a fixed-width file; the sample then shows the import's raw columns
    // and the navigator pane its column panel.
    void OnSampleImport();

    // IImportSheet: the panel's side of the header.
    int32_t ImportRangeFirst() const override { return m_nImportColFirst; }
    int32_t ImportRangeLast() const override { return m_nImportColLast; }
    void ClearImportRange() override;
    void ShowImportTitle(int32_t item) override;
    // Column 1's title from the label trait, and that column drawn again.
    void UpdatePedigreeColumnTitle();
    // The column menu (480) of a trait at a screen point. The items that do not apply to
    // the trait are removed, and so are those no window handles; an empty menu is not shown.
    static void ShowColumnMenu(TraitChar* trait, int x, int y, bool fromSimulationView);
    // The items of the column menu for a trait by its removal rules (before the handled
    // filter): type, the number of alleles of a marker's locus, and the calling view.
    static std::vector<uint32_t> ColumnMenuIds(int32_t traitType, int32_t alleles, bool fromSimulationView);
    // How a popup is shown (tests replace it; the default runs it at the point).
    static std::function<void(QMenu* menu, CPoint screen)> s_trackPopupMenu;

    // Geometry of the sheet, as the handlers above use it.
    // Largest first row: (header bottom - client bottom + 20) / row height + rows, the
    // division truncating towards zero.
    static int LargestPosition(int headerBottom, int clientBottom, int rowHeight, int32_t rowCount);
    // Last first column: the columns from it to the range's end (widths as stored) just fit
    // beside column 0 in the client width; range - 1 when all of them fit.
    static int LastFirstColumnOf(const std::vector<int32_t>& widths, int range, int clientWidth);
    int LargestVPosition(int32_t rowCount) const;
    int LastFirstColumn() const;
    // Grid column under x (columns 0..; -1 none): column 0 always, the others from the first
    // visible column on, less the internal columns while they are hidden.
    int HitTestColumn(int x) const;
    // Left edge of a shown column, as the hit test counts it.
    int ColumnLeft(int column) const;
    // The strip that is drawn again when a row's selection changes (with the pedigree
    // pictures around it while the Pedigree column shows).
    CRect RowBand(int32_t row) const;
    // Lays the cell editor over the edited cell again (after a drag or a scroll).
    void MoveEditorOverCell(bool editedColumnShown = true);
    void InvalidateRect(const CRect& r);

    // ---- Pedigree pictures, printing, metafiles and the clipboard (vesku1view_print.cpp)
    // Lays pedigree (0-based) out in the view's canvas with the label trait's values; false
    // when the picture cannot hold it (then only its code is shown).
    bool PreparePedigreePicture(int32_t pedigree);
    // Sample/Print and Sample/Print Preview: table mode, then the framework's print commands.
    void OnPrint32842();
    void OnPrintPreview32843();
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void BeginPedigreeListPrinting(CDC* pDC, CPrintInfo* pInfo);
    void PrintPedigreeListPage(CDC* pDC, CPrintInfo* pInfo);
    // Sample/Save As Metafile and Edit/Copy of the marked pedigree's picture.
    void OnSaveAsMetafile();
    void OnEditCopy();
    void OnUpdateSaveAsMetafile(CCmdUI* pCmdUI) const;
    void OnUpdateEditCopy(CCmdUI* pCmdUI) const;
    // The marked pedigree's picture laid out for the screen context's units ("Structure").
    CEnhMetaFile MakePedigreeMetafile(const CDC& screen);
    // The families pedigree-list printing shows: the father's and the mother's 1-based row
    // of each (the statistics kernel's inconsistent-family list); empty when the list is
    // empty or its arrays are gone.
    static std::vector<std::pair<int32_t, int32_t>> ListedFamilies();
    // Column 1's title: "Pedigree", with " - " and the label trait's name when one is set.
    std::string PedigreeColumnTitle() const;

    // ---- Model windows
    // Analysis/Segregation/Conventional: a plain launch starts from the defaults (the
    // staged model is let go first). Runs when the segregation window exists.
    void OnSegregationConventional();
    void OnMarkerSegregation();
    void OnLinkageMarkers();
    // Analysis/Linkage/TDT.
    void OnTdt();
    // Analysis/External/FBAT and QTDT: the program-wide switches (check marks), which find
    // the program first; the TDT window that forwarded the command is refreshed.
    void OnExternalFbat();
    void OnExternalQtdt();
    void OnUpdateExternalFbat(CCmdUI* pCmdUI) const;
    void OnUpdateExternalQtdt(CCmdUI* pCmdUI) const;
    // The outside programs on this sample (any thread): codes one-based, trait zero-based.
    void RunFbat(const int32_t* codes, const float* trait, double* statistic, double* pValue);
    void RunQtdt(const int32_t* codes, const float* trait, double* plainP, double* cpP);
    // Analysis/Variance Component/Univariate and Analysis/Quasi-VCA/Univariate.
    void OnVarCompUnivariate();
    void OnQuasiUnivariate();
    // Analysis/External/Interval Linkage (32937): finds the interval-linkage program (the
    // profile's "Additional" / "EIL path", else the default name in the start-up folder,
    // else the file dialog, whose Cancel opens nothing) and opens the interval-linkage
    // window restored at its dialog's size.
    void OnExternalIntervalLinkage();
    void OnPrincipalPhenotype();
    void OnTriangleMatrix();
    // Opens the model window of an archived variant after staging its parameters,
    // settings and pedigree selection; null when the type opens none.
    QWidget* OpenArchivedModel(const Arch_column& variant, const std::string& traitTitle,
                               const std::string& secondTitle, int32_t analysisType, void* sourceModel);

    // ---- Trait reports (vesku1view_traitreports.cpp)
    // Edit/Add Trait/From Text File (32916): one trait from a file of pedigree, individual
    // and value; enabled while the sample has individuals.
    void OnAddTraitFromTextFile();
    void OnUpdateNeedsIndividuals(CCmdUI* pCmdUI) const;
    // View/Statistics (32830), ColMenu/Properties (32851) on the selected trait and View/
    // Genetic correlation (32909, enabled with two integer or real traits): the work arrays
    // published to the statistics kernel, then the dialog.
    void OnViewStatistics();
    void OnColumnProperties();
    void OnViewGeneticCorrelation();

    // ---- Serial (vesku1view_serial.cpp)
    // Serial/Trait Model (32776): the Simulation properties dialog, filled from a Simulation
    // document's defined model (read-only once it has iterations); on OK the sample is
    // simulated under the model, which a Simulation document keeps. Enabled while the sample
    // has individuals and no serial run works on it.
    void OnTraitModel();
    void OnUpdateTraitModel(CCmdUI* pCmdUI) const;
    // Serial/Pedigrees/Construct and the pedigree browser (vesku1view_pedigrees.cpp).
    void OnConstructPedigrees();
    void OnUpdateConstructPedigrees(CCmdUI* pCmdUI) const;
    void OnSamplePedigrees();

    // ---- Serial/Markers (vesku1view_simmarkers.cpp)
    // Genotyping errors (32966): switches the errors of the simulated markers off, or on
    // through the "Simulate Genotyping Errors" dialog; checked while on. To Files (32967):
    // the "Simulation for Markers" dialog, which writes the marker files. Both are disabled
    // in a Simulation (and so a MarkerSet) document; To Files also without a real trait.
    void OnGenotypingErrors();
    void OnUpdateGenotypingErrors(CCmdUI* pCmdUI) const;
    void OnMarkersToFiles();
    void OnUpdateMarkersToFiles(CCmdUI* pCmdUI) const;

    // ---- Enable rules of the view's commands
    void OnUpdateNeedsTrait(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsTwoTraits(CCmdUI* pCmdUI) const;
    // Analysis/Bivariate and Analysis/Segregation/Bi-Cross-Sectional.
    void OnBivariate();
    void OnVCBivariate();
    void OnQuasiBivariate();
    void OnBiCrossSectional();
    void OnUpdateBiCross(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsTextColumn(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsMarkerAndTrait(CCmdUI* pCmdUI) const;
    void OnUpdateImport(CCmdUI* pCmdUI) const;
    void OnUpdateFileSave(CCmdUI* pCmdUI) const;

    // Edit/Add Trait/Formula: the column dialog on the sample.
    void OnAddTraitFormula();
    // View/Curves/New: the new-curve dialog, then a graph window of its choice; enabled
    // while the sample has an integer or real trait.
    void OnCurvesNew();
    void OnUpdateCurvesNew(CCmdUI* pCmdUI) const;
    // View/Curves/Load (32867): a stored curve in a new graph window; enabled with a curve.
    void OnCurvesLoad();
    void OnUpdateCurvesLoad(CCmdUI* pCmdUI) const;
    // Commands that need a pedigree: enabled when the sample has one.
    void OnUpdateNeedsPedigrees(CCmdUI* pCmdUI) const;

    // ---- Trait-column commands (vesku1view_traits.cpp)
    // ColMenu/Delete (also the navigator's Delete of a trait): asks, then deletes the
    // selected trait and its column.
    void OnColumnDelete();
    // Edit/Add Trait/Sex as Integer: a new integer trait "ISex" holding the sex codes.
    void OnAddTraitSexAsInteger();
    // ColMenu/Print: a print preview of the pedigrees where the selected trait is measured.
    void OnColumnPrint();
    // The genotype-error report of a marker whose check found inconsistent nuclear families
    // (the kernel's error lists, which stay for the report): the sample's window comes
    // forward and previews its list mode titled with the marker. What a linkage dialog's
    // host hands the dialog as its error preview; true when the report was shown.
    bool PreviewMarkerErrors(const TraitChar& marker);
    // View/Internal Parameters: shows or hides the Father, Mother, Sex and Proband columns.
    void OnViewInternalParameters();
    void OnUpdateViewInternalParameters(CCmdUI* pCmdUI);
    // Edit/Add Trait/Standardized and ColMenu/Standardize (an integer or real column only).
    void OnAddTraitStandardized();
    void OnColumnStandardize();
    // Edit/Add Trait/Number of Minor Allele, ColMenu/N of MinAllele.
    void OnAddTraitMinorAlleles();
    // ColMenu/Pedigree Mean, Min, Max, Diff and DMax of the selected integer or real column.
    void OnColumnPedigreeMean();
    void OnColumnPedigreeMin();
    void OnColumnPedigreeMax();
    void OnColumnPedigreeDiff();
    void OnColumnPedigreeDMax();
    // Edit/Add Trait/Adjusted, Edit/Edit Trait/Adjusted, ColMenu/Adjustment.
    void OnAddTraitAdjusted();
    void OnEditTraitAdjusted();
    void OnColumnAdjustment();
    // Sample/Save As Text.
    void OnSampleSaveAsText();
    void OnUpdateSampleSaveAsText(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsNumericColumn(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsCurve(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsAdjustedTrait(CCmdUI* pCmdUI) const;
    void OnUpdateNeedsCodedColumn(CCmdUI* pCmdUI) const;
    void OnUpdateColumnAdjustment(CCmdUI* pCmdUI) const;
    // CSampleChildWindow: the selected trait goes with the trait.
    void OnTraitDeleted(const TraitChar& trait) override;

    // ---- Marker tools (vesku1view_markers.cpp)
    // ColMenu/Test Errors: the Mendelian-error test of the selected marker column.
    void OnColumnTestErrors();
    // Edit/Add Trait/Missing Mean, Edit/Edit Trait/List of selected, Edit/Add Trait/Marker
    // from Alleles, Edit/Add Trait/Haplotype recover: the trait selection dialog in modes 0-3.
    void OnAddTraitMissingMean();
    void OnEditTraitListOfSelected();
    void OnAddTraitMarkerFromAlleles();
    void OnAddTraitHaplotypeRecover();
    // Edit/Add Trait/Factorized Marker and ColMenu/Factorize: the factorisation dialog.
    void OnAddTraitFactorizedMarker();
    void OnUpdateNeedsMarker(CCmdUI* pCmdUI) const;
    void OnUpdateListOfSelected(CCmdUI* pCmdUI) const;
    void OnUpdateMarkerFromAlleles(CCmdUI* pCmdUI) const;
    void OnUpdateHaplotypeRecover(CCmdUI* pCmdUI) const;
    // The haplotype recovery (traits/haplotypes.h) with its progress bar on this view.
    bool RecoverHaplotypes(const std::string& name, int32_t mode, TraitChar* marker1, TraitChar* marker2,
                           TraitChar* target);

    // The one-character title of header item i ("A", "B", ...: the byte 65 + i).
    static std::string LetterTitle(int i);
    // Text of a trait's cell in row (0-based individual) as the grid shows it: nine blanks
    // for a missing integer or code, one blank for a missing real.
    static std::string TraitCellText(const CVesku1Doc& doc, const TraitChar& trait, int32_t row);
    int HeaderItemCount() const;
    std::string HeaderItemText(int i) const;
    int HeaderItemWidth(int i) const;
    // Loads a marker column into the statistics kernel's one-marker tables (the document's
    // pedigree structure, genotype lists, transmission table and codes), freeing the
    // kernel's previous nuclear families, so that BuildNuclearFamilies can run next.
    void PrepareMarkerTables(const TraitChar& marker);

    // ---- Members, in the order of the view's record
    // The staged model: parameter rows, stored selection and settings, variant-loaded
    // byte, active panel, panel geometry and the document (set at the first update).
    CModelStaging m_staging;
    std::vector<std::string> m_strColTitle;  // kMaxGridColumns titles
    std::vector<int32_t> m_nColWidth;        // kMaxGridColumns pixel widths
    int32_t m_nRefTextLength = 0;          // length of "STRING"
    int32_t m_nCharWidth = 1;
    int32_t m_nRowHeight = 1;
    int32_t m_nLineWidth = 0;              // width of the horizontal grid lines
    int32_t m_nPrintRowHeight = 0;         // printing: device pixels in 5 mm of height
    int32_t m_nPrintCellWidth = 0;         // printing: width of one picture cell
    std::vector<int32_t> m_nPrintColumnWidth;  // No., Pedigree, Ind, then one per trait
    // Page tables: first pedigree (list entry in list mode) and first row of each page
    // down, first print column of each page across. They grow as the pages need.
    std::vector<int32_t> m_nPageFirstPedigree;
    std::vector<int32_t> m_nPageFirstRow;
    std::vector<int32_t> m_nPageFirstColumn;
    int32_t m_nPagesAcross = 1;
    int32_t m_nPagesDown = 1;
    int32_t m_nRowsTop = 0;                // y of the top of row 0
    CSampleHeaderCtrl* m_wndHeader = nullptr;  // child window, id 1000
    CRect m_rcHeader;
    LogFont m_font;                        // "MS Sans Serif", height 16, width 6
    int32_t m_nFirstColumn = 1;
    int32_t m_nHScrollRange = kHeaderItems;
    int32_t m_bHScrolling = 0;
    int32_t m_nMarkedFirstRow = -1;
    int32_t m_nMarkedLastRow = -1;
    int32_t m_nMarkedPedigree = -1;
    std::unique_ptr<CPedigreeCanvas> m_pPedigreeCanvas;  // the layout of every picture
    TraitChar* m_pLabelTrait = nullptr;
    // The import: its key mode and key table, options, first column and titles (set by
    // the import command, or the key mode first by the starters of P-value and
    // marker-position imports); the document shows it while the import is under way.
    CImportSession m_import;
    int32_t m_nPrintMode = 0;
    std::array<std::string, kValueLabels> m_strValueLabels;
    CCellEditDlg* m_pCellEditor = nullptr;  // child window, hidden
    int32_t m_nEditColumn = 0;
    int32_t m_nSelectedRow = -1;
    int32_t m_bShowInternal = 1;
    int32_t m_nImportColFirst = -1;
    int32_t m_nImportColLast = -1;

protected:
    void wheelEvent(QWheelEvent* event) override;
    // The import panel's part of the header click and the double click (the panel comes
    // with the import windows): a column chosen (reload: its settings are read anew) and a
    // field's text offered as its column's missing-value mark.
    virtual void OnImportColumnChosen(int column, bool reload);
    virtual void OnImportMissingValue(int column, const std::string& text);
    // Hides the cell editor without storing what it holds.
    void CloseCellEditor();

private:
    void OpenCellEditor(int column, int32_t row);
    int m_nWheelDelta = 0;
    bool m_bImportShown = false;  // the last update showed an import's raw columns
    // Column 0 halved into column 1 (the pedigree pictures' column), as a sample with traits
    // is first shown; a sample that gains its traits by an import gets it then.
    bool m_bPedigreeColumnWidened = false;
    void WidenPedigreeColumn();
    void SetHeaderItem(int i, const std::string& title, int width);
    void EnsureHeaderItems(int count);
    void DrawImportGrid(CDC* pDC, const CRect& client);
    void DrawSampleGrid(CDC* pDC, const CRect& client);
};

}  // namespace orv
