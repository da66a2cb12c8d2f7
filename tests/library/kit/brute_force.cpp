/*
 * Brute-force pedigree likelihood for tests. SetMendelian and SetHardyWeinberg fill a
 * GenotypeModel. BruteForceLogLikelihood steps through every genotype vector as a base-3 counter
 * over members and multiplies founder frequency or transmission by penetrance for each member. It
 * sums the products in long double. The two-argument overload supplies a normal-density
 * penetrance.
 */
#include "brute_force.h"

#include <cmath>
#include <vector>

namespace kit {

void SetMendelian(GenotypeModel& m) {
    // Probability that a parent of genotype g passes allele A1.
    const double passA1[3] = {1.0, 0.5, 0.0};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double f = passA1[a];
            const double g = passA1[b];
            m.transmission[a][b][0] = f * g;
            // Heterozygote child: either parent gives A1 and the other does not, e.g. two A1A2
            // parents (f=g=0.5) give 0.25, 0.5, 0.25.
            m.transmission[a][b][1] = f * (1 - g) + (1 - f) * g;
            m.transmission[a][b][2] = (1 - f) * (1 - g);
        }
}

void SetHardyWeinberg(GenotypeModel& m, double p) {
    m.freq[0] = p * p;
    m.freq[1] = 2 * p * (1 - p);
    m.freq[2] = (1 - p) * (1 - p);
}

double BruteForceLogLikelihood(const Pedigree& ped, const GenotypeModel& m,
                               const std::function<double(int, int)>& penetrance) {
    const int n = static_cast<int>(ped.members.size());
    std::vector<int> g(n, 0);
    long double total = 0.0L;
    for (;;) {
        long double term = 1.0L;
        // Stops multiplying once a factor has made the term zero.
        for (int i = 0; i < n && term != 0.0L; ++i) {
            const Member& mem = ped.members[i];
            if (mem.father == 0 && mem.mother == 0) {
                term *= m.freq[g[i]];
            } else {
                // Parent links are 1-based member numbers, hence the minus one.
                term *= m.transmission[g[mem.father - 1]][g[mem.mother - 1]][g[i]];
            }
            term *= penetrance(i, g[i]);
        }
        total += term;
        int i = 0;
        while (i < n && ++g[i] == 3) g[i++] = 0;
        // Only the wrap after the all-2 vector carries past the last member, so 3^n assignments
        // are summed; an empty pedigree gives log 1 = 0.
        if (i == n) break;
    }
    return static_cast<double>(std::log(total));
}

double BruteForceLogLikelihood(const Pedigree& ped, const GenotypeModel& m) {
    return BruteForceLogLikelihood(ped, m, [&](int i, int g) {
        const double y = ped.members[i].trait;
        // Any trait at or above kMissing counts as missing.
        if (y >= kMissing) return 1.0;
        const double z = (y - m.mean[g]) / m.sd[g];
        return std::exp(-0.5 * z * z) / (m.sd[g] * std::sqrt(2.0 * M_PI));
    });
}

}  // namespace kit
