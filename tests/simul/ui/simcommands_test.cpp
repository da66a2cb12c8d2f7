// The Simulation window's commands without a window: the view's and the tree's enable
// rules (also while a run works on the document), the commands the tree passes on, New LH
// Ratio's names, refusals and ids, Clear Iterations on the records, and the tree's Delete
// with its refusals.
#include <gtest/gtest.h>

#include "app/simrules.h"
#include "framework/core/msgbox.h"
#include "res/resource.h"
#include "serial/lhratio.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"

namespace {

using namespace orv;
namespace r = orv::res;

CComputeModel* AddModel(CSimulDoc& doc, const char* name, int32_t id, int32_t kind) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = kind;
    doc.computeModels.push_back(std::move(m));
    return doc.computeModels.back().get();
}

// Facts of the rule table's states.
SimDocFacts Facts(bool iterations, int32_t numeric, int32_t traits, int32_t simulated, bool models, bool kind0, bool busy) {
    SimDocFacts f;
    f.hasIterations = iterations;
    f.numericColumns = numeric;
    f.traits = traits;
    f.simulatedTraits = simulated;
    f.hasModels = models;
    f.hasSegregationModel = kind0;
    f.busy = busy;
    f.hasIndividuals = traits > 0;
    return f;
}

// Each row gives one command's expected enable state in five document states. The first four are
// checked with the idle context. The fifth, working, is checked with the running context, so a
// busy document and a running serial job are tested together there.
TEST(SimCommands, ViewRules) {
    const SimRuleContext idle{false}, running{true};
    // Empty means no iterations, no numeric columns and no traits, so Facts also sets
    // hasIndividuals false. It keeps one simulated trait and has no models.
    const SimDocFacts empty = Facts(false, 0, 0, 1, false, false, false);
    // Ready is before any run: one numeric column, seven traits, at least one model with a
    // segregation model, and no iterations yet.
    const SimDocFacts ready = Facts(false, 1, 7, 1, true, true, false);
    const SimDocFacts done = Facts(true, 2, 8, 1, true, true, false);
    // DoneTwo differs from done only in traits, simulated traits and segregation model. The
    // add-trait rows (true only in doneTwo) and the linkage rows (true only in done) show that
    // these fields decide those commands.
    const SimDocFacts doneTwo = Facts(true, 2, 9, 2, true, false, false);
    // Working is done with busy set. Commands that change the document (New LH Ratio, Clear
    // Iterations, New Stat Value, New Joint Type1) switch off, while viewing commands such as
    // Model Parameters or Statistics stay on.
    const SimDocFacts working = Facts(true, 2, 8, 1, true, true, true);
    struct Row {
        uint32_t id;
        bool empty, ready, done, doneTwo, working;
    } rows[] = {
        {r::ID_MODEL_PARAMETERS, false, false, true, true, true},
        {r::ID_SIMUL_ANALOG, false, false, true, true, true},
        {r::ID_CORRELATIONS, false, false, true, true, true},
        {r::ID_SERIAL_EXPORT_EXCEL, false, false, true, true, true},
        {r::ID_VIEW_STATISTICS, false, true, true, true, true},
        {r::ID_NEW_LH_RATIO, true, true, true, true, false},
        {r::ID_CLEAR_ITERATIONS, true, true, true, true, false},
        {r::ID_NEW_STAT_VALUE, true, true, true, true, false},
        {r::ID_NEW_JOINT_TYPE1, true, true, true, true, false},
        {r::ID_PEDIGREES_ASCERTAINMENT, true, true, true, true, true},
        {r::ID_PEDIGREES_EDIT, false, true, false, false, false},
        {r::ID_ADD_TRAIT_BIVARIATE_SIM, false, true, false, true, false},
        {r::ID_ADD_TRAIT_FORMULA, false, true, false, true, false},
        {r::ID_ADD_TRAIT_STANDARDIZED, false, true, false, true, false},
        {r::ID_ADD_TRAIT_SEX, false, true, false, true, false},
        {r::ID_LINKAGE_MODEL_BASED, false, true, true, false, true},
        {r::ID_LINKAGE_JSL, false, true, true, false, true},
        {r::ID_LINKAGE_JSLD, false, true, true, false, true},
        {r::ID_SEGREGATION_CONVENTIONAL, false, true, false, false, false},
        {r::ID_MARKER_SEGREGATION, false, true, false, false, false},
        {r::ID_TDT, false, true, false, false, false},
        {r::ID_EXTERNAL_INTERVAL_LINKAGE, false, true, false, false, false},
        {r::ID_BIVARIATE, false, false, false, false, false},
        {r::ID_TRIANGLE_MATRIX, false, false, false, false, false},
        {r::ID_LINKAGE_MARKERS, false, false, false, false, false},
        {r::ID_VC_UNIVARIATE, false, false, false, false, false},
        {r::ID_QUASI_BIVARIATE, false, false, false, false, false},
        {r::ID_SERIAL_ANALYSIS, false, false, false, false, false},
        {r::ID_BI_CROSS_SECTIONAL, false, false, false, false, false},
        {r::ID_HAPLOTYPE_RECOVER, false, false, false, false, false},
    };
    // The row's id is streamed into each failure message so that a failing expectation names its
    // command.
    for (const Row& row : rows) {
        EXPECT_EQ(SimViewRule(row.id, empty, idle), row.empty) << row.id;
        EXPECT_EQ(SimViewRule(row.id, ready, idle), row.ready) << row.id;
        EXPECT_EQ(SimViewRule(row.id, done, idle), row.done) << row.id;
        EXPECT_EQ(SimViewRule(row.id, doneTwo, idle), row.doneTwo) << row.id;
        EXPECT_EQ(SimViewRule(row.id, working, running), row.working) << row.id;
    }
    // Two numeric columns and no iterations: the two-trait commands.
    const SimDocFacts two = Facts(false, 2, 7, 1, false, false, false);
    // Ready has one numeric column and Bivariate and Triangle Matrix are off there. With a second
    // numeric column they turn on, even though this state has no models.
    EXPECT_EQ(SimViewRule(r::ID_BIVARIATE, two, idle), true);
    EXPECT_EQ(SimViewRule(r::ID_TRIANGLE_MATRIX, two, idle), true);
    // The joint distribution waits for any serial run to end.
    EXPECT_EQ(SimViewRule(r::ID_NEW_JOINT_DISTRIBUTION, ready, idle), true);
    // Ready has busy false in both calls, so the context alone switches this command off while a
    // serial run works.
    EXPECT_EQ(SimViewRule(r::ID_NEW_JOINT_DISTRIBUTION, ready, running), false);
    // Commands the view has no rule of its own for.
    EXPECT_FALSE(SimViewRule(r::ID_TRAIT_MODEL, ready, idle).has_value());
    EXPECT_FALSE(SimViewRule(r::ID_EDIT_DELETE, ready, idle).has_value());
}

