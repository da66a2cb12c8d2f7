// The enable rules of the spreadsheet's and the tree's commands, the routing of the rows
// that exist, and the launch of model windows (with a window class of the test's own).
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/enablerules.h"
#include "app/launchers.h"
#include "app/strviev.h"
#include "results/archtables.h"
#include "framework/ui/mdichild.h"
#include "res/appres.h"
#include "res/resource.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::res;
using orv::SampleCounts;

// Builds a SampleCounts from individuals and column counts. traitsOfType[1], [2] and [3] repeat
// the int, real and text counts, and traits is their sum, so Counts(10, 1, 1, 0) gives traits 2
// with one trait each of types 1 and 2. Both hasIndividuals and hasPedigrees follow n > 0. Any
// other field keeps its default; the tests set importing, curves and the like themselves.
SampleCounts Counts(int n, int ints, int reals, int texts) {
    SampleCounts c;
    c.individuals = n;
    c.intColumns = ints;
    c.realColumns = reals;
    c.textColumns = texts;
    c.traitsOfType[1] = ints;
    c.traitsOfType[2] = reals;
    c.traitsOfType[3] = texts;
    c.traits = ints + reals + texts;
    c.hasIndividuals = n > 0;
    c.hasPedigrees = n > 0;
    return c;
}

// Each row states the expected answer of every sheet rule for one set of counts. For example, an
// empty sample enables only Import. One int plus one real enables the two-trait and bicross
// commands. A trait present during an import still turns FileSave off.
TEST(AppCommandMap, SpreadsheetEnableRules) {
    namespace r = orv::sheet_rules;
    struct Case {
        const char* what;
        SampleCounts c;
        bool trait, two, bicross, text, markerTrait, import, save;
    };
    // The same counts as a loaded sample with one int column, differing only in the importing
    // flag, so any change in the row comes from the import alone.
    SampleCounts importing = Counts(10, 1, 0, 0);
    importing.importing = true;
    const Case cases[] = {
        {"empty", Counts(0, 0, 0, 0), false, false, false, false, false, true, false},
        {"one real", Counts(10, 0, 1, 0), true, false, false, false, false, false, true},
        {"int and real", Counts(10, 1, 1, 0), true, true, true, false, false, false, true},
        {"text only", Counts(10, 0, 0, 1), false, false, false, true, false, false, true},
        {"marker and int", Counts(10, 1, 0, 1), true, false, false, true, true, false, true},
        {"during an import", importing, true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r::NeedsTrait(c.c), c.trait) << c.what;
        EXPECT_EQ(r::NeedsTwoTraits(c.c), c.two) << c.what;
        EXPECT_EQ(r::BiCross(c.c), c.bicross) << c.what;
        EXPECT_EQ(r::NeedsTextColumn(c.c), c.text) << c.what;
        EXPECT_EQ(r::NeedsMarkerAndTrait(c.c), c.markerTrait) << c.what;
        EXPECT_EQ(r::Import(c.c), c.import) << c.what;
        EXPECT_EQ(r::FileSave(c.c), c.save) << c.what;
    }
}

class AppCommandMapView : public SheetTest {};

// Opens a trait sample, then checks Save and Save As twice each. The first update must be routed
// and enabled. The second, with an import session attached to the document, must be disabled.
// m_pImport is set back to nullptr in the same pass, so the next id starts without an import and
// the document never keeps the address of the local session once the loop body ends.
TEST_F(AppCommandMapView, RowsReachTheirHandlersAndEveryMenuItemHasOne) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    for (uint32_t id : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
        orv::CCmdUI ui(id);
        // A true return from OnCmdMsg with CN_UPDATE_COMMAND_UI means the view found an update
        // handler for the id; m_bEnabled then carries that handler's verdict.
        EXPECT_TRUE(view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_TRUE(ui.m_bEnabled);
        orv::CImportSession import;
        view->GetDocument()->m_pImport = &import;
        orv::CCmdUI during(id);
        view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &during, nullptr);
        EXPECT_FALSE(during.m_bEnabled);
        view->GetDocument()->m_pImport = nullptr;
    }
    // The shown menu holds only commands some window handles.
    std::function<void(const std::vector<orv::MenuItemDef>&)> walk = [&](const std::vector<orv::MenuItemDef>& items) {
        for (const auto& i : items) {
            if (!i.items.empty()) walk(i.items);
            else if (i.id != 0) EXPECT_TRUE(orv::IsHandledCommand(i.id)) << i.id;
        }
    };
    // Walks the shown menu recursively. Items with sub-items are descended into, leaves with a
    // nonzero id must be handled, and id 0 leaves are skipped.
    walk(orv::HandledMenu(MainMenu()));
    // Checked on its own, whether or not the shown menu lists it.
    EXPECT_TRUE(orv::IsHandledCommand(ID_EDIT_DELETE));
}

