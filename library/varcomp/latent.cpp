// Latent-factor pedigree likelihood of the quasi-variance-component model and
// its genotype configuration classes (see latent.h).
#include "library/varcomp/latent.h"

#include <cmath>
#include <memory>
#include <new>

#include "library/interface/family_record.h"
#include "library/optim/normalcdf.h"
#include "library/varcomp/quasi_common.h"

namespace vesku {

namespace {

// Level spacing giving the three-level effect a variance of 1.
const double kLevelSpacing = std::sqrt(1.0 / (2.0 * 0.227));
// 1 - 2/pi: the part of the additive variance the pseudo-gene leaves over.
constexpr double kAdditiveRest = 0.363380228;
// 2 / sqrt(pi).
constexpr double kPseudoGeneFactor = 1.1283791670766163;
// Floor on a shared-effect scale: a scale below it collapses that grid dimension to one level in
// ComputeLatentFields, so the effect drops out of the peeling.
constexpr double kScaleFloor = 1e-15;
// Normalise reports failure when the root-mean-square of the new weights is at or below this
// floor, which also catches underflow to zero.
constexpr double kNormaliseFloor = 1e-25;
// FinalLikelihood reports failure when the summed likelihood is at or below this floor, or is not
// finite.
constexpr double kFinalFloor = 1e-15;
// Caps the children of one nuclear family; Family rejects larger families because the child and
// twin-group arrays have this fixed size.
constexpr int kMaxChildren = 15;

// Mating types: parents' genotypes and the children's genotype range.
struct MatingType {
    // Parents' genotypes gA and gB, and lo..hi, the range of child genotypes with nonzero
    // transmission probability; e.g. {1, 0, 0, 1}: parents 1 and 0 give children only genotypes 0
    // and 1.
    int gA, gB, lo, hi;
};
// The six unordered genotype pairs; Family visits each unequal pair in both parent orders.
constexpr MatingType kMatingTypes[6] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 2},
                                        {2, 0, 1, 1}, {2, 1, 1, 2}, {2, 2, 2, 2}};

}  // namespace

// mu and y enter only as their difference, so a caller may put the member's expected value in
// either one.
double FactorPhenotypeLikelihood(const LatentFields& f, const QuasiRun& q, double mu, double y, int32_t status,
                                 int kind) {
    // Status is compared as a double, so a missing status coded at or above the missing code also
    // yields 1 (no information).
    if (mu >= rs.missingCode || y >= rs.missingCode || static_cast<double>(status) >= rs.missingCode) return 1.0;
    // The MZ-twin residual leaves out the additive rest, which the MZ twin effect carries instead.
    const double sd = kind == kGridMzTwin ? f.twinResidualSd : f.residualSd;
    if (status == kQuantitativeStatus) {
        const double z = (y - mu) / sd;
        // Normal density of y at mean mu with standard deviation sd.
        return kVcNormalConstant / sd * std::exp(-z * z / 2.0);
    }
    // P is the liability probability below the threshold after shifting by mu and y; status 0
    // takes P and any other binary status takes 1 - P.
    const double P = NormalCdf((q.liabilityThreshold - mu - y + q.liabilityCentre) / sd);
    return status == 0 ? P : 1.0 - P;
}

// ---------------------------------------------------------------------------
// CGenotype

void CGenotype::Init(double e, int n) {
    // Resets the genotype to one factor of n zero weights, which discards any earlier factors, and
    // to a scale of 1.
    effect = e;
    factorWeights.assign(1, std::vector<double>(static_cast<size_t>(n), 0.0));
    nFactors = 1;
    scale = 1.0;
}

// Appends zero weights for a new grid; AddWeight always writes into this last factor.
void CGenotype::AddFactor(int n) {
    factorWeights.emplace_back(static_cast<size_t>(n), 0.0);
    ++nFactors;
}

