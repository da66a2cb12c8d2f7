// Brute-force likelihood of a small pedigree under the major-gene model with
// residual correlations, written without peeling: the sum over every joint
// assignment of genotypes to all members of
//   founder frequencies x transmission probabilities of every child x mating
//   weights of every couple x per-member factors x the multivariate normal
//   density of the measured members' trait values.
// The residual correlations follow the model's definition: the precision
// pattern of the measured members is the identity with -coefficient for each
// spouse, parent-child and sib (or twin) pair; scaled to unit variances it gives
// the correlation matrix C, and the covariance of members i, j is sd_i sd_j C_ij.
#pragma once

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "tests/library/kit/simulate_sample.h"

namespace segoracle {

// The model's normal density constant (its stand-in for 1/sqrt(2 pi)).
inline constexpr double kDensityConstant = 0.3989423;

struct Model {
    double freq[3] = {0.25, 0.5, 0.25};
    double trans[3][3][3] = {};  // [father][mother][child]
    double mating[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    double sd[3] = {1, 1, 1};
    double spouse = 0, parentOffspring = 0, sib = 0;
    // Twin coefficients by co-twin code (0 none; same positive code MZ, negative DZ).
    std::vector<int> twinCode;
    double mz = 0, dz = 0;
    // Genotype mean of member i (0-based) for genotype g.
    std::function<double(int, int)> mean = [](int, int) { return 0.0; };
    // Which members are measured and their values (overrides the pedigree's).
    std::vector<bool> measured;
    std::vector<double> value;
    // Extra factor of member i with genotype g (ascertainment); null = 1.
    std::function<double(int, int)> factor;
    bool densities = true;

    void Mendelian() {
        const double a1[3] = {1.0, 0.5, 0.0};
        for (int f = 0; f < 3; ++f)
            for (int m = 0; m < 3; ++m) {
                trans[f][m][0] = a1[f] * a1[m];
                trans[f][m][1] = a1[f] * (1 - a1[m]) + a1[m] * (1 - a1[f]);
                trans[f][m][2] = (1 - a1[f]) * (1 - a1[m]);
            }
    }
};

// Dense helpers (n x n row-major): Gauss-Jordan inverse and determinant.
inline bool Invert(std::vector<double> a, int n, std::vector<double>& inv) {
    inv.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) inv[i * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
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

inline double Determinant(std::vector<double> a, int n) {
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
            for (int k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
        }
    }
    return det;
}

// Correlation matrix of the measured members (in member order) and its inverse
// and determinant.
struct Correlation {
    std::vector<int> members;
    std::vector<double> C, Cinv;
    double det = 1.0;
};

inline Correlation BuildCorrelation(const segsim::Pedigree& ped, const Model& model) {
    const int n = static_cast<int>(ped.members.size());
    std::vector<double> A(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) A[i * n + i] = 1.0;
    auto set = [&](int i, int j, double v) { A[i * n + j] = A[j * n + i] = v; };
    for (int i = 0; i < n; ++i) {
        const segsim::Member& mi = ped.members[i];
        if (mi.father == 0) continue;
        set(i, mi.father - 1, -model.parentOffspring);
        set(i, mi.mother - 1, -model.parentOffspring);
        set(mi.father - 1, mi.mother - 1, -model.spouse);
        for (int j = i + 1; j < n; ++j) {
            const segsim::Member& mj = ped.members[j];
            if (mj.father != mi.father || mj.mother != mi.mother) continue;
            double c = model.sib;
            if (!model.twinCode.empty() && model.twinCode[i] != 0 && model.twinCode[i] == model.twinCode[j])
                c = model.twinCode[i] > 0 ? model.mz : model.dz;
            set(i, j, -c);
        }
    }
    Correlation out;
    for (int i = 0; i < n; ++i)
        if (model.measured[i]) out.members.push_back(i);
    const int m = static_cast<int>(out.members.size());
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

// Log of the brute-force likelihood. The model's `measured` and `value` must be
// sized to the pedigree.
inline double LogLikelihood(const segsim::Pedigree& ped, const Model& model) {
    const int n = static_cast<int>(ped.members.size());
    const Correlation corr = model.densities ? BuildCorrelation(ped, model) : Correlation{};
    const int m = static_cast<int>(corr.members.size());
    // Couples with children, once each.
    std::vector<std::pair<int, int>> couples;
    for (const segsim::Member& mem : ped.members) {
        if (mem.father == 0) continue;
        const std::pair<int, int> c{mem.father - 1, mem.mother - 1};
        bool seen = false;
        for (const auto& d : couples) seen = seen || d == c;
        if (!seen) couples.push_back(c);
    }
    std::vector<int> g(static_cast<size_t>(n), 0);
    std::vector<double> r(static_cast<size_t>(m));
    double total = 0.0;
    for (;;) {
        double w = 1.0;
        for (int i = 0; i < n && w != 0.0; ++i) {
            const segsim::Member& mem = ped.members[i];
            if (mem.father == 0)
                w *= model.freq[g[i]];
            else
                w *= model.trans[g[mem.father - 1]][g[mem.mother - 1]][g[i]];
            if (model.factor) w *= model.factor(i, g[i]);
        }
        for (const auto& c : couples) w *= model.mating[g[c.first]][g[c.second]];
        if (w != 0.0 && model.densities && m > 0) {
            double quad = 0.0, norm = 1.0;
            for (int a = 0; a < m; ++a) {
                const int i = corr.members[a];
                r[a] = (model.value[i] - model.mean(i, g[i])) / model.sd[g[i]];
                norm *= kDensityConstant / model.sd[g[i]];
            }
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < m; ++b) quad += r[a] * corr.Cinv[a * m + b] * r[b];
            w *= norm / std::sqrt(corr.det) * std::exp(-0.5 * quad);
        }
        total += w;
        int i = 0;
        while (i < n && g[i] == 2) g[i++] = 0;
        if (i == n) break;
        ++g[i];
    }
    return std::log(total);
}

}  // namespace segoracle
