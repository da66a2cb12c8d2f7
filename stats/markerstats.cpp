/*
 * Computes marker statistics over the published pedigree structure: allele, genotype and family
 * counts, transmission-disequilibrium tests of a quantitative trait, and D' between two diallelic
 * markers. AssociationTests runs one AssociationPass over the unmasked pedigrees. For each
 * pedigree, InferParents first writes implied parent codes into g_pMarkerGenotypes, and then
 * Family sends each nuclear family down the typed-parent or untyped-parent path. Both paths add to
 * the single Tallies object the pass exposes, picking offspring or family means per transmitted
 * allele according to the sampling mode and feeding regression rows into a 5 x 5 moment matrix.
 * AssociationTests then turns the tallies into the result block, fitting the regression through
 * ResidualSumOfSquares.
 */
#include "stats/markerstats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/missing.h"
#include "stats/distributions.h"
#include "stats/family_walk.h"
#include "stats/linalg.h"

namespace orv {

namespace {

using family_walk::FamilyRows;

// Any value outside 1..4, negative ones included, is treated as untyped by Code and by the D'
// count.
bool TypedCode(int32_t code) { return code >= 1 && code <= 4; }
// Number of allele-2 copies of a typed code: 0, 1, 1, 2.
int32_t ClassOf(int32_t code) {
    // Worked: code 1 gives k 0 and class 0; code 2 gives k 1 and class 1; code 3 gives k 2 and
    // class 2 - 1 = 1; code 4 gives k 3 and class 3 - 1 = 2.
    const int32_t k = code - 1;
    return k - k / 2;
}
bool Heterozygous(int32_t code) { return code == 2 || code == 3; }

// Mean divides by n, so every caller checks n > 0 before calling it.
struct Moments {
    double n = 0, s = 0, ss = 0;
    void Add(double v) {
        n += 1;
        s += v;
        ss += v * v;
    }
    double Mean() const { return s / n; }
};

// Moment matrix of the regression rows v = (1, f + m, c, c^2, y), upper triangle.
struct Regression {
    // Only entries with j >= i are filled. M[0][0] ends up as the number of rows added, which
    // AssociationTests reads as n.
    double M[5][5] = {};
    void Add(double parents, double c, double y) {
        const double v[5] = {1.0, parents, c, c * c, y};
        for (int i = 0; i < 5; ++i)
            for (int j = i; j < 5; ++j) M[i][j] += v[i] * v[j];
    }
};

// Everything the family pass gathers.
struct Tallies {
    double upper[2] = {}, lower[2] = {};  // U_t, L_t
    double S[2] = {}, SS[2] = {};         // values of the chosen offspring ("Random", "Extreme")
    double signedMean[2] = {}, meanSquares[2] = {}, families[2] = {};  // "Mean": sums of m_t, C_t
    double nd = 0;                         // "Mean": families with means of both alleles
    Moments offspring;                     // all valid offspring values
    // A family whose valid values are 1, 3 and 6 adds 4 + 25 + 9 = 38 over 3 pairs.
    double sibDifferences = 0, sibPairs = 0;
    Regression regression;
    // Families under "Mean" that added at least one regression row.
    int32_t regressionFamilies = 0;
};

// AssociationTests runs InferParents on a pedigree before handing its families to Family, so the
// untyped-parent path already sees the codes inferred for that pedigree.
class AssociationPass {
public:
    AssociationPass(const float* trait, int32_t sampling, float U, float L, int32_t sortedCount, const float* sorted,
                    int32_t* transmitted)
        : m_trait(trait), m_sampling(sampling), m_U(U), m_L(L), m_sortedCount(sortedCount), m_sorted(sorted),
          m_transmitted(transmitted) {}

