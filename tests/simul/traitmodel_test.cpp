// Serial/Trait Model without a screen: the dialog's record through the engine into the
// stored model and back, reopening a stored model, the run-set values, the command's run
// on a sample (traits and markers made, the second trait's fall-back, the missing pattern,
// the relation codes, the genotyping-error passes) and the mended faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "serial/serialclasses.h"
#include "serial/simengine.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;

// The C runtime generator, recomputed: x = x * 214013 + 2531011, bits 16-30.
struct Lcg {
    uint32_t x;
    explicit Lcg(uint32_t seed) : x(seed) {}
    double U() {
        x = x * 214013u + 2531011u;
        return static_cast<int>((x >> 16) & 0x7FFF) / 32767.0;
    }
};

std::string ExamplePath() { return orv_test::ExampleCopy("example.smp"); }

// A Simulation document holding the example sample.
struct SimSample {
    CSimulDoc doc;
    SimSample() {
        RegisterSerialClasses();
        CVesku1Doc smp;
        EXPECT_TRUE(smp.OnOpenDocument(ExamplePath()));
        doc.AdoptSample(smp);
    }
    int32_t N() const { return doc.m_nIndividuals; }
    const TraitChar* Trait(const std::string& name) const {
        const int32_t key = doc.FindTraitKey(name);
        return key < 0 ? nullptr : doc.GetTrait(key);
    }
    float* Real(const std::string& name) const { return doc.pxmas[static_cast<size_t>(Trait(name)->m_nSlot)].get(); }
    int32_t* Codes(const std::string& name) const {
        return doc.ptextmas[static_cast<size_t>(Trait(name)->m_nSlot)].get();
    }
    int Count(const std::string& name) const {
        int c = 0;
        for (const auto& t : doc.traitList) c += t->m_strName == name ? 1 : 0;
        return c;
    }
};

TraitModelSettings SampleSettings() {
    TraitModelSettings s;
    const int32_t alleles[6] = {2, 3, 2, 4, 5, 2};
    const int32_t modes[6] = {1, 1, 0, 0, 1, 0};
    const double theta[6] = {0.5, 0.1, 0.2, 0.05, 0.5, 0.3};
    for (int l = 0; l < 6; ++l) {
        s.alleles[l] = alleles[l];
        s.freqMode[l] = modes[l];
        s.theta[l] = theta[l];
    }
    s.geneLocus[0] = 0;
    s.geneLocus[1] = 2;
    s.herit[0] = 0.4;
    s.herit[1] = 0.25;
    s.dominance[0] = 0.5;
    s.dominance[1] = -0.3;
    s.freqIndex[0] = 2;  // 0.3 (allele 0 below 1/2: reopens as "Proportional", as given)
    s.freqIndex[1] = 6;  // 0.7
    s.ldTrait = 0;
    s.ldMarker = 1;
    s.dPrime[0] = 0.6;
    s.dPrime[1] = -0.2;
    s.spouse = 0.1;
    s.parentOffspring = 0.2;
    s.sibs = 0.15;
    return s;
}

