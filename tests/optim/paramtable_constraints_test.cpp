// Constraints of the parameter panel: the popup menu of each kind of row and what each of
// its commands does, fixing at once, release, the transmission rows, restoring a variant's
// constraints, the "Step" header, in-place edits, FormatParameters and SaveVariant.
#include <gtest/gtest.h>

#include <initializer_list>

#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "tests/optim/settings_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;

using optimtest::Settings;

// A panel whose rows carry symbol "m" with their row number as subscript, distinct
// numbers, and defaults that differ from the values.
struct Panel {
    // The table under test; the tests reach its rows directly.
    CParamTable p;
    // Rows are filled before SetSettings, LayOut and InitRows, so whatever those do acts on these
    // numbers. Row r has value r, bounds r−10 and r+10 and defaults 1000+r, 2000+r and −2000−r, so
    // a later number shows its source: row 4 made equal to row 3 reads 3, and once released reads
    // 1004.
    explicit Panel(const ModelSettings& s) {
        for (int r = 0; r < kParamRows; ++r) {
            ParamRow& row = p.m_rows[r];
            row.symbol = ParamLabel{0, "m", std::to_string(r), "", 0};
            row.value = r;
            row.step = 0.1;
            row.upper = r + 10;
            row.lower = r - 10;
            row.defValue = 1000 + r;
            row.defStep = 0.2;
            row.defUpper = 2000 + r;
            row.defLower = -2000 - r;
        }
        p.SetSettings(s);
        p.LayOut(400, 300);
        p.InitRows();
    }
    // Shorthand for a row of the table.
    ParamRow& operator[](int r) { return p.m_rows[r]; }
};

// The menu as "text/subscript" items.
std::vector<std::string> Items(const std::vector<ParamLabel>& menu) {
    // A label with a subscript reads like "=m/7", one without like "Fix", an empty one as "",
    // which lets tests compare single constraint labels too.
    std::vector<std::string> v;
    for (const ParamLabel& l : menu) v.push_back(l.text + (l.subscript.empty() ? "" : "/" + l.subscript));
    return v;
}

// Both settings set words 1, 5, 6 and 7; whether word 7 equals word 6 decides whether a row is
// offered the extra equality.
TEST(ParamTableConstraints, MenuOfEachKindOfRow) {
    // Sex effect with a linear covariate for both sexes (types equal, then different).
    const ModelSettings same = Settings(0, {{1, 5}, {5, 1}, {6, 2}, {7, 2}});
    const ModelSettings differ = Settings(0, {{1, 5}, {5, 1}, {6, 2}, {7, 1}});
    struct Case {
        const char* what;
        ModelSettings s;
        int row;
        std::vector<std::string> items;
    };
    // A row in a group of three is offered equality with the other two, the middle row also Add,
    // then Fix. When the types match, equality with the row three below comes last, as 10 gets
    // =m/7 and 25 gets =m/22; when they differ it is absent.
    const std::vector<Case> cases = {
        {"first of a triple (kind 1)", same, 6, {"=m/7", "=m/8", "Fix"}},
        {"last of a triple (kind 1)", same, 8, {"=m/6", "=m/7", "Fix"}},
        {"middle of a triple (kind 2)", same, 7, {"=m/6", "=m/8", "Add", "Fix"}},
        {"row 10 (kind 3)", same, 10, {"=m/9", "=m/11", "Add", "Fix", "=m/7"}},
        {"row 9 (kind 6)", same, 9, {"=m/10", "=m/11", "Fix", "=m/6"}},
        {"female linear, types equal (kind 4)", same, 25, {"=m/26", "=m/27", "Fix", "=m/22"}},
        {"female linear, types differ (kind 4)", differ, 27, {"=m/25", "=m/26", "Fix"}},
        {"female middle, types equal (kind 5)", same, 26, {"=m/25", "=m/27", "Add", "Fix", "=m/23"}},
        {"female middle, types differ (kind 5)", differ, 26, {"=m/25", "=m/27", "Add", "Fix"}},
        {"female quadratic, types equal", same, 47, {"=m/46", "=m/48", "Add", "Fix", "=m/44"}},
        {"transmission row (kind -1)", Settings(0, {{8, 1}}), 38, {}},
        {"female mean of a variance-component model (kind 7)", Settings(9, {{12, 1}}), 52, {"=m/51", "Fix"}},
    };
    for (const Case& c : cases) {
        Panel panel(c.s);
        EXPECT_EQ(Items(panel.p.OnSymbolClick(c.row)), c.items) << c.what;
        // Offering a menu presses none of its labels.
        for (const ParamLabel& l : panel.p.m_menuLabels) EXPECT_EQ(l.pressed, 0);
    }
}

