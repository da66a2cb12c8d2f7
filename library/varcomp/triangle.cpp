// The triangle series and its likelihoods; see triangle.h.
#include "library/varcomp/triangle.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "library/interface/family_record.h"
#include "library/optim/maximizer.h"

namespace vesku {

namespace {

constexpr int kStride = kTriangleStride;
// Smallest Cholesky pivot that is accepted.
constexpr double kPivotFloor = 1e-10;
constexpr double kDeterminantFloor = 1e-35;
// Chi-square 5% critical values for one and two degrees of freedom, used by the likelihood-ratio
// tests of the series.
constexpr float kOneDf = 3.841459f;
constexpr float kTwoDf = 5.991465f;

// Proportion slots of blocks by callback.
struct Layout {
    // Number of trait blocks; lastLimitSlot is the highest slot checked against its limits.
    int blocks;
    int prop[3][2];      // a, c slots of each block
    int corr[3][3];      // (g, s, e) slots of block pairs 1-2, 1-3, 2-3
    int lastLimitSlot;
};

// The fit used unless SetTriangleFit replaces it; it passes the run's contraction factor and
// tolerance to MaximizeLikelihood.
int DefaultFit(int n, int iterationLimit, LikelihoodFn likelihood, OptimProgressFn progress, void* userData,
               int32_t* status) {
    return MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, 1, likelihood, progress,
                              userData, status);
}

// Every fit of the series goes through g_fit.
TriangleFitFn g_fit = DefaultFit;

// Pauses 30 ms; Series::Run calls it once, before the first fit.
void DefaultWait() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TriangleWaitFn g_wait = DefaultWait;

}  // namespace

// Returns the fit that was installed; null restores the default. SetTriangleWait keeps the same
// contract.
TriangleFitFn SetTriangleFit(TriangleFitFn fit) {
    const TriangleFitFn previous = g_fit;
    g_fit = fit != nullptr ? fit : DefaultFit;
    return previous;
}

TriangleWaitFn SetTriangleWait(TriangleWaitFn wait) {
    const TriangleWaitFn previous = g_wait;
    g_wait = wait != nullptr ? wait : DefaultWait;
    return previous;
}

// Within-block relation values from proportions a and c: spouse c, parent-offspring and sibling
// a/2 + c, MZ extra a/2. For a = 0.4 and c = 0.2 this gives 0.2, 0.4, 0.4 and 0.2, so an MZ pair
// (sibling plus extra) reaches a + c = 0.6.
void SetTriangleWithin(TriangleState& t, int block, double a, double c) {
    t.within[block][0] = c;
    t.within[block][1] = 0.5 * a + c;
    t.within[block][2] = 0.5 * a + c;
    t.within[block][3] = 0.5 * a;
}

