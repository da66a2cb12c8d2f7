// The kernel's pruning against brute force on random loop-free pedigrees: every joint
// genotype assignment is enumerated (parents before children) and compared with the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "smp_fixture.h"
#include "stats/kernel.h"
#include "tests/stats/kernel_fixture.h"

namespace orv {
namespace {

using kerneltest::Alleles;
using kerneltest::Entries;
using kerneltest::Genotype;

struct Pedigree {
    std::vector<smptest::Member> members;  // 1-based father/mother member numbers
    std::vector<int32_t> genotype;         // per member: genotype index, -1 untyped
};

// Whether a child of genotype c can come from parents f and m (alleles from each).
bool Transmits(int32_t f, int32_t m, int32_t c, int32_t n) {
    // Genotypes are unordered, so both ways of giving the child's two alleles to father and mother
    // are tried. For example, father {0,1}, mother {1,1} and child {0,1} pass, but child {0,0}
    // fails because the mother has no 0.
    const auto [f1, f2] = Alleles(f, n);
    const auto [m1, m2] = Alleles(m, n);
    const auto [c1, c2] = Alleles(c, n);
    auto from = [](int32_t a, int32_t p1, int32_t p2) { return a == p1 || a == p2; };
    return (from(c1, f1, f2) && from(c2, m1, m2)) || (from(c2, f1, f2) && from(c1, m1, m2));
}

// Every consistent assignment of one pedigree: which genotypes each member takes, which
// parental pairs each couple takes.
struct Oracle {
    // True once at least one complete assignment fits the typings and Mendel's rules.
    bool consistent = false;
    std::vector<std::set<int32_t>> genotypes;                              // per member (0-based)
    std::map<std::pair<int32_t, int32_t>, std::set<std::pair<int32_t, int32_t>>> pairs;  // couple -> pairs
};

// G counts the unordered genotypes of n alleles: n = 3 gives 6.
Oracle Enumerate(const Pedigree& ped, int32_t n) {
    const int32_t G = n * (n + 1) / 2;
    const size_t size = ped.members.size();
    std::vector<int32_t> order;  // parents first
    std::vector<char> placed(size, 0);
    // Repeated passes place a member only once both of its parents are placed. The recursion below
    // therefore always finds the parents' genotypes already set.
    while (order.size() < size)
        for (size_t i = 0; i < size; ++i) {
            const auto& m = ped.members[i];
            if (placed[i] || (m.father != 0 && !placed[static_cast<size_t>(m.father - 1)]) ||
                (m.mother != 0 && !placed[static_cast<size_t>(m.mother - 1)]))
                continue;
            placed[i] = 1;
            order.push_back(static_cast<int32_t>(i));
        }
    Oracle o;
    o.genotypes.resize(size);
    std::vector<int32_t> g(size, -1);
    // The lambda takes itself as a parameter because a lambda cannot name itself. Depth k follows
    // the order list, and the search costs up to G to the power of the number of untyped members.
    auto recurse = [&](auto&& self, size_t k) -> void {
        // Every member now has a genotype, so this assignment is added to each member's set and
        // each couple's set of pairs.
        if (k == size) {
            o.consistent = true;
            for (size_t i = 0; i < size; ++i) o.genotypes[i].insert(g[i]);
            for (size_t i = 0; i < size; ++i) {
                const auto& m = ped.members[i];
                if (m.father != 0)
                    o.pairs[{m.father, m.mother}].insert({g[static_cast<size_t>(m.father - 1)], g[static_cast<size_t>(m.mother - 1)]});
            }
            return;
        }
        const size_t i = static_cast<size_t>(order[k]);
        const auto& m = ped.members[i];
        for (int32_t c = 0; c < G; ++c) {
            // A typed member tries only its own genotype.
            if (ped.genotype[i] >= 0 && c != ped.genotype[i]) continue;
            // A member with a father is taken to have a mother as well, and both genotypes were
            // fixed at earlier depths.
            if (m.father != 0 && !Transmits(g[static_cast<size_t>(m.father - 1)], g[static_cast<size_t>(m.mother - 1)], c, n))
                continue;
            g[i] = c;
            self(self, k + 1);
        }
        // The slot is reset on the way back, so a later branch never sees a stale genotype.
        g[i] = -1;
    };
    recurse(recurse, 0);
    return o;
}

// What a build leaves, copied out of the kernel.
struct Snapshot {
    bool ok = false;
    std::vector<std::vector<int32_t>> members;
    std::vector<std::vector<int32_t>> spouses;     // a null row is empty
    std::vector<std::vector<uint8_t>> offspring;   // a null row is empty
    std::vector<std::pair<int32_t, int32_t>> errors;
};

// The kernel's results are copied so a rebuild can be compared with an earlier build after the
// globals have been overwritten.
Snapshot Take(bool ok, int32_t N, int32_t families) {
    Snapshot s;
    s.ok = ok;
    for (int32_t i = 0; i <= N; ++i) s.members.push_back(Entries(Members[i]));
    for (int32_t k = 0; k < families; ++k)
        s.spouses.push_back(Spouses[k] ? std::vector<int32_t>(Spouses[k], Spouses[k] + 2 * Spouses[k][0] + 1)
                                       : std::vector<int32_t>{});
    // An offspring row holds 4 bytes per pair of the family the member is a child in.
    s.offspring.resize(static_cast<size_t>(N) + 1);
    for (int32_t p = 0; p < g_pPedigreeStart[0]; ++p)
        for (int32_t j = 0; j < NuclearsCount[p]; ++j) {
            const int32_t k = NuclearGlobNumber[p] + j;
            // In a family record, rec[0] - 2 is the child count. The children's member numbers
            // within the pedigree start at rec[4] and are shifted by g_pPedigreeStart[p + 1] to
            // global numbers.
            const int32_t* rec = g_pNuclearRecords + NuclearInNcv[k];
            for (int32_t c = 0; c < rec[0] - 2; ++c) {
                const int32_t child = g_pPedigreeStart[p + 1] + rec[4 + c];
                if (MembAsOffspring[child] != nullptr && Spouses[k] != nullptr)
                    s.offspring[static_cast<size_t>(child)].assign(MembAsOffspring[child],
                                                                   MembAsOffspring[child] + 4 * Spouses[k][0]);
            }
        }
    for (int32_t e = 0; e < g_nErrorCount; ++e) s.errors.push_back({g_pErrorFathers[e], g_pErrorMothers[e]});
    return s;
}

class MendelCheck : public ::testing::Test {
protected:
    // The kernel is released before and after each test so its globals never carry over between
    // tests.
    void SetUp() override { ReleaseKernel(); }
    void TearDown() override { ReleaseKernel(); }
    MessageBoxRecorder boxes;
};

// Gene dropping from random founders, typing at random and, in some pedigrees, one typed
// genotype replaced at random (which may or may not break Mendel's rules).
Pedigree Drop(std::mt19937& rng, int32_t n) {
    Pedigree ped;
    // Pedigrees are redrawn until they have at most nine members, which keeps the enumeration
    // small.
    do ped.members = smptest::RandomPedigree(rng);
    while (ped.members.size() > 9);
    const size_t size = ped.members.size();
    const int32_t G = n * (n + 1) / 2;
    std::vector<std::pair<int32_t, int32_t>> alleles(size, {-1, -1});
    bool done = false;
    // Gene dropping runs in passes: founders get two random alleles, and a child waits for a later
    // pass until both parents have alleles, then takes one allele at random from each.
    while (!done) {
        done = true;
        for (size_t i = 0; i < size; ++i) {
            if (alleles[i].first >= 0) continue;
            const auto& m = ped.members[i];
            if (m.father == 0) {
                alleles[i] = {static_cast<int32_t>(rng() % n), static_cast<int32_t>(rng() % n)};
            } else {
                const auto& f = alleles[static_cast<size_t>(m.father - 1)];
                const auto& mo = alleles[static_cast<size_t>(m.mother - 1)];
                if (f.first < 0 || mo.first < 0) {
                    done = false;
                    continue;
                }
                alleles[i] = {rng() % 2 ? f.first : f.second, rng() % 2 ? mo.first : mo.second};
            }
        }
    }
    ped.genotype.assign(size, -1);
    for (size_t i = 0; i < size; ++i)
        if (rng() % 10 < 6) ped.genotype[i] = Genotype(alleles[i].first, alleles[i].second, n);
    // Keep the enumeration small: type more members while the search space is large.
    auto space = [&] {
        double s = 1;
        for (int32_t g : ped.genotype) s *= g < 0 ? G : 1;
        return s;
    };
    // With n = 4 (G = 10), six untyped members give 10^6 > 2e5. Random members are then typed
    // until at most five remain untyped, giving 10^5.
    while (space() > 2e5) {
        const size_t i = rng() % size;
        ped.genotype[i] = Genotype(alleles[i].first, alleles[i].second, n);
    }
    if (rng() % 3 == 0) {
        const size_t i = rng() % size;
        // In one pedigree out of three, a typed member gets a random genotype, which may still
        // agree with Mendel's rules.
        if (ped.genotype[i] >= 0) ped.genotype[i] = static_cast<int32_t>(rng() % G);
    }
    return ped;
}

TEST_F(MendelCheck, RandomPedigreesAgreeWithBruteForce) {
    // The seed is fixed, so every trial and both outcome counts are reproducible.
    std::mt19937 rng(18);
    int failedBuilds = 0, passedBuilds = 0;
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE(trial);
        ReleaseKernel();
        // The allele count cycles through 2, 3 and 4, so G is 3, 6 or 10.
        const int32_t n = 2 + trial % 3;
        const int32_t G = n * (n + 1) / 2;
        std::vector<Pedigree> peds;
        for (int k = 0, count = 1 + static_cast<int>(rng() % 3); k < count; ++k) peds.push_back(Drop(rng, n));
        // In every fifth trial the first pedigree is untyped, which covers the path where full
        // lists are kept and no spouse pairs are built.
        if (trial % 5 == 0) std::fill(peds[0].genotype.begin(), peds[0].genotype.end(), -1);  // nobody typed

        CVesku1Doc doc;
        for (size_t k = 0; k < peds.size(); ++k) {
            const std::string code = "P" + std::to_string(k + 1);
            for (size_t m = 0; m < peds[k].members.size(); ++m) {
                const auto& mem = peds[k].members[m];
                // The pedigree number k + 1, the member number m + 1 and the 1-based father and
                // mother link each person to its place in peds.
                smptest::AddPerson(doc, code, std::to_string(m + 1), "", "", mem.sex, 1, static_cast<int32_t>(k) + 1,
                                   static_cast<int32_t>(m) + 1, mem.father, mem.mother);
            }
            smptest::AddPedigree(doc, code, static_cast<int32_t>(peds[k].members.size()));
        }
        ASSERT_NO_FATAL_FAILURE(smptest::BuildStructure(doc));
        CWorkArrays& wa = *doc.Work_Array;
        const int32_t N = wa.m_nIndividuals;

        std::vector<Oracle> oracles;
        bool consistent = true;
        for (const Pedigree& p : peds) {
            oracles.push_back(Enumerate(p, n));
            // The build is expected to succeed only if every pedigree has a consistent assignment.
            consistent = consistent && oracles.back().consistent;
        }

        // Codes: genotype + 1, relabelled through perm.
        auto build = [&](const std::vector<int32_t>& perm, bool table) {
            std::vector<int32_t> codes(static_cast<size_t>(N) + 1, 0);
            for (size_t k = 0; k < peds.size(); ++k)
                for (size_t m = 0; m < peds[k].members.size(); ++m) {
                    const int32_t g = peds[k].genotype[m];
                    if (g < 0) continue;
                    const auto [a, b] = Alleles(g, n);
                    codes[static_cast<size_t>(wa.ins[k + 1]) + m + 1] = Genotype(perm[a], perm[b], n) + 1;
                }
            PublishPedigreeStructure(&doc, wa.ins.data(), wa.icvl.data(), wa.ncv.data(), wa.NcvLength(), N);
            EXPECT_TRUE(kerneltest::PublishCodes(&doc, n, codes, table));
            return BuildNuclearFamilies();
        };
        std::vector<int32_t> identity(static_cast<size_t>(n));
        for (int32_t a = 0; a < n; ++a) identity[static_cast<size_t>(a)] = a;

        const bool ok = build(identity, true);
        EXPECT_EQ(ok, consistent);
        ++(ok ? passedBuilds : failedBuilds);
        // The families of all pedigrees are numbered in a row, so the total is the last pedigree's
        // first family number plus its family count.
        const int32_t families = NuclearGlobNumber[peds.size() - 1] + NuclearsCount[peds.size() - 1];
        // One error entry per inconsistent pedigree, in pedigree order.
        std::vector<size_t> failing;
        for (size_t k = 0; k < peds.size(); ++k)
            if (!oracles[k].consistent) failing.push_back(k);
        ASSERT_EQ(g_nErrorCount, static_cast<int32_t>(failing.size()));
        for (size_t e = 0; e < failing.size(); ++e) {
            const size_t k = failing[e];
            // Each error's father must lie within pedigree k's range of individuals, wa.ins[k + 1]
            // + 1 to wa.ins[k + 2].
            EXPECT_GT(g_pErrorFathers[e], wa.ins[k + 1]);
            EXPECT_LE(g_pErrorFathers[e], wa.ins[k + 2]);
        }

        // Consistent pedigrees: lists, pairs and offspring rows.
        for (size_t k = 0; k < peds.size(); ++k) {
            if (!oracles[k].consistent) continue;
            const int32_t base = wa.ins[k + 1];
            const bool typed = std::any_of(peds[k].genotype.begin(), peds[k].genotype.end(), [](int32_t g) { return g >= 0; });
            for (size_t m = 0; m < peds[k].members.size(); ++m) {
                const std::vector<int32_t> list = Entries(Members[base + static_cast<int32_t>(m) + 1]);
                // In an untyped pedigree nothing is pruned, so each member keeps all G genotypes.
                if (!typed) {
                    EXPECT_EQ(static_cast<int32_t>(list.size()), G);
                    continue;
                }
                EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()), oracles[k].genotypes[m]) << "member " << m + 1;
                // The lists are compared as sets, and the size check catches a genotype that
                // appears twice.
                EXPECT_EQ(list.size(), oracles[k].genotypes[m].size()) << "no genotype twice";
            }
            for (int32_t j = 0; j < NuclearsCount[k]; ++j) {
                const int32_t f = NuclearGlobNumber[k] + j;
                const int32_t* rec = wa.ncv.data() + NuclearInNcv[f];
                if (!typed) {
                    EXPECT_EQ(Spouses[f], nullptr);
                    continue;
                }
                ASSERT_NE(Spouses[f], nullptr);
                std::set<std::pair<int32_t, int32_t>> pairs;
                const int32_t count = Spouses[f][0];
                for (int32_t t = 1; t <= count; ++t) pairs.insert({Spouses[f][2 * t - 1], Spouses[f][2 * t]});
                // rec[2] and rec[3] are the parents' member numbers within the pedigree, the same
                // 1-based numbers the oracle uses as the couple key.
                EXPECT_EQ(pairs, (oracles[k].pairs[{rec[2], rec[3]}])) << "family " << j;
                for (int32_t c = 0; c < rec[0] - 2; ++c) {
                    const int32_t child = base + rec[4 + c];
                    ASSERT_NE(MembAsOffspring[child], nullptr);
                    const std::vector<int32_t> list = Entries(Members[child]);
                    std::vector<uint8_t> expected;
                    // For each parental pair, four byte slots list, in the child's list order, the
                    // genotypes that pair can pass on, padded with kEmptyOffspringSlot. For
                    // example, {0,1} by {0,1} gives 00, 01 and 11 plus one empty slot.
                    for (int32_t t = 1; t <= count; ++t) {
                        std::vector<uint8_t> slots;
                        for (int32_t g : list)
                            if (Transmits(Spouses[f][2 * t - 1], Spouses[f][2 * t], g, n)) slots.push_back(static_cast<uint8_t>(g));
                        // Two parents give at most four allele combinations, so more than four
                        // slots would be a fault in the kernel.
                        ASSERT_LE(slots.size(), 4u);
                        slots.resize(4, kEmptyOffspringSlot);
                        expected.insert(expected.end(), slots.begin(), slots.end());
                    }
                    const auto* row = reinterpret_cast<const uint8_t*>(MembAsOffspring[child]);
                    EXPECT_EQ(std::vector<uint8_t>(row, row + 4 * count), expected) << "child " << rec[4 + c];
                }
            }
        }

