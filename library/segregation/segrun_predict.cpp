// Expectation prediction of trait values and the decomposition of the
// phenotypic variance at the registered parameters.
//
// A measured member's cell is its expected trait value given the rest of its
// pedigree: the posterior of its genotype from the pedigree likelihood without
// its own value, applied to the genotype means at its covariate and sex.
#include <algorithm>
#include <cmath>
#include <limits>

#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

namespace {

// NaN spreads through every sum that uses it, so a dependent element fails the finiteness check
// and becomes the missing code.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The 25 elements of the variance decomposition; an element that the sample
// leaves undefined (no measured member, no nuclear family, a zero
// denominator) gets the missing code.
void FillVarianceDecomposition(const SegrModelState& segr, int measured, int males, int records, int children) {
    if (rs.varianceDecomposition == nullptr) return;
    const double* v = rs.values;
    const double* f = segr.genotypeFreq;
    const bool sexEffect = rs.sexEffect != 0;
    // With 40 measured members of whom 18 are male, qm is 0.45 and qf is 0.55. s is the mean
    // number of children per nuclear-family record.
    const double qm = measured > 0 ? static_cast<double>(males) / measured : kUndefined;
    const double qf = 1.0 - qm;
    const double s = records > 0 ? static_cast<double>(children) / records : kUndefined;
    // Without a sex effect, the female means repeat the male ones.
    double muM[3], muF[3];
    for (int g = 0; g < 3; ++g) {
        muM[g] = v[kSlotMean1 + g];
        muF[g] = sexEffect ? v[kSlotFemaleMean1 + g] : v[kSlotMean1 + g];
    }

    // M is the population mean over genotypes and the sex mix. AG, AGS and AS are second moments
    // for genotype, genotype-by-sex and sex. VR frequency-weights the kSlotVar slots.
    double M = 0.0, AG = 0.0, AGS = 0.0, sumF = 0.0, sumM = 0.0, VR = 0.0;
    for (int g = 0; g < 3; ++g) {
        const double mixed = qf * muF[g] + qm * muM[g];
        M += f[g] * mixed;
        AG += sexEffect ? f[g] * mixed * mixed : f[g] * muM[g] * muM[g];
        AGS += sexEffect ? f[g] * (qf * muF[g] * muF[g] + qm * muM[g] * muM[g]) : f[g] * muM[g] * muM[g];
        sumF += f[g] * muF[g];
        sumM += f[g] * muM[g];
        VR += f[g] * v[kSlotVar1 + g];
    }
    const double AS = qf * sumF * sumF + qm * sumM * sumM;

    // Covariate terms over the integer covariate values 0..99.
    const float* d = rs.covariateDistribution;
    // d weights the covariate values 0..99. Sex code 1 goes with qm and code 2 with qf. AA and
    // inner are summed in float, the rest in double.
    float AA = 0.0f;
    float inner[3] = {0.0f, 0.0f, 0.0f};
    double ASA = 0.0, AGSAparts[3] = {0.0, 0.0, 0.0};
    for (int x = 0; x < 100; ++x) {
        double m1[3], m2[3];
        for (int g = 0; g < 3; ++g) {
            m1[g] = GenotypeMean(segr, g + 1, static_cast<float>(x), 1);
            m2[g] = GenotypeMean(segr, g + 1, static_cast<float>(x), 2);
        }
        float mix = 0.0f;
        double s1 = 0.0, s2 = 0.0;
        for (int g = 0; g < 3; ++g) {
            const float a = static_cast<float>(qf * m2[g] + qm * m1[g]);
            mix += static_cast<float>(f[g]) * a;
            inner[g] += d[x] * a * a;
            s2 += f[g] * m2[g];
            s1 += f[g] * m1[g];
            AGSAparts[g] += d[x] * (qf * m2[g] * m2[g] + qm * m1[g] * m1[g]);
        }
        AA += d[x] * mix * mix;
        ASA += d[x] * (qf * s2 * s2 + qm * s1 * s1);
    }
    double AGA = 0.0, AGSA = 0.0;
    for (int g = 0; g < 3; ++g) {
        AGA += f[g] * inner[g];
        AGSA += f[g] * AGSAparts[g];
    }

    // When s is undefined, D1, D2 and F all turn NaN. A zero D1 or D2 gives infinities, and the
    // affected elements fall to the missing code.
    const double rS = segr.spouseCorr, rP = segr.parentOffspringCorr, rB = segr.sibCorr;
    const double D1 = (1.0 - rS) * (1.0 - (s - 2.0) * rB) - 2.0 * rP * rP * (s - 1.0);
    const double D2 = 1.0 - (s - 1.0) * rB - s * rP * rP;
    const double F = 1.0 - (1.0 + rB) * ((1.0 - rS) * (1.0 - (s - 1.0) * rB) - 2.0 * s * rP * rP) / D1;
    const double M2 = M * M;

    // Elements 0..6 split the genetic, sex and covariate moments by inclusion-exclusion. Elements
    // 7 and 8 split VR by F, and 9 is the total T. Elements 10..18 are 0..8 divided by T, and
    // 19..24 are combined shares and correlations.
    double e[25];
    e[0] = AG - M2;
    e[1] = AS - M2;
    e[2] = AA - M2;
    e[3] = AGS - AG - AS + M2;
    e[4] = AGA - AG - AA + M2;
    e[5] = ASA - AS - AA + M2;
    e[6] = (AGSA - M2) - AGS - AGA - ASA + AG + AS + AA;
    e[7] = VR * F;
    e[8] = VR - e[7];
    const double T = (AGSA - M2) + VR;
    e[9] = T;
    for (int i = 0; i < 9; ++i) e[10 + i] = e[i] / T;
    e[19] = (e[0] + e[3] + e[4]) / T;
    e[20] = (AGSA - M2) / T;
    e[21] = 1.0 - e[8] / T;
    e[22] = rS + (1.0 + rS) * s * rP * rP / D2;
    e[23] = ((1.0 - rS) * rB + 2.0 * rP * rP) / D1;
    // A negative radicand gives NaN, which is written as the missing code. The sign comes from rP.
    const double op = std::sqrt((1.0 + rS) * (1.0 + rB) * rP * rP / (D2 * D1));
    e[24] = rP < 0.0 ? -op : op;

    for (int i = 0; i < 25; ++i) {
        // The float cast can overflow even when e[i] is finite, so both are checked.
        const float cell = static_cast<float>(e[i]);
        rs.varianceDecomposition->v[i] = std::isfinite(e[i]) && std::isfinite(cell) ? cell : rs.missingCode;
    }
}

// Puts a member's trait value back however its prediction ends.
struct HeldValue {
    float* cell;
    float value;
    ~HeldValue() { *cell = value; }
};

}  // namespace

