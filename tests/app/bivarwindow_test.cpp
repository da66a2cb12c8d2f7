// The bivariate windows on the bundled example: the four-pane frame (its rows, one window of
// a sort, the pane table, the re-made trait pane, title, close and help), the panes' layout
// (BivarPanes), and runs of 32903 and 32919 against direct calls of the library on arrays
// and parameter sets built here (BivarEndToEnd).
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <array>
#include <cmath>
#include <vector>

#include "direct_sample.h"
#include "bivar_panes.h"
#include "archive/formatnumber.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/splitter.h"
#include "library/interface/vesku_dll.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanedlgs.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "models/ui/marsegchild.h"
#include "models/ui/segrbicrossdlg.h"
#include "optim/optim.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using orv::g_BivarPanes;

class BivarTest : public SegrTest {
protected:
    void TearDown() override {
        SegrTest::TearDown();
        // The program's own panes of kinds 4 to 7 again, after a test's stand-ins.
        orv::RegisterVCBivarPanes();
    }
    orv::CBivarFrame* LaunchBivariate(orv::CVesku1Doc* doc) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        return dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
    }
    // Until the run's end message, or any other message (a refused run).
    bool WaitForFinished(int timeoutMs = 60000) {
        return orv_test::PumpUntil([this] { return !m_boxes->Texts().empty(); }, timeoutMs);
    }
    void Close(QWidget* w) {
        w->close();
        Pump();
    }
};

class BivarFrame : public BivarTest {};
class BivarPanes : public BivarTest {};
class BivarEndToEnd : public BivarTest {};

// ---------------------------------------------------------------------------------------
// The frame

// The bars between the panes show nothing of the sheet behind the window: the window over
// the sample's sheet looks the same with the sheet window hidden.
TEST_F(BivarFrame, TheBarsBetweenThePanesShowNothingBehindTheWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMDIChildWnd* sheet = ViewOf(doc)->GetParentFrame();
    ASSERT_NE(sheet, nullptr);
    Frame()->resize(1200, 900);
    sheet->showNormal();
    sheet->setGeometry(0, 0, 1100, 800);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    w->showNormal();
    w->setGeometry(40, 30, 900, 700);
    Pump();
    orv::CSplitterWnd* splitter = w->Splitter();
    ASSERT_NE(splitter, nullptr);
    ASSERT_TRUE(splitter->isVisible());
    ASSERT_EQ(splitter->count(), 4);
    QWidget* area = Frame()->MdiArea()->viewport();
    const QRect client(splitter->mapTo(area, QPoint(0, 0)), splitter->size());
    const QImage over = area->grab(client).toImage();
    EXPECT_TRUE(Frame()->MdiArea()->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("bivariate_over_sheet.png")));
    sheet->hide();
    Pump();
    const QImage alone = area->grab(client).toImage();
    sheet->show();
    Pump();
    ASSERT_EQ(over.size(), alone.size());
    for (int i = 1; i < splitter->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect bar = splitter->handle(i)->geometry();
        ASSERT_FALSE(bar.isEmpty());
        int differing = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = bar.left(); x <= bar.right(); ++x) differing += over.pixel(x, y) != alone.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    EXPECT_TRUE(over == alone);
    Close(w);
}

