// The records of a serial analysis: their stored bytes, worked out field by field from the
// file layout; the statistics of a simulated sample against direct sums; the search of an
// iteration's results; the statistic channels; and the refusal of hostile counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "serial_fixture.h"

namespace {

using namespace orv;
using namespace orv::serialtest;

// An empty stat is the locus count plus 28 doubles, with no locus entries: 4 + 28 × 8 = 228 bytes.
// Loading into a stat whose mean was preset to 7.0 shows that the load overwrites every field
// rather than leaving earlier values in place.
TEST(SerialRecords, EmptySimulStatIs228Bytes) {
    CSimulStat s;
    const std::vector<uint8_t> bytes = Stored(s);
    EXPECT_EQ(bytes.size(), 228u);
    EXPECT_EQ(bytes, EmptyStat().b);
    CSimulStat back;
    back.mean[1][1] = 7.0;
    ASSERT_TRUE(LoadAll(back, bytes));
    EXPECT_EQ(back.mean[1][1], 0.0);
    EXPECT_EQ(back.nLoci, 0);
}

TEST(SerialRecords, SimulStatWithSixLoci) {
    CSimulStat s;
    s.SetLoci({2, 3, 2, 2, 5, 6});
    s.famCorrel[0] = 0.1;
    s.famCorrel[1] = 0.2;
    s.famCorrel[2] = 0.3;
    s.transmitProb = 0.45;
    s.alleleFreq = 0.6;
    s.homFreq = 0.36;
    s.hetFreq = 0.48;
    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 4; ++c) {
            // The fourth column holds only a variance, so it has no mean to set.
            if (c < 3) s.mean[g][c] = 10 * g + c;
            s.variance[g][c] = 100 + 10 * g + c;
        }
    for (int k = 0; k < 6; ++k) {
        s.locusRecomb[static_cast<size_t>(k)] = 0.01 * k;
        for (size_t a = 0; a < s.locusAlleleFreq[static_cast<size_t>(k)].size(); ++a)
            s.locusAlleleFreq[static_cast<size_t>(k)][a] = k + 0.1 * static_cast<double>(a);
    }

    // The expected bytes are built field by field. They are the locus count, then the three family
    // correlations, transmission probability, allele, homozygote and heterozygote frequencies.
    // Then, for each genotype class, mean and variance pairs for columns 0 to 2, followed by the
    // lone variance of column 3.
    Bytes b;
    b.i32(6).f64(0.1).f64(0.2).f64(0.3).f64(0.45).f64(0.6).f64(0.36).f64(0.48);
    for (int g = 0; g < 3; ++g) {
        for (int c = 0; c < 3; ++c) b.f64(10 * g + c).f64(100 + 10 * g + c);
        b.f64(100 + 10 * g + 3);
    }
    const int alleles[6] = {2, 3, 2, 2, 5, 6};
    for (int k = 0; k < 6; ++k) {
        // Each locus entry is its allele count and recombination fraction, then exactly that many
        // frequencies, so locus 4 adds five doubles and locus 5 adds six.
        b.i32(alleles[k]).f64(0.01 * k);
        for (int a = 0; a < alleles[k]; ++a) b.f64(k + 0.1 * a);
    }
    EXPECT_EQ(Stored(s), b.b);

    CSimulStat back;
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.nLoci, 6);
    EXPECT_EQ(back.nLocusAlleles, (std::vector<int32_t>{2, 3, 2, 2, 5, 6}));
    // The locus 5 frequency for allele 5 is 5 + 0.1 × 5 = 5.5.
    EXPECT_EQ(back.locusAlleleFreq[5][5], 5.5);
    EXPECT_EQ(Stored(back), b.b);
}

