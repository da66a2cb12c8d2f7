// A free segregation model started from the estimates of the model nested in it never ends
// below it: a simulation study on the example pedigrees (one Mendelian gene, no sex effect),
// three models added as the segregation window adds them to the study — the Mendelian model
// started from the simulated analogues, a sex-effect model and a free-transmission model
// both started from the Mendelian model — and the serial run's replicates. The free models
// contain the Mendelian one, so their maximum is at least its maximum in every replicate.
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
};

class SerialNestedModels : public SerialFixture {
protected:
    // One model as the segregation window adds it: the simulated trait, the given sex effect
    // and transmission choices, started from the model named start ("" the analogues).
    int32_t AddModel(const std::string& name, int sexEffect, int transmission, const std::string& start) {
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
        return ids;
    }
    static double LnL(const CIteration& it, int32_t id) {
        const CResult* r = it.FindResult(id);
        return r != nullptr ? r->lnL : kMissingDouble;
    }
    // The number of estimated slots of a model (the degrees of freedom between two models).
    int32_t Estimated(int32_t id) {
        const CComputeModel* m = doc.FindModel(id);
        int32_t n = 0;
        for (int r = 0; m != nullptr && r < kSegregationRows; ++r) {
            const ParamDef& d = m->variant.m_rows[static_cast<size_t>(r)];
            n += d.position >= 0 && d.estimate == 1 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SerialNestedModels, FreeModelsNeverEndBelowTheMendelianModel) {
    const NestedModels ids = AddStudyModels();
    ASSERT_EQ(doc.computeModels.size(), 3u);
    EXPECT_EQ(doc.FindModel(ids.sex)->initSource, ids.mendel);
    EXPECT_EQ(doc.FindModel(ids.free)->initSource, ids.mendel);
    ASSERT_GT(Estimated(ids.sex), Estimated(ids.mendel));
    ASSERT_GT(Estimated(ids.free), Estimated(ids.mendel));

    CrtSrand(7);
    CSerialRun run(doc, host);
    run.PrepareRun();
    const int32_t replicates = 12;
    ASSERT_EQ(RunHere(run, replicates), 0);
    ASSERT_EQ(doc.seance.iterations.size(), static_cast<size_t>(replicates));
    for (size_t k = 0; k < doc.seance.iterations.size(); ++k) {
        SCOPED_TRACE("replicate " + std::to_string(k));
        const CIteration& it = *doc.seance.iterations[k];
        const double nested = LnL(it, ids.mendel);
        ASSERT_LT(nested, 0.0);
        for (int32_t free : {ids.sex, ids.free}) {
            const double l = LnL(it, free);
            ASSERT_LT(l, 0.0) << free;
            EXPECT_GE(l, nested - 1e-6 * std::abs(nested)) << "model " << free;
        }
    }
}

// The study by hand (not in CI): ORV_NESTED_REPLICATES replicates (default 300) on seed
// ORV_NESTED_SEED (default 7); prints the share of negative likelihood ratios and the
// rejections at 5 % of the two nominal tests.
TEST_F(SerialNestedModels, DISABLED_TypeOneErrorStudy) {
    const NestedModels ids = AddStudyModels();
    const char* n = std::getenv("ORV_NESTED_REPLICATES");
    const char* s = std::getenv("ORV_NESTED_SEED");
    const int32_t replicates = n != nullptr ? std::atoi(n) : 300;
    CrtSrand(s != nullptr ? static_cast<uint32_t>(std::atoi(s)) : 7u);
    CSerialRun run(doc, host);
    run.PrepareRun();
    ASSERT_EQ(RunHere(run, replicates), 0);
    for (int32_t free : {ids.sex, ids.free}) {
        const int32_t df = Estimated(free) - Estimated(ids.mendel);
        int used = 0, negative = 0, rejected = 0;
        double lowest = 0.0;
        for (const auto& it : doc.seance.iterations) {
            const double a = LnL(*it, free), b = LnL(*it, ids.mendel);
            if (a >= 99999999.0 || b >= 99999999.0) continue;
            ++used;
            const double lr = 2.0 * (a - b);
            lowest = std::min(lowest, lr);
            if (lr < -1e-6) ++negative;
            if (lr > 0 && ChiSquarePValue(df, static_cast<float>(lr)) <= 0.05f) ++rejected;
        }
        std::printf("%s: df %d, %d replicates, negative LR %d (%.1f %%, lowest %.3f), rejected at 5 %% %d (%.1f %%)\n",
                    free == ids.sex ? "sex effect" : "free transmission", df, used, negative,
                    100.0 * negative / std::max(used, 1), lowest, rejected, 100.0 * rejected / std::max(used, 1));
    }
}

}  // namespace
