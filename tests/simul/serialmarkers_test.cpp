// The marker, transmission-test and interval-linkage models of a serial run, on the real
// engine and the real statistics kernel: 100 nuclear families (two parents, three
// children) simulated under one gene at Gen1, with Gen2 unlinked. The outside programs are
// small scripts written here, started by argument vector; they check the files they are
// given, record their arguments and print canned outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/profile.h"
#include "models/markerfactor.h"
#include "models/tdtbridges.h"
#include "optim/optim.h"
#include "sample/obind.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "serial/serialclasses.h"
#include "serialrun_fixture.h"
#include "simul/markermodels.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "stats/kernel.h"
#include "kit/nuclear_families.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using serial_test::RecordingHost;

// A run whose optimiser (and, when set, marker run) is a script.
class MarkerRun : public CSerialRun {
public:
    using CSerialRun::CSerialRun;
    ~MarkerRun() override { Shutdown(); }
    std::function<int32_t(COptim&)> optimiser;
    std::function<int32_t(CComputeModel&, COptim&)> markerRun;
    int optimiserCalls = 0;
    bool markerSet = false;
    int32_t RunOptimiser(COptim& o) override {
        ++optimiserCalls;
        if (optimiser) return optimiser(o);
        o.m_lnL = -100.0;
        return 0;
    }
    int32_t RunMarkerModel(CComputeModel& m, COptim& o) override {
        if (markerRun && m.kind != kSerialTdt) return markerRun(m, o);
        return CSerialRun::RunMarkerModel(m, o);
    }

protected:
    bool MarkerSetRun() const override { return markerSet; }
};

std::string WriteProgram(const fs::path& path, const std::string& body) {
    {
        std::ofstream out(path, std::ios::binary);
        out << "#!/bin/sh\n" << body;
    }
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class MarkerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        m_boxes = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return IDOK;
        });
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        SetFbatProgram("");
        SetQtdtProgram("");
        SetProfile(nullptr);
        startDir = fs::current_path();
        char templ[] = "/tmp/orv-markers-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        CrtSrand(4242);
        orvtest::BuildNuclearFamilies(doc, families);
        TraitModelSettings s;
        s.geneLocus[0] = 0;  // the gene at Gen1; Gen2 ... Gen6 unlinked (theta 0.5)
        s.herit[0] = 0.6;
        s.freqIndex[0] = 2;  // 0.3
        ASSERT_EQ(RunTraitModel(doc, s), 1);
        doc.SetPathName((dir / "markers.sim").string());
    }
    void TearDown() override {
        fs::current_path(startDir);  // a test may have worked in dir
        SetMessageBoxHandler(m_boxes);
        SetFbatProgram("");
        SetQtdtProgram("");
        SetProfile(nullptr);
        fs::remove_all(dir);
    }

    int32_t Key(const std::string& name) const { return doc.FindTraitKey(name); }
    int32_t* Column(const std::string& name) {
        const TraitChar* t = doc.GetTrait(Key(name));
        return t != nullptr ? doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get() : nullptr;
    }
    float* RealColumn(const std::string& name) {
        const TraitChar* t = doc.GetTrait(Key(name));
        return t != nullptr ? doc.pxmas[static_cast<size_t>(t->m_nSlot)].get() : nullptr;
    }

    // A model of the simulated trait on marker (settings word 10) with the marker's default
    // allele groups as its map; values 0 ... nMap - 1 recorded from slots 0 ... nMap - 1.
    CComputeModel& AddMarkerModel(int32_t kind, const std::string& marker, int32_t source = 0, int32_t nMap = 30) {
        CComputeModel& m = serial_test::AddSegregationModel(doc, "M" + std::to_string(doc.lastModelId + 1), source);
        m.kind = kind;
        auto& w = m.variant.m_settings;
        w.fill(0);
        w[8] = kind == kSerialTdt ? kCodeTdt : kind == kSerialLinkage ? kCodeLinkage : kCodeMarkerSegregation7;
        w[9] = Key(marker);  // word 10
        if (const TraitChar* t = doc.GetTrait(Key(marker))) {
            const FactorGroups groups = DefaultFactorGroups(*t);
            const std::vector<int32_t> f = FactorCodes(*t, groups, 100);
            std::copy(f.begin(), f.end(), m.variant.m_words.begin());
            for (int k = 0; k < 50; ++k) m.variant.m_pairs[static_cast<size_t>(k)] = {groups[2 * k], groups[2 * k + 1]};
        }
        m.nMap = nMap;
        for (int i = 0; i < nMap; ++i) m.paramMap[i] = i;
        return m;
    }
    // Individual row of member (0 father, 1 mother, 2-4 children) of family f.
    static int32_t Row(int f, int member) { return 5 * f + member; }

    const int families = 100;
    fs::path dir;
    fs::path startDir;
    CSimulDoc doc;
    RecordingHost host;
    std::vector<std::string> boxes;
    MessageBoxHandler m_boxes;
};

using SerialMarkerModels = MarkerFixture;

// ---- The temporary trait

TEST_F(SerialMarkerModels, RecodingThroughTheMapAndUntypedPedigreesMasked) {
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    // A map that swaps the homozygotes and the two phases.
    m.variant.m_words.fill(0);
    m.variant.m_words[1] = 4;
    m.variant.m_words[2] = 3;
    m.variant.m_words[3] = 2;
    m.variant.m_words[4] = 1;
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    int32_t* gen2 = Column("Gen2");
    ASSERT_NE(gen2, nullptr);
    for (int k = 0; k < 5; ++k) gen2[Row(7, k)] = 0;  // family 8 untyped
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    const int32_t* temp = doc.ptextmas[static_cast<size_t>(run.tempTraitColumn)].get();
    const int32_t expected[5] = {0, 4, 3, 2, 1};
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) {
        ASSERT_GE(gen2[i], 0);
        ASSERT_LE(gen2[i], 4);
        EXPECT_EQ(temp[i], expected[gen2[i]]) << i;
    }
    ASSERT_NE(run.iterationOptim, nullptr);
    EXPECT_EQ(run.iterationOptim->m_luk[7], 1);
    EXPECT_EQ(run.iterationOptim->m_luk[6], 0);
    // The tables of the transmission tests went with the model.
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(PublishedMarkerCodeCount(), 0);
}

