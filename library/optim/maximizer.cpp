// Coordinate pattern search (Hooke-Jeeves kind) over the run state's
// parameter vector.
//
// Every access to values, steps, limits and estimate flags goes through the
// run state, never through a pointer cached across an evaluation: a
// likelihood may start a nested fit that points the run state at other
// vectors for its duration.
#include "library/optim/maximizer.h"

#include <cmath>

#include "library/interface/runstate.h"

namespace vesku {

namespace {

// The search constants: a successful move multiplies its step by 1.5, and a failed first try flips
// the step and halves it (times -0.5). The try counter runs from 5 and stops at 15, so a pattern
// move allows ten failed evaluations. The two limits decide when a log-likelihood counts as not
// computable.
constexpr double kStepGrowth = 1.5;
constexpr double kReversal = -0.5;
constexpr double kBoundInset = 1e-10;
constexpr int kFirstTry = 5;
constexpr int kLastTry = 15;
constexpr double kStepFloor = 1e-9;
constexpr double kStartLimit = 1e16;
constexpr double kEndLimit = -1e15;

// Reads the run state at the moment of each report, so a report shows whatever vectors the run
// state points at then. Mode 0 replaces the code with -1. Mode 2 swaps in rs.reportValues and
// rs.reportSteps where they are set. Nothing is reported when userData or progress is null.
struct Reporter {
    int mode;
    OptimProgressFn progress;
    void* userData;
    int32_t* status;

