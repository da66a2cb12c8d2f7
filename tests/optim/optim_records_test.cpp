// The model and parameter records: the slot table of the segregation rows, the settings
// words as the library receives them, and the shared label templates.
#include <gtest/gtest.h>

#include "optim/optim.h"
#include "optim/records.h"

namespace {

using namespace orv;
using orv::ModelSettings;

// Segregation rows 0-49 share slots by group: rows 3-5 and 6-8 both take slots 2-4, and row 49
// falls back to slot 0. From row 50 upward the slot is row - 50.
TEST(OptimRecords, SlotTableFollowsTheParameterGroups) {
    // Rows and the slots they take, group by group as the model defines them.
    struct Group {
        int first, last;
        std::vector<int> slots;
    };
    const std::vector<Group> groups = {
        {0, 0, {0}},           {1, 2, {0, 1}},        {3, 5, {2, 3, 4}},     {6, 8, {2, 3, 4}},
        {9, 11, {5, 6, 7}},    {12, 14, {8, 9, 10}},  {15, 15, {11}},        {16, 18, {12, 13, 14}},
        {19, 21, {15, 16, 17}}, {22, 24, {15, 16, 17}}, {25, 27, {18, 19, 20}}, {28, 30, {21, 22, 23}},
        {31, 33, {21, 22, 23}}, {34, 36, {24, 25, 26}}, {37, 39, {27, 28, 29}}, {40, 42, {21, 22, 23}},
        {43, 45, {21, 22, 23}}, {46, 48, {24, 25, 26}}, {49, 49, {0}},
    };
    // The count proves that the groups cover exactly the 50 rows, with none skipped or repeated.
    int covered = 0;
    for (const Group& g : groups)
        for (int r = g.first; r <= g.last; ++r, ++covered) {
            EXPECT_EQ(kSlotTable[r], g.slots[r - g.first]) << "row " << r;
            EXPECT_EQ(SlotOfRow(r), g.slots[r - g.first]);
        }
    EXPECT_EQ(covered, 50);
    for (int r : {50, 53, 87, 106}) EXPECT_EQ(SlotOfRow(r), r - 50);
}

TEST(OptimRecords, SettingsReachTheLibraryRecordWordByWord) {
    ModelSettings s;
    s.name = "Model A";
    // Words 1-16 get 101-116, so a word copied into the wrong field of the library record shows up
    // by its value.
    for (int w = 1; w <= 16; ++w) s.W(w) = 100 + w;
    const ::ModelSettings m = ToLibrarySettings(s);
    EXPECT_EQ(std::string(m.name), "Model A");
    const int32_t got[16] = {m.covariateMatrix, m.ascertainment, m.genotypeDistribution, m.assortativeMating,
                             m.sexEffect,       m.covariateTypeMale, m.covariateTypeFemale, m.transmissionCode,
                             m.modelCode,       m.modelRows,     m.modelOption1,         m.modelOption2,
                             m.modelOption3,    m.modelOption4,  m.word15,               m.word16};
    for (int w = 1; w <= 16; ++w) EXPECT_EQ(got[w - 1], 100 + w) << "word " << w;

    // A name longer than the library's buffer is cut and terminated.
    s.name = std::string(300, 'x');
    // The copied name keeps VESKU_MODEL_NAME_SIZE - 1 characters, leaving room for the terminator.
    EXPECT_EQ(std::string(ToLibrarySettings(s).name), std::string(VESKU_MODEL_NAME_SIZE - 1, 'x'));

    // Clear sets every word to -1 except word 9, which takes the code; Code() reads it back.
    s.Clear(9);
    for (int w = 1; w <= 16; ++w) EXPECT_EQ(s.W(w), w == 9 ? 9 : -1);
    EXPECT_EQ(s.Code(), 9);
}

TEST(OptimRecords, LabelTemplatesAndEqualityTag) {
    EXPECT_EQ(EmptyLabel().pressed, 1);
    EXPECT_TRUE(EmptyLabel().text.empty());
    for (const ParamLabel* l : {&ConLabel(), &AddLabel(), &FixLabel()}) {
        EXPECT_EQ(l->pressed, 0);
        EXPECT_EQ(l->kind, 0);
        EXPECT_TRUE(l->subscript.empty() && l->superscript.empty());
    }
    EXPECT_EQ(ConLabel().text, "Con");
    EXPECT_EQ(AddLabel().text, "Add");
    EXPECT_EQ(FixLabel().text, "Fix");
    // EqualsLabel keeps the source label's kind, subscript and superscript, puts '=' before its
    // text and sets pressed to 0.
    ParamLabel sigma{1, "s", "1", "2", 1};
    const ParamLabel eq = EqualsLabel(sigma);
    EXPECT_EQ(eq.text, "=s");
    EXPECT_EQ(eq.kind, 1);
    EXPECT_EQ(eq.subscript, "1");
    EXPECT_EQ(eq.superscript, "2");
    EXPECT_EQ(eq.pressed, 0);
}

// A fresh optimiser has no copies and a zero likelihood. Its first 27 standard errors and every
// correlation are preset to -9999, and the 60-slot standard errors start empty.
TEST(OptimRecords, DefaultOptimiserHasNoCopiesAndPresetErrors) {
    COptim o;
    EXPECT_FALSE(o.HasCopies());
    EXPECT_EQ(o.m_lnL, 0.0);
    EXPECT_EQ(o.m_pOutput, nullptr);
    EXPECT_TRUE(o.m_settings.name.empty());
    EXPECT_EQ(std::string(o.GetRuntimeClass()->m_lpszClassName), "COptim");
    EXPECT_EQ(o.GetRuntimeClass()->m_wSchema, 0);
    for (int i = 0; i < 27; ++i) EXPECT_EQ(o.m_stdErrors[i], -9999.0);
    for (double c : o.m_correlations) EXPECT_EQ(c, -9999.0);
    EXPECT_TRUE(o.m_stdErrors60.empty());
}

}  // namespace
