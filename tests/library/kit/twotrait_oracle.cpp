/*
 * Computes a reference two-trait pedigree likelihood by brute force. MakeTables turns a
 * TwoTraitModel into founder and transmission tables over 3 one-locus or 10 phased two-locus
 * states, plus maps from each state to the genotype acting on each trait. TwoTraitLogLikelihood
 * walks every joint state assignment and weights it by those tables, the couples' mating weights
 * and an optional factor. It multiplies each weight by one multivariate normal density of the
 * measured values and sums the terms in log space. Mendelian and AssortativeWeights fill a model's
 * one-locus transmission and mating tables.
 */
#include "kit/twotrait_oracle.h"

#include <cmath>
#include <limits>

#include "kit/oracle.h"

namespace kit {

// t is the chance that a parent of genotype 0, 1 or 2 passes the first allele; two parents of
// genotype 1 give the child 0.25, 0.5, 0.25.
void TwoTraitModel::Mendelian() {
    const double t[3] = {1.0, 0.5, 0.0};
    for (int f = 0; f < 3; ++f)
        for (int m = 0; m < 3; ++m) {
            trans[f][m][0] = t[f] * t[m];
            trans[f][m][1] = t[f] * (1 - t[m]) + t[m] * (1 - t[f]);
            trans[f][m][2] = (1 - t[f]) * (1 - t[m]);
        }
}

void AssortativeWeights(const double (&freq)[3], const double (&male)[3], const double (&female)[3], double a,
                        double (&out)[3][3]) {
    double V = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) V += freq[i] * freq[j] * (male[i] - female[j]) * (male[i] - female[j]);
    // a = 0 gives c = 0 and all weights 1; c is finite only for |a| < 1 and V > 0.
    const double c = -a / ((1 - a * a) * V);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = std::exp(c * (male[i] - female[j]) * (male[i] - female[j]));
}

