// The new-curve dialog of View/Curves/New: its lists, the window titles, the group values,
// and when the command is enabled.
#include <QComboBox>
#include <QMdiArea>
#include <string>
#include <vector>

#include "graph_fixture.h"

namespace {

using orv_apptest::Pump;

class NewCurveDlg : public orv_graphtest::GraphAppTest {};

// Axis lists leave out markers, and group lists start with a null entry for sex and leave out
// reals. Without a grouping the title is "title ( trait  vs.  covariate )"; once the group fields
// are set, " , Grouping name=value" is added before the closing parenthesis.
TEST_F(NewCurveDlg, ListsByTraitTypeWithSexFirstAndBothTitleForms) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CNewCurveDlg dlg(doc);
    const auto axis = dlg.AxisTraits();
    const auto groups = dlg.GroupTraits();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups[0], nullptr);  // "[Sex]"
    for (orv::TraitChar* t : axis) EXPECT_NE(t->m_nType, orv::TraitChar::kMarker);
    for (size_t i = 1; i < groups.size(); ++i) EXPECT_NE(groups[i]->m_nType, orv::TraitChar::kReal);
    const auto sexes = dlg.GroupValues(nullptr);
    // With nullptr (sex) there are two values, the second with text "2".
    ASSERT_EQ(sexes.size(), 2u);
    EXPECT_EQ(sexes[1].text, "2");

    dlg.title = "Fit";
    dlg.traitText = "Height";
    dlg.covariateText = "Cholesterol";
    EXPECT_EQ(dlg.WindowTitle(), "Fit ( Height  vs.  Cholesterol )");
    dlg.groupValue = 2;
    dlg.groupText = "[Sex]";
    dlg.groupValueText = "2";
    EXPECT_EQ(dlg.WindowTitle(), "Fit ( Height  vs.  Cholesterol , Grouping [Sex]=2)");
}

// Group values of an integer trait strictly ascend, so no value is listed twice; when any
// individual holds kMissingInt in that trait's column, the last entry reads 99999999.
TEST_F(NewCurveDlg, IntegerGroupValuesAscendWithTheMissingOneListed) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::TraitChar* integer = nullptr;
    for (const auto& t : doc->traitList)
        if (t->m_nType == orv::TraitChar::kInteger) integer = t.get();
    ASSERT_NE(integer, nullptr);
    orv::CNewCurveDlg dlg(doc);
    const auto values = dlg.GroupValues(integer);
    ASSERT_FALSE(values.empty());
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1].value, values[i].value);
    // The trait's column in pmas, found through its slot, with one value per individual.
    const int32_t* col = doc->pmas[static_cast<size_t>(integer->m_nSlot)].get();
    bool missing = false;
    for (int r = 0; r < doc->m_nIndividuals; ++r) missing = missing || col[r] == orv::kMissingInt;
    if (missing) {
        EXPECT_EQ(values.back().text, "99999999");
    }
}

// ID_CURVES_NEW is disabled for an empty sample and enabled once the example is open; Pump lets
// the pending updates run before the command state is read.
TEST_F(NewCurveDlg, CurvesNewIsEnabledOnlyWithANumericTrait) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* empty = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(Frame()->QueryCommandUI(orv::res::ID_CURVES_NEW).m_bEnabled);
    ASSERT_NE(OpenExample(), nullptr);
    Pump();
    EXPECT_TRUE(Frame()->QueryCommandUI(orv::res::ID_CURVES_NEW).m_bEnabled);
}

// After Create, trait and covariate list the non-marker traits and the group list is "[Sex]"
// followed by the non-real traits. The preset Height selects index 1 of the trait list, the
// covariate starts at 0, and no group value is selected (-1).
TEST_F(NewCurveDlg, ListsOfTheDialogByTraitType) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenTraitSample();  // Age (int), Height (real), Colour (text), D1S1 (marker), Plain (int)
    ASSERT_NE(doc, nullptr);
    orv::CNewCurveDlg dlg(doc);
    dlg.trait = doc->GetTrait(2);  // preset Y: Height
    dlg.Create(nullptr, false);
    // Texts of one combo box in order; a control that is missing or is not a combo box gives an
    // empty list.
    auto items = [&](int id) {
        std::vector<std::string> out;
        auto* c = qobject_cast<QComboBox*>(dlg.GetDlgItem(id));
        for (int i = 0; c != nullptr && i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
        return out;
    };
    const std::vector<std::string> axis{"Age", "Height", "Colour", "Plain"};
    EXPECT_EQ(items(orv::CNewCurveDlg::IDC_TRAIT), axis);
    EXPECT_EQ(items(orv::CNewCurveDlg::IDC_COVARIATE), axis);
    EXPECT_EQ(items(orv::CNewCurveDlg::IDC_GROUP), (std::vector<std::string>{"[Sex]", "Age", "Colour", "D1S1", "Plain"}));
    EXPECT_EQ(items(orv::CNewCurveDlg::IDC_GROUP_VALUE), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(dlg.GetCurSel(orv::CNewCurveDlg::IDC_TRAIT), 1);
    EXPECT_EQ(dlg.GetCurSel(orv::CNewCurveDlg::IDC_COVARIATE), 0);
    EXPECT_EQ(dlg.GetCurSel(orv::CNewCurveDlg::IDC_GROUP_VALUE), -1);
    // Age as the grouping: its values ascending, the missing one last.
    dlg.SetCurSel(orv::CNewCurveDlg::IDC_GROUP, 1);
    dlg.SendCommand(orv::CNewCurveDlg::IDC_GROUP, orv::CBN_SELCHANGE);
    EXPECT_EQ(items(orv::CNewCurveDlg::IDC_GROUP_VALUE),
              (std::vector<std::string>{"10", "12", "15", "30", "31", "39", "40", "41", "44", "45", "68", "70",
                                        "99999999"}));
    // Index 3 of that list is "30"; the change notice copies the value, the group name and the
    // value text into the dialog's fields.
    dlg.SetCurSel(orv::CNewCurveDlg::IDC_GROUP_VALUE, 3);
    dlg.SendCommand(orv::CNewCurveDlg::IDC_GROUP_VALUE, orv::CBN_SELCHANGE);
    EXPECT_EQ(dlg.groupValue, 30);
    EXPECT_EQ(dlg.groupText, "Age");
    EXPECT_EQ(dlg.groupValueText, "30");
}

}  // namespace
