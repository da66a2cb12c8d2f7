// Mendelian pruning on small hand-made families, one marker and two loci.
#include <gtest/gtest.h>

#include <vector>

#include "kernel_fixture.h"

namespace orv::kerneltest {
namespace {

class MendelCheck : public KernelTest {};

HandSample Trio() {
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.Make();
    return s;
}

// Code of alleles (a, b), 1-based, of a marker with n alleles.
int32_t Code(int32_t a, int32_t b, int32_t n) { return Genotype(a - 1, b - 1, n) + 1; }

std::vector<uint8_t> Bytes(const char* row, size_t n) {
    return row == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(row, row + n);
}

TEST_F(MendelCheck, HomozygousParentsCannotHaveTheOtherHomozygote) {
    HandSample s = Trio();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 2, {0, Code(1, 1, 2), Code(1, 1, 2), Code(2, 2, 2)}, true));
    EXPECT_FALSE(BuildNuclearFamilies());
    ASSERT_EQ(g_nErrorCount, 1);
    EXPECT_EQ(g_pErrorFathers[0], 1);
    EXPECT_EQ(g_pErrorMothers[0], 2);
    EXPECT_EQ(Spouses[0], nullptr);
}

TEST_F(MendelCheck, AnUntypedFatherIsReducedToWhatHisChildrenNeed) {
    // Father untyped, mother 1/2, children 1/1 and 2/2.
    HandSample s;
    s.pedigrees.push_back({4, {{1, 2, {3, 4}}}});
    s.Make();
    s.Publish();
    for (bool table : {true, false}) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(PublishCodes(&s, 2, {0, 0, Code(1, 2, 2), Code(1, 1, 2), Code(2, 2, 2)}, table));
        ASSERT_TRUE(BuildNuclearFamilies());
        EXPECT_EQ(Entries(Members[1]), std::vector<int32_t>{1});
        EXPECT_EQ(Entries(Members[3]), std::vector<int32_t>{0});
        EXPECT_EQ(Entries(Members[4]), std::vector<int32_t>{2});
        ASSERT_NE(Spouses[0], nullptr);
        EXPECT_EQ(std::vector<int32_t>(Spouses[0], Spouses[0] + 3), (std::vector<int32_t>{1, 1, 1}));
        EXPECT_EQ(Bytes(MembAsOffspring[3], 4), (std::vector<uint8_t>{0, 254, 254, 254}));
        EXPECT_EQ(Bytes(MembAsOffspring[4], 4), (std::vector<uint8_t>{2, 254, 254, 254}));
    }
    // A third child 3/3 cannot take a 3 from a 1/2 mother: the family breaks.
    HandSample t;
    t.pedigrees.push_back({5, {{1, 2, {3, 4, 5}}}});
    t.Make();
    t.Publish();
    ASSERT_TRUE(PublishCodes(&t, 3, {0, 0, Code(1, 2, 3), Code(1, 1, 3), Code(2, 2, 3), Code(3, 3, 3)}, true));
    EXPECT_FALSE(BuildNuclearFamilies());
    EXPECT_EQ(g_nErrorCount, 1);
}

TEST_F(MendelCheck, APedigreeWithoutTypedMembersIsSkipped) {
    HandSample s;
    s.pedigrees.push_back({4, {{1, 2, {3, 4}}}});
    s.Make();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 3, {0, 0, 0, 0, 0}, true));
    ASSERT_TRUE(BuildNuclearFamilies());
    EXPECT_EQ(Spouses[0], nullptr);
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(Entries(Members[i]), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(MembAsOffspring[i], nullptr);
    }
}

TEST_F(MendelCheck, FailingPedigreesAreListedOncePerPedigreeInOrder) {
    // Three trios: the first and the third break, the second does not. The third pedigree
    // has a second family, which is not visited after the first failure.
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.pedigrees.push_back({5, {{3, 4, {5}}, {1, 2, {3}}}});
    s.Make();
    s.Publish();
    const int32_t a = Code(1, 1, 2), h = Code(1, 2, 2), b = Code(2, 2, 2);
    ASSERT_TRUE(PublishCodes(&s, 2, {0, a, a, b, h, h, a, a, a, a, b, b}, true));
    EXPECT_FALSE(BuildNuclearFamilies());
    ASSERT_EQ(g_nErrorCount, 2);
    EXPECT_EQ(g_pErrorFathers[0], 1);
    EXPECT_EQ(g_pErrorMothers[0], 2);
    EXPECT_EQ(g_pErrorFathers[1], 9);  // 3 x 4 of the third pedigree, rows 6 + 3 and 6 + 4
    EXPECT_EQ(g_pErrorMothers[1], 10);
    // The sound pedigree was pruned all the same.
    EXPECT_NE(Spouses[1], nullptr);
}

