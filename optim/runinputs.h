// What one run reads besides its parameters: the analysed traits, the pedigree mask, the
// proband codes and the covariate record, and for the models that need them the marker
// tables, the statistics kernel's arrays, the relative pairs, the twin codes, the
// univariate estimates of a bivariate stage and the per-individual output column. The
// model session builds the record when Run is pressed; the run's optimiser takes it over
// and keeps it until the run is saved or discarded. So what the library reads during a run
// is the run's own: another window on the same sample may rebuild the sample's work
// arrays meanwhile without changing it.
#pragma once
#include <cstdint>
#include <vector>

#include "library/interface/vesku_dll.h"

namespace orv {

// The statistics kernel's nuclear-family arrays of the current marker that the marker and
// linkage exports read, and the second marker's rows of a two-marker run. They belong to
// the kernel (lent for the run); the optimiser passes them on and never frees them.
struct KernelArrays {
    int32_t* nuclearGlobNumber = nullptr;
    int32_t* nuclearInNcv = nullptr;
    int32_t** spouses = nullptr;
    int32_t** members = nullptr;
    char** membAsOffspring = nullptr;
    int32_t** savedSpouses = nullptr;
    char** savedMembAsOffspring = nullptr;
};

struct RunInputs {
    // ---- Per individual, 2N entries in the work arrays' layout
    std::vector<float> trait;        // the analysed trait (missing 1e8)
    std::vector<float> covariate;    // its covariate (missing 1e8)
    std::vector<int32_t> probands;   // sex and proband codes
    // ---- Per pedigree: the mask (0 analysed); empty: the sample's own
    std::vector<int32_t> mask;
    ::CovariateStats covariateStats{};
    // ---- The second trait of a bivariate segregation run
    std::vector<float> trait2;
    std::vector<float> covariate2;
    ::CovariateStats covariateStats2{};
    // ---- Marker runs: the genotype-pair table of the marker (two allele codes per
    // genotype index) and of the second marker of a two-marker run
    std::vector<int32_t> genotypePairs;
    std::vector<int32_t> savedGenotypePairs;
    KernelArrays kernel;
    // ---- Variance components: the document's per-pedigree relative-pair lists and counts
    // (lent for the run), the per-individual twin codes (0 outside a measured twin pair),
    // the float column of adjusted values a run of type 9 or 15 writes (lent; that run
    // only), and the two traits' 60 univariate estimates of a bivariate stage
    ::RelativePair** relativePairLists = nullptr;
    int32_t* relativePairCounts = nullptr;
    std::vector<int32_t> twinCodes;
    float* adjustedTraitOutput = nullptr;
    std::vector<double> firstTraitValues;
    std::vector<double> secondTraitValues;
    // ---- The per-individual results a run writes (ranks, predictions), or for a
    // variance-component run the multiple covariates it reads (a block of N values each);
    // empty: none
    std::vector<float> output;
};

}  // namespace orv