// Each row checks two things: whether the tree forwards the command (SimTreeForwards), and the
// tree's own enable rule in four states.
TEST(SimTree, RulesAndForwarding) {
    const SimRuleContext idle{false}, running{true};
    const SimDocFacts empty = Facts(false, 0, 0, 1, false, false, false);
    const SimDocFacts ready = Facts(false, 2, 7, 1, true, true, false);
    // Unlike the view test's done, this done has two numeric columns and no segregation model.
    const SimDocFacts done = Facts(true, 2, 8, 1, true, false, false);
    const SimDocFacts working = Facts(true, 2, 8, 1, true, true, true);
    struct Row {
        uint32_t id;
        bool forwarded;
        bool empty, ready, done, working;
    } rows[] = {
        {r::ID_VIEW_STATISTICS, true, true, true, true, true},
        {r::ID_NEW_LH_RATIO, true, true, true, true, false},
        {r::ID_EDIT_DELETE, false, false, true, true, false},
        {r::ID_SEGREGATION_CONVENTIONAL, true, false, true, false, false},
        {r::ID_TDT, true, false, true, false, false},
        {r::ID_MARKER_SEGREGATION, true, false, true, false, false},
        {r::ID_LINKAGE_MODEL_BASED, true, false, true, false, true},
        {r::ID_LINKAGE_JSL, true, false, true, false, true},
        {r::ID_LINKAGE_JSLD, true, false, true, false, true},
        {r::ID_TRAIT_MODEL, true, true, true, true, true},
        {r::ID_NEW_STAT_VALUE, true, false, true, true, false},
        {r::ID_CLEAR_ITERATIONS, true, true, true, true, false},
        {r::ID_BIVARIATE, true, false, true, false, false},
        {r::ID_MODEL_PARAMETERS, true, false, false, true, true},
        {r::ID_SIMUL_ANALOG, true, false, false, true, true},
        {r::ID_CORRELATIONS, true, false, false, true, true},
        {r::ID_ADD_TRAIT_FORMULA, true, false, true, false, false},
        {r::ID_ADD_TRAIT_STANDARDIZED, true, false, true, false, false},
        {r::ID_ADD_TRAIT_BIVARIATE_SIM, true, false, true, false, false},
        {r::ID_EXTERNAL_QTDT, true, true, true, true, true},
        {r::ID_EXTERNAL_FBAT, true, true, true, true, true},
        {r::ID_EXTERNAL_INTERVAL_LINKAGE, true, false, true, false, false},
        {r::ID_SERIAL_ANALYSIS, false, false, false, false, false},
        {r::ID_NEW_JOINT_DISTRIBUTION, false, true, true, true, false},
        {r::ID_SERIAL_RUN, true, false, true, true, true},
        {r::ID_SERIAL_CANCEL, true, true, true, true, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SimTreeForwards(row.id), row.forwarded) << row.id;
        EXPECT_EQ(SimTreeRule(row.id, empty, idle), row.empty) << row.id;
        EXPECT_EQ(SimTreeRule(row.id, ready, idle), row.ready) << row.id;
        EXPECT_EQ(SimTreeRule(row.id, done, idle), row.done) << row.id;
        EXPECT_EQ(SimTreeRule(row.id, working, running), row.working) << row.id;
    }
    // The table has 26 rows, of which Edit Delete, Serial Analysis and New Joint Distribution are
    // not forwarded. The count of 23 equals the number of rows marked forwarded.
    EXPECT_EQ(SimTreeForwarded().count, 23u);
    // Sample Import has no tree rule at all, so the optional is empty.
    EXPECT_FALSE(SimTreeRule(r::ID_SAMPLE_IMPORT, ready, idle).has_value());
}

