// The marker-covariate model of a marker set estimates the marker's effect: a set of nuclear
// families whose trait the test makes as a known linear function of the count of one
// marker's minor allele plus independent noise, a second marker unlinked to the trait, and
// the variance-component model as its window adds it to the set, scanned by the set's run.
// The scan's slope for each marker is compared with the test's own least-squares fit on the
// same values: without familial correlation of the noise the variance components are near
// 0 and the maximum-likelihood slope lies within the least-squares standard error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "models/varcompmodel.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "serial/analysismodels.h"
#include "serial/pedigreesets.h"
#include "serial/records.h"
#include "serial/serialclasses.h"
#include "simul/markersetdoc.h"
#include "simul/markersetloop.h"
#include "tests/sample/smp_fixture.h"
#include "tests/simul/markerset_fixture.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv;

constexpr int kFamilies = 80;
constexpr int kMembers = 4;  // father, mother, son, daughter
constexpr int kPeople = kFamilies * kMembers;
constexpr double kEffect = 0.5;  // per copy of the minor allele B of X1, before standardising

// A least-squares line y = a + b x and the standard error of b.
struct Line {
    double a = 0, b = 0, seB = 0;
};

Line LeastSquares(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
    Line l;
    l.b = sxy / sxx;
    l.a = my - l.b * mx;
    double rss = 0;
    for (size_t i = 0; i < x.size(); ++i) rss += std::pow(y[i] - l.a - l.b * x[i], 2);
    l.seB = std::sqrt(rss / (n - 2) / sxx);
    return l;
}

class MarkerSetCovariateEstimate : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSerialClasses();
        char templ[] = "/tmp/orv-setcov-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        g_bSimulRunning = 0;
        g_bMaximizing = 0;
        g_nLastAutosave = 0;
        MakeSource();
        MakeSet();
    }
    void TearDown() override {
        set.reset();
        src.reset();
        std::filesystem::remove_all(dir);
        g_bSimulRunning = 0;
    }

    // Parents' alleles drawn with frequency 0.3 for B, children's by Mendel; the trait
    // kEffect x (copies of B at X1) + N(0, 1), standardised as a set's traits must be.
    void MakeSource() {
        src = std::make_unique<CVesku1Doc>();
        std::mt19937 rng(20261213u);
        auto uniform = [&] { return (static_cast<double>(rng()) + 0.5) / 4294967296.0; };
        auto normal = [&] {
            const double u = uniform(), v = uniform();
            return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
        };
        for (int f = 0; f < kFamilies; ++f) {
            const std::string code = "P" + std::to_string(f + 1);
            smptest::AddPerson(*src, code, "1", "", "", 1, 1, f + 1, 1, 0, 0);
            smptest::AddPerson(*src, code, "2", "", "", 2, 1, f + 1, 2, 0, 0);
            smptest::AddPerson(*src, code, "3", "1", "2", 1, 1, f + 1, 3, 1, 2);
            smptest::AddPerson(*src, code, "4", "1", "2", 2, 1, f + 1, 4, 1, 2);
        }
        for (int f = 0; f < kFamilies; ++f) smptest::AddPedigree(*src, "P" + std::to_string(f + 1), kMembers);
        smptest::BuildStructure(*src);

        std::vector<std::string> genotypes[2];
        for (int m = 0; m < 2; ++m) {
            std::vector<int>& copies = m == 0 ? countX1 : countX2;
            for (int f = 0; f < kFamilies; ++f) {
                int parent[2][2];
                for (auto& p : parent)
                    for (int& a : p) a = uniform() < 0.3 ? 1 : 0;
                int child[2][2];
                for (auto& c : child)
                    for (int k = 0; k < 2; ++k) c[k] = parent[k][uniform() < 0.5 ? 0 : 1];
                for (const int* g : {parent[0], parent[1], child[0], child[1]}) {
                    copies.push_back(g[0] + g[1]);
                    genotypes[m].push_back(g[0] + g[1] == 0 ? "A/A" : g[0] + g[1] == 1 ? "A/B" : "B/B");
                }
            }
        }
        std::vector<double> raw;
        for (int i = 0; i < kPeople; ++i) raw.push_back(kEffect * countX1[static_cast<size_t>(i)] + normal());
        double mean = 0, ss = 0;
        for (double v : raw) mean += v;
        mean /= kPeople;
        for (double v : raw) ss += (v - mean) * (v - mean);
        const double sd = std::sqrt(ss / (kPeople - 1));
        std::vector<float> trait;
        for (double v : raw) trait.push_back(static_cast<float>((v - mean) / sd));
        smptest::AddTrait<float>(*src, 1, TraitChar::kReal, "T", trait, kMissingFloat);
        for (float v : trait) y.push_back(v);
        markersettest::AddMarker(*src, 2, "X1", {"A", "B"}, genotypes[0]);
        markersettest::AddMarker(*src, 3, "X2", {"A", "B"}, genotypes[1]);
        src->SetPathName((dir / "source.smp").string());
    }

    void MakeSet() {
        set = std::make_unique<CMarkerSetDoc>();
        MarkerSetEntries entries;
        ASSERT_EQ(BuildMarkerSetSample(*src, *set, entries), "");
        for (auto& m : entries.markers) set->markerList.push_back(std::move(m));
        for (auto& t : entries.traits) set->traitEntries.push_back(std::move(t));
        ASSERT_EQ(set->markerList.size(), 2u);
        ASSERT_EQ(set->traitEntries.size(), 1u);
        for (auto& m : set->markerList) m->m_strSecondName = "1";
        set->sourceSample = src.get();
        set->sourcePath = src->GetPathName();
        set->SetPathName((dir / "scan.set").string());
    }

    std::filesystem::path dir;
    std::unique_ptr<CVesku1Doc> src;
    std::unique_ptr<CMarkerSetDoc> set;
    std::vector<int> countX1, countX2;
    std::vector<double> y;
    serial_test::RecordingHost host;
};

