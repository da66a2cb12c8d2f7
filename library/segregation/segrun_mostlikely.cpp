// Most likely genotype assignment of the major gene, pedigree by pedigree.
//
// A max-product peeling through the nuclear-family records: for every family
// and every genotype of its pivot the best joint genotypes of the parents and
// children are kept with their log-score (founder frequencies, transmission,
// trait densities and the family's residual quadratic form, plus the scores
// carried in from families peeled earlier); the best pivot genotype of the last
// family is then traced back through the kept configurations. Ties go to the
// lower genotype. Genotypes are numbered 1 (A1A1), 2 (A1A2), 3 (A2A2) here.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/interface/family_record.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

namespace {

// Children's genotype range of a parental pair (Mendelian).
constexpr int kChildLow[3][3] = {{1, 1, 2}, {1, 1, 2}, {2, 2, 3}};
// Indexed by the parents' genotypes minus one, the two tables give the contiguous range of the
// children's genotypes. Parents 2 and 2 give 1..3. Parents 1 and 3 give only 2. Parents 1 and 2
// give 1..2.
constexpr int kChildHigh[3][3] = {{1, 2, 2}, {2, 3, 3}, {2, 3, 3}};

// A finite floor for log-scores, standing for a zero frequency and for "no configuration yet".
// Sums with it stay hugely negative instead of turning into NaN, and any reachable score beats it.
constexpr double kNoScore = -1e15;

}  // namespace

// Walks every pedigree not masked by luk and keeps the largest member count, record size and
// record count. widest counts the distinct members that are founders (mmm above zero) or pivots of
// a record. The result sizes MostLikelyTables::Allocate.
PedigreeSizes ScanPedigreeSizes(int* widestOut) {
    PedigreeSizes pedigreeSizes;
    const int P = rs.ins[0];
    int widest = 0;
    std::vector<char> marked;
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        const int start = rs.ins[k + 1];
        const int n = rs.ins[k + 2] - start;
        pedigreeSizes.maxPedigreeSize = std::max(pedigreeSizes.maxPedigreeSize, n);
        // Slot 0 is unused because members are numbered from 1. A negative size still yields one
        // slot.
        marked.assign(static_cast<size_t>(std::max(n, 0)) + 1, 0);
        for (int j = 0; j < n; ++j)
            if (rs.mmm[start + j] > 0) marked[static_cast<size_t>(j) + 1] = 1;
        int records = 0;
        // A record whose count is c takes c + 2 ints: the count, the pivot, the two parents and c
        // - 2 children. A count below 2 ends the pedigree's scan early.
        for (int pos = rs.icvl[k + 1]; pos < rs.icvl[k + 2] && rs.ncv[pos] >= 2; pos += rs.ncv[pos] + 2) {
            ++records;
            pedigreeSizes.maxFamilySize = std::max(pedigreeSizes.maxFamilySize, rs.ncv[pos]);
            const int pivot = std::abs(rs.ncv[pos + 1]);
            if (pivot >= 1 && pivot <= n) marked[static_cast<size_t>(pivot)] = 1;
        }
        pedigreeSizes.maxFamilyCount = std::max(pedigreeSizes.maxFamilyCount, records);
        widest = std::max(widest, static_cast<int>(std::count(marked.begin(), marked.end(), 1)));
    }
    if (widestOut != nullptr) *widestOut = widest;
    return pedigreeSizes;
}

