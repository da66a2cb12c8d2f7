// Dialogs built in code: controls by id, data exchange on OK, notifications, modeless.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "framework/core/msgbox.h"
#include "framework/ui/dialog.h"
#include "framework/ui/mdi.h"
#include "tests/common/qt_app.h"

namespace {

constexpr int IDC_COUNT = 1001, IDC_LEVEL = 1002, IDC_NAME = 1003, IDC_LOG = 1004, IDC_KIND = 1005,
              IDC_APPLY = 1006;

class SettingsDlg : public orv::CDialog {
    DECLARE_COMMAND_MAP()
public:
    SettingsDlg() : orv::CDialog(420) {}
    int32_t m_count = 3;
    float m_level = 0.05f;
    std::string m_name = "Run";
    int m_log = 1;
    int m_kind = 1;
    int changes = 0, applied = 0;

protected:
    void BuildDialog() override {
        SetWindowText("Run settings");
        AddStatic("Count", {10, 10, 80, 30});
        AddEdit(IDC_COUNT, {90, 10, 200, 30});
        AddEdit(IDC_LEVEL, {90, 40, 200, 60});
        AddEdit(IDC_NAME, {90, 70, 200, 90});
        AddCheck(IDC_LOG, "Log", {10, 100, 100, 120});
        QComboBox* kind = AddCombo(IDC_KIND, {10, 130, 100, 150});
        kind->addItems({"A", "B", "C"});
        AddButton(IDC_APPLY, "Apply", {10, 160, 80, 185});
        AddButton(orv::IDOK, "OK", {100, 160, 170, 185}, true);
        AddButton(orv::IDCANCEL, "Cancel", {180, 160, 250, 185});
        SetClientSize(260, 200);
    }
    void DoDataExchange(orv::CDataExchange* pDX) override {
        orv::DDX_Text(pDX, IDC_COUNT, m_count);
        orv::DDV_MinMaxInt(pDX, m_count, 1, 100);
        orv::DDX_Text(pDX, IDC_LEVEL, m_level);
        orv::DDX_Text(pDX, IDC_NAME, m_name);
        orv::DDX_Check(pDX, IDC_LOG, m_log);
        orv::DDX_CBIndex(pDX, IDC_KIND, m_kind);
    }
    void OnCountChanged() { ++changes; }
    void OnApply() { ++applied; }
};
BEGIN_COMMAND_MAP(SettingsDlg, orv::CDialog)
    ON_EN_CHANGE(IDC_COUNT, OnCountChanged)
    ON_BN_CLICKED(IDC_APPLY, OnApply)
END_COMMAND_MAP()

QLineEdit* Edit(orv::CDialog& d, int id) { return qobject_cast<QLineEdit*>(d.GetDlgItem(id)); }

TEST(FwDialog, ModalDataExchangeOnOk) {
    orv_test::EnsureQtApp();
    orv::MessageBoxRecorder boxes;
    SettingsDlg dlg;
    int step = 0;
    // Steps run inside the dialog's own loop.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!dlg.isVisible()) return;
        switch (step++) {
            case 0:
                // Values arrived in the controls.
                EXPECT_EQ(Edit(dlg, IDC_COUNT)->text(), "3");
                EXPECT_EQ(Edit(dlg, IDC_LEVEL)->text(), "0.05");
                EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_LOG), 1);
                Edit(dlg, IDC_COUNT)->setText("many");
                qobject_cast<QPushButton*>(dlg.GetDlgItem(orv::IDOK))->click();
                break;
            case 1:
                // Refused: the message, the dialog still open, the field focused.
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter an integer."});
                EXPECT_TRUE(dlg.isVisible());
                Edit(dlg, IDC_COUNT)->setText("250");
                qobject_cast<QPushButton*>(dlg.GetDlgItem(orv::IDOK))->click();
                break;
            case 2:
                EXPECT_EQ(boxes.Texts().back(), "Please enter an integer between 1 and 100.");
                Edit(dlg, IDC_COUNT)->setText(" 42 ");
                Edit(dlg, IDC_LEVEL)->setText("1e-3");
                Edit(dlg, IDC_NAME)->setText("Second run");
                qobject_cast<QCheckBox*>(dlg.GetDlgItem(IDC_LOG))->setChecked(false);
                qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_APPLY))->click();
                qobject_cast<QPushButton*>(dlg.GetDlgItem(orv::IDOK))->click();
                break;
            default: break;
        }
    });
    timer.start();
    EXPECT_EQ(dlg.DoModal(), orv::IDOK);
    EXPECT_EQ(dlg.m_count, 42);
    EXPECT_EQ(dlg.m_level, 1e-3f);
    EXPECT_EQ(dlg.m_name, "Second run");
    EXPECT_EQ(dlg.m_log, 0);
    EXPECT_EQ(dlg.m_kind, 1);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_GE(dlg.changes, 3);
    EXPECT_EQ(dlg.windowTitle(), "Run settings");
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST(FwDialog, CancelAndModeless) {
    orv_test::EnsureQtApp();
    QWidget owner;
    auto* dlg = new SettingsDlg;
    ASSERT_TRUE(dlg->Create(&owner, false));
    EXPECT_TRUE(dlg->IsModeless());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->parent(), &owner);  // owned by its window
    EXPECT_EQ(Edit(*dlg, IDC_NAME)->text(), "Run");
    dlg->show();
    Edit(*dlg, IDC_NAME)->setText("changed");
    EXPECT_TRUE(dlg->SendCommand(orv::IDCANCEL));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->m_name, "Run");  // Cancel takes nothing
    EXPECT_EQ(dlg->result(), orv::IDCANCEL);
    EXPECT_FALSE(dlg->SendCommand(4711));  // no handler
}

