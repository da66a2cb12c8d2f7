// The pedigree structure of the work arrays: where each pedigree's individuals lie, its
// nuclear families peeled into records in the order the library needs, and the founder
// numbers; and the check of a stored structure's peeling order.
#include <algorithm>
#include <cstdio>

#include "framework/core/tempdir.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

namespace {

using Family = CPedigreeChecker::Family;

// Text file of one integer a line, "%3d\n" each. Diagnostics only: a failure is ignored.
void WriteIntFile(const std::string& path, const int32_t* values, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    for (size_t i = 0; i < n; ++i) std::fprintf(f, "%3d\n", values != nullptr ? static_cast<int>(values[i]) : 0);
    std::fclose(f);
}

// The fields of a nuclear family that concern one of its parents: the parent, the
// family where the parent is a child, and the next family sharing the parent.
struct ParentSide {
    int32_t Family::*parent;
    int32_t Family::*link;
    int32_t Family::*ring;
};
constexpr ParentSide kParentSides[2] = {{&Family::father, &Family::fatherLink, &Family::fatherRing},
                                        {&Family::mother, &Family::motherLink, &Family::motherRing}};

}  // namespace

std::string CWorkArrays::BuildPedigreeStructure(const CVesku1Doc& sample) {
    m_nError = 0;
    const std::string folder = GetTempFolder();
    if (!folder.empty()) WriteIntFile(folder + "mas1_my.txt", nullptr, 0);
    const auto& inds = sample.indList;
    auto reject = [this](std::string text) {
        m_nError = 1;
        return text;
    };

    // 1. Sizes and zeroed arrays.
    const int32_t n = static_cast<int32_t>(inds.size());
    const int32_t p = n > 0 ? inds.back()->GetPedigreeNumber() : 0;
    // Vectors and masks of another size than the new structure's cannot be used with it.
    if (n != m_nIndividuals) {
        dat.clear();
        tdat.clear();
        iProbStat.clear();
        m_bProbandsLoaded = false;
    }
    if (std::max(p, 0) != m_nPedigrees) {
        luk.clear();
        m_maskCopy.clear();
    }
    m_nIndividuals = n;
    m_nPedigrees = std::max(p, 0);
    const int32_t P = m_nPedigrees;
    ins.assign(static_cast<size_t>(P) + 2, 0);
    ips.assign(static_cast<size_t>(P) + 2, 0);
    icvl.assign(static_cast<size_t>(P) + 2, 0);
    mmm.assign(static_cast<size_t>(n), 0);
    ncv.assign(static_cast<size_t>(NcvLength()), 0);

    // 2. Pedigree ranges. Single individuals (pedigree number 0) may only head the list,
    // and the pedigrees must follow one another as 1, 2, ..., P; anything else would give
    // ranges that do not match the individuals.
    std::vector<int32_t> starts;
    int32_t current = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t num = inds[i]->GetPedigreeNumber();
        if (num == current) continue;
        if (num != current + 1) return reject("Pedigree numbers out of order!!" + PedigreeIndividual(*inds[i]));
        starts.push_back(i);
        current = num;
    }
    if (static_cast<int32_t>(starts.size()) != P)
        return reject("Pedigree numbers out of order!!" + PedigreeIndividual(*inds[n - 1]));
    for (int32_t k = 0; k < P; ++k) ins[k + 1] = starts[k];
    ins[0] = P;
    ins[P + 1] = n;
    if (P == 0) ins[1] = n;

    // 3.-4. Check every pedigree and collect its families.
    std::vector<Family> families;
    ips[0] = P;
    ips[1] = 0;
    CPedigreeChecker checker;
    for (int32_t k = 0; k < P; ++k) {
        std::string fault = checker.Check(inds, ins[k + 1], ins[k + 2] - ins[k + 1]);
        if (!fault.empty()) return reject(std::move(fault));
        families.insert(families.end(), checker.begin(), checker.end());
        ips[k + 2] = ips[k + 1] + checker.FamilyCount();
    }

    // 5. Founder numbers: parents without a parental family, numbered per pedigree in the
    // order of its families (the checker kept parent numbers within the pedigree).
    for (int32_t k = 0; k < P; ++k) {
        const int32_t base = ins[k + 1] - 1;
        int32_t counter = 0;
        for (int32_t f = ips[k + 1]; f < ips[k + 2]; ++f) {
            const Family& fam = families[f];
            if (fam.fatherLink == 0 && mmm[base + fam.father] == 0) mmm[base + fam.father] = ++counter;
            if (fam.motherLink == 0 && mmm[base + fam.mother] == 0) mmm[base + fam.mother] = ++counter;
        }
    }

    // 6. Peel every pedigree into its records.
    icvl[0] = P;
    icvl[1] = 0;
    int32_t pos = 0;
    std::string rejection;
    for (int32_t k = 0; k < P && rejection.empty(); ++k) {
        std::vector<Family> fams(families.begin() + ips[k + 1], families.begin() + ips[k + 2]);
        if (PeelPedigree(sample, k, fams, pos, rejection)) icvl[k + 2] = pos;
    }
    if (!rejection.empty()) m_nError = 1;

    if (!folder.empty()) {
        WriteIntFile(folder + "ncv_my.txt", ncv.data(), static_cast<size_t>(pos));  // the records written
        WriteIntFile(folder + "my_ncv.txt", ncv.data(), static_cast<size_t>(std::min(2 * n, NcvLength())));
        WriteIntFile(folder + "my_icvl.txt", icvl.data(), static_cast<size_t>(P + 2));
        WriteIntFile(folder + "my_ins.txt", ins.data(), static_cast<size_t>(P + 2));
        WriteIntFile(folder + "my_ips.txt", ips.data(), static_cast<size_t>(P + 2));
        // Child counts of the families and their children, all pedigrees in a row.
        std::vector<int32_t> childCounts, childMembers;
        for (const Family& fam : families) {
            childCounts.push_back(fam.nChildren);
            childMembers.insert(childMembers.end(), fam.children, fam.children + fam.nChildren);
        }
        const size_t third = static_cast<size_t>(n / 3);
        childCounts.resize(std::max(childCounts.size(), third), 0);
        childMembers.resize(std::max(childMembers.size(), third), 0);
        WriteIntFile(folder + "my_nf.txt", childCounts.data(), third);
        WriteIntFile(folder + "my_mnf.txt", childMembers.data(), third);
    }
    return rejection;
}

