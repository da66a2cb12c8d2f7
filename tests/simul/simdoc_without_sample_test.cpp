// Simulation and marker-set documents that never had a sample: their sample part stores the
// work arrays as the null object (WORD 0x0000), as a constructed document holds them, and
// such a file opens again with no individuals and empty lists. A null object where a
// sample's individuals need work arrays is a corrupt file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/core/msgbox.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/bytes_builder.h"

namespace {

using namespace orv;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

// The sample part of a document without a sample, as the .smp layout spells it: version 8,
// two empty texts, N 0, no columns, next key 1, the null work arrays, four empty lists and
// an empty curve list.
Bytes SamplePartWithoutSample() {
    Bytes b;
    b.i32(8).str("").str("").ints({0, 0, 0, 0, 1});
    b.u16(0x0000);                  // the work arrays: the null object
    b.u16(0).u16(0).u16(0).u16(0);  // traits, individuals, results tables, pedigrees
    b.ints({0, 0, 0}).u16(0);       // the curve list
    return b;
}

// Where the sample part begins in a new Simulation document's file: after its six leading
// words (no pedigree arrays, no trait-missing pattern).
constexpr size_t kSamplePart = 6 * 4;

bool StartsWithAt(const std::vector<uint8_t>& bytes, size_t at, const std::vector<uint8_t>& part) {
    return bytes.size() >= at + part.size() && std::equal(part.begin(), part.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

class SimDocWithoutSample : public orv_test::ScratchDirTest {};

TEST_F(SimDocWithoutSample, ANewSimulationDocumentStoresTheNullWorkArrays) {
    CSimulDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::filesystem::path file = dir / "new.sim";
    ASSERT_TRUE(doc.OnSaveDocument(file));
    const std::vector<uint8_t> bytes = ReadFile(file);
    Bytes head;
    head.ints({0, 0, 0, 0, 1000, 0});
    ASSERT_TRUE(StartsWithAt(bytes, 0, head.b));
    EXPECT_TRUE(StartsWithAt(bytes, kSamplePart, SamplePartWithoutSample().b));
    // The WORD 0x0000 sits right after version, texts, N, the three counts and the next key.
    ASSERT_GT(bytes.size(), kSamplePart + 27);
    EXPECT_EQ(bytes[kSamplePart + 26], 0x00);
    EXPECT_EQ(bytes[kSamplePart + 27], 0x00);

    // It opens again: no individuals, empty lists; saved again, the same bytes.
    MessageBoxRecorder boxes;
    CSimulDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(file));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(opened.m_nIndividuals, 0);
    EXPECT_TRUE(opened.indList.empty());
    EXPECT_TRUE(opened.sampleList.empty());
    EXPECT_TRUE(opened.traitList.empty());
    EXPECT_EQ(opened.nextTestId, 1000);
    // The windows read the sample part's work arrays: an empty stand-in, as in a new document.
    ASSERT_TRUE(opened.Work_Array);
    EXPECT_EQ(opened.Work_Array->m_nIndividuals, 0);
    EXPECT_EQ(Stored(opened), bytes);
}

TEST_F(SimDocWithoutSample, AMarkerSetDocumentWithoutASampleToo) {
    CMarkerSetDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.sourcePath = "/data/trios.smp";
    const std::vector<uint8_t> bytes = Stored(doc);
    EXPECT_TRUE(StartsWithAt(bytes, kSamplePart, SamplePartWithoutSample().b));

    CMarkerSetDoc back;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(back.m_nIndividuals, 0);
    EXPECT_TRUE(back.indList.empty());
    EXPECT_TRUE(back.markerList.empty());
    EXPECT_EQ(back.sourcePath, "/data/trios.smp");
    EXPECT_EQ(Stored(back), bytes);
}

// The sample document's own reader takes the null object as a document without a sample;
// with individuals or pedigrees in the file it is refused as a corrupt file.
TEST_F(SimDocWithoutSample, NullWorkArraysOnlyWithoutIndividuals) {
    {
        CVesku1Doc sample;
        ASSERT_TRUE(LoadAll(sample, SamplePartWithoutSample().b));
        EXPECT_FALSE(sample.Work_Array);
        EXPECT_EQ(sample.m_nIndividuals, 0);
        EXPECT_EQ(sample.m_nFileVersion, 8);
        // A Sample document is saved only while it holds a sample.
        EXPECT_THROW(Stored(sample), CArchiveException);
    }
    CSimulDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    std::vector<uint8_t> bytes = Stored(doc);
    // N 3 with null work arrays (and no columns, so the rest still reads).
    bytes[kSamplePart + 6] = 3;
    const std::filesystem::path file = dir / "bad.sim";
    WriteFile(file, bytes);
    MessageBoxRecorder boxes;
    CSimulDoc opened;
    EXPECT_FALSE(opened.OnOpenDocument(file));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
}

}  // namespace
