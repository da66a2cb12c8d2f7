/*
 * Builds the kernel's marker arrays for a two-allele marker from each member's typed genotype. For
 * every family, it keeps each (father, mother) genotype pair that leaves every child at least one
 * transmissible genotype agreeing with its type, and records it through AppendParentPair.
 * FinishKernelArrays then points the row pointers at the stored rows. The two helpers are shared
 * with the linkage kit's builder for markers of more alleles.
 */
#include "kit/marker.h"

namespace kit {

namespace {

// Whether parents with genotypes f and m (counts of allele 1) can have a child
// with genotype c: one allele from each parent.
bool CanTransmit(int f, int m, int c) {
    // A genotype given as a count of allele 1 has the alleles 0 {0, 0}, 1 {0, 1}, 2 {1, 1}.
    // Example: f = 1 and m = 1 can give c = 2, while f = 0 and m = 2 cannot give c = 0.
    const int fa[2] = {f >= 2 ? 1 : 0, f >= 1 ? 1 : 0};
    const int ma[2] = {m >= 2 ? 1 : 0, m >= 1 ? 1 : 0};
    for (int a : fa)
        for (int b : ma)
            if (a + b == c) return true;
    return false;
}

bool Allowed(const Member& mem, int g) { return mem.genotype < 0 || mem.genotype == g; }

}  // namespace

void AppendParentPair(std::vector<int32_t>& row, std::vector<std::vector<char>>& lists,
                      const std::vector<std::vector<char>>& pairLists, int f, int m) {
    // row[0] counts the pairs, so after j pairs each child's list holds 4j bytes and pair j's
    // bytes start at 4j. lists and pairLists must hold one entry per child, in the same order.
    ++row[0];
    row.push_back(f);
    row.push_back(m);
    for (size_t c = 0; c < pairLists.size(); ++c) lists[c].insert(lists[c].end(), pairLists[c].begin(), pairLists[c].end());
}

void FinishKernelArrays(KernelArrays& k) {
    for (auto& r : k.pairRows) k.pairs.push_back(r.data());
    for (auto& r : k.offspringRows) {
        // Row 0 and every individual who is no one's child get four -1 bytes, so each pointer has
        // a terminated list.
        if (r.empty()) r.assign(4, static_cast<char>(-1));
        k.offspring.push_back(r.data());
    }
}

MarkerArrays BuildMarkerArrays(const std::vector<Pedigree>& peds) {
    MarkerArrays a;
    size_t n = 0;
    for (const Pedigree& p : peds) n += p.members.size();
    a.offspringRows.assign(n + 1, {});
    size_t start = 0;
    for (const Pedigree& ped : peds) {
        a.firstFamily.push_back(static_cast<int32_t>(a.pairRows.size()));
        for (const auto& rec : ped.records) {
            const Member& father = ped.members[static_cast<size_t>(rec[1] - 1)];
            const Member& mother = ped.members[static_cast<size_t>(rec[2] - 1)];
            std::vector<int32_t> row{0};
            std::vector<std::vector<char>> lists(rec.size() - 3);
            for (int f = 0; f < 3; ++f) {
                if (!Allowed(father, f)) continue;
                for (int m = 0; m < 3; ++m) {
                    if (!Allowed(mother, m)) continue;
                    std::vector<std::vector<char>> pairLists;
                    bool ok = true;
                    // The scan stops at the first child with no genotype, and the pair is skipped.
                    // With genotypes 0 to 2 a list has at most three entries, so its fourth byte
                    // is always -1.
                    for (size_t c = 3; c < rec.size() && ok; ++c) {
                        const Member& child = ped.members[static_cast<size_t>(rec[c] - 1)];
                        std::vector<char> l;
                        for (int g = 0; g < 3; ++g)
                            if (Allowed(child, g) && CanTransmit(f, m, g)) l.push_back(static_cast<char>(g));
                        ok = !l.empty();
                        while (l.size() < 4) l.push_back(static_cast<char>(-1));
                        pairLists.push_back(l);
                    }
                    if (!ok) continue;
                    AppendParentPair(row, lists, pairLists, f, m);
                }
            }
            for (size_t c = 3; c < rec.size(); ++c) a.offspringRows[start + static_cast<size_t>(rec[c])] = lists[c - 3];
            a.pairRows.push_back(row);
        }
        start += ped.members.size();
    }
    FinishKernelArrays(a);
    return a;
}

}  // namespace kit
