// The Simulation window's commands without a screen: when each is enabled in the view and
// in the navigator tree, and the document operations behind New LH Ratio, Clear Iterations
// and the tree's Delete.
//
// A serial run works on the document's models, tests, statistics and iterations from its
// worker thread. Every command that would change or free one of them (Clear Iterations,
// New LH Ratio, New Stat Value, editing a statistic, Delete) is disabled while a run works
// on the document (its running mark) and refuses at once if it is reached anyway.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace orv {

class CComputeModel;
class CLHRatio;
class CObject;
class CSimulDoc;
class CStatValue;

// Whether a serial run works on this document (its running mark).
bool SimDocumentBusy(const CSimulDoc& doc);

// The document's facts the enable rules of the view and the tree read (the rules
// themselves, by command id, are app/simrules.h).
struct SimDocFacts {
    bool busy = false;              // the running mark
    bool hasIterations = false;     // the serial analysis holds iterations
    bool hasModels = false;         // the analysis-model list is not empty
    bool hasSegregationModel = false;  // a model of kind 0 (a marker set: among its per-trait models)
    int32_t numericColumns = 0;     // integer and real trait columns
    int32_t traits = 0;
    int32_t simulatedTraits = 1;    // traits the trait model simulates
    bool hasIndividuals = false;
};
SimDocFacts ReadSimFacts(const CSimulDoc& doc);
// What the rules read of the program beside the document.
struct SimRuleContext {
    bool simulRunning = false;  // a serial, marker-set or LD run is in progress anywhere
};

// ---- New LH Ratio
// What the "Add LH Ratio Test" dialog chose.
struct LHRatioChoice {
    int32_t freeModelId = -1;
    int32_t limitedModelId = -1;
    int32_t df = 1;
    int32_t simulate = 0;
    double relError = 0.05;
};
inline constexpr const char* kMsgLHRatioExists = "This LH Ratio already exist";
inline constexpr const char* kMsgSimulatedLHRatioExists = "One Simulated LH Ratio already exist";
// The test's name: the free model's name, "/", the limited model's, and "(S)" when its
// critical values are simulated.
std::string LHRatioName(const CSimulDoc& doc, const LHRatioChoice& choice);
// Adds the test (messages and null on a refusal); all views are the caller's to update.
CLHRatio* AddLHRatio(CSimulDoc& doc, const LHRatioChoice& choice);

// ---- Clear Iterations
inline constexpr const char* kMsgAreYouSure = "Are you sure ?";
// Steps 3 to 7: the iterations and counters go, statistics and simulated tests are reset,
// the document is modified and asks its view for the sample spreadsheet. The run panel's
// part and the views' update are the caller's.
void ClearIterations(CSimulDoc& doc);

// ---- The tree's Delete
inline constexpr const char* kMsgIterationsNotZero = "Count of Iterations is not zero !";
inline constexpr const char* kMsgModelInTest = "This Model takes part in LH Ratio :";
inline constexpr const char* kMsgRunInProgress = "Simulation in progress !";
// Deletes the object an item of the tree stands for (a model of the analysis list or of a
// marker set's per-trait list, a test or a statistic; null: nothing). True when it was
// removed; false after a refusal's message (caption "ORV") or for an object the document does
// not hold. The views' update is the caller's.
bool DeleteSimObject(CSimulDoc& doc, const CObject* object);

// ---- Reading the records while a run appends
// The run appends iterations and results under the document's records lock; the view and
// the tree hold it while they read them.
std::unique_lock<std::recursive_mutex> LockRecords(const CSimulDoc& doc);

}  // namespace orv
