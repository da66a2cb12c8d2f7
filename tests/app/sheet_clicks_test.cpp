// Clicks in the spreadsheet's body: the column hit test, the row selection, the bands
// drawn again, the cell editor's control per trait type; the column menu's removal rules;
// and the editor's commit.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include "framework/core/missing.h"
#include "res/resource.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CCellEditDlg;
using orv::CVesku1View;

class AppSheetClicks : public SheetTest {};

TEST_F(AppSheetClicks, HitTestCountsOnlyShownColumns) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    struct Case {
        int firstColumn, showInternal, x, column;
    };
    // Widths: column 0 25, column 1 75, the rest 50 (right edges 25, 100, 150, 200, ...).
    const Case cases[] = {
        {1, 1, 0, 0},   {1, 1, 24, 0},  {1, 1, 25, 1},  {1, 1, 99, 1},  {1, 1, 100, 2},
        {1, 1, 150, 3}, {1, 1, 399, 7}, {1, 1, 400, 8},
        {1, 0, 150, 7},  // Father to Proband hidden: the next shown column
        {1, 0, 200, 8},
        {3, 1, 25, 3},   // scrolled to column 3: it follows column 0
        {3, 0, 25, 7},
        {1, 1, -5, 0},
    };
    for (const Case& c : cases) {
        view->m_nFirstColumn = c.firstColumn;
        view->m_bShowInternal = c.showInternal;
        EXPECT_EQ(view->HitTestColumn(c.x), c.column) << c.firstColumn << "/" << c.showInternal << " x " << c.x;
    }
    // Far right of every column: none.
    view->m_nFirstColumn = 1;
    view->m_bShowInternal = 1;
    EXPECT_EQ(view->HitTestColumn(1000000), -1);
}

TEST_F(AppSheetClicks, SelectionTogglesAndThePedigreeColumnNeverSelects) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    struct Step {
        int column, row, selected;
    };
    const Step steps[] = {
        {2, 3, 3},    // a fixed column selects its row
        {5, 3, -1},   // the selected row again: cleared
        {0, 6, 6},
        {1, 8, 6},    // the Pedigree column leaves the selection as it was
        {1, 6, 6},
        {12, 9, 9},   // the empty column after the last trait selects, opens nothing
    };
    for (const Step& s : steps) {
        view->OnLButtonDown(0, Cell(view, s.column, s.row));
        EXPECT_EQ(view->m_nSelectedRow, s.selected) << s.column << "/" << s.row;
        EXPECT_FALSE(view->m_pCellEditor->isVisible());
    }
}

TEST_F(AppSheetClicks, RowBandsReachThePicturesAroundTheRow) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    const int rh = view->m_nRowHeight;
    const int w = view->GetClientRect().Width();
    // Pedigree column in view: 29 rows up (not above the header) and 12 down.
    EXPECT_EQ(view->RowBand(40), (orv::CRect{0, 20 + 11 * rh, w, 20 + 53 * rh}));
    EXPECT_EQ(view->RowBand(3), (orv::CRect{0, 20, w, 20 + 16 * rh}));
    // Scrolled past it: the row alone.
    view->m_nFirstColumn = 2;
    EXPECT_EQ(view->RowBand(3), (orv::CRect{0, 20 + 3 * rh, w, 20 + 4 * rh}));
}

TEST_F(AppSheetClicks, EditorShowsTheControlOfTheTraitType) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CCellEditDlg* ed = view->m_pCellEditor;
    ASSERT_NE(ed, nullptr);
    struct Case {
        int column, row;
        int control;
        const char* text;  // the edit field's text or the list's current entry
    };
    const Case cases[] = {
        {7, 0, CCellEditDlg::IDC_EDIT_INT, "30"},  {7, 5, CCellEditDlg::IDC_EDIT_INT, ""},   // missing
        {8, 0, CCellEditDlg::IDC_EDIT_REAL, "1.5"}, {8, 1, CCellEditDlg::IDC_EDIT_REAL, ""},  // missing
        {9, 1, CCellEditDlg::IDC_CODE_LIST, "blue"}, {9, 2, CCellEditDlg::IDC_CODE_LIST, ""},  // code 0
        {10, 2, CCellEditDlg::IDC_CODE_LIST, "b/b"},
    };
    for (const Case& c : cases) {
        view->OnLButtonDown(0, Cell(view, c.column, c.row));
        ASSERT_TRUE(ed->isVisible()) << c.column;
        EXPECT_EQ(view->m_nEditColumn, c.column);
        EXPECT_EQ(ed->m_nEditRow, c.row);
        EXPECT_EQ(ed->m_nEditChanged, 0);
        for (int id : {CCellEditDlg::IDC_EDIT_INT, CCellEditDlg::IDC_EDIT_REAL, CCellEditDlg::IDC_CODE_LIST})
            EXPECT_EQ(ed->GetDlgItem(id)->isVisible(), id == c.control) << c.column << " control " << id;
        if (c.control == CCellEditDlg::IDC_CODE_LIST)
            EXPECT_EQ(ed->CodeList()->currentText().toStdString(), c.text) << c.column << "/" << c.row;
        else
            EXPECT_EQ(ed->GetDlgItemText(c.control), c.text) << c.column << "/" << c.row;
        // Over the cell, one pixel narrower.
        EXPECT_EQ(ed->geometry(), QRect(view->ColumnLeft(c.column), view->m_nRowsTop + c.row * view->m_nRowHeight,
                                        49, view->m_nRowHeight));
    }
    // The coded list: the empty entry first, then the names sorted, each with its code.
    view->OnLButtonDown(0, Cell(view, 9, 0));
    QComboBox* list = ed->CodeList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "");
    EXPECT_EQ(list->itemText(1), "blue");
    EXPECT_EQ(list->itemData(1).toInt(), 2);
    EXPECT_EQ(list->itemText(2), "red");
    EXPECT_EQ(list->itemData(2).toInt(), 1);
    // A click on a fixed column closes the editor.
    view->OnLButtonDown(0, Cell(view, 2, 0));
    EXPECT_FALSE(ed->isVisible());
}

