// The marker tools without a screen: the Mendelian-error test with its report and table, the
// traits of the trait selection dialog, and marker factorisation, against values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"
#include "traits/haplotypes.h"
#include "traits/marker_factor.h"
#include "traits/mendel_errors.h"
#include "traits/trait_select.h"

namespace orv {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Genotype code of i/j in a marker of n alleles made by MakeMarkerTrait.
int32_t Code(int32_t i, int32_t j, int32_t n) { return (i - 1) * n + j; }

// ---------------------------------------------------------------------------------------
// Mendelian-error test. The families sample: singles S1, S2 (rows 0, 1); pedigree A: 1 x 2
// with children 3 and 4 (rows 2..5), 3 x 5 with child 7, 6 x 4 with child 8 (rows 6..9);
// the trio B (rows 10..12). A marker of three alleles.

class MendelErrorTest : public ::testing::Test {
protected:
    // MakeFamilies fills the document first, so the marker made here gets its own column. col
    // points into the document's storage for that column, so Set writes genotype codes straight
    // into the sample the test then checks.
    void SetUp() override {
        smptest::MakeFamilies(doc);
        marker = doc.MakeMarkerTrait(3, "M");
        col = doc.ptextmas[static_cast<size_t>(marker->m_nSlot)].get();
    }
    void TearDown() override {
        // The maximizing flag and the kernel are globals that outlive the fixture. Resetting both
        // after every test keeps one test's refusal or leftover error list from reaching the next.
        g_bMaximizing = 0;
        ReleaseKernel();
    }
    // With three alleles, Set(5, 2, 1) stores (2 - 1) x 3 + 1 = 4. 2/1 and 1/2 are different
    // codes, so the order of i and j matters.
    void Set(int32_t row, int32_t i, int32_t j) { col[row] = Code(i, j, 3); }
    // A consistent pedigree A, with 6 and 8 untyped; B untyped.
    void Consistent() {
        // Rows 2..5 are members 1..4: 1/2 x 1/1 with children 1/1 and 2/1, both possible. Row 6 is
        // member 5 at 2/2, and row 8 is member 7 at 1/2, which fits as the child of 3 (1/1) and 5
        // (2/2).
        Set(2, 1, 2);
        Set(3, 1, 1);
        Set(4, 1, 1);
        Set(5, 2, 1);
        Set(6, 2, 2);
        Set(8, 1, 2);
    }
    // Run stands in for the two screens. The table text is copied out only when the caller asks
    // for it. Each preview call is counted, and it returns previewKeeps, which here decides
    // whether the error list survives. The result is 0 when nothing is found, the count of
    // pedigrees in error, or -1 on a refusal.
    int32_t Run(std::string* table = nullptr, bool previewKeeps = false, int* previews = nullptr) {
        MendelErrorViews views;
        views.showTable = [table](const std::string& text) {
            if (table != nullptr) *table = text;
        };
        views.previewPedigrees = [previewKeeps, previews] {
            if (previews != nullptr) ++*previews;
            return previewKeeps;
        };
        return TestMendelErrors(doc, *marker, nullptr, views);
    }

    CVesku1Doc doc;
    TraitChar* marker = nullptr;
    int32_t* col = nullptr;
    // The tests queue replies with Answer, one per box in the order the boxes appear, and read the
    // shown texts and captions back with Texts and Boxes.
    MessageBoxRecorder boxes;
};

TEST_F(MendelErrorTest, ConsistentSampleWritesTheCountsOfPossibleGenotypes) {
    Consistent();
    // No pedigree in error gives 0 and the single "not found" box.
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"Errors not found"});
    EXPECT_EQ(boxes.Boxes()[0].caption, "Marker errors");
    // Typed members keep their genotype; 6 (untyped, child untyped) keeps all six; 8, a child
    // of a 1/2 mother, anything but 3/3. B has no typed member: no list, left out; the
    // singles belong to no pedigree.
    EXPECT_EQ(ReadFile(GenresPath()), "\r\n Pedigree : A\r\n1 1\r\n2 1\r\n3 1\r\n4 1\r\n5 1\r\n6 6\r\n7 1\r\n8 5\r\n");
    // A run that finds nothing leaves nothing behind in the statistics kernel.
    EXPECT_TRUE(KernelIsEmpty());
}

