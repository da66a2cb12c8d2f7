// The checks of an import into a new sample: the assignment's OK checks, the row checks
// with their exact messages, parents and pedigrees, and what a failed import leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using Lines = std::vector<std::string>;

struct Import {
    CVesku1Doc doc;
    CImportSession session;
    CImportAssignment assignment;
};

// A document in its import state over the tab-delimited text, columns as proposed.
std::unique_ptr<Import> Begin(const std::string& text) {
    // Begin cannot use ASSERT_TRUE because it returns a value, so a failed BeginImport is only
    // reported and the Import is still handed back. Init then works on the session that
    // BeginImport filled.
    auto im = std::make_unique<Import>();
    EXPECT_TRUE(BeginImport(im->doc, im->session, importtest::WriteFixture("rows.txt", text)));
    im->assignment.Init(im->doc, im->session);
    return im;
}

// Six tab-separated fields in the column order the assignment proposes: pedigree, individual,
// father, mother, sex and proband. Each row ends in "\n".
std::string Row(const std::string& ped, const std::string& id, const std::string& father, const std::string& mother,
                const std::string& sex, const std::string& proband = "1") {
    return ped + "\t" + id + "\t" + father + "\t" + mother + "\t" + sex + "\t" + proband + "\n";
}

// Father 1 of sex 1, mother 2 of sex 2 and their son 3. This is the smallest pedigree that passes
// every row check; the two-member cases fail with "less then 3 member".
std::string Trio(const std::string& ped) {
    return Row(ped, "1", "", "", "1") + Row(ped, "2", "", "", "2") + Row(ped, "3", "1", "2", "1");
}

// Each case holds one fault, and the number in its message is a 1-based data row. A pedigree that
// is too short is named by its last row: A on rows 1 and 2 gives 2, and A on rows 4 and 5 after
// the trio B gives 5. Rows with an empty pedigree code are accepted only at the top of the table.
TEST(ImportValidation, RowParentAndPedigreeFaultsShowTheirMessage) {
    struct Case {
        std::string rows, message;
    } cases[] = {
        {Trio("F") + Row("", "4", "", "", "1"),
         "Empty cod of pedigree, string number 4!! Empty cod can be only in the beginning raws of the table!"},
        {Row("F", "1", "", "", "1") + Row("F", "", "", "", "2"), "Empty cod of individual, string number 2"},
        {Row("F", "1", "", "", "1") + Row("F", "2", "", "", "2") + Row("F", "3", "1", "2", "0"),
         "Sex cod not valid, string number 3! Only 1 or 2 are possible"},
        {Row("F", "1", "", "", "3"), "Sex cod not valid, string number 1! Only 1 or 2 are possible"},
        {Row("F", "1", "", "", ""), "Sex cod not valid, string number 1! Only 1 or 2 are possible"},
        {Row("A", "1", "", "", "1") + Row("A", "2", "", "", "2") + Trio("B"),
         "Pedigree has less then 3 member, string number 2"},
        {Trio("B") + Row("A", "1", "", "", "1") + Row("A", "2", "", "", "2"),
         "Pedigree has less then 3 member, string number 5"},
        {Row("F", "1", "", "", "2") + Row("F", "2", "", "", "2") + Row("F", "3", "1", "2", "1"),
         "Pedigree F individual 3 father's sex is not valid !"},
        {Row("F", "1", "", "", "1") + Row("F", "2", "", "", "1") + Row("F", "3", "1", "2", "1"),
         "Pedigree F individual 3 mother's sex is not valid !"},
        {Row("F", "1", "", "", "1") + Row("F", "2", "", "", "2") + Row("F", "3", "1", "9", "1"),
         "Pedigree <F>, individual <3> has only one parent in the pedigree !!"},
        {Trio("F") + Row("F", "4", "", "", "1"),
         "Pedigree <F>, individual <4> has not parent and children in the pedigree !!"},
        // A parent is looked up only in the child's own run of rows.
        {Trio("A") + Trio("B") + Row("A", "4", "", "", "1") + Row("A", "5", "", "", "2") +
             Row("A", "6", "1", "5", "1"),
         "Pedigree <A>, individual <6> has only one parent in the pedigree !!"},
        {Row("", "S1", "", "", "1") + Row("", "S2", "S1", "X", "1") + Trio("F"),
         "Pedigree <>, individual <S2> has only one parent in the pedigree !!"},
    };
    for (const Case& c : cases) {
        auto im = Begin(c.rows);
        // The lines are copied before Run so the test can show that a refused assignment leaves
        // the parsed rows untouched.
        const Lines linesBefore = im->session.lines;
        // The recorder is made after Begin, so the single box expected below comes from Run alone.
        MessageBoxRecorder boxes;
        // Run returns 1 when it refuses the assignment.
        EXPECT_EQ(im->assignment.Run(im->doc, im->session), 1) << c.message;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.message;
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, kAppTitle);
        // Nothing is made; the import state stays for a corrected assignment.
        EXPECT_TRUE(im->doc.indList.empty());
        EXPECT_TRUE(im->doc.sampleList.empty());
        EXPECT_FALSE(im->doc.IsModified());
        EXPECT_NE(im->doc.m_pImport, nullptr);
        EXPECT_EQ(im->session.lines, linesBefore);
    }
}

