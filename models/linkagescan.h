// The marker-set linkage scan without a window: a putative trait locus moved along a map of
// several markers of the sample. For a test position x (centimorgans) every listed marker i
// gets the recombination fraction of the distance |position(i) - x|, the linkage dialog runs
// its own maximisation once per marker with that fraction fixed, and the log-likelihoods are
// added. The scan maximises that sum over the locus's position, expressed as a
// recombination fraction t in [0, 0.5] measured from the centre of the map, and reports the
// likelihood ratio against an unlinked locus (2048 cM away).
//
// The map function is r(d) = 0.5 (1 - 0.98^d) for every real d >= 0; the way back from a
// fraction to a distance interpolates a table of that function (RecombinationToDistance).
//
// CMarkerSetScan is the summed likelihood and the search over any IScanRunner. The runner
// of the program is CLinkageScanWorker: a worker thread that acts on the linkage dialog only
// through blocking calls on the user-interface thread (the class library's SendMessage) and
// waits for each run's end, and the state word g_nMarkerScanState with the event
// g_evLinkageRunDone (optim/runprotocol.h) that the dialog's end of run sets.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orv {

class CLinkageModel;
class TraitChar;

inline constexpr double kScanTolerance = 1e-5;
inline constexpr double kUnlinkedPosition = 2048.0;  // far from every marker
inline constexpr double kFailedSum = -1e18;
inline constexpr const char* kMsgScanFailed = "Maximisation finished with error!";
inline constexpr const char* kMsgInsufficientMarkers = "Insufficient count of markers!";
inline constexpr const char* kMsgMarkerAlreadyIncluded = "The marker was already included in the set!";
inline constexpr const char* kMsgMarkerNotInSample = "The marker is not in the sample !";
inline constexpr const char* kScanCaption = "ORV";

// r(d) = 0.5 (1 - 0.98^d): 0.01 at 1 cM, 0.0198 at 2 cM; a negative distance counts as 0.
double DistanceToRecombination(double d);
// Linear interpolation in the table (0, 0), (0.01, 1), (0.0198, 2), (0.03881592, 4), ...,
// (0.499983904, 512), (0.5, 1024); 1024 for t >= 0.5. A negative t extends the first
// segment (100 t, to the other side of the centre); the search never asks for one.
double RecombinationToDistance(double t);

// One marker of the scan's map.
struct ScanMarker {
    double position = 0.0;               // cM
    const TraitChar* marker = nullptr;   // the sample's descriptor (not owned)
    int comboIndex = -1;                 // its entry in the linkage dialog's marker combo
};

// The centre of a map: halfway between its smallest and largest position.
double MapCentre(const std::vector<ScanMarker>& markers);

// What the scan asks of the linkage dialog and shows in its own window.
class IScanRunner {
public:
    virtual ~IScanRunner() = default;
    // The log-likelihood of the dialog's maximisation at marker i with the recombination
    // fraction theta held. The state word tells a stop (-1).
    virtual double RunAtMarker(int i, double theta) = 0;
    virtual void ShowActiveMarker(int i) = 0;
    virtual void ShowReference(double lhRef) = 0;
    virtual void ShowProgress(double lRatio, double value, double step, int32_t iterations) = 0;
    virtual void ShowFailure() = 0;  // "Maximisation finished with error!"
};

class CMarkerSetScan {
public:
    enum class End { kDone, kStopped, kFailed };

    std::vector<ScanMarker> markers;
    double centre = 0.0;
    bool leftToRelative = false;
    // The value field (the fraction where the scan starts, then stands), the step field and
    // the iteration count; the scan leaves its last values here.
    double value = 0.0;
    double step = 0.0;
    int32_t iterations = 0;
    double lhRef = 0.0;
    double lRatio = 0.0;

    explicit CMarkerSetScan(IScanRunner& runner) : m_runner(runner) {}
    virtual ~CMarkerSetScan() = default;

    // The centre plus the distance of t, or minus it when "Left to Relative" is on.
    double PositionFromFraction(double t) const;
    // The summed log-likelihood at test position x; kFailedSum when a run failed (below
    // -1e17) or the scan was stopped (the state word then reads -1).
    virtual double SumLogLikelihood(double x);
    // The reference at 2048 cM, then one evaluation (a step below eps) or the start and
    // the pattern search. The state word is left to the caller.
    End Scan(double eps = kScanTolerance);

private:
    static bool Stopped();
    // The sum at fraction t inside [0, 0.5]; kFailedSum outside it, never run there.
    double Probe(double t);
    IScanRunner& m_runner;
};

// The program's runner: the scan on a worker thread driving a linkage dialog. Every touch
// of the dialog and of the display is a blocking call on the user-interface thread; the
// worker waits for each run's end on the event.
class CLinkageScanWorker : public IScanRunner {
public:
    // The display: called on the user-interface thread.
    struct Display {
        std::function<void(int)> activeMarker;
        std::function<void(double)> reference;
        std::function<void(double lRatio, double value, double step, int32_t iterations)> progress;
        std::function<void()> failure;
        std::function<void()> finished;  // the worker is about to end
    };

    CLinkageScanWorker(CLinkageModel& dialog, Display display);
    // Stops and joins (see Close).
    ~CLinkageScanWorker() override;

    // The scan's settings, read by the worker; set them before Start.
    CMarkerSetScan scan{*this};
    bool disequilibrium = false;   // "Disequilibrium parameters"
    bool fixFrequencies = false;   // "Fix frequencies"
    // The pauses after a selection and before Run.
    std::chrono::milliseconds selectPause{20};
    std::chrono::milliseconds runPause{200};

    // Starts the worker; false (nothing started) while a scan runs.
    bool Start();
    bool Running() const { return m_running.load(); }
    // Asks the linkage dialog's maximisation in progress to stop (nothing without one); the
    // scan then ends silently. UI thread.
    void Stop();
    // Stops the scan and waits for the worker, running pumpUi (the user-interface thread's
    // pending calls) meanwhile, since the worker may be waiting on a call of it. UI thread.
    void Close(const std::function<void()>& pumpUi);

    // IScanRunner (worker thread)
    double RunAtMarker(int i, double theta) override;
    void ShowActiveMarker(int i) override;
    void ShowReference(double lhRef) override;
    void ShowProgress(double lRatio, double value, double step, int32_t iterations) override;
    void ShowFailure() override;

private:
    void ThreadProc();
    void Pause(std::chrono::milliseconds d) const;
    // On the UI thread, unless the worker is told to quit.
    void OnUi(const std::function<void()>& call);

    CLinkageModel& m_dialog;
    Display m_display;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_quit{false};
};

}  // namespace orv
