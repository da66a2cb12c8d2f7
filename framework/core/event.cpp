#include "framework/core/event.h"

#include <atomic>

namespace orv {

Event::Event(bool manualReset, bool initiallySet) : m_manual(manualReset), m_set(initiallySet) {}

void Event::Set() {
    // Notified under the lock: a waiter may destroy an event it owns as soon as it sees it
    // set, which must not be while the setter is still inside notify.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

void Event::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_set; });
    if (!m_manual) m_set = false;
}

bool Event::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cond.wait_for(lock, timeout, [this] { return m_set; })) return false;
    if (!m_manual) m_set = false;
    return true;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

namespace {
DirectDispatcher g_direct;
// Read by worker threads, set by the UI thread.
std::atomic<IUiDispatcher*> g_dispatcher{&g_direct};
}  // namespace

IUiDispatcher& GetUiDispatcher() { return *g_dispatcher.load(); }
void SetUiDispatcher(IUiDispatcher* dispatcher) { g_dispatcher.store(dispatcher ? dispatcher : &g_direct); }

}  // namespace orv
