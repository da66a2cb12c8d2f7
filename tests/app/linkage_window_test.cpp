// The linkage window on the example sample: its two kinds (the model-based linkage of a
// staged segregation model and the linkage of two markers) with their titles, analysis
// codes and help pages, the refused close during a run, a segregation window opened from
// it, the launch command's enable rules in the spreadsheet and the navigator, the
// two-marker form's split marker row, and the pictures of both.
#include <QFile>
#include <QGroupBox>
#include <QLabel>

#include "app/enablerules.h"
#include "app/launchers.h"
#include "app/strviev.h"
#include "framework/ui/help.h"
#include "linkage_fixture.h"
#include "models/ui/childbutton.h"
#include "models/ui/markerslinkagedlg.h"
#include "res/resource.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;

// Fixture helpers shared by the tests below; each drives a window the way the menu or the keyboard
// would, then reads back what the program recorded.
class LinkageWindow : public LinkageTest {
protected:
    // Analysis/Linkage/Markers as the menu sends it to the spreadsheet; the newest window.
    orv::CLinkChild* OpenMarkers(orv::CVesku1Doc* doc) {
        // The window count is taken before the command so a refused launch can be told apart: if
        // no window was added, the result is nullptr, as the test without a linkable marker
        // expects.
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_LINKAGE_MARKERS, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        // dynamic_cast yields nullptr when the newest window is not a linkage window, so callers
        // can assert on the kind as well as the launch.
        return dynamic_cast<orv::CLinkChild*>(doc->childWindows.back());
    }
    static orv::CMarkersLinkageDlg* MarkersDlg(orv::CLinkChild* w) {
        return w != nullptr ? dynamic_cast<orv::CMarkersLinkageDlg*>(w->Dialog()) : nullptr;
    }
    static uint32_t HelpAsked(const std::function<void()>& ask) {
        // Recorded requests are cleared first so that only the request made by ask counts; with
        // none the result is 0, and with several the last one wins.
        orv::ClearHelpRequests();
        ask();
        return orv::HelpRequests().empty() ? 0u : orv::HelpRequests().back().context;
    }
    static bool Enabled(orv::CCmdTarget& target, uint32_t id) {
        orv::CCmdUI ui(id);
        // The update pass goes through OnCmdMsg with a CCmdUI, as a menu does before it shows, so
        // the handler's own rule decides m_bEnabled.
        target.OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
};

TEST_F(LinkageWindow, BothKindsAreTitledFromTheCounterCarryTheirCodesAndHelpPages) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    // Starting the counter at 4 means the two windows opened next take 5 and 6 into their titles,
    // and the counter ends at 6.
    doc->m_nModelWindows = 4;
    orv::CLinkChild* based = Open(doc);
    ASSERT_NE(based, nullptr);
    orv::CLinkChild* markers = OpenMarkers(doc);
    ASSERT_NE(markers, nullptr);
    // Opening either kind must raise no message box.
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->m_nModelWindows, 6);

    struct Case {
        orv::CLinkChild* w;
        int kind;
        std::string title;
        int32_t code;
        uint32_t help;
        const char* page;
    };
    const Case cases[] = {
        {based, 0, doc->GetTitle() + " - Linkage Model Based 5", orv::kCodeLinkage, 15, "Model-based linkage window"},
        {markers, 1, doc->GetTitle() + " - Markers Linkage 6", orv::kCodeTwoMarkers, 14, "Markers linkage window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.w->m_nKind, c.kind);
        EXPECT_EQ(c.w->windowTitle().toStdString(), c.title);
        ASSERT_NE(c.w->Dialog(), nullptr);
        EXPECT_EQ(c.w->Dialog()->m_settings.Code(), c.code);
        // Only kind 1 carries the two-marker dialog.
        EXPECT_EQ(c.kind == 1, MarkersDlg(c.w) != nullptr);
        // F1 in the window and in its dialog.
        EXPECT_EQ(HelpAsked([&] { c.w->OnHelpInfo(); }), c.help);
        EXPECT_EQ(HelpAsked([&] { c.w->Dialog()->OnHelpInfo(); }), c.help);
        // The page file is named after the help context, so context 15 opens 15.html in the help
        // folder.
        QFile page(orv::HelpFolder() + "/" + QString::number(c.help) + ".html");
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QString("<title>") + c.page + "</title>"));
        // Linkage windows exchange no parameter values.
        EXPECT_FALSE(Enabled(*c.w, orv::res::ID_EDIT_COPY_PICTURE));
    }
}

