#include "stats/curvefit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/missing.h"
#include "stats/linalg.h"

namespace orv {
namespace {

inline bool Taken(const int* code, int i, int key) { return key == 0 || code[i] == key; }

// Accumulates the residual y - yhat of one taken point.
struct ResidualSums {
    double sum2 = 0.0;
    double sum4 = 0.0;
    void Add(double r) {
        const double r2 = r * r;
        sum2 += r2;
        sum4 += r2 * r2;
    }
    double Finish(double* out4) const {
        if (out4) *out4 = sum4;
        return sum2;
    }
};

// Polynomial of interval j without constant term: sum over k of c[first + k] * t^k,
// k = 1..terms, by Horner's rule from the highest power.
inline double IntervalPolynomial(const double* c, int first, int terms, double t) {
    double v = 0.0;
    for (int k = terms; k >= 1; --k) v = (v + c[first + k]) * t;
    return v;
}

// Walks the points through the intervals and calls visit(i, value of the polynomial on
// intervals at x[i]) for every taken point of an interval.
template <class Visit>
void WalkIntervalPolynomial(const double* c, int m, int n, const double* x, const int* code,
                            const double* s, const int* deg, int key, Visit visit) {
    double offset = c[1];
    int first = 1;  // index before the interval's first coefficient
    int i = 1;
    for (int j = 0; j < m; ++j) {
        const int terms = std::max(deg[j], 0);
        for (; i <= n && x[i] <= s[j + 1]; ++i)
            if (Taken(code, i, key)) visit(i, offset + IntervalPolynomial(c, first, terms, x[i] - s[j]));
        offset += IntervalPolynomial(c, first, terms, s[j + 1] - s[j]);
        first += terms;
    }
}

// Denominator of the parabola's x^2 coefficient; 0 when two abscissae coincide.
inline double ParabolaDenominator(double x1, double x2, double x3) {
    return -((x3 - x1) * (x2 - x3) * (x1 - x2));
}

// Standard error of a searched value from the residual sum and its curvature. A steep
// residual sum has a curvature of 99999999 or more, which is a real value here: only a
// degenerate parabola (flat) has none.
double SearchStandardError(double r, int n, double curv, bool flat) {
    if (flat) return kMissingDouble;
    const double se = std::sqrt(r / n / curv);
    return std::isfinite(se) ? se : kMissingDouble;
}

// One-dimensional search by halving steps around theta0. eval(theta) sets theta in the
// caller's arrays and returns the residual sum of that fit (-1 when it failed, which
// counts as lower than any real sum on the minus side). Returns the best theta; *bestR
// receives its sum and *se the standard error.
template <class Eval>
double LineSearch(double theta0, double h0, double stop, int n, double* se, double* bestR, Eval eval) {
    double theta = theta0;
    double r = eval(theta);
    double h = h0;
    double curv = 0.0;
    bool flat = true;
    do {
        const double rMinus = eval(theta - h);
        const double rPlus = eval(theta + h);
        curv = ParabolaCurvature(rMinus, theta - h, r, theta, rPlus, theta + h);
        flat = ParabolaDenominator(theta - h, theta, theta + h) == 0.0;
        if (rMinus >= rPlus && rPlus >= 0) {
            if (rPlus < r || r < 0) {
                theta += h;
                r = rPlus;
            }
        } else if (rMinus < r || r < 0) {
            theta -= h;
            r = rMinus;
        }
        h /= 2;
    } while (h > stop);
    *se = SearchStandardError(r, n, curv, flat);
    *bestR = r;
    return theta;
}

// Fit of the polynomial on intervals at the boundaries now in s; -1 when unsolvable.
double IntervalFit(int N, double* a, double* b, int m, int n, const double* x, const double* y,
                   const int* code, const double* s, const int* deg, int key, double* c) {
    BuildIntervalNormalEquations(N, a, b, m, n, x, y, code, s, deg, key);
    if (!SolveLinearSystem(N, a, b, c)) return -1.0;
    return IntervalResidualSum(c, m, n, x, y, code, s, deg, key, nullptr);
}

}  // namespace

int BuildIntervalNormalEquations(int N, double* a, double* b, int m, int n, const double* x,
                                 const double* y, const int* code, const double* s,
                                 const int* deg, int key) {
    if (N < 1) return m;
    std::fill(a, a + N * N + 1, 0.0);
    std::fill(b, b + N + 1, 0.0);
    if (m < 1) return m;
    auto A = [a, N](int r, int c) -> double& { return a[N * (r - 1) + c]; };

    // Per interval: count and y sum of its taken points, power sums of (x - s[j])^p for
    // p = 1..2 deg[j] and of y * (x - s[j])^p for p = 1..deg[j].
    struct Sums {
        int terms = 0;
        double count = 0.0;
        double sumY = 0.0;
        std::vector<double> pw;   // [p], p = 0..2 terms
        std::vector<double> pwy;  // [p], p = 0..terms
    };
    std::vector<Sums> iv(m);
    int i = 1;
    for (int j = 0; j < m; ++j) {
        Sums& S = iv[j];
        S.terms = std::max(deg[j], 0);
        S.pw.assign(2 * S.terms + 1, 0.0);
        S.pwy.assign(S.terms + 1, 0.0);
        for (; i <= n && x[i] <= s[j + 1]; ++i) {
            if (!Taken(code, i, key)) continue;
            const double t = x[i] - s[j];
            S.count += 1.0;
            S.sumY += y[i];
            double tp = 1.0;
            for (int p = 1; p <= 2 * S.terms; ++p) {
                tp *= t;
                S.pw[p] += tp;
                if (p <= S.terms) S.pwy[p] += y[i] * tp;
            }
        }
    }
    // Counts and y sums of the points of every later interval.
    std::vector<double> laterCount(m, 0.0), laterY(m, 0.0);
    for (int j = m - 2; j >= 0; --j) {
        laterCount[j] = laterCount[j + 1] + iv[j + 1].count;
        laterY[j] = laterY[j + 1] + iv[j + 1].sumY;
    }

    for (int j = 0; j < m; ++j) {
        A(1, 1) += iv[j].count;
        b[1] += iv[j].sumY;
    }
    int first = 1;
    for (int j = 0; j < m; ++j) {
        const Sums& S = iv[j];
        const double L = s[j + 1] - s[j];
        for (int k = 1; k <= S.terms; ++k) {
            const int r = first + k;
            if (r > N) break;
            const double Lk = std::pow(L, k);
            A(1, r) = S.pw[k] + Lk * laterCount[j];
            A(r, 1) = A(1, r);
            b[r] = S.pwy[k] + Lk * laterY[j];
            // Terms of the same interval.
            for (int k2 = k; k2 <= S.terms && first + k2 <= N; ++k2) {
                const int r2 = first + k2;
                A(r, r2) = S.pw[k + k2] + std::pow(L, k + k2) * laterCount[j];
                A(r2, r) = A(r, r2);
            }
            // Terms of later intervals: on their points this term is the constant L^k.
            int first2 = first + S.terms;
            for (int j2 = j + 1; j2 < m; ++j2) {
                for (int k2 = 1; k2 <= iv[j2].terms && first2 + k2 <= N; ++k2) {
                    const int r2 = first2 + k2;
                    const double L2k = std::pow(s[j2 + 1] - s[j2], k2);
                    A(r, r2) = Lk * (iv[j2].pw[k2] + L2k * laterCount[j2]);
                    A(r2, r) = A(r, r2);
                }
                first2 += iv[j2].terms;
            }
        }
        first += S.terms;
    }
    return m;
}

void BuildGrowthNormalEquations(int N, double* a, double* b, int m, int n, const double* x,
                                const double* y, const int* code, const double* s, int key) {
    if (N < 1) return;
    std::fill(a, a + N * N + 1, 0.0);
    std::fill(b, b + N + 1, 0.0);
    const int terms = std::min(N, 5);
    const int intervals = m >= 2 ? 2 : 1;
    double phi[6] = {0, 0, 0, 0, 0, 0};
    int i = 1;
    for (int j = 0; j < intervals; ++j) {
        for (; i <= n && x[i] <= s[j + 1]; ++i) {
            if (!Taken(code, i, key)) continue;
            if (j == 0) {
                phi[1] = 1.0;
                phi[2] = x[i];
                phi[3] = std::log(1.0 + x[i]);
                phi[4] = 0.0;
                phi[5] = 0.0;
            } else {
                const double t = x[i] - s[1];
                phi[1] = 1.0;
                phi[2] = s[1];
                phi[3] = std::log(1.0 + s[1]);
                phi[4] = t;
                phi[5] = t * t;
            }
            for (int r = 1; r <= terms; ++r) {
                b[r] += y[i] * phi[r];
                for (int c = 1; c <= terms; ++c) a[N * (r - 1) + c] += phi[r] * phi[c];
            }
        }
    }
}

double IntervalResidualSum(const double* c, int m, int n, const double* x, const double* y,
                           const int* code, const double* s, const int* deg, int key,
                           double* sum4) {
    ResidualSums sums;
    WalkIntervalPolynomial(c, m, n, x, code, s, deg, key,
                           [&](int i, double yhat) { sums.Add(y[i] - yhat); });
    return sums.Finish(sum4);
}

double GrowthResidualSum(const double* c, int m, int n, const double* x, const double* y,
                         const int* code, const double* s, const int* deg, int key,
                         double* sum4) {
    ResidualSums sums;
    int i = 1;
    for (; i <= n && x[i] <= s[1]; ++i)
        if (Taken(code, i, key)) sums.Add(y[i] - (c[1] + c[2] * x[i] + c[3] * std::log(1.0 + x[i])));
    if (m >= 2) {
        const double offset = c[1] + c[2] * s[1] + c[3] * std::log(1.0 + s[1]);
        const int terms = std::max(deg[1], 0);
        for (; i <= n && x[i] <= s[2]; ++i)
            if (Taken(code, i, key))
                sums.Add(y[i] - (offset + IntervalPolynomial(c, 3, terms, x[i] - s[1])));
    }
    return sums.Finish(sum4);
}

double TransformedResidualSum(const double* c, int m, int n, const double* x, const double* y,
                              const int* code, const double* s, const int* deg, int key,
                              int type, double shift, double* sum4) {
    ResidualSums sums;
    WalkIntervalPolynomial(c, m, n, x, code, s, deg, key, [&](int i, double v) {
        double yhat;
        switch (type) {
            case 1:  // exponent
            case 7:  // normal
                yhat = std::exp(v) + shift - 1.0;
                break;
            case 2:  // logarithm: the fit was made on e^y
                yhat = std::log(v > 1e-20 ? v : 1e-20);
                break;
            case 3:  // logistic: offset and scale kept in c[3] and c[4]
                yhat = c[3] + c[4] / (1.0 + std::exp(-v));
                break;
            default:
                yhat = v;
                break;
        }
        sums.Add(y[i] - yhat);
    });
    return sums.Finish(sum4);
}

double StochasticResidualSum(const double* p, int n, const double* x, const double* y,
                             const int* code, const double* s, int key, double* sum4) {
    ResidualSums sums;
    int i = 1;
    if (p[0] > s[0]) {
        for (; i <= n && x[i] <= p[0]; ++i)
            if (Taken(code, i, key)) sums.Add(y[i]);
    }
    const double span = p[1] - p[0];
    const double q = 1.0 - 1.0 / span;
    const bool withExp = q > 1e-15 && q <= 1.0;
    for (; i <= n; ++i) {
        if (!Taken(code, i, key)) continue;
        double yhat = p[2] * (x[i] - p[1]);
        if (withExp) yhat += p[2] * span * std::pow(q, x[i] - p[0]);
        sums.Add(y[i] - yhat);
    }
    return sums.Finish(sum4);
}

double SumOfSquaredDeviations(int n, const double* v) {
    if (n < 1) return kMissingDouble;
    double mean = 0.0;
    for (int i = 1; i <= n; ++i) mean += v[i];
    mean /= n;
    double ss = 0.0;
    for (int i = 1; i <= n; ++i) ss += (v[i] - mean) * (v[i] - mean);
    return ss;
}

double ParabolaCurvature(double y1, double x1, double y2, double x2, double y3, double x3) {
    const double den = ParabolaDenominator(x1, x2, x3);
    if (den == 0.0) return kMissingDouble;
    return (y1 * (x2 - x3) + y2 * (x3 - x1) + y3 * (x1 - x2)) / den;
}

double OptimizeBreakPoint(int j, int N, double* a, double* b, int m, int n, const double* x,
                          const double* y, const int* code, double* s, int* deg, int key,
                          double* c, double* se) {
    if (j < 0 || j + 2 > m) {
        *se = kMissingDouble;
        return kMissingDouble;
    }
    double bestR;
    return LineSearch((s[j] + s[j + 2]) / 2, (s[j + 2] - s[j]) / 4, (s[m] - s[0]) / 1000, n, se,
                      &bestR, [&](double theta) {
                          s[j + 1] = theta;
                          return IntervalFit(N, a, b, m, n, x, y, code, s, deg, key, c);
                      });
}

double OptimizeGrowthBreakPoint(int j, int /*N*/, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* c, double* se) {
    if (j < 0 || j + 2 > m) {
        *se = kMissingDouble;
        return kMissingDouble;
    }
    // A quadratic second piece is tried only when the caller asked for one.
    const bool tryQuadratic = deg[1] == 2;
    auto fit = [&](double theta) {
        s[j + 1] = theta;
        if (tryQuadratic) {
            deg[1] = 2;
            BuildGrowthNormalEquations(5, a, b, m, n, x, y, code, s, key);
            // A second piece that opens upwards is not a growth curve: fall back to a line.
            if (SolveLinearSystem(5, a, b, c) && !(c[5] > 0))
                return GrowthResidualSum(c, m, n, x, y, code, s, deg, key, nullptr);
        }
        deg[1] = 1;
        BuildGrowthNormalEquations(4, a, b, m, n, x, y, code, s, key);
        c[5] = 0.0;
        if (!SolveLinearSystem(4, a, b, c)) return -1.0;
        return GrowthResidualSum(c, m, n, x, y, code, s, deg, key, nullptr);
    };
    double bestR;
    return LineSearch((s[j] + s[j + 2]) / 2, (s[j + 2] - s[j]) / 4, (s[m] - s[0]) / 1000, n, se,
                      &bestR, fit);
}

double OptimizeBreakPointPair(int j, int N, double* a, double* b, int m, int n,
                              const double* x, const double* y, const int* code, double* s,
                              int* deg, int key, double* c, double* se) {
    if (j < 1 || j + 2 > m) {
        *se = kMissingDouble;
        return kMissingDouble;
    }
    double bestR;
    return LineSearch((s[j - 1] + s[j + 2]) / 2, (s[j + 2] - s[j - 1]) / 4, (s[m] - s[0]) / 1000,
                      n, se, &bestR, [&](double theta) {
                          s[j + 1] = theta;
                          double innerSe;  // the inner search's standard error is not kept
                          s[j] = OptimizeBreakPoint(j - 1, N, a, b, m, n, x, y, code, s, deg, key,
                                                    c, &innerSe);
                          return IntervalFit(N, a, b, m, n, x, y, code, s, deg, key, c);
                      });
}

double OptimizeStochasticParam2(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* p, double* se) {
    if (j < 0 || j + 2 > m) {
        *se = kMissingDouble;
        return kMissingDouble;
    }
    double bestR;
    p[1] = LineSearch((s[j] + s[j + 2]) / 2, (s[j + 2] - s[j]) / 4, (s[m] - s[0]) / 1000, n, se,
                      &bestR, [&](double theta) {
                          p[1] = theta;
                          return OptimizeStochasticParam1(j, N, a, b, m, n, x, y, code, s, deg,
                                                          key, p, se);
                      });
    return bestR;
}

double OptimizeStochasticParam1(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* p, double* se) {
    double bestR;
    p[0] = LineSearch(p[1] / 2, p[1] / 4, (s[m] - s[0]) / 1000, n, se, &bestR, [&](double theta) {
        p[0] = theta;
        return OptimizeStochasticParam3(j, N, a, b, m, n, x, y, code, s, deg, key, p, se);
    });
    return bestR;
}

double OptimizeStochasticParam3(int /*j*/, int /*N*/, double* /*a*/, double* /*b*/, int /*m*/,
                                int n, const double* x, const double* y, const int* code,
                                double* s, int* /*deg*/, int key, double* p, double* se) {
    double bestR;
    p[2] = LineSearch(0.5, 0.25, 0.0001, n, se, &bestR, [&](double theta) {
        p[2] = theta;
        return StochasticResidualSum(p, n, x, y, code, s, key, nullptr);
    });
    return bestR;
}

}  // namespace orv