TEST_F(MendelErrorTest, CountsTheTableAndTheQuestions) {
    // Child 3 is 3/3 from 1/2 x 1/1 (child 4 untyped); 7 = 3/2 from 3/3 x 2/2 fits.
    Consistent();
    // Row 4 is member 3, now 3/3. Neither parent (1/2 x 1/1) carries allele 3, so pedigree A is in
    // error.
    Set(4, 3, 3);
    // A code of 0 leaves member 4 untyped, which is why the table shows an empty genotype for it.
    col[5] = 0;
    Set(8, 3, 2);
    std::string table;
    int previews = 0;
    // The three replies answer, in order, the count message, the table question and the picture
    // question.
    boxes.Answer(IDOK);
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    // One pedigree in error makes the return value 1.
    EXPECT_EQ(Run(&table, false, &previews), 1);
    ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"There are errors in 1 pedigree !",
                                                       "Do you wont to view errors as a table ?",
                                                       "Do you wont to view errors graphically ?"}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Marker errors");
    // The couple's children only (7 and 8 are other couples'); child 4 untyped: empty.
    EXPECT_EQ(table,
              "M\r\nMendelian conflicts\t1\r\nRel\tPed\tInd\tGenotype\r\n"
              "Fath\tA\t1\t1/2\r\nMoth\tA\t2\t1/1\r\nOff\tA\t3\t3/3\r\nOff\tA\t4\t\r\n");
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(KernelIsEmpty());  // No to the picture: the error list goes too

    // B in error as well: two pedigrees; No and No leave the count message only.
    boxes.Clear();
    // Rows 10..12 are trio B: 1/1 x 1/1 cannot have a 2/2 child, so B is in error too.
    Set(10, 1, 1);
    Set(11, 1, 1);
    Set(12, 2, 2);
    boxes.Answer(IDOK);
    boxes.Answer(IDNO);
    boxes.Answer(IDNO);
    table.clear();
    EXPECT_EQ(Run(&table, false, &previews), 2);
    EXPECT_EQ(boxes.Texts()[0], "There are errors in 2 pedigrees !");
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(previews, 0);

    // Yes to the picture: the preview keeps the list.
    boxes.Clear();
    boxes.Answer(IDOK);
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    // previewKeeps is true here, so the preview keeps the error list and the globals below can
    // still be read after the run.
    EXPECT_EQ(Run(&table, true, &previews), 2);
    EXPECT_EQ(previews, 1);
    ASSERT_EQ(g_nErrorCount, 2);
    // The list records parents as row plus one: A's parents are rows 2 and 3, giving 3 and 4. B's
    // parents are rows 10 and 11, giving 11 and 12.
    EXPECT_EQ(g_pErrorFathers[0], 3);
    EXPECT_EQ(g_pErrorMothers[0], 4);
    EXPECT_EQ(g_pErrorFathers[1], 11);
    EXPECT_EQ(g_pErrorMothers[1], 12);
    EXPECT_EQ(Members, nullptr);  // the families are freed all the same
}

TEST_F(MendelErrorTest, Refusals) {
    Consistent();
    // While the flag is set, the test is refused with -1 before anything is written.
    g_bMaximizing = 1;
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Maximization is in progress !!"});
    g_bMaximizing = 0;

    boxes.Clear();
    const std::string path = GenresPath();
    std::filesystem::remove(path);
    // A directory at the report's path makes opening the file fail. That refusal also returns -1
    // and leaves the kernel empty.
    std::filesystem::create_directory(path);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot write the file " + path + " !"});
    EXPECT_TRUE(KernelIsEmpty());
    // The directory goes again so later tests can write the report file.
    std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------------------
// Trait selection

class TraitSelect : public ::testing::Test {
protected:
    void SetUp() override { smptest::MakeTrio(doc); }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

// Three traits exist and Trait4 is taken, so Trait5 comes out. Once that trait is renamed Trait5,
// Trait4 is free again and is proposed.
TEST_F(TraitSelect, ProposedNameSkipsUsedNames) {
    smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "A", {}, kMissingInt);
    smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Trait4", {}, kMissingInt);
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "C", {}, kMissingInt);
    EXPECT_EQ(ProposeTraitName(doc), "Trait5");
    doc.traitList[1]->SetName("Trait5");
    EXPECT_EQ(ProposeTraitName(doc), "Trait4");
}

