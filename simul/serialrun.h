// Serial/Run of a Simulation document: the run that, as often as the run panel says,
// simulates a replicate sample, runs every analysis model of the document on it, stores the
// estimates and log-likelihoods as an iteration, updates the statistics and saves the
// document with a backup every ten minutes.
//
// Threads. One std::thread per run works the iterations; the run object lives as long as
// the window that started it, which cancels and joins it before it goes. Everything the
// worker needs of the screen goes through a RunHost: messages and questions wait for the
// user-interface thread, counters and repaints are queued to it, and the end of the run is
// handled there (the end handler releases the run token and closes the window after a
// stop on a corrupted file). The document's list changes that its windows see (the
// temporary trait of an iteration, an iteration appended) are made on the user-interface
// thread too, while the worker waits; the records the windows draw (iterations, statistics,
// counters, correlation sums) change under LockRecords(doc) (simul/simcommands.h), which the worker
// never holds while it waits for the user-interface thread.
//
// One computation at a time: the run token g_bSimulRunning (framework/core/runflags.h) is
// taken by compare-exchange before the thread starts and released by the end handler, so a
// second run, a marker-set run or a model window's Run is refused while it is held; a run
// is refused while a model window maximises (g_bMaximizing).
//
// Cancel: cancelWord is the status word handed to the library, so the maximisation in
// progress stops at its next iteration; the iteration in progress is dropped and the
// iterations stored before it stay (the document is saved at the end of every run).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/docfilelock.h"
#include "framework/core/runflags.h"
#include "optim/records.h"
#include "optim/staging.h"
#include "serial/models.h"
#include "serial/simengine.h"
#include "simul/markermodels.h"

namespace orv {

class CSimulDoc;
class CComputeModel;
class CDocument;
class CIteration;
class COptim;
class CResult;
class CWorkArrays;
class TraitChar;

// ---- Texts of the run (message boxes without a caption of their own)
inline constexpr const char* kMsgDocumentNotSaved = "Document not saved !";
inline constexpr const char* kMsgSimulationFinished = "Simulation Process is finished !";
inline constexpr const char* kMsgSimulationStopped = "Simulation Process is stoped !";
inline constexpr const char* kMsgFileCorrupted = "Simulation is stoped !File is corrupted!";
inline constexpr const char* kMsgBadIterations = "2000 bad iterations !";
inline constexpr const char* kMsgSimulationInProgress = "Simulation in progress !";
inline constexpr const char* kMsgTraitAbsent = "Trait is absend ";  // + name + "!"
inline constexpr const char* kMsgExpressionTrait = "Errors in the expression trait ";  // + name
inline constexpr const char* kMsgIntervalLinkageMissing = "Interval linkage analysis can not be executed";
inline constexpr const char* kMsgIterationNumberFalse = "> Iteration number is false !";  // "<" + name + this

// The seconds between two autosaves (compared strictly: 600 exactly saves nothing).
inline constexpr int64_t kAutosaveSeconds = 600;
// Failed iterations in a row that end a run.
inline constexpr int32_t kMaxBadIterations = 2000;
// Replicates of the critical-value stage per observed iteration at most; a stage that
// reaches it is recorded as not done.
inline constexpr int32_t kMaxStageReplicates = 20000;
// The pause the run once made before the first model of an iteration (milliseconds); the
// host decides what it costs (nothing in the program).
inline constexpr int kIterationPauseMs = 800;

// The time of the last autosave of any serial run (seconds of the host's clock); 0 when the
// program starts, so the first run saves after its first stored iteration.
extern std::atomic<int64_t> g_nLastAutosave;
// The interval-linkage program (profile "Additional", "EIL path"), as the run found it.
std::string IntervalLinkagePath();
void SetIntervalLinkagePath(const std::string& path);

// The backup that a run's save keeps of the file it replaces: the serial run's "<name>b.sim",
// a marker set's "<name>b.set" for its run and its LD computation alike. The backup name
// follows the rules of every other save (ReplaceBesideRefusal): a file there that its user
// may not write, or that another program or another window of this program has open, is left
// as it is, and the document is saved all the same; otherwise the file the save replaces
// becomes the backup just before the new one takes its name.
class CRunBackup {
public:
    explicit CRunBackup(std::string path) : m_path(std::move(path)) {}
    // User-interface thread, before the save: why the backup name is not replaced (naming
    // the file), empty when it will be; the file there is then held until the save is done.
    std::string Check(const CDocument& doc);
    // The save's step just before its rename (beforeRename of the save's options): makes the
    // backup of target, unless the name was refused or never checked. A backup that cannot
    // be made does not keep the document from being saved (it returns 0).
    std::function<int(const std::string& target)> BeforeRename();
    // Whether the backup was made.
    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_refused = true;  // until Check has looked, nothing is replaced
    bool m_made = false;
    CDocumentFileLock m_hold;
};

// What the run panel shows of a run (a snapshot taken by the worker, applied on the
// user-interface thread).
struct SerialCounters {
    int32_t itersAdded = 0;   // iterations left
    int32_t activeModel = 0;  // models run in the iteration
    int32_t modelIters = 0;   // the maximisation's iteration
    int32_t itersTotal = 0;   // iterations of the serial analysis
    // When no iteration is left the panel's mode is reloaded from the document.
    bool reloadMode = false;
    int32_t statisticsOnly = 0;
    float level = 0.05f;
    bool running = false;     // the run token was held when the snapshot was taken
    // Replicates run so far in the critical-value stage of the current observed iteration;
    // -1 outside that stage.
    int32_t stageReplicates = -1;
    // Replicates of the analysis dropped because a model failed in them.
    int32_t dropped = 0;
};

// The panel's values that Serial/Run reads.
struct SerialRunPanel {
    int32_t itersAdded = 0;
    int32_t withoutMax = 0;
    int32_t saveStatsOnly = 0;
    float pValueThreshold = 0.0f;
};

// What the run needs of the screen. The worker calls the public operations; each runs its
// screen half (the protected primitives) on the user-interface thread, the thread the host
// was made on: directly when called there, otherwise queued (counters, repaint) or waited
// for (messages, the program-path question, document changes). The user-interface side
// calls ProcessPending when woken (Wake) and while it waits for the worker.
class RunHost {
public:
    RunHost();
    virtual ~RunHost();
    RunHost(const RunHost&) = delete;
    RunHost& operator=(const RunHost&) = delete;

