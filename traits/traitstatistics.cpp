/*
 * Builds the plain-text statistics report. ComputeStatisticsPiece compiles the filter and value
 * formulas, evaluates them row by row into single-precision arrays that hold missing marks, and
 * passes those arrays with the sex codes to FormatTraitBlock or FormatCrossBlock. Both formatters
 * take their numbers from the family statistics kernel and share FormatRelativesLines for the
 * spouse, parent-offspring and sib table. SampleSexCodes supplies the sex array: it either borrows
 * the work arrays' copy or fills a vector owned by the caller, which must outlive the returned
 * pointer.
 */
#include "traits/traitstatistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/import_fields.h"
#include "sample/vesku1doc.h"
#include "stats/distributions.h"
#include "stats/familystats.h"
#include "traits/mathform.h"

namespace orv {

namespace {

std::string F(double v) { return FormatNumber(v); }
std::string I(int32_t n) { return std::to_string(n); }

// A group's line of the counts table: label, count, mean and variance.
std::string GroupLine(const char* label, int32_t n, double mean, double variance) {
    return std::string(label) + "\t" + I(n) + "\t" + F(mean) + "\t" + F(variance) + "\r\n";
}

// A formula's value at a row as the report's arrays hold it: missing when the formula is
// missing there or its value is not finite in single precision.
float StoredValue(CMathNode* root, int32_t row) {
    // The missing test comes first, so a missing row never reaches GetDouble's value. The isfinite
    // check on the narrowed float stores NaN and infinities as missing too.
    if (root->IsMissing(row)) return kMissingFloat;
    const double v = root->GetDouble(row);
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : kMissingFloat;
}

}  // namespace

// Index 3 holds the male minimum and index 5 the female minimum; std::min keeps the smaller of the
// two.
double TraitBlockStatistics::Minimum() const { return std::min(spread[3], spread[5]); }

double TraitBlockStatistics::Maximum() const {
    // Without values both maxima stay at the negative missing mark: the cell is as empty
    // as the minimum's.
    const double m = std::max(spread[4], spread[6]);
    return m <= -kMissingDouble ? kMissingDouble : m;
}

TraitBlockStatistics ComputeTraitBlockStatistics(const float* values, const int32_t* sexes) {
    TraitBlockStatistics s;
    TraitFamilyStatistics(values, sexes, s.counts, s.moments, s.spread);
    return s;
}

std::string FormatRelativesLines(const double r[3], const int32_t pairs[3], const int32_t pairsForP[3]) {
    static const char* const kLabels[3] = {"      Spouses", "Parent-Qffspring", "      Sib Pairs"};
    std::string text = "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n";
    // The P-value is taken at pairsForP, not at the printed pair count, so a caller can test at
    // another count. FormatCrossBlock does this with half counts.
    for (int k = 0; k < 3; ++k)
        text += std::string(kLabels[k]) + "\t" + F(r[k]) + "\t" + I(pairs[k]) + "\t" +
                F(CorrelationPValue(pairsForP[k], r[k])) + "\r\n";
    return text + "\r\n";
}

std::string FormatTraitBlock(const float* values, const int32_t* sexes) {
    const TraitBlockStatistics s = ComputeTraitBlockStatistics(values, sexes);
    std::string text = "Min= " + F(s.Minimum()) + "\tMax= " + F(s.Maximum()) + "\r\n\r\n";
    text += "\tNo.\tAverage\tVariance\r\n";
    text += GroupLine("   All", s.counts[0], s.moments[0], s.spread[0]);
    text += GroupLine("  Male", s.counts[1], s.moments[1], s.spread[1]);
    text += GroupLine("Female", s.counts[2], s.moments[2], s.spread[2]);
    // The relative correlations sit in moments[3..5] and their pair counts in counts[3..5]. The
    // same counts serve both as printed pairs and as the P-value's sample size.
    return text + FormatRelativesLines(s.moments + 3, s.counts + 3, s.counts + 3);
}

std::string FormatCrossBlock(const float* x, const float* y, const int32_t* sexes) {
    int32_t counts[6];
    double cross[6], within[5];
    // Entries 0..2 of counts and within belong to all, males and females, used together per group
    // below. Entries 3..5 of counts and cross belong to the relative pairs.
    CrossTraitFamilyStatistics(x, y, sexes, counts, cross, within);
    std::string text = "Cross Correlations\r\n";
    text += "\r\n          \tCorrel\tPairs\tPi-Value\r\n";
    static const char* const kGroups[3] = {"   All", "  Male", "Female"};
    for (int g = 0; g < 3; ++g)
        text += std::string(kGroups[g]) + "\t" + F(within[g]) + "\t" + I(counts[g]) + "\t" +
                F(CorrelationPValue(counts[g], within[g])) + "\r\n";
    // Each relative pair was counted in both directions.
    const int32_t halves[3] = {counts[3] / 2, counts[4] / 2, counts[5] / 2};
    // For example, 40 counted sib pairs print as 40, but their P-value is taken at 20.
    return text + FormatRelativesLines(cross + 3, counts + 3, halves);
}

const int32_t* SampleSexCodes(const CVesku1Doc& doc, std::vector<int32_t>& fallback) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    // The work array is borrowed only when it was built for the same number of individuals and its
    // array covers them all. Otherwise the codes are read from each individual.
    if (doc.Work_Array && doc.Work_Array->iProbStat.size() >= static_cast<size_t>(N) &&
        doc.Work_Array->m_nIndividuals == N)
        return doc.Work_Array->iProbStat.data();
    // The array is zero-filled first, so rows beyond indList keep code 0, which the blocks count
    // as female.
    fallback.assign(static_cast<size_t>(N), 0);
    for (int32_t i = 0; i < N && i < static_cast<int32_t>(doc.indList.size()); ++i)
        fallback[static_cast<size_t>(i)] = doc.indList[static_cast<size_t>(i)]->GetSex();
    return fallback.data();
}

