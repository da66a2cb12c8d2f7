// Most likely genotype assignment against a brute-force arg-max over every
// joint assignment, and the pedigree-size scan that sizes its tables.
#include <gtest/gtest.h>

#include <vector>

#include "library/segregation/segrun.h"
#include "kit/run.h"
#include "kit/oracle.h"

namespace {

using kit::Model;
using kit::SmallPedigrees;

constexpr int32_t kCode[3] = {1, 2, 4};  // genotype codes of a two-allele marker trait

// Three generations in three nuclear families: the son's family is peeled to
// the son (a father there), the daughter's to the daughter (a mother there),
// then the grandparents' family to the grandfather.
kit::Pedigree ThreeFamilies() {
    kit::Pedigree p;
    auto add = [&](int father, int mother, int sex, float value) {
        kit::Member m;
        m.father = father;
        m.mother = mother;
        m.sex = sex;
        m.value = value;
        p.members.push_back(m);
    };
    add(0, 0, 1, 1.9f);               // 1 grandfather
    add(0, 0, 2, 1.0f);               // 2 grandmother
    add(1, 2, 1, 2.1f);               // 3 son
    add(1, 2, 2, 0.9f);               // 4 daughter
    add(0, 0, 2, 0.1f);               // 5 son's wife
    add(0, 0, 1, orv::kMissingFloat);  // 6 daughter's husband
    add(3, 5, 1, 1.0f);               // 7
    add(3, 5, 2, 0.2f);               // 8
    add(6, 4, 2, 2.0f);               // 9
    add(1, 2, 1, 1.2f);               // 10 another son
    p.records = {{3, 3, 5, 7, 8}, {4, 6, 4, 9}, {-1, 1, 2, 3, 4, 10}};
    return p;
}

TEST(LibMostLikely, EqualsBruteForceArgMax) {
    struct Case {
        double p, m1, m2, m3, var;
    };
    std::vector<kit::Pedigree> peds = SmallPedigrees();
    peds[2].members[3].value = 1.6f;  // an unmeasured child of a mixed mating has tied genotypes
    peds.push_back(ThreeFamilies());
    for (const Case c :
         {Case{0.45, 0.2, 1.1, 2.0, 0.3}, Case{0.2, 0.0, 1.0, 2.0, 0.8}, Case{0.7, 0.5, 0.8, 2.2, 0.15}}) {
        SCOPED_TRACE(testing::Message() << c.p << " " << c.var);
        const Model m = Model::HardyWeinberg(c.p, c.m1, c.m2, c.m3, c.var);
        kit::Run codes(peds), means(peds);
        codes.SetModel(c.p, c.m1, c.m2, c.m3, c.var);
        means.SetModel(c.p, c.m1, c.m2, c.m3, c.var);
        ASSERT_EQ(codes.Predict(2), 0);
        ASSERT_EQ(means.Predict(1), 0);
        for (size_t k = 0; k < peds.size(); ++k) {
            const kit::ArgMax best = kit::MostLikely(peds[k], m);
            ASSERT_GT(best.best - best.second, 1e-6) << "pedigree " << k << " has no unique maximum";
            for (size_t j = 0; j < peds[k].members.size(); ++j) {
                const size_t i = codes.Index(static_cast<int>(k), static_cast<int>(j) + 1);
                const int g = best.genotypes[j];
                EXPECT_EQ(codes.codes[i], kCode[g]) << k << " " << j;
                if (kit::Measured(peds[k].members[j].value))
                    EXPECT_FLOAT_EQ(means.out[i], static_cast<float>(m.mean[g])) << k << " " << j;
                else
                    EXPECT_EQ(means.out[i], -7.0f) << k << " " << j;  // unmeasured: not written
            }
        }
    }
}

// Homozygous parents of opposite types: every child is a heterozygote, whatever
// its own value says; a masked pedigree keeps its cells.
TEST(LibMostLikely, OppositeHomozygousParentsGiveHeterozygousChildren) {
    std::vector<kit::Pedigree> peds = {kit::NuclearFamily(3), kit::NuclearFamily(2)};
    const float v[5] = {0.0f, 4.0f, 0.1f, 3.9f, orv::kMissingFloat};
    for (int j = 0; j < 5; ++j) peds[0].members[static_cast<size_t>(j)].value = v[j];
    kit::Run r(peds);
    r.w.luk[1] = 1;
    r.SetModel(0.5, 0.0, 2.0, 4.0, 0.1);
    ASSERT_EQ(r.Predict(2), 0);
    const std::vector<int32_t> expected = {1, 4, 2, 2, 2, -7, -7, -7, -7};
    EXPECT_EQ(r.codes, expected);
}

// With residual correlations the assignment maximises the correlated joint
// weight (each family's quadratic form over its members' residuals).
TEST(LibMostLikely, ResidualCorrelationsEqualBruteForceArgMax) {
    std::vector<kit::Pedigree> peds = SmallPedigrees();
    peds[1].members[0].value = 0.7f;  // every member measured: no tied genotypes
    peds[2].members[3].value = 1.6f;
    const double mean[3] = {0.2, 1.1, 2.0};
    for (double var : {0.3, 0.6}) {
        SCOPED_TRACE(var);
        kit::Run r(peds);
        r.SetModel(0.45, mean[0], mean[1], mean[2], var);
        r.values[vesku::kSlotSpouse] = 0.1;
        r.values[vesku::kSlotParentOffspring] = 0.25;
        r.values[vesku::kSlotSib] = 0.2;
        ASSERT_EQ(r.Predict(2), 0);
        for (size_t k = 0; k < peds.size(); ++k) {
            const kit::ArgMax best = kit::MostLikely(
                peds[k], kit::Correlated(peds[k], 0.45, mean, var, 0.1, 0.25, 0.2));
            ASSERT_GT(best.best - best.second, 1e-6) << "pedigree " << k << " has no unique maximum";
            for (size_t j = 0; j < peds[k].members.size(); ++j)
                EXPECT_EQ(r.codes[r.Index(static_cast<int>(k), static_cast<int>(j) + 1)], kCode[best.genotypes[j]])
                    << k << " " << j;
        }
    }
}

// A record naming a member outside its pedigree would index the work tables
// out of range: that pedigree is skipped (its cells keep their values), the
// others are assigned.
TEST(LibMostLikely, RecordOutsideItsPedigreeIsSkipped) {
    std::vector<kit::Pedigree> peds = {kit::NuclearFamily(3), kit::NuclearFamily(2)};
    const float v[5] = {0.0f, 4.0f, 0.1f, 3.9f, 2.0f};
    for (int j = 0; j < 5; ++j) peds[0].members[static_cast<size_t>(j)].value = v[j];
    peds[1].members[0].value = 0.0f;
    peds[1].members[1].value = 4.0f;
    kit::Run r(peds);
    ASSERT_EQ(r.w.ncv[6], 5);
    r.w.ncv[6] = 9;  // the last child of the first family
    r.SetModel(0.5, 0.0, 2.0, 4.0, 0.1);
    ASSERT_EQ(r.Predict(2), 0);
    const std::vector<int32_t> expected = {-7, -7, -7, -7, -7, 1, 4, 2, 2};
    EXPECT_EQ(r.codes, expected);
}

TEST(LibMostLikely, ScanPedigreeSizes) {
    struct Case {
        std::vector<int> masked;
        int members, familySize, families, foundersAndPivots;
    };
    // Sizes of the small pedigrees: 5 members (one family of 5), 7 (two of 4;
    // three founders and a pivot), 4 (one of 4), 6 (families of 3 and 4; three
    // founders and a pivot).
    const Case cases[] = {
        {{}, 7, 5, 2, 4},
        {{1}, 6, 5, 2, 4},
        {{1, 3}, 5, 5, 1, 2},
        {{0, 1, 3}, 4, 4, 1, 2},
    };
    for (const Case& c : cases) {
        kit::Run r(SmallPedigrees());
        for (int k : c.masked) r.w.luk[static_cast<size_t>(k)] = 1;
        r.Register(nullptr);
        int widest = 0;
        const vesku::PedigreeSizes sizes = vesku::ScanPedigreeSizes(&widest);
        EXPECT_EQ(widest, c.foundersAndPivots);
        EXPECT_EQ(sizes.maxPedigreeSize, c.members);
        EXPECT_EQ(sizes.maxFamilySize, c.familySize);
        EXPECT_EQ(sizes.maxFamilyCount, c.families);
    }
}

}  // namespace
