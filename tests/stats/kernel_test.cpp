// Kernel state: publication, nuclear-family decomposition, allocation, release.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel_fixture.h"

namespace orv::kerneltest {
namespace {

// An empty subclass, so these cases share the KernelTest fixture, including its boxes recorder of
// message boxes, under the name Kernel.
class Kernel : public KernelTest {};

// Two single individuals, a trio, and a pedigree of two families: 1 x 2 with children 3
// and 4, and 3 x 5 with child 6 (peeled first).
HandSample TwoPedigrees() {
    HandSample s;
    s.singles = 2;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    // Families are listed with the lower one first, so 3 x 5 comes before the 1 x 2 family that
    // produced 3; individual numbers run from 1 within each pedigree.
    s.pedigrees.push_back({6, {{3, 5, {6}}, {1, 2, {3, 4}}}});
    // Make turns singles and pedigrees into the flat fields used below (N, ins, icvl, ncv), so it
    // runs again after any change to pedigrees, as the first spoil case does.
    s.Make();
    return s;
}

TEST_F(Kernel, SplitsPedigreesIntoConsecutivelyNumberedFamilies) {
    HandSample s = TwoPedigrees();
    // 2 singles, 3 in the trio and 6 in the second pedigree give 11 individuals.
    ASSERT_EQ(s.N, 11);
    s.Publish();
    // Alleles 0, 1: genotypes 0/0 = 0, 0/1 = 1, 1/1 = 2 (codes one above).
    const int32_t a00 = 1, a01 = 2, a11 = 3;
    std::vector<int32_t> codes = {0, a00, a11,          // singles
                                  a00, a11, a01,        // trio
                                  a01, a01, 0, a00, 0, a01};
    ASSERT_TRUE(PublishCodes(&s, 2, codes, true));
    ASSERT_TRUE(BuildNuclearFamilies());
    // One family in the trio pedigree and two in the other; their global numbers start at 0 and 1,
    // so numbering runs on across pedigrees without gaps.
    EXPECT_EQ(std::vector<int32_t>(NuclearsCount, NuclearsCount + 2), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(NuclearGlobNumber, NuclearGlobNumber + 2), (std::vector<int32_t>{0, 1}));
    // Three offsets for the three families, 5 apart, so each of the first two one-child records
    // takes 5 entries of ncv.
    EXPECT_EQ(std::vector<int32_t>(NuclearInNcv, NuclearInNcv + 3), (std::vector<int32_t>{0, 5, 10}));
    // Row 0 is the list of code 0; the singles keep the lists of their codes and belong to
    // no family, so no pair or offspring row names them.
    EXPECT_EQ(Entries(Members[0]), (std::vector<int32_t>{0, 1, 2}));
    // Members is indexed by row: row 1 is typed 0/0 and keeps only genotype 0, row 2 is typed 1/1
    // and keeps only genotype 2.
    EXPECT_EQ(Entries(Members[1]), std::vector<int32_t>{0});
    EXPECT_EQ(Entries(Members[2]), std::vector<int32_t>{2});
    EXPECT_EQ(MembAsOffspring[0], nullptr);
    EXPECT_EQ(MembAsOffspring[1], nullptr);
    EXPECT_EQ(MembAsOffspring[2], nullptr);
    // The trio's child and the children of the second pedigree got offspring rows.
    EXPECT_NE(MembAsOffspring[5], nullptr);
    EXPECT_NE(MembAsOffspring[11], nullptr);
    EXPECT_EQ(MembAsOffspring[3], nullptr);  // a founder
    // No error is counted because every typed family is consistent: 0/0 x 1/1 gives the 0/1 child,
    // and 0/1 x 0/1 gives child 4 its 0/0.
    EXPECT_EQ(g_nErrorCount, 0);
}

TEST_F(Kernel, WithoutTableTheAllelesComeFromTheGenotypeCount) {
    HandSample s;
    s.pedigrees.push_back({3, {{1, 2, {3}}}});
    s.Make();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 14, {0, 0, 0, 0}, false));
    // Without a table the genotype count follows from the alleles: 14 alleles give 14 * 15 / 2 =
    // 105 unordered genotypes.
    ASSERT_EQ(g_nGenotypes, 105);
    ASSERT_TRUE(BuildNuclearFamilies());
    // The build works back from the 105 genotypes to 14 alleles and fills one allele-pair entry
    // per genotype.
    EXPECT_EQ(g_nAlleles, 14);
    ASSERT_NE(g_pGenotypeAllele1, nullptr);
    // Each of the 105 indices must decode to the same pair as the fixture's Alleles, so both use
    // the same genotype order.
    for (int32_t g = 0; g < 105; ++g) {
        const auto [a, b] = Alleles(g, 14);
        EXPECT_EQ(g_pGenotypeAllele1[g], a) << g;
        EXPECT_EQ(g_pGenotypeAllele2[g], b) << g;
    }
    // With a table no allele-pair tables are made.
    ASSERT_TRUE(PublishCodes(&s, 13, {0, 0, 0, 0}, true));
    ASSERT_NE(g_pGenotypeTransmission, nullptr);
    ASSERT_TRUE(BuildNuclearFamilies());
    EXPECT_EQ(g_pGenotypeAllele1, nullptr);
    EXPECT_EQ(g_pGenotypeAllele2, nullptr);
}

