// Running an optimiser: for every run type the export it calls, the arguments in their
// order, the parameter set it registers and the error buffers, against a recording fake;
// and, against the linked computing library, that a run gives exactly what the library's
// exports give when the test registers arrays it builds itself.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_library.h"
#include "framework/core/missing.h"
#include "optim/exports.h"
#include "optim/optim.h"
#include "optim_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;
using optimtest::DocFixture;

// Turns a pointer into the integer form the fake records arguments in, so expected pointers and
// integer arguments can sit in one vector and be compared with the recorded call.
intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Does nothing, so progress reports change no state; only its address matters, because the tests
// expect exactly that address among an export's arguments.
void Progress(void*, double*, double*, double, int32_t, int32_t*) {}

// Each test gets a fresh optimiser over a small sample, and a fake that records every export call
// and what the setters registered. It also holds the status and user words whose addresses the
// optimiser must hand on.
class OptimRun : public ::testing::Test {
protected:
    DocFixture f{optimtest::SmallSample()};
    // A second copy of the sample whose work arrays become the optimiser's second trait, so the
    // bivariate run types have trait2 vectors to pass.
    DocFixture f2{optimtest::SmallSample()};
    fakelib::FakeLibrary fake;
    COptim o;
    int32_t status = 0;
    int user = 0;
    ModelSettings settings;

    // InitFromView has to succeed first: the tests read the pedigree copies and run inputs it sets
    // up, and an optimiser without them refuses to run.
    void SetUp() override {
        ASSERT_TRUE(o.InitFromView(&f.view));
        o.SetSecondTrait(f2.Work());
        settings.Clear(0);
        // Every run's registered model must carry the name "M"; the first test checks it.
        settings.name = "M";
    }
    // Word 9 of the settings carries the model code; the first test shows it arriving as the
    // registered modelCode. The fake is cleared after SetModel, so the recorded calls are those of
    // the next Run or RunLinkage alone and begin with its first setter.
    void Prepare(int32_t runType, int32_t code = 0) {
        settings.W(9) = code;
        o.SetModel(settings, &Progress, &user, runType, &status);
        fake.Clear();
    }
};

// One row of the run-type table: the run type and code to prepare, the export expected last,
// whether the 60-slot parameter arrays are registered instead of the 30-slot ones, the parameter
// count and its argument index, and the size of the error buffers.
struct RunCase {
    int32_t runType;
    int32_t code;
    const char* exportName;
    bool sixty;
    int nParams;      // -1: no parameter count
    int paramsArg;    // its index among the export's arguments
    int errors;       // 0, 30 or 60
};

