// The model dialogs of a marker set on the bundled marker example, offscreen, reached as a
// user reaches them: the window's commands (their enable rules first) open the model windows
// and "Add LH Ratio Test", Serial/Add puts a model into the set, and a double click on the
// model's item in the set's tree opens the stored model again. What the user then sees is
// checked: the entries the lists offer and select, the buttons that are hidden, the
// program's FBAT and QTDT switches.
#include <sys/stat.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <fstream>

#include "app/markersetview.h"
#include "app/marsettree.h"
#include "framework/core/missing.h"
#include "framework/core/profile.h"
#include "framework/ui/modalrunner.h"
#include "models/intervallinkage.h"
#include "models/tdtbridges.h"
#include "models/ui/intervallinkagedlg.h"
#include "models/ui/markersegrdlg.h"
#include "models/ui/marsegchild.h"
#include "models/ui/tdtmodeldlg.h"
#include "models/ui/varcompmodeldlg.h"
#include "res/resource.h"
#include "serial/analysismodels.h"
#include "serial/lhratio.h"
#include "serial/ui/lhratiodlg.h"
#include "simul/markersetdoc.h"
#include "tests/common/modal_steps.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"
#include "traits/ui/zygositydlg.h"

namespace {

using namespace orv;
using namespace orv_simtest;

class MarkerSetCommandsEndToEndDialogs : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        set = OpenExampleMarkerSet(*m_app, &sample);
        ASSERT_NE(set, nullptr);
        TakeWindowOf(set);
    }
    void TearDown() override {
        g_bFbatEnabled = 0;
        g_bQtdtEnabled = 0;
        g_pPendingTdtDlg = nullptr;
        SimWindowTest::TearDown();
    }

    void TakeWindowOf(CMarkerSetDoc* doc) {
        set = doc;
        view = dynamic_cast<CMarkerSetView*>(doc->m_pView);
        tree = view != nullptr ? dynamic_cast<CMarSetTree*>(TreeOf(view)) : nullptr;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(tree, nullptr);
    }

    // The source sample's trait "ISex" (Edit/Add Trait/Sex as Integer in the sample's
    // window) made the set's twins trait by Serial/Define Zygosity.
    void DefineTwins() {
        auto* sampleView = dynamic_cast<CVesku1View*>(sample->m_pView);
        ASSERT_NE(sampleView, nullptr);
        ASSERT_TRUE(Enabled(sampleView, res::ID_ADD_TRAIT_SEX));
        Run(sampleView, res::ID_ADD_TRAIT_SEX);
        const int32_t key = sample->FindTraitKey("ISex");
        ASSERT_GT(key, 0);
        SetModalRunner<CZygosityDlg>([key](CZygosityDlg& dlg) {
            dlg.key = key;
            return IDOK;
        });
        ASSERT_TRUE(Enabled(view, res::ID_DEFINE_ZYGOSITY));
        Run(view, res::ID_DEFINE_ZYGOSITY);
        SetModalRunner<CZygosityDlg>(nullptr);
        ASSERT_EQ(set->zygosityName, "ISex");
    }

    // A model window opened by a command of the set's window, after its enable rule.
    CMarSegChild* OpenFromView(uint32_t id) {
        EXPECT_TRUE(Enabled(view, id)) << id;
        const size_t before = set->childWindows.size();
        Run(view, id);
        orv_apptest::Pump();
        if (set->childWindows.size() != before + 1) return nullptr;
        return dynamic_cast<CMarSegChild*>(set->childWindows.back());
    }

    // Serial/Add of the window, after its enable rule: the model it appended to the set's
    // analysis list (null when none was added).
    CComputeModel* AddToSet(CMarSegChild* w) {
        if (w == nullptr) return nullptr;
        EXPECT_TRUE(Enabled(w, res::ID_SERIAL_ADD_ANALYSIS));
        const size_t before = set->computeModels.size();
        Run(w, res::ID_SERIAL_ADD_ANALYSIS);
        orv_apptest::Pump();
        return set->computeModels.size() == before + 1 ? set->computeModels.back().get() : nullptr;
    }

    // A double click on the model's item in the set's tree, by mouse events delivered to the
    // tree's viewport: the window it opened (null when none).
    CMarSegChild* Reopen(const CComputeModel* model) {
        QTreeWidget* widget = tree->Tree();
        QTreeWidgetItem* item = tree->ItemOf(tree->model.Find(model));
        if (widget == nullptr || item == nullptr) return nullptr;
        widget->scrollToItem(item);
        orv_apptest::Pump();
        const QRect rect = widget->visualItemRect(item);
        EXPECT_TRUE(rect.isValid() && widget->viewport()->rect().contains(rect.center()));
        const QPoint at = rect.center();
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(widget->viewport()->mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(widget->viewport(), &e);
        };
        const size_t before = set->childWindows.size();
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        orv_apptest::Pump();
        if (set->childWindows.size() != before + 1) return nullptr;
        return dynamic_cast<CMarSegChild*>(set->childWindows.back());
    }

    // The entry of a drop-down list picked as its popup picks it.
    static void Choose(CDialog* dlg, int id, const std::string& text) {
        auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        const int index = combo->findText(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        orv_apptest::Pump();
    }
    static std::vector<std::string> Items(const CDialog* dlg, int id) {
        std::vector<std::string> out;
        for (int i = 0; i < dlg->ItemCount(id); ++i) out.push_back(dlg->ItemText(id, i));
        return out;
    }
    static std::string Selected(const CDialog* dlg, int id) {
        const int sel = dlg->GetCurSel(id);
        return sel >= 0 ? dlg->ItemText(id, sel) : std::string();
    }
    static orv::ModelSettings StoredSettings(const CComputeModel& m) {
        orv::ModelSettings s;
        m.variant.GetSettings(s);
        return s;
    }
    std::string FakeProgram(const std::string& name, const std::string& body) {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = nullptr;
    CMarkerSetView* view = nullptr;
    CMarSetTree* tree = nullptr;
};

// Serial/New/LH Ratio chosen in the set's tree (forwarded to the view): the dialog ends 20
// pixels below OK, its simulation controls hidden (a hidden control takes no focus either),
// and OK makes a plain test between the two variance-component models of the set.
TEST_F(MarkerSetCommandsEndToEndDialogs, LHRatioInASetIsAPlainTestWithoutSimulationControls) {
    for (int i = 0; i < 2; ++i) ASSERT_NE(AddToSet(OpenFromView(res::ID_VC_UNIVARIATE)), nullptr) << i;
    ASSERT_EQ(set->computeModels.size(), 2u);
    EXPECT_EQ(set->computeModels[0]->GetName(), "Model0");
    EXPECT_EQ(set->computeModels[1]->GetName(), "Model1");

    ASSERT_TRUE(Enabled(tree, res::ID_NEW_LH_RATIO));
    ASSERT_TRUE(Enabled(view, res::ID_NEW_LH_RATIO));
    std::vector<std::string> freeModels, limitedModels;
    bool simulateShown = true, errorShown = true;
    int height = 0, okBottom = 0;
    auto steps = orv_test::OnNextModal("470", [&](QWidget* modal) {
        auto* dlg = dynamic_cast<CLHRatioTestDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        freeModels = Items(dlg, CLHRatioTestDlg::IDC_FREE_MODEL);
        limitedModels = Items(dlg, CLHRatioTestDlg::IDC_LIMITED_MODEL);
        simulateShown = dlg->GetDlgItem(CLHRatioTestDlg::IDC_SIMULATE)->isVisible();
        errorShown = dlg->GetDlgItem(CLHRatioTestDlg::IDC_REL_ERROR)->isVisible();
        height = dlg->height();
        okBottom = dlg->GetDlgItem(IDOK)->geometry().bottom();
        SaveShot(dlg, "markerset_lh_ratio.png");
        modal->findChild<QPushButton*>(QString::number(IDOK))->click();
    });
    m_boxes->Clear();
    Run(tree, res::ID_NEW_LH_RATIO);
    orv_apptest::Pump();
    EXPECT_EQ(steps->Done(), 1u);
    EXPECT_EQ(freeModels, (std::vector<std::string>{"Model0", "Model1"}));
    EXPECT_EQ(limitedModels, (std::vector<std::string>{"Model1"}));
    EXPECT_FALSE(simulateShown);
    EXPECT_FALSE(errorShown);
    EXPECT_EQ(height, okBottom + 1 + 20);
    EXPECT_TRUE(m_boxes->Texts().empty());

    ASSERT_EQ(set->lhRatioTests.size(), 1u);
    const CLHRatio& test = *set->lhRatioTests[0];
    EXPECT_EQ(test.name, "Model0/Model1");
    EXPECT_EQ(dynamic_cast<const CSimulLHRatio*>(&test), nullptr);
    EXPECT_EQ(set->simulatedTest, nullptr);
    EXPECT_EQ(test.df, 1);
    EXPECT_EQ(test.kind, kSerialVarianceComponents);
}

// Two variance-component models of the set (its twins trait with the sex effect, and none
// without), the set saved, closed and opened again, each model reopened from the tree: the
// set's covariate "N_Min_All" (key 20) is the one covariate listed, Add and Delete Covariate
// are hidden, and the twins list and the sex effect show what was stored.
TEST_F(MarkerSetCommandsEndToEndDialogs, VarianceComponentModelsReopenFromTheSavedSet) {
    DefineTwins();
    struct Case {
        std::string twins;
        int32_t twinsKey;
        std::string sexEffect;
        int32_t sexWord;
    };
    const Case cases[] = {{"ISex", 10, "Yes", 1}, {"None", 0, "No", 0}};
    for (const Case& c : cases) {
        CMarSegChild* w = OpenFromView(res::ID_VC_UNIVARIATE);
        ASSERT_NE(w, nullptr);
        auto* dlg = dynamic_cast<CVarCompModelDlg*>(w->Dialog());
        ASSERT_NE(dlg, nullptr);
        // The set's window offers its twins trait after "None".
        EXPECT_EQ(Items(dlg, vc_ids::kTwins), (std::vector<std::string>{"None", "ISex"}));
        Choose(dlg, vc_ids::kTwins, c.twins);
        Choose(dlg, vc_ids::kSexEffect, c.sexEffect);
        CComputeModel* m = AddToSet(w);
        ASSERT_NE(m, nullptr) << c.twins;
        const orv::ModelSettings stored = StoredSettings(*m);
        EXPECT_EQ(stored.Vc().twins, c.twinsKey);
        EXPECT_EQ(stored.Vc().sexEffect, c.sexWord);
        EXPECT_EQ(stored.Vc().covariates, 1);
        EXPECT_EQ(stored.Vc().covariateKey, CVarCompModel::kMarkerSetCovariateKey);
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath("dialogs.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(path));
    CloseDocument(set);
    orv_apptest::Pump();
    auto* again = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(again, nullptr);
    orv_apptest::Pump();
    TakeWindowOf(again);
    ASSERT_EQ(set->computeModels.size(), 2u);
    EXPECT_EQ(set->zygosityName, "ISex");

    for (size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        CMarSegChild* w = Reopen(set->computeModels[i].get());
        ASSERT_NE(w, nullptr) << i;
        auto* dlg = dynamic_cast<CVarCompModelDlg*>(w->Dialog());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetControlText(model_ids::kModelName), "Model" + std::to_string(i));
        EXPECT_EQ(Items(dlg, vc_ids::kCovariateList), std::vector<std::string>{"N_Min_All"});
        ASSERT_EQ(dlg->ItemCount(vc_ids::kCovariateList), 1);
        EXPECT_EQ(dlg->ItemData(vc_ids::kCovariateList, 0), 20);
        EXPECT_TRUE(dlg->IsShown(vc_ids::kCovariateList));
        EXPECT_FALSE(dlg->IsShown(vc_ids::kAddCovariate));
        EXPECT_FALSE(dlg->IsShown(vc_ids::kDeleteCovariate));
        EXPECT_EQ(Selected(dlg, vc_ids::kTwins), c.twins);
        EXPECT_EQ(Selected(dlg, vc_ids::kSexEffect), c.sexEffect);
        const ConstVcWords words = std::as_const(dlg->Model().m_settings).Vc();
        EXPECT_EQ(words.severalCovariates, 1);
        EXPECT_EQ(words.covariates, 1);
        EXPECT_EQ(words.covariateKey, 20);
        EXPECT_EQ(words.twins, c.twinsKey);
        EXPECT_EQ(words.sexEffect, c.sexWord);
        EXPECT_EQ(dlg->Model().m_trait.m_strCovariate, "N_Min_All");
        if (i == 0) {
            w->resize(1000, 720);
            orv_apptest::Pump();
            SaveShot(w, "markerset_vc_reopened.png");
        }
    }
}

// Analysis/Linkage/Marker Segregation in the set's window: the marker list holds the set's
// working marker and its haplotype but not "Marker2"; the twins list ends with the set's
// twins trait under the value 10, which a model added with it stores. Reopened from the
// tree, the window offers the same lists.
TEST_F(MarkerSetCommandsEndToEndDialogs, MarkerSegregationOffersNoMarker2AndTheSetsTwins) {
    DefineTwins();
    ASSERT_TRUE(Enabled(tree, res::ID_MARKER_SEGREGATION));
    CMarSegChild* w = OpenFromView(res::ID_MARKER_SEGREGATION);
    ASSERT_NE(w, nullptr);
    auto* dlg = dynamic_cast<CMarkerSegrDlg*>(w->Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Items(dlg, segr_ids::kMarker), (std::vector<std::string>{"Marker1", "Haplotype"}));
    EXPECT_EQ(Items(dlg, segr_ids::kTransmission), (std::vector<std::string>{"None", "ISex"}));
    EXPECT_EQ(dlg->ItemData(segr_ids::kTransmission, 1), 10);
    Choose(dlg, segr_ids::kTransmission, "ISex");
    EXPECT_EQ(dlg->TwinsKey(), 10);
    CComputeModel* m = AddToSet(w);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, kSerialMarkerSegregation);
    const orv::ModelSettings stored = StoredSettings(*m);
    EXPECT_EQ(stored.Segr().mode, 10);
    EXPECT_EQ(stored.Segr().markerKey, set->FindTraitKey("Marker1"));

    CMarSegChild* again = Reopen(m);
    ASSERT_NE(again, nullptr);
    auto* reopened = dynamic_cast<CMarkerSegrDlg*>(again->Dialog());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Items(reopened, segr_ids::kMarker), (std::vector<std::string>{"Marker1", "Haplotype"}));
    EXPECT_EQ(Selected(reopened, segr_ids::kMarker), "Marker1");
    EXPECT_EQ(Items(reopened, segr_ids::kTransmission), (std::vector<std::string>{"None", "ISex"}));
    EXPECT_EQ(reopened->ItemData(segr_ids::kTransmission, 1), 10);
    again->resize(1000, 720);
    orv_apptest::Pump();
    SaveShot(again, "markerset_marker_segregation.png");
}

