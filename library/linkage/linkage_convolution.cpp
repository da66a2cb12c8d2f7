// The two-locus pedigree convolutions of the trait run: the log-likelihood of
// the cursor's pedigree at every grid point in one pass, peeled one nuclear
// family at a time as the one-trait convolution peels it, with a weight per
// phased two-locus state and point for each founder and pivot.
//
// Per record, per compatible parental marker pair, per ordered pair of the
// parents' trait genotypes (the mating types with their direct and swapped
// terms) and per assignment of the children's trait genotypes, the term
//   mating weight x exp(-Q) x density factors of the counted members
// (Q the family's quadratic form of residuals, as in the one-trait
// convolution) multiplies, for every phase of the parents, the parents'
// tables and each child's sum over its compatible marker genotypes and phases
// of transmission x its table, and goes to the pivot's accumulator.
//
// With no residual coefficient the children's sums factor: each child's sum
// is a bilinear form in the two parents' gametes. It is contracted with each
// father state once (a vector over the haplotypes the mother may pass) and
// then with each mother state in a few products, so the cost per parental
// state pair is a handful of products per child. A child that cannot tell
// marker alleles apart (no type, no table, not the pivot) gives a sum that
// depends on the parents' trait genotypes only.
//
// Parental marker pairs that give every child the same terms are peeled once:
// a parent that is summed in the record (not the pivot, or the pivot of the
// final record) and passes only one of its two marker alleles to the children
// who can tell alleles apart stands for every genotype it could have in the
// other allele's place, with its table summed over them.
//
// Kind 3 sums a second, unlinked gene (the segregation model's) over all
// members; kind 4 fixes each member's unlinked genotype beforehand. Their
// residuals carry the linked gene's corrections.
//
// Failure: r[s] = kConvolutionFailure at a point whose family total falls
// below 1e-17, and at every point for a quadratic form below -1e15, a record or
// pedigree that does not fit the tables, or records without the final one
// ("WRONG CONVOLUTION ...").
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "library/interface/message.h"
#include "library/linkage/linkage.h"
#include "library/segregation/family_sums.h"

namespace vesku {

namespace {

// What one member brings to a record: residual and density factor by unlinked
// genotype a and linked genotype g, and its tables.
struct MemberTerms {
    double z[3][3];
    double df[3][3];
    double w[3][3];  // df x exp(-z^2), the separable weight (1 when not counted)
    bool counted;
};

// Children's genotype range of a parental pair (Mendelian).
constexpr int kLow[3][3] = {{0, 0, 1}, {0, 0, 1}, {1, 1, 2}};
constexpr int kHigh[3][3] = {{0, 1, 1}, {1, 2, 2}, {1, 2, 2}};

struct Family {
    PeelRecord rec;
    MemberTerms father, mother, kid[kMaxChildren];
    const signed char* list[kMaxChildren];  // the children's offspring rows
    const int32_t* pairRow;
};

constexpr int kMaxPairRows = kMaxMarkerGenotypes * kMaxMarkerGenotypes;

int Bits(uint32_t x) {
    int n = 0;
    for (; x != 0; x &= x - 1) ++n;
    return n;
}

// Which parental marker pairs of a record are peeled, ordered by the
// father's genotype, and the pairs each stands for: their rows, and whether a
// member's heterozygote phase codes (2, 3) are the representative's
// exchanged (its passed allele on the other haplotype), for each parent.
// (Left uninitialised: the convolver is made per pedigree and point, and the
// plan of a record sets every entry it reads.)
struct PairPlan {
    struct Member {
        int pair;
        bool swapF, swapM;
        bool newF, newM;  // the first member of its father's (mother's) genotype
    };
    int reps;
    int rep[kMaxPairRows];
    bool product[kMaxPairRows];  // the members are every father genotype with every mother genotype
    int first[kMaxPairRows + 1];  // members of rep k: member[first[k] .. first[k + 1])
    Member member[kMaxPairRows];
};

using GameteHaplotypes = TransmissionCache::Gamete;

class Convolver {
public:
    Convolver(LinkageRun& run, double* r) : m_run(run), m_grid(run.grid), m_r(r), m_cache(*run.cache) {
        m_n = m_grid.pointCount;
        m_G = run.genotypes;
        m_stride = 4 * m_G * m_n;
        m_kind = run.kind;
        m_tableSets = m_kind == 3 ? 3 : 1;
        const SegrModelState& segr = run.segr.model;
        m_separable = segr.spouseCorr == 0.0 && segr.parentOffspringCorr == 0.0 && segr.sibCorr == 0.0;
        m_fullRange = rs.transmissionCode != 0;
        for (auto& row : m_genotypeOf)
            for (int& g : row) g = -1;
        for (int g = 0; g < m_G; ++g) {
            const int x = rs.markerGenotypeAlleles[2 * g], y = rs.markerGenotypeAlleles[2 * g + 1];
            if (x >= 0 && x < kMaxMarkerAlleles && y >= 0 && y < kMaxMarkerAlleles) m_genotypeOf[x][y] = m_genotypeOf[y][x] = g;
        }
        if (m_cache.gameteTable != rs.markerGenotypeAlleles || m_cache.gameteGenotypes != m_G) {
            for (int g = 0; g < m_G; ++g)
                for (int code = 0; code < 4; ++code) m_cache.gametes[code][g] = MakeGamete(code, g);
            m_cache.gameteTable = rs.markerGenotypeAlleles;
            m_cache.gameteGenotypes = m_G;
        }
    }

    void Run(int32_t family);

private:
    LinkageRun& m_run;
    LinkageGrid& m_grid;
    double* m_r;
    int m_n = 0, m_G = 0, m_stride = 0, m_kind = 0, m_tableSets = 1;
    bool m_separable = false, m_fullRange = false;
    double* m_acc[3] = {};
    TransmissionCache& m_cache;
    PairPlan m_plan;
    const int32_t* m_pairRow = nullptr;  // the record's parental pairs
    bool m_summedPivot = false;  // the final record's pivot parent is summed like the other parent
    // The children who can tell marker alleles apart (the pivot, a child with
    // a table, a child whose lists are not every genotype its parents can
    // transmit): their states over every pair of the record.
    bool m_informative[kMaxChildren];
    int m_stateCount[kMaxChildren];

    // Sets the record's children's states and plans its parental pairs.
    void PlanRecord(const Family& fam);
    // The genotype of alleles a, b; -1 when the table has none.
    int m_genotypeOf[kMaxMarkerAlleles][kMaxMarkerAlleles];
    int GenotypeOf(int a, int b) const { return m_genotypeOf[a][b]; }

