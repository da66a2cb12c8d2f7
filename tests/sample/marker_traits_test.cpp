// Marker traits: genotype texts completed to allele pairs, and marker traits made with
// every ordered genotype of an allele set.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/import_traits.h"
#include "sample/vesku1doc.h"
#include "smp_fixture.h"

namespace orv {
namespace {

// Lists the phenotype code names in stored order, so each comparison checks the order the codes
// were added or renamed in as well as the names.
std::vector<std::string> CodeNames(const TraitChar& t) {
    std::vector<std::string> out;
    for (const auto& c : t.Phenotypes->m_codes) out.push_back(c->m_strName);
    return out;
}

// Reads the allele names from the trait's first locus only.
std::vector<std::string> Alleles(const TraitChar& t) {
    std::vector<std::string> out;
    for (const auto& c : t.Loci->GetLocus(0)->m_alleles.m_codes) out.push_back(c->m_strName);
    return out;
}

// ok is the expected return of CompleteGenotypeNames; out is the code list after the call, which
// on failure must equal the input unchanged.
TEST(MarkerTraits, ShortGenotypeTextsAreCompletedOnlyWhenTheyNameTwoAlleles) {
    struct Case {
        std::vector<std::string> in;
        bool ok;
        std::vector<std::string> out;
    } cases[] = {
        {{"A", "B", "AB"}, true, {"A/A", "B/B", "A/B"}},
        {{"AA", "BB", "AB"}, true, {"A/A", "B/B", "A/B"}},
        {{"1", "2", "12"}, true, {"1/1", "2/2", "1/2"}},
        {{"1", "2", "21"}, true, {"1/1", "2/2", "1/2"}},
        {{"A", "AB"}, true, {"A/A", "A/B"}},
        {{"A", "BA"}, true, {"A/A", "B/A"}},
        // A third text that is not the two alleles is never renamed to a pair it did not say.
        {{"1", "2", "13"}, false, {"1", "2", "13"}},
        {{"1", "2", "123"}, false, {"1", "2", "123"}},
        {{"A", "BC"}, false, {"A", "BC"}},
        {{"A", "B", "A/B"}, false, {"A", "B", "A/B"}},
        {{"A", "1/1", "1/2", "2/2"}, false, {"A", "1/1", "1/2", "2/2"}},
    };
    // Each case starts from a fresh marker trait, so the names of earlier cases cannot leak into
    // the next.
    for (const Case& c : cases) {
        TraitChar t(1);
        t.SetType(TraitChar::kMarker);
        for (const std::string& n : c.in) t.Phenotypes->AddMember(n);
        // The last input name labels a failing case, since it is the text that decides the
        // outcome.
        EXPECT_EQ(CompleteGenotypeNames(&t), c.ok) << c.in.back();
        EXPECT_EQ(CodeNames(t), c.out) << c.in.back();
    }
}

// Two alleles give four ordered genotype names but only three unordered genotypes, so the names
// outnumber the locus rows.
TEST(MarkerTraits, MadeWithEveryOrderedGenotypeAndAnEmptyColumn) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar* two = doc.MakeMarkerTrait(2, "M2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(CodeNames(*two), (std::vector<std::string>{"1/1", "1/2", "2/1", "2/2"}));
    EXPECT_EQ(Alleles(*two), (std::vector<std::string>{"1", "2"}));
    // Genotype rows 1/1, 1/2, 2/2 carry the codes 1, 2, 4; 2/1 (code 3) stands for 1/2.
    ASSERT_EQ(two->Loci->GetRecordCount(), 3);
    // The checks read every third record entry from index 2, one per genotype row: rows 0, 1 and 2
    // give indices 2, 5 and 8, which hold codes 1, 2 and 4.
    EXPECT_EQ(two->Loci->m_records[2], 1);
    EXPECT_EQ(two->Loci->m_records[5], 2);
    EXPECT_EQ(two->Loci->m_records[8], 4);
    // The index map sends code 3 (2/1) to 2, so the reversed spelling resolves to the 1/2 genotype
    // rather than a row of its own.
    EXPECT_EQ(two->Loci->m_indexMap[3], 2);
    EXPECT_EQ(two->m_nType, TraitChar::kMarker);
    EXPECT_EQ(two->m_strMissing, "");
    EXPECT_EQ(doc.m_nTextColumns, 1);
    // The loop runs to m_nIndividuals inclusive, so every entry of the new column, one past the
    // last individual too, must be zero.
    for (int32_t i = 0; i <= doc.m_nIndividuals; ++i) EXPECT_EQ(doc.ptextmas[static_cast<size_t>(two->m_nSlot)][i], 0);

    const std::vector<std::string> names = {"a", "b", "c"};
    TraitChar* three = doc.MakeMarkerTrait(3, "M3", &names);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(CodeNames(*three),
              (std::vector<std::string>{"a/a", "a/b", "a/c", "b/a", "b/b", "b/c", "c/a", "c/b", "c/c"}));
    // Three alleles give nine ordered names but 3*4/2 = 6 genotype rows.
    EXPECT_EQ(three->Loci->GetRecordCount(), 6);
    EXPECT_EQ(three->m_nNumber, two->m_nNumber + 1);
    EXPECT_EQ(doc.traitList.size(), 2u);

    // Ten alleles without names: "1" to "10".
    TraitChar* ten = doc.MakeMarkerTrait(10, "M10");
    ASSERT_NE(ten, nullptr);
    // Ten alleles give 10*10 = 100 ordered names and 10*11/2 = 55 rows; the last name shows the
    // unnamed alleles are numbered up to 10.
    EXPECT_EQ(ten->Phenotypes->m_codes.size(), 100u);
    EXPECT_EQ(CodeNames(*ten).back(), "10/10");
    EXPECT_EQ(Alleles(*ten).size(), 10u);
    EXPECT_EQ(ten->Loci->GetRecordCount(), 55);
}

TEST(MarkerTraits, AMarkerOfTheNameIsReusedAndClearedOtherTypesAreNot) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar* m = doc.MakeMarkerTrait(3, "M");
    ASSERT_NE(m, nullptr);
    // Keeps the column pointer so the test can see that reuse clears the same storage instead of
    // moving the trait to a new column.
    int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
    column[4] = 5;
    TraitChar* again = doc.MakeMarkerTrait(2, "M");
    EXPECT_EQ(again, m);
    EXPECT_EQ(CodeNames(*m), (std::vector<std::string>{"1/1", "1/2", "2/1", "2/2"}));
    EXPECT_EQ(column[4], 0);
    EXPECT_EQ(doc.traitList.size(), 1u);
    EXPECT_EQ(doc.m_nTextColumns, 1);
    // The rebuilt locus must point at the trait's own phenotype list, not at a copy of it.
    EXPECT_EQ(m->Loci->m_pPhenotypes, m->Phenotypes.get());

