// The segregation dialog as Save in Table reads it (owner kind 0): its settings, trait and
// covariate, the automatic-save request, and the description of its current model.
#pragma once
#include "models/modelsaveowner.h"

namespace orv {

class CSegrModel;

class CSegrSaveOwner : public CModelSaveOwner {
public:
    explicit CSegrSaveOwner(CSegrModel& model, bool autoSave = false);
};

}  // namespace orv
