#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/core/msgbox.h"
#include "smp_fixture.h"
#include "tests/results/archive_bytes.h"
#include "tests/common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;
using namespace orv::smptest;

// Marks of the hand-made trio file, for the corruption table.
struct TrioMarks {
    size_t version, n, nI, nR, nT, waN, waP, ncv, ins, traitCount, indCount, tableCount, pedCount, curveList;
};

// The trio's file, written out from the layout: header, no columns, the work arrays
// (class 1, object 2), no traits, three individuals (class 3, objects 4 to 6; the second
// and third refer to class 3 by 0x8003), no tables, one pedigree, an empty curve list.
std::vector<uint8_t> TrioFile(TrioMarks* marks = nullptr) {
    Bytes g;
    TrioMarks m{};
    m.version = g.size();
    g.i32(8).str("").str("");
    m.n = g.size();
    g.i32(3);
    m.nI = g.size();
    g.i32(0);
    m.nR = g.size();
    g.i32(0);
    m.nT = g.size();
    g.i32(0).i32(1);  // next trait key
    g.newClass("CWorkArrays");
    m.waN = g.size();
    g.i32(3);
    m.waP = g.size();
    g.i32(1);
    g.ints({1, 2, 0});  // mmm
    m.ncv = g.size();
    g.ints({3, -1, 1, 2, 3, 0, 0});  // ncv
    m.ins = g.size();
    g.ints({1, 0, 3});                 // ins
    g.ints({1, 0, 1}).ints({1, 0, 5});  // ips, icvl
    g.ints({0});                        // luk
    g.ints({1, 2, 1});                  // sexes
    m.traitCount = g.size();
    g.u16(0);
    m.indCount = g.size();
    g.u16(3);
    // Codes, then sex, proband, pedigree, member, father, mother numbers.
    g.newClass("CObInd").str("F1").str("1").str("").str("").ints({1, 1, 1, 1, 0, 0});
    g.u16(0x8003).str("F1").str("2").str("").str("").ints({2, 1, 1, 2, 0, 0});
    g.u16(0x8003).str("F1").str("3").str("1").str("2").ints({1, 2, 1, 3, 1, 2});
    m.tableCount = g.size();
    g.u16(0);
    m.pedCount = g.size();
    g.u16(1).newClass("CObSample").str("F1").ints({1, 3, 0}).u8(0);
    for (int i = 0; i < 20; ++i) g.i32(3);
    m.curveList = g.size();
    g.ints({0, 0, 0}).u16(0);
    if (marks != nullptr) *marks = m;
    return g.b;
}

class SmpFile : public orv_test::ScratchDirTest {
protected:
    // Writes a file of that name in the test's folder and returns its path.
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = dir / name;
        WriteFile(p, bytes);
        return p;
    }
};

TEST_F(SmpFile, GoldenBytesOfAThreePersonPedigree) {
    CVesku1Doc doc;
    MakeTrio(doc);
    doc.m_nFileVersion = 5;
    EXPECT_EQ(Stored(doc), TrioFile());
    EXPECT_EQ(doc.m_nFileVersion, 8);

    orv::MessageBoxRecorder boxes;
    CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(Write("trio.smp", TrioFile())));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(loaded.m_nFileVersion, 8);
    EXPECT_EQ(loaded.m_nIndividuals, 3);
    ASSERT_EQ(loaded.indList.size(), 3u);
    EXPECT_EQ(loaded.indList[2]->GetFatherCode(), "1");
    EXPECT_EQ(loaded.indList[2]->GetMotherNumber(), 2);
    ASSERT_EQ(loaded.sampleList.size(), 1u);
    EXPECT_EQ(loaded.sampleList[0]->GetMemberCount(), 3);
    ASSERT_TRUE(loaded.Work_Array);
    // The proband half is rebuilt from the individuals, it is not in the file.
    ASSERT_NE(loaded.Work_Array->Proband(), nullptr);
    EXPECT_EQ(loaded.Work_Array->Proband()[2], 2);
    // Statistics: one nuclear family, no distant pairs, so no text, but the flag is set.
    EXPECT_EQ(loaded.m_bStatisticsComputed, 1);
    EXPECT_EQ(loaded.m_strStatistics, "");
    ASSERT_NE(loaded.relativePairs.Counts(), nullptr);
    EXPECT_EQ(loaded.relativePairs.Counts()[0], 0);
    EXPECT_EQ(loaded.relativePairs.Lists()[0], nullptr);
    EXPECT_EQ(Stored(loaded), TrioFile());
}