    // Parent codes implied by the typed offspring of families with an untyped parent,
    // until a sweep over the pedigree changes nothing.
    void InferParents(int32_t p) {
        // The sweeps end because each write turns a code into 2, no other value is ever written,
        // and a change is only flagged when the stored code was not already 2.
        bool changed = true;
        while (changed) {
            changed = false;
            family_walk::ForEachFamily(p, [&](const FamilyRows& f) {
                const int32_t cf = Code(f.father), cm = Code(f.mother);
                // Once both parents carry codes, the family is skipped on later sweeps.
                if (cf != 0 && cm != 0) return;
                bool has[3] = {false, false, false};
                for (int32_t i = 0; i < f.nChildren; ++i)
                    if (const int32_t c = Code(f.children[i]); c != 0) has[ClassOf(c)] = true;
                auto makeHeterozygous = [&](int32_t row) {
                    if (g_pMarkerGenotypes[row + 1] != 2) {
                        g_pMarkerGenotypes[row + 1] = 2;
                        changed = true;
                    }
                };
                // Children of both homozygous classes set both parents to code 2, whatever those
                // parents held before.
                if (has[0] && has[2]) {
                    makeHeterozygous(f.father);
                    makeHeterozygous(f.mother);
                } else if (has[1] && (has[0] || has[2])) {
                    // A heterozygous child beside a homozygous sibling: a father typed homozygous
                    // (code 1 or 4) makes the mother 2, and a homozygous mother makes the father
                    // 2. With both parents untyped, nothing is set.
                    if (cf == 1 || cf == 4) makeHeterozygous(f.mother);
                    if (cm == 1 || cm == 4) makeHeterozygous(f.father);
                }
            });
        }
    }

    void Family(const FamilyRows& f) {
        const int32_t cf = Code(f.father), cm = Code(f.mother);
        // Families with an untyped parent always reach the offspring sums below, even when they
        // are uninformative. Families with typed parents reach them only when
        // FamilyWithTypedParents returns true.
        if (cf == 0 || cm == 0)
            FamilyWithUntypedParent(f, cf, cm);
        else if (!FamilyWithTypedParents(f, ClassOf(cf), ClassOf(cm)))
            return;  // uninformative parents: the family adds nothing
        // Sums of all offspring and of the sib differences.
        for (int32_t i = 0; i < f.nChildren; ++i) {
            const float xi = m_trait[f.children[i]];
            if (IsMissing(xi)) continue;
            t.offspring.Add(xi);
            // Starting at i + 1 counts each unordered pair of valid sibs once.
            for (int32_t j = i + 1; j < f.nChildren; ++j) {
                const float xj = m_trait[f.children[j]];
                if (IsMissing(xj)) continue;
                t.sibDifferences += (double{xj} - xi) * (double{xj} - xi);
                t.sibPairs += 1;
            }
        }
    }

    // Left public so that AssociationTests can read the totals after the last family.
    Tallies t;

private:
    int32_t Code(int32_t row) const {
        const int32_t c = g_pMarkerGenotypes[row + 1];
        return TypedCode(c) ? c : 0;
    }
    // A value qualifies when it is at or above U, or strictly below L.
    bool Extreme(float x) const { return x >= m_U || x < m_L; }
    // |rank - sortedCount / 2|, rank the position of the last sorted value not above x.
    // The search is branch-free: the comparisons of a family's offspring against the
    // median's neighbourhood would otherwise mispredict at random.
    int32_t RankDistance(float x) const {
        // Worked: sorted 1, 2, 3, 4 and x = 2.5. With half 2, base[1] = 2 <= 2.5, so base moves to
        // index 2 and len becomes 2. With half 1, base[0] = 3 > 2.5, so len becomes 1. Then rank =
        // 2 + 0 - 1 = 1 and the distance is |1 - 2| = 1. With no sorted values the rank stays -1,
        // so every x gets distance 1.
        int32_t rank = -1;
        if (m_sortedCount > 0) {
            const float* base = m_sorted;
            int32_t len = m_sortedCount;
            while (len > 1) {
                const int32_t half = len / 2;
                base += static_cast<int32_t>(base[half - 1] <= x) * half;
                len -= half;
            }
            rank = static_cast<int32_t>(base - m_sorted) + (*base <= x ? 1 : 0) - 1;
        }
        return std::abs(rank - m_sortedCount / 2);
    }
    // Whether x has the median's rank (rank distance 0), without a search.
    bool AtMedianRank(float x) const {
        const int32_t h = m_sortedCount / 2;
        // Otherwise the result is true exactly when the last value not above x sits at index h,
        // which matches RankDistance returning 0, ties included.
        if (m_sortedCount == 0) return false;
        return m_sorted[h] <= x && (h + 1 >= m_sortedCount || m_sorted[h + 1] > x);
    }
    // An extreme offspring with a valid value; allele -1 when its transmission is unknown.
    struct Candidate {
        int32_t row, allele, cls;
        float x;
    };
    // "Extreme": the candidate of largest rank distance above 0 (the first on ties), among
    // those of known allele when asked; -1 for none. A lone candidate needs no search.
    int32_t PickExtreme(const Candidate* c, int32_t n, bool knownAllele) const {
        // Also remembers the last eligible candidate, which is the only one when the count is 1.
        int32_t eligible = 0, only = -1;
        for (int32_t i = 0; i < n; ++i)
            if (!knownAllele || c[i].allele >= 0) ++eligible, only = i;
        if (eligible <= 1) return eligible == 1 && !AtMedianRank(c[only].x) ? only : -1;
        // Because only a strictly larger distance replaces best, a set of eligible candidates that
        // all sit at the median rank leaves best at -1.
        int32_t best = -1, bestDistance = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (knownAllele && c[i].allele < 0) continue;
            if (const int32_t d = RankDistance(c[i].x); d > bestDistance) bestDistance = d, best = i;
        }
        return best;
    }
    // The chosen offspring of "Random" and "Extreme" joins the groups of its allele t.
    void Choose(int32_t row, int32_t allele) {
        const double x = m_trait[row];
        // Candidates reach this point through Extreme, so a lower one lies below L. The exception
        // is x equal to L when U and L coincide, which also lands in the lower group.
        if (x > m_L)
            t.upper[allele] += 1;
        else
            t.lower[allele] += 1;
        t.S[allele] += x;
        t.SS[allele] += x * x;
        // Allele 0 is stored as 2 and allele 1 as 1.
        if (m_transmitted != nullptr) m_transmitted[row] = 2 - allele;
    }
    // A family mean of allele a ("Mean").
    void AddFamilyMean(int32_t a, double mean) {
        // A mean strictly between L and U joins neither group, but it still adds to the sums and
        // family counts below.
        if (mean > m_U)
            t.upper[a] += 1;
        else if (mean <= m_L)
            t.lower[a] += 1;
        // The sign is flipped back when the average is taken, and the variance formula squares it,
        // so the variance is unaffected.
        t.signedMean[a] += a == 0 ? -mean : mean;
        t.meanSquares[a] += mean * mean;
        t.families[a] += 1;
    }

