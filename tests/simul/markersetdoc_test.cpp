// The MarkerSet document without a screen: the .set file's own part worked out byte by byte
// after the Simulation document's part, its round trip, an older file without zygosity, a
// table of hostile files refused with the open document untouched; the lists taken from a
// source sample; finding the source again with the user's scripted answers; the marker map;
// the filter over one and over several replicates; reordering; clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/msgbox.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"
#include "simul/statvalueform.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/bytes_builder.h"
#include "tests/simul/markerset_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersettest;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

// Adds raw bytes to the end of a Bytes builder, so that SmallSetBytes can put the bytes of a bare
// Simulation document ahead of the set's own fields.
void Append(Bytes& to, const std::vector<uint8_t>& from) { to.b.insert(to.b.end(), from.begin(), from.end()); }

// Builds one marker list entry. An empty chromosome and position -1.0 are the defaults for an
// unplaced marker, which is what the lists taken from a source hold (ListsFromTheSource expects
// -1.0).
std::unique_ptr<CMarker> Marker(int32_t code, const std::string& name, const std::string& chromosome = "",
                                double position = -1.0) {
    auto m = std::make_unique<CMarker>();
    m->m_nCode = code;
    m->m_strName = name;
    m->m_strSecondName = chromosome;
    m->m_dPosition = position;
    return m;
}

// A new document without individuals: three markers, one trait, LD tables of depth 2
// with row 0 done and one cell of row 1.
void MakeSmallSet(CMarkerSetDoc& doc) {
    // Only M1 is placed. M2 and M9 keep "" and -1.0, so the golden bytes write str("") and
    // f64(-1.0) for them.
    doc.markerList.push_back(Marker(4, "M1", "1", 12.5));
    doc.markerList.push_back(Marker(5, "M2"));
    doc.markerList.push_back(Marker(9, "M9"));
    auto t = std::make_unique<CCharCode>();
    t->m_nCode = 1;
    t->m_strName = "S1";
    doc.traitEntries.push_back(std::move(t));
    doc.traitSeance.name = "Per trait";
    doc.sourcePath = "/data/src.smp";
    // Three markers give two LD rows (markers - 1) of depth 2. One row done plus one cell of the
    // next row means 2 + 1 = 3 stored cells, each written as D', P and r-square.
    doc.ldDepth = 2;
    doc.ldRowsDone = 1;
    doc.ldNextRowDone = 1;
    // The second cell of row 1 is not done. SmallSetBytes writes nothing for it, so only the first
    // three cells reach the file.
    doc.ldDPrime = {{0.5f, 0.25f}, {0.125f, 99999999.0f}};
    doc.ldPValue = {{0.01f, 0.02f}, {0.03f, 99999999.0f}};
    doc.ldRSquare = {{0.75f, 0.5f}, {1.0f, 99999999.0f}};
}

// The expected file, with two offsets so that tests can overwrite the three LD counts in place or
// cut the file where the zygosity fields begin.
struct Golden {
    Bytes bytes;
    size_t ldAt = 0;        // offset of ldDepth
    size_t zygosityAt = 0;  // offset of the zygosity key
};

Golden SmallSetBytes() {
    Golden g;
    // Stored(plain) is what a bare CSimulDoc writes; every field of the set follows those bytes.
    CSimulDoc plain;  // the Simulation part of a document without models is the same in both files
    Append(g.bytes, Stored(plain));
    // markerList: CMarker is class 1 (a set without individuals stores null work arrays).
    g.bytes.u16(3).newClass("CMarker").i32(4).str("M1").str("1").f64(12.5);
    // After the first marker has named its class, the next markers refer to that class with the
    // tag 0x8001 and do not repeat the name.
    g.bytes.u16(0x8001).i32(5).str("M2").str("").f64(-1.0);
    g.bytes.u16(0x8001).i32(9).str("M9").str("").f64(-1.0);
    // traitList: CCharCode is class 5 (objects 2, 3, 4 are the markers).
    g.bytes.u16(1).newClass("CCharCode").i32(1).str("S1");
    // traitSeance: no iterations, its name, level, no iterations, no counters.
    g.bytes.i32(0).str("Per trait").f64(0.05).u16(0).u16(0);
    // An empty trait model list is written as a count of 0 with no class entry.
    g.bytes.u16(0);  // traitModelList
    g.bytes.str("/data/src.smp");
    // Recorded just before the counts, so that HostileFilesAreRefusedAndChangeNothing can replace
    // depth, rows done and next row with its own values.
    g.ldAt = g.bytes.size();
    g.bytes.ints({2, 1, 1});
    // Row 0 (D', P, r-square per cell), then the done cell of row 1.
    g.bytes.f32(0.5f).f32(0.01f).f32(0.75f).f32(0.25f).f32(0.02f).f32(0.5f);
    // The single done cell of row 1: D' 0.125, P 0.03, r-square 1.0, taken from column 0 of each
    // table.
    g.bytes.f32(0.125f).f32(0.03f).f32(1.0f);
    // A version 7 file ends here. ZygosityAndModelsTravelOnlyInTheSetFile also cuts the file here
    // to write its own key and name.
    g.zygosityAt = g.bytes.size();
    // Zygosity key 0 and a name written as one blank. An empty name is stored as " " and reads
    // back as "".
    g.bytes.i32(0).str(" ");
    return g;
}