// Each family gets 3 * familySize ints. Member role r (0 first parent, 1 second parent, c + 2
// child c) holds, for each pivot genotype gp, its best genotype at r * 3 + gp - 1; familySize 5
// gives 15 ints. On bad_alloc everything is released and false is returned.
bool MostLikelyTables::Allocate(const PedigreeSizes& sizes, int N) {
    try {
        familyCount = sizes.maxFamilyCount;
        familySize = sizes.maxFamilySize;
        pedigreeSize = sizes.maxPedigreeSize;
        bestConfiguration.assign(static_cast<size_t>(familyCount) * 3 * static_cast<size_t>(familySize), 0);
        familyOrder.assign(static_cast<size_t>(familyCount), 0);
        genotypeScore.assign(3 * static_cast<size_t>(pedigreeSize), 0.0);
        assignedGenotype.assign(static_cast<size_t>(std::max(N, 0)), -1);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

// With all sizes zeroed, every record fails the fit check in MostLikelyGenotypes, so each pedigree
// is skipped until Allocate runs again.
void MostLikelyTables::Free() {
    bestConfiguration = {};
    familyOrder = {};
    genotypeScore = {};
    assignedGenotype = {};
    familyCount = familySize = pedigreeSize = 0;
}

// Returns 2 when the pass cannot begin and 0 otherwise. Pedigrees that are masked, cannot be
// selected or do not fit the tables keep their traitMatrix cells. The others get genotype means
// (mode 1) or genotype codes (mode 2).
int MostLikelyGenotypes(SegrRun& run, MostLikelyTables& t, int mode) {
    const int P = rs.ins[0];
    // A rejected parameter vector leaves the model state half set: assign nothing.
    if (!BeginSegrPass(run)) return 2;
    const SegrModelState& segr = run.model;
    PedigreeCursor& cursor = run.cursor;
    double logf[3];
    // Frequencies at or below 1e-17 score kNoScore instead of log(0).
    for (int g = 0; g < 3; ++g) logf[g] = segr.genotypeFreq[g] > 1e-17 ? std::log(segr.genotypeFreq[g]) : kNoScore;

    // Each member's standardised residual for each genotype, laid out genotype-major like
    // genotypeScore. Unmeasured members hold 0, so they add nothing to any quadratic form.
    std::vector<double> z(3 * static_cast<size_t>(std::max(t.pedigreeSize, 0)));
    std::vector<char> measured(static_cast<size_t>(std::max(t.pedigreeSize, 0)));
    // With pedigreeSize 8, genotype 2 of member 3 sits at 8 + 2 = 10.
    auto score = [&](int g, int member) -> double& {  // g 1..3, member from 1
        return t.genotypeScore[static_cast<size_t>(g - 1) * t.pedigreeSize + member - 1];
    };
    auto zOf = [&](int g, int member) { return z[static_cast<size_t>(g - 1) * t.pedigreeSize + member - 1]; };

    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        if (!cursor.Select(k)) continue;
        const int start = cursor.pedigreeStart;
        const int n = cursor.pedigreeSize;
        // The tables and the per-member vectors are indexed by the records'
        // member numbers: a pedigree whose records do not fit them is skipped.
        int records = 0;
        bool fits = n <= t.pedigreeSize;
        for (int pos = cursor.KST; fits && pos < cursor.KSTM; pos += rs.ncv[pos] + 2) {
            ++records;
            const int count = rs.ncv[pos];
            fits = count >= 2 && count <= t.familySize && count - 2 <= kMaxChildren && records <= t.familyCount &&
                   pos + count + 2 <= cursor.KSTM;
            // Every member entry of the record, the pivot at offset 1 included, must name a member
            // 1..n. The absolute value is taken because the pivot entry can carry a sign.
            for (int f = 1; fits && f < count + 2; ++f) {
                const int member = std::abs(rs.ncv[pos + f]);
                fits = member >= 1 && member <= n;
            }
        }
        if (!fits || records == 0) continue;

        // Founders start from the log frequency of each genotype, other members from 0. z scales
        // each genotype's residual at the member's covariate and sex code by invSd and the run's
        // residual scale.
        for (int j = 1; j <= n; ++j) {
            const int i = start + j - 1;
            t.assignedGenotype[static_cast<size_t>(i)] = -1;
            const float y = rs.dat[i];
            measured[static_cast<size_t>(j - 1)] = y < rs.missingCode;
            for (int g = 1; g <= 3; ++g) {
                score(g, j) = rs.mmm[i] > 0 ? logf[g - 1] : 0.0;
                z[static_cast<size_t>(g - 1) * t.pedigreeSize + j - 1] =
                    measured[static_cast<size_t>(j - 1)]
                        ? (y - GenotypeMean(segr, g, rs.tdat[i], rs.iProbStat[i])) * segr.invSd[g - 1] *
                              run.residualScale[static_cast<size_t>(i)]
                        : 0.0;
            }
        }
        auto isMeasured = [&](int member) { return measured[static_cast<size_t>(member - 1)] != 0; };

        // Matches the per-family block size laid out by Allocate.
        const int width = 3 * t.familySize;
        // best[g] is the top log-score for pivot genotype g, and slot 0 is unused. The values left
        // after the last record pick the genotype to trace back from.
        double best[4] = {0.0, kNoScore, kNoScore, kNoScore};
        int family = 0;
        for (int pos = cursor.KST; pos < cursor.KSTM; pos += rs.ncv[pos] + 2, ++family) {
            const NuclearFamilyRecord rec{rs.ncv + pos};
            const int nc = rec.childCount();
            const bool flagged = rec.isLast();
            const int p = std::abs(rec.pivot());
            const int a = rec.firstParent();
            const int b = rec.secondParent();
            // The pivot's position among the children, or -1 when the pivot is a parent.
            int kp = -1;
            for (int c = 0; c < nc; ++c)
                if (rec.child(c) == p) kp = c;
            const bool pivotIsA = p == a;
            const bool pivotIsB = p == b;
            // Zeroed so that a pivot genotype no configuration reaches leaves 0s, which the trace
            // back skips.
            int32_t* config = &t.bestConfiguration[static_cast<size_t>(family) * width];
            std::fill(config, config + width, 0);
            best[1] = best[2] = best[3] = kNoScore;

            int gc[kMaxChildren];
            double zc[kMaxChildren];
            for (int ga = 1; ga <= 3; ++ga) {
                for (int gb = 1; gb <= 3; ++gb) {
                    const int lo = kChildLow[ga - 1][gb - 1];
                    const int hi = kChildHigh[ga - 1][gb - 1];
                    for (int c = 0; c < nc; ++c) gc[c] = lo;
                    const double za = zOf(ga, a);
                    const double zb = zOf(gb, b);
                    for (;;) {
                        double prob = 1.0;
                        double A = 0.0;
                        double s1 = 0.0, s2 = 0.0, s3 = 0.0;
                        // The pivot child's own score, density and square are left out unless the
                        // record is flagged. They enter once, in the later record where that
                        // member is not the pivot. The family's best is added to the member's
                        // score at the end of this record.
                        for (int c = 0; c < nc; ++c) {
                            const int child = rec.child(c);
                            prob *= segr.transmission[ga - 1][gb - 1][gc[c] - 1];
                            zc[c] = zOf(gc[c], child);
                            s1 += zc[c];
                            if (c != kp || flagged) {
                                A += score(gc[c], child);
                                if (isMeasured(child)) prob *= segr.densityFactor[gc[c] - 1];
                                s2 += zc[c] * zc[c];
                            }
                        }
                        for (int c = 0; c < nc; ++c)
                            for (int d = c + 1; d < nc; ++d) s3 += zc[c] * zc[d];
                        double Q = s2 - 2.0 * segr.sibCorr * s3 - 2.0 * segr.parentOffspringCorr * (za + zb) * s1 -
                                   2.0 * segr.spouseCorr * za * zb;
                        if (pivotIsA || pivotIsB) {
                            const double zo = pivotIsA ? zb : za;
                            const double zp = pivotIsA ? za : zb;
                            Q += zo * zo;
                            if (flagged) Q += zp * zp;
                        } else {
                            Q += za * za + zb * zb;
                        }
                        // A form above 1e15 ends the enumeration of this parent pair's child
                        // genotypes.
                        if (-Q < -1e15) break;
                        // Parents follow the same rule as children: a pivot parent's density and
                        // score enter here only in the flagged record.
                        if (!(pivotIsA && !flagged)) {
                            if (isMeasured(a)) prob *= segr.densityFactor[ga - 1];
                            A += score(ga, a);
                        }
                        if (!(pivotIsB && !flagged)) {
                            if (isMeasured(b)) prob *= segr.densityFactor[gb - 1];
                            A += score(gb, b);
                        }
                        // prob 0 gives -inf, which never beats best, so impossible configurations
                        // are not stored.
                        const double v = std::log(prob) + A - Q;
                        // gp is 0 when the pivot is neither parent nor child, and the
                        // configuration is then not stored.
                        const int gp = pivotIsA ? ga : (pivotIsB ? gb : (kp >= 0 ? gc[kp] : 0));
                        if (gp >= 1 && v > best[gp]) {
                            best[gp] = v;
                            config[gp - 1] = ga;
                            config[3 + gp - 1] = gb;
                            for (int c = 0; c < nc; ++c) config[3 * (c + 2) + gp - 1] = gc[c];
                        }
                        // An odometer over the children: child 0 advances, wraps to lo past hi and
                        // carries. With no children the body runs exactly once.
                        int c = 0;
                        while (c < nc && ++gc[c] > hi) gc[c++] = lo;
                        if (c == nc) break;
                    }
                }
            }
            // Carries the family's maximum for each pivot genotype into the pivot's score, where
            // the next record that uses this member picks it up.
            if (p >= 1 && p <= n)
                for (int g = 1; g <= 3; ++g) score(g, p) += best[g];
            // Kept so the trace back can reread this record.
            t.familyOrder[static_cast<size_t>(family)] = pos;
        }

        // Trace back: the last family from its best pivot genotype, the earlier
        // ones from the genotype their pivot has been given.
        auto assign = [&](int fam, int gp) {
            // A pivot with no genotype (-1) stops the trace for this family.
            if (gp < 1 || gp > 3) return;
            const NuclearFamilyRecord rec{rs.ncv + t.familyOrder[static_cast<size_t>(fam)]};
            const int32_t* config = &t.bestConfiguration[static_cast<size_t>(fam) * width];
            // Skips 0 entries and members outside the pedigree.
            auto set = [&](int member, int32_t g) {
                if (member >= 1 && member <= n && g >= 1 && g <= 3)
                    t.assignedGenotype[static_cast<size_t>(start + member - 1)] = g;
            };
            set(rec.firstParent(), config[gp - 1]);
            set(rec.secondParent(), config[3 + gp - 1]);
            for (int c = 0; c < rec.childCount(); ++c) set(rec.child(c), config[3 * (c + 2) + gp - 1]);
        };
        // If all three stay kNoScore, top is 1 with a zero block, and nothing is assigned.
        int top = 1;
        for (int g = 2; g <= 3; ++g)
            if (best[g] > best[top]) top = g;
        // family now counts the records; the check before the peel makes it at least 1.
        assign(family - 1, top);
        // Earlier records are traced in reverse, each from the genotype its pivot got in a later
        // record. A pivot still at -1 leaves its family unassigned.
        for (int fam = family - 2; fam >= 0; --fam) {
            const NuclearFamilyRecord rec{rs.ncv + t.familyOrder[static_cast<size_t>(fam)]};
            const int p = std::abs(rec.pivot());
            if (p >= 1 && p <= n) assign(fam, t.assignedGenotype[static_cast<size_t>(start + p - 1)]);
        }

        for (int j = 1; j <= n; ++j) {
            const int i = start + j - 1;
            const int32_t g = t.assignedGenotype[static_cast<size_t>(i)];
            // Only measured members are written. A measured member without a genotype gets the
            // missing code.
            if (mode == 1) {
                if (!isMeasured(j) || rs.traitMatrix == nullptr) continue;
                rs.traitMatrix[i] = g >= 1 ? static_cast<float>(GenotypeMean(segr, g, rs.tdat[i], rs.iProbStat[i]))
                                           : rs.missingCode;
            } else if (mode == 2 && rs.traitMatrix != nullptr) {
                // The float column is reused for int codes 1, 2 and 4, and -1 when unassigned, for
                // measured and unmeasured members alike.
                reinterpret_cast<int32_t*>(rs.traitMatrix)[i] = g == 3 ? 4 : g;
            }
        }
    }
    return 0;
}

}  // namespace vesku
