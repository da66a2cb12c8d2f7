// The linkage search shared by InitLinkage and MarkerLinkage, the segregation
// sweep between the trait run's linkage iterations, and InitLinkage itself.
//
// The search explores every estimated linkage slot with one trial point each,
// up to 20 points evaluated in one pass over the pedigrees (the grid), retries
// the failed slots with reversed steps, then evaluates 20 points along the
// direction of the improving slots and moves to the best single move or line
// point. A slot whose estimate flag is not exactly 1 is fixed.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/linkage/linkage.h"

namespace vesku {

namespace {

// Relative tolerance shared by Differs and the starting-point test. With best = -1000, a trial
// must exceed -1000 and differ from it by more than 1e-6 to count as new.
constexpr double kRelative = 1e-9;
constexpr double kStepFloor = 1e-9;
constexpr double kStartLimit = 1e16;

// Relative to best. When best is 0, any nonzero difference counts.
inline bool Differs(double a, double best) { return std::fabs(a - best) > kRelative * std::fabs(best); }

// Zeroes column `point` of every slot's offset row, so that point starts at the current values.
void ClearOffsets(LinkageGrid& grid, int point, int L) {
    for (int k = 0; k < L; ++k) grid.pointOffset[k][point] = 0.0;
}

}  // namespace

// Returns 0 on convergence or at the iteration limit. Returns 1 when the status reads 1 after a
// report, or when the sweep answers negative. Returns 2 when the starting log-likelihood reaches
// kStartLimit in magnitude. lastTrial holds each slot's latest trial log-likelihood, and
// lastSuccess the step that last improved it, or 0.
int RunGridSearch(GridSearch& g) {
    LinkageGrid& grid = *g.grid;
    const int L = g.L;
    double lastTrial[kLinkSlots];
    double lastSuccess[kLinkSlots];
    int32_t active[kLinkSlots];
    int count = 0;
    for (int k = 0; k < L; ++k) {
        lastTrial[k] = kFailedLnL;
        lastSuccess[k] = 0.0;
        active[k] = g.flags[k] == 1 ? 1 : 0;
        count += active[k];
    }
    rs.evaluationCount = 0;
    double best = kFailedLnL;
    // The starting point, with zero offsets, is evaluated only once, as point 0 of the first
    // batch. The `|| firstBatch` test runs that batch even when L is 0.
    bool firstBatch = true;
    int iteration = 0;
    int owner[kGridPoints];  // slot of each exploratory point, -1 the starting point

    // Phase 0 flips a failed step. Phase 1 flips and halves it: 0.2 becomes -0.2, then 0.1.
    auto reverse = [&](int k, int phase) { g.steps[k] = phase == 0 ? -g.steps[k] : -0.5 * g.steps[k]; };

    for (;;) {
        // Exploration.
        for (int phase = 0; phase < 2; ++phase) {
            int k = 0;
            // Each pass fills and evaluates one batch of up to kGridPoints trials. k carries over,
            // so the next batch resumes where this one stopped. Trials of slots 0 to 2 come first
            // as k rises, and thetaPoints grows with them.
            while (k < L || firstBatch) {
                int points = 0;
                grid.thetaPoints = 1;
                if (firstBatch) {
                    firstBatch = false;
                    ClearOffsets(grid, 0, L);
                    if (g.build(0)) {
                        owner[points++] = -1;
                        ++grid.thetaPoints;
                    }
                }
                while (points < kGridPoints && k < L) {
                    // The phase 1 retry skips slots that improved in phase 0. For marker pairs, it
                    // also skips slots whose last trial already beat best.
                    const bool skip = active[k] == 0 ||
                                      (phase == 1 && (std::fabs(lastSuccess[k]) > 1e-10 ||
                                                      (g.markerPair && lastTrial[k] > best)));
                    if (skip) {
                        ++k;
                        continue;
                    }
                    const double t = g.values[k] + g.steps[k];
                    bool placed = false;
                    // A trial outside the bounds or a failed build uses no point. It counts as a
                    // failure and reverses the step at once.
                    if (t <= g.upper[k] && t >= g.lower[k]) {
                        ClearOffsets(grid, points, L);
                        grid.pointOffset[k][points] = g.steps[k];
                        placed = g.build(points);
                    }
                    if (!placed) {
                        lastTrial[k] = kFailedLnL;
                        reverse(k, phase);
                    } else {
                        owner[points++] = k;
                        if (k < 3) ++grid.thetaPoints;
                    }
                    ++k;
                }
                // Only reached once k has passed L, so the loop then ends.
                if (points == 0) continue;
                grid.thetaPoints = std::min(grid.thetaPoints, points);
                grid.pointCount = points;
                g.evaluate();
                for (int i = 0; i < points; ++i) {
                    const double lnL = grid.pointLnL[i];
                    const int slot = owner[i];
                    if (slot < 0) {
                        // The starting point becomes best unless it is lower than best by more
                        // than the tolerance.
                        if (lnL >= best - kRelative * std::fabs(best)) best = lnL;
                        if (std::fabs(best) >= kStartLimit) return 2;
                        continue;
                    }
                    lastTrial[slot] = lnL;
                    // On improvement the step is kept as the success and grown: 0.1 is recorded
                    // and becomes 0.15.
                    if (lnL > best && Differs(lnL, best)) {
                        lastSuccess[slot] = g.steps[slot];
                        g.steps[slot] *= 1.5;
                    } else {
                        lastSuccess[slot] = 0.0;
                        reverse(slot, phase);
                    }
                }
            }
        }
        // Marker pairs report once, with code 0, after the first exploration.
        if (g.markerPair && iteration == 0) {
            g.report(best, 0);
            if (ReadStatus(g.status) == 1) return 1;
        }

        // Choice of the best single move.
        int chosen = -1;
        double singleBest = best;
        for (int j = 0; j < L; ++j) {
            // Picks the slot whose trial gave the highest log-likelihood above best.
            if (active[j] == 1 && lastTrial[j] > singleBest && Differs(lastTrial[j], best)) {
                chosen = j;
                singleBest = lastTrial[j];
            }
        }
        const double singleStep = chosen >= 0 ? lastSuccess[chosen] : 0.0;
        double lineBest = -HUGE_VAL;
        int lineMultiplier = 0;
        double offset[kLinkSlots] = {};
        if (chosen < 0) {
            // With no improving slot, every step halves unless the caller keeps them.
            if (!g.keepStepsWhenStuck)
                for (int k = 0; k < L; ++k) g.steps[k] *= 0.5;
        } else {
            // Line search along the improving slots.
            bool thetaMoves = false;
            for (int k = 0; k < L; ++k) {
                double d = 0.0;
                // Each improving slot moves lineLength times its successful step, clipped to its
                // bounds, in 20 parts. With lineLength 5, a step of 0.02, value 0.45 and upper
                // 0.5, the move of 0.1 clips to 0.05, so each part is 0.0025.
                if (active[k] == 1 && lastTrial[k] > best) {
                    d = g.lineLength * lastSuccess[k];
                    if (g.values[k] + d > g.upper[k]) d = g.upper[k] - g.values[k];
                    if (g.values[k] + d < g.lower[k]) d = g.lower[k] - g.values[k];
                    d /= 20.0;
                    if (k < 3) thetaMoves = true;
                }
                offset[k] = d;
                lastSuccess[k] = d;
            }
            int multiplier[kGridPoints];
            int points = 0;
            for (int m = 1; m <= kGridPoints; ++m) {
                for (int k = 0; k < L; ++k) grid.pointOffset[k][points] = m * offset[k];
                // Failed builds leave gaps, so each built point keeps its own multiplier m.
                if (g.build(points)) multiplier[points++] = m;
            }
            if (points > 0) {
                grid.pointCount = points;
                // When no slot below 3 moves, every point shares the first point's transmission
                // values.
                grid.thetaPoints = thetaMoves ? points : 1;
                g.evaluate();
                for (int i = 0; i < points; ++i) {
                    if (grid.pointLnL[i] > best && grid.pointLnL[i] > lineBest) {
                        lineBest = grid.pointLnL[i];
                        lineMultiplier = multiplier[i];
                    }
                }
            }
        }

        if (!g.markerPair) {
            g.report(best, iteration);
            if (ReadStatus(g.status) == 1) return 1;
        }

        // Move.
        if (chosen >= 0) {
            // Ties go to the line point. With no line point, lineBest is -HUGE_VAL, so the single
            // move wins.
            if (singleBest > lineBest) {
                g.values[chosen] += singleStep;
                best = singleBest;
            } else {
                // Rescales the line by where its best point lay. With length 5, m = 20 gives 5.25
                // and m = 4 gives 1.25.
                g.lineLength = std::max(1.0, (lineMultiplier + 1) * g.lineLength / 20.0);
                for (int k = 0; k < L; ++k)
                    if (active[k] == 1) g.values[k] += lineMultiplier * offset[k];
                best = lineBest;
            }
        }

        // Convergence.
        count = 0;
        for (int k = 0; k < L; ++k) {
            if (active[k] != 1) continue;
            // A slot stops when its step falls below kStepFloor, or below 1e-9 of its value. The
            // second test never holds for negative values.
            if (std::fabs(g.steps[k]) < kStepFloor || g.values[k] * 1e-9 > std::fabs(g.steps[k])) active[k] = 0;
            count += active[k];
        }
        ++iteration;
        if (g.markerPair) {
            g.report(best, iteration);
            if (ReadStatus(g.status) == 1) return 1;
        }
        if (g.sweep) {
            // The sweep can stop the search with a negative answer, or keep it going by adding
            // active slots.
            const int r = g.sweep(best);
            if (r < 0) return 1;
            count += r;
        }
        if (count == 0 || iteration >= g.iterationLimit) {
            // The caller reads the log-likelihood of the values it gets back:
            // the last report may predate the last move.
            if (rs.lnLOut != nullptr) *rs.lnLOut = best;
            return 0;
        }
    }
}

}  // namespace vesku