// Only present values are averaged. Row 0 has only R, so its mean is 2.5. Row 1 gives (1 + 2) / 2
// = 1.5. Row 2 has neither value, so it stays missing.
TEST_F(TraitSelect, MeansOfThePresentValues) {
    TraitChar& i = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "I", {kMissingInt, 1, kMissingInt}, kMissingInt);
    TraitChar& r = smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "R", {2.5f, 2.0f, kMissingFloat}, kMissingFloat);
    const int32_t slot = AddMeanTrait(doc, "Mean", {&i, &r});
    ASSERT_GE(slot, 0);
    const float* m = doc.pxmas[static_cast<size_t>(slot)].get();
    EXPECT_EQ(m[0], 2.5f);
    EXPECT_EQ(m[1], 1.5f);
    EXPECT_EQ(m[2], kMissingFloat);
    const TraitChar& t = *doc.traitList.back();
    EXPECT_EQ(t.m_strName, "Mean");
    EXPECT_EQ(t.m_nType, TraitChar::kReal);
    EXPECT_EQ(t.m_nOriginKind, 4);
    EXPECT_EQ(t.m_strDescription, "Mean of: I R");
    EXPECT_EQ(t.m_strOrigin, "Miss Mean of: I R");
    EXPECT_EQ(t.m_nGridColumn, 2);
}

// Keys are stored in the order of the list, not the order of the traits: b (key 2) before a (key
// 1). An empty list clears the selection.
TEST_F(TraitSelect, ListOfSelectedKeepsTheOrder) {
    TraitChar& a = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "A", {}, kMissingInt);
    TraitChar& b = smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "B", {}, kMissingInt);
    SetSelectedTraits(doc, {&b, &a});
    EXPECT_EQ(doc.selectedTraits, (std::vector<int32_t>{2, 1}));
    SetSelectedTraits(doc, {});
    EXPECT_TRUE(doc.selectedTraits.empty());
}

