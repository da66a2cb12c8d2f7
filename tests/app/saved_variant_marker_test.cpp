// A saved variant is one run, in the marker segregation window: after a run on Height and
// D1M1 the user groups the marker's alleles anew (Factorize Marker) while Run waits for
// Save, then presses Save (its button, then Save in Table's). The variant keeps the allele
// groups, genotype factors and marker of the run, not the grouping now shown.
#include <utility>

#include "models/markerfactor.h"
#include "models/ui/markersegrdlg.h"
#include "models/ui/marsegchild.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "segr_panel_fixture.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::segr_ids;

class SavedVariantIsOneRunMarker : public SegrPanelTest {};

TEST_F(SavedVariantIsOneRunMarker, TheVariantKeepsTheRunsMarkerGroups) {
    auto* doc = OpenExample();  // a copy of its own
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->OnCmdMsg(orv::res::ID_MARKER_SEGREGATION, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* w = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    ASSERT_NE(w, nullptr);
    auto* dlg = dynamic_cast<orv::CMarkerSegrDlg*>(w->Dialog());
    ASSERT_NE(dlg, nullptr);
    ChooseByKey(dlg, ids::kTrait, 'H');
    ASSERT_EQ(dlg->m_trait.m_strTrait, "Height");
    auto* markers = dlg->findChild<QComboBox*>(QString::number(ids::kMarker));
    ASSERT_NE(markers, nullptr);
    markers->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(markers, "D1M1");
    QApplication::processEvents();
    ASSERT_NE(dlg->markerTrait, nullptr);
    ASSERT_EQ(dlg->markerTrait->m_strName, "D1M1");

    ClickButton(dlg, ids::kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_EQ(CountBox(orv::CSegrModel::kMsgFinished), 1);
    ASSERT_NE(dlg->Panel()->m_pOptim, nullptr);
    const float runLnL = static_cast<float>(dlg->Panel()->m_pOptim->m_lnL);
    const orv::FactorGroups runGroups = dlg->factorGroups;
    const int32_t runMarker = dlg->markerTrait->m_nNumber;
    const std::vector<int32_t> runFactors = orv::FactorCodes(*dlg->markerTrait, runGroups, 100);

    // Another grouping of the marker's alleles, while Run waits for Save: the first allele
    // of "a" joins "A" in the allele-group dialog, and OK.
    EXPECT_FALSE(ButtonEnabled(dlg, ids::kRun));
    auto steps = std::make_unique<orv_test::ModalSteps>(std::vector<orv_test::ModalStep>{{"434", [](QWidget* box) {
        box->findChild<QPushButton*>("1128")->click();
        box->findChild<QPushButton*>("1")->click();
    }}});
    ClickButton(dlg, ids::kFactorize);
    Pump();
    ASSERT_EQ(steps->Done(), 1u);
    ASSERT_NE(dlg->factorGroups, runGroups);

    PlaySaveDialog();
    ClickButton(dlg, ids::kSave);
    Pump();
    EXPECT_EQ(m_saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& v = *table.m_variants[0];
    EXPECT_EQ(v.GetLogLikelihood(), runLnL);
    orv::ModelSettings stored;
    stored.words = v.m_settings;
    EXPECT_EQ(std::as_const(stored).Segr().markerKey, runMarker);
    for (size_t k = 0; k < v.m_pairs.size(); ++k) {
        EXPECT_EQ(v.m_pairs[k][0], runGroups[2 * k]) << "pair " << k;
        EXPECT_EQ(v.m_pairs[k][1], runGroups[2 * k + 1]) << "pair " << k;
    }
    for (size_t g = 0; g < v.m_words.size() && g < runFactors.size(); ++g)
        EXPECT_EQ(v.m_words[g], runFactors[g]) << "genotype " << g;
}

}  // namespace
