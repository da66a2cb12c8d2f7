// The interface header as C: a C file calls an export with a record it built,
// the records have the same layout in C and C++, and the header passes the C
// compiler's syntax check on its own (the LibCInterface.HeaderIsC11 test).
#include <gtest/gtest.h>

#include <cstddef>

#include "library/interface/runstate.h"
#include "library/interface/vesku_dll.h"

extern "C" {
int32_t CCallGetModel(int32_t ascertainment, int32_t modelCode);
size_t CModelSettingsSize(void);
size_t COptimParameterSetSize(void);
size_t CRelativePairSize(void);
}

TEST(LibCInterface, ExportCalledFromCReadsTheRecordBuiltInC) {
    vesku::rs = vesku::RunState{};
    EXPECT_EQ(CCallGetModel(vesku::kAscAmfNet, 7), 0);
    EXPECT_EQ(vesku::rs.ascertainment, vesku::kAscAmfNet);
    EXPECT_EQ(vesku::rs.modelCode, 7);
    EXPECT_EQ(vesku::rs.sexEffect, 1);
    EXPECT_EQ(vesku::rs.covariateType[0], 0);
    EXPECT_EQ(vesku::rs.covariateType[1], 4);
}

TEST(LibCInterface, RecordsHaveOneLayoutInCAndCpp) {
    EXPECT_EQ(CModelSettingsSize(), sizeof(ModelSettings));
    EXPECT_EQ(sizeof(ModelSettings), VESKU_MODEL_NAME_SIZE + 16 * sizeof(int32_t));
    EXPECT_EQ(offsetof(ModelSettings, covariateMatrix), static_cast<size_t>(VESKU_MODEL_NAME_SIZE));
    EXPECT_EQ(COptimParameterSetSize(), sizeof(OptimParameterSet));
    EXPECT_EQ(CRelativePairSize(), sizeof(RelativePair));
}
