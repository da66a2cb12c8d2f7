// The active document window stays with the document the user works on. A run set keeps the
// Simulation window in front from its dialog to its last box, although its first value
// changes the window's display while the main frame waits for its activation (the field
// with the keys is hidden then, and the frame would give the keys to the first field of the
// program's first window). A window that closes hands the front to another window of its
// own document when one is open, not to the window of another document activated last: a
// model window closed by Serial/Add analysis gives it back to its Simulation, so the next
// Save saves the study.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/childgraph.h"
#include "app/ldgraph.h"
#include "app/newcurvedlg.h"
#include "app/tablereruns.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/services.h"
#include "models/ui/childbutton.h"
#include "models/ui/bivarframe.h"
#include "models/ui/segrmodeldlg.h"
#include "models/ui/tabdiagram.h"
#include "results/archtables.h"
#include "results/tablecommands.h"
#include "results/ui/childtable.h"
#include "sample/charcode.h"
#include "simul/ldgraphlayout.h"
#include "simul/markersetdoc.h"
#include "tests/app/main_frame_keys.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;
using orv_apptest::Pump;

class ActiveWindowStaysWithItsDocument : public RunSetWindowTest {
protected:
    void TearDown() override {
        if (m_realBoxes) SetMessageBoxHandler(m_previousBoxes);
        RunSetWindowTest::TearDown();
    }
    // A real press on the window's title bar, as the user chooses a window with the mouse.
    void ClickTitleBar(QWidget* window) {
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, 6));
        Pump();
    }
    bool FrameHasTheKeys() const { return orv_apptest::FrameHasTheKeys(Frame()); }
    QAction* MenuItem(uint32_t id) const { return orv_apptest::MenuItem(Frame(), id); }
    // Another document, a copy of markers.smp, opened: its window comes to the front.
    struct OtherDocument {
        std::string path;
        CVesku1Doc* doc = nullptr;
        CMDIChildWnd* frame = nullptr;  // the window in front once it opened
    };
    OtherDocument OpenOtherDocument() {
        OtherDocument other;
        other.path = orv_test::ExampleCopy("markers.smp");
        other.doc = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(other.path));
        Pump();
        other.frame = Frame()->MDIGetActive();
        return other;
    }
    std::string Title(const QWidget* w) const { return w != nullptr ? w->windowTitle().toStdString() : "none"; }
    std::string ActiveTitle() const { return Title(Frame()->MDIGetActive()); }
    // The program's real boxes from here on (the test closes them).
    void RealBoxes() {
        m_previousBoxes = SetMessageBoxHandler(&ShowQtMessageBox);
        m_realBoxes = true;
    }
    static void SetOld(const std::string& path) {
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
    static bool Untouched(const std::string& path, std::filesystem::file_time_type before) {
        return std::filesystem::last_write_time(path) == before;
    }

    void RunSetInFront(const char* initial, const char* final, const char* step, const std::string& lastBox,
                       const std::string& file);

    MessageBoxHandler m_previousBoxes;
    bool m_realBoxes = false;
};

// ---- A run set

