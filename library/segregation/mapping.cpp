// Segregation parameter mapping: turns the parameter vector into the model
// quantities that the peeling routines read (genotype frequencies and variances,
// covariate coefficients and centring values, residual coefficients, mating
// weights, transmission, ascertainment constants), enforcing the fixed marks,
// links and limits of the parameter set. Returns 0 when the vector is accepted,
// 1 when the model cannot use it; a rejection may leave the state partly set.
//
// Slots (30, or 60 for model codes 5 and 8 with the second trait 30 higher):
// 0 p (or A1A1 frequency), 1 A1A2 frequency, 2-4 means, 5-7 female means,
// 8-10 variances, 11 assortative mating, 12 spouses, 13 parent-offspring,
// 14 sibs (Pi model: probability, lower and upper threshold), 15-20 linear
// covariate coefficients, 21-26 break points / square coefficients, 27-29
// transmission probabilities (marker model: MZ and DZ twin coefficients).
#include <algorithm>
#include <cmath>

#include "library/optim/normalcdf.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

inline bool Fixed(int k) { return rs.fixedMarks[k] == '*'; }

inline int SlotCount() { return rs.modelCode == 5 || rs.modelCode == 8 ? kTwoTraitSlots : kSegrSlots; }

// A held slot's link: the slot it copies (0 or more), kLinkAdditive (the
// middle slot of a triple takes the mean of its neighbours) or kLinkHeld (the
// value stays as the caller gave it). Only a held slot whose link is exactly
// kLinkAdditive is additive; every other negative link keeps its value.
inline bool Additive(int k) { return Fixed(k) && rs.links[k] == kLinkAdditive; }
inline bool Copies(int k, int slots) { return Fixed(k) && rs.links[k] >= 0 && rs.links[k] < slots; }

// The slot whose value a held slot ends up with: its link chain followed to
// the first slot that copies nothing. A cycle of held slots copying each other
// ends at the lowest slot of the cycle, so all of them hold one value.
int LinkRoot(int k, int slots) {
    int at = k;
    for (int step = 0; step <= slots; ++step) {
        if (!Copies(at, slots)) return at;
        at = rs.links[at];
    }
    // A cycle: `at` lies on it; its lowest slot is the root.
    int lowest = at;
    for (int j = rs.links[at]; j != at; j = rs.links[j]) lowest = std::min(lowest, j);
    return lowest;
}

// Every held slot whose chain ends at `root` takes root's value.
void CopyToChain(int root, int slots) {
    double* v = rs.values;
    for (int j = 0; j < slots; ++j)
        if (j != root && Copies(j, slots) && LinkRoot(j, slots) == root) v[j] = v[root];
}

// A held additive middle slot takes the mean of its two neighbours. The held
// slots whose link chains end at it (the female means copy the male ones
// without a sex effect, and a slot may copy one of those) take the new value at
// once, or they would hold the midpoint of the previous evaluation's point and
// the likelihood would depend on the history of evaluations.
inline void Midpoint(int k) {
    double* v = rs.values;
    if (!Additive(k)) return;
    v[k] = (v[k - 1] + v[k + 1]) / 2.0;
    CopyToChain(k, SlotCount());
}

// Genotype variance quantities of one trait; false for a non-positive variance.
bool SetVariances(const double* var, double* gv, double* invSd, double* density, double* halfInv) {
    for (int g = 0; g < 3; ++g) {
        const double v = var[g];
        if (v <= 0.0) return false;
        gv[g] = v;
        invSd[g] = 1.0 / std::sqrt(v);
        density[g] = 0.3989423 / std::sqrt(v);
        halfInv[g] = 0.5 / v;
    }
    return true;
}

// Covariate coefficients of one trait (step 8 of the mapping): midpoints of the
// middle slots, slopes and breaks, and the centring of the break-point types
// as the mean of min(x, B) or max(x, B) over the covariate distribution.
void SetCovariate(int slopeSlot, int breakSlot, const int32_t type[2], double slope[3][2], double brk[3][2],
                  float centring[3][2], const float distribution[100]) {
    double* v = rs.values;
    if (type[0] > 0 || type[1] > 0) {
        if (type[0] != 0) Midpoint(slopeSlot + 1);
        if (type[1] != 0) Midpoint(slopeSlot + 4);
        if (type[0] > 1) Midpoint(breakSlot + 1);
        if (type[1] > 1) Midpoint(breakSlot + 4);
        for (int s = 0; s < 2; ++s) {
            for (int g = 0; g < 3; ++g) {
                slope[g][s] = v[slopeSlot + 3 * s + g];
                if (type[s] > 1) brk[g][s] = v[breakSlot + 3 * s + g];
            }
        }
        for (int s = 0; s < 2; ++s) {
            if (type[s] != 3 && type[s] != 4) continue;
            for (int g = 0; g < 3; ++g) {
                // The break point is compared as it is (a double); only the two
                // sums are single precision.
                const double b = brk[g][s];
                float s0 = 0.0f, s1 = 0.0f;
                for (int x = 0; x < 100; ++x) {
                    if (type[s] == 3 ? x <= b : x >= b) {
                        s0 += distribution[x];
                        s1 += static_cast<float>(x) * distribution[x];
                    }
                }
                centring[g][s] = static_cast<float>((1.0 - s0) * b + s1);
            }
        }
    }
}

