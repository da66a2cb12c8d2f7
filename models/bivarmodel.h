// The bivariate segregation model without its windows: the three panes that formulate it
// (two trait panes of analysis code 5 and the two-locus pane of code 6, each a segregation
// dialog of template 130 with most of its controls hidden) and the run pane (template 537),
// which joins them: the joint pedigree mask and counts, the checks of the two traits, the
// 60-slot parameter set composed from the three panels, the run on the segregation
// family's worker, its progress spread over the three panels, Save and the description.
//
// The pane logic is a layer over a segregation dialog: CBivarTraitPane<CSegrModel> runs
// over a control map (CBivarTraitModel), CBivarTraitPane<CSegrModelDlg> is the window's
// pane (models/ui), and both are the same code.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "framework/core/dialogcontrols.h"
#include "models/segrmodel.h"
#include "models/serialadd.h"
#include "optim/pimodel.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "results/savetable.h"

namespace orv {

class COptim;
class CParamTable;
class CWorkArrays;

// Control ids of the second cross-section (template 130) and of the run pane (template 537).
namespace bivar_ids {
// The numbers the two templates share.
using model_ids::kCancel;
using model_ids::kIncludedPedigrees;
using model_ids::kIteration;
using model_ids::kIterationLabel;
using model_ids::kLnL;
using model_ids::kLnLLabel;
using model_ids::kMaskedPedigrees;
using model_ids::kModelName;
using model_ids::kModelNameLabel;
using model_ids::kPedigreeList;
using model_ids::kRun;
using model_ids::kSave;
using major_gene_ids::kStartModelLabel;
using segr_ids::kSecondCovariate;
using segr_ids::kSecondTrait;
// Run pane: the counts of the two traits, and the two initial-value lists.
inline constexpr int kMaskedFirst = 1072;
inline constexpr int kMaskedSecond = 1075;
inline constexpr int kMaskedBoth = 1077;
inline constexpr int kIncludedFirst = 1074;
inline constexpr int kIncludedSecond = 1076;
inline constexpr int kIncludedBoth = 1078;
inline constexpr int kStartModel1 = major_gene_ids::kStartModel;
inline constexpr int kStartModel2 = 1179;
}  // namespace bivar_ids

// The seven ascertainment corrections of combo 1054, by settings word 2.
inline constexpr std::array<const char*, 7> kAscertainmentNames = {"None",    "AMF",     "Pi - Model", "AMF_PP",
                                                                   "AMF_PP1", "AMF_Int", "AMF_Net"};
inline constexpr const char* kLDistribution = "L-Disequilibrium";  // genotypic distribution 2

// Controls hidden in a trait pane and in the two-locus pane (template 130).
inline constexpr std::array<int, 30> kTraitPaneHidden = {1292, 1297, 1298, 1068, 1295, 1296, 1293, 1071,
                                                         1072, 1294, 1073, 1074, 1274, 1054, 1172, 1057,
                                                         1174, 1062, 1109, 1110, 1111, 1113, 1163, 1162,
                                                         1104, 1080, 1105, 1106, 1177, 1178};
inline constexpr std::array<int, 39> kTwoLocusPaneHidden = {
    1270, 1170, 1169, 1292, 1297, 1298, 1068, 1295, 1296, 1293, 1071, 1072, 1294, 1073,
    1074, 1175, 1067, 1079, 1173, 1059, 1284, 1061, 1283, 1107, 1055, 1108, 1103, 1113,
    1109, 1110, 1111, 1163, 1162, 1104, 1080, 1105, 1106, 1177, 1178};

// The refusal of an ascertainment correction that the library's bivariate model does not
// compute (it would end the run with code 2 and no word): under the two-locus
// distribution Pi - Model, AMF_Int and AMF_Net. Nothing when it runs.
std::optional<std::string> BivariateAscertainmentRefusal(int32_t ascertainment, int32_t genotypes);

// Under Pi - Model a free correlation of a member's two values is refused when a member with
// proband code 1 has no first value (optim/pimodel.h).

// The checks of two traits (or cross-sections) measured together: over the individuals
// whose two values are both measured, at least two of them, a variance in each (the first
// tested first) and a correlation R not above maxR. The message of the first check that
// fails, or nothing.
struct TraitPairTexts {
    const char* fewer;      // fewer than two measured on both
    const char* dependent;  // R above the limit; followed by R and " !"
    double maxR;
};
inline constexpr TraitPairTexts kBivariateChecks{"Number of individuals measured on two traits less then 2 !",
                                                 "Traits are linearly dependent , R = ", 0.95};
inline constexpr TraitPairTexts kBiCrossChecks{"Number of individuals measured on two cross-sections less then 2 !",
                                               "Two trait cross-sections are linearly dependent , R = ", 0.98};
std::optional<std::string> CheckTraitPair(std::span<const float> x, std::span<const float> y, const std::string& name1,
                                          const std::string& name2, const TraitPairTexts& texts);

// Counts of a pair of traits as one text: "first, second, both".
std::string FormatTripleCount(int32_t first, int32_t second, int32_t both);

// ---------------------------------------------------------------------------------------
// The panes above the run pane

template <class Base>
class CBivarTraitPane : public Base {
public:
    using Base::Base;

