// The marker-set linkage scan without a window: the map function and its table; the test
// positions; the start from the parabola and the pattern search over a scripted summed
// likelihood (the peak found, no probe outside [0, 0.5], step 0, the reference first, stop
// and failure); and the worker driving a linkage session on the recording library: a run at a
// marker is a direct run with the fraction held, a stop and a refused Run end silently, Run
// is refused while scanning. The LinkageScanTsan cases (cancel, close, resume) are the ones
// to run under the thread sanitizer.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "fake_library.h"
#include "linkage_fixture.h"
#include "models/linkagescan.h"
#include "optim/optim.h"
#include "tests/common/queue_dispatcher.h"

namespace linktest {
namespace {

using namespace orv::link_ids;
using namespace std::chrono_literals;

// r(d) for whole centimorgans by the recurrence r(1) = 0.01, r(k + 1) = 0.98 r(k) + 0.01.
double WholeCm(int d) {
    double r = 0.0;
    for (int k = 0; k < d; ++k) r = 0.98 * r + 0.01;
    return r;
}

TEST(LinkageScan, TheMapFunctionForWholeAndFractionalCentimorgans) {
    EXPECT_EQ(DistanceToRecombination(0.0), 0.0);
    EXPECT_NEAR(DistanceToRecombination(1.0), 0.01, 1e-12);
    EXPECT_NEAR(DistanceToRecombination(2.0), 0.0198, 1e-12);
    for (int d : {3, 10, 37, 100}) EXPECT_NEAR(DistanceToRecombination(d), WholeCm(d), 1e-12) << d;
    EXPECT_NEAR(DistanceToRecombination(10.0), 0.5 * (1.0 - std::pow(0.98, 10.0)), 1e-12);
    // 10.5 cM lies between 10 and 11, not at 10 (the linear share of the half centimorgan).
    const double r105 = DistanceToRecombination(10.5);
    EXPECT_NEAR(r105, 0.5 * (1.0 - std::pow(0.98, 10.5)), 1e-12);
    EXPECT_GT(r105 - WholeCm(10), 0.004);
    EXPECT_GT(WholeCm(11) - r105, 0.004);
    EXPECT_EQ(DistanceToRecombination(-3.0), 0.0);
    EXPECT_NEAR(DistanceToRecombination(5000.0), 0.5, 1e-12);
}

TEST(LinkageScan, TheTablesPointsInvertExactlyAndHalfIsFar) {
    const std::pair<double, double> points[] = {{0.0, 0},          {0.01, 1},           {0.0198, 2},
                                                {0.03881592, 4},   {0.074618489, 8},    {0.13810114, 16},
                                                {0.23805843, 32},  {0.362773228, 64},   {0.462337626, 128},
                                                {0.497163091, 256}, {0.499983904, 512}, {0.5, 1024}};
    for (const auto& [t, d] : points) EXPECT_EQ(RecombinationToDistance(t), d) << t;
    for (double t : {0.5, 0.50001, 0.7, 3.0}) EXPECT_EQ(RecombinationToDistance(t), 1024.0) << t;
    // Between points the line: halfway between 0.01 and 0.0198 is 1.5 cM.
    EXPECT_NEAR(RecombinationToDistance(0.0149), 1.5, 1e-12);
    // The table follows the map function at its points.
    for (const auto& [t, d] : points)
        if (d <= 512) EXPECT_NEAR(DistanceToRecombination(d), t, 1e-8) << d;
}

// ---------------------------------------------------------------------------------------
// The search over a scripted likelihood

class ScriptedRunner : public IScanRunner {
public:
    // The log-likelihood of a run at marker i with fraction theta (default: the script).
    std::function<double(int, double)> run;
    std::vector<std::pair<int, double>> runs;
    std::vector<std::array<double, 4>> progress;  // lRatio, value, step, iterations
    std::vector<double> references;
    int failures = 0;

