// Marker segregation: the marker convolution against the kit's brute force, in
// which a typed member's other genotypes weigh 0, MZ co-twins share one
// genotype (the second without a transmission of its own), and the residuals
// of MZ and DZ co-twins correlate with their own coefficients; the marker
// arrays are built by the kit from the members' types.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/marker.h"
#include "kit/oracle.h"
#include "kit/run.h"
#include "library/interface/runstate.h"
#include "library/segregation/segr_model.h"

namespace {

using kit::Pedigree;
using vesku::rs;

struct MarkerCase {
    const char* name;
    Pedigree ped;
    std::vector<int> twins;  // per member
    bool twinHandling;
    double spouse, po, sib, mz, dz;
};

// Returns a copy with member i's genotype set from entry i, so the list needs at least one entry
// per member; a negative entry leaves the member untyped, which the brute-force factor below
// weighs 1 for every genotype.
Pedigree Typed(Pedigree p, const std::vector<int>& genotypes) {
    for (size_t i = 0; i < p.members.size(); ++i) p.members[i].genotype = genotypes[i];
    return p;
}

std::vector<MarkerCase> Cases() {
    Pedigree nuclear = kit::NuclearFamily(4);
    // Six phenotype values are written, so the nuclear family built here must have at least six
    // members.
    const float y[6] = {0.3f, 1.7f, 1.1f, 0.8f, 2.2f, 1.4f};
    for (int i = 0; i < 6; ++i) nuclear.members[i].value = y[i];
    const Pedigree typedNuclear = Typed(nuclear, {-1, 1, 1, -1, 2, 1});
    // A copy, so the missing-value case changes only its own pedigree and every other case keeps
    // the typed values.
    Pedigree above = typedNuclear;
    above.members[3].value = 2e8f;  // above the missing code: missing
    const Pedigree three =
        Typed(kit::ThreeGenerations({0.4f, 1.2f, 1.9f, 2.1f, 0.6f, 1.0f, 1.3f}), {1, -1, -1, -1, 0, 1, -1});
    // Each case pairs twin codes with one pedigree; equal positive codes mark the MZ cases, equal
    // negative codes the DZ ones, and 0 marks no twin.
    return {
        {"no twins", typedNuclear, {0, 0, 0, 0, 0, 0}, true, 0.1, 0.2, 0.15, 0.4, 0.3},
        {"MZ pair", typedNuclear, {0, 0, 3, 3, 0, 0}, true, 0.1, 0.2, 0.15, 0.4, 0.3},
        {"MZ untyped pair", Typed(nuclear, {-1, 1, -1, -1, 2, 1}), {0, 0, 5, 0, 0, 5}, true, 0.05, 0.2, 0.1, 0.5, 0},
        {"DZ pair", typedNuclear, {0, 0, -2, 0, -2, 0}, true, 0.1, 0.2, 0.15, 0.4, 0.3},
        {"MZ and DZ", typedNuclear, {0, 0, 4, 4, -1, -1}, true, 0.05, 0.1, 0.1, 0.3, 0.2},
        {"twins off", typedNuclear, {0, 0, 3, 3, -1, -1}, false, 0.1, 0.2, 0.15, 0.4, 0.3},
        {"pivot child with MZ co-twin", three, {0, 0, 7, 7, 0, 0, 0}, true, 0.1, 0.15, 0.2, 0.5, 0.3},
        {"pivot child with DZ co-twin", three, {0, 0, -7, -7, 0, 0, 0}, true, 0.1, 0.15, 0.2, 0.5, 0.3},
        {"value above the missing code", above, {0, 0, 3, 3, 0, 0}, true, 0.1, 0.2, 0.15, 0.4, 0.3},
        {"no correlations", typedNuclear, {0, 0, 0, 0, 0, 0}, true, 0, 0, 0, 0, 0},
    };
}

TEST(LibMarkerSegrConvolution, AgreesWithBruteForce) {
    for (const MarkerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        kit::Run h({c.ped}, kit::kPrepared);
        kit::MarkerArrays arrays = kit::BuildMarkerArrays(h.peds);
        // The library reads twin codes as int32 through a raw pointer, so this vector must outlive
        // the convolution; the pointer is cleared again at the end of the loop.
        std::vector<int32_t> codes(c.twins.begin(), c.twins.end());
        rs.twinCodes = codes.data();
        rs.modelCode = 7;
        rs.modelOption3 = c.twinHandling ? 1 : 0;
        rs.markerFirstFamily = arrays.firstFamily.data();
        rs.markerParentPairs = arrays.pairs.data();
        rs.markerOffspringGenotypes = arrays.offspring.data();
        rs.markerGenotypeAlleles = arrays.alleles;
        h.values[vesku::kSlotSpouse] = c.spouse;
        h.values[vesku::kSlotParentOffspring] = c.po;
        h.values[vesku::kSlotSib] = c.sib;
        h.values[vesku::kSlotMzTwin] = c.mz;
        h.values[vesku::kSlotDzTwin] = c.dz;
        // Parameters must be set before the cursor selects pedigree 0 and fills its genotype
        // weights; the convolution reads both.
        ASSERT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 0), 0);
        ASSERT_TRUE(h.ctx.cursor.Select(0));
        ASSERT_TRUE(h.ctx.cursor.FillGenotypeWeights(h.ctx.model));
        int32_t family = 0;
        const double lik = vesku::MarkerConvolution(h.ctx, h.ctx.cursor, family);
        // The convolution moves the family counter past the pedigree's records, so after one
        // pedigree it equals their count.
        EXPECT_EQ(family, static_cast<int32_t>(c.ped.records.size()));

