// The bivariate variance-component model (model code 11): both traits'
// components are held at their univariate estimates; the parameters are the
// seven cross-trait correlations. Each unit's joint correlation matrix has two
// rows a member (trait 1 rows first, then trait 2 rows); within a trait the
// entries are the univariate ones of that trait, between the traits each
// component contributes its correlation times the geometric mean of the two
// traits' shares of it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/interface/family_record.h"
#include "library/varcomp/quasi_bivar.h"
#include "library/varcomp/varcomp.h"

namespace vesku {

namespace {

// Row stride of every matrix in run.R, so entry (i, j) sits at i * kStride + j whatever the unit's
// size.
constexpr int kStride = kVcMaxUnit;
// In the additive mode a sharing proportion at or below this floor leaves its component out of the
// total variance instead of dividing by it.
constexpr double kSharingFloorV = 1e-8;

// Cross entries of one evaluation.
struct Cross {
    // One cross-trait entry per relationship; Evaluate builds each as correlation parameters times
    // geometric means of the two traits' shares.
    double within, spouse, parentOffspring, sib, mzExtra, twin, relative;
};

// The 2n x 2n matrix of one unit, before the unmeasured rows are removed.
class BivarUnit {
public:
    // Fills the caller's buffer R in place with trait-1 rows 0..n-1 and trait-2 rows n..2n-1; b
    // and x are held by reference and must outlive the unit.
    BivarUnit(double* R, int n, const BivariateRatios& b, const Cross& x) : R_(R), n_(n), b_(b), x_(x) {}

