// The run protocol of the model dialogs: the shared run state, the worker thread of a run
// and the channel through which the worker reports progress and its end to an observer
// (the panel) on the user-interface thread.
//
// One run at a time: the application's maximisation flag is set by a Run the panel
// accepts and cleared by that run's end handler, never earlier, so a second Run is refused
// until the first run's end has been handled. g_bOptimBusy is set while a worker is inside
// the library and keeps workers apart. Each worker is handed its own optimiser; it waits on
// g_evOptimStart, runs once the library is free, and always posts one end: wParam 0 after
// a run, 1 when it ran nothing (the library was busy). Progress reports store the latest
// values under a lock and post one update; the rows change on the user-interface thread
// only, and the last report is delivered before the end.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/event.h"
#include "framework/core/runflags.h"

namespace orv {

class COptim;
class RunChannel;

// What a run reports to on the user-interface thread (the parameter panel that started it).
class IRunObserver {
public:
    virtual ~IRunObserver() = default;
    // The latest parameters, steps, log-likelihood and iteration.
    virtual void ApplyProgress(const std::vector<double>& values, const std::vector<double>& steps, double lnL,
                               int32_t iteration) = 0;
    // The run ended: wParam 0 after a run, 1 when the worker ran nothing.
    virtual void OnRunEnd(RunChannel* channel, int wParam) = 0;
};

extern Event g_evOptimStart;   // auto-reset: a prepared worker may start
extern Event g_evOptimCancel;  // auto-reset: a cancel is pending; the worker consumes it
// 1 while a worker thread is inside the optimiser's run.
extern std::atomic<int32_t> g_bOptimBusy;
// The application's maximisation flag g_bMaximizing: framework/core/runflags.h.
// The optimiser of the last run started by a panel (the serial runs and the model windows
// consult it); cleared when its panel deletes it.
extern std::atomic<COptim*> g_pCurrentOptim;

inline constexpr const char* kMsgMaximizationRunning = "Process of maximization already\n was started in another window !";

// What a run's worker and its panel share; lives as long as either holds it.
class RunChannel : public std::enable_shared_from_this<RunChannel> {
public:
    // The run's status word: 0 run, 1 stop requested; after the run its non-zero result.
    // Accessed through std::atomic_ref by the program; the optimiser hands its address on.
    alignas(4) int32_t status = 0;
    // How many values and steps a progress report carries (30 or 60).
    int reportSlots = 30;

    // The progress callback of every model export; its user data is the channel.
    static void Progress(void* user, double* values, double* steps, double lnL, int32_t iteration,
                         int32_t* statusWord);

    // Called on the user-interface thread by the observer.
    void Attach(IRunObserver* observer);
    void Detach();  // the observer is going: later deliveries do nothing

    // Worker side: posts the end of the run.
    void PostEnd(int wParam);

    // The iterations of the run's maximisation: the last count it reported before the
    // reports went back or turned negative (the standard errors that a run with errors
    // estimates after its maximisation report codes of their own); -1 before any report.
    int32_t MaximisationIterations();

private:
    void DeliverUpdate();
    void DeliverEnd(int wParam);

    std::mutex m_mutex;
    IRunObserver* m_pObserver = nullptr;
    bool m_bUpdatePending = false;
    std::vector<double> m_values, m_steps;
    double m_lnL = 0.0;
    int32_t m_nIteration = 0;
    int32_t m_nMaximisationIterations = -1;
    bool m_bMaximisationOver = false;
};

// The worker of the segregation family: waits for the start event, runs the optimiser when
// the library is free and posts the end through the channel.
void SegrOptimThreadProc(std::shared_ptr<COptim> optim, std::shared_ptr<RunChannel> channel);

// The worker of the linkage dialogs: the same protocol, running the optimiser's linkage run
// with the genotype-pair tables the run's inputs captured at Run (a second table selects the
// two-marker run). A run that stops without being asked to ends as a failure (status 2).
void LinkageThreadProc(std::shared_ptr<COptim> optim, std::shared_ptr<RunChannel> channel);

// The marker-set scan's side of a linkage dialog's run: the scan sets the state to 1 while it
// drives the dialog, and waits on the event after each Run it sends. The dialog sets the
// event once at the end of every run of the scan, and once when it refuses such a Run (the
// state then becomes -1, which ends the scan); a stopped run also ends the scan.
extern std::atomic<int32_t> g_nMarkerScanState;
extern Event g_evLinkageRunDone;  // auto-reset

}  // namespace orv
