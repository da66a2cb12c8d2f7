// No value of an imported table changes out of the user's sight: a dBASE record reads the
// fields after a zero byte, a record that the end of the file cuts short is named, and the
// texts of a file in another encoding than the sample's come in converted into the
// sample's (a character it cannot hold is named and nothing is imported). The dBASE files
// are spelled out byte by byte; expected fields are read off the bytes by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "import_kit.h"
#include "sample/import_fields.h"
#include "sample/import_reader.h"
#include "sample/sample_encoding.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using importtest::StartImport;
using importtest::WriteFixture;

const std::string kAe = "\xC3\x84";  // Ä in UTF-8
const std::string kOe = "\xC3\x96";  // Ö in UTF-8

struct DbfField {
    std::string name;
    uint8_t length;
};

// A dBASE III file: the 32-byte header (header and record length), a descriptor of 32
// bytes per field, the 0x0D terminator, then the bytes of the records as given.
std::string Dbf(const std::vector<DbfField>& fields, const std::string& records) {
    uint16_t recordLength = 1;
    for (const DbfField& f : fields) recordLength = static_cast<uint16_t>(recordLength + f.length);
    const auto headerLength = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
    std::string b(32, '\0');
    b[0] = 0x03;
    b[8] = static_cast<char>(headerLength & 0xFF), b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength & 0xFF), b[11] = static_cast<char>(recordLength >> 8);
    for (const DbfField& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = 'C';
        d[16] = static_cast<char>(f.length);
        b += d;
    }
    return b + '\x0D' + records;
}

const std::vector<DbfField> kFields = {{"NAME", 6}, {"ID", 2}, {"HEIGHT", 5}};  // records of 14 bytes

std::vector<std::string> Fields(const CImportSession& s, size_t line, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(TrimImportField(s.parser.GetField(s.lines[line], i)));
    return out;
}

// Text fields padded with zero bytes, as some programs write them: a zero byte reads as a
// blank, and the fields after it come in as the file holds them.
TEST(NoImportChangesAValueSilently, AZeroByteInADbaseRecordReadsAsABlank) {
    const std::string nul(1, '\0');
    const struct Case {
        const char* what;
        std::string record;  // flag byte and 13 bytes of fields
        std::vector<std::string> fields;
    } cases[] = {
        {"a name padded with zero bytes", " AB" + nul + nul + nul + nul + " 1172.5", {"AB", "1", "172.5"}},
        {"an empty name of zero bytes", " " + std::string(6, '\0') + " 2 58.0", {"", "2", "58.0"}},
        {"zero bytes in two fields", " Jo" + nul + nul + nul + nul + "3" + nul + "99" + nul + nul + nul, {"Jo", "3", "99"}},
        {"blank padding as ever", " Anna   4 60.5", {"Anna", "4", "60.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.record.size(), 14u);
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        CImportSession session;
        ASSERT_TRUE(ReadDbfFile(doc, session, WriteFixture("nul.dbf", Dbf(kFields, c.record + " Last   9  1.0\x1A"))));
        ASSERT_EQ(session.lines.size(), 3u);
        EXPECT_EQ(session.lines[0].find('\0'), std::string::npos);
        EXPECT_EQ(Fields(session, 0, 3), c.fields);
        EXPECT_EQ(Fields(session, 1, 3), (std::vector<std::string>{"Last", "9", "1.0"}));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// The last record cut short by the end of the file is named (its record number counts the
// deleted records too); the end-of-file mark and the rest of a deleted record are not.
TEST(NoImportChangesAValueSilently, ADbaseRecordCutShortByTheEndOfTheFileIsNamed) {
    const std::string whole = " Anna   1 60.5*Bert   2 70.0";  // a record, a deleted record
    const struct Case {
        const char* what;
        std::string tail;
        std::string message;  // the part after the path, "" for none
        size_t lines;
    } cases[] = {
        {"a record cut inside a field", " Carl   3 8", " ends inside its record 3: it holds 11 of the record's 14 bytes.", 2},
        {"a record of its flag alone", " ", " ends inside its record 3: it holds 1 of the record's 14 bytes.", 2},
        {"a whole record", " Carl   3 80.0", "", 3},
        {"the end-of-file mark", "\x1A", "", 2},
        {"a deleted record cut short", "*Carl   3", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        CImportSession session;
        const std::string path = WriteFixture("cut.dbf", Dbf(kFields, whole + c.tail));
        ASSERT_TRUE(ReadDbfFile(doc, session, path));
        EXPECT_EQ(session.lines.size(), c.lines);
        EXPECT_EQ(Fields(session, 0, 3), (std::vector<std::string>{"Anna", "1", "60.5"}));
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Texts().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "The file " + path + c.message + " That record is not imported.");
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK | MB_ICONEXCLAMATION);
    }
    // A file whose only record is cut short: named, and then nothing to import.
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    const std::string path = WriteFixture("only.dbf", Dbf(kFields, " Ann"));
    EXPECT_FALSE(ReadDbfFile(doc, session, path));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                 "The file " + path +
                                     " ends inside its record 1: it holds 4 of the record's 14 bytes. That record is "
                                     "not imported.",
                                 "The file " + path + " holds no line to import."}));
}

