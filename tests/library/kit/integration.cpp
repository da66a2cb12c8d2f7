/*
 * Reference integration over unmeasured relatives. AmfIntPoints builds three interval points from
 * the probands' measured values, and AmfNetPoints returns the default points.
 * IntegratedLogLikelihood enumerates each assignment of points to the members picked by
 * IntegratedMembers and scores it with the caller's joint and alone functions. It then
 * log-averages the scores over all combinations.
 */
#include "kit/integration.h"

#include <algorithm>
#include <cmath>

namespace kit {

IntegrationPoints AmfIntPoints(const std::vector<Pedigree>& sample) {
    // With no measured proband these sentinels stay put, so every share and mean ends up 0.
    double lo = 1e300, hi = -1e300;
    for (const auto& p : sample)
        for (const auto& mem : p.members)
            if (mem.proband == 1 && Measured(mem.value)) {
                lo = std::min(lo, static_cast<double>(mem.value));
                hi = std::max(hi, static_cast<double>(mem.value));
            }
    double count[3] = {}, total[3] = {};
    double n = 0;
    for (const auto& p : sample)
        for (const auto& mem : p.members)
            if (mem.proband == 1 && Measured(mem.value)) {
                int k = 0;
                while (k < 2 && mem.value > lo + (k + 1) * (hi - lo) / 3) ++k;
                count[k] += 1;
                total[k] += mem.value;
                n += 1;
            }
    IntegrationPoints out;
    out.intervals = true;
    for (int k = 0; k < 3; ++k) {
        out.mean[k] = count[k] > 0 ? total[k] / count[k] : 0.0;
        out.share[k] = n > 0 ? count[k] / n : 0.0;
    }
    return out;
}

IntegrationPoints AmfNetPoints() { return IntegrationPoints{}; }

std::vector<size_t> IntegratedMembers(const Pedigree& p) {
    std::vector<size_t> M;
    for (size_t j = 0; j < p.members.size(); ++j)
        if (p.members[j].proband < 2 && !Measured(p.members[j].value)) M.push_back(j);
    return M;
}

double IntegratedLogLikelihood(const Pedigree& p, const IntegrationPoints& points, const TraitLogLikelihood& joint,
                               const TraitLogLikelihood& alone) {
    const std::vector<size_t> M = IntegratedMembers(p);
    // Points per member: 1 when nothing is integrated, 3 intervals, or a grid of 5 for exactly
    // three members and 10 otherwise.
    const int c = M.empty() ? 1 : points.intervals ? 3 : (M.size() == 3 ? 5 : 10);
    int combos = 1;
    for (size_t j = 0; j < M.size(); ++j) combos *= c;
    std::vector<double> terms;
    for (int combo = 0; combo < combos; ++combo) {
        std::vector<float> full = Values(p), masked = MaskedValues(p);
        std::vector<float> only(p.members.size(), kMissing);
        double logShare = 0.0;
        bool empty = false;
        // combo is read as base-c digits, with the first integrated member as the lowest digit;
        // two members on a 10-point grid give 100 combos.
        int rest = combo;
        for (size_t j : M) {
            const int idx = rest % c;
            rest /= c;
            double point;
            if (points.intervals) {
                if (!(points.share[idx] > 0.0)) empty = true;  // an empty interval adds nothing
                logShare += std::log(points.share[idx]);
                point = points.mean[idx];
            } else {
                // Evenly spaced from -3 to 3: c=5 gives -3, -1.5, 0, 1.5, 3.
                point = -3.0 + idx * 6.0 / (c - 1);
            }
            full[j] = masked[j] = only[j] = static_cast<float>(point);
        }
        if (empty) continue;
        // Both vectors carry the same filled-in points.
        double v = joint(full) - joint(masked);
        // Intervals weight by their log share; the grid instead adds alone's log-likelihood of the
        // filled-in points by themselves.
        if (!M.empty()) v += points.intervals ? logShare : alone(only);
        terms.push_back(v);
    }
    // Subtracting the largest term keeps exp from overflowing.
    const double top = *std::max_element(terms.begin(), terms.end());
    double s = 0.0;
    for (double t : terms) s += std::exp(t - top);
    // The divisor counts skipped combos too: terms {0, ln 3} over 2 combos give ln 3 + ln(4/3) -
    // ln 2 = ln 2.
    return top + std::log(s) - std::log(static_cast<double>(combos));
}

}  // namespace kit