TEST(ImportValidation, SexWithABlankOrLettersAfterTheDigitIsAccepted) {
    // Fixed-width fields are not trimmed: " 2" keeps its blank, "2x" its letter.
    auto im = Begin("F 1 0 0  1 1\nF 2 0 0 2x 1\nF 3 1 2  1 1\n");
    // Every one of the six columns gets type 1, the type the other tests give to columns of whole
    // numbers.
    im->session.types.assign(6, 1);
    // Field 4 of the second line, the sex field, keeps its leading blank and its trailing letter.
    EXPECT_EQ(im->session.parser.GetField(im->session.lines[1], 4), " 2x");
    MessageBoxRecorder boxes;
    CVesku1Doc sample;
    // Every session line but the last is handed to ReadIndividuals.
    Lines rows(im->session.lines.begin(), im->session.lines.end() - 1);
    // An empty string back means no row fault was found, and no box is shown either.
    EXPECT_EQ(CImportSession::ReadIndividuals(im->session.parser, rows, 0, 0, 1, -1, -1, 4, 5, sample), "");
    EXPECT_TRUE(boxes.Texts().empty());
    // The second individual is read as sex 2 from " 2x", so neither the blank nor the letter is a
    // fault.
    EXPECT_EQ(sample.indList[1]->GetSex(), 2);
}

// Each case changes the proposed assignment so that exactly one check fails. Validate returns that
// message, and Run shows the same text and makes nothing.
TEST(ImportValidation, AssignmentChecksOfOk) {
    struct Case {
        const char* what;
        std::function<void(CImportSession&)> change;
        std::string message;
    } cases[] = {
        {"empty trait column", [](CImportSession&) {}, "Type of Trait <Trait 1> is not determined !"},
        {"two pedigree columns", [](CImportSession& s) { s.types[6] = 1, s.roles[1] = 0; },
         "More then one column are assigned for <Pedigree> !"},
        {"skipped pedigree column", [](CImportSession& s) { s.types[6] = 1, s.skip[0] = 1; },
         "Column for <Pedigree> is not assigned !"},
        {"no sex column", [](CImportSession& s) { s.types[6] = 1, s.roles[4] = CImportAssignment::kTrait; },
         "Column for <Sex> is not assigned !"},
    };
    for (const Case& c : cases) {
        // Seven columns; the seventh is empty in every row.
        auto im = Begin(Trio("F") + "F\t4\t1\t2\t1\t1\t\n");
        // The later cases set types[6] to 1 so the empty seventh column no longer fails, leaving
        // only the fault that case adds.
        c.change(im->session);
        // Validate only returns the message; Run is the call that shows it in a box.
        EXPECT_EQ(im->assignment.Validate(im->doc, im->session), c.message) << c.what;
        MessageBoxRecorder boxes;
        EXPECT_EQ(im->assignment.Run(im->doc, im->session), 1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_TRUE(im->doc.indList.empty());
        EXPECT_NE(im->doc.m_pImport, nullptr);
    }
    // A skipped column of undetermined type is no fault.
    auto im = Begin(Trio("F") + "F\t4\t1\t2\t1\t1\t\n");
    // Skipping the column removes it from the type check, so Validate returns an empty string.
    im->session.skip[6] = 1;
    EXPECT_EQ(im->assignment.Validate(im->doc, im->session), "");
}

TEST(ImportValidation, FirstRowProposesTypesFromTheDataRows) {
    auto im = Begin("a\tb\tc\nx\t1\t5\n1\t2.5\t\n2\t3\t\n");
    CImportAssignment& a = im->assignment;
    a.SetFirstRow(im->session, 3);
    EXPECT_EQ(im->session.types, (std::vector<int32_t>{1, 2, 0}));
    // A first row of 0 is raised to 1. The header letters a, b and c then make every column 3.
    a.SetFirstRow(im->session, 0);
    EXPECT_EQ(im->session.firstRow, 1);
    EXPECT_EQ(im->session.types, (std::vector<int32_t>{3, 3, 3}));
    // A first row of 9 is lowered to 4, the last line.
    a.SetFirstRow(im->session, 9);
    EXPECT_EQ(im->session.firstRow, 4);

    // A column empty in the first block looks at the next blocks; a typed one does not.
    std::string text;
    // Column 1 is empty except for "7" on row 13. Column 2 is "5" on every row except "x" on row
    // 25.
    for (int r = 1; r <= 25; ++r)
        text += "1\t" + std::string(r == 13 ? "7" : "") + "\t" + std::string(r == 25 ? "x" : "5") + "\n";
    auto deep = Begin(text);
    deep->assignment.SetFirstRow(deep->session, 1);
    // Column 1 is typed from the 7 found further down. Column 2 stays 1 although row 25 holds the
    // letter x.
    EXPECT_EQ(deep->session.types, (std::vector<int32_t>{1, 1, 1}));
}

TEST(ImportValidation, NamesLineGivesTitlesWithinBounds) {
    const std::string longName(150, 'n');
    auto im = Begin("Ped\t\t" + longName + "\nA\t1\t2\n");
    CImportAssignment& a = im->assignment;
    a.SetNamesLine(im->session, 1);
    EXPECT_EQ(im->session.titles[1], "Ped");
    EXPECT_EQ(im->session.titles[2], "Individ");  // an empty field keeps the title
    // A 150-character name is cut to its first 99 characters.
    EXPECT_EQ(im->session.titles[3], longName.substr(0, 99));
    a.SetNamesLine(im->session, 3);  // past the last line: nothing changes
    EXPECT_EQ(im->session.titles[1], "Ped");
    // The out-of-range line number is still stored even though no title changed.
    EXPECT_EQ(im->session.namesLine, 3);
}

}  // namespace
}  // namespace orv
