// Linkage disequilibrium between the markers of a marker set: each marker paired with the
// next ldDepth markers of its chromosome, three tables (|D'|, the P-value of D = 0 and r²)
// kept in the document and filled row by row, resumably.
//
// The pair loop knows nothing of how a pair is estimated: an ILdPairEstimator runs the two
// pair models (with and without disequilibrium) and reports their values; the program's
// estimator (simul/ldpairmodel.h) runs the two-marker linkage engine, tests script one.
//
// The loop runs on the LD worker thread. It writes only the cells of the rows it works on
// (never the rows already done, which a save may be reading) and reads the document's
// resume counters once at its start; the counters themselves are changed by the caller on
// the user-interface thread (ApplyLdOutcome), row by row through onRowDone and at the end.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv {

class CMarkerSetDoc;

inline constexpr const char* kMsgLdSettingsChange =
    "You are changing LD computation settings. Previos LD results will be deleted. are you sure ?";
inline constexpr const char* kMsgLdInProgress = "LD Computation in progress !!";
inline constexpr const char* kMsgLdOtherAnalysis = "Other Analysis is in progress !!";
// A P-value below this is stored as this.
inline constexpr float kLdPValueFloor = 1e-7f;
// A pair that could not be estimated.
inline constexpr float kLdUnknown = 99999999.0f;

// What the two models of one pair gave. code: 0 finished, 1 stopped (the run's stop word),
// 2 not computable (among others: the nuclear families of a marker could not be built), 3
// finished without settled standard errors (counts as finished).
struct LdPairResult {
    int32_t code = 0;
    double dPrime = 0.0;  // signed D' of the first alleles (slot 11 of the model with it)
    double p = 0.0;       // frequency of the first marker's first allele (slot 3)
    double q = 0.0;       // frequency of the second marker's first allele (slot 7)
    double lnL1 = 0.0;    // log-likelihood with disequilibrium
    double lnL0 = 0.0;    // log-likelihood without
};

class ILdPairEstimator {
public:
    virtual ~ILdPairEstimator() = default;
    // Both models of the pair (marker first, marker second), markers by their index in the
    // set's marker list.
    virtual LdPairResult Estimate(size_t first, size_t second) = 0;
};

// r² = D² / (p(1 - p) q(1 - q)) with D = D' Dmax, Dmax taken by the sign of D' (min(p(1 - q),
// (1 - p) q) in coupling, min(pq, (1 - p)(1 - q)) in repulsion). 0 for a monomorphic marker
// (p or q at 0 or 1).
double LdRSquare(double dPrime, double p, double q);

struct LdCell {
    float dPrime = 0.0f;   // |D'|
    float pValue = 1.0f;
    float rSquare = 0.0f;
};
// The cells of an estimated pair: code 2 unknown in all three; otherwise |D'|, the upper-tail
// chi-square probability (1 df) of 2 (lnL1 - lnL0) floored at 1e-7, and r².
LdCell LdCellOf(const LdPairResult& r);

// The tables are complete: ldRowsDone has reached the rows (one per marker but the last).
bool LdTablesComplete(const CMarkerSetDoc& doc);

// The depth chosen in the dialog (1 to 100). A depth other than ldDepth: with tables present
// the question kMsgLdSettingsChange (Yes/No) must be answered Yes (false, nothing changed,
// otherwise); then the graphs go (discardGraphs), the tables and counters are discarded and
// fresh tables of the new depth (every cell unknown) are made. The same depth keeps them.
// False only when the question was answered No.
bool ApplyLdDepth(CMarkerSetDoc& doc, int32_t depth, const std::function<void()>& discardGraphs);

// Where a run ended and where the next one resumes.
struct LdOutcome {
    bool stopped = false;
    int32_t rowsDone = 0;
    int32_t nextRowDone = 0;
};

struct LdLoopHooks {
    const std::atomic<int32_t>* stop = nullptr;   // 1: stop before the next estimated pair
    std::function<void(int32_t upper)> onRange;   // the progress range 0..upper
    std::function<void(int32_t position)> onPos;
    std::function<void(int32_t rowsDone)> onRowDone;  // a row completed (rowsDone rows now)
};

// The pair loop from ldRowsDone / ldNextRowDone to the end of the tables (which must exist
// with ldDepth columns). Row i pairs marker i with markers i + 1 .. min(i + D, P); a marker on
// another chromosome than marker i ends the row's estimates (that cell and the rest of the
// row hold |D'| 0, P 1, r² 0, without a run). A pair stopped (code 1, or the stop word seen
// before it) is not stored: the outcome says to resume at it.
LdOutcome RunLdPairs(CMarkerSetDoc& doc, ILdPairEstimator& estimator, const LdLoopHooks& hooks = {});

// The counters of an outcome into the document (user-interface thread).
void ApplyLdOutcome(CMarkerSetDoc& doc, const LdOutcome& outcome);

}  // namespace orv