// Masked or unselectable pedigrees and unmeasured members get the missing code. The record, child,
// measured and male counts cover every pedigree that is predicted. Returns 2 when the pass cannot
// begin.
int PredictTraitValues(SegrRun& run) {
    const int P = rs.ins[0];
    if (!BeginSegrPass(run)) return 2;
    float* const out = rs.traitMatrix;
    PedigreeCursor& cursor = run.cursor;
    int records = 0, children = 0, measured = 0, males = 0;
    for (int k = 0; k < P; ++k) {
        const bool fits = cursor.Select(k);
        const int start = cursor.pedigreeStart;
        const int n = cursor.pedigreeSize;
        if (rs.luk[k] == 1 || !fits) {
            for (int j = 0; j < n; ++j) out[start + j] = rs.missingCode;
            continue;
        }
        for (int pos = cursor.KST; pos < cursor.KSTM && rs.ncv[pos] >= 2; pos += rs.ncv[pos] + 2) {
            ++records;
            children += rs.ncv[pos] - 2;
        }
        for (int j = 0; j < n; ++j) {
            const int i = start + j;
            // Written as a negated comparison so that NaN values also count as missing.
            if (!(rs.dat[i] < rs.missingCode)) {
                out[i] = rs.missingCode;
                continue;
            }
            ++measured;
            if (rs.iProbStat[i] == 1) ++males;
            // The member's own value is hidden from the likelihood for this iteration. The held
            // copy writes it back when the iteration ends.
            const HeldValue held{&rs.dat[i], rs.dat[i]};
            rs.dat[i] = rs.missingCode;

            double L[3];
            double top = -std::numeric_limits<double>::infinity();
            // Each pass refills the weights and then zeroes member j's other two genotypes, so
            // L[c] is the log-likelihood with j fixed at genotype c. Refilling keeps one pass's
            // zeroing out of the next.
            for (int c = 0; c < 3; ++c) {
                cursor.Select(k);
                cursor.FillGenotypeWeights(run.model);
                for (int other = 0; other < 3; ++other)
                    if (other != c) cursor.genotypeWeight[other][j] = 0.0;
                L[c] = PedigreeConvolution(run, cursor);
                // A failed or NaN pass gets zero posterior weight.
                if (IsConvolutionFailure(L[c]) || std::isnan(L[c])) L[c] = -std::numeric_limits<double>::infinity();
                top = std::max(top, L[c]);
            }
            // Posterior weights relative to the largest term; the total must reach 1e-20.
            double sum = 0.0, mean = 0.0;
            // Scaling by the largest term avoids underflow. L = {-120, -118, -125} gives weights
            // e^-2 ≈ 0.135, 1 and e^-7 ≈ 0.0009, a sum of about 1.136.
            if (std::isfinite(top)) {
                for (int c = 0; c < 3; ++c) {
                    const double w = std::exp(L[c] - top);
                    sum += w;
                    mean += GenotypeMean(run.model, c + 1, rs.tdat[i], rs.iProbStat[i]) * w;
                }
            }
            // top + log(sum) is the log of the total likelihood. For the example it is about
            // -117.9, below log(1e-20) ≈ -46.05, so the cell becomes missing.
            const bool enough = std::isfinite(top) && top + std::log(sum) >= std::log(1e-20);
            const double value = enough ? mean / sum : kUndefined;
            const float cell = static_cast<float>(value);
            out[i] = std::isfinite(value) && std::isfinite(cell) ? cell : rs.missingCode;
        }
    }
    FillVarianceDecomposition(run.model, measured, males, records, children);
    return 0;
}

}  // namespace vesku