// Some rows skip the menu and are held on the first click.
TEST(ParamTableConstraints, FixedAtOnce) {
    // Kind 0 rows, kind 8 with different types, and every row of the linkage analyses.
    Panel seg(Settings(0, {}));
    // Row 0 has kind 0: the click returns no menu and holds it at once, with link and code -2,
    // estimate 0, held and referenced set and the symbol drawn pressed.
    EXPECT_TRUE(seg.p.OnSymbolClick(0).empty());
    EXPECT_EQ(seg[0].constraint.text, "Fix");
    EXPECT_EQ(seg[0].constraintCode, -2);
    EXPECT_EQ(seg[0].link, -2);
    EXPECT_EQ(seg[0].estimate, 0);
    EXPECT_EQ(seg[0].held, 1);
    EXPECT_EQ(seg[0].referenced, 1);
    EXPECT_EQ(seg[0].free, 0);
    EXPECT_EQ(seg[0].symbol.pressed, 1);
    EXPECT_EQ(seg[0].constraint.pressed, 0);
    // A referenced row offers nothing.
    EXPECT_TRUE(seg.p.OnSymbolClick(0).empty());

    // Row 80 of a variance-component model is held at once when words 6 and 7 differ, but offers
    // equality with row 79 when they match.
    Panel vc(Settings(9, {{12, 1}, {6, 1}, {7, 2}}));
    EXPECT_TRUE(vc.p.OnSymbolClick(80).empty());
    EXPECT_EQ(vc[80].constraintCode, -2);
    Panel vcSame(Settings(9, {{12, 1}, {6, 1}, {7, 1}}));
    EXPECT_EQ(Items(vcSame.p.OnSymbolClick(80)), (std::vector<std::string>{"=m/79", "Fix"}));

    Panel link(Settings(1, {{11, 2}}));
    // Linkage rows are held at once too, yet through their maximise flag: code 0 and link -1
    // rather than -2.
    EXPECT_TRUE(link.p.OnSymbolClick(53).empty());
    EXPECT_EQ(link[53].constraint.text, "Fix");
    EXPECT_EQ(link[53].constraintCode, 0);  // its maximise flag: held, not estimated
    EXPECT_EQ(link[53].estimate, 0);
    EXPECT_EQ(link[53].link, -1);
    EXPECT_EQ(link[53].free, 0);
}

