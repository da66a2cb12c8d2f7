#include "optim/runprotocol.h"

#include <algorithm>
#include <chrono>

#include "optim/optim.h"

namespace orv {

Event g_evOptimStart(false, false);
Event g_evOptimCancel(false, false);
std::atomic<int32_t> g_bOptimBusy{0};
std::atomic<COptim*> g_pCurrentOptim{nullptr};
std::atomic<int32_t> g_nMarkerScanState{0};
Event g_evLinkageRunDone(false, false);

void RunChannel::Progress(void* user, double* values, double* steps, double lnL, int32_t iteration,
                          int32_t* /*statusWord*/) {
    auto* ch = static_cast<RunChannel*>(user);
    if (ch == nullptr) return;
    bool post = false;
    {
        std::lock_guard lock(ch->m_mutex);
        // The linkage exports report the 30-slot segregation set with negative iterations.
        const int n = iteration < 0 ? std::min(ch->reportSlots, 30) : ch->reportSlots;
        if (values != nullptr) ch->m_values.assign(values, values + n);
        if (steps != nullptr) ch->m_steps.assign(steps, steps + n);
        ch->m_lnL = lnL;
        ch->m_nIteration = iteration;
        // Every report counts here, not only those the user-interface thread gets to see.
        if (!ch->m_bMaximisationOver) {
            if (iteration >= 0 && iteration >= ch->m_nMaximisationIterations)
                ch->m_nMaximisationIterations = iteration;
            else if (ch->m_nMaximisationIterations >= 0)
                ch->m_bMaximisationOver = true;
        }
        post = !ch->m_bUpdatePending;
        ch->m_bUpdatePending = true;
    }
    if (post) {
        std::shared_ptr<RunChannel> self = ch->shared_from_this();
        GetUiDispatcher().Post([self] { self->DeliverUpdate(); });
    }
}

int32_t RunChannel::MaximisationIterations() {
    std::lock_guard lock(m_mutex);
    return m_nMaximisationIterations;
}

void RunChannel::Attach(IRunObserver* observer) {
    std::lock_guard lock(m_mutex);
    m_pObserver = observer;
}

void RunChannel::Detach() {
    std::lock_guard lock(m_mutex);
    m_pObserver = nullptr;
}

void RunChannel::DeliverUpdate() {
    IRunObserver* observer;
    std::vector<double> values, steps;
    double lnL;
    int32_t iteration;
    {
        std::lock_guard lock(m_mutex);
        m_bUpdatePending = false;
        observer = m_pObserver;
        values = m_values;
        steps = m_steps;
        lnL = m_lnL;
        iteration = m_nIteration;
    }
    // The observer is attached and detached on this (the user-interface) thread, so it
    // cannot go away between the check and the call.
    if (observer != nullptr) observer->ApplyProgress(values, steps, lnL, iteration);
}

void RunChannel::PostEnd(int wParam) {
    std::shared_ptr<RunChannel> self = shared_from_this();
    GetUiDispatcher().Post([self, wParam] { self->DeliverEnd(wParam); });
}

void RunChannel::DeliverEnd(int wParam) {
    IRunObserver* observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_pObserver;
    }
    if (observer != nullptr) observer->OnRunEnd(this, wParam);
}

namespace {

// The protocol both workers follow around their run: the start event, the library's busy
// flag, the consumed cancel and the one end report.
template <class RunFn>
void RunWorker(std::shared_ptr<COptim> optim, std::shared_ptr<RunChannel> channel, RunFn run) {
    g_evOptimStart.Wait();
    int wParam = 1;
    int32_t idle = 0;
    if (g_bOptimBusy.compare_exchange_strong(idle, 1)) {
        run(*optim);
        g_bOptimBusy.store(0);
        wParam = 0;
    }
    // A pending cancel is consumed here so that it cannot reach a later run.
    g_evOptimCancel.WaitFor(std::chrono::milliseconds(0));
    optim.reset();
    channel->PostEnd(wParam);
}

}  // namespace

void SegrOptimThreadProc(std::shared_ptr<COptim> optim, std::shared_ptr<RunChannel> channel) {
    RunWorker(std::move(optim), std::move(channel), [](COptim& o) {
        const int32_t result = o.Run();
        if (result != 0) o.SetStatus(result);
    });
}

void LinkageThreadProc(std::shared_ptr<COptim> optim, std::shared_ptr<RunChannel> channel) {
    RunWorker(std::move(optim), std::move(channel), [](COptim& o) {
        std::vector<int32_t>& pairs = o.m_inputs.genotypePairs;
        std::vector<int32_t>& saved = o.m_inputs.savedGenotypePairs;
        const int32_t result = o.RunLinkage(pairs.empty() ? nullptr : pairs.data(),
                                            static_cast<int32_t>(pairs.size() / 2), static_cast<int32_t>(saved.size() / 2),
                                            saved.empty() ? nullptr : saved.data());
        // A run that could not be made (no export, no pedigree copies) or that stopped
        // without a Cancel is a failure, not a cancelled run.
        if (result == 1 && o.Status() != 1) {
            o.SetStatus(2);
        } else if (result != 0) {
            o.SetStatus(result);
        }
    });
}

}  // namespace orv
