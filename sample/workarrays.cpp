#include "sample/workarrays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "sample/vesku1doc.h"

namespace orv {

IMPLEMENT_SERIAL(CWorkArrays, CObject, 0)

namespace {


template <class T>
T* NewZeroed(int64_t n) {
    return new T[static_cast<size_t>(std::max<int64_t>(n, 0))]();
}

template <class T>
void Free(T*& p) {
    delete[] p;
    p = nullptr;
}

// Text file of one integer a line, "%3d\n" each. Diagnostics only: a failure is ignored.
void WriteIntFile(const std::string& path, const int32_t* values, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return;
    for (size_t i = 0; i < n; ++i) std::fprintf(f, "%3d\n", values != nullptr ? static_cast<int>(values[i]) : 0);
    std::fclose(f);
}

std::string PedigreeIndividual(const CObInd& ind) {
    return "Pedigree <" + ind.GetPedigreeCode() + "> individual <" + ind.GetIndividualCode() + ">.";
}

// The fields of a nuclear family that concern one of its parents: the parent, the
// family where the parent is a child, and the next family sharing the parent.
struct ParentSide {
    int32_t CWorkArrays::Family::*parent;
    int32_t CWorkArrays::Family::*link;
    int32_t CWorkArrays::Family::*ring;
};
constexpr ParentSide kParentSides[2] = {
    {&CWorkArrays::Family::father, &CWorkArrays::Family::fatherLink, &CWorkArrays::Family::fatherRing},
    {&CWorkArrays::Family::mother, &CWorkArrays::Family::motherLink, &CWorkArrays::Family::motherRing}};

}  // namespace

CWorkArrays::~CWorkArrays() { FreeArrays(); }

void CWorkArrays::FreeArrays() {
    Free(dat);
    Free(tdat);
    Free(luk);
    Free(m_pMaskCopy);
    Free(ips);
    Free(icvl);
    Free(ins);
    Free(mmm);
    Free(ncv);
    Free(iProbStat);
    m_pProband = nullptr;
}

void CWorkArrays::Reject(const std::string& text) {
    if (!m_bSilentRejection) MessageBox(text, kCaption, MB_OK);
    m_strRejection = text;
    m_nError = 1;
}

// ------------------------------------------------------------------ pedigree structure

void CWorkArrays::BuildPedigreeStructure() {
    m_nError = 0;
    const std::string folder = GetTempFolder();
    if (!folder.empty()) WriteIntFile(folder + "mas1_my.txt", nullptr, 0);
    if (m_pDoc == nullptr) {
        m_nError = 1;
        return;
    }
    const auto& inds = m_pDoc->indList;

    // 1. Sizes and zeroed arrays.
    const int32_t n = static_cast<int32_t>(inds.size());
    const int32_t p = n > 0 ? inds.back()->GetPedigreeNumber() : 0;
    Free(ins);
    Free(ips);
    Free(icvl);
    Free(mmm);
    Free(ncv);
    // Vectors and masks of another size than the new structure's cannot be used with it.
    if (n != m_nIndividuals) {
        Free(dat);
        Free(tdat);
        Free(iProbStat);
        m_pProband = nullptr;
    }
    if (std::max(p, 0) != m_nPedigrees) {
        Free(luk);
        Free(m_pMaskCopy);
    }
    m_nIndividuals = n;
    m_nPedigrees = std::max(p, 0);
    const int32_t P = m_nPedigrees;
    ins = NewZeroed<int32_t>(P + 2);
    ips = NewZeroed<int32_t>(P + 2);
    icvl = NewZeroed<int32_t>(P + 2);
    mmm = NewZeroed<int32_t>(n);
    ncv = NewZeroed<int32_t>(NcvLength());

    // 2. Pedigree ranges. Single individuals (pedigree number 0) may only head the list,
    // and the pedigrees must follow one another as 1, 2, ..., P; anything else would give
    // ranges that do not match the individuals.
    std::vector<int32_t> starts;
    int32_t current = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t num = inds[i]->GetPedigreeNumber();
        if (num == current) continue;
        if (num != current + 1) {
            Reject("Pedigree numbers out of order!!" + PedigreeIndividual(*inds[i]));
            return;
        }
        starts.push_back(i);
        current = num;
    }
    if (static_cast<int32_t>(starts.size()) != P) {
        Reject("Pedigree numbers out of order!!" + PedigreeIndividual(*inds[n - 1]));
        return;
    }
    for (int32_t k = 0; k < P; ++k) ins[k + 1] = starts[k];
    ins[0] = P;
    ins[P + 1] = n;
    if (P == 0) ins[1] = n;

