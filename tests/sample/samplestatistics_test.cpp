#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "sample/statistics.h"
#include "smp_fixture.h"

namespace {

using orv::RelativePair;

// A nuclear family as the work arrays record it: parents and children by member number
// (1-based within the pedigree).
struct Family {
    int32_t father, mother;
    std::vector<int32_t> children;
};
struct Pedigree {
    int32_t size;
    std::vector<Family> families;
};

// Lays pedigrees out the way the work arrays hold them: ins, icvl and ncv records
// (children + 2, pivot, father, mother, children). The pivot is not read here.
struct Layout {
    std::vector<int32_t> ins, icvl, ncv;
    orv::PedigreeStructure View() const {
        return {ins.data(), ins.size(), icvl.data(), icvl.size(), ncv.data(), ncv.size()};
    }
};

Layout MakeLayout(const std::vector<Pedigree>& peds, int32_t singles = 0) {
    Layout l;
    const int32_t P = static_cast<int32_t>(peds.size());
    l.ins = {P, singles};
    l.icvl = {P, 0};
    for (const Pedigree& p : peds) {
        l.ins.push_back(l.ins.back() + p.size);
        for (const Family& f : p.families) {
            l.ncv.push_back(static_cast<int32_t>(f.children.size()) + 2);
            l.ncv.push_back(f.father);
            l.ncv.push_back(f.father);
            l.ncv.push_back(f.mother);
            l.ncv.insert(l.ncv.end(), f.children.begin(), f.children.end());
        }
        l.icvl.push_back(static_cast<int32_t>(l.ncv.size()));
    }
    return l;
}

struct Expected {
    int32_t m1, m2, d1, d2, shared;
    float coefficient;
};

std::vector<Expected> Records(const orv::CRelativePairs& pairs, size_t k) {
    std::vector<Expected> out;
    for (int32_t r = 0; r < pairs.Count(k); ++r) {
        const RelativePair& p = pairs.List(k)[r];
        const orv::RelativeGenerations g = orv::Generations(p);
        out.push_back({p.member1, p.member2, g.distance1, g.distance2, g.shared, p.coefficient});
    }
    return out;
}

void ExpectRecords(const std::vector<Expected>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(got[r].m1, want[r].m1);
        EXPECT_EQ(got[r].m2, want[r].m2);
        EXPECT_EQ(got[r].d1, want[r].d1);
        EXPECT_EQ(got[r].d2, want[r].d2);
        EXPECT_EQ(got[r].shared, want[r].shared);
        EXPECT_EQ(got[r].coefficient, want[r].coefficient);  // exact powers of two
    }
}

TEST(SampleStatistics, RelativePairRecordIsTheSixteenByteLayoutTheLibraryReads) {
    static_assert(offsetof(RelativePair, member1) == 0);
    static_assert(offsetof(RelativePair, member2) == 4);
    static_assert(offsetof(RelativePair, kind) == 8);
    static_assert(offsetof(RelativePair, coefficient) == 12);
    static_assert(sizeof(RelativePair) == 16);
    // The generation counts are the bytes 8 (distance1), 9 (distance2) and 10 (shared) of
    // the record, whatever the machine's byte order; byte 11 is zero.
    RelativePair p{};
    p.kind = orv::PackGenerations({3, 1, 2});
    unsigned char bytes[sizeof p];
    std::memcpy(bytes, &p, sizeof p);
    EXPECT_EQ(bytes[8], 3);
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[10], 2);
    EXPECT_EQ(bytes[11], 0);
    const orv::RelativeGenerations g = orv::Generations(p);
    EXPECT_EQ(g.distance1, 3);
    EXPECT_EQ(g.distance2, 1);
    EXPECT_EQ(g.shared, 2);
}

