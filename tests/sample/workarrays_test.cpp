// The work arrays: the pedigree structure built from a sample (ranges, nuclear-family
// records in peeling order, founders), the pedigree check's rejections, the trait and
// covariate vectors, masks and counts, and the stored fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <fstream>
#include <sstream>
#include <vector>

#include "bytes_builder.h"
#include "smp_fixture.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "tests/common/test_files.h"

namespace orv {
namespace {

using testing::Bytes;

// One row of a sample: pedigree code and number, father and mother member numbers.
struct Row {
    int32_t pedigree;
    int32_t father;
    int32_t mother;
    int32_t sex = 1;
    int32_t proband = 0;
};

class WorkArrays : public ::testing::Test {
protected:
    // Rows of consecutive pedigrees; pedigree 0 marks single individuals. Pedigree k gets
    // the code "Pk", individuals the codes "I1", "I2", ... by row.
    void MakeSample(const std::vector<Row>& rows) {
        int32_t member = 0, previous = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            member = r.pedigree == previous ? member + 1 : 1;
            if (r.pedigree != previous && r.pedigree > 0)
                doc.sampleList.push_back(std::make_unique<CObSample>(Code(r.pedigree), r.pedigree, 0));
            if (r.pedigree > 0) doc.sampleList.back()->SetMemberCount(member);
            previous = r.pedigree;
            doc.indList.push_back(std::make_unique<CObInd>(r.pedigree > 0 ? Code(r.pedigree) : "", "I" + std::to_string(i + 1),
                                                           "", "", r.sex, r.proband, r.pedigree, member, r.father,
                                                           r.mother));
        }
        doc.m_nIndividuals = static_cast<int32_t>(rows.size());
    }
    static std::string Code(int32_t pedigree) { return "P" + std::to_string(pedigree); }
    // Pedigree 1 from rows, then an excluded pedigree 2 of the one-family shape; builds
    // the structure, the mask and the proband codes.
    void BuildWithExcludedSecond(std::vector<Row> rows);

    // Builds the structure; true when it was accepted.
    bool Build() {
        // A rejection is shown by the caller, as the import does.
        const std::string rejection = wa.BuildPedigreeStructure(doc);
        if (!rejection.empty()) MessageBox(rejection, CWorkArrays::kCaption, MB_OK);
        return wa.m_nError == 0 && rejection.empty();
    }
    static std::vector<int32_t> Ints(const std::vector<int32_t>& v, int32_t n) {
        return std::vector<int32_t>(v.begin(), v.begin() + n);
    }
    std::vector<int32_t> Ins() const { return Ints(wa.ins, wa.m_nPedigrees + 2); }
    std::vector<int32_t> Ips() const { return Ints(wa.ips, wa.m_nPedigrees + 2); }
    std::vector<int32_t> Icvl() const { return Ints(wa.icvl, wa.m_nPedigrees + 2); }
    std::vector<int32_t> Mmm() const { return Ints(wa.mmm, wa.m_nIndividuals); }
    std::vector<int32_t> Ncv(int32_t n) const { return Ints(wa.ncv, n); }

    // A real trait column with the given values (missing past them).
    int32_t AddReal(const std::vector<float>& values) {
        const int32_t slot = doc.AddRealTrait("t", 0, "", "");
        for (size_t i = 0; i < values.size(); ++i) doc.pxmas[slot][i] = values[i];
        return slot;
    }

