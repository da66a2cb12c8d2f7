/*
 * Computes brute-force likelihoods by enumerating, in parents-first order, every member's ordered
 * haplotype pair. Founders are weighted by haplotype-pair frequencies and children by Pass for
 * each parent, and the products are summed over the whole recursion. TraitMarkerHaplotypes,
 * FounderPairs and MarkerPairHaplotypes turn allele frequencies and disequilibria into the tables
 * carried by TwoLocusModel and MarkerPairModel. TwoLocusLogLikelihood also multiplies in each
 * couple's mating weight and a multivariate normal density of the measured trait values, cached by
 * those members' genotypes. Each likelihood is the log of the total, minus infinity when no
 * assignment has positive weight.
 */
#include "kit/linkage_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "kit/oracle.h"

namespace kit {

void TraitMarkerHaplotypes(double p0, const std::vector<double>& q, const std::vector<double>& dPrime,
                           double (&f)[2][5]) {
    const int A = static_cast<int>(q.size());
    for (auto& row : f)
        for (double& v : row) v = 0.0;
    double sum = 0.0;
    for (int i = 0; i < A; ++i) {
        double D = 0.0;
        // Every allele but the last gets D' times its room and the last takes minus their sum, so
        // the D sum to zero: f[0][i] + f[1][i] = q[i] and f[0] sums to p0 when q sums to 1.
        // Missing dPrime entries count as 0. Example: p0 = 0.5, q = {0.5, 0.5}, dPrime = {1} gives
        // dmax = 0.25, f[0] = {0.5, 0}, f[1] = {0, 0.5}.
        if (i < A - 1) {
            const double d = i < static_cast<int>(dPrime.size()) ? dPrime[i] : 0.0;
            // D' = D / Dmax, Dmax the room left by the sign of D.
            const double dmax =
                d > 0 ? std::min(p0 * (1 - q[i]), (1 - p0) * q[i]) : std::min(p0 * q[i], (1 - p0) * (1 - q[i]));
            D = d * dmax;
            sum += D;
        } else {
            D = -sum;
        }
        f[0][i] = p0 * q[i] + D;
        f[1][i] = (1 - p0) * q[i] - D;
    }
}

void FounderPairs(const double (&f)[2][5], const std::vector<PairDeviation>& deviations, double (&pair)[10][10]) {
    double dev[10][10] = {};
    // Haplotype h decodes as trait allele h / 5 and marker allele h % 5, the inverse of
    // TraitHaplotype.
    auto fr = [&](int h) { return f[h / 5][h % 5]; };
    for (const PairDeviation& d : deviations) {
        const int h1 = TraitHaplotype(d.t1, d.m1), h2 = TraitHaplotype(d.t2, d.m2);
        const double f1 = fr(h1), f2 = fr(h2);
        const double W = d.w > 0 ? d.w * (std::min(f1, f2) - f1 * f2) : d.w * std::min(f1 * f2, (1 - f1) * (1 - f2));
        // A later deviation for the same pair overwrites an earlier one; a pair of a haplotype
        // with itself is overwritten by the diagonal step below.
        dev[h1][h2] = dev[h2][h1] = W;
    }
    for (int h = 0; h < 10; ++h) {
        double s = 0.0;
        for (int k = 0; k < 10; ++k)
            if (k != h) s += dev[h][k];
        // Each row of dev now sums to zero, so summing pair[a][b] over b gives back fr(a) when the
        // frequencies sum to 1.
        dev[h][h] = -s;
    }
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) pair[a][b] = fr(a) * fr(b) + dev[a][b];
}

