// Individuals, pedigrees, trait descriptors, code lists, loci and markers: their fields in
// the file, their defaults and the operations on code lists and genotype tables.
#include <gtest/gtest.h>

#include <memory>

#include "bytes_builder.h"
#include "framework/core/missing.h"
#include "sample/charcode.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using testing::Bytes;
using testing::LoadAll;
using testing::Stored;

// ------------------------------------------------------------------ individuals, pedigrees

TEST(SampleRecords, IndividualIsWrittenAsTaggedObjectWithSexAndProbandBeforeTheNumbers) {
    // The constructor takes the four codes, then sex, proband, pedigree number, member number,
    // father number and mother number, as the inline labels show; the round trip below checks each
    // getter against exactly these arguments.
    CObInd ind("P1", "7", "3", "4", /*sex*/ 2, /*proband*/ 1, /*pedigree*/ 5, /*member*/ 6, /*father*/ 3,
               /*mother*/ 4);
    std::vector<uint8_t> out;
    {
        // The archive is scoped so that it has finished with out before the comparison reads the
        // bytes.
        CArchive ar(out);
        ar.WriteObject(&ind);
    }
    // Written out by hand: class tag, name "CObInd", four texts, then 2, 1, 5, 6, 3, 4.
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0x00, 0x00, 0x06, 0x00, 'C', 'O', 'b', 'I', 'n', 'd',  //
        0x02, 'P', '1', 0x01, '7', 0x01, '3', 0x01, '4',                   //
        0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 0, 0, 0,                       //
        0x06, 0, 0, 0, 0x03, 0, 0, 0, 0x04, 0, 0, 0};
    EXPECT_EQ(out, expected);

    CArchive in(out.data(), out.size());
    // ReadObject is told which class to expect; the unique_ptr owns the result, and the ASSERT
    // stops the test if the cast finds some other type.
    std::unique_ptr<CObject> obj(in.ReadObject(RUNTIME_CLASS(CObInd)));
    auto* back = dynamic_cast<CObInd*>(obj.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPedigreeCode(), "P1");
    EXPECT_EQ(back->GetIndividualCode(), "7");
    EXPECT_EQ(back->GetFatherCode(), "3");
    EXPECT_EQ(back->GetMotherCode(), "4");
    EXPECT_EQ(back->GetSex(), 2);
    EXPECT_EQ(back->GetProband(), 1);
    EXPECT_EQ(back->GetPedigreeNumber(), 5);
    EXPECT_EQ(back->GetMemberNumber(), 6);
    EXPECT_EQ(back->GetFatherNumber(), 3);
    EXPECT_EQ(back->GetMotherNumber(), 4);
}

// A founder has empty father and mother codes and parent numbers 0, and the round trip must keep
// the empty texts as empty.
TEST(SampleRecords, FounderKeepsEmptyParentCodesAndZeroNumbers) {
    CObInd founder("F", "1", "", "", 1, 0, 1, 1, 0, 0);
    CObInd back;
    // Stored gives the bytes written for an object, and LoadAll reads such bytes into an existing
    // object; its result must be true.
    ASSERT_TRUE(LoadAll(back, Stored(founder)));
    EXPECT_EQ(back.GetFatherCode(), "");
    EXPECT_EQ(back.GetMotherCode(), "");
    EXPECT_EQ(back.GetFatherNumber(), 0);
    EXPECT_EQ(back.GetMotherNumber(), 0);
}

TEST(SampleRecords, PedigreeStoresExcludedFlagAsOneByteThenTwentySlots) {
    // The expected bytes show that the third constructor argument becomes the excluded flag.
    CObSample ped("F1", 2, 1);
    ped.SetMemberCount(5);
    ped.SetAux(7);
    for (int i = 0; i < 20; ++i) ped.SetSlot(i, 100 + i);
    // Slots are indexed 0 to 19, and indices outside that range on either side are dropped, so the
    // stored bytes hold exactly 100 to 119.
    ped.SetSlot(20, 99);  // ignored
    ped.SetSlot(-1, 99);  // ignored

    Bytes e;
    // The file order is code, number, member count, aux, and then the excluded flag as a single
    // byte rather than a 32-bit int.
    e.str("F1").i32(2).i32(5).i32(7).u8(1);
    for (int i = 0; i < 20; ++i) e.i32(100 + i);
    EXPECT_EQ(Stored(ped), e.b);

    CObSample back;
    ASSERT_TRUE(LoadAll(back, e.b));
    EXPECT_EQ(back.GetCode(), "F1");
    EXPECT_EQ(back.GetNumber(), 2);
    EXPECT_EQ(back.GetMemberCount(), 5);
    EXPECT_EQ(back.GetAux(), 7);
    EXPECT_EQ(back.IsExcluded(), 1);
    // No getter for the slots is used here, so the loaded copy is stored again and compared byte
    // for byte.
    EXPECT_EQ(Stored(back), e.b);  // the slots came back too
}