    // The document's own work arrays, so its measured counts see the structure.
    CWorkArrays& MakeWorkArrays() {
        doc.Work_Array = std::make_unique<CWorkArrays>();
        return *doc.Work_Array;
    }

    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CWorkArrays& wa = MakeWorkArrays();
};

// Father 1, mother 2, children 3 and 4.
const std::vector<Row> kOneFamily = {{1, 0, 0}, {1, 0, 0, 2}, {1, 1, 2}, {1, 1, 2, 2}};

void WorkArrays::BuildWithExcludedSecond(std::vector<Row> rows) {
    for (Row r : kOneFamily) rows.push_back({2, r.father, r.mother, r.sex});
    MakeSample(rows);
    doc.sampleList[1]->SetExcluded(1);
    ASSERT_TRUE(Build());
    wa.InitPedigreeMask(doc);
    wa.LoadProbStat(doc);
}

// 1 and 2 with child 3; 3 with founder 4 and child 5.
const std::vector<Row> kThreeGenerations = {{1, 0, 0}, {1, 0, 0, 2}, {1, 1, 2}, {1, 0, 0, 2}, {1, 3, 4}};

TEST_F(WorkArrays, OneNuclearFamily) {
    MakeSample(kOneFamily);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Ins(), (std::vector<int32_t>{1, 0, 4}));
    EXPECT_EQ(Ips(), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(Icvl(), (std::vector<int32_t>{1, 0, 6}));
    EXPECT_EQ(Ncv(6), (std::vector<int32_t>{4, -1, 1, 2, 3, 4}));
    EXPECT_EQ(Mmm(), (std::vector<int32_t>{1, 2, 0, 0}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WorkArrays, ThreeGenerationsPeelTheGrandparentsFirst) {
    MakeSample(kThreeGenerations);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Ncv(10), (std::vector<int32_t>{3, 3, 1, 2, 3, 3, -3, 3, 4, 5}));
    EXPECT_EQ(Icvl(), (std::vector<int32_t>{1, 0, 10}));
    EXPECT_EQ(Ips(), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(Mmm(), (std::vector<int32_t>{1, 2, 0, 3, 0}));
}

TEST_F(WorkArrays, SingleIndividualsHeadTheListAndLieBeforeTheFirstPedigree) {
    std::vector<Row> rows = {{0, 0, 0}, {0, 0, 0}};
    rows.insert(rows.end(), kOneFamily.begin(), kOneFamily.end());
    for (Row r : kThreeGenerations) rows.push_back({2, r.father, r.mother, r.sex});
    MakeSample(rows);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Ins(), (std::vector<int32_t>{2, 2, 6, 11}));
    EXPECT_EQ(Ips(), (std::vector<int32_t>{2, 0, 1, 3}));
    EXPECT_EQ(Icvl(), (std::vector<int32_t>{2, 0, 6, 16}));
    EXPECT_EQ(Ncv(16), (std::vector<int32_t>{4, -1, 1, 2, 3, 4, 3, 3, 1, 2, 3, 3, -3, 3, 4, 5}));
    EXPECT_EQ(Mmm(), (std::vector<int32_t>{0, 0, 1, 2, 0, 0, 1, 2, 0, 3, 0}));
}

// A man with three wives, the son of the second with a family of his own: the man is
// peeled into from his first and third family, the son's family into the son, and the
// second family, the last one holding the man, is the root. (Dropping only the next
// family's ring link made the third family the root while the second still waited.)
TEST_F(WorkArrays, ParentWithThreeFamiliesIsPeeledIntoBeforeTheRoot) {
    MakeSample({{1, 0, 0}, {1, 0, 0, 2}, {1, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 2}, {1, 1, 3}, {1, 1, 4}, {1, 0, 0, 2}, {1, 6, 8}});
    ASSERT_TRUE(Build());
    EXPECT_EQ(Ncv(20), (std::vector<int32_t>{3, 1, 1, 2, 5, 3, 1, 1, 4, 7, 3, 6, 6, 8, 9, 3, -1, 1, 3, 6}));
    EXPECT_TRUE(smptest::Peelable(Ncv(wa.icvl[2]), 9));
}

// Pedigrees without loops, grown at random (parents with several families are common) and
// listed in random order: every one is accepted and peeled as the library needs.
TEST_F(WorkArrays, EveryPedigreeWithoutLoopsIsPeeledAsTheLibraryNeeds) {
    std::mt19937 rng(20261212);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Row> rows;
        for (const smptest::Member& m : smptest::RandomPedigree(rng)) rows.push_back({1, m.father, m.mother, m.sex});
        doc.indList.clear();
        doc.sampleList.clear();
        MakeSample(rows);
        ASSERT_TRUE(Build()) << boxes.Texts().back();
        EXPECT_TRUE(smptest::Peelable(Ncv(wa.icvl[2]), static_cast<int32_t>(rows.size())));
    }
}

// The work arrays' own test of stored records against the library's needs agrees with the
// fixture's independent check on our orders and on the same records shuffled, some with the root's sign
// moved to another record (the orders a file from another build may hold).
TEST_F(WorkArrays, PeelingInvariantsAgreeWithAnIndependentCheckOnReorderedRecords) {
    std::mt19937 rng(424242);
    int accepted = 0, refused = 0;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Row> rows;
        for (const smptest::Member& m : smptest::RandomPedigree(rng)) rows.push_back({1, m.father, m.mother, m.sex});
        doc.indList.clear();
        doc.sampleList.clear();
        MakeSample(rows);
        ASSERT_TRUE(Build());
        const int32_t members = static_cast<int32_t>(rows.size());
        EXPECT_TRUE(wa.SatisfiesPeelingInvariants(0));
        std::vector<std::vector<int32_t>> records;
        for (int32_t pos = 0; pos < wa.icvl[2]; pos += wa.ncv[pos] + 2)
            records.emplace_back(wa.ncv.begin() + pos, wa.ncv.begin() + pos + wa.ncv[pos] + 2);
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            std::shuffle(records.begin(), records.end(), rng);
            if (rng() % 2 == 0) {
                for (auto& r : records) r[1] = std::abs(r[1]);
                records[rng() % records.size()][1] *= -1;
            }
            int32_t pos = 0;
            for (const auto& r : records)
                for (int32_t v : r) wa.ncv[pos++] = v;
            const bool independent = static_cast<bool>(smptest::Peelable(Ncv(wa.icvl[2]), members));
            EXPECT_EQ(wa.SatisfiesPeelingInvariants(0), independent);
            ++(independent ? accepted : refused);
        }
    }
    EXPECT_GT(accepted, 100);  // both kinds of order were tried
    EXPECT_GT(refused, 100);
    // Outside the pedigrees, or records running past their pedigree: refused.
    EXPECT_FALSE(wa.SatisfiesPeelingInvariants(1));
    wa.ncv[0] += 40;
    EXPECT_FALSE(wa.SatisfiesPeelingInvariants(0));
}