        // The same without the table, and up to the labels after relabelling the alleles.
        const Snapshot withTable = Take(ok, N, families);
        // Building again without the table must leave every list, pair, offspring row and error
        // the same.
        EXPECT_EQ(build(identity, false), ok);
        const Snapshot withoutTable = Take(ok, N, families);
        EXPECT_EQ(withTable.members, withoutTable.members);
        EXPECT_EQ(withTable.spouses, withoutTable.spouses);
        EXPECT_EQ(withTable.offspring, withoutTable.offspring);
        EXPECT_EQ(withTable.errors, withoutTable.errors);

        std::vector<int32_t> perm = identity;
        std::shuffle(perm.begin(), perm.end(), rng);
        // Only the allele labels change, so success must not change, and the lists must equal the
        // earlier ones relabelled. Even trials use the table and odd trials do not.
        EXPECT_EQ(build(perm, trial % 2 == 0), ok);
        auto relabel = [&](int32_t g) {
            const auto [a, b] = Alleles(g, n);
            return Genotype(perm[a], perm[b], n);
        };
        for (int32_t i = 1; i <= N; ++i) {
            std::set<int32_t> mapped;
            // Lists are compared as sets because relabelling can change the order of their
            // entries.
            for (int32_t g : withTable.members[static_cast<size_t>(i)]) mapped.insert(relabel(g));
            const auto now = Entries(Members[i]);
            EXPECT_EQ(std::set<int32_t>(now.begin(), now.end()), mapped) << "individual " << i;
        }
        for (int32_t f = 0; f < families; ++f) {
            std::set<std::pair<int32_t, int32_t>> mapped, now;
            const auto& row = withTable.spouses[static_cast<size_t>(f)];
            // Entries 1 and 2, 3 and 4, and so on of a copied Spouses row form the pairs; an empty
            // row gives no pairs.
            for (size_t t = 1; t + 1 < row.size(); t += 2) mapped.insert({relabel(row[t]), relabel(row[t + 1])});
            if (Spouses[f] != nullptr)
                for (int32_t t = 1; t <= Spouses[f][0]; ++t) now.insert({Spouses[f][2 * t - 1], Spouses[f][2 * t]});
            EXPECT_EQ(now, mapped) << "family " << f;
        }
        EXPECT_EQ(g_nErrorCount, static_cast<int32_t>(withTable.errors.size()));
        // The families are freed here so the next trial starts with no kernel arrays left over.
        FreeNuclearFamilies();
    }
    // Both outcomes were met often.
    EXPECT_GT(failedBuilds, 10);
    EXPECT_GT(passedBuilds, 40);
}

}  // namespace
}  // namespace orv
