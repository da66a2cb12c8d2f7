// The marker-set run on its own thread's body, headless, its optimiser a script: the order of
// the (marker, trait) cases after the per-trait stage, a stopped run resumed, the working
// traits of each case (the marker pair's exchange, "Haplotype" on one chromosome or not, the
// minor allele), four runs of a model on "Haplotype", the library's codes, the variance rows
// the sample cannot inform, and the marker-covariate model's inputs.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <array>
#include <filesystem>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "sample/kernel_inputs.h"
#include "serial/records.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

constexpr float M = kMissingFloat;

class MarkerSetRun : public MarkerSetRunFixture {};

TEST_F(MarkerSetRun, CasesInOrderAfterThePerTraitStage) {
    struct Case {
        const char* what;
        bool perTraitModel;
        std::vector<std::pair<int, int>> perTrait;  // traits of the per-trait iterations
        std::vector<std::pair<int, int>> main;      // (marker, trait) of the main iterations
    } cases[] = {
        {"no per-trait models", false, {}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"a per-trait model", true, {{-1, 0}, {-1, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        CVesku1Doc& source = *src;
        AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        if (c.perTraitModel) AddModel(set, set.traitModelList, kSerialVarianceComponents, kCodeVarComp, "Trait");
        EXPECT_EQ(CMarkerSetRun::RemainingIterations(set), c.perTraitModel ? 8 : 6) << c.what;
        ScriptedSetRun run(set, host);
        std::vector<std::pair<int, int>> seen;
        run.optimiser = [&](COptim& o) {
            seen.emplace_back(run.InPerTraitStage() ? -1 : MarkerInMarker1(), TraitInTrait());
            o.m_lnL = -10.0 * static_cast<double>(seen.size());
            return 0;
        };
        host.messages.clear();
        EXPECT_EQ(RunHere(run), 0) << c.what;
        std::vector<std::pair<int, int>> expected = c.perTrait;
        expected.insert(expected.end(), c.main.begin(), c.main.end());
        EXPECT_EQ(seen, expected) << c.what;
        EXPECT_EQ(set.seance.nIterations, 6) << c.what;
        EXPECT_EQ(set.traitSeance.nIterations, c.perTraitModel ? 2 : 0) << c.what;
        EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished}) << c.what;
        EXPECT_EQ(g_bSimulRunning.load(), 0) << c.what;
        EXPECT_EQ(set.runningMark.load(), 0) << c.what;
        EXPECT_EQ(source.m_bSerialRunning.load(), 0) << c.what;
        EXPECT_EQ(CMarkerSetRun::RemainingIterations(set), 0) << c.what;
        // The panel's total counts the per-trait iterations too.
        ASSERT_FALSE(host.counters.empty()) << c.what;
        EXPECT_EQ(host.counters.back().itersTotal, c.perTraitModel ? 8 : 6) << c.what;
        // The file holds every iteration; the previous one became the backup.
        EXPECT_TRUE(std::filesystem::exists(set.GetPathName())) << c.what;
        // No temporary trait is left behind.
        EXPECT_LT(set.FindTraitKey("Temp4"), 0) << c.what;
    }
}

TEST_F(MarkerSetRun, StoppedRunResumesWithTheNextCase) {
    CMarkerSetDoc& set = *doc;
    CVesku1Doc& source = *src;
    AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
    std::vector<std::pair<int, int>> seen;
    {
        ScriptedSetRun run(set, host);
        run.optimiser = [&](COptim& o) {
            seen.emplace_back(MarkerInMarker1(), TraitInTrait());
            o.m_lnL = -1.0;
            if (seen.size() == 3) {  // the third case is stopped: it is dropped
                run.cancelWord = 1;
                return 1;
            }
            return 0;
        };
        g_nLastAutosave = host.Now();  // no autosave falls due
        EXPECT_EQ(RunHere(run), 1);
        EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationStopped});
        EXPECT_EQ(set.seance.nIterations, 2);
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        EXPECT_EQ(source.m_bSerialRunning.load(), 0);
        // A stop saves nothing: the two cases wait, modified, for the user's save.
        EXPECT_FALSE(std::filesystem::exists(set.GetPathName()));
        EXPECT_TRUE(set.IsModified());
    }
    EXPECT_EQ(CMarkerSetRun::RemainingIterations(set), 4);
    ScriptedSetRun again(set, host);
    again.optimiser = [&](COptim& o) {
        seen.emplace_back(MarkerInMarker1(), TraitInTrait());
        o.m_lnL = -1.0;
        return 0;
    };
    EXPECT_EQ(RunHere(again), 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(set.seance.nIterations, 6);
    EXPECT_TRUE(std::filesystem::exists(set.GetPathName()));  // the finished run is saved
}

