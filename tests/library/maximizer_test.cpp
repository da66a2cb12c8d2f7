// The pattern-search maximiser on analytic likelihoods.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "library/interface/runstate.h"
#include "library/optim/maximizer.h"
#include "kit/run.h"

using vesku::rs;

namespace {

// The analytic log-likelihood of the current test, over rs.values.
std::function<double(double*)> g_logLik;
int g_evaluations = 0;

void AnalyticLikelihood(int32_t, int32_t, int32_t) {
    ++g_evaluations;
    rs.currentLnL = g_logLik(rs.values);
}

// A parameter set of 60 slots registered through getOptpar; all flags 0.
struct Params {
    std::vector<double> values = std::vector<double>(60, 0.0);
    std::vector<double> steps = std::vector<double>(60, 0.1);
    std::vector<double> upper = std::vector<double>(60, 100.0);
    std::vector<double> lower = std::vector<double>(60, -100.0);
    std::vector<int32_t> flags = std::vector<int32_t>(60, 0);
    std::vector<char> marks = std::vector<char>(60, ' ');
    std::vector<int32_t> links = std::vector<int32_t>(60, -1);
    double lnL = 0.0;
    int32_t status = 0;
    kit::ProgressRecorder recorder;

    Params() {
        rs = vesku::RunState{};
        g_evaluations = 0;
        Register();
        rs.lnLOut = &lnL;
    }
    void Register() {
        getOptpar(values.data(), steps.data(), upper.data(), lower.data(), flags.data(),
                  marks.data(), links.data(), 1e-6f, 0.5f, 1e-21f);
    }
    int Maximize(int n, int mode = 1, int limit = 400, float tolerance = 1e-6f) {
        return vesku::MaximizeLikelihood(n, 0.5f, tolerance, limit, mode, &AnalyticLikelihood,
                                         &kit::ProgressRecorder::Callback, &recorder, &status);
    }
    // The likelihoods of the tests reject points outside the limits, as the
    // library's likelihoods do.
    bool Inside(const double* v, int n) const {
        for (int i = 0; i < n; ++i)
            if (v[i] < lower[i] || v[i] > upper[i]) return false;
        return true;
    }
};

}  // namespace

TEST(LibMaximizer, ConcaveQuadraticReachesItsMaximum) {
    Params p;
    // L = 7 - 0.5 (x - mu)' A (x - mu), A positive definite with cross terms.
    const double mu[3] = {1.5, -2.0, 0.25};
    const double A[3][3] = {{2.0, 0.6, -0.3}, {0.6, 1.0, 0.2}, {-0.3, 0.2, 0.5}};
    g_logLik = [&](double* v) {
        double q = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) q += (v[i] - mu[i]) * A[i][j] * (v[j] - mu[j]);
        return 7.0 - 0.5 * q;
    };
    p.values[0] = 0.0;
    p.values[1] = 0.0;
    p.values[2] = 3.0;
    p.flags[0] = p.flags[1] = p.flags[2] = 1;
    p.values[3] = 42.0;  // not estimated: never moves
    p.steps[3] = 0.7;
    EXPECT_EQ(p.Maximize(4), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p.values[i], mu[i], 2e-4) << i;
    EXPECT_NEAR(p.lnL, 7.0, 1e-8);
    EXPECT_EQ(p.values[3], 42.0);
    EXPECT_EQ(p.steps[3], 0.7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.flags[i], 0) << i;  // all converged
    // The first report is the start, every later one an iteration count.
    ASSERT_GE(p.recorder.reports.size(), 2u);
    EXPECT_EQ(p.recorder.reports[0].iteration, 0);
    for (size_t r = 1; r < p.recorder.reports.size(); ++r)
        EXPECT_EQ(p.recorder.reports[r].iteration, static_cast<int>(r));
    EXPECT_EQ(p.recorder.reports.back().lnL, p.lnL);
}

