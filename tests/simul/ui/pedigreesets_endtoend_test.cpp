// A simulation study's pedigrees through the program: Serial/New/Simulation with a pedigree
// drawn in the structure dialog and added 50 times, a trait model simulated on it,
// Pedigrees/Edit cancelled, Pedigrees/Ascertainment with 10 pedigrees, and the document
// saved and read back.
#include "res/resource.h"
#include "serial/pedigreesets.h"
#include "serial/ui/ascertsimdlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/traitmodel.h"
#include "simul/ui/simulpropdlg.h"
#include "simwindow_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

class PedigreeSetsEndToEnd : public SimWindowTest {};

TEST_F(PedigreeSetsEndToEnd, DrawnSetTraitModelEditCancelledAscertainmentSaveAndReopen) {
    // Two founders and three children, added 50 times.
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) {
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.m_nMode, 1);  // no sample open: construction
        CPedigreeCanvas& c = dlg.Canvas();
        EXPECT_TRUE(c.AddOffspring(0));
        EXPECT_TRUE(c.AddOffspring(0));
        EXPECT_EQ(c.memberCount, 5);
        dlg.SetDlgItemText(CPedigreeStructDlg::IDC_INDEX, "50");
        dlg.OnAdd();
        return IDOK;
    });
    Run(m_app.get(), r::ID_SERIAL_NEW_SIMULATION);
    orv_apptest::Pump();
    auto* doc = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->displayMode, kSimShowSample);
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kFixedStructure);
    ASSERT_EQ(doc->m_nIndividuals, 250);
    CSimulTree* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    orv_apptest::Pump();
    ASSERT_NE(tree->model.FindText(kSimPedigrees), nullptr);
    EXPECT_EQ(tree->model.FindText(kSimPedigrees)->children.size(), 50u);

    // Serial/Trait Model: one gene on locus 0.
    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& dlg) {
        dlg.m_settings.geneLocus[0] = 0;
        dlg.m_settings.herit[0] = 0.5;
        return int(IDOK);
    });
    Run(view, r::ID_TRAIT_MODEL);
    const TraitChar* sim = doc->GetTrait(doc->FindTraitKey(kSimTraitName));
    ASSERT_NE(sim, nullptr);
    int32_t measured = 0;
    for (int32_t i = 0; i < 250; ++i) measured += IsMissing(doc->pxmas[static_cast<size_t>(sim->m_nSlot)][i]) ? 0 : 1;
    EXPECT_EQ(measured, 250);

    // Pedigrees/Edit, cancelled: the set stays. With a sample open that could be imported, the
    // dialog still opens on the drawn set: its pedigree on the canvas, repeated 50 times.
    auto* sample = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
    ASSERT_NE(sample, nullptr);
    view->GetParentFrame()->MDIActivate();
    orv_apptest::Pump();
    ASSERT_TRUE(Enabled(view, r::ID_PEDIGREES_EDIT));
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) {
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.m_nMode, 1);
        EXPECT_EQ(dlg.Canvas().memberCount, 5);
        EXPECT_EQ(dlg.GetDlgItemText(CPedigreeStructDlg::IDC_INDEX), "50");
        dlg.SetDlgItemText(CPedigreeStructDlg::IDC_INDEX, "7");
        dlg.OnAdd();
        dlg.OnCancel();
        return IDCANCEL;
    });
    Run(view, r::ID_PEDIGREES_EDIT);
    EXPECT_EQ(doc->m_nIndividuals, 250);
    EXPECT_EQ(doc->sampleList.size(), 50u);

    // Pedigrees/Ascertainment with 10 pedigrees.
    SetModalRunner<CAscertSimDlg>([](CAscertSimDlg& dlg) {
        EXPECT_EQ(dlg.pedigreeNumber, 50);
        dlg.pedigreeNumber = 10;
        dlg.probandConstantLevel = 0.2;
        dlg.probandMaxPi = 0.8;
        return IDOK;
    });
    Run(view, r::ID_PEDIGREES_ASCERTAINMENT);
    ASSERT_EQ(doc->m_nIndividuals, 130);
    EXPECT_EQ(doc->pedigreeMode, CSimulDoc::kAscertainment);
    orv_apptest::Pump();
    EXPECT_EQ(TreeOf(view)->model.FindText(kSimPedigrees)->children.size(), 10u);

    // Saved and read back: the same set.
    const std::string path = m_dir.filePath("pedigrees.sim").toStdString();
    ASSERT_TRUE(doc->OnSaveDocument(path));
    CSimulDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.pedigreeMode, CSimulDoc::kAscertainment);
    ASSERT_EQ(again.m_nIndividuals, 130);
    ASSERT_EQ(again.indList.size(), 130u);
    for (size_t i = 0; i < 130; ++i) {
        EXPECT_EQ(again.indList[i]->GetPedigreeCode(), doc->indList[i]->GetPedigreeCode());
        EXPECT_EQ(again.indList[i]->GetIndividualCode(), doc->indList[i]->GetIndividualCode());
        EXPECT_EQ(again.indList[i]->GetFatherNumber(), doc->indList[i]->GetFatherNumber());
        EXPECT_EQ(again.indList[i]->GetMotherNumber(), doc->indList[i]->GetMotherNumber());
    }
    EXPECT_EQ(again.sampleList.size(), 10u);
    EXPECT_EQ(again.ascertModel.probandConstantLevel, 0.2);
    EXPECT_EQ(again.ascertModel.probandMaxPi, 0.8);
    EXPECT_EQ(again.Work_Array->ins, doc->Work_Array->ins);
}

}  // namespace
