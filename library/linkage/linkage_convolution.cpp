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
// of transmission x its table, and goes to the pivot's accumulator. With no
// residual coefficient the children's sums factor (the same terms, grouped).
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

// A parent of a record whose marker genotypes are summed once: the genotypes
// of its class and, for each, whether its heterozygote phase codes (2, 3) are
// the representative's exchanged (the seen allele on the other haplotype).
// (Left uninitialised: the convolver is made per pedigree and point, and the
// plan of a record sets every entry it reads.)
struct ParentLump {
    int count;  // 0: the parent's own state, not summed
    int genotype[kMaxMarkerAlleles];
    bool swap[kMaxMarkerAlleles];
};

// Which parental marker pairs of a record are peeled: a founder parent that is
// not the pivot and carries an allele that none of the children who can tell
// alleles apart may have received has, for each such allele, a pair that
// differs only in it; those pairs give the same children's terms, so one of
// them stands for all, with the founder's prior summed over them.
struct PairPlan {
    bool process[kMaxPairRows];
    ParentLump father[kMaxPairRows], mother[kMaxPairRows];
};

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
    bool m_summedPivot = false;  // the final record's pivot parent is summed like the other parent
    bool m_peeled[kMaxPedigreeMembers + 1] = {};  // the member's table has taken a record's sums

    // Plans the parental pairs of the record (m_plan).
    void PlanPairs(const Family& fam, int start);
    // Whether child c's list under every pair holds every genotype the pair can
    // transmit (its sum over them does not depend on the marker).
    bool CompleteLists(const Family& fam, int c) const;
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

bool Convolver::CompleteLists(const Family& fam, int c) const {
    const int pairs = fam.pairRow[0];
    for (int j = 0; j < pairs; ++j) {
        const int mf = fam.pairRow[1 + 2 * j], mm = fam.pairRow[2 + 2 * j];
        int expected[4];
        int count = 0;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                const int g = GenotypeOf(rs.markerGenotypeAlleles[2 * mf + a], rs.markerGenotypeAlleles[2 * mm + b]);
                bool known = false;
                for (int k = 0; k < count; ++k) known = known || expected[k] == g;
                if (!known) expected[count++] = g;
            }
        const signed char* list = fam.list[c] + 4 * j;
        int listed = 0;
        for (int k = 0; k < 4 && list[k] >= 0; ++k) {
            bool found = false;
            for (int e = 0; e < count; ++e) found = found || expected[e] == list[k];
            if (!found) return false;
            ++listed;
        }
        if (listed != count) return false;
    }
    return true;
}

