// Simulation documents made by the tests, without a screen.
#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "serial/records.h"
#include "simul/simuldoc.h"

namespace orv_simtest {

using namespace orv;

// An analysis model of the study: name, id, kind and the value slots it records.
inline CComputeModel* AddModel(CSimulDoc& doc, const char* name, int32_t id, int32_t kind, std::vector<int32_t> map) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = kind;
    m->nMap = static_cast<int32_t>(map.size());
    for (size_t i = 0; i < map.size(); ++i) m->paramMap[i] = map[i];
    for (int32_t& c : m->analogChannel) c = -1;
    doc.computeModels.push_back(std::move(m));
    doc.lastModelId = std::max(doc.lastModelId, id);
    return doc.computeModels.back().get();
}

}  // namespace orv_simtest
