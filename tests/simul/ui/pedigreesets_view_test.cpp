// The Simulation window's pedigree-set and trait-set commands with their dialogs played by
// the test: Serial/Pedigrees/Ascertainment and Edit/Add Trait/Bivariate (simulation), on OK
// and on Cancel.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdlib>
#include <utility>

#include "res/resource.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"
#include "serial/ui/ascertsimdlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/traitmodel.h"
#include "simul/ui/additionaltraitdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/simulrundlg.h"
#include "markerset_example.h"
#include "simwindow_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

std::string ExampleSmp() { return orv_test::ExampleCopy("example.smp"); }

// The example's pedigrees with a trait model of one gene, simulated once.
void MakeExampleSimulation(CSimulDoc& doc) {
    CVesku1Doc smp;
    ASSERT_TRUE(smp.OnOpenDocument(ExampleSmp()));
    doc.AdoptSample(smp);
    TraitModelSettings s;
    s.geneLocus[0] = 0;
    s.herit[0] = 0.5;
    ASSERT_EQ(RunTraitModel(doc, s), 1);
}

std::vector<std::string> TraitNames(const CSimulDoc& doc) {
    std::vector<std::string> names;
    for (const auto& t : doc.traitList) names.push_back(t->m_strName);
    return names;
}

int32_t Measured(const CSimulDoc& doc, const char* name) {
    const TraitChar* t = doc.GetTrait(doc.FindTraitKey(name));
    if (t == nullptr) return -1;
    int32_t n = 0;
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) n += IsMissing(doc.pxmas[static_cast<size_t>(t->m_nSlot)][i]) ? 0 : 1;
    return n;
}

class PedigreeSetsView : public SimWindowTest {
protected:
    // The example study's window and its document.
    std::pair<CSimulView*, CSimulDoc*> OpenExample() {
        CSimulView* view = OpenSimulation(MakeExampleSimulation);
        return {view, view != nullptr ? DocOf(view) : nullptr};
    }
};

TEST_F(PedigreeSetsView, AscertainmentOnOkBuildsTheTemplateSetAndCancelChangesNothing) {
    auto [view, doc] = OpenExample();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Enabled(view, r::ID_PEDIGREES_ASCERTAINMENT));
    int opened = 0;
    SetModalRunner<CAscertSimDlg>([&](CAscertSimDlg& dlg) {
        ++opened;
        EXPECT_EQ(dlg.pedigreeNumber, 40);
        dlg.pedigreeNumber = 10;
        dlg.probandMaxPi = 0.5;
        return IDOK;
    });
    Run(view, r::ID_PEDIGREES_ASCERTAINMENT);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kAscertainment);
    ASSERT_EQ(doc->m_nIndividuals, 130);
    EXPECT_EQ(doc->ascertModel.probandMaxPi, 0.5);
    // A sample was simulated at once on the new pedigrees.
    EXPECT_GT(Measured(*doc, kSimTraitName), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());

    const CObInd* first = doc->indList[0].get();
    SetModalRunner<CAscertSimDlg>([&](CAscertSimDlg& dlg) {
        EXPECT_EQ(dlg.pedigreeNumber, 10);
        EXPECT_EQ(dlg.probandMaxPi, 0.5);
        dlg.pedigreeNumber = 3;
        return IDCANCEL;
    });
    Run(view, r::ID_PEDIGREES_ASCERTAINMENT);
    EXPECT_EQ(doc->m_nIndividuals, 130);
    EXPECT_EQ(doc->indList[0].get(), first);
}

TEST_F(PedigreeSetsView, BivariateSimulationCancelKeepsTheTraitsAndOkRebuildsThem) {
    auto [view, doc] = OpenExample();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(doc->AddRealTrait("Mine", 3, "", "SimTrait+1"), 0);
    const std::vector<std::string> before = TraitNames(*doc);
    EXPECT_TRUE(Enabled(view, r::ID_ADD_TRAIT_BIVARIATE_SIM));
    SetModalRunner<CAdditionalTraitDlg>([](CAdditionalTraitDlg& dlg) {
        dlg.m_settings.geneLocus[0] = 2;
        dlg.m_settings.herit[0] = 0.3;
        return IDCANCEL;
    });
    Run(view, r::ID_ADD_TRAIT_BIVARIATE_SIM);
    EXPECT_EQ(TraitNames(*doc), before);
    EXPECT_EQ(doc->simulModel.nTraits, 1);

    SetModalRunner<CAdditionalTraitDlg>([](CAdditionalTraitDlg& dlg) {
        EXPECT_EQ(dlg.m_settings.filled, 0);  // the model simulates one trait so far
        dlg.m_settings.geneLocus[0] = 2;
        dlg.m_settings.herit[0] = 0.3;
        return IDOK;
    });
    Run(view, r::ID_ADD_TRAIT_BIVARIATE_SIM);
    EXPECT_EQ(TraitNames(*doc),
              (std::vector<std::string>{"SimTrait", "SimTrB", "Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}));
    EXPECT_EQ(doc->simulModel.nTraits, 2);
    EXPECT_GT(Measured(*doc, kSimTrait2Name), 0);
    EXPECT_GT(Measured(*doc, kSimTraitName), 0);
}

// Serial/New/Simulation while a marker set is the active window, its pedigree structure
// cancelled: Cancel makes nothing, no empty "Untitled" window stays, the set stays active.
TEST_F(PedigreeSetsView, NewDocumentWhoseStructureIsCancelledMakesNothing) {
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(Frame()->GetActiveDocument(), set);
    auto titles = [this] {
        QStringList out;
        for (QMdiSubWindow* w : Frame()->MdiArea()->subWindowList()) out << w->windowTitle();
        return out;
    };
    const QStringList before = titles();
    int asked = 0;
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg& dlg) -> int {
        ++asked;
        dlg.Create(nullptr, false);
        dlg.OnAdd();  // added, then cancelled: nothing is kept
        return IDCANCEL;
    });
    ASSERT_TRUE(Enabled(Frame(), r::ID_SERIAL_NEW_SIMULATION));
    ASSERT_TRUE(Frame()->OnCommand(r::ID_SERIAL_NEW_SIMULATION));
    orv_apptest::Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_app->GetDocTemplate(1)->GetDocuments().empty());
    EXPECT_EQ(titles(), before) << titles().join(", ").toStdString();
    EXPECT_EQ(Frame()->GetActiveDocument(), set);
}