    // The run pane's refresh, told of every change of the pane's trait.
    std::function<void()> m_onTraitChanged;

    // The pane's initialisation in place of the segregation dialog's: its analysis code,
    // the private work arrays, the selection (restored from a staged variant), the panel,
    // then the hidden controls.
    bool InitPane() {
        this->m_settings.SetCode(PaneCode());
        this->ResetViewParameterNames();
        FillPaneCombos();
        const bool usable = this->m_trait.MakeWorkArrays();
        const CWorkArrays* docWork = this->Doc().Work_Array.get();
        if (this->Staging().variantLoaded != 0 && docWork != nullptr && !docWork->m_maskCopy.empty()) {
            this->RestoreSelections(this->Staging().settings);
            this->m_trait.ExcludeUninformative(this->m_fMissing);
            this->m_trait.MaskPedigreesWithoutPairs();
        } else {
            this->InitSelections();
        }
        this->ShowParamTable();
        this->Staging().variantLoaded = 0;
        HidePaneControls();
        return usable;
    }

    void OnTraitChanged() override {
        Base::OnTraitChanged();
        if (m_onTraitChanged) m_onTraitChanged();
    }

protected:
    virtual int32_t PaneCode() const { return kCodeBivariate; }
    virtual void FillPaneCombos() { this->FillOptionCombos(); }
    virtual void HidePaneControls() {
        for (int id : kTraitPaneHidden) this->C().Show(id, false);
    }
};

template <class Base>
class CBivarLDPane : public CBivarTraitPane<Base> {
public:
    using CBivarTraitPane<Base>::CBivarTraitPane;

    // The genotypic distribution: the two-locus choice holds the transmission combo.
    void OnGenotypeDistributionChanged() override {
        this->m_settings.Segr().genotypes = std::max(this->C().GetCurSel(segr_ids::kGenotypes), 0);
        Base::OnGenotypeDistributionChanged();
        this->C().Enable(segr_ids::kTransmission, this->m_settings.Segr().genotypes != 2);
    }

protected:
    int32_t PaneCode() const override { return kCodeTwoLocus; }
    void FillPaneCombos() override {
        this->FillOptionCombos();
        // The two-locus pane offers all seven corrections (the bivariate run refuses those
        // the library does not compute) and the two-locus distribution.
        this->C().ResetContent(segr_ids::kAscertainment);
        for (size_t i = 0; i < kAscertainmentNames.size(); ++i)
            this->C().AddItem(segr_ids::kAscertainment, kAscertainmentNames[i], static_cast<intptr_t>(i));
        this->C().SetCurSel(segr_ids::kAscertainment, 0);
        this->C().AddItem(segr_ids::kGenotypes, kLDistribution, 2);
    }
    void HidePaneControls() override {
        for (int id : kTwoLocusPaneHidden) this->C().Show(id, false);
    }
};

// The panes over a control map.
class CBivarTraitModel : public CBivarTraitPane<CSegrModel> {
public:
    using CBivarTraitPane<CSegrModel>::CBivarTraitPane;
};
class CBivarLDModel : public CBivarLDPane<CSegrModel> {
public:
    using CBivarLDPane<CSegrModel>::CBivarLDPane;
};

// ---------------------------------------------------------------------------------------
// The run pane

// The three panes above the run pane, as the window's pane table holds them.
struct BivarPaneSet {
    CSegrModel* first = nullptr;
    CSegrModel* second = nullptr;
    CSegrModel* twoLocus = nullptr;
    bool Complete() const {
        return first != nullptr && second != nullptr && twoLocus != nullptr && first->m_pPanel != nullptr &&
               second->m_pPanel != nullptr && twoLocus->m_pPanel != nullptr;
    }
};

class CBivarRunModel : public IRunObserver {
public:
    static constexpr uint32_t kTemplateId = 537;
    static constexpr const char* kCaption = "ORV";
    static constexpr const char* kMsgSameTrait = "The same trait is selected in both trait windows !";
    static constexpr const char* kMsgFinished = "Process of Optimisation is finished";
    // A run that ended without reaching its maximum, unless the user stopped it.
    static constexpr const char* kMsgFailed = CModelSession::kMsgFailed;

    CBivarRunModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);
    ~CBivarRunModel() override;
    CBivarRunModel(const CBivarRunModel&) = delete;
    CBivarRunModel& operator=(const CBivarRunModel&) = delete;

    CVesku1Doc& Doc() const { return m_doc; }
    CModelStaging& Staging() const { return m_staging; }
    IDialogControls& C() const { return m_controls; }