    bool Failed() const {
        for (int s = 0; s < m_n; ++s)
            if (m_grid.pointFailed[s] == 0) return false;
        return true;
    }
    void FailAll() {
        for (int s = 0; s < m_n; ++s) {
            m_r[s] = kConvolutionFailure;
            m_grid.pointFailed[s] = 1;
        }
    }
    // Member tables by unlinked genotype: one set except in kind 3.
    double*& Table(int a, int member) const {
        return m_run.memberTable[m_kind == 3 ? a : 0][static_cast<size_t>(member - 1)];
    }
    void Fill(double* table, double v) {
        for (int i = 0; i < m_stride; ++i) table[i] = v;
    }
    bool Terms(int member, bool counted, int fixedA, MemberTerms& out) const;
    // NP: the number of points when known at compile time (one point), else 0.
    template <int NP>
    void Transmissions(const int32_t* aKids, int j, const Family& fam, int mf, int mm);
    template <int NP>
    bool AddFamilyPoints(const Family& fam, int aF, int aM, const int32_t* aKids, double* acc);
    template <int NP>
    void AddSeparable(const Family& fam, int aF, int aM, const int32_t* aKids, double* acc, const double* fTable,
                      const double* mTable, double childFactor);
    // The parents' table rows by phase codes (father's, mother's) multiplied
    // and summed over the pairs that peeled pair k stands for (a parent
    // without a table weighs 1).
    template <int NP>
    void PairWeights(int k, const double* fTable, const double* mTable, double (&out)[4][4][kGridPoints]) const;
    // The haplotypes that trait phase code `code` with marker genotype mk passes.
    const GameteHaplotypes& Gamete(int code, int mk) const { return m_cache.gametes[code][mk]; }
    static GameteHaplotypes MakeGamete(int code, int mk) {
        const PhasedGenotype p = Phased(code, mk);
        GameteHaplotypes g;
        g.h[0] = p.t1 * 5 + p.m1;
        g.h[1] = p.t1 * 5 + p.m2;
        g.h[2] = p.t2 * 5 + p.m2;
        g.h[3] = p.t2 * 5 + p.m1;
        g.mask = 0;
        for (int h : g.h) g.mask |= 1u << h;
        return g;
    }
    bool AddFamily(const Family& fam, int aF, int aM, const int32_t* aKids, double* acc) {
        return m_n == 1 ? AddFamilyPoints<1>(fam, aF, aM, aKids, acc) : AddFamilyPoints<0>(fam, aF, aM, aKids, acc);
    }
    // The phased genotype of trait phase code `code` with marker genotype mk.
    static PhasedGenotype Phased(int code, int mk) {
        static constexpr int kGenotype[4] = {1, 3, 2, 2};
        PhasedGenotype record;
        SetPhasedGenotype(kGenotype[code], mk, code == 3 ? 1 : 0, record);
        return record;
    }
    bool Homozygous(int mk) const { return rs.markerGenotypeAlleles[2 * mk] == rs.markerGenotypeAlleles[2 * mk + 1]; }
    // Trait phase codes of linked genotype g with marker genotype mk.
    int Codes(int g, int mk, int* codes) const {
        if (g == 0) {
            codes[0] = 0;
            return 1;
        }
        if (g == 2) {
            codes[0] = 1;
            return 1;
        }
        codes[0] = 2;
        if (Homozygous(mk)) return 1;
        codes[1] = 3;
        return 2;
    }
    int Unlinked(int member) const {
        if (m_kind != 4) return 0;
        const int32_t a = m_run.mostLikely.assignedGenotype[static_cast<size_t>(m_run.cursor().pedigreeStart + member - 1)];
        return a >= 1 && a <= 3 ? a - 1 : -1;
    }
    double MatingWeight(int aF, int aM, int gF, int gM) const {
        const SegrModelState& segr = m_run.segr.model;
        return m_kind >= 3 ? segr.matingWeight[aF][aM] : segr.matingWeight[gF][gM];
    }
    double ChildFactor(int aF, int aM, int aC) const {
        return m_kind >= 3 ? m_run.segr.model.transmission[aF][aM][aC] : 1.0;
    }
};

bool Convolver::Terms(int member, bool counted, int fixedA, MemberTerms& out) const {
    const SegrModelState& segr = m_run.segr.model;
    const int idx = m_run.cursor().pedigreeStart + member - 1;
    const float y = rs.dat[idx];
    const float x = rs.tdat[idx];
    const int sex = rs.iProbStat[idx];
    const bool measured = y < rs.missingCode;
    const double scale = m_run.segr.residualScale[static_cast<size_t>(idx)];
    out.counted = counted;
    for (int a = 0; a < 3; ++a) {
        if (m_kind < 3 && a > 0) break;
        if (m_kind == 4 && a != fixedA) continue;
        const double mu = m_kind >= 3 ? GenotypeMean(segr, a + 1, x, sex) : 0.0;
        for (int g = 0; g < 3; ++g) {
            double z = 0.0, df = 1.0;
            if (measured) {
                if (m_kind < 3) {
                    z = (y - GenotypeMean(segr, g + 1, x, sex)) * segr.invSd[g] * scale;
                    df = segr.densityFactor[g];
                } else {
                    const double c = m_run.valueCorrection[a][g];
                    z = rs.interactionMode == 2 ? (y - mu * (1.0 + c)) * segr.invSd[a] * scale
                                                : ((y - mu) - c) * segr.invSd[a] * scale;
                    df = segr.densityFactor[a];
                }
            }
            out.z[a][g] = z;
            out.df[a][g] = counted ? df : 1.0;
            out.w[a][g] = counted ? df * std::exp(-z * z) : 1.0;
        }
    }
    return true;
}

void Convolver::PlanRecord(const Family& fam) {
    const PeelRecord& rec = fam.rec;
    const int pairs = fam.pairRow[0];
    const int* alleles = rs.markerGenotypeAlleles;
    m_pairRow = fam.pairRow;

    // The genotypes each pair can give a child (a bit no list has when the
    // table lacks one), formed as the children's lists are checked.
    uint32_t expected[kMaxPairRows];
    int known = 0;
    auto expectedOf = [&](int j) {
        for (; known <= j; ++known) {
            const int mf = fam.pairRow[1 + 2 * known], mm = fam.pairRow[2 + 2 * known];
            uint32_t bits = 0;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const int g = GenotypeOf(alleles[2 * mf + a], alleles[2 * mm + b]);
                    bits |= g >= 0 ? 1u << g : 1u << 31;
                }
            expected[known] = bits;
        }
        return expected[j];
    };
    // Whether child c's list under every pair holds every genotype the pair
    // can transmit (its sum over them does not depend on the marker).
    auto completeLists = [&](int c) {
        for (int j = 0; j < pairs; ++j) {
            const signed char* list = fam.list[c] + 4 * j;
            uint32_t listed = 0;
            int count = 0;
            for (int k = 0; k < 4 && list[k] >= 0; ++k, ++count) listed |= 1u << list[k];
            const uint32_t e = expectedOf(j);
            if ((listed & ~e) != 0 || count != Bits(e)) return false;
        }
        return true;
    };

