/*
 * Implements the two-marker linkage model, in which no trait is analysed. In the dialog, InitModel
 * hides the segregation options and relabels the combos, and each marker change re-runs
 * OnMarkerChanged. That call masks the pedigrees the pair informs, takes both markers' allele
 * frequencies into the settings words and rows, and refreshes the panel. Without a window,
 * PrepareMarkerPair does the same for the sample's "Marker1" and "Marker2" traits, using the
 * attached panel or one it makes itself; BuildModelDescription may then follow. Both paths share
 * m_settings, m_rows, the two frequency arrays and m_pPanel, and TakePair must run before
 * RestartPairRows, which reads the frequencies TakePair fills.
 */
#include "models/markerslinkage.h"

#include <algorithm>
#include <utility>

#include "models/linkagenames.h"
#include "models/markercheck.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

using namespace link_ids;

// The list is built on the first call and shared after that; InitModel hides every id in it.
const std::vector<int>& CMarkersLinkageModel::HiddenControls() {
    // The segregation model's options, the covariate and the marker-set scan's button.
    static const std::vector<int> ids = {kLoadSet,       kGeneralDistributionLabel, kGeneralDistribution,
                                         1274,           kAscertainment,            1275,
                                         kGenotypes,     1276,                      kAssortative,
                                         1277,           kSexEffect,                1278,
                                         1107,           1108,                      kMaleDependence,
                                         kFemaleDependence, 1279,                   kTransmission,
                                         kCovariateLabel, kCovariate};
    return ids;
}

CMarkersLinkageModel::CMarkersLinkageModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
    : CLinkageModel(doc, staging, controls) {
    m_settings.SetCode(kCodeTwoMarkers);
}

CMarkersLinkageModel::~CMarkersLinkageModel() {
    // Teardown runs only when this model made its own panel; a panel attached from outside is left
    // to its owner. The callbacks are detached before the optimiser goes.
    if (m_pOwnPanel) {
        // The panel made here goes with the model; its optimiser with it.
        DetachPanel();
        m_pOwnPanel->DeleteOptim();
        m_pPanel = nullptr;
    }
}

void CMarkersLinkageModel::SetParameterNames() { SetMarkerPairParameterNames(m_rows.data()); }

// ---------------------------------------------------------------------------------------
// The dialog's set-up and its marker choice

bool CMarkersLinkageModel::InitModel() {
    // If InitCommon fails, this returns false before any control is touched.
    if (!InitCommon()) return false;
    C().Enable(kTrait, true);
    for (int id : HiddenControls()) C().Show(id, false);
    C().SetControlText(kTraitLabel, kFirstMarkerText);
    C().SetControlText(kMarkerLabel, kSecondMarkerText);
    SetParameterNames();
    const LinkageWords w = m_settings.Linkage();
    w.sexRecombination = 0;
    w.haplotypes = 1;
    w.disequilibrium = 0;
    if (m_pPanel != nullptr) m_pPanel->ResetParameters();
    if (m_trait.m_pWork) m_trait.m_pWork->InitPedigreeMask(Doc());
    // No trait is analysed: the run reads a trait vector of missing values and no covariate.
    m_trait.LoadTraitVector(0);
    m_trait.LoadCovariate(nullptr);
    // Applies the pair the combos hold at start, exactly as a later change would.
    OnMarkerChanged();
    return true;
}

void CMarkersLinkageModel::OnMarkerChanged() {
    const TraitChar* second = SelectedMarker();
    // The first marker's key is the combo's item data; a key of zero or less means nothing is
    // chosen.
    const auto firstKey = static_cast<int32_t>(C().SelectedData(kTrait, 0));
    const TraitChar* first = firstKey > 0 ? Doc().GetTrait(firstKey) : nullptr;
    // Returns without changing anything unless both markers are chosen and the first is a linkable
    // marker.
    if (second == nullptr || first == nullptr || !IsLinkableMarker(*first)) return;
    m_trait.m_strTrait = second->m_strName;
    m_trait.m_strCovariate = "none";
    if (CWorkArrays* work = Work()) MaskPair(*work, first->m_nNumber, second->m_nNumber);
    ResetOptions();
    // TakePair must come before RestartPairRows, which copies the frequencies TakePair has just
    // filled.
    TakePair(*first, *second);
    RestartPairRows();
    ShowCounts();
    SetParameterNames();
    RefreshPanel(kPanelReset | kPanelLoad | kPanelShow);
}

void CMarkersLinkageModel::MaskPair(CWorkArrays& work, int32_t firstKey, int32_t secondKey) const {
    // A negative pedigree count is taken as zero. In luk, 0 includes a pedigree and 1 excludes it.
    // For example, a pedigree with 3 members typed for the second marker and none for the first
    // gets 1.
    const size_t P = static_cast<size_t>(std::max(work.m_nPedigrees, 0));
    work.luk.resize(P, 0);
    for (size_t k = 0; k < P; ++k) {
        const auto ped = static_cast<int32_t>(k);
        const bool informs = Doc().CountMeasured(ped, secondKey) > 0 && Doc().CountMeasured(ped, firstKey) > 0;
        work.luk[k] = informs ? 0 : 1;
    }
}

