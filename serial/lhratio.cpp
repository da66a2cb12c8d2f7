/*
 * Computes likelihood-ratio statistics and P-values from an iteration's two model results, and
 * keeps the run state of the simulated variant. For CSimulLHRatio, each replicate goes through
 * AddValue until done is set. RecordEstimate then closes the run, and ResetRun clears it before
 * the next observed iteration. The free functions build the dialog's model lists and validate its
 * settings.
 */
#include "serial/lhratio.h"

#include <cmath>

#include "framework/core/missing.h"
#include "serial/records.h"
#include "stats/distributions.h"

namespace orv {

IMPLEMENT_SERIAL(CLHRatio, CObject, 0)
IMPLEMENT_SERIAL(CSimulLHRatio, CLHRatio, 0)

// ---- CLHRatio

double CLHRatio::Statistic(const CIteration& iteration, int32_t repetition) const {
    const CResult* free = iteration.FindResultAt(freeModelId, repetition);
    const CResult* limited = iteration.FindResultAt(limitedModelId, repetition);
    if (free == nullptr || limited == nullptr || FailedLnL(free->lnL) || FailedLnL(limited->lnL)) return kMissingDouble;
    return 2.0 * (free->lnL - limited->lnL);
}

// Written as !(lnL > -1e17) so that a NaN also counts as failed.
bool CLHRatio::FailedLnL(double lnL) { return IsMissing(lnL) || !(lnL > -1e17); }

double CLHRatio::PValue(double lr) const {
    // Missing is tested first, because the missing value is positive and would otherwise get a
    // chi-square probability. A NaN fails lr > 0 and gives 1.
    if (IsMissing(lr)) return kMissingDouble;
    if (!(lr > 0.0)) return 1.0;
    return ChiSquarePValue(df, static_cast<float>(lr));
}

void CLHRatio::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << id << name << freeModelId << limitedModelId << df << kind;
    else ar >> id >> name >> freeModelId >> limitedModelId >> df >> kind;
}

// ---- CSimulLHRatio

int CSimulLHRatio::DfIndex() const { return df < 1 ? 0 : df > 3 ? 2 : df - 1; }

void CSimulLHRatio::AddValue() {
    const double x = lrSimulated;
    // Slot 0 holds the replicates of the test's own class and slot 1 all replicates. Both keep
    // running means of the form m += (x - m) / n.
    if (effDf == df) {
        ++nDf;
        runMean[0] += (x - runMean[0]) / nDf;
        runMeanSq[0] += (x * x - runMeanSq[0]) / nDf;
        if (nDf > 10) {
            // r is the relative standard error of the slot-0 mean. A run can also stop once the
            // observed LR stays above the 1 % value even after dividing by the mean inflated by
            // (2r + 1). With df 1, mean 1.2 and r 0.1, that means lrObserved above 1.44 x
            // 6.634897, about 9.55. done stays set until ResetRun.
            const double r = std::sqrt((runMeanSq[0] - runMean[0] * runMean[0]) / nDf) / runMean[0];
            if (r < relError || (runMean[0] > 1.0 && lrObserved / (runMean[0] * (2.0 * r + 1.0)) > kChiSquare01[DfIndex()]))
                done = 1;
        }
    }
    ++nAll;
    runMean[1] += (x - runMean[1]) / nAll;
    runMeanSq[1] += (x * x - runMeanSq[1]) / nAll;
}

void CSimulLHRatio::RecordEstimate() {
    // Every closed run counts under the test's df, but only finished runs enter the averages. k
    // counts those runs, so each avg field is a running mean over them, and avgVar averages each
    // run's meanSq - mean².
    const int d = DfIndex();
    ++nRuns;
    ++runsByDf[d];
    if (done != 1) return;
    const double k = ++doneByDf[d];
    for (int i = 0; i < 2; ++i) {
        const double m = runMean[i];
        avgMean[d][i] += (m - avgMean[d][i]) / k;
        avgVar[d][i] += (runMeanSq[i] - m * m - avgVar[d][i]) / k;
        avgMeanSq[d][i] += (m * m - avgMeanSq[d][i]) / k;
    }
    avgNAll[d] += (nAll - avgNAll[d]) / k;
    avgNDf[d] += (nDf - avgNDf[d]) / k;
    avgNAllSq[d] += (static_cast<double>(nAll) * nAll - avgNAllSq[d]) / k;
    avgNDfSq[d] += (static_cast<double>(nDf) * nDf - avgNDfSq[d]) / k;
    for (int i = 0; i < 2; ++i) {
        // The observed LR is divided by the run's simulated mean before being compared with the
        // quantiles of the test's df.
        const double s = lrObserved / runMean[i];
        if (s > kChiSquare05[d]) ++exceed05[d][i];
        if (s > kChiSquare01[d]) ++exceed01[d][i];
    }
}

void CSimulLHRatio::ResetRun() {
    // Clears only the current run; nRuns and the per-df accumulators carry across runs.
    done = nAll = nDf = 0;
    runMean[0] = runMean[1] = 0.0;
    runMeanSq[0] = runMeanSq[1] = 0.0;
}

