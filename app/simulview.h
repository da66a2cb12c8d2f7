// The right pane of a Simulation window: the sample spreadsheet of its base view, the run
// panel, the iterations table of the active analysis model (its estimates, or their
// simulation analogues) under the parameter header, or the matrix of mean partial
// correlations between pedigree positions; and the Simulation window's own commands. What
// the tables show is simul/simviewtable.h; when commands are enabled, app/simrules.h.
#pragma once
#include <memory>
#include <string>

#include "app/vesku1view.h"
#include "simul/simviewtable.h"
#include "simul/serialexport.h"

namespace orv {

class CComputeModel;
class CJointDistrib;
class CParamHeaderCtrl;
class CPValueContext;
class CSimulDoc;
class CSimulRunDlg;
class CSerialRunCommands;
class CRunSet;

class CSimulView : public CVesku1View {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kParamHeaderId = 1000;

    CSimulView();
    ~CSimulView() override;

    CSimulDoc* GetSimulDoc() const;

    void OnInitialUpdate() override;
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(CDC* pDC) override;
    void OnVScroll(unsigned code, int pos) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    // Clicks reach the sample's cells only while the view shows the sample (display mode 0):
    // in the other displays the rows under the mouse are iterations or correlations, and a
    // click there must neither open the cell editor on a hidden sample value nor offer the
    // column menu of a hidden trait.
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    // A notification of the sample header (fromParamHeader false) or the parameter header.
    void OnHeaderNotify(const HeaderNotify& n, bool fromParamHeader);

    // The column titles and analogue channels of the iterations table of one model; a null
    // model changes nothing. Returns 0.
    virtual int32_t SetModelColumns(const CComputeModel* model);

    // ---- Commands
    void OnModelParameters();
    void OnSimulAnalog();
    void OnCorrelations();
    void OnNewLHRatio();
    // Serial/Clear Iterations; runSet: a run set clears between its values (asks nothing,
    // updates no views).
    void OnClearIterations();
    void ClearIterationsOf(bool runSet);
    // What goes with the iterations besides the records (a marker set's LD graph windows,
    // whose tables are discarded).
    virtual void BeforeClearIterations() {}
    void OnNewStatValue();
    // Serial/New/Joint Distribution and Joint Type I Errors: the joint-distribution dialog.
    void OnNewJointDistribution();
    void OnNewJointType1();
    // The "Compute P-Value" dialog on a joint distribution of the document, showing report.
    // It is opened again, with the grown report, when a P-value list import it started ends.
    void OpenPValueDialog(CJointDistrib* joint, const std::string& report);
    // The document's P-value import hand-over (made with the first P-value dialog).
    CPValueContext* PValueContext() const { return pValueContext.get(); }
    // Serial/Run: the run panel shown (display mode 1), then the run started from its values;
    // Serial/Cancel: the run stops at its next check.
    void OnSerialRun();
    void OnSerialCancel();
    // Serial/Export to Excel: the partial-correlation matrix in the correlation display,
    // else the marked columns of every model over the iterations.
    void OnSerialExportExcel();
    // What a derived view adds to the export's source (a marker-set view: its part, its
    // labels, its results per iteration); called under the records lock. Nothing here.
    virtual void CompleteSerialExport(SerialExportSource& source) { (void)source; }
    // The rows the vertical scrolling reaches in the present display (a marker-set view:
    // its table's rows, replicates and filter counted); called under the records lock.
    virtual int32_t TableRowCount() const;
    // The serial run of this view (made with the run panel at the first update).
    CSerialRunCommands* SerialRun() const { return serialRun.get(); }
    // View/Statistics: the iteration statistics report, modal; disabled while a run works
    // on the document (the report rewrites the statistics).
    void OnIterationStatistics();
    // Serial/Run Set: the "Simulation Set" dialog, then the set over this view's serial run;
    // enabled while no run holds the token and the panel has iterations to add.
    void OnSerialRunSet();
    void OnUpdateSerialRunSet(CCmdUI* pCmdUI);
    // The run set of this view (made by its first Run Set); null before.
    CRunSet* RunSet() const { return runSet.get(); }
    void OnUpdateSimCommand(CCmdUI* pCmdUI);
    // The pedigree set and trait set (app/simulview_pedigrees.cpp).
    // The first display of a document without individuals: its pedigrees are asked for (a
    // cancelled dialog leaves the run panel shown). A marker-set view builds its sample
    // from its source instead.
    virtual void OnNewDocumentSet();
    void OnPedigreesEdit();
    void OnPedigreesAscertainment();
    void OnAddTraitBivariateSim();
    // Analysis/Linkage/Model based, JSL and JSLD: a linkage model of the study.
    void OnLinkageModelBased();
    void OnLinkageJsl();
    void OnLinkageJsld();

    // The drawing of display modes 2 and 3 (tests draw into a recording context).
    void DrawTables(CDC* pDC);
    // The tables' grid in the selected pen: a line above each of rowBottoms across the shown
    // columns (the first and those from m_nFirstColumn on) and one at each column's right edge.
    void DrawTableGrid(CDC* pDC, int left, int bottom, const std::vector<int>& rowBottoms) const;
    // One cell of the tables at (x, y): column 0 a push-button face for the row's number, any
    // other a frame filled with fill; then the text at the cell's left edge and top.
    void DrawTableCell(CDC* pDC, int x, int y, int width, int column, const LogBrush& fill,
                       const std::string& text) const;
    // Column geometry: the table's column count and the right edge of the last column drawn.
    int ColumnCount() const { return columnCount; }

    // ---- Members of the display
    int32_t displayMode = kSimShowSample;
    int32_t analogue = 0;
    CParamHeaderCtrl* paramHeader = nullptr;
    SimColumns columns;
    CorrelationMatrix correlation;
    CSimulRunDlg* runPanel = nullptr;  // the run panel, a child of the view (the serial run's)
    float missingBound = 1e8f;
    int32_t columnCount = 0;

private:
    // Whether a serial run works on the document (its sets must not be replaced then).
    bool PedigreeSetBusy() const;
    // A sample simulated at once on the document's set (PrepareSample with 1).
    void SimulateSampleNow();
    // After the individuals were replaced: the sheet's row marks go; a fault of the build is
    // shown.
    void PedigreeSetReplaced(const std::string& fault);
    // Cancelled and joined before the panel goes (the view's destructor).
    std::unique_ptr<CSerialRunCommands> serialRun;
    std::unique_ptr<CPValueContext> pValueContext;
    // Over serialRun's run; cancelled and joined before it.
    std::unique_ptr<CRunSet> runSet;
    void ShowParamHeader(bool show);
    void ShowSampleHeader(bool show);
    void ShowRunPanel(bool show);
    void ResetHorizontal();
    void SyncParamHeaderItems();
    // Widens the log-likelihood column to a five-digit negative value ("-12345.678000").
    void FitLHColumn();

protected:
    // The iterations table's log-likelihood column (-1 none).
    virtual int LHColumn() const { return 1; }
};

}  // namespace orv
