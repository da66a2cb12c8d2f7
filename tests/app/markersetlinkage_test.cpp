// The marker-set linkage scan's window over the program's linkage dialog, offscreen: "Load
// Set" shown and opening it (one at a time); the marker list's rules (a marker added twice,
// a typed name that is no marker, fewer than two markers); positions shown and attached;
// a scan of step 0 with the computing library whose LRatio equals the direct runs with the
// fraction held; closing during a scan; and a picture.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QLineEdit>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/ui/listctrl.h"
#include "linkage_fixture.h"
#include "models/linkagescan.h"
#include "models/ui/markersetlinkagedlg.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;
using orv::CMarkerSetLinkageDlg;

class MarkerSetLinkage : public LinkageTest {
protected:
    void TearDown() override {
        orv::g_nMarkerScanState.store(0);
        LinkageTest::TearDown();
    }
    // The example with a second marker, D1M2, a copy of D1M1 placed at 12.5 cM (D1M1 at 3).
    orv::CLinkageModelDlg* OpenLinkage() {
        doc = OpenExample();
        if (doc == nullptr) return nullptr;
        orv::TraitChar* d1m1 = doc->GetTrait(doc->FindTraitKey("D1M1"));
        if (d1m1 == nullptr) return nullptr;
        std::vector<std::string> alleles;
        for (const auto& a : d1m1->Loci->GetLocus(0)->m_alleles.m_codes) alleles.push_back(a->m_strName);
        orv::TraitChar* d1m2 = doc->MakeMarkerTrait(static_cast<int32_t>(alleles.size()), "D1M2", &alleles);
        if (d1m2 == nullptr) return nullptr;
        const int32_t* from = doc->ptextmas[static_cast<size_t>(d1m1->m_nSlot)].get();
        int32_t* to = doc->ptextmas[static_cast<size_t>(d1m2->m_nSlot)].get();
        for (int32_t i = 0; i < doc->m_nIndividuals; ++i)
            to[i] = from[i] > 0 ? d1m2->Phenotypes->GetCode(d1m1->Phenotypes->GetName(from[i])) : 0;
        d1m1->m_dPosition = 3.0;
        d1m2->m_dPosition = 12.5;
        StageSegregation(*doc, "Height");
        host = Open(doc);
        return host != nullptr ? host->Dialog() : nullptr;
    }
    CMarkerSetLinkageDlg* LoadSet(orv::CLinkageModelDlg& dlg) {
        EXPECT_TRUE(dlg.IsShown(kLoadSet));
        dlg.SendCommand(kLoadSet);
        Pump();
        return dlg.ScanDialog();
    }
    static void Choose(CMarkerSetLinkageDlg& s, const std::string& name) {
        const int i = s.FindExact(CMarkerSetLinkageDlg::IDC_MARKER_NAME, name);
        ASSERT_GE(i, 0) << name;
        s.SetCurSel(CMarkerSetLinkageDlg::IDC_MARKER_NAME, i);
        s.SendCommand(CMarkerSetLinkageDlg::IDC_MARKER_NAME, orv::CBN_SELCHANGE);
    }
    static void Add(CMarkerSetLinkageDlg& s, const std::string& name, const std::string& position) {
        s.SetDlgItemText(CMarkerSetLinkageDlg::IDC_MARKER_NAME, name);
        s.SetDlgItemText(CMarkerSetLinkageDlg::IDC_POSITION, position);
        s.SendCommand(CMarkerSetLinkageDlg::IDC_ADD_MARKER);
    }
    orv::CVesku1Doc* doc = nullptr;
    TestLinkageHost* host = nullptr;
};