bool ComputeStatisticsPiece(CVesku1Doc& doc, StatisticsFormulas& formulas, const std::string& report,
                            std::string& piece) {
    // Clearing first means that every failing return leaves piece empty. The trimmed texts are
    // written back into formulas, so the caller sees them trimmed.
    piece.clear();
    formulas.filter = TrimImportField(formulas.filter);
    formulas.trait1 = TrimImportField(formulas.trait1);
    formulas.trait2 = TrimImportField(formulas.trait2);

    // The filter first, then the two values; the forms go with this function.
    struct Field {
        const std::string* text;
        const char* label;
        // Each form is owned here, so compiled forms are released on every return, including the
        // early error returns. The roots taken below stay valid until the end of the function.
        std::unique_ptr<CMathForm> form;
    } fields[3] = {{&formulas.filter, " Filter ", nullptr},
                   {&formulas.trait1, " Trait 1 ", nullptr},
                   {&formulas.trait2, " Trait 2 ", nullptr}};
    for (int k = 0; k < 3; ++k) {
        Field& f = fields[k];
        // An empty field leaves its form null; below, that means the field was not given.
        if (f.text->empty()) continue;
        f.form = std::make_unique<CMathForm>(*f.text);
        f.form->SetDocument(&doc);
        if (!f.form->Compile()) {
            MessageBox(std::string("Error in") + f.label + "expression !", std::string(), MB_OK);
            return false;
        }
        // The filter must be of integer type because included() reads it with GetInt and passes a
        // row when the value is above 0.
        if (k == 0 && f.form->GetRoot()->GetType() != kMathInt) {
            MessageBox(std::string("Wrong type of") + f.label + "expression !", std::string(), MB_OK);
            return false;
        }
    }
    CMathNode* filter = fields[0].form ? fields[0].form->GetRoot() : nullptr;
    CMathNode* value1 = fields[1].form ? fields[1].form->GetRoot() : nullptr;
    CMathNode* value2 = fields[2].form ? fields[2].form->GetRoot() : nullptr;
    if (filter == nullptr && value1 == nullptr && value2 == nullptr) {
        MessageBox(kMsgEmptyExpressions, std::string(), MB_OK);
        return false;
    }

    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::vector<int32_t> sexFallback;
    const int32_t* sexes = SampleSexCodes(doc, sexFallback);
    // Both arrays start as missing, so rows the filter rejects stay missing and are not counted by
    // the kernel.
    std::vector<float> a(static_cast<size_t>(N), kMissingFloat), b(static_cast<size_t>(N), kMissingFloat);
    // A row passes when there is no filter, or when the filter is present there and positive. A
    // filter value of 0, a negative value or a missing value excludes the row.
    auto included = [&](int32_t row) { return filter == nullptr || (!filter->IsMissing(row) && filter->GetInt(row) > 0); };

    // The separator goes in only when the report already has text, so the first piece starts
    // without one.
    if (!report.empty()) piece = kStatisticsSeparator;
    if (filter != nullptr) piece += "Filter\t" + formulas.filter + "\r\n";
    if (value1 != nullptr && value2 != nullptr) {
        piece += "Value1\t" + formulas.trait1 + "\r\nValue2\t" + formulas.trait2 + "\r\n";
        int32_t n = 0;
        float s1 = 0, ss1 = 0, s2 = 0, ss2 = 0;
        for (int32_t row = 0; row < N; ++row) {
            if (!included(row)) continue;
            const float x = StoredValue(value1, row), y = StoredValue(value2, row);
            // Each array receives its value even when the other is missing, so each trait block
            // counts its own values. Only the sums below need both values.
            a[static_cast<size_t>(row)] = x;
            b[static_cast<size_t>(row)] = y;
            if (IsMissing(x) || IsMissing(y)) continue;
            ++n;
            s1 += x;
            ss1 += x * x;
            s2 += y;
            ss2 += y * y;
        }
        const float nf = static_cast<float>(n);
        // The sample variance uses an n - 1 divisor. For example, values 1 and 3 give (10 -
        // 16/2)/1 = 2. With n of 0 or 1, the raw sum of squares is used instead.
        const float spread1 = n > 1 ? (ss1 - s1 * s1 / nf) / (nf - 1) : ss1;
        const float spread2 = n > 1 ? (ss2 - s2 * s2 / nf) / (nf - 1) : ss2;
        piece += FormatTraitBlock(a.data(), sexes);
        piece += FormatTraitBlock(b.data(), sexes);
        // Cross correlations are printed only when both variances are positive. A constant value,
        // such as y always 5, gives a variance of 0, and then only the pair count is printed.
        if (spread1 * spread2 > 1e-20f)
            piece += FormatCrossBlock(a.data(), b.data(), sexes);
        else
            piece += "Count of pairs\t" + I(n) + "\r\n";
    } else if (value1 != nullptr || value2 != nullptr) {
        CMathNode* value = value1 != nullptr ? value1 : value2;
        piece += "Value\t" + (value1 != nullptr ? formulas.trait1 : formulas.trait2) + "\r\n";
        for (int32_t row = 0; row < N; ++row)
            if (included(row)) a[static_cast<size_t>(row)] = StoredValue(value, row);
        piece += FormatTraitBlock(a.data(), sexes);
    } else {
        // With a filter alone, the piece reports how many rows pass it.
        int32_t count = 0;
        for (int32_t row = 0; row < N; ++row)
            if (included(row)) ++count;
        piece += "Count\t" + I(count) + "\r\n";
    }
    return true;
}

}  // namespace orv