TEST(TraitModel, EveryFieldRoundTripsThroughEngineAndModel) {
    RegisterSerialClasses();
    const TraitModelSettings in = SampleSettings();
    CSimEngine e;
    TraitSettingsToEngine(in, e);
    e.SetupAlleleFrequencies();
    e.SetupHaplotypesAndEffects();
    CSimulDoc doc;
    StoreEngineInModel(e, doc.simulModel);
    const CSimulModel& m = doc.simulModel;
    EXPECT_EQ(m.nLoci, 6);
    // The model's tables, worked out by hand: locus 1 proportional with 3 alleles 1/6, 2/6, 3/6;
    // the gene loci their frequencies; locus 3 equal 1/4.
    EXPECT_NEAR(m.simAlleleFreq[0][1], 1.0 / 6, 1e-12);
    EXPECT_NEAR(m.simAlleleFreq[2][1], 0.5, 1e-12);
    EXPECT_NEAR(m.simAlleleFreq[0][0], 0.3, 1e-12);
    EXPECT_NEAR(m.simAlleleFreq[0][2], 0.7, 1e-12);
    EXPECT_NEAR(m.simAlleleFreq[3][3], 0.25, 1e-12);
    EXPECT_NEAR(m.simAlleleFreq[0][4], 2.0 / 30, 1e-12);
    // D' 0.6 of L's allele 0 (f = 1/6) with T's allele 0 (p = 0.3): bound min(0.7/6, 5/6 * 0.3).
    EXPECT_NEAR(m.haploFreq[0], 0.3 / 6 + 0.6 * (0.7 / 6), 1e-12);
    EXPECT_NEAR(m.residSD1, std::sqrt(0.6 * 0.75), 1e-12);

    TraitModelSettings out;
    ASSERT_TRUE(FillTraitModelSettings(doc, out));
    EXPECT_EQ(out.filled, 1);
    EXPECT_EQ(out.readOnly, 0);
    for (int l = 0; l < 6; ++l) {
        EXPECT_EQ(out.alleles[l], in.alleles[l]) << l;
        EXPECT_EQ(out.freqMode[l], in.freqMode[l]) << l;
        EXPECT_EQ(out.theta[l], in.theta[l]) << l;
    }
    for (int g = 0; g < 2; ++g) {
        EXPECT_EQ(out.geneLocus[g], in.geneLocus[g]);
        EXPECT_EQ(out.herit[g], in.herit[g]);
        EXPECT_EQ(out.dominance[g], in.dominance[g]);
        EXPECT_EQ(out.freqIndex[g], in.freqIndex[g]);
    }
    for (int j = 0; j < 5; ++j) EXPECT_EQ(out.dPrime[j], in.dPrime[j]);
    EXPECT_EQ(out.ldTrait, in.ldTrait);
    EXPECT_EQ(out.ldMarker, in.ldMarker);
    EXPECT_EQ(out.spouse, in.spouse);
    EXPECT_EQ(out.parentOffspring, in.parentOffspring);
    EXPECT_EQ(out.sibs, in.sibs);
}

TEST(TraitModel, ReopeningAStoredModel) {
    RegisterSerialClasses();
    SimSample s;
    CSimulModel& m = s.doc.simulModel;
    m.nLoci = 6;
    for (int l = 0; l < 6; ++l) {
        m.nSimAlleles[l] = 4;
        m.simAlleleFreq[0][l] = 0.25;
    }
    // Just below 1/n - 0.00001 is "Proportional"; just above it "Equal".
    m.simAlleleFreq[0][2] = 0.25 - 0.000011;
    m.simAlleleFreq[0][3] = 0.25 - 0.000009;
    m.geneLocus[0] = 4;
    m.nSimAlleles[4] = 2;
    m.simAlleleFreq[0][4] = 0.3;
    s.doc.traitMissingCount = 40;
    s.doc.traitMissingSet = 10;
    s.doc.pedigreeMode = CSimulDoc::kFixedStructure;
    TraitModelSettings t;
    ASSERT_TRUE(FillTraitModelSettings(s.doc, t));
    EXPECT_EQ(t.freqMode[2], 1);
    EXPECT_EQ(t.freqMode[3], 0);
    EXPECT_EQ(t.freqIndex[0], 2);  // "0.3"
    EXPECT_EQ(t.fraction, 0.25);
    EXPECT_EQ(t.foundersOnly, 0);
    // Founders only: the share of the founders.
    s.doc.pedigreeMode = CSimulDoc::kFixedEligible;
    const int32_t founders = s.doc.CountFounders();
    ASSERT_GT(founders, 0);
    ASSERT_TRUE(FillTraitModelSettings(s.doc, t));
    EXPECT_DOUBLE_EQ(t.fraction, 10.0 / founders);
    EXPECT_EQ(t.foundersOnly, 1);
    // Iterations make it read-only.
    s.doc.seance.iterations.push_back(std::make_unique<CIteration>());
    ASSERT_TRUE(FillTraitModelSettings(s.doc, t));
    EXPECT_EQ(t.readOnly, 1);
}