TEST_F(BivarFrame, RowHeightsAtCreationAndAfterAResize) {
    struct Case {
        std::vector<int> got, expected;
    };
    const Case cases[] = {
        {orv::CBivarFrame::RowsAtCreation(600), {207, 207, 90, 100}},
        {orv::CBivarFrame::IdealRows((480 - 100) / 19), {160, 160, 60}},
        {orv::VCBivarFrame::RowsAtCreation(600), {127, 600}},
        {orv::VCBivarFrame::IdealRows((480 - 100) / 19), {140, 160}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    orv::CSplitterWnd* splitter = w->Splitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_TRUE(splitter->isVisible());
    EXPECT_EQ(splitter->GetRowCount(), 4);
    // A client 480 high: 160, 160, 60 and the rest.
    w->showNormal();
    w->resize(w->width(), w->height() - splitter->height() + 480);
    Pump();
    ASSERT_EQ(splitter->height(), 480);
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[0], 160);
    EXPECT_EQ(sizes[1], 160);
    EXPECT_EQ(sizes[2], 60);
    EXPECT_EQ(sizes[3], 480 - 380 - 3 * splitter->handleWidth());
    Close(w);
}

TEST_F(BivarFrame, OneWindowOfEachSortAndThePaneTable) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(orv::g_bBivarWindowOpen, 1);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " -Bivariate Model 1");
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(g_BivarPanes.pSegrPanes[static_cast<size_t>(i)], nullptr) << i;
        EXPECT_EQ(w->PaneView(i)->Pane(), g_BivarPanes.pSegrPanes[static_cast<size_t>(i)]);
    }
    ASSERT_NE(TraitPane(0), nullptr);
    ASSERT_NE(TraitPane(1), nullptr);
    ASSERT_NE(LDPane(), nullptr);
    ASSERT_NE(RunPane(), nullptr);
    EXPECT_EQ(w->GetActiveView(), w->PaneView(3));
    // The second pane moved to the second trait when the window was made.
    EXPECT_NE(TraitPane(0)->m_trait.m_nTraitKey, TraitPane(1)->m_trait.m_nTraitKey);
    EXPECT_TRUE(m_boxes->Texts().empty());

    // A second one is refused with its message; it opens again once the first is closed.
    EXPECT_EQ(LaunchBivariate(doc), nullptr);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgOneBivariate});
    Close(w);
    EXPECT_EQ(orv::g_bBivarWindowOpen, 0);
    for (auto* p : g_BivarPanes.pSegrPanes) EXPECT_EQ(p, nullptr);
    orv::CBivarFrame* again = LaunchBivariate(doc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle().toStdString(), doc->GetTitle() + " -Bivariate Model 2");
    Close(again);
}

// A pane of the variance-component kinds as their dialogs will register it.
class TestPane : public orv::IBivarPane {
public:
    explicit TestPane(int kind, QWidget* parent) : widget(new QWidget(parent)), kind(kind) {}
    ~TestPane() override = default;
    QWidget* Widget() override { return widget; }
    bool IsRunning() const override { return running; }
    void OnFrameCreated() override { ++notices; }
    QWidget* widget;
    int kind;
    bool running = false;
    int notices = 0;
};

