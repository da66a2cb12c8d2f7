// Marker genotypes imported one per row (key, marker name, genotype) into a sample with a
// key table, and the rows of markers beyond the trait limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_kit.h"

namespace orv {
namespace {

using importtest::MakeKeyedFamilies;
using importtest::ReadFile;
using importtest::StartImport;
using importtest::TmpPath;
using importtest::Values;

std::unique_ptr<CImportSession> MarkerImport(CVesku1Doc& doc, const std::string& rows) {
    auto s = StartImport(doc, "Key\tMarker\tGenotype\n" + rows, doc.traitList[0].get());
    s->roles = {CImportAssignment::kKey, CImportAssignment::kMarkerId, CImportAssignment::kGenotype};
    return s;
}

TEST(MarkerImport, RowsOfOneMarkerPerRow) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    auto s = MarkerImport(doc,
                          "id3\tD1\t1/2\n"
                          "id4\tD1\t 2/2 \n"
                          "nobody\tD1\t1/1\n"
                          "id3\tD1\t1/1\n"
                          "id5\tD2\t\n"
                          "id6\tD2\tA\n"
                          "id7\tD2\tAB\n"
                          "id8\tID\t1/1\n");
    MessageBoxRecorder boxes;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(doc.traitList.size(), 4u);
    // A later row for one individual wins; an unknown key is skipped.
    std::vector<std::string> d1(13, "");
    d1[2] = "1/1";
    d1[3] = "2/2";
    EXPECT_EQ(Values(doc, "D1"), d1);
    const TraitChar& m1 = *doc.traitList[1];
    EXPECT_EQ(m1.m_nType, TraitChar::kMarker);
    EXPECT_EQ(m1.m_nGridColumn, 2);
    ASSERT_TRUE(m1.Loci);
    EXPECT_EQ(m1.Loci->GetLocus(0)->m_alleles.m_codes.size(), 2u);
    // An empty genotype is missing; A and AB complete to A/A and A/B.
    std::vector<std::string> d2(13, "");
    d2[5] = "A/A";
    d2[6] = "A/B";
    EXPECT_EQ(Values(doc, "D2"), d2);
    EXPECT_EQ(doc.ptextmas[static_cast<size_t>(doc.traitList[2]->m_nSlot)][4], 0);
    // A marker named as a trait of the sample gets a trait of its own.
    EXPECT_EQ(doc.traitList[3]->m_strName, "ID");
    EXPECT_EQ(doc.traitList[3]->m_nType, TraitChar::kMarker);
    EXPECT_EQ(doc.traitList[0]->m_nType, TraitChar::kText);
    EXPECT_EQ(doc.m_nTextColumns, 4);
    EXPECT_EQ(s->keyMode, 0);
    EXPECT_EQ(doc.m_pImport, nullptr);
}

TEST(MarkerImport, AMarkerThatStaysTextNamesItsGenotypeTexts) {
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    // Line 3 holds "3/", line 5 "7": the marker D1 stays a text trait; D2 is a marker.
    auto s = MarkerImport(doc,
                          "id3\tD1\t1/2\n"
                          "id4\tD1\t3/\n"
                          "id5\tD2\t1/1\n"
                          "id6\tD1\t7\n"
                          "id7\tD1\t2/2\n"
                          "id8\tD1\t1/1\n");
    MessageBoxRecorder boxes;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    ASSERT_EQ(doc.traitList.size(), 3u);
    EXPECT_EQ(doc.traitList[1]->m_nType, TraitChar::kText);
    EXPECT_EQ(doc.traitList[2]->m_nType, TraitChar::kMarker);
    // id4 and id6 are A/2 and A/4 of the families.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "Column <D1> is imported as a text trait, not as a marker: these genotypes are not "
                                 "two alleles joined by \"/\":\r\n"
                                 "string 3, individual A|2: \"3/\"\r\n"
                                 "string 5, individual A|4: \"7\""});
}

// The members of MakeKeyedFamilies by key: id1 .. id13 in row order.
std::string KeyedMember(size_t i) {
    static const char* const kMembers[] = {"|S1", "|S2", "A|1", "A|2", "A|3",  "A|4",  "A|5",
                                           "A|6", "A|7", "A|8", "B|b1", "B|b2", "B|b3"};
    return kMembers[i - 1];
}

// D1 for id1 .. id13 (line i + 1 holds id i) with the given texts; the message shown.
std::vector<std::string> ImportD1(const std::vector<std::string>& texts, CVesku1Doc& doc) {
    MakeKeyedFamilies(doc);
    std::string rows;
    for (size_t i = 1; i <= texts.size(); ++i) rows += "id" + std::to_string(i) + "\tD1\t" + texts[i - 1] + "\n";
    auto s = MarkerImport(doc, rows);
    MessageBoxRecorder boxes;
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    return boxes.Texts();
}

std::string Named(const std::string& heading, const std::vector<std::string>& texts, const std::vector<size_t>& ids) {
    std::string out = "Column <D1> is imported as a text trait, not as a marker: " + heading;
    for (size_t i : ids)
        out += "\r\nstring " + std::to_string(i + 1) + ", individual " + KeyedMember(i) + ": \"" + texts[i - 1] + "\"";
    return out;
}

