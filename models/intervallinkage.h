// The interval-linkage model (analysis code 12) without its window: the user picks two
// markers that bound an interval and one or two quantitative traits, the recombination
// fraction between the markers and whether the QTL genotype variances are equal or free;
// Run has the outside interval-linkage program fit the model (models/intervallinkagerun.h)
// while the elapsed time counts, then shows the estimates under four hypotheses, their
// log-likelihoods and the likelihood-ratio statistic as a report. No likelihood is
// maximised inside the program.
//
// Run: the selection is read and the program's files are written on the user-interface
// thread (the statistics kernel is published then, so Run is refused while a maximisation
// runs); the program runs on a worker thread that touches no control. While it works Run
// is disabled and Cancel stops it (showing nothing).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/dialogcontrols.h"
#include "framework/core/runprogram.h"
#include "models/intervallinkagerun.h"
#include "models/serialadd.h"
#include "optim/records.h"

namespace orv {

class CVesku1Doc;
class COptim;
class CComputeModel;
class TraitChar;

namespace il_ids {
inline constexpr int kReport = 1366;         // the report (tab stops every 48 dialog units)
inline constexpr int kTime = 1082;           // the elapsed time
inline constexpr int kLRT = 1080;            // the likelihood-ratio statistic
inline constexpr int kLRTLabel = 1104;       // "LRT"
inline constexpr int kTimeLabel = 1105;      // "Time"
inline constexpr int kTraits = 1094;         // list of the selected traits
inline constexpr int kMarkers = 1142;        // list of the selected markers
inline constexpr int kTraitCombo = 1081;     // the traits that can be added
inline constexpr int kMarkerCombo = 1363;    // the markers that can be added
inline constexpr int kVariances = 1360;      // "Genotype Variances": "Equal", "Free"
inline constexpr int kFraction = 1364;       // "Recombination Fraction"
inline constexpr int kModelName = 1367;      // "Model name" (a serial analysis's model)
inline constexpr int kModelNameLabel = 1368;
inline constexpr int kAddTrait = 1088;
inline constexpr int kDeleteTrait = 1158;
inline constexpr int kAddMarker = 1362;
inline constexpr int kDeleteMarker = 1361;
inline constexpr int kRun = 1109;
inline constexpr int kCancel = 1110;
inline constexpr int kSave = 1111;
}  // namespace il_ids

class CIntervalLinkageModel {
public:
    static constexpr uint32_t kTemplateId = 571;
    static constexpr const char* kCaption = "ORV";
    static constexpr const char* kMsgTooMany = "The maximal number of traits or markers is 2 !";
    static constexpr const char* kMsgNoTraits = "Insufficient number of traits selected!";
    static constexpr const char* kMsgNoMarkers = "Insufficient number of markers selected!";
    // Serial/Add analysis's refusals (no caption of their own).
    static constexpr const char* kMsgNotEnoughForSerial = "Insufficient number of traits or markers!";
    static constexpr const char* kMsgZeroFraction = "Recombination fraction 0 !";
    // Rows 0-31 (one trait) or 0-59 (two) hold the estimates of the four hypotheses.
    static constexpr int kRowsOneTrait = 32;
    static constexpr int kRowsTwoTraits = 60;

    CIntervalLinkageModel(CVesku1Doc& doc, IDialogControls& controls);
    // A run under way is stopped and its worker waited for.
    virtual ~CIntervalLinkageModel();
    CIntervalLinkageModel(const CIntervalLinkageModel&) = delete;
    CIntervalLinkageModel& operator=(const CIntervalLinkageModel&) = delete;

    CVesku1Doc& Doc() const { return m_doc; }
    IDialogControls& C() const { return m_controls; }

    // The dialog's initialisation: the variance options, the traits (integer and real) and
    // markers that can be added, the first of each selected, the parameter rows named, the
    // fraction shown, Cancel disabled.
    void InitModel();
    void SetParameterNames();

    // Moves values between the controls and the members (save: from the controls, with the
    // fraction checked to lie in 0 ... 1); false when a value was refused.
    bool Exchange(bool save);

    // ---- The lists
    void OnAddTrait();
    void OnAddMarker();
    void OnDeleteTrait();
    void OnDeleteMarker();
    // The settings and rows after the lists changed (markers or traits).
    void UpdateSelection(bool markers);
    // A trait of the sample is about to be deleted: it leaves every list.
    void OnTraitDeleted(const TraitChar& trait);

    // ---- The options
    void OnGenotypeVariancesChanged();
    void OnRecombinationChanged();
    // Word 3 of a typed fraction: fraction x 10^8 rounded to the nearest integer.
    static int32_t FractionWord(double fraction);
    // The fraction of a stored word 3: the word, plus 1 when its decimal text ends in "9",
    // divided by 10^8 (so that a stored 29999999 gives 0.3 again).
    static double FractionOfWord(int32_t word);
    // Restores a stored model's selection: variance option, fraction, the two markers of
    // words 10 and 11, the trait of word 15 and, with two traits, of word 16; then the
    // stored settings.
    void RestoreModel(const ModelSettings& stored);

    // ---- The run
    // Run: refused with a message without traits or markers, while a maximisation runs or
    // for a sample the program cannot identify; otherwise the files are written and the
    // program started on the worker thread. False when nothing started.
    bool OnRun();
    // Cancel: stops the program; nothing is shown.
    void OnCancelRun();
    bool IsRunning() const { return m_run.IsRunning(); }
    // The report header of the selection ("Markers :", "Traits: ", "Interval: ", "QTL
    // genotypes SD ").
    std::string ReportHeader() const;
    // A run's numbers shown: nothing when the statistic is missing; otherwise the rows take
    // the estimates and the report and the statistic their edits.
    void ShowResults(const IntervalLinkageResults& results);
    // The clock of the runs' waits (tests replace it).
    ProgramClock m_clock = ProgramClock::Steady();

    // ---- Description
    // The model as the archive and the serial analysis keep it (owned by the caller); with a
    // serial model, its slot list.
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel* serial);
    // Serial/Add analysis of the host window (kind 12): refused without a trait and two
    // markers or with a recombination fraction of 0; the caller closes the window when the
    // model was added or replaced.
    SerialAddResult AddToSerial(SerialAddWindow window, int32_t kind);

    // ---- Members
    ModelSettings m_settings;
    std::array<ParamRow, kParamRows> m_rows;
    int32_t m_nParamRows = 36;  // 28 x T + 8
    std::unique_ptr<COptim> m_pOptim;  // the parameter arrays of the description
    std::string m_strTrait1, m_strTrait2;
    float m_fLRT = 0.0f;
    std::string m_strReport;  // the header of the last run's report
    CComputeModel* m_pComputeModel = nullptr;  // not owned
    int m_nVarianceOption = 0;  // 0 "Equal", 1 "Free"
    float m_fRecombination = 0.0f;
    std::string m_strModelName;
    bool m_bWritingControls = false;  // an Exchange(false) is writing the controls

protected:
    // A run's end on the user-interface thread.
    virtual void OnRunEnd(const IntervalRunOutcome& outcome);
    // The elapsed time "%02i:%02i" of the seconds waited.
    virtual void OnRunProgress(int32_t seconds);

private:
    void MoveToList(int comboId, int listId);
    void MoveBack(int listId, int comboId);
    const TraitChar* ListedTrait(int listId, int index) const;

    CVesku1Doc& m_doc;
    IDialogControls& m_controls;
    std::string m_strFolder;  // the run folder under way
    IntervalLinkageFiles m_files;
    CIntervalLinkageRun m_run;  // last: its worker goes first
};

}  // namespace orv