    double RunAtMarker(int i, double theta) override {
        runs.emplace_back(i, theta);
        return run(i, theta);
    }
    void ShowActiveMarker(int) override {}
    void ShowReference(double lhRef) override { references.push_back(lhRef); }
    void ShowProgress(double lRatio, double value, double step, int32_t iterations) override {
        progress.push_back({lRatio, value, step, static_cast<double>(iterations)});
    }
    void ShowFailure() override { ++failures; }
};

// Records every test position evaluated.
class LoggedScan : public CMarkerSetScan {
public:
    using CMarkerSetScan::CMarkerSetScan;
    std::vector<double> positions;
    double SumLogLikelihood(double x) override {
        positions.push_back(x);
        return CMarkerSetScan::SumLogLikelihood(x);
    }
};

class LinkageScanSearch : public ::testing::Test {
protected:
    void SetUp() override { g_nMarkerScanState.store(1); }
    void TearDown() override { g_nMarkerScanState.store(0); }
    ScriptedRunner runner;
};

// One marker at the centre: a test position's fraction is that of its distance.
void OneMarkerAt(CMarkerSetScan& scan, double position) {
    scan.markers = {ScanMarker{position, nullptr, 0}};
    scan.centre = MapCentre(scan.markers);
}

// The fraction t whose test position gets the marker's fraction target: r(d(t)) rises
// with t, so bisection finds it.
double FractionGiving(double target) {
    double lo = 0.0, hi = 0.5;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (DistanceToRecombination(RecombinationToDistance(mid)) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(LinkageScanSearch, PositionsFromFractionsAndLeftToRelative) {
    CMarkerSetScan scan(runner);
    scan.markers = {ScanMarker{20.0, nullptr, 0}, ScanMarker{80.0, nullptr, 1}, ScanMarker{35.0, nullptr, 2}};
    scan.centre = MapCentre(scan.markers);
    EXPECT_EQ(scan.centre, 50.0);
    EXPECT_EQ(scan.PositionFromFraction(0.0198), 52.0);
    EXPECT_EQ(scan.PositionFromFraction(0.5), 1074.0);
    scan.leftToRelative = true;
    EXPECT_EQ(scan.PositionFromFraction(0.0198), 48.0);
    EXPECT_EQ(scan.PositionFromFraction(0.01), 49.0);
    // A summed evaluation: each marker's fraction of its distance, the sum of their runs.
    runner.run = [](int i, double theta) { return -10.0 * (i + 1) - theta; };
    const double sum = scan.SumLogLikelihood(60.0);
    ASSERT_EQ(runner.runs.size(), 3u);
    EXPECT_NEAR(runner.runs[0].second, WholeCm(40), 1e-12);
    EXPECT_NEAR(runner.runs[1].second, WholeCm(20), 1e-12);
    EXPECT_NEAR(runner.runs[2].second, WholeCm(25), 1e-12);
    EXPECT_NEAR(sum, -60.0 - WholeCm(40) - WholeCm(20) - WholeCm(25), 1e-12);
}

TEST_F(LinkageScanSearch, TheStartIsTheParabolasPeakKeptInsideTheRange) {
    // The script of the sums in call order: the reference (-100), L0 + ref, L1 + ref, and
    // the peak's sum when the start is inside; then the scan is stopped.
    struct Case {
        const char* name;
        double L0, L1;
        double start;
        bool evaluatesPeak;
    };
    const Case cases[] = {
        {"curving up, L0 above the reference: 0", 5.0, 1.0, 0.0, false},
        {"curving up, L0 below: 0.5", -1.0, -3.0, 0.5, false},
        {"peak inside", 2.0, 3.0, 0.1875, true},
        {"peak left of 0", 1.5, 1.0, 0.0, false},
        {"peak right of 0.5", -1.0, -0.45, 0.5, false},
        {"a straight line: undefined", 2.0, 1.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nMarkerScanState.store(1);
        runner = ScriptedRunner();
        const std::vector<double> script = {-100.0, c.L0 - 100.0, c.L1 - 100.0, -99.5};
        size_t calls = 0;
        runner.run = [&](int, double) {
            if (calls >= (c.evaluatesPeak ? 4u : 3u)) g_nMarkerScanState.store(-1);
            const double L = calls < script.size() ? script[calls] : -200.0;
            ++calls;
            return L;
        };
        CMarkerSetScan scan(runner);
        OneMarkerAt(scan, 10.0);
        scan.value = 0.4;  // whatever the field held
        scan.step = 0.05;
        EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kStopped);
        ASSERT_EQ(runner.progress.size(), 1u);
        EXPECT_NEAR(runner.progress[0][1], c.start, 1e-12);
        const double expectedL = c.evaluatesPeak ? 0.5 : c.start == 0.0 ? c.L0 : 0.0;
        EXPECT_NEAR(runner.progress[0][0], expectedL, 1e-12);
        EXPECT_EQ(runner.progress[0][3], 0.0);
        EXPECT_EQ(runner.references, std::vector<double>{-100.0});
    }
}

TEST_F(LinkageScanSearch, OnAConcaveLikelihoodTheSearchEndsAtThePeakInsideTheRange) {
    for (const bool left : {false, true}) {
        for (const double peakTheta : {0.2, 0.03, 0.47}) {
            SCOPED_TRACE(std::to_string(peakTheta) + (left ? " left" : " right"));
            g_nMarkerScanState.store(1);
            runner = ScriptedRunner();
            runner.run = [&](int, double theta) { return -50.0 - 400.0 * (theta - peakTheta) * (theta - peakTheta); };
            LoggedScan scan(runner);
            OneMarkerAt(scan, 30.0);
            scan.leftToRelative = left;
            scan.step = 0.1;
            EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kDone);
            EXPECT_NEAR(scan.value, FractionGiving(peakTheta), 1e-4);
            EXPECT_LT(scan.step, kScanTolerance);
            EXPECT_GT(scan.iterations, 0);
            // The reference first, then only positions of fractions in [0, 0.5] on the chosen side.
            ASSERT_FALSE(scan.positions.empty());
            EXPECT_EQ(scan.positions[0], kUnlinkedPosition);
            for (size_t k = 1; k < scan.positions.size(); ++k) {
                const double side = left ? 30.0 - scan.positions[k] : scan.positions[k] - 30.0;
                EXPECT_GE(side, 0.0) << k;
                EXPECT_LE(side, 1024.0) << k;
            }
            const double lRatio = -400.0 * (DistanceToRecombination(RecombinationToDistance(scan.value)) - peakTheta) *
                                      (DistanceToRecombination(RecombinationToDistance(scan.value)) - peakTheta) +
                                  400.0 * (runner.runs[0].second - peakTheta) * (runner.runs[0].second - peakTheta);
            EXPECT_NEAR(scan.lRatio, lRatio, 1e-9);
            EXPECT_EQ(runner.progress.back()[3], scan.iterations);
        }
    }
    // A peak at the boundary: the search pushes against 0 and never probes beyond it.
    g_nMarkerScanState.store(1);
    runner = ScriptedRunner();
    runner.run = [](int, double theta) { return -10.0 - theta; };
    LoggedScan scan(runner);
    OneMarkerAt(scan, 5.0);
    scan.step = 0.2;
    EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kDone);
    EXPECT_NEAR(scan.value, 0.0, 1e-4);
    for (size_t k = 1; k < scan.positions.size(); ++k) EXPECT_GE(scan.positions[k], 5.0) << k;
}

TEST_F(LinkageScanSearch, AStepOfZeroEvaluatesOnceAfterTheReference) {
    runner.run = [](int i, double theta) { return -20.0 * (i + 1) - 10.0 * theta; };
    CMarkerSetScan scan(runner);
    scan.markers = {ScanMarker{0.0, nullptr, 0}, ScanMarker{10.0, nullptr, 1}};
    scan.centre = MapCentre(scan.markers);
    scan.value = 0.0198;  // 2 cM right of the centre (5): 7 cM from marker 0, 3 from marker 1
    scan.step = 0.0;
    EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kDone);
    ASSERT_EQ(runner.runs.size(), 4u);
    // The reference at 2048 cM first.
    EXPECT_NEAR(runner.runs[0].second, DistanceToRecombination(2048.0), 1e-15);
    EXPECT_NEAR(runner.runs[1].second, DistanceToRecombination(2038.0), 1e-15);
    EXPECT_NEAR(runner.runs[2].second, WholeCm(7), 1e-12);
    EXPECT_NEAR(runner.runs[3].second, WholeCm(3), 1e-12);
    const double ref = -60.0 - 10.0 * (runner.runs[0].second + runner.runs[1].second);
    EXPECT_NEAR(scan.lhRef, ref, 1e-9);
    ASSERT_EQ(runner.progress.size(), 1u);
    EXPECT_NEAR(runner.progress[0][0], -60.0 - 10.0 * (WholeCm(7) + WholeCm(3)) - ref, 1e-9);
    EXPECT_EQ(runner.progress[0][1], 0.0198);
    EXPECT_EQ(runner.progress[0][3], 0.0);
    EXPECT_EQ(scan.iterations, 0);
}

TEST_F(LinkageScanSearch, AFailedRunAndAStop) {
    // The reference's first run fails: the scan fails at once, the second marker never runs.
    runner.run = [](int, double) { return -1e18; };
    CMarkerSetScan scan(runner);
    scan.markers = {ScanMarker{0.0, nullptr, 0}, ScanMarker{10.0, nullptr, 1}};
    scan.centre = 5.0;
    scan.step = 0.1;
    EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kFailed);
    EXPECT_EQ(runner.runs.size(), 1u);
    EXPECT_TRUE(runner.progress.empty());