// Saves the small set and compares the result with the hand-built bytes. It then loads those bytes
// and saves them again, so a half-finished LD table must survive both directions unchanged.
TEST(MarkerSetDoc, GoldenBytesOfASmallSet) {
    CMarkerSetDoc doc;
    MakeSmallSet(doc);
    const Golden g = SmallSetBytes();
    std::vector<uint8_t> out;
    CArchive ar(out);
    doc.Serialize(ar);
    EXPECT_EQ(out, g.bytes.b);
    EXPECT_FALSE(ar.IsMarkerSetFile());  // the flag is the archive's, and off again

    CMarkerSetDoc back;
    // ASSERT here because the checks that follow index the loaded lists and tables.
    ASSERT_TRUE(LoadAll(back, g.bytes.b));
    ASSERT_EQ(back.markerList.size(), 3u);
    EXPECT_EQ(back.markerList[0]->m_strSecondName, "1");
    EXPECT_EQ(back.markerList[0]->m_dPosition, 12.5);
    EXPECT_EQ(back.traitEntries[0]->m_strName, "S1");
    EXPECT_EQ(back.traitSeance.name, "Per trait");
    EXPECT_EQ(back.sourcePath, "/data/src.smp");
    EXPECT_EQ(back.ldRowsDone, 1);
    ASSERT_EQ(back.ldDPrime.size(), 2u);  // markers - 1 rows
    EXPECT_EQ(back.ldDPrime[1][0], 0.125f);
    EXPECT_EQ(back.ldRSquare[0][1], 0.5f);
    EXPECT_EQ(back.ldPValue[1][0], 0.03f);
    EXPECT_GE(back.ldDPrime[1][1], 99999999.0f);  // not in the file: unknown
    EXPECT_EQ(back.zygosityName, "");            // " " reads back empty
    // Partial tables round trip bit for bit.
    EXPECT_EQ(Stored(back), g.bytes.b);
}

// A round trip of the zygosity key and name and of a trait model's replicate count. After that, a
// file patched with a name that ends in blanks.
TEST(MarkerSetDoc, ZygosityAndModelsTravelOnlyInTheSetFile) {
    CMarkerSetDoc doc;
    MakeSmallSet(doc);
    doc.zygosityKey = 7;
    doc.zygosityName = "Twins";
    auto model = std::make_unique<CComputeModel>();
    model->variant.SetName("Seg");
    model->nReplicates = 4;
    doc.traitModelList.push_back(std::move(model));
    CMarkerSetDoc back;
    ASSERT_TRUE(LoadAll(back, Stored(doc)));
    EXPECT_EQ(back.zygosityKey, 7);
    EXPECT_EQ(back.zygosityName, "Twins");
    ASSERT_EQ(back.traitModelList.size(), 1u);
    EXPECT_EQ(back.traitModelList[0]->nReplicates, 4);  // stored because the archive is a .set
    // A name with trailing blanks is trimmed when read.
    Bytes b = SmallSetBytes().bytes;
    // The golden bytes cut at the zygosity offset, then a new key and the name "Z  ". Only the
    // trailing fields differ from a valid file.
    b.b.resize(SmallSetBytes().zygosityAt);
    b.i32(7).str("Z  ");
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.zygosityName, "Z");
}

TEST(MarkerSetDoc, VersionSevenHasNoZygosityAndDepthZeroNoTable) {
    // Version 7: the sample part's version word (after the six leading ints) is 7 and the
    // file ends before the zygosity fields.
    Golden g = SmallSetBytes();
    std::vector<uint8_t> v7 = g.bytes.b;
    // Six 4-byte ints come before the version word, so it starts at byte 24; the test writes 7
    // into that byte.
    v7[24] = 7;
    // Version 7 has no zygosity fields, so the bytes end right after the LD cells.
    v7.resize(g.zygosityAt);
    CMarkerSetDoc back;
    // A non-zero key set beforehand shows that loading a file without zygosity resets the key to 0
    // instead of leaving the old value.
    back.zygosityKey = 3;
    ASSERT_TRUE(LoadAll(back, v7, 7));
    EXPECT_EQ(back.zygosityKey, 0);
    EXPECT_EQ(back.zygosityName, "");

    CMarkerSetDoc doc;
    MakeSmallSet(doc);
    // After DiscardLDTables the set writes counts 0, 0, 0 and no cells. The expected file is the
    // golden prefix up to ldAt, then those counts, then key 0 and the blank name.
    doc.DiscardLDTables();
    Bytes expected;
    expected.b.assign(g.bytes.b.begin(), g.bytes.b.begin() + static_cast<ptrdiff_t>(g.ldAt));
    expected.ints({0, 0, 0}).i32(0).str(" ");
    EXPECT_EQ(Stored(doc), expected.b);
    ASSERT_TRUE(LoadAll(back, expected.b));
    // A depth of 0 in the file gives empty tables, not tables of markers - 1 rows.
    EXPECT_TRUE(back.ldDPrime.empty());
    EXPECT_TRUE(back.ldRSquare.empty());
    EXPECT_TRUE(back.ldPValue.empty());
}