void CGenotype::Evaluate(const LatentFields& f, const QuasiRun& q, const double* offs, int count, double y,
                         int32_t status, const std::vector<int>& sizes,
                         const std::vector<std::vector<double>>& effects, int kind) {
    // results are rebuilt from zero on every call, so GetResult only sees the latest evaluation.
    results.assign(static_cast<size_t>(count), 0.0);
    const int F = nFactors;
    // Up to 8 factor levels fit in the fixed array; more factors fall back to a heap vector.
    int level[8] = {};
    std::vector<int> levels;
    int* l = level;
    if (F > 8) {
        levels.assign(static_cast<size_t>(F), 0);
        l = levels.data();
    }
    // Odometer over every combination of levels of the member's grids; e.g. sizes {3, 2} give 6
    // combinations, the first factor changing fastest.
    for (;;) {
        double weight = 1.0;
        double shift = 0.0;
        for (int s = 0; s < F; ++s) {
            // A combination whose product of weights is zero adds nothing, so the phenotype term
            // is skipped for it.
            weight *= factorWeights[s][l[s]];
            shift += effects[s][l[s]];
        }
        if (weight != 0.0) {
            for (int i = 0; i < count; ++i)
                results[i] += weight * FactorPhenotypeLikelihood(f, q, shift + offs[i] + effect, y, status, kind);
        }
        // Increments the first factor and carries overflow to the next; once every factor has
        // wrapped, s equals F and the loop ends.
        int s = 0;
        while (s < F && ++l[s] == sizes[s]) l[s++] = 0;
        if (s == F) break;
    }
    // scale carries the pseudo-gene frequency for a founder pivot and is 1 otherwise.
    for (double& r : results) r *= scale;
}

// ---------------------------------------------------------------------------
// CPointer

CPointer::CPointer(const LatentFields& f, const QuasiRun& q, int points, int kind, int founder)
    : m_f(&f), m_q(&q) {
    // genotypeCount is set to 3 by ComputeLatentFields, so genotypes are indexed 0, 1 and 2.
    nGenotypes = f.genotypeCount;
    genotypes.resize(static_cast<size_t>(nGenotypes));
    gridKind = kind;
    for (int g = 0; g < nGenotypes; ++g) {
        // Genotype g shifts the mean by (g - 1) times the genotype effect: -e, 0 and +e.
        genotypes[g].Init((g - 1) * f.genotypeEffect, points);
        // Only a parent pivot with a positive founder flag folds the genotype frequency into its
        // results; other pivots get their genotype probabilities through transmission weights in
        // the family.
        if (nGenotypes > 1 && founder > 0) genotypes[g].scale = kPseudoGeneFrequencies[g];
    }
    // gridKind must be set before FillGrid, because FillGrid chooses the layout from it.
    gridEffects.emplace_back(static_cast<size_t>(points), 0.0);
    FillGrid(gridEffects.back());
    gridSizes.assign(1, points);
    nGrids = 1;
}

// gridKind is set first because FillGrid and later Index calls read it for the new grid's layout.
void CPointer::AddGrid(int points, int kind) {
    gridKind = kind;
    for (CGenotype& g : genotypes) g.AddFactor(points);
    gridEffects.emplace_back(static_cast<size_t>(points), 0.0);
    FillGrid(gridEffects.back());
    gridSizes.push_back(points);
    ++nGrids;
}

// Fills v with the summed shared-effect offsets at each grid point; levels 0, 1 and 2 map to -1, 0
// and +1 times the scale, and a dimension collapsed to one level contributes only -scale, below
// kScaleFloor.
void CPointer::FillGrid(std::vector<double>& v) const {
    const LatentFields& f = *m_f;
    const int* g = f.gridSize;
    if (gridKind == kGridParent) {
        for (int i = 0; i < g[1]; ++i)
            for (int j = 0; j < g[0]; ++j)
                v[i * g[0] + j] = (i - 1) * f.householdScale + (j - 1) * f.spouseScale;
        return;
    }
    // Child grids have no twin dimension; DZ and MZ grids use their own level counts.
    const int twinLevels = gridKind == kGridDzTwin ? g[3] : (gridKind == kGridMzTwin ? g[4] : 1);
    const double twinScale = gridKind == kGridDzTwin ? f.dzTwinScale : f.mzTwinScale;
    for (int i = 0; i < g[1]; ++i)
        for (int j = 0; j < g[2]; ++j) {
            const double base = (i - 1) * f.householdScale + (j - 1) * f.sibScale;
            // Child layout: household index times sibling size plus sibling index, as in Index.
            if (gridKind == kGridChild) {
                v[i * g[2] + j] = base;
                continue;
            }
            // Twin layout: the child point times the twin level count plus the twin level, as in
            // Index.
            for (int k = 0; k < twinLevels; ++k) v[(i * g[2] + j) * twinLevels + k] = base + (k - 1) * twinScale;
        }
}

