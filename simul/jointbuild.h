// A joint-distribution computation on a worker thread of its own (the builds of the
// "Joint Distribution" dialog and the Initialise Distribution of the "Compute P-Value"
// dialog).
//
// The worker holds the run token g_bSimulRunning from the start to the end handler, so no
// serial run, no model window's Run and no second build starts meanwhile. It works only on
// objects handed to it at the start and reads the documents; it touches no widget and no
// document list. Its stage and progress reach the window queued (through the Post function
// the window gives, which runs a call later on the user-interface thread), and so does its
// end: the end handler joins the thread, releases the token and calls the window's onEnd,
// which takes the results over. The cancel word is atomic. Stop (the window closing) cancels,
// joins and releases the token; an end still queued then does nothing. The queued calls
// reach this object, so the window that owns it must be their context (they go with it).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "serial/jointdistrib.h"

namespace orv {

class CJointBuild {
public:
    // Runs a call later on the user-interface thread (never inline from the worker).
    using Post = std::function<void(std::function<void()>)>;
    // The work (on the worker): 1 done, 0 failed or cancelled.
    using Work = std::function<int32_t(const JointControl& control)>;
    // The end (user-interface thread): the work's result and whether it was cancelled.
    using End = std::function<void(int32_t result, bool cancelled)>;

    explicit CJointBuild(Post post);
    ~CJointBuild();
    CJointBuild(const CJointBuild&) = delete;
    CJointBuild& operator=(const CJointBuild&) = delete;

    // Takes the run token and starts the work; false, with nothing started, while the token
    // is held or a work of this object has not ended.
    bool Start(Work work, End onEnd);
    // Asks the work to stop after its current row.
    void Cancel() { cancelWord.store(1); }
    // Cancels, waits for the worker and releases the token; the end handler is not called.
    void Stop();
    // From Start until the end handler (or Stop).
    bool Running() const { return m_running; }

    // What the worker reports, delivered on the user-interface thread.
    std::function<void(const std::string&)> onStage;
    std::function<void(int32_t upper)> onRange;
    std::function<void(int32_t position)> onPos;
    // Any other text of the work (a status line), delivered the same way.
    void Status(const std::string& text);
    std::function<void(const std::string&)> onStatus;

    std::atomic<int32_t> cancelWord{0};

private:
    class Progress;
    void Finish(uint64_t generation, int32_t result);
    void Release();

    Post m_post;
    std::unique_ptr<Progress> m_progress;
    std::thread m_thread;
    bool m_running = false;     // user-interface thread only
    bool m_tokenHeld = false;   // user-interface thread only
    uint64_t m_generation = 0;  // the run whose end is awaited (user-interface thread)
};

}  // namespace orv
