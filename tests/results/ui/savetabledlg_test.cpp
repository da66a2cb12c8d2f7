// The Save in Table window offscreen: its controls by id, a double click opening a table,
// help, Save ending the dialog, and a picture for a person to look at.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/services.h"
#include "framework/ui/tablelistctrl.h"
#include "results/ui/savetabledlg.h"
#include "tests/common/modal_steps.h"
#include "tests/common/qt_app.h"
#include "tests/results/owner_fixture.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
namespace ids = orv::savetable_ids;

class SaveTableDlg : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        SetHelpWindowEnabled(false);
        ClearHelpRequests();
        smptest::MakeTraitSample(doc);
        owner.settings.W(10) = 2;
        for (const char* name : {"Adults", "Children"}) {
            auto t = std::make_unique<Arch_tables>();
            t->SetDocument(&doc);
            t->SetName(name);
            t->SetTraitName("Height");
            t->SetCovariateText("Age");
            t->m_nSecondKey = 2;
            for (const char* v : {"Mendelian", "No transmission"}) {
                t->m_variants.push_back(std::make_unique<Arch_column>());
                t->m_variants.back()->SetName(v);
            }
            AppendTable(doc, std::move(t));
        }
    }
    template <class W>
    static W* Control(QWidget* dlg, int id) {
        return dlg->findChild<W*>(QString::number(id));
    }
    CVesku1Doc doc;
    archtest::FakeOwner owner;
    MessageBoxRecorder boxes;
};

TEST_F(SaveTableDlg, ControlsDoubleClickHelpAndSave) {
    CSaveTableDlg dlg(doc, owner);
    bool ran = false;
    auto steps = orv_test::OnNextModal("142", [&](QWidget* w) {
        ran = true;
        EXPECT_EQ(w->windowTitle().toStdString(), "Trait - Height \\Covariate - Age");
        auto* label = Control<QLabel>(w, ids::kLabel);
        auto* box = Control<QLineEdit>(w, ids::kTableBox);
        auto* variant = Control<QLineEdit>(w, ids::kVariantBox);
        auto* list = Control<CTableListCtrl>(w, ids::kList);
        auto* up = Control<QToolButton>(w, ids::kUpToTables);
        auto* add = Control<QToolButton>(w, ids::kAddTable);
        ASSERT_TRUE(label && box && variant && list && up && add);
        ASSERT_TRUE(Control<QPushButton>(w, ids::kSave) && Control<QPushButton>(w, ids::kCancel));
        EXPECT_EQ(label->text().toStdString(), "Save in Table");
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->text().toStdString(), "Adults");
        EXPECT_EQ(up->toolTip().toStdString(), "Up to tables");
        EXPECT_EQ(add->toolTip().toStdString(), "Add new table");
        EXPECT_EQ(up->width(), 24);
        EXPECT_EQ(add->geometry().left(), up->geometry().right() + 1 + 5);
        EXPECT_GT(up->geometry().left(), box->geometry().right());
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1, 0), "Children");
        EXPECT_EQ(list->GetItemImage(1), 0);
        EXPECT_EQ(list->headerItem()->text(0).toStdString(), "TABLES NAME");

        // A double click on "Children" shows its variants.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list->visualItemRect(list->topLevelItem(1)).center());
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), "Mendelian");
        EXPECT_EQ(list->GetItemImage(0), 1);
        EXPECT_EQ(box->text().toStdString(), "Children");

        // F1: help on the dialog's context, whose page exists.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(w, &f1);
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().back().context, 131214u);
        EXPECT_EQ(HelpRequests().back().file, "vesku1.chm");
        EXPECT_TRUE(std::filesystem::exists(HelpPagePath(131214, false).toStdString()));
        EXPECT_NE(HelpPagePath(131214, false).toStdString().find("131214.html"), std::string::npos);
        const std::vector<HelpTopic>& topics = RegisteredHelpTopics();
        EXPECT_TRUE(std::any_of(topics.begin(), topics.end(), [](const HelpTopic& t) { return t.context == 131214u; }))
            << "the dialog's help context is not registered";

        // Add new table: the proposed name in an editable box, for the picture.
        add->click();
        EXPECT_EQ(label->text().toStdString(), "Enter New Table Name");
        EXPECT_EQ(box->text().toStdString(), "Table.3");
        EXPECT_FALSE(box->isReadOnly());
        variant->setText("Fitted");
        w->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/save_in_table.png");
        // Enter does not close the dialog.
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        box->setText("Sibs");
        Control<QPushButton>(w, ids::kSave)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    ASSERT_EQ(TableCount(doc), 3u);
    EXPECT_EQ(TableAt(doc, 2)->GetName(), "Sibs");
    ASSERT_EQ(TableAt(doc, 2)->m_variants.size(), 1u);
    EXPECT_EQ(TableAt(doc, 2)->m_variants[0]->GetName(), "Fitted");
    EXPECT_TRUE(boxes.Texts().empty());
}

