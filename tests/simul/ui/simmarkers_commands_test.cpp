// Serial/Markers on the sample window, offscreen: Genotyping errors switched on through its
// dialog (the refused values, the check mark) and off without it, shown on a Simulation
// window's run panel and trait-model dialog and switched off there, and read by the trait
// model's marker passes; To Files through the "Simulation
// for Markers" dialog (its trait list, the file asked for, the dialog kept open); pictures
// of both dialogs.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <filesystem>
#include <fstream>

#include "framework/core/crand.h"
#include "framework/ui/filedialogs.h"
#include "res/resource.h"
#include "sample/traitchar.h"
#include "simul/genotypingerrors.h"
#include "simul/ui/genotypingerrorsdlg.h"
#include "simul/ui/markersimulationdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/simulrundlg.h"
#include "simwindow_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_simtest;

template <class W>
W* Item(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}

class SimMarkersTest : public SimWindowTest {
protected:
    void TearDown() override {
        GenotypingErrors() = GenotypingErrorSettings{};
        SimWindowTest::TearDown();
    }
    CVesku1View* OpenExample() {
        auto* doc = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
        orv_apptest::Pump();
        return doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr;
    }
    static CCmdUI Update(CCmdTarget* target, uint32_t id) {
        CCmdUI ui(id);
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }
    static void Command(CCmdTarget* target, uint32_t id) { target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
};

class GenotypingErrors : public SimMarkersTest {};
class MarkerFilesDialog : public SimMarkersTest {};

// Fills the dialog's fields: the number, then the six fractions in their edits' order.
void Fill(CGenotypingErrorsDlg& dlg, const std::string& markers, const std::vector<std::string>& fractions) {
    Item<QLineEdit>(&dlg, CGenotypingErrorsDlg::IDC_MARKERS)->setText(QString::fromStdString(markers));
    for (size_t k = 0; k < fractions.size(); ++k)
        Item<QLineEdit>(&dlg, CGenotypingErrorsDlg::IDC_FRACTION_FIRST + static_cast<int>(k))
            ->setText(QString::fromStdString(fractions[k]));
}

TEST_F(GenotypingErrors, TheDialogRefusesBadValuesAndTheCommandToggles) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CCmdUI ui = Update(view, res::ID_GENOTYPING_ERRORS);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);

    // The dialog's own checks, in the order a user meets them; the dialog stays open on each.
    CGenotypingErrorsDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    struct Step {
        const char* name;
        std::string markers;
        std::vector<std::string> fractions;
        std::string message;  // empty: accepted
    };
    const std::vector<Step> steps = {
        {"no markers", "0", {"0", "0", "0", "0", "0", "0"}, kMsgErrorMarkersUndefined},
        {"101 markers", "101", {"0", "0", "0", "0", "0", "0"}, "Please enter an integer between 0 and 100."},
        {"a fraction above 1", "5", {"0", "1.5", "0", "0", "0", "0"}, "Please enter a number between 0 and 1."},
        {"0.6 + 0.5 for 1/2", "5", {"0", "0", "0.6", "0.5", "0", "0"}, kMsgIncompatibleFractions},
        {"100 markers, 0.5 + 0.5", "100", {"0.5", "0.5", "0", "0.25", "0", "0"}, ""},
    };
    for (const Step& s : steps) {
        m_boxes->Clear();
        Fill(dlg, s.markers, s.fractions);
        dlg.SendCommand(IDOK);
        if (s.message.empty()) {
            EXPECT_TRUE(m_boxes->Texts().empty()) << s.name;
        } else {
            ASSERT_EQ(m_boxes->Texts().size(), 1u) << s.name;
            EXPECT_EQ(m_boxes->Texts()[0], s.message) << s.name;
        }
    }
    EXPECT_EQ(dlg.m_values.markers, 100);

    // The command: OK stores the thresholds and checks the item.
    SetModalRunner<CGenotypingErrorsDlg>([](CGenotypingErrorsDlg& d) {
        d.Create(nullptr, false);
        Fill(d, "12", {"0.125", "0.25", "0.5", "0", "0", "0.75"});
        d.SendCommand(IDOK);
        return d.result();
    });
    m_boxes->Clear();
    Command(view, res::ID_GENOTYPING_ERRORS);
    const GenotypingErrorSettings& s = orv::GenotypingErrors();
    EXPECT_EQ(s.on, 1);
    EXPECT_EQ(s.markers, 12);
    const float expected[6] = {0.125f, 0.375f, 0.5f, 0.5f, 0.0f, 0.75f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(s.thresholds[k], expected[k]) << k;
    EXPECT_EQ(Update(view, res::ID_GENOTYPING_ERRORS).m_nCheck, 1);

    // Chosen again: off, without a dialog.
    int shown = 0;
    SetModalRunner<CGenotypingErrorsDlg>([&](CGenotypingErrorsDlg&) {
        ++shown;
        return int(IDCANCEL);
    });
    Command(view, res::ID_GENOTYPING_ERRORS);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(s.on, 0);
    EXPECT_EQ(Update(view, res::ID_GENOTYPING_ERRORS).m_nCheck, 0);
    // Cancel leaves it off.
    Command(view, res::ID_GENOTYPING_ERRORS);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(s.on, 0);
}

