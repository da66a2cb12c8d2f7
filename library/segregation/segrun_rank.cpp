// Ranking of pedigrees: each pedigree's contribution to the segregation
// log-likelihood at the registered parameters, divided by its number of
// measured members, written into every member's cell of the output column.
#include <cmath>

#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

int RankPedigrees() {
    const int P = rs.ins[0];
    const int N = rs.ins[P + 1];
    if (!BeginSegrPass(N)) return 2;
    float* const out = rs.traitMatrix;
    auto fill = [&](float v) {
        for (int j = 0; j < rs.pedigreeSize; ++j) out[rs.pedigreeStart + j] = v;
    };

    for (int k = 0; k < P; ++k) {
        const bool fits = SelectPedigree(k);
        if (rs.luk[k] == 1 || !fits) {
            fill(rs.missingCode);
            continue;
        }
        int measured = 0;
        for (int j = 0; j < rs.pedigreeSize; ++j)
            if (rs.dat[rs.pedigreeStart + j] < rs.missingCode) ++measured;

        double norm = 0.0;
        if (rs.assortativeMating != 0) {
            const double w = PeelPedigree();
            if (!(w > 1e-18)) {
                // The ranking cannot go on; this and the later pedigrees keep their cells.
                rs.currentLnL = kFailedLnL;
                return 2;
            }
            norm = std::log(w);
        }
        SelectPedigree(k);
        FillGenotypeWeights();
        const double L = PedigreeConvolution();
        if (IsConvolutionFailure(L)) {
            fill(rs.missingCode);
            continue;
        }
        if (rs.ascertainment != 0) continue;
        // A pedigree without a measured member has no score per member.
        const double score = measured > 0 ? (L - norm + rs.pedigreeNormalisation[k]) / measured : NAN;
        fill(std::isfinite(score) ? static_cast<float>(score) : rs.missingCode);
    }
    return 0;
}

}  // namespace vesku