// ------------------------------------------------------------------ trait descriptors

TEST(SampleRecords, NumberedTraitDefaults) {
    // A numbered trait starts as an integer trait with grid column 12, slot -1 and no code lists.
    TraitChar t(7);
    // The number is right-aligned in a field three wide, so 7 gets two leading spaces and 123 gets
    // none.
    EXPECT_EQ(t.m_strName, "Trait  7");
    EXPECT_EQ(t.m_nNumber, 7);
    EXPECT_EQ(t.m_nType, TraitChar::kInteger);
    EXPECT_EQ(t.m_strMissing, " ");
    EXPECT_EQ(t.m_nGridColumn, 12);
    EXPECT_EQ(t.m_nSlot, -1);
    EXPECT_EQ(t.m_nOriginKind, 0);
    EXPECT_EQ(t.m_dPosition, 0.0);
    EXPECT_FALSE(t.Phenotypes);
    EXPECT_FALSE(t.Loci);
    EXPECT_EQ(TraitChar(123).m_strName, "Trait 123");

    // The default constructor leaves the name empty and the position at 0.
    TraitChar blank;
    EXPECT_EQ(blank.m_strName, "");
    EXPECT_EQ(blank.m_dPosition, 0.0);
}

// Records whose layout depends on the version of the file being read.
class SampleRecordsFileVersion : public ::testing::Test {};

// A marker trait with one genotype name "a/b" and an empty locus list.
std::unique_ptr<TraitChar> MakeMarker() {
    // SetType(kMarker) creates the code lists, which is why Phenotypes can be used at the end of
    // this function.
    auto t = std::make_unique<TraitChar>(3);
    t->SetType(TraitChar::kMarker);
    t->SetName("M1");
    t->m_strMissing = "0";
    t->m_nGridColumn = 9;
    t->m_nSlot = 2;
    t->m_nOriginKind = 0;
    t->m_nOriginId = 5;
    t->m_strOrigin = "imp";
    t->m_strDescription = "d";
    t->m_dPosition = 12.5;
    t->Phenotypes->AddMember("a/b");
    return t;
}

// Gives the stored form of the MakeMarker trait. withPosition decides whether the 8-byte position
// follows the origin record, and that is the difference between the two file versions read below.
Bytes MarkerBytes(bool withPosition) {
    Bytes e;
    // kMarker is written as type 4, missing text "0", grid column 9 and slot 2.
    e.i32(3).str("M1").i32(4).str("0").i32(9).i32(2).i32(0);  // number .. origin kind
    e.i32(5).str("imp").str("d");                              // origin record
    if (withPosition) e.f64(12.5);
    // The layout is the same as a code list stored alone: count 1, largest code 1, modified flag
    // 1, then the entry count as 16 bits and the tagged entry.
    e.i32(1).i32(1).i32(1).u16(1).newClass("CCharCode").i32(1).str("a/b");  // phenotypes
    // The empty locus list has count 0, largest 0, modified 1 and reserved 0, followed by lengths
    // of 0 for the locus codes, haplotypes, records and index map.
    e.i32(0).i32(0).i32(1).i32(0).i32(0).i32(0).i32(0).i32(0);              // loci: all empty
    return e;
}

