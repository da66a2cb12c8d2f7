// Standard errors on exact quadratic log-likelihoods: the finite differences
// are exact there, so the errors must equal sqrt(diag(A^-1)) and the
// correlations A^-1_ij / (se_i se_j), computed here from the closed-form
// inverse of A.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/interface/runstate.h"
#include "library/optim/stderrors.h"
#include "kit/run.h"

using vesku::rs;

namespace {

std::function<double(double*)> g_logLik;
int g_restartEvaluations = 0;

void QuadLikelihood(int32_t, int32_t, int32_t) {
    if (rs.errorRestartFlag == 1) ++g_restartEvaluations;
    rs.currentLnL = g_logLik(rs.values);
}

int Packed(int i, int j) { return i * (i + 1) / 2 + j; }

// A = L L' with L lower triangular and unit-free entries chosen by hand, so
// A^-1 = L'^-1 L^-1 follows from the inverse of a triangular matrix, computed
// here by forward substitution.
struct Quadratic {
    int k;
    std::vector<std::vector<double>> A, Ainv;
};

Quadratic MakeQuadratic(int k) {
    std::vector<std::vector<double>> L(k, std::vector<double>(k, 0.0));
    for (int i = 0; i < k; ++i) {
        L[i][i] = 1.0 + 0.5 * i;
        for (int j = 0; j < i; ++j) L[i][j] = 0.3 * ((i + 2 * j) % 3) - 0.25;
    }
    // Linv by forward substitution.
    std::vector<std::vector<double>> Li(k, std::vector<double>(k, 0.0));
    for (int c = 0; c < k; ++c) {
        for (int i = 0; i < k; ++i) {
            double s = (i == c) ? 1.0 : 0.0;
            for (int j = 0; j < i; ++j) s -= L[i][j] * Li[j][c];
            Li[i][c] = s / L[i][i];
        }
    }
    Quadratic q{k, std::vector<std::vector<double>>(k, std::vector<double>(k, 0.0)),
                std::vector<std::vector<double>>(k, std::vector<double>(k, 0.0))};
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            for (int t = 0; t < k; ++t) {
                q.A[i][j] += L[i][t] * L[j][t];
                q.Ainv[i][j] += Li[t][i] * Li[t][j];
            }
    return q;
}

struct Fixture {
    std::vector<double> values = std::vector<double>(60, 0.0);
    std::vector<double> steps = std::vector<double>(60, 0.3);
    std::vector<double> upper = std::vector<double>(60, 50.0);
    std::vector<double> lower = std::vector<double>(60, -50.0);
    std::vector<int32_t> flags = std::vector<int32_t>(60, 0);
    std::vector<char> marks = std::vector<char>(60, ' ');
    std::vector<int32_t> links = std::vector<int32_t>(60, -1);
    std::vector<double> se = std::vector<double>(60, 5.0);
    std::vector<double> corr = std::vector<double>(1830, -9999.0);
    std::vector<double> matrix = std::vector<double>(3600, 0.0);
    double lnL = 0.0;
    int32_t status = 0;
    kit::ProgressRecorder recorder;

