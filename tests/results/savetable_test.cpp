// Save in Table without its window: which tables fit a model, opening and making tables,
// Save by owner kind, its messages, and the backup copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "owner_fixture.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv::archtest::FakeOwner;
namespace fs = std::filesystem;
namespace ids = orv::savetable_ids;

class SaveTable : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        smptest::MakeTraitSample(doc);  // Age 1, Height 2, Colour 3, D1S1 4, Plain 5
        owner.settings.W(10) = 2;
    }
    // A table as Save in Table makes it for owner, with variants of these names.
    Arch_tables& AddTable(const std::string& name, std::vector<std::string> variants = {}, int32_t type = 0,
                          const std::string& covariate = "Age", int32_t secondKey = 2) {
        auto t = std::make_unique<Arch_tables>();
        t->SetDocument(&doc);
        t->SetName(name);
        t->SetTraitName("Height");
        t->SetCovariateText(covariate);
        t->m_nSecondKey = secondKey;
        t->m_nType = type;
        for (const std::string& v : variants) {
            t->m_variants.push_back(std::make_unique<Arch_column>());
            t->m_variants.back()->SetName(v);
        }
        return *AppendTable(doc, std::move(t));
    }
    std::vector<std::string> Items(const CSaveTable& d) {
        std::vector<std::string> out;
        for (const auto& i : d.m_items) out.push_back(i.text + (i.image == 0 ? "/T" : "/V"));
        return out;
    }
    std::vector<std::string> Variants(size_t table) {
        std::vector<std::string> out;
        for (const auto& v : TableAt(doc, table)->m_variants) out.push_back(v->GetName());
        return out;
    }

    CVesku1Doc doc;
    FakeOwner owner;
    MessageBoxRecorder boxes;
};