// The trio with one trait in each store, written out from the layout: the columns (N + 1
// values each, integer store, real store, text-code store), then the descriptors. One
// counter numbers classes and objects over the whole file: CWorkArrays 1 (object 2),
// TraitChar 3 (descriptors 4 to 6), CCharCode 7 (the text trait's code 8), the marker 9
// with its genotype name 10 and its allele 11 (both 0x8007), CObInd 12 (13 to 15),
// CObSample 16 (17).
TEST_F(SmpFile, GoldenBytesOfATraitInEveryStore) {
    CVesku1Doc doc;
    MakeTrio(doc);
    const int32_t M = kMissingInt;
    const float R = kMissingFloat;
    AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "A", {5, M, 7}, M);
    AddTrait<float>(doc, 2, TraitChar::kReal, "B", {1.5f, R, -2.0f}, R);
    AddTrait<int32_t>(doc, 3, TraitChar::kText, "C", {1, 0, 1}, 0).Phenotypes->AddMember("x");
    TraitChar& marker = AddTrait<int32_t>(doc, 4, TraitChar::kMarker, "M", {1, 1, 0}, 0);
    marker.Phenotypes->AddMember("a/a");
    marker.Loci->AddMember("Marker");
    marker.Loci->GetLocus(0)->m_alleles.AddMember("a");
    marker.Loci->BuildGenotypeTables();
    marker.m_dPosition = 2.5;

    Bytes g;
    g.i32(8).str("").str("").ints({3, 1, 1, 2, 5});  // version, texts, N, nI, nR, nT, next key
    g.ints({5, M, 7, M});                                 // integer column 0
    for (float v : {1.5f, R, -2.0f, R}) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        g.i32(static_cast<int32_t>(u));                   // real column 0
    }
    g.ints({1, 0, 1, 0}).ints({1, 1, 0, 0});              // text-code columns 0 and 1
    g.newClass("CWorkArrays").ints({3, 1, 1, 2, 0, 3, -1, 1, 2, 3, 0, 0, 1, 0, 3, 1, 0, 1, 1, 0, 5, 0, 1, 2, 1});
    g.u16(4);
    // Number, name, type, missing-value text, grid column, slot, origin kind, origin record.
    g.newClass("TraitChar").i32(1).str("A").i32(1).str(" ").ints({6, 0, 0, 0}).str("").str("");
    g.u16(0x8003).i32(2).str("B").i32(2).str(" ").ints({7, 0, 0, 0}).str("").str("");
    g.u16(0x8003).i32(3).str("C").i32(3).str(" ").ints({8, 0, 0, 0}).str("").str("");
    g.ints({1, 1, 1}).u16(1).newClass("CCharCode").i32(1).str("x");  // its codes
    g.ints({0, 0, 1, 0, 0, 0, 0, 0});  // its empty locus list, tables never built
    g.u16(0x8003).i32(4).str("M").i32(4).str(" ").ints({9, 1, 0, 0}).str("").str("");
    uint8_t position[8];
    const double p = 2.5;
    std::memcpy(position, &p, 8);
    for (uint8_t b : position) g.u8(b);
    g.ints({1, 1, 1}).u16(1).u16(0x8007).i32(1).str("a/a");
    // Locus list: counts, reserved, L and the locus code, H and the haplotype, the one
    // record, the index map, then the locus untagged with its allele list.
    g.ints({1, 1, 1, 0, 1, 1, 1, 1, 3, 0, 0, 0, 2, 0, 1});
    g.i32(1).str("Marker").str("").ints({1, 1, 1}).u16(1).u16(0x8007).i32(1).str("a");
    g.u16(3);
    g.newClass("CObInd").str("F1").str("1").str("").str("").ints({1, 1, 1, 1, 0, 0});
    g.u16(0x800C).str("F1").str("2").str("").str("").ints({2, 1, 1, 2, 0, 0});
    g.u16(0x800C).str("F1").str("3").str("1").str("2").ints({1, 2, 1, 3, 1, 2});
    g.u16(0).u16(1).newClass("CObSample").str("F1").ints({1, 3, 0}).u8(0);
    for (int i = 0; i < 20; ++i) g.i32(3);
    g.ints({0, 0, 0}).u16(0);

    EXPECT_EQ(Stored(doc), g.b);
    CVesku1Doc loaded;
    ASSERT_NO_THROW(LoadAll(loaded, g.b));
    EXPECT_EQ(loaded.traitList.size(), 4u);
    EXPECT_EQ(loaded.traitList[3]->Loci->GetLocus(0)->m_alleles.GetName(1), "a");
    EXPECT_EQ(Stored(loaded), g.b);
}