TEST_F(MarkerSetRun, SerialRunRefusals) {
    // Serial/Run of a set: what stops it before the worker starts, and the start itself.
    enum What { kNoPath, kNothingLeft, kTokenHeld, kSourceGone, kStarts };
    struct Case {
        What what;
        CSerialRun::StartResult result;
        std::vector<std::string> runMessages;
        size_t questions;  // the relink's boxes
    } cases[] = {
        {kNoPath, CSerialRun::kNotSaved, {kMsgDocumentNotSaved}, 0},
        {kNothingLeft, CSerialRun::kNothingToDo, {}, 0},
        {kTokenHeld, CSerialRun::kBusy, {}, 0},
        {kSourceGone, CSerialRun::kRefused, {}, 1},
        {kStarts, CSerialRun::kStarted, {}, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        MessageBoxRecorder boxes;
        markersettest::FakeSourceHost sources;
        sources.open = {src.get()};
        set.sourceHost = &sources;
        AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        if (c.what == kNoPath) set.SetPathName("");
        if (c.what == kNothingLeft) set.markerList.clear();
        if (c.what == kTokenHeld) g_bSimulRunning = 1;
        if (c.what == kSourceGone) {
            // Closed, and its file is nowhere: the question is answered No.
            sources.open.clear();
            boxes.Answer(IDNO);
        }
        ScriptedSetRun run(set, host);
        EXPECT_EQ(run.StartMarkerSet(), c.result) << c.what;
        if (c.what == kStarts) {
            EXPECT_EQ(run.iterationsLeft.load(), 6);
            EXPECT_EQ(src->m_bSerialRunning.load(), 1);
            run.Join();
            EXPECT_EQ(set.seance.nIterations, 6);
        } else {
            EXPECT_EQ(host.messages, c.runMessages) << c.what;
            EXPECT_EQ(boxes.Texts().size(), c.questions) << c.what;
            EXPECT_EQ(src->m_bSerialRunning.load(), 0) << c.what;
            EXPECT_EQ(set.runningMark.load(), 0) << c.what;
            EXPECT_EQ(g_bSimulRunning.load(), c.what == kTokenHeld ? 1 : 0) << c.what;
        }
        g_bSimulRunning = 0;
        set.sourceHost = nullptr;
    }
}

TEST_F(MarkerSetRun, LibraryCodesDecideWhatIsStored) {
    struct Case {
        int32_t code;
        int32_t iterations;         // stored in the run
        bool finished;
        double lnL;                 // of the first stored result
    } cases[] = {
        {0, 6, true, -7.0},
        {2, 6, true, kMissingDouble},  // stored as failed, the run goes on
        {3, 6, true, -7.0},            // errors not settled: the estimates stand
        {1, 0, false, 0.0},            // stopped: the case is dropped
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        ScriptedSetRun run(set, host);
        run.optimiser = [&](COptim& o) {
            o.m_lnL = -7.0;
            return c.code;
        };
        host.messages.clear();
        EXPECT_EQ(RunHere(run), c.finished ? 0 : 1) << c.code;
        EXPECT_EQ(set.seance.nIterations, c.iterations) << c.code;
        EXPECT_EQ(host.messages, std::vector<std::string>{c.finished ? kMsgSimulationFinished : kMsgSimulationStopped})
            << c.code;
        if (c.iterations > 0) {
            const CResult& r = *set.seance.iterations[0]->results.at(0);
            EXPECT_EQ(r.lnL, c.lnL) << c.code;
        }
    }
}

TEST_F(MarkerSetRun, WorkingTraitsOfEachMarker) {
    // Chromosomes of X1, X2, X3 -> whether "Haplotype" holds genotypes for marker 0, 1, 2.
    struct Case {
        std::vector<std::string> chromosomes;
        std::vector<bool> haplotypeTyped;
    } cases[] = {
        {{"1", "1", "1"}, {true, true, false}},
        {{"1", "2", "2"}, {false, true, false}},
        {{"1", "2", "3"}, {false, false, false}},
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        for (size_t k = 0; k < 3; ++k) set.markerList[k]->m_strSecondName = c.chromosomes[k];
        AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        const int32_t key1 = Key("Marker1"), key2 = Key("Marker2");
        ScriptedSetRun run(set, host);
        std::vector<bool> typed;
        std::vector<std::string> labels;
        run.optimiser = [&](COptim& o) {
            o.m_lnL = -1.0;
            if (TraitInTrait() != 0) return 0;
            const int32_t* h = Column("Haplotype");
            typed.push_back(h != nullptr && std::any_of(h, h + 12, [](int32_t g) { return g > 0; }));
            // The names keep their keys across the exchange of the pair.
            EXPECT_EQ(Key("Marker1"), key1);
            EXPECT_EQ(Key("Marker2"), key2);
            return 0;
        };
        ASSERT_EQ(RunHere(run), 0);
        EXPECT_EQ(typed, c.haplotypeTyped) << c.chromosomes[1] << c.chromosomes[2];
    }
}

TEST_F(MarkerSetRun, MinorAlleleOfEachMarkerLabelsTheCovariateModel) {
    CMarkerSetDoc& set = *doc;
    AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
    ScriptedSetRun run(set, host);
    std::vector<std::vector<float>> covariates;
    run.optimiser = [&](COptim& o) {
        o.m_lnL = -1.0;
        covariates.push_back(std::vector<float>(o.m_inputs.covariate.begin(), o.m_inputs.covariate.begin() + 12));
        EXPECT_EQ(o.m_nRunType, kRunVarComp);
        EXPECT_EQ(o.m_pStatus, reinterpret_cast<int32_t*>(&run.cancelWord));
        return 0;
    };
    ASSERT_EQ(RunHere(run), 0);
    // By hand from the genotypes: X1 minor B (8 of 24), X2 minor B (8 of 22), X3 tied: A.
    const struct {
        const char* allele;
        float frequency;
        std::vector<float> counts;
    } expected[3] = {
        {"B", 1.0f / 3, {0, 1, 0, 1, 1, 2, 2, 1, 0, 0, 0, 0}},
        {"B", 4.0f / 11, {1, 0, 0, 1, 0, 0, 0, M, 2, 1, 1, 2}},
        {"A", 0.5f, {1, 1, 2, 0, 2, 0, 1, 1, 1, 1, 1, 1}},
    };
    ASSERT_EQ(set.seance.iterations.size(), 6u);
    ASSERT_EQ(covariates.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const auto& e = expected[i / 2];
        const CResult& r = *set.seance.iterations[static_cast<size_t>(i)]->results.at(0);
        EXPECT_EQ(r.label, e.allele) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(r.auxValue), e.frequency) << i;
        EXPECT_EQ(covariates[static_cast<size_t>(i)], e.counts) << i;
    }
}

