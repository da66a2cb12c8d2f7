// Linkage models of a Simulation study are maximised: 60 nuclear families simulated under
// one gene (at Gen1) with Gen2 linked to it at a recombination fraction of 0.1 and Gen3
// unlinked; a segregation model and Model based linkage models on Gen2 and Gen3, made by
// the model dialogs' logic in serial mode as a user makes them, run through the serial run
// over the library. The models' results must not depend on what ran before them in the
// replicate; in a marker set, a variance-component model run before a linkage model changes
// nothing of the linkage model's results.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/dialogcontrols.h"
#include "framework/core/msgbox.h"
#include "models/linkagemodel.h"
#include "models/segrmodel.h"
#include "models/serialadd.h"
#include "models/varcompmodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/analysismodels.h"
#include "serial/serialclasses.h"
#include "simul/markersetloop.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "kit/nuclear_families.h"
#include "tests/simul/markersetloop_fixture.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv;
using serial_test::RecordingHost;

constexpr double kLinkedTheta = 0.1;

class SerialLinkageEstimates : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        m_boxes = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return IDOK;
        });
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        CrtSrand(2718);
        orvtest::BuildNuclearFamilies(doc, 60);
        TraitModelSettings s;
        s.geneLocus[0] = 0;           // the gene at Gen1
        s.theta[1] = kLinkedTheta;    // Gen1 - Gen2
        s.theta[2] = 0.5;             // Gen2 - Gen3: Gen3 unlinked
        s.herit[0] = 0.9;
        s.freqIndex[0] = 4;           // 0.5
        ASSERT_EQ(RunTraitModel(doc, s), 1);
    }
    void TearDown() override {
        SetMessageBoxHandler(m_boxes);
        g_bSimulRunning = 0;
    }

    // Analysis/Segregation/Conventional of the study on its simulated trait, added as the
    // window's Serial/Add analysis adds it.
    CComputeModel* AddSegregation(const std::string& name) {
        CModelStaging staging;
        staging.doc = &doc;
        CControlMap controls;
        CParamTable panel;
        CSegrModel segr(doc, staging, controls);
        segr.AttachPanel(&panel);
        EXPECT_TRUE(segr.InitModel());
        EXPECT_TRUE(controls.SelectExact(segr_ids::kTrait, kSimTraitName));
        segr.OnTraitChanged();
        controls.SetControlText(segr_ids::kModelName, name);
        const SerialAddResult r = segr.AddToSerial(SerialAddWindow::Segregation, kSerialSegregation);
        segr.OnDestroy();
        EXPECT_EQ(r, SerialAddResult::Added);
        return r == SerialAddResult::Added ? doc.computeModels.back().get() : nullptr;
    }
    // Analysis/Linkage/Model based of the study on marker, built on the study's first
    // segregation model ("Take Initial Values from").
    CComputeModel* AddLinkage(const std::string& name, const std::string& marker) {
        CModelStaging staging;
        staging.doc = &doc;
        CControlMap controls;
        CParamTable panel;
        CLinkageModel link(doc, staging, controls);
        link.AttachPanel(&panel);
        EXPECT_TRUE(link.InitModel());
        EXPECT_TRUE(controls.SelectExact(link_ids::kMarker, marker));
        link.OnMarkerChanged();
        controls.SetControlText(link_ids::kModelName, name);
        const SerialAddResult r = link.AddToSerial(SerialAddWindow::Linkage, kSerialLinkage);
        link.OnDestroy();
        EXPECT_EQ(r, SerialAddResult::Added);
        return r == SerialAddResult::Added ? doc.computeModels.back().get() : nullptr;
    }
    // The run of iterations replicates on this thread, from the seed.
    void Run(int32_t iterations, uint32_t seed) {
        CrtSrand(seed);
        CSerialRun run(doc, host);
        run.iterationsLeft = iterations;
        g_bSimulRunning = 1;
        doc.runningMark = 1;
        ASSERT_EQ(run.Execute(), 0);
        run.OnSimulationDone(run.EndReason());
    }
    // Entry k of model's stored results, one per kept iteration.
    std::vector<const CResult*> Results(const CComputeModel& m) const {
        std::vector<const CResult*> v;
        for (const auto& it : doc.seance.iterations)
            if (const CResult* r = it->FindResult(m.modelId)) v.push_back(r);
        return v;
    }
    static int32_t ThetaEntry(const CComputeModel& m) {
        for (int32_t i = 0; i < m.nMap; ++i)
            if (m.paramMap[i] == 0) return i;  // linkage parameter 0: the recombination fraction
        return -1;
    }

    CSimulDoc doc;
    RecordingHost host;
    std::vector<std::string> boxes;
    MessageBoxHandler m_boxes;
};

