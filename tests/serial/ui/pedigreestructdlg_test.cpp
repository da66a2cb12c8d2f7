// "Pedigree structure" (dialog 429) offscreen: the Add writer's numbering, the refusal of
// OK with nothing added, the import mode's pedigrees (the sample window's replay, clamped,
// empty when too large), the canvas's mouse, Cancel and OK leaving the target alone, the
// help page and the picture of a three-generation drawing.
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigree_picture.h"
#include "serial/ui/pedigreecanvaswidget.h"
#include "serial/ui/pedigreestructdlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"
#include "tests/sample/smp_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using orv::CPedigreeCanvas;
using orv::CPedigreeStructDlg;
using Dlg = CPedigreeStructDlg;

class PedStructDlg : public AppTest {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        AppTest::TearDown();
    }
    // The bundled example sample, with its work arrays.
    std::unique_ptr<orv::CVesku1Doc> Example() {
        auto doc = std::make_unique<orv::CVesku1Doc>();
        const std::string path = orv_test::ExampleCopy("example.smp");
        EXPECT_TRUE(doc->OnOpenDocument(path)) << path;
        doc->SetTitle("example");
        return doc;
    }
};

void SetIndex(Dlg& dlg, int value) { dlg.SetDlgItemText(Dlg::IDC_INDEX, std::to_string(value)); }

// The drawing as numbers: every member's cell, sex and label, every node's cell.
std::vector<std::string> Picture(const CPedigreeCanvas& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.memberCount; ++i) {
        const auto& m = c.members[i];
        v.push_back(m.name + "@" + std::to_string(m.col) + "," + std::to_string(m.gen) + "s" + std::to_string(m.sex));
    }
    for (int f = 0; f < c.familyCount; ++f)
        v.push_back("node@" + std::to_string(c.families[f].col) + "," + std::to_string(c.families[f].gen));
    return v;
}

TEST_F(PedStructDlg, AddNumbersThePedigreesOn) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle(), "Pedigree structure");
    // No sample to import from: construct mode, import disabled.
    EXPECT_EQ(dlg.m_nMode, 1);
    EXPECT_FALSE(dlg.IsEnabled(Dlg::IDC_IMPORT));
    EXPECT_EQ(dlg.GetCheck(Dlg::IDC_CONSTRUCT), 1);
    EXPECT_TRUE(dlg.IsEnabled(Dlg::IDC_ADD));
    EXPECT_FALSE(dlg.IsEnabled(Dlg::IDC_SAMPLES));

    // OK before anything is added is refused and the dialog stays.
    m_boxes->Clear();
    dlg.SendCommand(orv::IDOK);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "No pedigrees are added to the sample !");
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "vesku1");
    EXPECT_EQ(dlg.result(), 0);

    // Two copies of the start family, then three copies of it with a daughter added.
    SetIndex(dlg, 2);
    dlg.SendCommand(Dlg::IDC_ADD);
    dlg.Canvas().SelectFamily(0);
    dlg.SendCommand(Dlg::IDC_ADD_OFFSPRING);
    ASSERT_EQ(dlg.Canvas().memberCount, 4);
    dlg.Canvas().SelectMember(3);
    dlg.SendCommand(Dlg::IDC_CHANGE_SEX);
    SetIndex(dlg, 3);
    dlg.SendCommand(Dlg::IDC_ADD);
    EXPECT_EQ(dlg.m_nAdded, 5);
    ASSERT_EQ(dlg.m_individuals.size(), 2u * 3 + 3u * 4);
    struct Row {
        std::string ped, code, father, mother;
        int sex, proband, pedNo, member, fatherNo, motherNo;
    };
    const Row family[] = {{"", "1", "0", "0", 1, 2, 0, 1, 0, 0},
                          {"", "2", "0", "0", 2, 2, 0, 2, 0, 0},
                          {"", "3", "1", "2", 1, 2, 0, 3, 1, 2},
                          {"", "4", "1", "2", 2, 2, 0, 4, 1, 2}};
    for (size_t k = 6; k < dlg.m_individuals.size(); ++k) {
        SCOPED_TRACE(k);
        const orv::CObInd& ind = *dlg.m_individuals[k];
        const int p = 3 + static_cast<int>((k - 6) / 4);
        const Row& w = family[(k - 6) % 4];
        EXPECT_EQ(ind.GetPedigreeCode(), std::to_string(p));
        EXPECT_EQ(ind.GetPedigreeNumber(), p);
        EXPECT_EQ(ind.GetIndividualCode(), w.code);
        EXPECT_EQ(ind.GetFatherCode(), w.father);
        EXPECT_EQ(ind.GetMotherCode(), w.mother);
        EXPECT_EQ(ind.GetSex(), w.sex);
        EXPECT_EQ(ind.GetProband(), w.proband);
        EXPECT_EQ(ind.GetMemberNumber(), w.member);
        EXPECT_EQ(ind.GetFatherNumber(), w.fatherNo);
        EXPECT_EQ(ind.GetMotherNumber(), w.motherNo);
    }
    EXPECT_EQ(dlg.m_individuals[5]->GetPedigreeCode(), "2");
    EXPECT_EQ(dlg.m_individuals[5]->GetIndividualCode(), "3");

    // A repeat that is no number is refused with the data exchange's message.
    m_boxes->Clear();
    dlg.SetDlgItemText(Dlg::IDC_INDEX, "abc");
    dlg.SendCommand(Dlg::IDC_ADD);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kDdxIntMessage});
    EXPECT_EQ(dlg.m_nAdded, 5);

    // "Erase all" starts from one family again.
    dlg.SendCommand(Dlg::IDC_ERASE);
    EXPECT_EQ(dlg.Canvas().memberCount, 3);
    m_boxes->Clear();
    dlg.SendCommand(orv::IDOK);
    EXPECT_TRUE(m_boxes->Boxes().empty());
    EXPECT_EQ(dlg.result(), orv::IDOK);
}

