// The haplotype recovery against phases enumerated by brute force on single nuclear families,
// and its tables, names, codes and failure paths worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/progress.h"
#include "framework/core/tempdir.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"
#include "traits/haplotypes.h"

namespace orv {
namespace {

using Pair = std::pair<int32_t, int32_t>;  // unordered haplotype pair, first <= second

// One member's genotypes: alleles (1-based) of marker 1 and of marker 2.
struct Typed {
    int32_t a1, a2, b1, b2;
};

struct Family {
    Typed father, mother;
    std::vector<Typed> children;
};

// ---- The brute force, written from the rules of inheritance alone.
struct Enumeration {
    int32_t A1;
    int32_t Hap(int32_t a, int32_t b) const { return (b - 1) * A1 + (a - 1); }
    int32_t AlleleA(int32_t h) const { return h % A1 + 1; }
    int32_t AlleleB(int32_t h) const { return h / A1 + 1; }
    static Pair Sorted(int32_t x, int32_t y) { return {std::min(x, y), std::max(x, y)}; }

    // The phases of a typed member.
    std::set<Pair> Phases(const Typed& t) const {
        return {Sorted(Hap(t.a1, t.b1), Hap(t.a2, t.b2)), Sorted(Hap(t.a1, t.b2), Hap(t.a2, t.b1))};
    }
    // What a parent of this phase can pass on, with or without recombination.
    std::set<int32_t> Passed(const Pair& p, bool recombinants) const {
        std::set<int32_t> out = {p.first, p.second};
        if (recombinants) {
            out.insert(Hap(AlleleA(p.first), AlleleB(p.second)));
            out.insert(Hap(AlleleA(p.second), AlleleB(p.first)));
        }
        return out;
    }
    // Allowed pairs per member (father, mother, children...), from every assignment of phases
    // without recombination, or with it when none exists.
    std::vector<std::set<Pair>> Allowed(const Family& f) const {
        for (bool recombinants : {false, true}) {
            std::vector<std::set<Pair>> allowed(2 + f.children.size());
            bool any = false;
            for (const Pair& fp : Phases(f.father))
                for (const Pair& mp : Phases(f.mother)) {
                    const std::set<int32_t> tf = Passed(fp, recombinants), tm = Passed(mp, recombinants);
                    std::vector<std::set<Pair>> options(f.children.size());
                    bool all = true;
                    for (size_t c = 0; c < f.children.size(); ++c) {
                        for (const Pair& cp : Phases(f.children[c]))
                            if ((tf.count(cp.first) && tm.count(cp.second)) || (tf.count(cp.second) && tm.count(cp.first)))
                                options[c].insert(cp);
                        all = all && !options[c].empty();
                    }
                    if (!all) continue;
                    any = true;
                    allowed[0].insert(fp);
                    allowed[1].insert(mp);
                    for (size_t c = 0; c < options.size(); ++c) allowed[2 + c].insert(options[c].begin(), options[c].end());
                }
            if (any) return allowed;
        }
        return std::vector<std::set<Pair>>(2 + f.children.size());
    }
};

// ---- Random families: parents of random phases, children by transmission with a
// recombinant now and then.
Family RandomFamily(std::mt19937& rng, int32_t A1, int32_t A2) {
    auto allele = [&](int32_t A) { return static_cast<int32_t>(1 + rng() % static_cast<uint32_t>(A)); };
    struct Haps {
        int32_t a[2], b[2];
    };
    auto parent = [&] { return Haps{{allele(A1), allele(A1)}, {allele(A2), allele(A2)}}; };
    const Haps father = parent(), mother = parent();
    auto pass = [&](const Haps& p, int32_t& a, int32_t& b) {
        const int k = static_cast<int>(rng() % 2);
        a = p.a[k];
        b = rng() % 12 == 0 ? p.b[1 - k] : p.b[k];  // a recombinant now and then
    };
    Family f;
    f.father = {father.a[0], father.a[1], father.b[0], father.b[1]};
    f.mother = {mother.a[0], mother.a[1], mother.b[0], mother.b[1]};
    const int children = 2 + static_cast<int>(rng() % 3);
    for (int c = 0; c < children; ++c) {
        Typed t{};
        pass(father, t.a1, t.b1);
        pass(mother, t.a2, t.b2);
        f.children.push_back(t);
    }
    return f;
}

std::string Name(int32_t h, int32_t A1, const std::vector<std::string>& names1, const std::vector<std::string>& names2) {
    return names1[static_cast<size_t>(h % A1)] + "|" + names2[static_cast<size_t>(h / A1)];
}

class HaplotypeRecovery : public ::testing::Test {
protected:
    void TearDown() override { ReleaseKernel(); }

