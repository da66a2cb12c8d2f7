// The interval-linkage model over a control map: the lists and their limit, the settings
// words and the present rows, the recombination fraction's word, the report, the model's
// description; and its runs of the stand-in program on a worker thread, whose reports the
// test thread pumps as the user-interface thread would.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/core/tempdir.h"
#include "models/intervallinkage.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/models/intervallinkage_fixture.h"

namespace iltest {
namespace {

using namespace il_ids;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The dialog's edits exist before it initialises (a control map makes a control when it is
// first written).
void MakeEdits(CControlMap& controls) {
    for (const int id : {kFraction, kModelName, kReport, kLRT, kTime}) controls.SetControlText(id, "");
}

// Builds on IntervalSample's document and its trait pointers len, age, m1 and m2. Each test gets a
// fresh control map, a message-box recorder and a model that has already run InitModel.
class IntervalLinkageModel : public IntervalSample {
protected:
    void SetUp() override {
        IntervalSample::SetUp();
        MakeEdits(controls);
        model = std::make_unique<CIntervalLinkageModel>(doc, controls);
        // InitModel fills the trait, marker and variance combos, which the first test expects to
        // hold Len/Age, M1/M2 and Equal/Free.
        model->InitModel();
    }
    void TearDown() override {
        // The model holds the document and control map by reference, so it goes first. The
        // maximisation flag is cleared because one run test sets it and it is process-wide.
        model.reset();
        g_bMaximizing.store(0);
        IntervalSample::TearDown();
    }
    // Reads a list's item texts in index order, so whole lists can be compared at once, order
    // included.
    Strings Items(int id) const {
        Strings v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    // Picks the combo's item of that text and presses the Add button.
    void Add(int comboId, const std::string& text) {
        ASSERT_TRUE(controls.SelectExact(comboId, text)) << text;
        // Any id other than kTraitCombo is treated as the marker combo. If the ASSERT fails, the
        // function returns before any handler runs.
        comboId == kTraitCombo ? model->OnAddTrait() : model->OnAddMarker();
    }
    // The order M1, M2, Len, Age fixes the list order that later expectations and report headers
    // rely on.
    void SelectBoth(bool twoTraits) {
        Add(kMarkerCombo, "M1");
        Add(kMarkerCombo, "M2");
        Add(kTraitCombo, "Len");
        if (twoTraits) Add(kTraitCombo, "Age");
    }
    // Mimics the edit's change notification: the text is in place before the handler reads it
    // back.
    void TypeFraction(const std::string& text) {
        controls.SetControlText(kFraction, text);
        model->OnRecombinationChanged();
    }

    CControlMap controls;
    MessageBoxRecorder boxes;
    std::unique_ptr<CIntervalLinkageModel> model;
};

TEST_F(IntervalLinkageModel, ListsOfferTraitsAndMarkersAndHoldTwoEach) {
    EXPECT_EQ(Items(kTraitCombo), (Strings{"Len", "Age"}));
    EXPECT_EQ(Items(kMarkerCombo), (Strings{"M1", "M2"}));
    EXPECT_EQ(Items(kVariances), (Strings{"Equal", "Free"}));
    EXPECT_FALSE(controls.IsEnabled(kCancel));
    SelectBoth(true);
    EXPECT_EQ(Items(kTraits), (Strings{"Len", "Age"}));
    EXPECT_EQ(Items(kMarkers), (Strings{"M1", "M2"}));
    // Added items leave their combo, so after two traits the trait combo is empty.
    EXPECT_TRUE(Items(kTraitCombo).empty());

    // A third: refused with the message, nothing changed.
    controls.AddItem(kTraitCombo, "Len", len->m_nNumber);
    controls.SetCurSel(kTraitCombo, 0);
    // A copy of the settings, to prove the refused add changes no word.
    const orv::ModelSettings before = model->m_settings;
    model->OnAddTrait();
    EXPECT_EQ(boxes.Texts(), (Strings{CIntervalLinkageModel::kMsgTooMany}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(Items(kTraits), (Strings{"Len", "Age"}));
    EXPECT_EQ(model->m_settings, before);

    // Delete with nothing selected: the first goes back to its combo.
    controls.SetCurSel(kMarkers, -1);
    model->OnDeleteMarker();
    EXPECT_EQ(Items(kMarkers), (Strings{"M2"}));
    EXPECT_EQ(Items(kMarkerCombo), (Strings{"M1"}));
    // Index 1 is Age, so only Len stays.
    controls.SetCurSel(kTraits, 1);
    model->OnDeleteTrait();
    EXPECT_EQ(Items(kTraits), (Strings{"Len"}));
}

// The first Run, with nothing chosen, fails on the traits. With one trait and a single marker it
// still fails, now with the markers message, so one marker is too few.
TEST_F(IntervalLinkageModel, RunWithoutTraitsOrMarkersIsRefused) {
    EXPECT_FALSE(model->OnRun());
    Add(kTraitCombo, "Len");
    Add(kMarkerCombo, "M1");
    EXPECT_FALSE(model->OnRun());
    EXPECT_EQ(boxes.Texts(), (Strings{CIntervalLinkageModel::kMsgNoTraits, CIntervalLinkageModel::kMsgNoMarkers}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");  // no caption of their own
    EXPECT_EQ(controls.focused, kMarkers);
}

TEST_F(IntervalLinkageModel, WordsAndPresentRowsForOneAndTwoTraits) {
    // Words that the model does not set are -1.
    for (const int w : {2, 4, 5, 6, 7, 12, 14}) EXPECT_EQ(model->m_settings.W(w), -1) << w;
    EXPECT_EQ(model->m_settings.W(9), 12);
    EXPECT_EQ(model->m_settings.W(13), 1);
    // Counts rows with a position and remembers the last one. A result such as (32, 31) shows the
    // present rows are exactly 0 to 31, without gaps.
    const auto present = [&] {
        int n = 0, last = -1;
        for (int r = 0; r < kParamRows; ++r)
            if (model->m_rows[static_cast<size_t>(r)].position >= 0) ++n, last = r;
        return std::pair(n, last);
    };
    // Before any choice the present rows already match the one-trait layout.
    EXPECT_EQ(present(), std::pair(32, 31));
    EXPECT_EQ(model->m_rows[5].symbol.text, "Par");
    EXPECT_EQ(model->m_rows[5].symbol.subscript, "6");
    EXPECT_STREQ(model->m_rows[5].longName, "mean");

    SelectBoth(false);
    // A const view into the live settings, not a snapshot: after later adds and deletes it shows
    // the new values.
    const ConstIntervalWords w = std::as_const(model->m_settings).Interval();
    EXPECT_EQ(w.traits, 1);
    EXPECT_EQ(w.markers, 2);
    EXPECT_EQ(w.marker1, m1->m_nNumber);
    EXPECT_EQ(w.marker2, m2->m_nNumber);
    EXPECT_EQ(w.trait1, len->m_nNumber);
    // m_nParamRows (36, or 64 with two traits) is larger than the count of present rows (32, or
    // 60).
    EXPECT_EQ(model->m_nParamRows, 36);
    EXPECT_EQ(present(), std::pair(32, 31));

    Add(kTraitCombo, "Age");
    EXPECT_EQ(w.traits, 2);
    EXPECT_EQ(w.trait2, age->m_nNumber);
    EXPECT_EQ(model->m_strTrait2, "Age");
    EXPECT_EQ(model->m_nParamRows, 64);
    EXPECT_EQ(present(), std::pair(60, 59));

    // Index 1 is "Free", which stores 0 in equalVariances.
    controls.SetCurSel(kVariances, 1);
    model->OnGenotypeVariancesChanged();
    EXPECT_EQ(w.equalVariances, 0);
    TypeFraction("0.1");
    // The word is the fraction times 100000000: 0.1 gives 10000000.
    EXPECT_EQ(w.fraction, 10000000);
    // The raw words W(8) and W(16) hold the same values as the marker count and the second trait's
    // number.
    EXPECT_EQ(model->m_settings.W(8), 2);
    EXPECT_EQ(model->m_settings.W(16), age->m_nNumber);

    // Deleting Age brings back the one-trait counts, 36 rows with 32 present.
    controls.SetCurSel(kTraits, 1);
    model->OnDeleteTrait();
    EXPECT_EQ(w.traits, 1);
    EXPECT_EQ(model->m_nParamRows, 36);
    EXPECT_EQ(present(), std::pair(32, 31));
}

TEST_F(IntervalLinkageModel, FractionWordRoundsTheTypedValue) {
    const struct {
        const char* typed;
        int32_t word;
    } cases[] = {{"0.3", 30000000}, {"0.45", 45000000}, {"0.35", 35000000}, {"0.01", 1000000}, {"1", 100000000}};
    for (const auto& c : cases) {
        TypeFraction(c.typed);
        EXPECT_EQ(model->m_settings.W(3), c.word) << c.typed;
    }
    // A stored word restores the fraction (a word ending in 9 is the float's truncation).
    EXPECT_DOUBLE_EQ(CIntervalLinkageModel::FractionOfWord(29999999), 0.3);
    EXPECT_DOUBLE_EQ(CIntervalLinkageModel::FractionOfWord(30000000), 0.3);
    EXPECT_DOUBLE_EQ(CIntervalLinkageModel::FractionOfWord(44999999), 0.45);
    EXPECT_TRUE(boxes.Texts().empty());

    // While typing, a number on its way ("", "-", ".", "5" before "5e-2") raises nothing
    // and leaves the word; a whole one in range takes it.
    for (const char* typed : {"", "-", ".", "5", "5e", "5e-"}) {
        TypeFraction(typed);
        EXPECT_EQ(model->m_settings.W(3), 100000000) << typed;
    }
    // 5e-2 is 0.05, so the word is 5000000.
    TypeFraction("5e-2");
    EXPECT_EQ(model->m_settings.W(3), 5000000);
    EXPECT_TRUE(boxes.Texts().empty());

    // Outside 0 ... 1 or not a number when Run takes the values: refused with the field's
    // message, the word stays.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {{"1.5", "Please enter a number between 0 and 1."},
                   {"-0.1", "Please enter a number between 0 and 1."},
                   {"-", "Please enter a number."},
                   {"", "Please enter a number."}};
    // Typing out of range stays silent. Only OnRun checks the field, refuses with its message and
    // keeps the last good word, 5000000.
    for (const auto& r : refused) {
        boxes.Clear();
        TypeFraction(r.typed);
        EXPECT_TRUE(boxes.Texts().empty()) << r.typed;
        EXPECT_FALSE(model->OnRun()) << r.typed;
        EXPECT_EQ(boxes.Texts(), Strings{r.message}) << r.typed;
        EXPECT_EQ(model->m_settings.W(3), 5000000) << r.typed;
    }
}

// The stored order (M2 before M1, Age before Len) is kept as it is. The final equality shows that
// restoring re-rounds nothing: 29999999 stays in the word while the edit shows "0.3".
// equalVariances 0 selects combo index 1.
TEST_F(IntervalLinkageModel, RestoresAStoredModel) {
    orv::ModelSettings stored;
    stored.Clear(kCodeIntervalLinkage);
    // A writable view; each assignment goes straight into stored.
    IntervalWords s = stored.Interval();
    s.traits = 2;
    s.fraction = 29999999;
    s.markers = 2;
    s.marker1 = m2->m_nNumber;
    s.marker2 = m1->m_nNumber;
    s.equalVariances = 0;
    s.trait1 = age->m_nNumber;
    s.trait2 = len->m_nNumber;
    model->RestoreModel(stored);
    EXPECT_EQ(Items(kMarkers), (Strings{"M2", "M1"}));
    EXPECT_EQ(Items(kTraits), (Strings{"Age", "Len"}));
    EXPECT_FLOAT_EQ(model->m_fRecombination, 0.3f);
    EXPECT_EQ(controls.GetControlText(kFraction), "0.3");
    EXPECT_EQ(controls.GetCurSel(kVariances), 1);
    EXPECT_EQ(model->m_settings, stored);
}

// The report of hand-made results: every estimate, the log-likelihoods and the statistic.
std::string ExpectedReport(const std::string& header, int n, const IntervalLinkageResults& r) {
    // Each estimate line i shows hypotheses h = 0 to 3, taken from index h*n + i. Tabs separate
    // them and a blank line follows each line. Then come the four log-likelihoods, and the
    // statistic formatted as a float.
    std::string s = header + "\r\n";
    for (int i = 0; i < n; ++i) {
        const std::string sub = std::to_string(i + 1);
        for (int h = 0; h < 4; ++h)
            s += "Par[" + std::to_string(h) + "][" + sub + "] =\t" + FormatNumber(r.estimates[static_cast<size_t>(h * n + i)]) +
                 (h < 3 ? "\t" : "\r\n\r\n");
    }
    s += "LH[0] =\t" + FormatNumber(r.results[0]) + "\tLH[1] =\t" + FormatNumber(r.results[1]) + "\tLH[2] =\t" +
         FormatNumber(r.results[2]) + "\tLH[3] =\t" + FormatNumber(r.results[3]) + "\r\n\r\n";
    s += "LRT =\t" + FormatNumber(static_cast<float>(r.results[4])) + "\r\n";
    return s;
}

TEST_F(IntervalLinkageModel, ReportTextsWithEightAndFifteenEstimateLines) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two);
        // Assigning the pointer destroys the previous model. The new one references this same
        // controls object, so the fresh map assigned next is the one it sees.
        model = std::make_unique<CIntervalLinkageModel>(doc, controls);
        controls = CControlMap();
        MakeEdits(controls);
        model->InitModel();
        SelectBoth(two);
        controls.SetCurSel(kVariances, two ? 1 : 0);
        model->OnGenotypeVariancesChanged();
        TypeFraction("0.25");
        const std::string header = std::string("Markers : M1, M2\r\nTraits: Len") + (two ? ", Age" : "") +
                                   "\r\nInterval:  0.25 \r\nQTL genotypes SD " + (two ? "free" : "fixed") + "\r\n\r\n";
        EXPECT_EQ(model->ReportHeader(), header);
        model->m_strReport = model->ReportHeader();
        IntervalLinkageResults r;
        // 60 values cover the two-trait case of four hypotheses times 15 lines.
        for (size_t i = 0; i < 60; ++i) r.estimates[i] = 0.5 * static_cast<double>(i);
        r.results = {-10.25, -11.5, -12.75, -13.0, 4.5};
        model->ShowResults(r);
        // 4 × 8 = 32 and 4 × 15 = 60, the present-row counts for one and two traits.
        const int n = two ? 15 : 8;
        EXPECT_EQ(controls.GetControlText(kReport), ExpectedReport(header, n, r));
        EXPECT_EQ(controls.GetControlText(kLRT), " 4.5 ");
        EXPECT_FLOAT_EQ(model->m_fLRT, 4.5f);
        // The rows of hypothesis h hold its estimates.
        EXPECT_DOUBLE_EQ(model->m_rows[static_cast<size_t>(3 * n + 2)].value, 0.5 * (3 * n + 2));
        EXPECT_EQ(model->m_rows[static_cast<size_t>(n - 1)].position, n - 1);
    }
    // No statistic: nothing changes.
    controls.SetControlText(kReport, "before");
    model->ShowResults(IntervalLinkageResults());
    EXPECT_EQ(controls.GetControlText(kReport), "before");
}

TEST_F(IntervalLinkageModel, DescriptionFromADefaultOptimiser) {
    SelectBoth(false);
    // Rows 0 to 31 are the present rows with one trait. Row 40 lies beyond them, and its value
    // must not reach values60.
    for (int r = 0; r < 32; ++r) model->m_rows[static_cast<size_t>(r)].value = 1.0 + r;
    model->m_rows[40].value = 7.0;  // not present with one trait
    // With no optimiser given, one is made and kept in m_pOptim. The description's pointers lend
    // the model's settings, rows and the document's work arrays.
    auto d = model->BuildModelDescription("V1", nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(model->m_pOptim, nullptr);
    EXPECT_EQ(d->name, "V1");
    EXPECT_EQ(d->fromRun, 0);
    EXPECT_EQ(d->nStdErrors, 0);
    EXPECT_EQ(d->nParams60, 30);
    EXPECT_EQ(d->settings, &model->m_settings);
    EXPECT_EQ(d->rows, model->m_rows.data());
    EXPECT_EQ(d->mask, doc.Work_Array->luk.data());
    EXPECT_EQ(d->nPedigrees, 2);
    EXPECT_EQ(d->covariates, &doc.Work_Array->m_covariateStats);
    EXPECT_EQ(d->staged, nullptr);
    EXPECT_FLOAT_EQ(d->lnL, 0.0f);
    for (int s = 0; s < 30; ++s) {
        EXPECT_EQ(d->estimate[s], 0);
        EXPECT_EQ(d->links[s], -1);
        EXPECT_EQ(d->marks[s], '*');
    }
    for (int e = 0; e < 32; ++e) {
        EXPECT_DOUBLE_EQ(d->values60[e], 1.0 + e);
        EXPECT_DOUBLE_EQ(d->steps60[e], 0.0);
    }
    EXPECT_DOUBLE_EQ(d->values60[40], 0.0);
    // A second description lends the same optimiser's arrays.
    auto again = model->BuildModelDescription("V2", nullptr);
    EXPECT_EQ(again->values60, d->values60);
    EXPECT_EQ(again->fromRun, 1);
}

TEST_F(IntervalLinkageModel, DeletedTraitLeavesTheLists) {
    SelectBoth(true);
    // Handing it a marker, m1, removes it from the marker list, so the notification covers both
    // lists. W(1) and W(8) then both read 1.
    model->OnTraitDeleted(*age);
    model->OnTraitDeleted(*m1);
    EXPECT_EQ(Items(kTraits), (Strings{"Len"}));
    EXPECT_EQ(Items(kMarkers), (Strings{"M2"}));
    EXPECT_EQ(model->m_settings.W(1), 1);
    EXPECT_EQ(model->m_settings.W(8), 1);
}

// ---------------------------------------------------------------------------------------
// Runs on the worker thread

// The model with its run's reports recorded.
class RecordingModel : public CIntervalLinkageModel {
public:
    using CIntervalLinkageModel::CIntervalLinkageModel;
    std::vector<std::string> times;
    std::vector<IntervalRunEnd> ends;

protected:
    // The base handler writes the elapsed time first; the override then records the edit's new
    // text.
    void OnRunProgress(int32_t seconds) override {
        CIntervalLinkageModel::OnRunProgress(seconds);
        times.push_back(C().GetControlText(kTime));
    }
    void OnRunEnd(const IntervalRunOutcome& outcome) override {
        // The end is recorded before the base handling, so every outcome is captured.
        ends.push_back(outcome.end);
        CIntervalLinkageModel::OnRunEnd(outcome);
    }
};

class IntervalLinkageRun : public IntervalSample {
protected:
    void SetUp() override {
        IntervalSample::SetUp();
        // The worker's posts go to this queue and run only when the test pumps it, as on a
        // user-interface thread.
        SetUiDispatcher(&ui);
        // A private scratch folder for the program link, removed in TearDown.
        char templ[] = "/tmp/orv-eilrun-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        scratch = templ;
        MakeEdits(controls);
        model = std::make_unique<RecordingModel>(doc, controls);
        model->InitModel();
        for (const char* name : {"M1", "M2"}) {
            controls.SelectExact(kMarkerCombo, name);
            model->OnAddMarker();
        }
        controls.SelectExact(kTraitCombo, "Len");
        model->OnAddTrait();
    }
    void TearDown() override {
        // Destroying the model stops and joins the worker. Posts left after that are drained
        // before the dispatcher is detached.
        model.reset();
        ui.RunPending();
        SetUiDispatcher(nullptr);
        g_strIntervalLinkageProgram.clear();
        std::error_code ec;
        fs::remove_all(scratch, ec);
        IntervalSample::TearDown();
    }
    // The program path points at a link to ORV_FAKE_EIL. In these tests "eil" finishes, while
    // "eil-hang" ends only by cancel, destruction or the time limit.
    void UseProgram(const std::string& name) {
        g_strIntervalLinkageProgram = scratch + "/" + name;
        fs::create_symlink(ORV_FAKE_EIL, g_strIntervalLinkageProgram);
    }
    bool WaitForEnd() {
        // Runs queued posts until the model is idle, giving up after 20 s (PumpUntil's result is
        // returned).
        return ui.PumpUntil([&] { return !model->IsRunning(); }, std::chrono::milliseconds(20000));
    }

    orvtest::QueueDispatcher ui;
    CControlMap controls;
    MessageBoxRecorder boxes;
    std::string scratch;
    std::unique_ptr<RecordingModel> model;
};

TEST_F(IntervalLinkageRun, ARunShowsTheProgramsEstimatesOnce) {
    UseProgram("eil");
    ASSERT_TRUE(model->OnRun());
    // During a run Run is disabled and Cancel enabled; the end restores both.
    EXPECT_FALSE(controls.IsEnabled(kRun));
    EXPECT_TRUE(controls.IsEnabled(kCancel));
    // A second Run while the first works: refused.
    EXPECT_FALSE(model->OnRun());
    ASSERT_TRUE(WaitForEnd());
    // Posts that arrived after IsRunning turned false are run too, before the results are checked.
    ui.RunPending();
    EXPECT_EQ(model->ends, (std::vector<IntervalRunEnd>{IntervalRunEnd::kFinished}));
    EXPECT_TRUE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kCancel));
    EXPECT_EQ(controls.GetControlText(kLRT), " 3.25 ");
    // The genotype means are Len's mean, 1.0 (the program was given 4.5).
    const std::string report = controls.GetControlText(kReport);
    EXPECT_NE(report.find("Par[0][2] =\t 1 \tPar[1][2] =\t 1 \t"), std::string::npos) << report;
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(IntervalLinkageRun, ElapsedTimeReachesTheUserInterfaceThreadEachSecond) {
    UseProgram("eil-hang");
    // The shared counter is the fake clock's time. Each sleep advances it one second, so four
    // hours pass with no real waiting.
    auto now = std::make_shared<int64_t>(0);
    model->m_clock.now = [now] { return std::chrono::milliseconds(*now); };
    model->m_clock.sleep = [now](std::chrono::milliseconds) { *now += 1000; };
    ASSERT_TRUE(model->OnRun());
    ASSERT_TRUE(WaitForEnd());
    // 14401 reports: 4 × 3600 seconds, plus the one that crosses the limit. Minutes are not
    // wrapped into hours, giving "240:01".
    ASSERT_EQ(model->times.size(), 14401u);
    EXPECT_EQ(model->times[0], "00:01");
    EXPECT_EQ(model->times[1], "00:02");
    EXPECT_EQ(model->times[59], "01:00");
    EXPECT_EQ(model->times.back(), "240:01");
    // Four hours without an end: no result shown.
    EXPECT_EQ(model->ends, (std::vector<IntervalRunEnd>{IntervalRunEnd::kTimedOut}));
    EXPECT_EQ(controls.GetControlText(kReport), "");
}

TEST_F(IntervalLinkageRun, CancelStopsTheProgramAndShowsNothing) {
    UseProgram("eil-hang");
    ASSERT_TRUE(model->OnRun());
    // Cancelled straight after starting; no result or box may follow.
    model->OnCancelRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(model->ends, (std::vector<IntervalRunEnd>{IntervalRunEnd::kCancelled}));
    EXPECT_EQ(controls.GetControlText(kReport), "");
    EXPECT_EQ(controls.GetControlText(kLRT), "");
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(controls.IsEnabled(kRun));
}

TEST_F(IntervalLinkageRun, DestroyingDuringARunStopsItAndJoinsTheWorker) {
    UseProgram("eil-hang");
    ASSERT_TRUE(model->OnRun());
    const auto start = std::chrono::steady_clock::now();
    // Destruction must stop the hanging program and join well within 10 s.
    model.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // What the worker posted before it ended reaches nothing.
    ui.RunPending();
}

TEST_F(IntervalLinkageRun, RefusedWhileAMaximisationRunsAndForMember100) {
    UseProgram("eil");
    const auto folders = [] {
        int n = 0;
        // Counts entries of the temp folder whose names begin with "eil-" (rfind at 0 is a prefix
        // test).
        for (const auto& e : fs::directory_iterator(GetTempFolder())) n += e.path().filename().string().rfind("eil-", 0) == 0;
        return n;
    };
    const int before = folders();
    g_bMaximizing.store(1);
    EXPECT_FALSE(model->OnRun());
    g_bMaximizing.store(0);
    // The member with number 100 replaces the third individual, and Run refuses it with its own
    // message.
    doc.indList[2] = std::make_unique<CObInd>("P1", "3", "1", "2", 2, 1, 1, 100, 1, 2);
    EXPECT_FALSE(model->OnRun());
    EXPECT_EQ(boxes.Texts(), (Strings{kMsgMaximizationRunning, kMsgIntervalMemberNumbers}));
    // Nothing was written.
    EXPECT_EQ(folders(), before);
    EXPECT_FALSE(model->IsRunning());
}

TEST_F(IntervalLinkageRun, ProgramThatCannotStartIsReported) {
    g_strIntervalLinkageProgram = scratch + "/missing";
    // Run still returns true: the failure to start arrives later, as one box beginning with
    // kMsgIntervalNotStarted.
    ASSERT_TRUE(model->OnRun());
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0].rfind(kMsgIntervalNotStarted, 0), 0u);
}

}  // namespace
}  // namespace iltest
