/*
 * Collects statistics of up to three formulas over iteration rows: a filter and two values, turned
 * into a proportion, means, variances and a correlation by way of running sums. Compile must run
 * first. It compiles each formula slot through CompileFormula and picks mode from which slots are
 * present. Accumulate then reads a row through RowValues and folds it into count and the five sums
 * with AddValues. CFamilCorrel takes its two values from a trait's family statistics in the
 * document instead. CValueDistrib also keeps a bounded, sorted list of weighted points for the
 * first value.
 */
#include "serial/statvalue.h"

#include <cmath>
#include <utility>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "serial/records.h"

namespace orv {

IMPLEMENT_SERIAL(CStatValue, CObject, 0)
IMPLEMENT_SERIAL(CFamilCorrel, CStatValue, 0)
IMPLEMENT_SERIAL(CValueDistrib, CStatValue, 0)

std::atomic<int32_t> g_bFileCorrupted{0};

namespace {

void Report(const std::string& text) { MessageBox(text, std::string(), MB_OK); }

// Indexed by formula slot (0 filter, 1 and 2 the values); only used to name the failing formula in
// messages.
const char* const kLabels[3] = {"Filtr", "Value1", "Value2"};

}  // namespace

// ---- CStatValue

CStatValue::CStatValue() {
    // Slots 0 to 2 exist from construction, but Compiled and CompileFormula still bound-check
    // because Serialize can load a list of another length.
    for (int i = 0; i < 3; ++i) formulas.push_back(std::make_unique<CMathForm>());
}

CMathForm* CStatValue::Compiled(size_t k) const {
    return k < formulas.size() && formulas[k] && formulas[k]->GetRoot() != nullptr ? formulas[k].get() : nullptr;
}

bool CStatValue::CompileFormula(size_t k, CVesku1Doc* document, const std::string& label, bool& compiled) {
    compiled = false;
    // An absent or null slot counts as an empty formula: success with compiled left false.
    if (k >= formulas.size() || !formulas[k]) return true;
    CMathForm& f = *formulas[k];
    f.SetDocument(document);
    f.SetRowKind(CMathForm::kIterationRows);
    // An empty text also succeeds with compiled false, so Compile treats the slot as not given.
    if (f.GetText().empty()) {
        f.Compile();  // drops a tree of an earlier text
        return true;
    }
    if (!f.Compile()) {
        Report("Error in StatValue <" + name + "> " + label + " formula !");
        mode = kInvalid;
        return false;
    }
    compiled = true;
    return true;
}

int32_t CStatValue::Compile(CVesku1Doc* document) {
    bool present[3] = {false, false, false};
    for (size_t k = 0; k < 3; ++k) {
        if (!CompileFormula(k, document, kLabels[k], present[k])) return 0;
        // The root is non-null here because present[0] is only set after a successful compile.
        if (k == 0 && present[0] && formulas[0]->GetRoot()->GetType() != kMathInt) {
            Report("Error wrong expression type of filter !");
            mode = kInvalid;
            return 0;
        }
    }
    const bool f = present[0], a = present[1], b = present[2];
    if (!f && !a && !b) {
        Report("Error in StatValue <" + name + "> " + " empty formulas !");
        mode = kInvalid;
        return 0;
    }
    // Example: a filter with only value 2 gives kFilterOneValue (2), values 1 and 2 without a
    // filter give kTwoValues (3), and value 2 alone gives kOneValue (1).
    if (f) mode = a && b ? kFilterTwoValues : a || b ? kFilterOneValue : kFilterOnly;
    else mode = a && b ? kTwoValues : kOneValue;
    return 1;
}

bool CStatValue::RowValues(int32_t row, std::vector<double>& values) const {
    values.clear();
    for (size_t k = 1; k <= 2; ++k) {
        CMathForm* f = Compiled(k);
        if (f == nullptr) continue;
        // One missing value drops the whole row, so sum1, sum2 and sumProd always cover the same
        // rows.
        if (f->GetRoot()->IsMissing(row)) return false;
        // With only value 2 compiled, its value lands in values[0] and so is summed as the first
        // value.
        values.push_back(f->GetRoot()->GetDouble(row));
    }
    return true;
}

void CStatValue::AddValues(bool two, double x1, double x2) {
    ++count;
    sum1 += x1;
    sumSq1 += x1 * x1;
    // A single value leaves sum2, sumSq2 and sumProd untouched.
    if (!two) return;
    sum2 += x2;
    sumSq2 += x2 * x2;
    sumProd += x1 * x2;
}

void CStatValue::Accumulate(int32_t row) {
    std::vector<double> x;
    if (!RowValues(row, x)) return;
    if (x.empty()) ++count;  // a filter alone counts its rows
    else AddValues(x.size() == 2, x[0], x.size() == 2 ? x[1] : 0.0);
}

std::string CStatValue::GetValueTitle(int32_t k) const {
    // Value k reads slot k + 1; a negative k yields an empty title.
    const size_t i = static_cast<size_t>(k) + 1;
    if (k < 0 || i >= formulas.size() || !formulas[i] || formulas[i]->GetText().empty()) return std::string();
    return "Value : " + formulas[i]->GetText();
}

std::string CStatValue::GetFilterTitle() const {
    if (formulas.empty() || !formulas[0] || formulas[0]->GetText().empty()) return std::string();
    return "Filter : " + formulas[0]->GetText();
}

int32_t CStatValue::EvalFilter(int32_t row) const {
    CMathForm* f = Compiled(0);
    // -1 lets the caller tell "no filter" apart from a row that fails it (0).
    if (f == nullptr) return -1;
    // A row whose filter cannot be decided does not pass.
    if (f->GetRoot()->IsMissing(row)) return 0;
    return f->GetRoot()->GetInt(row);
}

void CStatValue::SetFilter(std::unique_ptr<CMathForm> filter) {
    if (!filter) return;
    if (formulas.empty()) formulas.push_back(std::move(filter));
    else formulas[0] = std::move(filter);
}

int32_t CStatValue::SetValueFormula(std::unique_ptr<CMathForm> formula, int32_t k) {
    const size_t i = static_cast<size_t>(k) + 1;
    // A rejected formula is destroyed when the parameter goes out of scope, and the slot keeps its
    // old formula.
    if (!formula || k < 0 || i >= formulas.size()) return 0;
    formulas[i] = std::move(formula);
    return 1;
}

double CStatValue::GetProportion() const {
    // Example: 30 accumulated rows of 120 seen gives 0.25; rows dropped for a missing value lower
    // the proportion.
    return nSeen > 0 ? static_cast<double>(count) / nSeen : kMissingDouble;
}

double CStatValue::GetMean(int32_t k) const {
    // Both kInvalid and kFilterOnly (0) have no values to average.
    if (mode <= 0 || count <= 0) return kMissingDouble;
    return (k == 0 ? sum1 : sum2) / count;
}

double CStatValue::GetVariance(int32_t k) const {
    if (mode <= 0 || count <= 1) return kMissingDouble;
    const double s = k == 0 ? sum1 : sum2, q = k == 0 ? sumSq1 : sumSq2;
    // Sample variance with divisor count - 1. Example: values 1, 2, 3 give s 6, q 14, so (14 -
    // 36/3) / 2 = 1.
    return (q - s * s / count) / (count - 1);
}

double CStatValue::GetCorrelation() const {
    // Only kTwoValues and kFilterTwoValues hold sumProd.
    if (mode < kTwoValues || count < 2) return kMissingDouble;
    const double product = GetVariance(1) * GetVariance(0);
    // Without variance in either value there is no correlation.
    if (!(product > 0.0)) return kMissingDouble;
    // Sample covariance over the square root of both variances. Example: pairs (1,2), (2,4), (3,6)
    // give covariance 2 and variances 1 and 4, so 2 / 2 = 1.
    return ((sumProd - sum1 * sum2 / count) / (count - 1)) / std::sqrt(product);
}

void CStatValue::StoreHeader(CArchive& ar) const {
    // LoadHeader must read these fields in exactly this order.
    ar << id << name << mode << count << nSeen << sum1 << sum2 << sumSq1 << sumSq2 << sumProd;
}

void CStatValue::LoadHeader(CArchive& ar) {
    ar >> id >> name >> mode >> count >> nSeen >> sum1 >> sum2 >> sumSq1 >> sumSq2 >> sumProd;
}

void CStatValue::Serialize(CArchive& ar) {
    if (ar.IsStoring()) StoreHeader(ar);
    else LoadHeader(ar);
    // The formulas follow the header in both directions.
    SerializeObList(ar, formulas);
}

// ---- CFamilCorrel

int32_t CFamilCorrel::Compile(CVesku1Doc* doc) {
    bool filter = false;
    if (!CompileFormula(0, doc, kLabels[0], filter)) return 0;
    if (filter && formulas[0]->GetRoot()->GetType() != kMathInt) {
        Report("Error wrong expression type of filter !");
        mode = kInvalid;
        return 0;
    }
    // The trait is looked for once here, not at every row of the run.
    if (doc == nullptr || doc->FindTraitKey(name) < 0) {
        Report("Wrong trait name <" + name + "> !");
        mode = kInvalid;
        return 0;
    }
    // Always a two-value mode, so the means, variances and correlation of both correlations are
    // available.
    mode = filter ? kFilterTwoValues : kTwoValues;
    return 1;
}

void CFamilCorrel::Accumulate(int32_t) {
    if (document == nullptr) return;
    // The key is looked up again on each call, so a trait removed after Compile just stops adding
    // rows.
    const int32_t key = document->FindTraitKey(name);
    if (key < 0) return;
    int32_t counts[6];
    double moments[6], spread[7];
    document->TraitStatistics(key, counts, moments, spread);
    // Both correlations need more than one pair; a sample without them adds no row.
    if (counts[4] <= 1 || counts[5] <= 1) return;
    // The values at index 4 and 5 become values 1 and 2, whose titles name them parent-offspring
    // and sib correlations.
    AddValues(true, moments[4], moments[5]);
}

std::string CFamilCorrel::GetValueTitle(int32_t k) const {
    if (k == 0) return "Parent-Offspring Correl";
    if (k == 1) return "Sibs Correl";
    return std::string();
}

// ---- CValueDistrib

void CValueDistrib::Accumulate(int32_t row) {
    std::vector<double> x;
    if (!RowValues(row, x)) return;
    if (x.empty()) {
        ++count;
        return;
    }
    AddValues(x.size() == 2, x[0], x.size() == 2 ? x[1] : 0.0);
    // Only the first present value is distributed; with value 2 alone that is value 2.
    AddToDistribution(x[0]);
}

void CValueDistrib::AddToDistribution(double x) {
    std::vector<Point>& d = distribution;
    const size_t n = d.size();
    size_t p = 0;
    while (p < n && !(static_cast<double>(d[p].value) > x)) ++p;
    // Below the limit, x becomes its own point of weight 1 and no merging happens.
    if (n < static_cast<size_t>(kMaxPoints)) {
        d.insert(d.begin() + static_cast<ptrdiff_t>(p), Point{1, static_cast<float>(x)});
        return;
    }
    // The closest pair of neighbours; the end pairs only when x lies beyond that end.
    double gap = static_cast<double>(d[n - 1].value) - d[0].value;
    size_t best = 0;
    for (size_t i = 1; i < n; ++i) {
        if ((i == 1 && p != 0) || (i == n - 1 && p != n)) continue;
        if (best == 0) best = i;
        const double g = static_cast<double>(d[i].value) - d[i - 1].value;
        if (g < gap) {
            gap = g;
            best = i;
        }
    }
    auto join = [&](size_t j) {
        Point& pt = d[j];
        ++pt.weight;
        // Running mean: a point of weight 3 at 2.0 joined by x = 4 becomes weight 4 at (3 * 2 + 4)
        // / 4 = 2.5.
        pt.value = static_cast<float>(((pt.weight - 1.0) * pt.value + x) / pt.weight);
    };
    // Only an x strictly inside the range has two neighbours; it joins the nearer one, with ties
    // going right, when that distance is below the closest pair's gap.
    if (p > 0 && p < n) {
        const double dl = x - d[p - 1].value, dr = static_cast<double>(d[p].value) - x;
        if (dl < dr && dl < gap) return join(p - 1);
        if (dl >= dr && dr < gap) return join(p);
    }
    Point& right = d[best];
    const Point& left = d[best - 1];
    const double w = static_cast<double>(right.weight) + left.weight;
    // The pair merges into the right point at its weighted mean. Example: weight 1 at 1.0 and
    // weight 3 at 2.0 give weight 4 at 1.75.
    right.value = static_cast<float>((right.weight * static_cast<double>(right.value) +
                                      left.weight * static_cast<double>(left.value)) / w);
    right.weight += left.weight;
    d.erase(d.begin() + static_cast<ptrdiff_t>(best - 1));
    // The erased point came before p, so the insertion index moves one left.
    if (p > best) --p;
    // After the erase there are n - 1 points, so p = n - 1 means x goes at the end, and the size
    // returns to n.
    if (p >= n - 1) d.push_back(Point{1, static_cast<float>(x)});
    else d.insert(d.begin() + static_cast<ptrdiff_t>(p), Point{1, static_cast<float>(x)});
}

void CValueDistrib::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreHeader(ar);
        // Loading reads this count before the points, so it must come first.
        ar << static_cast<int32_t>(distribution.size());
        int64_t total = 0;
        bool negative = false;
        for (const Point& pt : distribution) {
            ar << pt.weight << static_cast<double>(pt.value);
            negative = negative || pt.weight < 0;
            total += pt.weight;
        }
        // Every value added counts once in count and once in the weights.
        if (negative || (!distribution.empty() && total != count)) g_bFileCorrupted = 1;
        SerializeObList(ar, formulas);
        return;
    }
    LoadHeader(ar);
    int32_t points = 0;
    ar >> points;
    // The stored count is checked against kMaxPoints before any vector is sized from it.
    CheckStoredCount(ar, points, kMaxPoints, 12, "points of a distribution");
    std::vector<Point> loaded(static_cast<size_t>(points));
    for (Point& pt : loaded) {
        double v = 0.0;
        ar >> pt.weight >> v;
        pt.value = static_cast<float>(v);
    }
    // distribution is replaced only after every point has been read.
    distribution = std::move(loaded);
    SerializeObList(ar, formulas);
}

}  // namespace orv
