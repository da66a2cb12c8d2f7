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

constexpr double kStepGrowth = 1.5;
constexpr double kReversal = -0.5;
constexpr double kBoundInset = 1e-10;
constexpr int kFirstTry = 5;
constexpr int kLastTry = 15;
constexpr double kStepFloor = 1e-9;
constexpr double kStartLimit = 1e16;
constexpr double kEndLimit = -1e15;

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

// Evaluates with slot i moved, keeping the trial value of slot i: the
// likelihood may rewrite entries of values (links, clamps); the trial slot
// gets its value back, the others keep what the likelihood wrote.
double EvaluateTrial(const Likelihood& likelihood, int i) {
    const double trial = rs.values[i];
    const double L = EvaluateLikelihood(likelihood, 0);
    rs.values[i] = trial;
    ++rs.evaluationCount;
    return L;
}

}  // namespace

Likelihood Bind(LikelihoodFn likelihood) {
    return [likelihood](int32_t first) { likelihood(first, 0, 0); };
}

double EvaluateLikelihood(const Likelihood& likelihood, int32_t first) {
    likelihood(first);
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
    if (n > kMaxSlots) n = kMaxSlots;
    if (n < 0) n = 0;
    const Reporter reporter{mode, progress, userData, status};

    auto setCallerLnL = [](double L) {
        if (rs.lnLOut != nullptr) *rs.lnLOut = L;
    };

    rs.evaluationCount = 0;
    double best = EvaluateLikelihood(likelihood, 0);
    rs.evaluationCount = 1;
    setCallerLnL(best);
    reporter.Report(best, 0);
    if (std::fabs(best) >= kStartLimit) return 2;

    int active = 0;
    double base[kMaxSlots];
    for (int i = 0; i < n; ++i) {
        if (rs.estimateFlags[i] != 0) ++active;
        base[i] = rs.values[i];
    }

    const double c = contractionFactor;
    bool contracted = false;
    int iteration = 0;
    for (;;) {
        // Exploratory moves.
        bool improved = false;
        for (int i = 0; i < n; ++i) {
            if (rs.estimateFlags[i] == 0) continue;
            if (contracted) rs.steps[i] *= 0.5;
            rs.values[i] -= rs.steps[i];
            double L = EvaluateTrial(likelihood, i);
            if (L > best) {
                rs.steps[i] *= kStepGrowth;
                best = L;
                improved = true;
                continue;
            }
            rs.values[i] += 2.0 * rs.steps[i];
            rs.steps[i] *= kReversal;
            L = EvaluateTrial(likelihood, i);
            if (L > best) {
                rs.steps[i] *= kStepGrowth;
                best = L;
                improved = true;
            } else {
                rs.values[i] += 2.0 * rs.steps[i];
            }
        }

        double L;
        if (!improved) {
            L = best;
            contracted = true;
        } else {
            // Pattern move: extrapolate, bounded just inside the limits.
            for (int i = 0; i < n; ++i) {
                if (rs.estimateFlags[i] == 0) continue;
                const double v = rs.values[i];
                double next = 2.0 * v - base[i];
                if (v - base[i] < 0 && rs.lowerLimits[i] >= next) next = rs.lowerLimits[i] + kBoundInset;
                if (v - base[i] > 0 && rs.upperLimits[i] <= next) next = rs.upperLimits[i] - kBoundInset;
                base[i] = v;
                rs.values[i] = next;
            }
            int tries = kFirstTry;
            for (;;) {
                L = EvaluateLikelihood(likelihood, 0);
                ++rs.evaluationCount;
                if (L > best) {
                    contracted = false;
                    best = L;
                    break;
                }
                ++tries;
                for (int i = 0; i < n; ++i) {
                    if (rs.estimateFlags[i] == 0) continue;
                    rs.values[i] = (1.0 - c) * base[i] + c * rs.values[i];
                }
                if (tries < kLastTry) continue;
                contracted = true;
                for (int i = 0; i < n; ++i) {
                    if (rs.estimateFlags[i] != 0) rs.values[i] = base[i];
                }
                L = EvaluateLikelihood(likelihood, 0);
                ++rs.evaluationCount;
                break;
            }
        }

        // Convergence of each active slot.
        for (int i = 0; i < n; ++i) {
            if (rs.estimateFlags[i] == 0) continue;
            const double step = std::fabs(rs.steps[i]);
            if (step <= std::fabs(static_cast<double>(tolerance) * rs.values[i]) || step <= kStepFloor) {
                rs.estimateFlags[i] = 0;
                --active;
            }
        }

        ++iteration;
        if (active != 0 && iteration <= iterationLimit) {
            setCallerLnL(L);
            reporter.Report(L, iteration);
            if (ReadStatus(status) == 1) return 1;
            if (L > best) best = L;
            continue;
        }
        if (L < kEndLimit) return 2;
        L = EvaluateLikelihood(likelihood, 0);
        setCallerLnL(L);
        reporter.Report(L, iteration);
        return 0;
    }
}

}  // namespace vesku
