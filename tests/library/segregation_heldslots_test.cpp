// Held parameter slots of the segregation mapping: a held slot with link -2
// keeps the value it was given, one with link -1 (a middle slot) takes the mean
// of its neighbours, one with a slot number takes that slot's value, and a
// chain of links is followed to its end within one evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/segregation/segr_model.h"
#include "kit/oracle.h"
#include "kit/run.h"

using vesku::rs;

namespace {

// Father (male, 8.0), mother (female, 12.0) and a son (male, 10.0), one record.
std::vector<kit::Pedigree> Trio() {
    kit::Pedigree p = kit::NuclearFamily(1);
    p.members[0].value = 8.0f;
    p.members[1].value = 12.0f;
    p.members[1].sex = 2;
    p.members[2].value = 10.0f;
    p.members[2].sex = 1;
    return {p};
}

// Every parameter held as the parameter panel passes a fixed model: slots 0-26
// "Fix" (link -2), the Mendelian transmission slots 27-29 with link -1.
void HoldAll(kit::Run& r) {
    const double means[3] = {8.2, 10.1, 12.4};
    const double vars[3] = {2.1, 2.6, 3.2};
    r.values[vesku::kSlotP] = 0.3;
    for (int g = 0; g < 3; ++g) {
        r.values[vesku::kSlotMean1 + g] = r.values[vesku::kSlotFemaleMean1 + g] = means[g];
        r.values[vesku::kSlotVar1 + g] = vars[g];
    }
    r.values[vesku::kSlotTransmission1] = 1.0;
    r.values[vesku::kSlotTransmission2] = 0.5;
    r.values[vesku::kSlotTransmission3] = 0.0;
    for (int k = 0; k < 30; ++k) {
        r.flags[k] = 0;
        r.fixed[k] = '*';
        r.links[k] = k < vesku::kSlotTransmission1 ? vesku::kLinkHeld : vesku::kLinkAdditive;
    }
}

// The trio's log-likelihood by enumeration of its 27 genotype assignments with
// the model's density constant: -6.11758809416282.
double TrioByEnumeration() {
    const kit::Pedigree ped = Trio()[0];
    kit::Model m;
    m.freq[0] = 0.09, m.freq[1] = 0.42, m.freq[2] = 0.49;
    m.Mendelian();
    const double means[3] = {8.2, 10.1, 12.4};
    const double vars[3] = {2.1, 2.6, 3.2};
    for (int g = 0; g < 3; ++g) m.sd[g] = std::sqrt(vars[g]);
    m.memberMean = [means](int, int g) { return means[g]; };
    for (const auto& mem : ped.members) {
        m.measured.push_back(true);
        m.value.push_back(mem.value);
    }
    return kit::LogLikelihood(ped, m);
}

// A fixed model is evaluated at the values the user held: the middle mean and
// variance with link -2 are not replaced by the midpoints 10.3 and 2.65.
TEST(LibSegrMapping, RegressionHeldMiddleSlotsKeepTheirValuesInTamsel) {
    EXPECT_NEAR(TrioByEnumeration(), -6.11758809416282, 1e-12);
    kit::Run r(Trio());
    HoldAll(r);
    ASSERT_EQ(r.Tamsel(), 0);
    EXPECT_NEAR(r.lnL, -6.11758809416282, 1e-10);
    EXPECT_EQ(r.values[vesku::kSlotMean2], 10.1);
    EXPECT_EQ(r.values[vesku::kSlotFemaleMean2], 10.1);
    EXPECT_EQ(r.values[vesku::kSlotVar2], 2.6);
}

// A held variance of 0 is refused however it is held.
TEST(LibSegrMapping, RegressionHeldZeroVarianceIsRefused) {
    kit::Run r(Trio());
    HoldAll(r);
    r.values[vesku::kSlotVar2] = 0.0;
    EXPECT_EQ(r.Tamsel(), 2);
    EXPECT_EQ(r.lnL, -1e18);
    EXPECT_EQ(r.values[vesku::kSlotVar2], 0.0);
}

// Ranking at the held values: the log-likelihood per measured member.
TEST(LibSegrMapping, RegressionRankingAtHeldValues) {
    kit::Run r(Trio());
    HoldAll(r);
    ASSERT_EQ(r.Rank(), 0);
    for (int m = 1; m <= 3; ++m) EXPECT_NEAR(r.out[r.Index(0, m)], -2.0391960, 1e-6) << m;
}

// One row of the held-slot table: a middle slot, its neighbours' values and
// its own, the model settings that make it a middle slot.
struct MiddleSlot {
    const char* what;
    int slot;
    bool twoTraits;
};

// The slot a copying link points at in the table (the assortative coefficient,
// not read without assortative mating).
constexpr int kTarget = vesku::kSlotAssort;

TEST(LibSegrMapping, HeldSlotTableOfLinksForEveryMiddleSlot) {
    const MiddleSlot slots[] = {
        {"male mean", vesku::kSlotMean2, false},
        {"female mean", vesku::kSlotFemaleMean2, false},
        {"variance", vesku::kSlotVar2, false},
        {"male slope", vesku::kSlotSlopeMale1 + 1, false},
        {"female slope", vesku::kSlotSlopeFemale1 + 1, false},
        {"male square coefficient", vesku::kSlotBreakMale1 + 1, false},
        {"female square coefficient", vesku::kSlotBreakFemale1 + 1, false},
        {"second trait male mean", vesku::kSlotTrait2 + vesku::kSlotMean2, true},
        {"second trait female mean", vesku::kSlotTrait2 + vesku::kSlotFemaleMean2, true},
        {"second trait variance", vesku::kSlotTrait2 + vesku::kSlotVar2, true},
        {"second trait male slope", vesku::kSlotTrait2 + vesku::kSlotSlopeMale1 + 1, true},
        {"second trait female slope", vesku::kSlotTrait2 + vesku::kSlotSlopeFemale1 + 1, true},
        {"second trait male square coefficient", vesku::kSlotTrait2 + vesku::kSlotBreakMale1 + 1, true},
        {"second trait female square coefficient", vesku::kSlotTrait2 + vesku::kSlotBreakFemale1 + 1, true},
    };
    struct LinkRow {
        int32_t link;
        double expected;  // neighbours 2 and 4, own value 7, target 0.75
    };
    const LinkRow links[] = {{vesku::kLinkAdditive, 3.0}, {vesku::kLinkHeld, 7.0}, {kTarget, 0.75}};
    for (const MiddleSlot& s : slots) {
        for (const LinkRow& l : links) {
            SCOPED_TRACE(std::string(s.what) + " link " + std::to_string(l.link));
            kit::Run h({Trio()}, kit::kPrepared);
            rs.sexEffect = 1;
            rs.covariateType[0] = rs.covariateType[1] = 2;
            if (s.twoTraits) {
                rs.modelCode = 5;
                rs.modelOption2 = 1;
                rs.modelOption3 = rs.modelOption4 = 2;
                h.ctx.Open(h.w.P, h.w.N, 2 * h.w.N);
                for (int g = 0; g < 3; ++g) h.values[38 + g] = 1.0;
            }
            // Keep the means in order whatever the middle slot becomes.
            h.values[vesku::kSlotMean1] = -10.0;
            h.values[vesku::kSlotMean3] = 10.0;
            h.values[s.slot - 1] = 2.0;
            h.values[s.slot] = 7.0;
            h.values[s.slot + 1] = 4.0;
            h.values[kTarget] = 0.75;
            h.fixed[s.slot] = '*';
            h.links[s.slot] = l.link;
            rs.evaluationCount = 0;
            ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
            EXPECT_EQ(h.values[s.slot], l.expected);
        }
    }
}

// Without a sex effect the female means copy the male means; a held male
// middle mean with link -2 is copied as held, with link -1 as its midpoint.
TEST(LibSegrMapping, FemaleMeansCopyTheHeldMaleMeans) {
    for (int32_t link : {vesku::kLinkHeld, vesku::kLinkAdditive}) {
        kit::Run h({Trio()}, kit::kPrepared);
        h.values[vesku::kSlotMean2] = 1.7;
        h.fixed[vesku::kSlotMean2] = '*';
        h.links[vesku::kSlotMean2] = link;
        for (int g = 0; g < 3; ++g) h.fixed[vesku::kSlotFemaleMean1 + g] = '*';
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        const double expected = link == vesku::kLinkHeld ? 1.7 : 1.0;
        EXPECT_EQ(h.values[vesku::kSlotMean2], expected) << link;
        EXPECT_EQ(h.values[vesku::kSlotFemaleMean2], expected) << link;
    }
}

// Chains of links are followed to their end in one evaluation, so the values
// after an evaluation depend on the current point only, not on earlier ones.
TEST(LibSegrMapping, LinkChainsAreFollowedToTheirEnd) {
    // Slot 7 copies 6, 6 copies 3, and 3 is an additive middle mean.
    {
        kit::Run h({Trio()}, kit::kPrepared);
        rs.sexEffect = 1;
        h.values[2] = 0.0, h.values[3] = 7.0, h.values[4] = 2.0, h.values[6] = 5.0, h.values[7] = 9.0;
        h.fixed[3] = h.fixed[6] = h.fixed[7] = '*';
        h.links[3] = vesku::kLinkAdditive;
        h.links[6] = 3;
        h.links[7] = 6;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.values[3], 1.0);
        EXPECT_EQ(h.values[6], 1.0);
        EXPECT_EQ(h.values[7], 1.0);
        // A new point: every slot of the chain follows at once.
        h.values[2] = -1.0;
        rs.evaluationCount = 1;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 1), 0);
        EXPECT_EQ(h.values[3], 0.5);
        EXPECT_EQ(h.values[6], 0.5);
        EXPECT_EQ(h.values[7], 0.5);
    }
    // Slot 12 copies the later slot 13, which copies 14.
    {
        kit::Run h({Trio()}, kit::kPrepared);
        h.values[12] = 0.9, h.values[13] = 0.8, h.values[14] = 0.05;
        h.fixed[12] = h.fixed[13] = '*';
        h.links[12] = 13;
        h.links[13] = 14;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.values[12], 0.05);
        EXPECT_EQ(h.values[13], 0.05);
        EXPECT_EQ(h.ctx.model.spouseCorr, 0.05);
    }
    // Two held slots copying each other hold one value, the lower slot's.
    {
        kit::Run h({Trio()}, kit::kPrepared);
        h.values[12] = 0.1, h.values[13] = 0.2;
        h.fixed[12] = h.fixed[13] = '*';
        h.links[12] = 13;
        h.links[13] = 12;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.values[12], 0.1);
        EXPECT_EQ(h.values[13], 0.1);
    }
    // A break point copying a later one takes it as clamped to the covariate range.
    {
        kit::Run h({Trio()}, kit::kPrepared);
        rs.covariateType[0] = 3;
        rs.covariateMin = 10.0f;
        rs.covariateMax = 50.0f;
        h.values[21] = 20.0, h.values[23] = 80.0;
        h.fixed[21] = '*';
        h.links[21] = 23;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.values[21], 50.0);
        EXPECT_EQ(h.values[23], 50.0);
    }
}

