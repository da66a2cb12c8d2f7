// The simulated pedigree set and trait set of a Simulation document, without a screen: the
// first build of a new document from a sample or from drawn pedigrees, Pedigrees/Edit,
// Pedigrees/Ascertainment, Bivariate (simulation), and the sample part of a new MarkerSet
// document. Expected values come from the example's source table, the ascertainment
// template as written out by hand, and draws of the C runtime generator replayed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"
#include "serial/serialclasses.h"
#include "simul/simpedigreesets.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;

// The example's table: for every row, whether the field of a column is empty.
std::vector<int32_t> EmptyFields(const std::string& column) {
    // Opens a fresh copy of the example's tab-separated source table; its first line is taken as
    // the header, so its fields are the column names.
    std::ifstream in(orv_test::ExampleCopy("example.txt"));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> names;
    {
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t')) names.push_back(f);
    }
    // An unknown column leaves index at names.size(), and then every row counts as empty through
    // the index >= fields.size() test below.
    size_t index = 0;
    while (index < names.size() && names[index] != column) ++index;
    std::vector<int32_t> empty;
    while (std::getline(in, line)) {
        // Dropping a trailing carriage return keeps a CRLF file from leaving '\r' in the last
        // field. Skipping blank lines keeps one entry per data row, so the vector lines up with
        // the document's individuals.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t')) fields.push_back(f);
        // A row too short to reach the column counts as empty too. For example, row "a\tb" with
        // index 2 has two fields and gives 1.
        empty.push_back(index >= fields.size() || fields[index].empty() ? 1 : 0);
    }
    return empty;
}

class PedigreeSets : public ::testing::Test {
protected:
    // Every test starts from the example sample opened from a fresh copy; a failed open stops the
    // test before any build.
    void SetUp() override {
        RegisterSerialClasses();
        ASSERT_TRUE(example.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
    }
    // n pedigrees of two founders and their three children: pedigree code "p", members 1..5.
    static std::vector<std::unique_ptr<CObInd>> Nuclear(int32_t n) {
        std::vector<std::unique_ptr<CObInd>> v;
        for (int32_t p = 1; p <= n; ++p) {
            const std::string code = std::to_string(p);
            // The father is a founder: parent codes "0" and "0", sex 1, member 1. The mother, sex
            // 2 and member 2, is built the same way. So n pedigrees hold 5n individuals and 2n
            // founders; for example, 50 give 250 and 100.
            v.push_back(std::make_unique<CObInd>(code, "1", "0", "0", 1, 2, p, 1, 0, 0));
            v.push_back(std::make_unique<CObInd>(code, "2", "0", "0", 2, 2, p, 2, 0, 0));
            // Children 3 to 5 have parents 1 and 2, both by code and by number; member 4 is the
            // only child with sex 2.
            for (int32_t c = 3; c <= 5; ++c)
                v.push_back(std::make_unique<CObInd>(code, std::to_string(c), "1", "2", c == 4 ? 2 : 1, 2, p, c, 1, 2));
        }
        return v;
    }
    // A constructed choice carries its own individuals and no source; the build turns it into
    // kFixedStructure.
    static PedigreeSetChoice Built(int32_t n) {
        PedigreeSetChoice c;
        c.constructed = true;
        c.individuals = Nuclear(n);
        return c;
    }
    // A choice that names the fixture's example as its source and brings no individuals; the build
    // turns it into kNoStructure.
    PedigreeSetChoice FromExample() {
        PedigreeSetChoice c;
        c.source = &example;
        return c;
    }
    // The example is declared before doc, so doc is destroyed first and its sourceSample pointer
    // never outlives the sample it points at.
    CVesku1Doc example;
    CSimulDoc doc;
};

TEST_F(PedigreeSets, NewDocumentFromASampleCopiesItsIndividualsAndMasksBothRealTraits) {
    // The build reports success as an empty message, so every call is compared with "" rather than
    // tested as a bool.
    ASSERT_EQ(BuildNewPedigreeSet(doc, FromExample()), "");
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kNoStructure);
    EXPECT_EQ(doc.sourceSample, &example);
    ASSERT_EQ(doc.m_nIndividuals, 324);
    EXPECT_EQ(doc.sampleList.size(), 40u);
    ASSERT_NE(doc.Work_Array, nullptr);
    EXPECT_EQ(doc.Work_Array->m_nError, 0);
    EXPECT_EQ(doc.Work_Array->m_nPedigrees, 40);
    // Each copied individual is compared with the example's at the same index, which also checks
    // that the copy keeps the sample's order.
    for (size_t i = 0; i < doc.indList.size(); ++i) {
        const CObInd& a = *doc.indList[i];
        const CObInd& b = *example.indList[i];
        EXPECT_EQ(a.GetIndividualCode(), b.GetIndividualCode());
        EXPECT_EQ(a.GetProband(), b.GetProband());
        EXPECT_EQ(a.GetFatherNumber(), b.GetFatherNumber());
    }
    // Mask 1 from "Height", mask 2 from "Cholesterol", read from the table the example was
    // imported from.
    const std::vector<int32_t> height = EmptyFields("Height"), chol = EmptyFields("Cholesterol");
    // One row per individual is required; the masks are then compared position by position against
    // the table.
    ASSERT_EQ(height.size(), 324u);
    EXPECT_EQ(doc.traitMissing, height);
    // traitMissingCount holds the mask's length and traitMissingSet the number of ones in it.
    EXPECT_EQ(doc.traitMissingCount, 324);
    EXPECT_EQ(doc.traitMissingSet, static_cast<int32_t>(std::count(height.begin(), height.end(), 1)));
    EXPECT_EQ(doc.markerMissing, chol);
    EXPECT_EQ(doc.markerMissingCount, 324);
    // Guards against a vacuous pass, where the table has no empty Height field and an all-zero
    // mask would match.
    EXPECT_GT(doc.traitMissingSet, 0);
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);
    EXPECT_TRUE(doc.IsModified());

    // A source already set stays the document's.
    CSimulDoc again;
    CVesku1Doc other;
    // other is never opened; only its address matters, to show that the build keeps a source
    // already set rather than taking the choice's.
    again.sourceSample = &other;
    ASSERT_EQ(BuildNewPedigreeSet(again, FromExample()), "");
    EXPECT_EQ(again.sourceSample, &other);
}

