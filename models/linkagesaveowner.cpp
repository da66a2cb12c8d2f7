/*
 * Hands a linkage model and its trait to CModelSaveOwner as kLinkage.
 */
#include "models/linkagesaveowner.h"

#include "models/linkagemodel.h"

namespace orv {

CLinkageSaveOwner::CLinkageSaveOwner(CLinkageModel& model) : CModelSaveOwner(model, model.m_trait, kLinkage) {}

}  // namespace orv