TEST(SimCommands, NewLHRatioNamesRefusalsAndIds) {
    MessageBoxRecorder boxes;
    CSimulDoc doc;
    // Models A and B have kind 0 with ids 1 and 2. C and D have kind 9 with ids 3 and 4.
    AddModel(doc, "A", 1, 0);
    AddModel(doc, "B", 2, 0);
    AddModel(doc, "C", 3, 9);
    AddModel(doc, "D", 4, 9);
    // The first two fields pick the models by id (1 and 2 give "A/B"), and the third becomes df (2
    // here). A fourth field of 1 makes a simulated test. The fifth is the relative error kept by a
    // simulated test (0.02 below).
    LHRatioChoice plain{1, 2, 2, 0, 0.05};
    CLHRatio* t1 = AddLHRatio(doc, plain);
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->name, "A/B");
    // Ids start at 1000 and rise by one per accepted test: 1000, 1001, then 1002 for C/D. Refused
    // additions take no id, as nextTestId shows.
    EXPECT_EQ(t1->id, 1000);
    EXPECT_EQ(t1->df, 2);
    EXPECT_EQ(t1->kind, 0);
    // A plain choice yields a base CLHRatio, not the simulated subclass.
    EXPECT_EQ(dynamic_cast<CSimulLHRatio*>(t1), nullptr);

    LHRatioChoice simulated{1, 2, 1, 1, 0.02};
    CLHRatio* t2 = AddLHRatio(doc, simulated);
    ASSERT_NE(t2, nullptr);
    // The simulated test gets the suffix "(S)", so it does not clash with the plain "A/B".
    EXPECT_EQ(t2->name, "A/B(S)");
    EXPECT_EQ(t2->id, 1001);
    auto* s = dynamic_cast<CSimulLHRatio*>(t2);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->relError, 0.02);
    // Adding a simulated test sets simulatedTestLoaded to 1 and stores its pointer in
    // doc.simulatedTest. A second simulated test, even between C and D, is refused below.
    EXPECT_EQ(doc.simulatedTestLoaded, 1);
    EXPECT_EQ(doc.simulatedTest, s);
    EXPECT_TRUE(boxes.Texts().empty());

    // The same name again, and a second simulated test between other models.
    EXPECT_EQ(AddLHRatio(doc, plain), nullptr);
    EXPECT_EQ(AddLHRatio(doc, LHRatioChoice{3, 4, 1, 1, 0.05}), nullptr);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgLHRatioExists, kMsgSimulatedLHRatioExists}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(doc.lhRatioTests.size(), 2u);
    EXPECT_EQ(doc.nextTestId, 1002);

    // A plain C/D is still accepted and takes kind 9 from its models.
    CLHRatio* t3 = AddLHRatio(doc, LHRatioChoice{3, 4, 1, 0, 0.05});
    ASSERT_NE(t3, nullptr);
    EXPECT_EQ(t3->name, "C/D");
    EXPECT_EQ(t3->kind, 9);
    EXPECT_EQ(t3->id, 1002);

    // While a run works on the document nothing is added.
    boxes.Clear();
    // Any nonzero runningMark stands for a run on the document. The addition is refused with
    // kMsgRunInProgress and the list stays at three tests.
    doc.runningMark = 1;
    EXPECT_EQ(AddLHRatio(doc, LHRatioChoice{2, 1, 1, 0, 0.05}), nullptr);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgRunInProgress}));
    EXPECT_EQ(doc.lhRatioTests.size(), 3u);
}