void Convolver::PlanPairs(const Family& fam, int start) {
    const PeelRecord& rec = fam.rec;
    const int pairs = fam.pairRow[0];
    m_summedPivot = false;
    for (int j = 0; j < pairs && j < kMaxPairRows; ++j) {
        m_plan.process[j] = true;
        m_plan.father[j].count = 0;
        m_plan.mother[j].count = 0;
    }
    // A single pair (typed parents) has nothing to share.
    if (pairs < 2 || pairs > kMaxPairRows) return;
    // Only a founder's untouched prior can be summed over its genotypes, and
    // only when it is not the pivot (its states are summed in this record).
    // The final record's pivot parent, when it is such a founder, is summed
    // here too: its prior goes into the terms and its table becomes 1.
    const bool founderF = rs.mmm[start + rec.f - 1] > 0 && !m_peeled[rec.f];
    const bool founderM = rs.mmm[start + rec.s - 1] > 0 && !m_peeled[rec.s];
    m_summedPivot = rec.final && ((rec.pivotRole == 0 && founderF) || (rec.pivotRole == 1 && founderM));
    const bool lumpF = founderF && (rec.pivotRole != 0 || m_summedPivot);
    const bool lumpM = founderM && (rec.pivotRole != 1 || m_summedPivot);
    if (!lumpF && !lumpM) return;

    // Children who can tell marker alleles apart: the pivot, a child with a
    // table, and any child whose lists are not every genotype its parents can
    // transmit (a typed child). Their listed alleles are the seen ones.
    bool informative[kMaxChildren];
    bool seen[kMaxMarkerAlleles] = {};
    for (int c = 0; c < rec.m; ++c) {
        informative[c] = c == rec.pivotChild || Table(0, rec.kids[c]) != nullptr || !CompleteLists(fam, c);
        if (!informative[c]) continue;
        for (int j = 0; j < pairs; ++j) {
            const signed char* list = fam.list[c] + 4 * j;
            for (int k = 0; k < 4 && list[k] >= 0; ++k) {
                seen[rs.markerGenotypeAlleles[2 * list[k]]] = true;
                seen[rs.markerGenotypeAlleles[2 * list[k] + 1]] = true;
            }
        }
    }
    // A parent genotype with one seen and one unseen allele is keyed by the
    // seen allele (kMaxMarkerGenotypes + allele); any other by itself.
    auto key = [&](bool lump, int g) {
        if (!lump) return g;
        const int a = rs.markerGenotypeAlleles[2 * g], b = rs.markerGenotypeAlleles[2 * g + 1];
        if (seen[a] && !seen[b]) return kMaxMarkerGenotypes + a;
        if (seen[b] && !seen[a]) return kMaxMarkerGenotypes + b;
        return g;
    };
    auto seenAllele = [&](int k) { return k - kMaxMarkerGenotypes; };
    // Whether genotype g has its seen allele x first in the table.
    auto first = [&](int g, int x) { return rs.markerGenotypeAlleles[2 * g] == x; };

    bool done[kMaxPairRows] = {};
    for (int j = 0; j < pairs; ++j) {
        if (done[j]) continue;
        const int mf = fam.pairRow[1 + 2 * j], mm = fam.pairRow[2 + 2 * j];
        const int kf = key(lumpF, mf), km = key(lumpM, mm);
        int members[kMaxPairRows];
        int count = 0;
        int fs[kMaxMarkerAlleles], ms[kMaxMarkerAlleles];
        int nf = 0, nm = 0;
        for (int i = j; i < pairs; ++i) {
            const int f = fam.pairRow[1 + 2 * i], m = fam.pairRow[2 + 2 * i];
            if (done[i] || key(lumpF, f) != kf || key(lumpM, m) != km) continue;
            members[count++] = i;
            bool knownF = false, knownM = false;
            for (int k = 0; k < nf; ++k) knownF = knownF || fs[k] == f;
            for (int k = 0; k < nm; ++k) knownM = knownM || ms[k] == m;
            if (!knownF) fs[nf++] = f;
            if (!knownM) ms[nm++] = m;
        }
        for (int k = 0; k < count; ++k) done[members[k]] = true;
        if (count == 1) continue;
        // The class must be every combination of its parents' genotypes, and
        // every informative child must have the same list under each.
        bool same = count == nf * nm;
        for (int k = 1; k < count && same; ++k)
            for (int c = 0; c < rec.m && same; ++c) {
                if (!informative[c]) continue;
                const signed char* a = fam.list[c] + 4 * j;
                const signed char* b = fam.list[c] + 4 * members[k];
                for (int e = 0; e < 4 && same; ++e) {
                    same = a[e] == b[e];
                    if (a[e] < 0) break;
                }
            }
        if (!same) continue;
        for (int k = 1; k < count; ++k) m_plan.process[members[k]] = false;
        if (nf > 1) {
            ParentLump& l = m_plan.father[j];
            const int x = seenAllele(kf);
            l.count = nf;
            for (int k = 0; k < nf; ++k) {
                l.genotype[k] = fs[k];
                l.swap[k] = first(fs[k], x) != first(mf, x);
            }
        }
        if (nm > 1) {
            ParentLump& l = m_plan.mother[j];
            const int x = seenAllele(km);
            l.count = nm;
            for (int k = 0; k < nm; ++k) {
                l.genotype[k] = ms[k];
                l.swap[k] = first(ms[k], x) != first(mm, x);
            }
        }
    }
}

