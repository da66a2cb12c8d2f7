// The triangle-matrix model (analysis code 18, template 565): the nested series of
// variance-component models of two or three traits, fitted one after the other by the
// library and compared by likelihood-ratio tests. The trait combo, the single-covariate
// combo and the covariate-mode combo become the first, second and third trait ("none" for
// two traits); the sex-effect list becomes the "MP Priority". Before a run the traits are
// standardised into one matrix, checked for near-copies and linear dependence, and the run
// gets a result buffer of 16 floats a fitted model.
#pragma once
#include <string>
#include <vector>

#include "models/varcompmodel.h"

namespace orv {

class CTriangleVCModel : public CVarCompModel {
public:
    static constexpr int kResultWidth = 16;  // VESKU_TRIANGLE_COLUMNS
    static constexpr const char* kMsgNothingFitted = "No model of the series was fitted: nothing to save !";
    // Why a series ended early: result 3, 4 or 5 names the first, second or third trait.
    static std::string NoFamilialComponentMessage(const std::string& trait) {
        return "The series of models ended: trait " + trait + " shows no familial component !";
    }
    static const std::vector<const char*>& PriorityNames();

    CTriangleVCModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);

    bool InitModel() override;
    void SetParameterNames() override;
    int PrepareCovariates() override;
    // Any of the three trait combos: the traits are taken again.
    void OnTraitChanged() override { OnTraitsChanged(); }
    void OnCovariateChanged() override { OnTraitsChanged(); }
    void OnCovariateModeChanged() override { OnTraitsChanged(); }
    void OnTraitsChanged();

    // The chosen traits' keys (two or three).
    std::vector<int32_t> TraitKeys() const;
    const std::vector<float>& ResultBlock() const { return m_result; }
    std::vector<float> SavedResultBlock() const override { return m_result; }
    // Save takes a whole series only: one that ended early has no model to store.
    void OnSave() override;

protected:
    std::optional<std::string> RunRefusal() override { return std::nullopt; }
    bool BuildRunInputs(RunInputs& inputs) override;
    void OnOptimDone(int wParam, int32_t status) override;
    // Only a whole series can be saved.
    bool SaveAfterRun(int wParam, int32_t status) const override;

private:
    std::vector<float> m_result;  // 17 or 35 rows of 16 floats, the run's result buffer
};

}  // namespace orv