    void FamilyWithUntypedParent(const FamilyRows& f, int32_t cf, int32_t cm) {
        bool has[3] = {false, false, false};
        for (int32_t i = 0; i < f.nChildren; ++i)
            if (const int32_t c = Code(f.children[i]); c != 0) has[ClassOf(c)] = true;
        // Untyped parents have code 0 and are never heterozygous. Parents set to 2 by InferParents
        // count here.
        const bool parentHeterozygous = Heterozygous(cf) || Heterozygous(cm);
        // When the family is not informative, no offspring enter the loop below, so nothing is
        // sampled and no means are added.
        const bool informative = parentHeterozygous || (has[1] && (has[0] || has[2]));
        Moments group[2];
        Candidate candidates[64];
        int32_t n = 0;
        for (int32_t i = 0; i < f.nChildren && informative; ++i) {
            const int32_t row = f.children[i];
            const int32_t c = Code(row);
            if (c == 0) continue;
            const int32_t cls = ClassOf(c);
            // Class 0 carries allele 0 and class 2 carries allele 1. A heterozygous child is left
            // out (-1) when a parent is heterozygous. Otherwise it takes allele 1 when some
            // sibling is 1/1, and allele 0 when the homozygous sibling is 2/2.
            const int32_t allele = cls == 0 ? 0 : cls == 2 ? 1 : parentHeterozygous ? -1 : has[0] ? 1 : 0;
            const float x = m_trait[row];
            if (allele < 0 || IsMissing(x)) continue;
            group[allele].Add(x);
            if (Extreme(x)) candidates[n++] = {row, allele, cls, x};
        }
        if (m_sampling == kSamplingMean) {
            for (int32_t a = 0; a < 2; ++a)
                if (group[a].n > 0) AddFamilyMean(a, group[a].Mean());
            if (group[0].n > 0 && group[1].n > 0) t.nd += 1;
            return;
        }
        // Every candidate here has a known allele, so "Random" simply takes the first one. This
        // path adds no regression row.
        const int32_t chosen = m_sampling == kSamplingRandom ? (n > 0 ? 0 : -1) : PickExtreme(candidates, n, true);
        if (chosen >= 0) Choose(candidates[chosen].row, candidates[chosen].allele);
    }

