// The MarkerSet document (.set): a Simulation document whose sample part is a copy of a
// real sample, run once for every pair of a diallelic marker of that sample and one of its
// standardised real traits. Beside the Simulation document's file it keeps the markers and
// traits the run walks through, the per-trait models and their iterations, the path of the
// source sample, the linkage-disequilibrium tables and the zygosity trait.
//
// The .set file, after the Simulation document's part: the marker list (CMarker), the trait
// list (CCharCode), the per-trait serial analysis (no class record), the per-trait models,
// the source path, ldDepth, ldRowsDone, ldNextRowDone; with a depth, the LD cells row by
// row (D', P, r-square per cell) for the rows done and the done part of the next row; then
// (version 8 on) the zygosity key and name (an empty name written as " "). The whole file
// is read with the archive's marker-set flag on: the results and models carry fields of
// their own only in this file. The flag belongs to the archive, so a save on a worker
// thread never changes how another archive reads.
//
// Loading reads the whole file into a fresh document and takes it over only when all of it
// was read: LD counters that do not fit the marker list, a depth above 100, or counts
// beyond the bytes left are refused with the open document untouched.
#pragma once
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sample/charcode.h"
#include "sample/import_session.h"
#include "serial/pedigreesets.h"  // IsDiallelicMarker
#include "simul/simuldoc.h"

namespace orv {

class TraitChar;
class CSerialGraphHost;

// What the marker set asks of the program to find its source sample again: the open
// sample documents, opening a sample file, and the user's choice of a file.
class CMarkerSetSourceHost {
public:
    virtual ~CMarkerSetSourceHost() = default;
    // The open documents of the Sample type, in the order the program holds them.
    virtual std::vector<CVesku1Doc*> OpenSamples() const = 0;
    // Opens the sample file through the Sample type, shown or not; null when it fails.
    virtual CVesku1Doc* OpenSample(const std::string& path, bool show) = 0;
    // The file-open dialog ("ORV Files(*.smp)|*.smp||", the file must exist); "" on Cancel.
    virtual std::string ChooseSampleFile() = 0;
};


class CMarkerSetDoc : public CSimulDoc, public CMarkerMapImporter {
public:
    static constexpr int32_t kMaxLDDepth = 100;
    static constexpr const char* kMsgFilterNotValid = "Filter is not valid !!";
    static constexpr const char* kMsgDisplayNotValid = "Display Value is not valid !!";
    // DISPLAY found fewer than two values to draw: a graph needs two points.
    static constexpr const char* kMsgDisplayTooFewPoints =
        "<%s> has fewer than two values for trait %s: there is nothing to draw.";

    CMarkerSetDoc();
    ~CMarkerSetDoc() override;

    // The framework's own new-document step only.
    bool OnNewDocument() override;
    // The model windows' view of the set: its per-trait models and its twins trait.
    ModelList* MarkerSetModels() override { return &traitModelList; }
    std::string MarkerSetTwinsTrait() const override { return zygosityName; }
    void Serialize(CArchive& ar) override;

    // Fills the marker and trait lists from the source: every standardised real trait and
    // every diallelic marker, in the source's trait order (ListMarkerSetEntries).
    void FillLists(const CVesku1Doc& source);
    // The lists become the entries (which are moved out).
    void TakeEntries(MarkerSetEntries& entries);

    // 0 when sourceSample is an open sample that fits the set (found again or chosen by the
    // user), 1 when the user gave up.
    int32_t RelinkSample();
    // The Yes/No question with the message; on Yes the file chosen is opened and shown and
    // becomes the source. 0 when a file opened, 1 otherwise.
    int32_t AskForSource(const std::string& message);

    // ---- Marker map (Serial/Markers/Import positions)
    void ImportMarkerMap(const CImportSession& session, int32_t chromosomeColumn, int32_t markerColumn,
                         int32_t distanceColumn) override;
    struct MapLine {
        std::string chromosome, marker, distance;
    };
    // The same for lines already split, from a file of that text encoding; returns the
    // message shown ("" when none).
    std::string ImportMarkerMap(const std::vector<MapLine>& lines, TextEncoding fileEncoding = TextEncoding::kAscii);

