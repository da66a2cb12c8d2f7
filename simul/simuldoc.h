// The Simulation document (.sim): a sample document whose sample part holds the simulated
// pedigree structure, and everything that defines and records a serial analysis: the
// analysis models, the trait model, the ascertainment levels, the relation codes and
// correlation sums of the pedigree structure, the random missing patterns, the likelihood-
// ratio tests, the user statistics and the record of iterations.
//
// The .sim file, in order: lastModelId, pedigreeMode, nPositions n, traitMissingCount c,
// nextTestId, statisticsOnly; in pedigree modes 1 and 3 the n x n correlation sums (floats)
// and the relation-code triangle (n(n-1)/2 ints); c trait-missing flags; the sample part
// (CVesku1Doc's file, which carries the file version); the marker-missing count m and m
// flags (version 6 on); the analysis models, the trait model, the tests, the serial
// analysis, the statistics; in pedigree mode 2 the ascertainment levels.
//
// Loading reads the whole file into a fresh document and takes it over only when all of it
// was read: a truncated or corrupt file (every count is checked against what remains)
// leaves the open document as it was.
//
// Formulas over its iterations read the results through CSerialResults.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "models/serialadd.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "serial/lhratio.h"
#include "serial/models.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "traits/serialresults.h"

namespace orv {

class CSimulDoc : public CVesku1Doc, public CSerialResults, public ISerialAnalysisDoc {
public:
    // Pedigree modes.
    enum : int32_t { kNoStructure = 0, kFixedStructure = 1, kAscertainment = 2, kFixedEligible = 3 };
    static constexpr int32_t kFirstTestId = 1000;

    CSimulDoc();
    ~CSimulDoc() override;

    // The framework's own initialisation (not the sample document's); no source sample.
    bool OnNewDocument() override;
    void Serialize(CArchive& ar) override;
    // Refuses with "Simulation in progress !" (the program's title as caption) while a serial
    // run works on the document, then as a sample does.
    bool CanClose() override;
    static constexpr const char* kMsgSimulationRunning = "Simulation in progress !";

    // Whether the pedigree mode keeps the correlation sums and relation codes.
    bool KeepsStructureArrays() const { return pedigreeMode == kFixedStructure || pedigreeMode == kFixedEligible; }
    // The first analysis model with that id; null when none.
    CComputeModel* FindModel(int32_t modelId) const;

    // ---- CSerialResults
    bool FindSerialModel(const std::string& name, SerialModelInfo& info) const override;
    int32_t SerialAnalogChannel(int32_t modelId, int32_t valueIndex) const override;
    bool FindSerialTest(const std::string& name, SerialTestInfo& info) const override;
    int32_t SerialReplicates(int32_t modelId) const override;
    bool GetSerialResult(int32_t row, int32_t modelId, int32_t repetition, SerialResultView& out) const override;
    double GetSerialStatistic(int32_t row, int32_t channel) const override;

    // ---- ISerialAnalysisDoc (the model windows' Serial/Add analysis)
    ModelList& SerialModels() override { return computeModels; }
    int32_t& SerialLastModelId() override { return lastModelId; }
    int32_t SerialIterations() const override { return seance.nIterations; }

    // ---- Members, in the declared order of the document
    CVesku1Doc* sourceSample = nullptr;  // not owned, not stored
    CSeance seance;
    std::vector<std::unique_ptr<CComputeModel>> computeModels;
    int32_t lastModelId = 0;
    CSimulModel simulModel;
    CAscertModel ascertModel;
    int32_t pedigreeMode = kNoStructure;
    int32_t nPositions = 0;
    // [j][i], j < i: running sums of the partial correlations of positions; [i][j]: sums of
    // squares. n rows of n floats in pedigree modes 1 and 3.
    std::vector<std::vector<float>> corrSums;
    // n - 1 rows, row i holding the relation codes of position i + 1 with positions 0..i.
    std::vector<std::vector<int32_t>> relationCodes;
    // View state, not stored.
    CComputeModel* activeModel = nullptr;
    int32_t requestedDisplayMode = -1;
    std::vector<int32_t> traitMissing;
    int32_t traitMissingCount = 0;
    int32_t traitMissingSet = 0;
    std::vector<int32_t> markerMissing;
    int32_t markerMissingCount = 0;
    int32_t markerMissingSet = 0;
    std::vector<std::unique_ptr<CLHRatio>> lhRatioTests;
    std::vector<std::unique_ptr<CStatValue>> statValues;
    int32_t nextTestId = kFirstTestId;
    int32_t statisticsOnly = 0;
    std::atomic<int32_t> runningMark{0};  // not stored
    int32_t simulatedTestLoaded = 0;
    CSimulLHRatio* simulatedTest = nullptr;  // an element of lhRatioTests
    double analogues[30] = {};
    // Held by a serial run while it appends an iteration or changes the statistics, and by
    // the windows while they read the records (the run's worker and the screen share them).
    mutable std::recursive_mutex recordsMutex;

protected:
    // Takes over what fresh read (a MarkerSet document adopts its Simulation part so).
    void Adopt(CSimulDoc& fresh);

private:
    // Reads the whole file into this (fresh) document.
    void Load(CArchive& ar);
    void Store(CArchive& ar);
};

}  // namespace orv
