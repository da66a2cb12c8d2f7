// The model-based linkage run against the recording stand-in of the library: the refusals,
// what the linkage export receives (the marker's genotype pairs and kernel lists, the
// second marker's of a two-marker run), the progress of the two parameter sets, the three
// ends, the kernel tables held for the run and released at its end, the marker-set scan's
// side, Cancel and Save. The test thread plays the user-interface thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "archive/formatnumber.h"
#include "fake_library.h"
#include "linkage_fixture.h"
#include "optim/optim.h"
#include "tests/common/queue_dispatcher.h"

namespace linktest {
namespace {

using namespace orv::link_ids;
using namespace std::chrono_literals;

constexpr int kArgPairs = 5, kArgFlagsCount = 11, kArgGenotypes = 12;         // InitLinkage
constexpr int kArgSecondPairs = 7, kArgFirstCount = 14, kArgSecondCount = 15;  // MarkerLinkage

// The tables a marker check leaves in the kernel are gone (the published pedigree structure
// may stay: the allele counts publish it).
bool NoMarkerInKernel() {
    return Spouses == nullptr && Members == nullptr && MembAsOffspring == nullptr && NuclearGlobNumber == nullptr &&
           NuclearInNcv == nullptr && g_pMarkerGenotypes == nullptr && g_pGenotypeTransmission == nullptr &&
           g_pSavedSpouses == nullptr && g_nErrorCount == 0;
}

class LinkageRunFixture : public LinkageFixture {
protected:
    void SetUp() override {
        LinkageFixture::SetUp();
        SetUiDispatcher(&ui);
    }
    void TearDown() override {
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        if (model) model->DetachPanel();
        SetUiDispatcher(nullptr);
        g_bOptimBusy.store(0);
        LinkageFixture::TearDown();
    }
    bool WaitForEnd() { return ui.PumpUntil([&] { return !panel.IsRunning(); }); }
    // Blocks the export until the run is asked to stop, or for at most five seconds.
    static int32_t UntilStopped(const fakelib::ExportContext& c) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::atomic_ref<int32_t>(*c.status).load() != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return int32_t{1};
    }
    // Whether the scan's event is set, consuming it.
    static bool RunDoneSignalled() { return g_evLinkageRunDone.WaitFor(0ms); }

    fakelib::FakeLibrary fake;
    // Lives as long as the program: a finished worker may still be returning from its last
    // post (the notification after the queue's lock) when a test ends.
    orvtest::QueueDispatcher& ui = *new orvtest::QueueDispatcher();
};

class LinkageModelRun : public LinkageRunFixture {};
class LinkageRunProtocol : public LinkageRunFixture {};

TEST_F(LinkageModelRun, ARunWhileAnotherWindowRunsIsRefusedAndAFailedCheckChangesNothing) {
    ASSERT_TRUE(Open());
    g_bMaximizing.store(1);
    model->OnRun();
    g_bMaximizing.store(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Process of maximization already\n was started in another window !"});
    EXPECT_TRUE(NoMarkerInKernel());

    // A marker whose data break Mendel's rules: grandparents 1/1 x 1/1, child 2/2. No is
    // answered to the question.
    boxes.Clear();
    int32_t* column = doc.ptextmas[static_cast<size_t>(m2->m_nSlot)].get();
    column[2] = column[3] = m2->Phenotypes->GetCode("1/1");
    column[4] = m2->Phenotypes->GetCode("2/2");
    boxes.Answer(IDNO);
    model->OnRun();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Do you wont to view errors ?"});
    // A haplotype marker (two loci).
    boxes.Clear();
    m2->Loci->AddMember("L2");
    model->OnRun();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This isn't a marker !"});
    for (int id : {kRun, kCancel}) EXPECT_TRUE(controls.IsEnabled(id)) << id;
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(fake.Count("InitLinkage"), 0);
    EXPECT_TRUE(NoMarkerInKernel());
}

TEST_F(LinkageModelRun, ARunHandsTheMarkerToTheExportHoldsTheKernelAndFreesItAtTheEnd) {
    ASSERT_TRUE(Open());
    std::atomic<bool> heldDuringRun{false};
    fake.SetBody([&](const fakelib::ExportContext& c) {
        heldDuringRun = Spouses != nullptr && NuclearGlobNumber != nullptr && MembAsOffspring != nullptr;
        *c.lnL = -12.5;
        return int32_t{0};
    });
    model->OnRun();
    EXPECT_FALSE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kSave));
    EXPECT_EQ(g_bMaximizing.load(), 1);
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(fake.Count("InitLinkage"), 1);
    EXPECT_EQ(fake.Count("MarkerLinkage"), 0);  // the saved count is 0
    EXPECT_TRUE(heldDuringRun);
    const fakelib::Call call = fake.Calls().back();
    // Three genotypes of the diallelic marker: (1,1), (1,2), (2,2).
    EXPECT_EQ(call.args[kArgGenotypes], 3);
    EXPECT_EQ(call.args[kArgFlagsCount], 7);  // Hardy-Weinberg, no disequilibrium
    EXPECT_NE(call.args[kArgPairs], 0);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Process of Optimisation is finished"});
    EXPECT_TRUE(controls.IsEnabled(kRun));
    EXPECT_TRUE(controls.IsEnabled(kSave));
    EXPECT_TRUE(controls.IsEnabled(kCancel));
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_TRUE(NoMarkerInKernel());
    EXPECT_EQ(g_nMarkerScanState.load(), 0);
    EXPECT_FALSE(RunDoneSignalled());

