// The pedigree selection behind "List of pedigrees": its title and columns by owner kind,
// the rows that start selected, OK writing the mask (the structural exclusions kept), every
// pedigree left out, and Cancel.
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>

#include "models/ui/pedigreeselectdlg.h"
#include "sample/workarrays.h"
#include "framework/ui/modalrunner.h"
#include "segr_fixture.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;

class PedigreeSelect : public SegrTest {
protected:
    orv::CChildButton* OpenTraitWindow() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
        if (view == nullptr) return nullptr;
        return Launch(*view, view->GetDocument());
    }
    void TearDown() override {
        orv::ClearModalRunners();
        SegrTest::TearDown();
    }
    // The pedigree selection runs the body in place of its modal loop.
    static void RunPedigree(std::function<void(orv::CPedigreeSelectDlg&)> body) {
        orv::SetModalRunner<orv::CPedigreeSelectDlg>([body](orv::CPedigreeSelectDlg& p) {
            body(p);
            return p.result();
        });
    }
    static std::vector<std::string> Row(const QTreeWidget* list, int row) {
        std::vector<std::string> cells;
        const QTreeWidgetItem* item = list->topLevelItem(row);
        for (int c = 0; c < list->columnCount(); ++c) cells.push_back(item->text(c).toStdString());
        return cells;
    }
};

TEST_F(PedigreeSelect, SegregationModelListsFourColumnsAndWritesTheMask) {
    orv::CChildButton* w = OpenTraitWindow();
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    ASSERT_EQ(dlg->m_trait.m_strTrait, "Age");
    // Pedigree B is left out by the structural checks (its mask copy), A is analysed.
    dlg->m_trait.m_pWork->luk = {0, 1};
    dlg->m_trait.m_pWork->m_maskCopy = {0, 1};
    int runs = 0;
    RunPedigree([&](orv::CPedigreeSelectDlg& p) {
        ++runs;
        p.Create(nullptr, false);
        EXPECT_EQ(p.windowTitle().toStdString(), "Pedigree Selection - Trait: Age");
        QTreeWidget* list = p.List();
        ASSERT_EQ(list->columnCount(), 4);
        EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Pedigree");
        EXPECT_EQ(list->headerItem()->text(3).toStdString(), "No.of Prob.");
        ASSERT_EQ(p.RowCount(), 2);
        // A: 8 members, 7 with an age; B: 3 members, all measured.
        EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"A", "   8", "  7", "            "}));
        EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"B", "   3", "  3", "            "}));
        EXPECT_EQ(p.Selection(), (std::vector<bool>{false, true}));
        EXPECT_TRUE(p.grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("pedigree_selection.png")));
        // B deselected stays out (its mask copy); A selected goes out.
        p.SelectRow(0, true);
        p.SelectRow(1, false);
        p.OnOK();
    });
    dlg->SendCommand(orv::segr_ids::kPedigreeList);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg->m_trait.m_pWork->luk, (std::vector<int32_t>{1, 1}));
    // Every pedigree out: the counts show none analysed.
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kIncludedPedigrees), "   0");
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kMaskedPedigrees), "   2");
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kIncludedIndividuals), "   0");
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kMaskedIndividuals), "  10");
}

TEST_F(PedigreeSelect, CancelWritesNothing) {
    orv::CChildButton* w = OpenTraitWindow();
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    dlg->m_trait.m_pWork->luk = {0, 0};
    dlg->m_trait.m_pWork->m_maskCopy = {0, 0};
    RunPedigree([&](orv::CPedigreeSelectDlg& p) {
        p.Create(nullptr, false);
        p.SelectRow(0, true);
        p.SelectRow(1, true);
        p.OnCancel();
    });
    dlg->SendCommand(orv::segr_ids::kPedigreeList);
    EXPECT_EQ(dlg->m_trait.m_pWork->luk, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(dlg->GetControlText(orv::segr_ids::kIncludedPedigrees), "   2");
}

TEST_F(PedigreeSelect, TwoTraitOwnersListSixColumns) {
    orv::CChildButton* w = OpenTraitWindow();
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    dlg->m_trait.m_pWork->luk = {1, 0};
    dlg->m_trait.m_pWork->m_maskCopy = {0, 1};
    struct Case {
        int mode;
        std::vector<bool> selected;  // modes 2 and 3 show the mask only
    } cases[] = {{3, {true, false}}, {2, {true, false}}, {1, {true, true}}};
    for (const Case& c : cases) {
        orv::CPedigreeSelectDlg p;
        p.m_pDoc = w->m_pDoc;
        p.m_pOwner = &dlg->m_trait;
        p.m_nMode = c.mode;
        p.m_strSecondTrait = "Height";
        p.m_nSecondKey = 2;
        p.Create(nullptr, false);
        const bool two = c.mode >= 2;
        EXPECT_EQ(p.windowTitle().toStdString(),
                  two ? "Pedigree Selection - Traits: Age / Height" : "Pedigree Selection - Trait: Age");
        ASSERT_EQ(p.List()->columnCount(), two ? 6 : 4);
        if (two) {
            EXPECT_EQ(p.List()->headerItem()->text(3).toStdString(), "Meas.Tr2");
            EXPECT_EQ(p.List()->headerItem()->text(4).toStdString(), "Meas.1+2");
            // A: Height measured for all 8, both traits for the 7 with an age.
            EXPECT_EQ(Row(p.List(), 0)[3], "  8");
            EXPECT_EQ(Row(p.List(), 0)[4], "  7");
        }
        EXPECT_EQ(p.Selection(), c.selected) << c.mode;
    }
}

}  // namespace