    // False when the parents' classes tell no transmission (the family is left out).
    bool FamilyWithTypedParents(const FamilyRows& f, int32_t fc, int32_t mc) {
        const int32_t parents = fc + mc;
        const bool bothHeterozygous = fc == 1 && mc == 1;
        // The class sum is odd only when exactly one parent is heterozygous (0 + 1 or 1 + 2). An
        // even sum other than 1 + 1 means both parents are homozygous.
        if (parents % 2 == 0 && !bothHeterozygous) return false;
        Moments byClass[3];
        Candidate candidates[64];
        int32_t n = 0;
        for (int32_t i = 0; i < f.nChildren; ++i) {
            const int32_t r = f.children[i];
            const int32_t code = Code(r);
            const float x = m_trait[r];
            if (code == 0 || IsMissing(x)) continue;
            const int32_t c = ClassOf(code);
            // Worked: with a class sum of 1, class 0 gets allele 0 and class 1 gets allele 1. With
            // a sum of 3, class 1 gets allele 0 and class 2 gets allele 1. With both parents
            // heterozygous, class 1 is unknown.
            const int32_t allele = bothHeterozygous ? (c == 2 ? 1 : c == 0 ? 0 : -1) : (c != parents / 2 ? 1 : 0);
            byClass[c].Add(x);
            // Unknown-allele children stay among the candidates because the regression row below
            // may use them.
            if (Extreme(x)) candidates[n++] = {r, allele, c, x};
        }
        if (m_sampling != kSamplingMean) {
            // "Random": the first candidate of known allele, and the last candidate's regression
            // row; "Extreme": the farthest ranks, of known allele and of any.
            int32_t chosen = -1, regression = -1;
            if (m_sampling == kSamplingRandom) {
                for (int32_t i = 0; i < n && chosen < 0; ++i)
                    if (candidates[i].allele >= 0) chosen = i;
                // The regression row can come from a candidate of unknown allele, and it need not
                // be the chosen offspring.
                regression = n - 1;
            } else {
                chosen = PickExtreme(candidates, n, true);
                regression = PickExtreme(candidates, n, false);
            }
            if (chosen >= 0) Choose(candidates[chosen].row, candidates[chosen].allele);
            // One row per family: y is the candidate's value, and the predictors are the parents'
            // class sum and the offspring's class.
            if (regression >= 0) t.regression.Add(parents, candidates[regression].cls, candidates[regression].x);
            return true;
        }
        // "Mean": one regression row and one family mean per class.
        int32_t alleleOf[3] = {0, -1, 1};
        // Class 1 takes allele 1 beside a 1/1 parent and allele 0 beside a 2/2 parent. With both
        // parents heterozygous, it follows whichever homozygous class the family shows, and stays
        // unknown when both or neither appear.
        if (parents == 1)
            alleleOf[1] = 1;
        else if (parents == 3)
            alleleOf[1] = 0;
        else if (bothHeterozygous)
            alleleOf[1] = byClass[0].n > 0 && byClass[2].n == 0 ? 1 : byClass[2].n > 0 && byClass[0].n == 0 ? 0 : -1;
        int32_t classes = 0;
        bool regressionFamily = false;
        for (int32_t c = 0; c < 3; ++c) {
            if (byClass[c].n == 0) continue;
            ++classes;
            const double mean = byClass[c].Mean();
            // Only class means beyond the thresholds become regression rows, so one family can add
            // up to three rows.
            if (mean <= m_L || mean > m_U) {
                t.regression.Add(parents, c, mean);
                regressionFamily = true;
            }
            if (alleleOf[c] >= 0) AddFamilyMean(alleleOf[c], mean);
        }
        // nd counts the overlap that the variance of the "Mean" Q3 corrects for.
        if (classes >= 2) t.nd += 1;
        if (regressionFamily) ++t.regressionFamilies;
        return true;
    }

    const float* m_trait;
    int32_t m_sampling;
    float m_U, m_L;
    int32_t m_sortedCount;
    const float* m_sorted;
    int32_t* m_transmitted;
};

// Keeps every output finite: NaN and infinities become the missing marker.
float ToFloat(double v) { return std::isfinite(v) ? static_cast<float>(v) : kMissingFloat; }

}  // namespace

