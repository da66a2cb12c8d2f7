// The trait report windows offscreen on the bundled example sample: View/Statistics,
// ColMenu/Properties with its three views and the chart, View/Genetic correlation, and
// Edit/Add Trait/From Text File, reached through the sample view's commands. Each window
// is photographed for a person to look at.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/vesku1view.h"
#include "framework/core/cmdtarget.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"
#include "traits/ui/barchartdlg.h"
#include "traits/ui/gencorreldlg.h"
#include "traits/ui/statisticsdlg.h"
#include "traits/ui/traitpropertiesdlg.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

std::string Text(QWidget* dlg, int id) {
    QWidget* w = dlg->findChild<QWidget*>(QString::number(id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text().toStdString();
    return "<none>";
}

// Only a QLineEdit is accepted. ASSERT_NE in a void helper returns from the helper alone, so the
// calling test goes on after a failure here.
void SetText(QWidget* dlg, int id, const char* text) {
    auto* e = dlg->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(e, nullptr) << id;
    e->setText(text);
}

// Any QAbstractButton (push, radio or check) is found and clicked, then Pump runs so the caller
// checks the state after the click.
void Click(QWidget* dlg, int id) {
    auto* b = dlg->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
    Pump();
}

// Pump runs before the grab so the image shows the widget after pending work; the file goes under
// ORV_TEST_ARTIFACT_DIR, and a failed save is a non-fatal expectation.
void Shoot(QWidget* w, const char* name) {
    Pump();
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name)) << name;
}

class TraitReportWindows : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
    }
    void TearDown() override {
        // Runners registered by OnDialog or OnReportDialog are dropped before the base teardown,
        // so none reaches the next test.
        orv::ClearModalRunners();
        AppTest::TearDown();
    }
    // The example sample in a window of its own.
    orv::CVesku1View* OpenExample() {
        // Either a failed start or a failed open gives nullptr, which each test catches with
        // ASSERT_NE.
        if (!Start()) return nullptr;
        if (m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")) == nullptr) return nullptr;
        Pump();
        return ActiveView();
    }
    // Runs the next trait dialog modeless: body gets it shown, then it is closed.
    void OnDialog(std::function<void(orv::CDialog&)> body) {
        // The lambda copies body because the runner is stored and called later, when a command
        // opens the dialog; body itself captures test locals by reference, which stay alive
        // because the command runs inside the test.
        OnReportDialog([body](orv::CDialog& dlg) {
            // Create with true shows the dialog modeless in place of a modal loop. ran then counts
            // finished bodies, and hide plus IDCANCEL end it as a cancelled dialog.
            dlg.Create(nullptr, true);
            Pump();
            body(dlg);
            ++ran;
            dlg.hide();
            return orv::IDCANCEL;
        });
    }
    // The three report dialogs the view opens all run through run.
    static void OnReportDialog(const orv::ModalRunner& run) {
        // The same runner goes to all three dialog types, so whichever of them the command opens
        // is handled.
        orv::SetModalRunner(typeid(orv::CStatisticsDlg), run);
        orv::SetModalRunner(typeid(orv::CTraitPropertiesDlg), run);
        orv::SetModalRunner(typeid(orv::CGenCorrelDlg), run);
    }
    // Returns whether the view handled the command, not whether the command succeeded.
    bool Command(orv::CVesku1View* view, uint32_t id) { return view->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr); }
    // True only when the view handled the update request and left m_bEnabled set; an id the view
    // does not route counts as disabled.
    bool Enabled(orv::CVesku1View* view, uint32_t id) {
        orv::CCmdUI ui(id);
        return view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr) && ui.m_bEnabled;
    }

    // Static so the runner lambda can count without capturing this; each test resets it to 0
    // before registering.
    static inline int ran = 0;
};

