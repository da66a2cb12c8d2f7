// Likelihood-ratio tests of a serial analysis: a free model against a limited (nested)
// model of the same kind, evaluated in every iteration. CSimulLHRatio estimates its
// critical value by simulating replicates under the limited model's estimates instead of
// taking it from the chi-square table.
//
// The statistic LR = 2 (lnL free - lnL limited) is missing when either model has no result
// or its fit failed (lnL missing, or the library's -1e18 of a likelihood it could not
// compute): a failed fit must never look like a huge LR, significant or not.
// The run, the report and the formula engine read the test through the same rule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/archive.h"

namespace orv {

class CIteration;

class CLHRatio : public CObject {
    DECLARE_SERIAL(CLHRatio)
public:
    CLHRatio() = default;

    // LR of the test in the iteration, from the repetition-th results of its two models;
    // 99999999 when either result is absent or either fit failed (FailedLnL).
    double Statistic(const CIteration& iteration, int32_t repetition = 1) const;
    // A log-likelihood that is no fit: missing, or at the library's failure value -1e18
    // (any value at or below -1e17).
    static bool FailedLnL(double lnL);
    // The upper chi-square probability of lr with df degrees of freedom; 1 when lr is not
    // above 0; 99999999 when lr is missing.
    double PValue(double lr) const;

    // id, name, freeModelId, limitedModelId, df, kind.
    void Serialize(CArchive& ar) override;

    int32_t id = 0;
    int32_t kind = 0;
    std::string name;
    int32_t freeModelId = 0;
    int32_t limitedModelId = 0;
    int32_t df = 1;
};

// The counters of a plain test's record in a statistics-only analysis: the significant
// iterations, those whose free model ended below the limited one (LR < 0, scored P = 1),
// and those without a statistic (a failed fit). Records of older files hold the first only.
inline constexpr int32_t kLHRatioSignificant = 0;
inline constexpr int32_t kLHRatioBelow = 1;
inline constexpr int32_t kLHRatioFailed = 2;
inline constexpr int32_t kLHRatioCounters = 3;
// A free model ended below the limited one when the statistic is below minus this: a free
// model started at the limited model's maximum ends there or above, and its likelihood,
// computed again at the same values, may differ from the limited one's in the last digits.
inline constexpr double kLHRatioBelowTolerance = 1e-6;
inline bool FreeBelowLimited(double lr) { return lr < -kLHRatioBelowTolerance; }

// The 0.95 and 0.99 chi-square quantiles for 1, 2 and 3 degrees of freedom.
inline constexpr double kChiSquare05[3] = {3.841459, 5.991465, 7.814728};
inline constexpr double kChiSquare01[3] = {6.634897, 9.21034, 11.344867};

class CSimulLHRatio : public CLHRatio {
    DECLARE_SERIAL(CSimulLHRatio)
public:
    static constexpr double kDefaultRelError = 0.05;

    CSimulLHRatio() = default;

    // Adds the simulated replicate lrSimulated of class effDf to the current run; sets done
    // when the run has met its stopping rule.
    void AddValue();
    // Closes the run of one observed iteration: counts it, and when it finished, averages
    // its statistics and counts whether the scaled observed statistic exceeded the 5 % and
    // 1 % values.
    void RecordEstimate();
    // Before the next observed iteration.
    void ResetRun();
    // The boundary class of a free model's transmission estimates t1 and t3: of the
    // observed iteration (its df), and of a simulated replicate (its effDf).
    static int32_t ObservedDf(double t1, double t3);
    static int32_t ReplicateDf(double t1, double t3);
    // Relative standard error of the current run's mean (replicates of class df); -1 with
    // fewer than two of them.
    double RelativeError() const;

    // The test's fields, then its run state and per-df accumulators. Loading tells the
    // archive that a simulated test was read.
    void Serialize(CArchive& ar) override;

    double relError = kDefaultRelError;
    int32_t effDf = 0;
    int32_t nAll = 0;
    int32_t nDf = 0;
    int32_t nRuns = 0;
    double lrObserved = 0.0;
    int32_t runsByDf[3] = {};
    int32_t doneByDf[3] = {};
    int32_t exceed05[3][2] = {};
    int32_t exceed01[3][2] = {};
    int32_t done = 0;
    double lrSimulated = 0.0;
    double runMean[2] = {};
    double runMeanSq[2] = {};
    double avgMean[3][2] = {};
    double avgVar[3][2] = {};
    double avgMeanSq[3][2] = {};
    double avgNAll[3] = {};
    double avgNDf[3] = {};
    double avgNAllSq[3] = {};
    double avgNDfSq[3] = {};
    double nullEffect[3] = {};
    double nullCorrel[3] = {};
    double nullResidSD = 0.0;
    double nullAlleleFreq = 0.0;
    // Replicates whose free or limited fit failed since the document was opened: left out of
    // every sum and mean above, counted here apart (not stored: the file has no place for it).
    int32_t nFailed = 0;
    // Replicates whose free model ended below the limited one (a negative statistic), counted
    // the same way.
    int32_t nBelow = 0;

private:
    // Index of df in the per-df tables (df is 1, 2 or 3 in every run).
    int DfIndex() const;
};

// ---- The "Add LH Ratio Test" dialog's logic

// An analysis model as the dialog lists it.
struct LHModelChoice {
    std::string name;
    int32_t id = 0;
    int32_t kind = 0;
    // "Take Initial Values from": 0 the simulated analogues, -1 derivatives, else a model id.
    int32_t initSource = 0;
};

// The free list: every model whose kind is not 3 (TDT), in order.
std::vector<LHModelChoice> LHFreeModelChoices(const std::vector<LHModelChoice>& models);
// The limited list for the free model of that id: the other models of its kind.
std::vector<LHModelChoice> LHLimitedModelChoices(const std::vector<LHModelChoice>& models, int32_t freeModelId);
// Whether the free model of a test starts from the limited model's result: it names the
// limited model as its start and runs after it (models run in list order). Only then does
// it begin at the limited model's maximum, so that its statistic cannot be negative.
bool LHFreeStartsFromLimited(const std::vector<LHModelChoice>& models, int32_t freeModelId, int32_t limitedModelId);
inline constexpr const char* kLHRatioNegativeNote =
    "The free model does not start from the limited model's result: the LH ratio can then be negative.";
// The refusal of the dialog's settings, in the dialog's order; empty when they are valid.
std::string CheckLHRatioSettings(int32_t freeModelId, int32_t limitedModelId, int32_t simulate, double relError,
                                 int32_t df);

inline constexpr const char* kMsgNoFreeModel = "Free Model is not selected !";
inline constexpr const char* kMsgNoLimitedModel = "Limited Model is not selected !";
inline constexpr const char* kMsgBadErrorLevel = "Error level is not valid !";
inline constexpr const char* kMsgBadDegrees = "Degrees of Freedom number is not valid !";

}  // namespace orv