// A result stores model id, value count, lnL, auxValue and the values. The label string follows
// only when the archive is flagged as a marker set file.
TEST(SerialRecords, ResultWithAndWithoutLabel) {
    CResult r;
    r.modelId = 7;
    r.SetValues({0.5, kMissingDouble});
    r.lnL = -12.5;
    r.auxValue = -13.0;
    r.label = "A1";
    Bytes sim;
    sim.i32(7).i32(2).f64(-12.5).f64(-13.0).f64(0.5).f64(kMissingDouble);
    EXPECT_EQ(Stored(r), sim.b);  // no label in a .sim file

    Bytes set = sim;
    set.str("A1");
    std::vector<uint8_t> out;
    {
        CArchive ar(out);
        ar.SetMarkerSetFile(true);
        r.Serialize(ar);
    }
    EXPECT_EQ(out, set.b);

    CResult back;
    CArchive in(set.b.data(), set.b.size());
    in.SetMarkerSetFile(true);
    back.Serialize(in);
    // No bytes left over shows that reading with the flag set consumes the trailing label exactly.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.label, "A1");
    EXPECT_EQ(back.values, (std::vector<double>{0.5, kMissingDouble}));
}

// Before version 4 an iteration has no trait count. Loading sets nTraits to 1 even though it was
// preset to 2, and leaves no second stat.
TEST(SerialRecords, IterationOfVersion3HasNoTraitCount) {
    Bytes b;
    b.i32(0);  // nResults; no nTraits before version 4
    Append(b, EmptyStat());
    b.u16(0);  // no results
    CIteration it;
    it.nTraits = 2;
    ASSERT_TRUE(LoadAll(it, b.b, 3));
    EXPECT_EQ(it.nTraits, 1);
    EXPECT_FALSE(it.stat2);
    // Read as version 4, the same bytes are too short: the trait count eats the stat.
    CIteration v4;
    // Read as version 4, the four bytes after nResults are taken as the trait count. Every later
    // field shifts by four, and the load throws.
    EXPECT_THROW(LoadAll(v4, b.b, 4), CArchiveException);
}

TEST(SerialRecords, IterationOfVersion4WithTwoTraits) {
    RegisterSerialClasses();
    CIteration it;
    it.nTraits = 2;
    it.stat2 = std::make_unique<CSimulStat>();
    it.stat2->hetFreq = 0.5;
    auto r = std::make_unique<CResult>();
    r->modelId = 3;
    r->lnL = -1.0;
    r->auxValue = -2.0;
    it.AddResult(std::move(r));

    Bytes b;
    // The fields are nResults 1 and nTraits 2, then the first stat, then the u16 result count
    // followed by the class tag and the result's fields. The second stat comes last.
    b.i32(1).i32(2);
    Append(b, EmptyStat());
    b.u16(1).newClass("CResult").i32(3).i32(0).f64(-1.0).f64(-2.0);
    Bytes second = EmptyStat();
    // hetFreq is the seventh double.
    Bytes het;
    het.f64(0.5);
    // The offset 52 skips the 4-byte locus count and six doubles (three correlations,
    // transmission, allele and homozygote frequencies) to land on hetFreq.
    std::copy(het.b.begin(), het.b.end(), second.b.begin() + 4 + 6 * 8);
    Append(b, second);
    EXPECT_EQ(Stored(it), b.b);

    CIteration back;
    // Read as version 8, these bytes load the same fields as when they were written.
    ASSERT_TRUE(LoadAll(back, b.b, 8));
    EXPECT_EQ(back.nTraits, 2);
    ASSERT_TRUE(back.stat2);
    EXPECT_EQ(back.stat2->hetFreq, 0.5);
    ASSERT_EQ(back.results.size(), 1u);
    EXPECT_EQ(back.results[0]->modelId, 3);
}