    // Zeroes the whole 2n x 2n block, then sets each diagonal: in the additive mode the row's
    // trait base share (additive + residual + dominance), otherwise 1; shared components are added
    // later through GrowDiagonal.
    void Clear(bool addit) {
        for (int i = 0; i < 2 * n_; ++i) {
            double* ri = R_ + i * kStride;
            for (int j = 0; j < 2 * n_; ++j) ri[j] = 0.0;
            ri[i] = addit ? b_.baseDiagonal[i < n_ ? 0 : 1] : 1.0;
        }
    }
    // Sets the trait-1, trait-2 and both cross entries of members i and k.
    void SetPair(int i, int k, double t1, double t2, double cross) {
        // Member i's trait 1 pairs with k's trait 2 and k's trait 1 with i's trait 2, so both
        // cross entries get the same value; Set mirrors each entry to keep the matrix symmetric.
        Set(i, k, t1);
        Set(n_ + i, n_ + k, t2);
        Set(i, n_ + k, cross);
        Set(k, n_ + i, cross);
    }
    // Adds instead of overwriting, so twin terms land on top of the sib entries; SetPair for the
    // same pair must run first.
    void GrowPair(int i, int k, double t1, double t2, double cross) {
        Grow(i, k, t1);
        Grow(n_ + i, n_ + k, t2);
        Grow(i, n_ + k, cross);
        Grow(k, n_ + i, cross);
    }
    // Only the two trait diagonals grow; the member's own cross entry is derived later from them
    // by Within.
    void GrowDiagonal(int i, double t1, double t2) {
        R_[i * kStride + i] += t1;
        R_[(n_ + i) * kStride + n_ + i] += t2;
    }
    // Must run after every diagonal change, since each cross entry is the within correlation times
    // the square root of the member's two final diagonals; e.g. diagonals 0.8 and 0.5 give within
    // * 0.632.
    void Within() {
        for (int j = 0; j < n_; ++j) {
            const double v = x_.within * std::sqrt(R_[j * kStride + j] * R_[(n_ + j) * kStride + n_ + j]);
            Set(j, n_ + j, v);
        }
    }
    // Record entries; unit[k] is the unit index of record position k (0, 1
    // parents, 2.. children); measured[u] whether unit member u has a value.
    void Record(const NuclearFamilyRecord& rec, const int* unit, const bool* measured, int32_t start,
                bool addit, bool twins) {
        const int a = unit[0];
        const int bb = unit[1];
        // Spouse entries are set whether or not the parents are measured.
        SetPair(a, bb, b_.spouseCorr[0], b_.spouseCorr[1], x_.spouse);
        const int children = rec.childCount();
        // Counts of measured parents (mp) and children (mc) choose which shared components enter
        // the diagonals in the additive mode.
        const int mp = (measured[a] ? 1 : 0) + (measured[bb] ? 1 : 0);
        int mc = 0;
        for (int k = 0; k < children; ++k)
            if (measured[unit[2 + k]]) ++mc;
        double inc[2] = {0.0, 0.0};
        // Example: mp = 2 adds spouseCorr (spouse + household) to both parents; mp = 1 with a
        // measured child adds household to both parents instead; children get household when more
        // than one member is measured, plus sibship when more than one child is.
        if (addit) {
            if (mp == 2) {
                GrowDiagonal(a, b_.spouseCorr[0], b_.spouseCorr[1]);
                GrowDiagonal(bb, b_.spouseCorr[0], b_.spouseCorr[1]);
            }
            if (mp + mc > 1) {
                inc[0] = b_.household[0];
                inc[1] = b_.household[1];
                if (mp == 1) {
                    GrowDiagonal(a, inc[0], inc[1]);
                    GrowDiagonal(bb, inc[0], inc[1]);
                }
            }
            if (mc > 1) {
                inc[0] += b_.sibship[0];
                inc[1] += b_.sibship[1];
            }
        }
        // Sib entries are set only for later children, so each sib pair is written once and
        // mirrored by Set.
        for (int k = 0; k < children; ++k) {
            const int c = unit[2 + k];
            SetPair(c, a, b_.parentOffspringCorr[0], b_.parentOffspringCorr[1], x_.parentOffspring);
            SetPair(c, bb, b_.parentOffspringCorr[0], b_.parentOffspringCorr[1], x_.parentOffspring);
            if (addit) GrowDiagonal(c, inc[0], inc[1]);
            for (int l = k + 1; l < children; ++l)
                SetPair(c, unit[2 + l], b_.sibCorr[0], b_.sibCorr[1], x_.sib);
            // Children with the same nonzero twin code are twins: a positive shared code adds the
            // MZ extra, a negative one the twin share; each twin child also gets the twin share on
            // its diagonal in the additive mode.
            if (!twins) continue;
            // Record child positions are 1-based within the pedigree, hence the - 1 after adding
            // the pedigree start.
            const int32_t z = TwinCode(start + rec.child(k) - 1);
            if (z == 0) continue;
            if (addit) GrowDiagonal(c, b_.twin[0], b_.twin[1]);
            for (int l = k + 1; l < children; ++l) {
                if (TwinCode(start + rec.child(l) - 1) != z) continue;
                if (z > 0) {
                    GrowPair(c, unit[2 + l], b_.mzExtra[0], b_.mzExtra[1], x_.mzExtra);
                } else {
                    GrowPair(c, unit[2 + l], b_.twin[0], b_.twin[1], x_.twin);
                }
            }
        }
    }

private:
    // Writes both mirrored entries, so the matrix stays symmetric.
    void Set(int i, int j, double v) {
        R_[i * kStride + j] = v;
        R_[j * kStride + i] = v;
    }
    // The mirror is skipped on the diagonal so a diagonal increment is not counted twice.
    void Grow(int i, int j, double v) {
        R_[i * kStride + j] += v;
        if (i != j) R_[j * kStride + i] += v;
    }

