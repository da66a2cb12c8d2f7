/*
 * Builds the reference variance-component machinery the tests compare against, independent of the
 * library. VcSample holds pedigrees with per-member twin codes. PedigreeRelations turns one
 * pedigree's parent links and twin codes into a pair classification, an additive (twice-kinship)
 * matrix and a list of couples. MakeRelativePairTables, SharingProportions, ModelCorrelation,
 * VcOracle and ComponentStructures each rebuild or reuse it per pedigree and walk the flat trait
 * vector with a running start offset that also steps over excluded pedigrees. The simulator draws
 * traits from ComponentStructures, and the numeric helpers maximise any scalar function, such as
 * VcOracle::LogLikelihood, and give its standard errors.
 */
#include "kit/varcomp_kit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kit {

// ---------------------------------------------------------------------------
// Pedigrees

void VcSample::Add(Pedigree p, std::vector<int32_t> twinCodes) {
    // Pads missing twin codes with 0 (no twin) to one per member and drops any extra, so
    // TwinCodes() stays aligned with the flat individual order.
    twinCodes.resize(p.members.size(), 0);
    peds.push_back(std::move(p));
    twins.push_back(std::move(twinCodes));
}

std::vector<int32_t> VcSample::TwinCodes() const {
    std::vector<int32_t> out;
    for (const auto& t : twins) out.insert(out.end(), t.begin(), t.end());
    return out;
}

int VcSample::Size() const {
    int n = 0;
    for (const Pedigree& p : peds) n += static_cast<int>(p.members.size());
    return n;
}

namespace {

// Parents are 1-based member numbers with 0 for a founder; sex is 1 or 2; the trait value is 0.
Member Person(int father, int mother, int sex) { return MemberOf(father, mother, sex, 0.0f); }

}  // namespace

// Member 1 is the father and 2 the mother, then children alternate male and female; with children
// = 3 the members are 1..5 and the single record is {-1, 1, 2, 3, 4, 5}.
Pedigree NuclearOf(int children) {
    Pedigree p;
    p.members = {Person(0, 0, 1), Person(0, 0, 2)};
    std::vector<int> record{-1, 1, 2};
    for (int c = 0; c < children; ++c) {
        p.members.push_back(Person(1, 2, 1 + c % 2));
        record.push_back(3 + c);
    }
    p.records = {record};
    return p;
}

Pedigree ThreeGenerationCousins() {
    Pedigree p;
    p.members = {Person(0, 0, 1), Person(0, 0, 2), Person(1, 2, 1), Person(1, 2, 2), Person(0, 0, 2),
                 Person(3, 5, 1), Person(3, 5, 2), Person(0, 0, 1), Person(8, 4, 2), Person(8, 4, 1)};
    p.records = {{3, 3, 5, 6, 7}, {4, 8, 4, 9, 10}, {-1, 1, 2, 3, 4}};
    return p;
}

Pedigree HalfSibs() {
    Pedigree p;
    p.members = {Person(0, 0, 1), Person(0, 0, 2), Person(0, 0, 2), Person(1, 2, 1),
                 Person(1, 2, 2), Person(1, 3, 1), Person(1, 3, 2)};
    p.records = {{1, 1, 2, 4, 5}, {-1, 1, 3, 6, 7}};
    return p;
}

// ---------------------------------------------------------------------------
// Classifier

