// The dBASE reader on files whose bytes the tests spell out: header, field descriptors,
// records with their deletion flags and the end-of-file mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using importtest::WriteFixture;
using Lines = std::vector<std::string>;

// A character field for the test file: its name and its length in bytes, which must fit in one
// byte.
struct DbfField {
    std::string name;
    uint8_t length;
};

// A dBASE III file: 32-byte header (version 3, record count, header and record length),
// 32 bytes per field, the 0x0D terminator, then the records as given (flag byte included).
std::string DbfBytes(const std::vector<DbfField>& fields, const std::vector<std::string>& records,
                     uint32_t recordCount, int headerLengthOverride = -1, int recordLengthOverride = -1) {
    // Starts at 1 for the deletion-flag byte that opens each record. The fields of kFields give 1
    // + 3 + 2 + 5 = 11.
    uint16_t recordLength = 1;
    for (const DbfField& f : fields) recordLength = static_cast<uint16_t>(recordLength + f.length);
    // The fixed 32-byte block, plus 32 bytes per field descriptor, plus the 0x0D terminator. Three
    // fields give 129.
    const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
    std::string b(32, '\0');
    b[0] = 0x03;
    b[1] = 126, b[2] = 12, b[3] = 12;  // last update
    // Writes the record count little-endian into bytes 4 to 7.
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((recordCount >> (8 * i)) & 0xFF);
    // A non-negative override writes a header or record length that disagrees with the fields, so
    // the refusal cases can be built. The default of -1 keeps the computed value.
    const uint16_t h = headerLengthOverride >= 0 ? static_cast<uint16_t>(headerLengthOverride) : headerLength;
    const uint16_t r = recordLengthOverride >= 0 ? static_cast<uint16_t>(recordLengthOverride) : recordLength;
    // Header length goes in bytes 8 and 9 and record length in bytes 10 and 11, low byte first.
    b[8] = static_cast<char>(h & 0xFF), b[9] = static_cast<char>(h >> 8);
    b[10] = static_cast<char>(r & 0xFF), b[11] = static_cast<char>(r >> 8);
    for (const DbfField& f : fields) {
        std::string d(32, '\0');
        // Each descriptor holds the zero-padded name at its start, the type 'C' at byte 11 and the
        // field length at byte 16.
        d.replace(0, f.name.size(), f.name);
        d[11] = 'C';
        d[16] = static_cast<char>(f.length);
        b += d;
    }
    b += '\x0D';
    // Records are appended unchanged, so each test supplies the flag byte of every record and any
    // 0x1A end mark itself.
    for (const std::string& rec : records) b += rec;
    return b;
}

const std::vector<DbfField> kFields = {{"PED", 3}, {"ID", 2}, {"HEIGHT", 5}};