TEST_F(PedigreeSets, NewDocumentFromDrawnPedigreesTakesTheDialogsIndividuals) {
    ASSERT_EQ(BuildNewPedigreeSet(doc, Built(50)), "");
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kFixedStructure);
    EXPECT_EQ(doc.m_nIndividuals, 250);
    EXPECT_EQ(doc.sampleList.size(), 50u);
    EXPECT_EQ(doc.Work_Array->m_nPedigrees, 50);
    // 50 pedigrees with two founders each give 100 founders. Drawn pedigrees come with no table,
    // so both masks stay empty.
    EXPECT_EQ(doc.CountFounders(), 100);
    EXPECT_EQ(doc.traitMissingCount, 0);
    EXPECT_EQ(doc.markerMissingCount, 0);
    for (const auto& s : doc.sampleList) EXPECT_EQ(s->GetMemberCount(), 5);
}

TEST_F(PedigreeSets, EditDrawsTheOldFractionOnTheNewIndividualsAndResizesTheStructure) {
    ASSERT_EQ(BuildNewPedigreeSet(doc, Built(40)), "");  // 200 individuals
    ASSERT_GE(doc.AddRealTrait("Z", 0, "", ""), 0);
    doc.traitMissing.assign(200, 0);
    // Individuals 0, 10, ..., 190 are marked: 20 of 200, a fraction of 0.1, the threshold replayed
    // below.
    for (int i = 0; i < 20; ++i) doc.traitMissing[static_cast<size_t>(i * 10)] = 1;
    doc.traitMissingCount = 200;
    doc.traitMissingSet = 20;
    doc.markerMissing.assign(200, 1);  // an old mask 2 must not outlive its individuals
    doc.markerMissingCount = 200;
    // A stale 3-position structure filled with ones; the edit must replace it, not keep it.
    doc.nPositions = 3;
    doc.corrSums.assign(3, std::vector<float>(3, 1.0f));

    // The draws replayed: one uniform per individual, missing below 0.1.
    CrtSrand(4711);
    std::vector<int32_t> expected;
    // CrtRand() / 32767.0 is a uniform in [0, 1]. The replay holds only if the edit takes one draw
    // per individual, in order, and no other draw before them.
    for (int i = 0; i < 300; ++i) expected.push_back(CrtRand() / 32767.0 < 0.1 ? 1 : 0);
    CrtSrand(4711);
    int simulated = 0;
    // The callback counts how often the edit starts a simulation; exactly one run is expected.
    ASSERT_EQ(EditPedigreeSet(doc, Built(60), [&] { ++simulated; }), "");
    EXPECT_EQ(simulated, 1);
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kFixedStructure);
    EXPECT_EQ(doc.m_nIndividuals, 300);
    EXPECT_EQ(doc.traitMissingCount, 300);
    EXPECT_EQ(doc.traitMissing, expected);
    EXPECT_EQ(doc.traitMissingSet, static_cast<int32_t>(std::count(expected.begin(), expected.end(), 1)));
    EXPECT_EQ(doc.markerMissingCount, 0);
    EXPECT_TRUE(doc.markerMissing.empty());
    // The trait column holds 300 missing values (and the spare ones).
    const TraitChar* z = doc.GetTrait(doc.FindTraitKey("Z"));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 310; ++i) EXPECT_EQ(doc.pxmas[static_cast<size_t>(z->m_nSlot)][i], kMissingFloat);
    // Five positions: father 1, mother 2, children 3..5. Codes worked by hand: 1 spouses,
    // 2 parent and child, 3 sibs.
    EXPECT_EQ(doc.nPositions, 5);
    // The structure is resized to 5 x 5 and zeroed, so no sum from the old three positions
    // survives.
    ASSERT_EQ(doc.corrSums.size(), 5u);
    for (const auto& row : doc.corrSums) {
        ASSERT_EQ(row.size(), 5u);
        for (float v : row) EXPECT_EQ(v, 0.0f);
    }
    // Row i: position i + 1 with positions 0 .. i.
    const std::vector<std::vector<int32_t>> codes = {{1}, {2, 2}, {2, 2, 3}, {2, 2, 3, 3}};
    EXPECT_EQ(doc.relationCodes, codes);
}

