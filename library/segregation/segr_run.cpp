// The context of a segregation run: its set-up and its end.
#include <new>

#include "library/segregation/segr_model.h"

namespace vesku {

// Each cell's three values sum to 1; for example, two A1A2 parents (a = b = 1, pa = pb = 0.5) give
// 0.25, 0.5 and 0.25.
void SegrModelState::SetMendelianTransmission() {
    // Child genotype probabilities (A1A1, A1A2, A2A2) for parents a, b: each
    // parent transmits A1 with probability 1, 1/2 or 0 by its genotype.
    static constexpr double kA1[3] = {1.0, 0.5, 0.0};
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const double pa = kA1[a];
            const double pb = kA1[b];
            transmission[a][b][0] = pa * pb;
            transmission[a][b][1] = pa * (1.0 - pb) + (1.0 - pa) * pb;
            transmission[a][b][2] = (1.0 - pa) * (1.0 - pb);
        }
    }
}

bool SegrRun::Open(int P, int N, int memberRows) {
    rs.evaluationCount = 0;
    // Resets the evaluation count even when the sizes are rejected; memberRows must hold at least
    // one row per member.
    if (P < 0 || N < 0 || memberRows < N) return false;
    try {
        residualScale.assign(static_cast<size_t>(memberRows), 0.0);
        // The second trait's factors start at row N only when the rows hold two traits, as
        // Bivariate's 2 * N does.
        trait2ResidualScale = memberRows >= 2 * N && N > 0 ? residualScale.data() + N : nullptr;
        pedigreeNormalisation.assign(static_cast<size_t>(P), 0.0);
        integrationMember.clear();
        const size_t cells = static_cast<size_t>(kResidualRows) * kResidualRows;
        residualWork.built.assign(cells, 0.0);
        residualWork.inverse.assign(cells, 0.0);
        residualWork.corrInverse.assign(cells, 0.0);
        // Only the integration corrections get a member list; otherwise it stays empty and the
        // destructor leaves rs.dat alone.
        if (rs.ascertainment == kAscAmfInt || rs.ascertainment == kAscAmfNet)
            integrationMember.assign(static_cast<size_t>(N) + 1, 0);
    } catch (const std::bad_alloc&) {
        residualScale = {};
        pedigreeNormalisation = {};
        integrationMember = {};
        residualWork = ResidualWork{};
        trait2ResidualScale = nullptr;
        return false;
    }
    model = SegrModelState{};
    normalisationSum = 0.0;
    secondNormalisationSum = 0.0;
    // The destructor uses m_n to reach the second half of rs.dat.
    m_n = N;
    return true;
}

SegrRun::~SegrRun() {
    // Members marked 1 for integration become missing again in both halves of rs.dat.
    if (integrationMember.empty() || rs.dat == nullptr) return;
    for (int i = 0; i < m_n; ++i) {
        if (integrationMember[static_cast<size_t>(i)] == 1) {
            rs.dat[i] = rs.missingCode;
            rs.dat[i + m_n] = rs.missingCode;
        }
    }
}

}  // namespace vesku
