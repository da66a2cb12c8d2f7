// Standard errors at a maximum from finite second differences.
//
// Each estimated slot gets a separate tuned step per direction so that every
// probe lowers the log-likelihood by about the same amount; slots on a limit
// or without effect are dropped; a probe that finds a better point than the
// supposed maximum moves the whole procedure there (restarting the maximiser
// in the first cycles) and begins again.
#include "library/optim/stderrors.h"

#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "library/interface/runstate.h"
#include "library/optim/matrix.h"
#include "library/optim/maximizer.h"

namespace vesku {

namespace {

constexpr double kBadProbe = -1e17;
constexpr double kTinyDrop = 1e-20;
constexpr int kMaxCycles = 100;
constexpr int kRestartIterations = 300;

struct Constants {
    double boundDistance;
    double startStep;
    double minStep;
    double dropAbs;
    double dropRel;
    double margin;
    double restartStep;
    int lastRestartCycle;  // restarts in cycles 1 .. lastRestartCycle
    bool segregation;      // codes with r, steps argument = se, no final evaluation
};

constexpr Constants kGeneral{1e-9, 0.01, 1e-13, 1e-12, 1e-9, 1e-8, 100.0, 2, false};
constexpr Constants kSegregation{1e-7, 0.1, 1e-11, 1e-9, 1e-7, 1e-17, 1000.0, 1, true};

enum class Outcome { RepeatPass, NewCycle, Done, Return };

class ErrorEstimator {
public:
    ErrorEstimator(const Constants& k, int mode, int m, double* seOut, double* matrix,
                   int32_t* status, OptimProgressFn progress, void* userData, double* lnLOut,
                   const Likelihood& likelihood)
        : K_(k), mode_(mode), m_(m), seOut_(seOut), matrix_(matrix),
          status_(status), progress_(progress), userData_(userData), lnLOut_(lnLOut),
          likelihood_(likelihood) {}

    ~ErrorEstimator() {
        delete[] storage_;
        delete[] ownMatrix_;
        delete[] flags_;
    }

    int Run();

private:
    // Work storage, one block.
    bool Allocate();
    double& Drop(int d, int i) { return drop_[d * m_ + i]; }
    double& Tuned(int d, int i) { return tuned_[d * m_ + i]; }
    double& Far(int d, int i) { return far_[d * m_ + i]; }
    double& Second(int p, int q, int d) { return second_[(p * m_ + q) * 2 + d]; }
    double& H(int p, int q) { return h_[p * kMaxSlots + q]; }
    double& M(int p, int q) { return matrix_[p * kMaxSlots + q]; }

    double Evaluate() { return EvaluateLikelihood(likelihood_, rs.evaluationCount); }
    // A probe at the current values; the probed slots keep their probe
    // values whatever the likelihood wrote into them.
    double Probe(int i, int j = -1) {
        const double vi = rs.values[i];
        const double vj = j >= 0 ? rs.values[j] : 0.0;
        const double L = Evaluate();
        rs.values[i] = vi;
        if (j >= 0) rs.values[j] = vj;
        ++rs.evaluationCount;
        return L;
    }
    bool Better(double L) const { return L - K_.margin > L0_; }
    bool StepTooSmall(int i) const {
        const double step = rs.steps[i];
        return step < K_.dropAbs || step < std::fabs(rs.values[i]) * K_.dropRel;
    }
    int CodeBase() const { return (K_.segregation ? r_ : r_ - 1) * 10000; }

    // Reports and reads the status word; true when a stop was requested.
    bool Report(double lnL, int code);
    void Shrink(int d, int i, double reference);
    // After a probe of slot i (and j): a better point starts a new cycle there;
    // otherwise the probed slots go back to the base point, and a failed probe
    // shrinks the steps against the last probed slot's fall and repeats the pass.
    // Empty when the probe's value is to be used.
    std::optional<Outcome> Settle(double P, int d, int i, int j = -1);