    // Each informative child's states: every genotype of its lists over the
    // pairs, with every phase code of each trait genotype. A pair's list holds
    // the child's possible genotypes that the pair can give, and the pair's
    // transmissions to any other genotype are 0, so every pair's sum may run
    // over them all.
    int inf[kMaxChildren];
    int informative = 0;
    for (int c = 0; c < rec.m; ++c) {
        m_informative[c] = c == rec.pivotChild || Table(0, rec.kids[c]) != nullptr || !completeLists(c);
        m_stateCount[c] = 0;
        if (!m_informative[c]) continue;
        inf[informative++] = c;
        uint32_t listed = 0;
        for (int j = 0; j < pairs; ++j) {
            const signed char* list = fam.list[c] + 4 * j;
            for (int k = 0; k < 4 && list[k] >= 0; ++k) listed |= 1u << list[k];
        }
        for (int mk = 0; mk < m_G; ++mk) {
            if (((listed >> mk) & 1u) == 0) continue;
            for (int gc = 0; gc < 3; ++gc) {
                int codes[2];
                const int nc = Codes(gc, mk, codes);
                for (int q = 0; q < nc; ++q) {
                    const GameteHaplotypes& g = Gamete(codes[q], mk);
                    m_cache.childState[c][m_stateCount[c]++] = TransmissionCache::ChildState{
                        g.h[0], g.h[2], codes[q] * m_G + mk, gc, gc != 1 && Homozygous(mk),
                        1u << (g.h[0] % 5), 1u << (g.h[2] % 5)};
                }
            }
        }
    }

    // The final record's pivot parent is summed like the other parent: its
    // table goes into the terms and becomes 1.
    m_summedPivot = rec.final && rec.pivotRole != 2;
    const bool lumpF = rec.pivotRole != 0 || m_summedPivot;
    const bool lumpM = rec.pivotRole != 1 || m_summedPivot;

    // The alleles of each parent that reach an informative child under pair
    // j (a listed genotype pairs them with an allele of the other parent).
    auto passed = [&](int j, uint32_t& byFather, uint32_t& byMother) {
        const int mf = fam.pairRow[1 + 2 * j], mm = fam.pairRow[2 + 2 * j];
        const uint32_t f = (1u << alleles[2 * mf]) | (1u << alleles[2 * mf + 1]);
        const uint32_t m = (1u << alleles[2 * mm]) | (1u << alleles[2 * mm + 1]);
        uint32_t byF = 0, byM = 0;
        for (int i = 0; i < informative; ++i) {
            const signed char* list = fam.list[inf[i]] + 4 * j;
            for (int k = 0; k < 4 && list[k] >= 0; ++k) {
                const uint32_t a = 1u << alleles[2 * list[k]], b = 1u << alleles[2 * list[k] + 1];
                const uint32_t ab = 0u - static_cast<uint32_t>((a & f) != 0 && (b & m) != 0);
                const uint32_t ba = 0u - static_cast<uint32_t>((b & f) != 0 && (a & m) != 0);
                byF |= (a & ab) | (b & ba);
                byM |= (b & ab) | (a & ba);
            }
        }
        byFather = byF;
        byMother = byM;
    };
    // A heterozygous parent of which only one allele reaches those children
    // passes them what any genotype with that allele would (its gametes of the
    // other allele meet no child): keyed by the allele (kMaxMarkerGenotypes +
    // allele), any other genotype by itself.
    int keyF[kMaxPairRows], keyM[kMaxPairRows];
    auto keyOf = [&](bool lump, int g, uint32_t reach) {
        const int a = alleles[2 * g], b = alleles[2 * g + 1];
        if (!lump || a == b) return g;
        const bool pa = ((reach >> a) & 1u) != 0, pb = ((reach >> b) & 1u) != 0;
        if (pa && !pb) return kMaxMarkerGenotypes + a;
        if (pb && !pa) return kMaxMarkerGenotypes + b;
        return g;
    };
    const bool plan = pairs > 1 && (lumpF || lumpM);
    for (int j = 0; j < pairs; ++j) {
        const int mf = fam.pairRow[1 + 2 * j], mm = fam.pairRow[2 + 2 * j];
        keyF[j] = mf;
        keyM[j] = mm;
        if (!plan) continue;
        uint32_t byFather, byMother;
        passed(j, byFather, byMother);
        keyF[j] = keyOf(lumpF, mf, byFather);
        keyM[j] = keyOf(lumpM, mm, byMother);
    }
    // Whether genotype g has allele x first in the table.
    auto first = [&](int g, int x) { return alleles[2 * g] == x; };
    auto sameLists = [&](int j, int i) {
        for (int e = 0; e < informative; ++e) {
            const signed char* a = fam.list[inf[e]] + 4 * j;
            const signed char* b = fam.list[inf[e]] + 4 * i;
            for (int k = 0; k < 4; ++k) {
                if (a[k] != b[k]) return false;
                if (a[k] < 0) break;
            }
        }
        return true;
    };

