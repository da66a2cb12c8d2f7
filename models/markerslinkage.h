// The linkage of two markers (template 352 in its two-marker form) without its window: the
// recombination fraction between two marker loci (pooled, or for males and females), the
// allele frequencies of both and, on request, the disequilibrium between their alleles. No
// segregation model takes part. The second marker (combo 1081) is the dialog's marker and
// its analysed trait; the first (combo 1067) comes with its own frequencies.
//
// It serves two callers: the two-marker dialog (models/ui/markerslinkagedlg.h), which runs
// the model as the model-based linkage dialog does; and, without any window, the marker-set
// computation of linkage disequilibrium, which makes the model over a control map
// (CControlMap) and the sample view's staging, calls PrepareMarkerPair on a sample holding
// the traits "Marker1" and "Marker2" and then BuildModelDescription. That use works on the
// sample's own work arrays, which the model then never owns, and on a panel of its own
// unless one was attached.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "models/linkagemodel.h"

namespace orv {

// Label ids of template 352 that the two-marker form relabels or that frame its options.
namespace link_ids {
inline constexpr int kTraitLabel = 1270;   // "Analyzed trait", then "First Marker"
inline constexpr int kMarkerLabel = 1271;  // "Marker", then "Second Marker"
inline constexpr int kCovariateLabel = 1272;
inline constexpr int kModelGroup = 1280;            // "MODEL FORMULATION :"
inline constexpr int kDisequilibriumLabel = 1282;   // "Disequilibrium"
}  // namespace link_ids

class CMarkersLinkageModel : public virtual CLinkageModel {
public:
    static constexpr const char* kFirstMarkerText = "First Marker";
    static constexpr const char* kSecondMarkerText = "Second Marker";
    // The traits a marker-set computation puts into its sample.
    static constexpr const char* kMarker1 = "Marker1";
    static constexpr const char* kMarker2 = "Marker2";
    // The controls of the model-based form that the two-marker form hides, in order.
    static const std::vector<int>& HiddenControls();

    CMarkersLinkageModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls);
    ~CMarkersLinkageModel() override;

    // Rows 0-49 unnamed (constraint code 0); rows 50-76 the recombination fractions, both
    // markers' free allele frequencies (p and q) and the disequilibria d11-d44; rows 77-106
    // unlabelled, never in the model.
    void SetParameterNames() override;
    // The model-based description, keeping 27 of the 60-slot parameters with disequilibrium
    // (d44 is slot 26) and 11 without.
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name,
                                                            CComputeModel* serial) override;

    // The dialog's set-up once its controls exist. False, after its message, when the
    // sample has no marker of at most five alleles.
    bool InitModel() override;
    // Either marker combo changed: the pair, the pedigrees it informs, the frequencies and
    // the rows from their defaults.
    void OnMarkerChanged() override;

    // Sets the model up, without a window, for the traits "Marker1" (the second marker) and
    // "Marker2" (the first) of the sample, with disequilibrium 0 or 1: the settings, the
    // panel's rows of the model marked, the sample's own pedigree mask, the trait name.
    // BuildModelDescription may follow. False, with nothing changed, when either trait is
    // missing or is not a marker of at most five alleles, or the sample has no work arrays.
    // The optimiser of an earlier pair is released first, so each pair's description
    // carries its own values.
    bool PrepareMarkerPair(int32_t disequilibrium);

    // The linkage slots (row - 50) of the rows in the model, in row order: the parameters a
    // serial analysis reports for this model.
    std::vector<int32_t> ReportedLinkageSlots() const;

    // The first marker (combo 1067), not owned.
    const TraitChar* m_pFirstMarker = nullptr;

protected:
    // The pedigree mask of the pair: a pedigree takes part when one member is typed for
    // each marker (not necessarily the same member).
    void MaskPair(CWorkArrays& work, int32_t firstKey, int32_t secondKey) const;
    // Words 10, 11, 13 and 15, the frequencies and the trait key of the pair.
    void TakePair(const TraitChar& first, const TraitChar& second);
    // Rows 50-106 out of the model with their defaults, rows 53-56 and 57-60 the two
    // markers' frequencies.
    void RestartPairRows();

private:
    // The panel of a model set up without a window.
    std::unique_ptr<CParamTable> m_pOwnPanel;
};

}  // namespace orv