bool CWorkArrays::PeelPedigree(const CVesku1Doc& sample, int32_t k, std::vector<Family>& fams, int32_t& pos,
                               std::string& rejection) {
    const std::string code = sample.indList[static_cast<size_t>(ins[k + 1])]->GetPedigreeCode();
    const std::string loop = "Loop!!. Error in the structure of pedigree number " + code;
    const int32_t nf = static_cast<int32_t>(fams.size());
    std::vector<bool> placed(static_cast<size_t>(nf), false);
    int32_t nPlaced = 0;
    int32_t roots = 0;

    // A parent who becomes a pivot no longer links the families where he or she is a parent.
    auto unlinkParent = [&](int32_t member) {
        for (Family& h : fams) {
            if (h.father == member) h.fatherLink = 0;
            if (h.mother == member) h.motherLink = 0;
        }
    };
    auto clearChildLink = [&](int32_t familyLink, int32_t member) {
        if (familyLink < 1 || familyLink > nf) return;
        Family& q = fams[familyLink - 1];
        for (int32_t c = 0; c < q.nChildren; ++c)
            if (q.children[c] == member) q.childLink[c] = 0;
    };
    // A family peeled into a parent it shares with other families leaves their ring: the
    // family pointing at it points past it, and a family left alone has no ring. (Clearing
    // only the next family's link, as a simpler scheme would, goes wrong once a parent has
    // three or more families: a family still sharing the parent stops counting him, so it can
    // end the peeling before the others, or the parent is consumed before all his families
    // are peeled into him, or a connected pedigree is refused as two.) With two families
    // the ring is a pair and both schemes do the same.
    auto leaveRing = [&](int32_t family, const ParentSide& side) {
        const int32_t next = fams[family].*side.ring;
        for (int32_t y = 0; y < nf; ++y)
            if (y != family && fams[y].*side.ring == family + 1) fams[y].*side.ring = next == y + 1 ? 0 : next;
        fams[family].*side.ring = 0;
    };
    // Peels family F into one of its parents and returns that parent as the pivot.
    auto peelIntoParent = [&](int32_t F, const ParentSide& side) {
        Family& x = fams[F];
        if (x.*side.ring != 0) {
            leaveRing(F, side);
        } else {
            clearChildLink(x.*side.link, x.*side.parent);
            unlinkParent(x.*side.parent);
        }
        return x.*side.parent;
    };

    for (int32_t pass = 0; pass < kMaxPasses && nPlaced < nf; ++pass) {
        for (int32_t F = 0; F < nf; ++F) {
            if (placed[F]) continue;
            Family& x = fams[F];
            int32_t connections = 0;
            int32_t via = 0;  // 1 father, 2 mother, 3 child
            int32_t child = 0;
            for (int32_t side = 0; side < 2; ++side)
                if (x.*kParentSides[side].link != 0 || x.*kParentSides[side].ring != 0) {
                    ++connections;
                    via = side + 1;
                }
            for (int32_t c = 0; c < x.nChildren; ++c)
                if (x.childLink[c] != 0) {
                    ++connections;
                    via = 3;
                    child = x.children[c];
                }
            if (connections > 1) continue;

            int32_t pivot;
            if (connections == 0) {
                pivot = -x.father;
                ++roots;
            } else if (via == 1 || via == 2) {
                pivot = peelIntoParent(F, kParentSides[via - 1]);
            } else {
                unlinkParent(child);
                pivot = child;
            }

            // Loop-free pedigrees always fit; a structure that does not is a loop.
            if (pos + 4 + x.nChildren > NcvLength()) {
                rejection = loop;
                return false;
            }
            const int32_t head[4] = {x.nChildren + 2, pivot, x.father, x.mother};
            for (int32_t v : head) ncv[pos++] = v;
            for (int32_t c = 0; c < x.nChildren; ++c) ncv[pos++] = x.children[c];
            placed[F] = true;
            ++nPlaced;
        }
    }
    if (nPlaced < nf) {
        rejection = loop;
        return false;
    }
    if (roots > 1) {
        rejection = "More than one independent pedigree!! Error in the structure of pedigree number " + code;
        return false;
    }
    return true;
}