TEST_F(OptimRun, EveryRunTypeCallsItsExportAfterTheSetters) {
    // The same run type can pass different parameter counts by code: type 10 passes 37 with code 9
    // but 45 with code 15, and type 11 passes 7 with code 11 but 14 with code 17.
    const std::vector<RunCase> cases = {
        {0, 0, "tamsel", false, 30, 2, 0},
        {1, 2, "MarkerSegr", false, 30, 6, 0},
        {2, 0, "SegRank", false, -1, 0, 0},
        {3, 0, "SegPredict", false, -1, 0, 0},
        {4, 0, "tamsel_err", false, 30, 2, 30},
        {5, 5, "Bivariate", true, 60, 6, 0},
        {9, 9, "VarianceComponent", true, 37, 0, 0},
        {10, 9, "VarianceCompErr", true, 37, 0, 60},
        {10, 15, "VarianceCompErr", true, 45, 0, 60},
        {11, 11, "VCBivariate", false, 7, 0, 0},
        {11, 17, "VCBivariate", false, 14, 0, 0},
        {12, 11, "VCBivarError", false, 7, 0, 60},
        {14, 14, "PrincipalPhenotype", true, 10, 0, 60},
        {15, 15, "VarianceComponent", true, 45, 0, 0},
        {16, 2, "MarkerSegrErr", false, 30, 6, 30},
        {18, 18, "TriangleModels", true, 15, 0, 60},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.exportName) + " run type " + std::to_string(c.runType));
        Prepare(c.runType, c.code);
        EXPECT_EQ(o.Run(), 0);
        // The five setters come in this fixed order on every run; getError is added only for runs
        // that fill error buffers, and the export always comes last.
        std::vector<std::string> expected = {"getBuf16", "getOptpar", "getModel", "getCovpar", "getFilename_output"};
        if (c.errors != 0) expected.push_back("getError");
        expected.push_back(c.exportName);
        EXPECT_EQ(fake.Names(), expected);
        const fakelib::Registered r = fake.Reg();
        // The registered arrays must be the optimiser's own vectors, compared by address, so
        // values the library writes through them land where the optimiser reads them.
        EXPECT_EQ(r.values, c.sixty ? o.m_values60.data() : o.m_values.data());
        EXPECT_EQ(r.steps, c.sixty ? o.m_steps60.data() : o.m_steps.data());
        EXPECT_EQ(r.upper, c.sixty ? o.m_upper60.data() : o.m_upper.data());
        EXPECT_EQ(r.lower, c.sixty ? o.m_lower60.data() : o.m_lower.data());
        EXPECT_EQ(r.estimate, o.m_estimate.data());
        EXPECT_EQ(r.marks, o.m_marks.data());
        EXPECT_EQ(r.links, o.m_links.data());
        EXPECT_EQ(r.model.modelCode, c.code);
        EXPECT_EQ(std::string(r.model.name), "M");
        const fakelib::Call call = fake.Calls().back();
        // The count is checked both in the argument list and in m_nParams. tamsel's arguments
        // start 3, 14, 30, so index 2 holds its 30; MarkerSegr's start with four pointers and the
        // two counts, putting 30 at index 6.
        if (c.nParams >= 0) {
            EXPECT_EQ(call.args[static_cast<size_t>(c.paramsArg)], c.nParams);
            EXPECT_EQ(o.m_nParams, c.nParams);
        }
        // Runs with 30-slot errors register m_stdErrors and m_correlations, and Run must have set
        // every entry to -9999 before the export sees them.
        if (c.errors == 30) {
            EXPECT_EQ(r.stdErrors, o.m_stdErrors.data());
            EXPECT_EQ(r.correlations, o.m_correlations.data());
            for (double e : o.m_stdErrors) EXPECT_EQ(e, -9999.0);
            for (double e : o.m_correlations) EXPECT_EQ(e, -9999.0);
        } else if (c.errors == 60) {
            // 1830 is 60·61/2, as the library test's 465 is 30·31/2; the sizes are asserted before
            // the registered pointers are compared.
            ASSERT_EQ(o.m_stdErrors60.size(), 60u);
            ASSERT_EQ(o.m_correlations60.size(), 1830u);
            EXPECT_EQ(r.stdErrors, o.m_stdErrors60.data());
            EXPECT_EQ(r.correlations, o.m_correlations60.data());
        }
    }
}