TEST_F(WorkArrays, SixteenFamiliesOrChildrenAreRejectedFifteenAccepted) {
    for (int32_t n : {15, 16}) {
        // Father 1 with n wives, one child each: n nuclear families sharing a father.
        doc.indList.clear();
        doc.sampleList.clear();
        std::vector<Row> rows = {{1, 0, 0}};
        for (int32_t w = 0; w < n; ++w) rows.push_back({1, 0, 0, 2});
        for (int32_t w = 0; w < n; ++w) rows.push_back({1, 1, 2 + w});
        MakeSample(rows);
        boxes.Clear();
        EXPECT_EQ(Build(), n == 15) << n;
        if (n == 15) {
            EXPECT_EQ(Icvl()[2], 15 * 5);
            int32_t roots = 0;
            for (int32_t pos = 0; pos < 75; pos += 5) roots += wa.ncv[pos + 1] < 0;
            EXPECT_EQ(roots, 1);
            EXPECT_EQ(wa.ncv[71], -1);  // the last record is the root
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Number of nuclear families too large!!Pedigree <P1>."});
        }
    }
    for (int32_t n : {15, 16}) {
        doc.indList.clear();
        doc.sampleList.clear();
        std::vector<Row> rows = {{1, 0, 0}, {1, 0, 0, 2}};
        for (int32_t c = 0; c < n; ++c) rows.push_back({1, 1, 2});
        MakeSample(rows);
        boxes.Clear();
        EXPECT_EQ(Build(), n == 15) << n;
        if (n == 15) EXPECT_EQ(Ncv(4), (std::vector<int32_t>{17, -1, 1, 2}));
        else EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Number of sibs in nuclear family too large!!Pedigree <P1>."});
    }
}

TEST_F(WorkArrays, RebuildWithMorePedigreesRemakesTheMask) {
    MakeSample(kOneFamily);
    ASSERT_TRUE(Build());
    wa.InitPedigreeMask(doc);
    wa.LoadProbStat(doc);
    // The sample grows by a second, excluded pedigree: the old one-entry mask must not be reused.
    doc.indList.clear();
    doc.sampleList.clear();
    ASSERT_NO_FATAL_FAILURE(BuildWithExcludedSecond(kOneFamily));
    EXPECT_EQ(Ints(wa.luk, 2), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Ints(wa.iProbStat, 16)[8], 0);
}

struct Rejection {
    const char* name;
    std::vector<Row> rows;
    const char* text;
};

class WorkArraysRejection : public WorkArrays, public ::testing::WithParamInterface<Rejection> {};

TEST_P(WorkArraysRejection, ShowsOneMessageAndSetsTheErrorFlag) {
    MakeSample(GetParam().rows);
    EXPECT_FALSE(Build());
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, GetParam().text);
    EXPECT_EQ(shown[0].caption, "ORV");
    EXPECT_EQ(shown[0].flags, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(wa.m_nError, 1);
}

