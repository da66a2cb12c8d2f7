#include "kit/simulate.h"

#include <cmath>

namespace kit {

MajorGeneModel MajorGeneModel::Of(double p, double m0, double m1, double m2, double var) {
    MajorGeneModel m;
    m.p = p;
    m.mean[0] = m0;
    m.mean[1] = m1;
    m.mean[2] = m2;
    m.var[0] = m.var[1] = m.var[2] = var;
    return m;
}

uint64_t Rng::Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

int Rng::Below(int n) { return static_cast<int>(Uniform() * n); }

double Rng::Normal() {
    double u1 = Uniform();
    while (u1 <= 0.0) u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::vector<Pedigree> SimulateNuclearFamilies(int families, const MajorGeneModel& model, uint64_t seed,
                                              int minChildren, int maxChildren) {
    Rng rng(seed);
    std::vector<Pedigree> peds;
    peds.reserve(static_cast<size_t>(families));
    for (int f = 0; f < families; ++f) {
        const int children = minChildren + rng.Below(maxChildren - minChildren + 1);
        Pedigree p = NuclearFamily(children);
        int alleles[2][2];  // per parent, 1 = A1
        for (auto& parent : alleles)
            for (int& a : parent) a = rng.Uniform() < model.p ? 1 : 0;
        for (size_t i = 0; i < p.members.size(); ++i) {
            Member& m = p.members[i];
            int a1 = 0;
            if (i < 2) {
                a1 = alleles[i][0] + alleles[i][1];
            } else {
                a1 = alleles[0][rng.Below(2)] + alleles[1][rng.Below(2)];
                m.sex = 1 + rng.Below(2);
            }
            m.genotype = 2 - a1;
            m.value = static_cast<float>(model.mean[m.genotype] + std::sqrt(model.var[m.genotype]) * rng.Normal());
        }
        peds.push_back(std::move(p));
    }
    return peds;
}

}  // namespace kit
