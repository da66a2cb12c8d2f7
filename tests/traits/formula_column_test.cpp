// New trait columns from formulas over the fixture sample (formula_fixture.h); the values
// expected were worked out by hand from the fixture's table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formula_fixture.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "tests/sample/bytes_builder.h"
#include "traits/columnexpr.h"

namespace {

using namespace orv::traittest;
using orv::CVesku1Doc;
using orv::FormulaTraitResult;
using orv::TraitChar;

// Shorthands for the missing integer and real, so the expected rows below line up with the
// fixture's table, where "-" marks a missing value.
constexpr int32_t MI = orv::kMissingInt;
constexpr float MF = orv::kMissingFloat;

// Each test starts from a freshly built fixture sample and its own message-box recorder. Anything
// a test adds to the document or its stores is gone by the next test.
class FormulaColumn : public ::testing::Test {
protected:
    void SetUp() override {
        MakeFormulaSample(doc);
        // Clearing the flag after building the sample lets the tests tell a creation, which must
        // set it, from a refusal, which must leave it false.
        doc.SetModifiedFlag(false);
    }
    // Adds the trait and returns it (the last of the list).
    TraitChar& Add(const std::string& name, const std::string& formula) {
        // These are EXPECT checks rather than ASSERT checks, so a failed creation still returns
        // traitList.back(). That is then an older trait, and the streamed formula names the
        // failing case.
        EXPECT_EQ(orv::AddFormulaTrait(doc, name, formula), FormulaTraitResult::kCreated) << formula;
        EXPECT_TRUE(boxes.Texts().empty()) << formula;
        return *doc.traitList.back();
    }
    // The store is a parameter because integer traits are read from doc.pmas and text-coded traits
    // from doc.ptextmas. Only the first kRows entries of the trait's slot are copied.
    std::vector<int32_t> Ints(const orv::IntColumnStore& store, const TraitChar& t) const {
        return std::vector<int32_t>(store[t.m_nSlot].get(), store[t.m_nSlot].get() + kRows);
    }
    std::vector<float> Reals(const TraitChar& t) const {
        return std::vector<float>(doc.pxmas[t.m_nSlot].get(), doc.pxmas[t.m_nSlot].get() + kRows);
    }
    std::vector<std::string> Names(const TraitChar& t) const {
        std::vector<std::string> names;
        // Each entry of the trait's code list becomes "code:name", in list order, so one
        // comparison checks both the numbering and the order in which texts were first met.
        for (const auto& c : t.Phenotypes->m_codes) names.push_back(std::to_string(c->m_nCode) + ":" + c->m_strName);
        return names;
    }
    CVesku1Doc doc;
    // Records every message box raised while the test runs. Tests read its texts and captions, or
    // clear it between steps.
    orv::MessageBoxRecorder boxes;
};

TEST_F(FormulaColumn, TypesFollowTheFormula) {
    const size_t before = doc.traitList.size();
    TraitChar& twice = Add("Twice", "Age*2");
    EXPECT_EQ(twice.m_nType, TraitChar::kInteger);
    // Each present Age is doubled, and row 11 gives -7*2 = -14. Row 4 has no Age, so its cell
    // keeps the integer missing value.
    EXPECT_EQ(Ints(doc.pmas, twice), (std::vector<int32_t>{60, 120, 116, 70, MI, 66, 62, 10, 90, 88, 40, -14}));
    // The fixture's four traits use the numbers and keys 1 to 4. The new trait takes 5, and the
    // next free key moves on to 6.
    EXPECT_EQ(twice.m_nNumber, 5);
    EXPECT_EQ(twice.m_strName, "Twice");
    EXPECT_EQ(twice.m_nOriginKind, 1);
    EXPECT_EQ(twice.m_strOrigin, "Age*2");
    EXPECT_EQ(twice.m_strDescription, "");
    EXPECT_EQ(twice.m_strMissing, "");
    // The new grid column equals the trait count before the addition, so it sits after every
    // existing column.
    EXPECT_EQ(twice.m_nGridColumn, static_cast<int32_t>(before));
    // Age already holds integer slot 0, so the new column takes slot 1 and the integer column
    // count becomes 2.
    EXPECT_EQ(twice.m_nSlot, 1);
    EXPECT_EQ(doc.m_nIntColumns, 2);
    EXPECT_EQ(doc.m_nNextTraitKey, 6);
    EXPECT_TRUE(doc.IsModified());

    // Reals are stored in single precision.
    TraitChar& half = Add("Third", "Height/3");
    EXPECT_EQ(half.m_nType, TraitChar::kReal);
    // Each expected value is worked in double and then cast to float, which matches
    // single-precision storage. Rows 2 and 4 have no Height, so they hold the missing real.
    EXPECT_EQ(Reals(half), (std::vector<float>{static_cast<float>(160.0 / 3), 60.0f, MF, 55.0f, MF,
                                               static_cast<float>(170.5 / 3), static_cast<float>(158.0 / 3), 50.0f,
                                               static_cast<float>(185.0 / 3), 54.0f, static_cast<float>(190.0 / 3),
                                               static_cast<float>(172.25 / 3)}));
    EXPECT_EQ(doc.m_nRealColumns, 2);

    TraitChar& text = Add("Where", "[Pedigree]+\"-\"+[Individual]");
    EXPECT_EQ(text.m_nType, TraitChar::kText);
    // Every pedigree and individual pair is distinct, so each row meets a new text and the codes
    // run 1 to 12 in row order. Row 0 has the empty pedigree, which gives "-S".
    EXPECT_EQ(Ints(doc.ptextmas, text), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(text.Phenotypes->GetName(1), "-S");
    EXPECT_EQ(text.Phenotypes->GetName(12), "P2-4");
    // The text column count reaches 3 after one addition, so two text-store columns existed before
    // it.
    EXPECT_EQ(doc.m_nTextColumns, 3);
    EXPECT_EQ(doc.traitList.size(), before + 3);
}

TEST_F(FormulaColumn, CodesFollowFirstAppearance) {
    // Trimmed texts; a missing row and a blank text get the code 0.
    TraitChar& t = Add("Kind", "if([Sex]=1, \" m \", Colour)");
    // Row 0 has Sex 2 and takes Colour "red" (code 1). Row 1 has Sex 1 and gives " m ", trimmed to
    // "m" (code 2). Row 7 is the first to give "blue" (code 3). Rows 2 and 9 have Colour code 0,
    // so they are missing and get code 0.
    EXPECT_EQ(Ints(doc.ptextmas, t), (std::vector<int32_t>{1, 2, 0, 2, 1, 2, 1, 3, 2, 0, 2, 1}));
    EXPECT_EQ(Names(t), (std::vector<std::string>{"1:red", "2:m", "3:blue"}));

    // A text-coded trait alone gives a new trait with a code list of its own; its code -1
    // (no name) is a blank text.
    TraitChar& copy = Add("Copy", "Colour");
    // Row 3 holds Colour's nameless code -1, a blank text, so here it gets 0. The other rows are
    // renumbered by first appearance and happen to match Colour's own codes.
    EXPECT_EQ(Ints(doc.ptextmas, copy), (std::vector<int32_t>{1, 2, 0, 0, 1, 2, 1, 2, 1, 0, 2, 1}));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"1:red", "2:blue"}));
    // Key 3 is Colour in the fixture. The checks below show the copy shares neither its code list
    // nor its storage slot.
    const TraitChar* colour = doc.GetTrait(3);
    ASSERT_NE(colour, nullptr);
    EXPECT_NE(copy.Phenotypes.get(), colour->Phenotypes.get());
    EXPECT_NE(copy.m_nSlot, colour->m_nSlot);

    TraitChar& kind = Add("Kind2", "if(Age>40, D1, \"young\")");
    EXPECT_EQ(Names(kind), (std::vector<std::string>{"1:young", "2:a/b", "3:b/b", "4:a/a"}));
    // Only rows 1, 2, 8 and 9 have Age over 40 and take D1. Every other present row takes "young",
    // which row 0 meets first as code 1. Row 4 has no Age, so it gets 0. Row 9's "a/a" is met last
    // and becomes code 4.
    EXPECT_EQ(Ints(doc.ptextmas, kind), (std::vector<int32_t>{1, 2, 3, 1, 0, 1, 1, 1, 2, 4, 1, 1}));
}

