// One LD computation on its worker thread (Serial/Markers/LD Computation).
//
// The marker-set view owns the object, so the worker outlives the dialog that started it:
// the dialog reads the progress through onRange / onPos, which it sets when it opens and
// clears when it closes (after that the worker's reports reach nobody); its Cancel sets the
// stop word, which the running model polls. The run token g_bSimulRunning is taken before any
// mark is set (a refused start sets none) and released by the end handler on the user-
// interface thread, which also joins the worker, stores the resume point, clears the marks,
// saves the document and says how the run ended. Stop (the view closing) stops, joins and
// releases without the end handler.
//
// The worker writes only the cells of the rows it computes; the resume counters follow on
// the user-interface thread after every row (queued), so a save there never reads a row the
// worker is writing.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simul/jointbuild.h"
#include "simul/ldcompute.h"

namespace orv {

class CMarkerSetDoc;

class CLdComputation {
public:
    using Post = CJointBuild::Post;
    // Makes the pair estimator of a run (user-interface thread); it runs on the worker with
    // the run's stop word.
    using EstimatorFactory = std::function<std::unique_ptr<ILdPairEstimator>(std::atomic<int32_t>& stop)>;
    // The end (user-interface thread), after the counters, the marks and the token.
    using End = std::function<void(const LdOutcome& outcome)>;
    // Saves the document with its backup (the autosave and the final save).
    using Save = std::function<void(CMarkerSetDoc& doc)>;

    explicit CLdComputation(Post post);
    ~CLdComputation();
    CLdComputation(const CLdComputation&) = delete;
    CLdComputation& operator=(const CLdComputation&) = delete;

    // Takes the token and starts the pair loop on the worker; false, with nothing set or
    // started, while the token is held (another run) or a model window maximises.
    bool Start(CMarkerSetDoc& doc, EstimatorFactory makeEstimator, End onEnd);
    // Stop word 1: the running model stops, the run ends with its resume point.
    void Cancel() { m_build.Cancel(); }
    // Stops, waits for the worker and releases the token; no end handler.
    void Stop();
    bool Running() const { return m_build.Running(); }
    // The running document (null when idle).
    CMarkerSetDoc* Document() const { return m_doc; }

    // The progress channel of the dialog (user-interface thread).
    std::function<void(int32_t upper)> onRange;
    std::function<void(int32_t position)> onPos;
    void DetachProgress() {
        onRange = nullptr;
        onPos = nullptr;
    }

    // Saving (the document's own save with backup unless replaced) and the autosave period.
    Save save;
    int32_t autosaveSeconds = 600;

private:
    void RowDone(int32_t rowsDone);
    void ClearMarks();
    // A message box, shown once a run for the same text.
    void SayOnce(const std::string& message);

    Post m_post;
    CJointBuild m_build;
    CMarkerSetDoc* m_doc = nullptr;
    std::time_t m_lastAutosave = 0;
    // Queued row reports check this before touching the object (it may have gone).
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    uint64_t m_run = 0;
    std::shared_ptr<LdOutcome> m_outcome;
    std::vector<std::string> m_said;  // what this run has said (user-interface thread)
};

}  // namespace orv
