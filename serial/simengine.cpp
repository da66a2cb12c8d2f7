/*
 * Simulates genotypes at six loci and one or two quantitative traits for a pedigree sample,
 * writing in place into the arrays of a SimSampleView. Along the way it collects the counts and
 * sums from which sample statistics and observed model values are derived. SimulateSample
 * validates the sample, zeroes the counters and, when asked, builds the allele, haplotype and
 * effect tables. It then simulates each pedigree: founders draw genotypes, children receive genes
 * along a cached plan, and residuals are correlated through the plan's Cholesky factor. Plans are
 * cached in m_plans by pedigree structure and correlation settings. Other helpers handle
 * ascertainment through probands, masks of missing values and familial correlations estimated from
 * partial correlations.
 */
#include "serial/simengine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/crand.h"
#include "framework/core/missing.h"

namespace orv {

namespace {

constexpr int kStrand = CSimEngine::kLoci;  // second alleles follow the six first alleles
constexpr double kValueLimit = 7.0;         // trait values are clamped to [-7, 7]

// Record layout in ncv: count (children + 2), linking member, father, mother, children.
struct Record {
    const int32_t* p;
    int32_t Count() const { return p[0]; }
    int32_t Link() const { return p[1]; }
    int32_t Father() const { return p[2]; }
    int32_t Mother() const { return p[3]; }
    // The count covers the two parents, so the children are the remaining entries.
    int32_t Children() const { return p[0] - 2; }
    int32_t Child(int k) const { return p[4 + k]; }
    // Two slots are added for the count and the linking member. The record 4, 0, 1, 2, 3, 4 has
    // two children and takes six entries.
    int32_t Length() const { return p[0] + 2; }
};

// Visits the records of [first, end) of ncv in order.
template <typename F>
void ForEachRecord(std::span<const int32_t> ncv, int32_t first, int32_t end, F&& f) {
    // The walk steps by each record's own length. Every caller in this file first checks the same
    // range with RecordsInside, which guarantees each record lies inside it.
    for (int32_t pos = first; pos < end;) {
        const Record r{ncv.data() + pos};
        f(r);
        pos += r.Length();
    }
}

}  // namespace

// ---------------------------------------------------------------- random source

double SimRandom::Uniform() { return CrtRand() / 32767.0; }

double SimRandom::NormalDeviate() {
    double sum = 0.0;
    // Taking each draw in [0, 1], the sum of 48 draws has mean 24 and variance 48 / 12 = 4.
    // Subtracting 24 and halving gives a deviate of mean 0 and variance 1, confined to [-12, 12].
    for (int k = 0; k < 48; ++k) sum += CrtRand() / 32767.0;
    return (sum - 24.0) * 0.5;
}

// ---------------------------------------------------------------- set-up

CSimEngine::CSimEngine() = default;

void CSimEngine::SetSample(const SimSampleView& sample) {
    m_sample = sample;
    // Plans hold nothing of the rows themselves, but a new sample is a natural point to
    // let go of structures no longer used.
    m_plans.clear();
    // m_lastPlan points into m_plans, so it has to be cleared together with the map.
    m_lastPlan = nullptr;
    m_lastKey.clear();
}

int CSimEngine::GenotypeClass(int32_t code) {
    if (code < 1 || code > 4) return -1;
    const int32_t k = code - 1;
    // Codes 1, 2, 3 and 4 give classes 0, 1, 1 and 2, which is the number of copies of allele
    // index 1 at a diallelic locus. Code 0 and codes above 4 give -1.
    return k - k / 2;
}

void CSimEngine::SetupAlleleFrequencies() {
    for (int i = 0; i < kLoci; ++i) {
        const int n = std::clamp(nSimAlleles[i], 2, kAlleles);
        int gene = -1;
        // Gene 0's locus is tested first, so when both genes share a locus, gene 0's frequency
        // applies.
        if (bSimSameFreq == 1 || i == nGeneLocus[0])
            gene = 0;
        else if (i == nGeneLocus[1])
            gene = 1;
        if (gene >= 0) {
            SimAlleleFreq[0][i] = GeneAlleleFreq[gene];
            SimAlleleFreq[1][i] = 1.0 - GeneAlleleFreq[gene];
            continue;
        }
        for (int j = 0; j < kAlleles; ++j) {
            if (j >= n)
                SimAlleleFreq[j][i] = 0.0;
            else if (nSimFreqMode[i] == 1)
                SimAlleleFreq[j][i] = (j + 1) * 2.0 / (n * (n + 1.0));
            else
                SimAlleleFreq[j][i] = 1.0 / n;
        }
    }
}

void CSimEngine::SetupHaplotypesAndEffects() {
    const int T = nLdTraitLocus, L = nLdMarkerLocus;
    const int n = std::clamp(nSimAlleles[L], 2, kAlleles);
    const double p = SimAlleleFreq[0][T];
    double h[kAlleles][2];
    double sumD = 0.0;
    for (int j = 0; j < n; ++j) {
        const double f = SimAlleleFreq[j][L];
        h[j][0] = p * f;
        h[j][1] = (1.0 - p) * f;
        const double dp = DPrime[j];
        // D is bounded by the largest disequilibrium the margins allow, using one bound for
        // negative D' and another for positive D'. With p 0.5, f 0.5 and D' 0.4, the bound is 0.25
        // and d is 0.1, so h[j] becomes 0.35 and 0.15.
        const double bound = dp <= 0.0 ? std::min(p * f, (1.0 - f) * (1.0 - p)) : std::min((1.0 - p) * f, (1.0 - f) * p);
        const double d = bound * dp;
        h[j][0] += d;
        h[j][1] -= d;
        sumD += d;
    }
    // The allele frequencies of T stay p and 1 - p.
    h[n - 1][0] -= sumD;
    h[n - 1][1] += sumD;
    std::fill(std::begin(HaploFreq), std::end(HaploFreq), 0.0);
    for (int t = 0; t < 2; ++t)
        for (int j = 0; j < n; ++j) HaploFreq[t * n + j] = h[j][t];

    SetupGenePair(0);
    // The two genes take h0 + (1 - h0) h1 of the unit variance, which leaves (1 - h0)(1 - h1).
    // With h0 0.3 and h1 0.2, that is 0.56, so the residual SD is about 0.748.
    ResidSD1 = std::sqrt((1.0 - GeneHerit[1]) * (1.0 - GeneHerit[0]));
}

double CSimEngine::SetupTraitGeneEffects(int first) {
    SetupGenePair(first);
    // The return value is the residual SD left by the gene pair that starts at first.
    return std::sqrt((1.0 - GeneHerit[first + 1]) * (1.0 - GeneHerit[first]));
}

// Raw effects -1, dominance, +1; class frequencies from the T-L haplotypes for a gene at T or
// at L, Hardy-Weinberg from its locus' allele frequencies for any other; then each gene's
// effects are standardised so that it explains its share of the unit trait variance: the
// first gene h_first, the second (1 - h_first) h_second.
void CSimEngine::SetupGenePair(int first) {
    const int T = nLdTraitLocus, L = nLdMarkerLocus;
    const int n = std::clamp(nSimAlleles[L], 2, kAlleles);
    for (int k = first; k < first + 2; ++k) {
        GenotypeEffect[k][0] = -1.0;
        GenotypeEffect[k][1] = GeneDominance[k];
        GenotypeEffect[k][2] = 1.0;
        for (double& f : GenotypeFreq[k]) f = 0.0;
        const int locus = nGeneLocus[k];
        if (locus < 0 || locus >= kLoci) continue;
        if (locus == T) {
            for (int a = 0; a < 2 * n; ++a)
                for (int b = 0; b < 2 * n; ++b) GenotypeFreq[k][a / n + b / n] += HaploFreq[a] * HaploFreq[b];
        } else if (locus == L) {
            // A trait gene is diallelic: the class counts copies of L's allele 1.
            for (int a = 0; a < 2 * n; ++a)
                for (int b = 0; b < 2 * n; ++b) {
                    // ValidateSample requires a gene locus to have two alleles, so n is 2 here and
                    // every sum is at most 2.
                    const int cls = a % n + b % n;
                    if (cls <= 2) GenotypeFreq[k][cls] += HaploFreq[a] * HaploFreq[b];
                }
        } else {
            const double q = SimAlleleFreq[0][locus];
            GenotypeFreq[k][0] = q * q;
            GenotypeFreq[k][1] = 2.0 * q * (1.0 - q);
            // With q 0.3, the class frequencies are 0.09, 0.42 and 0.49.
            GenotypeFreq[k][2] = (1.0 - q) * (1.0 - q);
        }
    }
    const double share[2] = {GeneHerit[first], (1.0 - GeneHerit[first]) * GeneHerit[first + 1]};
    for (int g = 0; g < 2; ++g) {
        const int k = first + g;
        double m = 0.0, m2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            m += GenotypeFreq[k][c] * GenotypeEffect[k][c];
            m2 += GenotypeFreq[k][c] * GenotypeEffect[k][c] * GenotypeEffect[k][c];
        }
        // With class frequencies 0.25, 0.5, 0.25 and dominance 0, the mean is 0 and the variance
        // 0.5. A share of 0.3 then scales the effects by about 0.775, to -0.775, 0 and 0.775.
        const double var = m2 - m * m;
        const double sd = var > 0.0 ? std::sqrt(var) : 0.0;
        // When a gene has no variance, for example at a locus with no frequencies, its raw effects
        // are kept.
        if (sd > 1e-15) {
            const double s = std::sqrt(std::max(share[g], 0.0));
            for (double& e : GenotypeEffect[k]) e = (e - m) * s / sd;
        }
    }
}