TEST_F(SampleRecordsFileVersion, MarkerTraitStoresOriginPositionAndCodeLists) {
    auto t = MakeMarker();
    EXPECT_EQ(Stored(*t), MarkerBytes(true).b);

    TraitChar back;
    // The third LoadAll argument is the file version; version 8 reads the position.
    ASSERT_TRUE(LoadAll(back, MarkerBytes(true).b, 8));
    EXPECT_EQ(back.m_strName, "M1");
    EXPECT_EQ(back.m_nType, TraitChar::kMarker);
    EXPECT_EQ(back.m_strOrigin, "imp");
    EXPECT_EQ(back.m_dPosition, 12.5);
    ASSERT_TRUE(back.Phenotypes && back.Loci);
    EXPECT_EQ(back.Phenotypes->GetName(1), "a/b");
    // After loading, Loci points back at the trait's own loaded phenotype list.
    EXPECT_EQ(back.Loci->m_pPhenotypes, back.Phenotypes.get());
}

TEST_F(SampleRecordsFileVersion, MarkerFromVersionFourHasNoPositionAndContinuesWithItsLists) {
    TraitChar back;
    // Version 4 has no position field, so the lists are read from the byte right after the
    // description and the position stays 0.
    ASSERT_TRUE(LoadAll(back, MarkerBytes(false).b, 4));
    EXPECT_EQ(back.m_dPosition, 0.0);
    ASSERT_TRUE(back.Phenotypes);
    EXPECT_EQ(back.Phenotypes->GetName(1), "a/b");
}

// An origin kind of -1 means no origin id, text or description is written. A real trait has no
// lists, so the record ends at the origin kind.
TEST_F(SampleRecordsFileVersion, NegativeOriginKindStoresNoOriginRecordAndRealTraitNoLists) {
    TraitChar t(2);
    t.SetType(TraitChar::kReal);
    t.m_nOriginKind = -1;
    t.m_strOrigin = "lost";
    t.m_strDescription = "lost too";
    Bytes e;
    // The grid column is stored as 7, not the default 12, so SetType(kReal) changed it.
    e.i32(2).str("Trait  2").i32(2).str(" ").i32(7).i32(-1).i32(-1);
    EXPECT_EQ(Stored(t), e.b);

    TraitChar back;
    ASSERT_TRUE(LoadAll(back, e.b));
    // The origin texts were not stored, so they come back empty even though the source object held
    // text.
    EXPECT_EQ(back.m_strOrigin, "");
    EXPECT_EQ(back.m_strDescription, "");
    EXPECT_FALSE(back.Phenotypes);
    EXPECT_FALSE(back.Loci);
}

// Text (3) and marker (4) traits own linked lists. Switching between those two types keeps the
// same objects and their contents, while switching to real deletes both lists.
TEST(SampleRecords, SetTypeCreatesKeepsAndDeletesCodeLists) {
    TraitChar t(1);
    t.SetType(TraitChar::kText);  // 1 -> 3: empty lists, linked
    ASSERT_TRUE(t.Phenotypes && t.Loci);
    EXPECT_EQ(t.Phenotypes->m_nCount, 0);
    EXPECT_EQ(t.Loci->m_pPhenotypes, t.Phenotypes.get());
    t.Phenotypes->AddMember("x");
    const CCharCodeList* codes = t.Phenotypes.get();
    t.SetType(TraitChar::kMarker);  // 3 -> 4 keeps them
    EXPECT_EQ(t.Phenotypes.get(), codes);
    EXPECT_EQ(t.Phenotypes->GetCode("x"), 1);
    t.SetType(TraitChar::kReal);  // 4 -> 2 deletes them
    EXPECT_FALSE(t.Phenotypes);
    EXPECT_FALSE(t.Loci);
}

// CopyFrom takes the type, missing text, position and deep copies of both lists. It leaves the
// target's name, number and slot as they were: the slot stays at its default -1, not the
// template's 2.
TEST(SampleRecords, CopyFromGivesAMarkerCopiesOfTheTemplateLists) {
    auto source = MakeMarker();
    source->Loci->AddMember("Marker");
    TraitChar target(9);
    target.SetName("kept");
    target.CopyFrom(*source);
    EXPECT_EQ(target.m_nType, TraitChar::kMarker);
    EXPECT_EQ(target.m_strMissing, "0");
    EXPECT_EQ(target.m_dPosition, 12.5);
    EXPECT_EQ(target.m_strName, "kept");
    EXPECT_EQ(target.m_nNumber, 9);
    EXPECT_EQ(target.m_nSlot, -1);
    ASSERT_TRUE(target.Phenotypes && target.Loci);
    // A different pointer with the same contents shows the lists were copied. The copied Loci is
    // relinked to the target's own phenotypes, not to the source's.
    EXPECT_NE(target.Phenotypes.get(), source->Phenotypes.get());
    EXPECT_EQ(target.Phenotypes->GetName(1), "a/b");
    EXPECT_EQ(target.Loci->GetLocus(0)->m_strName, "Marker");
    EXPECT_EQ(target.Loci->m_pPhenotypes, target.Phenotypes.get());
}

