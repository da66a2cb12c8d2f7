/*
 * Turns a trait's measured values into summary statistics and those into the segregation model's
 * default rows. Trait statistics come either pedigree by pedigree from the work arrays, skipping
 * masked pedigrees, or from a flat list of values. Covariate statistics sort rounded covariate
 * values into 100 classes. SetDefaultParameters builds one default record per row from the trait's
 * mean and variance, the model code and the covariate words, and writes it into panel rows, staged
 * definitions or both. ApplyConstraintValues afterwards copies or averages the values of
 * constrained rows.
 */
#include "models/segrdefaults.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"

namespace orv {

namespace {

// The variance uses the one-pass formula (sumSq − sum²/n)/(n−1): values 1, 2, 3 give sum 6 and
// sumSq 14, so (14−12)/2 = 1. One value sets only the mean, and none leaves the statistics as
// constructed.
struct Accumulator {
    int32_t n = 0;
    float sum = 0.0f, sumSq = 0.0f;  // single precision, as the library's standardisation
    TraitStatistics s;
    void Add(float v) {
        ++n;
        sum += v;
        sumSq += v * v;
        if (v > s.max) s.max = v;
        if (v < s.min) s.min = v;
    }
    TraitStatistics Done() {
        s.n = n;
        if (n >= 2) {
            s.mean = sum / static_cast<float>(n);
            s.variance = (sumSq - sum * sum / static_cast<float>(n)) / static_cast<float>(n - 1);
        } else if (n == 1) {
            s.mean = sum;
        }
        return s;
    }
};

}  // namespace

TraitStatistics ComputeTraitStatistics(const CWorkArrays& a, std::span<const int32_t> mask) {
    Accumulator acc;
    // ins[0] is the pedigree count, capped at m_nPedigrees, and pedigree k's individuals run from
    // ins[k+1] up to but not including ins[k+2].
    const int32_t P = a.ins.empty() ? 0 : std::min(a.ins[0], a.m_nPedigrees);
    for (int32_t k = 0; k < P; ++k) {
        // A nonzero mask entry excludes the pedigree, and pedigrees beyond the end of a short mask
        // count as included.
        if (static_cast<size_t>(k) < mask.size() && mask[k] != 0) continue;
        if (static_cast<size_t>(k + 2) >= a.ins.size()) break;
        // Capping at m_nIndividuals and dat's size keeps a bad bound inside the arrays.
        const int32_t last = std::min({a.ins[k + 2], a.m_nIndividuals, static_cast<int32_t>(a.dat.size())});
        for (int32_t i = std::max(0, a.ins[k + 1]); i < last; ++i)
            if (!IsMissing(a.dat[i]) && a.dat[i] < kMissingFloat) acc.Add(a.dat[i]);
    }
    return acc.Done();
}

TraitStatistics ComputeTraitStatistics(std::span<const float> values) {
    Accumulator acc;
    for (float v : values)
        if (v < kMissingFloat) acc.Add(v);
    return acc.Done();
}

CovariateStats ComputeCovariateStats(std::span<const float> trait, std::span<const float> covariate,
                                     std::span<const int32_t> sexes) {
    CovariateStats cs{};
    // An individual with a missing trait is skipped, and one past the end of sexes counts as not
    // male.
    const size_t N = std::min(trait.size(), covariate.size());
    int32_t n = 0, males = 0;
    int32_t counts[100] = {};
    double sum = 0.0, sumSq = 0.0;
    float mn = 1e18f, mx = -1e18f;
    for (size_t i = 0; i < N; ++i) {
        if (IsMissing(trait[i])) continue;
        ++n;
        if (i < sexes.size() && sexes[i] == 1) ++males;
        const float c = covariate[i];
        // Covariates round to the nearest class, and the class is clamped to 0..99: 2.6 goes to
        // class 3, −1 to class 0 and 150 to class 99. The frequencies therefore sum to 1.
        const double k = std::floor(static_cast<double>(c) + 0.5);
        counts[static_cast<int>(std::clamp(k, 0.0, 99.0))]++;
        sum += c;
        sumSq += static_cast<double>(c) * c;
        mn = std::min(mn, c);
        mx = std::max(mx, c);
    }
    // With no measured individual every field stays zero, including freq[0]. NoCovariateStats
    // instead puts all of the mass in class 0.
    if (n == 0) return cs;
    for (int k = 0; k < 100; ++k) cs.freq[k] = static_cast<float>(counts[k]) / static_cast<float>(n);
    cs.maleFraction = static_cast<float>(males) / static_cast<float>(n);
    cs.mean = static_cast<float>(sum / n);
    cs.variance = n >= 2 ? static_cast<float>((sumSq - sum * sum / n) / (n - 1)) : 0.0f;
    cs.minimum = mn;
    cs.maximum = mx;
    for (auto& g : cs.centring) g[0] = g[1] = cs.mean;
    return cs;
}

CovariateStats NoCovariateStats() {
    CovariateStats cs{};
    cs.freq[0] = 1.0f;
    return cs;
}

// When either value is missing, its missing marker is copied into the other, so the two are
// missing together.
void MaskPairwise(std::span<float> trait, std::span<float> covariate) {
    const size_t n = std::min(trait.size(), covariate.size());
    for (size_t i = 0; i < n; ++i) {
        if (IsMissing(trait[i]))
            covariate[i] = trait[i];
        else if (IsMissing(covariate[i]))
            trait[i] = covariate[i];
    }
}

// True when every measured value lies in 0..99, the range of the frequency classes. An empty or
// all-missing list also passes.
bool IsCovariateCandidate(std::span<const float> values) {
    for (float v : values)
        if (!IsMissing(v) && (v < 0.0f || v > 99.0f)) return false;
    return true;
}

std::optional<std::string> RunRefusal(const std::string& traitName, const TraitStatistics& s) {
    if (s.n < 2) return "Insufficient measured individuals for trait " + traitName + "!";
    // A NaN variance fails the test "> 0", so it is refused as well.
    if (!(s.variance > 0.0f) || !std::isfinite(s.variance)) return "Zero variance for trait " + traitName + "!";
    return std::nullopt;
}

namespace {

struct Def {
    double value = 0, step = 0, upper = 0, lower = 0;
};

}  // namespace

// Example: mean 10 and variance 4 give sd 2 and R 18. Mean rows 3..11 get 8, 10 and 12 for the
// three genotypes within ±18, and variance rows 12..14 get 3.2 within [0.3, 40]. Rows never set
// keep zeros.
void SetDefaultParameters(int mode, const DefaultInputs& in, ParamRow* rows, ParamDef* staged) {
    Def d[kSegregationRows];
    const double mean = in.trait.mean;
    const double var = in.trait.variance;
    const double sd = var > 0 ? std::sqrt(var) : 0.0;
    const double R = mean + 4 * sd;
    const int32_t code = in.settings ? in.settings->Code() : 0;
    auto set = [&](int r, double v, double up, double lo) { d[r] = {v, 0, up, lo}; };
    set(49, 0, 1, -1);
    set(0, 0.3, 1, 0);
    set(1, 0.25, 1, 0);
    set(2, 0.5, 1, 0);
    for (int g = 0; g < 3; ++g) {
        const double v = g == 0 ? mean - sd : g == 1 ? mean : mean + sd;
        for (int base : {3, 6, 9}) set(base + g, v, R, -R);
        set(12 + g, 0.8 * var, 10 * var, 0.075 * var);
    }
    for (int r = 15; r <= 18; ++r) set(r, 0, 1, -1);
    if (code == kCodeTwoLocus) {
        set(15, 0.5, 0.5, 0);
        set(17, 0.3, 1, 0);
    }
    // Covariate rows are filled only when the covariate word is nonzero. When w6 is 2, rows 40..48
    // copy the bounds of rows 19..27.
    if (in.settings && in.settings->Segr().covariate != 0) {
        const int32_t w6 = in.settings->Segr().maleDependence, w7 = in.settings->Segr().femaleDependence;
        const double cm = in.covariate.mean;
        const double csd = in.covariate.variance > 0 ? std::sqrt(static_cast<double>(in.covariate.variance)) : 0.0;
        for (int r = 19; r <= 27; ++r) set(r, 0, 10, -10);
        for (int r = 40; r <= 48; ++r) set(r, 0, 10, -10);
        for (int r = 28; r <= 36; ++r) set(r, 0, 120, 1);
        if (w6 <= 2)
            for (int r = 28; r <= 33; ++r) set(r, 0, 10, -10);
        if (w7 <= 2)
            for (int r = 34; r <= 36; ++r) set(r, 0, 10, -10);
        if (w6 == 2)
            for (int r = 40; r <= 48; ++r) d[r] = d[r - 21];
        // Dependence word 3 puts the breakpoint rows at the covariate mean plus one sd, and word 4
        // at the mean minus one sd. Word 2 zeroes the matching power rows instead.
        auto breakpoints = [&](int32_t w, int from, int to, int powFrom, int powTo) {
            if (w == 3)
                for (int r = from; r <= to; ++r) d[r].value = cm + csd;
            else if (w == 4)
                for (int r = from; r <= to; ++r) d[r].value = cm - csd;
            else if (w == 2)
                for (int r = powFrom; r <= powTo; ++r) d[r].value = 0;
        };
        breakpoints(w6, 28, 33, 40, 45);
        breakpoints(w7, 34, 36, 46, 48);
    }
    if (in.transmissionEqual) {
        for (int r = 37; r <= 39; ++r) set(r, 0.5, 1, 0);
    } else {
        set(37, 1, 1, 0);
        set(38, 0.5, 1, 0);
        set(39, 0, 1, 0);
    }
    if (code == kCodeMarkerSegregation7) {
        set(37, 0, 1, -1);
        set(38, 0, 1, -1);
    }
    // The step is 20% of the bounds' width for rows 0 and 1 and 5% otherwise; row 2 in [0, 1] gets
    // 0.05. The next two loops override the mean and variance rows.
    for (int r = 0; r < kSegregationRows; ++r) d[r].step = (r <= 1 ? 0.2 : 0.05) * (d[r].upper - d[r].lower);
    for (int r = 3; r <= 11; ++r) d[r].step = 0.1 * (in.trait.max - in.trait.min);
    for (int r = 12; r <= 14; ++r) d[r].step = 0.1 * var;

    // Mode 0 resets values and bounds, and mode 2 resets the bounds and only the values of
    // estimated rows. Any other mode updates only the defaults and the step.
    auto apply = [&](auto& row, int r) {
        row.defValue = d[r].value;
        row.defStep = d[r].step;
        row.defUpper = d[r].upper;
        row.defLower = d[r].lower;
        if (mode == 0) {
            row.value = d[r].value;
            row.upper = d[r].upper;
            row.lower = d[r].lower;
        } else if (mode == 2) {
            row.upper = d[r].upper;
            row.lower = d[r].lower;
            if (row.estimate == 1) row.value = d[r].value;
        }
        row.step = d[r].step;
    };
    for (int r = 0; r < kSegregationRows; ++r) {
        if (rows) apply(rows[r], r);
        if (staged) apply(staged[r], r);
    }
}

// A positive code copies the value of the row it names, in row order. A code of −1 takes the
// midpoint of the two neighbours, so rows at 8 and 12 give 10. Rows 37..39 and the first and last
// rows never take a midpoint.
void ApplyConstraintValues(ParamRow* rows) {
    for (int r = 0; r < kSegregationRows; ++r) {
        const int32_t c = rows[r].constraintCode;
        if (c > 0 && c < kSegregationRows) rows[r].value = rows[c].value;
    }
    for (int r = 1; r + 1 < kSegregationRows; ++r) {
        if (r >= 37 && r <= 39) continue;
        if (rows[r].constraintCode == -1) rows[r].value = (rows[r - 1].value + rows[r + 1].value) / 2.0;
    }
}

}  // namespace orv
