#include "models/serialadd.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "models/modelsession.h"
#include "models/segrrun.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "serial/models.h"

namespace orv {

namespace {

// The per-window table: who asks about an edited model, who numbers a replaced model anew,
// and who keeps a MarkerSet document's own list.
constexpr SerialAddRule kRules[4] = {
    {SerialAddWindow::Segregation, SerialEditedRule::AskWhenEditing, false, true},
    {SerialAddWindow::ModelHost, SerialEditedRule::AskWhenSameName, true, false},
    {SerialAddWindow::Linkage, SerialEditedRule::NeverEdits, false, false},
    {SerialAddWindow::Bivariate, SerialEditedRule::NeverEdits, false, false},
};

// Host kinds 0-7: marker segregation, TDT, bi-cross-sectional (the two-trait layout),
// variance components, interval linkage; principal phenotype, quasi-variance components and
// the triangle matrix have no serial run.
constexpr int32_t kHostKinds[8] = {kSerialMarkerSegregation, kSerialTdt, kSerialBivariate, kSerialVarianceComponents,
                                   kSerialIntervalLinkage, -1, -1, -1};

bool Holds(const ISerialAnalysisDoc::ModelList& list, const CComputeModel* m) {
    if (m == nullptr) return false;
    return std::any_of(list.begin(), list.end(), [m](const auto& p) { return p.get() == m; });
}

}  // namespace

ISerialAnalysisDoc* SerialAnalysisOf(CVesku1Doc* doc) { return dynamic_cast<ISerialAnalysisDoc*>(doc); }

bool IsMarkerSetDocument(CVesku1Doc* doc) {
    ISerialAnalysisDoc* serial = SerialAnalysisOf(doc);
    return serial != nullptr && serial->MarkerSetModels() != nullptr;
}

bool CanAddToSerialAnalysis(CVesku1Doc* doc) {
    ISerialAnalysisDoc* serial = SerialAnalysisOf(doc);
    return serial != nullptr && serial->SerialIterations() == 0;
}

const SerialAddRule& SerialAddRuleOf(SerialAddWindow window) {
    const int i = static_cast<int>(window);
    return kRules[i >= 0 && i < 4 ? i : 0];
}

int32_t SerialKindOfHost(int hostKind) { return hostKind >= 0 && hostKind < 8 ? kHostKinds[hostKind] : -1; }

std::vector<int32_t> SegrSerialSlots(const ParamRow* rows) {
    std::vector<int32_t> serialSlots;
    if (rows == nullptr) return serialSlots;
    for (int r = 0; r < kSegregationRows && static_cast<int32_t>(serialSlots.size()) < CComputeModel::kMaxValues; ++r) {
        if (rows[r].position <= -1) continue;
        const int32_t s = SlotOfRow(r);
        if (s >= 0 && s < kSlots30) serialSlots.push_back(s);
    }
    return serialSlots;
}

void SetSerialSlots(CComputeModel& model, const std::vector<int32_t>& serialSlots) {
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(serialSlots.size()), CComputeModel::kMaxValues);
    for (int32_t i = 0; i < CComputeModel::kMaxValues; ++i) model.paramMap[i] = i < n ? serialSlots[static_cast<size_t>(i)] : 0;
    model.nMap = n;
}

int32_t SerialModelCount(ISerialAnalysisDoc& serial) {
    int32_t n = static_cast<int32_t>(serial.SerialModels().size());
    if (ISerialAnalysisDoc::ModelList* own = serial.MarkerSetModels()) n += static_cast<int32_t>(own->size());
    return n;
}

std::string SerialDefaultModelName(ISerialAnalysisDoc& serial, int32_t count) {
    const ISerialAnalysisDoc::ModelList* own = serial.MarkerSetModels();
    auto taken = [&](const std::string& name) {
        for (const ISerialAnalysisDoc::ModelList* list : {static_cast<const ISerialAnalysisDoc::ModelList*>(&serial.SerialModels()), own})
            if (list != nullptr)
                for (const auto& m : *list)
                    if (m->GetName() == name) return true;
        return false;
    };
    char name[32];
    for (int32_t n = std::max(count, 0);; ++n) {
        std::snprintf(name, sizeof name, "Model%i", static_cast<int>(n));
        // In a marker set the name the count gives may be taken: one list's count does not
        // see the other list's names.
        if (own == nullptr || !taken(name)) return name;
    }
}

