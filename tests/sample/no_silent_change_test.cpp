// A number that its column cannot hold as it is never changes without a word: 2.5 in a
// column proposed as Integer (from its first ten lines) would read 2, and a number at or
// beyond the missing-value mark (123456789, 1e10, 2147483647 ...) would read as missing.
// Before anything is imported such fields are named (line, column, member) and the user goes
// back to the panel (OK) or ends the import (Cancel); the mark itself (99999999, 1e8) is how
// a file writes "missing" and is read so without a question. Text files (tab and fixed
// width), dBASE files, new samples and imports into a sample with individuals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "import_kit.h"
#include "sample/import_fields.h"
#include "tests/sample/unfit_fields_texts.h"

namespace orv {
namespace {

using importtest::MakeKeyedFamilies;
using importtest::StartImport;
using importtest::WriteFixture;
using unfittext::kNoNumberWhy;
using unfittext::kNotWholeWhy;
using unfittext::kOutOfRangeWhy;
using unfittext::kWayBack;


// ---------------------------------------------------------------------------------------
// One field read: the value the column stores, and whether it is named (worked out by hand).

TEST(NoImportChangesAValueSilently, EachFieldIsANumberTheColumnHoldsOrIsNamed) {
    using enum FieldNumber;
    const float kSingle99999990 = 99999992.0f;  // the nearest single-precision number
    const struct {
        const char* field;
        FieldNumber asInteger;
        int32_t integer;  // stored (missing unless a number)
        FieldNumber asReal;
        float real;
    } cases[] = {
        {"2", kNumber, 2, kNumber, 2.0f},
        {"2.0", kNumber, 2, kNumber, 2.0f},
        {"1e3", kNumber, 1000, kNumber, 1000.0f},
        {"-7", kNumber, -7, kNumber, -7.0f},
        {"2.5", kNotWhole, kMissingInt, kNumber, 2.5f},
        {"12.75", kNotWhole, kMissingInt, kNumber, 12.75f},
        {"-3.5", kNotWhole, kMissingInt, kNumber, -3.5f},
        {"2.675", kNotWhole, kMissingInt, kNumber, 2.675f},
        {"99999998", kNumber, 99999998, kOutOfRange, kMissingFloat},  // single precision makes it 1e8
        {"99999990", kNumber, 99999990, kNumber, kSingle99999990},
        // The mark itself, as integer and as real columns write it: missing, no fault.
        {"99999999", kNumber, kMissingInt, kNumber, kMissingFloat},
        {"1e8", kNumber, kMissingInt, kNumber, kMissingFloat},
        {"100000000", kNumber, kMissingInt, kNumber, kMissingFloat},
        {"99999999.0", kNumber, kMissingInt, kNumber, kMissingFloat},
        // Beyond the mark.
        {"99999999.5", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"100000001", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"123456789", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"1e9", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"1234567890", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"2147483647", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"1e10", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        {"6.02e23", kOutOfRange, kMissingInt, kOutOfRange, kMissingFloat},
        // Below: the 32-bit range ends an integer column, not a real one.
        {"-123456789", kNumber, -123456789, kNumber, -123456792.0f},
        {"-3000000000", kOutOfRange, kMissingInt, kNumber, -3.0e9f},
        {"abc", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        // The limit of a Real column: single precision holds 99999992 and then the mark, so
        // from halfway (99999996) on a number rounds up to the mark; below it, down to 99999992.
        {"99999996", kNumber, 99999996, kOutOfRange, kMissingFloat},
        {"99999995.9", kNotWhole, kMissingInt, kNumber, kSingle99999990},
        // Read from the text, not from its nearest double (which is 99999996 here, and 2, and
        // the mark): below the limit, a fraction, and no mark.
        {"99999995.99999999999999999", kNotWhole, kMissingInt, kNumber, kSingle99999990},
        {"2.0000000000000001", kNotWhole, kMissingInt, kNumber, 2.0f},
        {"99999998.99999999999999999", kNotWhole, kMissingInt, kOutOfRange, kMissingFloat},
        // Whole numbers written with a point or an exponent.
        {"1.5e1", kNumber, 15, kNumber, 15.0f},
        {"150e-1", kNumber, 15, kNumber, 15.0f},
        {"1.55e1", kNotWhole, kMissingInt, kNumber, 15.5f},
        {"99999999.000", kNumber, kMissingInt, kNumber, kMissingFloat},
        {"9999999900e-2", kNumber, kMissingInt, kNumber, kMissingFloat},
        // Texts that are no number, whatever a C library would make of them.
        {"1,5", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"0x10", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"inf", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"nan", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"1_000", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"1d3", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
        {"2023-03-12", kNoNumber, kMissingInt, kNoNumber, kMissingFloat},
    };
    for (const auto& c : cases) {
        int32_t i = -99;
        float r = -99.0f;
        EXPECT_EQ(ReadIntegerField(c.field, i), c.asInteger) << c.field;
        EXPECT_EQ(i, c.integer) << c.field;
        EXPECT_EQ(ReadRealField(c.field, r), c.asReal) << c.field;
        EXPECT_EQ(r, c.real) << c.field;
    }
}

// ---------------------------------------------------------------------------------------
// A new sample from a text file: four families of ten (two founders, eight children), line 1
// names the columns, the data begin on line 2, so line L is member (L - 2) % 10 + 1 of
// pedigree P((L - 2) / 10 + 1). Count holds integers and Size reals in their first ten data
// lines, so they are proposed as Integer and Real.

constexpr int kFamilies = 4;
constexpr size_t kCount = 6, kSize = 7;  // import columns

using Fields = std::map<int, std::string>;  // line -> text

// The table's lines as fields, with the given texts put in.
std::vector<std::vector<std::string>> FamilyTable(const Fields& count, const Fields& size) {
    std::vector<std::vector<std::string>> rows = {{"Ped", "Id", "Fa", "Mo", "Sex", "Pb", "Count", "Size"}};
    for (int r = 0; r < kFamilies * 10; ++r) {
        const int line = r + 2;
        const int m = r % 10 + 1;
        const std::string ped = "P" + std::to_string(r / 10 + 1);
        std::vector<std::string> row = {ped, std::to_string(m), m > 2 ? "1" : "", m > 2 ? "2" : "",
                                        m == 2 ? "2" : "1", "0", std::to_string(line), std::to_string(line) + ".25"};
        if (count.count(line)) row[kCount] = count.at(line);
        if (size.count(line)) row[kSize] = size.at(line);
        rows.push_back(row);
    }
    return rows;
}

// Tab-separated, or every field right-aligned in 12 characters (a fixed-width file whose
// layout the parser takes from its first line).
std::string TableText(const std::vector<std::vector<std::string>>& rows, bool fixedWidth) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (fixedWidth) {
                text += std::string(12 - row[c].size(), ' ') + row[c];
            } else {
                text += (c ? "\t" : "") + row[c];
            }
        }
        text += "\n";
    }
    return text;
}

// The table read into an empty sample as the import command and its panel do it.
std::unique_ptr<CImportSession> BeginNewSample(CVesku1Doc& doc, const std::string& text, bool fixedWidth) {
    auto s = std::make_unique<CImportSession>();
    EXPECT_TRUE(BeginImport(doc, *s, WriteFixture(fixedWidth ? "fixed.txt" : "table.txt", text)));
    EXPECT_EQ(s->parser.mode, fixedWidth ? 0 : 1);
    CImportAssignment::Init(doc, *s);
    CImportAssignment::SetNamesLine(*s, 1);
    CImportAssignment::SetFirstRow(*s, 2);
    EXPECT_EQ(s->types[kCount], TraitChar::kInteger);
    EXPECT_EQ(s->types[kSize], TraitChar::kReal);
    return s;
}

// Nothing of the table in the document.
void ExpectNothingImported(const CVesku1Doc& doc) {
    EXPECT_TRUE(doc.indList.empty());
    EXPECT_TRUE(doc.sampleList.empty());
    EXPECT_TRUE(doc.traitList.empty());
    EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns + doc.m_nTextColumns, 0);
    EXPECT_FALSE(doc.pmas[0]);
    EXPECT_FALSE(doc.pxmas[0]);
    EXPECT_FALSE(doc.IsModified());
}

struct UnfitCase {
    const char* what;
    Fields count, size;
    std::string question;
};

const UnfitCase kNewSampleCases[] = {
    {"a column proposed as Integer holds 2.5 on line 31 and 12.75 on line 36",
     {{31, "2.5"}, {36, "12.75"}},
     {},
     "These fields do not fit their columns; nothing has been imported (2):\r\n"
     "Column <Count>, string 31, individual P3|10: \"2.5\" is not a whole number\r\n"
     "Column <Count>, string 36, individual P4|5: \"12.75\" is not a whole number\r\n" +
         kNotWholeWhy + kWayBack},
    {"a Real column holds numbers beyond the mark, and the mark itself twice",
     {},
     {{12, "123456789"}, {15, "99999999"}, {16, "1e8"}, {20, "1e10"}, {40, "6.02e23"}},
     "These fields do not fit their columns; nothing has been imported (3):\r\n"
     "Column <Size>, string 12, individual P2|1: \"123456789\" is out of range\r\n"
     "Column <Size>, string 20, individual P2|9: \"1e10\" is out of range\r\n"
     "Column <Size>, string 40, individual P4|9: \"6.02e23\" is out of range\r\n" +
         kOutOfRangeWhy + kWayBack},
    {"an Integer column holds numbers beyond the mark, and the mark itself twice",
     {{17, "99999999"}, {18, "1e8"}, {25, "1e9"}, {33, "2147483647"}, {41, "1234567890"}},
     {},
     "These fields do not fit their columns; nothing has been imported (3):\r\n"
     "Column <Count>, string 25, individual P3|4: \"1e9\" is out of range\r\n"
     "Column <Count>, string 33, individual P4|2: \"2147483647\" is out of range\r\n"
     "Column <Count>, string 41, individual P4|10: \"1234567890\" is out of range\r\n" +
         kOutOfRangeWhy + kWayBack},
    {"both at once: the integer column's fields first",
     {{31, "2.5"}},
     {{20, "1e10"}},
     "These fields do not fit their columns; nothing has been imported (2):\r\n"
     "Column <Count>, string 31, individual P3|10: \"2.5\" is not a whole number\r\n"
     "Column <Size>, string 20, individual P2|9: \"1e10\" is out of range\r\n" +
         kNotWholeWhy + kOutOfRangeWhy + kWayBack},
    {"every kind at once, a date and a decimal comma among them; each kind says what takes it",
     {{31, "2.5"}, {33, "2023-03-12"}},
     {{20, "99999998"}, {25, "1,5"}},
     unfittext::Heading(4) +
         "Column <Count>, string 31, individual P3|10: \"2.5\" is not a whole number\r\n"
         "Column <Count>, string 33, individual P4|2: \"2023-03-12\" is not a number\r\n"
         "Column <Size>, string 20, individual P2|9: \"99999998\" is out of range\r\n"
         "Column <Size>, string 25, individual P3|4: \"1,5\" is not a number\r\n" +
         kNotWholeWhy + kOutOfRangeWhy + kNoNumberWhy + kWayBack},
};

TEST(NoImportChangesAValueSilently, ANewSampleAsksFirstAndOkGoesBackToThePanel) {
    for (const UnfitCase& c : kNewSampleCases) {
        for (bool fixedWidth : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (fixedWidth ? ", fixed width" : ", tabs"));
            CVesku1Doc doc;
            auto s = BeginNewSample(doc, TableText(FamilyTable(c.count, c.size), fixedWidth), fixedWidth);
            MessageBoxRecorder boxes;
            boxes.Answer(IDOK);
            EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
            const auto shown = boxes.Boxes();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.question);
            EXPECT_EQ(shown[0].caption, "ORV");
            EXPECT_EQ(shown[0].flags, unsigned(MB_OKCANCEL | MB_ICONEXCLAMATION));
            // Back at the panel: the import goes on with nothing taken.
            ExpectNothingImported(doc);
            EXPECT_EQ(doc.m_pImport, s.get());
            EXPECT_EQ(s->LineCount(), 41);

            // OK again asks again; Cancel ends the import with nothing imported.
            boxes.Clear();
            boxes.Answer(IDCANCEL);
            EXPECT_EQ(CImportAssignment::Run(doc, *s), CImportAssignment::kCancelled);
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.question});
            ExpectNothingImported(doc);
            EXPECT_EQ(doc.m_pImport, nullptr);
            EXPECT_TRUE(s->lines.empty());
        }
    }
}

