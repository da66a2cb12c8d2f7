// Start values after a change of option in the segregation window, played with the mouse
// and the keyboard on the bundled example. The genotype means opened as three different
// defaults; a mean set equal to another and released with "Con." must not come back at the
// other's value when an option changes (three equal means are a start a major gene cannot
// leave); every row starts at its default or at the number the user typed into it.
#include <array>

#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::segr_ids;

class OptionChangeStartValues : public SegrPanelTest {
protected:
    orv::CSegrModelDlg* Open() {
        orv::CVesku1Doc* doc = OpenExample();
        if (doc == nullptr) return nullptr;
        m_window = Launch(*ViewOf(doc), doc);
        return m_window != nullptr ? m_window->Dialog() : nullptr;
    }
    orv::CChildButton* m_window = nullptr;
    static std::array<double, 3> Means(const orv::CParamTableDlg* p) {
        return {p->m_rows[3].value, p->m_rows[4].value, p->m_rows[5].value};
    }
};

TEST_F(OptionChangeStartValues, ReleasedEqualitiesStartAtTheirDefaultsAfterAnOptionChange) {
    // Each option change, made after the same constraints, "Default Parameters" and releases.
    struct Change {
        int combo;
        char letter;
        int word;
        int32_t code;
    };
    const Change changes[] = {
        {ids::kTransmission, 'A', 8, 1},  // "Arbitrary"
        {ids::kGenotypes, 'A', 3, 1},     // "Arbitrary"
        {ids::kAssortative, 'Y', 4, 1},   // "Yes"
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.word);
        orv::CSegrModelDlg* dlg = Open();
        ASSERT_NE(dlg, nullptr);
        orv::CParamTableDlg* p = dlg->Panel();
        // The defaults the window opened with: mean - sd, mean, mean + sd.
        const std::array<double, 3> opened = Means(p);
        ASSERT_LT(opened[0], opened[1]);
        ASSERT_LT(opened[1], opened[2]);

        // mu2 = mu1 (its first item), mu3 = mu1 (its first item); "Default Parameters" puts
        // the defaults back and keeps the equalities; then both are released.
        ChooseConstraint(p, 4, 0);
        ChooseConstraint(p, 5, 0);
        ASSERT_EQ(p->m_rows[4].link, 3);
        ASSERT_EQ(p->m_rows[5].link, 3);
        ClickButton(dlg, ids::kDefaults);
        EXPECT_EQ(p->m_rows[4].value, p->m_rows[3].value);
        Release(p, 4);
        Release(p, 5);
        ASSERT_EQ(p->m_rows[4].link, -1);
        ASSERT_EQ(p->m_rows[5].link, -1);
        EXPECT_EQ(Means(p), opened);

        ChooseByKey(dlg, change.combo, change.letter);
        ASSERT_EQ(dlg->m_settings.W(change.word), change.code);
        EXPECT_EQ(Means(p), opened);
        for (int r = 3; r <= 5; ++r) {
            EXPECT_EQ(p->m_rows[r].link, -1) << "row " << r;
            EXPECT_EQ(p->m_rows[r].estimate, 1) << "row " << r;
        }
        m_window->close();
        Pump();
    }
}

TEST_F(OptionChangeStartValues, TypedNumbersStayOverOptionChangesAndTheOthersTakeTheirDefaults) {
    orv::CSegrModelDlg* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    orv::CParamTableDlg* p = dlg->Panel();
    const std::array<double, 3> opened = Means(p);
    const double variance = p->m_rows[13].value;
    TypeValue(p, 12, "2.5");
    TypeValue(p, 3, "11.75");
    ASSERT_EQ(p->m_rows[12].value, 2.5);
    ASSERT_EQ(p->m_rows[3].value, 11.75);
    // A mean set equal to the typed one shows its value, and goes back to its default with
    // the option change that drops the constraint.
    ChooseConstraint(p, 4, 0);
    ASSERT_EQ(p->m_rows[4].value, 11.75);

    ChooseByKey(dlg, ids::kTransmission, 'A');
    ASSERT_EQ(dlg->m_settings.Segr().transmission, 1);
    EXPECT_EQ(p->m_rows[12].value, 2.5);
    EXPECT_EQ(p->m_rows[3].value, 11.75);
    EXPECT_EQ(p->m_rows[4].value, opened[1]);
    EXPECT_EQ(p->m_rows[4].link, -1);
    EXPECT_EQ(p->m_rows[5].value, opened[2]);
    EXPECT_EQ(p->m_rows[13].value, variance);

    // And over the next changes, which reload the rows again.
    ChooseByKey(dlg, ids::kAssortative, 'Y');
    ChooseByKey(dlg, ids::kGenotypes, 'A');
    ASSERT_EQ(dlg->m_settings.Segr().assortative, 1);
    ASSERT_EQ(dlg->m_settings.Segr().genotypes, 1);
    EXPECT_EQ(p->m_rows[12].value, 2.5);
    EXPECT_EQ(p->m_rows[3].value, 11.75);
    EXPECT_EQ(p->m_rows[4].value, opened[1]);
    EXPECT_EQ(p->m_rows[13].value, variance);
}

}  // namespace
