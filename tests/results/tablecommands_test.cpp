// The commands of a results-table window without the window: when each is offered, Delete,
// Error Function's re-run by type, the principal-phenotype diagram's fields; and the
// re-runs' checks and what they stage.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "results/tablecommands.h"
#include "sample/workarrays.h"

namespace {

using namespace orv;
using orv::gridtest::GridTest;

// Adds nothing to GridTest; every test here works on its doc and builds tables and variants with
// AddTable and AddVariant.
class TableCommands : public GridTest {};

// Each case's enabled state is a fourteen-digit string with one digit per command in the order
// array. For example, "11101011110000" for a selected segregation table reads as Error Function,
// Delete, Errors Corelation, Segregation, Model based, JSL, JSLD and Bivariate on, and the rest
// off.
TEST_F(TableCommands, EnableTable) {
    // Order: Error Function, Delete, Errors Corelation, Diagram, Segregation, Marker
    // Segregation, Model based, JSL, JSLD, Bivariate, VC univariate, VC bivariate, quasi
    // univariate, quasi bivariate.
    const TableCommand order[] = {TableCommand::ErrorFunction, TableCommand::DeleteColumn,
                                  TableCommand::ErrorsCorelation, TableCommand::Diagram,
                                  TableCommand::Segregation, TableCommand::MarkerSegregation,
                                  TableCommand::ModelBased, TableCommand::Jsl, TableCommand::Jsld,
                                  TableCommand::Bivariate, TableCommand::VcUnivariate,
                                  TableCommand::VcBivariate, TableCommand::QuasiUnivariate,
                                  TableCommand::QuasiBivariate};
    // selected of -1 means no variant is selected. errCorel and errors fill the last two members
    // of TableCommandState. A trait or covariate name the sample lacks stands for a deleted one,
    // and textColumns goes into doc.m_nTextColumns.
    struct Case {
        const char* what;
        int32_t type;
        int selected;
        bool errors, errCorel;
        float lnL;
        std::string trait, covariate;
        int32_t textColumns;
        const char* expected;
    };
    // Read the cases against the first one. Without standard errors only Errors Corelation goes
    // off, and a zero log-likelihood turns off only Error Function. With no coded column, Model
    // based, JSL and JSLD go off. A deleted trait or covariate leaves just Delete and Errors
    // Corelation, while the covariate "none" counts as present.
    const Case cases[] = {
        {"segregation, selected", 0, 0, true, false, -12.5f, "Height", "Age", 2, "11101011110000"},
        {"nothing selected", 0, -1, true, false, -12.5f, "Height", "Age", 2, "00000000000000"},
        {"no standard errors", 0, 0, false, false, -12.5f, "Height", "Age", 2, "11001011110000"},
        {"log-likelihood zero", 0, 0, true, false, 0.0f, "Height", "Age", 2, "01101011110000"},
        {"trait deleted", 0, 0, true, false, -12.5f, "Gone", "Age", 2, "01100000000000"},
        {"covariate deleted", 0, 0, true, false, -12.5f, "Height", "Gone", 2, "01100000000000"},
        {"covariate none", 0, 0, true, false, -12.5f, "Height", "none", 2, "11101011110000"},
        {"no coded column", 0, 0, true, false, -12.5f, "Height", "Age", 0, "11101000010000"},
        {"error-correlation window", 0, 0, true, true, -12.5f, "Height", "Age", 2, "00001011110000"},
        {"marker segregation", 2, 0, true, false, -12.5f, "Height", "Age", 2, "11100100000000"},
        {"marker segregation, type 7", 7, 0, true, false, -12.5f, "Height", "Age", 2, "11100000000000"},
        {"variance components", 9, 0, true, false, -12.5f, "Height", "Age", 2, "11100000001100"},
        {"quasi", 15, 0, true, false, -12.5f, "Height", "Age", 2, "11100000000011"},
        {"bivariate variance components", 11, 0, true, false, -12.5f, "Height", "Age", 2, "00100000000000"},
        {"principal phenotype", 14, 0, true, false, -12.5f, "Height", "Age", 2, "00110000000000"},
        {"principal phenotype, no selection", 14, -1, true, false, -12.5f, "Height", "Age", 2, "00010000000000"},
        {"bivariate quasi", 17, 0, true, false, -12.5f, "Height", "Age", 2, "00000000000000"},
        {"triangle", 18, 0, true, false, -12.5f, "Height", "Age", 2, "01000000000000"},
        {"linkage", 1, 0, true, false, -12.5f, "Height", "Age", 2, "01100000000000"},
    };
    // The table list is emptied before each case, so the table AddTable makes is the document's
    // only one.
    for (const Case& c : cases) {
        doc.m_tables.clear();
        doc.m_nTextColumns = c.textColumns;
        Arch_tables& t = AddTable(c.type);
        t.m_strTraitName = c.trait;
        // Only a trait named other than Height loses its key. The covariate key is 0 in every
        // case, so in these results only the name separates Age and none from Gone.
        if (c.trait != "Height") t.m_nTraitKey = 0;
        t.m_strCovariate = c.covariate;
        t.m_nCovariateKey = 0;
        // Each case has one variant carrying the case's log-likelihood; a value of 0 is what
        // switches Error Function off in the fourth case.
        AddVariant(t, "V1", c.type, {0}).m_fLogLikelihood = c.lnL;
        TableCommandState s{&doc, &t, c.selected, c.errCorel, c.errors};
        std::string got;
        for (TableCommand cmd : order) got += CommandEnabled(cmd, s) ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.what;
        // Export to Excel is expected in every case, which is why it stays out of the digit
        // string.
        EXPECT_TRUE(CommandEnabled(TableCommand::ExportExcel, s));
    }
    // A table no longer in the document offers nothing.
    Arch_tables loose;
    // The table was never added to doc.m_tables, so even Diagram is off. Principal-phenotype
    // tables offer Diagram with nothing selected. The state's members after the selection keep
    // their defaults.
    EXPECT_FALSE(CommandEnabled(TableCommand::Diagram, TableCommandState{&doc, &loose, 0}));
}

// DeleteVariant returns true only when the removal empties the table, and then the table itself
// leaves the document.
TEST_F(TableCommands, DeleteKeepsTheTableUntilItsLastVariant) {
    Arch_tables& t = AddTable(0);
    AddVariant(t, "V1", 0, {0});
    const Arch_column* second = &AddVariant(t, "V2", 0, {0});
    // Clearing the flag first shows that the deletion alone marks the document modified.
    doc.SetModifiedFlag(false);
    // Removing the first of two variants returns false and keeps the table. The pointer check
    // shows the survivor is the same object, not a rebuilt one.
    EXPECT_FALSE(DeleteVariant(doc, t, t.m_variants[0].get()));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(TableCount(doc), 1u);
    ASSERT_EQ(t.m_variants.size(), 1u);
    EXPECT_EQ(t.m_variants[0].get(), second);
    EXPECT_TRUE(DeleteVariant(doc, t, second));
    EXPECT_EQ(TableCount(doc), 0u);  // the table went with its last variant
}

// ErrorFunctionRerun reports whether a table type serves Error Function and writes the re-run
// command into its out-parameter; ErrorRunType gives the run type for it. Types 2 and 7 share run
// type 16, while types 9 and 15 share 10 under different commands. For the refused types 1, 3 and
// 11 the command and run type go unchecked.
TEST_F(TableCommands, ErrorFunctionByType) {
    struct Case {
        int32_t type;
        bool serves;
        TableCommand rerun;
        int32_t runType;
    };
    const Case cases[] = {
        {0, true, TableCommand::Segregation, 4},   {2, true, TableCommand::Segregation, 16},
        {7, true, TableCommand::Segregation, 16},  {9, true, TableCommand::VcUnivariate, 10},
        {15, true, TableCommand::QuasiUnivariate, 10}, {1, false, TableCommand::Segregation, 0},
        {3, false, TableCommand::Segregation, 0},  {11, false, TableCommand::Segregation, 0},
    };
    for (const Case& c : cases) {
        TableCommand rerun = TableCommand::Segregation;
        EXPECT_EQ(ErrorFunctionRerun(c.type, rerun), c.serves) << c.type;
        if (!c.serves) continue;
        EXPECT_EQ(rerun, c.rerun) << c.type;
        EXPECT_EQ(ErrorRunType(c.type), c.runType) << c.type;
    }
}

// Word 10 says two component traits, so the diagram needs a variant per trait plus the joint one.
// With only two variants BuildDiagramFields fails, and the third variant added is the joint model.
TEST_F(TableCommands, DiagramFieldsOfTwoComponentTraits) {
    Arch_tables& t = AddTable(14);
    Arch_column& a = AddVariant(t, "Height", 14, {});
    // m_settings is indexed by word number minus one.
    a.m_settings[9] = 2;    // word 10: two component traits
    a.m_settings[13] = -1;  // word 14 not set: the additive component, 3
    // With component 3, each trait's share is read from m_values60[3] and the joint variant's from
    // the same index gives the total. Angles are share times 360: 0.25 gives 90, 0.125 gives 45
    // and 0.4 gives 144.
    a.m_values60[3] = 0.25;
    Arch_column& b = AddVariant(t, "Age", 14, {});
    b.m_values60[3] = 0.125;
    DiagramFields f;
    EXPECT_FALSE(BuildDiagramFields(t, "T1 title", f));  // two variants are too few
    Arch_column& all = AddVariant(t, "Joint", 14, {});
    all.m_values60[3] = 0.4;
    all.m_values60[10] = 0.5;
    all.m_values60[11] = -1.25;
    ASSERT_TRUE(BuildDiagramFields(t, "T1 title", f));
    EXPECT_EQ(f.title, "T1 title");
    EXPECT_EQ(f.component, 3);
    EXPECT_EQ(f.traits, 2);
    EXPECT_EQ(f.names, (std::vector<std::string>{"Height", "Age"}));
    EXPECT_EQ(f.shares, (std::vector<double>{0.25, 0.125}));
    EXPECT_EQ(f.angles, (std::vector<int32_t>{90, 45}));
    EXPECT_EQ(f.shareLabels, (std::vector<std::string>{"25.0%", "12.5%"}));
    EXPECT_EQ(f.total, 0.4);
    EXPECT_EQ(f.totalAngle, 144);
    EXPECT_EQ(f.totalLabel, "40.0%");
    // The coefficients come from the joint variant's m_values60[10] and [11], one per trait. Their
    // texts are seven characters with three decimals, then a space.
    EXPECT_EQ(f.coefficients, (std::vector<double>{0.5, -1.25}));
    EXPECT_EQ(f.coefficientTexts, (std::vector<std::string>{"  0.500 ", " -1.250 "}));
}

// ---------------------------------------------------------------------------------------
// The re-runs' checks and staging

class Rerun : public GridTest {
protected:
    // Every parameter row gets values that identify it (position r, link 100 + r, value 1 + r), so
    // a copy can be checked row by row. Settings words 1 to 16 hold 101 to 116, except word 8.
    // Word 8 is 0 here, which StageLinkage accepts, and 2 is refused further down.
    Arch_column& Variant(Arch_tables& t) {
        Arch_column& v = AddVariant(t, "V1", 0, {});
        for (size_t r = 0; r < kParamRows; ++r) {
            ParamDef& row = v.m_rows[r];
            row.position = static_cast<int32_t>(r);
            row.link = 100 + static_cast<int32_t>(r);
            row.estimate = 1;
            row.aux = 7;
            row.reserved = {11, 12, 13, 14, 15, 16, 17, 18};
            row.value = 1.0 + static_cast<double>(r);
            row.step = 0.5;
            row.upper = 4.0;
            row.lower = -1.0;
        }
        for (int w = 1; w <= 16; ++w) v.m_settings[static_cast<size_t>(w - 1)] = 100 + w;
        v.m_settings[7] = 0;  // Mendelian
        // Of these excluded pedigrees only 1 exists in the sample.
        v.m_excluded = {1, 7, -1};
        v.m_covariates.mean = 42.0f;
        return v;
    }
};

// StageVariant copies the table's trait and covariate names, all sixteen settings words and
// parameter rows 0 to 48 into the staging. It leaves each row's slot and default fields and every
// row from 49 on as they were, and marks the excluded pedigrees in the document's work arrays.
TEST_F(Rerun, StagesTheSettingsRowsAndPedigreeSelection) {
    Arch_tables& t = AddTable(0);
    Arch_column& v = Variant(t);
    CModelStaging s;
    // These values are set beforehand so that an overwrite by StageVariant would show.
    s.params[49].value = 99.0;
    s.params[3].slot = 5;
    s.params[3].defValue = 8.0;
    StageVariant(doc, t, v, s);
    EXPECT_EQ(s.variantLoaded, 1);
    EXPECT_EQ(s.traitName, "Height");
    EXPECT_EQ(s.covariateName, "Age");
    EXPECT_EQ(s.settings.words, v.m_settings);
    for (size_t r : {size_t{0}, size_t{3}, size_t{48}}) {
        const ParamDef& p = s.params[r];
        EXPECT_EQ(p.position, static_cast<int32_t>(r));
        EXPECT_EQ(p.link, 100 + static_cast<int32_t>(r));
        EXPECT_EQ(p.estimate, 1);
        EXPECT_EQ(p.aux, 7);
        EXPECT_EQ(p.reserved, (std::array<int32_t, 8>{11, 12, 13, 14, 15, 16, 17, 18}));
        EXPECT_EQ(p.value, 1.0 + static_cast<double>(r));
        EXPECT_EQ(p.step, 0.5);
        EXPECT_EQ(p.upper, 4.0);
        EXPECT_EQ(p.lower, -1.0);
    }
    EXPECT_EQ(s.params[3].slot, 5);         // the slot and defaults stay
    EXPECT_EQ(s.params[3].defValue, 8.0);
    EXPECT_EQ(s.params[49].value, 99.0);    // rows from 49 on stay
    const CWorkArrays& wa = *doc.Work_Array;
    // luk and m_maskCopy are indexed by pedigree, with 1 for a pedigree left out and 0 for one
    // kept.
    ASSERT_GE(wa.luk.size(), 2u);
    EXPECT_EQ(wa.luk[1], 1);  // pedigree 1 left out; 7 and -1 are none of this sample's
    EXPECT_EQ(wa.m_maskCopy[1], 1);
    EXPECT_EQ(wa.luk[0], 0);
}

// StageLinkage returns an empty string on success and sets word 3 to the variant number plus one,
// whatever the stored word 3 holds. It also gives row 5 a default of 6.0 (its value, 1 + 5), fixes
// rows 9 and 40 to slots 5 and 21, and copies the covariate mean into the work arrays.
TEST_F(Rerun, LinkageVariants) {
    Arch_tables& t = AddTable(0);
    Arch_column& v = Variant(t);
    v.m_settings[2] = 1;  // word 3
    struct Case {
        int variant;
        int32_t word3;
        double step;
    };
    const Case cases[] = {{0, 1, 0.5}, {1, 2, 0.5}, {2, 3, 0.5}};  // (4 - -1) / 10 is the step too
    for (const Case& c : cases) {
        CModelStaging s;
        EXPECT_EQ(StageLinkage(doc, t, v, c.variant, s), "");
        EXPECT_EQ(s.settings.W(3), c.word3) << c.variant;
        EXPECT_EQ(s.params[5].defValue, 6.0);
        // Model based keeps the step; JSL and JSLD take a tenth of the range (4 - -1).
        EXPECT_EQ(s.params[5].defStep, c.step) << c.variant;
        EXPECT_EQ(s.params[9].slot, 5);   // the fixed slot of row 9
        EXPECT_EQ(s.params[40].slot, 21);
        EXPECT_EQ(doc.Work_Array->m_covariateStats.mean, 42.0f);
    }
    // Narrowing row 5 to the range 1 to 3 makes the steps differ: JSL takes (3 - 1) / 10 = 0.2
    // while Model based keeps 0.5. Reusing one staging shows that each call rewrites defStep.
    v.m_rows[5].upper = 3.0;
    v.m_rows[5].lower = 1.0;
    CModelStaging s;
    StageLinkage(doc, t, v, 1, s);
    EXPECT_DOUBLE_EQ(s.params[5].defStep, 0.2);
    StageLinkage(doc, t, v, 0, s);
    EXPECT_DOUBLE_EQ(s.params[5].defStep, 0.5);

    // A non-Mendelian variant is refused before anything is staged.
    v.m_settings[7] = 2;
    // A fresh CModelStaging has position -1 in its rows. The refusal leaves that, variantLoaded 0
    // and the preset trait name all unchanged.
    CModelStaging untouched;
    untouched.traitName = "before";
    EXPECT_EQ(StageLinkage(doc, t, v, 1, untouched), "Selected model is not Mendelian !");
    EXPECT_EQ(untouched.variantLoaded, 0);
    EXPECT_EQ(untouched.traitName, "before");
    EXPECT_EQ(untouched.params[0].position, -1);
}

// RerunRefusal looks the trait and covariate up by name and key. A deleted covariate is reported
// with the same "Trait" wording, and when both are gone the message names the trait.
TEST_F(Rerun, TraitAndCovariateChecks) {
    Arch_tables& t = AddTable(9);
    Arch_column& v = Variant(t);
    EXPECT_EQ(RerunRefusal(doc, t), "");
    t.m_strCovariate = "Weight";
    t.m_nCovariateKey = 0;
    EXPECT_EQ(RerunRefusal(doc, t), "Trait <Weight>is deleted !");
    t.m_strTraitName = "Gone";
    t.m_nTraitKey = 0;
    EXPECT_EQ(RerunRefusal(doc, t), "Trait <Gone>is deleted !");

    // Further covariates: words 2 to 5, the first word 14 - 1 of them; the number is the
    // covariate's place in the list, the stored text goes in unformatted.
    t.m_strCovariate = "Age,%s%n,Plain";
    // w1 and w14 go into words 1 and 14, and keys into words 2 to 5. In the sample, key 5 (Plain)
    // and key 1 (Age) exist and 99 does not.
    struct Case {
        int32_t w1, w14;
        std::array<int32_t, 4> keys;
        std::string expected;
    };
    const Case cases[] = {
        {1, 3, {5, 1, 0, 0}, ""},
        {1, 3, {5, 99, 0, 0}, "The Covariate number 3 from yhe list<Age,%s%n,Plain>is deleted !"},
        {1, 3, {99, 1, 0, 0}, "The Covariate number 2 from yhe list<Age,%s%n,Plain>is deleted !"},
        {1, 2, {5, 99, 0, 0}, ""},   // only the first one counts
        {0, 3, {99, 99, 0, 0}, ""},  // one covariate only
        {1, 1, {99, 99, 0, 0}, ""},
        {1, 5, {1, 5, 1, 99}, "The Covariate number 5 from yhe list<Age,%s%n,Plain>is deleted !"},
    };
    // With w14 = 3, words 2 and 3 are checked, and a missing key in word k is reported as
    // covariate number k. So a missing key in word 3 gives number 3, and in word 2 gives number 2.
    // With w14 = 1 nothing is checked.
    for (const Case& c : cases) {
        v.m_settings[0] = c.w1;
        v.m_settings[13] = c.w14;
        for (size_t i = 0; i < 4; ++i) v.m_settings[1 + i] = c.keys[i];
        EXPECT_EQ(CovariateListRefusal(doc, t, v), c.expected) << c.w14;
    }
}

}  // namespace