    // 3.-4. Check every pedigree and collect its families.
    std::vector<Family> families;
    ips[0] = P;
    ips[1] = 0;
    m_nCursor = P > 0 ? ins[1] : n;
    for (int32_t k = 0; k < P; ++k) {
        m_nCheckPedigree = k;
        if (!CheckPedigree()) return;
        families.insert(families.end(), m_families, m_families + m_nFamilies);
        ips[k + 2] = ips[k + 1] + m_nFamilies;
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
    bool rejected = false;
    for (int32_t k = 0; k < P && !rejected; ++k) {
        std::vector<Family> fams(families.begin() + ips[k + 1], families.begin() + ips[k + 2]);
        if (!PeelPedigree(k, fams, pos)) rejected = true;
        else icvl[k + 2] = pos;
    }

    if (!folder.empty()) {
        WriteIntFile(folder + "ncv_my.txt", ncv, static_cast<size_t>(pos));  // the records written
        WriteIntFile(folder + "my_ncv.txt", ncv, static_cast<size_t>(std::min(2 * n, NcvLength())));
        WriteIntFile(folder + "my_icvl.txt", icvl, static_cast<size_t>(P + 2));
        WriteIntFile(folder + "my_ins.txt", ins, static_cast<size_t>(P + 2));
        WriteIntFile(folder + "my_ips.txt", ips, static_cast<size_t>(P + 2));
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
}

bool CWorkArrays::CheckPedigree() {
    if (m_pDoc == nullptr || ins == nullptr || m_nCheckPedigree < 0 || m_nCheckPedigree >= m_nPedigrees) return false;
    const auto& inds = m_pDoc->indList;
    const int32_t k = m_nCheckPedigree;
    const int32_t first = m_nCursor;
    const int32_t size = ins[k + 2] - ins[k + 1];
    if (first < 0 || size < 0 || static_cast<size_t>(first) + size > inds.size()) return false;
    for (auto& fam : m_families) fam = Family();
    m_nFamilies = 0;

    for (int32_t m = 1; m <= size; ++m) {
        const CObInd& ind = *inds[first + m - 1];
        const int32_t f = ind.GetFatherNumber();
        const int32_t g = ind.GetMotherNumber();
        if (f == 0 && g == 0) continue;
        if (f == g) {
            Reject("Equal father-mother code!!" + PedigreeIndividual(ind));
            return false;
        }
        if (f == 0) {
            Reject("Father code is absent!!" + PedigreeIndividual(ind));
            return false;
        }
        if (g == 0) {
            Reject("Mother code is absent!!" + PedigreeIndividual(ind));
            return false;
        }
        // Parent numbers are member numbers of this pedigree; any other value would
        // address individuals of another pedigree.
        if (f < 0 || f > size || g < 0 || g > size) {
            Reject("Parent is not a member of the pedigree!!" + PedigreeIndividual(ind));
            return false;
        }
        Family* fam = nullptr;
        for (int32_t i = 0; i < m_nFamilies && fam == nullptr; ++i) {
            Family& x = m_families[i];
            if ((x.father == f && x.mother == g) || (x.father == g && x.mother == f)) fam = &x;
        }
        if (fam != nullptr) {
            if (fam->nChildren >= kMaxChildren) {
                Reject("Number of sibs in nuclear family too large!!Pedigree <" + ind.GetPedigreeCode() + ">.");
                return false;
            }
            fam->children[fam->nChildren++] = m;
        } else {
            if (m_nFamilies >= kMaxFamilies) {
                Reject("Number of nuclear families too large!!Pedigree <" + ind.GetPedigreeCode() + ">.");
                return false;
            }
            Family& x = m_families[m_nFamilies++];
            x.father = f;
            x.mother = g;
            x.children[0] = m;
            x.nChildren = 1;
        }
    }

    // Parental links: a child who is a parent in several families keeps the last one.
    for (int32_t F = 0; F < m_nFamilies; ++F) {
        Family& fam = m_families[F];
        for (int32_t c = 0; c < fam.nChildren; ++c) {
            const int32_t child = fam.children[c];
            for (int32_t H = 0; H < m_nFamilies; ++H) {
                Family& h = m_families[H];
                if (child == h.father) {
                    h.fatherLink = F + 1;
                    fam.childLink[c] = H + 1;
                } else if (child == h.mother) {
                    h.motherLink = F + 1;
                    fam.childLink[c] = H + 1;
                }
            }
        }
    }
    // Rings of families that share a parent.
    for (int32_t F = 1; F < m_nFamilies; ++F) {
        Family& fam = m_families[F];
        for (const ParentSide& side : kParentSides) {
            for (int32_t E = 0; E < F; ++E) {
                Family& e = m_families[E];
                if (e.*side.parent != fam.*side.parent) continue;
                fam.*side.ring = e.*side.ring != 0 ? e.*side.ring : E + 1;
                e.*side.ring = F + 1;
                break;
            }
        }
    }
    m_nCursor = first + size;
    return true;
}

bool CWorkArrays::PeelPedigree(int32_t k, std::vector<Family>& fams, int32_t& pos) {
    const std::string code = m_pDoc->indList[ins[k + 1]]->GetPedigreeCode();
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
                Reject(loop);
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
        Reject(loop);
        return false;
    }
    if (roots > 1) {
        Reject("More than one independent pedigree!! Error in the structure of pedigree number " + code);
        return false;
    }
    return true;
}

bool CWorkArrays::SatisfiesPeelingInvariants(int32_t k) const {
    if (ins == nullptr || icvl == nullptr || k < 0 || k >= m_nPedigrees) return false;
    const int32_t size = ins[k + 2] - ins[k + 1];
    const int32_t begin = icvl[k + 1];
    const int32_t end = icvl[k + 2];
    if (size < 0 || begin < 0 || end < begin || end > NcvLength() || (end > begin && ncv == nullptr)) return false;
    if (size == 0) return begin == end;  // nothing to peel

    struct Record {
        int32_t at;     // position of the first member (the father)
        int32_t count;  // members
        int32_t pivot;  // as stored
    };
    std::vector<Record> records;
    for (int32_t pos = begin; pos < end;) {
        if (end - pos < 4) return false;
        const int64_t members = int64_t{ncv[pos + NuclearFamilyRecord::kCount]};
        if (members < 3 || members - 2 > NuclearFamilyRecord::kMaxChildren || members + 2 > end - pos) return false;
        records.push_back({pos + NuclearFamilyRecord::kFather, static_cast<int32_t>(members),
                           ncv[pos + NuclearFamilyRecord::kPivot]});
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

// ------------------------------------------------------------------ mask, codes, vectors

void CWorkArrays::InitPedigreeMask() {
    const int32_t P = m_nPedigrees;
    if (luk == nullptr) luk = NewZeroed<int32_t>(P);
    if (m_pMaskCopy == nullptr) m_pMaskCopy = NewZeroed<int32_t>(P);
    if (m_pDoc == nullptr) return;
    int32_t k = 0;
    for (const auto& s : m_pDoc->sampleList) {
        if (k >= P) break;
        luk[k] = m_pMaskCopy[k] = s->IsExcluded() != 0 ? 1 : 0;
        ++k;
    }
}

void CWorkArrays::LoadProbStat() {
    const int32_t n = m_nIndividuals;
    Free(iProbStat);
    iProbStat = NewZeroed<int32_t>(2 * static_cast<int64_t>(n));
    m_pProband = iProbStat + n;
    if (m_pDoc == nullptr) return;
    const int32_t rows = std::min<int32_t>(n, static_cast<int32_t>(m_pDoc->indList.size()));
    for (int32_t i = 0; i < rows; ++i) {
        iProbStat[i] = m_pDoc->indList[i]->GetSex();
        iProbStat[n + i] = m_pDoc->indList[i]->GetProband();
    }
}

void CWorkArrays::LoadVector(float*& vec, int32_t slot, int32_t type, bool standardise) {
    const int32_t n = m_nIndividuals;
    Free(vec);
    vec = NewZeroed<float>(2 * static_cast<int64_t>(n));
    if (type == TraitChar::kInteger || type == TraitChar::kReal) {
        const bool inRange = m_pDoc != nullptr && slot >= 0 && slot < kMaxTraitColumns;
        const int32_t* ints = inRange && type == TraitChar::kInteger ? m_pDoc->pmas[slot].get() : nullptr;
        const float* reals = inRange && type == TraitChar::kReal ? m_pDoc->pxmas[slot].get() : nullptr;
        // Rows the column does not hold (or a trait without a column) read as missing.
        const int32_t rows = m_pDoc != nullptr ? std::min(n, m_pDoc->m_nIndividuals) : 0;
        for (int32_t i = 0; i < n; ++i) {
            if (i < rows && ints != nullptr)
                vec[i] = static_cast<float>(ints[i]);
            else if (i < rows && reals != nullptr)
                vec[i] = reals[i];
            else
                vec[i] = kMissingFloat;
        }
    }
    if (standardise) {
        double count = 0.0, sum = 0.0, squares = 0.0;
        for (int32_t i = 0; i < n; ++i)
            if (!IsMissing(vec[i])) {
                count += 1.0;
                sum += vec[i];
                squares += static_cast<double>(vec[i]) * vec[i];
            }
        if (count > 1.0) {
            const float mean = static_cast<float>(sum / count);
            const float sd = static_cast<float>(std::sqrt((squares - sum * sum / count) / (count - 1.0)));
            for (int32_t i = 0; i < n; ++i)
                if (!IsMissing(vec[i])) vec[i] = (vec[i] - mean) / sd;
        }
    }
    if (m_pProband != nullptr)
        for (int32_t i = 0; i < n; ++i) vec[n + i] = m_pProband[i] < 2 ? vec[i] : kMissingFloat;
}

void CWorkArrays::LoadTrait(int32_t slot, int32_t type, int32_t standardise) {
    LoadVector(dat, slot, type, standardise > 0);
}

void CWorkArrays::LoadCovariate(int32_t slot, int32_t type) { LoadVector(tdat, slot, type, false); }

void CWorkArrays::SetMask(int32_t pedigree, int32_t value) {
    if (luk == nullptr) luk = NewZeroed<int32_t>(m_nPedigrees);
    if (m_pMaskCopy == nullptr) m_pMaskCopy = NewZeroed<int32_t>(m_nPedigrees);
    luk[pedigree] = m_pMaskCopy[pedigree] = value;
}

void CWorkArrays::MaskPedigreesWithoutPairs(int32_t key) {
    if (m_pDoc == nullptr) return;
    for (const auto& s : m_pDoc->sampleList) {
        const int32_t k = s->GetNumber() - 1;
        if (k < 0 || k >= m_nPedigrees) continue;
        const int32_t n = key >= 0 ? m_pDoc->CountMeasured(k, key) : CountMeasuredInPedigree(k);
        SetMask(k, n < 2 ? 1 : (s->IsExcluded() != 0 ? 1 : 0));
    }
}

void CWorkArrays::MaskUnmeasuredPedigrees(int32_t key) {
    if (m_pDoc == nullptr) return;
    for (const auto& s : m_pDoc->sampleList) {
        const int32_t k = s->GetNumber() - 1;
        if (k < 0 || k >= m_nPedigrees) continue;
        const int32_t n = key >= 0 ? m_pDoc->CountMeasured(k, key) : CountMeasuredInPedigree(k);
        SetMask(k, n < 1 ? 1 : 0);
    }
}

int32_t CWorkArrays::CountIncludedPedigrees() const {
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k)
        if (luk == nullptr || luk[k] == 0) ++n;
    return n;
}

int32_t CWorkArrays::CountMaskedPedigrees() const { return m_nPedigrees - CountIncludedPedigrees(); }

int32_t CWorkArrays::CountMeasuredInPedigree(int32_t pedigree) const {
    if (ins == nullptr || dat == nullptr || pedigree < 0 || pedigree >= ins[0] || pedigree >= m_nPedigrees) return 0;
    const int32_t last = std::min(ins[pedigree + 2], m_nIndividuals);
    int32_t n = 0;
    for (int32_t i = std::max(0, ins[pedigree + 1]); i < last; ++i)
        if (!IsMissing(dat[i])) ++n;
    return n;
}

int32_t CWorkArrays::CountMeasuredIncluded(int32_t key) const {
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k) {
        if (luk != nullptr && luk[k] != 0) continue;
        n += key <= 0 ? CountMeasuredInPedigree(k) : (m_pDoc != nullptr ? m_pDoc->CountMeasured(k, key) : 0);
    }
    return n;
}

int32_t CWorkArrays::CountMeasuredMasked(int32_t key) const {
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k) {
        if (luk == nullptr || luk[k] == 0) continue;
        n += key <= 0 ? CountMeasuredInPedigree(k) : (m_pDoc != nullptr ? m_pDoc->CountMeasured(k, key) : 0);
    }
    return n;
}