    // Where the pane finds the three panes above it (the window's pane table).
    std::function<BivarPaneSet()> m_panes;

    // The pane's controls once they exist; on a Simulation document the serial model's name
    // and the two start-value lists instead of Run, Cancel and Save.
    void InitControls();
    // The joint mask from the two traits' masks, the counts; two panes on one trait move
    // the second pane on (a zero-size resize of the pane in the window).
    void RefreshTraits();
    void ShowSampleCounts();
    // The joint parameter set in the view's staging rows.
    void StoreParameters();
    // The first pane's settings completed with the shared options and the second trait's.
    ModelSettings RunSettings() const;
    // Makes the pane's optimiser when it has none (from the panels' rows as they stand).
    // False, after a message, when the sample's pedigree arrays cannot be used.
    bool PrepareOptimiser();
    // With a serial model, its slot list: the optimiser's estimated slots 0-59.
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel* serial = nullptr);
    // Serial/Add analysis of the bivariate frame (kind 5): names from the first trait pane,
    // start values by the first list, the second trait's by the second.
    SerialAddResult AddToSerial(SerialAddWindow window, int32_t kind);

    // ---- Buttons
    void OnRun();
    void OnStopRun();
    void OnSave();
    void OnPedigreeList();

    // ---- The run's reports (user-interface thread)
    void ApplyProgress(const std::vector<double>& values, const std::vector<double>& steps, double lnL,
                       int32_t iteration) override;
    void OnRunEnd(RunChannel* channel, int wParam) override;

    bool IsRunning() const { return m_bRunning != 0; }
    int32_t Status() const;
    // The settings the optimiser was last prepared with (the first pane's, completed).
    const ModelSettings& PreparedSettings() const { return m_runSettings; }
    COptim* Optimiser() const { return m_pOptim.get(); }
    void ReleaseOptimiser();
    // What a plain run fitted, kept from its normal end to Save while the pane keeps that
    // run's optimiser: the run's settings, its first trait's selection (names, covariate
    // statistics, the joint mask) and the joint parameter set as the run ended. The panes'
    // options and rows stay live, but Save stores this record, so a variant's options,
    // rows and estimates all belong to the one run it stores.
    struct FittedRun {
        CModelSession::FittedModel model;  // its rows stay unused: the joint set is in staged
        std::array<ParamDef, kParamRows> staged{};
    };
    // The record of the pane's optimiser; null before a run, after Save or a failed run.
    const FittedRun* Fitted() const;

    // ---- What the window does (the defaults do nothing)
    virtual void RepaintPanels() {}
    // Save in Table with this pane as its owner (kind 5); false when nothing was stored.
    virtual bool RunSaveTable() { return false; }
    // The modal pedigree selection on the joint work arrays (owner kind 2).
    virtual void RunPedigreeSelection() {}

    // ---- Members
    CWorkArrays* m_pJoint = nullptr;  // the two-locus pane's work arrays (not owned)
    int32_t m_nFirstKey = 0, m_nSecondKey = 0;
    std::string m_strFirst, m_strSecond;
    int32_t m_nStartModel1 = 0, m_nStartModel2 = 0;
    std::string m_strModelName;

private:
    BivarPaneSet Panes() const { return m_panes ? m_panes() : BivarPaneSet{}; }
    bool TakePanes(BivarPaneSet& p);
    std::optional<std::string> CheckRun(const BivarPaneSet& p);
    // Pi - Model's refusal of a free correlation of a member's two values (slot 30), read off
    // the prepared optimiser: what a run would leave pinned at 0, a serial model too.
    std::optional<std::string> PiModelRefusal(const BivarPaneSet& p) const;

    CVesku1Doc& m_doc;
    CModelStaging& m_staging;
    IDialogControls& m_controls;
    std::shared_ptr<COptim> m_pOptim;
    std::shared_ptr<RunChannel> m_channel;
    ModelSettings m_runSettings;  // the settings the optimiser was made with
    std::optional<FittedRun> m_fitted;
    int32_t m_bRunning = 0;
    bool m_bStopAsked = false;  // Cancel was pressed during the current run
};

// The run pane as Save in Table reads it (owner kind 5): the first pane's trait and
// covariate, the run's settings and the description of its model.
class CBivarSaveOwner : public ISaveTableOwner {
public:
    explicit CBivarSaveOwner(CBivarRunModel& run) : m_run(run) {}
    int OwnerKind() const override { return kBivariateRun; }
    const ModelSettings& Settings() const override { return m_run.PreparedSettings(); }
    std::string TraitName() const override;
    std::string CovariateText() const override;
    std::unique_ptr<ModelDescription> Describe(const std::string& name) override {
        return m_run.BuildModelDescription(name);
    }

private:
    CBivarRunModel& m_run;
};

}  // namespace orv