    // The families as pedigrees F1, F2, ...: father "1", mother "2", children "3", ...
    static void AddFamilies(CVesku1Doc& doc, const std::vector<Family>& families) {
        int32_t ped = 0;
        for (const Family& f : families) {
            ++ped;
            const std::string code = "F" + std::to_string(ped);
            smptest::AddPerson(doc, code, "1", "", "", 1, 1, ped, 1, 0, 0);
            smptest::AddPerson(doc, code, "2", "", "", 2, 1, ped, 2, 0, 0);
            for (size_t c = 0; c < f.children.size(); ++c)
                smptest::AddPerson(doc, code, std::to_string(c + 3), "1", "2", 1 + static_cast<int32_t>(c % 2), 1, ped,
                                   static_cast<int32_t>(c) + 3, 1, 2);
            smptest::AddPedigree(doc, code, 2 + static_cast<int32_t>(f.children.size()));
        }
        smptest::BuildStructure(doc);
    }
    // Marker columns with the genotypes written in either order (both spellings occur).
    static std::pair<TraitChar*, TraitChar*> AddMarkers(CVesku1Doc& doc, const std::vector<Family>& families, int32_t A1, int32_t A2,
                                                 const std::vector<std::string>& names1,
                                                 const std::vector<std::string>& names2, std::mt19937& rng) {
        TraitChar* m1 = doc.MakeMarkerTrait(A1, "M1", &names1);
        TraitChar* m2 = doc.MakeMarkerTrait(A2, "M2", &names2);
        int32_t* c1 = doc.ptextmas[static_cast<size_t>(m1->m_nSlot)].get();
        int32_t* c2 = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
        int32_t row = 0;
        auto put = [&](const Typed& t) {
            const bool swap1 = rng() % 2 == 0, swap2 = rng() % 2 == 0;
            c1[row] = swap1 ? (t.a2 - 1) * A1 + t.a1 : (t.a1 - 1) * A1 + t.a2;
            c2[row] = swap2 ? (t.b2 - 1) * A2 + t.b1 : (t.b1 - 1) * A2 + t.b2;
            ++row;
        };
        for (const Family& f : families) {
            put(f.father);
            put(f.mother);
            for (const Typed& c : f.children) put(c);
        }
        return {m1, m2};
    }
    static std::string GenotypeAt(const CVesku1Doc& doc, const TraitChar& t, int32_t row) {
        const int32_t code = doc.ptextmas[static_cast<size_t>(t.m_nSlot)][row];
        return code < 1 ? std::string() : t.Phenotypes->GetName(code);
    }

    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

TEST_F(HaplotypeRecovery, MatchesPhaseEnumeration) {
    std::mt19937 rng(20261213);
    const std::vector<std::string> digits = {"1", "2", "3"}, letters = {"A", "B", "C"};
    for (const auto& [A1, A2] : {std::pair{2, 3}, std::pair{3, 2}, std::pair{2, 2}}) {
        SCOPED_TRACE(std::to_string(A1) + " x " + std::to_string(A2));
        ReleaseKernel();
        CVesku1Doc doc;
        std::vector<Family> families;
        for (int k = 0; k < 80; ++k) families.push_back(RandomFamily(rng, A1, A2));
        AddFamilies(doc, families);
        const std::vector<std::string> names1(digits.begin(), digits.begin() + A1), names2(letters.begin(), letters.begin() + A2);
        auto [m1, m2] = AddMarkers(doc, families, A1, A2, names1, names2, rng);
        ASSERT_TRUE(RecoverHaplotypes(doc, "H0", 0, m1, m2, nullptr, nullptr));
        ASSERT_TRUE(RecoverHaplotypes(doc, "H1", 1, m1, m2, nullptr, nullptr));
        EXPECT_EQ(g_nLocusMode, 0);
        const TraitChar* h0 = doc.GetTrait(doc.FindTraitKey("H0"));
        const TraitChar* h1 = doc.GetTrait(doc.FindTraitKey("H1"));
        ASSERT_NE(h0, nullptr);
        ASSERT_NE(h1, nullptr);

        const Enumeration e{A1};
        int32_t row = 0, resolved = 0, ambiguous = 0;
        for (const Family& f : families) {
            const std::vector<std::set<Pair>> allowed = e.Allowed(f);
            ASSERT_FALSE(allowed[0].empty());  // the families carry no Mendelian error
            for (const std::set<Pair>& pairs : allowed) {
                std::string want;
                if (pairs.size() == 1)
                    want = Name(pairs.begin()->first, A1, names1, names2) + "/" + Name(pairs.begin()->second, A1, names1, names2);
                EXPECT_EQ(GenotypeAt(doc, *h0, row), want) << "row " << row;
                (want.empty() ? ambiguous : resolved) += 1;
                // Mode 1 keeps what mode 0 found and resolves only to an allowed pair.
                const std::string got1 = GenotypeAt(doc, *h1, row);
                if (!want.empty()) {
                    EXPECT_EQ(got1, want) << "row " << row;
                }
                if (!got1.empty()) {
                    bool listed = false;
                    for (const Pair& p : pairs)
                        listed = listed || got1 == Name(p.first, A1, names1, names2) + "/" + Name(p.second, A1, names1, names2);
                    EXPECT_TRUE(listed) << "row " << row << " " << got1;
                }
                ++row;
            }
        }
        // Both kinds of member occur, so the comparison means something.
        EXPECT_GT(resolved, 20);
        EXPECT_GT(ambiguous, 5);
    }
}

// The fixture of two diallelic markers, alleles 1, 2 and A, B: H = 4, G2 = 10.
TEST_F(HaplotypeRecovery, TwoDiallelicMarkersListTheirTwoLocusGenotypes) {
    smptest::MakeTrio(doc);
    const std::vector<std::string> n1 = {"1", "2"}, n2 = {"A", "B"};
    TraitChar* m1 = doc.MakeMarkerTrait(2, "M1", &n1);
    TraitChar* m2 = doc.MakeMarkerTrait(2, "M2", &n2);
    // Codes 1 = 1/1, 2 = 1/2, 3 = 2/1 (the second spelling of 1/2), 4 = 2/2.
    const std::vector<int32_t> pairs1 = PhenotypeAllelePairs(*m1);
    EXPECT_EQ(pairs1, (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 1, 2, 2, 2}));
    const TwoLocusLists lists = BuildTwoLocusLists(2, pairs1, 2, PhenotypeAllelePairs(*m2));
    ASSERT_EQ(lists.P1, 5);
    ASSERT_EQ(lists.P2, 5);
    EXPECT_EQ(lists.List(0, 0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Genotypes (0,0) (0,1) (0,2) (0,3) (1,1) (1,2) (1,3) (2,2) (2,3) (3,3) are 0..9.
    EXPECT_EQ(lists.List(2, 2), (std::vector<int32_t>{3, 5}));  // 1/2 with A/B: 1|A 2|B or 2|A 1|B
    EXPECT_EQ(lists.List(3, 3), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(lists.List(1, 1), (std::vector<int32_t>{0}));      // 1|A twice
    EXPECT_EQ(lists.List(2, 0), (std::vector<int32_t>{1, 3, 5, 8}));  // 1/2 at marker 1, any B
    EXPECT_EQ(lists.List(0, 4), (std::vector<int32_t>{7, 8, 9}));   // B/B
    EXPECT_EQ(lists.List(4, 1), (std::vector<int32_t>{4}));          // 2/2 with A/A: 2|A twice

    // The trio 1/2 A/B x 1/1 A/A with a child 2/1 B/A.
    int32_t* c1 = doc.ptextmas[static_cast<size_t>(m1->m_nSlot)].get();
    int32_t* c2 = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
    c1[0] = 2, c2[0] = 2;  // father 1/2, A/B
    c1[1] = 1, c2[1] = 1;  // mother 1/1, A/A
    c1[2] = 3, c2[2] = 3;  // child 2/1, B/A
    ASSERT_TRUE(RecoverHaplotypes(doc, "H", 0, m1, m2, nullptr, nullptr));
    const TraitChar* h = doc.traitList.back().get();
    // The child got 1|A from the mother, so 2|B from the father: his phase is 1|A, 2|B.
    EXPECT_EQ(GenotypeAt(doc, *h, 0), "1|A/2|B");
    EXPECT_EQ(GenotypeAt(doc, *h, 1), "1|A/1|A");
    EXPECT_EQ(GenotypeAt(doc, *h, 2), "1|A/2|B");
    // Codes from the last individual back: the child's genotype is code 1, the mother's 2.
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(h->m_nSlot)][2], 1);
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(h->m_nSlot)][1], 2);
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(h->m_nSlot)][0], 1);
    // The used haplotypes in index order: 1|A (0), 2|B (3).
    const CCharCodeList& alleles = h->Loci->GetLocus(0)->m_alleles;
    ASSERT_EQ(alleles.m_codes.size(), 2u);
    EXPECT_EQ(alleles.GetName(1), "1|A");
    EXPECT_EQ(alleles.GetName(2), "2|B");
    EXPECT_EQ(h->Loci->GetLocus(0)->m_strName, "Marker");
    EXPECT_EQ(h->m_strOrigin, "Haplotypes from markerss  M1 M2");
    EXPECT_EQ(h->m_nOriginKind, 5);
    EXPECT_EQ(h->m_nType, TraitChar::kMarker);
    EXPECT_EQ(h->m_nGridColumn, h->m_nNumber + 5);
    // The genotype records are matched to the codes: 1|A/2|B is record (0,1).
    EXPECT_EQ(h->Loci->m_records[3 * 1 + 2], 1);
    EXPECT_EQ(h->Loci->m_records[3 * 0 + 2], 2);
    EXPECT_EQ(g_nLocusMode, 0);
}