// ---------------------------------------------------------------- genes

int32_t CSimEngine::DrawAllele(const double* freq, int stride, int count) {
    const double u = SimRandom::Uniform();
    double cum = 0.0;
    for (int j = 0; j < count; ++j) {
        cum += freq[j * stride];
        // This is inverse sampling from the cumulative frequencies. With 0.2, 0.3, 0.5 and u 0.45,
        // allele 1 is returned. A u above the final sum falls through to the last allele.
        if (u <= cum) return j;
    }
    return count - 1;
}

void CSimEngine::DrawFounderGenotypes(int32_t row) {
    const int T = nLdTraitLocus, L = nLdMarkerLocus;
    // Every locus outside the disequilibrium pair, locus 0 included: a founder always gets
    // six genotypes, so its children can receive genes.
    for (int l = 0; l < kLoci; ++l) {
        if (l == T || l == L) continue;
        const int n = nSimAlleles[l];
        // A stride of kLoci walks down column l of SimAlleleFreq[j][l].
        const int32_t a1 = DrawAllele(&SimAlleleFreq[0][l], kLoci, n);
        ++nAlleleCount[a1][l];
        const int32_t a2 = DrawAllele(&SimAlleleFreq[0][l], kLoci, n);
        ++nAlleleCount[a2][l];
        // The code is ordered, a1 * n + a2 + 1. With n 3, a1 2 and a2 0, the code is 7; code 0 is
        // kept for a missing genotype.
        m_sample.genotypes[l][row] = a1 * n + a2 + 1;
    }
    const int n = nSimAlleles[L];
    int32_t t[2], j[2];
    for (int h = 0; h < 2; ++h) {
        // Each haplotype is drawn jointly from the 2n cells, which preserves the disequilibrium.
        // With n 3, cell 5 gives T allele 1 and L allele 2.
        const int32_t cell = DrawAllele(HaploFreq, 1, 2 * n);
        ++nHaploCount[cell];
        t[h] = cell < n ? 0 : 1;
        j[h] = cell < n ? cell : cell - n;
        ++nAlleleCount[t[h]][T];
        ++nAlleleCount[j[h]][L];
    }
    // T has two alleles, so its code is formed in base 2.
    m_sample.genotypes[T][row] = t[0] * 2 + t[1] + 1;
    m_sample.genotypes[L][row] = j[0] * n + j[1] + 1;
}

void CSimEngine::DropGenes(int32_t row, const int32_t father[12], const int32_t mother[12]) {
    const int gene0 = nGeneLocus[0];
    // The strand carries over from locus to locus, and from the father's walk into the mother's. A
    // recombination drawn before locus l switches it.
    int strand = 0;
    int32_t allele[2][kLoci];
    const int32_t* parents[2] = {father, mother};
    for (int p = 0; p < 2; ++p) {
        const int32_t* par = parents[p];
        for (int l = 0; l < kLoci; ++l) {
            if (SimRandom::Uniform() < SimTheta[l]) {
                ++nRecombCount[l];
                strand ^= 1;
            }
            const int32_t a = par[strand * kStrand + l];
            allele[p][l] = a;
            // Transmission is counted only at gene 0's locus and only from a heterozygous parent;
            // a == 0 counts passes of allele 0. When gene0 is -1, nothing is counted.
            if (l == gene0 && par[l] != par[kStrand + l]) {
                ++nHetTransmit;
                if (a == 0) ++nHetTransmitA1;
            }
        }
    }
    for (int l = 0; l < kLoci; ++l) m_sample.genotypes[l][row] = allele[0][l] * nSimAlleles[l] + allele[1][l] + 1;
}

