// The segregation model dialog's logic (template 130) without its window: the model's
// settings and its own 107 parameter rows, the private work arrays with the trait,
// covariate and pedigree-mask vectors of the current selection, the option handlers and
// their enable rules, and the run: Run, the end of a run, Cancel, Save and the model's
// description. The dialog (models/ui/segrmodeldlg.h) draws the controls and the panel; the
// logic reaches the controls through ISegrControls, so it runs over a control map too.
//
// The derived dialogs of the segregation family (bivariate, bi-cross-sectional, marker
// segregation, TDT) override the 23 virtual operations, declared below in slot order.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "models/segrcontrols.h"
#include "models/segrdefaults.h"
#include "optim/records.h"

class QWidget;

namespace orv {

class CVesku1Doc;
class CWorkArrays;
class CParamTable;
class CComputeModel;  // a serial analysis's model (comes with the simulation documents)
struct CModelStaging;

// Control ids of template 130.
namespace segr_ids {
inline constexpr int kTrait = 1067;
inline constexpr int kCovariate = 1079;
inline constexpr int kAscertainment = 1054;
inline constexpr int kGenotypes = 1057;
inline constexpr int kAssortative = 1059;
inline constexpr int kSexEffect = 1061;
inline constexpr int kMaleDependence = 1055;
inline constexpr int kFemaleDependence = 1103;
inline constexpr int kTransmission = 1062;
inline constexpr int kMarker = 1081;
inline constexpr int kFactorize = 1171;
inline constexpr int kPedigreeList = 1068;
inline constexpr int kDefaults = 1113;
inline constexpr int kRun = 1109;
inline constexpr int kCancel = 1110;
inline constexpr int kSave = 1111;
inline constexpr int kMaskedPedigrees = 1071;
inline constexpr int kIncludedPedigrees = 1073;
inline constexpr int kMaskedIndividuals = 1072;
inline constexpr int kIncludedIndividuals = 1074;
inline constexpr int kLnL = 1080;
inline constexpr int kIteration = 1106;
inline constexpr int kLnLLabel = 1104;
inline constexpr int kIterationLabel = 1105;
inline constexpr int kPanelFrame = 1112;
inline constexpr int kModelName = 1162;
inline constexpr int kModelNameLabel = 1163;
inline constexpr int kStartModel = 1177;
inline constexpr int kStartModelLabel = 1178;
}  // namespace segr_ids

// Transmission combo 1062: index 0-4 to settings word 8 (0, -1, 1, 2, 3) and back (an
// unknown code selects "Mendelian").
int32_t TransmissionCode(int index);
int TransmissionIndex(int32_t code);

// The Add Trait commands of the segregation window.
enum class AddTraitKind { PedigreeLH, Prediction, PredictionGT };

class CSegrModel {
public:
    static constexpr uint32_t kTemplateId = 130;
    static constexpr const char* kCaption = "ORV";
    static constexpr const char* kMsgFinished = "Process of Optimisation is finished";
    static constexpr const char* kMsgFailed = "Optimisation was finished with error, test initial parameters!";

    CSegrModel();
    virtual ~CSegrModel();
    CSegrModel(const CSegrModel&) = delete;
    CSegrModel& operator=(const CSegrModel&) = delete;

    // ---- The 23 virtual operations, in slot order
    virtual void SetParameterNames();                                             // 1
    virtual void ComputeTraitStatistics();                                        // 2
    virtual void SetDefaultParameters(int mode);                                  // 3
    virtual int RestoreSelections(const ModelSettings& stored);                   // 4
    virtual int InitSelections();                                                 // 5
    virtual void OnRunFinished() {}                                               // 6
    virtual std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                                    CComputeModel* serial);  // 7
    virtual void ResetViewParameterNames();                                       // 8
    virtual void ShowSampleCounts();                                              // 9
    virtual void ResetModelOptions();                                             // 10
    virtual bool CreateModeless(QWidget* parent) { (void)parent; return false; }  // 11
    virtual void OnDefaultParameters();                                           // 12
    virtual void OnTraitChanged();                                                // 13
    virtual void OnTransmissionChanged();                                         // 14
    virtual void OnDestroy();                                                     // 15
    virtual void OnRun();                                                         // 16
    virtual void OnSave();                                                        // 17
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
    // Cancel: asks the run to stop. The running flags stay set until the run's end.
    void OnStopRun();
    // The end of a run (on the user-interface thread): wParam 0 after a run, 1 when the
    // worker ran nothing; status the run's status word.
    void OnOptimDone(int wParam, int32_t status);
    // The panel's owner is this dialog (kind 0); the panel is made or its rows selected again.
    void ShowParamTable();
    void SetViewParameterNames();

    // ---- Set-up
    // Connects the panel (not owned): owner rows, staging record and the run callbacks.
    void AttachPanel(CParamTable* panel);
    // The dialog's initialisation once its controls exist: the option combos, the private
    // work arrays, the selection (restored from the view when a variant is staged) and the
    // panel. False when the document has no usable work arrays.
    bool InitModel();

    // ---- Add Trait (the window's commands): names and creates the trait, points the
    // panel's output at it and sets the run type; false, with nothing started, when the
    // trait cannot be made. The caller then presses Run.
    bool PrepareAddTrait(AddTraitKind kind);

    // ---- What the window does for the logic (the dialog overrides them)
    // Makes the panel's window in frame 1112; the default selects the panel's rows.
    virtual void CreatePanelWindow();
    virtual bool PanelWindowExists() const { return m_bPanelMade; }
    virtual void RepaintPanel() {}
    virtual void RepaintDialog() {}
    // The modal pedigree selection of OnPedigreeList (the default does nothing).
    virtual void RunPedigreeSelection() {}
    // The views of the document are told that it changed (new trait column).
    virtual void UpdateDocumentViews();

    // ---- Members, in declaration order
    CModelStaging* m_pView = nullptr;  // the sample view's staged model; not owned
    CVesku1Doc* m_pDoc = nullptr;      // not owned
    ModelSettings m_settings;
    double m_dMax = -1e16, m_dMin = 1e16;
    float m_fVariance = 0.0f;
    float m_fMean = 0.0f;
    float m_fMissing = 1e8f;
    std::unique_ptr<CWorkArrays> m_pWork;  // private work arrays; owned
    std::string m_strTrait;
    std::string m_strCovariate = "none";
    int32_t m_nTraitKey = 0;
    int32_t m_nStartModel = 0;
    CComputeModel* m_pComputeModel = nullptr;  // not owned
    int32_t m_bNoPanel = 0;
    CParamTable* m_pPanel = nullptr;           // the panel (its window belongs to the dialog)
    std::array<ParamRow, kParamRows> m_rows;
    std::string m_strModelName;
    ISegrControls* m_pControls = nullptr;
    TraitStatistics m_stats;
    // The column an Add Trait run fills: trait key and kind (0 none, 1 real, 2 genotype).
    int32_t m_nOutputTrait = 0;
    int32_t m_nOutputKind = 0;

protected:
    ISegrControls& C() { return *m_pControls; }
    const ISegrControls& C() const { return *m_pControls; }
    void FillOptionCombos();
    void ResetRowsOutOfModel();
    // After a choice that changes the model: fresh statistics and defaults, shown in the panel.
    void RestartFromDefaults();
    // Loads trait key into the private trait vector (all missing without a trait).
    void LoadTraitVector(int32_t key);
    void HandOverSelection();
    void StoreSelectionInView();
    void WriteOutputColumn();
    void ClearDocumentVectors();
    void AbandonRun();
    bool m_bPanelMade = false;
};

}  // namespace orv