TEST_F(SerialMarkerModels, AMarkerSetReplicateSelectsItsAllele) {
    TraitChar* m4 = doc.MakeMarkerTrait(4, "M4");
    ASSERT_NE(m4, nullptr);
    AlleleSelection selection{};
    GroupEntry(selection, 0, 0) = 1;
    GroupEntry(selection, 0, 1) = 2;
    RecodingMap map{};
    std::array<int32_t, 100> other{};
    std::string text;
    ASSERT_TRUE(RebuildRecodingMap(*m4, 2, selection, map, other, text));
    EXPECT_EQ(GroupEntry(selection, 0, 0), 2);
    EXPECT_EQ(GroupEntry(selection, 1, 0), 0);
    EXPECT_EQ(GroupEntry(selection, 0, 1), 1);
    EXPECT_EQ(GroupEntry(selection, 1, 1), 3);
    EXPECT_EQ(GroupEntry(selection, 2, 1), 4);
    EXPECT_EQ(text, MarkerAlleles(*m4)->GetName(2));
    // Code of alleles a/b (from 0) is a x 4 + b + 1: allele 2 is index 1.
    const auto code = [](int a, int b) { return (a - 1) * 4 + (b - 1) + 1; };
    struct Case {
        int a, b, factor, others;
    };
    for (const Case c : {Case{2, 2, 1, 2}, Case{1, 2, 3, 1}, Case{2, 1, 2, 1}, Case{1, 3, 4, 0}, Case{4, 4, 4, 0}}) {
        EXPECT_EQ(map[static_cast<size_t>(code(c.a, c.b))], c.factor) << c.a << "/" << c.b;
        EXPECT_EQ(other[static_cast<size_t>(code(c.a, c.b))], c.others) << c.a << "/" << c.b;
    }
    // An allele the marker does not have.
    AlleleSelection unknown{};
    GroupEntry(unknown, 0, 0) = 7;
    EXPECT_FALSE(RebuildRecodingMap(*m4, 0, unknown, map, other, text));
    // In a marker-set run the same refusal fails the model.
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    MarkerRun run(doc, host);
    run.markerSet = true;
    run.PrepareSample(0);
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 3), CSerialRun::kModelFailed);  // Gen2 has no allele 3
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 2), CSerialRun::kModelDone);
    EXPECT_EQ(run.resultText, "2");
    EXPECT_GT(run.alleleProportion, 0.0f);
    EXPECT_LT(run.alleleProportion, 1.0f);
}

TEST_F(SerialMarkerModels, NoUsableMarkerOrPedigreeFails) {
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    // No pedigree with a genotyped member.
    int32_t* gen2 = Column("Gen2");
    std::vector<int32_t> saved(gen2, gen2 + doc.m_nIndividuals);
    std::fill(gen2, gen2 + doc.m_nIndividuals, 0);
    for (int32_t kind : {kSerialMarkerSegregation, kSerialTdt}) {
        m.kind = kind;
        EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed) << kind;
    }
    std::copy(saved.begin(), saved.end(), gen2);
    // A settings-word-10 trait that is not a marker, or no trait at all.
    for (int32_t key : {Key(kSimTraitName), 9999}) {
        m.variant.m_settings[9] = key;
        for (int32_t kind : {kSerialLinkage, kSerialMarkerSegregation, kSerialTdt}) {
            m.kind = kind;
            EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed) << key << " " << kind;
        }
    }
    EXPECT_EQ(run.optimiserCalls, 0);
    EXPECT_TRUE(KernelIsEmpty() || NuclearGlobNumber == nullptr);
}

// ---- The kernel's tables around kinds 1 and 2

