// Sample files of the oldest versions: every version from 0 to 8 has the same layout and
// only the element readers differ. A file of each version is written here from the file's
// field table (a three-person pedigree with a trait in every store and one results table),
// opened through the framework, and saved again; the saved bytes are predicted from the
// same table as version 8, with what the old version lacks at its construction values.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "framework/core/msgbox.h"
#include "results/archtables.h"
#include "smp_fixture.h"
#include "tests/common/scratch_dir.h"
#include "tests/results/archive_bytes.h"

namespace {

using namespace orv;
using orv::testing::Bytes;

constexpr int32_t M = kMissingInt;
constexpr float R = kMissingFloat;

struct FileMarks {
    size_t variant = 0;  // where the variant's own fields begin
};

// The file of a version, field by field. Versions differ in three element readers: the
// marker's position (versions above 4), the results table's second covariate (name and
// key, version 4 on) and a variant's standard errors and correlations (27 and 378 up to
// version 1, 30 and 378 in version 2, 30 and 465 up to version 6, then their count N).
Bytes SampleFile(int32_t version, FileMarks* marks = nullptr) {
    Bytes g;
    g.i32(version).str("").str("").ints({3, 1, 1, 2, 5});  // version, texts, N, nI, nR, nT, next key
    g.ints({5, M, 7, M});                                 // integer column 0 (N + 1 values)
    for (float v : {1.5f, R, -2.0f, R}) g.f32(v);         // real column 0
    g.ints({1, 0, 1, 0}).ints({1, 1, 0, 0});              // text-code columns 0 and 1
    // Work arrays, class 1 object 2: N, P, mmm, ncv, ins, ips, icvl, luk, sexes.
    g.newClass("CWorkArrays").ints({3, 1, 1, 2, 0, 3, -1, 1, 2, 3, 0, 0, 1, 0, 3, 1, 0, 1, 1, 0, 5, 0, 1, 2, 1});
    // Traits (class 3, objects 4 to 6 and 9): number, name, type, missing-value text, grid
    // column, slot, origin kind, origin record.
    g.u16(4);
    g.newClass("TraitChar").i32(1).str("Age").i32(1).str(" ").ints({6, 0, 0, 0}).str("").str("");
    g.u16(0x8003).i32(2).str("Height").i32(2).str(" ").ints({7, 0, 0, 0}).str("").str("");
    g.u16(0x8003).i32(3).str("Colour").i32(3).str(" ").ints({8, 0, 0, 0}).str("").str("");
    g.ints({1, 1, 1}).u16(1).newClass("CCharCode").i32(1).str("red");  // its code (class 7, object 8)
    g.ints({0, 0, 1, 0, 0, 0, 0, 0});                                  // its empty locus list
    g.u16(0x8003).i32(4).str("D1").i32(4).str(" ").ints({9, 1, 0, 0}).str("").str("");
    if (version > 4) g.f64(0.0);  // the marker's position
    g.ints({1, 1, 1}).u16(1).u16(0x8007).i32(1).str("a/a");  // its genotype (object 10)
    // Locus list: counts, reserved, L and the locus code, H and the haplotype, the one
    // record, the index map, then the locus untagged with its allele list (object 11).
    g.ints({1, 1, 1, 0, 1, 1, 1, 1, 3, 0, 0, 0, 2, 0, 1});
    g.i32(1).str("Marker").str("").ints({1, 1, 1}).u16(1).u16(0x8007).i32(1).str("a");
    // Individuals: class 12, objects 13 to 15.
    g.u16(3);
    g.newClass("CObInd").str("F1").str("1").str("").str("").ints({1, 1, 1, 1, 0, 0});
    g.u16(0x800C).str("F1").str("2").str("").str("").ints({2, 1, 1, 2, 0, 0});
    g.u16(0x800C).str("F1").str("3").str("1").str("2").ints({1, 2, 1, 3, 1, 2});
    // One results table (class 16, object 17) with one variant (class 18, object 19).
    g.u16(1).newClass("Arch_tables").str("Segr").str("Height").str("none").str("none");
    if (version >= 4) g.str("none");
    g.i32(0).ints({2, 0, 0, 0});  // menu id, trait key, covariate key, second key, type
    if (version >= 4) g.i32(0);
    g.u16(1).newClass("Arch_column");
    if (marks != nullptr) marks->variant = g.size();
    const Bytes variant = archtest::VariantElement("A", 0, 30, version);
    g.b.insert(g.b.end(), variant.b.begin(), variant.b.end());
    // The pedigree, then an empty curve list.
    g.u16(1).newClass("CObSample").str("F1").ints({1, 3, 0}).u8(0);
    for (int i = 0; i < 20; ++i) g.i32(3);
    g.ints({0, 0, 0}).u16(0);
    return g;
}

// What a file of that version is saved as: the version-8 file, except that the standard
// errors and correlations an older file does not hold were read as 0.
std::vector<uint8_t> SavedAsVersionEight(int32_t fromVersion) {
    FileMarks m;
    std::vector<uint8_t> bytes = SampleFile(8, &m).b;
    if (fromVersion >= 7) return bytes;
    const size_t errorsRead = fromVersion <= 1 ? 27 : 30;
    const size_t correlationsRead = fromVersion <= 2 ? 378 : 465;
    const size_t errors = m.variant + 2 + 30 * 45 + 4;  // after the name "A", the slots and N
    const size_t correlations = errors + 30 * 8;
    for (size_t i = errorsRead; i < 30; ++i) std::memset(&bytes[errors + 8 * i], 0, 8);
    for (size_t k = correlationsRead; k < 465; ++k) std::memset(&bytes[correlations + 8 * k], 0, 8);
    return bytes;
}

class SmpVersionZero : public orv_test::ScratchDirTest {};

TEST_F(SmpVersionZero, AVersionZeroFileOpensAndIsSavedAsVersionEight) {
    const std::filesystem::path file = dir / "old.smp";
    WriteFile(file, SampleFile(0).b);
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    ASSERT_TRUE(doc.OnOpenDocument(file));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(doc.m_nFileVersion, 0);
    EXPECT_FALSE(doc.IsModified());

    // Everything the file holds is there.
    EXPECT_EQ(doc.m_nIndividuals, 3);
    ASSERT_EQ(doc.indList.size(), 3u);
    EXPECT_EQ(doc.indList[2]->GetFatherCode(), "1");
    ASSERT_EQ(doc.traitList.size(), 4u);
    EXPECT_EQ(doc.pmas[0][0], 5);
    EXPECT_EQ(doc.pmas[0][1], M);
    EXPECT_EQ(doc.pxmas[0][2], -2.0f);
    const TraitChar& marker = *doc.traitList[3];
    EXPECT_EQ(marker.m_nType, TraitChar::kMarker);
    EXPECT_EQ(marker.m_dPosition, 0.0);
    EXPECT_EQ(marker.FormatValue(1, doc.pmas, doc.pxmas, doc.ptextmas), "a/a");
    ASSERT_EQ(TableCount(doc), 1u);
    Arch_tables* table = TableAt(doc, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetName(), "Segr");
    EXPECT_EQ(table->m_strSecondCovName, "none");
    ASSERT_EQ(table->m_variants.size(), 1u);
    const Arch_column& variant = *table->m_variants[0];
    // A version-0 variant holds 27 standard errors and 378 correlations; the rest reads 0.
    ASSERT_EQ(variant.m_stdErrors.size(), 30u);
    EXPECT_EQ(variant.m_stdErrors[26], archtest::StdError(26));
    EXPECT_EQ(variant.m_stdErrors[27], 0.0);
    ASSERT_EQ(variant.m_correlations.size(), 465u);
    EXPECT_EQ(variant.m_correlations[377], archtest::Correlation(377));
    EXPECT_EQ(variant.m_correlations[378], 0.0);
    // The sample statistics are rebuilt as for any file.
    EXPECT_EQ(doc.m_bStatisticsComputed, 1);

    // Saved again, it is a version-8 file.
    const std::filesystem::path again = dir / "again.smp";
    ASSERT_TRUE(doc.OnSaveDocument(again));
    EXPECT_EQ(doc.m_nFileVersion, 8);
    const std::vector<uint8_t> saved = ReadFile(again);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved[0], 8);
    EXPECT_TRUE(saved == SavedAsVersionEight(0)) << "the saved file differs from the predicted version-8 bytes";
}

// Every version from 0 to 8 opens, and every one is saved as the version-8 bytes; 9 and a
// negative version are refused with the load message.
TEST_F(SmpVersionZero, EveryVersionFromZeroToEightOpens) {
    for (int32_t version = 0; version <= 8; ++version) {
        SCOPED_TRACE(version);
        const std::filesystem::path file = dir / ("v" + std::to_string(version) + ".smp");
        WriteFile(file, SampleFile(version).b);
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        ASSERT_TRUE(doc.OnOpenDocument(file));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(doc.m_nFileVersion, version);
        EXPECT_EQ(orv::testing::Stored(doc), SavedAsVersionEight(version));
    }
    for (int32_t version : {-1, 9}) {
        SCOPED_TRACE(version);
        const std::filesystem::path file = dir / "bad.smp";
        std::vector<uint8_t> bytes = SampleFile(8).b;
        bytes[0] = static_cast<uint8_t>(version & 0xFF);
        bytes[1] = bytes[2] = bytes[3] = static_cast<uint8_t>(version < 0 ? 0xFF : 0);
        WriteFile(file, bytes);
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        EXPECT_FALSE(doc.OnOpenDocument(file));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
        EXPECT_TRUE(doc.indList.empty());
    }
}

}  // namespace
