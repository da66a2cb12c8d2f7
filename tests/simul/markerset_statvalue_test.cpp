// The statistic form in a marker set outside filter mode: the set's traits in the combo with
// "DISPLAY", no distribution box, the familial box as "Distance" only when every marker has a
// map position; an edited set statistic comes back plain; the display refusals; DISPLAY
// opening the statistic's serial graphs for the chosen trait, by distance when ticked.
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/statvalueform.h"

namespace {

using namespace orv;

// Two traits, three markers on one chromosome (positions 1, 2, 3), model "A" with one value
// per iteration, 6 iterations.
struct DisplayDoc {
    CMarkerSetDoc doc;
    DisplayDoc() {
        double position = 1.0;
        for (const char* n : {"M1", "M2", "M3"}) {
            auto m = std::make_unique<CMarker>();
            m->m_strName = n;
            m->m_strSecondName = "1";
            m->m_dPosition = position++;
            doc.markerList.push_back(std::move(m));
        }
        for (const char* n : {"S1", "S2"}) {
            auto t = std::make_unique<CCharCode>();
            t->m_strName = n;
            doc.traitEntries.push_back(std::move(t));
        }
        auto model = std::make_unique<CComputeModel>();
        model->variant.SetName("A");
        model->modelId = 1;
        model->nMap = 1;
        doc.computeModels.push_back(std::move(model));
        for (int i = 0; i < 6; ++i) {
            auto it = std::make_unique<CIteration>();
            auto r = std::make_unique<CResult>();
            r->modelId = 1;
            r->lnL = -10;
            r->SetValues({0.5 * i});
            it->AddResult(std::move(r));
            doc.seance.AddIteration(std::move(it));
        }
    }
};

// Records what DISPLAY asks of the program's graph windows.
class GraphRecorder : public CSerialGraphHost {
public:
    GraphRecorder() : m_was(CMarkerSetDoc::s_serialGraphHost) { CMarkerSetDoc::s_serialGraphHost = this; }
    ~GraphRecorder() override { CMarkerSetDoc::s_serialGraphHost = m_was; }
    void ClientRect(int32_t client[4]) const override {
        client[0] = client[1] = 0;
        client[2] = 1000;
        client[3] = 600;
    }
    bool OpenSerialGraph(CMarkerSetDoc&, CStatValue& value, const std::string& traitName, int32_t byDistance,
                         const CMarkerSetDoc::GraphGroup& group) override {
        calls.push_back(value.name + " | " + traitName + " | " + std::to_string(byDistance) + " | " + group.chromosome +
                        " | " + std::to_string(group.count));
        return true;
    }
    std::vector<std::string> calls;

private:
    CSerialGraphHost* m_was;
};

TEST(MarkerSetDoc, StatisticFormLookInASet) {
    struct Case {
        const char* what;
        bool allPositioned;
        bool filterMode;
        bool combo, display, distance, distribution, values, applyFilter;
    } cases[] = {
        {"every marker placed", true, false, true, true, true, false, true, false},
        {"a marker without a position", false, false, true, true, false, false, true, false},
        {"filter mode", true, true, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        DisplayDoc d;
        if (!c.allPositioned) d.doc.markerList[1]->m_dPosition = -1.0;
        CStatValueForm form(d.doc, nullptr);
        if (c.filterMode) form.SetFilterMode();
        EXPECT_TRUE(form.markerSet) << c.what;
        EXPECT_EQ(form.traits, (std::vector<std::string>{"S1", "S2"})) << c.what;
        EXPECT_EQ(form.trait, "S1") << c.what;
        EXPECT_EQ(form.comboShown, c.combo) << c.what;
        EXPECT_EQ(form.displayShown, c.display) << c.what;
        EXPECT_EQ(form.familialShown, c.distance) << c.what;
        EXPECT_EQ(form.distributionShown, c.distribution) << c.what;
        EXPECT_EQ(form.valuesShown, c.values) << c.what;
        EXPECT_EQ(form.applyFilterShown, c.applyFilter) << c.what;
        EXPECT_EQ(form.HelpContext(), c.filterMode ? 24u : 25u) << c.what;
    }
    // "Distance" is only read: the values and the distribution flag stay as they were.
    DisplayDoc d;
    CStatValueForm form(d.doc, nullptr);
    EXPECT_EQ(form.name, "StatValue 0");
    form.value1 = "[A.1]";
    form.OnFamilialClicked(1);
    EXPECT_EQ(form.familial, 1);
    EXPECT_EQ(form.value1, "[A.1]");
    EXPECT_TRUE(form.valuesEnabled);
    EXPECT_TRUE(form.comboShown);
    EXPECT_TRUE(form.nameShown);
}

// An edited distribution of a set comes back as its formulas, without the distribution flag
// (the box is hidden) and without the familial state.
TEST(MarkerSetDoc, EditingASetStatisticKeepsItPlain) {
    DisplayDoc d;
    auto st = std::make_unique<CValueDistrib>();
    st->name = "D";
    st->SetValueFormula(std::make_unique<CMathForm>("[A.1]"), 0);
    st->SetFilter(std::make_unique<CMathForm>("[A.1]>1"));
    CStatValue* edited = st.get();
    d.doc.statValues.push_back(std::move(st));
    CStatValueForm form(d.doc, edited);
    EXPECT_EQ(form.title, "Edit Stat Value");
    EXPECT_EQ(form.name, "D");
    EXPECT_EQ(form.value1, "[A.1]");
    EXPECT_EQ(form.filter, "[A.1]>1");
    EXPECT_EQ(form.distribution, 0);
    EXPECT_EQ(form.familial, 0);
    EXPECT_TRUE(form.displayShown);
}

TEST(MarkerSetDoc, DisplayRefusalsAndTheSerialGraphs) {
    struct Case {
        const char* what;
        const char* name;
        const char* value1;
        const char* value2;
        const char* trait;
        int32_t distance;
        std::vector<std::string> boxes;
        std::vector<std::string> graphs;
    } cases[] = {
        {"no value", "V", " ", "", "S2", 0, {kMsgNoDisplayValue}, {}},
        {"no trait", "V", "[A.1]", "", "", 0, {kMsgNoDisplayTrait}, {}},
        // "Distance" names nothing: a set's statistic needs its own name.
        {"no name with Distance ticked", "  ", "[A.1]", "", "S2", 1, {kMsgEnterName}, {}},
        {"along the markers", "V", "[A.1]", "", "S2", 0, {}, {"V | S2 | 0 |  | 3"}},
        // The second value alone is enough; by distance one graph per chromosome.
        {"by distance", "W", "", "[A.1]*2", "S1", 1, {}, {"W | S1 | 1 | 1 | 3"}},
    };
    for (const Case& c : cases) {
        DisplayDoc d;
        GraphRecorder graphs;
        MessageBoxRecorder boxes;
        CStatValueForm form(d.doc, nullptr);
        form.name = c.name;
        form.value1 = c.value1;
        form.value2 = c.value2;
        form.trait = c.trait;
        form.familial = c.distance;
        form.display = 1;
        const bool accepted = c.boxes.empty();
        EXPECT_EQ(form.OnOK(), accepted) << c.what;
        EXPECT_EQ(boxes.Texts(), c.boxes) << c.what;
        EXPECT_EQ(graphs.calls, c.graphs) << c.what;
        // A refusal clears the request and leaves the document as it was.
        EXPECT_EQ(form.display, 0) << c.what;
        EXPECT_EQ(d.doc.statValues.size(), accepted ? 1u : 0u) << c.what;
        EXPECT_EQ(d.doc.IsModified(), accepted) << c.what;
        if (accepted) {
            EXPECT_EQ(d.doc.statValues[0]->name, c.name) << c.what;
            EXPECT_EQ(dynamic_cast<CFamilCorrel*>(d.doc.statValues[0].get()), nullptr) << c.what;
        }
    }
    // OK without DISPLAY opens nothing.
    DisplayDoc d;
    GraphRecorder graphs;
    CStatValueForm form(d.doc, nullptr);
    form.name = "Plain";
    form.value1 = "[A.1]";
    ASSERT_TRUE(form.OnOK());
    EXPECT_TRUE(graphs.calls.empty());
}

}  // namespace