// The transmission caches of parental marker pair j for the children's
// unlinked genotypes aKids (their tables).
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
                if (m_separable && !pivot) {
                    // The genotypes outside the parents' range have T = 0.
                    double* U = m_cache.U[cf][cm][c];
                    const double* w = fam.kid[c].w[aKids[c]];
                    const double* T0 = m_cache.T[cf][cm][c][0];
                    const double* T1 = m_cache.T[cf][cm][c][1];
                    const double* T2 = m_cache.T[cf][cm][c][2];
                    for (int s = 0; s < np; ++s) U[s] = w[0] * T0[s] + w[1] * T1[s] + w[2] * T2[s];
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

    double V[kGridPoints];
    int gc[kMaxChildren];
    const int pairs = fam.pairRow[0];
    // A summed parent's rows: per phase code its prior summed over its class.
    double lumpRows[2][4][kGridPoints];
    auto lump = [&](const ParentLump& l, const double* table, int mk, double (&rows)[4][kGridPoints]) {
        for (int code = 0; code < 4; ++code) {
            if (code == 3 && Homozygous(mk)) continue;
            for (int s = 0; s < np; ++s) rows[code][s] = 0.0;
            for (int k = 0; k < l.count; ++k) {
                const int c = l.swap[k] && code >= 2 ? 5 - code : code;
                const double* t = table + (c * m_G + l.genotype[k]) * np;
                for (int s = 0; s < np; ++s) rows[code][s] += t[s];
            }
        }
    };
    for (int j = 0; j < pairs; ++j) {
        if (j < kMaxPairRows && !m_plan.process[j]) continue;
        const int mf = fam.pairRow[1 + 2 * j];
        const int mm = fam.pairRow[2 + 2 * j];
        const bool fLumped = j < kMaxPairRows && m_plan.father[j].count > 0 && fTable != nullptr;
        const bool mLumped = j < kMaxPairRows && m_plan.mother[j].count > 0 && mTable != nullptr;
        if (fLumped) lump(m_plan.father[j], fTable, mf, lumpRows[0]);
        if (mLumped) lump(m_plan.mother[j], mTable, mm, lumpRows[1]);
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
                auto accumulate = [&](int cf, int cm, int gp, double weight) {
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
                            for (int s = 0; s < np; ++s) a[s] += weight * ps.tau[s] * V[s];
                        }
                    }
                };
                auto parentTables = [&](int cf, int cm) {
                    if (fTable != nullptr) {
                        const double* t = fLumped ? lumpRows[0][cf] : fTable + (cf * m_G + mf) * np;
                        for (int s = 0; s < np; ++s) V[s] *= t[s];
                    }
                    if (mTable != nullptr) {
                        const double* t = mLumped ? lumpRows[1][cm] : mTable + (cm * m_G + mm) * np;
                        for (int s = 0; s < np; ++s) V[s] *= t[s];
                    }
                };

                if (m_separable) {
                    const double base = mw * fam.father.w[aF][gF] * fam.mother.w[aM][gM];
                    if (base == 0.0) continue;
                    for (int a = 0; a < ncf; ++a)
                        for (int b = 0; b < ncm; ++b) {
                            const int cf = cfs[a], cm = cms[b];
                            for (int s = 0; s < np; ++s) V[s] = base;
                            parentTables(cf, cm);
                            for (int c = 0; c < m; ++c) {
                                if (c == pc) continue;
                                const double* U = m_cache.U[cf][cm][c];
                                for (int s = 0; s < np; ++s) V[s] *= U[s];
                            }
                            if (rec.pivotRole != 2) {
                                accumulate(cf, cm, 0, 1.0);
                            } else {
                                for (int g = lo; g <= hi; ++g) accumulate(cf, cm, g, fam.kid[pc].w[aKids[pc]][g]);
                            }
                        }
                    continue;
                }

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
                                accumulate(cf, cm, pc >= 0 ? gc[pc] : 0, 1.0);
                            }
                    }
                    if (!NextChildAssignment(gc, m, lo, hi)) break;
                }
            }
        }
    }
    return true;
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

    for (int k = 0; k <= size; ++k) m_peeled[k] = false;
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
        PlanPairs(fam, start);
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

        m_peeled[p] = true;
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
