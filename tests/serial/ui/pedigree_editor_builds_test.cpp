// The pedigree editor through Serial/Pedigrees/Construct of an empty sample window, driven by
// the mouse and the dialog's buttons: what the pedigree builder refuses (a 16th child of a
// family, a 16th family) is refused while it is drawn, so OK builds every drawing it takes;
// and after a deletion the drawing shows the member numbers "Add" gives.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>

#include "app/vesku1view.h"
#include "framework/ui/modalrunner.h"
#include "res/resource.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigree_canvas.h"
#include "serial/ui/pedigreecanvaswidget.h"
#include "serial/ui/pedigreestructdlg.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv;
using Dlg = CPedigreeStructDlg;

class PedigreeEditorBuilds : public StartedAppTest {
protected:
    // Serial/Pedigrees/Construct as the menu sends it: through the main frame to the active
    // sample window, which enables it.
    void Construct(CVesku1View* view) {
        ASSERT_EQ(Frame()->GetActiveDocument(), view->GetDocument());
        ASSERT_TRUE(Frame()->QueryCommandUI(res::ID_PEDIGREES_CONSTRUCT).m_bEnabled);
        Frame()->OnCommand(res::ID_PEDIGREES_CONSTRUCT);
    }
};

// A mouse event on the canvas at the centre of grid cell (col, gen).
void Mouse(Dlg& dlg, QEvent::Type type, Qt::MouseButton button, int col, int gen, Qt::KeyboardModifiers mods = {}) {
    CPedigreeCanvasWidget* w = dlg.CanvasWidget();
    const CPedigreeCanvas& c = dlg.Canvas();
    const QPointF at((col + 0.5) * c.cellWidth, (gen + 0.5) * c.cellHeight);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, button, mods);
    QCoreApplication::sendEvent(w, &e);
}

// A left double click on the family node (an offspring, as a user adds one).
void DoubleClickFamily(Dlg& dlg, int family) {
    const CanvasFamily& f = dlg.Canvas().families[family];
    const int col = f.col, gen = f.gen;
    Mouse(dlg, QEvent::MouseButtonPress, Qt::LeftButton, col, gen);
    Mouse(dlg, QEvent::MouseButtonRelease, Qt::LeftButton, col, gen);
    Mouse(dlg, QEvent::MouseButtonDblClick, Qt::LeftButton, col, gen);
    Mouse(dlg, QEvent::MouseButtonRelease, Qt::LeftButton, col, gen);
}

// A left click on a member, as a user selects it.
void ClickMember(Dlg& dlg, int member) {
    const CanvasMember& m = dlg.Canvas().members[member];
    const int col = m.col, gen = m.gen;
    Mouse(dlg, QEvent::MouseButtonPress, Qt::LeftButton, col, gen);
    Mouse(dlg, QEvent::MouseButtonRelease, Qt::LeftButton, col, gen);
}

// A left click on a family node, as a user selects it.
void ClickFamily(Dlg& dlg, int family) {
    const CanvasFamily& f = dlg.Canvas().families[family];
    const int col = f.col, gen = f.gen;
    Mouse(dlg, QEvent::MouseButtonPress, Qt::LeftButton, col, gen);
    Mouse(dlg, QEvent::MouseButtonRelease, Qt::LeftButton, col, gen);
}

// A click on one of the shown dialog's buttons.
void ClickButton(Dlg& dlg, int id) {
    auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible()) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    const QPointF at = QRectF(b->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, b->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &e);
    }
}

