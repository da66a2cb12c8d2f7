// A free segregation model started from the estimates of the model nested in it begins at
// them and never ends below them: a simulation study on the example pedigrees (one Mendelian
// gene, no sex effect) with models added as the segregation window adds them to the study —
// the Mendelian model started from the simulated analogues; a sex-effect model, a
// free-transmission model and one whose own transmission start values the user set inside
// the limits, all three started from the Mendelian model — and the serial run's replicates.
// The free models contain the Mendelian one, and the maximiser never goes downhill, so
// each starts at the Mendelian maximum and ends at or above it in every replicate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "models/modelcontrolids.h"
#include "models/segrmodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/analysismodels.h"
#include "stats/distributions.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv;
using namespace serial_test;

// The study's models and their ids.
struct NestedModels {
    int32_t mendel = 0, sex = 0, free = 0;
    int32_t freeInside = 0;  // free transmission whose own start values lie inside the limits
};

class SerialNestedModels : public SerialFixture {
protected:
    // One model as the segregation window adds it: the simulated trait, the given sex effect
    // and transmission choices, started from the model named start ("" the analogues).
    int32_t AddModel(const std::string& name, int sexEffect, int transmission, const std::string& start,
                     const double* transmissionStart = nullptr) {
        using namespace segr_ids;
        CModelStaging staging;
        staging.doc = &doc;
        CControlMap controls;
        CParamTable panel;
        CSegrModel model(doc, staging, controls);
        model.AttachPanel(&panel);
        EXPECT_TRUE(model.InitModel());
        int trait = -1;
        for (int i = 0; i < controls.ItemCount(kTrait); ++i)
            if (controls.ItemText(kTrait, i) == kSimTraitName) trait = i;
        EXPECT_GE(trait, 0);
        controls.SetCurSel(kTrait, trait);
        model.OnTraitChanged();
        controls.SetCurSel(kSexEffect, sexEffect);
        model.OnSexEffectChanged();
        controls.SetCurSel(kTransmission, transmission);
        model.OnTransmissionChanged();
        // The user's own start values of the transmission probabilities, typed into the panel.
        if (transmissionStart != nullptr)
            for (int r = 37; r <= 39; ++r) panel.m_rows[static_cast<size_t>(r)].value = transmissionStart[r - 37];
        int from = 0;
        for (int i = 0; i < controls.ItemCount(kStartModel); ++i)
            if (!start.empty() && controls.ItemText(kStartModel, i) == start) from = i;
        controls.SetCurSel(kStartModel, from);
        model.OnStartModelChanged();
        controls.SetControlText(kModelName, name);
        EXPECT_EQ(model.AddToSerial(SerialAddWindow::Segregation, kSerialSegregation), SerialAddResult::Added);
        return doc.computeModels.empty() ? 0 : doc.computeModels.back()->modelId;
    }
    NestedModels AddStudyModels() {
        NestedModels ids;
        ids.mendel = AddModel("Mendel", 0, 0, "");
        ids.sex = AddModel("Sex", 1, 0, "Mendel");
        ids.free = AddModel("Free", 0, 2, "Mendel");  // "Arbitrary": the three probabilities free
        const double inside[3] = {0.9, 0.5, 0.1};
        ids.freeInside = AddModel("FreeInside", 0, 2, "Mendel", inside);
        return ids;
    }
    // The study's trait model: one gene of heritability h and allele frequency q.
    void SimulateGene(double h, double q) {
        TraitModelSettings t;
        t.geneLocus[0] = 0;
        t.herit[0] = h;
        t.dominance[0] = 0.0;
        t.freqIndex[0] = FrequencyIndex(q);
        ASSERT_EQ(RunTraitModel(doc, t), 1);
    }
    static double LnL(const CIteration& it, int32_t id) {
        const CResult* r = it.FindResult(id);
        return r != nullptr ? r->lnL : kMissingDouble;
    }
};

