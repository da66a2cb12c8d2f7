#include "simul/ldrun.h"

#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "simul/markersetdoc.h"
#include "simul/markersetrun.h"
#include "simul/serialrun.h"

namespace orv {

CLdComputation::CLdComputation(Post post) : m_post(post), m_build(std::move(post)) {
    m_build.onRange = [this](int32_t upper) {
        if (onRange) onRange(upper);
    };
    m_build.onPos = [this](int32_t position) {
        if (onPos) onPos(position);
    };
    // What a save has to tell (a read-only file, a backup name left as it is, a failure) is
    // said once a run: the autosave repeats every ten minutes.
    save = [this](CMarkerSetDoc& doc) { SaveWithBackup(doc, [this](const std::string& m) { SayOnce(m); }); };
}

CLdComputation::~CLdComputation() { Stop(); }

bool CLdComputation::Start(CMarkerSetDoc& doc, EstimatorFactory makeEstimator, End onEnd) {
    if (m_build.Running() || g_bMaximizing.load() != 0 || !makeEstimator) return false;
    auto outcome = std::make_shared<LdOutcome>();
    // The estimator is made before the worker starts; the work owns it.
    std::shared_ptr<ILdPairEstimator> estimator = makeEstimator(m_build.cancelWord);
    if (!estimator) return false;
    const uint64_t run = m_run + 1;
    std::weak_ptr<int> alive = m_alive;
    CMarkerSetDoc* pDoc = &doc;
    Post post = m_post;
    auto owned = [this, pDoc, outcome, estimator, alive, post, run](const JointControl& control) {
        LdLoopHooks hooks;
        hooks.stop = control.cancel;
        hooks.onRange = [&control](int32_t upper) { control.Range(upper); };
        hooks.onPos = [&control](int32_t position) { control.Pos(position); };
        hooks.onRowDone = [this, alive, post, run](int32_t rows) {
            post([this, alive, run, rows] {
                if (alive.expired() || run != m_run) return;
                RowDone(rows);
            });
        };
        *outcome = RunLdPairs(*pDoc, *estimator, hooks);
        return 1;
    };
    // This run has said nothing yet.
    m_said.clear();
    // The token first: a refused start sets no mark.
    const bool ok = m_build.Start(std::move(owned), [this, outcome, onEnd = std::move(onEnd)](int32_t, bool) {
        CMarkerSetDoc* d = m_doc;
        if (d == nullptr) return;
        ApplyLdOutcome(*d, *outcome);
        ClearMarks();
        if (!outcome->stopped && save) save(*d);
        MessageBox(outcome->stopped ? kMsgSimulationStopped : kMsgSimulationFinished, "", MB_OK);
        if (onEnd) onEnd(*outcome);
    });
    if (!ok) return false;
    m_run = run;
    m_outcome = outcome;
    m_doc = &doc;
    doc.runningMark.store(1);
    if (doc.sourceSample != nullptr) doc.sourceSample->m_bSerialRunning.store(1);
    m_lastAutosave = std::time(nullptr);
    return true;
}

void CLdComputation::SayOnce(const std::string& message) {
    if (std::find(m_said.begin(), m_said.end(), message) != m_said.end()) return;
    m_said.push_back(message);
    MessageBox(message, "", MB_OK | MB_ICONEXCLAMATION);
}

void CLdComputation::RowDone(int32_t rowsDone) {
    if (m_doc == nullptr) return;
    CMarkerSetDoc& doc = *m_doc;
    ApplyLdOutcome(doc, LdOutcome{false, rowsDone, 0});
    const std::time_t now = std::time(nullptr);
    if (now - m_lastAutosave > autosaveSeconds) {
        if (save) save(doc);
        m_lastAutosave = now;
    }
}

void CLdComputation::ClearMarks() {
    if (m_doc == nullptr) return;
    m_doc->runningMark.store(0);
    if (m_doc->sourceSample != nullptr) m_doc->sourceSample->m_bSerialRunning.store(0);
    m_doc = nullptr;
}

void CLdComputation::Stop() {
    const bool was = m_build.Running();
    m_build.Stop();
    ++m_run;  // row reports still queued do nothing
    if (!was) return;
    // The worker has ended: where it got to is kept, without the end's save and message.
    if (m_doc != nullptr && m_outcome) ApplyLdOutcome(*m_doc, *m_outcome);
    ClearMarks();
}

}  // namespace orv
