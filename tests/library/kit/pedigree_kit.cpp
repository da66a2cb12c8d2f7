#include "pedigree_kit.h"

#include <sstream>

namespace kit {

Sample BuildSample(const std::vector<Pedigree>& pedigrees) {
    Sample s;
    s.P = static_cast<int>(pedigrees.size());
    for (const Pedigree& p : pedigrees) s.N += static_cast<int>(p.members.size());
    const int N = s.N;
    s.ins.assign(s.P + 2, 0);
    s.ips.assign(s.P + 2, 0);
    s.icvl.assign(s.P + 2, 0);
    s.mmm.assign(N, 0);
    s.dat.assign(2 * N, 0.0f);
    s.tdat.assign(2 * N, 0.0f);
    s.iProbStat.assign(2 * N, 0);
    s.luk.assign(s.P, 0);
    s.ins[0] = s.P;
    s.ips[0] = s.P;
    s.icvl[0] = s.P;

    int first = 0;
    int families = 0;
    for (int k = 0; k < s.P; ++k) {
        const Pedigree& ped = pedigrees[k];
        s.ins[k + 1] = first;
        s.icvl[k + 1] = static_cast<int32_t>(s.ncv.size());
        s.ips[k + 1] = families;
        for (const Family& f : ped.families) {
            s.ncv.push_back(static_cast<int32_t>(f.children.size()) + 2);
            s.ncv.push_back(f.pivot);
            s.ncv.push_back(f.parent1);
            s.ncv.push_back(f.parent2);
            for (int c : f.children) s.ncv.push_back(c);
        }
        families += static_cast<int>(ped.families.size());
        int founder = 0;
        for (size_t m = 0; m < ped.members.size(); ++m) {
            const Member& mem = ped.members[m];
            const int i = first + static_cast<int>(m);
            s.mmm[i] = (mem.father == 0 && mem.mother == 0) ? ++founder : 0;
            s.dat[i] = mem.trait;
            s.dat[i + N] = mem.proband > 1 ? kMissing : mem.trait;
            s.tdat[i] = mem.covariate;
            s.tdat[i + N] = mem.proband > 1 ? kMissing : mem.covariate;
            s.iProbStat[i] = mem.sex;
            s.iProbStat[i + N] = mem.proband;
        }
        s.luk[k] = ped.excluded ? 1 : 0;
        first += static_cast<int>(ped.members.size());
    }
    s.ins[s.P + 1] = N;
    s.icvl[s.P + 1] = static_cast<int32_t>(s.ncv.size());
    s.ips[s.P + 1] = families;
    return s;
}

std::string CheckSample(const Sample& s) {
    std::ostringstream err;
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
        while (pos < end) {
            const int count = s.ncv[pos];
            if (count < 3 || count - 2 > 15 || pos + count + 2 > end) {
                err << "pedigree " << k << ": bad record count at " << pos;
                return err.str();
            }
            const int pivot = s.ncv[pos + 1];
            const bool last = pos + count + 2 == end;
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
        for (int m = 1; m <= size; ++m) {
            const int expected = (m == lastPivot) ? 0 : 1;
            if (nonPivot[m] != expected) {
                err << "pedigree " << k << ": member " << m << " is a non-pivot member of "
                    << nonPivot[m] << " records";
                return err.str();
            }
        }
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
        const int proband = s.iProbStat[i + s.N];
        const float expected = proband > 1 ? kMissing : s.dat[i];
        if (s.dat[i + s.N] != expected) {
            err << "dat second half wrong at " << i;
            return err.str();
        }
    }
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
    p.families = {Family{3, 1, 2, {3, 4}}, Family{-3, 3, 5, {6, 7}}};
    return p;
}

Pedigree TwoMarriages(const std::vector<float>& y) {
    Pedigree p;
    p.members = {M(0, 0, 1, y[0]), M(0, 0, 2, y[1]), M(0, 0, 2, y[2]), M(1, 2, 2, y[3]),
                 M(1, 3, 1, y[4])};
    p.families = {Family{1, 1, 2, {4}}, Family{-1, 1, 3, {5}}};
    return p;
}

}  // namespace kit