// A dialog that finds nothing to show ends itself while it initialises.
class SelfEndingDlg : public orv::CDialog {
public:
    explicit SelfEndingDlg(bool keepsFocus) : orv::CDialog(421), m_keepsFocus(keepsFocus) {}

protected:
    bool OnInitDialog() override {
        EndDialog(7);
        return m_keepsFocus;
    }

private:
    bool m_keepsFocus;
};

TEST(FwDialog, DialogEndedDuringInitialisationNeverRuns) {
    orv_test::EnsureQtApp();
    // A dialog loop would wait here for ever: DoModal must return the value at once.
    for (bool keepsFocus : {true, false}) {
        SelfEndingDlg dlg(keepsFocus);
        EXPECT_EQ(dlg.DoModal(), 7) << keepsFocus;
        EXPECT_FALSE(dlg.isVisible()) << keepsFocus;
    }
}

TEST(FwDialog, WorkerWritesIntoControls) {
    orv_test::EnsureQtApp();
    QWidget owner;
    auto* dlg = new SettingsDlg;
    dlg->Create(&owner, true);
    int changesBefore = dlg->changes;
    std::atomic<bool> done{false};
    std::string readBack;
    std::thread worker([&] {
        // What a progress callback does after each iteration.
        dlg->SetDlgItemText(IDC_NAME, "Iteration 7: -1234.5");
        dlg->SetDlgItemInt(IDC_COUNT, 7);
        readBack = dlg->GetDlgItemText(IDC_NAME);
        done = true;
    });
    EXPECT_TRUE(orv_test::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(readBack, "Iteration 7: -1234.5");
    EXPECT_EQ(Edit(*dlg, IDC_COUNT)->text(), "7");
    EXPECT_EQ(dlg->changes, changesBefore + 1);  // the edit's change notification ran on the UI thread
}

// Records the thread that delivers each focus-in of the object it watches.
class FocusThreadFilter : public QObject {
public:
    std::vector<QThread*> threads;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) threads.push_back(QThread::currentThread());
        return false;
    }
};

