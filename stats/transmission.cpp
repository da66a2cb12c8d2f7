// Genotype transmission probabilities: one marker (1, 0.5, 0.25 or 0) and two markers
// taken jointly with a recombination fraction; tabulated up to a size bound, otherwise
// computed per triple.
#include <new>

#include "stats/kernel.h"

namespace orv {

namespace {

// One marker: alleles (a1, a2) of the parents and (c1, c2) of the child, single precision.
float OneLocus(int32_t f1, int32_t f2, int32_t m1, int32_t m2, int32_t c1, int32_t c2) {
    // Father's alleles fill the child's first slot and mother's the second; each heterozygous
    // parent halves the chance of passing any one allele.
    const bool fHet = f1 != f2, mHet = m1 != m2;
    float x = ((c1 == f1 || c1 == f2) && (c2 == m1 || c2 == m2)) ? 1.0f : 0.0f;
    if (x != 0.0f) {
        if (fHet) x *= 0.5f;
        if (mHet) x *= 0.5f;
    }
    float y = 0.0f;
    // The swapped assignment (c2 from father, c1 from mother) counts only for a heterozygous
    // child, so a homozygote is not counted twice. Example: father 0/1, mother 0/0, child 0/1
    // gives x = 0 and y = 0.5, so 0.5.
    if (c1 != c2 && (c2 == f1 || c2 == f2) && (c1 == m1 || c1 == m2)) {
        y = 1.0f;
        if (fHet) y *= 0.5f;
        if (mHet) y *= 0.5f;
    }
    return x + y;
}

// Genotype g is the pair (i, j) with i <= j taken in row order; for two alleles, 0 is (0,0), 1 is
// (0,1) and 2 is (1,1). Entries are laid out as (g1 * G + g2) * G + c, so G must equal
// nAlleles(nAlleles+1)/2.
void FillOneLocus(float* table, int32_t nAlleles, int32_t G) {
    std::vector<int32_t> a1(static_cast<size_t>(G)), a2(static_cast<size_t>(G));
    int32_t g = 0;
    for (int32_t i = 0; i < nAlleles; ++i)
        for (int32_t j = i; j < nAlleles; ++j, ++g) a1[g] = i, a2[g] = j;
    size_t at = 0;
    for (int32_t g1 = 0; g1 < G; ++g1)
        for (int32_t g2 = 0; g2 < G; ++g2)
            for (int32_t c = 0; c < G; ++c) table[at++] = OneLocus(a1[g1], a2[g1], a1[g2], a2[g2], a1[c], a2[c]);
}

// Two markers: a parent with haplotypes (p1, p2) passes haplotype t with this factor.
struct Parent {
    int32_t h1, h2;
    bool doubleHet;
    int32_t rec1, rec2;  // recombinant haplotypes of a double heterozygote
};

// A haplotype h encodes first-marker allele h / K2 and second-marker allele h % K2. Recombinants
// swap the second alleles: with K2 = 2, haplotypes 0 and 3 give rec1 = 1 and rec2 = 2.
Parent MakeParent(int32_t h1, int32_t h2, int32_t K2) {
    const int32_t a1 = h1 / K2, b1 = h1 % K2, a2 = h2 / K2, b2 = h2 % K2;
    Parent p{h1, h2, a1 != a2 && b1 != b2, a1 * K2 + b2, a2 * K2 + b1};
    return p;
}

double Factor(const Parent& p, int32_t t, double theta) {
    // Only a parent heterozygous at both markers splits between parental (1 - theta) and
    // recombinant (theta) haplotypes; otherwise its own haplotypes pass whole.
    if (t == p.h1 || t == p.h2) return p.doubleHet ? 1.0 - theta : 1.0;
    if (p.doubleHet && (t == p.rec1 || t == p.rec2)) return theta;
    return 0.0;
}

float TwoLocus(const Parent& father, const Parent& mother, int32_t c1, int32_t c2, double theta) {
    double x = 1.0, y = 1.0;
    if (father.h1 != father.h2) x *= 0.5, y *= 0.5;
    if (mother.h1 != mother.h2) x *= 0.5, y *= 0.5;
    x *= Factor(father, c1, theta);
    // The mother's factor is skipped once the father's has made x effectively zero.
    if (x > 1e-10) x *= Factor(mother, c2, theta);
    // A homozygous child has one assignment only, so y is dropped.
    if (c1 == c2) {
        y = 0.0;
    } else {
        y *= Factor(father, c2, theta);
        if (y > 1e-10) y *= Factor(mother, c1, theta);
    }
    return static_cast<float>(x + y);
}

void FillTwoLocus(float* table, int32_t K2, int32_t K1, int32_t G, float theta) {
    const int32_t H = K1 * K2;
    std::vector<int32_t> h1(static_cast<size_t>(G)), h2(static_cast<size_t>(G));
    int32_t g = 0;
    for (int32_t i = 0; i < H; ++i)
        for (int32_t j = i; j < H; ++j, ++g) h1[g] = i, h2[g] = j;
    size_t at = 0;
    for (int32_t g1 = 0; g1 < G; ++g1) {
        const Parent father = MakeParent(h1[g1], h2[g1], K2);
        for (int32_t g2 = 0; g2 < G; ++g2) {
            const Parent mother = MakeParent(h1[g2], h2[g2], K2);
            for (int32_t c = 0; c < G; ++c) table[at++] = TwoLocus(father, mother, h1[c], h2[c], theta);
        }
    }
}

// G is int64 so that G cubed does not overflow before the comparison.
bool WithinBound(int64_t G) { return G > 0 && G * G * G <= kMaxTransmissionEntries; }

TransmissionTable Allocate(int64_t G) {
    TransmissionTable t;
    if (!WithinBound(G)) return t;
    // With nothrow a failed allocation leaves data null, and genotypes is then not set.
    t.data.reset(new (std::nothrow) float[static_cast<size_t>(G * G * G)]);
    if (t.data) t.genotypes = static_cast<int32_t>(G);
    return t;
}

}  // namespace

TransmissionTable BuildTransmissionTable(int32_t nAlleles) {
    if (nAlleles < 1) return {};
    // Unordered allele pairs: for example, 3 alleles give 6 genotypes.
    const int64_t G = static_cast<int64_t>(nAlleles) * (nAlleles + 1) / 2;
    TransmissionTable t = Allocate(G);
    if (t.data) FillOneLocus(t.data.get(), nAlleles, t.genotypes);
    return t;
}

TransmissionTable BuildTransmissionTable(int32_t K2, int32_t K1, float theta) {
    if (K1 < 1 || K2 < 1) return {};
    // H counts haplotypes, which are the two-marker allele combinations.
    const int64_t H = static_cast<int64_t>(K1) * K2;
    TransmissionTable t = Allocate(H * (H + 1) / 2);
    if (t.data) FillTwoLocus(t.data.get(), K2, K1, t.genotypes, theta);
    return t;
}

float OneLocusTransmissionProbability(int32_t g1, int32_t g2, int32_t c) {
    const int32_t* a1 = g_pGenotypeAllele1;
    const int32_t* a2 = g_pGenotypeAllele2;
    return OneLocus(a1[g1], a2[g1], a1[g2], a2[g2], a1[c], a2[c]);
}

float TransmissionProbability(int32_t g1, int32_t g2, int32_t c, float theta) {
    // Every mode other than 2 takes the one-marker path and ignores theta.
    if (g_nLocusMode != 2) return OneLocusTransmissionProbability(g1, g2, c);
    // The global stores each genotype's two haplotypes as consecutive entries at 2g and 2g + 1.
    const int32_t* hp = g_pHaplotypePairs;
    const int32_t K2 = g_nAlleles2;
    return TwoLocus(MakeParent(hp[2 * g1], hp[2 * g1 + 1], K2), MakeParent(hp[2 * g2], hp[2 * g2 + 1], K2), hp[2 * c],
                    hp[2 * c + 1], theta);
}

}  // namespace orv
