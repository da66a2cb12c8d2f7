// The interval-linkage window opened by Analysis/External/Interval Linkage on a sample with
// two markers made here: the program found through the profile or the file dialog, the
// window restored at its dialog's size, a run of the stand-in program (fake_eil) with its
// report, the refused close during a run, and a picture of the window.
#include <QImage>
#include <filesystem>

#include "archive/formatnumber.h"
#include "framework/core/profile.h"
#include "framework/ui/filedialogs.h"
#include "models/intervallinkagebridge.h"
#include "models/ui/intervallinkagedlg.h"
#include "models/ui/marsegchild.h"
#include "segr_fixture.h"
#include "tests/common/test_files.h"
#include "tests/models/intervallinkage_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::il_ids;
namespace fs = std::filesystem;

class IntervalLinkageWindow : public SegrTest {
protected:
    void SetUp() override {
        SegrTest::SetUp();
        // mkdtemp replaces the trailing Xs of the writable array in place with a unique suffix and
        // creates that folder. A null result means no folder was made, and the test stops before
        // any program link is placed in it.
        char templ[] = "/tmp/orv-eilwin-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        scratch = templ;
    }
    void TearDown() override {
        // Each interval-linkage dialog's run is cancelled first. Events are then pumped until none
        // runs, for at most 20000 ms. This lets the launched process end before the base fixture
        // tears the windows down and the scratch folder holding its program link is removed.
        if (doc != nullptr)
            for (orv::CSampleChildWindow* w : doc->childWindows)
                if (auto* host = dynamic_cast<orv::CMarSegChild*>(w))
                    if (auto* d = dynamic_cast<orv::CIntervalLinkageDlg*>(host->Dialog())) d->Model().OnCancelRun();
        orv_test::PumpUntil([this] { return !AnyRunning(); }, 20000);
        SegrTest::TearDown();
        // The program path found or chosen in one test is cleared after the base teardown, so it
        // does not carry into the next test, which must find its program again through the profile
        // or the file dialog.
        orv::g_strIntervalLinkageProgram.clear();
        // The error_code overload keeps a failed removal from throwing out of teardown; the error
        // is simply ignored.
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }
    // Returns true as soon as one child window of the sample hosts an interval-linkage dialog
    // whose model is running. It returns false when no sample was opened.
    bool AnyRunning() const {
        if (doc == nullptr) return false;
        for (orv::CSampleChildWindow* w : doc->childWindows)
            if (auto* host = dynamic_cast<orv::CMarSegChild*>(w))
                if (auto* d = dynamic_cast<orv::CIntervalLinkageDlg*>(host->Dialog()); d && d->Model().IsRunning())
                    return true;
        return false;
    }
    // Links a name in the scratch folder to the ORV_FAKE_EIL executable, so tests differ only by
    // the name the program is started under. create_symlink throws if that name already exists in
    // the folder.
    std::string Program(const std::string& name) const {
        const std::string path = scratch + "/" + name;
        fs::create_symlink(ORV_FAKE_EIL, path);
        return path;
    }
    // Builds the sample through MakeIntervalSample and keeps its traits, which LenMean reads. It
    // also records the document, so AnyRunning and teardown can reach its windows. doc stays null
    // when the sample did not open.
    orv::CVesku1View* OpenIntervalSample() {
        orv::CVesku1View* view = OpenSample([this](orv::CVesku1Doc& d) { traits = iltest::MakeIntervalSample(d); });
        doc = view != nullptr ? view->GetDocument() : nullptr;
        return view;
    }
    // Sends the menu command through the view and pumps events. It returns null when the command
    // added no child window, for example after a cancelled file dialog; otherwise it returns the
    // newest window.
    orv::CMarSegChild* Launch(orv::CVesku1View& view) {
        const size_t before = doc->childWindows.size();
        view.OnCmdMsg(orv::res::ID_EXTERNAL_INTERVAL_LINKAGE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        return dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    static orv::CIntervalLinkageDlg* Dialog(orv::CMarSegChild* w) {
        return w != nullptr ? dynamic_cast<orv::CIntervalLinkageDlg*>(w->Dialog()) : nullptr;
    }
    // Markers M1 then M2 are added before Len, and Age is added only when twoTraits is set. The
    // run test expects the report to list them in exactly this order.
    static void Select(orv::CIntervalLinkageDlg& d, bool twoTraits) {
        for (const char* m : {"M1", "M2"}) {
            d.SelectExact(kMarkerCombo, m);
            d.SendCommand(kAddMarker);
        }
        d.SelectExact(kTraitCombo, "Len");
        d.SendCommand(kAddTrait);
        if (twoTraits) {
            d.SelectExact(kTraitCombo, "Age");
            d.SendCommand(kAddTrait);
        }
    }
    // Len's mean over every individual with a value, computed here.
    double LenMean() const {
        // pxmas, indexed by the trait's slot, holds one value per individual. Missing values are
        // skipped, so both the sum and the count cover only measured individuals.
        const float* v = doc->pxmas[static_cast<size_t>(traits.len->m_nSlot)].get();
        double s = 0;
        int n = 0;
        for (int i = 0; i < doc->m_nIndividuals; ++i)
            if (!orv::IsMissing(v[i])) s += v[i], ++n;
        return s / n;
    }

    std::string scratch;
    orv::CVesku1Doc* doc = nullptr;
    iltest::IntervalTraits traits;
};

TEST_F(IntervalLinkageWindow, ProfileProgramOpensTheWindowRestoredAtTheDialogsSize) {
    orv::CVesku1View* view = OpenIntervalSample();
    ASSERT_NE(view, nullptr);
    const std::string program = Program("eil");
    // With a path stored under Additional/EIL path, the window opens without a file dialog and
    // that path becomes the global program.
    orv::GetProfile().WriteProfileString("Additional", "EIL path", program);
    orv::CMarSegChild* w = Launch(*view);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(orv::g_strIntervalLinkageProgram, program);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Interval Linkage Model 1");
    ASSERT_NE(Dialog(w), nullptr);
    EXPECT_FALSE(w->isMaximized());
    // The window is restored rather than maximized, at the dialog's design size plus 50 pixels in
    // each direction, for example kDesignWidth + 50 wide.
    EXPECT_EQ(w->width(), orv::CIntervalLinkageDlg::kDesignWidth + 50);
    EXPECT_EQ(w->height(), orv::CIntervalLinkageDlg::kDesignHeight + 50);
    EXPECT_TRUE(m_boxes->Texts().empty());
    // No help for this kind.
    orv::ClearHelpRequests();
    w->OnHelpInfo();
    EXPECT_TRUE(orv::HelpRequests().empty());
}

TEST_F(IntervalLinkageWindow, ReopenedVariantOpensTheSameWayAsTheCommand) {
    orv::CVesku1View* view = OpenIntervalSample();
    ASSERT_NE(view, nullptr);
    orv::Arch_column variant;
    // Reopening an archived model of the interval-linkage code, here with an empty column and
    // empty strings, must give the same title and size as the menu command.
    QWidget* frame = view->OpenArchivedModel(variant, "", "", orv::kCodeIntervalLinkage, nullptr);
    Pump();
    ASSERT_NE(frame, nullptr);
    auto* w = dynamic_cast<orv::CMarSegChild*>(frame);
    ASSERT_NE(Dialog(w), nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Interval Linkage Model 1");
    EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(w->width(), orv::CIntervalLinkageDlg::kDesignWidth + 50);
    EXPECT_EQ(w->height(), orv::CIntervalLinkageDlg::kDesignHeight + 50);
}

TEST_F(IntervalLinkageWindow, FileDialogCancelOpensNothingAndAChoiceIsKept) {
    orv::CVesku1View* view = OpenIntervalSample();
    ASSERT_NE(view, nullptr);
    // With no answer scripted, the picker request is recorded and comes back cancelled, so Launch
    // returns null.
    orv::ScriptedFileDialogs files;
    // No profile path and no program of the default name in the start-up folder.
    EXPECT_EQ(Launch(*view), nullptr);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].title, orv::kIntervalLinkagePickerTitle);
    EXPECT_TRUE(files.Requests()[0].executablesFirst);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_TRUE(doc->childWindows.empty());

    // The name contains a space. Once the picker answers with it, the choice is written to the
    // profile and to the global program path.
    const std::string program = Program("chosen eil");
    files.Answer(program);
    ASSERT_NE(Launch(*view), nullptr);
    EXPECT_EQ(orv::GetProfile().GetProfileString("Additional", "EIL path", ""), program);
    EXPECT_EQ(orv::g_strIntervalLinkageProgram, program);
}

TEST_F(IntervalLinkageWindow, RunShowsTheProgramsEstimatesAndAPicture) {
    orv::CVesku1View* view = OpenIntervalSample();
    ASSERT_NE(view, nullptr);
    orv::GetProfile().WriteProfileString("Additional", "EIL path", Program("eil"));
    orv::CMarSegChild* w = Launch(*view);
    orv::CIntervalLinkageDlg* d = Dialog(w);
    ASSERT_NE(d, nullptr);
    Select(*d, true);
    d->SetControlText(kFraction, "0.2");
    // kRun starts the program without waiting, so the model is already running when SendCommand
    // returns. The test then pumps events until it stops, for up to 20 s.
    d->SendCommand(kRun);
    ASSERT_TRUE(d->Model().IsRunning());
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !d->Model().IsRunning(); }, 20000));
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(d->GetControlText(kLRT), " 3.25 ");
    const std::string report = d->GetControlText(kReport);
    // rfind with position 0 matches only at the start, so this checks that the report begins with
    // this header.
    EXPECT_EQ(report.rfind("Markers : M1, M2\nTraits: Len, Age\nInterval:  0.2 \nQTL genotypes SD fixed\n", 0), 0u)
        << report;
    // The stand-in echoes stat.txt's (shifted) mean as the genotype mean; the report shows
    // Len's own mean.
    const std::string mean = orv::FormatNumber(LenMean());
    // Both genotype means, Par[0][2] and Par[1][2], must show Len's mean formatted the same way
    // the report formats numbers.
    EXPECT_NE(report.find("Par[0][2] =\t" + mean + "\tPar[1][2] =\t" + mean), std::string::npos) << report;
    EXPECT_NE(report.find("LRT =\t 3.25 "), std::string::npos);
    // Fifteen lines of estimates for two traits.
    EXPECT_NE(report.find("Par[3][15] ="), std::string::npos);
    EXPECT_EQ(report.find("Par[0][16] ="), std::string::npos);

    // The window is given a fixed size before grabbing, so the saved picture has a known size;
    // NotBlank checks that something was painted.
    w->resize(760, 640);
    Pump();
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(orv_test::NotBlank(shot));
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/interval_linkage_window.png"));
}

