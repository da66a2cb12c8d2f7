// The segregation likelihood of tamsel and tamsel_err.
//
// SegrLikelihood sums, over the pedigrees not masked in luk, the pedigree
// log-likelihood of the major-gene model under the run's ascertainment:
//   None, AMF_PP, AMF_PP1, Pi model: one pass over the pedigrees;
//   AMF, AMF_PP, AMF_PP1: a second pass over the proband-masked halves of dat and
//     tdat, and the result is first pass minus second pass;
//   AMF_Int, AMF_Net: each pedigree's members integrated over (at most three) are
//     put on interval means or grid points and the terms summed in log form.
// Under assortative mating a pedigree's likelihood is divided by its total
// genotype weight (PeelPedigree). Any failure gives -1e18.
#include <cmath>

#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

namespace {

// Points dat and tdat back at the caller's first halves however the evaluation ends.
class DataHalves {
public:
    DataHalves() : m_dat(rs.dat), m_tdat(rs.tdat) {}
    ~DataHalves() {
        rs.dat = m_dat;
        rs.tdat = m_tdat;
    }
    DataHalves(const DataHalves&) = delete;
    DataHalves& operator=(const DataHalves&) = delete;
    float* dat() const { return m_dat; }
    float* tdat() const { return m_tdat; }

private:
    float* m_dat;
    float* m_tdat;
};

// log(sum of exp(v)) over the terms added, with an explicit empty state: any
// real number, positive ones included, is a term.
class LogSum {
public:
    void Add(double v) {
        if (m_empty) {
            m_sum = v;
            m_empty = false;
        } else if (m_sum > v) {
            m_sum += std::log1p(std::exp(v - m_sum));
        } else {
            m_sum = v + std::log1p(std::exp(m_sum - v));
        }
    }
    bool empty() const { return m_empty; }
    double value() const { return m_sum; }

private:
    bool m_empty = true;
    double m_sum = 0.0;
};

// One convolution of pedigree k from fresh weights; false on failure.
bool Convolve(SegrRun& run, int k, Convolution convolution, double& out) {
    PedigreeCursor& cursor = run.cursor;
    if (!cursor.Select(k) || !cursor.FillGenotypeWeights(run.model)) return false;
    out = convolution(run, cursor);
    return !IsConvolutionFailure(out);
}

// The residual structure of one measured set of a pedigree: its members'
// factors of both traits and its log normalisation.
struct MeasuredSetStructure {
    double scale1[kMaxPedigreeMembers];
    double scale2[kMaxPedigreeMembers];
    double logNorm = 0.0;
};

// The second trait's factors of a two-trait run (the second half of the
// per-member vector); null in a one-trait run.
double* Trait2Scale(SegrRun& run, int N) {
    if (run.trait2ResidualScale != nullptr) return run.trait2ResidualScale;
    return run.residualScale.size() >= 2 * static_cast<size_t>(N) ? run.residualScale.data() + N : nullptr;
}

// The three measured sets of an integration point: the full data and the
// proband-masked data, each with the members integrated over measured, and
// those members alone (trait 1 only, as IntegrationConvolution reads it). The
// sets are the same at every point, so their structures are formed once per
// pedigree. False when the coefficients give no valid matrix for one of them.
bool IntegrationStructures(SegrRun& run, int k, int N, const float* dat, bool twoTraits,
                           MeasuredSetStructure (&out)[3]) {
    const int32_t* const integration = run.Integration();
    const int start = rs.ins[k + 1];
    const int n = rs.ins[k + 2] - start;
    if (n < 1 || n > kMaxPedigreeMembers) return false;
    const double* const scale1 = run.residualScale.data() + start;
    const double* const scale2 = twoTraits ? Trait2Scale(run, N) + start : nullptr;
    for (int set = 0; set < 3; ++set) {
        bool keep[2 * kMaxPedigreeMembers];
        const bool both = twoTraits && set < 2;
        for (int i = 0; i < n; ++i) {
            const int idx = start + i;
            const bool integrated = integration != nullptr && integration[idx] == 1;
            keep[i] = integrated || (set < 2 && dat[idx + (set == 1 ? N : 0)] < rs.missingCode);
            if (both) keep[n + i] = rs.dat2 != nullptr && rs.dat2[idx] < rs.missingCode;
        }
        if (!PedigreeResidualStructure(run, k, keep, both, out[set].logNorm)) return false;
        for (int i = 0; i < n; ++i) {
            out[set].scale1[i] = scale1[i];
            out[set].scale2[i] = both ? scale2[i] : 99.0;
        }
    }
    return true;
}

// Puts a measured set's factors in place for a convolution of pedigree k.
void UseStructure(SegrRun& run, int k, int N, const MeasuredSetStructure& s) {
    const int start = rs.ins[k + 1];
    const int n = rs.ins[k + 2] - start;
    double* const scale1 = run.residualScale.data() + start;
    double* const scale2 = Trait2Scale(run, N);
    for (int i = 0; i < n; ++i) {
        scale1[i] = s.scale1[i];
        if (scale2 != nullptr) scale2[start + i] = s.scale2[i];
    }
}

// The integration correction of AMF_Int (5) and AMF_Net (6) for pedigree k;
// first halves of dat in `dat`. False when the pedigree cannot be computed.
//
// With residual correlations each convolution of a point is the density of
// its own measured set (full data, proband-masked data, the integrated members
// alone), so each takes that set's residual structure and log normalisation;
// the pass total already holds the normalisation of the data's own set, which
// is taken back out.
bool IntegratePedigree(SegrRun& run, int k, int N, float* dat, bool twoTraits, double& lik) {
    const int asc = rs.ascertainment;
    const SegrModelState& segr = run.model;
    const int32_t* const integration = run.Integration();
    PedigreeCursor& cursor = run.cursor;
    if (!cursor.Select(k)) return false;
    int members[3] = {0, 0, 0};
    int count = 0;
    for (int j = 0; j < cursor.pedigreeSize; ++j) {
        const int i = cursor.pedigreeStart + j;
        if (integration == nullptr || integration[i] != 1) continue;
        // The integration covers three members of a pedigree; with more it would
        // leave a marked member without a value, so the pedigree is refused.
        if (count == 3) return false;
        members[count++] = i;
    }
    // Whatever happens below, the members integrated over are missing again.
    struct Remask {
        float* dat;
        int N;
        const int* members;
        int count;
        ~Remask() {
            for (int m = 0; m < count; ++m) {
                dat[members[m]] = rs.missingCode;
                dat[members[m] + N] = rs.missingCode;
            }
        }
    } remask{dat, N, members, count};

    int points[3] = {1, 1, 1};
    if (asc == kAscAmfInt) {
        for (int m = 0; m < count; ++m) points[m] = kIntervalCount;
    } else if (count == 3) {
        points[0] = points[1] = points[2] = 5;
    } else {
        for (int m = 0; m < count; ++m) points[m] = 10;
    }
    const double spacing = points[0] > 1 ? 6.0 / (points[0] - 1) : 0.0;

    const bool correlated = ResidualCorrelated(segr, twoTraits);
    MeasuredSetStructure own[3];
    if (correlated && !IntegrationStructures(run, k, N, dat, twoTraits, own)) return false;
    // One convolution of the point on one measured set.
    auto convolve = [&](int set, Convolution convolution, double& out) {
        if (correlated) UseStructure(run, k, N, own[set]);
        if (!Convolve(run, k, convolution, out)) return false;
        out += own[set].logNorm;
        return true;
    };

    LogSum sum;
    int index[3];
    for (index[0] = 0; index[0] < points[0]; ++index[0]) {
        for (index[1] = 0; index[1] < points[1]; ++index[1]) {
            for (index[2] = 0; index[2] < points[2]; ++index[2]) {
                double logShare = 0.0;
                bool empty = false;
                for (int m = 0; m < count; ++m) {
                    double point;
                    if (asc == kAscAmfInt) {
                        const double share = segr.intervalShare[index[m]];
                        // An interval without values has weight 0 and no mean: it adds
                        // nothing, and its undefined mean never reaches the data.
                        if (!(share > 0.0) || !std::isfinite(segr.intervalMean[index[m]])) {
                            empty = true;
                            break;
                        }
                        logShare += std::log(share);
                        point = segr.intervalMean[index[m]];
                    } else {
                        point = -3.0 + index[m] * spacing;
                    }
                    dat[members[m]] = static_cast<float>(point);
                    dat[members[m] + N] = static_cast<float>(point);
                }
                if (empty) continue;

                rs.dat = dat;
                double l1 = 0.0;
                if (!convolve(0, PedigreeConvolution, l1)) return false;
                rs.dat = dat + N;
                double l2 = 0.0;
                if (!convolve(1, PedigreeConvolution, l2)) return false;
                double v = l1 - l2;
                if (count >= 1) {
                    if (asc == kAscAmfInt) {
                        v += logShare;
                    } else {
                        rs.dat = dat;
                        double l3 = 0.0;
                        if (!convolve(2, IntegrationConvolution, l3)) return false;
                        v += l3;
                    }
                }
                sum.Add(v);
                rs.dat = dat;
            }
        }
    }
    rs.dat = dat;
    if (sum.empty()) return false;
    lik = sum.value() - std::log(static_cast<double>(points[0] * points[1] * points[2]));
    if (correlated) lik -= run.pedigreeNormalisation[k];
    return std::isfinite(lik);
}

// Under the two-trait Pi model, whether a member of a pedigree in the likelihood
// has proband code 1 and no first value: its factor is the probability that its
// genotype leaves it unascertained, integrated over its first value alone.
bool UnmeasuredCandidates(int P, int N) {
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        for (int i = rs.ins[k + 1]; i < rs.ins[k + 2]; ++i)
            if (rs.iProbStat[N + i] == 1 && !(rs.dat[i] < rs.missingCode)) return true;
    }
    return false;
}

}  // namespace

