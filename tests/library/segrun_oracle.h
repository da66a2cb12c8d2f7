// Brute-force references for the segregation run tests: every joint genotype
// assignment of a small pedigree is enumerated, with Mendelian transmission from
// the parents' alleles, founder genotypes under the given frequencies, optional
// mating weights per couple and independent normal trait densities. Nothing here
// peels; it is the definition the peeling results must agree with.
//
// With residual correlations the kit's correlated enumeration
// (kit/segregation_oracle.h) is the reference; Correlated() sets it up for the
// models used here. This header keeps its own namespace: the kit's Model is a
// different class, and one name for two class definitions in one test program
// is undefined behaviour (it breaks as soon as a constructor is not inlined).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/core/missing.h"
#include "tests/library/kit/segregation_oracle.h"
#include "tests/library/kit/simulate_sample.h"

namespace segrunref {

struct Model {
    double freq[3] = {0.25, 0.5, 0.25};   // A1A1, A1A2, A2A2
    double mean[3] = {0.0, 0.0, 0.0};
    double var[3] = {1.0, 1.0, 1.0};
    double mating[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};  // [father][mother]

    static Model HardyWeinberg(double p, double m0, double m1, double m2, double v) {
        Model m;
        m.freq[0] = p * p;
        m.freq[1] = 2 * p * (1 - p);
        m.freq[2] = (1 - p) * (1 - p);
        m.mean[0] = m0;
        m.mean[1] = m1;
        m.mean[2] = m2;
        m.var[0] = m.var[1] = m.var[2] = v;
        return m;
    }
};

// Mating weights of assortative mating with coefficient a: exp(c (m_i - m_j)^2),
// c = -a / ((1 - a^2) V), V the variance of the difference of two random spouses' means.
inline void SetAssortative(Model& m, double a) {
    double m1 = 0, m2 = 0;
    for (int g = 0; g < 3; ++g) {
        m1 += m.freq[g] * m.mean[g];
        m2 += m.freq[g] * m.mean[g] * m.mean[g];
    }
    const double V = 2 * m2 - 2 * m1 * m1;
    const double c = -a / ((1 - a * a) * V);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.mating[i][j] = std::exp(c * (m.mean[i] - m.mean[j]) * (m.mean[i] - m.mean[j]));
}

// Probability that a parent of genotype g passes A1.
inline double PassA1(int g) { return g == 0 ? 1.0 : (g == 1 ? 0.5 : 0.0); }

inline double Transmit(int child, int father, int mother) {
    const double a = PassA1(father), b = PassA1(mother);
    if (child == 0) return a * b;
    if (child == 1) return a * (1 - b) + b * (1 - a);
    return (1 - a) * (1 - b);
}

inline double Density(double y, double mean, double var) {
    const double d = y - mean;
    return std::exp(-d * d / (2 * var)) / std::sqrt(2 * M_PI * var);
}

inline bool Measured(float y) { return !orv::IsMissing(y); }

// Weight of one joint assignment; values per member (missing = not measured).
inline double AssignmentWeight(const segsim::Pedigree& ped, const std::vector<int>& g, const std::vector<float>& y,
                               const Model& m) {
    double w = 1.0;
    for (size_t i = 0; i < ped.members.size(); ++i) {
        const segsim::Member& mem = ped.members[i];
        if (mem.father == 0 && mem.mother == 0) {
            w *= m.freq[g[i]];
        } else {
            w *= Transmit(g[i], g[mem.father - 1], g[mem.mother - 1]);
        }
        if (Measured(y[i])) w *= Density(y[i], m.mean[g[i]], m.var[g[i]]);
    }
    for (const auto& rec : ped.records) w *= m.mating[g[rec[1] - 1]][g[rec[2] - 1]];
    return w;
}

// Calls fn(assignment) for every joint assignment of the pedigree.
template <class Fn>
void ForEachAssignment(size_t n, Fn fn) {
    std::vector<int> g(n, 0);
    for (;;) {
        fn(g);
        size_t k = 0;
        while (k < n && ++g[k] == 3) g[k++] = 0;
        if (k == n) return;
    }
}

inline std::vector<float> Values(const segsim::Pedigree& ped) {
    std::vector<float> y;
    for (const auto& m : ped.members) y.push_back(m.value);
    return y;
}

// The values of the proband-masked half: members with proband code 2 or more missing.
inline std::vector<float> MaskedValues(const segsim::Pedigree& ped) {
    std::vector<float> y;
    for (const auto& m : ped.members) y.push_back(m.proband > 1 ? orv::kMissingFloat : m.value);
    return y;
}

// Log of the pedigree likelihood with the given values.
inline double LogLik(const segsim::Pedigree& ped, const std::vector<float>& y, const Model& m) {
    double s = 0.0;
    ForEachAssignment(ped.members.size(), [&](const std::vector<int>& g) { s += AssignmentWeight(ped, g, y, m); });
    return std::log(s);
}

inline double LogLik(const segsim::Pedigree& ped, const Model& m) { return LogLik(ped, Values(ped), m); }

// Log of the total weight without any trait value (the assortative normalisation).
inline double LogNorm(const segsim::Pedigree& ped, const Model& m) {
    return LogLik(ped, std::vector<float>(ped.members.size(), orv::kMissingFloat), m);
}

struct ArgMax {
    std::vector<int> genotypes;  // 0..2
    double best = -std::numeric_limits<double>::infinity();
    double second = -std::numeric_limits<double>::infinity();

