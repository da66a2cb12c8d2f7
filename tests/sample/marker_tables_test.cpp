// A marker column of a sample handed to the statistics kernel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sample/import_traits.h"
#include "sample/marker_tables.h"
#include "smp_fixture.h"
#include "stats/kernel.h"
#include "tests/stats/kernel_fixture.h"

namespace orv {
namespace {

using kerneltest::Entries;

class MarkerTables : public ::testing::Test {
protected:
    void SetUp() override { ReleaseKernel(); }
    void TearDown() override { ReleaseKernel(); }

    // A marker of the given genotype names on the MakeFamilies sample (13 rows), its locus
    // built the way an import builds it.
    static TraitChar& AddMarker(CVesku1Doc& doc, int32_t key, const std::vector<std::string>& names,
                                const std::vector<int32_t>& values) {
        TraitChar& t = smptest::AddTrait<int32_t>(doc, key, TraitChar::kMarker, "M" + std::to_string(key), values, 0);
        for (const std::string& n : names) t.Phenotypes->AddMember(n);
        EXPECT_TRUE(CompleteGenotypeNames(&t));
        BuildMarkerLocus(&t);
        return t;
    }
    static std::vector<std::string> AllelePairs(int n) {
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) names.push_back(std::to_string(i) + "/" + std::to_string(i % n + 1));
        return names;
    }
    MessageBoxRecorder boxes;
};

TEST_F(MarkerTables, CodesTakeTheGenotypesTheirNamesGive) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    // 1/2, 2/2 and 2/1 (another spelling of 1/2); 7 and -1 are no codes of the list.
    TraitChar& m = AddMarker(doc, 1, {"1/2", "2/2", "2/1"}, {1, 2, 3, 0, 7, -1, 1, 2, 3, 1, 2, 3, 1});
    ASSERT_TRUE(PrepareMarkerTables(doc, m));
    EXPECT_EQ(g_nPhenotypeCodes, 3);
    EXPECT_EQ(g_nGenotypes, 3);  // alleles 1, 2: 1/1, 1/2, 2/2
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[0]), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m.Phenotypes->GetCode("1/2")]), std::vector<int32_t>{1});
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m.Phenotypes->GetCode("2/2")]), std::vector<int32_t>{2});
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m.Phenotypes->GetCode("2/1")]), std::vector<int32_t>{1});
    EXPECT_EQ(std::vector<int32_t>(g_pMarkerGenotypes, g_pMarkerGenotypes + 14),
              (std::vector<int32_t>{0, 1, 2, 3, 0, 0, 0, 1, 2, 3, 1, 2, 3, 1}));
    EXPECT_NE(g_pGenotypeTransmission, nullptr);
    EXPECT_EQ(g_pCurrentLoci, m.Loci.get());
    EXPECT_EQ(g_pPedigreeStart, doc.Work_Array->ins.data());
    EXPECT_EQ(g_nMembers, 13);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MarkerTables, ThirteenAllelesGetATableFourteenDoNot) {
    for (int n : {13, 14}) {
        SCOPED_TRACE(n);
        CVesku1Doc doc;
        smptest::MakeFamilies(doc);
        TraitChar& m = AddMarker(doc, 1, AllelePairs(n), {1, 2, 3});
        ASSERT_TRUE(PrepareMarkerTables(doc, m));
        EXPECT_EQ(g_nGenotypes, n * (n + 1) / 2);
        EXPECT_EQ(g_pGenotypeTransmission != nullptr, n == 13);
        EXPECT_TRUE(BuildNuclearFamilies());
        if (n == 14) {
            EXPECT_EQ(g_nAlleles, 14);  // taken from G = 105 without a table
        }
        FreeNuclearFamilies();
    }
}

TEST_F(MarkerTables, NoMarkerNoTables) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& age = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Age", {1, 2}, kMissingInt);
    EXPECT_FALSE(PrepareMarkerTables(doc, age));
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    CVesku1Doc empty;
    TraitChar& m = AddMarker(doc, 2, {"1/2"}, {1});
    EXPECT_FALSE(PrepareMarkerTables(empty, m));  // no pedigree structure
}

// Prepare, build and free in turns for two samples; a sample going away takes only what
// it published (checked for leaks and stale pointers in the sanitizer build).
TEST_F(MarkerTables, EachSampleReleasesOnlyItsOwnInputs) {
    auto a = std::make_unique<CVesku1Doc>();
    auto b = std::make_unique<CVesku1Doc>();
    smptest::MakeFamilies(*a);
    smptest::MakeFamilies(*b);
    TraitChar& ma = AddMarker(*a, 1, {"1/1", "1/2", "2/2"}, {1, 2, 3, 2, 0, 1, 2, 3, 2, 1, 1, 2, 2});
    TraitChar& mb = AddMarker(*b, 1, AllelePairs(4), {1, 2, 3, 4});
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(PrepareMarkerTables(*a, ma));
        BuildNuclearFamilies();
        ASSERT_TRUE(PrepareMarkerTables(*b, mb));
        EXPECT_TRUE(BuildNuclearFamilies());
        FreeNuclearFamilies();
    }
    ASSERT_TRUE(PrepareMarkerTables(*b, mb));
    ASSERT_TRUE(BuildNuclearFamilies());
    a.reset();  // not the publisher: b's inputs stay
    EXPECT_NE(g_pMarkerGenotypes, nullptr);
    EXPECT_NE(g_pGenotypeTransmission, nullptr);
    EXPECT_EQ(g_pCurrentLoci, mb.Loci.get());
    ASSERT_TRUE(BuildNuclearFamilies());
    b.reset();
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(g_pGenotypeTransmission, nullptr);
    EXPECT_EQ(g_ppPhenotypeGenotypes, nullptr);
    EXPECT_EQ(g_pPedigreeStart, nullptr);
    EXPECT_EQ(g_pCurrentLoci, nullptr);
    EXPECT_NE(Members, nullptr);  // the kernel's own lists outlive the sample
}

}  // namespace
}  // namespace orv
