// Sample/Import of fixed-width files through the windows: once the user accepts a layout
// that cuts a value below the preview, the lines are named; going back to the "Column
// Adjustment" dialog and widening the column brings the values in whole, Cancel imports
// nothing, and a file whose only tab is one line's indentation is laid out too.
#include <QPointer>
#include <array>

#include "import_ui_fixture.h"
#include "sample/ui/columnadjustdlg.h"
#include "tests/sample/misfit_tables.h"

namespace {

using namespace orv_importui;

class NoImportChangesAValueSilentlyInTheLayout : public ImportApp {
protected:
    static orv::CFixedColumnsDlg* Preview(QWidget* dialog) { return dialog->findChild<orv::CFixedColumnsDlg*>(); }
};

float RealValue(const orv::CVesku1Doc& doc, const std::string& trait, const std::string& pedigree, const std::string& id) {
    const orv::TraitChar* t = doc.GetTrait(doc.FindTraitKey(trait));
    if (t == nullptr || t->m_nType != orv::TraitChar::kReal || t->m_nSlot < 0) return -1;
    for (size_t i = 0; i < doc.indList.size(); ++i)
        if (doc.indList[i]->GetPedigreeCode() == pedigree && doc.indList[i]->GetIndividualCode() == id)
            return doc.pxmas[static_cast<size_t>(t->m_nSlot)][i];
    return -1;
}

TEST_F(NoImportChangesAValueSilentlyInTheLayout, GoingBackToTheLayoutDialogAndWideningTheColumnBringsTheValuesInWhole) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    m_files->Answer(WriteFixture("change.txt", misfittest::ChangeTable()));
    m_boxes->Answer(orv::IDYES);
    std::vector<std::array<int32_t, 30>> shown;
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [&](QWidget* d) {
                                     ASSERT_NE(Preview(d), nullptr);
                                     shown.push_back(Preview(d)->m_layout.charWidths);
                                     Click(d, orv::IDOK);  // the columns as derived
                                 }},
                                {"332", [&](QWidget* d) {
                                     orv::CFixedColumnsDlg* preview = Preview(d);
                                     ASSERT_NE(preview, nullptr);
                                     shown.push_back(preview->m_layout.charWidths);
                                     // Column G (Change) dragged one character wider.
                                     preview->OnEndTrack(6, 8 * preview->m_layout.charWidth);
                                     Click(d, orv::IDOK);
                                 }}});
    view->DoImport();
    EXPECT_EQ(steps.Done(), 3u);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{misfittest::kChangeNotice});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], shown[0]);  // back in the dialog, the layout is as accepted
    EXPECT_EQ(shown[0][6], 7);

    QPointer<orv::CImportColumnsDlg> panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    PressOk(panel);
    EXPECT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->m_nIndividuals, 160);
    EXPECT_EQ(RealValue(*doc, "Change", "P38", "3"), 183.486f);
    EXPECT_EQ(RealValue(*doc, "Change", "P38", "4"), -12.875f);
    EXPECT_EQ(RealValue(*doc, "Weight", "P38", "3"), 51.0f);
    EXPECT_EQ(RealValue(*doc, "Weight", "P38", "4"), 52.0f);
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
}

TEST_F(NoImportChangesAValueSilentlyInTheLayout, CancelAtTheNoticeImportsNothing) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    m_files->Answer(WriteFixture("change.txt", misfittest::ChangeTable()));
    m_boxes->Answer(orv::IDCANCEL);
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [](QWidget* d) { Click(d, orv::IDOK); }}});
    view->DoImport();
    PumpDeletes();
    EXPECT_EQ(steps.Done(), 2u);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{misfittest::kChangeNotice});
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(Panel(view), nullptr);
    EXPECT_TRUE(view->m_import.lines.empty());
    EXPECT_EQ(doc->m_nIndividuals, 0);
}

TEST_F(NoImportChangesAValueSilentlyInTheLayout, AFileWhoseOnlyTabIsOneLinesIndentationIsLaidOutAndTheLineNamed) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    m_files->Answer(WriteFixture("tabbed.txt", misfittest::TabifiedTable(6, 4)));
    m_boxes->Answer(orv::IDCANCEL);
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [](QWidget* d) { Click(d, orv::IDOK); }}});
    view->DoImport();
    PumpDeletes();
    EXPECT_EQ(steps.Done(), 2u);  // the layout dialog was shown
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{
                  "These lines of the file do not fit the column layout (1):\r\nline 4: it holds a tab, which counts as one "
                  "character, so its fields may be shifted out of their columns\r\n\r\nGo back to the column layout? No "
                  "imports the lines as the columns cut them; Cancel imports nothing."});
    EXPECT_EQ(view->GetDocument()->m_pImport, nullptr);
}

}  // namespace