TEST_F(HaplotypeRecovery, NamesTakeMarkerOneFirstAndTheLowerIndexFirst) {
    smptest::MakeTrio(doc);
    // Marker 1 alleles 12, 5; marker 2 alleles 3, 7. Haplotypes: 12|3 (0), 5|3 (1), 12|7 (2), 5|7 (3).
    const std::vector<std::string> n1 = {"12", "5"}, n2 = {"3", "7"};
    TraitChar* m1 = doc.MakeMarkerTrait(2, "M1", &n1);
    TraitChar* m2 = doc.MakeMarkerTrait(2, "M2", &n2);
    int32_t* c1 = doc.ptextmas[static_cast<size_t>(m1->m_nSlot)].get();
    int32_t* c2 = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
    // The child shows the father's phase: 12|3 (haplotype 0) and 5|7 (haplotype 3).
    c1[0] = 2, c2[0] = 2;  // father 12/5, 3/7
    c1[1] = 4, c2[1] = 4;  // mother 5/5, 7/7
    c1[2] = 3, c2[2] = 3;  // child 5/12, 7/3: 12|3 from the father, 5|7 from the mother
    ASSERT_TRUE(RecoverHaplotypes(doc, "H", 1, m1, m2, nullptr, nullptr));
    const TraitChar* h = doc.traitList.back().get();
    EXPECT_EQ(GenotypeAt(doc, *h, 0), "12|3/5|7");
    EXPECT_EQ(GenotypeAt(doc, *h, 1), "5|7/5|7");
    EXPECT_EQ(GenotypeAt(doc, *h, 2), "12|3/5|7");
    EXPECT_EQ(h->m_strOrigin, "Haplotypes from markerss  M1 M2\r\nAmbiguous haplotypes recovered");
}