// FormatValue picks the store by trait type and the column by m_nSlot; a trait whose slot has no
// column gives an empty text.
TEST(SampleRecords, FormatValueShowsEachStoreAndBlanksMissingValues) {
    IntColumnStore ints;
    RealColumnStore reals;
    IntColumnStore codes;
    // kMissingInt and kMissingFloat mark missing cells, which format as an empty string.
    ints[0] = std::unique_ptr<int32_t[]>(new int32_t[3]{99999998, kMissingInt, -4});
    reals[1] = std::unique_ptr<float[]>(new float[3]{1.5f, kMissingFloat, -2.25f});
    codes[2] = std::unique_ptr<int32_t[]>(new int32_t[3]{0, 2, 7});

    TraitChar i(1), r(2), c(3), none(4);
    i.m_nSlot = 0;
    r.SetType(TraitChar::kReal);
    r.m_nSlot = 1;
    // A text trait's column holds phenotype codes and shows their names. Code 0 and code 7, which
    // has no name, both give "".
    c.SetType(TraitChar::kText);
    c.m_nSlot = 2;
    c.Phenotypes->AddMember("low");
    c.Phenotypes->AddMember("high");

    struct Case {
        const TraitChar* trait;
        int32_t row;
        const char* text;
    };
    // Reals are shown eight wide with four decimals, for example -2.25 as " -2.2500".
    const Case cases[] = {
        {&i, 0, "99999998"}, {&i, 1, ""}, {&i, 2, "-4"},         //
        {&r, 0, "  1.5000"}, {&r, 1, ""}, {&r, 2, " -2.2500"},  //
        {&c, 0, ""}, {&c, 1, "high"}, {&c, 2, ""},              // code 7 has no name
        {&none, 0, ""},                                          // no column
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.trait->FormatValue(k.row, ints, reals, codes), k.text) << k.trait->m_nNumber << " row " << k.row;
}

// ------------------------------------------------------------------ code lists

TEST(SampleRecords, CodeListReusesFreedCodesAndTracksTheLargest) {
    // A new list starts with the modified flag at 1 and hands out codes from 1.
    CCharCodeList list;
    EXPECT_EQ(list.m_nModified, 1);
    EXPECT_EQ(list.AddMember("a"), 1);
    EXPECT_EQ(list.AddMember("b"), 2);
    EXPECT_EQ(list.AddMember("c"), 3);
    // Removing b frees code 2, while m_nMaxCode stays 3 because c still holds it.
    list.RemoveMember("b");
    EXPECT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.m_nMaxCode, 3);
    EXPECT_EQ(list.AddMember("d"), 2);  // the gap is filled
    list.RemoveMember("c");
    // Removing c, the largest code, lowers m_nMaxCode to 2, the largest code still in use.
    EXPECT_EQ(list.m_nMaxCode, 2);
    EXPECT_EQ(list.GetCode("d"), 2);
    // An unknown name gives code 0, and an unknown code gives an empty name or nullptr.
    EXPECT_EQ(list.GetCode("zz"), 0);
    EXPECT_EQ(list.GetName(9), "");
    EXPECT_EQ(list.FindByCode(3), nullptr);

    // Removing an absent name changes nothing, not even the modified flag.
    list.m_nModified = 0;
    list.RemoveMember("zz");
    EXPECT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.m_nModified, 0);
    // Renaming keeps the flag too.
    list.RenameMember("d", "e");
    EXPECT_EQ(list.GetCode("e"), 2);
    EXPECT_EQ(list.m_nModified, 0);
}

