/*
 * Evaluates fitted curves and stores them. CurveValue computes a curve's value from its piecewise
 * polynomial and then applies the transform of the curve type. CGraphDat uses it for residuals and
 * checks that a loaded record's counts keep every array index in range. CGraphDatList owns the
 * curves and hands out ids that are not reused. On loading it validates everything before
 * replacing its contents.
 */
#include "graphs/graphdat.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"

namespace orv {

IMPLEMENT_SERIAL(CGraphDat, CObject, 0)
IMPLEMENT_SERIAL(CGraphDatList, CObject, 0)

// ---- Value of a curve

bool CurveValue(int type, int nIntervals, const double* breaks, const int* powers, const double* coef,
                double yMin, double x, double* value) {
    if (nIntervals < 0 || nIntervals > kMaxCurveIntervals) return false;
    // Walk the intervals with the running coefficient index s and the curve's value v at
    // the start of the interval.
    int s = 1;
    // Each interval adds coef[s-n+1]*t + ... + coef[s]*t^n by Horner's rule, with no constant
    // term. For intervals before the one holding x, t is the whole interval length, so v becomes
    // the value at the next break and the pieces join.
    double v = coef[1];
    int holder = 0;  // 1-based interval that holds x
    double p = 0.0;
    // With breaks {0, 1, 3}, powers {1, 2} and coef[1..4] = {5, 2, 1, 0.5}, x = 2 adds 2 on the
    // first interval (v = 7), then 1 + 0.5 = 1.5 on the second, giving p = 8.5. Breaks are
    // inclusive at both ends, so an x on a shared break belongs to the earlier interval.
    for (int i = 1; i <= nIntervals && holder == 0; ++i) {
        const int n = powers[i - 1];
        // Keeps the interval's highest coefficient index below kCurveCoefficients.
        if (n < 0 || s + n >= kCurveCoefficients) return false;
        s += n;
        const double a = breaks[i - 1];
        const double b = breaks[i];
        const double t = (a <= x && x <= b) ? x - a : b - a;
        double sum = 0.0;
        for (int k = n; k >= 1; --k) sum = (sum + coef[s - n + k]) * t;
        if (a <= x && x <= b) {
            holder = i;
            p = v + sum;
        } else {
            v += sum;
        }
    }
    // No value when x lies outside every interval, which includes having no intervals.
    if (holder == 0) return false;

    double y = p;
    switch (type) {
        case 1:  // exponent
        case 7:  // normal
            y = std::exp(p) + yMin - 1.0;
            break;
        case 2:  // logarithm, floored where the polynomial is not positive
            y = std::log(p > 1e-20 ? p : 1e-20);
            break;
        case 3:  // logistic
            // coef[3] is the level as p falls and coef[3] + coef[4] the level as p grows.
            y = coef[4] / (std::exp(-p) + 1.0) + coef[3];
            break;
        case 8: {  // stochastic: 0 up to the onset coef[1]
            if (x < coef[1]) {
                y = 0.0;
                break;
            }
            y = coef[3] * (x - coef[2]);
            // The exponential term under the same guard as the fit's residual sum.
            const double q = 1.0 - coef[4];
            // exp(log(q) * (x - coef[1])) is q raised to x - coef[1].
            if (q > 1e-15 && q <= 1.0) y += coef[3] * std::exp(std::log(q) * (x - coef[1])) / coef[4];
            break;
        }
        case 9:  // growth on the first interval, a polynomial continuing it on the second
            if (holder == 1) {
                y = coef[3] * std::log(x + 1.0) + coef[2] * x + coef[1];
            } else if (holder == 2) {
                const double d = x - breaks[1];
                // The second interval starts from the growth value at T = breaks[1] and adds D*d +
                // E*d² with d = x - T.
                y = coef[3] * std::log(breaks[1] + 1.0) + coef[2] * breaks[1] + coef[1] + d * (d * coef[5] + coef[4]);
            }
            break;
        default:  // 0, 4, 5, 6: the polynomial itself
            break;
    }
    // A non-finite result, such as from an overflowing exp, gives no value and leaves *value
    // untouched.
    if (!std::isfinite(y)) return false;
    *value = y;
    return true;
}

// ---- CGraphDat

double CGraphDat::Residual(double y, double x) const {
    double value = 0.0;
    // No residual where the curve has no value at x.
    if (!CurveValue(type, nIntervals, breaks, powers, coef, yMin, x, &value)) return kMissingDouble;
    return y - value;
}

bool CGraphDat::IsConsistent() const {
    if (type < kMinCurveType || type > kMaxCurveType) return false;
    if (nIntervals < 0 || nIntervals > kMaxCurveIntervals) return false;
    // Accepts the record only if the powers sum plus 1 stays below kCurveCoefficients, the same
    // bound CurveValue checks.
    int last = 1;  // highest coefficient index the intervals in use reach
    for (int i = 0; i < nIntervals; ++i) {
        if (powers[i] < 0 || powers[i] >= kCurveCoefficients) return false;
        last += powers[i];
        if (last >= kCurveCoefficients) return false;
    }
    if (nCoef < 0 || nCoef >= kCurveCoefficients) return false;
    if (nOptBreaks < 0 || nOptBreaks > 2) return false;
    for (int i = 0; i < nOptBreaks; ++i)
        if (optBreak[i] < 0 || optBreak[i] >= kCurveBreaks) return false;
    return true;
}

void CGraphDat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The load branch reads the same fields in the same order. optBreak and stats[0], stats[1]
        // are interleaved, so any change must be made to both branches.
        ar << name << id << traitName << traitKey << covarName << covarKey << groupName << groupKey << groupValue
           << groupValueName << nIntervals << nCoef << type << caption << nOptBreaks;
        ar << xMin << xMax << yMin << yMax << stats[2] << stats[3] << stats[4];
        for (double v : breaks) ar << v;
        for (int32_t v : powers) ar << v;
        for (double v : coef) ar << v;
        for (double v : coefErr) ar << v;
        ar << optBreak[0] << stats[0] << optBreak[1] << stats[1];
        return;
    }
    ar >> name >> id >> traitName >> traitKey >> covarName >> covarKey >> groupName >> groupKey >> groupValue >>
        groupValueName >> nIntervals >> nCoef >> type >> caption >> nOptBreaks;
    ar >> xMin >> xMax >> yMin >> yMax >> stats[2] >> stats[3] >> stats[4];
    for (double& v : breaks) ar >> v;
    for (int32_t& v : powers) ar >> v;
    for (double& v : coef) ar >> v;
    for (double& v : coefErr) ar >> v;
    ar >> optBreak[0] >> stats[0] >> optBreak[1] >> stats[1];
}