    // Classes of pairs with the same keys and the same informative lists
    // (compared in full where a fingerprint of both agrees), each peeled once;
    // the representatives in the order of the father's genotype, so that a
    // father's terms serve all his pairs in a row.
    uint64_t print[kMaxPairRows];
    for (int j = 0; plan && j < pairs; ++j) {
        uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(keyF[j]) << 8) ^ static_cast<uint64_t>(keyM[j]);
        for (int e = 0; e < informative; ++e) {
            uint32_t word;
            std::memcpy(&word, fam.list[inf[e]] + 4 * j, sizeof word);
            h = (h ^ word) * 1099511628211ull;
        }
        print[j] = h;
    }
    bool done[kMaxPairRows] = {};
    int next[kMaxPairRows];  // the next member of the class, -1 at its end
    int reps[kMaxPairRows];
    int count = 0;
    for (int j = 0; j < pairs; ++j) {
        if (done[j]) continue;
        done[j] = true;
        next[j] = -1;
        const int mf = fam.pairRow[1 + 2 * j];
        int at = count++;
        while (at > 0 && fam.pairRow[1 + 2 * reps[at - 1]] > mf) {
            reps[at] = reps[at - 1];
            --at;
        }
        reps[at] = j;
        if (!plan) continue;
        int last = j;
        for (int i = j + 1; i < pairs; ++i)
            if (!done[i] && print[i] == print[j] && keyF[i] == keyF[j] && keyM[i] == keyM[j] && sameLists(j, i)) {
                done[i] = true;
                next[last] = i;
                next[i] = -1;
                last = i;
            }
    }
    m_plan.reps = count;
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const int j = reps[k];
        const int mf = fam.pairRow[1 + 2 * j], mm = fam.pairRow[2 + 2 * j];
        m_plan.rep[k] = j;
        m_plan.first[k] = n;
        m_plan.member[n++] = PairPlan::Member{j, false, false, true, true};
        uint32_t fathers = 1u << mf, mothers = 1u << mm;
        for (int i = next[j]; i >= 0; i = next[i]) {
            const int f = fam.pairRow[1 + 2 * i], m = fam.pairRow[2 + 2 * i];
            const bool swapF = keyF[j] >= kMaxMarkerGenotypes && first(f, keyF[j] - kMaxMarkerGenotypes) !=
                                                                      first(mf, keyF[j] - kMaxMarkerGenotypes);
            const bool swapM = keyM[j] >= kMaxMarkerGenotypes && first(m, keyM[j] - kMaxMarkerGenotypes) !=
                                                                      first(mm, keyM[j] - kMaxMarkerGenotypes);
            const bool newF = ((fathers >> f) & 1u) == 0, newM = ((mothers >> m) & 1u) == 0;
            fathers |= 1u << f;
            mothers |= 1u << m;
            m_plan.member[n++] = PairPlan::Member{i, swapF, swapM, newF, newM};
        }
        m_plan.product[k] = n - m_plan.first[k] == Bits(fathers) * Bits(mothers);
    }
    m_plan.first[count] = n;
}

template <int NP>
void Convolver::PairWeights(int k, const double* fTable, const double* mTable,
                            double (&out)[4][4][kGridPoints]) const {
    const int np = NP > 0 ? NP : m_n;
    static const double kOnes[kGridPoints] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int f0 = m_pairRow[1 + 2 * m_plan.rep[k]], m0 = m_pairRow[2 + 2 * m_plan.rep[k]];
    const int codesF0 = Homozygous(f0) ? 3 : 4, codesM0 = Homozygous(m0) ? 3 : 4;
    if (m_plan.product[k]) {
        // Every father genotype with every mother genotype: the sums of each
        // parent's rows over its genotypes, multiplied.
        double sumF[4][kGridPoints], sumM[4][kGridPoints];
        for (int code = 0; code < 4; ++code)
            for (int s = 0; s < np; ++s) sumF[code][s] = sumM[code][s] = 0.0;
        // Adds a parent genotype's rows by phase code (2, 3 exchanged when it
        // carries its passed allele on the other haplotype).
        auto add = [&](const double* table, int g, bool swap, int codes, double (&sum)[4][kGridPoints]) {
            for (int code = 0; code < codes; ++code) {
                const int c = swap && code >= 2 ? 5 - code : code;
                const double* t = table != nullptr ? table + (c * m_G + g) * np : kOnes;
                for (int s = 0; s < np; ++s) sum[code][s] += t[s];
            }
        };
        for (int e = m_plan.first[k]; e < m_plan.first[k + 1]; ++e) {
            const PairPlan::Member& mb = m_plan.member[e];
            if (mb.newF) add(fTable, m_pairRow[1 + 2 * mb.pair], mb.swapF, codesF0, sumF);
            if (mb.newM) add(mTable, m_pairRow[2 + 2 * mb.pair], mb.swapM, codesM0, sumM);
        }
        for (int cf = 0; cf < codesF0; ++cf)
            for (int cm = 0; cm < codesM0; ++cm)
                for (int s = 0; s < np; ++s) out[cf][cm][s] = sumF[cf][s] * sumM[cm][s];
        return;
    }
    for (auto& row : out)
        for (auto& cell : row)
            for (int s = 0; s < np; ++s) cell[s] = 0.0;
    for (int e = m_plan.first[k]; e < m_plan.first[k + 1]; ++e) {
        const PairPlan::Member& mb = m_plan.member[e];
        const int f = m_pairRow[1 + 2 * mb.pair], m = m_pairRow[2 + 2 * mb.pair];
        const int codesF = Homozygous(f) ? 3 : 4, codesM = Homozygous(m) ? 3 : 4;
        const double* tf[4];
        const double* tm[4];
        for (int code = 0; code < 4; ++code) {
            const int cf = mb.swapF && code >= 2 ? 5 - code : code;
            const int cm = mb.swapM && code >= 2 ? 5 - code : code;
            tf[code] = fTable != nullptr && code < codesF ? fTable + (cf * m_G + f) * np : kOnes;
            tm[code] = mTable != nullptr && code < codesM ? mTable + (cm * m_G + m) * np : kOnes;
        }
        for (int cf = 0; cf < codesF; ++cf)
            for (int cm = 0; cm < codesM; ++cm) {
                double* o = out[cf][cm];
                const double *a = tf[cf], *b = tm[cm];
                for (int s = 0; s < np; ++s) o[s] += a[s] * b[s];
            }
    }
}