TEST_F(BivarFrame, VarianceComponentKindsThroughRegisteredPanes) {
    std::vector<TestPane*> made;
    for (int kind = 4; kind <= 7; ++kind)
        orv::RegisterBivarPane(kind, [&made](const orv::BivarPaneArgs& a, QWidget* parent) -> orv::IBivarPane* {
            auto* p = new TestPane(a.kind, parent);
            // The pane owns itself through its widget.
            QObject::connect(p->widget, &QObject::destroyed, [p] { delete p; });
            made.push_back(p);
            return p;
        });
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    auto launch = [&](int quasi) {
        orv::LaunchSpec spec;
        spec.title = orv::VCBivarFrame::kTitle;
        spec.oneWindowFlag = quasi != 0 ? &orv::g_bQVCBivarWindowOpen : &orv::g_bVCBivarWindowOpen;
        spec.refusal = quasi != 0 ? orv::kMsgOneQVCBivariate : orv::kMsgOneVCBivariate;
        spec.splitter = true;
        return dynamic_cast<orv::VCBivarFrame*>(
            orv::LaunchModelWindow(*ViewOf(doc), orv::ModelWindowClass::VCBivarFrame, quasi, spec));
    };
    orv::VCBivarFrame* plain = launch(0);
    ASSERT_NE(plain, nullptr);
    orv::VCBivarFrame* quasi = launch(1);
    ASSERT_NE(quasi, nullptr);  // plain and quasi together
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0]->kind, 4);
    EXPECT_EQ(made[1]->kind, 5);
    EXPECT_EQ(made[2]->kind, 6);
    EXPECT_EQ(made[3]->kind, 7);
    EXPECT_EQ(g_BivarPanes.pVCPanes[0], made[0]);
    EXPECT_EQ(g_BivarPanes.pVCPanes[1], made[1]);
    EXPECT_EQ(g_BivarPanes.pQVCPanes[1], made[3]);
    EXPECT_EQ(made[1]->notices, 1);  // the model pane is told once
    EXPECT_EQ(made[0]->notices, 0);
    EXPECT_EQ(plain->windowTitle().toStdString(), doc->GetTitle() + " -VCBivariate Model 1");
    EXPECT_EQ(quasi->windowTitle().toStdString(), doc->GetTitle() + " -QVCBivariate Model 2");
    EXPECT_EQ(launch(0), nullptr);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgOneVCBivariate});
    // Help 32; closing refused while the model pane runs.
    orv::ClearHelpRequests();
    plain->OnHelpInfo();
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 32u);
    m_boxes->Clear();
    made[1]->running = true;
    Close(plain);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVesku1Doc::kMsgMaximizing});
    EXPECT_EQ(orv::g_bVCBivarWindowOpen, 1);
    made[1]->running = false;
    Close(plain);
    EXPECT_EQ(orv::g_bVCBivarWindowOpen, 0);
    EXPECT_EQ(g_BivarPanes.pVCPanes[0], nullptr);
    EXPECT_EQ(orv::g_bQVCBivarWindowOpen, 1);
    Close(quasi);
    EXPECT_EQ(orv::g_bQVCBivarWindowOpen, 0);
}

TEST_F(BivarFrame, ATraitPaneRemadeTakesTheStagedModel) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    // What the results tables stage before they make the pane again: a variant of the
    // second trait pane's trait with its sex effect.
    orv::CVesku1View* view = ViewOf(doc);
    const std::string name = TraitPane(1)->m_trait.m_strTrait;
    view->m_staging.variantLoaded = 1;
    view->m_staging.traitName = name;
    view->m_staging.covariateName = "none";
    view->m_staging.settings = TraitPane(1)->m_settings;
    view->m_staging.settings.Segr().sexEffect = 1;
    orv::CBivarView* pane = w->PaneView(0);
    pane->DeletePaneDialog();
    g_BivarPanes.nNextKind = 1;
    g_BivarPanes.pNextView = view;
    pane->CreatePaneDialog();
    g_BivarPanes.pSegrPanes[0] = pane->Pane();
    ASSERT_NE(TraitPane(0), nullptr);
    EXPECT_EQ(TraitPane(0)->m_trait.m_strTrait, name);
    EXPECT_EQ(TraitPane(0)->m_settings.Segr().sexEffect, 1);
    EXPECT_EQ(TraitPane(0)->GetCurSel(orv::segr_ids::kSexEffect), 1);
    EXPECT_EQ(TraitPane(0)->m_settings.Code(), orv::kCodeBivariate);
    EXPECT_EQ(view->m_staging.variantLoaded, 0);
    Close(w);
}

TEST_F(BivarFrame, HelpAndCloseDuringARun) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    orv::ClearHelpRequests();
    w->OnHelpInfo();
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 29u);
    // Closing during a run is refused; the run's end lets it close.
    RunPane()->SendCommand(orv::segr_ids::kRun);
    ASSERT_TRUE(RunPane()->IsRunning());
    Close(w);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVesku1Doc::kMsgMaximizing});
    EXPECT_EQ(orv::g_bBivarWindowOpen, 1);
    // A second Run while it runs is refused.
    m_boxes->Clear();
    RunPane()->SendCommand(orv::segr_ids::kRun);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgMaximizationRunning});
    RunPane()->SendCommand(orv::segr_ids::kCancel);
    ASSERT_TRUE(orv_test::PumpUntil([] { return !RunPane()->IsRunning(); }, 60000));
    Close(w);
    EXPECT_EQ(orv::g_bBivarWindowOpen, 0);
}