        kit::Model m = kit::Model::HardyWeinberg(0.4, 0, 1, 2, 1);
        m.spouse = c.spouse, m.parentOffspring = c.po, m.sib = c.sib, m.mz = c.mz, m.dz = c.dz;
        // The oracle gets twin codes only when twin handling is on, so the "twins off" case is
        // checked against a model without twins.
        if (c.twinHandling) m.twinCode = c.twins;
        const Pedigree ped = c.ped;
        // The pedigree is captured by value so the lambda stays valid after c goes out of scope; a
        // typed member's other genotypes get weight 0.
        m.factor = [ped](int i, int g) {
            const int t = ped.members[static_cast<size_t>(i)].genotype;
            return t < 0 || t == g ? 1.0 : 0.0;
        };
        const double expected = kit::LogLikelihood(c.ped, m);
        // The library leaves the pedigree's normalisation term out of the convolution, so it is
        // added back before comparing. The tolerance is relative: an expected value of -20 allows
        // 2e-9.
        EXPECT_NEAR(lik + h.ctx.pedigreeNormalisation[0], expected, 1e-10 * std::fabs(expected));
        rs.twinCodes = nullptr;
    }
}

// The export over a sample of two pedigrees at fixed values: the sum of the
// brute-force values; MarkerSegr runs without twins whatever an earlier run left.
TEST(LibMarkerSegrExport, EvaluatesTheSample) {
    auto cases = Cases();
    // Cases 0 and 6: the nuclear family without twins and the three-generation pedigree.
    kit::Run r({cases[0].ped, cases[6].ped});
    r.SetModel(0.4, 0, 1, 2, 1);
    r.model.modelCode = 7;
    r.model.modelOption3 = 1;
    r.values[vesku::kSlotSib] = 0.2;
    // The MZ value is set, yet the expected model has only the sib correlation, so twin terms must
    // not enter.
    r.values[vesku::kSlotMzTwin] = 0.6;
    kit::MarkerArrays a = kit::BuildMarkerArrays(r.peds);
    // Stale codes of 9 for every member would join them all as twins if MarkerSegr read them;
    // afterwards rs.twinCodes must be null.
    std::vector<int32_t> stale(static_cast<size_t>(r.w.N), 9);
    rs.twinCodes = stale.data();
    // With every flag 0 nothing is estimated, and MarkerSegr only evaluates at the fixed values.
    std::fill(std::begin(r.flags), std::end(r.flags), 0);
    r.Register(nullptr);
    ASSERT_EQ(MarkerSegr(a.firstFamily.data(), a.pairs.data(), a.offspring.data(), a.alleles, r.w.P, r.w.N, 30, 400,
                         0, nullptr, nullptr, &r.status, &r.lnL),
              0);
    double expected = 0.0;
    for (const Pedigree& ped : r.peds) {
        kit::Model m = kit::Model::HardyWeinberg(0.4, 0, 1, 2, 1);
        m.sib = 0.2;
        m.factor = [ped](int i, int g) {
            const int t = ped.members[static_cast<size_t>(i)].genotype;
            return t < 0 || t == g ? 1.0 : 0.0;
        };
        expected += kit::LogLikelihood(ped, m);
    }
    EXPECT_NEAR(r.lnL, expected, 1e-10 * std::fabs(expected));
    EXPECT_EQ(rs.twinCodes, nullptr);
}

// Bad input gives 2 before anything is written: an ascertainment correction,
// an allele other than 0/1, a genotype index outside 0..2, a fourth listed
// genotype.
TEST(LibMarkerSegrExport, BadInputGivesTwo) {
    enum Fault { kAscertainment, kAllele, kIndex, kFourEntries };
    for (Fault f : {kAscertainment, kAllele, kIndex, kFourEntries}) {
        SCOPED_TRACE(static_cast<int>(f));
        kit::Run r({Cases()[0].ped});
        r.SetModel(0.4, 0, 1, 2, 1);
        r.model.modelCode = 7;
        // P is estimated, so an unchanged P after the call shows no fit ran.
        r.Estimate({vesku::kSlotP});
        kit::MarkerArrays a = kit::BuildMarkerArrays(r.peds);
        if (f == kAscertainment) r.model.ascertainment = vesku::kAscAmf;
        if (f == kAllele) a.alleles[3] = 2;
        if (f == kIndex) a.pairRows[0][1] = 3;
        if (f == kFourEntries) {
            auto& row = a.offspringRows[3];
            for (int k = 0; k < 4; ++k) row[static_cast<size_t>(k)] = 1;
        }
        // A sentinel; any write to lnL before the input check would change it.
        r.lnL = 555.0;
        const double p = r.values[vesku::kSlotP];
        r.Register(nullptr);
        EXPECT_EQ(MarkerSegr(a.firstFamily.data(), a.pairs.data(), a.offspring.data(), a.alleles, r.w.P, r.w.N, 30,
                             400, 0, nullptr, nullptr, &r.status, &r.lnL),
                  2);
        EXPECT_EQ(r.lnL, 555.0);
        EXPECT_EQ(r.values[vesku::kSlotP], p);
    }
}

}  // namespace