// The encoding of a sample is that of most of its texts beyond ASCII (UTF-8 when there are
// as many of each); a sample without any takes a file's text as it is. A line "x", Ä, "1"
// of a file in either encoding is read in the sample's.
TEST(NoImportChangesAValueSilently, TheSamplesEncodingIsThatOfItsTexts) {
    const struct Case {
        const char* what;
        std::vector<std::string> pedigrees;  // one individual each
        std::string traitName, codeName;
        TextEncoding encoding;
    } cases[] = {
        {"nothing beyond ASCII", {"A", "B"}, "Colour", "red", TextEncoding::kAscii},
        {"UTF-8 codes", {kOe + "st", "B"}, "Colour", "red", TextEncoding::kUtf8},
        {"Latin-1 codes", {"\xD6st", "B"}, "Colour", "red", TextEncoding::kSingleByte},
        {"a UTF-8 code name only", {"A"}, "Colour", "gr\xC3\xBCn", TextEncoding::kUtf8},
        {"a Latin-1 trait name only", {"A"}, "Gr\xF6\xDF" "e", "red", TextEncoding::kSingleByte},
        {"more Latin-1 than UTF-8", {"\xD6st", "\xD6st"}, "Farbe", "gr\xC3\xBCn", TextEncoding::kSingleByte},
        {"as many of each", {"\xD6st"}, "Farbe", "gr\xC3\xBCn", TextEncoding::kUtf8},
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        int32_t member = 1;
        for (const std::string& p : c.pedigrees) smptest::AddPerson(doc, p, "1", "", "", 1, 1, member++, 1, 0, 0);
        TraitChar& t = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, c.traitName, {1}, 0);
        t.Phenotypes->AddMember(c.codeName);
        EXPECT_EQ(SampleTextEncoding(doc), c.encoding) << c.what;
        for (const bool fileUtf8 : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fileUtf8 ? ", a UTF-8 file" : ", a Latin-1 file"));
            const std::string ae = c.encoding == TextEncoding::kUtf8         ? kAe
                                   : c.encoding == TextEncoding::kSingleByte ? "\xC4"
                                   : fileUtf8                                ? kAe
                                                                             : "\xC4";
            MessageBoxRecorder boxes;
            CImportSession session;
            ASSERT_TRUE(BeginImport(doc, session, WriteFixture("ae.txt", "x\t" + (fileUtf8 ? kAe : "\xC4") + "\t1\n")));
            EXPECT_EQ(session.lines[0], "x\t" + ae + "\t1");
            EXPECT_EQ(session.fileEncoding, DetectTextEncoding(ae));
            EXPECT_TRUE(boxes.Texts().empty());
            doc.m_pImport = nullptr;
        }
    }
}

