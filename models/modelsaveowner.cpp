#include "models/modelsaveowner.h"

#include "models/modelsession.h"
#include "models/traitselection.h"
#include "models/varcompmodel.h"
#include "optim/paramtable.h"

namespace orv {

// The words the run was made with: those of the model a run fitted, else the panel's, else
// the dialog's own. The table a variant goes to is chosen by the model it stores.
const ModelSettings& CModelSaveOwner::Settings() const {
    if (const CModelSession::FittedModel* f = m_model.Fitted()) return f->settings;
    return m_model.m_pPanel != nullptr ? m_model.m_pPanel->m_settings : m_model.m_settings;
}

std::string CModelSaveOwner::TraitName() const {
    const CModelSession::FittedModel* f = m_model.Fitted();
    return f != nullptr ? f->traitName : m_trait.m_strTrait;
}

std::string CModelSaveOwner::CovariateText() const {
    const CModelSession::FittedModel* f = m_model.Fitted();
    return f != nullptr ? f->covariateName : m_trait.m_strCovariate;
}

std::unique_ptr<ModelDescription> CModelSaveOwner::Describe(const std::string& name) {
    return m_model.BuildModelDescription(name, nullptr);
}

CVarCompSaveOwner::CVarCompSaveOwner(CVarCompModel& model)
    : CModelSaveOwner(model, model.m_trait, kVarComp), m_vc(model) {}

const ParamRow* CVarCompSaveOwner::Rows() const {
    if (const CModelSession::FittedModel* f = m_vc.Fitted()) return f->rows.data();
    return m_vc.m_pPanel != nullptr ? m_vc.m_pPanel->m_rows.data() : m_vc.m_rows.data();
}

std::vector<float> CVarCompSaveOwner::ResultBlock() const { return m_vc.SavedResultBlock(); }

std::string CVarCompSaveOwner::ParameterText() {
    return m_vc.m_pPanel != nullptr ? m_vc.m_pPanel->FormatParameters() : std::string();
}

std::vector<float> CVarCompSaveOwner::DesignedPhenotype() const { return m_vc.SavedPhenotype(); }

}  // namespace orv