PedigreeRelations::PedigreeRelations(const Pedigree& ped, const std::vector<int32_t>& twinCodes)
    : m_n(static_cast<int>(ped.members.size())), m_twin(twinCodes) {
    const int n = m_n;
    m_twin.resize(n, 0);
    std::vector<int> father(n), mother(n);
    for (int i = 0; i < n; ++i) {
        // Parent numbers become 0-based indices; a founder's 0 becomes -1, which Depth and Phi
        // treat as an absent parent.
        father[i] = ped.members[i].father - 1;
        mother[i] = ped.members[i].mother - 1;
    }
    // Generation depth: a member comes after both parents.
    std::vector<int> depth(n, -1);
    // Memoised depth: a founder gets 1 + max(-1, -1) = 0, a child one more than its deeper parent.
    // Parent links must be acyclic, since a depth is stored only after both parents' recursion
    // returns.
    std::function<int(int)> Depth = [&](int i) -> int {
        if (i < 0) return -1;
        if (depth[i] >= 0) return depth[i];
        depth[i] = 1 + std::max(Depth(father[i]), Depth(mother[i]));
        return depth[i];
    };
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    for (int i = 0; i < n; ++i) Depth(i);
    // stable_sort keeps member order within a generation, so rank breaks ties by index; Phi uses
    // rank to pick which member of a pair to expand.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    std::vector<int> rank(n);
    for (int k = 0; k < n; ++k) rank[order[k]] = k;
    // Kinship by the usual recursion on the later member of a pair.
    std::vector<double> phi(static_cast<size_t>(n) * n, -1.0);
    // Memo entries of -1 mean not yet computed, since every real kinship is >= 0. Expanding the
    // later-ranked member ensures it is not an ancestor of the other. Example with unrelated
    // founders 0, 1 and their children 2, 3: Phi(0,3) = 0.5(Phi(0,0) + Phi(1,0)) = 0.5(0.5 + 0) =
    // 0.25, so Phi(2,3) = 0.5(0.25 + 0.25) = 0.25 and Additive = 0.5.
    std::function<double(int, int)> Phi = [&](int a, int b) -> double {
        if (a < 0 || b < 0) return 0.0;
        // This reference into phi stays valid through the recursion because phi is never resized.
        double& memo = phi[a * n + b];
        if (memo >= 0.0) return memo;
        double v;
        if (a == b) {
            v = 0.5 * (1.0 + Phi(father[a], mother[a]));
        } else {
            const int later = rank[a] > rank[b] ? a : b;
            const int other = later == a ? b : a;
            v = 0.5 * (Phi(father[later], other) + Phi(mother[later], other));
        }
        phi[a * n + b] = phi[b * n + a] = v;
        return v;
    };
    // Couples from the children's parent links, in order of first child.
    std::map<std::pair<int, int>, int> coupleIndex;
    // One couple per distinct (father, mother) pair, numbered in order of first child; members
    // with a missing parent join no couple, and a parent with two partners appears in two couples.
    for (int i = 0; i < n; ++i) {
        if (father[i] < 0 || mother[i] < 0) continue;
        const auto key = std::make_pair(father[i], mother[i]);
        auto it = coupleIndex.find(key);
        if (it == coupleIndex.end()) {
            it = coupleIndex.emplace(key, static_cast<int>(m_couples.size())).first;
            m_couples.push_back(Couple{father[i], mother[i], {}});
        }
        m_couples[it->second].children.push_back(i);
    }
    m_relation.assign(static_cast<size_t>(n) * n, Relation::Unrelated);
    m_additive.assign(static_cast<size_t>(n) * n, 0.0);
    // Checks run in priority order: self, twins, full sibs, parent-child, spouse (parents of a
    // common child), then Distant for any other pair with positive kinship. Twins need full-sib
    // status and an equal nonzero code; only an MZ pair gets additive 1, while a DZ pair keeps the
    // sib value 0.5. Half-sibs, grandparents, uncles and cousins all land in Distant, e.g.
    // half-sibs with additive 0.25.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double a = 2.0 * Phi(i, j);
            Relation r = Relation::Unrelated;
            const bool fullSibs = i != j && father[i] >= 0 && father[i] == father[j] && mother[i] >= 0 &&
                                  mother[i] == mother[j];
            if (i == j) {
                r = Relation::Self;
            } else if (fullSibs && m_twin[i] != 0 && m_twin[i] == m_twin[j]) {
                r = m_twin[i] > 0 ? Relation::MzTwin : Relation::DzTwin;
                if (m_twin[i] > 0) a = 1.0;
            } else if (fullSibs) {
                r = Relation::FullSib;
            } else if (father[i] == j || mother[i] == j || father[j] == i || mother[j] == i) {
                r = Relation::ParentChild;
            } else if (coupleIndex.count({i, j}) != 0 || coupleIndex.count({j, i}) != 0) {
                r = Relation::Spouse;
            } else if (a > 0.0) {
                r = Relation::Distant;
            }
            m_relation[i * n + j] = r;
            m_additive[i * n + j] = a;
        }
    }
}