const std::string kNotTwoAlleles = "these genotypes are not two alleles joined by \"/\":";

TEST(MarkerColumnNamesTheCulprit, KeyedRowsOfShortFormsNameOnlyTheOtherText) {
    // D1 in short forms for every member, but line 13 (id12, B|b2) reads the culprit: A, B
    // and AB alone make a marker, so the culprit alone kept D1 a text trait, however short.
    for (const char* culprit : {"ABC", "?", "C", "XY", "A-B", "BA"}) {
        SCOPED_TRACE(culprit);
        std::vector<std::string> texts;
        for (int i = 1; i <= 13; ++i) texts.push_back(i == 12 ? culprit : (i % 3 == 0 ? "A" : (i % 3 == 1 ? "B" : "AB")));
        CVesku1Doc doc;
        EXPECT_EQ(ImportD1(texts, doc), std::vector<std::string>{Named(kNotTwoAlleles, texts, {12})});
        ASSERT_EQ(doc.traitList.size(), 2u);
        EXPECT_EQ(doc.traitList[1]->m_nType, TraitChar::kText);
    }
}

TEST(MarkerColumnNamesTheCulprit, KeyedRowsNameTheTextsOfTheOtherKindThanMostRowsHold) {
    // One pair among short forms: the pair alone (id12).
    std::vector<std::string> shortForms;
    for (int i = 1; i <= 13; ++i) shortForms.push_back(i % 3 == 0 ? "A" : (i % 3 == 1 ? "B" : "AB"));
    for (const char* pair : {"1/2", "A/B"}) {
        SCOPED_TRACE(pair);
        std::vector<std::string> texts = shortForms;
        texts[11] = pair;
        CVesku1Doc doc;
        EXPECT_EQ(ImportD1(texts, doc),
                  std::vector<std::string>{Named("these genotypes are not written as most of its genotypes are:", texts, {12})});
        EXPECT_EQ(doc.traitList[1]->m_nType, TraitChar::kText);
    }
    // Short forms among pairs: the short forms (id4, id9), not the pairs, though A and AB
    // would complete on their own.
    std::vector<std::string> texts;
    for (int i = 1; i <= 13; ++i) texts.push_back(i % 2 ? "1/2" : "2/2");
    texts[3] = "A";
    texts[8] = "AB";
    CVesku1Doc doc;
    EXPECT_EQ(ImportD1(texts, doc), std::vector<std::string>{Named(kNotTwoAlleles, texts, {4, 9})});
    EXPECT_EQ(doc.traitList[1]->m_nType, TraitChar::kText);
}

// Allele names split at the first "/" and trimmed that are empty or hold a "/" make no
// genotype: the marker stays a text trait, the text is named, no allele "/" or "" is made.
TEST(AllelesAreRealNames, KeyedMarkerImportRefusesTheMarkerAndNamesTheTexts) {
    struct Case {
        const char* text;
        size_t id;   // the row that holds it
        bool pairs;  // among allele pairs (else among short forms A: every text is named)
    };
    const Case cases[] = {{"1//2", 5, true}, {"1/2/3", 7, true}, {"A//", 3, true},
                          {"//A", 13, true}, {"A/", 4, false},   {"/A", 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> texts;
        for (int i = 1; i <= 13; ++i)
            texts.push_back(!c.pairs ? "A" : c.text[0] == '1' ? (i % 2 ? "1/2" : "2/2") : (i % 2 ? "A/B" : "B/B"));
        texts[c.id - 1] = c.text;
        std::vector<size_t> named;
        for (size_t i = 1; i <= 13; ++i)
            if (!c.pairs || i == c.id) named.push_back(i);
        CVesku1Doc doc;
        EXPECT_EQ(ImportD1(texts, doc), std::vector<std::string>{Named(kNotTwoAlleles, texts, named)});
        const TraitChar& d1 = *doc.traitList[1];
        EXPECT_EQ(d1.m_nType, TraitChar::kText);
        if (d1.Loci && !d1.Loci->m_codes.empty())
            for (const auto& a : d1.Loci->GetLocus(0)->m_alleles.m_codes) {
                EXPECT_FALSE(a->m_strName.empty());
                EXPECT_EQ(a->m_strName.find('/'), std::string::npos) << a->m_strName;
            }
    }
    // A and A- complete into real names: A/A and A/-.
    std::vector<std::string> texts(13, "A");
    texts[1] = "A-";
    CVesku1Doc doc;
    EXPECT_TRUE(ImportD1(texts, doc).empty());
    const TraitChar& d1 = *doc.traitList[1];
    ASSERT_EQ(d1.m_nType, TraitChar::kMarker);
    EXPECT_EQ(Values(doc, "D1")[1], "A/-");
    EXPECT_EQ(Values(doc, "D1")[0], "A/A");
    ASSERT_TRUE(d1.Loci);
    const auto& alleles = d1.Loci->GetLocus(0)->m_alleles.m_codes;
    ASSERT_EQ(alleles.size(), 2u);
    EXPECT_EQ(alleles[0]->m_strName, "A");
    EXPECT_EQ(alleles[1]->m_strName, "-");
}

// A table that begins with a UTF-8 byte-order mark: the mark is no part of the first key
// (without a names line) or of the first title (with one).
TEST(ImportReadsWhatTheFileHolds, KeyedMarkerImportSkipsAByteOrderMark) {
    const std::string rows = "id3\tD1\t1/2\nid4\tD1\t2/2\nid5\tD1\t1/1\n";
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a names line" : "without a names line");
        CVesku1Doc doc;
        MakeKeyedFamilies(doc);
        auto s = StartImport(doc, "\xEF\xBB\xBF" + std::string(names ? "Key\tMarker\tGenotype\n" : "") + rows,
                             doc.traitList[0].get());
        if (!names) {
            CImportAssignment::SetNamesLine(*s, 0);
            CImportAssignment::SetFirstRow(*s, 1);
        }
        // The key column's title as the names line spells it.
        if (names) {
            EXPECT_EQ(s->Title(0), "Key");
        }
        s->roles = {CImportAssignment::kKey, CImportAssignment::kMarkerId, CImportAssignment::kGenotype};
        MessageBoxRecorder boxes;
        EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
        EXPECT_TRUE(boxes.Texts().empty());
        std::vector<std::string> d1(13, "");
        d1[2] = "1/2";
        d1[3] = "2/2";
        d1[4] = "1/1";
        EXPECT_EQ(Values(doc, "D1"), d1);
    }
}