TEST_F(PedigreeSetsView, NewDocumentTakesAnOpenSamplesIndividualsAndEditReplacesThem) {
    CSimulView* source = OpenSimulation(MakeExampleSimulation);
    ASSERT_NE(source, nullptr);
    CSimulDoc* src = DocOf(source);
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg& dlg) -> int {
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.m_nMode, 0);  // the open document is offered
        EXPECT_EQ(dlg.m_pSource, src);
        return IDOK;
    });
    Run(m_app.get(), r::ID_SERIAL_NEW_SIMULATION);
    orv_apptest::Pump();
    auto* doc = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc, src);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kNoStructure);
    EXPECT_EQ(doc->sourceSample, src);
    ASSERT_EQ(doc->m_nIndividuals, 324);
    // Mask 1 from the source's first real trait, "Height".
    const TraitChar* height = src->GetTrait(src->FindTraitKey("Height"));
    ASSERT_NE(height, nullptr);
    ASSERT_EQ(doc->traitMissingCount, 324);
    for (int32_t i = 0; i < 324; ++i)
        EXPECT_EQ(doc->traitMissing[static_cast<size_t>(i)],
                  IsMissing(src->pxmas[static_cast<size_t>(height->m_nSlot)][i]) ? 1 : 0);

    // The trait model, then Pedigrees/Edit with drawn pedigrees: a sample is simulated on
    // them at once and the relation codes of the new structure are built.
    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& dlg) {
        dlg.m_settings.geneLocus[0] = 0;
        dlg.m_settings.herit[0] = 0.5;
        return int(IDOK);
    });
    Run(view, r::ID_TRAIT_MODEL);
    ASSERT_TRUE(Enabled(view, r::ID_PEDIGREES_EDIT));
    view->m_nMarkedPedigree = 40;
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) -> int {
        dlg.Create(nullptr, false);
        dlg.OnConstructMode();
        dlg.SetDlgItemText(CPedigreeStructDlg::IDC_INDEX, "20");
        dlg.OnAdd();
        return IDOK;
    });
    Run(view, r::ID_PEDIGREES_EDIT);
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kFixedStructure);
    ASSERT_EQ(doc->m_nIndividuals, 60);
    EXPECT_EQ(view->m_nMarkedPedigree, -1);  // the old rows are gone
    EXPECT_EQ(doc->nPositions, 3);
    EXPECT_EQ(doc->relationCodes, (std::vector<std::vector<int32_t>>{{1}, {2, 2}}));
    // The old pattern's share (the source's missing heights) is drawn again on the 60.
    EXPECT_EQ(doc->traitMissingCount, 60);
    EXPECT_EQ(Measured(*doc, kSimTraitName), 60 - doc->traitMissingSet);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// Serial/Pedigrees/Edit: the editor drawn to a family of 15 children and clicked on for more
// refuses each further child while drawing; OK then builds the set whole (no refusal of the
// pedigree builder, no empty sample).
TEST_F(PedigreeSetsView, EditRefusesA16thChildWhileDrawingAndBuildsTheDrawing) {
    auto [view, doc] = OpenExample();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Enabled(view, r::ID_PEDIGREES_EDIT));
    int children = 0;
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg& dlg) -> int {
        dlg.Create(nullptr, false);
        dlg.CheckDlgButton(CPedigreeStructDlg::IDC_CONSTRUCT, 1);
        dlg.SendCommand(CPedigreeStructDlg::IDC_CONSTRUCT);
        for (int k = 0; k < 20; ++k) {
            dlg.Canvas().SelectFamily(0);
            dlg.SendCommand(CPedigreeStructDlg::IDC_ADD_OFFSPRING);
        }
        children = dlg.Canvas().families[0].childCount;
        dlg.SetDlgItemText(CPedigreeStructDlg::IDC_INDEX, "3");
        dlg.SendCommand(CPedigreeStructDlg::IDC_ADD);
        dlg.SendCommand(IDOK);
        return dlg.result();
    });
    m_boxes->Clear();
    Run(view, r::ID_PEDIGREES_EDIT);
    EXPECT_EQ(children, 15);
    // The first of the 20 clicks made the 2nd child, the 14th the 15th: six were refused.
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>(6, "Too many members !"));
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kFixedStructure);
    EXPECT_EQ(doc->m_nIndividuals, 3 * 17);
    ASSERT_TRUE(doc->Work_Array);
    EXPECT_EQ(doc->Work_Array->m_nError, 0);
    EXPECT_EQ(doc->Work_Array->m_nPedigrees, 3);
}

}  // namespace
