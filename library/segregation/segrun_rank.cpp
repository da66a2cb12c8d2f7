// Ranking of pedigrees: each pedigree's contribution to the segregation
// log-likelihood at the registered parameters, divided by its number of
// measured members, written into every member's cell of the output column.
#include <cmath>

#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

int RankPedigrees(SegrRun& run) {
    const int P = rs.ins[0];
    if (!BeginSegrPass(run)) return 2;
    float* const out = rs.traitMatrix;
    PedigreeCursor& cursor = run.cursor;
    auto fill = [&](float v) {
        for (int j = 0; j < cursor.pedigreeSize; ++j) out[cursor.pedigreeStart + j] = v;
    };

    for (int k = 0; k < P; ++k) {
        const bool fits = cursor.Select(k);
        if (rs.luk[k] == 1 || !fits) {
            fill(rs.missingCode);
            continue;
        }
        int measured = 0;
        for (int j = 0; j < cursor.pedigreeSize; ++j)
            if (rs.dat[cursor.pedigreeStart + j] < rs.missingCode) ++measured;

        double norm = 0.0;
        if (rs.assortativeMating != 0) {
            const double w = PeelPedigree(run.model, cursor);
            if (!(w > 1e-18)) {
                // The ranking cannot go on; this and the later pedigrees keep their cells.
                rs.currentLnL = kFailedLnL;
                return 2;
            }
            norm = std::log(w);
        }
        cursor.Select(k);
        cursor.FillGenotypeWeights(run.model);
        const double L = PedigreeConvolution(run, cursor);
        if (IsConvolutionFailure(L)) {
            fill(rs.missingCode);
            continue;
        }
        if (rs.ascertainment != kAscNone) continue;
        // A pedigree without a measured member has no score per member.
        const double score =
            measured > 0 ? (L - norm + run.pedigreeNormalisation[static_cast<size_t>(k)]) / measured : NAN;
        fill(std::isfinite(score) ? static_cast<float>(score) : rs.missingCode);
    }
    return 0;
}

}  // namespace vesku
