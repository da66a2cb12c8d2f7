// The marker segregation model's logic over a control map: the factor codes of a marker's
// genotypes, the default groups, the pedigrees without a typed member, the "Exclusion" and
// "Twins ID" choices, the twin pairs, the description's tables, the markers beyond the
// stored tables, the check of the factorised marker (kernel tables, error question and
// report, the document left as it was) and the run's inputs; and the allele-group
// dialog's logic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_library.h"
#include "framework/core/event.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "models/factorizemarker.h"
#include "models/markersegr.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/import_traits.h"
#include "sample/workarrays.h"
#include "stats/kernel.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::segr_ids;

// R and M are the missing values for real and integer traits. In the row lists below they stand
// for an unmeasured individual.
constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

// MakeFamilies rows: 0 S1, 1 S2 (no pedigree); pedigree A: 2 "1", 3 "2", 4 "3" (1 x 2),
// 5 "4" (1 x 2), 6 "5", 7 "6", 8 "7" (3 x 5), 9 "8" (6 x 4); pedigree B: 10 b1, 11 b2,
// 12 b3 (b1 x b2).
TraitChar& AddMarker(CVesku1Doc& doc, const std::string& name, const std::vector<std::string>& genotypes,
                     const std::vector<int32_t>& codes) {
    // Code 0 is the marker's missing value, so a row given 0 counts as untyped. Names are added in
    // order, so genotypes[k-1] gets code k, as in the list of codes for kThreeAlleles. The locus
    // is built only after every genotype name is in the list, so its alleles come from the full
    // set of names.
    TraitChar& m = smptest::AddTrait<int32_t>(doc, doc.m_nNextTraitKey, TraitChar::kMarker, name, codes, 0);
    for (const std::string& g : genotypes) m.Phenotypes->AddMember(g);
    BuildMarkerLocus(&m);
    return m;
}

// The marker of three alleles: codes 1 A1/A1, 2 A1/A3, 3 A3/A1, 4 "A2 / A3", 5 A1/A2, 6 A2/A2.
const std::vector<std::string> kThreeAlleles = {"A1/A1", "A1/A3", "A3/A1", "A2 / A3", "A1/A2", "A2/A2"};

// Len measured in both pedigrees; Twin codes; marker M3 typed in A only, M2 typed in both.
void MakeSample(CVesku1Doc& doc) {
    // Len is missing on rows 0, 1 and 7. That leaves 7 measured rows in A (2-6, 8, 9) and 3 in B.
    // Twin code 5 is on rows 4 and 5, the sibs "3" and "4" of 1 x 2. M3 is 0 on rows 9-12, so
    // pedigree B is untyped for it.
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
    smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Twin", {M, M, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 0}, M);
    AddMarker(doc, "M3", kThreeAlleles, {0, 0, 1, 4, 2, 3, 5, 6, 1, 0, 0, 0, 0});
    AddMarker(doc, "M2", {"1/1", "1/2", "2/2"}, {0, 0, 1, 2, 2, 1, 1, 2, 2, 2, 2, 1, 2});
}

// The members are declared before model, so they are built before the initialiser hands model its
// references to doc, staging and controls. The sample is filled before staging points at it and
// before the panel is attached.
struct Dialog {
    Dialog() : model(doc, staging, controls) {
        MakeSample(doc);
        staging.doc = &doc;
        model.AttachPanel(&panel);
    }
    // InitMarker runs only once InitModel has accepted the sample. A false return stops the test
    // at its ASSERT.
    bool Init() {
        if (!model.InitModel()) return false;
        model.InitMarker();
        return true;
    }
    // Setting a selection in the control map does not notify the model. Choose calls the handler
    // that a real selection would call. Ids without a handler only change the selection.
    void Choose(int id, int index) {
        controls.SetCurSel(id, index);
        switch (id) {
            case kMarker: model.OnMarkerChanged(); break;
            case kAscertainment: model.OnAscertainmentChanged(); break;
            case kTransmission: model.OnTransmissionChanged(); break;
            case kTrait: model.OnTraitChanged(); break;
            default: break;
        }
    }
    // Returns the item texts in list order, so a test can compare a whole list at once.
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    // True when the row's index is in the panel's list of shown rows.
    bool Shown(int row) const {
        for (int r : panel.m_shown)
            if (r == row) return true;
        return false;
    }
    // The name must exist in the document, since the looked-up pointer is dereferenced directly.
    TraitChar& Trait(const std::string& name) { return *doc.GetTrait(doc.FindTraitKey(name)); }

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    CMarkerSegrModel model;
    MessageBoxRecorder boxes;
};

// Allele codes come from the marker's first locus, the one BuildMarkerLocus built from the
// genotype names.
int32_t Allele(const TraitChar& m, const std::string& name) { return m.Loci->GetLocus(0)->m_alleles.GetCode(name); }

// Column 0 is group "A" and column 1 is group "a", each filled from entry 0 in the order given.
// The value-initialised rest stays 0, and a 0 ends a group when it is read.
FactorGroups Groups(const TraitChar& m, const std::vector<std::string>& A, const std::vector<std::string>& a) {
    FactorGroups g{};
    for (size_t k = 0; k < A.size(); ++k) GroupEntry(g, static_cast<int>(k), 0) = Allele(m, A[k]);
    for (size_t k = 0; k < a.size(); ++k) GroupEntry(g, static_cast<int>(k), 1) = Allele(m, a[k]);
    return g;
}

// ---------------------------------------------------------------------------------------