// Each case patches only the three LD counts of an otherwise valid file. The load must throw
// CArchiveException into a document that is already filled, and that document must still save the
// same bytes afterwards.
TEST(MarkerSetDoc, HostileFilesAreRefusedAndChangeNothing) {
    const Golden g = SmallSetBytes();
    struct Case {
        const char* what;
        int32_t depth, rows, next;
    } cases[] = {
        {"depth above 100", 101, 1, 1},
        {"negative depth", -1, 1, 1},
        {"rows done beyond the 2 rows", 3, 3, 0},
        {"negative rows done", 2, -1, 0},
        {"next row beyond the depth", 2, 1, 3},
        {"negative next row", 2, 1, -1},
        {"a partial row after the last row", 2, 2, 1},
        {"cells beyond the bytes left", 100, 2, 0},
        {"huge counts", 100, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    // Example for "cells beyond the bytes left": depth 100 with 2 rows done needs 200 cells of
    // three floats, that is 2400 bytes. Only nine floats and the zygosity fields follow the
    // counts, so the counts must be refused before any cell is read.
    for (const Case& c : cases) {
        std::vector<uint8_t> b = g.bytes.b;
        Bytes counts;
        counts.ints({c.depth, c.rows, c.next});
        // The counts are overwritten in place; the cell bytes and zygosity fields after them stay
        // as in the golden file.
        std::copy(counts.b.begin(), counts.b.end(), b.begin() + static_cast<ptrdiff_t>(g.ldAt));
        CMarkerSetDoc open;
        MakeSmallSet(open);
        // A source path that differs from the file's makes the before/after comparison fail if the
        // refused load wrote even this field.
        open.sourcePath = "/open.smp";
        const std::vector<uint8_t> before = Stored(open);
        EXPECT_THROW(LoadAll(open, b), CArchiveException) << c.what;
        EXPECT_EQ(Stored(open), before) << c.what;
    }
    // Every truncation of the file.
    CMarkerSetDoc open;
    MakeSmallSet(open);
    open.sourcePath = "/open.smp";
    const std::vector<uint8_t> before = Stored(open);
    // Every proper prefix, from zero bytes to one short of the whole file, must throw. That
    // includes a cut inside the blank zygosity name at the very end.
    for (size_t len = 0; len < g.bytes.size(); ++len) {
        const std::vector<uint8_t> cut(g.bytes.b.begin(), g.bytes.b.begin() + static_cast<ptrdiff_t>(len));
        EXPECT_THROW(LoadAll(open, cut), CArchiveException) << len;
    }
    // Checked once after all the cuts: no refused load changed the open document.
    EXPECT_EQ(Stored(open), before);
}

// Only the standardised real traits and the diallelic markers are listed. M1 is listed even though
// one of its genotype codes has no "/". Each entry's code is the source trait's key (S1 1, S2 2,
// M1 4, M2 5).
TEST(MarkerSetDoc, ListsFromTheSource) {
    CVesku1Doc src;
    MakeSource(src);
    CMarkerSetDoc set;
    MakeSet(set, src, "/s.smp");
    std::vector<std::string> traits, markers;
    for (const auto& t : set.traitEntries) traits.push_back(t->m_strName + ":" + std::to_string(t->m_nCode));
    for (const auto& m : set.markerList) markers.push_back(m->m_strName + ":" + std::to_string(m->m_nCode));
    EXPECT_EQ(traits, (std::vector<std::string>{"S1:1", "S2:2"}));  // A's mean is 4
    EXPECT_EQ(markers, (std::vector<std::string>{"M1:4", "M2:5"}));  // M3 has three alleles
    // A marker taken from a source has no map position.
    EXPECT_EQ(set.markerList[0]->m_dPosition, -1.0);
}

// ---- Finding the source again

class MarkerSetDocRelink : public orv_test::ScratchDirTest {
protected:
    // The source gets a path inside the scratch directory and the set is built against that path.
    // With the fake host installed, RelinkSample's look at open samples, its file opening and its
    // file dialogs all go to the test.
    void SetUp() override {
        ScratchDirTest::SetUp();
        MakeSource(src);
        src.SetPathName((dir / "src.smp").string());
        MakeSet(set, src, src.GetPathName());
        set.sourceHost = &host;
    }
    // Makes a file exist at the path. Its content is never read as a sample: the host's files
    // table decides what opening the path gives.
    std::string Touch(const std::string& name) {
        const std::string p = (dir / name).string();
        std::ofstream(p) << "x";
        return p;
    }
    CVesku1Doc src;
    CMarkerSetDoc set;
    FakeSourceHost host;
};

// The set's current source is not among the open samples, so the search goes by path. `other` has
// a different path and is passed over; `src` matches, so RelinkSample returns 0 and asks nothing.
TEST_F(MarkerSetDocRelink, AnOpenSourceIsFoundByPathWithoutAQuestion) {
    CVesku1Doc other;
    other.SetPathName((dir / "other.smp").string());
    host.open = {&other, &src};
    MessageBoxRecorder boxes;
    CVesku1Doc closed;
    set.sourceSample = &closed;  // closed since: not among the open samples
    EXPECT_EQ(set.RelinkSample(), 0);
    EXPECT_EQ(set.sourceSample, &src);
    EXPECT_TRUE(boxes.Texts().empty());
}

// The cases show the order of the checks: the file exists, then it opens (hidden), then the
// individual count, then the traits by name. Each failure asks whether to pick a file by hand, and
// a picked file is opened shown and checked from the start.
TEST_F(MarkerSetDocRelink, TheChecksInOrderWithScriptedAnswers) {
    const std::string path = src.GetPathName();
    const std::string again = "!!\r\nCan you find a different souce manually?";
    CVesku1Doc small;
    // One person only, so its individual count differs from the set's nine.
    smptest::AddPerson(small, "P", "1", "", "", 1, 1, 1, 1, 0, 0);
    CVesku1Doc renamed;
    MakeSource(renamed);
    // The set lists S2 by name, so this source fails the trait check.
    renamed.GetTrait(kS2)->m_strName = "S2x";
    CVesku1Doc good;
    MakeSource(good);
    struct Case {
        const char* what;
        bool fileExists;
        CVesku1Doc* opensHidden;       // what opening the file at the path gives
        CVesku1Doc* chosen;            // what the chosen file opens to (null: fails)
        std::vector<int> answers;      // to the questions, in order
        int32_t result;
        std::vector<std::string> texts;
    } cases[] = {
        {"no file, No", false, nullptr, nullptr, {IDNO}, 1,
         {"File " + path + " not found!\r\nCan you find it manually?"}},
        {"no file, Yes, a good sample", false, nullptr, &good, {IDYES}, 0,
         {"File " + path + " not found!\r\nCan you find it manually?"}},
        {"no file, Yes, it does not open", false, nullptr, nullptr, {IDYES}, 1,
         {"File " + path + " not found!\r\nCan you find it manually?", "File /c/chosen.smp cannot be oppened !!"}},
        {"a file that opens", true, &src, nullptr, {}, 0, {}},
        {"a corrupted file, No", true, nullptr, nullptr, {IDNO}, 1,
         {"File " + path + " is corrupted!\r\nCan you find it manually?"}},
        {"other individuals, then a good choice", true, &small, &good, {IDYES}, 0,
         {"Number of individuals in file " + path + " does not correspond to current serial analysis" + again}},
        {"a renamed trait, No", true, &renamed, nullptr, {IDNO}, 1,
         {"In " + path + " trait S2 is not presented or was changed" + again}},
        // A choice of another size after the trait test is tested again from the start.
        {"a renamed trait, then a small sample", true, &renamed, &small, {IDYES, IDNO}, 1,
         {"In " + path + " trait S2 is not presented or was changed" + again,
          "Number of individuals in file /c/chosen.smp does not correspond to current serial analysis" + again}},
    };
    for (const Case& c : cases) {
        // Each case starts clean: the file exists only when the case wants it, the host is fresh,
        // and its one choice is the chosen path with blanks around it.
        std::filesystem::remove(path);
        if (c.fileExists) Touch("src.smp");
        host = FakeSourceHost();
        if (c.opensHidden != nullptr) host.files.push_back({path, c.opensHidden});
        if (c.chosen != nullptr) host.files.push_back({"/c/chosen.smp", c.chosen});
        // The blanks show that the picked path is trimmed before it is opened and before it is
        // stored as sourcePath.
        host.choices = {"  /c/chosen.smp "};
        // With no current source, RelinkSample has to start from the stored path.
        set.sourceSample = nullptr;
        set.sourcePath = path;
        MessageBoxRecorder boxes;
        // Answers are queued in order; each question box takes the next one.
        for (int a : c.answers) boxes.Answer(a);
        EXPECT_EQ(set.RelinkSample(), c.result) << c.what;
        EXPECT_EQ(boxes.Texts(), c.texts) << c.what;
        // Every question box has caption ORV and Yes/No buttons with a question icon. The box
        // saying a picked file cannot be opened is left out of this check.
        for (const RecordedBox& b : boxes.Boxes())
            if (b.text.find("oppened") == std::string::npos) {
                EXPECT_EQ(b.caption, "ORV") << c.what;
                EXPECT_EQ(b.flags, unsigned(MB_YESNO | MB_ICONQUESTION)) << c.what;
            }
        // A successful manual choice points the set at the picked sample, stores the trimmed path
        // and opens that file shown.
        if (c.result == 0 && c.chosen == &good) {
            EXPECT_EQ(set.sourceSample, &good) << c.what;
            EXPECT_EQ(set.sourcePath, "/c/chosen.smp") << c.what;  // trimmed
            EXPECT_EQ(host.opened.back(), "/c/chosen.smp shown") << c.what;
        }
        // When the file at the stored path opens, it is opened once, hidden, and nothing else is
        // opened.
        if (c.opensHidden == &src) {
            EXPECT_EQ(host.opened, std::vector<std::string>{path + " hidden"});
        }
    }
}

// First a listed M3 that the source does not hold as a diallelic marker: the marker check fails
// even with the source open, and answering No gives 1. Then the zygosity trait: it is found by key
// and name, or dropped without failing the relink.
TEST_F(MarkerSetDocRelink, AMarkerWithAThirdAlleleAndTheZygosityTrait) {
    host.open = {&src};
    set.markerList.push_back(Marker(kM3, "M3"));
    MessageBoxRecorder boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(set.RelinkSample(), 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"In " + src.GetPathName() +
                                                      " marker M3 is not presented or was changed!!\r\nCan you find a "
                                                      "different souce manually?"});
    // With M3 removed the marker check passes, so the next relinks only exercise the zygosity
    // lookup.
    set.markerList.pop_back();
    set.zygosityKey = kZ;
    set.zygosityName = "Z";
    ASSERT_EQ(set.RelinkSample(), 0);
    // The Z column of the source, copied in row order.
    EXPECT_EQ(set.zygosityValues, (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 0, 0, 0}));
    set.zygosityName = "Twins";  // renamed in the source since
    ASSERT_EQ(set.RelinkSample(), 0);
    // A name that no longer matches clears both the key and the name, yet RelinkSample still
    // returns 0.
    EXPECT_EQ(set.zygosityKey, 0);
    EXPECT_EQ(set.zygosityName, "");
}