// Every listed id must have a tree rule, and its enabled flag must match. For example,
// ID_SAMPLE_IMPORT is enabled on empty counts but not once 5 individuals and an int column exist.
// ID_TDT turns on only when a text column is added to the int.
TEST(AppTreeCommands, TreeEnableRules) {
    struct Case {
        uint32_t id;
        SampleCounts c;
        bool enabled;
    };
    SampleCounts curves = Counts(5, 0, 1, 0);
    curves.curves = 1;
    SampleCounts adjusted = Counts(5, 0, 1, 0);
    adjusted.adjustedTraits = 1;
    SampleCounts markers = Counts(5, 0, 0, 2);
    // The two text columns are recounted as type 4 rather than type 3; textColumns stays 2.
    markers.traitsOfType[3] = 0;
    markers.traitsOfType[4] = 2;
    SampleCounts marked = Counts(5, 1, 0, 0);
    marked.markedPedigree = 1;
    SampleCounts importing = Counts(5, 1, 0, 0);
    importing.importing = true;
    const Case cases[] = {
        {ID_SAMPLE_IMPORT, Counts(0, 0, 0, 0), true},   {ID_SAMPLE_IMPORT, Counts(5, 1, 0, 0), false},
        {ID_PEDIGREES_CONSTRUCT, Counts(0, 0, 0, 0), true}, {ID_FILE_SAVE, Counts(0, 0, 0, 0), false},
        {ID_FILE_SAVE_AS, Counts(5, 0, 0, 0), true},   {ID_FILE_SAVE, importing, false},
        {ID_SEGREGATION_CONVENTIONAL, Counts(5, 0, 1, 0), true}, {ID_QUASI_BIVARIATE, Counts(5, 1, 0, 0), true},
        {ID_VC_BIVARIATE, Counts(5, 1, 0, 0), false},  {ID_VC_BIVARIATE, Counts(5, 1, 1, 0), true},
        {ID_TDT, Counts(5, 1, 0, 0), false},           {ID_TDT, Counts(5, 1, 0, 1), true},
        {ID_SAVE_AS_METAFILE, Counts(5, 1, 0, 0), false}, {ID_SAVE_AS_METAFILE, marked, true},
        {ID_ADD_TRAIT_ADJUSTED, Counts(5, 1, 0, 0), false}, {ID_CURVES_LOAD, curves, true},
        {ID_EDIT_TRAIT_ADJUSTED, adjusted, true},      {ID_ADD_TRAIT_FACTORIZED, markers, true},
        {ID_HAPLOTYPE_RECOVER, markers, true},         {ID_MARKER_FROM_ALLELES, Counts(5, 1, 0, 1), true},
        {ID_GENETIC_CORRELATION, Counts(5, 1, 0, 1), false}, {ID_EDIT_TRAIT_LIST_SELECTED, Counts(5, 1, 0, 1), true},
        {ID_SAVE_AS_TEXT, importing, false},           {ID_ADD_TRAIT_FORMULA, Counts(0, 0, 0, 0), false},
        {ID_EDIT_DELETE, Counts(0, 0, 0, 0), true},    {ID_INTERNAL_PARAMETERS, importing, false},
    };
    for (const Case& c : cases) {
        const auto rule = orv::TreeCommandRule(c.id, c.c);
        ASSERT_TRUE(rule.has_value()) << c.id;
        EXPECT_EQ(rule->enabled, c.enabled) << c.id;
    }
    // A command the tree does not rule on yields no rule at all, not a disabled one.
    EXPECT_FALSE(orv::TreeCommandRule(ID_TRAIT_MODEL, Counts(5, 1, 0, 0)).has_value());  // not the tree's
    // The check mark follows showInternal: 0 when it is cleared, 1 with the value Counts leaves.
    SampleCounts hidden = Counts(5, 1, 0, 0);
    hidden.showInternal = 0;
    EXPECT_EQ(orv::TreeCommandRule(ID_INTERNAL_PARAMETERS, hidden)->check, 0);
    EXPECT_EQ(orv::TreeCommandRule(ID_INTERNAL_PARAMETERS, Counts(5, 1, 0, 0))->check, 1);
}

