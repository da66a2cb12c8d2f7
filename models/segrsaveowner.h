// The segregation dialog as Save in Table reads it (owner kind 0): its settings, trait and
// covariate, the automatic-save request, and the description of its current model.
#pragma once
#include "results/savetable.h"

namespace orv {

class CSegrModel;

class CSegrSaveOwner : public ISaveTableOwner {
public:
    explicit CSegrSaveOwner(CSegrModel& model, bool autoSave = false) : m_model(model), m_bAutoSave(autoSave) {}

    int OwnerKind() const override { return kSegregation; }
    const ModelSettings& Settings() const override;
    std::string TraitName() const override;
    std::string CovariateText() const override;
    bool AutoSaveRequested() const override { return m_bAutoSave; }
    std::unique_ptr<ModelDescription> Describe(const std::string& name) override;

private:
    CSegrModel& m_model;
    bool m_bAutoSave;
};

}  // namespace orv