// A founders-only pattern (mode 3): the old fraction is its drawn count over the old
// founders, and the new pattern is drawn among the new founders only.
TEST_F(PedigreeSets, EditOfAFoundersOnlyPatternDrawsAmongFounders) {
    // 10 pedigrees of 5 give 50 individuals, of whom 20 are founders.
    ASSERT_EQ(BuildNewPedigreeSet(doc, Built(10)), "");  // 50 individuals, 20 founders
    doc.pedigreeMode = CSimulDoc::kFixedEligible;
    doc.traitMissing.assign(50, 0);
    // Indices 0, 5, ..., 20 are member 1 of pedigrees 1 to 5, each a founder. That gives 5 of 20,
    // the fraction 0.25.
    for (int i = 0; i < 5; ++i) doc.traitMissing[static_cast<size_t>(i * 5)] = 1;
    doc.traitMissingCount = 50;
    doc.traitMissingSet = 5;  // 5 of 20 founders: fraction 0.25
    CrtSrand(99);
    std::vector<int32_t> expected;
    for (int p = 0; p < 12; ++p)
        for (int m = 0; m < 5; ++m) expected.push_back(m < 2 && CrtRand() / 32767.0 < 0.25 ? 1 : 0);
    CrtSrand(99);
    // An empty callback is accepted when the caller does not need to hear about the simulation.
    ASSERT_EQ(EditPedigreeSet(doc, Built(12), {}), "");
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kFixedEligible);
    EXPECT_EQ(doc.traitMissingCount, 60);
    EXPECT_EQ(doc.traitMissing, expected);
}

