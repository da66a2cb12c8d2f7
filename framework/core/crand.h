// The Microsoft C runtime's random generator, reproduced exactly:
// state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 0x7FFF.
// One process-wide state; every rand/srand of the system goes through here so a
// seeded simulation gives the same stream as the Windows program's. Safe to call from
// several threads.
#pragma once
#include <cstdint>

namespace orv {

inline constexpr int kRandMax = 32767;

void CrtSrand(uint32_t seed);
int CrtRand();

}  // namespace orv