TEST_F(SerialMarkerModels, TablesBuiltForTheRunAndFreedAfterIt) {
    CComputeModel& seg = AddMarkerModel(kSerialMarkerSegregation, "Gen2");
    CComputeModel& link = AddMarkerModel(kSerialLinkage, "Gen3", 0, 5);
    MarkerRun run(doc, host);
    run.PrepareRun();
    const void* sample = static_cast<const CVesku1Doc*>(&doc);
    EXPECT_EQ(PublishedStructureOwner(), sample);
    run.PrepareSample(0);
    int seen = 0;
    // Marker segregation: the temporary trait's three genotypes, run type 16 with errors.
    run.optimiser = [&](COptim& o) {
        ++seen;
        EXPECT_EQ(o.m_nRunType, kRunMarkerSegrErr);
        EXPECT_NE(NuclearGlobNumber, nullptr);
        EXPECT_EQ(o.m_inputs.genotypePairs, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
        EXPECT_EQ(o.m_inputs.kernel.spouses, Spouses);
        EXPECT_EQ(o.m_inputs.kernel.nuclearGlobNumber, NuclearGlobNumber);
        // The kernel holds the temporary trait's codes.
        const int32_t* temp = doc.ptextmas[static_cast<size_t>(run.tempTraitColumn)].get();
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i) EXPECT_EQ(g_pMarkerGenotypes[i + 1] > 0, temp[i] > 0);
        // Another document's run comes and goes meanwhile: the tables stay this run's.
        {
            CSimulDoc other;
            RecordingHost otherHost;
            MarkerRun gone(other, otherHost);
        }
        EXPECT_NE(NuclearGlobNumber, nullptr);
        EXPECT_EQ(run.markerTables.Pairs().size(), 6u);
        o.m_lnL = -50.0;
        return 0;
    };
    ASSERT_EQ(run.RunModel(seg, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(PublishedMarkerCodeCount(), 0);
    EXPECT_TRUE(run.markerTables.Pairs().empty());
    // The sample's structure, published when the run started, is published again.
    EXPECT_EQ(PublishedStructureOwner(), sample);

    // Model-based linkage: the simulated marker itself, its genotype-pair table.
    run.markerRun = [&](CComputeModel&, COptim& o) {
        ++seen;
        EXPECT_NE(NuclearGlobNumber, nullptr);
        EXPECT_EQ(o.m_inputs.genotypePairs, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
        const int32_t* gen3 = Column("Gen3");
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i) EXPECT_EQ(g_pMarkerGenotypes[i + 1] > 0, gen3[i] > 0);
        return 0;
    };
    ASSERT_EQ(run.RunModel(link, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    // A linkage model has one replicate.
    EXPECT_EQ(run.RunModel(link, run.currentIteration.get(), 2), CSerialRun::kModelFailed);
}

// The derivative mode (source -1) of a marker segregation evaluates the marker segregation's
// own likelihood on its tables, and frees them afterwards.
TEST_F(SerialMarkerModels, DerivativesOfAMarkerSegregationUseItsOwnLikelihood) {
    CComputeModel& m = AddMarkerModel(kSerialMarkerSegregation, "Gen2", -1, 5);
    const int32_t slots[5] = {0, 2, 3, 4, 8};
    std::copy(slots, slots + 5, m.paramMap);
    for (int s = 0; s < 30; ++s) doc.analogues[s] = 0.0;
    doc.analogues[0] = 0.3;
    doc.analogues[8] = 1.0;
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    run.iterationOptim->m_steps[0] = 0.01;
    int calls = 0;
    run.optimiser = [&](COptim& o) {
        ++calls;
        EXPECT_EQ(o.m_nRunType, kRunMarkerSegrErr);
        EXPECT_NE(NuclearGlobNumber, nullptr);
        EXPECT_EQ(o.m_inputs.genotypePairs.size(), 6u);
        o.m_lnL = 5.0 * o.m_values[2];  // a slope of 5 in slot 2
        return 0;
    };
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_GT(calls, 1);
    EXPECT_NEAR(run.iterationOptim->m_values[2], 5.0, 1e-9);
    EXPECT_NEAR(run.iterationOptim->m_values[3], 0.0, 1e-9);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
}

TEST_F(SerialMarkerModels, InconsistentGenotypesStoreAFailedResultAndTheIterationGoesOn) {
    CComputeModel& bad = AddMarkerModel(kSerialMarkerSegregation, "Gen2");
    CComputeModel& good = AddMarkerModel(kSerialMarkerSegregation, "Gen3");
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    // Family 1: two 1/1 parents with a 2/2 child.
    int32_t* gen2 = Column("Gen2");
    gen2[Row(0, 0)] = gen2[Row(0, 1)] = 1;
    gen2[Row(0, 2)] = 4;
    run.optimiser = [](COptim& o) {
        o.m_lnL = -60.0;
        o.m_values[2] = 7.0;
        return 0;
    };
    ASSERT_EQ(run.RunModel(bad, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(run.optimiserCalls, 0);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(g_nErrorCount, 0);
    run.StoreResult(bad, false);
    ASSERT_EQ(run.RunModel(good, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(run.optimiserCalls, 1);
    run.StoreResult(good, false);
    const CResult* failed = run.currentIteration->FindResult(bad.modelId);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->lnL, kMissingDouble);
    EXPECT_EQ(failed->auxValue, kMissingDouble);
    for (double v : failed->values) EXPECT_EQ(v, kMissingDouble);
    const CResult* stored = run.currentIteration->FindResult(good.modelId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->lnL, -60.0);
    EXPECT_EQ(stored->values[2], 7.0);
}

// ---- Marker segregation's derived values

TEST_F(SerialMarkerModels, DerivedValuesWorkedByHand) {
    struct Case {
        double se2, se4, c, v16;
    };
    // v2 = 1, v3 = 0.5, v4 = -1 at p = 0.3 (weights 0.09, 0.42, 0.49), residual variances 1:
    // the mean 0.09 + 0.21 - 0.49 = -0.19, Vg = 0.09 x 1.19^2 + 0.42 x 0.69^2 + 0.49 x 0.81^2 = 0.6489,
    // v16 = sqrt(0.04 + 0.01 - 2 x 0.02 c) / 2 (c = -1: 0.3 / 2),
    // v17 = 0.6489 / 1.6489.
    for (const Case c : {Case{0.2, 0.1, 0.5, std::sqrt(0.03) / 2}, Case{0.2, 0.1, 0.0, std::sqrt(0.05) / 2},
                         Case{0.2, 0.1, -1.0, 0.15}, Case{0.0, 0.1, 0.5, 0.0}, Case{0.2, 0.0, 0.5, 0.0}}) {
        double v[30] = {};
        v[0] = 0.3;
        v[2] = 1.0;
        v[3] = 0.5;
        v[4] = -1.0;
        v[8] = v[9] = v[10] = 1.0;
        double se[30] = {};
        se[2] = c.se2;
        se[4] = c.se4;
        MarkerSegregationDerived(v, se, c.c);
        EXPECT_DOUBLE_EQ(v[15], 1.0);
        EXPECT_NEAR(v[16], c.v16, 1e-12) << c.se2 << " " << c.se4 << " " << c.c;
        EXPECT_NEAR(v[17], 0.6489 / 1.6489, 1e-12);
    }
    // No genotypic variance: no share.
    double v[30] = {};
    v[0] = 0.5;
    v[8] = v[9] = v[10] = 2.0;
    double se[30] = {};
    MarkerSegregationDerived(v, se, 0.0);
    EXPECT_EQ(v[17], 0.0);

    // In a run they follow the fit: the errors and correlation entry 12 of the optimiser.
    CComputeModel& m = AddMarkerModel(kSerialMarkerSegregation, "Gen2");
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    run.optimiser = [](COptim& o) {
        o.m_values[0] = 0.3;
        o.m_values[2] = 1.0;
        o.m_values[3] = 0.5;
        o.m_values[4] = -1.0;
        o.m_values[8] = o.m_values[9] = o.m_values[10] = 1.0;
        o.m_stdErrors[2] = 0.2;
        o.m_stdErrors[4] = 0.1;
        o.m_correlations[12] = 0.5;
        o.m_lnL = -70.0;
        return 0;
    };
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    const COptim& o = *run.iterationOptim;
    EXPECT_DOUBLE_EQ(o.m_values[15], 1.0);
    EXPECT_NEAR(o.m_values[16], std::sqrt(0.03) / 2, 1e-12);
    EXPECT_NEAR(o.m_values[17], 0.6489 / 1.6489, 1e-12);
}

// ---- Transmission tests

TEST_F(SerialMarkerModels, ThresholdIndices) {
    std::vector<float> sorted(100);
    for (int i = 0; i < 100; ++i) sorted[static_cast<size_t>(i)] = static_cast<float>(i);
    std::vector<TdtThreshold> pairs;
    ASSERT_TRUE(TdtThresholdPairs(sorted, 10, pairs));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].lower, 9.0f);
    EXPECT_EQ(pairs[0].upper, 89.0f);
    // Fifteen pairs: q_j = 50 - 3j of 100 values.
    ASSERT_TRUE(TdtThresholdPairs(sorted, -1, pairs));
    ASSERT_EQ(pairs.size(), 15u);
    for (int j = 0; j < 15; ++j) {
        const int q = 50 - 3 * j;
        EXPECT_EQ(pairs[static_cast<size_t>(j)].lower, static_cast<float>(q - 1)) << j;
        EXPECT_EQ(pairs[static_cast<size_t>(j)].upper, static_cast<float>(100 - q - 1)) << j;
    }
    // A tail of less than one value, no values, a tail of every value.
    EXPECT_FALSE(TdtThresholdPairs(std::vector<float>(9, 1.0f), 10, pairs));
    EXPECT_TRUE(pairs.empty());
    EXPECT_FALSE(TdtThresholdPairs(std::vector<float>(), 10, pairs));
    EXPECT_FALSE(TdtThresholdPairs(std::vector<float>(12, 1.0f), -1, pairs));  // q_14 = 12 x 8 / 100 = 0
    EXPECT_TRUE(TdtThresholdPairs(std::vector<float>(13, 1.0f), -1, pairs));   // q_14 = 1
    EXPECT_FALSE(TdtThresholdPairs(std::vector<float>(4, 1.0f), 100, pairs));
    EXPECT_TRUE(TdtThresholdPairs(std::vector<float>(2, 1.0f), 50, pairs));

    // The founders' values and the missing ones are left out, the rest sorted.
    EXPECT_EQ(NonFounderValues({5.0f, 3.0f, 1e8f, 2.0f, 9.0f}, {1, 0, 0, -1, 2}, 5), (std::vector<float>{2.0f, 3.0f}));
}

TEST_F(SerialMarkerModels, ThresholdsOfTheRunOnAHundredMeasuredOffspring) {
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    float* trait = RealColumn(kSimTraitName);
    // 100 measured children, given in descending order; the other 200 unmeasured.
    int measured = 0;
    for (int f = 0; f < families; ++f)
        for (int c = 2; c < 5; ++c) trait[Row(f, c)] = c == 2 ? static_cast<float>(1000 - 2 * measured++) : kMissingFloat;
    ASSERT_EQ(measured, 100);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    const COptim& o = *run.iterationOptim;
    // Sorted: 802, 804, ... 1000; index 9 = 820, index 89 = 980.
    EXPECT_EQ(o.m_values60[0], 980.0);
    EXPECT_EQ(o.m_values60[1], 820.0);
    run.StoreResult(m, false);
    const CResult* r = run.currentIteration->FindResult(m.modelId);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lnL, kMissingDouble);
    EXPECT_EQ(r->values[0], 980.0);
    // Without FBAT and QTDT their values are missing, whatever the settings ask.
    for (int i : {10, 11, 15}) EXPECT_EQ(r->values[static_cast<size_t>(i)], kMissingDouble) << i;
    m.variant.m_settings[12] = m.variant.m_settings[13] = 1;  // words 13 and 14
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    for (int i : {10, 11, 15}) EXPECT_EQ(run.iterationOptim->m_values60[static_cast<size_t>(i)], kMissingDouble) << i;

    // Nine measured children: a tail of 10 % holds none, and the model fails.
    measured = 0;
    for (int f = 0; f < families; ++f) trait[Row(f, 2)] = measured++ < 9 ? 1.0f * static_cast<float>(f) : kMissingFloat;
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed);
    // No measured child at all (the parents still are).
    for (int f = 0; f < families; ++f) trait[Row(f, 2)] = kMissingFloat;
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(PublishedMarkerCodeCount(), 0);
}

TEST_F(SerialMarkerModels, FifteenPairsFillFourValuesEach) {
    std::array<float, 30> results{};
    for (int i = 0; i < 30; ++i) results[static_cast<size_t>(i)] = 100.0f + static_cast<float>(i);
    std::vector<double> values(60, -1.0);
    for (int j = 0; j < 15; ++j) PlaceTdtResults(results, j, 15, 0.5, 0.25, 0.125, values.data());
    for (int j = 0; j < 15; ++j) {
        EXPECT_EQ(values[static_cast<size_t>(4 * j)], 112.0) << j;
        EXPECT_EQ(values[static_cast<size_t>(4 * j + 1)], 113.0) << j;
        EXPECT_EQ(values[static_cast<size_t>(4 * j + 2)], 119.0) << j;
        EXPECT_EQ(values[static_cast<size_t>(4 * j + 3)], 114.0) << j;
    }
    // One pair: results 0-29 with the programs' P-values in 15 (FBAT), 10 and 11 (QTDT).
    PlaceTdtResults(results, 0, 1, 0.5, 0.25, 0.125, values.data());
    for (int i = 0; i < 30; ++i) {
        const double expected = i == 15 ? 0.5 : i == 10 ? 0.25 : i == 11 ? 0.125 : 100.0 + i;
        EXPECT_EQ(values[static_cast<size_t>(i)], expected) << i;
    }

    // In the run: source -1 on every child.
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen1", -1, 60);
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(run.optimiserCalls, 0);
    const COptim& o = *run.iterationOptim;
    // Each pair's P-values lie in [0, 1] or are missing; the counts are not among them.
    for (int j = 0; j < 15; ++j)
        for (int k = 0; k < 3; ++k) {
            const double p = o.m_values60[static_cast<size_t>(4 * j + k)];
            EXPECT_TRUE((p >= 0.0 && p <= 1.0) || p == kMissingDouble) << j << " " << k << " " << p;
        }
    // The marker is the trait's gene: the widest pair's t test finds it.
    EXPECT_LT(o.m_values60[0], 0.05);
}

// ---- FBAT and QTDT

TEST_F(SerialMarkerModels, FbatAndQtdtGiveTheirPValues) {
    const std::string fbat = WriteProgram(dir / "fbat", "echo \"$#\" > '" + (dir / "fbat-args.txt").string() +
                                                            "'\n"
                                                            "cat > '" + (dir / "fbat-in.txt").string() +
                                                            "'\n"
                                                            "test -f test.ped && test -f test.phe || exit 3\n"
                                                            "echo 'Marker  allele  afreq  fam#  S-E(S)  Var(S)  Z  P'\n"
                                                            "printf '%s%8s%8s\\n' 'Gene1 1 0.500 50' 1.2340 0.0321\n");
    const std::string args = (dir / "qtdt-args.txt").string();
    const std::string qtdt = WriteProgram(dir / "qtdt", "for a in \"$@\"; do echo \"$a\"; done >> '" + args +
                                                            "'\n"
                                                            "echo -- >> '" + args +
                                                            "'\n"
                                                            "test -f \"${1#-d}\" && test -f \"${2#-p}\" || exit 3\n"
                                                            "if [ \"$3\" = -cp ]; then echo '  p-value: 0.0123'; "
                                                            "else echo '  p-value: 0.0456'; fi\n");
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    m.variant.m_settings[12] = 1;  // word 13: QTDT
    m.variant.m_settings[13] = 1;  // word 14: FBAT
    GetProfile().WriteProfileString(kProfileAdditional, kFbatPathKey, fbat);
    GetProfile().WriteProfileString(kProfileAdditional, kQtdtPathKey, "  " + qtdt + " ");
    MarkerRun run(doc, host);
    auto* bridges = dynamic_cast<CBridgePrograms*>(run.programs.get());
    ASSERT_NE(bridges, nullptr);
    bridges->tempFolder = dir.string();
    run.PrepareRun();
    EXPECT_EQ(host.pathQuestions, 0);
    EXPECT_EQ(run.programs->Paths().fbat, fbat);
    EXPECT_EQ(run.programs->Paths().qtdt, qtdt);
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    const COptim& o = *run.iterationOptim;
    EXPECT_NEAR(o.m_values60[15], 0.0321, 1e-9);
    EXPECT_NEAR(o.m_values60[10], 0.0123, 1e-9);  // the "-cp" run
    EXPECT_NEAR(o.m_values60[11], 0.0456, 1e-9);
    // FBAT: no argument, its script on standard input.
    EXPECT_EQ(ReadLines(dir / "fbat-args.txt"), std::vector<std::string>{"0"});
    const std::vector<std::string> script = ReadLines(dir / "fbat-in.txt");
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script[0], "load test.ped\r");
    // QTDT: -d<dat> -p<ped>, then the same with -cp.
    const std::vector<std::string> lines = ReadLines(args);
    ASSERT_EQ(lines.size(), 7u);
    for (int run2 : {0, 3}) {
        EXPECT_EQ(lines[static_cast<size_t>(run2)].rfind("-d" + dir.string() + "/qtdt-", 0), 0u);
        EXPECT_TRUE(lines[static_cast<size_t>(run2)].ends_with("/qtest.dat"));
        EXPECT_EQ(lines[static_cast<size_t>(run2 + 1)].rfind("-p" + dir.string() + "/qtdt-", 0), 0u);
        EXPECT_TRUE(lines[static_cast<size_t>(run2 + 1)].ends_with("/qtest.ped"));
    }
    EXPECT_EQ(lines[2], "--");
    EXPECT_EQ(lines[5], "-cp");
    EXPECT_EQ(lines[6], "--");
}

TEST_F(SerialMarkerModels, ProgramPathsFoundOnceWhenTheRunStarts) {
    const std::string fbat = WriteProgram(dir / "fbat", "exit 0\n");
    const std::string qtdt = WriteProgram(dir / "qtdt", "exit 0\n");
    const std::string plain = (dir / "plain.txt").string();
    { std::ofstream(plain) << "not a program"; }
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    m.variant.m_settings[12] = m.variant.m_settings[13] = 1;  // words 13 (QTDT) and 14 (FBAT)
    fs::current_path(dir);  // the default names are not here
    struct Case {
        std::string fbatProfile, qtdtProfile, answer;
        std::string fbat, qtdt;
        int questions;
        std::string fbatStored, qtdtStored;  // the profile afterwards
    };
    // A file that is no program is asked for again; an answer is trimmed and kept in the
    // profile, but used only when it is a program.
    const Case cases[] = {
        {fbat, qtdt, "", fbat, qtdt, 0, fbat, qtdt},
        {plain, qtdt, "  " + fbat + "  ", fbat, qtdt, 1, fbat, qtdt},
        {"", "", "", "", "", 2, "", ""},
        {fbat, "", plain, fbat, "", 1, fbat, plain},
    };
    for (const Case& c : cases) {
        SetFbatProgram("");
        SetQtdtProgram("");
        SetProfile(nullptr);
        GetProfile().WriteProfileString(kProfileAdditional, kFbatPathKey, c.fbatProfile);
        GetProfile().WriteProfileString(kProfileAdditional, kQtdtPathKey, c.qtdtProfile);
        RecordingHost h;
        h.pathAnswer = c.answer;
        const OutsideProgramPaths paths = FindOutsidePrograms(doc, h);
        const std::string label = c.fbatProfile + "|" + c.qtdtProfile + "|" + c.answer;
        EXPECT_EQ(paths.fbat, c.fbat) << label;
        EXPECT_EQ(paths.qtdt, c.qtdt) << label;
        EXPECT_TRUE(paths.intervalLinkage.empty()) << label;
        EXPECT_EQ(h.pathQuestions, c.questions) << label;
        EXPECT_TRUE(h.messages.empty()) << label;
        EXPECT_EQ(GetProfile().GetProfileString(kProfileAdditional, kFbatPathKey, ""), c.fbatStored) << label;
        EXPECT_EQ(GetProfile().GetProfileString(kProfileAdditional, kQtdtPathKey, ""), c.qtdtStored) << label;
    }
    fs::current_path(startDir);
    // A path the sample view's switch found is taken as it is, without the profile.
    SetFbatProgram(fbat);
    SetProfile(nullptr);
    RecordingHost h;
    EXPECT_EQ(FindOutsidePrograms(doc, h).fbat, fbat);
    EXPECT_EQ(h.pathQuestions, 1);  // QTDT's
    // Models that ask for neither program ask nothing.
    m.variant.m_settings[12] = m.variant.m_settings[13] = 0;
    RecordingHost quiet;
    const OutsideProgramPaths none = FindOutsidePrograms(doc, quiet);
    EXPECT_EQ(quiet.pathQuestions, 0);
    EXPECT_TRUE(none.fbat.empty() && none.qtdt.empty() && none.intervalLinkage.empty());

    EXPECT_FALSE(IsExecutableProgram(dir.string()));
    EXPECT_FALSE(IsExecutableProgram(plain));
    EXPECT_FALSE(IsExecutableProgram((dir / "none").string()));
    EXPECT_FALSE(IsExecutableProgram(""));
    EXPECT_TRUE(IsExecutableProgram(fbat));
}

// ---- Interval linkage

TEST_F(SerialMarkerModels, IntervalLinkageReadsTheProgramsEstimates) {
    std::ostringstream out;
    const double lh[5] = {0.5, 0.25, 0.2, 0.125, 0.1};
    for (int h = 0; h < 5; ++h) {
        out << "LH hypothesis " << h << ": LH=" << lh[h] << "; iterations 3\r\nFinal estimates\r\n";
        for (int e = 0; e < 8; ++e) out << (10 * h + e + 0.5) << "\r\n";
        out << "\r\n";
    }
    out << "2*ln(hyp1/hyp0)= 3.2500\r\n";
    { std::ofstream(dir / "eil-out.txt", std::ios::binary) << out.str(); }
    const std::string eil =
        WriteProgram(dir / "eil", "echo \"$#\" > '" + (dir / "eil-args.txt").string() +
                                      "'\n"
                                      "test -f FileStart.txt && test -f ped.txt && test -f mark.txt || exit 3\n"
                                      "cp '" + (dir / "eil-out.txt").string() + "' out.out\n");
    const std::string silent = WriteProgram(dir / "eil-silent", "exit 0\n");

    CComputeModel& m = AddMarkerModel(kSerialIntervalLinkage, "Gen1", 0, 4);
    auto& w = m.variant.m_settings;
    w[8] = kCodeIntervalLinkage;
    w[0] = 1;                  // word 1: one trait
    w[2] = 10000000;           // word 3: fraction 0.1
    w[9] = Key("Gen1");        // word 10
    w[10] = Key("Gen2");       // word 11
    w[12] = 1;                 // word 13: equal variances
    w[14] = Key(kSimTraitName);  // word 15
    const int32_t map[4] = {0, 8, -1, -4};
    for (int i = 0; i < 4; ++i) m.paramMap[i] = map[i];

    MarkerRun run(doc, host);
    run.programs->SetPaths({"", "", eil});
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(ReadLines(dir / "eil-args.txt"), std::vector<std::string>{"0"});
    const COptim& o = *run.iterationOptim;
    EXPECT_DOUBLE_EQ(o.m_values[0], std::log(0.5));
    EXPECT_DOUBLE_EQ(o.m_values[1], std::log(0.25));
    EXPECT_DOUBLE_EQ(o.m_values[2], std::log(0.125));
    EXPECT_DOUBLE_EQ(o.m_values[3], std::log(0.1));
    EXPECT_DOUBLE_EQ(o.m_values[4], 3.25);
    EXPECT_DOUBLE_EQ(o.m_lnL, 3.25);
    EXPECT_DOUBLE_EQ(o.m_values60[0], 0.5);
    EXPECT_DOUBLE_EQ(o.m_values60[8], 10.5);   // hypothesis 1's first estimate
    EXPECT_DOUBLE_EQ(o.m_values60[16], 30.5);  // hypothesis 2 is skipped
    run.StoreResult(m, false);
    const CResult* r = run.currentIteration->FindResult(m.modelId);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->values, (std::vector<double>{0.5, 10.5, std::log(0.25), 3.25}));
    EXPECT_EQ(r->auxValue, kMissingDouble);

    // A program that gives no likelihood, or none usable: the model fails.
    run.programs->SetPaths({"", "", silent});
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed);
    EXPECT_GE(run.iterationOptim->m_lnL, kMissingDouble);
    run.programs->SetPaths({"", "", ""});
    EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelFailed);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(boxes.empty());
}