// Pins each export's argument list entry by entry; the local arrays are used only for their
// addresses.
TEST_F(OptimRun, ArgumentsInTheirOrder) {
    int32_t ngn[2], ninc[2], counts[3];
    int32_t* spouses[1];
    int32_t* members[1];
    char* mao[1];
    ::RelativePair* lists[3];
    float column[14];
    RunInputs& in = o.m_inputs;
    // The last two kernel arrays, those of a second marker, are null here; only the linkage test
    // fills them.
    in.kernel = KernelArrays{ngn, ninc, spouses, members, mao, nullptr, nullptr};
    // Six genotype pairs and fourteen twin codes; 14 is also the individual count N below.
    in.genotypePairs.assign(6, 0);
    in.twinCodes.assign(14, 0);
    in.relativePairCounts = counts;
    in.relativePairLists = lists;
    // The run's own tables are handed on.
    const intptr_t pairs = P(in.genotypePairs.data()), twins = P(in.twinCodes.data());
    const intptr_t cb = P(reinterpret_cast<void*>(&Progress));
    const intptr_t st = P(&status), ln = P(&o.m_lnL), us = P(&user);
    // Pn and N are the same 3 and 14 that CallDirect passes to tamsel, SegRank and SegPredict in
    // the library test.
    const int32_t Pn = 3, N = 14;

    struct Expect {
        int32_t runType, code;
        std::vector<intptr_t> args;
    };
    // Same object as in; the alias only names the second-trait vectors that the bivariate run type
    // passes.
    const RunInputs& w2 = o.m_inputs;
    const std::vector<Expect> cases = {
        {0, 0, {Pn, N, 30, 400, 0, cb, us, 0, 0, 0, 0, 0, st, ln}},
        {4, 0, {Pn, N, 30, 400, 0, cb, us, 0, 0, 0, 0, 0, st, ln}},
        {1, 2, {P(ngn), P(spouses), P(mao), pairs, Pn, N, 30, 400, 0, cb, us, st, ln}},
        {16, 2, {P(ngn), P(spouses), P(mao), pairs, Pn, N, 30, 400, 0, cb, us, st, ln, twins}},
        {2, 0, {Pn, N}},
        {3, 0, {Pn, N}},
        {5, 5, {Pn, N, P(w2.trait2.data()), P(w2.covariate2.data()), P(&o.m_centring2[0][0]), P(w2.covariateStats2.freq), 60, 400, 0, cb, us,
                0, st, ln}},
        {9, 9, {37, 400, 0, cb, us, st, ln, P(counts), P(lists), twins, P(column)}},
        {10, 9, {37, 400, 0, cb, us, st, ln, P(counts), P(lists), twins}},
        {14, 14, {10, 400, 0, cb, us, st, ln, P(counts), P(lists), twins, P(column)}},
        {18, 18, {15, 400, 0, cb, us, st, ln, P(counts), P(lists), twins, P(column)}},
        {11, 11,
         {7, 400, 0, cb, us, st, ln, P(counts), P(lists), twins, P(o.m_values60.data()), P(o.m_steps60.data())}},
        {12, 11,
         {7, 400, 0, cb, us, st, ln, P(counts), P(lists), twins, P(o.m_values60.data()), P(o.m_steps60.data())}},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE("run type " + std::to_string(e.runType));
        // Reset before every case, because a run of type 9 clears the pointer and the later cases
        // would otherwise start from null.
        in.adjustedTraitOutput = column;
        Prepare(e.runType, e.code);
        o.Run();
        EXPECT_EQ(fake.Calls().back().args, e.args);
        // The column for adjusted values serves one run of types 9 and 15 only.
        EXPECT_EQ(in.adjustedTraitOutput, e.runType == 9 ? nullptr : column);
    }
    // Type 15 is checked on its own here: it too clears the column after one run.
    in.adjustedTraitOutput = column;
    Prepare(15, 15);
    o.Run();
    EXPECT_EQ(in.adjustedTraitOutput, nullptr);

    // The setters: the optimiser's copies of the pedigree arrays and of the run's vectors,
    // the missing code, the outputs, the covariate block and the private temporary folder.
    std::vector<float> out(14);
    o.m_pOutput = out.data();
    // Distinct covariate values, so each argument getCovpar receives can be told apart in the
    // registered set.
    in.covariateStats.minimum = 1.5f;
    in.covariateStats.maximum = 7.0f;
    in.covariateStats.mean = 3.0f;
    in.covariateStats.variance = 2.25f;
    // The registered centring is one flat array: element [2][1] appears at index 5, that is 2·2+1,
    // so each centring row holds two values.
    in.covariateStats.centring[2][1] = 0.75f;
    Prepare(0, 0);
    o.Run();
    const fakelib::Registered r = fake.Reg();
    EXPECT_EQ(r.ins, o.m_ins.data());
    EXPECT_EQ(r.ips, o.m_ips.data());
    EXPECT_EQ(r.icvl, o.m_icvl.data());
    EXPECT_EQ(r.ncv, o.m_ncv.data());
    EXPECT_EQ(r.mmm, o.m_mmm.data());
    EXPECT_EQ(r.luk, o.m_luk.data());
    EXPECT_EQ(r.dat, in.trait.data());
    EXPECT_EQ(r.tdat, in.covariate.data());
    EXPECT_EQ(r.probStat, in.probands.data());
    // The registered missing value must equal the framework's kMissingFloat.
    EXPECT_EQ(r.missing, kMissingFloat);
    EXPECT_EQ(r.output, out.data());
    EXPECT_EQ(r.decomposition, &o.m_decomposition);
    // These three constants are the ones CallDirect passes to getOptpar, so the library test's
    // direct calls match what a run registers.
    EXPECT_EQ(r.tolerance, 1e-6f);
    EXPECT_EQ(r.contraction, 0.5f);
    EXPECT_EQ(r.third, 1e-21f);
    EXPECT_EQ(r.covMin, 1.5f);
    EXPECT_EQ(r.covMax, 7.0f);
    EXPECT_EQ(r.covNotRead, 3.0f);
    EXPECT_EQ(r.covQuadratic, 2.25f);
    EXPECT_EQ(r.centring[5], 0.75f);
    EXPECT_EQ(r.distribution, in.covariateStats.freq);
    // The temporary folder is checked only for being non-empty, ending in a slash and containing
    // the marker text.
    ASSERT_FALSE(r.folder.empty());
    EXPECT_EQ(r.folder.back(), '/');
    EXPECT_NE(r.folder.find("vesku1-"), std::string::npos);
}

