// Simulation documents whose iterations carry P-values, without a screen: model "T" records
// one P-value per test in every iteration, so the tests of a joint distribution are "[T.1]",
// "[T.2]", ... and the P-values the test chooses are what the distribution sees.
#pragma once
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "serial/jointdistrib.h"
#include "tests/simul/simdoc_fixture.h"
#include "traits/mathform.h"

namespace orv_jointtest {

using namespace orv;
using namespace orv_simtest;

// Model "T" (id) with one value per test and an iteration per row of table.
inline void AddPValueIterations(CSimulDoc& doc, int32_t id, const std::vector<std::vector<double>>& table) {
    const size_t tests = table.empty() ? 1 : table[0].size();
    if (doc.FindModel(id) == nullptr) AddModel(doc, id == 1 ? "T" : "U", id, 0, std::vector<int32_t>(tests, 2));
    for (const auto& row : table) {
        auto it = std::make_unique<CIteration>();
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->lnL = -10.0;
        r->SetValues(row);
        it->AddResult(std::move(r));
        doc.seance.AddIteration(std::move(it));
    }
}

// count rows of tests P-values drawn from a seeded stream.
inline std::vector<std::vector<double>> RandomTable(uint32_t seed, int count, int tests) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<double>> table(static_cast<size_t>(count), std::vector<double>(static_cast<size_t>(tests)));
    for (auto& row : table)
        for (double& p : row) p = u(gen);
    return table;
}

inline std::vector<std::string> TestTexts(int tests) {
    std::vector<std::string> t;
    for (int k = 1; k <= tests; ++k) t.push_back("[T." + std::to_string(k) + "]");
    return t;
}

// A distribution of the tests "[T.1]".."[T.n]" in the document's statistics; built over
// the document's iterations when build is true (as a finished build leaves it).
inline CJointDistrib* AddJoint(CSimulDoc& doc, int tests, bool build, const std::string& name = "J") {
    auto j = std::make_unique<CJointDistrib>();
    j->name = name;
    j->id = doc.nextTestId++;
    for (const std::string& t : TestTexts(tests)) j->formulas.push_back(std::make_unique<CMathForm>(t));
    if (build) {
        if (j->Initialize(&doc, doc.seance.nIterations) == 1) j->initialised = 1;
    } else {
        j->nTests = tests;
    }
    doc.statValues.push_back(std::move(j));
    return static_cast<CJointDistrib*>(doc.statValues.back().get());
}

}  // namespace orv_jointtest