// Lists only pairs i < j classed Distant, with 0-based indices inside the pedigree, a third field
// of 0 and the additive coefficient as float.
RelativePairTables MakeRelativePairTables(const VcSample& s) {
    RelativePairTables t;
    for (size_t p = 0; p < s.peds.size(); ++p) {
        const PedigreeRelations rel(s.peds[p], s.twins[p]);
        std::vector<RelativePair> list;
        for (int i = 0; i < rel.Size(); ++i)
            for (int j = i + 1; j < rel.Size(); ++j)
                if (rel.Of(i, j) == Relation::Distant)
                    list.push_back(RelativePair{i, j, 0, static_cast<float>(rel.Additive(i, j))});
        t.counts.push_back(static_cast<int32_t>(list.size()));
        t.lists.push_back(std::move(list));
    }
    // Pointers are taken only after every list is in place, and an empty list yields nullptr. They
    // point into this object's own lists, so a copy of the tables keeps pointing at the original's
    // buffers.
    for (auto& l : t.lists) t.pointers.push_back(l.empty() ? nullptr : l.data());
    return t;
}

// ---------------------------------------------------------------------------
// Model structure

namespace {

// A component's share per unit of its sharing proportion; a non-positive proportion yields 0
// instead of a division.
double Per(double c, double w) { return w > 0.0 ? c / w : 0.0; }

}  // namespace

// Without additEffects the total is the plain sum of the seven components. With it, each component
// is scaled by its sharing proportion, e.g. c = 0.5 with w = 0.25 adds 2.0, and a proportion at or
// below 1e-8 drops the component.
double TotalVariance(const VcModel& m) {
    double V = 0.0;
    for (int k = 0; k < 7; ++k) {
        if (!m.additEffects) {
            V += m.c[k];
        } else if (m.w[k] > 1e-8) {
            V += m.c[k] / m.w[k];
        }
    }
    return V;
}

std::array<double, 7> SharingProportions(const VcSample& s, const std::vector<float>& traits, bool pedigreeUnit,
                                         bool twinsOn) {
    // Counts run over couples of non-excluded pedigrees; a member counts as measured when its
    // trait is below kMissing.
    double spouse = 0, household = 0, sib = 0, twin = 0, measuredCount = 0;
    int start = 0;
    for (size_t p = 0; p < s.peds.size(); ++p) {
        const PedigreeRelations rel(s.peds[p], s.twins[p]);
        const int n = rel.Size();
        if (!s.peds[p].excluded) {
            for (const Couple& c : rel.Couples()) {
                const int mp = (traits[start + c.father] < kMissing) + (traits[start + c.mother] < kMissing);
                int mc = 0, twins = 0;
                for (int ch : c.children) {
                    mc += traits[start + ch] < kMissing;
                    twins += rel.Twin(ch) != 0;
                }
                // A household with fewer than two measured members adds nothing. Otherwise spouses
                // add 2 when both parents are measured, and siblings add the measured child count
                // when it exceeds one. Twins add every child with a twin code, measured or not,
                // when twins are on and either the unit is nuclear or more than one child is
                // measured.
                if (mp + mc < 2) continue;
                household += mp + mc;
                if (mp == 2) spouse += 2;
                if (mc > 1) sib += mc;
                if (twinsOn && (mc > 1 || !pedigreeUnit)) twin += twins;
            }
            for (int i = 0; i < n; ++i) measuredCount += traits[start + i] < kMissing;
        }
        // The offset also advances over excluded pedigrees, keeping indices aligned with the flat
        // trait vector.
        start += n;
    }
    // The denominator is all measured members in pedigree mode and the summed household sizes in
    // nuclear mode. Example: one family with both parents and two children measured, pedigree
    // mode, gives spouse 2/4, household 4/4 and sibling 2/4, so {1, 0.5, 1, 0.5, 1, 0, 1}.
    const double of = pedigreeUnit ? measuredCount : household;
    auto share = [&](double v) { return of > 0 ? v / of : 0.0; };
    // Slots follow VcModel::c: additive, spouse, household (fixed at 1 in nuclear mode), sibling,
    // residual, twin, dominance.
    return {1.0, share(spouse), pedigreeUnit ? share(household) : 1.0, share(sib), 1.0, share(twin), 1.0};
}