TEST_F(Kernel, AllocArrayReportsANegativeCountWithTheName) {
    // A negative count gives a null result and exactly one OK-only box whose text joins the count
    // and the name with no space between them.
    EXPECT_EQ(AllocArray(-1, 4, "for Members"), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Error of memory allocation -1for Members");
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK));
    // A valid request returns a zero-filled block that the caller releases with std::free, and
    // raises no further box.
    auto* block = static_cast<int32_t*>(AllocArray(5, 4, "for x"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<int32_t>(block, block + 5), std::vector<int32_t>(5, 0));
    std::free(block);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(Kernel, SortFloatsIsAStableAscendingSort) {
    struct Case {
        std::vector<float> in, out;
    } cases[] = {
        {{3, 1, 2, 1}, {1, 1, 2, 3}},
        {{}, {}},
        {{5}, {5}},
        {{2, 2, -1, 7, 0.5f}, {-1, 0.5f, 2, 2, 7}},
    };
    // The cases cover empty and one-element inputs, which come back unchanged, and duplicates
    // among mixed signs.
    for (Case& c : cases) {
        SortFloats(static_cast<int32_t>(c.in.size()), c.in.data());
        EXPECT_EQ(c.in, c.out);
    }
    // Equal values keep their order: +0 and -0 compare equal but can be told apart.
    float zeros[] = {0.0f, -0.0f, -1.0f};
    // +0 precedes -0 in the input, so after -1 moves to the front a stable sort leaves +0 at index
    // 1 and -0 at index 2; signbit tells them apart.
    SortFloats(3, zeros);
    EXPECT_EQ(zeros[0], -1.0f);
    EXPECT_FALSE(std::signbit(zeros[1]));
    EXPECT_TRUE(std::signbit(zeros[2]));
}

TEST_F(Kernel, FreeingTwiceOrWithNothingBuiltIsHarmless) {
    // Freeing before any build must do nothing.
    FreeNuclearFamilies();
    HandSample s = TwoPedigrees();
    s.Publish();
    // Built without a table, so the allele-pair tables exist and are freed as well.
    ASSERT_TRUE(PublishCodes(&s, 2, std::vector<int32_t>(12, 0), false));
    ASSERT_TRUE(BuildNuclearFamilies());
    FreeNuclearFamilies();
    FreeNuclearFamilies();
    EXPECT_EQ(Members, nullptr);
    EXPECT_EQ(Spouses, nullptr);
    EXPECT_EQ(MembAsOffspring, nullptr);
    EXPECT_EQ(NuclearsCount, nullptr);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(NuclearInNcv, nullptr);
    EXPECT_EQ(g_pGenotypeAllele1, nullptr);
}

TEST_F(Kernel, StructuresItCannotHoldAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        void (*spoil)(HandSample&);
        std::string message;
    } cases[] = {
        {"three families for three individuals",
         [](HandSample& s) {
             // Three family records in a three-member pedigree are more than it can hold; Make is
             // rerun so the flat arrays carry them.
             s.pedigrees = {{3, {{1, 2, {3}}, {1, 2, {3}}, {1, 2, {3}}}}};
             s.Make();
         },
         "Too many nuclear families in the sample !"},
        {"a pedigree without a record",
         [](HandSample& s) { s.icvl[2] = s.icvl[1]; },
         "A pedigree has no nuclear family !"},
        {"a record running past ncv",
         [](HandSample& s) { s.ncv.resize(s.ncv.size() - 3); },
         "Nuclear-family records lie outside the sample !"},
        {"a child outside its pedigree",
         [](HandSample& s) { s.ncv[4] = 9; },
         "Nuclear-family records lie outside the sample !"},
        {"a pedigree running past N",
         [](HandSample& s) { s.ins[2] = 40; },
         "Nuclear-family records lie outside the sample !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty kernel, so the state saved below belongs to this case
        // alone.
        ReleaseKernel();
        HandSample good;
        good.pedigrees.push_back({3, {{1, 2, {3}}}});
        good.Make();
        good.Publish();
        // 0/0 x 0/0 with a 1/1 child is inconsistent, so the build fails but leaves families and
        // one error entry to compare against.
        ASSERT_TRUE(PublishCodes(&good, 2, {0, 1, 1, 3}, true));  // an inconsistent trio
        ASSERT_FALSE(BuildNuclearFamilies());
        // These pointers show later that the refused build replaces neither the families nor the
        // error lists.
        int32_t** members = Members;
        int32_t* fathers = g_pErrorFathers;
        // Only the boxes raised by the spoiled build are counted.
        boxes.Clear();

        // A copy of the good sample, spoiled before its arrays are republished.
        HandSample bad = good;
        c.spoil(bad);
        bad.Publish();
        EXPECT_FALSE(BuildNuclearFamilies());
        // Exactly one box with the message for that fault, while the error count of the good build
        // stays 1.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Members, members);
        EXPECT_EQ(g_pErrorFathers, fathers);
        EXPECT_EQ(g_nErrorCount, 1);
    }
}

TEST_F(Kernel, ABuildWithoutMarkerCodesForTheSampleIsRefused) {
    HandSample s = TwoPedigrees();
    s.Publish();
    // The structure alone is not enough: no codes have been published yet.
    EXPECT_FALSE(BuildNuclearFamilies());
    // Three codes cannot cover 11 individuals, so the second build is refused with the same
    // message.
    ASSERT_TRUE(PublishCodes(&s, 2, {0, 1, 2}, true));  // codes of another sample's size
    EXPECT_FALSE(BuildNuclearFamilies());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"No marker codes for this sample !",
                                                       "No marker codes for this sample !"}));
    EXPECT_EQ(Members, nullptr);
}

