// Dialog 498 "Marker factorization": a new marker with fewer alleles from an existing one.
// The user edits the assignment of every old allele to a new allele (combos 1243 and 1244),
// the number of new alleles (1242 with its arrows), or lets "On Frequencies" and "On Order"
// group the alleles; the list shows the correspondence at all times. The logic is
// CMarkerFactor (traits/marker_factor.h).
#pragma once
#include <cstdint>
#include <vector>

#include "framework/ui/dialog.h"
#include "traits/marker_factor.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

class CMarkerFactorDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int {
        IDD = 498,
        IDC_NAME = 1034,
        IDC_MARKER = 1240,
        IDC_OLD_COUNT = 1241,
        IDC_NEW_COUNT = 1242,
        IDC_SPIN = 1144,
        IDC_OLD_ALLELE = 1243,
        IDC_NEW_ALLELE = 1244,
        IDC_OLD_FREQ = 1245,
        IDC_NEW_FREQ = 1246,
        IDC_LIST = 1249,
        IDC_ON_FREQUENCIES = 1247,
        IDC_ON_ORDER = 1248,
    };
    static constexpr uint32_t kHelpContext = 131570;

    // selected: the sample view's selected trait; the current marker when it is one.
    CMarkerFactorDlg(CVesku1Doc* doc, TraitChar* selected, QWidget* parent = nullptr);

    CVesku1Doc* document;
    TraitChar* selectedTrait;
    CMarkerFactor factor;
    int32_t current = 0;          // the current old allele code
    TraitChar* created = nullptr;  // after OK

    const std::vector<TraitChar*>& Markers() const { return m_markers; }

    void OnMarkerChanged();
    void OnOldAlleleChanged();
    void OnNewAlleleChanged();
    void OnNewCountChanged();
    void OnCorrespondenceDblClk();
    void OnGroupOnFrequencies();
    void OnGroupOnOrder();
    void OnSpinUp();
    void OnSpinDown();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void LoadMarker(TraitChar* marker);
    void FillNewAlleles();
    void FillList();
    void ShowFrequencies();
    std::vector<TraitChar*> m_markers;
    bool m_bShowing = false;
};

}  // namespace orv