// Analysis/External/Interval Linkage in the set's window: the markers that can bound an
// interval are the two working markers, not their haplotype; a model of both, reopened from
// the tree, lists them again and still offers no haplotype.
TEST_F(MarkerSetCommandsEndToEndDialogs, IntervalLinkageOffersNoHaplotype) {
    GetProfile().WriteProfileString("Additional", "EIL path", FakeProgram("eil", "exit 0"));
    CMarSegChild* w = OpenFromView(res::ID_EXTERNAL_INTERVAL_LINKAGE);
    ASSERT_NE(w, nullptr);
    auto* dlg = dynamic_cast<CIntervalLinkageDlg*>(w->Dialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Items(dlg, il_ids::kMarkerCombo), (std::vector<std::string>{"Marker1", "Marker2"}));
    EXPECT_EQ(Items(dlg, il_ids::kTraitCombo), std::vector<std::string>{"Trait"});
    for (int id : {il_ids::kAddMarker, il_ids::kAddMarker, il_ids::kAddTrait}) {
        auto* button = qobject_cast<QPushButton*>(dlg->GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    dlg->SetControlText(il_ids::kFraction, "0.1");
    CComputeModel* m = AddToSet(w);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, kSerialIntervalLinkage);
    EXPECT_EQ(m->GetName(), "Model0");

    CMarSegChild* again = Reopen(m);
    ASSERT_NE(again, nullptr);
    auto* reopened = dynamic_cast<CIntervalLinkageDlg*>(again->Dialog());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Items(reopened, il_ids::kMarkers), (std::vector<std::string>{"Marker1", "Marker2"}));
    EXPECT_TRUE(Items(reopened, il_ids::kMarkerCombo).empty());
    EXPECT_EQ(Items(reopened, il_ids::kTraits), std::vector<std::string>{"Trait"});
    EXPECT_EQ(reopened->GetControlText(il_ids::kModelName), "Model0");
    SaveShot(again, "markerset_interval_linkage.png");
}