// A model window of the test's own.
class TestModelWindow : public orv::CMDIChildWnd, public orv::IModelWindow {
public:
    // Records what the launcher hands it (args, the rectangle given to OnCreated, the copied
    // marker pairs) so the tests can read them back. Its fixed 300 x 200 dialog rectangle is what
    // the restored size at the later check is built from.
    explicit TestModelWindow(const orv::ModelWindowArgs& a) : args(a) {}
    orv::CMDIChildWnd* Frame() override { return this; }
    orv::CRect DialogRect() const override { return {0, 0, 300, 200}; }
    void OnCreated(const orv::CRect& r) override { created = r; }
    void CopyMarkerPairs(const std::array<int32_t, 100>& p) override { pairs = p; }
    bool OnCreateClient(orv::CCreateContext*) override { return true; }
    orv::ModelWindowArgs args;
    orv::CRect created;
    std::array<int32_t, 100> pairs{};
};

class AppLaunchers : public SheetTest {
protected:
    // Registers a factory for the three window classes, so every launch builds a TestModelWindow
    // and appends it to made. TearDown registers nullptr again and clears the one-window flags, so
    // a later test does not find a bivariate window marked open.
    void SetUp() override {
        SheetTest::SetUp();
        for (auto cls : {orv::ModelWindowClass::ChildButton, orv::ModelWindowClass::MarSegChild,
                         orv::ModelWindowClass::VCBivarFrame})
            orv::RegisterModelWindow(cls, [this](const orv::ModelWindowArgs& a) {
                auto* w = new TestModelWindow(a);
                made.push_back(w);
                return w;
            });
    }
    void TearDown() override {
        for (auto cls : {orv::ModelWindowClass::ChildButton, orv::ModelWindowClass::MarSegChild,
                         orv::ModelWindowClass::VCBivarFrame})
            orv::RegisterModelWindow(cls, nullptr);
        orv::g_bVCBivarWindowOpen = orv::g_bQVCBivarWindowOpen = 0;
        SheetTest::TearDown();
    }
    std::vector<TestModelWindow*> made;
};

