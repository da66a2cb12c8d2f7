// Sample/Import of fixed-width files through the windows: once the user accepts a layout
// that cuts a value on any line (the proposed layout too), the lines are named; going back
// to the "Column Adjustment" dialog and widening the column brings the values in whole, Cancel imports
// nothing, and a file whose only tab is one line's indentation is laid out too. The dialog
// shows where each column ends.
#include <QPointer>
#include <array>
#include <utility>

#include "import_ui_fixture.h"
#include "sample/import_reader.h"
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
                  "character, so its fields may be shifted out of their columns; \"-40.556\" is cut between columns B and "
                  "C\r\n\r\nGo back to the column layout? No "
                  "imports the lines as the columns cut them; Cancel imports nothing."});
    EXPECT_EQ(view->GetDocument()->m_pImport, nullptr);
}

TEST_F(NoImportChangesAValueSilentlyInTheLayout, OkOnTheProposedLayoutNamesTheValueItCutsAndWideningItBringsTheValuesWhole) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    m_files->Answer(WriteFixture("names.txt", misfittest::kLoennqvistTable));
    m_boxes->Answer(orv::IDYES);
    std::vector<std::array<int32_t, 30>> shown;
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [&](QWidget* d) {
                                     ASSERT_NE(Preview(d), nullptr);
                                     shown.push_back(Preview(d)->m_layout.charWidths);
                                     Click(d, orv::IDOK);  // the proposed layout, nothing dragged
                                 }},
                                {"332", [&](QWidget* d) {
                                     orv::CFixedColumnsDlg* preview = Preview(d);
                                     ASSERT_NE(preview, nullptr);
                                     shown.push_back(preview->m_layout.charWidths);
                                     // Column G (Name) dragged wide enough for the long name.
                                     preview->OnEndTrack(6, 20 * preview->m_layout.charWidth);
                                     Click(d, orv::IDOK);
                                 }}});
    view->DoImport();
    EXPECT_EQ(steps.Done(), 3u);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{misfittest::kLoennqvistNotice});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[0][6], 5);

    QPointer<orv::CImportColumnsDlg> panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    PressOk(panel);
    EXPECT_EQ(doc->m_pImport, nullptr);
    ASSERT_EQ(doc->m_nIndividuals, 6);
    EXPECT_EQ(RealValue(*doc, "Trait 2", "P01", "5"), 12.5f);
    EXPECT_EQ(RealValue(*doc, "Trait 3", "P01", "5"), 64.1f);
    EXPECT_EQ(RealValue(*doc, "Trait 2", "P01", "1"), 183.486f);
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
}

// The dialog as a person sees it: a name and a number that the user's dividers cut. The
// divider that cuts a value is marked on that value's line and the value tinted; each
// column's text ends at its divider. The picture is written for a person to look at.
TEST_F(NoImportChangesAValueSilentlyInTheLayout, ThePreviewShowsWhereEachColumnEndsAndMarksACutValue) {
    orv::CImportSession session;
    session.lines = {"P01   1 M\u00fcller  183.486   78.00", "P01   2 Lena     12.875   51.25",
                     "P02   1 Ann     -12.875   48.10", "P02   1 Ann     -12.875   48.10"};
    session.parser.utf8 = true;
    orv::FixedWidthLayout layout;
    layout.session = &session;
    layout.window = orv::ChoosePreviewWindow(3, 0);
    layout.sampleLength = 31;
    layout.widths = {3, 4, 5, 10, 10};  // Name and Height each a character or two too narrow
    orv::CColumnAdjustDlg dlg;
    dlg.Fill(layout);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    EXPECT_TRUE(SavePicture(&dlg, "column_adjust_cuts.png"));
    orv::CFixedColumnsDlg& preview = dlg.m_columns;
    const orv::CFixedColumnsLayout& l = preview.m_layout;
    auto divider = [&](int k) {
        int x = -1;
        for (int i = 0; i <= k; ++i) x += l.pixelWidths[static_cast<size_t>(i)];
        return x;
    };
    auto top = [&](int row) { return l.textTop + row * l.lineHeight; };
    const QColor mark(220, 0, 0), tint(255, 214, 214), white(Qt::white);
    QImage image = preview.grab().toImage();
    // "Müller" is cut between C and D on line 1 only; every Height is cut between D and E.
    EXPECT_EQ(image.pixelColor(divider(2), top(0) + l.lineHeight / 2), mark);
    EXPECT_NE(image.pixelColor(divider(2), top(1) + l.lineHeight / 2), mark);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(image.pixelColor(divider(3), top(row) + l.lineHeight / 2), mark) << row;
    EXPECT_EQ(image.pixelColor(8 * l.charWidth + 1, top(0)), tint);   // behind "Müller"
    EXPECT_EQ(image.pixelColor(8 * l.charWidth + 1, top(1)), white);  // behind "Lena", which fits

    // Cells narrower than the glyphs: a character drawn across its column's divider would
    // show in the blank first cell of the next column.
    preview.m_layout.Measure(31 * 5, l.lineHeight);
    ASSERT_EQ(l.charWidth, 5);
    preview.update();
    image = preview.grab().toImage();
    // (line, column) whose last character is not blank and is followed by a blank.
    const std::pair<int, int> ends[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}};
    for (const auto& [row, column] : ends) {
        int ink = 0;
        for (int x = divider(column) + 1; x <= divider(column) + 3; ++x)
            for (int y = top(row); y < top(row) + l.lineHeight; ++y) ink += image.pixelColor(x, y) != white;
        EXPECT_EQ(ink, 0) << "line " << row + 1 << ", right of column " << char('A' + column);
    }
    // The characters are drawn: the last one before each divider has ink left of it.
    for (const auto& [row, column] : ends) {
        int ink = 0;
        for (int x = divider(column) - l.charWidth; x < divider(column); ++x)
            for (int y = top(row); y < top(row) + l.lineHeight; ++y) ink += image.pixelColor(x, y) != white;
        EXPECT_GT(ink, 0) << "line " << row + 1 << ", column " << char('A' + column);
    }
    image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/column_adjust_cuts_narrow_cells.png");
}

}  // namespace