// The rejections the other mapping cases do not reach: a second-trait variance
// of 0, second-trait assortative mating without a spread of means, and a
// residual structure without a valid correlation matrix.
TEST(LibSegrMapping, FurtherRejections) {
    struct Case {
        const char* what;
        std::function<void(kit::Run&)> setup;
    };
    const Case cases[] = {
        {"second trait variance 0", [](kit::Run& h) { h.values[vesku::kSlotTrait2 + vesku::kSlotVar3] = 0.0; }},
        {"second trait assortative mating with equal means",
         [](kit::Run& h) {
             rs.modelOption1 = 1;
             for (int k = 32; k < 38; ++k) h.values[k] = 1.0;
         }},
        {"spouse coefficient 1 gives a singular pattern",
         [](kit::Run& h) {
             h.values[vesku::kSlotSpouse + vesku::kSlotTrait2] = 1.0, h.values[vesku::kSlotSpouse] = 1.0;
         }},
    };
    for (const Case& c : cases) {
        kit::Run h({Trio()}, kit::kPrepared);
        rs.modelCode = 5;
        h.ctx.Open(h.w.P, h.w.N, 2 * h.w.N);
        std::vector<float> dat2 = h.w.dat;
        rs.dat2 = dat2.data();
        for (int g = 0; g < 3; ++g) h.values[38 + g] = 1.0;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << c.what << " (before)";
        c.setup(h);
        EXPECT_EQ(vesku::SetSegrParameters(h.ctx, 0), 1) << c.what;
    }
}

}  // namespace
