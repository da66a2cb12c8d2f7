// The rows a parameter panel shows for each analysis and its settings, at creation and
// after a rebuild, and the marks the selection leaves on them.
#include <gtest/gtest.h>

#include <initializer_list>

#include "optim/paramtable.h"
#include "optim/staging.h"
#include "tests/optim/settings_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;

using optimtest::Settings;

// Builds the inclusive run first..last, so Range(3, 5) gives 3, 4, 5; when first is above last the
// vector comes back empty.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int r = first; r <= last; ++r) v.push_back(r);
    return v;
}

// Joins the parts end to end in the order given and keeps duplicates, so Cat({{0}, Range(3, 5)})
// gives 0, 3, 4, 5.
std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// Uses a fresh table on each call, so no case sees rows left by another; the layout comes before
// InitRows, and with atCreation false one RebuildRows follows, giving the rows shown after a
// rebuild.
std::vector<int> Shown(const ModelSettings& s, bool atCreation) {
    CParamTable p;
    p.SetSettings(s);
    p.LayOut(400, 300);
    p.InitRows();
    if (!atCreation) p.RebuildRows();
    return p.m_shown;
}

// One expectation per analysis: rebuilt is the list after InitRows and RebuildRows, created the
// list straight after InitRows.
struct RowsCase {
    const char* what;
    ModelSettings settings;
    std::vector<int> rebuilt;
    std::vector<int> created;  // empty: the same as rebuilt
};

TEST(ParamTableRows, ShownRowsByAnalysisAndSettings) {
    // The rows of a plain segregation model, reused as the tail of the linkage case below.
    const std::vector<int> seg = Cat({{0}, Range(3, 5), Range(12, 14), Range(16, 18), Range(37, 39)});
    const std::vector<RowsCase> cases = {
        {"segregation", Settings(0, {}), seg, {}},
        {"segregation, arbitrary, mating, sex effect", Settings(0, {{3, 1}, {4, 1}, {5, 1}}),
         Cat({{1, 2}, Range(6, 11), Range(12, 14), {15}, Range(16, 18), Range(37, 39)}), {}},
        {"segregation, quadratic covariate", Settings(0, {{1, 5}, {6, 2}}),
         Cat({{0}, Range(3, 5), Range(12, 14), Range(16, 18), Range(19, 21), Range(40, 42), Range(37, 39)}), {}},
        {"segregation, sex effect, break points and quadratic females", Settings(0, {{1, 5}, {5, 1}, {6, 3}, {7, 2}}),
         Cat({{0}, Range(6, 11), Range(12, 14), Range(16, 18), Range(22, 27), Range(31, 33), Range(46, 48),
              Range(37, 39)}),
         {}},
        {"linkage, two alleles", Settings(1, {{11, 2}}),
         Cat({{50, 53, 61, 65, 66, 73, 74, 96}, seg}), {}},
        {"test", Settings(3, {{8, 1}}), Cat({{50, 51, 65}, Range(52, 55), {70}, Range(56, 59), {63, 62, 64}, Range(66, 69)}),
         Cat({{50, 51}, Range(52, 55), {70}, Range(56, 59), {63, 62, 64}, Range(66, 69)})},
        {"test, two kinds, 14 and 13", Settings(3, {{3, 2}, {13, 1}, {14, 1}}),
         Cat({{50, 51}, Range(52, 55), Range(56, 59), {63, 62, 64}, Range(66, 69), {65, 60, 61}}),
         Cat({{50, 51}, Range(52, 55), {70}, Range(56, 59), {63, 62, 64}, Range(66, 69), {65, 60, 61}})},
        {"two markers", Settings(4, {{11, 3}, {12, 1}, {13, 2}, {14, 1}}), {51, 52, 53, 54, 57, 61, 65}, {}},
        {"variance components", Settings(9, {{6, 2}, {11, 1}, {13, 1}}), Cat({{50, 78, 81}, Range(53, 56), {59, 57, 58}}),
         Cat({{50}, Range(53, 56), {59, 57, 58}})},
        {"variance components, sex, several covariates", Settings(9, {{1, 1}, {12, 1}, {14, 2}}),
         Cat({{61, 62, 64, 65, 67, 68}, Range(53, 56), {57}}), {}},
        {"bivariate variance components", Settings(11, {{12, 1}, {6, 1}}),
         Cat({{51, 52, 79}, Range(53, 57), Range(87, 91)}), Cat({{51, 52}, Range(53, 57), Range(87, 91), {93}})},
        {"principal phenotype", Settings(14, {{10, 3}}), Cat({{50}, Range(53, 57), Range(60, 62)}), {}},
        {"quasi", Settings(15, {{11, 1}}), Cat({{50}, Range(53, 57), {59, 94}}), Cat({{50}, Range(53, 56), {59, 57}})},
        {"bivariate quasi", Settings(17, {{11, 1}, {13, 1}}),
         Cat({{50}, Range(53, 58), {59, 94}, Range(87, 92), Range(95, 100)}),
         Cat({{50}, Range(53, 56), {59, 57, 58}, Range(87, 93)})},
        // The triangle series shows only its own rows (three traits: a, e and r of 60-74).
        {"triangle", Settings(18, {{10, 3}}), Range(60, 74), Range(60, 74)},
    };
    // Each case is built twice on separate tables, once rebuilt and once only created, and the
    // name in the message tells the failing pair apart.
    for (const RowsCase& c : cases) {
        EXPECT_EQ(Shown(c.settings, false), c.rebuilt) << c.what << " (rebuilt)";
        // An empty created list falls back to rebuilt, so only the cases whose lists differ write
        // both.
        EXPECT_EQ(Shown(c.settings, true), c.created.empty() ? c.rebuilt : c.created) << c.what << " (created)";
    }
}

