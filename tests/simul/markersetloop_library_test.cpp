// The marker-covariate model of a marker set through the computing library: the run's first
// case (marker X1 with trait S1) against one VarianceComponent call made here on arrays the
// test builds itself, with the parameter rows of a variance-component model made as its window
// makes them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "library/interface/vesku_dll.h"
#include "models/varcompmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/records.h"
#include "tests/simul/markersetloop_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersetrun_test;

class MarkerSetRunLibrary : public MarkerSetRunFixture {};

TEST_F(MarkerSetRunLibrary, CovariateModelEqualsADirectVarianceComponentCall) {
    CMarkerSetDoc& set = *doc;
    // A univariate variance-component model on "Trait" as the window sets it up.
    CModelStaging staging;
    staging.doc = &set;
    CControlMap controls;
    CParamTable panel;
    CVarCompModel vc(set, staging, controls);
    vc.AttachPanel(&panel);
    ASSERT_TRUE(vc.InitModel());
    CComputeModel& m = AddModel(set, set.computeModels, kSerialVarianceComponents, kCodeVarComp, "Trait");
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
    ASSERT_GT(m.nMap, 0);

    // One case through the run and the library: marker X2 (row 7 untyped) with trait S1.
    set.markerList[0].swap(set.markerList[1]);
    CMarkerSetRun run(set, host);
    run.iterationsLeft = 1;
    g_bSimulRunning = 1;
    set.runningMark = 1;
    ASSERT_EQ(run.Execute(), 0);
    run.OnSimulationDone(run.EndReason());
    ASSERT_EQ(set.seance.iterations.size(), 1u);
    const CResult& stored = *set.seance.iterations[0]->results.at(0);

    // The same case built here, nothing taken from the run or its documents: the three
    // families by hand (rows 4k to 4k + 3 of pedigree k: father, mother, son, daughter; one
    // family and one nuclear-family record each, members numbered from 1, the father as the
    // last record's pivot; the parents are the founders 1 and 2), S1 for everyone X2 types
    // (all but row 7), the copies of X2's minor allele B as covariate, every pedigree
    // analysed and no relative pair beyond the nuclear families; every parent is measured,
    // so no variance row is fixed.
    const int32_t N = 12;
    std::vector<int32_t> ins = {3, 0, 4, 8, 12};
    std::vector<int32_t> icvl = {3, 0, 6, 12, 18};
    std::vector<int32_t> ncv = {4, -1, 1, 2, 3, 4, 4, -1, 1, 2, 3, 4, 4, -1, 1, 2, 3, 4};
    std::vector<int32_t> mmm = {1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0};
    std::vector<int32_t> ips = {3, 0, 1, 2, 3};
    std::vector<float> dat(2 * N), tdat(2 * N);
    const float b[N] = {1, 0, 0, 1, 0, 0, 0, kMissingFloat, 2, 1, 1, 2};
    const int32_t sex[N] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    std::vector<int32_t> probStat(2 * N), luk(3, 0);
    for (int32_t i = 0; i < N; ++i) {
        dat[i] = dat[N + i] = i == 7 ? kMissingFloat : kS1[static_cast<size_t>(i)];
        tdat[i] = tdat[N + i] = b[i];
        probStat[i] = sex[i];
        probStat[N + i] = 1;
    }
    std::array<int32_t, 3> pairCounts{};
    std::array<::RelativePair*, 3> pairLists{};
    std::array<double, 60> values{}, steps{}, upper{}, lower{};
    std::array<int32_t, 60> estimate{}, links{};
    std::array<char, 60> marks{};
    links.fill(-1);
    marks.fill(' ');
    for (int s = 0; s <= 56; ++s) {
        const ParamRow& r = panel.m_rows[static_cast<size_t>(50 + s)];
        values[s] = r.value;
        steps[s] = r.step;
        upper[s] = r.upper;
        lower[s] = r.lower;
        estimate[s] = r.estimate;
        links[s] = r.link > 0 ? r.link - 50 : r.link;
        if (estimate[s] == 0) marks[s] = '*';
    }
    // The model's one multiple covariate, the copies of B, as the library reads a covariate
    // matrix: one block of N values.
    std::vector<float> covariates(b, b + N);
    ::VarianceDecomposition decomposition{};
    getBuf16(ins.data(), dat.data(), ips.data(), icvl.data(), ncv.data(), mmm.data(), tdat.data(), probStat.data(),
             luk.data(), 1e8f, covariates.data(), &decomposition);
    getOptpar(values.data(), steps.data(), upper.data(), lower.data(), estimate.data(), marks.data(), links.data(),
              1e-6f, 0.5f, 1e-21f);
    orv::ModelSettings words;
    words.words = vc.m_settings.words;
    const ::ModelSettings library = ToLibrarySettings(words);
    getModel(&library);
    float centring[6] = {};
    float freq[100] = {};
    getCovpar(0, 0, 0, 0, centring, freq);
    int32_t status = 0;
    double lnL = 0.0;
    const int32_t code = VarianceComponent(37, 400, 0, nullptr, nullptr, &status, &lnL, pairCounts.data(),
                                           pairLists.data(), nullptr, nullptr);
    ASSERT_TRUE(code == 0 || code == 3) << code;
    EXPECT_NEAR(stored.lnL, lnL, 1e-9 * std::max(1.0, std::abs(lnL)));
    for (int32_t i = 0; i < m.nMap; ++i)
        EXPECT_NEAR(stored.values[static_cast<size_t>(i)], values[static_cast<size_t>(m.paramMap[i])], 1e-9) << i;
    EXPECT_EQ(stored.label, "B");
    EXPECT_FLOAT_EQ(static_cast<float>(stored.auxValue), 4.0f / 11);
    EXPECT_LT(lnL, 0.0);
}

}  // namespace