TEST_F(PedigreeSets, EditWithoutAnOldPatternDrawsNoneAndFromASampleMasksEitherTrait) {
    ASSERT_EQ(BuildNewPedigreeSet(doc, Built(4)), "");
    // With no old mask (count 0) there is no fraction to carry over, so nothing is drawn.
    ASSERT_EQ(EditPedigreeSet(doc, Built(6), {}), "");
    EXPECT_EQ(doc.traitMissingCount, 0);
    EXPECT_EQ(doc.traitMissingSet, 0);

    // Switching to a sample puts a single mask in traitMissing, built from both real traits, and
    // clears markerMissing.
    ASSERT_EQ(EditPedigreeSet(doc, FromExample(), {}), "");
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kNoStructure);
    EXPECT_EQ(doc.sourceSample, &example);
    const std::vector<int32_t> height = EmptyFields("Height"), chol = EmptyFields("Cholesterol");
    std::vector<int32_t> either(height.size());
    // For example, a row with Height filled but Cholesterol empty gives 0 | 1 = 1 and is masked.
    for (size_t i = 0; i < either.size(); ++i) either[i] = height[i] | chol[i];
    EXPECT_EQ(doc.traitMissing, either);
    EXPECT_EQ(doc.traitMissingCount, 324);
    EXPECT_EQ(doc.markerMissingCount, 0);
    EXPECT_EQ(doc.nPositions, 0);  // no fixed structure in mode 0
}

TEST_F(PedigreeSets, AscertainmentRepeatsTheTemplate) {
    ASSERT_EQ(BuildNewPedigreeSet(doc, FromExample()), "");
    // The current choice is read back from the document; its pedigree count starts at the sample's
    // 40.
    AscertainmentChoice c = CurrentAscertainment(doc);
    EXPECT_EQ(c.pedigrees, 40);
    // Ten copies of the 13-member template give the 130 individuals asserted below.
    c.pedigrees = 10;
    c.pointerLowerLevel = 0.5;
    c.probandLowerLevel = 1.5;
    c.probandConstantLevel = 2.5;
    c.probandMaxPi = 0.25;
    int simulated = 0;
    ASSERT_EQ(BuildAscertainmentSet(doc, c, [&] { ++simulated; }), "");
    EXPECT_EQ(simulated, 1);
    EXPECT_EQ(doc.pedigreeMode, CSimulDoc::kAscertainment);
    EXPECT_EQ(doc.nPositions, 0);
    EXPECT_EQ(doc.ascertModel.pointerLowerLevel, 0.5);
    EXPECT_EQ(doc.ascertModel.probandLowerLevel, 1.5);
    EXPECT_EQ(doc.ascertModel.probandConstantLevel, 2.5);
    EXPECT_EQ(doc.ascertModel.probandMaxPi, 0.25);
    // Both masks went with the old individuals.
    EXPECT_EQ(doc.traitMissingCount, 0);
    EXPECT_EQ(doc.traitMissingSet, 0);
    EXPECT_EQ(doc.markerMissingCount, 0);
    ASSERT_EQ(doc.m_nIndividuals, 130);
    ASSERT_EQ(doc.sampleList.size(), 10u);
    // The template as written out: code, father, mother, sex, proband, father and mother
    // numbers.
    struct Row {
        const char *code, *father, *mother;
        int32_t sex, proband, f, m;
    };
    // Member 2 names parents 9 and 8, who come later in the template, so the template is not
    // ordered parents first.
    const Row table[13] = {
        {"1", "0", "0", 1, 2, 0, 0},     {"2", "9", "8", 2, 2, 9, 8},     {"3", "1", "2", 2, 2, 1, 2},
        {"4", "1", "2", 1, 1, 1, 2},     {"5", "1", "2", 1, 1, 1, 2},     {"6", "0", "0", 2, 2, 0, 0},
        {"7", "1", "6", 1, 1, 1, 6},     {"8", "0", "0", 2, 2, 0, 0},     {"9", "0", "0", 1, 2, 0, 0},
        {"10", "9", "8", 1, 2, 9, 8},    {"11", "0", "0", 2, 2, 0, 0},    {"12", "10", "11", 1, 1, 10, 11},
        {"13", "10", "11", 2, 2, 10, 11},
    };
    const CWorkArrays& w = *doc.Work_Array;
    EXPECT_EQ(w.m_nPedigrees, 10);
    for (int32_t p = 0; p < 10; ++p) {
        EXPECT_EQ(doc.sampleList[static_cast<size_t>(p)]->GetMemberCount(), 13);
        EXPECT_EQ(doc.sampleList[static_cast<size_t>(p)]->GetCode(), std::to_string(p + 1));
        for (int32_t m = 0; m < 13; ++m) {
            // Individuals are stored pedigree by pedigree, so member m of pedigree p sits at index
            // p * 13 + m.
            const CObInd& ind = *doc.indList[static_cast<size_t>(p * 13 + m)];
            const Row& r = table[m];
            EXPECT_EQ(ind.GetPedigreeCode(), std::to_string(p + 1));
            EXPECT_EQ(ind.GetIndividualCode(), r.code);
            EXPECT_EQ(ind.GetFatherCode(), r.father);
            EXPECT_EQ(ind.GetMotherCode(), r.mother);
            EXPECT_EQ(ind.GetSex(), r.sex);
            EXPECT_EQ(ind.GetProband(), r.proband);
            EXPECT_EQ(ind.GetPedigreeNumber(), p + 1);
            EXPECT_EQ(ind.GetMemberNumber(), m + 1);
            EXPECT_EQ(ind.GetFatherNumber(), r.f);
            EXPECT_EQ(ind.GetMotherNumber(), r.m);
            // The founders are exactly the members whose father code is "0": 1, 6, 8, 9 and 11.
            // Only they have a positive mmm entry, and 5 per pedigree times 10 gives the 50
            // founders checked below.
            const bool founder = m + 1 == 1 || m + 1 == 6 || m + 1 == 8 || m + 1 == 9 || m + 1 == 11;
            EXPECT_EQ(w.mmm[static_cast<size_t>(p * 13 + m)] > 0, founder) << "member " << m + 1;
        }
    }
    EXPECT_EQ(doc.CountFounders(), 50);
}