TEST_F(FormulaColumn, MissingAndNonFiniteRealsBecomeTheMissingValue) {
    TraitChar& ratio = Add("Ratio", "Height/(Age-30)");
    // Row 0 divides by 30-30 = 0, and the infinite result is stored as missing. Row 1 gives 180/30
    // = 6. Row 7 gives 150/(5-30) = -6. Rows 2 and 4 lack an input.
    EXPECT_EQ(Reals(ratio), (std::vector<float>{MF, 6.0f, MF, 33.0f, MF, static_cast<float>(170.5 / 3), 158.0f, -6.0f,
                                                static_cast<float>(185.0 / 15), static_cast<float>(162.0 / 14), -19.0f,
                                                static_cast<float>(172.25 / -37)}));
    // Each formula serves as its own trait name. Every one gives the missing real in all rows: the
    // missing constant itself, infinities, NaN, a value too large for a float, and the square root
    // of a negative age.
    for (const char* formula : {"[MissVal]", "1/0", "-1/0", "0/0", "exp(1000)", "1e300*Height", "sqrt(Age-100)"}) {
        TraitChar& t = Add(formula, formula);
        EXPECT_EQ(t.m_nType, TraitChar::kReal) << formula;
        EXPECT_EQ(Reals(t), std::vector<float>(kRows, MF)) << formula;
    }
    TraitChar& ints = Add("IntMissing", "if(IsMis(Height), Age, 1)");
    // Height is missing only in rows 2 and 4. Row 2 therefore copies Age 58, and row 4 copies its
    // missing Age.
    EXPECT_EQ(Ints(doc.pmas, ints), (std::vector<int32_t>{1, 1, 58, 1, MI, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(FormulaColumn, BadFormulaMakesNothing) {
    const size_t before = doc.traitList.size();
    EXPECT_EQ(orv::AddFormulaTrait(doc, "X", "Weight+1"), FormulaTraitResult::kBadFormula);
    // An unknown trait raises its own box first, then the general one. The empty formula below
    // raises only the general box.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Trait <Weight> is not found !", "Errors in the expression"}));
    EXPECT_EQ(boxes.Boxes().back().caption, "ORV");
    boxes.Clear();
    EXPECT_EQ(orv::AddFormulaTrait(doc, "X", ""), FormulaTraitResult::kBadFormula);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Errors in the expression"}));
    EXPECT_EQ(doc.traitList.size(), before);
    // A refused formula neither uses a trait key nor marks the document as modified.
    EXPECT_EQ(doc.m_nNextTraitKey, 5);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(FormulaColumn, FullStoreIsRefusedBeforeAnythingIsMade) {
    // A null ints pointer selects the real store doc.pxmas. The text case uses a string formula so
    // that the text store is the one consulted.
    const struct {
        const char* formula;
        orv::IntColumnStore* ints;
        int32_t* count;
        const char* message;
    } cases[] = {
        {"Age+1", &doc.pmas, &doc.m_nIntColumns, CVesku1Doc::kMsgNoIntColumn},
        {"Height+1", nullptr, &doc.m_nRealColumns, CVesku1Doc::kMsgNoRealColumn},
        {"Colour+\"x\"", &doc.ptextmas, &doc.m_nTextColumns, CVesku1Doc::kMsgNoTextColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // Fills every remaining slot of this store and sets its count to the maximum. The cases
        // share one document, and each fills a different store.
        for (int32_t s = *c.count; s < orv::kMaxTraitColumns; ++s) {
            if (c.ints != nullptr) (*c.ints)[s] = std::make_unique<int32_t[]>(kRows + 10);
            else doc.pxmas[s] = std::make_unique<float[]>(kRows + 10);
        }
        *c.count = orv::kMaxTraitColumns;
        const size_t before = doc.traitList.size();
        boxes.Clear();
        // The refusal must come before any trait, key or slot is used, as the checks that follow
        // confirm.
        EXPECT_EQ(orv::AddFormulaTrait(doc, "Full", c.formula), FormulaTraitResult::kStoreFull);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(doc.traitList.size(), before);
        EXPECT_EQ(doc.m_nNextTraitKey, 5);
        EXPECT_EQ(*c.count, orv::kMaxTraitColumns);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(FormulaColumn, NewTraitsSurviveSaveAndReload) {
    Add("Twice", "Age*2");
    Add("Ratio", "Height/(Age-30)");
    Add("Kind", "if([Sex]=1, \" m \", Colour)");
    const std::vector<uint8_t> bytes = orv::testing::Stored(doc);
    CVesku1Doc loaded;
    ASSERT_NO_THROW(EXPECT_TRUE(orv::testing::LoadAll(loaded, bytes)));
    ASSERT_EQ(loaded.traitList.size(), doc.traitList.size());
    // Index 4 onward holds the three added traits, after the fixture's four. Their values are
    // compared row by row through the formatted text, which covers integer, real and coded cells
    // alike.
    for (size_t i = 4; i < doc.traitList.size(); ++i) {
        const TraitChar& a = *doc.traitList[i];
        const TraitChar& b = *loaded.traitList[i];
        SCOPED_TRACE(a.m_strName);
        EXPECT_EQ(b.m_strName, a.m_strName);
        EXPECT_EQ(b.m_nType, a.m_nType);
        EXPECT_EQ(b.m_nOriginKind, 1);
        EXPECT_EQ(b.m_strOrigin, a.m_strOrigin);
        for (int32_t r = 0; r < kRows; ++r)
            EXPECT_EQ(a.FormatValue(r, doc.pmas, doc.pxmas, doc.ptextmas),
                      b.FormatValue(r, loaded.pmas, loaded.pxmas, loaded.ptextmas)) << r;
    }
    EXPECT_EQ(Names(*loaded.traitList.back()), (std::vector<std::string>{"1:red", "2:m", "3:blue"}));
    // Three traits were added from key 5, so 8 must survive the reload as the next free key.
    EXPECT_EQ(loaded.m_nNextTraitKey, 8);
    // The reloaded sample compiles and evaluates the stored formulas again.
    EXPECT_EQ(orv::AddFormulaTrait(loaded, "Again", loaded.traitList[4]->m_strOrigin), FormulaTraitResult::kCreated);
    // The stored origin of traitList[4] is "Age*2", so the new column must equal the original
    // Twice column.
    EXPECT_EQ(Ints(loaded.pmas, *loaded.traitList.back()), Ints(doc.pmas, *doc.traitList[4]));
}

}  // namespace