double ModelCorrelation(const VcModel& m, const PedigreeRelations& rel, const std::vector<bool>& measured, int i,
                        int j, int unitCouple) {
    const double* c = m.c;
    const double* w = m.w;
    const double V = TotalVariance(m);
    // Each shared term is its component over its sharing proportion. The twin share divides only
    // when w[5] exceeds 1e-6 and otherwise uses c[5] undivided, where Per would give 0.
    const double householdShare = Per(c[2], w[2]);
    const double twinShare = w[5] > 1e-6 ? c[5] / w[5] : c[5];
    const double spouse = (Per(c[1], w[1]) + householdShare) / V;
    const double po = (c[0] / 2 + householdShare) / V;
    // Full sibs carry half the additive variance, the household and sibship shares and a quarter
    // of dominance. mz is added on top of sib, so an MZ pair ends with all of c[0] and c[6] plus
    // the twin share.
    const double sib = (c[0] / 2 + householdShare + Per(c[3], w[3]) + c[6] / 4) / V;
    const double household = householdShare / V;
    const double sibship = Per(c[3], w[3]) / V;
    const double twin = twinShare / V;
    const double mz = (c[0] / 2 + twinShare + 3 * c[6] / 4) / V;
    if (i != j) {
        switch (rel.Of(i, j)) {
            case Relation::Spouse:
                return spouse;
            case Relation::ParentChild:
                return po;
            case Relation::FullSib:
                return sib;
            case Relation::MzTwin:
                // With twins off, twin pairs are treated as ordinary full sibs.
                return m.twinsOn ? sib + mz : sib;
            case Relation::DzTwin:
                return m.twinsOn ? sib + twin : sib;
            case Relation::Distant:
                // Distant relatives share only additive variance, and only in pedigree mode;
                // inside one nuclear family (unitCouple >= 0) they give 0.
                return unitCouple < 0 ? rel.Additive(i, j) * c[0] / V : 0.0;
            default:
                return 0.0;
        }
    }
    // Outside total-variance mode the diagonal is 1. In that mode it starts from the additive,
    // residual and dominance parts and adds each shared part the member takes part in, so the
    // pattern of measured members changes it.
    if (!m.additEffects) return 1.0;
    double d = (c[0] + c[4] + c[6]) / V;
    const auto& couples = rel.Couples();
    // A member can sit in several couples, as a parent with two partners or as both a child and a
    // parent, and collects a term from each; unitCouple >= 0 keeps only that couple.
    for (int q = 0; q < static_cast<int>(couples.size()); ++q) {
        if (unitCouple >= 0 && q != unitCouple) continue;
        const Couple& cp = couples[q];
        const int mp = (measured[cp.father] ? 1 : 0) + (measured[cp.mother] ? 1 : 0);
        int mc = 0;
        for (int ch : cp.children) mc += measured[ch] ? 1 : 0;
        // For parents in pedigree mode, the spouse term needs both parents measured, and the
        // household term needs one measured parent plus another measured member. In nuclear mode
        // one of the two is always added.
        if (i == cp.father || i == cp.mother) {
            if (m.pedigreeUnit) {
                if (mp == 2) {
                    d += spouse;
                } else if (mp == 1 && mp + mc > 1) {
                    d += household;
                }
            } else {
                d += mp == 2 ? spouse : household;
            }
        }
        // Children get the household term unless pedigree mode finds fewer than two measured in
        // the household. They also get the sibship term when more than one child is measured, and
        // the twin term when twins are on and they carry a code.
        if (std::find(cp.children.begin(), cp.children.end(), i) != cp.children.end()) {
            if (!m.pedigreeUnit || mp + mc > 1) d += household;
            if (mc > 1) d += sibship;
            if (m.twinsOn && rel.Twin(i) != 0) d += twin;
        }
    }
    return d;
}