TEST(SerialRecords, ComputeAgainstDirectSums) {
    // Genotype class 0: sex 1 {1..6}, sex 2 {10, 14} (sizes 6:2, weights 3:1).
    // Class 1: sex 1 {2, 4, 6}, sex 2 {5} (a sex group of one: no variance).
    // Class 2: nobody.
    const int32_t founders[3] = {10, 20, 10};
    // The sums follow from the listed values. For class 0 sex 1, 1..6 sums to 21 with squares 91;
    // for sex 2, 10 + 14 = 24 and 100 + 196 = 296. For class 1, 2 + 4 + 6 = 12 with squares 56,
    // and the single 5 gives 5 and 25.
    const double sums[3][2] = {{21, 24}, {12, 5}, {0, 0}};
    const double sumSq[3][2] = {{91, 296}, {56, 25}, {0, 0}};
    const int32_t counts[3][2] = {{6, 2}, {3, 1}, {0, 0}};
    CSimulStat s;
    s.Compute(founders, sums, sumSq, counts);
    // With 40 founders the values trace as (2 × 10 + 20) / 80 = 0.5, 10 / 40 = 0.25 and 20 / 40 =
    // 0.5.
    EXPECT_DOUBLE_EQ(s.alleleFreq, 0.5);
    EXPECT_DOUBLE_EQ(s.homFreq, 0.25);
    EXPECT_DOUBLE_EQ(s.hetFreq, 0.5);

    // Class 0 directly: all eight values have mean 45/8; variance from squared deviations.
    const double all[8] = {1, 2, 3, 4, 5, 6, 10, 14};
    double m = 0, ss = 0;
    for (double v : all) m += v / 8;
    for (double v : all) ss += (v - m) * (v - m);
    EXPECT_DOUBLE_EQ(s.mean[0][0], m);
    EXPECT_DOUBLE_EQ(s.variance[0][0], ss / 7);
    EXPECT_DOUBLE_EQ(s.mean[0][1], 3.5);
    // For sex 1, (91 − 21² / 6) / 5 = 17.5 / 5 = 3.5. For sex 2, (296 − 24² / 2) / 1 = 8.
    EXPECT_DOUBLE_EQ(s.variance[0][1], 3.5);  // 17.5 / 5
    EXPECT_DOUBLE_EQ(s.mean[0][2], 12.0);
    EXPECT_DOUBLE_EQ(s.variance[0][2], 8.0);
    EXPECT_DOUBLE_EQ(s.variance[0][3], (6 * 3.5 + 2 * 8.0) / 8);  // sizes, not n - 1

    EXPECT_DOUBLE_EQ(s.mean[1][1], 4.0);
    // For class 1 sex 1 the mean is 12 / 3 = 4 and the variance is (56 − 48) / 2 = 4.
    EXPECT_DOUBLE_EQ(s.variance[1][1], 4.0);
    EXPECT_DOUBLE_EQ(s.mean[1][2], 5.0);
    // One member: no variance, and so no pooled variance; an empty class has nothing.
    EXPECT_EQ(s.variance[1][2], kMissingDouble);
    EXPECT_EQ(s.variance[1][3], kMissingDouble);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s.mean[2][c], kMissingDouble) << c;
        EXPECT_EQ(s.variance[2][c], kMissingDouble) << c;
    }

    const int32_t none[3] = {0, 0, 0};
    // With no founders there is nothing to divide by, so the allele frequency is missing rather
    // than a division by zero.
    s.Compute(none, sums, sumSq, counts);
    EXPECT_EQ(s.alleleFreq, kMissingDouble);
}