    // Stopped during the fourth run: nothing more runs, nothing more is shown.
    runner = ScriptedRunner();
    runner.run = [&](int, double) {
        if (runner.runs.size() == 4) g_nMarkerScanState.store(-1);
        return -5.0;
    };
    EXPECT_EQ(scan.Scan(), CMarkerSetScan::End::kStopped);
    EXPECT_EQ(runner.runs.size(), 4u);
    EXPECT_TRUE(runner.progress.empty());
}

// ---------------------------------------------------------------------------------------
// The worker on a linkage session and the recording library. The test thread plays the
// user-interface thread.

class LinkageScanWorkerFixture : public LinkageFixture {
protected:
    void SetUp() override {
        LinkageFixture::SetUp();
        SetUiDispatcher(&ui);
        g_evLinkageRunDone.Reset();
    }
    void TearDown() override {
        if (worker) worker->Close([this] { ui.RunPending(); });
        worker.reset();
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        if (model) model->DetachPanel();
        SetUiDispatcher(nullptr);
        g_bOptimBusy.store(0);
        LinkageFixture::TearDown();
    }
    // The session open, a worker on it over markers M2 (combo 0, 10 cM) and M3 (combo 1, 30 cM).
    void OpenWorker() {
        ASSERT_TRUE(Open());
        CLinkageScanWorker::Display d;
        d.progress = [this](double lRatio, double value, double step, int32_t iterations) {
            shown.push_back({lRatio, value, step, static_cast<double>(iterations)});
        };
        d.finished = [this] { ++finished; };
        worker = std::make_unique<CLinkageScanWorker>(*model, d);
        worker->selectPause = 0ms;
        worker->runPause = 0ms;
        worker->scan.markers = {ScanMarker{10.0, m2, 0}, ScanMarker{30.0, m3, 1}};
        worker->scan.centre = MapCentre(worker->scan.markers);
    }
    bool WaitForScan(std::chrono::milliseconds timeout = 20s) {
        return ui.PumpUntil([&] { return !worker->Running(); }, timeout);
    }
    // What the library was given for each run: the held row's value and step by slot.
    struct RunSeen {
        std::vector<double> values, steps;
    };
    // The export answers lnL(theta) with theta the value of the linkage set's first slot.
    void AnswerByTheta(std::function<double(double)> lnL) {
        fake.SetBody([this, lnL](const fakelib::ExportContext& c) {
            // The run's own optimiser: its linkage set as the library reads it.
            const COptim* optim = g_pCurrentOptim.load();
            RunSeen seen;
            seen.values.assign(optim->m_values60.begin(), optim->m_values60.end());
            seen.steps.assign(optim->m_steps60.begin(), optim->m_steps60.end());
            {
                std::lock_guard lock(seenMutex);
                runs.push_back(seen);
            }
            *c.lnL = lnL(seen.values[static_cast<size_t>(thetaSlot)]);
            return int32_t{0};
        });
    }
    static int32_t UntilStopped(const fakelib::ExportContext& c) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::atomic_ref<int32_t>(*c.status).load() != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return int32_t{1};
    }
    std::vector<RunSeen> Runs() {
        std::lock_guard lock(seenMutex);
        return runs;
    }

    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher& ui = *new orvtest::QueueDispatcher();
    std::unique_ptr<CLinkageScanWorker> worker;
    std::vector<std::array<double, 4>> shown;
    int finished = 0;
    std::mutex seenMutex;
    std::vector<RunSeen> runs;
    int thetaSlot = 0;
};