    // Save through the panel's hook: the description of the run.
    std::unique_ptr<ModelDescription> saved;
    panel.m_saveHook = [&] {
        saved = model->BuildModelDescription("Linked", nullptr);
        return saved != nullptr;
    };
    model->OnSave();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->fromRun, 1);
    EXPECT_EQ(saved->nParams60, 7);
    EXPECT_EQ(saved->lnL, -12.5f);
    EXPECT_EQ(staging.traitName, "Len");
}

TEST_F(LinkageModelRun, ATwoMarkerRunPassesTheSecondMarkersListsAndCount) {
    ASSERT_TRUE(Open());
    // The two-marker form of the dialog: combo 1081 the second marker (M3), 1067 the first
    // (M2).
    model->m_settings.W(9) = kCodeTwoMarkers;
    controls.SetCurSel(kMarker, 1);
    controls.ResetContent(kTrait);
    controls.AddItem(kTrait, "M2", m2->m_nNumber);
    controls.SetCurSel(kTrait, 0);
    model->m_trait.m_nTraitKey = 1;  // the trait vector of Len stays loaded
    std::atomic<bool> savedDuringRun{false};
    fake.SetBody([&](const fakelib::ExportContext&) {
        savedDuringRun = g_pSavedSpouses != nullptr && g_pSavedMembAsOffspring != nullptr;
        return int32_t{0};
    });
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(fake.Count("MarkerLinkage"), 1);
    EXPECT_EQ(fake.Count("InitLinkage"), 0);
    const fakelib::Call call = fake.Calls().back();
    EXPECT_EQ(call.args[kArgFirstCount], 3);   // M2
    EXPECT_EQ(call.args[kArgSecondCount], 6);  // M3: 3 alleles, 6 genotypes
    EXPECT_NE(call.args[kArgSecondPairs], 0);
    EXPECT_TRUE(savedDuringRun);
    EXPECT_EQ(model->m_savedPairs.size(), 12u);
    // The second marker's lists stay saved after the run; the first marker's are freed.
    EXPECT_NE(g_pSavedSpouses, nullptr);
    EXPECT_EQ(Spouses, nullptr);
    EXPECT_EQ(g_pMarkerGenotypes, nullptr);
}

