// A fixed-width layout cuts every line of the file at the same places, and the user sees
// only some ten lines of the preview: after the layout is accepted, as proposed or dragged,
// the lines it does not fit are named (a value cut on any line, the preview's included,
// text past the last column, a tab) and the user goes back to the layout, takes the lines
// as cut, or imports nothing. The preview draws each column's text up to its divider and
// marks a cut value.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "misfit_tables.h"
#include "sample/column_layout.h"
#include "sample/import_assignment.h"
#include "sample/import_fields.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using importtest::WriteFixture;
using misfittest::ChangeTable;
using misfittest::kChangeNotice;
using misfittest::TabifiedTable;

// The user drags the right divider of header item `item` to `chars` characters, in a
// preview measured at 8 pixels a character.
void Drag(FixedWidthLayout& layout, int item, int chars) {
    CFixedColumnsLayout preview;
    preview.Fill(layout);
    preview.Measure(preview.lineLength * 8, 16);
    preview.EndTrack(item, chars * 8);
    layout.widths = preview.Widths();
}

float RealValue(const CVesku1Doc& doc, const std::string& trait, const std::string& pedigree, const std::string& id) {
    const TraitChar* t = doc.GetTrait(doc.FindTraitKey(trait));
    if (t == nullptr || t->m_nType != TraitChar::kReal || t->m_nSlot < 0) return -1;
    for (size_t i = 0; i < doc.indList.size(); ++i)
        if (doc.indList[i]->GetPedigreeCode() == pedigree && doc.indList[i]->GetIndividualCode() == id)
            return doc.pxmas[static_cast<size_t>(t->m_nSlot)][i];
    return -1;
}

TEST(NoImportChangesAValueSilently, NamesTheLinesTheAcceptedLayoutDoesNotFit) {
    std::string thirtyColumns;
    for (int l = 1; l <= 25; ++l) {
        for (int v = 10; v < 40; ++v) thirtyColumns += (v > 10 ? " " : "") + std::to_string(v);
        thirtyColumns += "\n";
    }
    std::string glued;  // height and smoking written together
    for (int l = 1; l <= 22; ++l) glued += "P" + std::to_string(10 + l) + " 1 1835former\n";
    std::string oneValueTwoCuts;
    for (int l = 1; l <= 20; ++l) oneValueTwoCuts += "A    1    2\n";
    oneValueTwoCuts += "A1234567890\n";
    std::string gluedLines;
    for (int l = 1; l <= 10; ++l) gluedLines += "line " + std::to_string(l) + ": \"1835former\" is cut between columns C and D\r\n";
    std::string listedLines;
    for (int l = 1; l <= 10; ++l) listedLines += "line " + std::to_string(l) + ": \"39\" lies past the last column and is left out\r\n";
    const std::string question =
        "\r\nGo back to the column layout? No imports the lines as the columns cut them; Cancel imports nothing.";
    const std::string tabLine = "it holds a tab, which counts as one character, so its fields may be shifted out of their columns";
    struct Case {
        const char* name;
        std::string text;
        std::function<void(FixedWidthLayout&)> adjust;  // what the user does in the dialog
        std::string notice;
    } cases[] = {
        {"a left-aligned real column cut below the preview", ChangeTable(), nullptr, kChangeNotice},
        {"the last of thirty columns narrowed: text past it on every line", thirtyColumns,
         [](FixedWidthLayout& l) { Drag(l, 29, 1); },
         "These lines of the file do not fit the column layout (25):\r\n" + listedLines + "... and 15 more.\r\n" + question},
        {"a tab in the preview, and the value it moves cut", TabifiedTable(6, 4), nullptr,
         "These lines of the file do not fit the column layout (1):\r\nline 4: " + tabLine +
             "; \"-40.556\" is cut between columns B and C\r\n" + question},
        {"a tab below the preview, and the value it moves cut", TabifiedTable(24, 23), nullptr,
         "These lines of the file do not fit the column layout (1):\r\nline 23: " + tabLine +
             "; \"23\" is cut between columns A and B; \"-40.556\" is cut between columns B and C\r\n" + question},
        {"glued values split by the user: every line is named, the preview's too", glued,
         [](FixedWidthLayout& l) { Drag(l, 2, 5); },
         "These lines of the file do not fit the column layout (22):\r\n" + gluedLines + "... and 12 more.\r\n" +
             question},
        {"a left-aligned name and a right-aligned number cut by the user's dividers on the preview's lines",
         misfittest::kMixedAlignmentTable,
         [](FixedWidthLayout& l) {
             Drag(l, 2, 5);   // Name narrowed: "er" of "Müller" goes into Height
             Drag(l, 3, 10);  // Height narrowed: the last digit goes into Weight
         },
         "These lines of the file do not fit the column layout (3):\r\n"
         "line 1: \"M\u00fcller\" is cut between columns C and D; \"183.486\" is cut between columns D and E\r\n"
         "line 2: \"12.875\" is cut between columns D and E\r\n"
         "line 3: \"-12.875\" is cut between columns D and E\r\n" +
             question},
        {"the proposed layout cuts a name on a preview line, and OK is pressed without a drag",
         misfittest::kLoennqvistTable, nullptr, misfittest::kLoennqvistNotice},
        {"one value cut twice is named once, across its columns", oneValueTwoCuts, nullptr,
         "These lines of the file do not fit the column layout (1):\r\nline 21: \"A1234567890\" is cut across columns A "
         "to C\r\n" +
             question},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        boxes.Answer(IDCANCEL);
        CVesku1Doc doc;
        CImportSession session;
        int dialogs = 0;
        EXPECT_FALSE(BeginImport(doc, session, WriteFixture("table.txt", c.text), [&](FixedWidthLayout& layout) {
            ++dialogs;
            if (c.adjust) c.adjust(layout);
            return true;
        })) << c.name;
        EXPECT_EQ(dialogs, 1) << c.name;
        const std::vector<RecordedBox> shown = boxes.Boxes();
        if (shown.size() != 1u) {
            ADD_FAILURE() << c.name << ": " << shown.size() << " boxes";
            continue;
        }
        EXPECT_EQ(shown[0].text, c.notice) << c.name;
        EXPECT_EQ(shown[0].caption, "ORV") << c.name;
        EXPECT_EQ(shown[0].flags, unsigned(MB_YESNOCANCEL | MB_ICONEXCLAMATION)) << c.name;
    }
}

