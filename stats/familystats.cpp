/*
 * Computes familial statistics of quantitative traits. It walks every row and every nuclear-family
 * record through family_walk, feeds the values into small local accumulators (Moments for one set
 * of values, PairSums for pairs), and only at the end turns the sums into means, variances and
 * correlations. Each entry point first fills its outputs with their empty values and only then
 * returns early on a null pointer or an unpublished structure, so the caller always gets defined
 * outputs. RelativeTraitDifferences makes two passes over the pedigree rows: it collects the raw
 * differences first, then scales them by the trait's standard deviation.
 */
#include "stats/familystats.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"
#include "stats/family_walk.h"

namespace orv {

namespace {

using family_walk::FamilyRows;

// Missing means the framework's missing threshold; every accumulator skips such values instead of
// treating them as numbers.
bool Valid(float v) { return !IsMissing(v); }

// Sums of one set of values.
struct Moments {
    // n is kept as a double so the divisions below need no casts. The variance uses the one-pass
    // sum formula: for values 1, 2, 3, s = 6 and ss = 14, so (14 - 36/3) / 2 = 1.
    double n = 0, s = 0, ss = 0;
    void Add(double v) {
        n += 1;
        s += v;
        ss += v * v;
    }
    double Mean() const { return n > 0 ? s / n : kMissingDouble; }
    double Variance() const { return n > 1 ? (ss - s * s / n) / (n - 1) : kMissingDouble; }
};

// Sums of (u, v) pairs for a product-moment correlation.
struct PairSums {
    // u is the first member of each pair (the parent, or the x trait) and v the second; the order
    // matters only for the cross-trait statistics.
    double n = 0, su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
    void Add(double u, double v) {
        n += 1;
        su += u;
        sv += v;
        suu += u * u;
        svv += v * v;
        suv += u * v;
    }
    // Suv / ((n - 1) sqrt(Var_u Var_v)); 0 unless the root is at least 1e-20.
    double Correlation() const {
        // With fewer than two pairs the n - 1 divisors would be zero, so the result is 0 rather
        // than missing.
        if (n < 2) return 0.0;
        const double varU = (suu - su * su / n) / (n - 1), varV = (svv - sv * sv / n) / (n - 1);
        const double root = std::sqrt(varU * varV);
        // The negated test also catches a NaN root, which arises when rounding makes one variance
        // slightly negative.
        if (!(root >= 1e-20)) return 0.0;
        const double r = (suv - su * sv / n) / ((n - 1) * root);
        return std::isfinite(r) ? r : 0.0;
    }
};

// Minimum slots start at the missing value and maximum slots at its negation, so the first valid
// value replaces both through std::min and std::max, and an empty group keeps them.
void ClearTraitOutputs(int32_t counts[6], double moments[6], double spread[7]) {
    for (int i = 0; i < 6; ++i) counts[i] = 0;
    for (int i = 0; i < 3; ++i) moments[i] = spread[i] = kMissingDouble;
    for (int i = 3; i < 6; ++i) moments[i] = 0.0;
    spread[3] = spread[5] = kMissingDouble;
    spread[4] = spread[6] = -kMissingDouble;
}

}  // namespace

void TraitFamilyStatistics(const float* values, const int32_t* groups, int32_t counts[6], double moments[6],
                           double spread[7]) {
    if (counts == nullptr || moments == nullptr || spread == nullptr) return;
    ClearTraitOutputs(counts, moments, spread);
    if (values == nullptr || groups == nullptr || !family_walk::StructurePublished()) return;

    Moments all, group[2];
    double lo[2] = {kMissingDouble, kMissingDouble}, hi[2] = {-kMissingDouble, -kMissingDouble};
    family_walk::ForEachRow([&](int32_t r) {
        if (!Valid(values[r])) return;
        const double v = values[r];
        // Group 0 collects rows whose group code is exactly 1 (males); any other code falls into
        // group 1.
        const int g = groups[r] == 1 ? 0 : 1;
        all.Add(v);
        group[g].Add(v);
        lo[g] = std::min(lo[g], v);
        hi[g] = std::max(hi[g], v);
    });

    PairSums spouses, parentOffspring;
    double sibPairs = 0, a = 0, b = 0, c = 0;
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p) {
        family_walk::ForEachFamily(p, [&](const FamilyRows& f) {
            const bool fatherValid = Valid(values[f.father]), motherValid = Valid(values[f.mother]);
            if (fatherValid && motherValid) spouses.Add(values[f.father], values[f.mother]);
            for (int32_t i = 0; i < f.nChildren; ++i) {
                const float xi = values[f.children[i]];
                if (!Valid(xi)) continue;
                // Each valid child is paired with each valid parent, mother first, and all these
                // pairs share one accumulator with the parent as u.
                if (motherValid) parentOffspring.Add(values[f.mother], xi);
                if (fatherValid) parentOffspring.Add(values[f.father], xi);
                for (int32_t j = i + 1; j < f.nChildren; ++j) {
                    const float xj = values[f.children[j]];
                    if (!Valid(xj)) continue;
                    // The sums are for double entry: a holds both values, b both squares and c
                    // each cross product once, so the 2N entries have a cross-product sum of 2c.
                    sibPairs += 1;
                    a += double{xi} + xj;
                    b += double{xi} * xi + double{xj} * xj;
                    c += double{xi} * xj;
                }
            }
        });
    }