    // ---- From any thread
    // A message box without a caption of its own; the button pressed.
    int Message(const std::string& text, unsigned flags = 0);
    // The open-file question for an outside program (FBAT, QTDT, the interval-linkage program),
    // starting from path (the program's default name or the profile's path); false when cancelled.
    bool AskProgramPath(std::string& path);
    void ShowCounters(const SerialCounters& counters);
    void Repaint();
    // The document moves to another file (a run set's value): its path, and on the screen
    // its windows' titles and the recent-file list, name path from now on.
    void SetDocumentPath(CSimulDoc& doc, const std::string& path);
    // Before doc writes a file of a new name (a run set's value): false when path is refused
    // because another program or another window has it open (the user is told which);
    // otherwise hold holds what is at path while it is written.
    bool TakeFileToWrite(CSimulDoc& doc, const std::string& path, CDocumentFileLock& hold);
    // Runs call on the user-interface thread and waits for it.
    void Send(std::function<void()> call);
    // Queues call to the user-interface thread.
    void Post(std::function<void()> call);
    // The clock of the autosave, in seconds.
    virtual int64_t Now();
    // The pause before an iteration's first model (nothing here).
    virtual void Pause(int milliseconds);

    // ---- User-interface thread
    // Runs what workers queued; true when something ran.
    bool ProcessPending();
    bool OnUiThread() const;
    // Closes the document's window (after a stop on a corrupted file).
    virtual void CloseWindow() {}

protected:
    // The screen halves, on the user-interface thread.
    virtual int DoMessage(const std::string& text, unsigned flags);
    virtual bool DoAskProgramPath(std::string& path);
    virtual void DoShowCounters(const SerialCounters&) {}
    virtual void DoRepaint() {}
    // The document's path only; the window side renames it as Save As does.
    virtual void DoSetDocumentPath(CSimulDoc& doc, const std::string& path);
    // Another program's hold only; the window side also knows the program's other documents.
    virtual bool DoTakeFileToWrite(CSimulDoc& doc, const std::string& path, CDocumentFileLock& hold);
    // A call was queued: the user-interface thread should call ProcessPending soon.
    virtual void Wake() {}

private:
    std::thread::id m_uiThread;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::function<void()>> m_queue;
    // Counters are coalesced: only the latest snapshot waits.
    bool m_countersPending = false;
    SerialCounters m_counters;
};

// One serial run of a Simulation document (the run half of its view).
class CSerialRun {
public:
    // Results of Start.
    enum StartResult { kStarted, kBusy, kNotSaved, kNothingToDo, kRefused };
    // Reasons of the end of a run.
    enum Reason { kFinished = 0, kStopped = 1, kCorrupted = 2 };
    // Results of RunModel.
    enum : int32_t { kModelDone = 0, kModelStopped = 1, kModelFailed = 2 };