// Mating weights exp(c (m_i - w_j)^2) of assortative mating on genotype means;
// false when the denominator is below 1e-10 or a weight exceeds 100000.
bool SetMatingWeights(const double* f, double assort, const double* male, const double* female, double out[3][3]) {
    double m1 = 0, m2 = 0, w1 = 0, w2 = 0;
    for (int g = 0; g < 3; ++g) {
        m1 += f[g] * male[g];
        m2 += f[g] * male[g] * male[g];
        w1 += f[g] * female[g];
        w2 += f[g] * female[g] * female[g];
    }
    const double V = (w2 + m2) - 2.0 * m1 * w1;
    const double W = (1.0 - assort * assort) * V;
    if (W < 1e-10) return false;
    const double c = -assort / W;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double d = male[i] - female[j];
            const double weight = std::exp(c * d * d);
            if (weight > 100000.0) return false;
            out[i][j] = weight;
        }
    }
    return true;
}

// Ascertainment statistics of AMF_PP, AMF_PP1, AMF_Int and AMF_Net, and the
// members integrated over (first evaluation only).
//
// AMF_PP and AMF_PP1 of the one-trait model count the values as the
// proband-masked pass sees them (members with proband code 2 or more left out),
// whichever copy of the trait is current, and they are taken once, in the
// first pass of the first evaluation: both passes of every evaluation then
// substitute the same mean, and the start point's log-likelihood is the one a
// later evaluation at the same point gives.
void SetAscertainmentStatistics(SegrRun& run) {
    SegrModelState& segr = run.model;
    int32_t* const integration = run.Integration();
    const int asc = rs.ascertainment;
    const int N = rs.ins[rs.ins[0] + 1];
    const int32_t* proband = rs.iProbStat + N;
    const bool twoTraits = rs.modelCode == 5 || rs.modelCode == 8;
    double n = 0, sum = 0, sumSq = 0, lo = 0, hi = 0;
    for (int i = 0; i < N; ++i) {
        const float y = rs.dat[i];
        if (!(y < rs.missingCode)) continue;
        if ((asc == kAscAmfPP || asc == kAscAmfPP1) && !twoTraits && proband[i] >= 2) continue;
        const bool counted = asc == kAscAmfPP || asc == kAscAmfNet || (asc == kAscAmfPP1 && proband[i] > 0) ||
                             (asc == kAscAmfInt && proband[i] == 1);
        if (!counted) continue;
        if (n == 0 || y < lo) lo = y;
        if (n == 0 || y > hi) hi = y;
        n += 1;
        sum += y;
        sumSq += static_cast<double>(y) * y;
    }
    if ((asc == kAscAmfInt || asc == kAscAmfNet) && integration != nullptr) {
        for (int i = 0; i < N; ++i) {
            integration[i] = 0;
            if (proband[i] < 2 && !(rs.dat[i] < rs.missingCode)) {
                integration[i] = 1;
                rs.tdat[i] = 0.0f;
                rs.tdat[i + N] = 0.0f;
            }
        }
    }
    if (asc == kAscAmfInt) {
        // K equal intervals of the range; a value goes to the first interval
        // whose upper edge is at least the value. An empty interval keeps its
        // centre as mean and a share of 0.
        double count[kIntervalCount] = {}, total[kIntervalCount] = {};
        const double width = (hi - lo) / kIntervalCount;
        for (int i = 0; i < N; ++i) {
            const float y = rs.dat[i];
            if (!(y < rs.missingCode) || proband[i] != 1) continue;
            int k = 0;
            while (k < kIntervalCount - 1 && lo + (k + 1) * width < y) ++k;
            count[k] += 1;
            total[k] += y;
        }
        for (int k = 0; k < kIntervalCount; ++k) {
            segr.intervalMean[k] = count[k] > 0 ? total[k] / count[k] : lo + (k + 0.5) * width;
            segr.intervalShare[k] = n > 0 ? count[k] / n : 0.0;
        }
    }
    if (n > 0) {
        const double mean = sum / n;
        segr.ascertainLow = mean;
        const double ss = (sumSq - sum * mean) / n;
        segr.ascertainPi = ss > 0 ? std::sqrt(ss) : 0.0;
    } else {
        segr.ascertainLow = 0.0;
        segr.ascertainPi = 0.0;
    }
    segr.ascertainHigh = 0.0;
}