TEST(NoImportChangesAValueSilently, GoingBackAndMakingTheColumnRealImportsTheNumbersAsTheyAre) {
    for (bool fixedWidth : {false, true}) {
        SCOPED_TRACE(fixedWidth ? "fixed width" : "tabs");
        CVesku1Doc doc;
        auto s = BeginNewSample(doc, TableText(FamilyTable({{31, "2.5"}, {36, "12.75"}}, {}), fixedWidth), fixedWidth);
        MessageBoxRecorder boxes;
        boxes.Answer(IDOK);
        ASSERT_EQ(CImportAssignment::Run(doc, *s), 1);
        s->types[kCount] = TraitChar::kReal;
        boxes.Clear();
        ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        ASSERT_EQ(doc.m_nIndividuals, 40);
        ASSERT_EQ(doc.traitList.size(), 2u);
        const TraitChar& count = *doc.traitList[0];
        ASSERT_EQ(count.m_strName, "Count");
        ASSERT_EQ(count.m_nType, TraitChar::kReal);
        const float* values = doc.pxmas[static_cast<size_t>(count.m_nSlot)].get();
        // Individual k is on line k + 2: its line number, or the text put there.
        for (int k = 0; k < 40; ++k) {
            const float expected = k + 2 == 31 ? 2.5f : k + 2 == 36 ? 12.75f : static_cast<float>(k + 2);
            EXPECT_EQ(values[k], expected) << "line " << k + 2;
        }
        EXPECT_EQ(doc.indList[29]->GetIndividualCode(), "10");
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// A sample with individuals (S1, S2, A 1..8, B b1..b3): the rows by codes or by a key trait.
// The first ten data lines (2 to 11) hold integers in Count and reals in Size.

std::string ExistingTable(const CVesku1Doc& doc, const Fields& count, const Fields& size, bool byKey) {
    std::string text = byKey ? "Key\tCount\tSize\n" : "Ped\tInd\tCount\tSize\n";
    for (size_t i = 0; i < doc.indList.size(); ++i) {
        const int line = static_cast<int>(i) + 2;
        const std::string codes = byKey ? "id" + std::to_string(i + 1)
                                        : doc.indList[i]->GetPedigreeCode() + "\t" + doc.indList[i]->GetIndividualCode();
        text += codes + "\t" + (count.count(line) ? count.at(line) : std::to_string(line)) + "\t" +
                (size.count(line) ? size.at(line) : std::to_string(line) + ".5") + "\n";
    }
    return text;
}

TEST(NoImportChangesAValueSilently, AnImportIntoASampleAsksBeforeItAddsATrait) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "by a key trait" : "by codes");
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        const size_t count = byKey ? 1 : 2, size = count + 1;
        std::string text = ExistingTable(doc, {{12, "2.5"}}, {{14, "1e10"}}, byKey);
        // A key that names nobody: its row is not imported, so its field is not asked about.
        if (byKey) text += "nobody\t7.5\t1e30\n";
        auto s = StartImport(doc, text, byKey ? doc.traitList[0].get() : nullptr);
        ASSERT_EQ(s->types[count], TraitChar::kInteger);
        ASSERT_EQ(s->types[size], TraitChar::kReal);
        const std::string question =
            "These fields do not fit their columns; nothing has been imported (2):\r\n"
            "Column <Count>, string 12, individual B|b1: \"2.5\" is not a whole number\r\n"
            "Column <Size>, string 14, individual B|b3: \"1e10\" is out of range\r\n" +
         kNotWholeWhy + kOutOfRangeWhy + kWayBack;
        MessageBoxRecorder boxes;
        boxes.Answer(IDOK);
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
        ASSERT_EQ(doc.traitList.size(), 1u);  // the key trait ID alone
        EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns, 0);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.m_pImport, s.get());

        // Count made Real, and 1e10 of Size made its missing value: imported as they are.
        s->types[count] = TraitChar::kReal;
        s->missing[size] = "1e10";
        boxes.Clear();
        ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        ASSERT_EQ(doc.traitList.size(), 3u);
        const float* counts = doc.pxmas[static_cast<size_t>(doc.traitList[1]->m_nSlot)].get();
        const float* sizes = doc.pxmas[static_cast<size_t>(doc.traitList[2]->m_nSlot)].get();
        EXPECT_EQ(doc.indList[10]->GetIndividualCode(), "b1");
        EXPECT_EQ(counts[10], 2.5f);
        EXPECT_EQ(counts[9], 11.0f);
        EXPECT_EQ(sizes[12], kMissingFloat);
        EXPECT_EQ(sizes[11], 13.5f);
    }
}

