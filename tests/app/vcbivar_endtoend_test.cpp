// The bivariate variance-component window on the bundled example with the computing
// library: Variance Component/Bivariate, Height in the trait pane over Cholesterol in the
// model pane, Run to the model pane's end; each stage's estimates, log-likelihood and
// standard errors against the library's own VarianceComponent, VarianceCompErr,
// VCBivariate and VCBivarError called here, in the stages' order, on arrays the test builds
// from the document (the bivariate call on the two direct runs' adjusted values over the
// union of their pedigree masks); Save's three columns.
#include <array>
#include <cmath>
#include <vector>

#include "app/launchers.h"
#include "direct_sample.h"
#include "library/interface/vesku_dll.h"
#include "models/ui/bivarframe.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "results/archtables.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"
#include "vc_direct.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;
using Strings = std::vector<std::string>;

struct Errors {
    int32_t result = -1;
    double lnL = 0.0;
    std::array<double, 60> se{}, corr{};
};

// A standard-error run of the univariate model at the fitted values with the rows' default
// steps, as the window's stage runs it.
Errors CallVarianceCompErr(DirectSample& s, VcParameters p, const orv::ModelSettings& words,
                           kit::RelativePairTables& pairs) {
    Errors e;
    e.se.fill(-9999.0);
    RegisterDirect(s, p, words, nullptr);
    static std::array<double, 1830> correlations;
    correlations.fill(-9999.0);
    getError(e.se.data(), correlations.data());
    int32_t status = 0;
    std::vector<int32_t> twins(static_cast<size_t>(s.N), 0);
    e.result = VarianceCompErr(37, 400, 0, nullptr, nullptr, &status, &e.lnL, pairs.counts.data(),
                               pairs.pointers.data(), twins.data());
    return e;
}

// The bivariate parameters as the model pane's rows 87 to 106 hold them (30-slot numbers).
VcParameters BivariateFromPanel(const orv::CParamTable& panel, const orv::CVarCompModel& model) {
    VcParameters p;
    p.links.fill(-1);
    p.marks.fill(' ');
    for (int s = 0; s < 20; ++s) {
        const orv::ParamRow& r = panel.m_rows[static_cast<size_t>(87 + s)];
        p.values[s] = r.value;
        // The correlations start from their default steps.
        p.steps[s] = s < 7 ? model.m_rows[static_cast<size_t>(87 + s)].defStep : r.step;
        p.upper[s] = r.upper;
        p.lower[s] = r.lower;
        p.estimate[s] = r.estimate;
        p.links[s] = r.link;
        if (p.estimate[s] == 0) p.marks[s] = '*';
    }
    return p;
}

class VCBivarEndToEnd : public SegrTest {};