// Pi model: per genotype and sex the probability that a member is ascertained,
// that is pi times the probability that its trait exceeds a threshold drawn
// uniformly from [low, high] (or the single threshold when they coincide).
bool SetPiModel(SegrModelState& segr) {
    const double* v = rs.values;
    const double pi = v[kSlotPiProbability], low = v[kSlotPiLow], high = v[kSlotPiHigh];
    segr.ascertainPi = pi;
    segr.ascertainLow = low;
    segr.ascertainHigh = high;
    if (pi <= 1e-15 || pi > 1.0 || low > high) return false;
    const double d = high - low;
    for (int g = 0; g < 3; ++g) {
        const double sd = 1.0 / segr.invSd[g];
        for (int s = 0; s < 2; ++s) {
            const double m = (s == 1 && rs.sexEffect != 0) ? v[kSlotFemaleMean1 + g] : v[kSlotMean1 + g];
            double prob;
            if (std::fabs(d) < 1e-15) {
                prob = pi * (1.0 - NormalCdf((high - m) / sd));
            } else {
                const double a = high - m, b = low - m;
                prob =
                    pi * (1.0 + (0.3989423 * sd *
                                     (std::exp(-b * b * segr.halfInvVar[g]) - std::exp(-a * a * segr.halfInvVar[g])) +
                                 b * NormalCdf(b / sd) - a * NormalCdf(a / sd)) /
                                    d);
            }
            segr.ascertainProb[g][s] = prob;
            segr.ascertainComplement[g][s] = 1.0 - prob;
        }
    }
    return true;
}

void RebuildTransmission(SegrModelState& segr) {
    const double* t = rs.values + kSlotTransmission1;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            segr.transmission[j][i][0] = t[i] * t[j];
            segr.transmission[j][i][1] = t[j] * (1.0 - t[i]) + t[i] * (1.0 - t[j]);
            segr.transmission[j][i][2] = (1.0 - t[i]) * (1.0 - t[j]);
        }
    }
}

// Transmission probabilities of the transmission codes; false when a derived
// *Arbitrary probability leaves [-1e-19, 1] after the first evaluation.
bool SetTransmission(SegrModelState& segr) {
    double* v = rs.values;
    const double f0 = segr.genotypeFreq[0], f1 = segr.genotypeFreq[1], f2 = segr.genotypeFreq[2];
    switch (rs.transmissionCode) {
        case -1:  // Equal
            v[kSlotTransmission1] = v[kSlotTransmission2];
            v[kSlotTransmission3] = v[kSlotTransmission2];
            break;
        case 2:  // *Arbitrary: t2 keeps the transmitted A1 frequency at f0 + f1/2
            if (f1 >= 1e-20) {
                v[kSlotTransmission2] = ((1.0 - v[kSlotTransmission1]) * f0 - f2 * v[kSlotTransmission3]) / f1 + 0.5;
                if (rs.evaluationCount > 0 && (v[kSlotTransmission2] < -1e-19 || v[kSlotTransmission2] > 1.0))
                    return false;
            } else {
                v[kSlotTransmission2] = 0.0;
            }
            break;
        case 3:  // *Equal
            v[kSlotTransmission1] = v[kSlotTransmission2] = v[kSlotTransmission3] = f0 + f1 / 2.0;
            break;
        case 1:
            break;
        default:
            return true;  // Mendelian: the run's table stays
    }
    RebuildTransmission(segr);
    return true;
}