TEST(MarkerSegrModel, FactorCodesOfTheExampleAndOfAnAlleleInNeitherGroup) {
    CVesku1Doc doc;
    MakeSample(doc);
    const TraitChar& m = *doc.GetTrait(doc.FindTraitKey("M3"));
    // M3's alleles are A1, A2 and A3, and "A2 / A3" counts as A2 and A3 despite its spaces.
    const FactorGroups defaults = DefaultFactorGroups(m);
    // The default groups by name: "A" = {A1}, "a" = the others in list order.
    EXPECT_EQ(GroupEntry(defaults, 0, 0), Allele(m, "A1"));
    EXPECT_EQ(GroupEntry(defaults, 1, 0), 0);
    // Entries of "a" are read up to the first 0. Both sides are sorted, so only membership is
    // checked, not order.
    std::vector<int32_t> inSmall;
    for (int k = 0; GroupEntry(defaults, k, 1) != 0; ++k) inSmall.push_back(GroupEntry(defaults, k, 1));
    std::sort(inSmall.begin(), inSmall.end());
    std::vector<int32_t> expected{Allele(m, "A2"), Allele(m, "A3")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inSmall, expected);

    struct Case {
        int32_t code;  // genotype code
        int32_t withDefaults;
        int32_t a3Only;  // "A" = {A1}, "a" = {A3}: A2 is in neither and counts as "A"
    };
    // 1 + 2 [left in "a"] + [right in "a"], worked by hand.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 2}, {5, 2, 1}, {6, 4, 1}, {7, 0, 0}};
    // Worked with the defaults: A2/A3 (code 4) gives 1+2+1 = 4; with a = {A3} it gives 1+0+1 = 2.
    // A1/A3 and A3/A1 give 2 and 3, because only the left allele weighs 2. Code 0 and code 7,
    // beyond the six genotypes, give 0.
    const FactorGroups a3 = Groups(m, {"A1"}, {"A3"});
    for (const Case& c : cases) {
        EXPECT_EQ(FactorCode(m, defaults, c.code), c.withDefaults) << c.code;
        EXPECT_EQ(FactorCode(m, a3, c.code), c.a3Only) << c.code;
    }
}

TEST(MarkerSegrModel, UntypedPedigreesAreMaskedWhateverTheSelectionAndTheCountsFollow) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    // Binds all six Dialog members by reference, so each name below is the fixture's own object.
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // Only marker traits are listed, in the order they were added; Len and Twin are not markers.
    EXPECT_EQ(d.Items(kMarker), (std::vector<std::string>{"M3", "M2"}));
    EXPECT_EQ(model.markerTrait, &d.Trait("M3"));
    // With "Exclusion" at "No" the code is kCodeMarkerSegregation7, and word "markerKey" holds the
    // chosen trait's number.
    EXPECT_EQ(model.m_settings.Code(), kCodeMarkerSegregation7);
    EXPECT_EQ(model.m_settings.Segr().markerKey, d.Trait("M3").m_nNumber);
    EXPECT_EQ(model.factorGroups, DefaultFactorGroups(d.Trait("M3")));
    EXPECT_EQ(controls.GetControlText(marseg_ids::kExclusionLabel), "Exclusion");
    EXPECT_EQ(controls.GetControlText(marseg_ids::kTwinsLabel), "Twins ID");
    EXPECT_EQ(d.Items(kAscertainment), (std::vector<std::string>{"No", "Yes"}));
    EXPECT_EQ(d.Items(kTransmission), (std::vector<std::string>{"None", "Twin"}));
    EXPECT_TRUE(controls.IsEnabled(kFactorize));
    EXPECT_TRUE(controls.IsShown(kMarker));
    EXPECT_EQ(panel.m_nRunType, kRunMarkerSegr);

    // M3 is typed in A only: B (3 measured of Len) is masked; A has 7 measured (rows 2-6, 8, 9).
    const std::vector<int32_t>& luk = model.m_trait.m_pWork->luk;
    // luk has one entry per pedigree, and 1 marks a pedigree left out of the run. Here B is out
    // only because M3 is untyped there.
    EXPECT_EQ(luk, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), "   1");
    EXPECT_EQ(controls.GetControlText(kMaskedPedigrees), "   1");
    // Counts are right-aligned in width four. 7 is A's measured Len, and the 3 masked are B's
    // measured individuals.
    EXPECT_EQ(controls.GetControlText(kIncludedIndividuals), "   7");
    EXPECT_EQ(controls.GetControlText(kMaskedIndividuals), "   3");

    // M2 is typed in B: its selection (in) comes back.
    d.Choose(kMarker, 1);
    // M2 is typed in both pedigrees, so nothing is masked and 7 + 3 = 10 individuals are included.
    EXPECT_EQ(luk, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(controls.GetControlText(kIncludedIndividuals), "  10");
    EXPECT_EQ(model.factorGroups, DefaultFactorGroups(d.Trait("M2")));
    // The user leaves A out: M3 masks B whatever, and A stays out as chosen.
    model.m_trait.m_pWork->m_maskCopy[0] = 1;
    d.Choose(kMarker, 0);
    EXPECT_EQ(luk, (std::vector<int32_t>{1, 1}));
    d.Choose(kMarker, 1);
    EXPECT_EQ(luk, (std::vector<int32_t>{1, 0}));
    // Masking and unmasking pedigrees raises no message box.
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(MarkerSegrModel, ExclusionAndTwinsChooseTheCodeAndTheRowsWithTheirDefaults) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // With no twins trait and "Exclusion" at "No", none of the three extra parameter rows is
    // shown.
    for (int r : {37, 38, 39}) EXPECT_FALSE(d.Shown(r)) << r;
    // A twins trait: rows 37 and 38, "e" "MZ" and "DZ", from 0 within [-1, 1].
    d.Choose(kTransmission, 1);
    // The twins trait's number is kept both by TwinsKey and in settings word 13, which is what a
    // stored variant carries.
    EXPECT_EQ(model.TwinsKey(), d.Trait("Twin").m_nNumber);
    EXPECT_EQ(model.m_settings.W(13), d.Trait("Twin").m_nNumber);
    EXPECT_TRUE(d.Shown(37));
    EXPECT_TRUE(d.Shown(38));
    EXPECT_FALSE(d.Shown(39));
    EXPECT_EQ(panel.m_rows[37].symbol.text, "e");
    EXPECT_EQ(panel.m_rows[37].symbol.subscript, "MZ");
    EXPECT_EQ(panel.m_rows[38].symbol.subscript, "DZ");
    EXPECT_STREQ(panel.m_rows[37].longName, "MZ twins");
    EXPECT_STREQ(panel.m_rows[38].longName, "DZ twins");
    // Row 39 already carries its long name while it is hidden.
    EXPECT_STREQ(panel.m_rows[39].longName, "transmis. probability of Allele 1");
    for (int r : {37, 38}) {
        EXPECT_EQ(panel.m_rows[r].value, 0.0) << r;
        EXPECT_EQ(panel.m_rows[r].upper, 1.0) << r;
        EXPECT_EQ(panel.m_rows[r].lower, -1.0) << r;
    }
    // "Yes": code 2, the three rows with defaults 0.5 within [0, 1]; the transmission code
    // (Mendelian) gives them 1, 1/2 and 0.
    d.Choose(kAscertainment, 1);
    // The code is copied into the panel's settings too, so both must change together.
    EXPECT_EQ(model.m_settings.Code(), kCodeMarkerSegregation);
    EXPECT_EQ(panel.m_settings.Code(), kCodeMarkerSegregation);
    const double mendelian[3] = {1.0, 0.5, 0.0};
    for (int r : {37, 38, 39}) {
        EXPECT_TRUE(d.Shown(r)) << r;
        // defValue, defUpper and defLower are the row's defaults, separate from the current value
        // set by the transmission code.
        EXPECT_EQ(panel.m_rows[r].defValue, 0.5) << r;
        EXPECT_EQ(panel.m_rows[r].defUpper, 1.0) << r;
        EXPECT_EQ(panel.m_rows[r].defLower, 0.0) << r;
        EXPECT_EQ(panel.m_rows[r].value, mendelian[r - 37]) << r;
    }
    // "No" again: code 7.
    d.Choose(kAscertainment, 0);
    EXPECT_EQ(model.m_settings.Code(), kCodeMarkerSegregation7);
    EXPECT_FALSE(d.Shown(39));

    // Resetting the options keeps the twins trait; "Exclusion" and the code go back to "No".
    d.Choose(kAscertainment, 1);
    // Resetting the options puts "Exclusion" back to "No" and its code with it, but the twins
    // selection and its key survive.
    model.ResetModelOptions();
    EXPECT_EQ(controls.GetCurSel(kAscertainment), 0);
    EXPECT_EQ(model.m_settings.Code(), kCodeMarkerSegregation7);
    EXPECT_EQ(controls.GetCurSel(kTransmission), 1);
    EXPECT_EQ(model.TwinsKey(), d.Trait("Twin").m_nNumber);
}

