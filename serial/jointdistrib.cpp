#include "serial/jointdistrib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"

namespace orv {

IMPLEMENT_SERIAL(CJointDistrib, CStatValue, 0)
IMPLEMENT_SERIAL(CJointDistERType1, CJointDistrib, 0)

namespace {

void Report(const std::string& text) { MessageBox(text, std::string(), MB_OK); }

// Clamps to the int32 range before the cast, which is undefined outside it; a NaN fails the first
// test and gives the minimum.
int32_t Truncate(double v) {
    if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

CJointDistrib::CJointDistrib() { formulas.clear(); }

int32_t CJointDistrib::Compile(CVesku1Doc*) {
    mode = kInvalid;
    return 0;
}

// With N = 1000, P = 0.0234 gives 23. P = -0.5 counts as 1 and gives 1000.
int32_t CJointDistrib::Scale(double P) const {
    if (P < 0.0 || IsMissing(P) || std::isnan(P)) P = 1.0;
    return Truncate(static_cast<double>(nSeen) * P);
}

// Gives one value per formula, in formula order. A formula with no compiled root counts as P = 1,
// so the vector always has formulas.size() entries.
std::vector<double> CJointDistrib::RowPValues(int32_t row) const {
    std::vector<double> p;
    for (const auto& f : formulas) {
        CMathNode* root = f ? f->GetRoot() : nullptr;
        double v = 1.0;
        if (root != nullptr && !root->IsMissing(row)) v = root->GetDouble(row);
        if (v < 0.0 || IsMissing(v)) v = 1.0;
        p.push_back(v);
    }
    return p;
}

// A row outside rows is ignored, so rows must be sized first. The first n entries and the entries
// from n+5 get the same scaled values; Initialize later sorts only the first n. Entries n+1 to n+4
// stay 0 until Initialize scores them.
void CJointDistrib::Accumulate(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
    const int32_t n = nTests;
    std::vector<int32_t>& r = rows[static_cast<size_t>(row)];
    r.assign(2 * static_cast<size_t>(n) + 5, 0);
    const std::vector<double> p = RowPValues(row);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t s = Scale(static_cast<size_t>(k) < p.size() ? p[static_cast<size_t>(k)] : 1.0);
        r[static_cast<size_t>(k)] = s;
        r[static_cast<size_t>(n + 5 + k)] = s;
    }
    r[static_cast<size_t>(n)] = row;
}

// Stops at the first bad formula and sets mode -1. nTests changes only when every formula passed.
// Only the first formula's result is checked for a string type.
int32_t CJointDistrib::CompileTests(CVesku1Doc* document) {
    for (size_t g = 0; g < formulas.size(); ++g) {
        CMathForm& f = *formulas[g];
        const std::string label = "parametr " + std::to_string(g);
        f.SetDocument(document);
        f.SetRowKind(CMathForm::kIterationRows);
        if (f.GetText().empty()) {
            Report("Error in Joint Distribution <" + name + "> " + label + " - empty formula !");
            mode = kInvalid;
            return 0;
        }
        if (!f.Compile()) {
            Report("Error in StatValue <" + name + "> " + label + " formula !");
            mode = kInvalid;
            return 0;
        }
        if (g == 0 && f.GetRoot()->GetType() == kMathString) {
            Report("Error wrong expression type of " + label + " !");
            mode = kInvalid;
            return 0;
        }
    }
    nTests = static_cast<int32_t>(formulas.size());
    return 1;
}

// The stages must run in this order. Region 2 relies on the first n entries being sorted and on
// the rows being ordered by their smallest value. A cancel returns 0 with the rows half processed
// and mode unchanged.
int32_t CJointDistrib::Initialize(CVesku1Doc* document, int32_t N, const JointControl& control) {
    if (!CompileTests(document)) return 0;
    if (control.Cancelled()) return 0;
    if (N < 0) N = 0;
    rows.clear();
    initialised = 0;
    // nSeen must hold N before Accumulate runs, because Scale multiplies by it.
    nSeen = N;
    control.Range(N);
    const int32_t n = nTests;
    const size_t rowCount = static_cast<size_t>(N);
    try {
        // Each row's storage is allocated inside Accumulate, so a bad_alloc there is caught as
        // well and leaves rows empty.
        rows.assign(rowCount, std::vector<int32_t>());
        control.Stage("Memory allocation");
        for (int32_t i = 0; i < N; ++i) {
            Accumulate(i);
            control.Pos(i);
            if (control.Cancelled()) return 0;
        }
    } catch (const std::bad_alloc&) {
        rows.clear();
        Report("Insufficient memory for joint distribution !");
        mode = kInvalid;
        return 0;
    }
    // With n = 2 a row is [sorted p, sorted p, row, a1, a2, c1, c2, p1, p2]: a1 and a2 are the
    // scores, c1 and c2 their counts, and t0 starts the test-order values.
    const size_t a1 = static_cast<size_t>(n) + 1, a2 = a1 + 1, c1 = a1 + 2, c2 = a1 + 3, t0 = static_cast<size_t>(n) + 5;

    control.Stage("Probability region 1");
    // The asymmetric score of row g counts every row whose test-order values are all at most g's,
    // g included, so each score is at least 1. This stage makes N x N x n comparisons.
    for (size_t g = 0; g < rowCount; ++g) {
        int32_t score = 0;
        for (size_t h = 0; h < rowCount; ++h) {
            bool below = true;
            for (size_t k = 0; k < static_cast<size_t>(n) && below; ++k) below = rows[h][t0 + k] <= rows[g][t0 + k];
            if (below) ++score;
        }
        rows[g][a1] = score;
        control.Pos(static_cast<int32_t>(g));
        if (control.Cancelled()) return 0;
    }

    control.Stage("Local sorting");
    for (size_t g = 0; g < rowCount; ++g) {
        std::sort(rows[g].begin(), rows[g].begin() + n);
        control.Pos(static_cast<int32_t>(g));
        if (control.Cancelled()) return 0;
    }

    control.Stage("Global sorting");
    // The sort is stable, so rows tied on their smallest value keep iteration order. With n = 0
    // entry 0 is the row index and no sort is done.
    if (n > 0)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const std::vector<int32_t>& x, const std::vector<int32_t>& y) { return x[0] < y[0]; });
    control.Pos(N);
    if (control.Cancelled()) return 0;