// The transmission caches of parental marker pair j for the children's
// unlinked genotypes aKids (their tables), with residual coefficients.
template <int NP>
void Convolver::Transmissions(const int32_t* aKids, int j, const Family& fam, int mf, int mm) {
    const int m = fam.rec.m;
    const int np = NP > 0 ? NP : m_n;
    const int tp = NP > 0 ? NP : (m_grid.thetaPoints < np ? m_grid.thetaPoints : np);
    // Each parent's gamete distribution by phase code: the trait allele of
    // either haplotype with the marker allele of the same haplotype (1 - theta)
    // or of the other (theta).
    for (int parent = 0; parent < 2; ++parent) {
        const int mk = parent == 0 ? mf : mm;
        const double* theta = parent == 0 ? m_grid.fatherRecombination : m_grid.motherRecombination;
        for (int code = 0; code < 4; ++code) {
            if (code == 3 && Homozygous(mk)) continue;
            const PhasedGenotype pg = Phased(code, mk);
            for (int s = 0; s < tp; ++s) {
                double* g = m_cache.gamete[parent][code][s];
                for (int h = 0; h < 10; ++h) g[h] = 0.0;
                const double keep = 0.5 * (1.0 - theta[s]), swap = 0.5 * theta[s];
                g[pg.t1 * 5 + pg.m1] += keep;
                g[pg.t1 * 5 + pg.m2] += swap;
                g[pg.t2 * 5 + pg.m2] += keep;
                g[pg.t2 * 5 + pg.m1] += swap;
            }
        }
    }
    // Each child's phased states under this pair, by trait genotype: its two
    // haplotypes, whether it has one orientation only, and its state index.
    struct ChildState {
        int h1, h2, state;
        bool one;
    };
    ChildState states[kMaxChildren][3][8];
    int stateCount[kMaxChildren][3];
    for (int c = 0; c < m; ++c) {
        const signed char* list = fam.list[c] + 4 * j;
        for (int gc = 0; gc < 3; ++gc) {
            stateCount[c][gc] = 0;
            for (int k = 0; k < 4 && list[k] >= 0; ++k) {
                const int mk = list[k];
                int codes[2];
                const int nc = Codes(gc, mk, codes);
                for (int q = 0; q < nc; ++q) {
                    const PhasedGenotype pc = Phased(codes[q], mk);
                    states[c][gc][stateCount[c][gc]++] =
                        ChildState{pc.t1 * 5 + pc.m1, pc.t2 * 5 + pc.m2, codes[q] * m_G + mk, gc != 1 && Homozygous(mk)};
                }
            }
        }
    }
    static constexpr int kGenotypeOfCode[4] = {0, 2, 1, 1};
    double tau[kGridPoints];
    for (int cf = 0; cf < 4; ++cf) {
        if (cf == 3 && Homozygous(mf)) continue;
        for (int cm = 0; cm < 4; ++cm) {
            if (cm == 3 && Homozygous(mm)) continue;
            const int gF = kGenotypeOfCode[cf], gM = kGenotypeOfCode[cm];
            const int lo = kLow[gF][gM], hi = kHigh[gF][gM];
            for (int c = 0; c < m; ++c) {
                const bool pivot = c == fam.rec.pivotChild;
                const double* table = Table(aKids[c], fam.rec.kids[c]);
                for (int gc = 0; gc < 3; ++gc) {
                    double* T = m_cache.T[cf][cm][c][gc];
                    if (pivot)
                        m_cache.pivotCount[cf][cm][gc] = 0;
                    else
                        for (int s = 0; s < np; ++s) T[s] = 0.0;
                    // A genotype that the parents' trait genotypes cannot give.
                    if (gc < lo || gc > hi) continue;
                    for (int q = 0; q < stateCount[c][gc]; ++q) {
                        const ChildState& cs = states[c][gc][q];
                        double* out = tau;
                        if (pivot) {
                            TransmissionCache::PivotState& ps =
                                m_cache.pivotList[cf][cm][gc][m_cache.pivotCount[cf][cm][gc]++];
                            ps.state = cs.state;
                            out = ps.tau;
                        }
                        // Orientation 0: the first haplotype from the mother.
                        for (int s = 0; s < tp; ++s) {
                            const double* gf = m_cache.gamete[0][cf][s];
                            const double* gm = m_cache.gamete[1][cm][s];
                            out[s] = gm[cs.h1] * gf[cs.h2] + (cs.one ? 0.0 : gm[cs.h2] * gf[cs.h1]);
                        }
                        for (int s = tp; s < np; ++s) out[s] = out[tp - 1];
                        if (pivot) continue;
                        if (table != nullptr) {
                            const double* t = table + cs.state * np;
                            for (int s = 0; s < np; ++s) T[s] += tau[s] * t[s];
                        } else {
                            for (int s = 0; s < np; ++s) T[s] += tau[s];
                        }
                    }
                }
            }
        }
    }
}

// Adds one record's terms, for the parents' unlinked genotypes aF, aM and the
// children's aKids, to the accumulator; false when the quadratic form is out
// of range.
template <int NP>
bool Convolver::AddFamilyPoints(const Family& fam, int aF, int aM, const int32_t* aKids, double* acc) {
    const int np = NP > 0 ? NP : m_n;
    const PeelRecord& rec = fam.rec;
    const int m = rec.m;
    const int pc = rec.pivotChild;
    const SegrModelState& segr = m_run.segr.model;
    const double spo = segr.spouseCorr, pof = segr.parentOffspringCorr, sib = segr.sibCorr;
    const double* fTable = rec.pivotRole == 0 && !m_summedPivot ? nullptr : Table(aF, rec.f);
    const double* mTable = rec.pivotRole == 1 && !m_summedPivot ? nullptr : Table(aM, rec.s);
    double childFactor = 1.0;
    for (int c = 0; c < m; ++c) childFactor *= ChildFactor(aF, aM, aKids[c]);
    if (childFactor == 0.0) return true;
    if (m_separable) {
        AddSeparable<NP>(fam, aF, aM, aKids, acc, fTable, mTable, childFactor);
        return true;
    }

    double V[kGridPoints];
    int gc[kMaxChildren];
    // The parents' weights of a pair that stands for others, by phase codes.
    double joint[4][4][kGridPoints];
    for (int k = 0; k < m_plan.reps; ++k) {
        const int j = m_plan.rep[k];
        const int mf = fam.pairRow[1 + 2 * j];
        const int mm = fam.pairRow[2 + 2 * j];
        const bool lumped = m_plan.first[k + 1] - m_plan.first[k] > 1;
        if (lumped) PairWeights<NP>(k, fTable, mTable, joint);
        Transmissions<NP>(aKids, j, fam, mf, mm);
        for (int gF = 0; gF < 3; ++gF) {
            for (int gM = 0; gM < 3; ++gM) {
                const int lo = m_fullRange ? 0 : kLow[gF][gM];
                const int hi = m_fullRange ? 2 : kHigh[gF][gM];
                const double mw = MatingWeight(aF, aM, gF, gM) * childFactor;
                if (mw == 0.0) continue;
                int cfs[2], cms[2];
                const int ncf = Codes(gF, mf, cfs);
                const int ncm = Codes(gM, mm, cms);
                // Adds V, the weight of one parental phase pair, to the pivot.
                auto accumulate = [&](int cf, int cm, int gp) {
                    if (rec.pivotRole == 0) {
                        double* a = acc + (cf * m_G + mf) * np;
                        for (int s = 0; s < np; ++s) a[s] += V[s];
                    } else if (rec.pivotRole == 1) {
                        double* a = acc + (cm * m_G + mm) * np;
                        for (int s = 0; s < np; ++s) a[s] += V[s];
                    } else {
                        for (int q = 0; q < m_cache.pivotCount[cf][cm][gp]; ++q) {
                            const TransmissionCache::PivotState& ps = m_cache.pivotList[cf][cm][gp][q];
                            double* a = acc + ps.state * np;
                            for (int s = 0; s < np; ++s) a[s] += ps.tau[s] * V[s];
                        }
                    }
                };
                auto parentTables = [&](int cf, int cm) {
                    if (lumped) {
                        for (int s = 0; s < np; ++s) V[s] *= joint[cf][cm][s];
                        return;
                    }
                    if (fTable != nullptr) {
                        const double* t = fTable + (cf * m_G + mf) * np;
                        for (int s = 0; s < np; ++s) V[s] *= t[s];
                    }
                    if (mTable != nullptr) {
                        const double* t = mTable + (cm * m_G + mm) * np;
                        for (int s = 0; s < np; ++s) V[s] *= t[s];
                    }
                };

                const double z1 = fam.father.z[aF][gF], z2 = fam.mother.z[aM][gM];
                const double own = (fam.father.counted ? z1 * z1 : 0.0) + (fam.mother.counted ? z2 * z2 : 0.0);
                const double parentsDf = fam.father.df[aF][gF] * fam.mother.df[aM][gM];
                for (int c = 0; c < m; ++c) gc[c] = lo;
                for (;;) {
                    double D = 1.0, Sz = 0.0, Szz = 0.0;
                    for (int c = 0; c < m; ++c) {
                        const MemberTerms& k = fam.kid[c];
                        D *= k.df[aKids[c]][gc[c]];
                        if (k.counted) {
                            const double z = k.z[aKids[c]][gc[c]];
                            Sz += z;
                            Szz += z * z;
                        }
                    }
                    const double Qc = Szz - sib * (Sz * Sz - Szz);
                    const double zp = (pc >= 0 && !rec.final) ? fam.kid[pc].z[aKids[pc]][gc[pc]] : 0.0;
                    const double Q = Qc - 2.0 * sib * zp * Sz - 2.0 * spo * z1 * z2 - 2.0 * pof * (z1 + z2) * (Sz + zp) + own;
                    if (Q < -1e15) return false;
                    const double t = mw * D * parentsDf;
                    if (t != 0.0) {
                        const double e = t * std::exp(-Q);
                        for (int a = 0; a < ncf; ++a)
                            for (int b = 0; b < ncm; ++b) {
                                const int cf = cfs[a], cm = cms[b];
                                for (int s = 0; s < np; ++s) V[s] = e;
                                parentTables(cf, cm);
                                for (int c = 0; c < m; ++c) {
                                    if (c == pc) continue;
                                    const double* T = m_cache.T[cf][cm][c][gc[c]];
                                    for (int s = 0; s < np; ++s) V[s] *= T[s];
                                }
                                accumulate(cf, cm, pc >= 0 ? gc[pc] : 0);
                            }
                    }
                    if (!NextChildAssignment(gc, m, lo, hi)) break;
                }
            }
        }
    }
    return true;
}

