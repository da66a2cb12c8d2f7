// The Sample document: individuals, pedigrees, trait descriptors, the three typed column
// stores, the work arrays handed to the computations, and the trait-store services every
// subsystem uses to find, count and add traits.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/cmdtarget.h"
#include "framework/core/document.h"
#include "framework/core/missing.h"
#include "graphs/graphdat.h"
#include "sample/columnstore.h"
#include "sample/mystraction.h"
#include "sample/obind.h"
#include "sample/statistics.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"

namespace orv {

class CImportSession;
struct CImportReportOptions;

// What the document needs of a window opened on it (its own spreadsheet and frame, model
// windows, graphs, tables). The windows implement it; the document owns none of them.
class CSampleChildWindow {
public:
    virtual ~CSampleChildWindow() = default;
    // A scatter-plot window, which marks the selected pedigree when asked to.
    virtual bool IsGraphWindow() const { return false; }
    // Repaints the window (invalidate with erasing).
    virtual void Repaint() {}
    // The document is being destroyed: the window must drop its pointer to it (the window
    // itself may be deleted later, from the event loop).
    virtual void OnDocumentGone() {}
    // The trait is about to be deleted (it is still whole): a window that shows or reads it
    // must drop its pointer, or close.
    virtual void OnTraitDeleted(const TraitChar& /*trait*/) {}
};

// The column-assignment panel of an import, as the document knows it: the navigator pane
// makes it while an import is under way, the spreadsheet's clicks choose its column, and
// the frame's close hides it.
class CImportPanelWindow {
public:
    virtual ~CImportPanelWindow() = default;
    // A header click on spreadsheet column (1-based); reload: it becomes the panel's column.
    virtual void ChooseColumn(int32_t column, bool reload) = 0;
    // A double click on a field: the field's text, as the line holds it, becomes the
    // missing-value mark of its column.
    virtual void OfferMissingValue(int32_t column, const std::string& text) = 0;
    virtual void HidePanel() = 0;
};

// An element of the document's lists that keeps a reference back to its document (the
// results tables, whose class lives above this layer); the document sets it after a load.
class IDocumentElement {
public:
    virtual ~IDocumentElement() = default;
    virtual void SetDocument(CVesku1Doc* doc) = 0;
};

class CVesku1Doc : public CDocument {
    // View/Selected Pedigree: the document is on the route of every window opened on it.
    DECLARE_COMMAND_MAP()
public:
    CVesku1Doc() = default;
    ~CVesku1Doc() override;

    // ---- Trait store
    TraitChar* GetTrait(int32_t key) const;             // null when no trait has the key
    std::string GetTraitName(int32_t key) const;        // empty when no trait has the key
    int32_t FindTraitKey(const std::string& name) const;  // -1 when no trait has the name
    // Type 0: by origin kind alone; origin kind 0 with a type: by type alone; else both.
    int32_t CountTraits(int32_t type, int32_t originKind) const;
    // Members of pedigree (0-based) with a value of trait keyA (and of keyB when keyB names
    // a trait). -1 when keyA <= 0; 0 for a pedigree past the last one.
    int32_t CountMeasured(int32_t pedigree, int32_t keyA, int32_t keyB = 0) const;
    std::string GetPedigreeName(int32_t position) const;  // 1-based; empty when none
    void RenumberTraits();
    // Add a trait and its column in the first free slot of the real (integer) store and
    // return the slot; -1, after a message and with nothing changed, when all 300 are used.
    int32_t AddRealTrait(const std::string& name, int32_t originKind, const std::string& description,
                         const std::string& originText);
    int32_t AddIntTrait(const std::string& name, int32_t originKind, const std::string& description,
                        const std::string& originText);
    // The same for a text-coded trait with an empty code list of its own (codes 0: missing).
    int32_t AddTextTrait(const std::string& name, int32_t originKind, const std::string& description,
                         const std::string& originText);

    // Deletes the trait with that key and its column. Its store stays compact: the column in
    // the store's top slot moves into the freed slot (text-coded and marker traits share one
    // store). First the document's windows are told (a graph of the trait closes); the
    // current marker and the kernel's inputs of the trait's marker are let go and the key
    // leaves selectedTraits. Marks the document modified and updates all views. False,
    // changing nothing, when no trait has the key.
    bool DeleteTrait(int32_t key);
    // Keys of the selected traits in selection order (the trait selection dialog fills it,
    // Save As Text reads it); not stored.
    std::vector<int32_t> selectedTraits;