// What the dialog-free part of Bivariate (simulation) does with the traits.
class PedigreeSetsTraits : public PedigreeSets {
protected:
    void SetUp() override {
        PedigreeSets::SetUp();
        // The traits are built on top of the base fixture: the example is adopted and a first
        // simulated trait is run, and RunTraitModel must return 1 for the test to go on.
        doc.AdoptSample(example);
        TraitModelSettings s;
        // Giving locus 3 three alleles is what the check l == 3 ? 3 : 2 below relies on.
        s.alleles[3] = 3;
        s.geneLocus[0] = 0;
        s.herit[0] = 0.4;
        ASSERT_EQ(RunTraitModel(doc, s), 1);
    }
};

TEST_F(PedigreeSetsTraits, SecondTraitRebuildsTheStandardTraitSet) {
    // A formula trait added before the rebuild does not appear in the name list afterwards,
    // showing that the whole trait set is rebuilt.
    ASSERT_GE(doc.AddRealTrait("Formula", 3, "", "SimTrait*2"), 0);
    AdditionalTraitSettings second;
    second.geneLocus[0] = 2;
    second.herit[0] = 0.5;
    second.dominance[0] = 0.3;
    second.spouse = 0.1;
    second.parentOffspring = 0.2;
    second.sibs = 0.3;
    second.traitToTrait = 0.4;
    int simulated = 0;
    ASSERT_TRUE(AddSecondSimulatedTrait(doc, second, [&] { ++simulated; }));
    EXPECT_EQ(simulated, 1);
    std::vector<std::string> names;
    for (const auto& t : doc.traitList) names.push_back(t->m_strName);
    // The order is the two simulated real traits, then the six marker columns. That accounts for 2
    // real columns, 0 integer columns and 6 text columns.
    EXPECT_EQ(names, (std::vector<std::string>{"SimTrait", "SimTrB", "Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}));
    EXPECT_EQ(doc.traitList[0]->m_nNumber, 1);
    EXPECT_EQ(doc.m_nRealColumns, 2);
    EXPECT_EQ(doc.m_nIntColumns, 0);
    EXPECT_EQ(doc.m_nTextColumns, 6);
    const CSimulModel& m = doc.simulModel;
    EXPECT_EQ(m.nTraits, 2);
    // The second trait's gene settings (entry 0) are found at index 2 of the model's gene arrays.
    EXPECT_EQ(m.geneLocus[2], 2);
    EXPECT_EQ(m.geneHerit[2], 0.5);
    // parentOffspring 0.2 is checked at residCorrel2[1]; traitToTrait 0.4 is checked as
    // traitCorrel.
    EXPECT_EQ(m.residCorrel2[1], 0.2);
    EXPECT_EQ(m.traitCorrel, 0.4);
    for (int l = 0; l < 6; ++l) {
        const TraitChar* g = doc.traitList[static_cast<size_t>(2 + l)].get();
        EXPECT_EQ(g->m_nType, TraitChar::kMarker);
        EXPECT_EQ(m.locusColumn[l], g->m_nSlot);
        EXPECT_EQ(g->Loci->GetLocus(0)->m_alleles.m_nCount, l == 3 ? 3 : 2);
    }
    // Gene 2 on a locus outside the disequilibrium pair: Hardy-Weinberg classes from its
    // allele frequency, and its effects explain exactly its heritability.
    const double q = m.simAlleleFreq[0][2];
    // The Hardy-Weinberg genotype frequencies q², 2q(1 - q) and (1 - q)² sum to 1, so the sums
    // below are the mean and the second moment of the effects.
    const double f[3] = {q * q, 2 * q * (1 - q), (1 - q) * (1 - q)};
    double mean = 0.0, sq = 0.0;
    for (int c = 0; c < 3; ++c) {
        mean += f[c] * m.genotypeEffect[2][c];
        sq += f[c] * m.genotypeEffect[2][c] * m.genotypeEffect[2][c];
    }
    EXPECT_NEAR(mean, 0.0, 1e-12);
    EXPECT_NEAR(sq - mean * mean, 0.5, 1e-12);
    // Raw effects -1, d, 1 keep their spacing ratio after standardising.
    EXPECT_NEAR((m.genotypeEffect[2][1] - m.genotypeEffect[2][0]) / (m.genotypeEffect[2][2] - m.genotypeEffect[2][0]),
                1.3 / 2.0, 1e-12);
    // The residual standard deviation is expected to be the square root of 0.5, exactly.
    EXPECT_NEAR(m.residSD2, std::sqrt(0.5), 1e-12);
    EXPECT_TRUE(doc.IsModified());
}

// ---- The MarkerSet sample

class PedigreeSetsMarkerSet : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        // Two copies of the 13-member ascertainment template give the 26 individuals; n is read
        // only after FinishSample succeeds.
        AppendAscertainmentPedigrees(source, 2);  // 26 individuals
        ASSERT_EQ(FinishSample(source), "");
        const int32_t n = source.m_nIndividuals;
        // "Height" is far from standardised; "Z" alternates -1, +1: mean 0, variance 26/25.
        const int32_t height = source.AddRealTrait("Height", 0, "", "");
        const int32_t z = source.AddRealTrait("Z", 0, "", "");
        for (int32_t i = 0; i < n; ++i) {
            // Height runs from 160 to 185, with a mean far from 0, so it must not be taken over.
            source.pxmas[static_cast<size_t>(height)][i] = 160.0f + static_cast<float>(i);
            // Thirteen values of -1 and thirteen of +1 give a sum of squares of 26; divided by n -
            // 1 = 25, that is the 26/25 above.
            source.pxmas[static_cast<size_t>(z)][i] = i % 2 == 0 ? -1.0f : 1.0f;
        }
        // Three diallelic markers, one of three alleles between them; every typed member 1/1
        // (code 1), so the genotypes are consistent.
        for (const char* name : {"M1", "Tri", "M2", "M3"}) {
            // Tri has three alleles, so only M1, M2 and M3 are expected among the markers taken
            // over.
            TraitChar* t = source.MakeMarkerTrait(std::string(name) == "Tri" ? 3 : 2, name);
            ASSERT_NE(t, nullptr);
            // Every individual gets code 1 in every marker column.
            for (int32_t i = 0; i < n; ++i) source.ptextmas[static_cast<size_t>(t->m_nSlot)][i] = 1;
        }
    }
    CVesku1Doc source;
    CVesku1Doc target;
};

TEST_F(PedigreeSetsMarkerSet, StandardisedTraitAndDiallelicMarkersAreTakenOver) {
    MarkerSetEntries entries;
    ASSERT_EQ(BuildMarkerSetSample(source, target, entries), "");
    EXPECT_EQ(target.m_nIndividuals, 26);
    EXPECT_EQ(target.sampleList.size(), 2u);
    std::vector<std::string> names;
    for (const auto& t : target.traitList) names.push_back(t->m_strName);
    EXPECT_EQ(names, (std::vector<std::string>{"Trait", "Marker1", "Marker2", "Haplotype"}));
    EXPECT_TRUE(entries.haplotype);
    // Of the two real traits, only Z is expected to pass as standardised.
    ASSERT_EQ(entries.traits.size(), 1u);
    EXPECT_EQ(entries.traits[0]->m_strName, "Z");
    EXPECT_EQ(entries.traits[0]->m_nCode, source.FindTraitKey("Z"));
    ASSERT_EQ(entries.markers.size(), 3u);
    EXPECT_EQ(entries.markers[0]->m_strName, "M1");
    EXPECT_EQ(entries.markers[1]->m_strName, "M2");
    EXPECT_EQ(entries.markers[2]->m_strName, "M3");
    EXPECT_EQ(entries.markers[2]->m_nCode, source.FindTraitKey("M3"));
    const TraitChar* trait = target.GetTrait(target.FindTraitKey("Trait"));
    ASSERT_NE(trait, nullptr);
    EXPECT_EQ(trait->m_nType, TraitChar::kReal);
    for (int32_t i = 0; i < 26; ++i)
        EXPECT_EQ(target.pxmas[static_cast<size_t>(trait->m_nSlot)][i], i % 2 == 0 ? -1.0f : 1.0f);
    const TraitChar* m2 = target.GetTrait(target.FindTraitKey("Marker2"));
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->m_nType, TraitChar::kMarker);
    EXPECT_EQ(m2->Phenotypes->m_nCount, 4);
    // The last individual, index 25, keeps code 1 in the target.
    EXPECT_EQ(target.ptextmas[static_cast<size_t>(m2->m_nSlot)][25], 1);
    EXPECT_EQ(target.m_bStatisticsComputed, 1);
}

