// The linkage dialogs' marker check and allele frequencies: the kernel state a check
// leaves, its refusals and error question, and frequencies against counts made here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/core/msgbox.h"
#include "models/markercheck.h"
#include "sample/marker_tables.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"
#include "tests/common/test_files.h"

namespace orv {
namespace {

// Copies the entries of a count-prefixed list: list[0] holds how many entries follow, so {2, 5, 7}
// gives {5, 7}. A null list gives an empty vector, which lets tests compare missing lists like
// empty ones.
std::vector<int32_t> Entries(const int32_t* list) {
    if (list == nullptr) return {};
    return std::vector<int32_t>(list + 1, list + 1 + list[0]);
}

// Each test starts and ends with the kernel's marker state released, so pointers a test checks
// cannot be left over from an earlier test. SetUp fills doc with the sample families, and boxes
// records every message box shown during a test.
class LinkageMarkerCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseKernel();
        smptest::MakeFamilies(doc);
    }
    void TearDown() override { ReleaseKernel(); }
    // Sets the marker's codes row by row from genotype names ("" untyped).
    void Type(TraitChar& m, const std::vector<std::string>& genotypes) {
        // The marker's column holds one code per row, in the row order listed above kConsistent;
        // an empty name writes code 0, meaning untyped.
        int32_t* column = doc.ptextmas[static_cast<size_t>(m.m_nSlot)].get();
        for (size_t i = 0; i < genotypes.size(); ++i)
            column[i] = genotypes[i].empty() ? 0 : m.Phenotypes->GetCode(genotypes[i]);
    }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

// Rows: S1 S2 | A1 A2 A3 A4 A5 A6 A7(3x5) A8(6x4) | b1 b2 b3.
const std::vector<std::string> kConsistent = {"1/1", "", "1/2", "2/2", "1/2", "1/2", "1/1", "", "1/1", "2/2",
                                              "1/2", "1/1", "2/1"};

// A consistent diallelic marker passes the check with no message box, and the kernel's genotype
// tables match ones rebuilt here.
TEST_F(LinkageMarkerCheck, ADiallelicMarkerGivesItsTablesInTheKernelsGenotypeOrder) {
    TraitChar* m = doc.MakeMarkerTrait(2, "M2");
    ASSERT_NE(m, nullptr);
    Type(*m, kConsistent);
    std::vector<int32_t> pairs;
    ASSERT_EQ(CheckMarker(doc, *m, pairs), 0);
    EXPECT_TRUE(boxes.Texts().empty());

    // The unordered allele pairs (i, j), i <= j, i in the outer loop.
    std::vector<std::pair<int32_t, int32_t>> genotypes;
    for (int32_t i = 1; i <= 2; ++i)
        for (int32_t j = i; j <= 2; ++j) genotypes.emplace_back(i, j);
    // Two alleles give 2·3/2 = 3 unordered genotypes: 1/1, 1/2 and 2/2.
    ASSERT_EQ(g_nGenotypes, 3);
    // The pairs vector holds two allele indices per genotype, flattened.
    ASSERT_EQ(pairs.size(), 6u);
    for (size_t g = 0; g < genotypes.size(); ++g) {
        // The library numbers the alleles from 0.
        EXPECT_EQ(pairs[2 * g], genotypes[g].first - 1) << g;
        EXPECT_EQ(pairs[2 * g + 1], genotypes[g].second - 1) << g;
    }
    // Mendel by enumeration: each parent passes either allele with probability 1/2.
    ASSERT_NE(g_pGenotypeTransmission, nullptr);
    // The table is indexed (father·3 + mother)·3 + child. For example, father 1/2, mother 1/2 and
    // child 1/2 match on (1,2) and (2,1), which gives 0.5.
    for (size_t f = 0; f < 3; ++f)
        for (size_t mo = 0; mo < 3; ++mo)
            for (size_t c = 0; c < 3; ++c) {
                double p = 0;
                for (int32_t a : {genotypes[f].first, genotypes[f].second})
                    for (int32_t b : {genotypes[mo].first, genotypes[mo].second})
                        if (std::minmax(a, b) == std::minmax(genotypes[c].first, genotypes[c].second)) p += 0.25;
                EXPECT_FLOAT_EQ(g_pGenotypeTransmission[(f * 3 + mo) * 3 + c], static_cast<float>(p)) << f << mo << c;
            }
    // Lists per code: 1/1 -> {0}, 1/2 and 2/1 -> {1}, 2/2 -> {2}; entry 0 lists all.
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[0]), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m->Phenotypes->GetCode("1/1")]), std::vector<int32_t>{0});
    // The order of alleles in the name does not matter: 2/1 maps to the same genotype as 1/2.
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m->Phenotypes->GetCode("2/1")]), std::vector<int32_t>{1});
    EXPECT_EQ(Entries(g_ppPhenotypeGenotypes[m->Phenotypes->GetCode("2/2")]), std::vector<int32_t>{2});
    EXPECT_EQ(g_nMembers, 13);
    ASSERT_NE(g_pMarkerGenotypes, nullptr);
    // Individuals are numbered from 1, so slot 0 comes before the first individual and reads 0.
    EXPECT_EQ(g_pMarkerGenotypes[0], 0);
    EXPECT_EQ(g_pMarkerGenotypes[3], m->Phenotypes->GetCode("1/2"));  // row 2, individual 3
    // The check records the marker's loci as the kernel's current loci.
    EXPECT_EQ(g_pCurrentLoci, m->Loci.get());
    EXPECT_NE(Members, nullptr);

    // Frequencies over the 11 typed: allele 1 copies 2+1+0+1+1+2+2+0+1+2+1 = 13 of 22.
    double out[5] = {-1, -1, -1, -1, -1};
    // The return value is the allele count. Only that many entries are written, so out[2] keeps
    // its -1.
    EXPECT_EQ(ComputeAlleleFrequencies(doc, *m, out), 2);
    EXPECT_DOUBLE_EQ(out[0], 13.0 / 22.0);
    // Allele 2 has the remaining 22 − 13 = 9 copies.
    EXPECT_DOUBLE_EQ(out[1], 9.0 / 22.0);
    EXPECT_DOUBLE_EQ(out[2], -1);

    // Releasing the check empties the pairs and frees the per-marker and family tables.
    ReleaseMarkerCheck(doc, pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(Members, nullptr);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
}