namespace {

// A haplotype: locus-1 and locus-2 alleles, 0 (A1, B1) or 1 (A2, B2).
struct Hap {
    int a, b;
};

// The two haplotypes of two-locus state k: 3 x locus-1 + locus-2 genotype
// (each the number of second alleles), k = 4 the coupling and 9 the repulsion
// double heterozygote.
void HaplotypesOf(int k, Hap& h1, Hap& h2) {
    // State 9 is the only repulsion double heterozygote; otherwise the first haplotype takes
    // second alleles only where homozygous, so k = 4 gives coupling {0,0} and {1,1}.
    if (k == 9) {
        h1 = {0, 1};
        h2 = {1, 0};
        return;
    }
    const int a = k / 3, b = k % 3;
    h1 = {a == 2 ? 1 : 0, b == 2 ? 1 : 0};
    h2 = {a == 0 ? 0 : 1, b == 0 ? 0 : 1};
}

int StateOf(Hap x, Hap y) {
    const int a = x.a + y.a, b = x.b + y.b;
    // Ordered haplotype pairs collapse to states, with double heterozygotes split by phase.
    if (a == 1 && b == 1) return x.a == x.b ? 4 : 9;
    return 3 * a + b;
}

struct Tables {
    int states = 3;
    std::vector<double> founder;  // per state
    std::vector<double> trans;    // [f][m][c]
    std::vector<int> locus1, locus2;
};

Tables MakeTables(const TwoTraitModel& m) {
    Tables t;
    if (!m.twoLoci) {
        t.states = 3;
        // One locus: the model's own tables are copied flat, and both loci map to the single
        // genotype.
        t.founder.assign(m.freq, m.freq + 3);
        t.trans.resize(27);
        for (int f = 0; f < 3; ++f)
            for (int g = 0; g < 3; ++g)
                for (int c = 0; c < 3; ++c) t.trans[(f * 3 + g) * 3 + c] = m.trans[f][g][c];
        t.locus1 = t.locus2 = {0, 1, 2};
        return t;
    }
    t.states = 10;
    // Haplotype frequencies with disequilibrium D = D' x its largest magnitude.
    const double p = m.p, q = m.q;
    const double dmax = m.dPrime >= 0 ? std::min(p * (1 - q), (1 - p) * q) : std::min(p * q, (1 - p) * (1 - q));
    const double D = m.dPrime * dmax;
    double h[2][2] = {{p * q + D, p * (1 - q) - D}, {(1 - p) * q - D, (1 - p) * (1 - q) + D}};
    // Founder states sum ordered haplotype pairs, so state 4 gets 2 h00 h11 and the ten states
    // total 1.
    t.founder.assign(10, 0.0);
    for (int a1 = 0; a1 < 2; ++a1)
        for (int b1 = 0; b1 < 2; ++b1)
            for (int a2 = 0; a2 < 2; ++a2)
                for (int b2 = 0; b2 < 2; ++b2) t.founder[StateOf({a1, b1}, {a2, b2})] += h[a1][b1] * h[a2][b2];
    // Gametes of a state: the two haplotypes (1 - theta)/2 each, the two
    // recombinants theta/2 each.
    auto gametes = [&](int k, Hap (&g)[4], double (&w)[4]) {
        Hap x, y;
        HaplotypesOf(k, x, y);
        g[0] = x;
        g[1] = y;
        // Recombinants swap the locus-2 alleles; at a homozygous locus they equal the parentals,
        // and theta = 0.5 gives each gamete 1/4.
        g[2] = {x.a, y.b};
        g[3] = {y.a, x.b};
        w[0] = w[1] = (1 - m.theta) / 2;
        w[2] = w[3] = m.theta / 2;
    };
    t.trans.assign(1000, 0.0);
    for (int f = 0; f < 10; ++f)
        for (int g = 0; g < 10; ++g) {
            Hap gf[4], gm[4];
            double wf[4], wm[4];
            gametes(f, gf, wf);
            gametes(g, gm, wm);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) t.trans[(f * 10 + g) * 10 + StateOf(gf[i], gm[j])] += wf[i] * wm[j];
        }
    for (int k = 0; k < 10; ++k) {
        // State 9 maps to 1 at both loci, like state 4.
        t.locus1.push_back(k == 9 ? 1 : k / 3);
        t.locus2.push_back(k == 9 ? 1 : k % 3);
    }
    return t;
}

}  // namespace