// Clearing iterations resets the run results but keeps models, tests and statistic definitions.
TEST(SimCommands, ClearIterationsKeepsModelsTestsAndStatistics) {
    CSimulDoc doc;
    AddModel(doc, "A", 1, 0);
    AddModel(doc, "B", 2, 0);
    for (int i = 0; i < 3; ++i) doc.seance.AddIteration(std::make_unique<CIteration>());
    doc.seance.obligStats.push_back(std::make_unique<CObligStat>(1000, 2));
    doc.seance.level = 0.01;
    doc.statisticsOnly = 1;
    auto stat = std::make_unique<CStatValue>();
    // The comma operators set every accumulator to a nonzero value, so each reset checked after
    // clearing is visible.
    stat->count = 3, stat->nSeen = 3, stat->sum1 = 1, stat->sum2 = 2, stat->sumSq1 = 3, stat->sumSq2 = 4, stat->sumProd = 5;
    auto distrib = std::make_unique<CValueDistrib>();
    distrib->count = 2;
    // Two values enter the distribution, and clearing must empty it.
    distrib->AddToDistribution(1.5);
    distrib->AddToDistribution(2.5);
    doc.statValues.push_back(std::move(stat));
    doc.statValues.push_back(std::move(distrib));
    auto plain = std::make_unique<CLHRatio>();
    plain->name = "A/B";
    plain->df = 2;
    auto sim = std::make_unique<CSimulLHRatio>();
    sim->name = "A/B(S)";
    sim->freeModelId = 1, sim->limitedModelId = 2, sim->relError = 0.03;
    // These simulated-test accumulators are nonzero. Clearing zeroes them but keeps the name, the
    // model ids and relError.
    sim->nAll = 5, sim->done = 1, sim->exceed05[2][1] = 4, sim->avgMean[1][0] = 0.5, sim->nullResidSD = 2.0;
    doc.lhRatioTests.push_back(std::move(plain));
    doc.lhRatioTests.push_back(std::move(sim));
    // The modified flag is cleared first, so the final IsModified check proves that
    // ClearIterations marks the document modified.
    doc.SetModifiedFlag(false);

    ClearIterations(doc);
    EXPECT_TRUE(doc.seance.iterations.empty());
    EXPECT_EQ(doc.seance.nIterations, 0);
    EXPECT_TRUE(doc.seance.obligStats.empty());
    // The significance level returns from 0.01 to 0.05.
    EXPECT_DOUBLE_EQ(doc.seance.level, 0.05);
    EXPECT_EQ(doc.statisticsOnly, 0);
    for (const auto& s : doc.statValues) {
        EXPECT_EQ(s->count, 0);
        EXPECT_EQ(s->nSeen, 0);
        // The sum can be zero after clearing only if each of the five sums was reset; before
        // clearing the first statistic had 1 through 5 in them.
        EXPECT_EQ(s->sum1 + s->sum2 + s->sumSq1 + s->sumSq2 + s->sumProd, 0.0);
    }
    EXPECT_TRUE(dynamic_cast<CValueDistrib&>(*doc.statValues[1]).distribution.empty());
    auto& t = dynamic_cast<CSimulLHRatio&>(*doc.lhRatioTests[1]);
    EXPECT_EQ(t.nAll, 0);
    EXPECT_EQ(t.done, 0);
    EXPECT_EQ(t.exceed05[2][1], 0);
    EXPECT_EQ(t.avgMean[1][0], 0.0);
    EXPECT_EQ(t.nullResidSD, 0.0);
    EXPECT_EQ(t.name, "A/B(S)");
    EXPECT_EQ(t.freeModelId, 1);
    EXPECT_DOUBLE_EQ(t.relError, 0.03);
    EXPECT_EQ(doc.lhRatioTests[0]->df, 2);
    EXPECT_EQ(doc.computeModels.size(), 2u);
    // The display mode request ends at 0 after clearing.
    EXPECT_EQ(doc.requestedDisplayMode, 0);
    EXPECT_TRUE(doc.IsModified());
}

