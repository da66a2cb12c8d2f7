// Fitted approximation curves kept with a sample: one curve (CGraphDat), the document's
// list of them (CGraphDatList), and the value of a curve at x, which the adjusted traits
// and the drawing both use.
//
// Approximation types (`type`): 0 polynomial on intervals, 1 exponent, 2 logarithm,
// 3 logistic, 4 Linear-Constant, 5 Constant-Linear, 6 Linear-Constant-Linear, 7 normal,
// 8 stochastic, 9 growth; -1 for a window that had no curve.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"

namespace orv {

inline constexpr int kMaxCurveIntervals = 10;
inline constexpr int kCurveBreaks = kMaxCurveIntervals + 1;
inline constexpr int kCurveCoefficients = 100;  // numbered from 1; entry 0 is stored, never evaluated
inline constexpr int kMinCurveType = -1;
inline constexpr int kMaxCurveType = 9;

// The value of a curve at x, or false when no interval holds x or the value is not a
// finite number. Interval i (1-based) runs from breaks[i-1] to breaks[i]; a point on a
// shared boundary belongs to the lower interval, and the polynomial is continuous across
// the boundaries. Counts outside their arrays (nIntervals outside 0..10, a negative power,
// more coefficients than coef holds) give false.
bool CurveValue(int type, int nIntervals, const double* breaks, const int* powers, const double* coef,
                double yMin, double x, double* value);

// One fitted curve.
class CGraphDat : public CObject {
    DECLARE_SERIAL(CGraphDat)
public:
    std::string name;             // title of the graph window it was added from
    int32_t id = 0;               // 1 upwards within the list, never reused
    std::string traitName;        // the approximated trait (Y)
    int32_t traitKey = 0;
    std::string covarName;        // the covariate (X)
    int32_t covarKey = 0;
    std::string groupName;        // the grouping trait
    int32_t groupKey = 0;         // -1 when the graph had none
    int32_t groupValue = 0;       // 0 = all points
    std::string groupValueName;
    int32_t nIntervals = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t nCoef = 0;
    double breaks[kCurveBreaks] = {};
    int32_t powers[kMaxCurveIntervals] = {};
    double coef[kCurveCoefficients] = {};
    double coefErr[kCurveCoefficients] = {};
    int32_t type = 0;
    std::string caption;
    int32_t nOptBreaks = 0;       // 0, 1 or 2 searched break points
    int32_t optBreak[2] = {};     // their indices into breaks
    // 0, 1: standard errors of the searched break points; 2: R; 3: R of the auxiliary fit
    // (99999999 when none); 4: log-likelihood (-1.1e10 or below when none).
    double stats[5] = {};

    void Serialize(CArchive& ar) override;

    // y minus the curve's value at x; 99999999 when x lies outside every interval or the
    // value is not a finite number.
    double Residual(double y, double x) const;

    // True when every count and index of the record lies inside the array it indexes.
    bool IsConsistent() const;
};

// The document's curve list, stored inline in the .smp file: count, highest id given,
// modified flag, then the curves as an object list.
class CGraphDatList : public CObject {
    DECLARE_SERIAL(CGraphDatList)
public:
    CGraphDatList() = default;
    CGraphDatList(CGraphDatList&&) = default;
    CGraphDatList& operator=(CGraphDatList&&) = default;

    int32_t count = 0;
    int32_t modified = 0;   // 1 after an addition or removal; stored, read by nothing
    std::vector<std::unique_ptr<CGraphDat>> list;
    int32_t lastId = 0;     // the highest id given so far; a new curve takes lastId + 1

    // Appends a zero-filled record of that name with the next id.
    CGraphDat* Add(const std::string& name);
    CGraphDat* FindById(int32_t id) const;
    CGraphDat* FindByName(const std::string& name) const;
    // An unknown id or name is ignored.
    virtual void Remove(int32_t id);
    virtual void Rename(const std::string& oldName, const std::string& newName);

    // Loading refuses (CArchiveException) a count that disagrees with the records and a
    // record whose counts or indices lie outside its arrays, and raises lastId to the
    // largest id read.
    void Serialize(CArchive& ar) override;
};

}  // namespace orv