TEST(NoImportChangesAValueSilently, GoingBackToTheLayoutLetsTheUserWidenTheColumnAndTheValuesComeInWhole) {
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    CVesku1Doc doc;
    CImportSession session;
    std::vector<FixedWidthLayout> shown;
    ASSERT_TRUE(BeginImport(doc, session, WriteFixture("change.txt", ChangeTable()), [&](FixedWidthLayout& layout) {
        shown.push_back(layout);
        if (shown.size() == 2) Drag(layout, 6, 8);  // Change one character wider
        return true;
    }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kChangeNotice});
    // Back in the layout, the columns are as the user accepted them.
    EXPECT_EQ(shown[1].widths, shown[0].widths);
    EXPECT_EQ(shown[0].widths[6], 7);
    EXPECT_EQ(session.parser.GetField(session.lines[151], 6), " 183.486");
    EXPECT_EQ(session.parser.GetField(session.lines[152], 6), " -12.875");

    CImportAssignment::Init(doc, session);
    CImportAssignment::SetNamesLine(session, 1);
    CImportAssignment::SetFirstRow(session, 2);
    ASSERT_EQ(CImportAssignment::Run(doc, session), 0);
    ASSERT_EQ(doc.m_nIndividuals, 160);
    EXPECT_EQ(RealValue(doc, "Change", "P38", "3"), 183.486f);
    EXPECT_EQ(RealValue(doc, "Change", "P38", "4"), -12.875f);
    EXPECT_EQ(RealValue(doc, "Weight", "P38", "3"), 51.0f);
    EXPECT_EQ(RealValue(doc, "Weight", "P38", "4"), 52.0f);
    EXPECT_EQ(RealValue(doc, "Change", "P01", "1"), -4.5f);
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST(NoImportChangesAValueSilently, CancelAtTheNoticeImportsNothing) {
    MessageBoxRecorder boxes;
    boxes.Answer(IDCANCEL);
    CVesku1Doc doc;
    CImportSession session;
    int dialogs = 0;
    EXPECT_FALSE(BeginImport(doc, session, WriteFixture("change.txt", ChangeTable()), [&](FixedWidthLayout&) {
        ++dialogs;
        return true;
    }));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kChangeNotice});
    EXPECT_TRUE(session.lines.empty());
    EXPECT_EQ(session.columnCount, 0);
    EXPECT_EQ(doc.m_pImport, nullptr);
    EXPECT_EQ(doc.m_nIndividuals, 0);
}

