#include "framework/core/crand.h"

#include <atomic>

namespace orv {
namespace {
// The C runtime starts as if seeded with 1.
std::atomic<uint32_t> g_randState{1u};
}  // namespace

void CrtSrand(uint32_t seed) { g_randState.store(seed, std::memory_order_relaxed); }

int CrtRand() {
    uint32_t cur = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = cur * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(cur, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace orv