TEST_F(MarkerSetRun, UntypedMembersLeaveTheCovariateModel) {
    CMarkerSetDoc& set = *doc;
    // X2 leaves row 7 untyped: the trait of that member is missing in the run.
    set.markerList[0].swap(set.markerList[1]);
    AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
    ScriptedSetRun run(set, host);
    std::vector<float> trait;
    run.optimiser = [&](COptim& o) {
        o.m_lnL = -1.0;
        if (trait.empty()) trait.assign(o.m_inputs.trait.begin(), o.m_inputs.trait.begin() + 12);
        return 0;
    };
    ASSERT_EQ(RunHere(run), 0);
    std::vector<float> expected = kS1;
    expected[7] = M;
    EXPECT_EQ(trait, expected);
}

TEST_F(MarkerSetRun, UntypedMarkerFailsItsCovariateModelWithoutARun) {
    CMarkerSetDoc& set = *doc;
    // X1 untyped everywhere: its two cases have nothing to fit.
    const TraitChar* x1 = src->GetTrait(3);
    std::fill_n(src->ptextmas[static_cast<size_t>(x1->m_nSlot)].get(), 12, 0);
    AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
    ScriptedSetRun run(set, host);
    ASSERT_EQ(RunHere(run), 0);
    EXPECT_EQ(run.optimiserCalls, 4);
    ASSERT_EQ(set.seance.iterations.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const CResult& r = *set.seance.iterations[i]->results.at(0);
        EXPECT_EQ(r.lnL == kMissingDouble, i < 2) << i;
    }
}