// Log-likelihood for k trait blocks. Each included pedigree gets a k*n matrix with 1 on the
// diagonal and relation values off it, and its measured entries are scored as a multivariate
// normal through a Cholesky factor; the pedigree terms are summed. For k of 2 or 3 the caller must
// already have set the within tables; for k = 1 they are built here from slots 0 and 1. Any failed
// check returns kFailedLnL.
double TriangleLikelihood(VarCompRun& run, int k) {
    TriangleState& ts = run.triangle;
    const double* v = rs.values;
    Layout L{};
    L.blocks = k;
    if (k == 1) {
        L = {1, {{0, 1}}, {}, 1};
    } else if (k == 2) {
        L = ts.pairUsesThirdTrait == 0 ? Layout{2, {{0, 1}, {2, 3}}, {{4, 5, 6}}, 6}
                                       : Layout{2, {{0, 1}, {7, 8}}, {{9, 10, 13}}, 13};
    } else {
        // For three blocks the 2-3 correlations are not read through corr: slots 11 and 12 hold
        // the partial values used below, and slot 14 holds the environmental one.
        L = {3, {{0, 1}, {2, 3}, {7, 8}}, {{4, 5, 6}, {9, 10, 13}, {11, 12, 14}}, 14};
    }
    // Only estimated slots are held to their limits; fixed slots are not checked.
    for (int s = 0; s <= L.lastLimitSlot; ++s)
        if (rs.estimateFlags[s] != 0 && (v[s] < rs.lowerLimits[s] || v[s] > rs.upperLimits[s])) return kFailedLnL;
    double a[3], c[3], e[3];
    for (int b = 0; b < k; ++b) {
        a[b] = v[L.prop[b][0]];
        c[b] = v[L.prop[b][1]];
        e[b] = 1.0 - a[b] - c[b];
    }
    if (k == 1) {
        if (v[0] > 1.0 || v[0] + v[1] > 1.0) return kFailedLnL;
        SetTriangleWithin(ts, 0, a[0], c[0]);
    }
    // A negative environmental share 1 - a - c fails the evaluation for every block count.
    for (int b = 0; b < k; ++b)
        if (e[b] < 0.0) return kFailedLnL;
    // Cross-block values: [pair index][0 G, 1 C, 2 E].
    double cross[3][3][3] = {};  // [t][u][kind]
    if (k >= 2) {
        double rg[3][3] = {}, rc[3][3] = {}, re[3][3] = {};
        rg[0][1] = v[L.corr[0][0]], rc[0][1] = v[L.corr[0][1]], re[0][1] = v[L.corr[0][2]];
        if (k == 3) {
            rg[0][2] = v[L.corr[1][0]], rc[0][2] = v[L.corr[1][1]], re[0][2] = v[L.corr[1][2]];
            const double pg = v[11], pc = v[12];
            const double gg = (1 - rg[0][1] * rg[0][1]) * (1 - rg[0][2] * rg[0][2]);
            const double cc = (1 - rc[0][1] * rc[0][1]) * (1 - rc[0][2] * rc[0][2]);
            if (std::fabs(pg) > 1.0 || std::fabs(pc) > 1.0 || gg < 0.0 || cc < 0.0) return kFailedLnL;
            // The 2-3 correlation is r12*r13 + p*sqrt((1 - r12^2)(1 - r13^2)), so any partial p in
            // [-1, 1] yields a value the other two allow. For r12 = r13 = 0.5, p = 0 gives 0.25
            // and p = 1 gives 1.0.
            rg[1][2] = rg[0][1] * rg[0][2] + pg * std::sqrt(gg);
            rc[1][2] = rc[0][1] * rc[0][2] + pc * std::sqrt(cc);
            re[1][2] = v[14];
        }
        for (int t = 0; t < k; ++t)
            for (int u = t + 1; u < k; ++u) {
                // Cross-block covariances scale each correlation by the geometric mean of the two
                // proportions; for example a = 0.4 and 0.1 with rg = 0.5 give 0.1. A negative
                // product makes the root NaN, which the next check turns into a failure.
                const double G = std::sqrt(a[t] * a[u]) * rg[t][u];
                const double C = std::sqrt(c[t] * c[u]) * rc[t][u];
                const double E = std::sqrt(e[t] * e[u]) * re[t][u];
                if (!std::isfinite(G) || !std::isfinite(C) || !std::isfinite(E)) return kFailedLnL;
                cross[t][u][0] = cross[u][t][0] = G;
                cross[t][u][1] = cross[u][t][1] = C;
                cross[t][u][2] = cross[u][t][2] = E;
            }
    }
    // Relation values of blocks t and u: spouse, parent-offspring, sibling,
    // MZ extra, distant factor (times phi).
    auto value = [&](int t, int u, int rel) {
        // Within a block the distant factor is a itself. Across blocks the environmental
        // covariance enters no relation, only the same-person entry set below.
        if (t == u) return rel == 4 ? a[t] : ts.within[t][rel];
        const double G = cross[t][u][0], C = cross[t][u][1];
        switch (rel) {
            case 0: return C;
            case 1:
            case 2: return 0.5 * G + C;
            case 3: return 0.5 * G;
            default: return G;
        }
    };
    const bool twins = rs.twinTerms != 0;
    // Caps the matrix at 60 rows for one or two blocks and at 90 for three.
    const int maxMembers = k == 1 ? 60 : 30;
    // Block t reads trait t: rs.dat, rs.tdat, and the third-trait values that the series points at
    // before a trivariate fit.
    const float* trait[3] = {rs.dat, rs.tdat, ts.thirdTraitValues};
    double* M = ts.M;
    const int P = rs.ins[0];
    const double logConstant = std::log(kVcNormalConstant);
    double total = 0.0;
    for (int p = 0; p < P; ++p) {
        if (rs.luk[p] != 0) continue;
        const int32_t start = rs.ins[p + 1];
        const int n = rs.ins[p + 2] - start;
        if (n < 0 || n > maxMembers) return kFailedLnL;
        const int dim = k * n;
        // Entry (block t, member x) lives at row t*n + x with row stride kStride; the matrix
        // restarts as the identity for every pedigree.
        for (int i = 0; i < dim; ++i) {
            for (int j = 0; j < dim; ++j) M[i * kStride + j] = 0.0;
            M[i * kStride + i] = 1.0;
        }
        auto set = [&](int t, int x, int u, int y, double val) {
            M[(t * n + x) * kStride + u * n + y] = val;
            M[(u * n + y) * kStride + t * n + x] = val;
        };
        // The same person's traits correlate through the sum of the three cross terms.
        for (int j = 0; j < n; ++j)
            for (int t = 0; t < k; ++t)
                for (int u = t + 1; u < k; ++u)
                    set(t, j, u, j, cross[t][u][0] + cross[t][u][1] + cross[t][u][2]);
        int32_t pos = rs.icvl[p + 1];
        while (pos < rs.icvl[p + 2]) {
            const NuclearFamilyRecord rec{rs.ncv + pos};
            // An invalid record fails the whole likelihood, not just this pedigree.
            if (!RecordInRange(rec, n)) return kFailedLnL;
            const int pa = rec.firstParent() - 1, pb = rec.secondParent() - 1;
            const int children = rec.childCount();
            // These writes overwrite, so a pair met in several records keeps the last value; only
            // the MZ term below adds to an entry.
            for (int t = 0; t < k; ++t)
                for (int u = 0; u < k; ++u) {
                    set(t, pa, u, pb, value(t, u, 0));
                    set(t, pb, u, pa, value(t, u, 0));
                    for (int x = 0; x < children; ++x) {
                        const int cx = rec.child(x) - 1;
                        set(t, cx, u, pa, value(t, u, 1));
                        set(t, cx, u, pb, value(t, u, 1));
                        for (int y = x + 1; y < children; ++y) set(t, cx, u, rec.child(y) - 1, value(t, u, 2));
                    }
                }
            // Children of one record with the same positive twin code get the MZ extra added to
            // their sibling entry, mirrored across the diagonal.
            if (twins) {
                for (int x = 0; x < children; ++x) {
                    const int cx = rec.child(x) - 1;
                    const int32_t z = TwinCode(start + cx);
                    if (z <= 0) continue;
                    for (int y = x + 1; y < children; ++y) {
                        const int cy = rec.child(y) - 1;
                        if (TwinCode(start + cy) != z) continue;
                        for (int t = 0; t < k; ++t)
                            for (int u = 0; u < k; ++u) {
                                double& m = M[(t * n + cx) * kStride + u * n + cy];
                                m += value(t, u, 3);
                                M[(u * n + cy) * kStride + t * n + cx] = m;
                            }
                    }
                }
            }
            pos += rec.length();
        }
        // Relative pairs use 0-based member indices and are written after the families, so they
        // replace family entries for the same pair. Each entry is the coefficient times a within a
        // block, or times G across blocks.
        const int32_t pairs = rs.relativePairCounts != nullptr ? rs.relativePairCounts[p] : 0;
        const RelativePair* list = rs.relativePairLists != nullptr ? rs.relativePairLists[p] : nullptr;
        if (pairs > 0 && list == nullptr) return kFailedLnL;
        for (int32_t q = 0; q < pairs; ++q) {
            const int m1 = list[q].member1, m2 = list[q].member2;
            if (m1 < 0 || m1 >= n || m2 < 0 || m2 >= n) return kFailedLnL;
            for (int t = 0; t < k; ++t)
                for (int u = 0; u < k; ++u) set(t, m1, u, m2, list[q].coefficient * value(t, u, 4));
        }
        // Keep the measured entries.
        int m = 0;
        // i / n is the block and i % n the member; keep maps each kept row back to its matrix row.
        for (int i = 0; i < dim; ++i) {
            const float yv = trait[i / n][start + i % n];
            if (yv >= rs.missingCode) continue;
            ts.keep[m] = i;
            ts.y[m] = yv;
            ++m;
        }
        // A pedigree with fewer than two measured entries adds nothing.
        if (m <= 1) continue;
        // Cholesky of the kept block: not positive definite, or a
        // determinant outside (1e-35, product of the diagonal + 1e-35], fails.
        double* Lf = ts.L;
        double diagonalProduct = 1.0, determinant = 1.0, logDet = 0.0, quad = 0.0;
        double z[kStride];
        // Each row of the Cholesky factor is followed at once by forward substitution, so z = L^-1
        // y, quad = y' M^-1 y and logDet = log det M over the kept rows.
        for (int r = 0; r < m; ++r) {
            const double* Mr = M + ts.keep[r] * kStride;
            double* lr = Lf + r * kStride;
            for (int c2 = 0; c2 < r; ++c2) {
                const double* lc = Lf + c2 * kStride;
                double s = Mr[ts.keep[c2]];
                for (int q = 0; q < c2; ++q) s -= lr[q] * lc[q];
                lr[c2] = s / lc[c2];
            }
            double d = Mr[ts.keep[r]];
            for (int q = 0; q < r; ++q) d -= lr[q] * lr[q];
            // The negated test also rejects a NaN pivot.
            if (!(d > kPivotFloor)) return kFailedLnL;
            lr[r] = std::sqrt(d);
            // By Hadamard's inequality a positive definite matrix has a determinant no larger than
            // the product of its diagonal; a larger value marks a numerical breakdown.
            diagonalProduct *= Mr[ts.keep[r]];
            determinant *= d;
            logDet += std::log(d);
            double s = ts.y[r];
            for (int q = 0; q < r; ++q) s -= lr[q] * z[q];
            z[r] = s / lr[r];
            quad += z[r] * z[r];
        }
        if (determinant > diagonalProduct + kDeterminantFloor || determinant <= kDeterminantFloor) return kFailedLnL;
        // The pedigree's term is m times the log of kVcNormalConstant, minus half the
        // log-determinant and half the quadratic form.
        total += m * logConstant - 0.5 * logDet - 0.5 * quad;
    }
    return std::isfinite(total) ? total : kFailedLnL;
}