int32_t CWorkArrays::ExcludeUninformative(float limit, int32_t key) {
    if (m_pDoc == nullptr) return 0;
    const auto& inds = m_pDoc->indList;
    const int32_t rows = std::min<int32_t>(m_nIndividuals, static_cast<int32_t>(inds.size()));
    int32_t offset = ins != nullptr ? ins[1] : 0;
    int32_t pairs = 0;
    for (const auto& s : m_pDoc->sampleList) {
        s->SetExcluded(0);
        const int32_t k = s->GetNumber() - 1;
        const int32_t n = key < 0 ? CountMeasuredInPedigree(k) : m_pDoc->CountMeasured(k, key);
        const int32_t first = std::max(0, offset);
        const int32_t end = std::min(rows, offset + s->GetMemberCount());
        if (n < 2) {
            s->SetExcluded(1);
        } else if (n == 2 && dat != nullptr) {
            int32_t found = 0, member1 = 0, father1 = 0, member2 = 0;
            bool sibs = false;
            for (int32_t i = first; i < end && found < 2; ++i) {
                if (!(dat[i] < limit)) continue;
                if (++found == 1) {
                    member1 = inds[i]->GetMemberNumber();
                    father1 = inds[i]->GetFatherNumber();
                } else {
                    member2 = inds[i]->GetMemberNumber();
                    sibs = father1 != 0 && inds[i]->GetFatherNumber() == father1;
                }
            }
            if (found == 2 && !sibs) {
                // A mated pair: the two measured members are the parents of a member.
                for (int32_t i = first; i < end; ++i) {
                    const int32_t f = inds[i]->GetFatherNumber();
                    const int32_t g = inds[i]->GetMotherNumber();
                    if (f != 0 && ((f == member1 && g == member2) || (f == member2 && g == member1))) {
                        s->SetExcluded(1);
                        ++pairs;
                        break;
                    }
                }
            }
        }
        offset += s->GetMemberCount();
    }
    return pairs;
}