TEST_F(MendelCheck, AThirtyAlleleMarkerIsCheckedWithoutTableOrOffspringRows) {
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.Make();
    s.Publish();
    const int32_t n = 30;
    TransmissionTable none = BuildTransmissionTable(n);
    EXPECT_EQ(none.data, nullptr);
    // Father 1/30, mother 29/30, child untyped; then 2/2 x 3/3 with child 2/4.
    ASSERT_TRUE(PublishCodes(&s, n, {0, Code(1, 30, n), Code(29, 30, n), 0, Code(2, 2, n), Code(3, 3, n), Code(2, 4, n)},
                             false));
    EXPECT_FALSE(BuildNuclearFamilies());
    ASSERT_EQ(g_nErrorCount, 1);
    EXPECT_EQ(g_pErrorFathers[0], 4);
    EXPECT_EQ(Sorted(Entries(Members[3])),
              Sorted({Genotype(0, 28, n), Genotype(0, 29, n), Genotype(29, 28, n), Genotype(29, 29, n)}));
    EXPECT_EQ(MembAsOffspring[3], nullptr);  // indices above 253 would not fit a byte
    EXPECT_EQ(std::vector<int32_t>(Spouses[0], Spouses[0] + 3),
              (std::vector<int32_t>{1, Genotype(0, 29, n), Genotype(28, 29, n)}));
}

TEST_F(MendelCheck, TheProgressBarAdvancesPerPedigree) {
    struct Bar : CProgressCtrl {
        std::vector<std::pair<char, int32_t>> calls;
        void SetRange(int32_t lower, int32_t upper) override { calls.push_back({'r', upper - lower}); }
        void SetPos(int32_t position) override { calls.push_back({'p', position}); }
    } bar;
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.Make();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 2, {0, 1, 1, 1, 0, 0, 0}, true));
    g_pProgressCtrl = &bar;
    EXPECT_TRUE(BuildNuclearFamilies());
    g_pProgressCtrl = nullptr;
    EXPECT_EQ(bar.calls, (std::vector<std::pair<char, int32_t>>{{'r', 2}, {'p', 0}, {'p', 1}}));
}

// ---- Two loci

// Marker codes: code k of a marker with K alleles is the allele pair of genotype k - 1.
// Two-locus lists by enumeration: haplotype h carries allele h / K2 + 1 of the first
// marker and h % K2 + 1 of the second.
TwoLocusInputs TwoLoci(int32_t K1, int32_t K2, std::vector<int32_t> codes1, std::vector<int32_t> codes2) {
    TwoLocusInputs in;
    in.alleles1 = K1;
    in.alleles2 = K2;
    const int32_t C1 = K1 * (K1 + 1) / 2 + 1, C2 = K2 * (K2 + 1) / 2 + 1, H = K1 * K2;
    in.codeAlleles1.assign(2 * static_cast<size_t>(C1), 0);
    in.codeAlleles2.assign(2 * static_cast<size_t>(C2), 0);
    for (int32_t c = 1; c < C1; ++c) {
        const auto [a, b] = Alleles(c - 1, K1);
        in.codeAlleles1[2 * c] = a + 1, in.codeAlleles1[2 * c + 1] = b + 1;
    }
    for (int32_t c = 1; c < C2; ++c) {
        const auto [a, b] = Alleles(c - 1, K2);
        in.codeAlleles2[2 * c] = a + 1, in.codeAlleles2[2 * c + 1] = b + 1;
    }
    in.lists.assign(static_cast<size_t>(C2), std::vector<std::vector<int32_t>>(static_cast<size_t>(C1)));
    for (int32_t c2 = 0; c2 < C2; ++c2)
        for (int32_t c1 = 0; c1 < C1; ++c1)
            for (int32_t g = 0; g < H * (H + 1) / 2; ++g) {
                const auto [h1, h2] = Alleles(g, H);
                const int32_t a1 = h1 / K2 + 1, a2 = h2 / K2 + 1, b1 = h1 % K2 + 1, b2 = h2 % K2 + 1;
                const bool m1 = c1 == 0 || Genotype(a1 - 1, a2 - 1, K1) == c1 - 1;
                const bool m2 = c2 == 0 || Genotype(b1 - 1, b2 - 1, K2) == c2 - 1;
                if (m1 && m2) in.lists[c2][c1].push_back(g);
            }
    in.codes1 = std::move(codes1);
    in.codes2 = std::move(codes2);
    in.table = BuildTransmissionTable(K2, K1, 0.01f);
    return in;
}