TEST(DbfReader, RecordsBecomeLinesWithoutDeletedOnesAndTheEndMark) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    // Eleven bytes: the blank flag, "A02", " 2", then "16" followed by three zero bytes in the
    // five-byte HEIGHT field. The zeros read as blanks, giving "A02 216   ".
    const std::string zeroPad = std::string(" A02 2") + "16" + std::string(3, '\0');  // a value padded with zero bytes
    const std::string path = WriteFixture(
        "fam.dbf", DbfBytes(kFields, {" A01 1172.5", "*A01 2999.9", zeroPad, " A03 3 58.0", "\x1A"}, 99));
    ASSERT_TRUE(BeginImport(doc, session, path));
    // A zero byte reads as a blank.
    EXPECT_EQ(session.lines, (Lines{"A01 1172.5", "A02 216   ", "A03 3 58.0", "A03 3 58.0"}));
    // The reader sets the parser to fixed-width mode 0 with the field lengths 3, 2 and 5, followed
    // by a 0 that ends the list.
    EXPECT_EQ(session.parser.mode, 0);
    EXPECT_EQ(session.parser.widths[0], 3);
    EXPECT_EQ(session.parser.widths[1], 2);
    EXPECT_EQ(session.parser.widths[2], 5);
    EXPECT_EQ(session.parser.widths[3], 0);
    EXPECT_EQ(session.columnCount, 3);
    EXPECT_NE(doc.m_pImport, nullptr);
    EXPECT_EQ(session.parser.kinds[0], 3);
    EXPECT_EQ(session.parser.kinds[1], 1);
    EXPECT_EQ(session.parser.kinds[2], 2);
    // The field names are the titles; the role titles of text files are not applied.
    EXPECT_EQ(session.titles[1], "PED");
    EXPECT_EQ(session.titles[2], "ID");
    EXPECT_EQ(session.titles[3], "HEIGHT");
    EXPECT_EQ(session.titles[4], "");
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(DbfReader, ReadsPastTheFirstBlockAndDropsAShortLastRecord) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    std::vector<std::string> records;
    // Each record is the flag blank, then "B" with i % 100 in two digits, i % 7 in two places and
    // i in five places. For i = 279 this gives " B79 6  279", read as "B79 6  279".
    for (int i = 0; i < 400; ++i) {  // 400 x 11 bytes: well past 3072
        char rec[16];
        std::snprintf(rec, sizeof rec, " B%02d%2d%5d", i % 100, i % 7, i);
        records.push_back(rec);
    }
    // Six bytes where a whole record needs 11, so the message names record 401 as holding 6 of 11
    // bytes.
    records.push_back(" B99 1");  // a fragment shorter than a record
    const std::string path = WriteFixture("long.dbf", DbfBytes(kFields, records, 0));
    ASSERT_TRUE(ReadDbfFile(doc, session, path));
    ASSERT_EQ(session.lines.size(), 401u);
    // The fragment is named.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file " + path +
                                                      " ends inside its record 401: it holds 6 of the record's 11 "
                                                      "bytes. That record is not imported."});
    EXPECT_EQ(session.lines[399], "B99 0  399");
    EXPECT_EQ(session.lines[279], "B79 6  279");
}

TEST(DbfReader, BadHeadersAreRefusedWithNothingChanged) {
    // A consistent one-record file, whose first 20 bytes serve as a header too short to read.
    const std::string good = DbfBytes(kFields, {" A01 1172.5"}, 1);
    const std::string missing = importtest::TmpPath("none.dbf");
    struct Case {
        std::string name, bytes;
        bool exists;
    } cases[] = {
        {"short.dbf", good.substr(0, 20), true},
        {"longheader.dbf", DbfBytes(kFields, {" A01 1172.5"}, 1, 4000), true},
        {"record1.dbf", DbfBytes(kFields, {" A01 1172.5"}, 1, -1, 1), true},
        {"record0.dbf", DbfBytes(kFields, {" A01 1172.5"}, 1, -1, 0), true},
        {"none.dbf", "", false},
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        CImportSession session;
        // Set beforehand so that the check after the read shows a refusal leaves the session's
        // lines untouched.
        session.lines = {"kept"};
        const std::string path = c.exists ? WriteFixture(c.name, c.bytes) : missing;
        EXPECT_FALSE(ReadDbfFile(doc, session, path));
        const std::string expected =
            c.exists ? "The file " + path + " is not a valid dBASE file." : "Unable to open " + path;
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{expected}) << c.name;
        EXPECT_EQ(session.lines, Lines{"kept"});
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
}

// The header counts one record, but that record carries the deletion flag "*", so no line remains.
// ReadDbfFile returns false with its own message rather than an empty import.
TEST(DbfReader, AFileOfDeletedRecordsOnlyHasNothingToImport) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    const std::string path = WriteFixture("deleted.dbf", DbfBytes(kFields, {"*A01 1172.5", "\x1A"}, 1));
    EXPECT_FALSE(ReadDbfFile(doc, session, path));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file " + path + " holds no line to import."});
}

}  // namespace
}  // namespace orv
