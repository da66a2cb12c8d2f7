/*
 * Computes reference likelihoods for small pedigrees by brute force. ForEachAssignment walks every
 * joint genotype vector (3^n of them), LogWeight scores each one from founder frequencies,
 * transmission, mating weights, per-member factors and a multivariate normal density, and
 * LogLikelihood combines the scores with a log-sum-exp. BuildCorrelation supplies the correlation
 * matrix, its inverse and its determinant for the density, using the dense Invert and Determinant
 * helpers. WithValues fills in the pedigree's own values when the model has none. MostLikely and
 * LeaveOneOutMean reuse the same weights to find the best assignment and a genotype-posterior
 * mean.
 */
#include "kit/oracle.h"

#include <cmath>
#include <utility>

namespace kit {

// A parent of genotype A1A1, A1A2 or A2A2 passes A1 with probability 1, 1/2 or 0, so two
// heterozygous parents give children in proportions 1/4, 1/2, 1/4.
void Model::Mendelian() {
    const double t[3] = {1.0, 0.5, 0.0};
    Transmission(t);
}

void Model::Transmission(const double (&t)[3]) {
    for (int f = 0; f < 3; ++f)
        for (int m = 0; m < 3; ++m) {
            // Child genotype 0 needs A1 from both parents, genotype 1 from exactly one, and
            // genotype 2 from neither, so the three entries sum to 1 for any t in [0,1]. With t[f]
            // = 1 and t[m] = 0.5 they are 0.5, 0.5 and 0.
            trans[f][m][0] = t[f] * t[m];
            trans[f][m][1] = t[f] * (1 - t[m]) + t[m] * (1 - t[f]);
            trans[f][m][2] = (1 - t[f]) * (1 - t[m]);
        }
}

Model Model::HardyWeinberg(double p, double m0, double m1, double m2, double var) {
    Model m;
    // With p = 0.4 the founder frequencies are 0.16, 0.48 and 0.36.
    m.freq[0] = p * p;
    m.freq[1] = 2 * p * (1 - p);
    m.freq[2] = (1 - p) * (1 - p);
    m.Mendelian();
    m.mean[0] = m0;
    m.mean[1] = m1;
    m.mean[2] = m2;
    // All three genotypes share one residual sd, the square root of var.
    m.sd[0] = m.sd[1] = m.sd[2] = std::sqrt(var);
    return m;
}

// Rebuilds both vectors so that entry i belongs to member i. measured[i] is whatever Measured(y)
// returns, and value keeps every y, including the unmeasured ones.
void Model::UseValues(const std::vector<float>& values) {
    measured.clear();
    value.clear();
    for (float y : values) {
        measured.push_back(Measured(y));
        value.push_back(y);
    }
}

void SetAssortative(Model& m, double a) {
    double m1 = 0, m2 = 0;
    for (int g = 0; g < 3; ++g) {
        m1 += m.freq[g] * m.mean[g];
        m2 += m.freq[g] * m.mean[g] * m.mean[g];
    }
    // m1 and m2 are the frequency-weighted mean and second moment of the genotype means, so V =
    // 2(m2 - m1^2). With frequencies .25, .5, .25 and means 0, 1, 2 this gives m1 = 1, m2 = 1.5
    // and V = 1. Then a = 0.5 gives c = -2/3.
    const double V = 2 * m2 - 2 * m1 * m1;
    const double c = -a / ((1 - a * a) * V);
    // Diagonal weights are 1. When a > 0, weights shrink with the squared gap between two genotype
    // means, and a = 0 leaves every weight at 1.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.mating[i][j] = std::exp(c * (m.mean[i] - m.mean[j]) * (m.mean[i] - m.mean[j]));
}

// Gauss-Jordan elimination with partial pivoting on the by-value copy of a. For each column, the
// largest-magnitude row is swapped up, scaled to a unit pivot and cleared from every other row,
// and the same steps are applied to inv, which starts as the identity.
bool Invert(std::vector<double> a, int n, std::vector<double>& inv) {
    inv.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) inv[i * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        // A pivot below 1e-300 in magnitude returns false and leaves inv partly reduced.
        if (std::fabs(a[p * n + c]) < 1e-300) return false;
        for (int k = 0; k < n; ++k) {
            std::swap(a[c * n + k], a[p * n + k]);
            std::swap(inv[c * n + k], inv[p * n + k]);
        }
        const double d = a[c * n + c];
        for (int k = 0; k < n; ++k) {
            a[c * n + k] /= d;
            inv[c * n + k] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c];
            for (int k = 0; k < n; ++k) {
                a[r * n + k] -= f * a[c * n + k];
                inv[r * n + k] -= f * inv[c * n + k];
            }
        }
    }
    return true;
}