int Count(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// A user double-clicks the family 40 times (one son is there), then marries the youngest member again and
// again: the 16th child and the 16th family are refused with the editor's own box, the
// drawing keeps what it has, and OK builds the sample from it without a refusal.
TEST_F(PedigreeEditorBuilds, WhatTheBuilderRefusesIsRefusedWhileDrawing) {
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(route == 0 ? "children" : "families");
        CVesku1View* view = OpenSample([](CVesku1Doc&) {});
        ASSERT_NE(view, nullptr);
        CVesku1Doc* doc = view->GetDocument();
        int members = 0, families = 0, sibs = 0;
        m_boxes->Clear();
        SetModalRunner<Dlg>([&](Dlg& dlg) -> int {
            dlg.Create(nullptr, true);
            dlg.resize(700, 520);
            Pump();
            // The first route's sample is open now: the dialog offers it; the user draws.
            if (dlg.m_nMode == 0) {
                dlg.CheckDlgButton(Dlg::IDC_CONSTRUCT, 1);
                dlg.SendCommand(Dlg::IDC_CONSTRUCT);
            }
            EXPECT_EQ(dlg.m_nMode, 1);
            if (route == 0) {
                for (int k = 0; k < 40; ++k) DoubleClickFamily(dlg, 0);
            } else {
                for (int k = 0; k < 20; ++k) {
                    ClickMember(dlg, dlg.Canvas().memberCount - 1);
                    ClickButton(dlg, Dlg::IDC_ADD_SPOUSE);
                }
            }
            const CPedigreeCanvas& c = dlg.Canvas();
            members = c.memberCount;
            families = c.familyCount;
            for (int f = 0; f < c.familyCount; ++f) sibs = std::max(sibs, c.families[f].childCount);
            dlg.SetDlgItemText(Dlg::IDC_INDEX, "2");
            ClickButton(dlg, Dlg::IDC_ADD);
            ClickButton(dlg, IDOK);
            return dlg.result();
        });
        Construct(view);
        Pump();
        const std::vector<std::string> texts = m_boxes->Texts();
        if (route == 0) {
            // Two parents and their 15 children; the other 26 double clicks each said no.
            EXPECT_EQ(sibs, 15);
            EXPECT_EQ(members, 17);
            EXPECT_EQ(families, 1);
            EXPECT_EQ(Count(texts, "Too many members !"), 26);
        } else {
            // Fifteen families: the start family and 14 marriages with a son each.
            EXPECT_EQ(families, 15);
            EXPECT_EQ(members, 3 + 14 * 2);
            EXPECT_EQ(Count(texts, "Too many members !"), 6);
        }
        EXPECT_EQ(static_cast<int>(texts.size()), Count(texts, "Too many members !"));
        // The sample holds the two copies, built.
        ASSERT_EQ(doc->m_nIndividuals, 2 * members);
        ASSERT_TRUE(doc->Work_Array);
        EXPECT_EQ(doc->Work_Array->m_nError, 0);
        EXPECT_EQ(doc->Work_Array->m_nPedigrees, 2);
        EXPECT_EQ(doc->sampleList.size(), 2u);
    }
}

// Three sons; the middle one deleted with Shift and a right click: the members close up and
// the labels are their new numbers, the ones "Add" writes as their codes.
TEST_F(PedigreeEditorBuilds, AfterADeleteTheDrawingShowsTheNewMemberNumbers) {
    CVesku1View* view = OpenSample([](CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    std::vector<std::string> before, after, written;
    SetModalRunner<Dlg>([&](Dlg& dlg) -> int {
        dlg.Create(nullptr, true);
        dlg.resize(700, 520);
        Pump();
        ClickFamily(dlg, 0);
        ClickButton(dlg, Dlg::IDC_ADD_OFFSPRING);
        DoubleClickFamily(dlg, 0);
        const CPedigreeCanvas& c = dlg.Canvas();
        EXPECT_EQ(c.memberCount, 5);
        for (int i = 0; i < c.memberCount; ++i) before.push_back(c.members[i].name);
        // Member 4 (index 3), the second son: a child among sibs, so it goes.
        const int col = c.members[3].col, gen = c.members[3].gen;
        Mouse(dlg, QEvent::MouseButtonPress, Qt::RightButton, col, gen, Qt::ShiftModifier);
        EXPECT_EQ(c.memberCount, 4);
        for (int i = 0; i < c.memberCount; ++i) after.push_back(c.members[i].name);
        dlg.SetDlgItemText(Dlg::IDC_INDEX, "1");
        ClickButton(dlg, Dlg::IDC_ADD);
        for (const auto& ind : dlg.m_individuals) written.push_back(ind->GetIndividualCode());
        ClickButton(dlg, IDOK);
        return dlg.result();
    });
    Construct(view);
    EXPECT_EQ(before, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(after, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(written, after);
    EXPECT_EQ(doc->m_nIndividuals, 4);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