    control.Stage("Probability region 2");
    for (size_t g = 0; g < rowCount; ++g) {
        int32_t score = 0;
        // Rows are ordered by entry 0, so the scan stops at the first row whose smallest value
        // exceeds g's. Entry 0 is then already known to be no larger, so the inner loop starts at
        // 1.
        for (size_t h = 0; h < rowCount && (n == 0 || rows[h][0] <= rows[g][0]); ++h) {
            bool below = true;
            for (size_t k = 1; k < static_cast<size_t>(n) && below; ++k) below = rows[h][k] <= rows[g][k];
            if (below) ++score;
        }
        rows[g][a2] = score;
        control.Pos(static_cast<int32_t>(g));
        if (control.Cancelled()) return 0;
    }

    control.Stage("Computing P-values");
    std::vector<int32_t> s1, s2;
    for (const auto& r : rows) {
        s1.push_back(r[a1]);
        s2.push_back(r[a2]);
    }
    std::sort(s1.begin(), s1.end());
    std::sort(s2.begin(), s2.end());
    // Each count is the number of rows whose score is at most this row's. With scores {1, 2, 2,
    // 5}, a score of 2 gets 3.
    for (size_t g = 0; g < rowCount; ++g) {
        rows[g][c1] = static_cast<int32_t>(std::upper_bound(s1.begin(), s1.end(), rows[g][a1]) - s1.begin());
        rows[g][c2] = static_cast<int32_t>(std::upper_bound(s2.begin(), s2.end(), rows[g][a2]) - s2.begin());
        control.Pos(static_cast<int32_t>(g));
        if (control.Cancelled()) return 0;
    }
    return 1;
}

