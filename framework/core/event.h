// Events (manual or auto reset) on a mutex and a condition variable, for workers that wait
// on one another, and the way a worker thread posts a call onto the UI thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orv {

class Event {
public:
    explicit Event(bool manualReset = false, bool initiallySet = false);
    void Set();
    void Reset();
    // Waits until set; an auto-reset event is cleared by the wait that takes it.
    void Wait();
    // Returns false on time-out.
    bool WaitFor(std::chrono::milliseconds timeout);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_manual;
    bool m_set;
};

// Runs calls on the user-interface thread. Post queues and returns at once; Send blocks
// until the call has run (called on the UI thread itself it runs the call directly).
class IUiDispatcher {
public:
    virtual ~IUiDispatcher() = default;
    virtual void Post(std::function<void()> call) = 0;
    virtual void Send(std::function<void()> call) = 0;
};

// The default dispatcher runs every call at once on the calling thread.
class DirectDispatcher : public IUiDispatcher {
public:
    void Post(std::function<void()> call) override { call(); }
    void Send(std::function<void()> call) override { call(); }
};

IUiDispatcher& GetUiDispatcher();
void SetUiDispatcher(IUiDispatcher* dispatcher);  // nullptr restores the direct one; not owned

}  // namespace orv