TEST_F(VCBivarEndToEnd, HeightOverCholesterolAgreesWithTheLibrarysOwnCalls) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* trait = dynamic_cast<orv::CVCBivarTraitDlg*>(orv::g_BivarPanes.pVCPanes[0]);
    auto* model = dynamic_cast<orv::CVCBivarModelDlg*>(orv::g_BivarPanes.pVCPanes[1]);
    ASSERT_NE(trait, nullptr);
    ASSERT_NE(model, nullptr);
    trait->Choose(kTrait, trait->FindExact(kTrait, "Height"));
    model->Choose(kTrait, model->FindExact(kTrait, "Cholesterol"));
    orv::CVarCompModel& T = trait->Model();
    orv::CVarCompModel& M = model->Model();
    ASSERT_EQ(T.m_trait.m_strTrait, "Height");
    ASSERT_EQ(M.m_trait.m_strTrait, "Cholesterol");

    // The parameters as the stages will take them (the Run's checks first).
    ASSERT_EQ(M.CheckRunData(), 0);
    ASSERT_EQ(T.CheckRunData(), 0);
    const VcParameters start1 = FromPanel(*trait->Panel(), 9);
    const VcParameters start2 = FromPanel(*model->Panel(), 9);
    const orv::ModelSettings words1 = T.m_settings;
    orv::ModelSettings words2 = M.m_settings;
    words2.W(9) = 9;
    orv::ModelSettings words3 = M.m_settings;
    const VcParameters start3 = BivariateFromPanel(*model->Panel(), M);

    m_boxes->Clear();
    model->SendCommand(kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !m_boxes->Texts().empty(); }, 300000));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{"Process of Optimisation is finished."});
    ASSERT_FALSE(model->IsRunning());

    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(chol, nullptr);
    DirectSample s1 = BuildSample(*doc, *height);
    DirectSample s2 = BuildSample(*doc, *chol);
    kit::RelativePairTables pairs = KitPairs(*doc, s1);
    const size_t N = static_cast<size_t>(s1.N);

    auto& first = trait->Pane().State();
    auto& second = model->Pane().State();
    auto owner = model->WindowModel().SaveOwner();
    ASSERT_TRUE(owner->HasBivariateVariants());
    auto columns = owner->TakeBivariateVariants();
    EXPECT_EQ(columns[0]->GetName(), "Height(none)");
    EXPECT_EQ(columns[1]->GetName(), "Cholesterol(none)");
    EXPECT_EQ(columns[2]->GetName(), "Bivariate");

    // Stages 1 and 2: each trait's model and its standard errors.
    std::vector<float> adjusted[2] = {std::vector<float>(N, 1e8f), std::vector<float>(N, 1e8f)};
    DirectSample* samples[2] = {&s1, &s2};
    const VcParameters* starts[2] = {&start1, &start2};
    const orv::ModelSettings* words[2] = {&words1, &words2};
    const orv::CVarCompModel* panes[2] = {&T, &M};
    std::array<double, 60> fitted[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "Height" : "Cholesterol");
        const DirectRun d =
            CallVarianceComponent(*samples[k], *starts[k], *words[k], pairs, nullptr, adjusted[k].data());
        ASSERT_EQ(d.result, 0);
        fitted[k] = d.p.values;
        const auto& estimates = (k == 0 ? first : second).m_adEstimates;
        int compared = 0;
        for (int s = 0; s <= 56; ++s) {
            if (starts[k]->estimate[s] == 0) continue;
            EXPECT_NEAR(estimates[static_cast<size_t>(s)], d.p.values[static_cast<size_t>(s)], 1e-10) << s;
            ++compared;
        }
        EXPECT_GT(compared, 0);
        EXPECT_NEAR(columns[k]->GetLogLikelihood(), d.lnL, 1e-5 * std::fabs(d.lnL));
        EXPECT_EQ((k == 0 ? first : second).m_extraValues, adjusted[k]);
        // The errors at the reported values, every step the row's default.
        VcParameters pe = *starts[k];
        for (int s = 0; s <= 56; ++s) {
            pe.values[static_cast<size_t>(s)] = d.reported[static_cast<size_t>(s)];
            pe.steps[static_cast<size_t>(s)] = panes[k]->m_rows[static_cast<size_t>(50 + s)].defStep;
        }
        const Errors e = CallVarianceCompErr(*samples[k], pe, *words[k], pairs);
        EXPECT_EQ(e.result, 0);
        if (e.result == 0) {
            ASSERT_GT(columns[k]->GetStdErrorCount(), 0);
            for (int s = 0; s <= 56; ++s) {
                if (starts[k]->estimate[s] == 0) continue;
                EXPECT_NEAR(columns[k]->GetEstimate(s), e.se[static_cast<size_t>(s)],
                            1e-10 * std::max(1.0, std::fabs(e.se[static_cast<size_t>(s)])))
                    << s;
            }
        } else {
            EXPECT_EQ(columns[k]->GetStdErrorCount(), 0);
        }
    }

    // Stage 3: the two adjusted traits over the pedigrees either model analysed.
    DirectSample b = s2;
    std::copy(adjusted[0].begin(), adjusted[0].end(), b.dat.begin());
    std::copy(adjusted[1].begin(), adjusted[1].end(), b.tdat.begin());
    for (size_t p = 0; p < b.luk.size(); ++p) b.luk[p] = s1.luk[p] == 0 || s2.luk[p] == 0 ? 0 : 1;
    // What the window handed the bivariate stage: the same arrays.
    {
        const orv::COptim* o = model->Panel()->m_pOptim.get();
        ASSERT_NE(o, nullptr);
        const orv::RunInputs& in = o->m_inputs;
        ASSERT_GE(in.trait.size(), 2 * N);
        EXPECT_TRUE(std::equal(in.trait.begin(), in.trait.begin() + static_cast<long>(N), adjusted[0].begin()));
        EXPECT_TRUE(std::equal(in.covariate.begin(), in.covariate.begin() + static_cast<long>(N), adjusted[1].begin()));
        EXPECT_EQ(in.trait, b.dat);
        EXPECT_EQ(in.mask, b.luk);
        for (int w = 1; w <= 16; ++w) EXPECT_EQ(o->m_settings.W(w), words3.W(w)) << w;
        // The bivariate run starts from the univariate runs' estimates as the library left them.
        for (size_t k = 0; k < 60; ++k) {
            EXPECT_EQ(o->m_values60[k], fitted[0][k]) << k;
            EXPECT_EQ(o->m_steps60[k], fitted[1][k]) << k;
        }
    }
    VcParameters p3 = start3;
    RegisterDirect(b, p3, words3, nullptr);
    int32_t status = 0;
    double lnL = 0.0;
    std::array<double, 60> v1 = fitted[0], v2 = fitted[1];
    const int32_t r = VCBivariate(7, 400, 0, nullptr, nullptr, &status, &lnL, pairs.counts.data(),
                                  pairs.pointers.data(), nullptr, v1.data(), v2.data());
    ASSERT_EQ(r, 0);
    const orv::COptim* o = model->Panel()->m_pOptim.get();
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(columns[2]->GetLogLikelihood(), lnL, 1e-5 * std::fabs(lnL));
    for (int s = 0; s < 7; ++s) {
        if (start3.estimate[s] == 0) continue;
        EXPECT_NEAR(columns[2]->GetValue(s), p3.values[static_cast<size_t>(s)], 1e-10) << s;
    }
    // Its standard errors at the fitted correlations.
    // The flags, links and limits are the rows' (the library's first call changed its own
    // copies), the values the fitted ones.
    VcParameters pe = start3;
    for (int s = 0; s < 20; ++s) pe.values[static_cast<size_t>(s)] = p3.values[static_cast<size_t>(s)];
    for (int s = 0; s < 7; ++s) pe.steps[static_cast<size_t>(s)] = M.m_rows[static_cast<size_t>(87 + s)].defStep;
    RegisterDirect(b, pe, words3, nullptr);
    Errors e;
    e.se.fill(-9999.0);
    static std::array<double, 1830> correlations;
    correlations.fill(-9999.0);
    getError(e.se.data(), correlations.data());
    v1 = fitted[0];
    v2 = fitted[1];
    status = 0;
    e.result = VCBivarError(7, 400, 0, nullptr, nullptr, &status, &e.lnL, pairs.counts.data(), pairs.pointers.data(),
                            nullptr, v1.data(), v2.data());
    EXPECT_EQ(e.result, 0);
    if (e.result == 0) {
        EXPECT_NEAR(o->m_lnL, e.lnL, 1e-10 * std::fabs(e.lnL));
        for (int s = 0; s < 7; ++s) {
            if (start3.estimate[s] == 0) continue;
            EXPECT_NEAR(columns[2]->GetEstimate(s), e.se[static_cast<size_t>(s)],
                        1e-10 * std::max(1.0, std::fabs(e.se[static_cast<size_t>(s)])))
                << s;
        }
    }
}

}  // namespace