    Outcome Restart(int* code);
    Outcome Pass(int* code);
    void Output();

    const Constants K_;
    const int mode_;
    const int m_;
    double* const seOut_;
    double* matrix_;
    int32_t* const status_;
    const OptimProgressFn progress_;
    void* const userData_;
    double* const lnLOut_;
    const Likelihood likelihood_;

    double* storage_ = nullptr;
    double* ownMatrix_ = nullptr;
    int32_t* flags_ = nullptr;  // saved flags, then the estimated-set index
    double* drop_ = nullptr;
    double* tuned_ = nullptr;
    double* far_ = nullptr;
    double* second_ = nullptr;
    double* h_ = nullptr;
    double* xb_ = nullptr;
    double* se_ = nullptr;
    int32_t* saved_ = nullptr;
    int32_t* index_ = nullptr;

    double L0_ = 0.0;
    int r_ = 0;          // cycle
    int s_ = 0;          // pass within the cycle
    int k_ = 0;          // size of the estimated set
    int previousK_ = -1;
    bool retried_ = false;
    int lastCode_ = 0;
};

bool ErrorEstimator::Allocate() {
    const size_t m = static_cast<size_t>(m_);
    // se goes to the progress callback as its steps vector; the program's
    // callbacks read a fixed number of slots (up to 60) whatever the run's
    // count, so it is as wide as the widest parameter set, the slots beyond
    // the run marked as not estimated.
    const size_t total = 2 * m + 2 * m + 2 * m + 2 * m * m + kMaxSlots * kMaxSlots + m + kMaxSlots;
    storage_ = new (std::nothrow) double[total]();
    flags_ = new (std::nothrow) int32_t[2 * m + 1]();
    if (matrix_ == nullptr) {
        ownMatrix_ = new (std::nothrow) double[kMaxSlots * kMaxSlots]();
        matrix_ = ownMatrix_;
    }
    if (storage_ == nullptr || flags_ == nullptr || matrix_ == nullptr) return false;
    double* p = storage_;
    drop_ = p;
    p += 2 * m;
    tuned_ = p;
    p += 2 * m;
    far_ = p;
    p += 2 * m;
    second_ = p;
    p += 2 * m * m;
    h_ = p;
    p += kMaxSlots * kMaxSlots;
    xb_ = p;
    p += m;
    se_ = p;
    for (int i = m_; i < kMaxSlots; ++i) se_[i] = -1.0;
    saved_ = flags_;
    index_ = flags_ + m;
    return true;
}

bool ErrorEstimator::Report(double lnL, int code) {
    lastCode_ = code;
    if (userData_ != nullptr && progress_ != nullptr) {
        double* v = rs.values;
        double* s = K_.segregation ? se_ : rs.steps;
        if (mode_ == 0) {
            code = -1;
        } else if (mode_ == 2) {
            if (rs.reportValues != nullptr) v = rs.reportValues;
            if (!K_.segregation && rs.reportSteps != nullptr) s = rs.reportSteps;
        }
        progress_(userData_, v, s, lnL, code, status_);
    }
    return ReadStatus(status_) == 1;
}

// After a failed probe: shrink the steps of the estimated set by how far each
// slot's fall exceeds the reference fall (one slot: halve its step).
void ErrorEstimator::Shrink(int d, int i, double reference) {
    if (k_ > 1) {
        for (int j = 0; j < m_; ++j) {
            if (index_[j] < 0 || !(Drop(d, j) > kTinyDrop)) continue;
            const double f = std::sqrt(0.5 * reference / Drop(d, j));
            if (f < 1.0) rs.steps[j] *= f;
        }
    } else {
        rs.steps[i] *= 0.5;
    }
}

std::optional<Outcome> ErrorEstimator::Settle(double P, int d, int i, int j) {
    if (Better(P)) {
        L0_ = P;
        return Outcome::NewCycle;
    }
    rs.values[i] = xb_[i];
    if (j >= 0) rs.values[j] = xb_[j];
    if (P < kBadProbe) {
        const int last = j >= 0 ? j : i;
        Shrink(d, last, Drop(d, last));
        return Outcome::RepeatPass;
    }
    return std::nullopt;
}

Outcome ErrorEstimator::Restart(int* code) {
    for (int i = 0; i < m_; ++i) {
        rs.steps[i] = K_.restartStep;
        rs.estimateFlags[i] = saved_[i];
    }
    double* const outerLnL = rs.lnLOut;
    rs.lnLOut = lnLOut_;
    rs.errorRestartFlag = 1;
    const int result = MaximizeLikelihood(m_, rs.contractionFactor, rs.tolerance,
                                          kRestartIterations, mode_, likelihood_, progress_,
                                          userData_, status_);
    rs.errorRestartFlag = 0;
    rs.lnLOut = outerLnL;
    if (lnLOut_ != nullptr) L0_ = *lnLOut_;
    if (result != 0) {
        *code = K_.segregation ? 2 : result;
        return Outcome::Return;
    }
    for (int i = 0; i < m_; ++i) xb_[i] = rs.values[i];
    return Outcome::Done;
}

Outcome ErrorEstimator::Pass(int* code) {
    // 1. Back to the base point; the estimated set.
    k_ = 0;
    for (int i = 0; i < m_; ++i) {
        rs.values[i] = xb_[i];
        const double v = rs.values[i];
        const bool in = saved_[i] != 0 && std::fabs(v - rs.lowerLimits[i]) >= K_.boundDistance &&
                        std::fabs(rs.upperLimits[i] - v) >= K_.boundDistance &&
                        std::fabs(rs.steps[i]) >= K_.minStep;
        index_[i] = in ? k_++ : -1;
        rs.estimateFlags[i] = in ? 1 : 0;
    }
    if (previousK_ >= 0 && k_ < previousK_ && !retried_) {
        for (int i = 0; i < m_; ++i)
            if (index_[i] >= 0) rs.steps[i] = K_.startStep;
    }
    previousK_ = k_;

    // 2. Base point.
    Evaluate();
    if (lnLOut_ != nullptr) *lnLOut_ = L0_;
    const bool stop = Report(L0_, CodeBase() + 100 * s_);
    if (k_ == 0) {
        *code = 2;
        return Outcome::Return;
    }
    if (stop) {
        *code = 1;
        return Outcome::Return;
    }

    // 3. First differences, slots in decreasing order.
    for (int i = m_ - 1; i >= 0; --i) {
        if (index_[i] < 0) continue;
        for (int d = 0; d < 2; ++d) {
            const double dir = d == 0 ? 1.0 : -1.0;
            if (StepTooSmall(i)) {
                saved_[i] = 0;
                return Outcome::RepeatPass;
            }
            rs.values[i] = xb_[i] + dir * rs.steps[i];
            const double P = Probe(i);
            if (Better(P)) {
                L0_ = P;
                return Outcome::NewCycle;
            }
            rs.values[i] = xb_[i];
            if (P < kBadProbe) {
                rs.steps[i] *= 0.5;
                if (StepTooSmall(i)) {
                    saved_[i] = 0;
                    return Outcome::RepeatPass;
                }
                d = -1;  // both directions again with the halved step
                continue;
            }
            Drop(d, i) = L0_ - P;
            if (Drop(d, i) < kTinyDrop) {
                saved_[i] = 0;
                return Outcome::RepeatPass;
            }
        }
        if (Report(L0_, CodeBase() + 100 * s_ + i)) {
            *code = 1;
            return Outcome::Return;
        }
    }

    // 4. Step tuning: equal falls in every slot and direction.
    double avg[2] = {0.0, 0.0};
    for (int i = 0; i < m_; ++i) {
        if (index_[i] < 0) continue;
        avg[0] += Drop(0, i);
        avg[1] += Drop(1, i);
    }
    avg[0] /= k_;
    avg[1] /= k_;
    for (int i = 0; i < m_; ++i)
        if (index_[i] < 0) se_[i] = -1.0;
    for (int i = 0; i < m_; ++i) {
        if (index_[i] < 0) continue;
        for (int d = 0; d < 2; ++d) {
            const double sign = d == 0 ? 1.0 : -1.0;
            const double step = Drop(d, i) >= kTinyDrop ? rs.steps[i] * std::sqrt(avg[d] / Drop(d, i))
                                                        : rs.steps[i];
            Tuned(d, i) = sign * step;
            se_[i] = std::fabs(Tuned(d, i));
            rs.values[i] = xb_[i] + Tuned(d, i);
            const double P = Probe(i);
            if (const std::optional<Outcome> out = Settle(P, d, i)) return *out;
            Far(d, i) = P;
        }
        if (Report(L0_, CodeBase() + 9900 + i)) {
            *code = 1;
            return Outcome::Return;
        }
    }

    // 5. Second differences.
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < m_; ++i) {
            const int p = index_[i];
            if (p < 0) continue;
            const double h = Tuned(d, i) / 2.0;
            rs.values[i] = xb_[i] + h;
            double P = Probe(i);
            if (const std::optional<Outcome> out = Settle(P, d, i)) return *out;
            const double a = (P - L0_) / h;
            const double b = (Far(d, i) - P) / h;
            Second(p, p, d) = -(b - a) / h;
            if (Second(p, p, d) < 1e-17) {
                for (int j = 0; j < m_; ++j) rs.steps[j] *= 0.25;
                return Outcome::RepeatPass;
            }
            const double g = (Far(d, i) - L0_) / Tuned(d, i);
            for (int j = i + 1; j < m_; ++j) {
                const int q = index_[j];
                if (q < 0) continue;
                rs.values[i] = xb_[i] + Tuned(d, i);
                rs.values[j] = xb_[j] + Tuned(d, j);
                P = Probe(i, j);
                if (const std::optional<Outcome> out = Settle(P, d, i, j)) return *out;
                const double cross = -((P - Far(d, j)) / Tuned(d, i) - g) / Tuned(d, j);
                Second(p, q, d) = cross;
                Second(q, p, d) = cross;
            }
            if (Report(L0_, CodeBase() + 3300 + i)) {
                *code = 1;
                return Outcome::Return;
            }
        }
    }

