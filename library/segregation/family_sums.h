// Pieces shared by the routines that peel a pedigree one nuclear family at a
// time: the mating types, the walk over the children's genotype assignments and
// the pivot's share of one assignment's weight.
#pragma once

#include <cmath>

namespace vesku {

// Mating types: first parent, second parent, lowest and highest child genotype.
struct MatingType {
    int g1, g2, lo, hi;
};
inline constexpr MatingType kMatingTypes[6] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 1, 1},
                                               {1, 1, 0, 2}, {1, 2, 1, 2}, {2, 2, 2, 2}};

// The pivot p's place in a record with parents f and s: 0 the first parent, 1
// the second, 2 a child.
inline int PivotRole(int p, int f, int s) {
    if (p == f) return 0;
    if (p == s) return 1;
    return 2;
}

// Adds one assignment's weights to the pivot's genotype sums S: t with the
// parents as (g1, g2), ts with them swapped. pivotRole is 0 for the first parent,
// 1 for the second, 2 for the child gc[pivotChild].
inline void AddToPivot(double* S, int pivotRole, int g1, int g2, const int* gc, int pivotChild, double t,
                       double ts) {
    if (pivotRole == 0) {
        S[g1] += t;
        S[g2] += ts;
    } else if (pivotRole == 1) {
        S[g2] += t;
        S[g1] += ts;
    } else {
        S[gc[pivotChild]] += t + ts;
    }
}

// Moves the m children's genotypes gc (each in lo..hi) to the next assignment,
// the first child fastest; false once every assignment has been visited.
inline bool NextChildAssignment(int* gc, int m, int lo, int hi) {
    int j = 0;
    while (j < m && gc[j] == hi) gc[j++] = lo;
    if (j == m) return false;
    ++gc[j];
    return true;
}

// The end of one record: the pivot's n weights (weight(k) a reference to the
// k-th) are multiplied by the family sums S, the logarithm of their total is
// added to result and they are rescaled to sum 1. False when the total is
// below minTotal (the convolution then fails).
template <class Weight>
bool TakeFamilyTotal(int n, Weight&& weight, const double* S, double minTotal, double& result) {
    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        weight(k) *= S[k];
        total += weight(k);
    }
    if (!(total >= minTotal)) return false;
    result += std::log(total);
    const double inv = 1.0 / total;
    for (int k = 0; k < n; ++k) weight(k) *= inv;
    return true;
}

// The pivot's genotype sums S of one family whose quadratic form has no cross
// terms between members: exp(-Q) is then the product of each counted member's
// own factor, and for each mating type the sum over every children's
// assignment of the product of their weights is the product over the children
// of their summed weights, the pivot child (when the pivot is a child) kept by
// genotype. fw, mw and cw[j] are the parents' and children's weights per
// genotype with their own exp(-own term) already taken in when counted.
inline void SumSeparable(const double (&transmission)[3][3][3], const double (&matingWeight)[3][3],
                         const double* fw, const double* mw, const double (*cw)[3], int m, int pivotRole,
                         int pivotChild, bool fullRange, double* S) {
    for (const MatingType& mt : kMatingTypes) {
        const int g1 = mt.g1;
        const int g2 = mt.g2;
        const int lo = fullRange ? 0 : mt.lo;
        const int hi = fullRange ? 2 : mt.hi;
        const double* tr = transmission[g1][g2];
        double children = 1.0;
        for (int j = 0; j < m; ++j) {
            if (j == pivotChild) continue;
            double sum = 0.0;
            for (int g = lo; g <= hi; ++g) sum += tr[g] * cw[j][g];
            children *= sum;
        }
        const double direct = matingWeight[g1][g2] * fw[g1] * mw[g2];
        const double swapped = g1 != g2 ? matingWeight[g2][g1] * fw[g2] * mw[g1] : 0.0;
        if (pivotRole == 2) {
            for (int g = lo; g <= hi; ++g) {
                const double c = children * tr[g] * cw[pivotChild][g];
                S[g] += direct * c + swapped * c;
            }
        } else {
            AddToPivot(S, pivotRole, g1, g2, nullptr, -1, direct * children, swapped * children);
        }
    }
}

}  // namespace vesku