    Fixture() {
        rs = vesku::RunState{};
        g_restartEvaluations = 0;
        getOptpar(values.data(), steps.data(), upper.data(), lower.data(), flags.data(),
                  marks.data(), links.data(), 1e-7f, 0.5f, 1e-21f);
        getError(se.data(), corr.data());
        rs.lnLOut = &lnL;
    }
    int Run(bool segr, int n, int mode = 1) {
        if (segr)
            return vesku::EstimateSegrErrors(n, se.data(), matrix.data(), &status,
                                             &kit::ProgressRecorder::Callback, &recorder, &lnL,
                                             &QuadLikelihood);
        return vesku::EstimateErrors(mode, n, se.data(), matrix.data(), &status,
                                     &kit::ProgressRecorder::Callback, &recorder, &lnL,
                                     &QuadLikelihood);
    }
};

// L(x) = C - 0.5 (x_S - mu)' A (x_S - mu) over the slots S, rejected outside
// the limits.
std::function<double(double*)> QuadraticOver(const Fixture& f, const Quadratic& q,
                                             const std::vector<int>& slots,
                                             const std::vector<double>& mu, double C) {
    return [&f, &q, slots, mu, C](double* v) {
        for (int i = 0; i < 60; ++i)
            if (v[i] < f.lower[i] || v[i] > f.upper[i]) return vesku::kFailedLnL;
        double s = 0;
        for (size_t a = 0; a < slots.size(); ++a)
            for (size_t b = 0; b < slots.size(); ++b)
                s += (v[slots[a]] - mu[a]) * q.A[a][b] * (v[slots[b]] - mu[b]);
        return C - 0.5 * s;
    };
}

}  // namespace

class LibErrors : public testing::TestWithParam<bool> {};

TEST_P(LibErrors, ExactQuadraticGivesInverseHessianErrorsAndCorrelations) {
    const bool segr = GetParam();
    Fixture f;
    // Estimated slots 1, 3, 4, 6; slot 2 estimated but on its lower limit;
    // slot 5 fixed; slot 0 estimated but has no effect on the likelihood.
    const std::vector<int> slots = {1, 3, 4, 6};
    const std::vector<double> mu = {0.5, -1.0, 2.0, 0.25};
    const Quadratic q = MakeQuadratic(4);
    for (int s : {0, 1, 2, 3, 4, 6}) f.flags[s] = 1;
    for (size_t a = 0; a < slots.size(); ++a) f.values[slots[a]] = mu[a];
    f.values[0] = 3.0;
    f.values[2] = -2.0;
    f.lower[2] = -2.0;
    f.values[5] = 1.0;
    g_logLik = QuadraticOver(f, q, slots, mu, -12.5);

    ASSERT_EQ(f.Run(segr, 7), 0);
    EXPECT_EQ(f.lnL, -12.5);
    for (size_t a = 0; a < slots.size(); ++a) {
        const double expected = std::sqrt(q.Ainv[a][a]);
        EXPECT_NEAR(f.se[slots[a]] / expected, 1.0, 1e-6) << slots[a];
        EXPECT_EQ(f.values[slots[a]], mu[a]);
        EXPECT_EQ(f.flags[slots[a]], 1);
    }
    for (int s : {0, 2, 5}) {
        EXPECT_EQ(f.se[s], -1.0) << s;
        EXPECT_EQ(f.flags[s], 0) << s;
    }
    // Correlations of estimated pairs; every pair with another slot keeps
    // the caller's fill value.
    const int capacity = segr ? 30 : 7;
    for (int i = 0; i < capacity; ++i) {
        for (int j = 0; j <= i; ++j) {
            int a = -1, b = -1;
            for (size_t t = 0; t < slots.size(); ++t) {
                if (slots[t] == i) a = static_cast<int>(t);
                if (slots[t] == j) b = static_cast<int>(t);
            }
            const double got = f.corr[Packed(i, j)];
            if (a < 0 || b < 0) {
                ASSERT_EQ(got, -9999.0) << i << "," << j;
            } else {
                const double r = q.Ainv[a][b] / std::sqrt(q.Ainv[a][a] * q.Ainv[b][b]);
                ASSERT_NEAR(got, r, 1e-6) << i << "," << j;
            }
        }
    }
    EXPECT_EQ(f.corr[Packed(capacity, 0)], -9999.0);  // nothing beyond the capacity

    // Reports: the first is the pass start of cycle 0, coded with r - 1 for
    // the general routine and with r for the segregation routine.
    ASSERT_FALSE(f.recorder.reports.empty());
    EXPECT_EQ(f.recorder.reports[0].iteration, segr ? 0 : -10000);
    EXPECT_EQ(f.recorder.reports[1].iteration, (segr ? 0 : -10000) + 6);  // first slot probed: 6
    EXPECT_EQ(g_restartEvaluations, 0);  // at the maximum: no restart
    // The reports that carry the standard errors in place of the steps (the
    // segregation routine's, the general routine's final one) hand over 60
    // slots, as the program's panels read them: those not estimated, and
    // those beyond the run, show -1.
    const auto& last = f.recorder.reports.back();
    ASSERT_EQ(last.steps.size(), 60u);
    for (int s = 0; s < 60; ++s) {
        const bool estimated = s == 1 || s == 3 || s == 4 || s == 6;
        if (!estimated) {
            EXPECT_EQ(last.steps[s], -1.0) << s;
        }
    }
    if (!segr) {
        // Final report: the values and the standard errors in place of steps.
        EXPECT_NEAR(last.steps[1] / std::sqrt(q.Ainv[0][0]), 1.0, 1e-6);
        EXPECT_EQ(last.iteration, f.recorder.reports[f.recorder.reports.size() - 2].iteration);
    }
}