// The user opened a sample, then the study above it; shows the run panel (Serial/Run with no
// iteration), types the iterations into the panel and chooses Serial/Run Set, fills in the
// dialog and presses Enter. Every window the workspace activated from then on, the window in
// front when each box shows and after it closed, and the window at the end are the
// Simulation window, with the keys in it. lastBox: the box the set ends with; file: the file
// of the last value run, the window's title from then on.
void ActiveWindowStaysWithItsDocument::RunSetInFront(const char* initial, const char* final, const char* step,
                                                     const std::string& lastBox, const std::string& file) {
    auto* sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(serial_test::ExamplePath()));
    ASSERT_NE(sample, nullptr);
    Pump();
    CSimulView* view = OpenStudy();
    ASSERT_NE(view, nullptr);
    CMDIChildWnd* simFrame = view->GetParentFrame();
    ASSERT_NE(simFrame, nullptr);
    Frame()->show();
    Frame()->activateWindow();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), simFrame);

    QAction* run = MenuItem(res::ID_SERIAL_RUN);
    ASSERT_NE(run, nullptr);
    run->trigger();
    Pump();
    auto* edit = qobject_cast<QLineEdit*>(view->runPanel->GetDlgItem(CSimulRunDlg::IDC_ITERS_ADDED));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, "1");
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    // The windows the workspace activated, other than the Simulation window.
    std::vector<std::string> others;
    QObject watch;  // the watch ends with this case
    QObject::connect(Frame()->MdiArea(), &QMdiArea::subWindowActivated, &watch, [&others, simFrame](QMdiSubWindow* w) {
        if (w != nullptr && w != simFrame) others.push_back(w->windowTitle().toStdString());
    });
    RealBoxes();
    std::vector<std::string> boxes, frontAtBox, frontAfterBox;
    bool dialogShown = false, boxClosed = false;
    QPointer<CMessageBoxDialog> shownBox;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (boxClosed && modal == nullptr) {
            boxClosed = false;
            frontAfterBox.push_back(ActiveTitle());
        }
        if (auto* dlg = dynamic_cast<CSimulSetDlg*>(modal); dlg != nullptr && dlg->isVisible() && !dialogShown) {
            dialogShown = true;
            dlg->SetCurSel(CSimulSetDlg::IDC_PARAMETER, kSiblingCor);
            dlg->SendCommand(CSimulSetDlg::IDC_PARAMETER, CBN_SELCHANGE);
            dlg->SetControlText(CSimulSetDlg::IDC_INITIAL, initial);
            dlg->SetControlText(CSimulSetDlg::IDC_FINAL, final);
            dlg->SetControlText(CSimulSetDlg::IDC_STEP, step);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (auto* box = qobject_cast<CMessageBoxDialog*>(modal); box != nullptr && box->isVisible() && box != shownBox) {
            shownBox = box;
            boxes.push_back(box->text().toStdString());
            frontAtBox.push_back(ActiveTitle());
            boxClosed = true;
            box->Button(IDOK)->click();
        }
    });
    user.start();
    QAction* runSet = MenuItem(res::ID_SERIAL_RUN_SET);
    ASSERT_NE(runSet, nullptr);
    ASSERT_TRUE(runSet->isEnabled());
    runSet->trigger();
    ASSERT_TRUE(orv_test::PumpUntil([&] { return g_bSimulRunning.load() == 0 && !boxes.empty() && !boxClosed; }, 600000));
    Pump();
    user.stop();

    EXPECT_TRUE(dialogShown);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind(lastBox, 0), 0u) << boxes.back();
    const std::vector<std::string> simulation(boxes.size(), file);
    EXPECT_EQ(frontAtBox, simulation);
    EXPECT_EQ(frontAfterBox, simulation);
    EXPECT_TRUE(others.empty()) << others.front();
    EXPECT_EQ(Frame()->MDIGetActive(), simFrame);
    EXPECT_EQ(ActiveTitle(), file);
    EXPECT_NE(Frame()->windowTitle().toStdString().find(file), std::string::npos) << Frame()->windowTitle().toStdString();
    EXPECT_EQ(QApplication::activeWindow(), Frame());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && simFrame->isAncestorOf(focus))
        << (focus != nullptr ? Title(focus->window()) + " " + focus->metaObject()->className() : "no field");
}

// 0.2 runs; 0.4 is refused (sibships of four and more), so the set stops with 0.2's file.
TEST_F(ActiveWindowStaysWithItsDocument, RunSetStoppedAtAnImpossibleValue) {
    RunSetInFront("0.2", "0.5", "0.2", "The residual partial correlations", "study_P2_200.sim");
}

// 0 and 0.1 run; 0.2 is the final value, not run.
TEST_F(ActiveWindowStaysWithItsDocument, RunSetRunToItsEnd) {
    RunSetInFront("0", "0.2", "0.1", kMsgSimulationFinished, "study_P2_100.sim");
}

// ---- Closing a window