int32_t MarkerStatistics(const int32_t* codes, const int32_t* allele1, const int32_t* allele2, int32_t* alleleCounts,
                         int32_t* familyCounts, int32_t* genotypeCounts) {
    // Cleared before any early return. The allele and genotype counts are only added to.
    if (familyCounts != nullptr) std::fill(familyCounts, familyCounts + 4, 0);
    if (alleleCounts == nullptr) return 0;
    if (codes == nullptr || allele1 == nullptr || allele2 == nullptr || !family_walk::StructurePublished()) {
        alleleCounts[0] = 0;
        return 0;
    }
    int32_t typed = 0;
    family_walk::ForEachRow([&](int32_t r) {
        const int32_t c = codes[r];
        if (c <= 0) return;
        ++typed;
        const int32_t a = allele1[c], b = allele2[c];
        ++alleleCounts[a];
        ++alleleCounts[b];
        if (genotypeCounts != nullptr) {
            const int32_t lo = std::min(a, b), hi = std::max(a, b);
            // Worked: 1/1 gives 0, 1/2 gives 1, 2/2 gives 2, 1/3 gives 3 + 1 - 1 = 3, and 2/3
            // gives 4.
            ++genotypeCounts[hi * (hi - 1) / 2 + lo - 1];
        }
    });
    int32_t informative = 0;
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p) {
        if (familyCounts != nullptr) ++familyCounts[3];
        family_walk::ForEachFamily(p, [&](const FamilyRows& f) {
            if (familyCounts != nullptr) ++familyCounts[0];
            bool heterozygous = false;
            for (int32_t parent : {f.father, f.mother}) {
                // Negative codes read entry 0. An untyped parent is never counted as typed, and it
                // marks the family informative only if allele1[0] and allele2[0] differ.
                const int32_t c = std::max(codes[parent], 0);
                const bool het = allele1[c] != allele2[c];
                heterozygous = heterozygous || het;
                if (familyCounts != nullptr && c > 0) {
                    ++familyCounts[1];
                    if (het) ++familyCounts[2];
                }
            }
            if (heterozygous) ++informative;
        });
    }
    // Written after the walk, so entry 0 holds the count of typed rows.
    alleleCounts[0] = typed;
    return informative;
}

double ResidualSumOfSquares(int32_t k, const double M[5][5]) {
    if (k < 1 || k > 4) return 0.0;
    // a holds the k x k normal matrix row by row from index 1 (at most 16 entries), and b and x
    // are 1-based too. Entries below the diagonal of M are read, so M must be full.
    double a[17], b[5], x[5];
    for (int32_t i = 0; i < k; ++i) {
        for (int32_t j = 0; j < k; ++j) a[k * i + j + 1] = M[i][j];
        b[i + 1] = M[i][4];
    }
    if (!SolveLinearSystem(k, a, b, x)) return 0.0;
    double rss = M[4][4];
    for (int32_t i = 0; i < k; ++i) {
        double cross = 0.0;
        for (int32_t j = i + 1; j < k; ++j) cross += 2 * x[j + 1] * M[i][j];
        // Expands y'y - 2 x'X'y + x'X'X x using each diagonal entry plus twice each entry above
        // the diagonal.
        rss += x[i + 1] * (x[i + 1] * M[i][i] - 2 * M[i][4] + cross);
    }
    // Both a failed solve and a non-finite sum return 0, which the callers' 1e-15 checks treat as
    // no fit.
    return std::isfinite(rss) ? rss : 0.0;
}