// ---------------------------------------------------------------------------------------
// The panes

TEST_F(BivarPanes, HiddenAndMovedControlsAndScrollRanges) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    orv::CBivarTraitDlg* trait = TraitPane(0);
    orv::CBivarLDDlg* ld = LDPane();
    // (The template's two frames around the counts are not made here.)
    for (int id : orv::kTraitPaneHidden)
        if (trait->HasControl(id)) EXPECT_FALSE(trait->IsShown(id)) << id;
    for (int id : orv::kTwoLocusPaneHidden)
        if (ld->HasControl(id)) EXPECT_FALSE(ld->IsShown(id)) << id;
    for (int id : {orv::segr_ids::kMarker, orv::segr_ids::kFactorize}) EXPECT_FALSE(trait->IsShown(id)) << id;
    // The assortative-mating row moves into the place of the ascertainment row, the
    // transmission row of the two-locus pane under its genotypic distribution; the panel
    // is to the right of the controls.
    struct Case {
        orv::CDialog* dlg;
        int id;
        QRect at;
    };
    const Case cases[] = {
        {trait, orv::segr_ids::kAssortative, QRect(506, 16, 206, 24)},
        {trait, orv::segr_ids::kSexEffect, QRect(506, 42, 206, 24)},
        {trait, orv::segr_ids::kFemaleDependence, QRect(590, 92, 122, 24)},
        {ld, orv::segr_ids::kAscertainment, QRect(198, 0, 132, 24)},
        {ld, orv::segr_ids::kTransmission, QRect(198, 52, 132, 24)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.dlg->GetDlgItem(c.id)->geometry(), c.at) << c.id;
    EXPECT_EQ(trait->GetDlgItem(orv::segr_ids::kPanelFrame)->geometry().left(), 728);
    EXPECT_EQ(ld->GetDlgItem(orv::segr_ids::kPanelFrame)->geometry().left(), 340);

    // "L-Disequilibrium" holds the transmission combo.
    ASSERT_EQ(ld->ItemText(orv::segr_ids::kGenotypes, 2), "L-Disequilibrium");
    ld->Choose(orv::segr_ids::kGenotypes, 2);
    EXPECT_FALSE(ld->IsEnabled(orv::segr_ids::kTransmission));
    ld->Choose(orv::segr_ids::kGenotypes, 0);
    EXPECT_TRUE(ld->IsEnabled(orv::segr_ids::kTransmission));

    // Scroll ranges: none in a pane larger than the content, else the difference + 20.
    const orv::CSize extent = trait->Extent();
    trait->resize(extent.cx + 50, extent.cy + 10);
    EXPECT_EQ(trait->ScrollRanges(), (orv::CSize{0, 0}));
    trait->resize(extent.cx - 100, extent.cy - 30);
    EXPECT_EQ(trait->ScrollRanges(), (orv::CSize{120, 50}));
    EXPECT_EQ(orv::PaneScrollRange(300, 400), 0);
    EXPECT_EQ(orv::PaneScrollRange(300, 250), 70);
    Close(w);
}

// ---------------------------------------------------------------------------------------
// Runs against the library

// The arrays of the sample for one trait without covariate, built here from the document:
// both halves of the trait (the second without probands), a zero covariate, sexes and
// probands, and whether each pedigree has fewer than two measured members (or only a mated
// pair) of the trait.
struct TraitArrays {
    std::vector<float> dat, tdat;
    std::vector<int32_t> probStat, unusable;
};

