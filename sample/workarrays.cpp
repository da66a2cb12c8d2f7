// The work arrays' vectors and masks (the analysed trait and covariate, the sex and
// proband codes, the pedigree mask and the counts over it) and their file form.
#include "sample/workarrays.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"

namespace orv {

IMPLEMENT_SERIAL(CWorkArrays, CObject, 0)

// ------------------------------------------------------------------ mask, codes, vectors

void CWorkArrays::InitPedigreeMask(const CVesku1Doc& sample) {
    // Both masks are reset to zeros only when their length differs from P; if the lengths already
    // match, entries past the end of sampleList keep their earlier values.
    const size_t P = static_cast<size_t>(m_nPedigrees);
    if (luk.size() != P) luk.assign(P, 0);
    if (m_maskCopy.size() != P) m_maskCopy.assign(P, 0);
    size_t k = 0;
    for (const auto& s : sample.sampleList) {
        // Pedigrees are matched to mask entries by their position in sampleList, not by pedigree
        // number, and any beyond P are ignored.
        if (k >= P) break;
        luk[k] = m_maskCopy[k] = s->IsExcluded() != 0 ? 1 : 0;
        ++k;
    }
}

void CWorkArrays::LoadProbStat(const CVesku1Doc& sample) {
    const int32_t n = m_nIndividuals;
    // The codes are kept in two halves: sexes in [0, n) and proband codes in [n, 2n). Rows past
    // the end of indList stay 0. Serialize stores only the sexes, so TakeLoadedFile calls this
    // after each load.
    iProbStat.assign(2 * static_cast<size_t>(std::max(n, 0)), 0);
    m_bProbandsLoaded = true;
    const int32_t rows = std::min<int32_t>(n, static_cast<int32_t>(sample.indList.size()));
    for (int32_t i = 0; i < rows; ++i) {
        iProbStat[i] = sample.indList[i]->GetSex();
        iProbStat[n + i] = sample.indList[i]->GetProband();
    }
}

void CWorkArrays::LoadVector(const CVesku1Doc& sample, std::vector<float>& vec, int32_t slot, int32_t type,
                             bool standardise) {
    const int32_t n = m_nIndividuals;
    // The vector holds 2n values. The first half is the trait and the second half is a copy
    // restricted to probands. For types other than integer and real, the first half keeps its
    // zeros.
    vec.assign(2 * static_cast<size_t>(std::max(n, 0)), 0.0f);
    if (type == TraitChar::kInteger || type == TraitChar::kReal) {
        const bool inRange = slot >= 0 && slot < kMaxTraitColumns;
        // A slot outside the stores, or a slot whose column is null, leaves both pointers null, so
        // every row reads as missing.
        const int32_t* ints = inRange && type == TraitChar::kInteger ? sample.pmas[slot].get() : nullptr;
        const float* reals = inRange && type == TraitChar::kReal ? sample.pxmas[slot].get() : nullptr;
        // Rows the column does not hold (or a trait without a column) read as missing.
        const int32_t rows = std::min(n, sample.m_nIndividuals);
        for (int32_t i = 0; i < n; ++i) {
            if (i < rows && ints != nullptr)
                vec[i] = static_cast<float>(ints[i]);
            else if (i < rows && reals != nullptr)
                vec[i] = reals[i];
            else
                vec[i] = kMissingFloat;
        }
    }
    // Non-missing values are turned into z-scores using the sample standard deviation (divisor
    // count - 1). For example, 1, 2, 3 give sum 6 and squares 14, so the mean is 2 and sd =
    // sqrt((14 - 12) / 2) = 1, and the values become -1, 0, 1. With fewer than two values the
    // vector is left raw.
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
    // This runs after standardising, so the second half copies the standardised values. Rows whose
    // proband code is 2 or more get missing. Without codes from Proband(), the second half stays
    // zero.
    if (const int32_t* proband = Proband(); proband != nullptr)
        for (int32_t i = 0; i < n; ++i) vec[n + i] = proband[i] < 2 ? vec[i] : kMissingFloat;
}

void CWorkArrays::LoadTrait(const CVesku1Doc& sample, int32_t slot, int32_t type, int32_t standardise) {
    LoadVector(sample, dat, slot, type, standardise > 0);
}

void CWorkArrays::LoadCovariate(const CVesku1Doc& sample, int32_t slot, int32_t type) {
    LoadVector(sample, tdat, slot, type, false);
}

// Like InitPedigreeMask, this first sizes luk and m_maskCopy to P. It then writes the same value
// into both.
void CWorkArrays::SetMask(int32_t pedigree, int32_t value) {
    const size_t P = static_cast<size_t>(m_nPedigrees);
    if (luk.size() != P) luk.assign(P, 0);
    if (m_maskCopy.size() != P) m_maskCopy.assign(P, 0);
    luk[pedigree] = m_maskCopy[pedigree] = value;
}

void CWorkArrays::MaskPedigreesWithoutPairs(const CVesku1Doc& sample, int32_t key) {
    for (const auto& s : sample.sampleList) {
        // Pedigree numbers are 1-based. A key of 0 or more counts that trait in the document; a
        // negative key counts the trait loaded in dat.
        const int32_t k = s->GetNumber() - 1;
        if (k < 0 || k >= m_nPedigrees) continue;
        const int32_t n = key >= 0 ? sample.CountMeasured(k, key) : CountMeasuredInPedigree(k);
        // A pedigree with fewer than two measured members is masked; otherwise its excluded flag
        // decides.
        SetMask(k, n < 2 ? 1 : (s->IsExcluded() != 0 ? 1 : 0));
    }
}

void CWorkArrays::MaskUnmeasuredPedigrees(const CVesku1Doc& sample, int32_t key) {
    for (const auto& s : sample.sampleList) {
        const int32_t k = s->GetNumber() - 1;
        if (k < 0 || k >= m_nPedigrees) continue;
        const int32_t n = key >= 0 ? sample.CountMeasured(k, key) : CountMeasuredInPedigree(k);
        // Only pedigrees with nobody measured are masked. All others are unmasked, whatever their
        // excluded flag says.
        SetMask(k, n < 1 ? 1 : 0);
    }
}

namespace {

// Whether pedigree k is left out by mask (a pedigree past the mask is included).
bool Masked(std::span<const int32_t> mask, int32_t k) {
    // A pedigree past the end of the mask counts as included.
    return static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] != 0;
}

}  // namespace

