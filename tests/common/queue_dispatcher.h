// A user-interface dispatcher for tests without a screen: the calls that worker threads
// post queue up until the test thread, playing the user-interface thread, pumps them.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "framework/core/event.h"

namespace orvtest {

class QueueDispatcher : public orv::IUiDispatcher {
public:
    void Post(std::function<void()> call) override {
        // Notified under the lock: once the test thread has run the call a worker posted last
        // (a run's end), it may destroy the dispatcher, which must not be while the worker is
        // still inside notify.
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
        m_cond.notify_all();
    }
    void Send(std::function<void()> call) override {
        orv::Event done(true, false);
        Post([&] {
            call();
            done.Set();
        });
        done.Wait();
    }
    // Runs posted calls until done() holds; false on time-out.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (true) {
            RunPending();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::unique_lock lock(m_mutex);
            m_cond.wait_for(lock, std::chrono::milliseconds(5), [this] { return !m_queue.empty(); });
        }
    }
    void RunPending() {
        while (true) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty()) return;
                call = std::move(m_queue.front());
                m_queue.pop_front();
            }
            call();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace orvtest