// Eliminates on the copy: each row swap flips the sign and the pivots are multiplied in. For
// example, [[0,1],[1,0]] swaps once to the identity, giving -1.
double Determinant(std::vector<double> a, int n) {
    double det = 1.0;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        if (p != c) {
            for (int k = 0; k < n; ++k) std::swap(a[c * n + k], a[p * n + k]);
            det = -det;
        }
        det *= a[c * n + c];
        if (a[c * n + c] == 0.0) return 0.0;
        for (int r = c + 1; r < n; ++r) {
            const double f = a[r * n + c] / a[c * n + c];
            // Only columns from c onward change, because entries below earlier pivots are already
            // zero.
            for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
        }
    }
    return det;
}

namespace {

// The model with the pedigree's own values when it names none.
Model WithValues(const Pedigree& ped, const Model& model) {
    Model m = model;
    if (m.measured.empty()) m.UseValues(Values(ped));
    return m;
}

// Calls fn(assignment) for every joint assignment of n members.
template <class Fn>
void ForEachAssignment(size_t n, Fn fn) {
    std::vector<int> g(n, 0);
    for (;;) {
        fn(g);
        // Counts in base 3 with member 0 as the lowest digit (00, 10, 20, 01, ...). The carry
        // running past the last digit means every vector has been visited once, and n = 0 calls fn
        // once on the empty vector.
        size_t k = 0;
        while (k < n && ++g[k] == 3) g[k++] = 0;
        if (k == n) return;
    }
}

// Couples with children, once each.
std::vector<std::pair<int, int>> Couples(const Pedigree& ped) {
    std::vector<std::pair<int, int>> couples;
    for (const Member& mem : ped.members) {
        // Founders are skipped. Any nonzero father counts as having both parents, and a linear
        // scan drops repeated 0-based pairs, so full sibs add one couple.
        if (mem.father == 0) continue;
        const std::pair<int, int> c{mem.father - 1, mem.mother - 1};
        bool seen = false;
        for (const auto& d : couples) seen = seen || d == c;
        if (!seen) couples.push_back(c);
    }
    return couples;
}

// Log weight of one joint assignment (minus infinity when it is impossible).
double LogWeight(const Pedigree& ped, const Model& model, const Correlation& corr,
                 const std::vector<std::pair<int, int>>& couples, const std::vector<int>& g) {
    const int n = static_cast<int>(ped.members.size());
    // The weight is built in linear space and the loop stops once it reaches zero, so log is never
    // taken of an impossible product.
    double w = 1.0;
    for (int i = 0; i < n && w != 0.0; ++i) {
        const Member& mem = ped.members[i];
        // An MZ co-twin (same positive code as an earlier sib) has its twin's
        // genotype and no transmission of its own.
        int mzTwin = -1;
        if (!model.twinCode.empty() && model.twinCode[i] > 0)
            for (int j = 0; j < i && mzTwin < 0; ++j)
                if (model.twinCode[j] == model.twinCode[i] && ped.members[j].father == mem.father &&
                    ped.members[j].mother == mem.mother)
                    mzTwin = j;
        // A co-twin contributes 1 when its genotype equals its twin's and 0 otherwise, which rules
        // out discordant pairs.
        if (mzTwin >= 0)
            w *= g[mzTwin] == g[i] ? 1.0 : 0.0;
        else if (mem.father == 0)
            w *= model.freq[g[i]];
        else
            w *= model.trans[g[mem.father - 1]][g[mem.mother - 1]][g[i]];
        if (model.factor) w *= model.factor(i, g[i]);
    }
    // Each couple's mating weight enters once, however many children the couple has.
    for (const auto& c : couples) w *= model.mating[g[c.first]][g[c.second]];
    if (w == 0.0) return -std::numeric_limits<double>::infinity();
    double logW = std::log(w);
    const int m = static_cast<int>(corr.members.size());
    if (model.densities && m > 0) {
        std::vector<double> r(static_cast<size_t>(m));
        double quad = 0.0;
        // Residuals are standardised by their own genotype's sd. The log density is the sum of
        // log(const/sd) minus log(det C)/2 minus r'C^-1 r/2. With C the identity this is the
        // product of univariate normal densities.
        for (int a = 0; a < m; ++a) {
            const int i = corr.members[a];
            r[a] = (model.value[i] - model.MeanOf(i, g[i])) / model.sd[g[i]];
            logW += std::log(kDensityConstant / model.sd[g[i]]);
        }
        for (int a = 0; a < m; ++a)
            for (int b = 0; b < m; ++b) quad += r[a] * corr.Cinv[a * m + b] * r[b];
        logW += -0.5 * std::log(corr.det) - 0.5 * quad;
    }
    return logW;
}

}  // namespace

