// Edit/Add Trait/From Text File with a file whose text is in another encoding than the
// sample's: its codes and values come in converted into the sample's encoding, a character
// that encoding cannot hold is named and nothing is added, and the box of the codes not
// found lets the user cancel the import.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "report_fixture.h"
#include "tests/common/scratch_dir.h"
#include "traits/traitimport.h"

namespace {

using namespace orv;

const std::string kAe = "\xC3\x84";  // Ä in UTF-8
const std::string kOe = "\xC3\x96";  // Ö in UTF-8

class NoImportChangesAValueSilently : public orv_test::ScratchDirTest {
protected:
    // Three individuals of pedigree Öst (or Ost), their codes in UTF-8 or Latin-1.
    void MakeSample(const std::string& pedigree) {
        for (int i = 1; i <= 3; ++i) smptest::AddPerson(doc, pedigree, std::to_string(i), "", "", i % 2 + 1, 1, 1, i, 0, 0);
    }
    TraitImportResult Import(const std::string& bytes) {
        path = (dir / "markers.txt").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return ImportTraitFromTextFile(doc, path);
    }
    const TraitChar& Added() const { return *doc.traitList.back(); }
    std::string Value(int32_t row) const {
        return Added().Phenotypes->GetName(doc.ptextmas[static_cast<size_t>(Added().m_nSlot)][row]);
    }

    CVesku1Doc doc;
    std::string path;
};

// A marker file of the alleles Ä and Ö: the genotypes and the alleles are stored in the
// sample's encoding whatever the file's, so a code of the file finds the sample's code that
// looks the same, and the same allele from two files is one allele.
TEST_F(NoImportChangesAValueSilently, AMarkerFileComesInInTheSamplesEncoding) {
    const std::string table = kOe + "st\t1\t" + kAe + "/" + kOe + "\n" + kOe + "st\t2\t" + kOe + "/" + kOe + "\n" +
                              kOe + "st\t3\t" + kAe + "/" + kAe + "\n";  // UTF-8
    auto latin1 = [](const std::string& utf8) { return Utf8ToCp1252(utf8); };
    auto same = [](const std::string& utf8) { return utf8; };
    const struct Case {
        const char* what;
        bool sampleUtf8, fileUtf8;
    } cases[] = {
        {"a Latin-1 file, a UTF-8 sample", true, false},
        {"a UTF-8 file, a Latin-1 sample", false, true},
        {"both UTF-8", true, true},
        {"both Latin-1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        const auto sampleText = [&](const std::string& utf8) { return c.sampleUtf8 ? same(utf8) : latin1(utf8); };
        MakeSample(sampleText(kOe + "st"));
        MessageBoxRecorder boxes;
        ASSERT_EQ(Import(c.fileUtf8 ? table : latin1(table)), TraitImportResult::kAdded);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
        const TraitChar& t = Added();
        ASSERT_EQ(t.m_nType, TraitChar::kMarker);
        EXPECT_EQ(Value(0), sampleText(kAe + "/" + kOe));
        EXPECT_EQ(Value(1), sampleText(kOe + "/" + kOe));
        EXPECT_EQ(Value(2), sampleText(kAe + "/" + kAe));
        ASSERT_TRUE(t.Loci);
        const CCharCodeList& alleles = t.Loci->GetLocus(0)->m_alleles;
        ASSERT_EQ(alleles.m_nCount, 2);
        EXPECT_EQ(alleles.GetName(1), sampleText(kAe));
        EXPECT_EQ(alleles.GetName(2), sampleText(kOe));
    }
}

// The issue's own case, byte by byte: a Latin-1 file whose pedigree codes are ASCII, added to
// a sample whose texts are UTF-8 (a trait of UTF-8 codes): Ä is stored as the UTF-8 bytes
// C3 84, not as the Latin-1 byte C4.
TEST_F(NoImportChangesAValueSilently, LatinOneAllelesOfAsciiCodesBecomeUtf8) {
    MakeSample("Ost");
    TraitChar& colour = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "Farbe", {1, 1, 1}, 0);
    colour.Phenotypes->AddMember("gr\xC3\xBCn");
    MessageBoxRecorder boxes;
    ASSERT_EQ(Import("Ost\t1\t\xC4/\xD6\nOst\t2\t\xD6/\xD6\n"), TraitImportResult::kAdded);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Value(0), "\xC3\x84/\xC3\x96");
    EXPECT_EQ(Value(1), "\xC3\x96/\xC3\x96");
    EXPECT_EQ(Added().Loci->GetLocus(0)->m_alleles.GetName(1), "\xC3\x84");