TEST_F(SmpFile, SaveLoadSaveIsByteIdenticalForEveryTraitType) {
    CVesku1Doc doc;
    MakeTraitSample(doc);
    const fs::path file = dir / "traits.smp";
    ASSERT_TRUE(doc.OnSaveDocument(file));
    const std::vector<uint8_t> first = ReadFile(file);

    CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(file));
    ASSERT_EQ(loaded.traitList.size(), 5u);
    EXPECT_EQ(loaded.m_nIntColumns, 2);
    EXPECT_EQ(loaded.m_nRealColumns, 1);
    EXPECT_EQ(loaded.m_nTextColumns, 2);
    EXPECT_EQ(loaded.m_nNextTraitKey, 6);
    EXPECT_EQ(loaded.m_strStored2, std::string(260, 's'));
    const TraitChar& height = *loaded.traitList[1];
    EXPECT_EQ(height.m_strDescription, std::string(300, 'd'));
    EXPECT_EQ(loaded.pxmas[0][3], 1.625f);
    EXPECT_EQ(loaded.pxmas[0][1], kMissingFloat);
    const TraitChar& marker = *loaded.traitList[3];
    EXPECT_EQ(marker.m_dPosition, kMarkerPosition);
    EXPECT_EQ(marker.FormatValue(2, loaded.pmas, loaded.pxmas, loaded.ptextmas), "b/b");
    ASSERT_TRUE(marker.Loci);
    EXPECT_EQ(marker.Loci->m_pPhenotypes, marker.Phenotypes.get());
    EXPECT_EQ(marker.Loci->FormatGenotypeName(1), "a/b");
    EXPECT_EQ(loaded.traitList[4]->m_strOrigin, "");
    EXPECT_EQ(loaded.sampleList[1]->IsExcluded(), 1);
    EXPECT_EQ(loaded.sampleList[1]->GetAux(), 7);
    EXPECT_EQ(loaded.Work_Array->ins[1], 2);
    EXPECT_EQ(loaded.m_nDisplayedColumns, 5);

    ASSERT_TRUE(loaded.OnSaveDocument(file));
    EXPECT_EQ(ReadFile(file), first);
}

TEST_F(SmpFile, VersionFourMarkerHasNoPositionAndIsSavedAsVersionEight) {
    CVesku1Doc doc;
    MakeTraitSample(doc);
    const std::vector<uint8_t> v8 = Stored(doc);

    // The marker's position, as the eight bytes of the double, occurs once in the file.
    uint8_t pos[8], zero[8] = {};
    double p = kMarkerPosition;
    std::memcpy(pos, &p, 8);
    auto at = std::search(v8.begin(), v8.end(), pos, pos + 8);
    ASSERT_NE(at, v8.end());
    ASSERT_EQ(std::search(at + 1, v8.end(), pos, pos + 8), v8.end());

    // Version 4 has no position: the same file without those bytes.
    std::vector<uint8_t> v4(v8.begin(), at);
    v4.insert(v4.end(), at + 8, v8.end());
    v4[0] = 4;
    CVesku1Doc old;
    ASSERT_TRUE(old.OnOpenDocument(Write("v4.smp", v4)));
    EXPECT_EQ(old.m_nFileVersion, 4);
    EXPECT_EQ(old.traitList[3]->m_dPosition, 0.0);
    EXPECT_EQ(old.traitList[3]->Phenotypes->GetName(3), "b/b");

    std::vector<uint8_t> expected = v8;
    std::copy(zero, zero + 8, expected.begin() + (at - v8.begin()));
    EXPECT_EQ(Stored(old), expected);
    EXPECT_EQ(old.m_nFileVersion, 8);
}

