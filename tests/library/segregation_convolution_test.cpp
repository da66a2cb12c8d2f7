// Pedigree convolution and pedigree normalisation against brute-force
// enumeration of every genotype assignment (segregation_oracle.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/interface/vesku_dll.h"
#include "library/segregation/segr_model.h"
#include "kit/run.h"
#include "kit/oracle.h"

using vesku::rs;

namespace {

constexpr float kMiss = 1e8f;

kit::Member M(int father, int mother, int sex, float value, float covariate = 0.0f, int proband = 0) {
    kit::Member m;
    m.father = father;
    m.mother = mother;
    m.sex = sex;
    m.value = value;
    m.covariate = covariate;
    m.proband = proband;
    return m;
}

// Parents 1, 2 and children 3, 4, 5, peeled into `pivot`.
kit::Pedigree Nuclear(int pivot) {
    kit::Pedigree p;
    p.members = {M(0, 0, 1, 1.3f, 2.0f), M(0, 0, 2, 0.2f, 1.0f), M(1, 2, 1, 2.4f, 3.0f), M(1, 2, 2, 0.9f, 0.5f),
                 M(1, 2, 2, 1.7f, 1.5f)};
    p.records = {{-pivot, 1, 2, 3, 4, 5}};
    return p;
}

// Founders 1, 2 with children 3 (male) and 4; 3 with founder spouse 5 and
// children 6, 7. childFirst: the top family is peeled first into child 3.
kit::Pedigree ThreeGenerations(bool childFirst) {
    kit::Pedigree p;
    p.members = {M(0, 0, 1, 0.4f, 1.0f), M(0, 0, 2, 1.9f, 2.0f), M(1, 2, 1, 1.1f, 0.0f), M(1, 2, 2, 2.2f, 1.0f),
                 M(0, 0, 2, 0.3f, 2.5f), M(3, 5, 1, 1.4f, 1.0f), M(3, 5, 2, 0.6f, 0.2f)};
    if (childFirst)
        p.records = {{3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}};
    else
        p.records = {{3, 3, 5, 6, 7}, {-3, 1, 2, 3, 4}};
    return p;
}

// Founders 1, 2 with children 3 (male) and 4 (female); founder 5 marries 3
// (children 7, 8), founder 6 marries 4 (child 9).
kit::Pedigree MarryingIn(bool missing) {
    kit::Pedigree p;
    p.members = {M(0, 0, 1, 0.8f, 1.0f), M(0, 0, 2, 1.6f, 0.0f), M(1, 2, 1, 2.1f, 2.0f), M(1, 2, 2, 0.1f, 1.0f),
                 M(0, 0, 2, 1.2f, 0.5f), M(0, 0, 1, 0.7f, 1.5f), M(3, 5, 1, 1.8f, 1.0f), M(3, 5, 2, 0.5f, 0.0f),
                 M(6, 4, 1, 1.5f, 2.0f)};
    if (missing) {
        p.members[0].value = kMiss;  // a founder
        p.members[2].value = kMiss;  // a pivot
        p.members[7].value = kMiss;  // a child
    }
    p.records = {{3, 3, 5, 7, 8}, {4, 6, 4, 9}, {-1, 1, 2, 3, 4}};
    return p;
}

struct Shape {
    const char* name;
    kit::Pedigree ped;
};

std::vector<Shape> Shapes() {
    return {{"nuclear, father pivot", Nuclear(1)},
            {"nuclear, mother pivot", Nuclear(2)},
            {"nuclear, final child pivot", Nuclear(4)},
            {"three generations, child pivot first", ThreeGenerations(true)},
            {"three generations, parent pivot first", ThreeGenerations(false)},
            {"two founders marrying in", MarryingIn(false)},
            {"marrying in with missing values", MarryingIn(true)}};
}

// The model of every case: p = 0.35, sex-specific means, genotype variances
// 0.5, 0.8, 1.2, a linear covariate for males, optional residual correlations
// and transmission probabilities.
struct Case {
    double spouse = 0, po = 0, sib = 0;
    int transmissionCode = 0;
    double t[3] = {1.0, 0.5, 0.0};
    int assort = 0;
    double assortCoef = 0;
};

const double kMale[3] = {0.2, 1.0, 1.9};
const double kFemale[3] = {0.4, 1.3, 2.2};
const double kVar[3] = {0.5, 0.8, 1.2};
const double kSlope[3] = {0.3, -0.2, 0.1};
const float kCentring[3] = {1.0f, 1.5f, 0.5f};
constexpr double kP = 0.35;

void Configure(kit::Run& h, const Case& s) {
    rs.sexEffect = 1;
    rs.covariateType[0] = 1;
    rs.covariateType[1] = 0;
    rs.transmissionCode = s.transmissionCode;
    rs.assortativeMating = s.assort;
    h.values[0] = kP;
    for (int g = 0; g < 3; ++g) {
        h.values[2 + g] = kMale[g];
        h.values[5 + g] = kFemale[g];
        h.values[8 + g] = kVar[g];
        h.values[15 + g] = kSlope[g];
        rs.covariateCentring[g][0] = kCentring[g];
        h.values[27 + g] = s.t[g];
    }
    h.values[11] = s.assortCoef;
    h.values[12] = s.spouse;
    h.values[13] = s.po;
    h.values[14] = s.sib;
}

kit::Model OracleFor(const kit::Pedigree& ped, const Case& s) {
    kit::Model m;
    m.freq[0] = kP * kP;
    m.freq[1] = 2 * kP * (1 - kP);
    m.freq[2] = (1 - kP) * (1 - kP);
    for (int f = 0; f < 3; ++f)
        for (int mo = 0; mo < 3; ++mo) {
            const double a = s.t[f], b = s.t[mo];
            m.trans[f][mo][0] = a * b;
            m.trans[f][mo][1] = a * (1 - b) + b * (1 - a);
            m.trans[f][mo][2] = (1 - a) * (1 - b);
        }
    if (s.assort) {
        // exp(-a (m_i - w_j)^2 / ((1 - a^2) V)), V the variance of the difference
        // of two random parents' means.
        double em = 0, em2 = 0, ew = 0, ew2 = 0;
        for (int g = 0; g < 3; ++g) {
            em += m.freq[g] * kMale[g];
            em2 += m.freq[g] * kMale[g] * kMale[g];
            ew += m.freq[g] * kFemale[g];
            ew2 += m.freq[g] * kFemale[g] * kFemale[g];
        }
        const double V = em2 + ew2 - 2 * em * ew;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double d = kMale[i] - kFemale[j];
                m.mating[i][j] = std::exp(-s.assortCoef * d * d / ((1 - s.assortCoef * s.assortCoef) * V));
            }
    }
    for (int g = 0; g < 3; ++g) m.sd[g] = std::sqrt(kVar[g]);
    m.spouse = s.spouse;
    m.parentOffspring = s.po;
    m.sib = s.sib;
    m.memberMean = [ped](int i, int g) {
        const kit::Member& mem = ped.members[i];
        if (mem.sex == 2) return kFemale[g];
        return kMale[g] + kSlope[g] * (static_cast<double>(mem.covariate) - kCentring[g]);
    };
    for (const kit::Member& mem : ped.members) {
        m.measured.push_back(mem.value < kMiss);
        m.value.push_back(mem.value);
    }
    return m;
}