TEST_F(LinkageModelRun, ProgressUpdatesTheSetItReportsAndTheIterationOnlyForTheLinkageSet) {
    ASSERT_TRUE(Open());
    int segrRow = -1;
    for (int r : panel.m_shown)
        if (r < kSegregationRows && segrRow < 0) segrRow = r;
    ASSERT_GE(segrRow, 0);
    const int32_t slot = panel.m_rows[segrRow].slot;
    std::atomic<int> phase{0};
    fake.SetBody([&](const fakelib::ExportContext& c) {
        std::vector<double> values(60), steps(60);
        for (int k = 0; k < 60; ++k) values[static_cast<size_t>(k)] = 0.01 * (k + 1), steps[static_cast<size_t>(k)] = 0.001;
        c.progress(c.user, values.data(), steps.data(), -20.0, 4, c.status);
        while (phase.load() == 0) std::this_thread::sleep_for(1ms);
        for (double& v : values) v += 1.0;
        c.progress(c.user, values.data(), steps.data(), -19.5, -1, c.status);
        while (phase.load() == 1) std::this_thread::sleep_for(1ms);
        return int32_t{0};
    });
    const double segrBefore = panel.m_rows[segrRow].value;
    model->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return controls.GetControlText(kIteration) == "   4"; }));
    EXPECT_DOUBLE_EQ(panel.m_rows[50].value, 0.01);  // linkage value 0
    EXPECT_DOUBLE_EQ(panel.m_rows[53].value, 0.04);  // linkage value 3
    EXPECT_DOUBLE_EQ(panel.m_rows[segrRow].value, segrBefore);
    EXPECT_EQ(controls.GetControlText(kLnL), FormatNumber(-20.0));
    phase = 1;
    ASSERT_TRUE(ui.PumpUntil([&] { return controls.GetControlText(kLnL) == FormatNumber(-19.5); }));
    EXPECT_DOUBLE_EQ(panel.m_rows[segrRow].value, 1.0 + 0.01 * (slot + 1));
    EXPECT_DOUBLE_EQ(panel.m_rows[50].value, 0.01);
    EXPECT_EQ(controls.GetControlText(kIteration), "   4");
    phase = 2;
    ASSERT_TRUE(WaitForEnd());
}