TEST_F(MarkerSetCovariateEstimate, SlopeOfTheScanIsTheLeastSquaresSlopeOfEachMarker) {
    // The model as the variance-component window adds it to a set (Serial/Add analysis).
    CModelStaging staging;
    staging.doc = set.get();
    CControlMap controls;
    CParamTable panel;
    CVarCompModel vc(*set, staging, controls);
    vc.AttachPanel(&panel);
    ASSERT_TRUE(vc.InitModel());
    ASSERT_EQ(vc.AddToSerial(SerialAddWindow::ModelHost, kSerialVarianceComponents), SerialAddResult::Added);
    ASSERT_EQ(set->computeModels.size(), 1u);
    const CComputeModel& model = *set->computeModels[0];
    int intercept = -1, slope = -1;
    for (int k = 0; k < model.nMap; ++k) {
        if (model.paramMap[k] == 10) intercept = k;
        if (model.paramMap[k] == 13) slope = k;
    }
    ASSERT_GE(intercept, 0) << "the covariate model records its intercept";
    ASSERT_GE(slope, 0) << "the covariate model records its slope";
    const double interceptStart = model.variant.m_rows[60].value;

    // Serial/Run's worker body, here on this thread: marker X1, then X2.
    CMarkerSetRun run(*set, host);
    run.iterationsLeft = CMarkerSetRun::RemainingIterations(*set);
    ASSERT_EQ(run.iterationsLeft, 2);
    g_bSimulRunning = 1;
    set->runningMark = 1;
    src->m_bSerialRunning = 1;
    ASSERT_EQ(run.Execute(), 0);
    run.OnSimulationDone(run.EndReason());
    ASSERT_EQ(set->seance.iterations.size(), 2u);

    struct Case {
        const char* marker;
        const std::vector<int>& copies;
        bool effect;
    };
    for (const Case& c : {Case{"X1", countX1, true}, Case{"X2", countX2, false}}) {
        SCOPED_TRACE(c.marker);
        const size_t i = c.marker[1] == '1' ? 0 : 1;
        const CResult& r = *set->seance.iterations[i]->results.at(0);
        ASSERT_LT(r.lnL, 0.0);
        EXPECT_EQ(r.label, "B");
        std::vector<double> x(c.copies.begin(), c.copies.end());
        const Line ols = LeastSquares(x, y);
        const double beta = r.values[static_cast<size_t>(slope)];
        const double alpha = r.values[static_cast<size_t>(intercept)];
        EXPECT_NEAR(beta, ols.b, ols.seB) << "OLS " << ols.b << " +- " << ols.seB;
        EXPECT_NEAR(alpha, ols.a, 0.1) << "OLS intercept " << ols.a;
        EXPECT_NE(alpha, interceptStart);
        if (c.effect)
            EXPECT_GT(beta, 4.0 * ols.seB);  // the simulated effect, clearly found
        else
            EXPECT_LT(std::abs(beta), 3.0 * ols.seB);
    }
}

}  // namespace
