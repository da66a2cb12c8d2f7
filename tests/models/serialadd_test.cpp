// Serial/Add analysis without a window: the common steps over a stand-in Simulation
// document (its model list, id counter and iterations), the per-window rules, the slot
// lists and the channel map that every added model gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "models/intervallinkage.h"
#include "models/linkagemodel.h"
#include "models/varcompmodel.h"
#include "models/segrmodel.h"
#include "models/serialadd.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "optim/records.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "serial/models.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;

// A Simulation document as the model windows see it; with ownList, a MarkerSet document.
class FakeSimDoc : public CVesku1Doc, public ISerialAnalysisDoc {
public:
    explicit FakeSimDoc(bool ownList = false) : markerSet(ownList) {}
    ModelList& SerialModels() override { return models; }
    int32_t& SerialLastModelId() override { return lastId; }
    ModelList* MarkerSetModels() override { return markerSet ? &setModels : nullptr; }
    std::string MarkerSetTwinsTrait() const override { return twins; }
    int32_t SerialIterations() const override { return iterations; }

    CComputeModel* Add(const std::string& name, int32_t id, int32_t kind = kSerialSegregation) {
        auto m = std::make_unique<CComputeModel>();
        m->variant.SetName(name);
        m->modelId = id;
        m->kind = kind;
        models.push_back(std::move(m));
        lastId = std::max(lastId, id);
        return models.back().get();
    }

    ModelList models, setModels;
    int32_t lastId = 0;
    int32_t iterations = 0;
    bool markerSet = false;
    std::string twins;
};

// A window's description: Hardy-Weinberg, no sex effect, no ascertainment correction;
// the frequency, the three means, the three variances, the three correlations and the
// second transmission probability recorded.
struct Describer {
    orv::ModelSettings settings;
    std::vector<int32_t> serialSlots{0, 2, 3, 4, 8, 9, 10, 12, 13, 14, 28};
    int calls = 0;
    bool fail = false;
    Describer() { settings.Clear(kCodeSegregation); }
    SerialDescribe Fn() {
        return [this](const std::string& name, CComputeModel* serial) -> std::unique_ptr<ModelDescription> {
            ++calls;
            if (fail) return nullptr;
            if (serial != nullptr) SetSerialSlots(*serial, serialSlots);
            auto d = std::make_unique<ModelDescription>();
            d->name = name;
            d->settings = &settings;
            return d;
        };
    }
};

SerialAddRequest Request(const std::string& name, SerialAddWindow window = SerialAddWindow::Segregation) {
    SerialAddRequest r;
    r.window = window;
    r.kind = kSerialSegregation;
    r.name = name;
    r.traitName = "SimTrait";
    r.covariateName = "none";
    r.initSource = 0;
    return r;
}