TEST_F(MarkerSetRun, SegregationFitStartsFromTheDefaultsOfEachCase) {
    CMarkerSetDoc& set = *doc;
    // Staged at frequency 0.4, means -1, 0, 1 and variance 1; a case starts from its trait's
    // defaults: frequency 0.3, means m - s, m, m + s and variance 1.5 s^2 (m 0 for S1 and S2).
    AddModel(set, set.computeModels, kSerialSegregation, kCodeSegregation, "Trait");
    ScriptedSetRun run(set, host);
    std::vector<std::array<double, 5>> starts;
    run.optimiser = [&](COptim& o) {
        const auto v = [&o](int row) { return o.m_values[static_cast<size_t>(kSlotTable[static_cast<size_t>(row)])]; };
        starts.push_back({v(0), v(3), v(4), v(5), v(12)});
        o.m_lnL = -1.0;
        return 0;
    };
    ASSERT_EQ(RunHere(run), 0);
    ASSERT_EQ(starts.size(), 6u);
    for (const auto& x : starts) {
        EXPECT_DOUBLE_EQ(x[0], 0.3);
        EXPECT_NEAR(x[2], 0.0, 1e-6);
        EXPECT_NEAR(x[1], -x[3], 1e-6);
        EXPECT_NEAR(x[3], std::sqrt(8.0 / 11.0), 1e-5);  // s of either trait: sum of squares 8 over 11
        EXPECT_NEAR(x[4], 1.5 * x[3] * x[3], 1e-5);
    }
}

TEST_F(MarkerSetRun, MarkerSegregationWithTwinsReadsTwinCodes) {
    // Word 13 on, zygosity of the three sib pairs 5, 6 and (7, 8): two twin pairs.
    struct Case {
        int32_t word13;
        std::vector<int32_t> codes;
    } cases[] = {
        {1, {0, 0, 5, 5, 0, 0, 6, 6, 0, 0, 0, 0}},
        {0, {}},
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        set.zygosityKey = 99;
        set.zygosityValues = {0, 0, 5, 5, 0, 0, 6, 6, 0, 0, 7, 8};
        CComputeModel& m =
            AddModel(set, set.computeModels, kSerialMarkerSegregation, kCodeMarkerSegregation, "Trait", Key("Marker1"));
        m.variant.m_settings[12] = c.word13;
        ScriptedSetRun run(set, host);
        std::vector<std::vector<int32_t>> seen;
        run.optimiser = [&](COptim& o) {
            seen.push_back(o.m_inputs.twinCodes);
            o.m_lnL = -1.0;
            return 0;
        };
        ASSERT_EQ(RunHere(run), 0);
        ASSERT_FALSE(seen.empty()) << c.word13;
        for (const auto& codes : seen) EXPECT_EQ(codes, c.codes) << c.word13;
    }
}

TEST_F(MarkerSetRun, TwinsShareTheMinorAlleleCountOfAnUntypedTwin) {
    // X2 leaves row 7 untyped; with rows 6 and 7 twins it takes row 6's count (A/A: 0 B).
    struct Case {
        bool zygosity;
        float row7;
    } cases[] = {{false, M}, {true, 0.0f}};
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        if (c.zygosity) {
            set.zygosityKey = 99;
            set.zygosityValues = {0, 0, 5, 5, 0, 0, 6, 6, 0, 0, 7, 8};
        }
        AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        ScriptedSetRun run(set, host);
        std::vector<std::vector<float>> covariates;
        run.optimiser = [&](COptim& o) {
            covariates.push_back(std::vector<float>(o.m_inputs.covariate.begin(), o.m_inputs.covariate.begin() + 12));
            o.m_lnL = -1.0;
            return 0;
        };
        ASSERT_EQ(RunHere(run), 0);
        ASSERT_EQ(covariates.size(), 6u);
        for (size_t i : {2u, 3u}) EXPECT_EQ(covariates[i], (std::vector<float>{1, 0, 0, 1, 0, 0, 0, c.row7, 2, 1, 1, 2}));
    }
}