// ---------------------------------------------------------------- residual model

void CSimEngine::BuildResidualMatrix(int32_t n, int32_t firstRecord, int32_t endRecord, std::vector<double>& M) const {
    // Rows 0 to n-1 hold trait 1 and rows n to 2n-1 hold trait 2. The matrix has 1 on its diagonal
    // and each given correlation negated off it.
    const int32_t N = n * nSimTraits;
    M.assign(static_cast<size_t>(N) * N, 0.0);
    auto at = [&M, N](int32_t i, int32_t j) -> double& { return M[static_cast<size_t>(i) * N + j]; };
    for (int32_t i = 0; i < n; ++i) {
        at(i, i) = 1.0;
        if (nSimTraits == 2) {
            at(n + i, n + i) = 1.0;
            // Trait 1 and trait 2 of the same member are linked by TraitCorr12.
            at(i, n + i) = at(n + i, i) = -TraitCorr12;
        }
    }
    const double spouse[2] = {SpouseCorr, SpouseCorr2};
    const double parent[2] = {ParentOffCorr, ParentOffCorr2};
    const double sib[2] = {SibCorr, SibCorr2};
    ForEachRecord(m_sample.nuclearRecords, firstRecord, endRecord, [&](const Record& r) {
        for (int t = 0; t < nSimTraits; ++t) {
            // With n 5, member 3's trait-2 index is 3 + 5 - 1 = 7.
            const int32_t off = t * n - 1;  // member numbers are 1-based
            const int32_t f = r.Father() + off, m = r.Mother() + off;
            // Relatives are linked within a trait only, never across the two traits.
            at(f, m) = at(m, f) = -spouse[t];
            for (int a = 0; a < r.Children(); ++a) {
                const int32_t c = r.Child(a) + off;
                at(f, c) = at(c, f) = at(m, c) = at(c, m) = -parent[t];
                for (int b = 0; b < r.Children(); ++b)
                    if (b != a) at(c, r.Child(b) + off) = -sib[t];
            }
        }
    });
}

int32_t CSimEngine::InvertSimMatrix(int32_t n, const double* A, double* inverse) {
    // n 0 returns 0, which callers compare with the size they asked for.
    if (n < 1) return -n;
    const size_t w = 2 * static_cast<size_t>(n);
    std::vector<double> W(static_cast<size_t>(n) * w, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(&W[i * w], A + static_cast<size_t>(i) * n, sizeof(double) * n);
        W[i * w + n + i] = 1.0;
    }
    for (int32_t k = 0; k < n; ++k) {
        int32_t p = k;
        double best = std::fabs(W[k * w + k]);
        for (int32_t q = k + 1; q < n; ++q) {
            const double v = std::fabs(W[q * w + k]);
            if (v > best) {
                best = v;
                p = q;
            }
        }
        // The negated test also fails on a NaN pivot.
        if (!(best > 1e-18)) return -n;
        // Partial pivoting swaps in the row with the largest entry in column k.
        if (p != k)
            for (size_t j = 0; j < w; ++j) std::swap(W[k * w + j], W[p * w + j]);
        double* rk = &W[k * w];
        const double inv = 1.0 / rk[k];
        for (size_t j = 0; j < w; ++j) rk[j] *= inv;
        for (int32_t q = 0; q < n; ++q) {
            if (q == k) continue;
            double* rq = &W[q * w];
            const double f = rq[k];
            // Skipping a zero factor saves a pass over the row and leaves the result unchanged.
            if (f == 0.0) continue;
            for (size_t j = 0; j < w; ++j) rq[j] -= f * rk[j];
        }
    }
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(inverse + static_cast<size_t>(i) * n, &W[i * w + n], sizeof(double) * n);
    return n;
}

// Divides row i and column i by the square root of the current diagonal entry, for each i
// in order; false when an entry is below the limit.
static bool NormaliseDiagonal(int32_t n, double* A, double limit) {
    for (int32_t i = 0; i < n; ++i) {
        const double dgl = A[static_cast<size_t>(i) * n + i];
        // The negated test also rejects NaN.
        if (!(dgl >= limit)) return false;
        const double s = std::sqrt(dgl);
        for (int32_t j = 0; j < n; ++j) {
            A[static_cast<size_t>(i) * n + j] /= s;
            A[static_cast<size_t>(j) * n + i] /= s;
        }
        A[static_cast<size_t>(i) * n + i] = 1.0;  // exactly, not d / s / s
    }
    return true;
}

int32_t CSimEngine::DecomposeResidualCorrelation(int32_t n, int32_t firstRecord, int32_t endRecord,
                                                 std::vector<double>& R, std::vector<double>& G,
                                                 std::vector<double>& d) const {
    // R, G and d are sized and zeroed on every call, so the caller gets the same shapes on
    // failure.
    const int32_t N = n * nSimTraits;
    R.assign(static_cast<size_t>(N) * N, 0.0);
    G.assign(static_cast<size_t>(N) * N, 0.0);
    d.assign(static_cast<size_t>(N), 0.0);
    if (n < 1 || !RecordsInside(n, firstRecord, endRecord)) return 0;
    std::vector<double> M;
    BuildResidualMatrix(n, firstRecord, endRecord, M);
    // With 1 on the diagonal and -r off it, M is a precision matrix whose partial correlations are
    // the given r values. Its inverse, once normalised, is the residual correlation matrix.
    if (InvertSimMatrix(N, M.data(), R.data()) != N) return 0;
    // The diagonal entries become 1 (a tiny one fails the way the normalisation does).
    if (!NormaliseDiagonal(N, R.data(), 1e-15)) return 0;
    // This is a row-by-row Cholesky factorisation with R = G G'. For a correlation of 0.5, G00 is
    // 1, G10 is 0.5 and G11 is sqrt(0.75), about 0.866.
    for (int32_t i = 0; i < N; ++i) {
        for (int32_t j = 0; j <= i; ++j) {
            double s = R[static_cast<size_t>(i) * N + j];
            for (int32_t k = 0; k < j; ++k) s -= G[static_cast<size_t>(i) * N + k] * G[static_cast<size_t>(j) * N + k];
            if (j < i) {
                G[static_cast<size_t>(i) * N + j] = s / G[static_cast<size_t>(j) * N + j];
            } else {
                // s is the conditional variance of residual i given the earlier ones.
                if (!(s >= 1e-15)) return 0;
                G[static_cast<size_t>(i) * N + i] = d[i] = std::sqrt(s);
            }
        }
    }
    return 1;
}