TEST_F(AppLaunchers, LaunchSequence) {
    // NineTenths keeps the origin and scales each side by nine tenths: 1000 x 700 gives 900 x 630.
    EXPECT_EQ(orv::NineTenths(1000, 700), (orv::CRect{0, 0, 900, 630}));
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const size_t before = doc->childWindows.size();
    // Launches kind 3 with the title "I" and no one-window flag or message. The checks below
    // expect it maximized, sized to nine tenths of the MDI area, and counted once by the document.
    orv::IModelWindow* w = orv::LaunchModelWindow(*view, orv::ModelWindowClass::MarSegChild, 3,
                                                  orv::LaunchSpec{"I", nullptr, nullptr, true, false});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(made.size(), 1u);
    QMdiArea* area = Frame()->MdiArea();
    EXPECT_EQ(made[0]->created, orv::NineTenths(area->width(), area->height()));
    EXPECT_EQ(made[0]->args.kind, 3);
    EXPECT_EQ(made[0]->args.view, view);
    EXPECT_TRUE(made[0]->isMaximized());
    EXPECT_EQ(made[0]->windowTitle(), "I");
    EXPECT_EQ(doc->childWindows.size(), before + 1);  // appended and counted once
    EXPECT_EQ(doc->m_nModelWindows, 1);
    made[0]->showNormal();
    // Restored, the window is the 300 x 200 dialog rectangle plus 35 on each side: 335 x 235.
    EXPECT_EQ(made[0]->geometry().size(), QSize(335, 235));  // the dialog's rectangle + 35
    // The one-window kinds: plain and quasi coexist, a second of one kind is refused.
    struct Step {
        int32_t* flag;
        const char* text;
        bool opens;
    };
    // Traced with the plain bivariate flag set beforehand. The first step finds the VC flag at 0,
    // so it opens and the flag becomes 1. The second opens because the quasi flag is separate. The
    // third finds the VC flag at 1 and is refused. The fourth is refused because of the flag set
    // just below.
    const Step steps[] = {{&orv::g_bVCBivarWindowOpen, orv::kMsgOneVCBivariate, true},
                          {&orv::g_bQVCBivarWindowOpen, orv::kMsgOneQVCBivariate, true},
                          {&orv::g_bVCBivarWindowOpen, orv::kMsgOneVCBivariate, false},
                          {&orv::g_bBivarWindowOpen, orv::kMsgOneBivariate, false}};
    orv::g_bBivarWindowOpen = 1;
    for (const Step& s : steps) {
        m_boxes->Clear();
        orv::IModelWindow* b = orv::LaunchModelWindow(*view, orv::ModelWindowClass::VCBivarFrame, 0,
                                                      orv::LaunchSpec{"Bivariate Variance Component", s.flag, s.text});
        EXPECT_EQ(b != nullptr, s.opens) << s.text;
        // The test window sets no flag of its own, so the loop marks the kind as open here.
        if (b != nullptr) *s.flag = 1;  // the frame's own flag while it exists
        // A refused launch shows exactly its message and nothing else; the box list is cleared
        // before each step.
        EXPECT_EQ(m_boxes->Texts(), s.opens ? std::vector<std::string>{} : std::vector<std::string>{s.text});
    }
    orv::g_bBivarWindowOpen = 0;
}