// The rows pair 12 with 14, 14 with 12, and missing with 12. Alleles are numbered in order of
// first appearance (12 is 1, 14 is 2). Each ordered pair becomes its own genotype code, so 12/14
// and 14/12 differ. A row with one allele missing is untyped (0).
TEST_F(TraitSelect, MarkerFromAlleleColumns) {
    TraitChar& a1 = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Al1", {12, 14, kMissingInt}, kMissingInt);
    TraitChar& a2 = smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Al2", {14, 12, 12}, kMissingInt);
    a2.m_strOrigin = "from the lab";
    TraitChar* m = AddMarkerFromAlleles(doc, "G", a1, a2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_nType, TraitChar::kMarker);
    EXPECT_EQ(m->m_nOriginKind, 5);
    EXPECT_EQ(m->m_strOrigin, "Combined from columns  Al1 Al2");
    EXPECT_EQ(m->m_strDescription, "from the lab");
    EXPECT_EQ(m->m_nGridColumn, m->m_nNumber + 5);
    const int32_t* col = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
    EXPECT_EQ(std::vector<int32_t>(col, col + 3), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(m->Phenotypes->GetName(1), "12/14");
    EXPECT_EQ(m->Phenotypes->GetName(2), "14/12");
    const CCharCodeList& alleles = m->Loci->GetLocus(0)->m_alleles;
    EXPECT_EQ(alleles.GetCode("12"), 1);
    EXPECT_EQ(alleles.GetCode("14"), 2);
    // One genotype: record (0,1) carries code 1, and code 2 maps to it.
    EXPECT_EQ(m->Loci->m_records[3 * 1 + 2], 1);
    EXPECT_EQ(m->Loci->m_indexMap[2], 1);
    EXPECT_EQ(m->Loci->m_records[3 * 0 + 2], 0);
}

// Each column holds 501 different values and the two columns share none, so together they pass a
// thousand alleles. The refusal shows the message and adds neither a trait nor a text column.
TEST_F(TraitSelect, MoreThanAThousandAllelesAreRefused) {
    CVesku1Doc big;
    for (int32_t i = 0; i < 501; ++i)
        smptest::AddPerson(big, "P", std::to_string(i + 1), "", "", 1, 1, 1, i + 1, 0, 0);
    std::vector<int32_t> x(501), y(501);
    for (int32_t i = 0; i < 501; ++i) x[static_cast<size_t>(i)] = i, y[static_cast<size_t>(i)] = 1000 + i;
    TraitChar& a = smptest::AddTrait<int32_t>(big, 1, TraitChar::kInteger, "X", x, kMissingInt);
    TraitChar& b = smptest::AddTrait<int32_t>(big, 2, TraitChar::kInteger, "Y", y, kMissingInt);
    EXPECT_EQ(AddMarkerFromAlleles(big, "G", a, b), nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgTooManyAlleles});
    EXPECT_EQ(big.traitList.size(), 2u);
    EXPECT_EQ(big.m_nTextColumns, 0);
}

// ---------------------------------------------------------------------------------------
// Marker factorisation