// The three callbacks ignore their arguments and differ only in the block count; without a run
// they report kFailedLnL.
void TriangleUnivariateLikelihood(int32_t, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? TriangleLikelihood(*rs.varComp, 1) : kFailedLnL;
}
void TrianglePairLikelihood(int32_t, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? TriangleLikelihood(*rs.varComp, 2) : kFailedLnL;
}
void TriangleTrivariateLikelihood(int32_t, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? TriangleLikelihood(*rs.varComp, 3) : kFailedLnL;
}

// Zeroes a row, writes the first count values from column offset onward and the log-likelihood in
// the last column, and returns the next row index. For trait 2 in stage 1 (offset 2), the two
// proportions land in columns 2 and 3, the slots that block occupies in the pair fits.
int WriteTriangleRow(int count, int row, int offset, float* rows, const double* lnL) {
    float* r = rows + static_cast<size_t>(row) * kTriangleColumns;
    for (int c = 0; c < kTriangleColumns; ++c) r[c] = 0.0f;
    for (int c = 0; c < count; ++c) r[offset + c] = static_cast<float>(rs.values[c]);
    r[kTriangleColumns - 1] = static_cast<float>(lnL != nullptr ? *lnL : 0.0);
    return row + 1;
}

namespace {

// One series over the caller's rows.
class Series {
public:
    // Two-trait runs may fill kTriangleRows2 rows, three-trait runs kTriangleRows3.
    Series(VarCompRun& run, int traits, int iterationLimit, OptimProgressFn progress, void* userData, int32_t* status,
           float* rows)
        : m_run(run), m_T(traits), m_limit(iterationLimit), m_progress(progress), m_user(userData), m_status(status),
          m_rows(rows), m_capacity(traits == 2 ? kTriangleRows2 : kTriangleRows3) {}