TEST_F(IntervalLinkageWindow, CloseIsRefusedWhileTheProgramRuns) {
    orv::CVesku1View* view = OpenIntervalSample();
    ASSERT_NE(view, nullptr);
    orv::GetProfile().WriteProfileString("Additional", "EIL path", Program("eil-hang"));
    orv::CMarSegChild* w = Launch(*view);
    orv::CIntervalLinkageDlg* d = Dialog(w);
    ASSERT_NE(d, nullptr);
    Select(*d, false);
    d->SendCommand(kRun);
    ASSERT_TRUE(d->Model().IsRunning());
    // Run is disabled while the program runs, so a second run cannot be started.
    EXPECT_FALSE(d->IsEnabled(kRun));
    // Closing mid-run shows exactly one message box, captioned ORV, and the window stays in the
    // document's list.
    w->close();
    Pump();
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "Maximization is in progress !!");
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(doc->childWindows.size(), 1u);
    // The elapsed time counts while it runs.
    ASSERT_TRUE(orv_test::PumpUntil([&] { return d->GetControlText(kTime) == "00:01"; }, 5000));
    // After Cancel the run stops, the report stays empty, and the next close succeeds.
    d->SendCommand(kCancel);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !d->Model().IsRunning(); }, 20000));
    EXPECT_EQ(d->GetControlText(kReport), "");
    w->close();
    Pump();
    EXPECT_TRUE(doc->childWindows.empty());
}

}  // namespace