// Over the replicates the recombination fraction is estimated where the trait model put it:
// the mean estimate near 0.1 for the linked marker and near 0.5 for the unlinked one, and
// never the start value of every replicate.
TEST_F(SerialLinkageEstimates, StudyRecoversTheSimulatedRecombinationFraction) {
    CComputeModel* seg = AddSegregation("Seg");
    ASSERT_NE(seg, nullptr);
    CComputeModel* linked = AddLinkage("Linked", "Gen2");
    CComputeModel* unlinked = AddLinkage("Unlinked", "Gen3");
    ASSERT_TRUE(linked != nullptr && unlinked != nullptr);
    EXPECT_EQ(linked->initSource, seg->modelId);
    const int32_t t = ThetaEntry(*linked);
    ASSERT_GE(t, 0);
    ASSERT_EQ(ThetaEntry(*unlinked), t);
    // The model starts its recombination fraction at the dialog's 0.5.
    EXPECT_EQ(linked->variant.m_rows[50].value, 0.5);

    const int32_t replicates = 24;
    Run(replicates, 31);
    EXPECT_EQ(host.messages, std::vector<std::string>{kMsgSimulationFinished});
    struct Summary {
        double mean = 0.0, se = 0.0;
        int n = 0, atStart = 0;
    };
    const auto summarise = [&](const CComputeModel& m) {
        Summary s;
        std::vector<double> thetas;
        for (const CResult* r : Results(m)) {
            if (r->lnL >= kMissingDouble) continue;
            const double v = r->values[static_cast<size_t>(t)];
            thetas.push_back(v);
            s.atStart += v == 0.5 ? 1 : 0;
        }
        s.n = static_cast<int>(thetas.size());
        for (double v : thetas) s.mean += v / s.n;
        double ss = 0.0;
        for (double v : thetas) ss += (v - s.mean) * (v - s.mean);
        s.se = s.n > 1 ? std::sqrt(ss / (s.n - 1) / s.n) : 0.0;
        return s;
    };
    const Summary a = summarise(*linked), b = summarise(*unlinked);
    std::printf("linked marker: mean theta %.4f, SE %.4f over %d; unlinked marker: mean theta %.4f, SE %.4f over %d"
                " (%d at 0.5)\n",
                a.mean, a.se, a.n, b.mean, b.se, b.n, b.atStart);
    ASSERT_GE(a.n, replicates - 2);
    ASSERT_GE(b.n, replicates - 2);
    EXPECT_LT(std::fabs(a.mean - kLinkedTheta), 3.0 * a.se) << "linked: " << a.mean << " +- " << a.se;
    EXPECT_GT(a.se, 0.0);
    EXPECT_LT(a.atStart, a.n / 4);
    // Unlinked: the fraction is bounded by 0.5, where the likelihood of about half the
    // replicates is highest, so the estimates gather at the bound and the mean lies a little
    // below it; never near the linked marker's.
    EXPECT_GE(b.atStart, b.n / 4);
    EXPECT_GT(b.mean, 0.35);
    EXPECT_GT(b.mean - 3.0 * b.se, a.mean + 3.0 * a.se);
}