TEST_F(MarkerSetRun, ModelOnHaplotypeRunsFourTimesUnlessLinkage) {
    const int32_t haplotype = Key("Haplotype");
    ASSERT_GT(haplotype, 0);
    struct Case {
        int32_t kind, code, markerKey;
        size_t results;
    } cases[] = {
        {kSerialMarkerSegregation, kCodeMarkerSegregation, 0, 4},  // key filled below
        {kSerialLinkage, kCodeLinkage, 0, 1},
        {kSerialMarkerSegregation, kCodeMarkerSegregation, -1, 1},  // on "Marker1"
    };
    for (Case c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        c.markerKey = c.markerKey == 0 ? Key("Haplotype") : Key("Marker1");
        CComputeModel& m = AddModel(set, set.computeModels, c.kind, c.code, "Trait", c.markerKey);
        ScriptedSetRun run(set, host);
        ASSERT_EQ(RunHere(run), 0);
        ASSERT_EQ(set.seance.iterations.size(), 6u);
        for (const auto& it : set.seance.iterations) EXPECT_EQ(it->results.size(), c.results) << c.kind;
        EXPECT_EQ(m.nReplicates, static_cast<int32_t>(c.results)) << c.kind;
    }
}

// A model whose start source is one of the set's per-trait models starts from that model's
// result for the case's trait: in the per-trait stage from the iteration being filled, in
// the main stage from per-trait iteration i mod T (T = 2 traits here).
TEST_F(MarkerSetRun, StartValuesFromAPerTraitModelOfTheCasesTrait) {
    CMarkerSetDoc& set = *doc;
    CComputeModel& perTrait = AddModel(set, set.traitModelList, kSerialSegregation, kCodeSegregation, "Trait");
    const int32_t slots[5] = {0, 2, 3, 4, 8};
    perTrait.nMap = 5;
    std::copy(slots, slots + 5, perTrait.paramMap);
    CComputeModel& second = AddModel(set, set.traitModelList, kSerialSegregation, kCodeSegregation, "Trait");
    second.initSource = perTrait.modelId;
    CComputeModel& link = AddModel(set, set.computeModels, kSerialLinkage, kCodeLinkage, "Trait", Key("Marker1"));
    link.initSource = perTrait.modelId;
    // The per-trait model's estimates for trait t, slots 0, 2, 3, 4 and 8.
    auto estimates = [](int t) { return std::array<double, 5>{0.2 + 0.1 * t, 0.3 + t, 0.4 + t, 0.5 + t, 0.6 + t}; };
    struct Start {
        bool perTraitStage;
        int model;  // within the iteration
        std::array<double, 30> values, lower, upper;
        std::array<char, 60> marks;
    };
    std::vector<Start> starts;
    ScriptedSetRun run(set, host);
    run.optimiser = [&](COptim& o) {
        const bool stage = run.InPerTraitStage();
        starts.push_back({stage, run.modelIndex.load(), o.m_values, o.m_lower, o.m_upper, o.m_marks});
        if (stage && run.modelIndex.load() == 0) {
            const auto e = estimates(set.traitSeance.nIterations);
            for (int k = 0; k < 5; ++k) o.m_values[static_cast<size_t>(slots[k])] = e[static_cast<size_t>(k)];
        }
        o.m_lnL = -10.0;
        return 0;
    };
    ASSERT_EQ(RunHere(run), 0);
    ASSERT_EQ(set.traitSeance.nIterations, 2);
    ASSERT_EQ(set.seance.nIterations, 6);
    // Two per-trait iterations of two models, then one linkage run per case.
    ASSERT_EQ(starts.size(), 2u * 2u + 6u);
    int main = 0, perTraitStage = 0, compared = 0;
    for (const Start& s : starts) {
        if (s.perTraitStage && s.model == 0) continue;  // the source itself
        const int trait = s.perTraitStage ? perTraitStage++ : main++ % 2;
        const auto e = estimates(trait);
        for (int k = 0; k < 5; ++k) {
            const auto slot = static_cast<size_t>(slots[k]);
            const double v = e[static_cast<size_t>(k)];
            // Only an estimated slot within its limits takes a start.
            if (s.marks[slot] == '*' || !(s.lower[slot] < v && v < s.upper[slot])) continue;
            EXPECT_EQ(s.values[slot], v) << (s.perTraitStage ? "per-trait " : "case ") << trait << " slot " << slot;
            ++compared;
        }
    }
    EXPECT_EQ(perTraitStage, 2);
    EXPECT_EQ(main, 6);
    // Every linkage run compared its five slots; the per-trait model's own start some of them.
    EXPECT_GE(compared, 6 * 5 + 2);
}

