/*
 * Runs the prepared program and reads back its results, and runs that same step on a worker thread
 * for one window. RunIntervalLinkageProgram clears old output, starts the program through
 * RunProgram, maps its status to an outcome, then renames, parses and unshifts the output.
 * CIntervalLinkageRun::Start launches a worker that calls it, finishes the folder and posts the
 * outcome to the UI dispatcher. A shared Token makes posted calls do nothing once the object is
 * destroyed. OnEnd, run on the UI thread, joins the worker and clears the running flag before the
 * end callback.
 */
#include "models/intervallinkagerun.h"

#include <filesystem>
#include <fstream>

#include "framework/core/event.h"

namespace orv {

IntervalRunOutcome RunIntervalLinkageProgram(const IntervalLinkageFiles& files, const IntervalRunOptions& options) {
    IntervalRunOutcome outcome;
    const std::string out = files.folder + "out.out";
    const std::string moved = files.folder + "out_1.out";
    std::error_code ec;
    // Stale output from an earlier run in the same folder can never be parsed. Errors are ignored.
    std::filesystem::remove(out, ec);
    std::filesystem::remove(moved, ec);

    // The program finds FileStart.txt in its working folder; it is given no arguments and
    // no shell sees its path.
    ProgramRequest request;
    request.program = options.program;
    request.workingFolder = files.folder;
    request.boundSeconds = kIntervalLinkageBoundSeconds;
    request.progress = options.progress;
    request.cancel = options.cancel;
    request.clock = options.clock;
    const ProgramResult ran = RunProgram(request);
    switch (ran.status) {
        case ProgramStatus::kNotStarted:
            outcome.end = IntervalRunEnd::kNotStarted;
            outcome.error = ran.error;
            return outcome;
        case ProgramStatus::kCancelled:
            outcome.end = IntervalRunEnd::kCancelled;
            return outcome;
        case ProgramStatus::kTimedOut:
            outcome.end = IntervalRunEnd::kTimedOut;
            // Estimates stay at their preset missing values.
            outcome.results.results[4] = kMissingDouble;
            return outcome;
        case ProgramStatus::kExited:
            break;
    }
    // Only now, with the program ended, is out.out whole.
    outcome.end = IntervalRunEnd::kFinished;
    std::filesystem::rename(out, moved, ec);
    std::ifstream in(moved, std::ios::binary);
    // A failed rename or an unreadable file still counts as finished, with the statistic missing.
    if (ec || !in) {
        outcome.results.results[4] = kMissingDouble;
        return outcome;
    }
    ParseIntervalLinkageOutput(in, outcome.results);
    UnshiftGenotypeMeans(files, outcome.results);
    return outcome;
}

// ---------------------------------------------------------------------------------------
// The worker

CIntervalLinkageRun::CIntervalLinkageRun(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

CIntervalLinkageRun::~CIntervalLinkageRun() {
    // Cleared first, so any progress or end call already queued ignores this object.
    m_token->alive = false;
    if (m_cancel) *m_cancel = true;
    if (m_worker.joinable()) {
        // A thread cannot join itself, so a worker that destroys the object detaches instead.
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

bool CIntervalLinkageRun::Start(const IntervalLinkageFiles& files, IntervalRunOptions options) {
    if (m_bRunning) return false;
    // The last run's worker has posted its end and is leaving.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
    m_bRunning = true;
    // Each run gets a new flag, so cancelling one run never affects the next. The worker holds its
    // own shared copy.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    options.cancel = m_cancel.get();
    std::shared_ptr<Token> token = m_token;
    options.progress = [this, token](int32_t seconds) {
        GetUiDispatcher().Post([this, token, seconds] {
            if (token->alive && m_callbacks.progress) m_callbacks.progress(seconds);
        });
    };
    m_worker = std::thread([this, token, cancel = m_cancel, files, options = std::move(options)] {
        IntervalRunOutcome outcome = RunIntervalLinkageProgram(files, options);
        // Runs even after a cancel or timeout, so the folder is always released.
        FinishIntervalLinkageFolder(files.folder);
        GetUiDispatcher().Post([this, token, outcome = std::move(outcome)] {
            if (token->alive) OnEnd(outcome);
        });
    });
    return true;
}

void CIntervalLinkageRun::Cancel() {
    if (m_bRunning && m_cancel) *m_cancel = true;
}

void CIntervalLinkageRun::OnEnd(const IntervalRunOutcome& outcome) {
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
    // Cleared before the end callback, so the callback may Start another run.
    m_bRunning = false;
    if (m_callbacks.end) m_callbacks.end(outcome);
}

}  // namespace orv