// Stored TDT models of the set, each reopened from the tree after the program-wide FBAT and
// QTDT switches were turned the other way: the model's own switches come back (and turn the
// program's with them, the check marks and the FBAT row showing it), and the sampling
// percent and type show what was stored instead of "50%" and "Random".
TEST_F(MarkerSetCommandsEndToEndDialogs, StoredTdtModelsReopenWithTheirSwitchesAndPercent) {
    GetProfile().WriteProfileString("Additional", "FBAT path",
                                    FakeProgram("fbat", "cat > /dev/null; echo Marker; echo 'Gene1  2.50000 0.01234'"));
    GetProfile().WriteProfileString(
        "Additional", "QTDT path",
        FakeProgram("qtdt", "case \"$3\" in -cp) echo '  p-value: 0.002';; *) echo '  p-value: 0.3';; esac"));
    struct Case {
        int32_t fbat, qtdt;
        std::string percent;
        int32_t percentValue;
        std::string sampling;
    };
    const Case cases[] = {{1, 0, "Gap grid", -1, "Extreme"}, {0, 1, "44%", 44, "Mean"}};
    const auto state = [](CCmdTarget* target, uint32_t id) {
        CCmdUI ui(id);
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_nCheck;
    };
    const auto switchTo = [&](CCmdTarget* target, int32_t fbat, int32_t qtdt) {
        if (g_bFbatEnabled.load() != fbat) Run(target, res::ID_EXTERNAL_FBAT);
        if (g_bQtdtEnabled.load() != qtdt) Run(target, res::ID_EXTERNAL_QTDT);
        orv_apptest::Pump();
        EXPECT_EQ(g_bFbatEnabled.load(), fbat);
        EXPECT_EQ(g_bQtdtEnabled.load(), qtdt);
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Enabled(tree, res::ID_TDT));
        CMarSegChild* w = OpenFromView(res::ID_TDT);
        ASSERT_NE(w, nullptr);
        auto* dlg = dynamic_cast<CTdtModelDlg*>(w->Dialog());
        ASSERT_NE(dlg, nullptr);
        // The TDT is a marker segregation of the set too: no "Marker2".
        EXPECT_EQ(Items(dlg, segr_ids::kMarker), (std::vector<std::string>{"Marker1", "Haplotype"}));
        EXPECT_EQ(Selected(dlg, segr_ids::kStartModel), "50%");
        switchTo(w, c.fbat, c.qtdt);
        Choose(dlg, segr_ids::kStartModel, c.percent);
        Choose(dlg, segr_ids::kGenotypes, c.sampling);
        CComputeModel* m = AddToSet(w);
        ASSERT_NE(m, nullptr) << c.percent;
        EXPECT_EQ(m->kind, kSerialTdt);
        EXPECT_EQ(m->initSource, c.percentValue);
        const orv::ModelSettings stored = StoredSettings(*m);
        EXPECT_EQ(stored.Tdt().fbat, c.fbat);
        EXPECT_EQ(stored.Tdt().qtdt, c.qtdt);

        // The program's switches the other way, from the set's tree.
        switchTo(tree, 1 - c.fbat, 1 - c.qtdt);

        CMarSegChild* again = Reopen(m);
        ASSERT_NE(again, nullptr) << c.percent;
        auto* reopened = dynamic_cast<CTdtModelDlg*>(again->Dialog());
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(g_bFbatEnabled.load(), c.fbat);
        EXPECT_EQ(g_bQtdtEnabled.load(), c.qtdt);
        EXPECT_EQ(state(again, res::ID_EXTERNAL_FBAT), c.fbat);
        EXPECT_EQ(state(again, res::ID_EXTERNAL_QTDT), c.qtdt);
        const ConstTdtWords words = std::as_const(reopened->m_settings).Tdt();
        EXPECT_EQ(words.fbat, c.fbat);
        EXPECT_EQ(words.qtdt, c.qtdt);
        EXPECT_EQ(Selected(reopened, segr_ids::kStartModel), c.percent);
        EXPECT_EQ(Selected(reopened, segr_ids::kGenotypes), c.sampling);
        EXPECT_EQ(reopened->m_nStartModel, c.percentValue);
        // The first level's FBAT P-value is there exactly when the model's FBAT is on.
        if (c.fbat == 1)
            EXPECT_NEAR(reopened->m_rows[65].value, 0.01234, 1e-7);
        else
            EXPECT_TRUE(IsMissing(reopened->m_rows[65].value));
        if (c.qtdt == 1) EXPECT_NEAR(reopened->m_rows[60].value, 0.002, 1e-7);
        if (c.fbat == 1) {
            again->resize(1000, 720);
            orv_apptest::Pump();
            SaveShot(again, "markerset_tdt_reopened.png");
        }
    }
}

}  // namespace