TEST(SampleRecords, CodeListStoresCountsThenTaggedCodes) {
    CCharCodeList list;
    list.AddMember("x");
    list.AddMember("yz");
    Bytes e;
    // The layout is count 2, largest 2, modified flag 1, and the entry count as 16 bits. The first
    // entry carries the class name and the second refers back to it.
    e.i32(2).i32(2).i32(1).u16(2);
    e.newClass("CCharCode").i32(1).str("x");
    e.u16(0x8000 | 1).i32(2).str("yz");  // the class seen before: index 1
    EXPECT_EQ(Stored(list), e.b);

    CCharCodeList back;
    ASSERT_TRUE(LoadAll(back, e.b));
    EXPECT_EQ(back.m_nCount, 2);
    EXPECT_EQ(back.GetName(2), "yz");
}

// One locus "Marker" with alleles a and b, linked to a phenotype list with one name.
struct MarkerLoci {
    // The phenotype list is linked before the locus is added; the table cells read phenotype names
    // through this link.
    MarkerLoci() {
        phenotypes.AddMember("a/a");
        loci.m_pPhenotypes = &phenotypes;
        loci.AddMember("Marker");
        loci.GetLocus(0)->m_alleles.AddMember("a");
        loci.GetLocus(0)->m_alleles.AddMember("b");
    }
    CCharCodeList phenotypes;
    CLociList loci;
};