TEST_F(LinkageModelRun, TheThreeEndsAndABusyLibrary) {
    ASSERT_TRUE(Open());
    struct Case {
        const char* name;
        std::function<int32_t(const fakelib::ExportContext&)> body;
        bool cancel;
        std::vector<std::string> messages;
        bool saveEnabled;
    };
    const std::vector<Case> cases = {
        {"finished", [](const fakelib::ExportContext&) { return int32_t{0}; }, false,
         {"Process of Optimisation is finished"}, true},
        {"failed", [](const fakelib::ExportContext&) { return int32_t{2}; }, false,
         {"Process of Optimisation is finished with error !"}, false},
        // A stop that nobody asked for is a failure too.
        {"stopped unasked", [](const fakelib::ExportContext&) { return int32_t{1}; }, false,
         {"Process of Optimisation is finished with error !"}, false},
        {"cancelled", &LinkageRunFixture::UntilStopped, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        fake.Clear();
        fake.SetBody(c.body);
        model->OnRun();
        if (c.cancel) {
            ASSERT_TRUE(ui.PumpUntil([&] { return fake.Count("InitLinkage") == 1; }));
            model->OnStopRun();
            EXPECT_FALSE(controls.IsEnabled(kCancel));
            EXPECT_EQ(g_bMaximizing.load(), 1);  // until the run's end
        }
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(boxes.Texts(), c.messages);
        EXPECT_TRUE(controls.IsEnabled(kRun));
        EXPECT_TRUE(controls.IsEnabled(kCancel));
        EXPECT_EQ(controls.IsEnabled(kSave), c.saveEnabled);
        EXPECT_EQ(panel.Status(), 0);
        EXPECT_EQ(g_bMaximizing.load(), 0);
        EXPECT_TRUE(NoMarkerInKernel());
    }

    // A worker that finds the library busy runs nothing: no message, Run enabled, nothing
    // to save.
    boxes.Clear();
    fake.Clear();
    g_bOptimBusy.store(1);
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    g_bOptimBusy.store(0);
    EXPECT_EQ(fake.Count("InitLinkage"), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(controls.IsEnabled(kRun));
    EXPECT_FALSE(controls.IsEnabled(kSave));
    EXPECT_EQ(panel.m_pOptim, nullptr);
    EXPECT_TRUE(NoMarkerInKernel());
}

TEST_F(LinkageModelRun, DuringAMarkerSetScanTheEndsAreSilentAndEachSignalsOnce) {
    ASSERT_TRUE(Open());
    g_nMarkerScanState.store(1);
    struct Case {
        const char* name;
        std::function<int32_t(const fakelib::ExportContext&)> body;
        bool cancel;
        int32_t stateAfter;
    };
    const std::vector<Case> cases = {
        {"finished", [](const fakelib::ExportContext&) { return int32_t{0}; }, false, 1},
        {"failed", [](const fakelib::ExportContext&) { return int32_t{2}; }, false, 1},
        {"stopped", &LinkageRunFixture::UntilStopped, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetBody(c.body);
        model->OnRun();
        if (c.cancel) {
            ASSERT_TRUE(ui.PumpUntil([&] { return fake.Count("InitLinkage") == 3; }));
            model->OnStopRun();
        }
        ASSERT_TRUE(WaitForEnd());
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(g_nMarkerScanState.load(), c.stateAfter);
        EXPECT_TRUE(RunDoneSignalled());
        EXPECT_FALSE(RunDoneSignalled());
    }

    // A Run refused while the scan waits ends the scan and wakes it once, for a busy
    // program and for a marker that fails its check alike.
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy);
        boxes.Clear();
        g_nMarkerScanState.store(1);
        if (busy) {
            g_bMaximizing.store(1);
        } else {
            m2->Loci->AddMember("L2");
        }
        model->OnRun();
        g_bMaximizing.store(0);
        EXPECT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(g_nMarkerScanState.load(), -1);
        EXPECT_TRUE(RunDoneSignalled());
        EXPECT_FALSE(RunDoneSignalled());
    }
}

// ---------------------------------------------------------------------------------------
// The protocol with two windows on one sample (run under the thread sanitizer too).

TEST_F(LinkageRunProtocol, ARunToItsEndThenACancelAtTheFirstProgressAndASecondWindowRefused) {
    ASSERT_TRUE(Open());
    fake.SetBody([](const fakelib::ExportContext& c) {
        std::vector<double> values(60, 0.25), steps(60, 0.01);
        c.progress(c.user, values.data(), steps.data(), -30.0, 1, c.status);
        *c.lnL = -30.0;
        return int32_t{0};
    });
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Process of Optimisation is finished"});

    // The second window on the same sample.
    CControlMap controls2;
    CParamTable panel2;
    staging.variantLoaded = 1;
    CLinkageModel second(doc, staging, controls2);
    second.AttachPanel(&panel2);
    ASSERT_TRUE(second.InitModel());

    boxes.Clear();
    fake.SetBody([](const fakelib::ExportContext& c) {
        std::vector<double> values(60, 0.25), steps(60, 0.01);
        c.progress(c.user, values.data(), steps.data(), -31.0, 1, c.status);
        return UntilStopped(c);
    });
    model->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return controls.GetControlText(kIteration) == "   1"; }));
    // The other window's Run and Cancel leave this run alone.
    int32_t** spouses = Spouses;
    second.OnRun();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Process of maximization already\n was started in another window !"});
    second.OnStopRun();
    EXPECT_EQ(g_bMaximizing.load(), 1);
    EXPECT_EQ(Spouses, spouses);
    EXPECT_TRUE(panel.IsRunning());
    model->OnStopRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(boxes.Texts().size(), 1u);  // the cancelled run says nothing
    EXPECT_TRUE(controls.IsEnabled(kRun));
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_TRUE(NoMarkerInKernel());
    second.DetachPanel();
    second.OnDestroy();
}

}  // namespace
}  // namespace linktest
