// Marker columns of an import: genotype texts completed to allele pairs, and the locus
// whose genotype rows the codes are linked to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sample/import_traits.h"
#include "sample/traitchar.h"

namespace orv {
namespace {

// Builds a marker trait with trait key 1 whose phenotype codes are the given names, in the order
// given.
std::unique_ptr<TraitChar> MarkerWith(const std::vector<std::string>& names) {
    auto t = std::make_unique<TraitChar>(1);
    t->SetType(TraitChar::kMarker);
    for (const std::string& n : names) t->Phenotypes->AddMember(n);
    return t;
}

// Lists the trait's phenotype code names in code order.
std::vector<std::string> Names(const TraitChar& t) {
    std::vector<std::string> out;
    for (const auto& c : t.Phenotypes->m_codes) out.push_back(c->m_strName);
    return out;
}

// Each case gives the genotype names, whether completion to "x/y" pairs should succeed, and the
// names expected afterwards.
TEST(PedigreeBuild, GenotypeTextsAreCompletedToAllelePairs) {
    struct Case {
        std::vector<std::string> in;
        bool ok;
        std::vector<std::string> out;
    } cases[] = {
        {{"A", "B", "AB"}, true, {"A/A", "B/B", "A/B"}},
        {{"AA", "BB", "AB"}, true, {"A/A", "B/B", "A/B"}},
        {{"1", "2", "12"}, true, {"1/1", "2/2", "1/2"}},
        {{"A", "BA"}, true, {"A/A", "B/A"}},
        {{"A", "AB"}, true, {"A/A", "A/B"}},
        {{"1/2", "2/2", "2/1"}, true, {"1/2", "2/2", "2/1"}},
        {{"A", "B", "A/B"}, false, {"A", "B", "A/B"}},
        {{"A", "BC"}, false, {"A", "BC"}},
        {{"A", "1/1", "1/2", "2/2"}, false, {"A", "1/1", "1/2", "2/2"}},
        {{"/2", "1/1"}, false, {"/2", "1/1"}},
        {{"1/", "1/1"}, false, {"1/", "1/1"}},
    };
    for (const Case& c : cases) {
        auto t = MarkerWith(c.in);
        EXPECT_EQ(CompleteGenotypeNames(t.get()), c.ok) << c.in[0] << " " << c.in[1];
        // The names are compared only when completion succeeds. After a refusal the test checks
        // nothing about them.
        if (c.ok) {
            EXPECT_EQ(Names(*t), c.out) << c.in[0] << " " << c.in[1];
        }
    }
}

TEST(PedigreeBuild, MarkerLocusLinksEachGenotypeRowToItsFirstCode) {
    auto marker = MarkerWith({"1/2", "2/2", "2/1"});
    // The locus is built from the names "1/2", "2/2" and "2/1". Its alleles come out as "1" then
    // "2", and its records form the three unordered pairs.
    BuildMarkerLocus(marker.get());
    const TraitChar& t = *marker;
    ASSERT_TRUE(t.Loci);
    ASSERT_EQ(t.Loci->GetLocusCount(), 1);
    EXPECT_EQ(t.Loci->GetLocus(0)->m_strName, "Marker");
    const CCharCodeList& alleles = t.Loci->GetLocus(0)->m_alleles;
    ASSERT_EQ(alleles.m_codes.size(), 2u);
    EXPECT_EQ(alleles.m_codes[0]->m_strName, "1");
    EXPECT_EQ(alleles.m_codes[1]->m_strName, "2");
    // Rows (1,1), (1,2), (2,2): the pair 1, 2 carries the code of 1/2, and 2/1 maps to it.
    ASSERT_EQ(t.Loci->GetRecordCount(), 3);
    const int32_t c12 = t.Phenotypes->GetCode("1/2");
    const int32_t c22 = t.Phenotypes->GetCode("2/2");
    const int32_t c21 = t.Phenotypes->GetCode("2/1");
    for (int r = 1; r <= 3; ++r) {
        const std::string a = t.Loci->FormatTableCell(r, 1), b = t.Loci->FormatTableCell(r, 2);
        // Each record holds three entries: the two alleles, then the genotype code. The code is
        // therefore at offset 2 of record r-1.
        const int32_t code = t.Loci->m_records[static_cast<size_t>(r - 1) * 3 + 2];
        if (a == b && a == "1") {
            // No name "1/1" exists, so the pair 1, 1 carries no code (0).
            EXPECT_EQ(code, 0);
        }
        if (a != b) {
            EXPECT_EQ(code, c12);
        }
        if (a == b && a == "2") {
            EXPECT_EQ(code, c22);
        }
    }
    // "2/1" names the same unordered pair as "1/2", so its index maps to the code of "1/2", the
    // first of the two. "1/2" maps to itself.
    EXPECT_EQ(t.Loci->m_indexMap[static_cast<size_t>(c21)], c12);
    EXPECT_EQ(t.Loci->m_indexMap[static_cast<size_t>(c12)], c12);
}

}  // namespace
}  // namespace orv