// ---------------------------------------------------------------- pedigrees

bool CSimEngine::RecordsInside(int32_t n, int32_t firstRecord, int32_t endRecord) const {
    const auto& ncv = m_sample.nuclearRecords;
    if (firstRecord < 0 || endRecord > static_cast<int32_t>(ncv.size()) || firstRecord > endRecord) return false;
    for (int32_t pos = firstRecord; pos < endRecord;) {
        // The count, link, father and mother must all lie in range before the count is read.
        if (pos + 4 > endRecord) return false;
        const Record r{ncv.data() + pos};
        // A count below 2 would leave no room for both parents.
        if (r.Count() < 2 || pos + r.Length() > endRecord) return false;
        for (int k = 0; k < r.Count(); ++k) {
            // Father, mother and children must all be member numbers 1 to n. The linking member is
            // not tested here.
            const int32_t member = r.p[2 + k];
            if (member < 1 || member > n) return false;
        }
        if (r.Father() == r.Mother()) return false;
        pos += r.Length();
    }
    return true;
}

void CSimEngine::BuildPlan(PedigreePlan& plan, int32_t n, int32_t firstRecord, int32_t endRecord,
                           int32_t firstRow) const {
    plan.n = n;
    plan.N = n * nSimTraits;
    // An invalid plan leaves every other field at its default.
    plan.valid = RecordsInside(n, firstRecord, endRecord);
    if (!plan.valid) return;
    const auto& ncv = m_sample.nuclearRecords;
    std::vector<char> ready(static_cast<size_t>(n), 0);
    ForEachRecord(ncv, firstRecord, endRecord, [&](const Record& r) {
        for (const int32_t member : {r.Father(), r.Mother()}) {
            const int32_t i = member - 1;
            // Founders are taken from the parents only, in order of first appearance.
            if (m_sample.founderNumbers[firstRow + i] > 0 && !ready[i]) {
                ready[i] = 1;
                plan.founders.push_back(i);
            }
        }
    });
    // The passes over the records: a record is handled once both parents have genes;
    // a pass that handles none ends the dropping, unfinished.
    std::vector<int32_t> starts;
    ForEachRecord(ncv, firstRecord, endRecord, [&](const Record& r) { starts.push_back(static_cast<int32_t>(r.p - ncv.data())); });
    std::vector<char> handled(starts.size(), 0);
    size_t remaining = starts.size();
    // A record can name as parent a child of a record listed after it, and each such case needs
    // one more pass. A grandchild family listed first is handled on the second pass.
    while (remaining > 0) {
        bool progress = false;
        for (size_t k = 0; k < starts.size(); ++k) {
            if (handled[k]) continue;
            const Record r{ncv.data() + starts[k]};
            const int32_t f = r.Father() - 1, m = r.Mother() - 1;
            if (!ready[f] || !ready[m]) continue;
            for (int c = 0; c < r.Children(); ++c) {
                const int32_t child = r.Child(c) - 1;
                plan.drops.push_back({child, f, m});
                ready[child] = 1;
            }
            handled[k] = 1;
            --remaining;
            progress = true;
        }
        if (!progress) break;
    }
    // dropsOk is false when some record never had both parents ready, for example when a parent is
    // neither a founder nor anyone's child.
    plan.dropsOk = remaining == 0;

    std::vector<double> R, G, d;
    // The factor is built even when the drops are incomplete, so FirstUndecomposablePedigree can
    // report a pedigree whose factor fails.
    plan.factorOk = DecomposeResidualCorrelation(n, firstRecord, endRecord, R, G, d) == 1;
    if (plan.factorOk) {
        const int32_t N = plan.N;
        // Only the lower triangle is packed, with row i starting at i(i+1)/2. N 3 needs 6 entries,
        // and row 2 starts at 3.
        plan.G.resize(static_cast<size_t>(N) * (N + 1) / 2);
        for (int32_t i = 0; i < N; ++i)
            for (int32_t j = 0; j <= i; ++j)
                plan.G[static_cast<size_t>(i) * (i + 1) / 2 + j] = G[static_cast<size_t>(i) * N + j];
    }
}

const CSimEngine::PedigreePlan& CSimEngine::PlanOf(int32_t n, int32_t firstRecord, int32_t endRecord,
                                                   int32_t firstRow) {
    const std::array<double, 8> settings = {SpouseCorr,  ParentOffCorr, SibCorr,          SpouseCorr2,
                                            ParentOffCorr2, SibCorr2,    TraitCorr12, double(nSimTraits)};
    // The factor depends on the correlations and the trait count, so a change in any of them drops
    // every cached plan.
    if (settings != m_planSettings) {
        m_plans.clear();
        m_lastPlan = nullptr;
        m_lastKey.clear();
        m_planSettings = settings;
    }
    // The key: size, founders, records (member numbers are within the pedigree).
    m_key.clear();
    m_key.push_back(n);
    // Founder flags are part of the key because they decide the plan's founders. Member numbers
    // are local, so pedigrees of the same structure at different rows share one plan.
    for (int32_t i = 0; i < n; ++i) m_key.push_back(m_sample.founderNumbers[firstRow + i] > 0 ? 1 : 0);
    m_key.push_back(endRecord - firstRecord);
    m_key.insert(m_key.end(), m_sample.nuclearRecords.begin() + firstRecord,
                 m_sample.nuclearRecords.begin() + endRecord);
    // A repeat of the previous structure skips the map lookup.
    if (m_lastPlan && m_key == m_lastKey) return *m_lastPlan;
    auto it = m_plans.find(m_key);
    if (it == m_plans.end()) {
        it = m_plans.emplace(m_key, PedigreePlan{}).first;
        BuildPlan(it->second, n, firstRecord, endRecord, firstRow);
    }
    m_lastKey = m_key;
    m_lastPlan = &it->second;
    return it->second;
}