    // A text-coded trait of the name keeps its codes and values; a marker is made beside it.
    TraitChar& text = smptest::AddTrait<int32_t>(doc, doc.m_nNextTraitKey, TraitChar::kText, "T", {1, 2}, 0);
    text.Phenotypes->AddMember("x");
    text.Phenotypes->AddMember("y");
    TraitChar* marker = doc.MakeMarkerTrait(2, "T");
    ASSERT_NE(marker, nullptr);
    EXPECT_NE(marker, &text);
    EXPECT_EQ(text.m_nType, TraitChar::kText);
    EXPECT_EQ(CodeNames(text), (std::vector<std::string>{"x", "y"}));
    // Row 1 still holds its value 2 after the marker is made beside it.
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(text.m_nSlot)][1], 2);
    EXPECT_EQ(doc.traitList.size(), 3u);
}

TEST(MarkerTraits, AFullTextStoreRefusesANewMarker) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    // Gives every text slot an array of 14 entries (13 individuals plus one), so no free column
    // remains for the marker.
    for (auto& slot : doc.ptextmas) slot = std::make_unique<int32_t[]>(14);
    MessageBoxRecorder boxes;
    EXPECT_EQ(doc.MakeMarkerTrait(2, "M"), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CVesku1Doc::kMsgNoTextColumn);
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_TRUE(doc.traitList.empty());
    // A refused marker must not use up a trait key.
    EXPECT_EQ(doc.m_nNextTraitKey, 1);
}

}  // namespace
}  // namespace orv