namespace {

// Members in an order where parents come before their children.
std::vector<int> ParentsFirst(const Pedigree& ped) {
    const int n = static_cast<int>(ped.members.size());
    std::vector<int> order;
    std::vector<bool> placed(static_cast<size_t>(n), false);
    // Sweeps repeat until every member is placed; a child can be placed in the same sweep as its
    // parents if it comes after them. Only father == 0 marks a founder. Every non-founder's
    // parents must be members of an acyclic pedigree, or the sweeps never end.
    while (static_cast<int>(order.size()) < n) {
        for (int i = 0; i < n; ++i) {
            if (placed[i]) continue;
            const Member& m = ped.members[i];
            if (m.father == 0 || (placed[m.father - 1] && placed[m.mother - 1])) {
                placed[i] = true;
                order.push_back(i);
            }
        }
    }
    return order;
}

// Twice the probability that a parent with haplotypes (t1, m1), (t2, m2)
// passes the haplotype (t, m).
double Pass(int t1, int m1, int t2, int m2, int t, int m, double theta) {
    // The 0.5 per haplotype is the chance of passing that haplotype's trait allele, so the results
    // over all (t, m) sum to 1. Example: a parent with haplotypes (0, 0), (1, 1) passes (0, 1)
    // with 0.5 theta.
    double p = 0.0;
    // The parent passes the first locus of haplotype k and the second locus of
    // the same haplotype (no recombination) or of the other one.
    for (int k = 0; k < 2; ++k) {
        const int tk = k == 0 ? t1 : t2;
        const int own = k == 0 ? m1 : m2;
        const int other = k == 0 ? m2 : m1;
        if (tk != t) continue;
        if (own == m) p += 0.5 * (1 - theta);
        if (other == m) p += 0.5 * theta;
    }
    return p;
}

bool Matches(const MarkerLocus& locus, int type, int a, int b) {
    // A negative type is untyped and matches every pair; a typed genotype matches in either allele
    // order.
    if (type < 0) return true;
    const int x = locus.table[2 * type], y = locus.table[2 * type + 1];
    return (x == a && y == b) || (x == b && y == a);
}

std::vector<std::pair<int, int>> Couples(const Pedigree& ped) {
    std::vector<std::pair<int, int>> out;
    for (const Member& m : ped.members) {
        if (m.father == 0) continue;
        const std::pair<int, int> c{m.father - 1, m.mother - 1};
        // Each couple is listed once however many children it has, as 0-based indices in member
        // order; a founder without children belongs to no couple.
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

}  // namespace

double TwoLocusLogLikelihood(const Pedigree& ped, const std::vector<int>& types, const TwoLocusModel& model) {
    const int n = static_cast<int>(ped.members.size());
    const int A = model.locus->alleles;
    Model corrModel;
    corrModel.spouse = model.spouse;
    corrModel.parentOffspring = model.parentOffspring;
    corrModel.sib = model.sib;
    // The correlation covers only measured members: corr.members holds their indices, and Cinv is
    // measured x measured, row-major.
    const Correlation corr = BuildCorrelation(ped, corrModel);
    const int measured = static_cast<int>(corr.members.size());
    const auto couples = Couples(ped);
    const std::vector<int> order = ParentsFirst(ped);

    // Log density of the measured members' values given everybody's (a, g).
    std::map<uint64_t, double> memo;
    std::vector<double> dense;
    // 9^7 is about 4.8 million doubles; beyond seven measured members the map is used instead.
    // HUGE_VAL marks a slot not yet computed.
    if (measured <= 7) dense.assign(static_cast<size_t>(std::pow(9.0, measured) + 0.5), HUGE_VAL);
    auto density = [&](const std::vector<int>& a, const std::vector<int>& g) {
        uint64_t key = 0;
        // One base-9 digit, a * 3 + g, per measured member. Since the density depends on nothing
        // else, it is computed once per such combination across all the haplotype assignments that
        // share it.
        for (int i : corr.members) key = key * 9 + static_cast<uint64_t>(a[i] * 3 + g[i]);
        if (!dense.empty() && dense[key] != HUGE_VAL) return dense[key];
        if (dense.empty()) {
            auto it = memo.find(key);
            if (it != memo.end()) return it->second;
        }
        double logD = 0.0;
        std::vector<double> r(static_cast<size_t>(measured));
        for (int x = 0; x < measured; ++x) {
            const int i = corr.members[x];
            const double sd = model.sd[a[i]][g[i]];
            r[x] = (ped.members[i].value - model.mean(i, a[i], g[i])) / sd;
            logD += std::log(kDensityConstant / sd);
        }
        double quad = 0.0;
        for (int x = 0; x < measured; ++x)
            for (int y = 0; y < measured; ++y) quad += r[x] * corr.Cinv[x * measured + y] * r[y];
        // With no measured member the log density stays 0, so the density is 1.
        if (measured > 0) logD += -0.5 * std::log(corr.det) - 0.5 * quad;
        if (!dense.empty())
            dense[key] = logD;
        else
            memo[key] = logD;
        return logD;
    };

    // Each member's ordered haplotypes (paternal, maternal) and unlinked genotype.
    std::vector<int> ha(static_cast<size_t>(n)), hb(static_cast<size_t>(n)), a(static_cast<size_t>(n), 0),
        g(static_cast<size_t>(n));
    double total = 0.0;
    // w is the product of founder and transmission probabilities so far; a zero weight cuts the
    // branch.
    std::function<void(int, double)> visit = [&](int pos, double w) {
        if (w == 0.0) return;
        if (pos == n) {
            double m = w;
            for (const auto& c : couples)
                m *= model.unlinked != 0 ? model.mating[a[c.first]][a[c.second]]
                                         : model.mating[g[c.first]][g[c.second]];
            if (m == 0.0) return;
            total += m * std::exp(density(a, g));
            return;
        }
        const int i = order[pos];
        const Member& mem = ped.members[i];
        int aLo = 0, aHi = 0;
        // Range of the unlinked genotype u: just 0 with no unlinked gene, 0 to 2 when summed, and
        // the member's fixed value when fixed.
        if (model.unlinked == 1) aHi = 2;
        if (model.unlinked == 2) aLo = aHi = model.fixedUnlinked[i];
        // Here x and y encode trait allele * A + marker allele, while ha and hb store the
        // TraitHaplotype form (trait * 5 + marker) that the children's Pass calls decode.
        for (int x = 0; x < 2 * A; ++x)
            for (int y = 0; y < 2 * A; ++y) {
                const int tx = x / A, mx = x % A, ty = y / A, my = y % A;
                if (!Matches(*model.locus, types[i], mx, my)) continue;
                double p;
                if (mem.father == 0) {
                    p = model.pair[TraitHaplotype(tx, mx)][TraitHaplotype(ty, my)];
                } else {
                    const int f = mem.father - 1, mo = mem.mother - 1;
                    const int ft1 = ha[f] / 5, fm1 = ha[f] % 5, ft2 = hb[f] / 5, fm2 = hb[f] % 5;
                    const int mt1 = ha[mo] / 5, mm1 = ha[mo] % 5, mt2 = hb[mo] / 5, mm2 = hb[mo] % 5;
                    p = Pass(ft1, fm1, ft2, fm2, tx, mx, model.thetaFather) *
                        Pass(mt1, mm1, mt2, mm2, ty, my, model.thetaMother);
                }
                if (p == 0.0) continue;
                ha[i] = TraitHaplotype(tx, mx);
                hb[i] = TraitHaplotype(ty, my);
                // Linked genotype as the count of A2 alleles: 0 A1A1, 1 A1A2, 2 A2A2.
                g[i] = tx + ty;
                for (int u = aLo; u <= aHi; ++u) {
                    double q = p;
                    if (model.unlinked != 0) {
                        // Founders weigh unlinkedFreq only when the gene is summed. Children weigh
                        // the transmission from their parents' unlinked genotypes in both unlinked
                        // modes, which needs the parents visited first.
                        if (mem.father == 0)
                            q *= model.unlinked == 1 ? model.unlinkedFreq[u] : 1.0;
                        else
                            q *= model.unlinkedTrans[a[mem.father - 1]][a[mem.mother - 1]][u];
                    }
                    a[i] = u;
                    visit(pos + 1, w * q);
                }
            }
    };
    visit(0, 1.0);
    return std::log(total);
}

double MarkerLogProbability(const Pedigree& ped, const std::vector<int>& types, const MarkerLocus& locus,
                            const std::vector<double>& q) {
    const int n = static_cast<int>(ped.members.size());
    const int A = locus.alleles;
    const std::vector<int> order = ParentsFirst(ped);
    std::vector<int> pa(static_cast<size_t>(n)), ma(static_cast<size_t>(n));
    double total = 0.0;
    std::function<void(int, double)> visit = [&](int pos, double w) {
        if (pos == n) {
            total += w;
            return;
        }
        const int i = order[pos];
        const Member& mem = ped.members[i];
        for (int x = 0; x < A; ++x)
            for (int y = 0; y < A; ++y) {
                if (!Matches(locus, types[i], x, y)) continue;
                double p;
                if (mem.father == 0) {
                    p = q[x] * q[y];
                } else {
                    const int f = mem.father - 1, mo = mem.mother - 1;
                    // Each parent passes either allele with chance 0.5. Example: father (0, 1),
                    // mother (0, 0), child (0, 0) gives 0.5 * 1 * 0.5 * 2 = 0.5.
                    p = 0.5 * ((pa[f] == x) + (ma[f] == x)) * 0.5 * ((pa[mo] == y) + (ma[mo] == y));
                }
                if (p == 0.0) continue;
                pa[i] = x;
                ma[i] = y;
                visit(pos + 1, w * p);
            }
    };
    visit(0, 1.0);
    return std::log(total);
}

void MarkerPairHaplotypes(const std::vector<double>& p, const std::vector<double>& q,
                          const std::vector<std::vector<double>>& dPrime, double (&H)[5][5]) {
    const int A1 = static_cast<int>(p.size()), A2 = static_cast<int>(q.size());
    double D[5][5] = {};
    for (int s = 0; s < A1 - 1; ++s)
        for (int t = 0; t < A2 - 1; ++t) {
            const double d = s < static_cast<int>(dPrime.size()) && t < static_cast<int>(dPrime[s].size())
                                 ? dPrime[s][t]
                                 : 0.0;
            const double dmax =
                d > 0 ? std::min(p[s] * (1 - q[t]), (1 - p[s]) * q[t]) : std::min(p[s] * q[t], (1 - p[s]) * (1 - q[t]));
            D[s][t] = d * dmax;
        }
    for (int s = 0; s < A1 - 1; ++s) {
        double r = 0.0;
        for (int t = 0; t < A2 - 1; ++t) r += D[s][t];
        // The last column takes minus each row's sum.
        D[s][A2 - 1] = -r;
    }
    for (int t = 0; t < A2; ++t) {
        double c = 0.0;
        for (int s = 0; s < A1 - 1; ++s) c += D[s][t];
        // The last row takes minus each column's sum, last column included, so every row and
        // column of D sums to zero and H keeps the marginals p and q. Example: p = q = {0.5, 0.5},
        // dPrime = {{1}} gives H = {{0.5, 0}, {0, 0.5}}.
        D[A1 - 1][t] = -c;
    }
    for (int s = 0; s < 5; ++s)
        for (int t = 0; t < 5; ++t) H[s][t] = s < A1 && t < A2 ? p[s] * q[t] + D[s][t] : 0.0;
}

double MarkerPairLogLikelihood(const Pedigree& ped, const std::vector<int>& types1, const std::vector<int>& types2,
                               const MarkerPairModel& model) {
    const int n = static_cast<int>(ped.members.size());
    const int A1 = model.first->alleles, A2 = model.second->alleles;
    const std::vector<int> order = ParentsFirst(ped);
    // Haplotype (x, y) of the two markers as x * 5 + y; member's (paternal, maternal).
    std::vector<int> ha(static_cast<size_t>(n)), hb(static_cast<size_t>(n));
    double total = 0.0;
    std::function<void(int, double)> visit = [&](int pos, double w) {
        if (pos == n) {
            total += w;
            return;
        }
        const int i = order[pos];
        const Member& mem = ped.members[i];
        for (int x = 0; x < A1 * A2; ++x)
            for (int y = 0; y < A1 * A2; ++y) {
                // Locally x is first allele * A2 + second allele; it is stored as x1 * 5 + x2
                // because Pass's callers decode with /5 and %5.
                const int x1 = x / A2, x2 = x % A2, y1 = y / A2, y2 = y % A2;
                if (!Matches(*model.first, types1[i], x1, y1) || !Matches(*model.second, types2[i], x2, y2)) continue;
                double p;
                if (mem.father == 0) {
                    // A founder's two haplotypes are independent, weighted only by H.
                    p = model.H[x1][x2] * model.H[y1][y2];
                } else {
                    const int f = mem.father - 1, mo = mem.mother - 1;
                    // The first marker takes the first locus's place in Pass, with each parent's
                    // sex-specific recombination fraction.
                    p = Pass(ha[f] / 5, ha[f] % 5, hb[f] / 5, hb[f] % 5, x1, x2, model.thetaFather) *
                        Pass(ha[mo] / 5, ha[mo] % 5, hb[mo] / 5, hb[mo] % 5, y1, y2, model.thetaMother);
                }
                if (p == 0.0) continue;
                ha[i] = x1 * 5 + x2;
                hb[i] = y1 * 5 + y2;
                visit(pos + 1, w * p);
            }
    };
    visit(0, 1.0);
    return std::log(total);
}

}  // namespace kit