TEST_F(MarkerSetLinkage, TheListsRulesAndAPicture) {
    orv::CLinkageModelDlg* dlg = OpenLinkage();
    ASSERT_NE(dlg, nullptr);
    CMarkerSetLinkageDlg* scan = LoadSet(*dlg);
    ASSERT_NE(scan, nullptr);
    EXPECT_TRUE(scan->isVisible());
    EXPECT_EQ(scan->windowTitle().toStdString(), "Marker Set Linkage");
    // A second Load Set shows the same window.
    EXPECT_EQ(LoadSet(*dlg), scan);

    // The linkage dialog's markers, sorted, the first selected.
    std::vector<std::string> items;
    for (int i = 0; i < scan->ItemCount(CMarkerSetLinkageDlg::IDC_MARKER_NAME); ++i)
        items.push_back(scan->ItemText(CMarkerSetLinkageDlg::IDC_MARKER_NAME, i));
    EXPECT_EQ(items, (std::vector<std::string>{"D1M1", "D1M2"}));
    EXPECT_EQ(scan->GetCurSel(CMarkerSetLinkageDlg::IDC_MARKER_NAME), 0);

    // Choosing a marker shows its stored position; Attach value stores the typed one.
    Choose(*scan, "D1M2");
    EXPECT_EQ(scan->GetDlgItemText(CMarkerSetLinkageDlg::IDC_POSITION), "12.500000");
    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_POSITION, "14.25");
    scan->SendCommand(CMarkerSetLinkageDlg::IDC_ATTACH_VALUE);
    EXPECT_EQ(doc->GetTrait(doc->FindTraitKey("D1M2"))->m_dPosition, 14.25);

    // Fewer than two markers.
    Add(*scan, "D1M1", "3");
    EXPECT_TRUE(m_boxes->Texts().empty());
    scan->SendCommand(CMarkerSetLinkageDlg::IDC_RUN);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Insufficient count of markers!"});
    EXPECT_FALSE(scan->Scanning());
    // Twice; a name that is no marker of the sample.
    m_boxes->Clear();
    Add(*scan, "D1M1", "4");
    Add(*scan, "Height", "5");
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"The marker was already included in the set!",
                                                          "The marker is not in the sample !"}));
    EXPECT_EQ(scan->List()->GetItemCount(), 1);
    Add(*scan, "D1M2", "14.25");
    ASSERT_EQ(scan->List()->GetItemCount(), 2);
    EXPECT_EQ(scan->List()->GetItemText(1, 0), "D1M2");
    EXPECT_EQ(scan->List()->GetItemText(1, 1), "14.25");
    // Delete at the selection mark; Clear.
    Add(*scan, "D1M1", "3");  // refused again
    scan->List()->SetItemState(0, orv::LVIS_SELECTED, orv::LVIS_SELECTED);
    scan->SendCommand(CMarkerSetLinkageDlg::IDC_DELETE_MARKER);
    ASSERT_EQ(scan->List()->GetItemCount(), 1);
    EXPECT_EQ(scan->List()->GetItemText(0, 0), "D1M2");
    Add(*scan, "D1M1", "3");
    EXPECT_EQ(scan->List()->GetItemText(1, 0), "D1M1");

    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_VALUE, "0.1");
    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_STEP, "0.05");
    Pump();
    EXPECT_TRUE(scan->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("marker_set_linkage.png")));

    scan->SendCommand(CMarkerSetLinkageDlg::IDC_CLEAR_LIST);
    EXPECT_EQ(scan->List()->GetItemCount(), 0);
}

TEST_F(MarkerSetLinkage, AScanOfStepZeroIsTheSumOfTheDirectRunsAndClosingStopsAScan) {
    orv::CLinkageModelDlg* dlg = OpenLinkage();
    ASSERT_NE(dlg, nullptr);
    CMarkerSetLinkageDlg* scan = LoadSet(*dlg);
    ASSERT_NE(scan, nullptr);
    scan->Worker().selectPause = std::chrono::milliseconds(0);
    scan->Worker().runPause = std::chrono::milliseconds(0);
    Add(*scan, "D1M1", "3");
    Add(*scan, "D1M2", "13");
    // 0.0198 is 2 cM right of the centre (8): 7 cM from D1M1, 3 from D1M2.
    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_VALUE, "0.0198");
    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_STEP, "0");
    scan->SendCommand(CMarkerSetLinkageDlg::IDC_RUN);
    EXPECT_TRUE(scan->Scanning());
    EXPECT_FALSE(scan->IsEnabled(CMarkerSetLinkageDlg::IDC_RUN));
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !scan->Scanning(); }, 300000));
    Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_TRUE(scan->IsEnabled(CMarkerSetLinkageDlg::IDC_RUN));
    EXPECT_EQ(scan->GetDlgItemText(CMarkerSetLinkageDlg::IDC_CENTRE), orv::FormatNumber(8.0));
    EXPECT_EQ(orv::g_nMarkerScanState.load(), 0);
    const double lhRef = scan->m_dLhRef;
    const std::string lRatioText = scan->GetDlgItemText(CMarkerSetLinkageDlg::IDC_LRATIO);

    // The same four runs by hand: each marker with its fraction held.
    auto direct = [&](const char* marker, double theta) {
        dlg->Choose(kMarker, dlg->FindExact(kMarker, marker));
        dlg->Panel()->m_rows[50].value = theta;
        dlg->Panel()->m_rows[50].step = 0.0;
        dlg->SendCommand(kRun);
        EXPECT_TRUE(WaitForRunEnd(*dlg));
        return dlg->Panel()->m_pOptim ? dlg->Panel()->m_pOptim->m_lnL : 0.0;
    };
    const double ref = direct("D1M1", orv::DistanceToRecombination(2045.0)) + direct("D1M2", orv::DistanceToRecombination(2035.0));
    const double at = direct("D1M1", orv::DistanceToRecombination(7.0)) + direct("D1M2", orv::DistanceToRecombination(3.0));
    EXPECT_NEAR(lhRef, ref, 1e-6 * std::fabs(ref));
    EXPECT_EQ(lRatioText, orv::FormatNumber(at - ref));

    // A scan with a step, closed while it works: stopped and joined, the window gone, and the
    // linkage dialog's own runs report again.
    m_boxes->Clear();
    scan->SetDlgItemText(CMarkerSetLinkageDlg::IDC_STEP, "0.1");
    scan->SendCommand(CMarkerSetLinkageDlg::IDC_RUN);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return dlg->Panel()->IsRunning(); }, 60000));
    scan->SendCommand(orv::IDCANCEL);
    EXPECT_EQ(orv::g_nMarkerScanState.load(), 0);
    ASSERT_TRUE(WaitForRunEnd(*dlg));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    EXPECT_EQ(dlg->ScanDialog(), nullptr);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
