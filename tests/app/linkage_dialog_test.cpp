// The model-based linkage dialog in its window on the example sample: what it shows of the
// staged model, the read-only combos drawn black on white, a window smaller than the dialog
// scrolling by line steps, no window without a marker, and its picture.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "framework/ui/print.h"
#include "linkage_fixture.h"
#include "pictures_fixture.h"
#include "stats/kernel.h"

namespace {

using namespace orv_apptest;
using namespace orv::link_ids;

TEST_F(LinkageDialog, OpensOnTheStagedModelScrollsByLinesAndShowsItsPicture) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    TestLinkageHost* w = Open(doc);
    ASSERT_NE(w, nullptr);
    orv::CLinkageModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Linkage Model Based 1");
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(dlg->GetControlText(kTrait), "Height");
    EXPECT_EQ(dlg->GetControlText(kCovariate), "None");
    EXPECT_EQ(dlg->GetControlText(kMarker), "D1M1");
    EXPECT_EQ(dlg->GetControlText(kGeneralDistribution), "Hardy-Weinberg");
    EXPECT_EQ(dlg->GetControlText(kTransmission), "Mendelian");
    EXPECT_FALSE(dlg->GetControlText(kIncludedPedigrees).empty());
    for (int id : {kModelName, kStartModel}) EXPECT_FALSE(dlg->IsShown(id)) << id;
    EXPECT_TRUE(dlg->IsShown(kLoadSet));
    EXPECT_TRUE(dlg->IsShown(kRun));
    ASSERT_NE(dlg->Panel(), nullptr);
    EXPECT_TRUE(dlg->Panel()->isVisible());
    EXPECT_GT(dlg->Panel()->ShownCount(), 2);

    // The segregation part's combos are disabled and still read black on white.
    for (int id : {kTrait, kCovariate, kAscertainment, kGenotypes, kAssortative, kSexEffect, kMaleDependence,
                   kFemaleDependence, kTransmission}) {
        auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        EXPECT_FALSE(combo->isEnabled()) << id;
        EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black)) << id;
        EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::Button), QColor(Qt::white)) << id;
    }

    // The picture of the whole window, larger than the dialog.
    w->showNormal();
    w->resize(1000, 700);
    Pump();
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/linkage_dialog.png";
    EXPECT_TRUE(w->grab().save(file));

    // A smaller window scrolls the dialog by lines of 26 and 20 pixels.
    w->resize(600, 400);
    Pump();
    auto* area = qobject_cast<QAbstractScrollArea*>(w->widget());
    ASSERT_NE(area, nullptr);
    QScrollBar* v = area->verticalScrollBar();
    QScrollBar* h = area->horizontalScrollBar();
    EXPECT_GT(v->maximum(), 0);
    EXPECT_GT(h->maximum(), 0);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->value(), orv::CLinkageModelDlg::kLineStep);
    EXPECT_EQ(h->value(), orv::CLinkageModelDlg::kColumnStep);
    EXPECT_EQ(dlg->geometry().top(), -orv::CLinkageModelDlg::kLineStep);
    // The dialog keeps its design size inside the smaller window.
    EXPECT_GE(dlg->width(), orv::CLinkageModelDlg::kDesignWidth);
    EXPECT_GE(dlg->height(), orv::CLinkageModelDlg::kDesignHeight);

    // Help is the window's (context 15).
    orv::ClearHelpRequests();
    dlg->OnHelpInfo();
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 15u);
}

