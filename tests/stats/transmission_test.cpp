// Transmission tables against gamete enumeration written here.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "kernel_fixture.h"

namespace orv::kerneltest {
namespace {

class Transmission : public KernelTest {};

// Probability of child genotype c from parents g1, g2 of one marker: each parent passes
// either allele with probability 1/2, independently.
double EnumerateOneLocus(int32_t g1, int32_t g2, int32_t c, int32_t n) {
    const auto [f1, f2] = Alleles(g1, n);
    const auto [m1, m2] = Alleles(g2, n);
    double p = 0;
    for (int32_t x : {f1, f2})
        for (int32_t y : {m1, m2})
            if (Genotype(x, y, n) == c) p += 0.25;
    return p;
}

// Two loci: a haplotype is (allele of the first marker, allele of the second), 1-based;
// its index is (a - 1) * K2 + (b - 1); a genotype is an unordered haplotype pair numbered
// like a one-marker genotype over H = K1 * K2 "alleles".
struct Haplotype {
    int32_t a, b;
};
int32_t HaplotypeIndex(Haplotype h, int32_t K2) { return (h.a - 1) * K2 + (h.b - 1); }
Haplotype HaplotypeOf(int32_t index, int32_t K1, int32_t K2) {
    for (int32_t a = 1; a <= K1; ++a)
        for (int32_t b = 1; b <= K2; ++b)
            if (HaplotypeIndex({a, b}, K2) == index) return {a, b};
    return {0, 0};
}

// Gametes of a parent with haplotypes (a1, b1), (a2, b2): each parental haplotype with
// (1 - theta)/2, each recombinant (a1, b2), (a2, b1) with theta/2 (equal haplotypes add up).
std::map<int32_t, double> Gametes(Haplotype h1, Haplotype h2, int32_t K2, double theta) {
    std::map<int32_t, double> g;
    g[HaplotypeIndex(h1, K2)] += (1 - theta) / 2;
    g[HaplotypeIndex(h2, K2)] += (1 - theta) / 2;
    g[HaplotypeIndex({h1.a, h2.b}, K2)] += theta / 2;
    g[HaplotypeIndex({h2.a, h1.b}, K2)] += theta / 2;
    return g;
}

double EnumerateTwoLoci(int32_t g1, int32_t g2, int32_t c, int32_t K1, int32_t K2, double theta) {
    const int32_t H = K1 * K2;
    const auto [f1, f2] = Alleles(g1, H);
    const auto [m1, m2] = Alleles(g2, H);
    const auto fg = Gametes(HaplotypeOf(f1, K1, K2), HaplotypeOf(f2, K1, K2), K2, theta);
    const auto mg = Gametes(HaplotypeOf(m1, K1, K2), HaplotypeOf(m2, K1, K2), K2, theta);
    double p = 0;
    for (const auto& [x, px] : fg)
        for (const auto& [y, py] : mg)
            if (Genotype(x, y, H) == c) p += px * py;
    return p;
}

TEST_F(Transmission, OneMarkerTablesMatchGameteEnumeration) {
    for (int32_t n = 2; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const int32_t G = n * (n + 1) / 2;
        TransmissionTable t = BuildTransmissionTable(n);
        ASSERT_NE(t.data, nullptr);
        ASSERT_EQ(t.genotypes, G);
        for (int32_t g1 = 0; g1 < G; ++g1)
            for (int32_t g2 = 0; g2 < G; ++g2) {
                double sum = 0;
                for (int32_t c = 0; c < G; ++c) {
                    const float v = t.data[(static_cast<size_t>(g1) * G + g2) * G + c];
                    EXPECT_EQ(v, EnumerateOneLocus(g1, g2, c, n)) << g1 << " " << g2 << " " << c;
                    sum += v;
                }
                EXPECT_DOUBLE_EQ(sum, 1.0);
            }
    }
}

TEST_F(Transmission, TwoLociTablesMatchGameteEnumeration) {
    const int32_t K1 = 2, K2 = 3, H = 6, G = 21;
    for (float theta : {0.0f, 0.01f, 0.5f}) {
        SCOPED_TRACE(theta);
        TransmissionTable t = BuildTransmissionTable(K2, K1, theta);
        ASSERT_NE(t.data, nullptr);
        ASSERT_EQ(t.genotypes, G);
        ASSERT_EQ(G, H * (H + 1) / 2);
        for (int32_t g1 = 0; g1 < G; ++g1)
            for (int32_t g2 = 0; g2 < G; ++g2) {
                double sum = 0;
                for (int32_t c = 0; c < G; ++c) {
                    const float v = t.data[(static_cast<size_t>(g1) * G + g2) * G + c];
                    EXPECT_NEAR(v, EnumerateTwoLoci(g1, g2, c, K1, K2, theta), 1e-6) << g1 << " " << g2 << " " << c;
                    sum += v;
                }
                EXPECT_NEAR(sum, 1.0, 1e-6);
            }
    }
}

TEST_F(Transmission, WorkedExamples) {
    // Two alleles: 1/2 x 1/2 gives 1/4, 1/2, 1/4; 1/1 x 2/2 gives only 1/2.
    TransmissionTable one = BuildTransmissionTable(2);
    auto T = [&](const TransmissionTable& t, int32_t g1, int32_t g2, int32_t c) {
        const size_t G = static_cast<size_t>(t.genotypes);
        return t.data[(g1 * G + g2) * G + c];
    };
    EXPECT_EQ(T(one, 1, 1, 0), 0.25f);
    EXPECT_EQ(T(one, 1, 1, 1), 0.5f);
    EXPECT_EQ(T(one, 1, 1, 2), 0.25f);
    EXPECT_EQ(T(one, 0, 2, 1), 1.0f);
    EXPECT_EQ(T(one, 0, 2, 0), 0.0f);
    EXPECT_EQ(T(one, 0, 2, 2), 0.0f);
    // K1 = K2 = 2, theta = 0.01: haplotypes (1,1) = 0, (1,2) = 1, (2,1) = 2, (2,2) = 3. The
    // double heterozygote (1,1)/(2,2) is genotype 3; the homozygote (1,1)/(1,1) genotype 0.
    TransmissionTable two = BuildTransmissionTable(2, 2, 0.01f);
    const int32_t dh = Genotype(0, 3, 4), hom = Genotype(0, 0, 4);
    EXPECT_NEAR(T(two, dh, hom, Genotype(0, 0, 4)), 0.495, 1e-7);
    EXPECT_NEAR(T(two, dh, hom, Genotype(0, 3, 4)), 0.495, 1e-7);
    EXPECT_NEAR(T(two, dh, hom, Genotype(0, 1, 4)), 0.005, 1e-7);
    EXPECT_NEAR(T(two, dh, hom, Genotype(0, 2, 4)), 0.005, 1e-7);
    TransmissionTable tight = BuildTransmissionTable(2, 2, 0.0f);
    EXPECT_EQ(T(tight, dh, hom, Genotype(0, 1, 4)), 0.0f);
}

TEST_F(Transmission, TablesAreBuiltOnlyUpToAMillionEntries) {
    struct Case {
        int32_t k2, k1;  // k2 = 0: one marker of k1 alleles
        bool table;
    } cases[] = {
        {0, 13, true}, {0, 14, false}, {0, 40, false}, {0, 0, false},
        {1, 13, true},  // H = 13, G = 91
        {4, 4, false},  // H = 16, G = 136
        {2, 7, false},  // H = 14, G = 105
    };
    for (const Case& c : cases) {
        TransmissionTable t = c.k2 == 0 ? BuildTransmissionTable(c.k1) : BuildTransmissionTable(c.k2, c.k1, 0.01f);
        EXPECT_EQ(t.data != nullptr, c.table) << c.k2 << " " << c.k1;
    }
}

// The on-demand probabilities are the table's, for one marker and for two loci.
TEST_F(Transmission, OnDemandProbabilitiesEqualTheTable) {
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.Make();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 4, {0, 0, 0, 0}, false));
    ASSERT_TRUE(BuildNuclearFamilies());
    TransmissionTable t = BuildTransmissionTable(4);
    for (int32_t g1 = 0; g1 < 10; ++g1)
        for (int32_t g2 = 0; g2 < 10; ++g2)
            for (int32_t c = 0; c < 10; ++c) {
                EXPECT_EQ(OneLocusTransmissionProbability(g1, g2, c), t.data[(g1 * 10 + g2) * 10 + c]);
                EXPECT_EQ(TransmissionProbability(g1, g2, c, 0.01f), t.data[(g1 * 10 + g2) * 10 + c]);
            }

    TwoLocusInputs in;
    in.alleles1 = 2;
    in.alleles2 = 3;
    in.codes1 = in.codes2 = {0, 0, 0, 0};
    in.codeAlleles1 = {0, 0};
    in.codeAlleles2 = {0, 0};
    in.lists = {{{}}};
    ASSERT_TRUE(PublishTwoLocusMarkers(&s, std::move(in)));
    TransmissionTable two = BuildTransmissionTable(3, 2, 0.01f);
    const int32_t G = 21;
    for (int32_t g1 = 0; g1 < G; ++g1)
        for (int32_t g2 = 0; g2 < G; ++g2)
            for (int32_t c = 0; c < G; ++c)
                EXPECT_EQ(TransmissionProbability(g1, g2, c, 0.01f), two.data[(g1 * G + g2) * G + c]);
}

}  // namespace
}  // namespace orv::kerneltest
