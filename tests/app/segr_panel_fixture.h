// The segregation window played as a user plays it: the main frame shown and active, the
// mouse on the frame's window at a panel cell or a button, keys into the focused widget.
// Helpers to press a button, pick a combo's item by its first letter, type a number into a
// panel cell, open a row's constraint menu and take an item, and release a constraint.
#pragma once
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <string>

#include "framework/core/missing.h"
#include "framework/ui/modalrunner.h"
#include "results/ui/savetabledlg.h"
#include "segr_fixture.h"

namespace orv_apptest {

class SegrPanelTest : public SegrTest {
protected:
    void SetUp() override {
        SegrTest::SetUp();
        Frame()->resize(1280, 960);
        Frame()->show();
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        orv::ClearModalRunners();
        SegrTest::TearDown();
    }

    // Save in Table as the user plays it: the dialog shown, its Save pressed once to propose
    // a table and once more to keep the variant there. m_saveDialogs counts the dialogs.
    void PlaySaveDialog() {
        orv::SetModalRunner<orv::CSaveTableDlg>([this](orv::CSaveTableDlg& box) {
            ++m_saveDialogs;
            box.Create(Frame(), true);
            auto* save = box.findChild<QPushButton*>(QString::number(orv::savetable_ids::kSave));
            if (save == nullptr) return orv::IDCANCEL;
            QTest::mouseClick(save, Qt::LeftButton);
            if (box.isVisible()) QTest::mouseClick(save, Qt::LeftButton);
            return box.Logic().m_bClosed ? orv::IDOK : orv::IDCANCEL;
        });
    }
    int m_saveDialogs = 0;
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(' ');
        const size_t b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    }

    // A click where a widget shows, delivered to its top-level window (Qt hands it to the
    // widget that lies there).
    static void ClickAt(QWidget* w, QPoint at) {
        QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), at));
    }
    static void ClickButton(orv::CSegrModelDlg* dlg, int id) {
        auto* b = dlg->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static bool ButtonEnabled(orv::CSegrModelDlg* dlg, int id) {
        auto* b = dlg->findChild<QPushButton*>(QString::number(id));
        return b != nullptr && b->isEnabled();
    }
    // The item of the combo that begins with the typed letter, chosen from the keyboard.
    static void ChooseByKey(orv::CSegrModelDlg* dlg, int id, char letter) {
        auto* c = dlg->findChild<QComboBox*>(QString::number(id));
        ASSERT_NE(c, nullptr) << id;
        c->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(c, letter);
        QApplication::processEvents();
    }
    static std::string ComboText(orv::CSegrModelDlg* dlg, int id) {
        auto* c = dlg->findChild<QComboBox*>(QString::number(id));
        return c != nullptr ? c->currentText().toStdString() : std::string();
    }

    // Panel points: a row's symbol half, its "Con." half, its value cell.
    static QPoint SymbolPoint(const orv::CParamTableDlg& p, int row) {
        const orv::CRect r = p.CellRect(p.m_rows[row].position, 1);
        return QPoint(orv::CParamTable::kFirstColumnWidth / 4, r.top + r.Height() / 2);
    }
    static QPoint ConstraintPoint(const orv::CParamTableDlg& p, int row) {
        const orv::CRect r = p.CellRect(p.m_rows[row].position, 1);
        return QPoint(3 * orv::CParamTable::kFirstColumnWidth / 4, r.top + r.Height() / 2);
    }
    static QPoint ValuePoint(const orv::CParamTableDlg& p, int row) {
        const orv::CRect r = p.CellRect(p.m_rows[row].position, 1);
        return QPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
    // A free row whose value cell shows and takes a click.
    static int EditableRow(const orv::CParamTableDlg& p) {
        for (int pos = 0; pos < p.ShownCount(); ++pos) {
            const int row = p.RowAt(pos);
            const orv::ParamRow& r = p.m_rows[static_cast<size_t>(row)];
            if (r.held != 0 || orv::IsMissing(r.value) || p.CellRect(pos, 1).top < orv::CParamTable::kFirstRowTop)
                continue;
            if (p.window()->childAt(p.mapTo(p.window(), ValuePoint(p, row))) == &p) return row;
        }
        return -1;
    }
    // Clicks the row's value, replaces the text by the typed one and ends the edit with Enter.
    static void TypeValue(orv::CParamTableDlg* p, int row, const char* text) {
        ClickAt(p, ValuePoint(*p, row));
        ASSERT_TRUE(p->Edit()->isVisible()) << "row " << row;
        ASSERT_EQ(QApplication::focusWidget(), p->Edit()) << "row " << row;
        QTest::keyClick(p->Edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(p->Edit(), text);
        QTest::keyClick(p->Edit(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // Empties the focused editor as a user does and types the text key by key.
    static void TypeKeys(const std::string& text) {
        QWidget* edit = QApplication::focusWidget();
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    // Opens the row's constraint menu with a click on its symbol and clicks item (0-based).
    static void ChooseConstraint(orv::CParamTableDlg* p, int row, int item) {
        ClickAt(p, SymbolPoint(*p, row));
        QPointer<orv::CParamMenu> menu = p->Menu();
        ASSERT_FALSE(menu.isNull()) << "row " << row;
        ASSERT_TRUE(menu->isVisible()) << "row " << row;
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(orv::CParamMenu::kItemWidth / 2,
                                 orv::CParamMenu::kItemHeight * item + orv::CParamMenu::kItemHeight / 2));
        QApplication::processEvents();
    }
    // A click on the row's "Con." half.
    static void Release(orv::CParamTableDlg* p, int row) { ClickAt(p, ConstraintPoint(*p, row)); }
};

}  // namespace orv_apptest