TEST_F(LinkageWindow, ClosingDuringARunIsRefusedAndSegregationOpensASegregationWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CLinkChild* w = OpenMarkers(doc);
    ASSERT_NE(w, nullptr);
    orv::CParamTableDlg* panel = w->Dialog()->Panel();
    ASSERT_NE(panel, nullptr);

    // Analysis/Segregation/Conventional inside the window: a segregation window on the
    // same sample, not a second linkage window.
    ASSERT_TRUE(Enabled(*w, orv::res::ID_SEGREGATION_CONVENTIONAL));
    // The segregation window draws its number from the same counter as the linkage windows, so it
    // adds one.
    const int32_t counted = doc->m_nModelWindows;
    w->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_FALSE(doc->childWindows.empty());
    EXPECT_NE(dynamic_cast<orv::CChildButton*>(doc->childWindows.back()), nullptr);
    EXPECT_EQ(doc->m_nModelWindows, counted + 1);

    // Setting the panel's running flag by hand stands for a maximization in progress; OnClose must
    // then show one box captioned ORV and leave the window listed.
    panel->m_bRunning = 1;
    w->OnClose();
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Maximization is in progress !!"});
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    auto listed = [&] {
        return std::count(doc->childWindows.begin(), doc->childWindows.end(),
                          static_cast<orv::CSampleChildWindow*>(w));
    };
    EXPECT_EQ(listed(), 1);
    // Once the flag is cleared, the same close removes the window from the document's list.
    panel->m_bRunning = 0;
    w->OnClose();
    Pump();
    EXPECT_EQ(listed(), 0);
}

TEST_F(LinkageWindow, TheLaunchIsEnabledByATextCodedColumnInTheSheetAndTheTree) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    orv::CSTrViev* tree = nullptr;
    for (orv::CView* v : view->GetParentFrame()->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
    ASSERT_NE(tree, nullptr);
    // The check needs at least one text-coded column in the example, otherwise the enabled case
    // proves nothing.
    ASSERT_GT(doc->m_nTextColumns, 0);
    EXPECT_TRUE(Enabled(*view, orv::res::ID_LINKAGE_MARKERS));
    EXPECT_TRUE(Enabled(*tree, orv::res::ID_LINKAGE_MARKERS));
    // Without a text-coded column (integer and real traits kept), both grey it.
    const int32_t columns = doc->m_nTextColumns;
    doc->m_nTextColumns = 0;
    EXPECT_FALSE(Enabled(*view, orv::res::ID_LINKAGE_MARKERS));
    EXPECT_FALSE(Enabled(*tree, orv::res::ID_LINKAGE_MARKERS));
    doc->m_nTextColumns = columns;
    orv::SampleCounts counts = orv::CountSample(*doc);
    // Integer and real columns are zeroed to show that text-coded columns alone decide the tree's
    // rule.
    counts.intColumns = counts.realColumns = 0;
    EXPECT_TRUE(orv::TreeCommandRule(orv::res::ID_LINKAGE_MARKERS, counts)->enabled);
    counts.textColumns = 0;
    EXPECT_FALSE(orv::TreeCommandRule(orv::res::ID_LINKAGE_MARKERS, counts)->enabled);
    // The tree sends the command on to the spreadsheet.
    const size_t before = doc->childWindows.size();
    tree->OnCmdMsg(orv::res::ID_LINKAGE_MARKERS, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    // Exactly one window must be added, so the tree's forwarding must not launch twice.
    ASSERT_EQ(doc->childWindows.size(), before + 1);
    EXPECT_NE(MarkersDlg(dynamic_cast<orv::CLinkChild*>(doc->childWindows.back())), nullptr);
}

TEST_F(LinkageWindow, ASampleWithoutALinkableMarkerGetsNoWindowAndKeepsItsCounter) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    for (const auto& t : doc->traitList)
        if (t->m_nType == orv::TraitChar::kMarker) t->SetType(orv::TraitChar::kText);
    const size_t listed = doc->childWindows.size();
    const int32_t counted = doc->m_nModelWindows;
    EXPECT_EQ(OpenMarkers(doc), nullptr);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"There is no marker of at most five alleles in this sample !"});
    EXPECT_EQ(doc->childWindows.size(), listed);
    EXPECT_EQ(doc->m_nModelWindows, counted);
}