// ---- The library's own fits

// Marker segregation on the gene's own marker (Gen1) recovers the trait model's genotype
// effects, and its derived values follow the fit.
TEST_F(SerialMarkerModels, MarkerSegregationFitsTheGenesEffects) {
    CComputeModel& m = AddMarkerModel(kSerialMarkerSegregation, "Gen1");
    CSerialRun run(doc, host);
    run.PrepareSample(0);
    const int32_t r = run.RunModel(m, run.currentIteration.get(), 0);
    ASSERT_TRUE(r == CSerialRun::kModelDone || r == 3) << r;
    const COptim& o = *run.iterationOptim;
    const CSimulModel& sm = doc.simulModel;
    for (int g = 0; g < 3; ++g) EXPECT_NEAR(o.m_values[static_cast<size_t>(2 + g)], sm.genotypeEffect[0][g], 0.3) << g;
    EXPECT_LT(o.m_lnL, 0.0);
    EXPECT_DOUBLE_EQ(o.m_values[15], (o.m_values[2] - o.m_values[4]) / 2);
    const double se2 = o.m_stdErrors[2], se4 = o.m_stdErrors[4], c = o.m_correlations[12];
    ASSERT_GT(se2, 0.0);
    ASSERT_GT(se4, 0.0);
    EXPECT_NEAR(o.m_values[16], std::sqrt(se2 * se2 + se4 * se4 - 2 * se2 * se4 * c) / 2, 1e-12);
    EXPECT_GT(o.m_values[17], 0.0);
    EXPECT_LT(o.m_values[17], 1.0);
    EXPECT_EQ(NuclearGlobNumber, nullptr);
}

