// The logic of the two trait-model dialogs over their controls by id: "Simulation
// properties" (420) and "Additional trait" (540). The dialogs (simul/ui) hand their own
// controls and notifications to these forms; tests drive them over a CControlMap.
//
// Both move loci between the lists "Markers" and "Trait " (">" at most two trait genes,
// "<" one back, "<<" all back) and edit the selected gene's heritability and dominance.
// Dialog 420 also edits the selected marker's alleles (wrapping within 2 to 5) and
// frequency mode, a trait gene's allele frequency, the recombination of each interval and
// the disequilibrium between a trait gene and one other locus. Values a notification
// brings are stored at once; the exchange fields are read and range-checked on OK.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "framework/core/dataexchange.h"
#include "framework/core/dialogcontrols.h"
#include "framework/core/msgbox.h"
#include "simul/traitmodel.h"

namespace orv {

inline constexpr const char* kMsgOnlyTwoGenes = "Only 2 Trait Genes are available";

// The check a dialog's caller gives for the fields read at OK: a non-empty text refuses them
// and is shown. True when the settings may be taken.
template <class Settings>
bool AcceptedByCaller(const std::function<std::string(const Settings&)>& refusal, const Settings& s) {
    if (!refusal) return true;
    const std::string text = refusal(s);
    if (text.empty()) return true;
    MessageBox(text, std::string(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Control ids shared by the two dialogs.
enum TraitModelControl : int {
    IDC_TM_DOMINANCE = 1080,
    IDC_TM_TRAIT_LIST = 1094,
    IDC_TM_TO_TRAIT = 1127,
    IDC_TM_TO_MARKERS = 1128,
    IDC_TM_ALL_TO_MARKERS = 1129,
    IDC_TM_ALLELES = 1130,
    IDC_TM_HERIT = 1131,
    IDC_TM_INTERVAL = 1132,
    IDC_TM_PROBABILITY = 1133,
    IDC_TM_SPOUSE = 1134,
    IDC_TM_PARENT_OFFSPRING = 1135,
    IDC_TM_TRAIT_GENE = 1136,
    IDC_TM_SIBS = 1137,
    IDC_TM_OTHER_GENE = 1138,  // dialog 540: "Trait to trait"
    IDC_TM_D_COMPONENT = 1139,
    IDC_TM_HAPLOTYPE = 1140,
    IDC_TM_MARKER_LIST = 1142,
    IDC_TM_ALLELES_SPIN = 1144,
    IDC_TM_FREQUENCY = 1145,
    IDC_TM_FREQ_MODE = 1146,
    IDC_TM_FRACTION = 1300,
    IDC_TM_FOUNDERS_ONLY = 1308,
    IDC_TM_TRAIT_TO_TRAIT = 1138,
    IDC_TM_ERRORS_NOTE = 1381,  // "Genotyping errors are on"
};

// What both dialogs share: the two lists and the genes' heritability and dominance.
class CGeneListForm {
public:
    CGeneListForm(IDialogControls& controls, const int32_t* alleles, int32_t* geneLocus, double* herit,
                  double* dominance);
    virtual ~CGeneListForm() = default;

    void OnMoveToTrait();
    void OnMoveToMarkers();
    void OnMoveAllToMarkers();
    void OnSelchangeTraitList();
    void OnChangeHerit();
    void OnChangeDominance();

    // The gene (0, 1) of the selected trait-list entry, -1 none.
    int SelectedGene() const;
    bool IsReadOnly() const { return m_readOnly; }

protected:
    // A locus may be listed among the markers.
    virtual bool Offers(int32_t locus) const { return locus >= 0; }
    // A locus became gene g.
    virtual void OnGeneAdded(int g) { (void)g; }
    // Gene g left the locus.
    virtual void OnGeneRemoved(int32_t locus) { (void)locus; }
    virtual void ShowGene(int g);
    void FillLists();
    // Puts a number into an edit without taking it back through its change notification.
    void Show(int id, double value);
    void ShowInt(int id, int32_t value);
    // A read-only dialog: its edits keep their values readable but cannot be changed; the
    // other controls it may not change (move buttons, OK, lists of choices) are disabled.
    void ApplyReadOnly(std::initializer_list<int> edits, std::initializer_list<int> disabled);

    IDialogControls& m_c;
    const int32_t* m_alleles;
    int32_t* m_geneLocus;
    double* m_herit;
    double* m_dominance;
    bool m_updating = false;
    bool m_readOnly = false;
};

class CSimulPropForm : public CGeneListForm {
public:
    CSimulPropForm(IDialogControls& controls, TraitModelSettings& s);

    // Fills the controls from the settings (a new dialog: every locus a marker, "G1-G2").
    void OnInitDialog();
    void OnSelchangeMarkerList();
    void OnChangeAlleles();
    // The spin's step: +1 or -1, wrapping within 2 to 5.
    void OnSpinAlleles(int delta);
    void OnSelchangeFreqMode();
    void OnSelchangeFrequency();
    void OnSelchangeInterval();
    void OnChangeProbability();
    void OnSelchangeTraitGene();
    void OnSelchangeOtherGene();
    void OnSelchangeHaplotype();
    void OnChangeDComponent();
    // The exchange fields (the alleles, D-component, heritability, correlations, dominance,
    // recombination 0 to 0.5, fraction 0 to 1, "Founders only").
    void DoDataExchange(CDataExchange* pDX);
    // OK: false (after the exchange's message) when a field is refused; else the fields are
    // taken into the settings.
    bool OnOK();

    // The exchange fields.
    int32_t m_alleleCount = 2;
    double m_dComponent = 0.0;
    double m_heritField = 0.0;
    double m_spouse = 0.0, m_parentOffspring = 0.0, m_sibs = 0.0;
    double m_dominanceField = 0.0;
    double m_probability = 0.5;
    double m_fraction = 0.0;
    int m_foundersOnly = 0;

protected:
    void OnGeneAdded(int g) override;
    void OnGeneRemoved(int32_t locus) override;
    void ShowGene(int g) override;

private:
    int32_t SelectedMarker() const;
    void SetAlleles(int32_t n);
    void FillTraitGenes();
    void FillOtherGenes();
    void FillHaplotypes();
    void EnableDisequilibrium(bool enable);

    TraitModelSettings& m_s;
};

class CAdditionalTraitForm : public CGeneListForm {
public:
    CAdditionalTraitForm(IDialogControls& controls, AdditionalTraitSettings& s);

    void OnInitDialog();
    void DoDataExchange(CDataExchange* pDX);
    bool OnOK();

    double m_heritField = 0.0, m_dominanceField = 0.0;
    double m_spouse = 0.0, m_parentOffspring = 0.0, m_sibs = 0.0, m_traitToTrait = 0.0;

protected:
    // Only diallelic loci: a trait gene is diallelic.
    bool Offers(int32_t locus) const override;

private:
    AdditionalTraitSettings& m_s;
};

// Runs an exchange over controls (true: take the fields and check them); false after the
// message of a refused field.
bool ExchangeFields(IDialogControls& controls, bool save, const std::function<void(CDataExchange*)>& exchange);

}  // namespace orv