class LinkageScanWorker : public LinkageScanWorkerFixture {};

TEST_F(LinkageScanWorker, ARunAtAMarkerIsADirectRunWithTheFractionHeld) {
    OpenWorker();
    AnswerByTheta([](double theta) { return -100.0 + 40.0 * (0.5 - theta) * (0.5 - theta); });
    // Step 0 at value 0.0198: 2 cM right of the centre (20), so 12 cM from M2 and 8 from M3.
    worker->scan.value = 0.0198;
    worker->scan.step = 0.0;
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitForScan());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    const std::vector<RunSeen> scanRuns = Runs();
    ASSERT_EQ(scanRuns.size(), 4u);

    // The same run by hand: M2 chosen, row 50 at r(12 cM) and held, Run.
    runs.clear();
    controls.SetCurSel(kMarker, 0);
    model->OnMarkerChanged();
    panel.m_rows[50].value = DistanceToRecombination(12.0);
    panel.m_rows[50].step = 0.0;
    model->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return !panel.IsRunning(); }));
    const std::vector<RunSeen> direct = Runs();
    ASSERT_EQ(direct.size(), 1u);
    // Find the fraction's slot: the one at r(12) and held.
    int slot = -1;
    for (int s = 0; s < 60; ++s)
        if (std::fabs(direct[0].values[static_cast<size_t>(s)] - WholeCm(12)) < 1e-12 && direct[0].steps[static_cast<size_t>(s)] == 0.0)
            slot = s;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(slot, thetaSlot);
    for (int s = 0; s < 60; ++s) {
        EXPECT_DOUBLE_EQ(scanRuns[2].values[static_cast<size_t>(s)], direct[0].values[static_cast<size_t>(s)]) << s;
        EXPECT_DOUBLE_EQ(scanRuns[2].steps[static_cast<size_t>(s)], direct[0].steps[static_cast<size_t>(s)]) << s;
    }
    // The fractions of the four runs: the reference's at 2048 cM, then 12 and 8 cM.
    EXPECT_NEAR(scanRuns[0].values[static_cast<size_t>(slot)], DistanceToRecombination(2038.0), 1e-15);
    EXPECT_NEAR(scanRuns[1].values[static_cast<size_t>(slot)], DistanceToRecombination(2018.0), 1e-15);
    EXPECT_NEAR(scanRuns[3].values[static_cast<size_t>(slot)], WholeCm(8), 1e-12);
    // LRatio: the runs' log-likelihoods summed, against the reference's.
    auto L = [](double theta) { return -100.0 + 40.0 * (0.5 - theta) * (0.5 - theta); };
    const double expected = L(WholeCm(12)) + L(WholeCm(8)) - L(DistanceToRecombination(2038.0)) -
                            L(DistanceToRecombination(2018.0));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0][0], expected, 1e-9);
    EXPECT_EQ(shown[0][3], 0.0);
}