// ---- Marker map

TEST(MarkerSetDoc, MapImportOrdersByChromosomeThenPositionStably) {
    CMarkerSetDoc set;
    for (const char* n : {"M1", "M2", "m3", "M4", "M5"}) set.markerList.push_back(Marker(1, n));
    MessageBoxRecorder boxes;
    const std::string message = set.ImportMarkerMap({
        {" 2 ", "m2", " 5.5"},
        {"1", " M3 ", "7"},
        {"1", "m1", "3.25"},
        {"X", "q7", "1"},
        {"1", "M5", "3.25"},
        {"Y", "zz", "2"},
    });
    std::vector<std::string> order;
    for (const auto& m : set.markerList) order.push_back(m->m_strName + "@" + m->m_strSecondName);
    // M4 has no map row; it keeps an empty chromosome, comes first and is named in the "Distance
    // not defined" message. M1 and M5 share 3.25 on chromosome 1, and M1 stays ahead.
    EXPECT_EQ(order, (std::vector<std::string>{"M4@", "M1@1", "M5@1", "m3@1", "M2@2"}));
    EXPECT_EQ(set.markerList[4]->m_dPosition, 5.5);
    const std::string expected =
        "Distance not defined for markers M4 !\r\nMarkers Q7, ZZ were not found in the list !";
    EXPECT_EQ(message, expected);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, expected);
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    // Every marker placed: no message.
    boxes.Clear();
    // Placing the last unplaced marker leaves nothing to report, so there is no message and no
    // box. M4 now sits on chromosome 1 at 0.5, below 3.25, and stays first.
    EXPECT_EQ(set.ImportMarkerMap({{"1", "m4", "0.5"}}), "");
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(set.markerList[0]->m_strName, "M4");
}

