// Serial/Run Set over a value the sample cannot carry stops whole: a sibling correlation of
// 0.4 has no valid residual correlation matrix in a pedigree with four or more full sibs (the
// block of n sibs, unit diagonal minus 0.4 off it, has the eigenvalue 1.4 - 0.4 n), while 0.2
// is carried by sibships of up to five. The set names the values and the first such pedigree
// as the trait-model dialog does, and leaves a whole sample: the last value's (its analysis,
// its file, every member with a trait value and genotypes), or, when the first value is the
// impossible one, the document as it was before the set.
#include <QFile>
#include <filesystem>
#include <algorithm>
#include <map>
#include <tuple>

#include "framework/core/missing.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

class RunSetStopsWhole : public RunSetWindowTest {
protected:
    // The first pedigree (in sample order) with a sibship of four or more children of the same
    // two parents, and how many pedigrees have one; also the largest sibship.
    struct Sibships {
        std::string firstPedigree;
        int pedigrees = 0;
        int largest = 0;
    };
    static Sibships CountSibships(const CVesku1Doc& doc) {
        std::map<std::tuple<std::string, std::string, std::string>, int> children;
        std::vector<std::string> order;
        for (const auto& ind : doc.indList) {
            if (order.empty() || order.back() != ind->GetPedigreeCode()) order.push_back(ind->GetPedigreeCode());
            if (ind->GetFatherCode().empty() || ind->GetMotherCode().empty()) continue;
            ++children[{ind->GetPedigreeCode(), ind->GetFatherCode(), ind->GetMotherCode()}];
        }
        Sibships s;
        for (const std::string& p : order) {
            int most = 0;
            for (const auto& [key, n] : children)
                if (std::get<0>(key) == p) most = std::max(most, n);
            s.largest = std::max(s.largest, most);
            if (most >= 4) {
                if (s.pedigrees == 0) s.firstPedigree = p;
                ++s.pedigrees;
            }
        }
        return s;
    }

    // Every member has a value of the simulated trait and a genotype at the six loci, except
    // where the document's missing patterns mark it.
    static void ExpectWhole(const CSimulDoc& doc) {
        const TraitChar* t = doc.GetTrait(doc.FindTraitKey(kSimTraitName));
        ASSERT_NE(t, nullptr);
        const float* y = doc.pxmas[static_cast<size_t>(t->m_nSlot)].get();
        int32_t withoutValue = 0, withoutGenotype = 0, measured = 0;
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i) {
            const auto at = static_cast<size_t>(i);
            const bool traitMasked = i < doc.traitMissingCount && doc.traitMissing[at] == 1;
            const bool markerMasked = doc.markerMissingCount > 0 ? i < doc.markerMissingCount && doc.markerMissing[at] == 1
                                                                 : traitMasked;
            if (!traitMasked) {
                ++measured;
                if (IsMissing(y[i])) ++withoutValue;
            }
            if (markerMasked) continue;
            for (int l = 0; l < 6; ++l) {
                const int32_t c = doc.simulModel.locusColumn[l];
                ASSERT_GE(c, 0);
                if (doc.ptextmas[static_cast<size_t>(c)][at] < 1) ++withoutGenotype;
            }
        }
        EXPECT_GT(measured, doc.m_nIndividuals / 2);
        EXPECT_EQ(withoutValue, 0);
        EXPECT_EQ(withoutGenotype, 0);
    }

    static std::string Refusal(const std::string& pedigree) {
        return "The residual partial correlations (spouses 0, parent-offspring 0, siblings 0.4) give no valid "
               "correlation matrix for pedigree " +
               pedigree + ": it is not positive definite. Please change them.";
    }
};

// 0.2 to 0.5 by 0.2: 0.2 runs and is saved; 0.4 stops the set before anything of the
// document changes, so the window keeps 0.2's analysis, model, file and its last sample.
TEST_F(RunSetStopsWhole, TheImpossibleValueKeepsTheLastCompleteSample) {
    CSimulView* view = OpenStudy();
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = view->GetSimulDoc();
    const Sibships sibs = CountSibships(*doc);
    ASSERT_FALSE(sibs.firstPedigree.empty());
    ASSERT_LT(sibs.largest, 6);  // 0.2 is carried everywhere
    EXPECT_EQ(sibs.pedigrees, 7);

    RunSet(view, "0.2", "0.5", "0.2");
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Refusal(sibs.firstPedigree)});
    EXPECT_EQ(doc->runningMark.load(), 0);

    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    EXPECT_EQ(doc->GetPathName(), (folder / "study_P2_200.sim").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "study_P2_400.sim"));
    EXPECT_EQ(doc->seance.nIterations, 1);
    EXPECT_DOUBLE_EQ(doc->simulModel.residCorrel1[2], 0.2);
    ExpectWhole(*doc);
    CSimulDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(doc->GetPathName()));
    EXPECT_EQ(reopened.seance.nIterations, 1);
    doc->SetModifiedFlag(false);
}

// 0.4 to 0.5: the first value is refused; the document is the one before the set (its path,
// its model, its sample value for value), and no file was written.
TEST_F(RunSetStopsWhole, AnImpossibleFirstValueLeavesTheDocumentAsItWas) {
    CSimulView* view = OpenStudy();
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = view->GetSimulDoc();
    const Sibships sibs = CountSibships(*doc);
    const TraitChar* t = doc->GetTrait(doc->FindTraitKey(kSimTraitName));
    ASSERT_NE(t, nullptr);
    const float* y = doc->pxmas[static_cast<size_t>(t->m_nSlot)].get();
    const std::vector<float> before(y, y + doc->m_nIndividuals);

    RunSet(view, "0.4", "0.5", "0.1");
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Refusal(sibs.firstPedigree)});
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path() / "study_P2_400.sim"));
    EXPECT_DOUBLE_EQ(doc->simulModel.residCorrel1[2], 0.0);
    const float* after = doc->pxmas[static_cast<size_t>(doc->GetTrait(doc->FindTraitKey(kSimTraitName))->m_nSlot)].get();
    EXPECT_EQ(std::vector<float>(after, after + doc->m_nIndividuals), before);
    ExpectWhole(*doc);
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace
