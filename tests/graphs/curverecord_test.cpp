/*
 * Checks how curve records and their list are stored: the exact bytes of one record against a
 * layout written out by hand, a bit-identical round trip, how the list hands out and keeps ids,
 * the list's place in a sample file, and the refusal of corrupt lists. Fill puts a distinct value
 * in every field, RecordBytes writes the expected bytes field by field, and Stored and LoadAll
 * write and read through the archive. Tests that go through a file use the scratch folder, where
 * OnOpenDocument must report a bad file with one box and leave the document empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "framework/core/msgbox.h"
#include "graphs/graphdat.h"
#include "results/archtables.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

class CurveRecord : public orv_test::ScratchDirTest {};

// A record with a distinct value in every field; the doubles have bit patterns that a
// conversion would change (a negative zero and a NaN with a payload in coef[0]).
void Fill(CGraphDat& c, int32_t id) {
    c.name = "Weight on age";
    c.id = id;
    c.traitName = "Weight";
    c.traitKey = 7;
    c.covarName = "Age";
    c.covarKey = 3;
    c.groupName = "Sex";
    c.groupKey = -1;
    c.groupValue = 2;
    c.groupValueName = "2";
    c.nIntervals = 2;
    c.xMin = -0.5;
    c.xMax = 80.25;
    c.yMin = 1.125;
    c.yMax = 99.0;
    c.nCoef = 4;
    // The breaks run 0, 0.5, up to 5, and the powers cycle through 0, 1, 2.
    for (int i = 0; i < 11; ++i) c.breaks[i] = 0.5 * i - 0.0;
    for (int i = 0; i < 10; ++i) c.powers[i] = i % 3;
    for (int i = 0; i < 100; ++i) {
        c.coef[i] = 1.0 / (i + 3);
        c.coefErr[i] = -0.001 * i;
    }
    // The NaN is written with memcpy because only its exact bit pattern carries the payload.
    uint64_t nanBits = 0x7FF8000000012345ull;
    std::memcpy(&c.coef[0], &nanBits, 8);
    c.coefErr[0] = -0.0;
    c.type = 9;
    c.caption = "Approximation: Growth Y=A+Bt+C*Ln(1+t)";
    c.nOptBreaks = 1;
    c.optBreak[0] = 1;
    c.optBreak[1] = 0;
    c.stats[0] = 0.25;
    c.stats[1] = 99999999.0;
    c.stats[2] = 0.875;
    c.stats[3] = 99999999.0;
    c.stats[4] = -12.5;
}

// The record's bytes, written out from the file layout.
Bytes RecordBytes(const CGraphDat& c) {
    // The file order is not the field order. The counts and the type come before the caption,
    // nOptBreaks comes before the range doubles, and stats[2] to stats[4] follow the range, while
    // stats[0] and stats[1] close the record, each one after a searched break.
    Bytes g;
    g.str(c.name).i32(c.id).str(c.traitName).i32(c.traitKey).str(c.covarName).i32(c.covarKey).str(c.groupName);
    g.i32(c.groupKey).i32(c.groupValue).str(c.groupValueName).i32(c.nIntervals).i32(c.nCoef).i32(c.type);
    g.str(c.caption).i32(c.nOptBreaks);
    g.f64(c.xMin).f64(c.xMax).f64(c.yMin).f64(c.yMax).f64(c.stats[2]).f64(c.stats[3]).f64(c.stats[4]);
    for (double v : c.breaks) g.f64(v);
    for (int32_t v : c.powers) g.i32(v);
    for (double v : c.coef) g.f64(v);
    for (double v : c.coefErr) g.f64(v);
    g.i32(c.optBreak[0]).f64(c.stats[0]).i32(c.optBreak[1]).f64(c.stats[1]);
    return g;
}

TEST_F(CurveRecord, GoldenBytesOfOneRecord) {
    CGraphDat c;
    Fill(c, 5);
    const std::vector<uint8_t> bytes = Stored(c);
    EXPECT_EQ(bytes, RecordBytes(c).b);
    size_t strings = 0;
    for (const std::string* s : {&c.name, &c.traitName, &c.covarName, &c.groupName, &c.groupValueName, &c.caption})
        strings += 1 + s->size();
    // The fixed part is 9 ints (36 bytes), 7 doubles (56), breaks 11×8 (88), powers 10×4 (40),
    // coef and coefErr 2×800, and the tail 4+8+4+8 (24), which makes 1844. Each string adds one
    // length byte plus its characters, as summed above.
    EXPECT_EQ(bytes.size(), 1844 + strings);
    // The tail: optBreak[0], stats[0], optBreak[1], stats[1].
    Bytes tail;
    tail.i32(1).f64(0.25).i32(0).f64(99999999.0);
    // The tail is the last 24 bytes: two 4-byte ints and two doubles.
    EXPECT_TRUE(std::equal(tail.b.begin(), tail.b.end(), bytes.end() - 24));
}

TEST_F(CurveRecord, RoundTripIsBitIdentical) {
    CGraphDat c;
    Fill(c, 5);
    const std::vector<uint8_t> bytes = Stored(c);
    CGraphDat back;
    ASSERT_TRUE(LoadAll(back, bytes));
    // The comparison is by bytes because the NaN in coef[0] never equals itself and -0.0 compares
    // equal to 0.0; == could not show that those bits came back unchanged.
    EXPECT_EQ(std::memcmp(back.coef, c.coef, sizeof c.coef), 0);
    EXPECT_EQ(std::memcmp(back.coefErr, c.coefErr, sizeof c.coefErr), 0);
    EXPECT_EQ(std::memcmp(back.breaks, c.breaks, sizeof c.breaks), 0);
    EXPECT_EQ(std::memcmp(back.stats, c.stats, sizeof c.stats), 0);
    EXPECT_EQ(back.caption, c.caption);
    EXPECT_EQ(back.groupKey, -1);
    // Storing the loaded record again gives the very bytes it came from.
    EXPECT_EQ(Stored(back), bytes);
}

TEST_F(CurveRecord, ListAddsFindsRemovesAndRenames) {
    CGraphDatList list;
    // An empty list is three ints and a 16-bit object count of 0, which is 14 bytes in all.
    EXPECT_EQ(Stored(list), (Bytes().ints({0, 0, 0}).u16(0).b));

    CGraphDat* first = list.Add("a");
    list.Add("b");
    list.Add("c");
    EXPECT_EQ(first->id, 1);
    // Nothing the caller does not set reaches a file unset.
    CGraphDat zero;
    zero.name = "a";
    zero.id = 1;
    EXPECT_EQ(Stored(*first), Stored(zero));

    list.Remove(2);
    list.Remove(42);  // unknown: ignored
    EXPECT_EQ(list.count, 2);
    // After id 2 is removed, lastId stays at 3, so the next Add gives 4 and the removed id is not
    // handed out again. The removal also marks the list modified, while the unknown id changes
    // nothing.
    EXPECT_EQ(list.lastId, 3);
    EXPECT_EQ(list.modified, 1);
    ASSERT_EQ(list.list.size(), 2u);
    EXPECT_EQ(list.FindById(2), nullptr);
    EXPECT_EQ(list.FindById(3)->name, "c");
    EXPECT_EQ(list.Add("d")->id, 4);

    // Rename finds the record by its old name and keeps its id.
    list.Rename("c", "C");
    list.Rename("nobody", "x");  // unknown: ignored
    EXPECT_EQ(list.FindByName("C")->id, 3);
    EXPECT_EQ(list.FindByName("c"), nullptr);
    EXPECT_EQ(list.FindByName("x"), nullptr);
}

TEST_F(CurveRecord, EmptyListLoadsWithNextIdOne) {
    CGraphDatList list;
    ASSERT_TRUE(LoadAll(list, Bytes().ints({0, 0, 0}).u16(0).b));
    EXPECT_EQ(list.count, 0);
    // Loaded empty, the list gives id 1 to its first new record.
    EXPECT_EQ(list.Add("x")->id, 1);
}

// The trio with two curves: the list follows the pedigree list. The classes and objects
// before it take indices 1 to 8 (work arrays 1 and 2, individuals 3 to 6, pedigree 7 and
// 8), so CGraphDat is class 9 and the second record refers to it by 0x8009.
TEST_F(CurveRecord, SampleWithCurvesLoadsAndSavesByteIdentical) {
    CVesku1Doc doc;
    smptest::MakeTrio(doc);
    // This is the trio with an empty curve list; its last 14 bytes are that empty list, which is
    // cut off below and replaced.
    const std::vector<uint8_t> plain = Stored(doc);
    Fill(*doc.m_curves.Add("one"), 1);
    CGraphDat* second = doc.m_curves.Add("two");
    second->type = 0;
    second->nIntervals = 1;
    second->powers[0] = 3;
    // The flag is cleared so that the list stores exactly as written out below.
    doc.m_curves.modified = 0;

    Bytes expected;
    expected.b.assign(plain.begin(), plain.end() - 14);  // less the empty list
    // Two records follow. The first carries the new class name, and the second refers to that
    // class only by its tag.
    expected.ints({2, 2, 0}).u16(2).newClass("CGraphDat");
    CGraphDat firstCopy;
    Fill(firstCopy, 1);
    for (uint8_t b : RecordBytes(firstCopy).b) expected.u8(b);
    expected.u16(0x8009);
    for (uint8_t b : RecordBytes(*second).b) expected.u8(b);
    const std::vector<uint8_t> bytes = Stored(doc);
    ASSERT_EQ(bytes, expected.b);

    const std::filesystem::path path = dir / "curves.smp";
    WriteFile(path, bytes);
    MessageBoxRecorder boxes;
    CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    // A clean file opens without any box.
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(loaded.m_curves.list.size(), 2u);
    EXPECT_EQ(loaded.m_curves.FindById(2)->powers[0], 3);
    EXPECT_EQ(Stored(loaded), bytes);
    // Ids 1 and 2 are in use after the load, so the next id is 3.
    EXPECT_EQ(loaded.m_curves.Add("three")->id, 3);
}

TEST_F(CurveRecord, ResultsTablesLoadBesideTheCurves) {
    CVesku1Doc doc;
    smptest::MakeTrio(doc);
    doc.m_curves.Add("one");
    std::vector<uint8_t> bytes = Stored(doc);
    // The tables' count stands just before the pedigree list (count 1, class CObSample).
    const std::vector<uint8_t> pedigrees = Bytes().u16(1).newClass("CObSample").b;
    auto at = std::search(bytes.begin(), bytes.end(), pedigrees.begin(), pedigrees.end());
    ASSERT_NE(at, bytes.end());
    // One empty table: five texts, menu id, five keys, no variants.
    const std::vector<uint8_t> table =
        Bytes().u16(1).newClass("Arch_tables").str("T").str("").str("").str("none").str("none").ints({0, 0, 0, 0, 0, 0}).u16(0).b;
    // The two bytes before the pedigree count are the tables' count, and they are replaced by a
    // count of 1 and one table. erase returns the place where those bytes stood, and insert needs
    // it because erasing invalidates the old iterator.
    at = bytes.erase(at - 2, at);
    bytes.insert(at, table.begin(), table.end());
    CVesku1Doc loaded;
    ASSERT_TRUE(LoadAll(loaded, bytes));
    ASSERT_EQ(TableCount(loaded), 1u);
    EXPECT_EQ(TableAt(loaded, 0)->GetName(), "T");
    ASSERT_EQ(loaded.m_curves.list.size(), 1u);
    // Storing again reproduces the spliced bytes, so the tables are written back in the same
    // place.
    EXPECT_EQ(Stored(loaded), bytes);
}

TEST_F(CurveRecord, CorruptCurveListsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(CGraphDatList&)> spoil;
    };
    // Each case puts one value just past one that loads: type -1 loads but -2 and 10 do not, a
    // power of 98 in use loads but 99 does not, and 99 coefficients load but 100 do not. The count
    // must match the records stored.
    const Case cases[] = {
        {"type 10", [](CGraphDatList& l) { l.list[0]->type = 10; }},
        {"type -2", [](CGraphDatList& l) { l.list[0]->type = -2; }},
        {"11 intervals", [](CGraphDatList& l) { l.list[0]->nIntervals = 11; }},
        {"negative intervals", [](CGraphDatList& l) { l.list[0]->nIntervals = -1; }},
        {"negative power in use", [](CGraphDatList& l) { l.list[0]->powers[1] = -1; }},
        {"powers beyond coef", [](CGraphDatList& l) { l.list[0]->powers[1] = 99; }},
        {"huge power", [](CGraphDatList& l) { l.list[0]->powers[0] = std::numeric_limits<int32_t>::max(); }},
        {"100 coefficients", [](CGraphDatList& l) { l.list[0]->nCoef = 100; }},
        {"negative coefficients", [](CGraphDatList& l) { l.list[0]->nCoef = -1; }},
        {"3 searched breaks", [](CGraphDatList& l) { l.list[0]->nOptBreaks = 3; }},
        {"negative searched breaks", [](CGraphDatList& l) { l.list[0]->nOptBreaks = -1; }},
        {"searched break 11", [](CGraphDatList& l) { l.list[0]->optBreak[0] = 11; }},
        {"second searched break -1", [](CGraphDatList& l) {
             l.list[0]->nOptBreaks = 2;
             l.list[0]->optBreak[1] = -1;
         }},
        {"count above the records", [](CGraphDatList& l) { l.count = 3; }},
        {"count below the records", [](CGraphDatList& l) { l.count = 1; }},
        {"negative count", [](CGraphDatList& l) { l.count = -1; }},
    };
    // The list is spoilt in memory before it is stored, so the writer itself puts the bad value
    // into the file.
    auto sample = [](const std::function<void(CGraphDatList&)>& spoil) {
        CVesku1Doc d;
        smptest::MakeTrio(d);
        Fill(*d.m_curves.Add("one"), 1);  // 2 intervals of powers 0 and 1, one searched break
        d.m_curves.Add("two");
        if (spoil) spoil(d.m_curves);
        return Stored(d);
    };
    // The unspoilt sample, and edges that are in range, load.
    {
        CVesku1Doc d;
        // The same document is loaded twice in a row, and both loads succeed.
        ASSERT_TRUE(LoadAll(d, sample(nullptr)));
        ASSERT_TRUE(LoadAll(d, sample([](CGraphDatList& l) {
            l.list[0]->powers[1] = 98;  // coefficients up to coef[99]
            l.list[0]->powers[5] = -4;  // not in use
            l.list[0]->optBreak[1] = -7;  // not searched
            l.list[0]->nCoef = 99;
            l.list[1]->type = -1;
        })));
    }

    CVesku1Doc open;
    // This document holds another sample with a curve of its own, and every failed load into it
    // must leave it as it was.
    smptest::MakeTraitSample(open);
    open.m_curves.Add("kept");
    const std::vector<uint8_t> openBytes = Stored(open);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = sample(c.spoil);
        const std::filesystem::path path = dir / "bad.smp";
        WriteFile(path, bytes);
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        // Opened from a file, a bad list fails and shows exactly one box.
        EXPECT_FALSE(doc.OnOpenDocument(path));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
        // Nothing from the file is kept, neither the individuals nor the curves.
        EXPECT_TRUE(doc.indList.empty());
        EXPECT_TRUE(doc.m_curves.list.empty());
        // Loaded straight from the bytes, the same file throws CArchiveException instead.
        EXPECT_THROW(LoadAll(open, bytes), CArchiveException);
    }
    // After all the failed loads, open still stores the same bytes, so none of the loads changed
    // it.
    EXPECT_EQ(Stored(open), openBytes);
}

// A list whose stored highest id is below an id in use gives no id twice.
TEST_F(CurveRecord, LastIdIsRaisedToTheLargestId) {
    CGraphDatList list;
    list.Add("a");
    list.Add("b")->id = 7;
    // lastId is set below 7, an id that is in use; the load raises it to 7, so the next Add gets
    // 8.
    list.lastId = 1;
    CGraphDatList back;
    ASSERT_TRUE(LoadAll(back, Stored(list)));
    EXPECT_EQ(back.lastId, 7);
    EXPECT_EQ(back.Add("c")->id, 8);
}

}  // namespace
