// The two trait-model dialogs' logic over controls in memory: a new dialog's defaults, moving
// loci between the lists, the allele count's wrap, intervals and disequilibrium, the
// exchange's refusals, the read-only mode, and dialog 540's diallelic loci.
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "simul/traitmodelform.h"

namespace {

using namespace orv;

// Reads a list's or combo's items in display order through ItemCount and ItemText. A control
// without items gives an empty vector.
std::vector<std::string> Items(const CControlMap& c, int id) {
    std::vector<std::string> out;
    for (int i = 0; i < c.ItemCount(id); ++i) out.push_back(c.ItemText(id, i));
    return out;
}

// The selected item's text, as a combo shows it.
std::string Shown(const CControlMap& c, int id) {
    // GetCurSel returns a negative value when nothing is selected, so an unselected combo compares
    // as the empty string.
    const int sel = c.GetCurSel(id);
    return sel < 0 ? std::string() : c.ItemText(id, sel);
}

// The controls a dialog's template makes (the exchange reaches only controls that exist).
void MakeControls(CControlMap& c) {
    // Each edit that OnOK reads is given an empty text before OnInitDialog runs, and the founders
    // box starts unchecked.
    for (int id : {IDC_TM_ALLELES, IDC_TM_D_COMPONENT, IDC_TM_HERIT, IDC_TM_SPOUSE, IDC_TM_PARENT_OFFSPRING,
                   IDC_TM_SIBS, IDC_TM_DOMINANCE, IDC_TM_PROBABILITY, IDC_TM_FRACTION, IDC_TM_TRAIT_TO_TRAIT})
        c.SetControlText(id, "");
    c.SetCheck(IDC_TM_FOUNDERS_ONLY, 0);
}

// A user's choice: the selection changes, then the notification.
void Choose(CControlMap& c, int id, const std::string& text) { ASSERT_TRUE(c.SelectExact(id, text)) << text; }

// s and c are declared before form, so they are constructed before form is initialised with
// references to both; reordering these members would hand form unconstructed objects. Tests set
// fields of s before Init so the dialog opens on them.
struct Dlg420 {
    TraitModelSettings s;
    CControlMap c;
    CSimulPropForm form{c, s};
    void Init() {
        MakeControls(c);
        form.OnInitDialog();
    }
    // Reproduces a user's sequence: select the locus in the marker list, send its selection
    // notification, then press the move-to-trait button.
    void ToTrait(const std::string& locus) {
        Choose(c, IDC_TM_MARKER_LIST, locus);
        form.OnSelchangeMarkerList();
        form.OnMoveToTrait();
    }
    // Sets an edit's text and then calls its change handler, as the edit's change notification
    // would. Ids without a case only get the text, which OnOK reads later.
    void Type(int id, const std::string& text) {
        c.SetControlText(id, text);
        switch (id) {
        case IDC_TM_ALLELES: form.OnChangeAlleles(); break;
        case IDC_TM_HERIT: form.OnChangeHerit(); break;
        case IDC_TM_DOMINANCE: form.OnChangeDominance(); break;
        case IDC_TM_PROBABILITY: form.OnChangeProbability(); break;
        case IDC_TM_D_COMPONENT: form.OnChangeDComponent(); break;
        default: break;
        }
    }
};

// A new dialog lists all six loci as markers with two alleles, "Equal" mode, the first interval
// and probability 0.5. The frequency combo holds nine items, item k-1 showing k/10. The trait-gene
// combo stays disabled while no gene exists, and control 1, the OK button, is enabled.
TEST(TraitModelDlg, NewDialogDefaults) {
    Dlg420 d;
    d.Init();
    EXPECT_EQ(Items(d.c, IDC_TM_MARKER_LIST), (std::vector<std::string>{"Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}));
    EXPECT_TRUE(Items(d.c, IDC_TM_TRAIT_LIST).empty());
    EXPECT_EQ(d.c.GetControlText(IDC_TM_ALLELES), "2");
    EXPECT_EQ(Shown(d.c, IDC_TM_FREQ_MODE), "Equal");
    EXPECT_EQ(Shown(d.c, IDC_TM_INTERVAL), "G1-G2");
    EXPECT_EQ(d.c.GetControlText(IDC_TM_PROBABILITY), "0.5");
    EXPECT_EQ(Items(d.c, IDC_TM_INTERVAL), (std::vector<std::string>{"G1-G2", "G2-G3", "G3-G4", "G4-G5", "G5-G6"}));
    EXPECT_EQ(Items(d.c, IDC_TM_FREQUENCY),
              (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}));
    EXPECT_FALSE(d.c.IsEnabled(IDC_TM_TRAIT_GENE));
    EXPECT_TRUE(d.c.IsEnabled(1));
}

TEST(TraitModelDlg, MovingLociBetweenTheLists) {
    MessageBoxRecorder boxes;
    Dlg420 d;
    d.s.alleles[1] = 4;
    d.Init();
    // Gen2 is locus index 1. As the first gene it goes to slot 0, its allele count drops from 4 to
    // 2, and it gets heritability 0.5 and frequency item "0.5".
    d.ToTrait("Gen2");
    EXPECT_EQ(d.s.geneLocus[0], 1);
    EXPECT_EQ(d.s.alleles[1], 2);
    EXPECT_EQ(d.s.herit[0], 0.5);
    EXPECT_EQ(Items(d.c, IDC_TM_TRAIT_LIST), (std::vector<std::string>{"Gen2"}));
    EXPECT_EQ(Items(d.c, IDC_TM_TRAIT_GENE), (std::vector<std::string>{"Gen2"}));
    EXPECT_EQ(d.c.GetControlText(IDC_TM_HERIT), "0.5");
    EXPECT_EQ(Shown(d.c, IDC_TM_FREQUENCY), "0.5");
    EXPECT_TRUE(d.c.IsEnabled(IDC_TM_TRAIT_GENE));
    d.ToTrait("Gen4");
    EXPECT_EQ(d.s.geneLocus[1], 3);
    EXPECT_EQ(d.s.herit[1], 0.0);  // only the first gene gets 0.5
    // Gen5 would be a third gene, so it is refused with one message and both slots stay as they
    // were.
    d.ToTrait("Gen5");
    ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgOnlyTwoGenes}));
    EXPECT_EQ(d.s.geneLocus[0], 1);
    EXPECT_EQ(d.s.geneLocus[1], 3);
    // The selected gene's values are edited and kept.
    Choose(d.c, IDC_TM_TRAIT_LIST, "Gen4");
    d.form.OnSelchangeTraitList();
    d.Type(IDC_TM_HERIT, "0.3");
    d.Type(IDC_TM_DOMINANCE, "-0.25");
    d.c.SetCurSel(IDC_TM_FREQUENCY, 1);
    d.form.OnSelchangeFrequency();
    EXPECT_EQ(d.s.herit[1], 0.3);
    EXPECT_EQ(d.s.dominance[1], -0.25);
    EXPECT_EQ(d.s.freqIndex[1], 1);
    EXPECT_EQ(d.s.herit[0], 0.5);
    // "<" puts the selected gene back among the markers, in locus order.
    Choose(d.c, IDC_TM_TRAIT_LIST, "Gen2");
    d.form.OnMoveToMarkers();
    // Gen2's slot becomes -1 while Gen4 stays in slot 1, so slots are not compacted. Gen2 returns
    // to the marker list at its locus position.
    EXPECT_EQ(d.s.geneLocus[0], -1);
    EXPECT_EQ(Items(d.c, IDC_TM_MARKER_LIST), (std::vector<std::string>{"Gen1", "Gen2", "Gen3", "Gen5", "Gen6"}));
    EXPECT_EQ(Items(d.c, IDC_TM_TRAIT_GENE), (std::vector<std::string>{"Gen4"}));
    // "<<" all of them, and the disequilibrium combos go grey.
    d.form.OnMoveAllToMarkers();
    EXPECT_EQ(d.s.geneLocus[1], -1);
    EXPECT_EQ(d.c.ItemCount(IDC_TM_MARKER_LIST), 6);
    EXPECT_EQ(d.c.ItemCount(IDC_TM_TRAIT_LIST), 0);
    for (int id : {IDC_TM_TRAIT_GENE, IDC_TM_OTHER_GENE, IDC_TM_HAPLOTYPE}) EXPECT_FALSE(d.c.IsEnabled(id)) << id;
}

