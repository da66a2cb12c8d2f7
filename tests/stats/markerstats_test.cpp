// Marker statistics, transmission-disequilibrium tests and D', against tallies and
// statistics worked out by hand in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "framework/core/missing.h"
#include "kernel_fixture.h"
#include "stats/distributions.h"
#include "stats/markerstats.h"

namespace orv {
namespace {

using kerneltest::Family;
using kerneltest::HandSample;

// ---------------------------------------------------------------- MarkerStatistics

// Codes 1..6 of three alleles: 1/1, 1/2, 2/2, 1/3, 2/3, 3/3 (genotype index = code - 1).
const std::vector<int32_t> kAllele1 = {1, 1, 1, 2, 1, 2, 3};
// Index 0 is a placeholder, since code 0 is untyped and skipped; entries 1 to 6 hold the two
// alleles of each code.
const std::vector<int32_t> kAllele2 = {1, 1, 2, 2, 3, 3, 3};

class MarkerStatistics : public kerneltest::KernelTest {};

TEST_F(MarkerStatistics, CountsAgreeWithDirectTalliesAndFollowARelabelling) {
    // One single, then pedigree A (grandparents, two families below) and a trio.
    HandSample s;
    s.singles = 1;
    // Pedigree A: 1 x 2 with children 3 and 4, then 3 x 5 and 6 x 4 below them with one child
    // each, so 3 and 4 are both children and parents.
    s.pedigrees = {{8, {Family{1, 2, {3, 4}}, Family{3, 5, {7}}, Family{6, 4, {8}}}}, {3, {Family{1, 2, {3}}}}};
    s.Make();
    s.Publish();
    // A fixed seed makes the 20 rounds of random codes repeat exactly.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::vector<int32_t> codes(static_cast<size_t>(s.N));
        // rng() % 7 gives 0 to 6: 0 is untyped, 1 to 6 are the codes above.
        for (int32_t& c : codes) c = static_cast<int32_t>(rng() % 7);  // 0 untyped
        // Direct tallies.
        std::vector<int32_t> alleles(4, 0), genotypes(6, 0);
        int32_t typed = 0;
        for (int32_t c : codes) {
            if (c == 0) continue;
            ++typed;
            ++alleles[static_cast<size_t>(kAllele1[static_cast<size_t>(c)])];
            ++alleles[static_cast<size_t>(kAllele2[static_cast<size_t>(c)])];
            ++genotypes[static_cast<size_t>(c - 1)];
        }
        // Entry 0 of the allele counts holds the number of typed individuals, not an allele.
        alleles[0] = typed;
        // Parents (rows) of the four families: 1 x 2 (rows 1, 2), 3 x 5 (3, 5), 6 x 4 (6, 4), trio (9, 10).
        const int parents[4][2] = {{1, 2}, {3, 5}, {6, 4}, {9, 10}};
        // A family is informative when at least one typed parent is heterozygous; an untyped
        // parent counts as neither typed nor heterozygous.
        int32_t typedParents = 0, hetParents = 0, informative = 0;
        for (auto& f : parents) {
            bool het = false;
            for (int r : f) {
                const int32_t c = codes[static_cast<size_t>(r)];
                const bool h = c != 0 && kAllele1[static_cast<size_t>(c)] != kAllele2[static_cast<size_t>(c)];
                typedParents += c != 0;
                hetParents += h;
                het = het || h;
            }
            informative += het;
        }
        std::vector<int32_t> gotAlleles(4, 0), gotGenotypes(6, 0), family(4, -1);
        EXPECT_EQ(orv::MarkerStatistics(codes.data(), kAllele1.data(), kAllele2.data(), gotAlleles.data(),
                                        family.data(), gotGenotypes.data()),
                  informative);
        EXPECT_EQ(gotAlleles, alleles);
        EXPECT_EQ(gotGenotypes, genotypes);
        // Four families, then typed and heterozygous parents over all of them; the last entry is 2
        // in every round, as many as the pedigrees, and 1 for the lone trio below.
        EXPECT_EQ(family, (std::vector<int32_t>{4, typedParents, hetParents, 2}));

        // Relabel the alleles 1 -> 2 -> 3 -> 1: counts move with the labels, family counts stay.
        const int next[4] = {0, 2, 3, 1};
        std::vector<int32_t> relabelled(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            const int32_t c = codes[i];
            if (c == 0) continue;
            const int a = next[kAllele1[static_cast<size_t>(c)]], b = next[kAllele2[static_cast<size_t>(c)]];
            // Finds the code whose unordered allele pair matches the relabelled one.
            for (int32_t k = 1; k <= 6; ++k)
                if ((kAllele1[static_cast<size_t>(k)] == a && kAllele2[static_cast<size_t>(k)] == b) ||
                    (kAllele1[static_cast<size_t>(k)] == b && kAllele2[static_cast<size_t>(k)] == a))
                    relabelled[i] = k;
        }
        std::vector<int32_t> a2(4, 0), g2(6, 0), f2(4, -1);
        EXPECT_EQ(orv::MarkerStatistics(relabelled.data(), kAllele1.data(), kAllele2.data(), a2.data(), f2.data(),
                                        g2.data()),
                  informative);
        // Typing and heterozygosity do not depend on labels, so the family counts and the
        // informative count stay the same.
        EXPECT_EQ(f2, family);
        for (int a = 1; a <= 3; ++a) EXPECT_EQ(a2[static_cast<size_t>(next[a])], alleles[static_cast<size_t>(a)]);
        for (int32_t k = 1; k <= 6; ++k) {
            const int a = next[kAllele1[static_cast<size_t>(k)]], b = next[kAllele2[static_cast<size_t>(k)]];
            const int lo = std::min(a, b), hi = std::max(a, b);
            // Pair lo <= hi has genotype index hi(hi-1)/2 + lo - 1: for (1,3) that is 3, the index
            // of code 4.
            EXPECT_EQ(g2[static_cast<size_t>(hi * (hi - 1) / 2 + lo - 1)], genotypes[static_cast<size_t>(k - 1)]);
        }
    }
}

TEST_F(MarkerStatistics, EdgeCases) {
    HandSample trio;
    trio.pedigrees = {{3, {Family{1, 2, {3}}}}};
    trio.Make();
    trio.Publish();
    // Untyped father, heterozygous mother: the family is informative, one typed heterozygous parent.
    const std::vector<int32_t> codes = {0, 2, 1};
    std::vector<int32_t> alleles(4, 10), family(4, -1);
    EXPECT_EQ(orv::MarkerStatistics(codes.data(), kAllele1.data(), kAllele2.data(), alleles.data(), family.data(),
                                    nullptr),
              1);
    EXPECT_EQ(family, (std::vector<int32_t>{1, 1, 1, 1}));
    // Counts are added to the caller's arrays: from 10 each, the mother 1/2 adds one to alleles 1
    // and 2 and the child 1/1 two to allele 1, giving 13 and 11; a null genotype array is skipped.
    EXPECT_EQ(alleles, (std::vector<int32_t>{2, 13, 11, 10}));  // added to, [0] set to the typed rows
    // Without a published structure nothing is read.
    ReleaseKernel();
    std::vector<int32_t> none(4, 0), fam(4, -1);
    EXPECT_EQ(orv::MarkerStatistics(codes.data(), kAllele1.data(), kAllele2.data(), none.data(), fam.data(), nullptr), 0);
    EXPECT_EQ(none, (std::vector<int32_t>(4, 0)));
    EXPECT_EQ(fam, (std::vector<int32_t>(4, 0)));
}

// ---------------------------------------------------------------- LinkageDisequilibriumDPrime

// D' of a 2 x 2 haplotype table n[a][b] (allele of A, allele of B; 0 for allele 1), by the
// closed form D = p11 - pA pB over the normalising bound.
double ClosedFormDPrime(const double n[2][2]) {
    const double T = n[0][0] + n[0][1] + n[1][0] + n[1][1];
    const double pA = (n[0][0] + n[0][1]) / T, pB = (n[0][0] + n[1][0]) / T;
    const double D = n[0][0] / T - pA * pB;
    // D is divided by the largest value it could reach with these allele frequencies, so the
    // result lies between -1 and 1 with D's sign.
    const double bound = D < 0 ? std::min(pA * pB, (1 - pA) * (1 - pB)) : std::min(pA * (1 - pB), (1 - pA) * pB);
    return D / bound;
}

// Diallelic code of the haplotypes (first, second), alleles 0/1.
int32_t Code(int first, int second) { return 1 + 2 * first + second; }
// 5 - code swaps the alleles on both haplotypes, turning (0,1), code 2, into (1,0), code 3; 0
// stays untyped.
int32_t Flip(int32_t code) { return code == 0 ? 0 : 5 - code; }

TEST(LinkageDisequilibrium, AgreesWithTheClosedFormOfTheHaplotypeTable) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        std::vector<int32_t> a, b;
        double n[2][2] = {{0, 0}, {0, 0}};
        for (int i = 0; i < 40; ++i) {
            // About one in six individuals is typed at only one marker, which adds nothing to the
            // haplotype table.
            if (rng() % 6 == 0) {  // untyped at one marker: not counted
                a.push_back(rng() % 2 ? 0 : 1 + static_cast<int32_t>(rng() % 4));
                b.push_back(a.back() == 0 ? 1 + static_cast<int32_t>(rng() % 4) : 0);
                continue;
            }
            const int a1 = rng() % 2, a2 = rng() % 3 == 0 ? 1 : 0;
            // b's first allele copies a's except about a quarter of the time, which builds
            // association.
            const int b1 = rng() % 4 == 0 ? 1 - a1 : a1, b2 = rng() % 2;
            a.push_back(Code(a1, a2));
            b.push_back(Code(b1, b2));
            // Each individual adds its two haplotypes, pairing first allele with first and second
            // with second.
            n[a1][b1] += 1;
            n[a2][b2] += 1;
        }
        const double expected = ClosedFormDPrime(n);
        const int32_t size = static_cast<int32_t>(a.size());
        // The 1e-5 tolerance covers a float result against a double reference.
        EXPECT_NEAR(LinkageDisequilibriumDPrime(size, a.data(), b.data()), expected, 1e-5);
        std::vector<int32_t> fa(a.size()), fb(b.size());
        std::transform(a.begin(), a.end(), fa.begin(), Flip);
        std::transform(b.begin(), b.end(), fb.begin(), Flip);
        // Swapping the allele labels at one marker flips the sign of D'; swapping at both restores
        // it.
        EXPECT_NEAR(LinkageDisequilibriumDPrime(size, fa.data(), b.data()), -expected, 1e-5);
        EXPECT_NEAR(LinkageDisequilibriumDPrime(size, fa.data(), fb.data()), expected, 1e-5);
    }
}