TraitArrays BuildTrait(const orv::CVesku1Doc& doc, const orv::TraitChar& trait) {
    orv_apptest::DirectSample d = orv_apptest::BuildSample(doc, trait);
    return TraitArrays{std::move(d.dat), std::move(d.tdat), std::move(d.probStat), std::move(d.luk)};
}

// A 60-slot parameter set written here: a panel's shown row r fills the slot of the slot
// table (+ offset) unless told otherwise.
struct Slots60 {
    std::array<double, 60> values{}, steps{}, upper{}, lower{};
    std::array<int32_t, 60> estimate{}, links{};
    std::array<char, 60> marks{};
    Slots60() {
        links.fill(-1);
        marks.fill('*');
    }
    void Put(const orv::ParamRow& p, int slot) {
        const size_t s = static_cast<size_t>(slot);
        values[s] = p.value;
        steps[s] = p.step;
        upper[s] = p.upper;
        lower[s] = p.lower;
        estimate[s] = p.estimate;
        marks[s] = p.estimate != 0 ? ' ' : '*';
        links[s] = p.link == -3 ? -1 : (p.link < -1 ? p.link : -1);
    }
};

::ModelSettings Settings(int32_t code, int32_t secondKey) {
    ::ModelSettings m{};
    m.modelCode = code;
    m.modelOption2 = 0;
    m.modelOption4 = 0;
    m.word15 = secondKey;
    m.word16 = 0;
    return m;
}

// Registers the sample and the set and calls Bivariate as the library's caller would.
double DirectBivariate(const orv::CVesku1Doc& doc, TraitArrays& a, TraitArrays& b, std::vector<int32_t> luk,
                       Slots60& p, const ::ModelSettings& model, Slots60* out, bool computable = true) {
    orv::CWorkArrays& w = *doc.Work_Array;
    std::vector<int32_t> ins = w.ins, ips = w.ips, icvl = w.icvl, ncv = w.ncv, mmm = w.mmm;
    getBuf16(ins.data(), a.dat.data(), ips.data(), icvl.data(), ncv.data(), mmm.data(), a.tdat.data(),
             a.probStat.data(), luk.data(), 1e8f, nullptr, nullptr);
    if (out != nullptr) out->estimate = p.estimate;
    getOptpar(p.values.data(), p.steps.data(), p.upper.data(), p.lower.data(), p.estimate.data(), p.marks.data(),
              p.links.data(), 1e-6f, 0.5f, 1e-21f);
    getModel(&model);
    float centring[6] = {};
    float freq[100] = {1.0f};
    getCovpar(0, 0, 0, 0, centring, freq);
    int32_t status = 0;
    double lnL = 0.0;
    const int32_t r = Bivariate(w.m_nPedigrees, w.m_nIndividuals, b.dat.data(), b.tdat.data(), 0, 0, 0, 0, centring,
                                freq, 60, 400, 0, nullptr, nullptr, 0, &status, &lnL);
    EXPECT_EQ(r == 0, computable);
    if (out != nullptr) {
        // The estimates, with the flags of the set as it was given (the library may change
        // its copy).
        const std::array<int32_t, 60> flags = out->estimate;
        *out = p;
        out->estimate = flags;
    }
    return lnL;
}