TEST_P(LibErrors, BetterPointRestartsTheMaximiser) {
    const bool segr = GetParam();
    Fixture f;
    const std::vector<int> slots = {0, 1, 2};
    const std::vector<double> mu = {1.0, 2.0, -1.0};
    const Quadratic q = MakeQuadratic(3);
    for (int s : slots) f.flags[s] = 1;
    f.values[0] = 1.3;  // off the maximum: the first probes find better points
    f.values[1] = 2.0;
    f.values[2] = -1.2;
    g_logLik = QuadraticOver(f, q, slots, mu, 0.0);
    ASSERT_EQ(f.Run(segr, 3), 0);
    EXPECT_GT(g_restartEvaluations, 0);
    EXPECT_EQ(rs.errorRestartFlag, 0);
    for (size_t a = 0; a < slots.size(); ++a) {
        EXPECT_NEAR(f.values[slots[a]], mu[a], 1e-3);
        EXPECT_NEAR(f.se[slots[a]] / std::sqrt(q.Ainv[a][a]), 1.0, 1e-6);
    }
    EXPECT_NEAR(f.lnL, 0.0, 1e-6);
}

TEST_P(LibErrors, FailuresAndStops) {
    const bool segr = GetParam();
    const Quadratic q = MakeQuadratic(2);
    {
        // Every slot fixed: code 2 after the first report.
        Fixture f;
        g_logLik = [](double*) { return -1.0; };
        EXPECT_EQ(f.Run(segr, 2), 2);
        EXPECT_EQ(f.recorder.reports.size(), 1u);
    }
    {
        // A start at a failing point: code 1 at once, no report.
        Fixture f;
        f.flags[0] = 1;
        g_logLik = [](double*) { return vesku::kFailedLnL; };
        EXPECT_EQ(f.Run(segr, 2), 1);
        EXPECT_TRUE(f.recorder.reports.empty());
    }
    {
        // A stop requested at the third report.
        Fixture f;
        f.flags[0] = f.flags[1] = 1;
        g_logLik = QuadraticOver(f, q, {0, 1}, {0.0, 0.0}, 0.0);
        f.recorder.stopAtReport = 2;
        EXPECT_EQ(f.Run(segr, 2), 1);
        EXPECT_EQ(f.recorder.reports.size(), 3u);
    }
    {
        // A likelihood that rises at every evaluation outside the restarts
        // (flat inside them, so that they converge where they start): every
        // cycle's first probe is a better point, and cycle 100 is not begun.
        Fixture f;
        f.flags[0] = 1;
        double calls = 0.0;
        g_logLik = [&calls](double*) { return rs.errorRestartFlag == 1 ? 0.0 : calls += 1.0; };
        EXPECT_EQ(f.Run(segr, 1), 3);
        // The last report is the pass start of cycle 99.
        EXPECT_EQ(f.recorder.reports.back().iteration, (segr ? 99 : 98) * 10000);
    }
    {
        // A singular second-derivative matrix: L = -(x0 + x1)^2.
        Fixture f;
        f.flags[0] = f.flags[1] = 1;
        g_logLik = [](double* v) { return -(v[0] + v[1]) * (v[0] + v[1]); };
        EXPECT_EQ(f.Run(segr, 2), 2);
    }
}

