// The document's trait store: look-up and counting of traits, renumbering, adding traits
// in the first free column, measured counts, the selected-pedigree mode and the release of
// a borrowed pedigree mask.
#include <gtest/gtest.h>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

class TraitStore : public ::testing::Test {
protected:
    // Puts a trait straight into the list, bypassing the add methods: no key is assigned and no
    // column or counter changes.
    TraitChar& Add(int32_t key, const std::string& name, int32_t type = TraitChar::kInteger, int32_t originKind = 0) {
        auto t = std::make_unique<TraitChar>(key);
        t->SetName(name);
        t->SetType(type);
        t->m_nOriginKind = originKind;
        doc.traitList.push_back(std::move(t));
        return *doc.traitList.back();
    }
    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        for (const auto& t : doc.traitList) keys.push_back(t->m_nNumber);
        return keys;
    }

    // Records the message boxes raised during a test so their texts can be checked.
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
};

TEST_F(TraitStore, EmptyListFindsAndCountsNothing) {
    doc.m_nNextTraitKey = 5;
    // Renumbering an empty list resets the next key to 1, even from 5.
    doc.RenumberTraits();
    EXPECT_EQ(doc.m_nNextTraitKey, 1);
    EXPECT_EQ(doc.GetTrait(1), nullptr);
    EXPECT_EQ(doc.GetTraitName(1), "");
    EXPECT_EQ(doc.FindTraitKey("Trait  1"), -1);
    EXPECT_EQ(doc.CountTraits(0, 0), 0);
}

TEST_F(TraitStore, RenumberGivesKeysToTraitsWithoutOne) {
    // Keys 0 and -1 count as absent. They get 8 and 9 in list order, after the largest key 7, and
    // the next key becomes 10. In the second case, with no positive key, numbering starts at 1.
    for (int32_t key : {3, 0, 7, -1}) Add(key, "t");
    doc.RenumberTraits();
    EXPECT_EQ(Keys(), (std::vector<int32_t>{3, 8, 7, 9}));
    EXPECT_EQ(doc.m_nNextTraitKey, 10);

    doc.traitList.clear();
    Add(0, "a");
    Add(-2, "b");
    doc.RenumberTraits();
    EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(doc.m_nNextTraitKey, 3);
}

TEST_F(TraitStore, LookUpByKeyAndByExactName) {
    Add(4, "Height");
    Add(6, "Weight");
    // A duplicate name: lookup by name returns the earlier entry. Matching is exact and
    // case-sensitive, and a prefix does not match.
    Add(9, "Height");
    EXPECT_EQ(doc.GetTrait(6), doc.traitList[1].get());
    EXPECT_EQ(doc.GetTraitName(9), "Height");
    EXPECT_EQ(doc.FindTraitKey("Height"), 4);  // the earlier of two
    EXPECT_EQ(doc.FindTraitKey("height"), -1);
    EXPECT_EQ(doc.FindTraitKey("Heigh"), -1);
}