TEST(ParamTableConstraints, TheMaximizedPrincipalComponentCannotBeFixed) {
    // The recorder captures message boxes, so the warning can be checked without a window.
    MessageBoxRecorder boxes;
    Panel panel(Settings(14, {{10, 2}, {14, 3}}));
    // Under type 14 with these words row 53 is the maximised component: the click shows one
    // warning and leaves the row free with code 0, while row 54 is held at once without another
    // box.
    EXPECT_TRUE(panel.p.OnSymbolClick(53).empty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The maximized parameter cannot be fixed !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(panel[53].free, 1);
    EXPECT_EQ(panel[53].constraintCode, 0);
    EXPECT_TRUE(panel.p.OnSymbolClick(54).empty());
    EXPECT_EQ(panel[54].constraint.text, "Fix");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(ParamTableConstraints, MenuCommandsByPositionInTheGroup) {
    const ModelSettings s = Settings(0, {{1, 5}, {5, 1}, {6, 2}, {7, 2}});
    // What a command should do to the clicked row; target is the row an equality points at.
    enum Kind { kEqual, kFix, kAdd };
    struct Case {
        int row, command;
        Kind kind;
        int target;
    };
    // Command ids run 32784, 32785 and on in the order of the menu items from the test above; row
    // 10's menu is =m/9, =m/11, Add, Fix, =m/7, so id 32788 makes it equal to row 7.
    const std::vector<Case> cases = {
        {6, 32784, kEqual, 7},  {6, 32785, kEqual, 8}, {6, 32786, kFix, 0},    // position 1
        {7, 32784, kEqual, 6},  {7, 32785, kEqual, 8}, {7, 32786, kAdd, 0}, {7, 32787, kFix, 0},  // 2
        {8, 32784, kEqual, 6},  {8, 32785, kEqual, 7}, {8, 32786, kFix, 0},    // 3
        {9, 32784, kEqual, 10}, {9, 32785, kEqual, 11}, {9, 32786, kFix, 0}, {9, 32787, kEqual, 6},  // 4
        {10, 32784, kEqual, 9}, {10, 32785, kEqual, 11}, {10, 32786, kAdd, 0}, {10, 32787, kFix, 0},
        {10, 32788, kEqual, 7},  // 5
        {11, 32784, kEqual, 9}, {11, 32785, kEqual, 10}, {11, 32786, kFix, 0}, {11, 32787, kEqual, 8},  // 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " command " + std::to_string(c.command));
        Panel panel(s);
        ASSERT_FALSE(panel.p.OnSymbolClick(c.row).empty());
        panel.p.OnMenuCommand(c.command);
        const ParamRow& r = panel[c.row];
        EXPECT_EQ(r.estimate, 0);
        EXPECT_EQ(r.free, 0);
        EXPECT_EQ(r.held, 1);
        EXPECT_EQ(r.referenced, 1);
        EXPECT_EQ(r.symbol.pressed, 1);
        // An equality copies the target's value and bounds, as row 6 made equal to row 8 reads 8,
        // 18 and −2; the step becomes kHeldStep and the target is marked referenced.
        if (c.kind == kEqual) {
            EXPECT_EQ(r.link, c.target);
            EXPECT_EQ(r.constraintCode, c.target);
            EXPECT_EQ(r.constraint.text, "=m");
            EXPECT_EQ(r.constraint.subscript, std::to_string(c.target));
            EXPECT_EQ(r.value, c.target);
            EXPECT_EQ(r.upper, c.target + 10);
            EXPECT_EQ(r.lower, c.target - 10);
            EXPECT_EQ(r.step, kHeldStep);
            EXPECT_EQ(panel[c.target].referenced, 1);
        } else if (c.kind == kAdd) {
            // Add stores link -3 and code -1 and marks both neighbours referenced; row 10's value
            // becomes 10, the mean of rows 9 and 11.
            EXPECT_EQ(r.link, -3);
            EXPECT_EQ(r.constraintCode, -1);
            EXPECT_EQ(r.constraint.text, "Add");
            EXPECT_EQ(r.value, c.row);  // the mean of rows row-1 and row+1
            EXPECT_EQ(r.upper, c.row + 10);
            EXPECT_EQ(r.step, kHeldStep);
            EXPECT_EQ(panel[c.row - 1].referenced, 1);
            EXPECT_EQ(panel[c.row + 1].referenced, 1);
        } else {
            EXPECT_EQ(r.link, -2);
            EXPECT_EQ(r.constraintCode, -2);
            EXPECT_EQ(r.constraint.text, "Fix");
        }
    }
    // Position 7 and the second-locus frequency of code 6 (position 0).
    Panel vc(Settings(9, {{12, 1}}));
    // Row 52 of a variance-component model: the first command links it to row 51, the second holds
    // it with code -2.
    vc.p.OnSymbolClick(52);
    vc.p.OnMenuCommand(32784);
    EXPECT_EQ(vc[52].link, 51);
    Panel vc2(Settings(9, {{12, 1}}));
    vc2.p.OnSymbolClick(52);
    vc2.p.OnMenuCommand(32785);
    EXPECT_EQ(vc2[52].constraintCode, -2);

    // Row 17 of the two-locus model gets symbol q only after LoadParameters reads it from an
    // owner, here the table's own rows; equality with row 0 leaves code 0, the target's number.
    Panel twoLocus(Settings(6, {}));
    twoLocus.p.m_pOwnerRows = &twoLocus.p.m_rows;
    twoLocus.p.LoadParameters();
    EXPECT_EQ(twoLocus[17].symbol.text, "q");
    EXPECT_EQ(Items(twoLocus.p.OnSymbolClick(17)), (std::vector<std::string>{"=m/0", "Fix"}));
    twoLocus.p.OnMenuCommand(32784);
    EXPECT_EQ(twoLocus[17].link, 0);
    EXPECT_EQ(twoLocus[17].constraintCode, 0);
}

// OnConstraintClick releases a constrained row.
TEST(ParamTableConstraints, ReleaseRestoresDefaultsAndMarks) {
    const ModelSettings s = Settings(0, {});
    // An equality: the released row takes its defaults, not its value before.
    Panel eq(s);
    eq.p.OnSymbolClick(4);
    eq.p.OnMenuCommand(32784);  // = row 3
    ASSERT_EQ(eq[4].link, 3);
    // The released row goes back to its defaults, 1004, 0.2, 2004 and −2004, not its value from
    // before, and row 3 loses its referenced mark.
    eq.p.OnConstraintClick(4);
    const ParamRow& r = eq[4];
    EXPECT_EQ(r.link, -1);
    EXPECT_EQ(r.constraintCode, 0);
    EXPECT_EQ(r.constraint, EmptyLabel());
    EXPECT_EQ(r.symbol.pressed, 0);
    EXPECT_EQ(r.free, 1);
    EXPECT_EQ(r.held, 0);
    EXPECT_EQ(r.referenced, 0);
    EXPECT_EQ(r.estimate, 1);
    EXPECT_EQ(r.value, 1004);
    EXPECT_EQ(r.step, 0.2);
    EXPECT_EQ(r.upper, 2004);
    EXPECT_EQ(r.lower, -2004);
    EXPECT_EQ(eq[3].referenced, 0);  // the former target is free again
    // A row that is not constrained has nothing to release.
    eq[5].value = 7;
    eq.p.OnConstraintClick(5);
    EXPECT_EQ(eq[5].value, 7);

    // Two rows equal to one target: releasing one keeps the target marked.
    Panel two(s);
    two.p.OnSymbolClick(4);
    two.p.OnMenuCommand(32784);  // 4 = 3
    two.p.OnSymbolClick(5);
    two.p.OnMenuCommand(32784);  // 5 = 3
    // Row 3 stays referenced while row 5 still points at it.
    two.p.OnConstraintClick(4);
    EXPECT_EQ(two[3].referenced, 1);

    // Additive: neighbours lose their marks on release; the row kept its means meanwhile.
    Panel add(s);
    add.p.OnSymbolClick(13);
    add.p.OnMenuCommand(32786);
    // Add took 13, the mean of rows 12 and 14, when chosen.
    EXPECT_EQ(add[13].value, 13);
    ASSERT_EQ(add[13].link, -3);
    add[12].value = 50;  // a later change of a neighbour does not move it
    EXPECT_EQ(add[13].value, 13);
    // Release gives row 13 its default 1013.
    add.p.OnConstraintClick(13);
    EXPECT_EQ(add[12].referenced, 0);
    EXPECT_EQ(add[14].referenced, 0);
    EXPECT_EQ(add[13].value, 1013);

    // Linkage rows go back to their maximise flag.
    Panel link(Settings(1, {{11, 2}}));
    // Releasing a linkage row sets its maximise flag: code 1, link 0 and estimate 1, the reverse
    // of what the click in FixedAtOnce did.
    link.p.OnSymbolClick(53);
    link.p.OnConstraintClick(53);
    EXPECT_EQ(link[53].link, 0);
    EXPECT_EQ(link[53].constraintCode, 1);
    EXPECT_EQ(link[53].estimate, 1);
}

TEST(ParamTableConstraints, TransmissionCodeConstrainsRows37To39) {
    // Expected state of rows 37 to 39 for one value of word 8.
    struct Case {
        int w8;
        std::vector<std::string> labels;
        int held[3];
        double values[3];
        double steps[3];
    };
    // Free rows keep their defStep, set below to 0.237, 0.238 and 0.239; held rows take kHeldStep.
    const double H = kHeldStep;
    // Code 0 holds all three at 1, 0.5 and 0; -1 ties rows 37 and 39 to 38 at 0.5; 1 leaves all
    // free; 2 holds the middle one; 3 holds all three at 0.75, the value given to row 0 below.
    const std::vector<Case> cases = {
        {0, {"Fix", "Fix", "Fix"}, {1, 1, 1}, {1.0, 0.5, 0.0}, {H, H, H}},
        {-1, {"=m/38", "", "=m/38"}, {1, 0, 1}, {0.5, 0.5, 0.5}, {H, 0.238, H}},
        {1, {"", "", ""}, {0, 0, 0}, {1.0, 0.5, 0.0}, {0.237, 0.238, 0.239}},
        {2, {"", "Con", ""}, {0, 1, 0}, {1.0, 0.5, 0.0}, {0.238, H, 0.238}},
        {3, {"Con", "Con", "Con"}, {1, 1, 1}, {0.75, 0.75, 0.75}, {H, H, H}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word 8 = " + std::to_string(c.w8));
        // With keep true the rows keep the values set here, 9, 10 and 11, and only labels, holds
        // and steps change.
        for (bool keep : {false, true}) {
            Panel panel(Settings(0, {{8, c.w8}}));
            panel[0].value = 0.75;
            for (int i = 0; i < 3; ++i) {
                panel[37 + i].defStep = 0.237 + 0.001 * i;
                panel[37 + i].value = 9.0 + i;
            }
            panel.p.ApplyTransmissionCode(keep);
            for (int i = 0; i < 3; ++i) {
                const ParamRow& r = panel[37 + i];
                EXPECT_EQ(Items({r.constraint})[0], c.labels[i]) << i;
                EXPECT_EQ(r.held, c.held[i]) << i;
                EXPECT_EQ(r.value, keep ? 9.0 + i : c.values[i]) << i;
                EXPECT_DOUBLE_EQ(r.step, c.steps[i]) << i;
                // Every held row gets code -1 whatever its label, "Fix" included.
                EXPECT_EQ(r.constraintCode, c.held[i] ? -1 : 0) << i;
                EXPECT_EQ(r.symbol.pressed, c.held[i] ? 1 : 0) << i;
                EXPECT_EQ(r.free, 1) << i;  // never releasable
            }
        }
    }
}

// A variant's constraints come from the owner rows: estimate 0 with link -1 or -2 gives "Fix", -3
// gives Add, and a row number an equality.
TEST(ParamTableConstraints, RestoreConstraintsOfALoadedVariant) {
    Panel panel(Settings(0, {}));
    std::array<ParamRow, kParamRows> owner = panel.p.m_rows;
    owner[0].estimate = 0, owner[0].link = -1;   // held without a link: fixed
    owner[3].estimate = 1;
    owner[4].estimate = 0, owner[4].link = -3;   // additive
    owner[5].estimate = 0, owner[5].link = 3;    // equal to row 3
    owner[12].estimate = 0, owner[12].link = -2; // fixed
    // Row 5 must keep 42 afterwards, so restoring its equality does not copy row 3's value 3.
    owner[5].value = 42;
    panel.p.m_pOwnerRows = &owner;
    panel.p.RestoreConstraints();
    struct Case {
        int row;
        std::string tag;
        int code, link;
    };
    for (const Case& c : std::vector<Case>{{0, "Fix", -2, -2}, {4, "Add", -1, -3}, {5, "=m/3", 3, 3}, {12, "Fix", -2, -2}}) {
        const ParamRow& r = panel[c.row];
        EXPECT_EQ(Items({r.constraint})[0], c.tag) << c.row;
        EXPECT_EQ(r.constraintCode, c.code) << c.row;
        EXPECT_EQ(r.link, c.link) << c.row;
        EXPECT_EQ(r.symbol.pressed, 1);
        EXPECT_EQ(r.held, 1);
        EXPECT_EQ(r.referenced, 1);
        EXPECT_EQ(r.free, 0);
        EXPECT_EQ(r.step, kHeldStep);
    }
    EXPECT_EQ(panel[5].value, 42);
    // Row 3 is referenced as row 4's neighbour and row 5's target, yet stays free; row 13, beside
    // the held row 12, stays unmarked.
    EXPECT_EQ(panel[3].referenced, 1);  // a neighbour and a target
    EXPECT_EQ(panel[3].free, 1);
    EXPECT_EQ(panel[13].referenced, 0);
}

TEST(ParamTableConstraints, StepHeaderSetsFreshSteps) {
    // The Step header gives each free row 5% of its range: row 3 spans −7 to 13, so its step and
    // defStep become 0.05·20 = 1.
    Panel seg(Settings(0, {}));
    seg.p.OnSymbolClick(0);  // fixed: untouched
    seg.p.OnStepHeader();
    EXPECT_DOUBLE_EQ(seg[3].step, 0.05 * 20);
    EXPECT_DOUBLE_EQ(seg[3].defStep, 0.05 * 20);
    EXPECT_EQ(seg[0].step, 0.1);
    // Rows 37 to 39 are held under word 8 = 0, so they keep kHeldStep.
    EXPECT_EQ(seg[37].step, kHeldStep);  // transmission rows carry code -1

    Panel pp(Settings(14, {{10, 2}, {14, 3}}));
    pp.p.OnStepHeader();
    // Under type 14 row 60 is expected at 5% of 70 − 0.001, not of the 20 the Panel gave it, while
    // row 53 gets 5% of 20.
    EXPECT_DOUBLE_EQ(pp[60].step, 0.05 * (70 - 0.001));
    EXPECT_DOUBLE_EQ(pp[53].step, 0.05 * 20);

    // For type 15, after RebuildRows, rows 53 to 58 get a step of 0.5 whatever their range.
    Panel quasi(Settings(15, {{11, 1}}));
    quasi.p.RebuildRows();
    quasi.p.OnStepHeader();
    for (int r = 53; r <= 58; ++r) EXPECT_EQ(quasi[r].step, 0.5) << r;

    Panel link(Settings(1, {{11, 2}}));
    // Every shown step is set to 9 first, so a row the header skips keeps 9.
    for (int r : link.p.m_shown) link[r].step = 9;
    link.p.OnStepHeader();
    // Free linkage row 53 gets its defStep 0.2, not a share of its range.
    EXPECT_EQ(link[53].step, 0.2);  // maximise flag 1, not held
    EXPECT_EQ(link[0].step, 9);     // the trait model's rows are held in a linkage model
}

TEST(ParamTableConstraints, EditsOfValuesReachLinkedRowsAndRespectHeldWords) {
    Panel panel(Settings(0, {}));
    panel.p.OnSymbolClick(4);
    panel.p.OnMenuCommand(32784);  // 4 = 3
    const int pos3 = panel[3].position, pos4 = panel[4].position;
    // BeginEdit takes a display position, not a row number, and a column: 1 is the value, 2 the
    // step, 3 the upper bound.
    CParamTable::EditState e = panel.p.BeginEdit(pos3, 1);
    ASSERT_TRUE(e.shown);
    EXPECT_FALSE(e.readOnly);
    EXPECT_EQ(e.value, 3);
    panel.p.SetEditValue(2.5);
    EXPECT_EQ(panel[3].value, 2.5);
    EXPECT_EQ(panel[4].value, 2.5);
    // Only values follow a link: row 3's new upper 8 leaves row 4 at 13, the bound it copied with
    // the equality.
    panel.p.BeginEdit(pos3, 3);
    panel.p.SetEditValue(8);
    EXPECT_EQ(panel[3].upper, 8);
    EXPECT_EQ(panel[4].upper, 13);  // only values follow
    // A held row opens read-only; its empty step opens nothing.
    e = panel.p.BeginEdit(pos4, 1);
    EXPECT_TRUE(e.shown);
    EXPECT_TRUE(e.readOnly);
    EXPECT_FALSE(panel.p.BeginEdit(pos4, 2).shown);
    // The test's value-only rows.
    Panel tdt(Settings(3, {}));
    // For type 3 the first row edits only its value, its step opens read-only, and the row at
    // position 2 is read-only even in the value column.
    EXPECT_FALSE(tdt.p.BeginEdit(0, 1).readOnly);
    EXPECT_TRUE(tdt.p.BeginEdit(0, 2).readOnly);
    EXPECT_TRUE(tdt.p.BeginEdit(2, 1).readOnly);
    // Linkage rows from 50 carry link 0 as "none": an edit of row 0 leaves them alone.
    Panel link(Settings(1, {{11, 2}}));
    // Row 0 is released from the linkage hold so its value can be edited; row 53 must not follow
    // it although its link is 0.
    link[0].held = 0;
    const double before = link[53].value;
    link.p.BeginEdit(link[0].position, 1);
    link.p.SetEditValue(0.3);
    EXPECT_EQ(link[53].value, before);
}

TEST(ParamTableConstraints, FormatParametersListsShownRowsAndZeroesTheirSteps) {
    Panel panel(Settings(7, {{13, 1}}));  // 12 rows: 0, 3-5, 12-14, 16-18, 37, 38
    static const char* names[] = {"Frequency of A1", "Mean of A1A1", "Mean of A1A2", "Mean of A2A2"};
    panel[0].longName = names[0];
    panel[3].longName = names[1];
    panel[4].longName = names[2];
    panel[5].longName = names[3];
    panel[0].value = 0.4;
    // A value of 1e8 counts as missing and prints as an empty number.
    panel[3].value = 1e8;  // missing: an empty number
    panel[4].value = -2.5;
    ASSERT_EQ(panel.p.ShownCount(), 12);
    const std::string text = panel.p.FormatParameters();
    SCOPED_TRACE(text);
    size_t lines = 0;
    // Counts "\r\n" pairs; the expected 12 and the start of the text pin the line ends and the
    // spacing around each number.
    for (size_t k = text.find("\r\n"); k != std::string::npos; k = text.find("\r\n", k + 2)) ++lines;
    EXPECT_EQ(lines, 12u);
    EXPECT_EQ(text.rfind("Parameters:\r\nFrequency of A1 =  0.4 \r\nMean of A1A1 = \r\nMean of A1A2 =  -2.5 \r\n", 0), 0u);
    // Formatting zeroes the step of every shown row and leaves the others alone.
    for (int r : panel.p.m_shown) EXPECT_EQ(panel[r].step, 0.0) << r;
    EXPECT_EQ(panel[1].step, 0.1);  // not shown: untouched
}

TEST(ParamTableConstraints, SaveVariantRunsTheHookAndKeepsARunThatWasNotSaved) {
    MessageBoxRecorder boxes;
    Panel panel(Settings(0, {}));
    // Records each call of the run-state hook; each of the four SaveVariant calls below reports
    // false once.
    std::vector<bool> states;
    panel.p.m_onRunState = [&](bool running) { states.push_back(running); };
    // Without an owner's Save in Table nothing is said; Run comes back and the run goes.
    panel.p.m_pOptim = std::make_shared<COptim>();
    // The global current optimiser must be cleared together with m_pOptim.
    g_pCurrentOptim.store(panel.p.m_pOptim.get());
    panel.p.SaveVariant();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(states, std::vector<bool>{false});
    EXPECT_EQ(panel.p.m_pOptim, nullptr);
    EXPECT_EQ(g_pCurrentOptim.load(), nullptr);

    // The hook (Save in Table) runs while the optimiser still exists.
    int saved = 0;
    // The hook checks that m_pOptim is still set while it runs; returning true means the save went
    // through.
    panel.p.m_saveHook = [&] {
        EXPECT_NE(panel.p.m_pOptim, nullptr);
        return ++saved > 0;
    };
    panel.p.m_pOptim = std::make_shared<COptim>();
    EXPECT_TRUE(panel.p.SaveVariant());
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(panel.p.m_pOptim, nullptr);

    // Save in Table cancelled: a run's optimiser stays for the next Save; one that only
    // described the rows goes.
    panel.p.m_saveHook = [] { return false; };
    auto run = std::make_shared<COptim>();
    panel.p.m_pOptim = run;
    // m_runOptim being the same object marks this optimiser as a run's, so a cancelled save keeps
    // it; the next one, not from a run, is dropped.
    panel.p.m_runOptim = run;
    EXPECT_FALSE(panel.p.SaveVariant());
    EXPECT_EQ(panel.p.m_pOptim, run);
    panel.p.m_pOptim = std::make_shared<COptim>();
    EXPECT_FALSE(panel.p.SaveVariant());
    EXPECT_EQ(panel.p.m_pOptim, nullptr);
    EXPECT_EQ(states, (std::vector<bool>{false, false, false, false}));
}

}  // namespace

namespace {

using namespace orv;
using orv::ModelSettings;

// Rows copied from an owner array into the panel and from the panel into the staging view.
TEST(ParamTableConstraints, RowsMoveBetweenOwnerPanelAndView) {
    std::array<ParamRow, kParamRows> owner;
    for (int r = 0; r < kParamRows; ++r) {
        ParamRow& o = owner[r];
        // Row 5 links to row 3 and estimate alternates by row, so each copied field can be traced.
        o.link = r == 5 ? 3 : -1;
        o.estimate = r % 2;
        o.aux = 7;
        o.value = r + 0.5;
        o.step = 0.25;
        o.upper = r + 1;
        o.lower = r - 1;
        o.defValue = 100 + r;
        o.slot = 9;
        o.longName = "owner";
        o.symbol = ParamLabel{1, "s", "x", "2", 0};
        // position must not be copied: after loading, row 4 reads -1.
        o.position = 3;  // not copied
    }
    CModelStaging view;
    CParamTable p;
    p.m_pStaging = &view;
    p.m_pOwnerRows = &owner;
    ModelSettings s;
    s.Clear(8);
    p.SetSettings(s);
    p.LoadParameters();
    EXPECT_EQ(p.m_rows[5].link, 3);
    EXPECT_EQ(p.m_rows[4].value, 4.5);
    EXPECT_EQ(p.m_rows[4].defValue, 104);
    EXPECT_EQ(p.m_rows[4].slot, 9);
    EXPECT_EQ(p.m_rows[4].symbol.text, "s");
    EXPECT_EQ(p.m_rows[4].position, -1);
    // The bi-cross-sectional self correlation.
    EXPECT_STREQ(p.m_rows[49].longName, "Self correlation");
    // Row 49 gets its own name, bounds, default and step under model type 8 instead of the
    // owner's.
    EXPECT_EQ(p.m_rows[49].upper, 1.0);
    EXPECT_EQ(p.m_rows[49].lower, -1.0);
    EXPECT_EQ(p.m_rows[49].defValue, 0.0);
    EXPECT_EQ(p.m_rows[49].step, 0.1);

    // Variance-component panels take rows 50-106 only.
    CParamTable vc;
    vc.m_pOwnerRows = &owner;
    s.Clear(9);
    vc.SetSettings(s);
    vc.LoadParameters();
    // Under type 9 rows below 50 stay 0, while row 60 takes the owner's 60.5.
    EXPECT_EQ(vc.m_rows[10].value, 0.0);
    EXPECT_EQ(vc.m_rows[60].value, 60.5);

    // ReloadValues: the numbers and defaults only.
    owner[4].value = -1;
    owner[4].link = 2;
    // ReloadValues takes the owner's new value -1 but not its new link 2.
    p.ReloadValues();
    EXPECT_EQ(p.m_rows[4].value, -1);
    EXPECT_EQ(p.m_rows[4].link, -1);

    // StoreParameters writes the staging rows.
    p.m_rows[4].constraintCode = -2;
    p.m_rows[4].position = 6;
    // StoreParameters writes the panel's position 6 and constraint code -2 into view.params, next
    // to the value, step, bounds, aux and slot loaded from the owner.
    p.StoreParameters();
    const ParamDef& d = view.params[4];
    EXPECT_EQ(d.position, 6);
    EXPECT_EQ(d.link, -1);
    EXPECT_EQ(d.estimate, 0);
    EXPECT_EQ(d.aux, 7);
    EXPECT_EQ(d.value, -1);
    EXPECT_EQ(d.step, 0.25);
    EXPECT_EQ(d.upper, 5);
    EXPECT_EQ(d.lower, 3);
    EXPECT_EQ(d.slot, 9);
    EXPECT_EQ(d.constraintCode, -2);
}

}  // namespace