TEST(LibMaximizer, ExploratoryAndBoundedPatternMovesByHand) {
    // L = x inside [-100, 2.5], rejected outside; x from 0 with step 1.
    // Iteration 1: x-1 fails, x+1 succeeds (step -0.5 then -0.75); the
    // pattern move to 2 succeeds. Iteration 2: 2.75 is outside, 1.25 is
    // worse: back to 2 with step 0.375, no move. Iteration 3 (contracted):
    // step 0.1875, 1.8125 worse, 2.1875 better (step -0.140625); the pattern
    // move 2*2.1875 - 1 = 3.375 crosses the limit and stops 1e-10 inside it.
    Params p;
    p.upper[0] = 2.5;
    g_logLik = [&](double* v) { return p.Inside(v, 1) ? v[0] : vesku::kFailedLnL; };
    p.flags[0] = 1;
    p.steps[0] = 1.0;
    p.recorder.stopAtReport = 3;
    EXPECT_EQ(p.Maximize(1), 1);
    const auto& r = p.recorder.reports;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].values[0], 2.0);
    EXPECT_EQ(r[1].steps[0], -0.75);
    EXPECT_EQ(r[1].lnL, 2.0);
    EXPECT_EQ(r[2].values[0], 2.0);
    EXPECT_EQ(r[2].steps[0], 0.375);
    EXPECT_EQ(r[2].lnL, 2.0);
    EXPECT_EQ(r[3].values[0], 2.5 - 1e-10);
    EXPECT_EQ(r[3].steps[0], -0.140625);
    EXPECT_EQ(r[3].lnL, 2.5 - 1e-10);
    EXPECT_EQ(p.lnL, 2.5 - 1e-10);
}

TEST(LibMaximizer, FailedPatternMoveTriesNineContractionsThenTheBase) {
    // L = -|x - 1| from x = 0 with step 1: -1 is worse, +1 is the peak (step
    // -0.75). The pattern move to 2 and its contractions towards the base 1
    // (1.5, 1.25, ..., 1 + 2^-9) are all worse; the search then evaluates the
    // base itself and reports it.
    Params p;
    std::vector<double> tried;
    g_logLik = [&tried](double* v) {
        tried.push_back(v[0]);
        return -std::fabs(v[0] - 1.0);
    };
    p.flags[0] = 1;
    p.steps[0] = 1.0;
    p.recorder.stopAtReport = 1;
    EXPECT_EQ(p.Maximize(1), 1);
    std::vector<double> expected = {0.0, -1.0, 1.0, 2.0};
    for (int k = 1; k <= 9; ++k) expected.push_back(1.0 + std::ldexp(1.0, -k));
    expected.push_back(1.0);
    EXPECT_EQ(tried, expected);
    EXPECT_EQ(rs.evaluationCount, 14);  // the start counts 1, every trial 1
    ASSERT_EQ(p.recorder.reports.size(), 2u);
    EXPECT_EQ(p.recorder.reports[1].values[0], 1.0);
    EXPECT_EQ(p.recorder.reports[1].steps[0], -0.75);
    EXPECT_EQ(p.recorder.reports[1].lnL, 0.0);
}

TEST(LibMaximizer, OptimumOnABoundAndAFlatParameter) {
    Params p;
    p.upper[0] = 3.0;
    // Slot 0 wants 5 but is held at 3; slot 1 does not change the likelihood.
    g_logLik = [&](double* v) {
        return p.Inside(v, 2) ? -(v[0] - 5.0) * (v[0] - 5.0) : vesku::kFailedLnL;
    };
    p.values[0] = 0.0;
    p.values[1] = 0.75;
    p.flags[0] = p.flags[1] = 1;
    p.steps[0] = p.steps[1] = 0.5;
    EXPECT_EQ(p.Maximize(2), 0);
    EXPECT_LE(p.values[0], 3.0);
    EXPECT_NEAR(p.values[0], 3.0, 1e-5);
    EXPECT_NEAR(p.values[1], 0.75, 1e-12);
    EXPECT_EQ(p.flags[0], 0);
    EXPECT_EQ(p.flags[1], 0);
}

TEST(LibMaximizer, FailingStartReturnsTwoAndChangesNothing) {
    for (double start : {vesku::kFailedLnL, 2e16, std::numeric_limits<double>::quiet_NaN()}) {
        Params p;
        g_logLik = [&](double*) { return start; };
        p.values[0] = 1.25;
        p.steps[0] = 0.5;
        p.flags[0] = 1;
        EXPECT_EQ(p.Maximize(1), 2) << start;
        EXPECT_EQ(g_evaluations, 1);
        ASSERT_EQ(p.recorder.reports.size(), 1u);
        EXPECT_EQ(p.recorder.reports[0].iteration, 0);
        EXPECT_EQ(p.values[0], 1.25);
        EXPECT_EQ(p.steps[0], 0.5);
        EXPECT_EQ(p.flags[0], 1);
        // A log-likelihood that is not finite is never a result.
        EXPECT_EQ(p.lnL, std::isnan(start) ? vesku::kFailedLnL : start);
        EXPECT_EQ(rs.currentLnL, std::isnan(start) ? vesku::kFailedLnL : start);
    }
}

