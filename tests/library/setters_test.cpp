// The setter exports and the shared run set-up.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "library/interface/message.h"
#include "library/interface/runstate.h"
#include "library/interface/vesku_dll.h"
#include "library/segregation/segr_model.h"

using vesku::rs;

namespace {

// Builds settings whose words carry distinct values (3, 1, 5, 4, 7, 2, 4), so each expectation
// below shows which run-state field a given word reaches; only the model code varies between
// callers.
ModelSettings Settings(int code) {
    ModelSettings m{};
    std::snprintf(m.name, sizeof m.name, "%s", "model");
    m.covariateMatrix = 1;
    m.ascertainment = 3;
    m.genotypeDistribution = 1;
    m.assortativeMating = 1;
    m.sexEffect = 0;
    m.covariateTypeMale = 2;
    m.covariateTypeFemale = 4;
    m.transmissionCode = -1;
    m.modelCode = code;
    m.modelRows = 7;
    m.modelOption1 = 3;
    m.modelOption2 = 1;
    m.modelOption3 = 5;
    m.modelOption4 = 4;
    return m;
}

}  // namespace

// The three later cases deliberately do not reset rs, so each getModel call is checked against the
// state the previous call left behind.
TEST(LibSetters, GetModelCopiesWordsAndRoutesByModelCode) {
    // Resets the shared run state so that fields set by other tests cannot satisfy these
    // expectations.
    rs = vesku::RunState{};
    ModelSettings m = Settings(0);
    getModel(&m);
    EXPECT_EQ(rs.covariateMatrixFlag, 1);
    EXPECT_EQ(rs.ascertainment, 3);
    EXPECT_EQ(rs.genotypeDistribution, 1);
    EXPECT_EQ(rs.assortativeMating, 1);
    EXPECT_EQ(rs.sexEffect, 0);
    EXPECT_EQ(rs.covariateType[0], 2);
    EXPECT_EQ(rs.covariateType[1], 4);
    EXPECT_EQ(rs.transmissionCode, -1);
    EXPECT_EQ(rs.modelCode, 0);
    EXPECT_EQ(rs.modelOption1, 3);
    // Option 1 lands both in modelOption1 and in markerAlleleCount; options 2, 3 and 4 land in the
    // recombination, interaction and disequilibrium fields.
    EXPECT_EQ(rs.markerAlleleCount, 3);
    EXPECT_EQ(rs.sexSpecificRecombination, 1);
    EXPECT_EQ(rs.interactionMode, 5);
    EXPECT_EQ(rs.alleleDisequilibrium, 4);
    EXPECT_EQ(rs.twinTerms, 1);       // non-zero option 3 only says "twins on"
    EXPECT_EQ(rs.covariateRows, 4);
    EXPECT_EQ(rs.modelRows, 0);       // only codes 14 and 18 keep the rows

    // Principal phenotype: rows and component slot kept, no covariate rows.
    m = Settings(14);
    getModel(&m);
    EXPECT_EQ(rs.modelRows, 7);
    EXPECT_EQ(rs.modelOption4, 4);
    EXPECT_EQ(rs.covariateRows, 0);

    // Triangle series: rows and MP priority.
    m = Settings(18);
    // With option 3 at 0, twinTerms must come out 0; option 2 is read here as the MP priority.
    m.modelRows = 3;
    m.modelOption2 = 1;
    m.modelOption3 = 0;
    getModel(&m);
    EXPECT_EQ(rs.modelRows, 3);
    EXPECT_EQ(rs.mpPriority, 1);
    EXPECT_EQ(rs.covariateRows, 0);
    EXPECT_EQ(rs.twinTerms, 0);

    // Univariate variance components: the rows word goes elsewhere.
    m = Settings(9);
    m.modelRows = 2;
    getModel(&m);
    EXPECT_EQ(rs.modelRows, 3);  // left from the triangle run
    EXPECT_EQ(rs.covariateRows, 4);
}

