// The segregation model dialog's logic (template 130) without its window: the model
// session of a segregation analysis with its trait selection (the private work arrays with
// the trait, covariate and pedigree-mask vectors), the option handlers and their enable
// rules, the statistics and defaults, the Add Trait runs and the model's description. The
// dialog (models/ui/segrmodeldlg.h) draws the controls and the panel; the logic reaches the
// controls through IDialogControls, so it runs over a control map too.
//
// The derived dialogs of the segregation family (bivariate, bi-cross-sectional, marker
// segregation, TDT) override the virtual operations, declared below in slot order.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "models/modelcontrolids.h"
#include "models/modelsession.h"
#include "models/segrdefaults.h"
#include "models/serialadd.h"
#include "models/traitselection.h"

class QWidget;

namespace orv {

// Control ids of template 130.
namespace segr_ids {
using namespace model_ids;
using namespace major_gene_ids;
inline constexpr int kFactorize = 1171;
inline constexpr int kMarkerLabel = 1168;
inline constexpr int kSecondTrait = 1069;      // the bi-cross-sectional dialog's second trait
inline constexpr int kSecondCovariate = 1082;  // and its covariate
inline constexpr int kDefaults = 1113;
}  // namespace segr_ids

// Transmission combo 1062: index 0-4 to settings word 8 (0, -1, 1, 2, 3) and back (an
// unknown code selects "Mendelian").
int32_t TransmissionCode(int index);
int TransmissionIndex(int32_t code);

// The Add Trait commands of the segregation window.
enum class AddTraitKind { PedigreeLH, Prediction, PredictionGT };

class CSegrModel : public CModelSession {
public:
    static constexpr uint32_t kTemplateId = 130;

    CSegrModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);
    ~CSegrModel() override;

    // ---- The virtual operations, in slot order (6 OnRunFinished, 16 OnRun and 17 OnSave
    // are the session's)
    virtual void SetParameterNames();                                             // 1
    virtual void ComputeTraitStatistics();                                        // 2
    virtual void SetDefaultParameters(int mode);                                  // 3
    virtual int RestoreSelections(const ModelSettings& stored);                   // 4
    virtual int InitSelections();                                                 // 5
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                            CComputeModel* serial) override;  // 7
    virtual void ResetViewParameterNames();                                       // 8
    virtual void ShowSampleCounts();                                              // 9
    virtual void ResetModelOptions();                                             // 10
    virtual bool CreateModeless(QWidget* parent) { (void)parent; return false; }  // 11
    virtual void OnDefaultParameters();                                           // 12
    virtual void OnTraitChanged();                                                // 13
    virtual void OnTransmissionChanged();                                         // 14
    virtual void OnDestroy();                                                     // 15
    virtual void OnFactorizeMarker() {}                                           // 18
    virtual void OnMarkerChanged() {}                                             // 19
    virtual void OnGenotypeDistributionChanged();                                 // 20
    virtual void OnAscertainmentChanged();                                        // 21
    virtual void OnPedigreeList();                                                // 22
    virtual void OnCovariateChanged();                                            // 23

    // ---- Handlers that are not virtual
    void OnAssortativeMatingChanged();
    void OnSexEffectChanged();
    void OnFemaleDependenceChanged();
    void OnMaleDependenceChanged();
    void OnStartModelChanged();
    void SetViewParameterNames();

    // ---- Set-up
    // The dialog's initialisation once its controls exist: the option combos, the private
    // work arrays, the selection (restored from the view when a variant is staged) and the
    // panel. False when the document has no usable work arrays.
    bool InitModel();

    // ---- Add Trait (the window's commands): names and creates the trait, points the
    // panel's output at it and sets the run type; false, with nothing started, when the
    // trait cannot be made. The caller then presses Run.
    bool PrepareAddTrait(AddTraitKind kind);

    // Serial/Add analysis of the window: the model as the window's kind of serial model
    // (the caller closes the window when it was added or replaced).
    SerialAddResult AddToSerial(SerialAddWindow window, int32_t kind);

    // The modal pedigree selection of OnPedigreeList (the default does nothing).
    virtual void RunPedigreeSelection() {}

    // ---- Members
    float m_fMissing = 1e8f;
    CTraitSelection m_trait;  // the analysed trait and its covariate
    int32_t m_nStartModel = 0;
    TraitStatistics m_stats;  // of the analysed trait over the included pedigrees

protected:
    // The session's run
    bool CanRun() const override;
    std::optional<std::string> RunRefusal() override;
    bool BuildRunInputs(RunInputs& inputs) override;
    void OnOutputColumnWritten(const COptim* optim, int32_t runType) override;
    void StoreSelection() override;
    bool KeepsFittedModel() const override { return true; }
    void KeepFittedSelection(FittedModel& fitted) const override;

    // Whether rows 37-39 start as equal transmission probabilities (the "Equal" choice).
    virtual bool TransmissionEqual() const;
    void FillOptionCombos();
    // The serial analysis's model name and start-value choice, on a Simulation document.
    void ShowSerialModel(ISerialAnalysisDoc& serial);
    void ResetRowsOutOfModel();
    // After a choice that changes the model: fresh statistics and defaults, shown in the panel.
    void RestartFromDefaults();

    // ---- Start values over a change of option. The panel is rebuilt from m_rows after
    // an option changes, and its constraints go; each row of the new model then starts at
    // the number the user typed into its cell, or else at its default. Never at a number
    // m_rows kept from an earlier model: a row released from "= mu1" would start at mu1's
    // value and all three genotype means together, where a major gene cannot split them.
    void OnPanelFilled() override;
    // Takes note of what the user typed into the panel since it was last filled (rows that
    // copy another row's value, by an equality or the additive rule, typed nothing).
    void NoteTypedNumbers();
    // Rows 0-49 of m_rows (not the transmission rows, which their code sets) take their
    // defaults or the typed numbers, without links.
    void StartFromDefaultsOrTyped();
    // A new trait or covariate: nothing typed for the old one carries over.
    void ForgetTypedNumbers();
    std::array<std::array<double, 4>, kSegregationRows> m_filled{};
    std::array<std::array<std::optional<double>, 4>, kSegregationRows> m_typed{};
};

}  // namespace orv