TEST_F(Kernel, MarkerInputsAreCheckedAndCodesWithoutAListAreUntyped) {
    int owner = 0;
    // Code 4 of a 3-code marker, a negative code: untyped.
    ASSERT_TRUE(PublishMarker(&owner, {{0, 1, 2}, {0}, {1}, {2}}, {7, 4, -3, 2}, 2, BuildTransmissionTable(2)));
    EXPECT_EQ(std::vector<int32_t>(g_pMarkerGenotypes, g_pMarkerGenotypes + 4), (std::vector<int32_t>{0, 0, 0, 2}));
    EXPECT_EQ(g_nPhenotypeCodes, 3);
    // Code 2's list holds only genotype 1.
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[2]), std::vector<int32_t>{1});
    // A genotype index beyond G, or a table of another marker: refused, nothing changed.
    EXPECT_FALSE(PublishMarker(&owner, {{0, 1, 2}, {3}}, {0}, 2, {}));
    // A table built for 3 alleles does not fit a 2-allele marker.
    EXPECT_FALSE(PublishMarker(&owner, {{0, 1, 2}}, {0}, 2, BuildTransmissionTable(3)));
    // The refused calls left the first marker's 3 codes in place.
    EXPECT_EQ(g_nPhenotypeCodes, 3);
}

