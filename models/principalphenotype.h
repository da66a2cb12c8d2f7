// The principal phenotype's model (analysis code 14, template 565): 2 to 10 traits of the
// sample combined into the phenotype whose chosen variance component is largest. The
// variance-component dialog's covariate list becomes the list of the model's traits, filled
// from the single-covariate combo (the chooser) with Add Trait and emptied with Delete
// Trait; the sex-effect list chooses the maximised component. Before a run the listed traits
// are standardised into one matrix (the run's per-individual array) and the run gets a
// result buffer of 11 floats a trait; after a finished run the combined phenotype the
// library wrote into the run's trait vector is kept in the dialog's trait vector.
#pragma once
#include <functional>
#include <vector>

#include "models/varcompmodel.h"

namespace orv {

class CPrincipalPhenotypeModel : public CVarCompModel {
public:
    static constexpr int kMaxTraits = 10;
    static constexpr int kResultWidth = 11;  // floats a trait in the result buffer
    static constexpr const char* kMsgMaxTraits = "The maximal number of traits is 10 !";
    static constexpr const char* kMsgTooFewTraits = "Insufficient traits were choosen !";
    // The maximised components; the entry's index plus 3 is the settings value (word 14).
    static const std::vector<const char*>& ComponentNames();

    CPrincipalPhenotypeModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);

    bool InitModel() override;
    int PrepareCovariates() override;
    void OnSexEffectChanged() override;
    void OnAddCovariate() override;     // Add Trait
    void OnDeleteCovariate() override;  // Delete Trait
    void OnSampleChanged() override;
    void OnOptimDone(int wParam, int32_t status) override;

    // The listed traits' keys, in list order.
    std::vector<int32_t> ListedKeys() const;
    // What Save in Table reads: the run's result block, and the combined phenotype (one
    // value per individual) once a run has finished.
    const std::vector<float>& ResultBlock() const { return m_result; }
    std::vector<float> CombinedPhenotype() const;
    std::vector<float> SavedResultBlock() const override { return m_result; }
    std::vector<float> SavedPhenotype() const override { return CombinedPhenotype(); }

    // Whether the parameter panel is shown; the dialog shows or hides its window.
    bool PanelShown() const { return m_bPanelShown; }
    std::function<void(bool shown)> m_onShowPanel;

protected:
    std::optional<std::string> RunRefusal() override { return std::nullopt; }
    bool BuildRunInputs(RunInputs& inputs) override;

private:
    // Steps shared by Add and Delete once the list has changed.
    void TraitListChanged(bool defaults);
    void ShowPanel(bool shown);
    void EnableOptionLists(bool enable);

    std::vector<float> m_result;  // traits x 11, the run's result buffer
    bool m_bPanelShown = false;
};

}  // namespace orv