// The labels of "MODEL FORMULATION :" hold their texts whole in the dialog's font and end
// before their combo boxes; the combo boxes hold their longest items.
TEST_F(LinkageDialog, TheModelFormulationLabelsHoldTheirTexts) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    TestLinkageHost* w = Open(doc);
    ASSERT_NE(w, nullptr);
    orv::CLinkageModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    struct Pair {
        int label, combo;
    };
    const Pair pairs[] = {{1274, kAscertainment},    {1275, kGenotypes},      {1276, kAssortative},
                          {1277, kSexEffect},        {1281, kSexRecombination}, {1282, kDisequilibrium},
                          {1279, kTransmission},     {1107, kMaleDependence}, {1108, kFemaleDependence},
                          {kGeneralDistributionLabel, kGeneralDistribution}};
    for (const Pair& p : pairs) {
        auto* label = qobject_cast<QLabel*>(dlg->GetDlgItem(p.label));
        auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(p.combo));
        ASSERT_TRUE(label != nullptr && combo != nullptr) << p.label;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
        EXPECT_LE(label->geometry().right(), combo->geometry().left());
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = QRect(QPoint(0, 0), combo->size());
        const int room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)), room) << combo->itemText(i).toStdString();
    }
    w->showNormal();
    w->resize(1000, 700);
    Pump();
    EXPECT_TRUE(w->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/linkage_dialog_labels.png"));
}

TEST_F(LinkageDialog, ASampleWithoutALinkableMarkerOpensNoWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    for (const auto& t : doc->traitList)
        if (t->m_nType == orv::TraitChar::kMarker) t->SetType(orv::TraitChar::kText);
    const size_t listed = doc->childWindows.size();
    EXPECT_EQ(Open(doc), nullptr);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"There is no marker of at most five alleles in this sample !"});
    EXPECT_EQ(doc->childWindows.size(), listed);
}

TEST_F(LinkageDialog, InconsistentMarkerDataOfferTheSampleViewsErrorReport) {
    orv::ScriptedPrintService printer;
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    StageSegregation(*doc, "Height");
    // D1M1 breaks Mendel's rules in every family: founders 1/1, everybody else 3/3.
    orv::TraitChar* marker = nullptr;
    for (const auto& t : doc->traitList)
        if (t->m_strName == "D1M1") marker = t.get();
    ASSERT_NE(marker, nullptr);
    int32_t* column = doc->ptextmas[static_cast<size_t>(marker->m_nSlot)].get();
    for (size_t i = 0; i < doc->indList.size(); ++i)
        column[i] = marker->Phenotypes->GetCode(doc->indList[i]->GetFatherNumber() == 0 ? "1/1" : "3/3");
    TestLinkageHost* w = Open(doc);
    ASSERT_NE(w, nullptr);
    orv::CLinkageModelDlg& dlg = *w->Dialog();
    dlg.Choose(kMarker, dlg.FindExact(kMarker, "D1M1"));
    orv::CVesku1View* view = ViewOf(doc);

    // No: nothing is shown and the lists go.
    m_boxes->Answer(orv::IDNO);
    dlg.SendCommand(kRun);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Do you wont to view errors ?"});
    EXPECT_TRUE(printer.Jobs().empty());
    EXPECT_EQ(orv::g_nErrorCount, 0);

    // Yes: the sample's window previews the families in list mode, titled with the marker,
    // and the lists stay for it; no run starts and the linkage window comes back.
    m_boxes->Clear();
    m_boxes->Answer(orv::IDYES);
    dlg.SendCommand(kRun);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Do you wont to view errors ?"});
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_TRUE(printer.Jobs()[0].preview);
    ASSERT_FALSE(printer.Jobs()[0].pages.empty());
    const std::vector<std::string> texts = TextsOf(printer.Jobs()[0].pages[0]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sample " + doc->GetTitle() + "   Trait D1M1"), texts.end());
    EXPECT_EQ(view->m_nPrintMode, 1);
    EXPECT_EQ(view->m_pLabelTrait, marker);
    EXPECT_GT(orv::g_nErrorCount, 0);
    EXPECT_FALSE(dlg.Panel()->IsRunning());
    EXPECT_TRUE(dlg.IsEnabled(kRun));
    EXPECT_EQ(orv::Spouses, nullptr);
}

}  // namespace