// Builds a pattern A over all members: the identity with minus the coefficient at spouse,
// parent-child and sib or twin cells. It keeps the measured members' block, inverts it to a
// covariance, scales that to unit diagonal as C, and stores det C and C^-1. Two measured spouses
// with coefficient s give A = [[1,-s],[-s,1]] and a correlation of s.
Correlation BuildCorrelation(const Pedigree& ped, const Model& given) {
    const Model model = WithValues(ped, given);
    const int n = static_cast<int>(ped.members.size());
    std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) A[i * n + i] = 1.0;
    auto set = [&](int i, int j, double v) { A[i * n + j] = A[j * n + i] = v; };
    for (int i = 0; i < n; ++i) {
        const Member& mi = ped.members[i];
        if (mi.father == 0) continue;
        set(i, mi.father - 1, -model.parentOffspring);
        set(i, mi.mother - 1, -model.parentOffspring);
        set(mi.father - 1, mi.mother - 1, -model.spouse);
        for (int j = i + 1; j < n; ++j) {
            const Member& mj = ped.members[j];
            if (mj.father != mi.father || mj.mother != mi.mother) continue;
            double c = model.sib;
            // Full sibs sharing a nonzero code take mz for a positive code and dz for a negative
            // one; all other full sibs take sib.
            if (!model.twinCode.empty() && model.twinCode[i] != 0 && model.twinCode[i] == model.twinCode[j])
                c = model.twinCode[i] > 0 ? model.mz : model.dz;
            set(i, j, -c);
        }
    }
    Correlation out;
    for (int i = 0; i < n; ++i)
        if (model.measured[i]) out.members.push_back(i);
    const int m = static_cast<int>(out.members.size());
    // With no measured member, C and Cinv stay empty and det stays 1.
    if (m == 0) return out;
    std::vector<double> Ar(static_cast<size_t>(m) * m);
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) Ar[a * m + b] = A[out.members[a] * n + out.members[b]];
    std::vector<double> S;
    Invert(Ar, m, S);
    out.C.resize(S.size());
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) out.C[a * m + b] = S[a * m + b] / std::sqrt(S[a * m + a] * S[b * m + b]);
    out.det = Determinant(out.C, m);
    Invert(out.C, m, out.Cinv);
    return out;
}