// No table fits the model: the box takes the typed name of the new table at once, and Save
// makes that table and saves into it.
TEST_F(SaveTableDlg, WithNoFittingTableTheTypedNameIsTheNewTable) {
    owner.settings.W(10) = 5;  // another second column: neither table fits
    CSaveTableDlg dlg(doc, owner);
    auto steps = orv_test::OnNextModal("142", [&](QWidget* w) {
        auto* box = Control<QLineEdit>(w, ids::kTableBox);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Control<CTableListCtrl>(w, ids::kList)->GetItemCount(), 0);
        box->setFocus();
        QTest::keyClicks(box, "Sibs");
        EXPECT_EQ(box->text().toStdString(), "Sibs");
        QTest::mouseClick(Control<QPushButton>(w, ids::kSave), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(TableCount(doc), 3u);
    EXPECT_EQ(TableAt(doc, 2)->GetName(), "Sibs");
    EXPECT_EQ(TableAt(doc, 2)->m_nSecondKey, 5);
    ASSERT_EQ(TableAt(doc, 2)->m_variants.size(), 1u);
    EXPECT_EQ(TableAt(doc, 2)->m_variants[0]->GetName(), "Variant1");
}

TEST_F(SaveTableDlg, CancelKeepsTheTablesMadeAndSavesNothing) {
    CSaveTableDlg dlg(doc, owner);
    auto steps = orv_test::OnNextModal("142", [&](QWidget* w) {
        Control<QToolButton>(w, ids::kAddTable)->click();
        Control<QToolButton>(w, ids::kAddTable)->click();
        Control<QPushButton>(w, ids::kCancel)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(TableCount(doc), 3u);
    EXPECT_TRUE(TableAt(doc, 2)->m_variants.empty());
    EXPECT_TRUE(owner.described.empty());
}

// Answers every real message box that opens with OK and keeps the text it showed.
class RealBoxes {
public:
    struct Seen {
        std::string text;
    };
    RealBoxes() : m_previous(SetMessageBoxHandler(&ShowQtMessageBox)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<CMessageBoxDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || box == m_last) return;
            m_last = box;
            seen.push_back({box->text().toStdString()});
            box->Button(IDOK)->click();
        });
        m_timer.start();
    }
    ~RealBoxes() { SetMessageBoxHandler(m_previous); }
    std::vector<Seen> seen;

private:
    MessageBoxHandler m_previous;
    QTimer m_timer;
    QPointer<CMessageBoxDialog> m_last;  // boxes follow one another at one address
};

// A new table's name that a table of another model already has (a table the dialog does not
// list, named with a space): the refusal shows its whole text in the real message box, and
// the box stays open for another name; a second refused name likewise; a double click then
// chooses an offered table, and Save keeps the variant there without a further message.
TEST_F(SaveTableDlg, ARefusedTableNameShowsWholeAndTheUserChoosesAgain) {
    auto other = std::make_unique<Arch_tables>();
    other->SetDocument(&doc);
    other->SetName("Table 1");
    other->SetTraitName("Height");
    other->SetCovariateText("Age");
    other->m_nSecondKey = 4;
    other->m_nType = 2;
    AppendTable(doc, std::move(other));
    RealBoxes real;
    CSaveTableDlg dlg(doc, owner);
    bool ran = false;
    auto steps = orv_test::OnNextModal("142", [&](QWidget* w) {
        ran = true;
        // A failed step leaves the dialog to its Cancel rather than waiting for a user.
        struct Closer {
            QWidget* w;
            ~Closer() {
                if (w->isVisible()) QTimer::singleShot(0, w, [d = w] { d->close(); });
            }
        } closer{w};
        auto* label = Control<QLabel>(w, ids::kLabel);
        auto* box = Control<QLineEdit>(w, ids::kTableBox);
        auto* list = Control<CTableListCtrl>(w, ids::kList);
        auto* add = Control<QToolButton>(w, ids::kAddTable);
        ASSERT_TRUE(label && box && list && add);
        ASSERT_EQ(list->GetItemCount(), 2);  // "Table 1" is not offered
        add->click();
        ASSERT_FALSE(box->isReadOnly());
        box->setText("Table 1");
        add->click();
        ASSERT_EQ(real.seen.size(), 1u);
        // Still waiting for a name: the box takes keys, the mode stays.
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(label->text().toStdString(), "Enter New Table Name");
        EXPECT_EQ(TableCount(doc), 3u);
        // Another name, typed over the refused one: one that the dialog lists. The box has
        // the keys, the refused name selected, without a click into it (the focus it has in
        // the dialog, which the dialog gives back when the message box closes).
        EXPECT_EQ(w->focusWidget(), box);
        EXPECT_EQ(box->selectedText().toStdString(), "Table 1");
        QTest::keyClicks(box, "Adults");
        EXPECT_EQ(box->text().toStdString(), "Adults");
        add->click();
        ASSERT_EQ(real.seen.size(), 2u);
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(w->focusWidget(), box);
        // An offered table instead.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list->visualItemRect(list->topLevelItem(1)).center());
        EXPECT_EQ(label->text().toStdString(), "Save in Table");
        Control<QPushButton>(w, ids::kSave)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    ASSERT_EQ(real.seen.size(), 2u);
    EXPECT_EQ(real.seen[0].text, "Table <Table 1> already exist !");
    EXPECT_EQ(real.seen[1].text, "Table <Adults> already exist !");
    // The text would read as a tag of rich text; the box shows it as the plain text it is.
    EXPECT_TRUE(Qt::mightBeRichText(QString::fromStdString(real.seen[0].text)));
    ASSERT_EQ(TableCount(doc), 3u);
    EXPECT_EQ(TableAt(doc, 1)->GetName(), "Children");
    ASSERT_EQ(TableAt(doc, 1)->m_variants.size(), 3u);
    EXPECT_TRUE(TableAt(doc, 2)->m_variants.empty());
}

// A listed table T2 (the model's) and a table T of another model, which the dialog does not
// list. A name refused on Save stops that Save: nothing goes into T2 (the entry chosen before
// the name was asked for) nor into T, and the dialog waits with the name box taking the keys.
class SaveInTableNeverFilesElsewhere : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        SetHelpWindowEnabled(false);
        realBoxes = std::make_unique<RealBoxes>();  // its timer needs the application
        Fresh();
    }
    // The document with T and T2, an owner that has described nothing, no box seen.
    void Fresh() {
        docHolder = std::make_unique<CVesku1Doc>();
        ownerHolder = std::make_unique<archtest::FakeOwner>();
        smptest::MakeTraitSample(doc());
        owner().settings.W(10) = 2;
        AddTable("T", 4, {"t1"});
        AddTable("T2", 2, {"a", "b"});
        before = {Stored(0), Stored(1)};
        realBoxes->seen.clear();
    }
    CVesku1Doc& doc() { return *docHolder; }
    archtest::FakeOwner& owner() { return *ownerHolder; }
    void AddTable(const char* name, int32_t secondKey, std::vector<const char*> variants) {
        auto t = std::make_unique<Arch_tables>();
        t->SetDocument(&doc());
        t->SetName(name);
        t->SetTraitName("Height");
        t->SetCovariateText("Age");
        t->m_nSecondKey = secondKey;
        for (const char* v : variants) {
            t->m_variants.push_back(std::make_unique<Arch_column>());
            t->m_variants.back()->SetName(v);
        }
        AppendTable(doc(), std::move(t));
    }
    std::vector<uint8_t> Stored(size_t pos) { return orv::testing::Stored(*TableAt(doc(), pos)); }
    std::vector<std::string> Variants(size_t pos) {
        std::vector<std::string> out;
        for (const auto& v : TableAt(doc(), pos)->m_variants) out.push_back(v->GetName());
        return out;
    }
    template <class W>
    static W* Control(QWidget* dlg, int id) {
        return dlg->findChild<W*>(QString::number(id));
    }
    static void ClickItem(CTableListCtrl* list, int item, bool twice) {
        const QPoint at = list->visualItemRect(list->topLevelItem(item)).center();
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The new-table button, the name "T" typed into the box (which has the keys), and Save:
    // the refusal, with the dialog still open and nothing stored.
    void RefuseT(QWidget* w) {
        auto* box = Control<QLineEdit>(w, ids::kTableBox);
        QTest::mouseClick(Control<QToolButton>(w, ids::kAddTable), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClicks(QApplication::focusWidget(), "T");
        ASSERT_EQ(box->text().toStdString(), "T");
        QTest::mouseClick(Control<QPushButton>(w, ids::kSave), Qt::LeftButton);
        ASSERT_EQ(realBoxes->seen.size(), 1u);
        EXPECT_EQ(realBoxes->seen[0].text, "Table <T> already exist !");
        ASSERT_TRUE(w->isVisible()) << "the refused name ended the dialog";
        ASSERT_EQ(TableCount(doc()), 2u);
        EXPECT_EQ(Stored(0), before[0]) << "T changed";
        EXPECT_EQ(Stored(1), before[1]) << "T2 changed";
        EXPECT_TRUE(owner().described.empty());
        // The box has the keys with the refused name selected, without a click into it: it is
        // the dialog's focused widget, which takes the keys while the dialog is active.
        EXPECT_EQ(w->focusWidget(), box);
        EXPECT_EQ(box->selectedText().toStdString(), "T");
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(Control<QLabel>(w, ids::kLabel)->text().toStdString(), "Enter New Table Name");
    }
    // Runs the dialog with step on it; a failed step leaves the dialog to its Cancel.
    int Run(const std::function<void(QWidget*)>& step) {
        CSaveTableDlg dlg(doc(), owner());
        bool ran = false;
        auto steps = orv_test::OnNextModal("142", [&](QWidget* w) {
            ran = true;
            struct Closer {
                QWidget* w;
                ~Closer() {
                    if (w->isVisible()) QTimer::singleShot(0, w, [d = w] { d->close(); });
                }
            } closer{w};
            // The dialog the user works in (the test process may have no active window).
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            ASSERT_EQ(Control<CTableListCtrl>(w, ids::kList)->GetItemCount(), 1);  // T2 alone
            step(w);
        });
        const int result = dlg.DoModal();
        EXPECT_TRUE(ran);
        return result;
    }

    std::unique_ptr<CVesku1Doc> docHolder;
    std::unique_ptr<archtest::FakeOwner> ownerHolder;
    MessageBoxRecorder recorder;  // the real boxes below replace its handler
    std::unique_ptr<RealBoxes> realBoxes;
    std::vector<std::vector<uint8_t>> before;
};

TEST_F(SaveInTableNeverFilesElsewhere, ASecondTypedNameTakesTheVariantAlone) {
    const int result = Run([&](QWidget* w) {
        RefuseT(w);
        if (HasFatalFailure()) return;
        auto* box = Control<QLineEdit>(w, ids::kTableBox);
        QTest::keyClicks(w->focusWidget(), "T3");
        EXPECT_EQ(box->text().toStdString(), "T3");
        QTest::mouseClick(Control<QPushButton>(w, ids::kSave), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(realBoxes->seen.size(), 1u);
    ASSERT_EQ(TableCount(doc()), 3u);
    EXPECT_EQ(TableAt(doc(), 2)->GetName(), "T3");
    EXPECT_EQ(Variants(2), std::vector<std::string>{"Variant1"});
    EXPECT_EQ(Stored(0), before[0]) << "T changed";
    EXPECT_EQ(Stored(1), before[1]) << "T2 changed";
    EXPECT_EQ(owner().described, std::vector<std::string>{"Variant1"});
}

// After the refusal the user picks the listed table instead, by a click on it (it was
// selected before the new-table button, so the click changes no selection) or by a double
// click: Save keeps the variant in T2, once.
TEST_F(SaveInTableNeverFilesElsewhere, PickingTheListedTableStoresThereOnce) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "click");
        Fresh();
        const int result = Run([&](QWidget* w) {
            auto* list = Control<CTableListCtrl>(w, ids::kList);
            ClickItem(list, 0, false);
            RefuseT(w);
            if (HasFatalFailure()) return;
            ClickItem(list, 0, twice);
            auto* box = Control<QLineEdit>(w, ids::kTableBox);
            EXPECT_EQ(box->text().toStdString(), "T2");
            EXPECT_TRUE(box->isReadOnly());
            EXPECT_EQ(Control<QLabel>(w, ids::kLabel)->text().toStdString(), "Save in Table");
            QTest::mouseClick(Control<QPushButton>(w, ids::kSave), Qt::LeftButton);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(realBoxes->seen.size(), 1u);
        ASSERT_EQ(TableCount(doc()), 2u);
        EXPECT_EQ(Stored(0), before[0]) << "T changed";
        EXPECT_EQ(Variants(1), (std::vector<std::string>{"a", "b", "Variant3"}));
        EXPECT_EQ(owner().described, std::vector<std::string>{"Variant3"});
    }
}

}  // namespace