// DeleteSimObject returns false and shows a box when it refuses, and true when the object is
// removed.
TEST(SimTree, DeleteRefusalsAndFlags) {
    MessageBoxRecorder boxes;
    CSimulDoc doc;
    CComputeModel* a = AddModel(doc, "A", 1, 0);
    CComputeModel* b = AddModel(doc, "B", 2, 0);
    CComputeModel* c = AddModel(doc, "C", 3, 0);
    // This is a simulated test between models A and B, so its name is "A/B(S)".
    CLHRatio* test = AddLHRatio(doc, LHRatioChoice{1, 2, 1, 1, 0.05});
    ASSERT_NE(test, nullptr);
    doc.activeModel = a;

    // A model that a test names.
    EXPECT_FALSE(DeleteSimObject(doc, b));
    // The refusal names the test that uses model B. The model count stays 3 and the active model
    // stays A.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"This Model takes part in LH Ratio :A/B(S) !"}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_EQ(doc.computeModels.size(), 3u);
    EXPECT_EQ(doc.activeModel, a);

    // Another model: deleted; the document has no active model afterwards.
    EXPECT_TRUE(DeleteSimObject(doc, c));
    EXPECT_EQ(doc.computeModels.size(), 2u);
    EXPECT_EQ(doc.activeModel, nullptr);

    // The simulated test: its flag and pointer go with it; then its models can go.
    EXPECT_TRUE(DeleteSimObject(doc, test));
    EXPECT_EQ(doc.simulatedTestLoaded, 0);
    EXPECT_EQ(doc.simulatedTest, nullptr);
    EXPECT_TRUE(doc.lhRatioTests.empty());
    EXPECT_TRUE(DeleteSimObject(doc, b));

    // Iterations exist: no model can go.
    boxes.Clear();
    // One iteration is enough to block deleting any model; the refusal is kMsgIterationsNotZero.
    doc.seance.AddIteration(std::make_unique<CIteration>());
    EXPECT_FALSE(DeleteSimObject(doc, a));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgIterationsNotZero}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");

    // A statistic goes; during a run nothing does.
    doc.statValues.push_back(std::make_unique<CStatValue>());
    CStatValue* stat = doc.statValues.back().get();
    // A nonzero runningMark blocks deleting the statistic. Once it is cleared, the same call
    // succeeds.
    doc.runningMark = 1;
    boxes.Clear();
    EXPECT_FALSE(DeleteSimObject(doc, stat));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgRunInProgress}));
    doc.runningMark = 0;
    EXPECT_TRUE(DeleteSimObject(doc, stat));
    EXPECT_TRUE(doc.statValues.empty());
}

}  // namespace