bool CWorkArrays::SatisfiesPeelingInvariants(int32_t k) const {
    if (ins.size() < static_cast<size_t>(m_nPedigrees) + 2 || icvl.size() < static_cast<size_t>(m_nPedigrees) + 2 || k < 0 ||
        k >= m_nPedigrees)
        return false;
    const int32_t size = ins[k + 2] - ins[k + 1];
    const int32_t begin = icvl[k + 1];
    const int32_t end = icvl[k + 2];
    if (size < 0 || begin < 0 || end < begin || end > NcvLength() || static_cast<size_t>(end) > ncv.size()) return false;
    if (size == 0) return begin == end;  // nothing to peel

    struct Record {
        int32_t at;     // position of the first member (the father)
        int32_t count;  // members
        int32_t pivot;  // as stored
    };
    std::vector<Record> records;
    for (int32_t pos = begin; pos < end;) {
        if (end - pos < 4) return false;
        const vesku::NuclearFamilyRecord rec{&ncv[static_cast<size_t>(pos)]};  // as the library reads it
        const int64_t members = int64_t{rec.count()};
        if (members < 3 || members - 2 > kMaxChildren || members + 2 > end - pos) return false;
        records.push_back({pos + 2, static_cast<int32_t>(members), rec.pivot()});  // the first parent's position
        pos += static_cast<int32_t>(members) + 2;
    }
    if (records.empty()) return false;

    auto holds = [this](const Record& r, int64_t member) {
        for (int32_t j = 0; j < r.count; ++j)
            if (ncv[r.at + j] == member) return true;
        return false;
    };
    std::vector<int32_t> nonPivot(static_cast<size_t>(size) + 1, 0);
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& rec = records[r];
        const bool last = r + 1 == records.size();
        if ((rec.pivot < 0) != last) return false;
        const int64_t pivot = last ? -int64_t{rec.pivot} : int64_t{rec.pivot};
        if (pivot < 1 || pivot > size || !holds(rec, pivot)) return false;
        for (int32_t j = 0; j < rec.count; ++j) {
            const int32_t member = ncv[rec.at + j];
            if (member < 1 || member > size) return false;
            if (member != pivot) ++nonPivot[static_cast<size_t>(member)];
        }
        bool joined = last;
        for (size_t q = r + 1; q < records.size() && !joined; ++q) joined = holds(records[q], pivot);
        if (!joined) return false;
    }
    const int32_t root = -records.back().pivot;
    for (int32_t m = 1; m <= size; ++m)
        if (nonPivot[static_cast<size_t>(m)] != (m == root ? 0 : 1)) return false;
    return true;
}

}  // namespace orv