TEST_F(LinkageScanWorker, AStopAndARefusedRunEndTheScanSilently) {
    OpenWorker();
    // Stopped during its second run.
    std::atomic<int> calls{0};
    fake.SetBody([&](const fakelib::ExportContext& c) {
        if (++calls == 2) return UntilStopped(c);
        *c.lnL = -10.0;
        return int32_t{0};
    });
    worker->scan.step = 0.1;
    ASSERT_TRUE(worker->Start());
    // Run is refused while the scan works.
    EXPECT_FALSE(worker->Start());
    ASSERT_TRUE(ui.PumpUntil([&] { return calls.load() == 2; }));
    worker->Stop();
    ASSERT_TRUE(WaitForScan());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(finished, 1);

    // Another window's maximisation makes the linkage dialog refuse Run: its own message,
    // and the scan ends without one of its own.
    g_bMaximizing.store(1);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitForScan());
    g_bMaximizing.store(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Process of maximization already\n was started in another window !"});
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    EXPECT_EQ(calls.load(), 2);

    // A run that ends with an error gives the scan's failure message.
    boxes.Clear();
    fake.SetBody([](const fakelib::ExportContext& c) {
        *c.lnL = -1e18;
        return int32_t{0};
    });
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitForScan());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Maximisation finished with error!"});
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
}