void ExpectLogNear(double got, double want, const std::string& what) {
    EXPECT_NEAR(got, want, 1e-10 * std::max(1.0, std::fabs(want))) << what;
}

TEST(LibSegrConvolution, AgreesWithBruteForceOnPedigreeShapes) {
    const Case setups[] = {
        {},                                                     // independent residuals, Mendelian
        {0.15, 0.25, 0.2, 0, {1.0, 0.5, 0.0}, 0, 0},            // residual correlations
        {0.0, 0.0, 0.0, 1, {0.9, 0.45, 0.15}, 0, 0},            // arbitrary transmission
        {0.1, -0.2, 0.3, 1, {0.8, 0.6, 0.05}, 0, 0},            // both
    };
    for (const Shape& shape : Shapes()) {
        for (size_t c = 0; c < std::size(setups); ++c) {
            kit::Run h({shape.ped}, kit::kPrepared);
            Configure(h, setups[c]);
            ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << shape.name << " case " << c;
            const double conv = h.Convolve(0, vesku::PedigreeConvolution);
            ASSERT_FALSE(vesku::IsConvolutionFailure(conv)) << shape.name << " case " << c;
            EXPECT_EQ(h.ctx.cursor.KST, h.ctx.cursor.KSTM);
            const double want = kit::LogLikelihood(shape.ped, OracleFor(shape.ped, setups[c]));
            ExpectLogNear(conv + h.ctx.pedigreeNormalisation[0], want, std::string(shape.name) + " case " +
                                                                        std::to_string(c));
        }
    }
}