int32_t Haplotype(int32_t a, int32_t b, int32_t K2) { return (a - 1) * K2 + (b - 1); }

TEST_F(MendelCheck, ARecombinantChildIsAdmittedOnlyWhenNothingElseFits) {
    // Father double heterozygous, mother (1,1)/(1,1). One child that took (2,2) from the
    // father fits the phase (1,1)/(2,2) without recombination; a second child that took
    // (1,2) makes every phase need one: the revisit at 0.2 fails unrecorded, the rows are
    // restored and the retry at 1e-10 passes.
    const int32_t K = 2;
    const int32_t hom = Code(1, 1, K), het = Code(1, 2, K);
    for (bool secondChild : {false, true}) {
        SCOPED_TRACE(secondChild);
        ReleaseKernel();
        HandSample s;
        s.pedigrees.push_back({secondChild ? 4 : 3, {{1, 2, secondChild ? std::vector<int32_t>{3, 4} : std::vector<int32_t>{3}}}});
        s.Make();
        s.Publish();
        std::vector<int32_t> c1 = {0, het, hom, het}, c2 = {0, het, hom, het};
        if (secondChild) c1.push_back(hom), c2.push_back(het);
        for (bool table : {true, false}) {
            SCOPED_TRACE(table);
            TwoLocusInputs in = TwoLoci(K, K, c1, c2);
            if (!table) in.table = {};
            ASSERT_TRUE(PublishTwoLocusMarkers(&s, std::move(in)));
            EXPECT_TRUE(BuildNuclearFamilies());
            EXPECT_EQ(g_nErrorCount, 0);
            EXPECT_EQ(g_fTransmissionThreshold, secondChild ? 1e-10f : 0.2f);
            const int32_t H = 4;
            const int32_t phase1 = Genotype(Haplotype(1, 1, K), Haplotype(2, 2, K), H);
            const int32_t phase2 = Genotype(Haplotype(1, 2, K), Haplotype(2, 1, K), H);
            // Alone, the child (2,2) rules out the phase that needs a recombination; with the
            // second child both phases need one and both stay.
            EXPECT_EQ(Sorted(Entries(Members[1])), secondChild ? Sorted({phase1, phase2}) : std::vector<int32_t>{phase1});
        }
    }
}

TEST_F(MendelCheck, ATwoLocusFamilyBrokenOnItsFirstVisitIsRecordedByVisitAndRetry) {
    // The error lists hold one entry per pedigree to begin with and grow.
    HandSample s = Trio();
    s.Publish();
    const int32_t K = 2;
    ASSERT_TRUE(PublishTwoLocusMarkers(&s, TwoLoci(K, K, {0, Code(1, 1, K), Code(1, 1, K), Code(2, 2, K)},
                                                   {0, Code(1, 1, K), Code(1, 1, K), Code(1, 1, K)})));
    EXPECT_FALSE(BuildNuclearFamilies());
    ASSERT_EQ(g_nErrorCount, 2);
    EXPECT_EQ(g_pErrorFathers[1], 1);
    EXPECT_EQ(g_pErrorMothers[1], 2);
}