// Pairs of the kinds of relatives, members given 0-based, worked out by hand from the
// pedigree drawings in the comments.
TEST(SampleStatistics, RelativePairRecordsOfTheKindsOfRelatives) {
    struct Case {
        const char* name;
        Pedigree pedigree;
        std::vector<Expected> records;
    };
    const Case cases[] = {
        // 1 x 2 -> 3; 3 x 4 -> 5: grandchild 5 with grandparents 1 and 2.
        {"grandparents", {5, {{1, 2, {3}}, {3, 4, {5}}}},
         {{4, 0, 2, 0, 1, 0.25f}, {4, 1, 2, 0, 1, 0.25f}}},
        // 1 x 2 -> 4; 1 x 3 -> 5: half-sibs 4 and 5 through their father.
        {"half-sibs", {5, {{1, 2, {4}}, {1, 3, {5}}}}, {{3, 4, 1, 1, 1, 0.25f}}},
        // 1 x 2 -> 3, 4 (sisters); 3 x 5 -> 7; 4 x 6 -> 8: aunts and nieces, first cousins.
        {"aunts and cousins", {8, {{1, 2, {3, 4}}, {5, 3, {7}}, {6, 4, {8}}}},
         {{6, 0, 2, 0, 1, 0.25f},
          {7, 0, 2, 0, 1, 0.25f},
          {6, 1, 2, 0, 1, 0.25f},
          {7, 1, 2, 0, 1, 0.25f},
          {7, 2, 2, 1, 2, 0.25f},
          {6, 3, 2, 1, 2, 0.25f},
          {6, 7, 2, 2, 2, 0.125f}}},
        // 1 x 2 -> 4; 1 x 3 -> 5; 4 x 6 -> 8; 5 x 7 -> 9: half-uncles and half-cousins.
        {"half-cousins", {9, {{1, 2, {4}}, {1, 3, {5}}, {4, 6, {8}}, {5, 7, {9}}}},
         {{7, 0, 2, 0, 1, 0.25f},
          {8, 0, 2, 0, 1, 0.25f},
          {7, 1, 2, 0, 1, 0.25f},
          {8, 2, 2, 0, 1, 0.25f},
          {3, 4, 1, 1, 1, 0.25f},
          {8, 3, 2, 1, 1, 0.125f},
          {7, 4, 2, 1, 1, 0.125f},
          {7, 8, 2, 2, 1, 0.0625f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l = MakeLayout({c.pedigree});
        orv::SampleStatistics s;
        orv::ComputeRelativePairs(l.View(), 1, s);
        ExpectRecords(Records(s.pairs, 0), c.records);
        int32_t largest = 0;
        for (const Expected& e : c.records) largest = std::max(largest, e.d1);
        EXPECT_EQ(s.largestDistance, largest);
    }
}

TEST(SampleStatistics, NuclearFamiliesAloneGiveNoPairsAndNoText) {
    Layout l = MakeLayout({{4, {{1, 2, {3, 4}}}}, {3, {{1, 2, {3}}}}});
    orv::SampleStatistics s;
    orv::ComputeRelativePairs(l.View(), 2, s);
    EXPECT_EQ(s.largestDistance, 0);
    ASSERT_NE(s.pairs.Counts(), nullptr);
    ASSERT_NE(s.pairs.Lists(), nullptr);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(s.pairs.Counts()[k], 0);
        EXPECT_EQ(s.pairs.Lists()[k], nullptr);
    }
    EXPECT_EQ(s.nuclearFamilies, 2);
    EXPECT_EQ(s.founders, 4);
    EXPECT_EQ(orv::FormatSampleStatistics(s, 7, 0, 2), "");
}

// Statistics texts worked out by hand from the tallies of the pairs above.
TEST(SampleStatistics, StatisticsTextOfMultiGenerationSamples) {
    struct Case {
        const char* name;
        Pedigree pedigree;
        int32_t singles;
        std::string text;
    };
    const std::string head = "  RELATIVE PAIRS\r\nParent-offspring\t8\r\n";
    const Case cases[] = {
        // Grandparents, their two children with their spouses, one grandchild of each.
        {"two branches", {8, {{1, 2, {3, 4}}, {3, 5, {7}}, {6, 4, {8}}}}, 0,
         "Individuals\t8\tSingle ind.\t0\r\nPedigrees\t1\tNuclear ped.\t3\r\nFounders\t4\r\n" + head +
             "Siblings\t1\tHalf-sibs\t0\r\nCousins\t1\tG.parents / G.sons\t4\r\nUncle / Nephew  \t2\r\n"},
        // Half-sibs through a father, each with a child by a founder spouse.
        {"half branches", {9, {{1, 2, {4}}, {1, 3, {5}}, {4, 6, {8}}, {5, 7, {9}}}}, 0,
         "Individuals\t9\tSingle ind.\t0\r\nPedigrees\t1\tNuclear ped.\t4\r\nFounders\t5\r\n" + head +
             "Siblings\t0\tHalf-sibs\t1\r\nHalf-cous.\t1\r\nG.parents / G.sons\t4\r\nUncle / Half-Nephew\t2\r\n"},
        // Four generations on one line (1 x 2 -> 3, 8; 3 x 4 -> 5; 5 x 6 -> 7) after two single
        // individuals: great-grandparents, and the great-uncle 8 of 7 shown with the cousin prefix.
        {"four generations", {8, {{1, 2, {3, 8}}, {3, 4, {5}}, {5, 6, {7}}}}, 2,
         "Individuals\t10\tSingle ind.\t2\r\nPedigrees\t1\tNuclear ped.\t3\r\nFounders\t4\r\n" + head +
             "Siblings\t1\tHalf-sibs\t0\r\nG.parents / G.sons\t4\r\nG-G.parents / G-G.sons\t2\r\n"
             "Uncle / Nephew  \t1\r\nCous. G.parents / G.sons\t1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l = MakeLayout({c.pedigree}, c.singles);
        orv::SampleStatistics s;
        orv::ComputeRelativePairs(l.View(), 1, s);
        EXPECT_EQ(orv::FormatSampleStatistics(s, c.singles + c.pedigree.size, c.singles, 1), c.text);
    }
}

TEST(SampleStatistics, CorruptRecordsAreSkippedNotFollowed) {
    // Member numbers outside the pedigree, a record running past its pedigree's end and a
    // structure shorter than the pedigree list: nothing is read out of bounds.
    Layout l;
    l.ins = {2, 0, 3, 6};
    l.icvl = {2, 0, 5, 9};
    l.ncv = {3, 1, 1, 9, 3, /* pedigree 2 */ 7, 1, 1, 2};
    orv::SampleStatistics s;
    orv::ComputeRelativePairs(l.View(), 5, s);
    EXPECT_EQ(s.pairs.PedigreeCount(), 5u);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(s.pairs.Count(k), 0);

    // Parents in a loop (1 a child of 2 x 3, 2 a child of 1 x 3): the ancestor tables stop
    // at their limits instead of growing for ever.
    Layout loop = MakeLayout({{4, {{2, 3, {1}}, {1, 3, {2, 4}}}}});
    orv::SampleStatistics ls;
    orv::ComputeRelativePairs(loop.View(), 1, ls);
    EXPECT_EQ(ls.pairs.PedigreeCount(), 1u);
    EXPECT_LE(ls.largestDistance, orv::kMaxAncestorGenerations);
}

// The document's statistics of the two-branch pedigree after two single individuals and
// before a trio, counted by hand: 4 + 1 nuclear families, founders 4 + 2, parent-offspring
// pairs 8 + 2; in pedigree A four grandparent pairs, two aunt/uncle pairs and one pair of
// first cousins.
TEST(SampleStatistics, DocumentStatisticsOfAMultiGenerationSample) {
    orv::CVesku1Doc doc;
    orv::smptest::MakeFamilies(doc);
    doc.ComputeStatistics();
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);
    EXPECT_EQ(doc.m_strStatistics,
              "Individuals\t13\tSingle ind.\t2\r\nPedigrees\t2\tNuclear ped.\t4\r\nFounders\t6\r\n"
              "  RELATIVE PAIRS\r\nParent-offspring\t10\r\nSiblings\t1\tHalf-sibs\t0\r\n"
              "Cousins\t1\tG.parents / G.sons\t4\r\nUncle / Nephew  \t2\r\n");
    EXPECT_EQ(doc.m_nMaxRelationDistance, 2);
    ASSERT_NE(doc.relativePairs.Counts(), nullptr);
    EXPECT_EQ(doc.relativePairs.Counts()[0], 7);
    EXPECT_EQ(doc.relativePairs.Counts()[1], 0);
    EXPECT_EQ(doc.relativePairs.Lists()[1], nullptr);
    ExpectRecords(Records(doc.relativePairs, 0), {{6, 0, 2, 0, 1, 0.25f},
                                                  {7, 0, 2, 0, 1, 0.25f},
                                                  {6, 1, 2, 0, 1, 0.25f},
                                                  {7, 1, 2, 0, 1, 0.25f},
                                                  {7, 2, 2, 1, 2, 0.25f},
                                                  {6, 3, 2, 1, 2, 0.25f},
                                                  {6, 7, 2, 2, 2, 0.125f}});
    // Founder parents numbered by the work arrays: 1, 2, 5, 6 of A and both parents of B.
    EXPECT_EQ(doc.CountFounders(), 6);

    // A second call changes nothing.
    const orv::RelativePair* list = doc.relativePairs.List(0);
    const std::string text = doc.m_strStatistics;
    doc.ComputeStatistics();
    EXPECT_EQ(doc.m_strStatistics, text);
    EXPECT_EQ(doc.relativePairs.List(0), list);
}

// The pairs of pedigrees without loops against another way of finding them: every
// member's ancestors with their generation distances, then for each pair the lineal
// distance, or the nearest common ancestors (nearest to the first member, then to the
// second) and how many of them there are.
TEST(SampleStatistics, PairsOfPedigreesWithoutLoopsAgreeWithTheirAncestorSets) {
    std::mt19937 rng(1212);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const std::vector<orv::smptest::Member> members = orv::smptest::RandomPedigree(rng);
        const int n = static_cast<int>(members.size());
        orv::CVesku1Doc doc;
        for (int i = 0; i < n; ++i) {
            const orv::smptest::Member& m = members[static_cast<size_t>(i)];
            orv::smptest::AddPerson(doc, "R", std::to_string(i + 1), "", "", m.sex, 1, 1, i + 1, m.father, m.mother);
        }
        orv::smptest::AddPedigree(doc, "R", n);
        orv::smptest::BuildStructure(doc);
        doc.ComputeStatistics();

        // ancestors[x][a]: generations from member x up to its ancestor a (0-based), 0 = none.
        std::vector<std::vector<int>> ancestors(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n), 0));
        for (int x = 0; x < n; ++x) {
            std::vector<std::pair<int, int>> todo = {{x, 0}};
            while (!todo.empty()) {
                auto [y, d] = todo.back();
                todo.pop_back();
                for (int parent : {members[static_cast<size_t>(y)].father, members[static_cast<size_t>(y)].mother}) {
                    if (parent == 0) continue;
                    int& known = ancestors[static_cast<size_t>(x)][static_cast<size_t>(parent - 1)];
                    if (known != 0 && known <= d + 1) continue;
                    known = d + 1;
                    todo.push_back({parent - 1, d + 1});
                }
            }
        }
        std::vector<Expected> want;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const auto& ai = ancestors[static_cast<size_t>(i)];
                const auto& aj = ancestors[static_cast<size_t>(j)];
                int di = 0, dj = 0, shared = 0;
                if (aj[static_cast<size_t>(i)] != 0) {
                    dj = aj[static_cast<size_t>(i)], shared = 1;
                } else if (ai[static_cast<size_t>(j)] != 0) {
                    di = ai[static_cast<size_t>(j)], shared = 1;
                } else {
                    for (int a = 0; a < n; ++a)
                        if (ai[static_cast<size_t>(a)] != 0 && aj[static_cast<size_t>(a)] != 0 &&
                            (di == 0 || ai[static_cast<size_t>(a)] < di ||
                             (ai[static_cast<size_t>(a)] == di && aj[static_cast<size_t>(a)] < dj)))
                            di = ai[static_cast<size_t>(a)], dj = aj[static_cast<size_t>(a)];
                    for (int a = 0; a < n; ++a)
                        shared += di != 0 && ai[static_cast<size_t>(a)] == di && aj[static_cast<size_t>(a)] == dj;
                }
                if (shared == 0 || di + dj == 1 || (di == 1 && dj == 1 && shared == 2)) continue;
                const bool jFarther = dj > di;
                const int d1 = jFarther ? dj : di, d2 = jFarther ? di : dj;
                want.push_back({jFarther ? j : i, jFarther ? i : j, d1, d2, shared,
                                static_cast<float>(shared) / static_cast<float>(1 << (d1 + d2))});
            }
        ExpectRecords(Records(doc.relativePairs, 0), want);
    }
}

