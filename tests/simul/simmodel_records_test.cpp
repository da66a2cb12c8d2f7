// The trait model and the analysis models of a Simulation document: their stored layouts
// worked out field by field (the embedded model variant is taken as its own bytes), the
// branches of older files and of MarkerSet files, and the refusal of oversized counts.
#include <gtest/gtest.h>

#include "serial/analysismodels.h"
#include "serial/serialclasses.h"
#include "tests/sample/bytes_builder.h"

namespace {

using namespace orv;
using orv::testing::Bytes;
using orv::testing::LoadAll;
using orv::testing::Stored;

void Append(Bytes& to, const std::vector<uint8_t>& from) { to.b.insert(to.b.end(), from.begin(), from.end()); }

std::vector<uint8_t> RecordBytes() {
    Arch_column record;
    return Stored(record);
}

// The bytes of a default model variant as a file of an older version holds them: before
// version 7 a variant keeps 30 standard errors and 465 correlations (27 and 378 in the
// oldest files) where later files keep their count N (0 here).
std::vector<uint8_t> RecordBytesOfVersion(int32_t version) {
    std::vector<uint8_t> b = RecordBytes();
    const size_t at = 1 + 30 * (4 * 8 + 1 + 3 * 4);  // name "", then the 30 slot records
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at) + 4),
              std::vector<uint8_t>(4, 0));
    if (version >= 7) return b;
    const size_t doubles = (version <= 1 ? 27 : 30) + (version <= 2 ? 378 : 465);
    b.erase(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at) + 4);
    b.insert(b.begin() + static_cast<ptrdiff_t>(at), doubles * 8, 0);
    return b;
}

TEST(SimModelRecords, VersionThreeHasNoSecondTrait) {
    CSimulModel m;
    m.nTraits = 2;  // kept: a version-3 file does not name it
    m.residSD2 = 3.0;
    Bytes b;
    b.ints({6, 1, 2}).f64(0.1).f64(0.2).f64(0.3).f64(1.5);
    // No item 2: straight to the six locus rows, then two gene rows (one trait).
    for (int i = 0; i < 6; ++i) {
        b.i32(2).f64(0.0).i32(i);
        for (int j = 0; j < 5; ++j) b.f64(j < 2 ? 0.5 : 0.0);
    }
    for (int k = 0; k < 2; ++k) b.i32(k).f64(0.3).f64(0.0).f64(-1.0).f64(0.0).f64(1.0);
    for (int t = 0; t < 10; ++t) b.f64(0.0);
    for (int a = 0; a < 5; ++a) b.f64(0.0);
    Append(b, RecordBytesOfVersion(3));
    m.nTraits = 1;
    ASSERT_TRUE(LoadAll(m, b.b, 3));
    EXPECT_EQ(m.nTraits, 1);
    EXPECT_EQ(m.residSD1, 1.5);
    EXPECT_EQ(m.residSD2, 3.0);  // untouched
    EXPECT_EQ(m.locusColumn[5], 5);
    EXPECT_EQ(m.simAlleleFreq[1][3], 0.5);
    EXPECT_EQ(m.genotypeEffect[1][2], 1.0);
}

TEST(SimModelRecords, UndefinedModelSkipsTheLoci) {
    CSimulModel m;
    m.residCorrel1[1] = 0.25;
    m.residSD1 = 2.0;
    m.traitCorrel = 0.5;
    m.nSimAlleles[0] = 3;  // not stored while nLoci is -1
    Bytes b;
    b.ints({-1, 0, 0}).f64(0).f64(0.25).f64(0).f64(2.0);
    b.i32(1).f64(0).f64(0).f64(0).f64(0.5).f64(0);
    Append(b, RecordBytes());
    EXPECT_EQ(Stored(m), b.b);
    CSimulModel back;
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.nLoci, -1);
    EXPECT_EQ(back.residSD1, 2.0);
    EXPECT_EQ(back.nSimAlleles[0], 0);
}