    // 6. The matrix of second derivatives and its inverse.
    for (int p = 0; p < k_; ++p)
        for (int q = 0; q < k_; ++q) H(p, q) = (Second(p, q, 0) + Second(p, q, 1)) / 2.0;
    if (InvertMatrix(h_, matrix_, k_) < 0) {
        *code = 2;
        return Outcome::Return;
    }

    // 7. Standard errors.
    bool bad = false;
    for (int i = 0; i < m_; ++i) {
        const int p = index_[i];
        if (p < 0) continue;
        const double diag = M(p, p);
        if (diag >= 1e-18) {
            se_[i] = std::sqrt(diag);
        } else {
            bad = true;
        }
    }
    if (Report(L0_, bad ? -10 : CodeBase() + 100 * s_)) {
        *code = 1;
        return Outcome::Return;
    }

    // 8. Correlations. A correlation at or beyond +-1 means the matrix was
    // not a covariance matrix; the pass is retried with other steps.
    if (!bad) {
        for (int i = 0; i < m_ && !bad; ++i) {
            const int p = index_[i];
            if (p < 0) continue;
            for (int j = 0; j < m_; ++j) {
                const int q = index_[j];
                if (q < 0) continue;
                M(p, q) /= se_[i] * se_[j];
                if (p != q && std::fabs(M(p, q)) >= 1.0) bad = true;
            }
        }
    }

