// The linkage of two markers without its window: the rows of the model (their labels, and
// which of them a pair of markers, the sex effect and the disequilibrium put into the
// model), the pedigrees a pair informs, the words and frequencies the pair sets, the set-up
// without a window for the traits "Marker1" and "Marker2" of a marker-set sample, and the
// model's description.
#include "linkage_fixture.h"
#include "models/markerslinkage.h"

namespace linktest {
namespace {

using namespace orv::link_ids;

// Rows: S1 S2 | A1 A2 A3 A4 A5 A6 A7 A8 | b1 b2 b3.
// X is typed on A1 and b1, Y on A2 only: no member of A is typed for both.
const std::vector<std::string> kX = {"", "", "1/2", "", "", "", "", "", "", "", "1/1", "", ""};
const std::vector<std::string> kY = {"", "", "", "1/2", "", "", "", "", "", "", "", "", ""};
const std::vector<std::string> kM5 = {"", "", "1/2", "3/4", "5/5", "1/5", "2/3", "4/4", "1/1", "2/5", "3/3", "4/5", "1/3"};

class MarkersLinkageModel : public LinkageFixture {
protected:
    void SetUp() override {
        LinkageFixture::SetUp();
        x = MakeMarker(2, "X", kX);
        y = MakeMarker(2, "Y", kY);
        m5 = MakeMarker(5, "M5", kM5);
    }
    // The two-marker session with its controls, set up as the dialog sets it up.
    bool OpenPair() {
        model = std::make_unique<CMarkersLinkageModel>(doc, staging, controls);
        model->AttachPanel(&panel);
        return model->InitModel();
    }
    // Chooses the first (combo 1067) and the second marker (combo 1081) by name.
    void ChoosePair(const std::string& first, const std::string& second) {
        ASSERT_TRUE(controls.SelectExact(kTrait, first)) << first;
        ASSERT_TRUE(controls.SelectExact(kMarker, second)) << second;
        model->OnMarkerChanged();
    }
    std::vector<int> ModelRows() const {
        std::vector<int> rows;
        for (int r = 0; r < orv::kParamRows; ++r)
            if (panel.m_rows[r].position >= 0) rows.push_back(r);
        return rows;
    }
    std::vector<int32_t> Mask() const {
        const CWorkArrays* w = Pair().Work();
        return w != nullptr ? w->luk : std::vector<int32_t>{};
    }
    CMarkersLinkageModel& Pair() const { return dynamic_cast<CMarkersLinkageModel&>(*model); }

