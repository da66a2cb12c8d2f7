/*
 * Runs a joint-distribution job on a thread of its own while holding the global run token
 * g_bSimulRunning, and relays its stages, ranges, positions, status texts and end to the
 * user-interface thread through the posted function. Start takes the token by compare-and-swap,
 * bumps the generation and launches the worker, which posts its result when the work returns. The
 * posted end joins the thread, releases the token and calls onEnd, but only while its generation
 * is still current. Stop cancels, joins, bumps the generation so a queued end is dropped, and
 * releases the token.
 */
#include "simul/jointbuild.h"

#include "framework/core/runflags.h"

namespace orv {

// The worker's side of the progress: every stage and range, and a position only when it
// moved by a hundredth of the range (the rows are many; the bar needs no more).
class CJointBuild::Progress : public CJointProgress {
public:
    explicit Progress(CJointBuild& owner) : m_owner(owner) {}
    void SetStage(const std::string& stage) override {
        m_owner.m_post([o = &m_owner, stage] {
            if (o->onStage) o->onStage(stage);
        });
    }
    void SetRange(int32_t, int32_t upper) override {
        m_upper = upper;
        m_last = -1;
        m_owner.m_post([o = &m_owner, upper] {
            if (o->onRange) o->onRange(upper);
        });
    }
    void SetPos(int32_t position) override {
        // Positions are thinned to a hundredth of the range. With upper 5000 the step is 50, so
        // after 100 is posted, 120 is skipped and 150 is posted. A backward move, or the first
        // position after SetRange, is always posted.
        const int64_t step = m_upper > 100 ? m_upper / 100 : 1;
        if (m_last >= 0 && position >= m_last && position - m_last < step) return;
        m_last = position;
        m_owner.m_post([o = &m_owner, position] {
            if (o->onPos) o->onPos(position);
        });
    }

private:
    CJointBuild& m_owner;
    int32_t m_upper = 0;
    int64_t m_last = -1;
};

CJointBuild::CJointBuild(Post post) : m_post(std::move(post)), m_progress(std::make_unique<Progress>(*this)) {}

CJointBuild::~CJointBuild() { Stop(); }

bool CJointBuild::Start(Work work, End onEnd) {
    if (m_running) return false;
    int32_t expected = 0;
    // Fails when a serial run, a model window or another build already set the token; expected
    // must be 0 for the swap to happen.
    if (!g_bSimulRunning.compare_exchange_strong(expected, 1)) return false;
    // A thread that ended through Stop or an earlier end may still be joinable; assigning over a
    // joinable std::thread would terminate.
    if (m_thread.joinable()) m_thread.join();
    m_tokenHeld = true;
    m_running = true;
    cancelWord.store(0);
    const uint64_t generation = ++m_generation;
    m_thread = std::thread([this, generation, work = std::move(work), onEnd = std::move(onEnd)]() mutable {
        JointControl control;
        control.progress = m_progress.get();
        control.cancel = &cancelWord;
        const int32_t result = work(control);
        m_post([this, generation, result, onEnd = std::move(onEnd)] {
            // A Stop or a newer Start has bumped m_generation, so this end belongs to a run that
            // is already over and must not release the token again.
            if (generation != m_generation || !m_running) return;
            Finish(generation, result);
            if (onEnd) onEnd(result, cancelWord.load() == 1);
        });
    });
    return true;
}

void CJointBuild::Status(const std::string& text) {
    m_post([this, text] {
        if (onStatus) onStatus(text);
    });
}

void CJointBuild::Finish(uint64_t, int32_t) {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    Release();
}

void CJointBuild::Release() {
    if (!m_tokenHeld) return;
    m_tokenHeld = false;
    g_bSimulRunning.store(0);
}

void CJointBuild::Stop() {
    cancelWord.store(1);
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    ++m_generation;  // an end still queued does nothing
    Release();
}

}  // namespace orv
