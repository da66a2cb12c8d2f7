// Which runs the bivariate Pi - Model refusal stops: only a free correlation (estimated, or
// held away from 0) under Pi - Model with one locus, and only for a member with proband code
// 1 and no first value in a pedigree the run keeps. Two pedigrees of three members:
//
//  row ped  first value  proband
//   0   0      1.0          1
//   1   0      -            2   (proband code 2: no refusal)
//   2   0      0.5          0
//   3   1      -            1   (the refused member, unless pedigree 1 is masked)
//   4   1      2.0          0
//   5   1      -            0
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/missing.h"
#include "models/bivarmodel.h"

namespace {

using namespace orv;

constexpr float M = kMissingFloat;

TEST(BivarPiModelCases, RefusedOnlyForAFreeCorrelationAndAnUnmeasuredProbandInTheRun) {
    const std::vector<float> trait = {1.0f, M, 0.5f, M, 2.0f, M};
    const std::vector<int32_t> probands = {1, 2, 1, 2, 1, 2, 1, 2, 0, 1, 0, 0};  // six sexes, six codes
    const std::vector<int32_t> starts = {2, 0, 3, 6};
    struct Case {
        const char* what;
        int32_t ascertainment, genotypes;
        bool free;
        std::vector<int32_t> mask;
        bool refused;
    } cases[] = {
        {"Pi - Model, free correlation", 2, 0, true, {0, 0}, true},
        {"arbitrary genotypes alike", 2, 1, true, {}, true},
        {"correlation held at 0", 2, 0, false, {0, 0}, false},
        {"the proband's pedigree masked", 2, 0, true, {0, 1}, false},
        {"two loci (refused as a whole elsewhere)", 2, 2, true, {0, 0}, false},
        {"AMF", 1, 0, true, {0, 0}, false},
    };
    for (const Case& c : cases) {
        const auto r = PiModelCorrelationRefusal(c.ascertainment, c.genotypes, c.free, trait, probands, starts, c.mask);
        EXPECT_EQ(r.has_value(), c.refused) << c.what;
        if (r) EXPECT_EQ(*r, kMsgPiModelCorrelation) << c.what;
    }
    // A measured proband, or an unmeasured member with proband code 2, is no reason.
    std::vector<float> measured = trait;
    measured[3] = 1.5f;
    EXPECT_FALSE(PiModelCorrelationRefusal(2, 0, true, measured, probands, starts, {}).has_value());
}

}  // namespace