    TraitChar* x = nullptr;
    TraitChar* y = nullptr;
    TraitChar* m5 = nullptr;
};

// The model's rows as a serial analysis and the panel see them: p and q, then d "11" to
// "44" at row 61 + 4(i - 1) + (j - 1); nothing below row 50 or above row 76.
TEST_F(MarkersLinkageModel, NamesRowsFiftyToSeventySixAndNothingElse) {
    CMarkersLinkageModel m(doc, staging, controls);
    m.m_rows[10].longName = "stale";
    m.m_rows[90].symbol.text = "stale";
    m.SetParameterNames();
    for (int r = 0; r < 50; ++r) {
        EXPECT_TRUE(m.m_rows[r].symbol.text.empty()) << r;
        EXPECT_STREQ(m.m_rows[r].longName, "") << r;
        EXPECT_EQ(m.m_rows[r].constraintCode, 0) << r;
    }
    struct Expected {
        int row;
        const char* symbol;
        std::string subscript;
        const char* longName;
        double value, step, upper, lower;
    };
    std::vector<Expected> table = {
        {50, "Q", "", "recombination freq.", 0.5, 0.05, 0.5, 0},
        {51, "Q", "m", "recombination freq.for male", 0.5, 0.05, 0.5, 0},
        {52, "Q", "f", "recombination freq.for female", 0.5, 0.05, 0.5, 0},
    };
    for (int k = 1; k <= 4; ++k) {
        table.push_back({52 + k, "p", std::to_string(k), "marker allele freq.", 0.1, 0.01, 1, 0});
        table.push_back({56 + k, "q", std::to_string(k), "marker allele freq.", 0.1, 0.01, 1, 0});
    }
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            table.push_back({61 + 4 * (i - 1) + (j - 1), "d", std::to_string(i) + std::to_string(j), "disequilibrium",
                             0, 0.01, 1, -1});
    for (const Expected& e : table) {
        const ParamRow& p = m.m_rows[e.row];
        SCOPED_TRACE(e.row);
        EXPECT_EQ(p.symbol.text, e.symbol);
        EXPECT_EQ(p.symbol.subscript, e.subscript);
        EXPECT_STREQ(p.longName, e.longName);
        EXPECT_EQ(p.defValue, e.value);
        EXPECT_EQ(p.defStep, e.step);
        EXPECT_EQ(p.defUpper, e.upper);
        EXPECT_EQ(p.defLower, e.lower);
        EXPECT_EQ(p.constraintCode, 0);
    }
    EXPECT_EQ(m.m_rows[61].symbol.subscript, "11");
    EXPECT_EQ(m.m_rows[64].symbol.subscript, "14");
    EXPECT_EQ(m.m_rows[65].symbol.subscript, "21");
    EXPECT_EQ(m.m_rows[76].symbol.subscript, "44");
    for (int r = 77; r < orv::kParamRows; ++r) {
        EXPECT_TRUE(m.m_rows[r].symbol.text.empty()) << r;
        EXPECT_STREQ(m.m_rows[r].longName, "") << r;
    }
}

// Which rows a pair of markers and the two options put into the model: the recombination
// fraction (or one per sex), A1 - 1 and A2 - 1 free frequencies, and with disequilibrium
// (A1 - 1)(A2 - 1) d rows, limited to the first four alleles of each marker.
TEST_F(MarkersLinkageModel, ThePairAndTheOptionsChooseTheRowsOfTheModel) {
    // A segregation variant staged in the view by an earlier window takes no part.
    StageSegregation();
    ASSERT_TRUE(OpenPair());
    for (int r = 0; r < orv::kSegregationRows; ++r) EXPECT_LT(panel.m_rows[r].position, 0) << r;
    struct Case {
        const char* first;
        const char* second;
        int sex, diseq;
        std::vector<int> rows;
    };
    auto range = [](int first, int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(first + i);
        return v;
    };
    std::vector<int> fiveFive = {50};
    for (int r : range(53, 4)) fiveFive.push_back(r);
    for (int r : range(57, 4)) fiveFive.push_back(r);
    for (int r : range(61, 16)) fiveFive.push_back(r);
    const std::vector<Case> cases = {
        {"M2", "M2", 0, 0, {50, 53, 57}},                // Theta, p1, q1
        {"M2", "M2", 0, 1, {50, 53, 57, 61}},            // and d11
        {"M2", "M3", 0, 0, {50, 53, 57, 58}},
        {"M3", "M2", 0, 1, {50, 53, 54, 57, 61, 65}},    // d11, d21
        {"M2", "M3", 0, 1, {50, 53, 57, 58, 61, 62}},    // d11, d12
        {"M2", "M2", 1, 0, {51, 52, 53, 57}},            // one fraction per sex
        {"M5", "M5", 0, 1, fiveFive},                    // 4 + 4 frequencies, 16 d rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.second + " sex " + std::to_string(c.sex) + " d " +
                     std::to_string(c.diseq));
        ChoosePair(c.first, c.second);
        if (c.sex != 0) {
            controls.SetCurSel(kSexRecombination, 1);
            model->OnSexRecombinationChanged();
        }
        if (c.diseq != 0) {
            controls.SetCurSel(kDisequilibrium, 1);
            model->OnDisequilibriumChanged();
        }
        EXPECT_EQ(ModelRows(), c.rows);
        for (int r : c.rows) EXPECT_EQ(panel.m_rows[r].constraintCode, 1) << r;
    }
}

// A pedigree takes part when one member is typed for each marker, not necessarily the same
// one; the same marker twice takes every pedigree with a typed member.
TEST_F(MarkersLinkageModel, MasksThePedigreesThePairDoesNotInform) {
    ASSERT_TRUE(OpenPair());
    struct Case {
        const char* first;
        const char* second;
        std::vector<int32_t> mask;  // pedigrees A, B
        const char* included;
    };
    const std::vector<Case> cases = {
        {"X", "Y", {0, 1}, "   1"},  // A: X on A1, Y on A2; B has no Y
        {"Y", "X", {0, 1}, "   1"},
        {"X", "X", {0, 0}, "   2"},
        {"Y", "Y", {0, 1}, "   1"},
        {"M2", "M3", {0, 1}, "   1"},  // B is untyped for M2
        {"M3", "M3", {0, 0}, "   2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.second);
        ChoosePair(c.first, c.second);
        EXPECT_EQ(Mask(), c.mask);
        EXPECT_EQ(controls.GetControlText(kIncludedPedigrees), c.included);
    }
}

// The pair's words and starting values; every change starts the rows again from the
// defaults and the counted frequencies.
TEST_F(MarkersLinkageModel, ThePairSetsItsWordsAndStartsTheRowsAgainAtEachChange) {
    ASSERT_TRUE(OpenPair());
    EXPECT_TRUE(boxes.Texts().empty());
    // Both combos list the markers of at most five alleles; the first pair is the first twice.
    EXPECT_EQ(Items(kMarker), (std::vector<std::string>{"M2", "M3", "X", "Y", "M5"}));
    EXPECT_EQ(Items(kTrait), Items(kMarker));
    EXPECT_TRUE(controls.IsEnabled(kTrait));
    EXPECT_EQ(controls.GetControlText(kTraitLabel), "First Marker");
    EXPECT_EQ(controls.GetControlText(kMarkerLabel), "Second Marker");
    for (int id : CMarkersLinkageModel::HiddenControls()) EXPECT_FALSE(controls.IsShown(id)) << id;
    EXPECT_EQ(CMarkersLinkageModel::HiddenControls().size(), 20u);

    ChoosePair("M2", "M3");
    const orv::ModelSettings& s = model->m_settings;
    EXPECT_EQ(s.Code(), kCodeTwoMarkers);
    for (int w = 1; w <= 8; ++w) EXPECT_EQ(s.W(w), -1) << w;
    EXPECT_EQ(s.W(10), m2->m_nNumber);
    EXPECT_EQ(s.W(11), 2);
    EXPECT_EQ(s.W(12), 0);
    EXPECT_EQ(s.W(13), 3);
    EXPECT_EQ(s.W(14), 0);
    EXPECT_EQ(s.W(15), m3->m_nNumber);
    EXPECT_EQ(model->m_trait.m_nTraitKey, m3->m_nNumber);
    EXPECT_EQ(model->m_trait.m_strTrait, "M3");
    EXPECT_EQ(model->m_trait.m_strCovariate, "none");
    EXPECT_EQ(Pair().m_pFirstMarker, m2);
    const std::vector<double> p = CountFrequencies(kM2, 2), q = CountFrequencies(kM3, 3);
    auto expectStart = [&] {
        EXPECT_DOUBLE_EQ(panel.m_rows[50].value, 0.5);
        EXPECT_DOUBLE_EQ(panel.m_rows[53].value, p[0]);
        EXPECT_DOUBLE_EQ(panel.m_rows[57].value, q[0]);
        EXPECT_DOUBLE_EQ(panel.m_rows[58].value, q[1]);
        EXPECT_DOUBLE_EQ(panel.m_rows[61].value, 0.0);
        EXPECT_DOUBLE_EQ(panel.m_rows[61].step, 0.01);
    };
    expectStart();

    // The disequilibrium option: the rows again from the defaults, the combos' words kept.
    panel.m_rows[50].value = 0.2;
    model->m_rows[53].value = 0.9;
    controls.SetCurSel(kDisequilibrium, 1);
    model->OnDisequilibriumChanged();
    EXPECT_EQ(s.W(14), 1);
    expectStart();
    // Another marker: the options back to "No".
    panel.m_rows[61].value = 0.3;
    ChoosePair("M2", "M3");
    EXPECT_EQ(s.W(14), 0);
    EXPECT_EQ(controls.GetCurSel(kDisequilibrium), 0);
    EXPECT_EQ(controls.GetCurSel(kSexRecombination), 0);
    expectStart();
    EXPECT_EQ(ModelRows(), (std::vector<int>{50, 53, 57, 58}));
}

// ---------------------------------------------------------------------------------------
// Without a window: the traits "Marker1" and "Marker2" of a marker-set sample.

class MarkersLinkageModelPair : public MarkersLinkageModel {
protected:
    void SetUp() override {
        MarkersLinkageModel::SetUp();
        marker1 = MakeMarker(3, "Marker1", kM3);
        marker2 = MakeMarker(2, "Marker2", kM2);
    }
    TraitChar* marker1 = nullptr;
    TraitChar* marker2 = nullptr;
};

TEST_F(MarkersLinkageModelPair, PrepareMarkerPairMarksTheRowsAndMasksTheSample) {
    for (const int diseq : {0, 1}) {
        SCOPED_TRACE(diseq);
        orv::CControlMap none;
        CMarkersLinkageModel m(doc, staging, none);
        doc.Work_Array->luk.assign(doc.Work_Array->luk.size(), 7);
        doc.Work_Array->m_maskCopy.assign(doc.Work_Array->m_maskCopy.size(), 5);
        ASSERT_TRUE(m.PrepareMarkerPair(diseq));
        ASSERT_NE(m.m_pPanel, nullptr);
        const orv::ModelSettings& s = m.m_settings;
        EXPECT_EQ(s.Code(), kCodeTwoMarkers);
        EXPECT_EQ(s.W(10), marker2->m_nNumber);  // "Marker2" is the first marker
        EXPECT_EQ(s.W(11), 2);
        EXPECT_EQ(s.W(12), 0);
        EXPECT_EQ(s.W(13), 3);
        EXPECT_EQ(s.W(14), diseq);
        EXPECT_EQ(s.W(15), marker1->m_nNumber);
        EXPECT_EQ(m.m_trait.m_strTrait, "Marker1");
        EXPECT_EQ(m.m_trait.m_strCovariate, "none");
        EXPECT_EQ(m.m_trait.m_nTraitKey, marker1->m_nNumber);
        EXPECT_EQ(m.m_pFirstMarker, marker2);
        // The sample's own mask: B has nobody typed for Marker2. Its copy is left alone.
        EXPECT_EQ(doc.Work_Array->luk, (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(doc.Work_Array->m_maskCopy, (std::vector<int32_t>(2, 5)));
        EXPECT_EQ(m.Work(), doc.Work_Array.get());
        // The rows of the model, numbered from 0, each with its maximise flag.
        std::vector<int> expected = {50, 53, 57, 58};
        if (diseq == 1) expected.insert(expected.end(), {61, 62});
        const CParamTable& p = *m.m_pPanel;
        std::vector<int> rows;
        for (int r = 0; r < orv::kParamRows; ++r)
            if (p.m_rows[r].position >= 0) rows.push_back(r);
        EXPECT_EQ(rows, expected);
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(p.m_rows[expected[k]].position, static_cast<int32_t>(k));
            EXPECT_EQ(p.m_rows[expected[k]].constraintCode, 1);
        }
        const std::vector<double> first = CountFrequencies(kM2, 2), second = CountFrequencies(kM3, 3);
        EXPECT_DOUBLE_EQ(p.m_rows[53].value, first[0]);
        EXPECT_DOUBLE_EQ(p.m_rows[57].value, second[0]);
        EXPECT_DOUBLE_EQ(p.m_rows[58].value, second[1]);
        EXPECT_DOUBLE_EQ(p.m_rows[50].value, 0.5);
    }
    // The sample's work arrays are lent: the model never frees them.
    EXPECT_NE(doc.Work_Array, nullptr);
    EXPECT_EQ(doc.Work_Array->luk.size(), 2u);
}

TEST_F(MarkersLinkageModelPair, AMissingOrUnlinkableMarkerChangesNothing) {
    TraitChar* len = doc.GetTrait(doc.FindTraitKey("Len"));
    ASSERT_NE(len, nullptr);
    struct Case {
        const char* name;
        TraitChar* renamed;  // the trait that takes the name
        const char* as;
    };
    const std::vector<Case> cases = {
        {"no Marker2", marker2, "Other"},
        {"no Marker1", marker1, "Other"},
        {"Marker1 of six alleles", m6, "Marker1"},
        {"Marker2 not a marker", len, "Marker2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string was = c.renamed->m_strName;
        // A name taken over hides the marker that had it.
        TraitChar* hidden = c.renamed == m6 ? marker1 : (c.renamed == len ? marker2 : nullptr);
        if (hidden != nullptr) hidden->SetName("Hidden");
        c.renamed->SetName(c.as);
        orv::CControlMap none;
        CMarkersLinkageModel m(doc, staging, none);
        const orv::ModelSettings before = m.m_settings;
        const std::vector<int32_t> mask = doc.Work_Array->luk;
        EXPECT_FALSE(m.PrepareMarkerPair(1));
        EXPECT_EQ(m.m_pPanel, nullptr);
        EXPECT_EQ(m.Work(), nullptr);
        for (int w = 1; w <= 16; ++w) EXPECT_EQ(m.m_settings.W(w), before.W(w)) << w;
        EXPECT_EQ(doc.Work_Array->luk, mask);
        EXPECT_TRUE(m.m_trait.m_strTrait.empty());
        c.renamed->SetName(was);
        if (hidden != nullptr) hidden->SetName(hidden == marker1 ? "Marker1" : "Marker2");
    }
}

// The description of each pair carries that pair's own values: the optimiser of the
// earlier pair is let go (the sample's next pair is loaded under the same names).
TEST_F(MarkersLinkageModelPair, TwoPairsInTurnDescribeEachPairsOwnValues) {
    orv::CControlMap none;
    CMarkersLinkageModel m(doc, staging, none);
    ASSERT_TRUE(m.PrepareMarkerPair(0));
    auto d1 = m.BuildModelDescription("Pair1", nullptr);
    ASSERT_NE(d1, nullptr);
    const std::vector<double> p2 = CountFrequencies(kM2, 2), p3 = CountFrequencies(kM3, 3);
    EXPECT_DOUBLE_EQ(d1->values60[3], p2[0]);
    EXPECT_DOUBLE_EQ(d1->values60[7], p3[0]);
    EXPECT_EQ(d1->nParams60, 11);

    // The next pair: Marker2 is now the five-allele marker; Marker1 stays.
    marker2->SetName("Old2");
    m5->SetName("Marker2");
    ASSERT_TRUE(m.PrepareMarkerPair(1));
    auto d2 = m.BuildModelDescription("Pair2", nullptr);
    ASSERT_NE(d2, nullptr);
    const std::vector<double> p5 = CountFrequencies(kM5, 5);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(d2->values60[3 + k], p5[static_cast<size_t>(k)]) << k;
    EXPECT_DOUBLE_EQ(d2->values60[7], p3[0]);
    EXPECT_EQ(d2->settings->W(11), 5);
    EXPECT_EQ(d2->nParams60, 27);
    // d rows of 4 x 2 alleles: slots 11, 12, 15, 16, 19, 20, 23, 24.
    std::vector<int32_t> flagged;
    for (int f = 0; f < 57; ++f)
        if (d2->linkFlags[f] != 0) flagged.push_back(f);
    EXPECT_EQ(flagged, (std::vector<int32_t>{0, 3, 4, 5, 6, 7, 8, 11, 12, 15, 16, 19, 20, 23, 24}));
    EXPECT_EQ(m.ReportedLinkageSlots(), flagged);
}

// The description of a pair before any run: nothing of a segregation model, the linkage
// set from the panel's rows, the sample's mask, and 27 of the 60 slots kept with
// disequilibrium (d44 is slot 26), 11 without.
TEST_F(MarkersLinkageModelPair, TheDescriptionKeepsTwentySevenSlotsWithDisequilibrium) {
    marker1->SetName("Old1");
    m5->SetName("Marker1");
    marker2->SetName("Old2");
    TraitChar* second5 = MakeMarker(5, "Marker2", kM5);
    ASSERT_NE(second5, nullptr);
    for (const int diseq : {0, 1}) {
        SCOPED_TRACE(diseq);
        orv::CControlMap none;
        CMarkersLinkageModel m(doc, staging, none);
        ASSERT_TRUE(m.PrepareMarkerPair(diseq));
        auto d = m.BuildModelDescription("Five", nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name, "Five");
        EXPECT_EQ(d->fromRun, 0);
        EXPECT_EQ(d->nParams60, diseq == 1 ? 27 : 11);
        EXPECT_EQ(d->settings->Code(), kCodeTwoMarkers);
        EXPECT_EQ(d->mask, doc.Work_Array->luk.data());
        EXPECT_EQ(d->nPedigrees, 2);
        // No segregation row is in the model; the transmission slots follow word 8, which
        // keeps the constructor's -1 ("Equal": slot 28 free, 27 and 29 tied to it).
        for (int s = 0; s < 27; ++s) {
            EXPECT_EQ(d->estimate[s], 0) << s;
            EXPECT_EQ(d->marks[s], '*') << s;
        }
        EXPECT_EQ(d->links[27], 28);
        EXPECT_EQ(d->links[29], 28);
        // Slot 26 is d44, the last disequilibrium the run estimates.
        EXPECT_EQ(d->linkFlags[26], diseq);
        EXPECT_EQ(d->values60[0], 0.5);
        EXPECT_EQ(d->upper60[0], 0.5);
        EXPECT_EQ(d->lower60[11], -1.0);
        const std::vector<int32_t> slots = m.ReportedLinkageSlots();
        EXPECT_EQ(slots.size(), diseq == 1 ? 25u : 9u);
        for (int32_t f : slots) EXPECT_EQ(d->linkFlags[f], 1) << f;
    }
}

}  // namespace
}  // namespace linktest
