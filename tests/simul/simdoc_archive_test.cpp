// The Simulation document's .sim file: a new document's bytes worked out from the layout,
// the pedigree-mode arrays, older versions, the loaded patterns and tests, a full document
// that saves, reloads and saves again byte for byte, and hostile files refused with the
// open document unchanged; then the same through the framework's open and save on files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/msgbox.h"
#include "serial/jointdistrib.h"
#include "simul/simuldoc.h"
#include "stats/distributions.h"
#include "tests/common/scratch_dir.h"
#include "tests/sample/bytes_builder.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

void Append(Bytes& to, const std::vector<uint8_t>& from) { to.b.insert(to.b.end(), from.begin(), from.end()); }

// The sample part of a document without individuals. A document that never had a sample
// stores its work arrays as the null object; files can also hold an empty work-arrays
// object (class 1, object 2).
Bytes EmptySamplePart(int32_t version = 8, bool emptyWorkArrays = false) {
    Bytes b;
    b.i32(version).str("").str("").ints({0, 0, 0, 0, 1});
    if (emptyWorkArrays) {
        b.newClass("CWorkArrays").ints({0, 0});
        b.ints({0, 0, 0, 0, 0, 0});  // ins, ips, icvl: P + 2 = 2 entries each
    } else {
        b.u16(0);  // null work arrays
    }
    b.u16(0).u16(0).u16(0).u16(0);  // traits, individuals, tables, pedigrees
    b.ints({0, 0, 0}).u16(0);       // the curve list
    return b;
}

// The trait model of a new document: nLoci -1, items 1, 2 and the model record. Before
// version 7 the record keeps 30 standard errors and 465 correlations where later files keep
// their count N (0 here), after the name and the 30 slot records.
Bytes NewTraitModel(int32_t version = 8) {
    Bytes b;
    b.ints({-1, 0, 0}).f64(0).f64(0).f64(0).f64(0);
    b.i32(1).f64(0).f64(0).f64(0).f64(0).f64(0);
    Arch_column record;
    std::vector<uint8_t> r = Stored(record);
    if (version < 7) {
        const size_t at = 1 + 30 * (4 * 8 + 1 + 3 * 4);
        r.erase(r.begin() + static_cast<ptrdiff_t>(at), r.begin() + static_cast<ptrdiff_t>(at) + 4);
        r.insert(r.begin() + static_cast<ptrdiff_t>(at), (30 + 465) * 8, 0);
    }
    Append(b, r);
    return b;
}

Bytes NewSeance() {
    Bytes b;
    b.i32(0).str("").f64(0.05).u16(0).u16(0);
    return b;
}

TEST(SimDocArchive, NewDocumentBytes) {
    CSimulDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    Bytes b;
    b.ints({0, 0, 0, 0, 1000, 0});
    Append(b, EmptySamplePart().b);
    b.i32(0);   // marker-missing count
    b.u16(0);   // models
    Append(b, NewTraitModel().b);
    b.u16(0);   // tests
    Append(b, NewSeance().b);
    b.u16(0);   // statistics
    EXPECT_EQ(Stored(doc), b.b);

    CSimulDoc back;
    back.nextTestId = 5;
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.nextTestId, 1000);
    EXPECT_EQ(back.simulModel.nLoci, -1);
    EXPECT_EQ(Stored(back), b.b);
}

TEST(SimDocArchive, PedigreeModeArrays) {
    for (int32_t mode : {1, 3}) {
        CSimulDoc doc;
        doc.pedigreeMode = mode;
        doc.nPositions = 3;
        doc.corrSums = {{0, 1.5f, 2.5f}, {4, 0, 3.5f}, {9, 16, 0}};
        doc.relationCodes = {{1}, {2, 2}};
        doc.traitMissingCount = 3;
        doc.traitMissing = {1, 0, 1};
        Bytes b;
        b.ints({0, mode, 3, 3, 1000, 0});
        for (float v : {0.0f, 1.5f, 2.5f, 4.0f, 0.0f, 3.5f, 9.0f, 16.0f, 0.0f}) b.f32(v);
        b.ints({1, 2, 2});
        b.ints({1, 0, 1});
        const std::vector<uint8_t> bytes = Stored(doc);
        ASSERT_GE(bytes.size(), b.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(b.size())), b.b);

        CSimulDoc back;
        back.traitMissingSet = 9;
        ASSERT_TRUE(LoadAll(back, bytes));
        EXPECT_EQ(back.corrSums, doc.corrSums);
        EXPECT_EQ(back.relationCodes, doc.relationCodes);
        EXPECT_EQ(back.traitMissingSet, 2);  // recounted, whatever was there
        EXPECT_EQ(Stored(back), bytes);
    }
}

