// A saved variant is one run. A segregation model is run on a copy of the bundled example;
// then, while Run waits for Save, the user turns assortative mating on (a row the fitted
// model never had) and types a start value; Save (its button, then Save in Table's own
// buttons) keeps the variant. The variant holds the run's options, rows, estimates and
// log-likelihood; re-run from its table (the table window's command), the model window
// shows the options, constraints and start values that the table shows, and maximised
// again from there the model gives the table's log-likelihood back.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "archive/formatnumber.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "results/tablegrid.h"
#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::segr_ids;

class SavedVariantIsOneRun : public SegrPanelTest {};

TEST_F(SavedVariantIsOneRun, ReRunFromTheTableShowsTheModelAndLikelihoodOfTheSavedRun) {
    auto* doc = OpenExample();  // a copy of its own
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    orv::CParamTableDlg* panel = dlg->Panel();
    ASSERT_EQ(dlg->m_settings.Segr().assortative, 0);
    ASSERT_LT(panel->m_rows[15].position, 0);  // no assortative-mating row

    // The run, as it ends.
    ClickButton(dlg, ids::kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_EQ(CountBox(orv::CSegrModel::kMsgFinished), 1);
    ASSERT_NE(panel->m_pOptim, nullptr);
    const float runLnL = static_cast<float>(panel->m_pOptim->m_lnL);
    ASSERT_LT(runLnL, 0.0f);
    const orv::ModelSettings runSettings = panel->m_settings;
    const std::array<orv::ParamRow, orv::kParamRows> runRows = panel->m_rows;
    std::set<int> runShown;
    for (int r = 0; r < orv::kSegregationRows; ++r)
        if (runRows[static_cast<size_t>(r)].position >= 0) runShown.insert(r);
    ASSERT_FALSE(runShown.empty());

    // While Run waits for Save, the user changes an option and types a start value.
    EXPECT_FALSE(ButtonEnabled(dlg, ids::kRun));
    ChooseByKey(dlg, ids::kAssortative, 'Y');
    ASSERT_EQ(dlg->m_settings.Segr().assortative, 1);
    ASSERT_GE(panel->m_rows[15].position, 0);
    EXPECT_FALSE(ButtonEnabled(dlg, ids::kRun));  // still waiting for Save
    TypeValue(panel, 12, "7.25");
    ASSERT_EQ(panel->m_rows[12].value, 7.25);
    ASSERT_NE(runRows[12].value, 7.25);

    // Save, through its button and Save in Table's.
    PlaySaveDialog();
    ClickButton(dlg, ids::kSave);
    Pump();
    EXPECT_EQ(m_saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& v = *table.m_variants[0];
    EXPECT_TRUE(ButtonEnabled(dlg, ids::kRun));
    // The variant is the run: its options, its rows with their estimates, its likelihood.
    EXPECT_EQ(v.m_settings, runSettings.words);
    EXPECT_EQ(v.GetLogLikelihood(), runLnL);
    for (int r = 0; r < orv::kSegregationRows; ++r) {
        const orv::ParamDef& stored = v.m_rows[static_cast<size_t>(r)];
        EXPECT_EQ(stored.position >= 0, runShown.count(r) == 1) << "row " << r;
        if (runShown.count(r) == 0) continue;
        EXPECT_EQ(stored.value, runRows[static_cast<size_t>(r)].value) << "row " << r;
        EXPECT_EQ(stored.link, runRows[static_cast<size_t>(r)].link) << "row " << r;
        EXPECT_EQ(stored.estimate, runRows[static_cast<size_t>(r)].estimate) << "row " << r;
    }
    // The window goes on with what the user set up: the new option and the typed value.
    EXPECT_EQ(dlg->m_settings.Segr().assortative, 1);
    EXPECT_EQ(panel->m_rows[12].value, 7.25);

    // The table from the navigator: its rows, values and marks.
    orv::CChildTable* tw = OpenTable(doc);
    ASSERT_NE(tw, nullptr);
    const orv::CTableGrid& g = tw->Grid();
    ASSERT_EQ(g.columns.size(), 1u);
    const orv::GridColumn& column = g.columns[0];
    EXPECT_EQ(Trim(column.logLikelihood), Trim(orv::FormatNumber(runLnL)));
    struct TableRow {
        std::string text;
        std::string mark;
    };
    std::map<int, TableRow> bySlot;  // the 30-slot block, by slot
    for (const orv::GridCell& c : column.cells) {
        const int slot = c.row - g.offset30;
        if (slot >= 0 && slot < orv::kSlots30 && Trim(c.text) != "") bySlot[slot] = {Trim(c.text), Trim(c.mark)};
    }
    EXPECT_EQ(bySlot.count(orv::SlotOfRow(15)), 0u);  // no assortative mating in the table

    // Re-run from the table (its command, enabled by its update handler).
    tw->SelectColumn(0);
    orv::CCmdUI ui(orv::res::ID_SEGREGATION_CONVENTIONAL);
    tw->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
    ASSERT_TRUE(ui.m_bEnabled);
    tw->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CChildButton* again = Newest(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, w);
    orv::CSegrModelDlg* re = again->Dialog();
    orv::CParamTableDlg* rp = re->Panel();
    // The options of the run, in the settings and in the combos.
    EXPECT_EQ(re->m_settings.Segr().assortative, 0);
    EXPECT_EQ(ComboText(re, ids::kAssortative), "No");
    EXPECT_EQ(ComboText(re, ids::kTransmission), "Mendelian");
    EXPECT_EQ(ComboText(re, ids::kGenotypes), "Hardy-Weinberg");
    for (int word : {1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(re->m_settings.W(word), runSettings.W(word)) << "word " << word;
    // Every row the panel shows is a row of the table, with the table's value and with a
    // constraint exactly where the table marks one; and the table shows no other.
    std::set<int> slotsShown;
    for (int r = 0; r < orv::kSegregationRows; ++r) {
        const orv::ParamRow& row = rp->m_rows[static_cast<size_t>(r)];
        if (row.position < 0) continue;
        const int slot = orv::SlotOfRow(r);
        slotsShown.insert(slot);
        ASSERT_EQ(bySlot.count(slot), 1u) << "row " << r;
        EXPECT_EQ(Trim(orv::FormatNumber(row.value)), bySlot[slot].text) << "row " << r;
        EXPECT_EQ(row.constraint.text.empty(), bySlot[slot].mark.empty()) << "row " << r;
    }
    EXPECT_EQ(slotsShown.size(), bySlot.size());
    EXPECT_NE(rp->m_rows[12].value, 7.25);

    // Maximised again from the stored estimates, the model gives the table's likelihood.
    m_boxes->Clear();
    ClickButton(re, ids::kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_EQ(CountBox(orv::CSegrModel::kMsgFinished), 1);
    ASSERT_NE(rp->m_pOptim, nullptr);
    EXPECT_NEAR(rp->m_pOptim->m_lnL, runLnL, 1e-3 * std::fabs(runLnL));
}

}  // namespace
