// The program's pair estimator on real pair models, with the likelihood library: trios whose
// parents alone are typed, so the recombination fraction drops out and the two models are
// the multinomial models of the parents' haplotypes with and without disequilibrium.
// - Phase known (every parent homozygous at a marker): |D'| and r² of the 2 x 2 table of
//   haplotype counts, and 2 (L1 - L0) equal to the table's G statistic.
// - With double heterozygotes: |D'|, r² and G from a two-locus EM run here by hand.
// Coupling and repulsion; relabelled alleles change nothing; a monomorphic marker.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "sample/traitchar.h"
#include "simul/ldcompute.h"
#include "simul/ldpairmodel.h"
#include "simul/markersetdoc.h"
#include "stats/distributions.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;

// A parent's two-marker genotype: alleles (index 0 or 1) at A and at B.
struct Parent {
    int a1, a2, b1, b2;
};

// Haplotype frequencies h[a][b] and the log-likelihood of the parents under them (constant
// factors of phase-known heterozygotes left out: they cancel in L1 - L0).
double LogLikelihood(const std::vector<Parent>& parents, const double h[2][2]) {
    double L = 0;
    for (const Parent& x : parents) {
        if (x.a1 != x.a2 && x.b1 != x.b2)
            L += std::log(h[0][0] * h[1][1] + h[0][1] * h[1][0]);  // double heterozygote: either phase
        else
            L += std::log(h[x.a1][x.b1] * h[x.a2][x.b2]);  // phase known
    }
    return L;
}

struct Reference {
    double dPrime, r2, G;
};

// The two-locus EM by hand: counts of known haplotypes, double heterozygotes shared between
// the phases 11/22 and 12/21 by their current probabilities, until nothing moves.
Reference ByHand(const std::vector<Parent>& parents) {
    double known[2][2] = {};
    int dh = 0;
    for (const Parent& x : parents) {
        if (x.a1 != x.a2 && x.b1 != x.b2) {
            ++dh;
            continue;
        }
        // One marker homozygous: the haplotypes are (a1, b1) and (a2, b2) after pairing the
        // heterozygous marker's alleles with the homozygous one's.
        known[x.a1][x.b1] += 1;
        known[x.a2][x.b2] += 1;
    }
    const double n2 = 2.0 * static_cast<double>(parents.size());
    double h[2][2] = {{0.25, 0.25}, {0.25, 0.25}};
    for (int it = 0; it < 100000; ++it) {
        const double c = h[0][0] * h[1][1], r = h[0][1] * h[1][0];
        const double share = c + r > 0 ? c / (c + r) : 0.5;
        double next[2][2];
        next[0][0] = (known[0][0] + dh * share) / n2;
        next[1][1] = (known[1][1] + dh * share) / n2;
        next[0][1] = (known[0][1] + dh * (1 - share)) / n2;
        next[1][0] = (known[1][0] + dh * (1 - share)) / n2;
        double moved = 0;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                moved = std::max(moved, std::fabs(next[a][b] - h[a][b]));
                h[a][b] = next[a][b];
            }
        if (moved < 1e-14) break;
    }
    const double p = h[0][0] + h[0][1], q = h[0][0] + h[1][0];
    const double D = h[0][0] - p * q;
    const double dmax = D > 0 ? std::min(p * (1 - q), (1 - p) * q) : std::min(p * q, (1 - p) * (1 - q));
    const double h0[2][2] = {{p * q, p * (1 - q)}, {(1 - p) * q, (1 - p) * (1 - q)}};
    Reference ref;
    ref.dPrime = dmax > 0 ? D / dmax : 0;
    ref.r2 = D * D / (p * (1 - p) * q * (1 - q));
    ref.G = 2 * (LogLikelihood(parents, h) - LogLikelihood(parents, h0));
    return ref;
}

// The G statistic of a 2 x 2 table of haplotype counts, written out.
double GOfTable(double n11, double n12, double n21, double n22) {
    const double n = n11 + n12 + n21 + n22;
    const double r1 = n11 + n12, r2 = n21 + n22, c1 = n11 + n21, c2 = n12 + n22;
    const auto term = [&](double o, double r, double c) { return o > 0 ? o * std::log(o * n / (r * c)) : 0.0; };
    return 2 * (term(n11, r1, c1) + term(n12, r1, c2) + term(n21, r2, c1) + term(n22, r2, c2));
}

std::string Genotype(const std::vector<std::string>& names, int x, int y) { return names[x] + "/" + names[y]; }

