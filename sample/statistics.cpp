/*
 * Finds the relative pairs of each pedigree. Nuclear-family records are turned into a parent
 * couple per member, each member gets an ancestor table built generation by generation, and the
 * tables of every member pair are matched, first lineally and then through a common couple. The
 * resulting records go into CRelativePairs, whose count and pointer arrays are kept in step with
 * its owned storage. EnumerateRelativeKinds and RelativeKindCell share one table layout, so the
 * kind list and the tallies index the same cells. FormatSampleStatistics tallies records through
 * one and reads them back through the other, and it needs ComputeRelativePairs to have run first,
 * since largestDistance sizes its tables.
 */
#include "sample/statistics.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace orv {

// ---- CRelativePairs

void CRelativePairs::Reset(size_t nPedigrees) {
    // Every pedigree gets an empty slot, so Count and List answer 0 and null for any pedigree that
    // SetPedigree never fills.
    m_store.assign(nPedigrees, {});
    m_counts.assign(nPedigrees, 0);
    m_lists.assign(nPedigrees, nullptr);
}

void CRelativePairs::Clear() {
    m_store.clear();
    m_counts.clear();
    m_lists.clear();
}

void CRelativePairs::SetPedigree(size_t k, std::vector<RelativePair> pairs) {
    // An index past the size set by Reset is ignored, leaving all three arrays unchanged.
    if (k >= m_store.size()) return;
    m_store[k] = std::move(pairs);
    m_counts[k] = static_cast<int32_t>(m_store[k].size());
    // The pointer is taken after the move, from the vector now held in m_store, so it addresses
    // the stored records.
    m_lists[k] = m_store[k].empty() ? nullptr : m_store[k].data();
}

namespace {

// A parent couple: member indexes (0-based), -1 for none.
struct Couple {
    int first = -1;
    int second = -1;
};

// Generation g (0-based here, generation g + 1 of the text) of a member's ancestors.
using AncestorTable = std::vector<std::vector<Couple>>;

// Generation 1: the member's parents; generation g + 1: for each couple of generation g, the
// parents of its first parent, then those of its second parent (when they have any).
AncestorTable BuildAncestors(int member, const std::vector<Couple>& parents) {
    AncestorTable table;
    // A member without parents (first slot -1) gets an empty table, which callers read as a
    // founder.
    if (parents[member].first < 0) return table;
    table.push_back({parents[member]});
    // Growth stops at kMaxAncestorGenerations rows, or earlier when no couple of the last row has
    // a parent with parents of its own.
    while (static_cast<int>(table.size()) < kMaxAncestorGenerations) {
        std::vector<Couple> next;
        for (const Couple& c : table.back()) {
            for (int p : {c.first, c.second}) {
                // Couples beyond kMaxCouplesPerGeneration are dropped. Example: a member with
                // parents (3,4), where 3 has parents (0,1) and 4 has none, gets rows [(3,4)] and
                // [(0,1)].
                if (p >= 0 && parents[p].first >= 0 && static_cast<int>(next.size()) < kMaxCouplesPerGeneration)
                    next.push_back(parents[p]);
            }
        }
        if (next.empty()) break;
        table.push_back(std::move(next));
    }
    return table;
}

// Nearest generation (1-based) of the descendant's table whose couple holds the candidate
// in the slot of the candidate's role; 0 when none.
int LinealDistance(const AncestorTable& descendant, int candidate, int role) {
    // Rows are scanned from generation 1 outward, so the nearest appearance wins. Role 1 looks
    // only in first slots and role 2 only in second slots.
    for (size_t g = 0; g < descendant.size(); ++g)
        for (const Couple& c : descendant[g])
            if ((role == 1 ? c.first : c.second) == candidate) return static_cast<int>(g) + 1;
    return 0;
}

}  // namespace

