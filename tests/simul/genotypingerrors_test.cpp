// The genotyping-error settings without a screen: the dialog's checks, the cumulative
// thresholds stored on OK, and the trait model's marker passes reading them.
#include <gtest/gtest.h>

#include "simul/genotypingerrors.h"

namespace {

using namespace orv;

TEST(GenotypingErrors, ThresholdsAreTheRowsRunningSums) {
    GenotypingErrorFractions f;
    f.markers = 13;
    const float fractions[6] = {0.125f, 0.25f, 0.0f, 0.5f, 0.375f, 0.0625f};
    std::copy(fractions, fractions + 6, f.fraction);
    GenotypingErrorSettings s;
    // Switching on turns the settings on and takes over the marker count from the fractions.
    SwitchOnGenotypingErrors(f, s);
    EXPECT_EQ(s.on, 1);
    EXPECT_EQ(s.markers, 13);
    // (1) 1/1 as 1/2; (2) 1/1 as 1/2 or 2/2; (3) 1/2 as 1/1; (4) 1/2 as 1/1 or 2/2; (5), (6) for 2/2.
    const float expected[6] = {0.125f, 0.375f, 0.0f, 0.5f, 0.375f, 0.4375f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.thresholds[k], expected[k]) << k;
}

TEST(GenotypingErrors, OkRefusesNoMarkersAndARowAboveOne) {
    struct Case {
        const char* name;
        int32_t markers;
        float fraction[6];
        ErrorFractionsCheck expected;
    };
    // Fractions a case leaves out are zero by aggregate initialisation. The cases pin the order of
    // checks: zero markers is reported before an overfull row. A row summing to exactly 1 passes,
    // and 0.5 + 0.5001 fails.
    const Case cases[] = {
        {"no markers", 0, {}, ErrorFractionsCheck::kNoMarkers},
        {"no markers comes first", 0, {0.6f, 0.5f}, ErrorFractionsCheck::kNoMarkers},
        {"all zero", 1, {}, ErrorFractionsCheck::kOk},
        {"100 markers", 100, {}, ErrorFractionsCheck::kOk},
        {"1/2 row 0.6 + 0.5", 5, {0, 0, 0.6f, 0.5f, 0, 0}, ErrorFractionsCheck::kIncompatible},
        {"1/1 row 0.6 + 0.5", 5, {0.6f, 0.5f, 0, 0, 0, 0}, ErrorFractionsCheck::kIncompatible},
        {"2/2 row 0.6 + 0.5", 5, {0, 0, 0, 0, 0.5f, 0.6f}, ErrorFractionsCheck::kIncompatible},
        {"0.5 + 0.5 in each row", 5, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, ErrorFractionsCheck::kOk},
        {"0.3 + 0.7", 5, {0.3f, 0.7f, 0, 0, 0, 0}, ErrorFractionsCheck::kOk},
        {"1 + 0", 5, {1.0f, 0.0f, 0, 1.0f, 0, 0}, ErrorFractionsCheck::kOk},
        {"just above 1", 5, {0.5f, 0.5001f, 0, 0, 0, 0}, ErrorFractionsCheck::kIncompatible},
    };
    for (const Case& c : cases) {
        GenotypingErrorFractions f;
        f.markers = c.markers;
        std::copy(c.fraction, c.fraction + 6, f.fraction);
        EXPECT_EQ(CheckErrorFractions(f), c.expected) << c.name;
    }
}

TEST(GenotypingErrors, TheProgramsSettingsStartOff) {
    // The settings returned by GenotypingErrors() must read off, with no markers and every
    // threshold zero.
    const GenotypingErrorSettings& s = GenotypingErrors();
    EXPECT_EQ(s.on, 0);
    EXPECT_EQ(s.markers, 0);
    for (float t : s.thresholds) EXPECT_EQ(t, 0.0f);
}

}  // namespace
