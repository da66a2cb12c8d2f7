// Mendelian pruning of the genotype lists: every nuclear family keeps the parental pairs
// that can produce a genotype still possible for each child, its members' lists shrink to
// what those pairs allow, and families left without a pair are recorded as inconsistent.
// Two-locus mode also admits recombinants where nothing else fits, resolves ambiguous
// members by a pedigree's haplotype tally and marks members whose haplotype carries the
// allele that stands for the pedigree's unseen alleles.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/core/msgbox.h"
#include "stats/kernel.h"
#include "stats/kernel_internal.h"

namespace orv {

namespace {

constexpr float kFirstVisitThreshold = 1e-10f;
constexpr float kRevisitThreshold = 0.2f;
constexpr float kOnDemandTheta = 0.01f;

std::vector<int32_t> s_pairs;      // candidate pairs (father, mother), flattened
std::vector<int32_t> s_offspring;  // individual numbers of a family's children

inline float Probability(int32_t f, int32_t m, int32_t c) {
    if (const float* t = g_pGenotypeTransmission) {
        const size_t G = static_cast<size_t>(g_nGenotypes);
        return t[(static_cast<size_t>(f) * G + static_cast<size_t>(m)) * G + static_cast<size_t>(c)];
    }
    return TransmissionProbability(f, m, c, kOnDemandTheta);
}

// Families are recorded unless a two-locus revisit fails, which is retried with recombination.
bool Record(int32_t father, int32_t mother) {
    if (g_nLocusMode == 2 && g_fTransmissionThreshold >= 0.01f) return false;
    kernel_detail::RecordInconsistentFamily(father, mother);
    return false;
}

template <class T>
void FreeBlock(T*& p) {
    std::free(p);
    p = nullptr;
}

bool PedigreeTyped(int32_t p) {
    for (int32_t row = g_pPedigreeStart[p + 1]; row < g_pPedigreeStart[p + 2]; ++row)
        if (g_pMarkerGenotypes[row + 1] != 0) return true;
    return false;
}

// Forward pass in peeling order, then backward; the first failing visit ends the passes.
// recombinations counts the backward visits that needed the recombination retry.
bool RunPasses(int32_t p, int32_t* recombinations) {
    const int32_t n = NuclearsCount[p];
    for (int32_t j = 0; j < n; ++j)
        if (!VisitNuclearFamily(p, j)) return false;
    for (int32_t j = n - 1; j >= 0; --j) {
        const bool ok = VisitNuclearFamily(p, j);
        if (recombinations != nullptr && g_fTransmissionThreshold < 0.01f) ++*recombinations;
        if (!ok) return false;
    }
    return true;
}

// Drops the pair and offspring rows of a pedigree, so its next passes start afresh.
void ReleasePedigree(int32_t p) {
    for (int32_t j = 0; j < NuclearsCount[p]; ++j) FreeBlock(Spouses[NuclearGlobNumber[p] + j]);
    for (int32_t row = g_pPedigreeStart[p + 1]; row < g_pPedigreeStart[p + 2]; ++row)
        FreeBlock(MembAsOffspring[row + 1]);
}

// Copies of the member lists of a pedigree; empty after an allocation failure.
std::vector<int32_t*> SaveLists(int32_t p) {
    std::vector<int32_t*> saved;
    for (int32_t row = g_pPedigreeStart[p + 1]; row < g_pPedigreeStart[p + 2]; ++row) {
        int32_t* copy = CopyGenotypeList(Members[row + 1], false);
        if (copy == nullptr) {
            for (int32_t* s : saved) std::free(s);
            return {};
        }
        saved.push_back(copy);
    }
    return saved;
}

// Puts lists in place of the pedigree's member lists; the replaced lists are returned.
std::vector<int32_t*> SwapLists(int32_t p, std::vector<int32_t*> lists) {
    const int32_t first = g_pPedigreeStart[p + 1];
    for (size_t t = 0; t < lists.size(); ++t) std::swap(Members[first + 1 + static_cast<int32_t>(t)], lists[t]);
    return lists;
}

void FreeLists(std::vector<int32_t*>& lists) {
    for (int32_t*& l : lists) FreeBlock(l);
    lists.clear();
}

// Ambiguous: typed at both markers and more than one genotype left.
bool Ambiguous(int32_t i) {
    return g_pMarkerGenotypes[i] > 0 && g_pMarkerGenotypes2[i] > 0 && Members[i] != nullptr && Members[i][0] > 1;
}

// Resolves the ambiguous members of pedigree p one by one; false when the kept
// alternative leaves the pedigree inconsistent.
bool ResolvePedigree(int32_t p) {
    const int32_t first = g_pPedigreeStart[p + 1] + 1, end = g_pPedigreeStart[p + 2] + 1;
    auto firstAmbiguous = [&] {
        for (int32_t i = first; i < end; ++i)
            if (Ambiguous(i)) return i;
        return 0;
    };
    if (firstAmbiguous() == 0) return true;
    std::vector<int32_t> tally(static_cast<size_t>(g_nAlleles) * static_cast<size_t>(g_nAlleles2), 0);
    for (int32_t i = first; i < end; ++i) {
        if (g_pMarkerGenotypes[i] <= 0 || g_pMarkerGenotypes2[i] <= 0 || Members[i] == nullptr) continue;
        for (int32_t t = 1; t <= Members[i][0]; ++t) {
            const int32_t g = Members[i][t];
            ++tally[g_pHaplotypePairs[2 * g]];
            ++tally[g_pHaplotypePairs[2 * g + 1]];
        }
    }
    bool ok = true;
    for (int32_t a = firstAmbiguous(); a != 0; a = firstAmbiguous()) {
        int32_t* list = Members[a];
        int32_t winner = 1, best = -1;
        for (int32_t t = 1; t <= list[0]; ++t) {
            const int32_t g = list[t];
            const int32_t score = std::max(tally[g_pHaplotypePairs[2 * g]], tally[g_pHaplotypePairs[2 * g + 1]]);
            if (score > best) best = score, winner = t;
        }
        if (winner != 1) {
            const int32_t old = list[1];
            list[1] = list[winner];
            list[2] = old;
        }
        std::vector<int32_t*> saved = SaveLists(p);
        if (saved.empty()) return false;

        Members[a][0] = 1;
        ReleasePedigree(p);
        int32_t r0 = 0;
        const bool ok0 = RunPasses(p, &r0);
        if (!ok0) r0 = INT_MAX;  // an inconsistent alternative loses to a consistent one
        if (ok0 && r0 == 0) {
            FreeLists(saved);
            continue;
        }
        std::vector<int32_t*> alternative0 = SwapLists(p, std::move(saved));
        Members[a][1] = Members[a][2];
        Members[a][0] = 1;
        ReleasePedigree(p);
        int32_t r1 = 0;
        const bool ok1 = RunPasses(p, &r1);
        if (!ok1) r1 = INT_MAX;
        if (r1 >= r0) {
            std::vector<int32_t*> alternative1 = SwapLists(p, std::move(alternative0));
            FreeLists(alternative1);
            // The pair and offspring rows must describe the lists that stay.
            ReleasePedigree(p);
            if (!RunPasses(p, nullptr)) ok = false;
        } else {
            FreeLists(alternative0);
            if (!ok1) ok = false;
        }
        if (Members[a][0] > 1) Members[a][0] = 1;  // each sweep settles its member
    }
    return ok;
}

void MarkExternAlleles() {
    const int32_t P = g_pPedigreeStart[0];
    const int32_t K2 = g_nAlleles2;
    for (int32_t p = 0; p < P; ++p)
        for (int32_t row = g_pPedigreeStart[p + 1]; row < g_pPedigreeStart[p + 2]; ++row) {
            int32_t* list = Members[row + 1];
            if (list == nullptr || list[0] != 1) continue;
            const int32_t h = g_pHaplotypePairs[2 * list[1]];
            if (h / K2 + 1 == ExternAllele[p] || h % K2 + 1 == ExternAllele1[p]) list[0] = 0;
        }
}

}  // namespace

bool CheckNuclearFamily(int32_t k, int32_t father, int32_t mother, int32_t offspringCount, const int32_t* offspring) {
    const bool revisit = Spouses[k] != nullptr;
    const float threshold = g_fTransmissionThreshold;
    const int32_t G = g_nGenotypes;
    std::vector<int32_t>& pairs = s_pairs;
    pairs.clear();
    const int32_t* fatherList = Members[father];
    const int32_t* motherList = Members[mother];
    if (!revisit) {
        for (int32_t a = 1; a <= fatherList[0]; ++a)
            for (int32_t b = 1; b <= motherList[0]; ++b) {
                pairs.push_back(fatherList[a]);
                pairs.push_back(motherList[b]);
            }
    } else {
        const int32_t* row = Spouses[k];
        for (int32_t t = 1; t <= row[0]; ++t)
            if (ListContains(row[2 * t - 1], fatherList) && ListContains(row[2 * t], motherList)) {
                pairs.push_back(row[2 * t - 1]);
                pairs.push_back(row[2 * t]);
            }
        if (pairs.empty()) return Record(father, mother);
    }
    // Pairs are filtered child by child, so later children test fewer of them.
    for (int32_t o = 0; o < offspringCount && !pairs.empty(); ++o) {
        const int32_t* child = Members[offspring[o]];
        size_t kept = 0;
        for (size_t t = 0; t < pairs.size(); t += 2) {
            const int32_t f = pairs[t], m = pairs[t + 1];
            bool possible = false;
            for (int32_t c = 1; c <= child[0] && !possible; ++c) possible = Probability(f, m, child[c]) > threshold;
            if (possible) {
                pairs[kept++] = f;
                pairs[kept++] = m;
            }
        }
        pairs.resize(kept);
    }
    const int32_t n = static_cast<int32_t>(pairs.size() / 2);
    if (!revisit || n < Spouses[k][0]) {
        if (n == 0) return Record(father, mother);
        auto* row = static_cast<int32_t*>(AllocArray(2 * n + 1, 4, "for TSpouses !"));
        if (row == nullptr) return false;
        row[0] = n;
        std::copy(pairs.begin(), pairs.end(), row + 1);
        FreeBlock(Spouses[k]);
        Spouses[k] = row;
    }
    CollectParentGenotypes(Spouses[k], 1, father);
    CollectParentGenotypes(Spouses[k], 0, mother);

    // Offspring rows hold genotype indices in bytes: a marker with more genotypes is still
    // checked, its rows stay null.
    const bool bytesFit = G <= kEmptyOffspringSlot;
    for (int32_t o = 0; o < offspringCount; ++o) {
        const int32_t child = offspring[o];
        char* bytes = nullptr;
        if (revisit) {
            FreeBlock(MembAsOffspring[child]);
            if (bytesFit) {
                bytes = static_cast<char*>(AllocArray(4 * n, 1, "for MembAsOffspring !"));
                if (bytes == nullptr) return false;
                std::memset(bytes, kEmptyOffspringSlot, static_cast<size_t>(4 * n));
                MembAsOffspring[child] = bytes;
            }
        }
        int32_t* list = Members[child];
        int32_t kept = 0;
        for (int32_t c = 1; c <= list[0]; ++c) {
            bool possible = false;
            for (size_t t = 0; t < pairs.size() && !possible; t += 2)
                possible = Probability(pairs[t], pairs[t + 1], list[c]) > threshold;
            if (possible) list[++kept] = list[c];
        }
        list[0] = kept;
        if (!revisit) continue;
        for (int32_t i = 0; i < n; ++i) {
            int32_t stored = 0;
            for (int32_t c = 1; c <= list[0]; ++c) {
                if (!(Probability(pairs[2 * i], pairs[2 * i + 1], list[c]) > threshold)) continue;
                if (stored == 4) {
                    if (g_nLocusMode == 2) break;
                    MessageBox("Too many offspring genotypes !", std::string(), MB_OK);
                    return false;
                }
                if (bytes != nullptr) bytes[4 * i + stored] = static_cast<char>(list[c]);
                ++stored;
            }
            if (stored == 0) return Record(father, mother);
        }
    }
    return true;
}

bool VisitNuclearFamily(int32_t p, int32_t j) {
    const int32_t k = NuclearGlobNumber[p] + j;
    const int32_t base = g_pPedigreeStart[p + 1];
    const int32_t* record = g_pNuclearRecords + NuclearInNcv[k];
    const int32_t count = record[0] - 2;
    const int32_t father = record[2] + base;
    const int32_t mother = record[3] + base;
    std::vector<int32_t>& offspring = s_offspring;
    offspring.resize(static_cast<size_t>(count));
    for (int32_t t = 0; t < count; ++t) offspring[static_cast<size_t>(t)] = record[4 + t] + base;

    if (g_nLocusMode != 2) {
        g_fTransmissionThreshold = Spouses[k] == nullptr ? kFirstVisitThreshold : kRevisitThreshold;
        return CheckNuclearFamily(k, father, mother, count, offspring.data());
    }
    // Two-locus mode: the rows are kept so that a failure without recombination can be
    // undone and retried with it.
    std::vector<int32_t> who = {father, mother};
    who.insert(who.end(), offspring.begin(), offspring.end());
    int32_t* spouseCopy = nullptr;
    std::vector<int32_t*> copies;
    bool copied = true;
    if (Spouses[k] != nullptr) copied = (spouseCopy = CopyGenotypeList(Spouses[k], true)) != nullptr;
    for (size_t t = 0; t < who.size() && copied; ++t) {
        copies.push_back(CopyGenotypeList(Members[who[t]], false));
        copied = copies.back() != nullptr;
    }
    if (!copied) {
        std::free(spouseCopy);
        for (int32_t* c : copies) std::free(c);
        return false;
    }
    g_fTransmissionThreshold = Spouses[k] == nullptr ? kFirstVisitThreshold : kRevisitThreshold;
    bool ok = CheckNuclearFamily(k, father, mother, count, offspring.data());
    if (ok) {
        std::free(spouseCopy);
        for (int32_t* c : copies) std::free(c);
        return true;
    }
    FreeBlock(Spouses[k]);
    Spouses[k] = spouseCopy;
    for (size_t t = 0; t < who.size(); ++t) {
        std::free(Members[who[t]]);
        Members[who[t]] = copies[t];
    }
    g_fTransmissionThreshold = kFirstVisitThreshold;
    ok = CheckNuclearFamily(k, father, mother, count, offspring.data());
    return ok;
}

bool PruneGenotypes() {
    const int32_t P = g_pPedigreeStart[0];
    if (g_pProgressCtrl != nullptr) g_pProgressCtrl->SetRange(0, P);
    bool failed = false;
    for (int32_t p = 0; p < P; ++p) {
        if (g_pProgressCtrl != nullptr) g_pProgressCtrl->SetPos(p);
        if (!PedigreeTyped(p)) continue;
        if (!RunPasses(p, nullptr)) failed = true;
    }
    if (g_nLocusMode == 2 && g_bResolveHaplotypes == 1) {
        for (int32_t p = P - 1; p >= 0; --p) {
            if (g_pProgressCtrl != nullptr) {
                g_pProgressCtrl->SetRange(0, P);
                g_pProgressCtrl->SetPos(P - p);
            }
            if (!ResolvePedigree(p)) failed = true;
        }
    }
    if (!failed && ExternAllele != nullptr && ExternAllele1 != nullptr) MarkExternAlleles();
    return !failed;
}

}  // namespace orv