// Serial/Add analysis closes the study's model window. The user had gone to another
// document's window (markers.smp) and back to the model window before: the study's window
// comes to the front, and Ctrl+S saves the study, not the other document. The model window
// is a new model's (from the Analysis menu) or the study's own model's (a double click in
// the study's navigator), which first asks with a real box whether to add it as a new model.
TEST_F(ActiveWindowStaysWithItsDocument, SerialAddGivesTheFrontBackToTheStudy) {
    CSimulView* view = OpenStudy();
    ASSERT_NE(view, nullptr);
    CSimulDoc* study = view->GetSimulDoc();
    CMDIChildWnd* simFrame = view->GetParentFrame();
    const OtherDocument other = OpenOtherDocument();
    ASSERT_NE(other.doc, nullptr);
    ASSERT_NE(other.frame, simFrame);
    Frame()->show();
    Frame()->activateWindow();
    Pump();
    RealBoxes();
    std::vector<std::string> boxes;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CMessageBoxDialog*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        boxes.push_back(box->text().toStdString());
        // No: the study's model is replaced by the window's.
        box->Button(IDNO)->click();
    });
    user.start();

    for (const bool studysModel : {false, true}) {
        SCOPED_TRACE(studysModel ? "the study's model" : "a new model");
        boxes.clear();
        ClickTitleBar(simFrame);
        ASSERT_EQ(Frame()->MDIGetActive(), simFrame);
        const size_t models = study->computeModels.size();
        if (studysModel) {
            CSimulTree* tree = TreeOf(view);
            ASSERT_NE(tree, nullptr);
            QTreeWidgetItem* item = tree->ItemOf(tree->model.Find(study->computeModels.front().get()));
            ASSERT_NE(item, nullptr);
            tree->Tree()->scrollToItem(item);
            const QPoint at = tree->Tree()->visualItemRect(item).center();
            QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(tree->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QAction* segregation = MenuItem(res::ID_SEGREGATION_CONVENTIONAL);
            ASSERT_NE(segregation, nullptr);
            ASSERT_TRUE(segregation->isEnabled());
            segregation->trigger();
        }
        Pump();
        auto* model = dynamic_cast<CChildButton*>(Frame()->MDIGetActive());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetFrameDocument(), study);
        // To the other document's window and back.
        ClickTitleBar(other.frame);
        ASSERT_EQ(Frame()->MDIGetActive(), other.frame);
        ClickTitleBar(model);
        ASSERT_EQ(Frame()->MDIGetActive(), model);

        QAction* add = MenuItem(res::ID_SERIAL_ADD_ANALYSIS);
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        const QPointer<CChildButton> alive(model);
        add->trigger();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pump();
        ASSERT_TRUE(alive.isNull());
        EXPECT_EQ(boxes, studysModel ? std::vector<std::string>{"Add new model ?"} : std::vector<std::string>{});
        ASSERT_EQ(study->computeModels.size(), studysModel ? models : models + 1);
        EXPECT_TRUE(study->IsModified());
        EXPECT_EQ(Frame()->MDIGetActive(), simFrame) << ActiveTitle();
        EXPECT_EQ(Frame()->GetActiveDocument(), study);

        // Ctrl+S where the keys are: the study's file is written (with the added model); the
        // other file is not. (The study's file keeps its time: a file whose time changed
        // since the study wrote it counts as saved elsewhere, and Save would ask first.)
        SetOld(other.path);
        const auto studyBefore = std::filesystem::last_write_time(path);
        const auto otherBefore = std::filesystem::last_write_time(other.path);
        ASSERT_TRUE(FrameHasTheKeys());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        Pump();
        EXPECT_TRUE(Untouched(other.path, otherBefore));
        EXPECT_FALSE(Untouched(path, studyBefore));
        EXPECT_FALSE(study->IsModified());
        CSimulDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        EXPECT_EQ(saved.computeModels.size(), study->computeModels.size());
    }
}

