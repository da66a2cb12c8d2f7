/*
 * Turns hand-written kit pedigrees into the library's work arrays and checks them. BuildSample
 * copies each member's fields and each family record into the simulator's pedigree type, has
 * segsim::BuildWorkArrays lay out the arrays, then sets luk from each pedigree's excluded flag.
 * CheckSample reads those arrays back pedigree by pedigree and returns the first layout or record
 * violation as text. The fixtures fill members through M and list records in peeling order.
 */
#include "pedigree_kit.h"

#include <sstream>

namespace kit {

Sample BuildSample(const std::vector<Pedigree>& pedigrees) {
    std::vector<segsim::Pedigree> peds;
    for (const Pedigree& ped : pedigrees) {
        segsim::Pedigree q;
        for (const Member& m : ped.members) {
            segsim::Member x;
            x.father = m.father;
            x.mother = m.mother;
            x.sex = m.sex;
            x.value = m.trait;
            x.covariate = m.covariate;
            x.proband = m.proband;
            q.members.push_back(x);
        }
        for (const Family& f : ped.families) {
            // Each record is the pivot, then the two parents, then the children.
            std::vector<int> record{f.pivot, f.parent1, f.parent2};
            record.insert(record.end(), f.children.begin(), f.children.end());
            q.records.push_back(std::move(record));
        }
        peds.push_back(std::move(q));
    }
    Sample s = segsim::BuildWorkArrays(peds);
    // luk[k] is 1 for an excluded pedigree and 0 otherwise.
    for (size_t k = 0; k < pedigrees.size(); ++k) s.luk[k] = pedigrees[k].excluded ? 1 : 0;
    return s;
}

std::string CheckSample(const Sample& s) {
    std::ostringstream err;
    // ins has P+2 entries, framed by P at the front and N at the end; each pedigree's size is
    // ins[k+2] - ins[k+1].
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
        std::vector<int> nonPivot(size + 1, 0);
        std::vector<std::vector<int>> recordMembers;
        std::vector<int> pivots;
        const int end = s.icvl[k + 2];
        int pos = s.icvl[k + 1];
        // Each record in ncv is a count, a pivot and then count member numbers, so it spans
        // count+2 slots. Five members take 7 slots. The count must be at least 3 with count - 2 at
        // most 15, and a record must not run past icvl[k+2].
        while (pos < end) {
            const int count = s.ncv[pos];
            if (count < 3 || count - 2 > 15 || pos + count + 2 > end) {
                err << "pedigree " << k << ": bad record count at " << pos;
                return err.str();
            }
            const int pivot = s.ncv[pos + 1];
            const bool last = pos + count + 2 == end;
            // Only the pedigree's last record carries a negative pivot, and it must carry one.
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
                    // Counts how many records hold each member other than as that record's pivot.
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
        // Every member except the final pivot must be a non-pivot member of exactly one record,
        // and the final pivot of none. In NuclearFamily, members 2 to 5 appear once and member 1
        // never does.
        for (int m = 1; m <= size; ++m) {
            const int expected = (m == lastPivot) ? 0 : 1;
            if (nonPivot[m] != expected) {
                err << "pedigree " << k << ": member " << m << " is a non-pivot member of "
                    << nonPivot[m] << " records";
                return err.str();
            }
        }
        // Each earlier pivot must appear in some later record. In ThreeGenerations, pivot 3 of the
        // first record is a parent in the second.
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
    for (int i = 0; i < s.N; ++i) {
        // The second half of dat repeats the first, except that members with a proband code above
        // 1 hold kMissing there.
        const int proband = s.iProbStat[i + s.N];
        const float expected = proband > 1 ? kMissing : s.dat[i];
        if (s.dat[i + s.N] != expected) {
            err << "dat second half wrong at " << i;
            return err.str();
        }
    }
    // An empty string means every check passed.
    return {};
}

namespace {

Member M(int father, int mother, int sex, float trait) {
    Member m;
    m.father = father;
    m.mother = mother;
    m.sex = sex;
    m.trait = trait;
    return m;
}

}  // namespace

Pedigree NuclearFamily(float y1, float y2, float y3, float y4, float y5) {
    Pedigree p;
    p.members = {M(0, 0, 1, y1), M(0, 0, 2, y2), M(1, 2, 1, y3), M(1, 2, 2, y4), M(1, 2, 1, y5)};
    p.families = {Family{-1, 1, 2, {3, 4, 5}}};
    return p;
}

Pedigree ThreeGenerations(const std::vector<float>& y) {
    Pedigree p;
    p.members = {M(0, 0, 1, y[0]), M(0, 0, 2, y[1]), M(1, 2, 1, y[2]), M(1, 2, 2, y[3]),
                 M(0, 0, 2, y[4]), M(3, 5, 1, y[5]), M(3, 5, 2, y[6])};
    // Member 3 is a child in the first record and the negative pivot, as a parent, of the last.
    p.families = {Family{3, 1, 2, {3, 4}}, Family{-3, 3, 5, {6, 7}}};
    return p;
}

Pedigree TwoMarriages(const std::vector<float>& y) {
    Pedigree p;
    p.members = {M(0, 0, 1, y[0]), M(0, 0, 2, y[1]), M(0, 0, 2, y[2]), M(1, 2, 2, y[3]),
                 M(1, 3, 1, y[4])};
    // Member 1 pivots both records, positive first and negative last; members 4 and 5 are half
    // sibs.
    p.families = {Family{1, 1, 2, {4}}, Family{-1, 1, 3, {5}}};
    return p;
}

}  // namespace kit