TEST(MarkerSegrModel, ReopeningStartsWithoutATwinsTraitAndOnTheStoredMarker) {
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // A loaded variant: words 9, 10 and 13 hold the code, the marker's number and a twins trait's
    // number. Only the first two take effect on Init.
    staging.variantLoaded = 1;
    staging.traitName = "Len";
    staging.covariateName = "none";
    staging.settings.W(9) = kCodeMarkerSegregation7;
    staging.settings.W(10) = d.Trait("M2").m_nNumber;
    staging.settings.W(13) = d.Trait("Twin").m_nNumber;
    ASSERT_TRUE(d.Init());
    EXPECT_EQ(controls.GetCurSel(kTransmission), 0);
    EXPECT_EQ(model.TwinsKey(), 0);
    EXPECT_EQ(model.markerTrait, &d.Trait("M2"));
    // The window then hands over the variant's groups.
    const FactorGroups stored = Groups(d.Trait("M2"), {"2"}, {"1"});
    model.SetFactorGroups(stored);
    EXPECT_EQ(model.factorGroups, stored);
}

// A sibship of three with two parents, and a trait Y measured for all but the one child
// whose value the case removes.
struct Sibship {
    // Five people of pedigree T are added: f, m and children c1-c3 with "f" and "m" as parents. y
    // and twins are given in that row order. The pedigree and BuildStructure come after every
    // person and before the traits.
    explicit Sibship(const std::vector<float>& y, const std::vector<int32_t>& twins) {
        smptest::AddPerson(doc, "T", "f", "", "", 1, 1, 1, 1, 0, 0);
        smptest::AddPerson(doc, "T", "m", "", "", 2, 1, 1, 2, 0, 0);
        for (int c = 0; c < 3; ++c)
            smptest::AddPerson(doc, "T", "c" + std::to_string(c + 1), "f", "m", 1 + c % 2, 1, 1, 3 + c, 1, 2);
        smptest::AddPedigree(doc, "T", 5);
        smptest::BuildStructure(doc);
        smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Y", y, R);
        twinsTrait = &smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Tw", twins, M);
    }
    CVesku1Doc doc;
    TraitChar* twinsTrait = nullptr;
};