TEST_F(LinkageMarkerCheck, BlanksAroundTheSlashNameTheSameAllelesAndACodeWithoutGenotypeHasNoList) {
    const std::vector<std::string> names = {"a", "b", "c"};
    TraitChar* m = doc.MakeMarkerTrait(3, "M3", &names);
    ASSERT_NE(m, nullptr);
    // Rows A6, b1, b2 and b3 are untyped. This leaves 8 typed individuals and 16 allele copies.
    Type(*m, {"a/b", "", "c/c", "a/a", "a/c", "a/c", "b/b", "", "b/c", "a/c", "", "", ""});
    double plain[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(ComputeAlleleFrequencies(doc, *m, plain), 3);
    // a: 1+2+1+1+1 = 6, b: 1+2+1 = 4, c: 2+1+1+1+1 = 6 of 16.
    EXPECT_DOUBLE_EQ(plain[0], 6.0 / 16);
    EXPECT_DOUBLE_EQ(plain[1], 4.0 / 16);
    EXPECT_DOUBLE_EQ(plain[2], 6.0 / 16);
    // Each name is rewritten with blanks around the slash and trailing blanks, so "a/b" becomes "
    // a / b  ". Identical frequencies afterwards show that the blanks are ignored when alleles are
    // read.
    for (const auto& code : m->Phenotypes->m_codes) {
        const size_t slash = code->m_strName.find('/');
        code->m_strName = " " + code->m_strName.substr(0, slash) + " / " + code->m_strName.substr(slash + 1) + "  ";
    }
    double blanks[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(ComputeAlleleFrequencies(doc, *m, blanks), 3);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(blanks[k], plain[k]) << k;

    // A further code that no genotype record carries.
    TraitChar* two = doc.MakeMarkerTrait(2, "M2");
    ASSERT_NE(two, nullptr);
    // The added code gets a number that no genotype name maps to.
    const int32_t orphan = two->Phenotypes->AddMember("x/y");
    Type(*two, kConsistent);
    std::vector<int32_t> pairs;
    ASSERT_EQ(CheckMarker(doc, *two, pairs), 0);
    // The kernel's code count is the highest code, and that is the orphan.
    ASSERT_EQ(g_nPhenotypeCodes, orphan);
    // The orphan code has no genotype list, while a real code such as 1 has one.
    EXPECT_EQ(g_ppPhenotypeGenotypes[orphan], nullptr);
    EXPECT_NE(g_ppPhenotypeGenotypes[1], nullptr);
}

// A marker with more than one locus is refused, and the tables from the previous successful check
// stay in place.
TEST_F(LinkageMarkerCheck, SeveralLociAreRefusedWithTheKernelUnchanged) {
    TraitChar* first = doc.MakeMarkerTrait(2, "M2");
    TraitChar* hap = doc.MakeMarkerTrait(2, "H");
    ASSERT_TRUE(first && hap);
    Type(*first, kConsistent);
    std::vector<int32_t> pairs;
    ASSERT_EQ(CheckMarker(doc, *first, pairs), 0);
    // The second locus is added after the first check, so only the second call sees a multi-locus
    // marker.
    hap->Loci->AddMember("L2");
    // These pointers are kept so the later checks can show that the refused call neither freed nor
    // rebuilt any table.
    int32_t** lists = g_ppPhenotypeGenotypes;
    int32_t* codes = g_pMarkerGenotypes;
    int32_t** members = Members;
    float* table = g_pGenotypeTransmission;
    // The 9s show that a refused check leaves the caller's pairs as they were.
    std::vector<int32_t> other = {9, 9};
    EXPECT_EQ(CheckMarker(doc, *hap, other), -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This isn't a marker !"});
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(g_ppPhenotypeGenotypes, lists);
    EXPECT_EQ(g_pMarkerGenotypes, codes);
    EXPECT_EQ(Members, members);
    EXPECT_EQ(g_pGenotypeTransmission, table);
    EXPECT_EQ(g_pCurrentLoci, first->Loci.get());
    EXPECT_EQ(other, (std::vector<int32_t>{9, 9}));
}

// After a Mendel error the check asks a yes/no question. The error lists survive only if the
// answer is Yes and the preview callback returns true.
TEST_F(LinkageMarkerCheck, TheErrorQuestionFreesOrKeepsTheErrorLists) {
    struct Case {
        int answer;
        bool previewTakes;
        bool listsKept;
    };
    // The three cases are: No, where the preview is never called and the lists are freed; Yes with
    // the preview accepting, where the lists are kept; and Yes with the preview declining, where
    // the lists are freed.
    for (const Case& c : {Case{IDNO, true, false}, Case{IDYES, true, true}, Case{IDYES, false, false}}) {
        SCOPED_TRACE(c.answer);
        // Each case builds a new document on a released kernel, so error lists from one case
        // cannot count in the next.
        ReleaseKernel();
        boxes.Clear();
        CVesku1Doc d;
        smptest::MakeFamilies(d);
        TraitChar* m = d.MakeMarkerTrait(2, "M2");
        ASSERT_NE(m, nullptr);
        // A3 1/1 x A5 1/1 with child A7 2/2.
        int32_t* column = d.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
        // Column indices are rows: 4 is A3, 6 is A5 and 8 is A7. Two 1/1 parents cannot have a 2/2
        // child.
        column[4] = m->Phenotypes->GetCode("1/1");
        column[6] = m->Phenotypes->GetCode("1/1");
        column[8] = m->Phenotypes->GetCode("2/2");
        std::vector<const TraitChar*> previewed;
        boxes.Answer(c.answer);
        // The preset {7} shows that a failed check does not touch the caller's pairs.
        std::vector<int32_t> pairs = {7};
        EXPECT_EQ(CheckMarker(d, *m, pairs,
                              [&](const TraitChar& t) {
                                  previewed.push_back(&t);
                                  return c.previewTakes;
                              }),
                  -1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Do you wont to view errors ?");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Marker errors");
        EXPECT_EQ(boxes.Boxes()[0].flags & MB_TYPEMASK, static_cast<unsigned>(MB_YESNO));
        // The preview runs once, with the checked marker, and only after a Yes.
        EXPECT_EQ(previewed.size(), c.answer == IDYES ? 1u : 0u);
        if (!previewed.empty()) EXPECT_EQ(previewed[0], m);
        EXPECT_EQ(g_pErrorFathers != nullptr, c.listsKept);
        EXPECT_EQ(g_nErrorCount > 0, c.listsKept);
        if (c.listsKept) {
            // The father A3 is row 4, which makes him individual 5. The mother A5 is row 6,
            // individual 7.
            EXPECT_EQ(g_pErrorFathers[0], 5);  // individual numbers: row + 1
            EXPECT_EQ(g_pErrorMothers[0], 7);
        }
        // Either way the marker's tables are gone and the pairs untouched.
        EXPECT_EQ(Members, nullptr);
        EXPECT_EQ(g_pMarkerGenotypes, nullptr);
        EXPECT_EQ(g_pGenotypeTransmission, nullptr);
        EXPECT_EQ(pairs, std::vector<int32_t>{7});
    }
}

// With nobody typed, each of the A alleles gets 1/A, and slots from A to 4 keep their -1.
TEST_F(LinkageMarkerCheck, NobodyTypedGivesEqualShares) {
    for (int32_t A : {2, 3, 5}) {
        TraitChar* m = doc.MakeMarkerTrait(A, "Empty" + std::to_string(A));
        ASSERT_NE(m, nullptr);
        double out[5] = {-1, -1, -1, -1, -1};
        ASSERT_EQ(ComputeAlleleFrequencies(doc, *m, out), A);
        for (int32_t k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(out[k], k < A ? 1.0 / A : -1.0) << A << " " << k;
    }
}

// Computing frequencies for a second marker does not rebuild or change the family tables left by
// the check of the first marker. Both the pointers and the contents of one member list are
// compared.
TEST_F(LinkageMarkerCheck, FrequenciesLeaveTheKernelsFamiliesInPlace) {
    TraitChar* m = doc.MakeMarkerTrait(2, "M2");
    TraitChar* other = doc.MakeMarkerTrait(3, "M3");
    ASSERT_TRUE(m && other);
    Type(*m, kConsistent);
    std::vector<int32_t> pairs;
    ASSERT_EQ(CheckMarker(doc, *m, pairs), 0);
    int32_t** members = Members;
    int32_t** spouses = Spouses;
    int32_t* global = NuclearGlobNumber;
    const std::vector<int32_t> list3 = Entries(Members[3]);
    double out[5];
    EXPECT_EQ(ComputeAlleleFrequencies(doc, *other, out), 3);
    EXPECT_EQ(Members, members);
    EXPECT_EQ(Spouses, spouses);
    EXPECT_EQ(NuclearGlobNumber, global);
    EXPECT_EQ(Entries(Members[3]), list3);
    // The current loci still belong to the checked marker, not to the one whose frequencies were
    // taken.
    EXPECT_EQ(g_pCurrentLoci, m->Loci.get());
}

TEST_F(LinkageMarkerCheck, TheExampleMarkerCountsAsItsTextFileAndANonMarkerGivesNothing) {
    CVesku1Doc sample;
    ASSERT_TRUE(sample.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
    // The structure is built here only if opening the document did not already make it.
    if (!sample.Work_Array) smptest::BuildStructure(sample);

    // Allele copies in the D1M1 column of the text the sample was imported from.
    std::ifstream in(orv_test::ExampleCopy("example.txt"));
    ASSERT_TRUE(in.good());
    std::string line;
    // The first line is a header and is skipped.
    std::getline(in, line);
    std::map<std::string, int> copies;
    int typed = 0;
    while (std::getline(in, line)) {
        // Lines ending in CRLF lose the carriage return, so the last field compares cleanly.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
        // The tenth field holds D1M1. Rows that are too short or untyped are not counted.
        if (fields.size() < 10 || fields[9].empty()) continue;
        const size_t slash = fields[9].find('/');
        // Both alleles on either side of the slash are counted, so each typed individual adds two
        // copies.
        ++copies[fields[9].substr(0, slash)];
        ++copies[fields[9].substr(slash + 1)];
        ++typed;
    }
    ASSERT_GT(typed, 0);

    const int32_t key = sample.FindTraitKey("D1M1");
    ASSERT_GE(key, 0);
    TraitChar* d1m1 = sample.GetTrait(key);
    ASSERT_NE(d1m1, nullptr);
    double out[5] = {0, 0, 0, 0, 0};
    const int32_t A = ComputeAlleleFrequencies(sample, *d1m1, out);
    // The number of distinct allele names in the text must equal the returned allele count.
    ASSERT_EQ(A, static_cast<int32_t>(copies.size()));
    const CCharCodeList& alleles = d1m1->Loci->GetLocus(0)->m_alleles;
    int32_t j = 0;
    // Frequencies come out in allele-code order, skipping codes without a name. For that reason j
    // advances only for named codes, while a runs over every code.
    for (int32_t a = 1; a <= alleles.m_nMaxCode; ++a) {
        const std::string name = alleles.GetName(a);
        if (name.empty()) continue;
        EXPECT_DOUBLE_EQ(out[j], copies[name] / (2.0 * typed)) << name;
        ++j;
    }

    TraitChar* height = sample.GetTrait(sample.FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    double untouched[5] = {-3, -3, -3, -3, -3};
    // A trait that is not a marker returns 0 and writes nothing into out.
    EXPECT_EQ(ComputeAlleleFrequencies(sample, *height, untouched), 0);
    for (double v : untouched) EXPECT_EQ(v, -3);
}

}  // namespace
}  // namespace orv
