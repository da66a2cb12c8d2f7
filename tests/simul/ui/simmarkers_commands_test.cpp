// Serial/Markers on the sample window, offscreen: Genotyping errors switched on through its
// dialog (the refused values, the check mark) and off without it, shown on a Simulation
// window's run panel and trait-model dialog and switched off there, and read by the trait
// model's marker passes; To Files through the "Simulation
// for Markers" dialog (its trait list, the file asked for, the dialog kept open); pictures
// of both dialogs.
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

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
    // Runs the command, whose dialog is shown on the screen, handed to check and cancelled;
    // true when the dialog was shown.
    template <class Dlg, class Check>
    static bool ShowAndCheck(CCmdTarget* target, uint32_t id, Check check) {
        bool shown = false;
        SetModalRunner<Dlg>([&](Dlg& dlg) -> int {
            EXPECT_TRUE(dlg.Create(nullptr, true));
            orv_apptest::Pump();
            shown = true;
            check(dlg);
            return IDCANCEL;
        });
        Command(target, id);
        return shown;
    }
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

// Every visible control of the dialog lies inside it.
void ExpectInside(QWidget* dlg) {
    const QRect inside(0, 0, dlg->width(), dlg->height());
    for (QWidget* w : dlg->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() != dlg) continue;
        EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString();
    }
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

// The dialog as Serial/Markers/Genotyping errors shows it: its caption, the number field
// with its spin, the matrix headed "FRACTION OF ERRORS" whose six fields stand in the
// off-diagonal cells under their erroneous genotype and beside their true one (the diagonal
// blank), every label holding its text, everything inside the dialog; then the picture.
TEST_F(GenotypingErrors, Screenshot) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    // The checks of the open dialog (a function of their own, where a failed check may end them).
    const auto check = [&](CGenotypingErrorsDlg& dlg) {
        Fill(dlg, "12", {"0.01", "0.005", "0.02", "0.03", "0.004", "0.05"});
        EXPECT_EQ(dlg.windowTitle(), "Simulate Genotyping Errors");
        ExpectInside(&dlg);
        // The labels, each holding its text.
        std::multiset<std::string> texts;
        for (QLabel* l : dlg.findChildren<QLabel*>()) {
            texts.insert(l->text().toStdString());
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
        EXPECT_EQ(texts, (std::multiset<std::string>{"Number of markers", "ERRONEOUS", "TRUE", "GENOTYPE", "1 / 1",
                                                     "1 / 1", "1 / 2", "1 / 2", "2 / 2", "2 / 2"}));
        auto* group = dlg.findChild<QGroupBox*>();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), "FRACTION OF ERRORS");
        // The number with its spin to its right, on the label's row.
        QWidget* number = dlg.GetDlgItem(CGenotypingErrorsDlg::IDC_MARKERS);
        QWidget* spin = dlg.GetDlgItem(CGenotypingErrorsDlg::IDC_MARKERS_SPIN);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(spin, nullptr);
        EXPECT_LE(number->geometry().right(), spin->x());
        EXPECT_TRUE(spin->isVisible());
        // Of each genotype's two labels the upper is the column head, the left one the row's.
        std::map<std::string, QLabel*> column, row;
        for (QLabel* l : dlg.findChildren<QLabel*>()) {
            const std::string t = l->text().toStdString();
            if (t.find(" / ") == std::string::npos) continue;
            if (column[t] == nullptr || l->y() < column[t]->y()) column[t] = l;
            if (row[t] == nullptr || l->x() < row[t]->x()) row[t] = l;
        }
        const char* const g[3] = {"1 / 1", "1 / 2", "2 / 2"};
        // Field k: true genotype -> erroneous one, in the order the thresholds read them.
        const struct { int truth, error; const char* value; } cells[6] = {
            {0, 1, "0.01"}, {0, 2, "0.005"}, {1, 0, "0.02"}, {1, 2, "0.03"}, {2, 0, "0.004"}, {2, 1, "0.05"}};
        auto cellOf = [&](int r, int c) {
            return QPoint(column[g[c]]->geometry().center().x(), row[g[r]]->geometry().center().y());
        };
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            auto* edit = Item<QLineEdit>(&dlg, CGenotypingErrorsDlg::IDC_FRACTION_FIRST + k);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->isVisible());
            EXPECT_EQ(edit->text().toStdString(), cells[k].value);
            EXPECT_TRUE(edit->geometry().contains(cellOf(cells[k].truth, cells[k].error)));
            EXPECT_TRUE(group->geometry().contains(edit->geometry()));
        }
        // The diagonal holds no field.
        for (int d = 0; d < 3; ++d)
            for (QLineEdit* e : dlg.findChildren<QLineEdit*>()) EXPECT_FALSE(e->geometry().contains(cellOf(d, d))) << d;
        // OK and Cancel below the matrix, side by side.
        QWidget* ok = dlg.GetDlgItem(IDOK);
        QWidget* cancel = dlg.GetDlgItem(IDCANCEL);
        EXPECT_GT(ok->y(), group->geometry().bottom());
        EXPECT_LT(ok->geometry().right(), cancel->x());
        SaveShot(&dlg, "genotyping_errors_dlg.png");
    };
    EXPECT_TRUE(ShowAndCheck<CGenotypingErrorsDlg>(view, res::ID_GENOTYPING_ERRORS, check));
    EXPECT_EQ(orv::GenotypingErrors().on, 0);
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