TEST(PedigreeSetsStandardised, BoundsAreStrict) {
    struct Case {
        std::vector<float> values;
        bool standardised;
    };
    // Variances use n - 1: {-1, 0, 1} gives 2 / 2 = 1; {-1.5, 0, 1.5, 0} gives 4.5 / 3 = 1.5;
    // {-0.5, 0, 0.5} gives 0.25; {-2, 0, 2} gives 4. So 1 and 1.5 pass while 0.25 and 4 fail, and
    // a mean of 0.5 fails.
    const Case cases[] = {
        {{-1.0f, 1.0f}, false},                          // two values are not enough
        {{-1.0f, 0.0f, 1.0f}, true},                     // mean 0, variance 1
        {{-1.0f, 0.0f, 1.0f, kMissingFloat}, true},      // a missing value is left out
        {{-0.5f, 0.5f, 1.5f}, false},                    // mean 0.5 exactly
        {{-2.0f, 0.0f, 2.0f}, false},                    // variance 4
        {{-0.5f, 0.0f, 0.5f}, false},                    // variance 0.25
        {{-1.5f, 0.0f, 1.5f, 0.0f}, true},               // variance 1.5
    };
    // The length passed includes the missing value, so the column itself must skip it; {-1, 0, 1,
    // missing} is then judged on three values.
    for (const Case& c : cases)
        EXPECT_EQ(IsStandardisedColumn(c.values.data(), static_cast<int32_t>(c.values.size())), c.standardised)
            << c.values.size();
}

}  // namespace
