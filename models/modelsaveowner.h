// A model dialog as Save in Table reads it: its owner kind, the settings words of its run,
// its trait and covariate text, and the description of its current model. One owner serves
// every model session that keeps its trait in a CTraitSelection (the segregation dialog,
// kind 0; the linkage dialog, kind 1; the variance-component dialogs, kind 2).
#pragma once
#include "results/savetable.h"

namespace orv {

class CModelSession;
class CTraitSelection;
class CVarCompModel;

class CModelSaveOwner : public ISaveTableOwner {
public:
    CModelSaveOwner(CModelSession& model, const CTraitSelection& trait, int ownerKind, bool autoSave = false)
        : m_model(model), m_trait(trait), m_nKind(ownerKind), m_bAutoSave(autoSave) {}

    int OwnerKind() const override { return m_nKind; }
    const ModelSettings& Settings() const override;
    std::string TraitName() const override;
    std::string CovariateText() const override;
    bool AutoSaveRequested() const override { return m_bAutoSave; }
    std::unique_ptr<ModelDescription> Describe(const std::string& name) override;

private:
    CModelSession& m_model;
    const CTraitSelection& m_trait;
    int m_nKind;
    bool m_bAutoSave;
};

// The univariate and quasi variance-component dialogs (kind 2): the covariate text is the
// list of the multiple covariates, or the single covariate.
class CVarCompSaveOwner : public CModelSaveOwner {
public:
    explicit CVarCompSaveOwner(CVarCompModel& model);
    // The principal phenotype's and the triangle matrix's runs are saved as several
    // variants from these: the run's rows, its result block, the panel's parameter text
    // and the combined phenotype.
    const ParamRow* Rows() const override;
    std::vector<float> ResultBlock() const override;
    std::string ParameterText() override;
    std::vector<float> DesignedPhenotype() const override;

private:
    CVarCompModel& m_vc;
};

}  // namespace orv