// A table added to a sample (Edit/Add Trait/From Table) from a file in the other encoding:
// the codes find the individuals, the trait name and the texts of a text trait are stored
// in the sample's encoding. A sample without a character beyond ASCII takes them as the
// file has them.
TEST(NoImportChangesAValueSilently, ATableComesIntoTheSampleInItsEncoding) {
    const std::string table = "Ped\tInd\tAllel\tGr\xC3\xB6\xC3\x9F" "e\n" + kOe + "st\t1\t" + kAe + "\t1\n" + kOe +
                              "st\t2\t" + kOe + "\t2\n";  // UTF-8
    const struct Case {
        const char* what;
        TextEncoding sample;  // of the sample's pedigree code
        bool fileUtf8;
        TextEncoding stored;  // of the texts stored
    } cases[] = {
        {"a Latin-1 file, a UTF-8 sample", TextEncoding::kUtf8, false, TextEncoding::kUtf8},
        {"a UTF-8 file, a Latin-1 sample", TextEncoding::kSingleByte, true, TextEncoding::kSingleByte},
        {"a UTF-8 file, a UTF-8 sample", TextEncoding::kUtf8, true, TextEncoding::kUtf8},
        {"a Latin-1 file, a sample of ASCII", TextEncoding::kAscii, false, TextEncoding::kSingleByte},
        {"a UTF-8 file, a sample of ASCII", TextEncoding::kAscii, true, TextEncoding::kUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto as = [](TextEncoding e, const std::string& utf8) {
            return e == TextEncoding::kSingleByte ? Utf8ToCp1252(utf8) : utf8;
        };
        const std::string pedigree = c.sample == TextEncoding::kAscii ? "Ost" : as(c.sample, kOe + "st");
        std::string file = c.fileUtf8 ? table : Utf8ToCp1252(table);
        // For a sample of ASCII codes the two pedigree codes are Ost (the allele stays Ö).
        if (c.sample == TextEncoding::kAscii)
            for (int k = 0; k < 2; ++k) file.replace(file.find(c.fileUtf8 ? kOe : "\xD6"), c.fileUtf8 ? 2 : 1, "O");
        CVesku1Doc doc;
        for (int i = 1; i <= 3; ++i) smptest::AddPerson(doc, pedigree, std::to_string(i), "", "", 1, 1, 1, i, 0, 0);
        smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "X", {1, 2, 3}, kMissingInt);
        MessageBoxRecorder boxes;
        auto s = StartImport(doc, file);
        ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        ASSERT_EQ(doc.traitList.size(), 3u);
        EXPECT_EQ(doc.traitList[1]->m_strName, "Allel");
        EXPECT_EQ(doc.traitList[2]->m_strName, as(c.stored, "Gr\xC3\xB6\xC3\x9F" "e"));
        EXPECT_EQ(importtest::Values(doc, "Allel"), (std::vector<std::string>{as(c.stored, kAe), as(c.stored, kOe), ""}));
        EXPECT_EQ(importtest::Values(doc, doc.traitList[2]->m_strName), (std::vector<std::string>{"1", "2", ""}));
    }
}

// A UTF-8 table for a sample of Windows-1252 text that holds a character Windows-1252 has
// not: named with its line (the non-blank lines counted), and nothing is imported.
TEST(NoImportChangesAValueSilently, ATableCharacterTheSampleCannotHoldIsNamed) {
    CVesku1Doc doc;
    for (int i = 1; i <= 2; ++i) smptest::AddPerson(doc, "\xD6st", std::to_string(i), "", "", 1, 1, 1, i, 0, 0);
    smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "X", {1, 2}, kMissingInt);
    const std::string message = " of the file %s holds the character \"\xC5\x91\" (U+0151), which the sample's texts "
                                "cannot hold: they are Windows-1252 text. Nothing was imported.";
    auto expected = [&](const std::string& where, const std::string& path) {
        std::string m = where + message;
        return m.replace(m.find("%s"), 2, path);
    };
    {
        // A text file (blank lines are not counted).
        MessageBoxRecorder boxes;
        CImportSession session;
        const std::string path =
            WriteFixture("unheld.txt", "Ped\tInd\tName\n\n" + kOe + "st\t1\tA\n" + kOe + "st\t2\tL\xC5\x91rinc\n");
        EXPECT_FALSE(BeginImport(doc, session, path));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{expected("Line 3", path)});
        EXPECT_TRUE(session.lines.empty());
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
    {
        // A dBASE file of UTF-8 text.
        MessageBoxRecorder boxes;
        CImportSession session;
        const std::string path = WriteFixture("unheld.dbf", Dbf(kFields, " Anna   1 60.5 L\xC5\x91rc  2 70.0"));
        EXPECT_FALSE(ReadDbfFile(doc, session, path));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{expected("Line 2", path)});
        EXPECT_TRUE(session.lines.empty());
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
}