int32_t CSimEngine::SimulatePedigree(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow) {
    if (n < 1 || firstRow < 0 || firstRow + n > IndividualCount() || endRecord > static_cast<int32_t>(m_sample.nuclearRecords.size()) ||
        firstRecord < 0 || firstRecord > endRecord)
        return 0;
    const PedigreePlan& plan = PlanOf(n, firstRecord, endRecord, firstRow);
    if (!plan.valid) return 0;
    auto& loc0 = m_sample.genotypes[0];
    // Locus 0 is zeroed for every member, so a member the plan never reaches reads as missing
    // (code 0) at locus 0.
    for (int32_t i = 0; i < n; ++i) loc0[firstRow + i] = 0;
    // Founders are drawn and counted before the plan's other checks, so a failing pedigree still
    // changes the counters.
    for (const int32_t i : plan.founders) {
        DrawFounderGenotypes(firstRow + i);
        ++nFounderCount;
    }
    if (!plan.factorOk || !plan.dropsOk) return 0;

    for (const DropStep& s : plan.drops) {
        int32_t fa[12], mo[12];
        for (int l = 0; l < kLoci; ++l) {
            const int32_t a = nSimAlleles[l];
            const int32_t kf = m_sample.genotypes[l][firstRow + s.father] - 1;
            const int32_t km = m_sample.genotypes[l][firstRow + s.mother] - 1;
            // This undoes code = first * a + second + 1. With a 3, code 8 gives 7, so the first
            // allele is 2 and the second is 1.
            fa[l] = kf / a;
            fa[kStrand + l] = kf % a;
            mo[l] = km / a;
            mo[kStrand + l] = km % a;
        }
        DropGenes(firstRow + s.child, fa, mo);
        ++nChildCount;
    }

    // Deviates in row order (trait 2 after trait 1), correlated, then scaled: e = S G z,
    // whose covariance is S R S. Scaling before correlating (G S z) would give G S^2 G'
    // instead, which differs as soon as the two traits have different standard deviations.
    // A trait-1 row involves trait-1 deviates only (G is lower triangular), so those rows
    // take their standard deviation before the sum, as they always did: S G z and G S z are
    // the same there, and one-trait samples keep their exact values.
    const int32_t N = plan.N;
    m_resid.resize(static_cast<size_t>(N));
    m_unit.resize(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
        const double z = SimRandom::NormalDeviate();
        DevSum += z;
        DevSumSq += z * z;
        ++nDevCount;
        m_unit[i] = z;
        // Trait-1 rows use these SD-scaled deviates.
        m_resid[i] = z * ResidSD1;
    }
    // Each row reads only entries j ≤ i. Working from the last row down means no row reads an
    // entry already overwritten, so m_resid can be replaced in place.
    for (int32_t i = N - 1; i >= 0; --i) {
        const double* g = &plan.G[static_cast<size_t>(i) * (i + 1) / 2];
        double e = 0.0;
        if (i < n) {
            for (int32_t j = 0; j <= i; ++j) e += g[j] * m_resid[j];
        } else {
            // Trait-2 rows combine the unscaled deviates and take their SD after the sum.
            for (int32_t j = 0; j <= i; ++j) e += g[j] * m_unit[j];
            e *= ResidSD2;
        }
        m_resid[i] = e;
    }

    for (int t = 0; t < nSimTraits; ++t) {
        std::span<float> column = t == 0 ? m_sample.trait1 : m_sample.trait2;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t row = firstRow + i;
            float v = 0.0f;
            // Trait t takes genes 2t and 2t + 1, and a gene at locus -1 adds nothing.
            for (int k = 2 * t; k < 2 * t + 2; ++k) {
                const int locus = nGeneLocus[k];
                if (locus < 0) continue;
                const int cls = GenotypeClass(m_sample.genotypes[locus][row]);
                if (cls >= 0) v = static_cast<float>(v + GenotypeEffect[k][cls]);
            }
            // The residual of member i for trait t sits at t * n + i. The total is clamped to [-7,
            // 7].
            const double y = std::clamp(static_cast<double>(v) + m_resid[static_cast<size_t>(t) * n + i], -kValueLimit, kValueLimit);
            column[row] = static_cast<float>(y);
            // The accumulated value is the float just stored, so the sums match the sample
            // exactly.
            AccumulateTrait(row, column[row], t);
        }
    }
    return 1;
}

void CSimEngine::AccumulateTrait(int32_t row, float value, int trait) {
    const double y = value;
    const int gene = 2 * trait;
    int cls = 0;  // without the gene every member is in class 0
    // A missing genotype gives class -1, which max turns into class 0.
    if (nGeneLocus[gene] >= 0) cls = std::max(GenotypeClass(m_sample.genotypes[nGeneLocus[gene]][row]), 0);
    const int32_t sex = m_sample.sexCodes[row];
    const bool founder = m_sample.founderNumbers[row] > 0;
    if (trait == 0) {
        Trait1Sum += y;
        Trait1SumSq += y * y;
        ++nTrait1Count;
        // Members with any other sex code add to the overall trait sums only.
        if (sex == 1 || sex == 2) {
            ClassSexSum[cls][sex - 1] += y;
            ClassSexSumSq[cls][sex - 1] += y * y;
            ++nClassSexCount[cls][sex - 1];
            if (founder) ++nClassFounders[cls];
        }
    } else {
        Trait2Sum += y;
        Trait2SumSq += y * y;
        ++nTrait2Count;
        if (sex == 1 || sex == 2) {
            ClassSexSum2[cls][sex - 1] += y;
            ClassSexSumSq2[cls][sex - 1] += y * y;
            ++nClassSexCount2[cls][sex - 1];
            if (founder) ++nClassFounders2[cls];
        }
    }
}

// ---------------------------------------------------------------- the sample

void CSimEngine::ZeroCounters() {
    nFounderCount = nChildCount = 0;
    std::fill(std::begin(nRecombCount), std::end(nRecombCount), 0);
    std::memset(nAlleleCount, 0, sizeof nAlleleCount);
    std::fill(std::begin(nHaploCount), std::end(nHaploCount), 0);
    nHetTransmit = nHetTransmitA1 = 0;
    DevSum = DevSumSq = 0.0;
    nDevCount = 0;
    Trait1Sum = Trait1SumSq = 0.0;
    nTrait1Count = 0;
    std::memset(ClassSexSum, 0, sizeof ClassSexSum);
    std::memset(ClassSexSumSq, 0, sizeof ClassSexSumSq);
    std::memset(nClassSexCount, 0, sizeof nClassSexCount);
    std::fill(std::begin(nClassFounders), std::end(nClassFounders), 0);
    Trait2Sum = Trait2SumSq = 0.0;
    nTrait2Count = 0;
    // Trait-2 totals are always zeroed, but the class arrays of trait 2 only for two traits.
    if (nSimTraits == 2) {
        std::memset(ClassSexSum2, 0, sizeof ClassSexSum2);
        std::memset(ClassSexSumSq2, 0, sizeof ClassSexSumSq2);
        std::memset(nClassSexCount2, 0, sizeof nClassSexCount2);
        std::fill(std::begin(nClassFounders2), std::end(nClassFounders2), 0);
    }
}