TEST(NoImportChangesAValueSilently, NoAtTheNoticeTakesTheLinesAsCutByTheUsersChoice) {
    MessageBoxRecorder boxes;
    boxes.Answer(IDNO);
    CVesku1Doc doc;
    CImportSession session;
    int dialogs = 0;
    ASSERT_TRUE(BeginImport(doc, session, WriteFixture("change.txt", ChangeTable()), [&](FixedWidthLayout&) {
        ++dialogs;
        return true;
    }));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kChangeNotice});
    EXPECT_EQ(doc.m_pImport, &session);
    EXPECT_EQ(session.columnCount, 8);
    EXPECT_EQ(session.parser.GetField(session.lines[151], 6), " 183.48");
}

TEST(NoImportChangesAValueSilently, AFixedWidthFileWithATabbedLineIsLaidOutAndTheLineNamed) {
    // The only tab of the file is one line's indentation: the file is fixed-width, and the
    // user lays it out and hears of the line before a field of it is taken.
    MessageBoxRecorder boxes;
    boxes.Answer(IDNO);
    CVesku1Doc doc;
    CImportSession session;
    int dialogs = 0;
    ASSERT_TRUE(BeginImport(doc, session, WriteFixture("tabbed.txt", TabifiedTable(6, 4)), [&](FixedWidthLayout&) {
        ++dialogs;
        return true;
    }));
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("line 4: it holds a tab"), std::string::npos) << boxes.Texts()[0];
    EXPECT_EQ(session.parser.mode, 0);
    EXPECT_EQ(session.parser.GetField(session.lines[2], 2), "   12.875");
}