TEST_F(HaplotypeRecovery, TargetWithoutFirstMarkerIsCleared) {
    smptest::MakeTrio(doc);
    TraitChar* target = doc.MakeMarkerTrait(2, "Haplotype");
    int32_t* col = doc.ptextmas[static_cast<size_t>(target->m_nSlot)].get();
    col[0] = 1, col[1] = 2, col[2] = 4;
    const size_t traits = doc.traitList.size();
    EXPECT_TRUE(RecoverHaplotypes(doc, "ignored", 0, nullptr, nullptr, target, nullptr));
    EXPECT_EQ(std::vector<int32_t>(col, col + 3), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(target->Phenotypes->m_codes.size(), 4u);  // nothing else changes
    EXPECT_EQ(g_nLocusMode, 0);
}

TEST_F(HaplotypeRecovery, TargetIsRewrittenInItsSlot) {
    smptest::MakeTrio(doc);
    TraitChar* m1 = doc.MakeMarkerTrait(2, "M1");
    TraitChar* m2 = doc.MakeMarkerTrait(2, "M2");
    TraitChar* target = doc.MakeMarkerTrait(3, "Haplotype");
    const int32_t slot = target->m_nSlot;
    int32_t* c1 = doc.ptextmas[static_cast<size_t>(m1->m_nSlot)].get();
    int32_t* c2 = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
    for (int i = 0; i < 3; ++i) c1[i] = 1, c2[i] = 4;  // everyone 1/1, 2/2
    const size_t traits = doc.traitList.size();
    ASSERT_TRUE(RecoverHaplotypes(doc, "ignored", 0, m1, m2, target, nullptr));
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(target->m_nSlot, slot);
    ASSERT_EQ(target->Phenotypes->m_codes.size(), 1u);
    EXPECT_EQ(target->Phenotypes->GetName(1), "1|2/1|2");
    EXPECT_EQ(GenotypeAt(doc, *target, 2), "1|2/1|2");
}

TEST_F(HaplotypeRecovery, RefusalsLeaveTheKernelInOneMarkerMode) {
    smptest::MakeTrio(doc);
    TraitChar* m1 = doc.MakeMarkerTrait(2, "M1");
    TraitChar* m2 = doc.MakeMarkerTrait(2, "M2");
    // An unwritable report: a folder in the report file's place.
    const std::string path = GenresPath();
    ASSERT_FALSE(path.empty());
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    const size_t traits = doc.traitList.size();
    EXPECT_FALSE(RecoverHaplotypes(doc, "H", 0, m1, m2, nullptr, nullptr));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot write the file " + path + " !"});
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(g_nLocusMode, 0);
    std::filesystem::remove(path);

    // A full text-code store: the store's message, nothing made, the kernel untouched.
    boxes.Clear();
    std::vector<int32_t> filled;
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (!doc.ptextmas[static_cast<size_t>(s)]) {
            doc.ptextmas[static_cast<size_t>(s)] = std::make_unique<int32_t[]>(4);
            filled.push_back(s);
        }
    EXPECT_FALSE(RecoverHaplotypes(doc, "H", 0, m1, m2, nullptr, nullptr));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CVesku1Doc::kMsgNoTextColumn});
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_TRUE(KernelIsEmpty());
    for (int32_t s : filled) doc.ptextmas[static_cast<size_t>(s)].reset();
    // And after a pass that ran.
    EXPECT_TRUE(RecoverHaplotypes(doc, "H", 1, m1, m2, nullptr, nullptr));
    EXPECT_EQ(g_nLocusMode, 0);
    EXPECT_EQ(g_pMarkerGenotypes2, nullptr);
    EXPECT_EQ(g_pHaplotypePairs, nullptr);
    EXPECT_EQ(g_pProgressCtrl, nullptr);
}

