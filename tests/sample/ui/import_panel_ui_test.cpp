// The column panel in the navigator pane, driven as the user drives it: its lists, a role
// choice naming the column, a range of columns taking a type and the skip box, the names
// line, the first data row, a double-clicked field as missing value, OK's refusals, Cancel.
#include <QPointer>

#include "app/sampleheader.h"
#include "framework/ui/headerctrl.h"
#include "import_ui_fixture.h"
#include "sample/import_reader.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_importui;
using orv::CImportColumnsDlg;
using Texts = std::vector<std::string>;
using Ints = std::vector<int32_t>;

Texts Entries(QComboBox* box) {
    Texts out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class ImportPanel : public ImportApp {
protected:
    // The table shown in an empty sample's window, as the file half of the import leaves it.
    CImportColumnsDlg* Begin(orv::CVesku1View* view, const std::string& text) {
        if (!orv::BeginImport(*view->GetDocument(), view->m_import, WriteFixture("panel.txt", text))) return nullptr;
        Pump();
        return Panel(view);
    }
    void ClickHeader(orv::CVesku1View* view, int item, bool shift) {
        orv::HeaderNotify n;
        n.code = orv::HDN_ITEMCLICK;
        n.item = item;
        n.flags = shift ? static_cast<unsigned>(orv::MK_SHIFT) : 0u;
        view->OnNotify(n);
    }
    static constexpr const char* kTable =
        "Ped\tId\tFa\tMo\tSex\tPb\tH\tNote\n"
        "1\t1\t0\t0\t1\t1\t170\tx  \n"
        "1\t2\t0\t0\t2\t1\t160.5\ty\n"
        "1\t3\t1\t2\t1\t2\t150\tz\n";
};

TEST_F(ImportPanel, ListsAndRangesOfANewSamplesImport) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    CImportColumnsDlg* panel = Begin(view, kTable);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Entries(panel->RoleList()), (Texts{"Pedigree", "Individual", "Father", "Mother", "Sex", "Proband", "Trait"}));
    EXPECT_EQ(Entries(panel->TypeList()), (Texts{"Integer", "Real", "Text", "Marker"}));
    EXPECT_EQ(panel->RoleList()->currentIndex(), 0);  // column 1: Pedigree
    // Spin ranges: column 1..8, first row 1..4, names line 0..4.
    QSpinBox* column = panel->Spin(CImportColumnsDlg::IDC_COLUMN);
    EXPECT_EQ(column->minimum(), 1);
    EXPECT_EQ(column->maximum(), 8);
    EXPECT_EQ(panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->minimum(), 1);
    EXPECT_EQ(panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->maximum(), 4);
    EXPECT_EQ(panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->minimum(), 0);
    EXPECT_EQ(panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->maximum(), 4);
    // Column 7 is a trait typed from the parser's kinds: text (its header) over numbers.
    column->setValue(7);
    EXPECT_EQ(panel->RoleList()->currentIndex(), 6);
    EXPECT_EQ(panel->TypeList()->currentIndex(), 2);
    EXPECT_FALSE(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME)->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME)->text(), "Trait 1");

    // A name typed is the column's title in the header, cut to the header's 99 characters.
    auto* name = Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME);
    name->setText("Stature");
    EXPECT_EQ(view->m_import.titles[7], "Stature");
    EXPECT_EQ(view->HeaderItemText(7), "Stature");
    name->setText(QString(150, 'n'));
    EXPECT_EQ(view->m_import.titles[7], std::string(99, 'n'));
    EXPECT_EQ(view->HeaderItemText(7), std::string(99, 'n'));

    // The names line names the columns; the header shows them.
    panel->Spin(CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    EXPECT_EQ(view->HeaderItemText(1), "Ped");
    EXPECT_EQ(view->HeaderItemText(8), "Note");
    EXPECT_EQ(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME)->text(), "H");

    // A role chosen for column 3 names it.
    column->setValue(3);
    Choose(panel->RoleList(), 1);
    EXPECT_EQ(view->m_import.roles[2], 1);
    EXPECT_EQ(view->HeaderItemText(3), "Individ");
    EXPECT_EQ(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME)->text(), "Individ");
    EXPECT_TRUE(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_NAME)->isReadOnly());
    EXPECT_FALSE(panel->TypeList()->isEnabled());

    // Header 3, then Shift on header 5: the range takes a type and the skip box.
    ClickHeader(view, 3, false);
    ClickHeader(view, 5, true);
    EXPECT_EQ(view->m_nImportColFirst, 3);
    EXPECT_EQ(view->m_nImportColLast, 5);
    EXPECT_FALSE(column->isEnabled());
    EXPECT_FALSE(panel->RoleList()->isEnabled());
    EXPECT_TRUE(panel->TypeList()->isEnabled());
    EXPECT_EQ(panel->TypeList()->currentIndex(), -1);
    Choose(panel->TypeList(), 1);
    EXPECT_EQ(view->m_import.types, (Ints{3, 3, 2, 2, 2, 3, 3, 3}));
    Click(panel, CImportColumnsDlg::IDC_SKIP);
    EXPECT_EQ(view->m_import.skip, (Ints{0, 0, 1, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(SavePicture(view->GetParentFrame(), "import_panel.png"));

    // A plain click ends the range; a skipped column's edits are read-only and lists off.
    ClickHeader(view, 4, false);
    EXPECT_TRUE(column->isEnabled());
    EXPECT_EQ(column->value(), 4);
    EXPECT_TRUE(Control<QCheckBox>(panel, CImportColumnsDlg::IDC_SKIP)->isChecked());
    EXPECT_FALSE(panel->RoleList()->isEnabled());
    // Header "No." clears the range.
    ClickHeader(view, 0, false);
    EXPECT_EQ(view->m_nImportColFirst, -1);
}

TEST_F(ImportPanel, ASampleWithTraitsOffersThreeRoles) {
    ASSERT_TRUE(Start());
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    CImportColumnsDlg* panel = Begin(view, "A\t1\t5\nA\t2\t6\n");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Entries(panel->RoleList()), (Texts{"Pedigree", "Individual", "Trait"}));
    EXPECT_EQ(view->m_import.roles, (Ints{0, 1, 6}));
    panel->Spin(CImportColumnsDlg::IDC_COLUMN)->setValue(3);
    EXPECT_EQ(panel->RoleList()->currentIndex(), 2);
    Click(panel, orv::IDCANCEL);
}

TEST_F(ImportPanel, FirstRowThreeOfFourLinesProposesTypesFromLinesThreeAndFour) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    CImportColumnsDlg* panel = Begin(view, "a\tb\nx\t2.5\n3\t4\n5\t6\n");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(view->m_import.types, (Ints{3, 3}));
    panel->Spin(CImportColumnsDlg::IDC_FIRST_ROW)->setValue(3);
    EXPECT_EQ(view->m_import.firstRow, 3);
    EXPECT_EQ(view->m_import.types, (Ints{1, 1}));
    EXPECT_EQ(panel->TypeList()->currentIndex(), 0);
}