// Gen3 is locus index 2. The allele count runs from 2 to 5 and wraps: typing 6 keeps 2 and
// rewrites the edit, typing 1 keeps 5. A non-number like "x" leaves the count at 3 and the text as
// typed. The spin wraps the same way, +1 from 5 to 2 and -1 from 2 to 5.
TEST(TraitModelDlg, AlleleCountWraps) {
    Dlg420 d;
    d.Init();
    Choose(d.c, IDC_TM_MARKER_LIST, "Gen3");
    d.form.OnSelchangeMarkerList();
    const struct {
        const char* typed;
        int32_t kept;
        const char* shown;
    } cases[] = {{"4", 4, "4"}, {"5", 5, "5"}, {"6", 2, "2"}, {"1", 5, "5"}, {"3", 3, "3"}, {"x", 3, "x"}};
    for (const auto& c : cases) {
        d.Type(IDC_TM_ALLELES, c.typed);
        EXPECT_EQ(d.s.alleles[2], c.kept) << c.typed;
        EXPECT_EQ(d.c.GetControlText(IDC_TM_ALLELES), c.shown) << c.typed;
    }
    d.s.alleles[2] = 5;
    d.form.OnSpinAlleles(+1);
    EXPECT_EQ(d.s.alleles[2], 2);
    d.form.OnSpinAlleles(-1);
    EXPECT_EQ(d.s.alleles[2], 5);
    // The mode of the selected marker.
    d.c.SetCurSel(IDC_TM_FREQ_MODE, 1);
    // Only the selected marker's mode and count change; locus 0 still has 2 alleles.
    d.form.OnSelchangeFreqMode();
    EXPECT_EQ(d.s.freqMode[2], 1);
    EXPECT_EQ(d.s.alleles[0], 2);
}

