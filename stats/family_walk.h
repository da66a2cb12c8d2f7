// How the statistics routines walk the published pedigree structure: pedigree by pedigree,
// record by record, with the members turned into rows of the work arrays. Records that do
// not lie inside ncv, or name a member outside their pedigree, are passed over, so a
// damaged structure is never read past its arrays.
#pragma once
#include <cstdint>

#include "stats/kernel.h"

namespace orv::family_walk {

inline bool StructurePublished() {
    return g_pPedigreeStart != nullptr && g_pNuclearStart != nullptr && g_pNuclearRecords != nullptr &&
           g_pPedigreeStart[0] >= 0;
}

inline int32_t PedigreeCount() { return g_pPedigreeStart[0]; }
// Rows of pedigree p: [FirstRow(p), EndRow(p)).
inline int32_t FirstRow(int32_t p) { return g_pPedigreeStart[p + 1]; }
inline int32_t EndRow(int32_t p) { return g_pPedigreeStart[p + 2]; }
// Rows before the first pedigree (individuals of no pedigree).
inline int32_t SingleRows() { return g_pPedigreeStart[0] > 0 ? g_pPedigreeStart[1] : 0; }

// One nuclear family with rows instead of member numbers.
struct FamilyRows {
    int32_t father = 0;
    int32_t mother = 0;
    int32_t nChildren = 0;
    int32_t children[64];
};

// Calls fn(const FamilyRows&) for every record of pedigree p, in ncv order.
template <class Fn>
void ForEachFamily(int32_t p, Fn&& fn) {
    const int32_t first = FirstRow(p);
    const int32_t size = EndRow(p) - first;
    const int32_t* ncv = g_pNuclearRecords;
    int64_t pos = g_pNuclearStart[p + 1];
    const int64_t stop = g_pNuclearStart[p + 2];
    if (pos < 0 || stop > g_nNuclearRecordsLength || size <= 0 || first < 0 || first + size > g_nMembers) return;
    FamilyRows f;
    while (pos + 4 <= stop) {
        const int32_t m = ncv[pos];
        if (m < 2 || pos + m + 2 > stop) return;
        const int32_t children = m - 2;
        // Members are checked as they are copied (an unsigned test of 1..size).
        bool inside = children <= 64;
        for (int32_t j = 2; j < m + 2 && inside; ++j) {
            const int32_t member = ncv[pos + j];
            inside = static_cast<uint32_t>(member - 1) < static_cast<uint32_t>(size);
            const int32_t row = first + member - 1;
            if (j == 2) f.father = row;
            else if (j == 3) f.mother = row;
            else f.children[j - 4] = row;
        }
        if (inside) {
            f.nChildren = children;
            fn(static_cast<const FamilyRows&>(f));
        }
        pos += m + 2;
    }
}

// Calls fn(row) for the rows before the first pedigree, then for every pedigree's rows.
template <class Fn>
void ForEachRow(Fn&& fn) {
    const int32_t singles = SingleRows();
    for (int32_t r = 0; r < singles && r < g_nMembers; ++r) fn(r);
    for (int32_t p = 0; p < PedigreeCount(); ++p)
        for (int32_t r = FirstRow(p); r < EndRow(p) && r < g_nMembers; ++r)
            if (r >= 0) fn(r);
}

}  // namespace orv::family_walk
