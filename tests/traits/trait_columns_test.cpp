// Deleting a trait (its store kept compact, nothing left pointing at it) and publishing the
// work arrays to the statistics kernel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "sample/kernel_inputs.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace orv {
namespace {

using traittest::MakeFormulaSample;

// The values of every trait, by name, as the grid shows them.
std::vector<std::string> Column(const CVesku1Doc& doc, const std::string& name) {
    const TraitChar* t = doc.GetTrait(doc.FindTraitKey(name));
    std::vector<std::string> out;
    if (t == nullptr) return out;
    for (int32_t r = 0; r < doc.m_nIndividuals; ++r) out.push_back(t->FormatValue(r, doc.pmas, doc.pxmas, doc.ptextmas));
    return out;
}

// Every store compact: slots 0 .. count-1 held by exactly one trait of the store, the rest empty.
::testing::AssertionResult Compact(const CVesku1Doc& doc) {
    auto check = [&](const char* name, int32_t count, auto& store, auto inStore) -> std::string {
        std::vector<int> owners(kMaxTraitColumns, 0);
        for (const auto& t : doc.traitList)
            if (inStore(t->m_nType)) {
                if (t->m_nSlot < 0 || t->m_nSlot >= count) return std::string(name) + ": " + t->m_strName + " outside";
                ++owners[static_cast<size_t>(t->m_nSlot)];
            }
        for (int32_t s = 0; s < kMaxTraitColumns; ++s) {
            if (s < count && (owners[static_cast<size_t>(s)] != 1 || !store[static_cast<size_t>(s)]))
                return std::string(name) + ": slot " + std::to_string(s) + " not held once";
            if (s >= count && store[static_cast<size_t>(s)]) return std::string(name) + ": slot " + std::to_string(s) + " left";
        }
        return std::string();
    };
    std::string e = check("int", doc.m_nIntColumns, doc.pmas, [](int32_t t) { return t == 1; });
    if (e.empty()) e = check("real", doc.m_nRealColumns, doc.pxmas, [](int32_t t) { return t == 2; });
    if (e.empty()) e = check("text", doc.m_nTextColumns, doc.ptextmas, [](int32_t t) { return t == 3 || t == 4; });
    if (!e.empty()) return ::testing::AssertionFailure() << e;
    return ::testing::AssertionSuccess();
}

// A window that records what it was told.
struct RecordingWindow : CSampleChildWindow {
    std::vector<std::string> told;
    void OnTraitDeleted(const TraitChar& t) override { told.push_back(t.m_strName); }
};

// The formula sample with a second integer, a second real and a second text-coded trait,
// so that deleting moves columns.
void MakeColumnsSample(CVesku1Doc& doc) {
    MakeFormulaSample(doc);
    smptest::AddTrait<int32_t>(doc, 5, TraitChar::kInteger, "Weight", {70, 80, 60, 75, 0, 1, 2, 3, 4, 5, 6, 7},
                               kMissingInt);
    smptest::AddTrait<float>(doc, 6, TraitChar::kReal, "BMI", {20, 21.5f, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
                             kMissingFloat);
    TraitChar& notes =
        smptest::AddTrait<int32_t>(doc, 7, TraitChar::kText, "Notes", {1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0}, 0);
    notes.Phenotypes->AddMember("x");
}

std::vector<std::vector<std::string>> Columns(const CVesku1Doc& doc, const std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> out;
    for (const auto& n : names) out.push_back(Column(doc, n));
    return out;
}

class TraitColumnCommands : public ::testing::Test {
protected:
    void SetUp() override { MakeColumnsSample(doc); }
    void TearDown() override {
        ReleaseKernel();
        g_bMaximizing.store(0);
    }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

TEST_F(TraitColumnCommands, DeleteKeepsStoresCompactAndOtherValues) {
    // Stores before: int Age(0) Weight(1); real Height(0) BMI(1); text Colour(0) D1(1) Notes(2).
    const struct {
        const char* gone;
        const char* moved;  // the trait whose column moves into the freed slot, or ""
        int32_t slot;       // the slot it then holds
    } cases[] = {
        {"Weight", "", 0},      // top slot of the integer store: the store only shrinks
        {"Age", "Weight", 0},   // below the top: Weight's column moves down
        {"Height", "BMI", 0},
        {"Colour", "Notes", 0}, // text-coded trait gone: the top column (text-coded) moves
        {"D1", "Notes", 1},     // a marker gone: a text-coded column moves into its slot
    };
    const std::vector<std::string> all = {"Age", "Height", "Colour", "D1", "Weight", "BMI", "Notes"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gone);
        CVesku1Doc doc;
        MakeColumnsSample(doc);
        std::vector<std::string> rest;
        for (const auto& n : all)
            if (n != c.gone) rest.push_back(n);
        const auto before = Columns(doc, rest);
        const int32_t ints = doc.m_nIntColumns, reals = doc.m_nRealColumns, texts = doc.m_nTextColumns;
        const int32_t gone = doc.FindTraitKey(c.gone);
        const int32_t type = doc.GetTrait(gone)->m_nType;
        doc.SetModifiedFlag(false);

        ASSERT_TRUE(doc.DeleteTrait(gone));
        EXPECT_EQ(doc.GetTrait(gone), nullptr);
        EXPECT_EQ(doc.traitList.size(), all.size() - 1);
        EXPECT_EQ(doc.m_nDisplayedColumns, static_cast<int32_t>(all.size()) - 1);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.m_nIntColumns, ints - (type == 1 ? 1 : 0));
        EXPECT_EQ(doc.m_nRealColumns, reals - (type == 2 ? 1 : 0));
        EXPECT_EQ(doc.m_nTextColumns, texts - (type >= 3 ? 1 : 0));
        EXPECT_TRUE(Compact(doc));
        EXPECT_EQ(Columns(doc, rest), before);
        if (*c.moved != 0) {
            EXPECT_EQ(doc.GetTrait(doc.FindTraitKey(c.moved))->m_nSlot, c.slot);
        }

        // What is left is what a reload gives back.
        CVesku1Doc loaded;
        ASSERT_NO_THROW(smptest::LoadAll(loaded, smptest::Stored(doc)));
        EXPECT_TRUE(Compact(loaded));
        EXPECT_EQ(Columns(loaded, rest), before);
    }
}

TEST_F(TraitColumnCommands, DeleteOfATraitAlreadyGoneChangesNothing) {
    const auto bytes = smptest::Stored(doc);
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(doc.DeleteTrait(99));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(smptest::Stored(doc), bytes);
}

TEST_F(TraitColumnCommands, TopSlotsOfNoTraitAreEmptiedOnTheWay) {
    // A column left in slot 3 of the text-code store by no trait: the count covers it.
    doc.ptextmas[3] = std::make_unique<int32_t[]>(static_cast<size_t>(traittest::kRows) + 1);
    doc.m_nTextColumns = 4;
    ASSERT_TRUE(doc.DeleteTrait(doc.FindTraitKey("Colour")));
    EXPECT_EQ(doc.m_nTextColumns, 2);
    EXPECT_TRUE(Compact(doc));
    EXPECT_EQ(doc.GetTrait(doc.FindTraitKey("Notes"))->m_nSlot, 0);
}

TEST_F(TraitColumnCommands, DeleteLeavesNoPointerToTheTrait) {
    TraitChar* marker = doc.MakeMarkerTrait(2, "M", nullptr);
    ASSERT_NE(marker, nullptr);
    const int32_t key = marker->m_nNumber;
    doc.m_pCurrentMarker = marker;
    doc.selectedTraits = {doc.FindTraitKey("Age"), key, doc.FindTraitKey("Height")};
    RecordingWindow window, view;
    doc.childWindows.push_back(&window);
    doc.m_pView = &view;
    ASSERT_TRUE(PrepareMarkerTables(doc, *marker));
    ASSERT_EQ(g_pCurrentLoci, marker->Loci.get());

    ASSERT_TRUE(doc.DeleteTrait(key));
    EXPECT_EQ(window.told, std::vector<std::string>{"M"});
    EXPECT_EQ(view.told, std::vector<std::string>{"M"});
    EXPECT_EQ(doc.m_pCurrentMarker, nullptr);
    EXPECT_EQ(g_pCurrentLoci, nullptr);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(doc.selectedTraits, (std::vector<int32_t>{doc.FindTraitKey("Age"), doc.FindTraitKey("Height")}));

    // Another trait's deletion leaves another marker's tables alone.
    TraitChar* kept = doc.MakeMarkerTrait(2, "K", nullptr);
    doc.m_pCurrentMarker = kept;
    ASSERT_TRUE(PrepareMarkerTables(doc, *kept));
    ASSERT_TRUE(doc.DeleteTrait(doc.FindTraitKey("Age")));
    EXPECT_EQ(doc.m_pCurrentMarker, kept);
    EXPECT_EQ(g_pCurrentLoci, kept->Loci.get());
    doc.childWindows.clear();
    doc.m_pView = nullptr;
}

TEST_F(TraitColumnCommands, PublishingFreesFamiliesOnlyBetweenRuns) {
    TraitChar* marker = doc.MakeMarkerTrait(2, "M", nullptr);
    ASSERT_TRUE(PrepareMarkerTables(doc, *marker));
    BuildNuclearFamilies();
    ASSERT_NE(NuclearsCount, nullptr);

    // A marker run reads the families while it maximises: they stay.
    g_bMaximizing.store(1);
    ASSERT_TRUE(PublishWorkArrays(doc, true));
    EXPECT_NE(NuclearsCount, nullptr);
    g_bMaximizing.store(0);
    // Without the request they stay as well.
    ASSERT_TRUE(PublishWorkArrays(doc, false));
    EXPECT_NE(NuclearsCount, nullptr);
    ASSERT_TRUE(PublishWorkArrays(doc, true));
    EXPECT_EQ(NuclearsCount, nullptr);

    // What was published: the structure, N and the sex and proband codes.
    const CWorkArrays& wa = *doc.Work_Array;
    EXPECT_EQ(g_pPedigreeStart, wa.ins.data());
    EXPECT_EQ(g_pNuclearStart, wa.icvl.data());
    EXPECT_EQ(g_pNuclearRecords, wa.ncv.data());
    EXPECT_EQ(g_nMembers, traittest::kRows);
    ASSERT_NE(g_pProbStat, nullptr);
    EXPECT_EQ(g_pProbStat[0], 2);                    // the single individual is female
    EXPECT_EQ(g_pProbStat[traittest::kRows + 7], 2); // P1/7's proband code
    EXPECT_FALSE(KernelHoldsOtherSample(doc));

    CVesku1Doc other;
    smptest::MakeTrio(other);
    EXPECT_TRUE(KernelHoldsOtherSample(other));
    ASSERT_TRUE(PublishWorkArrays(other, false));
    EXPECT_TRUE(KernelHoldsOtherSample(doc));
    ReleaseMarkerTables(other);
    EXPECT_EQ(g_pProbStat, nullptr);  // gone with its document's structure

    CVesku1Doc empty;
    EXPECT_FALSE(PublishWorkArrays(empty, true));
}

}  // namespace
}  // namespace orv