TEST(NoImportChangesAValueSilently, TheProposedLayoutsOwnCutIsNamedAndWideningTheNameColumnBringsNameAndHeightWhole) {
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    CVesku1Doc doc;
    CImportSession session;
    std::vector<FixedWidthLayout> shown;
    ASSERT_TRUE(BeginImport(doc, session, WriteFixture("names.txt", misfittest::kLoennqvistTable), [&](FixedWidthLayout& layout) {
        shown.push_back(layout);
        if (shown.size() == 2) Drag(layout, 6, 20);  // Name wide enough for "Lönnqvist-Åkerström"
        return true;
    }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{misfittest::kLoennqvistNotice});
    // As proposed, from the first line's spaces: Name is " Lena" wide.
    EXPECT_EQ(shown[0].widths[6], 5);
    EXPECT_EQ(shown[1].widths, shown[0].widths);
    EXPECT_EQ(TrimImportField(session.parser.GetField(session.lines[4], 6)), "L\u00f6nnqvist-\u00c5kerstr\u00f6m");
    EXPECT_EQ(TrimImportField(session.parser.GetField(session.lines[4], 7)), "12.5");

    CImportAssignment::Init(doc, session);
    ASSERT_EQ(CImportAssignment::Run(doc, session), 0);
    ASSERT_EQ(doc.m_nIndividuals, 6);
    // Trait 1 is Name, 2 Height, 3 Weight: both numbers are Real columns and come in as written.
    EXPECT_EQ(RealValue(doc, "Trait 2", "P01", "5"), 12.5f);
    EXPECT_EQ(RealValue(doc, "Trait 3", "P01", "5"), 64.1f);
    EXPECT_EQ(RealValue(doc, "Trait 2", "P01", "1"), 183.486f);
    EXPECT_EQ(RealValue(doc, "Trait 2", "P01", "4"), -12.875f);
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// The preview as drawn, operation by operation: a line of the mixed table under the user's
// layout of Ped 3, Id 4, Name 5, Height 10, Weight 10 characters, in cells of 8 by 16 pixels.
// The columns begin at characters 0, 3, 7, 12, 22 and 32, so the dividers stand at pixels
// 23, 55, 95, 175 and 255 (the last pixel of each column). "Müller" (characters 8 to 13) is
// cut by the divider at 95, "183.486" (16 to 22) by the one at 175.
TEST(NoImportChangesAValueSilently, ThePreviewClipsEachColumnsTextAtItsDividerAndMarksACutValue) {
    CImportSession session;
    session.lines = {"P01   1 M\u00fcller  183.486   78.00", "P01   2 Lena     12.875   51.25   x",
                     "P01   2 Lena     12.875   51.25   x"};
    session.parser.utf8 = true;
    FixedWidthLayout layout;
    layout.session = &session;
    layout.window = ChoosePreviewWindow(2, 0);
    layout.sampleLength = 31;
    layout.widths = {3, 4, 5, 10, 10};
    CFixedColumnsLayout preview;
    preview.Fill(layout);
    preview.Measure(31 * 8, 16);
    ASSERT_EQ(preview.charWidth, 8);
    CRecordingDC dc;
    preview.DrawPreview(dc, 0, 20, 1000);

    const int dividers[] = {23, 55, 95, 175, 255};
    const int columnStarts[] = {0, 3, 7, 12, 22, 32};
    const unsigned format = DT_SINGLELINE | DT_LEFT | DT_TOP;
    int drawn[2] = {0, 0};
    std::vector<std::vector<int>> tints, marks;
    for (const DcOp& op : dc.Ops()) {
        if (op.name == "FillSolidRect") {
            (op.args[4] == static_cast<int>(CFixedColumnsLayout::kCutTint) ? tints : marks).push_back(op.args);
            continue;
        }
        if (op.name != "DrawText") continue;
        const int row = (op.args[1] - 20) / 16;
        ASSERT_TRUE(row == 0 || row == 1) << op.ToString();
        const int i = op.args[0] / 8;  // the character's cell
        ++drawn[row];
        EXPECT_EQ(op.args[0], 8 * i) << op.ToString();
        EXPECT_EQ(op.args[3] - op.args[1], 16) << op.ToString();
        int column = 0;
        while (column < 5 && i >= columnStarts[column + 1]) ++column;
        if (column < 5) {
            // Clipped at the divider of its own column, which no text covers.
            EXPECT_EQ(op.args[2], dividers[column]) << op.ToString();
            EXPECT_EQ(static_cast<unsigned>(op.args[4]), format) << op.ToString();
        } else {
            // The "x" of line 2 lies past the last column: it is left out, and shown so.
            EXPECT_EQ(row, 1);
            EXPECT_EQ(op.text, "x");
            EXPECT_EQ(static_cast<unsigned>(op.args[4]), format | DT_NOCLIP) << op.ToString();
        }
    }
    // One operation a character that is not blank, "ü" one as the import counts it.
    EXPECT_EQ(drawn[0], 22);
    EXPECT_EQ(drawn[1], 20);
    // The cut values of line 1 are tinted, and each divider that cuts one is marked on that
    // line only; line 2 has "12.875" cut at 175 too.
    const int tint = static_cast<int>(CFixedColumnsLayout::kCutTint);
    const int mark = static_cast<int>(CFixedColumnsLayout::kCutMark);
    EXPECT_EQ(tints, (std::vector<std::vector<int>>{{64, 20, 112, 36, tint}, {128, 20, 184, 36, tint}, {136, 36, 184, 52, tint}}));
    EXPECT_EQ(marks, (std::vector<std::vector<int>>{{94, 20, 97, 36, mark}, {174, 20, 177, 36, mark}, {174, 36, 177, 52, mark}}));
    // The dividers run from the header's bottom down the twenty lines.
    std::vector<std::string> lines;
    for (const std::string& op : dc.OpStrings({"LineTo"})) lines.push_back(op);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "LineTo(23,340)");
    EXPECT_EQ(lines[2], "LineTo(95,340)");
    EXPECT_EQ(lines[4], "LineTo(255,340)");
    EXPECT_EQ(lines[29], "LineTo(255,340)");
}

}  // namespace
}  // namespace orv