class LdComputeRealPair : public ::testing::Test {
protected:
    void SetUp() override { ReleaseKernel(); }
    void TearDown() override {
        ReleaseKernel();
        g_bSimulRunning.store(0);
    }
    // One trio per two parents (the children untyped), in the source and in the set.
    void Build(const std::vector<Parent>& parents, const std::vector<std::string>& namesA,
               const std::vector<std::string>& namesB) {
        ReleaseKernel();
        sourceDoc = std::make_unique<CVesku1Doc>();
        setDoc = std::make_unique<CMarkerSetDoc>();
        CVesku1Doc& source = *sourceDoc;
        CMarkerSetDoc& set = *setDoc;
        for (CVesku1Doc* d : {&source, static_cast<CVesku1Doc*>(&set)}) {
            const int trios = static_cast<int>(parents.size() + 1) / 2;
            for (int t = 0; t < trios; ++t) {
                const std::string code = "F" + std::to_string(t + 1);
                smptest::AddPerson(*d, code, "1", "", "", 1, 1, t + 1, 1, 0, 0);
                smptest::AddPerson(*d, code, "2", "", "", 2, 1, t + 1, 2, 0, 0);
                smptest::AddPerson(*d, code, "3", "1", "2", 1, 1, t + 1, 3, 1, 2);
            }
            for (int t = 0; t < trios; ++t) smptest::AddPedigree(*d, "F" + std::to_string(t + 1), 3);
            smptest::BuildStructure(*d);
        }
        std::vector<std::string> a, b;
        for (size_t k = 0; k < parents.size(); ++k) {
            const Parent& x = parents[k];
            a.push_back(Genotype(namesA, x.a1, x.a2));
            b.push_back(Genotype(namesB, x.b1, x.b2));
            if (k % 2 == 1) {
                a.push_back("");
                b.push_back("");
            }
        }
        if (parents.size() % 2 == 1) {
            a.insert(a.end(), {"", ""});
            b.insert(b.end(), {"", ""});
        }
        AddMarker(source, 1, "A", namesA, a);
        AddMarker(source, 2, "B", namesB, b);
        set.FillLists(source);
        ASSERT_EQ(set.markerList.size(), 2u);
        ASSERT_TRUE(MakeLdPairTraits(set));
    }
    static void AddMarker(CVesku1Doc& doc, int32_t key, const std::string& name, const std::vector<std::string>& alleles,
                          const std::vector<std::string>& genotypes) {
        TraitChar* t = doc.MakeMarkerTrait(static_cast<int32_t>(alleles.size()), name, &alleles);
        ASSERT_NE(t, nullptr);
        t->m_nNumber = key;
        doc.m_nNextTraitKey = key + 1;
        int32_t* column = doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
        for (size_t i = 0; i < genotypes.size(); ++i) column[i] = genotypes[i].empty() ? 0 : t->Phenotypes->GetCode(genotypes[i]);
    }
    LdCell Estimate() {
        std::atomic<int32_t> stop{0};
        CLdPairModel model(*setDoc, *sourceDoc, stop);
        result = model.Estimate(0, 1);
        return LdCellOf(result);
    }

    std::unique_ptr<CVesku1Doc> sourceDoc;
    std::unique_ptr<CMarkerSetDoc> setDoc;
    MessageBoxRecorder boxes;
    LdPairResult result;
};

// Counts of haplotypes 11, 12, 21, 22 as phase-known parents.
std::vector<Parent> PhaseKnown(int n11, int n12, int n21, int n22) {
    // Homozygous pairs first, the odd haplotypes then with a partner sharing one allele.
    std::vector<Parent> out;
    const auto add = [&](int a1, int b1, int a2, int b2) { out.push_back({a1, a2, b1, b2}); };
    int left[2][2] = {{n11, n12}, {n21, n22}};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            while (left[a][b] >= 2) {
                add(a, b, a, b);
                left[a][b] -= 2;
            }
    // Pair the single ones so that one marker stays homozygous: 11+12, 21+22, 11+21, 12+22.
    const int pairs[4][4] = {{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 1, 0}, {0, 1, 1, 1}};
    for (const auto& pr : pairs)
        if (left[pr[0]][pr[1]] > 0 && left[pr[2]][pr[3]] > 0) {
            add(pr[0], pr[1], pr[2], pr[3]);
            --left[pr[0]][pr[1]];
            --left[pr[2]][pr[3]];
        }
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) EXPECT_EQ(left[a][b], 0) << "counts that cannot all be phase-known";
    return out;
}