TEST(TraitModel, FrequencyItemsAndRunSetValues) {
    // Exact tenths keep their item however they were computed; values between go down.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(FrequencyIndex(k * 0.1), k - 1) << k;
        EXPECT_EQ(FrequencyIndex(k / 10.0), k - 1) << k;
        EXPECT_EQ(FrequencyIndex(FrequencyOfIndex(k - 1)), k - 1) << k;
    }
    const struct {
        double v;
        int index;
    } cases[] = {{0.35, 2}, {0.6, 5}, {0.7, 6}, {0.3, 2}, {0.0, 0}, {1.0, 8}, {0.99, 8}, {0.19999, 0}};
    for (const auto& c : cases) EXPECT_EQ(FrequencyIndex(c.v), c.index) << c.v;

    TraitModelSettings s;
    EXPECT_TRUE(ApplyRunSetValue(s, 0, 0.11));
    EXPECT_TRUE(ApplyRunSetValue(s, 1, 0.22));
    EXPECT_TRUE(ApplyRunSetValue(s, 2, 0.33));
    EXPECT_TRUE(ApplyRunSetValue(s, 3, 0.44));
    EXPECT_TRUE(ApplyRunSetValue(s, 4, 0.55));
    EXPECT_TRUE(ApplyRunSetValue(s, 5, 0.35));
    EXPECT_TRUE(ApplyRunSetValue(s, 6, 0.6));
    EXPECT_TRUE(ApplyRunSetValue(s, 7, -0.5));
    EXPECT_FALSE(ApplyRunSetValue(s, 8, 1.0));
    EXPECT_EQ(s.spouse, 0.11);
    EXPECT_EQ(s.parentOffspring, 0.22);
    EXPECT_EQ(s.sibs, 0.33);
    EXPECT_EQ(s.herit[0], 0.44);
    EXPECT_EQ(s.herit[1], 0.55);
    EXPECT_EQ(s.freqIndex[0], 2);
    EXPECT_EQ(s.freqIndex[1], 5);
    EXPECT_EQ(s.dPrime[0], -0.5);
    // A run set over 0 ... 1 by 0.1 gives every item once (the truncating index gave 0.6 as 0.5).
    std::set<int> seen;
    for (int k = 1; k <= 9; ++k) {
        ApplyRunSetValue(s, 5, 0.1 * k);
        seen.insert(s.freqIndex[0]);
    }
    EXPECT_EQ(seen.size(), 9u);
}

TEST(TraitModel, TraitsAndMarkersOfTheCommand) {
    MessageBoxRecorder boxes;
    SimSample s;
    ASSERT_GT(s.N(), 10);
    CrtSrand(7);
    TraitModelSettings t = SampleSettings();
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.Count(kSimTraitName), 1);
    EXPECT_EQ(s.Count(kSimTrait2Name), 0);
    for (int l = 0; l < 6; ++l) {
        const std::string name = SimLocusNames()[static_cast<size_t>(l)];
        ASSERT_EQ(s.Count(name), 1) << name;
        const TraitChar* g = s.Trait(name);
        EXPECT_EQ(g->m_nType, TraitChar::kMarker);
        EXPECT_EQ(g->Phenotypes->m_nCount, t.alleles[l] * t.alleles[l]) << name;
        EXPECT_EQ(s.doc.simulModel.locusColumn[l], g->m_nSlot);
        // Every individual has a genotype of that locus' codes.
        for (int32_t i = 0; i < s.N(); ++i) {
            const int32_t c = s.Codes(name)[i];
            ASSERT_TRUE(c >= 1 && c <= t.alleles[l] * t.alleles[l]) << name << " " << i << " " << c;
        }
    }
    for (int32_t i = 0; i < s.N(); ++i) EXPECT_LT(s.Real(kSimTraitName)[i], 50.0f);
    EXPECT_EQ(s.doc.simulModel.nLoci, 6);
    EXPECT_EQ(s.doc.simulModel.nTraits, 1);
    EXPECT_TRUE(s.doc.IsModified());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(TraitModel, PairMovesToADiallelicLocus) {
    // No trait gene and more alleles at locus 0: T moves to the first diallelic locus.
    TraitModelSettings t;
    t.alleles[0] = 3;
    t.alleles[1] = 4;
    CSimEngine e;
    TraitSettingsToEngine(t, e);
    EXPECT_EQ(e.nLdTraitLocus, 2);
    EXPECT_EQ(e.nLdMarkerLocus, 1);
    // A trait gene is preferred; a pair on one locus is split.
    t.geneLocus[0] = 4;
    t.ldMarker = 4;
    TraitSettingsToEngine(t, e);
    EXPECT_EQ(e.nLdTraitLocus, 4);
    EXPECT_EQ(e.nLdMarkerLocus, 0);
    // And the sample is simulated.
    SimSample s;
    CrtSrand(1);
    EXPECT_EQ(RunTraitModel(s.doc, t), 1);
    // Nothing diallelic: refused, nothing stored.
    for (int32_t& a : t.alleles) a = 3;
    t.geneLocus[0] = -1;
    EXPECT_EQ(RunTraitModel(s.doc, t), -1);
}

TEST(TraitModel, SecondTraitFallsBackWhenItsGeneIsNotDiallelic) {
    SimSample s;
    CrtSrand(11);
    CSimulModel& m = s.doc.simulModel;
    m.nTraits = 2;
    m.geneLocus[2] = 3;
    m.geneHerit[2] = 0.5;
    m.residSD2 = std::sqrt(0.5);
    TraitModelSettings t;
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(m.nTraits, 2);
    ASSERT_NE(s.Trait(kSimTrait2Name), nullptr);
    int measured = 0;
    for (int32_t i = 0; i < s.N(); ++i) measured += s.Real(kSimTrait2Name)[i] < 50.0f ? 1 : 0;
    EXPECT_EQ(measured, s.N());
    const int32_t realColumns = s.doc.m_nRealColumns;

    t.alleles[3] = 3;  // gene 2's locus is no longer diallelic
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(m.nTraits, 1);
    EXPECT_EQ(s.Trait(kSimTrait2Name), nullptr);
    EXPECT_EQ(s.doc.m_nRealColumns, realColumns - 1);
    EXPECT_EQ(s.Count(kSimTraitName), 1);
}

TEST(TraitModel, MissingPatternAndRelationCodes) {
    SimSample s;
    const auto N = static_cast<size_t>(s.N());
    // No fixed structure: no pattern, no codes.
    TraitModelSettings t;
    t.fraction = 0.5;
    CrtSrand(3);
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.doc.traitMissingCount, 0);
    EXPECT_EQ(s.doc.nPositions, 0);

    // Fixed structure: a pattern over all individuals, about half of them, applied.
    s.doc.pedigreeMode = CSimulDoc::kFixedStructure;
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.doc.pedigreeMode, CSimulDoc::kFixedStructure);
    ASSERT_EQ(s.doc.traitMissingCount, s.N());
    ASSERT_EQ(s.doc.traitMissing.size(), N);
    int flagged = 0;
    for (size_t i = 0; i < N; ++i) {
        flagged += s.doc.traitMissing[i];
        EXPECT_EQ(s.Real(kSimTraitName)[i] >= 1e8f, s.doc.traitMissing[i] == 1) << i;
    }
    EXPECT_EQ(flagged, s.doc.traitMissingSet);
    EXPECT_LE(std::fabs(flagged - 0.5 * N), 4.0 * std::sqrt(0.25 * N));
    // The relation codes of the first pedigree's positions.
    const int32_t n0 = s.doc.Work_Array->ins[2] - s.doc.Work_Array->ins[1];
    EXPECT_EQ(s.doc.nPositions, n0);
    EXPECT_EQ(s.doc.relationCodes.size(), static_cast<size_t>(n0 - 1));

    // Fraction 0 and a run set keep the pattern.
    const std::vector<int32_t> kept = s.doc.traitMissing;
    t.fraction = 0.0;
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.doc.traitMissing, kept);
    t.fraction = 1e-7;
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.doc.traitMissing, kept);
    t.fraction = 0.9;
    TraitModelRun runSet;
    runSet.runSet = true;
    ASSERT_EQ(RunTraitModel(s.doc, t, runSet), 1);
    EXPECT_EQ(s.doc.traitMissing, kept);

    // Founders only: only founders, and the mode says so.
    t.fraction = 1.0;
    t.foundersOnly = 1;
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    EXPECT_EQ(s.doc.pedigreeMode, CSimulDoc::kFixedEligible);
    EXPECT_EQ(s.doc.traitMissingSet, s.doc.CountFounders());
    for (size_t i = 0; i < N; ++i) EXPECT_EQ(s.doc.traitMissing[i], s.doc.Work_Array->mmm[i] > 0 ? 1 : 0) << i;
}

TEST(TraitModel, GenotypingErrorsFollowTheThresholds) {
    const float th[6] = {0.1f, 0.3f, 0.2f, 0.5f, 0.4f, 0.6f};
    std::vector<int32_t> column;
    for (int k = 0; k < 400; ++k) column.push_back(k % 5);  // 0 (missing) and 1..4
    std::vector<int32_t> expected = column;
    Lcg lcg(2024);
    for (int32_t& c : expected) {
        const float u = static_cast<float>(lcg.U());
        if (c == 1) c = u < 0.1f ? 2 : u < 0.3f ? 4 : 1;
        else if (c == 2 || c == 3) c = u < 0.2f ? 1 : u < 0.5f ? 4 : c;
        else if (c == 4) c = u < 0.4f ? 1 : u < 0.6f ? 2 : 4;
    }
    CrtSrand(2024);
    DisturbGenotypes(column, th);
    EXPECT_EQ(column, expected);
    // Some of each kind changed (a check on the case list itself).
    int changed = 0;
    for (size_t i = 0; i < column.size(); ++i) changed += column[i] != static_cast<int32_t>(i % 5) ? 1 : 0;
    EXPECT_GT(changed, 100);
}