TEST_F(SaveTable, AnEmptyDocumentProposesTableOneThenSavesVariantOne) {
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_TRUE(d.m_items.empty());
    EXPECT_EQ(d.m_strCaption, "Trait - Height \\Covariate - Age");
    EXPECT_EQ(d.TableKey(), "HeightAge");
    d.OnSave();
    EXPECT_EQ(d.m_strTableBox, "Table.1");
    EXPECT_EQ(d.m_strLabel, "Enter New Table Name");
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    EXPECT_FALSE(d.m_bClosed);
    EXPECT_EQ(TableCount(doc), 0u);
    d.OnSave();
    EXPECT_TRUE(d.m_bClosed);
    ASSERT_EQ(TableCount(doc), 1u);
    Arch_tables& t = *TableAt(doc, 0);
    EXPECT_EQ(t.GetName(), "Table.1");
    EXPECT_EQ(t.m_nTraitKey, 2);
    EXPECT_EQ(t.m_nCovariateKey, 1);
    EXPECT_EQ(t.m_nSecondKey, 2);  // settings word 10
    EXPECT_EQ(t.m_nType, 0);
    EXPECT_EQ(owner.described, std::vector<std::string>{"Variant1"});
    ASSERT_EQ(Variants(0), std::vector<std::string>{"Variant1"});
    EXPECT_EQ(t.m_variants[0]->GetLogLikelihood(), -10.5f);
    EXPECT_EQ(d.m_strLabel, "Save in Table");
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(SaveTable, OnlyFittingTablesAreListedWithTheirVariantsHidden) {
    AddTable("Fits", {"a", "b"});
    AddTable("Other type", {"c"}, 2);
    AddTable("Other covariate", {}, 0, "Colour");
    AddTable("Other second key", {}, 0, "Age", 4);
    AddTable("Fits too", {"d"});
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_EQ(Items(d), (std::vector<std::string>{"Fits/T", "Fits too/T"}));
    ASSERT_EQ(d.Entries().size(), 5u);
    EXPECT_EQ(d.m_strTableBox, "Fits");  // the first entry is the current one
    // Selecting the second item, then opening it: only its variants show.
    d.OnSelChanged(1);
    EXPECT_EQ(d.m_strTableBox, "Fits too");
    d.OnDoubleClick(1);
    EXPECT_EQ(Items(d), std::vector<std::string>{"d/V"});
    EXPECT_TRUE(d.Entries()[3].opened);
    d.OnSelChanged(0);
    EXPECT_EQ(d.m_strVariantBox, "d");
    // Up to tables: the first table's name shows, Save still goes by the current entry
    // (the variant "d" of "Fits too"), and its name is the variant box's.
    d.OnUpToTables();
    EXPECT_EQ(Items(d), (std::vector<std::string>{"Fits/T", "Fits too/T"}));
    EXPECT_EQ(d.m_strTableBox, "Fits");
    EXPECT_EQ(d.m_strVariantBox, "");
    d.OnSave();
    EXPECT_EQ(Variants(4), (std::vector<std::string>{"d", "Variant2"}));
    EXPECT_EQ(Variants(0), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SaveTable, VariantNamesAreNumberedAndNotCheckedForDuplicates) {
    AddTable("T", {"x", "y", "z"});
    {
        CSaveTable d(doc, owner);
        d.OnInitDialog();
        d.OnSave();
    }
    {
        CSaveTable d(doc, owner);
        d.OnInitDialog();
        d.m_strVariantBox = "x";
        d.OnSave();
    }
    {
        CSaveTable d(doc, owner);
        d.OnInitDialog();
        d.m_strVariantBox = " spaced ";  // kept as typed
        d.OnSave();
    }
    EXPECT_EQ(Variants(0), (std::vector<std::string>{"x", "y", "z", "Variant4", "x", " spaced "}));
}

TEST_F(SaveTable, AddNewTableAndItsMessages) {
    AddTable("Taken");
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.OnAddTable();
    EXPECT_EQ(d.m_strTableBox, "Table.2");
    EXPECT_TRUE(d.NewTableMode());
    d.m_strTableBox = "   ";
    d.OnAddTable();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Enter the name of new table !!"});
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    // A refused name leaves the box open for another one.
    EXPECT_TRUE(d.NewTableMode());
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    EXPECT_EQ(d.m_strLabel, "Enter New Table Name");
    boxes.Clear();
    d.m_strTableBox = " Taken ";
    d.OnAddTable();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Table <Taken> already exist !"});
    EXPECT_TRUE(d.NewTableMode());
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    EXPECT_EQ(d.m_strLabel, "Enter New Table Name");
    EXPECT_EQ(TableCount(doc), 1u);
    boxes.Clear();
    d.m_strTableBox = " New one ";
    d.OnAddTable();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(d.NewTableMode());
    ASSERT_EQ(TableCount(doc), 2u);
    EXPECT_EQ(TableAt(doc, 1)->GetName(), "New one");
    EXPECT_EQ(Items(d), (std::vector<std::string>{"Taken/T", "New one/T"}));
    EXPECT_EQ(d.m_strTableBox, "New one");
    EXPECT_EQ(d.m_nCurrent, 1);
    // A double click ends new-table mode.
    d.OnAddTable();
    EXPECT_TRUE(d.NewTableMode());
    d.OnDoubleClick(0);
    EXPECT_FALSE(d.NewTableMode());
    EXPECT_EQ(d.m_strLabel, "Save in Table");
    // Cancel (the window closing) keeps the table that was made.
    EXPECT_EQ(TableCount(doc), 2u);
}

// A listed table T2 and a table T of another model, which the dialog does not list.
class SaveInTableNeverFilesElsewhere : public SaveTable {
protected:
    void SetUp() override {
        SaveTable::SetUp();
        AddTable("T", {"t1"}, 0, "Age", 4);
        AddTable("T2", {"a", "b"});
    }
    std::vector<std::vector<uint8_t>> Tables() {
        std::vector<std::vector<uint8_t>> out;
        for (size_t pos = 0; pos < TableCount(doc); ++pos) out.push_back(orv::testing::Stored(*TableAt(doc, pos)));
        return out;
    }
};

// "T" refused on Save stops that Save with nothing stored, whatever entry was current; the
// user's next choice alone takes the variant: a click on the listed table, a double click on
// a variant of the opened table (the box then names that variant's table), a second name.
TEST_F(SaveInTableNeverFilesElsewhere, ARefusedNameStoresNothingUntilTheUserChooses) {
    struct Case {
        const char* name;
        std::function<void(CSaveTable&)> before;  // ahead of the new-table button
        std::function<void(CSaveTable&)> choose;
        std::string table, variant;  // where the variant goes
    };
    const Case cases[] = {
        {"a click on the listed table", [](CSaveTable&) {}, [](CSaveTable& d) { d.OnSelChanged(0); }, "T2",
         "Variant3"},
        {"a double click on a variant", [](CSaveTable& d) { d.OnDoubleClick(0); },
         [this](CSaveTable& d) {
             ASSERT_EQ(Items(d), (std::vector<std::string>{"a/V", "b/V", "Variant3/V"}));
             d.OnDoubleClick(1);
         },
         "T2", "b"},
        {"a second name", [](CSaveTable&) {}, [](CSaveTable& d) { d.m_strTableBox = " T3 "; }, "T3", "Variant1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        owner.described.clear();
        CSaveTable d(doc, owner);
        d.OnInitDialog();
        ASSERT_EQ(Items(d), std::vector<std::string>{"T2/T"});
        c.before(d);
        const auto tables = Tables();
        d.OnAddTable();
        d.m_strTableBox = "T";
        d.OnSave();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Table <T> already exist !"});
        EXPECT_FALSE(d.m_bClosed);
        EXPECT_EQ(Tables(), tables) << "a table changed";
        EXPECT_TRUE(owner.described.empty());
        EXPECT_TRUE(d.NewTableMode());
        EXPECT_FALSE(d.m_bTableBoxReadOnly);
        c.choose(d);
        if (c.table == "T2") {
            // The choice shows in the box, as when the dialog opened.
            EXPECT_FALSE(d.NewTableMode());
            EXPECT_EQ(d.m_strTableBox, "T2");
            EXPECT_TRUE(d.m_bTableBoxReadOnly);
            EXPECT_EQ(d.m_strLabel, "Save in Table");
        }
        d.OnSave();
        EXPECT_TRUE(d.m_bClosed);
        EXPECT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(owner.described, std::vector<std::string>{c.variant});
        // The variant is in its table alone.
        const auto after = Tables();
        ASSERT_GE(after.size(), tables.size());
        for (size_t pos = 0; pos < after.size(); ++pos) {
            Arch_tables& t = *TableAt(doc, pos);
            if (t.GetName() != c.table) {
                EXPECT_EQ(after[pos], tables[pos]) << t.GetName() << " changed";
                continue;
            }
            ASSERT_FALSE(t.m_variants.empty());
            EXPECT_EQ(t.m_variants.back()->GetName(), c.variant);
            if (pos < tables.size()) {
                // The table held before, and the variant after it.
                std::unique_ptr<Arch_column> added = std::move(t.m_variants.back());
                t.m_variants.pop_back();
                EXPECT_EQ(orv::testing::Stored(t), tables[pos]) << t.GetName() << " lost or changed a variant";
                t.m_variants.push_back(std::move(added));
            } else {
                EXPECT_EQ(t.m_variants.size(), 1u);
            }
        }
    }
    EXPECT_EQ(Variants(0), std::vector<std::string>{"t1"});
    EXPECT_EQ(Variants(1), (std::vector<std::string>{"a", "b", "Variant3", "b"}));
    ASSERT_EQ(TableCount(doc), 3u);
    EXPECT_EQ(Variants(2), std::vector<std::string>{"Variant1"});
}

// The automatic save proposes Table.n+1; when a table of that name exists, it stores nothing
// (not into the listed table, whose blank name let the proposal run) and waits for a name.
TEST_F(SaveInTableNeverFilesElsewhere, TheAutomaticSaveWaitsWhenItsNameIsTaken) {
    owner.settings.W(10) = 5;  // neither T nor T2 fits
    AddTable(" ", {"v"}, 0, "Age", 5);
    AddTable("Table.5", {}, 3);
    owner.autoSave = true;
    const auto tables = Tables();
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    ASSERT_EQ(Items(d), std::vector<std::string>{" /T"});
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Table <Table.5> already exist !"});
    EXPECT_FALSE(d.m_bClosed);
    EXPECT_EQ(Tables(), tables) << "a table changed";
    EXPECT_TRUE(owner.described.empty());
    EXPECT_TRUE(d.NewTableMode());
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    d.m_strTableBox = "Tdt";
    d.OnSave();
    EXPECT_TRUE(d.m_bClosed);
    ASSERT_EQ(TableCount(doc), 5u);
    EXPECT_EQ(TableAt(doc, 4)->GetName(), "Tdt");
    EXPECT_EQ(Variants(4), std::vector<std::string>{"Variant1"});
    for (size_t pos = 0; pos < tables.size(); ++pos) EXPECT_EQ(orv::testing::Stored(*TableAt(doc, pos)), tables[pos]);
}

// With no fitting table the box takes the new table's name from the start: the name typed
// before any Save is the table made.
TEST_F(SaveTable, WithNoTableToChooseTheFirstTypedNameMakesTheTable) {
    AddTable("Other type", {"c"}, 2);
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_TRUE(d.m_items.empty());
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    EXPECT_EQ(d.m_strLabel, "Save in Table");
    EXPECT_EQ(d.m_strTableBox, "");
    // A name that a table already has is refused; the box stays open for another.
    d.m_strTableBox = "Other type";
    d.OnSave();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Table <Other type> already exist !"});
    EXPECT_FALSE(d.m_bTableBoxReadOnly);
    EXPECT_FALSE(d.m_bClosed);
    EXPECT_EQ(TableCount(doc), 1u);
    boxes.Clear();
    d.m_strTableBox = " typed ";
    d.OnSave();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(d.m_bClosed);
    ASSERT_EQ(TableCount(doc), 2u);
    EXPECT_EQ(TableAt(doc, 1)->GetName(), "typed");
    EXPECT_EQ(Variants(1), std::vector<std::string>{"Variant1"});
    EXPECT_EQ(d.m_strLabel, "Save in Table");
}

TEST_F(SaveTable, AutomaticSaveMakesTheNextTableWithoutInput) {
    AddTable("Unfitting", {}, 3);
    owner.autoSave = true;
    owner.settings.W(9) = 3;  // TDT
    owner.settings.W(10) = 4;
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_TRUE(d.m_bClosed);
    ASSERT_EQ(TableCount(doc), 2u);
    EXPECT_EQ(TableAt(doc, 1)->GetName(), "Table.2");
    EXPECT_EQ(Variants(1), std::vector<std::string>{"Variant1"});
    EXPECT_TRUE(boxes.Texts().empty());
}

// What each owner kind gives as second keys and type.
TEST_F(SaveTable, OwnerKindsGiveTheirKeysAndType) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<int, int32_t>> words;
        bool secondPane;
        int32_t second, secondCov, type;
    };
    const Case cases[] = {
        {"segregation", 0, {{9, 0}, {10, 5}}, false, 5, 0, 0},
        {"marker segregation, alternative", 0, {{9, 7}, {10, 4}}, false, 4, 0, 2},
        {"bi-cross-sectional", 0, {{9, 8}, {10, 5}, {15, 3}, {16, 1}}, false, 3, 1, 8},
        {"linkage", 1, {{9, 1}, {10, 4}, {15, 3}}, false, 4, 0, 1},
        {"bivariate run pane", 5, {{9, 5}, {10, 9}, {15, 3}, {16, 1}}, false, 3, 1, 5},
        {"variance components, one covariate", 2, {{9, 9}, {1, 0}, {2, 3}, {14, 2}}, false, 0, 0, 9},
        {"variance components, two covariates", 2, {{9, 9}, {1, 1}, {2, 3}, {3, 5}, {14, 2}}, false, 3, 0, 9},
        {"variance components, three covariates", 2, {{9, 15}, {1, 1}, {2, 3}, {3, 5}, {14, 3}}, false, 3, 5, 15},
        {"triangle", 2, {{9, 18}, {1, 0}, {2, 4}}, false, 4, 0, 18},
        {"bivariate variance components", 2, {{9, 11}, {15, 8}, {16, 8}}, true, 3, 1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner o;
        o.kind = c.kind;
        for (auto [w, v] : c.words) o.settings.W(w) = v;
        if (c.secondPane) {
            o.hasSecondPane = true;
            o.secondPane.W(15) = 3;
            o.secondPane.W(16) = 1;
        }
        CSaveTable d(doc, o);
        d.OnInitDialog();
        EXPECT_EQ(d.SecondKey(), c.second);
        EXPECT_EQ(d.SecondCovariateKey(), c.secondCov);
        EXPECT_EQ(d.Type(), c.type);
    }
}

// Two covariates A and B: only tables whose second key is B's are listed, and a new table
// keeps it. The variance-component tables match by the stored covariate list.
TEST_F(SaveTable, VarianceComponentsWithTwoCovariatesListOnlyTheirTables) {
    owner.kind = ISaveTableOwner::kVarComp;
    owner.settings.Clear(9);
    owner.settings.W(1) = 1;
    owner.settings.W(2) = 3;  // Colour
    owner.settings.W(14) = 2;
    owner.covariate = "Age,Colour";
    AddTable("B is Colour", {}, 9, "Age,Colour", 3);
    AddTable("B is D1S1", {}, 9, "Age,Colour", 4);
    AddTable("one covariate", {}, 9, "Age", 3);
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    EXPECT_EQ(Items(d), std::vector<std::string>{"B is Colour/T"});
    d.OnAddTable();
    d.OnAddTable();
    EXPECT_EQ(TableAt(doc, 3)->m_nSecondKey, 3);
    EXPECT_EQ(TableAt(doc, 3)->GetCovariateList(), "Age,Colour");
    EXPECT_EQ(TableAt(doc, 3)->m_nCovariateKey, 1);
}

TEST_F(SaveTable, PrincipalAndTriangleModelsNeverListTables) {
    for (int32_t code : {14, 18}) {
        SCOPED_TRACE(code);
        FakeOwner o;
        o.kind = ISaveTableOwner::kVarComp;
        o.settings.Clear(code);
        o.settings.W(1) = 0;
        o.settings.W(2) = 0;
        AddTable("same", {}, code, "Age", 0);
        CSaveTable d(doc, o);
        d.OnInitDialog();
        EXPECT_TRUE(d.m_items.empty());
    }
}

TEST_F(SaveTable, BivariateVarianceComponentsSaveTheThreePreparedVariants) {
    owner.kind = ISaveTableOwner::kVarComp;
    owner.settings.Clear(11);
    owner.settings.W(15) = 0;
    owner.settings.W(16) = 0;
    AddTable("Bivar", {"old"}, 11, "Age", 0);
    // One missing: nothing is added, the dialog stays.
    owner.bivariate[0] = std::make_unique<Arch_column>();
    owner.bivariate[0]->SetName("first trait");
    owner.bivariate[2] = std::make_unique<Arch_column>();
    {
        CSaveTable d(doc, owner);
        d.OnInitDialog();
        d.OnSave();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The bivariate run has not prepared its three variants !"});
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_FALSE(d.m_bClosed);
        EXPECT_EQ(Variants(0), std::vector<std::string>{"old"});
        EXPECT_TRUE(owner.bivariate[0]);  // still the pane's
    }
    boxes.Clear();
    owner.bivariate[1] = std::make_unique<Arch_column>();
    owner.bivariate[1]->SetName("second trait");
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.m_strVariantBox = "joint";
    d.OnSave();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(d.m_bClosed);
    EXPECT_EQ(Variants(0), (std::vector<std::string>{"old", "first trait", "second trait", "joint"}));
    EXPECT_FALSE(owner.bivariate[0]);  // the table owns them now
    EXPECT_TRUE(owner.described.empty());
}

TEST_F(SaveTable, AnOwnerOfAnotherKindSavesNothingButWritesTheBackup) {
    owner.kind = 3;
    AddTable("T", {}, 0, "Age", 0);
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.OnSave();
    EXPECT_TRUE(d.m_bClosed);
    EXPECT_TRUE(Variants(0).empty());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(fs::exists(GetTempFolder() + "Unt.tmp"));
}

TEST_F(SaveTable, BackupOfANeverStoredDocumentGoesToThePrivateFolder) {
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    AddTable("T");
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.OnSave();
    fs::current_path(cwd);
    const std::string backup = GetTempFolder() + "Unt.tmp";
    EXPECT_EQ(CSaveTable::BackupPath(doc), backup);
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(dir / "Unt.tmp"));
    EXPECT_EQ(ReadFile(backup), orv::testing::Stored(doc));
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(SaveTable, BackupBesideTheFileHoldsTheBytesOfFileSave) {
    const fs::path folder = dir / "my.results";
    fs::create_directory(folder);
    const fs::path file = folder / "s.smp";
    ASSERT_TRUE(doc.OnSaveDocument(file.string()));
    doc.SetPathName(file.string());
    const std::string title = doc.GetTitle();
    AddTable("T");
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.OnSave();
    const fs::path backup = folder / "s.tmp";
    EXPECT_EQ(CSaveTable::BackupPath(doc), backup.string());
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(doc.GetPathName(), file.string());
    EXPECT_EQ(doc.GetTitle(), title);
    EXPECT_TRUE(doc.IsModified());
    // File/Save now writes the same bytes.
    ASSERT_TRUE(doc.OnSaveDocument(file.string()));
    EXPECT_EQ(ReadFile(backup), ReadFile(file));
    // A name without an extension gains one; the folder's point is left alone.
    doc.SetPathName((folder / "plain").string());
    EXPECT_EQ(CSaveTable::BackupPath(doc), (folder / "plain.tmp").string());
}

TEST_F(SaveTable, ABackupThatCannotBeWrittenIsReportedAndTheVariantStays) {
    const fs::path file = dir / "gone" / "s.smp";
    doc.SetPathName(file.string());
    AddTable("T");
    CSaveTable d(doc, owner);
    d.OnInitDialog();
    d.OnSave();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("s.tmp"), std::string::npos) << boxes.Texts()[0];
    EXPECT_EQ(Variants(0), std::vector<std::string>{"Variant1"});
    EXPECT_TRUE(d.m_bClosed);
    EXPECT_TRUE(doc.IsModified());
}

}  // namespace
