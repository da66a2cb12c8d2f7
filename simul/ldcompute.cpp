/*
 * Fills the document's three LD tables pair by pair, resumably. ApplyLdDepth rebuilds the tables
 * under the record lock when the depth changes. RunLdPairs walks the rows from the resume
 * counters, estimating each pair that lies on one chromosome and turning the result into a cell
 * through LdCellOf and LdRSquare. RunLdPairs leaves the counters alone and returns an LdOutcome
 * for ApplyLdOutcome to store, so a stopped run resumes at the pair it stopped on.
 */
#include "simul/ldcompute.h"

#include <algorithm>
#include <cmath>

#include "framework/core/msgbox.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"
#include "stats/distributions.h"

namespace orv {

double LdRSquare(double dPrime, double p, double q) {
    const double vp = p * (1.0 - p), vq = q * (1.0 - q);
    if (!(vp > 0.0) || !(vq > 0.0)) return 0.0;
    const double dmax = dPrime > 0 ? std::min(p * (1.0 - q), (1.0 - p) * q) : std::min(p * q, (1.0 - p) * (1.0 - q));
    const double d = dPrime * dmax;
    return d * d / (vp * vq);
}

LdCell LdCellOf(const LdPairResult& r) {
    LdCell cell;
    if (r.code == 2) {
        cell.dPrime = cell.pValue = cell.rSquare = kLdUnknown;
        return cell;
    }
    // This is the likelihood-ratio statistic: lnL1 -100 and lnL0 -102 give 4, whose 1-df P is
    // about 0.046.
    const auto statistic = static_cast<float>(2.0 * (r.lnL1 - r.lnL0));
    cell.pValue = std::max(ChiSquarePValue(1, statistic), kLdPValueFloor);
    cell.dPrime = static_cast<float>(std::fabs(r.dPrime));
    cell.rSquare = static_cast<float>(LdRSquare(r.dPrime, r.p, r.q));
    return cell;
}

bool LdTablesComplete(const CMarkerSetDoc& doc) { return doc.ldRowsDone >= static_cast<int32_t>(doc.LDRows()); }

bool ApplyLdDepth(CMarkerSetDoc& doc, int32_t depth, const std::function<void()>& discardGraphs) {
    // The same depth keeps the tables without asking. With ldDepth 0 there are no results to lose,
    // so no question is asked either.
    if (depth == doc.ldDepth) return true;
    if (doc.ldDepth != 0 &&
        MessageBox(kMsgLdSettingsChange, kProgramCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    if (discardGraphs) discardGraphs();
    {
        auto lock = LockRecords(doc);
        doc.DiscardLDTables();
        // Only a positive depth gets fresh tables.
        if (depth > 0) {
            doc.ldDepth = depth;
            doc.AllocateLDTables();
        }
    }
    doc.SetModifiedFlag(true);
    return true;
}

LdOutcome RunLdPairs(CMarkerSetDoc& doc, ILdPairEstimator& estimator, const LdLoopHooks& hooks) {
    const auto P = static_cast<int32_t>(doc.LDRows());
    const int32_t D = doc.ldDepth;
    LdOutcome out;
    out.rowsDone = std::clamp(doc.ldRowsDone, 0, P);
    // The clamp to 0..D keeps an out-of-range counter within the row's columns.
    int32_t start = std::clamp(doc.ldNextRowDone, 0, std::max(D, 0));
    const auto tablesFit = [&] {
        const auto rows = static_cast<size_t>(P);
        return D > 0 && doc.ldDPrime.size() >= rows && doc.ldPValue.size() >= rows && doc.ldRSquare.size() >= rows;
    };
    // Without tables that fit, the run reports every row done and estimates nothing.
    if (!tablesFit()) {
        out.rowsDone = P;
        return out;
    }
    if (hooks.onRange) hooks.onRange(P * D);
    const auto chromosome = [&](int32_t m) -> const std::string& { return doc.markerList[static_cast<size_t>(m)]->m_strSecondName; };
    for (int32_t i = out.rowsDone; i < P; ++i) {
        // Pair (i, j + 1) goes to column j - i: with P 10 and D 3, row 8 fills only columns 0 and
        // 1 (markers 9 and 10).
        const int32_t end = std::min(i + D, P);
        bool sameChromosome = true;
        for (int32_t j = i + start; j < end; ++j) {
            LdCell cell;
            if (sameChromosome) {
                if (chromosome(j + 1) != chromosome(i)) {
                    sameChromosome = false;
                } else {
                    LdPairResult r;
                    if (hooks.stop != nullptr && hooks.stop->load() == 1) r.code = 1;
                    else r = estimator.Estimate(static_cast<size_t>(i), static_cast<size_t>(j + 1));
                    // The cells before column j - i of row i are already written, so the next run
                    // resumes at that very column.
                    if (r.code == 1) {
                        out.stopped = true;
                        out.rowsDone = i;
                        out.nextRowDone = j - i;
                        return out;
                    }
                    cell = LdCellOf(r);
                }
            }
            const auto row = static_cast<size_t>(i), column = static_cast<size_t>(j - i);
            doc.ldDPrime[row][column] = cell.dPrime;
            doc.ldPValue[row][column] = cell.pValue;
            doc.ldRSquare[row][column] = cell.rSquare;
            if (hooks.onPos) hooks.onPos(i * D + j - i);
        }
        start = 0;
        if (hooks.onRowDone) hooks.onRowDone(i + 1);
        // This snaps progress to the row's end even when the row had fewer than D pairs.
        if (hooks.onPos) hooks.onPos((i + 1) * D);
    }
    out.rowsDone = P;
    out.nextRowDone = 0;
    return out;
}

void ApplyLdOutcome(CMarkerSetDoc& doc, const LdOutcome& outcome) {
    doc.ldRowsDone = outcome.rowsDone;
    doc.ldNextRowDone = outcome.nextRowDone;
    doc.SetModifiedFlag(true);
}

}  // namespace orv