TEST_F(AppLaunchers, ArchivedModelStagesItsWordsAndTheSelection) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    // Every row gets distinct values so each staged field can be traced to its source. The
    // defaults, constraint code and slot are also nonzero, so a copy of them would show.
    orv::Arch_column v;
    for (auto& row : v.m_rows) {
        row.position = 91, row.link = 92, row.estimate = 93, row.value = 9.5;
        row.step = 1.5, row.upper = 2.5, row.lower = -2.5, row.aux = 7, row.defValue = 3.5, row.defStep = 4.5;
        row.defUpper = 5.5, row.defLower = 6.5, row.constraintCode = -2, row.slot = 8;
        row.reserved = {11, 12, 13, 14, 15, 16, 17, 18};
    }
    v.m_settings[3] = 44;
    // From the expectation below, only pedigree 1 is dropped. Neither 7 nor -1 names a pedigree of
    // the sample.
    v.m_excluded = {1, 7, -1};
    v.m_pairs[2] = {55, 56};
    // Types that open no window still stage the model and apply the selection.
    EXPECT_EQ(view->OpenArchivedModel(v, "Age", "Height", 5, nullptr), nullptr);
    const orv::CModelStaging& s = view->m_staging;
    EXPECT_EQ(s.variantLoaded, 1);
    EXPECT_EQ(s.traitName, "Age");
    EXPECT_EQ(s.covariateName, "Height");
    // The value stored at m_settings[3] is read back through W(4), one place higher.
    EXPECT_EQ(s.settings.W(4), 44);
    // Rows 0 and 48 bound the copied range; row 49 is checked afterwards to stay untouched.
    for (size_t r : {size_t{0}, size_t{48}}) {
        const orv::ParamDef& p = s.params[r];
        // The words the variant stores: in-model flag, link, estimate flag, the further
        // word, the reserved words, value, step and limits.
        EXPECT_EQ(p.position, 91) << "the variant's model is where its window starts";
        EXPECT_EQ(p.link, 92);
        EXPECT_EQ(p.estimate, 93);
        EXPECT_EQ(p.value, 9.5);
        EXPECT_EQ(p.step, 1.5);
        EXPECT_EQ(p.upper, 2.5);
        EXPECT_EQ(p.lower, -2.5);
        EXPECT_EQ(p.aux, 7);
        EXPECT_EQ(p.reserved, (std::array<int32_t, 8>{11, 12, 13, 14, 15, 16, 17, 18}));
        // The defaults, the constraint code and the slot are the window's own.
        EXPECT_EQ(p.defValue, 0.0);
        EXPECT_EQ(p.defStep, 0.0);
        EXPECT_EQ(p.constraintCode, 0);
        EXPECT_EQ(p.slot, 0);
    }
    EXPECT_EQ(s.params[49].step, 0.0);  // rows past 48 untouched
    const orv::CWorkArrays& wa = *view->GetDocument()->Work_Array;
    EXPECT_EQ(wa.luk, (std::vector<int32_t>{0, 1}));  // pedigree B left out; 7 and -1 are no pedigrees
    EXPECT_EQ(wa.m_maskCopy, (std::vector<int32_t>{0, 1}));
    // A marker segregation variant opens kind 0 with the marker block.
    QWidget* w = view->OpenArchivedModel(v, "Age", "", 2, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(made.back()->args.kind, 0);
    EXPECT_EQ(made.back()->pairs[4], 55);  // pair 2, list 0
    EXPECT_EQ(made.back()->pairs[5], 56);  // pair 2, list 1
    // The tree's launcher keeps the staged model; the view's own lets it go.
    orv::CSTrViev* tree = nullptr;
    for (orv::CView* v2 : view->GetParentFrame()->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v2)) tree = t;
    ASSERT_NE(tree, nullptr);
    // The tree's launcher leaves variantLoaded at 1, and the view's own clears it. Three model
    // windows result: the archived marker window, the tree's and the view's.
    tree->OnSegregationConventional();
    EXPECT_EQ(view->m_staging.variantLoaded, 1);
    EXPECT_TRUE(made.back()->isMaximized());
    view->OnSegregationConventional();
    EXPECT_EQ(view->m_staging.variantLoaded, 0);
    EXPECT_EQ(view->GetDocument()->m_nModelWindows, 3);
}

// Reuses the launcher fixture, so any model window opened here is a recording test window.
class AppTreeCommandsWindow : public AppLaunchers {};

TEST_F(AppTreeCommandsWindow, ForwardingAndTheImportSideEffect) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CSTrViev* tree = nullptr;
    for (orv::CView* v2 : view->GetParentFrame()->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v2)) tree = t;
    ASSERT_NE(tree, nullptr);
    // The Internal Parameters rule shows the internal columns again during an import.
    view->m_bShowInternal = 0;
    orv::CImportSession import;
    view->GetDocument()->m_pImport = &import;
    orv::CCmdUI ui(ID_INTERNAL_PARAMETERS);
    tree->OnUpdateTreeCommand(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(view->m_bShowInternal, 1);
    view->GetDocument()->m_pImport = nullptr;
    // Forwarded: the view's handler has run when the call returns (the marked pedigree's
    // update rule reads the view at once as well).
    view->ScrollToPedigree(0);
    orv::CCmdUI meta(ID_SAVE_AS_METAFILE);
    tree->OnUpdateTreeCommand(&meta);
    EXPECT_TRUE(meta.m_bEnabled);
    orv::CCmdUI save(ID_FILE_SAVE);
    // The tree forwards the Save update to the view, so it is handled and enabled.
    EXPECT_TRUE(tree->OnCmdMsg(ID_FILE_SAVE, orv::CN_UPDATE_COMMAND_UI, &save, nullptr));
    EXPECT_TRUE(save.m_bEnabled);
}

}  // namespace
