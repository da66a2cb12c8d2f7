// The model-based linkage dialog's logic over a control map: what it offers and takes over
// from the staged segregation model, the masks and counts of the marker, the resets of the
// linkage rows by a marker or option change, the gene-interaction form and the model's
// description without a run.
#include "linkage_fixture.h"

namespace linktest {
namespace {

using namespace orv::link_ids;

// The staged model's dependence types show under the names the segregation dialog gave them
// (3 "Linear+None", 4 "None+Linear").
TEST_F(LinkageModel, ShowsTheStagedBreakPointDependencesByTheirNames) {
    StageSegregation();
    staging.settings.Segr().maleDependence = 3;
    staging.settings.Segr().femaleDependence = 4;
    model = std::make_unique<CLinkageModel>(doc, staging, controls);
    model->AttachPanel(&panel);
    ASSERT_TRUE(model->InitModel());
    EXPECT_EQ(controls.ItemText(kMaleDependence, controls.GetCurSel(kMaleDependence)), "Linear+None");
    EXPECT_EQ(controls.ItemText(kFemaleDependence, controls.GetCurSel(kFemaleDependence)), "None+Linear");
}

TEST_F(LinkageModel, OpensOnTheStagedModelAndOffersOnlyMarkersOfAtMostFiveAlleles) {
    ASSERT_TRUE(Open());
    EXPECT_TRUE(boxes.Texts().empty());
    // M6 has six alleles; Len and Colour are no markers.
    EXPECT_EQ(Items(kMarker), (std::vector<std::string>{"M2", "M3"}));
    EXPECT_EQ(controls.GetCurSel(kMarker), 0);
    EXPECT_EQ(Items(kTrait), (std::vector<std::string>{"Len"}));
    EXPECT_EQ(controls.GetCurSel(kTrait), 0);
    EXPECT_EQ(model->m_trait.m_nTraitKey, 1);
    EXPECT_EQ(Items(kCovariate), (std::vector<std::string>{"None", "Len"}));
    EXPECT_EQ(Items(kGeneralDistribution), (std::vector<std::string>{"Arbitrary", "Hardy-Weinberg"}));
    EXPECT_EQ(Items(kTransmission), (std::vector<std::string>{"Mendelian", "Equal", "Arbitrary"}));
    // The segregation part is shown, not chosen here.
    for (int id : {kTrait, kCovariate, kAscertainment, kGenotypes, kAssortative, kSexEffect, kMaleDependence,
                   kFemaleDependence, kTransmission})
        EXPECT_FALSE(controls.IsEnabled(id)) << id;
    for (int id : {kMarker, kSexRecombination, kGeneralDistribution, kDisequilibrium})
        EXPECT_TRUE(controls.IsEnabled(id)) << id;
    for (int id : {kModelName, kModelNameLabel, kStartModel, kStartModelLabel})
        EXPECT_FALSE(controls.IsShown(id)) << id;
    // The marker-set scan opens from here.
    EXPECT_TRUE(controls.IsShown(kLoadSet));
    EXPECT_FALSE(controls.IsEnabled(kSave));

    const orv::ModelSettings& s = model->m_settings;
    EXPECT_EQ(s.Code(), kCodeLinkage);
    for (int w = 1; w <= 8; ++w) EXPECT_EQ(s.W(w), staging.settings.W(w)) << w;
    EXPECT_EQ(s.W(10), m2->m_nNumber);
    EXPECT_EQ(s.W(11), 2);
    EXPECT_EQ(s.W(12), 0);
    EXPECT_EQ(s.W(13), 1);
    EXPECT_EQ(s.W(14), 0);
    EXPECT_EQ(s.W(15), -1);
    EXPECT_EQ(s.W(16), -1);
    EXPECT_EQ(controls.GetCurSel(kGeneralDistribution), 1);

    // Rows 53-56 start from the counted frequencies; the rest of the linkage rows from
    // their defaults.
    const std::vector<double> q = CountFrequencies(kM2, 2);
    EXPECT_DOUBLE_EQ(model->m_rows[53].value, q[0]);
    EXPECT_DOUBLE_EQ(model->m_rows[54].value, q[1]);
    EXPECT_DOUBLE_EQ(model->m_rows[50].value, 0.5);
    // The panel's model for two alleles under Hardy-Weinberg: theta and one frequency.
    auto linkageRows = [&] {
        std::vector<int> rows;
        for (int r : panel.m_shown)
            if (r >= 50) rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(linkageRows(), (std::vector<int>{50, 53}));
    EXPECT_DOUBLE_EQ(panel.m_rows[53].value, q[0]);
    // The arbitrary distribution adds the six haplotype pairs whose marker alleles exist
    // (11-12, 11-21, 11-22, 12-21, 12-22, 21-22).
    Choose(kGeneralDistribution, 0, &CLinkageModel::OnGeneralDistributionChanged);
    EXPECT_EQ(linkageRows(), (std::vector<int>{50, 53, 61, 65, 66, 73, 74, 96}));
    // The segregation rows are held at the staged values.
    for (int r : panel.m_shown)
        if (r < kSegregationRows) {
            EXPECT_DOUBLE_EQ(panel.m_rows[r].value, staging.params[r].value) << r;
            EXPECT_EQ(panel.m_rows[r].held, 1) << r;
        }
    EXPECT_EQ(staging.variantLoaded, 0);
}

TEST_F(LinkageModel, WithoutAMarkerOfAtMostFiveAllelesTheDialogIsNotOpened) {
    // Only the six-allele marker remains a marker.
    m2->SetType(TraitChar::kText);
    m3->SetType(TraitChar::kText);
    EXPECT_FALSE(Open());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "There is no marker of at most five alleles in this sample !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
}

TEST_F(LinkageModel, PedigreesWithoutATypedMemberAreLeftOutWhateverTheirTrait) {
    // The trio B takes part in analyses here; it is measured for Len but nobody is typed
    // for M2.
    doc.sampleList[1]->SetExcluded(0);
    ASSERT_TRUE(Open());
    const CWorkArrays& w = *model->m_trait.m_pWork;
    ASSERT_EQ(w.luk.size(), 2u);
    EXPECT_EQ(w.m_maskCopy[1], 0);
    EXPECT_EQ(w.luk[0], 0);
    EXPECT_EQ(w.luk[1], 1);
    EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), "   1");
    EXPECT_EQ(controls.GetControlText(kMaskedPedigrees), "   1");
    // Len is measured for 7 members of A and the 3 of B.
    EXPECT_EQ(controls.GetControlText(kIncludedIndividuals), "   7");
    EXPECT_EQ(controls.GetControlText(kMaskedIndividuals), "   3");
    // M3 types the trio: B comes back.
    Choose(kMarker, 1, &CLinkageModel::OnMarkerChanged);
    EXPECT_EQ(w.luk[0], 0);
    EXPECT_EQ(w.luk[1], 0);
    EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), "   2");
    EXPECT_EQ(controls.GetControlText(kIncludedIndividuals), "  10");
}

