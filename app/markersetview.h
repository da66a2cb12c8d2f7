// The right pane of a marker-set window: a Simulation view whose results table lists the
// results of every marker and trait (app/../simul/markersettable.h says what it shows),
// with the commands only a marker set has (marker positions, the filter, the zygosity
// trait, the statistics of its traits and markers) and the commands of the Simulation and
// sample views that make no sense for it switched off.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/simulview.h"
#include "simul/markersetdoc.h"

namespace orv {

class CDocTemplate;
class CLdComputation;

// What the marker-set enable rules read of the document.
struct MarkerSetFacts {
    bool hasIndividuals = false;
    bool hasIterations = false;   // the main serial analysis holds iterations
    int32_t ldRowsDone = 0;
    int32_t ldDepth = 0;
    int32_t numericColumns = 0;   // integer and real trait columns
};
MarkerSetFacts ReadMarkerSetFacts(const CMarkerSetDoc& doc);
// The view's rule of a command (nullopt: the Simulation view's rule applies).
std::optional<bool> MarkerSetViewRule(uint32_t id, const MarkerSetFacts& f);
// The tree's rule of a command (nullopt: the Simulation tree's rule applies).
std::optional<bool> MarkerSetTreeRule(uint32_t id, const MarkerSetFacts& f);
// The commands the marker-set tree sends on to the view.
const std::vector<uint32_t>& MarkerSetTreeForwarded();

// The program's side of finding a marker set's source sample: the Sample documents of the
// template, opening a file through it, the file-open dialog.
class CTemplateSourceHost : public CMarkerSetSourceHost {
public:
    explicit CTemplateSourceHost(CDocTemplate* samples, QWidget* parent = nullptr)
        : m_samples(samples), m_parent(parent) {}
    std::vector<CVesku1Doc*> OpenSamples() const override;
    CVesku1Doc* OpenSample(const std::string& path, bool show) override;
    std::string ChooseSampleFile() override;

private:
    CDocTemplate* m_samples;
    QWidget* m_parent;
};

class CMarkerSetView : public CSimulView {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CMarkerSetView();
    ~CMarkerSetView() override;

    CMarkerSetDoc* GetMarkerSetDoc() const;

    void OnInitialUpdate() override;
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(CDC* pDC) override;
    int32_t SetModelColumns(const CComputeModel* model) override;
    // Serial/Export to Excel: the trait and marker names, the filter and the replicates of
    // the document, the column labels as this table shows them.
    void CompleteSerialExport(SerialExportSource& source) override;
    // The results table's rows: the model's iterations times its replicates, or what
    // passes the filter.
    int32_t TableRowCount() const override;
    // The results table's log-likelihood column follows the leading ones (a transmission
    // test has none).
    int LHColumn() const override;

    // The results table of display mode 2.
    void DrawMarkerSetTable(CDC* pDC);
    // A click on the parameter header's column c: a column after the leading ones is
    // marked for the export (simul/markersetmarks.h); of the leading ones, "Trait" orders
    // the rows by trait, any other by iteration.
    void OnHeaderClick(int c);

    // ---- Commands
    void OnImportPositions();
    void OnNewFilter();
    void OnRemoveFilter();
    void OnDefineZygosity();
    void OnMarkerSetStatistics();
    void OnUpdateMarkerSetCommand(CCmdUI* pCmdUI);

    int32_t groupByTrait = 0;

    // ---- Serial/Markers/LD Computation (app/markersetview_ld.cpp)
    void OnLdComputation();
    // The LD graphs of a measure (0 D', 1 P-value, 2 r-square), and closing the document's LD
    // graph windows before a depth change discards the tables (app/ldgraph.h).
    void OpenLdGraphs(int measure);
    void CloseLdGraphs();
    // Serial/Clear Iterations discards the LD tables: their graph windows close first.
    void BeforeClearIterations() override { CloseLdGraphs(); }
    // The view's LD worker (made at the first LD Computation; joined when the view goes).
    CLdComputation* LdComputation() const { return m_ld.get(); }

private:
    std::unique_ptr<CTemplateSourceHost> m_sourceHost;
    // The marker-set part of the export being made: the source only points at it.
    SerialMarkerSetPart m_exportPart;
    // Shared so that the worker's owner may be destroyed where its class is not complete.
    std::shared_ptr<CLdComputation> m_ld;
};

}  // namespace orv
