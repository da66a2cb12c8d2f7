/*
 * Edits a trait model's settings in place as the two dialogs' notifications arrive. CGeneListForm
 * holds pointers into a settings record's alleles, gene loci, heritabilities and dominances, moves
 * loci between the marker and trait lists, and calls the hooks Offers, OnGeneAdded, OnGeneRemoved
 * and ShowGene, which CSimulPropForm and CAdditionalTraitForm override. Values written by code are
 * wrapped in m_updating so that the change handlers ignore the echo, and every handler that stores
 * a value first checks m_readOnly. The correlations, fraction, founders flag and current
 * interval's recombination are instead copied into form members at OnInitDialog and written back
 * into the settings only by OnOK, after the exchange has validated them.
 */
#include "simul/traitmodelform.h"

#include <algorithm>

#include "framework/core/msgbox.h"

namespace orv {

namespace {

// The OK button's id: a read-only dialog disables it along with the other controls.
constexpr int kIdOk = 1;  // IDOK

// The locus must lie in 0..5; every caller either checks ValidLocus or loops over the six loci.
const std::string& LocusName(int32_t locus) { return SimLocusNames()[static_cast<size_t>(locus)]; }

bool ValidLocus(int32_t l) { return l >= 0 && l < 6; }

// The value of an edit, when it holds a number.
bool ReadNumber(const IDialogControls& c, int id, double& value) { return ParseDdxDouble(c.GetControlText(id), value); }

// A computed fraction such as 7/324 would fill the edit with fifteen digits: it shows six
// significant ones, and a text the user left as shown keeps the stored value whole.
void ExchangeShortDouble(CDataExchange* pDX, int id, double& value) {
    // Both the six-digit text and the old value are taken before DDX_Text, which on save
    // overwrites value. For example, 7/324 is shown as "0.0216049"; if the user leaves that text
    // as it is, the stored value stays 7/324 and does not become 0.0216049.
    const std::string shown = FormatG(value, 6);
    const double kept = value;
    const bool unchanged = pDX->m_bSaveAndValidate && pDX->m_pDlg->GetControlText(id) == shown;
    DDX_Text(pDX, id, value);
    // After a refused field, or with no such control, what DDX_Text did stands; on load the full
    // text it wrote is replaced by the short one.
    if (pDX->Failed() || !pDX->m_pDlg->HasControl(id)) return;
    if (!pDX->m_bSaveAndValidate)
        pDX->m_pDlg->SetControlText(id, shown);
    else if (unchanged)
        value = kept;
}

}  // namespace

// Runs the caller's exchange once in the given direction; false when any field in it failed.
bool ExchangeFields(IDialogControls& controls, bool save, const std::function<void(CDataExchange*)>& exchange) {
    CDataExchange dx(&controls, save);
    exchange(&dx);
    return !dx.Failed();
}

// ---------------------------------------------------------------- the two lists

CGeneListForm::CGeneListForm(IDialogControls& controls, const int32_t* alleles, int32_t* geneLocus, double* herit,
                             double* dominance)
    : m_c(controls), m_alleles(alleles), m_geneLocus(geneLocus), m_herit(herit), m_dominance(dominance) {}

// The marker items carry their locus; the trait items carry the gene index (0 or 1) and not the
// locus, which is what SelectedGene reads back.
void CGeneListForm::FillLists() {
    m_c.ResetContent(IDC_TM_MARKER_LIST);
    m_c.ResetContent(IDC_TM_TRAIT_LIST);
    for (int32_t l = 0; l < 6; ++l)
        if (l != m_geneLocus[0] && l != m_geneLocus[1] && Offers(l)) m_c.AddItem(IDC_TM_MARKER_LIST, LocusName(l), l);
    for (int g = 0; g < 2; ++g)
        if (ValidLocus(m_geneLocus[g])) m_c.AddItem(IDC_TM_TRAIT_LIST, LocusName(m_geneLocus[g]), g);
}

int CGeneListForm::SelectedGene() const {
    const int sel = m_c.GetCurSel(IDC_TM_TRAIT_LIST);
    return sel < 0 ? -1 : static_cast<int>(m_c.ItemData(IDC_TM_TRAIT_LIST, sel));
}

// m_updating stays true while the text is set, so the OnChange handlers do not store the value
// again.
void CGeneListForm::Show(int id, double value) {
    m_updating = true;
    m_c.SetControlText(id, FormatDdxDouble(value));
    m_updating = false;
}

void CGeneListForm::ShowInt(int id, int32_t value) {
    m_updating = true;
    m_c.SetControlText(id, std::to_string(value));
    m_updating = false;
}

// m_readOnly is the flag every editing handler checks before it stores anything.
void CGeneListForm::ApplyReadOnly(std::initializer_list<int> edits, std::initializer_list<int> disabled) {
    m_readOnly = true;
    for (int id : edits) m_c.SetReadOnly(id, true);
    for (int id : disabled) m_c.Enable(id, false);
}

void CGeneListForm::ShowGene(int g) {
    if (g < 0) return;
    Show(IDC_TM_HERIT, m_herit[g]);
    Show(IDC_TM_DOMINANCE, m_dominance[g]);
}

// Fills the first free gene slot, gene 0 first. With geneLocus {-1, 3} the selected locus becomes
// gene 0; with both slots taken, only the message is shown.
void CGeneListForm::OnMoveToTrait() {
    if (m_readOnly) return;
    const int sel = m_c.GetCurSel(IDC_TM_MARKER_LIST);
    if (sel < 0) return;
    const auto locus = static_cast<int32_t>(m_c.ItemData(IDC_TM_MARKER_LIST, sel));
    const int g = m_geneLocus[0] < 0 ? 0 : m_geneLocus[1] < 0 ? 1 : -1;
    if (g < 0) {
        MessageBox(kMsgOnlyTwoGenes, std::string(), MB_OK);
        return;
    }
    m_geneLocus[g] = locus;
    OnGeneAdded(g);
    FillLists();
    // FillLists resets both lists and loses the selection, so the new gene's entry is selected
    // again by its item data.
    for (int i = 0; i < m_c.ItemCount(IDC_TM_TRAIT_LIST); ++i)
        if (m_c.ItemData(IDC_TM_TRAIT_LIST, i) == g) m_c.SetCurSel(IDC_TM_TRAIT_LIST, i);
    ShowGene(g);
}

// OnGeneRemoved receives the locus that was freed, not the gene index, so dialog 420 can compare
// it with the disequilibrium trait locus.
void CGeneListForm::OnMoveToMarkers() {
    if (m_readOnly) return;
    const int g = SelectedGene();
    if (g < 0) return;
    const int32_t locus = m_geneLocus[g];
    m_geneLocus[g] = -1;
    OnGeneRemoved(locus);
    FillLists();
}

void CGeneListForm::OnMoveAllToMarkers() {
    if (m_readOnly) return;
    for (int g = 0; g < 2; ++g) {
        const int32_t locus = m_geneLocus[g];
        m_geneLocus[g] = -1;
        // Only an occupied slot reports a removal.
        if (locus >= 0) OnGeneRemoved(locus);
    }
    FillLists();
}

void CGeneListForm::OnSelchangeTraitList() { ShowGene(SelectedGene()); }

// Text that does not parse leaves the stored value unchanged; there is no range check here or at
// OK.
void CGeneListForm::OnChangeHerit() {
    double v = 0.0;
    const int g = SelectedGene();
    if (!m_updating && g >= 0 && ReadNumber(m_c, IDC_TM_HERIT, v)) m_herit[g] = v;
}

void CGeneListForm::OnChangeDominance() {
    double v = 0.0;
    const int g = SelectedGene();
    if (!m_updating && g >= 0 && ReadNumber(m_c, IDC_TM_DOMINANCE, v)) m_dominance[g] = v;
}

// ---------------------------------------------------------------- dialog 420

CSimulPropForm::CSimulPropForm(IDialogControls& controls, TraitModelSettings& s)
    : CGeneListForm(controls, s.alleles, s.geneLocus, s.herit, s.dominance), m_s(s) {}

void CSimulPropForm::OnInitDialog() {
    m_c.ResetContent(IDC_TM_FREQ_MODE);
    m_c.AddItem(IDC_TM_FREQ_MODE, "Equal", 0);
    m_c.AddItem(IDC_TM_FREQ_MODE, "Proportional", 1);
    m_c.ResetContent(IDC_TM_FREQUENCY);
    // The items carry their index i, which is what freqIndex stores; the text shows (i + 1) / 10.
    for (int i = 0; i < kFrequencyItems; ++i) m_c.AddItem(IDC_TM_FREQUENCY, FormatDdxDouble(FrequencyOfIndex(i)), i);
    m_c.ResetContent(IDC_TM_INTERVAL);
    // Only intervals 1..5 are offered, so theta[0] is never shown; item 0 carries interval 1.
    for (int i = 1; i < 6; ++i) m_c.AddItem(IDC_TM_INTERVAL, SimIntervalNames()[static_cast<size_t>(i)], i);
    m_c.SetCurSel(IDC_TM_INTERVAL, 0);

    m_spouse = m_s.spouse;
    m_parentOffspring = m_s.parentOffspring;
    m_sibs = m_s.sibs;
    m_fraction = m_s.fraction;
    m_foundersOnly = m_s.foundersOnly;
    // The interval combo starts on "G1-G2", so the probability field starts with theta[1].
    m_probability = m_s.theta[1];
    m_updating = true;
    // Change notifications fired while the fields are loaded are ignored.
    ExchangeFields(m_c, false, [this](CDataExchange* dx) { DoDataExchange(dx); });
    m_updating = false;

    FillLists();
    if (m_c.ItemCount(IDC_TM_MARKER_LIST) > 0) {
        m_c.SetCurSel(IDC_TM_MARKER_LIST, 0);
        OnSelchangeMarkerList();
    }
    if (m_c.ItemCount(IDC_TM_TRAIT_LIST) > 0) {
        m_c.SetCurSel(IDC_TM_TRAIT_LIST, 0);
        OnSelchangeTraitList();
    }
    FillTraitGenes();
    // T is selected again only when it is still one of the trait genes; in that case
    // FillOtherGenes also restores L and its haplotypes.
    const int t = m_c.FindExact(IDC_TM_TRAIT_GENE, ValidLocus(m_s.ldTrait) ? LocusName(m_s.ldTrait) : std::string());
    if (t >= 0 && (m_s.ldTrait == m_s.geneLocus[0] || m_s.ldTrait == m_s.geneLocus[1])) {
        m_c.SetCurSel(IDC_TM_TRAIT_GENE, t);
        FillOtherGenes();
    }
    // The disequilibrium combos are usable only when at least one trait gene exists.
    EnableDisequilibrium(m_s.geneLocus[0] >= 0 || m_s.geneLocus[1] >= 0);
    if (m_s.readOnly != 0)
        ApplyReadOnly({IDC_TM_ALLELES, IDC_TM_HERIT, IDC_TM_DOMINANCE, IDC_TM_PROBABILITY, IDC_TM_SPOUSE,
                       IDC_TM_PARENT_OFFSPRING, IDC_TM_SIBS, IDC_TM_D_COMPONENT, IDC_TM_FRACTION},
                      {IDC_TM_ALLELES_SPIN, IDC_TM_FOUNDERS_ONLY, IDC_TM_FREQ_MODE, IDC_TM_FREQUENCY, IDC_TM_TO_TRAIT,
                       IDC_TM_TO_MARKERS, IDC_TM_ALL_TO_MARKERS, kIdOk});
}

int32_t CSimulPropForm::SelectedMarker() const {
    const int sel = m_c.GetCurSel(IDC_TM_MARKER_LIST);
    return sel < 0 ? -1 : static_cast<int32_t>(m_c.ItemData(IDC_TM_MARKER_LIST, sel));
}

void CSimulPropForm::OnSelchangeMarkerList() {
    const int32_t l = SelectedMarker();
    if (l < 0) return;
    ShowInt(IDC_TM_ALLELES, m_s.alleles[l]);
    m_c.SetCurSel(IDC_TM_FREQ_MODE, m_s.freqMode[l] == 1 ? 1 : 0);
}

void CSimulPropForm::SetAlleles(int32_t n) {
    const int32_t l = SelectedMarker();
    if (l < 0 || m_readOnly) return;
    // Wraps out-of-range counts: a spin up from 5 gives 6, which becomes 2, and 1 becomes 5.
    const int32_t wrapped = n > 5 ? 2 : n < 2 ? 5 : n;
    m_s.alleles[l] = wrapped;
    // Rewrites the edit when the count wrapped or when its text is not the plain number, for
    // example "02".
    if (wrapped != n || m_c.GetControlText(IDC_TM_ALLELES) != std::to_string(wrapped)) ShowInt(IDC_TM_ALLELES, wrapped);
    // The haplotype list has one entry fewer than L has alleles, so it is rebuilt when L's count
    // changes.
    if (l == m_s.ldMarker && m_c.GetCurSel(IDC_TM_OTHER_GENE) >= 0) FillHaplotypes();
}

void CSimulPropForm::OnChangeAlleles() {
    if (m_updating) return;
    int32_t n = 0;
    if (ParseDdxInt(m_c.GetControlText(IDC_TM_ALLELES), n)) SetAlleles(n);
}

void CSimulPropForm::OnSpinAlleles(int delta) {
    const int32_t l = SelectedMarker();
    if (l >= 0) SetAlleles(m_s.alleles[l] + delta);
}

void CSimulPropForm::OnSelchangeFreqMode() {
    const int32_t l = SelectedMarker();
    if (l >= 0 && !m_readOnly) m_s.freqMode[l] = m_c.GetCurSel(IDC_TM_FREQ_MODE) == 1 ? 1 : 0;
}

void CSimulPropForm::OnSelchangeFrequency() {
    const int g = SelectedGene();
    const int sel = m_c.GetCurSel(IDC_TM_FREQUENCY);
    if (g >= 0 && sel >= 0 && !m_readOnly) m_s.freqIndex[g] = sel;
}

void CSimulPropForm::ShowGene(int g) {
    CGeneListForm::ShowGene(g);
    if (g >= 0) m_c.SetCurSel(IDC_TM_FREQUENCY, m_s.freqIndex[g]);
}

// A trait gene is diallelic, so its locus gets 2 alleles; only gene 0 has its heritability reset
// to 0.5.
void CSimulPropForm::OnGeneAdded(int g) {
    m_s.alleles[m_s.geneLocus[g]] = 2;
    if (g == 0) m_s.herit[0] = 0.5;
    FillTraitGenes();
    EnableDisequilibrium(true);
}

void CSimulPropForm::OnGeneRemoved(int32_t locus) {
    FillTraitGenes();
    // When T leaves the trait genes, L's list and the D' list are emptied, but ldTrait keeps its
    // value.
    if (locus == m_s.ldTrait) {
        m_c.ResetContent(IDC_TM_OTHER_GENE);
        m_c.ResetContent(IDC_TM_HAPLOTYPE);
    }
    if (m_s.geneLocus[0] < 0 && m_s.geneLocus[1] < 0) EnableDisequilibrium(false);
}

void CSimulPropForm::EnableDisequilibrium(bool enable) {
    for (int id : {IDC_TM_TRAIT_GENE, IDC_TM_OTHER_GENE, IDC_TM_HAPLOTYPE}) m_c.Enable(id, enable);
}

void CSimulPropForm::FillTraitGenes() {
    m_c.ResetContent(IDC_TM_TRAIT_GENE);
    for (int g = 0; g < 2; ++g)
        if (ValidLocus(m_s.geneLocus[g])) m_c.AddItem(IDC_TM_TRAIT_GENE, LocusName(m_s.geneLocus[g]), m_s.geneLocus[g]);
}

void CSimulPropForm::OnSelchangeTraitGene() {
    const int sel = m_c.GetCurSel(IDC_TM_TRAIT_GENE);
    if (sel < 0 || m_readOnly) return;
    m_s.ldTrait = static_cast<int32_t>(m_c.ItemData(IDC_TM_TRAIT_GENE, sel));
    // The pair is two loci: a T that was the other locus moves the other locus on.
    if (m_s.ldMarker == m_s.ldTrait || !ValidLocus(m_s.ldMarker)) m_s.ldMarker = m_s.ldTrait == 0 ? 1 : 0;
    FillOtherGenes();
}

void CSimulPropForm::FillOtherGenes() {
    m_c.ResetContent(IDC_TM_OTHER_GENE);
    m_c.ResetContent(IDC_TM_HAPLOTYPE);
    for (int32_t l = 0; l < 6; ++l)
        if (l != m_s.ldTrait) m_c.AddItem(IDC_TM_OTHER_GENE, LocusName(l), l);
    // The haplotypes are filled only when L is found among the loci other than T.
    if (m_c.SelectExact(IDC_TM_OTHER_GENE, LocusName(m_s.ldMarker))) FillHaplotypes();
}

void CSimulPropForm::OnSelchangeOtherGene() {
    const int sel = m_c.GetCurSel(IDC_TM_OTHER_GENE);
    if (sel < 0 || m_readOnly) return;
    m_s.ldMarker = static_cast<int32_t>(m_c.ItemData(IDC_TM_OTHER_GENE, sel));
    FillHaplotypes();
}

void CSimulPropForm::FillHaplotypes() {
    m_c.ResetContent(IDC_TM_HAPLOTYPE);
    // Gives n - 1 haplotype items, the clamp keeping between 1 and 4 of the five names. For
    // example, an L with 3 alleles gives "T1-M1" and "T1-M2", whose item data 0 and 1 index
    // dPrime.
    const int32_t n = std::clamp<int32_t>(m_s.alleles[m_s.ldMarker], 2, 5);
    for (int j = 0; j + 1 < n; ++j) m_c.AddItem(IDC_TM_HAPLOTYPE, SimHaplotypeNames()[static_cast<size_t>(j)], j);
    m_c.SetCurSel(IDC_TM_HAPLOTYPE, 0);
    OnSelchangeHaplotype();
}

void CSimulPropForm::OnSelchangeHaplotype() {
    const int sel = m_c.GetCurSel(IDC_TM_HAPLOTYPE);
    // The item data is the haplotype's index into dPrime.
    if (sel >= 0) Show(IDC_TM_D_COMPONENT, m_s.dPrime[m_c.ItemData(IDC_TM_HAPLOTYPE, sel)]);
}

void CSimulPropForm::OnChangeDComponent() {
    const int sel = m_c.GetCurSel(IDC_TM_HAPLOTYPE);
    double v = 0.0;
    // D' is a share of its largest value: only -1 to 1 is kept.
    if (!m_updating && !m_readOnly && sel >= 0 && ReadNumber(m_c, IDC_TM_D_COMPONENT, v) && v >= -1.0 && v <= 1.0)
        m_s.dPrime[m_c.ItemData(IDC_TM_HAPLOTYPE, sel)] = v;
}

void CSimulPropForm::OnSelchangeInterval() {
    const auto i = static_cast<int>(m_c.SelectedData(IDC_TM_INTERVAL, 1));
    // The item data of the interval is the index into theta (1..5).
    if (i >= 1 && i < 6) Show(IDC_TM_PROBABILITY, m_s.theta[i]);
}

void CSimulPropForm::OnChangeProbability() {
    const auto i = static_cast<int>(m_c.SelectedData(IDC_TM_INTERVAL, 1));
    double v = 0.0;
    // Only a recombination fraction the exchange would accept is kept for the interval.
    if (!m_updating && !m_readOnly && i >= 1 && i < 6 && ReadNumber(m_c, IDC_TM_PROBABILITY, v) && v >= 0.0 &&
        v <= 0.5)
        m_s.theta[i] = v;
}

// Only the correlations, the probability, the fraction and the founders flag are taken at OK;
// alleles, D', heritability and dominance are exchanged but are stored by their notifications.
void CSimulPropForm::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TM_ALLELES, m_alleleCount);
    DDX_Text(pDX, IDC_TM_D_COMPONENT, m_dComponent);
    DDX_Text(pDX, IDC_TM_HERIT, m_heritField);
    DDX_Text(pDX, IDC_TM_SPOUSE, m_spouse);
    DDX_Text(pDX, IDC_TM_PARENT_OFFSPRING, m_parentOffspring);
    DDX_Text(pDX, IDC_TM_SIBS, m_sibs);
    DDX_Text(pDX, IDC_TM_DOMINANCE, m_dominanceField);
    DDX_Text(pDX, IDC_TM_PROBABILITY, m_probability);
    DDV_MinMaxDouble(pDX, m_probability, 0.0, 0.5);
    ExchangeShortDouble(pDX, IDC_TM_FRACTION, m_fraction);
    DDV_MinMaxDouble(pDX, m_fraction, 0.0, 1.0);
    DDX_Check(pDX, IDC_TM_FOUNDERS_ONLY, m_foundersOnly);
}