// Interval G3-G4 stores its value in theta[3], the index of its second locus. A value above 0.5 is
// ignored. Switching intervals reloads the edit from theta, so G1-G2 shows its default 0.5.
TEST(TraitModelDlg, IntervalsAndDisequilibrium) {
    Dlg420 d;
    d.s.alleles[3] = 4;
    d.Init();
    Choose(d.c, IDC_TM_INTERVAL, "G3-G4");
    d.form.OnSelchangeInterval();
    d.Type(IDC_TM_PROBABILITY, "0.12");
    EXPECT_EQ(d.s.theta[3], 0.12);  // the interval's second locus
    d.Type(IDC_TM_PROBABILITY, "0.7");  // not a recombination fraction: not kept
    EXPECT_EQ(d.s.theta[3], 0.12);
    Choose(d.c, IDC_TM_INTERVAL, "G1-G2");
    d.form.OnSelchangeInterval();
    EXPECT_EQ(d.c.GetControlText(IDC_TM_PROBABILITY), "0.5");
    Choose(d.c, IDC_TM_INTERVAL, "G3-G4");
    d.form.OnSelchangeInterval();
    EXPECT_EQ(d.c.GetControlText(IDC_TM_PROBABILITY), "0.12");
    EXPECT_EQ(d.s.theta[0], 0.5);

    // Making Gen3 the trait gene sets ldTrait to 2 and removes Gen3 from the other-gene list. The
    // four-allele Gen4 yields three haplotype items, T1-M1 to T1-M3. Each item edits its own
    // dPrime entry, T1-M2 editing dPrime[1], so T1-M1 still shows 0.
    d.ToTrait("Gen3");
    Choose(d.c, IDC_TM_TRAIT_GENE, "Gen3");
    d.form.OnSelchangeTraitGene();
    EXPECT_EQ(d.s.ldTrait, 2);
    EXPECT_EQ(Items(d.c, IDC_TM_OTHER_GENE), (std::vector<std::string>{"Gen1", "Gen2", "Gen4", "Gen5", "Gen6"}));
    Choose(d.c, IDC_TM_OTHER_GENE, "Gen4");
    d.form.OnSelchangeOtherGene();
    EXPECT_EQ(d.s.ldMarker, 3);
    EXPECT_EQ(Items(d.c, IDC_TM_HAPLOTYPE), (std::vector<std::string>{"T1-M1", "T1-M2", "T1-M3"}));
    Choose(d.c, IDC_TM_HAPLOTYPE, "T1-M2");
    d.form.OnSelchangeHaplotype();
    d.Type(IDC_TM_D_COMPONENT, "0.8");
    EXPECT_EQ(d.s.dPrime[1], 0.8);
    EXPECT_EQ(d.s.dPrime[0], 0.0);
    Choose(d.c, IDC_TM_HAPLOTYPE, "T1-M1");
    d.form.OnSelchangeHaplotype();
    EXPECT_EQ(d.c.GetControlText(IDC_TM_D_COMPONENT), "0");
}