TEST(MarkerSegrModel, TwinPairsOfMeasuredSibsWithOneCode) {
    struct Case {
        const char* name;
        std::vector<float> y;
        std::vector<int32_t> twins;
        int32_t pairs;
        std::vector<int32_t> codes;
    };
    // A pair is two measured sibs with the same code, neither 0 nor missing. Three sibs of one
    // code give 3 pairs. Codes of anyone not in a pair come back 0: in "two of three", c2's lone 8
    // is cleared. Parents sharing a code are not sibs, so they make no pair.
    const Case cases[] = {
        {"an unmeasured sib", {1, 2, 3, R, 5}, {0, 0, 7, 7, 0}, 0, {0, 0, 0, 0, 0}},
        {"code 0", {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0}},
        {"missing code", {1, 2, 3, 4, 5}, {0, 0, M, M, 1}, 0, {0, 0, 0, 0, 0}},
        {"two of three", {1, 2, 3, 4, 5}, {0, 0, 7, 8, 7}, 1, {0, 0, 7, 0, 7}},
        {"three sibs with one code", {1, 2, 3, 4, 5}, {0, 0, 7, 7, 7}, 3, {0, 0, 7, 7, 7}},
        {"parents are no twins", {1, 2, 3, 4, 5}, {4, 4, 0, 0, 0}, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sibship s(c.y, c.twins);
        // The trait values are passed as their own vector. A missing entry in it makes that sib
        // unmeasured, whatever the document holds.
        std::vector<float> trait(c.y.begin(), c.y.end());
        std::vector<int32_t> codes;
        // The return is the number of pairs. codes gets one entry per individual, in row order.
        EXPECT_EQ(BuildTwinCodes(s.doc, *s.twinsTrait, trait, codes), c.pairs);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(MarkerSegrModel, NoMeasuredTwinPairRefusesTheRun) {
    fakelib::FakeLibrary fake;
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // Rows 4 and 5 (the sibs 3 and 4) share code 5, but Len of row 4 is 9 and row 5 is 11:
    // one pair; without Len for row 4 there is none.
    d.Choose(kTransmission, 1);
    // Rows 4 and 5 are both measured and share code 5, which makes the one pair.
    EXPECT_EQ(model.BuildTwinCodes(), 1);
    // Only the document's Len column changes here. The model's private copy of the trait still
    // holds 9 until the trait is chosen again.
    doc.pxmas[0][4] = R;
    d.Choose(kTrait, 0);  // the trait again: the private vector without row 4
    // Choosing the twins trait again rebuilds the pairs from the refreshed vector, which now has
    // none.
    d.Choose(kTransmission, 1);
    model.OnRun();
    // The refusal happens before anything starts: the panel is not running and the library saw no
    // call.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgNoTwinPairs});
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");  // the application's title
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(fake.Calls().size(), 0u);
}

TEST(MarkerSegrModel, TheDescriptionCarriesTheGroupsAndTheGenotypeMap) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    const TraitChar& m = d.Trait("M3");
    model.SetFactorGroups(Groups(m, {"A2"}, {"A3", "A1"}));
    // The name "V" is only passed through; the test checks the two marker tables.
    const std::unique_ptr<ModelDescription> desc = model.BuildModelDescription("V", nullptr);
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(desc->markerTable, nullptr);
    ASSERT_NE(desc->markerList, nullptr);
    // The groups are stored row by row, two columns to a row: "A" entry k at 2k and "a" entry k at
    // 2k+1. Here that is A2, A3, then 0 (no second "A"), A1.
    EXPECT_EQ(desc->markerTable[0], Allele(m, "A2"));
    EXPECT_EQ(desc->markerTable[1], Allele(m, "A3"));
    EXPECT_EQ(desc->markerTable[2], 0);
    EXPECT_EQ(desc->markerTable[3], Allele(m, "A1"));
    for (int k = 4; k < 100; ++k) EXPECT_EQ(desc->markerTable[k], 0) << k;
    // By hand with "a" = {A1, A3}: A1/A1 4, A1/A3 4, A3/A1 4, A2/A3 2, A1/A2 3, A2/A2 1.
    const int32_t expected[7] = {0, 4, 4, 4, 2, 3, 1};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(desc->markerList[c], expected[c]) << c;
    for (int c = 7; c < 100; ++c) EXPECT_EQ(desc->markerList[c], 0) << c;
}

TEST(MarkerSegrModel, AMarkerBeyondTheStoredTablesIsRefusedWhenChosen) {
    fakelib::FakeLibrary fake;
    Dialog d;
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // Genotype code 100: a code the genotype-factor map of 100 entries cannot hold.
    TraitChar& big = AddMarker(doc, "Big", {"x/x", "x/y", "y/y"}, {0, 0, 1, 2, 3, 100, 1, 2, 3, 1, 1, 2, 3});
    big.Phenotypes->m_codes.back()->m_nCode = 100;
    big.Phenotypes->m_nMaxCode = 100;
    // Init still picks M3, the first marker, so nothing is refused yet.
    ASSERT_TRUE(d.Init());
    EXPECT_TRUE(boxes.Texts().empty());
    // Index 2 is Big, added after M3 and M2. Choosing it shows the refusal, turns off Run and
    // Factorize Marker, and empties the groups.
    d.Choose(kMarker, 2);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], MarkerLimitRefusal(big));
    EXPECT_NE(boxes.Texts()[0].find("Big"), std::string::npos);
    EXPECT_FALSE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kFactorize));
    EXPECT_EQ(model.factorGroups, FactorGroups{});
    // With Big chosen, neither action adds a box or reaches the library.
    model.OnRun();
    model.OnFactorizeMarker();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(fake.Calls().size(), 0u);
    // Allele codes from 50.
    EXPECT_TRUE(MarkerLimitRefusal(d.Trait("M3")).empty());
    // Raising only the allele code maximum is enough to refuse M3, although its genotype codes
    // stay small.
    d.Trait("M3").Loci->GetLocus(0)->m_alleles.m_nMaxCode = 50;
    EXPECT_FALSE(MarkerLimitRefusal(d.Trait("M3")).empty());
    // Another marker: Run and Factorize Marker again.
    d.Choose(kMarker, 1);
    EXPECT_TRUE(controls.IsEnabled(kRun));
    EXPECT_TRUE(controls.IsEnabled(kFactorize));
}

