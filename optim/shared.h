// Program-wide values through which the model dialogs hand the optimiser what is not in
// the work arrays: the marker's genotype-pair tables, the pedigree statistics kernel's
// nuclear-family arrays of the current marker, the relative pairs and twin codes of the
// variance-component runs, the column the next such run writes, and the univariate
// estimates of the two traits of a bivariate variance-component run. The dialogs set them
// on the user-interface thread before a run; the worker thread reads them during it.
#pragma once
#include <cstdint>

#include "library/interface/vesku_dll.h"

namespace orv {

// Genotype-pair table of the current marker (two allele codes per genotype index) and its
// length; the second marker's table of a two-marker linkage run (count 0 otherwise).
extern int32_t* g_pGenotypePairs;
extern int32_t g_nGenotypePairs;
extern int32_t* g_pSavedGenotypePairs;
extern int32_t g_nSavedGenotypePairs;

// The nuclear-family arrays of the current marker that the marker and linkage exports
// read, and the second marker's rows of a two-marker run. The marker dialogs fill them
// from the statistics kernel; the optimiser passes them on and never frees them.
struct KernelArrays {
    int32_t* nuclearGlobNumber = nullptr;
    int32_t* nuclearInNcv = nullptr;
    int32_t** spouses = nullptr;
    int32_t** members = nullptr;
    char** membAsOffspring = nullptr;
    int32_t** savedSpouses = nullptr;
    char** savedMembAsOffspring = nullptr;
};
extern KernelArrays g_kernelArrays;

// The document's per-pedigree relative-pair lists and counts, and the running dialog's
// per-individual twin codes (0 outside a measured twin pair).
extern ::RelativePair** g_pRelativePairLists;
extern int32_t* g_pRelativePairCounts;
extern int32_t* g_pTwinCodes;
// The float column or result buffer that the next variance-component run writes; cleared
// by the optimiser after run types 9 and 15 (a column of adjusted values serves one run).
extern float* g_pAdjustedTraitOutput;
// The two traits' 60 univariate estimates for the bivariate variance-component stage.
extern double* g_pFirstTraitValues;
extern double* g_pSecondTraitValues;

}  // namespace orv