// A break point of covariate type 3 above the covariate maximum becomes the
// maximum, one of type 4 below the minimum the minimum (first trait slots
// 21-26, second trait slots 51-56 of model code 5); any other slot's value is
// returned as it is.
double ClampBreakPoint(int k, double x) {
    int type = 0;
    double lo = 0.0, hi = 0.0;
    if (k >= kSlotBreakMale1 && k < kSlotBreakFemale1 + 3 && (rs.covariateType[0] > 0 || rs.covariateType[1] > 0)) {
        type = rs.covariateType[(k - kSlotBreakMale1) / 3];
        lo = rs.covariateMin;
        hi = rs.covariateMax;
    } else if (k >= kSlotTrait2 + kSlotBreakMale1 && k < kSlotTrait2 + kSlotBreakFemale1 + 3 && rs.modelCode == 5 &&
               (rs.modelOption3 > 0 || rs.modelOption4 > 0)) {
        type = k < kSlotTrait2 + kSlotBreakFemale1 ? rs.modelOption3 : rs.modelOption4;
        lo = rs.trait2CovariateMin;
        hi = rs.trait2CovariateMax;
    }
    if (type == 3 && x > hi) return hi;
    if (type == 4 && x < lo) return lo;
    return x;
}

// Steps 1 to 17 of the mapping, common to both forms. The work of the first
// evaluation goes by the run's evaluation count, not by the caller's flag: the
// proband-masked pass of a first evaluation passes -1 and is still part of it.
int MapCommon(SegrRun& run, bool marker, int evaluation) {
    SegrModelState& segr = run.model;
    double* v = rs.values;
    const int code = rs.modelCode;
    const bool twoTraits = code == 5 || code == 8;
    const int slots = SlotCount();
    const bool firstEvaluation = rs.evaluationCount == 0;

    if (firstEvaluation) {
        if (rs.sexEffect == 0) {
            for (int g = 0; g < 3; ++g) rs.links[kSlotFemaleMean1 + g] = kSlotMean1 + g;
        }
        if (code == 5 && rs.modelOption2 == 0) {
            for (int g = 0; g < 3; ++g) rs.links[kSlotTrait2 + kSlotFemaleMean1 + g] = kSlotTrait2 + kSlotMean1 + g;
        }
    }

    for (int k = 0; k < slots; ++k) {
        // A copying slot takes the value at the end of its chain, as that slot
        // will hold it after its own clamp: a slot copying a later slot, which
        // copies another, gets this evaluation's value, not an earlier one.
        if (Copies(k, slots)) {
            const int root = LinkRoot(k, slots);
            v[k] = ClampBreakPoint(root, v[root]);
        }
        v[k] = ClampBreakPoint(k, v[k]);
        if (rs.estimateFlags[k] != 0 && (v[k] < rs.lowerLimits[k] || v[k] > rs.upperLimits[k])) return 1;
    }

    if (rs.genotypeDistribution == 2 && code == 5) {
        TwoLocusGenotypeFrequencies(segr, v[kSlotP], v[kSlotP2], v[kSlotDisequilibrium]);
        segr.recombination = v[kSlotRecombination];
    }

    if (rs.genotypeDistribution == 1) {
        segr.genotypeFreq[0] = v[kSlotP];
        segr.genotypeFreq[1] = v[kSlotP2];
    } else {
        const double p = v[kSlotP];
        segr.genotypeFreq[0] = p * p;
        segr.genotypeFreq[1] = 2.0 * p * (1.0 - p);
    }
    segr.genotypeFreq[2] = 1.0 - segr.genotypeFreq[0] - segr.genotypeFreq[1];

    Midpoint(kSlotVar2);
    if (!SetVariances(v + kSlotVar1, segr.genotypeVar, segr.invSd, segr.densityFactor, segr.halfInvVar)) return 1;

    SetCovariate(kSlotSlopeMale1, kSlotBreakMale1, rs.covariateType, segr.covSlope, segr.covBreak, rs.covariateCentring,
                 rs.covariateDistribution);

    Midpoint(kSlotFemaleMean2);
    Midpoint(kSlotMean2);
    segr.assortCoef = v[kSlotAssort];

    const int asc = rs.ascertainment;
    // Taken once, before the first evaluation's first pass: the proband-masked
    // pass (negative flag) of that evaluation keeps them, as every later one does.
    if (firstEvaluation && evaluation >= 0 && asc >= kAscAmfPP && asc <= kAscAmfNet) SetAscertainmentStatistics(run);

    if (asc != kAscPiModel && asc != kAscAmfInt) {
        segr.spouseCorr = v[kSlotSpouse];
        segr.parentOffspringCorr = v[kSlotParentOffspring];
        segr.sibCorr = v[kSlotSib];
        if (marker) {
            segr.mzTwinCorr = v[kSlotMzTwin];
            segr.dzTwinCorr = v[kSlotDzTwin];
        }
    } else if (marker) {
        // These corrections use slots 12 to 14 for other purposes and model no
        // residual correlation; the twin coefficients go with the others.
        segr.mzTwinCorr = 0.0;
        segr.dzTwinCorr = 0.0;
    }

    if (asc == kAscPiModel && !SetPiModel(segr)) return 1;

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) segr.matingWeight[i][j] = 1.0;
    if (rs.assortativeMating != 0 &&
        !SetMatingWeights(segr.genotypeFreq, segr.assortCoef, v + kSlotMean1, v + kSlotFemaleMean1,
                          segr.matingWeight))
        return 1;

    if (twoTraits) {
        Midpoint(kSlotTrait2 + kSlotVar2);
        if (!SetVariances(v + kSlotTrait2 + kSlotVar1, segr.trait2GenotypeVar, segr.trait2InvSd,
                          segr.trait2DensityFactor, segr.trait2HalfInvVar))
            return 1;
        const int32_t type2[2] = {rs.modelOption3, rs.modelOption4};
        SetCovariate(kSlotTrait2 + kSlotSlopeMale1, kSlotTrait2 + kSlotBreakMale1, type2, segr.trait2CovSlope,
                     segr.trait2CovBreak, rs.trait2CovariateCentring, rs.trait2CovariateDistribution);
        Midpoint(kSlotTrait2 + kSlotFemaleMean2);
        Midpoint(kSlotTrait2 + kSlotMean2);
        segr.trait2AssortCoef = v[kSlotTrait2 + kSlotAssort];
        segr.trait2SpouseCorr = v[kSlotTrait2 + kSlotSpouse];
        segr.trait2ParentOffspringCorr = v[kSlotTrait2 + kSlotParentOffspring];
        segr.trait2SibCorr = v[kSlotTrait2 + kSlotSib];
        segr.crossTraitCorr = v[kSlotSelfCorrelation];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) segr.trait2MatingWeight[i][j] = 1.0;
        // Under two loci the second trait's genotypes are those of locus 2,
        // whose genotype frequencies come from its own allele frequency.
        const double q = v[kSlotP2];
        const double locus2Freq[3] = {q * q, 2.0 * q * (1.0 - q), (1.0 - q) * (1.0 - q)};
        const double* freq2 = rs.genotypeDistribution >= 2 ? locus2Freq : segr.genotypeFreq;
        if (rs.modelOption1 != 0 && !SetMatingWeights(freq2, segr.trait2AssortCoef, v + kSlotTrait2 + kSlotMean1,
                                                      v + kSlotTrait2 + kSlotFemaleMean1, segr.trait2MatingWeight))
            return 1;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                segr.trait1MatingWeight[i][j] = segr.matingWeight[i][j];
                segr.matingWeight[i][j] *= segr.trait2MatingWeight[i][j];
            }
    }

    if (!marker && !SetTransmission(segr)) return 1;

    if (segr.genotypeFreq[2] > 1.0 || segr.genotypeFreq[2] < 0.0) return 1;
    if (code != 2 && code != 7 && v[kSlotMean1] > v[kSlotMean3]) return 1;

    if (asc == kAscPiModel || asc == kAscAmfInt) {
        segr.spouseCorr = 0.0;
        segr.parentOffspringCorr = 0.0;
        segr.sibCorr = 0.0;
    }
    return 0;
}

}  // namespace

