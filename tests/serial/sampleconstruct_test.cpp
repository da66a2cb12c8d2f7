// Serial/Pedigrees/Construct without a screen: a sample's pedigrees copied whole into an
// empty document, or the editor's individuals made into its sample; and the pedigree of a
// sheet row, which the pedigree browser starts from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;

std::string ExampleSmp() { return orv_test::ExampleCopy("example.smp"); }

class SampleConstruct : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(source.OnOpenDocument(ExampleSmp())); }
    CVesku1Doc source;
    CVesku1Doc doc;
};

void ExpectSameWorkArrays(const CWorkArrays& a, const CWorkArrays& b) {
    EXPECT_EQ(a.m_nPedigrees, b.m_nPedigrees);
    EXPECT_EQ(a.m_nIndividuals, b.m_nIndividuals);
    EXPECT_EQ(a.ins, b.ins);
    EXPECT_EQ(a.ips, b.ips);
    EXPECT_EQ(a.ncv, b.ncv);
    EXPECT_EQ(a.icvl, b.icvl);
    EXPECT_EQ(a.mmm, b.mmm);
    EXPECT_EQ(a.luk, b.luk);
    EXPECT_EQ(a.m_maskCopy, b.m_maskCopy);
    EXPECT_EQ(a.iProbStat, b.iProbStat);
}

TEST_F(SampleConstruct, ImportCopiesIndividualsPedigreesAndWorkArrays) {
    ASSERT_TRUE(ConstructFromSample(doc, source));
    ASSERT_EQ(doc.m_nIndividuals, 324);
    ASSERT_EQ(doc.indList.size(), source.indList.size());
    for (size_t i = 0; i < doc.indList.size(); ++i) {
        const CObInd& a = *doc.indList[i];
        const CObInd& b = *source.indList[i];
        EXPECT_EQ(a.GetPedigreeCode(), b.GetPedigreeCode());
        EXPECT_EQ(a.GetIndividualCode(), b.GetIndividualCode());
        EXPECT_EQ(a.GetFatherCode(), b.GetFatherCode());
        EXPECT_EQ(a.GetMotherCode(), b.GetMotherCode());
        EXPECT_EQ(a.GetSex(), b.GetSex());
        EXPECT_EQ(a.GetProband(), b.GetProband()) << i;  // the sample's codes, not 2
        EXPECT_EQ(a.GetMemberNumber(), b.GetMemberNumber());
        EXPECT_EQ(a.GetMotherNumber(), b.GetMotherNumber());
    }
    ASSERT_EQ(doc.sampleList.size(), 40u);
    for (size_t p = 0; p < 40; ++p) {
        EXPECT_EQ(doc.sampleList[p]->GetCode(), source.sampleList[p]->GetCode());
        EXPECT_EQ(doc.sampleList[p]->GetMemberCount(), source.sampleList[p]->GetMemberCount());
        EXPECT_EQ(doc.sampleList[p]->IsExcluded(), source.sampleList[p]->IsExcluded());
    }
    ASSERT_NE(doc.Work_Array, nullptr);
    ExpectSameWorkArrays(*doc.Work_Array, *source.Work_Array);
    // The relative pairs of the copied pedigrees, as the source's own.
    source.ComputeStatistics();
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);
    ASSERT_EQ(doc.relativePairs.PedigreeCount(), source.relativePairs.PedigreeCount());
    for (size_t k = 0; k < doc.relativePairs.PedigreeCount(); ++k)
        EXPECT_EQ(doc.relativePairs.Count(k), source.relativePairs.Count(k));
    EXPECT_TRUE(doc.IsModified());
    // The copy is the document's own: the source's arrays may change or go.
    source.Work_Array->ins[1] = 77;
    EXPECT_EQ(doc.Work_Array->ins[1], 0);
}

// A source whose nuclear-family records are shorter than N/2 + 2N (only the records in use):
// a copy of that fixed count would read past them.
TEST_F(SampleConstruct, ImportCopiesEveryArrayAtItsOwnLength) {
    CWorkArrays& w = *source.Work_Array;
    const size_t used = static_cast<size_t>(w.icvl[static_cast<size_t>(w.m_nPedigrees) + 1]);
    ASSERT_LT(used, static_cast<size_t>(w.NcvLength()));
    w.ncv.resize(used);
    w.ncv.shrink_to_fit();
    ASSERT_TRUE(ConstructFromSample(doc, source));
    EXPECT_EQ(doc.Work_Array->ncv.size(), used);
    ExpectSameWorkArrays(*doc.Work_Array, w);
}