void CMarkersLinkageModel::TakePair(const TraitChar& first, const TraitChar& second) {
    m_pFirstMarker = &first;
    m_nMarkerKey = second.m_nNumber;
    const LinkageWords w = m_settings.Linkage();
    // Both arrays are zeroed first, so any allele slot beyond a marker's count stays 0.
    m_firstMarkerFreq.fill(0.0);
    m_markerFreq.fill(0.0);
    w.markerKey = first.m_nNumber;
    w.alleleCount = ComputeAlleleFrequencies(Doc(), first, m_firstMarkerFreq.data(), kMaxAlleles);
    m_settings.Linkage().secondMarker = second.m_nNumber;
    w.haplotypes = ComputeAlleleFrequencies(Doc(), second, m_markerFreq.data(), kMaxAlleles);
    m_trait.m_nTraitKey = second.m_nNumber;
}

void CMarkersLinkageModel::RestartPairRows() {
    for (int r = 0; r < kSegregationRows; ++r) {
        ParamRow& p = m_rows[r];
        // Every segregation row leaves the model: position and link set to -1 unplace and unlink
        // it.
        p.position = -1;
        p.link = -1;
        p.estimate = 0;
        p.aux = 0;
    }
    ResetLinkageRows(m_rows.data(), m_firstMarkerFreq.data());
    // Rows 57-60 take the second marker's first four frequencies; allele slots beyond four are not
    // copied.
    for (int k = 0; k < 4; ++k) m_rows[57 + k].value = m_markerFreq[static_cast<size_t>(k)];
}

// ---------------------------------------------------------------------------------------
// Without a window

bool CMarkersLinkageModel::PrepareMarkerPair(int32_t disequilibrium) {
    // Returns null when the name has no key, the key has no trait, or the trait is not a linkable
    // marker.
    auto byName = [&](const char* name) -> const TraitChar* {
        const int32_t key = Doc().FindTraitKey(name);
        const TraitChar* t = key > 0 ? Doc().GetTrait(key) : nullptr;
        return t != nullptr && IsLinkableMarker(*t) ? t : nullptr;
    };
    const TraitChar* marker1 = byName(kMarker1);
    const TraitChar* marker2 = byName(kMarker2);
    CWorkArrays* work = Doc().Work_Array.get();
    if (marker1 == nullptr || marker2 == nullptr || work == nullptr) return false;

    if (m_pPanel == nullptr) {
        // A panel is made only when none is attached, so a panel from the caller is reused.
        m_pOwnPanel = std::make_unique<CParamTable>();
        AttachPanel(m_pOwnPanel.get());
    }
    // A description takes the optimiser the panel holds: the earlier pair's would carry
    // that pair's values into this one's.
    m_pPanel->DeleteOptim();

    SetParameterNames();
    const LinkageWords w = m_settings.Linkage();
    w.sexRecombination = 0;
    w.haplotypes = 1;
    w.disequilibrium = disequilibrium != 0 ? 1 : 0;
    m_settings.SetCode(kCodeTwoMarkers);
    m_trait.m_strTrait = marker1->m_strName;
    m_trait.m_strCovariate = "none";
    // The sample's work arrays are lent, never owned.
    m_pLentWork = work;
    // The pair is swapped here: "Marker2" is the first marker, so its key goes in as firstKey.
    MaskPair(*work, marker2->m_nNumber, marker1->m_nNumber);
    TakePair(*marker2, *marker1);
    RestartPairRows();

    m_pPanel->m_pStaging = &Staging();
    m_pPanel->m_pOwnerRows = &m_rows;
    m_pPanel->ResetParameters();
    m_pPanel->SetSettings(m_settings);
    m_pPanel->LoadParameters();
    // The rows of the model marked as a window's panel marks them.
    m_pPanel->RebuildRows();
    return true;
}

std::vector<int32_t> CMarkersLinkageModel::ReportedLinkageSlots() const {
    std::vector<int32_t> serialSlots;
    if (m_pPanel == nullptr) return serialSlots;
    // Each row from 50 up that is in the model gives slot r - 50. For example, rows 50 and 53 in
    // the model give {0, 3}; with no panel the list is empty.
    for (int r = 50; r < kParamRows; ++r)
        if (m_pPanel->m_rows[static_cast<size_t>(r)].position >= 0) serialSlots.push_back(r - 50);
    return serialSlots;
}

// ---------------------------------------------------------------------------------------
// The description

std::unique_ptr<ModelDescription> CMarkersLinkageModel::BuildModelDescription(const std::string& name,
                                                                              CComputeModel* serial) {
    auto d = CLinkageModel::BuildModelDescription(name, serial);
    if (!d) return d;
    // Only the linkage rows in the model are reported.
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        for (int f = 0; f <= 56; ++f)
            if (m_pPanel->m_rows[static_cast<size_t>(50 + f)].position >= 0) serialSlots.push_back(f);
        SetSerialSlots(*serial, serialSlots);
    }
    // The run keeps 27 parameters with disequilibrium: d44 is slot 26, which 26 would lose.
    const FittedModel* fitted = Fitted();
    // Uses the settings of the fitted run when there is one, else the panel's, so the count
    // follows the disequilibrium setting of the run being described.
    const ModelSettings& settings = fitted != nullptr ? fitted->settings : m_pPanel->m_settings;
    d->nParams60 = settings.Linkage().disequilibrium == 1 ? 27 : 11;
    return d;
}

}  // namespace orv