// The pairs of the ten haplotypes (trait allele t = 0, 1 times marker allele m = 0..4,
// numbered 5t + m), in lexicographic order from row 61; a model of A marker alleles has the
// pairs whose two marker alleles are both below A.
std::vector<int> HaplotypePairRows(int A) {
    // Index counts every one of the 45 pairs whether or not it is kept, so a pair always has the
    // same row; for A = 2 the kept haplotypes are 0, 1, 5, 6 and the pairs (0,1), (0,5), (0,6),
    // (1,5), (1,6), (5,6) have indices 0, 4, 5, 12, 13, 35.
    std::vector<int> rows;
    int index = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j, ++index)
            if (i % 5 < A && j % 5 < A) rows.push_back(61 + index);
    return rows;
}

TEST(ParamTableRows, LinkageHaplotypeRowsAreThePairsOfHaplotypes) {
    EXPECT_EQ(HaplotypePairRows(2), (std::vector<int>{61, 65, 66, 73, 74, 96}));
    // With all five marker alleles no pair is filtered out, so the 45 pairs fill rows 61 to 105
    // without a gap.
    EXPECT_EQ(HaplotypePairRows(5), Range(61, 105));
    for (int A = 1; A <= 5; ++A) {
        const std::vector<int> shown = Shown(Settings(1, {{11, A}}), false);
        std::vector<int> haplotype;
        // Only the haplotype block is compared, so the other linkage rows in the list do not
        // affect the result.
        for (int r : shown)
            if (r >= 61 && r < 107) haplotype.push_back(r);
        EXPECT_EQ(haplotype, HaplotypePairRows(A)) << "A = " << A;
    }
}