// The trio's file with two results tables in their place: "Segr" of type 0 on trait key 2
// with the variants "A" (N 0) and "B" (N 30), then "VC" of type 9 with "C" (N 30). Classes
// and objects continue the trio's numbering: Arch_tables class 7, the first table 8,
// Arch_column class 9, variants 10 and 11, the second table 12 and its variant 13.
std::vector<uint8_t> TrioFileWithTables() {
    TrioMarks m;
    std::vector<uint8_t> trio = TrioFile(&m);
    Bytes t;
    t.u16(2).newClass("Arch_tables");
    t.str("Segr").str("Height").str("none").str("none").str("none").i32(0).ints({2, 0, 0, 0, 0});
    t.u16(2).newClass("Arch_column");
    const Bytes a = archtest::VariantElement("A", 0, 0), b = archtest::VariantElement("B", 0, 30),
                c = archtest::VariantElement("C", 9, 30);
    t.b.insert(t.b.end(), a.b.begin(), a.b.end());
    t.u16(0x8009);
    t.b.insert(t.b.end(), b.b.begin(), b.b.end());
    t.u16(0x8007);
    t.str("VC").str("Height").str("Age,Sex").str("Sex").str("none").i32(7).ints({2, 1, 3, 9, 0});
    t.u16(1).u16(0x8009);
    t.b.insert(t.b.end(), c.b.begin(), c.b.end());
    trio.erase(trio.begin() + static_cast<ptrdiff_t>(m.tableCount), trio.begin() + static_cast<ptrdiff_t>(m.tableCount) + 2);
    trio.insert(trio.begin() + static_cast<ptrdiff_t>(m.tableCount), t.b.begin(), t.b.end());
    return trio;
}

TEST_F(SmpFile, ResultsTablesLoadAndSaveByteIdentical) {
    const std::vector<uint8_t> file = TrioFileWithTables();
    orv::MessageBoxRecorder boxes;
    CVesku1Doc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write("tables.smp", file)));
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(TableCount(doc), 2u);
    Arch_tables* segr = TableAt(doc, 0);
    Arch_tables* vc = TableAt(doc, 1);
    ASSERT_NE(segr, nullptr);
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(segr->GetDocument(), &doc);
    EXPECT_EQ(vc->GetDocument(), &doc);
    EXPECT_EQ(segr->GetName(), "Segr");
    EXPECT_EQ(vc->GetTypeName(), "VARIANCE COMP");
    EXPECT_EQ(vc->m_nMenuId, 7u);
    ASSERT_EQ(segr->m_variants.size(), 2u);
    ASSERT_EQ(vc->m_variants.size(), 1u);
    EXPECT_EQ(segr->m_variants[1]->GetName(), "B");
    EXPECT_EQ(segr->m_variants[1]->GetEstimate(29), archtest::StdError(29));
    EXPECT_EQ(vc->m_variants[0]->m_nParams60, 20);
    EXPECT_EQ(Stored(doc), file);
}

// Every shorter prefix of a file is refused with the load message, and neither the open
// document that tries it nor another open document changes.
TEST_F(SmpFile, EveryTruncationFailsCleanly) {
    CVesku1Doc other;
    MakeTraitSample(other);
    const std::vector<uint8_t> otherBytes = Stored(other);
    for (const std::vector<uint8_t>& file : {TrioFile(), otherBytes}) {
        for (size_t len = 0; len < file.size(); ++len) {
            SCOPED_TRACE(len);
            orv::MessageBoxRecorder boxes;
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(len));
            CVesku1Doc doc;
            EXPECT_FALSE(doc.OnOpenDocument(Write("cut.smp", cut)));
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
            EXPECT_TRUE(doc.indList.empty());
            EXPECT_FALSE(doc.Work_Array);
            // A document that already holds a sample keeps it when the load fails.
            EXPECT_THROW(LoadAll(other, cut), CArchiveException);
        }
    }
    EXPECT_EQ(Stored(other), otherBytes);
}