TEST_F(MarkerSetRun, UninformativeVarianceRowsFixedAtZero) {
    // Rows 54 spouses, 55 household, 58 twins over the measured members of "Trait".
    struct Case {
        const char* what;
        std::vector<float> trait;
        bool row56;
        int32_t twins;
        bool fixed54, fixed55, fixed58;
        int32_t couples;
    } cases[] = {
        {"every parent measured", kS1, true, 0, false, false, false, 3},
        {"no couple: the mothers missing", {-1, M, 1, -1, 0, M, -1, 0, 1, M, 0, 1}, true, 0, true, false, false, 0},
        {"no parent measured", {M, M, 1, -1, M, M, -1, 0, M, M, 0, 1}, true, 0, true, true, false, 0},
        {"no parent, no sib row", {M, M, 1, -1, M, M, -1, 0, M, M, 0, 1}, false, 0, true, false, false, 0},
        {"twins: every measured sib pair", kS1, true, 1, false, false, true, 3},
        {"twins: one pair not twins", kS1, true, 2, false, false, false, 3},
    };
    for (const Case& c : cases) {
        Fresh();
        CMarkerSetDoc& set = *doc;
        // Zygosity: all three sib pairs share a value; with twins 2 the last pair differs.
        set.zygosityKey = 99;
        set.zygosityValues = {0, 0, 5, 5, 0, 0, 6, 6, 0, 0, 7, c.twins == 2 ? 8 : 7};
        TraitChar* t = set.GetTrait(Key("Trait"));
        std::copy(c.trait.begin(), c.trait.end(), set.pxmas[static_cast<size_t>(t->m_nSlot)].get());
        set.Work_Array->LoadTrait(set, t->m_nSlot, TraitChar::kReal, 0);
        ASSERT_TRUE(PublishWorkArrays(set, false));
        ScriptedSetRun run(set, host);
        for (int r : {54, 55, 56, 58}) {
            ParamDef& d = run.staging.params[static_cast<size_t>(r)];
            d.position = r;
            d.link = -1;
            d.constraintCode = -1;
            d.value = 0.3;
            d.step = 0.1;
        }
        if (!c.row56) run.staging.params[56].position = -1;
        orv::ModelSettings s;
        s.Clear(kCodeVarComp);
        s.Vc().twins = c.twins > 0 ? 99 : 0;
        run.FixUninformativeVariances(s);
        const auto fixed = [&](int r) {
            const ParamDef& d = run.staging.params[static_cast<size_t>(r)];
            return d.link == -2 && d.constraintCode == -2 && d.value == 0.0 && d.step == 0.0;
        };
        EXPECT_EQ(fixed(54), c.fixed54) << c.what;
        EXPECT_EQ(fixed(55), c.fixed55) << c.what;
        EXPECT_EQ(fixed(58), c.fixed58) << c.what;
        EXPECT_FALSE(fixed(56)) << c.what;
        EXPECT_EQ(run.coupleCount, c.couples) << c.what;
        if (c.twins == 1) EXPECT_EQ(set.twinCodes, (std::vector<int32_t>{0, 0, 5, 5, 0, 0, 6, 6, 0, 0, 7, 7})) << c.what;
    }
}

}  // namespace