// The same replicate with other models before the linkage model (a variance-component
// model, a second segregation model): every model's result stays as it was.
TEST_F(SerialLinkageEstimates, ModelsBeforeTheLinkageModelChangeNoResult) {
    CComputeModel* seg = AddSegregation("Seg");
    ASSERT_NE(seg, nullptr);
    CComputeModel* linked = AddLinkage("Linked", "Gen2");
    CComputeModel* other = AddSegregation("Other");
    ASSERT_TRUE(linked != nullptr && other != nullptr);
    // A variance-component model whose stored rows fill the linkage rows' places, one of
    // them fixed.
    auto vc = std::make_unique<CComputeModel>();
    vc->kind = kSerialVarianceComponents;
    vc->modelId = ++doc.lastModelId;
    vc->variant.SetName("VC");
    vc->traitName = kSimTraitName;
    vc->secondName = "none";
    vc->variant.m_settings.fill(0);
    vc->variant.m_settings[8] = kCodeVarComp;
    for (int r = 50; r < kParamRows; ++r) {
        ParamDef& d = vc->variant.m_rows[static_cast<size_t>(r)];
        d.position = r - 50;
        d.link = r == 54 ? -2 : -1;
        d.estimate = r == 54 ? 0 : 1;
        d.value = 0.3;
        d.step = 0.05;
        d.upper = 1.0;
        d.lower = 0.0;
    }
    vc->nMap = 1;
    vc->paramMap[0] = 0;
    const int32_t vcId = vc->modelId;

    // First Seg and Linked alone.
    std::unique_ptr<CComputeModel> otherHeld = std::move(doc.computeModels[2]);
    doc.computeModels.pop_back();
    Run(1, 77);
    ASSERT_EQ(doc.seance.iterations.size(), 1u);
    const CResult segAlone = *Results(*seg).at(0);
    const CResult linkAlone = *Results(*linked).at(0);
    // The linkage model was fitted: its recombination fraction left the start.
    EXPECT_NE(linkAlone.values.at(static_cast<size_t>(ThetaEntry(*linked))), 0.5);

    // The same replicate with Other and VC before Linked: Seg, Other, VC, Linked.
    doc.seance.ClearIterations();
    std::unique_ptr<CComputeModel> linkHeld = std::move(doc.computeModels[1]);
    doc.computeModels.pop_back();
    doc.computeModels.push_back(std::move(otherHeld));
    doc.computeModels.push_back(std::move(vc));
    doc.computeModels.push_back(std::move(linkHeld));
    Run(1, 77);
    ASSERT_EQ(doc.seance.iterations.size(), 1u);
    const CIteration& it = *doc.seance.iterations[0];
    ASSERT_NE(it.FindResult(vcId), nullptr);
    ASSERT_NE(it.FindResult(other->modelId), nullptr);
    const CResult* segAgain = it.FindResult(seg->modelId);
    const CResult* linkAgain = it.FindResult(linked->modelId);
    ASSERT_TRUE(segAgain != nullptr && linkAgain != nullptr);
    EXPECT_EQ(segAgain->values, segAlone.values);
    EXPECT_EQ(segAgain->lnL, segAlone.lnL);
    EXPECT_EQ(linkAgain->values, linkAlone.values);
    EXPECT_EQ(linkAgain->lnL, linkAlone.lnL);
}

}  // namespace

// ---- A marker set: the variance-component model writes its run-time links and fixed marks
// into the staged rows; a linkage model run after it estimates what its own flags say.

