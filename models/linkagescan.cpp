#include "models/linkagescan.h"

#include <algorithm>
#include <cmath>

#include "framework/core/event.h"
#include "framework/core/msgbox.h"
#include "models/linkagemodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"

namespace orv {

namespace {

// (fraction, distance) pairs of the map function r(d) = 0.5 (1 - 0.98^d).
constexpr double kMapFraction[12] = {0.0,        0.01,       0.0198,      0.03881592,  0.074618489, 0.13810114,
                                     0.23805843, 0.362773228, 0.462337626, 0.497163091, 0.499983904, 0.5};
constexpr double kMapDistance[12] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

// Below this a summed or single log-likelihood is a failed run.
constexpr double kFailureLevel = -1e17;

constexpr int kRecombinationRow = 50;
constexpr int kFirstFrequencyRow = 53, kLastFrequencyRow = 56;

}  // namespace

double DistanceToRecombination(double d) {
    if (!(d > 0.0)) return 0.0;
    // 0.5 (1 - 0.98^d), without the cancellation of 1 - 0.98^d for small d.
    return -0.5 * std::expm1(d * std::log(0.98));
}

double RecombinationToDistance(double t) {
    if (std::isnan(t)) return 0.0;
    if (t >= 0.5) return kMapDistance[11];
    for (int k = 1; k <= 11; ++k)
        if (t < kMapFraction[k])
            return kMapDistance[k - 1] + (t - kMapFraction[k - 1]) * (kMapDistance[k] - kMapDistance[k - 1]) /
                                             (kMapFraction[k] - kMapFraction[k - 1]);
    return kMapDistance[11];
}

double MapCentre(const std::vector<ScanMarker>& markers) {
    double lo = 1e18, hi = -1e18;
    for (const ScanMarker& m : markers) {
        lo = std::min(lo, m.position);
        hi = std::max(hi, m.position);
    }
    return markers.empty() ? 0.0 : (hi + lo) / 2.0;
}

// ---------------------------------------------------------------------------------------
// The summed likelihood and the search

double CMarkerSetScan::PositionFromFraction(double t) const {
    const double d = RecombinationToDistance(t);
    return leftToRelative ? centre - d : centre + d;
}

bool CMarkerSetScan::Stopped() { return g_nMarkerScanState.load() == -1; }

double CMarkerSetScan::SumLogLikelihood(double x) {
    double sum = 0.0;
    for (size_t i = 0; i < markers.size(); ++i) {
        m_runner.ShowActiveMarker(static_cast<int>(i));
        const double theta = DistanceToRecombination(std::fabs(markers[i].position - x));
        const double L = m_runner.RunAtMarker(static_cast<int>(i), theta);
        if (Stopped()) return kFailedSum;
        if (!(L >= kFailureLevel)) return kFailedSum;
        sum += L;
    }
    return sum;
}

double CMarkerSetScan::Probe(double t) {
    if (!(t >= 0.0 && t <= 0.5)) return kFailedSum;
    return SumLogLikelihood(PositionFromFraction(t));
}

CMarkerSetScan::End CMarkerSetScan::Scan(double eps) {
    double v = value, s = step;
    iterations = 0;
    auto failed = [](double L) { return !(L >= kFailureLevel); };

    // The reference first: a linkage run that fails at once says so before anything else.
    lhRef = SumLogLikelihood(kUnlinkedPosition);
    if (Stopped()) return End::kStopped;
    if (failed(lhRef)) return End::kFailed;
    m_runner.ShowReference(lhRef);

    if (s < eps) {
        const double L = SumLogLikelihood(PositionFromFraction(v));
        if (Stopped()) return End::kStopped;
        if (failed(L)) return End::kFailed;
        lRatio = L - lhRef;
        m_runner.ShowProgress(lRatio, v, s, iterations);
        return End::kDone;
    }

    // The start: the peak of the parabola through (0, L0), (0.25, L1), (0.5, 0), kept
    // inside [0, 0.5].
    const double sum0 = SumLogLikelihood(centre);
    if (Stopped()) return End::kStopped;
    if (failed(sum0)) return End::kFailed;
    const double sum1 = SumLogLikelihood(PositionFromFraction(0.25));
    if (Stopped()) return End::kStopped;
    if (failed(sum1)) return End::kFailed;
    const double L0 = sum0 - lhRef, L1 = sum1 - lhRef;
    const double a = 8.0 * (L0 - 2.0 * L1);
    double L = 0.0;
    if (a > 0.0) {
        v = L0 > 0.0 ? 0.0 : 0.5;
        L = v == 0.0 ? sum0 : lhRef;
    } else {
        const double peak = 0.5 + (L1 - L0 / 4.0) / (2.0 * (L0 - 2.0 * L1));
        if (!std::isfinite(peak) || peak < 0.0) {
            v = 0.0;
            L = sum0;
        } else if (peak > 0.5) {
            v = 0.5;
            L = lhRef;
        } else {
            v = peak;
            L = SumLogLikelihood(PositionFromFraction(v));
            if (Stopped()) return End::kStopped;
            if (failed(L)) return End::kFailed;
        }
    }
    value = v;
    lRatio = L - lhRef;
    m_runner.ShowProgress(lRatio, v, std::fabs(s), iterations);

    // The pattern search: a step that gains grows by half and is tried once more; one that
    // does not turns back, then halves.
    while (std::fabs(s) >= eps) {
        for (int k = 0; k < 2; ++k) {
            double t = v + s;
            double L2 = Probe(t);
            if (Stopped()) return End::kStopped;
            if (L2 > L && L2 - L > 1e-10 * std::fabs(L)) {
                s *= 1.5;
                L = L2;
                v = t;
                t = v + s;
                L2 = Probe(t);
                if (Stopped()) return End::kStopped;
                if (L2 > L) {
                    v = t;
                    L = L2;
                } else {
                    s /= 2.0;
                }
                break;
            }
            if (k == 0)
                s = -s;
            else
                s /= 2.0;
        }
        ++iterations;
        step = std::fabs(s);
        value = v;
        lRatio = L - lhRef;
        m_runner.ShowProgress(lRatio, v, step, iterations);
    }
    return End::kDone;
}

// ---------------------------------------------------------------------------------------
// The worker

CLinkageScanWorker::CLinkageScanWorker(CLinkageModel& dialog, Display display)
    : m_dialog(dialog), m_display(std::move(display)) {}

CLinkageScanWorker::~CLinkageScanWorker() {
    // The owner closes first (it can pump the user-interface thread); a worker still here
    // has nothing of the UI thread to wait for.
    if (m_thread.joinable()) {
        m_quit.store(true);
        m_thread.join();
    }
}

bool CLinkageScanWorker::Start() {
    if (m_running.load() || g_nMarkerScanState.load() != 0) return false;
    if (m_thread.joinable()) m_thread.join();  // the last scan's worker has ended
    m_quit.store(false);
    // A signal left from an earlier scan must not end this scan's first wait.
    g_evLinkageRunDone.Reset();
    // The state word is the scan's from here, so no run of the dialog reports its end
    // before the worker waits for it.
    g_nMarkerScanState.store(1);
    m_running.store(true);
    m_thread = std::thread([this] { ThreadProc(); });
    return true;
}

void CLinkageScanWorker::Stop() {
    if (!m_running.load()) return;
    m_quit.store(true);
    if (m_dialog.m_pPanel != nullptr && m_dialog.m_pPanel->IsRunning()) m_dialog.OnStopRun();
}

void CLinkageScanWorker::Close(const std::function<void()>& pumpUi) {
    Stop();
    while (m_running.load()) {
        if (pumpUi) pumpUi();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_thread.joinable()) m_thread.join();
}

void CLinkageScanWorker::ThreadProc() {
    const CMarkerSetScan::End end = scan.Scan(kScanTolerance);
    if (end == CMarkerSetScan::End::kFailed) ShowFailure();
    g_nMarkerScanState.store(0);
    OnUi([this] {
        if (m_display.finished) m_display.finished();
    });
    m_running.store(false);
}

void CLinkageScanWorker::OnUi(const std::function<void()>& call) { GetUiDispatcher().Send(call); }

void CLinkageScanWorker::Pause(std::chrono::milliseconds d) const {
    if (d.count() > 0 && !m_quit.load()) std::this_thread::sleep_for(d);
}

double CLinkageScanWorker::RunAtMarker(int i, double theta) {
    // A stop asked for between two runs ends the scan as a stopped run would.
    auto quit = [this] {
        if (!m_quit.load()) return false;
        g_nMarkerScanState.store(-1);
        return true;
    };
    if (quit()) return kFailedSum;
    const int index = scan.markers[static_cast<size_t>(i)].comboIndex;
    OnUi([&] {
        m_dialog.C().SetCurSel(link_ids::kMarker, index);
        m_dialog.OnMarkerChanged();
    });
    Pause(selectPause);
    if (disequilibrium) {
        OnUi([&] {
            m_dialog.C().SetCurSel(link_ids::kDisequilibrium, 1);
            m_dialog.OnDisequilibriumChanged();
        });
        Pause(selectPause);
    }
    OnUi([&] {
        CParamTable* panel = m_dialog.m_pPanel;
        if (panel == nullptr) return;
        ParamRow& r = panel->m_rows[kRecombinationRow];
        r.value = theta;
        r.step = 0.0;
        if (fixFrequencies)
            for (int row = kFirstFrequencyRow; row <= kLastFrequencyRow; ++row) panel->m_rows[row].step = 0.0;
        m_dialog.RepaintPanel();
    });
    Pause(runPause);
    if (quit()) return kFailedSum;
    OnUi([&] { m_dialog.OnRun(); });
    // The run's end (or the refusal of Run) sets the event. A stop asked for while the
    // dialog runs nothing (its run ended unseen) ends the wait too.
    while (!g_evLinkageRunDone.WaitFor(std::chrono::milliseconds(20))) {
        if (!m_quit.load()) continue;
        bool idle = false;
        OnUi([&] { idle = m_dialog.m_pPanel == nullptr || !m_dialog.m_pPanel->IsRunning(); });
        if (idle) break;
    }
    double L = kFailedSum;
    OnUi([&] {
        CParamTable* panel = m_dialog.m_pPanel;
        if (panel != nullptr && panel->m_pOptim) L = panel->m_pOptim->m_lnL;
    });
    if (quit()) return kFailedSum;
    return L;
}

void CLinkageScanWorker::ShowActiveMarker(int i) {
    OnUi([&] {
        if (m_display.activeMarker) m_display.activeMarker(i);
    });
}

void CLinkageScanWorker::ShowReference(double lhRef) {
    OnUi([&] {
        if (m_display.reference) m_display.reference(lhRef);
    });
}

void CLinkageScanWorker::ShowProgress(double lRatio, double value, double step, int32_t iterations) {
    OnUi([&] {
        if (m_display.progress) m_display.progress(lRatio, value, step, iterations);
    });
}

void CLinkageScanWorker::ShowFailure() {
    OnUi([this] {
        MessageBox(kMsgScanFailed, kScanCaption, MB_OK);
        if (m_display.failure) m_display.failure();
    });
}

}  // namespace orv