// Row-major Cholesky S = L L', column by column; any pivot not strictly positive, NaN included,
// makes S count as not positive definite.
std::optional<double> CholeskyLogDensity(const std::vector<double>& S, const std::vector<double>& x,
                                         double constant) {
    const int m = static_cast<int>(x.size());
    std::vector<double> L(static_cast<size_t>(m) * m, 0.0);
    for (int j = 0; j < m; ++j) {
        for (int i = j; i < m; ++i) {
            double s = S[i * m + j];
            for (int k = 0; k < j; ++k) s -= L[i * m + k] * L[j * m + k];
            if (i == j) {
                if (!(s > 0.0)) return std::nullopt;
                L[j * m + j] = std::sqrt(s);
            } else {
                L[i * m + j] = s / L[j * m + j];
            }
        }
    }
    // Forward substitution solves L y = x, so y'y = x' S^-1 x, and ln det S is twice the sum of ln
    // L_ii. An empty x gives 0.
    double logDet = 0.0, quad = 0.0;
    std::vector<double> y(m);
    for (int i = 0; i < m; ++i) {
        double s = x[i];
        for (int k = 0; k < i; ++k) s -= L[i * m + k] * y[k];
        y[i] = s / L[i * m + i];
        quad += y[i] * y[i];
        logDet += 2.0 * std::log(L[i * m + i]);
    }
    return m * std::log(constant) - 0.5 * logDet - 0.5 * quad;
}

// Keeps a reference to the sample, which must outlive the oracle. Starts are cumulative member
// offsets, excluded pedigrees included.
VcOracle::VcOracle(const VcSample& s) : m_sample(s) {
    int start = 0;
    for (size_t p = 0; p < s.peds.size(); ++p) {
        m_relations.emplace_back(s.peds[p], s.twins[p]);
        m_starts.push_back(start);
        start += static_cast<int>(s.peds[p].members.size());
    }
}

std::optional<double> VcOracle::LogLikelihood(const VcModel& m, const std::vector<float>& traits,
                                              const std::function<double(int)>& mean) const {
    const double V = TotalVariance(m);
    // A non-positive or NaN total variance gives no likelihood, since every covariance entry is V
    // times a correlation.
    if (!(V > 0.0)) return std::nullopt;
    double total = 0.0;
    // One Gaussian term over the given rows: Sigma[a][b] = V * ModelCorrelation, with residuals
    // taken from mean() at the flat individual index.
    auto unitTerm = [&](const PedigreeRelations& rel, int start, const std::vector<bool>& measured,
                        const std::vector<int>& rows, int couple) -> std::optional<double> {
        const int k = static_cast<int>(rows.size());
        std::vector<double> S(static_cast<size_t>(k) * k), x(k);
        for (int a = 0; a < k; ++a) {
            x[a] = traits[start + rows[a]] - mean(start + rows[a]);
            for (int b = 0; b < k; ++b) S[a * k + b] = V * ModelCorrelation(m, rel, measured, rows[a], rows[b], couple);
        }
        return CholeskyLogDensity(S, x);
    };
    for (size_t p = 0; p < m_sample.peds.size(); ++p) {
        if (m_sample.peds[p].excluded) continue;
        const PedigreeRelations& rel = m_relations[p];
        const int start = m_starts[p];
        std::vector<bool> measured(rel.Size());
        for (int i = 0; i < rel.Size(); ++i) measured[i] = traits[start + i] < kMissing;
        // Pedigree mode gives one term per pedigree over all its measured members, skipped when
        // none is measured.
        if (m.pedigreeUnit) {
            std::vector<int> rows;
            for (int i = 0; i < rel.Size(); ++i)
                if (measured[i]) rows.push_back(i);
            if (rows.empty()) continue;
            const auto t = unitTerm(rel, start, measured, rows, -1);
            // Any unit whose covariance is not positive definite voids the whole likelihood.
            if (!t) return std::nullopt;
            total += *t;
        } else {
            // Nuclear mode gives one term per couple over its measured parents and children,
            // needing at least two. Members in no couple add nothing, and a member of two couples
            // enters both terms.
            for (int q = 0; q < static_cast<int>(rel.Couples().size()); ++q) {
                const Couple& cp = rel.Couples()[q];
                std::vector<int> members{cp.father, cp.mother};
                members.insert(members.end(), cp.children.begin(), cp.children.end());
                std::vector<int> rows;
                for (int i : members)
                    if (measured[i]) rows.push_back(i);
                if (rows.size() < 2) continue;
                const auto t = unitTerm(rel, start, measured, rows, q);
                if (!t) return std::nullopt;
                total += *t;
            }
        }
    }
    return total;
}