// Model-based linkage runs the library's linkage on the marker's own tables and maximises
// what the model's linkage flags mark: the recombination fraction leaves its start of 0.25
// for the maximum of the likelihood over a grid of fractions evaluated with nothing
// estimated; the allele frequency, not marked, stays.
TEST_F(SerialMarkerModels, LinkageRunsTheLibrarysLinkage) {
    CComputeModel& m = AddMarkerModel(kSerialLinkage, "Gen2", 0, 3);
    m.variant.m_settings[10] = 2;  // word 11: alleles
    m.variant.m_settings[12] = 1;  // word 13: the small haplotype model
    auto row = [&m](int r, double value, double step, double lower, double upper) {
        ParamDef& d = m.variant.m_rows[static_cast<size_t>(r)];
        d.position = r;
        d.estimate = step > 0 ? 1 : 0;
        d.value = value;
        d.step = step;
        d.lower = lower;
        d.upper = upper;
        d.link = 0;  // a linkage row of the window's model: link 0 (-1 is a row fixed there)
        d.slot = r - 50;
    };
    for (int r = 50; r <= 106; ++r) row(r, 0.0, 0.0, 0.0, 0.0);
    row(50, 0.25, 0.05, 0.0, 0.5);  // the recombination fraction
    row(53, 0.5, 0.01, 0.0, 1.0);   // the allele frequency
    // The window's maximise flags: the recombination fraction only.
    m.variant.m_flags60.fill(0);
    m.variant.m_flags60[0] = 1;
    const int32_t map[3] = {0, 3, -1};
    std::copy(map, map + 3, m.paramMap);
    CSerialRun run(doc, host);
    run.PrepareSample(0);
    ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    const COptim& o = *run.iterationOptim;
    EXPECT_LT(o.m_lnL, 0.0);
    EXPECT_GT(o.m_lnL, -1e6);
    run.StoreResult(m, false);
    const CResult* stored = run.currentIteration->FindResult(m.modelId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->values[0], o.m_values60[0]);
    EXPECT_EQ(stored->values[1], 0.5);
    EXPECT_EQ(stored->values[2], o.m_values[0]);  // -1: the segregation slot 0
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    const double theta = stored->values[0], lnL = stored->lnL;
    EXPECT_NE(theta, 0.25);

    // The likelihood at fractions 0, 0.025, ..., 0.5 with nothing marked for estimation.
    m.variant.m_flags60[0] = 0;
    double best = -1e300, bestTheta = -1.0;
    for (int g = 0; g <= 20; ++g) {
        m.variant.m_rows[50].value = 0.025 * g;
        ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone) << g;
        EXPECT_EQ(run.iterationOptim->m_values60[0], 0.025 * g);
        if (run.iterationOptim->m_lnL > best) best = run.iterationOptim->m_lnL, bestTheta = 0.025 * g;
    }
    EXPECT_GE(lnL, best - 1e-4);
    EXPECT_NEAR(theta, bestTheta, 0.025);
}