// The sample holds 292 traits: the first new marker is the 293rd, the second asks.
void FillTo292(CVesku1Doc& doc) {
    while (doc.traitList.size() < 292) doc.traitList.push_back(std::make_unique<TraitChar>(doc.m_nNextTraitKey++));
}

const std::string kRows =
    "id3\tN1\t1/2\n"
    "id4\tN2\t2/2\n"
    "id5\tN1\t1/1\n"
    "id6\tN3\t3/3\n"
    "id6\tN2\t1/2\n";

TEST(MarkerImport, PastTheTraitLimitTheRestGoesToAFileOrIsDropped) {
    const std::string folder = TmpPath("dir.v1");
    std::filesystem::create_directories(folder);
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    FillTo292(doc);
    auto s = MarkerImport(doc, kRows);
    std::vector<std::string> answers = {"/nonexistent-orv-folder/out.dat", folder + "/genes.dat"};
    int asked = 0;
    s->overflowDialog = [&] { return asked < 2 ? answers[static_cast<size_t>(asked++)] : std::string(); };
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text,
              "The number of traits is on the limit.\r\nDo youwant to save the rest of markers to additional file? ");
    EXPECT_EQ(shown[0].caption, "Trait Number Limit");
    EXPECT_EQ(shown[0].flags, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(shown[1].text, "File /nonexistent-orv-folder/out.txt cannot be written !\nout.txt contains an invalid path.");
    EXPECT_EQ(shown[1].caption, "vesku1");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadFile(folder + "/genes.txt"), "id4\tN2\t2/2\nid6\tN3\t3/3\nid6\tN2\t1/2\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/genes.dat"));
    ASSERT_EQ(doc.traitList.size(), 293u);
    EXPECT_EQ(doc.traitList.back()->m_strName, "N1");
    std::vector<std::string> n1(13, "");
    n1[2] = "1/2";
    n1[4] = "1/1";
    EXPECT_EQ(Values(doc, "N1"), n1);

    // No: the rows of further new markers are lost.
    CVesku1Doc other;
    MakeKeyedFamilies(other);
    FillTo292(other);
    auto t = MarkerImport(other, kRows);
    MessageBoxRecorder again;
    again.Answer(IDNO);
    EXPECT_EQ(CImportAssignment::Run(other, *t), 0);
    EXPECT_EQ(again.Texts().size(), 1u);
    EXPECT_EQ(other.traitList.size(), 293u);
    EXPECT_EQ(Values(other, "N1"), n1);
}

TEST(MarkerImport, ReplacingAnotherExistingFileIsAskedFirst) {
    const std::string folder = TmpPath("ask");
    std::filesystem::create_directories(folder);
    importtest::WriteFixture("ask/genes.txt", "kept\n");
    CVesku1Doc doc;
    MakeKeyedFamilies(doc);
    FillTo292(doc);
    auto s = MarkerImport(doc, kRows);
    int asked = 0;
    s->overflowDialog = [&] { return asked++ == 0 ? folder + "/genes.dat" : std::string(); };
    MessageBoxRecorder boxes;
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);  // do not replace genes.txt; the dialog then cancels
    EXPECT_EQ(CImportAssignment::Run(doc, *s), 0);
    EXPECT_EQ(boxes.Texts().at(1), "File " + folder + "/genes.txt already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(ReadFile(folder + "/genes.txt"), "kept\n");
    EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace orv
