// The serial run loop: the host's marshalling, Serial/Run, the worker's iterations, the end
// of a run, the autosave with its backup, the counters, the run's preparation and the
// statistics it updates.
#include "simul/serialrun.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "framework/core/archive.h"
#include "framework/core/atomicfile.h"
#include "framework/core/doctemplate.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/profile.h"
#include "framework/core/regularfile.h"
#include "optim/optim.h"
#include "optim/pimodel.h"
#include "optim/runprotocol.h"
#include "sample/kernel_inputs.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"
#include "stats/distributions.h"
#include "stats/kernel.h"
#include "traits/mathform.h"

namespace orv {

std::atomic<int64_t> g_nLastAutosave{0};

namespace {

std::mutex g_pathMutex;
std::string g_strIntervalLinkagePath;

}  // namespace

std::string IntervalLinkagePath() {
    std::lock_guard lock(g_pathMutex);
    return g_strIntervalLinkagePath;
}

void SetIntervalLinkagePath(const std::string& path) {
    std::lock_guard lock(g_pathMutex);
    g_strIntervalLinkagePath = path;
}

// ---- RunHost

RunHost::RunHost() : m_uiThread(std::this_thread::get_id()) {}
RunHost::~RunHost() = default;

bool RunHost::OnUiThread() const { return std::this_thread::get_id() == m_uiThread; }

void RunHost::Post(std::function<void()> call) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(call));
    }
    m_cond.notify_all();
    Wake();
}

void RunHost::Send(std::function<void()> call) {
    if (OnUiThread()) {
        call();
        return;
    }
    auto done = std::make_shared<bool>(false);
    Post([this, call = std::move(call), done] {
        call();
        {
            std::lock_guard lock(m_mutex);
            *done = true;
        }
        m_cond.notify_all();
    });
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [&done] { return *done; });
}

bool RunHost::ProcessPending() {
    bool ran = false;
    while (true) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) return ran;
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        call();
        ran = true;
    }
}

int RunHost::Message(const std::string& text, unsigned flags) {
    int answer = 0;
    Send([&] { answer = DoMessage(text, flags); });
    return answer;
}

bool RunHost::AskProgramPath(std::string& path) {
    bool ok = false;
    Send([&] { ok = DoAskProgramPath(path); });
    return ok;
}

void RunHost::ShowCounters(const SerialCounters& counters) {
    if (OnUiThread()) {
        DoShowCounters(counters);
        return;
    }
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        m_counters = counters;
        post = !m_countersPending;
        m_countersPending = true;
    }
    if (post)
        Post([this] {
            SerialCounters c;
            {
                std::lock_guard lock(m_mutex);
                c = m_counters;
                m_countersPending = false;
            }
            DoShowCounters(c);
        });
}

void RunHost::SetDocumentPath(CSimulDoc& doc, const std::string& path) {
    Send([&] { DoSetDocumentPath(doc, path); });
}

bool RunHost::TakeFileToWrite(CSimulDoc& doc, const std::string& path, CDocumentFileLock& hold) {
    bool ok = false;
    Send([&] { ok = DoTakeFileToWrite(doc, path, hold); });
    return ok;
}

void RunHost::Repaint() {
    if (OnUiThread())
        DoRepaint();
    else
        Post([this] { DoRepaint(); });
}

int64_t RunHost::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void RunHost::Pause(int) {}

int RunHost::DoMessage(const std::string& text, unsigned flags) { return orv::MessageBox(text, std::string(), flags); }

bool RunHost::DoAskProgramPath(std::string&) { return false; }

void RunHost::DoSetDocumentPath(CSimulDoc& doc, const std::string& path) { doc.SetPathName(path); }

