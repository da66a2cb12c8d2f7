// Pedigree normalisation under assortative mating: the total weight of all
// genotype configurations of the current pedigree, peeled like the pedigree
// convolution with every trait term left out. With random mating and Mendelian
// transmission it is 1. Returns -1.0 (after a diagnostic dump of the last
// family on standard output) when the total is at most 1e-17 or the pedigree
// does not fit the work tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/segregation/family_sums.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

// A number as "%15.6e" with the three-digit exponent the dump has always shown
// ("1.500000e+003").
struct E {
    char c[40];
    explicit E(double v) {
        char raw[40];
        std::snprintf(raw, sizeof raw, "%.6e", v);
        char* e = std::strchr(raw, 'e');
        if (e != nullptr && std::strlen(e) == 4) {  // e+dd
            char fixed[40];
            std::snprintf(fixed, sizeof fixed, "%.*s%c0%s", static_cast<int>(e - raw + 1), raw, e[1], e + 2);
            std::snprintf(c, sizeof c, "%15s", fixed);
        } else {
            std::snprintf(c, sizeof c, "%15s", raw);
        }
    }
};

}  // namespace

double PeelPedigree(const SegrModelState& segr, PedigreeCursor& cursor) {
    const int size = cursor.pedigreeSize;
    // The founder frequencies must be in place first, since each record multiplies its pivot's row
    // in place and later records read those peeled rows.
    if (!cursor.FillGenotypeWeights(segr)) return -1.0;
    // With a nonzero transmission code, every child genotype 0..2 is enumerated; otherwise only
    // the mating type's own lo..hi range is.
    const bool fullRange = rs.transmissionCode != 0;

    double w[kMaxChildren][3];
    int gc[kMaxChildren];
    int p = 0, f = 0, s = 0, m = 0;
    const int32_t* kids = nullptr;
    double t = 0.0, ts = 0.0;
    double S[3] = {0.0, 0.0, 0.0};
    bool any = false;
    while (cursor.KST < cursor.KSTM) {
        const int32_t* rec = rs.ncv + cursor.KST;
        const int count = rec[0];
        m = count - 2;
        // A record takes count+2 ints. For example, count 4 gives two children and six ints, and
        // the record must end within KSTM.
        if (m < 0 || m > kMaxChildren || cursor.KST + count + 2 > cursor.KSTM) return -1.0;
        // A negative pivot marks the final record, so only the sign is dropped here.
        p = std::abs(rec[1]);
        f = rec[2];
        s = rec[3];
        kids = rec + 4;
        if (p < 1 || p > size || f < 1 || f > size || s < 1 || s > size) return -1.0;
        const int pivotRole = PivotRole(p, f, s);
        int pivotChild = -1;
        for (int j = 0; j < m; ++j) {
            if (kids[j] < 1 || kids[j] > size) return -1.0;
            // The first child equal to the pivot is the pivot child. A pivot that is neither a
            // parent nor a child fails the record.
            if (p != f && p != s && kids[j] == p && pivotChild < 0) pivotChild = j;
        }
        if (p != f && p != s && pivotChild < 0) return -1.0;

        S[0] = S[1] = S[2] = 0.0;
        for (const MatingType& mt : kMatingTypes) {
            const int g1 = mt.g1, g2 = mt.g2;
            const int lo = fullRange ? 0 : mt.lo;
            const int hi = fullRange ? 2 : mt.hi;
            const double* tr = segr.transmission[g1][g2];
            for (int j = 0; j < m; ++j) {
                for (int g = lo; g <= hi; ++g)
                    w[j][g] = tr[g] * (j == pivotChild ? 1.0 : cursor.genotypeWeight[g][kids[j] - 1]);
                gc[j] = lo;
            }
            for (;;) {
                double P = 1.0;
                for (int j = 0; j < m; ++j) P *= w[j][gc[j]];
                t = segr.matingWeight[g1][g2] * P;
                // For unequal genotypes, ts adds the mirrored mating (g2 first, g1 second) with
                // the parents' weights swapped. For equal genotypes that would count the same
                // mating twice, so ts is 0.
                ts = g1 != g2 ? segr.matingWeight[g2][g1] * P : 0.0;
                if (p != f) {
                    t *= cursor.genotypeWeight[g1][f - 1];
                    ts *= cursor.genotypeWeight[g2][f - 1];
                }
                if (p != s) {
                    t *= cursor.genotypeWeight[g2][s - 1];
                    ts *= cursor.genotypeWeight[g1][s - 1];
                }
                AddToPivot(S, pivotRole, g1, g2, gc, pivotChild, t, ts);
                // With no children, gc is never read and P stays 1, so each mating type adds one
                // term.
                if (!NextChildAssignment(gc, m, lo, hi)) break;
            }
        }
        // Peeling folds this family into the pivot's row, where a later record that contains p
        // reads it.
        for (int g = 0; g < 3; ++g) cursor.genotypeWeight[g][p - 1] *= S[g];
        cursor.KST += count + 2;
        any = true;
    }
    // Without a record, p is still 0 and there is no row to read.
    if (!any) return -1.0;
    // The last record's pivot carries the whole pedigree, so the sum of its three genotype weights
    // is the total.
    const double total =
        cursor.genotypeWeight[0][p - 1] + cursor.genotypeWeight[1][p - 1] + cursor.genotypeWeight[2][p - 1];
    if (total > 1e-17) return total;

    // The dump shows the last record's pivot, its last t, ts and S, its parents and its children.
    std::printf("POI=%3d  S=%s  XX[0][%3d]=%s", p, E(total).c, p, E(cursor.genotypeWeight[0][p - 1]).c);
    std::printf("XX[1][%3d]=%s  XX[2][%3d]=%s\n", p, E(cursor.genotypeWeight[1][p - 1]).c, p,
                E(cursor.genotypeWeight[2][p - 1]).c);
    std::printf("FP0=%s  FP1=%s  SPO[0]=%s", E(t).c, E(ts).c, E(S[0]).c);
    std::printf("SPO[1]=%s  SPO[2]=%s\n", E(S[1]).c, E(S[2]).c);
    std::printf("MF=%5d  N1=%5d  N2=%5d\n", m, f, s);
    for (int j = 0; j < m; ++j) std::printf("NOF[%3d]=%3d", j + 1, static_cast<int>(kids[j]));
    std::fflush(stdout);
    return -1.0;
}

}  // namespace vesku