TEST(NoImportChangesAValueSilently, CancelAtTheQuestionAddsNothingToASample) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    auto s = StartImport(doc, ExistingTable(doc, {{13, "2147483647"}}, {}, false));
    MessageBoxRecorder boxes;
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(CImportAssignment::Run(doc, *s), CImportAssignment::kCancelled);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "These fields do not fit their columns; nothing has been imported (1):\r\n"
                                 "Column <Count>, string 13, individual B|b2: \"2147483647\" is out of range\r\n" +
         kOutOfRangeWhy + kWayBack});
    ASSERT_EQ(doc.traitList.size(), 1u);
    EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns, 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_pImport, nullptr);
    EXPECT_EQ(doc.m_nIndividuals, 13);
}

// ---------------------------------------------------------------------------------------
// A dBASE file: the same families, one record a line (no names line), V numeric.

std::string DbfFile(const std::vector<std::pair<std::string, uint8_t>>& fields, const std::vector<std::string>& rows) {
    uint16_t recordLength = 1;
    for (const auto& f : fields) recordLength = static_cast<uint16_t>(recordLength + f.second);
    const uint16_t headerLength = static_cast<uint16_t>(32 + 32 * fields.size() + 1);
    std::string b(32, '\0');
    b[0] = 0x03;
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((rows.size() >> (8 * i)) & 0xFF);
    b[8] = static_cast<char>(headerLength & 0xFF), b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength & 0xFF), b[11] = static_cast<char>(recordLength >> 8);
    for (const auto& [name, length] : fields) {
        std::string d(32, '\0');
        d.replace(0, name.size(), name);
        d[11] = 'N';
        d[16] = static_cast<char>(length);
        b += d;
    }
    b += '\x0D';
    for (const std::string& row : rows) b += " " + row;
    b += '\x1A';
    return b;
}

