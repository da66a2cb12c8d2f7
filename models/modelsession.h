// One model window's analysis without its window: what every model dialog does the same
// way, whatever its model. A session is made over its sample, the sample view's staged
// model and the dialog's controls (a Qt dialog, or a control map in tests); it holds the
// model's settings and its own parameter rows, drives the parameter panel, and runs the
// model:
//
//   Run:     busy check -> RunRefusal() -> BuildRunInputs() -> the panel starts the run,
//            whose optimiser takes the inputs over
//   the end: message, buttons, OnRunFinished(), the output column, OnOutputColumnWritten()
//   Cancel:  the panel asks the run to stop
//   Save:    StoreSelection(), the panel runs Save in Table (BuildModelDescription)
//
// A model's own class (CSegrModel, and the linkage, variance-component, bivariate, marker
// and transmission models after it) derives from it and overrides the hooks.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/dialogcontrols.h"
#include "optim/records.h"
#include "optim/runinputs.h"

namespace orv {

class CVesku1Doc;
class CParamTable;
class COptim;
class CWorkArrays;
class CComputeModel;  // a serial analysis's model (comes with the simulation documents)
struct CModelStaging;

// The controls in which a session shows its run: the three buttons, and the
// log-likelihood and the iteration that the run's progress reports.
struct SessionControlIds {
    int run = 0;
    int cancel = 0;
    int save = 0;
    int lnL = 0;
    int iteration = 0;
};

// What RefreshPanel does after it has given the panel the session's settings, in this order.
enum PanelRefresh : unsigned {
    kPanelSettings = 0,       // the settings only
    kPanelReset = 1u,         // every row out of the model, before the load
    kPanelLoad = 2u,          // the session's rows into the panel
    kPanelResetAfter = 4u,    // every row out of the model, after the load
    kPanelTransmission = 8u,  // the transmission code's constraints on the loaded rows
    kPanelShow = 16u,         // the rows selected again and shown (ShowParamTable)
};

class CTraitSelection;
struct SerialAddRequest;
enum class SerialAddWindow;

class CModelSession {
public:
    static constexpr const char* kCaption = "ORV";
    static constexpr const char* kMsgFinished = "Process of Optimisation is finished";
    static constexpr const char* kMsgFailed = "Optimisation was finished with error, test initial parameters!";

    // ownerKind: the panel's owner kind (0 segregation, 1 other segregation-family owner,
    // 2 variance components).
    CModelSession(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls, const SessionControlIds& ids,
                  int32_t ownerKind);
    virtual ~CModelSession();
    CModelSession(const CModelSession&) = delete;
    CModelSession& operator=(const CModelSession&) = delete;

    CVesku1Doc& Doc() const { return m_doc; }
    CModelStaging& Staging() const { return m_staging; }
    IDialogControls& C() const { return m_controls; }
    // Fills combo id with items (each item's data its index) and selects the first.
    void FillCombo(int id, std::initializer_list<const char*> items) const;

    // ---- The panel
    // Connects the panel (not owned): owner rows, staging record and the run's reports.
    void AttachPanel(CParamTable* panel);
    // The dialog goes: the panel no longer calls back.
    void DetachPanel();
    // The settings to the panel, then the steps of PanelRefresh that are asked for.
    void RefreshPanel(unsigned steps);
    // The panel's owner is this session; the panel is made or its rows selected again; the
    // run's log-likelihood and iteration are cleared.
    void ShowParamTable();

    // ---- The run
    void OnRun();
    // Cancel: asks the run to stop. The running flags stay set until the run's end.
    void OnStopRun();
    // The end of a run (on the user-interface thread): wParam 0 after a run, 1 when the
    // worker ran nothing; status the run's status word.
    virtual void OnOptimDone(int wParam, int32_t status);
    virtual void OnSave();
    // The model as the archive and the serial analysis keep it.
    virtual std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                                    CComputeModel* serial) = 0;

    // The model a plain run fitted, as it stood when the run ended. Run stays disabled
    // until Save, but the options, the panel's rows and the selection stay live; Save keeps
    // this record, so a variant's settings, rows, start values, constraints, estimates and
    // log-likelihood all belong to the one run it stores.
    struct FittedModel {
        std::weak_ptr<const COptim> optim;  // the run's optimiser; the record holds while the panel keeps it
        ModelSettings settings;
        std::array<ParamRow, kParamRows> rows;
        std::string traitName;
        std::string covariateName;
        ::CovariateStats covariateStats{};
        std::vector<int32_t> mask;  // per pedigree, 0 analysed
        // A marker model's allele groups and genotype factors (empty for the others).
        std::vector<int32_t> markerTable;
        std::vector<int32_t> markerList;
    };
    // The fitted model of the panel's optimiser; null when the panel holds none or one that
    // no finished run of this session left (a model described without a run).
    FittedModel* Fitted();
    const FittedModel* Fitted() const { return const_cast<CModelSession*>(this)->Fitted(); }
    // What a description of the model reads besides the optimiser: the fitted model's
    // settings, rows, covariate statistics and mask after a run, else the live ones given.
    struct DescribedModel {
        ModelSettings* settings = nullptr;
        ParamRow* rows = nullptr;
        ::CovariateStats* covariates = nullptr;
        int32_t* mask = nullptr;
        int32_t pedigrees = 0;
    };
    DescribedModel ModelToDescribe(ModelSettings& liveSettings, ParamRow* liveRows, CWorkArrays* liveWork);
    // The selection of a trait-selection model into the record: names, covariate
    // statistics and pedigree mask.
    static void KeepTraitSelection(const CTraitSelection& trait, const CWorkArrays* work, FittedModel& fitted);