// Mirrors the two regions for an outside vector, comparing only the first n entries. Rows shorter
// than a full row are skipped. On the -1 path out is not written.
int32_t CJointDistrib::ComputeJointP(int32_t n, const double* P, int32_t out[3]) const {
    if (n > nTests || n <= 0) {
        Report("Error in sequence dimension!");
        return -1;
    }
    const size_t nt = static_cast<size_t>(nTests);
    std::vector<int32_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = Scale(P[i]);
    std::vector<int32_t> t = s;
    std::sort(t.begin(), t.end());

    int32_t S = 0, A = 0;
    for (const auto& r : rows) {
        if (r.size() < 2 * nt + 5) continue;
        // Rows are ordered by their smallest value, so once it exceeds the smallest observed one
        // no later row can qualify.
        if (r[0] > t[0]) break;
        bool below = true;
        for (size_t k = 1; k < static_cast<size_t>(n) && below; ++k) below = r[k] <= t[k];
        if (below) ++S;
    }
    for (const auto& r : rows) {
        if (r.size() < 2 * nt + 5) continue;
        bool below = true;
        for (size_t k = 0; k < static_cast<size_t>(n) && below; ++k) below = r[nt + 5 + k] <= s[k];
        if (below) ++A;
    }
    // The count of a score: that of a row with exactly this score, else the largest count
    // of a lower score, else 0.
    auto lookup = [&](int32_t x, size_t column) {
        int32_t best = 0;
        for (const auto& r : rows) {
            if (r.size() < 2 * nt + 5) continue;
            // The score sits in column nt+1 or nt+2 and its count two columns further on. With
            // counts 1, 3, 3, 4 for scores 1, 2, 2, 5, a score of 4 matches no row and takes 3.
            if (r[column] == x) return r[column + 2];
            if (r[column] < x) best = std::max(best, r[column + 2]);
        }
        return best;
    };
    out[0] = S;
    out[1] = A;
    // out[2] takes the asymmetric count from column nt+3; the return takes the symmetric count
    // from nt+4.
    out[2] = lookup(A, nt + 1);
    return lookup(S, nt + 2);
}

// Reads the sorted first n entries, so it needs built rows. With n = 3 and Scale(P) = 30 the
// bounds are 10, 20 and 30; a row {12, 18, 40} counts because 18 <= 20.
int32_t CJointDistrib::HartWeisCount(double P) const {
    const int32_t n = nTests;
    if (n <= 0) return 0;
    std::vector<int64_t> q(static_cast<size_t>(n));
    q[static_cast<size_t>(n - 1)] = Scale(P);
    // int64 keeps (k+1) x bound from overflowing before the truncating division.
    for (int32_t k = 0; k < n - 1; ++k) q[static_cast<size_t>(k)] = (k + 1) * q[static_cast<size_t>(n - 1)] / n;
    int32_t count = 0;
    for (const auto& r : rows) {
        if (r.size() < static_cast<size_t>(n)) continue;
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            if (q[k] >= r[k]) {
                ++count;
                break;
            }
    }
    return count;
}

// Stores nTests rather than the formula count. Rows are never stored, so a loaded distribution
// needs Initialize before it is queried.
void CJointDistrib::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << id << name << nSeen << nTests;
        SerializeObList(ar, formulas);
        return;
    }
    int32_t tests = 0;
    ar >> id >> name >> nSeen >> tests;
    formulas.clear();
    SerializeObList(ar, formulas);
    // nTests must lie between 0 and the number of loaded formulas; otherwise loading throws
    // badCount.
    if (tests < 0 || static_cast<size_t>(tests) > formulas.size())
        throw CArchiveException(CArchiveException::badCount, "tests of a joint distribution");
    nTests = tests;
    rows.clear();
    initialised = 0;
}