    CSerialRun(CSimulDoc& doc, RunHost& host);
    // Cancels and joins a run still working. A derived run calls Shutdown in its own
    // destructor: its steps must not run on the worker while it is being destroyed.
    virtual ~CSerialRun();
    void Shutdown();
    CSerialRun(const CSerialRun&) = delete;
    CSerialRun& operator=(const CSerialRun&) = delete;

    // ---- User-interface thread
    // Serial/Run from the panel's values: refused while a serial run holds the token (kBusy:
    // the caller only repaints), without a path ("Document not saved !"), with 0 iterations,
    // while a model window maximises, or when a model's trait is gone; otherwise the token
    // is taken and the worker started.
    StartResult Start(const SerialRunPanel& panel);
    // Serial/Run's checks and settings (every step of Start before the token): kStarted when
    // a run may start, with iterationsLeft, the mode and the level set from the panel.
    StartResult PrepareStart(const SerialRunPanel& panel);
    // Starts the worker for iterationsLeft while the caller holds the token and the running
    // mark (a sequence of runs, below); cancelWord is left as it is.
    void StartHeld();
    // Pi - Model's refusal of a bivariate model whose correlation of a member's two values is
    // free (optim/pimodel.h), on the document's sample; loads the model's first trait into
    // the document's work arrays as a replicate's run does.
    std::optional<std::string> PiModelRefusal(const CComputeModel& model);
    // Serial/Cancel.
    void Cancel() { cancelWord.store(1); }
    // Waits for the worker, running the host's queued calls meanwhile, and handles the end.
    void Join();
    // Whether a worker of this run is working or its end is not handled yet.
    bool IsActive() const { return m_active.load(); }

    // ---- The worker's body: the iterations of a run whose token is held. 0 finished, 1
    // stopped; the reason of the end is kept for the end handler. Tests call it directly.
    virtual int32_t Execute();
    // The end of a run (user-interface thread): frees what the run left, clears the marks,
    // releases the token, shows the end message and, after a corrupted file, closes the
    // window. A sequence of runs is asked first (onRunEnd).
    virtual void OnSimulationDone(int reason);

    // ---- A sequence of runs on the user-interface thread (a run set)
    // What onRunEnd answers besides a reason: the sequence has started its next run
    // (StartHeld), so the token, the running mark and the active state stay and nothing is
    // shown; or the sequence ends without the run's end message (it has shown its own).
    static constexpr int kSequenceGoesOn = -1;
    static constexpr int kSequenceEndsSilently = -2;
    // Set while a sequence owns the run: called by the end of every run with its reason;
    // returns kSequenceGoesOn, kSequenceEndsSilently, or the reason whose message the run's
    // end shows after releasing the token and the mark.
    std::function<int(int reason)> onRunEnd;
    Reason EndReason() const { return m_endReason; }