bool BeginSegrPass(SegrRun& run) {
    if (SetSegrParameters(run, rs.evaluationCount) != 0) {
        rs.currentLnL = kFailedLnL;
        return false;
    }
    return true;
}

namespace {

// The pass, integration and log-sum work of SegrLikelihood; `twoTraits` for the
// bivariate likelihoods: the proband-masked pass shifts dat and tdat only
// (trait 1), AMF counts no measured members (the
// normalisation only under no ascertainment), and the convolutions carry the
// second trait.
void Likelihood(SegrRun& run, bool twoTraits) {
    const int P = rs.ins[0];
    const int N = rs.ins[P + 1];
    const DataHalves halves;
    auto fail = [] { rs.currentLnL = kFailedLnL; };

    if (!BeginSegrPass(run)) return;

    const int asc = rs.ascertainment;
    const bool twoLoci = twoTraits && rs.genotypeDistribution >= 2;
    // The two-locus likelihood has no Pi-model or integration step.
    if (twoLoci && (asc == kAscPiModel || asc == kAscAmfInt || asc == kAscAmfNet)) return fail();
    // A member without a first value takes, under the Pi model, the probability of not
    // being ascertained that its genotype gives. With a correlation between a member's
    // two values that probability depends on the measured second values too, which the
    // factor does not see: such a parameter vector has no likelihood here.
    if (twoTraits && asc == kAscPiModel && std::fabs(run.model.crossTraitCorr) > 1e-15 && UnmeasuredCandidates(P, N))
        return fail();
    const bool twoPass = asc == kAscAmf || asc == kAscAmfPP || asc == kAscAmfPP1;
    const bool integration = asc == kAscAmfInt || asc == kAscAmfNet;
    const int passes = twoPass ? 2 : 1;
    PedigreeCursor& cursor = run.cursor;
    double first = 0.0;
    double total = 0.0;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 1) {
            rs.dat = halves.dat() + N;
            rs.tdat = halves.tdat() + N;
            // The masked data have their own residual correlation structure
            // (fewer measured values); the flag keeps every pedigree in.
            SetSegrParameters(run, -1);
        }
        total = run.normalisationSum;