TEST(LibSegrConvolution, AssortativeMatingAgreesWithBruteForceIncludingWeights) {
    Case s;
    s.assort = 1;
    s.assortCoef = 0.35;
    s.sib = 0.2;
    for (const Shape& shape : Shapes()) {
        kit::Run h({shape.ped}, kit::kPrepared);
        Configure(h, s);
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << shape.name;
        kit::Model oracle = OracleFor(shape.ped, s);
        const double total = h.Peel(0);
        oracle.densities = false;
        ExpectLogNear(std::log(total), kit::LogLikelihood(shape.ped, oracle), shape.name);
        oracle.densities = true;
        const double conv = h.Convolve(0, vesku::PedigreeConvolution);
        ExpectLogNear(conv + h.ctx.pedigreeNormalisation[0], kit::LogLikelihood(shape.ped, oracle), shape.name);
    }
}

TEST(LibSegrConvolution, PeelPedigreeTotalIsOneUnderRandomMating) {
    for (const Shape& shape : Shapes()) {
        kit::Run h({shape.ped}, kit::kPrepared);
        Configure(h, Case{});
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_NEAR(h.Peel(0), 1.0, 1e-12) << shape.name;
    }
}

TEST(LibSegrConvolution, AllValuesMissingGivesTheGenotypeWeightTotal) {
    kit::Pedigree ped = MarryingIn(false);
    for (kit::Member& m : ped.members) m.value = kMiss;
    kit::Run h({ped}, kit::kPrepared);
    Configure(h, Case{});
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    EXPECT_NEAR(h.Convolve(0, vesku::PedigreeConvolution), 0.0, 1e-12);
}

// A small residual variance makes the densities exceed 1: the pedigree's
// log-likelihood is positive and is a result, not the failure value.
TEST(LibSegrConvolution, PositiveLogLikelihoodIsAResult) {
    kit::Pedigree ped = Nuclear(1);
    Case s;
    // Values at the genotype means of father A1A1, mother A1A2, children A1A1,
    // A1A2, A1A2, a little off.
    const int genotype[5] = {0, 1, 0, 1, 1};
    const kit::Model means = OracleFor(ped, s);
    for (int i = 0; i < 5; ++i)
        ped.members[i].value = static_cast<float>(means.MeanOf(i, genotype[i]) + 0.01 * (i - 2));
    kit::Run h({ped}, kit::kPrepared);
    Configure(h, s);
    for (int g = 0; g < 3; ++g) h.values[8 + g] = 1e-3;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    const double conv = h.Convolve(0, vesku::PedigreeConvolution);
    EXPECT_GT(conv, 5.0);
    EXPECT_FALSE(vesku::IsConvolutionFailure(conv));
    kit::Model oracle = OracleFor(ped, s);
    for (int g = 0; g < 3; ++g) oracle.sd[g] = std::sqrt(1e-3);
    ExpectLogNear(conv, kit::LogLikelihood(ped, oracle), "small variance");
}

std::vector<std::string> g_messages;
void Capture(const char* text) { g_messages.emplace_back(text); }

TEST(LibSegrConvolution, RecordsEndingWithoutTheFinalOneShowWrongConvolution) {
    kit::Pedigree bad = Nuclear(1);
    bad.records = {{1, 1, 2, 3, 4, 5}};  // the only record is not marked final
    kit::Run h({Nuclear(1), Nuclear(2), bad}, kit::kPrepared);
    Configure(h, Case{});
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    g_messages.clear();
    SetMessageHandler(Capture);
    const double conv = h.Convolve(2, vesku::PedigreeConvolution);
    SetMessageHandler(nullptr);
    EXPECT_TRUE(vesku::IsConvolutionFailure(conv));
    // Three pedigrees of one 7-entry record each: the last ends at 21.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "WRONG CONVOLUTION: IS=   2 KST=  21 KSTM=  21\n");

    // PeelPedigree peels it without a message.
    g_messages.clear();
    SetMessageHandler(Capture);
    EXPECT_NEAR(h.Peel(2), 1.0, 1e-12);
    SetMessageHandler(nullptr);
    EXPECT_TRUE(g_messages.empty());
}