int32_t AssociationTests(const float* trait, float* result, int32_t sampling, const int32_t* pedigreeMask,
                         int32_t sortedCount, const float* sortedValues, int32_t* transmitted) {
    if (result == nullptr) return 0;
    // Any statistic that cannot be computed, or any early return, leaves these entries missing.
    for (int i = 2; i <= 20; ++i)
        if (i != 15) result[i] = kMissingFloat;
    const float U = result[0];
    if (result[1] > U) result[1] = U;
    const float L = result[1];
    // Codes are read at row + 1, so g_nMembers + 1 published codes are needed.
    if (trait == nullptr || !family_walk::StructurePublished() ||
        PublishedMarkerCodeCount() < g_nMembers + 1)
        return 0;
    // With no sorted values, PickExtreme sees distance 1 for every candidate and keeps the first.
    if (sortedValues == nullptr || sortedCount < 0) sortedCount = 0;

    AssociationPass pass(trait, sampling, U, L, sortedCount, sortedValues, transmitted);
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p) {
        if (pedigreeMask != nullptr && pedigreeMask[p] != 0) continue;
        // Inferred codes remain in g_pMarkerGenotypes after the call returns.
        pass.InferParents(p);
        family_walk::ForEachFamily(p, [&](const FamilyRows& f) { pass.Family(f); });
    }
    Tallies& t = pass.t;
    const bool mean = sampling == kSamplingMean;

    // Q5: R squared on the parental type, then with the offspring's class added.
    double M[5][5];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) M[i][j] = j >= i ? t.regression.M[i][j] : t.regression.M[j][i];
    const double n = M[0][0];
    double R0 = 0.0, R1 = 0.0, F = 0.0;
    // n is the number of regression rows, and at least 6 are needed.
    if (n > 5.5) {
        const double sst = M[4][4] - M[0][4] * M[0][4] / n;
        if (sst > 1e-15) {
            // k = 2 fits the intercept and the parental class sum. k = 4 adds the offspring class
            // and its square. A residual at or below 1e-15 leaves that R squared at 0.
            const double rss0 = ResidualSumOfSquares(2, M);
            if (rss0 > 1e-15) R0 = 1.0 - rss0 / sst;
            const double rss1 = ResidualSumOfSquares(4, M);
            if (rss1 > 1e-15) {
                R1 = 1.0 - rss1 / sst;
                // The factor 0.5 divides by the two added predictors, and n - 5 is the denominator
                // degrees of freedom. F stays 0 when the full fit fails.
                F = (R1 - R0) * 0.5 * (n - 5) / (1.0 - R1);
            }
        }
    }
    result[16] = mean ? static_cast<float>(t.regressionFamilies) : static_cast<float>(static_cast<int32_t>(n));
    result[17] = static_cast<float>(R0);
    result[18] = static_cast<float>(R1);
    result[19] = std::isfinite(F) ? FTest2PValue(static_cast<int32_t>(n) - 5, static_cast<float>(F)) : kMissingFloat;

    double nt[2];
    for (int a = 0; a < 2; ++a) {
        nt[a] = t.upper[a] + t.lower[a];
        // This return comes after the Q5 entries, and for allele 1 after the allele-0 entries,
        // have already been written.
        if (!mean && nt[a] == 0) return 0;
        if (!mean) {
            result[2 + a] = static_cast<float>(t.S[a] / nt[a]);
            result[4 + a] = nt[a] > 1 ? ToFloat((t.SS[a] - t.S[a] * t.S[a] / nt[a]) / (nt[a] - 1)) : kMissingFloat;
        }
        result[6 + a] = static_cast<float>(t.upper[a]);
        result[8 + a] = static_cast<float>(t.lower[a]);
        result[10 + a] = static_cast<float>(nt[a]);
    }

    if (!mean) {
        // Q3 and, with one threshold, Q1.
        if (!IsMissing(result[4]) && !IsMissing(result[5])) {
            // A is the squared standard error with separate variances. df counts every chosen
            // offspring minus 2.
            const double A = result[4] / nt[0] + result[5] / nt[1];
            const double B = double{result[4]} + result[5];
            const int32_t df = static_cast<int32_t>(t.upper[0] + t.upper[1] + t.lower[0] + t.lower[1]) - 2;
            const double diff = double{result[3]} - result[2];
            if (A > 1e-18) {
                result[12] = StudentTPValue(df, static_cast<float>(std::fabs(diff / std::sqrt(A))));
                if (std::fabs(double{U} - L) < 1e-6) {
                    // Q1 replaces that scale with sqrt(2 B / (n0 + n1)), built from the two
                    // variances.
                    const double pooled = std::sqrt(2 * B / (nt[0] + nt[1]));
                    result[20] = pooled > 0 ? StudentTPValue(df, static_cast<float>(std::fabs(diff / pooled)))
                                            : kMissingFloat;
                }
            }
        }
    } else {
        // Q3 over family means, corrected for families that give means of both alleles.
        const double w = t.sibPairs > 1 ? (t.sibDifferences / (t.sibPairs - 1)) / 2 : NAN;
        // The sample variance of all valid offspring. Together with the halved mean squared sib
        // difference w, it gives cov = s2 - w, the sib covariance used below.
        const double s2 = t.offspring.n > 1
                              ? (t.offspring.ss - t.offspring.Mean() * t.offspring.s) / (t.offspring.n - 1)
                              : NAN;
        const double cov = s2 - w;
        double average[2], variance[2];
        for (int a = 0; a < 2; ++a) {
            const double C = t.families[a];
            // An allele with no family means gives NaN here, so its output is missing, V becomes
            // NaN, and Q3 stays missing.
            const double signedMean = C > 0 ? t.signedMean[a] / C : NAN;
            average[a] = a == 0 ? -signedMean : signedMean;
            variance[a] = C > 1 ? (t.meanSquares[a] - t.signedMean[a] * t.signedMean[a] / C) / (C - 1) : NAN;
            result[2 + a] = ToFloat(average[a]);
            result[4 + a] = ToFloat(variance[a]);
        }
        const double C0 = t.families[0], C1 = t.families[1];
        const double numerator = average[1] - average[0];
        double V = variance[0] / C0 + variance[1] / C1;
        double df = C0 + C1;
        // The correction applies only with more than 4 overlapping families. Worked: C0 = 10, C1 =
        // 8 and nd = 6 give df 12, so the t test uses 10 degrees of freedom.
        if (t.nd > 4) {
            V -= 2 * t.nd * cov / (C0 * C1);
            df -= t.nd;
        }
        if (std::isfinite(V) && V > 1e-18 && std::isfinite(numerator))
            result[12] = StudentTPValue(static_cast<int32_t>(df) - 2, static_cast<float>(std::fabs(numerator / std::sqrt(V))));
    }

    // Q2 and Q4 from the 2 x 2 table of group against allele.
    const double U0 = t.upper[0], U1 = t.upper[1], L0 = t.lower[0], L1 = t.lower[1];
    // Q is the product of the four margins. The counts are whole numbers, so Q > 0.5 means every
    // margin is at least 1.
    const double Q = (U0 + U1) * (L0 + L1) * nt[0] * nt[1];
    if (Q > 0.5) {
        const double N = nt[0] + nt[1];
        const double d = L0 * U1 - L1 * U0;
        // Pearson chi-square N (L0 U1 - L1 U0)^2 / Q on 1 degree of freedom.
        result[13] = ChiSquarePValue(1, static_cast<float>(N * d * d / Q));
        const double pU = U1 / (U0 + U1), vU = pU * (1 - pU) / (U0 + U1);
        const double pL = L1 / (L0 + L1), vL = pL * (1 - pL) / (L0 + L1);
        // Weights pU and 1 - pL by their inverse binomial variances. When both variances are 0, p
        // and v are NaN and Q4 stays missing.
        const double p = (pU * vL + (1 - pL) * vU) / (vU + vL);
        const double v = vU * vL / (vU + vL);
        if (v > 1e-18) result[14] = ToFloat((p - 0.5) / std::sqrt(v));
    }
    return 1;
}

