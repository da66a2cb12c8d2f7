// A trait added from the segregation model (pedigree likelihoods, predicted values, predicted
// genotypes) estimates nothing: the rows keep their values and steps, and a Run after it
// reaches the maximum that a Run without it reaches, on the bundled example.
#include <cmath>
#include <vector>

#include "optim/optim.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;

class SegrAddTraitThenRun : public SegrTest {
protected:
    // Runs the dialog and waits for its end message; the messages shown.
    std::vector<std::string> RunToEnd(orv::CSegrModelDlg* dlg) {
        m_boxes->Clear();
        dlg->SendCommand(kRun);
        EXPECT_TRUE(WaitForEnd());
        Pump();
        return m_boxes->Texts();
    }
    // Sends an Add Trait command to the window and waits for the end of its run.
    std::vector<std::string> AddTrait(orv::CChildButton* w, uint32_t command) {
        m_boxes->Clear();
        w->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        EXPECT_TRUE(WaitForEnd());
        Pump();
        return m_boxes->Texts();
    }
};

struct RowState {
    double value, step;
};

std::vector<RowState> ShownRows(const orv::CParamTable& panel) {
    std::vector<RowState> rows;
    for (int r : panel.m_shown)
        if (r < 50) rows.push_back({panel.m_rows[r].value, panel.m_rows[r].step});
    return rows;
}

TEST_F(SegrAddTraitThenRun, ReachesTheMaximumOfAPlainRun) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> finished{orv::CSegrModel::kMsgFinished};

    // The reference: a Run in a window of its own.
    orv::CChildButton* plain = Launch(*ViewOf(doc), doc);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(RunToEnd(plain->Dialog()), finished);
    ASSERT_NE(plain->Dialog()->Panel()->m_pOptim, nullptr);
    const double maximum = plain->Dialog()->Panel()->m_pOptim->m_lnL;
    const std::vector<RowState> estimates = ShownRows(*plain->Dialog()->Panel());
    ASSERT_TRUE(std::isfinite(maximum));

    const struct {
        const char* what;
        uint32_t command;
    } cases[] = {
        {"Pedigree LH", orv::res::ID_ADD_TRAIT_PEDIGREE_LH},
        {"Prediction", orv::res::ID_ADD_TRAIT_PREDICTION},
        {"Prediction GT", orv::res::ID_ADD_TRAIT_PREDICTION_GT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv::CChildButton* w = Launch(*ViewOf(doc), doc);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w, plain);
        orv::CSegrModelDlg* dlg = w->Dialog();
        orv::CParamTableDlg* panel = dlg->Panel();
        const std::vector<RowState> before = ShownRows(*panel);
        ASSERT_FALSE(before.empty());

        ASSERT_EQ(AddTrait(w, c.command), finished);
        // Nothing was estimated: every row as it was, steps included.
        const std::vector<RowState> after = ShownRows(*panel);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].value, before[i].value) << "row " << i;
            EXPECT_EQ(after[i].step, before[i].step) << "row " << i;
        }
        EXPECT_TRUE(dlg->IsEnabled(kRun));

        ASSERT_EQ(RunToEnd(dlg), finished);
        ASSERT_NE(panel->m_pOptim, nullptr);
        EXPECT_NEAR(panel->m_pOptim->m_lnL, maximum, 1e-6 * std::fabs(maximum));
        const std::vector<RowState> reached = ShownRows(*panel);
        ASSERT_EQ(reached.size(), estimates.size());
        for (size_t i = 0; i < reached.size(); ++i)
            EXPECT_NEAR(reached[i].value, estimates[i].value, 1e-6 * (1.0 + std::fabs(estimates[i].value)))
                << "row " << i;
    }
}

}  // namespace
