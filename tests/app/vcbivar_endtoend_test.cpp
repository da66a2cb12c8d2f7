// The bivariate variance-component window on the bundled example with the computing
// library: Variance Component/Bivariate, Height in the trait pane over Cholesterol in the
// model pane, Run to the model pane's end; each stage's estimates, log-likelihood and
// standard errors against the library's own VarianceComponent, VarianceCompErr,
// VCBivariate and VCBivarError called here, in the stages' order, on arrays the test builds
// from the document (the bivariate call on the two direct runs' adjusted values over the
// union of their pedigree masks); Save's three columns. Quasi-VCA/Bivariate likewise on a
// small sample of nuclear families with an affection status (codes 15 and 17, no standard
// errors).
#include <array>
#include <cmath>
#include <vector>

#include "app/launchers.h"
#include "bivar_panes.h"
#include "direct_sample.h"
#include "library/interface/vesku_dll.h"
#include "models/ui/bivarframe.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/optim.h"
#include "optim/ui/paramtabledlg.h"
#include "results/archtables.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"
#include "tests/sample/smp_fixture.h"
#include "vc_direct.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;
using Strings = std::vector<std::string>;

// Collects one standard-error run: result stays -1 until the library call sets it, lnL is the
// call's log-likelihood, and se is read back after the call.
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
    // The -9999 fill marks every slot, so a slot the library leaves alone cannot pass for a
    // computed error.
    e.se.fill(-9999.0);
    // The sample, parameters and settings are registered first, then the output buffers through
    // getError, and only then is the error routine called on them.
    RegisterDirect(s, p, words, nullptr);
    // Static, so the buffer handed to getError outlives this function.
    static std::array<double, 1830> correlations;
    correlations.fill(-9999.0);
    getError(e.se.data(), correlations.data());
    int32_t status = 0;
    // One zero per individual (s.N of them), so the error run sees no twins.
    std::vector<int32_t> twins(static_cast<size_t>(s.N), 0);
    // The pair tables are the ones the fitting runs used, so the errors are taken over the same
    // relative pairs.
    e.result = VarianceCompErr(37, 400, 0, nullptr, nullptr, &status, &e.lnL, pairs.counts.data(),
                               pairs.pointers.data(), twins.data());
    return e;
}