// 61 members: four generations of sibships (15, 15, 15, 11 children), each
// family after the first joined through its father, a son of the one above
// with a founder wife; peeled bottom-up into the fathers.
kit::Pedigree Chain61() {
    kit::Pedigree big;
    big.members = {M(0, 0, 1, 1.0f), M(0, 0, 2, 1.0f)};
    std::vector<std::vector<int>> records;
    int father = 1, mother = 2;
    const int sizes[4] = {15, 15, 15, 11};
    for (int gen = 0; gen < 4; ++gen) {
        std::vector<int> r{father, father, mother};
        const int first = static_cast<int>(big.members.size()) + 1;
        for (int c = 0; c < sizes[gen]; ++c) {
            big.members.push_back(M(father, mother, c == 0 ? 1 : 2, 1.0f));
            r.push_back(first + c);
        }
        records.insert(records.begin(), r);
        if (gen < 3) {
            big.members.push_back(M(0, 0, 2, 1.0f));
            father = first;
            mother = static_cast<int>(big.members.size());
        }
    }
    records.back()[0] = -1;
    big.records = records;
    return big;
}

// Pedigrees beyond the work tables fail instead of writing past them.
TEST(LibSegrConvolution, PedigreeBeyondTheWorkTablesFails) {
    // 16 children in one record.
    kit::Pedigree wide;
    wide.members = {M(0, 0, 1, 1.0f), M(0, 0, 2, 1.0f)};
    std::vector<int> rec{-1, 1, 2};
    for (int c = 0; c < 16; ++c) {
        wide.members.push_back(M(1, 2, 1, 0.5f));
        rec.push_back(3 + c);
    }
    wide.records = {rec};
    kit::Pedigree big = Chain61();
    ASSERT_EQ(big.members.size(), 61u);

    kit::Run h({wide, big}, kit::kPrepared);
    Configure(h, Case{});
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    EXPECT_TRUE(vesku::IsConvolutionFailure(h.Convolve(0, vesku::PedigreeConvolution)));
    EXPECT_EQ(h.Peel(0), -1.0);
    EXPECT_FALSE(h.ctx.cursor.Select(1));
    EXPECT_FALSE(h.ctx.cursor.FillGenotypeWeights(h.ctx.model));
    EXPECT_TRUE(vesku::IsConvolutionFailure(vesku::PedigreeConvolution(h.ctx, h.ctx.cursor)));
    EXPECT_EQ(h.Peel(1), -1.0);
}

// With residual correlations a pedigree beyond the 60-row work matrices cannot
// be given its correlation matrix: the parameter vector is rejected.
TEST(LibSegrConvolution, ResidualStageRejectsPedigreeBeyondTheWorkMatrices) {
    const kit::Pedigree chain = Chain61();
    kit::Run h({chain}, kit::kPrepared);
    Configure(h, Case{});
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    h.values[14] = 0.2;
    EXPECT_EQ(vesku::SetSegrParameters(h.ctx, 1), 1);
}

// ---------------------------------------------------------------------------
// The ascertainment forms against brute force with the same per-member factors.