int32_t CSimEngine::ValidateSample() const {
    const SimSampleView& s = m_sample;
    const int32_t N = IndividualCount();
    if (nSimTraits != 1 && nSimTraits != 2) return kRefused;
    for (int l = 0; l < kLoci; ++l)
        if (nSimAlleles[l] < 2 || nSimAlleles[l] > kAlleles) return kRefused;
    const int T = nLdTraitLocus, L = nLdMarkerLocus;
    // T must be diallelic because the haplotype table holds two alleles of T.
    if (T < 0 || T >= kLoci || L < 0 || L >= kLoci || T == L || nSimAlleles[T] != 2) return kRefused;
    for (int k = 0; k < kGenes; ++k) {
        // A gene locus of -1 means no gene.
        if (nGeneLocus[k] < -1 || nGeneLocus[k] >= kLoci) return kRefused;
        if (nGeneLocus[k] >= 0 && nSimAlleles[nGeneLocus[k]] != 2) return kRefused;
    }
    if (static_cast<int32_t>(s.sexCodes.size()) < N || (nAscertMode == 2 && static_cast<int32_t>(s.probandCodes.size()) < N) ||
        static_cast<int32_t>(s.trait1.size()) < N || (nSimTraits == 2 && static_cast<int32_t>(s.trait2.size()) < N))
        return kRefused;
    for (const auto& g : s.genotypes)
        if (static_cast<int32_t>(g.size()) < N) return kRefused;
    if (s.pedigreeStart.empty() || s.nuclearStart.empty()) return kRefused;
    // pedigreeStart[0] is the pedigree count P. Pedigree p covers rows [pedigreeStart[p+1],
    // pedigreeStart[p+2]), and nuclearStart bounds its records the same way. With {2, 0, 5, 9},
    // the pedigrees are rows 0 to 4 and 5 to 8.
    const int32_t P = s.pedigreeStart[0];
    if (P < 0 || static_cast<int32_t>(s.pedigreeStart.size()) < P + 2 || static_cast<int32_t>(s.nuclearStart.size()) < P + 2)
        return kRefused;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t r0 = s.pedigreeStart[p + 1], r1 = s.pedigreeStart[p + 2];
        // An empty pedigree passes this test.
        if (r0 < 0 || r1 < r0 || r1 > N) return kRefused;
        if (!RecordsInside(r1 - r0, s.nuclearStart[p + 1], s.nuclearStart[p + 2])) return kRefused;
    }
    if (nAscertMode == 2) {
        // Nobody could ever become a proband: the repetition would never end.
        if (!(ProbandMaxPi > 0.0) || ProbandLowLevel >= kValueLimit) return kRefused;
        for (int32_t p = 0; p < P; ++p) {
            bool eligible = false;
            for (int32_t i = s.pedigreeStart[p + 1]; i < s.pedigreeStart[p + 2] && !eligible; ++i)
                eligible = s.probandCodes[i] < 2;
            if (!eligible) return kRefused;
        }
    }
    return kDone;
}

int32_t CSimEngine::SimulateAscertained(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow) {
    for (int attempt = 0; attempt < kMaxAscertAttempts; ++attempt) {
        // A pedigree that cannot be simulated never will be: its structure decides it.
        if (SimulatePedigree(n, firstRecord, endRecord, firstRow) != 1) return kFailed;
        int made = 0;
        for (int32_t i = firstRow; i < firstRow + n; ++i) {
            if (m_sample.probandCodes[i] >= 2) continue;
            const double y = m_sample.trait1[i];
            if (!(y > ProbandLowLevel)) continue;
            // The chance rises linearly from 0 at ProbandLowLevel to ProbandMaxPi at
            // ProbandConstLevel. With low 1, const 3, max 0.8 and y 2, it is 0.4.
            const double pi = y >= ProbandConstLevel
                                  ? ProbandMaxPi
                                  : ProbandMaxPi * (y - ProbandLowLevel) / (ProbandConstLevel - ProbandLowLevel);
            if (SimRandom::Uniform() < pi) {
                m_sample.probandCodes[i] = 0;
                ++made;
            }
        }
        // Each attempt simulates the whole pedigree afresh, so only the attempt that makes a
        // proband is kept.
        if (made > 0) {
            ExtendFromProbands(n, firstRecord, endRecord, firstRow);
            return kDone;
        }
    }
    return kFailed;
}

int32_t CSimEngine::SimulateSample(int setup) {
    if (ValidateSample() != kDone) return kRefused;
    ZeroCounters();
    // setup 1 builds the tables from the parameters. setup 0 keeps the current tables and, after
    // the run, replaces them with the values observed in this sample.
    if (setup == 1) {
        SetupAlleleFrequencies();
        SetupHaplotypesAndEffects();
        if (nSimTraits == 2) SetupTraitGeneEffects(2);
    }
    const SimSampleView& s = m_sample;
    const int32_t P = s.pedigreeStart[0];
    bool complete = true;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t r0 = s.pedigreeStart[p + 1], r1 = s.pedigreeStart[p + 2];
        const int32_t f0 = s.nuclearStart[p + 1], f1 = s.nuclearStart[p + 2];
        if (nAscertMode != 2) {
            // The other pedigrees are still simulated, but the sample is not whole.
            if (SimulatePedigree(r1 - r0, f0, f1, r0) != 1) complete = false;
        } else if (SimulateAscertained(r1 - r0, f0, f1, r0) != kDone) {
            // An ascertainment failure stops the run at once, so the later pedigrees are left
            // unsimulated.
            return kFailed;
        }
    }
    if (setup == 0) {
        // Without children (founders) the model's values stand for the observed ones.
        if (nChildCount > 0)
            for (int l = 0; l < kLoci; ++l) SimTheta[l] = nRecombCount[l] / (2.0 * nChildCount);
        if (nFounderCount > 0) {
            for (int j = 0; j < kAlleles; ++j)
                for (int l = 0; l < kLoci; ++l) SimAlleleFreq[j][l] = nAlleleCount[j][l] / (2.0 * nFounderCount);
            for (int k = 0; k < 2 * kAlleles; ++k) HaploFreq[k] = nHaploCount[k] / (2.0 * nFounderCount);
        }
    }
    return complete ? kDone : kFailed;
}