std::vector<StartModelItem> SerialStartModels(ISerialAnalysisDoc& serial, int32_t startId, int& selected) {
    std::vector<StartModelItem> items{{"Simul Analogues ", 0}};
    selected = -1;
    auto addFrom = [&](const ISerialAnalysisDoc::ModelList& list) {
        for (const auto& m : list) {
            if (m->kind != kSerialSegregation && m->kind != kSerialMarkerSegregation) continue;
            if (m->modelId == startId && startId != 0) selected = static_cast<int>(items.size());
            items.push_back({m->GetName(), m->modelId});
        }
    };
    addFrom(serial.SerialModels());
    if (selected < 0)
        if (ISerialAnalysisDoc::ModelList* own = serial.MarkerSetModels()) addFrom(*own);
    items.push_back({"Derivatives", -1});
    // A model that starts from the derivatives shows that choice again.
    if (startId == -1) selected = static_cast<int>(items.size()) - 1;
    if (selected < 0) selected = 0;
    return items;
}

SerialAddResult AddToSerialAnalysis(CVesku1Doc& doc, const SerialAddRequest& request, CComputeModel*& edited,
                                    const SerialDescribe& describe) {
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&doc);
    if (serial == nullptr || serial->SerialIterations() != 0 || request.kind < 0) return SerialAddResult::NotAvailable;
    const SerialAddRule& rule = SerialAddRuleOf(request.window);
    ISerialAnalysisDoc::ModelList* list = &serial->SerialModels();
    bool ownList = false;
    if (rule.markerSetOwnList)
        if (ISerialAnalysisDoc::ModelList* own = serial->MarkerSetModels()) list = own, ownList = true;

    // The edited model: a window that never edits has none, and one that was deleted from
    // the analysis while the window was open is no longer there to replace.
    if (rule.edited == SerialEditedRule::NeverEdits || !Holds(*list, edited)) edited = nullptr;
    if (edited != nullptr) {
        bool ask = true;
        if (rule.edited == SerialEditedRule::AskWhenSameName && edited->GetName() != request.name) {
            ask = false;
            edited = nullptr;
        }
        if (ask && MessageBox(kMsgAddNewModel, kCaptionSimulation, MB_YESNO | MB_ICONQUESTION) == IDYES)
            edited = nullptr;
    }

    bool refresh = true;
    for (const auto& m : *list) {
        if (m->GetName() != request.name) continue;
        if (m.get() != edited) {
            char text[512];
            std::snprintf(text, sizeof text, kMsgModelExists, request.name.c_str());
            MessageBox(text, CModelSession::kCaption, MB_OK);
            return SerialAddResult::Refused;
        }
        refresh = false;
    }

    std::unique_ptr<CComputeModel> fresh;
    CComputeModel* model = edited;
    if (model == nullptr) {
        fresh = std::make_unique<CComputeModel>();
        model = fresh.get();
    }
    // The description is made first, so a model that cannot be described changes nothing.
    std::unique_ptr<ModelDescription> description;
    if (describe) {
        // The slot list goes to a scratch model first, which carries the start-value choice
        // and the kind a description may depend on.
        CComputeModel scratch;
        scratch.kind = request.kind;
        scratch.initSource = request.initSource;
        description = describe(request.name, &scratch);
        if (description) {
            model->nMap = scratch.nMap;
            std::copy(std::begin(scratch.paramMap), std::end(scratch.paramMap), std::begin(model->paramMap));
        }
    }
    if (!description) return SerialAddResult::Refused;
    model->traitName = request.traitName;
    model->secondName = request.covariateName;
    model->initSource = request.initSource;
    model->kind = request.kind;
    int32_t& lastId = serial->SerialLastModelId();
    if (fresh || rule.idForReplaced) model->modelId = ++lastId;
    model->variant.SetModel(*description);
    // The channel map: the statistics of the simulated sample that can start each value
    // (a MarkerSet document's own models have none).
    if (ownList)
        for (int32_t& c : model->analogChannel) c = -1;
    else
        BuildSerialParamMap(*model);
    const bool added = fresh != nullptr;
    if (fresh) list->push_back(std::move(fresh));
    if (refresh) doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
    return added ? SerialAddResult::Added : SerialAddResult::Replaced;
}

}  // namespace orv