// A defined model with one or two traits: six locus rows, then two gene rows per trait.
Bytes DefinedModel(CSimulModel& m, int32_t traits) {
    m.nLoci = 6;
    m.nTraits = traits;
    m.ldTraitLocus = 1;
    m.ldMarkerLocus = 4;
    for (int i = 0; i < 6; ++i) {
        m.nSimAlleles[i] = 2 + i % 4;
        m.simTheta[i] = 0.01 * i;
        m.locusColumn[i] = 10 + i;
        for (int j = 0; j < 5; ++j) m.simAlleleFreq[j][i] = i + 0.1 * j;
    }
    for (int k = 0; k < 4; ++k) {
        m.geneLocus[k] = k;
        m.geneHerit[k] = 0.1 * k;
        m.geneDominance[k] = -0.5;
        for (int g = 0; g < 3; ++g) m.genotypeEffect[k][g] = k + g;
    }
    for (int t = 0; t < 10; ++t) m.haploFreq[t] = 0.05 * t;
    for (int a = 0; a < 5; ++a) m.dPrime[a] = -0.1 * a;
    Bytes b;
    b.ints({6, 1, 4}).f64(0).f64(0).f64(0).f64(0);
    b.i32(traits).f64(0).f64(0).f64(0).f64(0).f64(0);
    for (int i = 0; i < 6; ++i) {
        b.i32(2 + i % 4).f64(0.01 * i).i32(10 + i);
        for (int j = 0; j < 5; ++j) b.f64(i + 0.1 * j);
    }
    for (int k = 0; k < 2 * traits; ++k) {
        b.i32(k).f64(0.1 * k).f64(-0.5);
        for (int g = 0; g < 3; ++g) b.f64(k + g);
    }
    for (int t = 0; t < 10; ++t) b.f64(0.05 * t);
    for (int a = 0; a < 5; ++a) b.f64(-0.1 * a);
    Append(b, RecordBytes());
    return b;
}

TEST(SimModelRecords, GeneRowsPerTrait) {
    for (int32_t traits : {1, 2}) {
        CSimulModel m;
        const Bytes b = DefinedModel(m, traits);
        EXPECT_EQ(Stored(m), b.b) << traits;
        CSimulModel back;
        ASSERT_TRUE(LoadAll(back, b.b)) << traits;
        EXPECT_EQ(back.nTraits, traits);
        EXPECT_EQ(back.genotypeEffect[2 * traits - 1][2], 2 * traits - 1 + 2);
        EXPECT_EQ(back.simAlleleFreq[4][5], 5.4);
        EXPECT_EQ(Stored(back), b.b);
    }
}

TEST(SimModelRecords, OversizedCountsAreRefused) {
    for (int32_t loci : {7, 100000}) {
        CSimulModel m;
        Bytes b = DefinedModel(m, 1);
        Bytes patch;
        patch.i32(loci);
        std::copy(patch.b.begin(), patch.b.end(), b.b.begin());
        CSimulModel back;
        EXPECT_THROW(LoadAll(back, b.b), CArchiveException) << loci;
    }
    for (int32_t traits : {0, 3}) {
        CSimulModel m;
        Bytes b = DefinedModel(m, 1);
        Bytes patch;
        patch.i32(traits);
        std::copy(patch.b.begin(), patch.b.end(), b.b.begin() + 12 + 32);
        CSimulModel back;
        EXPECT_THROW(LoadAll(back, b.b), CArchiveException) << traits;
    }
}

TEST(SimModelRecords, ComputeModelReplicatesOnlyInAMarkerSet) {
    RegisterSerialClasses();
    CComputeModel m;
    m.modelId = 3;
    m.initSource = -1;
    m.traitName = "Height";
    m.secondName = "none";
    m.nMap = 3;
    m.paramMap[0] = 0;
    m.paramMap[1] = 2;
    m.paramMap[2] = 27;
    m.kind = 9;
    m.nReplicates = 4;
    m.variant.SetName("VC full");
    Bytes head;
    head.i32(3).i32(-1).str("Height").str("none").i32(3).i32(9).ints({0, 2, 27});
    Bytes sim = head;
    Append(sim, Stored(m.variant));
    EXPECT_EQ(Stored(m), sim.b);
    EXPECT_EQ(m.GetName(), "VC full");

    Bytes set = head;
    set.i32(4);
    Append(set, Stored(m.variant));
    std::vector<uint8_t> out;
    {
        CArchive ar(out);
        ar.SetMarkerSetFile(true);
        m.Serialize(ar);
    }
    EXPECT_EQ(out, set.b);

    CComputeModel fromSim;
    fromSim.nReplicates = 1;
    ASSERT_TRUE(LoadAll(fromSim, sim.b));
    EXPECT_EQ(fromSim.nReplicates, 1);
    EXPECT_EQ(fromSim.paramMap[2], 27);
    EXPECT_EQ(fromSim.GetName(), "VC full");
    EXPECT_EQ(fromSim.analogChannel[0], -1);  // filled when the model is added or opened
    CComputeModel fromSet;
    CArchive ar(set.b.data(), set.b.size());
    ar.SetFileVersion(8);
    ar.SetMarkerSetFile(true);
    fromSet.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
    EXPECT_EQ(fromSet.nReplicates, 4);

    // More than 100 recorded values is refused.
    Bytes big;
    big.i32(3).i32(-1).str("Height").str("none").i32(101).i32(9);
    for (int i = 0; i < 101; ++i) big.i32(i);
    Append(big, Stored(m.variant));
    CComputeModel refused;
    EXPECT_THROW(LoadAll(refused, big.b), CArchiveException);
}

}  // namespace