    // ---- View/Selected Pedigree, in the document's command map
    static constexpr uint32_t kCmdViewSelectedPedigree = 32887;
    void OnViewSelectedPedigree();
    // Check mark on the menu item while the mode is on.
    void OnUpdateViewSelectedPedigree(CCmdUI* pCmdUI) const { pCmdUI->SetCheck(m_nSelectedPedigreeMode != 0 ? 1 : 0); }

    // ---- Contents and the .smp file (vesku1doc_file.cpp)
    // Frees individuals, relative pairs, pedigrees, descriptors, work arrays and columns;
    // keeps the results tables, curves, counts, next key, stored texts and file version.
    void DeleteContents() override;
    bool OnNewDocument() override;
    // Stores version 8; loads versions 0 to 8. Loading reads into a fresh document and
    // takes its contents over only when the whole file was read and found consistent, so a
    // bad file (CArchiveException) leaves this document as it was. Stored nuclear-family
    // records the computations cannot peel are replaced by the sample's own build, and the
    // document is then marked modified.
    void Serialize(CArchive& ar) override;
    // The base operation; the document stays modified when the load had to rebuild the
    // pedigree structure of the file (see Serialize).
    bool OnOpenDocument(const std::string& path) override;
    // Refuses while a model of the document maximises ("Maximization is in progress !!") or
    // a marker-set run or linkage-disequilibrium computation works on it ("Serial analysis is
    // in progress !!"), caption "ORV": closing would take the sample from under the run.
    bool CanClose() override;

    // ---- Sample statistics and relative pairs (vesku1doc_file.cpp)
    // Builds the relative-pair lists, the largest relationship distance and the statistics
    // text; does nothing when they are already built for the current pedigrees.
    void ComputeStatistics();
    // Frees the pair lists and clears the flag, the text and the largest distance, so the
    // next ComputeStatistics describes the pedigrees as they are then.
    void ResetStatistics();
    // ResetStatistics, then ComputeStatistics: after the pedigrees were replaced.
    void RebuildStatistics();
    // Rows whose founder number in the work arrays is above 0.
    int32_t CountFounders() const;

    // ---- Statistics texts of a trait (statistics_texts.cpp)
    // The table of relative kinds with the number of pairs that both have a value and, for
    // an integer or real trait, their correlation and its p-value. Empty for a key that
    // names no trait or a sample without relative pairs.
    std::string FormatPairCorrelations(int32_t traitKey) const;
    // TraitFamilyStatistics (stats/familystats.h) of a real trait with the sex codes of the
    // work arrays; publish the work arrays to the statistics kernel first. For an unknown
    // key, a trait that is not real or one without a column nothing is read (counts 0,
    // statistics missing).
    void TraitStatistics(int32_t traitKey, int32_t counts[6], double moments[6], double spread[7]) const;
    // Appends the decomposition of the phenotypic variance (25 floats) to the origin text of
    // the last trait; nothing when there is no trait. The modified flag is left alone.
    void FormatVarianceComponents(const float* decomposition);

    // ---- The import in progress (sample/import_session.h)
    // The session the sample's windows show while an import is under way, null otherwise;
    // owned by whoever drives the import, which ends it (CImportAssignment::Run or Cancel)
    // before the session goes.
    CImportSession* m_pImport = nullptr;
    // The panel of the import in progress; made and deleted by the navigator pane.
    CImportPanelWindow* m_pImportPanel = nullptr;
    // Takes over the sample of fresh — individuals, pedigrees, traits, the three stores and
    // their counts, the next trait key, the work arrays — in one step; fresh leaves with
    // what this document held (less a pedigree mask lent by an open model window).
    void AdoptSample(CVesku1Doc& fresh);
    // Takes over everything a load read into fresh (a document whose file was read from
    // start to end): the sample, the file's texts, version, results tables and curves; then
    // the proband codes and statistics are made for this document. Documents that store a
    // sample part inside their own file adopt it with this once their whole file was read.
    void TakeLoadedFile(CVesku1Doc& fresh);