int32_t CWorkArrays::CountIncludedPedigrees(std::span<const int32_t> mask) const {
    // An empty span means the current mask, luk.
    if (mask.empty()) mask = luk;
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k)
        if (!Masked(mask, k)) ++n;
    return n;
}

int32_t CWorkArrays::CountMaskedPedigrees(std::span<const int32_t> mask) const {
    // For example, with P = 5 and a three-entry mask with two nonzero entries, 3 pedigrees are
    // included, so 2 are masked.
    return m_nPedigrees - CountIncludedPedigrees(mask);
}

int32_t CWorkArrays::CountMeasuredInPedigree(int32_t pedigree) const {
    if (ins.empty() || dat.size() < static_cast<size_t>(m_nIndividuals) || pedigree < 0 || pedigree >= ins[0] ||
        pedigree >= m_nPedigrees)
        return 0;
    // Pedigree k owns rows [ins[k + 1], ins[k + 2]). For example, ins = {2, 3, 7, 12} puts rows
    // 0-2 before any pedigree, pedigree 0 in rows 3-6 and pedigree 1 in rows 7-11. The result is 0
    // when dat holds no loaded trait.
    const int32_t last = std::min(ins[pedigree + 2], m_nIndividuals);
    int32_t n = 0;
    for (int32_t i = std::max(0, ins[pedigree + 1]); i < last; ++i)
        if (!IsMissing(dat[i])) ++n;
    return n;
}

int32_t CWorkArrays::CountMeasuredIncluded(const CVesku1Doc& sample, int32_t key, std::span<const int32_t> mask) const {
    if (mask.empty()) mask = luk;
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k) {
        if (Masked(mask, k)) continue;
        // Here a key of 0 or below counts dat, whereas the masking methods above test key >= 0.
        n += key <= 0 ? CountMeasuredInPedigree(k) : sample.CountMeasured(k, key);
    }
    return n;
}

int32_t CWorkArrays::CountMeasuredMasked(const CVesku1Doc& sample, int32_t key, std::span<const int32_t> mask) const {
    if (mask.empty()) mask = luk;
    int32_t n = 0;
    for (int32_t k = 0; k < m_nPedigrees; ++k) {
        if (!Masked(mask, k)) continue;
        n += key <= 0 ? CountMeasuredInPedigree(k) : sample.CountMeasured(k, key);
    }
    return n;
}