    double* R_;
    int n_;
    const BivariateRatios& b_;
    const Cross& x_;
};

// Removes the unmeasured rows of the 2n x 2n matrix (in place, row order kept)
// and fills the standardised residuals; returns the rows left, m1 the trait-1
// rows among them.
int Compress(VarCompRun& run, int n, const int32_t* index, int* m1) {
    // Trait 1 is scanned before trait 2, so the kept rows keep the trait-1-first order and m1
    // marks the boundary; each residual is the value times 1 / sqrt of its trait's total variance.
    const BivariateRatios& b = run.bivar;
    int kept[2 * kVcMaxBivarUnit];
    int m = 0;
    for (int t = 0; t < 2; ++t) {
        const float* values = t == 0 ? rs.dat : rs.tdat;
        for (int j = 0; j < n; ++j) {
            const float v = values[index[j]];
            if (v < rs.missingCode) {
                run.residual[m] = v * b.S[t];
                kept[m++] = t * n + j;
            }
        }
        if (t == 0) *m1 = m;
    }
    double* R = run.R;
    // The compaction works in place because kept is strictly increasing, so kept[k] >= k and no
    // source entry is overwritten before it is read.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) R[i * kStride + j] = R[kept[i] * kStride + kept[j]];
    return m;
}

// Log-likelihood of one unit: each row adds its trait's log normalising constant, then half the
// log determinant and half the quadratic form are subtracted; e.g. m = 3, m1 = 2 gives 2 L[0] +
// L[1] - 0.5 logDet - 0.5 quad.
double UnitTerm(VarCompRun& run, int m, int m1, bool* ok) {
    double quad = 0.0, logDet = 0.0;
    *ok = UnitQuadratic(run, m, run.residual, &quad, &logDet);
    return m1 * run.bivar.L[0] + (m - m1) * run.bivar.L[1] - 0.5 * logDet - 0.5 * quad;
}

// A member counts as measured when either trait has a value; Compress still drops each missing
// trait row on its own.
bool MeasuredEither(int32_t i) { return rs.dat[i] < rs.missingCode || rs.tdat[i] < rs.missingCode; }

// Sums the unit log-likelihoods over pedigrees not already marked in luk, or returns kFailedLnL on
// any parameter outside its limits or any unit that fails.
double Evaluate(VarCompRun& run, int32_t evaluation) {
    for (int k = 0; k < kBvSlotCount; ++k)
        if (rs.estimateFlags[k] != 0 && (rs.values[k] < rs.lowerLimits[k] || rs.values[k] > rs.upperLimits[k]))
            return kFailedLnL;
    const BivariateRatios& b = run.bivar;
    // Written as negations so a NaN total variance fails too.
    if (!(b.V[0] > 0.0) || !(b.V[1] > 0.0)) return kFailedLnL;
    const double* r = rs.values;
    // Each cross entry mirrors the univariate relationship coefficients: 1/2 additive for
    // parent-offspring and sibs, 1/4 dominance for sibs, 3/4 dominance in the MZ extra; the within
    // entry uses the sigma terms for spouse, household, sibling and twin.
    Cross x{};
    x.within = b.aBar * r[kBvAdditive] + b.sigmaP * r[kBvSpouse] + b.sigmaH * r[kBvHousehold] +
               b.sigmaB * r[kBvSibling] + b.eBar * r[kBvResidual] + b.sigmaM * r[kBvTwin] +
               b.dBar * r[kBvDominance];
    x.spouse = b.pBar * r[kBvSpouse] + b.hBar * r[kBvHousehold];
    x.parentOffspring = b.aBar * r[kBvAdditive] / 2 + b.hBar * r[kBvHousehold];
    x.sib = b.aBar * r[kBvAdditive] / 2 + b.hBar * r[kBvHousehold] + b.bBar * r[kBvSibling] +
            b.dBar * r[kBvDominance] / 4;
    x.mzExtra = b.aBar * r[kBvAdditive] / 2 + b.mBar * r[kBvTwin] + 3 * b.dBar * r[kBvDominance] / 4;
    x.twin = b.mBar * r[kBvTwin];
    // A distant relative shares additive effects only: its cross entry
    // carries the additive correlation like every other additive term.
    x.relative = b.aBar * r[kBvAdditive];
    // A NaN or infinity in any of these four entries makes the sum non-finite.
    if (!std::isfinite(x.within + x.spouse + x.sib + x.mzExtra)) return kFailedLnL;

    const bool addit = rs.modelOption1 == kVcAdditEffects;
    const bool twins = rs.twinTerms != 0;
    const int P = rs.ins[0];
    double total = 0.0;
    int32_t index[kVcMaxBivarUnit];
    bool measured[kVcMaxBivarUnit];
    int unit[kVcMaxUnit];
    // In the pedigree mode each pedigree is one unit; otherwise each nuclear-family record in it
    // is a separate unit.
    for (int p = 0; p < P; ++p) {
        if (rs.luk[p] != 0) continue;
        const int32_t start = rs.ins[p + 1];
        const int n = rs.ins[p + 2] - start;
        if (rs.transmissionCode == kVcPedigrees) {
            if (n > kVcMaxBivarUnit || n < 0) return kFailedLnL;
            for (int j = 0; j < n; ++j) {
                index[j] = start + j;
                measured[j] = MeasuredEither(start + j);
            }
            // Relative-pair lists are checked before the matrix is built, so every member index
            // used below lies in 0..n-1.
            const int32_t pairs = rs.relativePairCounts != nullptr ? rs.relativePairCounts[p] : 0;
            const RelativePair* list = rs.relativePairLists != nullptr ? rs.relativePairLists[p] : nullptr;
            if (pairs > 0 && list == nullptr) return kFailedLnL;
            for (int32_t k = 0; k < pairs; ++k)
                if (list[k].member1 < 0 || list[k].member1 >= n || list[k].member2 < 0 || list[k].member2 >= n)
                    return kFailedLnL;
            BivarUnit u(run.R, n, b, x);
            u.Clear(addit);
            // Each record takes ncv[pos] + 2 words, which gives the step to the next one.
            for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2]; pos += rs.ncv[pos] + 2) {
                const NuclearFamilyRecord rec{rs.ncv + pos};
                if (!RecordInRange(rec, n)) return kFailedLnL;
                for (int k = 0; k < rec.count(); ++k) unit[k] = rec.p[2 + k] - 1;
                u.Record(rec, unit, measured, start, addit, twins);
            }
            // Relative pairs are applied after the records, so they overwrite any record entry for
            // the same pair; the coefficient scales the additive shares and the additive cross
            // entry.
            for (int32_t k = 0; k < pairs; ++k) {
                const int m1 = list[k].member1, m2 = list[k].member2;
                if (m1 == m2) continue;
                const double f = list[k].coefficient;
                u.SetPair(m1, m2, f * b.additive[0], f * b.additive[1], f * x.relative);
            }
            u.Within();
            int m1 = 0;
            const int m = Compress(run, n, index, &m1);
            // A unit left with fewer than two rows adds no term; on evaluations numbered 0 or more
            // its pedigree is marked in luk so later passes skip it.
            if (m < 2) {
                if (evaluation >= 0) rs.luk[p] = 1;
                continue;
            }
            bool ok = false;
            const double term = UnitTerm(run, m, m1, &ok);
            if (!ok) return kFailedLnL;
            total += term;
        } else {
            // Here unit is the identity map and index maps record positions to data positions.
            for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2]; pos += rs.ncv[pos] + 2) {
                const NuclearFamilyRecord rec{rs.ncv + pos};
                if (!RecordInRange(rec, n)) return kFailedLnL;
                const int size = rec.count();
                int mp = 0, mc = 0;
                for (int k = 0; k < size; ++k) {
                    index[k] = start + rec.p[2 + k] - 1;
                    measured[k] = MeasuredEither(index[k]);
                    unit[k] = k;
                    if (measured[k]) ++(k < 2 ? mp : mc);
                }
                // Families with at most one measured member are skipped before any matrix is
                // built.
                if (mp + mc <= 1) continue;
                if (size > kVcMaxBivarUnit) return kFailedLnL;
                BivarUnit u(run.R, size, b, x);
                u.Clear(addit);
                u.Record(rec, unit, measured, start, addit, twins);
                u.Within();
                int m1 = 0;
                const int m = Compress(run, size, index, &m1);
                if (m < 2) continue;
                bool ok = false;
                const double term = UnitTerm(run, m, m1, &ok);
                if (!ok) return kFailedLnL;
                total += term;
            }
        }
    }
    return total;
}