    int Run();

private:
    // One fit's maximiser code and, when that code is 0, its log-likelihood and values laid out
    // like a result row.
    struct Fit {
        int code;
        float lnL;  // as stored in the row
        float value[16];
    };
    // A failed fit returns its code without writing a row; a successful one reads the
    // log-likelihood through rs.lnLOut and records a row.
    Fit DoFit(int n, LikelihoodFn lik, int count, int offset) {
        Fit f{};
        f.code = g_fit(n, m_limit, lik, m_progress, m_user, m_status);
        if (f.code != 0) return f;
        f.lnL = static_cast<float>(rs.lnLOut != nullptr ? *rs.lnLOut : 0.0);
        for (int c = 0; c < 16; ++c) f.value[c] = 0.0f;
        for (int c = 0; c < count; ++c) f.value[offset + c] = static_cast<float>(rs.values[c]);
        Record(count, offset);
        return f;
    }
    // Writes a row unless the array is full.
    void Record(int count, int offset) {
        // Rows beyond the capacity are dropped without notice; m_r counts the rows written.
        if (m_r < m_capacity) m_r = WriteTriangleRow(count, m_r, offset, m_rows, rs.lnLOut);
    }
    // Header values go into columns of the first row.
    void Header(int column, int value) { m_rows[column] = static_cast<float>(value); }
    // Likelihood-ratio test: twice the gain must exceed the threshold. A gain of 2.5 gives 5.0,
    // which is significant with one degree of freedom but not with two (5.99).
    static bool Test(float larger, float nested, float threshold) {
        const float stat = 2.0f * (larger - nested);
        return stat > threshold;
    }
    void CopyTrait(float* dest, int row) {
        // N is the number of individuals; traitMatrix holds N values per trait, one trait after
        // another.
        const int N = rs.ins[rs.ins[0] + 1];
        for (int i = 0; i < N; ++i) dest[i] = rs.traitMatrix[static_cast<size_t>(row) * N + i];
    }
    int Stage1();
    int PairStage(int stage);
    int Trivariate();
    // The correlation test of slot x; returns a maximiser code to end with, or 0.
    int CorrelationTest(int n, LikelihoodFn lik, int count, const int* triple, int x, bool eg, bool es,
                        const Fit& full, bool trivariate);
    // Writes a row of 1s and 0s marking which of the first count slots were found significant.
    void FlagRow(int count) {
        if (m_r >= m_capacity) return;
        float* r = m_rows + static_cast<size_t>(m_r) * kTriangleColumns;
        for (int c = 0; c < kTriangleColumns; ++c) r[c] = c < count ? (m_sig[c] ? 1.0f : 0.0f) : 0.0f;
        ++m_r;
    }

