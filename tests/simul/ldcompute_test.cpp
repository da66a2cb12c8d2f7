// The LD pair loop over a scripted pair estimator: which pairs are estimated (the next
// ldDepth markers of the same chromosome), the cells of pairs across chromosomes, short last
// rows, a stop and its resume, the P-value floor, the depth change; r² by hand in coupling
// and repulsion; the cells of the results codes.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "simul/ldcompute.h"
#include "simul/markersetdoc.h"

namespace {

using namespace orv;

using Pair = std::pair<size_t, size_t>;

// Markers M0..M(n-1) on the given chromosomes, in run order.
void AddMarkers(CMarkerSetDoc& doc, const std::vector<std::string>& chromosomes) {
    for (size_t k = 0; k < chromosomes.size(); ++k) {
        auto m = std::make_unique<CMarker>();
        m->m_nCode = static_cast<int32_t>(k + 1);
        m->m_strName = "M" + std::to_string(k);
        m->m_strSecondName = chromosomes[k];
        doc.markerList.push_back(std::move(m));
    }
}

// Answers every pair with fixed values; stops (code 1) at the calls listed.
struct Script : ILdPairEstimator {
    std::vector<Pair> calls;
    std::vector<size_t> stopAt;  // 0-based call numbers
    LdPairResult answer{0, -0.5, 0.2, 0.3, -10.0, -10.0 - 3.841459 / 2};
    LdPairResult Estimate(size_t first, size_t second) override {
        const size_t call = calls.size();
        calls.push_back({first, second});
        LdPairResult r = answer;
        for (size_t s : stopAt)
            if (s == call) r.code = 1;
        return r;
    }
};

// |D'| 0.5; 2 (lnL1 - lnL0) = 3.841459, the 5 % point of chi-square with 1 df; r² of
// D' = -0.5 at p 0.2, q 0.3: D = -0.5 min(0.06, 0.56) = -0.03, r² = 0.0009 / (0.16 x 0.21).
constexpr double kEstP = 0.05;
constexpr double kEstR2 = 0.0009 / 0.0336;

struct Expected {
    size_t row, column;
    double dPrime, p, r2;
};

void ExpectCells(const CMarkerSetDoc& doc, const std::vector<Expected>& cells) {
    for (const Expected& e : cells) {
        SCOPED_TRACE("row " + std::to_string(e.row) + " column " + std::to_string(e.column));
        EXPECT_NEAR(doc.ldDPrime[e.row][e.column], e.dPrime, 1e-6);
        // The P-values come from the program's chi-square table, good to about 1e-3 relative.
        EXPECT_NEAR(doc.ldPValue[e.row][e.column], e.p, e.p * 1e-3);
        EXPECT_NEAR(doc.ldRSquare[e.row][e.column], e.r2, 1e-6);
    }
}

class LdCompute : public ::testing::Test {
protected:
    void SetUp() override {
        // Markers 0-3 on "1", 4-6 on "2"; depth 3: six rows.
        AddMarkers(doc, {"1", "1", "1", "1", "2", "2", "2"});
        ASSERT_TRUE(ApplyLdDepth(doc, 3, nullptr));
    }
    CMarkerSetDoc doc;
    MessageBoxRecorder boxes;
};

const std::vector<Pair> kAllPairs = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}};