// t1 = 1 with t3 = 0 gives 1, t1 = 0.5 with t3 = 0.5 gives 3, and mixed cases such as t1 = 1 with
// t3 = 0.5 give 2.
int32_t CSimulLHRatio::ObservedDf(double t1, double t3) {
    if (t1 > 0.999999999 && t3 < 1e-9) return 1;
    if (t1 <= 0.999999999 && t3 > 1e-9) return 3;
    return 2;
}

// Differs from ObservedDf only at the thresholds. t1 exactly 0.999999999 with t3 above 1e-9 is
// class 2 here but 3 there. t3 exactly 1e-9 with t1 above the threshold is class 1 here but 2
// there.
int32_t CSimulLHRatio::ReplicateDf(double t1, double t3) {
    if (t1 < 0.999999999 && t3 > 1e-9) return 3;
    if (t1 >= 0.999999999 && t3 <= 1e-9) return 1;
    return 2;
}

double CSimulLHRatio::RelativeError() const {
    if (nDf < 2) return -1.0;
    return std::sqrt((runMeanSq[0] - runMean[0] * runMean[0]) / nDf) / runMean[0];
}

// The field order is fixed: base fields, run state, then one block per df. effDf, nFailed and
// nBelow are not written.
void CSimulLHRatio::Serialize(CArchive& ar) {
    CLHRatio::Serialize(ar);
    if (ar.IsStoring()) {
        ar << lrObserved << relError << nAll << nDf << nRuns << done << lrSimulated;
        for (double v : nullCorrel) ar << v;
        ar << nullResidSD << nullAlleleFreq;
        for (int i = 0; i < 2; ++i) ar << runMean[i] << runMeanSq[i];
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < 2; ++i)
                ar << exceed05[d][i] << exceed01[d][i] << avgMean[d][i] << avgVar[d][i] << avgMeanSq[d][i];
            ar << runsByDf[d] << doneByDf[d] << avgNAll[d] << avgNDf[d] << avgNAllSq[d] << avgNDfSq[d] << nullEffect[d];
        }
        return;
    }
    ar >> lrObserved >> relError >> nAll >> nDf >> nRuns >> done >> lrSimulated;
    for (double& v : nullCorrel) ar >> v;
    ar >> nullResidSD >> nullAlleleFreq;
    for (int i = 0; i < 2; ++i) ar >> runMean[i] >> runMeanSq[i];
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 2; ++i)
            ar >> exceed05[d][i] >> exceed01[d][i] >> avgMean[d][i] >> avgVar[d][i] >> avgMeanSq[d][i];
        ar >> runsByDf[d] >> doneByDf[d] >> avgNAll[d] >> avgNDf[d] >> avgNAllSq[d] >> avgNDfSq[d] >> nullEffect[d];
    }
    ar.SetLoadedSimulatedTest(this);
}

// ---- The dialog's logic

std::vector<LHModelChoice> LHFreeModelChoices(const std::vector<LHModelChoice>& models) {
    std::vector<LHModelChoice> out;
    for (const LHModelChoice& m : models)
        if (m.kind != 3) out.push_back(m);
    return out;
}

// The scan returns at the free model's position, so the limited model counts only if it appears at
// or before it. An unknown free id, or a limited id of 0 or below, gives false.
bool LHFreeStartsFromLimited(const std::vector<LHModelChoice>& models, int32_t freeModelId, int32_t limitedModelId) {
    int limitedAt = -1;
    for (size_t i = 0; i < models.size(); ++i) {
        if (models[i].id == limitedModelId) limitedAt = static_cast<int>(i);
        if (models[i].id == freeModelId)
            return limitedModelId > 0 && models[i].initSource == limitedModelId && limitedAt >= 0;
    }
    return false;
}

std::vector<LHModelChoice> LHLimitedModelChoices(const std::vector<LHModelChoice>& models, int32_t freeModelId) {
    std::vector<LHModelChoice> out;
    const LHModelChoice* free = nullptr;
    for (const LHModelChoice& m : models)
        if (m.id == freeModelId) {
            free = &m;
            break;
        }
    // An unknown free id gives an empty list, and the free model itself is never listed.
    if (free == nullptr) return out;
    for (const LHModelChoice& m : models)
        if (m.kind == free->kind && m.id != freeModelId) out.push_back(m);
    return out;
}

std::string CheckLHRatioSettings(int32_t freeModelId, int32_t limitedModelId, int32_t simulate, double relError,
                                 int32_t df) {
    // Returns the first refusal; -1 means no selection. relError is checked only when simulating
    // and df only when not, and a NaN relError is refused.
    if (freeModelId == -1) return kMsgNoFreeModel;
    if (limitedModelId == -1) return kMsgNoLimitedModel;
    if (simulate) {
        if (!(relError > 0.0 && relError < 1.0)) return kMsgBadErrorLevel;
    } else if (df <= 0) {
        return kMsgBadDegrees;
    }
    return std::string();
}

}  // namespace orv
