// User statistics of a serial analysis: the values of one or two formulas over the
// iterations (rows), optionally restricted by a filter formula. CStatValue keeps the
// proportion of rows passing the filter, the means, variances and the correlation of the
// values; CFamilCorrel the parent-offspring and sib correlations of a trait of the
// simulated sample; CValueDistrib also the distribution of the first value as at most 500
// weighted points. The joint distributions (serial/jointdistrib.h) derive from CStatValue.
//
// Formulas read iteration rows: bracketed names in them are result references.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "traits/mathform.h"

namespace orv {

class CVesku1Doc;

// 1 once a statistic distribution with an impossible weight was stored; the serial run
// tests it after each autosave.
extern std::atomic<int32_t> g_bFileCorrupted;

class CStatValue : public CObject {
    DECLARE_SERIAL(CStatValue)
public:
    // Modes after Compile.
    enum : int32_t {
        kInvalid = -1,
        kFilterOnly = 0,
        kOneValue = 1,
        kFilterOneValue = 2,
        kTwoValues = 3,
        kFilterTwoValues = 4,
    };

    // Three empty formulas: filter, value 1, value 2.
    CStatValue();

    // Compiles the non-empty formulas against the document (as formulas over iterations)
    // and sets mode; 0 after a message (mode -1) when a formula does not compile, the
    // filter is not of integer type or no formula is given.
    virtual int32_t Compile(CVesku1Doc* document);
    // Adds one row that passed the filter. A row whose value is missing is left out of the
    // sums and of count (nSeen, which the caller counts, still has it).
    virtual void Accumulate(int32_t row);
    // "Value : " and the text of value formula k + 1; empty when that formula is empty.
    virtual std::string GetValueTitle(int32_t k) const;
    std::string GetFilterTitle() const;
    // The filter's integer value for the row; -1 when the filter has no compiled tree.
    int32_t EvalFilter(int32_t row) const;
    // Replace the filter (value formula k + 1); the old formula is deleted. Null changes
    // nothing (returns 0).
    void SetFilter(std::unique_ptr<CMathForm> filter);
    int32_t SetValueFormula(std::unique_ptr<CMathForm> formula, int32_t k);

    // Results; 99999999 when not available.
    double GetProportion() const;
    double GetMean(int32_t k) const;
    double GetVariance(int32_t k) const;
    double GetCorrelation() const;

    // id, name, mode, count, nSeen, the five sums, the formulas.
    void Serialize(CArchive& ar) override;

    int32_t id = 0;
    std::string name;
    std::vector<std::unique_ptr<CMathForm>> formulas;
    int32_t mode = kInvalid;
    int32_t count = 0;
    int32_t nSeen = 0;
    double sum1 = 0.0, sum2 = 0.0;
    double sumSq1 = 0.0, sumSq2 = 0.0;
    double sumProd = 0.0;

protected:
    // The formula at index k when it has a compiled tree; null otherwise.
    CMathForm* Compiled(size_t k) const;
    // Compiles formula k against the document; false after its message (label: "Filtr",
    // "Value1", "Value2", or the joint distribution's own).
    bool CompileFormula(size_t k, CVesku1Doc* document, const std::string& label, bool& compiled);
    // Adds the values of one row (x2 only when two values are present).
    void AddValues(bool two, double x1, double x2);
    // Reads the present value formulas for the row; false when one of them is missing.
    // values receives them in order (one or two).
    bool RowValues(int32_t row, std::vector<double>& values) const;
    void StoreHeader(CArchive& ar) const;
    void LoadHeader(CArchive& ar);
};

class CFamilCorrel : public CStatValue {
    DECLARE_SERIAL(CFamilCorrel)
public:
    CFamilCorrel() = default;

    // The filter alone is compiled; the trait named name must be in the document (one
    // message "Wrong trait name <name> !" and mode -1 otherwise). Mode 4 with a filter, 3
    // without.
    int32_t Compile(CVesku1Doc* doc) override;
    // Parent-offspring (value 1, when more than one pair) and sib correlation (value 2,
    // when more than one pair) of the trait in document's simulated sample; the
    // statistics kernel must hold the sample's structure. Nothing when the trait is gone.
    void Accumulate(int32_t row) override;
    std::string GetValueTitle(int32_t k) const override;

    CVesku1Doc* document = nullptr;  // not owned, not stored; set by the run
};

class CValueDistrib : public CStatValue {
    DECLARE_SERIAL(CValueDistrib)
public:
    static constexpr int32_t kMaxPoints = 500;
    struct Point {
        int32_t weight;
        float value;
    };

    CValueDistrib() = default;

    // As CStatValue, and the first present value joins the distribution.
    void Accumulate(int32_t row) override;
    // Adds x: a new point while there are fewer than 500, else x joins its nearer
    // neighbour or the closest pair of points merges to make room.
    void AddToDistribution(double x);

    // As CStatValue's header, then the points (weight, value as a double), then the
    // formulas. Storing a negative weight or weights that do not add up to count sets
    // g_bFileCorrupted. A file with more than 500 points is refused.
    void Serialize(CArchive& ar) override;

    std::vector<Point> distribution;  // ascending values
};

}  // namespace orv
