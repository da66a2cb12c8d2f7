// A document that keeps serial results for the record tests: a sample document with a
// serial analysis (its CSeance), a list of analysis models as the formula engine sees them
// and a list of likelihood-ratio tests. Results are added per iteration by hand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/text.h"
#include "sample/vesku1doc.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "serial/serialclasses.h"
#include "tests/sample/bytes_builder.h"
#include "traits/serialresults.h"

namespace orv::serialtest {

using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

// One model as the formula engine sees it; FindSerialModel hands out its id, kind, parameter count
// and replicate count, and SerialAnalogChannel reads its channels.
struct TestModel {
    std::string name;
    int32_t id = 0;
    int32_t kind = 0;
    int32_t nParameters = 0;
    int32_t nReplicates = 1;
    // An index past the end of this list gives channel -1, as does an entry stored as -1.
    std::vector<int32_t> channels;  // analogue channel per value index
};

// Serves as both the sample document and the CSerialResults source the formula engine queries;
// each lookup below reads models, tests or seance.iterations, so these must be filled before a
// formula compiles.
class SerialDoc : public CVesku1Doc, public CSerialResults {
public:
    SerialDoc() { RegisterSerialClasses(); }

    CSeance seance;
    std::vector<TestModel> models;
    std::vector<std::unique_ptr<CLHRatio>> tests;

    // An iteration with one result per (model id, lnL, values) entry.
    struct R {
        int32_t model;
        double lnL;
        std::vector<double> values;
        // Defaults to missing, so an entry given without a fourth value has no simulated analogue.
        double aux = kMissingDouble;
    };
    // Results are added in the order given, so several entries with one model id become that
    // model's successive repetitions for FindResultAt.
    CIteration& AddIteration(const std::vector<R>& results) {
        auto it = std::make_unique<CIteration>();
        for (const R& r : results) {
            auto res = std::make_unique<CResult>();
            res->modelId = r.model;
            res->lnL = r.lnL;
            res->auxValue = r.aux;
            res->SetValues(r.values);
            it->AddResult(std::move(res));
        }
        // Taken before the move: the iteration stays on the heap under seance, so the reference
        // stays valid after ownership passes.
        CIteration& ref = *it;
        seance.AddIteration(std::move(it));
        return ref;
    }
    // The returned reference points to a heap object and stays valid when later tests grow the
    // vector.
    CLHRatio& AddTest(const std::string& name, int32_t free, int32_t limited, int32_t df) {
        auto t = std::make_unique<CLHRatio>();
        t->name = name;
        t->freeModelId = free;
        t->limitedModelId = limited;
        t->df = df;
        tests.push_back(std::move(t));
        return *tests.back();
    }

    // Names are compared without case, and the first match wins.
    bool FindSerialModel(const std::string& name, SerialModelInfo& info) const override {
        for (const TestModel& m : models)
            if (EqualNoCase(m.name, name)) {
                info = {m.id, m.kind, m.nParameters, m.nReplicates};
                return true;
            }
        return false;
    }
    int32_t SerialAnalogChannel(int32_t modelId, int32_t valueIndex) const override {
        for (const TestModel& m : models)
            if (m.id == modelId)
                return valueIndex >= 0 && static_cast<size_t>(valueIndex) < m.channels.size()
                           ? m.channels[static_cast<size_t>(valueIndex)]
                           : -1;
        return -1;
    }
    // The loop does not stop at a match, so when two tests share a name the last one added is
    // reported.
    bool FindSerialTest(const std::string& name, SerialTestInfo& info) const override {
        bool found = false;
        for (const auto& t : tests)
            if (EqualNoCase(t->name, name)) {
                info = {t->freeModelId, t->limitedModelId, t->df};
                found = true;
            }
        return found;
    }
    // An unknown model id counts as one result per iteration.
    int32_t SerialReplicates(int32_t modelId) const override {
        for (const TestModel& m : models)
            if (m.id == modelId) return m.nReplicates;
        return 1;
    }
    // Fails for a row outside the iterations or a model without a result at that repetition; the
    // view points into the result's own values.
    bool GetSerialResult(int32_t row, int32_t modelId, int32_t repetition, SerialResultView& out) const override {
        if (row < 0 || static_cast<size_t>(row) >= seance.iterations.size()) return false;
        const CResult* r = seance.iterations[static_cast<size_t>(row)]->FindResultAt(modelId, repetition);
        if (r == nullptr) return false;
        out = {r->values.data(), r->nValues, r->lnL, r->auxValue};
        return true;
    }
    // Rows outside the iterations read as missing rather than failing.
    double GetSerialStatistic(int32_t row, int32_t channel) const override {
        if (row < 0 || static_cast<size_t>(row) >= seance.iterations.size()) return kMissingDouble;
        return GetIterationStatistic(channel, seance.iterations[static_cast<size_t>(row)].get(), 0);
    }
};

// The 228 bytes of a CSimulStat without loci whose doubles are all zero.
inline Bytes EmptyStat() {
    // One int32 and 28 doubles: 4 + 28 × 8 = 228 bytes.
    Bytes b;
    b.i32(0);
    for (int i = 0; i < 28; ++i) b.f64(0.0);
    return b;
}

// Appends the raw bytes of from after those already in to.
inline void Append(Bytes& to, const Bytes& from) { to.b.insert(to.b.end(), from.b.begin(), from.b.end()); }

}  // namespace orv::serialtest