// Mirrors FillGrid's layouts; c is ignored for parent and child grids, and every kind other than
// the three named ones is read as MZ.
int CPointer::Index(int a, int b, int c) const {
    const int* g = m_f->gridSize;
    switch (gridKind) {
        case kGridParent: return a * g[0] + b;
        case kGridChild: return a * g[2] + b;
        case kGridDzTwin: return (a * g[2] + b) * g[3] + c;
        default: return (a * g[2] + b) * g[4] + c;
    }
}

// Evaluates every genotype at each point of the current family's grid for the role kind, summing
// over the member's earlier grids; this is how what was peeled before enters a new family as a
// function of its levels.
void CPointer::Evaluate(int points, int kind, double y, int32_t status) {
    gridKind = kind;
    offsets.assign(static_cast<size_t>(points), 0.0);
    FillGrid(offsets);
    for (CGenotype& g : genotypes)
        g.Evaluate(*m_f, *m_q, offsets.data(), points, y, status, gridSizes, gridEffects, kind);
}

// Valid only after Evaluate for this family, whose gridKind Index uses to locate the point.
double CPointer::GetResult(int g, int a, int b, int c) const { return genotypes[g].results[Index(a, b, c)]; }

// Index uses the current gridKind, which for the pivot still matches its last grid because Family
// never calls Evaluate on the pivot.
void CPointer::AddWeight(int g, int a, int b, int c, double x) {
    genotypes[g].factorWeights.back()[Index(a, b, c)] += x;
}

// e.g. 3 genotypes with 9 points all of weight 2: sum 108, divided by 27 gives 4, so a = 2, every
// weight becomes 1 and ln 2 is returned.
double CPointer::Normalise() {
    const size_t n = gridEffects.back().size();
    double sum = 0.0;
    for (const CGenotype& g : genotypes)
        for (double w : g.factorWeights.back()) sum += w * w;
    const double a = std::sqrt(sum / (static_cast<double>(n) * nGenotypes));
    // The negated test also rejects NaN.
    if (!(a > kNormaliseFloor) || !std::isfinite(a)) return kFailedLnL;
    for (CGenotype& g : genotypes)
        for (double& w : g.factorWeights.back()) w /= a;
    return std::log(a);
}

// With one offset of 0, results[0] sums the weights of every grid combination times the member's
// own phenotype term, including any founder frequency.
double CPointer::FinalLikelihood(double y, int32_t status) {
    offsets.assign(1, 0.0);
    double S = 0.0;
    for (CGenotype& g : genotypes) {
        g.Evaluate(*m_f, *m_q, offsets.data(), 1, y, status, gridSizes, gridEffects, gridKind);
        S += g.results[0];
    }
    // The negated test also rejects NaN.
    if (!(S > kFinalFloor) || !std::isfinite(S)) return kFailedLnL;
    return std::log(S);
}

// ---------------------------------------------------------------------------
// Latent fields