    counts[0] = static_cast<int32_t>(all.n);
    counts[1] = static_cast<int32_t>(group[0].n);
    counts[2] = static_cast<int32_t>(group[1].n);
    counts[3] = static_cast<int32_t>(spouses.n);
    counts[4] = static_cast<int32_t>(parentOffspring.n);
    counts[5] = static_cast<int32_t>(sibPairs);
    moments[0] = all.Mean();
    moments[1] = group[0].Mean();
    moments[2] = group[1].Mean();
    moments[3] = spouses.Correlation();
    moments[4] = parentOffspring.Correlation();
    // Intraclass (double-entry) correlation of the sib pairs.
    double sib = 0.0;
    if (sibPairs > 0) {
        const double twoN = 2 * sibPairs;
        const double v = (b - a * a / twoN) / (twoN - 1);
        if (v >= 1e-20) {
            // Example: one pair (1, 3) gives twoN = 2, a = 4, b = 10, c = 3, so v = (10 - 8) / 1 =
            // 2 and sib = (6 - 8) / (1 * 2) = -1.
            sib = (2 * c - a * a / twoN) / ((twoN - 1) * v);
            if (!std::isfinite(sib)) sib = 0.0;
        }
    }
    moments[5] = sib;
    spread[0] = all.Variance();
    spread[1] = group[0].Variance();
    spread[2] = group[1].Variance();
    spread[3] = lo[0];
    spread[4] = hi[0];
    spread[5] = lo[1];
    spread[6] = hi[1];
}

