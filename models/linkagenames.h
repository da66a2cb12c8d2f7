// The parameter rows of the model-based linkage analysis: the labels, long names and
// defaults of rows 50-106 (recombination fractions, marker allele frequencies, allele and
// haplotype disequilibria, or the gene-interaction corrections), the linkage rows' reset to
// their defaults, and the segregation rows 0-48 taken over from the staged model.
#pragma once
#include <cstdint>

#include "optim/records.h"

namespace orv {

// Rows 0-49 as the segregation dialog names them (constraint code 0), rows 50-106 with the
// linkage labels and defaults (constraint code 0, the rows' maximise flag). word3 is the
// segregation model's genotypic distribution word: 3 or more is a gene-interaction model,
// whose rows 61-67 are the genotype value corrections and the additional gene's frequency.
void SetLinkageParameterNames(ParamRow* rows, int32_t word3);

// The linkage of two markers: every row's labels cleared, rows 0-49 unnamed (constraint
// code 0), rows 50-52 the recombination fractions, 53-56 the first marker's free allele
// frequencies (p), 57-60 the second's (q), 61-76 the disequilibria d11-d44 (row
// 61 + 4(i - 1) + (j - 1) between allele i of the first marker and allele j of the second),
// rows 77-106 unlabelled.
void SetMarkerPairParameterNames(ParamRow* rows);

// Takes rows 50-106 out of the model (position -1, link -1, estimate 0, aux 0), sets their
// working values, steps and bounds to the defaults and rows 53-56 to the marker's first
// four allele frequencies.
void ResetLinkageRows(ParamRow* rows, const double* frequencies);

// Rows 0-48 from the staged rows: held (step 99999999) unless the staged word 3 is above 1,
// when the default step and the step are (upper - lower) / 10. Slots from the slot table.
void TakeStagedSegregationRows(const ParamDef* staged, ParamRow* rows, int32_t stagedWord3);

}  // namespace orv