TEST_F(TraitStore, CountTraitsByTypeAndOrigin) {
    Add(1, "a", TraitChar::kReal, 0);
    Add(2, "b", TraitChar::kReal, 5);
    Add(3, "c", TraitChar::kInteger, 5);
    Add(4, "d", TraitChar::kMarker, 0);
    // Type 0 filters by origin alone, origin 0 included. A nonzero type with origin 0 filters by
    // type alone. Both nonzero filter by both.
    struct Case {
        int32_t type, origin, count;
    };
    const Case cases[] = {
        {0, 0, 2},  // origin kind 0 alone
        {0, 5, 2},  // origin kind 5 alone
        {2, 0, 2},  // all real traits
        {2, 5, 1},  // both
        {1, 0, 1}, {4, 5, 0}, {3, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(doc.CountTraits(c.type, c.origin), c.count) << c.type << "," << c.origin;
}

TEST_F(TraitStore, AddedTraitsTakeTheNextKeyAndAColumnOfMissingValues) {
    doc.m_nIndividuals = 3;
    doc.m_nNextTraitKey = 4;
    Add(1, "old");
    doc.m_nDisplayedColumns = 1;
    // The add methods return the column slot, not the key: the real store's slot 0, the integer
    // store's slot 0, then real slot 1. Keys 4, 5 and 6 come from the next key 4, leaving 7.
    // Displayed columns go from 1 to 4.
    EXPECT_EQ(doc.AddRealTrait("r", 7, "desc", "x+1"), 0);
    EXPECT_EQ(doc.AddIntTrait("i", 2, "", ""), 0);
    EXPECT_EQ(doc.AddRealTrait("r2", 7, "", ""), 1);

    const TraitChar& r = *doc.traitList[1];
    EXPECT_EQ(r.m_nNumber, 4);
    EXPECT_EQ(r.m_strName, "r");
    EXPECT_EQ(r.m_nType, TraitChar::kReal);
    EXPECT_EQ(r.m_strMissing, "");
    EXPECT_EQ(r.m_nGridColumn, 1);  // the displayed column count before the add
    EXPECT_EQ(r.m_nSlot, 0);
    EXPECT_EQ(r.m_nOriginKind, 7);
    EXPECT_EQ(r.m_strDescription, "desc");
    EXPECT_EQ(r.m_strOrigin, "x+1");
    EXPECT_EQ(doc.traitList[2]->m_nNumber, 5);
    EXPECT_EQ(doc.traitList[2]->m_nType, TraitChar::kInteger);
    EXPECT_EQ(doc.m_nNextTraitKey, 7);
    EXPECT_EQ(doc.m_nDisplayedColumns, 4);
    EXPECT_EQ(doc.m_nRealColumns, 2);
    EXPECT_EQ(doc.m_nIntColumns, 1);
    EXPECT_TRUE(doc.IsModified());

    // N + 10 entries, every one missing.
    for (int i = 0; i < 3 + 10; ++i) {
        EXPECT_EQ(doc.pxmas[0][i], kMissingFloat) << i;
        EXPECT_EQ(doc.pmas[0][i], kMissingInt) << i;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TraitStore, AddUsesTheFirstFreeSlot) {
    doc.m_nIndividuals = 1;
    // Slots 0, 1 and 3 are taken, so slot 2 is the first free one. The column count still grows
    // from 3 to 4.
    for (int s : {0, 1, 3}) doc.pxmas[s] = std::make_unique<float[]>(2);
    doc.m_nRealColumns = 3;
    EXPECT_EQ(doc.AddRealTrait("r", 0, "", ""), 2);
    EXPECT_EQ(doc.m_nRealColumns, 4);
}

TEST_F(TraitStore, FullStoreIsRefusedWithAMessageBeforeAnythingChanges) {
    doc.m_nIndividuals = 2;
    // Every real slot is taken. The refusal must leave the list, the next key, the count and the
    // modified flag as they were.
    for (int s = 0; s < kMaxTraitColumns; ++s) doc.pxmas[s] = std::make_unique<float[]>(3);
    doc.m_nRealColumns = kMaxTraitColumns;
    doc.m_nNextTraitKey = 11;
    doc.SetModifiedFlag(false);

    EXPECT_EQ(doc.AddRealTrait("r", 0, "", ""), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CVesku1Doc::kMsgNoRealColumn});
    EXPECT_EQ(boxes.Texts()[0], "No free column for a new real trait: all 300 are in use.");
    EXPECT_TRUE(doc.traitList.empty());
    EXPECT_EQ(doc.m_nNextTraitKey, 11);
    EXPECT_EQ(doc.m_nRealColumns, kMaxTraitColumns);
    EXPECT_FALSE(doc.IsModified());

    // The integer store is separate, so it still accepts a trait, and that trait takes the
    // unchanged key 11.
    EXPECT_EQ(doc.AddIntTrait("i", 0, "", ""), 0);  // the other store still has room
    EXPECT_EQ(doc.traitList.back()->m_nNumber, 11);

    for (int s = 0; s < kMaxTraitColumns; ++s) doc.pmas[s] = std::make_unique<int32_t[]>(3);
    boxes.Clear();
    EXPECT_EQ(doc.AddIntTrait("i", 0, "", ""), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No free column for a new integer trait: all 300 are in use."});
}

// Two pedigrees of three members after one single individual.
class TraitStoreMeasured : public TraitStore {
protected:
    // Row 0 is the single individual; the two pedigrees hold rows 1..3 and 4..6.
    void SetUp() override {
        doc.m_nIndividuals = 7;
        for (int k = 1; k <= 2; ++k) doc.sampleList.push_back(std::make_unique<CObSample>("F" + std::to_string(k), k, 0));
        doc.Work_Array = std::make_unique<CWorkArrays>();
        CWorkArrays& wa = *doc.Work_Array;
        wa.m_nPedigrees = 2;
        wa.m_nIndividuals = 7;
        wa.ins = {2, 1, 4, 7};
        a = doc.AddRealTrait("a", 0, "", "");
        b = doc.AddIntTrait("b", 0, "", "");
        // The text trait is added by hand with the next key, and its codes are put in text column
        // 0 directly.
        c = Add(doc.m_nNextTraitKey++, "c", TraitChar::kText).m_nNumber;
        doc.traitList.back()->m_nSlot = 0;
        doc.ptextmas[0] = std::unique_ptr<int32_t[]>(new int32_t[8]{1, 1, 0, 2, 1, -1, 1, 0});
        //                   rows:  0  1  2  3  4  5  6
        const float real[] = {1, 1, 1, kMissingFloat, 1, 1, 99999999.0f};
        const int32_t ints[] = {1, 1, kMissingInt, 1, 1, 1, 1};
        for (int i = 0; i < 7; ++i) {
            doc.pxmas[a][i] = real[i];
            doc.pmas[b][i] = ints[i];
        }
        // The add methods return slots, so the keys are looked up by name.
        keyA = doc.FindTraitKey("a");
        keyB = doc.FindTraitKey("b");
    }
    int32_t a = -1, b = -1, c = -1, keyA = 0, keyB = 0;
};

TEST_F(TraitStoreMeasured, CountsMembersWithValuesOfOneOrTwoTraits) {
    struct Case {
        int32_t pedigree, keyA, keyB, count;
    };
    const Case cases[] = {
        {0, keyA, 0, 2},    // rows 1..3: row 3 missing
        {1, keyA, 0, 2},    // rows 4..6: 99999999 counts as missing
        {0, keyB, 0, 2},    // row 2 missing
        {0, keyA, keyB, 1}, // only row 1 has both
        {1, keyA, keyB, 2},
        {0, c, 0, 2},       // codes 1, 0, 2: a code below 1 is missing
        {1, c, 0, 2},       // codes 1, -1, 1
        {0, keyA, 999, 2},  // a key naming no trait counts trait A alone
        {2, keyA, 0, 0},    // past the last pedigree
        {0, 0, keyB, -1},   // key A must be positive
        {0, -3, 0, -1},
    };
    // A non-positive key A gives -1; a pedigree past the last gives 0.
    for (const Case& k : cases)
        EXPECT_EQ(doc.CountMeasured(k.pedigree, k.keyA, k.keyB), k.count) << k.pedigree << "," << k.keyA << "," << k.keyB;
}

TEST_F(TraitStoreMeasured, PedigreeNamesByPosition) {
    // Pedigree names are taken by 1-based position in the sample list; 0 and positions past the
    // end give "".
    EXPECT_EQ(doc.GetPedigreeName(1), "F1");
    EXPECT_EQ(doc.GetPedigreeName(2), "F2");
    EXPECT_EQ(doc.GetPedigreeName(0), "");
    EXPECT_EQ(doc.GetPedigreeName(3), "");
}

// Reports a chosen graph flag and counts repaints, so the toggle's repaints can be checked per
// window.
struct FakeWindow : CSampleChildWindow {
    bool graph = false;
    int repaints = 0;
    bool IsGraphWindow() const override { return graph; }
    void Repaint() override { ++repaints; }
};

TEST_F(TraitStore, SelectedPedigreeModeTogglesAndRepaintsGraphWindows) {
    FakeWindow graph, table;
    graph.graph = true;
    doc.childWindows = {&table, &graph};
    // Reads the check state that the update handler sets for the command.
    auto check = [&] {
        CCmdUI ui(32887);
        doc.OnUpdateViewSelectedPedigree(&ui);
        return ui.m_nCheck;
    };
    EXPECT_EQ(check(), 0);
    doc.OnViewSelectedPedigree();
    EXPECT_EQ(doc.m_nSelectedPedigreeMode, 1);
    EXPECT_EQ(check(), 1);
    doc.OnViewSelectedPedigree();
    EXPECT_EQ(doc.m_nSelectedPedigreeMode, 0);
    EXPECT_EQ(check(), 0);
    // Each of the two toggles repaints the graph window only.
    EXPECT_EQ(graph.repaints, 2);
    EXPECT_EQ(table.repaints, 0);
}

}  // namespace
}  // namespace orv
