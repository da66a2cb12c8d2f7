// The bivariate variance-component windows without their windows: the trait pane (the
// first trait's univariate model) and the model pane (the second trait's univariate model,
// the bivariate correlations and the run buttons) of the plain window (analysis code 11)
// and of the quasi window (code 17), and the staged run that one Run starts:
//
//   plain:  first trait 9, its errors 10; second trait 9, its errors 10; bivariate 11, its
//           errors 12
//   quasi:  first trait 15; second trait 15; bivariate 11 (14 parameters)
//
// Each stage is a run of its pane's panel; its end handler (on the user-interface thread)
// keeps the stage's model as a results-table column and starts the next stage at once, so
// the application's maximisation flag, set again by each stage, lets no other window start
// between stages. One Run ends exactly once, to the pane of the stage that ended it, and
// the window is idle again (Run enabled, Cancel disabled, not running). The work arrays of
// the panes are never changed by a run: the bivariate stage's trait, covariate and mask are
// the run's own inputs.
#pragma once
#include <array>
#include <functional>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/modelsaveowner.h"
#include "models/varcompmodel.h"
#include "optim/runinputs.h"
#include "results/archtables.h"

namespace orv {

class CVCBivarChain;
class COptim;

// What a pane of either window keeps of its univariate stage.
struct VCBivarPaneState {
    std::array<double, 60> m_adEstimates{};       // the optimiser's 60 values after the stage
    std::unique_ptr<Arch_column> m_pUnivarColumn;  // the stage's model (owned until Save)
    std::vector<float> m_extraValues;             // the run's per-individual output column
};

// A pane as the staged run drives it.
class IVCBivarPane {
public:
    virtual ~IVCBivarPane() = default;
    virtual CVarCompModel& Session() = 0;
    virtual VCBivarPaneState& State() = 0;
    // The run's refusal (trait statistics), said; true when refused.
    virtual bool Refuses() = 0;
    // The session's inputs of a univariate run; false when nothing may start (said).
    virtual bool BuildStageInputs(RunInputs& inputs) = 0;
    // The session's own end handling (messages and buttons) and progress read-outs.
    virtual void SessionOptimDone(int wParam, int32_t status) = 0;
    virtual void SessionProgress(double lnL, int32_t iteration) = 0;
    // The window's staged run, or null once it is gone.
    virtual void SetChain(CVCBivarChain* chain) = 0;
};

template <class Base>
class CVCBivarPaneOf : public Base, public IVCBivarPane {
public:
    using Base::Base;
    CVCBivarChain* m_pChain = nullptr;  // the window's staged run (the model pane's)

    CVarCompModel& Session() override { return *this; }
    VCBivarPaneState& State() override { return m_state; }
    bool Refuses() override;
    bool BuildStageInputs(RunInputs& inputs) override { return this->BuildRunInputs(inputs); }
    void SessionOptimDone(int wParam, int32_t status) override { Base::OnOptimDone(wParam, status); }
    void SessionProgress(double lnL, int32_t iteration) override { Base::OnRunProgress(lnL, iteration); }
    void SetChain(CVCBivarChain* chain) override { m_pChain = chain; }

    void OnOptimDone(int wParam, int32_t status) override;

    VCBivarPaneState m_state;

protected:
    void OnRunProgress(double lnL, int32_t iteration) override;
    // The window's Save takes the three variants its staged run prepared as each stage
    // ended (the run's own); a pane keeps no record of its own stage beside them.
    bool KeepsFittedModel() const override { return false; }
};

// The controls the trait panes hide (their window lays out what stays).
inline constexpr std::array<int, 13> kVCTraitPaneHidden = {1283, 1271, 1354, 1357, 1284, 1358, 1109,
                                                           1110, 1111, 1104, 1080, 1105, 1106};
inline constexpr std::array<int, 13> kQVCTraitPaneHidden = {1283, 1271, 1354, 1357, 1109, 1110, 1111,
                                                            1104, 1080, 1105, 1106, 1114, 1082};

// The trait panes: the first trait's univariate model (code 9, or 15 in the quasi window).
class CVCBivarTraitModel : public CVCBivarPaneOf<CVarCompModel> {
public:
    using CVCBivarPaneOf::CVCBivarPaneOf;
    bool InitModel() override;
};
class CQuasiVCBivarTraitModel : public CVCBivarPaneOf<CQuasiVCModel> {
public:
    using CVCBivarPaneOf::CVCBivarPaneOf;
    bool InitModel() override;
};

// The staged run of one window over its trait pane T and model pane M.
class CVCBivarChain {
public:
    static constexpr const char* kMsgNoDat = "Insufficient memory for array DAT!";
    static constexpr const char* kMsgNoTdat = "Insufficient memory for array TDAT!";
    enum Stage { kIdle, kFirst, kFirstErrors, kSecond, kSecondErrors, kBivariate, kBivariateErrors };

    CVCBivarChain(bool quasi, IVCBivarPane& trait, IVCBivarPane& model);

