// The application's run flags. The maximisation flag, which the model dialogs set for a run and which the
// documents and trait commands read to leave the statistics kernel's arrays alone while a
// run reads them.
#pragma once
#include <atomic>
#include <cstdint>

namespace orv {

// 1 from an accepted Run of a model dialog until that run's end handler.
extern std::atomic<int32_t> g_bMaximizing;

// The run token of the serial, marker-set and linkage-disequilibrium runs: taken by
// compare-exchange before a run's thread starts, released by the run's end handler on the
// user-interface thread. While it is held a second such run and a model window's Run are
// refused, and the main window does not close.
extern std::atomic<int32_t> g_bSimulRunning;

// Whether the likelihood library is taken by a model window's maximisation or a serial run:
// a model window's Run is then refused.
inline bool LibraryBusy() { return g_bMaximizing.load() != 0 || g_bSimulRunning.load() != 0; }

}  // namespace orv