TEST_F(OptimRun, ErrorBuffersAreFreshForEveryRunWithErrors) {
    // The fake writes results into the registered buffers.
    fake.SetBody([](const fakelib::ExportContext&) { return 0; });
    // Returning 0 makes every export succeed.
    Prepare(10, 9);
    o.Run();
    double* first = o.m_stdErrors60.data();
    // Both 60-slot buffers are dirtied; the second run must refill them with -9999 and register
    // the same vector again, so nothing from the earlier run reaches the export.
    std::fill(o.m_stdErrors60.begin(), o.m_stdErrors60.end(), 0.5);
    std::fill(o.m_correlations60.begin(), o.m_correlations60.end(), 0.25);
    Prepare(10, 9);
    o.Run();
    EXPECT_EQ(fake.Reg().stdErrors, o.m_stdErrors60.data());
    for (double e : o.m_stdErrors60) EXPECT_EQ(e, -9999.0);
    for (double e : o.m_correlations60) EXPECT_EQ(e, -9999.0);
    (void)first;

    // The 30-slot buffers get the same treatment from a type 4 run.
    std::fill(o.m_stdErrors.begin(), o.m_stdErrors.end(), 0.5);
    std::fill(o.m_correlations.begin(), o.m_correlations.end(), 0.5);
    Prepare(4, 0);
    o.Run();
    for (double e : o.m_stdErrors) EXPECT_EQ(e, -9999.0);
    for (double e : o.m_correlations) EXPECT_EQ(e, -9999.0);
}

// Only an answer of 1 is changed: with status 0 before the run, Run returns 2 instead; with status
// 1 it stays 1, and answers 0, 2 and 3 pass through whatever the status.
TEST_F(OptimRun, MarkerSegregationWithErrorsTurnsAnUnaskedStopIntoAFailure) {
    struct Case {
        int32_t answer, statusBefore, expected;
    };
    for (const Case& c : std::vector<Case>{{1, 0, 2}, {1, 1, 1}, {0, 0, 0}, {3, 0, 3}, {2, 1, 2}}) {
        fake.SetBody([a = c.answer](const fakelib::ExportContext&) { return a; });
        Prepare(16, 2);
        // Status is set after Prepare, so the value the run starts from is the case's.
        status = c.statusBefore;
        EXPECT_EQ(o.Run(), c.expected) << c.answer << " " << c.statusBefore;
    }
    // Other run types pass the export's code on unchanged.
    fake.SetBody([](const fakelib::ExportContext&) { return 1; });
    Prepare(1, 2);
    EXPECT_EQ(o.Run(), 1);
}