TEST(SimDocArchive, AscertainmentModelComesLast) {
    CSimulDoc doc;
    doc.pedigreeMode = 2;
    doc.nPositions = 3;  // no arrays in mode 2
    doc.ascertModel.pointerLowerLevel = 0.5;
    doc.ascertModel.probandMaxPi = 0.75;
    const std::vector<uint8_t> bytes = Stored(doc);
    Bytes tail;
    tail.f64(0.5).f64(0).f64(0).f64(0.75);
    ASSERT_GT(bytes.size(), 24 + tail.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 32, bytes.end()), tail.b);
    // No arrays: the sample part follows the six words.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 28), Bytes().i32(8).b);
    CSimulDoc back;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(back.ascertModel.probandMaxPi, 0.75);
}

TEST(SimDocArchive, MarkerPatternFromVersionSix) {
    CSimulDoc doc;
    doc.markerMissingCount = 4;
    doc.markerMissing = {1, 1, 0, 1};
    const std::vector<uint8_t> bytes = Stored(doc);
    CSimulDoc back;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(back.markerMissingSet, 3);
    EXPECT_EQ(back.markerMissing, (std::vector<int32_t>{1, 1, 0, 1}));

    // A file whose sample part is of version 5 has no marker pattern: the model list
    // follows the sample part directly.
    Bytes v5;
    v5.ints({0, 0, 0, 0, 1000, 0});
    Append(v5, EmptySamplePart(5, true).b);
    v5.u16(0);
    Append(v5, NewTraitModel(5).b);
    v5.u16(0);
    Append(v5, NewSeance().b);
    v5.u16(0);
    CSimulDoc old;
    ASSERT_TRUE(LoadAll(old, v5.b));
    EXPECT_EQ(old.markerMissingCount, 0);
    EXPECT_TRUE(old.markerMissing.empty());
    EXPECT_EQ(old.m_nFileVersion, 5);
}

