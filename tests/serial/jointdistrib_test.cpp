// Joint distributions: the four-iteration example worked by hand, the rows against a
// brute-force count on random P tables, the edge cases of the scaled P-values, the
// refusals, cancelling, and the type I error helpers on a seeded random stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "serial/jointdistrib.h"
#include "serial_fixture.h"

namespace {

using namespace orv;
using namespace orv::serialtest;

// Iterations whose model "T" (id 1) records one P-value per test.
void AddPValues(SerialDoc& doc, const std::vector<std::vector<double>>& table) {
    // An empty table gives a model with zero tests. Otherwise the first row's width sets the test
    // count, so every row is expected to be that wide.
    int32_t tests = table.empty() ? 0 : static_cast<int32_t>(table[0].size());
    doc.models.push_back({"T", 1, 0, tests, 1, {}});
    // Each row becomes one iteration, in table order, so the iteration index stored in a joint row
    // equals the row's index in the table.
    for (const auto& row : table) doc.AddIteration({{1, -1.0, row}});
}

std::unique_ptr<CJointDistrib> Joint(int32_t tests) {
    auto j = std::make_unique<CJointDistrib>();
    j->name = "J";
    // Formula k reads the k-th P-value of model T, so formula order is test order.
    for (int32_t k = 1; k <= tests; ++k) j->formulas.push_back(std::make_unique<CMathForm>("[T." + std::to_string(k) + "]"));
    return j;
}

class JointDistribTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scaled by N = 4 these are (1,2), (2,1), (3,3) and (4,2), the vectors worked by hand in
        // FourIterationExample.
        AddPValues(doc, {{0.25, 0.5}, {0.5, 0.25}, {0.75, 0.75}, {1.0, 0.5}});
        joint = Joint(2);
    }
    SerialDoc doc;
    std::unique_ptr<CJointDistrib> joint;
    MessageBoxRecorder boxes;
};

TEST_F(JointDistribTest, FourIterationExample) {
    // The second argument is the iteration count N that scales each P-value to trunc(N × p).
    // Initialize returns 1 when the rows are built and 0 when it refuses or is cancelled.
    ASSERT_EQ(joint->Initialize(&doc, 4), 1);
    EXPECT_EQ(joint->nTests, 2);
    EXPECT_EQ(joint->Rows(), 4);
    // Rows sorted by their smallest P-value (stable): iterations 0, 1, 3, 2.
    // Layout: sorted P (2), iteration, asymmetric score, symmetric score, their counts,
    // P in test order (2).
    const std::vector<std::vector<int32_t>> expected = {
        {1, 2, 0, 1, 2, 2, 2, 1, 2},
        {1, 2, 1, 1, 2, 2, 2, 2, 1},
        {2, 4, 3, 3, 3, 4, 4, 4, 2},
        {3, 3, 2, 3, 3, 4, 4, 3, 3},
    };
    // Asymmetric scores count rows whose P-vector in test order is componentwise at most this
    // one's, the row itself included: (4,2) covers (1,2), (2,1) and itself, giving 3. Symmetric
    // scores compare the sorted vectors, so (1,2) and (2,1) tie at 2.
    EXPECT_EQ(joint->rows, expected);

    const double observed[2] = {0.5, 0.25};
    int32_t out[3] = {-1, -1, -1};
    // The return value is the symmetric count, out[0] the symmetric score, out[1] the asymmetric
    // score and out[2] the asymmetric count. Here (0.5, 0.25) scales to (2,1), sorted (1,2).
    EXPECT_EQ(joint->ComputeJointP(2, observed, out), 2);
    EXPECT_EQ(out[0], 2);  // symmetric score: the first two rows
    EXPECT_EQ(out[1], 1);  // asymmetric score: only the row (2, 1)
    EXPECT_EQ(out[2], 2);
    // A vector between the scores: the largest count of a lower score.
    const double mid[2] = {0.5, 1.0};  // scaled (2, 4): symmetric 3, asymmetric 2
    // Sorted (2,4) covers rows 0, 1 and iteration 3's (2,4), but not (3,3). The count of symmetric
    // score 3 is 4.
    EXPECT_EQ(joint->ComputeJointP(2, mid, out), 4);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 2);  // no row has asymmetric score 2; score 1 counts 2

    // Fewer observed P-values compare the first sorted values only.
    const double one[1] = {0.25};
    // Scaled to (1): the first sorted value is at most 1 in two rows, but only iteration 0 has a
    // first test value of at most 1.
    EXPECT_EQ(joint->ComputeJointP(1, one, out), 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 1);

    // In the first two rows every score and count column is at most trunc(4 × 0.5) = 2. In the
    // other two rows none is.
    EXPECT_EQ(joint->HartWeisCount(0.5), 2);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(JointDistribTest, LongerOrEmptyVectorsAreRefused) {
    ASSERT_EQ(joint->Initialize(&doc, 4), 1);
    const double p[3] = {0.1, 0.2, 0.3};
    int32_t out[3];
    // Three values exceed nTests = 2, and zero values are refused too. Each refusal returns -1
    // with its own box.
    EXPECT_EQ(joint->ComputeJointP(3, p, out), -1);
    EXPECT_EQ(joint->ComputeJointP(0, p, out), -1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error in sequence dimension!", "Error in sequence dimension!"}));
}

TEST_F(JointDistribTest, OneAndNegativeScaleToN) {
    SerialDoc d;
    // Iteration 0 scales 1.0 and -0.5 to N = 3. Iteration 2 scales the missing marker to 3 and 0.0
    // to 0.
    AddPValues(d, {{1.0, -0.5}, {0.5, 0.25}, {kMissingDouble, 0.0}});
    auto j = Joint(2);
    ASSERT_EQ(j->Initialize(&d, 3), 1);
    for (const auto& r : j->rows) {
        // With two tests the P-values in test order start at column 7: two sorted values plus five
        // score columns.
        const std::vector<int32_t> tests(r.begin() + 7, r.end());
        if (r[2] == 0) {
            EXPECT_EQ(tests, (std::vector<int32_t>{3, 3}));
        } else if (r[2] == 2) {
            EXPECT_EQ(tests, (std::vector<int32_t>{3, 0}));
        }
    }
    // Scale is trunc(N × p) inside [0,1): 0.5 gives trunc(1.5) = 1. Values of 1 or above and
    // negative values give N.
    EXPECT_EQ(j->Scale(1.0), 3);
    EXPECT_EQ(j->Scale(-0.1), 3);
    EXPECT_EQ(j->Scale(0.5), 1);
}

TEST_F(JointDistribTest, HartWeisWithOneTest) {
    SerialDoc d;
    AddPValues(d, {{0.25}, {0.5}, {0.75}, {1.0}});
    auto j = Joint(1);
    ASSERT_EQ(j->Initialize(&d, 4), 1);
    EXPECT_EQ(j->HartWeisCount(0.5), 2);  // rows at most trunc(4 x 0.5) = 2
    // trunc(4 × 0.2) = 0 admits no row, while level 1.0 admits all four.
    EXPECT_EQ(j->HartWeisCount(0.2), 0);
    EXPECT_EQ(j->HartWeisCount(1.0), 4);
}

TEST_F(JointDistribTest, RowsAgainstABruteForceCount) {
    std::mt19937 gen(7);
    // P-values are multiples of 1/8, so ties between iterations and exact 1.0 values are common.
    std::uniform_int_distribution<int> eighth(0, 8);
    for (int trial = 0; trial < 5; ++trial) {
        // Trials use N = 9, 13, 17, 21, 25 with n = 1, 2, 3, 1, 2 tests.
        const int32_t N = 9 + trial * 4, n = 1 + trial % 3;
        std::vector<std::vector<double>> table(static_cast<size_t>(N));
        for (auto& row : table)
            for (int32_t k = 0; k < n; ++k) row.push_back(eighth(gen) / 8.0);
        SerialDoc d;
        AddPValues(d, table);
        auto j = Joint(n);
        ASSERT_EQ(j->Initialize(&d, N), 1);

        std::vector<std::vector<int32_t>> s(static_cast<size_t>(N)), sorted(static_cast<size_t>(N));
        for (size_t i = 0; i < s.size(); ++i) {
            // The same scaling as Scale on [0,1]: p = 1.0 gives N itself.
            for (double p : table[i]) s[i].push_back(static_cast<int32_t>(N * p));
            sorted[i] = s[i];
            std::sort(sorted[i].begin(), sorted[i].end());
        }
        // Componentwise at most: the dominance test behind both scores.
        auto below = [&](const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
            for (size_t k = 0; k < a.size(); ++k)
                if (a[k] > b[k]) return false;
            return true;
        };
        std::vector<int32_t> asym(static_cast<size_t>(N)), sym(static_cast<size_t>(N));
        for (size_t g = 0; g < s.size(); ++g)
            for (size_t h = 0; h < s.size(); ++h) {
                // Every iteration dominates itself, so each score is at least 1.
                asym[g] += below(s[h], s[g]);
                sym[g] += below(sorted[h], sorted[g]);
            }
        ASSERT_EQ(j->rows.size(), static_cast<size_t>(N));
        int32_t previous = -1;
        for (const auto& r : j->rows) {
            // Column n holds the iteration index, which picks the brute-force values to compare.
            const size_t i = static_cast<size_t>(r[static_cast<size_t>(n)]);
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " iteration " << i);
            EXPECT_EQ(std::vector<int32_t>(r.begin(), r.begin() + n), sorted[i]);
            // Past the n sorted values, the index, two scores and two counts come the scaled
            // P-values in test order.
            EXPECT_EQ(std::vector<int32_t>(r.begin() + n + 5, r.end()), s[i]);
            EXPECT_EQ(r[static_cast<size_t>(n) + 1], asym[i]);
            EXPECT_EQ(r[static_cast<size_t>(n) + 2], sym[i]);
            // A count is the number of iterations whose score is at most this row's, ties
            // included.
            EXPECT_EQ(r[static_cast<size_t>(n) + 3], std::count_if(asym.begin(), asym.end(), [&](int32_t x) { return x <= asym[i]; }));
            EXPECT_EQ(r[static_cast<size_t>(n) + 4], std::count_if(sym.begin(), sym.end(), [&](int32_t x) { return x <= sym[i]; }));
            // Rows are non-decreasing in their smallest scaled P-value; the order within ties is
            // not checked here.
            EXPECT_LE(previous, r[0]);
            previous = r[0];
        }
        // The observed vector of every iteration finds its own row's scores.
        for (size_t i = 0; i < table.size(); ++i) {
            int32_t out[3];
            // Raw P-values go in, so ComputeJointP must scale them exactly as Initialize did to
            // land on the same scores.
            const int32_t symCount = j->ComputeJointP(n, table[i].data(), out);
            EXPECT_EQ(out[0], sym[i]);
            EXPECT_EQ(out[1], asym[i]);
            EXPECT_EQ(symCount, std::count_if(sym.begin(), sym.end(), [&](int32_t x) { return x <= sym[i]; }));
        }
    }
}

TEST_F(JointDistribTest, FormulaErrorsAreReportedWithTheirLabels) {
    const struct {
        std::vector<std::string> texts;
        std::vector<std::string> messages;
    } cases[] = {
        {{"[T.1]", ""}, {"Error in Joint Distribution <J> parametr 1 - empty formula !"}},
        {{"[T.7]", "[T.1]"},
         {"Parameter number is greater then count of parameters for model <T> !", "Error in StatValue <J> parametr 0 formula !"}},
        {{"\"text\"", "[T.1]"}, {"Error wrong expression type of parametr 0 !"}},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        // A fresh object per case keeps formulas from piling up across cases.
        CJointDistrib j;
        j.name = "J";
        for (const auto& t : c.texts) j.formulas.push_back(std::make_unique<CMathForm>(t));
        // Every failing case returns 0 and leaves mode at -1.
        EXPECT_EQ(j.Initialize(&doc, 4), 0);
        EXPECT_EQ(j.mode, -1);
        EXPECT_EQ(boxes.Texts(), c.messages);
    }
    // A run never feeds a joint distribution.
    EXPECT_EQ(joint->Compile(&doc), 0);
    EXPECT_EQ(joint->mode, -1);
}

// Cancels once the build reaches a given position of a given stage.
class CancelAt : public CJointProgress {
public:
    // m_cancel refers to the caller's flag, which must outlive this object.
    CancelAt(std::string stage, int32_t pos, std::atomic<int32_t>& cancel) : m_stage(std::move(stage)), m_pos(pos), m_cancel(cancel) {}
    void SetStage(const std::string& s) override {
        current = s;
        stages.push_back(s);
    }
    void SetRange(int32_t, int32_t upper) override { range = upper; }
    void SetPos(int32_t p) override {
        // Raising the shared flag here is what Initialize polls to stop.
        if (current == m_stage && p == m_pos) m_cancel = 1;
    }
    std::string current;
    std::vector<std::string> stages;
    int32_t range = -1;

private:
    std::string m_stage;
    int32_t m_pos;
    std::atomic<int32_t>& m_cancel;
};

TEST_F(JointDistribTest, CancelMidBuildReturnsZero) {
    // Each stage is cancelled at position 1 of its range.
    for (const char* stage : {"Memory allocation", "Probability region 1", "Probability region 2"}) {
        std::atomic<int32_t> cancel{0};
        CancelAt progress(stage, 1, cancel);
        EXPECT_EQ(joint->Initialize(&doc, 4, {&progress, &cancel}), 0) << stage;
        // The last stage reported is the cancelled one, so no later stage starts. The range upper
        // bound is N = 4.
        EXPECT_EQ(progress.stages.back(), stage);
        EXPECT_EQ(progress.range, 4);
    }
    // Without a cancel the stages run in order.
    std::atomic<int32_t> cancel{0};
    // No stage is named "none", so this progress never cancels.
    CancelAt progress("none", 0, cancel);
    EXPECT_EQ(joint->Initialize(&doc, 4, {&progress, &cancel}), 1);
    EXPECT_EQ(progress.stages, (std::vector<std::string>{"Memory allocation", "Probability region 1", "Local sorting",
                                                          "Global sorting", "Probability region 2", "Computing P-values"}));
    // Cancelled before it starts.
    cancel = 1;
    // A null progress pointer is accepted. A flag already raised stops the build before any work,
    // returning 0.
    EXPECT_EQ(joint->Initialize(&doc, 4, {nullptr, &cancel}), 0);
}