int32_t CWorkArrays::ExcludeUninformative(CVesku1Doc& sample, float limit, int32_t key) {
    const auto& inds = sample.indList;
    const int32_t rows = std::min<int32_t>(m_nIndividuals, static_cast<int32_t>(inds.size()));
    // Rows are walked pedigree by pedigree in list order. This starts after the ins[1] rows that
    // precede the first pedigree and advances by each member count.
    int32_t offset = ins.size() > 1 ? ins[1] : 0;
    int32_t pairs = 0;
    for (const auto& s : sample.sampleList) {
        // Every excluded flag is cleared first. Only the rules below set it again.
        s->SetExcluded(0);
        const int32_t k = s->GetNumber() - 1;
        const int32_t n = key < 0 ? CountMeasuredInPedigree(k) : sample.CountMeasured(k, key);
        const int32_t first = std::max(0, offset);
        const int32_t end = std::min(rows, offset + s->GetMemberCount());
        if (n < 2) {
            s->SetExcluded(1);
        } else if (n == 2 && dat.size() >= static_cast<size_t>(rows)) {
            int32_t found = 0, member1 = 0, father1 = 0, member2 = 0;
            bool sibs = false;
            for (int32_t i = first; i < end && found < 2; ++i) {
                // The first two rows with a value below limit are taken as the measured pair. A
                // NaN fails the test and is skipped.
                if (!(dat[i] < limit)) continue;
                if (++found == 1) {
                    member1 = inds[i]->GetMemberNumber();
                    father1 = inds[i]->GetFatherNumber();
                } else {
                    member2 = inds[i]->GetMemberNumber();
                    // The two count as siblings only when both share the same nonzero father
                    // number.
                    sibs = father1 != 0 && inds[i]->GetFatherNumber() == father1;
                }
            }
            if (found == 2 && !sibs) {
                // A mated pair: the two measured members are the parents of a member.
                for (int32_t i = first; i < end; ++i) {
                    const int32_t f = inds[i]->GetFatherNumber();
                    const int32_t g = inds[i]->GetMotherNumber();
                    // A member whose parents are the two measured ones, in either order, marks
                    // them as a mated pair. Only these exclusions are counted in the return value,
                    // not those with fewer than two measured.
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

// The first n values (zeros past the end of a shorter vector).
void StoreInts(CArchive& ar, const std::vector<int32_t>& values, int64_t n) {
    // Values past the end of a shorter vector are written as zeros, so the file always holds
    // exactly n values.
    for (int64_t i = 0; i < n; ++i) ar << (static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : 0);
}

// n values into values, which then holds n at least (room is kept for a longer vector).
void LoadInts(CArchive& ar, std::vector<int32_t>& values, int64_t n) {
    // The vector only grows here. Serialize clears the tables first, so each ends up exactly n
    // long, except iProbStat, which was already sized to 2n.
    if (values.size() < static_cast<size_t>(n)) values.assign(static_cast<size_t>(n), 0);
    for (int64_t i = 0; i < n; ++i) ar >> values[static_cast<size_t>(i)];
}

}  // namespace

bool CWorkArrays::IsValidStructure() const {
    const int32_t P = m_nPedigrees;
    const int32_t n = m_nIndividuals;
    // This indexes ins and icvl up to P + 1, so both tables must hold P + 2 entries. Serialize's
    // loads guarantee that.
    if (ins[0] != P || icvl[0] != P || icvl[1] != 0 || ins[1] < 0 || ins[1] > n) return false;
    for (int32_t k = 0; k < P; ++k) {
        if (ins[k + 2] < ins[k + 1] || ins[k + 2] > n) return false;
        if (icvl[k + 2] < icvl[k + 1] || icvl[k + 2] > NcvLength()) return false;
        // Every record lies inside its pedigree's range and names members of the pedigree.
        const int32_t size = ins[k + 2] - ins[k + 1];
        for (int32_t pos = icvl[k + 1]; pos < icvl[k + 2];) {
            const int32_t count = ncv[pos];
            // A record is ncv[pos] + 2 values long: the count, a pivot checked by its absolute
            // value, and count member numbers. For example, {4, -3, 1, 2, 5, 6} has length 6. The
            // record must end inside its pedigree's range, and count - 2 is bounded by
            // kMaxChildren.
            if (count < 2 || count - 2 > kMaxChildren || pos + count + 2 > icvl[k + 2]) return false;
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
        forEachTable(n, P, [&ar](const std::vector<int32_t>& values, int64_t count) { StoreInts(ar, values, count); });
        return;
    }

    int32_t n = 0, P = 0;
    ar >> n >> P;
    if (n < 0 || P < 0)
        throw CArchiveException(CArchiveException::badCount, "negative size of the work arrays");
    // Before anything is allocated, the file must hold every stored value, with ncv reckoned as
    // n/2 + 2n. For example, n = 10 and P = 2 give 10 + 25 + 12 + 2 + 10 = 59 values, so 236 bytes
    // are needed.
    const int64_t ints = int64_t(n) + (n / 2 + 2 * int64_t(n)) + 3 * (int64_t(P) + 2) + P + n;
    if (ints * 4 > static_cast<int64_t>(ar.Remaining()))
        throw CArchiveException(CArchiveException::endOfFile, "work arrays longer than the file");
    m_nIndividuals = n;
    m_nPedigrees = P;
    // The loaded trait and covariate are dropped. They must be loaded again through LoadTrait and
    // LoadCovariate before any counting that uses dat.
    dat.clear();
    tdat.clear();
    // The whole of each table, zeroed, before the stored values (of the proband codes only
    // the first half is stored).
    for (std::vector<int32_t>* table : {&mmm, &ncv, &ins, &ips, &icvl, &luk, &iProbStat}) table->clear();
    iProbStat.assign(2 * static_cast<size_t>(n), 0);
    // Only the sexes come from the file. The proband half stays zero until LoadProbStat fills it
    // and sets this flag.
    m_bProbandsLoaded = false;
    m_maskCopy.assign(static_cast<size_t>(P), 0);
    forEachTable(n, P, [&ar](std::vector<int32_t>& values, int64_t count) { LoadInts(ar, values, count); });
    // The computations index by these arrays without further checks.
    if (!IsValidStructure())
        throw CArchiveException(CArchiveException::generic, "inconsistent pedigree structure");
}

}  // namespace orv
