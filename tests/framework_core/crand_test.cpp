/*
 * Pins the generator to fixed output: seed 1 gives a known opening sequence, and reseeding with
 * one value restarts its sequence.
 */
#include <gtest/gtest.h>

#include "framework/core/crand.h"

namespace {

TEST(CrtRandom, SeedOneGivesTheRuntimeStream) {
    orv::CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(orv::CrtRand(), v);
}

TEST(CrtRandom, ReseedingRepeatsTheStream) {
    orv::CrtSrand(12345);
    int a = orv::CrtRand(), b = orv::CrtRand();
    orv::CrtSrand(12345);
    EXPECT_EQ(orv::CrtRand(), a);
    EXPECT_EQ(orv::CrtRand(), b);
    // state 12345*214013+2531011 = 2644520496 (mod 2^32) -> (>>16)&0x7fff
    uint32_t s = 12345u * 214013u + 2531011u;
    // The first draw is bits 16 to 30 of the state after one step.
    EXPECT_EQ(a, static_cast<int>((s >> 16) & 0x7FFF));
}

}  // namespace