TEST(LibMaximizer, StopRequestedAtAReportEndsWithOne) {
    // A slow climb that does not converge for many iterations.
    struct Case {
        int stopAtReport;  // report index at which the callback sets the word
        size_t reports;    // reports made in all
    };
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{4, 5}}) {
        Params p;
        g_logLik = [](double* v) { return -std::fabs(v[0] - 1000.0); };
        p.flags[0] = 1;
        p.steps[0] = 0.01;
        p.recorder.stopAtReport = c.stopAtReport;
        EXPECT_EQ(p.Maximize(1), 1) << c.stopAtReport;
        // The start report does not read the word: a stop there ends after
        // the first iteration.
        EXPECT_EQ(p.recorder.reports.size(), c.reports) << c.stopAtReport;
        EXPECT_EQ(p.recorder.reports.back().iteration, static_cast<int>(c.reports) - 1);
    }
    // Without user data there are no reports, but the word is still read.
    Params p;
    g_logLik = [](double* v) { return -std::fabs(v[0] - 1000.0); };
    p.flags[0] = 1;
    p.steps[0] = 0.01;
    p.status = 1;
    EXPECT_EQ(vesku::MaximizeLikelihood(1, 0.5f, 1e-6f, 400, 1, &AnalyticLikelihood,
                                        &kit::ProgressRecorder::Callback, nullptr, &p.status),
              1);
    EXPECT_TRUE(p.recorder.reports.empty());
}

