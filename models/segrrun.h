// The segregation model handed on as a description: a default optimiser filled from the
// panel's rows when no run precedes the save, and the description of the model that the
// results archive and the serial analysis keep.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "optim/optim.h"
#include "optim/records.h"

namespace orv {

// Fills the 30 slots of an optimiser that did not run from rows 0-49 in the model
// (position above -1): limits, value, step, estimate flag and its copy, the link as the
// linked row's slot, the fixed marks, and the transmission slots 27-29 by settings word 8.
// The log-likelihood is 0.
void FillDefaultOptim(COptim& optim, const ParamRow* rows, int32_t transmission);

// The description lends the optimiser's, the settings', the covariate record's, the rows'
// and the mask's storage; nothing is copied. Standard errors are handed on for the 30-slot
// runs with errors (run types 4 and 16).
std::unique_ptr<ModelDescription> DescribeSegrModel(const std::string& name, COptim& optim, bool fromRun,
                                                    ModelSettings* settings, ::CovariateStats* covariates,
                                                    ParamRow* rows, int32_t* mask, int32_t nPedigrees);

}  // namespace orv