namespace {

using namespace orv::markersetrun_test;

class SerialLinkageEstimatesInASet : public MarkerSetRunFixture {
protected:
    // A Model based linkage model of "Trait" on "Marker1" (two alleles, Hardy-Weinberg
    // haplotypes): the recombination fraction from 0.25 and the first allele frequency from
    // 0.5 marked for estimation; the segregation part is the fixture's rows.
    CComputeModel& AddLinkage() {
        CComputeModel& m = AddModel(*doc, doc->computeModels, kSerialLinkage, kCodeLinkage, "Trait", Key("Marker1"));
        m.variant.m_settings[10] = 2;  // word 11: alleles
        m.variant.m_settings[12] = 1;  // word 13: the small haplotype model
        for (int r = 50; r < kParamRows; ++r) {
            ParamDef& d = m.variant.m_rows[static_cast<size_t>(r)];
            d = ParamDef{};
            d.slot = r - 50;
        }
        auto row = [&m](int r, double value, double step, double upper) {
            ParamDef& d = m.variant.m_rows[static_cast<size_t>(r)];
            d.position = r - 50;
            d.link = 0;
            d.value = value;
            d.step = step;
            d.upper = upper;
            m.variant.m_flags60[static_cast<size_t>(r - 50)] = 1;
        };
        row(50, 0.25, 0.05, 0.5);
        row(53, 0.5, 0.01, 1.0);
        m.nMap = 2;
        m.paramMap[0] = 0;
        m.paramMap[1] = 3;
        return m;
    }
    // A univariate variance-component model of "Trait" as its window sets it up.
    void AddVarianceComponents() {
        CModelStaging staging;
        staging.doc = doc.get();
        CControlMap controls;
        CParamTable panel;
        CVarCompModel vc(*doc, staging, controls);
        vc.AttachPanel(&panel);
        ASSERT_TRUE(vc.InitModel());
        CComputeModel& m = AddModel(*doc, doc->computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
        m.variant.m_settings = vc.m_settings.words;
        for (int r = 0; r < kParamRows; ++r) {
            const ParamRow& from = panel.m_rows[static_cast<size_t>(r)];
            ParamDef& to = m.variant.m_rows[static_cast<size_t>(r)];
            CopyRowPlaceAndNumbers(from, to);
            to.slot = from.slot;
        }
        m.nMap = 0;
        for (int s = 0; s <= 56 && m.nMap < CComputeModel::kMaxValues; ++s)
            if (panel.m_rows[static_cast<size_t>(50 + s)].position >= 0) m.paramMap[m.nMap++] = s;
        vc.OnDestroy();
    }
    // The linkage model's results over the run's cases, by case.
    std::vector<CResult> LinkageResults(int32_t id) const {
        std::vector<CResult> v;
        for (const auto& it : doc->seance.iterations)
            if (const CResult* r = it->FindResult(id)) v.push_back(*r);
        return v;
    }
};

TEST_F(SerialLinkageEstimatesInASet, AVarianceComponentModelBeforeChangesNoLinkageResult) {
    const int32_t alone = AddLinkage().modelId;
    CMarkerSetRun first(*doc, host);
    ASSERT_EQ(RunHere(first), 0);
    const std::vector<CResult> expected = LinkageResults(alone);
    ASSERT_EQ(expected.size(), 6u);  // three markers, two traits
    // Fitted: the likelihood rose from the start, the recombination fraction left 0.25 and
    // the first allele frequency is the founders' count of A (X1 8 of 12, X2 8 of 12, X3 6
    // of 12; the non-founders' genotypes follow from theirs).
    const double founderA[3] = {8.0 / 12, 8.0 / 12, 6.0 / 12};
    for (size_t i = 0; i < expected.size(); ++i) {
        const CResult& r = expected[i];
        ASSERT_LT(r.lnL, kMissingDouble);
        EXPECT_GT(r.lnL, r.auxValue) << i;
        EXPECT_NE(r.values[0], 0.25) << i;
        EXPECT_NEAR(r.values[1], founderA[i / 2], 1e-3) << i;
    }

    Fresh();
    AddVarianceComponents();
    const int32_t after = AddLinkage().modelId;
    CMarkerSetRun second(*doc, host);
    ASSERT_EQ(RunHere(second), 0);
    const std::vector<CResult> got = LinkageResults(after);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].values, expected[i].values) << i;
        EXPECT_EQ(got[i].lnL, expected[i].lnL) << i;
    }
}

}  // namespace
