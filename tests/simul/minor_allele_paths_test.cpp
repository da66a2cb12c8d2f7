// One count of minor alleles for a marker, whether the trait tool makes it into an integer
// trait (Edit/Add Trait/Number of Minor Alleles) or a marker set's run hands it to its
// variance-component model as the covariate. The sample has three-member twin sets with
// untyped members, and markers whose locus lists its alleles in an order other than codes
// 1, 2 (a tie then picks another allele by code than by list) or with a gap in the codes
// (alleles 1 and 3): the two paths used to give different counts for them.
//
//  row ped  S   Z    X [B(2), A(1)]   Y [A(1), C(3)]
//   0  P1  -1   -    A/A              A/A
//   1  P1   0   -    B/B              A/C
//   2  P1   1   1    -                -
//   3  P1  -1   1    -                C/C
//   4  P1   0   1    A/B              -
//   5  P2   1   -    A/B              A/A
//   6  P2  -1   -    A/A              A/A
//   7  P2   0   2    B/B              -
//   8  P2   1   2    -                -
//   9  P2  -1   2    -                A/C
//  10  P3   0   -    B/B              A/A
//  11  P3   1   -    A/B              A/C
//  12  P3  -1   3    -                A/A
//  13  P3   0   3    A/A              -
//  14  P3   1   0    -                C/C
//
// Rows 0, 1 are the parents and 2-4 the children of each pedigree; Z is the zygosity code.
// By hand: X has 9 copies of A and 9 of B, a tie, so the first allele of the list, B, is
// minor (0.5); Y has 13 copies of A and 7 of C, so C is minor (7/20 = 0.35). A child without
// genotype takes the count of a typed sib of its set; row 14 (code 0, alone in its set) keeps
// none for X.
#include <gtest/gtest.h>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/kernel_inputs.h"
#include "stats/kernel.h"
#include "tests/simul/markersetloop_fixture.h"
#include "traits/minor_alleles.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

constexpr int32_t MI = kMissingInt;
constexpr int32_t kS = 1, kX = 2, kY = 3, kZ = 4;

const std::vector<int32_t> kZygosity = {MI, MI, 1, 1, 1, MI, MI, 2, 2, 2, MI, MI, 3, 3, 0};
const std::vector<int32_t> kWantX = {0, 2, 1, 1, 1, 1, 0, 2, 2, 2, 2, 1, 0, 0, MI};
const std::vector<int32_t> kWantY = {0, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 0, 0, 2};

void MakeSource(CVesku1Doc& src) {
    int32_t pedigree = 1;
    for (const char* code : {"P1", "P2", "P3"}) {
        smptest::AddPerson(src, code, "1", "", "", 1, 1, pedigree, 1, 0, 0);
        smptest::AddPerson(src, code, "2", "", "", 2, 1, pedigree, 2, 0, 0);
        for (int c = 3; c <= 5; ++c)
            smptest::AddPerson(src, code, std::to_string(c), "1", "2", 1 + c % 2, 1, pedigree, c, 1, 2);
        ++pedigree;
    }
    for (const char* code : {"P1", "P2", "P3"}) smptest::AddPedigree(src, code, 5);
    smptest::BuildStructure(src);
    smptest::AddTrait<float>(src, kS, TraitChar::kReal, "S", {-1, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0, 1},
                             kMissingFloat);
    // X: the list reads B (code 2) before A (code 1).
    TraitChar& x = markersettest::AddMarker(src, kX, "X", {"A", "B"},
                                            {"A/A", "B/B", "", "", "A/B", "A/B", "A/A", "B/B", "", "", "B/B", "A/B",
                                             "", "A/A", ""});
    CCharCodeList& xAlleles = x.Loci->GetLocus(0)->m_alleles;
    xAlleles.RemoveMember("A");
    ASSERT_EQ(xAlleles.AddMember("A"), 1);
    // Y: alleles A (code 1) and C (code 3), B having left the locus.
    TraitChar& y = markersettest::AddMarker(src, kY, "Y", {"A", "B", "C"},
                                            {"A/A", "A/C", "", "C/C", "", "A/A", "A/A", "", "", "A/C", "A/A", "A/C",
                                             "A/A", "", "C/C"});
    y.Loci->GetLocus(0)->m_alleles.RemoveMember("B");
    smptest::AddTrait<int32_t>(src, kZ, TraitChar::kInteger, "Z", kZygosity, kMissingInt);
}

class MinorAlleleCountPaths : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        g_bSimulRunning = 0;
        g_nLastAutosave = 0;
        MakeSource(src);
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override {
        ReleaseKernel();
        g_bSimulRunning = 0;
    }
    CVesku1Doc src;
    serial_test::RecordingHost host;
};

