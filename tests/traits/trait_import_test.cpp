// Edit/Add Trait/From Text File on the trio fixture: the kind of the new trait after its
// values, the matching of the records, the messages and the refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/core/msgbox.h"
#include "report_fixture.h"
#include "tests/common/scratch_dir.h"
#include "traits/traitimport.h"

namespace {

using namespace orv;
using namespace orv::reporttest;

// Each test gets a fresh document of three trios, nine individuals in rows 0 to 8 (F1 in rows 0 to
// 2, F2 in 3 to 5, F3 in 6 to 8), holding one real trait, so an imported trait is always the
// second.
class TraitFromTextFile : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        AddTrios(doc);
        smptest::BuildStructure(doc);
        smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "A", {0, 0, 0, 2, 2, 2, 4, 4, 4}, kMissingFloat);
    }
    // Writes the text and imports it.
    TraitImportResult Import(const std::string& text) {
        path = (dir / "trait.txt").string();
        // Binary mode writes the text byte for byte, so the CRLF endings and stray spaces of a
        // test reach the importer unchanged; opening for output truncates, so each call replaces
        // the previous file.
        std::ofstream(path, std::ios::binary) << text;
        return ImportTraitFromTextFile(doc, path);
    }
    // Valid only after an import that returned kAdded; after a refusal it still returns the
    // fixture's trait "A".
    const TraitChar& Added() const { return *doc.traitList.back(); }
    // The slot indexes the store that matches the trait's kind, so Int is only meaningful for
    // integer traits, Real for real traits and Code or Name for text or marker traits.
    int32_t Int(int32_t row) const { return doc.pmas[static_cast<size_t>(Added().m_nSlot)][row]; }
    float Real(int32_t row) const { return doc.pxmas[static_cast<size_t>(Added().m_nSlot)][row]; }
    int32_t Code(int32_t row) const { return doc.ptextmas[static_cast<size_t>(Added().m_nSlot)][row]; }
    std::string Name(int32_t row) const { return Added().Phenotypes->GetName(Code(row)); }

    CVesku1Doc doc;
    std::string path;
    // One recorder serves the whole test, so boxes accumulate across imports; tests read the
    // latest with back() or empty it with Clear().
    MessageBoxRecorder boxes;
};

TEST_F(TraitFromTextFile, IntegerValuesMakeAnIntegerTrait) {
    doc.SetModifiedFlag(false);
    // F1 1 is row 0, F1 3 is row 2 (its line ends in CRLF), F3 2 is row 7 (its spaces are
    // trimmed), and the blank and space-only lines are skipped. F1 2 has no record, so row 1 stays
    // missing.
    ASSERT_EQ(Import("F1\t1\t1\nF1\t3\t2\r\nF3\t2\t -7 \n\n   \n"), TraitImportResult::kAdded);
    EXPECT_TRUE(boxes.Texts().empty());
    const TraitChar& t = Added();
    EXPECT_EQ(t.m_strName, "Tr2");
    EXPECT_EQ(t.m_nNumber, 2);
    EXPECT_EQ(doc.m_nNextTraitKey, 3);
    EXPECT_EQ(t.m_nType, TraitChar::kInteger);
    EXPECT_EQ(t.m_nOriginKind, 1);
    EXPECT_EQ(t.m_strOrigin, path);
    EXPECT_EQ(t.m_strDescription, "Imported from file " + path);
    EXPECT_TRUE(IsImportedTrait(t));
    EXPECT_EQ(t.m_nGridColumn, 1);  // the number of traits before it
    EXPECT_EQ(Int(0), 1);
    EXPECT_EQ(Int(2), 2);
    EXPECT_EQ(Int(7), -7);
    EXPECT_EQ(Int(1), kMissingInt);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(TraitFromTextFile, ARealValueMakesARealTrait) {
    // The single 3.5 turns the whole trait real, so the integers 1 and 2 are stored as floats; F2
    // 2 (row 4) has no record.
    ASSERT_EQ(Import("F1\t1\t1\nF1\t2\t2\nF2\t1\t3.5\n"), TraitImportResult::kAdded);
    EXPECT_EQ(Added().m_nType, TraitChar::kReal);
    EXPECT_EQ(Added().m_nOriginKind, 1);
    EXPECT_EQ(Real(0), 1.0f);
    EXPECT_EQ(Real(3), 3.5f);
    EXPECT_EQ(Real(4), kMissingFloat);
}

TEST_F(TraitFromTextFile, AHeaderLineIsAnUnmatchedTextRecord) {
    // The header's first two cells match no individual, and its third cell makes the trait
    // text-coded.
    ASSERT_EQ(Import("ped\tid\tvalue\nF1\t1\t5\nF2\t2\t6\n"), TraitImportResult::kAdded);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], "Number of unidentified strings 1.\r\nCodes not found: str. 1|ped|id;");
    EXPECT_EQ(boxes.Boxes()[0].caption, kAppTitle);
    // Numbers with a text among them: the text that made the trait text-coded is named.
    EXPECT_EQ(boxes.Texts()[1], "Trait <" + Added().m_strName +
                                    "> is imported as a text trait: these values are not numbers (1):\r\n"
                                    "string 1, individual ped|id: \"value\"");
    // "value" is text: the trait is text-coded, the numbers its codes' names.
    const TraitChar& t = Added();
    EXPECT_EQ(t.m_nType, TraitChar::kText);
    EXPECT_EQ(t.m_nOriginKind, 0);
    EXPECT_EQ(t.m_strOrigin, path);
    // Unlike the integer trait, whose grid column is the count of earlier traits, a text trait is
    // placed at its number plus 5.
    EXPECT_EQ(t.m_nGridColumn, t.m_nNumber + 5);
    EXPECT_EQ(Name(0), "5");
    EXPECT_EQ(Name(4), "6");
    EXPECT_EQ(Code(0), 1);
    // Row 1 has no record, so it carries code 0, the missing code.
    EXPECT_EQ(Code(1), 0);
    EXPECT_FALSE(IsImportedTrait(t));
}

