#include "models/linkagesaveowner.h"

#include "models/linkagemodel.h"
#include "optim/paramtable.h"

namespace orv {

// The words the run was made with: the panel's, else the dialog's own.
const ModelSettings& CLinkageSaveOwner::Settings() const {
    return m_model.m_pPanel != nullptr ? m_model.m_pPanel->m_settings : m_model.m_settings;
}

std::string CLinkageSaveOwner::TraitName() const { return m_model.m_trait.m_strTrait; }
std::string CLinkageSaveOwner::CovariateText() const { return m_model.m_trait.m_strCovariate; }

std::unique_ptr<ModelDescription> CLinkageSaveOwner::Describe(const std::string& name) {
    return m_model.BuildModelDescription(name, nullptr);
}

}  // namespace orv