TEST(SampleRecords, GenotypeTablesOfOneDiallelicLocus) {
    MarkerLoci m;
    // Each record holds two haplotype indices and a phenotype code. With H = 2 there are 2*3/2 = 3
    // unordered pairs, (0,0) (0,1) (1,1), so the record length is 3*3 = 9.
    EXPECT_EQ(m.loci.BuildGenotypeTables(), 3);
    EXPECT_EQ(m.loci.GetHaplotypeCount(), 2);
    EXPECT_EQ(m.loci.m_haplotypes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m.loci.m_records, (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(m.loci.m_nRecordLength, 9);
    EXPECT_EQ(m.loci.m_indexMap, (std::vector<int32_t>{0, 1}));
    // Index 2 is the third field of record 0, which is its phenotype code.
    m.loci.m_records[2] = 1;  // record 0 stands for phenotype 1

    struct Cell {
        int32_t row, column;
        const char* text;
    };
    // Row 0 is the header, with a column for each locus and haplotype side and then PhenoTypes.
    // Row r shows record r-1, so row 1 is record 0 (a/a) and row 3 is record 2 (1,1), which shows
    // b. Row 4 and column 4 fall past the table.
    const Cell cells[] = {{0, 1, "Marker_1"}, {0, 2, "Marker_2"}, {0, 3, "PhenoTypes"},
                          {1, 3, "a/a"},      {2, 1, "a"},        {2, 2, "b"},
                          {3, 1, "b"},        {4, 1, ""},         {0, 4, ""}};
    for (const Cell& c : cells) EXPECT_EQ(m.loci.FormatTableCell(c.row, c.column), c.text) << c.row << "," << c.column;
    // Record 1 is the pair (0,1), which is alleles a and b; record 3 is past the last record.
    EXPECT_EQ(m.loci.FormatGenotypeName(1), "a/b");
    EXPECT_EQ(m.loci.FormatGenotypeName(3), "");
}

TEST(SampleRecords, HaplotypesOfTwoLociVaryTheLastLocusFastest) {
    CLociList loci;
    loci.AddMember("L1");
    loci.AddMember("L2");
    for (const char* a : {"x", "y"}) loci.GetLocus(0)->m_alleles.AddMember(a);
    for (const char* a : {"p", "q", "r"}) loci.GetLocus(1)->m_alleles.AddMember(a);
    // H = 2*3 = 6, so there are 6*7/2 = 21 records; each haplotype is stored as one allele code
    // per locus.
    EXPECT_EQ(loci.BuildGenotypeTables(), 21);  // H = 6, 6 * 7 / 2 records
    // (x,p) (x,q) (x,r) (y,p) (y,q) (y,r) as allele codes
    EXPECT_EQ(loci.m_haplotypes, (std::vector<int32_t>{1, 1, 1, 2, 1, 3, 2, 1, 2, 2, 2, 3}));
    EXPECT_EQ(loci.m_locusCodes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(loci.FormatGenotypeName(5), "x_p/y_r");  // record (0, 5)
    EXPECT_EQ(loci.FormatTableCell(0, 4), "L2_2");
    EXPECT_EQ(loci.FormatTableCell(0, 5), "PhenoTypes");
}

TEST(SampleRecords, GenotypeTablesWithoutLociOrAlleles) {
    // No locus: H is the empty product 1, so one empty haplotype and one record.
    CLociList none;
    // With no locus, H is the empty product 1, which gives one record (0,0,0) whose name is two
    // empty haplotypes joined by "/".
    EXPECT_EQ(none.BuildGenotypeTables(), 1);
    EXPECT_EQ(none.GetHaplotypeCount(), 1);
    EXPECT_TRUE(none.m_haplotypes.empty());
    EXPECT_EQ(none.m_records, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(none.FormatGenotypeName(0), "/");
    // A locus without alleles: no haplotype, no record.
    CLociList empty;
    empty.AddMember("L");
    // The allele count 0 makes the product 0, so no table is built.
    EXPECT_EQ(empty.BuildGenotypeTables(), 0);
    EXPECT_EQ(empty.GetHaplotypeCount(), 0);
    EXPECT_EQ(empty.m_nRecordLength, 0);
}

TEST(SampleRecords, LocusListStoresTablesThenUntaggedLoci) {
    MarkerLoci m;
    m.loci.BuildGenotypeTables();
    m.loci.SetLocusSecondName("Marker", "s");
    Bytes e;
    e.i32(1).i32(1).i32(1).i32(0);                                 // count, largest, modified, reserved
    e.i32(1).i32(1);                                               // L, locus codes
    e.i32(2).i32(1).i32(2);                                        // H, haplotypes
    e.i32(9).i32(0).i32(0).i32(0).i32(0).i32(1).i32(0).i32(1).i32(1).i32(0);  // records
    e.i32(2).i32(0).i32(1);                                        // index map
    // Each locus is written without a class tag as code, name and second name, followed by its
    // allele list in code-list layout.
    e.i32(1).str("Marker").str("s");                               // the locus, no tag
    e.i32(2).i32(2).i32(1).u16(2).newClass("CCharCode").i32(1).str("a").u16(0x8000 | 1).i32(2).str("b");
    EXPECT_EQ(Stored(m.loci), e.b);

    CLociList back;
    ASSERT_TRUE(LoadAll(back, e.b));
    EXPECT_EQ(back.m_records, m.loci.m_records);
    EXPECT_EQ(back.GetLocus(0)->m_strSecondName, "s");
    EXPECT_EQ(back.GetLocus(0)->m_alleles.GetName(2), "b");

    // A table length beyond the end of the input is a load error, not an allocation.
    std::vector<uint8_t> bad = Bytes().i32(0).i32(0).i32(1).i32(0).i32(0x40000000).b;
    CLociList refused;
    EXPECT_THROW(LoadAll(refused, bad), CArchiveException);
}

// CopyLoci replaces the existing loci rather than adding to them, and it also copies the genotype
// tables.
TEST(SampleRecords, CopyLociLeavesExactlyTheCopiedLoci) {
    MarkerLoci m;
    m.loci.BuildGenotypeTables();
    CLociList target;
    target.AddMember("Old1");
    target.AddMember("Old2");
    target.CopyLoci(m.loci);
    ASSERT_EQ(target.m_codes.size(), 1u);
    EXPECT_EQ(target.GetLocus(0)->m_strName, "Marker");
    EXPECT_EQ(target.GetLocus(0)->m_alleles.GetName(1), "a");
    EXPECT_EQ(target.m_nCount, 1);
    EXPECT_EQ(target.m_haplotypes, m.loci.m_haplotypes);
    EXPECT_EQ(target.m_records, m.loci.m_records);
}

TEST(SampleRecords, MarkerWithoutPositionStoresMinusOne) {
    // Stored as code, name, an empty second text and the position as a double. A marker given no
    // position stores -1, and -1 comes back after loading.
    CMarker marker;
    marker.m_nCode = 3;
    marker.SetName("D1S80");
    EXPECT_EQ(Stored(marker), Bytes().i32(3).str("D1S80").str("").f64(-1.0).b);
    CMarker back;
    ASSERT_TRUE(LoadAll(back, Stored(marker)));
    EXPECT_EQ(back.m_dPosition, -1.0);
    EXPECT_EQ(back.m_strName, "D1S80");
}

}  // namespace
}  // namespace orv