// ---------------------------------------------------------------------------
// Simulation

std::array<std::vector<double>, 7> ComponentStructures(const PedigreeRelations& rel) {
    // Seven n x n structures in the slot order of VcModel::c: 0 the additive matrix, 1 a block per
    // couple's two parents, 2 a block per household and 3 a block per sibship. 4 is the identity,
    // 5 has a block per twin code within a sibship, and 6 (dominance) has 1 on the diagonal and
    // for MZ pairs and 0.25 for full sibs and DZ pairs.
    const int n = rel.Size();
    std::array<std::vector<double>, 7> K;
    for (auto& k : K) k.assign(static_cast<size_t>(n) * n, 0.0);
    // Blocks accumulate, so a parent in two couples gets 2 on its diagonal in slots 1 and 2.
    auto add = [&](int k, const std::vector<int>& group) {
        for (int a : group)
            for (int b : group) K[k][a * n + b] += 1.0;
    };
    for (int i = 0; i < n; ++i) {
        K[4][i * n + i] = 1.0;
        K[6][i * n + i] = 1.0;
        for (int j = 0; j < n; ++j) {
            K[0][i * n + j] = rel.Additive(i, j);
            if (rel.Of(i, j) == Relation::FullSib || rel.Of(i, j) == Relation::DzTwin) K[6][i * n + j] = 0.25;
            if (rel.Of(i, j) == Relation::MzTwin) K[6][i * n + j] = 1.0;
        }
    }
    for (const Couple& c : rel.Couples()) {
        add(1, {c.father, c.mother});
        std::vector<int> household{c.father, c.mother};
        household.insert(household.end(), c.children.begin(), c.children.end());
        add(2, household);
        add(3, c.children);
        std::map<int32_t, std::vector<int>> sets;
        for (int ch : c.children)
            if (rel.Twin(ch) != 0) sets[rel.Twin(ch)].push_back(ch);
        for (const auto& [code, members] : sets) add(5, members);
    }
    return K;
}

std::vector<std::vector<double>> DrawTraits(const PedigreeRelations& rel,
                                            const std::array<std::vector<double>, 7>& G, int T, Rng& rng) {
    const int n = rel.Size();
    const auto K = ComponentStructures(rel);
    // Joint covariance of all T traits: entry ((s, i), (t, j)) sums G[k][s][t] * K[k][i][j] over
    // k, with trait-major index s * n + i.
    const int m = T * n;
    std::vector<double> S(static_cast<size_t>(m) * m, 0.0);
    for (int k = 0; k < 7; ++k)
        for (int s = 0; s < T; ++s)
            for (int t = 0; t < T; ++t)
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) S[(s * n + i) * m + t * n + j] += G[k][s * T + t] * K[k][i * n + j];
    // This Cholesky accepts semi-definite S: negative pivots are clamped to 0 and a column with a
    // zero pivot is zeroed, so a component with a singular structure still draws.
    std::vector<double> L(static_cast<size_t>(m) * m, 0.0);
    for (int j = 0; j < m; ++j) {
        for (int i = j; i < m; ++i) {
            double v = S[i * m + j];
            for (int k = 0; k < j; ++k) v -= L[i * m + k] * L[j * m + k];
            if (i == j) {
                L[j * m + j] = std::sqrt(std::max(v, 0.0));
            } else {
                L[i * m + j] = L[j * m + j] > 0.0 ? v / L[j * m + j] : 0.0;
            }
        }
    }
    // out = L z with standard normals z, giving covariance L L' = S; z is drawn in index order,
    // which fixes how far rng advances per pedigree.
    std::vector<double> z(m);
    for (double& v : z) v = rng.Normal();
    std::vector<std::vector<double>> out(T, std::vector<double>(n, 0.0));
    for (int i = 0; i < m; ++i) {
        double v = 0.0;
        for (int k = 0; k <= i; ++k) v += L[i * m + k] * z[k];
        // Index i splits into trait i / n and member i % n.
        out[i / n][i % n] = v;
    }
    return out;
}

VcSample SimulateVcSample(int families, int threeGenerations, uint64_t seed,
                          const std::array<std::vector<double>, 7>& G, int T, double mean,
                          std::vector<std::vector<float>>* values) {
    Rng rng(seed);
    VcSample s;
    for (int f = 0; f < families; ++f) {
        // All family shapes and twin codes are drawn before any trait, so every trait draw follows
        // the calls to rng.Below.
        const int children = 2 + rng.Below(3);
        std::vector<int32_t> twins(2 + children, 0);
        // Members 2 and 3 are the first two children: code 1 marks them MZ when f % 4 == 1, code
        // -1 marks them DZ when f % 4 == 3.
        if (f % 4 == 1) twins[2] = twins[3] = 1;
        if (f % 4 == 3) twins[2] = twins[3] = -1;
        s.Add(NuclearOf(children), twins);
    }
    // Even p gives HalfSibs and odd p ThreeGenerationCousins, both with all-zero twin codes.
    for (int p = 0; p < threeGenerations; ++p) s.Add(p % 2 ? ThreeGenerationCousins() : HalfSibs());
    values->assign(T, {});
    // Traits are appended in pedigree order, matching the flat individual order of TwinCodes().
    for (size_t p = 0; p < s.peds.size(); ++p) {
        const PedigreeRelations rel(s.peds[p], s.twins[p]);
        const auto y = DrawTraits(rel, G, T, rng);
        for (int t = 0; t < T; ++t)
            for (double v : y[t]) (*values)[t].push_back(static_cast<float>(mean + v));
    }
    // Individuals 7, 30, 53, ... become missing in every trait; values must be non-null and T at
    // least 1.
    for (size_t i = 7; i < (*values)[0].size(); i += 23)
        for (auto& trait : *values) trait[i] = kMissing;
    return s;
}

// ---------------------------------------------------------------------------
// Numerics

namespace {

// Central differences with a step of 1e-6 scaled by |x[i]| (absolute below 1), at two evaluations
// per coordinate; x is a copy and each coordinate is restored.
std::vector<double> Gradient(const std::function<double(const std::vector<double>&)>& f, std::vector<double> x) {
    std::vector<double> g(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double h = 1e-6 * std::max(1.0, std::fabs(x[i]));
        const double xi = x[i];
        x[i] = xi + h;
        const double up = f(x);
        x[i] = xi - h;
        const double down = f(x);
        x[i] = xi;
        g[i] = (up - down) / (2 * h);
    }
    return g;
}

// Gauss-Jordan elimination with partial pivoting on row-major a. On success a holds the inverse; a
// pivot below 1e-300 in magnitude returns false and leaves a partly reduced.
bool Invert(std::vector<double>& a, int n) {
    std::vector<double> b(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) b[i * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int piv = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[piv * n + c])) piv = r;
        if (std::fabs(a[piv * n + c]) < 1e-300) return false;
        for (int k = 0; k < n; ++k) {
            std::swap(a[c * n + k], a[piv * n + k]);
            std::swap(b[c * n + k], b[piv * n + k]);
        }
        const double d = a[c * n + c];
        for (int k = 0; k < n; ++k) {
            a[c * n + k] /= d;
            b[c * n + k] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c];
            for (int k = 0; k < n; ++k) {
                a[r * n + k] -= f * a[c * n + k];
                b[r * n + k] -= f * b[c * n + k];
            }
        }
    }
    a = b;
    return true;
}

}  // namespace

