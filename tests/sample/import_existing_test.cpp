// Trait columns imported into a sample that has individuals: rows related by pedigree and
// individual codes or by a key trait, values per store, a full store refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "import_kit.h"
#include "sample/trait_addition.h"
#include "tests/sample/unfit_fields_texts.h"

namespace orv {
namespace {

using importtest::MakeKeyedFamilies;
using importtest::StartImport;
using importtest::Values;

// Collects the names of the sample's traits in list order, so a test can check which traits an
// import added, and that nothing was added after a refusal.
std::vector<std::string> TraitNames(const CVesku1Doc& doc) {
    std::vector<std::string> out;
    for (const auto& t : doc.traitList) out.push_back(t->m_strName);
    return out;
}

TEST(ImportExisting, UnmatchedCodesAreAskedAboutAndNoKeepsTheSampleAndTheImport) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    const std::string text = "Ped\tInd\tX\nA\t1\t5\na\t1\t6\nZ\t9\t7\nB\tb3\t8\n";
    const std::string question =
        "Number of unidentified strings 2.\r\nCodes not found: str. 3|a|1; str. 4|Z|9;"
        "\r\nDo you proceed with inserting anyway ?";
    {
        auto s = StartImport(doc, text);
        MessageBoxRecorder boxes;
        // Answering No makes Run return 1 and show a second box, and the sample keeps only "ID".
        // The session stays attached to the document with all 5 lines.
        boxes.Answer(IDNO);
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, question);
        EXPECT_EQ(shown[0].caption, "ORV");
        EXPECT_EQ(shown[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(shown[1].text, "Relation array was not created !");
        EXPECT_EQ(shown[1].caption, "vesku1");
        EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID"}));
        EXPECT_EQ(doc.m_nIntColumns, 0);
        EXPECT_EQ(doc.m_pImport, s.get());
        EXPECT_EQ(s->LineCount(), 5);
        EXPECT_FALSE(doc.IsModified());
        // The session s is destroyed at the end of this block, so the document's pointer to it is
        // cleared first; otherwise it would point at a destroyed session.
        doc.m_pImport = nullptr;
    }
    auto s = StartImport(doc, text);
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    // Answering Yes imports the matched rows, and the session is detached from the document.
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{question}));
    EXPECT_EQ(doc.m_pImport, nullptr);
    // Only A/1 (row 2) and B/b3 (row 12) are described; the rest stay missing.
    std::vector<std::string> expected(13, "");
    expected[2] = "5";
    expected[12] = "8";
    EXPECT_EQ(Values(doc, "X"), expected);
}

// With 99 unmatched rows the question lists each one; with 100 it only gives the count.
TEST(ImportExisting, NinetyNineUnmatchedRowsAreListedAHundredOnlyCounted) {
    for (int n : {99, 100}) {
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        std::string text = "Ped\tInd\tX\n";
        std::string listed;
        for (int k = 0; k < n; ++k) {
            text += "Q\t" + std::to_string(k) + "\t1\n";
            listed += " str. " + std::to_string(k + 2) + "|Q|" + std::to_string(k) + ";";
        }
        auto s = StartImport(doc, text);
        MessageBoxRecorder boxes;
        boxes.Answer(IDNO);
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        const std::string count = "Number of unidentified strings " + std::to_string(n) + ".\r\n";
        const std::string tail = "\r\nDo you proceed with inserting anyway ?";
        EXPECT_EQ(boxes.Boxes().at(0).text, n == 99 ? count + "Codes not found:" + listed + tail : count + tail);
        doc.m_pImport = nullptr;
    }
}