    VarCompRun& m_run;
    int m_T;
    int m_limit;
    OptimProgressFn m_progress;
    void* m_user;
    int32_t* m_status;
    float* m_rows;
    int m_capacity;
    int m_r = 0;
    // Values carried from stage to stage, by slot.
    float m_carried[16] = {};
    // Significance of each slot; the final fits estimate the marked correlation slots.
    int m_sig[16] = {};
    // Per trait (index 1 to 3): whether its additive or its shared component was kept in stage 1.
    int m_add[4] = {}, m_shared[4] = {};
    // Set when a pair stage fixed its additive or shared correlation at +-1; the trivariate fit
    // then leaves the matching 2-3 correlation fixed.
    bool m_gBound = false, m_sBound = false;
    // Steps found in rs.steps when Run starts. Stage 1 and the pair stages start from m_s[0],
    // m_s[1] and m_s[4]; the final fits use each slot's own step.
    double m_s[15] = {};
};

// Slot of trait k's additive proportion, with its shared proportion right after: 0, 2 and 7.
constexpr int kOffset[4] = {0, 0, 2, 7};

// For each trait, runs four univariate fits on rs.dat: a and c free, only c, only a, neither. A
// component is kept when dropping it costs significantly. When neither is kept, a two-degree test
// against the empty model must pass, or the series ends with 2 + k; rs.mpPriority then picks which
// one to keep. The carried proportions come from the fit that estimates just the kept components.
int Series::Stage1() {
    for (int k = 1; k <= m_T; ++k) {
        const int o = kOffset[k];
        CopyTrait(rs.dat, k - 1);
        static constexpr int kFlags[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
        Fit fits[4];
        for (int j = 0; j < 4; ++j) {
            // Every fit restarts from zero with the first saved step.
            rs.values[0] = rs.values[1] = 0.0;
            rs.steps[0] = rs.steps[1] = m_s[0];
            rs.estimateFlags[0] = kFlags[j][0];
            rs.estimateFlags[1] = kFlags[j][1];
            fits[j] = DoFit(2, TriangleUnivariateLikelihood, 2, o);
            if (fits[j].code != 0) return fits[j].code;
        }
        const float Lac = fits[0].lnL, Lc = fits[1].lnL, La = fits[2].lnL, Lnone = fits[3].lnL;
        if (Test(Lac, Lc, kOneDf)) m_add[k] = m_sig[o] = 1;
        if (Test(Lac, La, kOneDf)) m_shared[k] = m_sig[o + 1] = 1;
        if (!m_add[k] && !m_shared[k]) {
            if (!Test(Lac, Lnone, kTwoDf)) return 2 + k;
            if (rs.mpPriority == 0)
                m_add[k] = m_sig[o] = 1;
            else
                m_shared[k] = m_sig[o + 1] = 1;
        }
        if (m_add[k] && m_shared[k]) {
            m_carried[o] = fits[0].value[o];
            m_carried[o + 1] = fits[0].value[o + 1];
        } else if (m_add[k]) {
            m_carried[o] = fits[2].value[o];
        } else {
            m_carried[o + 1] = fits[1].value[o + 1];
        }
    }
    return 0;
}

// Fixes slot x at 0 and compares the result with the full fit. An environmental correlation is
// carried as fitted when significant, otherwise as 0. A significant additive or shared correlation
// is fitted again at +-1 by its sign: if that bound is significantly worse, the fitted value is
// kept and marked; otherwise the bound is carried and, in a pair stage, remembered. Only a failure
// of the zero fit ends the series.
int Series::CorrelationTest(int n, LikelihoodFn lik, int count, const int* triple, int x, bool eg, bool es,
                            const Fit& full, bool trivariate) {
    const int g = triple[0], s = triple[1], e = triple[2];
    auto prepare = [&]() {
        if (trivariate) {
            for (int j = 0; j < 15; ++j) {
                rs.values[j] = m_carried[j];
                rs.steps[j] = m_s[j];
            }
            // When the trivariate fit tests the environmental correlation, every flag is cleared
            // first, so only the triple's flags set below apply.
            if (x == e)
                for (int j = 0; j < 15; ++j) rs.estimateFlags[j] = 0;
        }
        for (int j : {g, s, e}) {
            rs.values[j] = 0.0;
            rs.steps[j] = m_s[4];
        }
        rs.estimateFlags[g] = eg;
        rs.estimateFlags[s] = es;
        rs.estimateFlags[e] = 1;
        rs.estimateFlags[x] = 0;
    };
    prepare();
    const Fit zero = DoFit(n, lik, count, 0);
    if (zero.code != 0) return zero.code;
    const bool significant = Test(full.lnL, zero.lnL, kOneDf);
    if (x == e) {
        m_carried[x] = significant ? full.value[x] : 0.0f;
        if (significant) m_sig[x] = 1;
        return 0;
    }
    if (!significant) return 0;
    prepare();
    const float bound = full.value[x] < 0.0f ? -1.0f : 1.0f;
    rs.values[x] = bound;
    const Fit b = DoFit(n, lik, count, 0);
    if (b.code != 0) {
        // When the bound fit fails, the fitted value is kept in a pair stage; in the trivariate
        // fit it is kept only when the code is 2.
        if (!trivariate || b.code == 2) {
            m_carried[x] = full.value[x];
            m_sig[x] = 1;
        }
        return 0;
    }
    if (Test(full.lnL, b.lnL, kOneDf)) {
        m_carried[x] = full.value[x];
        m_sig[x] = 1;
    } else {
        m_carried[x] = bound;
        if (!trivariate) (x == g ? m_gBound : m_sBound) = true;
    }
    return 0;
}

// Stage 2 pairs trait 1 with trait 2 (slots 0-6); stage 3 pairs it with trait 3 (15 slots,
// correlations 9, 10, 13). The proportions stay fixed at their carried values. The additive
// correlation is estimated only when both traits kept a, the shared one only when both kept c, and
// the environmental one always. After the full fit and the tests, a final fit estimates just the
// marked correlations.
int Series::PairStage(int stage) {
    TriangleState& ts = m_run.triangle;
    const bool third = stage == 3;
    const int n = third ? 14 : 7;
    const int slots = third ? 15 : 7;
    const int triple[3] = {third ? 9 : 4, third ? 10 : 5, third ? 13 : 6};
    const int second = third ? 3 : 2;
    ts.pairUsesThirdTrait = third ? 1 : 0;
    for (int j = 0; j < slots; ++j) {
        rs.values[j] = m_carried[j];
        rs.steps[j] = m_s[1];
        rs.estimateFlags[j] = 0;
    }
    SetTriangleWithin(ts, 0, rs.values[0], rs.values[1]);
    SetTriangleWithin(ts, 1, rs.values[kOffset[second]], rs.values[kOffset[second] + 1]);
    const bool eg = m_add[1] && m_add[second];
    const bool es = m_shared[1] && m_shared[second];
    CopyTrait(rs.dat, 0);
    CopyTrait(rs.tdat, second - 1);
    for (int j : triple) {
        rs.values[j] = 0.0;
        rs.steps[j] = m_s[4];
    }
    rs.estimateFlags[triple[0]] = eg;
    rs.estimateFlags[triple[1]] = es;
    rs.estimateFlags[triple[2]] = 1;
    const Fit full = DoFit(n, TrianglePairLikelihood, n, 0);
    if (full.code != 0) return full.code;
    if (eg)
        if (int c = CorrelationTest(n, TrianglePairLikelihood, n, triple, triple[0], eg, es, full, false)) return c;
    if (es)
        if (int c = CorrelationTest(n, TrianglePairLikelihood, n, triple, triple[1], eg, es, full, false)) return c;
    if (int c = CorrelationTest(n, TrianglePairLikelihood, n, triple, triple[2], eg, es, full, false)) return c;
    auto finalFit = [&]() {
        for (int j = 0; j < slots; ++j) {
            rs.values[j] = m_carried[j];
            rs.steps[j] = m_s[j];
            rs.estimateFlags[j] = m_sig[j];
        }
        // The proportion slots stay fixed; in stage 3 this also fixes stage 2's correlation slots
        // 4-6.
        for (int j = 0; j < (third ? 9 : 4); ++j) rs.estimateFlags[j] = 0;
        return DoFit(n, TrianglePairLikelihood, n, 0);
    };
    Fit fin = finalFit();
    if (fin.code != 0) return fin.code;
    // With no correlation marked, the final fit has all of them fixed, so comparing it with the
    // full fit is a joint test. If the test is significant, the additive correlation is marked (or
    // the environmental one when the additive was not estimated) and the fit is repeated. Stage 3
    // repeats the fit either way.
    if (!m_sig[triple[0]] && !m_sig[triple[1]] && !m_sig[triple[2]]) {
        const bool joint = Test(full.lnL, fin.lnL, kOneDf);
        if (joint) m_sig[eg ? triple[0] : triple[2]] = 1;
        if (joint || third) {
            fin = finalFit();
            if (fin.code != 0) return fin.code;
        } else {
            Record(n, 0);
        }
    }
    // Stores the fitted correlations (slots 4-6, or 9-13) for later stages.
    for (int j = triple[0]; j <= (third ? 13 : 6); ++j) m_carried[j] = static_cast<float>(rs.values[j]);
    return 0;
}

// Runs the three-block fit with all six proportions fixed. rs.dat still holds trait 1 from the
// pair stages; trait 2 goes to rs.tdat and block 3 reads row 2 of the trait matrix. The partial
// correlations in slots 11 and 12 follow the pair-stage rules, and are never estimated when a pair
// stage put that kind at a bound; slot 14 is always estimated.
int Series::Trivariate() {
    TriangleState& ts = m_run.triangle;
    SetTriangleWithin(ts, 0, m_carried[0], m_carried[1]);
    SetTriangleWithin(ts, 1, m_carried[2], m_carried[3]);
    SetTriangleWithin(ts, 2, m_carried[7], m_carried[8]);
    CopyTrait(rs.tdat, 1);
    const int N = rs.ins[rs.ins[0] + 1];
    ts.thirdTraitValues = rs.traitMatrix + static_cast<size_t>(2) * N;
    const bool eg = m_add[2] && m_add[3] && !m_gBound;
    const bool es = m_shared[2] && m_shared[3] && !m_sBound;
    const int triple[3] = {11, 12, 14};
    for (int j = 0; j < 15; ++j) {
        rs.values[j] = m_carried[j];
        rs.steps[j] = m_s[j];
        rs.estimateFlags[j] = 0;
    }
    rs.estimateFlags[14] = 1;
    rs.estimateFlags[11] = eg;
    rs.estimateFlags[12] = es;
    const Fit full = DoFit(15, TriangleTrivariateLikelihood, 15, 0);
    if (full.code != 0) return full.code;
    if (eg)
        if (int c = CorrelationTest(15, TriangleTrivariateLikelihood, 15, triple, 11, eg, es, full, true)) return c;
    if (es)
        if (int c = CorrelationTest(15, TriangleTrivariateLikelihood, 15, triple, 12, eg, es, full, true)) return c;
    if (int c = CorrelationTest(15, TriangleTrivariateLikelihood, 15, triple, 14, eg, es, full, true)) return c;
    auto finalFit = [&]() {
        for (int j = 0; j < 15; ++j) {
            rs.values[j] = m_carried[j];
            rs.steps[j] = m_s[j];
            rs.estimateFlags[j] = m_sig[j];
        }
        for (int j : {0, 1, 2, 3, 7, 8}) rs.estimateFlags[j] = 0;
        return DoFit(15, TriangleTrivariateLikelihood, 15, 0);
    };
    Fit fin = finalFit();
    if (fin.code != 0) return fin.code;
    // The same joint test as in the pair stages, refitting only when it is significant.
    if (!m_sig[11] && !m_sig[12] && !m_sig[14] && Test(full.lnL, fin.lnL, kOneDf)) {
        m_sig[eg ? 11 : 14] = 1;
        fin = finalFit();
        if (fin.code != 0) return fin.code;
    }
    return 0;
}

// Runs the stages in order and returns the first nonzero code: a maximiser code, or 2 + k from
// stage 1. After the 1-2 pair, columns 2 and 3 of the first row take the row count and column 4
// the slot count 7. A three-trait run then adds columns 5 and 6 after the 1-3 pair, and rewrites
// columns 3 and 4 at the end with 15.
int Series::Run() {
    // Saved before any stage changes rs.steps.
    for (int j = 0; j < 15; ++j) m_s[j] = rs.steps[j];
    g_wait();
    if (int c = Stage1()) return c;
    if (int c = PairStage(2)) return c;
    if (m_T == 2) {
        FlagRow(7);
        Header(3, m_r);
        Header(4, 7);
        Header(2, m_r);
        return 0;
    }
    Header(3, m_r);
    Header(4, 7);
    Header(2, m_r);
    if (int c = PairStage(3)) return c;
    Header(5, m_r);
    Header(6, 14);
    if (int c = Trivariate()) return c;
    FlagRow(15);
    Header(3, m_r);
    Header(4, 15);
    return 0;
}

}  // namespace

}  // namespace vesku

using vesku::rs;

extern "C" {

// Returns 2 without two or three model rows, a result array or a trait matrix, and 1 when no run
// can be allocated; otherwise it returns the series' code. The caller's arrays are stored in the
// run state before the series starts.
int32_t TriangleModels(int32_t /*n*/, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress,
                       void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                       RelativePair** relativePairLists, int32_t* twinCodes, float* resultRows) {
    const int traits = rs.modelRows;
    if ((traits != 2 && traits != 3) || resultRows == nullptr || rs.traitMatrix == nullptr) return 2;
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    rs.lnLOut = lnL;
    rs.relativePairCounts = relativePairCounts;
    rs.relativePairLists = relativePairLists;
    rs.twinCodes = twinCodes;
    vesku::Series series(scope.run(), traits, iterationLimit, progress, userData, status, resultRows);
    return series.Run();
}

}  // extern "C"
