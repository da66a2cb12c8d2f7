// A fixed-width layout cuts every line of the file at the same places, but the user sees
// only the preview: after the layout is accepted, the lines it does not fit are named (a
// value cut on a line the preview does not show, text past the last column, a tab) and the
// user goes back to the layout, takes the lines as cut, or imports nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "misfit_tables.h"
#include "sample/column_layout.h"
#include "sample/import_assignment.h"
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
        {"a tab in the preview", TabifiedTable(6, 4), nullptr,
         "These lines of the file do not fit the column layout (1):\r\nline 4: " + tabLine + "\r\n" + question},
        {"a tab below the preview, and the value it moves cut", TabifiedTable(24, 23), nullptr,
         "These lines of the file do not fit the column layout (1):\r\nline 23: " + tabLine +
             "; \"23\" is cut between columns A and B; \"-40.556\" is cut between columns B and C\r\n" + question},
        {"glued values split by the user: the preview's lines are the user's own, the lines below are named", glued,
         [](FixedWidthLayout& l) { Drag(l, 2, 5); },
         "These lines of the file do not fit the column layout (2):\r\n"
         "line 21: \"1835former\" is cut between columns C and D\r\n"
         "line 22: \"1835former\" is cut between columns C and D\r\n" +
             question},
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
        ASSERT_EQ(shown.size(), 1u) << c.name;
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

}  // namespace
}  // namespace orv