TEST(ParamTableRows, MarksAfterTheSelection) {
    CParamTable p;
    p.SetSettings(Settings(1, {{11, 2}}));
    p.LayOut(400, 300);
    p.InitRows();
    p.RebuildRows();
    // In the rebuilt linkage model of two alleles every shown row is free; rows below 40 are held,
    // rows below 50 referenced, and rows from 50 carry the flag with no link and no estimate.
    for (int r : p.m_shown) {
        EXPECT_EQ(p.m_rows[r].free, 1) << r;
        if (r < 40) EXPECT_EQ(p.m_rows[r].held, 1) << r;
        if (r < 50) EXPECT_EQ(p.m_rows[r].referenced, 1) << r;
        if (r >= 50) {
            EXPECT_EQ(p.m_rows[r].constraintCode, 1) << r;  // the row's maximise flag
            EXPECT_EQ(p.m_rows[r].link, 0) << r;
            EXPECT_EQ(p.m_rows[r].estimate, 0) << r;
        }
    }
    // The rows lie under the header one row height apart, from 27 on.
    EXPECT_EQ(p.m_rows[p.m_shown[0]].cell.top, 27);
    // The first row ends at 53, where the second begins, which makes the row height 26.
    EXPECT_EQ(p.m_rows[p.m_shown[0]].cell.bottom, 53);
    EXPECT_EQ(p.m_rows[p.m_shown[1]].cell.top, 53);

    // Segregation: estimated free rows; the linked row is marked.
    CParamTable s;
    s.SetSettings(Settings(0, {}));
    s.LayOut(400, 300);
    s.InitRows();
    // These are the first rows of the blocks of the segregation list, checked straight after
    // creation with no rebuild.
    for (int r : {0, 3, 12, 16}) {
        EXPECT_EQ(s.m_rows[r].estimate, 1) << r;
        EXPECT_EQ(s.m_rows[r].held, 0) << r;
        EXPECT_EQ(s.m_rows[r].constraintCode, 0) << r;
        EXPECT_EQ(s.m_rows[r].referenced, 0) << r;
    }
    // The test's first two rows are value-only, the others held.
    CParamTable t;
    t.SetSettings(Settings(3, {}));
    t.LayOut(400, 300);
    t.InitRows();
    EXPECT_EQ(t.m_rows[50].held, 2);
    EXPECT_EQ(t.m_rows[51].held, 2);
    EXPECT_EQ(t.m_rows[52].held, 1);
    // With the argument false, the first header of the test analysis reads "Par/Fraction".
    EXPECT_EQ(t.HeaderTexts(false)[0], "Par/Fraction");
}

TEST(ParamTableRows, QuasiModelsComputeTheirMeanAndResidualRows) {
    CParamTable p;
    p.SetSettings(Settings(15, {{11, 1}}));
    // The default step is set before InitRows; it is hidden while the row is computed and comes
    // back once the row is estimated again.
    p.m_rows[57].defStep = 0.3;
    p.LayOut(400, 300);
    p.InitRows();
    p.RebuildRows();
    // With setting 11 at 1, rows 50 and 57 of the quasi model are computed: marked "Con", held,
    // linked -3, pressed and given the held step.
    for (int r : {50, 57}) {
        const ParamRow& row = p.m_rows[r];
        EXPECT_EQ(row.constraint.text, "Con") << r;
        EXPECT_EQ(row.held, 1);
        EXPECT_EQ(row.free, 1);
        EXPECT_EQ(row.link, -3);
        EXPECT_EQ(row.estimate, 0);
        EXPECT_EQ(row.constraintCode, -2);
        EXPECT_EQ(row.symbol.pressed, 1);
        EXPECT_EQ(row.step, kHeldStep);
    }
    // Clearing setting 11 and rebuilding turns row 57 back into an estimated row with an empty
    // constraint, link -1 and its default step of 0.3.
    p.m_settings.W(11) = 0;
    p.RebuildRows();
    EXPECT_EQ(p.m_rows[57].constraint, EmptyLabel());
    EXPECT_EQ(p.m_rows[57].held, 0);
    EXPECT_EQ(p.m_rows[57].estimate, 1);
    EXPECT_EQ(p.m_rows[57].link, -1);
    EXPECT_EQ(p.m_rows[57].step, 0.3);
}

TEST(ParamTableRows, CreationRestoresAStagedVariantOnce) {
    CModelStaging view;
    // A loaded variant makes creation copy the owner's rows; owner row 3, with no estimate and
    // link -2, shows as "Fix" and not free.
    view.variantLoaded = 1;
    std::array<ParamRow, kParamRows> owner;
    owner[3].estimate = 0;
    owner[3].link = -2;
    owner[4].estimate = 1;
    CParamTable p;
    p.m_pStaging = &view;
    p.m_pOwnerRows = &owner;
    p.SetSettings(Settings(0, {}));
    p.LayOut(400, 300);
    p.InitRows();
    EXPECT_EQ(p.m_rows[3].constraint.text, "Fix");
    EXPECT_EQ(p.m_rows[3].free, 0);
    // Creation clears the loaded flag, so the variant is restored only once; the later rebuild
    // starts from the defaults and leaves row 3 without its constraint.
    EXPECT_EQ(view.variantLoaded, 0);
    p.RebuildRows();  // a rebuild resets the rows
    EXPECT_EQ(p.m_rows[3].constraint, EmptyLabel());
}

}  // namespace