// ---- Whole runs

// A statistics-only run counts the transmission tests' P-values at or below the level: on
// the gene's own marker the t test, the chi-square and the regression's F test of every
// replicate.
// The library's linkage on the simulated marker: a run it refuses (an ascertainment
// correction, which it does not support) fails this model only, and the run's stop word
// stays clear for the models and iterations that follow; its derivatives (source -1) are
// slopes of the linkage likelihood at the start.
TEST_F(SerialMarkerModels, LinkageThroughTheLibraryFailedOrDifferentiated) {
    struct Case {
        const char* name;
        int32_t ascertainment, source, result;
    };
    for (const Case c : {Case{"refused", 1, 0, CSerialRun::kModelFailed}, Case{"derivatives", 0, -1, CSerialRun::kModelDone}}) {
        SCOPED_TRACE(c.name);
        CComputeModel& m = AddMarkerModel(kSerialLinkage, "Gen2", c.source, 3);
        m.variant.m_settings[1] = c.ascertainment;  // word 2
        m.variant.m_settings[10] = 2;                // word 11: alleles
        m.variant.m_settings[12] = 1;                // word 13: the small haplotype model
        for (int r = 50; r <= 106; ++r) {
            ParamDef& d = m.variant.m_rows[static_cast<size_t>(r)];
            d = ParamDef{};
            d.position = r;
            d.slot = r - 50;
        }
        auto row = [&m](int r, double value, double step, double upper) {
            ParamDef& d = m.variant.m_rows[static_cast<size_t>(r)];
            d.estimate = step > 0 ? 1 : 0;
            d.value = value;
            d.step = step;
            d.upper = upper;
        };
        row(50, 0.25, 0.05, 0.5);  // the recombination fraction
        row(53, 0.5, 0.0, 1.0);    // the allele frequency
        const int32_t map[3] = {0, 3, -1};
        std::copy(map, map + 3, m.paramMap);
        for (double& a : doc.analogues) a = 0.0;
        doc.analogues[0] = 0.3;
        for (int s : {2, 3, 4}) doc.analogues[s] = m.variant.m_rows[static_cast<size_t>(s + 1)].value;
        doc.analogues[8] = doc.analogues[9] = doc.analogues[10] = 1.0;
        doc.analogues[27] = 1.0;
        doc.analogues[28] = 0.5;
        CSerialRun run(doc, host);
        run.PrepareSample(0);
        EXPECT_EQ(run.RunModel(m, run.currentIteration.get(), 0), c.result);
        EXPECT_EQ(run.cancelWord.load(), 0);
        EXPECT_EQ(NuclearGlobNumber, nullptr);
        if (c.source != -1) continue;
        run.StoreResult(m, false);
        const CResult* stored = run.currentIteration->FindResult(m.modelId);
        ASSERT_NE(stored, nullptr);
        EXPECT_LT(stored->lnL, 0.0);
        for (double v : stored->values) {
            EXPECT_LT(std::fabs(v), 1e6);
            EXPECT_NE(v, 0.0);
        }
    }
}