// The record's terms without residual coefficients. Per father state (phase
// code and marker genotype) each informative child's sum over its states of
// weight x transmission is contracted with the father's gamete into a vector
// over the haplotype the mother passes; each mother state of the father's
// pairs then takes it against her gamete. The other children's sums depend on
// the parents' trait genotypes only.
template <int NP>
void Convolver::AddSeparable(const Family& fam, int aF, int aM, const int32_t* aKids, double* acc,
                             const double* fTable, const double* mTable, double childFactor) {
    const int np = NP > 0 ? NP : m_n;
    const int tp = NP > 0 ? NP : (m_grid.thetaPoints < np ? m_grid.thetaPoints : np);
    const PeelRecord& rec = fam.rec;
    const int m = rec.m;
    const int pc = rec.pivotChild;
    const int* alleles = rs.markerGenotypeAlleles;
    static constexpr int kGenotypeOfCode[4] = {0, 2, 1, 1};
    // A trait genotype's gamete: the probability of passing A1, A2.
    static constexpr double kTraitGamete[3][2] = {{1.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}};

    // Gamete weights per point: a haplotype passed whole 1/2 (1 - theta), a
    // recombinant 1/2 theta (the points past the leading ones share the last
    // leading point's fractions).
    double keep[2][kGridPoints], swap[2][kGridPoints];
    for (int parent = 0; parent < 2; ++parent) {
        const double* theta = parent == 0 ? m_grid.fatherRecombination : m_grid.motherRecombination;
        for (int s = 0; s < np; ++s) {
            const double t = theta[s < tp ? s : tp - 1];
            keep[parent][s] = 0.5 * (1.0 - t);
            swap[parent][s] = 0.5 * t;
        }
    }

    // The children who cannot tell alleles apart, by the parents' trait
    // genotypes; the others' weights per state and point.
    double plain[3][3];
    for (int gF = 0; gF < 3; ++gF)
        for (int gM = 0; gM < 3; ++gM) plain[gF][gM] = 1.0;
    int kids[kMaxChildren];
    int informative = 0;
    for (int c = 0; c < m; ++c) {
        const double* w = fam.kid[c].w[aKids[c]];
        if (!m_informative[c]) {
            for (int gF = 0; gF < 3; ++gF)
                for (int gM = 0; gM < 3; ++gM) {
                    double sum = 0.0;
                    for (int tf = 0; tf < 2; ++tf)
                        for (int tm = 0; tm < 2; ++tm) sum += kTraitGamete[gF][tf] * kTraitGamete[gM][tm] * w[tf + tm];
                    plain[gF][gM] *= sum;
                }
            continue;
        }
        if (c == pc) continue;
        kids[informative++] = c;
        const double* table = Table(aKids[c], rec.kids[c]);
        double* W = m_cache.weight + c * kMaxTraitStates * np;
        for (int q = 0; q < m_stateCount[c]; ++q, W += np) {
            const TransmissionCache::ChildState& cs = m_cache.childState[c][q];
            const double wc = w[cs.gc];
            if (table != nullptr) {
                const double* t = table + cs.state * np;
                for (int s = 0; s < np; ++s) W[s] = wc * t[s];
            } else {
                for (int s = 0; s < np; ++s) W[s] = wc;
            }
        }
    }

    // A parent state's gamete per haplotype and point (flat, stride np).
    auto dense = [&](const GameteHaplotypes& g, int parent, double* d) {
        for (int i = 0; i < 10 * np; ++i) d[i] = 0.0;
        for (int e = 0; e < 4; ++e) {
            const double* w = (e & 1) != 0 ? swap[parent] : keep[parent];
            double* out = d + g.h[e] * np;
            for (int s = 0; s < np; ++s) out[s] += w[s];
        }
    };
    auto allelesOf = [&](int g) { return (1u << alleles[2 * g]) | (1u << alleles[2 * g + 1]); };
    // The terms of the parents' trait genotypes: mating weight, the parents'
    // own weights and the children who cannot tell alleles apart.
    double base[3][3];
    for (int gF = 0; gF < 3; ++gF)
        for (int gM = 0; gM < 3; ++gM)
            base[gF][gM] = MatingWeight(aF, aM, gF, gM) * childFactor * fam.father.w[aF][gF] *
                           fam.mother.w[aM][gM] * plain[gF][gM];
    double gFd[4][10 * kGridPoints], gMd[10 * kGridPoints];
    double joint[4][4][kGridPoints];
    double V[4][kGridPoints];
    int relevant[kMaxTraitStates];
    for (int k = 0; k < m_plan.reps;) {
        const int mf = fam.pairRow[1 + 2 * m_plan.rep[k]];
        int end = k + 1;
        while (end < m_plan.reps && fam.pairRow[1 + 2 * m_plan.rep[end]] == mf) ++end;
        const int codesF = Homozygous(mf) ? 3 : 4;
        const uint32_t fatherAlleles = allelesOf(mf);
        for (int cf = 0; cf < codesF; ++cf) dense(Gamete(cf, mf), 0, gFd[cf]);
        // Each informative child's sum against each father state, by the
        // haplotype the mother passes (the child's first haplotype, or its
        // second in the other orientation): over the child's states that hold
        // an allele of the father's (the gametes are 0 for the others).
        for (int i = 0; i < informative; ++i) {
            const int c = kids[i];
            int count = 0;
            for (int q = 0; q < m_stateCount[c]; ++q) {
                const TransmissionCache::ChildState& cs = m_cache.childState[c][q];
                if (((cs.marker1 | cs.marker2) & fatherAlleles) != 0) relevant[count++] = q;
            }
            const double* weights = m_cache.weight + c * kMaxTraitStates * np;
            for (int cf = 0; cf < codesF; ++cf) {
                double* v = m_cache.fatherSum + (i * 4 + cf) * 10 * np;
                for (int x = 0; x < 10 * np; ++x) v[x] = 0.0;
                const double* g = gFd[cf];
                for (int e = 0; e < count; ++e) {
                    const int q = relevant[e];
                    const TransmissionCache::ChildState& cs = m_cache.childState[c][q];
                    const double* W = weights + q * np;
                    const double* g2 = g + cs.h2 * np;
                    double* out1 = v + cs.h1 * np;
                    for (int s = 0; s < np; ++s) out1[s] += W[s] * g2[s];
                    if (cs.one) continue;
                    const double* g1 = g + cs.h1 * np;
                    double* out2 = v + cs.h2 * np;
                    for (int s = 0; s < np; ++s) out2[s] += W[s] * g1[s];
                }
            }
        }
        for (int r = k; r < end; ++r) {
            const int j = m_plan.rep[r];
            const int mm = fam.pairRow[2 + 2 * j];
            const int codesM = Homozygous(mm) ? 3 : 4;
            const bool lumped = m_plan.first[r + 1] - m_plan.first[r] > 1;
            if (lumped) PairWeights<NP>(r, fTable, mTable, joint);
            // The haplotypes the mother passes: trait allele with her first
            // or second marker allele.
            const int a0 = alleles[2 * mm] * np, b0 = alleles[2 * mm + 1] * np;
            const int a1 = (5 + alleles[2 * mm]) * np, b1 = (5 + alleles[2 * mm + 1]) * np;
            // The pivot child's states this pair can give.
            int pivotStates = 0;
            if (pc >= 0) {
                const uint32_t motherAlleles = allelesOf(mm);
                for (int q = 0; q < m_stateCount[pc]; ++q) {
                    const TransmissionCache::ChildState& cs = m_cache.childState[pc][q];
                    const bool direct = (cs.marker1 & motherAlleles) != 0 && (cs.marker2 & fatherAlleles) != 0;
                    const bool other = !cs.one && (cs.marker2 & motherAlleles) != 0 && (cs.marker1 & fatherAlleles) != 0;
                    if (direct || other) relevant[pivotStates++] = q;
                }
            }
            for (int cf = 0; cf < codesF; ++cf) {
                const double* baseF = base[kGenotypeOfCode[cf]];
                if (baseF[0] == 0.0 && baseF[1] == 0.0 && baseF[2] == 0.0) continue;
                for (int cm = 0; cm < codesM; ++cm) {
                    const double b = baseF[kGenotypeOfCode[cm]];
                    double* out = V[cm];
                    if (lumped) {
                        for (int s = 0; s < np; ++s) out[s] = b * joint[cf][cm][s];
                    } else {
                        for (int s = 0; s < np; ++s) out[s] = b;
                        if (fTable != nullptr) {
                            const double* t = fTable + (cf * m_G + mf) * np;
                            for (int s = 0; s < np; ++s) out[s] *= t[s];
                        }
                        if (mTable != nullptr) {
                            const double* t = mTable + (cm * m_G + mm) * np;
                            for (int s = 0; s < np; ++s) out[s] *= t[s];
                        }
                    }
                }
                // Every mother phase code at once: codes 0 and 1 pass one
                // trait allele with either marker allele, codes 2 and 3 A1
                // with her first (second) marker allele and A2 with the other.
                for (int i = 0; i < informative; ++i) {
                    const double* v = m_cache.fatherSum + (i * 4 + cf) * 10 * np;
                    for (int s = 0; s < np; ++s) {
                        const double x0 = v[a0 + s], y0 = v[b0 + s], x1 = v[a1 + s], y1 = v[b1 + s];
                        const double kp = keep[1][s], sw = swap[1][s];
                        V[0][s] *= kp * (x0 + y0) + sw * (y0 + x0);
                        V[1][s] *= kp * (x1 + y1) + sw * (y1 + x1);
                        V[2][s] *= kp * (x0 + y1) + sw * (y0 + x1);
                        if (codesM == 4) V[3][s] *= kp * (x1 + y0) + sw * (y1 + x0);
                    }
                }
                for (int cm = 0; cm < codesM; ++cm) {
                    if (baseF[kGenotypeOfCode[cm]] == 0.0) continue;
                    const double* out = V[cm];
                    if (rec.pivotRole == 0) {
                        double* a = acc + (cf * m_G + mf) * np;
                        for (int s = 0; s < np; ++s) a[s] += out[s];
                    } else if (rec.pivotRole == 1) {
                        double* a = acc + (cm * m_G + mm) * np;
                        for (int s = 0; s < np; ++s) a[s] += out[s];
                    } else {
                        dense(Gamete(cm, mm), 1, gMd);
                        const double* w = fam.kid[pc].w[aKids[pc]];
                        const double* g = gFd[cf];
                        for (int e = 0; e < pivotStates; ++e) {
                            const TransmissionCache::ChildState& cs = m_cache.childState[pc][relevant[e]];
                            const double *m1 = gMd + cs.h1 * np, *m2 = gMd + cs.h2 * np;
                            const double *f1 = g + cs.h1 * np, *f2 = g + cs.h2 * np;
                            const double wc = w[cs.gc];
                            double* a = acc + cs.state * np;
                            if (cs.one) {
                                for (int s = 0; s < np; ++s) a[s] += wc * (m1[s] * f2[s]) * out[s];
                            } else {
                                for (int s = 0; s < np; ++s) a[s] += wc * (m1[s] * f2[s] + m2[s] * f1[s]) * out[s];
                            }
                        }
                    }
                }
            }
        }
        k = end;
    }
}