TEST_F(ImportPanel, DoubleClickedFieldBecomesTheMissingValueUntrimmed) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    CImportColumnsDlg* panel = Begin(view, kTable);
    ASSERT_NE(panel, nullptr);
    // Line 2, column 8 ("x  ", the last field as the line holds it); then line 3, column 1.
    struct Case {
        int column, row;
        std::string text;
    } cases[] = {{8, 1, "x  "}, {1, 2, "1"}};
    for (const Case& c : cases) {
        const int x = view->ColumnLeft(c.column) + 3;
        const int y = view->m_nRowsTop + c.row * view->m_nRowHeight + view->m_nRowHeight / 2;
        view->OnLButtonDblClk(0, {x, y});
        EXPECT_EQ(view->m_import.missing[static_cast<size_t>(c.column - 1)], c.text) << c.column;
        EXPECT_EQ(panel->Spin(CImportColumnsDlg::IDC_COLUMN)->value(), c.column);
        EXPECT_EQ(Control<QLineEdit>(panel, CImportColumnsDlg::IDC_MISSING)->text().toStdString(), c.text);
    }
}

TEST_F(ImportPanel, OkRefusesAFaultyAssignmentAndStaysOpen) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    // Column 7 is empty in every row: its type is still to be chosen.
    CImportColumnsDlg* panel = Begin(view, "1\t1\t0\t0\t1\t1\t\n1\t2\t0\t0\t2\t1\t\n1\t3\t1\t2\t1\t2\t\n");
    ASSERT_NE(panel, nullptr);
    QSpinBox* column = panel->Spin(CImportColumnsDlg::IDC_COLUMN);
    struct Case {
        std::function<void()> change;
        const char* message;
    } cases[] = {
        {[] {}, "Type of Trait <Trait 1> is not determined !"},
        {[&] {
             column->setValue(7);
             Choose(panel->TypeList(), 0);
             column->setValue(2);
             Choose(panel->RoleList(), 0);
         },
         "More then one column are assigned for <Pedigree> !"},
        {[&] {
             column->setValue(1);
             Click(panel, CImportColumnsDlg::IDC_SKIP);
             column->setValue(2);
             Choose(panel->RoleList(), 1);
         },
         "Column for <Pedigree> is not assigned !"},
    };
    for (const Case& c : cases) {
        m_boxes->Clear();
        c.change();
        Click(panel, orv::IDOK);
        Pump();
        ASSERT_EQ(m_boxes->Boxes().size(), 1u) << c.message;
        EXPECT_EQ(m_boxes->Boxes()[0].text, c.message);
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
        EXPECT_EQ(Panel(view), panel);
        EXPECT_TRUE(panel->isVisible()) << c.message;
        EXPECT_EQ(doc->m_pImport, &view->m_import);
        EXPECT_EQ(doc->m_nIndividuals, 0);
    }

    // Cancel ends the import; the tree comes back.
    QPointer<CImportColumnsDlg> gone = panel;
    Click(panel, orv::IDCANCEL);
    PumpDeletes();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(doc->m_pImportPanel, nullptr);
    EXPECT_TRUE(view->m_import.lines.empty());
    EXPECT_EQ(doc->m_nIndividuals, 0);
}

}  // namespace
