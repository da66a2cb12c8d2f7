// Loading an optimiser: the copies of the pedigree arrays, and the parameter set of every
// analysis code from the staged rows or the active panel's rows.
#include <gtest/gtest.h>

#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;
using optimtest::DocFixture;

ModelSettings Settings(int code, int w8 = 1) {
    ModelSettings s;
    s.Clear(code);
    s.W(8) = w8;
    return s;
}

// A staged row in the model with distinct numbers derived from its row number.
void Stage(CModelStaging& v, int row, int estimate = 1, int link = -1) {
    // The numbers follow from the row number, so a slot's contents show which row filled it: for
    // row 7, value 7.25, step 7.5, upper 17 and lower -3. A position of 0 or more puts the row in
    // the model, and the slot comes from the segregation slot table.
    ParamDef& d = v.params[row];
    d.position = row;
    d.estimate = estimate;
    d.link = link;
    d.value = row + 0.25;
    d.step = row + 0.5;
    d.upper = row + 10.0;
    d.lower = row - 10.0;
    d.slot = SlotOfRow(row);
}

// Each test starts from an optimiser already loaded from the small sample (P = 3, N = 14); SetUp
// fails the test if InitFromView refuses the document.
class OptimLoad : public ::testing::Test {
protected:
    DocFixture f{optimtest::SmallSample()};
    COptim o;
    void SetUp() override { ASSERT_TRUE(o.InitFromView(&f.view)); }
};

// With N = 13 the ncv copy must have 13/2 + 2*13 = 6 + 26 = 32 entries. The last entry of ncv, luk
// (index P-1 = 2) and mmm (index N-1 = 12) is marked, so a copy one entry short fails.
TEST(OptimLoadCopies, CopiesHaveTheArraysLengthsWithOddN) {
    // Two families of five and one of three: N = 13 (odd), P = 3.
    DocFixture f({optimtest::Family({1, 2, 3, 4, 5}), optimtest::Family({1, 2, 3, 4, 5}), optimtest::Family({1, 2, 3})});
    ASSERT_EQ(f.w.N, 13);
    CWorkArrays& w = f.Work();
    // Mark the last entry of each array so that a short copy shows.
    w.ncv[13 / 2 + 2 * 13 - 1] = 777;
    w.luk[2] = 1;
    w.mmm[12] = 55;
    COptim o;
    ASSERT_TRUE(o.InitFromView(&f.view));
    EXPECT_EQ(o.m_nPedigrees, 3);
    EXPECT_EQ(o.m_nIndividuals, 13);
    // ins, ips and icvl each hold P + 2 = 5 entries.
    EXPECT_EQ(o.m_ins.size(), 5u);
    EXPECT_EQ(o.m_ips.size(), 5u);
    EXPECT_EQ(o.m_icvl.size(), 5u);
    EXPECT_EQ(o.m_mmm.size(), 13u);
    EXPECT_EQ(o.m_ncv.size(), 32u);  // 13/2 + 26, the half rounded down
    EXPECT_EQ(o.m_luk.size(), 3u);
    EXPECT_EQ(o.m_ncv.back(), 777);
    EXPECT_EQ(o.m_luk.back(), 1);
    EXPECT_EQ(o.m_mmm.back(), 55);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(o.m_ins[i], f.w.ins[i]);
    EXPECT_NE(o.m_ins.data(), w.ins.data());  // copies, not the document's arrays
    // Loading through the view sets the third constant to 1e-21; loading straight from work arrays
    // (checked below) gives 1e-26, while the ncv length is the same either way.
    EXPECT_EQ(o.m_third, 1e-21f);
    EXPECT_EQ(o.m_tolerance, 1e-6f);
    EXPECT_EQ(o.m_contraction, 0.5f);
    // Defaults after a load: 30 segregation parameters, 400 iterations, mode 0.
    EXPECT_EQ(o.m_nParams, 30);
    EXPECT_EQ(o.m_nIterations, 400);
    EXPECT_EQ(o.m_nMode, 0);

    COptim fromWork;
    ASSERT_TRUE(fromWork.InitFromWorkArrays(&w));
    EXPECT_EQ(fromWork.m_third, 1e-26f);
    EXPECT_EQ(fromWork.m_ncv.size(), 32u);
}