// Field texts right-aligned in their lengths.
std::string Record(const std::vector<std::pair<std::string, uint8_t>>& fields, const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += std::string(fields[i].second - texts[i].size(), ' ') + texts[i];
    return out;
}

TEST(NoImportChangesAValueSilently, ADbaseFileAsksFirst) {
    const std::vector<std::pair<std::string, uint8_t>> fields = {{"PED", 3}, {"ID", 3}, {"FA", 2}, {"MO", 2},
                                                                 {"SEX", 2}, {"PB", 2}, {"V", 8}, {"W", 10}};
    // Record k (line k + 1): V 2.675 on line 31, -3.5 on line 36; W 123456789 on line 38.
    std::vector<std::string> records;
    for (int r = 0; r < 40; ++r) {
        const int m = r % 10 + 1, line = r + 1;
        const std::string v = line == 31 ? "2.675" : line == 36 ? "-3.5" : std::to_string(line);
        const std::string w = line == 38 ? "123456789" : std::to_string(line) + ".5";
        records.push_back(Record(fields, {"P" + std::to_string(r / 10 + 1), std::to_string(m), m > 2 ? "1" : "",
                                          m > 2 ? "2" : "", m == 2 ? "2" : "1", "0", v, w}));
    }
    for (int answer : {IDOK, IDCANCEL}) {
        CVesku1Doc doc;
        CImportSession s;
        ASSERT_TRUE(BeginImport(doc, s, WriteFixture("families.dbf", DbfFile(fields, records))));
        CImportAssignment::Init(doc, s);
        ASSERT_EQ(s.types[6], TraitChar::kInteger);
        ASSERT_EQ(s.types[7], TraitChar::kReal);
        const std::string question =
            "These fields do not fit their columns; nothing has been imported (3):\r\n"
            "Column <V>, string 31, individual P4|1: \"2.675\" is not a whole number\r\n"
            "Column <V>, string 36, individual P4|6: \"-3.5\" is not a whole number\r\n"
            "Column <W>, string 38, individual P4|8: \"123456789\" is out of range\r\n" +
         kNotWholeWhy + kOutOfRangeWhy + kWayBack;
        MessageBoxRecorder boxes;
        boxes.Answer(answer);
        EXPECT_EQ(CImportAssignment::Run(doc, s), answer == IDOK ? 1 : CImportAssignment::kCancelled);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
        ExpectNothingImported(doc);
        if (answer == IDCANCEL) {
            EXPECT_EQ(doc.m_pImport, nullptr);
            continue;
        }
        // V made Real, 123456789 made W's missing value.
        s.types[6] = TraitChar::kReal;
        s.missing[7] = "123456789";
        boxes.Clear();
        ASSERT_EQ(CImportAssignment::Run(doc, s), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        ASSERT_EQ(doc.traitList.size(), 2u);
        const float* v = doc.pxmas[static_cast<size_t>(doc.traitList[0]->m_nSlot)].get();
        const float* w = doc.pxmas[static_cast<size_t>(doc.traitList[1]->m_nSlot)].get();
        EXPECT_EQ(v[30], 2.675f);
        EXPECT_EQ(v[35], -3.5f);
        EXPECT_EQ(v[0], 1.0f);
        EXPECT_EQ(w[37], kMissingFloat);
        EXPECT_EQ(w[36], 37.5f);
    }
}

// ---------------------------------------------------------------------------------------
// Each kind of field in each kind of number column, through each route to the panel: a
// field the column holds comes in as it is without a word; any other is named before the
// import, OK goes back to the panel and Cancel imports nothing; and each remedy the question
// gives for it (Real for a fraction; Text, Miss Column or the text as the Missing Value for a
// number beyond the column's limit or a field that is no number) brings it in as the file
// has it, or as missing where that was asked for.

enum class Kind { kFits, kNotWhole, kOutOfRange, kNoNumber };

struct FieldCase {
    const char* field;
    Kind inInteger;
    int32_t integer;  // stored when it fits an Integer column
    Kind inReal;
    float real;       // stored when it fits a Real column
};
// The limits worked out by hand: an Integer column holds up to 99999998; single precision
// holds 99999992 and then only the mark 1e8, halfway between being 99999996.
const FieldCase kFieldCases[] = {
    {"2.5", Kind::kNotWhole, 0, Kind::kFits, 2.5f},
    {"1234567890", Kind::kOutOfRange, 0, Kind::kOutOfRange, 0},
    {"99999998", Kind::kFits, 99999998, Kind::kOutOfRange, 0},
    {"99999996", Kind::kFits, 99999996, Kind::kOutOfRange, 0},
    {"99999992", Kind::kFits, 99999992, Kind::kFits, 99999992.0f},
    {"1,5", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"0x10", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"inf", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"nan", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"1_000", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"1d3", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
    {"2023-03-12", Kind::kNoNumber, 0, Kind::kNoNumber, 0},
};

// A way to the panel: a new sample from a tab-separated or a fixed-width file, or a sample
// with individuals (by codes). The field stands in the column given, on one line, for one member.
struct Route {
    const char* name;
    int line;            // the field's line
    std::string member;  // its individual
    size_t index;        // that individual's place in the list
    size_t countColumn, sizeColumn;
    bool newSample;
};
const Route kRoutes[] = {
    {"new sample, tabs", 31, "P3|10", 29, kCount, kSize, true},
    {"new sample, fixed width", 31, "P3|10", 29, kCount, kSize, true},
    {"sample with individuals", 12, "B|b1", 10, 2, 3, false},
};

// The document and the panel's session of the route, with text put into the column (Count
// or Size) on the route's line.
std::unique_ptr<CImportSession> BeginRoute(const Route& route, CVesku1Doc& doc, bool count, const std::string& text) {
    const Fields put = {{route.line, text}};
    if (!route.newSample) {
        importtest::MakeKeyedFamilies(doc);
        doc.SetModifiedFlag(false);
        auto s = StartImport(doc, ExistingTable(doc, count ? put : Fields{}, count ? Fields{} : put, false));
        EXPECT_EQ(s->types[route.countColumn], TraitChar::kInteger);
        EXPECT_EQ(s->types[route.sizeColumn], TraitChar::kReal);
        return s;
    }
    const bool fixed = std::string(route.name).find("fixed") != std::string::npos;
    return BeginNewSample(doc, TableText(FamilyTable(count ? put : Fields{}, count ? Fields{} : put), fixed), fixed);
}

// Nothing of the file in the document: the new sample empty, the sample with individuals
// without a trait more.
void ExpectNothingTaken(const Route& route, const CVesku1Doc& doc) {
    if (route.newSample) {
        ExpectNothingImported(doc);
        return;
    }
    EXPECT_EQ(doc.traitList.size(), 1u);
    EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns, 0);
    EXPECT_FALSE(doc.IsModified());
}

const TraitChar* FindTrait(const CVesku1Doc& doc, const std::string& name) {
    for (const auto& t : doc.traitList)
        if (t->m_strName == name) return t.get();
    return nullptr;
}

TEST(NoImportChangesAValueSilently, EachKindOfFieldInEachNumberColumnIsAskedAboutAndEachRemedyTakesIt) {
    for (const Route& route : kRoutes) {
        for (const FieldCase& c : kFieldCases) {
            for (bool count : {true, false}) {
                SCOPED_TRACE(std::string(route.name) + ", \"" + c.field + "\" in " + (count ? "Count" : "Size"));
                const std::string column = count ? "Count" : "Size";
                const size_t at = count ? route.countColumn : route.sizeColumn;
                const Kind kind = count ? c.inInteger : c.inReal;
                MessageBoxRecorder boxes;
                if (kind == Kind::kFits) {
                    CVesku1Doc doc;
                    auto s = BeginRoute(route, doc, count, c.field);
                    ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
                    EXPECT_TRUE(boxes.Texts().empty());
                    const TraitChar* t = FindTrait(doc, column);
                    ASSERT_NE(t, nullptr);
                    if (count) {
                        EXPECT_EQ(doc.pmas[static_cast<size_t>(t->m_nSlot)][route.index], c.integer);
                    } else {
                        EXPECT_EQ(doc.pxmas[static_cast<size_t>(t->m_nSlot)][route.index], c.real);
                    }
                    continue;
                }
                const std::string question =
                    unfittext::Heading(1) + "Column <" + column + ">, string " + std::to_string(route.line) +
                    ", individual " + route.member + ": \"" + c.field + "\" is " +
                    (kind == Kind::kNotWhole     ? "not a whole number"
                     : kind == Kind::kOutOfRange ? "out of range"
                                                 : "not a number") +
                    "\r\n" +
                    (kind == Kind::kNotWhole     ? kNotWholeWhy
                     : kind == Kind::kOutOfRange ? kOutOfRangeWhy
                                                 : kNoNumberWhy) +
                    kWayBack;
                {
                    // OK: back at the panel with nothing taken; Cancel then ends the import.
                    CVesku1Doc doc;
                    auto s = BeginRoute(route, doc, count, c.field);
                    boxes.Answer(IDOK);
                    EXPECT_EQ(CImportAssignment::Run(doc, *s), 1);
                    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
                    ExpectNothingTaken(route, doc);
                    EXPECT_EQ(doc.m_pImport, s.get());
                    boxes.Clear();
                    boxes.Answer(IDCANCEL);
                    EXPECT_EQ(CImportAssignment::Run(doc, *s), CImportAssignment::kCancelled);
                    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{question});
                    ExpectNothingTaken(route, doc);
                    EXPECT_EQ(doc.m_pImport, nullptr);
                    boxes.Clear();
                }
                // The remedies the question gives, each from the panel it went back to.
                enum class Remedy { kTheType, kMissingValue, kMissColumn };
                for (Remedy remedy : {Remedy::kTheType, Remedy::kMissingValue, Remedy::kMissColumn}) {
                    SCOPED_TRACE(static_cast<int>(remedy));
                    CVesku1Doc doc;
                    auto s = BeginRoute(route, doc, count, c.field);
                    ASSERT_EQ(CImportAssignment::Run(doc, *s), 1);
                    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{question});
                    boxes.Clear();
                    const int32_t type = kind == Kind::kNotWhole ? TraitChar::kReal : TraitChar::kText;
                    if (remedy == Remedy::kTheType) s->types[at] = type;
                    if (remedy == Remedy::kMissingValue) s->missing[at] = c.field;
                    if (remedy == Remedy::kMissColumn) s->skip[at] = 1;
                    ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
                    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
                    EXPECT_EQ(doc.m_pImport, nullptr);
                    const TraitChar* t = FindTrait(doc, column);
                    if (remedy == Remedy::kMissColumn) {
                        EXPECT_EQ(t, nullptr);
                        continue;
                    }
                    ASSERT_NE(t, nullptr);
                    const size_t slot = static_cast<size_t>(t->m_nSlot);
                    // The member before holds its line number (Count) or that and a quarter (Size).
                    const int before = route.line - 1;
                    if (remedy == Remedy::kMissingValue) {
                        ASSERT_EQ(t->m_nType, count ? TraitChar::kInteger : TraitChar::kReal);
                        if (count) {
                            EXPECT_EQ(doc.pmas[slot][route.index], kMissingInt);
                            EXPECT_EQ(doc.pmas[slot][route.index - 1], before);
                        } else {
                            EXPECT_EQ(doc.pxmas[slot][route.index], kMissingFloat);
                        }
                        continue;
                    }
                    ASSERT_EQ(t->m_nType, type);
                    if (type == TraitChar::kReal) {
                        EXPECT_EQ(doc.pxmas[slot][route.index], c.real);
                        EXPECT_EQ(doc.pxmas[slot][route.index - 1], static_cast<float>(before));
                    } else {
                        const int32_t* codes = doc.ptextmas[slot].get();
                        EXPECT_EQ(t->Phenotypes->GetName(codes[route.index]), c.field);
                        const std::string beforeText =
                            std::to_string(before) + (count ? "" : route.newSample ? ".25" : ".5");
                        EXPECT_EQ(t->Phenotypes->GetName(codes[route.index - 1]), beforeText);
                    }
                }
            }
        }
    }
}

