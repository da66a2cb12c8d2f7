// The variance-component model dialog's logic (template 565) without its window: the model
// session of a univariate variance-component analysis (analysis code 9) with its trait
// selection, the covariate choices (one integer covariate with its dependence by sex, or up
// to five covariates of any numeric kind), the twins trait, the sample unit and the total
// variance; the names and defaults of rows 50-106, the checks before a run (components the
// sample cannot identify fixed at zero, twin pairs, collinear covariates), the run, the
// model's description and its reload from a stored variant, and Add Trait/Adjusted.
//
// It is the base of every variance-component dialog: the quasi model (CQuasiVCModel below)
// and later the principal phenotype, the triangle matrix and the bivariate panes override
// the virtual operations, declared below in slot order.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/modelcontrolids.h"
#include "models/modelsession.h"
#include "models/segrdefaults.h"
#include "models/serialadd.h"
#include "models/traitselection.h"

class QWidget;

namespace orv {

// Control ids of template 565.
namespace vc_ids {
using namespace model_ids;
inline constexpr int kCovariateLabel = 1274;
inline constexpr int kCovariatesLabel = 1272;
inline constexpr int kCovariateList = 1085;
inline constexpr int kAddCovariate = 1086;
inline constexpr int kDeleteCovariate = 1157;
inline constexpr int kSexEffect = 1355;
inline constexpr int kTwins = 1354;
inline constexpr int kCovariateMode = 1356;
inline constexpr int kSample = 1357;
inline constexpr int kTotalVariance = 1358;
inline constexpr int kTotalVarianceLabel = 1284;
inline constexpr int kTimeLabel = 1114;
inline constexpr int kTime = 1082;
}  // namespace vc_ids

// The correlation test of the multiple covariates: blocks of n values, one a covariate,
// with every individual missing in one block already missing in all. Returns the refusal
// (text; its caption is "ORV"), or nothing when the covariates may be used.
std::optional<std::string> CheckCovariateCorrelations(const std::vector<float>& blocks, size_t n,
                                                      const std::vector<std::string>& names);

class CVarCompModel : public CModelSession {
public:
    static constexpr uint32_t kTemplateId = 565;
    static constexpr int kMaxCovariates = 5;
    static constexpr const char* kMsgFinished = "Process of Optimisation is finished.";
    static constexpr const char* kMsgFinishedWithError = "Process of Optimisation is finished with error !";
    static constexpr const char* kMsgCancelled = "Process of Optimisation have been cancelled !";
    static constexpr const char* kMsgMaxCovariates = "The maximal number of covariates is 5 !";
    static constexpr const char* kMsgNoTwinPairs =
        "The number of measured twins pairs is zero! Check the trait selected as TwinsID.";
    static constexpr const char* kMsgNoMemory = "Insufficient memory for covariates!";
    static constexpr const char* kMsgLinearDependence = "Linear dependance between covariates!";
    static constexpr const char* kMsgNoDependence = "The model does not contain covariate dependence !";

    CVarCompModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);
    ~CVarCompModel() override;

    // ---- The virtual operations, in slot order (5 OnStopRun and 6 OnRun are the session's)
    virtual void SetParameterNames();                                              // 1
    virtual void SetDefaultParameters();                                           // 2
    virtual int PrepareCovariates();                                               // 3
    virtual bool CreateModeless(QWidget* parent) { (void)parent; return false; }   // 4
    virtual void OnSexEffectChanged();                                             // 7
    virtual void OnAddCovariate();                                                 // 8
    virtual void OnDeleteCovariate();                                              // 9

    // ---- Set-up: the dialog's initialisation once its controls exist (the option lists,
    // the private work arrays, the first trait and its defaults, the panel). False when the
    // document has no usable work arrays.
    virtual bool InitModel();
    // Serial/Add analysis of the host window (kind 9 by the host's table); the caller closes
    // the window when the model was added or replaced.
    SerialAddResult AddToSerial(SerialAddWindow window, int32_t kind);
    // The serial analysis's model name, on a Simulation document.
    void ShowSerialModel(ISerialAnalysisDoc& serial);
    // A MarkerSet document's model: the set's twins trait (key 10), its covariate
    // "N_Min_All" (key 20) as the one multiple covariate, singles included; the covariate
    // mode and the sample unit fixed.
    void ShowMarkerSetModel(ISerialAnalysisDoc& serial);
    static constexpr const char* kMarkerSetCovariate = "N_Min_All";
    static constexpr int32_t kMarkerSetCovariateKey = 20;
    static constexpr int32_t kMarkerSetTwinsKey = kMarkerSetTwinsValue;