// A read-only dialog is never accepted.
bool CSimulPropForm::OnOK() {
    if (m_readOnly) return false;
    if (!ExchangeFields(m_c, true, [this](CDataExchange* dx) { DoDataExchange(dx); })) return false;
    const auto i = static_cast<int>(m_c.SelectedData(IDC_TM_INTERVAL, 1));
    // The probability belongs to the interval selected now; the other intervals already hold what
    // was typed while they were selected.
    if (i >= 1 && i < 6) m_s.theta[i] = m_probability;
    m_s.spouse = m_spouse;
    m_s.parentOffspring = m_parentOffspring;
    m_s.sibs = m_sibs;
    m_s.fraction = m_fraction;
    m_s.foundersOnly = m_foundersOnly;
    return true;
}

// ---------------------------------------------------------------- dialog 540

CAdditionalTraitForm::CAdditionalTraitForm(IDialogControls& controls, AdditionalTraitSettings& s)
    : CGeneListForm(controls, s.alleles, s.geneLocus, s.herit, s.dominance), m_s(s) {}

// Uses the copy of the model's allele counts: only diallelic loci can become genes of the second
// trait.
bool CAdditionalTraitForm::Offers(int32_t locus) const { return ValidLocus(locus) && m_s.alleles[locus] == 2; }

