// Document strings, template choice by extension and the file-dialog filters.
#include <gtest/gtest.h>

#include "framework/core/doctemplate.h"

namespace {

using orv::CDocTemplate;

// Each string has seven newline-separated fields in the order SevenFields lists; the second, the
// document name, is empty in all three.
const char* const kSample = "ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document";
const char* const kSimul = "ORV\n\nSimulation\nORV SimulFiles(*.sim)\n.sim\nORV.SimulationDoc\nORV Simulation";
const char* const kSet = "ORV\n\nMarkerSet\nORV SetFiles(*.set)\n.set\nORV.MarkerSetDoc\nORV MarkerSet";

std::unique_ptr<CDocTemplate> Template(uint32_t id, const char* s) {
    return std::make_unique<CDocTemplate>(id, s, [] { return std::make_unique<orv::CDocument>(); });
}

TEST(FwDocString, SevenFields) {
    auto t = Template(129, kSample);
    const std::pair<CDocTemplate::DocStringIndex, const char*> fields[] = {
        {CDocTemplate::windowTitle, "ORV"},      {CDocTemplate::docName, ""},
        {CDocTemplate::fileNewName, "Sample"},   {CDocTemplate::filterName, "ORV Files(*.smp)"},
        {CDocTemplate::filterExt, ".smp"},       {CDocTemplate::regFileTypeId, "ORV.Document"},
        {CDocTemplate::regFileTypeName, "ORV Document"},
    };
    for (auto [index, text] : fields) EXPECT_EQ(t->GetDocString(index), text) << index;
}

TEST(FwDocString, ShortStringLeavesLaterFieldsEmpty) {
    // A one-field string: asking for a later field returns false and empties out, so "x" does not
    // survive.
    auto t = Template(128, "ORV");
    std::string out = "x";
    EXPECT_TRUE(t->GetDocString(out, CDocTemplate::windowTitle));
    EXPECT_EQ(out, "ORV");
    EXPECT_FALSE(t->GetDocString(out, CDocTemplate::filterExt));
    EXPECT_EQ(out, "");
}

TEST(FwDocString, DefaultTitles) {
    orv::CDocument a, b;
    auto sample = Template(129, kSample);  // no docName field: "Untitled"
    sample->SetDefaultTitle(&a);
    EXPECT_EQ(a.GetTitle(), "Untitled");
    // With a document name the template numbers its documents in call order, first Sheet1 then
    // Sheet2, even though a had been titled before.
    auto named = Template(200, "X\nSheet\n");
    named->SetDefaultTitle(&a);
    named->SetDefaultTitle(&b);
    EXPECT_EQ(a.GetTitle(), "Sheet1");
    EXPECT_EQ(b.GetTitle(), "Sheet2");
}

class FwDocManager : public ::testing::Test {
protected:
    void SetUp() override {
        mgr.AddDocTemplate(Template(129, kSample));
        mgr.AddDocTemplate(Template(130, kSimul));
        mgr.AddDocTemplate(Template(131, kSet));
    }
    orv::CDocManager mgr;
};

TEST_F(FwDocManager, TemplateByExtension) {
    struct Case { const char* path; uint32_t id; };
    // Extensions match without regard to case (".SIM"); an unknown one falls to the first
    // template, and only the last path component counts, so "dir.sim/file" has no extension.
    const Case cases[] = {
        {"/data/a.smp", 129}, {"/data/b.SIM", 130}, {"/data/c.set", 131},
        {"/data/notes.txt", 129},  // foreign: the first template tries it
        {"/data/dir.sim/file", 129},
    };
    for (const Case& c : cases) {
        orv::CDocument* open = nullptr;
        CDocTemplate* t = mgr.MatchTemplate(c.path, &open);
        ASSERT_NE(t, nullptr) << c.path;
        EXPECT_EQ(t->GetResourceId(), c.id) << c.path;
        EXPECT_EQ(open, nullptr);
    }
}

TEST_F(FwDocManager, AlreadyOpenDocumentIsFound) {
    orv::CDocument doc;
    doc.SetPathName("/data/x/../run.sim");
    mgr.GetDocTemplate(1)->AddDocument(&doc);
    orv::CDocument* open = nullptr;
    // The stored path holds ".."; it still matches the plain path, so the comparison is on the
    // normalized path.
    EXPECT_EQ(mgr.MatchTemplate("/data/run.sim", &open), mgr.GetDocTemplate(1));
    EXPECT_EQ(open, &doc);
    // Opening a path that is already open returns that document instead of loading it again.
    EXPECT_EQ(mgr.OpenDocumentFile("/data/run.sim"), &doc);
    // Removed before doc leaves scope, so the template, which outlives it in the fixture, keeps no
    // pointer to it.
    mgr.GetDocTemplate(1)->RemoveDocument(&doc);
}

TEST_F(FwDocManager, Filters) {
    std::vector<orv::FileFilter> all = mgr.GetFilters();
    // One filter per template in the order added, then the all-files entry last.
    std::vector<orv::FileFilter> expected = {{"ORV Files(*.smp)", "*.smp"},
                                             {"ORV SimulFiles(*.sim)", "*.sim"},
                                             {"ORV SetFiles(*.set)", "*.set"},
                                             {"All Files (*.*)", "*.*"}};
    EXPECT_EQ(all, expected);
    // For one template only its filter and the all-files entry are joined with ";;", the latter
    // shown as "(*)"; a name without its pattern, such as "Text", gains " (*.txt)".
    EXPECT_EQ(orv::QtFilterString(mgr.GetFilters(mgr.GetDocTemplate(0))), "ORV Files(*.smp);;All Files (*)");
    EXPECT_EQ(orv::QtFilterString({{"Text", "*.txt"}}), "Text (*.txt)");
    // The default extension is added only when the last component has none; a dot in a folder name
    // does not count.
    EXPECT_EQ(orv::WithDefaultExtension("/a/b", ".smp"), "/a/b.smp");
    EXPECT_EQ(orv::WithDefaultExtension("/a.x/b.dat", ".smp"), "/a.x/b.dat");
    EXPECT_EQ(orv::WithDefaultExtension("/a.x/b", ".smp"), "/a.x/b.smp");
}

}  // namespace