TEST_F(TraitReportWindows, StatisticsOfHeightInMales) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    EXPECT_TRUE(Enabled(view, res::ID_VIEW_STATISTICS));
    ran = 0;
    OnDialog([&](orv::CDialog& dlg) {
        auto& stats = dynamic_cast<orv::CStatisticsDlg&>(dlg);
        EXPECT_EQ(stats.windowTitle(), "Statistics");
        // The box starts with the sample's statistics text.
        EXPECT_EQ(stats.reportText, doc->m_strStatistics);
        // The value field gets surrounding spaces on purpose, so the later check can show that the
        // dialog trims it.
        SetText(&dlg, 1216, "[Sex]=1");
        SetText(&dlg, 1212, " Height ");
        Click(&dlg, 1185);
        // The report is appended after the sample's existing statistics, so only the text past
        // that prefix is this run.
        const std::string piece = stats.reportText.substr(doc->m_strStatistics.size());
        // A 40-dash separator line comes first only when earlier statistics exist; with empty
        // statistics the piece starts directly at "Filter".
        const std::string head = (doc->m_strStatistics.empty() ? "" : std::string(40, '-') + "\r\n") +
                                 "Filter\t[Sex]=1\r\nValue\tHeight\r\nMin= ";
        EXPECT_EQ(piece.substr(0, head.size()), head);
        // The Female row with count 0 shows the [Sex]=1 filter was applied.
        EXPECT_NE(piece.find("\r\nFemale\t0\t\t\r\n"), std::string::npos);  // males only
        EXPECT_EQ(Text(&dlg, 1212), "Height");                               // trimmed
        // The box shows the whole report, the caret at its end.
        auto* box = dlg.findChild<QPlainTextEdit*>("1267");
        EXPECT_EQ(box->textCursor().position(), box->toPlainText().size());
        Shoot(&dlg, "statistics_dlg.png");
        // Expression builds the formula of the field that last had the focus (the filter).
        auto steps = orv_test::OnNextModal("466", [](QWidget* builder) {
            SetText(builder, 1026, "Height>170");
            Click(builder, 1028);
        });
        Click(&dlg, 1215);
        // One completed step proves the builder opened exactly once and its result reached both
        // the field and filterText.
        EXPECT_EQ(steps->Done(), 1u);
        EXPECT_EQ(Text(&dlg, 1216), "Height>170");
        EXPECT_EQ(stats.filterText, "Height>170");
        // Earlier requests are cleared so back() is the one this dialog makes.
        orv::ClearHelpRequests();
        dlg.OnHelpInfo();
        ASSERT_FALSE(orv::HelpRequests().empty());
        EXPECT_EQ(orv::HelpRequests().back().context, 131574u);
    });
    EXPECT_TRUE(Command(view, res::ID_VIEW_STATISTICS));
    EXPECT_EQ(ran, 1);
}

TEST_F(TraitReportWindows, PropertiesOfTheMarkerAndItsDistribution) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // A key above 0 means the trait was found; the view's m_pLabelTrait then selects the trait
    // that Properties reports on.
    const int32_t key = doc->FindTraitKey("D1M1");
    ASSERT_GT(key, 0);
    view->m_pLabelTrait = doc->GetTrait(key);
    ran = 0;
    OnDialog([&](orv::CDialog& dlg) {
        auto& props = dynamic_cast<orv::CTraitPropertiesDlg&>(dlg);
        EXPECT_EQ(props.windowTitle(), "Trait properties");
        EXPECT_EQ(Text(&dlg, 1034), "D1M1");
        const std::string report = Text(&dlg, 1228);
        // rfind with position 0 is a starts-with test: it returns 0 only when the report begins
        // with the text.
        EXPECT_EQ(report.rfind("Marker trait\n", 0), 0u) << report;
        EXPECT_NE(report.find("Allele\tFreq.\n"), std::string::npos);
        EXPECT_NE(report.find("HWE: excluded classes(n<10)\t"), std::string::npos);
        // A set size gives the photograph the same size on every run.
        props.resize(620, 560);
        Shoot(&dlg, "trait_properties_report.png");

        // Distribution: the chart over the report box, the codes as categories.
        Click(&dlg, 1251);
        ASSERT_NE(props.chart, nullptr);
        EXPECT_TRUE(props.chart->isVisible());
        EXPECT_FALSE(dlg.findChild<QWidget*>("1228")->isVisible());
        EXPECT_EQ(Text(&dlg, 1), "Redraw/Copy");
        EXPECT_EQ(Text(&dlg, 2), "Scale");
        EXPECT_TRUE(dlg.findChild<QLineEdit*>("1080")->isReadOnly());
        EXPECT_GT(props.chart->count, 0);
        EXPECT_EQ(props.chart->geometry(), dlg.findChild<QWidget*>("1228")->geometry());
        // A click on the first column: its shares in the description field.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(props.chart->leftMargin + 2, 100),
                          props.chart->mapToGlobal(QPointF(props.chart->leftMargin + 2, 100)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the press synchronously, before Pump.
        QApplication::sendEvent(props.chart, &press);
        Pump();
        EXPECT_EQ(props.chart->selected, 0);
        EXPECT_EQ(Text(&dlg, 1035).rfind("All=", 0), 0u) << Text(&dlg, 1035);
        Shoot(&dlg, "trait_properties_distribution.png");
        // Redraw/Copy: the chart on the clipboard; the dialog stays.
        QGuiApplication::clipboard()->setText("before");
        Click(&dlg, 1);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat(orv::kMimeEmf));
        EXPECT_TRUE(dlg.isVisible());
        // Back to Default: the description comes from the trait again.
        Click(&dlg, 1250);
        EXPECT_EQ(Text(&dlg, 1035), orv::CTraitProperties::TraitDescription(*doc->GetTrait(key)));
        EXPECT_EQ(Text(&dlg, 1), "OK");
        // Enhanced statistic: the table of relative kinds; no OK.
        Click(&dlg, 1252);
        EXPECT_EQ(Text(&dlg, 1228).rfind("Relatives type\tNumber of pairs\n", 0), 0u) << Text(&dlg, 1228);
        EXPECT_FALSE(dlg.findChild<QWidget*>("1")->isVisible());
        orv::ClearHelpRequests();
        dlg.OnHelpInfo();
        EXPECT_EQ(orv::HelpRequests().back().context, 131551u);
    });
    EXPECT_TRUE(Command(view, res::ID_COLUMN_PROPERTIES));
    EXPECT_EQ(ran, 1);
}