// Each out-of-range field makes OnOK return false with one message: probability must lie in 0 to
// 0.5 and fraction in 0 to 1. Once every field is valid, all the exchanged values and the founders
// check reach the settings.
TEST(TraitModelDlg, ExchangeRefusesValuesOutOfRange) {
    MessageBoxRecorder boxes;
    Dlg420 d;
    d.Init();
    d.c.SetControlText(IDC_TM_PROBABILITY, "0.6");
    EXPECT_FALSE(d.form.OnOK());
    ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"Please enter a number between 0 and 0.5."}));
    boxes.Clear();
    d.c.SetControlText(IDC_TM_PROBABILITY, "0.5");
    d.c.SetControlText(IDC_TM_FRACTION, "1.2");
    EXPECT_FALSE(d.form.OnOK());
    ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"Please enter a number between 0 and 1."}));
    boxes.Clear();
    d.c.SetControlText(IDC_TM_FRACTION, "0.25");
    d.c.SetCheck(IDC_TM_FOUNDERS_ONLY, 1);
    d.c.SetControlText(IDC_TM_SPOUSE, "0.1");
    d.c.SetControlText(IDC_TM_PARENT_OFFSPRING, "0.2");
    d.c.SetControlText(IDC_TM_SIBS, "0.3");
    EXPECT_TRUE(d.form.OnOK());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(d.s.fraction, 0.25);
    EXPECT_EQ(d.s.foundersOnly, 1);
    EXPECT_EQ(d.s.spouse, 0.1);
    EXPECT_EQ(d.s.parentOffspring, 0.2);
    EXPECT_EQ(d.s.sibs, 0.3);
}