// Two results are pushed straight into the list, so nResults stays 3 while the list holds 5. A
// plain search stops at nResults. A search given a previous result continues from it to the end of
// the whole list.
TEST(SerialRecords, FindResultWalksWithAfterAndHonoursTheCount) {
    CIteration it;
    auto add = [&](int32_t model) {
        auto r = std::make_unique<CResult>();
        r->modelId = model;
        it.AddResult(std::move(r));
    };
    add(1);
    add(2);
    add(1);
    // Two results in the list beyond nResults (3).
    for (int32_t model : {1, 5}) {
        auto r = std::make_unique<CResult>();
        r->modelId = model;
        it.results.push_back(std::move(r));
    }
    ASSERT_EQ(it.nResults, 3);
    EXPECT_EQ(it.FindResult(1), it.results[0].get());
    EXPECT_EQ(it.FindResult(2), it.results[1].get());
    EXPECT_EQ(it.FindResult(5), nullptr);  // beyond nResults
    EXPECT_EQ(it.FindResult(1, it.results[0].get()), it.results[2].get());
    EXPECT_EQ(it.FindResult(1, it.results[2].get()), it.results[3].get());  // to the end of the list
    EXPECT_EQ(it.FindResult(1, it.results[3].get()), nullptr);
    // FindResultAt searches from the given index: index 3 holds model 1, and from index 4 only
    // model 5 remains.
    EXPECT_EQ(it.FindResultAt(1, 3), it.results[3].get());
    EXPECT_EQ(it.FindResultAt(1, 4), nullptr);
    EXPECT_EQ(it.FindResult(9), nullptr);
}

TEST(SerialRecords, SeanceCountsAndClears) {
    RegisterSerialClasses();
    CSeance s;
    s.name = "Run";
    s.level = 0.01;
    // AddIteration returns the new iteration count.
    EXPECT_EQ(s.AddIteration(std::make_unique<CIteration>()), 1);
    s.obligStats.push_back(std::make_unique<CObligStat>(1000, 1));
    s.obligStats.push_back(std::make_unique<CObligStat>(4, 3));
    EXPECT_EQ(s.FindObligStat(4), s.obligStats[1].get());
    EXPECT_EQ(s.FindObligStat(5), nullptr);

    Bytes b;
    b.i32(1).str("Run").f64(0.01).u16(1).newClass("CIteration").i32(0).i32(1);
    Append(b, EmptyStat());
    b.u16(0);
    // The first oblig stat is written as its value, a zero field, the counter count 1 and that one
    // counter.
    b.u16(2).newClass("CObligStat").i32(1000).i32(0).i32(1).i32(0);
    b.u16(0x8003).i32(4).i32(0).i32(3).ints({0, 0, 0});  // class 3 (CIteration 1, object 2)
    EXPECT_EQ(Stored(s), b.b);

    CSeance back;
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.nIterations, 1);
    EXPECT_EQ(back.obligStats[1]->counts.size(), 3u);

    // Clearing drops the oblig stats along with the iterations and puts the level back to 0.05.
    s.ClearIterations();
    EXPECT_EQ(s.nIterations, 0);
    EXPECT_TRUE(s.iterations.empty());
    EXPECT_TRUE(s.obligStats.empty());
    EXPECT_EQ(s.level, 0.05);
}

TEST(SerialRecords, StatisticChannels) {
    CIteration it;
    CSimulStat& s = it.stat;
    s.SetLoci({2, 2, 6, 2, 2, 2});
    s.mean[2][1] = 1.5;       // channel 5: mean[c % 3][c / 3]
    s.variance[1][2] = 2.5;   // channel 9 + 1 + 3 * 2 = 16
    s.locusRecomb[3] = 0.25;  // channel 20
    s.locusAlleleFreq[2][5] = 0.125;
    s.locusAlleleFreq[0][1] = 0.75;  // channel 24
    s.transmitProb = 0.4;
    s.famCorrel[1] = 0.3;
    s.hetFreq = 0.2;
    s.variance[2][3] = 9.0;
    // The allele-frequency cases fit channel 23 + 6k + a for allele a of locus k. For example,
    // locus 2 allele 5 is 40, locus 0 allele 1 is 24, and locus 3 allele 4 is 45. Channel 29 reads
    // 0.0 because that frequency exists but was never set.
    const struct {
        int32_t channel;
        double value;
    } cases[] = {{5, 1.5},   {16, 2.5},  {20, 0.25}, {40, 0.125},
                 {24, 0.75}, {53, 0.4},  {55, 0.3},  {59, 0.2},
                 {62, 9.0},  {29, 0.0},  // locus 1, allele 0
                 {45, kMissingDouble},   // locus 3 has no allele 4
                 {63, kMissingDouble},   {-1, kMissingDouble}};
    for (const auto& c : cases) EXPECT_EQ(GetIterationStatistic(c.channel, &it, 0), c.value) << c.channel;
    // Channel 40 is allele 5 of locus 2 only when that locus has six alleles.
    s.SetLoci({2, 2, 5, 2, 2, 2});
    EXPECT_EQ(GetIterationStatistic(40, &it, 0), kMissingDouble);
    // The second sample of an iteration with one trait, and no iteration.
    EXPECT_EQ(GetIterationStatistic(5, &it, 1), kMissingDouble);
    EXPECT_EQ(GetIterationStatistic(5, nullptr, 0), kMissingDouble);
    it.stat2 = std::make_unique<CSimulStat>();
    it.stat2->mean[2][1] = 4.0;
    EXPECT_EQ(GetIterationStatistic(5, &it, 1), 4.0);
}