TEST_F(BivarEndToEnd, BivariateRunEqualsADirectCall) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CBivarFrame* w = LaunchBivariate(doc);
    ASSERT_NE(w, nullptr);
    ChooseTrait(TraitPane(0), "Height");
    ChooseTrait(TraitPane(1), "Cholesterol");
    Pump();
    ASSERT_EQ(TraitPane(0)->m_trait.m_strTrait, "Height");
    ASSERT_EQ(TraitPane(1)->m_trait.m_strTrait, "Cholesterol");
    m_boxes->Clear();

    // The parameter set from the three panels as they stand, composed from the table.
    const orv::CParamTable& first = *TraitPane(0)->Panel();
    const orv::CParamTable& second = *TraitPane(1)->Panel();
    const orv::CParamTable& ld = *LDPane()->Panel();
    Slots60 p;
    for (int r : first.m_shown)
        if (r >= 3 && r <= 48 && (r < 37 || r > 39)) p.Put(first.m_rows[r], orv::kSlotTable[static_cast<size_t>(r)]);
    for (int r : second.m_shown)
        if (r >= 3 && r <= 48 && r != 37) p.Put(second.m_rows[r], orv::kSlotTable[static_cast<size_t>(r)] + 30);
    for (int r : ld.m_shown) {
        if (r == 0) p.Put(ld.m_rows[r], 0);
        if (r == 2) p.Put(ld.m_rows[r], 1);
        if (r >= 37 && r <= 39) p.Put(ld.m_rows[r], 27 + r - 37);
        if (r == 16) p.Put(ld.m_rows[r], 30);
        if (r == 18) p.Put(ld.m_rows[r], 57);
    }
    // Mendelian transmission: the three probabilities are held.
    for (int s = 27; s <= 29; ++s) p.estimate[static_cast<size_t>(s)] = 0, p.marks[static_cast<size_t>(s)] = '*';
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    TraitArrays a = BuildTrait(*doc, *height), b = BuildTrait(*doc, *chol);
    std::vector<int32_t> luk;
    for (size_t k = 0; k < a.unusable.size(); ++k) luk.push_back(a.unusable[k] != 0 && b.unusable[k] != 0 ? 1 : 0);

    RunPane()->SendCommand(orv::segr_ids::kRun);
    ASSERT_TRUE(WaitForFinished());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
    const orv::COptim* o = RunPane()->Optimiser();
    ASSERT_NE(o, nullptr);

    Slots60 fitted;
    const double lnL = DirectBivariate(*doc, a, b, luk, p, Settings(orv::kCodeBivariate, chol->m_nNumber), &fitted);
    ASSERT_TRUE(std::isfinite(lnL));
    EXPECT_NEAR(o->m_lnL, lnL, 1e-9 * std::fabs(lnL));
    int compared = 0;
    for (int s = 0; s < 60; ++s)
        if (fitted.estimate[static_cast<size_t>(s)] != 0) {
            EXPECT_NEAR(o->m_values60[static_cast<size_t>(s)], fitted.values[static_cast<size_t>(s)],
                        1e-9 * std::max(1.0, std::fabs(fitted.values[static_cast<size_t>(s)])))
                << "slot " << s;
            ++compared;
        }
    EXPECT_GT(compared, 10);
    // The panels show the estimates.
    EXPECT_EQ(second.m_rows[3].value, o->m_values60[static_cast<size_t>(orv::kSlotTable[3] + 30)]);
    EXPECT_EQ(RunPane()->GetControlText(orv::segr_ids::kLnL), orv::FormatNumber(o->m_lnL));

    // A second window is refused while this one is open.
    m_boxes->Clear();
    EXPECT_EQ(LaunchBivariate(doc), nullptr);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::kMsgOneBivariate});

    w->showNormal();
    w->resize(1280, 720);
    Pump();
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("bivariate_window.png")));
    Close(w);
}