    // ---- What the window does for the session (a dialog overrides them)
    // Makes the panel's window; the default selects the panel's rows.
    virtual void CreatePanelWindow();
    virtual bool PanelWindowExists() const { return m_bPanelMade; }
    virtual void RepaintPanel() {}
    virtual void RepaintDialog() {}
    // The views of the document are told that it changed (a new trait column).
    virtual void UpdateDocumentViews();
    // Serial/Add analysis of this window's model: the name as edited (where the dialog shows
    // one), the trait and covariate chosen, the source of its initial values.
    SerialAddRequest SerialRequest(SerialAddWindow window, int32_t kind, const CTraitSelection& trait,
                                   int32_t initSource);

    // ---- Members
    ModelSettings m_settings;
    std::array<ParamRow, kParamRows> m_rows;
    CParamTable* m_pPanel = nullptr;  // the panel (its window belongs to the dialog)
    std::string m_strModelName;
    CComputeModel* m_pComputeModel = nullptr;  // not owned
    int32_t m_bNoPanel = 0;
    // The column a run fills, per individual: trait key and kind (0 none, 1 real, 2 genotype).
    int32_t m_nOutputTrait = 0;
    int32_t m_nOutputKind = 0;

protected:
    // ---- The run's hooks, in the order a run meets them
    // Whether the session has what a run reads; nothing happens (and nothing is said) if not.
    virtual bool CanRun() const { return true; }
    // Why the run is refused (the message shown), or nothing.
    virtual std::optional<std::string> RunRefusal() { return std::nullopt; }
    // Fills in what the run reads (the session adds the output column); false: nothing
    // starts (the session has said why).
    virtual bool BuildRunInputs(RunInputs& inputs) = 0;
    // What a run reads of a selection's work arrays w: trait, covariate, proband codes, mask and
    // covariate statistics; noCovariate puts every weight of the covariate classes on value 0.
    static void TakeWorkArrays(const CWorkArrays& w, bool noCovariate, RunInputs& inputs);
    // The selection's pedigree mask stays with the sample, for a model re-opened from it.
    void KeepMaskWithSample(const CWorkArrays& w);
    // A Run that starts nothing (busy, refused, inputs not built, the run not prepared),
    // after the session has said why.
    virtual void OnRunNotStarted() {}
    // A progress report of the run (on the user-interface thread): the log-likelihood and
    // the iteration in their controls.
    virtual void OnRunProgress(double lnL, int32_t iteration);
    // The end of a run that the panel still shows as this session's, before its column.
    virtual void OnRunFinished() {}
    // Whether a successful run of that type fills the output column.
    virtual bool FillsOutputColumn(int32_t runType) const;
    // After the output column was written; the optimiser is still there.
    virtual void OnOutputColumnWritten(const COptim* optim, int32_t runType) {
        (void)optim;
        (void)runType;
    }
    // Save keeps the selection in the staged model.
    virtual void StoreSelection() {}
    // The session has just filled the panel's numbers (a model shown, a run's last values):
    // whatever differs from them later was typed by the user.
    virtual void OnPanelFilled() {}
    // At the normal end of a plain run: the sessions whose Save describes the run keep what
    // it fitted (KeepFittedModel fills the settings and rows, the hook the selection). The
    // default keeps nothing, and Save describes the dialog as it stands.
    virtual bool KeepsFittedModel() const { return false; }
    virtual void KeepFittedSelection(FittedModel& fitted) const { (void)fitted; }
    void KeepFittedModel();

    // An Add Trait run that does not happen leaves its column empty: the next Run is plain.
    void AbandonRun();
    void WriteOutputColumn();

    bool m_bPanelMade = false;
    // Cancel was asked for during the run under way (its end keeps what it showed).
    bool m_bStopAsked = false;
    std::optional<FittedModel> m_fitted;
    const SessionControlIds m_ids;
    const int32_t m_nOwnerKind;

private:
    CVesku1Doc& m_doc;
    CModelStaging& m_staging;
    IDialogControls& m_controls;
};

}  // namespace orv