        // Pi model: the probability that nobody of the first pedigree is
        // ascertained, as a common term of every pedigree.
        double common = 0.0;
        if (asc == kAscPiModel) {
            double q = 0.0;
            if (!Convolve(run, 0, NonAscertainmentConvolution, q)) return fail();
            const double none = std::exp(q);
            if (!(none < 1.0)) return fail();
            common = std::log(1.0 - none);
        }

        for (int k = 0; k < P; ++k) {
            if (rs.luk[k] == 1) continue;
            if (!cursor.Select(k)) return fail();
            double norm = common;
            int measured = 1;
            if (pass == 1 && asc == kAscAmf && !twoTraits) {
                measured = 0;
                for (int j = 0; j < cursor.pedigreeSize; ++j)
                    if (rs.dat[cursor.pedigreeStart + j] < rs.missingCode) ++measured;
            }
            if (rs.assortativeMating != 0 && (asc == kAscNone || (asc == kAscAmf && measured == 0))) {
                const double v = twoTraits && rs.genotypeDistribution >= 2 ? TwoLocusNormalisation(run, cursor)
                                                                              : PeelPedigree(run.model, cursor);
                if (!(v > 1e-18)) return fail();
                norm = std::log(v);
            }
            double lik = 0.0;
            if (integration) {
                if (!IntegratePedigree(run, k, N, halves.dat(), twoTraits, lik)) return fail();
            } else if (measured > 0) {
                // The two-locus likelihood peels every pass with the plain convolution.
                const Convolution convolution = twoLoci                                   ? PedigreeConvolution
                                                : asc == kAscPiModel                      ? PiModelConvolution
                                                : (asc == kAscAmfPP || asc == kAscAmfPP1) ? SubstitutedConvolution
                                                                                          : PedigreeConvolution;
                if (!Convolve(run, k, convolution, lik)) return fail();
            } else {
                lik = 2.0 * norm;  // nothing measured: the pedigree contributes its normalisation
            }
            total += lik - norm;
        }
        if (pass == 0) first = total;
    }
    rs.currentLnL = twoPass ? first - total : total;
    if (!std::isfinite(rs.currentLnL)) fail();
}

}  // namespace

void SegrLikelihood(SegrRun& run) { Likelihood(run, false); }

void BivariateLikelihood(SegrRun& run) { Likelihood(run, true); }

}  // namespace vesku
