// The run of the interval-linkage program: the program started in a prepared run folder
// and waited for (the run step of the bridge, callable from any thread), and the worker
// thread of a model window's run, which reports to the user-interface thread only through
// queued calls.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/runprogram.h"
#include "models/intervallinkagebridge.h"

namespace orv {

// Four hours: the program is stopped after the progress call of the second past it.
inline constexpr int32_t kIntervalLinkageBoundSeconds = 14400;

// How a run ended.
enum class IntervalRunEnd {
    kFinished,    // the program ended; the output was read (its statistic may be missing)
    kTimedOut,    // stopped at the bound: statistic missing
    kCancelled,   // stopped on request: nothing to show
    kNotStarted,  // the program could not be started (error says why)
};

struct IntervalRunOutcome {
    IntervalRunEnd end = IntervalRunEnd::kNotStarted;
    IntervalLinkageResults results;
    std::string error;
};

// What a run step needs besides the prepared folder.
struct IntervalRunOptions {
    std::string program;                           // the program's path
    std::function<void(int32_t seconds)> progress;  // each second waited, on the calling thread
    const std::atomic<bool>* cancel = nullptr;
    ProgramClock clock = ProgramClock::Steady();
};

// Starts the program in the run folder with no arguments, waits for its end (at most
// kIntervalLinkageBoundSeconds), moves out.out to out_1.out, parses it and takes the shifts
// off the genotype means. The old out.out and out_1.out are deleted first.
IntervalRunOutcome RunIntervalLinkageProgram(const IntervalLinkageFiles& files, const IntervalRunOptions& options);

// One window's runs: one at a time, on a worker thread of their own. The worker touches
// nothing of the window: the elapsed seconds and the end reach the user-interface thread as
// queued calls (GetUiDispatcher), which do nothing once the run object is gone.
class CIntervalLinkageRun {
public:
    struct Callbacks {
        std::function<void(int32_t seconds)> progress;              // on the UI thread
        std::function<void(const IntervalRunOutcome& outcome)> end;  // on the UI thread, once per run
    };
    explicit CIntervalLinkageRun(Callbacks callbacks);
    // Stops a run under way and waits for its worker.
    ~CIntervalLinkageRun();
    CIntervalLinkageRun(const CIntervalLinkageRun&) = delete;
    CIntervalLinkageRun& operator=(const CIntervalLinkageRun&) = delete;

    // Starts the run of a prepared folder; false (nothing started) while a run works.
    bool Start(const IntervalLinkageFiles& files, IntervalRunOptions options);
    // From Start until its end call has run on the UI thread.
    bool IsRunning() const { return m_bRunning; }
    // Asks the run to stop; its end comes as kCancelled.
    void Cancel();

private:
    struct Token {
        std::atomic<bool> alive{true};
    };
    void OnEnd(const IntervalRunOutcome& outcome);

    Callbacks m_callbacks;
    std::shared_ptr<Token> m_token = std::make_shared<Token>();
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::thread m_worker;
    std::atomic<bool> m_bRunning{false};
};

}  // namespace orv