// dBASE records in the other encoding than the sample's: each field comes in converted,
// at its place (the field lengths count bytes), and so do the field names.
TEST(NoImportChangesAValueSilently, DbaseFieldsComeInInTheSamplesEncoding) {
    const std::vector<DbfField> fields = {{"NAME", 6}, {"ID", 2}, {"GR\xD6\xDF" "E", 5}};
    const struct Case {
        const char* what;
        bool sampleUtf8;
        std::string records;  // the file's bytes
    } cases[] = {
        {"Latin-1 records, a UTF-8 sample", true, " J\xE4\xE4    1 60.5 \xD6st    2 70.0"},
        {"UTF-8 records, a Latin-1 sample", false, " J\xC3\xA4\xC3\xA4  1 60.5 " + kOe + "st   2 70.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto as = [&](const std::string& utf8) { return c.sampleUtf8 ? utf8 : Utf8ToCp1252(utf8); };
        CVesku1Doc doc;
        smptest::AddPerson(doc, as(kOe + "st"), "1", "", "", 1, 1, 1, 1, 0, 0);
        std::vector<DbfField> f = fields;
        if (!c.sampleUtf8) f[2].name = "GR" + kOe + "E";  // a UTF-8 name of the same bytes' room
        MessageBoxRecorder boxes;
        CImportSession session;
        ASSERT_TRUE(ReadDbfFile(doc, session, WriteFixture("enc.dbf", Dbf(f, c.records))));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(session.fileEncoding, c.sampleUtf8 ? TextEncoding::kUtf8 : TextEncoding::kSingleByte);
        ASSERT_EQ(session.lines.size(), 3u);
        EXPECT_EQ(Fields(session, 0, 3), (std::vector<std::string>{as("J\xC3\xA4\xC3\xA4"), "1", "60.5"}));
        EXPECT_EQ(Fields(session, 1, 3), (std::vector<std::string>{as(kOe + "st"), "2", "70.0"}));
        EXPECT_EQ(session.titles[3], c.sampleUtf8 ? "GR" + kOe + "\xC3\x9F" "E" : "GR\xD6" "E");
    }
}

// A dBASE table added to the sample it describes: its codes stand padded with blanks to
// their fields' widths, and find the sample's codes (read trimmed) all the same, by pedigree
// and individual codes and by a key trait; the values come in.
TEST(NoImportChangesAValueSilently, PaddedDbaseCodesFindTheSamplesIndividuals) {
    const struct Case {
        const char* what;
        std::vector<DbfField> fields;
        std::string records;
        bool byKey;
    } cases[] = {
        {"by codes", {{"PED", 4}, {"IND", 3}, {"HEIGHT", 5}}, " A     1172.5 A     2 60.0", false},
        {"by a key trait", {{"KEY", 6}, {"HEIGHT", 5}}, " id1   172.5 id2    60.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVesku1Doc doc;
        for (int i = 1; i <= 2; ++i) smptest::AddPerson(doc, "A", std::to_string(i), "", "", i, 1, 1, i, 0, 0);
        TraitChar& key = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "ID", {1, 2}, 0);
        for (int i = 1; i <= 2; ++i) key.Phenotypes->AddMember("id" + std::to_string(i));
        CImportSession session;
        CTraitImportOptions options(doc);
        if (c.byKey) options.ChooseKey(1);  // after "Sample Key (Ped,Ind)"
        ASSERT_TRUE(ApplyImportOptions(doc, session, options));
        MessageBoxRecorder boxes;
        ASSERT_TRUE(BeginImport(doc, session, WriteFixture("padded.dbf", Dbf(c.fields, c.records))));
        CImportAssignment::Init(doc, session);
        ASSERT_EQ(CImportAssignment::Run(doc, session), 0);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        ASSERT_EQ(doc.traitList.size(), 2u);
        const TraitChar& height = *doc.traitList[1];
        EXPECT_EQ(height.m_strName, "HEIGHT");
        ASSERT_EQ(height.m_nType, TraitChar::kReal);
        EXPECT_EQ(doc.pxmas[static_cast<size_t>(height.m_nSlot)][0], 172.5f);
        EXPECT_EQ(doc.pxmas[static_cast<size_t>(height.m_nSlot)][1], 60.0f);
    }
}

}  // namespace
}  // namespace orv