TEST_F(LdCompute, PairsOfOneChromosomeUpToTheDepthAndShortLastRows) {
    Script script;
    std::vector<int32_t> rowsDone;
    int32_t upper = -1;
    LdLoopHooks hooks;
    hooks.onRange = [&](int32_t u) { upper = u; };
    hooks.onRowDone = [&](int32_t r) { rowsDone.push_back(r); };
    const LdOutcome out = RunLdPairs(doc, script, hooks);
    EXPECT_FALSE(out.stopped);
    EXPECT_EQ(out.rowsDone, 6);
    EXPECT_EQ(out.nextRowDone, 0);
    EXPECT_EQ(upper, 18);
    EXPECT_EQ(rowsDone, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(script.calls, kAllPairs);
    const double U = kLdUnknown;
    ExpectCells(doc, {
                         // Row 0 estimated.
                         {0, 0, 0.5, kEstP, kEstR2},
                         {0, 1, 0.5, kEstP, kEstR2},
                         {0, 2, 0.5, kEstP, kEstR2},
                         // Row 1: marker 4 is on "2".
                         {1, 2, 0, 1, 0},
                         // Row 2: markers 4 and 5 are on "2".
                         {2, 0, 0.5, kEstP, kEstR2},
                         {2, 1, 0, 1, 0},
                         {2, 2, 0, 1, 0},
                         // Row 3 holds (3,4) (3,5) (3,6) without a run.
                         {3, 0, 0, 1, 0},
                         {3, 1, 0, 1, 0},
                         {3, 2, 0, 1, 0},
                         // The last rows are shorter: row 4 two cells, row 5 one.
                         {4, 1, 0.5, kEstP, kEstR2},
                         {4, 2, U, U, U},
                         {5, 0, 0.5, kEstP, kEstR2},
                         {5, 1, U, U, U},
                     });
    ApplyLdOutcome(doc, out);
    EXPECT_TRUE(LdTablesComplete(doc));
    // Complete tables: a further run estimates nothing.
    Script again;
    RunLdPairs(doc, again);
    EXPECT_TRUE(again.calls.empty());
}

TEST_F(LdCompute, AStoppedPairIsWhereTheNextRunResumes) {
    struct Case {
        const char* name;
        size_t stopCall;  // the call that is stopped
        int32_t row, next;
    };
    const std::vector<Case> cases = {
        {"first pair", 0, 0, 0},
        {"row 1 pair 1", 4, 1, 1},
        {"row 2 first pair", 5, 2, 0},
        {"last pair", 8, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkerSetDoc d;
        AddMarkers(d, {"1", "1", "1", "1", "2", "2", "2"});
        ASSERT_TRUE(ApplyLdDepth(d, 3, nullptr));
        Script first;
        first.stopAt = {c.stopCall};
        const LdOutcome out = RunLdPairs(d, first);
        EXPECT_TRUE(out.stopped);
        EXPECT_EQ(out.rowsDone, c.row);
        EXPECT_EQ(out.nextRowDone, c.next);
        ApplyLdOutcome(d, out);
        EXPECT_FALSE(LdTablesComplete(d));
        Script second;
        second.answer.dPrime = 1.0;
        const LdOutcome done = RunLdPairs(d, second);
        EXPECT_FALSE(done.stopped);
        // The stopped pair is estimated first, then the rest, each pair once over both runs.
        std::vector<Pair> both(first.calls.begin(), first.calls.end() - 1);
        both.insert(both.end(), second.calls.begin(), second.calls.end());
        EXPECT_EQ(both, kAllPairs);
        EXPECT_EQ(second.calls.front(), kAllPairs[c.stopCall]);
        // Cells of the first run stay; the resumed pair got the second run's |D'|.
        if (c.stopCall > 0) {
            EXPECT_FLOAT_EQ(d.ldDPrime[0][0], 0.5f);
        }
        const Pair resumed = kAllPairs[c.stopCall];
        EXPECT_FLOAT_EQ(d.ldDPrime[resumed.first][resumed.second - resumed.first - 1], 1.0f);
    }
}

TEST_F(LdCompute, TheStopWordEndsBeforeTheNextEstimatedPair) {
    std::atomic<int32_t> stop{0};
    Script script;
    LdLoopHooks hooks;
    hooks.stop = &stop;
    hooks.onRowDone = [&](int32_t rows) {
        if (rows == 2) stop.store(1);
    };
    const LdOutcome out = RunLdPairs(doc, script, hooks);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.rowsDone, 2);
    EXPECT_EQ(out.nextRowDone, 0);
    EXPECT_EQ(script.calls.size(), 5u);
}

TEST_F(LdCompute, CellsOfTheResultCodes) {
    const float U = kLdUnknown;
    struct Case {
        const char* name;
        LdPairResult r;
        float dPrime, p, r2;
    };
    const std::vector<Case> cases = {
        {"not computable", {2, 0.7, 0.2, 0.3, -1, -5}, U, U, U},
        {"no gain", {0, 0.0, 0.2, 0.3, -7, -7}, 0, 1, 0},
        // chi-square 3.841459 with 1 df is the 5 % point.
        {"5 % point", {0, 1.0, 0.2, 0.3, -10, -10 - 3.841459 / 2}, 1, 0.05f, 0.0196f / 0.0336f},
        // 2 x 30 = 60: P about 1e-14, stored as 1e-7.
        {"floor", {0, -1.0, 0.2, 0.3, -10, -40}, 1, 1e-7f, 0.0036f / 0.0336f},
        {"errors not settled", {3, -1.0, 0.2, 0.3, -10, -40}, 1, 1e-7f, 0.0036f / 0.0336f},
        {"monomorphic", {0, 0.4, 0.0, 0.3, -10, -10}, 0.4f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LdCell cell = LdCellOf(c.r);
        EXPECT_FLOAT_EQ(cell.dPrime, c.dPrime);
        EXPECT_NEAR(cell.pValue, c.p, c.p * 1e-3);
        EXPECT_NEAR(cell.rSquare, c.r2, 1e-6);
    }
}

// r² = D² / (p(1-p) q(1-q)) with D = D' Dmax, worked by hand.
TEST_F(LdCompute, RSquareByHandInCouplingAndRepulsion) {
    struct Case {
        double dPrime, p, q, r2;
    };
    const std::vector<Case> cases = {
        // Coupling: Dmax = min(0.2 x 0.7, 0.8 x 0.3) = 0.14; 0.0196 / 0.0336.
        {1.0, 0.2, 0.3, 0.5833333333},
        // Repulsion: Dmax = min(0.2 x 0.3, 0.8 x 0.7) = 0.06; 0.0036 / 0.0336.
        {-1.0, 0.2, 0.3, 0.1071428571},
        // The first marker's alleles relabelled: p -> 0.8, D' -> -D'.
        {-1.0, 0.8, 0.3, 0.5833333333},
        {1.0, 0.8, 0.3, 0.1071428571},
        {0.5, 0.5, 0.5, 0.25},
        {-0.5, 0.5, 0.5, 0.25},
        {0.0, 0.3, 0.4, 0.0},
        // A monomorphic marker: 0, not 0/0.
        {1.0, 0.0, 0.4, 0.0},
        {-1.0, 0.3, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dPrime) + " " + std::to_string(c.p) + " " + std::to_string(c.q));
        EXPECT_NEAR(LdRSquare(c.dPrime, c.p, c.q), c.r2, 1e-9);
    }
}

TEST_F(LdCompute, ChangingTheDepthAsksAndDiscards) {
    CMarkerSetDoc d;
    AddMarkers(d, {"1", "1", "1", "1", "1", "1", "1"});
    int graphsClosed = 0;
    const auto closeGraphs = [&] { ++graphsClosed; };
    // From no tables: no question.
    ASSERT_TRUE(ApplyLdDepth(d, 5, closeGraphs));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(d.ldDepth, 5);
    ASSERT_EQ(d.ldDPrime.size(), 6u);
    EXPECT_EQ(d.ldDPrime[0].size(), 5u);
    Script script;
    script.stopAt = {7};
    ApplyLdOutcome(d, RunLdPairs(d, script));
    ASSERT_EQ(d.ldRowsDone, 1);
    ASSERT_EQ(d.ldNextRowDone, 2);
    graphsClosed = 0;

    // 5 -> 5 keeps the tables and asks nothing.
    EXPECT_TRUE(ApplyLdDepth(d, 5, closeGraphs));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(graphsClosed, 0);
    EXPECT_EQ(d.ldRowsDone, 1);
    EXPECT_FLOAT_EQ(d.ldDPrime[0][0], 0.5f);

    // 5 -> 3 answered No: nothing changes.
    boxes.Answer(IDNO);
    EXPECT_FALSE(ApplyLdDepth(d, 3, closeGraphs));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, kMsgLdSettingsChange);
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(boxes.Boxes()[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(graphsClosed, 0);
    EXPECT_EQ(d.ldDepth, 5);
    EXPECT_EQ(d.ldRowsDone, 1);
    EXPECT_EQ(d.ldNextRowDone, 2);

    // Yes: the graphs close, the tables start again at the new depth.
    boxes.Answer(IDYES);
    EXPECT_TRUE(ApplyLdDepth(d, 3, closeGraphs));
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(graphsClosed, 1);
    EXPECT_EQ(d.ldDepth, 3);
    EXPECT_EQ(d.ldRowsDone, 0);
    EXPECT_EQ(d.ldNextRowDone, 0);
    ASSERT_EQ(d.ldPValue.size(), 6u);
    EXPECT_EQ(d.ldPValue[0].size(), 3u);
    EXPECT_FLOAT_EQ(d.ldDPrime[0][0], kLdUnknown);
    EXPECT_TRUE(d.IsModified());
}

}  // namespace