TEST(MarkerSegrModel, ASampleWithoutAMarkerOpensWithAnEmptyListAndNothingToRun) {
    fakelib::FakeLibrary fake;
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
    CModelStaging staging;
    staging.doc = &doc;
    CControlMap controls;
    CParamTable panel;
    MessageBoxRecorder boxes;
    CMarkerSegrModel model(doc, staging, controls);
    model.AttachPanel(&panel);
    ASSERT_TRUE(model.InitModel());
    model.InitMarker();
    // With no marker trait the list stays empty and markerTrait null. Run and Factorize Marker are
    // off, and OnRun neither asks nor calls the library.
    EXPECT_EQ(controls.ItemCount(kMarker), 0);
    EXPECT_EQ(model.markerTrait, nullptr);
    EXPECT_FALSE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kFactorize));
    model.OnRun();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(fake.Calls().size(), 0u);
}

TEST(MarkerSegrModel, ADeletedMarkerOrTwinsTraitLeavesTheLists) {
    fakelib::FakeLibrary fake;
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    d.Choose(kMarker, 1);  // M2
    d.Choose(kTransmission, 1);
    // The sample tells its windows before the trait goes.
    auto remove = [&](const std::string& name) {
        TraitChar& t = d.Trait(name);
        model.OnSampleTraitDeleted(t);
        ASSERT_TRUE(doc.DeleteTrait(t.m_nNumber));
    };
    // Losing the chosen marker moves the choice to the remaining one with that marker's default
    // groups. The twins choice is untouched.
    remove("M2");
    EXPECT_EQ(d.Items(kMarker), std::vector<std::string>{"M3"});
    EXPECT_EQ(model.markerTrait, &d.Trait("M3"));
    EXPECT_EQ(model.factorGroups, DefaultFactorGroups(d.Trait("M3")));
    EXPECT_EQ(model.TwinsKey(), d.Trait("Twin").m_nNumber);
    // Losing the twins trait leaves only "None" and sets TwinsKey back to 0.
    remove("Twin");
    EXPECT_EQ(d.Items(kTransmission), std::vector<std::string>{"None"});
    EXPECT_EQ(controls.GetCurSel(kTransmission), 0);
    EXPECT_EQ(model.TwinsKey(), 0);
    // With the last marker gone there is nothing to run or factorise: no box and no library call.
    remove("M3");
    EXPECT_TRUE(d.Items(kMarker).empty());
    EXPECT_EQ(model.markerTrait, nullptr);
    EXPECT_FALSE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kFactorize));
    model.OnRun();
    model.OnFactorizeMarker();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(fake.Calls().size(), 0u);
}