// Rows match on exact text: lowercase "a" and "3 " with a trailing space do not match A/3.
TEST(ImportExisting, CodesMatchExactlyAndTheFirstOfEqualCodesAnswers) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    // A second individual "A"/"3" after the first: rows naming A/3 describe the first.
    smptest::AddPerson(doc, "A", "3", "", "", 1, 1, 1, 9, 0, 0);
    CImportSession s;
    // Mode 1 is the tab-delimited layout, in which the last field is not trimmed; that is how
    // "A\t3 " keeps its space.
    s.parser.mode = 1;
    s.lines = {"P\tI", "A\t3", "a\t3", "A\t3 ", "B\tb1", "B\tb1"};
    s.lines.push_back(s.lines.back());
    s.firstRow = 2;
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    // In the expected relation, A/3 resolves to individual index 4, the first A/3 and not the one
    // added later. Both B/b1 rows resolve to index 10, and the unmatched rows give -1.
    const auto relation = s.MatchImportKeys(doc, 0, 1);
    ASSERT_TRUE(relation.has_value());
    EXPECT_EQ(*relation, (std::vector<int32_t>{4, -1, -1, 10, 10}));
    EXPECT_EQ(boxes.Texts().at(0),
              "Number of unidentified strings 2.\r\nCodes not found: str. 3|a|3; str. 4|A|3 ;\r\nDo you proceed with "
              "inserting anyway ?");
}

// Key-trait import: "id3" names individual 2 and "id13" names individual 12, since the ID codes
// follow row order. The later id3 row (9) overwrites the earlier one (5).
TEST(ImportExisting, KeyTraitRelatesRowsAndALaterRowForOneIndividualWins) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    TraitChar* key = doc.traitList[0].get();
    auto s = StartImport(doc, "Key\tScore\nid3\t5\nnobody\t6\nid13\t7\nid3\t9\n", key);
    EXPECT_EQ(s->keyMode, 13);
    EXPECT_EQ(s->roles[0], CImportAssignment::kKey);
    MessageBoxRecorder boxes;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_TRUE(boxes.Texts().empty());  // an unknown key is skipped without a word
    std::vector<std::string> expected(13, "");
    expected[2] = "9";
    expected[12] = "7";
    EXPECT_EQ(Values(doc, "Score"), expected);
    // A successful run resets the session's key settings: keyMode returns to 0 and keyNames is
    // emptied.
    EXPECT_EQ(s->keyMode, 0);
    EXPECT_TRUE(s->keyNames.empty());
}

// A key column none of whose values names an individual would end the import with nothing
// (no marker, or traits without a single value): it is refused with a message, the sample and
// the import state stay, and a column with the keys then imports.
TEST(ImportExisting, AKeyThatNamesNobodyIsRefusedAndTheImportStays) {
    // Each case carries the table text and whether its columns are assigned as marker id and
    // genotype instead of a plain score.
    struct Case {
        const char* text;
        bool markers;
    };
    for (const Case& c : {Case{"Key\tScore\nnobody\t5\nid99\t6\n", false},
                          Case{"Key\tMarker\tGenotype\nnobody\tD1\t1/2\nID3\tD1\t2/2\n", true}}) {
        SCOPED_TRACE(c.text);
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        auto s = StartImport(doc, c.text, doc.traitList[0].get());
        if (c.markers) s->roles = {CImportAssignment::kKey, CImportAssignment::kMarkerId, CImportAssignment::kGenotype};
        ASSERT_EQ(doc.m_pImport, s.get());
        MessageBoxRecorder boxes;
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No line of the file names an individual of the sample: "
                                                          "column <Key> holds no value of the key trait <ID>. "
                                                          "Nothing was imported."});
        EXPECT_EQ(TraitNames(doc), std::vector<std::string>{"ID"});
        // After the refusal the session, and its key mode of 13, stay in place, so the same
        // session can be run again.
        EXPECT_EQ(doc.m_pImport, s.get());
        EXPECT_EQ(s->keyMode, 13);
        // One known key is enough: the import goes through.
        s->lines[1] = c.markers ? "id3\tD1\t1/2" : "id3\t5";
        boxes.Clear();
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID", c.markers ? "D1" : "Score"}));
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
}