// AMF_PP: a member without a value and with proband code below 2 takes the mean
// of the measured values of members with proband code below 2 (covariate 0)
// and counts as measured, also in the residual correlation matrix.
TEST(LibSegrConvolution, SubstitutedAgreesWithBruteForce) {
    const int proband[2][9] = {{0, 0, 1, 2, 0, 0, 0, 2, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
    kit::Pedigree three = ThreeGenerations(true);
    three.members[2].value = kMiss;  // the pivot child of the first record
    three.members[5].value = kMiss;
    const kit::Pedigree peds[2] = {MarryingIn(true), three};
    for (bool correlated : {false, true}) {
        for (int c = 0; c < 2; ++c) {
            const std::string what = "substituted " + std::to_string(c) + (correlated ? ", correlated" : "");
            kit::Pedigree ped = peds[c];
            for (size_t i = 0; i < ped.members.size(); ++i) ped.members[i].proband = proband[c][i];
            kit::Run h({ped}, kit::kPrepared);
            Case s;
            s.transmissionCode = 1;
            s.t[0] = 0.85;
            s.t[1] = 0.4;
            s.t[2] = 0.1;
            if (correlated) s.spouse = 0.15, s.po = 0.2, s.sib = 0.1;
            Configure(h, s);
            rs.ascertainment = vesku::kAscAmfPP;
            ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << what;
            kit::Model oracle = OracleFor(ped, s);
            double sum = 0;
            int n = 0;
            for (const kit::Member& m : ped.members)
                if (m.value < kMiss && m.proband < 2) sum += m.value, ++n;
            for (size_t i = 0; i < ped.members.size(); ++i) {
                if (oracle.measured[i] || ped.members[i].proband >= 2) continue;
                oracle.measured[i] = true;
                oracle.value[i] = sum / n;
                ped.members[i].covariate = 0.0f;  // the substituted covariate
            }
            oracle.memberMean = OracleFor(ped, s).memberMean;
            const double conv = h.Convolve(0, vesku::SubstitutedConvolution);
            ASSERT_FALSE(vesku::IsConvolutionFailure(conv)) << what;
            ExpectLogNear(conv + h.ctx.pedigreeNormalisation[0], kit::LogLikelihood(ped, oracle), what);
        }
    }
}

// AMF_Int / AMF_Net: only the members marked for integration count as measured.
TEST(LibSegrConvolution, IntegrationAgreesWithBruteForce) {
    const kit::Pedigree ped = MarryingIn(false);
    kit::Run h({ped}, kit::kPrepared);
    Configure(h, Case{});
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    const int marks[9] = {1, 0, 0, 1, 0, 1, 1, 0, 0};
    h.ctx.integrationMember.assign(marks, marks + 9);
    kit::Model oracle = OracleFor(ped, Case{});
    for (int i = 0; i < 9; ++i) oracle.measured[i] = marks[i] == 1;
    ExpectLogNear(h.Convolve(0, vesku::IntegrationConvolution), kit::LogLikelihood(ped, oracle), "integration");
    h.ctx.integrationMember.clear();
}

// The Pi model: a measured member contributes the probability u(y) of being
// ascertained at its value (proband code 0) or 1 - u(y) (code 1); a proband
// without a value contributes the complement of its genotype's ascertainment
// probability; the non-ascertainment form has complements only, for a parent
// with proband code below 2 and for a child with a code other than 2 (code 3
// is on founder 5, a parent only, and on child 7, a child only).
struct PiFixture {
    kit::Pedigree ped;
    double pi = 0.6, low = 0.5, high = 1.5;
    PiFixture() : ped(MarryingIn(true)) {
        const int proband[9] = {1, 0, 1, 2, 3, 1, 3, 2, 1};
        for (int i = 0; i < 9; ++i) ped.members[i].proband = proband[i];
    }
    // Every non-founder of this pedigree is counted as a child, in its parents'
    // family; founders only as parents.
    bool Parent(int i) const { return ped.members[i].father == 0; }
    // A range too narrow for a child (below 1e-7) but wide enough for a parent
    // (above 1e-10) gives a child 0 and a parent the interpolated probability.
    double U(double y, bool parent) const {
        if (y > high) return pi;
        if (y <= low) return 0.0;
        const double range = high - low;
        if (parent ? range <= 1e-10 : range < 1e-7) return 0.0;
        return (y - low) * pi / range;
    }
};

TEST(LibSegrConvolution, PiModelFormsAgreeWithBruteForce) {
    for (bool narrow : {false, true}) {
        PiFixture fx;
        if (narrow) {
            fx.low = 0.99999997;
            fx.high = 1.00000002;
            fx.ped.members[5].value = 1.0f;  // founder 6, proband code 1
            fx.ped.members[8].value = 1.0f;  // child 9, proband code 1
        }
        const kit::Pedigree& ped = fx.ped;
        kit::Run h({ped}, kit::kPrepared);
        Configure(h, Case{});
        rs.ascertainment = vesku::kAscPiModel;
        h.values[12] = fx.pi;
        h.values[13] = fx.low;
        h.values[14] = fx.high;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);

        kit::Model oracle = OracleFor(ped, Case{});
        auto complement = [&](int i, int g) { return h.ctx.model.ascertainComplement[g][ped.members[i].sex - 1]; };
        oracle.factor = [&](int i, int g) {
            const int pc = ped.members[i].proband;
            if (oracle.measured[i]) {
                if (pc == 0) return fx.U(oracle.value[i], fx.Parent(i));
                if (pc == 1) return 1.0 - fx.U(oracle.value[i], fx.Parent(i));
                return 1.0;
            }
            return pc == 1 ? complement(i, g) : 1.0;
        };
        ExpectLogNear(h.Convolve(0, vesku::PiModelConvolution), kit::LogLikelihood(ped, oracle),
                      narrow ? "pi model, narrow range" : "pi model");

        oracle.densities = false;
        oracle.factor = [&](int i, int g) {
            const int pc = ped.members[i].proband;
            return (fx.Parent(i) ? pc < 2 : pc != 2) ? complement(i, g) : 1.0;
        };
        ExpectLogNear(h.Convolve(0, vesku::NonAscertainmentConvolution), kit::LogLikelihood(ped, oracle),
                      "non-ascertainment");
    }
}

}  // namespace