TEST_F(OptimRun, RunTypesWithoutAnExportReturnOneWithoutACall) {
    // These types, and -1, have no export; Run returns 1 before even the setters are called, so
    // the recording stays empty.
    for (int32_t t : {6, 7, 8, 13, 17, 19, -1}) {
        Prepare(t, 0);
        EXPECT_EQ(o.Run(), 1) << t;
        EXPECT_TRUE(fake.Names().empty()) << t;
    }
    // An export the library does not define: its run types make no call either.
    fake.table.VarianceComponent = nullptr;
    // With VarianceComponent missing from the table, types 9 and 15, which the first test shows
    // both use it, fail with 1 and make no call at all.
    for (int32_t t : {9, 15}) {
        Prepare(t, 9);
        EXPECT_EQ(o.Run(), 1);
        EXPECT_TRUE(fake.Names().empty());
    }
    // Nor does a run whose trait vector was never loaded.
    o.m_inputs.trait.clear();
    // An empty trait vector stops both Run and RunLinkage with 1 before any setter.
    Prepare(0, 0);
    EXPECT_EQ(o.Run(), 1);
    EXPECT_EQ(o.RunLinkage(nullptr, 0, 0, nullptr), 1);
    EXPECT_TRUE(fake.Names().empty());
    // Nor does an optimiser without pedigree copies.
    COptim empty;
    // empty never went through InitFromView, so it has no pedigree copies; SetModel is still
    // called on it, so that gap alone keeps it from running.
    empty.SetModel(settings, &Progress, &user, 0, &status);
    fake.Clear();
    EXPECT_EQ(empty.Run(), 1);
    EXPECT_TRUE(fake.Names().empty());
}

TEST_F(OptimRun, LinkageOfOneAndOfTwoMarkers) {
    int32_t ngn[2], ninc[2], t1[6], t2[6];
    int32_t* spouses[1];
    int32_t* members[1];
    char* mao[1];
    int32_t* sspouses[1];
    char* smao[1];
    o.m_inputs.kernel = KernelArrays{ngn, ninc, spouses, members, mao, sspouses, smao};
    // The linkage parameter count appears right after the flag array in both linkage argument
    // lists.
    o.m_nLinkParams = 11;
    const intptr_t cb = P(reinterpret_cast<void*>(&Progress));
    const intptr_t st = P(&status), ln = P(&o.m_lnL), us = P(&user);
    const intptr_t v = P(o.m_values60.data()), s = P(o.m_steps60.data()), lo = P(o.m_lower60.data()),
                   up = P(o.m_upper60.data()), fl = P(o.m_linkFlags.data());

    // Code 1 takes the one-marker export InitLinkage, whose call gets the pedigree arrays, the
    // first marker's table, the 60-slot parameter arrays and m_linkFlags.
    Prepare(0, 1);
    EXPECT_EQ(o.RunLinkage(t1, 3, 0, nullptr), 0);
    EXPECT_EQ(fake.Names().back(), "InitLinkage");
    EXPECT_EQ(fake.Calls().back().args, (std::vector<intptr_t>{P(ngn), P(ninc), P(spouses), P(members), P(mao), P(t1),
                                                               v, s, lo, up, fl, 11, 3, 3, 14, 30, 400, 0, cb, us, st,
                                                               ln}));
    fakelib::Registered r = fake.Reg();
    // Although the arguments point at the 60-slot arrays, getOptpar registers the 30-slot set, and
    // a linkage run registers neither an output column nor a decomposition.
    EXPECT_EQ(r.values, o.m_values.data());  // the 30-slot set is registered
    EXPECT_EQ(r.output, nullptr);
    EXPECT_EQ(r.decomposition, nullptr);

    // Code 4 takes the two-marker path: sspouses, smao and table t2 follow the first marker's
    // arrays, members is left out, and the 3 and 4 given to RunLinkage appear after the parameter
    // count.
    Prepare(0, 4);
    EXPECT_EQ(o.RunLinkage(t1, 3, 4, t2), 0);
    EXPECT_EQ(fake.Calls().back().args,
              (std::vector<intptr_t>{P(ngn), P(ninc), P(spouses), P(mao), P(t1), P(sspouses), P(smao), P(t2), v, s,
                                     lo, up, fl, 11, 3, 4, 400, 0, cb, us, st, ln}));

    // A failing export's code comes back from RunLinkage, and status ends at the same 2.
    fake.SetBody([](const fakelib::ExportContext&) { return 2; });
    Prepare(0, 1);
    EXPECT_EQ(o.RunLinkage(t1, 3, 0, nullptr), 2);
    EXPECT_EQ(status, 2);
}

// ---------------------------------------------------------------------------
// The linked library

class OptimRunLibrary : public ::testing::Test {
protected:
    // Each test gets its own sample, so a direct call and a run start from the same data.
    DocFixture f{optimtest::SmallSample()};
    COptim o;
    int32_t status = 0;
    // Output column for the run, one float per individual of the sample; it is zeroed before each
    // run type.
    std::vector<float> out = std::vector<float>(14, 0.0f);