// After the pedigrees are replaced, a rebuild describes the new ones (a plain second call
// would keep the old lists and text).
TEST(SampleStatistics, RebuildDescribesTheNewPedigrees) {
    orv::CVesku1Doc doc;
    orv::smptest::MakeFamilies(doc);
    doc.ComputeStatistics();

    doc.indList.clear();
    doc.sampleList.clear();
    using orv::smptest::AddPerson;
    // 1 x 2 -> 4; 1 x 3 -> 5; 4 x 6 -> 8; 5 x 7 -> 9.
    AddPerson(doc, "H", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "H", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "H", "3", "", "", 2, 1, 1, 3, 0, 0);
    AddPerson(doc, "H", "4", "1", "2", 1, 1, 1, 4, 1, 2);
    AddPerson(doc, "H", "5", "1", "3", 1, 1, 1, 5, 1, 3);
    AddPerson(doc, "H", "6", "", "", 2, 1, 1, 6, 0, 0);
    AddPerson(doc, "H", "7", "", "", 2, 1, 1, 7, 0, 0);
    AddPerson(doc, "H", "8", "4", "6", 1, 1, 1, 8, 4, 6);
    AddPerson(doc, "H", "9", "5", "7", 2, 1, 1, 9, 5, 7);
    orv::smptest::AddPedigree(doc, "H", 9);
    orv::smptest::BuildStructure(doc);
    doc.RebuildStatistics();

    EXPECT_EQ(doc.m_strStatistics,
              "Individuals\t9\tSingle ind.\t0\r\nPedigrees\t1\tNuclear ped.\t4\r\nFounders\t5\r\n"
              "  RELATIVE PAIRS\r\nParent-offspring\t8\r\nSiblings\t0\tHalf-sibs\t1\r\n"
              "Half-cous.\t1\r\nG.parents / G.sons\t4\r\nUncle / Half-Nephew\t2\r\n");
    EXPECT_EQ(doc.relativePairs.PedigreeCount(), 1u);
    EXPECT_EQ(doc.relativePairs.Count(0), 8);

    // Rebuilding for a sample of nuclear families only leaves no pairs and no text.
    doc.indList.clear();
    doc.sampleList.clear();
    AddPerson(doc, "N", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "N", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "N", "3", "1", "2", 1, 1, 1, 3, 1, 2);
    orv::smptest::AddPedigree(doc, "N", 3);
    orv::smptest::BuildStructure(doc);
    doc.RebuildStatistics();
    EXPECT_EQ(doc.m_strStatistics, "");
    EXPECT_EQ(doc.m_nMaxRelationDistance, 0);
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);
    EXPECT_EQ(doc.relativePairs.Count(0), 0);
}

}  // namespace