// Total variance of one trait's estimates in the run's mode; the components
// are c3..c9 (slots 3..9), the sharing proportions slots 50..56.
double TotalVariance(const double* e) {
    const bool addit = rs.modelOption1 == kVcAdditEffects;
    double V = 0.0;
    for (int k = 0; k < kComponentCount; ++k) {
        const double c = e[kVcAdditive + k];
        const double w = e[kVcSharingOut + k];
        if (!addit) {
            V += c;
        } else if (w > kSharingFloorV) {
            V += c / w;
        }
    }
    return V;
}

// Steps 1 to 6 of both exports (code 11): run-state pointers, twin clearing,
// totals and ratios.
void BeginBivariate(VarCompRun& run, double* lnLOut, int32_t* relativePairCounts,
                    RelativePair** relativePairLists, int32_t* twinCodes, double* e1, double* e2) {
    rs.lnLOut = lnLOut;
    rs.relativePairCounts = relativePairCounts;
    rs.relativePairLists = relativePairLists;
    rs.twinCodes = twinCodes;
    run.trait1Estimates = e1;
    run.trait2Estimates = e2;
    if (rs.twinTerms == 0) rs.values[kBvTwin] = 0.0;
    BivariateRatios& b = run.bivar;
    double* e[2] = {e1, e2};
    for (int t = 0; t < 2; ++t) {
        b.V[t] = TotalVariance(e[t]);
        // L is the log normalising constant per row of that trait and S the scale Compress applies
        // to its values.
        b.L[t] = std::log(kVcNormalConstant / std::sqrt(b.V[t]));
        b.S[t] = 1.0 / std::sqrt(b.V[t]);
    }
    if (rs.twinTerms == 0) {
        for (double* et : e) {
            et[kVcTwin] = 0.0;
            et[kVcSharingOut + int{kCompTwin}] = 1.0;
        }
    }
    ComputeBivariateRatios(run, e1, e2);
}

}  // namespace

