/*
 * Turns a document's trait columns into one standardised float matrix and checks whether those
 * traits can be analysed together. TraitColumn reads one trait's integer or real column as floats,
 * with missing values set to kMissingFloat. BuildTraitMatrix publishes the work arrays, then for
 * each key gets the mean and variance from TraitFamilyStatistics, lets RunRefusal stop the build,
 * and writes (value − mean) / sd block after block. CheckTraitCorrelations reads those blocks in
 * pairs, counting traits by the names vector, so it expects a matrix that BuildTraitMatrix filled.
 */
#include "models/traitmatrix.h"

#include <cmath>

#include "framework/core/missing.h"
#include "models/segrdefaults.h"
#include "optim/optim.h"
#include "sample/kernel_inputs.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "stats/familystats.h"
#include "stats/linalg.h"

namespace orv {

namespace {

// A value counts as measured only when it lies below the integer missing mark converted to float;
// anything at or above that mark is treated as missing.
bool Measured(float v) { return v < static_cast<float>(kMissingInt); }

}  // namespace

std::vector<float> TraitColumn(const CVesku1Doc& doc, int32_t key) {
    const TraitChar* t = doc.GetTrait(key);
    if (t == nullptr) return {};
    const size_t n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    std::vector<float> column(n, kMissingFloat);
    // A slot outside the column table gives a column of all missing values rather than an empty
    // one; only an unknown trait gives an empty result.
    if (t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return column;
    if (t->m_nType == TraitChar::kInteger && doc.pmas[t->m_nSlot]) {
        const int32_t* c = doc.pmas[t->m_nSlot].get();
        for (size_t i = 0; i < n; ++i) column[i] = c[i] >= kMissingInt ? kMissingFloat : static_cast<float>(c[i]);
    } else if (t->m_nType == TraitChar::kReal && doc.pxmas[t->m_nSlot]) {
        const float* c = doc.pxmas[t->m_nSlot].get();
        for (size_t i = 0; i < n; ++i) column[i] = Measured(c[i]) ? c[i] : kMissingFloat;
    }
    return column;
}

std::optional<std::string> BuildTraitMatrix(CVesku1Doc& doc, const std::vector<int32_t>& keys, TraitMatrix& out) {
    const size_t n = static_cast<size_t>(std::max(doc.m_nIndividuals, 0));
    // Assigning the whole matrix first fills every block with the missing mark, so a refusal part
    // way through leaves the later blocks missing and their names absent.
    out.values.assign(keys.size() * n, kMissingFloat);
    out.names.clear();
    PublishWorkArrays(doc, true);
    const CWorkArrays* w = doc.Work_Array.get();
    // Sex codes go to the kernel only when the work arrays cover every individual; otherwise the
    // kernel gets null.
    const int32_t* sexes = w != nullptr && w->iProbStat.size() >= n ? w->iProbStat.data() : nullptr;
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::string name = doc.GetTraitName(keys[k]);
        out.names.push_back(name);
        const std::vector<float> column = TraitColumn(doc, keys[k]);
        int32_t counts[6] = {};
        double moments[6] = {}, spread[7] = {};
        // A column of the wrong length, such as the empty one for an unknown key, skips the kernel
        // and leaves counts and moments at zero for RunRefusal to judge.
        if (column.size() == n && n > 0) TraitFamilyStatistics(column.data(), sexes, counts, moments, spread);
        // Fewer than two values leave the variance at the missing mark; none at all, zero:
        // either would make every standardised value non-finite or meaningless.
        TraitStatistics s;
        s.n = counts[0];
        s.mean = static_cast<float>(moments[0]);
        s.variance = spread[0] >= kMissingDouble ? 0.0f : static_cast<float>(spread[0]);
        if (auto refusal = RunRefusal(name, s)) return refusal;
        const double mean = moments[0], sd = std::sqrt(spread[0]);
        // Trait k's block starts at k * n; for example, the third trait with n = 100 starts at
        // offset 200.
        float* block = out.values.data() + k * n;
        for (size_t i = 0; i < n; ++i)
            block[i] = Measured(column[i]) ? static_cast<float>((column[i] - mean) / sd) : kMissingFloat;
    }
    return std::nullopt;
}

std::optional<std::string> CheckTraitCorrelations(const TraitMatrix& m, size_t n) {
    const size_t k = m.names.size();
    // Fewer than two traits, or fewer values than k blocks of n, leave nothing to check and give
    // no refusal.
    if (k < 2 || m.values.size() < k * n) return std::nullopt;
    std::vector<double> r(k * k, 0.0);
    std::optional<std::string> tooHigh;
    for (size_t a = 0; a < k; ++a) {
        r[a * k + a] = 1.0;
        for (size_t b = a + 1; b < k; ++b) {
            // Pearson's correlation over the individuals measured in both. (The mean product
            // of the standardised values alone gives (n - 1) / n for a trait and its copy, so
            // a copy in a small sample, or in one of a thousand, would pass as a new trait.)
            double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
            size_t count = 0;
            for (size_t i = 0; i < n; ++i) {
                const double x = m.values[a * n + i], y = m.values[b * n + i];
                // Each value is narrowed back to float so that the test is the same float
                // comparison Measured uses everywhere else.
                if (!Measured(static_cast<float>(x)) || !Measured(static_cast<float>(y))) continue;
                sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
                ++count;
            }
            double rab = 0.0;
            if (count > 1) {
                const double c = static_cast<double>(count);
                // Sums of squared deviations from the pairwise mean. For x = 1, 2, 3: sxx = 14, sx
                // = 6 and c = 3, so vx = 14 − 12 = 2.
                const double vx = sxx - sx * sx / c, vy = syy - sy * sy / c;
                // If either trait has no spread over the shared individuals, the pair keeps a
                // correlation of 0.
                if (vx > 0.0 && vy > 0.0) rab = (sxy - sx * sy / c) / std::sqrt(vx * vy);
            }
            r[a * k + b] = r[b * k + a] = rab;
            // Each pair beyond the limit overwrites tooHigh, so only the last such pair in loop
            // order is reported.
            if (std::fabs(rab) > 0.999)
                tooHigh = "Correlation between covariates " + m.names[a] + " and " + m.names[b] + " greater then 0.999!";
        }
    }
    if (tooHigh) return tooHigh;
    // A correlation matrix with a determinant near zero means one trait is close to a linear
    // combination of the others, even when no single pair reaches 0.999.
    if (ComputeDeterminant(r.data(), static_cast<int>(k)) < 1e-6) return std::string("Linear dependance between covariates!");
    return std::nullopt;
}

}  // namespace orv