// A document with two windows among other documents' windows: when the one in front closes,
// its document's other window comes to the front, though another document's window was
// activated after it; a window whose document has no other window leaves the front to the
// window activated last before it.
TEST_F(ActiveWindowStaysWithItsDocument, AClosingWindowHandsTheFrontToItsDocument) {
    CVesku1View* first = OpenSample([](CVesku1Doc& doc) { smptest::MakeTraitSample(doc); });
    ASSERT_NE(first, nullptr);
    CVesku1Doc* doc = first->GetDocument();
    CMDIChildWnd* one = first->GetParentFrame();
    CVesku1View* otherView = OpenSample([](CVesku1Doc& d) { smptest::MakeTraitSample(d); });
    ASSERT_NE(otherView, nullptr);
    otherView->GetDocument()->SetTitle("Other");
    CMDIChildWnd* other = otherView->GetParentFrame();
    Frame()->show();
    Frame()->activateWindow();
    ClickTitleBar(one);
    // Window/New Window: the document's second window.
    QAction* newWindow = MenuItem(57648);
    ASSERT_NE(newWindow, nullptr);
    newWindow->trigger();
    Pump();
    // The window goes (deleted later) once its close keys closed it.
    QPointer<CMDIChildWnd> two = Frame()->MDIGetActive();
    ASSERT_NE(two, one);
    ASSERT_EQ(two->GetFrameDocument(), doc);
    ClickTitleBar(other);
    ClickTitleBar(two);
    ASSERT_EQ(Frame()->MDIGetActive(), two);

    // Closed with its close keys.
    ASSERT_TRUE(FrameHasTheKeys());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    Pump();
    ASSERT_TRUE(two.isNull() || two->IsDestroying());
    EXPECT_EQ(Frame()->MDIGetActive(), one) << ActiveTitle();
    EXPECT_EQ(Frame()->GetActiveDocument(), doc);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && one->isAncestorOf(focus));

    // The document's last window: the other document's window, activated before it.
    ClickTitleBar(other);
    ClickTitleBar(one);
    ASSERT_TRUE(FrameHasTheKeys());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(Frame()->MDIGetActive(), other) << ActiveTitle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Windows of no view