// Settings reopened with a gene at locus 0, frequency index 2 (shown "0.3") and D' 0.3 fill the
// lists, combos and edits. With readOnly set, "<<" leaves the gene in place and OnOK returns
// false.
TEST(TraitModelDlg, ReopenedModelAndReadOnly) {
    Dlg420 d;
    d.s.geneLocus[0] = 0;
    d.s.herit[0] = 0.4;
    d.s.freqIndex[0] = 2;
    d.s.ldTrait = 0;
    d.s.ldMarker = 1;
    d.s.dPrime[0] = 0.3;
    d.s.fraction = 0.2;
    d.s.readOnly = 1;
    d.Init();
    EXPECT_EQ(Items(d.c, IDC_TM_TRAIT_LIST), (std::vector<std::string>{"Gen1"}));
    EXPECT_EQ(Shown(d.c, IDC_TM_FREQUENCY), "0.3");
    EXPECT_EQ(d.c.GetControlText(IDC_TM_HERIT), "0.4");
    EXPECT_EQ(Shown(d.c, IDC_TM_TRAIT_GENE), "Gen1");
    EXPECT_EQ(Shown(d.c, IDC_TM_OTHER_GENE), "Gen2");
    EXPECT_EQ(d.c.GetControlText(IDC_TM_D_COMPONENT), "0.3");
    EXPECT_EQ(d.c.GetControlText(IDC_TM_FRACTION), "0.2");
    // OK and the move buttons are disabled; the edits stay enabled and readable, but read-only.
    for (int id : std::initializer_list<int>{1, IDC_TM_TO_TRAIT, IDC_TM_TO_MARKERS, IDC_TM_ALL_TO_MARKERS})
        EXPECT_FALSE(d.c.IsEnabled(id)) << id;
    for (int id : std::initializer_list<int>{IDC_TM_HERIT, IDC_TM_DOMINANCE, IDC_TM_ALLELES, IDC_TM_PROBABILITY,
                                             IDC_TM_FRACTION, IDC_TM_SPOUSE, IDC_TM_PARENT_OFFSPRING, IDC_TM_SIBS,
                                             IDC_TM_D_COMPONENT}) {
        EXPECT_TRUE(d.c.IsEnabled(id)) << id;
        EXPECT_TRUE(d.c.IsReadOnly(id)) << id;
    }
    d.form.OnMoveAllToMarkers();
    EXPECT_EQ(d.s.geneLocus[0], 0);
    EXPECT_FALSE(d.form.OnOK());
}

// In the additional-trait dialog only diallelic loci appear as markers, so Gen2 (3 alleles) and
// Gen5 (5 alleles) are missing. Gen3 and Gen6 take slots 0 and 1, Gen1 is refused as a third gene,
// and OnOK reads the trait-to-trait and sibs values. Moving everything back lists the four
// diallelic loci again.
TEST(TraitModelDlg, AdditionalTraitListsOnlyDiallelicLoci) {
    MessageBoxRecorder boxes;
    AdditionalTraitSettings s;
    s.alleles[1] = 3;
    s.alleles[4] = 5;
    CControlMap c;
    CAdditionalTraitForm form(c, s);
    MakeControls(c);
    form.OnInitDialog();
    EXPECT_EQ(Items(c, IDC_TM_MARKER_LIST), (std::vector<std::string>{"Gen1", "Gen3", "Gen4", "Gen6"}));
    for (const char* locus : {"Gen3", "Gen6", "Gen1"}) {
        Choose(c, IDC_TM_MARKER_LIST, locus);
        form.OnMoveToTrait();
    }
    EXPECT_EQ(s.geneLocus[0], 2);
    EXPECT_EQ(s.geneLocus[1], 5);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgOnlyTwoGenes}));
    Choose(c, IDC_TM_TRAIT_LIST, "Gen6");
    form.OnSelchangeTraitList();
    c.SetControlText(IDC_TM_HERIT, "0.35");
    form.OnChangeHerit();
    EXPECT_EQ(s.herit[1], 0.35);
    c.SetControlText(IDC_TM_TRAIT_TO_TRAIT, "0.4");
    c.SetControlText(IDC_TM_SIBS, "0.2");
    EXPECT_TRUE(form.OnOK());
    EXPECT_EQ(s.traitToTrait, 0.4);
    EXPECT_EQ(s.sibs, 0.2);
    Choose(c, IDC_TM_TRAIT_LIST, "Gen3");
    form.OnMoveToMarkers();
    EXPECT_EQ(s.geneLocus[0], -1);
    form.OnMoveAllToMarkers();
    EXPECT_EQ(s.geneLocus[1], -1);
    EXPECT_EQ(c.ItemCount(IDC_TM_MARKER_LIST), 4);
}

}  // namespace