TEST(ImportExisting, ValuesPerStoreAndSavedSampleHoldsThem) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    const std::string text =
        "Ped\tInd\tCount\tLevel\tColour\n"
        "A\t1\t1.0\t2.5\tred\n"
        "A\t2\tabc\txyz\t-\n"
        "A\t3\t-\t-\tblue\n"
        "A\t4\t\t\t\n"
        "A\t5\t-12\t-1e2\tred\n";
    auto start = [&](const std::string& table) {
        auto s = StartImport(doc, table);
        // The missing text " - " is given with spaces, yet a field holding only "-" counts as
        // missing, as the expected values below show.
        for (int c = 2; c <= 4; ++c) s->missing[static_cast<size_t>(c)] = " - ";
        s->types[2] = TraitChar::kInteger;
        s->types[3] = TraitChar::kReal;
        s->types[4] = TraitChar::kText;
        return s;
    };
    MessageBoxRecorder boxes;
    {
        // Texts that are no number are named before anything is added; OK goes back.
        auto s = start(text);
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{unfittext::Heading(2) +
                                                          "Column <Count>, string 3, individual A|2: \"abc\" is not a "
                                                          "number\r\n"
                                                          "Column <Level>, string 3, individual A|2: \"xyz\" is not a "
                                                          "number\r\n" +
                                                          unfittext::kNoNumberWhy + unfittext::kWayBack});
        EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID"}));
        EXPECT_FALSE(doc.IsModified());
        // Cancel ends the refused import so that a fresh session can be started for the mended
        // text.
        CImportAssignment::Cancel(doc);
    }
    // The file mended: both made the missing text.
    std::string mended = text;
    // "abc\txyz" is 7 characters long, and its two fields become the missing text "-".
    mended.replace(mended.find("abc\txyz"), 7, "-\t-");
    auto s = start(mended);
    boxes.Clear();
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID", "Count", "Level", "Colour"}));
    // The missing text and an empty field are missing.
    const std::vector<std::string> count = {"", "", "1", "", "", "", "-12", "", "", "", "", "", ""};
    // Reals are formatted with four decimals, so "2.5" prints as "  2.5000" and "-1e2" as
    // "-100.0000".
    const std::vector<std::string> level = {"", "", "  2.5000", "", "", "", "-100.0000", "", "", "", "", "", ""};
    const std::vector<std::string> colour = {"", "", "red", "", "blue", "", "red", "", "", "", "", "", ""};
    EXPECT_EQ(Values(doc, "Count"), count);
    EXPECT_EQ(Values(doc, "Level"), level);
    EXPECT_EQ(Values(doc, "Colour"), colour);
    // The empty field of A/4 is missing as the missing text "-" is: no category of empty text.
    const TraitChar& c = *doc.traitList[3];
    // Categories are numbered in order of first appearance: red is 1 and blue is 2. The second
    // "red" reuses code 1, so only 2 categories exist.
    EXPECT_EQ(c.Phenotypes->GetName(1), "red");
    EXPECT_EQ(c.Phenotypes->GetName(2), "blue");
    EXPECT_EQ(c.Phenotypes->m_codes.size(), 2u);
    // A/4 is individual 5, and its empty field is stored as code 0 in Colour's text slot.
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(c.m_nSlot)][5], 0);
    // "ID" holds trait key 1 and the three new traits take keys 2, 3 and 4, so the next key is 5.
    // The text store holds ID and Colour, which makes 2.
    EXPECT_EQ(doc.m_nNextTraitKey, 5);
    EXPECT_EQ(doc.m_nIntColumns, 1);
    EXPECT_EQ(doc.m_nRealColumns, 1);
    EXPECT_EQ(doc.m_nTextColumns, 2);

    // Saving and loading the sample again must reproduce the same formatted values.
    CVesku1Doc loaded;
    ASSERT_TRUE(smptest::LoadAll(loaded, smptest::Stored(doc)));
    EXPECT_EQ(Values(loaded, "Count"), count);
    EXPECT_EQ(Values(loaded, "Level"), level);
    EXPECT_EQ(Values(loaded, "Colour"), colour);
}