TEST(MarkerSegrModel, RunHandsTheFactorisedMarkerToMarkerSegrErrAndTheEndFreesIt) {
    CVesku1Doc* docp = nullptr;
    fakelib::FakeLibrary fake;
    // The queue dispatcher takes the UI work posted from the run. PumpUntil later runs that work
    // on this thread.
    orvtest::QueueDispatcher ui;
    SetUiDispatcher(&ui);
    {
        Dialog d;
        docp = &d.doc;
        ASSERT_TRUE(d.Init());
        auto& [doc, staging, controls, panel, model, boxes] = d;
        d.Choose(kMarker, 1);  // M2: consistent
        d.Choose(kTransmission, 1);
        std::vector<int32_t> pairs, twins;
        int32_t code = 0;
        Event go(true, false);
        // The body blocks on go, so the test can see the panel's state while the library call is
        // still in progress. It then copies the arguments out before they are freed.
        fake.SetBody([&](const fakelib::ExportContext& ctx) {
            go.Wait();
            const std::vector<fakelib::Call> calls = fake.Calls();
            const fakelib::Call& call = calls.back();
            EXPECT_EQ(ctx.name, "MarkerSegrErr");
            // Argument 3 is read as six int32 values and argument 13 as one twin code per
            // individual. Argument 13 may be null.
            const auto* p = reinterpret_cast<const int32_t*>(call.args[3]);
            pairs.assign(p, p + 6);
            const auto* t = reinterpret_cast<const int32_t*>(call.args[13]);
            if (t != nullptr) twins.assign(t, t + doc.m_nIndividuals);
            code = fake.Reg().model.modelCode;
            return int32_t{0};
        });
        model.OnRun();
        // The run type is now MarkerSegrErr and the family table exists, so the marker check
        // passed before the call started.
        ASSERT_TRUE(panel.IsRunning());
        EXPECT_EQ(panel.m_nRunType, kRunMarkerSegrErr);
        EXPECT_NE(NuclearGlobNumber, nullptr);
        go.Set();
        // The run ends on the UI queue, so it must be pumped until the panel stops running.
        ASSERT_TRUE(ui.PumpUntil([&] { return !panel.IsRunning(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFinished});
        EXPECT_EQ(fake.Count("MarkerSegrErr"), 1);
        EXPECT_EQ(pairs, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
        // Rows 4 and 5 are the measured sibs of code 5.
        EXPECT_EQ(twins, (std::vector<int32_t>{0, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(code, kCodeMarkerSegregation7);
        // The end of the run released the factorised marker's tables.
        EXPECT_EQ(NuclearGlobNumber, nullptr);
        EXPECT_EQ(g_pMarkerGenotypes, nullptr);
        // Waits for the optimiser's busy flag and runs what is left on the queue, so no queued
        // work outlives the Dialog.
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
    }
    // Puts back the global dispatcher and the maximising flag for the tests that follow.
    SetUiDispatcher(nullptr);
    g_bMaximizing.store(0);
    (void)docp;
}

// ---------------------------------------------------------------------------------------
// The check

class MarkerSegrCheck : public ::testing::Test {
protected:
    // TMP is saved because one test points it at a file. A stale Genres.txt is removed so that
    // checks of the report see only this test's file.
    void SetUp() override {
        const char* tmp = std::getenv("TMP");
        m_tmp = tmp != nullptr ? tmp : "";
        std::filesystem::remove(GetTempFolder() + "Genres.txt");
    }
    void TearDown() override {
        // Restores TMP and frees any kernel tables a check left behind. It also clears the
        // maximising flag one test sets.
        setenv("TMP", m_tmp.c_str(), 1);
        ReleaseKernel();
        g_bMaximizing.store(0);
    }
    // What the check must leave of the document.
    struct DocState {
        std::vector<std::string> traits;
        int32_t nextKey, textColumns, displayed;
        bool modified;
        std::vector<bool> textSlots;
        bool operator==(const DocState&) const = default;
    };
    static DocState StateOf(const CVesku1Doc& doc) {
        DocState s{{}, doc.m_nNextTraitKey, doc.m_nTextColumns, doc.m_nDisplayedColumns, doc.IsModified(), {}};
        for (const auto& t : doc.traitList) s.traits.push_back(t->m_strName + "#" + std::to_string(t->m_nNumber));
        // One entry per trait column slot, true where storage is allocated.
        for (int i = 0; i < kMaxTraitColumns; ++i) s.textSlots.push_back(doc.ptextmas[static_cast<size_t>(i)] != nullptr);
        return s;
    }
    std::string m_tmp;
};

TEST_F(MarkerSegrCheck, AConsistentMarkerLeavesThreeGenotypesAndEveryonesFactorCode) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    // Cleared first, so any trait the check adds or marks would show up in the comparison.
    doc.SetModifiedFlag(false);
    const DocState before = StateOf(doc);
    const TraitChar& m = d.Trait("M3");
    // "a" = {A3}: the test's own factorisation of M3's rows (codes 1 A1/A1, 2 A1/A3, 3 A3/A1,
    // 4 A2/A3, 5 A1/A2, 6 A2/A2) with A2 counted as "A".
    model.SetFactorGroups(Groups(m, {"A1", "A2"}, {"A3"}));
    // Worked by row: row 3 A2/A3 gives 1+0+1 = 2, row 5 A3/A1 gives 1+2+0 = 3, and rows 9-12 are
    // untyped, so 0.
    const int32_t byHand[13] = {0, 0, 1, 2, 2, 3, 1, 1, 1, 0, 0, 0, 0};
    model.CheckMarker();
    EXPECT_EQ(model.checkFailed, 0);
    EXPECT_TRUE(boxes.Texts().empty());
    // These are the same six values the run later hands to the library as argument 3.
    EXPECT_EQ(model.m_check.Pairs(), (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(g_nGenotypes, 3);
    ASSERT_NE(g_pGenotypeTransmission, nullptr);
    // 27 floats: a homozygous pair transmits its genotype; (0,1) x (0,1) gives 1/4, 1/2, 1/4.
    EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(0 * 3 + 0) * 3 + 0], 1.0f);
    EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(1 * 3 + 1) * 3 + 0], 0.25f);
    EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(1 * 3 + 1) * 3 + 1], 0.5f);
    EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(2 * 3 + 2) * 3 + 2], 1.0f);
    EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(0 * 3 + 2) * 3 + 1], 1.0f);
    ASSERT_NE(g_pMarkerGenotypes, nullptr);
    // The codes are offset by one: entry 0 is 0 and entry i + 1 belongs to row i.
    EXPECT_EQ(g_pMarkerGenotypes[0], 0);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(g_pMarkerGenotypes[i + 1], byHand[i]) << i;
    EXPECT_NE(NuclearGlobNumber, nullptr);
    EXPECT_TRUE(model.m_check.OwnsKernel());
    EXPECT_EQ(StateOf(doc), before);
    // A consistent marker writes no report.
    EXPECT_FALSE(std::filesystem::exists(GetTempFolder() + "Genres.txt"));
    // The end of a run frees them.
    model.m_check.Release();
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(g_pGenotypeTransmission, nullptr);
}

// M2 typed so that the trio B is inconsistent once factorised: b1 1/1, b2 1/1, b3 2/2.
void MakeInconsistent(Dialog& d) {
    // The codes are written straight into M2's column, setting b1 and b2 to 1/1 and b3 to 2/2. The
    // comma operator runs the three stores in order.
    TraitChar& m = d.Trait("M2");
    int32_t* c = d.doc.ptextmas[static_cast<size_t>(m.m_nSlot)].get();
    c[10] = 1, c[11] = 1, c[12] = 3;
    // Choosing M2 again makes the model read the changed column.
    d.Choose(kMarker, 1);
}

TEST_F(MarkerSegrCheck, AnInconsistentTrioAsksAndNoRefusesTheRunWithTheReport) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    MakeInconsistent(d);
    // Set, so the check must not clear the flag either.
    doc.SetModifiedFlag(true);
    const DocState before = StateOf(doc);
    bool previewed = false;
    // m_preview replaces the error viewer. Since the recorder answers No, it must not be called.
    model.m_preview = [&](const TraitChar&) { return previewed = true; };
    boxes.Answer(IDNO);
    model.OnRun();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Errors in M2\nDo you wont to view errors ?");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Marker errors");
    EXPECT_FALSE(previewed);
    EXPECT_EQ(model.checkFailed, 1);
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(panel.m_nRunType, 0);
    // After the No answer, every kernel table and error list is freed and the count is back to 0.
    EXPECT_EQ(NuclearGlobNumber, nullptr);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
    EXPECT_EQ(g_pGenotypeTransmission, nullptr);
    EXPECT_EQ(g_pErrorFathers, nullptr);
    EXPECT_EQ(g_nErrorCount, 0);
    EXPECT_EQ(StateOf(doc), before);
    // The report names the family: father b1, mother b2 and child b3 of pedigree B.
    std::ifstream in(GetTempFolder() + "Genres.txt");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    // The report gives the marker, the number of conflicts, a header, then one line per trio
    // member with relation, pedigree, individual and genotype name.
    EXPECT_EQ(text.str(),
              "M2\nMendelian conflicts\t\t1\nRel\tPed\tInd\tGenotype\nFath\tB\tb1\t1/1\nMoth\tB\tb2\t1/1\nOff\tB\tb3\t2/2\n");
}