TEST_F(PedStructDlg, ImportShowsTheSamplesPedigrees) {
    auto example = Example();
    ASSERT_TRUE(example->Work_Array);
    const int pedigrees = example->Work_Array->m_nPedigrees;
    ASSERT_GT(pedigrees, 2);
    // A second source with one pedigree too large for the canvas (41 members): a couple's 13
    // sons each marry and have a son.
    orv::CVesku1Doc big;
    big.SetTitle("big");
    using orv::smptest::AddPerson;
    AddPerson(big, "L", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(big, "L", "2", "", "", 2, 1, 1, 2, 0, 0);
    for (int k = 3; k <= 15; ++k) AddPerson(big, "L", std::to_string(k), "1", "2", 1, 1, 1, k, 1, 2);
    for (int son = 3, k = 16; son <= 15; ++son, k += 2) {
        AddPerson(big, "L", std::to_string(k), "", "", 2, 1, 1, k, 0, 0);
        AddPerson(big, "L", std::to_string(k + 1), std::to_string(son), std::to_string(k), 1, 1, 1, k + 1, son, k);
    }
    ASSERT_EQ(big.indList.size(), 41u);
    orv::smptest::AddPedigree(big, "L", 41);
    ASSERT_NO_FATAL_FAILURE(orv::smptest::BuildStructure(big));

    Dlg dlg;
    dlg.m_sources = {example.get(), &big};
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.m_nMode, 0);
    EXPECT_EQ(dlg.GetCheck(Dlg::IDC_IMPORT), 1);
    EXPECT_EQ(dlg.ItemCount(Dlg::IDC_SAMPLES), 2);
    EXPECT_EQ(dlg.ItemText(Dlg::IDC_SAMPLES, 0), "example");
    EXPECT_FALSE(dlg.IsEnabled(Dlg::IDC_ADD));
    EXPECT_FALSE(dlg.IsEnabled(Dlg::IDC_DELETE));
    EXPECT_FALSE(dlg.CanvasWidget()->IsEditing());

    // Each index shows what the sample window's replay draws; past the last, the last.
    for (int k : {0, 1, pedigrees - 1, pedigrees + 5, 2000}) {
        SCOPED_TRACE(k);
        SetIndex(dlg, k);
        const int shown = std::min(k, pedigrees - 1);
        EXPECT_EQ(dlg.m_nIndex, shown);
        EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_INDEX), std::to_string(shown));
        CPedigreeCanvas replay;
        orv::ValueLabels labels;
        ASSERT_TRUE(orv::PreparePedigreePicture(replay, *example, shown, nullptr, labels));
        EXPECT_EQ(Picture(dlg.Canvas()), Picture(replay));
        EXPECT_GT(dlg.Canvas().memberCount, 0);
    }

    // The other sample: its pedigree is more than the canvas holds, so the canvas is empty.
    dlg.SetCurSel(Dlg::IDC_SAMPLES, 1);
    dlg.SendCommand(Dlg::IDC_SAMPLES, orv::CBN_SELCHANGE);
    EXPECT_EQ(dlg.m_pSource, &big);
    EXPECT_EQ(dlg.m_nIndex, 0);
    EXPECT_EQ(dlg.Canvas().memberCount, 0);
    EXPECT_EQ(dlg.Canvas().familyCount, 0);

    // Construct mode: a fresh family to draw; back in import mode what was added is dropped.
    dlg.CheckDlgButton(Dlg::IDC_CONSTRUCT, 1);
    dlg.SendCommand(Dlg::IDC_CONSTRUCT);
    EXPECT_EQ(dlg.m_nMode, 1);
    EXPECT_EQ(dlg.Canvas().memberCount, 3);
    EXPECT_TRUE(dlg.CanvasWidget()->IsEditing());
    EXPECT_FALSE(dlg.IsEnabled(Dlg::IDC_SAMPLES));
    dlg.SendCommand(Dlg::IDC_ADD);
    EXPECT_EQ(dlg.m_individuals.size(), 3u);
    dlg.CheckDlgButton(Dlg::IDC_IMPORT, 1);
    dlg.SendCommand(Dlg::IDC_IMPORT);
    EXPECT_EQ(dlg.m_nMode, 0);
    EXPECT_TRUE(dlg.m_individuals.empty());
    EXPECT_EQ(dlg.m_nAdded, 0);
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(dlg.result(), orv::IDOK);
}