TEST_F(LdComputeRealPair, PhaseKnownParentsGiveTheHaplotypeTable) {
    struct Case {
        const char* name;
        int n11, n12, n21, n22;
        std::vector<std::string> namesA, namesB;
    };
    const std::vector<Case> cases = {
        {"coupling", 14, 4, 4, 10, {"1", "2"}, {"1", "2"}},
        {"repulsion", 4, 14, 10, 4, {"1", "2"}, {"1", "2"}},
        // The alleles of A in the other order: index 0 is now "2".
        {"coupling, A relabelled", 14, 4, 4, 10, {"2", "1"}, {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(PhaseKnown(c.n11, c.n12, c.n21, c.n22), c.namesA, c.namesB);
        const LdCell cell = Estimate();
        ASSERT_EQ(result.code, 0);
        const double n = c.n11 + c.n12 + c.n21 + c.n22;
        const double p = (c.n11 + c.n12) / n, q = (c.n11 + c.n21) / n;
        const double D = c.n11 / n - p * q;
        const double dmax = D > 0 ? std::min(p * (1 - q), (1 - p) * q) : std::min(p * q, (1 - p) * (1 - q));
        const double r2 = D * D / (p * (1 - p) * q * (1 - q));
        const double G = GOfTable(c.n11, c.n12, c.n21, c.n22);
        EXPECT_NEAR(cell.dPrime, std::fabs(D / dmax), 1e-3);
        EXPECT_NEAR(cell.rSquare, r2, 1e-3);
        EXPECT_NEAR(2 * (result.lnL1 - result.lnL0), G, 1e-3);
        EXPECT_NEAR(cell.pValue, std::max(ChiSquarePValue(1, static_cast<float>(G)), kLdPValueFloor), 1e-4);
    }
}

TEST_F(LdComputeRealPair, DoubleHeterozygotesAsATwoLocusEmByHand) {
    struct Case {
        const char* name;
        int n11, n12, n21, n22, doubles;
        std::vector<std::string> namesB;
    };
    const std::vector<Case> cases = {
        {"coupling", 14, 4, 4, 10, 5, {"1", "2"}},
        {"repulsion", 4, 12, 10, 2, 4, {"1", "2"}},
        {"repulsion, B relabelled", 4, 12, 10, 2, 4, {"2", "1"}},
        {"weak", 8, 7, 6, 9, 3, {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Parent> parents = PhaseKnown(c.n11, c.n12, c.n21, c.n22);
        for (int k = 0; k < c.doubles; ++k) parents.push_back({0, 1, 0, 1});
        Build(parents, {"1", "2"}, c.namesB);
        const LdCell cell = Estimate();
        ASSERT_EQ(result.code, 0);
        const Reference ref = ByHand(parents);
        EXPECT_NEAR(cell.dPrime, std::fabs(ref.dPrime), 1e-3);
        EXPECT_NEAR(cell.rSquare, ref.r2, 1e-3);
        EXPECT_NEAR(2 * (result.lnL1 - result.lnL0), ref.G, 1e-3);
    }
}

TEST_F(LdComputeRealPair, AMonomorphicMarkerGivesNoDisequilibrium) {
    std::vector<Parent> parents = PhaseKnown(14, 0, 4, 0);  // B has allele "1" only
    Build(parents, {"1", "2"}, {"1", "2"});
    const LdCell cell = Estimate();
    EXPECT_FLOAT_EQ(cell.dPrime, 0.0f);
    EXPECT_FLOAT_EQ(cell.pValue, 1.0f);
    EXPECT_FLOAT_EQ(cell.rSquare, 0.0f);
}

// A marker whose nuclear families cannot be built (a child that neither parent could have
// given its genotype) leaves the pair unknown in all three tables, without a message.
TEST_F(LdComputeRealPair, APairWhoseFamiliesCannotBeBuiltIsUnknown) {
    std::vector<Parent> parents = PhaseKnown(14, 4, 4, 10);
    Build(parents, {"1", "2"}, {"1", "2"});
    // The first trio's child typed 2/2 at B under parents 1/1 x 1/1.
    CVesku1Doc& source = *sourceDoc;
    const TraitChar* b = source.GetTrait(2);
    ASSERT_NE(b, nullptr);
    int32_t* column = source.ptextmas[static_cast<size_t>(b->m_nSlot)].get();
    ASSERT_EQ(b->Phenotypes->GetName(column[0]), "1/1");
    ASSERT_EQ(b->Phenotypes->GetName(column[1]), "1/1");
    column[2] = b->Phenotypes->GetCode("2/2");
    const LdCell cell = Estimate();
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(cell.dPrime, kLdUnknown);
    EXPECT_EQ(cell.pValue, kLdUnknown);
    EXPECT_EQ(cell.rSquare, kLdUnknown);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(KernelIsEmpty());
}

// The stop word set: the model running stops and the pair reports it (the loop keeps it as
// the resume point); the kernel is left empty.
TEST_F(LdComputeRealPair, TheStopWordStopsThePair) {
    Build(PhaseKnown(14, 4, 4, 10), {"1", "2"}, {"1", "2"});
    std::atomic<int32_t> stop{1};
    CLdPairModel model(*setDoc, *sourceDoc, stop);
    EXPECT_EQ(model.Estimate(0, 1).code, 1);
    EXPECT_EQ(stop.load(), 1);
    EXPECT_TRUE(KernelIsEmpty());
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace

