// The serial run without a screen: the loop over a scripted optimiser and a recording host
// with its own clock (iterations, ends, autosave and backup, the run token, the faults it
// mends), an iteration's sample on the real engine, a model's run and stored result, the
// statistics, the trait defaults and the parameter labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "framework/core/atomicfile.h"

#include "framework/core/missing.h"
#include "framework/core/profile.h"
#include "optim/runprotocol.h"
#include "sample/workarrays.h"
#include "serial/lhratio.h"
#include "serial/statvalue.h"
#include "serialrun_fixture.h"
#include "traits/columnexpr.h"
#include "traits/standardize.h"

namespace {

using namespace orv;
using namespace serial_test;

class CountingRun : public ScriptedRun {
public:
    using ScriptedRun::ScriptedRun;
    ~CountingRun() override { Shutdown(); }
    int saves = 0;
    int SaveWithBackup() override {
        ++saves;
        return ScriptedRun::SaveWithBackup();
    }
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using SerialRunLoop = SerialFixture;

TEST_F(SerialRunLoop, NIterationsStoredOneSaveAtTheEnd) {
    AddSegregationModel(doc, "Segr");
    AddSegregationModel(doc, "Segr2");
    g_nLastAutosave = host.clock.load();  // no autosave due
    CountingRun run(doc, host);
    EXPECT_EQ(RunHere(run, 4), 0);
    EXPECT_EQ(doc.seance.nIterations, 4);
    ASSERT_EQ(doc.seance.iterations.size(), 4u);
    for (const auto& it : doc.seance.iterations) {
        ASSERT_EQ(it->results.size(), 2u);
        EXPECT_EQ(it->results[0]->lnL, -100.0);
        EXPECT_EQ(it->results[0]->nValues, 5);
    }
    EXPECT_EQ(run.saves, 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().itersAdded, 0);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_EQ(host.pauses, 4);  // one pause an iteration, which costs nothing here
    // Nothing of an iteration is left in the document: its temporary marker is gone.
    for (const auto& t : doc.traitList) EXPECT_NE(t->m_strName.rfind("Temp", 0), 0u) << t->m_strName;
    EXPECT_FALSE(doc.IsModified());

    // The file holds the iterations.
    CSimulDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.seance.nIterations, 4);
}

TEST_F(SerialRunLoop, StartRefusals) {
    AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, host);
    // No iterations: nothing starts, the panel shows zeros.
    EXPECT_EQ(run.Start(Panel(0)), CSerialRun::kNothingToDo);
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().itersAdded, 0);
    EXPECT_EQ(host.counters.back().activeModel, 0);
    EXPECT_TRUE(host.messages.empty());
    // Another serial run holds the token: only a repaint is asked for.
    g_bSimulRunning = 1;
    EXPECT_EQ(run.Start(Panel(3)), CSerialRun::kBusy);
    EXPECT_TRUE(host.messages.empty());
    g_bSimulRunning = 0;
    // A model window maximises.
    g_bMaximizing = 1;
    EXPECT_EQ(run.Start(Panel(3)), CSerialRun::kRefused);
    EXPECT_EQ(host.messages.back(), kMsgMaximizationRunning);
    g_bMaximizing = 0;
    // A model whose trait is gone is refused at the start, not run on column 0.
    doc.computeModels.front()->traitName = "Gone";
    EXPECT_EQ(run.Start(Panel(3)), CSerialRun::kRefused);
    EXPECT_EQ(host.messages.back(), "Trait is absend Gone!");
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    // Without a path.
    doc.computeModels.front()->traitName = kSimTraitName;
    doc.SetPathName(std::string());
    CSimulDoc unsaved;
    ScriptedRun run2(unsaved, host);
    EXPECT_EQ(run2.Start(Panel(3)), CSerialRun::kNotSaved);
    EXPECT_EQ(host.messages.back(), kMsgDocumentNotSaved);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
}

TEST_F(SerialRunLoop, CancelMidModelDropsTheIteration) {
    AddSegregationModel(doc, "Segr");
    AddSegregationModel(doc, "Segr2");
    ScriptedRun run(doc, host);
    run.optimiser = [&run](COptim& o) {
        o.m_lnL = -50.0;
        // The fourth model run (the second model of the second iteration) is cancelled.
        if (run.optimiserCalls == 4) {
            run.Cancel();
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(RunHere(run, 5), 1);
    EXPECT_EQ(doc.seance.nIterations, 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationStopped});
    // "Iterations added" keeps the four iterations the stop left unmade, so Run goes on with
    // them (a finished run shows 0).
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().itersAdded, 4);
    EXPECT_EQ(host.counters.back().itersTotal, 1);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    // The stored iteration is saved.
    CSimulDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.seance.nIterations, 1);
}

TEST_F(SerialRunLoop, TwoThousandFailuresEndSavedWithOneMessage) {
    AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, host);
    run.optimiser = [](COptim&) { return 2; };
    EXPECT_EQ(RunHere(run, 3), 1);
    EXPECT_EQ(run.optimiserCalls, kMaxBadIterations);
    EXPECT_EQ(doc.seance.nIterations, 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgBadIterations});
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// After "2000 bad iterations !" the panel keeps the iterations the run did not make, as a
// stop does: of 5 asked for, 2 stored before every fit failed, so 3 are left to add.
TEST_F(SerialRunLoop, TwoThousandFailuresLeaveTheIterationsNotMade) {
    AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, host);
    run.optimiser = [&run](COptim& o) {
        o.m_lnL = -100.0;
        return run.optimiserCalls <= 2 ? 0 : 2;
    };
    EXPECT_EQ(RunHere(run, 5), 1);
    EXPECT_EQ(doc.seance.nIterations, 2);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgBadIterations});
    ASSERT_FALSE(host.counters.empty());
    EXPECT_EQ(host.counters.back().itersAdded, 3);
    EXPECT_EQ(host.counters.back().itersTotal, 2);
}

TEST_F(SerialRunLoop, StatisticsOnlyKeepsNoIteration) {
    CComputeModel& m = AddSegregationModel(doc, "Segr");
    AddSegregationModel(doc, "Limited");
    auto test = std::make_unique<CLHRatio>();
    test->id = doc.nextTestId++;
    test->freeModelId = m.modelId;
    test->limitedModelId = doc.computeModels.back()->modelId;
    test->df = 1;
    doc.lhRatioTests.push_back(std::move(test));
    doc.statisticsOnly = 1;
    doc.seance.level = 0.05;
    ScriptedRun run(doc, host);
    // The free model fits better by 2 in lnL: LR 4 > 3.84, P < 0.05, counted every time.
    run.optimiser = [&run, &m](COptim& o) {
        o.m_lnL = run.staging.settings.name == m.GetName() ? -98.0 : -100.0;
        return 0;
    };
    EXPECT_EQ(RunHere(run, 3), 0);
    EXPECT_EQ(doc.seance.nIterations, 3);
    EXPECT_TRUE(doc.seance.iterations.empty());
    ASSERT_EQ(doc.seance.obligStats.size(), 1u);
    // Significant (LR 4) three times; never below the limited model, never failed.
    EXPECT_EQ(doc.seance.obligStats[0]->counts, (std::vector<int32_t>{3, 0, 0}));
}

TEST_F(SerialRunLoop, AutosaveAfterTheFirstIterationThenOnlyPast600Seconds) {
    AddSegregationModel(doc, "Segr");
    CountingRun run(doc, host);
    // Every iteration's model advances the clock by 300 seconds.
    run.optimiser = [this](COptim& o) {
        host.clock += 300;
        o.m_lnL = -1.0;
        return 0;
    };
    EXPECT_EQ(RunHere(run, 5), 0);
    // Saves: after iteration 1 (the recorded time was 0), after iteration 3 (t = 1000 + 900,
    // 600 after the first at 1300: 600 exactly is not enough, so not after iteration 3 but 4),
    // and at the end.
    // Clock at the iterations' ends: 1300, 1600, 1900, 2200, 2500. Saves at 1300, 2200
    // (900 > 600; 1900 is exactly 600 after 1300), and the end.
    EXPECT_EQ(run.saves, 3);
    EXPECT_EQ(g_nLastAutosave.load(), 2200);
}

TEST_F(SerialRunLoop, BackupBesideTheFileInAFolderWithADot) {
    std::filesystem::create_directories(dir / "x.y");
    path = (dir / "x.y" / "run.sim").string();
    doc.SetPathName(path);
    { std::ofstream(dir / "x.y" / "run.sim") << "previous"; }
    { std::ofstream(dir / "x.y" / "runb.sim") << "older"; }
    EXPECT_EQ(CSerialRun::BackupPath(path), (dir / "x.y" / "runb.sim").string());
    EXPECT_EQ(CSerialRun::BackupPath("/a.b/run"), "/a.b/runb.sim");
    AddSegregationModel(doc, "Segr");
    g_nLastAutosave = host.clock.load();
    ScriptedRun run(doc, host);
    EXPECT_EQ(RunHere(run, 1), 0);
    EXPECT_EQ(Slurp(dir / "x.y" / "runb.sim"), "previous");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.y" / "run.sim.part"));
    CSimulDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.seance.nIterations, 1);
}

// What the document's file and its backup hold when the autosave is stopped between the
// backup and the rename, the moment a run killed there leaves on disk.
struct StoppedSave {
    static inline std::string file, backup;
    static inline bool fileThere = false, backupThere = false;
    static inline std::string fileBytes, backupBytes;
    static inline int stops = 0;
    static void Look(const std::string&, const std::string&) {
        ++stops;
        fileThere = std::filesystem::exists(file);
        backupThere = std::filesystem::exists(backup);
        fileBytes = Slurp(file);
        backupBytes = Slurp(backup);
    }
};

// The autosave never leaves the name without a whole document: stopped between its backup
// and its rename, the file is there and opens as the document it was, and the backup is
// whole beside it; after the rename the file holds the run and the backup the file before.
TEST_F(SerialRunLoop, TheFileIsWholeBetweenTheBackupAndTheRename) {
    AddSegregationModel(doc, "Segr");
    ASSERT_TRUE(doc.OnSaveDocument(path));  // the study as it was before the run: no iterations
    { std::ofstream(dir / "runb.sim") << "older"; }
    const std::string before = Slurp(path);
    StoppedSave::file = path;
    StoppedSave::backup = (dir / "runb.sim").string();
    StoppedSave::stops = 0;
    orv::SetBeforeRenameHook(&StoppedSave::Look);
    g_nLastAutosave = host.clock.load();  // one save, at the end
    ScriptedRun run(doc, host);
    const int32_t result = RunHere(run, 1);
    orv::SetBeforeRenameHook(nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(StoppedSave::stops, 1);
    EXPECT_TRUE(StoppedSave::fileThere) << "no document file while the save was stopped";
    EXPECT_TRUE(StoppedSave::fileBytes == before) << "the file was not the document it was";
    EXPECT_TRUE(StoppedSave::backupThere);
    EXPECT_TRUE(StoppedSave::backupBytes == before) << "the backup was not whole";
    {
        // What was on disk then opens as the study before the run.
        const std::string seen = (dir / "seen.sim").string();
        { std::ofstream(seen, std::ios::binary) << StoppedSave::fileBytes; }
        CSimulDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(seen));
        EXPECT_EQ(reopened.seance.nIterations, 0);
        std::filesystem::remove(seen);
    }
    CSimulDoc after;
    ASSERT_TRUE(after.OnOpenDocument(path));
    EXPECT_EQ(after.seance.nIterations, 1);
    EXPECT_TRUE(Slurp(dir / "runb.sim") == before);
    // Nothing else stays in the folder: no temporary file, no second backup.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"run.sim", "runb.sim"}));
}

TEST_F(SerialRunLoop, ACorruptedStatisticStopsBeforeTheFileIsReplaced) {
    AddSegregationModel(doc, "Segr");
    auto bad = std::make_unique<CValueDistrib>();
    bad->name = "Bad";
    bad->distribution.push_back({-1, 1.0f});
    doc.statValues.push_back(std::move(bad));
    { std::ofstream(path) << "previous"; }
    { std::ofstream(dir / "runb.sim") << "older"; }
    ScriptedRun run(doc, host);
    EXPECT_EQ(RunHere(run, 3), 1);
    EXPECT_EQ(host.Count(kMsgFileCorrupted), 1);
    EXPECT_EQ(host.Count(kMsgSimulationStopped), 0);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(g_bFileCorrupted.load(), 0);
    EXPECT_EQ(Slurp(path), "previous");
    EXPECT_EQ(Slurp(dir / "runb.sim"), "older");
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
}

TEST_F(SerialRunLoop, CriticalValueStageEndsAtItsCap) {
    CComputeModel& free = AddSegregationModel(doc, "Free");
    CComputeModel& limited = AddSegregationModel(doc, "Limited");
    auto test = std::make_unique<CSimulLHRatio>();
    test->id = doc.nextTestId++;
    test->freeModelId = free.modelId;
    test->limitedModelId = limited.modelId;
    test->df = 1;
    test->lrObserved = 10.0;  // above 3.84: the stage runs
    doc.simulatedTest = test.get();
    doc.simulatedTestLoaded = 1;
    doc.lhRatioTests.push_back(std::move(test));
    ScriptedRun run(doc, host);
    run.stageReplicateLimit = 40;
    // The replicates' statistics are all 0: the stage would never settle.
    run.optimiser = [](COptim& o) {
        o.m_lnL = -100.0;
        return 0;
    };
    g_nLastAutosave = host.clock.load();
    EXPECT_EQ(RunHere(run, 1), 0);
    const CSimulLHRatio& t = *doc.simulatedTest;
    EXPECT_EQ(t.nRuns, 1);
    EXPECT_EQ(t.doneByDf[0], 0);  // recorded, not done
    EXPECT_EQ(doc.seance.nIterations, 1);
    EXPECT_EQ(host.messages.back(), kMsgSimulationFinished);
}

// ---- An iteration's sample, on the real engine

using SerialPrepareSample = SerialFixture;

TEST_F(SerialPrepareSample, SettingsIterationAndTemporaryMarker) {
    ScriptedRun run(doc, host);
    const size_t traits = doc.traitList.size();
    run.PrepareSample(0);
    ASSERT_NE(run.currentIteration, nullptr);
    EXPECT_EQ(run.sampleReady, 1);
    ASSERT_NE(run.iterationOptim, nullptr);
    // The engine was given the document's model.
    const CSimulModel& m = doc.simulModel;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(run.engine.GenotypeEffect[0][c], m.genotypeEffect[0][c]);
    EXPECT_EQ(run.engine.ResidSD1, m.residSD1);
    EXPECT_EQ(run.engine.nGeneLocus[0], 0);
    // The iteration's statistics: six loci, the founder frequency near 0.3, the means of the
    // genotype classes ordered as the effects.
    const CSimulStat& s = run.currentIteration->stat;
    EXPECT_EQ(s.nLoci, 6);
    EXPECT_EQ(s.mean[0][0] > s.mean[2][0], m.genotypeEffect[0][0] > m.genotypeEffect[0][2]);
    ASSERT_NE(run.tempTrait, nullptr);
    EXPECT_EQ(run.tempTrait->m_strName, "Temp" + std::to_string(traits));
    EXPECT_EQ(run.tempTrait->m_nType, TraitChar::kMarker);
    run.FreeRunObjects();
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(run.iterationOptim, nullptr);
}

// Correlations that pedigree P04 of the example cannot carry (worked out apart by exact
// elimination of its partial-correlation matrix) leave it without values: no replicate is
// made of such a sample, and the run counts it as a failed iteration.
TEST_F(SerialPrepareSample, AnIncompleteSampleMakesNoIteration) {
    ScriptedRun run(doc, host);
    doc.simulModel.residCorrel1[0] = 0.1;
    doc.simulModel.residCorrel1[1] = 0.2;
    doc.simulModel.residCorrel1[2] = 0.2;
    run.PrepareSample(0);
    EXPECT_EQ(run.currentIteration, nullptr);
    run.FreeRunObjects();
    doc.simulModel.residCorrel1[2] = 0.1;  // carried by every pedigree
    run.PrepareSample(0);
    EXPECT_NE(run.currentIteration, nullptr);
    run.FreeRunObjects();
}

TEST_F(SerialPrepareSample, TemporaryNameSkipsAUsersTrait) {
    const std::string taken = "Temp" + std::to_string(doc.traitList.size() + 1);
    ASSERT_GE(doc.AddRealTrait(taken, 0, "", ""), 0);
    const int32_t key = doc.FindTraitKey(taken);
    ScriptedRun run(doc, host);
    run.PrepareSample(0);
    ASSERT_NE(run.tempTrait, nullptr);
    EXPECT_EQ(run.tempTrait->m_strName, "Temp" + std::to_string(doc.traitList.size()));
    EXPECT_NE(run.tempTrait->m_strName, taken);
    run.FreeRunObjects();
    EXPECT_EQ(doc.FindTraitKey(taken), key);  // the user's trait survives
}

TEST_F(SerialPrepareSample, MissingPatternOnlyWithATraitPattern) {
    const int32_t N = doc.m_nIndividuals;
    const int32_t key = doc.FindTraitKey(kSimTraitName);
    const float* trait = doc.pxmas[static_cast<size_t>(doc.GetTrait(key)->m_nSlot)].get();
    ScriptedRun run(doc, host);
    // A marker pattern alone is not applied.
    doc.traitMissingCount = 0;
    doc.markerMissing.assign(static_cast<size_t>(N), 1);
    doc.markerMissingCount = N;
    run.PrepareSample(1);
    int measured = 0;
    for (int32_t i = 0; i < N; ++i) measured += IsMissing(trait[i]) ? 0 : 1;
    EXPECT_EQ(measured, N);
    // Every second individual unmeasured.
    doc.markerMissingCount = 0;
    doc.traitMissing.assign(static_cast<size_t>(N), 0);
    for (int32_t i = 0; i < N; i += 2) doc.traitMissing[static_cast<size_t>(i)] = 1;
    doc.traitMissingCount = N;
    run.PrepareSample(1);
    for (int32_t i = 0; i < N; ++i) EXPECT_EQ(IsMissing(trait[i]), i % 2 == 0) << i;
}

TEST_F(SerialPrepareSample, DerivedTraitsFollowTheNewSample) {
    MessageBoxRecorder boxes;
    ASSERT_EQ(AddFormulaTrait(doc, "Twice", "SimTrait*2"), FormulaTraitResult::kCreated);
    ASSERT_EQ(AddFormulaTrait(doc, "Sign", "if(SimTrait>0, \"up\", \"down\")"), FormulaTraitResult::kCreated);
    ASSERT_EQ(AddFormulaTrait(doc, "Pos", "if(SimTrait>0, 1, 0)"), FormulaTraitResult::kCreated);
    const TraitChar* sim = doc.GetTrait(doc.FindTraitKey(kSimTraitName));
    ASSERT_GE(AddStandardizedTrait(doc, *sim, {}, "Z"), 0);
    ScriptedRun run(doc, host);
    run.PrepareSample(0);
    const int32_t N = doc.m_nIndividuals;
    const float* x = doc.pxmas[static_cast<size_t>(sim->m_nSlot)].get();
    auto trait = [this](const char* n) { return doc.GetTrait(doc.FindTraitKey(n)); };
    const float* twice = doc.pxmas[static_cast<size_t>(trait("Twice")->m_nSlot)].get();
    const int32_t* pos = doc.pmas[static_cast<size_t>(trait("Pos")->m_nSlot)].get();
    const TraitChar* sign = trait("Sign");
    const int32_t* signCodes = doc.ptextmas[static_cast<size_t>(sign->m_nSlot)].get();
    const float* z = doc.pxmas[static_cast<size_t>(trait("Z")->m_nSlot)].get();
    double sum = 0, sumSq = 0;
    int n = 0;
    for (int32_t i = 0; i < N; ++i) {
        if (IsMissing(x[i])) continue;
        EXPECT_FLOAT_EQ(twice[i], 2 * x[i]);
        EXPECT_EQ(pos[i], x[i] > 0 ? 1 : 0);
        EXPECT_EQ(sign->Phenotypes->GetName(signCodes[i]), x[i] > 0 ? "up" : "down");
        sum += z[i];
        sumSq += static_cast<double>(z[i]) * z[i];
        ++n;
    }
    // z-scores with divisor n.
    EXPECT_NEAR(sum / n, 0.0, 1e-4);
    EXPECT_NEAR(sumSq / n, 1.0, 1e-3);
    EXPECT_TRUE(run.host.OnUiThread());
}

TEST_F(SerialPrepareSample, StandardisedTraitMessages) {
    MessageBoxRecorder boxes;
    const int32_t slot = doc.AddRealTrait("Src", 0, "", "");
    const int32_t N = doc.m_nIndividuals;
    for (int32_t i = 0; i < N; ++i) doc.pxmas[static_cast<size_t>(slot)][i] = 5.0f;
    const TraitChar* src = doc.GetTrait(doc.FindTraitKey("Src"));
    // Made while the source varies; then the source becomes constant.
    doc.pxmas[static_cast<size_t>(slot)][0] = 6.0f;
    ASSERT_GE(AddStandardizedTrait(doc, *src, {}, "ZSrc"), 0);
    doc.pxmas[static_cast<size_t>(slot)][0] = 5.0f;
    const TraitChar* z = doc.GetTrait(doc.FindTraitKey("ZSrc"));
    const float before = doc.pxmas[static_cast<size_t>(z->m_nSlot)][0];
    ScriptedRun run(doc, host);
    run.PrepareSample(0);
    run.FreeRunObjects();
    run.PrepareSample(0);  // shown once a run
    EXPECT_EQ(host.Count("Zero variance for trait <Src>!"), 1);
    EXPECT_EQ(doc.pxmas[static_cast<size_t>(z->m_nSlot)][0], before);
    for (int32_t i = 0; i < N; ++i) doc.pxmas[static_cast<size_t>(slot)][i] = kMissingFloat;
    run.PrepareSample(0);
    EXPECT_EQ(host.Count("Insufficient measured individuals for trait <Src>!"), 1);
    EXPECT_EQ(doc.pxmas[static_cast<size_t>(z->m_nSlot)][0], before);
}

// ---- A model's run and its stored result

using SerialRunModel = SerialFixture;

TEST_F(SerialRunModel, InitialValuesFromTheAnalogues) {
    CComputeModel& m = AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, host);
    std::array<double, 30> seen{};
    run.optimiser = [&seen](COptim& o) {
        std::copy(o.m_values.begin(), o.m_values.end(), seen.begin());
        o.m_lnL = -1.0;
        return 0;
    };
    run.PrepareRun();
    run.PrepareSample(0);
    const CIteration* it = run.currentIteration.get();
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    // Slot 0 from the founder frequency (57), the means of the three classes (0-2), the
    // variance held from the variant (its analogue 9 is that of slot 8, linked rows 13, 14).
    EXPECT_EQ(seen[0], GetIterationStatistic(57, it, 0));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(seen[2 + k], GetIterationStatistic(k, it, 0)) << k;
    EXPECT_EQ(seen[8], GetIterationStatistic(9, it, 0));
    // An analogue outside the limits keeps the variant's value.
    m.variant.m_rows[4].upper = GetIterationStatistic(1, it, 0) - 0.001;
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    EXPECT_EQ(seen[3], 0.0);
}

TEST_F(SerialRunModel, InitialValuesFromSourceModels) {
    CComputeModel& a = AddSegregationModel(doc, "A", 5);  // no analogues (source 5 unknown)
    CComputeModel& b = AddSegregationModel(doc, "B", a.modelId);
    // B holds its allele frequency fixed with link -2: still taken from the source.
    b.variant.m_rows[0].estimate = 0;
    b.variant.m_rows[0].link = -2;
    ScriptedRun run(doc, host);
    std::array<double, 30> seen{};
    run.optimiser = [&](COptim& o) {
        if (run.staging.settings.name == "A") {
            o.m_values[0] = 0.21;
            o.m_values[2] = -2.5;
            o.m_values[3] = 0.25;
            o.m_values[4] = 99.0;  // beyond A's and B's limits of 20: B starts on that limit
        } else {
            std::copy(o.m_values.begin(), o.m_values.end(), seen.begin());
        }
        o.m_lnL = -1.0;
        return 0;
    };
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(a, run.currentIteration.get(), 0), 0);
    run.StoreResult(a, false);
    ASSERT_EQ(run.RunModel(b, run.currentIteration.get(), 0), 0);
    EXPECT_EQ(seen[0], 0.21);
    EXPECT_EQ(seen[2], -2.5);
    EXPECT_EQ(seen[3], 0.25);
    EXPECT_EQ(seen[4], 20.0);
    // A source that failed has no result: nothing is taken.
    run.currentIteration->results.clear();
    run.currentIteration->nResults = 0;
    ASSERT_EQ(run.RunModel(b, run.currentIteration.get(), 0), 0);
    EXPECT_EQ(seen[2], -1.0);
}

TEST_F(SerialRunModel, WithoutMaximizationStoresTheInitialValues) {
    CComputeModel& m = AddSegregationModel(doc, "Segr", 7);  // no analogues: the variant's values
    CSerialRun run(doc, host);
    run.withoutMaximization = 1;
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    run.StoreResult(m, false);
    const CResult& r = *run.currentIteration->results.back();
    EXPECT_EQ(r.values, (std::vector<double>{0.4, -1.0, 0.0, 1.0, 1.0}));
    // The likelihood at those values, from an evaluation of our own.
    COptim own;
    ASSERT_TRUE(own.InitFromView(&run.staging));
    RunInputs in;
    in.trait = doc.Work_Array->dat;
    in.covariate = doc.Work_Array->tdat;
    in.probands = doc.Work_Array->iProbStat;
    in.mask = doc.Work_Array->luk;
    in.covariateStats = doc.Work_Array->m_covariateStats;
    own.SetInputs(in);
    own.SetParameters(run.staging.settings);
    std::fill(own.m_steps.begin(), own.m_steps.end(), 0.0);
    int32_t status = 0;
    own.SetModel(run.staging.settings, nullptr, nullptr, kRunTamsel, &status);
    ASSERT_EQ(own.Run(), 0);
    EXPECT_LT(r.lnL, 0.0);
    EXPECT_NEAR(r.lnL, own.m_lnL, 1e-9 * std::abs(own.m_lnL));
}

TEST_F(SerialRunModel, DerivativesOfAQuadratic) {
    CComputeModel& m = AddSegregationModel(doc, "Segr", -1);
    m.variant.m_rows[0].step = 0.01;  // h: the step of slot 0
    ScriptedRun run(doc, host);
    const double c[30] = {0.5, 0, 1.0, 2.0, 3.0, 0, 0, 0, 4.0};
    run.optimiser = [&c](COptim& o) {
        double l = 0;
        for (int s : {0, 2, 3, 4, 8}) l -= (o.m_values[s] - c[s]) * (o.m_values[s] - c[s]);
        o.m_lnL = l;
        return 0;
    };
    run.PrepareRun();
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    run.StoreResult(m, false);
    const CResult& r = *run.currentIteration->results.back();
    const int32_t slots[5] = {0, 2, 3, 4, 8};
    for (int i = 0; i < 5; ++i) {
        const double a = doc.analogues[slots[i]];
        EXPECT_NEAR(r.values[static_cast<size_t>(i)], -2.0 * (a - c[slots[i]]), 1e-6) << i;
    }
    // A step of 0 gives no slope.
    m.variant.m_rows[0].step = 0.0;
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    run.StoreResult(m, false);
    for (double v : run.currentIteration->results.back()->values) EXPECT_EQ(v, kMissingDouble);
}

TEST_F(SerialRunModel, StoreResultPerKind) {
    ScriptedRun run(doc, host);
    run.currentIteration = std::make_unique<CIteration>();
    run.iterationOptim = std::make_unique<COptim>();
    COptim& o = *run.iterationOptim;
    for (int s = 0; s < 30; ++s) o.m_values[s] = 100 + s;
    for (int s = 0; s < 60; ++s) o.m_values60[s] = 200 + s;
    o.m_lnL = -7.0;
    run.startLnL = -9.0;
    CComputeModel m;
    m.modelId = 3;
    m.nMap = 4;
    const int32_t map[4] = {0, 5, -1, -4};
    std::copy(map, map + 4, m.paramMap);
    struct Case {
        int32_t kind;
        std::vector<double> values;
        double lnL, aux;
    };
    const Case cases[] = {
        {kSerialSegregation, {100, 105, kMissingDouble, kMissingDouble}, -7, -9},
        {kSerialBivariate, {200, 205, 100, 103}, -7, -9},
        {kSerialLinkage, {200, 205, 100, 103}, -7, -9},  // -(s + 1) reads slot s
        {kSerialIntervalLinkage, {200, 205, 101, 104}, -7, kMissingDouble},  // -1..-4: slots 1..4
        {kSerialTdt, {200, 205, 100, 103}, kMissingDouble, kMissingDouble},
    };
    for (const Case& c : cases) {
        m.kind = c.kind;
        run.StoreResult(m, false);
        const CResult& r = *run.currentIteration->results.back();
        EXPECT_EQ(r.values, c.values) << c.kind;
        EXPECT_EQ(r.lnL, c.lnL) << c.kind;
        EXPECT_EQ(r.auxValue, c.aux) << c.kind;
        EXPECT_EQ(r.modelId, 3);
    }
    run.StoreResult(m, true);
    const CResult& failed = *run.currentIteration->results.back();
    EXPECT_EQ(failed.values, std::vector<double>(4, kMissingDouble));
    EXPECT_EQ(failed.lnL, kMissingDouble);
}

// A segregation model's settings turned into a marker kind name no marker (word 10 is 0),
// and no interval-linkage program was found: each fails without a run.
TEST_F(SerialRunModel, MarkerKindsWithoutTheirMarkerOrProgramFail) {
    CComputeModel& m = AddSegregationModel(doc, "Marker");
    ScriptedRun run(doc, host);
    run.PrepareSample(0);
    for (int32_t kind : {kSerialLinkage, kSerialMarkerSegregation, kSerialTdt, kSerialIntervalLinkage}) {
        m.kind = kind;
        EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed) << kind;
    }
    m.kind = kSerialVarianceComponents;
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(run.optimiserCalls, 0);
}

// ---- Statistics

using SerialStatistics = SerialFixture;

TEST_F(SerialStatistics, AnaloguesOfTheTraitModel) {
    ScriptedRun run(doc, host);
    run.PrepareRun();
    const CSimulModel& m = doc.simulModel;
    EXPECT_EQ(doc.analogues[0], m.simAlleleFreq[0][m.geneLocus[0]]);
    EXPECT_NEAR(doc.analogues[0], 0.3, 1e-12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(doc.analogues[2 + k], m.genotypeEffect[0][k]);
        EXPECT_EQ(doc.analogues[5 + k], m.genotypeEffect[0][k]);
        EXPECT_EQ(doc.analogues[8 + k], m.residSD1 * m.residSD1);
    }
    for (int s = 11; s <= 26; ++s) EXPECT_EQ(doc.analogues[s], 0.0);
    EXPECT_EQ(doc.analogues[27], 1.0);
    EXPECT_EQ(doc.analogues[28], 0.5);
    EXPECT_EQ(doc.analogues[29], 0.0);
}

TEST_F(SerialStatistics, ProgramPathCancelledStillPreparesAnaloguesAndCounters) {
    CComputeModel& il = AddSegregationModel(doc, "Interval");
    il.kind = kSerialIntervalLinkage;
    auto tdt = std::make_unique<CComputeModel>();
    tdt->kind = kSerialTdt;
    tdt->modelId = 50;
    tdt->initSource = -1;
    doc.computeModels.push_back(std::move(tdt));
    doc.statisticsOnly = 1;
    std::filesystem::current_path(dir);  // no Bravik1.exe here
    ScriptedRun run(doc, host);
    run.PrepareRun();
    EXPECT_EQ(host.pathQuestions, 1);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgIntervalLinkageMissing});
    EXPECT_EQ(doc.analogues[27], 1.0);
    ASSERT_EQ(doc.seance.obligStats.size(), 1u);
    EXPECT_EQ(doc.seance.obligStats[0]->nCounts, 60);
}

TEST_F(SerialStatistics, TransmissionTestAndRatioCounters) {
    doc.statisticsOnly = 1;
    doc.seance.level = 0.05;
    auto addTdt = [this](int32_t id, int32_t source) {
        auto m = std::make_unique<CComputeModel>();
        m->kind = kSerialTdt;
        m->modelId = id;
        m->initSource = source;
        doc.computeModels.push_back(std::move(m));
    };
    addTdt(1, -1);
    addTdt(2, 0);
    auto lr = std::make_unique<CLHRatio>();
    lr->id = 1000;
    lr->freeModelId = 3;
    lr->limitedModelId = 4;
    lr->df = 1;
    doc.lhRatioTests.push_back(std::move(lr));
    ScriptedRun run(doc, host);
    run.PrepareRun();
    ASSERT_EQ(doc.seance.obligStats.size(), 3u);
    EXPECT_EQ(doc.seance.obligStats[0]->nCounts, 60);
    EXPECT_EQ(doc.seance.obligStats[1]->nCounts, 3);
    EXPECT_EQ(doc.seance.obligStats[2]->nCounts, 3);  // significant, below, failed

    auto it = std::make_unique<CIteration>();
    auto result = [&it](int32_t id, std::vector<double> v, double lnL) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->SetValues(v);
        r->lnL = lnL;
        it->AddResult(std::move(r));
    };
    std::vector<double> fifteen(60, 0.5);
    fifteen[0] = 0.05;           // equal to the level: counted
    fifteen[1] = kMissingDouble; // missing: not
    fifteen[2] = -0.01;          // negative: not
    fifteen[4 * 14 + 2] = 0.0;   // counter 3 * 14 + 2
    result(1, fifteen, kMissingDouble);
    std::vector<double> three(20, 0.9);
    three[12] = 0.01;
    three[19] = 0.05;
    result(2, three, kMissingDouble);
    result(3, {}, -10.0);
    result(4, {}, -11.9);  // LR 3.8 < 3.84: P above the level
    doc.seance.iterations.push_back(std::move(it));
    run.UpdateStatistics();
    const auto& c1 = doc.seance.obligStats[0]->counts;
    EXPECT_EQ(c1[0], 1);
    EXPECT_EQ(c1[1], 0);
    EXPECT_EQ(c1[2], 0);
    EXPECT_EQ(c1[44], 1);
    EXPECT_EQ(c1[3], 0);
    EXPECT_EQ(doc.seance.obligStats[1]->counts, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(doc.seance.obligStats[2]->counts, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(doc.seance.nIterations, 1);
    // A test with LR <= 0 has P = 1: counted only when the level is at least 1.
    doc.seance.iterations.back()->results[3]->lnL = -9.0;
    doc.seance.level = 1.0;
    run.UpdateStatistics();
    // LR -2: P = 1, and the free model ended below the limited one.
    EXPECT_EQ(doc.seance.obligStats[2]->counts, (std::vector<int32_t>{1, 1, 0}));
}

// The statistics-only counter reads a test as the report does: a missing log-likelihood
// (2 x (99999999 - lnL) would be far above any critical value) is never significant.
TEST_F(SerialStatistics, AMissingLogLikelihoodIsNeverCounted) {
    doc.statisticsOnly = 1;
    doc.seance.level = 0.05;
    auto lr = std::make_unique<CLHRatio>();
    lr->id = 1000;
    lr->freeModelId = 3;
    lr->limitedModelId = 4;
    lr->df = 1;
    doc.lhRatioTests.push_back(std::move(lr));
    ScriptedRun run(doc, host);
    run.PrepareRun();
    ASSERT_EQ(doc.seance.obligStats.size(), 1u);
    auto it = std::make_unique<CIteration>();
    for (int32_t id : {3, 4}) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->lnL = id == 3 ? kMissingDouble : -10.0;
        it->AddResult(std::move(r));
    }
    doc.seance.iterations.push_back(std::move(it));
    run.UpdateStatistics();
    // Not significant: counted as a failed fit.
    EXPECT_EQ(doc.seance.obligStats[0]->counts, (std::vector<int32_t>{0, 0, 1}));
    // The same iteration with both runs: LR 20 is counted.
    doc.seance.iterations.back()->results[0]->lnL = 0.0;
    run.UpdateStatistics();
    EXPECT_EQ(doc.seance.obligStats[0]->counts, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(SerialStatistics, SimulatedTestClassFollowsTheFreeModel) {
    doc.statisticsOnly = 1;
    CComputeModel& free = AddSegregationModel(doc, "Free");
    free.nMap = 2;
    free.paramMap[0] = 27;
    free.paramMap[1] = 29;
    CComputeModel& limited = AddSegregationModel(doc, "Limited");
    auto t = std::make_unique<CSimulLHRatio>();
    t->freeModelId = free.modelId;
    t->limitedModelId = limited.modelId;
    CSimulLHRatio* test = t.get();
    doc.lhRatioTests.push_back(std::move(t));
    ScriptedRun run(doc, host);
    struct Case {
        double a, b;
        int32_t df;
    };
    const Case cases[] = {{0.9999999999, 0.0, 1}, {0.5, 0.5, 3}, {1.0, 0.5, 2}, {kMissingDouble, kMissingDouble, 2}};
    for (const Case& c : cases) {
        auto it = std::make_unique<CIteration>();
        auto r = std::make_unique<CResult>();
        r->modelId = free.modelId;
        r->SetValues({c.a, c.b});
        r->lnL = -5.0;
        it->AddResult(std::move(r));
        auto r2 = std::make_unique<CResult>();
        r2->modelId = limited.modelId;
        r2->SetValues({0.3, 1.0, 2.0, 3.0, 4.0});
        r2->lnL = -7.5;
        it->AddResult(std::move(r2));
        doc.seance.iterations.clear();
        doc.seance.iterations.push_back(std::move(it));
        run.UpdateStatistics();
        EXPECT_EQ(test->df, c.df) << c.a << " " << c.b;
        EXPECT_EQ(test->lrObserved, 5.0);
    }
    // The limited model's estimates become the null values: frequency, effects, the residual
    // standard deviation as the root of the variance.
    EXPECT_EQ(test->nullAlleleFreq, 0.3);
    EXPECT_EQ(test->nullEffect[0], 1.0);
    EXPECT_EQ(test->nullEffect[2], 3.0);
    EXPECT_EQ(test->nullResidSD, 2.0);
}

TEST_F(SerialStatistics, ALateStatisticIsFedTwice) {
    doc.statisticsOnly = 1;
    AddSegregationModel(doc, "Segr");
    auto s = std::make_unique<CStatValue>();
    s->name = "Late";
    s->formulas[1] = std::make_unique<CMathForm>("[Segr.0]");
    doc.statValues.push_back(std::move(s));
    doc.seance.nIterations = 5;
    ScriptedRun run(doc, host);
    run.PrepareRun();
    for (int k = 0; k < 3; ++k) {
        auto it = std::make_unique<CIteration>();
        auto r = std::make_unique<CResult>();
        r->modelId = 1;
        r->SetValues({1, 2, 3, 4, 5});
        r->lnL = -3.0;
        it->AddResult(std::move(r));
        doc.seance.iterations.clear();
        doc.seance.iterations.push_back(std::move(it));
        run.UpdateStatistics();
    }
    const CStatValue& late = *doc.statValues[0];
    EXPECT_EQ(late.nSeen, 6);
    EXPECT_EQ(late.count, 6);
    EXPECT_EQ(doc.seance.nIterations, 8);
    EXPECT_EQ(host.Count("<Late> Iteration number is false !"), 1);  // once a run
}

TEST_F(SerialStatistics, CorrelationMatrixFollowsThePositions) {
    ScriptedRun run(doc, host);
    doc.pedigreeMode = CSimulDoc::kFixedStructure;
    doc.traitMissingCount = 0;
    doc.nPositions = 2;
    doc.corrSums = {{0.0f, 1.0f}, {0.75f, 0.0f}};
    doc.seance.nIterations = 1;
    run.ComputeCorrelationStatistics();
    ASSERT_EQ(run.correlationMatrix.size(), 2u);
    EXPECT_EQ(run.correlationMatrix[0][1], 0.0f);  // one iteration: nothing yet
    doc.seance.nIterations = 2;
    run.ComputeCorrelationStatistics();
    EXPECT_FLOAT_EQ(run.correlationMatrix[0][1], 0.5f);
    EXPECT_FLOAT_EQ(run.correlationMatrix[1][0], 0.25f);  // (0.75 - 1/2) / 1
    // Three positions: the matrix is rebuilt to the new size.
    doc.nPositions = 3;
    doc.corrSums = {{0, 2, 4}, {2, 0, 6}, {8, 18, 0}};
    run.ComputeCorrelationStatistics();
    ASSERT_EQ(run.correlationMatrix.size(), 3u);
    EXPECT_EQ(run.correlationMatrix[2].size(), 3u);
    EXPECT_FLOAT_EQ(run.correlationMatrix[1][2], 3.0f);
    // Not computed under another pedigree mode.
    doc.pedigreeMode = CSimulDoc::kNoStructure;
    run.correlationMatrix.clear();
    run.ComputeCorrelationStatistics();
    EXPECT_TRUE(run.correlationMatrix.empty());
}

TEST(SerialStatisticsChannels, AlleleFrequencyChannel) {
    CIteration it;
    it.stat.SetLoci({2, 2, 6, 2, 2, 2});
    it.stat.locusAlleleFreq[2][5] = 0.125;
    EXPECT_EQ(GetIterationStatistic(40, &it, 0), 0.125);
    it.stat.SetLoci({2, 2, 5, 2, 2, 2});
    EXPECT_EQ(GetIterationStatistic(40, &it, 0), kMissingDouble);
}

TEST(SerialStatisticsExcel, ColumnNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"A", "B"}, Case{"Z", "AA"}, Case{"AZ", "BA"}, Case{"ZZ", "AAA"}, Case{"AZZ", "BAA"}}) {
        char buf[8] = {};
        std::strcpy(buf, c.in);
        const int32_t n = IncrementExcelColumn(static_cast<int32_t>(std::strlen(buf)), buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.out) << c.in;
    }
}

// ---- Trait statistics and defaults

class SerialDefaults : public ::testing::Test {
protected:
    // Two pedigrees of three and two individuals; the second one masked.
    void SetUp() override {
        RegisterSerialClasses();
        CWorkArrays& w = *doc.Work_Array;
        w.m_nIndividuals = 5;
        w.m_nPedigrees = 2;
        w.ins = {2, 0, 3, 5};
        w.luk = {0, 1};
        w.dat = {10, 12, 14, 1e8f, 100, 0, 0, 0, 0, 0};
        w.tdat = {2.6f, 2.4f, 2.6f, 50, 2.4f, 0, 0, 0, 0, 0};
        w.iProbStat = {1, 2, 1, 1, 2, 0, 0, 0, 0, 0};
        doc.m_nIndividuals = 5;
    }
    CSimulDoc doc;
    RecordingHost host;
};

TEST_F(SerialDefaults, TraitStatisticsAndTheDefaultPass) {
    doc.Work_Array->luk = {0, 0};
    doc.Work_Array->dat = {10, 12, 14, 1e8f, 1e8f, 0, 0, 0, 0, 0};
    ScriptedRun run(doc, host);
    auto& rows = run.staging.params;
    rows[4].value = 7.0;
    rows[4].step = 0.3;
    rows[4].upper = 9.0;
    run.ComputeTraitStatistics();
    EXPECT_FLOAT_EQ(run.traitMean, 12.0f);
    EXPECT_FLOAT_EQ(run.traitVariance, 4.0f);
    run.SetDefaultParameters(false);
    for (int r : {4, 7, 10}) EXPECT_FLOAT_EQ(rows[r].defValue, 12.0);
    for (int r : {3, 6, 9}) EXPECT_FLOAT_EQ(rows[r].defValue, 10.0);
    for (int r = 3; r <= 11; ++r) {
        EXPECT_FLOAT_EQ(rows[r].defUpper, 20.0) << r;
        EXPECT_FLOAT_EQ(rows[r].defLower, -20.0) << r;
    }
    for (int r : {12, 13, 14}) {
        EXPECT_FLOAT_EQ(rows[r].defValue, 3.2);
        EXPECT_FLOAT_EQ(rows[r].defLower, 0.3);
        EXPECT_FLOAT_EQ(rows[r].defUpper, 40.0);
    }
    EXPECT_EQ(rows[0].defValue, 0.3);
    EXPECT_EQ(rows[18].defLower, -1.0);
    EXPECT_EQ(rows[12].slot, 8);
    // Without a covariate the current values, limits and steps stay as staged.
    EXPECT_EQ(rows[4].value, 7.0);
    EXPECT_EQ(rows[4].step, 0.3);
    EXPECT_EQ(rows[4].upper, 9.0);
}

TEST_F(SerialDefaults, MaskedPedigreesAndTheCovariatePass) {
    ScriptedRun run(doc, host);
    run.ComputeTraitStatistics();
    EXPECT_FLOAT_EQ(run.traitMean, 12.0f);  // the masked pedigree's 100 does not count
    auto& rows = run.staging.params;
    run.staging.settings.W(1) = 7;   // a covariate
    run.staging.settings.W(8) = -1;  // equal transmission
    rows[37].estimate = 1;
    rows[37].value = 0.9;
    rows[37].upper = 1.0;
    rows[37].lower = 0.0;
    rows[4].estimate = 1;
    rows[4].defStep = 0.25;
    run.SetDefaultParameters(false);
    run.SetDefaultParameters(true);
    const CovariateStats& cs = doc.Work_Array->m_covariateStats;
    // Every measured individual counts, masked pedigree included: 2.6, 2.4, 2.6, 2.4.
    EXPECT_FLOAT_EQ(cs.freq[3], 0.5f);
    EXPECT_FLOAT_EQ(cs.freq[2], 0.5f);
    EXPECT_FLOAT_EQ(cs.mean, 2.5f);
    EXPECT_FLOAT_EQ(cs.maleFraction, 0.5f);
    EXPECT_EQ(rows[37].value, 0.5);
    EXPECT_EQ(rows[4].value, 12.0);
    EXPECT_EQ(rows[4].upper, rows[4].defUpper);
    EXPECT_EQ(rows[4].step, 0.25);
}

// ---- Parameter labels

TEST(ParamLabels, SegregationWithSexSpecificMeans) {
    CComputeModel m;
    m.kind = kSerialSegregation;
    m.traitName = kSimTraitName;
    m.variant.m_settings.fill(0);
    m.variant.m_settings[4] = 1;  // word 5
    std::array<ParamLabel, 300> labels;
    std::array<int32_t, 300> channels;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[2].kind, 956);
    EXPECT_EQ(labels[2].text, "m");
    EXPECT_EQ(labels[2].subscript, "m1");
    EXPECT_EQ(channels[2], 3);
    EXPECT_EQ(labels[7].subscript, "f3");
    EXPECT_EQ(channels[8], 60);
    EXPECT_EQ(labels[0].text, "p");
    EXPECT_EQ(channels[0], 57);
    EXPECT_EQ(labels[28].text, "t");
    EXPECT_EQ(channels[28], 53);
    m.traitName = kSimTrait2Name;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(channels[2], 1003);
    EXPECT_EQ(channels[28], 53);  // the offset reaches parameters 0-26 only
    // Without sex-specific means, parameters 5-7 and 18-20 stay empty.
    m.variant.m_settings[4] = 0;
    BuildParameterLabels(m, labels, channels);
    for (int p : {5, 6, 7, 18, 19, 20}) EXPECT_EQ(labels[static_cast<size_t>(p)], ParamLabel{}) << p;
    EXPECT_EQ(labels[17].text, "A");
    EXPECT_EQ(labels[17].subscript, "3");
}

TEST(ParamLabels, LinkageTdtIntervalAndVarianceComponents) {
    std::array<ParamLabel, 300> labels;
    std::array<int32_t, 300> channels;
    CComputeModel m;
    m.variant.m_settings.fill(0);
    m.kind = kSerialLinkage;
    m.traitName = kSimTraitName;
    m.variant.m_settings[2] = 2;  // gene option 2: the segregation part from 60
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[60].text, "p");
    EXPECT_EQ(channels[62], 0);
    EXPECT_EQ(labels[0].text, "Q");
    EXPECT_EQ(labels[11].superscript, "11");
    EXPECT_EQ(labels[11].subscript, "12");
    EXPECT_EQ(labels[35].superscript, "14");
    EXPECT_EQ(labels[35].subscript, "15");
    EXPECT_EQ(labels[55].text, "w");
    EXPECT_EQ(labels[55].subscript, "");
    EXPECT_EQ(labels[56].superscript, "24");
    EXPECT_EQ(labels[56].subscript, "25");
    EXPECT_EQ(channels[0], -1);

    m.kind = kSerialTdt;
    m.initSource = -1;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[0].subscript, "50%");
    EXPECT_EQ(labels[1].text, "c");
    EXPECT_EQ(labels[59].subscript, "8%");
    EXPECT_EQ(labels[59].text, "Z");
    m.initSource = 0;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[13].text, "c");
    EXPECT_EQ(labels[13].superscript, "2");
    EXPECT_EQ(labels[20].text, "t-Test");

    m.kind = kSerialIntervalLinkage;
    m.nMap = 12;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[0].text, "P");
    EXPECT_EQ(labels[2].superscript, "1");  // m = 2: parameter m + 0 has tag "1"
    EXPECT_EQ(labels[7].subscript, "2");
    EXPECT_EQ(labels[8].text, "LH");
    EXPECT_EQ(labels[11].subscript, "3");

    m.kind = kSerialVarianceComponents;
    BuildParameterLabels(m, labels, channels);
    EXPECT_EQ(labels[3].subscript, "AD");
    EXPECT_EQ(labels[27].subscript, "5f");
    EXPECT_EQ(labels[43].subscript, "DO");
}

TEST(ParamLabels, ModelColumns) {
    CComputeModel m;
    m.kind = kSerialSegregation;
    m.traitName = kSimTraitName;
    m.variant.m_settings.fill(0);
    m.nMap = 3;
    m.paramMap[0] = 0;
    m.paramMap[1] = 3;
    m.paramMap[2] = 8;
    m.exportEstimate[1] = 1;
    SerialColumns cols;
    cols.labels[10].text = "old";
    EXPECT_EQ(SetModelColumns(&m, false, cols), 0);
    EXPECT_EQ(cols.labels[1].text, "LH");
    EXPECT_EQ(cols.marked[2], 1);
    EXPECT_EQ(cols.labels[3].subscript, "2");
    EXPECT_EQ(cols.channels[3], 1);
    EXPECT_EQ(cols.labels[4].superscript, "2");
    EXPECT_EQ(cols.labels[10], ParamLabel{});
    SetModelColumns(&m, true, cols);
    EXPECT_EQ(cols.labels[1].subscript, "SA");
    EXPECT_EQ(cols.labels[3].subscript, "2 SA");
    // A linkage model's segregation values (-(s + 1)) take the labels from 60 on.
    m.kind = kSerialLinkage;
    m.variant.m_settings[2] = 2;
    m.paramMap[0] = -1;
    SetModelColumns(&m, false, cols);
    EXPECT_EQ(cols.labels[2].text, "p");
    SerialColumns unchanged = cols;
    EXPECT_EQ(SetModelColumns(nullptr, false, cols), 0);
    EXPECT_EQ(cols.labels[2], unchanged.labels[2]);
}

TEST(SerialParamMap, SegregationChannels) {
    CComputeModel m;
    m.kind = kSerialSegregation;
    m.variant.m_settings.fill(0);
    m.nMap = 10;
    const int32_t slots[10] = {0, 2, 3, 4, 8, 9, 10, 12, 28, 11};
    std::copy(slots, slots + 10, m.paramMap);
    BuildSerialParamMap(m);
    const int32_t want[10] = {57, 0, 1, 2, 9, 10, 11, 54, 53, -1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.analogChannel[i], want[i]) << i;
    m.kind = kSerialLinkage;
    BuildSerialParamMap(m);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.analogChannel[i], -1);
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialPrepareSample, ObservedLocusRowsAndTheStageModel) {
    ScriptedRun run(doc, host);
    run.PrepareSample(0);
    const CSimulStat& s = run.currentIteration->stat;
    // The founders' alleles at locus 1, counted from their genotype codes
    // (code = 2 a1 + a2 + 1 for two alleles).
    const int32_t N = doc.m_nIndividuals;
    const int32_t* codes = doc.ptextmas[static_cast<size_t>(doc.simulModel.locusColumn[1])].get();
    const auto& mmm = doc.Work_Array->mmm;
    double a0 = 0, all = 0;
    for (int32_t i = 0; i < N; ++i) {
        if (mmm[static_cast<size_t>(i)] <= 0 || codes[i] <= 0) continue;
        const int32_t c = codes[i] - 1;
        a0 += (c / 2 == 0 ? 1 : 0) + (c % 2 == 0 ? 1 : 0);
        all += 2;
    }
    ASSERT_GT(all, 0);
    EXPECT_NEAR(s.locusAlleleFreq[1][0], a0 / all, 1e-12);
    EXPECT_NEAR(s.locusAlleleFreq[1][0] + s.locusAlleleFreq[1][1], 1.0, 1e-12);
    EXPECT_NE(s.transmitProb, 0.0);
    run.FreeRunObjects();

    // A stage replicate is drawn under the limited model's values.
    CSimulLHRatio test;
    test.nullEffect[0] = 3.0;
    test.nullEffect[1] = 1.0;
    test.nullEffect[2] = -1.0;
    test.nullAlleleFreq = 0.2;
    test.nullResidSD = 0.5;
    test.nullCorrel[1] = 0.1;
    doc.simulatedTest = &test;
    run.PrepareSample(2);
    EXPECT_EQ(run.engine.GenotypeEffect[0][0], 3.0);
    EXPECT_EQ(run.engine.GenotypeEffect[0][2], -1.0);
    EXPECT_EQ(run.engine.ResidSD1, 0.5);
    EXPECT_EQ(run.engine.ParentOffCorr, 0.1);
    run.FreeRunObjects();
    doc.simulatedTest = nullptr;
}