double LogLikelihood(const Pedigree& ped, const Model& given) {
    const Model model = WithValues(ped, given);
    // With densities off, the empty Correlation makes LogWeight skip the trait term.
    const Correlation corr = model.densities ? BuildCorrelation(ped, model) : Correlation{};
    const auto couples = Couples(ped);
    // Summed relative to the largest term, so small densities do not underflow.
    std::vector<double> terms;
    double top = -std::numeric_limits<double>::infinity();
    ForEachAssignment(ped.members.size(), [&](const std::vector<int>& g) {
        const double w = LogWeight(ped, model, corr, couples, g);
        terms.push_back(w);
        if (w > top) top = w;
    });
    // If every assignment is impossible, top is minus infinity and is returned directly;
    // subtracting it from itself would give NaN.
    if (!std::isfinite(top)) return top;
    double s = 0.0;
    // For log weights -1000 and -1001, s = 1 + e^-1 ≈ 1.368 and the result is ≈ -999.687, whereas
    // exp(-1000) on its own underflows to 0.
    for (double w : terms) s += std::exp(w - top);
    return top + std::log(s);
}

double LogLikelihood(const Pedigree& ped, const std::vector<float>& values, const Model& given) {
    Model model = given;
    model.UseValues(values);
    return LogLikelihood(ped, model);
}

double LogNormalisation(const Pedigree& ped, const Model& model) {
    // Every value is kMissing, so no trait density is meant to enter the sum.
    return LogLikelihood(ped, std::vector<float>(ped.members.size(), kMissing), model);
}

void ArgMax::Offer(const std::vector<int>& g, double w) {
    // Keeps the top two scores. A new best pushes the old best down to second. A tie with best
    // only raises second, so the genotypes of the first assignment to reach the top are kept.
    if (w > best) {
        second = best;
        best = w;
        genotypes = g;
    } else if (w > second) {
        second = w;
    }
}

ArgMax MostLikely(const Pedigree& ped, const Model& given) {
    const Model model = WithValues(ped, given);
    const Correlation corr = BuildCorrelation(ped, model);
    const auto couples = Couples(ped);
    ArgMax r;
    ForEachAssignment(ped.members.size(),
                      [&](const std::vector<int>& g) { r.Offer(g, LogWeight(ped, model, corr, couples, g)); });
    return r;
}

// Hides member i's value, then computes the likelihood three times with i forced to each genotype
// c. Normalised with log-sum-exp, these give i's genotype posterior given the others, applied to
// i's genotype means. Posteriors .2, .5, .3 with means 0, 1, 2 give 1.1.
double LeaveOneOutMean(const Pedigree& ped, size_t i, const Model& given) {
    std::vector<float> y = Values(ped);
    y[i] = kMissing;
    double logPost[3];
    for (int c = 0; c < 3; ++c) {
        Model m = given;
        m.UseValues(y);
        // c is captured by value, and i and given by reference; the lambda runs only inside the
        // LogLikelihood call below.
        m.factor = [&, c](int member, int g) {
            const double f = given.factor ? given.factor(member, g) : 1.0;
            return static_cast<size_t>(member) == i && g != c ? 0.0 : f;
        };
        logPost[c] = LogLikelihood(ped, m);
    }
    double top = std::max(logPost[0], std::max(logPost[1], logPost[2]));
    double s = 0.0, mean = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double w = std::exp(logPost[c] - top);
        s += w;
        mean += w * given.MeanOf(static_cast<int>(i), c);
    }
    return mean / s;
}

Model Correlated(const Pedigree& ped, double p, const double (&m)[3], double var, double spouse,
                 double parentOffspring, double sib, bool masked) {
    Model o = Model::HardyWeinberg(p, m[0], m[1], m[2], var);
    o.spouse = spouse;
    o.parentOffspring = parentOffspring;
    o.sib = sib;
    // With masked set, MaskedValues supplies the values instead of the pedigree's own.
    o.UseValues(masked ? MaskedValues(ped) : Values(ped));
    return o;
}

}  // namespace kit
