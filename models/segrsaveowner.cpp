/*
 * Hands a segregation model and its trait selection to Save in Table.
 */
#include "models/segrsaveowner.h"

#include "models/segrmodel.h"

namespace orv {

CSegrSaveOwner::CSegrSaveOwner(CSegrModel& model, bool autoSave)
    : CModelSaveOwner(model, model.m_trait, kSegregation, autoSave) {}

}  // namespace orv
