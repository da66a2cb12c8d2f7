// Bivariate's storage: a failed allocation of the two-locus storage or of the
// run vectors (both traits' per-member vector) gives 1 with nothing computed
// or written, and the one-locus forms allocate no two-locus storage. The
// program's allocation is replaced here by one that can fail the n-th request
// and count requests of one size, armed only around the export's call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kit/run.h"
#include "library/segregation/segr_model.h"

namespace {

std::atomic<long> gFailAt{-1};  // the request to fail (0 = the first), -1 none
std::atomic<long> gRequests{0};
std::atomic<size_t> gWatchedSize{0};
std::atomic<long> gWatchedHits{0};

}  // namespace

void* operator new(std::size_t n) {
    if (gFailAt.load() >= 0 && gRequests.fetch_add(1) == gFailAt.load()) throw std::bad_alloc();
    if (n != 0 && n == gWatchedSize.load()) gWatchedHits.fetch_add(1);
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

kit::Pedigree Family() {
    kit::Pedigree p = kit::NuclearFamily(2);
    const float y[4] = {0.4f, 1.8f, 2.3f, 1.1f};
    const float v[4] = {1.2f, 0.5f, -0.1f, 0.9f};
    for (int i = 0; i < 4; ++i) p.members[i].value = y[i], p.members[i].value2 = v[i];
    return p;
}

// The export with the allocation hooks armed.
int ArmedBivariate(kit::Run& r, long failAt) {
    std::fill(std::begin(r.flags), std::end(r.flags), 0);
    r.Register(nullptr);
    gRequests = 0;
    gWatchedHits = 0;
    gWatchedSize = sizeof(vesku::TwoLocusStore);
    gFailAt = failAt;
    const int code = ::Bivariate(r.w.P, r.w.N, r.dat2.data(), r.tdat2.data(), 0.0f, 0.0f, 0.0f, 0.0f, r.centring2,
                                 r.distribution2, 60, 400, 0, nullptr, nullptr, 0, &r.status, &r.lnL);
    gFailAt = -1;
    gWatchedSize = 0;
    return code;
}

void Configure(kit::Run& r, int distribution) {
    r.SetModel(0.4, 0.0, 1.0, 2.0, 0.9);
    r.SetBivariate(1.5, 0.8, -0.4, 1.2);
    r.model.genotypeDistribution = distribution;
    r.values[vesku::kSlotP2] = 0.3;
    r.values[vesku::kSlotRecombination] = 0.1;
    r.values[vesku::kSlotSib] = 0.2;
}

TEST(LibBivariateAllocation, FailedAllocationGivesOneAndWritesNothing) {
    // Distribution 2 allocates the two-locus storage first, then the run
    // vectors; the one-locus forms only the run vectors.
    struct Case {
        int distribution;
        long failAt;
    } const cases[] = {{2, 0}, {2, 1}, {0, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distribution " << c.distribution << ", request " << c.failAt);
        kit::Run r({Family()});
        Configure(r, c.distribution);
        r.lnL = 321.0;
        const double p = r.values[vesku::kSlotP];
        EXPECT_EQ(ArmedBivariate(r, c.failAt), 1);
        EXPECT_EQ(r.lnL, 321.0);
        EXPECT_EQ(r.values[vesku::kSlotP], p);
    }
}

TEST(LibBivariateAllocation, TwoLocusStorageOnlyForDistributionTwo) {
    for (int distribution : {0, 1, 2}) {
        SCOPED_TRACE(distribution);
        kit::Run r({Family()});
        Configure(r, distribution);
        ASSERT_EQ(ArmedBivariate(r, -1), 0);
        EXPECT_EQ(gWatchedHits.load(), distribution == 2 ? 1 : 0);
        EXPECT_GT(r.lnL, -1e17);
    }
}

}  // namespace