// ---- CGraphDatList

CGraphDat* CGraphDatList::Add(const std::string& name) {
    auto curve = std::make_unique<CGraphDat>();
    curve->name = name;
    // lastId never goes down on Remove, so a removed curve's id is not given out again.
    curve->id = lastId + 1;
    list.push_back(std::move(curve));
    ++count;
    ++lastId;
    modified = 1;
    return list.back().get();
}

CGraphDat* CGraphDatList::FindById(int32_t id) const {
    for (const auto& c : list)
        if (c->id == id) return c.get();
    return nullptr;
}

CGraphDat* CGraphDatList::FindByName(const std::string& name) const {
    // Returns the first curve with the name; Add does not check names for duplicates.
    for (const auto& c : list)
        if (c->name == name) return c.get();
    return nullptr;
}

void CGraphDatList::Remove(int32_t id) {
    auto it = std::find_if(list.begin(), list.end(), [id](const auto& c) { return c->id == id; });
    // An unknown id leaves the list and count unchanged.
    if (it == list.end()) return;
    list.erase(it);
    --count;
    modified = 1;
}

void CGraphDatList::Rename(const std::string& oldName, const std::string& newName) {
    // Only the first curve with oldName is renamed, and nothing happens if there is none.
    if (CGraphDat* c = FindByName(oldName)) c->name = newName;
}

void CGraphDatList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << count << lastId << modified;
        StoreObList(ar, list);
        return;
    }
    // Everything is read into locals and checked first, so a throw leaves the list's members as
    // they were.
    int32_t storedCount = 0, storedLastId = 0, storedModified = 0;
    ar >> storedCount >> storedLastId >> storedModified;
    std::vector<std::unique_ptr<CGraphDat>> loaded;
    LoadObList(ar, loaded);
    if (storedCount < 0 || static_cast<size_t>(storedCount) != loaded.size())
        throw CArchiveException(CArchiveException::badCount, "curve count differs from the curves");
    // lastId is raised to the largest stored id: with a stored lastId of 3 and a curve with id 7,
    // the next Add gives 8.
    for (const auto& c : loaded) {
        if (!c->IsConsistent()) throw CArchiveException(CArchiveException::badCount, "curve record out of range");
        // No id of a stored curve may be given again.
        storedLastId = std::max(storedLastId, c->id);
    }
    count = storedCount;
    lastId = storedLastId;
    modified = storedModified;
    list = std::move(loaded);
}

}  // namespace orv