TEST(FwDialog, WorkerDataExchangeFailureFocusesOnTheUiThread) {
    // A check that fails on a worker thread shows its message and puts the focus on the
    // bad field; the widgets are touched by the UI thread only.
    orv_test::EnsureQtApp();
    orv::MessageBoxRecorder boxes;
    QWidget owner;
    auto* dlg = new SettingsDlg;
    dlg->Create(&owner, true);
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return dlg->isActiveWindow(); }));
    Edit(*dlg, IDC_NAME)->setFocus();
    FocusThreadFilter filter;
    Edit(*dlg, IDC_COUNT)->installEventFilter(&filter);
    Edit(*dlg, IDC_COUNT)->setText("many");
    std::atomic<bool> done{false}, ok{true};
    std::thread worker([&] {
        ok = dlg->UpdateData(true);
        done = true;
    });
    EXPECT_TRUE(orv_test::PumpUntil([&] { return done.load(); }));
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ok.load());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(dlg->m_count, 3);
    ASSERT_FALSE(filter.threads.empty());
    for (QThread* t : filter.threads) EXPECT_EQ(t, qApp->thread());
}

// The context menu of a table takes its states from the route of its owner.
class MenuOwner : public orv::CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    int ran = 0;
    void OnDelete() { ++ran; }
    void OnUpdateAdjust(orv::CCmdUI* ui) { ui->Enable(false); }
    void OnAdjust() {}
};
BEGIN_COMMAND_MAP(MenuOwner, orv::CCmdTarget)
    ON_COMMAND(32850, OnDelete)
    ON_COMMAND(32871, OnAdjust)
    ON_UPDATE_COMMAND_UI(32871, OnUpdateAdjust)
END_COMMAND_MAP()

TEST(FwDialog, ContextMenuStates) {
    orv_test::EnsureQtApp();
    MenuOwner owner;
    std::unique_ptr<QMenu> menu(orv::BuildPopupMenu(
        {orv::MenuCommand(32850, "Delete"), orv::MenuSeparator(), orv::MenuCommand(32871, "Adjustment"),
         orv::MenuCommand(32876, "Print")},
        &owner));
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());  // its update handler
    EXPECT_FALSE(items[3]->isEnabled());  // nobody handles it
}

// Menu texts may carry names as the sample file stores them (Windows-1252 bytes), from
// the table or from an update handler; they show as the sheet shows them.
class NamingOwner : public orv::CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    void OnDelete() {}
    void OnUpdateDelete(orv::CCmdUI* ui) { ui->SetText("Delete Gr\xf6\xdf" "e"); }
};
BEGIN_COMMAND_MAP(NamingOwner, orv::CCmdTarget)
    ON_COMMAND(32850, OnDelete)
    ON_UPDATE_COMMAND_UI(32850, OnUpdateDelete)
END_COMMAND_MAP()

TEST(FwDialog, MenuTextsShowStoredBytes) {
    orv_test::EnsureQtApp();
    NamingOwner owner;
    std::unique_ptr<QMenu> menu(orv::BuildPopupMenu(
        {orv::MenuCommand(32850, "Delete"), orv::MenuPopup("Trait \xc4", {orv::MenuCommand(32871, "\xe9t\xe9")})},
        &owner));
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("Delete Gr\u00f6\u00dfe"));
    ASSERT_NE(items[1]->menu(), nullptr);
    EXPECT_EQ(items[1]->menu()->title(), QString::fromUtf8("Trait \u00c4"));
    EXPECT_EQ(items[1]->menu()->actions().value(0)->text(), QString::fromUtf8("\u00e9t\u00e9"));
}

// A context menu's command may take down the window the menu was shown over (a pane
// whose menu closes it): the menu must be gone by then, not deleted a second time.
class ClosingOwner : public orv::CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    QWidget* window = nullptr;
    void OnClose() {
        delete window;
        window = nullptr;
    }
};
BEGIN_COMMAND_MAP(ClosingOwner, orv::CCmdTarget)
    ON_COMMAND(57602, OnClose)
END_COMMAND_MAP()

TEST(FwDialog, ContextMenuCommandMayCloseItsWindow) {
    orv_test::EnsureQtApp();
    ClosingOwner owner;
    owner.window = new QWidget;
    owner.window->show();
    QTimer::singleShot(50, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr) return;
        popup->setActiveAction(popup->actions().value(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &enter);
    });
    uint32_t chosen = orv::TrackPopupMenu({orv::MenuCommand(57602, "Close")}, QPoint(10, 10), &owner, owner.window);
    EXPECT_EQ(chosen, 57602u);
    EXPECT_EQ(owner.window, nullptr);
}

}  // namespace