INSTANTIATE_TEST_SUITE_P(
    WorkArrays, WorkArraysRejection,
    ::testing::Values(
        Rejection{"EqualParents", {{1, 0, 0}, {1, 0, 0}, {1, 2, 2}}, "Equal father-mother code!!Pedigree <P1> individual <I3>."},
        Rejection{"FatherAbsent", {{1, 0, 0}, {1, 0, 0}, {1, 0, 2}}, "Father code is absent!!Pedigree <P1> individual <I3>."},
        Rejection{"MotherAbsent", {{1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, "Mother code is absent!!Pedigree <P1> individual <I3>."},
        Rejection{"TwoIndependentFamilies",
                  {{1, 0, 0}, {1, 0, 0}, {1, 1, 2}, {1, 0, 0}, {1, 0, 0}, {1, 4, 5}},
                  "More than one independent pedigree!! Error in the structure of pedigree number P1"},
        // Cousins 7 and 8 marry: grandparents 1, 2; their children 3, 4 with spouses 5, 6.
        Rejection{"CousinMarriage",
                  {{1, 0, 0}, {1, 0, 0}, {1, 1, 2}, {1, 1, 2}, {1, 0, 0}, {1, 0, 0}, {1, 3, 5}, {1, 4, 6}, {1, 7, 8}},
                  "Loop!!. Error in the structure of pedigree number P1"},
        // Parent numbers that point outside the pedigree would address other individuals.
        Rejection{"ParentOutsidePedigree", {{1, 0, 0}, {1, 0, 0}, {1, 1, 9}},
                  "Parent is not a member of the pedigree!!Pedigree <P1> individual <I3>."},
        // A single individual between pedigrees breaks the ranges of the pedigrees.
        Rejection{"SingleAfterPedigree", {{1, 0, 0}, {1, 0, 0}, {1, 1, 2}, {0, 0, 0}},
                  "Pedigree numbers out of order!!Pedigree <> individual <I4>."},
        Rejection{"PedigreeSplit", {{1, 0, 0}, {1, 0, 0}, {1, 1, 2}, {2, 0, 0}, {2, 0, 0}, {2, 1, 2}, {1, 0, 0}},
                  "Pedigree numbers out of order!!Pedigree <P1> individual <I7>."}),
    [](const ::testing::TestParamInfo<Rejection>& info) { return info.param.name; });

using orv_test::ReadFile;

TEST_F(WorkArrays, DiagnosticFilesGoToTheTemporaryFolder) {
    const std::string folder = GetTempFolder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "mas1_my.txt") << "old";
    MakeSample(kOneFamily);
    ASSERT_TRUE(Build());
    EXPECT_EQ(ReadFile(folder + "mas1_my.txt"), "");
    EXPECT_EQ(ReadFile(folder + "ncv_my.txt"), "  4\n -1\n  1\n  2\n  3\n  4\n");
    EXPECT_EQ(ReadFile(folder + "my_ins.txt"), "  1\n  0\n  4\n");
    EXPECT_EQ(ReadFile(folder + "my_icvl.txt"), "  1\n  0\n  6\n");
    EXPECT_EQ(ReadFile(folder + "my_ncv.txt"), "  4\n -1\n  1\n  2\n  3\n  4\n  0\n  0\n");  // 2N entries
    EXPECT_EQ(ReadFile(folder + "my_nf.txt"), "  2\n");                                  // N/3 entries
    EXPECT_EQ(ReadFile(folder + "my_mnf.txt"), "  3\n");                                 // first child, N/3 entries
}

// Two pedigrees of the one-family shape; the second excluded.
class WorkArraysTwoPedigrees : public WorkArrays {
protected:
    void SetUp() override {
        std::vector<Row> rows = kOneFamily;
        rows[3].proband = 2;
        BuildWithExcludedSecond(rows);
    }
    std::vector<int32_t> Mask() const { return Ints(wa.luk, 2); }
    std::vector<int32_t> MaskCopy() const { return Ints(wa.m_maskCopy, 2); }
    std::vector<float> Dat() const { return std::vector<float>(wa.dat.begin(), wa.dat.begin() + 16); }
};

TEST_F(WorkArraysTwoPedigrees, MaskFollowsExcludedFlagsAndCodesFollowIndividuals) {
    EXPECT_EQ(Mask(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(MaskCopy(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(wa.CountIncludedPedigrees(), 1);
    EXPECT_EQ(wa.CountMaskedPedigrees(), 1);
    EXPECT_EQ(Ints(wa.iProbStat, 16), (std::vector<int32_t>{1, 2, 1, 2, 1, 2, 1, 2, 0, 0, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(wa.Proband(), wa.iProbStat.data() + 8);
}

TEST_F(WorkArraysTwoPedigrees, TraitVectorHasProbandFreeSecondHalf) {
    const float M = kMissingFloat;
    const int32_t slot = AddReal({1, 2, 3, 4, M, 6, M, M});
    wa.LoadTrait(doc, slot, TraitChar::kReal, 0);
    EXPECT_EQ(Dat(), (std::vector<float>{1, 2, 3, 4, M, 6, M, M, 1, 2, 3, M, M, 6, M, M}));
    EXPECT_EQ(wa.CountMeasuredInPedigree(0), 4);
    EXPECT_EQ(wa.CountMeasuredInPedigree(1), 1);
    EXPECT_EQ(wa.CountMeasuredInPedigree(2), 0);
    EXPECT_EQ(wa.CountMeasuredIncluded(doc, -1), 4);
    EXPECT_EQ(wa.CountMeasuredMasked(doc, -1), 1);

    // Standardised: mean 16/5 = 3.2, s = sqrt((66 - 16*16/5) / 4) = sqrt(3.7).
    wa.LoadTrait(doc, slot, TraitChar::kReal, 1);
    const float mean = 3.2f, s = static_cast<float>(std::sqrt(3.7));
    EXPECT_FLOAT_EQ(wa.dat[0], (1 - mean) / s);
    EXPECT_FLOAT_EQ(wa.dat[5], (6 - mean) / s);
    EXPECT_EQ(wa.dat[4], M);

    // Integer trait: the integer missing value becomes 1e8.
    const int32_t islot = doc.AddIntTrait("i", 0, "", "");
    doc.pmas[islot][0] = 7;
    wa.LoadTrait(doc, islot, TraitChar::kInteger, 0);
    EXPECT_EQ(wa.dat[0], 7.0f);
    EXPECT_EQ(wa.dat[1], M);
    EXPECT_EQ(wa.dat[9], M);
}

// A mask lent by another window (its own choice of pedigrees) is counted over when given,
// and leaves the arrays' own mask as it was.
TEST_F(WorkArraysTwoPedigrees, CountsFollowALentMaskAndLeaveTheOwnOne) {
    const float M = kMissingFloat;
    wa.LoadTrait(doc, AddReal({1, 2, 3, 4, M, 6, M, M}), TraitChar::kReal, 0);  // 4 and 1 measured
    const std::vector<int32_t> lent = {1, 0};
    EXPECT_EQ(wa.CountIncludedPedigrees(lent), 1);
    EXPECT_EQ(wa.CountMaskedPedigrees(lent), 1);
    EXPECT_EQ(wa.CountMeasuredIncluded(doc, -1, lent), 1);
    EXPECT_EQ(wa.CountMeasuredMasked(doc, -1, lent), 4);
    const std::vector<int32_t> none = {0, 0};
    EXPECT_EQ(wa.CountMeasuredIncluded(doc, -1, none), 5);
    EXPECT_EQ(wa.CountMaskedPedigrees(none), 0);
    // The arrays' own mask is untouched and still counted over without a lent one.
    EXPECT_EQ(Mask(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(wa.CountMeasuredIncluded(doc, -1), 4);
}

TEST_F(WorkArraysTwoPedigrees, StandardisingOneValueLeavesItAndCovariateTypeZeroGivesZeros) {
    const float M = kMissingFloat;
    const int32_t slot = AddReal({M, 5, M, M, M, M, M, M});
    wa.LoadTrait(doc, slot, TraitChar::kReal, 1);
    EXPECT_EQ(wa.dat[1], 5.0f);
    wa.LoadCovariate(doc, slot, 0);
    // Zeros, but the proband-free half still blanks the proband (row 3).
    std::vector<float> zeros(16, 0.0f);
    zeros[8 + 3] = M;
    EXPECT_EQ(std::vector<float>(wa.tdat.begin(), wa.tdat.begin() + 16), zeros);
    wa.LoadCovariate(doc, slot, TraitChar::kReal);
    EXPECT_EQ(wa.tdat[1], 5.0f);
    EXPECT_EQ(wa.tdat[9], 5.0f);
}

TEST_F(WorkArraysTwoPedigrees, MaskOperations) {
    const float M = kMissingFloat;
    // Pedigree 1: two measured; pedigree 2: one measured.
    const int32_t slot = AddReal({1, 2, M, M, 3, M, M, M});
    const int32_t key = doc.traitList.back()->m_nNumber;
    wa.LoadTrait(doc, slot, TraitChar::kReal, 0);

    wa.MaskPedigreesWithoutPairs(doc, key);
    EXPECT_EQ(Mask(), (std::vector<int32_t>{0, 1}));
    doc.sampleList[0]->SetExcluded(1);  // an excluded pedigree with a pair stays masked
    wa.MaskPedigreesWithoutPairs(doc, -1);
    EXPECT_EQ(Mask(), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(MaskCopy(), (std::vector<int32_t>{1, 1}));

    wa.MaskUnmeasuredPedigrees(doc, key);  // excluded flags are not consulted
    EXPECT_EQ(Mask(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(wa.CountMeasuredIncluded(doc, key), 3);

    // Key 0 names no trait: the document counts -1 and every pedigree is masked.
    wa.MaskPedigreesWithoutPairs(doc, 0);
    EXPECT_EQ(Mask(), (std::vector<int32_t>{1, 1}));
    wa.MaskUnmeasuredPedigrees(doc, 0);
    EXPECT_EQ(Mask(), (std::vector<int32_t>{1, 1}));
}

TEST_F(WorkArraysTwoPedigrees, ExcludeUninformativeCountsMatedPairsOnly) {
    const float M = kMissingFloat;
    // Pedigree 1: only the parents measured (a mated pair); pedigree 2: only the two sibs.
    const int32_t slot = AddReal({1, 2, M, M, M, M, 3, 4});
    wa.LoadTrait(doc, slot, TraitChar::kReal, 0);
    EXPECT_EQ(wa.ExcludeUninformative(doc, kMissingFloat, -1), 1);
    EXPECT_EQ(doc.sampleList[0]->IsExcluded(), 1);
    EXPECT_EQ(doc.sampleList[1]->IsExcluded(), 0);

    // One value measured: excluded but not counted as a pair.
    doc.pxmas[slot][7] = M;
    wa.LoadTrait(doc, slot, TraitChar::kReal, 0);
    EXPECT_EQ(wa.ExcludeUninformative(doc, kMissingFloat, -1), 1);
    EXPECT_EQ(doc.sampleList[1]->IsExcluded(), 1);
}

TEST_F(WorkArrays, StoresNPThenTheArraysInFileOrder) {
    MakeSample(kOneFamily);
    ASSERT_TRUE(Build());
    wa.InitPedigreeMask(doc);
    wa.LoadProbStat(doc);
    Bytes e;
    e.i32(4).i32(1);                                                        // N, P
    e.i32(1).i32(2).i32(0).i32(0);                                          // mmm
    for (int32_t v : {4, -1, 1, 2, 3, 4, 0, 0, 0, 0}) e.i32(v);            // ncv: N/2 + 2N
    e.i32(1).i32(0).i32(4).i32(1).i32(0).i32(1).i32(1).i32(0).i32(6);      // ins, ips, icvl
    e.i32(0);                                                               // luk
    e.i32(1).i32(2).i32(1).i32(2);                                          // sexes
    EXPECT_EQ(testing::Stored(wa), e.b);

    CWorkArrays back;
    ASSERT_TRUE(testing::LoadAll(back, e.b));
    EXPECT_EQ(back.m_nIndividuals, 4);
    EXPECT_EQ(Ints(back.ncv, 6), (std::vector<int32_t>{4, -1, 1, 2, 3, 4}));
    EXPECT_EQ(Ints(back.iProbStat, 8), (std::vector<int32_t>{1, 2, 1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(back.Proband(), nullptr);
    ASSERT_EQ(back.m_maskCopy.size(), 1u);
    EXPECT_EQ(back.m_maskCopy[0], 0);

    // A truncated or inconsistent structure is a load error.
    std::vector<uint8_t> cut(e.b.begin(), e.b.end() - 1);
    CWorkArrays refused;
    EXPECT_THROW(testing::LoadAll(refused, cut), CArchiveException);
    std::vector<uint8_t> bad = e.b;
    bad[8 + 16 + 40 + 8] = 9;  // ins[2] = 9 > N
    EXPECT_THROW(testing::LoadAll(refused, bad), CArchiveException);
}

}  // namespace
}  // namespace orv