TEST_F(MendelCheck, UnseenAllelesAreRepresentedByTheFirstOfThem) {
    const int32_t K1 = 4, K2 = 2;
    // Seen at the first marker: 1, 2 (so 3 stands for 3 and 4); at the second: 1, 2.
    HandSample s = Trio();
    s.Publish();
    ASSERT_TRUE(PublishTwoLocusMarkers(&s, TwoLoci(K1, K2, {0, Code(1, 2, K1), Code(1, 1, K1), 0},
                                                   {0, Code(1, 2, K2), Code(1, 1, K2), Code(1, 2, K2)})));
    ASSERT_TRUE(BuildNuclearFamilies());
    EXPECT_EQ(ExternAllele[0], 3);
    EXPECT_EQ(ExternAllele1[0], 0);
    // The child, untyped at the first marker, has a list without allele 4; allele 3 cannot
    // come from these parents either.
    for (int32_t g : Entries(Members[3])) {
        const auto [h1, h2] = Alleles(g, K1 * K2);
        EXPECT_NE(h1 / K2 + 1, 4);
        EXPECT_NE(h2 / K2 + 1, 4);
    }
    EXPECT_FALSE(Entries(Members[3]).empty());

    // Every allele seen: nothing stands in, nothing is removed.
    ReleaseKernel();
    s.Publish();
    const int32_t K = 2;
    ASSERT_TRUE(PublishTwoLocusMarkers(&s, TwoLoci(K, K, {0, Code(1, 2, K), Code(1, 1, K), 0},
                                                   {0, Code(1, 2, K), Code(2, 2, K), 0})));
    ASSERT_TRUE(BuildNuclearFamilies());
    EXPECT_EQ(ExternAllele[0], 0);
    EXPECT_EQ(ExternAllele1[0], 0);
    EXPECT_EQ(Entries(Members[0]).size(), 10u);

    // Nobody typed at the first marker: its allele 1 stands for both, so the father typed
    // (1,1) at the second marker has the single genotype (1,1)/(1,1), whose representative
    // allele leaves it unresolved (count 0).
    ReleaseKernel();
    s.Publish();
    ASSERT_TRUE(PublishTwoLocusMarkers(&s, TwoLoci(K, K, {0, 0, 0, 0}, {0, Code(1, 1, K), 0, 0})));
    ASSERT_TRUE(BuildNuclearFamilies());
    EXPECT_EQ(ExternAllele[0], 1);
    EXPECT_EQ(ExternAllele1[0], 2);
    ASSERT_NE(Members[1], nullptr);
    EXPECT_EQ(Members[1][0], 0);
    EXPECT_EQ(Members[1][1], Genotype(Haplotype(1, 1, K), Haplotype(1, 1, K), 4));
    EXPECT_EQ(Entries(Members[2]).size(), 3u);  // (1,1)/(1,1), (1,1)/(1,2), (1,2)/(1,2)
}

TEST_F(MendelCheck, AmbiguousMembersAreResolvedByThePedigreesHaplotypes) {
    // Father double heterozygous, mother (1,2)/(1,2), child typed 2/2 at the second marker
    // only: either phase of the father fits without recombination, so pruning leaves him
    // both. The pedigree's tally counts (1,2) three times (twice in the mother, once in the
    // father's second phase), so resolution keeps the phase (1,2)/(2,1), his second entry.
    const int32_t K = 2;
    const int32_t phase1 = Genotype(Haplotype(1, 1, K), Haplotype(2, 2, K), 4);
    const int32_t phase2 = Genotype(Haplotype(1, 2, K), Haplotype(2, 1, K), 4);
    HandSample s = Trio();
    s.Publish();
    for (bool resolve : {false, true}) {
        SCOPED_TRACE(resolve);
        TwoLocusInputs in = TwoLoci(K, K, {0, Code(1, 2, K), Code(1, 1, K), 0}, {0, Code(1, 2, K), Code(2, 2, K), Code(2, 2, K)});
        in.resolveHaplotypes = resolve;
        ASSERT_TRUE(PublishTwoLocusMarkers(&s, std::move(in)));
        EXPECT_TRUE(BuildNuclearFamilies());
        EXPECT_EQ(g_nErrorCount, 0);
        if (resolve) {
            EXPECT_EQ(Entries(Members[1]), std::vector<int32_t>{phase2});
        } else {
            EXPECT_EQ(Entries(Members[1]), (std::vector<int32_t>{phase1, phase2}));
        }
        EXPECT_EQ(Entries(Members[2]), std::vector<int32_t>{Genotype(Haplotype(1, 2, K), Haplotype(1, 2, K), 4)});
    }
}

}  // namespace
}  // namespace orv::kerneltest