bool ComputeLatentFields(LatentFields& f, const double* c, const double* w) {
    const double c3 = c[kVcAdditive], c4 = c[kVcSpouse], c5 = c[kVcHousehold], c6 = c[kVcSibling];
    const double c7 = c[kVcResidual], c8 = c[kVcTwin];
    // A component gets a scale only when its sharing proportion exceeds the floor; otherwise its
    // scale is 0 and its grid dimension collapses.
    auto present = [&](int comp) { return w[comp] > kQuasiSharingFloor; };
    // Half of the additive variance the pseudo-gene does not carry.
    const double rest = c3 * kAdditiveRest / 2.0;
    f.residualSd = std::sqrt(c7 + rest);
    f.twinResidualSd = std::sqrt(c7);
    // Genotypes at ±e with frequency 0.25 have variance e²/2 = 2·c3/π; e.g. c3 = 1 gives about
    // 0.637, and rest is about 0.182.
    f.genotypeEffect = std::sqrt(c3) * kPseudoGeneFactor;
    // With levels ±scale at probability 0.227 each, the effect has variance 2·0.227·scale² = c/w,
    // since kLevelSpacing² = 1/(2·0.227).
    f.householdScale = present(kCompHousehold) ? std::sqrt(c5 / w[kCompHousehold]) * kLevelSpacing : 0.0;
    f.spouseScale = present(kCompSpouse) ? std::sqrt(c4 / w[kCompSpouse]) * kLevelSpacing : 0.0;
    // The sibling and MZ-twin effects also carry the additive rest.
    f.sibScale = present(kCompSibling) ? std::sqrt(c6 / w[kCompSibling] + rest) * kLevelSpacing : 0.0;
    f.dzTwinScale = present(kCompTwin) ? std::sqrt(c8 / w[kCompTwin]) * kLevelSpacing : 0.0;
    f.mzTwinScale = present(kCompTwin) ? std::sqrt(c8 / w[kCompTwin] + rest) * kLevelSpacing : 0.0;
    const double all[] = {f.residualSd, f.twinResidualSd, f.genotypeEffect, f.householdScale,
                          f.spouseScale, f.sibScale, f.dzTwinScale, f.mzTwinScale};
    // A negative variance gives a NaN scale, so it fails here.
    for (double v : all)
        if (!std::isfinite(v)) return false;
    // An sd of 0 leaves no density (a twin sd of 0 matters only for MZ twins,
    // but a zero residual makes every point degenerate).
    if (!(f.residualSd > 0.0) || !(f.twinResidualSd > 0.0)) return false;
    // Each parent transmits A1 with probability 1, 1/2 or 0 by its genotype.
    static constexpr double kA1[3] = {1.0, 0.5, 0.0};
    // transmission[a][b][g] is the probability of child genotype g from parents a and b; e.g.
    // parents 1 and 1 give 0.25, 0.5 and 0.25. Every entry is symmetric in a and b.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            f.transmission[a][b][0] = kA1[a] * kA1[b];
            f.transmission[a][b][1] = kA1[a] * (1.0 - kA1[b]) + (1.0 - kA1[a]) * kA1[b];
            f.transmission[a][b][2] = (1.0 - kA1[a]) * (1.0 - kA1[b]);
        }
    // Slots 0 to 4 are the spouse, household, sibling, DZ-twin and MZ-twin level counts that
    // FillGrid and Family read.
    const int32_t counts[8] = {3, 3, 3, 3, 3, 3, 6, 2};
    for (int i = 0; i < 8; ++i) f.gridSize[i] = counts[i];
    f.genotypeCount = 3;
    if (f.spouseScale < kScaleFloor) f.gridSize[0] = 1;
    if (f.householdScale < kScaleFloor) f.gridSize[1] = 1;
    if (f.sibScale < kScaleFloor) f.gridSize[2] = 1;
    if (f.dzTwinScale < kScaleFloor) f.gridSize[3] = 1;
    if (f.mzTwinScale < kScaleFloor) f.gridSize[4] = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Peeling

namespace {

// One pedigree's peeling.
class Peeler {
public:
    // References the run's latent fields and quasi state; a Peeler serves one pedigree call only.
    Peeler(VarCompRun& run, int p) : m_run(run), m_f(run.latent), m_q(run.quasi), m_p(p) {}

    double Run();

private:
    struct Member {
        double e;  // expected value (missing code when unmeasured)
        double y;  // own value
        double o;  // observed value
        // Binary status, or kQuantitativeStatus when the run has no status vector.
        int32_t status;
        // 0 means no twin group; a negative code is a DZ group and a positive code an MZ group.
        int32_t twin;
        bool founder;
    };