// ---- CJointDistERType1

int32_t CJointDistERType1::Initialize(CVesku1Doc* document, int32_t, const JointControl&) {
    // N and control are ignored, and rows is left untouched because here it holds the per-file
    // count lists.
    return CompileTests(document);
}

std::vector<int32_t> CJointDistERType1::ComputeConservativeP(const CJointDistrib& joint, int32_t A, int32_t B,
                                                             const JointControl& control) const {
    std::vector<int32_t> result;
    if (A <= 0 || B <= 0) return result;
    control.Stage("Compute P Conserv");
    control.Range(A);
    // Rescales counts from joint's B iterations to A. With B = 1000, A = 500 and a count of 40,
    // the result is trunc(40 x 0.5) = 20.
    const double scale = static_cast<double>(A) / B;
    for (int32_t i = 0; i < A; ++i) {
        if (control.Cancelled()) break;
        const std::vector<double> p = RowPValues(i);
        int32_t out[3] = {0, 0, 0};
        int32_t d = joint.ComputeJointP(static_cast<int32_t>(p.size()), p.data(), out);
        // Keeps the larger of the symmetric and asymmetric counts. When the dimension is refused,
        // ComputeJointP returns -1 and out stays 0, so the entry is 0.
        d = std::max(d, out[2]);
        result.push_back(Truncate(d * scale));
        control.Pos(i);
    }
    return result;
}

std::vector<int32_t> CJointDistERType1::ComputeRandomP(int32_t A, const JointControl& control) const {
    std::vector<int32_t> result;
    // Only files with an entry in rows can be drawn. The early return below ensures at least one
    // is non-empty, which the redraw loop needs in order to end.
    const int32_t files = std::min<int32_t>(nDistrib, static_cast<int32_t>(rows.size()));
    bool any = false;
    for (int32_t k = 0; k < files; ++k) any = any || !rows[static_cast<size_t>(k)].empty();
    // Nothing to draw from: no draw at all.
    if (!any || A <= 0) return result;
    control.Stage("Compute P Random");
    control.Range(A);
    for (int32_t i = 0; i < A; ++i) {
        if (control.Cancelled()) break;
        int32_t k = 0;
        do {
            // Maps the draw onto 0..nDistrib. A draw equal to kRandMax would give nDistrib, so it
            // is pulled back to the last file. Files with no list, or an empty one, are drawn
            // again.
            k = static_cast<int32_t>(static_cast<int64_t>(CrtRand()) * nDistrib / kRandMax);
            if (k >= nDistrib) k = nDistrib - 1;
        } while (k >= files || rows[static_cast<size_t>(k)].empty());
        const std::vector<int32_t>& entry = rows[static_cast<size_t>(k)];
        // A file list shorter than A gives 0 for the iterations it lacks.
        result.push_back(static_cast<size_t>(i) < entry.size() ? entry[static_cast<size_t>(i)] : 0);
        control.Pos(i);
    }
    return result;
}

void CJointDistERType1::CountBelow(int32_t A, int32_t L, const float* levels, int32_t* counts, int32_t e) const {
    for (int32_t j = 0; j < L; ++j) {
        // With A = 1000 and a level of 0.05 the threshold is 50, and entries of file e below 50
        // are counted. An e outside rows gives 0 for every level.
        const int32_t c = Truncate(static_cast<double>(A) * levels[j]);
        int32_t below = 0;
        if (e >= 0 && static_cast<size_t>(e) < rows.size()) {
            const std::vector<int32_t>& entry = rows[static_cast<size_t>(e)];
            for (int32_t i = 0; i < A && static_cast<size_t>(i) < entry.size(); ++i)
                if (entry[static_cast<size_t>(i)] < c) ++below;
        }
        counts[j] = below;
    }
}

}  // namespace orv