// A document with everything a serial analysis keeps: a small sample, two analysis models,
// a defined trait model, iterations with results of both models, a plain and a simulated
// test, a statistic of every kind, patterns and the pedigree-structure arrays.
void MakeFullDocument(CSimulDoc& doc) {
    orv::smptest::MakeTrio(doc);
    doc.pedigreeMode = 1;
    doc.nPositions = 3;
    doc.corrSums = {{0, 0.5f, 0.25f}, {0.75f, 0, 0.125f}, {1.5f, 2.5f, 0}};
    doc.relationCodes = {{1}, {2, 2}};
    doc.traitMissingCount = 3;
    doc.traitMissing = {0, 1, 0};
    doc.markerMissingCount = 2;
    doc.markerMissing = {1, 1};
    doc.lastModelId = 2;
    doc.nextTestId = 1006;
    for (int32_t id : {1, 2}) {
        auto m = std::make_unique<CComputeModel>();
        m->modelId = id;
        m->kind = 0;
        m->traitName = "T";
        m->secondName = "none";
        m->nMap = 2;
        m->paramMap[0] = 2;
        m->paramMap[1] = 27;
        m->variant.SetName(id == 1 ? "Free" : "Limited");
        doc.computeModels.push_back(std::move(m));
    }
    doc.simulModel.nLoci = 6;
    doc.simulModel.nTraits = 2;
    for (int i = 0; i < 6; ++i) doc.simulModel.nSimAlleles[i] = 2;
    doc.simulModel.residSD2 = 1.5;
    auto plain = std::make_unique<CLHRatio>();
    plain->id = 1000;
    plain->name = "Free/Limited";
    plain->freeModelId = 1;
    plain->limitedModelId = 2;
    doc.lhRatioTests.push_back(std::move(plain));
    auto sim = std::make_unique<CSimulLHRatio>();
    sim->id = 1001;
    sim->name = "Free/Limited(S)";
    sim->freeModelId = 1;
    sim->limitedModelId = 2;
    sim->nRuns = 3;
    doc.lhRatioTests.push_back(std::move(sim));
    doc.seance.name = "Study";
    for (int i = 0; i < 3; ++i) {
        auto it = std::make_unique<CIteration>();
        it->nTraits = i == 2 ? 2 : 1;
        if (i == 2) it->stat2 = std::make_unique<CSimulStat>();
        it->stat.SetLoci({2, 2, 2, 2, 2, 2});
        it->stat.alleleFreq = 0.1 * i;
        for (int32_t id : {1, 2}) {
            auto r = std::make_unique<CResult>();
            r->modelId = id;
            r->lnL = -100.0 - i - id;
            r->auxValue = -90.0;
            r->SetValues({0.5 + i, 0.9});
            it->AddResult(std::move(r));
        }
        doc.seance.AddIteration(std::move(it));
    }
    doc.seance.obligStats.push_back(std::make_unique<CObligStat>(1000, 1));
    auto stat = std::make_unique<CStatValue>();
    stat->id = 1002;
    stat->name = "Mean";
    stat->formulas[1]->SetText("[Free.1]");
    doc.statValues.push_back(std::move(stat));
    auto famil = std::make_unique<CFamilCorrel>();
    famil->id = 1003;
    famil->name = "T";
    doc.statValues.push_back(std::move(famil));
    auto distrib = std::make_unique<CValueDistrib>();
    distrib->id = 1004;
    distrib->name = "D";
    distrib->count = 2;
    distrib->distribution = {{1, 0.5f}, {1, 1.5f}};
    doc.statValues.push_back(std::move(distrib));
    auto joint = std::make_unique<CJointDistrib>();
    joint->name = "J";
    joint->formulas.push_back(std::make_unique<CMathForm>("[Free/Limited]"));
    doc.statValues.push_back(std::move(joint));
    auto type1 = std::make_unique<CJointDistERType1>();
    type1->name = "E";
    type1->formulas.push_back(std::make_unique<CMathForm>("[Free/Limited]"));
    doc.statValues.push_back(std::move(type1));
}