TEST_F(SmpFile, CorruptFilesAreRefusedWithTheLoadMessage) {
    TrioMarks m;
    const std::vector<uint8_t> trio = TrioFile(&m);
    const std::string format = "Unexpected file format.";
    auto setInt = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        std::string message;
    };
    auto patched = [&](size_t at, int32_t v) {
        return [&, at, v] {
            std::vector<uint8_t> b = trio;
            setInt(b, at, v);
            return b;
        };
    };
    // Files our writer produces from inconsistent documents.
    auto stored = [](std::function<void(CVesku1Doc&)> spoil) {
        return [spoil] {
            CVesku1Doc d;
            MakeTraitSample(d);
            spoil(d);
            return Stored(d);
        };
    };
    // A list holding one object of the class, with four ints of fields.
    auto withForeign = [&](size_t at, const char* cls) {
        return [&, at, cls] {
            std::vector<uint8_t> b(trio.begin(), trio.begin() + static_cast<ptrdiff_t>(at));
            Bytes w;
            w.u16(1).newClass(cls).ints({0, 0, 0, 0});
            b.insert(b.end(), w.b.begin(), w.b.end());
            b.insert(b.end(), trio.begin() + static_cast<ptrdiff_t>(at) + 2, trio.end());
            return b;
        };
    };
    const Case cases[] = {
        {"version -1", patched(m.version, -1), format},
        {"version 9", patched(m.version, 9), format},
        {"negative N", patched(m.n, -1), format},
        {"huge N", patched(m.n, 0x7FFFFFFF), format},
        {"N disagrees with the lists", patched(m.n, 2), format},
        {"301 integer columns", patched(m.nI, 301), format},
        {"negative real columns", patched(m.nR, -4), format},
        {"300 text columns that are not there", patched(m.nT, 300), format},
        {"work arrays N", patched(m.waN, 4), format},
        {"work arrays P", patched(m.waP, 2), format},
        {"pedigree beyond N", patched(m.ins + 8, 5), format},
        {"member number outside the pedigree", patched(m.ncv + 16, 9), format},
        {"record longer than its pedigree", patched(m.ncv, 9), format},
        {"huge individual count", [&] {
             std::vector<uint8_t> b = trio;
             b[m.indCount] = 0xFF;
             b[m.indCount + 1] = 0xFF;
             b.insert(b.begin() + static_cast<ptrdiff_t>(m.indCount) + 2, {0xFF, 0xFF, 0xFF, 0x0F});
             return b;
         }, format},
        {"a curve record cut short", withForeign(m.curveList + 12, "CGraphDat"), format},
        {"an individual where a pedigree belongs", [&] {
             std::vector<uint8_t> b(trio.begin(), trio.begin() + static_cast<ptrdiff_t>(m.pedCount));
             Bytes w;
             w.u16(1).u16(0x8003).str("F1").str("4").str("").str("").ints({1, 1, 1, 4, 0, 0});
             b.insert(b.end(), w.b.begin(), w.b.end());
             b.insert(b.end(), trio.begin() + static_cast<ptrdiff_t>(m.curveList), trio.end());
             return b;
         }, format},
        {"trait slot outside its store", stored([](CVesku1Doc& d) { d.traitList[1]->m_nSlot = 1; }), format},
        {"trait slot far outside", stored([](CVesku1Doc& d) { d.traitList[0]->m_nSlot = 299; }), format},
        {"unknown trait type", stored([](CVesku1Doc& d) { d.traitList[0]->m_nType = 7; }), format},
        {"pedigree list longer than P", stored([](CVesku1Doc& d) { AddPedigree(d, "C", 0); }), format},
        {"pedigree member count", stored([](CVesku1Doc& d) { d.sampleList[0]->SetMemberCount(9); }), format},
        {"parent number outside the pedigree",
         stored([](CVesku1Doc& d) { d.indList[12]->SetFatherNumber(4); }), format},
        // Pedigree A's root stored first, and an individual without a father, which the
        // build that would mend the order refuses.
        {"unusable peeling order that cannot be built anew", stored([](CVesku1Doc& d) {
             const int32_t root[] = {4, -1, 1, 2, 3, 4, 3, 3, 3, 5, 7, 3, 4, 6, 4, 8};
             std::copy(std::begin(root), std::end(root), d.Work_Array->ncv.begin());
             d.indList[8]->SetFatherNumber(0);
         }), format},
    };
    CVesku1Doc open;
    MakeTrio(open);
    const std::vector<uint8_t> openBytes = Stored(open);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv::MessageBoxRecorder boxes;
        CVesku1Doc doc;
        EXPECT_FALSE(doc.OnOpenDocument(Write("bad.smp", c.make())));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(doc.indList.empty());
        EXPECT_TRUE(doc.traitList.empty());
        EXPECT_THROW(LoadAll(open, c.make()), CArchiveException);
    }
    EXPECT_EQ(Stored(open), openBytes);
}

