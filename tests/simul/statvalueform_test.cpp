// The logic of "Add Value for Statistics" in a Simulation document: the proposed name, the
// familial-correlation mode's texts and locks, the distribution box, the refusals, a
// familial statistic named after its trait, an edit that keeps id and place, and a formula
// that does not compile leaving the document as it was.
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "sample/traitchar.h"
#include "serial/statvalue.h"
#include "simul/simuldoc.h"
#include "simul/statvalueform.h"

namespace {

using namespace orv;

// A Simulation document with one compute model, "A", and three traits under keys 1 to 3: "Height"
// and "SimTrait" are real, "Group" is integer. The formulas typed in these tests are written
// against this document.
struct Doc {
    CSimulDoc doc;
    Doc() {
        auto m = std::make_unique<CComputeModel>();
        m->variant.SetName("A");
        m->modelId = 1;
        m->nMap = 3;
        doc.computeModels.push_back(std::move(m));
        AddTrait("Height", TraitChar::kReal, 1);
        AddTrait("Group", TraitChar::kInteger, 2);
        AddTrait("SimTrait", TraitChar::kReal, 3);
    }
    void AddTrait(const char* name, int32_t type, int32_t key) {
        auto t = std::make_unique<TraitChar>(key);
        t->m_strName = name;
        t->m_nType = type;
        doc.traitList.push_back(std::move(t));
    }
    void AddStat(const char* name, int32_t id) {
        auto s = std::make_unique<CStatValue>();
        s->name = name;
        s->id = id;
        doc.statValues.push_back(std::move(s));
    }
};

// With three statistics already present the form proposes "StatValue 3". Its trait list keeps the
// two real traits and leaves out the integer "Group". The trait combo stays hidden until familial
// mode is checked.
TEST(StatValueDlg, ProposedNameAndTraits) {
    Doc d;
    d.AddStat("a", 1000), d.AddStat("b", 1001), d.AddStat("c", 1002);
    CStatValueForm form(d.doc, nullptr);
    EXPECT_EQ(form.name, "StatValue 3");
    EXPECT_EQ(form.traits, (std::vector<std::string>{"Height", "SimTrait"}));
    EXPECT_FALSE(form.comboShown);
    EXPECT_TRUE(form.familialShown);
    EXPECT_TRUE(form.distributionShown);
}

TEST(StatValueDlg, FamilialTextsAndLocks) {
    Doc d;
    CStatValueForm form(d.doc, nullptr);
    form.value1 = "[A.1]";
    // Checking familial mode overwrites value1 and value2 with the two fixed titles and locks
    // them. It also hides the name and the distribution box and shows the trait combo.
    form.OnFamilialClicked(1);
    EXPECT_EQ(form.value1, kParentOffspringTitle);
    EXPECT_EQ(form.value2, kSibsTitle);
    EXPECT_FALSE(form.valuesEnabled);
    EXPECT_FALSE(form.nameShown);
    EXPECT_FALSE(form.distributionShown);
    EXPECT_TRUE(form.comboShown);
    // Unchecking empties the texts it put there, not a text changed since.
    form.value2 = "[A.2]";
    form.OnFamilialClicked(0);
    EXPECT_EQ(form.value1, "");
    EXPECT_EQ(form.value2, "[A.2]");
    EXPECT_TRUE(form.valuesEnabled);
    EXPECT_TRUE(form.nameShown);
    EXPECT_FALSE(form.comboShown);

    // Save distribution clears and hides Familial correlations.
    form.OnFamilialClicked(1);
    form.OnDistributionClicked(1);
    EXPECT_EQ(form.familial, 0);
    EXPECT_FALSE(form.familialShown);
    EXPECT_TRUE(form.distributionShown);
    form.OnDistributionClicked(0);
    EXPECT_TRUE(form.familialShown);
}

// The blank name is refused before the distribution check, so the two messages arrive in this
// order and the first box carries the caption "vesku1". No refusal adds a statistic or uses up an
// id, so nextTestId keeps its fresh-document value of 1000.
TEST(StatValueDlg, Refusals) {
    MessageBoxRecorder boxes;
    Doc d;
    CStatValueForm form(d.doc, nullptr);
    form.name = "   ";
    form.value1 = "[A.1]";
    EXPECT_FALSE(form.OnOK());
    form.name = "Mean";
    form.OnDistributionClicked(1);
    form.value1 = "  ";
    form.value2 = "";
    EXPECT_FALSE(form.OnOK());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgEnterName, kMsgNoDistributionValue}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_TRUE(d.doc.statValues.empty());
    EXPECT_EQ(d.doc.nextTestId, 1000);
}

