// Residual partial correlations that a pedigree of the sample cannot carry (its correlation
// matrix would not be positive definite, so the engine could give it no trait values) are
// refused by the trait-model dialogs, with a message naming them and the pedigree; a set
// every pedigree carries is simulated whole.
//
// Which pedigree of the example sample is the first to refuse a set was worked out apart, by
// exact rational elimination of each pedigree's partial-correlation matrix (unit diagonal,
// minus the spouse, parent-offspring and sib correlations its nuclear families link, and
// minus the trait-to-trait correlation between the two traits of a person): spouses 0.1,
// parent-offspring 0.2, siblings 0.2 first fail on P04 (P01-P03 carry them); with two traits
// of 0.1 each and a trait-to-trait correlation of 0.5, P02 fails; 0.3 is carried everywhere.
#include <QLineEdit>
#include <cmath>

#include "framework/core/crand.h"
#include "res/resource.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/traitmodel.h"
#include "simul/ui/additionaltraitdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "simwindow_fixture.h"
#include "tests/app/segr_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;

class ImpossibleCorrelations : public orv_apptest::SegrTest {
protected:
    void TearDown() override {
        ClearModalRunners();
        SegrTest::TearDown();
    }
    template <class Dlg>
    static void Type(Dlg& dlg, int id, const char* text) {
        auto* edit = dlg.template findChild<QLineEdit*>(QString::number(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
    // Every member has a value of the trait, except those a Simulation document's pattern of
    // unmeasured individuals marks.
    static bool Whole(const CVesku1Doc& doc, const char* name) {
        const TraitChar* t = doc.GetTrait(doc.FindTraitKey(name));
        if (t == nullptr) return false;
        const auto* sim = dynamic_cast<const CSimulDoc*>(&doc);
        const float* y = doc.pxmas[static_cast<size_t>(t->m_nSlot)].get();
        int32_t values = 0;
        for (int32_t i = 0; i < doc.m_nIndividuals; ++i) {
            const bool masked = sim != nullptr && i < sim->traitMissingCount && sim->traitMissing[static_cast<size_t>(i)] == 1;
            if (!masked && !(std::fabs(y[i]) <= 7.0f)) return false;
            values += std::fabs(y[i]) <= 7.0f ? 1 : 0;
        }
        return values > doc.m_nIndividuals / 2;
    }
};

TEST_F(ImpossibleCorrelations, TraitModelRefusesThemAndNamesThePedigree) {
    CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    auto* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    const std::string refusal =
        "The residual partial correlations (spouses 0.1, parent-offspring 0.2, siblings 0.2) give no valid "
        "correlation matrix for pedigree P04: it is not positive definite. Please change them.";
    int oks = 0;
    SetModalRunner<CSimulPropDlg>([&](CSimulPropDlg& dlg) {
        dlg.Create(nullptr, false);
        Type(dlg, IDC_TM_SPOUSE, "0.1");
        Type(dlg, IDC_TM_PARENT_OFFSPRING, "0.2");
        Type(dlg, IDC_TM_SIBS, "0.2");
        dlg.SendCommand(IDOK);
        ++oks;
        // Refused: the message, and the dialog still open for another set.
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{refusal});
        EXPECT_NE(dlg.result(), int(IDOK));
        Type(dlg, IDC_TM_SIBS, "0.1");
        dlg.SendCommand(IDOK);
        ++oks;
        return dlg.result();
    });
    CrtSrand(20261214);
    view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
    Pump();
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_TRUE(Whole(*doc, kSimTraitName));
}

TEST_F(ImpossibleCorrelations, SecondTraitRefusesATraitToTraitCorrelationTheFamiliesCannotCarry) {
    CVesku1Doc* sample = OpenExample();
    ASSERT_NE(sample, nullptr);
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.OnImportMode();
        dlg.OnOK();
        return dlg.result();
    });
    ASSERT_TRUE(Frame()->OnCommand(res::ID_SERIAL_NEW_SIMULATION));
    Pump();
    auto* doc = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);

    SetModalRunner<CSimulPropDlg>([&](CSimulPropDlg& dlg) {
        dlg.Create(nullptr, false);
        for (int id : {IDC_TM_SPOUSE, IDC_TM_PARENT_OFFSPRING, IDC_TM_SIBS}) Type(dlg, id, "0.1");
        dlg.SendCommand(IDOK);
        return dlg.result();
    });
    CrtSrand(20261214);
    view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_TRUE(m_boxes->Texts().empty());
    ASSERT_TRUE(Whole(*doc, kSimTraitName));

    const std::string refusal =
        "The residual partial correlations (trait 1: spouses 0.1, parent-offspring 0.1, siblings 0.1; trait 2: "
        "spouses 0.1, parent-offspring 0.1, siblings 0.1; trait to trait 0.5) give no valid correlation matrix for "
        "pedigree P02: it is not positive definite. Please change them.";
    bool refused = false;
    SetModalRunner<CAdditionalTraitDlg>([&](CAdditionalTraitDlg& dlg) {
        dlg.Create(nullptr, false);
        for (int id : {IDC_TM_SPOUSE, IDC_TM_PARENT_OFFSPRING, IDC_TM_SIBS}) Type(dlg, id, "0.1");
        Type(dlg, IDC_TM_TRAIT_TO_TRAIT, "0.5");
        dlg.SendCommand(IDOK);
        refused = dlg.result() != int(IDOK);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{refusal});
        Type(dlg, IDC_TM_TRAIT_TO_TRAIT, "0.3");
        dlg.SendCommand(IDOK);
        return dlg.result();
    });
    ASSERT_TRUE(Frame()->OnCommand(res::ID_ADD_TRAIT_BIVARIATE_SIM));
    Pump();
    EXPECT_TRUE(refused);
    EXPECT_EQ(m_boxes->Texts().size(), 1u);
    EXPECT_EQ(doc->simulModel.nTraits, 2);
    EXPECT_DOUBLE_EQ(doc->simulModel.traitCorrel, 0.3);
    EXPECT_TRUE(Whole(*doc, kSimTraitName));
    EXPECT_TRUE(Whole(*doc, kSimTrait2Name));
}

}  // namespace
