// Pieces shared by the routines that peel a pedigree one nuclear family at a
// time: the mating types, the walk over the children's genotype assignments and
// the pivot's share of one assignment's weight.
#pragma once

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

}  // namespace vesku
