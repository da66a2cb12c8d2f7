// The model-based linkage dialog as Save in Table reads it (owner kind 1): the settings the
// run was made with, the trait and covariate of the segregation part, and the description
// of its current model.
#pragma once
#include "models/modelsaveowner.h"

namespace orv {

class CLinkageModel;

class CLinkageSaveOwner : public CModelSaveOwner {
public:
    explicit CLinkageSaveOwner(CLinkageModel& model);
};

}  // namespace orv