TEST_F(HaplotypeRecovery, FourByFourAllelesWorkWithoutATable) {
    // 16 haplotypes, 136 genotypes: 136^3 is above the bound, so no table; 3 x 4 has one.
    EXPECT_EQ(BuildTransmissionTable(4, 4, 0.01f).data, nullptr);
    EXPECT_NE(BuildTransmissionTable(3, 4, 0.01f).data, nullptr);
    smptest::MakeTrio(doc);
    const std::vector<std::string> n1 = {"1", "2", "3", "4"}, n2 = {"a", "b", "c", "d"};
    TraitChar* m1 = doc.MakeMarkerTrait(4, "M1", &n1);
    TraitChar* m2 = doc.MakeMarkerTrait(4, "M2", &n2);
    int32_t* c1 = doc.ptextmas[static_cast<size_t>(m1->m_nSlot)].get();
    int32_t* c2 = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
    c1[0] = (1 - 1) * 4 + 2, c2[0] = (1 - 1) * 4 + 2;  // father 1/2, a/b
    c1[1] = (3 - 1) * 4 + 4, c2[1] = (3 - 1) * 4 + 4;  // mother 3/4, c/d
    c1[2] = (1 - 1) * 4 + 3, c2[2] = (1 - 1) * 4 + 3;  // child 1/3, a/c
    ASSERT_TRUE(RecoverHaplotypes(doc, "H", 0, m1, m2, nullptr, nullptr));
    const TraitChar* h = doc.traitList.back().get();
    // The child's 1|a came from the father and 3|c from the mother, without recombination.
    EXPECT_EQ(GenotypeAt(doc, *h, 0), "1|a/2|b");
    EXPECT_EQ(GenotypeAt(doc, *h, 1), "3|c/4|d");
    EXPECT_EQ(GenotypeAt(doc, *h, 2), "1|a/3|c");
}

TEST_F(HaplotypeRecovery, ProgressEndsAtTheCellCount) {
    struct Bar : CProgressCtrl {
        int32_t upper = -1, last = -1;
        void SetRange(int32_t, int32_t u) override { upper = u; }
        void SetPos(int32_t p) override { last = p; }
    } bar;
    const std::vector<int32_t> pairs(2 * 5, 1);
    BuildTwoLocusLists(2, pairs, 2, std::vector<int32_t>(2 * 3, 1), &bar);
    EXPECT_EQ(bar.upper, 15);
    EXPECT_EQ(bar.last, 15);
}

}  // namespace
}  // namespace orv