TEST(SerialAdd, RulesOfTheFourWindows) {
    struct Case {
        SerialAddWindow window;
        SerialEditedRule edited;
        bool idForReplaced;
        bool ownList;
    };
    const Case cases[] = {
        {SerialAddWindow::Segregation, SerialEditedRule::AskWhenEditing, false, true},
        {SerialAddWindow::ModelHost, SerialEditedRule::AskWhenSameName, true, false},
        {SerialAddWindow::Linkage, SerialEditedRule::NeverEdits, false, false},
        {SerialAddWindow::Bivariate, SerialEditedRule::NeverEdits, false, false},
    };
    for (const Case& c : cases) {
        const SerialAddRule& r = SerialAddRuleOf(c.window);
        EXPECT_EQ(r.window, c.window);
        EXPECT_EQ(r.edited, c.edited);
        EXPECT_EQ(r.idForReplaced, c.idForReplaced);
        EXPECT_EQ(r.markerSetOwnList, c.ownList);
    }
    // Host kinds: marker segregation 2, TDT 3, bi-cross-sectional 5 (the two-trait layout),
    // variance components 9, interval linkage 12; the other three cannot be added.
    const int32_t kinds[8] = {2, 3, 5, 9, 12, -1, -1, -1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(SerialKindOfHost(k), kinds[k]) << k;
    EXPECT_EQ(SerialKindOfHost(8), -1);
    EXPECT_EQ(SerialKindOfHost(-1), -1);
}

TEST(SerialAdd, NewModelGetsTheNextIdItsNamesSlotsAndMap) {
    MessageBoxRecorder boxes;
    FakeSimDoc doc;
    doc.Add("A", 3);
    Describer describe;
    SerialAddRequest r = Request("Model1");
    r.initSource = 3;
    r.covariateName = "Age";
    CComputeModel* edited = nullptr;
    ASSERT_EQ(AddToSerialAnalysis(doc, r, edited, describe.Fn()), SerialAddResult::Added);
    ASSERT_EQ(doc.models.size(), 2u);
    const CComputeModel& m = *doc.models.back();
    EXPECT_EQ(m.modelId, 4);
    EXPECT_EQ(doc.lastId, 4);
    EXPECT_EQ(m.kind, kSerialSegregation);
    EXPECT_EQ(m.GetName(), "Model1");
    EXPECT_EQ(m.traitName, "SimTrait");
    EXPECT_EQ(m.secondName, "Age");
    EXPECT_EQ(m.initSource, 3);
    ASSERT_EQ(m.nMap, 11);
    const int32_t slots[11] = {0, 2, 3, 4, 8, 9, 10, 12, 13, 14, 28};
    const int32_t channels[11] = {57, 0, 1, 2, 9, 10, 11, 54, 55, 56, 53};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(m.paramMap[i], slots[i]) << i;
        EXPECT_EQ(m.analogChannel[i], channels[i]) << i;
    }
    EXPECT_EQ(m.analogChannel[11], -1);
    EXPECT_EQ(m.variant.m_settings[8], kCodeSegregation);  // word 9 from the description
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(SerialAdd, DuplicateNameIsRefusedUntilRenamed) {
    MessageBoxRecorder boxes;
    FakeSimDoc doc;
    doc.Add("Model0", 1);
    Describer describe;
    CComputeModel* edited = nullptr;
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Model0"), edited, describe.Fn()), SerialAddResult::Refused);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Model <Model0> already exist !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(doc.models.size(), 1u);
    EXPECT_EQ(doc.lastId, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(describe.calls, 0);
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Model1"), edited, describe.Fn()), SerialAddResult::Added);
    EXPECT_EQ(doc.models.size(), 2u);
    EXPECT_EQ(doc.models.back()->modelId, 2);
}

TEST(SerialAdd, SegregationWindowAsksAboutTheEditedModel) {
    for (const int answer : {IDNO, IDYES}) {
        MessageBoxRecorder boxes;
        FakeSimDoc doc;
        CComputeModel* first = doc.Add("Model0", 5);
        doc.Add("Other", 6);
        Describer describe;
        CComputeModel* edited = first;
        boxes.Answer(answer);
        const SerialAddResult result = AddToSerialAnalysis(doc, Request("Model0"), edited, describe.Fn());
        ASSERT_EQ(boxes.Boxes().size(), answer == IDNO ? 1u : 2u) << answer;
        EXPECT_EQ(boxes.Boxes()[0].text, "Add new model ?");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Simulation");
        EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        if (answer == IDNO) {
            // Replaced in place, its id kept.
            EXPECT_EQ(result, SerialAddResult::Replaced);
            EXPECT_EQ(doc.models.size(), 2u);
            EXPECT_EQ(doc.models[0].get(), first);
            EXPECT_EQ(first->modelId, 5);
            EXPECT_EQ(doc.lastId, 6);
            EXPECT_EQ(first->nMap, 11);
            EXPECT_EQ(edited, first);
        } else {
            // Yes adds a model; the first one is the same as before. The name is now taken
            // by the first model, so the add is refused.
            EXPECT_EQ(result, SerialAddResult::Refused);
            EXPECT_EQ(boxes.Boxes()[1].text, "Model <Model0> already exist !");
            EXPECT_EQ(edited, nullptr);
            EXPECT_EQ(doc.models.size(), 2u);
        }
    }
    // Yes with a new name: a second model with a new id.
    MessageBoxRecorder boxes;
    FakeSimDoc doc;
    CComputeModel* first = doc.Add("Model0", 5);
    Describer describe;
    CComputeModel* edited = first;
    boxes.Answer(IDYES);
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Model0b"), edited, describe.Fn()), SerialAddResult::Added);
    ASSERT_EQ(doc.models.size(), 2u);
    EXPECT_EQ(first->modelId, 5);
    EXPECT_EQ(first->GetName(), "Model0");
    EXPECT_EQ(first->nMap, 0);
    EXPECT_EQ(doc.models[1]->modelId, 6);
}

TEST(SerialAdd, HostWindowRenumbersAReplacedModelAndAsksOnlyUnderItsName) {
    {
        MessageBoxRecorder boxes;
        FakeSimDoc doc;
        CComputeModel* first = doc.Add("M", 2, kSerialMarkerSegregation);
        Describer describe;
        CComputeModel* edited = first;
        boxes.Answer(IDNO);
        SerialAddRequest r = Request("M", SerialAddWindow::ModelHost);
        r.kind = kSerialMarkerSegregation;
        EXPECT_EQ(AddToSerialAnalysis(doc, r, edited, describe.Fn()), SerialAddResult::Replaced);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Add new model ?"});
        EXPECT_EQ(doc.models.size(), 1u);
        EXPECT_EQ(first->modelId, 3);  // a fresh id for the replaced model
        EXPECT_EQ(doc.lastId, 3);
    }
    {
        // Another name: no question, a new model; the edited one stays.
        MessageBoxRecorder boxes;
        FakeSimDoc doc;
        CComputeModel* first = doc.Add("M", 2, kSerialMarkerSegregation);
        Describer describe;
        CComputeModel* edited = first;
        SerialAddRequest r = Request("N", SerialAddWindow::ModelHost);
        r.kind = kSerialMarkerSegregation;
        EXPECT_EQ(AddToSerialAnalysis(doc, r, edited, describe.Fn()), SerialAddResult::Added);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(edited, nullptr);
        ASSERT_EQ(doc.models.size(), 2u);
        EXPECT_EQ(first->modelId, 2);
        EXPECT_EQ(first->GetName(), "M");
        EXPECT_EQ(doc.models[1]->modelId, 3);
        EXPECT_EQ(doc.models[1]->kind, kSerialMarkerSegregation);
    }
}

TEST(SerialAdd, NothingHappensWhereModelsCannotBeAdded) {
    MessageBoxRecorder boxes;
    Describer describe;
    CComputeModel* edited = nullptr;
    // A plain sample.
    CVesku1Doc plain;
    EXPECT_FALSE(CanAddToSerialAnalysis(&plain));
    EXPECT_FALSE(CanAddToSerialAnalysis(nullptr));
    EXPECT_EQ(AddToSerialAnalysis(plain, Request("Model0"), edited, describe.Fn()), SerialAddResult::NotAvailable);
    // A study with iterations.
    FakeSimDoc doc;
    EXPECT_TRUE(CanAddToSerialAnalysis(&doc));
    doc.iterations = 1;
    EXPECT_FALSE(CanAddToSerialAnalysis(&doc));
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Model0"), edited, describe.Fn()), SerialAddResult::NotAvailable);
    // A model without a serial kind.
    doc.iterations = 0;
    SerialAddRequest r = Request("Model0", SerialAddWindow::ModelHost);
    r.kind = SerialKindOfHost(5);
    EXPECT_EQ(AddToSerialAnalysis(doc, r, edited, describe.Fn()), SerialAddResult::NotAvailable);
    // A model that cannot be described.
    describe.fail = true;
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Model0"), edited, describe.Fn()), SerialAddResult::Refused);
    EXPECT_TRUE(doc.models.empty());
    EXPECT_EQ(doc.lastId, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Mended: a window kept a pointer to a model deleted from the analysis after the window
// opened; the add took it for the model to replace. It is now a new model.
TEST(SerialAdd, EditedModelNoLongerInTheListIsNotTouched) {
    MessageBoxRecorder boxes;
    FakeSimDoc doc;
    doc.Add("Model0", 1);
    CComputeModel outside;
    outside.variant.SetName("Gone");
    Describer describe;
    CComputeModel* edited = &outside;
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Gone"), edited, describe.Fn()), SerialAddResult::Added);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(edited, nullptr);
    EXPECT_EQ(doc.models.size(), 2u);
    EXPECT_EQ(outside.nMap, 0);
}

TEST(SerialAdd, MarkerSetSegregationModelsGoToItsOwnListWithoutAMap) {
    MessageBoxRecorder boxes;
    FakeSimDoc doc(true);
    doc.Add("Sim", 1);
    Describer describe;
    CComputeModel* edited = nullptr;
    ASSERT_EQ(AddToSerialAnalysis(doc, Request("Own"), edited, describe.Fn()), SerialAddResult::Added);
    ASSERT_EQ(doc.setModels.size(), 1u);
    EXPECT_EQ(doc.models.size(), 1u);
    const CComputeModel& own = *doc.setModels[0];
    EXPECT_EQ(own.modelId, 2);
    EXPECT_EQ(own.nMap, 11);
    for (int32_t c : own.analogChannel) EXPECT_EQ(c, -1);
    // The host window adds to the simulation's list, with its map.
    SerialAddRequest r = Request("Host", SerialAddWindow::ModelHost);
    r.kind = kSerialMarkerSegregation;
    ASSERT_EQ(AddToSerialAnalysis(doc, r, edited, describe.Fn()), SerialAddResult::Added);
    ASSERT_EQ(doc.models.size(), 2u);
    EXPECT_EQ(doc.models[1]->analogChannel[0], 57);
    // A name is unique within the list the model goes to.
    EXPECT_EQ(AddToSerialAnalysis(doc, Request("Own"), edited, describe.Fn()), SerialAddResult::Refused);
}

// The optimiser slots of the rows in the model, in row order, as the parameter table gives
// them: a row's alternatives (general, male, female) share or continue its slots; rows past
// 49 are not segregation rows.
TEST(SerialAdd, SegregationSlotListFollowsTheRowsInTheModel) {
    struct Case {
        const char* what;
        std::vector<int> rows;  // in the model (display position 0 or more)
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"frequency, arbitrary genotypes, means, transmission; a linkage row",
         {0, 2, 3, 4, 8, 37, 38, 39, 60},
         {0, 1, 2, 3, 4, 27, 28, 29}},
        {"means of males and females, variances, assortative mating, residual correlations",
         {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"linear coefficients of both sexes, female break points",
         {22, 23, 24, 25, 26, 27, 34, 35, 36},
         {15, 16, 17, 18, 19, 20, 24, 25, 26}},
        {"linear coefficients and break points, second-power coefficients of males",
         {19, 20, 21, 28, 29, 30, 43, 44, 45},
         {15, 16, 17, 21, 22, 23, 21, 22, 23}},
        {"male break points, female second-power coefficients, self correlation",
         {1, 31, 32, 33, 46, 47, 48, 49},
         {0, 21, 22, 23, 24, 25, 26, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<ParamRow, kParamRows> rows{};
        for (ParamRow& r : rows) r.position = -1;
        for (int r : c.rows) rows[static_cast<size_t>(r)].position = 1;
        EXPECT_EQ(SegrSerialSlots(rows.data()), c.slots);
    }
    EXPECT_TRUE(SegrSerialSlots(nullptr).empty());

    CComputeModel m;
    SetSerialSlots(m, {4, 5, 6});
    EXPECT_EQ(m.nMap, 3);
    EXPECT_EQ(m.paramMap[2], 6);
    std::vector<int32_t> many(150, 7);
    SetSerialSlots(m, many);
    EXPECT_EQ(m.nMap, CComputeModel::kMaxValues);
}

TEST(SerialAdd, StartModelListOffersTheSegregationModels) {
    FakeSimDoc doc(true);
    doc.Add("Seg", 4, kSerialSegregation);
    doc.Add("Link", 5, kSerialLinkage);
    doc.Add("Mark", 6, kSerialMarkerSegregation);
    auto own = std::make_unique<CComputeModel>();
    own->variant.SetName("SetSeg");
    own->modelId = 9;
    doc.setModels.push_back(std::move(own));
    struct Case {
        int32_t start;
        std::vector<std::string> texts;
        int selected;
    };
    const Case cases[] = {
        {0, {"Simul Analogues ", "Seg", "Mark", "SetSeg", "Derivatives"}, 0},
        {6, {"Simul Analogues ", "Seg", "Mark", "Derivatives"}, 2},
        {9, {"Simul Analogues ", "Seg", "Mark", "SetSeg", "Derivatives"}, 3},
        {-1, {"Simul Analogues ", "Seg", "Mark", "SetSeg", "Derivatives"}, 4},
    };
    for (const Case& c : cases) {
        int selected = -5;
        const std::vector<StartModelItem> items = SerialStartModels(doc, c.start, selected);
        std::vector<std::string> texts;
        for (const auto& i : items) texts.push_back(i.text);
        EXPECT_EQ(texts, c.texts) << c.start;
        EXPECT_EQ(selected, c.selected) << c.start;
        EXPECT_EQ(items.front().id, 0);
        EXPECT_EQ(items.back().id, -1);
    }
    EXPECT_EQ(SerialModelCount(doc), 4);
}

// The default name "Model%i" of a new model (the linkage and bivariate windows count the
// analysis list): in a marker set the first number from the count whose name neither of the
// set's lists holds; a study keeps the count's name (its one list refuses a duplicate).
TEST(SerialAdd, DefaultNameSkipsTheNamesOfBothListsOfAMarkerSet) {
    struct Case {
        const char* name;
        bool markerSet;
        std::vector<std::string> analysis, perTrait;
        int32_t count;
        std::string expected;
    };
    const Case cases[] = {
        {"a set's per-trait Model0", true, {}, {"Model0"}, 0, "Model1"},
        {"both lists", true, {"Model1"}, {"Model0", "Model2"}, 1, "Model3"},
        {"a gap after a deletion", true, {"Model2"}, {"Model1"}, 1, "Model3"},
        {"nothing taken", true, {"Seg"}, {"Model0"}, 1, "Model1"},
        {"a study", false, {"Model0"}, {}, 0, "Model0"},
    };
    for (const Case& c : cases) {
        FakeSimDoc doc(c.markerSet);
        int32_t id = 0;
        for (const std::string& n : c.analysis) doc.Add(n, ++id);
        for (const std::string& n : c.perTrait) {
            auto m = std::make_unique<CComputeModel>();
            m->variant.SetName(n);
            m->modelId = ++id;
            doc.setModels.push_back(std::move(m));
        }
        EXPECT_EQ(SerialDefaultModelName(doc, c.count), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// The segregation dialog's logic on a Simulation document (a control map for its controls)

struct SerialDialog {
    explicit SerialDialog(CComputeModel* edited = nullptr) : model(doc, staging, controls) {
        smptest::MakeTraitSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
        doc.Add("Seg", 4, kSerialSegregation);
        doc.Add("Link", 5, kSerialLinkage);
        if (edited != nullptr) model.m_pComputeModel = edited;
    }
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    FakeSimDoc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CSegrModel model;
    MessageBoxRecorder boxes;
};

TEST(SerialAdd, SegregationDialogOnASimulationDocumentDefinesASerialModel) {
    using namespace segr_ids;
    SerialDialog d;
    ASSERT_TRUE(d.model.InitModel());
    EXPECT_EQ(d.Items(kAscertainment), (std::vector<std::string>{"None", "AMF", "Pi - Model", "AMF_PP", "AMF_PP1",
                                                                  "AMF_Int", "AMF_Net"}));
    for (int id : {kModelName, kModelNameLabel, kStartModel, kStartModelLabel}) EXPECT_TRUE(d.controls.IsShown(id)) << id;
    for (int id : {kRun, kCancel, kSave, kDefaults, kLnL, kIteration}) EXPECT_FALSE(d.controls.IsShown(id)) << id;
    EXPECT_EQ(d.controls.GetControlText(kModelName), "Model2");
    EXPECT_EQ(d.Items(kStartModel), (std::vector<std::string>{"Simul Analogues ", "Seg", "Derivatives"}));
    EXPECT_EQ(d.controls.GetCurSel(kStartModel), 0);
    EXPECT_EQ(d.model.m_settings.Segr().mode, 0);

    // The user names the model and starts it from "Seg"; a default optimiser is what a
    // model that never ran is described from, and it goes with the add.
    d.controls.SetControlText(kModelName, "Mine");
    d.controls.SetCurSel(kStartModel, 1);
    d.model.OnStartModelChanged();
    // The model's rows (Hardy-Weinberg, no sex effect, Mendelian transmission): the frequency
    // (row 0, slot 0), the three means (rows 3-5, slots 2-4), the three variances (12-14,
    // slots 8-10), the residual correlations (16-18, slots 12-14) and the transmission
    // probabilities (37-39, slots 27-29).
    const std::vector<int32_t> want = {0, 2, 3, 4, 8, 9, 10, 12, 13, 14, 27, 28, 29};
    EXPECT_EQ(d.model.AddToSerial(SerialAddWindow::Segregation, kSerialSegregation), SerialAddResult::Added);
    ASSERT_EQ(d.doc.models.size(), 3u);
    const CComputeModel& m = *d.doc.models.back();
    EXPECT_EQ(m.GetName(), "Mine");
    EXPECT_EQ(m.initSource, 4);
    EXPECT_EQ(m.modelId, 6);
    EXPECT_EQ(m.traitName, d.model.m_trait.m_strTrait);
    EXPECT_EQ(m.secondName, "none");
    EXPECT_EQ(std::vector<int32_t>(m.paramMap, m.paramMap + m.nMap), want);
    EXPECT_FALSE(d.panel.m_pOptim);
    EXPECT_TRUE(d.boxes.Boxes().empty());
}

TEST(SerialAdd, SegregationDialogShowsTheEditedModel) {
    using namespace segr_ids;
    for (const int32_t start : {4, -1}) {
        CComputeModel edited;
        edited.variant.SetName("Edited");
        edited.initSource = start;
        SerialDialog d(&edited);
        ASSERT_TRUE(d.model.InitModel());
        EXPECT_EQ(d.controls.GetControlText(kModelName), "Edited");
        EXPECT_EQ(d.model.m_nStartModel, start);
        // A model that starts from the derivatives shows that choice.
        const int sel = d.controls.GetCurSel(kStartModel);
        EXPECT_EQ(d.controls.ItemText(kStartModel, sel), start == 4 ? "Seg" : "Derivatives");
    }
}

// The interval-linkage dialog on a Simulation document: the name instead of Run, the
// refusals, and the slot list of the present rows with the four log-likelihoods.
TEST(SerialAdd, IntervalLinkageNeedsATraitTwoMarkersAndAFraction) {
    using namespace il_ids;
    MessageBoxRecorder boxes;
    FakeSimDoc doc;
    smptest::MakeTraitSample(doc);
    CControlMap controls;
    CIntervalLinkageModel model(doc, controls);
    model.InitModel();
    EXPECT_TRUE(controls.IsShown(kModelName));
    EXPECT_FALSE(controls.IsShown(kRun));
    EXPECT_EQ(controls.GetControlText(kModelName), "Model0");
    EXPECT_EQ(model.AddToSerial(SerialAddWindow::ModelHost, kSerialIntervalLinkage), SerialAddResult::Refused);
    controls.AddItem(kTraits, "Height", 2);
    controls.AddItem(kMarkers, "M1", 7);
    EXPECT_EQ(model.AddToSerial(SerialAddWindow::ModelHost, kSerialIntervalLinkage), SerialAddResult::Refused);
    controls.AddItem(kMarkers, "M2", 8);
    controls.SetControlText(kFraction, "0");
    EXPECT_EQ(model.AddToSerial(SerialAddWindow::ModelHost, kSerialIntervalLinkage), SerialAddResult::Refused);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Insufficient number of traits or markers!",
                                                       "Insufficient number of traits or markers!",
                                                       "Recombination fraction 0 !"}));
    EXPECT_TRUE(doc.models.empty());
    controls.SetControlText(kFraction, "0.1");
    model.m_strTrait1 = "Height";
    ASSERT_EQ(model.AddToSerial(SerialAddWindow::ModelHost, kSerialIntervalLinkage), SerialAddResult::Added);
    ASSERT_EQ(doc.models.size(), 1u);
    const CComputeModel& m = *doc.models[0];
    EXPECT_EQ(m.kind, kSerialIntervalLinkage);
    EXPECT_EQ(m.initSource, 0);
    EXPECT_EQ(m.traitName, "Height");
    EXPECT_EQ(m.secondName, "none");
    std::vector<int32_t> want;
    for (int32_t e = 0; e < CIntervalLinkageModel::kRowsOneTrait; ++e) want.push_back(e);
    for (int32_t k : {-1, -2, -3, -4}) want.push_back(k);
    EXPECT_EQ(std::vector<int32_t>(m.paramMap, m.paramMap + m.nMap), want);
    for (int32_t i = 0; i < m.nMap; ++i) EXPECT_EQ(m.analogChannel[i], -1);
}

// ---------------------------------------------------------------------------------------
// The channel map

struct MapCase {
    const char* what;
    int32_t kind;
    int32_t genotypes, sexEffect, ascertainment, secondSex;  // words 3, 5, 2, 12
    std::vector<std::pair<int32_t, int32_t>> slotChannel;    // slot -> channel
};

TEST(SerialParamMap, ChannelsByKindAndSettings) {
    const std::vector<MapCase> cases = {
        {"Hardy-Weinberg, no sex effect, no correction",
         kSerialSegregation,
         0,
         0,
         0,
         0,
         {{0, 57}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {5, -1}, {7, -1}, {8, 9}, {9, 10}, {10, 11}, {11, -1},
          {12, 54}, {13, 55}, {14, 56}, {15, -1}, {27, -1}, {28, 53}, {29, -1}}},
        {"Arbitrary genotypes", kSerialSegregation, 1, 0, 0, 0, {{0, 58}, {1, 59}, {2, 0}}},
        {"sex effect",
         kSerialSegregation,
         0,
         1,
         0,
         0,
         {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 60}, {9, 61}, {10, 62}}},
        {"Pi - Model", kSerialSegregation, 0, 0, 2, 0, {{12, -1}, {13, -1}, {14, -1}, {28, 53}}},
        {"AMF keeps the correlations", kSerialSegregation, 0, 0, 1, 0, {{12, 54}}},
        {"marker segregation", kSerialMarkerSegregation, 0, 0, 0, 0, {{0, 57}, {4, 2}}},
        {"kind 5, second trait without sex effect",
         kSerialBivariate,
         0,
         0,
         0,
         0,
         {{30, -1}, {31, -1}, {32, 0}, {33, 1}, {34, 2}, {35, -1}, {37, -1}, {38, 9}, {39, 10}, {40, 11}, {41, -1},
          {59, -1}}},
        {"kind 5, second trait with sex effect",
         kSerialBivariate,
         0,
         0,
         0,
         1,
         {{32, 3}, {37, 8}, {38, 60}, {40, 62}, {2, 0}}},
        {"kind 0 ignores word 12", kSerialSegregation, 0, 0, 0, 1, {{32, -1}, {38, -1}}},
        {"linkage", kSerialLinkage, 0, 0, 0, 0, {{0, -1}, {2, -1}, {28, -1}}},
        {"variance components", kSerialVarianceComponents, 0, 0, 0, 0, {{0, -1}, {12, -1}}},
    };
    for (const MapCase& c : cases) {
        CComputeModel m;
        m.kind = c.kind;
        m.variant.m_settings.fill(0);
        m.variant.m_settings[2] = c.genotypes;
        m.variant.m_settings[4] = c.sexEffect;
        m.variant.m_settings[1] = c.ascertainment;
        m.variant.m_settings[11] = c.secondSex;
        m.nMap = static_cast<int32_t>(c.slotChannel.size());
        for (size_t i = 0; i < c.slotChannel.size(); ++i) m.paramMap[i] = c.slotChannel[i].first;
        for (int32_t& ch : m.analogChannel) ch = 77;
        BuildSerialParamMap(m);
        for (size_t i = 0; i < c.slotChannel.size(); ++i)
            EXPECT_EQ(m.analogChannel[i], c.slotChannel[i].second) << c.what << ", slot " << c.slotChannel[i].first;
        // Past the list nothing is mapped.
        for (int32_t i = m.nMap; i < CComputeModel::kMaxValues; ++i) ASSERT_EQ(m.analogChannel[i], -1) << c.what;
    }
}

}  // namespace

// ---- The linkage dialog's segregation model of the study, and the variance-component
// dialog on a MarkerSet document

namespace {

// A stored segregation model of the study (or of any kind) on trait: Hardy-Weinberg, no
// sex effect; its first mean (row 3), its left-out pedigree and its covariate mean tell
// which model was staged.
CComputeModel* AddStart(ISerialAnalysisDoc::ModelList& list, const std::string& name, int32_t id,
                        const std::string& trait, double mean, int32_t excluded, float covariateMean,
                        int32_t kind = kSerialSegregation) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = kind;
    m->traitName = trait;
    m->secondName = "none";
    Arch_column& v = m->variant;
    v.m_settings.fill(0);
    v.m_settings[8] = kCodeSegregation;
    for (auto& d : v.m_rows) d = ParamDef{};
    auto row = [&v](int r, double value, double lower, double upper) {
        ParamDef& d = v.m_rows[static_cast<size_t>(r)];
        d.position = r;
        d.estimate = 1;
        d.link = -1;
        d.value = value;
        d.step = 0.1;
        d.lower = lower;
        d.upper = upper;
    };
    row(0, 0.3, 0.0, 1.0);
    row(3, mean, -100.0, 100.0);
    row(4, mean + 1.0, -100.0, 100.0);
    row(5, mean + 2.0, -100.0, 100.0);
    row(12, 1.0, 0.01, 50.0);
    v.m_excluded = {excluded};
    v.m_covariates.mean = covariateMean;
    list.push_back(std::move(m));
    return list.back().get();
}

struct SerialLinkageDialog {
    explicit SerialLinkageDialog(bool markerSet = false) : doc(markerSet), model(doc, staging, controls) {
        smptest::MakeTraitSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    ~SerialLinkageDialog() { model.OnDestroy(); }
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    FakeSimDoc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CLinkageModel model;
    MessageBoxRecorder boxes;
};

}  // namespace

// On a study the linkage dialog offers the study's segregation models under "Take Initial
// Values from" and builds on the first; choosing another stages that one; the model added
// starts from the chosen one.
TEST(SerialAdd, LinkageDialogBuildsOnTheStudysSegregationModel) {
    using namespace link_ids;
    SerialLinkageDialog d;
    AddStart(d.doc.models, "SegA", 4, "Height", 1.25, 2, 0.5f);
    AddStart(d.doc.models, "Link", 5, "Height", 0.0, 0, 0.0f, kSerialLinkage);
    AddStart(d.doc.models, "SegB", 6, "Age", 30.5, 1, 7.5f);
    AddStart(d.doc.models, "Mark", 7, "Height", 0.0, 0, 0.0f, kSerialMarkerSegregation);
    d.doc.lastId = 7;
    ASSERT_TRUE(d.model.InitModel());
    for (int id : {kStartModel, kStartModelLabel, kModelName}) EXPECT_TRUE(d.controls.IsShown(id)) << id;
    for (int id : {kRun, kCancel, kSave}) EXPECT_FALSE(d.controls.IsShown(id)) << id;
    EXPECT_EQ(d.controls.GetControlText(kModelName), "Model4");
    EXPECT_EQ(d.Items(kStartModel), (std::vector<std::string>{"SegA", "SegB"}));
    EXPECT_EQ(d.controls.ItemData(kStartModel, 0), 4);
    EXPECT_EQ(d.controls.ItemData(kStartModel, 1), 6);
    EXPECT_EQ(d.controls.GetCurSel(kStartModel), 0);

    // SegA staged: its trait, rows 0-48 with the slot table's slots, its covariate record.
    EXPECT_EQ(d.model.m_nInitialModel, 4);
    EXPECT_EQ(d.staging.traitName, "Height");
    EXPECT_EQ(d.model.m_trait.m_strTrait, "Height");
    EXPECT_EQ(d.controls.ItemText(kTrait, d.controls.GetCurSel(kTrait)), "Height");
    EXPECT_DOUBLE_EQ(d.model.m_rows[3].value, 1.25);
    EXPECT_DOUBLE_EQ(d.model.m_rows[5].value, 3.25);
    EXPECT_EQ(d.model.m_rows[5].slot, 4);
    EXPECT_EQ(d.model.m_rows[12].slot, 8);
    ASSERT_NE(d.doc.Work_Array, nullptr);
    EXPECT_EQ(d.doc.Work_Array->m_covariateStats.mean, 0.5f);
    EXPECT_EQ(d.model.m_settings.Code(), kCodeLinkage);
    EXPECT_EQ(d.model.m_settings.Linkage().markerKey, 4);  // D1S1
    EXPECT_EQ(d.model.m_settings.Linkage().genotypes, 0);
    EXPECT_EQ(d.staging.variantLoaded, 0);

    // SegB chosen: its trait and rows, its left-out pedigree in the sample's mask.
    d.controls.SetCurSel(kStartModel, 1);
    d.model.OnInitialModelChanged();
    EXPECT_EQ(d.model.m_nInitialModel, 6);
    EXPECT_EQ(d.model.m_trait.m_strTrait, "Age");
    EXPECT_DOUBLE_EQ(d.model.m_rows[3].value, 30.5);
    EXPECT_EQ(d.doc.Work_Array->m_covariateStats.mean, 7.5f);
    ASSERT_GT(d.doc.Work_Array->luk.size(), 1u);
    EXPECT_EQ(d.doc.Work_Array->luk[1], 1);
    EXPECT_TRUE(d.controls.IsEnabled(kGeneralDistribution));
    EXPECT_EQ(d.staging.variantLoaded, 0);

    // The linkage rows in the model, 50 (the recombination fraction) and 53 (the marker's
    // allele frequency), as slots 0 and 3; a linkage model without the joint form records no
    // segregation slot.
    const std::vector<int32_t> want = {0, 3};
    EXPECT_EQ(d.model.AddToSerial(SerialAddWindow::Linkage, kSerialLinkage), SerialAddResult::Added);
    ASSERT_EQ(d.doc.models.size(), 5u);
    const CComputeModel& m = *d.doc.models.back();
    EXPECT_EQ(m.kind, kSerialLinkage);
    EXPECT_EQ(m.modelId, 8);
    EXPECT_EQ(m.initSource, 6);
    EXPECT_EQ(m.traitName, "Age");
    EXPECT_EQ(std::vector<int32_t>(m.paramMap, m.paramMap + m.nMap), want);
    EXPECT_TRUE(d.boxes.Boxes().empty());
}

// JSL (the request -1 in the staged word 3) makes a joint model (word 3 = 2), which another
// start keeps; its slot list records the segregation slots s as -(s + 1) after the linkage
// rows.
TEST(SerialAdd, JointLinkageModelKeepsItsFormAndRecordsItsSegregationSlots) {
    using namespace link_ids;
    SerialLinkageDialog d;
    AddStart(d.doc.models, "SegA", 1, "Height", 1.25, 2, 0.5f);
    AddStart(d.doc.models, "SegB", 2, "Age", 30.5, 1, 7.5f);
    d.doc.lastId = 2;
    d.staging.settings.Linkage().genotypes = -1;
    ASSERT_TRUE(d.model.InitModel());
    EXPECT_EQ(d.model.m_settings.Linkage().genotypes, 2);
    d.controls.SetCurSel(kStartModel, 1);
    d.model.OnInitialModelChanged();
    EXPECT_EQ(d.model.m_settings.Linkage().genotypes, 2);
    EXPECT_EQ(d.staging.settings.Linkage().genotypes, 2);
    EXPECT_FALSE(d.controls.IsEnabled(kGeneralDistribution));

    // The linkage rows 50 and 53 as slots 0 and 3, then the segregation rows in the model as
    // -(slot + 1): the frequency (row 0, slot 0), the means (rows 3-5, slots 2-4), the
    // variances (rows 12-14, slots 8-10) and the residual correlations (rows 16-18, slots
    // 12-14).
    const std::vector<int32_t> want = {0, 3, -1, -3, -4, -5, -9, -10, -11, -13, -14, -15};
    EXPECT_EQ(d.model.AddToSerial(SerialAddWindow::Linkage, kSerialLinkage), SerialAddResult::Added);
    const CComputeModel& m = *d.doc.models.back();
    EXPECT_EQ(m.initSource, 2);
    EXPECT_EQ(m.variant.m_settings[2], 2);  // word 3
    EXPECT_EQ(std::vector<int32_t>(m.paramMap, m.paramMap + m.nMap), want);
}

// Which list the start is chosen from: a MarkerSet document's own list instead of the
// study's; none of kind 0 leaves the choice empty and the initial model 0.
TEST(SerialAdd, LinkageStartListByDocument) {
    struct Case {
        const char* what;
        bool markerSet;
        std::vector<int32_t> studyKinds, setKinds;
        std::vector<std::string> items;
        int32_t initial;
    };
    const Case cases[] = {
        {"study", false, {0, 1, 0}, {}, {"S1", "S3"}, 1},
        {"marker set", true, {0}, {1, 0}, {"O2"}, 12},
        {"no segregation model", false, {1, 2}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SerialLinkageDialog d(c.markerSet);
        int32_t id = 0;
        for (int32_t kind : c.studyKinds) {
            ++id;
            AddStart(d.doc.models, "S" + std::to_string(id), id, "Height", 1.0, 0, 0.0f, kind);
        }
        id = 10;
        for (int32_t kind : c.setKinds) {
            ++id;
            AddStart(d.doc.setModels, "O" + std::to_string(id - 10), id, "Height", 1.0, 0, 0.0f, kind);
        }
        ASSERT_TRUE(d.model.InitModel());
        EXPECT_EQ(d.Items(link_ids::kStartModel), c.items);
        EXPECT_EQ(d.model.m_nInitialModel, c.initial);
    }
}

// The variance-component dialog on a MarkerSet document: the set's twins trait with key 10,
// its covariate "N_Min_All" (key 20) as the one multiple covariate, singles included; the
// lists it fixes are disabled. The model counts both lists for its name.
TEST(SerialAdd, VarianceComponentDialogOnAMarkerSet) {
    using namespace vc_ids;
    for (const std::string twins : {"Zyg", ""}) {
        SCOPED_TRACE(twins);
        FakeSimDoc doc(true);
        doc.twins = twins;
        smptest::MakeTraitSample(doc);
        doc.Add("Seg", 1);
        AddStart(doc.setModels, "PerTrait", 2, "Height", 1.0, 0, 0.0f);
        CModelStaging staging;
        staging.doc = &doc;
        CControlMap controls;
        CParamTable panel;
        MessageBoxRecorder boxes;
        CVarCompModel model(doc, staging, controls);
        model.AttachPanel(&panel);
        ASSERT_TRUE(model.InitModel());
        std::vector<std::string> twinsItems;
        for (int i = 0; i < controls.ItemCount(kTwins); ++i) twinsItems.push_back(controls.ItemText(kTwins, i));
        if (twins.empty()) {
            EXPECT_EQ(twinsItems, (std::vector<std::string>{"None", "Age", "Plain"}));
            EXPECT_EQ(controls.GetCurSel(kTwins), 0);
            EXPECT_EQ(model.m_settings.W(13), 0);
        } else {
            EXPECT_EQ(twinsItems, (std::vector<std::string>{"None", "Zyg", "Age", "Plain"}));
            EXPECT_EQ(controls.ItemData(kTwins, 1), 10);
            EXPECT_EQ(controls.ItemData(kTwins, 2), 1);  // Age keeps its key
            EXPECT_EQ(controls.GetCurSel(kTwins), 1);
            EXPECT_EQ(model.m_settings.W(13), 10);
        }
        EXPECT_EQ(controls.GetCurSel(kCovariateMode), 1);
        EXPECT_FALSE(controls.IsEnabled(kCovariateMode));
        EXPECT_EQ(controls.GetCurSel(kSample), 2);
        EXPECT_FALSE(controls.IsEnabled(kSample));
        EXPECT_TRUE(controls.IsShown(kCovariateList));
        EXPECT_TRUE(controls.IsShown(kCovariatesLabel));
        EXPECT_FALSE(controls.IsShown(kCovariateLabel));
        EXPECT_FALSE(controls.IsShown(kCovariate));
        ASSERT_EQ(controls.ItemCount(kCovariateList), 1);
        EXPECT_EQ(controls.ItemText(kCovariateList, 0), "N_Min_All");
        EXPECT_EQ(controls.ItemData(kCovariateList, 0), 20);
        EXPECT_EQ(model.m_bMaskUnmeasured, 1);
        EXPECT_EQ(model.m_trait.m_strCovariate, "N_Min_All");
        EXPECT_EQ(controls.GetControlText(kModelName), "Model2");
        for (int id : {kRun, kCancel, kSave}) EXPECT_FALSE(controls.IsShown(id)) << id;

        EXPECT_EQ(model.AddToSerial(SerialAddWindow::ModelHost, kSerialVarianceComponents), SerialAddResult::Added);
        ASSERT_EQ(doc.models.size(), 2u);  // the study's list, not the set's
        EXPECT_EQ(doc.setModels.size(), 1u);
        const CComputeModel& m = *doc.models.back();
        EXPECT_EQ(m.kind, kSerialVarianceComponents);
        EXPECT_EQ(m.secondName, "N_Min_All");
        const auto& w = m.variant.m_settings;  // words 1-16 at 0-15
        EXPECT_EQ(w[0], 1);
        EXPECT_EQ(w[9], 0);
        EXPECT_EQ(w[12], twins.empty() ? 0 : 10);
        EXPECT_EQ(w[13], 1);
        EXPECT_EQ(w[15], 20);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}
