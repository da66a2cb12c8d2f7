/*
 * Lays test pedigrees out in the flat work arrays the library reads, and checks that layout.
 * BuildSample makes two passes: the first writes the offset vectors, founder numbers and peeling
 * records, and the second writes the value halves. CheckSample walks the same arrays back and
 * returns the first broken rule as text, or an empty string when all hold. The fixtures build
 * pedigrees of set shapes for tests to lay out this way.
 */
#include "kit/sample.h"

#include <sstream>

namespace kit {

Member MemberOf(int father, int mother, int sex, float value, float covariate, int proband) {
    Member m;
    m.father = father;
    m.mother = mother;
    m.sex = sex;
    m.value = value;
    m.covariate = covariate;
    m.proband = proband;
    return m;
}

Sample BuildSample(const std::vector<Pedigree>& peds) {
    Sample w;
    // Each offset vector opens with the pedigree count P, then holds each pedigree's start and a
    // closing total, so it has P+2 entries; for pedigrees of 5 and 7 members, ins becomes {2, 0,
    // 5, 12}.
    w.P = static_cast<int32_t>(peds.size());
    w.ins.push_back(w.P);
    w.ips.push_back(w.P);
    w.icvl.push_back(w.P);
    int32_t n = 0;
    int32_t families = 0;
    for (const Pedigree& p : peds) {
        w.ins.push_back(n);
        w.ips.push_back(families);
        w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
        int32_t founder = 0;
        for (const Member& m : p.members) {
            const bool isFounder = m.father == 0 && m.mother == 0;
            // Founders are numbered 1, 2, ... in member order within their pedigree; every other
            // member gets 0.
            w.mmm.push_back(isFounder ? ++founder : 0);
        }
        // A record is stored as its member count, then the pivot, parents and children, so it
        // takes count + 2 words; NuclearFamily(2)'s {-1, 1, 2, 3, 4} becomes 4, -1, 1, 2, 3, 4.
        for (const std::vector<int>& r : p.records) {
            w.ncv.push_back(static_cast<int32_t>(r.size()) - 1);  // children + 2
            for (int v : r) w.ncv.push_back(v);
        }
        families += static_cast<int32_t>(p.records.size());
        n += static_cast<int32_t>(p.members.size());
    }
    w.ins.push_back(n);
    w.ips.push_back(families);
    w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
    w.N = n;
    w.dat.resize(2 * static_cast<size_t>(n));
    w.tdat.resize(2 * static_cast<size_t>(n));
    w.iProbStat.resize(2 * static_cast<size_t>(n));
    // In dat and tdat, entry i is the member's own value and entry i + N is the same value, or
    // kMissing when the proband code is 2 or more; iProbStat holds sex in its first half and the
    // proband code in its second.
    size_t i = 0;
    for (const Pedigree& p : peds) {
        for (const Member& m : p.members) {
            const bool masked = m.proband > 1;
            w.dat[i] = m.value;
            w.dat[i + n] = masked ? kMissing : m.value;
            w.tdat[i] = m.covariate;
            w.tdat[i + n] = masked ? kMissing : m.covariate;
            w.iProbStat[i] = m.sex;
            w.iProbStat[i + n] = m.proband;
            ++i;
        }
    }
    for (const Pedigree& p : peds) w.luk.push_back(p.excluded ? 1 : 0);
    return w;
}

std::string CheckSample(const Sample& s) {
    std::ostringstream err;
    // ins must open with P and close with N, so that ins[k+1] and ins[k+2] bound pedigree k.
    if (static_cast<int>(s.ins.size()) != s.P + 2 || s.ins[0] != s.P || s.ins[s.P + 1] != s.N)
        return "ins does not frame the sample";
    if (static_cast<int>(s.icvl.size()) != s.P + 2) return "icvl has the wrong size";
    if (static_cast<int>(s.dat.size()) != 2 * s.N || static_cast<int>(s.tdat.size()) != 2 * s.N ||
        static_cast<int>(s.iProbStat.size()) != 2 * s.N || static_cast<int>(s.mmm.size()) != s.N)
        return "a per-individual vector has the wrong size";
    for (int k = 0; k < s.P; ++k) {
        const int size = s.ins[k + 2] - s.ins[k + 1];
        if (size < 1) {
            err << "pedigree " << k << " is empty";
            return err.str();
        }
        // nonPivot[m] counts the records that list member m other than as their pivot; index 0 is
        // unused because members are numbered from 1.
        std::vector<int> nonPivot(size + 1, 0);
        std::vector<std::vector<int>> recordMembers;
        std::vector<int> pivots;
        const int end = s.icvl[k + 2];
        int pos = s.icvl[k + 1];
        while (pos < end) {
            const int count = s.ncv[pos];
            // A record needs at least three members (two parents and a child) and at most 15
            // children, and its count + 2 words must end before icvl's bound for the pedigree.
            if (count < 3 || count - 2 > 15 || pos + count + 2 > end) {
                err << "pedigree " << k << ": bad record count at " << pos;
                return err.str();
            }
            const int pivot = s.ncv[pos + 1];
            const bool last = pos + count + 2 == end;
            // The last record, and only the last, must have a negative pivot.
            if ((pivot < 0) != last) {
                err << "pedigree " << k << ": pivot sign wrong at " << pos;
                return err.str();
            }
            const int absPivot = pivot < 0 ? -pivot : pivot;
            std::vector<int> members;
            for (int t = 2; t < count + 2; ++t) members.push_back(s.ncv[pos + t]);
            bool pivotInRecord = false;
            for (int m : members) {
                if (m < 1 || m > size) {
                    err << "pedigree " << k << ": member " << m << " out of range";
                    return err.str();
                }
                if (m == absPivot) {
                    pivotInRecord = true;
                } else {
                    ++nonPivot[m];
                }
            }
            if (!pivotInRecord) {
                err << "pedigree " << k << ": pivot " << absPivot << " not in its record";
                return err.str();
            }
            recordMembers.push_back(members);
            pivots.push_back(absPivot);
            pos += count + 2;
        }
        if (pos != end || pivots.empty()) {
            err << "pedigree " << k << ": records do not end at icvl";
            return err.str();
        }
        const int lastPivot = pivots.back();
        // Each member must be a non-pivot member of exactly one record, except the final pivot,
        // which must be a non-pivot member of none. In ThreeGenerations, member 3 is the pivot of
        // both records and so counts 0, matching the final pivot, while 1, 2, 4, 5, 6 and 7 count
        // 1 each.
        for (int m = 1; m <= size; ++m) {
            const int expected = (m == lastPivot) ? 0 : 1;
            if (nonPivot[m] != expected) {
                err << "pedigree " << k << ": member " << m << " is a non-pivot member of " << nonPivot[m]
                    << " records";
                return err.str();
            }
        }
        // Each pivot except the last must appear among the members of some later record.
        for (size_t r = 0; r + 1 < pivots.size(); ++r) {
            bool later = false;
            for (size_t q = r + 1; q < pivots.size() && !later; ++q)
                for (int m : recordMembers[q])
                    if (m == pivots[r]) later = true;
            if (!later) {
                err << "pedigree " << k << ": pivot " << pivots[r] << " is in no later record";
                return err.str();
            }
        }
    }
    // Only dat's halves are compared here: the second half must equal the first, except that
    // proband codes of 2 or more give kMissing.
    for (int i = 0; i < s.N; ++i) {
        const int proband = s.iProbStat[i + s.N];
        const float expected = proband > 1 ? kMissing : s.dat[i];
        if (s.dat[i + s.N] != expected) {
            err << "dat second half wrong at " << i;
            return err.str();
        }
    }
    return {};
}

std::vector<float> Values(const Pedigree& ped) {
    std::vector<float> y;
    for (const Member& m : ped.members) y.push_back(m.value);
    return y;
}

std::vector<float> MaskedValues(const Pedigree& ped) {
    std::vector<float> y;
    for (const Member& m : ped.members) y.push_back(m.proband > 1 ? kMissing : m.value);
    return y;
}

// Members keep the default missing value and proband 0; with no children, the single record {-1,
// 1, 2} has count 2, which CheckSample rejects.
Pedigree NuclearFamily(int children) {
    Pedigree p;
    p.members.resize(2 + static_cast<size_t>(children));
    p.members[0].sex = 1;
    p.members[1].sex = 2;
    std::vector<int> rec{-1, 1, 2};
    for (int c = 0; c < children; ++c) {
        p.members[2 + c].father = 1;
        p.members[2 + c].mother = 2;
        rec.push_back(3 + c);
    }
    p.records.push_back(rec);
    return p;
}

Pedigree ThreeGenerations(const std::vector<float>& y) {
    Pedigree p;
    p.members = {MemberOf(0, 0, 1, y[0]), MemberOf(0, 0, 2, y[1]), MemberOf(1, 2, 1, y[2]), MemberOf(1, 2, 2, y[3]),
                 MemberOf(0, 0, 2, y[4]), MemberOf(3, 5, 1, y[5]), MemberOf(3, 5, 2, y[6])};
    p.records = {{3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}};
    return p;
}

Pedigree TwoMarriages(const std::vector<float>& y) {
    Pedigree p;
    p.members = {MemberOf(0, 0, 1, y[0]), MemberOf(0, 0, 2, y[1]), MemberOf(0, 0, 2, y[2]), MemberOf(1, 2, 2, y[3]),
                 MemberOf(1, 3, 1, y[4])};
    p.records = {{1, 1, 2, 4}, {-1, 1, 3, 5}};
    return p;
}

// Pedigree 1's founder father and pedigree 2's son are unmeasured; in pedigree 3 the final record
// lists the founder 4 before the pivot 3, so the pivot is its second parent.
std::vector<Pedigree> SmallPedigrees() {
    const float x = kMissing;
    std::vector<Pedigree> peds(4);
    peds[0].members = {MemberOf(0, 0, 1, 0.2f), MemberOf(0, 0, 2, 1.9f), MemberOf(1, 2, 1, 0.9f),
                       MemberOf(1, 2, 2, 2.1f), MemberOf(1, 2, 1, 1.2f)};
    peds[0].records = {{-1, 1, 2, 3, 4, 5}};
    peds[1].members = {MemberOf(0, 0, 1, x),    MemberOf(0, 0, 2, 0.1f), MemberOf(1, 2, 1, 1.1f),
                       MemberOf(1, 2, 2, 0.3f), MemberOf(0, 0, 2, 2.2f), MemberOf(3, 5, 1, 1.8f),
                       MemberOf(3, 5, 2, 1.0f)};
    peds[1].records = {{3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}};
    peds[2].members = {MemberOf(0, 0, 1, 1.0f), MemberOf(0, 0, 2, 2.3f), MemberOf(1, 2, 2, 2.0f),
                       MemberOf(1, 2, 1, x)};
    peds[2].records = {{-2, 1, 2, 3, 4}};
    peds[3].members = {MemberOf(0, 0, 1, 0.0f), MemberOf(0, 0, 2, 0.4f), MemberOf(1, 2, 2, 0.5f),
                       MemberOf(0, 0, 1, 2.0f), MemberOf(4, 3, 1, 1.2f), MemberOf(4, 3, 2, 2.4f)};
    peds[3].records = {{3, 1, 2, 3}, {-3, 4, 3, 5, 6}};
    return peds;
}

}  // namespace kit