int32_t CSimEngine::FirstUndecomposablePedigree() {
    const SimSampleView& s = m_sample;
    if (s.pedigreeStart.empty() || s.nuclearStart.empty()) return -1;
    const int32_t P = s.pedigreeStart[0];
    if (P < 0 || static_cast<int32_t>(s.pedigreeStart.size()) < P + 2 || static_cast<int32_t>(s.nuclearStart.size()) < P + 2)
        return -1;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t r0 = s.pedigreeStart[p + 1], r1 = s.pedigreeStart[p + 2];
        const int32_t f0 = s.nuclearStart[p + 1], f1 = s.nuclearStart[p + 2];
        // Empty pedigrees and pedigrees with bad rows or records are skipped, not reported. PlanOf
        // builds and caches the plan of each pedigree it checks.
        if (r0 < 0 || r1 <= r0 || r1 > IndividualCount() || !RecordsInside(r1 - r0, f0, f1)) continue;
        if (!PlanOf(r1 - r0, f0, f1, r0).factorOk) return p;
    }
    return -1;
}

void CSimEngine::ExtendFromProbands(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow) {
    if (n < 1 || firstRow < 0 || firstRow + n > IndividualCount() ||
        static_cast<int32_t>(m_sample.probandCodes.size()) < firstRow + n || !RecordsInside(n, firstRecord, endRecord))
        return;
    std::vector<char> included(static_cast<size_t>(n), 0);
    const auto& ncv = m_sample.nuclearRecords;
    auto pointer = [&](int32_t member) {
        const int32_t i = member - 1;
        // A pointer is an included member whose trait-1 value exceeds PointerLevel.
        return included[i] && static_cast<double>(m_sample.trait1[firstRow + i]) > PointerLevel;
    };
    auto proband = [&](int32_t member) { return m_sample.probandCodes[firstRow + member - 1] == 0; };
    bool added = true;
    // Each pass can include new pointers, which can bring in further records, so the loop runs
    // until a pass adds nobody. A proband child brings in the record's parents and sibs; if the
    // father is a pointer, the record where he is a child joins on the next pass.
    while (added) {
        added = false;
        ForEachRecord(ncv, firstRecord, endRecord, [&](const Record& r) {
            // The link is range-tested here because RecordsInside does not test it.
            bool qualifies = r.Link() > 0 && r.Link() <= n && pointer(r.Link());
            for (int k = 0; k < r.Count() && !qualifies; ++k) {
                const int32_t member = r.p[2 + k];
                qualifies = proband(member) || pointer(member);
            }
            if (!qualifies) return;
            for (int k = 0; k < r.Count(); ++k) {
                const int32_t i = r.p[2 + k] - 1;
                if (!included[i]) {
                    included[i] = 1;
                    added = true;
                }
            }
        });
    }
    // Members outside the reached set lose their trait values but keep their genotypes.
    for (int32_t i = 0; i < n; ++i) {
        if (included[i]) continue;
        m_sample.trait1[firstRow + i] = kMissingFloat;
        if (nSimTraits == 2) m_sample.trait2[firstRow + i] = kMissingFloat;
    }
}

// ---------------------------------------------------------------- missing patterns

int32_t CSimEngine::DrawRandomMissing(double p, int foundersOnly) {
    if (MissTraitMask.empty()) return 0;
    const size_t readable = std::min(MissTraitMask.size(), m_sample.founderNumbers.size());
    int32_t count = 0;
    for (size_t i = 0; i < MissTraitMask.size(); ++i) {
        MissTraitMask[i] = 0;
        // Rows beyond the founder numbers are cleared without a draw, and so are non-founders when
        // foundersOnly is set.
        if (i >= readable) continue;
        if (foundersOnly != 0 && m_sample.founderNumbers[i] <= 0) continue;
        // The draw is made in any case, so the stream stays that of every other fraction; a
        // fraction of 1 marks everyone, also where the draw is exactly 1 (the generator's
        // maximum, which "< 1" would leave unmarked).
        const double u = SimRandom::Uniform();
        if (u < p || p >= 1.0) {
            MissTraitMask[i] = 1;
            ++count;
        }
    }
    return count;
}

void CSimEngine::ApplyRandomMissing() {
    if (MissTraitMask.empty()) return;
    const size_t N = static_cast<size_t>(IndividualCount());
    const size_t nt = std::min({MissTraitMask.size(), N, m_sample.trait1.size()});
    for (size_t i = 0; i < nt; ++i) {
        // The trait mask blanks trait 1 only. Without a marker mask, the same members also lose
        // every genotype; with one, genotypes follow that mask alone.
        if (MissTraitMask[i] == 0) continue;
        m_sample.trait1[i] = kMissingFloat;
        if (MissMarkerMask.empty())
            for (auto& g : m_sample.genotypes)
                if (i < g.size()) g[i] = 0;
    }
    const size_t nm = std::min(MissMarkerMask.size(), N);
    for (size_t i = 0; i < nm; ++i) {
        if (MissMarkerMask[i] == 0) continue;
        for (auto& g : m_sample.genotypes)
            if (i < g.size()) g[i] = 0;
    }
}

// ---------------------------------------------------------------- familial correlations