    // ---- Marker traits and the error reports of an import (marker_trait.cpp, error_reports.cpp)
    // The marker trait of that name with every ordered genotype of the alleles (names "1",
    // "2", ... when none are given), its locus, and a column of missing codes: a marker of
    // that name is reused (codes, locus and values replaced); a name held by a trait of
    // another type gets a new marker. Null, after a message and with nothing changed, when
    // the text-code store is full.
    TraitChar* MakeMarkerTrait(int32_t alleleCount, const std::string& name,
                               const std::vector<std::string>* alleleNames = nullptr);
    // Checks the traits of an import and writes the Missing Values, Mendelian conflicts and
    // Deleted Genotypes reports into the temporary folder; repairs marker columns when asked.
    void WriteErrorReports(const std::vector<TraitChar*>& traits, const TraitChar* keyTrait,
                           const CImportReportOptions& options);
    // One line of a Mendelian conflicts report for the individual at row (empty when its
    // genotype is missing); code receives the individual's code in either case.
    std::string FormatConflictLine(int32_t row, std::string& code, const std::string& pedigree,
                                   const std::string& relation, const TraitChar& marker,
                                   const TraitChar* keyTrait) const;
    TraitChar* m_pCurrentMarker = nullptr;  // the marker the error reports work on; not owned

    // ---- Members (public: views, trees, dialogs and commands read them directly)
    int32_t m_nDisplayedColumns = 0;   // trait columns the view shows
    int32_t m_nTextColumns = 0;        // columns in use in the text-code store
    std::vector<std::unique_ptr<TraitChar>> traitList;  // in display order
    std::vector<std::unique_ptr<CObInd>> indList;
    std::vector<std::unique_ptr<CObSample>> sampleList;
    std::vector<CSampleChildWindow*> childWindows;      // not owned
    RealColumnStore pxmas;             // real store (missing 1e8)
    IntColumnStore pmas;               // integer store (missing 99999999)
    IntColumnStore ptextmas;           // text-code store (missing: code below 1)
    int32_t m_nRealColumns = 0;
    int32_t m_nIntColumns = 0;
    std::unique_ptr<CWorkArrays> Work_Array;  // null until a sample exists
    int32_t m_nNextTraitKey = 1;
    int32_t m_nIndividuals = 0;        // N
    int32_t m_nSelectedPedigreeMode = 0;

    // ---- Windows of the sample and the run flags they test (not stored)
    CSampleChildWindow* m_pView = nullptr;   // the sample's spreadsheet; owner of its message boxes
    CSampleChildWindow* m_pFrame = nullptr;  // the sample window's frame
    int32_t m_nModelWindows = 0;             // model windows opened; their titles count from it
    // 1 while a marker-set run or a linkage-disequilibrium computation works on the sample;
    // written by worker threads.
    std::atomic<int32_t> m_bSerialRunning{0};
    // 1 while a model of this document maximises; written by worker threads.
    std::atomic<int32_t> m_bMaximizing{0};
    // What a window says when it cannot close or act while one of the runs works.
    static constexpr const char* kMsgMaximizing = "Maximization is in progress !!";
    static constexpr const char* kMsgSerialRunning = "Serial analysis is in progress !!";

    // ---- File members (vesku1doc_file.cpp)
    int32_t m_nFileVersion = 8;        // 8 when made and after a save; the version read after a load
    std::string m_strStored1;          // two texts stored in the file, otherwise unused
    std::string m_strStored2;
    // True after a load that found the file's nuclear-family records in an order the
    // computations cannot use and built the pedigree structure anew; not stored.
    bool m_bStructureRebuiltOnLoad = false;
    // Results tables (Arch_tables, owned, in the order of addition). Their class lives in the
    // results layer, which registers it; a program without it refuses a file holding any.
    std::vector<std::unique_ptr<CObject>> m_tables;
    // The fitted curves kept with the sample, stored inline last in the file.
    CGraphDatList m_curves;

    // ---- Statistics members (vesku1doc_file.cpp)
    CRelativePairs relativePairs;      // per pedigree: Counts() and Lists() for the library
    int32_t m_bStatisticsComputed = 0;
    int32_t m_nMaxRelationDistance = 0;
    std::string m_strStatistics;

    // Texts of the refusal when a store has no free column.
    static constexpr const char* kMsgNoRealColumn = "No free column for a new real trait: all 300 are in use.";
    static constexpr const char* kMsgNoIntColumn = "No free column for a new integer trait: all 300 are in use.";
    static constexpr const char* kMsgNoTextColumn = "No free column for a new text-coded trait: all 300 are in use.";

private:
    template <class Store, class T>
    int32_t AddTrait(Store& store, int32_t& columnCount, int32_t type, T missing, const char* refusal,
                     const std::string& name, int32_t originKind, const std::string& description,
                     const std::string& originText);
};

}  // namespace orv
