/*
 * Builds a marker's genotype table, the kernel's per-family parental-pair lists and per-child
 * genotype lists from the members' marker types, and a seeded simulator of linked trait and marker
 * alleles. BuildKernelArrays walks each pedigree's records: a leading entry it does not read, then
 * the father, the mother and the children, all as 1-based member numbers. For each genotype pair
 * the parents' types allow, it collects every child's receivable genotypes and hands them to
 * AppendParentPair, then FinishKernelArrays points the row pointers at the rows. SimulateLinked
 * draws founders' haplotypes, passes gametes down the records it writes, and types members through
 * MarkerLocus::Index.
 */
#include "kit/linkage_kit.h"

#include <algorithm>
#include <cmath>

namespace kit {

// Genotypes are listed by the larger allele b, then the smaller a, so A alleles give A(A+1)/2
// genotypes: 3 for A = 2, 15 for A = 5.
MarkerLocus::MarkerLocus(int A) : alleles(A) {
    for (int b = 0; b < A; ++b)
        for (int a = 0; a <= b; ++a) {
            table.push_back(a);
            table.push_back(b);
        }
}

// Linear search that ignores allele order; a pair not in the table, such as one with an allele of
// A or above, gives -1, the untyped code.
int MarkerLocus::Index(int a, int b) const {
    for (int g = 0; g < Genotypes(); ++g)
        if ((table[2 * g] == a && table[2 * g + 1] == b) || (table[2 * g] == b && table[2 * g + 1] == a)) return g;
    return -1;
}

KernelArrays BuildKernelArrays(const std::vector<Pedigree>& peds, const MarkerTypes& types, const MarkerLocus& locus,
                               bool pruned) {
    KernelArrays k;
    const int G = locus.Genotypes();
    size_t n = 0;
    for (const Pedigree& p : peds) n += p.members.size();
    // One row per individual across all pedigrees, plus row 0, since member numbers are 1-based
    // and start counts earlier pedigrees' members. Example: after a pedigree of 5 members, member
    // 2 of the next pedigree lands in row 7.
    k.offspringRows.assign(n + 1, {});
    size_t start = 0;
    for (size_t pi = 0; pi < peds.size(); ++pi) {
        const Pedigree& ped = peds[pi];
        auto allowed = [&](int member, int g) {
            const int t = types[pi][static_cast<size_t>(member - 1)];
            return t < 0 || t == g;
        };
        k.firstFamily.push_back(static_cast<int32_t>(k.pairRows.size()));
        for (const auto& rec : ped.records) {
            std::vector<int32_t> row{0};
            std::vector<std::vector<char>> lists(rec.size() - 3);
            for (int f = 0; f < G; ++f) {
                if (!allowed(rec[1], f)) continue;
                for (int m = 0; m < G; ++m) {
                    if (!allowed(rec[2], m)) continue;
                    std::vector<std::vector<char>> pairLists;
                    bool ok = true;
                    for (size_t c = 3; c < rec.size(); ++c) {
                        std::vector<char> l;
                        for (int x = 0; x < 2; ++x)
                            for (int y = 0; y < 2; ++y) {
                                const int g = locus.Index(locus.table[2 * f + x], locus.table[2 * m + y]);
                                if (!allowed(rec[c], g)) continue;
                                if (std::find(l.begin(), l.end(), static_cast<char>(g)) == l.end())
                                    l.push_back(static_cast<char>(g));
                            }
                        // Pruning drops the parental pair when some child could receive no
                        // genotype its type allows; unpruned, that child's empty list becomes four
                        // -1 bytes and the pair is kept.
                        if (l.empty() && pruned) ok = false;
                        while (l.size() < 4) l.push_back(static_cast<char>(-1));
                        pairLists.push_back(l);
                    }
                    if (!ok) continue;
                    AppendParentPair(row, lists, pairLists, f, m);
                }
            }
            for (size_t c = 3; c < rec.size(); ++c) k.offspringRows[start + static_cast<size_t>(rec[c])] = lists[c - 3];
            k.pairRows.push_back(row);
        }
        start += ped.members.size();
    }
    // FinishKernelArrays stores raw pointers into pairRows and offspringRows, so those rows must
    // not be resized afterwards.
    FinishKernelArrays(k);
    return k;
}

namespace {

// Inverse-CDF draw: u is reduced by each frequency it passes, and the last index takes whatever
// remains. Example: q = {0.3, 0.7} and u = 0.5 gives u = 0.2 after index 0, and index 1 is
// returned without testing q[1].
int Draw(Rng& rng, const std::vector<double>& q) {
    double u = rng.Uniform();
    for (size_t i = 0; i + 1 < q.size(); ++i) {
        if (u < q[i]) return static_cast<int>(i);
        u -= q[i];
    }
    return static_cast<int>(q.size()) - 1;
}

// One haplotype: trait allele, marker allele, second marker allele.
struct Hap {
    int t, m, m2;
};

struct Person {
    Hap h[2];
};

// The trait allele picks haplotype k. The marker comes from the same haplotype unless a
// recombination (chance theta) switches it, and the second marker switches again with chance
// theta2 relative to the first marker's haplotype, so the loci lie in the order trait, marker,
// second marker.
Hap Gamete(Rng& rng, const Person& p, double theta, double theta2) {
    const int k = rng.Below(2);
    Hap g = p.h[k];
    int at = k;
    if (rng.Uniform() < theta) at = 1 - at;
    g.m = p.h[at].m;
    if (rng.Uniform() < theta2) at = 1 - at;
    g.m2 = p.h[at].m2;
    return g;
}

}  // namespace

LinkedSample SimulateLinked(const LinkageSimulation& sim, uint64_t seed) {
    Rng rng(seed);
    LinkedSample out;
    const MarkerLocus locus(static_cast<int>(sim.q.size()));
    const MarkerLocus locus2(std::max<int>(1, static_cast<int>(sim.q2.size())));
    const bool second = !sim.q2.empty();
    auto founder = [&] {
        Person p;
        for (Hap& h : p.h) {
            h.t = rng.Uniform() < sim.trait.p ? 0 : 1;
            h.m = Draw(rng, sim.q);
            h.m2 = second ? Draw(rng, sim.q2) : 0;
        }
        return p;
    };
    auto child = [&](const Person& f, const Person& m) {
        Person c;
        c.h[0] = Gamete(rng, f, sim.theta, sim.theta2);
        c.h[1] = Gamete(rng, m, sim.theta, sim.theta2);
        return c;
    };
    const int families = sim.nuclearFamilies + sim.threeGenerations;
    for (int fam = 0; fam < families; ++fam) {
        const bool three = fam >= sim.nuclearFamilies;
        std::vector<Person> people;
        Pedigree ped;
        auto add = [&](const Person& p, int father, int mother, int sex) {
            people.push_back(p);
            Member mem;
            mem.father = father;
            mem.mother = mother;
            mem.sex = sex;
            const int g = p.h[0].t + p.h[1].t;
            mem.genotype = g;
            mem.value = static_cast<float>(sim.trait.mean[g] + std::sqrt(sim.trait.var[g]) * rng.Normal());
            ped.members.push_back(mem);
            return static_cast<int>(ped.members.size());
        };
        const int span = sim.maxChildren - sim.minChildren + 1;
        add(founder(), 0, 0, 1);
        add(founder(), 0, 0, 2);
        const int kids = sim.minChildren + rng.Below(span);
        std::vector<int> rec{three ? 3 : -1, 1, 2};
        for (int c = 0; c < kids; ++c) {
            // In a three-generation family the first child is always male and, being the third
            // member added, becomes father 3 of the second record.
            const int sex = three && c == 0 ? 1 : 1 + rng.Below(2);
            rec.push_back(add(child(people[0], people[1]), 1, 2, sex));
        }
        ped.records.push_back(rec);
        if (three) {
            const int spouse = add(founder(), 0, 0, 2);
            const int kids2 = sim.minChildren + rng.Below(span);
            std::vector<int> rec2{-3, 3, spouse};
            for (int c = 0; c < kids2; ++c)
                rec2.push_back(add(child(people[2], people[static_cast<size_t>(spouse - 1)]), 3, spouse,
                                   1 + rng.Below(2)));
            ped.records.push_back(rec2);
        }
        std::vector<int> t1, t2;
        for (size_t i = 0; i < people.size(); ++i) {
            const bool isFounder = ped.members[i].father == 0;
            // When foundersUntyped applies, no uniform is drawn for the founder, so toggling it
            // shifts every later draw made from the same seed.
            const bool untyped = (sim.foundersUntyped && isFounder) || rng.Uniform() < sim.untyped;
            t1.push_back(untyped ? -1 : locus.Index(people[i].h[0].m, people[i].h[1].m));
            t2.push_back(untyped || !second ? -1 : locus2.Index(people[i].h[0].m2, people[i].h[1].m2));
        }
        out.peds.push_back(ped);
        out.types.push_back(t1);
        out.types2.push_back(t2);
    }
    return out;
}

}  // namespace kit
