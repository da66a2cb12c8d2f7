// The model-based linkage dialog's logic (template 352) without its window: a joint model of
// a trait's major gene, taken with all its options from the segregation model staged in the
// sample view, and of that gene's linkage with one marker of at most five alleles. The
// session holds the marker choice and its allele frequencies, the three linkage options
// (sex effect on recombination, the general genotypic distribution or gene interaction,
// disequilibrium), the pedigrees the marker informs, the run (the marker handed to the
// statistics kernel at Run and released at the run's end) and the model's description.
// The dialog (models/ui/linkagemodeldlg.h) draws it; the logic reaches the controls through
// IDialogControls, so it runs over a control map too.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/markercheck.h"
#include "models/modelcontrolids.h"
#include "models/modelsession.h"
#include "models/serialadd.h"
#include "models/traitselection.h"

namespace orv {

// Control ids of template 352.
namespace link_ids {
using namespace model_ids;
using namespace major_gene_ids;
inline constexpr int kSexRecombination = 1121;
inline constexpr int kDisequilibrium = 1064;
inline constexpr int kGeneralDistribution = 1058;
inline constexpr int kGeneralDistributionLabel = 1273;
inline constexpr int kLoadSet = 1351;
}  // namespace link_ids

class CLinkageModel : public CModelSession {
public:
    static constexpr uint32_t kTemplateId = 352;
    static constexpr int kMaxAlleles = 5;
    static constexpr const char* kMsgNoMarker = "There is no marker of at most five alleles in this sample !";
    static constexpr const char* kMsgFinishedWithError = "Process of Optimisation is finished with error !";

    CLinkageModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);
    ~CLinkageModel() override;

    // ---- The virtual operations
    // Rows 0-49 as the segregation dialog names them, rows 50-106 the linkage rows.
    virtual void SetParameterNames();
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                            CComputeModel* serial) override;

    // ---- Set-up: the dialog's initialisation once its controls exist (sample mode). False,
    // after "There is no marker of at most five alleles in this sample !", when the sample
    // has no marker to link: the host then opens nothing.
    virtual bool InitModel();
    // The staged segregation model: its trait and covariate, options and covariate record.
    int RestoreSelections(const ModelSettings& staged);
    // Serial/Add analysis of the linkage window (kind 1); the caller closes the window when
    // the model was added.
    SerialAddResult AddToSerial(SerialAddWindow window, int32_t kind);

    // ---- Serial mode (a Simulation document): the study's segregation model (kind 0) the
    // linkage model takes its segregation part and its initial values from, combo 1177. A
    // MarkerSet document's own list is used instead of the study's.
    static ISerialAnalysisDoc::ModelList& SerialStartList(ISerialAnalysisDoc& serial);
    // Fills combo 1177 with the kind-0 models and takes the first as the start (staged as a
    // saved variant would be); initial-model id 0 when there is none. True when one was staged.
    bool ShowSerialStart(ISerialAnalysisDoc& serial);
    // Combo 1177's selection changed: the chosen model becomes the start.
    void OnInitialModelChanged();

    // ---- Handlers
    virtual void OnMarkerChanged();
    void OnSexRecombinationChanged();
    void OnGeneralDistributionChanged();
    void OnDisequilibriumChanged();
    void OnPedigreeList();
    void OnDestroy();
    // The modal pedigree selection of OnPedigreeList (the default does nothing).
    virtual void RunPedigreeSelection() {}

    // The end of a run: its message (held back during a marker-set scan), the buttons, the
    // scan's event and the release of the marker's kernel tables.
    void OnOptimDone(int wParam, int32_t status) override;

    // The marker offered in combo 1081 and selected (null: none).
    const TraitChar* SelectedMarker() const;
    // Whether a marker trait is one this dialog links (a marker whose first locus has at
    // most five alleles).
    static bool IsLinkableMarker(const TraitChar& trait);
    // Every pedigree without a member typed for the marker is left out of the own mask;
    // the others take their mask copy.
    void MaskUntypedPedigrees();
    void ShowCounts() { m_trait.ShowCounts(); }
    // The work arrays the model reads: its own, or the ones it was lent (a model set up
    // without a window works on the sample's).
    CWorkArrays* Work() const;

    // ---- Members
    float m_fMissing = 1e8f;
    CTraitSelection m_trait;  // the analysed trait and its covariate (combos 1067, 1079)
    int32_t m_nMarkerKey = 0;
    std::array<double, kMaxAlleles> m_markerFreq{};
    std::array<double, kMaxAlleles> m_firstMarkerFreq{};  // the two-marker model's first marker
    int32_t m_nInitialModel = 0;
    // Shows the marker's genotype-error report when the user asks for it at Run (the host
    // sets it); see CheckMarker.
    MarkerErrorPreview m_errorPreview;
    // The second marker's genotype pairs of a two-marker run, kept until the next such run.
    std::vector<int32_t> m_savedPairs;

protected:
    bool CanRun() const override;
    bool BuildRunInputs(RunInputs& inputs) override;
    void OnRunNotStarted() override;
    void OnRunProgress(double lnL, int32_t iteration) override;
    void StoreSelection() override;
    bool KeepsFittedModel() const override { return true; }
    void KeepFittedSelection(FittedModel& fitted) const override;

    void FillOptionCombos();
    // Stages a serial start model: the view's staging (flag, names, settings; a pending
    // linkage-mode request -k in word 3 becomes k + 1), the dialog's words 1-8, the
    // document's covariate record and rows 0-48. ownMask: the own masks take the model's
    // excluded pedigrees (set-up); otherwise the document's do (a change of the start).
    void StageSerialStart(const CComputeModel& model, bool ownMask);
    // What every linkage dialog sets up first: the option combos, the panel, the own work
    // arrays, the row names, the markers of at most five alleles in combo 1081 (and, for two
    // markers, in 1067), the first selected, words 10-14 and the linkage rows' defaults with
    // equal frequencies. False, after its message, when the sample has no such marker.
    bool InitCommon();
    // The option combos and words 12-14 to their starting values.
    void ResetOptions();
    // Rows 50-106 out of the model with their defaults; rows 53-56 (and 57-60 for two
    // markers) the counted frequencies; then the panel's rows again.
    void RestartLinkageRows(unsigned panelSteps);
    // The marker's kernel tables are in place for a run of this session.
    bool m_bKernelHeld = false;
    // Work arrays lent to the model (not owned); null: its own.
    CWorkArrays* m_pLentWork = nullptr;
};

}  // namespace orv