TEST_F(MinorAlleleCountPaths, TraitToolAndMarkerSetRunGiveOneCount) {
    // The locus lists as built: X reads B before A, Y has codes 1 and 3.
    const CCharCodeList& xAlleles = src.GetTrait(kX)->Loci->GetLocus(0)->m_alleles;
    ASSERT_EQ(xAlleles.m_codes.size(), 2u);
    EXPECT_EQ(xAlleles.m_codes[0]->m_strName + std::to_string(xAlleles.m_codes[0]->m_nCode), "B2");
    EXPECT_EQ(xAlleles.m_codes[1]->m_strName + std::to_string(xAlleles.m_codes[1]->m_nCode), "A1");
    const CCharCodeList& yAlleles = src.GetTrait(kY)->Loci->GetLocus(0)->m_alleles;
    ASSERT_EQ(yAlleles.m_codes.size(), 2u);
    EXPECT_EQ(yAlleles.m_codes[1]->m_strName + std::to_string(yAlleles.m_codes[1]->m_nCode), "C3");

    struct Want {
        int32_t key;
        const char* minor;
        float frequency;
        const std::vector<int32_t>* counts;
        const char* origin;
    } wants[] = {
        {kX, "B", 0.5f, &kWantX, "Number of minor alleles for X\r\nMinor allele B frequency  0.5 , other allele A"},
        {kY, "C", 0.35f, &kWantY, "Number of minor alleles for Y\r\nMinor allele C frequency  0.35 , other allele A"},
    };

    // The trait tool, sharing counts by Z.
    MessageBoxRecorder boxes;
    for (const Want& w : wants) {
        const TraitChar* marker = src.GetTrait(w.key);
        const int32_t slot = AddMinorAlleleTrait(src, *marker, src.GetTrait(kZ), "NMA_" + marker->m_strName);
        ASSERT_GE(slot, 0);
        const int32_t* column = src.pmas[static_cast<size_t>(slot)].get();
        EXPECT_EQ(std::vector<int32_t>(column, column + 15), *w.counts) << marker->m_strName;
        EXPECT_EQ(src.traitList.back()->m_strOrigin, w.origin);
    }
    EXPECT_TRUE(boxes.Texts().empty());
    // The tool's own traits are no markers of the set and do not change its lists.
    ReleaseKernel();

    // The marker set of the same sample, twins by Z, one variance-component model with the
    // marker as covariate: the covariate of each marker's iteration.
    CMarkerSetDoc set;
    MarkerSetEntries entries;
    ASSERT_EQ(BuildMarkerSetSample(src, set, entries), "");
    for (auto& m : entries.markers) set.markerList.push_back(std::move(m));
    for (auto& t : entries.traits) set.traitEntries.push_back(std::move(t));
    ASSERT_EQ(set.markerList.size(), 2u);
    ASSERT_EQ(set.traitEntries.size(), 1u);
    // On two chromosomes: no haplotypes to recover between them.
    set.markerList[0]->m_strSecondName = "1";
    set.markerList[1]->m_strSecondName = "2";
    set.sourceSample = &src;
    set.zygosityKey = kZ;
    set.zygosityName = "Z";
    set.zygosityValues = kZygosity;
    AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
    ScriptedSetRun run(set, host);
    std::vector<std::vector<float>> covariates;
    run.optimiser = [&](COptim& o) {
        covariates.push_back(std::vector<float>(o.m_inputs.covariate.begin(), o.m_inputs.covariate.begin() + 15));
        o.m_lnL = -1.0;
        return 0;
    };
    run.iterationsLeft = CMarkerSetRun::RemainingIterations(set);
    g_bSimulRunning = 1;
    set.runningMark = 1;
    src.m_bSerialRunning = 1;
    ASSERT_EQ(run.Execute(), 0);
    run.OnSimulationDone(run.EndReason());
    ASSERT_EQ(covariates.size(), 2u);
    ASSERT_EQ(set.seance.iterations.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        const Want& w = wants[m];
        std::vector<float> expected;
        for (int32_t c : *w.counts) expected.push_back(IsMissing(c) ? kMissingFloat : static_cast<float>(c));
        EXPECT_EQ(covariates[m], expected) << w.minor;
        const CResult& r = *set.seance.iterations[m]->results.at(0);
        EXPECT_EQ(r.label, w.minor);
        EXPECT_FLOAT_EQ(static_cast<float>(r.auxValue), w.frequency);
    }
}

}  // namespace