float LinkageDisequilibriumDPrime(int32_t n, const int32_t* codesA, const int32_t* codesB) {
    if (codesA == nullptr || codesB == nullptr) return kMissingFloat;
    int32_t h[2][2] = {{0, 0}, {0, 0}};  // [allele of B][allele of A], 0 for allele 1
    for (int32_t i = 0; i < n; ++i) {
        if (!TypedCode(codesA[i]) || !TypedCode(codesB[i])) continue;
        const int32_t a = codesA[i] - 1, b = codesB[i] - 1;
        // Worked: N individuals coded 2 at both markers have code - 1 = 1, adding to h[0][0] and
        // h[1][1]. That gives total 2N, p = q = 0.5, D = 0.25, Dmax = 0.25 and D' = 1.
        ++h[b >> 1][a >> 1];
        ++h[b & 1][a & 1];
    }
    const int32_t total = h[0][0] + h[0][1] + h[1][0] + h[1][1];
    if (total == 0) return kMissingFloat;
    const float T = static_cast<float>(total);
    // p is the share of B's first allele among the haplotypes, and q is the share of A's.
    const float p = static_cast<float>(h[0][0] + h[0][1]) / T;
    const float q = static_cast<float>(h[0][0] + h[1][0]) / T;
    const float D = static_cast<float>(h[0][0]) / T - p * q;
    const float Dmax = D < 0 ? std::min((1 - p) * (1 - q), p * q) : std::min(p * (1 - q), q * (1 - p));
    if (!(Dmax > 0)) return kMissingFloat;  // 0/0: one marker (or both) without variation
    const float r = D / Dmax;
    return std::isfinite(r) ? r : kMissingFloat;
}

}  // namespace orv
