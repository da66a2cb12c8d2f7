// The segregation model's statistics and defaults: the summary of the analysed trait over
// the included pedigrees, the covariate record the library centres its regressions with,
// the default starting values, steps and limits of rows 0-49, and the checks that refuse a
// run on a trait whose statistics are not finite.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "optim/records.h"
#include "sample/workarrays.h"

namespace orv {

struct TraitStatistics {
    int32_t n = 0;          // measured values in the included pedigrees
    double max = -1e16;
    double min = 1e16;
    float mean = 0.0f;
    float variance = 0.0f;  // divisor n - 1
};

// Over the pedigrees the mask includes (entry 0), in the arrays' individual order, the trait
// values of dat below the missing code. With fewer than two values, or none, mean and
// variance are set to 0 rather than left non-finite: RunRefusal reports the trait instead.
TraitStatistics ComputeTraitStatistics(const CWorkArrays& arrays, std::span<const int32_t> mask);
// The same over a plain list of values (missing ones are skipped).
TraitStatistics ComputeTraitStatistics(std::span<const float> values);

// The covariate record over the individuals 0..n-1 whose trait value is measured: class of
// each covariate value = integer part of value + 0.5, kept within 0..99 (a negative value
// falls in class 0, a value past 99 in class 99), the male fraction, mean, variance
// (divisor n - 1), minimum and maximum, and all six centring values set to the mean. With
// fewer than two measured individuals the record stays zero where a value is not finite.
CovariateStats ComputeCovariateStats(std::span<const float> trait, std::span<const float> covariate,
                                     std::span<const int32_t> sexes);
// The record written when the model has no covariate: class 0 holds everyone.
CovariateStats NoCovariateStats();

// Masks the trait and covariate vectors against each other over all their entries (both
// halves of the 2N layout): a missing trait value makes the covariate missing, else a
// missing covariate value makes the trait missing.
void MaskPairwise(std::span<float> trait, std::span<float> covariate);
// Whether an integer trait may be offered as a covariate: every measured value (below the
// missing code) lies in 0 to 99.
bool IsCovariateCandidate(std::span<const float> values);

// Why a run on this trait is refused, or nothing: fewer than two measured values, or zero
// variance, would make the standardisation and the defaults non-finite.
std::optional<std::string> RunRefusal(const std::string& traitName, const TraitStatistics& stats);

// Settings words the defaults read: word 1 (covariate, 0 none), word 6 and word 7 (male or
// common and female covariate effect), word 9 (analysis code). transmissionEqual: the
// transmission combo shows "Equal".
struct DefaultInputs {
    TraitStatistics trait;
    const ModelSettings* settings = nullptr;
    bool transmissionEqual = false;
    // Covariate statistics, used when settings word 1 is not 0.
    CovariateStats covariate{};
};

// Writes the default value, step and limits of rows 0-49 into both tables (staged may be
// null), and by mode: 0 makes them current; 1 defaults only; 2 limits for every row, value
// and step for estimated rows. Every mode makes the default step current.
void SetDefaultParameters(int mode, const DefaultInputs& in, ParamRow* rows, ParamDef* staged);

// The "Default Parameters" button's last step on rows 0-49: a row equal to another takes its
// value; then an additive row (not a transmission row) takes the mean of its neighbours.
void ApplyConstraintValues(ParamRow* rows);

}  // namespace orv