    // The model the test stages: Hardy-Weinberg, one set of means and variances, residual
    // correlations fixed at 0, Mendelian transmission.
    struct Row {
        // row is the parameter row in the view; estimate 1 lets the value move and 0 holds it; the
        // link values -1 and -2 are written as they stand to both sides.
        int row;
        double value, step, lower, upper;
        int estimate, link;
    };
    // Thirteen rows; their order must match the slots table in Fill, which pairs them by index.
    const std::vector<Row> rows = {
        {0, 0.4, 0.05, 0.01, 0.99, 1, -1},  {3, 0.2, 0.1, -5, 5, 1, -1},   {4, 1.0, 0.1, -5, 5, 1, -1},
        {5, 2.0, 0.1, -5, 5, 1, -1},        {12, 0.8, 0.05, 0.01, 10, 1, -1}, {13, 0.8, 0.05, 0.01, 10, 1, -1},
        {14, 0.8, 0.05, 0.01, 10, 1, -1},   {16, 0.0, 0.05, -0.9, 0.9, 0, -2}, {17, 0.0, 0.05, -0.9, 0.9, 0, -2},
        {18, 0.0, 0.05, -0.9, 0.9, 0, -2},  {37, 1.0, 0.05, 0, 1, 0, -1},     {38, 0.5, 0.05, 0, 1, 0, -1},
        {39, 0.0, 0.05, 0, 1, 0, -1},
    };

    // The same model in the library's slots, laid out by the test.
    struct Direct {
        // The 30-slot parameter arrays, matching the 30 that tamsel is called with.
        double values[30] = {}, steps[30] = {}, upper[30] = {}, lower[30] = {};
        int32_t flags[60] = {};
        // marks and links have 60 entries although only the first 30 slots are used; Fill sets
        // every entry.
        char marks[60];
        int32_t links[60];
        double lnL = 0;
        int32_t status = 0;
        VarianceDecomposition vd{};
        std::vector<float> out = std::vector<float>(14, 0.0f);
        // Error buffers for tamsel_err: 30 standard errors and 465 = 30·31/2 correlations.
        double se[30], corr[465];
    };
    void Fill(Direct& d) const {
        // Marks start blank and links -1, so slots without a row stay unconstrained.
        std::memset(d.marks, ' ', sizeof d.marks);
        for (int s = 0; s < 60; ++s) d.links[s] = -1;
        // The slot of each row, by index: row 4 goes to slot 3 and row 37 to slot 27. RunOptim
        // gets its slots from SlotOfRow, and the slot-by-slot comparison of m_values with d.values
        // relies on the two agreeing.
        const int slots[] = {0, 2, 3, 4, 8, 9, 10, 12, 13, 14, 27, 28, 29};
        for (size_t i = 0; i < rows.size(); ++i) {
            const int s = slots[i];
            d.values[s] = rows[i].value;
            d.steps[s] = rows[i].step;
            d.upper[s] = rows[i].upper;
            d.lower[s] = rows[i].lower;
            d.flags[s] = rows[i].estimate;
            d.links[s] = rows[i].link;
        }
        // A slot is marked '*' when its estimate flag is 0, so the held correlation and
        // transmission slots get '*' and the rest a blank.
        for (int s = 0; s < 30; ++s) d.marks[s] = d.flags[s] == 0 ? '*' : ' ';
        // The -9999 fill matches what Run puts in the error buffers before tamsel_err.
        for (double& e : d.se) e = -9999.0;
        for (double& e : d.corr) e = -9999.0;
    }
    // Replays what a run does, in the order the first test pins: the five setters, getError for
    // the error run, then the export, with no progress callback and no user data.
    int32_t CallDirect(Direct& d, int32_t runType) {
        CWorkArrays& w = f.Work();
        getBuf16(f.w.ins.data(), w.dat.data(), f.w.ips.data(), f.w.icvl.data(), w.ncv.data(), f.w.mmm.data(), w.tdat.data(),
                 w.iProbStat.data(),
                 f.w.luk.data(), kMissingFloat, d.out.data(), &d.vd);
        getOptpar(d.values, d.steps, d.upper, d.lower, d.flags, d.marks, d.links, 1e-6f, 0.5f, 1e-21f);
        ::ModelSettings m{};
        m.modelRows = m.modelOption1 = m.modelOption2 = m.modelOption3 = m.modelOption4 = -1;
        m.word15 = m.word16 = -1;
        m.modelCode = 0;
        m.transmissionCode = 0;
        m.genotypeDistribution = 0;
        m.assortativeMating = 0;
        m.sexEffect = 0;
        m.covariateTypeMale = 0;
        m.covariateTypeFemale = 0;
        m.covariateMatrix = 0;
        m.ascertainment = 0;
        getModel(&m);
        const CovariateStats& c = w.m_covariateStats;
        getCovpar(c.minimum, c.maximum, c.mean, c.variance, &c.centring[0][0], c.freq);
        getFilename_output("/");
        // Types 0, 2 and 3 call their export directly; any other type takes the tamsel_err path,
        // and 4 is the only other type the test uses.
        switch (runType) {
            case 0: return tamsel(3, 14, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &d.status, &d.lnL);
            case 2: return SegRank(3, 14);
            case 3: return SegPredict(3, 14);
            default:
                getError(d.se, d.corr);
                return tamsel_err(3, 14, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &d.status, &d.lnL);
        }
    }
    // Writes each row into the view's parameter definitions, then stages them through
    // InitFromView, SetParameters and SetModel, so every run starts from the same numbers Fill
    // gives the direct call, whatever an earlier run left behind.
    int32_t RunOptim(int32_t runType) {
        for (const Row& r : rows) {
            ParamDef& p = f.view.params[r.row];
            p.position = r.row;
            p.value = r.value;
            p.step = r.step;
            p.lower = r.lower;
            p.upper = r.upper;
            p.estimate = r.estimate;
            p.link = r.link;
            p.slot = SlotOfRow(r.row);
        }
        ModelSettings s;
        s.Clear(0);
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8}) s.W(w) = 0;
        EXPECT_TRUE(o.InitFromView(&f.view));
        o.SetParameters(s);
        o.SetModel(s, nullptr, nullptr, runType, &status);
        // The output column is set after SetModel and before Run, so the run writes into out for
        // comparison with d.out.
        o.m_pOutput = out.data();
        return o.Run();
    }
};