TEST_F(TraitReportWindows, PropertiesRenameOnOk) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    view->m_pLabelTrait = height;
    // OnReportDialog is used directly, so this runner neither counts in ran nor hides the dialog:
    // clicking OK must close it, and the runner reports IDOK.
    OnReportDialog([&](orv::CDialog& dlg) {
        dlg.Create(nullptr, true);
        Pump();
        EXPECT_EQ(Text(&dlg, 1228).rfind("Real trait   Min= ", 0), 0u) << Text(&dlg, 1228);
        SetText(&dlg, 1034, "Stature");
        Click(&dlg, 1);
        EXPECT_FALSE(dlg.isVisible());
        return orv::IDOK;
    });
    // The flag is cleared first so IsModified afterwards can only come from the rename.
    doc->SetModifiedFlag(false);
    Command(view, res::ID_COLUMN_PROPERTIES);
    EXPECT_EQ(height->m_strName, "Stature");
    EXPECT_TRUE(doc->IsModified());
    // Without a selected trait the dialog ends as it opens.
    view->m_pLabelTrait = nullptr;
    // With no runner left, DoModal takes its real path; given a document but no trait, it returns
    // IDCANCEL straight away.
    orv::ClearModalRunners();
    orv::CTraitPropertiesDlg dlg;
    dlg.document = doc;
    EXPECT_EQ(dlg.DoModal(), orv::IDCANCEL);
}

TEST_F(TraitReportWindows, ScaleWidensTheAxesAndEscapeOpensIt) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    view->m_pLabelTrait = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(view->m_pLabelTrait, nullptr);
    ran = 0;
    OnDialog([&](orv::CDialog& dlg) {
        auto& props = dynamic_cast<orv::CTraitPropertiesDlg&>(dlg);
        // In the distribution view of Height the chart has 20 columns, and its ranges are recorded
        // before Scale changes them.
        Click(&dlg, 1251);
        const double low = props.chart->rangeLow, high = props.chart->rangeHigh;
        EXPECT_LT(low, high);
        EXPECT_EQ(props.chart->count, 20);
        // Scale: the graph properties dialog on the chart's ranges; a minimum above the
        // data does not narrow the axis, a wider maximum widens it.
        auto steps = orv_test::OnNextModal("501", [&](QWidget* scale) {
            SetText(scale, 1256, "150");
            SetText(scale, 1257, "300");
            SetText(scale, 1255, "0.5");
            Click(scale, 1);
        });
        // In the distribution view button 2 is Scale; it opens the modal named "501" on the
        // chart's ranges.
        Click(&dlg, 2);
        EXPECT_EQ(steps->Done(), 1u);
        EXPECT_EQ(props.chart->rangeLow, low);
        EXPECT_EQ(props.chart->rangeHigh, 300.0);
        EXPECT_EQ(props.chart->maxValue, 0.5);
        EXPECT_TRUE(dlg.isVisible());
        // Escape in this view opens Scale too (cancelled here); the dialog stays.
        auto cancel = orv_test::OnNextModal("501", [&](QWidget* scale) { Click(scale, 2); });
        // Escape would normally close a dialog; here it opens Scale, and rangeHigh staying 300
        // shows the cancel changed nothing.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &escape);
        Pump();
        EXPECT_EQ(cancel->Done(), 1u);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(props.chart->rangeHigh, 300.0);
    });
    EXPECT_TRUE(Command(view, res::ID_COLUMN_PROPERTIES));
    EXPECT_EQ(ran, 1);
}

