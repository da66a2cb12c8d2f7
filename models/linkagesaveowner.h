// The model-based linkage dialog as Save in Table reads it (owner kind 1): the settings the
// run was made with, the trait and covariate of the segregation part, and the description
// of its current model.
#pragma once
#include "results/savetable.h"

namespace orv {

class CLinkageModel;

class CLinkageSaveOwner : public ISaveTableOwner {
public:
    explicit CLinkageSaveOwner(CLinkageModel& model) : m_model(model) {}

    int OwnerKind() const override { return kLinkage; }
    const ModelSettings& Settings() const override;
    std::string TraitName() const override;
    std::string CovariateText() const override;
    std::unique_ptr<ModelDescription> Describe(const std::string& name) override;

private:
    CLinkageModel& m_model;
};

}  // namespace orv