TEST_F(JointDistribTest, StoredWithoutRows) {
    RegisterSerialClasses();
    ASSERT_EQ(joint->Initialize(&doc, 4), 1);
    joint->initialised = 1;
    Bytes b;
    // The expected bytes hold the header fields and the two formulas only. The rows are not stored
    // and must be rebuilt by Initialize.
    b.i32(0).str("J").i32(4).i32(2).u16(2).newClass("CMathForm").str("[T.1]").u16(0x8001).str("[T.2]");
    EXPECT_EQ(Stored(*joint), b.b);
    CJointDistrib back;
    ASSERT_TRUE(LoadAll(back, b.b));
    EXPECT_EQ(back.Rows(), 4);
    EXPECT_EQ(back.nTests, 2);
    // A loaded object keeps the counts but has no rows and is marked uninitialised.
    EXPECT_EQ(back.initialised, 0);
    EXPECT_TRUE(back.rows.empty());
    ASSERT_EQ(back.formulas.size(), 2u);
    // More tests than formulas is refused.
    Bytes bad;
    // Same bytes with the test count raised to 3 against two formulas.
    bad.i32(0).str("J").i32(4).i32(3).u16(2).newClass("CMathForm").str("[T.1]").u16(0x8001).str("[T.2]");
    CJointDistrib refused;
    EXPECT_THROW(LoadAll(refused, bad.b), CArchiveException);
}

TEST_F(JointDistribTest, ConservativePAndCountBelow) {
    ASSERT_EQ(joint->Initialize(&doc, 4), 1);
    CJointDistERType1 e;
    e.name = "E";
    e.formulas.push_back(std::make_unique<CMathForm>("[T.1]"));
    e.formulas.push_back(std::make_unique<CMathForm>("[T.2]"));
    ASSERT_EQ(e.Initialize(&doc, 4), 1);
    EXPECT_EQ(e.nTests, 2);
    EXPECT_TRUE(e.rows.empty());
    // Against the same N = 4 the result equals the joint rows' symmetric counts 2, 2, 4, 4. With 8
    // as the last argument each is halved.
    EXPECT_EQ(e.ComputeConservativeP(*joint, 4, 4), (std::vector<int32_t>{2, 2, 4, 4}));
    EXPECT_EQ(e.ComputeConservativeP(*joint, 4, 8), (std::vector<int32_t>{1, 1, 2, 2}));
    e.nDistrib = 1;
    // One file with the four values 2, 2, 4, 4, followed by an empty entry.
    e.rows = {{2, 2, 4, 4}, {}};
    const float levels[2] = {0.5f, 0.75f};
    int32_t counts[2] = {-1, -1};
    e.CountBelow(4, 2, levels, counts, 0);
    // The comparison is strict: the 2s (2/4 = 0.5) are not below 0.5 but are below 0.75, giving 0
    // and 2.
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 2);
}

TEST_F(JointDistribTest, RandomPDrawsFromFilesWithCounts) {
    CJointDistERType1 e;
    e.nDistrib = 3;
    // nDistrib 3 draws among entries 0 to 2; entry 1 is empty.
    e.rows = {{10, 11, 12, 13, 14, 15}, {}, {20, 21, 22, 23, 24, 25}, {}};
    CrtSrand(42);
    const std::vector<int32_t> got = e.ComputeRandomP(6);
    // The same draws by the C runtime's recurrence; file 1 has no counts and is drawn again.
    uint32_t state = 42;
    std::vector<int32_t> expected;
    for (int i = 0; i < 6; ++i) {
        int32_t k;
        do {
            state = state * 214013u + 2531011u;
            // A draw r of 32767 gives k = 3, which is folded back to the last file.
            k = static_cast<int32_t>((state >> 16) & 0x7FFF) * 3 / 32767;
            if (k == 3) k = 2;
        } while (k == 1);
        // Each position i takes the i-th value of the file drawn for it.
        expected.push_back(e.rows[static_cast<size_t>(k)][static_cast<size_t>(i)]);
    }
    EXPECT_EQ(got, expected);

    // No file with counts: no result and no draw.
    CJointDistERType1 none;
    none.nDistrib = 2;
    // With every entry empty, ComputeRandomP returns at once.
    none.rows = {{}, {}, {}};
    CrtSrand(42);
    EXPECT_TRUE(none.ComputeRandomP(6).empty());
    state = 42 * 214013u + 2531011u;
    // The generator was not advanced: the next value is the first one after seeding with 42.
    EXPECT_EQ(CrtRand(), static_cast<int>((state >> 16) & 0x7FFF));
}

}  // namespace