// Three refusals are checked: a staging area with no document, work arrays whose m_nError is set,
// and an empty luk array. The first two must also leave the optimiser without copies.
TEST(OptimLoadCopies, MissingOrRejectedWorkArraysMakeNoCopies) {
    CModelStaging noDoc;
    COptim a;
    EXPECT_FALSE(a.InitFromView(&noDoc));
    EXPECT_FALSE(a.HasCopies());

    DocFixture f(optimtest::SmallSample());
    f.Work().m_nError = 1;
    COptim b;
    EXPECT_FALSE(b.InitFromView(&f.view));
    EXPECT_FALSE(b.HasCopies());

    DocFixture g(optimtest::SmallSample());
    g.Work().luk.clear();
    COptim c;
    EXPECT_FALSE(c.InitFromView(&g.view));
}

// Rows 3 and 6 share slot 2. Row 3 is taken out of the model, so slot 2 must show row 6's 6.25. A
// link to a row becomes that row's slot (row 7 to row 6 gives 2). An additive link (-3) turns into
// -1 and the slot is held, while a fixed link (-2) is kept as it is.
TEST_F(OptimLoad, SegregationRowsGoToTheirSlotsWithLinksAndMarks) {
    CModelStaging& v = f.view;
    Stage(v, 0);
    Stage(v, 6);              // male means: slots 2-4
    Stage(v, 7, 0, 6);        // equal to row 6 -> slot 2
    Stage(v, 8, 0, -3);       // additive -> -1, held
    Stage(v, 9);              // female means: slots 5-7
    Stage(v, 10, 0, -2);      // fixed: -2 stays
    Stage(v, 3, 1, 0);        // not in the model (position -1): ignored
    v.params[3].position = -1;
    Stage(v, 16);
    o.SetParameters(Settings(0, 1));
    EXPECT_EQ(o.m_values[0], 0.25);
    EXPECT_EQ(o.m_values[2], 6.25);   // row 6, not row 3
    // upper[3] = 7 + 10 comes from row 7, lower[4] = 8 - 10 from row 8, and steps[5] = 9 + 0.5
    // from row 9.
    EXPECT_EQ(o.m_upper[3], 17.0);
    EXPECT_EQ(o.m_lower[4], -2.0);
    EXPECT_EQ(o.m_steps[5], 9.5);
    EXPECT_EQ(o.m_values[12], 16.25);
    struct Case {
        int slot, estimate, link;
        char mark;
    };
    // Slot 1 is never staged, so it loads held with link -1. Every held slot is marked '*' and
    // every estimated one is left blank.
    for (const Case& c : std::vector<Case>{{0, 1, -1, ' '},
                                           {2, 1, -1, ' '},
                                           {3, 0, 2, '*'},
                                           {4, 0, -1, '*'},
                                           {5, 1, -1, ' '},
                                           {6, 0, -2, '*'},
                                           {12, 1, -1, ' '},
                                           {1, 0, -1, '*'}}) {
        EXPECT_EQ(o.m_estimate[c.slot], c.estimate) << c.slot;
        // The copy of the estimate flags must match the flags themselves right after a load.
        EXPECT_EQ(o.m_estimateCopy[c.slot], c.estimate) << c.slot;
        EXPECT_EQ(o.m_links[c.slot], c.link) << c.slot;
        EXPECT_EQ(o.m_marks[c.slot], c.mark) << c.slot;
    }
    // Beyond the 30 slots nothing is marked.
    EXPECT_EQ(o.m_marks[40], ' ');
}