class GenotypingErrorsVisible : public SimMarkersTest {};

// The switch is process-wide: switched on in a sample window, a Simulation window shows it
// on its run panel and in its trait-model dialog, and can switch it off (never on).
TEST_F(GenotypingErrorsVisible, ShownWhereTheyActAndSwitchedOffFromAnyWindow) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CSimulView* sim = OpenSimulation([](CSimulDoc& d) { MakeSimulation(d, 0); });
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(sim->runPanel, nullptr);
    EXPECT_FALSE(Update(sim, res::ID_MARKERS_TO_FILES).m_bEnabled);
    // Off: the Simulation window cannot switch them on, and nothing is shown.
    CCmdUI ui = Update(sim, res::ID_GENOTYPING_ERRORS);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);
    int shown = 0;
    SetModalRunner<CGenotypingErrorsDlg>([&](CGenotypingErrorsDlg& d) {
        ++shown;
        d.Create(nullptr, false);
        Fill(d, "6", {"0.01", "0", "0", "0", "0", "0"});
        d.SendCommand(IDOK);
        return d.result();
    });
    Command(sim, res::ID_GENOTYPING_ERRORS);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(sim->runPanel->IsShown(CSimulRunDlg::IDC_ERRORS_NOTE));

    // Switched on in the sample window: the Simulation window's panel says so at once.
    Command(view, res::ID_GENOTYPING_ERRORS);
    ASSERT_EQ(shown, 1);
    ASSERT_EQ(orv::GenotypingErrors().on, 1);
    orv_apptest::Pump();
    EXPECT_TRUE(sim->runPanel->IsShown(CSimulRunDlg::IDC_ERRORS_NOTE));
    EXPECT_EQ(sim->runPanel->GetControlText(CSimulRunDlg::IDC_ERRORS_NOTE), "Genotyping errors are on");
    SaveShot(sim->runPanel, "run_panel_genotyping_errors.png");
    bool noteInDialog = false;
    SetModalRunner<CSimulPropDlg>([&](CSimulPropDlg& d) {
        d.Create(nullptr, false);
        noteInDialog = d.IsShown(IDC_TM_ERRORS_NOTE);
        if (noteInDialog) SaveShot(&d, "trait_model_genotyping_errors.png");
        return int(IDCANCEL);
    });
    ASSERT_TRUE(Enabled(sim, res::ID_TRAIT_MODEL));
    Command(sim, res::ID_TRAIT_MODEL);
    EXPECT_TRUE(noteInDialog);

    // The Simulation window shows the command ticked and enabled: it switches them off.
    ui = Update(sim, res::ID_GENOTYPING_ERRORS);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    Command(sim, res::ID_GENOTYPING_ERRORS);
    EXPECT_EQ(orv::GenotypingErrors().on, 0);
    EXPECT_EQ(shown, 1);
    orv_apptest::Pump();
    EXPECT_FALSE(sim->runPanel->IsShown(CSimulRunDlg::IDC_ERRORS_NOTE));
    Command(sim, res::ID_TRAIT_MODEL);
    EXPECT_FALSE(noteInDialog);
    ui = Update(view, res::ID_GENOTYPING_ERRORS);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 0);
}

TEST_F(GenotypingErrors, TheTraitModelsMarkerPassesReadWhatTheDialogStored) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Every 1/1 read as 2/2, nothing else: no diallelic genotype 1/1 is left; 7 markers make
    // two passes of six.
    SetModalRunner<CGenotypingErrorsDlg>([](CGenotypingErrorsDlg& d) {
        d.Create(nullptr, false);
        Fill(d, "7", {"0", "1", "0", "0", "0", "0"});
        d.SendCommand(IDOK);
        return d.result();
    });
    Command(view, res::ID_GENOTYPING_ERRORS);
    ASSERT_EQ(orv::GenotypingErrors().on, 1);
    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& d) {
        d.Create(nullptr, false);
        d.SendCommand(IDOK);
        return d.result();
    });
    auto codes = [&](const std::string& name) {
        const TraitChar* t = doc->GetTrait(doc->FindTraitKey(name));
        EXPECT_NE(t, nullptr) << name;
        const int32_t* c = t != nullptr ? doc->ptextmas[static_cast<size_t>(t->m_nSlot)].get() : nullptr;
        return c != nullptr ? std::vector<int32_t>(c, c + doc->m_nIndividuals) : std::vector<int32_t>();
    };
    CrtSrand(17);
    Command(view, res::ID_TRAIT_MODEL);
    for (const char* name : {"Gen1", "Gen6", "Doz7", "Doz12"}) {
        const std::vector<int32_t> c = codes(name);
        ASSERT_FALSE(c.empty()) << name;
        EXPECT_EQ(std::count(c.begin(), c.end(), 1), 0) << name;
        EXPECT_GT(std::count(c.begin(), c.end(), 4), 0) << name;
    }
    EXPECT_LT(doc->FindTraitKey("Doz13"), 0);

    // Switched off, the same command leaves 1/1 genotypes.
    Command(view, res::ID_GENOTYPING_ERRORS);
    ASSERT_EQ(orv::GenotypingErrors().on, 0);
    CrtSrand(17);
    Command(view, res::ID_TRAIT_MODEL);
    const std::vector<int32_t> gen1 = codes("Gen1");
    EXPECT_GT(std::count(gen1.begin(), gen1.end(), 1), 0);
}

