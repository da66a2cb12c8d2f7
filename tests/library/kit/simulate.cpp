/*
 * Simulates reproducible nuclear-family samples with a splitmix64 generator. There are three
 * simulators: one trait under a major gene, two traits under one or two linked loci, and one trait
 * with MZ and DZ twin pairs correlated within a family. Each simulator seeds its own Rng, builds
 * each family with NuclearFamily, draws founder alleles, passes them to the children and adds
 * normal residuals. All draws come from one Rng in a fixed order, so reordering any draw changes
 * every later family of a seed.
 */
#include "kit/simulate.h"

#include <algorithm>
#include <cmath>

#include "kit/oracle.h"

namespace kit {

MajorGeneModel MajorGeneModel::Of(double p, double m0, double m1, double m2, double var) {
    MajorGeneModel m;
    m.p = p;
    m.mean[0] = m0;
    m.mean[1] = m1;
    m.mean[2] = m2;
    m.var[0] = m.var[1] = m.var[2] = var;
    return m;
}

// One splitmix64 step: the state advances by a fixed odd increment and two xor-shift-multiply
// rounds mix it.
uint64_t Rng::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53 give a double in [0, 1) that may be 0 but never 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

// Truncation gives 0..n-1 for n > 0; n = 3 with a uniform of 0.7 gives 2.
int Rng::Below(int n) { return static_cast<int>(Uniform() * n); }

double Rng::Normal() {
    // u1 is redrawn while zero since log(0) is not finite; only the cosine branch is returned.
    double u1 = Uniform();
    while (u1 <= 0.0) u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::vector<Pedigree> SimulateNuclearFamilies(int families, const MajorGeneModel& model, uint64_t seed,
                                              int minChildren, int maxChildren) {
    Rng rng(seed);
    std::vector<Pedigree> peds;
    peds.reserve(static_cast<size_t>(families));
    for (int f = 0; f < families; ++f) {
        const int children = minChildren + rng.Below(maxChildren - minChildren + 1);
        Pedigree p = NuclearFamily(children);
        int alleles[2][2];  // per parent, 1 = A1
        for (auto& parent : alleles)
            for (int& a : parent) a = rng.Uniform() < model.p ? 1 : 0;
        for (size_t i = 0; i < p.members.size(); ++i) {
            Member& m = p.members[i];
            int a1 = 0;
            if (i < 2) {
                a1 = alleles[i][0] + alleles[i][1];
            } else {
                a1 = alleles[0][rng.Below(2)] + alleles[1][rng.Below(2)];
                m.sex = 1 + rng.Below(2);
            }
            // a1 counts A1 alleles, so the genotype counts A2: two A1 give 0 (A1A1), matching the
            // order of mean.
            m.genotype = 2 - a1;
            m.value = static_cast<float>(model.mean[m.genotype] + std::sqrt(model.var[m.genotype]) * rng.Normal());
        }
        peds.push_back(std::move(p));
    }
    return peds;
}

}  // namespace kit

namespace kit {

namespace {

// Haplotype frequencies h[a][b] (allele 0 = A1 or B1) of allele frequencies p,
// q and standardized disequilibrium dPrime.
void HaplotypeFrequencies(double p, double q, double dPrime, double (&h)[2][2]) {
    // Scaling D' by the largest |D| allowed for its sign keeps all four frequencies in [0, 1] for
    // D' in [-1, 1]; p = q = 0.5 and D' = 1 give h = {{0.5, 0}, {0, 0.5}}.
    const double dmax = dPrime >= 0 ? std::min(p * (1 - q), (1 - p) * q) : std::min(p * q, (1 - p) * (1 - q));
    const double D = dPrime * dmax;
    h[0][0] = p * q + D;
    h[0][1] = p * (1 - q) - D;
    h[1][0] = (1 - p) * q - D;
    h[1][1] = (1 - p) * (1 - q) + D;
}

}  // namespace

std::vector<Pedigree> SimulateTwoTraitFamilies(int families, const TwoTraitSimulation& model, uint64_t seed,
                                               int minChildren, int maxChildren, std::vector<int>* locus2) {
    Rng rng(seed);
    double h[2][2];
    HaplotypeFrequencies(model.first.p, model.second.p, model.dPrime, h);
    // Cleared, so locus2 lines up with this call's members only.
    if (locus2 != nullptr) locus2->clear();
    std::vector<Pedigree> peds;
    peds.reserve(static_cast<size_t>(families));
    for (int f = 0; f < families; ++f) {
        const int children = minChildren + rng.Below(maxChildren - minChildren + 1);
        Pedigree p = NuclearFamily(children);
        // Per parent two haplotypes (locus-1 allele, locus-2 allele); 0 = A1 / B1.
        int hap[2][2][2];
        for (auto& parent : hap)
            for (auto& hp : parent) {
                if (model.twoLoci) {
                    const double u = rng.Uniform();
                    // One uniform picks a haplotype from the cumulative frequencies; k / 2 is the
                    // locus-1 allele and k % 2 the locus-2 allele, so k = 2 is A2 with B1.
                    const int k = u < h[0][0] ? 0 : u < h[0][0] + h[0][1] ? 1 : u < h[0][0] + h[0][1] + h[1][0] ? 2 : 3;
                    hp[0] = k / 2;
                    hp[1] = k % 2;
                } else {
                    hp[0] = hp[1] = rng.Uniform() < model.first.p ? 0 : 1;
                }
            }
        for (size_t i = 0; i < p.members.size(); ++i) {
            Member& m = p.members[i];
            int a = 0, b = 0;  // counts of A2, B2
            if (i < 2) {
                a = hap[i][0][0] + hap[i][1][0];
                b = hap[i][0][1] + hap[i][1][1];
            } else {
                m.sex = 1 + rng.Below(2);
                for (int parent = 0; parent < 2; ++parent) {
                    const int first = rng.Below(2);
                    // Locus 1 comes from the chosen haplotype and locus 2 from the other one when
                    // recombinant; with one locus no uniform is drawn here and index 0 is read, so
                    // b equals a.
                    const bool recombinant = model.twoLoci && rng.Uniform() < model.theta;
                    a += hap[parent][first][0];
                    b += hap[parent][recombinant ? 1 - first : first][model.twoLoci ? 1 : 0];
                }
            }
            m.genotype = a;
            const int g2 = model.twoLoci ? b : a;
            if (locus2 != nullptr) locus2->push_back(g2);
            const double e1 = rng.Normal();
            // Adding a fresh normal with weight sqrt(1 - cross^2) keeps unit variance and gives
            // correlation cross with e1, e.g. weights 0.6 and 0.8 for cross = 0.6.
            const double e2 = model.cross * e1 + std::sqrt(1.0 - model.cross * model.cross) * rng.Normal();
            m.value = static_cast<float>(model.first.mean[a] + std::sqrt(model.first.var[a]) * e1);
            m.value2 = static_cast<float>(model.second.mean[g2] + std::sqrt(model.second.var[g2]) * e2);
        }
        peds.push_back(std::move(p));
    }
    return peds;
}

std::vector<Pedigree> SimulateTwinFamilies(int families, const MajorGeneModel& model, double sib, double mz,
                                           double dz, uint64_t seed, std::vector<int>& twinCodes, int minChildren,
                                           int maxChildren) {
    Rng rng(seed);
    twinCodes.clear();
    std::vector<Pedigree> peds;
    peds.reserve(static_cast<size_t>(families));
    for (int f = 0; f < families; ++f) {
        const int children = minChildren + rng.Below(maxChildren - minChildren + 1);
        Pedigree p = NuclearFamily(children);
        const int n = static_cast<int>(p.members.size());
        // Kinds rotate with the family index, so families 0, 3, 6 get MZ pairs and 1, 4, 7 DZ
        // pairs; codes[2] and codes[3] need at least two children.
        const int kind = f % 3;  // 0 MZ pair, 1 DZ pair, 2 none
        std::vector<int> codes(static_cast<size_t>(n), 0);
        // Codes are unique per family, f + 1 for MZ and its negative for DZ, so equal codes mark
        // co-twins and the sign gives the kind.
        if (kind == 0) codes[2] = codes[3] = f + 1;
        if (kind == 1) codes[2] = codes[3] = -(f + 1);
        int alleles[2][2];
        for (auto& parent : alleles)
            for (int& a : parent) a = rng.Uniform() < model.p ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            Member& m = p.members[static_cast<size_t>(i)];
            if (i < 2) {
                m.genotype = alleles[i][0] + alleles[i][1];
            } else if (i == 3 && kind == 0) {
                m.genotype = p.members[2].genotype;
                m.sex = p.members[2].sex;
            } else {
                m.genotype = alleles[0][rng.Below(2)] + alleles[1][rng.Below(2)];
                m.sex = 1 + rng.Below(2);
            }
        }
        // Correlation matrix of the precision pattern, then a Cholesky factor.
        std::vector<double> A(static_cast<size_t>(n * n), 0.0), S, C(static_cast<size_t>(n * n));
        // Precision pattern: unit diagonal, and among children -mz, -dz or -sib; parents get no
        // off-diagonal term and stay independent.
        for (int i = 0; i < n; ++i) A[static_cast<size_t>(i * n + i)] = 1.0;
        for (int i = 2; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const double c = codes[static_cast<size_t>(i)] != 0 && codes[static_cast<size_t>(i)] == codes[static_cast<size_t>(j)]
                                     ? (codes[static_cast<size_t>(i)] > 0 ? mz : dz)
                                     : sib;
                A[static_cast<size_t>(i * n + j)] = A[static_cast<size_t>(j * n + i)] = -c;
            }
        Invert(A, n, S);
        // Scaling S to unit diagonal gives the correlation matrix; for two children with
        // coefficient 0.5, S = {{4/3, 2/3}, {2/3, 4/3}} and the correlation is 0.5.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                C[static_cast<size_t>(i * n + j)] =
                    S[static_cast<size_t>(i * n + j)] / std::sqrt(S[static_cast<size_t>(i * n + i)] * S[static_cast<size_t>(j * n + j)]);
        std::vector<double> L(static_cast<size_t>(n * n), 0.0);
        // Cholesky factor L with C = L L^T, filled row by row; it exists only when C is positive
        // definite.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                double v = C[static_cast<size_t>(i * n + j)];
                for (int k = 0; k < j; ++k) v -= L[static_cast<size_t>(i * n + k)] * L[static_cast<size_t>(j * n + k)];
                L[static_cast<size_t>(i * n + j)] = i == j ? std::sqrt(v) : v / L[static_cast<size_t>(j * n + j)];
            }
        std::vector<double> z(static_cast<size_t>(n));
        for (double& v : z) v = rng.Normal();
        // e is row i of L times z, so the residuals have correlation C and unit variance.
        for (int i = 0; i < n; ++i) {
            double e = 0.0;
            for (int k = 0; k <= i; ++k) e += L[static_cast<size_t>(i * n + k)] * z[static_cast<size_t>(k)];
            Member& m = p.members[static_cast<size_t>(i)];
            m.value = static_cast<float>(model.mean[m.genotype] + std::sqrt(model.var[m.genotype]) * e);
        }
        // Codes are appended per family in member order, matching the sample order.
        twinCodes.insert(twinCodes.end(), codes.begin(), codes.end());
        peds.push_back(std::move(p));
    }
    return peds;
}

}  // namespace kit