// Marker names of a map in another encoding than the set's names: the names not found are
// said to differ by the file's encoding, with how to save it; a name not found that is
// plain ASCII, or a map in the names' own encoding, gets no such word.
TEST(ImportReadsWhatTheFileHolds, MarkerNamesNotFoundTellWhenTheMapIsInAnotherEncoding) {
    // The notes added to the not-found message. Which note is used follows from the encoding
    // argument: a single-byte map against UTF-8 set names gets the first, a UTF-8 map the second.
    const std::string toUtf8 =
        "\r\nThe text encoding of the file differs from the sample's: the sample's codes are UTF-8 text, the file's "
        "text is not, so codes that look alike differ. Save the file as UTF-8 and import it again.";
    const std::string toSample =
        "\r\nThe text encoding of the file differs from the sample's: the file is UTF-8 text, the sample's codes are "
        "not, so codes that look alike differ. Save the file in the sample's encoding (Windows-1252) and import it "
        "again.";
    const struct Case {
        std::string setName, mapName;
        TextEncoding file;
        std::string note;
    } cases[] = {
        {"M\xC3\xA4" "1", "M\xE4" "1", TextEncoding::kSingleByte, toUtf8},
        {"M\xE4" "1", "M\xC3\xA4" "1", TextEncoding::kUtf8, toSample},
        {"M\xC3\xA4" "1", "Q1", TextEncoding::kSingleByte, ""},
        {"M\xC3\xA4" "1", "M\xC3\xA4" "2", TextEncoding::kUtf8, ""},
    };
    // The last two cases get no note: a missing name that is plain ASCII, and a map in the same
    // encoding as the names that simply holds another name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapName);
        CMarkerSetDoc set;
        set.markerList.push_back(Marker(1, c.setName, "1", 2.0));
        MessageBoxRecorder boxes;
        EXPECT_EQ(set.ImportMarkerMap({{"1", c.mapName, "3"}}, c.file),
                  "Markers " + c.mapName + " were not found in the list !" + c.note);
    }
}