TEST_F(AppSheetClicks, NoEditorBelowTheRowsOrDuringAnImport) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    view->OnLButtonDown(0, Cell(view, 2, 4));
    ASSERT_EQ(view->m_nSelectedRow, 4);
    // Row 13 and below hold nobody: nothing selected, no editor, no cell written.
    view->OnLButtonDown(0, Cell(view, 7, 13));
    EXPECT_EQ(view->m_nSelectedRow, -1);
    EXPECT_FALSE(view->m_pCellEditor->isVisible());
    // The raw lines of an import are no cells of the sample.
    CVesku1View* import = OpenImport({"1\t2\t3", "4\t5\t6", "4\t5\t6"}, 3);
    ASSERT_NE(import, nullptr);
    import->OnLButtonDown(0, Cell(import, 2, 0));
    EXPECT_FALSE(import->m_pCellEditor->isVisible());
}

TEST_F(AppSheetClicks, ImportDoubleClickOffersOnlyRealLines) {
    struct Offered {
        int column;
        std::string text;
    };
    // A view that records what it offers the import panel.
    class RecordingView : public CVesku1View {
    public:
        std::vector<Offered> offered;

    protected:
        void OnImportMissingValue(int column, const std::string& text) override { offered.push_back({column, text}); }
    };
    auto* view = new RecordingView();
    view->resize(600, 300);
    // Not a window of a document: only the double click's geometry and the import's lines.
    CVesku1View* real = OpenImport({"1\t2\t3", "4\t5\t6", "4\t5\t6"}, 3);
    ASSERT_NE(real, nullptr);
    real->GetDocument()->AddView(view);
    view->OnInitialUpdate();
    const int rh = view->m_nRowHeight;
    for (int row : {0, 1, 2, 7}) view->OnLButtonDblClk(0, {view->ColumnLeft(2) + 2, view->m_nRowsTop + row * rh + 1});
    // Lines 1 and 2 only: the third entry closes the list and repeats the last line.
    ASSERT_EQ(view->offered.size(), 2u);
    EXPECT_EQ(view->offered[0].column, 2);
    EXPECT_EQ(view->offered[0].text, "2");
    EXPECT_EQ(view->offered[1].text, "5");
    real->GetDocument()->RemoveView(view);
    delete view;
}

// ---------------------------------------------------------------------------------------

TEST(AppColumnMenu, RemovalRulesByTypeAllelesAndCaller) {
    using namespace orv::res;
    const std::vector<uint32_t> numeric = {ID_COLUMN_DELETE,   ID_COLUMN_PROPERTIES, ID_TEST_ERRORS,
                                           ID_COLUMN_ADJUSTMENT, ID_COLUMN_STANDARDIZE, ID_PEDIGREE_MEAN,
                                           ID_PEDIGREE_MIN,    ID_PEDIGREE_MAX,      ID_PEDIGREE_DIFF,
                                           ID_PEDIGREE_DMAX,   ID_COLUMN_PRINT};
    const std::vector<uint32_t> coded = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS, ID_COLUMN_PRINT};
    const std::vector<uint32_t> marker2 = {ID_COLUMN_DELETE,        ID_COLUMN_PROPERTIES,       ID_TEST_ERRORS,
                                           ID_ADD_TRAIT_FACTORIZED, ID_ADD_TRAIT_MINOR_ALLELES, ID_COLUMN_PRINT};
    const std::vector<uint32_t> marker3 = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS,
                                           ID_ADD_TRAIT_FACTORIZED, ID_COLUMN_PRINT};
    std::vector<uint32_t> numericSim(numeric.begin() + 1, numeric.end());
    struct Case {
        int type, alleles;
        bool sim;
        const std::vector<uint32_t>* ids;
    };
    const Case cases[] = {
        {1, 0, false, &numeric}, {2, 0, false, &numeric}, {3, 0, false, &coded},
        {4, 2, false, &marker2}, {4, 3, false, &marker3}, {2, 0, true, &numericSim},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVesku1View::ColumnMenuIds(c.type, c.alleles, c.sim), *c.ids)
            << "type " << c.type << " alleles " << c.alleles << " sim " << c.sim;
}