TEST(SerialRecords, HostileCountsAreRefused) {
    RegisterSerialClasses();
    auto stat = [](int32_t loci) {
        Bytes b;
        b.i32(loci);
        for (int i = 0; i < 28; ++i) b.f64(0);
        // Eight locus entries with zero alleles are more than seven loci need, so seven loci are
        // refused for the count's range, not for running out of bytes.
        for (int k = 0; k < 8; ++k) b.i32(0).f64(0);
        return b.b;
    };
    auto result = [](int32_t n) {
        Bytes b;
        b.i32(1).i32(n).f64(0).f64(0).f64(1).f64(2);
        return b.b;
    };
    auto oblig = [](int32_t values, int32_t counts) {
        Bytes b;
        // Four counters follow the header, so a count of 5 runs past the end while 4 fits exactly.
        b.i32(1).i32(values).i32(counts).ints({0, 0, 0, 0});
        return b.b;
    };
    auto iteration = [](int32_t traits) {
        Bytes b;
        // Each iteration carries two stats, so the bytes suit two traits. Three and zero are
        // refused on the count alone.
        b.i32(0).i32(traits);
        Append(b, EmptyStat());
        b.u16(0);
        Append(b, EmptyStat());
        return b.b;
    };
    struct Case {
        const char* what;
        std::function<bool()> load;
    };
    const Case bad[] = {
        {"seven loci", [&] { CSimulStat s; return LoadAll(s, stat(7)); }},
        {"negative loci", [&] { CSimulStat s; return LoadAll(s, stat(-1)); }},
        {"values beyond the file", [&] { CResult r; return LoadAll(r, result(3)); }},
        {"negative values", [&] { CResult r; return LoadAll(r, result(-2)); }},
        {"a huge value count", [&] { CResult r; return LoadAll(r, result(0x40000000)); }},
        {"counters beyond the file", [&] { CObligStat o; return LoadAll(o, oblig(0, 5)); }},
        {"negative counters", [&] { CObligStat o; return LoadAll(o, oblig(0, -1)); }},
        {"three traits", [&] { CIteration i; return LoadAll(i, iteration(3)); }},
        {"no trait", [&] { CIteration i; return LoadAll(i, iteration(0)); }},
    };
    for (const Case& c : bad) EXPECT_THROW(c.load(), CArchiveException) << c.what;
    // The in-range counterparts load.
    CSimulStat six;
    // Six loci read six of the eight entries and leave 24 bytes unread. The check here is only
    // that no exception is thrown.
    EXPECT_NO_THROW(LoadAll(six, stat(6)));
    CResult two;
    EXPECT_TRUE(LoadAll(two, result(2)));
    CObligStat four;
    EXPECT_TRUE(LoadAll(four, oblig(0, 4)));
    CIteration twoTraits;
    // With two traits the second appended stat is read as stat2, using the bytes exactly.
    EXPECT_TRUE(LoadAll(twoTraits, iteration(2)));
}

}  // namespace
