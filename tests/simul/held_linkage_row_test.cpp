// A linkage model whose recombination fraction is held at 0.5 in its window ("Fix" by a
// click on the symbol) and added to a marker set by Serial/Add runs held at every case of the
// set: its stored fraction is 0.5 at every marker, where the same model added free estimates
// it. The model as a file of an earlier version stored it (the held row's maximise flag still
// 1) runs held as well, to the same results. The marker set is the three families of the
// run fixture; the models are made by the dialogs' logic in the set as a user makes them. A
// held allele frequency keeps its value at every marker, where a free one starts from each
// marker's own frequencies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/dialogcontrols.h"
#include "framework/core/msgbox.h"
#include "models/linkagemodel.h"
#include "models/segrmodel.h"
#include "models/serialadd.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/analysismodels.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

class AHeldLinkageRowStaysHeld : public MarkerSetRunFixture {
protected:
    void SetUp() override {
        MarkerSetRunFixture::SetUp();
        m_boxes = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler(m_boxes);
        MarkerSetRunFixture::TearDown();
    }
    // Analysis/Segregation/Conventional of the set on "Trait", Serial/Add: the per-trait model
    // the linkage models take their segregation part from.
    void AddSegregation() {
        CModelStaging staging;
        staging.doc = doc.get();
        CControlMap controls;
        CParamTable panel;
        CSegrModel segr(*doc, staging, controls);
        segr.AttachPanel(&panel);
        ASSERT_TRUE(segr.InitModel());
        ASSERT_TRUE(controls.SelectExact(segr_ids::kTrait, "Trait"));
        segr.OnTraitChanged();
        controls.SetControlText(segr_ids::kModelName, "Per trait");
        EXPECT_EQ(segr.AddToSerial(SerialAddWindow::Segregation, kSerialSegregation), SerialAddResult::Added);
        segr.OnDestroy();
    }
    // Analysis/Linkage/Model based of the set on "Marker1", the recombination fraction held
    // by a click on its symbol when asked, Serial/Add.
    CComputeModel* AddLinkage(const std::string& name, bool holdTheta, double heldFrequency = -1.0) {
        CModelStaging staging;
        staging.doc = doc.get();
        CControlMap controls;
        CParamTable panel;
        CLinkageModel link(*doc, staging, controls);
        link.AttachPanel(&panel);
        EXPECT_TRUE(link.InitModel());
        EXPECT_TRUE(controls.SelectExact(link_ids::kMarker, "Marker1"));
        link.OnMarkerChanged();
        EXPECT_EQ(panel.m_rows[50].value, 0.5);
        if (holdTheta) {
            EXPECT_TRUE(panel.OnSymbolClick(50).empty());
            EXPECT_EQ(panel.m_rows[50].constraint.text, "Fix");
        }
        if (heldFrequency >= 0.0) {
            panel.m_rows[53].value = heldFrequency;
            EXPECT_TRUE(panel.OnSymbolClick(53).empty());
            EXPECT_EQ(panel.m_rows[53].constraint.text, "Fix");
        }
        controls.SetControlText(link_ids::kModelName, name);
        const size_t before = doc->computeModels.size();
        const SerialAddResult r = link.AddToSerial(SerialAddWindow::Linkage, kSerialLinkage);
        link.OnDestroy();
        EXPECT_EQ(r, SerialAddResult::Added);
        if (doc->computeModels.size() != before + 1) return nullptr;
        return doc->computeModels.back().get();
    }
    static int32_t Entry(const CComputeModel& m, int32_t slot) {
        for (int32_t i = 0; i < m.nMap; ++i)
            if (m.paramMap[i] == slot) return i;
        return -1;
    }
    std::vector<CResult> Results(int32_t id) const {
        std::vector<CResult> v;
        for (const auto& it : doc->seance.iterations)
            if (const CResult* r = it->FindResult(id)) v.push_back(*r);
        return v;
    }

    std::vector<std::string> boxes;
    MessageBoxHandler m_boxes;
};

TEST_F(AHeldLinkageRowStaysHeld, AModelAddedToAMarkerSetRunsHeldAtEveryMarker) {
    AddSegregation();
    ASSERT_EQ(doc->traitModelList.size(), 1u);
    CComputeModel* held = AddLinkage("Held", true);
    CComputeModel* free = AddLinkage("Free", false);
    ASSERT_TRUE(held != nullptr && free != nullptr);
    // The held model's stored record: the row in the model, fixed, its maximise flag 0.
    EXPECT_GE(held->variant.m_rows[50].position, 0);
    EXPECT_EQ(held->variant.m_rows[50].link, -1);
    EXPECT_EQ(held->variant.m_flags60[0], 0);
    EXPECT_EQ(free->variant.m_flags60[0], 1);
    const int32_t theta = Entry(*held, 0);
    ASSERT_GE(theta, 0);
    ASSERT_EQ(Entry(*free, 0), theta);

    // The held model as a file of an earlier version holds it: the fixed row with its
    // maximise flag still 1.
    auto earlier = std::make_unique<CComputeModel>(*held);
    earlier->variant.SetName("Earlier");
    earlier->variant.m_flags60[0] = 1;
    earlier->modelId = ++doc->lastModelId;
    const int32_t earlierId = earlier->modelId;
    doc->computeModels.push_back(std::move(earlier));

    CMarkerSetRun run(*doc, host);
    ASSERT_EQ(RunHere(run), 0);
    const std::vector<CResult> h = Results(held->modelId), f = Results(free->modelId), e = Results(earlierId);
    ASSERT_EQ(h.size(), 6u);  // three markers, two traits
    ASSERT_EQ(f.size(), h.size());
    ASSERT_EQ(e.size(), h.size());
    int moved = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        ASSERT_LT(h[i].lnL, kMissingDouble) << i;
        ASSERT_LT(f[i].lnL, kMissingDouble) << i;
        EXPECT_EQ(h[i].values.at(static_cast<size_t>(theta)), 0.5) << i;
        EXPECT_EQ(e[i].values, h[i].values) << i;
        EXPECT_EQ(e[i].lnL, h[i].lnL) << i;
        // The free fit is the better one, and it estimates the fraction.
        EXPECT_GE(f[i].lnL, h[i].lnL - 1e-6) << i;
        if (f[i].values.at(static_cast<size_t>(theta)) != 0.5) ++moved;
    }
    EXPECT_GT(moved, 0);
}

TEST_F(AHeldLinkageRowStaysHeld, AHeldAlleleFrequencyKeepsItsValueAtEveryMarker) {
    // Each marker's allele frequencies start a free frequency at every case; a held one
    // stays where the window held it.
    AddSegregation();
    CComputeModel* held = AddLinkage("Held frequency", false, 0.3);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->variant.m_flags60[3], 0);
    const int32_t q1 = Entry(*held, 3), theta = Entry(*held, 0);
    ASSERT_GE(q1, 0);
    ASSERT_GE(theta, 0);
    CMarkerSetRun run(*doc, host);
    ASSERT_EQ(RunHere(run), 0);
    const std::vector<CResult> h = Results(held->modelId);
    ASSERT_EQ(h.size(), 6u);
    for (size_t i = 0; i < h.size(); ++i) {
        ASSERT_LT(h[i].lnL, kMissingDouble) << i;
        EXPECT_EQ(h[i].values.at(static_cast<size_t>(q1)), 0.3) << i;
    }
}

}  // namespace