class AppColumnMenuView : public SheetTest {};

TEST_F(AppColumnMenuView, RightClickOnATraitSetsTheLabelEvenWithoutAMenu) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    int shown = 0;
    CVesku1View::s_trackPopupMenu = [&](QMenu* menu, orv::CPoint) {
        ++shown;
        for (QAction* a : menu->actions()) EXPECT_TRUE(orv::IsHandledCommand(a->data().toUInt()));
    };
    const auto& traits = view->GetDocument()->traitList;
    view->OnRButtonDown(0, Cell(view, 8, 2));
    EXPECT_EQ(view->m_pLabelTrait, traits[1].get());
    // A fixed column or the empty column after the traits: no menu, the label stays.
    view->OnRButtonDown(0, Cell(view, 2, 2));
    view->OnRButtonDown(0, Cell(view, 12, 2));
    EXPECT_EQ(view->m_pLabelTrait, traits[1].get());
    // Only handled commands are offered; with none handled no menu is shown.
    bool anyHandled = false;
    for (uint32_t id : CVesku1View::ColumnMenuIds(2, 0, false)) anyHandled |= orv::IsHandledCommand(id);
    EXPECT_EQ(shown, anyHandled ? 1 : 0);
    CVesku1View::s_trackPopupMenu = nullptr;
}

// ---------------------------------------------------------------------------------------

class AppCellEditor : public SheetTest {
protected:
    CVesku1View* view = nullptr;
    CCellEditDlg* ed = nullptr;
    void SetUp() override {
        SheetTest::SetUp();
        view = OpenTraitSample();
        ASSERT_NE(view, nullptr);
        ed = view->m_pCellEditor;
        view->GetDocument()->SetModifiedFlag(false);
    }
    orv::CVesku1Doc& Doc() { return *view->GetDocument(); }
};

TEST_F(AppCellEditor, EmptiedFieldsStoreTheMissingValue) {
    view->OnLButtonDown(0, Cell(view, 7, 0));
    ed->IntEdit()->setText("");
    ed->OnOK();
    EXPECT_EQ(Doc().pmas[0][0], orv::kMissingInt);
    EXPECT_FALSE(ed->isVisible());
    EXPECT_TRUE(Doc().IsModified());
    view->OnLButtonDown(0, Cell(view, 8, 2));
    ed->RealEdit()->setText("  ");
    ed->OnOK();
    EXPECT_EQ(Doc().pxmas[0][2], 1e8f);
    EXPECT_EQ(CVesku1View::TraitCellText(Doc(), *Doc().traitList[1], 2), " ");
}

TEST_F(AppCellEditor, TypedNumbersAreStoredAndAnUnchangedEditorStoresNothing) {
    view->OnLButtonDown(0, Cell(view, 7, 5));  // missing Age
    ed->OnOK();                                // nothing typed
    EXPECT_EQ(Doc().pmas[0][5], orv::kMissingInt);
    EXPECT_FALSE(Doc().IsModified());
    view->OnLButtonDown(0, Cell(view, 7, 5));
    ed->IntEdit()->setText(" 57 ");
    ed->OnOK();
    EXPECT_EQ(Doc().pmas[0][5], 57);
    EXPECT_TRUE(Doc().IsModified());
    view->OnLButtonDown(0, Cell(view, 8, 1));
    ed->RealEdit()->setText("2.25");
    ed->OnOK();
    EXPECT_EQ(Doc().pxmas[0][1], 2.25f);
}

TEST_F(AppCellEditor, ChosenCodeOrZeroForTheEmptyEntry) {
    view->OnLButtonDown(0, Cell(view, 9, 0));  // red (1)
    QComboBox* list = ed->CodeList();
    list->setCurrentIndex(1);                   // blue, chosen by the user
    emit list->activated(1);
    ed->OnOK();
    EXPECT_EQ(Doc().ptextmas[0][0], 2);
    view->OnLButtonDown(0, Cell(view, 9, 0));
    list->setCurrentIndex(0);
    emit list->activated(0);
    ed->OnOK();
    EXPECT_EQ(Doc().ptextmas[0][0], 0);
    EXPECT_EQ(CVesku1View::TraitCellText(Doc(), *Doc().traitList[2], 0), "         ");
}

TEST_F(AppCellEditor, ABadNumberIsRefusedAndTheEditorStays) {
    view->OnLButtonDown(0, Cell(view, 8, 0));
    ed->RealEdit()->setText("1.2.3");
    ed->OnOK();
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Please enter a number."}));
    EXPECT_TRUE(ed->isVisible());
    EXPECT_EQ(Doc().pxmas[0][0], 1.5f);
    EXPECT_FALSE(Doc().IsModified());
    ed->OnCancel();
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(Doc().pxmas[0][0], 1.5f);
}

}  // namespace