// A man (1) with three wives (2, 3, 4) and a child by each (5, 6, 7); the son 6 has a
// child 9 by 8. One integer trait; the proband code of 9 is 2; the stored mask leaves the
// pedigree out although its excluded flag is 0 (as a mask operation leaves it). Our build
// peels (1 x 2) and (1 x 4) into the man, (6 x 8) into the son, and ends in (1 x 3).
constexpr int32_t kWivesMembers = 9;
const std::vector<int32_t> kWivesRecords = {3, 1, 1, 2, 5, 3, 1, 1, 4, 7, 3, 6, 6, 8, 9, 3, -1, 1, 3, 6};

void MakeManWithThreeWives(CVesku1Doc& doc) {
    const struct {
        const char *id, *father, *mother;
        int32_t sex, fatherNumber, motherNumber;
    } rows[kWivesMembers] = {{"1", "", "", 1, 0, 0},   {"2", "", "", 2, 0, 0},   {"3", "", "", 2, 0, 0},
                             {"4", "", "", 2, 0, 0},   {"5", "1", "2", 2, 1, 2}, {"6", "1", "3", 1, 1, 3},
                             {"7", "1", "4", 1, 1, 4}, {"8", "", "", 2, 0, 0},   {"9", "6", "8", 1, 6, 8}};
    for (int32_t m = 1; m <= kWivesMembers; ++m) {
        const auto& r = rows[m - 1];
        AddPerson(doc, "W", r.id, r.father, r.mother, r.sex, m == 9 ? 2 : 1, 1, m, r.fatherNumber, r.motherNumber);
    }
    AddPedigree(doc, "W", kWivesMembers);
    BuildStructure(doc);
    doc.Work_Array->luk[0] = 1;
    AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Age", {70, 66, 60, 50, 40, 38, 20, 35, 9}, kMissingInt);
}

// Position of ncv in that sample's file: version, two empty texts, N, three column counts
// and the next key; one integer column of N + 1 values; the work arrays' class tag
// ("CWorkArrays"), their N and P, then mmm (N).
constexpr size_t kWivesNcvAt = 4 + 1 + 1 + 5 * 4 + (kWivesMembers + 1) * 4 + 6 + 11 + 2 * 4 + kWivesMembers * 4;

// The same file with other records stored for the pedigree (of the same total length).
std::vector<uint8_t> WithRecords(std::vector<uint8_t> file, const std::vector<int32_t>& records) {
    Bytes stored;
    for (int32_t v : kWivesRecords) stored.i32(v);
    EXPECT_TRUE(std::equal(stored.b.begin(), stored.b.end(), file.begin() + kWivesNcvAt));
    Bytes patch;
    for (int32_t v : records) patch.i32(v);
    std::copy(patch.b.begin(), patch.b.end(), file.begin() + kWivesNcvAt);
    return file;
}

std::vector<int32_t> StoredRecords(const CVesku1Doc& doc) {
    const CWorkArrays& wa = *doc.Work_Array;
    return std::vector<int32_t>(wa.ncv.begin() + wa.icvl[1], wa.ncv.begin() + wa.icvl[2]);
}