// Needs b.V set first: every share is a component over its trait's total variance, with shared
// components taken per share through PerShare.
void ComputeBivariateRatios(VarCompRun& run, const double* e1, const double* e2) {
    BivariateRatios& b = run.bivar;
    const double* e[2] = {e1, e2};
    for (int t = 0; t < 2; ++t) {
        const double* c = e[t] + kVcAdditive;
        const double* w = e[t] + kVcSharingOut;
        const double V = b.V[t];
        b.additive[t] = c[kCompAdditive] / V;
        b.dominance[t] = c[kCompDominance] / V;
        b.residual[t] = c[kCompResidual] / V;
        b.spouse[t] = PerShare(c[kCompSpouse], w[kCompSpouse]) / V;
        b.household[t] = PerShare(c[kCompHousehold], w[kCompHousehold]) / V;
        b.sibship[t] = PerShare(c[kCompSibling], w[kCompSibling]) / V;
        b.twin[t] = PerShare(c[kCompTwin], w[kCompTwin]) / V;
        // These sums repeat the univariate relationship correlations that BivarUnit places within
        // each trait.
        b.spouseCorr[t] = b.spouse[t] + b.household[t];
        b.parentOffspringCorr[t] = b.additive[t] / 2 + b.household[t];
        b.sibCorr[t] = b.additive[t] / 2 + b.household[t] + b.sibship[t] + b.dominance[t] / 4;
        b.mzExtra[t] = b.additive[t] / 2 + b.twin[t] + 3 * b.dominance[t] / 4;
        b.baseDiagonal[t] = b.additive[t] + b.residual[t] + b.dominance[t];
    }
    // Example: additive shares 0.4 and 0.1 give aBar = sqrt(0.04) = 0.2.
    auto gm = [](const double* x) { return std::sqrt(x[0] * x[1]); };
    b.aBar = gm(b.additive);
    b.dBar = gm(b.dominance);
    b.eBar = gm(b.residual);
    b.pBar = gm(b.spouse);
    b.hBar = gm(b.household);
    b.bBar = gm(b.sibship);
    b.mBar = gm(b.twin);
    const double VV = b.V[0] * b.V[1];
    // Raw components over the product of the totals, e.g. 0.2 and 0.8 with V1 V2 = 4 give sigma =
    // 0.2.
    auto sigma = [&](int k) { return std::sqrt(e1[kVcAdditive + k] * e2[kVcAdditive + k] / VV); };
    b.sigmaP = sigma(kCompSpouse);
    b.sigmaH = sigma(kCompHousehold);
    b.sigmaB = sigma(kCompSibling);
    b.sigmaM = sigma(kCompTwin);
}