// ---------------------------------------------------------------------------------------
// Cancel, close and resume (run these under the thread sanitizer too).

class LinkageScanTsan : public LinkageScanWorkerFixture {};

TEST_F(LinkageScanTsan, CancelCloseAndResume) {
    OpenWorker();
    AnswerByTheta([](double theta) { return -30.0 - 20.0 * (theta - 0.1) * (theta - 0.1); });
    worker->scan.step = 0.1;
    worker->runPause = 1ms;
    // Cancel after a few runs.
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(ui.PumpUntil([&] { return Runs().size() >= 5; }));
    worker->Stop();
    ASSERT_TRUE(WaitForScan());
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    EXPECT_FALSE(panel.IsRunning());
    const size_t afterCancel = Runs().size();

    // Resume: a new scan runs to its end.
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitForScan(60s));
    EXPECT_GT(Runs().size(), afterCancel + 4);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.back()[2], kScanTolerance);
    EXPECT_EQ(g_nMarkerScanState.load(), 0);

    // Close in the middle of a run: the worker is stopped and joined, serving its calls.
    fake.SetBody(&LinkageScanWorkerFixture::UntilStopped);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(ui.PumpUntil([&] { return panel.IsRunning(); }));
    worker->Close([this] { ui.RunPending(); });
    EXPECT_FALSE(worker->Running());
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    worker.reset();
    ui.PumpUntil([&] { return !panel.IsRunning(); });
    EXPECT_TRUE(boxes.Texts().empty());

    // Close between runs (the worker in its pause before Run).
    worker = std::make_unique<CLinkageScanWorker>(*model, CLinkageScanWorker::Display{});
    worker->scan.markers = {ScanMarker{10.0, m2, 0}, ScanMarker{30.0, m3, 1}};
    worker->scan.centre = 20.0;
    worker->runPause = 50ms;
    AnswerByTheta([](double) { return -5.0; });
    ASSERT_TRUE(worker->Start());
    std::this_thread::sleep_for(10ms);
    worker->Close([this] { ui.RunPending(); });
    EXPECT_FALSE(worker->Running());
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
}

}  // namespace
}  // namespace linktest