    // Keeps assignment g when its weight w is the largest so far, and the runner-up.
    void Offer(const std::vector<int>& g, double w) {
        if (w > best) {
            second = best;
            best = w;
            genotypes = g;
        } else if (w > second) {
            second = w;
        }
    }
};

inline ArgMax MostLikely(const segsim::Pedigree& ped, const Model& m) {
    ArgMax r;
    const std::vector<float> y = Values(ped);
    ForEachAssignment(ped.members.size(), [&](const std::vector<int>& g) {
        const double w = std::log(AssignmentWeight(ped, g, y, m));
        r.Offer(g, w);
    });
    return r;
}

// Posterior mean of member i's trait given the other members' values.
inline double LeaveOneOutMean(const segsim::Pedigree& ped, size_t i, const Model& m) {
    std::vector<float> y = Values(ped);
    y[i] = orv::kMissingFloat;
    double post[3] = {0, 0, 0};
    ForEachAssignment(ped.members.size(), [&](const std::vector<int>& g) { post[g[i]] += AssignmentWeight(ped, g, y, m); });
    const double s = post[0] + post[1] + post[2];
    return (post[0] * m.mean[0] + post[1] * m.mean[1] + post[2] * m.mean[2]) / s;
}

// The kit's correlated model for a Hardy-Weinberg model with A1 frequency p,
// genotype means m (any sex and covariate), one residual variance and the three
// residual coefficients; the pedigree's values, members with a proband code
// above 1 unmeasured when `masked`.
inline segoracle::Model Correlated(const segsim::Pedigree& ped, double p, const double (&m)[3], double var,
                                   double spouse, double parentOffspring, double sib, bool masked = false) {
    segoracle::Model o;
    o.freq[0] = p * p;
    o.freq[1] = 2 * p * (1 - p);
    o.freq[2] = (1 - p) * (1 - p);
    o.Mendelian();
    o.sd[0] = o.sd[1] = o.sd[2] = std::sqrt(var);
    o.spouse = spouse;
    o.parentOffspring = parentOffspring;
    o.sib = sib;
    const double mean[3] = {m[0], m[1], m[2]};
    o.mean = [mean](int, int g) { return mean[g]; };
    for (const segsim::Member& mem : ped.members) {
        o.measured.push_back(Measured(mem.value) && !(masked && mem.proband > 1));
        o.value.push_back(mem.value);
    }
    return o;
}

// Joint assignment of largest weight under the kit's correlated model, and the
// margin to the next best (0 when the maximum is tied).
inline ArgMax MostLikelyCorrelated(const segsim::Pedigree& ped, const segoracle::Model& model) {
    const int n = static_cast<int>(ped.members.size());
    const segoracle::Correlation corr = segoracle::BuildCorrelation(ped, model);
    const int m = static_cast<int>(corr.members.size());
    ArgMax r;
    std::vector<double> z(static_cast<size_t>(m));
    ForEachAssignment(ped.members.size(), [&](const std::vector<int>& g) {
        double w = 0.0;
        for (int i = 0; i < n; ++i) {
            const segsim::Member& mem = ped.members[static_cast<size_t>(i)];
            w += std::log(mem.father == 0 ? model.freq[g[i]] : model.trans[g[mem.father - 1]][g[mem.mother - 1]][g[i]]);
        }
        for (int a = 0; a < m; ++a) {
            const int i = corr.members[static_cast<size_t>(a)];
            z[a] = (model.value[i] - model.mean(i, g[i])) / model.sd[g[i]];
            w += std::log(segoracle::kDensityConstant / model.sd[g[i]]);
        }
        for (int a = 0; a < m; ++a)
            for (int b = 0; b < m; ++b) w -= 0.5 * z[a] * corr.Cinv[static_cast<size_t>(a * m + b)] * z[b];
        r.Offer(g, w);
    });
    return r;
}

}  // namespace segrunref