TEST_F(MarkerSegrCheck, YesPreviewsTheFactorisedMarkerWhileItExists) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    MakeInconsistent(d);
    const DocState before = StateOf(doc);
    std::vector<int32_t> shown;
    int32_t errors = 0;
    // The preview runs while the factorised trait exists in the document. The final DocState check
    // shows it is gone afterwards.
    model.m_preview = [&](const TraitChar& t) {
        // The preview reads the factorised codes from the document and the error lists.
        EXPECT_EQ(doc.GetTrait(t.m_nNumber), &t);
        const int32_t* c = doc.ptextmas[static_cast<size_t>(t.m_nSlot)].get();
        shown.assign(c, c + doc.m_nIndividuals);
        errors = g_nErrorCount;
        return false;
    };
    boxes.Answer(IDYES);
    model.CheckMarker();
    EXPECT_EQ(model.checkFailed, 1);
    // M2 rows: A 1 2 2 1 1 2 2 2, B 1 1 3 with "a" = {2}: 1/1 -> 1, 1/2 -> 2, 2/2 -> 4.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 2, 2, 1, 1, 2, 2, 2, 1, 1, 4}));
    EXPECT_EQ(errors, 1);
    // The error lists live only as long as the preview.
    EXPECT_EQ(g_pErrorFathers, nullptr);  // the preview has ended: the lists go
    EXPECT_EQ(StateOf(doc), before);
}

TEST_F(MarkerSegrCheck, WithoutAReportFolderTheCheckStillRuns) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& [doc, staging, controls, panel, model, boxes] = d;
    MakeInconsistent(d);
    // A regular file named by the process id, so TMP can point at something that is not a folder.
    const std::string file = std::filesystem::temp_directory_path().string() + "/orv-not-a-folder-" +
                             std::to_string(::getpid());
    std::ofstream(file) << "x";
    setenv("TMP", file.c_str(), 1);
    // With TMP on a file there is no temp folder. The check must still run and ask, with an empty
    // report path.
    ASSERT_EQ(GetTempFolder(), "");
    const DocState before = StateOf(doc);
    boxes.Answer(IDNO);
    model.CheckMarker();
    EXPECT_EQ(model.checkFailed, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Errors in M2\nDo you wont to view errors ?"});
    EXPECT_EQ(model.m_check.ReportPath(), "");
    EXPECT_EQ(StateOf(doc), before);
    // A consistent marker passes as ever.
    d.Choose(kMarker, 0);
    model.CheckMarker();
    EXPECT_EQ(model.checkFailed, 0);
    EXPECT_EQ(StateOf(doc), before);
    std::filesystem::remove(file);
}

TEST_F(MarkerSegrCheck, RunDuringAnotherWindowsMaximisationChangesNoTable) {
    Dialog other;
    ASSERT_TRUE(other.Init());
    // The other window's check leaves its kernel tables in the globals, owned by that window.
    other.model.CheckMarker();  // the other window's tables, read by its run
    ASSERT_EQ(other.model.checkFailed, 0);
    int32_t* const families = NuclearGlobNumber;
    int32_t* const codes = g_pMarkerGenotypes;
    // Stands for a maximisation in progress. Run in this window must then refuse before it touches
    // a table.
    g_bMaximizing.store(1);
    Dialog d;
    ASSERT_TRUE(d.Init());
    const DocState before = StateOf(d.doc);
    d.Choose(kMarker, 1);
    d.model.OnRun();
    EXPECT_EQ(d.boxes.Texts(), std::vector<std::string>{kMsgMaximizationRunning});
    EXPECT_EQ(NuclearGlobNumber, families);
    EXPECT_EQ(g_pMarkerGenotypes, codes);
    EXPECT_TRUE(other.model.m_check.OwnsKernel());
    EXPECT_EQ(StateOf(d.doc), before);
    // Closing this window leaves the other's tables alone.
    d.model.OnDestroy();
    EXPECT_EQ(NuclearGlobNumber, families);
}

// ---------------------------------------------------------------------------------------
// The allele-group dialog

struct Factorize {
    // Alleles 1 "b", 2 "a", 3 "12", 4 "1", 5 "C"; "A" = {1, 2}, "a" = {3, 4, 5}.
    Factorize() : logic(controls) {
        // Names are indexed by allele code, and entry 0 is unused. Init fills both lists from the
        // groups.
        const char* names[] = {"", "b", "a", "12", "1", "C"};
        for (int c = 1; c <= 5; ++c) logic.alleleNames[static_cast<size_t>(c)] = names[c];
        logic.alleleCount = 5;
        GroupEntry(logic.alleleGroups, 0, 0) = 1;
        GroupEntry(logic.alleleGroups, 1, 0) = 2;
        GroupEntry(logic.alleleGroups, 0, 1) = 3;
        GroupEntry(logic.alleleGroups, 1, 1) = 4;
        GroupEntry(logic.alleleGroups, 2, 1) = 5;
        logic.Init();
    }
    // Each item's data is its allele code, so "1" and "12" stay apart whatever their names.
    std::vector<std::pair<std::string, intptr_t>> List(int id) const {
        std::vector<std::pair<std::string, intptr_t>> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.emplace_back(controls.ItemText(id, i), controls.ItemData(id, i));
        return v;
    }
    // Reads a group up to its size or its first 0.
    std::vector<int32_t> Group(int g) const {
        std::vector<int32_t> v;
        for (int k = 0; k < kFactorGroupSize && GroupEntry(logic.alleleGroups, k, g) != 0; ++k)
            v.push_back(GroupEntry(logic.alleleGroups, k, g));
        return v;
    }
    CControlMap controls;
    CFactorizeMarker logic;
};