class MarkerFactor : public ::testing::Test {
protected:
    // Trios enough for the typed individuals; their genotypes pair the given alleles in turn.
    TraitChar* MakeMarker(int32_t alleles, const std::vector<int32_t>& alleleList,
                          const std::vector<std::string>* names = nullptr) {
        return MakeMarkerIn(doc, alleles, alleleList, names);
    }
    // trios = typed / 3 + 1 always gives more rows than typed individuals. For example, 3 typed
    // gives 2 trios and 6 rows. So at least the row after the last typed one stays untyped, and
    // the Apply test relies on that. Row i gets the genotype of alleles 2i and 2i+1, coded for the
    // marker's allele count. The work arrays are published only after the column is filled.
    static TraitChar* MakeMarkerIn(CVesku1Doc& doc, int32_t alleles, const std::vector<int32_t>& alleleList,
                                   const std::vector<std::string>* names = nullptr) {
        const int32_t typed = static_cast<int32_t>(alleleList.size() / 2);
        const int32_t trios = typed / 3 + 1;
        for (int32_t t = 0; t < trios; ++t) {
            const std::string ped = "T" + std::to_string(t + 1);
            smptest::AddPerson(doc, ped, "1", "", "", 1, 1, t + 1, 1, 0, 0);
            smptest::AddPerson(doc, ped, "2", "", "", 2, 1, t + 1, 2, 0, 0);
            smptest::AddPerson(doc, ped, "3", "1", "2", 1, 1, t + 1, 3, 1, 2);
            smptest::AddPedigree(doc, ped, 3);
        }
        smptest::BuildStructure(doc);
        TraitChar* m = doc.MakeMarkerTrait(alleles, "M", names);
        int32_t* col = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
        for (int32_t i = 0; i < typed; ++i)
            col[i] = Code(alleleList[2 * static_cast<size_t>(i)], alleleList[2 * static_cast<size_t>(i) + 1], alleles);
        PublishWorkArrays(doc, true);
        return m;
    }
    // group[0] is dropped, so element k - 1 of the result is the group of allele k.
    static std::vector<int32_t> Groups(const CMarkerFactor& f) {
        return std::vector<int32_t>(f.group.begin() + 1, f.group.end());
    }
    void TearDown() override { ReleaseKernel(); }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

// Each (allele, count) pair is expanded in order. For example, {{1, 2}, {2, 4}} gives 1, 1, 2, 2,
// 2, 2.
std::vector<int32_t> Repeat(std::initializer_list<std::pair<int32_t, int32_t>> counts) {
    std::vector<int32_t> out;
    for (const auto& [allele, n] : counts) out.insert(out.end(), static_cast<size_t>(n), allele);
    return out;
}

TEST_F(MarkerFactor, DefaultGroupingKeepsTheFirstAllelesApart) {
    // Genotypes 1/2 and 3/3 give allele counts 1, 1 and 2 out of 4, so allele 3 has frequency 0.5.
    TraitChar* m = MakeMarker(3, {1, 2, 3, 3});
    CMarkerFactor f;
    f.Load(doc, *m);
    EXPECT_EQ(f.oldCount, 3);
    EXPECT_EQ(f.n, 3);
    EXPECT_EQ(Groups(f), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(f.freq[3], 0.5f);
    EXPECT_EQ(f.SetCount(4), 3);  // cannot be raised
    // A count below 2 comes back as 2. Allele 1 stays alone and alleles 2 and 3 share group 2, so
    // its new frequency is 0.25 + 0.5 = 0.75.
    EXPECT_EQ(f.SetCount(1), 2);
    EXPECT_EQ(Groups(f), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_FLOAT_EQ(f.newFreq[2], 0.75f);
}

TEST_F(MarkerFactor, EightAllelesOnFrequencies) {
    // Frequencies 0.30 0.20 0.15 0.10 0.10 0.05 0.05 0.05 of codes 1..8 (40 alleles), and
    // the same frequencies on codes in another order.
    const std::vector<int32_t> counts = {12, 8, 6, 4, 4, 2, 2, 2};
    for (const std::vector<int32_t>& codeOf : {std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8},
                                              std::vector<int32_t>{8, 3, 5, 1, 2, 7, 4, 6}}) {
        CVesku1Doc local;
        std::vector<int32_t> list;
        for (size_t k = 0; k < counts.size(); ++k) list.insert(list.end(), static_cast<size_t>(counts[k]), codeOf[k]);
        TraitChar* m = MakeMarkerIn(local, 8, list);
        CMarkerFactor f;
        f.Load(local, *m);
        EXPECT_EQ(f.n, 5);
        // Alleles go by falling frequency: rank k gets group k + 1, and all alleles from rank 5 on
        // share group 5. In both code orders, the two alleles tied at 0.10 put the lower code in
        // group 4. Group 5 then holds 0.10 + 3 x 0.05 = 0.25.
        f.GroupOnFrequencies();
        std::vector<int32_t> want(8);
        for (size_t k = 0; k < 8; ++k) want[static_cast<size_t>(codeOf[k] - 1)] = std::min<int32_t>(static_cast<int32_t>(k) + 1, 5);
        EXPECT_EQ(Groups(f), want);
        EXPECT_NEAR(f.newFreq[5], 0.25f, 1e-6);
        EXPECT_NEAR(f.newFreq[1], 0.30f, 1e-6);

        // Lowering n to 3 merges groups 4 and 5 into 3; raising it leaves them empty.
        f.SetCount(3);
        // Group 3's 0.15, group 4's 0.10 and group 5's 0.25 add up to 0.50.
        EXPECT_NEAR(f.newFreq[3], 0.50f, 1e-6);
        f.SetCount(5);
        EXPECT_EQ(f.newFreq[4], 0.0f);
        EXPECT_EQ(f.newFreq[5], 0.0f);
        EXPECT_EQ(*std::max_element(f.group.begin(), f.group.end()), 3);
    }
}

TEST_F(MarkerFactor, OnOrderCutsAtMultiplesOfOneOverN) {
    // Four alleles of 0.25, n = 2: 1, 1, 2, 2.
    TraitChar* m = MakeMarker(4, {1, 2, 3, 4, 4, 3, 2, 1});
    CMarkerFactor f;
    f.Load(doc, *m);
    // Each allele has frequency 0.25. The running total reaches 1/2 at the second allele, which
    // still falls in group 1, and the last two fill group 2.
    f.SetCount(2);
    f.GroupOnOrder();
    EXPECT_EQ(Groups(f), (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_FLOAT_EQ(f.newFreq[1], 0.5f);
}

TEST_F(MarkerFactor, OnOrderFollowsTheNamesNumbersAndLeavesGroupOneEmptyForALargeFirstAllele) {
    // Names 30, 10, 20, 5 on codes 1..4, frequencies 0.1, 0.2, 0.1, 0.6: by name 5 (0.6),
    // 10 (0.2), 20 (0.1), 30 (0.1). n = 4: 0.6 is above 2/4, so group 1 stays empty.
    const std::vector<std::string> names = {"30", "10", "20", "5"};
    TraitChar* m = MakeMarker(4, Repeat({{1, 2}, {2, 4}, {3, 2}, {4, 12}}), &names);
    CMarkerFactor f;
    f.Load(doc, *m);
    EXPECT_EQ(f.n, 4);
    f.GroupOnOrder();
    // By code: 30 and 20 share group 4, 10 is in group 3, and 5 is in group 2. The names are
    // ordered as numbers, so 5 comes before 10, where text order would put 10 first.
    EXPECT_EQ(Groups(f), (std::vector<int32_t>{4, 3, 4, 2}));
    EXPECT_EQ(f.newFreq[1], 0.0f);
    EXPECT_NEAR(f.newFreq[2], 0.6f, 1e-6);
    // Leading spaces and a sign are read, and the number stops at the first non-digit. A name with
    // no leading number gives 0.
    EXPECT_EQ(LeadingInteger("  -12abc"), -12);
    EXPECT_EQ(LeadingInteger("x1"), 0);
}

TEST_F(MarkerFactor, ApplyTranslatesGenotypesAndNamesTheGroups) {
    const std::vector<std::string> names = {"12", "14", "15"};
    // 14/12, 15/15, 12/14, untyped.
    TraitChar* m = MakeMarker(3, {2, 1, 3, 3, 1, 2}, &names);
    CMarkerFactor f;
    f.Load(doc, *m);
    f.SetCount(2);
    EXPECT_EQ(Groups(f), (std::vector<int32_t>{1, 2, 2}));
    // Moving an allele by hand changes its group only; the lines below then list group 1 first,
    // with its alleles in code order.
    f.Assign(3, 1);  // 15 joins 12
    const auto lines = f.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "A1 - 12 (fr.=0.333333)");
    EXPECT_EQ(lines[1].first, "A1 - 15 (fr.=0.333333)");
    EXPECT_EQ(lines[2].first, "A2 - 14 (fr.=0.333333)");
    EXPECT_EQ(f.OriginText(), "Factorized M\r\n1 - 12,15\r\n2 - 14");

    // The source's own name is refused: nothing made, its genotypes kept.
    EXPECT_EQ(f.Apply(doc, "M"), nullptr);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CMarkerFactor::kMsgOwnName});
    // The refused Apply leaves the source column as it was: row 0 still holds 14/12 under the old
    // coding.
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(m->m_nSlot)][0], Code(2, 1, 3));

    TraitChar* t = f.Apply(doc, "F");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_nOriginKind, 5);
    EXPECT_EQ(t->m_strOrigin, "Factorized M\r\n1 - 12,15\r\n2 - 14");
    EXPECT_EQ(t->m_strDescription, "Factorized M");
    const int32_t* col = doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
    // 14/12 -> 2/1 = (2-1) x 2 + 1; 15/15 -> 1/1; 12/14 -> 1/2; missing stays missing.
    EXPECT_EQ(std::vector<int32_t>(col, col + 4), (std::vector<int32_t>{3, 1, 2, 0}));
    EXPECT_EQ(t->Phenotypes->GetName(3), "2/1");
    // Only two group alleles remain in the new locus, one per group, whatever the number of source
    // alleles.
    EXPECT_EQ(t->Loci->GetLocus(0)->m_alleles.m_codes.size(), 2u);
}

}  // namespace
}  // namespace orv
