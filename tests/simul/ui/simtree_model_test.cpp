// What the Simulation window's navigator tree shows, without a window: the sections and
// their images, every analysis kind's images, plain and simulated tests, statistics by
// mode, joint distributions, pedigree bars, the active model's image and the index a
// pedigree node carries.
#include <gtest/gtest.h>

#include "app/simtreemodel.h"
#include "sample/obind.h"
#include "sample/workarrays.h"
#include "serial/jointdistrib.h"
#include "serial/lhratio.h"
#include "serial/statvalue.h"
#include "simul/simuldoc.h"

namespace {

using namespace orv;

// Builds a model with the given name, id and kind and appends it to the document's computeModels,
// which owns it; the returned pointer stays valid while the document keeps the list.
CComputeModel* AddModel(CSimulDoc& doc, const std::string& name, int32_t id, int32_t kind) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = kind;
    doc.computeModels.push_back(std::move(m));
    return doc.computeModels.back().get();
}

// Pedigrees of the given member counts.
void AddPedigrees(CSimulDoc& doc, const std::vector<int32_t>& members) {
    // Replaces the work arrays: ins[0] holds the pedigree count, ins[1] stays 0 and each ins[k+2]
    // is the running member total, so pedigree k spans ins[k+1] to ins[k+2]. For {3, 40} this
    // gives ins = {2, 0, 3, 43}.
    doc.Work_Array = std::make_unique<CWorkArrays>();
    auto& ins = doc.Work_Array->ins;
    ins.assign(members.size() + 2, 0);
    ins[0] = static_cast<int32_t>(members.size());
    for (size_t k = 0; k < members.size(); ++k) {
        ins[k + 2] = ins[k + 1] + members[k];
        // One empty sample per pedigree, so sampleList has as many entries as ins[0] counts.
        doc.sampleList.push_back(std::make_unique<CObSample>());
    }
}

// A pedigree's bar is drawn as one degree sign per member, so the tests build the expected label
// as " k " followed by this string.
std::string Degrees(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u00B0";
    return s;
}