    // ---- Handlers of the lists (the multi-trait models route the trait lists their own way)
    virtual void OnTraitChanged();
    virtual void OnCovariateModeChanged();
    virtual void OnCovariateChanged();
    void OnMaleDependenceChanged();
    void OnFemaleDependenceChanged();
    void OnTwinsChanged();
    virtual void OnSampleChanged();
    virtual void OnTotalVarianceChanged();

    // ---- Statistics and checks
    void ComputeTraitStatistics();
    // 1 refuses the run (said), 0 lets it start.
    int CheckRunData();
    int32_t CountMeasuredParents();
    int32_t CountTwinPairs();

    // ---- Edit/Add Trait/Adjusted: a new real trait filled by a run of the model. False
    // when nothing was made.
    bool OnAddAdjustedTrait();

    // ---- A stored variant back into the dialog: its settings and 107 rows.
    void LoadModel(const ModelSettings* stored, const ParamDef* rows);

    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                            CComputeModel* serial) override;
    void OnOptimDone(int wParam, int32_t status) override;

    // ---- What Save in Table reads of the multi-trait models (the principal phenotype, the
    // triangle matrix): the run's result block and the combined phenotype; empty otherwise.
    virtual std::vector<float> SavedResultBlock() const { return {}; }
    virtual std::vector<float> SavedPhenotype() const { return {}; }

    void ShowSampleCounts();
    void ResetModelOptions();
    void OnDestroy();

    // ---- Members
    int32_t m_nScrollY = 0, m_nLineY = 26, m_nScrollX = 0;
    std::vector<int32_t> m_twinCodes;  // per individual; empty until the twin check ran
    int32_t m_bAllTwins = 0;
    int32_t m_nSpousePairs = 0;
    double m_dMax = -1e16, m_dMin = 1e16;
    float m_fVariance = 0.0f;
    float m_fMean = 0.0f;
    std::vector<float> m_covMatrix;  // multiple covariates: one block of N values each
    int32_t m_tStart = 0;
    int32_t m_bMaskUnmeasured = 0;
    CTraitSelection m_trait;  // the analysed trait; m_strCovariate holds the covariate names
    TraitStatistics m_stats;

    // The column an Add Trait/Adjusted run fills (trait key; 0 none) and the run's buffer.
    int32_t m_nAdjustedTrait = 0;
    std::vector<float> m_adjusted;

protected:
    // The session's run
    bool CanRun() const override;
    std::optional<std::string> RunRefusal() override;
    bool BuildRunInputs(RunInputs& inputs) override;
    bool FillsOutputColumn(int32_t runType) const override;
    void OnOutputColumnWritten(const COptim* optim, int32_t runType) override;
    // Whether Save is on once a run has ended; decided before any end-of-run message shows,
    // so a box never stands in front of a Save button it is about to switch off.
    virtual bool SaveAfterRun(int wParam, int32_t status) const {
        (void)wParam;
        (void)status;
        return true;
    }
    void StoreSelection() override;
    bool KeepsFittedModel() const override { return true; }
    void KeepFittedSelection(FittedModel& fitted) const override;
    void OnRunProgress(double lnL, int32_t iteration) override;

    void FillTraitLists();
    void FillCovariateChoices(int mode);
    void ResetRowsOutOfModel();
    void BuildMask();
    // Words 14, 16 and 2-5 from the multiple-covariate list.
    void TakeCovariateList();
    // The trait vector masked by every listed covariate; the covariate names joined.
    void ApplyCovariateList();
    // Fixes a row of the panel at zero for the run.
    void FixAtZero(int row);
    // The rows the run held through their steps become fixed rows of the fitted model.
    void KeepRowsHeldByStep();
    int32_t m_nLastRepaint = -1000;
};

// The quasi-variance-component model (analysis code 15, run type 15): the trait taken as
// quantitative or as an affection status, with the affection level, the lability limit and
// six shared-variance proportions.
class CQuasiVCModel : public CVarCompModel {
public:
    CQuasiVCModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);

    bool InitModel() override;
    void SetParameterNames() override;
    void SetDefaultParameters() override;
    void OnTotalVarianceChanged() override;
};

}  // namespace orv