void Convolver::Run(int32_t family) {
    for (int s = 0; s < m_n; ++s) m_r[s] = 0.0;
    PedigreeCursor& cursor = m_run.cursor();
    const int size = cursor.pedigreeSize;
    if (size < 1 || size > kMaxPedigreeMembers) {
        FailAll();
        return;
    }
    TablePool& pool = m_run.pool;
    pool.next = 0;
    for (int a = 0; a < m_tableSets; ++a) {
        m_acc[a] = pool.Take();
        if (m_acc[a] == nullptr) {
            FailAll();
            return;
        }
        for (int k = 1; k <= size; ++k) Table(a, k) = nullptr;
    }
    const SegrModelState& segr = m_run.segr.model;
    const int start = cursor.pedigreeStart;
    for (int k = 1; k <= size; ++k) {
        if (rs.mmm[start + k - 1] <= 0) continue;
        for (int a = 0; a < m_tableSets; ++a) {
            double* t = pool.Take();
            if (t == nullptr) {
                FailAll();
                return;
            }
            const double scale = m_kind == 3 ? segr.genotypeFreq[a] : 1.0;
            for (int state = 0; state < 4 * m_G; ++state)
                for (int s = 0; s < m_n; ++s) t[state * m_n + s] = scale * m_grid.founderStateProb[s][state];
            Table(a, k) = t;
        }
    }

    Family fam;
    bool lastFinal = false;
    while (cursor.KST < cursor.KSTM) {
        PeelRecord& rec = fam.rec;
        if (!ReadPeelRecord(rs.ncv, cursor, size, rec)) {
            FailAll();
            return;
        }
        const int p = rec.p;
        if (Table(0, p) == nullptr) {
            for (int a = 0; a < m_tableSets; ++a) {
                double* t = pool.Take();
                if (t == nullptr) {
                    FailAll();
                    return;
                }
                Fill(t, 1.0);
                Table(a, p) = t;
            }
        }
        const int aF = Unlinked(rec.f), aM = Unlinked(rec.s);
        int32_t aKids[kMaxChildren] = {};
        bool assigned = aF >= 0 && aM >= 0;
        Terms(rec.f, rec.pivotRole != 0 || rec.final, aF, fam.father);
        Terms(rec.s, rec.pivotRole != 1 || rec.final, aM, fam.mother);
        for (int c = 0; c < rec.m; ++c) {
            aKids[c] = Unlinked(rec.kids[c]);
            assigned = assigned && aKids[c] >= 0;
            Terms(rec.kids[c], c != rec.pivotChild || rec.final, aKids[c], fam.kid[c]);
            fam.list[c] = reinterpret_cast<const signed char*>(rs.markerOffspringGenotypes[start + rec.kids[c]]);
        }
        if (!assigned) {  // kind 4: a member the assignment did not reach
            FailAll();
            return;
        }
        fam.pairRow = rs.markerParentPairs[family];
        if (fam.pairRow[0] > m_G * m_G) {  // more pairs than the genotype table has
            FailAll();
            return;
        }
        PlanRecord(fam);
        for (int a = 0; a < m_tableSets; ++a) Fill(m_acc[a], 0.0);

        bool ok = true;
        if (m_kind == 3) {
            for (int a1 = 0; a1 < 3 && ok; ++a1)
                for (int a2 = 0; a2 < 3 && ok; ++a2) {
                    const int lo = m_fullRange ? 0 : kLow[a1][a2];
                    const int hi = m_fullRange ? 2 : kHigh[a1][a2];
                    int ak[kMaxChildren];
                    for (int c = 0; c < rec.m; ++c) ak[c] = lo;
                    for (;;) {
                        for (int c = 0; c < rec.m; ++c) aKids[c] = ak[c];
                        const int ap = rec.pivotRole == 0 ? a1 : (rec.pivotRole == 1 ? a2 : ak[rec.pivotChild]);
                        ok = AddFamily(fam, a1, a2, aKids, m_acc[ap]);
                        if (!ok || !NextChildAssignment(ak, rec.m, lo, hi)) break;
                    }
                }
        } else {
            ok = AddFamily(fam, aF, aM, aKids, m_acc[0]);
        }
        if (!ok) {
            FailAll();
            return;
        }

        if (m_summedPivot)
            for (int a = 0; a < m_tableSets; ++a) Fill(Table(a, p), 1.0);
        double total[kGridPoints] = {};
        for (int a = 0; a < m_tableSets; ++a) {
            double* t = Table(a, p);
            for (int i = 0; i < m_stride; ++i) t[i] *= m_acc[a][i];
            for (int state = 0; state < 4 * m_G; ++state)
                for (int s = 0; s < m_n; ++s) total[s] += t[state * m_n + s];
        }
        for (int s = 0; s < m_n; ++s) {
            if (total[s] >= 1e-17) {
                if (m_grid.pointFailed[s] == 0) {
                    m_r[s] += std::log(total[s]);
                    const double inv = 1.0 / total[s];
                    for (int a = 0; a < m_tableSets; ++a) {
                        double* t = Table(a, p);
                        for (int state = 0; state < 4 * m_G; ++state) t[state * m_n + s] *= inv;
                    }
                }
            } else {
                m_r[s] = kConvolutionFailure;
                m_grid.pointFailed[s] = 1;
            }
        }
        cursor.KST += rec.count + 2;
        ++family;
        lastFinal = rec.final;
        if (Failed()) return;
    }
    if (!lastFinal) {
        char text[96];
        std::snprintf(text, sizeof text, "WRONG CONVOLUTION: IS=%4d KST=%4d KSTM=%4d\n", static_cast<int>(cursor.IS),
                      static_cast<int>(cursor.KST), static_cast<int>(cursor.KSTM));
        ShowLibraryMessage(text);
        FailAll();
    }
}

}  // namespace

void LinkageConvolution(LinkageRun& run, int32_t family, double* r) { Convolver(run, r).Run(family); }
void TwoGeneConvolution(LinkageRun& run, int32_t family, double* r) { Convolver(run, r).Run(family); }
void TwoGeneFixedConvolution(LinkageRun& run, int32_t family, double* r) { Convolver(run, r).Run(family); }

}  // namespace vesku