// The advice for a number beyond the mark works, and the limit named is each column type's
// own: 1234567890 in an Integer column is named; made Real, as a user may try, it is named
// again together with 99999998, which the Integer column held but single precision rounds up
// to the mark; made Text, both come in as the file has them.
TEST(NoImportChangesAValueSilently, ANumberBeyondTheMarkIsNamedInAnyNumberColumnAndTextTakesIt) {
    CVesku1Doc doc;
    auto s = BeginNewSample(doc, TableText(FamilyTable({{12, "99999998"}, {41, "1234567890"}}, {}), false), false);
    MessageBoxRecorder boxes;
    ASSERT_EQ(CImportAssignment::Run(doc, *s), 1);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{unfittext::Heading(1) +
                                       "Column <Count>, string 41, individual P4|10: \"1234567890\" is out of range\r\n" +
                                       kOutOfRangeWhy + kWayBack});
    boxes.Clear();
    s->types[kCount] = TraitChar::kReal;
    ASSERT_EQ(CImportAssignment::Run(doc, *s), 1);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{unfittext::Heading(2) +
                                       "Column <Count>, string 12, individual P2|1: \"99999998\" is out of range\r\n"
                                       "Column <Count>, string 41, individual P4|10: \"1234567890\" is out of range\r\n" +
                                       kOutOfRangeWhy + kWayBack});
    ExpectNothingImported(doc);
    boxes.Clear();
    s->types[kCount] = TraitChar::kText;
    ASSERT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    const TraitChar* t = FindTrait(doc, "Count");
    ASSERT_NE(t, nullptr);
    const int32_t* codes = doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
    EXPECT_EQ(t->Phenotypes->GetName(codes[10]), "99999998");
    EXPECT_EQ(t->Phenotypes->GetName(codes[39]), "1234567890");
    EXPECT_EQ(t->Phenotypes->GetName(codes[9]), "11");
}

}  // namespace
}  // namespace orv