TEST_F(LinkageModel, AMarkerOrOptionChangeStartsTheLinkageRowsAgainWithTheCountedFrequencies) {
    ASSERT_TRUE(Open());
    // The user edits theta and a frequency, then changes the marker.
    model->m_rows[50].value = 0.1;
    panel.m_rows[50].value = 0.1;
    panel.m_rows[53].value = 0.9;
    Choose(kMarker, 1, &CLinkageModel::OnMarkerChanged);
    const std::vector<double> q3 = CountFrequencies(kM3, 3);
    EXPECT_EQ(model->m_settings.W(10), m3->m_nNumber);
    EXPECT_EQ(model->m_settings.W(11), 3);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(model->m_rows[53 + k].value, q3[static_cast<size_t>(k)]) << k;
    EXPECT_DOUBLE_EQ(panel.m_rows[50].value, 0.5);
    EXPECT_DOUBLE_EQ(panel.m_rows[53].value, q3[0]);
    EXPECT_DOUBLE_EQ(panel.m_rows[54].value, q3[1]);

    struct Case {
        int combo;
        void (CLinkageModel::*handler)();
        int word;
        std::vector<int> expected;  // the panel's linkage rows 50-60 after the choice
        int haplotypeRows;
    };
    const std::vector<Case> cases = {
        // Sex effect on recombination: the two sex-specific fractions.
        {kSexRecombination, &CLinkageModel::OnSexRecombinationChanged, 12, {51, 52, 53, 54}, 0},
        // Disequilibrium: the allele disequilibria of marker alleles 1 and 2.
        {kDisequilibrium, &CLinkageModel::OnDisequilibriumChanged, 14, {50, 53, 54, 57, 58}, 0},
        // The arbitrary general distribution: 2A(2A - 1)/2 haplotype pairs for A = 3.
        {kGeneralDistribution, &CLinkageModel::OnGeneralDistributionChanged, 13, {50, 53, 54}, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Each starts from the marker's own state.
        Choose(kMarker, 1, &CLinkageModel::OnMarkerChanged);
        panel.m_rows[53].value = 0.9;
        panel.m_rows[50].value = 0.2;
        const int index = c.combo == kGeneralDistribution ? 0 : 1;
        Choose(c.combo, index, c.handler);
        EXPECT_EQ(model->m_settings.W(c.word), index);
        std::vector<int> shown;
        for (int r : panel.m_shown)
            if (r >= 50 && r < 61) shown.push_back(r);
        EXPECT_EQ(shown, c.expected);
        int haplotypeRows = 0;
        for (int r : panel.m_shown) haplotypeRows += r >= 61 ? 1 : 0;
        EXPECT_EQ(haplotypeRows, c.haplotypeRows);
        EXPECT_DOUBLE_EQ(panel.m_rows[53].value, q3[0]);
        for (int r : shown)
            if (r < 53 || r > 56) EXPECT_DOUBLE_EQ(panel.m_rows[r].value, panel.m_rows[r].defValue) << r;
    }
}

TEST_F(LinkageModel, AGeneInteractionModelRelabelsItsComboAndShowsTheCorrections) {
    ASSERT_TRUE(Open(3));
    EXPECT_EQ(controls.GetControlText(kGeneralDistributionLabel), "Gene interaction");
    EXPECT_EQ(Items(kGeneralDistribution), (std::vector<std::string>{"General", "Additive", "Multiplicative"}));
    EXPECT_EQ(controls.GetCurSel(kGeneralDistribution), 0);
    EXPECT_EQ(model->m_settings.W(3), 3);
    EXPECT_EQ(model->m_settings.W(13), 0);
    std::vector<int> rows;
    for (int r : panel.m_shown)
        if (r >= 61) rows.push_back(r);
    EXPECT_EQ(rows, (std::vector<int>{61, 62, 63, 64, 65, 66, 67}));
    EXPECT_EQ(model->m_rows[61].symbol.text, "Dm");
    EXPECT_STREQ(model->m_rows[67].longName, "allele freq. of addit. gene");
}

TEST_F(LinkageModel, TheDescriptionKeepsTheLinkageCountAndSaysThatNoRunPrecededIt) {
    ASSERT_TRUE(Open());
    struct Case {
        int generalItem, disequilibrium, count;
    };
    for (const Case& c : {Case{0, 0, 57}, Case{1, 1, 11}, Case{1, 0, 7}}) {
        SCOPED_TRACE(c.count);
        Choose(kGeneralDistribution, c.generalItem, &CLinkageModel::OnGeneralDistributionChanged);
        Choose(kDisequilibrium, c.disequilibrium, &CLinkageModel::OnDisequilibriumChanged);
        panel.m_pOptim.reset();
        auto d = model->BuildModelDescription("V", nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nParams60, c.count);
        EXPECT_EQ(d->fromRun, 0);
        EXPECT_EQ(d->settings->Code(), kCodeLinkage);
        // The 60-slot set is the linkage rows, with their maximise flags.
        ASSERT_NE(panel.m_pOptim, nullptr);
        for (int f = 0; f <= 56; ++f) {
            EXPECT_EQ(d->values60[f], panel.m_rows[50 + f].value) << f;
            EXPECT_EQ(d->linkFlags[f], panel.m_rows[50 + f].constraintCode) << f;
        }
        EXPECT_EQ(d->lnL, 0.0f);
    }
}

}  // namespace
}  // namespace linktest