// ------------------------------------------------------------------ file

namespace {

void StoreInts(CArchive& ar, const int32_t* values, int64_t n) {
    for (int64_t i = 0; i < n; ++i) ar << (values != nullptr ? values[i] : 0);
}

void LoadInts(CArchive& ar, int32_t* values, int64_t n) {
    for (int64_t i = 0; i < n; ++i) ar >> values[i];
}

}  // namespace

bool CWorkArrays::IsValidStructure() const {
    const int32_t P = m_nPedigrees;
    const int32_t n = m_nIndividuals;
    if (ins[0] != P || icvl[0] != P || icvl[1] != 0 || ins[1] < 0 || ins[1] > n) return false;
    for (int32_t k = 0; k < P; ++k) {
        if (ins[k + 2] < ins[k + 1] || ins[k + 2] > n) return false;
        if (icvl[k + 2] < icvl[k + 1] || icvl[k + 2] > NcvLength()) return false;
        // Every record lies inside its pedigree's range and names members of the pedigree.
        const int32_t size = ins[k + 2] - ins[k + 1];
        for (int32_t pos = icvl[k + 1]; pos < icvl[k + 2];) {
            const int32_t count = ncv[pos];
            if (count < 2 || count - 2 > NuclearFamilyRecord::kMaxChildren || pos + count + 2 > icvl[k + 2]) return false;
            for (int32_t j = 1; j < count + 2; ++j) {
                const int64_t member = j == 1 ? std::abs(int64_t{ncv[pos + j]}) : int64_t{ncv[pos + j]};
                if (member < 1 || member > size) return false;
            }
            pos += count + 2;
        }
    }
    return true;
}