TEST(LibSetters, BufferParametersCovariatesAndErrorsAreRegistered) {
    rs = vesku::RunState{};
    int32_t ins[3] = {1, 0, 3};
    float dat[6] = {};
    float tdat[6] = {};
    int32_t ips[3] = {}, icvl[3] = {}, ncv[7] = {}, mmm[3] = {}, prob[6] = {}, luk[1] = {};
    float matrix[3] = {};
    VarianceDecomposition vd{};
    // The expectations compare addresses, so they check that getBuf16 keeps the caller's buffers
    // rather than copies of them.
    getBuf16(ins, dat, ips, icvl, ncv, mmm, tdat, prob, luk, 1e8f, matrix, &vd);
    EXPECT_EQ(rs.ins, ins);
    EXPECT_EQ(rs.dat, dat);
    EXPECT_EQ(rs.ips, ips);
    EXPECT_EQ(rs.icvl, icvl);
    EXPECT_EQ(rs.ncv, ncv);
    EXPECT_EQ(rs.mmm, mmm);
    EXPECT_EQ(rs.tdat, tdat);
    EXPECT_EQ(rs.iProbStat, prob);
    EXPECT_EQ(rs.luk, luk);
    EXPECT_EQ(rs.missingCode, 1e8f);
    EXPECT_EQ(rs.traitMatrix, matrix);
    EXPECT_EQ(rs.varianceDecomposition, &vd);

    // Left uninitialised because only the addresses are compared; the trailing 1e-21f argument is
    // not checked.
    double v[30], s[30], up[30], lo[30];
    int32_t flags[60];
    char marks[60];
    int32_t links[60];
    getOptpar(v, s, up, lo, flags, marks, links, 1e-6f, 0.5f, 1e-21f);
    EXPECT_EQ(rs.values, v);
    EXPECT_EQ(rs.steps, s);
    EXPECT_EQ(rs.upperLimits, up);
    EXPECT_EQ(rs.lowerLimits, lo);
    EXPECT_EQ(rs.estimateFlags, flags);
    EXPECT_EQ(rs.fixedMarks, marks);
    EXPECT_EQ(rs.links, links);
    EXPECT_EQ(rs.tolerance, 1e-6f);
    EXPECT_EQ(rs.contractionFactor, 0.5f);

    // Passed flat through &centring[0][0]; entries [2][1] = 6 and [1][0] = 3 come back at the same
    // indices, showing a row-major read of three pairs.
    float centring[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    std::vector<float> dist(100);
    for (int i = 0; i < 100; ++i) dist[i] = 0.01f * static_cast<float>(i);
    getCovpar(10.0f, 90.0f, 55.0f, 123.5f, &centring[0][0], dist.data());
    EXPECT_EQ(rs.covariateMin, 10.0f);
    EXPECT_EQ(rs.covariateMax, 90.0f);
    EXPECT_EQ(rs.quadraticCentring, 123.5f);
    EXPECT_EQ(rs.covariateCentring[2][1], 6.0f);
    EXPECT_EQ(rs.covariateCentring[1][0], 3.0f);
    EXPECT_EQ(rs.covariateDistribution[99], dist[99]);
    dist[99] = 7.0f;  // a copy, not a pointer
    EXPECT_NE(rs.covariateDistribution[99], 7.0f);

    // 465 = 30·31/2, the packed lower triangle of a 30-slot correlation matrix.
    double se[30], corr[465];
    getError(se, corr);
    EXPECT_EQ(rs.stdErrorOut, se);
    EXPECT_EQ(rs.errorCorrelationOut, corr);

    // The output path changes nothing of the state.
    getFilename_output("/tmp/vesku1-0/");
    EXPECT_EQ(rs.values, v);
    EXPECT_EQ(rs.dat, dat);
}

// The run context's set-up: the evaluation count restarts, the tables have the
// sizes asked for, the sums are 0 and the transmission table is Mendelian again
// whatever an earlier run left; under AMF_Int and AMF_Net the context owns the
// list of members integrated over.
TEST(LibSetters, RunContextOpensWithMendelianTransmission) {
    // The transmission table is filled with 0.123, and the sums and the evaluation count are set
    // non-zero, so Open must overwrite each one for the expectations to hold.
    rs = vesku::RunState{};
    vesku::SegrRun run;
    for (auto& a : run.model.transmission)
        for (auto& b : a)
            for (double& c : b) c = 0.123;
    rs.evaluationCount = 17;
    run.normalisationSum = 4.0;
    run.secondNormalisationSum = 5.0;
    // The first argument sizes pedigreeNormalisation (3) and the second sizes residualScale (12).
    ASSERT_TRUE(run.Open(3, 12));
    EXPECT_EQ(rs.evaluationCount, 0);
    EXPECT_EQ(run.normalisationSum, 0.0);
    EXPECT_EQ(run.secondNormalisationSum, 0.0);
    EXPECT_EQ(run.residualScale.size(), 12u);
    EXPECT_EQ(run.pedigreeNormalisation.size(), 3u);
    EXPECT_EQ(run.trait2ResidualScale, nullptr);
    EXPECT_EQ(run.Integration(), nullptr);

    // Parent genotypes (a, b) -> child (A1A1, A1A2, A2A2), written out.
    const double expected[3][3][3] = {
        {{1, 0, 0}, {0.5, 0.5, 0}, {0, 1, 0}},
        {{0.5, 0.5, 0}, {0.25, 0.5, 0.25}, {0, 0.5, 0.5}},
        {{0, 1, 0}, {0, 0.5, 0.5}, {0, 0, 1}},
    };
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(run.model.matingWeight[a][b], 1.0);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(run.model.transmission[a][b][c], expected[a][b][c]) << a << b << c;
        }
    // A negative first size makes Open fail.
    EXPECT_FALSE(run.Open(-1, 3));

    vesku::SegrRun twoTraits;
    // Under kAscAmfNet with a third size of 10, residualScale holds both traits and trait 2's part
    // starts 5 entries in; the integration list has 6 zeroed members.
    rs.ascertainment = vesku::kAscAmfNet;
    ASSERT_TRUE(twoTraits.Open(2, 5, 10));
    EXPECT_EQ(twoTraits.trait2ResidualScale, twoTraits.residualScale.data() + 5);
    ASSERT_NE(twoTraits.Integration(), nullptr);
    EXPECT_EQ(twoTraits.integrationMember, std::vector<int32_t>(6, 0));
    // Puts ascertainment back to kAscNone after the two-trait case.
    rs.ascertainment = vesku::kAscNone;
}

namespace {
// Filled by the installed handler; it is namespace-scoped and outlives each test, so the test
// clears it first.
std::vector<std::string> g_messages;
void RecordMessage(const char* text) { g_messages.emplace_back(text); }
}  // namespace

TEST(LibSetters, MessagesGoToTheInstalledHandler) {
    g_messages.clear();
    SetMessageHandler(&RecordMessage);
    vesku::ShowLibraryMessage("WRONG CONVOLUTION");
    // With the handler removed, the next message must reach stderr, which is captured around the
    // call.
    SetMessageHandler(nullptr);
    testing::internal::CaptureStderr();
    vesku::ShowLibraryMessage("to stderr");
    const std::string err = testing::internal::GetCapturedStderr();
    // Exactly one recorded text shows that the second message did not reach the removed handler.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "WRONG CONVOLUTION");
    EXPECT_NE(err.find("to stderr"), std::string::npos);
}