// Maximizer callback: writes the log-likelihood into rs.currentLnL, failing when no run is
// attached; the last two arguments are unused.
void VCBivarLikelihood(int32_t evaluation, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? Evaluate(*rs.varComp, evaluation) : kFailedLnL;
}

}  // namespace vesku

using vesku::rs;

extern "C" {

// Returns 2 for missing estimate arrays, 1 when the run scope or quasi setup fails, otherwise the
// maximizer's code.
int32_t VCBivariate(int32_t n, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress, void* userData,
                    int32_t* status, double* lnL, int32_t* relativePairCounts, RelativePair** relativePairLists,
                    int32_t* twinCodes, double* trait1Estimates, double* trait2Estimates) {
    if (trait1Estimates == nullptr || trait2Estimates == nullptr) return 2;
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    rs.nestedProgressFn = progress;
    rs.nestedUserData = userData;
    rs.nestedStatusWord = status;
    // The quasi-bivariate model stores the same pointers as BeginBivariate but has its own setup
    // and likelihood.
    if (rs.modelCode == vesku::kVcQuasiBivariate) {
        if (rs.traitMatrix == nullptr) return 2;
        vesku::VarCompRun& run = scope.run();
        rs.lnLOut = lnL;
        rs.relativePairCounts = relativePairCounts;
        rs.relativePairLists = relativePairLists;
        rs.twinCodes = twinCodes;
        run.trait1Estimates = trait1Estimates;
        run.trait2Estimates = trait2Estimates;
        if (rs.twinTerms == 0) rs.values[vesku::kBvTwin] = 0.0;
        if (!vesku::BeginQuasiBivariate(run, trait1Estimates, trait2Estimates)) return 1;
        const int code = vesku::MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, 2,
                                                   vesku::QuasiBivarLikelihood, progress, userData, status);
        // The caller receives the correlations and proportions as shown.
        std::copy(run.quasi.second, run.quasi.second + 15, rs.values);
        return code;
    }
    vesku::BeginBivariate(scope.run(), lnL, relativePairCounts, relativePairLists, twinCodes, trait1Estimates,
                          trait2Estimates);
    return vesku::MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                     vesku::VCBivarLikelihood, progress, userData, status);
}

// Returns 2 for the quasi-bivariate model or missing estimate arrays, 1 when the run scope fails,
// otherwise the code from EstimateErrors.
int32_t VCBivarError(int32_t n, int32_t /*iterationLimit*/, int32_t /*mode*/, OptimProgressFn progress,
                     void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                     RelativePair** relativePairLists, int32_t* twinCodes, double* trait1Estimates,
                     double* trait2Estimates) {
    if (rs.modelCode == vesku::kVcQuasiBivariate) return 2;
    if (trait1Estimates == nullptr || trait2Estimates == nullptr) return 2;
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    vesku::BeginBivariate(scope.run(), lnL, relativePairCounts, relativePairLists, twinCodes, trait1Estimates,
                          trait2Estimates);
    rs.tolerance = 1e-7f;
    std::vector<double> matrix(static_cast<size_t>(vesku::kMaxSlots) * vesku::kMaxSlots, 0.0);
    std::vector<double> ownErrors;
    // Without a caller buffer for standard errors a local one of kMaxSlots entries is used.
    double* seOut = rs.stdErrorOut;
    if (seOut == nullptr) {
        ownErrors.assign(vesku::kMaxSlots, 0.0);
        seOut = ownErrors.data();
    }
    const int count = std::clamp<int>(n, 0, vesku::kMaxSlots);
    // The first count estimate flags are restored after EstimateErrors, so the caller gets back
    // the flags it passed in.
    std::vector<int32_t> saved(rs.estimateFlags, rs.estimateFlags + count);
    const int code = vesku::EstimateErrors(1, n, seOut, matrix.data(), status, progress, userData, lnL,
                                           vesku::VCBivarLikelihood);
    std::copy(saved.begin(), saved.end(), rs.estimateFlags);
    return code;
}

}  // extern "C"