    // 9. Retry with steps from the tuned ones.
    if (bad) {
        for (int i = 0; i < m_; ++i)
            rs.steps[i] = (std::fabs(Tuned(0, i)) + std::fabs(Tuned(1, i))) * 0.125;
        retried_ = true;
        return Outcome::RepeatPass;
    }
    return Outcome::Done;
}

void ErrorEstimator::Output() {
    if (seOut_ != nullptr)
        for (int i = 0; i < m_; ++i) seOut_[i] = se_[i];
    if (rs.errorCorrelationOut != nullptr) {
        int idx = 0;
        for (int i = 0; i < m_; ++i) {
            for (int j = 0; j <= i; ++j, ++idx) {
                if (index_[i] < 0 || index_[j] < 0) continue;
                rs.errorCorrelationOut[idx] = M(index_[i], index_[j]);
            }
        }
    }
    if (!K_.segregation) {
        Evaluate();
        if (mode_ != 0 && userData_ != nullptr && progress_ != nullptr) {
            double* v = (mode_ == 2 && rs.reportValues != nullptr) ? rs.reportValues : rs.values;
            progress_(userData_, v, se_, L0_, lastCode_, status_);
        }
    }
}

int ErrorEstimator::Run() {
    if (!Allocate()) return 1;
    for (int i = 0; i < m_; ++i) saved_[i] = rs.estimateFlags[i] != 0 ? 1 : 0;

    rs.evaluationCount = 0;
    L0_ = Evaluate();
    ++rs.evaluationCount;
    if (!(L0_ > kBadProbe)) return 1;

    for (r_ = 0;; ++r_) {
        if (r_ >= kMaxCycles) return 3;
        for (int i = 0; i < m_; ++i) xb_[i] = rs.values[i];
        int code = 0;
        if (r_ >= 1 && r_ <= K_.lastRestartCycle) {
            if (Restart(&code) == Outcome::Return) return code;
        }
        for (int i = 0; i < m_; ++i) rs.steps[i] = K_.startStep;
        std::memset(drop_, 0, sizeof(double) * 2 * m_);
        std::memset(tuned_, 0, sizeof(double) * 2 * m_);
        std::memset(second_, 0, sizeof(double) * 2 * m_ * m_);
        previousK_ = -1;

        Outcome outcome = Outcome::RepeatPass;
        for (s_ = 0;; ++s_) {
            outcome = Pass(&code);
            if (outcome != Outcome::RepeatPass) break;
        }
        if (outcome == Outcome::Return) return code;
        if (outcome == Outcome::Done) {
            Output();
            return 0;
        }
        // NewCycle: the probe point is the new base point.
    }
}

}  // namespace