TEST_F(TraitFromTextFile, GenotypesInEitherOrderAreOneGenotype) {
    // 12/14 and 14/12 get separate phenotype codes 1 and 2, and the locus then folds code 2 onto
    // genotype 1 through m_indexMap.
    ASSERT_EQ(Import("F1\t1\t12/14\nF1\t2\t14/12\nF1\t3\t12/12\n"), TraitImportResult::kAdded);
    const TraitChar& t = Added();
    ASSERT_EQ(t.m_nType, TraitChar::kMarker);
    ASSERT_TRUE(t.Loci);
    const CCharCodeList& alleles = t.Loci->GetLocus(0)->m_alleles;
    EXPECT_EQ(t.Loci->GetLocus(0)->m_strName, "Marker");
    EXPECT_EQ(alleles.m_nCount, 2);
    EXPECT_EQ(alleles.GetName(1), "12");
    EXPECT_EQ(alleles.GetName(2), "14");
    EXPECT_EQ(Code(0), 1);
    EXPECT_EQ(Code(1), 2);
    // Code 2 (14/12) is mapped to the genotype of code 1.
    ASSERT_GE(t.Loci->m_indexMap.size(), 3u);
    EXPECT_EQ(t.Loci->m_indexMap[2], 1);
}

TEST_F(TraitFromTextFile, MarkersWithoutAProperSlashFallBackToText) {
    // A single value without a slash between two alleles makes the whole trait text-coded; each
    // pass adds another trait, and Added() reads the newest.
    for (const char* bad : {"7", "/14", "12/"}) {
        ASSERT_EQ(Import(std::string("F1\t1\t12/14\nF1\t2\t") + bad + "\n"), TraitImportResult::kAdded) << bad;
        EXPECT_EQ(Added().m_nType, TraitChar::kText) << bad;
        EXPECT_EQ(Name(1), bad);
        EXPECT_EQ(Name(0), "12/14");
    }
}

TEST_F(TraitFromTextFile, EmptyValuesAndRepeatedRecords) {
    // An empty value leaves the individual missing; the later of two records wins.
    ASSERT_EQ(Import("F1\t1\t\nF1\t2\t4\nF1\t2\t9\nF2\t1\t  \t\n"), TraitImportResult::kAdded);
    EXPECT_EQ(Int(0), kMissingInt);
    EXPECT_EQ(Int(1), 9);
    EXPECT_EQ(Int(3), kMissingInt);
}

TEST_F(TraitFromTextFile, ManyUnmatchedRecordsReportOnlyTheCount) {
    std::string text = "F1\t1\t1\n";
    // With the F1 line counted as record 1, the hundred unmatched records are records 2 to 101.
    for (int i = 0; i < 100; ++i) text += "X\t" + std::to_string(i) + "\t2\n";
    ASSERT_EQ(Import(text), TraitImportResult::kAdded);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Number of unidentified strings 100.\r\n"}));
    // Below 100 every record is listed.
    boxes.Clear();
    // Cutting at the last record leaves 99 unmatched records, which is below the limit, so each
    // one is listed as "str. n|ped|id;" with n running from 2 to 100.
    text.resize(text.rfind("X\t99"));
    ASSERT_EQ(Import(text), TraitImportResult::kAdded);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    const std::string box = boxes.Texts()[0];
    const std::string head = "Number of unidentified strings 99.\r\nCodes not found: str. 2|X|0; str. 3|X|1;";
    const std::string tail = " str. 100|X|98;";
    EXPECT_EQ(box.substr(0, head.size()), head);
    EXPECT_EQ(box.substr(box.size() - tail.size()), tail);
}