TEST_F(SerialMarkerModels, AStatisticsOnlyRunCountsTheTestsPValues) {
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen1", 10);
    doc.statisticsOnly = 1;
    doc.seance.level = 0.05;
    MarkerRun run(doc, host);
    run.iterationsLeft = 4;
    g_bSimulRunning = 1;
    doc.runningMark = 1;
    EXPECT_EQ(run.Execute(), 0);
    run.OnSimulationDone(run.EndReason());
    EXPECT_EQ(host.Count(kMsgSimulationFinished), 1);
    EXPECT_EQ(doc.seance.nIterations, 4);
    EXPECT_TRUE(doc.seance.iterations.empty());
    const CObligStat* c = doc.seance.FindObligStat(m.modelId);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->counts.size(), 3u);
    EXPECT_EQ(c->counts[0], 4);  // value 12, the t test
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_TRUE(KernelIsEmpty() || NuclearGlobNumber == nullptr);
}

// An ordinary run stores every model's result in every iteration and keeps them in the
// saved file: the transmission tests, a marker segregation and an interval linkage whose
// program is a script.
TEST_F(SerialMarkerModels, ARunStoresTheMarkerModelsResults) {
    std::ostringstream out;
    for (int h = 0; h < 5; ++h) {
        out << "LH " << h << ": LH=0.5;\r\nFinal\r\n";
        for (int e = 0; e < 8; ++e) out << (e + 0.5) << "\r\n";
        out << "\r\n";
    }
    out << "2*ln(hyp1/hyp0)= 1.5\r\n";
    { std::ofstream(dir / "eil-out.txt", std::ios::binary) << out.str(); }
    const std::string eil = WriteProgram(dir / "eil", "cp '" + (dir / "eil-out.txt").string() + "' out.out\n");
    GetProfile().WriteProfileString(kProfileAdditional, kEilPathKey, eil);

    CComputeModel& tdt = AddMarkerModel(kSerialTdt, "Gen2", 20);
    CComputeModel& seg = AddMarkerModel(kSerialMarkerSegregation, "Gen1", 0, 18);
    CComputeModel& il = AddMarkerModel(kSerialIntervalLinkage, "Gen1", 0, 2);
    auto& w = il.variant.m_settings;
    w[8] = kCodeIntervalLinkage;
    w[0] = 1;
    w[2] = 10000000;
    w[9] = Key("Gen1");
    w[10] = Key("Gen2");
    w[12] = 1;
    w[14] = Key(kSimTraitName);
    il.paramMap[0] = 0;
    il.paramMap[1] = -4;

    CSerialRun run(doc, host);
    run.iterationsLeft = 3;
    g_bSimulRunning = 1;
    doc.runningMark = 1;
    EXPECT_EQ(run.Execute(), 0);
    run.OnSimulationDone(run.EndReason());
    EXPECT_EQ(host.pathQuestions, 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
    ASSERT_EQ(doc.seance.iterations.size(), 3u);
    for (const auto& it : doc.seance.iterations) {
        const CResult* t = it->FindResult(tdt.modelId);
        const CResult* s = it->FindResult(seg.modelId);
        const CResult* i = it->FindResult(il.modelId);
        ASSERT_TRUE(t != nullptr && s != nullptr && i != nullptr);
        EXPECT_EQ(t->lnL, kMissingDouble);
        EXPECT_LT(t->values[0], kMissingDouble);  // the upper threshold
        EXPECT_LE(t->values[1], t->values[0]);
        EXPECT_EQ(t->values[15], kMissingDouble);  // no FBAT asked for
        EXPECT_LT(s->lnL, 0.0);
        EXPECT_DOUBLE_EQ(s->values[15], (s->values[2] - s->values[4]) / 2);
        EXPECT_EQ(i->values, (std::vector<double>{0.5, 1.5}));
        EXPECT_EQ(i->lnL, 1.5);
    }
    // The saved file has them too.
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(doc.GetPathName()));
    ASSERT_EQ(again.seance.iterations.size(), 3u);
    EXPECT_EQ(again.seance.iterations[2]->FindResult(il.modelId)->values, (std::vector<double>{0.5, 1.5}));
}

// ---- A transmission test under the null hypothesis

using SerialTdtNull = MarkerFixture;

// 200 replicates of 100 nuclear families; the marker Gen2 is unlinked to the trait's gene:
// the t test's P-value (value 12) is at or below 0.05 in about 5 % of them.
TEST_F(SerialTdtNull, TTestHoldsItsLevel) {
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen2", 10);
    MarkerRun run(doc, host);
    constexpr int kReplicates = 200;
    int valid = 0, significant = 0;
    for (int r = 0; r < kReplicates; ++r) {
        run.PrepareSample(0);
        ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone) << r;
        const double p = run.iterationOptim->m_values60[12];
        if (p >= 0.0 && p <= 1.0) {
            ++valid;
            if (p <= 0.05) ++significant;
        }
        run.FreeRunObjects();
        run.currentIteration.reset();
    }
    ASSERT_GE(valid, 190);
    const double share = static_cast<double>(significant) / valid;
    const double se = std::sqrt(0.05 * 0.95 / valid);
    EXPECT_LE(std::fabs(share - 0.05), 3.0 * se) << significant << " of " << valid;
}

// The same test on the trait's own gene finds it in most replicates: the null test above
// holds its level because the test works, not because it never rejects.
TEST_F(SerialTdtNull, TheTraitsGeneIsFound) {
    CComputeModel& m = AddMarkerModel(kSerialTdt, "Gen1", 10);
    MarkerRun run(doc, host);
    constexpr int kReplicates = 20;
    int significant = 0;
    for (int r = 0; r < kReplicates; ++r) {
        run.PrepareSample(0);
        ASSERT_EQ(run.RunModel(m, run.currentIteration.get(), 0), CSerialRun::kModelDone) << r;
        const double p = run.iterationOptim->m_values60[12];
        if (p >= 0.0 && p <= 0.05) ++significant;
        run.FreeRunObjects();
        run.currentIteration.reset();
    }
    EXPECT_GE(significant, kReplicates / 2);
}

}  // namespace