    // A sample without a character beyond ASCII takes the file's text as it is.
    CVesku1Doc plain;
    for (int i = 1; i <= 2; ++i) smptest::AddPerson(plain, "Ost", std::to_string(i), "", "", 1, 1, 1, i, 0, 0);
    ASSERT_EQ(ImportTraitFromTextFile(plain, path), TraitImportResult::kAdded);
    const TraitChar& t = *plain.traitList.back();
    EXPECT_EQ(t.Phenotypes->GetName(plain.ptextmas[static_cast<size_t>(t.m_nSlot)][0]), "\xC4/\xD6");
}

// A UTF-8 file holding a character that Windows-1252 has not, for a sample of Windows-1252
// text: named with its line (records counted, blank lines not), and nothing is added.
TEST_F(NoImportChangesAValueSilently, ACharacterTheSampleCannotHoldIsNamedAndNothingAdded) {
    const struct Case {
        const char* what;
        std::string file;
        std::string where, character;
    } cases[] = {
        {"in a value", kOe + "st\t1\tA/B\n\n" + kOe + "st\t2\t\xC5\x91/B\n", "Line 2", "\"\xC5\x91\" (U+0151)"},
        {"in a code", kOe + "st\t1\tA/B\n\xE2\x82\xAC\xE2\x80\x9C\xE2\x88\x9A\t2\tA/A\n", "Line 2",
         "\"\xE2\x88\x9A\" (U+221A)"},
        {"a character beyond the plane", "\xF0\x9F\x98\x80\t1\tA/B\n", "Line 1", "\"\xF0\x9F\x98\x80\" (U+1F600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        MakeSample("\xD6st");
        doc.SetModifiedFlag(false);
        MessageBoxRecorder boxes;
        EXPECT_EQ(Import(c.file), TraitImportResult::kUnheldCharacter);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.where + " of the file " + path + " holds the character " +
                                                          c.character +
                                                          ", which the sample's texts cannot hold: they are "
                                                          "Windows-1252 text. Nothing was imported."});
        EXPECT_TRUE(doc.traitList.empty());
        EXPECT_FALSE(doc.IsModified());
    }
}

// Codes that the sample does not find: the box lists them with OK and Cancel; Cancel adds
// nothing, OK adds the trait from the lines found.
TEST_F(NoImportChangesAValueSilently, TheBoxOfCodesNotFoundCanCancelTheImport) {
    MakeSample(kOe + "st");
    const std::string file = "\xD6st\t1\t\xC4/\xD6\n\xD6st\t9\t\xD6/\xD6\n";  // Latin-1; individual 9 is none
    const std::string listed = "Number of unidentified strings 1.\r\nCodes not found: str. 2|" + kOe + "st|9;";
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        doc.SetModifiedFlag(false);
        MessageBoxRecorder boxes;
        boxes.Answer(answer);
        EXPECT_EQ(Import(file), answer == IDOK ? TraitImportResult::kAdded : TraitImportResult::kCancelled);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, listed);
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_OKCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            EXPECT_TRUE(doc.traitList.empty());
            EXPECT_FALSE(doc.IsModified());
        } else {
            ASSERT_EQ(doc.traitList.size(), 1u);
            EXPECT_EQ(Value(0), kAe + "/" + kOe);
            EXPECT_EQ(Value(1), "");
            EXPECT_TRUE(doc.IsModified());
        }
    }
}

}  // namespace