TEST(TraitModel, GenotypingErrorPassesMakeNewMarkers) {
    SimSample s;
    TraitModelSettings t;
    t.alleles[5] = 3;
    TraitModelRun run;
    run.errors.on = 1;
    run.errors.markers = 13;  // three passes
    // Every code changes: 1 -> 2, 2 and 3 -> 1, 4 -> 1, so a diallelic marker ends with codes 1 and 2 only.
    for (float& f : run.errors.thresholds) f = 1.0f;
    CrtSrand(5);
    ASSERT_EQ(RunTraitModel(s.doc, t, run), 1);
    for (int k = 7; k <= 18; ++k) EXPECT_EQ(s.Count("Doz" + std::to_string(k)), 1) << k;
    EXPECT_EQ(s.Count("Doz19"), 0);
    EXPECT_EQ(s.Count("Doz6"), 0);
    for (const std::string name : {"Gen1", "Gen5", "Doz7", "Doz17"}) {
        for (int32_t i = 0; i < s.N(); ++i) {
            const int32_t c = s.Codes(name)[i];
            ASSERT_TRUE(c == 1 || c == 2) << name << " " << c;
        }
    }
    // The 3-allele locus is untouched: its codes cover more than 1 and 2.
    std::set<int32_t> codes;
    for (int32_t i = 0; i < s.N(); ++i) codes.insert(s.Codes("Doz18")[i]);
    EXPECT_GT(codes.size(), 3u);
    // The stored model points at Gen1 ... Gen6 again.
    for (int l = 0; l < 6; ++l) EXPECT_EQ(s.doc.simulModel.locusColumn[l], s.Trait(SimLocusNames()[l])->m_nSlot);
    // Without errors a diallelic marker has its heterozygotes 2/1 (code 3) as well.
    CrtSrand(5);
    ASSERT_EQ(RunTraitModel(s.doc, t), 1);
    codes.clear();
    for (int32_t i = 0; i < s.N(); ++i) codes.insert(s.Codes("Gen1")[i]);
    EXPECT_TRUE(codes.count(3) == 1 || codes.count(4) == 1);
}

TEST(TraitModel, MendedFaults) {
    // An undefined model fills nothing, however many traits the document has.
    {
        SimSample s;
        for (int k = 0; k < 4; ++k) s.doc.AddRealTrait("R" + std::to_string(k), 0, "", "");
        ASSERT_GT(s.doc.traitList.size(), 6u);
        TraitModelSettings t;
        t.alleles[0] = 5;
        EXPECT_FALSE(FillTraitModelSettings(s.doc, t));
        EXPECT_EQ(t.alleles[0], 5);
        EXPECT_EQ(t.filled, 0);
    }
    // Disabled while the document runs, and on an empty sample.
    {
        SimSample s;
        EXPECT_TRUE(TraitModelEnabled(s.doc));
        s.doc.runningMark = 1;
        EXPECT_FALSE(TraitModelEnabled(s.doc));
        CSimulDoc empty;
        EXPECT_FALSE(TraitModelEnabled(empty));
        CVesku1Doc plain;
        EXPECT_FALSE(TraitModelEnabled(plain));
    }
    // A full real store: the store's message, then nothing made, simulated or stored.
    {
        MessageBoxRecorder boxes;
        SimSample s;
        for (int k = 0; k < 400 && s.doc.AddRealTrait("R" + std::to_string(k), 0, "", "") >= 0; ++k) {
        }
        boxes.Clear();
        EXPECT_EQ(RunTraitModel(s.doc, TraitModelSettings{}), 0);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], CVesku1Doc::kMsgNoRealColumn);
        EXPECT_EQ(s.Trait("Gen1"), nullptr);
        EXPECT_EQ(s.doc.simulModel.nLoci, -1);
    }
    // A full text-code store: SimTrait stays unsimulated, no model.
    {
        MessageBoxRecorder boxes;
        SimSample s;
        for (int k = 0; k < 400 && s.doc.AddTextTrait("T" + std::to_string(k), 0, "", "") >= 0; ++k) {
        }
        boxes.Clear();
        EXPECT_EQ(RunTraitModel(s.doc, TraitModelSettings{}), 0);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], CVesku1Doc::kMsgNoTextColumn);
        for (int32_t i = 0; i < s.N(); ++i) EXPECT_GE(s.Real(kSimTraitName)[i], 1e8f);
        EXPECT_EQ(s.doc.simulModel.nLoci, -1);
    }
}

}  // namespace