TEST(LinkageDisequilibrium, EdgeCases) {
    struct Case {
        const char* what;
        std::vector<int32_t> a, b;
        float expected;
    };
    // In the repulsion case the haplotypes are only (0,1) and (1,0), so n00 = n11 = 0 and D' = -1;
    // code 7 is dropped as untyped, leaving a full match on the other two.
    const std::vector<Case> cases = {
        {"complete association", {1, 2, 3, 4, 2}, {1, 2, 3, 4, 2}, 1.0f},
        {"complete repulsion", {1, 4, 2}, {4, 1, 3}, -1.0f},
        {"independence", {1, 1, 4, 4}, {1, 4, 1, 4}, 0.0f},
        {"one allele at each marker: 0/0", {1, 1, 1}, {4, 4, 4}, kMissingFloat},
        {"no individual typed at both", {1, 0, 2}, {0, 3, 0}, kMissingFloat},
        {"codes outside 1..4 are untyped", {7, 1, 4}, {1, 1, 4}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LinkageDisequilibriumDPrime(static_cast<int32_t>(c.a.size()), c.a.data(), c.b.data()),
                        c.expected)
            << c.what;
    // An empty sample with null arrays gives the missing value.
    EXPECT_EQ(LinkageDisequilibriumDPrime(0, nullptr, nullptr), kMissingFloat);
}

}  // namespace
}  // namespace orv