// Settings word 8 overrides the staged estimates of rows 37-39 (slots 27-29) for codes 0-4 and 6.
// With 0 all three are held. With -1, slots 27 and 29 are linked to 28. With 2, only 28 is held,
// with link -3. With 3, all three are held at -3. With 1, the staged rows stand.
TEST_F(OptimLoad, TransmissionCodeSetsSlots27To29) {
    CModelStaging& v = f.view;
    for (int r = 37; r <= 39; ++r) Stage(v, r, 1, -1);
    struct Case {
        int w8;
        int est[3], link[3];
        const char* marks;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0}, {-1, -1, -1}, "***"},
        {-1, {0, 1, 0}, {28, -1, 28}, "* *"},
        {2, {1, 0, 1}, {-1, -3, -1}, " * "},
        {3, {0, 0, 0}, {-3, -3, -3}, "***"},
        {1, {1, 1, 1}, {-1, -1, -1}, "   "},  // as loaded
    };
    for (int code : {0, 1, 2, 3, 4, 6}) {
        for (const Case& c : cases) {
            o.SetParameters(Settings(code, c.w8));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(o.m_estimate[27 + i], c.est[i]) << "code " << code << " w8 " << c.w8 << " slot " << 27 + i;
                EXPECT_EQ(o.m_links[27 + i], c.link[i]) << "code " << code << " w8 " << c.w8;
                EXPECT_EQ(o.m_marks[27 + i], c.marks[i]) << "code " << code << " w8 " << c.w8;
            }
        }
    }
}

// Code 7 skips the word-8 table: slots 27 and 28 stay as staged, even though w8 = 2 would hold
// slot 28, and slot 29 is held with link -1.
TEST_F(OptimLoad, MarkerSegregationCode7HoldsSlot29AndSkipsTransmission) {
    CModelStaging& v = f.view;
    for (int r = 37; r <= 39; ++r) Stage(v, r, 1, -1);
    o.SetParameters(Settings(7, 2));
    EXPECT_EQ(o.m_estimate[27], 1);
    EXPECT_EQ(o.m_estimate[28], 1);
    EXPECT_EQ(o.m_links[28], -1);  // the "*Arbitrary" table would give -3
    EXPECT_EQ(o.m_estimate[29], 0);
    EXPECT_EQ(o.m_links[29], -1);
    EXPECT_EQ(o.m_marks[29], '*');
}

// For code 5, trait 2's rows 53-55 carry the segregation slots of rows 3-5 and land 30 slots
// higher (32-34). Row 54's link to row 3 therefore becomes 2 + 30 = 32.
TEST_F(OptimLoad, BivariateLinksOfTraitTwoPointToTheSecondHalf) {
    CModelStaging& v = f.view;
    Stage(v, 3);
    Stage(v, 4, 0, 3);           // trait 1: equal to row 3 -> slot 2
    Stage(v, 53);                // trait 2's row 3 (staged with the segregation slot of row 3)
    v.params[53].slot = SlotOfRow(3);
    Stage(v, 54, 0, 3);          // trait 2: equal to row 3 of that trait
    v.params[54].slot = SlotOfRow(4);
    Stage(v, 55, 0, -3);
    v.params[55].slot = SlotOfRow(5);
    o.SetParameters(Settings(5, 1));
    EXPECT_EQ(o.m_values60[2], 3.25);
    EXPECT_EQ(o.m_values60[32], 53.25);
    EXPECT_EQ(o.m_values60[33], 54.25);
    EXPECT_EQ(o.m_links[3], 2);
    EXPECT_EQ(o.m_links[33], 32);  // the slot of row 53 plus 30
    EXPECT_EQ(o.m_links[34], -1);  // additive becomes -1
    EXPECT_EQ(o.m_marks[33], '*');
    EXPECT_EQ(o.m_marks[32], ' ');
    // Slot 50 of the 60-slot marks received no row, and an unfilled slot loads held.
    EXPECT_EQ(o.m_marks[50], '*');  // the 60-slot marks: an unloaded slot is held
}

// For code 8 the second cross-section reads the same rows again, 30 slots up. Its slots are held
// and linked back to their first-half slot. Row 49, which the table maps to slot 0, is put in slot
// 30 instead (upper 49 + 10 = 59).
TEST_F(OptimLoad, BiCrossSectionalMirrorsTheRowsAndPutsRow49InSlot30) {
    CModelStaging& v = f.view;
    Stage(v, 3);
    Stage(v, 4, 0, 3);
    Stage(v, 49, 1, -1);
    o.SetParameters(Settings(8, 1));
    EXPECT_EQ(o.m_values60[2], 3.25);
    EXPECT_EQ(o.m_values60[32], 3.25);  // the second cross-section reads the same rows
    EXPECT_EQ(o.m_links[3], 2);
    EXPECT_EQ(o.m_links[32], 2);  // linked to its first-half slot
    EXPECT_EQ(o.m_estimate[32], 0);
    EXPECT_EQ(o.m_marks[32], '*');
    EXPECT_EQ(o.m_values60[30], 49.25);
    EXPECT_EQ(o.m_upper60[30], 59.0);
    EXPECT_EQ(o.m_estimate[30], 1);
    EXPECT_EQ(o.m_marks[30], ' ');
}