TEST(LibMaximizer, IterationLimitAndConvergenceTests) {
    struct Case {
        const char* what;
        int limit;
        double value;
        double step;
        float tolerance;
        std::vector<int> codes;  // iteration codes of all reports
    };
    // A flat likelihood: every sweep reverses and halves the step (and a
    // contracted sweep halves it first), so |step| after t sweeps is
    // 0.5 * 4^-(t-1) times the start.
    const std::vector<Case> cases = {
        {"limit 0 allows one iteration", 0, 1.0, 1.0, 1e-6f, {0, 1}},
        {"limit 2 allows three", 2, 1.0, 1.0, 1e-6f, {0, 1, 2, 3}},
        {"step exactly at tolerance converges", 400, 2.0, 1.0, 0.25f, {0, 1}},
        {"just above tolerance needs one more", 400, 2.0, 1.0000001, 0.25f, {0, 1, 2}},
        // Value 0: only the floor 1e-9 counts: 0.5/4^14 > 1e-9 >= 0.5/4^15.
        {"value 0 converges at the step floor", 400, 0.0, 1.0, 0.25f,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        Params p;
        g_logLik = [](double*) { return -3.0; };
        p.flags[0] = 1;
        p.values[0] = c.value;
        p.steps[0] = c.step;
        EXPECT_EQ(p.Maximize(1, 1, c.limit, c.tolerance), 0) << c.what;
        EXPECT_EQ(p.recorder.Iterations(), c.codes) << c.what;
        EXPECT_NEAR(p.values[0], c.value, 1e-12) << c.what;
    }
    // No slot estimated: the start, one more evaluation, one report.
    Params p;
    g_logLik = [](double*) { return -3.0; };
    EXPECT_EQ(p.Maximize(5), 0);
    EXPECT_EQ(g_evaluations, 2);
    EXPECT_EQ(p.recorder.Iterations(), (std::vector<int>{0, 1}));
}

TEST(LibMaximizer, ModesChooseWhatTheReportsShow) {
    std::vector<double> shownValues(60, 9.0), shownSteps(60, 8.0);
    for (int mode : {0, 1, 2}) {
        Params p;
        g_logLik = [](double* v) { return -(v[0] - 1.0) * (v[0] - 1.0); };
        p.flags[0] = 1;
        p.steps[0] = 0.25;
        rs.reportValues = shownValues.data();
        rs.reportSteps = shownSteps.data();
        EXPECT_EQ(p.Maximize(1, mode), 0);
        ASSERT_GE(p.recorder.reports.size(), 3u);
        for (size_t r = 0; r < p.recorder.reports.size(); ++r) {
            const auto& rep = p.recorder.reports[r];
            EXPECT_EQ(rep.iteration, mode == 0 ? -1 : static_cast<int>(r)) << mode;
            if (mode == 2) {
                EXPECT_EQ(rep.valuesPtr, shownValues.data());
                EXPECT_EQ(rep.stepsPtr, shownSteps.data());
            } else {
                EXPECT_EQ(rep.valuesPtr, p.values.data());
                EXPECT_EQ(rep.stepsPtr, p.steps.data());
            }
        }
        EXPECT_NEAR(p.values[0], 1.0, 1e-5) << mode;
    }
}

TEST(LibMaximizer, LinkedSlotFollowsThroughTheLikelihood) {
    // Slot 2 is fixed and linked to slot 1: the likelihood copies it at every
    // evaluation, as the segregation mapping does, and the maximiser keeps
    // what the likelihood wrote into slots other than the one it tries.
    Params p;
    p.flags[0] = p.flags[1] = 1;
    p.marks[2] = '*';
    p.links[2] = 1;
    p.values[0] = 4.0;
    p.values[1] = 0.0;
    p.values[2] = -7.0;
    p.steps[0] = p.steps[1] = 0.5;
    g_logLik = [&](double* v) {
        for (int k = 0; k < 3; ++k)
            if (rs.fixedMarks[k] == '*' && rs.links[k] >= 0) v[k] = v[rs.links[k]];
        return -(v[0] - 3.0) * (v[0] - 3.0) - (v[1] - 2.0) * (v[1] - 2.0) -
               (v[2] - 2.0) * (v[2] - 2.0);
    };
    EXPECT_EQ(p.Maximize(3), 0);
    EXPECT_NEAR(p.values[0], 3.0, 1e-5);
    EXPECT_NEAR(p.values[1], 2.0, 1e-5);
    EXPECT_EQ(p.values[2], p.values[1]);
    EXPECT_NEAR(p.lnL, 0.0, 1e-9);
    EXPECT_EQ(p.marks[2], '*');
    EXPECT_EQ(p.links[2], 1);
}

namespace {
// A likelihood that runs a fit of its own, like the principal phenotype:
// the outer parameter w sets the optimum of an inner parameter y; the outer
// objective is -(w - 3)^2 - (y* - 2w)^2 at the inner maximum y* = 2w.
std::vector<double> g_inner(60, 0.0), g_innerSteps(60, 0.1);
std::vector<int32_t> g_innerFlags(60, 0);
double g_w = 0;
void InnerLikelihood(int32_t, int32_t, int32_t) {
    rs.currentLnL = -(rs.values[0] - 2.0 * g_w) * (rs.values[0] - 2.0 * g_w);
}
void OuterLikelihood(int32_t, int32_t, int32_t) {
    double* const values = rs.values;
    double* const steps = rs.steps;
    int32_t* const flags = rs.estimateFlags;
    g_w = values[0];
    g_inner[0] = 0.0;
    g_innerSteps[0] = 0.5;
    g_innerFlags[0] = 1;
    rs.values = g_inner.data();
    rs.steps = g_innerSteps.data();
    rs.estimateFlags = g_innerFlags.data();
    double innerLnL = 0;
    double* const outerLnL = rs.lnLOut;
    rs.lnLOut = &innerLnL;
    const int code = vesku::MaximizeLikelihood(1, 0.5f, 1e-9f, 400, 0, &InnerLikelihood, nullptr,
                                               nullptr, nullptr);
    const double y = g_inner[0];
    rs.values = values;
    rs.steps = steps;
    rs.estimateFlags = flags;
    rs.lnLOut = outerLnL;
    rs.currentLnL = code == 0 ? -(g_w - 3.0) * (g_w - 3.0) - (y - 2.0 * g_w) * (y - 2.0 * g_w)
                              : vesku::kFailedLnL;
}
}  // namespace

TEST(LibMaximizer, NestedFitInsideTheLikelihood) {
    Params p;
    p.flags[0] = 1;
    p.values[0] = 0.0;
    p.steps[0] = 0.5;
    EXPECT_EQ(vesku::MaximizeLikelihood(1, 0.5f, 1e-7f, 400, 1, &OuterLikelihood,
                                        &kit::ProgressRecorder::Callback, &p.recorder, &p.status),
              0);
    EXPECT_NEAR(p.values[0], 3.0, 1e-5);
    EXPECT_NEAR(p.lnL, 0.0, 1e-8);
    EXPECT_EQ(rs.values, p.values.data());
}