void CSimEngine::BuildRelationshipMatrix() {
    const SimCorrelationTables& c = corrTables;
    if (!c.pedigreeMode || *c.pedigreeMode == 0 || !c.nPositions || !c.corrSums || !c.relationCodes) return;
    const SimSampleView& s = m_sample;
    // Only the first pedigree is used here, and it sets the number of positions.
    if (s.pedigreeStart.size() < 3 || s.nuclearStart.size() < 3 || s.pedigreeStart[0] < 1) return;
    const int32_t n = s.pedigreeStart[2] - s.pedigreeStart[1];
    const int32_t mode = *c.pedigreeMode;
    // In modes 1 and 3, the tables are sized on the first call. corrSums becomes n by n, and
    // relationCodes gets rows of 1 to n-1 entries for the pairs below the diagonal.
    if ((mode == 1 || mode == 3) && *c.nPositions == 0 && n > 0) {
        *c.nPositions = n;
        c.corrSums->assign(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(n), 0.0f));
        c.relationCodes->clear();
        for (int32_t i = 0; i + 1 < n; ++i) c.relationCodes->emplace_back(static_cast<size_t>(i) + 1, 0);
    }
    if (!RecordsInside(n, s.nuclearStart[1], s.nuclearStart[2])) return;
    auto& codes = *c.relationCodes;
    auto put = [&codes](int32_t a, int32_t b, int32_t code) {
        // The pair (hi, lo) with lo below hi is stored at codes[hi-1][lo], so members 3 and 1
        // (0-based) go to codes[2][1].
        const int32_t hi = std::max(a, b), lo = std::min(a, b);
        if (hi == lo || hi - 1 >= static_cast<int32_t>(codes.size())) return;
        auto& row = codes[hi - 1];
        if (lo < static_cast<int32_t>(row.size())) row[lo] = code;
    };
    ForEachRecord(s.nuclearRecords, s.nuclearStart[1], s.nuclearStart[2], [&](const Record& r) {
        const int32_t f = r.Father() - 1, m = r.Mother() - 1;
        // Code 1 is spouses, 2 is parent and child, and 3 is sibs. A later record overwrites the
        // code of a pair that an earlier record set.
        put(f, m, 1);
        for (int a = 0; a < r.Children(); ++a) {
            const int32_t ca = r.Child(a) - 1;
            put(ca, f, 2);
            put(ca, m, 2);
            for (int b = a + 1; b < r.Children(); ++b) put(ca, r.Child(b) - 1, 3);
        }
    });
}

void CSimEngine::ComputeFamilialCorrelations(const double means[3][2], double* spouse, double* parentOffspring,
                                             double* sibs) {
    *spouse = *parentOffspring = *sibs = 0.0;
    if (!corrTables.nPositions) return;
    const int32_t n = *corrTables.nPositions;
    // PartialCorrMatrix is zeroed before any early return, so AccumulateCorrelationSums adds zeros
    // when there is no estimate.
    nPartialSize = std::max(n, 0);
    PartialCorrMatrix.assign(static_cast<size_t>(nPartialSize) * nPartialSize, 0.0);
    if (n < 2) return;
    const SimSampleView& s = m_sample;
    const int32_t P = s.pedigreeStart.empty() ? 0 : s.pedigreeStart[0];
    std::vector<double> sums(static_cast<size_t>(n), 0.0), cross(static_cast<size_t>(n) * n, 0.0), x(static_cast<size_t>(n));
    const int gene = nGeneLocus[0];
    int32_t used = 0;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t r0 = s.pedigreeStart[p + 1];
        // Only pedigrees of the structure, with every member measured: a missing value
        // (1e8) would swamp the covariances.
        if (s.pedigreeStart[p + 2] - r0 != n) continue;
        bool complete = true;
        for (int32_t i = 0; i < n && complete; ++i) {
            const int32_t row = r0 + i;
            double v = s.trait1[row];
            complete = !IsMissing(s.trait1[row]);
            if (gene >= 0) {
                const int cls = GenotypeClass(s.genotypes[gene][row]);
                const int32_t sex = s.sexCodes[row];
                // Members of an unknown class or another sex keep their uncentred value.
                if (cls >= 0 && (sex == 1 || sex == 2)) v -= means[cls][sex - 1];
            }
            x[i] = v;
        }
        if (!complete) continue;
        ++used;
        for (int32_t i = 0; i < n; ++i) {
            sums[i] += x[i];
            for (int32_t j = 0; j < n; ++j) cross[static_cast<size_t>(i) * n + j] += x[i] * x[j];
        }
    }
    // The covariance divides by used - 1, so it needs at least two pedigrees.
    if (used < 2) return;
    std::vector<double> cov(static_cast<size_t>(n) * n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            cov[static_cast<size_t>(i) * n + j] =
                (cross[static_cast<size_t>(i) * n + j] - sums[i] * sums[j] / used) / (used - 1);
    std::vector<double> inverse(static_cast<size_t>(n) * n);
    // A member without variance, a singular or an indefinite estimate: no estimate.
    if (!NormaliseDiagonal(n, cov.data(), 1e-300) || InvertSimMatrix(n, cov.data(), inverse.data()) != n ||
        !NormaliseDiagonal(n, inverse.data(), 1e-300))
        return;
    PartialCorrMatrix = inverse;
    double total[4] = {}, count[4] = {};
    if (corrTables.relationCodes) {
        const auto& codes = *corrTables.relationCodes;
        for (int32_t i = 1; i < n && i - 1 < static_cast<int32_t>(codes.size()); ++i)
            for (int32_t j = 0; j < i && j < static_cast<int32_t>(codes[i - 1].size()); ++j) {
                const int32_t code = codes[i - 1][j];
                if (code < 1 || code > 3) continue;
                total[code] += PartialCorrMatrix[static_cast<size_t>(i) * n + j];
                count[code] += 1.0;
            }
    }
    // The sign is flipped back. A spouse pair whose normalised inverse entry is -0.2 gives a
    // spouse correlation of 0.2, averaged over all pairs of that code.
    if (count[1] > 0) *spouse = -total[1] / count[1];
    if (count[2] > 0) *parentOffspring = -total[2] / count[2];
    if (count[3] > 0) *sibs = -total[3] / count[3];
}

void CSimEngine::AccumulateCorrelationSums() {
    if (!corrTables.nPositions || !corrTables.corrSums) return;
    // nPartialSize is the stride of PartialCorrMatrix, so no more positions than it holds are
    // read.
    const int32_t n = std::min(*corrTables.nPositions, nPartialSize);
    auto& sums = *corrTables.corrSums;
    if (n < 2 || static_cast<int32_t>(sums.size()) < n) return;
    for (int32_t i = 1; i < n; ++i)
        for (int32_t j = 0; j < i; ++j) {
            if (static_cast<int32_t>(sums[i].size()) < n || static_cast<int32_t>(sums[j].size()) < n) continue;
            const double v = PartialCorrMatrix[static_cast<size_t>(i) * nPartialSize + j];
            // Above the diagonal each value is summed, and below it the square is summed, so the
            // mean and variance over replicates can be formed from the two.
            sums[j][i] = static_cast<float>(sums[j][i] + v);
            sums[i][j] = static_cast<float>(sums[i][j] + v * v);
        }
}

}  // namespace orv
