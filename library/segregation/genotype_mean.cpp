// Genotype means under the covariate-dependence types, the table-driven
// exponential of the two-locus convolution, and two-locus transmission.
#include <cmath>
#include <limits>

#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

// The mean of one trait: base mean, then the covariate term of the type.
inline double CovariateMean(double base, int type, double a, double b, double c, double quadCentring, float x) {
    if (type <= 0) return base;
    const double d = static_cast<double>(x) - c;
    const double e = b - c;
    switch (type) {
        case 1:
            return base + a * d;
        case 2:
            return base + a * d + b * (d * d - quadCentring);
        case 3:  // linear up to the break point b, constant above it
            return static_cast<double>(x) <= b ? base + a * d : base + a * e;
        case 4:  // constant below the break point b, linear from it
            return static_cast<double>(x) >= b ? base + a * d : base + a * e;
        default:
            return base;
    }
}

}  // namespace

// Expected value of the first trait for genotype g (1..3), covariate x and sex
// code (1 male, 2 female; without a sex effect every member reads the male
// entries). A sex code other than 2 reads the male entries.
double GenotypeMean(const SegrModelState& segr, int g, float x, int sex) {
    const int s = (rs.sexEffect != 0 && sex == 2) ? 1 : 0;
    const double base = rs.values[kSlotMean1 + g - 1 + 3 * s];
    const int type = rs.covariateType[s];
    if (type <= 0) return base;
    return CovariateMean(base, type, segr.covSlope[g - 1][s], segr.covBreak[g - 1][s],
                         rs.covariateCentring[g - 1][s], rs.quadraticCentring, x);
}

double Trait2GenotypeMean(const SegrModelState& segr, int g, float x, int sex) {
    const int s = (rs.modelOption2 != 0 && sex == 2) ? 1 : 0;
    const double base = rs.values[kSlotTrait2 + kSlotMean1 + g - 1 + 3 * s];
    const int type = s == 0 ? rs.modelOption3 : rs.modelOption4;
    if (type <= 0) return base;
    return CovariateMean(base, type, segr.trait2CovSlope[g - 1][s], segr.trait2CovBreak[g - 1][s],
                         rs.trait2CovariateCentring[g - 1][s], rs.trait2QuadraticCentring, x);
}

ExpTables::ExpTables() {
    const double e = std::exp(1.0);
    intPart[0] = 1.0;
    for (int k = 1; k <= 20; ++k) intPart[k] = intPart[k - 1] / e;
    fracPart[0] = 1.0;
    double c = 0.0;
    for (int k = 1; k <= 99; ++k) {
        c += 0.01;  // accumulated, as the tables have always been built
        fracPart[k] = std::exp(c);
    }
    fracPart[100] = e;
}

// e^x from the tables: e^-|x| is built from whole powers e^-20 .. e^-1 and a
// linear interpolation of e^t on a 0.01 grid (relative error about 1e-5); the
// result is its reciprocal for x > 0. Beyond |x| = 746 e^-|x| is 0 in double
// precision, so the answer is given at once instead of after |x|/20 steps.
double ExpTables::Exp(double x) const {
    double a = x > 0 ? x : -x;
    if (!(a <= 746.0)) {  // also a NaN argument
        if (std::isnan(x)) return x;
        return x > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    double r = 1.0;
    int n = static_cast<int>(a) + 1;
    while (n > 0) {
        if (n > 20) {
            r *= intPart[20];
            n -= 20;
            a -= 20.0;
        } else {
            r *= intPart[n];
            a -= n;
            n = 0;
        }
    }
    const double t = -100.0 * a;  // 0 < t <= 100
    double v;
    const int k = static_cast<int>(t);
    if (k >= 100) {
        v = fracPart[100];
    } else {
        v = fracPart[k] + (t - k) * (fracPart[k + 1] - fracPart[k]);
    }
    v *= r;
    return x > 0 ? 1.0 / v : v;
}

void FillTwoLocusHaplotypes(int a, int b, int phase, HaplotypePair& out) {
    // Alleles of a one-locus genotype: 1 -> (1, 1), 2 -> (1, 2), 3 -> (2, 2).
    const int firstA = a == 3 ? 2 : 1;
    const int secondA = a == 1 ? 1 : 2;
    const int firstB = b == 3 ? 2 : 1;
    const int secondB = b == 1 ? 1 : 2;
    out.a1 = firstA;
    out.b1 = firstB;
    out.a2 = secondA;
    out.b2 = secondB;
    if (phase != 0) {
        out.a1 = secondA;
        out.a2 = firstA;
    }
}

namespace {

// Probability, up to the factor 1/2 per haplotype, that a parent with the
// haplotypes of `p` transmits the haplotype (a, b).
double HaplotypeFromParent(const HaplotypePair& p, int a, int b, double theta) {
    double s = 0.0;
    if (a == p.a1) s += (1.0 - theta) * (b == p.b1 ? 1.0 : 0.0) + theta * (b == p.b2 ? 1.0 : 0.0);
    if (a == p.a2) s += (1.0 - theta) * (b == p.b2 ? 1.0 : 0.0) + theta * (b == p.b1 ? 1.0 : 0.0);
    return s;
}

}  // namespace

double TwoLocusTransmission(const HaplotypePair& x, const HaplotypePair& y, const HaplotypePair& c, double theta) {
    const int ways = (c.a1 == c.a2 && c.b1 == c.b2) ? 1 : 2;
    double result = 0.0;
    for (int i = 0; i < ways; ++i) {
        // Way 0: the first parent gives the child's first haplotype; way 1: its second.
        const int xa = i == 0 ? c.a1 : c.a2;
        const int xb = i == 0 ? c.b1 : c.b2;
        const int ya = i == 0 ? c.a2 : c.a1;
        const int yb = i == 0 ? c.b2 : c.b1;
        double a = 1.0;
        const double bx = HaplotypeFromParent(x, xa, xb, theta);
        if (bx == 0.0) {
            a = 0.0;
        } else {
            a *= bx / 2.0;
            const double by = HaplotypeFromParent(y, ya, yb, theta);
            a = by == 0.0 ? 0.0 : a * by / 2.0;
        }
        result += a;
    }
    return result;
}

}  // namespace vesku