// A file from a build that peeled a parent of three families in an order the library
// cannot use: the load builds the structure anew, keeps everything else, and leaves the
// document modified; the saved file then holds our order and loads unmodified.
TEST_F(SmpFile, StoredPeelingOrderThatBreaksTheInvariantsIsRebuilt) {
    CVesku1Doc doc;
    MakeManWithThreeWives(doc);
    ASSERT_EQ(StoredRecords(doc), kWivesRecords);
    ASSERT_TRUE(Peelable(kWivesRecords, kWivesMembers));
    const std::vector<uint8_t> ours = Stored(doc);
    const struct {
        const char* name;
        std::vector<int32_t> records;
    } cases[] = {
        {"root before the son's family", {3, 1, 1, 2, 5, 3, 1, 1, 4, 7, 3, -1, 1, 3, 6, 3, 6, 6, 8, 9}},
        {"son's family peeled after the family it joins", {3, 1, 1, 2, 5, 3, 1, 1, 3, 6, 3, 6, 6, 8, 9, 3, -1, 1, 4, 7}},
        {"the man peeled into from every family", {3, 1, 1, 2, 5, 3, 1, 1, 3, 6, 3, 1, 1, 4, 7, 3, -6, 6, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(Peelable(c.records, kWivesMembers));
        orv::MessageBoxRecorder boxes;
        const fs::path file = Write("old.smp", WithRecords(ours, c.records));
        CVesku1Doc loaded;
        ASSERT_TRUE(loaded.OnOpenDocument(file));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_TRUE(loaded.IsModified());
        EXPECT_TRUE(Peelable(StoredRecords(loaded), kWivesMembers));
        EXPECT_EQ(loaded.Work_Array->luk[0], 1);
        EXPECT_EQ(loaded.Work_Array->Proband()[8], 2);
        EXPECT_EQ(loaded.pmas[0][5], 38);
        EXPECT_EQ(loaded.indList[8]->GetFatherNumber(), 6);
        EXPECT_EQ(loaded.m_bStatisticsComputed, 1);
        // Individuals, trait, mask and sexes as in the file; the records as our build makes them.
        EXPECT_EQ(Stored(loaded), ours);

        ASSERT_TRUE(loaded.OnSaveDocument(file));
        CVesku1Doc again;
        ASSERT_TRUE(again.OnOpenDocument(file));
        EXPECT_FALSE(again.IsModified());
        EXPECT_EQ(ReadFile(file), ours);
    }
}

// Another order the library can use (the two families peeled into the man in turn, the
// son's family first) is kept as stored.
TEST_F(SmpFile, StoredPeelingOrderThatKeepsTheInvariantsIsKept) {
    CVesku1Doc doc;
    MakeManWithThreeWives(doc);
    const std::vector<int32_t> other = {3, 6, 6, 8, 9, 3, 1, 1, 4, 7, 3, 1, 1, 2, 5, 3, -1, 1, 3, 6};
    ASSERT_TRUE(Peelable(other, kWivesMembers));
    const std::vector<uint8_t> file = WithRecords(Stored(doc), other);
    CVesku1Doc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(Write("other.smp", file)));
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(StoredRecords(loaded), other);
    EXPECT_EQ(Stored(loaded), file);
}

TEST_F(SmpFile, FailedLoadRestoresTheFileVersionOfTheLastGoodLoad) {
    CVesku1Doc good;
    ASSERT_TRUE(good.OnOpenDocument(Write("trio.smp", TrioFile())));
    std::vector<uint8_t> bad = TrioFile();
    bad[0] = 3;
    bad.resize(bad.size() - 5);
    orv::MessageBoxRecorder boxes;
    CVesku1Doc doc;
    doc.m_nFileVersion = 6;
    EXPECT_FALSE(doc.OnOpenDocument(Write("bad.smp", bad)));
    // The version of the file being read goes with its archive; the documents keep theirs.
    EXPECT_EQ(doc.m_nFileVersion, 6);
    EXPECT_EQ(good.m_nFileVersion, 8);
    // The records of a good file read after the bad one follow the good file's version.
    CVesku1Doc after;
    ASSERT_TRUE(after.OnOpenDocument(Write("trio.smp", TrioFile())));
    EXPECT_EQ(after.m_nFileVersion, 8);
}

TEST_F(SmpFile, DeleteContentsKeepsTablesCurvesAndTextsButEmptiesTheSample) {
    CVesku1Doc doc;
    MakeTraitSample(doc);
    doc.ComputeStatistics();
    doc.m_curves.lastId = 4;
    doc.DeleteContents();
    EXPECT_TRUE(doc.indList.empty());
    EXPECT_TRUE(doc.sampleList.empty());
    EXPECT_TRUE(doc.traitList.empty());
    EXPECT_FALSE(doc.Work_Array);
    EXPECT_FALSE(doc.pmas[0]);
    EXPECT_FALSE(doc.ptextmas[1]);
    EXPECT_EQ(doc.m_nIntColumns + doc.m_nRealColumns + doc.m_nTextColumns, 0);
    EXPECT_EQ(doc.relativePairs.Counts(), nullptr);
    EXPECT_EQ(doc.m_bStatisticsComputed, 0);
    EXPECT_EQ(doc.m_curves.lastId, 4);
    EXPECT_EQ(doc.m_strStored1, "first");
    EXPECT_EQ(doc.m_nNextTraitKey, 6);
}

TEST_F(SmpFile, SavingWithoutASampleFailsAndKeepsTheOldFile) {
    const fs::path file = Write("keep.smp", TrioFile());
    orv::MessageBoxRecorder boxes;
    CVesku1Doc doc;
    EXPECT_FALSE(doc.OnSaveDocument(file));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to save document."});
    EXPECT_EQ(ReadFile(file), TrioFile());
}

}  // namespace