TEST_F(OptimLoad, LinkageRowsFillThe60SlotsAndTheirFlags) {
    CModelStaging& v = f.view;
    Stage(v, 3);
    v.params[3].step = kHeldStep;  // the segregation load keeps an empty step
    // Linkage rows 50-106 fill slots 0-56 by row - 50. Each flag comes from the staged constraint
    // word, which alternates here (row 50 gives 0, row 51 gives 1).
    for (int r = 50; r < 107; ++r) {
        Stage(v, r, 0, 0);  // as the panel shows a linkage row: link 0, its flag the constraint word
        v.params[r].constraintCode = r % 2;
    }
    v.params[52].step = kHeldStep;
    // A step of 2e8 on row 53 loads as 0, just like the held step on row 52.
    v.params[53].step = 2e8;
    o.SetParameters(Settings(1, 1));
    EXPECT_EQ(o.m_steps[2], kHeldStep);
    EXPECT_EQ(o.m_values60[0], 50.25);
    EXPECT_EQ(o.m_upper60[56], 116.0);
    EXPECT_EQ(o.m_steps60[1], 51.5);
    EXPECT_EQ(o.m_steps60[2], 0.0);
    EXPECT_EQ(o.m_steps60[3], 0.0);
    EXPECT_EQ(o.m_linkFlags[0], 0);
    EXPECT_EQ(o.m_linkFlags[1], 1);

    struct Count {
        int code, w13, w14, expected;
    };
    // The number of linkage parameters depends on the code and words 13 and 14. For example, code
    // 1 with w13 = 0 and w14 = 1 counts all 57 rows, while w13 = 1 with w14 = 0 counts 7.
    for (const Count& c : std::vector<Count>{{1, 0, 1, 57}, {1, 1, 1, 11}, {1, 1, 0, 7}, {1, 2, -1, 7},
                                             {4, 0, 1, 27}, {4, 0, 0, 11}}) {
        ModelSettings s = Settings(c.code, 1);
        s.W(13) = c.w13;
        s.W(14) = c.w14;
        o.SetParameters(s);
        EXPECT_EQ(o.m_nLinkParams, c.expected) << c.code << " " << c.w13 << " " << c.w14;
    }
}

// The active panel supplies rows 50-106. Every row divisible by 3 (51, 54, ..., 105) is
// unestimated; row 55 links to row 53 and row 56 carries -3.
class OptimLoadPanel : public OptimLoad {
protected:
    CParamTable panel;
    void SetUp() override {
        OptimLoad::SetUp();
        f.view.activePanel = &panel;
        for (int r = 50; r < 107; ++r) {
            ParamRow& p = panel.m_rows[r];
            p.value = r + 0.25;
            p.step = r + 0.5;
            p.upper = r + 10;
            p.lower = r - 10;
            p.estimate = r % 3 == 0 ? 0 : 1;
            p.link = -1;
        }
        panel.m_rows[55].link = 53;  // a row link becomes a slot
        panel.m_rows[56].link = -3;
    }
};

