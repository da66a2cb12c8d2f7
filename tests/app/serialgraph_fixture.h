// A marker set for the serial graph's window tests: markers on two chromosomes at map
// positions from 10 million on, two traits, model "A" with one value per iteration and model
// "B" with four replicates, and the statistics made over them.
#pragma once
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "app/serialgraph.h"
#include "graph_fixture.h"
#include "serial/analysismodels.h"
#include "serial/models.h"
#include "serial/records.h"
#include "serial/statvalue.h"

namespace orv_serialgraphtest {

class SerialGraphAppTest : public orv_graphtest::GraphAppTest {
protected:
    orv::CMarkerSetDoc set;
    std::vector<std::unique_ptr<orv::CStatValue>> stats;

    // markersPerChromosome markers on "1" and on "2" (names "rs<n>"), positions 1e7 + 7.5e5 k;
    // iteration values A = sin-like wave by marker, B replicate w = A + w / 4.
    void MakeSet(int markersPerChromosome, bool twoTraits = true) {
        for (int c = 1; c <= 2; ++c)
            for (int k = 0; k < markersPerChromosome; ++k) {
                auto m = std::make_unique<orv::CMarker>();
                m->m_strName = "rs" + std::to_string(1000 * c + 17 * k);
                m->m_strSecondName = std::to_string(c);
                m->m_dPosition = 1e7 + 7.5e5 * k;
                set.markerList.push_back(std::move(m));
            }
        for (const char* n : twoTraits ? std::vector<const char*>{"S1", "S2"} : std::vector<const char*>{"S1"}) {
            auto t = std::make_unique<orv::CCharCode>();
            t->m_strName = n;
            set.traitEntries.push_back(std::move(t));
        }
        AddModel("A", 1, 1);
        AddModel("B", 2, 4);
        // A's first value is a linkage model's recombination fraction of males (a Greek symbol).
        set.computeModels[0]->kind = orv::kSerialLinkage;
        const size_t T = set.traitEntries.size();
        for (size_t i = 0; i < set.markerList.size() * T; ++i) {
            const double u = static_cast<double>(i / T);
            const double a = 2.0 + std::sin(u / 3.0) + 0.1 * static_cast<double>(i % T);
            auto it = std::make_unique<orv::CIteration>();
            it->AddResult(Result(1, a));
            for (int w = 1; w <= 4; ++w) it->AddResult(Result(2, a + w / 4.0));
            set.seance.AddIteration(std::move(it));
        }
    }
    void AddModel(const char* name, int32_t id, int32_t replicates) {
        auto m = std::make_unique<orv::CComputeModel>();
        m->variant.SetName(name);
        m->modelId = id;
        m->nMap = 1;
        m->paramMap[0] = 1;
        m->nReplicates = replicates;
        set.computeModels.push_back(std::move(m));
    }
    static std::unique_ptr<orv::CResult> Result(int32_t id, double v) {
        auto r = std::make_unique<orv::CResult>();
        r->modelId = id;
        r->SetValues({v});
        r->lnL = -10;
        return r;
    }
    orv::CStatValue* Stat(const std::string& name, const std::string& filter, const std::string& red,
                          const std::string& green) {
        auto s = std::make_unique<orv::CStatValue>();
        s->name = name;
        s->SetFilter(std::make_unique<orv::CMathForm>(filter));
        s->SetValueFormula(std::make_unique<orv::CMathForm>(red), 0);
        s->SetValueFormula(std::make_unique<orv::CMathForm>(green), 1);
        stats.push_back(std::move(s));
        return stats.back().get();
    }
    // The serial graphs among the main frame's windows, in the order they opened.
    std::vector<orv::CSerialGraph*> SerialGraphs() const {
        std::vector<orv::CSerialGraph*> graphs;
        for (orv::CSampleChildWindow* w : set.childWindows)
            if (auto* g = dynamic_cast<orv::CSerialGraph*>(w)) graphs.push_back(g);
        return graphs;
    }
    void CloseGraphs() {
        for (orv::CSerialGraph* g : SerialGraphs()) g->close();
        orv_apptest::Pump();
    }
};

}  // namespace orv_serialgraphtest