void ComputeRelativePairs(const PedigreeStructure& s, size_t nPedigrees, SampleStatistics& out) {
    // Reset sizes the pair store before any pedigree is read, so pedigrees skipped below keep an
    // empty list.
    out.pairs.Reset(nPedigrees);
    out.largestDistance = 0;
    out.nuclearFamilies = out.founders = out.parentOffspring = out.siblings = 0;

    for (size_t k = 0; k < nPedigrees; ++k) {
        // Pedigrees the structure does not describe (or describes inconsistently) have no pairs.
        if (k + 2 >= s.insLength || k + 2 >= s.icvlLength) break;
        // Members are numbered 0 to size - 1 from firstRow.
        const int32_t firstRow = s.ins[k + 1], endRow = s.ins[k + 2];
        if (firstRow < 0 || endRow < firstRow) continue;
        const int size = endRow - firstRow;

        // parents[i] stays (-1,-1) unless a record names i as a child. role[i] is 1 for a father,
        // 2 for a mother and 0 otherwise.
        std::vector<Couple> parents(static_cast<size_t>(size));
        std::vector<int> role(static_cast<size_t>(size), 0);

        // Nuclear families: counts, roles of the parents and the parents of each child.
        const int64_t recEnd = s.icvl[k + 2];
        // Each pass reads one record of 4 + children entries. The walk stops at the pedigree's end
        // in icvl, and does not start when that end lies past ncv.
        for (int64_t pos = s.icvl[k + 1]; pos >= 0 && pos + 4 <= recEnd && static_cast<size_t>(recEnd) <= s.ncvLength;) {
            // The record's first entry holds children + 2, so a record with 3 children starts with
            // 5. A record claiming more children than fit before recEnd ends the walk.
            const int64_t wide = int64_t{s.ncv[pos]} - 2;
            if (wide < 0 || pos + 4 + wide > recEnd) break;
            const int32_t children = static_cast<int32_t>(wide);
            ++out.nuclearFamilies;
            // Counts come from the record itself, even when its members fall outside the pedigree:
            // 3 children add 6 parent-offspring pairs and 3 sib pairs.
            out.parentOffspring += 2 * children;
            out.siblings += children * (children - 1) / 2;
            // Members in ncv are 1-based, so a stored 0 or a value past size makes the parents
            // unusable for this record.
            const int f = s.ncv[pos + 2] - 1, m = s.ncv[pos + 3] - 1;
            const bool parentsOk = f >= 0 && f < size && m >= 0 && m < size;
            if (parentsOk) {
                role[f] = 1;
                role[m] = 2;
            }
            for (int32_t c = 0; c < children; ++c) {
                const int child = s.ncv[pos + 4 + c] - 1;
                // A child is linked only when both parents and the child are valid members. A
                // later record naming the same child overwrites the earlier couple.
                if (parentsOk && child >= 0 && child < size) parents[child] = {f, m};
            }
            pos += 4 + children;
        }

        std::vector<AncestorTable> ancestors(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i) {
            // Founders are counted per member with no linked parents; only non-founders get an
            // ancestor table.
            if (parents[i].first < 0)
                ++out.founders;
            else
                ancestors[i] = BuildAncestors(i, parents);
        }

        std::vector<RelativePair> found;
        for (int i = 0; i < size; ++i) {
            for (int j = i + 1; j < size; ++j) {
                // di and dj are the generations of i and j above the common ancestors. For a
                // lineal pair the ancestor's own distance stays 0 and shared is 1.
                int di = 0, dj = 0, shared = 0;
                bool related = false;
                // Lineal: j descending from i, then i from j.
                if (role[i] != 0 && !ancestors[j].empty()) {
                    // i must be a parent to appear in j's table. Example: a father i found in a
                    // first slot of row 2 of j's table gives dj 2, a grandparent pair.
                    if (int g = LinealDistance(ancestors[j], i, role[i]); g > 0) {
                        related = true;
                        dj = g;
                        shared = 1;
                    }
                }
                if (!related && role[j] != 0 && !ancestors[i].empty()) {
                    if (int g = LinealDistance(ancestors[i], j, role[j]); g > 0) {
                        related = true;
                        di = g;
                        shared = 1;
                    }
                }
                // Collateral: the first common couple, nearest generations of i first.
                if (!related && !ancestors[i].empty() && !ancestors[j].empty()) {
                    const AncestorTable& ai = ancestors[i];
                    const AncestorTable& aj = ancestors[j];
                    for (size_t gi = 0; gi < ai.size() && !related; ++gi)
                        for (const Couple& ci : ai[gi]) {
                            for (size_t gj = 0; gj < aj.size() && !related; ++gj)
                                for (const Couple& cj : aj[gj]) {
                                    // Slots are compared by role, first with first and second with
                                    // second. A result of 2 means the whole couple is shared (full
                                    // relatives), and 1 means a single shared parent (half
                                    // relatives).
                                    int agree = (ci.first == cj.first ? 1 : 0) + (ci.second == cj.second ? 1 : 0);
                                    if (agree > 0) {
                                        related = true;
                                        di = static_cast<int>(gi) + 1;
                                        dj = static_cast<int>(gj) + 1;
                                        shared = agree;
                                        break;
                                    }
                                }
                            // Leaves the loop over i's couples of this generation; the outer
                            // loop's condition then ends the search.
                            if (related) break;
                        }
                }
                if (!related) continue;
                // A sum of 1 is a parent with a child, already counted from the nuclear families.
                if (di + dj == 1) continue;                          // parent-offspring
                if (di == 1 && dj == 1 && shared == 2) continue;    // full sibs
                RelativePair p{};
                RelativeGenerations g;
                // The farther member becomes member1, so distance1 is never below distance2; the
                // tallies of RelativeKindCell rely on that order.
                if (dj > di) {
                    p.member1 = j;
                    p.member2 = i;
                    g.distance1 = dj;
                    g.distance2 = di;
                } else {
                    p.member1 = i;
                    p.member2 = j;
                    g.distance1 = di;
                    g.distance2 = dj;
                }
                g.shared = shared;
                p.kind = PackGenerations(g);
                // The counts as the record keeps them (a byte each).
                g = Generations(p);
                float coef = 1.0f;
                // The coefficient is 0.5 to the power distance1 + distance2, times shared. First
                // cousins (2, 2, shared 2) give 2/16 = 0.125, half-sibs (1, 1, 1) give 0.25, and a
                // grandparent (2, 0, 1) gives 0.25.
                for (int h = 0; h < g.distance1 + g.distance2; ++h) coef *= 0.5f;
                p.coefficient = coef * static_cast<float>(shared);
                if (g.distance1 > out.largestDistance) out.largestDistance = g.distance1;
                found.push_back(p);
            }
        }
        out.pairs.SetPedigree(k, std::move(found));
    }
}

namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Output longer than 511 characters is cut to the buffer, and a vsnprintf error gives an empty
    // string.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return std::string();
    // n is the length vsnprintf would have written, so it is clamped to what the buffer holds.
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// "", "2-d ", "3-d ", then "4-th", "5-th", ... (no blank after these).
std::string DegreeName(int o) {
    if (o <= 1) return std::string();
    if (o == 2) return "2-d ";
    if (o == 3) return "3-d ";
    return Format("%i-th", o);
}

}  // namespace

std::vector<RelativeKind> EnumerateRelativeKinds(int32_t I) {
    using Group = RelativeKind::Group;
    using Table = RelativeKind::Table;
    std::vector<RelativeKind> kinds;
    if (I < 1) return kinds;
    kinds.push_back({Group::HalfSibs, Table::Half, 0, 0, "Half-sibs", true});
    if (I <= 1) return kinds;
    // Cousins of every degree.
    for (int o = 1; o < I; ++o) {
        const std::string degree = DegreeName(o);
        // Cousins of degree o sit at row o, column o, meaning both members are o + 1 generations
        // from the shared couple. For example, o = 1 is first cousins (2, 2).
        kinds.push_back({Group::Cousins, Table::Full, o, o, degree + "Cousins", true});
        kinds.push_back({Group::HalfCousins, Table::Half, o, o, degree + "Half-cous.", true});
    }
    // Lineal relatives: G.parents, G-G.parents, ...
    std::string prefix;
    for (int o = 1; o < I; ++o) {
        // Lineal kinds use column o, that is distance1 o + 1 with distance2 0. So o = 1 is
        // grandparents and o = 2 great-grandparents, each step adding "G-".
        kinds.push_back({Group::Lineal, Table::Lineal, 0, o, Format("%sG.parents / %sG.sons", prefix.c_str(), prefix.c_str()), false});
        prefix += "G-";
    }
    // Uncles and removed cousins: the farther member k + o + 1, the nearer k + 1 generations
    // from the common ancestors.
    std::string m, l;
    int shift = 0;
    for (int o = 1; o < I; ++o) {
        // k runs while the column k + o stays at most I - 1, so every cell lies inside the I-by-I
        // tables.
        for (int k = 0; k <= I - o - 1; ++k) {
            // shift is 0 only for o = 1, so c is 0 just at o = 1, k = 0, where m is still empty.
            // Elsewhere c picks the cousin-degree prefix.
            const int c = k + shift;
            if (c >= 1 && c <= 3) m = DegreeName(c) + "Cous. ";
            else if (c >= 4) m = Format("%i-th cous. ", c);
            if (o == 1) {
                kinds.push_back({Group::Uncles, Table::Full, k, k + o, m + "Uncle / Nephew  ", false});
                kinds.push_back({Group::Uncles, Table::Half, k, k + o, m + "Uncle / Half-Nephew", false});
            } else {
                kinds.push_back({Group::Uncles, Table::Full, k, k + o, m + l + "G.parents / " + l + "G.sons", false});
                kinds.push_back({Group::Uncles, Table::Half, k, k + o, m + l + "G.parents / Half-" + l + "G.sons", false});
            }
        }
        shift = 1;
        // l gains "G-" only after o = 2, so o = 2 uses no prefix before "G.parents" and o = 3 uses
        // "G-".
        if (o >= 2) l += "G-";
    }
    return kinds;
}