TEST_F(OptimLoadPanel, VarianceComponentCodesReadThePanelRows) {
    // Under code 9, row 55's link to row 53 loads as slot 3, and row 51's unestimated flag reaches
    // slot 1.
    o.SetParameters(Settings(9));
    EXPECT_EQ(o.m_values60[0], 50.25);
    EXPECT_EQ(o.m_values60[56], 106.25);
    EXPECT_EQ(o.m_links[5], 3);
    EXPECT_EQ(o.m_links[6], -3);
    EXPECT_EQ(o.m_estimate[1], 0);  // row 51
    EXPECT_EQ(o.m_marks[1], '*');
    EXPECT_EQ(o.m_marks[2], ' ');
    EXPECT_EQ(o.m_estimate[38], 1);  // row 88

    // Code 15 holds slots 37-43 (rows 87-93) whatever the panel says; slot 44 (row 94, 94 % 3 = 1)
    // stays estimated.
    o.SetParameters(Settings(15));
    for (int s = 37; s <= 43; ++s) {
        EXPECT_EQ(o.m_estimate[s], 0) << s;
        EXPECT_EQ(o.m_marks[s], '*') << s;
    }
    EXPECT_EQ(o.m_estimate[44], 1);  // row 94

    // Code 14 marks slots 10-19 (rows 60-69) as held.
    o.SetParameters(Settings(14));
    for (int s = 10; s <= 19; ++s) EXPECT_EQ(o.m_marks[s], '*') << s;
    EXPECT_EQ(o.m_marks[20], ' ');  // row 70: estimated

    // Code 18 reads only rows 60-106 into slots 0-46. Slots 47-56 are left unestimated but
    // unmarked, with link -1.
    o.SetParameters(Settings(18));
    EXPECT_EQ(o.m_values60[0], 60.25);  // rows 60-106 only
    EXPECT_EQ(o.m_values60[46], 106.25);
    for (int s = 47; s <= 56; ++s) {
        EXPECT_EQ(o.m_estimate[s], 0);
        EXPECT_EQ(o.m_marks[s], ' ') << s;
        EXPECT_EQ(o.m_links[s], -1);
    }
}

// For code 11, the 60-slot values and steps come from the published trait estimates (values from
// the first, steps from the second). The 20 segregation slots read rows 87-106, and row 88's link
// is kept as the row number 87.
TEST_F(OptimLoadPanel, BivariateVarianceComponentsTakeThePublishedEstimates) {
    std::vector<double> first(60), second(60);
    for (int i = 0; i < 60; ++i) first[i] = i, second[i] = 100 + i;
    o.m_inputs.firstTraitValues = first;
    o.m_inputs.secondTraitValues = second;
    panel.m_rows[88].link = 87;  // stored as it stands
    o.SetParameters(Settings(11));
    EXPECT_EQ(o.m_values60[59], 59.0);
    EXPECT_EQ(o.m_steps60[0], 100.0);
    EXPECT_EQ(o.m_values[0], 87.25);
    EXPECT_EQ(o.m_values[19], 106.25);
    EXPECT_EQ(o.m_links[1], 87);
    EXPECT_EQ(o.m_estimate[3], 0);  // row 90
    EXPECT_EQ(o.m_marks[3], '*');
    EXPECT_EQ(o.m_estimate[7], 1);  // row 94
    // Code 17 additionally holds slots 6 and 7 (rows 93 and 94).
    o.SetParameters(Settings(17));
    EXPECT_EQ(o.m_estimate[6], 0);
    EXPECT_EQ(o.m_estimate[7], 0);
    EXPECT_EQ(o.m_marks[6], '*');
    EXPECT_EQ(o.m_marks[7], '*');
}

// Row 61 links to row 60, giving slot 10, and row 60 is unestimated, so slot 10 is marked. The
// lower bound of slot 56 is 106 - 10 = 96.
TEST_F(OptimLoad, VarianceComponentLoadFromStagedRows) {
    CModelStaging& v = f.view;
    for (int r = 50; r < 107; ++r) Stage(v, r, r == 60 ? 0 : 1, r == 61 ? 60 : -1);
    o.SetVCParameters(Settings(15));
    EXPECT_EQ(o.m_values60[0], 50.25);
    EXPECT_EQ(o.m_lower60[56], 96.0);
    EXPECT_EQ(o.m_links[11], 10);
    EXPECT_EQ(o.m_marks[10], '*');
    EXPECT_EQ(o.m_estimate[40], 1);  // no rule for slots 37-43 here
    o.SetVCParameters(Settings(0));  // other codes: cleared slots only
    EXPECT_EQ(o.m_estimate[0], 0);
    EXPECT_EQ(o.m_marks[10], ' ');
}

}  // namespace
