/*
 * Runs a bivariate variance-component analysis as a chain of separate optimiser runs over two
 * panes, each of which is a full univariate session. Each pane's end and progress handlers go to
 * the shared CVCBivarChain whenever it is active. The chain then decides the next stage from
 * m_stage and starts it through the same StartStage path. Each stage's results go into the pane's
 * VCBivarPaneState or into the chain's m_pBivarColumn and m_observed. PrepareBivariate combines
 * them into the inputs of the bivariate run, and End sets the codes, run types and buttons back so
 * that only Save reflects what was done.
 */
#include "models/vcbivarmodel.h"

#include <algorithm>
#include <ctime>
#include <new>
#include <type_traits>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/bivarmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

using namespace vc_ids;

namespace {

// Missing values are coded at or above kMissingInt, so anything below it counts as a measured
// value.
bool Measured(float v) { return v < static_cast<float>(kMissingInt); }

// Whole seconds, truncated to 32 bits. Only differences between two calls are used, as elapsed
// times.
int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

// A negative individual count is clamped to 0, so the vector sizes built from it can never wrap to
// a huge size_t.
size_t Individuals(const CVarCompModel& s) { return static_cast<size_t>(std::max(s.Doc().m_nIndividuals, 0)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// The panes

template <class Base>
bool CVCBivarPaneOf<Base>::Refuses() {
    // A refusal, when there is one, is shown to the user here, so callers only need to check the
    // boolean.
    if (auto refusal = this->RunRefusal()) {
        MessageBox(*refusal, CModelSession::kCaption, MB_OK);
        return true;
    }
    return false;
}

template <class Base>
void CVCBivarPaneOf<Base>::OnOptimDone(int wParam, int32_t status) {
    // While the chain is in a stage, the end of a run belongs to the chain, which starts the next
    // stage. Otherwise, for example when the panel is used without the chain, the base session
    // handles it as an ordinary single run.
    if (m_pChain != nullptr && m_pChain->Active())
        m_pChain->OnStageEnd(*this, wParam, status);
    else
        Base::OnOptimDone(wParam, status);
}

template <class Base>
void CVCBivarPaneOf<Base>::OnRunProgress(double lnL, int32_t iteration) {
    // Progress is routed the same way as the run end. The chain picks which pane's read-outs to
    // update.
    if (m_pChain != nullptr && m_pChain->Active())
        m_pChain->OnProgress(*this, lnL, iteration);
    else
        Base::OnRunProgress(lnL, iteration);
}

// Explicit instantiations, because the template members are defined in this file rather than in
// the header.
template class CVCBivarPaneOf<CVarCompModel>;
template class CVCBivarPaneOf<CQuasiVCModel>;

// The base initialisation runs first, and the pane's listed controls are hidden only afterwards.
// The base result is returned unchanged.
bool CVCBivarTraitModel::InitModel() {
    const bool usable = CVCBivarPaneOf::InitModel();
    for (int id : kVCTraitPaneHidden) C().Show(id, false);
    return usable;
}

// Same as the plain trait pane, using the quasi window's list of hidden controls.
bool CQuasiVCBivarTraitModel::InitModel() {
    const bool usable = CVCBivarPaneOf::InitModel();
    for (int id : kQVCTraitPaneHidden) C().Show(id, false);
    return usable;
}

// The chain is created here and shared by both panes. The model pane stores it in its own
// m_pChain, and the trait pane receives it through SetChain. Both handler overrides therefore
// reach the same stage state.
template <class Base>
CVCBivarModelOf<Base>::CVCBivarModelOf(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls,
                                       IVCBivarPane& trait, bool quasi)
    : CVCBivarPaneOf<Base>(doc, staging, controls),
      m_traitPane(trait),
      m_chain(std::make_unique<CVCBivarChain>(quasi, trait, *this)) {
    this->m_pChain = m_chain.get();
    trait.SetChain(m_chain.get());
}

template <class Base>
bool CVCBivarModelOf<Base>::InitModel() {
    const bool usable = Base::InitModel();
    // The code is chosen at compile time from Base. It is written to the session, and to the panel
    // when one exists, so that all three agree.
    const int32_t code = std::is_same_v<Base, CQuasiVCModel> ? kCodeQuasiVCBivariate : kCodeVCBivariate;
    this->m_settings.SetCode(code);
    if (this->m_pPanel != nullptr) {
        this->m_pPanel->m_settings.SetCode(code);
        this->m_pPanel->m_nRunType = code;
    }
    // Cancel stays disabled until Run has actually started the first stage.
    this->C().Enable(kCancel, false);
    this->ShowParamTable();
    return usable;
}

template <class Base>
void CVCBivarModelOf<Base>::OnTwinsChanged() {
    // While the chain runs, the change goes neither to the session nor to the trait pane.
    if (IsRunning()) return;
    Base::OnTwinsChanged();
    // The trait pane takes the model pane's twins code, so both univariate runs use the same twins
    // trait.
    m_traitPane.Session().m_settings.Vc().twins = this->m_settings.Vc().twins;
}

template <class Base>
void CVCBivarModelOf<Base>::OnSampleChanged() {
    if (IsRunning()) return;
    Base::OnSampleChanged();
    // The trait pane's own (hidden) list follows, so its mask follows the sample unit too.
    CVarCompModel& t = m_traitPane.Session();
    // The hidden list is given the same selection, and its handler then runs, so the trait pane
    // rebuilds its own mask.
    t.C().SetCurSel(kSample, this->C().GetCurSel(kSample));
    t.OnSampleChanged();
}

template <class Base>
void CVCBivarModelOf<Base>::OnTotalVarianceChanged() {
    if (IsRunning()) return;
    Base::OnTotalVarianceChanged();
    // The quasi panes' word 11 is each pane's own "Consider trait as".
    if constexpr (!std::is_same_v<Base, CQuasiVCModel>) {
        CVarCompModel& t = m_traitPane.Session();
        t.C().SetCurSel(kTotalVariance, this->C().GetCurSel(kTotalVariance));
        t.OnTotalVarianceChanged();
    }
}

namespace {

// The save table sees the model pane's settings together with the trait pane's trait. The three
// columns are moved out only when all three exist.
class CVCBivarSaveOwner : public CModelSaveOwner {
public:
    CVCBivarSaveOwner(CVarCompModel& model, CVarCompModel& trait, CVCBivarChain& chain, VCBivarPaneState& first,
                      VCBivarPaneState& second)
        : CModelSaveOwner(model, trait.m_trait, kVarComp),
          m_model(model),
          m_chain(chain),
          m_first(first),
          m_second(second) {}
    const ModelSettings* SecondPaneSettings() const override { return &m_model.m_settings; }
    bool HasBivariateVariants() const override {
        return m_first.m_pUnivarColumn && m_second.m_pUnivarColumn && m_chain.m_pBivarColumn;
    }
    std::array<std::unique_ptr<Arch_column>, 3> TakeBivariateVariants() override {
        // After one take, the moved-from pointers are null, so a second take finds
        // HasBivariateVariants false and returns an empty array.
        if (!HasBivariateVariants()) return {};
        return {std::move(m_first.m_pUnivarColumn), std::move(m_second.m_pUnivarColumn),
                std::move(m_chain.m_pBivarColumn)};
    }

private:
    CVarCompModel& m_model;
    CVCBivarChain& m_chain;
    VCBivarPaneState& m_first;
    VCBivarPaneState& m_second;
};

}  // namespace

template <class Base>
std::unique_ptr<ISaveTableOwner> CVCBivarModelOf<Base>::MakeSaveOwner() {
    // The first variant is the trait pane's state and the second is this model pane's state.
    return std::make_unique<CVCBivarSaveOwner>(*this, m_traitPane.Session(), *m_chain, m_traitPane.State(), this->m_state);
}

template class CVCBivarModelOf<CVarCompModel>;
template class CVCBivarModelOf<CQuasiVCModel>;

// ---------------------------------------------------------------------------------------
// The staged run

CVCBivarChain::CVCBivarChain(bool quasi, IVCBivarPane& trait, IVCBivarPane& model)
    : m_bQuasi(quasi), T(trait), M(model) {}

int32_t CVCBivarChain::UnivariateRun() const { return m_bQuasi ? kRunQuasiVC : kRunVarComp; }

// The vector is filled with missing values. Running out of memory becomes a false return instead
// of an exception, and tests can override this method to force that failure.
bool CVCBivarChain::Allocate(std::vector<float>& v, size_t n) {
    try {
        v.assign(n, kMissingFloat);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CVCBivarChain::Run() {
    CVarCompModel& m = M.Session();
    CVarCompModel& t = T.Session();
    // Without panels or work arrays nothing can run, and the function returns without a message.
    if (m.m_pPanel == nullptr || t.m_pPanel == nullptr || m.Doc().Work_Array == nullptr ||
        m.m_trait.m_pWork == nullptr || t.m_trait.m_pWork == nullptr)
        return;
    // Nothing of a running model is checked or changed: the busy test first, then the checks
    // of both panes (the twin pairs, collinear covariates).
    if (g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, CModelSession::kCaption, MB_OK);
        return;
    }
    // Both panes start on the sample's first trait: a bivariate model of one trait with
    // itself has no second trait to correlate, and the library would fail on it only after
    // both univariate runs.
    if (m.m_trait.m_nTraitKey == t.m_trait.m_nTraitKey) {
        MessageBox(CBivarRunModel::kMsgSameTrait, std::string(), MB_OK);
        return;
    }
    // A nonzero CheckRunData result refuses the run; that function reports its own reason.
    if (m.CheckRunData() != 0 || t.CheckRunData() != 0) return;
    if (M.Refuses() || T.Refuses()) return;
    // The old bivariate column is dropped so Save cannot offer a stale result. A repaint stamp of
    // -1000 makes the first progress call repaint, since e - (-1000) >= 2.
    m_pBivarColumn.reset();
    m_tStart = Now();
    m_nLastRepaint = -1000;
    m.C().SetControlText(kTime, "");
    // The quasi window keeps the first trait's loaded values in the first half. For example, with
    // N = 100 and dat of size 80, entries 0..79 are copied and 80..199 stay missing until
    // StartSecond fills the second half.
    if (m_bQuasi) {
        const size_t N = Individuals(m);
        m_observed.assign(2 * N, kMissingFloat);
        const std::vector<float>& first = t.m_trait.m_pWork->dat;
        std::copy_n(first.begin(), std::min(N, first.size()), m_observed.begin());
    }
    // The running flag is set before the first stage starts and is cleared if that start fails.
    // The buttons change only after the start succeeds.
    m_bRunning = 1;
    if (!StartUnivariate(T, kFirst)) {
        m_bRunning = 0;
        m_stage = kIdle;
        return;
    }
    m.C().Enable(kRun, false);
    m.C().Enable(kSave, false);
    m.C().Enable(kCancel, true);
}

void CVCBivarChain::Stop() {
    // The first pass prefers a pane whose panel is running while the optimiser is busy. The second
    // pass stops any pane whose panel is still running. At most one pane is stopped, and the
    // buttons are reset at once.
    for (IVCBivarPane* p : {&T, &M}) {
        CParamTable* panel = p->Session().m_pPanel;
        if (panel != nullptr && panel->IsRunning() && g_bOptimBusy.load() != 0) {
            panel->StopRun();
            M.Session().C().Enable(kCancel, false);
            M.Session().C().Enable(kRun, true);
            return;
        }
    }
    // Not yet inside the library: the stop still reaches the pane that runs.
    for (IVCBivarPane* p : {&T, &M}) {
        CParamTable* panel = p->Session().m_pPanel;
        if (panel != nullptr && panel->IsRunning()) {
            panel->StopRun();
            M.Session().C().Enable(kCancel, false);
            M.Session().C().Enable(kRun, true);
            return;
        }
    }
}

// The order is: active panel, run type, settings, then stage. PrepareRun builds the optimiser from
// the inputs, and adjust then changes that optimiser before ReleaseRun starts it, so adjusted
// values are not overwritten by preparation.
bool CVCBivarChain::StartStage(IVCBivarPane& pane, Stage stage, int32_t runType, RunInputs inputs,
                               const std::function<void(COptim&)>& adjust) {
    CVarCompModel& s = pane.Session();
    CParamTable* panel = s.m_pPanel;
    if (panel == nullptr) return false;
    s.Staging().activePanel = panel;
    panel->m_nRunType = runType;
    panel->SetSettings(s.m_settings);
    m_stage = stage;
    if (!panel->PrepareRun(std::move(inputs))) return false;
    if (adjust && panel->m_pOptim) adjust(*panel->m_pOptim);
    panel->ReleaseRun();
    return true;
}

// The run writes its per-individual adjusted trait into the pane's m_extraValues, which holds N
// entries preset to missing. PrepareBivariate later reads it. The pointer refers to that vector's
// storage, so the vector must not be reallocated while the stage runs.
bool CVCBivarChain::StartUnivariate(IVCBivarPane& pane, Stage stage) {
    RunInputs in;
    if (!pane.BuildStageInputs(in)) return false;
    VCBivarPaneState& st = pane.State();
    const size_t N = Individuals(pane.Session());
    if (!Allocate(st.m_extraValues, N)) return false;
    in.adjustedTraitOutput = st.m_extraValues.data();
    return StartStage(pane, stage, UnivariateRun(), std::move(in));
}

bool CVCBivarChain::StartErrors(IVCBivarPane& pane, Stage stage) {
    RunInputs in;
    if (!pane.BuildStageInputs(in)) return false;
    CVarCompModel& s = pane.Session();
    // Every component's step is the pane's own default step; the flags and links stay the
    // panel's.
    return StartStage(pane, stage, kRunVarCompErr, std::move(in), [&s](COptim& o) {
        // Parameter rows from 50 upward map to optimiser slots from 0 upward (row 53 becomes slot
        // 3). The loop stops at whichever of kParamRows or kSlots60 comes first. Slots whose
        // estimate flag is 0 are marked '*'.
        for (int r = 50; r < kParamRows && r - 50 < kSlots60; ++r) {
            const size_t slot = static_cast<size_t>(r - 50);
            o.m_steps60[slot] = s.m_rows[static_cast<size_t>(r)].defStep;
            o.m_marks[slot] = o.m_estimate[slot] == 0 ? '*' : ' ';
        }
    });
}

namespace {
// The bivariate runs' 60-slot set: the first trait's estimates as values, the second's as
// steps (the optimiser took its parameters before it took the run's inputs).
void LoadUnivariateEstimates(COptim& o) {
    // Only as many entries as both vectors hold are copied. Slots beyond a shorter vector keep
    // what the optimiser already had.
    const std::vector<double>& first = o.m_inputs.firstTraitValues;
    const std::vector<double>& second = o.m_inputs.secondTraitValues;
    for (size_t s = 0; s < o.m_values60.size(); ++s) {
        if (s < first.size()) o.m_values60[s] = first[s];
        if (s < second.size()) o.m_steps60[s] = second[s];
    }
}
}  // namespace

// Returns null when the session cannot describe its model. Rows listed in outRows get position -1,
// and the shown rows are recomputed only when at least one row was listed.
std::unique_ptr<Arch_column> CVCBivarChain::MakeColumn(IVCBivarPane& pane, const std::string& name,
                                                       std::initializer_list<int> outRows) {
    auto d = pane.Session().BuildModelDescription(name, nullptr);
    if (!d) return nullptr;
    auto col = std::make_unique<Arch_column>();
    col->SetModel(*d);
    col->SetName(name);
    for (int r : outRows) col->m_rows[static_cast<size_t>(r)].position = -1;
    if (outRows.size() != 0) col->UpdateShownRows();
    return col;
}

// Copies the finished optimiser's values into the pane state, where StartBivariate later reads
// them as first or second trait estimates.
void CVCBivarChain::KeepEstimates(IVCBivarPane& pane) {
    CParamTable* panel = pane.Session().m_pPanel;
    if (panel == nullptr || !panel->m_pOptim) return;
    const auto& v = panel->m_pOptim->m_runValues60;
    std::copy(v.begin(), v.end(), pane.State().m_adEstimates.begin());
}

namespace {
// For example, trait "BMI" with covariate "age" gives "BMI(age)".
std::string ColumnName(const CVarCompModel& s) { return s.m_trait.m_strTrait + "(" + s.m_trait.m_strCovariate + ")"; }
}  // namespace

// Three cases are handled. Progress from the trait pane updates the model pane's read-outs. The
// model pane in a bivariate stage updates its own read-outs and time. The model pane in a
// univariate stage uses its session's own read-outs plus the elapsed time.
void CVCBivarChain::OnProgress(IVCBivarPane& pane, double lnL, int32_t iteration) {
    CVarCompModel& m = M.Session();
    if (&pane == &T) {
        // The first trait's read-outs are the model pane's; its elapsed time is not shown.
        m.C().SetControlText(kLnL, FormatNumber(lnL));
        m.C().SetControlText(kIteration, FormatCount4(iteration));
        // The panel is repainted about once in two seconds.
        const int32_t e = Now() - m_tStart;
        // Repaints happen when at least two seconds have passed since the last one, or when the
        // clock went backwards. With a last repaint at 4, e = 5 skips and e = 6 repaints.
        if (e - m_nLastRepaint >= 2 || e < m_nLastRepaint) {
            m_nLastRepaint = e;
            T.Session().RepaintPanel();
        }
        return;
    }
    if (m_stage == kBivariate || m_stage == kBivariateErrors) {
        // A negative iteration updates only the time.
        if (iteration >= 0) {
            m.C().SetControlText(kLnL, FormatNumber(lnL));
            m.C().SetControlText(kIteration, FormatCount4(iteration));
        }
        const int32_t e = Now() - m_tStart;
        m.C().SetControlText(kTime, FormatCount4(e));
        if (e - m_nLastRepaint >= 2 || e < m_nLastRepaint) {
            m_nLastRepaint = e;
            m.RepaintPanel();
        }
        return;
    }
    M.SessionProgress(lnL, iteration);
    m.C().SetControlText(kTime, FormatCount4(Now() - m_tStart));
}

void CVCBivarChain::OnStageEnd(IVCBivarPane& pane, int wParam, int32_t status) {
    // A worker that ran nothing ends its stage as stopped.
    const int32_t r = wParam != 0 && status == 0 ? 1 : status;
    CVarCompModel& t = T.Session();
    CVarCompModel& m = M.Session();
    pane.Session().RepaintPanel();
    switch (m_stage) {
        case kFirst:
            // A failed first run ends the chain at the trait pane. In the quasi window there are
            // no error stages, so it moves straight to the second trait.
            if (r != 0) return End(T, r);
            T.State().m_pUnivarColumn = MakeColumn(T, ColumnName(t), {});
            KeepEstimates(T);
            if (m_bQuasi) return StartSecond();
            if (!StartErrors(T, kFirstErrors)) return End(T, 1);
            return;
        case kFirstErrors:
            if (r == 0) T.State().m_pUnivarColumn = MakeColumn(T, ColumnName(t), {});
            // The column is replaced only after a successful error run. A stop ends the chain. Any
            // other status, for example 2, keeps the univariate column and moves on.
            if (r == 1) return End(T, 1);
            return StartSecond();
        case kSecond:
            if (r != 0) return End(M, r);
            M.State().m_pUnivarColumn =
                m_bQuasi ? MakeColumn(M, ColumnName(m), {87, 88, 89, 90, 91, 92}) : MakeColumn(M, ColumnName(m), {});
            KeepEstimates(M);
            if (m_bQuasi) return StartBivariate();
            if (!StartErrors(M, kSecondErrors)) return End(M, 1);
            return;
        case kSecondErrors:
            if (r == 0) M.State().m_pUnivarColumn = MakeColumn(M, ColumnName(m), {});
            if (r == 1) return End(M, 1);
            return StartBivariate();
        case kBivariate:
            if (r != 0) {
                m_pBivarColumn.reset();
                return End(M, r);
            }
            // The quasi bivariate column marks row 94 as out, and the quasi chain ends here
            // without an error stage.
            m_pBivarColumn = m_bQuasi ? MakeColumn(M, "Bivariate", {94}) : MakeColumn(M, "Bivariate", {});
            if (m_bQuasi) return End(M, 0);
            {
                // The bivariate model's standard errors: slots 0 to 6 take the rows' default steps.
                RunInputs in = m.m_pPanel->m_pOptim->m_inputs;
                const bool started =
                    StartStage(M, kBivariateErrors, kRunVCBivarError, std::move(in), [&m](COptim& o) {
                        LoadUnivariateEstimates(o);
                        // Slots 0 to 6 take the default steps of rows 87 to 93.
                        for (int i = 0; i < 7; ++i) {
                            o.m_steps[static_cast<size_t>(i)] = m.m_rows[static_cast<size_t>(87 + i)].defStep;
                            o.m_marks[static_cast<size_t>(i)] = o.m_estimate[static_cast<size_t>(i)] == 0 ? '*' : ' ';
                        }
                    });
                // If the error stage cannot start, the chain still ends with 0, so the bivariate
                // column already made stays savable.
                if (!started) return End(M, 0);
            }
            return;
        case kBivariateErrors:
            // On success, the column with errors replaces the plain bivariate column. The result
            // is passed straight to End.
            if (r == 0) m_pBivarColumn = MakeColumn(M, "Bivariate", {});
            return End(M, r);
        case kIdle: break;
    }
    (void)pane;
}

void CVCBivarChain::StartSecond() {
    CVarCompModel& t = T.Session();
    CVarCompModel& m = M.Session();
    // The first trait's optimiser goes; its column and estimates stay.
    if (t.m_pPanel != nullptr) t.m_pPanel->DeleteOptim();
    m.m_settings.SetCode(m_bQuasi ? kCodeQuasiVC : kCodeVarComp);
    if (m_bQuasi) {
        const size_t N = Individuals(m);
        const std::vector<float>& second = m.m_trait.m_pWork->dat;
        // The resize keeps the first half. For example, with N = 100, M's values go to entries
        // 100..199.
        m_observed.resize(2 * N, kMissingFloat);
        std::copy_n(second.begin(), std::min(N, second.size()), m_observed.begin() + static_cast<long>(N));
    }
    // Any failure to start is reported through End on the model pane.
    if (!StartUnivariate(M, kSecond)) End(M, 1);
}

void CVCBivarChain::StartBivariate() {
    CVarCompModel& t = T.Session();
    CVarCompModel& m = M.Session();
    // The bivariate code is set before the inputs are built, so BuildStageInputs and the panel see
    // the bivariate model.
    const int32_t code = BivariateCode();
    m.m_settings.SetCode(code);
    if (m.m_pPanel != nullptr) m.m_pPanel->m_settings.SetCode(code);
    BivariateData data;
    if (PrepareBivariate(data) != 0) return End(M, 1);
    RunInputs in;
    if (!M.BuildStageInputs(in)) return End(M, 1);
    // PrepareBivariate's vectors replace the model pane's own trait, covariate, mask and twin
    // codes, and leave the work arrays untouched.
    in.trait = std::move(data.dat);
    in.covariate = std::move(data.tdat);
    in.mask = std::move(data.mask);
    in.twinCodes = std::move(data.twinCodes);
    in.firstTraitValues.assign(T.State().m_adEstimates.begin(), T.State().m_adEstimates.end());
    in.secondTraitValues.assign(M.State().m_adEstimates.begin(), M.State().m_adEstimates.end());
    // No per-individual output is written. The quasi run gets the observed values instead.
    in.adjustedTraitOutput = nullptr;
    if (m_bQuasi) {
        in.output = m_observed;
    } else {
        in.output.clear();
        // The correlations start from the rows' default steps.
        if (m.m_pPanel != nullptr)
            for (int r = 87; r <= 93; ++r) m.m_pPanel->m_rows[static_cast<size_t>(r)].step = m.m_rows[static_cast<size_t>(r)].defStep;
    }
    // The first pane's value is added to twice the second's. For example, 1 and 0 give 1, 0 and 1
    // give 2, and 1 and 1 give 3.
    const int32_t kinds = t.m_settings.Vc().totalVariance + 2 * m.m_settings.Vc().totalVariance;
    const bool quasi = m_bQuasi;
    const bool started = StartStage(M, kBivariate, kRunVCBivariate, std::move(in), [quasi, kinds](COptim& o) {
        LoadUnivariateEstimates(o);
        // Word 11 of the quasi run: which traits are affection statuses.
        if (quasi) o.m_settings.Vc().totalVariance = kinds;
    });
    if (!started) End(M, 1);
}

int CVCBivarChain::PrepareBivariate(BivariateData& data) {
    CVarCompModel& t = T.Session();
    CVarCompModel& m = M.Session();
    const CWorkArrays& tw = *t.m_trait.m_pWork;
    const CWorkArrays& mw = *m.m_trait.m_pWork;
    // Every pedigree that either univariate run analysed.
    data.mask = mw.luk;
    for (size_t p = 0; p < data.mask.size() && p < tw.luk.size(); ++p)
        if (data.mask[p] == 1 && tw.luk[p] == 0) data.mask[p] = 0;
    const size_t N = Individuals(m);
    // Both vectors have at least N entries. The model pane's full vectors are copied in first, and
    // then the first N entries are overwritten.
    const size_t size = std::max(mw.dat.size(), N);
    if (!Allocate(data.dat, size)) {
        MessageBox(kMsgNoDat, "", MB_OK);
        return 1;
    }
    if (!Allocate(data.tdat, std::max(mw.tdat.size(), N))) {
        MessageBox(kMsgNoTdat, "", MB_OK);
        return 1;
    }
    // The rest of the vectors (the layout's second half) as the model pane loaded them.
    std::copy(mw.dat.begin(), mw.dat.end(), data.dat.begin());
    std::copy(mw.tdat.begin(), mw.tdat.end(), data.tdat.begin());
    const std::vector<float>& x1 = T.State().m_extraValues;
    const std::vector<float>& x2 = M.State().m_extraValues;
    for (size_t i = 0; i < N; ++i) {
        const float e1 = i < x1.size() ? x1[i] : kMissingFloat;
        const float e2 = i < x2.size() ? x2[i] : kMissingFloat;
        // In the quasi window, for example, an observed 2.5 with univariate output 0.7 gives 1.8.
        // In the plain window the univariate outputs themselves are the bivariate traits.
        if (m_bQuasi) {
            // The observed values less the univariate runs' outputs; a missing value stays.
            const float o1 = i < m_observed.size() ? m_observed[i] : kMissingFloat;
            const float o2 = N + i < m_observed.size() ? m_observed[N + i] : kMissingFloat;
            data.dat[i] = Measured(o1) ? o1 - e1 : kMissingFloat;
            data.tdat[i] = Measured(o2) ? o2 - e2 : kMissingFloat;
        } else {
            data.dat[i] = e1;
            data.tdat[i] = e2;
        }
    }
    int32_t allTwins = 0;
    data.twinPairs = CountBivariateTwinPairs(data.dat, data.tdat, data.twinCodes, allTwins);
    // When no twins trait could be read, the codes stay empty and the model pane's own twin codes
    // are used.
    if (data.twinCodes.empty()) data.twinCodes = m.m_twinCodes;
    return 0;
}

int32_t CVCBivarChain::CountBivariateTwinPairs(const std::vector<float>& dat, const std::vector<float>& tdat,
                                               std::vector<int32_t>& codes, int32_t& allTwins) {
    CVarCompModel& m = M.Session();
    const CWorkArrays* d = m.Doc().Work_Array.get();
    const TraitChar* twins = m.Doc().GetTrait(m.m_settings.Vc().twins);
    // Returns 0 with the codes untouched unless there are work arrays and an integer twins trait
    // whose column slot is in range and loaded.
    if (d == nullptr || twins == nullptr || twins->m_nType != TraitChar::kInteger || twins->m_nSlot < 0 ||
        twins->m_nSlot >= kMaxTraitColumns || !m.Doc().pmas[twins->m_nSlot])
        return 0;
    const int32_t* z = m.Doc().pmas[twins->m_nSlot].get();
    const size_t N = Individuals(m);
    codes.assign(N, 0);
    allTwins = 1;
    auto measured = [&](size_t i) {
        return (i < dat.size() && Measured(dat[i])) || (i < tdat.size() && Measured(tdat[i]));
    };
    int32_t n = 0;
    for (int32_t k = 0; k < d->m_nPedigrees; ++k) {
        // ins[k+1] is the offset of pedigree k, and child numbers are 1-based, so a child's index
        // is first + child - 1. icvl[k+1] up to icvl[k+2] bounds the pedigree's family records,
        // and each record advances pos by its own length.
        const int32_t first = d->ins[static_cast<size_t>(k) + 1];
        for (int32_t pos = d->icvl[static_cast<size_t>(k) + 1]; pos < d->icvl[static_cast<size_t>(k) + 2];) {
            const vesku::NuclearFamilyRecord rec{&d->ncv[static_cast<size_t>(pos)]};
            for (int a = 0; a < rec.childCount(); ++a) {
                const size_t i = static_cast<size_t>(first + rec.child(a) - 1);
                if (i >= N || !measured(i) || z[i] >= kMissingInt) continue;
                for (int b = a + 1; b < rec.childCount(); ++b) {
                    const size_t j = static_cast<size_t>(first + rec.child(b) - 1);
                    if (j >= N || !measured(j) || z[j] >= kMissingInt) continue;
                    // Two measured siblings with the same nonzero code count as one pair, so
                    // triplets coded 5, 5, 5 count 3 pairs. Any other measured pair, including
                    // codes 5 and 0, sets allTwins to 0.
                    if (z[i] == z[j] && z[i] != 0) {
                        codes[i] = codes[j] = z[i];
                        ++n;
                    } else {
                        allTwins = 0;
                    }
                }
            }
            pos += rec.length();
        }
    }
    return n;
}

void CVCBivarChain::End(IVCBivarPane& pane, int32_t result) {
    CVarCompModel& t = T.Session();
    CVarCompModel& m = M.Session();
    // The stage goes idle first, so later panel calls reach the base handlers. The model pane's
    // code and run type return to bivariate, and the trait pane's run type returns to univariate.
    m_stage = kIdle;
    m.m_settings.SetCode(BivariateCode());
    if (m.m_pPanel != nullptr) m.m_pPanel->m_settings.SetCode(BivariateCode());
    // The pane's own end: "Process of Optimisation is finished." for 0, the error message
    // for 2, nothing for a stop or unsettled errors.
    pane.SessionOptimDone(0, result);
    if (t.m_pPanel != nullptr) t.m_pPanel->m_nRunType = UnivariateRun();
    if (m.m_pPanel != nullptr) m.m_pPanel->m_nRunType = BivariateCode();
    m_bRunning = 0;
    m.C().Enable(kRun, true);
    m.C().Enable(kCancel, false);
    // Save is enabled only after a successful end that produced a bivariate column.
    m.C().Enable(kSave, result == 0 && m_pBivarColumn != nullptr);
}

}  // namespace orv