double TwoTraitLogLikelihood(const Pedigree& ped, const TwoTraitModel& m) {
    const int n = static_cast<int>(ped.members.size());
    const Tables t = MakeTables(m);
    // Precision pattern over the 2n values, then the measured ones.
    const int R = 2 * n;
    std::vector<double> A(static_cast<size_t>(R) * R, 0.0);
    // Trait-1 values use rows 0..n-1 and trait-2 values rows n..2n-1; a member with father 0
    // counts as a founder, and repeated sets for one parent pair write the same value.
    for (int i = 0; i < R; ++i) A[i * R + i] = 1.0;
    auto set = [&](int i, int j, double v) { A[i * R + j] = A[j * R + i] = v; };
    for (int tr = 0; tr < 2; ++tr) {
        const int o = tr * n;
        const double spo = tr == 0 ? m.spouse1 : m.spouse2;
        const double po = tr == 0 ? m.po1 : m.po2;
        const double sib = tr == 0 ? m.sib1 : m.sib2;
        for (int i = 0; i < n; ++i) {
            const Member& mi = ped.members[i];
            if (mi.father == 0) continue;
            set(o + i, o + mi.father - 1, -po);
            set(o + i, o + mi.mother - 1, -po);
            set(o + mi.father - 1, o + mi.mother - 1, -spo);
            for (int j = i + 1; j < n; ++j) {
                const Member& mj = ped.members[j];
                if (mj.father == mi.father && mj.mother == mi.mother) set(o + i, o + j, -sib);
            }
        }
    }
    for (int i = 0; i < n; ++i) set(i, n + i, -m.cross);
    std::vector<int> rows;
    for (int i = 0; i < n; ++i)
        if (Measured(m.value1[i])) rows.push_back(i);
    for (int i = 0; i < n; ++i)
        if (Measured(m.value2[i])) rows.push_back(n + i);
    const int r = static_cast<int>(rows.size());
    std::vector<double> Cinv;
    double det = 1.0;
    // The pattern is restricted to the measured rows before inverting and scaling; with nothing
    // measured det stays 1 and quad is 0, leaving only genotype weights.
    if (r > 0) {
        std::vector<double> Ar(static_cast<size_t>(r) * r), S, C(static_cast<size_t>(r) * r);
        for (int a = 0; a < r; ++a)
            for (int b = 0; b < r; ++b) Ar[a * r + b] = A[rows[a] * R + rows[b]];
        Invert(Ar, r, S);
        for (int a = 0; a < r; ++a)
            for (int b = 0; b < r; ++b) C[a * r + b] = S[a * r + b] / std::sqrt(S[a * r + a] * S[b * r + b]);
        det = Determinant(C, r);
        Invert(C, r, Cinv);
    }
    std::vector<std::pair<int, int>> couples;
    for (const Member& mem : ped.members) {
        if (mem.father == 0) continue;
        const std::pair<int, int> c{mem.father - 1, mem.mother - 1};
        bool seen = false;
        // Couples are deduplicated so each pair's mating weights enter once, not once per child.
        for (const auto& d : couples) seen = seen || d == c;
        if (!seen) couples.push_back(c);
    }

    std::vector<double> terms;
    double top = -std::numeric_limits<double>::infinity();
    std::vector<int> g(static_cast<size_t>(n), 0);
    std::vector<double> res(static_cast<size_t>(r));
    for (;;) {
        double w = 1.0;
        // The loop stops once w is 0, skipping impossible assignments.
        for (int i = 0; i < n && w != 0.0; ++i) {
            const Member& mem = ped.members[i];
            if (mem.father == 0)
                w *= t.founder[g[i]];
            else
                w *= t.trans[(g[mem.father - 1] * t.states + g[mem.mother - 1]) * t.states + g[i]];
        }
        for (const auto& c : couples)
            w *= m.mating[t.locus1[g[c.first]]][t.locus1[g[c.second]]] *
                 m.mating2[t.locus2[g[c.first]]][t.locus2[g[c.second]]];
        if (m.factor)
            for (int i = 0; i < n && w != 0.0; ++i) w *= m.factor(i, t.locus1[g[i]]);
        if (w > 0.0) {
            // log w plus the log density of the standardised residuals under C, with each sd
            // entering as a Jacobian term.
            double logW = std::log(w) - 0.5 * std::log(det);
            for (int a = 0; a < r; ++a) {
                const int row = rows[a];
                const int i = row % n;
                if (row < n) {
                    const int gg = t.locus1[g[i]];
                    res[a] = (m.value1[i] - m.mean1(i, gg)) / m.sd1[gg];
                    logW += std::log(kDensityConstant / m.sd1[gg]);
                } else {
                    const int gg = t.locus2[g[i]];
                    res[a] = (m.value2[i] - m.mean2(i, gg)) / m.sd2[gg];
                    logW += std::log(kDensityConstant / m.sd2[gg]);
                }
            }
            double quad = 0.0;
            for (int a = 0; a < r; ++a)
                for (int b = 0; b < r; ++b) quad += res[a] * Cinv[a * r + b] * res[b];
            logW -= 0.5 * quad;
            terms.push_back(logW);
            top = std::max(top, logW);
        }
        size_t k = 0;
        while (k < g.size() && ++g[k] == t.states) g[k++] = 0;
        if (k == g.size()) break;
    }
    double s = 0.0;
    // Subtracting the largest term avoids underflow; with no positive weight, terms is empty and
    // the result is minus infinity.
    for (double v : terms) s += std::exp(v - top);
    return top + std::log(s);
}

}  // namespace kit
