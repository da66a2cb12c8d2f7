// A linkage row that the panel shows as "Fix" reaches the optimiser held: its maximise flag,
// the linkage flag the library reads, is 0 after the click on its symbol and 1 again after a
// release, for the recombination fractions, allele frequencies and disequilibria of both
// linkage analyses; and a staged row of a file of an earlier version, fixed with its flag
// still 1, is held too (its shown state wins).
#include <gtest/gtest.h>

#include <vector>

#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "tests/optim/settings_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;
using optimtest::Settings;

// A linkage panel wired to a staging area as a linkage dialog wires it, its rows selected as
// at the dialog's creation.
struct LinkagePanel {
    CModelStaging staging;
    CParamTable p;
    explicit LinkagePanel(const ModelSettings& s) {
        for (int r = 50; r < kParamRows; ++r) {
            ParamRow& row = p.m_rows[r];
            row.value = row.defValue = 0.01 * (r - 49);
            row.step = row.defStep = 0.01;
            row.upper = row.defUpper = 1.0;
            row.lower = row.defLower = 0.0;
        }
        p.m_pStaging = &staging;
        p.SetSettings(s);
        p.LayOut(400, 300);
        p.InitRows();
    }
    // The linkage flags the optimiser hands to the library for the rows as they stand.
    std::array<int32_t, kSlots60> Flags() {
        p.StoreParameters();
        COptim o;
        o.m_pStaging = &staging;
        o.SetParameters(p.m_settings);
        return o.m_linkFlags;
    }
    std::vector<int> ShownLinkageRows() const {
        std::vector<int> rows;
        for (int r = 50; r < kParamRows; ++r)
            if (p.m_rows[r].position >= 0) rows.push_back(r);
        return rows;
    }
};

TEST(AHeldLinkageRowStaysHeld, AFixedRowReachesTheOptimiserHeldAndAReleasedOneMaximised) {
    struct Case {
        const char* what;
        ModelSettings settings;
        std::vector<int> rows;  // the linkage rows of the model
    };
    const std::vector<Case> cases = {
        {"model based: recombination, frequency", Settings(1, {{11, 2}, {13, 1}}), {50, 53}},
        {"model based, three alleles, disequilibrium", Settings(1, {{11, 3}, {13, 1}, {14, 1}}), {50, 53, 54, 57, 58}},
        {"two markers", Settings(4, {{11, 2}, {13, 3}}), {50, 53, 57, 58}},
        {"two markers by sex, disequilibrium", Settings(4, {{11, 2}, {12, 1}, {13, 2}, {14, 1}}), {51, 52, 53, 57, 61}},
    };
    for (const Case& c : cases) {
        for (int held : c.rows) {
            LinkagePanel panel(c.settings);
            ASSERT_EQ(panel.ShownLinkageRows(), c.rows) << c.what;
            // Every row of the model is maximised before the click.
            std::array<int32_t, kSlots60> flags = panel.Flags();
            for (int r : c.rows) EXPECT_EQ(flags[static_cast<size_t>(r - 50)], 1) << c.what << " row " << r;

            const double shown = panel.p.m_rows[held].value;
            EXPECT_TRUE(panel.p.OnSymbolClick(held).empty()) << c.what;
            ASSERT_EQ(panel.p.m_rows[held].constraint.text, "Fix") << c.what << " row " << held;
            flags = panel.Flags();
            for (int r : c.rows)
                EXPECT_EQ(flags[static_cast<size_t>(r - 50)], r == held ? 0 : 1) << c.what << " held " << held << " row " << r;
            EXPECT_EQ(panel.p.m_rows[held].value, shown);

            // Released: maximised again.
            panel.p.OnConstraintClick(held);
            EXPECT_EQ(panel.p.m_rows[held].constraint.text, "") << c.what;
            flags = panel.Flags();
            for (int r : c.rows) EXPECT_EQ(flags[static_cast<size_t>(r - 50)], 1) << c.what << " released " << held;
        }
    }
}

TEST(AHeldLinkageRowStaysHeld, AStagedRowFixedWithItsFlagStillOneIsHeld) {
    // The staged rows of a linkage model as an earlier version stored them: the recombination
    // fraction fixed (shown "Fix": link -1) with its maximise flag still 1, the frequency
    // maximised (link 0, flag 1), a row out of the model.
    for (int code : {kCodeLinkage, kCodeTwoMarkers}) {
        CModelStaging staging;
        auto stage = [&staging](int row, int position, int32_t link, int32_t flag) {
            ParamDef& d = staging.params[static_cast<size_t>(row)];
            d.position = position;
            d.link = link;
            d.constraintCode = flag;
            d.value = 0.5;
            d.upper = 1.0;
            d.slot = row - 50;
        };
        stage(50, 0, -1, 1);
        stage(53, 1, 0, 1);
        stage(54, -1, -1, 0);
        COptim o;
        o.m_pStaging = &staging;
        o.SetParameters(Settings(code, {{11, 2}, {13, 1}}));
        EXPECT_EQ(o.m_linkFlags[0], 0) << code;
        EXPECT_EQ(o.m_linkFlags[3], 1) << code;
        EXPECT_EQ(o.m_linkFlags[4], 0) << code;
        EXPECT_EQ(o.m_values60[0], 0.5) << code;
    }
}

}  // namespace