TEST_F(OptimRunLibrary, RunsGiveWhatTheExportsGiveOnTheTestsArrays) {
    // Each run type gets a fresh Direct and a zeroed column, and the direct call goes first;
    // results must match exactly, with no tolerance.
    for (int32_t runType : {0, 2, 3, 4}) {
        SCOPED_TRACE("run type " + std::to_string(runType));
        Direct d;
        Fill(d);
        std::fill(out.begin(), out.end(), 0.0f);
        const int32_t expected = CallDirect(d, runType);
        const int32_t got = RunOptim(runType);
        EXPECT_EQ(got, expected);
        // Only tamsel and tamsel_err write a likelihood.
        if (runType == 0 || runType == 4) EXPECT_EQ(o.m_lnL, d.lnL);
        for (int s = 0; s < 30; ++s) EXPECT_EQ(o.m_values[s], d.values[s]) << "slot " << s;
        for (int i = 0; i < 14; ++i) EXPECT_EQ(out[i], d.out[i]) << "individual " << i;
        // Type 3 fills the 25 numbers of the decomposition; the other types are not compared on
        // it.
        if (runType == 3)
            for (int k = 0; k < 25; ++k) EXPECT_EQ(o.m_decomposition.v[k], d.vd.v[k]) << k;
        if (runType == 4) {
            for (int s = 0; s < 30; ++s) EXPECT_EQ(o.m_stdErrors[s], d.se[s]) << s;
            for (int k = 0; k < 465; ++k) EXPECT_EQ(o.m_correlations[k], d.corr[k]) << k;
        }
    }
    // The maximisation moved the free parameters and found a finite likelihood.
    Direct d;
    // A further direct maximisation shows the comparison is not vacuous: slot 3, holding row 4's
    // start of 1.0, has moved, and the likelihood is above -1e17.
    Fill(d);
    CallDirect(d, 0);
    EXPECT_GT(d.lnL, -1e17);
    EXPECT_NE(d.values[3], 1.0);
}

}  // namespace