TEST_F(LinkageWindow, TheTwoMarkerFormSplitsItsMarkerRowAndBothKindsShowTheirPictures) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CLinkChild* w = OpenMarkers(doc);
    orv::CMarkersLinkageDlg* dlg = MarkersDlg(w);
    ASSERT_NE(dlg, nullptr);
    // Before the split (the model-based form): label 1270 from x 16, combo 1081 to x 252.
    const int left = 16, right = 252;
    const int width = (right - left - orv::CMarkersLinkageDlg::kSplitGap) / 2;
    const QRect first = dlg->GetDlgItem(kTraitLabel)->geometry();
    const QRect second = dlg->GetDlgItem(kMarkerLabel)->geometry();
    EXPECT_EQ(dlg->GetControlText(kTraitLabel), "First Marker");
    EXPECT_EQ(dlg->GetControlText(kMarkerLabel), "Second Marker");
    EXPECT_EQ(first.left(), left);
    EXPECT_EQ(first.width(), width);
    EXPECT_EQ(second.right() + 1, right);
    EXPECT_EQ(second.width(), width);
    EXPECT_EQ(second.top(), first.top());
    EXPECT_GE(second.left() - (first.right() + 1), orv::CMarkersLinkageDlg::kSplitGap);
    const QRect firstCombo = dlg->GetDlgItem(kTrait)->geometry();
    const QRect secondCombo = dlg->GetDlgItem(kMarker)->geometry();
    // Each combo sits under its own label, with the same left edge and width and a top below the
    // label's bottom.
    for (const auto& [label, combo] : {std::pair{first, firstCombo}, std::pair{second, secondCombo}}) {
        EXPECT_EQ(combo.left(), label.left());
        EXPECT_EQ(combo.width(), label.width());
        EXPECT_GT(combo.top(), label.bottom());
    }
    EXPECT_TRUE(dlg->IsEnabled(kTrait));
    // The options' frame ends 3 pixels below "Disequilibrium".
    EXPECT_EQ(dlg->GetDlgItem(kModelGroup)->geometry().bottom(),
              dlg->GetDlgItem(kDisequilibriumLabel)->geometry().bottom() + 3);
    // The controls listed by the model's HiddenControls must be hidden in the two-marker form,
    // while the options and buttons below stay visible.
    for (int id : orv::CMarkersLinkageModel::HiddenControls()) EXPECT_FALSE(dlg->IsShown(id)) << id;
    for (int id : {kSexRecombination, kDisequilibrium, kRun, kCancel, kSave, kPedigreeList})
        EXPECT_TRUE(dlg->IsShown(id)) << id;

    // Restoring the window and giving it a fixed size before grab keeps the saved picture at a
    // known size.
    w->showNormal();
    w->resize(1000, 700);
    Pump();
    EXPECT_TRUE(w->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/markers_linkage_window.png"));

    // A staged segregation model of Height is needed before Open can give the model-based kind for
    // the second picture.
    StageSegregation(*doc, "Height");
    orv::CLinkChild* based = Open(doc);
    ASSERT_NE(based, nullptr);
    based->showNormal();
    based->resize(1000, 700);
    Pump();
    EXPECT_TRUE(based->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/linkage_window.png"));
}

}  // namespace