TEST_F(SerialNestedModels, FreeModelsStartAtAndNeverEndBelowTheMendelianModel) {
    // A gene of modest effect, where a free model started away from the Mendelian estimates
    // can end on a lower hill.
    SimulateGene(0.3, 0.2);
    const NestedModels ids = AddStudyModels();
    ASSERT_EQ(doc.computeModels.size(), 4u);
    for (int32_t free : {ids.sex, ids.free, ids.freeInside}) EXPECT_EQ(doc.FindModel(free)->initSource, ids.mendel);
    EXPECT_EQ(doc.FindModel(ids.mendel)->variant.m_settings[4], 0);  // word 5: no sex effect
    EXPECT_EQ(doc.FindModel(ids.sex)->variant.m_settings[4], 1);
    EXPECT_EQ(doc.FindModel(ids.mendel)->variant.m_settings[7], 0);  // word 8: Mendelian
    EXPECT_EQ(doc.FindModel(ids.free)->variant.m_settings[7], 1);    // "Arbitrary"
    EXPECT_EQ(doc.FindModel(ids.freeInside)->variant.m_settings[7], 1);
    EXPECT_EQ(doc.FindModel(ids.freeInside)->variant.m_rows[37].value, 0.9);

    CrtSrand(7);
    CSerialRun run(doc, host);
    run.PrepareRun();
    const int32_t replicates = 6;
    ASSERT_EQ(RunHere(run, replicates), 0);
    ASSERT_EQ(doc.seance.iterations.size(), static_cast<size_t>(replicates));
    for (size_t k = 0; k < doc.seance.iterations.size(); ++k) {
        SCOPED_TRACE("replicate " + std::to_string(k));
        const CIteration& it = *doc.seance.iterations[k];
        const double nested = LnL(it, ids.mendel);
        ASSERT_LT(nested, 0.0);
        const double tolerance = 1e-9 * std::abs(nested);
        for (int32_t free : {ids.sex, ids.free, ids.freeInside}) {
            SCOPED_TRACE(doc.FindModel(free)->GetName());
            const CResult* r = it.FindResult(free);
            ASSERT_NE(r, nullptr);
            // Its likelihood at its initial values is the Mendelian maximum, and it ends no
            // lower.
            EXPECT_NEAR(r->auxValue, nested, tolerance);
            EXPECT_GE(r->lnL, nested - tolerance);
        }
    }
}

// The study by hand (not in CI): ORV_NESTED_REPLICATES replicates (default 300) on seed
// ORV_NESTED_SEED (default 7) of a gene of heritability ORV_NESTED_HERIT (default 0.3) and
// allele frequency ORV_NESTED_FREQ (default 0.2); prints for each free model the share of
// negative likelihood ratios and the rejections at 5 % of its nominal test, against the
// Mendelian fit and against that fit restarted from its own end ("Again").
TEST_F(SerialNestedModels, DISABLED_TypeOneErrorStudy) {
    const char* h = std::getenv("ORV_NESTED_HERIT");
    const char* q = std::getenv("ORV_NESTED_FREQ");
    SimulateGene(h != nullptr ? std::atof(h) : 0.3, q != nullptr ? std::atof(q) : 0.2);
    const NestedModels ids = AddStudyModels();
    // The Mendelian model once more, started where it ended: how far its first fit was from
    // its maximum.
    const int32_t again = AddModel("Again", 0, 0, "Mendel");
    const char* n = std::getenv("ORV_NESTED_REPLICATES");
    const char* s = std::getenv("ORV_NESTED_SEED");
    const int32_t replicates = n != nullptr ? std::atoi(n) : 300;
    CrtSrand(s != nullptr ? static_cast<uint32_t>(std::atoi(s)) : 7u);
    CSerialRun run(doc, host);
    run.PrepareRun();
    ASSERT_EQ(RunHere(run, replicates), 0);
    int gained = 0;
    double gainSum = 0.0, gainMax = 0.0;
    for (const auto& it : doc.seance.iterations) {
        const double a = LnL(*it, again), b = LnL(*it, ids.mendel);
        if (a >= 99999999.0 || b >= 99999999.0) continue;
        gainSum += a - b;
        gainMax = std::max(gainMax, a - b);
        if (a - b > 0.01) ++gained;
    }
    std::printf("Mendelian model restarted from its end: gained more than 0.01 in %d replicates (mean gain %.4f, "
                "largest %.3f)\n",
                gained, gainSum / std::max<size_t>(doc.seance.iterations.size(), 1), gainMax);
    for (int32_t nested : {ids.mendel, again}) {
        for (int32_t free : {ids.sex, ids.free, ids.freeInside}) {
            // Three female means, or the three transmission probabilities.
            const int32_t df = 3;
            int used = 0, negative = 0, rejected = 0, startsBelow = 0, endsBelowStart = 0;
            double lowest = 0.0;
            for (const auto& it : doc.seance.iterations) {
                const double a = LnL(*it, free), b = LnL(*it, nested);
                if (a >= 99999999.0 || b >= 99999999.0) continue;
                ++used;
                const double lr = 2.0 * (a - b);
                lowest = std::min(lowest, lr);
                if (lr < -1e-6) ++negative;
                if (lr > 0 && ChiSquarePValue(df, static_cast<float>(lr)) <= 0.05f) ++rejected;
                // Where the free model started (its likelihood at its initial values).
                const double start = it->FindResult(free)->auxValue;
                if (start < b - 1e-6) ++startsBelow;
                if (a < start - 1e-6) ++endsBelowStart;
            }
            std::printf("%s against %s: df %d, %d replicates, negative LR %d (%.1f %%, lowest %.3f), rejected at "
                        "5 %% %d (%.1f %%); started below the nested maximum %d, ended below its own start %d\n",
                        doc.FindModel(free)->GetName().c_str(), nested == again ? "Again" : "Mendel", df, used,
                        negative, 100.0 * negative / std::max(used, 1), lowest, rejected,
                        100.0 * rejected / std::max(used, 1), startsBelow, endsBelowStart);
        }
    }
}

}  // namespace