    void Report(double lnL, int iteration) const {
        if (userData == nullptr || progress == nullptr) return;
        double* v = rs.values;
        double* s = rs.steps;
        int code = iteration;
        if (mode == 0) {
            code = -1;
        } else if (mode == 2) {
            if (rs.reportValues != nullptr) v = rs.reportValues;
            if (rs.reportSteps != nullptr) s = rs.reportSteps;
        }
        progress(userData, v, s, lnL, code, status);
    }
};

// Evaluates with slot i of a block moved, keeping the trial value of slot i:
// the likelihood may rewrite entries of values (links, clamps); the trial slot
// gets its value back, the others keep what the likelihood wrote.
double EvaluateTrial(const Likelihood& likelihood, const SlotBlock& block, int i) {
    // Arrays() is called again after the evaluation, so the restore writes into the vectors the
    // run state points at once any nested fit has ended.
    const double trial = block.Arrays().values[i];
    const double L = EvaluateLikelihood(likelihood, 0);
    block.Arrays().values[i] = trial;
    ++rs.evaluationCount;
    return L;
}

}  // namespace

// The two extra arguments of a plain LikelihoodFn are always 0.
Likelihood Bind(LikelihoodFn likelihood) {
    return [likelihood](int32_t first) { likelihood(first, 0, 0); };
}

double EvaluateLikelihood(const Likelihood& likelihood, int32_t first) {
    likelihood(first);
    // Any result that is not finite becomes kFailedLnL, so comparisons such as L > best still
    // reject it instead of meeting a NaN.
    if (!std::isfinite(rs.currentLnL)) rs.currentLnL = kFailedLnL;
    return rs.currentLnL;
}

double EvaluateLikelihood(LikelihoodFn likelihood, int32_t first) {
    return EvaluateLikelihood(Bind(likelihood), first);
}

int MaximizeLikelihood(int n, float contractionFactor, float tolerance, int iterationLimit,
                       int mode, LikelihoodFn likelihood, OptimProgressFn progress,
                       void* userData, int32_t* status) {
    return MaximizeLikelihood(n, contractionFactor, tolerance, iterationLimit, mode, Bind(likelihood),
                              progress, userData, status);
}

int MaximizeLikelihood(int n, float contractionFactor, float tolerance, int iterationLimit,
                       int mode, const Likelihood& likelihood, OptimProgressFn progress,
                       void* userData, int32_t* status) {
    // n is clamped to 0..kMaxSlots before it sizes the slot block and the pattern base.
    if (n > kMaxSlots) n = kMaxSlots;
    if (n < 0) n = 0;
    const Reporter reporter{mode, progress, userData, status};

    auto setCallerLnL = [](double L) {
        if (rs.lnLOut != nullptr) *rs.lnLOut = L;
    };

    rs.evaluationCount = 0;
    double best = EvaluateLikelihood(likelihood, 0);
    // The first evaluation counts as one, whatever the likelihood did to the counter.
    rs.evaluationCount = 1;
    setCallerLnL(best);
    reporter.Report(best, 0);
    // Returns before any search, so the caller gets code 2 after a single evaluation.
    if (std::fabs(best) >= kStartLimit) return 2;

    const SlotBlock block{0, n, nullptr};
    PatternBase base[1];
    // The base starts at the start values, so the first pattern move extrapolates exactly the
    // displacement found by the first exploration.
    for (int i = 0; i < n; ++i) base[0][i] = rs.values[i];

    const float c = contractionFactor;
    bool contracted = false;
    int iteration = 0;
    for (;;) {
        // contracted is true after a sweep or pattern move that found nothing, and it halves every
        // step on the next sweep.
        const bool improved = ExploreSlots(&block, 1, likelihood, best, contracted);
        double L;
        if (!improved) {
            L = best;
            contracted = true;
        } else {
            L = PatternMove(&block, 1, base, c, likelihood, best, contracted);
        }

        // Slots whose step has shrunk enough drop out, and the loop ends once none are left.
        const int active = RetireConvergedSlots(&block, 1, tolerance);

        ++iteration;
        if (active != 0 && iteration <= iterationLimit) {
            setCallerLnL(L);
            reporter.Report(L, iteration);
            // A status word of 1 stops the search at once, and the caller's log-likelihood stays
            // at the last reported value.
            if (ReadStatus(status) == 1) return 1;
            if (L > best) best = L;
            continue;
        }
        if (L < kEndLimit) return 2;
        // A final evaluation at the resting values, so rs.currentLnL and any state the likelihood
        // keeps match the returned point.
        L = EvaluateLikelihood(likelihood, 0);
        setCallerLnL(L);
        reporter.Report(L, iteration);
        return 0;
    }
}

SlotArrays SlotBlock::Arrays() const {
    if (fixed != nullptr) return *fixed;
    return SlotArrays{rs.values, rs.steps, rs.lowerLimits, rs.upperLimits, rs.estimateFlags};
}

bool ExploreSlots(const SlotBlock* blocks, int blockCount, const Likelihood& likelihood, double& best,
                  bool halveFirst) {
    bool improved = false;
    for (int b = 0; b < blockCount; ++b) {
        const SlotBlock& block = blocks[b];
        for (int i = block.begin; i < block.end; ++i) {
            if (block.Arrays().flags[i] == 0) continue;
            if (halveFirst) block.Arrays().steps[i] *= 0.5;
            block.Arrays().values[i] -= block.Arrays().steps[i];
            double L = EvaluateTrial(likelihood, block, i);
            if (L > best) {
                block.Arrays().steps[i] *= kStepGrowth;
                best = L;
                improved = true;
                continue;
            }
            block.Arrays().values[i] += 2.0 * block.Arrays().steps[i];
            block.Arrays().steps[i] *= kReversal;
            L = EvaluateTrial(likelihood, block, i);
            if (L > best) {
                block.Arrays().steps[i] *= kStepGrowth;
                best = L;
                improved = true;
            } else {
                block.Arrays().values[i] += 2.0 * block.Arrays().steps[i];
            }
        }
    }
    return improved;
}

double PatternMove(const SlotBlock* blocks, int blockCount, PatternBase* base, float contractionFactor,
                   const Likelihood& likelihood, double& best, bool& contracted) {
    // Extrapolate, bounded just inside the limits.
    for (int b = 0; b < blockCount; ++b) {
        const SlotArrays a = blocks[b].Arrays();
        for (int i = blocks[b].begin; i < blocks[b].end; ++i) {
            if (a.flags[i] == 0) continue;
            const double v = a.values[i];
            // Worked example: with base 2, x = 1 and lower limit 0.5, the extrapolated point 0 is
            // replaced by 0.5 + 1e-10.
            double next = 2.0 * v - base[b][i];
            if (v - base[b][i] < 0 && a.lower[i] >= next) next = a.lower[i] + kBoundInset;
            if (v - base[b][i] > 0 && a.upper[i] <= next) next = a.upper[i] - kBoundInset;
            // The base moves to x before x is overwritten, so contractions pull toward the point
            // the exploration reached.
            base[b][i] = v;
            a.values[i] = next;
        }
    }
    const double c = contractionFactor;
    int tries = kFirstTry;
    for (;;) {
        double L = EvaluateLikelihood(likelihood, 0);
        ++rs.evaluationCount;
        if (L > best) {
            contracted = false;
            best = L;
            return L;
        }
        ++tries;
        for (int b = 0; b < blockCount; ++b) {
            const SlotArrays a = blocks[b].Arrays();
            for (int i = blocks[b].begin; i < blocks[b].end; ++i)
                if (a.flags[i] != 0) a.values[i] = (1.0 - c) * base[b][i] + c * a.values[i];
        }
        if (tries < kLastTry) continue;
        contracted = true;
        for (int b = 0; b < blockCount; ++b) {
            const SlotArrays a = blocks[b].Arrays();
            for (int i = blocks[b].begin; i < blocks[b].end; ++i)
                if (a.flags[i] != 0) a.values[i] = base[b][i];
        }
        L = EvaluateLikelihood(likelihood, 0);
        ++rs.evaluationCount;
        return L;
    }
}

int RetireConvergedSlots(const SlotBlock* blocks, int blockCount, float tolerance) {
    int active = 0;
    for (int b = 0; b < blockCount; ++b) {
        const SlotArrays a = blocks[b].Arrays();
        for (int i = blocks[b].begin; i < blocks[b].end; ++i) {
            if (a.flags[i] == 0) continue;
            const double step = std::fabs(a.steps[i]);
            // Worked example: with tolerance 1e-4 and value 2, the slot retires once |step| <=
            // 2e-4. A value near 0 relies on the 1e-9 floor.
            if (step <= std::fabs(static_cast<double>(tolerance) * a.values[i]) || step <= kStepFloor)
                a.flags[i] = 0;
            else
                ++active;
        }
    }
    return active;
}

}  // namespace vesku