TEST_F(SerialRunLoop, CriticalValueStageWithScriptedStatistics) {
    CComputeModel& free = AddSegregationModel(doc, "Free");
    CComputeModel& limited = AddSegregationModel(doc, "Limited");
    auto test = std::make_unique<CSimulLHRatio>();
    test->freeModelId = free.modelId;
    test->limitedModelId = limited.modelId;
    test->df = 2;  // the models record no transmission values: every replicate is of class 2
    test->lrObserved = 10.0;
    doc.simulatedTest = test.get();
    doc.simulatedTestLoaded = 1;
    doc.lhRatioTests.push_back(std::move(test));
    ScriptedRun run(doc, host);
    int replicate = 0;
    // Replicates alternate LR 2.0 and 2.4 (halved by the class: 1.0 and 1.2).
    run.optimiser = [&](COptim& o) {
        if (run.staging.settings.name == "Free") {
            o.m_lnL = -100.0 + (replicate % 2 == 0 ? 1.0 : 1.2);
            ++replicate;
        } else {
            o.m_lnL = -100.0;
        }
        return 0;
    };
    g_nLastAutosave = host.clock.load();
    EXPECT_EQ(RunHere(run, 1), 0);
    const CSimulLHRatio& t = *doc.simulatedTest;
    // Done after 11 replicates of the class (relative error of the mean below 0.05); the
    // first replicate was the observed iteration's.
    EXPECT_EQ(replicate, 12);
    EXPECT_EQ(t.doneByDf[1], 1);
    EXPECT_NEAR(t.avgMean[1][0], (5 * 1.0 + 6 * 1.2) / 11, 1e-12);  // replicates 1.2, 1.0, 1.2, ...
    EXPECT_EQ(t.exceed05[1][0], 1);  // 10 / 1.09 > 5.99
    EXPECT_EQ(t.nAll, 0);            // reset for the next observed iteration
    EXPECT_EQ(doc.seance.nIterations, 1);
}

class MarkerSetDefaults : public ScriptedRun {
public:
    using ScriptedRun::ScriptedRun;
    bool MarkerSetRun() const override { return true; }
};

TEST_F(SerialDefaults, VarianceRowsOfAMarkerSet) {
    doc.Work_Array->luk = {0, 0};
    doc.Work_Array->dat = {10, 12, 14, 1e8f, 1e8f, 0, 0, 0, 0, 0};
    MarkerSetDefaults run(doc, host);
    run.ComputeTraitStatistics();
    run.SetDefaultParameters(false);
    for (int r : {12, 13, 14}) EXPECT_FLOAT_EQ(run.staging.params[static_cast<size_t>(r)].defValue, 6.0);
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialRunModel, BivariateModelRunsOnBothTraits) {
    MessageBoxRecorder boxes;
    ASSERT_EQ(AddFormulaTrait(doc, "Second", "SimTrait*3"), FormulaTraitResult::kCreated);
    CComputeModel& m = AddSegregationModel(doc, "Bivar", 9);  // no analogues
    m.kind = kSerialBivariate;
    m.variant.m_settings[8] = kCodeBivariate;
    m.variant.m_settings[14] = doc.FindTraitKey("Second");  // word 15: the second trait
    ScriptedRun run(doc, host);
    int32_t runType = -1;
    std::vector<float> first, second;
    run.optimiser = [&](COptim& o) {
        runType = o.m_nRunType;
        first = o.m_inputs.trait;
        second = o.m_inputs.trait2;
        o.m_lnL = -3.0;
        return 0;
    };
    run.PrepareRun();
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), 0);
    EXPECT_EQ(runType, kRunBivariate);
    const int32_t N = doc.m_nIndividuals;
    ASSERT_GE(second.size(), static_cast<size_t>(N));
    ASSERT_GE(first.size(), static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        if (IsMissing(first[static_cast<size_t>(i)])) continue;
        EXPECT_FLOAT_EQ(second[static_cast<size_t>(i)], 3 * first[static_cast<size_t>(i)]) << i;
    }
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialPrepareSample, AscertainmentStartsFromNoProbands) {
    doc.pedigreeMode = CSimulDoc::kAscertainment;
    doc.ascertModel.pointerLowerLevel = -1e9;
    doc.ascertModel.probandLowerLevel = -1e9;
    doc.ascertModel.probandConstantLevel = -1e9 + 1;
    doc.ascertModel.probandMaxPi = 0.3;
    const int32_t N = doc.m_nIndividuals;
    // Everyone a proband of an earlier replicate.
    for (int32_t i = 0; i < N; ++i) doc.Work_Array->iProbStat[static_cast<size_t>(N + i)] = 0;
    ScriptedRun run(doc, host);
    run.PrepareSample(1);
    int probands = 0;
    for (int32_t i = 0; i < N; ++i) {
        const int32_t code = doc.Work_Array->iProbStat[static_cast<size_t>(N + i)];
        EXPECT_EQ(doc.indList[static_cast<size_t>(i)]->GetProband(), code) << i;
        probands += code == 0 ? 1 : 0;
    }
    // Each member becomes a proband with probability 0.3, at least one a pedigree.
    EXPECT_GE(probands, static_cast<int>(doc.sampleList.size()));
    EXPECT_LT(probands, N);
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialStatistics, IntervalLinkageProgramChosenAndRemembered) {
    CComputeModel& il = AddSegregationModel(doc, "Interval");
    il.kind = kSerialIntervalLinkage;
    SetProfile(nullptr);
    std::filesystem::current_path(dir);
    host.pathAnswer = "  /opt/eil/Bravik1.exe ";
    ScriptedRun run(doc, host);
    run.PrepareRun();
    EXPECT_EQ(host.pathQuestions, 1);
    EXPECT_EQ(IntervalLinkagePath(), "/opt/eil/Bravik1.exe");
    EXPECT_EQ(GetProfile().GetProfileString("Additional", "EIL path", ""), "/opt/eil/Bravik1.exe");
    // A program that exists is taken from the profile without a question.
    { std::ofstream(dir / "eil.exe") << "#!/bin/sh\n"; }
    std::filesystem::permissions(dir / "eil.exe", std::filesystem::perms::owner_all);
    GetProfile().WriteProfileString("Additional", "EIL path", (dir / "eil.exe").string());
    run.PrepareRun();
    EXPECT_EQ(host.pathQuestions, 1);
    EXPECT_EQ(IntervalLinkagePath(), (dir / "eil.exe").string());
    SetProfile(nullptr);
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialRunLoop, AFailedSaveIsReported) {
    AddSegregationModel(doc, "Segr");
    doc.SetPathName((dir / "missing-folder" / "run.sim").string());
    g_nLastAutosave = host.clock.load();
    ScriptedRun run(doc, host);
    EXPECT_EQ(RunHere(run, 2), 0);
    // Said once, though the run saved twice, naming the file and the cause as File/Save does.
    std::string invalid(CDocument::kMsgInvalidPath);
    invalid.replace(invalid.find("%1"), 2, "run.sim");
    EXPECT_EQ(host.messages, (std::vector<std::string>{invalid, kMsgSimulationFinished}));
    EXPECT_EQ(doc.seance.nIterations, 2);  // still in the open document
}

}  // namespace