void CWorkArrays::Serialize(CArchive& ar) {
    // The stored tables in their order in the file, with their stored lengths (of the
    // proband codes only the sexes, the first half).
    auto forEachTable = [this](int32_t n, int32_t P, auto&& each) {
        each(mmm, n);
        each(ncv, NcvLength());
        each(ins, P + 2);
        each(ips, P + 2);
        each(icvl, P + 2);
        each(luk, P);
        each(iProbStat, n);
    };
    if (ar.IsStoring()) {
        const int32_t n = m_nIndividuals;
        const int32_t P = m_nPedigrees;
        ar << n << P;
        forEachTable(n, P, [&ar](const int32_t* values, int64_t count) { StoreInts(ar, values, count); });
        return;
    }

    int32_t n = 0, P = 0;
    ar >> n >> P;
    if (n < 0 || P < 0)
        throw CArchiveException(CArchiveException::badCount, "negative size of the work arrays");
    const int64_t ints = int64_t(n) + (n / 2 + 2 * int64_t(n)) + 3 * (int64_t(P) + 2) + P + n;
    if (ints * 4 > static_cast<int64_t>(ar.Remaining()))
        throw CArchiveException(CArchiveException::endOfFile, "work arrays longer than the file");
    FreeArrays();
    m_nIndividuals = n;
    m_nPedigrees = P;
    mmm = NewZeroed<int32_t>(n);
    ncv = NewZeroed<int32_t>(NcvLength());
    ins = NewZeroed<int32_t>(P + 2);
    ips = NewZeroed<int32_t>(P + 2);
    icvl = NewZeroed<int32_t>(P + 2);
    luk = NewZeroed<int32_t>(P);
    m_pMaskCopy = NewZeroed<int32_t>(P);
    iProbStat = NewZeroed<int32_t>(2 * int64_t(n));
    forEachTable(n, P, [&ar](int32_t* values, int64_t count) { LoadInts(ar, values, count); });
    // The computations index by these arrays without further checks.
    if (!IsValidStructure())
        throw CArchiveException(CArchiveException::generic, "inconsistent pedigree structure");
}

}  // namespace orv