void CAdditionalTraitForm::OnInitDialog() {
    m_spouse = m_s.spouse;
    m_parentOffspring = m_s.parentOffspring;
    m_sibs = m_s.sibs;
    m_traitToTrait = m_s.traitToTrait;
    m_updating = true;
    ExchangeFields(m_c, false, [this](CDataExchange* dx) { DoDataExchange(dx); });
    m_updating = false;
    FillLists();
    // Dialog 540 has no marker fields, so the marker's selection shows nothing.
    if (m_c.ItemCount(IDC_TM_MARKER_LIST) > 0) m_c.SetCurSel(IDC_TM_MARKER_LIST, 0);
    if (m_c.ItemCount(IDC_TM_TRAIT_LIST) > 0) {
        m_c.SetCurSel(IDC_TM_TRAIT_LIST, 0);
        OnSelchangeTraitList();
    }
    if (m_s.readOnly != 0)
        ApplyReadOnly({IDC_TM_HERIT, IDC_TM_DOMINANCE, IDC_TM_SPOUSE, IDC_TM_PARENT_OFFSPRING, IDC_TM_SIBS,
                       IDC_TM_TRAIT_TO_TRAIT},
                      {IDC_TM_TO_TRAIT, IDC_TM_TO_MARKERS, IDC_TM_ALL_TO_MARKERS, kIdOk});
}

void CAdditionalTraitForm::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TM_HERIT, m_heritField);
    DDX_Text(pDX, IDC_TM_DOMINANCE, m_dominanceField);
    DDX_Text(pDX, IDC_TM_SPOUSE, m_spouse);
    DDX_Text(pDX, IDC_TM_PARENT_OFFSPRING, m_parentOffspring);
    DDX_Text(pDX, IDC_TM_SIBS, m_sibs);
    DDX_Text(pDX, IDC_TM_TRAIT_TO_TRAIT, m_traitToTrait);
}

bool CAdditionalTraitForm::OnOK() {
    if (m_readOnly) return false;
    if (!ExchangeFields(m_c, true, [this](CDataExchange* dx) { DoDataExchange(dx); })) return false;
    m_s.spouse = m_spouse;
    m_s.parentOffspring = m_parentOffspring;
    m_s.sibs = m_sibs;
    m_s.traitToTrait = m_traitToTrait;
    // Marks the second trait's settings as defined by the user.
    m_s.filled = 1;
    return true;
}

}  // namespace orv
