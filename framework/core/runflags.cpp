/*
 * Defines both run flags; each starts at zero, so no run is under way at start.
 */
#include "framework/core/runflags.h"

namespace orv {

std::atomic<int32_t> g_bMaximizing{0};
std::atomic<int32_t> g_bSimulRunning{0};

}  // namespace orv
