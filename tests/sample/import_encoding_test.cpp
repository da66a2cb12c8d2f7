// An import reads what the file holds: a fixed-width UTF-8 line is cut in the characters the
// user sees (a single-byte line and a dBASE record in bytes), a file with NUL bytes is no text
// to read, trait names taken from a file hold no control character, and codes of a file in
// another encoding than the sample's find the sample's codes. Expected fields and widths are
// worked out by hand from the lines' characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "import_kit.h"
#include "sample/import_fields.h"
#include "sample/mystraction.h"
#include "tests/common/test_files.h"

namespace orv {
namespace {

using importtest::StartImport;
using importtest::WriteFixture;

const std::string kA = "\xC3\xA4";  // ä in UTF-8
const std::string kO = "\xC3\x96";  // Ö in UTF-8

// A line in UTF-8 and its Latin-1 form: the same characters, so the same widths and fields
// in characters.
TEST(ImportReadsWhatTheFileHolds, FixedWidthPositionsCountTheCharactersOfAUtf8Line) {
    struct Case {
        std::string line;                 // UTF-8
        std::vector<int32_t> widths;      // in characters, the last with the end position
        std::vector<std::string> fields;  // UTF-8
    };
    const Case cases[] = {
        // Right-aligned, one space between columns, names of two-byte letters.
        {"P1 J" + kA + kA + " 11.5", {2, 4, 6}, {"P1", " J" + kA + kA, " 11.5"}},
        {"P1 " + kO + "st 22.0", {2, 4, 6}, {"P1", " " + kO + "st", " 22.0"}},
        {"  " + kA + " " + kO + kO + "  40.0", {3, 3, 7}, {"  " + kA, " " + kO + kO, "  40.0"}},
        // A three-byte and a four-byte character take one position each too.
        {"\xE2\x82\xAC" "1 \xF0\x9F\x98\x80" "2 x", {2, 3, 3}, {"\xE2\x82\xAC" "1", " \xF0\x9F\x98\x80" "2", " x"}},
    };
    for (const Case& c : cases) {
        for (const bool latin1 : {false, true}) {
            if (latin1 && c.line.find('\xE2') != std::string::npos) continue;  // no Latin-1 form
            SCOPED_TRACE(c.line + (latin1 ? " in Latin-1" : " in UTF-8"));
            const std::string line = latin1 ? Utf8ToCp1252(c.line) : c.line;
            MyStrAction p;
            p.utf8 = !latin1;
            const int n = p.CountFields(line);
            ASSERT_EQ(n, static_cast<int>(c.widths.size()));
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(p.widths[i], c.widths[static_cast<size_t>(i)]) << i;
                const std::string field = p.GetField(line, i);
                EXPECT_EQ(latin1 ? Cp1252ToUtf8(field) : field, c.fields[static_cast<size_t>(i)]) << i;
            }
            EXPECT_EQ(p.GetField(line, n), "");
        }
    }
    // Widths set from outside in characters cut every line of the file alike; a line that
    // ends inside a field gives the part it has.
    MyStrAction p;
    p.utf8 = true;
    p.mode = 0;
    p.widths[0] = 4;
    p.widths[1] = 5;
    EXPECT_EQ(p.GetField("J" + kA + kA + "x 11.5", 0), "J" + kA + kA + "x");
    EXPECT_EQ(p.GetField("J" + kA + kA + "x 11.5", 1), " 11.5");
    EXPECT_EQ(p.GetField(kO + kO + kO + kO + " 2", 1), " 2");
    EXPECT_EQ(p.GetField(kO + kO, 1), "");
    // Bytes, as a dBASE record's field lengths count them, when the file is not UTF-8 text.
    p.utf8 = false;
    EXPECT_EQ(p.GetField("J" + kA + kA + "x 11.5", 0), "J" + kA + kA.substr(0, 1));
}

// The reader decides once for the file: a UTF-8 file's sample line is its longest in
// characters and the parser counts characters; one byte that is not UTF-8 makes every line
// of the file single-byte text, cut in bytes.
TEST(ImportReadsWhatTheFileHolds, TheReaderDecidesTheEncodingOnceForTheFile) {
    struct Case {
        std::string text;
        TextEncoding encoding;
        int32_t sampleLine;
        std::vector<int32_t> widths;
    };
    const Case cases[] = {
        // Line 1 has more bytes, line 2 more characters.
        {"a " + kA + kA + kA + "\nab cdef\n", TextEncoding::kUtf8, 1, {2, 6}},
        {"a \xE4\xE4\xE4\xE4\nab cde " + kA + "\n", TextEncoding::kSingleByte, 1, {2, 4, 4}},
        {"ab cd\n", TextEncoding::kAscii, 0, {2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxRecorder boxes;
        CImportSession session;
        const int32_t fields = ReadImportTextFile(session, WriteFixture("encoding.txt", c.text));
        ASSERT_EQ(fields, static_cast<int32_t>(c.widths.size()));
        EXPECT_EQ(session.fileEncoding, c.encoding);
        EXPECT_EQ(session.parser.utf8, c.encoding == TextEncoding::kUtf8);
        EXPECT_EQ(session.sampleLine, c.sampleLine);
        for (int32_t i = 0; i < fields; ++i) EXPECT_EQ(session.parser.widths[i], c.widths[static_cast<size_t>(i)]) << i;
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// UTF-16 text in either byte order, written with or without a byte-order mark, and a file
// with a stray NUL byte: refused before anything is read, with the file named and the
// caller's caption; the session keeps what it had.
TEST(ImportReadsWhatTheFileHolds, AFileWithNulBytesIsRefused) {
    auto utf16 = [](const std::string& text, bool bigEndian) { return orv_test::Utf16Text(text, bigEndian, false); };
    const std::string table = "Ped\tId\tWert\r\nP1\t1\t11.5\r\nP1\t2\t22.0\r\n";
    // Two CJK letters, whose UTF-16 form holds no NUL, then a tab, a digit and the line end.
    const std::string names = std::string("\x2D\x4E\x87\x65\t\0" "1\0\r\0\n\0", 12);
    const struct Case {
        const char* what;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"UTF-16 LE without a mark", utf16(table, false), true},
        {"UTF-16 BE without a mark", utf16(table, true), true},
        {"UTF-16 LE with a mark", "\xFF\xFE" + utf16(table, false), true},
        {"UTF-16 LE of CJK letters", names, true},
        {"one NUL in a text", std::string("P1\t1\t5\nP1\t2\t\0\n", 14), false},
        {"NULs on both sides", std::string("\0\0PK\x03\x04\0\0\0", 9) + table, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFixture("nul.txt", c.bytes);
        const std::string message = c.utf16 ? "The file " + path +
                                                  " is UTF-16 (Unicode) text and cannot be imported. Save it as "
                                                  "UTF-8 or plain text and import that file."
                                            : "The file " + path + " is not a text file and cannot be imported.";
        {
            MessageBoxRecorder boxes;
            std::string text = "left over";
            EXPECT_EQ(ReadImportFile(path, text, "Caption"),
                      c.utf16 ? ImportFileRead::kUtf16 : ImportFileRead::kNotText);
            EXPECT_EQ(text, "");
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, message);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Caption");
        }
        // The sample import's reader: under the caption of the rest of its messages.
        MessageBoxRecorder boxes;
        CImportSession session;
        session.lines = {"kept", "kept"};
        EXPECT_EQ(ReadImportTextFile(session, path), -1);
        EXPECT_EQ(session.lines, (std::vector<std::string>{"kept", "kept"}));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    }
}

// A names line, a dBASE field name and a marker name become trait names: a carriage return,
// a tab or another control character in them becomes a space.
TEST(ImportReadsWhatTheFileHolds, TraitNamesFromAFileHoldNoControlCharacter) {
    CVesku1Doc doc;
    importtest::MakeKeyedFamilies(doc);
    // A lone carriage return (an old line end) and a form feed inside the names.
    auto s = StartImport(doc, "Ped\tInd\tWei\rght\tA\fB\nA\t1\t5\t6\n");
    EXPECT_EQ(s->Title(2), "Wei ght");
    EXPECT_EQ(s->Title(3), "A B");
    s->keyMode = 0;
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
    ASSERT_EQ(doc.traitList.size(), 3u);
    EXPECT_EQ(doc.traitList[1]->m_strName, "Wei ght");
    EXPECT_EQ(doc.traitList[2]->m_strName, "A B");

    // Marker names from the Marker_ID column of a key-trait import; rows of one marker
    // still make one trait.
    CVesku1Doc keyed;
    importtest::MakeKeyedFamilies(keyed);
    auto m = StartImport(keyed, "Key\tMarker\tGenotype\nid3\tD\r1\t1/2\nid4\tD\r1\t2/2\nid5\tD2\t1/1\n",
                         keyed.traitList[0].get());
    m->roles = {CImportAssignment::kKey, CImportAssignment::kMarkerId, CImportAssignment::kGenotype};
    boxes.Clear();
    ASSERT_EQ(CImportAssignment::Run(keyed, *m), 0);
    ASSERT_EQ(keyed.traitList.size(), 3u);
    EXPECT_EQ(keyed.traitList[1]->m_strName, "D 1");
    EXPECT_EQ(importtest::Values(keyed, "D 1")[2], "1/2");
    EXPECT_EQ(importtest::Values(keyed, "D 1")[3], "2/2");
    EXPECT_EQ(keyed.traitList[2]->m_strName, "D2");

    // A dBASE field name with a line break.
    std::string dbf(32, '\0');
    dbf[0] = 3;
    dbf[8] = 32 + 32 + 1;  // header: this block, one descriptor, the end mark
    dbf[10] = 1 + 3;       // record: the flag and three bytes
    std::string field(32, '\0');
    field.replace(0, 5, "Wt\r\nX");
    field[11] = 'C';
    field[16] = 3;
    dbf += field + "\x0D" + " 1.5" + "\x1A";
    CVesku1Doc empty;
    CImportSession d;
    ASSERT_TRUE(ReadDbfFile(empty, d, WriteFixture("names.dbf", dbf)));
    EXPECT_EQ(d.titles[1], "Wt  X");
    EXPECT_FALSE(d.parser.utf8);
    EXPECT_EQ(d.parser.GetField(d.lines[0], 0), "1.5");
}

// Codes of a file in the other encoding than the sample's codes: the file's text comes in
// converted into the sample's encoding, so its codes find the sample's codes that look the
// same. Codes that differ are not found, with no word of encodings. By pedigree and
// individual codes (the question before the import) and by a key trait (the refusal when
// no key names anybody).
TEST(ImportReadsWhatTheFileHolds, CodesInTheOtherEncodingFindTheSamplesCodes) {
    const std::string oest = kO + "st";  // the sample's pedigree and key texts, in UTF-8
    struct Case {
        const char* what;
        bool sampleUtf8;
        std::string fileCode;  // bytes of the file's code for the pedigree Öst / key Öst1
        std::string extra;     // more of the file's text (a further column's title)
        bool found;
    } cases[] = {
        {"a Latin-1 file, a UTF-8 sample", true, "\xD6st", "", true},
        {"a UTF-8 file, a Latin-1 sample", false, oest, "", true},
        {"both UTF-8, the code is another", true, kO + "stx", "", false},
        {"both Latin-1, the code is another", false, "\xD6stx", "", false},
        {"a Latin-1 file whose code not found is ASCII", true, "Ost", "N\xE4me", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sampleText = [&](const std::string& utf8) { return c.sampleUtf8 ? utf8 : Utf8ToCp1252(utf8); };
        CVesku1Doc doc;
        for (int i = 1; i <= 3; ++i) smptest::AddPerson(doc, sampleText(oest), std::to_string(i), "", "", 1, 1, 1, i, 0, 0);
        TraitChar& key = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "ID", {1, 2, 3}, 0);
        for (int i = 1; i <= 3; ++i) key.Phenotypes->AddMember(sampleText(oest) + std::to_string(i));
        // The code as the question lists it: in the sample's encoding.
        const std::string listed = c.fileCode == "\xD6stx" || c.fileCode == kO + "stx" ? sampleText(kO + "stx") : c.fileCode;

        auto byCodes = StartImport(doc, "Ped\tInd\tX" + c.extra + "\n" + c.fileCode + "\t1\t5\n");
        {
            MessageBoxRecorder boxes;
            boxes.Answer(IDNO);
            const auto relation = byCodes->MatchImportKeys(doc, 0, 1);
            if (c.found) {
                ASSERT_TRUE(relation.has_value());
                EXPECT_EQ(*relation, std::vector<int32_t>{0});
                EXPECT_TRUE(boxes.Texts().empty());
            } else {
                EXPECT_FALSE(relation.has_value());
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Number of unidentified strings 1.\r\nCodes not found: "
                                                                  "str. 2|" + listed + "|1;"
                                                                  "\r\nDo you proceed with inserting anyway ?"});
            }
        }
        doc.m_pImport = nullptr;

        auto byKey = StartImport(doc, "Key\tX" + c.extra + "\n" + c.fileCode + "1\t5\n", &key);
        MessageBoxRecorder boxes;
        EXPECT_EQ(CImportAssignment::Run(doc, *byKey), c.found ? 0 : 1);
        if (c.found) {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(importtest::Values(doc, "X")[0], "5");
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No line of the file names an individual of the sample: "
                                                              "column <Key> holds no value of the key trait <ID>. "
                                                              "Nothing was imported."});
        }
        doc.m_pImport = nullptr;
    }
}

}  // namespace
}  // namespace orv