void CrossTraitFamilyStatistics(const float* x, const float* y, const int32_t* groups, int32_t counts[6],
                                double cross[6], double within[5]) {
    if (counts == nullptr || cross == nullptr || within == nullptr) return;
    for (int i = 0; i < 6; ++i) counts[i] = 0;
    for (int i = 0; i < 3; ++i) cross[i] = kMissingDouble;
    for (int i = 3; i < 6; ++i) cross[i] = 0.0;
    for (int i = 0; i < 5; ++i) within[i] = 0.0;
    if (x == nullptr || y == nullptr || groups == nullptr || !family_walk::StructurePublished()) return;

    PairSums individuals[3];  // all, males, females
    family_walk::ForEachRow([&](int32_t r) {
        if (!Valid(x[r]) || !Valid(y[r])) return;
        individuals[0].Add(x[r], y[r]);
        individuals[groups[r] == 1 ? 1 : 2].Add(x[r], y[r]);
    });
    for (int g = 0; g < 3; ++g) {
        const PairSums& s = individuals[g];
        counts[g] = static_cast<int32_t>(s.n);
        // A group with no individuals keeps the missing cross value and a within correlation of 0.
        if (s.n < 1) continue;
        const double sxx = s.suu - s.su * s.su / s.n, syy = s.svv - s.sv * s.sv / s.n;
        const double root = std::sqrt(sxx * syy);
        if (std::isfinite(root)) cross[g] = root / s.n;
        if (root >= 1e-20) {
            // The n - 1 factors cancel between the covariance and the root, so this is the
            // ordinary product-moment correlation.
            const double r = (s.suv - s.su * s.sv / s.n) / root;
            within[g] = std::isfinite(r) ? r : 0.0;
        }
    }

    PairSums relation[3];  // spouses, parent-offspring, sibs
    // A pair enters only when both of its values are valid.
    auto add = [&](PairSums& s, float u, float v) {
        if (Valid(u) && Valid(v)) s.Add(u, v);
    };
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p) {
        family_walk::ForEachFamily(p, [&](const FamilyRows& f) {
            // Each relation is entered in both directions (x of one member with y of the other),
            // so each count holds ordered pairs.
            add(relation[0], x[f.father], y[f.mother]);
            add(relation[0], x[f.mother], y[f.father]);
            for (int32_t i = 0; i < f.nChildren; ++i) {
                const int32_t ci = f.children[i];
                add(relation[1], x[ci], y[f.mother]);
                add(relation[1], x[ci], y[f.father]);
                add(relation[1], x[f.mother], y[ci]);
                add(relation[1], x[f.father], y[ci]);
                for (int32_t j = i + 1; j < f.nChildren; ++j) {
                    const int32_t cj = f.children[j];
                    add(relation[2], x[ci], y[cj]);
                    add(relation[2], x[cj], y[ci]);
                }
            }
        });
    }
    for (int k = 0; k < 3; ++k) {
        const PairSums& s = relation[k];
        counts[3 + k] = static_cast<int32_t>(s.n);
        if (s.n < 1) continue;
        const double sxx = s.suu - s.su * s.su / s.n, syy = s.svv - s.sv * s.sv / s.n;
        const double root = std::sqrt(sxx * syy);
        if (root >= 1e-20) {
            const double r = (s.suv - s.su * s.sv / s.n) / root;
            cross[3 + k] = std::isfinite(r) ? r : 0.0;
        }
    }
}

int32_t RelativeTraitDifferences(const float* values, float* result, int32_t* counts, int32_t mode) {
    if (values == nullptr || result == nullptr || counts == nullptr || !family_walk::StructurePublished()) return -1;
    Moments all;
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        for (int32_t r = std::max(family_walk::FirstRow(p), 0); r < family_walk::EndRow(p) && r < g_nMembers; ++r) {
            result[r] = 0.0f;
            counts[r] = 0;
            if (Valid(values[r])) all.Add(values[r]);
        }

    // Mode 0 sums the differences and counts them. Any other mode keeps the largest difference
    // with a count of 1; this works because each row starts at 0 and every difference is
    // non-negative.
    auto give = [&](int32_t row, float d) {
        if (mode == 0) {
            result[row] += d;
            counts[row] += 1;
        } else {
            result[row] = std::max(result[row], d);
            counts[row] = 1;
        }
    };
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p) {
        family_walk::ForEachFamily(p, [&](const FamilyRows& f) {
            for (int32_t i = 0; i < f.nChildren; ++i) {
                const int32_t ci = f.children[i];
                const float xi = values[ci];
                if (!Valid(xi)) continue;
                // The initializer list visits the mother before the father.
                for (int32_t parent : {f.mother, f.father}) {
                    if (!Valid(values[parent])) continue;
                    const float d = std::fabs(values[parent] - xi);
                    give(ci, d);
                    give(parent, d);
                }
                for (int32_t j = i + 1; j < f.nChildren; ++j) {
                    const int32_t cj = f.children[j];
                    if (!Valid(values[cj])) continue;
                    const float d = std::fabs(values[cj] - xi);
                    give(ci, d);
                    give(cj, d);
                }
            }
        });
    }

    if (all.n < 2) return -1;
    const double variance = all.Variance();
    if (!(variance >= 1e-20)) return -1;
    const double sd = std::sqrt(variance);
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        for (int32_t r = std::max(family_walk::FirstRow(p), 0); r < family_walk::EndRow(p) && r < g_nMembers; ++r)
            result[r] = counts[r] == 0 ? kMissingFloat
                                       : static_cast<float>((double{result[r]} / counts[r]) / sd);
    return 0;
}

}  // namespace orv