TEST_F(GenotypingErrors, Screenshot) {
    CGenotypingErrorsDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    Fill(dlg, "12", {"0.01", "0.005", "0.02", "0.02", "0.005", "0.01"});
    SaveShot(&dlg, "genotyping_errors_dlg.png");
}

TEST_F(MarkerFilesDialog, TheTraitsTheFileAskedForAndTheWriting) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    EXPECT_TRUE(Update(view, res::ID_MARKERS_TO_FILES).m_bEnabled);

    ScriptedFileDialogs files;
    const std::string base = m_dir.filePath("sim.run/markers").toStdString();
    std::filesystem::create_directories(m_dir.filePath("sim.run").toStdString());
    files.Answer(base + ".txt");
    int files10 = 0;
    SetModalRunner<CMarkerSimulationDlg>([&](CMarkerSimulationDlg& d) {
        d.Create(nullptr, false);
        // The real traits, sorted, the first chosen.
        std::vector<std::string> items;
        for (int i = 0; i < d.ItemCount(CMarkerSimulationDlg::IDC_TRAIT); ++i)
            items.push_back(d.ItemText(CMarkerSimulationDlg::IDC_TRAIT, i));
        EXPECT_FALSE(items.empty());
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
        for (const std::string& name : items)
            EXPECT_EQ(doc->GetTrait(doc->FindTraitKey(name))->m_nType, TraitChar::kReal) << name;
        EXPECT_EQ(d.m_pTrait, doc->GetTrait(doc->FindTraitKey(items.front())));
        Item<QLineEdit>(&d, CMarkerSimulationDlg::IDC_MAF)->setText("0.3");
        Item<QLineEdit>(&d, CMarkerSimulationDlg::IDC_BLOCKS)->setText("1");
        d.SendCommand(IDOK);
        // Still open, the bar at its end.
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(d.Progress()->value(), 1);
        EXPECT_EQ(d.Progress()->maximum(), 1);
        files10 = QFileInfo::exists(QString::fromStdString(base + ".10")) ? 1 : 0;
        return int(IDCANCEL);
    });
    Command(view, res::ID_MARKERS_TO_FILES);
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_FALSE(files.Requests()[0].open);
    EXPECT_EQ(files.Requests()[0].filters, (std::vector<FileFilter>{{"Text Files (*.txt)", "*.txt"}}));
    EXPECT_EQ(files10, 1);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(base + ".txt")));

    // A file that cannot be written is said at once, and nothing is simulated.
    m_boxes->Clear();
    const std::string bad = m_dir.filePath("no/such/folder/x.txt").toStdString();
    files.Answer(bad);
    SetModalRunner<CMarkerSimulationDlg>([&](CMarkerSimulationDlg& d) {
        d.Create(nullptr, false);
        Item<QLineEdit>(&d, CMarkerSimulationDlg::IDC_MAF)->setText("0.3");
        Item<QLineEdit>(&d, CMarkerSimulationDlg::IDC_BLOCKS)->setText("1");
        d.SendCommand(IDOK);
        return int(IDCANCEL);
    });
    Command(view, res::ID_MARKERS_TO_FILES);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"File " + bad + " cannot be written !"});

    // Without a real trait the command is greyed.
    CVesku1View* plain = OpenSample([](CVesku1Doc& d) { smptest::MakeFamilies(d); });
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(Update(plain, res::ID_MARKERS_TO_FILES).m_bEnabled);
    EXPECT_TRUE(Update(plain, res::ID_GENOTYPING_ERRORS).m_bEnabled);
}

TEST_F(MarkerFilesDialog, Screenshot) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CMarkerSimulationDlg dlg(*view->GetDocument());
    ASSERT_TRUE(dlg.Create(nullptr, false));
    Item<QLineEdit>(&dlg, CMarkerSimulationDlg::IDC_MAF)->setText("0.25");
    Item<QLineEdit>(&dlg, CMarkerSimulationDlg::IDC_BLOCKS)->setText("4");
    dlg.Progress()->setRange(0, 4);
    dlg.Progress()->setValue(1);
    SaveShot(&dlg, "marker_simulation_dlg.png");
}

}  // namespace
