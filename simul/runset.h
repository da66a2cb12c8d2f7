// Serial/Run Set without a screen: a whole serial analysis repeated for a range of values of
// one trait-model parameter, each value's analysis in a .sim file of its own.
//
// The set is a sequence on the user-interface thread over the view's serial run: for each
// value it clears the iterations, applies the trait model with that value, saves the
// document under the value's file name and starts the value's run; the end of that run
// (its end handler, on the user-interface thread) starts the next value. The run token and
// the document's running mark are taken once, before the first value, and released when
// the set ends, so no other run gets in between two values. Serial/Cancel stops the value
// in progress and with it the set; a cancel that comes between two values ends the set
// before the next one starts.
//
// Values: the k-th is initial + k x step (not a sum of k steps, which drifts); the set runs
// while the value has not reached the final one, and a value within 1e-9 x |step| of the
// final counts as the final (not run). The value's file is the document's path with the
// extension cut from its file name, "_P", the parameter index, "_", round(1000 x value) and
// ".sim". A file that cannot be written stops the set after the save's own message; a file
// that another program or another window of this program has open stops it before the value
// changes anything, after the refusal's message (as Save As refuses it). The document holds
// each value's file from its save on, as after Save As.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simul/serialrun.h"

namespace orv {

class CSimulDoc;

// The dialog's refusals, in the order they are checked.
inline constexpr const char* kMsgNullStep = "Null Step Value !";
inline constexpr const char* kMsgFinalOutOfRange = "Final value out of range 0-1 !";
inline constexpr const char* kMsgInitialOutOfRange = "Initial value out of range 0-1 !";
inline constexpr const char* kMsgStepSign = "Step value signe not compatible to final and initial values!";

// The parameters a set can vary, in the dialog's order (the index is the trait-model
// command's parameter index).
const std::array<std::string, 8>& RunSetParameterNames();

// What the dialog chose.
struct RunSetSettings {
    int32_t param = 0;
    double initial = 0.0;
    double final = 0.0;
    double step = 0.0;
};

// The dialog's checks: the first refusal's message, empty when the settings are valid.
std::string CheckRunSetSettings(const RunSetSettings& s);
// The values the set runs, in order.
std::vector<double> RunSetValues(const RunSetSettings& s);
// The number in a value's file name: round(1000 x value).
int64_t RunSetFileNumber(double value);
// The file of a value: base path without its extension (cut from the file name only) +
// "_P" + parameter + "_" + the file number + ".sim".
std::string RunSetFileName(const std::string& basePath, int32_t param, double value);

class CRunSet {
public:
    enum StartResult { kStarted, kBusy, kRefused, kFinishedAtOnce };

    // run: the view's serial run, whose end handler the set takes over while it works.
    CRunSet(CSimulDoc& doc, CSerialRun& run);
    // A set still working is cancelled and waited for.
    ~CRunSet();
    CRunSet(const CRunSet&) = delete;
    CRunSet& operator=(const CRunSet&) = delete;

    // Before the dialog: refused without a path ("Document not saved !") or without
    // iterations to add (nothing shown); the panel's counters then show zeros.
    bool CanStart(const SerialRunPanel& panel);
    // After the dialog's OK: the run's own checks, the token and the mark, then the first
    // value. kBusy: another run holds the token; kRefused: a check refused (its message was
    // shown); kFinishedAtOnce: the set ended before any value ran (no value in the range:
    // "Simulation Process is finished !"; or the first file could not be saved).
    StartResult Start(const SerialRunPanel& panel, const RunSetSettings& settings);
    // Serial/Cancel: the value in progress stops, and with it the set.
    void Cancel() { m_run.Cancel(); }
    // Cancels a working set and waits for its end.
    void CancelAndWait();

    bool IsActive() const { return m_active; }
    // The values still to start after the one in progress, and the one in progress.
    const std::vector<double>& Values() const { return m_values; }
    double CurrentValue() const { return m_current; }
    // The files the set saved, in order.
    const std::vector<std::string>& Files() const { return m_files; }

private:
    // Prepares and starts the next value: CSerialRun::kSequenceGoesOn when it started,
    // otherwise the reason the set ends with.
    int NextValue();
    // The end of a value's run (the run's end handler).
    int OnRunEnd(int reason);
    void End();

    CSimulDoc& m_doc;
    CSerialRun& m_run;
    SerialRunPanel m_panel;
    RunSetSettings m_settings;
    std::string m_basePath;
    std::vector<double> m_values;
    size_t m_next = 0;
    double m_current = 0.0;
    std::vector<std::string> m_files;
    bool m_active = false;
};

}  // namespace orv
