// The application's maximisation flag, which the model dialogs set for a run and which the
// documents and trait commands read to leave the statistics kernel's arrays alone while a
// run reads them.
#pragma once
#include <atomic>
#include <cstdint>

namespace orv {

// 1 from an accepted Run of a model dialog until that run's end handler.
extern std::atomic<int32_t> g_bMaximizing;

}  // namespace orv