    // Run of the model pane: the checks of both panes, then stage 1.
    void Run();
    // Cancel of the model pane: the running pane's run is asked to stop.
    void Stop();
    bool Active() const { return m_stage != kIdle; }
    Stage CurrentStage() const { return m_stage; }
    bool IsRunning() const { return m_bRunning != 0; }

    // A stage's end, from either pane's panel.
    void OnStageEnd(IVCBivarPane& pane, int wParam, int32_t status);
    void OnProgress(IVCBivarPane& pane, double lnL, int32_t iteration);

    // ---- The bivariate stage's data (public for the tests)
    struct BivariateData {
        std::vector<float> dat, tdat;  // the two traits' values as the bivariate run reads them
        std::vector<int32_t> mask;     // the union of the two panes' pedigree masks
        std::vector<int32_t> twinCodes;
        int32_t twinPairs = 0;
    };
    // 0 with data filled, 1 refused (said).
    int PrepareBivariate(BivariateData& data);
    // Twin pairs of the model pane's twins trait among the children measured in either
    // vector; fills codes (N entries) and allTwins. 0 without a twins trait (codes untouched).
    int32_t CountBivariateTwinPairs(const std::vector<float>& dat, const std::vector<float>& tdat,
                                    std::vector<int32_t>& codes, int32_t& allTwins);

    // The quasi window's observed values: the first trait's as loaded in T (0..N-1) and the
    // second's as loaded in M (N..2N-1).
    std::vector<float> m_observed;
    int32_t m_tStart = 0;

protected:
    // Room for n floats; false when it cannot be had (the tests make it fail).
    virtual bool Allocate(std::vector<float>& v, size_t n);

private:
    bool StartStage(IVCBivarPane& pane, Stage stage, int32_t runType, RunInputs inputs,
                    const std::function<void(COptim&)>& adjust = {});
    bool StartUnivariate(IVCBivarPane& pane, Stage stage);
    bool StartErrors(IVCBivarPane& pane, Stage stage);
    void StartSecond();
    void StartBivariate();
    // The column of pane P (name = trait "(" covariates ")"), rows out of the model marked.
    std::unique_ptr<Arch_column> MakeColumn(IVCBivarPane& pane, const std::string& name, std::initializer_list<int> outRows);
    void KeepEstimates(IVCBivarPane& pane);
    void End(IVCBivarPane& pane, int32_t result);
    int32_t BivariateCode() const { return m_bQuasi ? kCodeQuasiVCBivariate : kCodeVCBivariate; }
    int32_t UnivariateRun() const;

    bool m_bQuasi;
    IVCBivarPane& T;
    IVCBivarPane& M;
    Stage m_stage = kIdle;
    int32_t m_bRunning = 0;
    int32_t m_nLastRepaint = -1000;

public:
    std::unique_ptr<Arch_column> m_pBivarColumn;  // the bivariate model (owned until Save)
};

// What a model pane's window asks of its logic, whichever window it is.
class IVCBivarWindowModel {
public:
    virtual ~IVCBivarWindowModel() = default;
    virtual void RunStages() = 0;
    virtual void StopStages() = 0;
    virtual void TwinsChanged() = 0;
    virtual void SampleChanged() = 0;
    virtual bool StagesRunning() const = 0;
    virtual std::unique_ptr<ISaveTableOwner> SaveOwner() = 0;
    virtual CVCBivarChain& StageChain() = 0;
};

// The model panes: the second trait's univariate model, the bivariate parameters, Run,
// Cancel and Save. Their Twins and Sample lists set the trait pane's words 13 and 8 too
// (the plain window's Total variance its word 11).
template <class Base>
class CVCBivarModelOf : public CVCBivarPaneOf<Base>, public IVCBivarWindowModel {
public:
    CVCBivarModelOf(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls, IVCBivarPane& trait,
                    bool quasi);
    bool InitModel() override;
    // Run and Cancel of the window (they replace the session's single run).
    void OnRun() { m_chain->Run(); }
    void OnStopRun() { m_chain->Stop(); }
    void OnTwinsChanged();
    void OnSampleChanged();
    void OnTotalVarianceChanged() override;

    CVCBivarChain& Chain() { return *m_chain; }
    IVCBivarPane& TraitPane() { return m_traitPane; }
    bool IsRunning() const { return m_chain->IsRunning(); }

    // Save in Table's view of the window: the first pane's trait, the model pane's
    // settings, the three columns of the last run.
    std::unique_ptr<ISaveTableOwner> MakeSaveOwner();

    // IVCBivarWindowModel
    void RunStages() override { OnRun(); }
    void StopStages() override { OnStopRun(); }
    void TwinsChanged() override { OnTwinsChanged(); }
    void SampleChanged() override { OnSampleChanged(); }
    bool StagesRunning() const override { return IsRunning(); }
    std::unique_ptr<ISaveTableOwner> SaveOwner() override { return MakeSaveOwner(); }
    CVCBivarChain& StageChain() override { return *m_chain; }

protected:
    IVCBivarPane& m_traitPane;
    std::unique_ptr<CVCBivarChain> m_chain;
};

using CVCBivarModel = CVCBivarModelOf<CVarCompModel>;
using CQuasiVCBivarModel = CVCBivarModelOf<CQuasiVCModel>;

}  // namespace orv
