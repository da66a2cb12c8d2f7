// A marker set fits a segregation model of every trait from that trait's own defaults, but
// only in the rows the fit estimates: a row held at a value, equal to another row or additive
// starts with the value and limits the model was saved with. (The run once replaced every
// one of rows 0-18, so a model holding p at 0 was fitted at p 0.3 and still shown as held.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "optim/optim.h"
#include "optim/records.h"
#include "serial/records.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

class AMarkerSetRunsTheHeldModel : public MarkerSetRunFixture {};

// What the optimiser was given for one slot when the fit began.
struct SlotStart {
    double value, lower, upper;
    char mark;
};

TEST_F(AMarkerSetRunsTheHeldModel, FreeRowsTakeEachTraitsDefaultsConstrainedRowsKeepTheirs) {
    // A per-trait segregation model (one fit per trait) and a marker-segregation model of the
    // main list (one fit per marker and trait).
    struct Case {
        const char* what;
        bool perTrait;
        int32_t kind, code;
        size_t fits;
    } cases[] = {
        {"segregation, per trait", true, kSerialSegregation, kCodeSegregation, 2},
        {"marker segregation", false, kSerialMarkerSegregation, kCodeMarkerSegregation, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        CMarkerSetDoc& set = *doc;
        // S2 scaled by 3/2 in the source, so that the two traits have defaults of their own:
        // S1 mean 0 and variance 8/11 (sum of squares 8 over 11), S2 mean 0 and variance 18/11.
        {
            const TraitChar* s2 = src->GetTrait(src->FindTraitKey("S2"));
            ASSERT_NE(s2, nullptr);
            float* column = src->pxmas[static_cast<size_t>(s2->m_nSlot)].get();
            for (int32_t i = 0; i < 12; ++i) column[i] = 1.5f * kS2[static_cast<size_t>(i)];
        }
        // Free p, means and first variance as staged (p 0.4, means -1, 0, 1, variance 1);
        // then constrained as a window constrains its rows.
        CComputeModel& m = AddModel(set, c.perTrait ? set.traitModelList : set.computeModels, c.kind, c.code, "Trait",
                                    c.perTrait ? 0 : Key("Marker1"));
        auto& rows = m.variant.m_rows;
        // p held at 0 (Fix: estimate 0, link -2), with an upper limit of its own.
        rows[0].estimate = 0, rows[0].link = -2, rows[0].value = 0.0, rows[0].lower = 0.0, rows[0].upper = 0.8;
        // The mean of A1A2 additive: held at the mean of its neighbours as it was set,
        // within the means of their limits.
        rows[4].estimate = 0, rows[4].link = -3, rows[4].value = 0.125, rows[4].lower = -3.0, rows[4].upper = 4.0;
        // The variances of A1A2 and A2A2 equal that of A1A1 (staged so: link 12, value 1,
        // limits 0.01 and 50).
        ASSERT_EQ(rows[13].link, 12);
        ASSERT_EQ(rows[14].estimate, 0);
        // The sib correlation held at 0.2, with limits of its own.
        rows[18].value = 0.2, rows[18].lower = -0.9, rows[18].upper = 0.9;
        ASSERT_EQ(rows[18].estimate, 0);

        ScriptedSetRun run(set, host);
        std::vector<std::array<SlotStart, 30>> starts;
        std::vector<int32_t> traits;  // the trait of each fit (0 S1, 1 S2)
        run.optimiser = [&](COptim& o) {
            std::array<SlotStart, 30> s{};
            for (size_t k = 0; k < 30; ++k) s[k] = {o.m_values[k], o.m_lower[k], o.m_upper[k], o.m_marks[k]};
            starts.push_back(s);
            traits.push_back(TraitInTrait());
            o.m_lnL = -1.0;
            return 0;
        };
        ASSERT_EQ(RunHere(run), 0);
        ASSERT_EQ(starts.size(), c.fits);
        EXPECT_EQ(std::count(traits.begin(), traits.end(), 1), static_cast<long>(c.fits / 2));

        const double variances[2] = {8.0 / 11.0, 18.0 / 11.0};
        for (size_t f = 0; f < starts.size(); ++f) {
            const auto& s = starts[f];
            const double v = variances[traits[f]], sd = std::sqrt(v);
            SCOPED_TRACE(traits[f] == 0 ? "S1" : "S2");
            // Free rows: the trait's defaults (mean 0): means -s and s within -4s and 4s,
            // variance 1.5 v (a marker set's factor) within 0.075 v and 10 v.
            const auto expectStart = [](const SlotStart& x, double value, double lower, double upper) {
                EXPECT_NEAR(x.value, value, 1e-5);
                EXPECT_NEAR(x.lower, lower, 1e-5);
                EXPECT_NEAR(x.upper, upper, 1e-5);
            };
            expectStart(s[2], -sd, -4 * sd, 4 * sd);        // row 3
            expectStart(s[4], sd, -4 * sd, 4 * sd);         // row 5
            expectStart(s[8], 1.5 * v, 0.075 * v, 10 * v);  // row 12
            for (int k : {2, 4, 8}) EXPECT_EQ(s[static_cast<size_t>(k)].mark, ' ') << k;
            // Held, additive and equal rows: as the model was saved.
            const auto expectSaved = [](const SlotStart& x, double value, double lower, double upper) {
                EXPECT_EQ(x.value, value);
                EXPECT_EQ(x.lower, lower);
                EXPECT_EQ(x.upper, upper);
                EXPECT_EQ(x.mark, '*');
            };
            expectSaved(s[0], 0.0, 0.0, 0.8);     // row 0, p held
            expectSaved(s[3], 0.125, -3.0, 4.0);  // row 4, additive
            expectSaved(s[9], 1.0, 0.01, 50.0);   // row 13, equal to row 12
            expectSaved(s[10], 1.0, 0.01, 50.0);  // row 14, equal to row 12
            expectSaved(s[14], 0.2, -0.9, 0.9);   // row 18, held
        }
        // The stored results show the held p (the model records slot 0).
        const CSeance& seance = c.perTrait ? set.traitSeance : set.seance;
        ASSERT_EQ(seance.iterations.size(), c.fits);
        for (const auto& it : seance.iterations) {
            const CResult* r = it->FindResult(m.modelId);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->values.at(0), 0.0);
        }
    }
}

}  // namespace