// The dialog as Serial/Markers/To Files shows it: its caption, each field on its label's row
// to the label's right, the labels holding their texts, the trait list with the sample's real
// traits sorted and the first chosen, the progress bar across, OK and Cancel at the bottom
// right, everything inside the dialog; then the picture.
TEST_F(MarkerFilesDialog, Screenshot) {
    CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    std::vector<std::string> reals;
    for (const auto& t : doc->traitList)
        if (t->m_nType == TraitChar::kReal) reals.push_back(t->m_strName);
    std::sort(reals.begin(), reals.end());
    ASSERT_GE(reals.size(), 2u);
    const auto check = [&](CMarkerSimulationDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Simulation for Markers");
        Item<QLineEdit>(&dlg, CMarkerSimulationDlg::IDC_MAF)->setText("0.25");
        Item<QLineEdit>(&dlg, CMarkerSimulationDlg::IDC_BLOCKS)->setText("4");
        dlg.Progress()->setRange(0, 4);
        dlg.Progress()->setValue(1);
        ExpectInside(&dlg);
        std::map<std::string, QLabel*> labels;
        for (QLabel* l : dlg.findChildren<QLabel*>()) labels[l->text().toStdString()] = l;
        EXPECT_EQ(labels.size(), 3u);
        const struct { const char* label; int field; const char* text; } rows[] = {
            {"MAF", CMarkerSimulationDlg::IDC_MAF, "0.25"},
            {"Number of markers", CMarkerSimulationDlg::IDC_BLOCKS, "4"},
            {"Trait for non-missing", CMarkerSimulationDlg::IDC_TRAIT, nullptr}};
        for (const auto& r : rows) {
            SCOPED_TRACE(r.label);
            QLabel* label = labels[r.label];
            ASSERT_NE(label, nullptr);
            QWidget* field = dlg.GetDlgItem(r.field);
            ASSERT_NE(field, nullptr);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_LT(label->geometry().right(), field->x());
            EXPECT_LE(std::abs(label->geometry().center().y() - field->geometry().center().y()), 3);
            if (r.text != nullptr) EXPECT_EQ(qobject_cast<QLineEdit*>(field)->text().toStdString(), r.text);
        }
        // The spin beside the number of markers.
        QWidget* blocks = dlg.GetDlgItem(CMarkerSimulationDlg::IDC_BLOCKS);
        QWidget* spin = dlg.GetDlgItem(CMarkerSimulationDlg::IDC_BLOCKS_SPIN);
        ASSERT_NE(spin, nullptr);
        EXPECT_LE(blocks->geometry().right(), spin->x());
        // The trait list: the real traits by name, the first shown.
        auto* traits = Item<QComboBox>(&dlg, CMarkerSimulationDlg::IDC_TRAIT);
        ASSERT_NE(traits, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < traits->count(); ++i) items.push_back(traits->itemText(i).toStdString());
        EXPECT_EQ(items, reals);
        EXPECT_EQ(traits->currentText().toStdString(), reals.front());
        EXPECT_GE(traits->width(), traits->fontMetrics().horizontalAdvance(traits->currentText()));
        // The bar under the fields, as wide as the rows; OK and Cancel under it, at the right.
        QProgressBar* bar = dlg.Progress();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), 1);
        EXPECT_GT(bar->y(), traits->geometry().bottom());
        EXPECT_EQ(bar->x(), labels["MAF"]->x());
        EXPECT_EQ(bar->geometry().right(), traits->geometry().right());
        QWidget* ok = dlg.GetDlgItem(IDOK);
        QWidget* cancel = dlg.GetDlgItem(IDCANCEL);
        EXPECT_GT(ok->y(), bar->geometry().bottom());
        EXPECT_LT(ok->geometry().right(), cancel->x());
        EXPECT_EQ(cancel->geometry().right(), traits->geometry().right());
        SaveShot(&dlg, "marker_simulation_dlg.png");
    };
    EXPECT_TRUE(ShowAndCheck<CMarkerSimulationDlg>(view, res::ID_MARKERS_TO_FILES, check));
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