// ---- Filter

struct FilterDoc {
    CMarkerSetDoc doc;
    // Two traits x two markers; model A (1 result per iteration) with value 1 per iteration,
    // model B (4 replicates) with values per replicate.
    FilterDoc(const std::vector<double>& a, const std::vector<std::vector<double>>& b) {
        // Both markers share code 1; the filter tests do not depend on marker codes.
        for (const char* n : {"M1", "M2"}) doc.markerList.push_back(Marker(1, n));
        for (const char* n : {"S1", "S2"}) {
            auto t = std::make_unique<CCharCode>();
            t->m_strName = n;
            doc.traitEntries.push_back(std::move(t));
        }
        AddModel("A", 1, 1);
        AddModel("B", 2, 4);
        // Each iteration holds model A's result followed by one model B result per entry of b[i],
        // so b needs at least as many rows as a.
        for (size_t i = 0; i < a.size(); ++i) {
            auto it = std::make_unique<CIteration>();
            it->AddResult(Result(1, a[i]));
            for (double v : b[i]) it->AddResult(Result(2, v));
            doc.seance.AddIteration(std::move(it));
        }
    }
    void AddModel(const char* name, int32_t id, int32_t replicates) {
        auto m = std::make_unique<CComputeModel>();
        m->variant.SetName(name);
        m->modelId = id;
        m->nMap = 1;
        m->nReplicates = replicates;
        doc.computeModels.push_back(std::move(m));
    }
    static std::unique_ptr<CResult> Result(int32_t id, double v) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->SetValues({v});
        r->lnL = -10;
        return r;
    }
    // Builds the statistic through the form's OnOK, as the window would. The name "F<n>" uses the
    // current count, so filters added one after another get distinct names.
    CStatValue* AddFilter(const std::string& filter) {
        CStatValueForm form(doc, nullptr);
        form.name = "F" + std::to_string(doc.statValues.size());
        form.filter = filter;
        form.value1 = "[A.1]";
        EXPECT_TRUE(form.OnOK());
        return doc.statValues.back().get();
    }
};