TEST_F(SampleConstruct, ImportRefusesASourceWithoutWorkArrays) {
    CVesku1Doc empty;
    empty.Work_Array.reset();
    EXPECT_FALSE(ConstructFromSample(doc, empty));
    EXPECT_TRUE(doc.indList.empty());
    source.Work_Array->m_nError = 1;
    EXPECT_FALSE(ConstructFromSample(doc, source));
    EXPECT_TRUE(doc.indList.empty());
}

TEST_F(SampleConstruct, ConstructBuildsWorkArraysAndRelativePairs) {
    // Three drawn pedigrees: a founder couple, a son who marries in, and his two children.
    std::vector<std::unique_ptr<CObInd>> drawn;
    for (int32_t p = 1; p <= 3; ++p) {
        const std::string code = std::to_string(p);
        drawn.push_back(std::make_unique<CObInd>(code, "1", "0", "0", 1, 2, p, 1, 0, 0));
        drawn.push_back(std::make_unique<CObInd>(code, "2", "0", "0", 2, 2, p, 2, 0, 0));
        drawn.push_back(std::make_unique<CObInd>(code, "3", "1", "2", 1, 2, p, 3, 1, 2));
        drawn.push_back(std::make_unique<CObInd>(code, "4", "0", "0", 2, 2, p, 4, 0, 0));
        drawn.push_back(std::make_unique<CObInd>(code, "5", "3", "4", 1, 2, p, 5, 3, 4));
        drawn.push_back(std::make_unique<CObInd>(code, "6", "3", "4", 2, 2, p, 6, 3, 4));
    }
    ASSERT_EQ(ConstructFromIndividuals(doc, std::move(drawn)), "");
    EXPECT_EQ(doc.m_nIndividuals, 18);
    ASSERT_EQ(doc.sampleList.size(), 3u);
    for (const auto& s : doc.sampleList) EXPECT_EQ(s->GetMemberCount(), 6);
    const CWorkArrays& w = *doc.Work_Array;
    EXPECT_EQ(w.m_nError, 0);
    EXPECT_EQ(w.m_nPedigrees, 3);
    EXPECT_EQ(w.ins, (std::vector<int32_t>{3, 0, 6, 12, 18}));
    EXPECT_EQ(doc.CountFounders(), 9);
    ASSERT_NE(w.Proband(), nullptr);
    for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(w.Proband()[i], 2);
    // Beyond parents and sibs: grandparent-grandchild (2 x 2) and the in-law pairs are not
    // relatives; grandparents and grandchildren are 4 pairs a pedigree.
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);
    ASSERT_EQ(doc.relativePairs.PedigreeCount(), 3u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(doc.relativePairs.Count(k), 4);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(SampleConstruct, ARefusedPedigreeIsReported) {
    MessageBoxRecorder boxes;
    std::vector<std::unique_ptr<CObInd>> drawn;
    // A child with one parent only.
    drawn.push_back(std::make_unique<CObInd>("1", "1", "0", "0", 1, 2, 1, 1, 0, 0));
    drawn.push_back(std::make_unique<CObInd>("1", "2", "1", "0", 1, 2, 1, 2, 1, 0));
    EXPECT_EQ(ConstructFromIndividuals(doc, std::move(drawn)),
              "Pedigree <1>, individual <2> has only one parent in the pedigree !!");
    EXPECT_TRUE(doc.indList.empty());
    EXPECT_TRUE(doc.sampleList.empty());
    EXPECT_EQ(doc.m_nIndividuals, 0);
}

TEST_F(SampleConstruct, PedigreeOfARow) {
    const CWorkArrays& w = *source.Work_Array;
    const int32_t N = w.m_nIndividuals;
    struct Case {
        int32_t row, pedigree;
    };
    const Case cases[] = {
        {-1, -1}, {0, 0}, {w.ins[2] - 1, 0}, {w.ins[2], 1}, {w.ins[11], 10}, {N - 1, 39}, {N, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(PedigreeOfRow(w, c.row), c.pedigree) << c.row;
}

}  // namespace