using namespace orv::factorize_ids;
using Items = std::vector<std::pair<std::string, intptr_t>>;

TEST(FactorizeMarker, ListsInNameOrderAndTheMoves) {
    Factorize f;
    // The lists are in name order, ignoring case: "a" and "b" come before "C", and "1" before
    // "12".
    EXPECT_EQ(f.List(kGroupA), (Items{{"a", 2}, {"b", 1}}));
    EXPECT_EQ(f.List(kGroupa), (Items{{"1", 4}, {"12", 3}, {"C", 5}}));
    // ">" with nothing selected moves the first of "A".
    f.logic.OnMoveToa();
    EXPECT_EQ(f.List(kGroupA), (Items{{"b", 1}}));
    EXPECT_EQ(f.List(kGroupa), (Items{{"1", 4}, {"12", 3}, {"a", 2}, {"C", 5}}));
    // "<" with "12" selected: "1" and "12" keep their own codes.
    f.controls.SetCurSel(kGroupa, 1);
    f.logic.OnMoveToA();
    EXPECT_EQ(f.List(kGroupA), (Items{{"12", 3}, {"b", 1}}));
    EXPECT_EQ(f.List(kGroupa), (Items{{"1", 4}, {"a", 2}, {"C", 5}}));
    // Index 1 of "A" is "b". The second move, with nothing left selected, takes "12", the first of
    // "A".
    f.controls.SetCurSel(kGroupA, 1);
    f.logic.OnMoveToa();
    f.logic.OnMoveToa();
    EXPECT_EQ(f.controls.ItemCount(kGroupA), 0);
    // On an empty "A" nothing happens.
    f.logic.OnMoveToa();
    EXPECT_EQ(f.List(kGroupa), (Items{{"1", 4}, {"12", 3}, {"a", 2}, {"b", 1}, {"C", 5}}));
    // OK: the groups in the lists' (name) order.
    f.logic.OnOK();
    EXPECT_EQ(f.Group(0), std::vector<int32_t>{});
    EXPECT_EQ(f.Group(1), (std::vector<int32_t>{4, 3, 2, 1, 5}));
}

TEST(FactorizeMarker, AllToAThenOkAndCodesWithGaps) {
    Factorize f;
    // "<<" empties "a"; OK then writes all five codes to "A" in name order.
    f.logic.OnAllToA();
    EXPECT_EQ(f.controls.ItemCount(kGroupa), 0);
    f.logic.OnOK();
    EXPECT_EQ(f.Group(0), (std::vector<int32_t>{4, 3, 2, 1, 5}));
    EXPECT_EQ(f.Group(1), std::vector<int32_t>{});

    // Codes 2, 7 and 9 (gaps): "<<" keeps every allele with its name.
    CControlMap controls;
    CFactorizeMarker gaps(controls);
    gaps.alleleNames[2] = "x";
    gaps.alleleNames[7] = "y";
    gaps.alleleNames[9] = "z";
    gaps.alleleCount = 3;
    GroupEntry(gaps.alleleGroups, 0, 0) = 2;
    GroupEntry(gaps.alleleGroups, 0, 1) = 9;
    GroupEntry(gaps.alleleGroups, 1, 1) = 7;
    gaps.Init();
    // The three codes are 2, 7 and 9, not 1-3. All of them reach "A", and OK writes them in name
    // order x, y, z.
    gaps.OnAllToA();
    EXPECT_EQ(controls.ItemCount(kGroupA), 3);
    gaps.OnOK();
    EXPECT_EQ(GroupEntry(gaps.alleleGroups, 0, 0), 2);
    EXPECT_EQ(GroupEntry(gaps.alleleGroups, 1, 0), 7);
    EXPECT_EQ(GroupEntry(gaps.alleleGroups, 2, 0), 9);
    EXPECT_EQ(GroupEntry(gaps.alleleGroups, 3, 0), 0);
    EXPECT_EQ(GroupEntry(gaps.alleleGroups, 0, 1), 0);
}

TEST(FactorizeMarker, TheModelTakesTheGroupsOnOkOnly) {
    Dialog d;
    ASSERT_TRUE(d.Init());
    auto& model = d.model;
    const FactorGroups before = model.factorGroups;
    FactorizeRequest seen;
    // Cancel: the dialog moved alleles, the model's groups stay.
    model.m_runFactorize = [&](FactorizeRequest& r) {
        seen = r;
        CControlMap c;
        CFactorizeMarker f(c);
        f.alleleGroups = r.groups;
        f.alleleNames = r.names;
        f.alleleCount = r.count;
        f.Init();
        f.OnAllToA();
        f.OnOK();
        r.groups = f.alleleGroups;
        return false;
    };
    model.OnFactorizeMarker();
    EXPECT_EQ(model.factorGroups, before);
    EXPECT_EQ(seen.count, 3);
    const TraitChar& m = d.Trait("M3");
    // The names are indexed by allele code, so each name is checked at its own code.
    for (const char* name : {"A1", "A2", "A3"}) EXPECT_EQ(seen.names[static_cast<size_t>(Allele(m, name))], name);
    // OK: the groups come back.
    model.m_runFactorize = [&](FactorizeRequest& r) {
        // Returning true stands for OK, and the model copies the returned groups.
        r.groups = Groups(m, {"A1", "A3"}, {"A2"});
        return true;
    };
    model.OnFactorizeMarker();
    EXPECT_EQ(model.factorGroups, Groups(m, {"A1", "A3"}, {"A2"}));
}

}  // namespace