TEST_F(Kernel, ADocumentReleasesOnlyWhatItPublished) {
    HandSample s = TwoPedigrees();
    s.Publish();
    int first = 0, second = 0;
    // first owns the codes and table, while the sample s owns the structure it published.
    ASSERT_TRUE(PublishCodes(&first, 2, std::vector<int32_t>(12, 0), true));
    ReleaseMarkerInputs(&second);  // not the owner
    EXPECT_NE(g_pMarkerGenotypes, nullptr);
    EXPECT_NE(g_pGenotypeTransmission, nullptr);
    EXPECT_NE(g_pPedigreeStart, nullptr);
    ASSERT_TRUE(BuildNuclearFamilies());
    ReleaseMarkerInputs(&first);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(g_ppPhenotypeGenotypes, nullptr);
    EXPECT_EQ(g_pGenotypeTransmission, nullptr);
    EXPECT_NE(g_pPedigreeStart, nullptr);  // published by the sample, not by first
    // Releasing with the sample's own pointer clears the structure it published.
    ReleaseMarkerInputs(&s);
    EXPECT_EQ(g_pPedigreeStart, nullptr);
    // The families built are the kernel's own and survive their inputs.
    EXPECT_NE(Members, nullptr);
    // The families outlived their inputs, so they are freed explicitly.
    FreeNuclearFamilies();
}

TEST_F(Kernel, SavedFirstMarkerListsMoveAndReleaseKernelEmptiesEverything) {
    HandSample s = TwoPedigrees();
    s.Publish();
    ASSERT_TRUE(PublishCodes(&s, 2, {0, 1, 3, 1, 3, 2, 2, 2, 0, 1, 0, 2}, true));
    ASSERT_TRUE(BuildNuclearFamilies());
    int32_t** spouses = Spouses;
    char** offspring = MembAsOffspring;
    // Saving moves the live spouse and offspring lists into the saved slots with the member count
    // 11 and nulls the live pointers.
    SaveFirstMarkerLists();
    EXPECT_EQ(g_pSavedSpouses, spouses);
    EXPECT_EQ(g_pSavedMembAsOffspring, offspring);
    EXPECT_EQ(g_nSavedMembers, 11);
    EXPECT_EQ(Spouses, nullptr);
    EXPECT_EQ(MembAsOffspring, nullptr);
    // A second marker, saved over the first: the first saved lists are released.
    ASSERT_TRUE(PublishCodes(&s, 2, std::vector<int32_t>(12, 0), true));
    ASSERT_TRUE(BuildNuclearFamilies());
    SaveFirstMarkerLists();
    // An inconsistent trio fills the error lists; releasing resets them with their count.
    ASSERT_TRUE(PublishCodes(&s, 2, {0, 1, 3, 1, 1, 3, 0, 0, 0, 0, 0, 0}, false));
    ASSERT_FALSE(BuildNuclearFamilies());
    ASSERT_EQ(g_nErrorCount, 1);
    // ReleaseKernel also clears the saved lists and the error state, not just families and inputs.
    ReleaseKernel();
    EXPECT_TRUE(KernelIsEmpty());
    EXPECT_EQ(g_nErrorCount, 0);
    EXPECT_EQ(g_pErrorFathers, nullptr);
    EXPECT_EQ(g_pSavedSpouses, nullptr);
    EXPECT_EQ(g_nSavedMembers, 0);
}

}  // namespace
}  // namespace orv::kerneltest