TEST_F(TraitFromTextFile, RefusalsAddNothing) {
    const size_t traits = doc.traitList.size();
    const int32_t key = doc.m_nNextTraitKey;
    // Space-separated fields are refused.
    EXPECT_EQ(Import("F1 1 2\nF1 2 3\n"), TraitImportResult::kNotTabDelimited);
    EXPECT_EQ(boxes.Texts().back(), "The file " + path + " is not tab delimited text!");
    // A trait column that is blank in every line, or absent, is refused.
    EXPECT_EQ(Import("F1\t1\t\nF1\t2\n"), TraitImportResult::kEmptyColumn);
    EXPECT_EQ(boxes.Texts().back(), "The trait column is empty !");
    // The "%s" in the name must appear in the message as written.
    const std::string missing = (dir / "no such file %s.txt").string();
    EXPECT_EQ(ImportTraitFromTextFile(doc, missing), TraitImportResult::kCannotOpen);
    EXPECT_EQ(boxes.Texts().back(), "Can't open file " + missing + " !");
    EXPECT_EQ(boxes.Boxes().back().caption, kAppTitle);
    // A refused import neither adds a trait nor consumes a trait key.
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(doc.m_nNextTraitKey, key);
}

TEST_F(TraitFromTextFile, AFullStoreMakesNothing) {
    // Every text-code slot taken (by columns of no trait).
    for (auto& column : doc.ptextmas) column = std::make_unique<int32_t[]>(10);
    const size_t traits = doc.traitList.size();
    const int32_t key = doc.m_nNextTraitKey;
    EXPECT_EQ(Import("F1\t1\ta\n"), TraitImportResult::kStoreFull);
    EXPECT_EQ(boxes.Texts().back(), CVesku1Doc::kMsgNoTextColumn);
    EXPECT_EQ(doc.traitList.size(), traits);
    EXPECT_EQ(doc.m_nNextTraitKey, key);
    // ptextmas stays full here, but an integer value needs a pmas slot, so filling pmas yields the
    // integer-store message instead.
    for (auto& column : doc.pmas) column = std::make_unique<int32_t[]>(10);
    EXPECT_EQ(Import("F1\t1\t3\n"), TraitImportResult::kStoreFull);
    EXPECT_EQ(boxes.Texts().back(), CVesku1Doc::kMsgNoIntColumn);
    EXPECT_EQ(doc.traitList.size(), traits);
}

// The file read as every import reads it: NUL bytes are refused under this command's own
// (empty) caption; pedigree codes in another encoding than the sample's find the sample's
// codes that look the same.
using ImportReadsWhatTheFileHolds = orv_test::ScratchDirTest;

TEST_F(ImportReadsWhatTheFileHolds, AddTraitFromTextFileReadsWhatTheFileHolds) {
    const std::string path = (dir / "values.txt").string();
    const std::string oest = "\xC3\x96st";  // Öst in UTF-8
    const struct Case {
        const char* what;
        std::string bytes;
        TraitImportResult result;
        std::string message;
    } cases[] = {
        {"UTF-16 without a mark", std::string("\xD6\0s\0t\0\t\0" "1\0\t\0" "5\0\n\0", 16), TraitImportResult::kUtf16Text,
         "The file " + path +
             " is UTF-16 (Unicode) text and cannot be imported. Save it as UTF-8 or plain text and import that file."},
        {"a NUL byte", std::string("\xC3\x96st\t1\t5\n\0", 10), TraitImportResult::kNotText,
         "The file " + path + " is not a text file and cannot be imported."},
        {"Latin-1 codes", "\xD6st\t1\t5\n\xD6st\t2\t6\n", TraitImportResult::kAdded, ""},
        {"UTF-8 codes", oest + "\t1\t5\n" + oest + "\t2\t6\n", TraitImportResult::kAdded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVesku1Doc doc;
        // Every case starts from a new document with two individuals of pedigree "Öst" stored in
        // UTF-8.
        for (int i = 1; i <= 2; ++i) smptest::AddPerson(doc, oest, std::to_string(i), "", "", i, 1, 1, i, 0, 0);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        MessageBoxRecorder boxes;
        EXPECT_EQ(ImportTraitFromTextFile(doc, path), c.result);
        // An empty message marks an import that succeeds silently: no box is allowed.
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.Texts().empty());
            continue;
        }
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, kAppTitle);
        // Only refusals are checked for leaving the trait list empty.
        if (c.result != TraitImportResult::kAdded) EXPECT_TRUE(doc.traitList.empty());
    }
}

}  // namespace