// Model A gives 5, 0, -1, 2. "[A.1]>0" passes iterations 0 and 3: mask 1, 0, 0, 1 and two passed.
// With B cut to one replicate, replicateCount is 1.
TEST(MarkerSetDoc, FilterWithOneReplicate) {
    FilterDoc d({5, 0, -1, 2}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    d.doc.computeModels[1]->nReplicates = 1;  // no model with replicates
    CStatValue* f = d.AddFilter("[A.1]>0");
    d.doc.ApplyFilter(f);
    EXPECT_EQ(d.doc.markerFilter, f);
    EXPECT_EQ(d.doc.replicateCount, 1);
    EXPECT_EQ(d.doc.filterMask, (std::vector<int32_t>{1, 0, 0, 1}));
    EXPECT_EQ(d.doc.filterPassed, 2);
    // An edit moves the filter to the new statistic; a delete removes it.
    CStatValue* edited = d.AddFilter("[A.1]>3");
    // The filter moves to the replacing statistic and the mask is worked out again: ">3" passes
    // only the 5, giving 1, 0, 0, 0.
    d.doc.StatValueReplaced(f, edited);
    EXPECT_EQ(d.doc.markerFilter, edited);
    EXPECT_EQ(d.doc.filterMask, (std::vector<int32_t>{1, 0, 0, 0}));
    // Deleting the filter's statistic clears the filter, its mask and the passed count.
    d.doc.StatValueDeleting(edited);
    EXPECT_EQ(d.doc.markerFilter, nullptr);
    EXPECT_TRUE(d.doc.filterMask.empty());
    EXPECT_EQ(d.doc.filterPassed, 0);
}

TEST(MarkerSetDoc, FilterOverSeveralReplicates) {
    // B has four replicates; replicate r of an iteration is its r-th B result. For "[B.1]>0":
    // replicate 0 sees 1, -1, 2, -1 and gives 1, 0, 1, 0; replicate 3 sees -1, -1, 4, 1 and gives
    // 0, 0, 1, 1. The iteration mask passes where any replicate passes (1, 0, 1, 1, so 3).
    // replicatePassed sums all masks: 2 + 1 + 0 + 2 = 5.
    FilterDoc d({1, 1, 1, 1}, {{1, -1, -1, -1}, {-1, -1, -1, -1}, {2, 3, -1, 4}, {-1, -1, -1, 1}});
    CStatValue* f = d.AddFilter("[B.1]>0");
    d.doc.ApplyFilter(f);
    EXPECT_EQ(d.doc.replicateCount, 4);
    ASSERT_EQ(d.doc.replicateMasks.size(), 4u);
    EXPECT_EQ(d.doc.replicateMasks[0], (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(d.doc.replicateMasks[1], (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(d.doc.replicateMasks[2], (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(d.doc.replicateMasks[3], (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(d.doc.filterMask, (std::vector<int32_t>{1, 0, 1, 1}));
    EXPECT_EQ(d.doc.filterPassed, 3);
    EXPECT_EQ(d.doc.replicatePassed, 5);
    // The global repetition counter is left at 1 after the per-replicate pass.
    EXPECT_EQ(g_nCurrentRepetition, 1);
    // Clearing the filter goes back to one replicate and drops the per-replicate masks and their
    // total.
    d.doc.ApplyFilter(nullptr);
    EXPECT_EQ(d.doc.replicateCount, 1);
    EXPECT_TRUE(d.doc.replicateMasks.empty());
    EXPECT_EQ(d.doc.replicatePassed, 0);
}

TEST(MarkerSetDoc, FilterNoOpsAndAnInvalidFilter) {
    FilterDoc none({}, {});
    CStatValue s;
    // With no iterations ApplyFilter does nothing; it does not even record the filter.
    none.doc.ApplyFilter(&s);  // no iterations: nothing
    EXPECT_EQ(none.doc.markerFilter, nullptr);
    FilterDoc d({5, 0, -1, 2}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    d.doc.ApplyFilter(nullptr);  // no filter set: nothing
    EXPECT_EQ(d.doc.replicateCount, 1);
    // A filter that does not compile is reported and passes nothing.
    MessageBoxRecorder boxes;
    // A default statistic has no filter that compiles. The failure is reported, nothing passes,
    // and the filter stays recorded.
    d.doc.ApplyFilter(&s);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), "Filter is not valid !!");
    EXPECT_EQ(d.doc.filterPassed, 0);
    EXPECT_EQ(d.doc.markerFilter, &s);
}

// ---- Reordering and clearing

TEST(MarkerSetDoc, SwappingMarkersMarksTheDocumentModified) {
    CMarkerSetDoc set;
    for (const char* n : {"M1", "M2"}) set.markerList.push_back(Marker(1, n));
    // The flag is cleared first, so the checks below see only what the swaps do to it.
    set.SetModifiedFlag(false);
    // Index 2 is out of range for two markers: the swap is refused and the document is not marked
    // modified.
    EXPECT_FALSE(set.SwapMarkers(1, 2));
    EXPECT_FALSE(set.IsModified());
    EXPECT_TRUE(set.SwapMarkers(0, 1));
    EXPECT_EQ(set.markerList[0]->m_strName, "M2");
    EXPECT_TRUE(set.IsModified());
}

// Clearing empties both seances and the per-trait iteration count, drops the filter and the LD
// tables, and keeps the marker list, the source path and the zygosity key.
TEST(MarkerSetDoc, ClearingIterationsKeepsListsPathAndZygosity) {
    FilterDoc d({5, 0, -1, 2}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    d.doc.traitSeance.AddIteration(std::make_unique<CIteration>());
    d.doc.ApplyFilter(d.AddFilter("[A.1]>0"));
    d.doc.ldDepth = 1;
    d.doc.ldRowsDone = 1;
    d.doc.ldDPrime = d.doc.ldRSquare = d.doc.ldPValue = {{0.5f}};
    d.doc.sourcePath = "/s.smp";
    d.doc.zygosityKey = 3;
    d.doc.ClearMarkerSetIterations();
    EXPECT_TRUE(d.doc.seance.iterations.empty());
    EXPECT_TRUE(d.doc.traitSeance.iterations.empty());
    EXPECT_EQ(d.doc.traitSeance.nIterations, 0);
    EXPECT_EQ(d.doc.markerFilter, nullptr);
    EXPECT_EQ(d.doc.ldDepth, 0);
    EXPECT_EQ(d.doc.ldRowsDone, 0);
    EXPECT_TRUE(d.doc.ldDPrime.empty());
    EXPECT_EQ(d.doc.markerList.size(), 2u);
    EXPECT_EQ(d.doc.sourcePath, "/s.smp");
    EXPECT_EQ(d.doc.zygosityKey, 3);
}

TEST(MarkerSetDoc, SerialGraphGroupsAndRectangles) {
    CMarkerSetDoc set;
    set.markerList.push_back(Marker(1, "a", "1", 1));
    set.markerList.push_back(Marker(2, "b", "1", 2));
    set.markerList.push_back(Marker(3, "c", "2", 1));
    set.markerList.push_back(Marker(4, "d", "3", 1));
    set.markerList.push_back(Marker(5, "e", "3", 4));
    set.markerList.push_back(Marker(6, "f", "3", 5));
    // A 1000 by 500 client. The single group's rectangle ends at right 660, bottom 330.
    const int32_t client[4] = {0, 0, 1000, 500};
    const auto one = set.SerialGraphGroups(0, client);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, 6u);
    EXPECT_EQ(one[0].right, 660);
    EXPECT_EQ(one[0].bottom, 330);
    // By distance there is one group per chromosome run; chromosome 2, with one marker, gets none.
    // The asserted edges fit the 660 by 330 rectangle moved 30 further per run: run 0 ends at
    // bottom 360, run 1 starts at top 60 and ends at right 720.
    const auto runs = set.SerialGraphGroups(1, client);
    ASSERT_EQ(runs.size(), 2u);  // chromosome 2 has one marker only
    EXPECT_EQ(runs[0].chromosome, "1");
    EXPECT_EQ(runs[0].first, 0u);
    EXPECT_EQ(runs[0].count, 2u);
    EXPECT_EQ(runs[0].left, 30);
    EXPECT_EQ(runs[0].bottom, 360);
    EXPECT_EQ(runs[1].chromosome, "3");
    EXPECT_EQ(runs[1].first, 3u);
    EXPECT_EQ(runs[1].count, 3u);
    EXPECT_EQ(runs[1].top, 60);
    EXPECT_EQ(runs[1].right, 720);
}

}  // namespace

namespace {

using namespace orv;

// The statistic form in a marker set: filter mode, the filter applied from it, an edited
// filter followed to its new object, a deleted one removed before it goes (a dangling filter
// once).
TEST(MarkerSetDoc, FilterThroughTheStatisticFormEditAndDelete) {
    // B has one replicate, so filtering works on whole iterations, with model A giving 5, 0, -1,
    // 2.
    FilterDoc d({5, 0, -1, 2}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    d.doc.computeModels[1]->nReplicates = 1;
    for (int i = 0; i < 3; ++i) d.AddFilter("[A.1]>0");
    CStatValueForm form(d.doc, nullptr);
    form.SetFilterMode();
    // Three statistics exist already, so the new filter's default name is "Filter 3".
    EXPECT_EQ(form.name, "Filter 3");
    EXPECT_EQ(form.title, "New Filter");
    EXPECT_EQ(form.HelpContext(), 24u);
    EXPECT_FALSE(form.valuesShown);
    EXPECT_TRUE(form.applyFilterShown);
    form.filter = "[A.1]>1";
    // Asks OnOK to apply the new filter at once: ">1" passes the 5 and the 2, giving mask 1, 0, 0,
    // 1.
    form.applyFilter = 1;
    ASSERT_TRUE(form.OnOK());
    CStatValue* filter = d.doc.statValues.back().get();
    EXPECT_EQ(d.doc.markerFilter, filter);
    EXPECT_EQ(d.doc.filterMask, (std::vector<int32_t>{1, 0, 0, 1}));

    // Editing the applied filter: after OnOK, markerFilter points at the statistic now last in the
    // list, and ">4" leaves only iteration 0.
    CStatValueForm edit(d.doc, filter);
    edit.SetFilterMode();
    EXPECT_EQ(edit.title, "Update Filter");
    EXPECT_EQ(edit.filter, "[A.1]>1");
    edit.filter = "[A.1]>4";
    ASSERT_TRUE(edit.OnOK());
    EXPECT_EQ(d.doc.markerFilter, d.doc.statValues.back().get());
    EXPECT_EQ(d.doc.filterMask, (std::vector<int32_t>{1, 0, 0, 0}));

    // Deleting through the command clears markerFilter and its mask, so the set never holds a
    // filter whose statistic is gone.
    ASSERT_TRUE(DeleteSimObject(d.doc, d.doc.markerFilter));
    EXPECT_EQ(d.doc.markerFilter, nullptr);
    EXPECT_TRUE(d.doc.filterMask.empty());
    EXPECT_EQ(CStatValueForm(d.doc, nullptr).HelpContext(), 25u);
}

}  // namespace