bool RelativeKindCell(const RelativePair& pair, int32_t I, RelativeKind::Table& table, int32_t& row, int32_t& column) {
    const RelativeGenerations p = Generations(pair);
    if (p.distance1 < 1 || p.distance1 > I || p.distance2 < 0 || p.distance2 > I) return false;
    column = p.distance1 - 1;
    row = p.distance2 == 0 ? 0 : p.distance2 - 1;
    // Example: (3, 2, shared 2) goes to full row 1, column 2, and (2, 0, 1) goes to lineal column
    // 1.
    table = p.distance2 == 0 ? RelativeKind::Table::Lineal
                             : p.shared == 2 ? RelativeKind::Table::Full : RelativeKind::Table::Half;
    return true;
}

std::string FormatSampleStatistics(const SampleStatistics& stats, int32_t nIndividuals, int32_t nSingles,
                                   int32_t nPedigrees) {
    const int I = stats.largestDistance;
    if (I <= 0) return std::string();

    // Tallies of all records: lineal[d1 - 1] for d2 = 0; full/half[d2 - 1][d1 - 1] otherwise.
    const size_t cells = static_cast<size_t>(I) * static_cast<size_t>(I);
    std::vector<int32_t> lineal(static_cast<size_t>(I), 0), full(cells, 0), half(cells, 0);
    auto count = [&](RelativeKind::Table table, int32_t row, int32_t column) -> int32_t& {
        if (table == RelativeKind::Table::Lineal) return lineal[static_cast<size_t>(column)];
        return (table == RelativeKind::Table::Full ? full : half)[static_cast<size_t>(row) * I + column];
    };
    for (size_t k = 0; k < stats.pairs.PedigreeCount(); ++k) {
        const RelativePair* list = stats.pairs.List(k);
        for (int32_t r = 0; r < stats.pairs.Count(k); ++r) {
            RelativeKind::Table table;
            int32_t row, column;
            if (RelativeKindCell(list[r], I, table, row, column)) ++count(table, row, column);
        }
    }

    std::string text;
    text += Format("Individuals\t%i\tSingle ind.\t%i\r\nPedigrees\t%i\t", nIndividuals, nSingles, nPedigrees);
    text += Format("Nuclear ped.\t%i\r\nFounders\t%i\r\n  RELATIVE PAIRS\r\nParent-offspring\t%i\r\nSiblings\t%i\t",
                   stats.nuclearFamilies, stats.founders, stats.parentOffspring, stats.siblings);
    // Half-sibs and every lineal line are written also when empty; a cousins entry ends in a
    // tab, so its half-cousins share the line.
    for (const RelativeKind& kind : EnumerateRelativeKinds(I)) {
        // Kinds and tallies share the RelativeKindCell layout, so each kind reads the tally of its
        // own pairs.
        const int32_t n = count(kind.table, kind.row, kind.column);
        switch (kind.group) {
            case RelativeKind::Group::HalfSibs:
            case RelativeKind::Group::Lineal:
                text += Format("%s\t%i\r\n", kind.label.c_str(), n);
                break;
            case RelativeKind::Group::Cousins:
                if (n > 0) text += Format("%s\t%i\t", kind.label.c_str(), n);
                break;
            case RelativeKind::Group::HalfCousins:
            case RelativeKind::Group::Uncles:
                if (n > 0) text += Format("%s\t%i\r\n", kind.label.c_str(), n);
                break;
        }
    }
    return text;
}

}  // namespace orv
