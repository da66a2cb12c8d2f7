// A saved bivariate variant is one run. The bivariate window is run on a copy
// of the bundled example (Height with Cholesterol); then, before Save, the user
// turns assortative mating on in the first trait's pane (a row the fitted model
// never had) and types a start value there, after swapping the two panes'
// traits. Save (the run pane's button, then Save in Table's own buttons) keeps
// the variant: its trait, options, rows and log-likelihood are the run's.
#include <QPushButton>
#include <set>

#include "models/ui/bivarframe.h"
#include "bivar_panes.h"
#include "models/ui/bivarpanedlgs.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::segr_ids;

class SavedVariantIsOneRunBivar : public SegrPanelTest {
protected:
    orv::CBivarFrame* LaunchBivariate(orv::CVesku1Doc* doc) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        return dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
    }
    static QPushButton* RunButton(int id) { return RunPane()->findChild<QPushButton*>(QString::number(id)); }
};

TEST_F(SavedVariantIsOneRunBivar, SaveAfterChangingAPaneKeepsTheRunsTraitOptionsRowsAndLikelihood) {
    orv::CVesku1Doc* doc = OpenExample();  // a copy of the bundled example
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(LaunchBivariate(doc), nullptr);
    ChooseTrait(TraitPane(0), "Height");
    ChooseTrait(TraitPane(1), "Cholesterol");
    Pump();
    orv::CBivarTraitDlg* first = TraitPane(0);
    orv::CParamTableDlg* panel = first->Panel();
    ASSERT_EQ(first->m_trait.m_strTrait, "Height");
    ASSERT_EQ(first->m_settings.Segr().assortative, 0);
    ASSERT_LT(panel->m_rows[15].position, 0);  // no assortative-mating row
    m_boxes->Clear();

    // The run, as it ends.
    QPushButton* run = RunButton(ids::kRun);
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_EQ(CountBox(orv::CSegrModel::kMsgFinished), 1);
    const orv::COptim* o = RunPane()->Optimiser();
    ASSERT_NE(o, nullptr);
    const float runLnL = static_cast<float>(o->m_lnL);
    ASSERT_LT(runLnL, 0.0f);
    const orv::ModelSettings runSettings = RunPane()->PreparedSettings();
    // The first trait's rows as the run left them in its panel (its estimates).
    const std::array<orv::ParamRow, orv::kParamRows> runRows = panel->m_rows;
    std::set<int> runShown;
    // (rows 37-39 of the joint set are the two-locus pane's transmission rows)
    for (int r = 3; r <= 48; ++r)
        if ((r < 37 || r > 39) && runRows[static_cast<size_t>(r)].position >= 0) runShown.insert(r);
    ASSERT_TRUE(runShown.count(12) == 1 && runShown.count(15) == 0);

    // Before Save, the user changes the first pane: the trait, an option, a start
    // value. The example has two traits: the panes swap them, from the keyboard.
    auto* trait = first->findChild<QComboBox*>(QString::number(ids::kTrait));
    auto* secondTrait = TraitPane(1)->findChild<QComboBox*>(QString::number(ids::kTrait));
    ASSERT_TRUE(trait != nullptr && secondTrait != nullptr);
    trait->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(trait, Qt::Key_Down);
    Pump();
    secondTrait->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(secondTrait, Qt::Key_Up);
    Pump();
    ASSERT_EQ(TraitPane(1)->m_trait.m_strTrait, "Height");
    const std::string movedTo = first->m_trait.m_strTrait;
    ASSERT_EQ(movedTo, "Cholesterol");
    ChooseByKey(first, ids::kAssortative, 'Y');
    ASSERT_EQ(first->m_settings.Segr().assortative, 1);
    ASSERT_GE(panel->m_rows[15].position, 0);
    TypeValue(panel, 12, "7.25");
    ASSERT_EQ(panel->m_rows[12].value, 7.25);
    ASSERT_NE(runRows[12].value, 7.25);
    // The run's optimiser is still the pane's, waiting for Save.
    ASSERT_EQ(RunPane()->Optimiser(), o);

    // Save, through its button and Save in Table's.
    PlaySaveDialog();
    QPushButton* save = RunButton(ids::kSave);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    Pump();
    EXPECT_EQ(m_saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& v = *table.m_variants[0];
    // The variant is the run: its trait, options, rows with their estimates,
    // likelihood.
    EXPECT_EQ(table.m_strTraitName, "Height");
    EXPECT_EQ(v.m_settings, runSettings.words);
    EXPECT_EQ(v.GetLogLikelihood(), runLnL);
    for (int r = 3; r <= 48; ++r) {
        if (r >= 37 && r <= 39) continue;
        const orv::ParamDef& stored = v.m_rows[static_cast<size_t>(r)];
        EXPECT_EQ(stored.position >= 0, runShown.count(r) == 1) << "row " << r;
        if (runShown.count(r) == 0) continue;
        EXPECT_EQ(stored.value, runRows[static_cast<size_t>(r)].value) << "row " << r;
        EXPECT_EQ(stored.estimate, runRows[static_cast<size_t>(r)].estimate) << "row " << r;
    }
    // The window goes on with what the user set up.
    EXPECT_EQ(first->m_settings.Segr().assortative, 1);
    EXPECT_EQ(first->m_trait.m_strTrait, movedTo);
}

}  // namespace