// The bivariate parameters as the model pane's rows 87 to 106 hold them (30-slot numbers).
VcParameters BivariateFromPanel(const orv::CParamTable& panel, const orv::CVarCompModel& model) {
    // Links default to -1 and marks to blank; only slots whose estimate flag is 0 get a '*' below.
    VcParameters p;
    p.links.fill(-1);
    p.marks.fill(' ');
    // Slot s comes from panel row 87 + s, so the 20 slots span rows 87 to 106.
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
    ASSERT_TRUE(OpenVCBivariate(ViewOf(doc), "Height", "Cholesterol"));
    orv::CVCBivarTraitDlg* trait = VCTrait();
    orv::CVCBivarModelDlg* model = VCModel();
    orv::CVarCompModel& T = trait->Model();
    orv::CVarCompModel& M = model->Model();
    ASSERT_EQ(T.m_trait.m_strTrait, "Height");
    ASSERT_EQ(M.m_trait.m_strTrait, "Cholesterol");

    // The parameters as the stages will take them (the Run's checks first).
    ASSERT_EQ(M.CheckRunData(), 0);
    ASSERT_EQ(T.CheckRunData(), 0);
    // Both direct starts are built with 9, and only the second trait's settings get word 9 set to
    // 9; the first trait's settings are taken unchanged.
    const VcParameters start1 = FromPanel(*trait->Panel(), 9);
    const VcParameters start2 = FromPanel(*model->Panel(), 9);
    const orv::ModelSettings words1 = T.m_settings;
    orv::ModelSettings words2 = M.m_settings;
    words2.W(9) = 9;
    orv::ModelSettings words3 = M.m_settings;
    // Taken before the Run, as the stages will take them.
    const VcParameters start3 = BivariateFromPanel(*model->Panel(), M);

    // Cleared so the wait below ends on this run's message alone; the wait allows up to 300000 ms.
    m_boxes->Clear();
    model->SendCommand(kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !m_boxes->Texts().empty(); }, 300000));
    // One more pump lets the events after the message finish before the panes are read.
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{"Process of Optimisation is finished."});
    ASSERT_FALSE(model->IsRunning());

    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(chol, nullptr);
    DirectSample s1 = BuildSample(*doc, *height);
    DirectSample s2 = BuildSample(*doc, *chol);
    // The pair tables are built once from the Height sample and reused for every library call that
    // follows.
    kit::RelativePairTables pairs = KitPairs(*doc, s1);
    const size_t N = static_cast<size_t>(s1.N);

    auto& first = trait->Pane().State();
    auto& second = model->Pane().State();
    auto owner = model->WindowModel().SaveOwner();
    ASSERT_TRUE(owner->HasBivariateVariants());
    // Column 0 is the first trait, column 1 the second, and column 2 the bivariate model.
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
    // Each univariate run's final values, kept because the bivariate run starts from them.
    std::array<double, 60> fitted[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "Height" : "Cholesterol");
        const DirectRun d =
            CallVarianceComponent(*samples[k], *starts[k], *words[k], pairs, nullptr, adjusted[k].data());
        ASSERT_EQ(d.result, 0);
        fitted[k] = d.p.values;
        const auto& estimates = (k == 0 ? first : second).m_adEstimates;
        int compared = 0;
        // Slots 0 to 56 are compared, skipping those the start fixes (estimate flag 0).
        for (int s = 0; s <= 56; ++s) {
            if (starts[k]->estimate[s] == 0) continue;
            EXPECT_NEAR(estimates[static_cast<size_t>(s)], d.p.values[static_cast<size_t>(s)], 1e-10) << s;
            ++compared;
        }
        // At least one free slot must be compared, so the loop cannot pass with nothing checked.
        EXPECT_GT(compared, 0);
        // The tolerance is relative: with lnL = -2000 it is 0.02.
        EXPECT_NEAR(columns[k]->GetLogLikelihood(), d.lnL, 1e-5 * std::fabs(d.lnL));
        EXPECT_EQ((k == 0 ? first : second).m_extraValues, adjusted[k]);
        // The errors at the reported values, every step the row's default.
        VcParameters pe = *starts[k];
        for (int s = 0; s <= 56; ++s) {
            // The error run starts from d.reported rather than d.p.values, with slot s taking the
            // default step of row 50 + s (slot 0 from row 50).
            pe.values[static_cast<size_t>(s)] = d.reported[static_cast<size_t>(s)];
            pe.steps[static_cast<size_t>(s)] = panes[k]->m_rows[static_cast<size_t>(50 + s)].defStep;
        }
        const Errors e = CallVarianceCompErr(*samples[k], pe, *words[k], pairs);
        EXPECT_EQ(e.result, 0);
        // When the library's error run fails, the window must keep no standard errors for that
        // column.
        if (e.result == 0) {
            ASSERT_GT(columns[k]->GetStdErrorCount(), 0);
            for (int s = 0; s <= 56; ++s) {
                if (starts[k]->estimate[s] == 0) continue;
                // The tolerance is 1e-10 for errors up to 1 and scales above: an error of 25
                // allows 2.5e-9.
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
    // A pedigree's flag is 0 when either sample's flag is 0 and 1 only when both are nonzero:
    // flags 0 and 1 give 0.
    for (size_t p = 0; p < b.luk.size(); ++p) b.luk[p] = s1.luk[p] == 0 || s2.luk[p] == 0 ? 0 : 1;
    // What the window handed the bivariate stage: the same arrays.
    {
        const orv::COptim* o = model->Panel()->m_pOptim.get();
        ASSERT_NE(o, nullptr);
        const orv::RunInputs& in = o->m_inputs;
        // The window's trait array has to hold at least the first trait's N values and its
        // covariate array the second's.
        ASSERT_GE(in.trait.size(), 2 * N);
        EXPECT_TRUE(std::equal(in.trait.begin(), in.trait.begin() + static_cast<long>(N), adjusted[0].begin()));
        EXPECT_TRUE(std::equal(in.covariate.begin(), in.covariate.begin() + static_cast<long>(N), adjusted[1].begin()));
        // Exact equality, so the window's array must also have b.dat's size.
        EXPECT_EQ(in.trait, b.dat);
        EXPECT_EQ(in.mask, b.luk);
        // Settings words 1 to 16 must match the model pane's unchanged settings.
        for (int w = 1; w <= 16; ++w) EXPECT_EQ(o->m_settings.W(w), words3.W(w)) << w;
        // The bivariate run starts from the univariate runs' estimates as the library left them.
        for (size_t k = 0; k < 60; ++k) {
            // The window hands the first fit in m_values60 and the second in m_steps60, the same
            // pair passed as v1 and v2 below.
            EXPECT_EQ(o->m_values60[k], fitted[0][k]) << k;
            EXPECT_EQ(o->m_steps60[k], fitted[1][k]) << k;
        }
    }
    // A copy, so start3 keeps the starting flags for the checks below; its values are read back
    // after the call as the fitted ones.
    VcParameters p3 = start3;
    RegisterDirect(b, p3, words3, nullptr);
    int32_t status = 0;
    double lnL = 0.0;
    // Copies, refreshed again before the error call, so each bivariate call starts from the
    // univariate fits.
    std::array<double, 60> v1 = fitted[0], v2 = fitted[1];
    // The count here is 7, and seven slots are checked below.
    const int32_t r = VCBivariate(7, 400, 0, nullptr, nullptr, &status, &lnL, pairs.counts.data(),
                                  pairs.pointers.data(), nullptr, v1.data(), v2.data());
    ASSERT_EQ(r, 0);
    const orv::COptim* o = model->Panel()->m_pOptim.get();
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(columns[2]->GetLogLikelihood(), lnL, 1e-5 * std::fabs(lnL));
    // Only the first seven slots are compared, though twenty were copied from the panel.
    for (int s = 0; s < 7; ++s) {
        if (start3.estimate[s] == 0) continue;
        EXPECT_NEAR(columns[2]->GetValue(s), p3.values[static_cast<size_t>(s)], 1e-10) << s;
    }
    // Its standard errors at the fitted correlations.
    // The flags, links and limits are the rows' (the library's first call changed its own
    // copies), the values the fitted ones.
    VcParameters pe = start3;
    for (int s = 0; s < 20; ++s) pe.values[static_cast<size_t>(s)] = p3.values[static_cast<size_t>(s)];
    // As at the start, the first seven slots take the model's default steps.
    for (int s = 0; s < 7; ++s) pe.steps[static_cast<size_t>(s)] = M.m_rows[static_cast<size_t>(87 + s)].defStep;
    // Registered again, because the error run must see pe and not the p3 that the fit changed.
    RegisterDirect(b, pe, words3, nullptr);
    Errors e;
    e.se.fill(-9999.0);
    static std::array<double, 1830> correlations;
    correlations.fill(-9999.0);
    getError(e.se.data(), correlations.data());
    v1 = fitted[0];
    v2 = fitted[1];
    status = 0;
    // The same count, pair tables and starting vectors as the fit, so the errors belong to that
    // model.
    e.result = VCBivarError(7, 400, 0, nullptr, nullptr, &status, &e.lnL, pairs.counts.data(), pairs.pointers.data(),
                            nullptr, v1.data(), v2.data());
    EXPECT_EQ(e.result, 0);
    if (e.result == 0) {
        // The window's final lnL must match the error run's lnL to 1e-10 relative, closer than the
        // fit's 1e-5 check.
        EXPECT_NEAR(o->m_lnL, e.lnL, 1e-10 * std::fabs(e.lnL));
        for (int s = 0; s < 7; ++s) {
            if (start3.estimate[s] == 0) continue;
            EXPECT_NEAR(columns[2]->GetEstimate(s), e.se[static_cast<size_t>(s)],
                        1e-10 * std::max(1.0, std::fabs(e.se[static_cast<size_t>(s)])))
                << s;
        }
    }
}

// Five nuclear families of two parents and three children: a quantitative trait Y and an
// affection status A (1 affected), one child of the last family without Y.
void MakeQuasiSample(orv::CVesku1Doc& doc) {
    using namespace orv::smptest;
    std::vector<float> y;
    std::vector<int32_t> a;
    for (int f = 0; f < 5; ++f) {
        const std::string ped = "Q" + std::to_string(f + 1);
        for (int i = 0; i < 5; ++i) {
            const bool child = i >= 2;
            AddPerson(doc, ped, std::to_string(i + 1), child ? "1" : "", child ? "2" : "", i == 1 ? 2 : 1 + i % 2, 1,
                      f + 1, i + 1, child ? 1 : 0, child ? 2 : 0);
            // A per-family term shared by all five members: for f = 0, i = 0, Y = 10 + 0 + cos(0)
            // = 11.
            const double shared = std::sin(1.3 * f);
            const float v = static_cast<float>(10.0 + 2.0 * shared + std::cos(2.1 * (5 * f + i)));
            // Only the fifth member of the fifth family (f = 4, i = 4) gets the missing value.
            y.push_back(f == 4 && i == 4 ? orv::kMissingFloat : v);
            // For f = 0, i = 0 the sum is 0, which is not above 0.2, so A = 0.
            a.push_back(shared + 0.7 * std::sin(3.7 * (5 * f + i)) > 0.2 ? 1 : 0);
        }
        AddPedigree(doc, ped, 5);
    }
    // Built after every person and pedigree is added, and before any trait.
    BuildStructure(doc);
    AddTrait<float>(doc, 1, orv::TraitChar::kReal, "Y", y, orv::kMissingFloat);
    AddTrait<int32_t>(doc, 2, orv::TraitChar::kInteger, "A", a, orv::kMissingInt);
    // Keys 1 and 2 are taken by Y and A, so the next key is 3.
    doc.m_nNextTraitKey = 3;
}

TEST_F(VCBivarEndToEnd, QuasiAffectionOverQuantitativeAgreesWithTheLibrarysOwnCalls) {
    const std::string path = m_dir.filePath("quasi.smp").toStdString();
    {
        orv::CVesku1Doc saved;
        MakeQuasiSample(saved);
        ASSERT_TRUE(saved.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->OnCmdMsg(orv::res::ID_QUASI_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    // The quasi panes come from pQVCPanes, not from the plain window's pVCPanes.
    auto* trait = dynamic_cast<orv::CVCBivarTraitDlg*>(orv::g_BivarPanes.pQVCPanes[0]);
    auto* model = dynamic_cast<orv::CVCBivarModelDlg*>(orv::g_BivarPanes.pQVCPanes[1]);
    ASSERT_NE(trait, nullptr);
    ASSERT_NE(model, nullptr);
    trait->Choose(kTrait, trait->FindExact(kTrait, "A"));
    // This choice is what makes the trait pane's word 11 equal to 1, as asserted below.
    trait->Choose(kTotalVariance, trait->FindExact(kTotalVariance, "Affect.Stat."));
    model->Choose(kTrait, model->FindExact(kTrait, "Y"));
    orv::CVarCompModel& T = trait->Model();
    orv::CVarCompModel& M = model->Model();
    ASSERT_EQ(T.m_settings.W(11), 1);
    ASSERT_EQ(M.m_settings.W(11), 0);
    ASSERT_EQ(M.m_settings.Code(), 17);

    ASSERT_EQ(M.CheckRunData(), 0);
    ASSERT_EQ(T.CheckRunData(), 0);
    // The quasi stages use 15 where the plain ones used 9, both for the starts and for the second
    // trait's word 9.
    const VcParameters start1 = FromPanel(*trait->Panel(), 15);
    const VcParameters start2 = FromPanel(*model->Panel(), 15);
    const orv::ModelSettings words1 = T.m_settings;
    orv::ModelSettings words2 = M.m_settings;
    words2.W(9) = 15;
    orv::ModelSettings words3 = M.m_settings;
    words3.W(11) = 1;  // the first trait an affection status, the second quantitative
    VcParameters start3;
    start3.links.fill(-1);
    start3.marks.fill(' ');
    for (int s = 0; s < 20; ++s) {
        const orv::ParamRow& r = model->Panel()->m_rows[static_cast<size_t>(87 + s)];
        start3.values[s] = r.value;
        start3.steps[s] = r.step;
        start3.upper[s] = r.upper;
        start3.lower[s] = r.lower;
        // Slots 6 and 7 are fixed whatever the row's flag is, so both get a '*' mark.
        start3.estimate[s] = s == 6 || s == 7 ? 0 : r.estimate;
        start3.links[s] = r.link;
        if (start3.estimate[s] == 0) start3.marks[s] = '*';
    }

    m_boxes->Clear();
    model->SendCommand(kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !m_boxes->Texts().empty(); }, 300000));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{"Process of Optimisation is finished."});
    ASSERT_FALSE(model->IsRunning());

    const orv::TraitChar* a = doc->GetTrait(doc->FindTraitKey("A"));
    const orv::TraitChar* y = doc->GetTrait(doc->FindTraitKey("Y"));
    DirectSample s1 = BuildSample(*doc, *a);
    DirectSample s2 = BuildSample(*doc, *y);
    kit::RelativePairTables pairs = KitPairs(*doc, s1);
    const size_t N = static_cast<size_t>(s1.N);

    auto owner = model->WindowModel().SaveOwner();
    ASSERT_TRUE(owner->HasBivariateVariants());
    auto columns = owner->TakeBivariateVariants();
    EXPECT_EQ(columns[0]->GetName(), "A(none)");
    EXPECT_EQ(columns[1]->GetName(), "Y(none)");

    // Filled with 1e8f, the value that the residuals below treat as missing.
    std::vector<float> output[2] = {std::vector<float>(N, 1e8f), std::vector<float>(N, 1e8f)};
    DirectSample* samples[2] = {&s1, &s2};
    const VcParameters* starts[2] = {&start1, &start2};
    const orv::ModelSettings* words[2] = {&words1, &words2};
    std::array<double, 60> fitted[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "A" : "Y");
        const DirectRun d =
            CallVarianceComponent(*samples[k], *starts[k], *words[k], pairs, nullptr, output[k].data());
        ASSERT_EQ(d.result, 0);
        fitted[k] = d.p.values;
        // Cast to the shared base so one expression yields either pane's state.
        orv::CVCBivarPaneDlg* pane = k == 0 ? static_cast<orv::CVCBivarPaneDlg*>(trait) : model;
        const auto& estimates = pane->Pane().State().m_adEstimates;
        for (int s = 0; s <= 56; ++s) {
            if (starts[k]->estimate[s] == 0) continue;
            EXPECT_NEAR(estimates[static_cast<size_t>(s)], d.p.values[static_cast<size_t>(s)], 1e-10) << s;
        }
        EXPECT_NEAR(columns[k]->GetLogLikelihood(), d.lnL, 1e-5 * std::fabs(d.lnL));
    }

    // The bivariate model: each trait's observed values less its run's output.
    DirectSample b = s2;
    // The first N entries hold A, the next N hold Y.
    std::vector<float> observed(2 * N);
    for (size_t i = 0; i < N; ++i) {
        observed[i] = s1.dat[i];
        observed[N + i] = s2.dat[i];
        // Residual = observed minus the run's output (12.0 - 10.5 = 1.5); a missing value (1e8f or
        // above) stays 1e8f.
        b.dat[i] = s1.dat[i] < 1e8f ? s1.dat[i] - output[0][i] : 1e8f;
        b.tdat[i] = s2.dat[i] < 1e8f ? s2.dat[i] - output[1][i] : 1e8f;
    }
    for (size_t p = 0; p < b.luk.size(); ++p) b.luk[p] = s1.luk[p] == 0 || s2.luk[p] == 0 ? 0 : 1;
    const orv::COptim* o = model->Panel()->m_pOptim.get();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(std::equal(b.dat.begin(), b.dat.begin() + static_cast<long>(N), o->m_inputs.trait.begin()));
    EXPECT_TRUE(std::equal(b.tdat.begin(), b.tdat.begin() + static_cast<long>(N), o->m_inputs.covariate.begin()));
    // The window's output buffer must hold the observed values, not the residuals.
    EXPECT_EQ(o->m_inputs.output, observed);
    EXPECT_EQ(o->m_settings.W(11), 1);
    VcParameters p3 = start3;
    // Unlike the plain case, the observed values are passed at registration.
    RegisterDirect(b, p3, words3, observed.data());
    int32_t status = 0;
    double lnL = 0.0;
    std::array<double, 60> v1 = fitted[0], v2 = fitted[1];
    // The count is 14 here, and fourteen slots are compared below.
    const int32_t r = VCBivariate(14, 400, 0, nullptr, nullptr, &status, &lnL, pairs.counts.data(),
                                  pairs.pointers.data(), nullptr, v1.data(), v2.data());
    ASSERT_EQ(r, 0);
    // With no error stage, the window's final lnL is the fit's own and is checked to 1e-10
    // relative.
    EXPECT_NEAR(o->m_lnL, lnL, 1e-10 * std::fabs(lnL));
    for (int s = 0; s < 14; ++s) {
        if (start3.estimate[s] == 0) continue;
        EXPECT_NEAR(o->m_values[static_cast<size_t>(s)], p3.values[static_cast<size_t>(s)], 1e-10) << s;
    }
}

}  // namespace
