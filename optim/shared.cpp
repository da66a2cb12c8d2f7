/*
 * Defines the storage for the program-wide run values; each pointer starts null and each count
 * starts at zero until a dialog sets them.
 */
#include "optim/shared.h"

namespace orv {

int32_t* g_pGenotypePairs = nullptr;
int32_t g_nGenotypePairs = 0;
int32_t* g_pSavedGenotypePairs = nullptr;
int32_t g_nSavedGenotypePairs = 0;
KernelArrays g_kernelArrays;
::RelativePair** g_pRelativePairLists = nullptr;
int32_t* g_pRelativePairCounts = nullptr;
int32_t* g_pTwinCodes = nullptr;
float* g_pAdjustedTraitOutput = nullptr;
double* g_pFirstTraitValues = nullptr;
double* g_pSecondTraitValues = nullptr;

}  // namespace orv