void TwoLocusGenotypeFrequencies(SegrModelState& segr, double p, double q, double dPrime) {
    double h11 = p * q, h12 = p * (1.0 - q), h21 = (1.0 - p) * q, h22 = (1.0 - p) * (1.0 - q);
    const double dMax = dPrime >= 0 ? std::min(h12, h21) : std::min(h11, h22);
    const double D = dMax * dPrime;
    h11 += D;
    h22 += D;
    h12 -= D;
    h21 -= D;
    double* t = segr.twoLocusFreq;
    t[0] = h11 * h11;
    t[1] = 2 * h11 * h12;
    t[2] = h12 * h12;
    t[3] = 2 * h11 * h21;
    t[4] = 2 * h11 * h22;
    t[5] = 2 * h12 * h22;
    t[6] = h21 * h21;
    t[7] = 2 * h21 * h22;
    t[8] = h22 * h22;
    t[9] = 2 * h12 * h21;
}

int SetSegrParameters(SegrRun& run, int evaluation) {
    if (MapCommon(run, false, evaluation) != 0) return 1;
    return SetResidualStructure(run, evaluation, false);
}

int SetMarkerSegrParameters(SegrRun& run, int evaluation) {
    if (MapCommon(run, true, evaluation) != 0) return 1;
    return SetResidualStructure(run, evaluation, true);
}

}  // namespace vesku
