// Serial/Trait Model as a user meets it: the example sample opened, the command chosen, a
// trait gene of heritability 0.5 on Gen1 in disequilibrium with Gen2, OK; the sheet's new
// columns and the simulated values' moments against their expectations; Cancel; the
// command greyed on an empty sample.
#include <QFileInfo>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <cmath>

#include "framework/core/crand.h"
#include "res/resource.h"
#include "framework/ui/modalrunner.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "simul/ui/simulpropdlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using namespace orv;

class TraitModelEndToEnd : public AppTest {
protected:
    void TearDown() override {
        ClearModalRunners();
        AppTest::TearDown();
    }
    CVesku1Doc* OpenExample() {
        return dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")));
    }
    static CVesku1View* ViewOf(CVesku1Doc* doc) { return doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr; }
    static bool Enabled(CVesku1View* view) {
        CCmdUI ui(res::ID_TRAIT_MODEL);
        view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
};

template <class W>
W* Item(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}

TEST_F(TraitModelEndToEnd, AGeneOnGen1InDisequilibriumWithGen2) {
    ASSERT_TRUE(Start());
    // An empty sample: greyed.
    auto* empty = dynamic_cast<CVesku1Doc*>(Frame()->GetActiveDocument());
    ASSERT_NE(ViewOf(empty), nullptr);
    EXPECT_FALSE(Enabled(ViewOf(empty)));

    CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    CVesku1View* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Enabled(view));
    const size_t traitsBefore = doc->traitList.size();

    // Cancel changes nothing.
    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& dlg) {
        dlg.Create(nullptr, false);
        return int(IDCANCEL);
    });
    doc->SetModifiedFlag(false);
    view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc->traitList.size(), traitsBefore);
    EXPECT_FALSE(doc->IsModified());

    SetModalRunner<CSimulPropDlg>([](CSimulPropDlg& dlg) {
        dlg.Create(nullptr, false);
        auto* markers = Item<QListWidget>(&dlg, IDC_TM_MARKER_LIST);
        markers->setCurrentRow(0);
        emit markers->itemClicked(markers->item(0));
        dlg.SendCommand(IDC_TM_TO_TRAIT);
        auto choose = [&](int id, int index) {
            auto* c = Item<QComboBox>(&dlg, id);
            c->setCurrentIndex(index);
            emit c->activated(index);
        };
        choose(IDC_TM_TRAIT_GENE, 0);
        choose(IDC_TM_OTHER_GENE, 0);  // Gen2
        Item<QLineEdit>(&dlg, IDC_TM_D_COMPONENT)->setText("0.5");
        dlg.SendCommand(IDOK);
        return dlg.result();
    });
    CrtSrand(20261213);
    view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
    Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(doc->traitList.size(), traitsBefore + 7);
    EXPECT_EQ(doc->m_nDisplayedColumns, static_cast<int32_t>(traitsBefore + 7));
    EXPECT_TRUE(doc->IsModified());

    const int32_t N = doc->m_nIndividuals;
    auto trait = [&](const std::string& name) { return doc->GetTrait(doc->FindTraitKey(name)); };
    // Every cell of the new columns shows a value.
    for (const char* name : {"SimTrait", "Gen1", "Gen2", "Gen3", "Gen4", "Gen5", "Gen6"}) {
        const TraitChar* t = trait(name);
        ASSERT_NE(t, nullptr) << name;
        for (int32_t i = 0; i < N; ++i)
            ASSERT_NE(CVesku1View::TraitCellText(*doc, *t, i).find_first_not_of(' '), std::string::npos) << name << i;
    }

    // SimTrait: mean 0 and variance 1 by construction (gene variance 0.5 + residual 0.5).
    // Relatives are correlated, so the standard errors take each pedigree as correlated as
    // it can be: Var(mean) <= sum of n_p^2 / N^2, and the variance's as 2 of that.
    const float* y = doc->pxmas[static_cast<size_t>(trait("SimTrait")->m_nSlot)].get();
    double sum = 0.0, sum2 = 0.0;
    for (int32_t i = 0; i < N; ++i) {
        sum += y[i];
        sum2 += static_cast<double>(y[i]) * y[i];
    }
    const double mean = sum / N, var = sum2 / N - mean * mean;
    const CWorkArrays& w = *doc->Work_Array;
    double squares = 0.0;
    for (int32_t p = 0; p < w.m_nPedigrees; ++p) squares += std::pow(w.ins[p + 2] - w.ins[p + 1], 2);
    const double seMean = std::sqrt(squares) / N;
    EXPECT_LE(std::fabs(mean), 4.0 * seMean) << mean << " se " << seMean;
    EXPECT_LE(std::fabs(var - 1.0), 4.0 * std::sqrt(2.0) * seMean) << var;

    // The founders' alleles at Gen1 (code = a1 * 2 + a2 + 1): allele 1 at 0.5, independently.
    const int32_t* g1 = doc->ptextmas[static_cast<size_t>(trait("Gen1")->m_nSlot)].get();
    int founders = 0, allele0 = 0;
    for (int32_t i = 0; i < N; ++i) {
        if (w.mmm[static_cast<size_t>(i)] <= 0) continue;
        ++founders;
        allele0 += ((g1[i] - 1) / 2 == 0 ? 1 : 0) + ((g1[i] - 1) % 2 == 0 ? 1 : 0);
    }
    ASSERT_GT(founders, 0);
    const double share = allele0 / (2.0 * founders);
    EXPECT_LE(std::fabs(share - 0.5), 4.0 * std::sqrt(0.25 / (2.0 * founders))) << share;
}

}  // namespace