// One measurement taken twice, made here from Height in decimetres: "Stature1" and
// "Stature2" (0.2 higher, give or take up to 0.6, missing where Height is), the use the
// model is meant for; and Height with Cholesterol, at whose default start the library's
// likelihood fails (two values of Height per member make a nuclear family's density total
// fall below the library's limit): the window then ends with its error, as the direct call
// does.
TEST_F(BivarEndToEnd, BiCrossRunEqualsADirectCodeEightCall) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    const int32_t slot1 = doc->AddRealTrait("Stature1", 0, "", "");
    const int32_t slot2 = doc->AddRealTrait("Stature2", 0, "", "");
    ASSERT_GE(slot1, 0);
    ASSERT_GE(slot2, 0);
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i) {
        const float h = doc->pxmas[height->m_nSlot][i];
        doc->pxmas[slot1][i] = h < 1e8f ? h / 10.0f : 1e8f;
        doc->pxmas[slot2][i] = h < 1e8f ? (h + 2.0f + static_cast<float>((i * 7) % 13 - 6)) / 10.0f : 1e8f;
    }
    struct Case {
        const char* first;
        const char* second;
        bool computable;
    };
    const Case cases[] = {{"Stature1", "Stature2", true}, {"Height", "Cholesterol", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BI_CROSS_SECTIONAL, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* host = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        ASSERT_NE(host, nullptr);
        EXPECT_NE(host->windowTitle().toStdString().find(" - Segregation Bi-Crossectional Model "), std::string::npos);
        auto* dlg = dynamic_cast<orv::CSegrBiCrossDlg*>(host->Dialog());
        ASSERT_NE(dlg, nullptr);
        dlg->Choose(orv::segr_ids::kTrait, dlg->FindExact(orv::segr_ids::kTrait, c.first));
        dlg->Choose(orv::segr_ids::kSecondTrait, dlg->FindExact(orv::segr_ids::kSecondTrait, c.second));
        ASSERT_EQ(dlg->m_second.m_strTrait, c.second);
        const orv::CParamTable& panel = *dlg->Panel();
        // One set for both cross-sections: the second's slots copy the first's, linked to
        // them and held; the self correlation in slot 30.
        Slots60 p;
        for (int r : panel.m_shown) {
            if (r > 48) continue;
            const int s = orv::kSlotTable[static_cast<size_t>(r)];
            p.Put(panel.m_rows[r], s);
            p.Put(panel.m_rows[r], s + 30);
            p.estimate[static_cast<size_t>(s + 30)] = 0;
            p.marks[static_cast<size_t>(s + 30)] = '*';
            p.links[static_cast<size_t>(s + 30)] = s;
        }
        p.Put(panel.m_rows[49], 30);
        for (int s = 27; s <= 29; ++s) p.estimate[static_cast<size_t>(s)] = 0, p.marks[static_cast<size_t>(s)] = '*';
        const orv::TraitChar* first = doc->GetTrait(doc->FindTraitKey(c.first));
        const orv::TraitChar* second = doc->GetTrait(doc->FindTraitKey(c.second));
        TraitArrays a = BuildTrait(*doc, *first), b = BuildTrait(*doc, *second);
        std::vector<int32_t> luk;
        for (size_t k = 0; k < a.unusable.size(); ++k)
            luk.push_back(a.unusable[k] != 0 && b.unusable[k] != 0 ? 1 : 0);
        m_boxes->Clear();
        dlg->SendCommand(orv::segr_ids::kRun);
        ASSERT_TRUE(WaitForFinished());
        Slots60 fitted;
        const double lnL =
            DirectBivariate(*doc, a, b, luk, p, Settings(orv::kCodeBiCross, second->m_nNumber), &fitted, c.computable);
        if (!c.computable) {
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFailed});
            EXPECT_LE(lnL, -1e16);
            Close(host);
            continue;
        }
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CSegrModel::kMsgFinished});
        const orv::COptim* o = panel.m_pOptim.get();
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(std::isfinite(lnL));
        EXPECT_NEAR(o->m_lnL, lnL, 1e-9 * std::fabs(lnL));
        int compared = 0;
        for (int s = 0; s < 60; ++s)
            if (fitted.estimate[static_cast<size_t>(s)] != 0) {
                EXPECT_NEAR(o->m_values60[static_cast<size_t>(s)], fitted.values[static_cast<size_t>(s)],
                            1e-9 * std::max(1.0, std::fabs(fitted.values[static_cast<size_t>(s)])))
                    << "slot " << s;
                ++compared;
            }
        EXPECT_GT(compared, 5);
        host->showNormal();
        host->resize(1000, 680);
        Pump();
        EXPECT_TRUE(host->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("bicross_window.png")));
        Close(host);
    }
}

}  // namespace