    // ---- Filter
    // Null removes the filter; otherwise compiles it (a box when it fails, applied all the
    // same) and evaluates it for every iteration. Nothing without iterations.
    void ApplyFilter(CStatValue* filter);
    void FilterIteration(int32_t iteration);
    // A statistic of the document was replaced (edited) or is about to be deleted: the
    // filter follows the edit, and a deleted filter is removed first.
    void StatValueReplaced(const CStatValue* old, CStatValue* replacement);
    void StatValueDeleting(const CStatValue* value);

    // Serial/Clear Iterations of a marker set: the filter, the per-trait iterations and the
    // LD tables go with the main iterations; lists, models, path and zygosity stay.
    void ClearMarkerSetIterations();
    // Deletes the three LD tables and zeroes the depth and the counters.
    void DiscardLDTables();
    // Swaps two markers of the run order; the document becomes modified. False (nothing
    // changed) for an index outside the list or while iterations exist.
    bool SwapMarkers(size_t a, size_t b);

    // Rows of the LD tables: one per marker but the last.
    size_t LDRows() const { return markerList.empty() ? 0 : markerList.size() - 1; }
    // Iteration i: marker i / T and trait i mod T (T the trait entries).
    int32_t TraitOfIteration(int32_t i) const;
    int32_t MarkerOfIteration(int32_t i) const;

    // ---- Serial graphs: the grouping of the markers and the windows' rectangles (the
    // graph windows come later). With byDistance, runs of at least two consecutive markers
    // of one chromosome, else one group of every marker.
    struct GraphGroup {
        std::string chromosome;  // empty without byDistance
        size_t first = 0, count = 0;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    // client: the main frame's client rectangle (left, top, right, bottom).
    std::vector<GraphGroup> SerialGraphGroups(int32_t byDistance, const int32_t client[4]) const;
    // Compiles the value ("Display Value is not valid !!" when that fails, the graphs opened
    // all the same) and opens a serial graph per group through the program's host; the
    // number of windows opened (none without a host).
    int32_t OpenSerialGraphs(CStatValue* value, const std::string& traitName, int32_t byDistance);
    static CSerialGraphHost* s_serialGraphHost;

    // ---- Members, in the declared order of the document
    std::vector<std::unique_ptr<CMarker>> markerList;
    // The standardised traits of the source (the trait list of the set; the sample part's
    // own trait descriptors keep the inherited name traitList).
    std::vector<std::unique_ptr<CCharCode>> traitEntries;
    CSeance traitSeance;
    std::vector<std::unique_ptr<CComputeModel>> traitModelList;
    int32_t ldDepth = 0;
    int32_t ldRowsDone = 0;
    int32_t ldNextRowDone = 0;
    // LDRows() rows of ldDepth floats each, or all three empty.
    std::vector<std::vector<float>> ldDPrime, ldRSquare, ldPValue;
    std::string sourcePath;
    CStatValue* markerFilter = nullptr;  // an element of statValues, or null
    std::vector<std::vector<int32_t>> replicateMasks;
    std::vector<int32_t> filterMask;
    int32_t replicateCount = 1;
    int32_t filterPassed = 0;
    int32_t replicatePassed = 0;
    std::vector<int32_t> zygosityValues;
    int32_t zygosityKey = 0;
    std::string zygosityName;
    std::vector<float> minorAlleleCounts;
    std::vector<int32_t> twinCodes;

    // The three LD tables at ldDepth, every cell unknown.
    void AllocateLDTables();

    // Not stored: how the set finds its source sample (null: no open samples, nothing opens).
    CMarkerSetSourceHost* sourceHost = nullptr;
    // Not stored: the trait last chosen for each statistic (by its id), which the statistic's
    // dialog selects again when it is reopened.
    std::map<int32_t, std::string> statisticTraits;

private:
    void StoreOwn(CArchive& ar);
    void LoadOwn(CArchive& ar);
    // The source fits steps 4-7 of the relink; 1 when the user gave up.
    int32_t CheckSource();
    void RemoveFilter();
};

// The program's side of the serial graphs: the main frame's client rectangle and one window.
class CSerialGraphHost {
public:
    virtual ~CSerialGraphHost() = default;
    virtual void ClientRect(int32_t client[4]) const = 0;
    // True when the window opened (it then belongs to the document's window list).
    virtual bool OpenSerialGraph(CMarkerSetDoc& doc, CStatValue& value, const std::string& traitName,
                                 int32_t byDistance, const CMarkerSetDoc::GraphGroup& group) = 0;
};

}  // namespace orv