TEST(SimTree, NodeTable) {
    CSimulDoc doc;
    AddPedigrees(doc, {3, 40});
    // Each kind gets a model named "K" plus the kind, with id kind + 1; kind 9 is chosen so the
    // plain test below shares a kind with a model.
    const int32_t kinds[] = {0, 1, 2, 3, 5, 9, 12};
    for (int32_t k : kinds) AddModel(doc, "K" + std::to_string(k), k + 1, k);
    auto plain = std::make_unique<CLHRatio>();
    plain->name = "K9/K9b";
    plain->kind = 9;
    auto sim = std::make_unique<CSimulLHRatio>();
    sim->name = "K0/K2(S)";
    sim->kind = 0;
    doc.lhRatioTests.push_back(std::move(plain));
    doc.lhRatioTests.push_back(std::move(sim));
    auto filter = std::make_unique<CStatValue>();
    filter->name = "Filter";
    filter->mode = CStatValue::kFilterOnly;
    auto value = std::make_unique<CStatValue>();
    value->name = "Value";
    value->mode = CStatValue::kOneValue;
    auto joint = std::make_unique<CJointDistrib>();
    joint->name = "Joint";
    doc.statValues.push_back(std::move(filter));
    doc.statValues.push_back(std::move(value));
    doc.statValues.push_back(std::move(joint));
    // The first model, kind 0, is made active, so its row should show the active image 21 instead
    // of its normal 10.
    doc.activeModel = doc.computeModels[0].get();

    CSimTreeModel tree;
    tree.Build(doc);
    ASSERT_EQ(tree.roots.size(), 3u);
    struct Row {
        std::string text;
        int image;
    };
    auto rows = [](const SimNode& n) {
        std::vector<Row> r;
        for (const auto& c : n.children) r.push_back({c->text, c->image});
        return r;
    };
    const SimNode& root = *tree.roots[0];
    EXPECT_EQ(root.text, "SIMULATION");
    EXPECT_EQ(root.image, 5);
    EXPECT_TRUE(root.expanded);
    auto top = rows(root);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].text, "PEDIGREE SAMPLE");
    EXPECT_EQ(top[0].image, 6);
    EXPECT_EQ(top[1].text, "TRAIT MODEL");
    EXPECT_EQ(top[1].image, 2);
    EXPECT_EQ(top[2].text, "MARKER MODEL");
    EXPECT_EQ(top[2].image, 7);
    // The trait model section has no children in this document.
    EXPECT_TRUE(root.children[1]->children.empty());
    // Pedigree bars: 3 members, and 40 cut at 28.
    auto peds = rows(*root.children[0]);
    ASSERT_EQ(peds.size(), 2u);
    EXPECT_EQ(peds[0].text, " 1 " + Degrees(3));
    EXPECT_EQ(peds[1].text, " 2 " + Degrees(28));
    EXPECT_EQ(peds[1].image, 6);

    const SimNode& analysis = *tree.roots[1];
    EXPECT_EQ(analysis.text, "ANALYSIS");
    EXPECT_EQ(analysis.image, 1);
    EXPECT_TRUE(analysis.expanded);
    // Models come first, in the order they were added, and the two tests follow, giving nine rows.
    auto models = rows(analysis);
    const std::vector<std::pair<std::string, int>> expected = {
        {"K0", 21},  // the active model
        {"K1", 9},  {"K2", 8}, {"K3", 11}, {"K5", 19}, {"K9", 27}, {"K12", 12},
        {"K9/K9b", 9},   // a test of kind 9 has no entry of its own
        {"K0/K2(S)", 10},
    };
    ASSERT_EQ(models.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(models[i].text, expected[i].first);
        EXPECT_EQ(models[i].image, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(analysis.children[0]->object, doc.computeModels[0].get());
    EXPECT_EQ(analysis.children[0]->kind, SimNodeKind::Model);
    // Row 8 is the simulated test, the last of the seven models and two tests.
    EXPECT_EQ(analysis.children[8]->kind, SimNodeKind::Test);

    const SimNode& stats = *tree.roots[2];
    EXPECT_EQ(stats.text, "STATISTICS");
    EXPECT_EQ(stats.image, 4);
    EXPECT_TRUE(stats.expanded);
    auto st = rows(stats);
    ASSERT_EQ(st.size(), 3u);
    // Images by statistic: 25 for the filter-only value, 5 for the one-value statistic and 26 for
    // the joint distribution.
    EXPECT_EQ(st[0].image, 25);
    EXPECT_EQ(st[1].image, 5);
    EXPECT_EQ(st[2].image, 26);
    EXPECT_EQ(stats.children[2]->kind, SimNodeKind::JointDistribution);
}

TEST(SimTree, ActiveImages) {
    struct Case {
        int32_t kind;
        int normal, active, selected;
    } cases[] = {{0, 10, 21, 21}, {1, 9, 22, 22}, {2, 8, 23, 23}, {3, 11, 24, 24},
                 {5, 19, -1, 5},  {9, 27, 28, 28}, {12, 12, -1, 12}, {4, 4, -1, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(SimModelImage(c.kind), c.normal) << c.kind;
        EXPECT_EQ(SimModelActiveImage(c.kind), c.active) << c.kind;
        EXPECT_EQ(SimSelectedModelImage(c.kind), c.selected) << c.kind;
    }
    // A model of kind 5, active: its item keeps image 19 in a build (a selection shows 5
    // until the next build).
    CSimulDoc doc;
    doc.activeModel = AddModel(doc, "Biv", 1, 5);
    CSimTreeModel tree;
    tree.Build(doc);
    EXPECT_EQ(tree.roots[1]->children[0]->image, 19);
}

TEST(SimTree, PedigreeNodesCarryTheirIndex) {
    CSimulDoc doc;
    // With 1234 two-member pedigrees, labels run past three digits and each node's index can be
    // checked at both ends of the list.
    AddPedigrees(doc, std::vector<int32_t>(1234, 2));
    CSimTreeModel tree;
    tree.Build(doc);
    const SimNode& peds = *tree.roots[0]->children[0];
    ASSERT_EQ(peds.children.size(), 1234u);
    EXPECT_EQ(peds.children[11]->text, " 12 " + Degrees(2));
    // The node's pedigree index is zero-based while its label is one-based: child 11 carries index
    // 11 but the label " 12 ".
    EXPECT_EQ(peds.children[11]->pedigree, 11);
    EXPECT_EQ(peds.children[1233]->text, " 1234 " + Degrees(2));
    EXPECT_EQ(peds.children[1233]->pedigree, 1233);
    EXPECT_EQ(peds.children[1233]->kind, SimNodeKind::Pedigree);
}

}  // namespace
