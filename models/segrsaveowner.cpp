#include "models/segrsaveowner.h"

#include "models/segrmodel.h"
#include "optim/paramtable.h"

namespace orv {

// The words the run was made with: the panel's, else the dialog's own.
const ModelSettings& CSegrSaveOwner::Settings() const {
    return m_model.m_pPanel != nullptr ? m_model.m_pPanel->m_settings : m_model.m_settings;
}

std::string CSegrSaveOwner::TraitName() const { return m_model.m_trait.m_strTrait; }
std::string CSegrSaveOwner::CovariateText() const { return m_model.m_trait.m_strCovariate; }

std::unique_ptr<ModelDescription> CSegrSaveOwner::Describe(const std::string& name) {
    return m_model.BuildModelDescription(name, nullptr);
}

}  // namespace orv
