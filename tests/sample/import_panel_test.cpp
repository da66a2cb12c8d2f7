// The column-assignment panel's lists and rules without its window: the role and type
// entries per sample and key mode, entry <-> role code, the titles a role choice writes,
// the roles the engine proposes as the panel shows them, and ranges taking a type or a skip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sample/import_assignment.h"
#include "sample/import_panel.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using Texts = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST(ImportPanel, RoleAndTypeListsPerSampleAndKeyMode) {
    struct Case {
        int32_t keyMode;
        bool hasTraits;
        Texts roles;
    } cases[] = {
        {0, false, {"Pedigree", "Individual", "Father", "Mother", "Sex", "Proband", "Trait"}},
        {0, true, {"Pedigree", "Individual", "Trait"}},
        {3, true, {"Trait", "Key", "Marker_ID", "Genotype"}},
        {-1, true, {"Trait", "Chromosome", "Marker_ID", "Distance"}},
        {-3, true, {"Test_1", "Test_2", "Test_3", "NotUsed"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImportPanelLogic::RoleEntries(c.keyMode, c.hasTraits), c.roles) << c.keyMode << c.hasTraits;
    EXPECT_EQ(CImportPanelLogic::TypeEntries(false, false), (Texts{"Integer", "Real", "Text", "Marker"}));
    EXPECT_EQ(CImportPanelLogic::TypeEntries(true, false), (Texts{"Integer", "Real", "Text"}));
    EXPECT_EQ(CImportPanelLogic::TypeEntries(true, true), (Texts{"Integer", "Real", "Text", "Marker"}));
}

TEST(ImportPanel, EntriesAndRoleCodes) {
    struct Case {
        int32_t keyMode, entryCount;
        Ints codes;  // code of entry 0, 1, ...
    } cases[] = {
        {0, 7, {0, 1, 2, 3, 4, 5, 6}},
        {0, 3, {0, 1, 6}},        // "Trait" is always 6
        {4, 4, {6, 7, 8, 9}},     // Trait, Key, Marker_ID, Genotype
        {-1, 4, {6, 7, 8, 9}},    // Trait, Chromosome, Marker_ID, Distance
        {-2, 3, {0, 1, 2}},       // two tests and NotUsed
    };
    for (const Case& c : cases) {
        for (int32_t j = 0; j < c.entryCount; ++j) {
            EXPECT_EQ(CImportPanelLogic::RoleOfEntry(c.keyMode, j, c.entryCount), c.codes[j]) << c.keyMode << " " << j;
            EXPECT_EQ(CImportPanelLogic::EntryOfRole(c.keyMode, c.codes[j], c.entryCount), j) << c.keyMode << " " << j;
        }
    }
    // Codes the list does not show select no entry: Father on a sample with traits, the
    // role 0 of a marker-position import.
    EXPECT_EQ(CImportPanelLogic::EntryOfRole(0, 2, 3), -1);
    EXPECT_EQ(CImportPanelLogic::EntryOfRole(-1, 0, 4), -1);
}

TEST(ImportPanel, TitlesOfARoleChoice) {
    struct Case {
        int32_t keyMode;
        bool hasTraits;
        int32_t entry;
        const char* title;  // null: the title stays
    } cases[] = {
        {0, false, 0, "Pedigree"}, {0, false, 1, "Individ"}, {0, false, 2, "Father"},  {0, false, 3, "Mother"},
        {0, false, 4, "Sex"},      {0, false, 5, "Proband"}, {0, false, 6, nullptr},   {0, true, 1, "Individ"},
        {0, true, 2, nullptr},     {5, true, 0, "Trait"},    {5, true, 1, "Key"},      {5, true, 2, "Marker ID"},
        {5, true, 3, "Genotype"},  {-1, true, 1, "Chromosome"}, {-1, true, 2, "Marker ID"},
        {-1, true, 3, "Distance"}, {-3, true, 1, "Test_2"},  {-3, true, 3, "NotUsed"},
    };
    for (const Case& c : cases) {
        const Texts entries = CImportPanelLogic::RoleEntries(c.keyMode, c.hasTraits);
        const std::optional<std::string> title = CImportPanelLogic::RoleChoiceTitle(c.keyMode, c.entry, entries);
        if (c.title == nullptr)
            EXPECT_FALSE(title.has_value()) << c.keyMode << " " << c.entry;
        else
            EXPECT_EQ(title.value_or("(none)"), c.title) << c.keyMode << " " << c.entry;
    }
}

// The roles the engine proposes, as the panel's role list shows them.
TEST(ImportPanel, ProposedRolesAsTheListShowsThem) {
    struct Case {
        bool hasTraits;
        int32_t keyMode;
        Ints entries;  // selected entry of columns 1..8
    } cases[] = {
        {false, 0, {0, 1, 2, 3, 4, 5, 6, 6}},
        {true, 0, {0, 1, 2, 2, 2, 2, 2, 2}},
        {true, 2, {1, 0, 0, 0, 0, 0, 0, 0}},   // the first column the Key, the rest Trait
        {true, -3, {0, 1, 2, 3, 3, 3, 3, 3}},  // three tests, then NotUsed
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        if (c.hasTraits) doc.traitList.push_back(std::make_unique<TraitChar>(1));
        CImportSession s;
        s.keyMode = c.keyMode;
        s.columnCount = 8;
        for (int i = 0; i < 8; ++i) s.parser.kinds[i] = i % 5;
        CImportAssignment::Init(doc, s);
        const int32_t count = static_cast<int32_t>(CImportPanelLogic::RoleEntries(c.keyMode, c.hasTraits).size());
        Ints shown;
        for (int32_t r : s.roles) shown.push_back(CImportPanelLogic::EntryOfRole(c.keyMode, r, count));
        EXPECT_EQ(shown, c.entries) << c.hasTraits << " " << c.keyMode;
        EXPECT_EQ(s.types, (Ints{0, 1, 2, 3, 4, 0, 1, 2}));  // the parser's kinds
    }
}

CImportSession Columns(int32_t n) {
    CImportSession s;
    s.columnCount = n;
    s.roles.assign(n, CImportSession::kTrait);
    s.types.assign(n, 0);
    s.skip.assign(n, 0);
    s.missing.assign(n, std::string());
    return s;
}

TEST(ImportPanel, ARangeTakesATypeAndTheSkipBox) {
    CImportSession s = Columns(6);
    // Shift-clicked from 5 back to 3: columns 3 to 5 of the sheet, import columns 2 to 4.
    CImportPanelLogic::ChooseType(s, 1, 5, 3, 1);
    EXPECT_EQ(s.types, (Ints{0, 0, 2, 2, 2, 0}));
    CImportPanelLogic::ChooseSkip(s, 1, 3, 5, true);
    EXPECT_EQ(s.skip, (Ints{0, 0, 1, 1, 1, 0}));
    EXPECT_TRUE(CImportPanelLogic::RangeSkipped(s, 3, 5));
    EXPECT_FALSE(CImportPanelLogic::RangeSkipped(s, 2, 5));
    // One column selected (both ends equal, or none): the current column only.
    CImportPanelLogic::ChooseType(s, 6, 4, 4, 2);
    CImportPanelLogic::ChooseSkip(s, 1, -1, -1, true);
    EXPECT_EQ(s.types, (Ints{0, 0, 2, 2, 2, 3}));
    EXPECT_EQ(s.skip, (Ints{1, 0, 1, 1, 1, 0}));
    // A range reaching past the columns stops at the last one.
    CImportPanelLogic::ChooseType(s, 1, 5, 9, 0);
    EXPECT_EQ(s.types, (Ints{0, 0, 2, 2, 1, 1}));
}

TEST(ImportPanel, ControlsFollowTheColumnsRole) {
    CImportSession s = Columns(3);
    s.roles = {CImportSession::kPedigree, CImportSession::kTrait, CImportSession::kTrait};
    s.skip = {0, 0, 1};
    struct Case {
        int32_t column;
        bool writable, role, type;
    } cases[] = {{1, false, true, false}, {2, true, true, true}, {3, false, false, false}};
    for (const Case& c : cases) {
        const CImportPanelLogic::ControlState st = CImportPanelLogic::ControlsFor(s, c.column);
        EXPECT_EQ(st.editsWritable, c.writable) << c.column;
        EXPECT_EQ(st.roleEnabled, c.role) << c.column;
        EXPECT_EQ(st.typeEnabled, c.type) << c.column;
    }
}

TEST(ImportPanel, ANameLongerThanTheHeaderHoldsIsCut) {
    CImportSession s = Columns(2);
    CImportPanelLogic::SetName(s, 2, std::string(150, 'n'));
    EXPECT_EQ(s.titles[2], std::string(99, 'n'));
    CImportPanelLogic::SetName(s, 1, "Height");
    EXPECT_EQ(s.Title(0), "Height");
}

}  // namespace
}  // namespace orv