TEST(StatValueDlg, NewStatisticsTakeTheNextId) {
    MessageBoxRecorder boxes;
    Doc d;
    CStatValueForm form(d.doc, nullptr);
    // The name is trimmed on OK. A filter plus one value gives mode kFilterOneValue. The id comes
    // from nextTestId (1000), which then advances to 1001.
    form.name = "  Mean  ";
    form.filter = "[A.1]>0";
    form.value1 = "[A.1]";
    // If OnOK refuses, the first message box's text is printed to explain the failure.
    ASSERT_TRUE(form.OnOK()) << (boxes.Texts().empty() ? "" : boxes.Texts()[0]);
    ASSERT_EQ(d.doc.statValues.size(), 1u);
    const CStatValue& s = *d.doc.statValues[0];
    EXPECT_EQ(s.name, "Mean");
    EXPECT_EQ(s.id, 1000);
    EXPECT_EQ(s.mode, CStatValue::kFilterOneValue);
    EXPECT_EQ(s.GetFilterTitle(), "Filter : [A.1]>0");
    EXPECT_EQ(d.doc.nextTestId, 1001);
    EXPECT_TRUE(d.doc.IsModified());

    // A distribution, then a familial correlation without a name of its own.
    CStatValueForm dist(d.doc, nullptr);
    dist.OnDistributionClicked(1);
    dist.value1 = "[A.2]";
    ASSERT_TRUE(dist.OnOK());
    EXPECT_NE(dynamic_cast<CValueDistrib*>(d.doc.statValues[1].get()), nullptr);
    CStatValueForm fam(d.doc, nullptr);
    // With no name of its own, a familial statistic is named after the chosen trait. As the third
    // new statistic it takes id 1002.
    fam.name = "";
    fam.OnFamilialClicked(1);
    fam.trait = "SimTrait";
    ASSERT_TRUE(fam.OnOK());
    auto* f = dynamic_cast<CFamilCorrel*>(d.doc.statValues[2].get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "SimTrait");
    EXPECT_EQ(f->id, 1002);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(StatValueDlg, EditKeepsIdAndPlace) {
    Doc d;
    d.AddStat("first", 1000);
    // AddStat does not advance the counter, so without this line the form's statistic would also
    // get id 1000.
    d.doc.nextTestId = 1001;
    {
        CStatValueForm form(d.doc, nullptr);
        form.name = "Mean";
        form.value1 = "[A.1]";
        form.value2 = "[A.2]";
        ASSERT_TRUE(form.OnOK());
    }
    d.AddStat("last", 1002);
    // Index 1 is "Mean" with id 1001, sitting between "first" and "last". The edit must replace it
    // at that position.
    CStatValue* edited = d.doc.statValues[1].get();
    CStatValueForm form(d.doc, edited);
    EXPECT_EQ(form.title, "Edit Stat Value");
    EXPECT_EQ(form.name, "Mean");
    EXPECT_EQ(form.value1, "[A.1]");
    EXPECT_EQ(form.value2, "[A.2]");
    EXPECT_EQ(form.filter, "");
    form.name = "Mean2";
    form.value2 = "";
    // Clearing value2 turns the mode into kOneValue. The edit keeps id 1001 and leaves nextTestId
    // at 1002, because editing uses up no id.
    ASSERT_TRUE(form.OnOK());
    ASSERT_EQ(d.doc.statValues.size(), 3u);
    EXPECT_EQ(d.doc.statValues[1]->name, "Mean2");
    EXPECT_EQ(d.doc.statValues[1]->id, 1001);
    EXPECT_EQ(d.doc.statValues[1]->mode, CStatValue::kOneValue);
    EXPECT_EQ(d.doc.nextTestId, 1002);

    // Editing a familial statistic: its trait is chosen in the combo.
    auto fam = std::make_unique<CFamilCorrel>();
    fam->name = "SimTrait";
    d.doc.statValues.push_back(std::move(fam));
    CStatValueForm edit(d.doc, d.doc.statValues.back().get());
    EXPECT_EQ(edit.familial, 1);
    EXPECT_EQ(edit.trait, "SimTrait");
    EXPECT_EQ(edit.value1, kParentOffspringTitle);
    EXPECT_TRUE(edit.comboShown);
}

TEST(StatValueDlg, AFailedCompileChangesNothing) {
    MessageBoxRecorder boxes;
    Doc d;
    d.AddStat("kept", 1000);
    CStatValue* edited = d.doc.statValues[0].get();
    CStatValueForm form(d.doc, edited);
    form.name = "Broken";
    form.value1 = "[Nope.1]+";
    // OnOK refuses. The same object stays at index 0, its name is still "kept", and the document
    // is not marked modified, so none of the form's changes reached it.
    EXPECT_FALSE(form.OnOK());
    EXPECT_FALSE(boxes.Texts().empty());
    ASSERT_EQ(d.doc.statValues.size(), 1u);
    EXPECT_EQ(d.doc.statValues[0].get(), edited);
    EXPECT_EQ(edited->name, "kept");
    EXPECT_FALSE(d.doc.IsModified());

    // While a run works on the document no statistic changes.
    boxes.Clear();
    d.doc.runningMark = 1;
    CStatValueForm busy(d.doc, nullptr);
    busy.value1 = "[A.1]";
    EXPECT_FALSE(busy.OnOK());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Simulation in progress !"}));
    EXPECT_EQ(d.doc.statValues.size(), 1u);
}

}  // namespace