TEST(SimDocArchive, FullDocumentRoundTrip) {
    CSimulDoc doc;
    MakeFullDocument(doc);
    const std::vector<uint8_t> bytes = Stored(doc);
    CSimulDoc back;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(Stored(back), bytes);
    EXPECT_EQ(back.computeModels.size(), 2u);
    EXPECT_EQ(back.computeModels[1]->GetName(), "Limited");
    EXPECT_EQ(back.seance.iterations.size(), 3u);
    EXPECT_TRUE(back.seance.iterations[2]->stat2);
    EXPECT_EQ(back.traitMissingSet, 1);
    EXPECT_EQ(back.markerMissingSet, 2);
    EXPECT_EQ(back.simulModel.residSD2, 1.5);
    ASSERT_EQ(back.statValues.size(), 5u);
    EXPECT_NE(dynamic_cast<CJointDistERType1*>(back.statValues[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<CValueDistrib*>(back.statValues[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<CFamilCorrel*>(back.statValues[1].get()), nullptr);
    EXPECT_EQ(back.simulatedTestLoaded, 1);
    EXPECT_EQ(back.simulatedTest, back.lhRatioTests[1].get());
    EXPECT_EQ(back.indList.size(), 3u);

    // Formulas over the loaded document read its results.
    CMathForm f("[free.1] + [Free/Limited]");
    f.SetDocument(&back);
    f.SetRowKind(CMathForm::kIterationRows);
    ASSERT_TRUE(f.Compile());
    // LR = 2 (-102 + 103) = 2 with 1 df.
    EXPECT_NEAR(f.GetRoot()->GetDouble(1), 1.5 + ChiSquarePValue(1, 2.0f), 1e-6);
}

TEST(SimDocArchive, TheLaterSimulatedTestIsTheDocumentsTest) {
    CSimulDoc doc;
    for (int i = 0; i < 2; ++i) {
        auto sim = std::make_unique<CSimulLHRatio>();
        sim->id = 1000 + i;
        sim->name = "S" + std::to_string(i);
        doc.lhRatioTests.push_back(std::move(sim));
    }
    const std::vector<uint8_t> bytes = Stored(doc);
    EXPECT_EQ(doc.simulatedTestLoaded, 0);  // storing changes nothing
    CSimulDoc back;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(back.simulatedTest, back.lhRatioTests[1].get());
    // A file without a simulated test leaves none (not a pointer into the old list).
    CSimulDoc plain;
    ASSERT_TRUE(LoadAll(back, Stored(plain)));
    EXPECT_EQ(back.simulatedTestLoaded, 0);
    EXPECT_EQ(back.simulatedTest, nullptr);
}

TEST(SimDocArchive, EveryTruncationIsRefusedAndChangesNothing) {
    CSimulDoc full;
    MakeFullDocument(full);
    const std::vector<uint8_t> bytes = Stored(full);
    CSimulDoc open;
    MakeFullDocument(open);
    open.seance.name = "Open";
    const std::vector<uint8_t> before = Stored(open);
    for (size_t len = 0; len < bytes.size(); ++len) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(len));
        EXPECT_THROW(LoadAll(open, cut), CArchiveException) << len;
    }
    EXPECT_EQ(Stored(open), before);
}

TEST(SimDocArchive, OutOfRangeCountsAreRefused) {
    CSimulDoc doc;
    MakeFullDocument(doc);
    const std::vector<uint8_t> bytes = Stored(doc);
    auto patched = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        return b;
    };
    // n (positions), c (trait pattern): larger than the file.
    for (const auto& [at, v] : std::vector<std::pair<size_t, int32_t>>{{8, 100000}, {8, 0x7FFFFFFF}, {12, 100000}}) {
        CSimulDoc open;
        MakeFullDocument(open);
        const std::vector<uint8_t> before = Stored(open);
        EXPECT_THROW(LoadAll(open, patched(at, v)), CArchiveException) << at << " " << v;
        EXPECT_EQ(Stored(open), before);
    }
    // The marker pattern's count follows the sample part.
    CVesku1Doc sampleOnly;
    orv::smptest::MakeTrio(sampleOnly);
    const size_t sampleEnd = 24 + 9 * 4 + 3 * 4 + 3 * 4 + Stored(sampleOnly).size();
    ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(sampleEnd),
                                   bytes.begin() + static_cast<ptrdiff_t>(sampleEnd) + 4),
              Bytes().i32(2).b);
    CSimulDoc open;
    EXPECT_THROW(LoadAll(open, patched(sampleEnd, 50000)), CArchiveException);
}

// ---- On files, through the framework

class SimDocFiles : public orv_test::ScratchDirTest {};

TEST_F(SimDocFiles, SaveOpenAndATruncatedCopy) {
    CSimulDoc doc;
    MakeFullDocument(doc);
    const std::string path = (dir / "study.sim").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, Stored(doc));

    CSimulDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path));
    EXPECT_FALSE(opened.IsModified());
    const std::string again = (dir / "again.sim").string();
    ASSERT_TRUE(opened.OnSaveDocument(again));
    std::ifstream in2(again, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>()), onDisk);

    // A truncated copy: the framework's load message; the other open document is untouched.
    const std::string cut = (dir / "cut.sim").string();
    {
        std::ofstream out(cut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(onDisk.data()), static_cast<std::streamsize>(onDisk.size() / 2));
    }
    MessageBoxRecorder boxes;
    CSimulDoc failed;
    EXPECT_FALSE(failed.OnOpenDocument(cut));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unexpected file format."});
    EXPECT_TRUE(failed.computeModels.empty());
    EXPECT_TRUE(failed.indList.empty());
    EXPECT_EQ(Stored(opened), onDisk);
}

}  // namespace