namespace {

// A linkage model built on a segregation model of the study takes that model's estimates of
// the iteration as the initial values of its segregation slots, each within its limits.
TEST_F(SerialMarkerModels, LinkageStartsFromItsSegregationModelsEstimates) {
    CComputeModel& seg = serial_test::AddSegregationModel(doc, "Seg");
    seg.nMap = 7;
    seg.paramMap[5] = 9;
    seg.paramMap[6] = 10;
    CComputeModel& link = AddMarkerModel(kSerialLinkage, "Gen2", seg.modelId, 3);
    // Slots 9 and 10 (rows 13, 14) are fixed at 1; slot 9 still takes a start (link -2).
    link.variant.m_rows[13].link = -2;
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    // The segregation model's estimates for slots 0, 2, 3, 4, 8, 9 and 10; slot 4's lies
    // outside the limits of -20 and 20 (row 5) and starts on the nearer one.
    auto r = std::make_unique<CResult>();
    r->modelId = seg.modelId;
    r->SetValues({0.35, 1.5, 2.5, 25.0, 9.0, 2.0, 3.0});
    run.currentIteration->AddResult(std::move(r));
    std::vector<double> seen;
    run.markerRun = [&](CComputeModel&, COptim& o) {
        seen.assign(o.m_values.begin(), o.m_values.end());
        o.m_lnL = -50.0;
        return 0;
    };
    ASSERT_EQ(run.RunModel(link, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    ASSERT_EQ(seen.size(), 30u);
    const struct {
        int slot;
        double value;
    } want[] = {{0, 0.35}, {2, 1.5}, {3, 2.5}, {4, 20.0}, {8, 9.0}, {9, 2.0}, {10, 1.0}};
    for (const auto& w : want) EXPECT_DOUBLE_EQ(seen[static_cast<size_t>(w.slot)], w.value) << w.slot;
}

// A linkage model set to start from the derivatives (a file can say so; no window offers
// it) stores the slopes of its own likelihood, the linkage one, for each value it records:
// its linkage parameters (entries s >= 0) around the values it carries, its segregation slots
// (entries -(s + 1)) around the trait model's true values in a study and, having no trait
// model, around the values it carries in a marker set. A slope is the mean of the forward and
// backward quotients (step h of slot 0, 0.05) whose point lies within the value's limits.
TEST_F(SerialMarkerModels, LinkageModelDerivativesAreTheSlopesOfItsLikelihood) {
    // L = 3 x0 - 2 x0^2 + 4 x3 + 5 y2 + 7 y0 (x the 60-slot linkage values, y the 30 slots).
    const auto likelihood = [](const COptim& o) {
        const double x0 = o.m_values60[0], x3 = o.m_values60[3];
        return 3.0 * x0 - 2.0 * x0 * x0 + 4.0 * x3 + 5.0 * o.m_values[2] + 7.0 * o.m_values[0];
    };
    struct Case {
        const char* name;
        bool markerSet;
        double x0;          // linkage parameter 0 (limits 0 and 0.5)
        double lnL;         // L at the start
        double slope0;      // of x0: central 3 - 4 x0, or backward 3 - 4 x0 + 2h near the limit
        int evaluations;
    };
    // Study: y2 = -0.5, y0 = 0.3 (the analogues). Marker set: y2 = -1, y0 = 0.4 (its rows).
    const Case cases[] = {
        {"study", false, 0.2, 0.6 - 0.08 + 1.6 - 2.5 + 2.1, 2.2, 9},
        {"marker set, x0 near its upper limit", true, 0.48, 1.44 - 0.4608 + 1.6 - 5.0 + 2.8, 1.18, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComputeModel& link = AddMarkerModel(kSerialLinkage, "Gen2", -1, 4);
        const int32_t map[4] = {0, 3, -3, -1};
        std::copy(map, map + 4, link.paramMap);
        auto linkageRow = [&](int f, double value, double upper) {
            ParamDef& d = link.variant.m_rows[static_cast<size_t>(50 + f)];
            d.position = 50 + f;
            d.value = value;
            d.step = 0.01;
            d.lower = 0.0;
            d.upper = upper;
            d.constraintCode = 1;
        };
        linkageRow(0, c.x0, 0.5);
        linkageRow(3, 0.4, 1.0);
        for (double& a : doc.analogues) a = 0.0;
        doc.analogues[0] = 0.3;
        doc.analogues[2] = -0.5;
        MarkerRun run(doc, host);
        run.markerSet = c.markerSet;
        run.PrepareSample(0);
        int evaluations = 0;
        run.markerRun = [&](CComputeModel&, COptim& o) {
            ++evaluations;
            // Every run only evaluates.
            for (double step : o.m_steps) EXPECT_EQ(step, 0.0);
            for (double step : o.m_steps60) EXPECT_EQ(step, 0.0);
            EXPECT_NE(NuclearGlobNumber, nullptr);
            o.m_lnL = likelihood(o);
            return 0;
        };
        ASSERT_EQ(run.RunModel(link, run.currentIteration.get(), 0), CSerialRun::kModelDone);
        EXPECT_EQ(run.optimiserCalls, 0);
        EXPECT_EQ(evaluations, c.evaluations);
        EXPECT_EQ(NuclearGlobNumber, nullptr);
        run.StoreResult(link, false);
        const CResult* stored = run.currentIteration->FindResult(link.modelId);
        ASSERT_NE(stored, nullptr);
        ASSERT_EQ(stored->values.size(), 4u);
        EXPECT_NEAR(stored->values[0], c.slope0, 1e-9);
        EXPECT_NEAR(stored->values[1], 4.0, 1e-9);
        EXPECT_NEAR(stored->values[2], 5.0, 1e-9);
        EXPECT_NEAR(stored->values[3], 7.0, 1e-9);
        EXPECT_NEAR(stored->lnL, c.lnL, 1e-9);
    }
}

// A linkage model whose start has no likelihood forms no slopes: its values are missing.
TEST_F(SerialMarkerModels, LinkageDerivativesWithoutAStartingLikelihoodAreMissing) {
    CComputeModel& link = AddMarkerModel(kSerialLinkage, "Gen2", -1, 2);
    const int32_t map[2] = {0, -3};
    std::copy(map, map + 2, link.paramMap);
    ParamDef& d = link.variant.m_rows[50];
    d.position = 50;
    d.value = 0.2;
    d.upper = 0.5;
    MarkerRun run(doc, host);
    run.PrepareSample(0);
    int evaluations = 0;
    run.markerRun = [&](CComputeModel&, COptim&) { return ++evaluations, CSerialRun::kModelFailed; };
    ASSERT_EQ(run.RunModel(link, run.currentIteration.get(), 0), CSerialRun::kModelDone);
    EXPECT_EQ(evaluations, 1);
    run.StoreResult(link, false);
    const CResult* stored = run.currentIteration->FindResult(link.modelId);
    ASSERT_NE(stored, nullptr);
    for (double v : stored->values) EXPECT_EQ(v, kMissingDouble);
    EXPECT_EQ(stored->lnL, kMissingDouble);
}

}  // namespace