TEST_F(TraitReportWindows, GeneticCorrelationOfHeightAndCholesterol) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Enabled(view, res::ID_GENETIC_CORRELATION));
    ran = 0;
    OnDialog([&](orv::CDialog& dlg) {
        auto& gc = dynamic_cast<orv::CGenCorrelDlg&>(dlg);
        EXPECT_EQ(gc.windowTitle(), "Genetic correlation");
        // Maps a list control to its traits' names: 1142 holds the available traits, 1094 the
        // chosen ones.
        auto names = [&](int id) {
            std::vector<std::string> out;
            for (const orv::TraitChar* t : gc.ListTraits(id)) out.push_back(t->m_strName);
            return out;
        };
        // Numeric traits only, alphabetically.
        EXPECT_EQ(names(1142), (std::vector<std::string>{"Cholesterol", "Height"}));
        EXPECT_TRUE(names(1094).empty());
        // Running with no chosen traits gives a message box instead of a report; m_boxes records
        // its text and caption.
        Click(&dlg, 1305);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Empty Traits List !"});
        EXPECT_EQ(m_boxes->Boxes().back().caption, "ORV");
        Click(&dlg, 1127);  // ">" with nothing current moves the first
        EXPECT_EQ(names(1094), std::vector<std::string>{"Cholesterol"});
        // 1128 moves the chosen trait back, and 1130 then moves all available traits, emptying
        // 1142.
        Click(&dlg, 1128);
        EXPECT_EQ(names(1142), (std::vector<std::string>{"Cholesterol", "Height"}));
        Click(&dlg, 1130);
        EXPECT_EQ(names(1094), (std::vector<std::string>{"Cholesterol", "Height"}));
        EXPECT_TRUE(names(1142).empty());
        Click(&dlg, 1305);
        // The report starts with a header row of the chosen trait names and then the Correl row.
        EXPECT_EQ(gc.reportText.rfind("\r\n\tCholesterol\tHeight\t\r\nCorrel\t", 0), 0u) << gc.reportText;
        EXPECT_NE(gc.reportText.find("____________________\r\nSignificance\r\n\t"), std::string::npos);
        gc.resize(520, 520);
        Pump();
        // right() and bottom() are the last pixels inside the box, so 509 in a 520-wide dialog
        // leaves 10 pixels to each edge after the resize.
        const QRect box = dlg.findChild<QWidget*>("1304")->geometry();
        EXPECT_EQ(box.right(), 520 - 11);
        EXPECT_EQ(box.bottom(), 520 - 11);
        Shoot(&dlg, "genetic_correlation_dlg.png");
        // 1129 removes every chosen trait, leaving 1094 empty.
        Click(&dlg, 1129);
        EXPECT_TRUE(names(1094).empty());
        orv::ClearHelpRequests();
        dlg.OnHelpInfo();
        EXPECT_EQ(orv::HelpRequests().back().context, 131619u);
    });
    EXPECT_TRUE(Command(view, res::ID_GENETIC_CORRELATION));
    EXPECT_EQ(ran, 1);
}

TEST_F(TraitReportWindows, TraitFromATextFile) {
    orv::CVesku1View* view = OpenExample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    EXPECT_TRUE(Enabled(view, res::ID_ADD_TRAIT_FROM_TEXT));
    const std::string path = m_dir.filePath("weights.txt").toStdString();
    // One line for the first individual: its pedigree code, its individual code and the value
    // 71.5, tab-separated.
    std::ofstream(path) << doc->indList[0]->GetPedigreeCode() << "\t" << doc->indList[0]->GetIndividualCode()
                        << "\t71.5\n";
    const size_t traits = doc->traitList.size();
    // The expected name is built before the command because adding a trait can advance
    // m_nNextTraitKey; with key 7 it is "Tr7".
    const std::string name = "Tr" + std::to_string(doc->m_nNextTraitKey);
    orv::ScriptedFileDialogs files;
    // No answer is queued yet, so the file request is cancelled; the recorded request shows an
    // open dialog with two filters.
    Command(view, res::ID_ADD_TRAIT_FROM_TEXT);  // cancelled: nothing
    EXPECT_EQ(doc->traitList.size(), traits);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_TRUE(files.Requests()[0].open);
    EXPECT_EQ(files.Requests()[0].filters.size(), 2u);
    // Answer queues the path for the next file request, so the second command reads the written
    // file.
    files.Answer(path);
    Command(view, res::ID_ADD_TRAIT_FROM_TEXT);
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    EXPECT_EQ(doc->traitList.back()->m_strName, name);
    EXPECT_EQ(doc->traitList.back()->m_strOrigin, path);
    // Row 0 of the new trait's real column holds the first individual's value.
    EXPECT_EQ(doc->pxmas[static_cast<size_t>(doc->traitList.back()->m_nSlot)][0], 71.5f);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(TraitReportWindows, CommandsAreGreyedWithoutWhatTheyNeed) {
    ASSERT_TRUE(Start());
    // The setup lambda adds nothing, so the sample lacks what the three commands need.
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(view, res::ID_VIEW_STATISTICS));
    EXPECT_FALSE(Enabled(view, res::ID_ADD_TRAIT_FROM_TEXT));
    EXPECT_FALSE(Enabled(view, res::ID_GENETIC_CORRELATION));
    // ColMenu/Properties has no rule; without a selected trait its dialog ends as it opens.
    EXPECT_TRUE(Command(view, res::ID_COLUMN_PROPERTIES));
}

}  // namespace