    // ---- The steps of a run (virtual where a marker-set run differs)
    // Statistics compiled, work arrays and program path provided, analogues, P-value counters.
    virtual void PrepareRun();
    // kind 0: a new iteration and its sample; 1: the sample only; 2: a critical-value stage.
    // A sample the engine could not simulate whole (kind 0 or 2) leaves no current iteration.
    virtual void PrepareSample(int kind);
    // Runs one model on the current sample (0 done, 1 stopped, 2 failed, other: nothing).
    virtual int32_t RunModel(CComputeModel& model, CIteration* iteration, int32_t replicate);
    // Appends the model's result to the current iteration.
    virtual void StoreResult(const CComputeModel& model, bool failed);
    virtual void UpdateStatistics();
    // Saves the document, the old file becoming the backup. 0 saved, 1 not saved, 2 refused
    // because a statistic would write an impossible weight (file and backup stay).
    virtual int SaveWithBackup();
    // Deletes the iteration's optimiser and removes its temporary trait.
    void FreeRunObjects();
    // The view's matrix of mean correlations of pedigree positions.
    void ComputeCorrelationStatistics();
    // The panel's counters with n as the model-iteration count; "Iterations added" shows
    // itersAdded when given, else the iterations left.
    void ShowCounters(int32_t n, int32_t itersAdded = -1);
    // "Iterations total": the iterations of the serial analysis (a marker set adds its per-trait ones).
    virtual int32_t IterationsTotal() const;
    // One iteration of the critical-value stage (0 done, 1 stopped or ended).
    int32_t RunSimulatedTestStage();
    void RecordSimulatedTestValue();

    // ---- Trait statistics and default parameters (the segregation rows of the staging)
    void ComputeTraitStatistics(const CWorkArrays* work = nullptr);
    void SetDefaultParameters(bool covariate, const CWorkArrays* work = nullptr);

    // ---- Where the run meets the optimiser and the marker models
    // Runs the prepared optimiser (tests replace it).
    virtual int32_t RunOptimiser(COptim& optim);
    // The marker preparation of kinds 1, 2 and 3 (their genotype tables, the allele
    // selection, the transmission-test thresholds): 0 ready, 2 no usable pedigree.
    virtual int32_t PrepareMarkerModel(CComputeModel& model);
    // The runs of the kinds that are not a plain optimiser run: 1 model-based linkage,
    // 2 marker segregation (run type 16), 3 the transmission tests, 12 interval linkage.
    virtual int32_t RunMarkerModel(CComputeModel& model, COptim& optim);
    // A linkage model of a marker set: the optimiser's marker allele frequencies (its
    // 60-slot values 3 to 6) become the current marker's, counted over its typed
    // individuals; the slots of alleles the marker does not have hold 0.
    void SetMarkerFrequencies(COptim& optim) const;
    virtual int32_t RunIntervalLinkage(CComputeModel& model);
    // What remains after a marker run (tables freed, derived values).
    virtual void FinishMarkerModel(CComputeModel& model);
    // A variance-component model (kind 9): run only by a marker set, with the marker as
    // covariate; elsewhere it keeps the values it was added with.
    virtual int32_t RunMarkerCovariateModel(CComputeModel&) { return kModelDone; }
    // A marker set's twin codes of the measured sibs of the loaded trait (none elsewhere).
    virtual std::vector<int32_t> MarkerSetTwinCodes() { return {}; }

    // The path of the document's backup: the file name cut at its last "." + "b.sim".
    static std::string BackupPath(const std::string& path, const char* suffix = "b.sim");

    // ---- Run members (read by the view and the tests)
    CSimulDoc& doc;
    RunHost& host;
    std::atomic<int32_t> cancelWord{0};  // the status word: 0 running, 1 stop
    std::atomic<int32_t> iterationsLeft{0};
    std::atomic<int32_t> modelIndex{0};
    int32_t withoutMaximization = 0;
    int32_t badIterations = 0;
    int32_t sampleReady = 0;
    std::unique_ptr<CIteration> currentIteration;
    std::unique_ptr<COptim> iterationOptim;
    TraitChar* tempTrait = nullptr;
    int32_t tempTraitColumn = -1;
    // The model staging of the run (its own: the view's serves the model windows).
    CModelStaging staging;
    // The second trait of a bivariate model.
    std::unique_ptr<CWorkArrays> ownWorkArrays;
    std::string resultText;
    float alleleProportion = 0.0f;
    float markerValue = 0.0f;
    float traitMean = 0.0f;
    float traitVariance = 0.0f;
    int32_t traitCount = 0;  // measured values behind traitMean
    int32_t stageReplicateLimit = kMaxStageReplicates;
    // Replicates of the running critical-value stage, for the panel; -1 outside it.
    int32_t stageReplicates = -1;
    double startLnL = 99999999.0;  // the log-likelihood of a model run's first iteration
    // The view's correlation matrix (n x n, n = nPositions).
    std::vector<std::vector<float>> correlationMatrix;  // read under LockRecords(doc)
    // The simulation engine of the run.
    CSimEngine engine;
    // The outside programs of the marker models (FBAT, QTDT, interval linkage) with the
    // paths found when the run started; tests give their own.
    std::unique_ptr<IOutsidePrograms> programs = std::make_unique<CBridgePrograms>();
    // The kernel's genotype tables of the marker model being run: the run's own.
    CMarkerKernelTables markerTables;
    // The threshold pairs and sorted trait values of the transmission-test model being run.
    std::vector<TdtThreshold> tdtPairs;
    std::vector<float> tdtSorted;
    // The replicate of the model being run (a marker set's haplotype markers: 1-4).
    int32_t markerReplicate = 0;
    // The model being run is stored as failed (all 99999999) though the iteration goes on:
    // its marker's genotypes were inconsistent.
    bool storeFailedResult = false;