// A results table window, a graph, a linkage-disequilibrium graph, the bivariate model window
// and a diagram show their document through no view of their own: they name the document they
// were opened on. The document's window, another document's window after it, then the window
// of no view in front, closed with its close keys: the front goes back to its document's
// window, not to the other document's window activated after it, and Ctrl+S there saves its
// document, not the other one.
TEST_F(ActiveWindowStaysWithItsDocument, AWindowOfNoViewHandsTheFrontToItsDocument) {
    // The sample of the window and its file: the bundled example, or a marker set made from
    // the small trait sample with LD tables of five markers on one chromosome.
    const auto example = [this](std::string& file) -> CVesku1Doc* {
        file = orv_test::ExampleCopy("example.smp");
        return dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(file));
    };
    const auto markerSet = [this](std::string& file) -> CVesku1Doc* {
        file = QDir(m_dir.path()).filePath("ld.set").toStdString();
        {
            CMarkerSetDoc set;
            smptest::MakeTraitSample(set);
            for (int k = 0; k < 5; ++k) {
                auto m = std::make_unique<CMarker>();
                m->m_strName = "rs" + std::to_string(k);
                m->m_strSecondName = "1";
                m->m_dPosition = 2.0 * k;
                set.markerList.push_back(std::move(m));
            }
            set.ldDepth = 2;
            set.ldDPrime.assign(set.LDRows(), std::vector<float>(2, 0.5f));
            set.ldRSquare = set.ldPValue = set.ldDPrime;
            set.ldRowsDone = static_cast<int32_t>(set.LDRows());
            if (!set.OnSaveDocument(file)) return nullptr;
        }
        return dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(file));
    };
    using Open = std::function<CMDIChildWnd*(CVesku1Doc&)>;
    const struct {
        const char* name;
        std::function<CVesku1Doc*(std::string&)> document;
        Open open;
    } windows[] = {
        {"results table", example,
         [](CVesku1Doc& doc) -> CMDIChildWnd* {
             auto t = std::make_unique<Arch_tables>();
             t->SetDocument(&doc);
             t->SetName("T1");
             t->SetTraitName("Height");
             Arch_tables* table = AppendTable(doc, std::move(t));
             table->m_variants.push_back(std::make_unique<Arch_column>());
             table->m_variants.back()->SetName("Mendelian");
             return OpenTableWindow(doc, table, CRect{0, 0, 600, 400});
         }},
        {"graph", example,
         [this](CVesku1Doc& doc) -> CMDIChildWnd* {
             // View/Curves/New: Height over Cholesterol.
             SetModalRunner<CNewCurveDlg>([](CNewCurveDlg& dlg) {
                 dlg.setModal(false);
                 dlg.Create(nullptr, false);
                 auto* y = qobject_cast<QComboBox*>(dlg.GetDlgItem(CNewCurveDlg::IDC_TRAIT));
                 auto* x = qobject_cast<QComboBox*>(dlg.GetDlgItem(CNewCurveDlg::IDC_COVARIATE));
                 y->setCurrentIndex(y->findText("Height"));
                 x->setCurrentIndex(x->findText("Cholesterol"));
                 dlg.SendCommand(IDOK);
                 return static_cast<int>(IDOK);
             });
             Frame()->OnCommand(res::ID_CURVES_NEW);
             Pump();
             ClearModalRunners();
             return doc.childWindows.empty() ? nullptr : dynamic_cast<CChildGraph*>(doc.childWindows.back());
         }},
        {"linkage-disequilibrium graph", markerSet,
         [](CVesku1Doc& doc) -> CMDIChildWnd* {
             auto* set = dynamic_cast<CMarkerSetDoc*>(&doc);
             if (set == nullptr || OpenLDGraphs(*set, kLDRSquare) != 1) return nullptr;
             Pump();
             return dynamic_cast<CLDGraph*>(doc.childWindows.back());
         }},
        {"bivariate model window", example,
         [](CVesku1Doc& doc) -> CMDIChildWnd* {
             dynamic_cast<CVesku1View*>(doc.m_pView)->OnCmdMsg(res::ID_BIVARIATE, CN_COMMAND, nullptr, nullptr);
             Pump();
             return doc.childWindows.empty() ? nullptr : dynamic_cast<CBivarFrameBase*>(doc.childWindows.back());
         }},
        {"diagram", example,
         [this](CVesku1Doc& doc) -> CMDIChildWnd* {
             DiagramFields f;
             f.title = "Table.1";
             f.traits = 2;
             f.names = {"Height", "Cholesterol"};
             f.shares = {0.4, 0.2};
             f.shareLabels = {"40.0%", "20.0%"};
             f.coefficients = {0.8, 0.3};
             f.coefficientTexts = {"  0.800 ", "  0.300 "};
             f.total = 0.6;
             f.totalLabel = "60.0%";
             return OpenTabDiagram(doc, f, Frame());
         }},
    };
    Frame()->show();
    Frame()->activateWindow();
    Pump();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        std::string file;
        CVesku1Doc* doc = w.document(file);
        ASSERT_NE(doc, nullptr);
        Pump();
        CMDIChildWnd* own = Frame()->MDIGetActive();
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->GetActiveDocument(), doc);
        const OtherDocument other = OpenOtherDocument();
        ASSERT_NE(other.doc, nullptr);
        ASSERT_NE(other.frame, own);

        ClickTitleBar(own);
        ASSERT_EQ(Frame()->MDIGetActive(), own);
        QPointer<CMDIChildWnd> window = w.open(*doc);
        ASSERT_FALSE(window.isNull());
        Pump();
        ClickTitleBar(other.frame);
        ASSERT_EQ(Frame()->MDIGetActive(), other.frame);
        window->showNormal();
        ClickTitleBar(window);
        ASSERT_EQ(Frame()->MDIGetActive(), window.data());

        ASSERT_TRUE(FrameHasTheKeys());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        Pump();
        ASSERT_TRUE(window.isNull() || window->IsDestroying());
        EXPECT_EQ(Frame()->MDIGetActive(), own) << ActiveTitle();
        EXPECT_EQ(Frame()->GetActiveDocument(), doc);

        // Ctrl+S where the keys are now saves the window's document.
        doc->SetModifiedFlag(true);
        other.doc->SetModifiedFlag(true);
        const auto before = std::filesystem::last_write_time(file);
        const auto otherBefore = std::filesystem::last_write_time(other.path);
        ASSERT_TRUE(FrameHasTheKeys());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        Pump();
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(other.doc->IsModified());
        EXPECT_FALSE(Untouched(file, before));
        EXPECT_TRUE(Untouched(other.path, otherBefore));

        // Nothing to ask about when the program ends.
        other.doc->SetModifiedFlag(false);
    }
}

}  // namespace
