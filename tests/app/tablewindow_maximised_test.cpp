// A results table opened while the windows are maximised: with a segregation window open
// maximised (Analysis/Segregation/Conventional), the user brings the sample window forward
// and double-clicks the table in its navigator. The table opens maximised like its siblings,
// with its window controls, and the other windows keep the MDI convention; a second double
// click on the same table brings the open window forward instead of opening another.
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTreeWidget>

#include "app/strviev.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "models/ui/childbutton.h"
#include "res/resource.h"
#include "sheet_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

class TableWindowMaximised : public SheetTest {
protected:
    // A segregation table of the trait sample with two variants.
    void AddTable(orv::CVesku1Doc& doc) {
        auto t = std::make_unique<orv::Arch_tables>();
        t->SetDocument(&doc);
        t->SetName("T1");
        t->SetTraitName("Height");
        t->SetCovariateText("Age");
        t->m_nType = 0;
        orv::Arch_tables& table = *orv::AppendTable(doc, std::move(t));
        for (const char* name : {"Mendelian", "Sporadic"}) {
            table.m_variants.push_back(std::make_unique<orv::Arch_column>());
            orv::Arch_column& v = *table.m_variants.back();
            v.SetName(name);
            v.m_links.fill(-1);
            v.m_estimate.fill(1);
            for (int r : {0, 2, 3, 4, 8, 9, 10}) v.m_rows[static_cast<size_t>(r)].position = 0;
            for (int i = 0; i < 30; ++i) v.m_values[static_cast<size_t>(i)] = 0.1 * (i + 1);
            v.m_fLogLikelihood = -1234.5f;
        }
    }
    orv::CSTrViev* TreeOf(orv::CVesku1View* view) {
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) return t;
        return nullptr;
    }
    static std::vector<orv::CChildTable*> Tables(orv::CVesku1Doc* doc) {
        std::vector<orv::CChildTable*> out;
        for (orv::CSampleChildWindow* c : doc->childWindows)
            if (auto* w = dynamic_cast<orv::CChildTable*>(c)) out.push_back(w);
        return out;
    }
    // A double click of the left button on the table's item, where the tree shows it.
    bool DoubleClickTable(orv::CSTrViev* tree, const std::string& name) {
        tree->BuildTree();
        const orv::NavNode* node = tree->m_model.root.Find(
            [&](const orv::NavNode& n) { return n.kind == orv::NavKind::Table && n.text == name; });
        QTreeWidgetItem* item = node != nullptr ? tree->ItemOf(node) : nullptr;
        if (item == nullptr) return false;
        tree->Tree()->scrollToItem(item);
        Pump();
        const QRect r = tree->Tree()->visualItemRect(item);
        if (r.isEmpty() || !tree->Tree()->viewport()->isVisible()) return false;
        QWidget* vp = tree->Tree()->viewport();
        const QPointF at = r.center();
        const QPointF global = vp->mapToGlobal(at);
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        Pump();
        return true;
    }
    QRect Client() const { return Frame()->MdiArea()->viewport()->rect(); }
    void Shot(const char* name) {
        Pump();
        const QImage shot = Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(orv_test::NotBlank(shot));
        EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name));
    }
};

TEST_F(TableWindowMaximised, OpensMaximisedAmongMaximisedWindowsAndOnce) {
    Frame()->showNormal();
    Frame()->resize(1100, 760);
    Pump();
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    AddTable(*doc);
    orv::CMDIChildWnd* sample = view->GetParentFrame();

    // A segregation window as the menu opens it: maximised.
    ASSERT_TRUE(Frame()->QueryCommandUI(res::ID_SEGREGATION_CONVENTIONAL).m_bEnabled);
    ASSERT_TRUE(Frame()->OnCommand(res::ID_SEGREGATION_CONVENTIONAL));
    Pump();
    auto* model = dynamic_cast<orv::CChildButton*>(doc->childWindows.back());
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->isMaximized());

    // The sample window brought forward (as the Window menu does) is maximised in its turn.
    sample->MDIActivate();
    Pump();
    ASSERT_EQ(Frame()->MDIGetActive(), sample);
    EXPECT_TRUE(sample->isMaximized());

    orv::CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    const int counted = doc->m_nModelWindows;
    ASSERT_TRUE(DoubleClickTable(tree, "T1"));
    std::vector<orv::CChildTable*> tables = Tables(doc);
    ASSERT_EQ(tables.size(), 1u);
    orv::CChildTable* table = tables[0];
    EXPECT_EQ(doc->m_nModelWindows, counted + 1);
    // Active, maximised over the whole client like the window before it, its grid shown.
    EXPECT_EQ(Frame()->MDIGetActive(), table);
    EXPECT_TRUE(table->isMaximized());
    EXPECT_EQ(table->geometry(), Client());
    EXPECT_TRUE(table->Canvas()->isVisible());
    EXPECT_GT(table->Canvas()->height(), Client().height() / 2);
    // Its window controls are the menu bar's, as a maximised window's are.
    EXPECT_NE(Frame()->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    Shot("table_maximised.png");

    // The siblings keep the convention: the one brought forward is maximised over the client.
    model->MDIActivate();
    Pump();
    EXPECT_TRUE(model->isMaximized());
    EXPECT_EQ(model->geometry(), Client());
    sample->MDIActivate();
    Pump();
    EXPECT_TRUE(sample->isMaximized());

    // A second double click on the same table brings the open window forward.
    ASSERT_TRUE(DoubleClickTable(tree, "T1"));
    tables = Tables(doc);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0], table);
    EXPECT_EQ(doc->m_nModelWindows, counted + 1);
    EXPECT_EQ(Frame()->MDIGetActive(), table);
    EXPECT_TRUE(table->isMaximized());

    // Restored, the table takes the place its grid asks for, with its title bar, inside the client.
    table->showNormal();
    Pump();
    EXPECT_FALSE(table->isMaximized());
    EXPECT_TRUE(Client().contains(table->geometry()));
    EXPECT_LT(table->geometry().height(), Client().height());
    EXPECT_GT(table->geometry().height() - table->widget()->height(), 10);  // the title bar
    Shot("table_restored.png");
}

TEST_F(TableWindowMaximised, OpensRestoredAtItsPlaceWhenTheWindowsAreNot) {
    Frame()->showNormal();
    Frame()->resize(1100, 760);
    Pump();
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    AddTable(*doc);
    view->GetParentFrame()->showNormal();
    Pump();
    ASSERT_TRUE(DoubleClickTable(TreeOf(view), "T1"));
    std::vector<orv::CChildTable*> tables = Tables(doc);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_FALSE(tables[0]->isMaximized());
    EXPECT_EQ(Frame()->MDIGetActive(), tables[0]);
    EXPECT_TRUE(Client().contains(tables[0]->geometry()));
    EXPECT_EQ(tables[0]->geometry().top(), 0);
    // Again: the same window, not a second one.
    view->GetParentFrame()->MDIActivate();
    Pump();
    ASSERT_TRUE(DoubleClickTable(TreeOf(view), "T1"));
    EXPECT_EQ(Tables(doc).size(), 1u);
    EXPECT_EQ(Frame()->MDIGetActive(), tables[0]);
}

}  // namespace