    // The progress callback handed to the optimiser (user data: the run).
    static void SimulationProgress(void* user, double* values, double* steps, double lnL, int32_t iteration,
                                   int32_t* status);

protected:
    // The formula and standardised traits of the document, recomputed on the new sample.
    void RederiveTraits();
    // The end of a sample's preparation: the iteration's optimiser from the staged view, its
    // temporary marker trait, and the sample-ready flag the model runs wait for.
    void FinishSample();
    // The engine's settings from the document's trait model and ascertainment.
    void FillEngineSettings();
    // The initial values of a model (step 14 of a model run); 1 when stopped.
    int32_t TakeInitialValues(CComputeModel& model, CIteration* iteration, int32_t slotColumn, int32_t secondColumn);
    // The model a start source names and its result for the iteration being run (null when
    // there is none): a model of the analysis list, its result in the iteration.
    virtual const CResult* SourceResult(int32_t sourceId, const CIteration* iteration, const CComputeModel*& model);
    // The derivative mode of a model whose source is -1.
    int32_t RunDerivatives(CComputeModel& model);
    // A message the worker would repeat every iteration is shown once per run.
    void MessageOnce(const std::string& text);
    // The statistics update under the records lock; a message to show afterwards.
    void UpdateStatisticsLocked(std::string& message);
    // A marker-set run (its defaults and initial values differ).
    virtual bool MarkerSetRun() const { return false; }
    // Marks the document modified (on the user-interface thread).
    void MarkModified();
    // The end of the worker (any thread): the end handler is queued.
    void WorkerEnded();

    Reason m_endReason = kFinished;
    std::vector<std::string> m_shownMessages;
    std::thread m_thread;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_workerDone{false};
    std::atomic<bool> m_endHandled{true};
    // Formula traits that did not compile at the start of the run keep their values.
    std::vector<int32_t> m_brokenFormulaTraits;
    // The limits each model ran with in the iteration it last ran in (kept by
    // TakeInitialValues), which a model started from its result takes in.
    struct RunLimits {
        const CIteration* iteration = nullptr;
        int32_t modelId = 0;
        std::vector<double> lower, upper;
    };
    std::vector<RunLimits> m_runLimits;
};

// ---- Parameter labels of the serial-analysis table

// Titles and analogue channels of every parameter a model can estimate (300 each): a
// channel -1 is none, 0-999 a statistic of the iteration's first sample, 1000 on one of
// its second.
void BuildParameterLabels(const CComputeModel& model, std::array<ParamLabel, 300>& labels,
                          std::array<int32_t, 300>& channels);

// The column titles of the iterations table for one model: label c (c = 1 … nMap + 1) with
// its mark, and the analogue channel of each column.
struct SerialColumns {
    std::array<ParamLabel, 300> labels{};
    std::array<int32_t, 300> marked{};
    std::array<int32_t, 300> channels{};
};
// Fills the columns for the model (analogues: the table shows the simulated analogues).
// Returns 0; a null model changes nothing.
int32_t SetModelColumns(const CComputeModel* model, bool analogues, SerialColumns& columns);

// Advances a spreadsheet column name in place (A → B, Z → AA, AZ → BA, ZZ → AAA) and
// returns its new length. The buffer holds at least 8 characters.
int32_t IncrementExcelColumn(int32_t length, char* name);

}  // namespace orv
