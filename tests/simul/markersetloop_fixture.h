// A source sample and its marker set for the marker-set run tests: three nuclear families
// (father, mother, two children) in pedigrees F1, F2, F3.
//
//  row ped  S1  S2   X1    X2    X3 (tied)
//   0  F1   -1   1   A/A   A/B   A/B
//   1  F1    0  -1   A/B   A/A   A/B
//   2  F1    1   0   A/A   A/A   A/A
//   3  F1   -1   1   A/B   A/B   B/B
//   4  F2    0  -1   A/B   A/A   A/A
//   5  F2    1   0   B/B   A/A   B/B
//   6  F2   -1   1   B/B   A/A   A/B
//   7  F2    0  -1   A/B   -     A/B
//   8  F3    1   0   A/A   B/B   A/B
//   9  F3   -1   1   A/A   A/B   A/B
//  10  F3    0  -1   A/A   A/B   A/B
//  11  F3    1   0   A/A   B/B   A/B
//
// S1, S2: mean 0, variance 8/11 (standardised). Allele counts by hand: X1 A 16, B 8 (minor
// B, 1/3); X2 A 14, B 8 of 22 (minor B, 4/11); X3 A 12, B 12 (tied: minor A, 1/2).
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "optim/optim.h"
#include "serial/analysismodels.h"
#include "serial/models.h"
#include "serial/pedigreesets.h"
#include "serial/serialclasses.h"
#include "simul/markersetdoc.h"
#include "simul/markersetloop.h"
#include "tests/sample/smp_fixture.h"
#include "tests/simul/markerset_fixture.h"
#include "tests/simul/serialrun_fixture.h"

namespace orv::markersetrun_test {

using namespace orv;

inline const std::vector<std::vector<std::string>> kMarkerGenotypes = {
    {"A/A", "A/B", "A/A", "A/B", "A/B", "B/B", "B/B", "A/B", "A/A", "A/A", "A/A", "A/A"},
    {"A/B", "A/A", "A/A", "A/B", "A/A", "A/A", "A/A", "", "B/B", "A/B", "A/B", "B/B"},
    {"A/B", "A/B", "A/A", "B/B", "A/A", "B/B", "A/B", "A/B", "A/B", "A/B", "A/B", "A/B"},
};
inline const std::vector<float> kS1 = {-1, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0, 1};
inline const std::vector<float> kS2 = {1, -1, 0, 1, -1, 0, 1, -1, 0, 1, -1, 0};

inline void AddFamilies(CVesku1Doc& doc) {
    int32_t pedigree = 1;
    for (const char* code : {"F1", "F2", "F3"}) {
        smptest::AddPerson(doc, code, "1", "", "", 1, 1, pedigree, 1, 0, 0);
        smptest::AddPerson(doc, code, "2", "", "", 2, 1, pedigree, 2, 0, 0);
        smptest::AddPerson(doc, code, "3", "1", "2", 1, 1, pedigree, 3, 1, 2);
        smptest::AddPerson(doc, code, "4", "1", "2", 2, 1, pedigree, 4, 1, 2);
        ++pedigree;
    }
    for (const char* code : {"F1", "F2", "F3"}) smptest::AddPedigree(doc, code, 4);
    smptest::BuildStructure(doc);
}

inline void MakeRunSource(CVesku1Doc& src) {
    AddFamilies(src);
    smptest::AddTrait<float>(src, 1, TraitChar::kReal, "S1", kS1, kMissingFloat);
    smptest::AddTrait<float>(src, 2, TraitChar::kReal, "S2", kS2, kMissingFloat);
    const char* names[3] = {"X1", "X2", "X3"};
    for (int k = 0; k < 3; ++k) markersettest::AddMarker(src, 3 + k, names[k], {"A", "B"}, kMarkerGenotypes[k]);
}

// A run whose optimiser and marker runs are a script (default: lnL -100, code 0).
class ScriptedSetRun : public CMarkerSetRun {
public:
    using CMarkerSetRun::CMarkerSetRun;
    ~ScriptedSetRun() override { Shutdown(); }
    std::function<int32_t(COptim&)> optimiser;
    int optimiserCalls = 0;
    int32_t RunOptimiser(COptim& o) override {
        ++optimiserCalls;
        if (optimiser) return optimiser(o);
        o.m_lnL = -100.0;
        return 0;
    }
    int32_t RunMarkerModel(CComputeModel&, COptim& o) override { return RunOptimiser(o); }
};

// A model of the given kind and analysis code on the trait, its marker field (word 10) the
// marker's key, recording one value.
inline CComputeModel& AddModel(CMarkerSetDoc& set, std::vector<std::unique_ptr<CComputeModel>>& list, int32_t kind,
                               int32_t code, const std::string& trait, int32_t markerKey = 0) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName("M" + std::to_string(set.lastModelId + 1));
    serial_test::StageSegregationRows(m->variant);
    m->variant.m_settings[8] = code;
    m->variant.m_settings[9] = markerKey;
    m->modelId = ++set.lastModelId;
    m->traitName = trait;
    m->secondName = "none";
    m->kind = kind;
    m->nMap = 1;
    m->paramMap[0] = 0;
    list.push_back(std::move(m));
    return *list.back();
}

class MarkerSetRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        char templ[] = "/tmp/orv-setrun-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        Fresh();
    }
    void TearDown() override {
        doc.reset();
        src.reset();
        std::filesystem::remove_all(dir);
        g_bSimulRunning = 0;
    }
    // A new source and set (the tables of cases start each case with one).
    void Fresh() {
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        g_nLastAutosave = 0;
        host.messages.clear();
        host.counters.clear();
        doc.reset();
        src = std::make_unique<CVesku1Doc>();
        doc = std::make_unique<CMarkerSetDoc>();
        std::filesystem::remove(dir / "screen.set");
        std::filesystem::remove(dir / "screenb.set");
        MakeRunSource(*src);
        src->SetPathName((dir / "source.smp").string());
        MarkerSetEntries entries;
        ASSERT_EQ(BuildMarkerSetSample(*src, *doc, entries), "");
        for (auto& m : entries.markers) doc->markerList.push_back(std::move(m));
        for (auto& t : entries.traits) doc->traitEntries.push_back(std::move(t));
        ASSERT_EQ(doc->markerList.size(), 3u);
        ASSERT_EQ(doc->traitEntries.size(), 2u);
        for (auto& m : doc->markerList) m->m_strSecondName = "1";
        doc->sourceSample = src.get();
        doc->sourcePath = src->GetPathName();
        doc->SetPathName((dir / "screen.set").string());
    }
    // The worker's body on this thread, as Start leaves the token and the marks.
    int32_t RunHere(CMarkerSetRun& run) {
        run.iterationsLeft = CMarkerSetRun::RemainingIterations(*doc);
        g_bSimulRunning = 1;
        doc->runningMark = 1;
        src->m_bSerialRunning = 1;
        const int32_t r = run.Execute();
        run.OnSimulationDone(run.EndReason());
        return r;
    }
    int32_t Key(const char* name) const { return doc->FindTraitKey(name); }
    const int32_t* Column(const char* name) const {
        const TraitChar* t = doc->GetTrait(doc->FindTraitKey(name));
        return t == nullptr ? nullptr : doc->ptextmas[static_cast<size_t>(t->m_nSlot)].get();
    }
    // The source marker "Marker1" holds now (-1 none of them).
    int32_t MarkerInMarker1() const {
        const int32_t* m1 = Column("Marker1");
        for (int k = 0; k < 3; ++k) {
            const TraitChar* t = src->GetTrait(3 + k);
            const int32_t* c = src->ptextmas[static_cast<size_t>(t->m_nSlot)].get();
            if (m1 != nullptr && std::equal(c, c + 12, m1)) return k;
        }
        return -1;
    }
    // The trait "Trait" holds now (0 S1, 1 S2).
    int32_t TraitInTrait() const {
        const TraitChar* t = doc->GetTrait(doc->FindTraitKey("Trait"));
        return doc->pxmas[static_cast<size_t>(t->m_nSlot)][0] == kS1[0] ? 0 : 1;
    }

    std::filesystem::path dir;
    std::unique_ptr<CVesku1Doc> src;
    std::unique_ptr<CMarkerSetDoc> doc;
    serial_test::RecordingHost host;
};

}  // namespace orv::markersetrun_test