bool RunHost::DoTakeFileToWrite(CSimulDoc&, const std::string& path, CDocumentFileLock& hold) {
    const std::string readOnly = ReadOnlyFileRefusal(path);
    if (!readOnly.empty()) {
        DoMessage(readOnly, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return TakeDocumentFile(path, hold, FileUse::Save);
}

// ---- CSerialRun: Serial/Run, the worker and the end

CSerialRun::CSerialRun(CSimulDoc& d, RunHost& h) : doc(d), host(h) {
    staging.doc = &doc;
    engine.corrTables = {&doc.pedigreeMode, &doc.nPositions, &doc.corrSums, &doc.relationCodes};
}

CSerialRun::~CSerialRun() { Shutdown(); }

void CSerialRun::Shutdown() {
    if (!m_thread.joinable()) return;
    Cancel();
    Join();
}

CSerialRun::StartResult CSerialRun::Start(const SerialRunPanel& panel) {
    if (g_bSimulRunning.load() != 0) return kBusy;
    cancelWord.store(0);
    const StartResult prepared = PrepareStart(panel);
    if (prepared != kStarted) return prepared;

    int32_t expected = 0;
    if (!g_bSimulRunning.compare_exchange_strong(expected, 1)) {
        host.Message(kMsgSimulationInProgress);
        return kBusy;
    }
    doc.runningMark.store(1);
    StartHeld();
    return kStarted;
}

CSerialRun::StartResult CSerialRun::PrepareStart(const SerialRunPanel& panel) {
    if (doc.GetPathName().empty()) {
        host.Message(kMsgDocumentNotSaved);
        iterationsLeft = 0;
        modelIndex = 0;
        ShowCounters(0);
        return kNotSaved;
    }
    if (panel.itersAdded <= 0) {
        iterationsLeft = 0;
        modelIndex = 0;
        ShowCounters(0);
        return kNothingToDo;
    }
    // Two computations never share the library.
    if (g_bMaximizing.load() != 0) {
        host.Message(kMsgMaximizationRunning);
        return kRefused;
    }
    // A model whose trait is gone would run on another column: refused before anything runs.
    for (const auto& m : doc.computeModels) {
        if (m->kind == kSerialMarkerPair || m->kind == kSerialIntervalLinkage) continue;
        if (doc.FindTraitKey(m->traitName) < 0) {
            host.Message(kMsgTraitAbsent + m->traitName + "!");
            return kRefused;
        }
    }
    // A bivariate model under Pi - Model whose correlation of a member's two values is free
    // while a member with proband code 1 has no first value: every replicate would keep that
    // correlation at 0 and be stored as a fit. Refused as its window refuses it, on the
    // pedigrees a replicate's run would use.
    for (const auto& m : doc.computeModels) {
        if (m->kind != kSerialBivariate) continue;
        if (auto refusal = PiModelRefusal(*m)) {
            host.Message(*refusal);
            return kRefused;
        }
    }
    iterationsLeft = panel.itersAdded;
    modelIndex = 0;
    engine.corrTables = {&doc.pedigreeMode, &doc.nPositions, &doc.corrSums, &doc.relationCodes};
    withoutMaximization = panel.withoutMax;
    doc.statisticsOnly = panel.saveStatsOnly;
    if (doc.statisticsOnly != 0) doc.seance.level = static_cast<double>(panel.pValueThreshold);
    ShowCounters(0);
    return kStarted;
}

std::optional<std::string> CSerialRun::PiModelRefusal(const CComputeModel& model) {
    const ModelSettings settings = model.variant.Settings();
    if (settings.Code() != kCodeBivariate) return std::nullopt;
    // The correlation of a member's two values is slot 30 of the run: the second trait's row
    // r + 50 whose first-trait row r has slot 0, as the optimiser places the rows.
    const auto& rows = model.variant.m_rows;
    bool free = false;
    for (size_t r = 0; r <= 48; ++r) {
        const ParamDef& d = rows[r + 50];
        if (d.position <= -1 || rows[r].slot != 0) continue;
        free = d.estimate != 0 || std::fabs(d.value) > 1e-15;
    }
    const ConstSegrWords words = settings.Segr();
    if (!free || words.ascertainment != 2) return std::nullopt;
    CWorkArrays* work = doc.Work_Array.get();
    const int32_t key = doc.FindTraitKey(model.traitName);
    const TraitChar* trait = key < 0 ? nullptr : doc.GetTrait(key);
    if (work == nullptr || trait == nullptr) return std::nullopt;
    // The first trait, the probands and the pedigrees left out, as a replicate's run loads them.
    work->LoadTrait(doc, trait->m_nSlot, trait->m_nType == TraitChar::kInteger ? TraitChar::kInteger : TraitChar::kReal,
                    0);
    const auto n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    if (work->iProbStat.size() < 2 * n) work->LoadProbStat(doc);
    work->ExcludeUninformative(doc, kMissingFloat, -1);
    work->InitPedigreeMask(doc);
    std::vector<int32_t> mask = work->luk;
    if (doc.pedigreeMode != CSimulDoc::kFixedStructure)
        for (int32_t p : model.variant.m_excluded)
            if (p >= 0 && static_cast<size_t>(p) < mask.size()) mask[static_cast<size_t>(p)] = 1;
    return PiModelCorrelationRefusal(words.ascertainment, words.genotypes, true, work->dat, work->iProbStat, work->ins,
                                     mask);
}

void CSerialRun::StartHeld() {
    if (m_thread.joinable()) m_thread.join();
    m_active = true;
    m_workerDone = false;
    m_endHandled = false;
    m_thread = std::thread([this] {
        Execute();
        WorkerEnded();
    });
}

void CSerialRun::WorkerEnded() {
    host.Post([this] {
        if (!m_endHandled.exchange(true)) OnSimulationDone(m_endReason);
    });
    m_workerDone = true;
}

void CSerialRun::Join() {
    if (!m_thread.joinable()) return;
    // The worker may be waiting for the user-interface thread (a message, a list change).
    while (!m_workerDone.load()) {
        if (!host.ProcessPending()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The end handler, run meanwhile, may have joined the worker already.
    if (m_thread.joinable()) m_thread.join();
    host.ProcessPending();  // the end handler the worker queued
}

namespace {
constexpr int kBadIterationsEnd = 3;  // the end after 2000 failed iterations
}

void CSerialRun::OnSimulationDone(int reason) {
    if (m_thread.joinable() && m_workerDone.load()) m_thread.join();
    ReleaseMarkerInputs(this);
    FreeRunObjects();
    if (onRunEnd) {
        // A copy: the sequence may end itself and drop its handler.
        const std::function<int(int)> sequence = onRunEnd;
        reason = sequence(reason);
        if (reason == kSequenceGoesOn) return;
    }
    doc.runningMark.store(0);
    g_bSimulRunning.store(0);
    m_active = false;
    // A run stopped by the user or by 2000 failed iterations in a row leaves the iterations
    // it did not make in "Iterations added", so that Run goes on with them.
    const int32_t notRun = reason == kStopped || reason == kBadIterationsEnd ? iterationsLeft.load() : 0;
    iterationsLeft = 0;
    modelIndex = 0;
    ShowCounters(0, notRun);
    host.Repaint();
    switch (reason) {
        case kSequenceEndsSilently: break;
        case kFinished: host.Message(kMsgSimulationFinished); break;
        case kStopped: host.Message(kMsgSimulationStopped); break;
        case kCorrupted:
            host.Message(kMsgFileCorrupted);
            g_bFileCorrupted.store(0);
            host.CloseWindow();
            break;
        default: host.Message(kMsgBadIterations); break;
    }
}

void CSerialRun::MessageOnce(const std::string& text) {
    if (std::find(m_shownMessages.begin(), m_shownMessages.end(), text) != m_shownMessages.end()) return;
    m_shownMessages.push_back(text);
    host.Message(text);
}

void CSerialRun::MarkModified() {
    host.Send([this] { doc.SetModifiedFlag(true); });
}

int32_t CSerialRun::Execute() {
    badIterations = 0;
    m_shownMessages.clear();
    PrepareRun();

    // Every end frees the iteration's objects and saves, so no stored iteration is lost.
    auto endRun = [this](int reason) -> int32_t {
        currentIteration.reset();
        FreeRunObjects();
        if (reason != kCorrupted && SaveWithBackup() == 2) reason = kCorrupted;
        m_endReason = static_cast<Reason>(reason);
        return reason == kFinished ? 0 : 1;
    };
    auto autosave = [this]() -> int {
        const int64_t now = host.Now();
        if (now - g_nLastAutosave.load() <= kAutosaveSeconds) return 0;
        const int saved = SaveWithBackup();
        g_nLastAutosave = now;
        return saved;
    };

    do {
        sampleReady = 0;
        CSimulLHRatio* test = doc.simulatedTestLoaded == 1 ? doc.simulatedTest : nullptr;
        if (test == nullptr || test->nAll == 0) {
            PrepareSample(0);
            // A sample that could not be simulated whole is a lost replicate, counted as one
            // whose fit failed.
            if (!currentIteration) {
                {
                    auto lock = LockRecords(doc);
                    doc.seance.CountDroppedReplicate();
                }
                if (++badIterations >= kMaxBadIterations) return endRun(kBadIterationsEnd);
            }
            const size_t models = doc.computeModels.size();
            for (size_t k = 0; k < models && currentIteration; ++k) {
                CComputeModel& model = *doc.computeModels[k];
                const int32_t r = RunModel(model, currentIteration.get(), 0);
                if (r == kModelDone || r == 3) {  // code 3: the errors did not settle; the estimates stand
                    StoreResult(model, false);
                    ++modelIndex;
                } else if (r == kModelFailed) {
                    // The whole replicate goes, the other models' results with it: the
                    // analysis counts it, so a study never loses replicates without a word.
                    currentIteration.reset();
                    {
                        auto lock = LockRecords(doc);
                        doc.seance.CountDroppedReplicate();
                    }
                    if (++badIterations >= kMaxBadIterations) return endRun(kBadIterationsEnd);
                } else if (r == kModelStopped) {
                    return endRun(kStopped);
                }
            }
            CIteration* stored = nullptr;
            if (currentIteration) {
                stored = currentIteration.get();
                host.Send([this] {
                    auto lock = LockRecords(doc);
                    if (doc.statisticsOnly != 1)
                        doc.seance.AddIteration(std::move(currentIteration));
                    else
                        doc.seance.iterations.push_back(std::move(currentIteration));
                });
                UpdateStatistics();
                {
                    auto lock = LockRecords(doc);
                    engine.AccumulateCorrelationSums();
                }
                badIterations = 0;
                --iterationsLeft;
            }
            FreeRunObjects();
            if (doc.statisticsOnly == 1 && stored != nullptr)
                host.Send([this, stored] {
                    auto lock = LockRecords(doc);
                    auto& list = doc.seance.iterations;
                    if (!list.empty() && list.back().get() == stored) list.pop_back();
                });
            MarkModified();
            if (autosave() == 2) return endRun(kCorrupted);
            ComputeCorrelationStatistics();
            host.Repaint();
            modelIndex = 0;
            ShowCounters(0);
        }
        if (doc.simulatedTestLoaded == 1 && doc.simulatedTest != nullptr) {
            CSimulLHRatio& t = *doc.simulatedTest;
            const int idx = std::clamp(t.df, 1, 3) - 1;
            // The panel counts the stage's replicates: it can take minutes.
            stageReplicates = 0;
            const int32_t failedBefore = t.nFailed;
            while (t.lrObserved > kChiSquare05[idx] && t.done == 0) {
                // A stage whose statistics never reach its class, or whose fits keep failing,
                // would never end.
                if (t.nAll + (t.nFailed - failedBefore) >= stageReplicateLimit) break;
                ShowCounters(0);
                const int32_t staged = RunSimulatedTestStage();
                ++stageReplicates;
                if (staged == 1) {
                    stageReplicates = -1;
                    return endRun(m_endReason);
                }
                MarkModified();
                if (autosave() == 2) {
                    stageReplicates = -1;
                    return endRun(kCorrupted);
                }
            }
            stageReplicates = -1;
            ShowCounters(0);
            {
                auto lock = LockRecords(doc);
                t.RecordEstimate();
            }
            if (SaveWithBackup() == 2) return endRun(kCorrupted);
            {
                auto lock = LockRecords(doc);
                t.ResetRun();
            }
            g_nLastAutosave = host.Now();
        }
    } while (iterationsLeft.load() > 0 && cancelWord.load() == 0);
    if (cancelWord.load() != 0) return endRun(kStopped);
    return endRun(kFinished);
}

// ---- Objects of an iteration

void CSerialRun::FreeRunObjects() {
    iterationOptim.reset();
    if (tempTrait != nullptr) {
        const int32_t key = tempTrait->m_nNumber;
        tempTrait = nullptr;
        tempTraitColumn = -1;
        host.Send([this, key] { doc.DeleteTrait(key); });
    }
}

// ---- The autosave

std::string CSerialRun::BackupPath(const std::string& path, const char* suffix) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    const size_t cut = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    return path.substr(0, cut) + suffix;
}

std::string CRunBackup::Check(const CDocument& doc) {
    std::string refusal = ReplaceBesideRefusal(doc, m_path, m_hold);
    m_refused = !refusal.empty();
    return refusal;
}

std::function<int(const std::string& target)> CRunBackup::BeforeRename() {
    return [this](const std::string& target) {
        if (m_refused) return 0;
        // A backup that cannot be made does not keep the document from being saved; a file
        // that another program keeps locked is not replaced under it (the next save tries
        // again).
        const int err = MakeBackupOf(target, m_path);
        m_made = err == 0;
        return err == EBUSY ? err : 0;
    };
}

int CSerialRun::SaveWithBackup() {
    const std::string path = doc.GetPathName();
    if (path.empty()) return 1;
    // A file the user marked read-only is neither put aside nor replaced: said once, and the
    // run goes on with the document modified, as after any save that fails.
    if (const std::string readOnly = ReadOnlyFileRefusal(path); !readOnly.empty()) {
        MessageOnce(readOnly);
        return 1;
    }
    // A file that another program saved since this document read or wrote it is not put
    // aside without a word: the user is asked, and No leaves it (the run goes on, the
    // document stays modified, the next autosave asks again).
    // The backup name is looked at too: a file there that may not be replaced stays, said
    // once, and the document is saved without it.
    CRunBackup backup(BackupPath(path));
    bool mayWrite = true, holdsItsFile = false;
    std::string backupRefusal;
    host.Send([this, &path, &mayWrite, &holdsItsFile, &backup, &backupRefusal] {
        mayWrite = doc.ConfirmOverwrite(path);
        holdsItsFile = doc.FileLock().Identity().known && FullPath(path) == doc.GetPathName();
        if (mayWrite) backupRefusal = backup.Check(doc);
    });
    if (!mayWrite) return 1;
    if (!backupRefusal.empty()) MessageOnce(backupRefusal);
    // The file is written whole first; a statistic that would store an impossible weight
    // stops the run before anything is replaced, so the file and its backup stay sound.
    std::vector<uint8_t> bytes;
    try {
        CArchive ar(bytes);
        doc.Serialize(ar);
    } catch (const std::exception&) {
        MessageOnce(CDocument::kMsgFailedToSave);
        return 1;
    }
    if (g_bFileCorrupted.load() != 0) return 2;
    // The name always holds a whole document: the backup is made beside the file without
    // taking the name away from it (a second name of the same file, or a copy), and only
    // then does the new file take the name, in one rename. A run killed at any moment
    // leaves the file (old or new) and its backup.
    CDocumentFileLock newHold;
    AtomicWriteOptions how;
    // The new file is held before it has the name, as the document held the old one.
    if (holdsItsFile) how.holdNew = &newHold;
    how.beforeRename = backup.BeforeRename();
    const AtomicWriteResult written = WriteFileAtomically(path, bytes, how);
    struct Closed {
        int fd;
        ~Closed() {
            if (fd >= 0) ::close(fd);
        }
    } closed{written.written};
    if (written.err != 0) {
        if (backup.Made()) {
            // The backup's second name changed the status time of the file, which is
            // otherwise as this document knew it: its next save is not to take it for
            // someone else's.
            host.Send([this, &path] { doc.RememberFileAfterBackup(path); });
        }
        // The run goes on; the user learns that its results are not on disk, and why, as
        // File/Save tells it.
        MessageOnce(FileSaveErrorMessage(written.err, path));
        return 1;
    }
    // The document knows (and holds) the very file it wrote, stamped after the rename, so its
    // next save does not take it for someone else's.
    host.Send([this, &path, &written, &newHold] {
        if (newHold.Identity().known && FullPath(path) == doc.GetPathName()) doc.FileLock() = std::move(newHold);
        if (written.written >= 0)
            doc.RememberWrittenFile(path, written.written);
        else
            doc.RememberFileStamp(path, written.stamp);
        doc.SetModifiedFlag(false);
    });
    return 0;
}

// ---- Counters

int32_t CSerialRun::IterationsTotal() const { return doc.seance.nIterations; }

void CSerialRun::ShowCounters(int32_t n, int32_t itersAdded) {
    SerialCounters c;
    c.itersAdded = itersAdded >= 0 ? itersAdded : iterationsLeft.load();
    c.activeModel = modelIndex.load();
    c.modelIters = n;
    c.itersTotal = IterationsTotal();
    c.dropped = doc.seance.DroppedReplicates();
    c.reloadMode = iterationsLeft.load() == 0;
    c.statisticsOnly = doc.statisticsOnly;
    c.level = static_cast<float>(doc.seance.level);
    c.running = g_bSimulRunning.load() != 0;
    c.stageReplicates = stageReplicates;
    host.ShowCounters(c);
}

void CSerialRun::SimulationProgress(void* user, double*, double*, double lnL, int32_t iteration, int32_t*) {
    auto* run = static_cast<CSerialRun*>(user);
    if (run == nullptr || iteration < 0) return;
    if (iteration == 0) run->startLnL = lnL;
    run->ShowCounters(iteration);
}

// ---- Preparation and statistics

void CSerialRun::PrepareRun() {
    m_brokenFormulaTraits.clear();
    // Formulas are compiled where their messages can be shown: a statistic whose formulas do
    // not compile is left out of this run, and so is the re-derivation of a formula trait.
    host.Send([this] {
        for (const auto& s : doc.statValues)
            if (s->Compile(&doc) == 0) s->mode = CStatValue::kInvalid;
        for (const auto& t : doc.traitList) {
            if (t->m_nOriginKind != 1) continue;
            CMathForm form(t->m_strOrigin);
            form.SetDocument(&doc);
            if (!form.Compile()) {
                m_brokenFormulaTraits.push_back(t->m_nNumber);
                MessageOnce(kMsgExpressionTrait + t->m_strName);
            }
        }
    });
    PublishWorkArrays(doc, false);

    for (const auto& m : doc.computeModels)
        if (m->kind == kSerialBivariate) {
            if (!ownWorkArrays) ownWorkArrays = std::make_unique<CWorkArrays>();
            break;
        }
    // The outside programs are found now, never in the middle of the run.
    if (programs) programs->SetPaths(FindOutsidePrograms(doc, host));

    // The true values of the trait model in the optimiser's 30 segregation slots. Entry 1
    // (the second genotype frequency) has no counterpart: it takes the genotype frequency of
    // the heterozygote under Hardy-Weinberg proportions.
    const CSimulModel& sm = doc.simulModel;
    double* a = doc.analogues;
    std::fill(a, a + 30, 0.0);
    const int32_t locus = sm.geneLocus[0];
    const double p = locus >= 0 && locus < CSimulModel::kLoci ? sm.simAlleleFreq[0][locus] : 0.0;
    a[0] = p;
    a[1] = 2.0 * p * (1.0 - p);
    for (int k = 0; k < 3; ++k) a[2 + k] = a[5 + k] = sm.genotypeEffect[0][k];
    for (int k = 8; k <= 10; ++k) a[k] = sm.residSD1 * sm.residSD1;
    a[27] = 1.0;
    a[28] = 0.5;
    a[29] = 0.0;

    if (doc.statisticsOnly == 1 && doc.seance.nIterations == 0)
        host.Send([this] {
            auto lock = LockRecords(doc);
            for (const auto& m : doc.computeModels)
                if (m->kind == kSerialTdt)
                    doc.seance.obligStats.push_back(
                        std::make_unique<CObligStat>(m->modelId, m->initSource == -1 ? 60 : 3));
            // A test counts its significant iterations, those whose free model ended below the
            // limited one, and those without a statistic (a failed fit).
            for (const auto& t : doc.lhRatioTests)
                doc.seance.obligStats.push_back(std::make_unique<CObligStat>(t->id, kLHRatioCounters));
        });
}

void CSerialRun::UpdateStatistics() {
    // The records change under the lock the windows read them with; a message waits until
    // the lock is released (the user-interface thread may be waiting for it).
    std::string message;
    {
        auto lock = LockRecords(doc);
        UpdateStatisticsLocked(message);
    }
    if (!message.empty()) MessageOnce(message);
}

void CSerialRun::UpdateStatisticsLocked(std::string& message) {
    auto passes = [](const CStatValue& s, int32_t row) {
        if (s.mode < 0) return false;
        return s.mode % 2 != 0 || s.EvalFilter(row) != 0;
    };
    if (doc.statisticsOnly != 1) {
        for (const auto& s : doc.statValues) {
            auto* fc = dynamic_cast<CFamilCorrel*>(s.get());
            if (fc == nullptr) continue;
            fc->document = &doc;
            const int32_t r = fc->nSeen;
            fc->nSeen = r + 1;
            if (passes(*fc, r)) fc->Accumulate(r);
        }
        return;
    }
    CSeance& seance = doc.seance;
    if (seance.iterations.empty()) return;
    const CIteration& it = *seance.iterations.back();
    const double level = seance.level;
    auto counted = [level](double v) { return v >= 0.0 && v <= level; };

    for (const auto& m : doc.computeModels) {
        if (m->kind != kSerialTdt) continue;
        const CResult* r = it.FindResult(m->modelId);
        CObligStat* c = seance.FindObligStat(m->modelId);
        if (r == nullptr || c == nullptr) continue;
        auto value = [r](int32_t i) { return i < r->nValues && static_cast<size_t>(i) < r->values.size() ? r->values[i] : kMissingDouble; };
        auto count = [c](int32_t i) {
            if (i < c->nCounts && static_cast<size_t>(i) < c->counts.size()) ++c->counts[static_cast<size_t>(i)];
        };
        if (m->initSource == -1) {
            for (int u = 0; u < 15; ++u)
                for (int k = 0; k < 3; ++k)
                    if (counted(value(4 * u + k))) count(3 * u + k);
        } else {
            const int32_t source[3] = {12, 13, 19};
            for (int k = 0; k < 3; ++k)
                if (counted(value(source[k]))) count(k);
        }
    }

    for (const auto& t : doc.lhRatioTests) {
        const CResult* free = it.FindResult(t->freeModelId);
        const CResult* limited = it.FindResult(t->limitedModelId);
        if (free == nullptr || limited == nullptr) continue;
        if (auto* st = dynamic_cast<CSimulLHRatio*>(t.get())) {
            // An observed iteration whose fit failed has no statistic: it runs no replicates.
            const double lr = st->Statistic(it);
            st->lrObserved = IsMissing(lr) ? 0.0 : lr;
            for (const auto& m : doc.computeModels) {
                const CResult* r = it.FindResult(m->modelId);
                if (m->modelId == st->limitedModelId && r != nullptr) {
                    for (int32_t i = 0; i < m->nMap && static_cast<size_t>(i) < r->values.size(); ++i) {
                        const int32_t s = m->paramMap[i];
                        const double v = r->values[static_cast<size_t>(i)];
                        if (s == 0) st->nullAlleleFreq = v;
                        else if (s >= 2 && s <= 4) st->nullEffect[s - 2] = v;
                        else if (s == 8) st->nullResidSD = std::sqrt(std::max(v, 0.0));
                        else if (s >= 12 && s <= 14) st->nullCorrel[s - 12] = v;
                    }
                    for (int row = 0; row < kSegregationRows; ++row) {
                        const ParamDef& d = m->variant.m_rows[static_cast<size_t>(row)];
                        if (d.position == -1) continue;
                        const int32_t L = d.link >= 0 && d.link < kSegregationRows ? kSlotTable[static_cast<size_t>(d.link)] : d.link;
                        if (d.estimate == 1 && L == -1) continue;
                        const int32_t s = kSlotTable[static_cast<size_t>(row)];
                        const double v = d.value;
                        if (s == 0) {
                            st->nullAlleleFreq = v;
                        } else if (s == 2 || s == 4) {
                            if (L >= 2 && L <= 4) st->nullEffect[s - 2] = st->nullEffect[L - 2];
                        } else if (s == 3) {
                            if (L >= 2 && L <= 4) st->nullEffect[1] = st->nullEffect[L - 2];
                            else if (L <= 0) st->nullEffect[1] = (st->nullEffect[0] + st->nullEffect[2]) / 2.0;
                        } else if (s == 8) {
                            st->nullResidSD = std::sqrt(std::max(v, 0.0));
                        } else if (s >= 12 && s <= 14) {
                            st->nullCorrel[s - 12] = v;
                        }
                    }
                }
                if (m->modelId == st->freeModelId && r != nullptr) {
                    double a27 = kMissingDouble, b29 = kMissingDouble;
                    for (int32_t i = 0; i < m->nMap && static_cast<size_t>(i) < r->values.size(); ++i) {
                        if (m->paramMap[i] == 27) a27 = r->values[static_cast<size_t>(i)];
                        if (m->paramMap[i] == 29) b29 = r->values[static_cast<size_t>(i)];
                    }
                    // Without both estimates the class keeps its value.
                    if (!IsMissing(a27) && !IsMissing(b29)) st->df = CSimulLHRatio::ObservedDf(a27, b29);
                }
            }
        } else {
            // The test's own rule, as the report reads it: a missing log-likelihood gives no
            // statistic, never a significant one.
            CObligStat* c = seance.FindObligStat(t->id);
            const double lr = t->Statistic(it);
            const double p = t->PValue(lr);
            auto count = [c](int32_t i) {
                if (c != nullptr && i < c->nCounts && static_cast<size_t>(i) < c->counts.size()) ++c->counts[static_cast<size_t>(i)];
            };
            if (!IsMissing(p) && p <= level) count(kLHRatioSignificant);
            if (IsMissing(lr)) count(kLHRatioFailed);
            else if (FreeBelowLimited(lr)) count(kLHRatioBelow);
        }
    }

    if (!doc.statValues.empty() && doc.statValues.front()->nSeen != seance.nIterations)
        message = "<" + doc.statValues.front()->name + kMsgIterationNumberFalse;
    for (const auto& s : doc.statValues) {
        s->nSeen += 1;
        if (!passes(*s, 0)) continue;
        if (auto* fc = dynamic_cast<CFamilCorrel*>(s.get())) fc->document = &doc;
        s->Accumulate(0);
    }
    seance.nIterations += 1;
    for (auto i = doc.statValues.rbegin(); i != doc.statValues.rend(); ++i) {
        CStatValue& s = **i;
        if (s.nSeen >= seance.nIterations) continue;
        s.nSeen += 1;
        if (passes(s, 0)) s.Accumulate(0);
    }
}

void CSerialRun::ComputeCorrelationStatistics() {
    auto lock = LockRecords(doc);
    const int32_t n = doc.nPositions;
    if (doc.pedigreeMode != 1 || doc.traitMissingCount > 0 || doc.statisticsOnly > 0 || n <= 0) return;
    // The matrix follows the document's number of positions.
    if (correlationMatrix.size() != static_cast<size_t>(n)) correlationMatrix.assign(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(n), 0.0f));
    const int32_t a = doc.seance.nIterations;
    if (a <= 1 || doc.corrSums.size() < static_cast<size_t>(n)) return;
    const auto& S = doc.corrSums;
    const float fa = static_cast<float>(a);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t k = j + 1; k < n; ++k) {
            if (S[j].size() <= static_cast<size_t>(k) || S[k].size() <= static_cast<size_t>(j)) continue;
            const float sjk = S[j][k];
            correlationMatrix[j][k] = sjk / fa;
            correlationMatrix[k][j] = (S[k][j] - sjk * sjk / fa) / (fa - 1.0f);
        }
}

// ---- The critical-value stage of a simulated test

int32_t CSerialRun::RunSimulatedTestStage() {
    PrepareSample(2);
    if (!currentIteration && ++badIterations >= kMaxBadIterations) {
        m_endReason = static_cast<Reason>(kBadIterationsEnd);
        return 1;
    }
    const size_t models = doc.computeModels.size();
    for (size_t k = 0; k < models && currentIteration; ++k) {
        CComputeModel& model = *doc.computeModels[k];
        const int32_t r = RunModel(model, currentIteration.get(), 0);
        if (r == kModelDone || r == 3) {
            StoreResult(model, false);
            ++modelIndex;
        } else if (r == kModelFailed) {
            currentIteration.reset();
            if (++badIterations >= kMaxBadIterations) {
                m_endReason = static_cast<Reason>(kBadIterationsEnd);
                return 1;
            }
        } else if (r == kModelStopped) {
            currentIteration.reset();
            m_endReason = kStopped;
            return 1;
        }
    }
    if (currentIteration) {
        auto lock = LockRecords(doc);
        RecordSimulatedTestValue();
        badIterations = 0;
    }
    FreeRunObjects();
    currentIteration.reset();
    modelIndex = 0;
    return 0;
}

void CSerialRun::RecordSimulatedTestValue() {
    CSimulLHRatio* t = doc.simulatedTest;
    if (t == nullptr || !currentIteration) return;
    const CResult* free = currentIteration->FindResult(t->freeModelId);
    const CResult* limited = currentIteration->FindResult(t->limitedModelId);
    if (free == nullptr || limited == nullptr) return;
    // A failed fit (-1e18) would swamp the means: it is counted apart, never added.
    double statistic = t->Statistic(*currentIteration);
    if (IsMissing(statistic)) {
        ++t->nFailed;
        return;
    }
    if (FreeBelowLimited(statistic)) ++t->nBelow;
    if (const CComputeModel* m = doc.FindModel(t->freeModelId)) {
        double x27 = kMissingDouble, x29 = kMissingDouble;
        for (int32_t i = 0; i < m->nMap && static_cast<size_t>(i) < free->values.size(); ++i) {
            if (m->paramMap[i] == 27) x27 = free->values[static_cast<size_t>(i)];
            if (m->paramMap[i] == 29) x29 = free->values[static_cast<size_t>(i)];
        }
        t->effDf = CSimulLHRatio::ReplicateDf(x27, x29);
        statistic /= t->effDf;
    }
    t->lrSimulated = statistic;
    t->AddValue();
}

}  // namespace orv