// Every failing field is counted, but only the first 20 are listed.
TEST(ImportExisting, PastTwentyFieldsThatAreNoNumberTheRestIsCounted) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    // Two integer columns of "n/a" for all 13 individuals: 26 fields, 20 listed.
    std::string text = "Ped\tInd\tA\tB\n";
    for (const auto& ind : doc.indList)
        text += ind->GetPedigreeCode() + "\t" + ind->GetIndividualCode() + "\tn/a\tn/a\n";
    auto s = StartImport(doc, text);
    s->types[2] = s->types[3] = TraitChar::kInteger;
    MessageBoxRecorder boxes;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    const std::string message = boxes.Texts()[0];
    EXPECT_EQ(message.rfind(unfittext::Heading(26) + "Column <A>, string 2, individual |S1: \"n/a\" is not a number\r\n", 0),
              0u)
        << message;
    size_t lines = 0;
    // Each listed entry follows a "\r\n", the first one included, so counting the separators
    // counts the listed entries.
    for (size_t at = message.find("\r\nColumn <"); at != std::string::npos; at = message.find("\r\nColumn <", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20u);
    const std::string end = "\r\nColumn <B>, string 11, individual A|8: \"n/a\" is not a number\r\n... and 6 more.\r\n" +
                            unfittext::kNoNumberWhy + unfittext::kWayBack;
    // The std::min keeps substr within bounds if the message is shorter than the expected ending.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), end.size())), end) << message;
    EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID"}));
    // Back at the panel, "n/a" made the missing value of both columns.
    s->missing[2] = s->missing[3] = "n/a";
    boxes.Clear();
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Values(doc, "A"), std::vector<std::string>(13, ""));
}

// For each store (integer, real, and text for markers), two new columns that need slots where only
// one is free must leave the sample unchanged.
TEST(ImportExisting, AFullStoreChangesNothing) {
    struct Case {
        int32_t type;
        const char* message;
    } cases[] = {
        {TraitChar::kInteger, CVesku1Doc::kMsgNoIntColumn},
        {TraitChar::kReal, CVesku1Doc::kMsgNoRealColumn},
        {TraitChar::kMarker, CVesku1Doc::kMsgNoTextColumn},
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        // Room for the first new column only: the second does not fit, so neither is made.
        for (int32_t slot = 1; slot < kMaxTraitColumns - 1; ++slot) {
            doc.pmas[static_cast<size_t>(slot)] = std::make_unique<int32_t[]>(14);
            doc.pxmas[static_cast<size_t>(slot)] = std::make_unique<float[]>(14);
            doc.ptextmas[static_cast<size_t>(slot)] = std::make_unique<int32_t[]>(14);
        }
        doc.pmas[0] = std::make_unique<int32_t[]>(14);
        doc.pxmas[0] = std::make_unique<float[]>(14);
        auto s = StartImport(doc, "Ped\tInd\tU\tV\nA\t1\t1/1\t2/2\n");
        s->types[2] = s->types[3] = c.type;
        MessageBoxRecorder boxes;
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(TraitNames(doc), (std::vector<std::string>{"ID"}));
        // No trait key was used up: the next key is still 2, after ID's key 1.
        EXPECT_EQ(doc.m_nNextTraitKey, 2);
        EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns + doc.m_nTextColumns, 1);
        // The free last slot stays unallocated, so neither column was half created.
        EXPECT_EQ(doc.pmas[kMaxTraitColumns - 1], nullptr);
        EXPECT_EQ(doc.pxmas[kMaxTraitColumns - 1], nullptr);
        EXPECT_EQ(doc.ptextmas[kMaxTraitColumns - 1], nullptr);
        EXPECT_EQ(doc.m_pImport, s.get());
        doc.m_pImport = nullptr;
    }
}

}  // namespace
}  // namespace orv