TEST(LibErrorsTuning, TunedStepsEqualiseTheFalls) {
    // L = -0.5 (x0^2 + 4 x1^2) at its maximum 0. With the start step 0.1 the
    // first differences fall by 0.005 and 0.02 (mean 0.0125); the tuned steps
    // are 0.1 sqrt(0.0125 / fall), which the segregation routine shows as
    // steps in its step-tuning reports (codes 9900 + slot in cycle 0).
    Fixture f;
    f.flags[0] = f.flags[1] = 1;
    g_logLik = [](double* v) { return -0.5 * (v[0] * v[0] + 4.0 * v[1] * v[1]); };
    ASSERT_EQ(f.Run(true, 30), 0);
    const double expected[2] = {0.1 * std::sqrt(2.5), 0.1 * std::sqrt(0.625)};
    int seen = 0;
    for (const auto& r : f.recorder.reports) {
        if (r.iteration == 9900 || r.iteration == 9901) {
            const int slot = r.iteration - 9900;
            EXPECT_NEAR(r.steps[slot], expected[slot], 1e-12) << slot;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
    EXPECT_NEAR(f.se[0], 1.0, 1e-9);
    EXPECT_NEAR(f.se[1], 0.5, 1e-9);
    EXPECT_NEAR(f.corr[Packed(1, 0)], 0.0, 1e-9);
    EXPECT_NEAR(f.corr[Packed(1, 1)], 1.0, 1e-12);
}

TEST(LibErrorsModes, ReportFormsOfTheGeneralRoutine) {
    const Quadratic q = MakeQuadratic(2);
    std::vector<double> shownValues(60, 9.0), shownSteps(60, 8.0);
    for (int mode : {0, 1, 2}) {
        Fixture f;
        f.flags[0] = f.flags[1] = 1;
        g_logLik = QuadraticOver(f, q, {0, 1}, {0.0, 0.0}, 0.0);
        rs.reportValues = shownValues.data();
        rs.reportSteps = shownSteps.data();
        ASSERT_EQ(f.Run(false, 2, mode), 0) << mode;
        const auto& reps = f.recorder.reports;
        ASSERT_GE(reps.size(), 4u);
        for (size_t r = 0; r + 1 < reps.size(); ++r) {
            if (mode == 0) {
                EXPECT_EQ(reps[r].iteration, -1);
            }
            EXPECT_EQ(reps[r].valuesPtr, mode == 2 ? shownValues.data() : f.values.data());
            EXPECT_EQ(reps[r].stepsPtr, mode == 2 ? shownSteps.data() : f.steps.data());
        }
        const auto& last = reps.back();
        if (mode == 0) {
            // No final report: the last one is the inverse report.
            EXPECT_EQ(last.stepsPtr, f.steps.data());
        } else {
            // The final report shows the standard errors in place of the steps.
            EXPECT_EQ(last.valuesPtr, mode == 2 ? shownValues.data() : f.values.data());
            EXPECT_NE(last.stepsPtr, f.steps.data());
            EXPECT_EQ(last.steps[0], f.se[0]);
            EXPECT_EQ(last.steps[1], f.se[1]);
            EXPECT_EQ(last.iteration, reps[reps.size() - 2].iteration);
        }
        EXPECT_NEAR(f.se[0] / std::sqrt(q.Ainv[0][0]), 1.0, 1e-6) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, LibErrors, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Segregation") : std::string("General");
                         });