TEST_F(PedStructDlg, TheMouseEditsTheCanvas) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    orv::CPedigreeCanvasWidget* w = dlg.CanvasWidget();
    const CPedigreeCanvas& c = dlg.Canvas();
    const QPointF node((c.families[0].col + 0.5) * c.cellWidth, (c.families[0].gen + 0.5) * c.cellHeight);
    auto send = [&](QEvent::Type type, Qt::MouseButton button, QPointF at, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), button, button, mods);
        QCoreApplication::sendEvent(w, &e);
    };
    // Press, release, double click, release on the family node: one more son, no move.
    send(QEvent::MouseButtonPress, Qt::LeftButton, node);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, node);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, node);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, node);
    EXPECT_EQ(c.memberCount, 4);
    EXPECT_EQ(c.members[3].childOf, 0);
    // Shift + right click on the new son deletes him.
    const QPointF son((c.members[3].col + 0.5) * c.cellWidth, (c.members[3].gen + 0.5) * c.cellHeight);
    m_boxes->Clear();
    send(QEvent::MouseButtonPress, Qt::RightButton, son, Qt::ShiftModifier);
    EXPECT_EQ(c.memberCount, 3);
    EXPECT_TRUE(m_boxes->Boxes().empty());
}

TEST_F(PedStructDlg, CancelAndOkLeaveTheTargetAlone) {
    auto target = Example();
    const size_t before = target->indList.size();
    const std::string firstCode = target->indList[0]->GetIndividualCode();
    auto other = Example();
    other->SetTitle("other");
    for (int answer : {orv::IDCANCEL, orv::IDOK}) {
        SCOPED_TRACE(answer);
        orv::SetModalRunner<Dlg>([&](Dlg& dlg) -> int {
            // The opener offers no sample here (no application): construct mode.
            EXPECT_EQ(dlg.m_pTarget, target.get());
            dlg.m_sources.clear();
            if (!dlg.Create(nullptr, false)) return orv::IDCANCEL;
            SetIndex(dlg, 4);
            dlg.SendCommand(Dlg::IDC_ADD);
            dlg.SendCommand(answer);
            return dlg.result();
        });
        orv::PedigreeStructChoice choice;
        const bool ok = orv::OpenPedigreeStructDlg(nullptr, *target, choice);
        EXPECT_EQ(ok, answer == orv::IDOK);
        EXPECT_EQ(target->indList.size(), before);
        EXPECT_EQ(target->indList[0]->GetIndividualCode(), firstCode);
        if (ok) {
            EXPECT_EQ(choice.mode, 1);
            EXPECT_EQ(choice.source, nullptr);
            EXPECT_EQ(choice.individuals.size(), 12u);
            EXPECT_EQ(choice.individuals.back()->GetPedigreeCode(), "4");
        } else {
            EXPECT_TRUE(choice.individuals.empty());
        }
    }
    // Import chosen: the opener gets the sample, and the target is still untouched.
    orv::SetModalRunner<Dlg>([&](Dlg& dlg) -> int {
        dlg.m_sources = {other.get()};
        if (!dlg.Create(nullptr, false)) return orv::IDCANCEL;
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    orv::PedigreeStructChoice choice;
    ASSERT_TRUE(orv::OpenPedigreeStructDlg(nullptr, *target, choice));
    EXPECT_EQ(choice.mode, 0);
    EXPECT_EQ(choice.source, other.get());
    EXPECT_TRUE(choice.individuals.empty());
    EXPECT_EQ(target->indList.size(), before);
}

TEST_F(PedStructDlg, SourcesAreTheOtherOpenSamples) {
    ASSERT_TRUE(Start());
    auto* one = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTrio(doc); });
    auto* two = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTrio(doc); });
    auto* none = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_TRUE(one && two && none);
    const std::vector<orv::CVesku1Doc*> fromNone = orv::PedigreeSources(none->GetDocument());
    EXPECT_EQ(fromNone, (std::vector<orv::CVesku1Doc*>{one->GetDocument(), two->GetDocument()}));
    const std::vector<orv::CVesku1Doc*> fromTwo = orv::PedigreeSources(two->GetDocument());
    EXPECT_EQ(fromTwo, (std::vector<orv::CVesku1Doc*>{one->GetDocument()}));
    for (auto* v : {one, two, none}) v->GetDocument()->SetModifiedFlag(false);
}

TEST_F(PedStructDlg, HelpPage) {
    ASSERT_TRUE(Start());
    Dlg dlg;
    auto steps = orv_test::OnNextModal("429", [](QWidget* modal) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &f1);
        modal->findChild<QPushButton*>("2")->click();
    });
    EXPECT_EQ(dlg.DoModal(), orv::IDCANCEL);
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 131501u);
}

// Three generations: the start family has a son and a daughter; the son marries and has a
// son and a daughter.
TEST_F(PedStructDlg, Screenshot) {
    Dlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    CPedigreeCanvas& c = dlg.Canvas();
    ASSERT_TRUE(c.AddOffspring(0));
    c.SelectMember(c.memberCount - 1);
    c.OnChangeSex();
    ASSERT_TRUE(c.AddSpouse(2));
    ASSERT_TRUE(c.AddOffspring(1));
    c.SelectMember(c.memberCount - 1);
    c.OnChangeSex();
    dlg.SendCommand(Dlg::IDC_ADOPT_SIZE);
    c.SelectFamily(1);
    int grid[2];
    c.GetGridSize(grid);
    EXPECT_EQ(grid[1], 2);  // three rows of cells
    Pump();
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/pedigree_structure.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
    dlg.close();
}

}  // namespace
