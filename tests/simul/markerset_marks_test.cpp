// The marked columns of a marker set's results table: which export flag each column of the
// table stands for, by the model's kind (the leading columns have none; the log-likelihood
// is flag 0, parameter k flag k + 1; a TDT model starts at its parameter 0), the toggle and
// the pressed titles.
#include <gtest/gtest.h>

#include "serial/analysismodels.h"
#include "simul/markersetmarks.h"

namespace {

using namespace orv;

CComputeModel Model(int32_t kind, int32_t values) {
    CComputeModel m;
    m.kind = kind;
    m.nMap = values;
    return m;
}

TEST(MarkerSetView, ExportFlagOfEveryColumnByKind) {
    struct Case {
        int32_t kind;
        std::vector<int32_t> flags;  // columns 0, 1, ... up to one past the table
    } cases[] = {
        // No, Trait | LH, 2 parameters | past the table.
        {0, {-1, -1, 0, 1, 2, -1}},
        // No, Trait, Marker | LH, 2 parameters.
        {1, {-1, -1, -1, 0, 1, 2, -1}},
        // No, Trait, Marker, Allele, Freq. | LH, 2 parameters.
        {9, {-1, -1, -1, -1, -1, 0, 1, 2, -1}},
        {2, {-1, -1, -1, -1, -1, 0, 1, 2, -1}},
        // TDT: no log-likelihood; its two P-values are flags 1 and 2.
        {3, {-1, -1, -1, -1, -1, 1, 2, -1}},
    };
    for (const Case& c : cases) {
        const CComputeModel m = Model(c.kind, 2);
        for (size_t col = 0; col < c.flags.size(); ++col)
            EXPECT_EQ(MarkerSetExportFlag(m, static_cast<int32_t>(col)), c.flags[col]) << "kind " << c.kind << " column " << col;
    }
}

TEST(MarkerSetView, ToggledColumnsArePressedTitles) {
    CComputeModel m = Model(1, 3);
    EXPECT_FALSE(ToggleMarkerSetExportColumn(m, 2));  // the marker column
    EXPECT_TRUE(ToggleMarkerSetExportColumn(m, 3));   // LH
    EXPECT_TRUE(ToggleMarkerSetExportColumn(m, 5));   // parameter 1
    EXPECT_TRUE(ToggleMarkerSetExportColumn(m, 6));   // parameter 2 ...
    EXPECT_TRUE(ToggleMarkerSetExportColumn(m, 6));   // ... and off again
    EXPECT_FALSE(ToggleMarkerSetExportColumn(m, 7));  // past the table
    EXPECT_EQ((std::vector<int32_t>(m.exportEstimate, m.exportEstimate + 5)), (std::vector<int32_t>{1, 0, 1, 0, 0}));
    std::array<ParamLabel, 300> titles;
    titles[2].pressed = 1;  // a leading column is never pressed
    MarkMarkerSetTitles(m, titles);
    std::vector<int> pressed;
    for (int c = 0; c < 300; ++c)
        if (titles[static_cast<size_t>(c)].pressed == 1) pressed.push_back(c);
    EXPECT_EQ(pressed, (std::vector<int>{3, 5}));
}

}  // namespace
