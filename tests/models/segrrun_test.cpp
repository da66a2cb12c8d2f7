// The description of a segregation model saved without a run, and the slots of its default
// optimiser by transmission code.
#include <gtest/gtest.h>

#include "models/segrdefaults.h"
#include "models/segrrun.h"

namespace {

using namespace orv;
using orv::ModelSettings;

// Fixes the step at 0.5 and the limits at ±20, so only position, estimate, link and value differ
// between rows.
ParamRow Row(int position, int estimate, int link, double value) {
    ParamRow r;
    r.position = position;
    r.estimate = estimate;
    r.link = link;
    r.value = value;
    r.step = 0.5;
    r.upper = 20;
    r.lower = -20;
    return r;
}

TEST(SegrModelRun, DescriptionWithoutRun) {
    ParamRow rows[kParamRows];
    rows[0] = Row(0, 1, -1, 0.3);
    // Estimate 0 marks the slot '*'. Its link to row 6 becomes a link to that row's slot 2.
    rows[9] = Row(1, 0, 6, 11);    // female A1A1 mean equal to the male one: slot 5 -> slot 2
    rows[12] = Row(2, 1, -1, 3.2);
    rows[37] = Row(3, 1, -1, 0.5);
    rows[38] = Row(4, 0, -1, 0.5);
    rows[39] = Row(5, 1, -1, 0.5);
    COptim optim;
    optim.m_lnL = 123.0;
    // Filling resets the log-likelihood to 0 and copies each row's value and estimate flag to its
    // slot. A slot with no row stays fixed and unlinked. Under Equal (-1), slots 27 and 29 link to
    // slot 28, which alone is estimated.
    FillDefaultOptim(optim, rows, -1);  // "Equal"
    EXPECT_EQ(optim.m_lnL, 0.0);
    EXPECT_EQ(optim.m_values[0], 0.3);
    EXPECT_EQ(optim.m_estimate[0], 1);
    EXPECT_EQ(optim.m_marks[0], ' ');
    EXPECT_EQ(optim.m_values[5], 11);
    EXPECT_EQ(optim.m_links[5], 2);
    EXPECT_EQ(optim.m_marks[5], '*');
    EXPECT_EQ(optim.m_links[1], -1);  // no row: fixed, unlinked
    EXPECT_EQ(optim.m_marks[1], '*');
    EXPECT_EQ(optim.m_links[27], 28);
    EXPECT_EQ(optim.m_links[29], 28);
    EXPECT_EQ(optim.m_links[28], -1);
    EXPECT_EQ(optim.m_estimate[28], 1);
    EXPECT_EQ(optim.m_estimate[27], 0);
    EXPECT_EQ(optim.m_marks[27], ' ');  // Equal leaves the marks as the rows set them

    ModelSettings settings;
    settings.Clear(kCodeSegregation);
    ::CovariateStats cs = NoCovariateStats();
    int32_t mask[3] = {0, 1, 0};
    // A model saved without a run has no log-likelihood and no errors. Its values, covariates and
    // mask are the pointers given, not copies.
    auto d = DescribeSegrModel("Model 1", optim, false, &settings, &cs, rows, mask, 3);
    EXPECT_EQ(d->name, "Model 1");
    EXPECT_EQ(d->lnL, 0.0f);
    EXPECT_EQ(d->fromRun, 0);
    EXPECT_EQ(d->nStdErrors, 0);
    EXPECT_EQ(d->stdErrors, nullptr);
    EXPECT_EQ(d->values, optim.m_values.data());
    EXPECT_EQ(d->covariates->freq[0], 1.0f);
    EXPECT_EQ(d->covariates->freq[1], 0.0f);
    EXPECT_EQ(d->staged, nullptr);
    EXPECT_EQ(d->nParams60, 0);
    EXPECT_EQ(d->mask, mask);
    EXPECT_EQ(d->nPedigrees, 3);
}

TEST(SegrModelRun, TransmissionSlotsAndErrors) {
    struct Case { int32_t w8; int32_t est[3]; int32_t link[3]; char mark[3]; };
    // Code 0 fixes all three transmission slots. Code 2 estimates the outer two and fixes the
    // middle one with link -3. Code 3 fixes all three with link -3. `m_estimateCopy` always
    // matches `m_estimate`.
    const Case cases[] = {
        {0, {0, 0, 0}, {-1, -1, -1}, {'*', '*', '*'}},
        {2, {1, 0, 1}, {-1, -3, -1}, {' ', '*', ' '}},
        {3, {0, 0, 0}, {-3, -3, -3}, {'*', '*', '*'}},
        {1, {1, 1, 1}, {-1, -1, -1}, {' ', ' ', ' '}},  // Arbitrary: as the rows say
    };
    ParamRow rows[kParamRows];
    for (int r = 37; r <= 39; ++r) rows[r] = Row(r, 1, -1, 0.5);
    for (const Case& c : cases) {
        COptim o;
        FillDefaultOptim(o, rows, c.w8);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(o.m_estimate[27 + k], c.est[k]) << c.w8 << " " << k;
            EXPECT_EQ(o.m_estimateCopy[27 + k], c.est[k]);
            EXPECT_EQ(o.m_links[27 + k], c.link[k]);
            EXPECT_EQ(o.m_marks[27 + k], c.mark[k]);
        }
    }
    // Errors are handed on for the 30-slot runs with errors only.
    for (int runType : {1, 4, 16, 3}) {
        COptim o;
        o.m_nRunType = runType;
        auto d = DescribeSegrModel("m", o, true, nullptr, nullptr, rows, nullptr, 0);
        const bool errors = runType == 4 || runType == 16;
        EXPECT_EQ(d->nStdErrors, errors ? 30 : 0) << runType;
        EXPECT_EQ(d->stdErrors, errors ? o.m_stdErrors.data() : nullptr);
        EXPECT_EQ(d->fromRun, 1);
    }
}

}  // namespace