std::vector<double> QuasiNewtonMaximize(const std::function<double(const std::vector<double>&)>& f,
                                        std::vector<double> x, int iterations) {
    const int n = static_cast<int>(x.size());
    // BFGS on -f: H starts at 1e-2 times the identity, so the first step is 0.01 times the
    // gradient.
    std::vector<double> H(static_cast<size_t>(n) * n, 0.0);  // inverse Hessian of -f
    for (int i = 0; i < n; ++i) H[i * n + i] = 1e-2;
    double fx = f(x);
    std::vector<double> g = Gradient(f, x);
    for (int it = 0; it < iterations; ++it) {
        std::vector<double> d(n, 0.0);  // ascent direction H g
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) d[i] += H[i * n + j] * g[j];
        double slope = 0.0;
        for (int i = 0; i < n; ++i) slope += d[i] * g[i];
        if (slope <= 0.0) {  // not an ascent direction: restart from the gradient
            std::fill(H.begin(), H.end(), 0.0);
            for (int i = 0; i < n; ++i) H[i * n + i] = 1e-2;
            // At g = 0 the slope stays 0, the step t = 1 moves nowhere with zero gain, and the
            // loop stops below.
            d = g;
            for (double& v : d) v *= 1e-2;
            slope = 0.0;
            for (int i = 0; i < n; ++i) slope += d[i] * g[i];
        }
        double t = 1.0;
        std::vector<double> xn(n);
        double fn = fx;
        bool moved = false;
        // Backtracking tries up to 60 halvings of t and accepts the first finite value that rises
        // by at least 1e-4 of the predicted gain t * slope. If none qualifies, the search ends at
        // the current x.
        for (int k = 0; k < 60; ++k, t *= 0.5) {
            for (int i = 0; i < n; ++i) xn[i] = x[i] + t * d[i];
            fn = f(xn);
            if (std::isfinite(fn) && fn >= fx + 1e-4 * t * slope) {
                moved = true;
                break;
            }
        }
        if (!moved) break;
        const std::vector<double> gn = Gradient(f, xn);
        std::vector<double> s(n), y(n);
        for (int i = 0; i < n; ++i) {
            s[i] = xn[i] - x[i];
            y[i] = -(gn[i] - g[i]);  // gradient of -f
        }
        const double improvement = fn - fx;
        x = xn;
        fx = fn;
        g = gn;
        double sy = 0.0;
        for (int i = 0; i < n; ++i) sy += s[i] * y[i];
        // The update is skipped unless s'y is positive, which keeps H positive definite.
        if (sy > 1e-18) {
            std::vector<double> Hy(n, 0.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) Hy[i] += H[i * n + j] * y[j];
            double yHy = 0.0;
            for (int i = 0; i < n; ++i) yHy += y[i] * Hy[i];
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    H[i * n + j] += ((sy + yHy) * s[i] * s[j]) / (sy * sy) - (Hy[i] * s[j] + s[i] * Hy[j]) / sy;
        }
        double gn2 = 0.0;
        for (double v : g) gn2 += v * v;
        // Stops on a gradient norm below 1e-7 or a gain below 1e-13.
        if (std::sqrt(gn2) < 1e-7 || (improvement >= 0.0 && improvement < 1e-13)) break;
    }
    return x;
}

std::vector<double> HessianStandardErrors(const std::function<double(const std::vector<double>&)>& f,
                                          const std::vector<double>& x0, double h) {
    const int n = static_cast<int>(x0.size());
    std::vector<double> H(static_cast<size_t>(n) * n);
    std::vector<double> x = x0;
    std::vector<double> step(n);
    // Each step is h scaled by |x0[i]|, and never smaller than h.
    for (int i = 0; i < n; ++i) step[i] = h * std::max(1.0, std::fabs(x0[i]));
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            auto at = [&](double si, double sj) {
                x = x0;
                x[i] += si * step[i];
                x[j] += sj * step[j];
                return f(x);
            };
            // Four-point mixed difference; on the diagonal it becomes (f(x + 2h) - 2 f(x) + f(x -
            // 2h)) / (4h^2), a second difference at double the step. H is the negated Hessian, the
            // observed information when f is a log-likelihood, at 4 evaluations for each of the
            // n(n + 1) / 2 pairs.
            const double v = (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (4 * step[i] * step[j]);
            H[i * n + j] = H[j * n + i] = -v;
        }
    }
    std::vector<double> se(n, -1.0);
    // A singular information matrix leaves every entry at -1, and a non-positive diagonal of the
    // inverse gives -1 for that parameter.
    if (!Invert(H, n)) return se;
    for (int i = 0; i < n; ++i) se[i] = H[i * n + i] > 0.0 ? std::sqrt(H[i * n + i]) : -1.0;
    return se;
}

// Values for which Measured() is false become kMissing; the rest become 1.0f at or above the
// threshold and 0.0f below it.
std::vector<float> AffectionFromLiability(const std::vector<float>& liability, double threshold) {
    std::vector<float> out(liability.size());
    for (size_t i = 0; i < liability.size(); ++i)
        out[i] = !Measured(liability[i]) ? kMissing : (liability[i] >= threshold ? 1.0f : 0.0f);
    return out;
}

}  // namespace kit