int EstimateErrors(int mode, int n, double* seOut, double* matrix, int32_t* status,
                   OptimProgressFn progress, void* userData, double* lnLOut,
                   LikelihoodFn likelihood) {
    return EstimateErrors(mode, n, seOut, matrix, status, progress, userData, lnLOut, Bind(likelihood));
}

int EstimateErrors(int mode, int n, double* seOut, double* matrix, int32_t* status,
                   OptimProgressFn progress, void* userData, double* lnLOut,
                   const Likelihood& likelihood) {
    if (n > kMaxSlots) n = kMaxSlots;
    if (n < 0) n = 0;
    ErrorEstimator e(kGeneral, mode, n, seOut, matrix, status, progress, userData, lnLOut,
                     likelihood);
    return e.Run();
}

int EstimateSegrErrors(int n, double* seOut, double* matrix, int32_t* status,
                       OptimProgressFn progress, void* userData, double* lnLOut,
                       LikelihoodFn likelihood) {
    return EstimateSegrErrors(n, seOut, matrix, status, progress, userData, lnLOut, Bind(likelihood));
}

int EstimateSegrErrors(int /*n*/, double* seOut, double* matrix, int32_t* status,
                       OptimProgressFn progress, void* userData, double* lnLOut,
                       const Likelihood& likelihood) {
    ErrorEstimator e(kSegregation, 1, 30, seOut, matrix, status, progress, userData, lnLOut,
                     likelihood);
    return e.Run();
}

}  // namespace vesku
