// One listing rule for a marker set: the lists filled from an open source and the entries of
// the sample part built at the set's first display are the same; a marker trait without a
// locus list is no diallelic marker; the new set's sample part keeps its source.
#include <gtest/gtest.h>

#include "sample/traitchar.h"
#include "serial/pedigreesets.h"
#include "simul/markersetdoc.h"
#include "simul/markersetsample.h"
#include "tests/simul/markerset_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersettest;

std::vector<std::string> Names(const std::vector<std::unique_ptr<CCharCode>>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e->m_strName + ":" + std::to_string(e->m_nCode));
    return out;
}
std::vector<std::string> Names(const std::vector<std::unique_ptr<CMarker>>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e->m_strName + ":" + std::to_string(e->m_nCode));
    return out;
}

TEST(MarkerSetDoc, TheListsAndTheNewSetsSampleFollowOneRule) {
    CVesku1Doc src;
    MakeSource(src);
    // A marker trait whose locus list is gone: not diallelic.
    TraitChar& bare = AddMarker(src, 8, "M8", {"A", "B"}, {"A/A", "", "", "", "", "", "", "", ""});
    bare.Loci.reset();
    EXPECT_FALSE(IsDiallelicMarker(bare));
    EXPECT_TRUE(IsDiallelicMarker(*src.GetTrait(kM1)));
    EXPECT_FALSE(IsDiallelicMarker(*src.GetTrait(kM3)));
    EXPECT_FALSE(IsDiallelicMarker(*src.GetTrait(kS1)));

    CMarkerSetDoc filled;
    filled.FillLists(src);
    src.SetPathName("/data/trios.smp");
    CMarkerSetDoc built;
    built.sourceSample = &src;
    built.sourcePath = src.GetPathName();
    ASSERT_EQ(BuildMarkerSetFromSource(built), "");
    for (const CMarkerSetDoc* set : {&filled, &built}) {
        EXPECT_EQ(Names(set->traitEntries), (std::vector<std::string>{"S1:1", "S2:2"}));
        EXPECT_EQ(Names(set->markerList), (std::vector<std::string>{"M1:4", "M2:5"}));
    }
    EXPECT_EQ(built.sourceSample, &src);
    EXPECT_EQ(built.m_nIndividuals, 9);
    EXPECT_EQ(built.pedigreeMode, CSimulDoc::kNoStructure);
    EXPECT_TRUE(built.IsModified());
    // Built once: a set with individuals is left as it is.
    built.traitEntries.clear();
    EXPECT_EQ(BuildMarkerSetFromSource(built), "");
    EXPECT_TRUE(built.traitEntries.empty());
    // S1 is the first listed trait: "Trait" holds its values.
    const TraitChar* trait = built.GetTrait(built.FindTraitKey("Trait"));
    ASSERT_NE(trait, nullptr);
    const std::vector<float> s1(built.pxmas[static_cast<size_t>(trait->m_nSlot)].get(),
                                built.pxmas[static_cast<size_t>(trait->m_nSlot)].get() + 9);
    EXPECT_EQ(s1, (std::vector<float>{-1, 0, 1, -1, 0, 1, -1, 0, 1}));
}

}  // namespace