    // A dimension collapsed to one level carries the full probability, so its weight is 1.
    double W(int count, int level) const { return count > 1 ? kThreePointWeights[level] : 1.0; }
    // Probability of child genotype g from parents gA and gB.
    double T(int g, int gA, int gB) const { return m_f.transmission[gA][gB][g]; }
    double ParentTerm(int x, int g, int i, int j) const;
    double ChildTerm(int c, int g, int i, int k, int l, bool mz) const;
    bool Family(const NuclearFamilyRecord& rec);
    // Children product without the pivot's own twin group (skip < 0: none).
    double Children(const int* genotype, int i, int k, int gA, int gB, int skipChild, int32_t skipCode) const;
    void TwinGroupLevels(int32_t z, int* levels, double* scale) const;

    // Each m_ptr entry is created the first time its member is a pivot; once it is set, ParentTerm
    // and ChildTerm read the member's peeled results instead of its phenotype alone.
    VarCompRun& m_run;
    const LatentFields& m_f;
    const QuasiRun& m_q;
    int m_p;
    int m_n = 0;
    // Index of the pedigree's first member in the run-wide arrays.
    int32_t m_start = 0;
    Member m_m[kLatentMaxMembers];
    std::unique_ptr<CPointer> m_ptr[kLatentMaxMembers];
    // The current family.
    int m_childCount = 0;
    // Member indices of the current family's children, in record order.
    int m_child[kMaxChildren] = {};
    // Distinct nonzero twin codes among the current family's children.
    int32_t m_twinList[kMaxChildren] = {};
    int m_twinCount = 0;
};

// Unpeeled parents use their raw observation with m.e in the mean; quantitative y = o - e and
// affection y = e with o = 0, so both paths see the same difference.
double Peeler::ParentTerm(int x, int g, int i, int j) const {
    // c of -1 is ignored for a parent grid.
    if (m_ptr[x]) return m_ptr[x]->GetResult(g, i, j, -1);
    const Member& m = m_m[x];
    const double mu = m.e + (i - 1) * m_f.householdScale + (j - 1) * m_f.spouseScale + (g - 1) * m_f.genotypeEffect;
    return kPseudoGeneFrequencies[g] * FactorPhenotypeLikelihood(m_f, m_q, mu, m.o, m.status, kGridParent);
}

// Positive codes are MZ groups.
void Peeler::TwinGroupLevels(int32_t z, int* levels, double* scale) const {
    *levels = z > 0 ? m_f.gridSize[4] : m_f.gridSize[3];
    *scale = z > 0 ? m_f.mzTwinScale : m_f.dzTwinScale;
}

// l < 0 means the child is outside any twin group; mz selects both the MZ scale and the MZ
// residual.
double Peeler::ChildTerm(int c, int g, int i, int k, int l, bool mz) const {
    if (m_ptr[c]) return m_ptr[c]->GetResult(g, i, k, l);
    const Member& m = m_m[c];
    double mu = m.e + (i - 1) * m_f.householdScale + (k - 1) * m_f.sibScale + (g - 1) * m_f.genotypeEffect;
    if (l >= 0) mu += (l - 1) * (mz ? m_f.mzTwinScale : m_f.dzTwinScale);
    return FactorPhenotypeLikelihood(m_f, m_q, mu, m.o, m.status, mz ? kGridMzTwin : 0);
}

// Multiplies the terms of every child except the pivot's: each twin group is summed over its own
// twin-effect levels, and the remaining children are multiplied in one by one.
double Peeler::Children(const int* genotype, int i, int k, int gA, int gB, int skipChild, int32_t skipCode) const {
    double Q = 1.0;
    for (int t = 0; t < m_twinCount; ++t) {
        const int32_t z = m_twinList[t];
        // The pivot's group is left out here because Family adds it level by level; a skipCode of
        // 0 matches no listed group.
        if (z == skipCode) continue;
        int levels = 1;
        double scale = 0.0;
        TwinGroupLevels(z, &levels, &scale);
        double G = 0.0;
        for (int l = 0; l < levels; ++l) {
            double prod = 1.0;
            int common = -1;
            for (int c = 0; c < m_childCount; ++c) {
                if (m_m[m_child[c]].twin != z) continue;
                prod *= ChildTerm(m_child[c], genotype[c], i, k, l, z > 0);
                if (z > 0)
                    common = genotype[c];
                else
                    prod *= T(genotype[c], gA, gB);
            }
            // MZ co-twins share one genotype, enforced by the configuration filter, so
            // transmission is counted once per group.
            if (z > 0 && common >= 0) prod *= T(common, gA, gB);
            G += W(levels, l) * prod;
        }
        Q *= G;
    }
    for (int c = 0; c < m_childCount; ++c) {
        if (c == skipChild) continue;
        // Twins were already counted in their group; with no groups every child is counted here.
        if (m_twinCount > 0 && m_m[m_child[c]].twin != 0) continue;
        Q *= ChildTerm(m_child[c], genotype[c], i, k, -1, false) * T(genotype[c], gA, gB);
    }
    return Q;
}

bool Peeler::Family(const NuclearFamilyRecord& rec) {
    const bool twins = rs.twinTerms != 0;
    const int* g = m_f.gridSize;
    // The record's pivot may be signed, and its indices are 1-based.
    const int pivot = std::abs(rec.pivot()) - 1;
    const int a = rec.firstParent() - 1;
    const int b = rec.secondParent() - 1;
    m_childCount = rec.childCount();
    // Larger families would overflow the fixed child arrays.
    if (m_childCount > kMaxChildren) return false;
    m_twinCount = 0;
    int pivotChild = -1;
    int32_t pivotTwin = 0;
    // Collects the children and their twin groups, and evaluates each peeled non-pivot child on
    // this family's grid for its role.
    for (int k = 0; k < m_childCount; ++k) {
        const int c = rec.child(k) - 1;
        m_child[k] = c;
        const int32_t z = twins ? m_m[c].twin : 0;
        if (c == pivot) {
            pivotChild = k;
            pivotTwin = z;
        } else if (m_ptr[c]) {
            const int kind = z < 0 ? kGridDzTwin : (z > 0 ? kGridMzTwin : kGridChild);
            // Points are household levels × sibling levels × the twin levels for the child's role.
            const int points = g[1] * g[2] * (z < 0 ? g[3] : (z > 0 ? g[4] : 1));
            m_ptr[c]->Evaluate(points, kind, m_m[c].y, m_m[c].status);
        }
        if (z != 0) {
            bool listed = false;
            // Lists each nonzero twin code once.
            for (int t = 0; t < m_twinCount; ++t) listed = listed || m_twinList[t] == z;
            if (!listed) m_twinList[m_twinCount++] = z;
        }
    }
    // With twin terms off every child is outside the groups.
    if (!twins) m_twinCount = 0;
    const bool parentPivot = pivotChild < 0;
    // A pivot must be a child or one of the parents.
    if (parentPivot && pivot != a && pivot != b) return false;
    int kind = kGridParent;
    int points = g[0] * g[1];
    if (!parentPivot) {
        kind = pivotTwin < 0 ? kGridDzTwin : (pivotTwin > 0 ? kGridMzTwin : kGridChild);
        points = g[1] * g[2] * (pivotTwin < 0 ? g[3] : (pivotTwin > 0 ? g[4] : 1));
    }
    // A first-time pivot gets a CPointer carrying the founder flag only when it is a parent;
    // otherwise the family adds a new grid to its existing CPointer.
    if (!m_ptr[pivot]) {
        const int founder = parentPivot ? rs.mmm[m_start + pivot] : 0;
        m_ptr[pivot] = std::make_unique<CPointer>(m_f, m_q, points, kind, founder);
    } else {
        m_ptr[pivot]->AddGrid(points, kind);
    }
    // The other parent, if already peeled, is evaluated on the parent grid; the pivot itself is
    // skipped.
    for (int x : {a, b})
        if (x != pivot && m_ptr[x]) m_ptr[x]->Evaluate(g[0] * g[1], kGridParent, m_m[x].y, m_m[x].status);

    CPointer& P = *m_ptr[pivot];
    int genotype[kMaxChildren];
    // The household level is shared by the whole family, so it is the outermost sum.
    for (int i = 0; i < g[1]; ++i) {
        const double wh = W(g[1], i);
        for (const MatingType& mt : kMatingTypes) {
            // Unequal parent genotypes occur in both assignments to the two parents.
            const int orderings = mt.gA != mt.gB ? 2 : 1;
            // Every child configuration of this mating type, first child fastest.
            auto forEachConfiguration = [&](auto&& body) {
                for (int c = 0; c < m_childCount; ++c) genotype[c] = mt.lo;
                for (;;) {
                    bool ok = true;
                    if (twins) {
                        for (int c = 0; c < m_childCount && ok; ++c) {
                            const int32_t z = m_m[m_child[c]].twin;
                            if (z <= 0) continue;
                            for (int d = c + 1; d < m_childCount; ++d)
                                if (m_m[m_child[d]].twin == z && genotype[d] != genotype[c]) ok = false;
                        }
                    }
                    if (ok) body();
                    int c = 0;
                    while (c < m_childCount && ++genotype[c] > mt.hi) genotype[c++] = mt.lo;
                    if (c == m_childCount) break;
                }
            };
            // Parent pivot: the weight at (household i, spouse j) for genotype gp is the other
            // parent's term times the children summed over sibling levels and configurations,
            // times both level weights.
            if (parentPivot) {
                for (int j = 0; j < g[0]; ++j) {
                    const double ws = W(g[0], j);
                    for (int o = 0; o < orderings; ++o) {
                        const int gA = o == 0 ? mt.gA : mt.gB;
                        const int gB = o == 0 ? mt.gB : mt.gA;
                        const int gp = pivot == a ? gA : gB;
                        const int gx = pivot == a ? gB : gA;
                        const int x = pivot == a ? b : a;
                        double sum = 0.0;
                        forEachConfiguration([&] {
                            for (int k = 0; k < g[2]; ++k)
                                sum += W(g[2], k) * Children(genotype, i, k, gA, gB, -1, 0);
                        });
                        P.AddWeight(gp, i, j, -1, ParentTerm(x, gx, i, j) * sum * ws * wh);
                    }
                }
            } else {
                // par sums both parents over spouse levels and both orderings; after the loop gA
                // and gB hold the last ordering, which T does not depend on.
                double par = 0.0;
                int gA = mt.gA, gB = mt.gB;
                for (int j = 0; j < g[0]; ++j) {
                    double s = 0.0;
                    for (int o = 0; o < orderings; ++o) {
                        gA = o == 0 ? mt.gA : mt.gB;
                        gB = o == 0 ? mt.gB : mt.gA;
                        s += ParentTerm(a, gA, i, j) * ParentTerm(b, gB, i, j);
                    }
                    par += W(g[0], j) * s;
                }
                const int32_t z = pivotTwin;
                int levels = 1;
                double scale = 0.0;
                // Twin levels are needed only when the pivot is in a twin group.
                if (z != 0) TwinGroupLevels(z, &levels, &scale);
                forEachConfiguration([&] {
                    const int gp = genotype[pivotChild];
                    for (int k = 0; k < g[2]; ++k) {
                        const double Q = Children(genotype, i, k, gA, gB, pivotChild, z == 0 ? 0 : z);
                        const double base = Q * W(g[2], k) * wh * par;
                        // A pivot outside twin groups gets one weight per household and sibling
                        // point.
                        if (z == 0) {
                            P.AddWeight(gp, i, k, -1, base * T(gp, gA, gB));
                            continue;
                        }
                        // Per twin level, the pivot's transmission times its co-twins' terms at
                        // that level; DZ co-twins add their own transmission, and MZ co-twins
                        // share the pivot's.
                        for (int l = 0; l < levels; ++l) {
                            double G = T(gp, gA, gB);
                            for (int c = 0; c < m_childCount; ++c) {
                                if (c == pivotChild || m_m[m_child[c]].twin != z) continue;
                                G *= ChildTerm(m_child[c], genotype[c], i, k, l, z > 0);
                                if (z < 0) G *= T(genotype[c], gA, gB);
                            }
                            P.AddWeight(gp, i, k, l, base * G * W(levels, l));
                        }
                    }
                });
            }
        }
    }
    return true;
}

double Peeler::Run() {
    // rs.ins gives the pedigree's member range and rs.icvl its range of family records.
    const int32_t start = rs.ins[m_p + 1];
    m_n = rs.ins[m_p + 2] - start;
    if (m_n < 0 || m_n > kLatentMaxMembers) return kFailedLnL;
    m_start = start;
    for (int i = 0; i < m_n; ++i) {
        Member& m = m_m[i];
        const int32_t index = start + i;
        m.status = m_q.status.empty() ? kQuantitativeStatus : m_q.status[index];
        m.twin = TwinCode(index);
        m.founder = rs.mmm[index] > 0;
        // A missing observation sets all three values to the missing code, so every phenotype term
        // for the member is 1.
        if (rs.dat[index] >= rs.missingCode) {
            m.e = m.y = m.o = rs.missingCode;
            continue;
        }
        m.e = ExpectedTraitValue(index);
        // Affection puts the expected value into y and leaves o at 0; a quantitative trait keeps
        // the residual in y and the raw value in o.
        m.y = m_q.affection ? m.e : rs.dat[index] - m.e;
        m.o = m_q.affection ? 0.0 : rs.dat[index];
    }
    double total = 0.0;
    int32_t pos = rs.icvl[m_p + 1];
    // The peeling runs over the nuclear families; a pedigree without one
    // cannot be peeled (and its first record would lie outside it).
    if (pos >= rs.icvl[m_p + 2]) return kFailedLnL;
    // Each family is peeled, then the pivot's new grid is normalised and the log of its factor
    // added to total, so the rescaling cancels; the last record adds the pivot's final likelihood.
    do {
        const NuclearFamilyRecord rec{rs.ncv + pos};
        if (!RecordInRange(rec, m_n)) return kFailedLnL;
        const int pivot = std::abs(rec.pivot()) - 1;
        if (pivot < 0 || pivot >= m_n) return kFailedLnL;
        if (!Family(rec)) return kFailedLnL;
        const double t = m_ptr[pivot]->Normalise();
        if (t <= kFailedLnL) return kFailedLnL;
        total += t;
        if (rec.isLast()) {
            const double u = m_ptr[pivot]->FinalLikelihood(m_m[pivot].y, m_m[pivot].status);
            if (u <= kFailedLnL) return kFailedLnL;
            total += u;
        }
        // Records vary in length, so pos advances by each record's own length.
        pos += rec.length();
    } while (pos < rs.icvl[m_p + 2]);
    (void)m_run;
    return total;
}

double EvaluateErrorLikelihood(VarCompRun& run) {
    QuasiRun& q = run.quasi;
    const double* c = rs.values;
    // Affection takes its variances from q.second after preparation; a quantitative run uses
    // rs.values and rejects a variance sum at or below -1e-10.
    if (q.affection) {
        if (PrepareQuasiEvaluation(run, false) != QuasiPrepare::kReady) return kFailedLnL;
        c = q.second;
    } else {
        if (!VcParameterPass()) return kFailedLnL;
        double sum = 0.0;
        for (int s = kVcAdditive; s <= kVcTwin; ++s) sum += rs.values[s];
        if (sum <= -1e-10) return kFailedLnL;
        VcCovariateState(run);
    }
    if (!ComputeLatentFields(run.latent, c, run.sharing)) return kFailedLnL;
    // An empty result means some pedigree term failed.
    const std::optional<double> total = SumPedigreeTerms([&](int p, int N) { return LatentFactorPeeling(run, p, N); });
    if (!total) return kFailedLnL;
    // Runs only after every pedigree has been summed.
    if (q.affection) LowerMeansByCentre(q);
    return FiniteOrFailed(*total);
}

}  // namespace

// Each call builds a new Peeler, so no CPointer outlives one pedigree, and running out of memory
// gives the failure value.
double LatentFactorPeeling(VarCompRun& run, int p, int /*N*/) {
    try {
        auto peeler = std::make_unique<Peeler>(run, p);
        return peeler->Run();
    } catch (const std::bad_alloc&) {
        return kFailedLnL;
    }
}

// The three arguments are ignored; the value is stored through StoreQuasiLnL.
void QuasiVCErrorLikelihood(int32_t, int32_t, int32_t) { StoreQuasiLnL(EvaluateErrorLikelihood); }

}  // namespace vesku
